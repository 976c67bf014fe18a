#pragma once
// "Мултилатерална компензација" (Tf_multikomp, f_multikomp): a compensation
// chain among up to nine firms prepared from the client's open items and
// printed as a statement for the firms to sign. The candidates are the
// partner balances of the payment plan's folding (money/obligations.h) in
// DM1's QMQftsum120 / QMQftsum220; the chain is money/multikomp.h, kept in
// memory for the run.

#include "money/multikomp.h"
#include "ui/commandlabel.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <optional>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
} // namespace kovra::shell
namespace kovra::ledger {
class Dm1Ledger;
class Dm1OpenItems;
} // namespace kovra::ledger

namespace kovra::money {

class Tf_multikomp : public ui::Form {
    Q_OBJECT
public:
    Tf_multikomp(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
                 ledger::Dm1OpenItems& openitems, QWidget* parent = nullptr);

    CompensationChain chain;

    QRadioButton* RadioButton1;   // "Модел Побарува (120)"
    QRadioButton* RadioButton2;   // "Модел Долгува (220)"
    QRadioButton* RadioButton3;   // "По износ"
    QRadioButton* RadioButton4;   // "По фирма"
    QPushButton* Button1;         // "Освежи"
    QLabel* Label1;               // label of the left list
    QLabel* Label2;               // label of the right list
    ui::DBGrid* DBGrid1;          // receivables per partner (QMQftsum120)
    ui::DBGrid* DBGrid2;          // payables per partner (QMQftsum220)
    ui::ClickLabel* Label3;       // the bilateral hint, beside "Износ 120:220"
    QPushButton* Button2;         // "1,2 >"
    QPushButton* Button3;         // "2 >"
    QPushButton* Button4;         // "+1"
    QPushButton* Button5;         // "< 9"
    ui::DBGrid* DBGrid3;          // participants
    ui::DBGrid* DBGrid4;          // invoices of the current participant
    ui::ClickLabel* Label4;       // "Износ на компензацијата"
    ui::ClickLabel* Label5;       // the largest compensated total
    QPushButton* Button6;         // "Печати мулти компензација"
    ui::ClickLabel* Label6;       // "ресет"

    // The overviews form's "Мулти компензација".
    void otvori();
    // "Освежи": both candidate lists.
    void Button1Click();
    // One partner's open items into MFtemp, on the side of the list the
    // invoices are taken from.
    void postavi_zafirma(int firma);
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    // The model buttons: the layout for the model, the chain reversed when
    // the model changed.
    void postavi_ekran();
    void normaliziraj();
    // "Печати мулти компензација": the statement into the preview.
    void Button6Click();
    // "ресет".
    void Label6Click();
    // The bilateral hint from the current rows of both lists.
    void showHint();

    CompensationModel chosenModel() const;

    // The general-ledger form's first date box: the date a hand-typed
    // invoice starts with (the module sets it).
    std::function<QDate()> ledgerPeriodFrom;

protected:
    void FormClose() override;

private:
    struct Candidate {
        int firma = 0;
        QString ime;
        QString mesto;
    };
    // The current row of the receivables (true) or payables list.
    std::optional<Candidate> current(bool receivables) const;
    // A partner's open items with a balance on one side, as link invoices.
    std::vector<LinkInvoice> openInvoices(int firma, bool receivables);
    void showAmounts();
    void placeLists();

    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    ledger::Dm1OpenItems& m_openitems;
    bool m_receivablesSide = true;   // the side postavi_zafirma lists
    QBoxLayout* m_lists = nullptr;
    QWidget* m_left120 = nullptr;    // a list with its label
    QWidget* m_right220 = nullptr;
};

extern Tf_multikomp* f_multikomp;

} // namespace kovra::money
