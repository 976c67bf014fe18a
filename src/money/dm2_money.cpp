/*
 * Keeps the payment lists (Qtris_trans1) and the orders of the current list (Qtris_trans2), and
 * turns them into treasury and bank files. Most rules are installed as dataset callbacks by the
 * constructor: edits pass through guard, and a posted or deleted order recomputes its list's
 * totals. Both datasets cache their changes, which reach the database through applyLists and
 * applyOrders, through Tris_snimi, or through an OrderBatch that writes them in one transaction.
 * Two flags steer the callbacks: m_batch holds back the ordinary writes during a batch, and
 * m_inTotals lets a totals edit past the list's guard.
 */
#include "money/dm2_money.h"

#include "core/paths.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QSaveFile>
#include <QScopeGuard>

namespace kovra::money {

using data::Dataset;
using data::F;
using data::Field;
using data::FieldType;
using data::Query;
using data::Session;
using data::hasRows;

namespace {

QString str(const Dataset& ds, const char* field)
{
    return F(ds, field)->asString();
}


void setText(Dataset& ds, const char* field, const QString& value)
{
    F(ds, field)->setAsString(value);
}

} // namespace

// Gives the next weekday after the date: Friday, Saturday and Sunday lead to Monday, Monday leads
// to Tuesday. Public holidays are not considered, and an invalid date gives an invalid one back.
QDate valueDate(const QDate& data)
{
    if (!data.isValid())
        return {};
    switch (data.dayOfWeek()) {
    case Qt::Friday:
        return data.addDays(3);
    case Qt::Saturday:
        return data.addDays(2);
    default:
        return data.addDays(1);
    }
}

Dm2Money::Dm2Money(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients,
                   ledger::Dm1Ledger& ledger, payroll::Dm2Payroll& payroll)
    : m_conn(conn), m_shell(shell), m_clients(clients), m_ledger(ledger), m_payroll(payroll)
{
    // Qnajfirrab gets its connection here but its statement on each search, in najfirrab.
    // Qtris_spec likewise gets its statement at the first openOrderSheet.
    for (Query* q : {&Qtris_podsm, &Qtris_trans1, &Qtris_trans2, &Qtris_prd, &Qtris_rk, &Qtris_pk, &Qtris_spec, &Qnajfirrab})
        q->setConnection(&conn);
    setUpPayers();
    setUpLists();
    setUpOrders();
    setUpLookups();
}

// ---------------------------------------------------------------- client, guards

bool Dm2Money::fzm() const
{
    // Asked at each use instead of being stored, since the account, the form codes and the
    // treasury's name all hang on this one answer.
    return m_clients.clientText(QStringLiteral("cl_tristrz")) == QLatin1String("FZM");
}

QString Dm2Money::treasuryAccount() const
{
    return fzm() ? TreasuryFzmAccount : TreasuryBudgetAccount;
}

void Dm2Money::status(const QString& text)
{
    // The callback is optional; without one the message is dropped and the caller carries on.
    if (m_payroll.materialStatus)
        m_payroll.materialStatus(text);
}

// The writes name the right of the window that edits, under the session the
// rows were entered in.
data::WriteRule Dm2Money::rule(data::WriteScope scope) const
{
    return data::WriteRule(m_shell.activation.current(), m_right, scope);
}

// Takes the session in scope but the rights of the current activation, so the answer fits the
// window that is editing. An empty result means writing is allowed.
std::optional<data::Refusal> Dm2Money::refusal() const
{
    Session s = m_shell.scope();
    s.rights = m_shell.activation.current().rights;
    return data::writeRefusal(s, m_right, data::WriteScope::Year);
}

// Stands in front of inserts, edits and deletions. A backup server is refused first and without a
// message; the other refusals are shown in the status before the abort. The cycle test is
// optional, so that a list still at cycle 0 can be corrected and its orders deleted.
void Dm2Money::guard(Dataset& ds, bool checkCycle)
{
    const auto why = refusal();
    if (why == data::Refusal::BackupServer)
        ds.abortSilently();
    // A new list starts with cikl 0, so orders can be added or edited only once it has been given
    // a cycle; with no list at all there is nothing for an order to belong to.
    if (checkCycle && (!hasRows(Qtris_trans1) || F(Qtris_trans1, "cikl")->asInteger() == 0))
        ds.abortSilently();
    if (why) {
        status(data::Refused::messageFor(*why));
        ds.abortSilently();
    }
}

// ---------------------------------------------------------------- payer accounts

void Dm2Money::setUpPayers()
{
    Query& q = Qtris_podsm;
    q.setObjectName(QStringLiteral("Qtris_podsm"));
    q.setSql(QStringList{QStringLiteral("select * from tris_podsm"), QStringLiteral("where kn_cli=:kn_cli"),
                         QStringLiteral("order by idtris_podsm")});
    q.setUpdatingTable(QStringLiteral("tris_podsm"));
    q.setKeyFields(QStringLiteral("idtris_podsm"));
    // Payer accounts are selected by client and not by year, so their write rule is not tied to
    // the year as it is for lists and orders.
    q.setWriteRule([this] { return rule(data::WriteScope::Any); });
    q.addCalculatedField(QStringLiteral("podsm_ime2"), FieldType::String, 60);
    // Shows the account's own name, or the client's name when that is blank. The stored podsm_ime
    // stays empty, so the shown name keeps following the client's.
    q.onCalcFields = [this](Dataset& ds) {
        const QString own = str(ds, "podsm_ime");
        setText(ds, "podsm_ime2", own.isEmpty() ? m_shell.scope().clientName : own);
    };
    q.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        setText(ds, "kn_cli", s.kn_cli());
        setText(ds, "smetka", treasuryAccount());
        setText(ds, "podsmetka", QString());
        setText(ds, "benstaz", QStringLiteral("0"));
        setText(ds, "podsm_ime", QString());
    };
    // Sets the parameter again from the session, so the accounts follow a change of client.
    m_shell.activation.followDataset(&q, [](Query& d, const Session& s) { d.setParam("kn_cli", s.kn_cli()); });

    Query& p = Qtris_prd;
    p.setObjectName(QStringLiteral("Qtris_prd"));
    p.setSql(QStringList{QStringLiteral("select * from tris_prid"), QStringLiteral("where kn_cli=:kn_cli"),
                         QStringLiteral("order by broj")});
    p.setUpdatingTable(QStringLiteral("tris_prid"));
    p.setKeyFields(QStringLiteral("idtris_prid"));
    p.setWriteRule([this] { return rule(data::WriteScope::Any); });
    p.onNewRecord = [this](Dataset& ds) { setText(ds, "kn_cli", m_shell.scope().kn_cli()); };
    m_shell.activation.followDataset(&p, [](Query& d, const Session& s) { d.setParam("kn_cli", s.kn_cli()); });
}

// Makes sure that the client's accounts, up to three, have a payer row. Blank ones and those
// already listed are passed over, so calling it again adds no duplicates.
void Dm2Money::ensurePayerAccounts()
{
    if (!Qtris_podsm.isActive())
        Qtris_podsm.open();
    for (const char* column : {"cl_smetka1", "cl_smetka2", "cl_smetka3"}) {
        const QString account = m_clients.clientText(QLatin1String(column)).trimmed();
        if (account.isEmpty() || Qtris_podsm.locate(QStringLiteral("podsmetka"), account))
            continue;
        Qtris_podsm.append();
        // The insert can be refused by the dataset. Stopping here keeps the next lines from
        // writing into whatever row happens to be current.
        if (Qtris_podsm.lastOperationAborted())
            return;
        // The other columns were filled by onNewRecord during append().
        setText(Qtris_podsm, "podsmetka", account);
        Qtris_podsm.post();
    }
    // New orders take podsmetka from the current payer row, so the first account becomes the
    // default.
    Qtris_podsm.first();
}

// Fills a missing treasury account on the current payer row; one that is already there is left as
// it is.
void Dm2Money::vidismetka()
{
    if (!hasRows(Qtris_podsm) || !str(Qtris_podsm, "smetka").isEmpty())
        return;
    Qtris_podsm.edit();
    setText(Qtris_podsm, "smetka", treasuryAccount());
    Qtris_podsm.post();
}

// Appends an order and leaves it unposted, so the caller can go on filling it; the post comes
// later, from the caller, Tris_snimi or a batch's commit. False means no row was opened and
// nothing may be written to it.
bool Dm2Money::addOrder(const QString& obrazec, bool payerRule)
{
    if (payerRule)
        vidismetka();
    Dataset& o = Qtris_trans2;
    if (!o.isActive())
        return false;
    o.append();
    if (o.lastOperationAborted())
        return false;
    setText(o, "obrazec", obrazec);
    setText(o, "nacin", QStringLiteral("2"));
    return true;
}

// Translates the form chosen into the code of the client's treasury: F62 becomes "92" for an FZM
// client and "62" otherwise, F70 becomes "76" or "70", and F60 stays "60". As with addOrder, the
// new row is left unposted.
bool Dm2Money::addFormOrder(OrderForm form)
{
    const bool inFzm = fzm();
    switch (form) {
    case OrderForm::F60:
        return addOrder(QStringLiteral("60"));
    case OrderForm::F62:
        if (!addOrder(inFzm ? QStringLiteral("92") : QStringLiteral("62")))
            return false;
        if (inFzm)
            setText(Qtris_trans2, "pr_naziv", TreasuryFzmName);
        return true;
    case OrderForm::F70:
        if (!addOrder(inFzm ? QStringLiteral("76") : QStringLiteral("70")))
            return false;
        setText(Qtris_trans2, "pr_naziv", inFzm ? TreasuryFzmName : TreasuryBudgetName);
        setText(Qtris_trans2, "pr_smet", TreasuryBudgetAccount);
        setText(Qtris_trans2, "edb", m_clients.clientText(QStringLiteral("cl_edb")));
        return true;
    }
    return false;
}

// Saves what was pending before the batch begins, so that cancelling the batch later discards just
// its own rows. The flag is set after that, because the earlier rows still need their ordinary
// totals and writes.
Dm2Money::OrderBatch::OrderBatch(Dm2Money& dm) : m_dm(dm)
{
    m_dm.Tris_snimi();
    m_dm.m_batch = true;
}

// Undoes a batch that was not committed; after commit() it does nothing. A row still being edited
// is cancelled first, then the cached orders are dropped.
Dm2Money::OrderBatch::~OrderBatch()
{
    if (!m_open)
        return;
    m_dm.m_batch = false;
    // Runs while an error unwinds too: nothing may escape.
    try {
        if (data::editing(m_dm.Qtris_trans2))
            m_dm.Qtris_trans2.cancel();
        m_dm.Qtris_trans2.cancelUpdates();
        // Deletions inside the batch have already changed the list's totals, so these are counted
        // again from the orders that came back.
        m_dm.Qtris_trans2total();
        m_dm.applyLists();
    } catch (...) {
        // Drops the list's pending change when the clean-up itself fails, so it is not written
        // later without its orders.
        m_dm.Qtris_trans1.cancelUpdates();
    }
}

// Writes the orders and their list's totals together. The individual posts were not totalled
// during the batch, so one count here covers them, after the last open row is posted.
void Dm2Money::OrderBatch::commit()
{
    Dataset& o = m_dm.Qtris_trans2;
    if (data::editing(o))
        o.post();
    m_dm.Qtris_trans2total();
    data::runTransaction(m_dm.m_conn, [&](data::Connection&) {
        m_dm.Qtris_trans2.applyUpdates();
        m_dm.Qtris_trans1.applyUpdates();
    });
    // The caches are marked as written after the transaction has succeeded. If it throws, the
    // changes are still pending and the batch still open, and the destructor discards them.
    m_dm.Qtris_trans2.commitUpdates();
    m_dm.Qtris_trans1.commitUpdates();
    m_dm.m_batch = false;
    m_dm.m_posts = 0;
    m_open = false;
}

// ---------------------------------------------------------------- lists

void Dm2Money::setUpLists()
{
    Query& q = Qtris_trans1;
    q.setObjectName(QStringLiteral("Qtris_trans1"));
    q.setSql(QStringList{QStringLiteral("select * from tris_trans1"), QStringLiteral("where kcg=:kcg"),
                         QStringLiteral("order by broj")});
    q.setUpdatingTable(QStringLiteral("tris_trans1"));
    q.setKeyFields(QStringLiteral("idtris_trans1"));
    q.setCachedUpdates(true);
    q.setWriteRule([this] { return rule(data::WriteScope::Year); });
    // These fields are declared ahead of opening so that the onChange handlers below have a field
    // to be attached to.
    q.addDataField(QStringLiteral("broj"), FieldType::Integer);
    q.addDataField(QStringLiteral("data"), FieldType::Date);
    q.addCalculatedField(QStringLiteral("potpisnik"), FieldType::String, 30);
    q.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "godina")->setAsInteger(s.godina);
        setText(ds, "kcg", s.kcg());
        for (const char* c : {"cikl", "stavki", "ovl", "bezdata"})
            F(ds, c)->setAsInteger(0);
        F(ds, "vkupno")->setAsCurrency({});
    };
    // Builds the key that ties orders to their list: the kcg, a "#" and the number, so list 7 ends
    // in "#7". setUpOrders selects by it and new orders copy it.
    F(q, "broj")->onChange = [this](Field& f) {
        setText(*f.dataset(), "vrska", m_shell.scope().kcg() + u'#' + QString::number(f.asInteger()));
    };
    // A list dated on a Friday gets the following Monday as its value date without further input.
    F(q, "data")->onChange = [](Field& f) { F(*f.dataset(), "valuta")->setAsDate(valueDate(f.asDate())); };
    // With ovl 0 the signatory is the client's upravitel; any other number is looked up in
    // Qovlasteni. While that dataset is closed the name stays blank.
    q.onCalcFields = [this](Dataset& ds) {
        const int ovl = F(ds, "ovl")->asInteger();
        QString name;
        if (ovl != 0) {
            const Query& o = m_clients.Qovlasteni;
            if (o.isActive())
                name = o.lookup(QStringLiteral("ovl"), ovl, QStringLiteral("imeiprezime")).toString();
        } else {
            name = m_clients.clientText(QStringLiteral("upravitel"));
        }
        setText(ds, "potpisnik", name);
    };
    q.beforeInsert = [this](Dataset& ds) { guard(ds, false); };
    // Totals follow from order changes that were already let through, so their edit skips the
    // guard. Otherwise a refusal here could leave the list out of step with its orders.
    q.beforeEdit = [this](Dataset& ds) {
        if (!m_inTotals)
            guard(ds, false);
    };
    // The row is gone by the time afterDelete runs, so its key is kept for deleting the orders.
    q.beforeDelete = [this](Dataset& ds) {
        guard(ds, false);
        m_deletedList = str(ds, "vrska");
    };
    // The list and its orders leave the database together.
    q.afterDelete = [this](Dataset&) {
        const QString vrska = m_deletedList;
        m_deletedList.clear();
        try {
            data::runTransaction(m_conn, [&](data::Connection& c) {
                // The right to write is checked inside the transaction because the SQL delete that
                // follows passes no dataset callback.
                data::guardWrite(c, rule(data::WriteScope::Year));
                c.exec(data::Sql("delete from tris_trans2 where vrska=?", {vrska}));
                Qtris_trans1.applyUpdates();
            });
        } catch (...) {
            // Brings the list back when the database refused, so the screen does not show as
            // deleted what is still stored.
            Qtris_trans1.cancelUpdates();
            throw;
        }
        Qtris_trans1.commitUpdates();
    };
    // Closing would lose the cached changes, so they are written first.
    q.beforeClose = [this](Dataset&) { applyLists(); };
    m_shell.activation.followDataset(&q, [](Query& d, const Session& s) { d.setParam("kcg", s.kcg()); });
}

// The two calls belong together: the first writes the changes, the second clears them from the
// cache. When the first throws, they stay pending.
void Dm2Money::applyLists()
{
    if (Qtris_trans1.isActive() && Qtris_trans1.updatesPending()) {
        Qtris_trans1.applyUpdates();
        Qtris_trans1.commitUpdates();
    }
}

void Dm2Money::applyOrders()
{
    if (Qtris_trans2.isActive() && Qtris_trans2.updatesPending()) {
        Qtris_trans2.applyUpdates();
        Qtris_trans2.commitUpdates();
    }
}

// Posts both datasets before writing either. Posting an order can change the list's totals, and
// this order of steps lets applyLists write those as well.
void Dm2Money::Tris_snimi()
{
    for (Dataset* ds : {static_cast<Dataset*>(&Qtris_trans1), static_cast<Dataset*>(&Qtris_trans2)})
        if (data::editing(*ds))
            ds->post();
    applyLists();
    applyOrders();
}

void Dm2Money::openLists()
{
    if (!Qtris_podsm.isActive())
        Qtris_podsm.open();
    // Saved before refreshing, so the rows read back include the latest changes.
    Tris_snimi();
    if (Qtris_trans1.isActive())
        Qtris_trans1.refresh();
    else
        Qtris_trans1.open();
    // The lists are sorted by broj, so this makes the one with the highest number current, and the
    // orders follow it.
    Qtris_trans1.last();
    if (!Qtris_trans2.isActive())
        Qtris_trans2.open();
}

// Reads the rows by index and leaves the current list alone. The last match in broj order decides:
// after two lists of the day with cycles 1 and 2 the answer is 3, and a day without lists, or a
// closed dataset, gives 1.
int Dm2Money::nextCycle(const QDate& day)
{
    int cikl = 0;
    if (Qtris_trans1.isActive())
        for (int row = 0; row < Qtris_trans1.rowCount(); ++row)
            if (Qtris_trans1.valueAt(row, F(Qtris_trans1, "data")->index()).toDate() == day)
                cikl = Qtris_trans1.valueAt(row, F(Qtris_trans1, "cikl")->index()).toInt();
    return cikl + 1;
}

// Returns godmes and kroz joined into one text, or an empty one when there is none. The previous
// year is searched too, so that early in a year the last month of the old one is still found: for
// godina 2025 both 2024 and 2025 count.
QString Dm2Money::latestPayMonth()
{
    const Session s = m_shell.scope();
    data::ResultSet rs = m_conn.query(data::Sql(
        "select godmes, kroz from plata1 where kn_cli=? and godina in (?,?) and aktiven=1 "
        "order by godmes desc, obvrska desc, kroz desc limit 1",
        {s.kn_cli(), s.godina - 1, s.godina}));
    if (!rs.next())
        return {};
    return rs.value(0).toString() + rs.value(1).toString();
}

// Selects the same rows as latestPayMonth, but returns them all and oldest first.
QList<PayMonth> Dm2Money::payMonths()
{
    const Session s = m_shell.scope();
    data::ResultSet rs = m_conn.query(data::Sql(
        "select godmes, kroz, obvrska, vrska from plata1 where kn_cli=? and godina in (?,?) and aktiven=1 "
        "order by godmes, obvrska, kroz",
        {s.kn_cli(), s.godina - 1, s.godina}));
    QList<PayMonth> out;
    while (rs.next())
        out.append({rs.value(0).toString(), rs.value(1).toString(), rs.value(2).toString(), rs.value(3).toString()});
    return out;
}

// Finds the person behind authorisation number 1 by matching rabmesto with the employee's sifra.
// The first parameter belongs to the join, so kn_cli must stay ahead of the client's numbers. No
// match gives no cashier.
std::optional<Cashier> Dm2Money::cashier()
{
    const Session s = m_shell.scope();
    data::ResultSet rs = m_conn.query(data::Sql(
        "select b.mbroj, b.ime, b.prezime from ovlasteni a join pl_rab b on (b.kn_cli=?) and (b.sifra=a.rabmesto) "
        "where a.knig=? and a.client=? and a.ovl=1 limit 1",
        {s.kn_cli(), s.knig, s.client}));
    if (!rs.next())
        return std::nullopt;
    return Cashier{rs.value(0).toString(), rs.value(1).toString() + u' ' + rs.value(2).toString()};
}

// Writes the current list's orders to a file and then removes from the list those the builder
// reports as skipped, so the list ends up holding what the file contains.
TreasuryFile Dm2Money::writeTreasuryFile(const QString& path, const QString& sign, const QString& system)
{
    Tris_snimi();
    TreasuryList list;
    list.valuta = F(Qtris_trans1, "valuta")->asDate();
    list.cikl = F(Qtris_trans1, "cikl")->asInteger();
    QList<TreasuryOrder> orders;
    // Grows in step with the orders, so an index in file.skipped finds its row here.
    QList<data::Dataset::Bookmark> rows;
    data::eachRow(Qtris_trans2, [&](Dataset& ds) {
        TreasuryOrder o;
        o.podsmetka = str(ds, "podsmetka");
        o.konto = str(ds, "konto");
        o.programa = str(ds, "programa");
        o.cel = str(ds, "cel");
        o.sifra = str(ds, "sifra");
        o.iznos = F(ds, "iznos")->asCurrency();
        o.pr_smet = str(ds, "pr_smet");
        o.pr_naziv = str(ds, "pr_naziv");
        o.pr_podsm = str(ds, "pr_podsm");
        o.pr_konto = str(ds, "pr_konto");
        o.pr_prog = str(ds, "pr_prog");
        o.povbroj = str(ds, "povbroj");
        o.obrazec = str(ds, "obrazec");
        o.nacin = str(ds, "nacin");
        o.edb = str(ds, "edb");
        o.valuta2 = F(ds, "valuta2")->asDate();
        orders.append(o);
        rows.append(ds.bookmark());
    });
    const QString smetka = hasRows(Qtris_podsm) ? str(Qtris_podsm, "smetka") : QString();
    TreasuryFile file = buildTreasuryFile(list, orders, smetka, sign, system);
    // QSaveFile replaces the target only on commit, so a failed write leaves a file already at
    // that path as it was. The orders are touched after this point, once the file is in place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file.bytes) != file.bytes.size() || !out.commit())
        throw core::FileError(QStringLiteral("Фајлот не може да се запише: %1").arg(out.errorString()), path);
    for (int i : file.skipped) {
        // Bookmarks are used because each removal shifts the positions of the rows behind it. The
        // removal passes the order guard and recounts the totals like any other.
        Qtris_trans2.gotoBookmark(rows.at(i));
        Qtris_trans2.remove();
    }
    Tris_snimi();
    return file;
}

void Dm2Money::openOrderSheet()
{
    Query& q = Qtris_spec;
    // The statement is set up at the first call; later calls change just the parameters.
    if (q.sql().isEmpty()) {
        q.setObjectName(QStringLiteral("Qtris_spec"));
        // Orders on forms 62 and 92 are merged by form, cel2, konto, programa and banka; the
        // others keep a line each. Three such orders of 100, 200 and 300 become one line with nn 3
        // and iznos 600. Merged lines come first, as dio is 0, and prv, the lowest id, keeps the
        // order of entry. It reads the table itself, so orders still in the cache are not counted.
        q.setSql(QStringList{
            QStringLiteral("select 0 as dio, obrazec, cel2 as cel, konto, programa, banka, count(*) as nn,"
                           " sum(iznos) as iznos, min(idtris_trans2) as prv from tris_trans2"),
            QStringLiteral("where (vrska=:vrska) and (iznos>0) and (obrazec in ('62','92'))"),
            QStringLiteral("group by obrazec, cel2, konto, programa, banka"),
            QStringLiteral("union all"),
            QStringLiteral("select 1, obrazec, cel, konto, programa, banka, 1, iznos, idtris_trans2 from tris_trans2"),
            QStringLiteral("where (vrska=:vrska2) and (iznos>0) and (obrazec not in ('62','92'))"),
            QStringLiteral("order by dio, prv")});
        q.setReadOnly(true);
    }
    q.close();
    const QString vrska = hasRows(Qtris_trans1) ? str(Qtris_trans1, "vrska") : QString();
    // The key is needed in both halves of the union, under a name of its own in each.
    q.setParam(QStringLiteral("vrska"), vrska);
    q.setParam(QStringLiteral("vrska2"), vrska);
    q.open();
}

// Copies the payer, the date and the orders into plain data for the bank file builders. The lines
// keep the row order, which writeBankFiles relies on to find an order by its index.
BankRun Dm2Money::bankRun(const QString& edb)
{
    BankRun run;
    run.payer = hasRows(Qtris_podsm) ? str(Qtris_podsm, "podsmetka").trimmed() : QString();
    run.data = hasRows(Qtris_trans1) ? F(Qtris_trans1, "data")->asDate() : QDate();
    run.edb = bankTaxNumber(edb);
    data::eachRow(Qtris_trans2, [&](Dataset& ds) {
        BankLine l;
        l.pr_naziv = str(ds, "pr_naziv");
        l.pr_smet = str(ds, "pr_smet");
        l.cel = str(ds, "cel");
        l.cel2 = str(ds, "cel2");
        l.konto = str(ds, "konto");
        l.obrazec = str(ds, "obrazec");
        l.nacin = str(ds, "nacin");
        // Rounded once here, so the workbook and the text files start from the same amounts.
        l.iznos = F(ds, "iznos")->asCurrency().roundToUnits();
        run.lines.append(l);
    });
    return run;
}

// Builds the bank files in the temporary folder and returns their paths, the workbook first when
// there is one. The data is read after saving and before nacin is changed below, so the files
// reflect the orders as they stood at the call.
QStringList Dm2Money::writeBankFiles(const QString& edb, const QString& templatePath)
{
    if (data::editing(Qtris_trans2))
        Qtris_trans2.post();
    Tris_snimi();
    const BankRun run = bankRun(edb);
    const BankFiles files = buildBankFiles(run);
    QStringList paths;
    if (files.uniWorkbook) {
        const QString target = core::paths::tempFile(QStringLiteral("UNI plakjanje.xlsx"));
        fillUniWorkbook(run, templatePath, target);
        paths << target;
    }
    if (!files.nacinToThree.isEmpty()) {
        QList<Dataset::Bookmark> rows;
        // Walks the orders the same way bankRun did, so position i here is line i of the run.
        data::eachRow(Qtris_trans2, [&](Dataset& ds) { rows.append(ds.bookmark()); });
        for (int i : files.nacinToThree) {
            Qtris_trans2.gotoBookmark(rows.at(i));
            // A row that cannot be edited keeps its nacin, and the rest are still tried.
            if (!data::startEdit(Qtris_trans2))
                continue;
            setText(Qtris_trans2, "nacin", QStringLiteral("3"));
            Qtris_trans2.post();
        }
        Tris_snimi();
    }
    for (const BankTextFile& f : files.files) {
        const QString path = core::paths::tempFile(f.name);
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(f.bytes) != f.bytes.size() || !out.commit())
            throw core::FileError(QStringLiteral("Фајлот не може да се запише: %1").arg(out.errorString()), path);
        paths << path;
    }
    return paths;
}

// Adds a list numbered one above the last, so 8 follows 7 and the first list is 1. The signatory
// settings are carried over just on request and are 0 otherwise.
void Dm2Money::newList(const QDate& today, const NewList& what)
{
    Tris_snimi();
    int broj = 1, ovl = 0, bezdata = 0;
    if (hasRows(Qtris_trans1)) {
        Qtris_trans1.last();
        broj = F(Qtris_trans1, "broj")->asInteger() + 1;
        if (what.copySignatory) {
            ovl = F(Qtris_trans1, "ovl")->asInteger();
            bezdata = F(Qtris_trans1, "bezdata")->asInteger();
        }
    }
    Qtris_trans1.append();
    if (Qtris_trans1.lastOperationAborted())
        return;
    try {
        // Setting broj also fills vrska, and setting data also fills valuta, through the handlers
        // in setUpLists.
        F(Qtris_trans1, "broj")->setAsInteger(broj);
        F(Qtris_trans1, "data")->setAsDate(today);
        F(Qtris_trans1, "cikl")->setAsInteger(what.cikl);
        setText(Qtris_trans1, "godmes", what.godmes);
        F(Qtris_trans1, "ovl")->setAsInteger(ovl);
        F(Qtris_trans1, "bezdata")->setAsInteger(bezdata);
        Qtris_trans1.post();
    } catch (...) {
        // Removes the half-filled row before passing the error on, so no later post can save it.
        Qtris_trans1.cancel();
        throw;
    }
    // Written at once, so the list is stored before orders are entered under it.
    applyLists();
    Qtris_trans2.refresh();
}

// Empties the current list but keeps the list itself. The orders go by one SQL statement, which
// passes no dataset callback, so the refusal that guard would report is tested and shown here.
void Dm2Money::deleteListOrders()
{
    if (!hasRows(Qtris_trans1))
        return;
    const auto why = refusal();
    if (why) {
        if (why != data::Refusal::BackupServer)
            status(data::Refused::messageFor(*why));
        return;
    }
    // Pending orders are written first, so that the delete catches them too and none is left in
    // the cache to be written afterwards.
    applyOrders();
    const QString vrska = str(Qtris_trans1, "vrska");
    const int id = F(Qtris_trans1, "idtris_trans1")->asInteger();
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule(data::WriteScope::Year));
        c.exec(data::Sql("delete from tris_trans2 where vrska=?", {vrska}));
        // A list without an id yet has no stored row to update.
        if (id > 0)
            c.exec(data::Sql("update tris_trans1 set vkupno=0, stavki=0 where idtris_trans1=?", {id}));
    });
    // Brings the list row on screen in line with the zeros just stored. The scope guard clears the
    // flag on an error as well; left set, it would switch off the list's edit guard.
    m_inTotals = true;
    const auto done = qScopeGuard([this] { m_inTotals = false; });
    Qtris_trans1.edit();
    F(Qtris_trans1, "vkupno")->setAsCurrency({});
    F(Qtris_trans1, "stavki")->setAsInteger(0);
    Qtris_trans1.post();
    applyLists();
    Qtris_trans2.refresh();
}

// ---------------------------------------------------------------- orders

void Dm2Money::setUpOrders()
{
    Query& q = Qtris_trans2;
    q.setObjectName(QStringLiteral("Qtris_trans2"));
    q.setSql(QStringList{QStringLiteral("select * from tris_trans2"), QStringLiteral("where vrska=:vrska"),
                         QStringLiteral("order by idtris_trans2")});
    q.setUpdatingTable(QStringLiteral("tris_trans2"));
    q.setKeyFields(QStringLiteral("idtris_trans2"));
    q.setCachedUpdates(true);
    // The orders are the detail of the lists: moving to another list supplies another vrska and
    // with it other rows.
    q.setMasterSource(&DQtris_trans1);
    q.setWriteRule([this] { return rule(data::WriteScope::Year); });
    q.addDataField(QStringLiteral("programa"), FieldType::String, 4);
    q.addDataField(QStringLiteral("firma"), FieldType::Integer);
    q.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "godina")->setAsInteger(s.godina);
        // The link to the list is copied at the moment of insertion, so the right list must be
        // current before an order is added.
        if (hasRows(Qtris_trans1)) {
            F(ds, "broj")->setAsInteger(F(Qtris_trans1, "broj")->asInteger());
            setText(ds, "vrska", str(Qtris_trans1, "vrska"));
            F(ds, "valuta2")->setValue(F(Qtris_trans1, "valuta")->value());
        }
        if (hasRows(Qtris_podsm))
            setText(ds, "podsmetka", str(Qtris_podsm, "podsmetka"));
        setText(ds, "programa", m_clients.clientText(QStringLiteral("prg_tris")));
        setText(ds, "nacin", QStringLiteral("2"));
        F(ds, "iznos")->setAsCurrency({});
        F(ds, "firma")->setAsInteger(0);
    };
    // Adding or editing an order needs a list with a cycle; deleting one does not.
    q.beforeInsert = [this](Dataset& ds) { guard(ds, true); };
    q.beforeEdit = [this](Dataset& ds) { guard(ds, true); };
    q.beforeDelete = [this](Dataset& ds) { guard(ds, false); };
    // The bank is the first three characters of the receiving account, so "123456" gives "123". It
    // is set at each post and stays in step with the account; openOrderSheet groups by it.
    q.beforePost = [](Dataset& ds) { setText(ds, "banka", str(ds, "pr_smet").left(3)); };
    F(q, "programa")->onChange = [](Field& f) {
        const QString latin = core::mb_en2(f.asString());
        // Assigning the field fires this handler again; the comparison ends that as soon as the
        // text no longer changes.
        if (latin != f.asString())
            f.setAsString(latin);
    };
    F(q, "firma")->onChange = [this](Field& f) { partnerRule(f.asInteger()); };
    q.afterPost = [this](Dataset&) { ordersAfterPost(); };
    q.afterDelete = [this](Dataset&) {
        // Totals are renewed even within a batch, so an abandoned batch has to count them again.
        Qtris_trans2total();
        // A batch writes its deletions with its orders, in its transaction.
        if (!m_batch)
            applyOrders();
    };
    q.beforeClose = [this](Dataset&) { applyOrders(); };
}

// Runs after each posted order. Writes are gathered: the 26th post since the last write sends the
// lot to the database, or every post does when the client's fl12 is 1. In a batch commit() takes
// over both the writing and the totals.
void Dm2Money::ordersAfterPost()
{
    if (m_batch)
        return;
    ++m_posts;
    if (m_posts > 25 || m_clients.clientFlag(QStringLiteral("fl12")) == 1) {
        m_posts = 0;
        applyOrders();
        applyLists();
    }
    Qtris_trans2total();
}

// Counts and adds up the orders with a positive amount: 100, 0 and 250 give vkupno 350 and stavki
// 2.
void Dm2Money::Qtris_trans2total()
{
    if (!hasRows(Qtris_trans1) || !Qtris_trans2.isActive())
        return;
    core::Currency sum;
    int count = 0;
    data::eachRow(Qtris_trans2, [&](Dataset& ds) {
        const core::Currency iznos = F(ds, "iznos")->asCurrency();
        if (iznos > core::Currency()) {
            sum += iznos;
            ++count;
        }
    });
    // Unchanged totals are not posted, so the list does not become pending for nothing.
    if (F(Qtris_trans1, "vkupno")->asCurrency() == sum && F(Qtris_trans1, "stavki")->asInteger() == count)
        return;
    m_inTotals = true;
    const auto done = qScopeGuard([this] { m_inTotals = false; });
    Qtris_trans1.edit();
    F(Qtris_trans1, "vkupno")->setAsCurrency(sum);
    F(Qtris_trans1, "stavki")->setAsInteger(count);
    Qtris_trans1.post();
}

// Fills an order from the chosen partner. It applies to form 60 alone, so orders on other forms
// keep what they have, and the 0 of a new order is ignored.
void Dm2Money::partnerRule(int firma)
{
    Dataset& l = Qtris_trans2;
    if (firma <= 0 || str(l, "obrazec") != QLatin1String("60"))
        return;
    // Positions the ledger's Qfirmi on the partner; the row is read from there, and an unknown
    // partner leaves the order untouched.
    ledger::Lookups(m_conn, m_shell.scope(), m_ledger).postavi_firma(firma);
    const Dataset& p = m_ledger.Qfirmi;
    if (!hasRows(p))
        return;
    auto pf = [&](const char* c) { return str(p, c); };
    const QString fullName = pf("fir_ime") + QStringLiteral(", ") + pf("fir_adresa") + QStringLiteral(", ") + pf("fir_mesto");
    setText(l, "pr_naziv", fullName);
    setText(l, "pr_smet", pf("fir_smetka1"));
    setText(l, "pr_konto", pf("prkonto"));
    setText(l, "edb", pf("fir_edb"));
    // The partner's own form replaces 60 before the tests below, which therefore look at the new
    // form.
    if (!pf("obrazec").isEmpty())
        setText(l, "obrazec", pf("obrazec"));
    // On form 70 the money goes to the treasury account and the partner's account moves to
    // pr_podsm. On the other forms pr_smet keeps the partner's first account, and a second one, if
    // there is any, goes to pr_podsm.
    if (str(l, "obrazec") == QLatin1String("70")) {
        setText(l, "pr_smet", treasuryAccount());
        setText(l, "pr_podsm", pf("fir_smetka1"));
    } else if (!pf("fir_smetka2").isEmpty()) {
        setText(l, "pr_podsm", pf("fir_smetka2"));
    }
    // From here on konto, programa and cel are filled only where blank, so a value already entered
    // wins over the partner's default.
    if (!pf("raskonto").isEmpty() && str(l, "konto").isEmpty())
        setText(l, "konto", pf("raskonto"));
    if (!pf("prkonto").isEmpty() && str(l, "pr_konto").isEmpty())
        setText(l, "pr_konto", pf("prkonto"));
    if (str(l, "obrazec") == QLatin1String("80")) {
        setText(l, "pr_naziv", fullName);
        setText(l, "povbroj", pf("fir_dep2"));
    }
    if (str(l, "programa").isEmpty())
        setText(l, "programa", pf("programa"));
    if (str(l, "cel").isEmpty())
        setText(l, "cel", pf("contact"));
}

// ---------------------------------------------------------------- lookups

void Dm2Money::setUpLookups()
{
    // Both account lists share one statement: six-character accounts of one class, with kkime
    // joining number and name as "412345 - name". The class is fixed per query, while kn_kgr
    // follows the session.
    auto accounts = [this](Query& q, const char* name, const char* klasa) {
        q.setObjectName(QLatin1String(name));
        q.setSql(QStringList{
            QStringLiteral("select konto,konto_ime,concat(konto,' - ',konto_ime) as kkime from konta"),
            QStringLiteral("where (kn_kgr=:kn_kgr) and (klasa=:klasa) and (length(konto)=6)"),
            QStringLiteral("order by konto")});
        q.setReadOnly(true);
        q.setParam(QStringLiteral("klasa"), QLatin1String(klasa));
        m_shell.activation.followDataset(&q, [](Query& d, const Session& s) { d.setParam("kn_kgr", s.kn_kgr()); });
    };
    accounts(Qtris_rk, "Qtris_rk", "4");
    accounts(Qtris_pk, "Qtris_pk", "7");
    Qnajfirrab.setObjectName(QStringLiteral("Qnajfirrab"));
    Qnajfirrab.setReadOnly(true);
}

// Searches partners and employees in one list and tells whether anything was found; the result
// stays open in Qnajfirrab. The words may occur in any order in zbirno, but all must occur. A
// blank key sets no condition and lists every partner with an account and every active employee.
bool Dm2Money::najfirrab(const QString& key)
{
    const QStringList words = key.split(u' ', Qt::SkipEmptyParts);
    // Fixed statement lines; every word is one parameter, bound in both halves.
    QStringList lines{QStringLiteral("select 1 as fr,0 as rab, firma,fir_ime as ime,fir_edb as edb,"
                                     "fir_smetka1 as smetka1,opstina from firmi"),
                      QStringLiteral("where (kn_fgr=:kn_fgr) and (fir_smetka1>'')")};
    for (int i = 0; i < words.size(); ++i)
        lines << QStringLiteral("and   (zbirno like :w%1)").arg(i);
    // A union pairs columns by position, so both halves must keep the same order. The fr column
    // tells them apart and sorts partners (1) before employees (2); the key that does not apply is
    // 0.
    lines << QStringLiteral("union all")
          << QStringLiteral("select 2 as fr, sifra as rab,0 as firma,concat(ime,' ',prezime) as ime,mbroj as edb,"
                            "transakciona as smetka1,opstina from pl_rab")
          << QStringLiteral("where (kn_cli=:kn_cli) and (aktiven=1)");
    for (int i = 0; i < words.size(); ++i)
        lines << QStringLiteral("and   (zbirno like :w%1)").arg(i);
    lines << QStringLiteral("order by fr,ime");
    const Session s = m_shell.scope();
    Qnajfirrab.close();
    Qnajfirrab.setSql(lines);
    Qnajfirrab.setParam(QStringLiteral("kn_fgr"), s.kn_fgr());
    Qnajfirrab.setParam(QStringLiteral("kn_cli"), s.kn_cli());
    // The words reach the statement as bound values; only the numbered names w0, w1 and so on are
    // part of its text, so the count here must match the loops above.
    for (int i = 0; i < words.size(); ++i)
        Qnajfirrab.setParam(QStringLiteral("w%1").arg(i), data::containsPattern(words.at(i)));
    Qnajfirrab.open();
    return !Qnajfirrab.isEmpty();
}

} // namespace kovra::money
