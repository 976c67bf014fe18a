// Deductions and credits of the later payroll: the month's deduction kinds
// (each with its creditor) and under each one row per employee with the
// amount taken this month, the credit series that run across months, the
// automatic instalments from the net, and the commands of the deductions
// window. The tables are the first generation's pl_odbitok1/pl_odbitok2; a
// kind belongs to the later payroll by the key of its month (platan1.vrska).

#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "payroll/credits.h"
#include "payroll/dm2_later.h"
#include "payroll/fields_p.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace kovra::payroll {

using data::amount;
using data::Dataset;
using data::F;
using data::Field;
using data::FieldType;
using data::hasRows;
using data::Query;
using data::Session;
using detail::setText;

// A kind whose key or creditor changed takes its rows of the month along,
// in the kind's own transaction.
void Dm2LaterPayroll::rewriteKindRows(data::Connection& c)
{
    const QString vrska2 = F(Qpl_odbitokn1, "vrska2")->asString();
    // A new kind has an empty m_kindWas and no rows to move. Renumbering from 3 to 4 turns the key
    // "M#3" into "M#4" and the rows under "M#3" follow. A changed creditor leaves the key alone,
    // so m_rewriteKcbf is what triggers the update then.
    if (!m_kindWas.isEmpty() && (m_kindWas != vrska2 || m_rewriteKcbf))
        c.exec(data::Sql("update pl_odbitok2 set vrska2=?, kcbf=? where vrska2=?",
                         {vrska2, F(Qpl_odbitokn1, "kcbf")->asString(), m_kindWas}));
}

void Dm2LaterPayroll::setUpDeductions()
{
    for (Query* q : {&Qpl_odbitokn1, &Qpl_odbitokn2, &Qpl_odbn1, &Qpl_odbn2, &Qpl_odbn3, &Qpl_odbn4})
        q->setConnection(&m_conn);

    Qpl_odbitokn1.setObjectName(QStringLiteral("Qpl_odbitokn1"));
    Qpl_odbitokn1.setSql(QStringList{
        QStringLiteral("select a.idpl_odbitok1, a.knig, a.client, a.godina, a.mes, a.kroz, a.vrska, a.broj, a.vrska2,"
                       " a.opis, a.firma, a.cfirma, a.kcbf, a.fiks, a.proc_neto, a.znak, a.aktiven, a.narati, a.zbiren,"
                       " a.sind, a.konto, a.vkiznos, b.fir_ime, b.fir_smetka1, b.fir_smetka2 from pl_odbitok1 a"),
        QStringLiteral("left outer join firmi b on (b.cfirma=a.cfirma)"), QStringLiteral("where a.vrska=:vrska"),
        QStringLiteral("order by a.broj")});
    // The select joins firmi for the creditor's name and accounts, so the table that posts go to
    // has to be named.
    Qpl_odbitokn1.setUpdatingTable(QStringLiteral("pl_odbitok1"));
    Qpl_odbitokn1.setKeyFields(QStringLiteral("idpl_odbitok1"));
    // The month's row supplies :vrska, so the kinds follow the month on screen.
    Qpl_odbitokn1.setMasterSource(&DQplatan1);
    // The rows are rewritten inside the kind's own post, so a refused post leaves neither half
    // changed.
    lockedPost(Qpl_odbitokn1, "zakl", [this](data::Connection& c) { rewriteKindRows(c); });
    Qpl_odbitokn1.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        // The year chosen in the payroll goes before the session's year, which serves only when no
        // payroll year is loaded.
        F(ds, "godina")->setAsInteger(hasRows(m_payroll.Qpl_god) ? F(m_payroll.Qpl_god, "godina")->asInteger() : s.godina);
        if (hasRows(Qplatan1))
            for (const char* name : {"vrska", "mes", "kroz"})
                F(ds, name)->setAsString(F(Qplatan1, name)->asString());
        for (const char* name : {"aktiven", "zbiren"})
            F(ds, name)->setAsInteger(1);
        for (const char* name : {"narati", "sind", "firma"})
            F(ds, name)->setAsInteger(0);
        for (const char* name : {"fiks", "proc_neto", "vkiznos"})
            F(ds, name)->setAsCurrency(Currency());
    };
    // The kind's key is the month's key and the number: month "M" with broj 3 gives "M#3". The
    // month's key must therefore be on the row before the number is set, which onNewRecord sees
    // to.
    Qpl_odbitokn1.addDataField(QStringLiteral("broj"), FieldType::Integer)->onChange = [](Field& f) {
        Dataset& ds = *f.dataset();
        setText(ds, "vrska2", F(ds, "vrska")->asString() + u'#' + f.asString());
    };
    // Builds the key of a credit series from knig, client, kind number and creditor: 1, 2, 3 and
    // 40 give "1#2#3#40". It holds no month, which is what lets a series run through several
    // months.
    Qpl_odbitokn1.addDataField(QStringLiteral("firma"), FieldType::Integer)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        setText(ds, "cfirma", m_shell.scope().cfirma(f.asInteger()));
        setText(ds, "kcbf", F(ds, "knig")->asString() + u'#' + F(ds, "client")->asString() + u'#'
                                + F(ds, "broj")->asString() + u'#' + f.asString());
    };
    Qpl_odbitokn1.addDataField(QStringLiteral("kcbf"), FieldType::String, 40)->onChange = [this](Field& f) {
        // Only an edit raises the flag, as a kind being inserted has no rows that would need the
        // new key.
        if (f.dataset()->state() == data::DatasetState::Edit)
            m_rewriteKcbf = true;
    };
    // The key the kind is stored under, for its rows to follow.
    Qpl_odbitokn1.beforeInsert = [this](Dataset& ds) {
        m_kindWas.clear();
        m_rewriteKcbf = false;
        rowsGuard(ds, "zakl");
    };
    Qpl_odbitokn1.beforeEdit = [this](Dataset& ds) {
        m_kindWas = F(ds, "vrska2")->asString();
        m_rewriteKcbf = false;
        rowsGuard(ds, "zakl");
    };
    // Kinds go with their rows through deleteKind().
    Qpl_odbitokn1.beforeDelete = [this](Dataset& ds) {
        // A plain delete from the list would leave the kind's rows in pl_odbitok2 without their
        // kind, so it is stopped unless deleteKind() has raised the flag.
        if (!m_deleting)
            ds.abortSilently();
    };
    Qpl_odbitokn1.afterScroll = [this](Dataset& ds) {
        if (deductionNumber && hasRows(ds))
            deductionNumber(F(ds, "broj")->asInteger());
    };

    Qpl_odbitokn2.setObjectName(QStringLiteral("Qpl_odbitokn2"));
    Qpl_odbitokn2.setSql(QStringList{
        QStringLiteral("select a.idpl_odbitok2, a.knig, a.client, a.godina, a.mes, a.kroz, a.vrska, a.vrska2, a.sifra,"
                       " a.csifra, a.brpri, a.kcbf, a.partija, a.obvrska, a.rata, a.opis, a.iznos, a.zav, b.ime,"
                       " b.prezime from pl_odbitok2 a"),
        QStringLiteral("left outer join pl_rab b on (b.csifra=a.csifra)"), QStringLiteral("where a.vrska2=:vrska2"),
        QStringLiteral("order by a.sifra")});
    Qpl_odbitokn2.setUpdatingTable(QStringLiteral("pl_odbitok2"));
    Qpl_odbitokn2.setKeyFields(QStringLiteral("idpl_odbitok2"));
    // The current kind supplies :vrska2, so this list shows the employees of one kind at a time.
    Qpl_odbitokn2.setMasterSource(&DQpl_odbitokn1);
    lockedPost(Qpl_odbitokn2, "zakl");
    Qpl_odbitokn2.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "godina")->setAsInteger(hasRows(m_payroll.Qpl_god) ? F(m_payroll.Qpl_god, "godina")->asInteger() : s.godina);
        // Copying kcbf from the kind ties the new row to the creditor's series; without it the
        // balance would not count the row.
        if (hasRows(Qpl_odbitokn1))
            for (const char* name : {"vrska2", "vrska", "kcbf"})
                F(ds, name)->setAsString(F(Qpl_odbitokn1, name)->asString());
        if (hasRows(Qplatan1))
            for (const char* name : {"mes", "kroz"})
                F(ds, name)->setAsString(F(Qplatan1, name)->asString());
        F(ds, "brpri")->setAsString(QStringLiteral("1"));
        F(ds, "sifra")->setAsInteger(0);
        F(ds, "zav")->setAsInteger(0);
        for (const char* name : {"obvrska", "rata", "iznos"})
            F(ds, name)->setAsCurrency(Currency());
    };
    // Starts a chain: the number sets csifra, and the change of csifra in turn fills in the name.
    // Writing sifra is thus enough to complete a row.
    Qpl_odbitokn2.addDataField(QStringLiteral("sifra"), FieldType::Integer)->onChange = [this](Field& f) {
        setText(*f.dataset(), "csifra", m_shell.scope().kn_cli() + u'#' + f.asString());
    };
    // The names come with the select only when the list is read, so a new or changed row takes
    // them from the employee master. An unknown employee clears them, so the previous name does
    // not stay beside the new number.
    Qpl_odbitokn2.addDataField(QStringLiteral("csifra"), FieldType::String, 20)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        Dataset& r = m_payroll.Qpl_rab;
        const bool found = hasRows(r) && r.locate(QStringLiteral("csifra"), f.asString());
        for (const char* name : {"ime", "prezime"})
            setText(ds, name, found ? F(r, name)->asString() : QString());
    };
    auto guard = [this](Dataset& ds) { rowsGuard(ds, "zakl"); };
    Qpl_odbitokn2.beforeInsert = guard;
    Qpl_odbitokn2.beforeEdit = guard;
    Qpl_odbitokn2.beforeDelete = guard;
    // While flagimport is set the kind is not totalled after each row, so whoever sets it must
    // call Qpl_odbitokn2_total() at the end for vkiznos to match.
    Qpl_odbitokn2.afterPost = [this](Dataset&) {
        if (!m_payroll.flagimport)
            Qpl_odbitokn2_total();
    };
    Qpl_odbitokn2.afterDelete = [this](Dataset&) { Qpl_odbitokn2_total(); };

    // Read-only lists of the employee row and of the deduction row.
    const QString employeeKinds = QStringLiteral("join pl_odbitok2 b on (b.vrska2=a.vrska2) and (b.csifra=:csifra)");
    // The employee's deductions of the month. Rows with a zero amount stay in the table but are
    // not listed.
    Qpl_odbn1.setObjectName(QStringLiteral("Qpl_odbn1"));
    Qpl_odbn1.setSql(QStringList{
        QStringLiteral("select a.broj, a.opis, b.partija, b.iznos, c.fir_ime, a.sind from pl_odbitok1 a"), employeeKinds,
        QStringLiteral("left outer join firmi c on (c.cfirma=a.cfirma)"),
        QStringLiteral("where (a.vrska=:vrska) and (b.iznos>0)"), QStringLiteral("order by a.broj")});
    // Uses the same join and conditions as the list above, so the sum always agrees with the rows
    // shown.
    Qpl_odbn2.setObjectName(QStringLiteral("Qpl_odbn2"));
    Qpl_odbn2.setSql(QStringList{QStringLiteral("select sum(b.iznos) as vkiznos from pl_odbitok1 a"), employeeKinds,
                                 QStringLiteral("where (a.vrska=:vrska) and (b.iznos>0)")});
    // The employee row supplies both :csifra and :vrska, so the lists move along with it.
    for (Query* q : {&Qpl_odbn1, &Qpl_odbn2})
        q->setMasterSource(&DQplatan2);
    // Shared by the two series queries so that the instalment and the balance are read for the
    // same credits: one employee, one series key, not marked finished. No month is tested, so rows
    // of all months count.
    const QString open = QStringLiteral(
        "where (a.kcbf=:kcbf) and (a.sifra=:sifra) and (a.kcbf>'') and ((a.zav is null) or (a.zav=0))");
    Qpl_odbn4.setObjectName(QStringLiteral("Qpl_odbn4"));
    Qpl_odbn4.setSql(QStringList{QStringLiteral("select a.partija, a.rata from pl_odbitok2 a"), open,
                                 QStringLiteral("and (a.obvrska>0) and (a.rata>0)"), QStringLiteral("order by a.partija")});
    Qpl_odbn3.setObjectName(QStringLiteral("Qpl_odbn3"));
    // The balance per partija over the months. A debt of 12000 entered once, with three
    // instalments of 1000 taken, leaves 9000. At zero the having clause drops the credit from the
    // list. Only kinds with narati=1 take part.
    Qpl_odbn3.setSql(QStringList{
        QStringLiteral("select a.partija, sum(a.obvrska) as obvrska, sum(a.iznos) as iznos,"
                       " sum(a.obvrska-a.iznos) as ostatok from pl_odbitok2 a"),
        QStringLiteral("join pl_odbitok1 b on (b.vrska2=a.vrska2) and (b.narati=1)"), open,
        QStringLiteral("group by a.partija"), QStringLiteral("having sum(a.obvrska-a.iznos)>0"),
        QStringLiteral("order by a.partija")});
    // The instalment is looked up by partija in Qpl_odbn4, so that query has to be open with the
    // same parameters before this one is.
    Qpl_odbn3.addLookupField(QStringLiteral("rata"), FieldType::Currency, 0, QStringLiteral("partija"), &Qpl_odbn4,
                             QStringLiteral("partija"), QStringLiteral("rata"));
    for (Query* q : {&Qpl_odbn1, &Qpl_odbn2, &Qpl_odbn3, &Qpl_odbn4})
        q->setReadOnly(true);

    Qpl_odbitslob.setObjectName(QStringLiteral("Qpl_odbitslob"));
    Qpl_odbitslob.setSql(employeeDeductionsSql(PayrollGeneration::Later));
    Qpl_odbit_rati.setObjectName(QStringLiteral("Qpl_odbit_rati"));
    Qpl_odbit_rati.setSql(employeeLoansSql());
    for (Query* q : {&Qpl_odbitslob, &Qpl_odbit_rati})
        q->setMasterSource(&DQplatan2);
    // Has no master: it covers the whole client, and openDeductionViews() gives it knig and
    // client.
    Qpl_ost.setObjectName(QStringLiteral("Qpl_ost"));
    Qpl_ost.setSql(unpaidLoansSql(PayrollGeneration::Later));
    for (Query* q : {&Qpl_odbitslob, &Qpl_odbit_rati, &Qpl_ost}) {
        q->setConnection(&m_conn);
        q->setReadOnly(true);
    }
}

void Dm2LaterPayroll::openDeductionViews()
{
    const data::Session s = m_shell.scope();
    // Opened once; afterwards these two follow the employee row through their master.
    for (Query* q : {&Qpl_odbitslob, &Qpl_odbit_rati})
        if (!q->isActive())
            q->open();
    // Always closed and read again, since no master would bring it up to date after a change of
    // client or new instalments.
    Qpl_ost.close();
    Qpl_ost.setParam(QStringLiteral("knig"), s.knig);
    Qpl_ost.setParam(QStringLiteral("client"), s.client);
    Qpl_ost.open();
}

// Keeps the kind's stored vkiznos equal to the sum of its rows; it runs after each post and delete
// of a row.
void Dm2LaterPayroll::Qpl_odbitokn2_total()
{
    if (!hasRows(Qpl_odbitokn1) || !Qpl_odbitokn2.isActive())
        return;
    Currency sum;
    data::eachRow(Qpl_odbitokn2, [&](Dataset& r) { sum += amount(r, "iznos"); });
    // An unchanged sum is not written again, which spares a post of the kind. A kind that is being
    // edited or inserted goes on to the write in either case.
    if (amount(Qpl_odbitokn1, "vkiznos") == sum && Qpl_odbitokn1.state() == data::DatasetState::Browse)
        return;
    data::putPosted(Qpl_odbitokn1, "vkiznos", QVariant::fromValue(sum));
}

// Adds a kind with the next number and returns that number, or 0 when there is no month, the list
// is closed or the insert is refused.
int Dm2LaterPayroll::appendKind()
{
    if (!hasRows(Qplatan1) || !Qpl_odbitokn1.isActive())
        return 0;
    Qpl_odbitokn1.checkBrowseMode();
    // The list is ordered by broj, so its last row has the highest number: after 7 comes 8, and an
    // empty month starts at 1.
    Qpl_odbitokn1.last();
    const int broj = hasRows(Qpl_odbitokn1) ? F(Qpl_odbitokn1, "broj")->asInteger() + 1 : 1;
    Qpl_odbitokn1.append();
    if (Qpl_odbitokn1.lastOperationAborted())
        return 0;
    // Set only after append(), because the change of broj builds the kind's key from the month's
    // key that onNewRecord has just filled in.
    F(Qpl_odbitokn1, "broj")->setAsInteger(broj);
    Qpl_odbitokn1.post();
    if (deductionNumber)
        deductionNumber(broj);
    return broj;
}

// Adds up the stored totals of the kinds, not the employees' rows, so it is only as current as
// Qpl_odbitokn2_total() has left them.
Currency Dm2LaterPayroll::kindsTotal()
{
    Currency sum;
    data::eachRow(Qpl_odbitokn1, [&](Dataset& k) { sum += amount(k, "vkiznos"); });
    return sum;
}

// Deletes a kind together with its employees' rows, or nothing at all. Needs an open month and the
// right to delete a whole document.
bool Dm2LaterPayroll::deleteKind()
{
    if (!hasRows(Qpl_odbitokn1) || !mayChange() || (hasRows(Qplatan1) && F(Qplatan1, "zakl")->asInteger() == 1))
        return false;
    if (!m_shell.wholeDocument()) {
        ui::dialogs().message(QStringLiteral("Потребна е дозвола за бришење на цел документ"));
        return false;
    }
    Qpl_odbitokn2.checkBrowseMode();
    // Both keys are copied now, while the kind is still the current row.
    const QString vrska = F(Qpl_odbitokn1, "vrska")->asString();
    const QString vrska2 = F(Qpl_odbitokn1, "vrska2")->asString();
    bool done = false;
    {
        // Lets the kind's beforeDelete through for this one removal; the rollback lowers the flag
        // again even if the transaction throws.
        QScopedValueRollback deleting(m_deleting, true);
        data::runTransaction(m_conn, [&](data::Connection& c) {
            data::guardWrite(c, laterRule(data::WriteScope::Year));
            // The check at the top used the month as loaded; this one reads it within the
            // transaction, where another user's closing of the month shows.
            done = !headerLocked(c, vrska, "zakl");
            if (!done)
                return;
            // The rows go before their kind and in the same transaction, so no row is left
            // pointing at a kind that is gone.
            c.exec(data::Sql("delete from pl_odbitok2 where vrska2=?", {vrska2}));
            Qpl_odbitokn1.remove();
        });
    }
    return done;
}

// Writing firma sets off the whole chain: cfirma and kcbf are rebuilt, the changed kcbf raises
// m_rewriteKcbf, and the post carries the new key to the employees' rows.
void Dm2LaterPayroll::setCreditor(int firma)
{
    if (!hasRows(Qpl_odbitokn1) || !data::put(Qpl_odbitokn1, "firma", firma))
        return;
    Qpl_odbitokn1.post();
    // The creditor's name and accounts are read with the kind.
    Qpl_odbitokn1.refresh();
}

// Makes the employee's row of the current kind the current one, adding it when missing, so a
// repeated call makes no duplicate. False means there is no such row to work on.
bool Dm2LaterPayroll::employeeDeduction(int sifra)
{
    if (!hasRows(Qpl_odbitokn1) || !Qpl_odbitokn2.isActive())
        return false;
    if (hasRows(Qpl_odbitokn2) && Qpl_odbitokn2.locate(QStringLiteral("sifra"), sifra))
        return true;
    Qpl_odbitokn2.append();
    if (Qpl_odbitokn2.lastOperationAborted())
        return false;
    // The change handlers complete csifra and the name from this number before the post.
    F(Qpl_odbitokn2, "sifra")->setAsInteger(sifra);
    Qpl_odbitokn2.post();
    return !Qpl_odbitokn2.lastOperationAborted();
}

// Reads the open credits of the current deduction row. It has to be called again when that row
// changes, since the series queries have no master.
void Dm2LaterPayroll::openSeries()
{
    const bool credit = hasRows(Qpl_odbitokn1) && F(Qpl_odbitokn1, "narati")->asInteger() == 1;
    const QString kcbf = credit && hasRows(Qpl_odbitokn2) ? F(Qpl_odbitokn2, "kcbf")->asString() : QString();
    // For a kind that is not a credit, or one without rows, the code -1 matches no employee, so
    // both lists come up empty instead of keeping the former series.
    const int sifra = credit && hasRows(Qpl_odbitokn2) ? F(Qpl_odbitokn2, "sifra")->asInteger() : -1;
    // First the instalments, then the balances that look them up.
    data::reopen(Qpl_odbn4, {{"kcbf", kcbf}, {"sifra", sifra}});
    data::reopen(Qpl_odbn3, {{"kcbf", kcbf}, {"sifra", sifra}});
}

// Marks the current credit finished, or open again. It needs a creditor, a kind with narati=1, an
// employee, a partija and a series key; if one is missing, nothing is written and the result is
// false.
bool Dm2LaterPayroll::finishSeries(bool finished)
{
    bool done = false;
    if (hasRows(Qpl_odbitokn1) && hasRows(Qpl_odbitokn2) && F(Qpl_odbitokn1, "firma")->asInteger() > 0
        && F(Qpl_odbitokn1, "narati")->asInteger() == 1 && F(Qpl_odbitokn2, "sifra")->asInteger() > 0
        && !F(Qpl_odbitokn2, "partija")->asString().isEmpty() && !F(Qpl_odbitokn2, "kcbf")->asString().isEmpty()
        && mayChange()) {
        Qpl_odbitokn2.checkBrowseMode();
        const QString csifra = F(Qpl_odbitokn2, "csifra")->asString();
        const QString partija = F(Qpl_odbitokn2, "partija")->asString();
        const QString kcbf = F(Qpl_odbitokn2, "kcbf")->asString();
        const QString vrska = F(Qpl_odbitokn1, "vrska")->asString();
        done = data::runTransaction(m_conn, [&](data::Connection& c) {
            data::guardWrite(c, laterRule(data::WriteScope::Year));
            // Only the month on screen is tested for the lock.
            if (headerLocked(c, vrska, "zakl"))
                return false;
            // The credit is named by employee, partija and series key without a month, so the mark
            // concerns the series and not just the row on screen.
            setLoanFinished(c, finished, csifra, partija, kcbf);
            return true;
        });
    }
    // Runs after a refusal too, so the screen shows what is stored. The series lists filter on
    // zav, hence a credit just finished leaves them.
    if (Qpl_odbitokn2.isActive())
        Qpl_odbitokn2.refresh();
    openSeries();
    return done;
}

// The automatic instalments of the current employee row: the room is its
// net, the deductions already entered do not reduce it.
void Dm2LaterPayroll::auto_kreditn()
{
    Dataset& row = Qplatan2;
    const Employee e = employeeOf(F(row, "csifra")->asString());
    // Entries of kr below 1 stand for no credit, so an employee with nothing but these has no
    // instalments to take and the transaction is spared.
    if (!e.found || std::all_of(e.kr.cbegin(), e.kr.cend(), [](int k) { return k < 1; }) || !mayChange())
        return;
    const QString vrska = F(row, "vrska")->asString();
    const Currency neto = F(row, "neto")->asCurrency();
    bool written = false;
    try {
        written = data::runTransaction(m_conn, [&](data::Connection& c) {
            data::guardWrite(c, laterRule(data::WriteScope::Year));
            if (headerLocked(c, vrska, "zakl"))
                return false;
            // The kinds are read on the transaction's connection, after the lock check. The net is
            // passed both times, so deductions entered by hand leave the room for instalments as
            // it is.
            const QList<Instalment> due = spreadCredits(e.kr, creditKinds(c, vrska), neto, neto, CreditRow::Later);
            writeInstalments(c, due, F(row, "sifra")->asInteger(), F(row, "csifra")->asString(), std::nullopt);
            // With nothing due the result is false and the lists below are not read again.
            return !due.isEmpty();
        });
    } catch (const data::Refused&) {
        return;   // the row's own post is refused the same way
    }
    if (!written)
        return;
    // A list in the middle of an edit or insert is skipped, as reading it again would disturb the
    // entry in progress.
    for (Query* q : {&Qpl_odbitokn1, &Qpl_odbitokn2})
        if (q->isActive() && q->state() == data::DatasetState::Browse)
            q->refresh();
}

} // namespace kovra::payroll
