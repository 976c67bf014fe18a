// The transfer-note workbooks booked as prePP documents: the summary of
// another program's sales documents (a document a row) and the item list
// of one transfer (the current document's lines). Each workbook is read
// and checked whole first and written in one transaction through the issue
// rules; the same workbook is never taken twice.

#include "sales/dm1_sales.h"

#include "core/errors.h"
#include "core/settings.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "data/importedfiles.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/items/items.h"
#include "sales/transfernotes.h"
#include "shell/dm1shell.h"

#include <QFile>
#include <QFileInfo>

#include <map>

namespace kovra::sales {

using core::Currency;
using data::F;
using data::FieldSelection;
using data::Query;
using data::Sql;
using data::hasRows;
using data::text;

namespace {

// Both imports book under this kind, and transferWanted() demands that it be the kind currently
// chosen.
const QString kTransferKind = QStringLiteral("prePP");

} // namespace

// The common gate of both imports. False with a problem means the file could not be read; false
// with skipped means the workbook is not meant for this place; true lets the import go on, with
// bytes holding the file's content for the check against a second import.
bool Dm1Sales::transferWanted(const QString& path, const std::function<bool()>& read, const char* clientKey,
                              const char* fallback, QByteArray& bytes, TransferResult& out)
{
    bool ofLayout = false;
    try {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw core::FileError(QStringLiteral("Датотеката не може да се прочита"), path);
        bytes = f.readAll();
        // The reader runs inside the try, so a FileError it raises also ends as text in problem.
        // Errors of other types pass on to the caller.
        ofLayout = read();
    } catch (const core::FileError& e) {
        out.problem = e.text();
        return false;
    }
    for (Query* q : {&m_goods.Qmag_iz, &m_goods.Qdok_iz})
        if (!q->isActive())
            q->open();
    // The client allowed to import comes from the settings, with the caller's fallback when the
    // key is absent.
    const int client = core::Settings::instance().value(QLatin1String(clientKey), QLatin1String(fallback)).toInt();
    // A wrong layout, another client or another document kind is no error: the result is only
    // marked as skipped, with no message.
    out.skipped = !ofLayout || m_shell.scope().client != client || text(m_goods.Qdok_iz, "dok") != kTransferKind;
    return !out.skipped;
}

// Adds one line worth the given amount, booked as quantity 1 at that price: 850 becomes 1 at 850.
// It needs an open document and must run inside a booking unit, since it reports refusal by
// throwing BookingAborted.
void Dm1Sales::appendTransferLine(const QString& itemno, Currency amount)
{
    Query& lines = m_goods.Qizlez2;
    lines.append();
    if (lines.lastOperationAborted())
        throw BookingAborted();
    {
        FieldSelection none(lines, QString());
        F(lines, "itemno")->setAsString(itemno);
    }
    setBookedQuantity(Currency::fromUnits(1));
    {
        FieldSelection priceColumn(lines, QStringLiteral("cena02"));
        F(lines, "cena02")->setAsCurrency(amount);
    }
    // The amounts are written after item, quantity and price, with no column selected, so that the
    // given amount stands in all five fields when the line is posted.
    FieldSelection none(lines, QString());
    for (const char* name : {"iznos02", "cena_m1", "pobaruva_m1", "cena_m2", "dolguva_m2"})
        F(lines, name)->setAsCurrency(amount);
    lines.post();
    if (lines.lastOperationAborted())
        throw BookingAborted();
}

// Books each row of the summary as its own document. Partners and the earlier-import check come
// first, outside the unit, so a bad workbook is reported before anything is written.
Dm1Sales::TransferResult Dm1Sales::importTransferSummary(const QString& path)
{
    TransferResult out;
    const QString file = QFileInfo(path).fileName();
    TransferSummary book;
    QByteArray bytes;
    if (!transferWanted(path, [&] { return (book = readTransferSummary(path)).ofLayout; },
                        "sales.transfer_summary_client", "2", bytes, out))
        return out;
    const data::Session s = m_shell.session();
    // Every partner by its exact name before anything is written; the
    // second warehouse is the client's warehouse of that partner.
    std::map<QString, std::pair<int, QString>> partners;
    for (const TransferRow& r : std::as_const(book.rows)) {
        // A partner named in many rows is looked up once, and the booking loop later relies on an
        // entry for each name.
        if (partners.count(r.partner))
            continue;
        // If several partners share the name, the one with the lowest number is taken, so repeated
        // runs choose the same one.
        const QVariant found = m_conn.scalar(
            Sql("select firma from firmi where (kn_fgr=?) and (fir_ime=?) order by firma limit 1", {s.kn_fgr(), r.partner}));
        if (!found.isValid()) {
            out.problem = QStringLiteral("%1, ред %2, колона H: партнерот \"%3\" не постои").arg(file).arg(r.row).arg(r.partner);
            return out;
        }
        const int firma = found.toInt();
        const QVariant mag = m_conn.scalar(Sql("select mag from mag where (knig=?) and (client=?) and (firma=?) order by mag limit 1",
                                               {s.knig, s.client, firma}));
        // A partner without a warehouse is not an error; its documents get an empty mag2.
        partners[r.partner] = {firma, mag.isValid() ? mag.toString() : QString()};
    }
    const data::ImportedFile seen = data::yearImport(s, QStringLiteral("sales.transfer_summary"), bytes, file);
    // This early test spares the work of a booking bound to fail. The one that counts is
    // recordImported() inside the unit.
    if (data::wasImported(m_conn, seen)) {
        out.problem = data::alreadyImported(file);
        return out;
    }
    const QString mag = text(m_goods.Qmag_iz, "mag");
    int documents = 0, lines = 0;
    // Set once every row went through: a booking refused on its way (the
    // first document's header or line) writes nothing and says so.
    bool filled = false;
    const Booked booked = bookingUnit(kTransferKind, [&](data::Connection& c) {
        documents = lines = 0;
        filled = false;
        // The import is recorded in the same unit as the documents, so a booking that fails leaves
        // no record and the workbook can be tried again.
        if (!data::recordImported(c, seen))
            throw core::KovraError(data::alreadyImported(file));
        for (const TransferRow& r : std::as_const(book.rows)) {
            const int firma = partners[r.partner].first;
            const QString mag2 = partners[r.partner].second;
            // A row whose document already exists, with the same warehouses, date and faktura, is
            // passed over. This covers a changed workbook that repeats rows of an earlier one.
            if (c.scalar(Sql("select iddok1 from dok1 where (kcg=?) and (mag=?) and (dok=?) and (mag2=?)"
                             " and (data=?) and (faktura=?) limit 1",
                             {s.kcg(), mag, kTransferKind, mag2, r.data, r.faktura}))
                    .isValid())
                continue;
            // No document is looked for: the row makes a new one.
            openBookingDocument(c, Sql("select iddok1, dokbroj1 from dok1 where 1=0"), [&](data::Dataset& ds) {
                F(ds, "firma")->setAsInteger(firma);
                F(ds, "data")->setAsDate(r.data);
                F(ds, "faktura")->setAsString(r.faktura);
                F(ds, "datafak")->setAsString(r.faktura);
                F(ds, "mag2")->setAsString(mag2);
            });
            for (const TransferLine& l : transferLines(r)) {
                appendTransferLine(l.itemno, l.amount);
                ++lines;
            }
            // Lines and header are applied before the next row opens another document in the same
            // datasets.
            applyIssueLines();
            Qizapdate();
            ++documents;
            if (transferProgress)
                transferProgress(QStringLiteral("%1: %2").arg(file).arg(r.row));
        }
        filled = true;
    });
    // When every row was already booked, filled is true while broj and documents are 0: that is
    // success with no documents. An abort leaves filled false and gives the message.
    if (!filled || (booked.broj == 0 && documents > 0))
        out.problem = QStringLiteral("%1: документите не се запишани").arg(file);
    else {
        out.documents = documents;
        out.lines = lines;
    }
    return out;
}

// Fills the current, still empty document with the items of one workbook. Unlike the summary
// import it makes no document, so one must be open beforehand.
Dm1Sales::TransferResult Dm1Sales::importTransferItems(const QString& path)
{
    TransferResult out;
    const QString file = QFileInfo(path).fileName();
    TransferItems list;
    QByteArray bytes;
    if (!transferWanted(path, [&] { return (list = readTransferItems(path)).ofLayout; }, "sales.transfer_items_client",
                        "16", bytes, out))
        return out;
    const data::Session s = m_shell.session();
    Query& h = m_goods.Qizlez1;
    Query& lines = m_goods.Qizlez2;
    const QString dokbroj1 = text(h, "dokbroj1");
    // Any row at all refuses the import, even one without an item.
    if (dokbroj1.isEmpty() || !text(lines, "itemno").isEmpty() || lines.rowCount() > 0) {
        out.problem = kTransferNotEmpty;
        return out;
    }
    const data::ImportedFile seen = data::yearImport(s, QStringLiteral("sales.transfer_items"), bytes, file);
    if (data::wasImported(m_conn, seen)) {
        out.problem = data::alreadyImported(file);
        return out;
    }
    const goods::ItemRegister items(m_conn, s);
    int added = 0;
    const Booked booked = bookingUnit(kTransferKind, [&](data::Connection& c) {
        added = 0;
        // The key was read before the unit, so the header is locked again by that key to make sure
        // the document is still there.
        if (lockIssueHeader(c, dokbroj1).dokbroj1.isEmpty())
            throw BookingAborted();
        if (!data::recordImported(c, seen))
            throw core::KovraError(data::alreadyImported(file));
        // All items go into the register before the first line is written, so each line finds its
        // item when itemno is set.
        for (const TransferItem& i : std::as_const(list.items))
            items.takeOver(c, {i.itemno, i.opis, i.cena1, QStringLiteral("000")});
        for (const TransferItem& i : std::as_const(list.items)) {
            lines.append();
            if (lines.lastOperationAborted())
                throw BookingAborted();
            {
                FieldSelection none(lines, QString());
                F(lines, "itemno")->setAsString(i.itemno);
            }
            setBookedQuantity(i.kol0);
            lines.post();
            if (lines.lastOperationAborted())
                throw BookingAborted();
            // The count is kept apart and reaches the result only after the unit has succeeded.
            ++added;
            if (transferProgress)
                transferProgress(QStringLiteral("%1: %2").arg(file).arg(i.row));
        }
    });
    if (booked.broj == 0)
        out.problem = QStringLiteral("%1: ставките не се запишани").arg(file);
    else {
        out.documents = 1;
        out.lines = added;
    }
    return out;
}

} // namespace kovra::sales
