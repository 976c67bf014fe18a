// Sales of outside point-of-sale programs booked as issues: a fuel station's
// cash sales per shift into cash dispatch notes, its sales to partners one
// invoice each, and a cash register's receipts as lines of the day's cash
// dispatch note. Each booking is one transaction through the issue rules.

#include "sales/dm1_sales.h"
#include "ui/dialogs.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "data/guard.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "goods/items/items.h"
#include "ledger/masters/firmi.h"
#include "shell/dm1shell.h"

#include <QScopeGuard>

namespace kovra::sales {

using core::Currency;
using data::F;
using data::FieldSelection;
using data::Query;
using data::Sql;
using data::editing;
using data::hasRows;
using data::startEdit;
using data::text;

namespace {

// These codes are matched against the dok column of dok1. bookingUnit makes the code current in
// Qdok_iz, and openBookingDocument numbers a new document by that same current kind, so both have
// to agree within one booking.
const QString kCashNote = QStringLiteral("is2k");
const QString kInvoice = QStringLiteral("isk");

// The label doubles as search key: shift 2 gives "SMENA 2", stored in orderno and looked up there
// on the next read of the same date. With another wording, shifts already booked would no longer
// be found and would get a second note.
QString shiftText(int smena) { return QStringLiteral("SMENA %1").arg(smena); }

} // namespace

// Runs fill as one transaction on the outgoing tab's own queries and returns the keys of the
// document it left current. A refusal, raised by fill as BookingAborted, comes back as an empty
// Booked; any other exception reaches the caller after the view is restored.
Dm1Sales::Booked Dm1Sales::bookingUnit(const QString& dok, const std::function<void(data::Connection&)>& fill)
{
    Query& list = m_goods.QList_iz;
    Query& h = m_goods.Qizlez1;
    Query& lines = m_goods.Qizlez2;
    // What the operator had open is posted and applied before the transaction starts, so it does
    // not become part of the booking.
    if (lines.isActive() && editing(lines))
        lines.post();
    applyIssueLines();
    Qizapdate();
    for (Query* q : {&m_goods.Qmag_iz, &m_goods.Qdok_iz})
        if (!q->isActive())
            q->open();
    // The kind made current in the outgoing warehouse's list.
    if (text(m_goods.Qdok_iz, "dok") != dok) {
        m_goods.postavi_dokument(2, text(m_goods.Qmag_iz, "mag"), dok, 0, 0);
        // The switch is judged by reading the current kind again. At this point no flag has been
        // raised yet, so the early return has nothing to restore.
        if (text(m_goods.Qdok_iz, "dok") != dok) {
            // Nothing can be booked: said once, not passed over in silence.
            ui::dialogs().message(QStringLiteral("Магацинот %1 нема вид на документ %2: продажбата не е книжена")
                                      .arg(text(m_goods.Qmag_iz, "mag"), dok));
            return {};
        }
    }
    // Outside sales carry no stock dialogs, and an item the program does not
    // know is the operator's to add later.
    const bool wasTest = m_goods.netestiraj, wasImport = m_goods.flagimport;
    const goods::Dm1Goods::TabSwitches wasSwitches = m_goods.izlezSwitches;
    m_goods.netestiraj = true;
    m_goods.flagimport = true;
    // "Може нов" ticked (which ticks "Може промени") for the booking.
    m_goods.izlezSwitches = {true, true};
    // Puts back the values found on entry instead of plain false, since a caller may have raised
    // them already. As a scope guard it also runs when the booking leaves by an exception.
    const auto lower = qScopeGuard([&] {
        m_goods.netestiraj = wasTest;
        m_goods.flagimport = wasImport;
        m_goods.izlezSwitches = wasSwitches;
    });
    // The number of the document in view, to return to after a failed or repeated attempt; 0
    // stands for an empty list.
    const qint64 was = hasRows(list) ? F(list, "broj")->asLargeInt() : 0;
    // The order matters: reopenIssue applies pending lines and header before it closes the
    // queries, so restoreIssue has to run first or the rows of the failed attempt would be written
    // after all.
    auto backToStored = [&] {
        restoreIssue();
        reopenIssue(was);
    };
    Booked out;
    // The transaction body can run more than once. From the second run on, the queries still hold
    // the previous attempt's rows, so they go back to the stored state and the result is cleared
    // before fill starts over.
    int attempt = 0;
    try {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            if (attempt++ > 0)
                backToStored();
            out = {};
            fill(c);
            if (editing(lines))
                lines.post();
            // A refused dataset operation is reported by this flag, so it is turned into an
            // exception here; otherwise the unit would go on and commit without the line.
            if (lines.lastOperationAborted())
                throw BookingAborted();
            applyIssueLines();
            Qizapdate();
            // Read after lines and header are applied, so the caller gets the keys of the document
            // as written.
            out.broj = F(h, "broj")->asLargeInt();
            out.iddok1 = F(h, "iddok1")->asLargeInt();
            out.dokbroj1 = text(h, "dokbroj1");
        });
    } catch (const BookingAborted&) {
        // A refusal is an expected outcome: the view returns to the earlier document and the
        // caller recognises the failure by the empty result.
        backToStored();
        return {};
    } catch (...) {
        backToStored();
        throw;
    }
    return out;
}

// Makes the document selected by find current and locked, or creates it and lets newHeader fill
// it. find must return iddok1 and dokbroj1 in that order, as they are read by position. Qmag_iz
// and Qdok_iz must be open on the right warehouse and kind, which bookingUnit sees to. Failure is
// reported by BookingAborted.
void Dm1Sales::openBookingDocument(data::Connection& c, const data::Sql& find,
                                   const std::function<void(data::Dataset&)>& newHeader)
{
    Query& h = m_goods.Qizlez1;
    qint64 iddok1 = 0;
    QString key;
    {
        // The block ends the result set before showIssue and the lock run further queries.
        auto rs = c.query(find);
        if (rs.next()) {
            iddok1 = rs.value(0).toLongLong();
            key = rs.text(1);
        }
    }
    if (iddok1 > 0) {
        showIssue(iddok1);
        // showIssue does not tell whether it found the row, so the header's own iddok1 is
        // compared. Without this, a document absent from the list would leave another one current
        // and the lines would go there. An empty dokbroj1 from the lock also ends the booking.
        if (!hasRows(h) || F(h, "iddok1")->asLargeInt() != iddok1 || lockIssueHeader(c, key).dokbroj1.isEmpty())
            throw BookingAborted();
        if (!m_goods.Qizlez2.isActive())
            m_goods.Qizlez2.open();
        return;
    }
    const data::Session s = m_shell.scope();
    qint64 next = 1;
    {
        // One above the highest number of this warehouse and kind under the current kcg: 41 gives
        // 42, and no document at all gives 1. It is a proposal; appendIssue claims the number
        // under its lock.
        auto rs = c.query(Sql("select coalesce(max(broj),0)+1 from dok1 where (kcg=?) and (mag=?) and (dok=?)",
                              {s.kcg(), text(m_goods.Qmag_iz, "mag"), text(m_goods.Qdok_iz, "dok")}));
        if (rs.next())
            next = rs.value(0).toLongLong();
    }
    // appendIssue returns 0 when the number is taken or the insert refused.
    if (appendIssue(next, true) == 0 || !hasRows(h) || !startEdit(h))
        throw BookingAborted();
    // newHeader must set the fields that the caller's find tests, or the next booking would miss
    // this document and create another.
    newHeader(h);
    h.post();
    if (h.lastOperationAborted())
        throw BookingAborted();
    Qizapdate();
    if (!m_goods.Qizlez2.isActive())
        m_goods.Qizlez2.open();
}

// Adds one posted line to the current document. The item goes in first and the prices after the
// quantity, so the given prices stand over anything the earlier changes may fill in. An empty opis
// leaves the field as the new row has it.
void Dm1Sales::appendBookedLine(const QString& itemno, Currency kol0, Currency cena02, Currency staracena,
                                const QString& opis)
{
    Query& lines = m_goods.Qizlez2;
    lines.append();
    if (lines.lastOperationAborted())
        throw BookingAborted();
    {
        // The selection holds until the end of the block, so it is gone before setBookedQuantity
        // makes its own.
        FieldSelection none(lines, QString());
        F(lines, "itemno")->setAsString(itemno);
        if (!opis.isEmpty())
            F(lines, "opis")->setAsString(opis);
    }
    setBookedQuantity(kol0);
    {
        FieldSelection priceColumn(lines, QStringLiteral("cena02"));
        F(lines, "cena02")->setAsCurrency(cena02);
    }
    FieldSelection none(lines, QString());
    F(lines, "staracena")->setAsCurrency(staracena);
    lines.post();
    if (lines.lastOperationAborted())
        throw BookingAborted();
}

// Works on a freshly appended row as well as on a stored one, which is put into edit first. The
// row stays in edit: posting it and checking the result is left to the caller.
void Dm1Sales::setBookedQuantity(Currency kol0)
{
    Query& lines = m_goods.Qizlez2;
    if (!editing(lines) && !startEdit(lines))
        throw BookingAborted();
    FieldSelection quantityColumn(lines, QStringLiteral("kol0"));
    F(lines, "kol0")->setAsCurrency(kol0);
}

// Books a shift so that reading the same export again gives the same note. The date and the shift
// label identify the document, stored quantities are set to 0, and the export's lines are then
// matched to them or appended.
Dm1Sales::Booked Dm1Sales::bookShift(const ShiftSales& shift, QDate data)
{
    const data::Session s = m_shell.scope();
    const QString label = shiftText(shift.smena);
    return bookingUnit(kCashNote, [&](data::Connection& c) {
        Query& h = m_goods.Qizlez1;
        Query& lines = m_goods.Qizlez2;
        openBookingDocument(c,
                            Sql("select iddok1, dokbroj1 from dok1 where (kcg=?) and (mag=?) and (dok=?) and (data=?)"
                                " and (orderno=?) order by broj limit 1",
                                {s.kcg(), text(m_goods.Qmag_iz, "mag"), kCashNote, data, label}),
                            [&](data::Dataset& ds) {
                                F(ds, "data")->setAsDate(data);
                                F(ds, "datafak")->setAsString(label);
                                F(ds, "orderno")->setAsString(label);
                            });
        // The items' list price of the warehouse's price group follows the
        // price the station sold at.
        const int group =
            c.scalar(Sql("select cgrupa from mag where cmag=?", {goods::cmag(s.knig, s.client, text(m_goods.Qmag_iz, "mag"))}))
                .toInt();
        // The group becomes part of a column name, so the range keeps the SQL to cena0 through
        // cena5; group 3 updates cena3. Outside the range the list prices stay as they are and the
        // booking continues.
        if (group >= 0 && group <= 5) {
            data::guardWrite(c, goods::itemRule(m_shell.session()));
            const QString column = QStringLiteral("cena%1").arg(group);
            // The last condition leaves items already at this price untouched.
            for (const ShiftLine& l : shift.lines)
                c.exec(Sql(QStringLiteral("update parts set %1=? where (citemno=?) and (%1<>?)").arg(column),
                           {QVariant::fromValue(l.prava_cena), s.citemno(l.itemno), QVariant::fromValue(l.prava_cena)}));
        }
        // Lines the export no longer holds keep quantity 0: a second read
        // of the same day replaces the quantities instead of adding to them.
        const int stored = lines.rowCount();
        for (int r = 0; r < stored; ++r) {
            lines.setCurrentRow(r);
            if (F(lines, "kol0")->asCurrency() == Currency())
                continue;
            setBookedQuantity(Currency());
            lines.post();
            if (lines.lastOperationAborted())
                throw BookingAborted();
        }
        // A line matches on item and both prices, so an item sold at 70 and later at 72 keeps two
        // lines. Example: the note holds A 10 and B 4, the new export holds A 12 alone; both were
        // set to 0 above, A becomes 12 and B stays at 0.
        for (const ShiftLine& l : shift.lines) {
            int found = -1;
            for (int r = 0; r < lines.rowCount() && found < 0; ++r) {
                lines.setCurrentRow(r);
                if (text(lines, "itemno") == l.itemno && F(lines, "cena02")->asCurrency() == l.cena
                    && F(lines, "staracena")->asCurrency() == l.prava_cena)
                    found = r;
            }
            if (found < 0) {
                appendBookedLine(l.itemno, l.kol, l.cena, l.prava_cena, QString());
                continue;
            }
            lines.setCurrentRow(found);
            setBookedQuantity(l.kol);
            lines.post();
            if (lines.lastOperationAborted())
                throw BookingAborted();
        }
        applyIssueLines();
        Qizapdate();
        // The shift's card payments ("Viza").
        if (!startEdit(h))
            throw BookingAborted();
        F(h, "tros3")->setAsCurrency(Currency::fromUnits(shift.card));
        // Posted here and written by the closing Qizapdate of bookingUnit.
        h.post();
        if (h.lastOperationAborted())
            throw BookingAborted();
    });
}

// Returns the ids of sales that have an invoice on this date in the current warehouse, read back
// from orderno, where bookSaleInvoice stores them.
QList<qint64> Dm1Sales::invoicedSales(QDate data)
{
    QList<qint64> out;
    const data::Session s = m_shell.scope();
    if (!m_goods.Qmag_iz.isActive())
        m_goods.Qmag_iz.open();
    auto rs = m_conn.query(Sql("select orderno from dok1 where (kcg=?) and (mag=?) and (dok=?) and (data=?)"
                               " and (orderno<>'') order by orderno",
                               {s.kcg(), text(m_goods.Qmag_iz, "mag"), kInvoice, data}));
    while (rs.next()) {
        bool ok = false;
        const qint64 id = rs.text(0).trimmed().toLongLong(&ok);
        // An orderno that is not a whole number does not come from a sale id and is skipped.
        if (ok)
            out << id;
    }
    return out;
}

// Finds a partner by maticna within the current kn_fgr; of several, the lowest firma is taken. The
// name serves a new partner and does not change an existing one. 0 means none was found and none
// created.
int Dm1Sales::partnerByRegistry(qint64 maticna, const QString& name, bool create)
{
    const data::Session s = m_shell.session();
    {
        auto rs = m_conn.query(
            Sql("select firma from firmi where (kn_fgr=?) and (maticna=?) order by firma limit 1", {s.kn_fgr(), maticna}));
        if (rs.next())
            return rs.value(0).toInt();
    }
    if (!create)
        return 0;
    ledger::PartnerRegister partners(m_conn, s);
    partners.setEditGate(true);
    const ledger::PartnerResult r =
        partners.novaFirma({{QStringLiteral("maticna"), maticna}, {QStringLiteral("fir_ime"), name}});
    return r.ok ? r.firma : 0;
}

Dm1Sales::Booked Dm1Sales::bookSaleInvoice(const OutsideSale& sale, int firma, QDate data, const QString& datafak)
{
    const data::Session s = m_shell.scope();
    return bookingUnit(kInvoice, [&](data::Connection& c) {
        // A sale already invoiced is never invoiced again.
        openBookingDocument(c,
                            Sql("select iddok1, dokbroj1 from dok1 where (kcg=?) and (mag=?) and (dok=?) and (data=?)"
                                " and (orderno=?) order by broj limit 1",
                                {s.kcg(), text(m_goods.Qmag_iz, "mag"), kInvoice, data, QString::number(sale.id)}),
                            [&](data::Dataset& ds) {
                                F(ds, "data")->setAsDate(data);
                                F(ds, "firma")->setAsInteger(firma);
                                F(ds, "orderno")->setAsString(QString::number(sale.id));
                                F(ds, "datafak")->setAsString(datafak);
                            });
        // A found document counts as invoiced once it has a line. An empty one is taken over with
        // its header as stored, because newHeader runs for new documents alone.
        if (m_goods.Qizlez2.rowCount() > 0)
            throw BookingAborted();
        // A document that already has an invoice number keeps it, and nextInvoice is not called.
        // If no number can be had, the whole unit is dropped, so no invoice is booked without one.
        if (F(m_goods.Qizlez1, "nfakt")->asLargeInt() == 0 && nextInvoice() == 0)
            throw BookingAborted();
        appendBookedLine(sale.itemno, sale.kol, sale.cena, sale.prava_cena, QString());
    });
}

// Unlike bookShift, the search ignores orderno and takes the lowest numbered note of the date.
// Each call appends a line and does not look for an earlier booking of the receipt, so the caller
// must pass a receipt once.
Dm1Sales::Booked Dm1Sales::bookReceiptLine(const OutsideSale& sale)
{
    const data::Session s = m_shell.scope();
    return bookingUnit(kCashNote, [&](data::Connection& c) {
        openBookingDocument(c,
                            Sql("select iddok1, dokbroj1 from dok1 where (kcg=?) and (mag=?) and (dok=?) and (data=?)"
                                " order by broj limit 1",
                                {s.kcg(), text(m_goods.Qmag_iz, "mag"), kCashNote, sale.data}),
                            [&](data::Dataset& ds) { F(ds, "data")->setAsDate(sale.data); });
        appendBookedLine(sale.itemno, sale.kol, sale.cena, sale.prava_cena, sale.fir_ime);
    });
}

// Acts on the line that is current, so the caller must have moved to the receipt's line first.
// False means there was no line or the removal was refused.
bool Dm1Sales::removeReceiptLine()
{
    Query& lines = m_goods.Qizlez2;
    if (!hasRows(lines))
        return false;
    if (editing(lines))
        lines.post();
    lines.remove();
    if (lines.lastOperationAborted())
        return false;
    applyIssueLines();
    Qizapdate();
    return true;
}

} // namespace kovra::sales
