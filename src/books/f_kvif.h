#pragma once
// "Книга на влезни и излезни фактури" (Tf_kvif, f_kvif): the VAT invoice book
// of the session's client, year and book kind: the kind list, the grid laid
// out by the kind's column flags, the two descriptions, the permission boxes,
// the searches, the filter with its totals, past years, the prints, and the
// bulk operations (fills, deletion, spreadsheet, import).

#include "books/kvif_data.h"
#include "report/prepared.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ledger {
class Dm1Ledger;
}

namespace kovra::books {

class Dm1Books;

class Tf_kvif : public ui::Form {
    Q_OBJECT
public:
    Tf_kvif(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, Dm1Books& dm1, Dm6Kvif& dm, QWidget* parent = nullptr);

    // What the main window's button does before showing the form: the book
    // opened, the year applied, the grid laid out and the date boxes set.
    void prepare();

    QPushButton* DBText1;            // kind name: opens the kind list
    ui::DBGrid* DBGrid1;             // kind list
    QLabel* DBText49;                // session year
    QLabel* DBText48;                // client name
    ui::DBGrid* DBGrid2;             // the book
    QLabel* Label1;                  // "Опис на фактурата"
    QPlainTextEdit* DBMemo1;         // opis_fakt
    QLabel* Label2;                  // "Опис на плаќањето"
    QPlainTextEdit* DBMemo2;         // opis_plat
    ui::DBNavigator* DBNavigator1;
    QPushButton* Button1;            // "+1"
    QCheckBox* CheckBox2;            // "Може нов"
    QCheckBox* CheckBox3;            // "Може понови промени"
    QCheckBox* CheckBox1;            // "Може постари промени"
    QLabel* Label3;                  // "?"
    QLineEdit* Edit1;                // search text
    QPushButton* Label7;             // "Од"
    QLabel* Label8;                  // "До"
    QLineEdit* ME1;
    QLineEdit* ME2;
    QPushButton* Label9;             // "мес"
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLabel* Label10;                 // "Фирма"
    QLineEdit* Edit2;
    QCheckBox* CheckBox4;            // "Платени = 0"
    QCheckBox* CheckBox5;            // "Неплатени"
    QCheckBox* CheckBox6;            // "Недоспеани"
    QCheckBox* CheckBox7;            // "1-7 доспеани "
    QCheckBox* CheckBox8;            // "8-14"
    QCheckBox* CheckBox9;            // "15-30"
    QCheckBox* CheckBox10;           // "30-60"
    QCheckBox* CheckBox11;           // "60+"
    QPushButton* Button2;            // "Филтер"
    QPushButton* Button3;            // "O"
    QFrame* Shape1;
    QLabel* Label11;                 // amount
    QLabel* Label12;                 // VAT 18 %
    QLabel* Label13;                 // VAT 5 %
    QLabel* Label14;                 // paid
    QLabel* Label15;                 // remainder
    QPushButton* Button4;            // "Печати"
    QRadioButton* RadioButton1;      // "Класичен"
    QRadioButton* RadioButton2;      // "Проширен"
    QPushButton* Label17;            // "€"
    QPushButton* Label4;             // "Трошоци"
    QPushButton* Label31;            // "Минати години"
    QPushButton* Label27;            // "→"
    QPushButton* Label28;            // "←"
    QPushButton* Label29;            // "▲"
    QPushButton* lgodina;            // the shown year
    QPushButton* Label16;            // "Импорт од материјално"
    QPushButton* Label18;            // "Импорт од финансии"
    QPushButton* Label6;             // "Бриши ја целата листа !!!"
    QPushButton* Label5;             // "import 1"
    QPushButton* Button5;            // "Excel"
    ui::DBGrid* DBGrid3;             // search result
    ui::DBGrid* DBGrid7;             // partner choice
    ui::DBGrid* DBGrid95;            // earlier rows of an invoice
    QStatusBar* StatusBar1;

    void DBText1Click();
    void DBGrid1CellClick();
    void DBGrid2ColExit(int col);
    void DBGrid3CellClick();
    void DBGrid7Pick();
    void DBGrid95CellClick();
    void Button1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox1Click();
    void Edit1Exit();
    void Label7Click();
    void Label9Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void RadioButtonClick();
    void Label17Click();
    void Label31Click();
    void Label27Click();
    void Label28Click();
    void Label29Click();
    void lgodinaClick();
    void lgodina_setcolor();
    void Label16Click();
    void Label18Click();
    void Label6Click();
    void Label5Click();
    void Button5Click();

    // Lays the grid out by the flags (character i + 1 shows column i).
    void setColumns(const QString& flags);
    // The goods fill's source (the goods part's invoice overviews).
    void setGoodsSource(KvifGoodsSource source) { m_goods = std::move(source); }
    // Where "import 1" reads from: "import/Incoming Invoices.xls" in the working folder.
    QString importPath;
    // The last print made (tests read it; the preview shows it).
    const report::PreparedReport& lastReport() const { return m_lastReport; }
    // The path of the last spreadsheet written.
    QString lastWorkbook() const { return m_lastWorkbook; }

protected:
    void FormActivate() override;
    void FormClose() override;
    QString helpLocation() const override { return QStringLiteral("Kniga Vlezni izlezni fakturi:"); }

private:
    bool readDates(QDate& d1, QDate& d2);
    KvifFilter filterOfBoxes() const;
    void showTotals(const KvifTotals& t);
    void zeroTotals();
    void showMemos();
    void saveMemo(QPlainTextEdit* memo, const char* field);
    void showKindName();
    void setBox(QCheckBox* box, bool on);
    void syncBoxes();
    void showYearArrows(bool on);
    void showRun(const KvifRun& run);

    shell::Dm1Shell& m_shell;
    ledger::Dm1Ledger& m_ledger;
    Dm1Books& m_dm1;
    Dm6Kvif& m_dm;
    data::DataSource m_kinds;
    KvifGoodsSource m_goods;
    report::PreparedReport m_lastReport;
    QString m_lastWorkbook;
};

extern Tf_kvif* f_kvif;

} // namespace kovra::books
