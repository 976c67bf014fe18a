/*
 * Writes, removes and totals the lines of ledger vouchers (gkniga) and their headers (gkniga2),
 * and hands out archive numbers in arhiva. A writer first takes the locks with lockForWrite or
 * lockYear, then appends or removes lines, then brings the header's totals in step. The account
 * balances are kept by summed statements while the balance triggers are switched off, so the two
 * ways must not both count a line. Methods that write lines open no transaction of their own and
 * rely on the caller's; opening a voucher and taking or registering an archive number run in their
 * own.
 */
#include "ledger/journal/journallines.h"

#include "core/text.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "data/triggerswitch.h"
#include "ledger/journal/balances.h"
#include "ledger/journal/posting.h"

namespace kovra::ledger {

namespace {

// The words are removed in this order, so the long form has to precede the short one it contains:
// with F-RA first, AVANSNA F-RA would leave AVANSNA behind.
const char* const kInvoiceWords[] = {"AVANSNA F-RA", "FAKTURA", "BROJ", "BR.",        "F-RA",
                                     "F.RA",         "FRA",     "FAKT.", "ODOBRENIE", "ZADOLZENIE"};

} // namespace

// Moves a date into the given year and keeps month and day where that year has them: 29 February
// 2024 becomes 28 February in 2023. An invalid date becomes 1 January.
QDate dateInYear(const QDate& date, int year)
{
    if (!date.isValid())
        return QDate(year, 1, 1);
    const int month = date.month();
    const int day = std::min(date.day(), QDate(year, month, 1).daysInMonth());
    return QDate(year, month, day);
}

core::Currency toDenars(core::Currency kurs, core::Currency amount)
{
    // Both are whole ten-thousandths: the product is exact, so 61.5 x 100.01 =
    // 6150.615 rounds to 6151.
    __int128 p = __int128(kurs.raw()) * amount.raw();
    // The sign is set aside so that halves round away from zero on both sides: 0.5 gives 1 and
    // -0.5 gives -1. Adding half to a negative product would round it the other way.
    const bool negative = p < 0;
    if (negative)
        p = -p;
    // Each factor carries the scale once, so the product carries it twice; 128 bits hold it where
    // 64 could overflow.
    const __int128 scale = __int128(core::Currency::Scale) * core::Currency::Scale;
    const qint64 q = qint64((p + scale / 2) / scale);
    return core::Currency::fromUnits(negative ? -q : q);
}

// Derives the link key of an open item from a line's description: FAKTURA 123/24 gives 123/24,
// provided mb_en2 leaves that text as it is. The words are matched case-sensitively, so they must
// be spelled the way mb_en2 returns them. A description made up of such words alone gives an empty
// key.
QString linkFromDescription(const QString& opis)
{
    QString key = core::mb_en2(opis);
    for (const char* w : kInvoiceWords)
        key.remove(QLatin1String(w));
    return key.trimmed();
}

JournalLines::JournalLines(data::Connection& conn, const data::Session& session) : m_conn(conn), m_session(session) {}

bool JournalLines::keepsOpenItems()
{
    // Asked once and then kept for the life of the object. A client without a row counts as not
    // keeping open items.
    if (!m_openItems)
        m_openItems = m_conn.scalar(data::Sql("select f_otvoreni from clients where (knig=?) and (client=?)",
                                              {m_session.knig, m_session.client}))
                          .toInt()
            == 1;
    return *m_openItems;
}

void JournalLines::loadPairs()
{
    if (m_pairsLoaded)
        return;
    // One read serves all later calls, so pairs changed in the table afterwards are not seen by
    // this object.
    m_pairsLoaded = true;
    auto rs = m_conn.query(data::Sql(
        "select k120, k220, kod_doks1, kod_doks2 from konta120220 where (knig=?) order by idkonta120220",
        {m_session.knig}));
    // The first row of an account decides, as the pair windows list them.
    while (rs.next()) {
        // k120 takes its kind from kod_doks1 and k220 from kod_doks2. An account with rows of
        // kinds A and then B keeps A; the order by id makes that choice the same on every run.
        if (!rs.text(0).isEmpty() && !m_receivable.contains(rs.text(0)))
            m_receivable.insert(rs.text(0), rs.text(2));
        if (!rs.text(1).isEmpty() && !m_payable.contains(rs.text(1)))
            m_payable.insert(rs.text(1), rs.text(3));
    }
}

// Three outcomes: an empty link when the client keeps no open items, no value when the account
// does not call for a link, and otherwise the key from the description. An account qualifies by
// side: a receivable one with a debit, a payable one with a credit. A credit on a purely
// receivable account gives no value.
std::optional<QString> JournalLines::linkFor(const QString& konto, core::Currency debitSide,
                                             core::Currency creditSide, const QString& opis)
{
    if (!keepsOpenItems())
        return QString();
    if (konto.isEmpty())
        return std::nullopt;
    loadPairs();
    const bool qualifies = (debitSide != core::Currency() && m_receivable.contains(konto))
        || (creditSide != core::Currency() && m_payable.contains(konto));
    if (!qualifies)
        return std::nullopt;
    return linkFromDescription(opis);
}

void JournalLines::requireAccount(const QString& konto, core::Currency amount)
{
    // The amount is judged after rounding to units, so a line without an account passes with 0.40
    // and is refused with 0.60.
    if (konto.isEmpty() && amount.roundToUnits() != 0)
        throw JournalRefused(JournalRefused::Reason::NoAccount, QStringLiteral("Немате конто"));
}

void JournalLines::requireDate(const QDate& data)
{
    if (!data.isValid())
        throw JournalRefused(JournalRefused::Reason::NoDate, QStringLiteral("Ставката нема датум: пополнете „Дата“"));
}

// A line is blank when its account is empty or spaces and its amounts are exactly zero. Nothing is
// rounded here, so even 0.0001 makes the line count.
bool JournalLines::isBlank(const QString& konto, std::initializer_list<core::Currency> amounts)
{
    if (!konto.trimmed().isEmpty())
        return false;
    for (const core::Currency a : amounts)
        if (a != core::Currency())
            return false;
    return true;
}

data::WriteRule JournalLines::writeRule(const data::Session& session, const QString& kcgpn, bool exclusive)
{
    // The one place where the right and the year's scope for voucher writes are set; lockForWrite,
    // lockYear and removeVoucher all build on it.
    return data::WriteRule(session, data::Right("f01"), data::WriteScope::Year).voucher(kcgpn, exclusive);
}

// Turns a refusal of the write guard into the journal's own exception and keeps its text. It
// returns the exception and leaves the throw to the caller. A view-only refusal is reported with
// the same reason as a locked year.
JournalRefused JournalLines::refusedBy(const data::Refused& e)
{
    switch (e.reason()) {
    case data::Refusal::ViewOnly:
    case data::Refusal::YearLocked: return JournalRefused(JournalRefused::Reason::YearLocked, e.text());
    case data::Refusal::VoucherLocked: return JournalRefused(JournalRefused::Reason::VoucherLocked, e.text());
    default: return JournalRefused(JournalRefused::Reason::NotAllowed, e.text());
    }
}

data::Sql JournalLines::accountsCondition(const QSet<QString>& chartKeys)
{
    // An empty list in IN () is not valid SQL, so no keys means a condition that holds.
    if (chartKeys.isEmpty())
        return data::Sql("(1=1)");
    const QList<QVariant> keys(chartKeys.begin(), chartKeys.end());
    // A set holds no key twice, so the distinct count equals its size exactly when all the keys
    // exist. With three keys of which two are in the chart, 2 = 3 fails.
    return data::Sql("((select count(distinct ckonto) from konta where ckonto in (:keys))=:found)")
        .bindList("keys", keys)
        .bind("found", int(keys.size()));
}

void JournalLines::lockAccounts(const QSet<QString>& chartKeys) { readAccounts(chartKeys, true); }

void JournalLines::checkAccounts(const QSet<QString>& chartKeys) { readAccounts(chartKeys, false); }

// Compares the keys found in the chart with those asked for and refuses with a list of the missing
// ones. With lock set, the rows found stay share-locked until the transaction ends, so no one can
// delete such an account before the lines that use it are committed.
void JournalLines::readAccounts(const QSet<QString>& chartKeys, bool lock)
{
    if (chartKeys.isEmpty())
        return;
    const QList<QVariant> keys(chartKeys.begin(), chartKeys.end());
    QSet<QString> found;
    data::Sql sql("select ckonto from konta where ckonto in (:keys)");
    if (lock)
        sql += data::Sql(" lock in share mode");
    auto chart = m_conn.query(sql.bindList("keys", keys));
    while (chart.next())
        found.insert(chart.text(0));
    QStringList missing;
    // The user knows the account by the part after the last '#', so G#1200 is shown as 1200.
    for (const QString& k : chartKeys)
        if (!found.contains(k))
            missing << k.section(u'#', -1);
    if (missing.isEmpty())
        return;
    // The order of a set is arbitrary; sorting gives the same message for the same accounts.
    missing.sort();
    throw JournalRefused(JournalRefused::Reason::UnknownAccount,
                         QStringLiteral("Непостоечко конто ") + missing.join(QStringLiteral(", ")));
}

void JournalLines::lockForWrite(const QString& kcgpn, const QSet<QString>& chartKeys)
{
    // Shared locks, the year first: writers of other vouchers of the year
    // go on at once, the workstation that locks the year or the voucher
    // waits for this write. Taken first in the transaction: its later plain
    // reads then see what the writers it waited for committed.
    try {
        data::guardWrite(m_conn, writeRule(m_session, kcgpn));
    } catch (const data::Refused& e) {
        throw refusedBy(e);
    }
    // The chart rows come after the year and the voucher; keeping one order among writers avoids
    // deadlocks between them.
    lockAccounts(chartKeys);
}

// Takes the year's guard without naming a voucher, for work where the voucher does not exist yet
// or is itself the locked one.
void JournalLines::lockYear()
{
    try {
        data::guardWrite(m_conn, writeRule(m_session));
    } catch (const data::Refused& e) {
        throw refusedBy(e);
    }
}

// Deletes a voucher with its lines and takes its sums off the balances. It returns false, with
// nothing deleted, when there is no header. The steps belong together, so the caller's transaction
// has to span the whole call.
bool JournalLines::removeVoucher(const QString& kcgpn)
{
    try {
        // Exclusive, unlike in lockForWrite: no other writer may be adding lines to a voucher that
        // is going away.
        data::guardWrite(m_conn, writeRule(m_session, kcgpn, true));
    } catch (const data::Refused& e) {
        throw refusedBy(e);
    }
    if (!m_conn.scalar(data::Sql("select idgkniga2 from gkniga2 where kcgpn=?", {kcgpn})).isValid())
        return false;
    m_conn.exec(data::Sql("delete from gkniga2 where kcgpn=?", {kcgpn}));
    // The balances lose the voucher's sums in one statement, not a trigger a line.
    takeOffVoucher(m_conn, kcgpn);
    // takeOffVoucher needs the lines still in place, so the delete comes after it. With the
    // triggers on, the same sums would leave the balances a second time.
    const data::TriggersOff off(m_conn, BalanceTriggersOff);
    m_conn.exec(data::Sql("delete from gkniga where kcgpn=?", {kcgpn}));
    return true;
}

bool JournalLines::unlockVoucher(const QString& kcgpn)
{
    // The guard is asked for the year alone, as a rule naming this voucher would meet the very
    // lock that is to be lifted.
    lockYear();
    // The exclusive row lock holds from this read to the update, so two workstations cannot both
    // find the voucher locked. A missing header reads as 0 and gives false.
    if (m_conn.scalar(data::Sql("select zk from gkniga2 where kcgpn=? for update", {kcgpn})).toInt() != 1)
        return false;
    m_conn.exec(data::Sql("update gkniga2 set zk=0 where kcgpn=?", {kcgpn}));
    return true;
}

void JournalLines::insertHeader(const QString& nnalog, const QDate& dataKn)
{
    const data::Session& s = m_session;
    // Subgroup 10 and number 0007 give the voucher 10-0007, and kcgpn is kcgp, '#' and that text.
    // openOrCreateVoucher puts the same key together by itself to look a header up, so both must
    // change together.
    const QString nalog = s.podgrupa_kn + u'-' + nnalog;
    m_conn.exec(data::Sql("insert into gkniga2 (knig, client, godina, podgrupa_kn, nnalog, nalog, data_kn, user_id,"
                          " kn_kgr, kn_fgr, kcg, kcgp, kcgpn, f_devizi, zk) values (?,?,?,?,?,?,?,?,?,?,?,?,?,0,0)",
                          {s.knig, s.client, s.godina, s.podgrupa_kn, nnalog, nalog, dateInYear(dataKn, s.godina),
                           s.userId, s.kn_kgr(), s.kn_fgr(), s.kcg(), s.kcgp(), s.kcgp() + u'#' + nalog}));
}

JournalLines::VoucherEnd JournalLines::voucherEnd(const QString& kcgpn)
{
    VoucherEnd end;
    auto rs = m_conn.query(data::Sql("select coalesce(max(red),0), count(*) from gkniga where kcgpn=?", {kcgpn}));
    if (rs.next()) {
        end.maxRed = rs.value(0).toInt();
        end.count = rs.value(1).toInt();
    }
    // Runs the result to its end, so nothing of it is pending when the next statement goes out on
    // this connection.
    while (rs.next()) {
    }
    return end;
}

LineTotals JournalLines::appendLines(const VoucherHead& head, const std::vector<PreviewLine>& lines)
{
    VoucherEnd end = voucherEnd(head.kcgpn);
    return appendLines(head, lines, end);
}

// Appends the lines behind the voucher's last one and returns the sums written; the header's
// totals are left to the caller. The end passed in spares a new count between calls for one
// voucher, which holds as long as no one else adds lines meanwhile. It is brought up to date after
// the last batch, so an exception leaves it as it was.
LineTotals JournalLines::appendLines(const VoucherHead& head, const std::vector<PreviewLine>& lines, VoucherEnd& end)
{
    // Rows per INSERT statement: large enough to keep round trips few, small
    // enough to stay far below the server's packet limit.
    constexpr int InsertBatch = 500;
    const data::Session& s = m_session;
    const QString kcg = s.kcg();
    const int maxRed = end.maxRed;
    const int count = end.count;

    // The month comes from the voucher, not from the line: a line dated in March within an April
    // voucher is booked under month 4.
    const int mes = head.data_kn.isValid() ? head.data_kn.month() : 1;
    const QDate voucherDate = head.data_kn.isValid() ? head.data_kn : QDate(s.godina, 1, 1);
    LineTotals written;
    int red = maxRed;
    static const QByteArray insertHead =
        "insert into gkniga (knig, client, godina, podgrupa_kn, nalog, kcg, kcgpn, red, konto, ckonto, firma, cfirma,"
        " data, dval, valuta, mes, data2, opis, zabeleska, vvrska, dolguva, pobaruva, svaluta, kurs, doleur, pobeur,"
        " edin, cozp, dokbroj1, kod_doks, arhivskibroj, user_id) values ";
    // The column list, these slots, ColumnCount and the values streamed in the loop must agree in
    // number and order.
    static const QByteArray rowSlots = "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    constexpr int ColumnCount = 32;
    // A batch's text and values are gathered whole and made into one
    // statement, its placeholders read once.
    QByteArray text;
    QVariantList values;
    int inBatch = 0;
    int n = 0;
    // The balances of each batch are summed here and added in one statement
    // right after it, instead of a trigger's statement per line.
    BalanceDeltas balances;
    // Lives to the end of the method, so it covers every batch, and the triggers come back even
    // when a statement throws.
    const data::TriggersOff off(m_conn, BalanceTriggersOff);
    const auto writeBatch = [&] {
        m_conn.exec(data::Sql(text, std::move(values)));
        // The list was moved from, so it starts again as a new one.
        values = QVariantList();
        balances.write(m_conn);
        inBatch = 0;
    };
    for (const PreviewLine& l : lines) {
        ++n;
        // Denar amounts are rounded to whole units unless the line asks for exact ones; the
        // currency amounts keep their decimals.
        const core::Currency dolguva = l.exactAmounts ? l.dolguva : l.dolguva.roundTo(0);
        const core::Currency pobaruva = l.exactAmounts ? l.pobaruva : l.pobaruva.roundTo(0);
        const core::Currency doleur = l.doleur;
        const core::Currency pobeur = l.pobeur;
        requireAccount(l.konto, dolguva + pobaruva);
        QString vvrska = l.vvrska;
        // A link that came with the line is kept. The currency amounts are added so that a line
        // with no denar amount can still qualify by its side.
        if (vvrska.isEmpty())
            vvrska = linkFor(l.konto, dolguva + doleur, pobaruva + pobeur, l.opis).value_or(QString());
        // Numbers go up by at least 10. An empty voucher gets 10, 20, 30; one with 3 lines ending
        // at 35 goes on with 45 and 55; one with 5 lines ending at 12 jumps to 60.
        red = std::max({maxRed + 1, 10 * (count + n), red + 10});
        const QDate data = l.data.isValid() ? dateInYear(l.data, s.godina) : voucherDate;
        const bool currency = l.hasCurrency();
        written.dolguva += dolguva;
        written.pobaruva += pobaruva;
        if (currency) {
            written.doleur += doleur;
            written.pobeur += pobeur;
            written.currency = true;
        }
        QString kodDoks = l.kod_doks;
        // A document kind is looked up just for a line that has an archive number but came without
        // a kind.
        if (l.arhivskibroj != 0 && kodDoks.isEmpty())
            kodDoks = archiveKind(l.konto, dolguva, pobaruva);
        // A line without currency still stores a currency code, while its rate and currency
        // amounts are written as zero below.
        const QString svaluta = currency && !l.svaluta.isEmpty() ? l.svaluta : QStringLiteral("EUR");
        if (inBatch == 0) {
            const qsizetype rows = std::min<qsizetype>(InsertBatch, qsizetype(lines.size()) - (n - 1));
            text = insertHead;
            text.reserve(insertHead.size() + rows * (rowSlots.size() + 1));
            values.reserve(rows * ColumnCount);
        } else {
            text += ',';
        }
        text += rowSlots;
        values << s.knig << s.client << s.godina << head.podgrupa_kn << head.nalog << kcg << head.kcgpn << red
               << l.konto.left(10) << head.kn_kgr + u'#' + l.konto << l.firma
               << head.kn_fgr + u'#' + QString::number(l.firma) << data << l.dval << data.addDays(l.dval) << mes
               << QDate(data.year(), mes, 1) << l.opis.left(60) << l.zabeleska.left(60) << vvrska.left(20)
               << QVariant::fromValue(dolguva) << QVariant::fromValue(pobaruva) << svaluta.left(5)
               << QVariant::fromValue(currency ? l.kurs : core::Currency())
               << QVariant::fromValue(currency ? doleur : core::Currency())
               << QVariant::fromValue(currency ? pobeur : core::Currency()) << l.edin.left(5) << l.cozp.left(5) << l.dokbroj1
               << kodDoks.left(10) << l.arhivskibroj << s.userId;
        // Account and currency are cut to the same lengths as in the row, so the balance is kept
        // under the values the line is stored with.
        balances.add(kcg, l.konto.left(10), svaluta.left(5), data, mes, head.nalog,
                     {dolguva, pobaruva, currency ? doleur : core::Currency(), currency ? pobeur : core::Currency()});
        if (++inBatch == InsertBatch)
            writeBatch();
    }
    // Writes the remainder: 1200 lines go as 500, 500 and 200, while 1000 lines leave nothing for
    // this step.
    if (inBatch > 0)
        writeBatch();
    end.maxRed = red;
    end.count = count + n;
    return written;
}

// Removes the voucher's lines that belong to the given documents and returns their sums, which
// changeHeaderTotals can then subtract. Lines with an empty dokbroj1 stay even if an empty key is
// among those given.
LineTotals JournalLines::removeDocumentLines(const QString& nalog, const QList<QVariant>& keys)
{
    // Ids per DELETE statement.
    constexpr qsizetype DeleteBatch = 1000;
    LineTotals removed;
    if (keys.isEmpty())
        return removed;
    // Found with a plain read and deleted by their ids: the caller holds the
    // voucher's header lock, so no other writer changes its lines meanwhile,
    // and the delete locks only the lines it removes (a delete by a range of
    // an index would wait for lines another workstation is writing into
    // another voucher).
    QVariantList ids;
    auto rs = m_conn.query(data::Sql("select idgkniga, dolguva, pobaruva, doleur, pobeur from gkniga"
                                     " where kcg=:kcg and nalog=:nalog and dokbroj1>'' and dokbroj1 in (:keys)")
                               .bind("kcg", m_session.kcg())
                               .bind("nalog", nalog)
                               .bindList("keys", keys));
    while (rs.next()) {
        ids << rs.value(0);
        removed.dolguva += rs.amount(1);
        removed.pobaruva += rs.amount(2);
        removed.doleur += rs.amount(3);
        removed.pobeur += rs.amount(4);
    }
    // The balances lose the lines' sums in one statement a batch, read from
    // the lines under the exclusive lock the DELETE then holds, not a
    // trigger's statement per line.
    for (qsizetype from = 0; from < ids.size(); from += DeleteBatch) {
        const QVariantList batch = ids.mid(from, DeleteBatch);
        // Has to precede the delete, as it reads the sums from the lines. 2500 ids go in batches
        // of 1000, 1000 and 500.
        takeOffLines(m_conn, batch);
        const data::TriggersOff off(m_conn, BalanceTriggersOff);
        m_conn.exec(data::Sql("delete from gkniga where idgkniga in (:ids)").bindList("ids", batch));
    }
    return removed;
}

// Sums the header's totals anew from the lines, so it is right whatever the header held before. A
// voucher without lines gets zeros, not nulls. The currency flag is raised when asked and
// otherwise left as it stands.
void JournalLines::updateHeaderTotals(const QString& kcgpn, bool currency)
{
    m_conn.exec(data::Sql(
        "update gkniga2 h,"
        " (select coalesce(sum(dolguva),0) d, coalesce(sum(pobaruva),0) p, coalesce(sum(doleur),0) de,"
        "  coalesce(sum(pobeur),0) pe from gkniga where kcgpn=?) s"
        " set h.dolguva=s.d, h.pobaruva=s.p, h.doleur=s.de, h.pobeur=s.pe,"
        " h.f_devizi=if(?, 1, h.f_devizi) where h.kcgpn=?",
        {kcgpn, currency ? 1 : 0, kcgpn}));
}

// Shifts the totals by the difference without reading the lines: 500 removed and 620 added gives
// +120. The header must have been right before; updateHeaderTotals is the way to build it from
// scratch.
void JournalLines::changeHeaderTotals(const QString& kcgpn, const LineTotals& added, const LineTotals& removed)
{
    m_conn.exec(data::Sql("update gkniga2 set dolguva=dolguva+?, pobaruva=pobaruva+?, doleur=doleur+?, pobeur=pobeur+?,"
                          " f_devizi=if(?, 1, f_devizi) where kcgpn=?",
                          {QVariant::fromValue(added.dolguva - removed.dolguva),
                           QVariant::fromValue(added.pobaruva - removed.pobaruva),
                           QVariant::fromValue(added.doleur - removed.doleur),
                           QVariant::fromValue(added.pobeur - removed.pobeur), added.currency ? 1 : 0, kcgpn}));
}

// Returns the number of a voucher that can be written to, creating its header if needed. A locked
// voucher is refused. An existing one is used when the user typed its number; a merely proposed
// number that has since been taken is replaced by a newly claimed one.
QString JournalLines::openOrCreateVoucher(const QString& typed, bool proposed, const QDate& dataKn)
{
    const QString kcgp = m_session.kcgp();
    const QString prefix = kcgp + u'#' + m_session.podgrupa_kn + u'-';
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        // Lock order: the year row (shared), then the subgroup's series row;
        // the header is read after it, so what another workstation created
        // under the same row is seen.
        lockYear();
        data::lockRow(c, voucherSeries(kcgp));
        QString n = typed;
        // A missing header gives an invalid value, which sets it apart from an unlocked one with
        // zk 0.
        const QVariant zk = c.scalar(data::Sql("select zk from gkniga2 where (kcgpn=?)", {prefix + n}));
        if (zk.toInt() == 1)
            throw JournalRefused(JournalRefused::Reason::VoucherLocked, QStringLiteral("Налогот е заклучен !"));
        if (zk.isValid()) {
            if (!proposed)
                return n;
            n = core::nulinapred(int(data::claimNumber(c, voucherSeries(kcgp), lastVoucherQuery(kcgp))), 4);
        }
        insertHeader(n, dataKn);
        return n;
    });
}

// The kind for a line's archive number, by the side it is booked on. If both sides carry an amount
// and both have a kind, the credit side's wins; an account in no pair gives an empty kind.
QString JournalLines::archiveKind(const QString& konto, core::Currency debit, core::Currency credit)
{
    loadPairs();
    QString kind;
    if (debit != core::Currency())
        if (const QString k = m_receivable.value(konto); !k.isEmpty())
            kind = k;
    if (credit != core::Currency())
        if (const QString k = m_payable.value(konto); !k.isEmpty())
            kind = k;
    return kind;
}

int JournalLines::takeArchiveNumber(const QString& kind, const QDateTime& received, const QDate& data, const QString& opis,
                                    int firma)
{
    const data::Session& s = m_session;
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        // The archive register of the year: the archive right.
        data::guardWrite(c, data::WriteRule(s, data::Right("f08"), data::WriteScope::Year));
        // The register's highest number is read under a lock, so two
        // workstations never give two documents one number.
        const int n = nextArchiveNumber(c, s.knig, s.client, s.godina, kind);
        // The row goes in under the same transaction as the number, so a failed insert does not
        // leave a number given out without its document.
        c.exec(data::Sql("insert into arhiva (knig,client,godina,kod_doks,arhivskibroj,datapriem,data,opis,firma) "
                         "values (?,?,?,?,?,?,?,?,?)",
                         {s.knig, s.client, s.godina, kind, n, received,
                          data.isValid() ? QVariant(data) : QVariant(), opis, firma}));
        return n;
    });
}

// Enters a document under a number chosen beforehand. It returns false and inserts nothing if that
// kind already has the number in this year.
bool JournalLines::registerArchiveNumber(const QString& kind, int number, const QDateTime& received, const QDate& data,
                                         const QString& opis, int firma)
{
    const data::Session& s = m_session;
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, data::WriteRule(s, data::Right("f08"), data::WriteScope::Year));
        (void)nextArchiveNumber(c, s.knig, s.client, s.godina, kind);   // the sequence's lock
        // Counted after the lock is taken; before it, two workstations could both find the number
        // free and both insert it.
        if (c.scalar(data::Sql("select count(*) from arhiva where (knig=?) and (client=?) and (godina=?) and "
                               "(kod_doks=?) and (arhivskibroj=?)",
                               {s.knig, s.client, s.godina, kind, number}))
                .toInt()
            > 0)
            return false;
        c.exec(data::Sql("insert into arhiva (knig,client,godina,kod_doks,arhivskibroj,datapriem,data,opis,firma) "
                         "values (?,?,?,?,?,?,?,?,?)",
                         {s.knig, s.client, s.godina, kind, number, received,
                          data.isValid() ? QVariant(data) : QVariant(), opis, firma}));
        return true;
    });
}

namespace {
// Tells whether the client numbers all kinds of documents in one sequence. A client without a row
// counts as numbering each kind by itself.
bool oneArchiveSequence(data::Connection& c, int knig, int client)
{
    return c.scalar(data::Sql("select farhmax from clients where (knig=?) and (client=?)", {knig, client})).toInt() == 1;
}

// The lock row's name, the client's kind of numbering known.
QString archiveSeriesName(int knig, int client, int godina, const QString& kind, bool oneSequence)
{
    // Gives arhiva:1#25#2024 for one sequence and arhiva:1#25#2024:K for kind K by itself.
    // Workstations exclude each other only while they build the same name, so the form must not
    // differ between callers.
    QString series = QStringLiteral("arhiva:%1#%2#%3").arg(knig).arg(client).arg(godina);
    if (!kind.isEmpty() && !oneSequence)
        series += u':' + kind;
    return series;
}
} // namespace

QString archiveSeries(data::Connection& c, int knig, int client, int godina, const QString& kind)
{
    // With an empty kind the name is the same either way, so the client's setting is not read.
    return archiveSeriesName(knig, client, godina, kind, !kind.isEmpty() && oneArchiveSequence(c, knig, client));
}

int nextArchiveNumber(data::Connection& c, int knig, int client, int godina, const QString& kind)
{
    const bool oneSequence = oneArchiveSequence(c, knig, client);
    const QString series = archiveSeriesName(knig, client, godina, kind, oneSequence);
    // The highest number is sought over the same set of documents that the series name locks: the
    // whole year, or one kind in it.
    const data::Sql lastTaken(oneSequence ? "select max(arhivskibroj) from arhiva where (knig=?) and (client=?) and (godina=?)"
                                          : "select max(arhivskibroj) from arhiva where (knig=?) and (client=?) and "
                                            "(godina=?) and (kod_doks=?)",
                              oneSequence ? QVariantList{knig, client, godina} : QVariantList{knig, client, godina, kind});
    // Outside a transaction no lock could last, so this is a mere proposal that another
    // workstation may take first. An empty register has a null maximum, which gives 1.
    if (!c.inTransaction())
        return c.scalar(lastTaken).toInt() + 1;
    return int(data::claimNumber(c, series, lastTaken));
}

} // namespace kovra::ledger
