// Taking documents over on the incoming tab: the linked client's document,
// forming a document from a marked source, renumbering, and the "Импорт
// ПЛТ 1" workbooks. Headers and lines go through the incoming datasets, so
// their rules apply to what is copied; new headers through goods::Documents.

#include "goods/dm1_goods.h"

#include "core/errors.h"
#include "core/formats.h"
#include "core/settings.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "data/importedfiles.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/documents.h"
#include "goods/takeover/takeover.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <map>
#include <tuple>

namespace kovra::goods {

using core::Currency;
using data::Dataset;
using data::F;
using data::FieldSelection;
using data::Sql;
using data::text;

namespace {

// The source header's columns a take-over copies.
struct SourceHeader {
    QDate data, dfak;
    int firma = 0, dval = 0;
    QString svaluta, faktura, nalog;
    Currency kurs;
};

// Serves both as an existence test and as the read of the values: nullopt means that no dok1 row
// has this key. Callers test it before they write anything.
std::optional<SourceHeader> sourceHeader(data::Connection& c, const QString& dokbroj1)
{
    auto rs = c.query(
        Sql("select data, dfak, firma, dval, svaluta, faktura, kurs, nalog from dok1 where dokbroj1=?", {dokbroj1}));
    if (!rs.next())
        return std::nullopt;
    // Read by position, so this follows the select and not the order of the struct: nalog is
    // column 7 and kurs column 6, while the struct holds nalog before kurs. A column added to the
    // select must be matched here.
    return SourceHeader{rs.value(0).toDate(), rs.value(1).toDate(), rs.value(2).toInt(), rs.value(3).toInt(),
                        rs.text(4),           rs.text(5),           rs.text(7),          rs.amount(6)};
}

// The kind under which a workbook is recorded as imported. With another value, workbooks recorded
// so far would no longer be found under it.
const QString kPlt1Import = QStringLiteral("goods.plt1");

} // namespace

// Copies partner, invoice, currency and rate into the open incoming header in one write. The
// voucher (nalog) is read with them but left out; takeFromLinkedClient writes it on its own. A
// source that does not exist leaves the header as it was.
void Dm1Goods::copyHeaderFrom(const QString& source, bool withDate)
{
    const std::optional<SourceHeader> h = sourceHeader(m_conn, source);
    if (!h)
        return;
    writeHeaderFields([&](Dataset& ds) {
        // Without the date the header keeps the one it has, which formFromSource needs for a
        // source of another year.
        if (withDate)
            F(ds, "data")->setAsDate(h->data);
        F(ds, "dfak")->setAsDate(h->dfak);
        F(ds, "firma")->setAsInteger(h->firma);
        F(ds, "dval")->setAsInteger(h->dval);
        F(ds, "svaluta")->setAsString(h->svaluta);
        F(ds, "faktura")->setAsString(h->faktura);
        F(ds, "kurs")->setAsCurrency(h->kurs);
    });
}

// One edit, post and apply of the open header, with `set` filling the fields between edit and
// post. `set` must neither post nor move the dataset.
void Dm1Goods::writeHeaderFields(const std::function<void(data::Dataset&)>& set)
{
    // The program's own write of a header it fills: past the edit guard.
    doz1 = true;
    // Lowered on every way out, an exception or the early return included. It goes down to false
    // and not to its former value, so a caller that raised doz1 itself finds it lowered
    // afterwards.
    const auto lower = qScopeGuard([this] { doz1 = false; });
    Qvlez1.edit();
    // An edit that was aborted leaves the dataset out of edit mode, so the fields must not be set.
    if (Qvlez1.lastOperationAborted())
        return;
    set(Qvlez1);
    Qvlez1.post();
    applyPending({&Qvlez1});
}

// Copies the uvoz2 rows of `source` to the open document, which must already have its lines
// stored. Rows of vid 1 fill rows that exist, found by tariff; rows of vid 2 are appended; any
// other vid is passed over.
void Dm1Goods::takeImportRows(const QString& source)
{
    if (text(Qvlez1, "dok") != u"uvoz")
        return;
    // Both must be open before the locate and append below; one that is already open is not read
    // again.
    for (data::Query* q : {&Quvoz2, &Quvoz3})
        if (!q->isActive())
            q->open();
    struct Row {
        int vid = 0;
        QString ctarifa, faktros;
        Currency carina, ddv, ddv5, iznoseur, ddv2;
        int firma = 0, iznos1 = 0, taksa = 0, iznos2 = 0;
    };
    // The source rows are collected first, so that the result set is closed before the datasets
    // write through their own updates.
    std::vector<Row> rows;
    {
        auto rs = m_conn.query(Sql("select vid, ctarifa, carina, ddv, ddv5, firma, faktros, iznoseur, iznos1, ddv2,"
                                   " taksa, iznos2 from uvoz2 where dokbroj1=? order by vid, ctarifa",
                                   {source}));
        // The struct groups strings, amounts and integers, so the column numbers jump: faktros is
        // column 6, firma column 5, ddv2 column 9 and iznos1 column 8.
        while (rs.next())
            rows.push_back({rs.value(0).toInt(), rs.text(1), rs.text(6), rs.amount(2), rs.amount(3), rs.amount(4),
                            rs.amount(7), rs.amount(9), rs.value(5).toInt(), rs.value(8).toInt(),
                            rs.value(10).toInt(), rs.value(11).toInt()});
    }
    for (const Row& r : rows) {
        if (r.vid == 1) {
            // Only a tariff the document's lines gave a row.
            if (!Quvoz2.locate(QStringLiteral("ctarifa"), r.ctarifa))
                continue;
            Quvoz2.edit();
            // A row that cannot be edited is skipped and the others still go on.
            if (Quvoz2.lastOperationAborted())
                continue;
            F(Quvoz2, "carina")->setAsCurrency(r.carina);
            F(Quvoz2, "ddv")->setAsCurrency(r.ddv);
            F(Quvoz2, "ddv5")->setAsCurrency(r.ddv5);
            Quvoz2.post();
        } else if (r.vid == 2) {
            Quvoz3.append();
            if (Quvoz3.lastOperationAborted())
                continue;
            // The keys come from the receiving header, not from the source, so the row belongs to
            // the new document even when the source is of another client.
            for (const char* key : {"knig", "client", "godina"})
                F(Quvoz3, key)->setAsInteger(F(Qvlez1, key)->asInteger());
            F(Quvoz3, "dokbroj1")->setAsString(text(Qvlez1, "dokbroj1"));
            F(Quvoz3, "vid")->setAsInteger(2);
            F(Quvoz3, "firma")->setAsInteger(r.firma);
            F(Quvoz3, "faktros")->setAsString(r.faktros);
            F(Quvoz3, "iznoseur")->setAsCurrency(r.iznoseur);
            F(Quvoz3, "iznos1")->setAsInteger(r.iznos1);
            F(Quvoz3, "ddv")->setAsCurrency(r.ddv);
            F(Quvoz3, "ddv5")->setAsCurrency(r.ddv5);
            F(Quvoz3, "ddv2")->setAsCurrency(r.ddv2);
            F(Quvoz3, "taksa")->setAsInteger(r.taksa);
            F(Quvoz3, "iznos2")->setAsInteger(r.iznos2);
            Quvoz3.post();
        }
    }
    // Sent once after the loop, both sets together, instead of row by row.
    applyPending({&Quvoz2, &Quvoz3});
}

// ---------------------------------------------------------------- the linked client

Dm1Goods::TakeOver Dm1Goods::takeFromLinkedClient(const QString& typedMag, const QString& typedBroj)
{
    if (!Qvlez1.isActive() || Qvlez1.isEmpty())
        return TakeOver::Refused;
    // Looks at the current line: a closed or empty line set, or a line whose item is still blank,
    // does not count as having lines.
    if (Qvlez2.isActive() && !Qvlez2.isEmpty() && !text(Qvlez2, "itemno").isEmpty())
        return TakeOver::HasLines;
    if (DaliMatVlez())
        return TakeOver::Refused;
    // The kind is that of the open document; the warehouse and number are the typed ones, and the
    // client2 flag names the linked client.
    const QString source = linkedDocumentKey(m_shell.session(), m_clients.clientFlag(QStringLiteral("client2")),
                                             typedMag, text(Qvlez1, "dok"), typedBroj);
    // Checked here because copyHeaderFrom passes over a missing source in silence, and because the
    // voucher is read further down without another test.
    if (!sourceHeader(m_conn, source))
        return TakeOver::NoSource;
    // The date is taken whatever its year, unlike in formFromSource.
    copyHeaderFrom(source, true);
    struct Line {
        QString itemno, opis;
        Currency kol0, cena01, iznos01, cena02, iznos02, cena3;
    };
    std::vector<Line> lines;
    {
        // Ordered by iddok2 so that the copied lines keep the order of the source's own.
        auto rs = m_conn.query(Sql("select itemno, opis, kol0, cena01, iznos01, cena02, iznos02, cena3 from dok2"
                                   " where dokbroj1=? order by iddok2",
                                   {source}));
        while (rs.next())
            lines.push_back({rs.text(0), rs.text(1), rs.amount(2), rs.amount(3), rs.amount(4), rs.amount(5),
                             rs.amount(6), rs.amount(7)});
    }
    if (!Qvlez2.isActive())
        Qvlez2.open();
    Dataset& ds = Qvlez2;
    for (const Line& l : lines) {
        ds.append();
        if (ds.lastOperationAborted())
            break;
        // The values as the source holds them: no column's price rule runs.
        FieldSelection none(ds, {});
        F(ds, "itemno")->setAsString(l.itemno);
        F(ds, "opis")->setAsString(l.opis);
        F(ds, "kol0")->setAsCurrency(l.kol0);
        F(ds, "cena01")->setAsCurrency(l.cena01);
        F(ds, "iznos01")->setAsCurrency(l.iznos01);
        F(ds, "cena02")->setAsCurrency(l.cena02);
        F(ds, "iznos02")->setAsCurrency(l.iznos02);
        F(ds, "cena3")->setAsCurrency(l.cena3);
        ds.post();
    }
    // The lines go out before takeImportRows, which fills a tariff row only where the document's
    // lines have produced one.
    applyPending({&Qvlez2, &Qvlez1});
    takeImportRows(source);
    // The source's voucher marks the document too.
    const QString nalog = sourceHeader(m_conn, source)->nalog;
    // An empty voucher causes no second write of the header. Once it is set, renumberIncoming
    // refuses the document.
    if (!nalog.isEmpty())
        writeHeaderFields([&](Dataset& ds) { F(ds, "nalog")->setAsString(nalog); });
    return TakeOver::Done;
}

// ---------------------------------------------------------------- forming

QString Dm1Goods::formFromSource(const QString& source, bool intoNew)
{
    const data::Session s = m_shell.session();
    // The source must be a document of this session by its key and must be stored. An empty string
    // is the answer for every refusal in this method.
    if (!ownDocumentKey(source, s) || !sourceHeader(m_conn, source))
        return {};
    // With `intoNew` a header is made and filled from the source. Without it the open document
    // receives the lines and import rows, and its header fields are not copied here.
    if (intoNew) {
        const GuardVerdict v = headerInsertGuard(incomingGuardState());
        if (v.refused) {
            if (!v.status.isEmpty() && guardStatus)
                guardStatus(v.status);
            return {};
        }
        const NumberOffer offer = offerNumber(m_conn, s.kcg(), text(QMag_vl, "mag"), text(Qdok_vl, "dok"), s.userId);
        NewHeader h = incomingHeader();
        // The zero date until the source's date (of this year) replaces it.
        h.data = core::zeroDate();
        const CreatedHeader c = createHeader(m_conn, writer(), GuardedTab::Incoming, h, offer.broj, true);
        // Opened by the number createHeader returned, not by the offered one, so the two may
        // differ.
        reopenIncoming(c.broj);
        QNdok.close();
        QNdok.open();
        // A source dated 2023 formed in client-year 2024 passes false here, so the new header
        // keeps the zero date while partner, invoice and currency are still copied.
        copyHeaderFrom(source, sourceHeader(m_conn, source)->data.year() == s.godina);
    }
    if (!Qvlez1.isActive() || Qvlez1.isEmpty())
        return {};
    pasteIncoming(source, false);
    takeImportRows(source);
    return text(Qvlez1, "dokbroj1");
}

// ---------------------------------------------------------------- renumbering

Dm1Goods::Renumber Dm1Goods::renumberIncoming(const QString& typedTarget)
{
    if (!QList_vl.isActive() || QList_vl.isEmpty() || !Qvlez1.isActive() || Qvlez1.isEmpty())
        return Renumber::BadParameters;
    bool ok = false;
    // Spaces around the number are allowed; text that is no whole number, such as "15a", becomes 0
    // and is refused below together with negative targets.
    qint64 target = typedTarget.trimmed().toLongLong(&ok);
    if (!ok)
        target = 0;
    const qint64 broj = F(Qvlez1, "broj")->asLargeInt();
    const data::Session s = writer();
    // Refused as well are the document's own number, a document that has a voucher, and a user who
    // is not an administrator.
    if (broj <= 0 || target <= 0 || broj == target || !text(Qvlez1, "nalog").isEmpty() || !vlezSwitches.mozeNov
        || !s.rights.isAdministrator())
        return Renumber::BadParameters;
    // Pending lines and header are stored before the renumbering, which works on the stored
    // document by its key. The datasets are then reopened, and edits still pending would be tied
    // to the old number.
    applyPending({&Qvlez2});
    Qvlapdate();
    const QString key = text(Qvlez1, "dokbroj1");
    const Documents::Renumbered r =
        Documents(m_conn, documentRule(s, GuardedTab::Incoming, key, false)).renumberDocument(key, target);
    if (r == Documents::Renumbered::Exists) {
        // The target is taken, so the document is shown again under the number it kept.
        reopenIncoming(broj);
        return Renumber::Exists;
    }
    if (r == Documents::Renumbered::Missing)
        return Renumber::BadParameters;
    reopenIncoming(target);
    return Renumber::Done;
}

// ---------------------------------------------------------------- "Импорт ПЛТ 1"

Dm1Goods::Plt1Result Dm1Goods::importPlt1(const QString& path)
{
    // An unreadable file, another layout, client or kind, an unknown partner and a workbook
    // already imported are all dealt with before the first write. `imported` becomes true only at
    // the very end.
    Plt1Result out;
    const QString file = QFileInfo(path).fileName();
    const data::Session s = m_shell.session();
    Plt1Workbook book;
    try {
        book = readPlt1(path);
    } catch (const core::FileError& e) {
        out.problem = e.text();
        return out;
    }
    // Their current rows give the warehouse and document kind that every document of the workbook
    // gets.
    for (data::Query* q : {&QMag_vl, &Qdok_vl})
        if (!q->isActive())
            q->open();
    const int client = core::Settings::instance().value(QStringLiteral("goods.plt1_import_client"), QStringLiteral("2")).toInt();
    // A workbook that does not belong here comes back without a problem text, unlike the failures
    // that follow.
    if (!book.ofLayout || s.client != client || text(Qdok_vl, "dok") != u"prd")
        return out;
    // Every partner by its name in the client's partner group; the first
    // unknown name stops the workbook.
    std::map<QString, int> partners;
    for (const Plt1Row& r : book.rows) {
        // One query for each distinct name, however many rows carry it.
        if (partners.count(r.partner))
            continue;
        // When several partners share a name, the lowest firma is taken.
        auto rs = m_conn.query(
            Sql("select firma from firmi where (kn_fgr=?) and (fir_ime=?) order by firma limit 1", {s.kn_fgr(), r.partner}));
        if (!rs.next()) {
            out.problem = QStringLiteral("%1: %2").arg(file, r.partner);
            return out;
        }
        partners[r.partner] = rs.value(0).toInt();
    }
    data::ImportedFile seen{s.knig, s.client, kPlt1Import, contentHash(path), file};
    // An early answer, before open documents are saved; recordImported decides again inside the
    // transaction.
    if (data::wasImported(m_conn, seen)) {
        out.problem = QStringLiteral("%1: работната книга е веќе увезена").arg(file);
        return out;
    }
    // The rows of one partner, date and invoice make one document, in the
    // order the rows first name it; a row without a line makes none.
    using DocKey = std::tuple<int, QDate, QString>;
    // A vector and not a map, to keep first-seen order: rows for invoices A, B, A give two
    // documents, A with the lines of rows one and three, then B.
    std::vector<std::pair<DocKey, std::vector<std::pair<int, Plt1Line>>>> docs;
    for (const Plt1Row& r : book.rows) {
        const std::vector<Plt1Line> lines = plt1Lines(r);
        if (lines.empty())
            continue;
        const DocKey key{partners[r.partner], r.data, r.faktura};
        auto it = std::find_if(docs.begin(), docs.end(), [&](const auto& d) { return d.first == key; });
        if (it == docs.end()) {
            docs.emplace_back(key, std::vector<std::pair<int, Plt1Line>>{});
            it = std::prev(docs.end());
        }
        // The sheet row travels with each line for the progress text and the error message.
        for (const Plt1Line& l : lines)
            it->second.emplace_back(r.row, l);
    }

    // Must come before the transaction, whose first step cancels pending updates and would throw
    // away the user's unsaved edits.
    saveOpenDocuments();
    const bool wasImport = flagimport, wasTest = netestiraj;
    flagimport = true;
    netestiraj = true;
    // Puts back the former values rather than false, in case a caller had already raised the
    // flags.
    const auto restore = qScopeGuard([&] {
        flagimport = wasImport;
        netestiraj = wasTest;
    });
    const QString mag = text(QMag_vl, "mag");
    const QString dok = text(Qdok_vl, "dok");
    qint64 last = 0;
    try {
        // While the workbook is written its documents are opened by their
        // key, the incoming list read once at the end rather than again for
        // every document.
        Qvlez1.setMasterSource(nullptr);
        // Declared inside the try, so the link to the list is back before either the catch block
        // or the normal end calls reopenIncoming.
        const auto listed = qScopeGuard([this] { Qvlez1.setMasterSource(&DQList_vl); });
        auto openDocument = [this](const QString& dokbroj1) {
            // The previous document's pending lines and header are stored first, since the
            // datasets are about to be closed and pointed at another key.
            applyPending({&Qvlez2});
            Qvlapdate();
            Qvlez1.close();
            Qvlez1.setParam(QStringLiteral("dokbroj1"), dokbroj1);
            Qvlez1.open();
            Qvlez2.open();
        };
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // A run again after a conflict starts from what is stored.
            Qvlez2.cancelUpdates();
            Qvlez1.cancelUpdates();
            // Counted afresh on each run: if two documents were written before a conflict and the
            // second run writes three, the result says three, not five.
            out.documents = out.lines = 0;
            guardDocumentWrite(c, documentWriteRule(GuardedTab::Incoming, QString()), QString());
            // The record shares the transaction with the documents, so a workbook that fails
            // leaves no record and can be imported again. False means it was recorded since the
            // check above.
            if (!data::recordImported(c, seen))
                throw core::KovraError(QStringLiteral("%1: работната книга е веќе увезена").arg(file));
            for (const auto& [key, lines] : docs) {
                const int firma = std::get<0>(key);
                const QDate date = std::get<1>(key);
                const QString faktura = std::get<2>(key);
                qint64 broj = 0;
                QString dokbroj1;
                {
                    // A stored document of the same warehouse, kind, partner, date and invoice
                    // receives the lines after those it has; the lowest number wins if there are
                    // several.
                    auto found = c.query(Sql("select broj, dokbroj1 from dok1 where (kcg=?) and (mag=?) and (dok=?)"
                                             " and (firma=?) and (data=?) and (faktura=?) order by broj limit 1",
                                             {s.kcg(), mag, dok, firma, date, faktura}));
                    if (found.next()) {
                        broj = found.value(0).toLongLong();
                        dokbroj1 = found.text(1);
                    }
                }
                // The header of a found document needs no writing of these fields, as they are
                // what it was found by.
                if (!dokbroj1.isEmpty()) {
                    last = broj;
                    openDocument(dokbroj1);
                } else {
                    const NumberOffer offer = offerNumber(c, s.kcg(), mag, dok, s.userId);
                    const CreatedHeader h =
                        createHeader(c, writer(), GuardedTab::Incoming, incomingHeader(), offer.broj, true);
                    last = h.broj;
                    openDocument(h.dokbroj1);
                    // Its partner, date and invoice go out with the totals,
                    // in one write of the header: the program's own, past
                    // the edit guard.
                    doz1 = true;
                    const auto lower = qScopeGuard([this] { doz1 = false; });
                    Qvlez1.edit();
                    if (Qvlez1.lastOperationAborted())
                        throw core::KovraError(QStringLiteral("%1: документот не може да се менува").arg(file));
                    F(Qvlez1, "firma")->setAsInteger(firma);
                    F(Qvlez1, "data")->setAsDate(date);
                    F(Qvlez1, "faktura")->setAsString(faktura);
                    Qvlez1.post();
                }
                {
                    m_bulkLines = true;
                    const auto done = qScopeGuard([this] { m_bulkLines = false; });
                    FieldSelection none(Qvlez2, {});
                    for (const auto& [row, l] : lines) {
                        Qvlez2.append();
                        if (Qvlez2.lastOperationAborted())
                            throw core::KovraError(QStringLiteral("%1, ред %2: документот не може да се менува").arg(file).arg(row));
                        F(Qvlez2, "itemno")->setAsString(l.itemno);
                        // The quantity is 1, so each amount equals its price: a cena3 of 120 gives
                        // iznos3 120. With another quantity the iznos fields would have to be
                        // multiplied out, as the empty field selection keeps the price rules from
                        // running.
                        F(Qvlez2, "kol0")->setAsCurrency(Currency::fromUnits(1));
                        F(Qvlez2, "cena3")->setAsCurrency(l.cena3);
                        F(Qvlez2, "iznos3")->setAsCurrency(l.cena3);
                        F(Qvlez2, "cena02")->setAsCurrency(l.cena02);
                        F(Qvlez2, "iznos02")->setAsCurrency(l.cena02);
                        F(Qvlez2, "cena01")->setAsCurrency(l.cena01);
                        F(Qvlez2, "iznos01")->setAsCurrency(l.cena01);
                        F(Qvlez2, "cena2")->setAsCurrency(l.cena02);
                        F(Qvlez2, "iznos2")->setAsCurrency(l.cena02);
                        F(Qvlez2, "cena1")->setAsCurrency(l.cena01);
                        F(Qvlez2, "iznos1")->setAsCurrency(l.cena01);
                        Qvlez2.post();
                        ++out.lines;
                        if (plt1Progress)
                            plt1Progress(QStringLiteral("%1: %2").arg(file).arg(row));
                    }
                }
                // Lines first, then the totals over them, then the header, which carries the
                // totals together with any partner, date and invoice posted above.
                applyIncomingLines();
                QVlez2_total();
                Qvlapdate();
                ++out.documents;
            }
        });
    } catch (...) {
        // Nothing of the workbook stays: the datasets show what is stored.
        Qvlez2.cancelUpdates();
        Qvlez1.cancelUpdates();
        reopenIncoming(0);
        // Rethrown to sort it by type once the datasets are restored: a KovraError becomes the
        // problem text, and anything else goes on to the caller.
        try {
            throw;
        } catch (const core::KovraError& e) {
            out.problem = e.text();
            return out;
        }
    }
    // Shows the last document written, or passes 0 when no row of the workbook gave a line.
    reopenIncoming(last);
    QNdok.close();
    QNdok.open();
    out.imported = true;
    return out;
}

} // namespace kovra::goods
