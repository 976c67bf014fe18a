#pragma once
// The receivable and payable account pairs window (Tf_konta120220,
// f_konta120220, "Konta 120-220"): one editable grid over the tenant's pairs
// and the fill of empty archive kinds.

#include "data/query.h"
#include "ledger/masters/konta120220.h"
#include "ledger/session.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>
#include <QPushButton>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::ledger {

class Tf_konta120220 : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_konta120220(shell::Dm1Shell& shell, QWidget* parent = nullptr);
    explicit Tf_konta120220(data::Connection& conn, QWidget* parent = nullptr);
    // The session record's session, or none without a shell part.
    data::Session liveSession() const;

    void setSession(const data::Session& session) { m_session = session; }
    const data::Session& session() const { return m_session; }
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
    shell::Dm1Shell* m_shell = nullptr;
    data::Session m_session;
};

extern Tf_konta120220* f_konta120220;
// The main window's "Конта 120-220": administrators only (others get
// "Nemate administratorski prava" and no window); null when refused.
Tf_konta120220* showF_konta120220();

} // namespace kovra::ledger
