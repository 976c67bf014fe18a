/*
 * Wires up the datasets behind a monthly payroll: month headers in platan1, employee rows in
 * platan2 and periods in platan3, with the code and type lists they look up. The constructor gives
 * the queries their connection, SQL, master links and event handlers, and after that most of the
 * work happens inside the handlers. A header row drives the month's parameters and the employee
 * rows, and an employee row drives its periods. A change to a period's days runs on to its hours,
 * then its gross, then brutopres, while the contributions are computed when the period is saved.
 * The handlers share the flags m_dayRule and m_deleting, and employee rows and periods are posted
 * in a transaction that checks the header's lock first.
 */
#include "payroll/dm2_later.h"

#include "core/settings.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/posting/scheme.h"
#include "payroll/fields_p.h"
#include "payroll/grossnet.h"
#include "payroll/siderules.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QScopedValueRollback>

namespace kovra::payroll {

using data::amount;
using data::Dataset;
using data::F;
using data::Field;
using data::FieldType;
using data::hasRows;
using data::putChanged;
using data::Query;
using data::Session;
using detail::setInt;
using detail::setText;

namespace {

// laterRule() and the early test in syncWorkingTimeTypes() share this one right, so the two checks
// cannot drift apart.
const data::Right PayrollRight("f03");

// A code occurring within a list of codes ("0047#0057").
bool within(const QString& code, QLatin1StringView list)
{
    // The empty code is ruled out first because contains() is true for an empty string. The test
    // is a plain substring search, so callers must pass a whole code: "0057" is found in
    // "0047#0057", but so would be a fragment like "57".
    return !code.isEmpty() && QString(list).contains(code);
}

// The stip value under which each kind is stored in platan3. Effective and Allowance share "1"
// because they are two views of the same rows. The values "1" to "3" must agree with those given
// to typeList() in setUpTypes(); "4" has no type list.
const char* stipOf(PeriodKind kind)
{
    switch (kind) {
    case PeriodKind::Effective:
    case PeriodKind::Allowance:
        return "1";
    case PeriodKind::Compensation:
        return "2";
    case PeriodKind::OtherPayer:
        return "3";
    case PeriodKind::Beneficial:
        break;
    }
    return "4";
}

} // namespace

// The handlers installed from here capture `this` and references to member queries, so the object
// has to stay at its address for as long as the queries are in use.
Dm2LaterPayroll::Dm2LaterPayroll(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients,
                                 Dm2Payroll& payroll)
    : m_conn(conn), m_shell(shell), m_clients(clients), m_payroll(payroll)
{
    for (Query* q : {&Qpln_obvrska, &Qpln_obvrznik, &Qpln_vidstaz, &Qpln_dvizenje, &Qpln_oslob, &Qpln_szdrav,
                     &Qpln_benstaz, &Qpln_rabcas, &Qpln_nadom, &Qpln_drug, &Qpln_tiprabcas0, &Qpln_tiprabcas1,
                     &Qplatan1, &Qpln_mpar, &Qpln_rc2, &Qpln_rc3, &Qplatan2, &Qplatan3ef, &Qplatan3nad,
                     &Qplatan3drorg, &Qplatan3benst, &Qplatan3ef2})
        q->setConnection(&conn);
    setUpCodeLists();
    setUpTypes();
    setUpHeaders();
    setUpParams();
    setUpRows();
    // Five queries over platan3 get one setup that differs by kind. Qplatan3ef lists the stip "1"
    // periods of one employee, Qplatan3ef2 those of one type across the whole month.
    setUpPeriods(Qplatan3ef, PeriodKind::Effective);
    setUpPeriods(Qplatan3nad, PeriodKind::Compensation);
    setUpPeriods(Qplatan3drorg, PeriodKind::OtherPayer);
    setUpPeriods(Qplatan3benst, PeriodKind::Beneficial);
    setUpPeriods(Qplatan3ef2, PeriodKind::Allowance);
    setUpDeductions();
    setUpCommands();
    setUpViews();
}

// ---------------------------------------------------------------- rules and guards

// Every write of the later payroll passes the payroll right; the months and
// their rows belong to the business year, the tenant's types to none.
data::WriteRule Dm2LaterPayroll::laterRule(data::WriteScope scope) const
{
    // The rule takes the session that is current at the moment of the call. That is why the
    // queries are given a lambda that calls this function and not a rule built once during setup.
    return data::WriteRule(m_shell.activation.current(), PayrollRight, scope);
}

bool Dm2LaterPayroll::mayChange() const
{
    return m_shell.scope().liveServer;
}

// Employee rows and periods (lock "zakl2") and deductions (lock "zakl"):
// refused silently on the backup server and once the header holds the lock;
// the write rule refuses a view-only session and a locked year as the rows
// are written.
bool Dm2LaterPayroll::rowsGuard(Dataset& ds, const char* lock)
{
    // The lock is read from the header as loaded, which may be out of date; lockedPost() and
    // deleteEmployee() read it again in their transactions. With no header row the lock test
    // passes. The result tells a caller whether the action was already refused, so it can add a
    // condition of its own.
    if (!mayChange() || (hasRows(Qplatan1) && F(Qplatan1, lock)->asInteger() == 1)) {
        ds.abortSilently();
        return false;
    }
    return true;
}

// The header's lock as the writing transaction reads it (share-locked, so
// that locking the header waits for this write and the write for the lock).
// `lock` is one of the header's two lock columns, never outside text.
bool Dm2LaterPayroll::headerLocked(data::Connection& c, const QString& vrska, const char* lock)
{
    // max() yields one row even when no header matches; the NULL then converts to 0 and counts as
    // not locked. If several headers shared a vrska, one locked header would be enough. The column
    // name is joined into the text because SQL cannot bind it, while vrska is bound.
    return c.scalar(data::Sql(QByteArray("select max(") + lock + ") from platan1 where vrska=? lock in share mode",
                              {vrska}))
               .toInt()
           == 1;
}

// A row is posted in a transaction that reads its header's lock first: a
// header locked on another workstation meanwhile refuses it. `after` runs
// in the same transaction once the row is written.
void Dm2LaterPayroll::lockedPost(Query& q, const char* lock, std::function<void(data::Connection&)> after)
{
    // The query's own post is handed in as `post` and run inside the transaction. The order
    // matters: first the write rule, then the header's lock, then the row, then `after`. An
    // exception from either check leaves the block before anything is written.
    q.postUnit = [this, &q, lock, after](const std::function<void()>& post) {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            data::guardWrite(c, laterRule(data::WriteScope::Year));
            // The key comes from the row being written, not from the header currently selected, so
            // the lock tested is the one of the month the row belongs to.
            if (headerLocked(c, F(q, "vrska")->asString(), lock))
                throw PayrollError(QStringLiteral("Платата е заклучена"));
            post();
            if (after)
                after(c);
        });
    };
    q.setWriteRule([this] { return laterRule(data::WriteScope::Year); });
}

// ---------------------------------------------------------------- code lists and types

void Dm2LaterPayroll::codeList(Query& q, const char* name, const char* table, const char* code, int opis2)
{
    // `opis2` is both the width of the calculated field and the switch for it: 0 leaves the list
    // without one. The field joins code and description, so the code "0050" with the description
    // "X" reads "0050 | X".
    q.setObjectName(QLatin1String(name));
    q.setSql(QStringList{QStringLiteral("select * from %1").arg(QLatin1String(table)),
                         QStringLiteral("order by %1").arg(QLatin1String(code))});
    q.setReadOnly(true);
    if (opis2 == 0)
        return;
    q.addCalculatedField(QStringLiteral("opis2"), FieldType::String, opis2);
    // The handler keeps its own copy of the column name, so it does not depend on how long the
    // caller's pointer stays valid.
    const QByteArray column(code);
    q.onCalcFields = [column](Dataset& ds) {
        F(ds, "opis2")->setAsString(F(ds, column.constData())->asString() + QStringLiteral(" | ") + F(ds, "opis")->asString());
    };
}

void Dm2LaterPayroll::setUpCodeLists()
{
    codeList(Qpln_obvrska, "Qpln_obvrska", "pln_obvrska", "obvrska", 85);
    codeList(Qpln_obvrznik, "Qpln_obvrznik", "pln_obvrznik", "obvrznik", 0);
    codeList(Qpln_vidstaz, "Qpln_vidstaz", "pln_vidstaz", "vidstaz", 120);
    codeList(Qpln_dvizenje, "Qpln_dvizenje", "pln_dvizenje", "sifdviz", 50);
    codeList(Qpln_oslob, "Qpln_oslob", "pln_oslob", "sif_osl", 85);
    codeList(Qpln_szdrav, "Qpln_szdrav", "pln_szdrav", "sifzdr", 0);
    codeList(Qpln_benstaz, "Qpln_benstaz", "pln_benstaz", "ben", 0);
}

void Dm2LaterPayroll::typeList(Query& q, const char* name, const char* stip)
{
    // One tenant's types for a single stip. The list is editable, yet its write rule uses the
    // scope Any because the types are not tied to a business year.
    q.setObjectName(QLatin1String(name));
    q.setSql(QStringList{QStringLiteral("select * from pln_tiprabcas"),
                         QStringLiteral("where (knig=:knig) and (stip='%1')").arg(QLatin1String(stip)),
                         QStringLiteral("order by tiprcas")});
    q.setUpdatingTable(QStringLiteral("pln_tiprabcas"));
    q.setKeyFields(QStringLiteral("idpln_tiprabcas"));
    q.setWriteRule([this] { return laterRule(data::WriteScope::Any); });
    q.addCalculatedField(QStringLiteral("opis2"), FieldType::String, 130);
    q.onCalcFields = [](Dataset& ds) {
        F(ds, "opis2")->setAsString(F(ds, "tiprcas")->asString() + QStringLiteral(" | ") + F(ds, "opis")->asString());
    };
    // The tenant comes from the session handed to this callback and not from a master row, so the
    // list follows the active session.
    m_shell.activation.followDataset(&q, [](Query& list, const Session& s) {
        list.setParam(QStringLiteral("knig"), s.knig);
    });
}

void Dm2LaterPayroll::setUpTypes()
{
    typeList(Qpln_rabcas, "Qpln_rabcas", "1");
    typeList(Qpln_nadom, "Qpln_nadom", "2");
    typeList(Qpln_drug, "Qpln_drug", "3");
    // The operator never adds a type: the types come from the template.
    Qpln_rabcas.beforeInsert = [this](Dataset& ds) {
        // Inserts pass only while flagimport is set. followTemplate() is not affected, as it
        // appends through Qpln_tiprabcas1, which has no such handler.
        if (!m_payroll.flagimport)
            ds.abortSilently();
    };
    // The same rule as for Qpln_rabcas, with the live server required as well.
    auto notOnBackup = [this](Dataset& ds) {
        if (!mayChange() || !m_payroll.flagimport)
            ds.abortSilently();
    };
    Qpln_nadom.beforeInsert = notOnBackup;
    Qpln_drug.beforeInsert = notOnBackup;

    // Two queries with the same text are needed because followTemplate() holds two tenants' types
    // open at once: Qpln_tiprabcas0 the template's, read-only, and Qpln_tiprabcas1 the tenant's
    // own, which it changes.
    Qpln_tiprabcas0.setObjectName(QStringLiteral("Qpln_tiprabcas0"));
    Qpln_tiprabcas0.setSql(QStringList{QStringLiteral("select * from pln_tiprabcas"), QStringLiteral("where (knig=:knig)"),
                                       QStringLiteral("order by stip,tiprcas")});
    Qpln_tiprabcas0.setReadOnly(true);
    Qpln_tiprabcas1.setObjectName(QStringLiteral("Qpln_tiprabcas1"));
    Qpln_tiprabcas1.setSql(QStringList{QStringLiteral("select * from pln_tiprabcas"), QStringLiteral("where (knig=:knig)"),
                                       QStringLiteral("order by stip,tiprcas")});
    Qpln_tiprabcas1.setUpdatingTable(QStringLiteral("pln_tiprabcas"));
    Qpln_tiprabcas1.setKeyFields(QStringLiteral("idpln_tiprabcas"));
    Qpln_tiprabcas1.setWriteRule([this] { return laterRule(data::WriteScope::Any); });
}

void Dm2LaterPayroll::syncWorkingTimeTypes()
{
    // Brings the tenant's types in line with the template, then reopens the three lists. The
    // rights are copied in from the active session so that mayWrite() below judges the same rights
    // as laterRule().
    Session s = m_shell.scope();
    s.rights = m_shell.activation.current().rights;
    // A knig of 0 means there is no tenant to update. Testing the right here avoids opening a
    // transaction that guardWrite() would refuse, while guardWrite() still has the last word
    // inside it.
    if (s.knig != 0 && data::mayWrite(s, PayrollRight, data::WriteScope::Any)) {
        try {
            data::runTransaction(m_conn, [&](data::Connection& c) {
                data::guardWrite(c, laterRule(data::WriteScope::Any));
                followTemplate(s.knig);
            });
        } catch (const data::Refused&) {
            // The acting session may not write (view-only, no right): the
            // types stay as they are.
        }
        // Both working queries are closed whether the update went through or was refused; the
        // lists below read the table again for themselves.
        Qpln_tiprabcas1.close();
        Qpln_tiprabcas0.close();
    }
    if (Qpln_mpar.isActive())
        Qpln_mpar.refresh();
    // With the flag cleared, the beforeInsert handlers of the three lists refuse new types again,
    // and scrolling the headers may call postavi_mesec again.
    m_payroll.flagimport = false;
    for (Query* q : {&Qpln_rabcas, &Qpln_nadom, &Qpln_drug})
        data::reopen(*q, {{"knig", s.knig}});
}

// Inside the writing transaction: the tenant's types against the template's.
void Dm2LaterPayroll::followTemplate(int knig)
{
    // Types are compared by stip and tiprcas together, as in "1#001". If the template has 1#001
    // and 1#002 and the tenant has 1#001 and 1#009, then 1#009 is removed, 1#002 is appended and
    // 1#001 is left as it is.
    data::reopen(Qpln_tiprabcas0, {{"knig", ledger::SchemeStore::templateTenant()}});
    data::reopen(Qpln_tiprabcas1, {{"knig", knig}});
    auto pair = [](const Dataset& ds) { return F(ds, "stip")->asString() + u'#' + F(ds, "tiprcas")->asString(); };
    QSet<QString> inTemplate, own;
    data::eachRow(Qpln_tiprabcas0, [&](Dataset& t) { inTemplate.insert(pair(t)); });
    // Types the template no longer has go.
    Qpln_tiprabcas1.first();
    // Only a kept row advances the cursor. The loop relies on remove() leaving the cursor on the
    // following row, so a next() after it would skip one.
    while (!Qpln_tiprabcas1.eof()) {
        if (inTemplate.contains(pair(Qpln_tiprabcas1))) {
            own.insert(pair(Qpln_tiprabcas1));
            Qpln_tiprabcas1.next();
        } else {
            Qpln_tiprabcas1.remove();
        }
    }
    // Types the tenant lacks come with the template's values.
    data::eachRow(Qpln_tiprabcas0, [&](Dataset& t) {
        // A type the tenant already has is not overwritten, so its percentage and other values may
        // differ from the template's.
        if (own.contains(pair(t)))
            return;
        Qpln_tiprabcas1.append();
        F(Qpln_tiprabcas1, "knig")->setAsInteger(knig);
        for (const char* name : {"tiprcas", "stip", "opis", "vocas", "procent", "vostaz"})
            F(Qpln_tiprabcas1, name)->setValue(F(t, name)->value());
        // cf1 is not taken from the template; a new type starts with 0.
        F(Qpln_tiprabcas1, "cf1")->setAsInteger(0);
        Qpln_tiprabcas1.post();
    });
}

// ---------------------------------------------------------------- headers

void Dm2LaterPayroll::setUpHeaders()
{
    // The headers hang on the year selected in Qpl_god and are linked to it by kcg, so choosing
    // another year brings up that year's months.
    Qplatan1.setObjectName(QStringLiteral("Qplatan1"));
    Qplatan1.setSql(QStringList{QStringLiteral("select * from platan1"), QStringLiteral("where kcg=:kcg"),
                                QStringLiteral("order by vrska")});
    Qplatan1.setUpdatingTable(QStringLiteral("platan1"));
    Qplatan1.setKeyFields(QStringLiteral("idplatan1"));
    Qplatan1.setMasterSource(&m_payroll.DQpl_god);
    Qplatan1.setWriteRule([this] { return laterRule(data::WriteScope::Year); });
    Qplatan1.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        // The selected year decides where the new month belongs; the session's year is used only
        // when no year row is there. The kcg below follows the same choice, so the two agree.
        const int godina = hasRows(m_payroll.Qpl_god) ? F(m_payroll.Qpl_god, "godina")->asInteger() : s.godina;
        F(ds, "godina")->setAsInteger(godina);
        F(ds, "kcg")->setAsString(hasRows(m_payroll.Qpl_god) ? F(m_payroll.Qpl_god, "kcg")->asString() : s.kcgOf(godina));
        F(ds, "kn_cli")->setAsString(s.kn_cli());
        F(ds, "user_id")->setAsString(s.userId);
        const QDate today = m_shell.clock().date();
        F(ds, "datapresm")->setAsDate(today);
        F(ds, "dataispl")->setAsDate(today);
        if (m_payroll.clientOptions().pl_invalid)
            F(ds, "vid_pl")->setAsString(QStringLiteral("1b"));
        F(ds, "cenabod")->setAsCurrency(Currency::fromUnits(1));
        F(ds, "koeficient")->setAsCurrency(Currency::fromUnits(1));
        F(ds, "zakl2")->setAsInteger(0);
        // godina and kcg are filled before this point because a change of kroz or mes builds both
        // keys from them.
        F(ds, "kroz")->setAsString(QString());
    };
    auto rebuildKey = [](Dataset& ds) {
        // With godina 2024, kcg "K", mes "03" and kroz "a", godmes becomes "2024-03" and vrska
        // "K#03a". As godmes leaves kroz out, several headers of one month share a single row of
        // parameters, while their employee rows stay apart by vrska.
        const QString mes = F(ds, "mes")->asString();
        setText(ds, "godmes", F(ds, "godina")->asString() + u'-' + mes);
        setText(ds, "vrska", F(ds, "kcg")->asString() + u'#' + mes + F(ds, "kroz")->asString());
    };
    Qplatan1.addDataField(QStringLiteral("mes"), FieldType::String, 2)->onChange = [rebuildKey](Field& f) {
        rebuildKey(*f.dataset());
    };
    Qplatan1.addDataField(QStringLiteral("kroz"), FieldType::String, 5)->onChange = [rebuildKey](Field& f) {
        // kroz becomes part of vrska, so it is converted before the key is built. Setting the
        // converted text enters this handler a second time, and that pass rebuilds the key. This
        // relies on mb_en2() leaving its own result unchanged; otherwise the handler would keep
        // calling itself.
        const QString latin = core::mb_en2(f.asString());
        if (latin != f.asString()) {
            f.setAsString(latin);
            return;   // the nested change rebuilt the key
        }
        rebuildKey(*f.dataset());
    };
    // The header has only the delete guard: a month is deleted with its
    // rows by deleteMonth().
    Qplatan1.beforeDelete = [](Dataset& ds) {
        ds.abortSilently();
    };
    Qplatan1.afterScroll = [this](Dataset& ds) {
        // A new header has no key until its month is entered, and there is nothing to remember for
        // it yet.
        if (ds.isEmpty() || F(ds, "vrska")->asString().isEmpty())
            return;
        rememberMonth(F(ds, "vrska")->asString());
        // Year and month are taken from the parameter row and not from the header, so a month
        // without parameters is not announced. The callback is optional.
        if (postavi_mesec && !m_payroll.flagimport && hasRows(Qpln_mpar))
            postavi_mesec(F(Qpln_mpar, "godina")->asInteger(), F(Qpln_mpar, "mes")->asString().toInt());
    };
}

// The client reopens on the month visited last (plata_vrska, shared with the
// first generation), posted at once.
void Dm2LaterPayroll::rememberMonth(const QString& vrska)
{
    Dataset& c = m_clients.Qclients;
    const int client = m_shell.scope().client;
    // The clients dataset may stand on another client, so it is moved to the session's client
    // first. If that client cannot be found, nothing is stored.
    if (!hasRows(c) || (F(c, "client")->asInteger() != client && !c.locate(QStringLiteral("client"), client)))
        return;
    // This runs on each scroll of the headers, so an unchanged key must not cause a write. The
    // payroll right is not asked for, because the remembered month belongs to the client's row; a
    // session that may not write simply leaves it.
    if (F(c, "plata_vrska")->asString() == vrska
        || !data::mayWrite(m_shell.scope(), data::Right::none(), data::WriteScope::Any))
        return;
    if (data::put(c, "plata_vrska", vrska))
        c.post();
}

// Deletes the current employee row together with its periods. False means that nothing was
// deleted: there was no row, a check refused, or the header turned out to be locked once the
// transaction read it.
bool Dm2LaterPayroll::deleteEmployee()
{
    if (!hasRows(Qplatan2) || !mayChange() || (hasRows(Qplatan1) && F(Qplatan1, "zakl2")->asInteger() == 1))
        return false;
    // Both keys are read before anything is removed, because afterwards the dataset no longer
    // stands on this row.
    const QString vrska = F(Qplatan2, "vrska")->asString();
    const QString vrska2 = F(Qplatan2, "vrska2")->asString();
    // Pending edits in the period queries are settled first, so that none is left open on a period
    // that the direct delete below takes away.
    for (Query* q : {&Qplatan3ef2, &Qplatan3ef, &Qplatan3nad, &Qplatan3drorg, &Qplatan3benst})
        q->checkBrowseMode();
    bool done = false;
    {
        // The flag lets this one delete past Qplatan2.beforeDelete, which refuses the others. The
        // rollback object restores it even when the transaction throws.
        QScopedValueRollback deleting(m_deleting, true);
        data::runTransaction(m_conn, [&](data::Connection& c) {
            data::guardWrite(c, laterRule(data::WriteScope::Year));
            done = !headerLocked(c, vrska);
            if (!done)
                return;
            // The periods go by SQL and not through their datasets, so their delete handlers do
            // not run. They share the transaction with the row, so neither can disappear without
            // the other.
            deletePeriodsOf(c, "vrska2", vrska2);
            Qplatan2.remove();
        });
    }
    return done;
}

void Dm2LaterPayroll::deletePeriodsOf(data::Connection& c, const char* key, const QString& value)
{
    // `key` becomes part of the statement and must be a column name fixed in the code; the value
    // is bound. There is no condition on stip, so periods of every kind under the key are deleted.
    c.exec(data::Sql(QByteArray("delete from platan3 where ") + key + "=?", {value}));
}

// ---------------------------------------------------------------- the month's parameters

void Dm2LaterPayroll::setUpParams()
{
    Qpln_mpar.setObjectName(QStringLiteral("Qpln_mpar"));
    // The parameters follow the header through godmes, so moving to another month changes what
    // month() and monthDays() return.
    Qpln_mpar.setSql(QStringList{QStringLiteral("select * from pl_mpar"), QStringLiteral("where godmes=:godmes")});
    Qpln_mpar.setReadOnly(true);
    Qpln_mpar.setMasterSource(&DQplatan1);
    for (const char* name : {"x_bruto", "x_pio", "x_zdrav", "x_vrab", "x_dzdrav", "x_vkp", "x_dosn", "x_pd", "x_neto",
                             "minimalna", "mincas", "granicab1"})
        Qpln_mpar.addCalculatedField(QLatin1String(name), FieldType::Currency);
    Qpln_mpar.onCalcFields = [this](Dataset& ds) {
        // Without usable values from the row the calculated fields are left unset. Names and
        // values are paired below, and each name must also be registered in the list above.
        const auto m = Dm2Payroll::monthParamsOf(ds);
        if (!m)
            return;
        const MonthFigures f = monthFigures(*m, m_clients.clientText(QStringLiteral("pl_min")));
        const std::pair<const char*, Currency> values[] = {
            {"x_bruto", f.x_bruto}, {"x_pio", f.x_pio},   {"x_zdrav", f.x_zdrav},     {"x_vrab", f.x_vrab},
            {"x_dzdrav", f.x_dzdrav}, {"x_vkp", f.x_vkp}, {"x_dosn", f.x_dosn},       {"x_pd", f.x_pd},
            {"x_neto", f.x_neto},   {"minimalna", f.minimalna}, {"mincas", f.mincas}, {"granicab1", f.granicab1}};
        for (const auto& [name, v] : values)
            F(ds, name)->setAsCurrency(v);
    };

    Qpln_rc2.setObjectName(QStringLiteral("Qpln_rc2"));
    // The header's vrska is selected as a column of each type, because Qplatan3ef2 has this query
    // as its master and needs vrska, stip and tiprcas from one row.
    Qpln_rc2.setSql(QStringList{QStringLiteral("select a.*, :vrska as vrska from pln_tiprabcas a"),
                                QStringLiteral("where (knig=:knig) and (stip='1')"), QStringLiteral("order by tiprcas")});
    Qpln_rc2.setReadOnly(true);
    Qpln_rc2.setMasterSource(&DQplatan1);
    Qpln_rc3.setObjectName(QStringLiteral("Qpln_rc3"));
    // Counts the month's stip 1 periods per type for the field kolku of Qpln_rc2. A type without
    // periods has no row here, so its lookup finds nothing, which is not the same as a stored 0.
    Qpln_rc3.setSql(QStringList{QStringLiteral("select tiprcas, count(1) as kolku from platan3"),
                                QStringLiteral("where (vrska=:vrska) and (stip=1)"), QStringLiteral("group by tiprcas"),
                                QStringLiteral("order by tiprcas")});
    Qpln_rc3.setReadOnly(true);
    Qpln_rc3.setMasterSource(&DQplatan1);
    Qpln_rc2.addLookupField(QStringLiteral("kolku"), FieldType::Integer, 0, QStringLiteral("tiprcas"), &Qpln_rc3,
                            QStringLiteral("tiprcas"), QStringLiteral("kolku"));
}

std::optional<MonthParams> Dm2LaterPayroll::month() const
{
    // This is the month of the header selected in Qplatan1. m_payroll.month() is a different one
    // and is used by casovi_d012() and denovi_d012().
    return Dm2Payroll::monthParamsOf(Qpln_mpar);
}

int Dm2LaterPayroll::monthDays() const
{
    const auto m = month();
    // Returns 0 when the month has no parameters. dayRule() then finds any day outside the month
    // and sets the last day to 0.
    return m ? m->denovi : 0;
}

// ---------------------------------------------------------------- employee rows

void Dm2LaterPayroll::setUpRows()
{
    Qplatan2.setObjectName(QStringLiteral("Qplatan2"));
    // The outer join keeps rows whose employee is missing from pl_rab; their names are then empty.
    // Only platan2 is written, so the joined columns serve for display.
    Qplatan2.setSql(QStringList{QStringLiteral("select a.*, b.ime,b.prezime,b.edin as edin2 from platan2 a"),
                                QStringLiteral("left outer join pl_rab b on (b.csifra=a.csifra)"),
                                QStringLiteral("where a.vrska=:vrska"), QStringLiteral("order by a.sifra")});
    Qplatan2.setUpdatingTable(QStringLiteral("platan2"));
    Qplatan2.setKeyFields(QStringLiteral("idplatan2"));
    Qplatan2.setMasterSource(&DQplatan1);
    lockedPost(Qplatan2);
    Dataset* rab = &m_payroll.Qpl_rab;
    // The exemption code is looked up in the employee's record, not stored with the row. New
    // periods copy it from here, and periodBeforePost() acts on that copy.
    Qplatan2.addLookupField(QStringLiteral("sif_osl"), FieldType::String, 3, QStringLiteral("csifra"), rab,
                            QStringLiteral("csifra"), QStringLiteral("sif_osl"));
    for (const char* name : {"pola", "sopstvenik"})
        Qplatan2.addLookupField(QLatin1String(name), FieldType::Integer, 0, QStringLiteral("sifra"), rab,
                                QStringLiteral("sifra"), QLatin1String(name));
    for (const char* name : {"mbroj", "transakciona"})
        Qplatan2.addLookupField(QLatin1String(name), FieldType::String, 25, QStringLiteral("sifra"), rab,
                                QStringLiteral("sifra"), QLatin1String(name));
    Qplatan2.addLookupField(QStringLiteral("edinica"), FieldType::String, 45, QStringLiteral("edin2"),
                            &m_payroll.Qpl_edin, QStringLiteral("edin"), QStringLiteral("opis_edin"));
    Qplatan2.addCalculatedField(QStringLiteral("stazproc"), FieldType::Currency);
    Qplatan2.addCalculatedField(QStringLiteral("casvkup"), FieldType::Currency);
    Qplatan2.addCalculatedField(QStringLiteral("pridonesi"), FieldType::Currency);
    Qplatan2.onCalcFields = [](Dataset& ds) {
        // Half a unit for each year of service: 7 years give 3.5. The exact ratio keeps the half
        // that an integer division would drop.
        F(ds, "stazproc")->setAsCurrency(Exact::ratio(F(ds, "godstaz")->asInteger(), 2).toCurrency());
        F(ds, "casvkup")->setAsCurrency(amount(ds, "casovi") + amount(ds, "casbol") + amount(ds, "casdrug"));
        Currency withheld;
        // The sum of all nine amounts; a new contribution column has to be added here to count in
        // pridonesi.
        for (const char* name : {"pio", "fzo", "pvrd", "vrab", "dpio", "dfzo", "dpovrd", "dvrab", "pdn"})
            withheld += amount(ds, name);
        F(ds, "pridonesi")->setAsCurrency(withheld);
    };
    Qplatan2.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        // vrska has to be set before sifra, because the change handler of sifra builds vrska2 from
        // it.
        if (hasRows(Qplatan1)) {
            F(ds, "godina")->setAsInteger(F(Qplatan1, "godina")->asInteger());
            F(ds, "vrska")->setAsString(F(Qplatan1, "vrska")->asString());
        }
        F(ds, "sifra")->setAsInteger(0);
    };
    Qplatan2.addDataField(QStringLiteral("sifra"), FieldType::Integer)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        // With kn_cli "K", vrska "V" and sifra 12 this gives csifra "K#12" and vrska2 "V#12".
        // Changing csifra in turn fills in the name, and vrska2 is the key by which the periods
        // hang on this row.
        setText(ds, "csifra", m_shell.scope().kn_cli() + u'#' + f.asString());
        setText(ds, "vrska2", F(ds, "vrska")->asString() + u'#' + f.asString());
        locateEmployee(f.asInteger());
    };
    Qplatan2.addDataField(QStringLiteral("csifra"), FieldType::String, 20)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        Dataset& r = m_payroll.Qpl_rab;
        // For an unknown employee the name and unit are cleared, so those of the employee entered
        // before do not stay on the row.
        const bool found = hasRows(r) && r.locate(QStringLiteral("csifra"), f.asString());
        for (const char* name : {"ime", "prezime", "edin"})
            setText(ds, name, found ? F(r, name)->asString() : QString());
    };
    auto netoefekt = [](Dataset& ds) { putChanged(ds, "netoefekt", amount(ds, "neto") - amount(ds, "odbitok")); };
    Qplatan2.addDataField(QStringLiteral("neto"), FieldType::Currency)->onChange = [this, netoefekt](Field& f) {
        // auto_kreditn() runs first, so netoefekt is worked out from the odbitok that stands after
        // it. A neto of 30000 with an odbitok of 4500 gives 25500.
        auto_kreditn();
        netoefekt(*f.dataset());
    };
    Qplatan2.addDataField(QStringLiteral("odbitok"), FieldType::Currency)->onChange = [netoefekt](Field& f) {
        netoefekt(*f.dataset());
    };
    Qplatan2.beforeInsert = [this](Dataset& ds) { rowsGuard(ds); };
    Qplatan2.beforeEdit = [this](Dataset& ds) { rowsGuard(ds); };
    // Deletes go through deleteEmployee(), which takes the periods along.
    Qplatan2.beforeDelete = [this](Dataset& ds) {
        // rowsGuard() has already refused the delete when it returns false; when it allows it, the
        // delete still needs m_deleting.
        if (rowsGuard(ds) && !m_deleting)
            ds.abortSilently();
    };
    Qplatan2.beforePost = [this](Dataset& ds) { rowBeforePost(ds); };
    // A month chosen or made reopens the rows; the periods and deductions
    // under them follow instead of staying closed with the rows they left.
    Qplatan2.beforeClose = [this](Dataset&) {
        // Remembers which detail queries were open before the rows close. Qplatan3ef2 is not among
        // them because its master is Qpln_rc2 and not this dataset.
        m_openWithRows.clear();
        for (Query* q : {&Qplatan3ef, &Qplatan3nad, &Qplatan3drorg, &Qplatan3benst, &Qpl_odbn1, &Qpl_odbn2,
                         &Qpl_odbitslob, &Qpl_odbit_rati})
            if (q->isActive())
                m_openWithRows << q;
    };
    Qplatan2.afterOpen = [this](Dataset&) {
        // The list is emptied by the exchange before the first query opens, so a close or reopen
        // caused by opening one cannot disturb the loop or run it twice.
        for (Query* q : std::exchange(m_openWithRows, {}))
            if (!q->isActive())
                q->open();
    };
    Qplatan2.afterScroll = [this](Dataset& ds) {
        // Keeps the employee dataset on the row's employee, since the period rules and other
        // lookups read the current record there.
        if (!ds.isEmpty() && hasRows(m_payroll.Qpl_rab))
            m_payroll.Qpl_rab.locate(QStringLiteral("csifra"), F(ds, "csifra")->asString());
        if (gantogram)
            gantogram();
    };
}

// The deductions-only pass settles the row's deductions afresh: the sum of
// the employee's deductions of this month's kinds, not above the net and
// not below 0.
void Dm2LaterPayroll::rowBeforePost(Dataset& ds)
{
    // Outside the deductions-only pass the row is saved with the odbitok it already holds.
    if (!m_payroll.samozadrski)
        return;
    // The sum travels as text into Currency, so no binary floating-point step comes between. An
    // employee without deductions yields 0 through coalesce.
    const Currency sum = Currency::fromString(
        m_conn
            .scalar(data::Sql("select coalesce(sum(b.iznos),0) from pl_odbitok1 a"
                              " join pl_odbitok2 b on (b.vrska2=a.vrska2) and (b.csifra=?)"
                              " where (a.vrska=?) and (b.iznos>0)",
                              {F(ds, "csifra")->asString(), F(ds, "vrska")->asString()}))
            .toString());
    const Currency neto = amount(ds, "neto");
    // The cap comes first, then the floor. Deductions of 5000 against a net of 3000 give 3000;
    // with a net of -200 the smaller value is -200, which the floor raises to 0.
    putChanged(ds, "odbitok", std::max(Currency(), std::min(sum, neto)));
    // Set here as well, because the handler of odbitok does not run when putChanged() finds the
    // deduction unchanged. It reads back the capped amount.
    putChanged(ds, "netoefekt", neto - amount(ds, "odbitok"));
}

void Dm2LaterPayroll::locateEmployee(int sifra)
{
    Dataset& r = m_payroll.Qpl_rab;
    // Skips the search when the right employee is already current. A failed search is not
    // reported, so a caller that reads the record has to compare sifra itself, as
    // periodGrossRule() does.
    if (hasRows(r) && F(r, "sifra")->asInteger() != sifra)
        r.locate(QStringLiteral("sifra"), sifra);
}

Employee Dm2LaterPayroll::employeeOf(const QString& csifra)
{
    return m_payroll.employee(csifra);
}

// ---------------------------------------------------------------- hours and days

Currency Dm2LaterPayroll::spanHours(int d1, int d2, const QString& vidstaz, const QString& csifra)
{
    // Without parameters for the month there is no calendar to count in, and the hours are 0.
    const auto m = month();
    if (!m)
        return {};
    Employee e = employeeOf(csifra);
    // The employee's `pola` flag counts only for the codes 0047 and 0057. For any other code, the
    // empty one included, it is cleared on this local copy before the calendar hours are taken.
    if (!within(vidstaz, QLatin1StringView("0047#0057")))
        e.pola = false;
    return GrossNet::calendarHours(m->godina, m->mes.toInt(), d1, d2, e);
}

Currency Dm2LaterPayroll::casovi_d12(int d1, int d2, const QString& vidstaz)
{
    // The Insert state is tested as well, because a first row not yet saved may be current while
    // the dataset has no stored rows.
    return spanHours(d1, d2, vidstaz, hasRows(Qplatan2) || Qplatan2.state() == data::DatasetState::Insert
                                          ? F(Qplatan2, "csifra")->asString()
                                          : QString());
}

Currency Dm2LaterPayroll::casovi_d012(int d1, int d2, const QString& code)
{
    // The counterpart of casovi_d12() for the other payroll, with its month and its rows in
    // Qplata2.
    const auto m = m_payroll.month();
    if (!m)
        return {};
    Dataset& row = m_payroll.Qplata2;
    Employee e = employeeOf(hasRows(row) || row.state() == data::DatasetState::Insert ? F(row, "csifra")->asString()
                                                                                      : QString());
    // Here `pola` is kept unless the code is 0050, the reverse of spanHours(), where it is dropped
    // unless the code is listed. The two must not be merged without regard to this.
    if (code == u"0050")
        e.pola = false;
    return GrossNet::calendarHours(m->godina, m->mes.toInt(), d1, d2, e);
}

int Dm2LaterPayroll::denovi_d012(int d1, int d2, const QString& code)
{
    const auto m = m_payroll.month();
    // The qualified name calls the free function; without it the call would resolve to this
    // member. A month without parameters passes 0 days.
    return payroll::denovi_d012(d1, d2, code, m ? m->denovi : 0);
}

// ---------------------------------------------------------------- periods

Query& Dm2LaterPayroll::typesOf(PeriodKind kind)
{
    // Effective, Allowance and Beneficial share the default. Beneficial gets here through
    // grossTaken(), which asks for a percentage whatever the kind.
    switch (kind) {
    case PeriodKind::Compensation:
        return Qpln_nadom;
    case PeriodKind::OtherPayer:
        return Qpln_drug;
    default:
        return Qpln_rabcas;
    }
}

Currency Dm2LaterPayroll::procentOf(PeriodKind kind, const QString& tiprcas)
{
    Query& types = typesOf(kind);
    // A closed list gives 0 percent, and so does a type it does not contain, because the invalid
    // lookup value converts to 0.
    if (!types.isActive())
        return {};
    const QVariant v = types.lookup(QStringLiteral("tiprcas"), tiprcas, QStringLiteral("procent"));
    return Currency::fromUnits(v.toLongLong());
}

// Sets up one view of platan3. Text, master, lookups and handlers depend on the kind, and the
// lambdas keep the kind by value for the rules they call.
void Dm2LaterPayroll::setUpPeriods(Query& q, PeriodKind kind)
{
    const QString stip = QLatin1String(stipOf(kind));
    QStringList sql{QStringLiteral("select * from platan3")};
    if (kind == PeriodKind::Allowance) {
        // This view lists one type across all employees of the month, so it hangs on the type row
        // of Qpln_rc2 and takes vrska, stip and tiprcas from there. The others hang on one
        // employee row through vrska2.
        q.setObjectName(QStringLiteral("Qplatan3ef2"));
        sql << QStringLiteral("where (vrska=:vrska) and (stip=:stip) and (tiprcas=:tiprcas)") << QStringLiteral("order by sifra");
        q.setMasterSource(&DQpln_rc2);
    } else {
        sql << QStringLiteral("where (vrska2=:vrska2) and (stip='%1')").arg(stip);
        if (kind == PeriodKind::Effective) {
            q.setObjectName(QStringLiteral("Qplatan3ef"));
            sql << QStringLiteral("order by idplatan3,tiprcas,sifdviz,vidstaz");
        } else if (kind == PeriodKind::Compensation) {
            q.setObjectName(QStringLiteral("Qplatan3nad"));
            sql << QStringLiteral("order by idplatan3,sifdviz,vidstaz,tiprcas");
        } else {
            q.setObjectName(kind == PeriodKind::OtherPayer ? QStringLiteral("Qplatan3drorg") : QStringLiteral("Qplatan3benst"));
        }
        q.setMasterSource(&DQplatan2);
    }
    q.setSql(sql);
    q.setUpdatingTable(QStringLiteral("platan3"));
    q.setKeyFields(QStringLiteral("idplatan3"));
    // Besides the locked transaction this also installs the write rule, so none is set here
    // separately.
    lockedPost(q);

    if (kind != PeriodKind::Beneficial) {
        Query* types = &typesOf(kind);
        // Pairs of the field's name here and its column in the type list: prcpobod shows procent
        // and opis_rcas shows opis. Only the description is text; the rest are integers.
        const std::pair<const char*, const char*> looked[] = {
            {"vocas", "vocas"}, {"prcpobod", "procent"}, {"vostaz", "vostaz"}, {"opis_rcas", "opis"}};
        for (const auto& [name, source] : looked)
            q.addLookupField(QLatin1String(name), std::string_view(name) == "opis_rcas" ? FieldType::String : FieldType::Integer,
                             std::string_view(name) == "opis_rcas" ? 120 : 0, QStringLiteral("tiprcas"), types,
                             QStringLiteral("tiprcas"), QLatin1String(source));
        if (kind == PeriodKind::Effective)
            q.addLookupField(QStringLiteral("cf1"), FieldType::Integer, 0, QStringLiteral("tiprcas"), types,
                             QStringLiteral("tiprcas"), QStringLiteral("cf1"));
    }
    q.addLookupField(QStringLiteral("opis_vidstaz"), FieldType::String, 120, QStringLiteral("vidstaz"), &Qpln_vidstaz,
                     QStringLiteral("vidstaz"), QStringLiteral("opis"));
    q.addLookupField(QStringLiteral("opis_dviz"), FieldType::String, 46, QStringLiteral("sifdviz"), &Qpln_dvizenje,
                     QStringLiteral("sifdviz"), QStringLiteral("opis"));

    q.onNewRecord = [this, kind, stip](Dataset& ds) {
        // With the flag up, the handlers for days, sifdviz, vidstaz and tiprcas stay quiet while
        // the defaults go in one after another and the row is still incomplete.
        QScopedValueRollback quiet(m_dayRule, true);
        const int days = monthDays();
        if (kind == PeriodKind::Allowance) {
            F(ds, "knig")->setAsInteger(m_shell.scope().knig);
            F(ds, "client")->setAsInteger(m_shell.scope().client);
            if (hasRows(Qplatan1)) {
                F(ds, "godina")->setAsInteger(F(Qplatan1, "godina")->asInteger());
                F(ds, "vrska")->setAsString(F(Qplatan1, "vrska")->asString());
                F(ds, "mes")->setAsString(F(Qplatan1, "mes")->asString());
                F(ds, "kroz")->setAsString(F(Qplatan1, "kroz")->asString());
            }
            F(ds, "sifra")->setAsInteger(0);
            // The type is the one selected in Qpln_rc2. No vrska2 is set in this branch: the
            // employee is still to be typed, and the handler of sifra builds the key then.
            F(ds, "tiprcas")->setAsString(hasRows(Qpln_rc2) ? F(Qpln_rc2, "tiprcas")->asString() : QString());
        } else {
            // The keys and the exemption code of the employee row.
            const Dataset& row = Qplatan2;
            // Copying vrska2 ties the period to its employee row, and copying sif_osl fixes the
            // exemption that periodBeforePost() looks at.
            for (const char* name : {"knig", "godina", "client", "sifra"})
                F(ds, name)->setAsInteger(F(row, name)->asInteger());
            for (const char* name : {"vrska", "vrska2", "sif_osl"})
                F(ds, name)->setAsString(F(row, name)->asString());
            if (hasRows(Qplatan1)) {
                F(ds, "mes")->setAsString(F(Qplatan1, "mes")->asString());
                F(ds, "kroz")->setAsString(F(Qplatan1, "kroz")->asString());
            }
        }
        F(ds, "stip")->setAsString(stip);
        for (const char* name : {"pio", "fzo", "vrab", "pvrd", "brutopres", "bruto", "casovi"})
            F(ds, name)->setAsCurrency(Currency());
        F(ds, "denovi")->setAsInteger(0);
        // A beneficial period has no day or hour handlers, so the defaults that feed them are left
        // out.
        if (kind == PeriodKind::Beneficial)
            return;
        const char* tiprcas = kind == PeriodKind::Compensation ? "125" : kind == PeriodKind::OtherPayer ? "140" : "001";
        // The allowances view already has its type from the selected row, which a default would
        // overwrite.
        if (kind != PeriodKind::Allowance)
            F(ds, "tiprcas")->setAsString(QLatin1String(tiprcas));
        F(ds, "sifdviz")->setAsString(kind == PeriodKind::Compensation ? QStringLiteral("7") : QStringLiteral("1"));
        F(ds, "vidstaz")->setAsString(QStringLiteral("0050"));
        F(ds, "brojdogovor")->setAsString(QStringLiteral("1"));
        F(ds, "den1")->setAsInteger(0);
        F(ds, "den2")->setAsInteger(0);
        // The day rules fill the days, the hours and from them the gross.
        m_dayRule = false;
        // The flag is down from here, so setting the days lets dayRule() run. It needs the
        // defaults above in place: the day count reads sifdviz, the hours vidstaz and the gross
        // tiprcas. den1 goes first, while den2 is still 0, a case dayRule() leaves alone.
        const bool effective = kind == PeriodKind::Effective || kind == PeriodKind::Allowance;
        F(ds, "den1")->setAsInteger(effective ? 1 : 0);
        F(ds, "den2")->setAsInteger(days);
    };

    if (kind == PeriodKind::Allowance) {
        q.addDataField(QStringLiteral("sifra"), FieldType::Integer)->onChange = [this](Field& f) {
            Dataset& ds = *f.dataset();
            // The same form of key as in the employee rows, so a period entered here also appears
            // under that employee in Qplatan3ef.
            setText(ds, "vrska2", F(ds, "vrska")->asString() + u'#' + f.asString());
            locateEmployee(f.asInteger());
        };
        q.afterScroll = [this](Dataset& ds) {
            if (!ds.isEmpty())
                locateEmployee(F(ds, "sifra")->asInteger());
        };
    }
    if (kind != PeriodKind::Beneficial) {
        q.addDataField(QStringLiteral("den1"), FieldType::Integer)->onChange = [this, kind](Field& f) {
            dayRule(*f.dataset(), kind, true);
        };
        q.addDataField(QStringLiteral("den2"), FieldType::Integer)->onChange = [this, kind](Field& f) {
            dayRule(*f.dataset(), kind, false);
        };
        // This handler does not look at m_dayRule: hours lead to a new gross whether they were
        // typed or came from periodSpan().
        q.addDataField(QStringLiteral("casovi"), FieldType::Currency)->onChange = [this, kind](Field& f) {
            periodGrossRule(*f.dataset(), kind);
        };
        if (kind == PeriodKind::Compensation || kind == PeriodKind::Allowance)
            q.addDataField(QStringLiteral("sifdviz"), FieldType::String, 3)->onChange = [this](Field& f) {
                if (m_dayRule)
                    return;
                Dataset& ds = *f.dataset();
                {
                    // A new sifdviz sets the span back to the whole month. The flag holds
                    // dayRule() back during the two assignments, so the days are counted once,
                    // with the new code, and the hours stay as they are.
                    QScopedValueRollback quiet(m_dayRule, true);
                    setInt(ds, "den1", 1);
                    setInt(ds, "den2", monthDays());
                }
                setInt(ds, "denovi", denovi_d12(F(ds, "den1")->asInteger(), F(ds, "den2")->asInteger(), f.asString()));
            };
        if (kind != PeriodKind::OtherPayer)
            q.addDataField(QStringLiteral("vidstaz"), FieldType::String, 5)->onChange = [this](Field& f) {
                if (m_dayRule)
                    return;
                Dataset& ds = *f.dataset();
                // The code decides whether the employee's `pola` flag counts, so a new code can
                // change the hours of an unchanged span.
                putChanged(ds, "casovi",
                           spanHours(F(ds, "den1")->asInteger(), F(ds, "den2")->asInteger(), f.asString(),
                                     periodEmployee(ds)));
            };
        if (kind == PeriodKind::Effective || kind == PeriodKind::Compensation)
            q.addDataField(QStringLiteral("tiprcas"), FieldType::String, 5)->onChange = [this, kind](Field& f) {
                if (m_dayRule)
                    return;
                // The gross from the points; a compensation's percentage
                // applies to its basis whether that changed or not.
                periodGrossRule(*f.dataset(), kind);
                // The call is explicit because the handler of bruto runs only when the gross
                // changes, and a new type can bring a new percentage with the same gross.
                grossTaken(*f.dataset(), kind);
            };
    }
    q.addDataField(QStringLiteral("bruto"), FieldType::Currency)->onChange = [this, kind](Field& f) {
        grossTaken(*f.dataset(), kind);
    };

    q.beforeInsert = [this](Dataset& ds) { rowsGuard(ds); };
    q.beforeEdit = [this](Dataset& ds) { rowsGuard(ds); };
    q.beforeDelete = [this](Dataset& ds) { rowsGuard(ds); };
    q.beforePost = [this, kind](Dataset& ds) { periodBeforePost(ds, kind); };
    // These three kinds feed the drawing behind the gantogram callback, so it is refreshed after a
    // saved or deleted period.
    if (kind == PeriodKind::Effective || kind == PeriodKind::Compensation || kind == PeriodKind::OtherPayer) {
        auto redraw = [this](Dataset&) {
            if (gantogram)
                gantogram();
        };
        q.afterPost = redraw;
        q.afterDelete = redraw;
    }
}

// The day rules of a period: days typed outside the month are pulled back
// into it, then the days and hours of the span follow (and the gross from
// the hours). In the allowances view only for the type "001".
void Dm2LaterPayroll::dayRule(Dataset& ds, PeriodKind kind, bool firstDay)
{
    // Stops the rule from entering itself through its own corrections and while onNewRecord fills
    // the row.
    if (m_dayRule || (kind == PeriodKind::Allowance && F(ds, "tiprcas")->asString() != u"001"))
        return;
    {
        QScopedValueRollback quiet(m_dayRule, true);
        const int days = monthDays();
        const int den1 = F(ds, "den1")->asInteger();
        const int den2 = F(ds, "den2")->asInteger();
        // The tests use the days as read, before any correction. In a month of 30 days, typing 35
        // as den1 with den2 at 10 gives 1 to 30: den1 is out of range, and 10 lies before the
        // typed 35. Typing 5 as den2 with den1 at 10 also moves den2 to 30.
        if (firstDay) {
            if (den1 < 1 || den1 > days)
                setInt(ds, "den1", 1);
            // A den2 of 0 or past the month's end is left alone here, since it may not have been
            // entered yet; the other branch corrects it when den2 itself changes.
            if (den2 > 0 && den2 <= days && den2 < den1)
                setInt(ds, "den2", days);
        } else if (den2 <= 0 || den2 > days || den2 < den1) {
            setInt(ds, "den2", days);
        }
    }
    // Runs after the corrections, with the flag restored, so the span is computed once from the
    // final days.
    periodSpan(ds);
}

void Dm2LaterPayroll::periodSpan(Dataset& ds)
{
    const int den1 = F(ds, "den1")->asInteger();
    const int den2 = F(ds, "den2")->asInteger();
    setInt(ds, "denovi", denovi_d12(den1, den2, F(ds, "sifdviz")->asString()));
    // A change of the hours sets off the rest: the handler of casovi computes the gross, and that
    // of bruto sets brutopres.
    putChanged(ds, "casovi", spanHours(den1, den2, F(ds, "vidstaz")->asString(), periodEmployee(ds)));
}

// The key of the period's employee (in the allowances view not always the
// current employee row's).
QString Dm2LaterPayroll::periodEmployee(const Dataset& ds) const
{
    // Built from the period's sifra in the same form as csifra in the employee rows, so it can be
    // passed to employeeOf().
    return m_shell.scope().kn_cli() + u'#' + F(ds, "sifra")->asString();
}

// brutopres follows the gross (Effective, Allowance) or takes the type's
// percentage of it (Compensation); the other kinds keep theirs.
void Dm2LaterPayroll::grossTaken(Dataset& ds, PeriodKind kind)
{
    // An empty result means that the kind keeps its brutopres, which is different from a result of
    // 0.
    if (const auto taken = periodGrossTaken(kind, amount(ds, "bruto"), procentOf(kind, F(ds, "tiprcas")->asString())))
        putChanged(ds, "brutopres", *taken);
}

// The gross of the period from the employee's points, by its kind.
void Dm2LaterPayroll::periodGrossRule(Dataset& ds, PeriodKind kind)
{
    if (kind == PeriodKind::Beneficial)
        return;
    // The points are read from the current record of Qpl_rab, so it is moved to the period's
    // employee first.
    locateEmployee(F(ds, "sifra")->asInteger());
    const Dataset& r = m_payroll.Qpl_rab;
    const auto m = month();
    // Without usable parameters the gross keeps its old value and the reason goes to laterStatus,
    // if one is set.
    if (!m || !m->usable()) {
        if (laterStatus) {
            const QString godmes = hasRows(Qplatan1) ? F(Qplatan1, "godmes")->asString() : QString();
            laterStatus(QStringLiteral("Нема месечни параметри за пресметка на платата за %1").arg(godmes));
        }
        return;
    }
    PeriodPoints p;
    // If the employee was not found, the record still belongs to someone else. The points then
    // stay at their defaults and are not taken from the wrong person.
    if (hasRows(r) && F(r, "sifra")->asInteger() == F(ds, "sifra")->asInteger()) {
        const Employee e = employeeOf(F(r, "csifra")->asString());
        p.bod = e.bod;
        p.bodb = amount(r, "bodb");
        p.ecenabod = e.ecenabod;
    }
    p.cenabod = hasRows(Qplatan1) ? amount(Qplatan1, "cenabod") : Currency();
    p.monthHours = m->casovi;
    p.minbruto = m->minbruto;
    p.ds = m_payroll.clientOptions().ds;
    const auto gross =
        periodGross(kind, p, amount(ds, "casovi"), procentOf(kind, F(ds, "tiprcas")->asString()));
    // No result leaves the gross alone. A changed one triggers the handler of bruto, which sets
    // brutopres through grossTaken().
    if (gross)
        putChanged(ds, "bruto", *gross);
}

// This and the three functions after it recompute the gross of the current period on request, for
// cases where no field change has triggered the rule, such as a new cenabod on the header.
void Dm2LaterPayroll::Qplatan3ef_vobruto()
{
    periodGrossRule(Qplatan3ef, PeriodKind::Effective);
}

void Dm2LaterPayroll::Qplatan3ef2_vobruto()
{
    periodGrossRule(Qplatan3ef2, PeriodKind::Allowance);
}

void Dm2LaterPayroll::Qplatan3nad_vobruto()
{
    periodGrossRule(Qplatan3nad, PeriodKind::Compensation);
}

void Dm2LaterPayroll::Qplatan3drorg_vobruto()
{
    periodGrossRule(Qplatan3drorg, PeriodKind::OtherPayer);
}

PeriodContributions Dm2LaterPayroll::presmetpridonesi(Currency amount)
{
    const auto m = month();
    // Without parameters every contribution is zero, so a caller that must tell this apart has to
    // check month() itself.
    return m ? periodContributions(amount, *m) : PeriodContributions{};
}

// Before a period is saved: the contributions of its brutopres (effective
// work, the allowances view, compensation), without the employment
// contribution for the exemption "001" (not in the allowances view); an
// effective-work period of the type "005" counts no days.
void Dm2LaterPayroll::periodBeforePost(Dataset& ds, PeriodKind kind)
{
    if (kind == PeriodKind::OtherPayer || kind == PeriodKind::Beneficial)
        return;
    // Tested here because presmetpridonesi() would return zeros for a month without parameters,
    // and those would overwrite the contributions already stored.
    if (month()) {
        // The contributions are computed from brutopres rounded to four decimals; the field itself
        // is not changed.
        const Currency brutopres = amount(ds, "brutopres").roundTo(4);
        PeriodContributions c = presmetpridonesi(brutopres);
        // Only vrab is waived, and it is set to zero before storing, so a value saved earlier is
        // cleared too.
        if (kind != PeriodKind::Allowance && F(ds, "sif_osl")->asString() == u"001")
            c.vrab = Currency();
        putChanged(ds, "pio", c.pio);
        putChanged(ds, "fzo", c.fzo);
        putChanged(ds, "vrab", c.vrab);
        putChanged(ds, "pvrd", c.pvrd);
    }
    // This comes last and does not depend on the month's parameters. It overrides the days counted
    // by periodSpan() and leaves the hours as they are.
    if (kind == PeriodKind::Effective && F(ds, "tiprcas")->asString() == u"005")
        setInt(ds, "denovi", 0);
}

} // namespace kovra::payroll
