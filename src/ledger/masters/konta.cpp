/*
 * Keeps one chart of accounts, the rows of `konta` under the session's chart key, and the related
 * changes to journal lines and translated names. Writes first test mayWrite, which refuses
 * silently, then run as a unit inside guarded, which repeats the test through the write guard in
 * the transaction and turns a refusal into a message or false. New accounts are stored through
 * storeNew, so their key and derived columns come from the same two rules that updateAccount
 * applies. Operations that stop for a business reason leave a message in ChartResult and report ok
 * as false, although their unit ended normally.
 */
#include "ledger/masters/konta.h"

#include "core/text.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"

#include <QSet>

namespace kovra::ledger {

using data::Connection;

// The kind follows from the length alone: "1" is K, "12" is P, "120" is S, and "1200" or anything
// longer is A. Filters on konto_vid='A' therefore mean numbers of four or more characters.
QString kontoVid(const QString& konto)
{
    switch (konto.size()) {
    case 0: return {};
    case 1: return QStringLiteral("K");
    case 2: return QStringLiteral("P");
    case 3: return QStringLiteral("S");
    default: return QStringLiteral("A");
    }
}

int kontoGkKf(const QString& konto)
{
    // The empty number has to leave here, because contains() is true for an empty string and would
    // set the flag.
    if (konto.isEmpty())
        return 0;
    // The first two characters decide: "1200" and "2200" give 1, "4000" gives 0.
    return QStringLiteral("12#22").contains(konto.left(2)) ? 1 : 0;
}

// To be called whenever the number changes, with kn_kgr already filled, since the full key is
// built from it: chart "7#01" and account "1200" give "7#01#1200". It also sets gk_kf again, so a
// value set by hand lasts only until the number changes.
void accountKontoChanged(Account& a)
{
    a.ckonto = a.kn_kgr + u'#' + a.konto;
    a.gk_kf = kontoGkKf(a.konto);
}

// Derives the grouping columns from the number on every save: "1200" gives klasa "1", podklasa
// "12", sintetika "120" and kind A. With an empty number those columns stay untouched, while the
// search text is still rebuilt from the name.
void accountBeforePost(Account& a)
{
    const int n = int(a.konto.size());
    if (n > 0) {
        a.klasa = a.konto.left(1);
        if (n >= 2)
            a.podklasa = a.konto.left(2);
        if (n >= 3)
            a.sintetika = a.konto.left(3);
        a.konto_vid = kontoVid(a.konto);
    }
    a.zbirno = core::mb_en2(a.konto_ime);
}

namespace {

// The order matters: readAccount takes the values by position, so a column added or moved here
// needs the same change there.
constexpr const char* kAccountColumns =
    "idkonta,knig,grupak,kn_kgr,konto,ckonto,konto_ime,konto_vid,klasa,podklasa,"
    "sintetika,zbirno,gk_kf,kzd,kzp";

Account readAccount(const data::ResultSet& rs)
{
    Account a;
    a.idkonta = rs.value(0).toInt();
    a.knig = rs.value(1).toInt();
    a.grupak = rs.text(2);
    a.kn_kgr = rs.text(3);
    a.konto = rs.text(4);
    a.ckonto = rs.text(5);
    a.konto_ime = rs.text(6);
    a.konto_vid = rs.text(7);
    a.klasa = rs.text(8);
    a.podklasa = rs.text(9);
    a.sintetika = rs.text(10);
    a.zbirno = rs.text(11);
    a.gk_kf = rs.value(12).toInt();
    a.kzd = rs.value(13).toInt();
    a.kzp = rs.value(14).toInt();
    return a;
}

QList<Account> readAccounts(Connection& c, const data::Sql& sql)
{
    QList<Account> out;
    auto rs = c.query(sql);
    while (rs.next())
        out << readAccount(rs);
    return out;
}

// `where` is joined to the statement as SQL text, so it must be fixed text from the code; data
// from outside goes into `values`, one for each question mark in order.
data::Sql selectAccounts(const char* where, const QVariantList& values)
{
    return data::Sql("select " + QByteArray(kAccountColumns) + " from konta ") + data::Sql(where, values);
}

} // namespace

ChartOfAccounts::ChartOfAccounts(Connection& conn, const data::Session& session)
    : m_conn(conn), m_session(session)
{
}

// A quick test before any work, needing the right f01. Callers that fail it return without a
// message; the binding test is the guard inside the transaction.
bool ChartOfAccounts::mayWrite() const
{
    return data::mayWrite(m_session, data::Right("f01"), data::WriteScope::Any);
}

// Runs `unit` in one transaction after the write guard has passed, so a refused session never
// reaches the unit. Only data::Refused is caught and turned into false, with its text in `refusal`
// when the caller gave one; other exceptions go on to the caller. True means that the unit ended
// without a refusal, not that it changed rows, so callers that need this test their own count or
// message as well.
bool ChartOfAccounts::guarded(data::WriteScope scope, const std::function<void(Connection&)>& unit, QString* refusal)
{
    try {
        data::runTransaction(m_conn, [&](Connection& c) {
            data::guardWrite(c, data::WriteRule(m_session, data::Right("f01"), scope));
            unit(c);
        });
        return true;
    } catch (const data::Refused& e) {
        if (refusal)
            *refusal = e.text();
        return false;
    }
}

QList<Account> ChartOfAccounts::accounts(bool analyticOnly) const
{
    // The analytic filter trusts the stored konto_vid, which accountBeforePost keeps in step with
    // the number.
    const char* where = analyticOnly ? "where (kn_kgr=?) and (konto_vid='A') order by konto"
                                     : "where (kn_kgr=?) order by konto";
    return readAccounts(m_conn, selectAccounts(where, {chartKey()}));
}

std::optional<Account> ChartOfAccounts::account(const QString& konto) const
{
    // Should a number stand twice in the chart, the row with the lowest id is taken, so repeated
    // calls agree.
    auto list = readAccounts(m_conn, selectAccounts("where (kn_kgr=?) and (konto=?) order by idkonta limit 1",
                                                    {chartKey(), konto}));
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

std::optional<Account> ChartOfAccounts::firstStartingWith(const QString& prefix) const
{
    // Comparing the left part instead of using LIKE keeps % and _ in the typed text as plain
    // characters. The prefix is bound twice, for its length and for the comparison. An empty
    // prefix matches every account and so gives the first of the chart.
    auto list = readAccounts(m_conn, selectAccounts(
        "where (kn_kgr=?) and (left(konto, char_length(?))=?) order by konto limit 1",
        {chartKey(), prefix, prefix}));
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

// Stores a new account in the session's chart: knig, grupak and kn_kgr given by the caller are
// overwritten. It opens no transaction and checks neither rights nor duplicates, so it belongs
// inside a guarded unit whose caller has dealt with both.
void ChartOfAccounts::storeNew(Account& a)
{
    a.knig = m_session.knig;
    a.grupak = m_session.grupak;
    a.kn_kgr = chartKey();
    // The key columns are set above first, because ckonto is built from kn_kgr.
    accountKontoChanged(a);
    accountBeforePost(a);
    m_conn.exec(data::Sql(
        "insert into konta (knig,grupak,kn_kgr,konto,ckonto,konto_ime,konto_vid,klasa,podklasa,"
        "sintetika,zbirno,gk_kf,kzd,kzp) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {a.knig, a.grupak, a.kn_kgr, a.konto, a.ckonto, a.konto_ime, a.konto_vid, a.klasa,
         a.podklasa, a.sintetika, a.zbirno, a.gk_kf, a.kzd, a.kzp}));
    // Read directly after the insert, before another statement on the connection can replace the
    // id.
    a.idkonta = int(m_conn.lastInsertId());
}

bool ChartOfAccounts::insertAccount(Account& a)
{
    if (!mayWrite())
        return false;
    return guarded(data::WriteScope::Any, [&](Connection&) { storeNew(a); });
}

// False means refused, not yet stored (no id), or no such row in the session's chart. When the
// number changes, `a` must carry its kn_kgr, since the new ckonto is built from it.
bool ChartOfAccounts::updateAccount(Account& a)
{
    if (!mayWrite() || a.idkonta <= 0)
        return false;
    bool found = false;
    return guarded(data::WriteScope::Any, [&](Connection& c) {
        // Reset inside the unit, so that the answer belongs to this run of it alone.
        found = false;
        // The row is locked while its stored number is compared, so no other workstation can
        // change it between the comparison and the update. The chart key in the condition keeps an
        // id of another chart out of reach.
        const QVariant stored = c.scalar(data::Sql(
            "select konto from konta where (idkonta=?) and (kn_kgr=?) for update", {a.idkonta, chartKey()}));
        if (!stored.isValid())
            return;
        found = true;
        // Only a changed number rebuilds ckonto and gk_kf; editing just the name or a flag keeps
        // the gk_kf given in `a`.
        if (stored.toString() != a.konto)
            accountKontoChanged(a);
        accountBeforePost(a);
        c.exec(data::Sql(
            "update konta set konto=?,ckonto=?,konto_ime=?,konto_vid=?,klasa=?,podklasa=?,sintetika=?,"
            "zbirno=?,gk_kf=?,kzd=?,kzp=? where idkonta=?",
            {a.konto, a.ckonto, a.konto_ime, a.konto_vid, a.klasa, a.podklasa, a.sintetika, a.zbirno,
             a.gk_kf, a.kzd, a.kzp, a.idkonta}));
    }) && found;
}

bool ChartOfAccounts::removeAccount(int idkonta)
{
    if (!mayWrite())
        return false;
    quint64 n = 0;
    // The delete runs first and `n` is tested after it, so an id that is missing or belongs to
    // another chart gives false.
    return guarded(data::WriteScope::Any, [&](Connection& c) {
        n = c.exec(data::Sql("delete from konta where (idkonta=?) and (kn_kgr=?)", {idkonta, chartKey()}));
    }) && n > 0;
}

// An empty number or one already in the chart gives false, just like a refused write; the caller
// gets no reason.
bool ChartOfAccounts::addNumber(const QString& konto)
{
    if (konto.isEmpty() || account(konto))
        return false;
    Account a;
    a.konto = konto;
    return insertAccount(a);
}

bool ChartOfAccounts::toggleFlag(int idkonta, const QString& flag)
{
    static const QStringList kFlags = {QStringLiteral("gk_kf"), QStringLiteral("kzd"), QStringLiteral("kzp")};
    // The name becomes part of the SQL text and cannot be bound, so only these three columns pass.
    // Another name is a programming error and throws, even for a session that may not write.
    if (!kFlags.contains(flag))
        throw std::invalid_argument("toggleFlag: unknown flag");
    if (!mayWrite())
        return false;
    const QByteArray col = Connection::identifier(flag);
    quint64 n = 0;
    return guarded(data::WriteScope::Any, [&](Connection& c) {
        // A stored 1 becomes 0; any other value, null included, becomes 1.
        n = c.exec(data::Sql("update konta set " + col + "=if(" + col + "=1,0,1) where (idkonta=?) and (kn_kgr=?)",
                             {idkonta, chartKey()}));
    }) && n > 0;
}

// Adds the accounts that the session's chart lacks and leaves existing ones as they are. Only
// number and name come from the source; the other columns are set or derived by storeNew or keep
// the defaults of Account. With "100" present and a source of "100" and "120", one account is
// added and count is 1.
ChartResult ChartOfAccounts::copyFromChart(const QString& sourceChartKey)
{
    ChartResult r;
    if (!mayWrite())
        return r;
    r.ok = guarded(data::WriteScope::Any, [&](Connection&) {
        r.count = 0;
        // The chart's lock row, so a copy running elsewhere (into an empty chart
        // too) waits instead of adding the same accounts twice.
        data::lockRow(m_conn, QStringLiteral("konta:") + chartKey());
        // Read only after the lock row is held, so accounts added by a copy that has just finished
        // are seen.
        QSet<QString> have;
        {
            auto rs = m_conn.query(data::Sql("select konto from konta where kn_kgr=?", {chartKey()}));
            while (rs.next())
                have.insert(rs.text(0));
        }
        const auto source = readAccounts(m_conn, selectAccounts("where (kn_kgr=?) order by konto", {sourceChartKey}));
        for (const Account& s : source) {
            if (s.konto.isEmpty() || have.contains(s.konto))
                continue;
            Account a;
            a.konto = s.konto;
            a.konto_ime = s.konto_ime;
            storeNew(a);
            // Remembered at once, so a number that stands twice in the source is added once.
            have.insert(a.konto);
            ++r.count;
        }
    }, &r.message);
    return r;
}

ChartResult ChartOfAccounts::copyFromGroup(const QString& group, const QString& suffix)
{
    // The source is a chart of the same knig: 7 with group "01" and suffix "A" gives "7#01A".
    return copyFromChart(QString::number(m_session.knig) + u'#' + group + suffix);
}

ChartResult ChartOfAccounts::copyPredefined(const QString& grupak)
{
    // Predefined charts are stored under knig 999, whatever the session's own knig is.
    return copyFromChart(QStringLiteral("999#") + grupak);
}

ChartResult ChartOfAccounts::creditBan()
{
    ChartResult r;
    if (!mayWrite())
        return r;
    r.ok = guarded(data::WriteScope::Any, [&](Connection& c) {
        // Accounts without a number are removed in passing; they are not part of the count, which
        // covers the update alone.
        c.exec(data::Sql("delete from konta where (kn_kgr=?) and (konto='')", {chartKey()}));
        // The ban goes to accounts of class 4 with more than three characters: "4000" gets kzp=1,
        // "400" does not. Accounts outside the condition keep the flag they have.
        r.count = qint64(c.exec(data::Sql(
            "update konta set kzp=1 where (kn_kgr=?) and (char_length(konto)>3) and (left(konto,1)='4')",
            {chartKey()})));
    }, &r.message);
    return r;
}

ChartResult ChartOfAccounts::insertMissingFromJournal()
{
    ChartResult r;
    if (!mayWrite())
        return r;
    // Without a journal table nothing can be missing, so this is a success with count 0.
    if (!m_conn.tableExists(QStringLiteral("gkniga"))) {
        r.ok = true;
        return r;
    }
    r.ok = guarded(data::WriteScope::Any, [&](Connection&) {
        // An amount of 0.50 on both sides leaves the account out, 0.51 on either side brings it
        // in. Numbers are compared and stored trimmed, and those under two characters are skipped.
        r.count = 0;
        // An amount counts when it does not round (half to even) to zero.
        auto rs = m_conn.query(data::Sql(
            "select distinct trim(g.konto) from gkniga g where (g.kcg=?) "
            "and ((abs(g.dolguva)>0.5) or (abs(g.pobaruva)>0.5)) and (char_length(trim(g.konto))>=2) "
            "and not exists (select 1 from konta k where (k.kn_kgr=?) and (k.konto=trim(g.konto))) "
            "order by 1",
            {m_session.kcg(), chartKey()}));
        // The numbers are collected before the first insert, because storeNew writes to the table
        // that the query tests.
        QStringList missing;
        while (rs.next())
            missing << rs.text(0);
        for (const QString& konto : missing) {
            Account a;
            a.konto = konto;
            a.konto_ime = QStringLiteral("-");
            storeNew(a);
            ++r.count;
        }
    }, &r.message);
    return r;
}

// Moves journal lines from one account number to another, in the session's year or in all years
// from 2014 to calendarYear. It is all or nothing: one locked year or one locked voucher among the
// lines stops the whole run with a message. The chart itself is not changed.
ChartResult ChartOfAccounts::recode(const QString& source, const QString& target, bool allYears, int calendarYear)
{
    ChartResult r;
    const QString from = source.trimmed();
    const QString to = core::mb_en2(target);
    if (from.isEmpty() || to.isEmpty()) {
        r.message = QStringLiteral("Podatocite ne se celosni validni");
        return r;
    }
    // Journal lines change here: the finance right the voucher rules ask for.
    if (!mayWrite())
        return r;
    QVariantList years;
    if (allYears) {
        // With calendarYear 2016 the years are 2014, 2015 and 2016; a year before 2014 leaves the
        // list empty, which ends below as a success with count 0.
        for (int y = 2014; y <= calendarYear; ++y)
            years << y;
    } else {
        years << m_session.godina;
    }
    if (years.isEmpty() || !m_conn.tableExists(QStringLiteral("gkniga"))) {
        r.ok = true;
        return r;
    }
    QVariantList kcgs;
    for (const QVariant& y : years)
        kcgs << m_session.kcgOf(y.toInt());

    // The guard reads the session's year; the other years' client-year rows
    // are read shared after it: locking one of them waits for the
    // re-coding (a locking read finds and locks only the rows it reads, so
    // the condition on zk is tested here, not in SQL).
    QVariantList otherYears = years;
    // The session's year is left to the guard, which WriteScope::Year makes test it; for a run
    // over that year alone the list is empty and the query is skipped.
    otherYears.removeAll(m_session.godina);
    r.ok = guarded(data::WriteScope::Year, [&](Connection&) {
        if (!otherYears.isEmpty()) {
            bool lockedYear = false;
            auto rs = m_conn.query(data::Sql("select zk from aktivni where (knig=:knig) and (client=:client)"
                                             " and godina in (:years) lock in share mode")
                                       .bind("knig", m_session.knig)
                                       .bind("client", m_session.client)
                                       .bindList("years", otherYears));
            while (rs.next())
                lockedYear = lockedYear || rs.value(0).toInt() == 1;
            // Leaving the unit here is no refusal, so guarded still returns true; the message is
            // what makes the result fail at the end.
            if (lockedYear) {
                r.message = QStringLiteral("Годината е заклучена !");
                return;
            }
        }
        if (m_conn.tableExists(QStringLiteral("gkniga2"))) {
            // One line with the source number in a locked voucher is enough to stop, and the
            // message names that voucher.
            const QVariant lockedVoucher = m_conn.scalar(
                data::Sql("select h.nalog from gkniga2 h join gkniga g on g.kcgpn=h.kcgpn where (h.zk=1)"
                          " and (g.kcg in (:kcgs)) and (g.konto=:from) and (g.konto>'') limit 1")
                    .bindList("kcgs", kcgs)
                    .bind("from", from));
            if (lockedVoucher.isValid()) {
                r.message = QStringLiteral("Налогот е заклучен !") + u' ' + lockedVoucher.toString();
                return;
            }
        }
        // The number and its full key change together, as ckonto carries the number too.
        r.count = qint64(m_conn.exec(data::Sql("update gkniga set konto=:to, ckonto=:ckonto where (kcg in (:kcgs)) "
                                               "and (konto=:from) and (konto>'')")
                                         .bind("to", to)
                                         .bind("ckonto", chartKey() + u'#' + to)
                                         .bindList("kcgs", kcgs)
                                         .bind("from", from)));
        // Written in the same transaction as the update, so the log row and the moved lines are
        // stored together or not at all.
        logActivity(m_conn, m_session, QStringLiteral("Пренос на конто ") + from + QStringLiteral(" во ") + to,
                                (allYears ? QStringLiteral("сите години, ") : QString()) + QString::number(r.count)
                                    + QStringLiteral(" ставки"));
    }, &r.message) && r.message.isEmpty();
    return r;
}

// Only answers whether the year's group may change to `grupak`; it writes nothing. The same group
// is fine for everyone, while another one needs the right f00 besides mayWrite, and a lack of
// rights gives ok false without a message.
ChartResult ChartOfAccounts::checkGroupChange(const QString& grupak) const
{
    ChartResult r;
    if (grupak == m_session.grupak) {
        r.ok = true;
        return r;
    }
    if (!m_session.rights.has(QStringLiteral("f00")) || !mayWrite())
        return r;
    if (grupak.trimmed().isEmpty()) {
        r.message = QStringLiteral("Podatocite ne se celosni validni");
        return r;
    }
    // Vouchers keep the chart key they were opened with; their lines would
    // no longer find their accounts under another group.
    if (m_conn.tableExists(QStringLiteral("gkniga2"))
        && m_conn.scalar(data::Sql("select 1 from gkniga2 where (knig=?) and (godina=?) limit 1",
                                   {m_session.knig, m_session.godina}))
               .isValid()) {
        r.message = QStringLiteral("Има книжења по стариот контен план во ") + QString::number(m_session.godina)
                    + QStringLiteral(" година, групата не може да се промени !");
        return r;
    }
    r.ok = true;
    return r;
}

ChartResult ChartOfAccounts::deleteChart(const std::function<bool(const QString&)>& confirm)
{
    ChartResult r;
    if (!mayWrite())
        return r;
    // Asked before the transaction starts, so no lock is held while the user thinks. Without a
    // confirm function nothing is deleted.
    if (!confirm || !confirm(QStringLiteral("Да се избрише целиот контен план ") + chartKey() + QStringLiteral(" ?")))
        return r;
    r.ok = guarded(data::WriteScope::Any, [&](Connection&) {
        // The closing # keeps charts with a similar start apart: for chart "7#01" the prefix
        // "7#01#" does not match a line of "7#011#1200".
        const QString prefix = chartKey() + u'#';
        bool used = false;
        if (m_conn.tableExists(QStringLiteral("gkniga")))
            used = m_conn.scalar(data::Sql(
                       "select 1 from gkniga where left(ckonto, char_length(?))=? limit 1", {prefix, prefix}))
                       .isValid();
        // A voucher without lines also blocks the deletion, as it names the chart in its own
        // kn_kgr.
        if (!used && m_conn.tableExists(QStringLiteral("gkniga2")))
            used = m_conn.scalar(data::Sql(
                       "select 1 from gkniga2 where kn_kgr=? limit 1", {chartKey()}))
                       .isValid();
        if (used) {
            r.message = QStringLiteral("Контниот план се користи во налози и не може да се избрише !");
            return;
        }
        r.count = qint64(m_conn.exec(data::Sql("delete from konta where (kn_kgr=?)", {chartKey()})));
        logActivity(m_conn, m_session, QStringLiteral("Бришење контен план ") + chartKey(),
                                QString::number(r.count) + QStringLiteral(" конта"));
    }, &r.message) && r.message.isEmpty();
    return r;
}

void ChartOfAccounts::exportWorkbook(const QString& path, bool analyticOnly) const
{
    office::Workbook wb;
    office::Sheet& sh = wb.sheet(1);
    sh.setColumnWidth(1, 8);
    sh.setColumnWidth(2, 15);
    sh.setColumnWidth(3, 8);
    sh.cell(1, 1).setBold();
    sh.rowStyle(3).bold = true;
    sh.setValue(3, 1, QStringLiteral("Конто"));
    sh.setValue(3, 2, QStringLiteral("Име на конто"));
    sh.setValue(3, 3, QStringLiteral("Вид"));
    // Data starts right under the heading in row 3.
    int row = 4;
    for (const Account& a : accounts(analyticOnly)) {
        // Text cells stay text, so "0100" keeps its zero.
        sh.setValue(row, 1, a.konto);
        sh.setValue(row, 2, a.konto_ime);
        sh.setValue(row, 3, a.konto_vid);
        ++row;
    }
    wb.saveAs(path);
}

QList<Translation> ChartOfAccounts::translations() const
{
    QList<Translation> out;
    auto rs = m_conn.query(data::Sql(
        "select idkonta_eng,konto,ckonto,konto_descr from konta_eng where (kn_kgr=?) and (lng=?) order by konto",
        {chartKey(), m_session.lng}));
    while (rs.next())
        out << Translation{rs.value(0).toInt(), rs.text(1), rs.text(2), rs.text(3)};
    return out;
}

bool ChartOfAccounts::setTranslation(const QString& konto, const QString& descr)
{
    if (!mayWrite())
        return false;
    return guarded(data::WriteScope::Any, [&](Connection&) { storeTranslation(konto, descr); });
}

// Updates the description in the session's language or adds it when there is none, so a repeated
// import replaces texts instead of doubling them. It opens no transaction; setTranslation and
// importTranslations call it inside theirs.
void ChartOfAccounts::storeTranslation(const QString& konto, const QString& descr)
{
    const QVariant id = m_conn.scalar(data::Sql(
        "select idkonta_eng from konta_eng where (kn_kgr=?) and (lng=?) and (konto=?) order by idkonta_eng limit 1",
        {chartKey(), m_session.lng, konto}));
    if (id.isValid()) {
        m_conn.exec(data::Sql("update konta_eng set konto_descr=? where idkonta_eng=?", {descr, id}));
    } else {
        m_conn.exec(data::Sql(
            "insert into konta_eng (knig,kn_kgr,lng,konto,ckonto,konto_descr) values (?,?,?,?,?,?)",
            {m_session.knig, chartKey(), m_session.lng, konto, chartKey() + u'#' + konto, descr}));
    }
}

ChartResult ChartOfAccounts::deleteTranslations()
{
    ChartResult r;
    if (!mayWrite())
        return r;
    r.ok = guarded(data::WriteScope::Any, [&](Connection& c) {
        // Only the session's language is cleared; names in other languages stay.
        r.count = qint64(c.exec(data::Sql("delete from konta_eng where (kn_kgr=?) and (lng=?)",
                                          {chartKey(), m_session.lng})));
    }, &r.message);
    return r;
}

ChartResult ChartOfAccounts::importTranslations(const QString& path)
{
    ChartResult r;
    if (!mayWrite())
        return r;
    // The workbook is read to its end before the transaction starts, which then holds nothing but
    // the writes.
    office::SheetReader reader = office::SheetReader::open(path);
    QList<std::pair<QString, QString>> rows;
    // Row 1 is taken as a heading, and the first empty cell in column 1 ends the list, so rows
    // after a gap are not read. Column 2 is ignored; the description comes from column 3.
    for (int row = 2; !reader.isEmpty(row, 1); ++row)
        rows.append({core::mb_en2(reader.text(row, 1)), reader.text(row, 3)});
    r.ok = guarded(data::WriteScope::Any, [&](Connection&) {
        r.count = 0;
        // One transaction covers all rows. A number repeated in the workbook keeps its last
        // description but counts each time.
        for (const auto& [konto, descr] : rows) {
            storeTranslation(konto, descr);
            ++r.count;
        }
    }, &r.message);
    return r;
}

} // namespace kovra::ledger
