/*
 * Shows the konta120220 rows of one knig in an editable grid and fills their archive kinds through
 * AccountPairs. showF_konta120220 takes the live session, tests right f00 and hands the session to
 * the window before showing it, because FormShow reopens the query with that session's knig. Edits
 * meet two checks: the before-hooks look at the window's stored session, while the write rule
 * looks at the shell's current one when there is a shell.
 */
#include "ledger/masters/f_konta120220.h"

#include "core/errors.h"
#include "data/guard.h"
#include "shell/dm1shell.h"
#include "ui/layout.h"

namespace kovra::ledger {

using data::Dataset;

Tf_konta120220* f_konta120220 = nullptr;

Tf_konta120220::Tf_konta120220(shell::Dm1Shell& shell, QWidget* parent)
    : Tf_konta120220(data::Connection::main(), parent)
{
    // The delegated constructor has already finished here, so its body must not read m_shell
    // directly; the write rule may, since its lambda runs later.
    m_shell = &shell;
}

data::Session Tf_konta120220::liveSession() const { return m_shell ? m_shell->session() : data::Session{}; }

Tf_konta120220::Tf_konta120220(data::Connection& conn, QWidget* parent)
    : ui::Form(parent), m_conn(conn)
{
    setObjectName(QStringLiteral("f_konta120220"));
    setCaption(QStringLiteral("Konta 120-220"));

    Qkonta120220.setObjectName(QStringLiteral("Qkonta120220"));
    Qkonta120220.setConnection(&m_conn);
    Qkonta120220.setSql(QStringList{QStringLiteral("select * from konta120220"), QStringLiteral("where knig=:knig")});
    Qkonta120220.setUpdatingTable(QStringLiteral("konta120220"));
    Qkonta120220.setKeyFields(QStringLiteral("idkonta120220"));
    DQkon120220.setDataset(&Qkonta120220);
    // The list is the administrator's; nobody else writes it.
    auto guard = [this](Dataset& ds) {
        if (!m_session.rights.has(QStringLiteral("f00")))
            ds.abortSilently();
    };
    Qkonta120220.beforeInsert = guard;
    Qkonta120220.beforeEdit = guard;
    Qkonta120220.beforeDelete = guard;
    // A function rather than a fixed rule, so the session is read when the rule is asked for and
    // not when the window was built.
    Qkonta120220.setWriteRule([this] { return AccountPairs::writeRule(m_shell ? m_shell->activation.current() : m_session); });
    // Gives a new row the knig the query filters on; without it the row would be missing after the
    // next reopen.
    Qkonta120220.onNewRecord = [this](Dataset& ds) {
        ds.fieldByName(QStringLiteral("knig"))->setAsInteger(m_session.knig);
    };

    Label1 = create<QLabel>("Label1", QStringLiteral(
        "Листа на конта кои ќе се користат за преглед на обврски и побарувања; den/dev=0-1"));
    Label1->setWordWrap(true);
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&DQkon120220);
    DBGrid1->addColumn(QStringLiteral("k120"), QStringLiteral("k120"), 90);
    DBGrid1->addColumn(QStringLiteral("k220"), QStringLiteral("k220"), 90);
    DBGrid1->addColumn(QStringLiteral("den"), QStringLiteral("den"), 40).setAlignment(Qt::AlignCenter);
    DBGrid1->addColumn(QStringLiteral("dev"), QStringLiteral("dev"), 40).setAlignment(Qt::AlignCenter);
    DBGrid1->addColumn(QStringLiteral("kod_doks1"), QStringLiteral("Архива 120"), 100);
    DBGrid1->addColumn(QStringLiteral("kod_doks2"), QStringLiteral("Архива 220"), 100);
    Button1 = create<QPushButton>("Button1", QStringLiteral("Пополни кодови за архива"));

    ui::Box form = ui::Box::vertical(this);
    form.add(Label1);
    form.add(DBGrid1, 1);
    form.buttons({Button1});
    ui::onClick(Button1, [this] { Button1Click(); });
    resize(560, 420);
}

void Tf_konta120220::reopen()
{
    Qkonta120220.close();
    Qkonta120220.setParam(QStringLiteral("knig"), m_session.knig);
    Qkonta120220.open();
}

void Tf_konta120220::FormClose()
{
    if (Qkonta120220.isActive())
        Qkonta120220.checkBrowseMode();
}

void Tf_konta120220::Button1Click()
{
    if (!m_session.rights.has(QStringLiteral("f00")))
        return;
    // The row being edited is settled before fillArchiveKinds writes the table behind the dataset;
    // the refresh then brings the written kinds into the grid.
    Qkonta120220.checkBrowseMode();
    AccountPairs(m_conn, m_session).fillArchiveKinds();
    Qkonta120220.refresh();
}

Tf_konta120220* showF_konta120220()
{
    data::Session session = f_konta120220 ? f_konta120220->liveSession() : data::Session{};
    if (!session.rights.has(QStringLiteral("f00"))) {
        ui::dialogs().message(QStringLiteral("Nemate administratorski prava"));
        return nullptr;
    }
    // Created at start-up with every window; never made on demand.
    if (!f_konta120220)
        throw core::KovraError(QStringLiteral("f_konta120220 has not been created"));
    f_konta120220->setSession(session);
    // show() does nothing to a window that is already visible, so the reopen that FormShow would
    // do is made here.
    if (f_konta120220->isVisible())
        f_konta120220->reopen();
    f_konta120220->show();
    f_konta120220->raise();
    return f_konta120220;
}

} // namespace kovra::ledger
