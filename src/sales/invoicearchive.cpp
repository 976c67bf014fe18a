/*
 * Gives an outgoing issue its archive number and finds the archived file of a numbered one. A
 * plain read first settles the refusals and the cases where nothing may change; only then does a
 * transaction take the locks, read the issue again and choose the number. Both public operations
 * read the issue through the same helper, by its document key. Outcomes come back as a message
 * with flags, except that an issue posted between the two reads throws.
 */
#include "sales/invoicearchive.h"

#include "data/connection.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/documents.h"
#include "ledger/journal/journallines.h"
#include "sales/invoiceprint.h"

namespace kovra::sales {

namespace {

// The header columns needed here; iddok1 stays 0 when no row matched, which callers use as the
// test for an unknown key.
struct Issue {
    int iddok1 = 0;
    QString kcg, dok, nalog;
    int firma = 0, nfakt = 0, anfakt = 0, arhivskibroj = 0;
};

// With `lock` the row is selected for update, so that call belongs inside a transaction, where the
// lock lasts until its end.
Issue readIssue(data::Connection& c, const QString& dokbroj1, bool lock)
{
    Issue d;
    static const QByteArray select =
        "select iddok1, kcg, dok, nalog, firma, nfakt, anfakt, arhivskibroj from dok1 where dokbroj1=?";
    data::ResultSet rs = c.query(data::Sql(lock ? QByteArray(select + " for update") : select, {dokbroj1}));
    if (rs.next()) {
        d.iddok1 = rs.value(0).toInt();
        d.kcg = rs.text(1);
        d.dok = rs.text(2).trimmed();
        d.nalog = rs.text(3).trimmed();
        d.firma = rs.value(4).toInt();
        d.nfakt = rs.value(5).toInt();
        d.anfakt = rs.value(6).toInt();
        d.arhivskibroj = rs.value(7).toInt();
    }
    while (rs.next()) {
    }
    return d;
}

} // namespace

QString archiveSeries(data::Connection& c, const data::Session& s)
{
    return ledger::archiveSeries(c, s.knig, s.client, s.godina, QString());
}

ArchiveNumbering giveArchiveNumber(data::Connection& conn, const data::Session& s, const QString& dokbroj1, bool mayChange)
{
    ArchiveNumbering r;
    const Issue before = readIssue(conn, dokbroj1, false);
    if (before.iddok1 == 0)
        return r;
    // The kind alone decides the book; an empty one means the kind is not archived and is refused
    // below, after the right is checked.
    const QString book = archiveBook(conn, s.knig, before.dok);
    if (!s.rights.has(QStringLiteral("f08"))) {
        r.message = QStringLiteral("nemate ovlastuvanje za Arhiva");
        return r;
    }
    if (book.isEmpty()) {
        r.message = QStringLiteral("Документот не е предвиден за архивирање");
        return r;
    }
    if (before.nfakt <= 0 && before.anfakt <= 0) {
        r.message = QStringLiteral("Не постои фактура");
        return r;
    }
    // From here the existing number can be printed, so an issue that is posted or may not change
    // returns with it and writes nothing.
    r.number = before.arhivskibroj;
    r.print = true;
    if (!mayChange || !before.nalog.isEmpty())
        return r;

    // Empty when no such account row exists; the document count below then goes by each kind's own
    // book.
    const QString pair = conn.scalar(data::Sql("select kod_doks1 from konta120220 where (knig=?) and (k120='1200') "
                                               "order by idkonta120220 limit 1",
                                               {s.knig}))
                             .toString()
                             .trimmed();
    struct Given {
        int number = 0;
        int spread = 0;
        bool noPartner = false;
    };
    const Given g = data::runTransaction(conn, [&](data::Connection& c) {
        // The client-year's archive numbers take turns on one lock row
        // (whether the register numbers each book apart or all in one
        // sequence), then the document's header is locked. Before them the
        // write rule: the archive's right and the client-year rows.
        goods::Documents docs(c, data::WriteRule(s, data::Right("f08"), data::WriteScope::Year));
        // The order matters: the write rule, then the series row, then the header. The highest
        // number is read only once the series row is held, or two workstations could reach the
        // same one.
        data::guardWrite(c, docs.rule());
        data::lockRow(c, archiveSeries(c, s));
        Given out;
        // The first read took no lock, so the decisions below rest on this one; a number given in
        // between is kept.
        const Issue d = readIssue(c, dokbroj1, true);
        // Posted meanwhile: its number is the posting's to keep.
        if (!d.nalog.isEmpty())
            throw data::Refused(data::Refusal::Posted);
        out.number = d.arhivskibroj;
        if (out.number <= 0) {
            // Less 1 because the call returns the next free number. If it returns 42 and the
            // documents reach 43, the result is max(41, 43) + 1 = 44.
            const int fromRegister = ledger::nextArchiveNumber(c, s.knig, s.client, s.godina, book) - 1;
            // The book's documents: every issue kind but avf files into the
            // account pair's book when it is set, else each into its own.
            const int fromDocuments
                = c.scalar(data::Sql("select coalesce(max(a.arhivskibroj),0) from dok1 a join dok k on (k.dok=a.dok) "
                                     "where (a.kcg=?) and (k.vid=2) and "
                                     "((case when (a.dok<>'avf') and (?<>'') then ? else k.kod_doks end)=?)",
                                     {d.kcg, pair, pair, book}))
                      .toInt();
            out.number = std::max(fromRegister, fromDocuments) + 1;
            docs.setArchiveNumber(d.iddok1, out.number);
        }
        // Returns instead of throwing, so the number set above stands; only the spreading and the
        // print are dropped.
        if (d.firma <= 0) {
            out.noPartner = true;
            return out;
        }
        // The partner's other documents of this invoice (an advance invoice
        // matches by its advance number) without a number take it.
        const int match = d.nfakt > 0 ? d.nfakt : d.anfakt;
        // Runs for a number given earlier too, so a repeated call reaches documents added since.
        out.spread = int(docs.spreadArchiveNumber({out.number, d.kcg, d.firma, match, d.iddok1}));
        return out;
    });
    r.number = g.number;
    r.spread = g.spread;
    if (g.noPartner) {
        r.message = QStringLiteral("Внеси фирма");
        r.print = false;
    }
    return r;
}

ArchiveLocation archivedFile(data::Connection& conn, const data::Session& s, const QString& dokbroj1)
{
    ArchiveLocation l;
    const Issue d = readIssue(conn, dokbroj1, false);
    const QString book = kindBook(conn, d.dok);
    data::ResultSet rs = conn.query(data::Sql("select folderdok from arhiva where (knig=?) and (client=?) and (godina=?) and "
                                              "(kod_doks=?) and (arhivskibroj=?) order by idarhiva limit 1",
                                              {s.knig, s.client, s.godina, book, d.arhivskibroj}));
    // Number 0 or an empty book never counts as a match, whatever the query found.
    if (d.arhivskibroj > 0 && !book.isEmpty() && rs.next())
        l.file = rs.text(0).trimmed();
    while (rs.next()) {
    }
    // One message covers an unknown issue, a missing number or register row, and a blank folder.
    if (l.file.isEmpty())
        l.message = QStringLiteral("Ne e pronajden");
    return l;
}

} // namespace kovra::sales
