#pragma once
// "Дневник на благајна" (Tf_blagajna, f_blagajna): the cash book of the
// session's currency: its month and day sheets, the current sheet's entries,
// recalculation and renumbering, the voucher number and its removal, the
// reports, and the posting preview with its transfer into the voucher.

#include "data/datamodule.h"
#include "money/cashposting.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "report/prepared.h"

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ledger {
class Dm1Ledger;
class Dm1Schemes;
}

namespace kovra::money {

class Dm3Money;

class Tf_blagajna : public ui::Form {
    Q_OBJECT
public:
    Tf_blagajna(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, ledger::Dm1Schemes& schemes, Dm3Money& dm,
                QWidget* parent = nullptr);
    ~Tf_blagajna() override;

    QLabel* Label1;                 // client and year
    QLabel* Label2;                 // current sheet: month, year, totals
    ui::DBLookupComboBox* DBLookupComboBox1;   // the book's currency
    QPushButton* Image1;            // opens the book again
    QLabel* Label3;                 // "Ден"
    QLineEdit* Edit1;               // day box
    ui::DBGrid* DBGrid1;            // sheets
    ui::DBGrid* DBGrid2;            // entries
    ui::DBGrid* DBGrid3;            // posting preview
    ui::DBGrid* DBGrid4;            // one person's balance per currency
    ui::DBGrid* DBGrid6;            // account hits
    ui::DBGrid* DBGrid7;            // partner hits
    QLabel* Label4;                 // "Налог"
    ui::DBEdit* DBEdit1;            // the sheet's voucher number
    QPushButton* Label5;            // "X"
    QPushButton* Label7;            // "Од": the period is the year
    QPushButton* Label8;            // "Рекалкулирај" the year
    QLineEdit* ME1;                 // period from
    QLineEdit* ME2;                 // period to
    QLabel* Label9;                 // the entry's account name
    QLabel* Label10;                // "Лице"
    QLineEdit* LE1;                 // person box
    QLabel* Label11;                // the current person
    QPushButton* Button1;           // "Рекалкулирај"
    QPushButton* Button2;           // "Печати дневник"
    QPushButton* Button3;           // "Контирање по Конто"
    QPushButton* Button4;           // "Пренеси во налог"
    QPushButton* Button5;           // "Картица за лице"
    QPushButton* Button6;           // "1 лице по валути"
    QPushButton* Button7;           // "Кумул. по лица"
    QPushButton* Button8;           // "Каса прими - исплати"
    QPushButton* Button9;           // "Прег. вид"
    QPushButton* Button10;          // "Контирање по вид"
    QPushButton* Button11;          // "збир"
    QCheckBox* CheckBox1;           // "Дополнителни колони"
    QCheckBox* CheckBox2;           // "Единица, Конто и Ден"
    QCheckBox* CheckBox3;           // "autocalc"
    QCheckBox* CheckBox4;           // "2 Excel"
    QStatusBar* StatusBar1;
    QTimer* Timer1;

    // Month names of the session language (the main window's list).
    QStringList months;

    // Operations other parts call.
    void test_blagajna();
    void Label7Click();
    void Button1Click();

    // Handlers.
    void DBLookupComboBox1CloseUp();
    void Image1Click();
    void Edit1Exit();
    void DBGrid1CellClick();
    void DBGrid1DblClick();
    void DBGrid2Enter();
    void DBGrid2Exit();
    void DBGrid2CellClick();
    void DBGrid2ColExit();
    void DBGrid6CellClick();
    void DBGrid7CellClick();
    void Label5Click();
    void Label8Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void LE1Exit();
    void Timer1Timer();

    // The preview the transfer writes.
    const CashPreview& preview() const { return m_preview; }
    // The workbook "Кумул. по лица" wrote last (empty before).
    const QString& workbookPath() const { return m_workbook; }

protected:
    void FormActivate() override;
    bool FormKeyDown(QKeyEvent* event) override;

private:
    void sheetChanged();
    void showPreview(bool byKind);
    void showReport(report::PreparedReport pages);
    int currentPartner() const;
    QString periodText() const;
    void bindPeriod(data::Query& q);
    // Partner search of the entry's "?" column or the person box.
    void searchPartner(const QString& text, bool fromEntries);
    // A picked partner or account into the current entry, saved.
    void putIntoEntry(const char* field, const QVariant& value);
    void takePartner(int firma, const QString& name);

    shell::Dm1Shell& m_shell;
    ledger::Dm1Ledger& m_ledger;
    ledger::Dm1Schemes& m_schemes;
    Dm3Money& m_dm;
    data::DataSource DQbl_kumpolice1;
    CashPreview m_preview;
    int m_partner = 0;
    QString m_partnerName;
    QString m_workbook;
    bool m_fromEntries = false;   // the partner list was opened by the entry grid
};

extern Tf_blagajna* f_blagajna;

} // namespace kovra::money
