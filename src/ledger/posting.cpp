/*
 * Posts a balanced set of journal lines into one voucher of a client-year, replacing the lines the
 * same documents already have there. A PostingScope supplies the keys and user, VoucherNumber
 * splits the typed number, and postIntoVoucher checks the input before it opens a transaction.
 * Inside it the order matters: checks on subgroup, year and other vouchers, then the header lock,
 * deletion of earlier lines, numbering, inserts and recomputed header totals. The single commit
 * comes last, so a throw on the way never reaches it.
 */
#include "ledger/posting.h"

#include "core/rounding.h"
#include "data/sql.h"

#include <QRegularExpression>
#include <QSet>

namespace kovra::ledger {

namespace {

// Rows per INSERT statement: large enough to keep round trips few, small
// enough to stay far below the server's packet limit.
constexpr int InsertBatch = 500;

// The stored header decides the lock state, the month and the account and partner prefixes of new
// lines, even where the scope holds other values.
struct Header {
    int id = 0;
    int zk = 0;
    QDate data_kn;
    QString kn_kgr;
    QString kn_fgr;
};

// Must run inside a transaction: FOR UPDATE holds the row until that transaction ends, which keeps
// two postings from numbering lines in one voucher at the same time.
std::optional<Header> lockHeader(data::Connection& conn, const QString& kcgpn)
{
    auto rs = conn.query(data::Sql(
        "SELECT idgkniga2, zk, data_kn, kn_kgr, kn_fgr FROM gkniga2 WHERE kcgpn=? FOR UPDATE", {kcgpn}));
    if (!rs.next())
        return std::nullopt;
    Header h;
    h.id = rs.value(0).toInt();
    h.zk = rs.value(1).toInt();
    h.data_kn = rs.value(2).toDate();
    h.kn_kgr = rs.text(3);
    h.kn_fgr = rs.text(4);
    // Reads the result to its end before the connection takes its next statement.
    while (rs.next()) {
    }
    return h;
}

} // namespace

// Adds the amounts unrounded, so these totals can differ from the whole amounts that are written.
PreviewTotals previewTotals(const Preview& preview)
{
    PreviewTotals t;
    for (const auto& l : preview) {
        t.dolguva += l.dolguva;
        t.pobaruva += l.pobaruva;
    }
    return t;
}

// Rounds each amount before subtracting, because the lines are stored rounded. With rounding to
// the nearest whole, debits 10.4 and 10.4 against credit 20.8 give 10 + 10 - 21 = -1, although the
// exact sums agree.
qint64 wholeDifference(const Preview& preview)
{
    qint64 d = 0;
    for (const auto& l : preview)
        d += core::Round(l.dolguva) - core::Round(l.pobaruva);
    return d;
}

// Accepts two or three digits, a hyphen and exactly four digits, with outer spaces ignored. The
// parts stay text so that leading zeros survive: "10-0005" gives "10" and "0005".
std::optional<VoucherNumber> VoucherNumber::parse(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{2,3})-([0-9]{4})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    VoucherNumber v;
    v.podgrupa_kn = m.captured(1);
    v.nnalog = m.captured(2);
    v.nalog = v.podgrupa_kn + u'-' + v.nnalog;
    return v;
}

// Keys nest by appending: client-year 1#7#2024, with subgroup 1#7#2024#10, with voucher
// 1#7#2024#10#10-0005. Queries compare these strings whole, so the order and the separator must
// match the stored rows.
QString PostingScope::kcg() const
{
    return QStringLiteral("%1#%2#%3").arg(knig).arg(client).arg(godina);
}

PostingScope PostingScope::fromSession(const data::Session& s, bool viewOnly)
{
    PostingScope p;
    p.knig = s.knig;
    p.client = s.client;
    p.godina = s.godina;
    p.kn_kgr = s.kn_kgr();
    p.kn_fgr = s.kn_fgr();
    p.userId = s.userId;
    p.viewOnly = viewOnly;
    return p;
}

QString PostingScope::kcgp(const QString& podgrupa) const
{
    return kcg() + u'#' + podgrupa;
}

QString PostingResult::message() const
{
    return QStringLiteral("Пренесени се %1 ставки").arg(lines);
}

// Moves a date into the given year, keeping month and day; the day is cut to the month's length,
// so 29 February 2024 becomes 28 February 2023. An invalid date gives 1 January.
QDate dateInYear(const QDate& date, int year)
{
    if (!date.isValid())
        return QDate(year, 1, 1);
    const int month = date.month();
    const int day = std::min(date.day(), QDate(year, month, 1).daysInMonth());
    return QDate(year, month, day);
}

PostingService::PostingService(data::Connection& conn, PostingScope scope)
    : m_conn(conn), m_scope(std::move(scope))
{
}

// A view-only scope is refused without asking the database; otherwise the year counts as closed
// when zk is 1.
void PostingService::checkYearOpen()
{
    if (m_scope.viewOnly)
        throw PostingError(PostingError::Reason::YearLocked, QStringLiteral("Годината е заклучена !"));
    const QVariant zk = m_conn.scalar(data::Sql(
        "SELECT zk FROM aktivni WHERE knig=? AND godina=? AND client=?",
        {m_scope.knig, m_scope.godina, m_scope.client}));
    if (zk.toInt() == 1)
        throw PostingError(PostingError::Reason::YearLocked, QStringLiteral("Годината е заклучена !"));
}

// Returns the number of one other voucher of the client-year that holds this document, or an empty
// string. An empty key returns at once, since it identifies no document.
QString PostingService::postedElsewhere(const QString& dokbroj1, const QString& nalog)
{
    if (dokbroj1.isEmpty())
        return {};
    return m_conn.scalar(data::Sql(
        "SELECT nalog FROM gkniga WHERE kcg=? AND dokbroj1=? AND nalog<>? LIMIT 1",
        {m_scope.kcg(), dokbroj1, nalog})).toString();
}

// Posting a document again into the same voucher replaces its lines instead of doubling them.
// Lines with an empty dokbroj1 take no part in that and are only appended.
PostingResult PostingService::postIntoVoucher(const QString& nalogText, const Preview& lines, const Options& options)
{
    const auto number = VoucherNumber::parse(nalogText);
    if (!number)
        throw PostingError(PostingError::Reason::BadVoucherNumber,
                           QStringLiteral("Невалиден формат на налог, пример: 10-0005"));
    if (lines.empty())
        throw PostingError(PostingError::Reason::NothingToPost, QStringLiteral("Нема ништо за книжење !"));
    // Only a balanced preview reaches the journal: the run's correction has
    // already absorbed the small differences it may absorb.
    if (wholeDifference(lines) != 0)
        throw PostingError(PostingError::Reason::NotBalanced, QStringLiteral("Има разлика должи - побарува"));

    const QString nalog = number->nalog;
    const QString kcg = m_scope.kcg();
    const QString kcgp = m_scope.kcgp(number->podgrupa_kn);
    const QString kcgpn = kcgp + u'#' + nalog;

    // Distinct document keys in order of first appearance. The list may stay empty, and each query
    // with IN (:keys) is guarded for that.
    QList<QVariant> keys;
    {
        QSet<QString> seen;
        for (const auto& l : lines)
            if (!l.dokbroj1.isEmpty() && !seen.contains(l.dokbroj1)) {
                seen.insert(l.dokbroj1);
                keys.append(l.dokbroj1);
            }
    }

    data::Transaction tx(m_conn);

    // A well-formed number is still refused, with the same message, when its subgroup is not
    // listed for this knig.
    const QVariant sub = m_conn.scalar(data::Sql(
        "SELECT podgrupa_kn FROM gkniga3 WHERE knig=? AND podgrupa_kn=? LIMIT 1",
        {m_scope.knig, number->podgrupa_kn}));
    if (!sub.isValid())
        throw PostingError(PostingError::Reason::BadVoucherNumber,
                           QStringLiteral("Невалиден формат на налог, пример: 10-0005"));

    checkYearOpen();

    // Asks for all documents in one query; with LIMIT 1 the message names one voucher even if
    // several hold them.
    if (options.refusePostedElsewhere && !keys.isEmpty()) {
        const QVariant other = m_conn.scalar(
            data::Sql("SELECT nalog FROM gkniga WHERE kcg=:kcg AND nalog<>:nalog AND dokbroj1 IN (:keys) LIMIT 1")
                .bind("kcg", kcg)
                .bind("nalog", nalog)
                .bindList("keys", keys));
        if (other.isValid())
            throw PostingError(PostingError::Reason::PostedElsewhere,
                               QStringLiteral("Документот е веќе раскнижен во налог ") + other.toString());
    }

    PostingResult result;
    result.nalog = nalog;
    result.kcgpn = kcgpn;

    // The lock comes before the delete and before the highest line number is read, as both depend
    // on nobody else changing this voucher meanwhile.
    std::optional<Header> header = lockHeader(m_conn, kcgpn);
    if (header) {
        if (header->zk == 1)
            throw PostingError(PostingError::Reason::VoucherLocked, QStringLiteral("Налогот е заклучен !"));
        if (!keys.isEmpty())
            m_conn.exec(data::Sql("DELETE FROM gkniga WHERE kcg=:kcg AND nalog=:nalog AND dokbroj1>''"
                                  " AND dokbroj1 IN (:keys)")
                            .bind("kcg", kcg)
                            .bind("nalog", nalog)
                            .bindList("keys", keys));
    } else {
        const QDate dataKn = dateInYear(options.voucherDate.value_or(QDate::currentDate()), m_scope.godina);
        try {
            m_conn.exec(data::Sql(
                "INSERT INTO gkniga2 (knig, client, godina, podgrupa_kn, nnalog, nalog, data_kn, user_id,"
                " kn_kgr, kn_fgr, kcg, kcgp, kcgpn, f_devizi) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,0)",
                {m_scope.knig, m_scope.client, m_scope.godina, number->podgrupa_kn, number->nnalog, nalog, dataKn,
                 m_scope.userId, m_scope.kn_kgr, m_scope.kn_fgr, kcg, kcgp, kcgpn}));
            result.created = true;
        } catch (const data::DbError& e) {
            // Another workstation made the header first: post into that one.
            if (!e.isDuplicateKey())
                throw;
        }
        // Read back in both cases, so a header made here and one made by another workstation are
        // treated alike from now on.
        header = lockHeader(m_conn, kcgpn);
        if (!header)
            throw core::KovraError(QStringLiteral("Има грешка во поставување на налогот !"));
        if (header->zk == 1)
            throw PostingError(PostingError::Reason::VoucherLocked, QStringLiteral("Налогот е заклучен !"));
        // The other workstation may already have posted the same documents; a header created here
        // has no lines to remove.
        if (!result.created && !keys.isEmpty())
            m_conn.exec(data::Sql("DELETE FROM gkniga WHERE kcg=:kcg AND nalog=:nalog AND dokbroj1>''"
                                  " AND dokbroj1 IN (:keys)")
                            .bind("kcg", kcg)
                            .bind("nalog", nalog)
                            .bindList("keys", keys));
    }
    stage(Stage::EarlierLinesDeleted);

    // New lines go after every line the voucher keeps, in steps of ten.
    int maxRed = 0;
    int count = 0;
    {
        // Runs after the delete, so numbers of replaced lines no longer count; an empty voucher
        // gives 0 and 0.
        auto rs = m_conn.query(data::Sql("SELECT COALESCE(MAX(red),0), COUNT(*) FROM gkniga WHERE kcgpn=?", {kcgpn}));
        if (rs.next()) {
            maxRed = rs.value(0).toInt();
            count = rs.value(1).toInt();
        }
        while (rs.next()) {
        }
    }

    // Archive kinds of the receivable and payable accounts, for lines that
    // carry an archive number.
    QHash<QString, QString> kind120, kind220;
    bool needKinds = false;
    for (const auto& l : lines)
        needKinds = needKinds || l.arhivskibroj != 0;
    if (needKinds) {
        auto rs = m_conn.query(data::Sql("SELECT k120, k220, kod_doks1, kod_doks2 FROM konta120220 WHERE knig=?",
                                         {m_scope.knig}));
        while (rs.next()) {
            // The first row for an account wins; later rows with the same account are ignored.
            if (!rs.text(0).isEmpty() && !kind120.contains(rs.text(0)))
                kind120.insert(rs.text(0), rs.text(2));
            if (!rs.text(1).isEmpty() && !kind220.contains(rs.text(1)))
                kind220.insert(rs.text(1), rs.text(3));
        }
    }

    // The month comes from the voucher and goes to every line, whatever month the line's own date
    // has.
    const int mes = header->data_kn.isValid() ? header->data_kn.month() : 1;
    const QDate voucherDate = header->data_kn.isValid() ? header->data_kn : QDate(m_scope.godina, 1, 1);
    bool anyCurrency = false;
    int red = maxRed;
    static const char* const insertHead =
        "INSERT INTO gkniga (knig, client, godina, podgrupa_kn, nalog, kcg, kcgpn, red, konto, ckonto, firma, cfirma,"
        " data, dval, valuta, mes, data2, opis, zabeleska, vvrska, dolguva, pobaruva, svaluta, kurs, doleur, pobeur,"
        " edin, dokbroj1, kod_doks, arhivskibroj, user_id) VALUES ";
    data::Sql sql(insertHead);
    int inBatch = 0;
    int n = 0;
    for (const auto& l : lines) {
        ++n;
        // Takes the larger of ten past the last number and ten times the line's position. With
        // maxRed 20 and count 5 the first new line gets max(21, 60, 30) = 60, the next 70; with
        // maxRed 35 and count 3 it gets 45.
        red = std::max({maxRed + 1, 10 * (count + n), red + 10});
        const QDate data = l.data.isValid() ? dateInYear(l.data, m_scope.godina) : voucherDate;
        const bool currency = l.hasCurrency();
        anyCurrency = anyCurrency || currency;
        // Same rounding as in wholeDifference, so the balance checked there is the balance stored.
        const qint64 dolguva = core::Round(l.dolguva);
        const qint64 pobaruva = core::Round(l.pobaruva);
        QString kodDoks = l.kod_doks;
        // A kind already on the line is kept. The credit side is tested last and wins over the
        // debit side, but only with a non-empty kind.
        if (l.arhivskibroj != 0 && kodDoks.isEmpty()) {
            if (dolguva != 0)
                kodDoks = kind120.value(l.konto);
            if (pobaruva != 0 && kind220.value(l.konto) != QString())
                kodDoks = kind220.value(l.konto);
        }
        const QString svaluta = currency && !l.svaluta.isEmpty() ? l.svaluta : QStringLiteral("EUR");
        if (inBatch == 0)
            sql = data::Sql(insertHead);
        else
            sql += data::Sql(",");
        // Values follow the column order of insertHead. The due date is the line date plus dval
        // days: 10 March plus 30 gives 9 April. Texts are cut to fixed lengths, but dokbroj1 goes
        // in whole because the delete and the duplicate checks match on it.
        sql += data::Sql("(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {m_scope.knig, m_scope.client, m_scope.godina, number->podgrupa_kn, nalog, kcg, kcgpn, red,
             l.konto.left(10), header->kn_kgr + u'#' + l.konto, l.firma, header->kn_fgr + u'#' + QString::number(l.firma),
             data, l.dval, data.addDays(l.dval), mes, QDate(data.year(), mes, 1),
             l.opis.left(60), l.zabeleska.left(60), l.vvrska.left(20),
             double(dolguva), double(pobaruva), svaluta.left(5),
             currency ? l.kurs : 0.0, currency ? l.doleur : 0.0, currency ? l.pobeur : 0.0,
             l.edin.left(5), l.dokbroj1, kodDoks.left(10), l.arhivskibroj, m_scope.userId});
        // Resetting the counter makes the next line start a new statement; 1200 lines go out as
        // 500, 500 and, after the loop, 200.
        if (++inBatch == InsertBatch) {
            m_conn.exec(sql);
            inBatch = 0;
        }
    }
    if (inBatch > 0)
        m_conn.exec(sql);
    stage(Stage::LinesWritten);

    // Sums all stored lines of the voucher instead of adding the new ones, so kept and replaced
    // lines are both accounted for. The currency flag is only ever set here, not cleared.
    m_conn.exec(data::Sql(
        "UPDATE gkniga2 h,"
        " (SELECT COALESCE(SUM(dolguva),0) d, COALESCE(SUM(pobaruva),0) p, COALESCE(SUM(doleur),0) de,"
        "  COALESCE(SUM(pobeur),0) pe FROM gkniga WHERE kcgpn=?) s"
        " SET h.dolguva=s.d, h.pobaruva=s.p, h.doleur=s.de, h.pobeur=s.pe,"
        " h.f_devizi=IF(?, 1, h.f_devizi) WHERE h.kcgpn=?",
        {kcgpn, anyCurrency ? 1 : 0, kcgpn}));

    // Runs inside the transaction with lines and totals written; an exception from it prevents the
    // commit.
    if (options.beforeCommit)
        options.beforeCommit();
    tx.commit();
    result.lines = int(lines.size());
    return result;
}

} // namespace kovra::ledger
