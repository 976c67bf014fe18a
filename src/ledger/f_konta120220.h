#pragma once
// The receivable and payable account pairs window (Tf_konta120220,
// f_konta120220, "Konta 120-220"): one editable grid over the tenant's pairs
// and the fill of empty archive kinds.

#include "data/query.h"
#include "ledger/konta120220.h"
#include "ledger/session.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>
#include <QPushButton>

namespace kovra::ledger {

class Tf_konta120220 : public ui::Form {
    Q_OBJECT
public:
    Tf_konta120220();
    explicit Tf_konta120220(data::Connection& conn, QWidget* parent = nullptr);

    void setSession(const LedgerSession& session) { m_session = session; }
    const LedgerSession& session() const { return m_session; }
    void reopen();

    data::Query Qkonta120220;
    data::DataSource DQkon120220;

    QLabel* Label1;
    ui::DBGrid* DBGrid1;
    QPushButton* Button1;   // "Пополни кодови за архива"

    void Button1Click();

protected:
    void FormShow() override { reopen(); }
    void FormClose() override;

private:
    data::Connection& m_conn;
    LedgerSession m_session;
};

extern Tf_konta120220* f_konta120220;
// The main window's "Конта 120-220": administrators only (others get
// "Nemate administratorski prava" and no window); null when refused.
Tf_konta120220* showF_konta120220();

} // namespace kovra::ledger
