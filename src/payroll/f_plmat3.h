#pragma once
// The kinds of work paid by output (Tf_plmat3, f_plmat3, "Пресметка по
// реализација"): the payroll group's kinds over DM2's Qpl_mat3, "бод" a
// check-box picture switched by a click.

#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>

namespace kovra::payroll {

class Dm2Payroll;

class Tf_plmat3 : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_plmat3(Dm2Payroll& dm2, QWidget* parent = nullptr);

    enum Column { ColVid, ColIme, ColEm, ColNorma, ColCena, ColBod };

    QLabel* Label1;        // "Дефинирање на видови на пресметка на плата по реализација"
    ui::DBGrid* DBGrid1;   // the kinds

    // A click on "бод" switches pobod, saves and moves to "Цена".
    void DBGrid1CellClick(int col);

protected:
    void FormShow() override;
    void FormClose() override;

private:
    Dm2Payroll& m_dm2;
};

extern Tf_plmat3* f_plmat3;

} // namespace kovra::payroll
