// Reminders of the client's employees (reminder): dated notes with a
// deadline, shown by the reminder window and read by the payroll window's
// alert. Their field rules hold for every writer.

#include "data/fields.h"
#include "data/guard.h"
#include "payroll/dm2_payroll.h"
#include "payroll/fields_p.h"
#include "shell/dm1shell.h"
#include "shell/notes.h"

#include <QScopeGuard>

namespace kovra::payroll {

using data::Dataset;
using data::F;
using data::Field;
using data::FieldType;
using data::hasRows;
using data::Query;
using data::Session;

namespace {

// Reminders belong to payroll's right; they are the office's calendar of
// the client, not work of a business year, so a locked year keeps them open.
const data::Right ReminderRight("f03");

} // namespace

// Judged by the session current at the moment of the call. setUpReminders hands it to Qreminder
// inside a lambda, so after a change of client the next check uses the new session and not the one
// of setup.
data::WriteRule Dm2Payroll::reminderRule() const
{
    return data::WriteRule(m_shell.activation.current(), ReminderRight, data::WriteScope::Any);
}

// Hangs the rules on the datasets themselves, so a write from a window and one from appendReminder
// go through the same handlers. They form a chain: sifra's handler writes csifra, and csifra's
// handler looks up the names.
void Dm2Payroll::setUpReminders()
{
    Query& q = Qreminder;
    q.setObjectName(QStringLiteral("Qreminder"));
    // The outer join keeps a reminder in the list when its csifra matches no employee; its names
    // are then null.
    q.setSql(QStringList{QStringLiteral("select a.*,b.ime,b.prezime from reminder a"),
                         QStringLiteral("left outer join pl_rab b on (b.csifra=a.csifra)"),
                         QStringLiteral("where (a.knig=:knig) and (a.client=:client)"),
                         QStringLiteral("order by data_kraj,sifra")});
    q.setUpdatingTable(QStringLiteral("reminder"));   // the names are not written
    q.setKeyFields(QStringLiteral("idreminder"));
    q.setWriteRule([this] { return reminderRule(); });
    // A backup server, a view-only session or an operator without the
    // payroll right: no change, silently.
    auto guard = [this](Dataset& ds) {
        if (!data::mayWrite(m_shell.activation.current(), ReminderRight, data::WriteScope::Any))
            ds.abortSilently();
    };
    // One guard serves all three hooks. Code that starts such an operation learns of the refusal
    // only from lastOperationAborted, as appendReminder and cleanUpReminders do.
    q.beforeInsert = guard;
    q.beforeEdit = guard;
    q.beforeDelete = guard;
    q.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.activation.current();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "kn_cli")->setAsString(s.kn_cli());
        const QDate today = m_shell.clock().date();
        F(ds, "data_poc")->setAsDate(today);
        // The deadline's own handler fills godmes as well: a reminder made on 2024-01-10 gets
        // 2024-02-09 and godmes 2024-02.
        F(ds, "data_kraj")->setAsDate(today.addDays(30));
        F(ds, "zavrsen")->setAsInteger(0);
        for (const char* name : {"opis", "bolfirproc", "fondsifra"})
            F(ds, name)->setAsString(QString());
    };
    // The key is kn_cli, a '#' and the code, so code 12 ends in "#12". The join above and the
    // lookup below find the employee in pl_rab by this text, so its form must match the one stored
    // there.
    q.addDataField(QStringLiteral("sifra"), FieldType::Integer)->onChange = [this](Field& f) {
        detail::setText(*f.dataset(), "csifra", m_shell.activation.current().kn_cli() + u'#' + f.asString());
    };
    // The employee's names when the client has that employee.
    q.addDataField(QStringLiteral("csifra"), FieldType::String)->onChange = [this](Field& f) {
        // The join supplies names only for rows read from the database; a row still being edited
        // gets them here.
        data::ResultSet r = m_conn.query("select ime, prezime from pl_rab where csifra=?", {f.asString()});
        if (r.next()) {
            detail::setText(*f.dataset(), "ime", r.value(0).toString());
            detail::setText(*f.dataset(), "prezime", r.value(1).toString());
        }
    };
    // The deadline's year and month as text, 2024-03-05 giving 2024-03, which lets Qimareminder
    // match a month by plain equality. An invalid date empties it.
    q.addDataField(QStringLiteral("data_kraj"), FieldType::Date)->onChange = [](Field& f) {
        const QDate d = f.asDate();
        detail::setText(*f.dataset(), "godmes", d.isValid() ? d.toString(QStringLiteral("yyyy-MM")) : QString());
    };
    q.addCalculatedField(QStringLiteral("denovi"), FieldType::Integer);
    // Counted to the midnight that begins the deadline. Without a valid deadline denovi stays
    // null, which cleanUpReminders tests for before comparing.
    q.onCalcFields = [this](Dataset& ds) {
        const QDate d = F(ds, "data_kraj")->asDate();
        if (d.isValid())
            F(ds, "denovi")->setAsInteger(shell::wholeDays(m_shell.clock(), QDateTime(d, QTime(0, 0))));
    };
    // Opened with the client's other lists at every activation.
    m_shell.activation.followDataset(&q, [](Query& query, const Session& s) {
        query.setParam(QStringLiteral("knig"), s.knig);
        query.setParam(QStringLiteral("client"), s.client);
    });
    m_shell.activation.onActivation(&Qreminder, [this](const Session&, bool) {
        if (!Qreminder.isActive())
            Qreminder.open();
    });

    Qimareminder.setObjectName(QStringLiteral("Qimareminder"));
    Qimareminder.setSql(QStringList{
        QStringLiteral("select sifra from reminder"),
        QStringLiteral("where (knig=:knig) and (client=:client) and ((data_kraj<=:denes) or (godmes=:godmes))")});
    Qimareminder.setReadOnly(true);
}

// Overdue reminders count too, since data_kraj has no lower bound. On 10 March the date condition
// reaches to 25 March, and the godmes condition adds the whole of the month asked for.
bool Dm2Payroll::imareminder(const QString& godmes)
{
    const Session s = m_shell.activation.current();
    data::reopen(Qimareminder, {{"knig", s.knig},
                                {"client", s.client},
                                {"denes", m_shell.clock().addDays(15)},
                                {"godmes", godmes}});
    return !Qimareminder.isEmpty();
}

// False means that no reminder was stored: the list is closed, the guard refused the new row, or
// the post was aborted.
bool Dm2Payroll::appendReminder(int sifra)
{
    Query& q = Qreminder;
    if (!q.isActive())
        return false;
    q.append();
    if (q.lastOperationAborted())
        return false;
    // Set only after append, because onNewRecord has then filled the client and the dates and the
    // code's handlers work on the new row.
    F(q, "sifra")->setAsInteger(sifra);
    q.post();
    return !q.lastOperationAborted();
}

// Deletes the client's finished reminders and those more than 35 days past their deadline.
void Dm2Payroll::cleanUpReminders()
{
    Query& q = Qreminder;
    if (!q.isActive())
        return;
    q.refresh();
    q.disableControls();
    const auto restore = qScopeGuard([&] { q.enableControls(); });
    q.first();
    while (!q.eof()) {
        // A denovi of -35 is kept and -36 goes. A row without a deadline goes only when zavrsen is
        // 1.
        const bool old = F(q, "zavrsen")->asInteger() == 1
                         || (!F(q, "denovi")->isNull() && F(q, "denovi")->asInteger() < -35);
        if (!old) {
            q.next();
            continue;
        }
        // Removing a row brings the following one under the cursor, so there is no next() here; it
        // would skip a row.
        q.remove();
        // A refused delete leaves the same row current, and the loop would try it without end.
        if (q.lastOperationAborted())
            return;
    }
}

} // namespace kovra::payroll
