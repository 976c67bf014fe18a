#pragma once
// A small window over a real table, written the way the program's windows
// are: controls named as members, handlers named after control and event.
// The tests drive it; the screenshot tool shows it.

#include "data/memtable.h"
#include "data/query.h"
#include "ui/dbcontrols.h"
#include "ui/dbctrlgrid.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QPushButton>
#include <QTabWidget>

namespace kovra::test {

class Tf_proba : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_proba(QWidget* parent = nullptr);

    // Creates the table ui_stavki (dropped first) with a few rows.
    static void createTable();

    data::Query* Qstavki;
    data::DataSource* DQstavki;
    data::MemTable* Mgrupi;
    data::DataSource* DMgrupi;

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    ui::DBCtrlGrid* DBCtrlGrid1;
    QLineEdit* Edit1;
    ui::DBEdit* DBEdit1;
    ui::DBEdit* DBEdit2;
    ui::DBText* DBText1;
    ui::DBCheckBox* DBCheckBox1;
    ui::DBNavigator* DBNavigator1;
    ui::DBGrid* DBGrid1;
    QPushButton* Button1;
    QPushButton* Button2;

    int activations = 0;

    void Button1Click();
    void Edit1Exit();

protected:
    void FormShow() override;
    void FormActivate() override;
};

} // namespace kovra::test
