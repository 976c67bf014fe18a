// Allowances and deductions of a payroll month: the kinds (pl_dodatok1,
// pl_odbitok1) and the amounts of the pay rows under them (pl_dodatok2,
// pl_odbitok2), their keys and defaults, the amounts that follow from hours,
// prices and percents, the pay row refreshed after an allowance is saved,
// the kinds' totals, the creditor key and the guards.

#include "payroll/dm2_payroll.h"

#include "payroll/credits.h"

#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "payroll/fields_p.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <algorithm>

namespace kovra::payroll {

using data::Dataset;
using data::DatasetState;
using data::F;
using data::Field;
using data::FieldType;
using data::Query;
using data::Session;
using data::amount;
using data::hasRows;
using data::putChanged;
using data::startEdit;
using detail::setText;

namespace {

const QString kWholeDocument = QStringLiteral("Потребна е дозвола за бришење на цел документ");

// Month key K and number 7 give "K#7". The amounts store this text as their vrska2, so a kind that
// changes its number has to take its rows along.
QString kindKey(const Dataset& kind)
{
    return F(kind, "vrska")->asString() + u'#' + F(kind, "broj")->asString();
}

// The sum of `iznos` over the rows of a dataset whose vrska2 is `vrska2`
// (every row when it is empty), read without moving the cursor.
Currency sumOf(const Dataset& rows, const QString& vrska2)
{
    Currency sum;
    if (!hasRows(rows))
        return sum;
    const int iznos = F(rows, "iznos")->index();
    const int key = F(rows, "vrska2")->index();
    for (int i = 0; i < rows.rowCount(); ++i)
        if (vrska2.isEmpty() || rows.valueAt(i, key).toString() == vrska2)
            sum += rows.currencyAt(i, iznos);
    return sum;
}

} // namespace

// New rows of a kind or an amount: the client, the payroll year of the list,
// the month's key, month and run.
void Dm2Payroll::monthKeys(Dataset& ds)
{
    const Session s = m_shell.scope();
    F(ds, "knig")->setAsInteger(s.knig);
    F(ds, "client")->setAsInteger(s.client);
    // The year chosen in the list wins over the session's, so rows added while another year is
    // open belong to that year.
    F(ds, "godina")->setAsInteger(hasRows(Qpl_god) ? F(Qpl_god, "godina")->asInteger() : s.godina);
    // With no month current, vrska, mes and kroz stay unset.
    if (hasRows(Qplata1)) {
        F(ds, "vrska")->setAsString(F(Qplata1, "vrska")->asString());
        F(ds, "mes")->setAsString(F(Qplata1, "mes")->asString());
        F(ds, "kroz")->setAsString(F(Qplata1, "kroz")->asString());
    }
}

// Inserts, edits and deletes of kinds and amounts: the payroll right and
// the year (the backup server and a locked month silently), like every
// payroll rule.
bool Dm2Payroll::kindGuard(Dataset& ds)
{
    // The year is checked first, and a refusal there skips the payroll check. The result matters
    // to the delete handlers, which must not go on to remove rows after a refusal.
    return yearGuard(ds) && payrollGuard(ds);
}

// Sends the cached rows of several datasets in one transaction that first
// passes the payroll write rule and reads the month's lock; a refusal drops
// what they held.
void Dm2Payroll::applyTogether(std::initializer_list<Query*> queries)
{
    // The month's key is read before the transaction starts, so the lock checked is that of the
    // month current at the call.
    const QString vrska = hasRows(Qplata1) ? F(Qplata1, "vrska")->asString() : QString();
    try {
        // The queries are applied in the order given, and callers rely on it: sendAll puts kinds
        // before rows so that a new kind exists first, while deleting a kind puts the rows before
        // it. The lock is read before the first update and in the same transaction.
        data::runTransaction(m_conn, [&](data::Connection& c) {
            lockForWrite(c, vrska);
            for (Query* q : queries)
                if (q->isActive() && q->updatesPending())
                    q->applyUpdates();
        });
    } catch (const core::KovraError&) {
        // A query that had already applied its updates is cancelled too, because the transaction
        // behind it has failed as a whole. The exception goes on to the caller, who must not
        // report success.
        for (Query* q : queries)
            if (q->isActive())
                q->cancelUpdates();
        throw;
    }
}

// For statements that go straight to the server, such as stopping a loan. Unlike applyTogether it
// touches no dataset, so the caller has to reread whatever the work changed.
void Dm2Payroll::monthWrite(const std::function<void(data::Connection&)>& work)
{
    const QString vrska = hasRows(Qplata1) ? F(Qplata1, "vrska")->asString() : QString();
    data::runTransaction(m_conn, [&](data::Connection& c) {
        lockForWrite(c, vrska);
        work(c);
    });
}

void Dm2Payroll::openRowSums(const QString& csifra, const QString& brpri, const QString& vrska)
{
    // These queries share the same three parameters; reopening them together keeps the lists and
    // the sums on the same pay row.
    for (Query* q : {&Qpl_dod1, &Qpl_dod2, &Qpl_dodstaz, &Qpl_odb1, &Qpl_odb2})
        data::reopen(*q, {{"csifra", csifra}, {"brpri", brpri}, {"vrska", vrska}});
}

void Dm2Payroll::openLoans(const QString& kcbf, int sifra)
{
    // Qpl_odb3 looks up its rata in Qpl_odb4 by partija, so both have to be open for the same
    // credit line and employee.
    for (Query* q : {&Qpl_odb3, &Qpl_odb4})
        data::reopen(*q, {{"kcbf", kcbf}, {"sifra", sifra}});
}

// Parameters are set per view because the SQL differs: Qpl_ost covers all active employees and has
// no :csifra, and only Qpl_odbitslob limits the years.
void Dm2Payroll::openDeductionView(Query& view, const QString& csifra)
{
    const Session s = m_shell.scope();
    view.close();
    view.setParam(QStringLiteral("knig"), s.knig);
    view.setParam(QStringLiteral("client"), s.client);
    if (&view != &Qpl_ost)
        view.setParam(QStringLiteral("csifra"), csifra);
    if (&view == &Qpl_odbitslob)
        view.setParam(QStringLiteral("godina"), hasRows(Qpl_god) ? F(Qpl_god, "godina")->asInteger() : s.godina);
    view.open();
}

// ---------------------------------------------------------------- allowances

void Dm2Payroll::setUpAllowances()
{
    Qpl_dodatok1.setObjectName(QStringLiteral("Qpl_dodatok1"));
    Qpl_dodatok1.setSql(QStringList{QStringLiteral("select * from pl_dodatok1"), QStringLiteral("where vrska=:vrska"),
                                    QStringLiteral("order by broj")});
    Qpl_dodatok1.setUpdatingTable(QStringLiteral("pl_dodatok1"));
    Qpl_dodatok1.setKeyFields(QStringLiteral("idpl_dodatok1"));
    Qpl_dodatok1.setMasterSource(&DQplata1);
    Qpl_dodatok1.setWriteRule([this] { return payrollRule(); });
    Qpl_dodatok1.onNewRecord = [this](Dataset& ds) {
        monthKeys(ds);
        F(ds, "f1")->setAsInteger(0);
        // A new kind stays out of the seniority sum: Qpl_dodstaz adds only kinds with vostaz 1.
        F(ds, "vostaz")->setAsInteger(0);
    };
    // The key is built from vrska and broj, so monthKeys must have filled vrska before a number is
    // set.
    Qpl_dodatok1.addDataField(QStringLiteral("broj"), FieldType::Integer)->onChange = [](Field& f) {
        setText(*f.dataset(), "vrska2", kindKey(*f.dataset()));
    };
    // A kind's post runs with the month's lock read; a renumbered kind takes
    // its amounts along to the new key in the same transaction.
    Qpl_dodatok1.postUnit = [this](const std::function<void()>& post) {
        // The state and the old key are read ahead of post(), which ends the edit; afterwards an
        // insert could not be told from a change, nor the old key be known.
        const bool inserting = Qpl_dodatok1.state() == DatasetState::Insert;
        const QString before = F(Qpl_dodatok1, "vrska2")->oldValue().toString();
        const QString vrska = F(Qpl_dodatok1, "vrska")->asString();
        bool moved = false;
        data::runTransaction(m_conn, [&](data::Connection& c) {
            lockForWrite(c, vrska);
            post();
            const QString after = F(Qpl_dodatok1, "vrska2")->asString();
            if (!inserting && !before.isEmpty() && before != after) {
                // Renumbering 3 to 5 turns the amounts' key "K#3" into "K#5". Done in the kind's
                // own transaction, so a failure undoes both and no amount is left under a key
                // without a kind.
                c.exec(data::updateRows(QStringLiteral("pl_dodatok2"), {QStringLiteral("vrska2")}, {after},
                                        QStringLiteral("vrska2"), before));
                moved = true;
            }
        });
        // The update above bypassed the dataset, so its loaded rows have to be read again, and
        // only once the transaction has ended.
        if (moved && Qpl_dodatok2.isActive())
            Qpl_dodatok2.refresh();
    };
    Qpl_dodatok1.beforeInsert = [this](Dataset& ds) { kindGuard(ds); };
    Qpl_dodatok1.beforeEdit = [this](Dataset& ds) { kindGuard(ds); };
    Qpl_dodatok1.beforeDelete = [this](Dataset& ds) {
        if (!kindGuard(ds))
            return;
        if (!m_shell.wholeDocument()) {
            ui::dialogs().message(kWholeDocument);
            ds.abortSilently();
        }
        // With the amounts closed, the loop below would have nothing to remove and the kind would
        // go without them.
        if (!Qpl_dodatok2.isActive())
            Qpl_dodatok2.open();
        // Every amount goes through its own delete rules, so the pay rows
        // lose them as well.
        const bool was = m_kindDelete;
        // While the flag is set, the amounts' handlers skip the kind's total, which would
        // otherwise start an edit of the very kind being deleted. The earlier value is kept and
        // put back on both ways out.
        m_kindDelete = true;
        try {
            Qpl_dodatok2.first();
            // This dataset holds only the current kind's amounts, so it can simply be emptied.
            // There is no next(), because a removal brings another row into place.
            while (!Qpl_dodatok2.isEmpty()) {
                Qpl_dodatok2.remove();
                // A refused removal leaves its row where it is, so without stopping here the loop
                // would never reach an empty dataset.
                if (Qpl_dodatok2.lastOperationAborted())
                    ds.abortSilently();
            }
        } catch (...) {
            m_kindDelete = was;
            throw;
        }
        m_kindDelete = was;
    };
    Qpl_dodatok1.afterScroll = [this](Dataset& ds) {
        // The hook is optional. With no kind on the list it is told false, so what it controls
        // does not keep the state of the last kind.
        if (!razlikaEnabled)
            return;
        const QString opis = hasRows(ds) ? F(ds, "opis")->asString() : QString();
        razlikaEnabled(opis == u"Разлика" || opis.contains(u'*'));
    };

    Qpl_dodatok2.setObjectName(QStringLiteral("Qpl_dodatok2"));
    Qpl_dodatok2.setSql(QStringList{QStringLiteral("select a.* from pl_dodatok2 a"), QStringLiteral("where a.vrska2=:vrska2"),
                                    QStringLiteral("order by a.sifra, a.brpri")});
    Qpl_dodatok2.setUpdatingTable(QStringLiteral("pl_dodatok2"));
    Qpl_dodatok2.setKeyFields(QStringLiteral("idpl_dodatok2"));
    // A posted amount stays in the cache until applyMonth is called, which the post and delete
    // handlers below do at once.
    Qpl_dodatok2.setCachedUpdates(true);
    Qpl_dodatok2.setMasterSource(&DQpl_dodatok1);
    monthRows(Qpl_dodatok2);
    Qpl_dodatok2.onNewRecord = [this](Dataset& ds) {
        monthKeys(ds);
        if (hasRows(Qpl_dodatok1)) {
            F(ds, "vrska2")->setAsString(F(Qpl_dodatok1, "vrska2")->asString());
            // Taken from the kind after monthKeys has set it from the month, so that an amount
            // always carries the vrska of the kind it belongs to.
            F(ds, "vrska")->setAsString(F(Qpl_dodatok1, "vrska")->asString());
        }
        // A new amount belongs to the employee's first pay row unless another brpri is set before
        // the post, as refreshPayRow later looks for the row by this value.
        F(ds, "brpri")->setAsString(QStringLiteral("1"));
        for (const char* name : {"cena", "procent", "iznos0", "iznos", "cas"})
            F(ds, name)->setAsCurrency(Currency());
    };
    Qpl_dodatok2.addDataField(QStringLiteral("sifra"), FieldType::Integer)->onChange = [this](Field& f) {
        // Starts a chain: sifra sets csifra, whose own handler then fills in the names. Setting
        // the code is therefore enough for a complete row.
        setText(*f.dataset(), "csifra", m_shell.scope().kn_cli() + u'#' + f.asString());
    };
    Qpl_dodatok2.addDataField(QStringLiteral("csifra"), FieldType::String, 20)->onChange = [this](Field& f) {
        // An unknown code clears the names, so those of the employee entered before do not remain
        // beside it.
        const Employee e = employee(f.asString());
        setText(*f.dataset(), "ime", e.found ? e.ime : QString());
        setText(*f.dataset(), "prezime", e.found ? e.prezime : QString());
    };
    Qpl_dodatok2.addDataField(QStringLiteral("cena"), FieldType::Currency)->onChange = [this](Field& f) {
        allowanceAmount(*f.dataset());
    };
    // Hours typed after the price count too, so a price typed first does
    // not leave the amount at 0.
    Qpl_dodatok2.addDataField(QStringLiteral("cas"), FieldType::Currency)->onChange = [this](Field& f) {
        // With a price of 0 the hours leave iznos alone; otherwise entering hours would wipe out
        // an amount typed by hand or derived from a percent.
        if (amount(*f.dataset(), "cena") != Currency())
            allowanceAmount(*f.dataset());
    };
    Qpl_dodatok2.addDataField(QStringLiteral("procent"), FieldType::Currency)->onChange = [this](Field& f) {
        allowancePercent(*f.dataset());
    };
    auto guard = [this](Dataset& ds) { kindGuard(ds); };
    Qpl_dodatok2.beforeInsert = guard;
    Qpl_dodatok2.beforeEdit = guard;
    Qpl_dodatok2.afterPost = [this](Dataset& ds) {
        // The order matters. The pay row's sums are read by SQL, so the amount has to be sent
        // first; the pay row is recalculated next, and the kind's total follows last.
        applyMonth(Qpl_dodatok2);
        refreshPayRow(F(ds, "sifra")->asInteger(), F(ds, "csifra")->asString(), F(ds, "brpri")->asString());
        if (!m_kindDelete)
            Qpl_dodatok2_total();
    };
    // A deleted amount leaves the pay row's sums first, then the kind's.
    Qpl_dodatok2.beforeDelete = [this](Dataset& ds) {
        if (!kindGuard(ds))
            return;
        // Once the row is deleted, the dataset's fields belong to another row or to none, so the
        // keys of its pay row are noted here for afterDelete.
        m_goneAllowance = Gone{F(ds, "sifra")->asInteger(), F(ds, "csifra")->asString(), F(ds, "brpri")->asString()};
    };
    Qpl_dodatok2.afterDelete = [this](Dataset&) {
        // Taking the note also empties it, so the keys cannot be used again by a later delete.
        const std::optional<Gone> gone = std::exchange(m_goneAllowance, std::nullopt);
        // Sent before the pay row is refreshed, otherwise the SQL sums would still contain the
        // deleted amount.
        applyMonth(Qpl_dodatok2);
        if (gone)
            refreshPayRow(gone->sifra, gone->csifra, gone->brpri);
        if (!m_kindDelete)
            Qpl_dodatok2_total();
    };

    // Shared by the three allowance queries, which therefore expect the same parameters :csifra,
    // :brpri and :vrska. Qpl_dod2 adds up all the kinds, Qpl_dodstaz those counted in seniority,
    // and Qpl_dod1 lists them one by one.
    const QString sumFrom = QStringLiteral("join pl_dodatok2 b on (b.vrska2=a.vrska2) and (b.csifra=:csifra) and (b.brpri=:brpri)");
    Qpl_dod2.setObjectName(QStringLiteral("Qpl_dod2"));
    Qpl_dod2.setSql(QStringList{QStringLiteral("select sum(b.iznos) as vkiznos from pl_dodatok1 a"), sumFrom,
                                QStringLiteral("where (a.vrska=:vrska) and (b.iznos<>0)")});
    Qpl_dodstaz.setObjectName(QStringLiteral("Qpl_dodstaz"));
    Qpl_dodstaz.setSql(QStringList{QStringLiteral("select sum(b.iznos) as vkiznos from pl_dodatok1 a"), sumFrom,
                                   QStringLiteral("where (a.vrska=:vrska) and (b.iznos<>0) and (a.vostaz=1)")});
    Qpl_dod1.setObjectName(QStringLiteral("Qpl_dod1"));
    Qpl_dod1.setSql(QStringList{QStringLiteral("select a.broj, a.opis, b.iznos from pl_dodatok1 a"), sumFrom,
                                QStringLiteral("where (a.vrska=:vrska) and (b.iznos<>0)"),
                                QStringLiteral("order by a.broj")});
    Qpl_odb1.setObjectName(QStringLiteral("Qpl_odb1"));
    // Only amounts above 0 are listed here, whereas the allowance queries above also take negative
    // ones.
    Qpl_odb1.setSql(QStringList{
        QStringLiteral("select a.broj, a.opis, b.iznos, b.partija, a.fir_ime, a.sind from pl_odbitok1 a"),
        QStringLiteral("join pl_odbitok2 b on (b.vrska2=a.vrska2) and (b.csifra=:csifra) and (b.brpri=:brpri)"),
        QStringLiteral("where (a.vrska=:vrska) and (b.iznos>0)"), QStringLiteral("order by a.broj")});
    // This fragment already contains the where clause, so a condition added after it must begin
    // with "and", as in Qpl_odb4. Both loan queries use it and so see the same rows.
    const QString loans = QStringLiteral(
        "join pl_odbitok1 a on (a.vrska2=b.vrska2) and (a.narati=1) where (b.kcbf=:kcbf) and (b.sifra=:sifra) and (b.zav=0)");
    Qpl_odb3.setObjectName(QStringLiteral("Qpl_odb3"));
    // A loan is the group of its rows in all months: 12000 of obvrska with three withheld amounts
    // of 1000 leaves an ostatok of 9000. A loan paid off or overpaid drops out through the having
    // clause.
    Qpl_odb3.setSql(QStringList{
        QStringLiteral("select b.partija, sum(b.obvrska) as obvrska, sum(b.iznos) as iznos,"
                       " sum(b.obvrska-b.iznos) as ostatok from pl_odbitok2 b"),
        loans, QStringLiteral("group by b.partija"), QStringLiteral("having sum(b.obvrska-b.iznos)>0"),
        QStringLiteral("order by b.partija")});
    // The loan's agreed instalment, from its rows that name one.
    Qpl_odb3.addLookupField(QStringLiteral("rata"), FieldType::Currency, 0, QStringLiteral("partija"), &Qpl_odb4,
                            QStringLiteral("partija"), QStringLiteral("rata"));
    Qpl_odb4.setObjectName(QStringLiteral("Qpl_odb4"));
    // Rows without a debt or an instalment are left out, so that the rata lookup does not land on
    // a 0 from an ordinary monthly row.
    Qpl_odb4.setSql(QStringList{QStringLiteral("select b.partija, b.rata from pl_odbitok2 b"), loans,
                                QStringLiteral("and (b.obvrska>0) and (b.rata>0)"), QStringLiteral("order by b.partija")});
    Qpl_odbitslob.setObjectName(QStringLiteral("Qpl_odbitslob"));
    Qpl_odbitslob.setSql(employeeDeductionsSql(PayrollGeneration::First));
    Qpl_odbit_rati.setObjectName(QStringLiteral("Qpl_odbit_rati"));
    Qpl_odbit_rati.setSql(employeeLoansSql());
    Qpl_ost.setObjectName(QStringLiteral("Qpl_ost"));
    Qpl_ost.setSql(unpaidLoansSql(PayrollGeneration::First));
    for (Query* q : {&Qpl_dod1, &Qpl_dod2, &Qpl_dodstaz, &Qpl_odb1, &Qpl_odb3, &Qpl_odb4, &Qpl_odbitslob,
                     &Qpl_odbit_rati, &Qpl_ost})
        q->setReadOnly(true);
}

// iznos = round(cena x cas), halves to even.
void Dm2Payroll::allowanceAmount(Dataset& ds)
{
    // A price of 150 and 8 hours give 1200. With either of them 0 the amount becomes 0, which is
    // why the handler for hours checks the price first.
    putChanged(ds, "iznos", rounded(Exact(amount(ds, "cena")) * Exact(amount(ds, "cas"))));
}

// A percent of the employee's first pay row's point pay, for an employee
// paid by points or a daily rate; anyone else's amount stays.
void Dm2Payroll::allowancePercent(Dataset& ds)
{
    const QString csifra = F(ds, "csifra")->asString();
    const Employee e = employee(csifra);
    if (!paidByPoints(clientOptions(), e) || !Qplata2.isActive())
        return;
    // The key of the first pay row is vrska#sifra#1, whatever brpri the allowance itself carries.
    // Locating it moves the current row of Qplata2, and the caller finds it there afterwards.
    const QString first = F(ds, "vrska")->asString() + u'#' + F(ds, "sifra")->asString() + QStringLiteral("#1");
    if (!Qplata2.locate(QStringLiteral("vrska2"), first))
        return;
    // A plata_bod of 20000 and a procent of 15 give 3000.
    putChanged(ds, "iznos",
               rounded(Exact(amount(Qplata2, "plata_bod")) * Exact(amount(ds, "procent")) / Exact(100)));
}

// After an allowance is saved or deleted: the pay row of a point or
// daily-rate employee takes the sums of its allowances (plata_plus) and of
// those counted in seniority (dodstaz) when either differs, and is posted,
// which recalculates it.
void Dm2Payroll::refreshPayRow(int sifra, const QString& csifra, const QString& brpri)
{
    const Employee e = employee(csifra);
    if (!paidByPoints(clientOptions(), e) || !hasRows(Qplata2) || !hasRows(Qplata1))
        return;
    const QString vrska = F(Qplata1, "vrska")->asString();
    // The pay row is sought by the allowance's own brpri, so an amount on row "2" changes that row
    // and not the first. The cursor of Qplata2 stays on it.
    if (!Qplata2.locate(QStringLiteral("vrska2"), vrska + u'#' + QString::number(sifra) + u'#' + brpri))
        return;
    // The sums are queried again each time, since the save or delete that led here has just
    // changed them. That works only because the handlers sent the amount beforehand.
    data::reopen(Qpl_dod2, {{"csifra", csifra}, {"brpri", brpri}, {"vrska", vrska}});
    data::reopen(Qpl_dodstaz, {{"csifra", csifra}, {"brpri", brpri}, {"vrska", vrska}});
    const Currency plus = amount(Qpl_dod2, "vkiznos");
    const Currency staz = amount(Qpl_dodstaz, "vkiznos");
    // With both sums unchanged the row is not posted, which spares a recalculation when, say, only
    // an amount's target iznos0 was edited.
    if (plus == amount(Qplata2, "plata_plus") && staz == amount(Qplata2, "dodstaz"))
        return;
    if (!startEdit(Qplata2))
        return;
    // Both sums go in before the one post, so the recalculation sees them together.
    putChanged(Qplata2, "plata_plus", plus);
    putChanged(Qplata2, "dodstaz", staz);
    Qplata2.post();
}

void Dm2Payroll::Qpl_dodatok2_total()
{
    if (!hasRows(Qpl_dodatok1))
        return;
    // The empty key asks for every loaded row. That is right here because the master link limits
    // the amounts to the current kind; the deductions need their key passed, as they are loaded
    // for the whole month.
    const Currency sum = sumOf(Qpl_dodatok2, {});
    // An unchanged total starts no edit, so saving an amount that leaves the sum as it was does
    // not post the kind as well.
    if (amount(Qpl_dodatok1, "vkupno") == sum || !startEdit(Qpl_dodatok1))
        return;
    F(Qpl_dodatok1, "vkupno")->setAsCurrency(sum);
    Qpl_dodatok1.post();
}

bool Dm2Payroll::deleteAllowanceKind()
{
    if (!hasRows(Qpl_dodatok1))
        return false;
    const int before = Qpl_dodatok1.recordCount();
    const QString vrska = F(Qpl_dodatok1, "vrska")->asString();
    // The outer transaction covers the amounts, the pay rows and the kind, all of which change
    // during one remove().
    data::runTransaction(m_conn, [&](data::Connection& c) {
        lockForWrite(c, vrska);
        Qpl_dodatok1.remove();
        // Deleting the amounts has posted new sums into the pay rows; they are sent here, inside
        // the same transaction, and only when the kind was really removed.
        if (!Qpl_dodatok1.lastOperationAborted())
            applyMonth(Qplata2);
    });
    // Success is judged by the row count, because a removal refused silently raises nothing that
    // could be returned.
    return Qpl_dodatok1.recordCount() < before;
}

// ---------------------------------------------------------------- deductions

void Dm2Payroll::setUpDeductions()
{
    Qpl_odbitok1.onNewRecord = [this](Dataset& ds) {
        monthKeys(ds);
        F(ds, "aktiven")->setAsInteger(1);
        F(ds, "zbiren")->setAsInteger(1);
        // The loan queries take only kinds with narati 1, so a new kind stays out of them until
        // this is changed.
        F(ds, "narati")->setAsInteger(0);
        F(ds, "sind")->setAsInteger(0);
        // With both parts at 0 a kind never qualifies in spreadCredits, so naming it in an
        // employee's slot has no effect until one of them is filled in.
        F(ds, "fiks")->setAsCurrency(Currency());
        F(ds, "proc_neto")->setAsCurrency(Currency());
    };
    Qpl_odbitok1.addDataField(QStringLiteral("broj"), FieldType::Integer)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        // Read before the next line overwrites it; the old key is the only way to find the kind's
        // rows. In an insert nothing is moved, since only an edited kind can have had rows under
        // its former key.
        const QString before = F(ds, "vrska2")->asString();
        setText(ds, "vrska2", kindKey(ds));
        // A renumbered kind keeps its deductions.
        if (ds.state() == DatasetState::Edit && !before.isEmpty() && before != F(ds, "vrska2")->asString())
            moveDeductions(before, F(ds, "vrska2")->asString());
    };
    // Starts two chains: cfirma fetches the creditor's name, and kcbf rewrites the key in the
    // kind's deductions.
    Qpl_odbitok1.addDataField(QStringLiteral("firma"), FieldType::Integer)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        setText(ds, "cfirma", m_shell.scope().cfirma(f.asInteger()));
        // For knig 1, client 20, kind 7 and creditor 345 the key is "1#20#7#345". Loans are
        // grouped by this text, so its parts and their order must stay as they are for old months
        // to match.
        setText(ds, "kcbf", F(ds, "knig")->asString() + u'#' + F(ds, "client")->asString() + u'#'
                                + F(ds, "broj")->asString() + u'#' + f.asString());
    };
    Qpl_odbitok1.addDataField(QStringLiteral("cfirma"), FieldType::String, 22)->onChange = [this](Field& f) {
        // A cfirma that is not in firmi gives an empty name, which replaces the previous
        // creditor's.
        const QString name =
            m_conn.scalar(data::Sql("select fir_ime from firmi where cfirma=?", {f.asString()})).toString();
        setText(*f.dataset(), "fir_ime", name);
    };
    Qpl_odbitok1.addDataField(QStringLiteral("kcbf"), FieldType::String, 40)->onChange = [this](Field& f) {
        rewriteCreditorKey(*f.dataset());
    };
    Qpl_odbitok1.beforeInsert = [this](Dataset& ds) { kindGuard(ds); };
    Qpl_odbitok1.beforeEdit = [this](Dataset& ds) { kindGuard(ds); };
    Qpl_odbitok1.beforeDelete = [this](Dataset& ds) {
        if (!kindGuard(ds))
            return;
        if (!m_shell.wholeDocument()) {
            ui::dialogs().message(kWholeDocument);
            ds.abortSilently();
        }
        // Copied before the loop, which compares each deduction with it.
        const QString vrska2 = F(ds, "vrska2")->asString();
        const bool was = m_kindDelete;
        // With the flag set, the rows' afterDelete neither sends nor totals. The deletions stay
        // cached until the kind's own afterDelete sends them along with it.
        m_kindDelete = true;
        try {
            Dataset& rows = Qpl_odbitok2;
            rows.first();
            while (!rows.eof()) {
                // The dataset holds the deductions of all kinds, so those of other kinds are
                // stepped over. After a removal there is no next(), because the following row has
                // already become current and would be skipped.
                if (F(rows, "vrska2")->asString() != vrska2) {
                    rows.next();
                    continue;
                }
                rows.remove();
                if (rows.lastOperationAborted())
                    ds.abortSilently();
            }
        } catch (...) {
            m_kindDelete = was;
            throw;
        }
        m_kindDelete = was;
    };
    // The kind and its rows reach the server together.
    Qpl_odbitok1.afterDelete = [this](Dataset&) { applyTogether({&Qpl_odbitok2, &Qpl_odbitok1}); };
    // Moving to another kind sends the deductions entered under the last one.
    Qpl_odbitok1.afterScroll = [this](Dataset& ds) {
        // This happens on each move between kinds, so after it the rows entered under the previous
        // kind are no longer waiting in the cache.
        applyMonth(Qpl_odbitok2);
        if (deductionNumber && hasRows(ds))
            deductionNumber(F(ds, "broj")->asInteger());
    };

    // The kind's kcbf is copied along with its key, so a deduction entered later joins the same
    // credit line as the rows that rewriteCreditorKey has updated.
    Qpl_odbitok2.onNewRecord = [this](Dataset& ds) {
        monthKeys(ds);
        if (hasRows(Qpl_odbitok1)) {
            F(ds, "vrska2")->setAsString(F(Qpl_odbitok1, "vrska2")->asString());
            F(ds, "vrska")->setAsString(F(Qpl_odbitok1, "vrska")->asString());
            F(ds, "kcbf")->setAsString(F(Qpl_odbitok1, "kcbf")->asString());
        }
        F(ds, "brpri")->setAsString(QStringLiteral("1"));
        // An empty partija marks a deduction that belongs to no loan; employeeLoansSql and
        // unpaidLoansSql leave such rows out.
        F(ds, "partija")->setAsString(QString());
        for (const char* name : {"obvrska", "rata", "iznos"})
            F(ds, name)->setAsCurrency(Currency());
    };
    Qpl_odbitok2.addDataField(QStringLiteral("sifra"), FieldType::Integer)->onChange = [this](Field& f) {
        setText(*f.dataset(), "csifra", m_shell.scope().kn_cli() + u'#' + f.asString());
    };
    Qpl_odbitok2.addDataField(QStringLiteral("csifra"), FieldType::String, 20)->onChange = [this](Field& f) {
        const Employee e = employee(f.asString());
        setText(*f.dataset(), "ime", e.found ? e.ime : QString());
        setText(*f.dataset(), "prezime", e.found ? e.prezime : QString());
    };
    auto guard = [this](Dataset& ds) { kindGuard(ds); };
    Qpl_odbitok2.beforeInsert = guard;
    Qpl_odbitok2.beforeEdit = guard;
    // Bulk writes (imports, a creditor key rewritten over a kind) leave the
    // totals to the next post outside them.
    Qpl_odbitok2.afterPost = [this](Dataset& ds) {
        // Unlike an allowance, a posted deduction is not sent from here; it stays cached until the
        // kind changes or DeductionOps::sendAll runs. The total is taken from the loaded rows, so
        // it does not have to wait for that.
        if (!flagimport)
            deductionTotal(F(ds, "vrska2")->asString());
    };
    Qpl_odbitok2.beforeDelete = [this](Dataset& ds) {
        if (!kindGuard(ds))
            return;
        // Kept for afterDelete, when the current row is already a different one and may belong to
        // another kind.
        m_goneKind = F(ds, "vrska2")->asString();
    };
    Qpl_odbitok2.afterDelete = [this](Dataset&) {
        const QString kind = std::exchange(m_goneKind, QString());
        // During the deletion of a whole kind nothing is sent row by row, and the total of a kind
        // about to vanish is not needed.
        if (m_kindDelete)
            return;
        applyMonth(Qpl_odbitok2);
        deductionTotal(kind);
    };
}

// The total of the kind `vrska2` (the current one when it is that kind),
// posted into its vkiznos.
void Dm2Payroll::deductionTotal(const QString& vrska2)
{
    Dataset& kind = Qpl_odbitok1;
    if (!hasRows(kind))
        return;
    // Looking for the kind moves the cursor of the kinds when the deduction belongs to another
    // one. If the kind is not found, no total is written.
    if (F(kind, "vrska2")->asString() != vrska2 && !kind.locate(QStringLiteral("vrska2"), vrska2))
        return;
    Qpl_odbitok2_total();
}

void Dm2Payroll::Qpl_odbitok2_total()
{
    Dataset& kind = Qpl_odbitok1;
    if (!hasRows(kind))
        return;
    // The key restricts the sum to this kind: with rows of 500 and 300 under "K#1" and 900 under
    // "K#2", kind 1 gets 800.
    const Currency sum = sumOf(Qpl_odbitok2, F(kind, "vrska2")->asString());
    // The comparison comes before startEdit, so an unchanged total neither runs the edit guard nor
    // marks the kind as changed.
    if (amount(kind, "vkiznos") == sum || !startEdit(kind))
        return;
    F(kind, "vkiznos")->setAsCurrency(sum);
    kind.post();
}

// A kind's new creditor key goes into every deduction of the kind, as a bulk
// write (no totals in between), sent in one transaction.
void Dm2Payroll::rewriteCreditorKey(Dataset& kind)
{
    if (!Qpl_odbitok2.isActive())
        return;
    const QString vrska2 = F(kind, "vrska2")->asString();
    const QString kcbf = F(kind, "kcbf")->asString();
    // The earlier value is restored rather than set to false, because an import that has the flag
    // set may itself change a kind and must keep its totals off afterwards.
    const bool was = flagimport;
    flagimport = true;
    try {
        Dataset& rows = Qpl_odbitok2;
        for (rows.first(); !rows.eof(); rows.next()) {
            // Rows that already carry the new key are passed over, so only real changes are posted
            // and sent.
            if (F(rows, "vrska2")->asString() != vrska2 || F(rows, "kcbf")->asString() == kcbf)
                continue;
            if (!startEdit(rows))
                break;
            F(rows, "kcbf")->setAsString(kcbf);
            rows.post();
        }
        // One call after the loop sends all the rewritten rows together, instead of one for each
        // row.
        applyMonth(Qpl_odbitok2);
    } catch (...) {
        flagimport = was;
        throw;
    }
    flagimport = was;
}

// Changes the key in the cached rows and deliberately goes no further than posting: the kind's new
// number is itself not saved yet at this point. DeductionOps::sendAll later sends both together.
// Called from the broj handler while the kind is still being edited.
void Dm2Payroll::moveDeductions(const QString& from, const QString& to)
{
    if (!Qpl_odbitok2.isActive())
        return;
    const bool was = flagimport;
    // The totals must stay off here: deductionTotal would look for the new key and start or post
    // an edit of the kind in the middle of its own change.
    flagimport = true;
    try {
        Dataset& rows = Qpl_odbitok2;
        for (rows.first(); !rows.eof(); rows.next()) {
            if (F(rows, "vrska2")->asString() != from || !startEdit(rows))
                continue;
            F(rows, "vrska2")->setAsString(to);
            rows.post();
        }
    } catch (...) {
        flagimport = was;
        throw;
    }
    flagimport = was;
}

// No transaction is opened here, unlike deleteAllowanceKind: the removals stay cached, and the
// kind's afterDelete sends them in one transaction of its own. A falling row count tells that the
// kind is gone.
bool Dm2Payroll::deleteDeductionKind()
{
    if (!hasRows(Qpl_odbitok1))
        return false;
    const int before = Qpl_odbitok1.recordCount();
    Qpl_odbitok1.remove();
    return Qpl_odbitok1.recordCount() < before;
}

// ---------------------------------------------------------------- credits spread over pay

void Dm2Payroll::auto_kredit()
{
    // Works on the current pay row of Qplata2, which the caller must have positioned. The
    // instalments are written by SQL rather than through the datasets, so none of the deduction
    // handlers run, and writeInstalments updates the kinds' totals itself.
    Dataset& row = Qplata2;
    const QString csifra = F(row, "csifra")->asString();
    const Employee e = employee(csifra);
    // Without a slot of at least 1 there is nothing to spread, so the month is neither locked nor
    // read.
    if (!e.found || std::all_of(e.kr.cbegin(), e.kr.cend(), [](int k) { return k < 1; })
        || !m_shell.scope().liveServer)
        return;
    const QString vrska = F(row, "vrska")->asString();
    const QString brpri = F(row, "brpri")->asString();
    const Currency net = amount(row, "plataef1");
    bool written = false;
    try {
        // The deductions entered meanwhile are sent before their sum is read.
        const Currency room = net - rowDeductions();
        // Percentages are taken of net and the cut is made against room: net 32000 with 5000
        // already deducted leaves 27000, while a kind of 10 percent still asks for 3200. The lock
        // is read before the kinds, so that both hold for the writes that follow.
        written = data::runTransaction(m_conn, [&](data::Connection& c) {
            lockForWrite(c, vrska);
            const QList<Instalment> due = spreadCredits(e.kr, creditKinds(c, vrska), net, room,
                                                        brpri == u"1" ? CreditRow::First : CreditRow::Other);
            writeInstalments(c, due, F(row, "sifra")->asInteger(), csifra, brpri);
            // With no qualifying kind nothing was written, and the reread below is skipped.
            return !due.isEmpty();
        });
    } catch (const data::Refused&) {
        return;   // the row itself is refused the same way
    } catch (const PayrollError&) {
        return;   // a month locked meanwhile keeps its deductions
    }
    if (!written)
        return;
    // The rows were changed on the server only, so the datasets are read again. One that is in the
    // middle of an edit or insert is left alone, as a refresh would disturb the entry.
    for (Query* q : {&Qpl_odbitok1, &Qpl_odbitok2})
        if (q->isActive() && q->state() == DatasetState::Browse)
            q->refresh();
}

} // namespace kovra::payroll
