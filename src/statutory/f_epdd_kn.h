#pragma once
// "Книжења на Е-ПДД" (Tf_epdd_kn, f_epdd_kn): the posting of one advance
// income-tax calculation handed over by the tax-forms window. The posting
// preview is shown on the schemes' preview grid (Mknizi), the scheme rows of
// the current line's income sub-kind beside it (Qak2). "Контирај аконтации"
// accrues every line into the calculation's voucher, "Контирај извод" adds
// the bank statement paying them, "++" joins equal rows, ">>>" gives a
// sub-kind without rows the default scheme, "Пренеси во налог" writes the
// preview into its vouchers. The rules are the ledger's e-PDD posting.

#include "ledger/posting/dm1_schemes.h"
#include "ledger/posting/epdd.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kovra::statutory {

class Tf_epdd_kn : public ui::Form {
    Q_OBJECT
public:
    Tf_epdd_kn(data::Connection& conn, ledger::Dm1Schemes& schemes, QWidget* parent = nullptr);

    QLineEdit* ME1;                // the calculation's date, the date of the rows
    QLineEdit* EditNalog;          // the bank statement's voucher
    QLineEdit* EditOpis;           // the bank statement's description
    ui::DBGrid* DBGrid1;           // the preview (Mknizi)
    ui::DBGrid* DBGrid2;           // the scheme rows of the sub-kind (Qak2)
    QPushButton* Button1;          // "Контирај аконтации"
    QPushButton* Button2;          // "Контирај извод"
    QPushButton* Button3;          // "++"
    QPushButton* Button4;          // ">>>"
    QPushButton* Button5;          // "Пренеси во налог"
    QLabel* Label1;                // the preview's difference

    data::Query Qak2;              // ak2 rows of the tenant for the sub-kind
    data::DataSource DQak2{&Qak2};

    // The calculation to post and the sub-kind of its current line: the
    // date box takes the calculation's date, the scheme rows the sub-kind's,
    // the preview starts empty.
    void setList(const ledger::EpddList& list, int podprih_kod);
    const ledger::Preview& preview() const { return m_preview; }

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    // The vouchers written; false when the posting was refused (its message
    // shown, nothing written).
    bool Button5Click();

private:
    ledger::EpddPosting posting() const;
    QDate boxDate() const;
    void showPreview();

    data::Connection& m_conn;
    ledger::Dm1Schemes& m_schemes;
    ledger::EpddList m_list;
    int m_podprih_kod = 0;
    ledger::Preview m_preview;
};

extern Tf_epdd_kn* f_epdd_kn;

} // namespace kovra::statutory
