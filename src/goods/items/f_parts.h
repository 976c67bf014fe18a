#pragma once
// The item form (Tf_parts, f_parts, "Материјали и готови производи"): product
// groups and their items, the current item's fields, barcodes, OEM numbers
// and suppliers, the code box that opens or creates an item, "+1", the
// item search and the producer search. The rules are DM1's item part
// (Dm1Items); the form keeps its switches and code box there.

#include "goods/items/itemtools.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

#include <functional>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger { class Dm1Ledger; }

namespace kovra::goods {

class Dm1Goods;
class Dm1Items;

class Tf_parts : public ui::Form {
    Q_OBJECT
public:
    Tf_parts(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger, Dm1Goods& goods,
             Dm1Items& items, QWidget* parent = nullptr);

    // The shared item search (Dm1Items::barajPart).
    int barajPart(const QString& mag, const QString& sto, int activ, const QString& vid);
    // The current group's item list reopened on the current item.
    void osvezi_grupa();
    // Posts the current item when "Може корекција" is ticked.
    void PartUpdate();
    void Prikazi_slika();
    // The main window's Otvori_Fparts: the form on DM1's current item.
    void showOnCurrentItem();
    // The main menu's "Артикли": the form on the first group's last item.
    void showOnFirstGroup();
    // "Бренд": opens the brand register (set where the register is made).
    std::function<void()> openBrandRegister;

    ui::DBGrid* DBGrid1;        // product groups
    ui::DBGrid* DBGrid2;        // items of the group
    QLabel* Label1;             // "Единствена шифра"
    QLineEdit* Edit1;           // code box
    QLineEdit* Edit2;           // "Барај артикал"
    QLineEdit* Edit3;           // producer search
    ui::DBGrid* DBGrid3;        // word search results
    ui::DBGrid* DBGrid4;        // OEM search results
    ui::DBGrid* DBGrid5;        // producer candidates
    QCheckBox* CheckBox1;       // "Може корекција"
    QCheckBox* CheckBox2;       // "Може нов"
    QCheckBox* CheckBox3;       // "Само активни"
    QCheckBox* CheckBox4;       // "Прикажи слика"
    QPushButton* Button1;       // "+1"
    QPushButton* Button2;       // "Бриши артикал !!!"
    QPushButton* Button3;       // "Бар код"
    ui::DBGrid* DBGrid6;        // barcodes
    QPushButton* Button4;       // "Група величини"
    ui::DBGrid* DBGrid7;        // size groups
    ui::DBGrid* DBGrid8;        // sizes
    QPushButton* Button5;       // "Баркод по бои и величини"
    ui::DBGrid* DBGrid12;       // colour/size barcodes
    ui::DBGrid* DBGrid13;       // sizes of the item's group (colour/size panel)
    ui::DBGrid* DBGrid14;       // colours (set through setColourList)
    ui::DBGrid* DBGrid9;        // OEM numbers
    QPushButton* Button6;       // "Добавувачи"
    ui::DBGrid* DBGrid10;       // suppliers
    QPushButton* Button7;       // "Последни артикли"
    ui::DBGrid* DBGrid11;       // last items
    QPushButton* Button8;       // "Бренд"
    QPushButton* Button9;       // "Групи на артикли"
    QPushButton* Button10;      // "Дополнителен опис"
    QPlainTextEdit* Memo1;      // cel_opis
    QLabel* Label2;             // the memo's tag hint
    QPushButton* Button11;      // "En>Mak"
    QLabel* Image1;             // picture from a file
    QLabel* Image2;             // picture from a web address
    QStatusBar* StatusBar1;
    // The tools over many items.
    QCheckBox* CheckBox5;       // "Спојување на артикли !": the tools panel
    QWidget* Panel1;            // the tools panel
    QLineEdit* Edit4;           // "Од шифра"
    QLineEdit* Edit5;           // "Во шифра"
    QPushButton* Button12;      // "Смени во сите документи !!!"
    QPushButton* Button13;      // "!!!": delete the unused items
    QLineEdit* Edit6;           // "Од ценовна група"
    QLineEdit* Edit7;           // "Во ценовна група"
    QLineEdit* Edit8;           // the uplift percent
    QPushButton* Button14;      // "Спроведи за сите арт.": price uplift
    QLineEdit* Edit9;           // "Од цени група"
    QLineEdit* Edit10;          // "Префрли во група"
    QPushButton* Button15;      // "Спроведи за сите арт.": price copy
    QPushButton* Button16;      // "*"
    QPushButton* Button17;      // "**"
    QPushButton* Button18;      // "!"
    QPushButton* Button19;      // "531"
    QPushButton* Button20;      // "0123%"
    QPushButton* Button21;      // "OEM други"
    ui::DBGrid* DBGrid15;       // the items sharing an OEM number
    QPushButton* Button22;      // "suppl"
    QPushButton* Button23;      // "Export to Excel": the item list
    QPushButton* Button24;      // "Export to Excel": items and colour/size barcodes
    QPushButton* Button25;      // "Export 2": the item workbook for import
    ItemTools tools;

    // The colour register's list for the colour/size panel (icolor,
    // opis_color).
    void setColourList(data::DataSource* colours);

    void DBGrid1CellClick();
    void DBGrid1TitleClick();
    void DBGrid2CellClick();
    void DBGrid2TitleClick();
    void Edit1Exit();
    void Edit2Exit();
    void Edit3Exit();
    void DBGrid3CellClick();
    void DBGrid4CellClick();
    void DBGrid5CellClick();
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void DBGrid7DblClick();
    void Button5Click();
    void DBGrid14CellClick();
    void DBGrid14DblClick();
    void DBGrid13CellClick();
    void DBGrid12CellClick();
    void Button6Click();
    void Button7Click();
    void DBGrid11CellClick();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Label1Click();
    void CheckBox5Click();
    void Button12Click();
    void Button13Click();
    void Button14Click();
    void Button15Click();
    void Button16Click();
    void Button17Click();
    void Button18Click();
    void Button19Click();
    void Button20Click();
    void Button21Click();
    void DBGrid15CellClick();
    void Button22Click();
    void Button23Click();
    void Button24Click();
    void Button25Click();

    QString helpLocation() const override { return QStringLiteral("Artikli:"); }

protected:
    void FormActivate() override;
    void FormClose() override;

private:
    // The OEM and colour lists open, the code in the boxes, the form shown.
    void showOnItem();
    void buildFields(ui::Box& box);
    void setSwitches();
    void afterItemOpened(bool fromSearch);
    void showList(QWidget* list, int height);
    void toggle(QWidget* w, int height);
    void setProducer(int firma);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void status(const QString& text);
    void buildTools(ui::Box& box);
    // After a tool's walk: the lists and the code box on the current item.
    void afterTool();

    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    Dm1Goods& m_goods;
    Dm1Items& m_items;
    QWidget* m_fieldsPanel = nullptr;
    QString m_pictureAddress;   // the web picture being asked for
};

extern Tf_parts* f_parts;

} // namespace kovra::goods
