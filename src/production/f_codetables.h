#pragma once
// The production code-table windows: the work-order kinds with the labour
// codes, model types and seasons (Tf_rnvidovi), the operation catalogue
// (Tf_oper) and the work units with the cost kinds and kinds of carriage
// (Tf_rnedin). Rows are added, changed and deleted in the grids; each window
// translates itself when it becomes active.

#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>

#include <functional>

namespace kovra::production {

class Dm1Production;
class Dm3Production;

class Tf_rnvidovi : public ui::Form {
    Q_OBJECT
public:
    Tf_rnvidovi(Dm1Production& dm1, Dm3Production& dm3, QWidget* parent = nullptr);

    ui::DBGrid* DBGrid1;   // "Видови на работни/патни налози"
    ui::DBGrid* DBGrid2;   // "Видови на ресурси, работна рака и машински часови"
    ui::DBGrid* DBGrid3;   // "Видови на готови производи"
    ui::DBGrid* DBGrid4;   // "Сезони"

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    Dm1Production& m_dm1;
    Dm3Production& m_dm3;
};

class Tf_oper : public ui::Form {
    Q_OBJECT
public:
    Tf_oper(Dm3Production& dm3, QWidget* parent = nullptr);

    QLabel* Label1;        // "Листа на операции"
    ui::DBGrid* DBGrid1;

    // A click in "Реж." toggles the operation's overhead mark.
    void DBGrid1CellClick(int col);

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    Dm3Production& m_dm3;
};

class Tf_rnedin : public ui::Form {
    Q_OBJECT
public:
    // `costKinds` is the books' list of cost kinds.
    Tf_rnedin(Dm1Production& dm1, Dm3Production& dm3, data::DataSource& costKinds, QWidget* parent = nullptr);

    ui::DBGrid* DBGrid1;   // "Деловни единици за работни налози"
    ui::DBGrid* DBGrid2;   // "Дефинирање на видови на трошоци"
    ui::DBGrid* DBGrid3;   // "Видови на транспорт"

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    Dm1Production& m_dm1;
    Dm3Production& m_dm3;
};

extern Tf_rnvidovi* f_rnvidovi;
extern Tf_oper* f_oper;
extern Tf_rnedin* f_rnedin;

} // namespace kovra::production
