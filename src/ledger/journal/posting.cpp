#include "ledger/journal/posting.h"

#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/journal/journallines.h"
#include "ledger/journal/voucherlookup.h"
#include "shell/dm1shell.h"

#include <QRegularExpression>
#include <QSet>

namespace kovra::ledger {

namespace {

// The voucher's header, taken for the posting: the write guard reads its
// lock with FOR UPDATE (the rule's exclusive voucher), so postings into one
// voucher follow one another; its columns are read after that.
std::optional<VoucherHead> lockHeader(data::Connection& conn, const data::Session& session, const QString& kcgpn)
{
    data::guardWrite(conn, data::WriteRule(session, data::Right("f01"), data::WriteScope::Any).voucher(kcgpn, true));
    auto rs = conn.query(data::Sql(
        "SELECT data_kn, kn_kgr, kn_fgr, nalog, podgrupa_kn FROM gkniga2 WHERE kcgpn=?", {kcgpn}));
    if (!rs.next())
        return std::nullopt;
    VoucherHead h;
    h.data_kn = rs.value(0).toDate();
    h.kn_kgr = rs.text(1);
    h.kn_fgr = rs.text(2);
    h.nalog = rs.text(3);
    h.podgrupa_kn = rs.text(4);
    h.kcgpn = kcgpn;
    while (rs.next()) {
    }
    return h;
}

// The lock row of a document's postings in the client-year: a document
// posted from several workstations at once is checked and written by one
// of them at a time.
QString documentLock(const QString& kcg, const QString& dokbroj1)
{
    return QStringLiteral("post:") + kcg + u':' + dokbroj1;
}

PostingError refusedBy(const data::Refused& e)
{
    switch (e.reason()) {
    case data::Refusal::ViewOnly:
    case data::Refusal::YearLocked: return PostingError(PostingError::Reason::YearLocked, e.text());
    case data::Refusal::VoucherLocked: return PostingError(PostingError::Reason::VoucherLocked, e.text());
    default: return PostingError(PostingError::Reason::NotAllowed, e.text());
    }
}

// The posting's first lock: the write guard with the finance right in the
// year, the client-year row read shared (postings of other vouchers go on
// side by side, locking the year waits for them).
void guardYear(data::Connection& c, const data::Session& session)
{
    data::guardWrite(c, JournalLines::writeRule(session));
}

// The chart keys of the accounts of the lines with an amount, in the
// voucher's chart.
QSet<QString> lineAccounts(const VoucherHead& head, const Preview& lines)
{
    QSet<QString> keys;
    for (const auto& l : lines)
        if (!l.konto.isEmpty()
            && (l.dolguva != core::Currency() || l.pobaruva != core::Currency() || l.doleur != core::Currency()
                || l.pobeur != core::Currency()))
            keys.insert(head.kn_kgr + u'#' + l.konto);
    return keys;
}

} // namespace

PreviewTotals previewTotals(const Preview& preview)
{
    PreviewTotals t;
    for (const auto& l : preview) {
        t.dolguva += l.dolguva;
        t.pobaruva += l.pobaruva;
    }
    return t;
}

qint64 wholeDifference(const Preview& preview)
{
    qint64 d = 0;
    for (const auto& l : preview)
        d += l.dolguva.roundToUnits() - l.pobaruva.roundToUnits();
    return d;
}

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
    p.viewOnly = viewOnly || s.viewOnly;
    p.liveServer = s.liveServer;
    p.rights = s.rights;
    return p;
}

data::Session PostingScope::session(const QString& podgrupa) const
{
    // The groups back from the keys fromSession built.
    data::Session s;
    s.knig = knig;
    s.client = client;
    s.godina = godina;
    s.userId = userId;
    s.grupak = kn_kgr.section(u'#', 1);
    s.grupaf = kn_fgr.section(u'#', 1).toInt();
    s.podgrupa_kn = podgrupa;
    s.viewOnly = viewOnly;
    s.liveServer = liveServer;
    s.rights = rights;
    return s;
}

QString PostingScope::kcgp(const QString& podgrupa) const
{
    return kcg() + u'#' + podgrupa;
}

QString PostingResult::message() const
{
    return QStringLiteral("Пренесени се %1 ставки").arg(lines);
}

PostingService::PostingService(data::Connection& conn, PostingScope scope)
    : m_conn(conn), m_scope(std::move(scope))
{
}

QString PostingService::postedElsewhere(const QString& dokbroj1, const QString& nalog)
{
    if (dokbroj1.isEmpty())
        return {};
    return m_conn.scalar(data::Sql(
        "SELECT nalog FROM gkniga WHERE kcg=? AND dokbroj1=? AND nalog<>? LIMIT 1",
        {m_scope.kcg(), dokbroj1, nalog})).toString();
}

QString PostingService::removeDocument(const QString& dokbroj1)
{
    if (dokbroj1.isEmpty())
        return {};
    const QString kcg = m_scope.kcg();
    struct FirstLine {
        QString kcgpn;
        QString nalog;
        QString podgrupa;
    };
    // The voucher of the document's first line.
    auto firstLine = [&]() -> std::optional<FirstLine> {
        auto rs = m_conn.query(data::Sql(
            "SELECT kcgpn, nalog, podgrupa_kn FROM gkniga WHERE kcg=? AND dokbroj1=? ORDER BY idgkniga LIMIT 1",
            {kcg, dokbroj1}));
        std::optional<FirstLine> line;
        while (rs.next())
            line = FirstLine{rs.text(0), rs.text(1), rs.text(2)};
        return line;
    };
    return data::runTransaction(m_conn, [&](data::Connection& c) -> QString {
        if (!firstLine())
            return {};
        const data::Session session = m_scope.session(QString());
        // The posting's lock order: the year row (shared), the document's
        // lock row, the voucher header. Under the document's row no posting
        // moves it into another voucher, so the voucher read again here is
        // the one locked below.
        JournalLines rules(c, session);
        try {
            guardYear(c, session);
            data::lockRow(c, documentLock(kcg, dokbroj1));
            const std::optional<FirstLine> first = firstLine();
            if (!first)
                return {};
            lockHeader(c, session, first->kcgpn);
            rules.changeHeaderTotals(first->kcgpn, {}, rules.removeDocumentLines(first->nalog, {dokbroj1}));
            return first->nalog;
        } catch (const data::Refused& e) {
            throw refusedBy(e);
        }
    });
}

PostingResult PostingService::postIntoVoucher(const QString& nalogText, const Preview& lines, const Options& options)
{
    const auto number = VoucherNumber::parse(nalogText);
    if (!number)
        throw PostingError(PostingError::Reason::BadVoucherNumber,
                           QStringLiteral("Невалиден формат на налог, пример: 10-0005"));
    // Only a balanced preview reaches the journal (the run's correction has
    // already absorbed the small differences it may absorb), or one whose
    // difference the operator confirmed for a caller that allows it.
    const auto checkPostable = [&options](const Preview& p) {
        if (p.empty())
            throw PostingError(PostingError::Reason::NothingToPost, QStringLiteral("Нема ништо за книжење !"));
        if (const qint64 d = wholeDifference(p); d != 0 && d != options.acceptedDifference)
            throw PostingError(PostingError::Reason::NotBalanced,
                               QStringLiteral("Има разлика должи - побарува ") + QString::number(d));
    };
    if (!options.leavePostedOut)
        checkPostable(lines);

    const QString nalog = number->nalog;
    const QString kcg = m_scope.kcg();
    const QString kcgp = m_scope.kcgp(number->podgrupa_kn);
    const QString kcgpn = kcgp + u'#' + nalog;

    QList<QVariant> keys;
    {
        QSet<QString> seen;
        for (const auto& l : lines)
            if (!l.dokbroj1.isEmpty() && !seen.contains(l.dokbroj1)) {
                seen.insert(l.dokbroj1);
                keys.append(l.dokbroj1);
            }
        for (const QString& k : options.sourceKeys)
            if (!k.isEmpty() && !seen.contains(k)) {
                seen.insert(k);
                keys.append(k);
            }
    }

    const data::Session session = m_scope.session(number->podgrupa_kn);
    JournalLines rules(m_conn, session);

    // Lost races (a deadlock, a voucher deleted while this posting waited)
    // run the whole posting again.
    return data::runTransaction(
        m_conn,
        [&](data::Connection& c) {
            PostingResult r;
            r.nalog = nalog;
            r.kcgpn = kcgpn;
            // Lock order: the year row (shared: postings of other vouchers
            // go on side by side, locking the year waits for them), then the
            // lock rows (the documents', the subgroup's series when the
            // header is to be made), then the voucher header, then the
            // accounts of the lines (shared) and the lines.
            try {
                guardYear(c, session);
            } catch (const data::Refused& e) {
                throw refusedBy(e);
            }
            const QVariant sub = c.scalar(data::Sql(
                "SELECT podgrupa_kn FROM gkniga3 WHERE knig=? AND podgrupa_kn=? LIMIT 1",
                {m_scope.knig, number->podgrupa_kn}));
            if (!sub.isValid())
                throw PostingError(PostingError::Reason::BadVoucherNumber,
                                   QStringLiteral("Невалиден формат на налог, пример: 10-0005"));

            const bool headerSeen = c.scalar(data::Sql("SELECT idgkniga2 FROM gkniga2 WHERE kcgpn=?", {kcgpn})).isValid();
            QStringList lockNames;
            if (options.refusePostedElsewhere || options.leavePostedOut)
                for (const QVariant& k : std::as_const(keys))
                    lockNames << documentLock(kcg, k.toString());
            if (!headerSeen)
                lockNames << voucherSeries(kcgp);
            data::lockRows(c, lockNames);

            // Read after the documents' lock rows: every posting of them
            // that went before has committed.
            Preview kept;
            const Preview* toWrite = &lines;
            QList<QVariant> writeKeys = keys;
            if (options.leavePostedOut) {
                QSet<QString> posted;
                if (!keys.isEmpty()) {
                    auto rs = c.query(data::Sql("SELECT DISTINCT dokbroj1 FROM gkniga WHERE kcg=:kcg AND dokbroj1 IN (:keys)")
                                          .bind("kcg", kcg)
                                          .bindList("keys", keys));
                    while (rs.next())
                        posted.insert(rs.text(0));
                }
                for (const auto& l : lines)
                    if (!posted.contains(l.dokbroj1))
                        kept.push_back(l);
                writeKeys.removeIf([&](const QVariant& k) { return posted.contains(k.toString()); });
                checkPostable(kept);
                toWrite = &kept;
            }
            if (options.refusePostedElsewhere && !writeKeys.isEmpty()) {
                const QVariant other = c.scalar(
                    data::Sql("SELECT nalog FROM gkniga WHERE kcg=:kcg AND nalog<>:nalog AND dokbroj1 IN (:keys) LIMIT 1")
                        .bind("kcg", kcg)
                        .bind("nalog", nalog)
                        .bindList("keys", writeKeys));
                if (other.isValid())
                    throw PostingError(PostingError::Reason::PostedElsewhere,
                                       QStringLiteral("Документот е веќе раскнижен во налог ") + other.toString());
            }

            std::optional<VoucherHead> header;
            try {
                header = lockHeader(c, session, kcgpn);
                if (!header) {
                    if (headerSeen)
                        throw data::LostRace(QStringLiteral("voucher %1 was deleted meanwhile").arg(nalog));
                    rules.insertHeader(number->nnalog, options.voucherDate.value_or(QDate::currentDate()));
                    r.created = true;
                    header = lockHeader(c, session, kcgpn);
                    if (!header)
                        throw core::KovraError(QStringLiteral("Има грешка во поставување на налогот !"));
                }
            } catch (const data::Refused& e) {
                throw refusedBy(e);
            }
            // Line entry's check: an account deleted by another workstation
            // meanwhile refuses the lines, and one is not deleted until they
            // are stored.
            try {
                rules.lockAccounts(lineAccounts(*header, *toWrite));
            } catch (const JournalRefused& e) {
                throw PostingError(PostingError::Reason::NoAccount, e.text());
            }
            LineTotals removed;
            if (!r.created)
                removed = rules.removeDocumentLines(nalog, writeKeys);
            stage(Stage::EarlierLinesDeleted);

            LineTotals written;
            try {
                written = rules.appendLines(*header, *toWrite);
            } catch (const JournalRefused& e) {
                throw PostingError(PostingError::Reason::NoAccount, e.text());
            }
            stage(Stage::LinesWritten);
            rules.changeHeaderTotals(kcgpn, written, removed);
            if (options.beforeCommit)
                options.beforeCommit();
            r.lines = int(toWrite->size());
            return r;
        });
}

int postavi_nalog(Dm1Journal& journal, const QString& nalog)
{
    int subgroupLength = 0;
    if (nalog.mid(2, 1) == u"-")
        subgroupLength = 2;
    else if (nalog.mid(3, 1) == u"-")
        subgroupLength = 3;
    else
        return 0;
    bool digit = false;
    const int grupa = nalog.left(1).toInt(&digit);
    if (!digit || !journal.Mkngr.locate(QStringLiteral("grupa"), grupa))
        return 0;
    journal.shellPart().setSessionValue("grupa_kn", grupa);
    const QString podgrupa = nalog.left(subgroupLength);
    if (!journal.Qgkniga3.isActive() || !journal.Qgkniga3.locate(QStringLiteral("podgrupa_kn"), podgrupa))
        return 1;
    journal.shellPart().setSessionValue("podgrupa_kn", podgrupa);
    if (!journal.locateVoucher(nalog))
        return 2;
    data::Query& q = journal.Qmaxgkred;
    q.close();
    q.setParam(QStringLiteral("kcgpn"), journal.Qgkniga2.fieldByName(QStringLiteral("kcgpn"))->asString());
    q.open();
    journal.maxred = q.fieldByName(QStringLiteral("maxred"))->asInteger();
    return 3;
}

} // namespace kovra::ledger
