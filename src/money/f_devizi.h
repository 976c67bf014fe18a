#pragma once
// "Парични единици и трошоци за благајна" (Tf_devizi, f_devizi): the
// tenant's currencies, the cash book's cost kinds, and the own rate list of
// the current currency in the session year.

#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>

namespace kovra::money {

class Dm3Money;

class Tf_devizi : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_devizi(Dm3Money& dm, QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    ui::DBGrid* DBGrid1;   // currencies
    ui::DBGrid* DBGrid2;   // cost kinds
    ui::DBGrid* DBGrid3;   // own rates

protected:
    void FormShow() override;
    void FormClose() override;

private:
    Dm3Money& m_dm;
};

extern Tf_devizi* f_devizi;

} // namespace kovra::money
