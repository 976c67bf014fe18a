// Small HR tables of the payroll data module: an employee's HR documents
// and contract annexes (pl_obrazec2), sick-leave notes (reminder) and the
// tenant's document kinds (vid_doks).

#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "payroll/dm2_payroll.h"
#include "payroll/fields_p.h"
#include "payroll/hr_rows.h"
#include "shell/dm1shell.h"

namespace kovra::payroll {

using data::Dataset;
using data::DatasetState;
using data::Field;
using data::FieldType;
using data::Query;
using data::Session;
using data::F;
using data::hasRows;

namespace {

// The kind of an annex of the employment contract.
const QString kAnnexKind = QStringLiteral("0402-017");

} // namespace

// HR documents, annexes, sick-leave notes and document kinds change with
// the HR right (f07) or the payroll right (f03: the payroll window keeps the
// notes of its rows); they belong to the employee, not to a business year.
data::WriteRule Dm2Payroll::hrRule() const
{
    return hrRowRule(m_shell.activation.current());
}

// Qrab_kadro, Qreminder2, Qreminder3 and Qreminder4 take their rows from a master source, the
// document kinds follow the session, and Qpl_vrabanex2 has neither: it shows what openAnnexes()
// asked for.
void Dm2Payroll::setUpHrRows()
{
    // Backup server or view-only session: no HR row changes.
    auto guard = [this](Dataset& ds) {
        // This checks just whether the session may write; which right is needed is decided by
        // hrRule() when the row is stored.
        if (!data::mayWrite(m_shell.scope(), data::Right::none(), data::WriteScope::Any))
            ds.abortSilently();
    };
    // The helper uses local names by reference and must stay within this method. What it leaves in
    // the query is a copy of the guard and a rule that holds nothing but `this`, so both outlive
    // the call.
    auto editable = [&](Query& q, const char* table, const char* key) {
        q.setUpdatingTable(QLatin1String(table));
        q.setKeyFields(QLatin1String(key));
        q.setWriteRule([this] { return hrRule(); });
        q.beforeInsert = guard;
        q.beforeEdit = guard;
        q.beforeDelete = guard;
    };

    Qrab_kadro.setObjectName(QStringLiteral("Qrab_kadro"));
    Qrab_kadro.setSql(QStringList{QStringLiteral("select * from pl_obrazec2"),
                                  QStringLiteral("where (knig=:knig) and (client=:client) and (sifra=:sifra)"),
                                  QStringLiteral("order by data_dok")});
    editable(Qrab_kadro, "pl_obrazec2", "idpl_obrazec2");
    Qrab_kadro.setMasterSource(&DQpl_rab);
    Qrab_kadro.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        // Without an employee to belong to, the document gets code 0.
        F(ds, "sifra")->setAsInteger(hasRows(Qpl_rab) ? F(Qpl_rab, "sifra")->asInteger() : 0);
        F(ds, "data_dok")->setAsDate(m_shell.clock().date());
    };

    Qpl_vrabanex2.setObjectName(QStringLiteral("Qpl_vrabanex2"));
    Qpl_vrabanex2.setSql(QStringList{
        QStringLiteral("select * from pl_obrazec2"),
        QStringLiteral("where (knig=:knig) and (client=:client) and (sifra=:sifra) and (godina=:godina) and (kod_doks=:kod_doks)"),
        QStringLiteral("order by nobr")});
    editable(Qpl_vrabanex2, "pl_obrazec2", "idpl_obrazec2");
    Qpl_vrabanex2.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        Query& q = Qpl_vrabanex2;
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        // The employee comes from the query's parameter, not from the current row of Qpl_rab. The
        // annex thus goes to the employee whose list is open, even if the employee grid has moved
        // on.
        F(ds, "sifra")->setValue(q.paramByName(QStringLiteral("sifra")).value());
        F(ds, "godina")->setAsInteger(s.godina);
        F(ds, "kod_doks")->setAsString(kAnnexKind);
    };
    // A new annex takes the next number of the employee's annexes of the
    // year under their series lock row, in the transaction that stores it:
    // a new row's post, from the window's grid as from code, runs in the
    // transaction runner.
    Qpl_vrabanex2.beforePost = [this](Dataset& ds) {
        // An edited annex keeps the number it was given.
        if (ds.state() != DatasetState::Insert)
            return;
        // The series is picked by the values in the row itself, so the number fits the row that is
        // about to be stored.
        const int knig = F(ds, "knig")->asInteger();
        const int client = F(ds, "client")->asInteger();
        const int sifra = F(ds, "sifra")->asInteger();
        const int godina = F(ds, "godina")->asInteger();
        const int n = nextHrNumber(m_conn, knig, client, sifra, godina, kAnnexKind);
        F(ds, "nobr")->setAsInteger(n);
    };
    Qpl_vrabanex2.postUnit = [this](const std::function<void()>& post) {
        if (Qpl_vrabanex2.state() == DatasetState::Insert)
            data::runTransaction(m_conn, [&](data::Connection&) { post(); });
        else
            post();
    };

    const auto openNotes = [this](Query& q, const char* name, const char* column) {
        // A column name cannot be passed as a parameter, so it is placed in the statement text;
        // the callers below pass fixed names.
        const QString c = QLatin1String(column);
        q.setObjectName(QLatin1String(name));
        // A note counts when its days overlap the range from data_m1 to data_m2. For 1 to 31
        // March, a note from 25 February to 5 March is included and one starting on 1 April is
        // not. Grouping leaves one row per employee, which the lookup in sickLeaveOf() relies on.
        q.setSql(QStringList{
            QStringLiteral("select csifra, max(%1) as %1 from reminder").arg(c),
            QStringLiteral("where (knig=:knig) and (client=:client) and (zavrsen=0) and (%1<>'')").arg(c),
            QStringLiteral("and (data_poc<=:data_m2) and (data_kraj>=:data_m1)"), QStringLiteral("group by csifra")});
        q.setReadOnly(true);
        q.setMasterSource(&DQplata1);
    };
    openNotes(Qreminder3, "Qreminder3", "bolfirproc");
    openNotes(Qreminder4, "Qreminder4", "fondsifra");

    Qreminder2.setObjectName(QStringLiteral("Qreminder2"));
    // The overlap test is the same as above, but here the notes come as whole rows of one
    // employee, so they can be edited.
    Qreminder2.setSql(QStringList{
        QStringLiteral("select * from reminder"),
        QStringLiteral("where (csifra=:csifra) and (zavrsen=0) and ((bolfirproc<>'') or (fondsifra<>''))"),
        QStringLiteral("and (data_poc<=:data_m2) and (data_kraj>=:data_m1)"), QStringLiteral("order by data_poc")});
    editable(Qreminder2, "reminder", "idreminder");
    Qreminder2.setMasterSource(&DQplata2);
    // godmes is the month in which the note ends: an end on 5 April 2024 gives "2024-04". Without
    // a valid date it is emptied.
    Qreminder2.addDataField(QStringLiteral("data_kraj"), FieldType::Date)->onChange = [](Field& f) {
        const QDate d = f.asDate();
        detail::setText(*f.dataset(), "godmes", d.isValid() ? d.toString(QStringLiteral("yyyy-MM")) : QString());
    };
    Qreminder2.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "kn_cli")->setAsString(s.kn_cli());
        const QDate today = m_shell.clock().date();
        F(ds, "data_poc")->setAsDate(today);
        // Setting the end date fires the handler above, so godmes is filled as well. A note opened
        // on 10 March ends on 9 April and belongs to April.
        F(ds, "data_kraj")->setAsDate(today.addDays(30));
        const int sifra = hasRows(Qplata2) ? F(Qplata2, "sifra")->asInteger() : 0;
        F(ds, "sifra")->setAsInteger(sifra);
        // The key has the same form as csifra in the employee master, kn_cli and the code joined
        // by '#', since the notes are found by it.
        F(ds, "csifra")->setAsString(s.kn_cli() + u'#' + QString::number(sifra));
        // With this value filled in, a new note also meets the query's condition that bolfirproc
        // or fondsifra is not empty.
        F(ds, "fondsifra")->setAsString(QStringLiteral("128"));
    };

    auto kinds = [&](Query& q, const char* name, const QString& where, bool hr) {
        q.setObjectName(QLatin1String(name));
        q.setSql(QStringList{QStringLiteral("select * from vid_doks"), where, QStringLiteral("order by kod_doks")});
        editable(q, "vid_doks", "idvid_doks");
        m_shell.activation.followDataset(&q, [](Query& query, const Session& s) {
            query.setParam(QStringLiteral("knig"), s.knig);
        });
        // hr is captured by value because the handler runs long after this helper has returned.
        q.onNewRecord = [this, hr](Dataset& ds) {
            F(ds, "knig")->setAsInteger(m_shell.scope().knig);
            F(ds, "rab")->setAsInteger(hr ? 1 : 0);
            if (!hr)
                F(ds, "rok")->setAsInteger(5);
        };
    };
    kinds(Qvid_doks, "Qvid_doks", QStringLiteral("where (knig=:knig) and (rab=1)"), true);
    // This list has no condition on rab, so it also shows the kinds of the first one; a kind added
    // here gets rab 0 and does not appear there.
    kinds(Qvid_doks2, "Qvid_doks2", QStringLiteral("where knig=:knig"), false);
}

// Must run before an annex is added: onNewRecord takes the employee from the sifra parameter set
// here. Closing first lets the query run again with the new values.
void Dm2Payroll::openAnnexes(int sifra, int godina)
{
    const Session s = m_shell.scope();
    Query& q = Qpl_vrabanex2;
    q.close();
    q.setParam(QStringLiteral("knig"), s.knig);
    q.setParam(QStringLiteral("client"), s.client);
    q.setParam(QStringLiteral("sifra"), sifra);
    q.setParam(QStringLiteral("godina"), godina);
    q.setParam(QStringLiteral("kod_doks"), kAnnexKind);
    q.open();
}

void Dm2Payroll::saveAnnex()
{
    Qpl_vrabanex2.post();
}

// The two values are looked up separately and may come from different notes, or one may be present
// without the other. Both queries have to be open for the month in question.
Dm2Payroll::SickLeave Dm2Payroll::sickLeaveOf(const QString& csifra) const
{
    return {Qreminder3.lookup(QStringLiteral("csifra"), csifra, QStringLiteral("bolfirproc")).toString(),
            Qreminder4.lookup(QStringLiteral("csifra"), csifra, QStringLiteral("fondsifra")).toString()};
}

} // namespace kovra::payroll
