#pragma once
// Page 5 of the material-records window, "Останати финансии"
// ("Вонбилансна финансиска евиденција"): partner accounts kept outside the
// ledger. Three sub-pages: one partner's card, direct entries and
// overviews; direct charges by kind and date; a partner's goods documents
// and the sales workbooks. The rules are Dm1GoodsFinance's; the tab lays
// out the controls, keeps the choices and shows the results.

#include "goods/finance/dm1_goods_finance.h"
#include "goods/f_vi.h"
#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger {
class Dm1Findok;
class Dm1Ledger;
class Dm1OpenItems;
} // namespace kovra::ledger

namespace kovra::goods {

class Dm1Goods;

class OtherFinanceTab : public QObject {
    Q_OBJECT
public:
    OtherFinanceTab(Tf_vi& vi, Dm1GoodsFinance& finance, Dm1Goods& goods, ledger::Dm1Findok& findok,
                    ledger::Dm1OpenItems& openitems, shell::Dm1Shell& shell, shell::Dm1Clients& clients,
                    ledger::Dm1Ledger& ledger);
    ~OtherFinanceTab() override;

    // Sub-pages of the page's own tabs.
    static constexpr int kSubPartner = 0;   // "За 1 фирма"
    static constexpr int kSubDirect = 1;    // "Директно задолжување"
    static constexpr int kSubMaterials = 2; // "Материјали"

    QTabWidget* PageControl5;
    // "За 1 фирма"
    QRadioButton* rbr;          // "Редовни"
    QRadioButton* rbg;          // "Готовински"
    QCheckBox* CheckBox71;      // "Без нули"
    QLineEdit* Edit14;          // partner search
    QPushButton* Button61;      // "Освежи"
    QLabel* Label133;           // "Состојба:": settles the balance
    QLabel* Label134;           // balance
    QLabel* Label135;           // debit total
    QLabel* Label136;           // credit total
    ui::DBGrid* DBGrid38;       // the partner's direct entries (Qfindir)
    ui::DBGrid* DBGrid39;       // the card (Qfinkart)
    QPushButton* Button62;      // "Картица за коминтент"
    QLabel* Label263;           // the card by e-mail
    QLineEdit* MaskEdit4;       // overviews at this date
    QPushButton* Button63;      // "Преглед на побарувања"
    QPushButton* Button64;      // "Преглед на обврски"
    QCheckBox* CheckBox9;       // "екран/принт"
    ui::DBGrid* DBGrid40;       // the overview on screen (Misp3)
    QPushButton* Button132;     // "Неплатени побарувања"
    QPushButton* Button133;     // "Неплатени обврски"
    QLabel* Label233;           // "Р+Г"
    // "Директно задолжување"
    ui::DBGrid* DBGrid45;       // financial kinds
    ui::DBGrid* DBGrid46;       // dates of the kind
    ui::DBGrid* DBGrid47;       // entries of the date
    // "Материјали"
    QRadioButton* RadioButton3; // "Влез"
    QRadioButton* RadioButton4; // "Излез"
    QLineEdit* me8;             // period
    QLineEdit* me9;
    QLineEdit* Edit72;          // business unit
    QLineEdit* Edit36;          // partner search
    QPushButton* Button74;      // "Рефреш"
    QLabel* Label447;           // Σ with VAT
    QLabel* Label499;           // Σ without VAT
    ui::DBGrid* DBGrid51;       // the partner's documents (Qmat_vi)
    ui::DBGrid* DBGrid141;      // his business units (Qfir_del)
    QPushButton* Button75;      // "Печати листа"
    QLabel* Label516;           // "excel": per business unit
    QPushButton* Button101;     // "Реализација во Excel"
    QCheckBox* CheckBox27;      // "Без ддв"

    FinanceClass financeClass() const { return rbr->isChecked() ? FinanceClass::Regular : FinanceClass::Cash; }

    // ---- actions
    void Button61Click();       // "Освежи"
    void Label133Click();       // settle the balance
    void DBGrid39DblClick();    // pay the card row
    void Button62Click();       // the card's report
    void Label263Click();       // the card by e-mail
    void overview(bool receivables);        // Button63 / Button64
    void DBGrid40CellClick();
    void unpaid(bool receivables);          // Button132 / Button133
    void Label233Click();       // "Р+Г"
    void Edit14Exit();
    void Edit36Exit();
    void DBGrid45RowChanged();
    void DBGrid47CellClick();
    void DBGrid47ColExit();
    void Button74Click();       // "Рефреш"
    void DBGrid141CellClick();
    void Button75Click();       // "Печати листа"
    void Label516Click();       // the per-unit workbook
    void Button101Click();      // "Реализација во Excel"

private:
    template <class W, class... Args>
    W* create(const char* name, Args&&... args)
    {
        W* w = new W(std::forward<Args>(args)..., &m_vi);
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }
    void buildPartner(QWidget* page);
    void buildDirect(QWidget* page);
    void buildMaterials(QWidget* page);
    int currentFirma() const;
    QString currentCfirma() const;
    QString clientName() const;
    void status(const QString& text);
    // A partner search of a box: a number hit or a list pick with `code`.
    // True when the partner became current without a list.
    bool searchPartner(const QString& typed, int code);
    QDate dateOf(QLineEdit* box) const;

    Tf_vi& m_vi;
    Dm1GoodsFinance& m_finance;
    Dm1Goods& m_goods;
    ledger::Dm1Findok& m_findok;
    ledger::Dm1OpenItems& m_openitems;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
};

} // namespace kovra::goods
