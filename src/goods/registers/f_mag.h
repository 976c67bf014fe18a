#pragma once
// The warehouse window (Tf_mag, f_mag, "Magacini"): the client's warehouses,
// the kinds each may use by class, the buttons that add recommended kinds,
// and the client's invoice numbering options. While it is open it owns the
// editing of warehouses.

#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QPushButton>
#include <QRadioButton>

namespace kovra::shell { class Dm1Clients; }

namespace kovra::goods {

class Dm1Goods;

class Tf_mag : public ui::Form {
    Q_OBJECT
public:
    Tf_mag(Dm1Goods& goods, shell::Dm1Clients& clients, QWidget* parent = nullptr);

    // Reopens the allowed kinds and the class list on class `vid`; the
    // scheme editor reaches the same through the goods part.
    void postavigrupa(int vid);

    ui::DBGrid* DBGrid1;          // warehouses
    ui::DBGrid* DBGrid2;          // allowed kinds of the current warehouse
    ui::DBGrid* DBGrid3;          // kinds of the selected class
    QRadioButton* RadioButton1;   // "Влез"
    QRadioButton* RadioButton2;   // "Излез"
    QRadioButton* RadioButton3;   // "Порачки"
    QRadioButton* RadioButton4;   // "Сервис"
    QPushButton* Button1;         // "M1, P1"
    QPushButton* Button2;         // "Активирај препорачани"
    QPushButton* Button3;         // "Активирај цела група"
    QPushButton* Button4;         // "Предложено"
    QPushButton* Button5;         // "Отстрани двојни документи"
    ui::DBEdit* DBEdit1;          // calculation margin of the warehouse
    ui::DBCheckBox* CheckBox1;    // clients.faktmag
    ui::DBCheckBox* CheckBox2;    // clients.fl22

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void DBGrid1CellClick(int col);
    void DBGrid2CellClick();
    void DBGrid3CellClick();
    void DBGrid3DblClick();
    void DBEdit1Exit();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    Dm1Goods& m_goods;
    shell::Dm1Clients& m_clients;
};

extern Tf_mag* f_mag;
// Shows the window created at start-up.
Tf_mag* showF_mag();

} // namespace kovra::goods
