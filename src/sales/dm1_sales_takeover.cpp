// Issues built from data that already exists: another document of the
// tenant, the linked client's document, a shop's order, the warehouse's
// stock and the shrinkage allowance of what it received; and a document
// moved to another number. Each take-over is one transaction through the
// issue rules.

#include "sales/dm1_sales.h"

#include "core/formats.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "goods/documents.h"
#include "goods/takeover/takeover.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QScopeGuard>

#include <map>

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

// The mask keeps at most four decimals and drops trailing zeros, so 2.5000 reads "2.5" and 120
// reads "120" in the line texts of shrinkage().
QString plainNumber(Currency v) { return core::formatFloat(QStringLiteral("0.####"), v); }

} // namespace

// Only the connection, the statement and the read-only mode are set here. The query stays closed
// until openShopOrders() gives values to :kcg, :kcg2 and :mag.
void Dm1Sales::setUpTakeOver()
{
    // The shops' open orders into the outgoing warehouse: the client-year's
    // and the linked client's of the same year.
    Qprofnar2.setObjectName(QStringLiteral("Qprofnar2"));
    Qprofnar2.setConnection(&m_conn);
    // %1 becomes the marker mesto and %2 the name of the key parameter. takeShopOrder() reads
    // mesto to choose the kind of issue, and fl5=0 is what drops an order from the list once that
    // method has set its fl5 to 1.
    const QString part = QStringLiteral(
        "select iddok1, dokbroj1, broj, data, mag2, firma, fl5, %1 as mesto from dok1"
        " where (kcg=%2) and (dok='pormp') and (mag=:mag) and (fl4=1) and (fl5=0)");
    // The order by stands after the second select and so sorts the whole union, mixing own and
    // linked orders by date, shop and number.
    Qprofnar2.setSql(QStringList{part.arg(QStringLiteral("1"), QStringLiteral(":kcg")), QStringLiteral("union all"),
                                 part.arg(QStringLiteral("2"), QStringLiteral(":kcg2")),
                                 QStringLiteral("order by data, mag2, broj")});
    // The mark on a taken order is written through goods::Documents, so this dataset has nothing
    // to post.
    Qprofnar2.setReadOnly(true);
}

// Looks the document up by its key alone, with no test of client or year; callers settle
// beforehand whose key it is. Nothing comes back when the key has no header.
std::optional<Dm1Sales::SourceHeader> Dm1Sales::sourceHeader(const QString& dokbroj1)
{
    auto rs = m_conn.query(Sql("select data, dfak, firma, dval, nfakt, svaluta, nalog, kurs from dok1 where dokbroj1=?",
                               {dokbroj1}));
    if (!rs.next())
        return std::nullopt;
    // SourceHeader is filled by position, so the select list, the value indexes and the order of
    // its fields must change together.
    return SourceHeader{rs.value(0).toDate(), rs.value(1).toDate(), rs.value(2).toInt(), rs.value(3).toInt(),
                        rs.value(4).toLongLong(), rs.text(5), rs.text(6), rs.amount(7)};
}

// Gives the number a take-over should be booked under: 1 for an empty list, the last document's
// own number when that document is still unused, otherwise the next one. It reads the last row as
// the highest number, so it depends on the order of QList_iz.
qint64 Dm1Sales::takeOverNumber()
{
    Query& list = m_goods.QList_iz;
    // A list that is already open is read again, so that documents added since it was opened count
    // towards the number.
    if (list.isActive())
        list.refresh();
    else
        list.open();
    if (list.isEmpty())
        return 1;
    list.last();
    const qint64 last = F(list, "broj")->asLargeInt();
    int count = 0, items = 0;
    {
        // The comparison itemno<>'' yields 1 or 0, so the sum counts the lines that name an item.
        // With no lines the sum is null and reads as 0.
        auto rs = m_conn.query(Sql("select count(*), sum(itemno<>'') from dok2 where dokbroj1=?",
                                   {text(list, "dokbroj1")}));
        if (rs.next()) {
            count = rs.value(0).toInt();
            items = rs.value(1).toInt();
        }
    }
    QString owner;
    {
        auto rs = m_conn.query(Sql("select user_id from dok1 where dokbroj1=?", {text(list, "dokbroj1")}));
        if (rs.next())
            owner = rs.text(0);
    }
    // With last number 57, a document without lines gives 57 whoever owns it. A single line
    // without an item gives 57 only if the session's user owns the document, because another user
    // may just be starting on it. Anything else gives 58.
    if (count == 0 || (count == 1 && items == 0 && owner == m_shell.session().userId))
        return last;
    return last + 1;
}

// Copies the lines of another document into a new issue, with its header fields, or onto the
// current issue, whose header stays as it is. Returns the number of lines taken, 0 for a source
// without lines, and -1 when nothing was booked.
int Dm1Sales::takeOverSource(const QString& source, bool intoNew)
{
    const data::Session s = m_shell.session();
    // This has to come before any read, because sourceHeader() would find the document from the
    // key alone.
    if (!goods::ownDocumentKey(source, s))
        return -1;
    const std::optional<SourceHeader> src = sourceHeader(source);
    if (!src)
        return -1;
    // Header, lines and number are all read before the booking starts, so the unit below works
    // from copies and not from datasets it is itself changing.
    const std::vector<CarriedLine> carried = documentLines(source);
    const qint64 number = intoNew ? takeOverNumber() : 0;
    if (!intoNew && !hasRows(m_goods.Qizlez1))
        return -1;
    int taken = 0;
    const Booked done = bookingUnit(text(m_goods.Qdok_iz, "dok"), [&](data::Connection& c) {
        Query& h = m_goods.Qizlez1;
        if (intoNew) {
            // The search by key, warehouse, kind and number matters when takeOverNumber() handed
            // back the number of an unused document, which is then filled instead of a second one
            // being made. The empty callback sets no fields; they follow in the edit below.
            openBookingDocument(c,
                                Sql("select iddok1, dokbroj1 from dok1 where (kcg=?) and (mag=?) and (dok=?) and (broj=?)",
                                    {s.kcg(), text(m_goods.Qmag_iz, "mag"), text(m_goods.Qdok_iz, "dok"), number}),
                                [](data::Dataset&) {});
            if (!startEdit(h))
                throw BookingAborted();
            // A date from another year is not carried. A source of 31 December 2023 taken over
            // while working in 2024 leaves the new document the date it already has.
            if (src->data.year() == s.godina)
                F(h, "data")->setAsDate(src->data);
            F(h, "firma")->setAsInteger(src->firma);
            F(h, "dval")->setAsInteger(src->dval);
            F(h, "svaluta")->setAsString(src->svaluta);
            F(h, "kurs")->setAsCurrency(src->kurs);
            // Last, so that no rule of the partner or the days moves it.
            F(h, "dfak")->setAsDate(src->dfak);
            h.post();
            // A post refused by the dataset's rules is read from this flag, so it is tested after
            // each post and turned into an abort that ends the whole unit.
            if (h.lastOperationAborted())
                throw BookingAborted();
            Qizapdate();
        } else if (lockIssueHeader(c, text(h, "dokbroj1")).dokbroj1.isEmpty()) {
            throw BookingAborted();
        }
        // Carrying no line from a source that has some counts as failure and cancels the new
        // header too. A source without lines is accepted and gives 0.
        taken = carried.empty() ? 0 : carryLines(carried, Carry::Paste);
        if (!carried.empty() && taken == 0)
            throw BookingAborted();
    });
    // The result is judged by broj and not by taken, since taken may already hold a count when a
    // later step of the booking fails.
    return done.broj == 0 ? -1 : taken;
}

// Fills the current issue from the linked client's document of the same kind and the given number.
// With the header, the source warehouse is the typed one and the header fields come along; without
// it, the current warehouse is used and only lines are added.
Dm1Sales::LinkedTake Dm1Sales::takeFromLinkedClient(bool withHeader, const QString& typedMag, const QString& broj)
{
    Query& h = m_goods.Qizlez1;
    Query& lines = m_goods.Qizlez2;
    if (!hasRows(h))
        return LinkedTake::Refused;
    // When the header is taken too, a line without an item does not stand in the way. When only
    // lines are taken, the issue must have no line at all.
    if (withHeader ? (hasRows(lines) && !text(lines, "itemno").isEmpty()) : hasRows(lines))
        return LinkedTake::HasLines;
    const data::Session s = m_shell.session();
    const QString source =
        goods::linkedDocumentKey(s, m_clients.clientFlag(QStringLiteral("client2")),
                                 withHeader ? typedMag : text(m_goods.Qmag_iz, "mag"), text(h, "dok"), broj);
    const std::optional<SourceHeader> src = sourceHeader(source);
    if (!src)
        return LinkedTake::NoSource;
    // Read before the unit opens, like the header above, so a missing source ends the method with
    // NoSource before anything is locked.
    const std::vector<CarriedLine> carried = documentLines(source);
    const Booked done = bookingUnit(text(h, "dok"), [&](data::Connection& c) {
        // The header is locked before the first change. An empty key coming back means there is no
        // header to work on, and the unit is given up.
        if (lockIssueHeader(c, text(h, "dokbroj1")).dokbroj1.isEmpty())
            throw BookingAborted();
        if (withHeader) {
            if (!startEdit(h))
                throw BookingAborted();
            F(h, "data")->setAsDate(src->data);
            F(h, "firma")->setAsInteger(src->firma);
            // The invoice number is carried here, unlike in takeOverSource(), which leaves nfakt
            // out of the fields it copies.
            F(h, "nfakt")->setAsLargeInt(src->nfakt);
            F(h, "dval")->setAsInteger(src->dval);
            F(h, "svaluta")->setAsString(src->svaluta);
            F(h, "kurs")->setAsCurrency(src->kurs);
            F(h, "dfak")->setAsDate(src->dfak);
            h.post();
            if (h.lastOperationAborted())
                throw BookingAborted();
            Qizapdate();
        }
        // A source with a header but no lines is still a valid take-over; only lines that exist
        // and cannot be carried cancel it.
        if (!carried.empty() && carryLines(carried, Carry::Paste) == 0)
            throw BookingAborted();
        if (withHeader && !src->nalog.isEmpty()) {
            // The voucher last, past the posted mark it sets.
            doz2 = true;
            // The guard lowers doz2 on an abort as well. Otherwise the flag would stay raised
            // after a refused post and go on applying to later edits of the header.
            const auto lower = qScopeGuard([this] { doz2 = false; });
            if (!startEdit(h))
                throw BookingAborted();
            F(h, "nalog")->setAsString(src->nalog);
            h.post();
            if (h.lastOperationAborted())
                throw BookingAborted();
            Qizapdate();
        }
    });
    if (done.broj == 0)
        return LinkedTake::Refused;
    return LinkedTake::Done;
}

// Opens the list of orders for the current warehouse and tells whether there is one to take. It
// must run before takeShopOrder(), which works on the current row of this list.
bool Dm1Sales::openShopOrders()
{
    const data::Session s = m_shell.session();
    // The linked key has the form book#client#year: book 5, linked client 7 and year 2024 give
    // "5#7#2024".
    const int client2 = m_clients.clientFlag(QStringLiteral("client2"));
    // Without a linked client the second key matches nothing.
    const QString kcg2 = client2 > 0
                             ? QStringLiteral("%1#%2#%3").arg(s.knig).arg(client2).arg(s.godina)
                             : QStringLiteral("####00##");
    // The warehouse list must be open before its current mag is used as a parameter in the next
    // step.
    if (!m_goods.Qmag_iz.isActive())
        m_goods.Qmag_iz.open();
    data::reopen(Qprofnar2, {{"kcg", s.kcg()}, {"kcg2", kcg2}, {"mag", text(m_goods.Qmag_iz, "mag")}});
    return hasRows(Qprofnar2);
}

// Turns the current order into an issue: a transfer (isMP) for a shop of the same client, a
// dispatch (isk) for one of the linked client. The issue and the mark on the order are booked
// together, so an order is never marked without its issue.
Dm1Sales::ShopOrder Dm1Sales::takeShopOrder()
{
    if (!hasRows(Qprofnar2))
        return ShopOrder::Refused;
    const bool own = F(Qprofnar2, "mesto")->asInteger() == 1;
    const QString kind = own ? QStringLiteral("isMP") : QStringLiteral("isk");
    const QString order = text(Qprofnar2, "dokbroj1");
    const QString mag2 = text(Qprofnar2, "mag2");
    const QString orderNumber = text(Qprofnar2, "broj");
    const int firma = F(Qprofnar2, "firma")->asInteger();
    for (Query* q : {&m_goods.Qmag_iz, &m_goods.Qdok_iz})
        if (!q->isActive())
            q->open();
    // The rows are read by index, so the search does not move the current row of Qdok_iz, which
    // still tells the kind in use.
    bool offered = false;
    for (int r = 0; r < m_goods.Qdok_iz.rowCount() && !offered; ++r)
        offered = m_goods.Qdok_iz.valueAt(r, F(m_goods.Qdok_iz, "dok")->index()).toString() == kind;
    if (!offered)
        return own ? ShopOrder::NoTransferKind : ShopOrder::NoDispatchKind;
    // The switch of kind has to precede takeOverNumber(), because the number comes from the issue
    // list and is then booked under this kind.
    if (text(m_goods.Qdok_iz, "dok") != kind)
        m_goods.postavi_dokument(2, text(m_goods.Qmag_iz, "mag"), kind, 0, 0);
    const std::vector<CarriedLine> carried = documentLines(order);
    const qint64 number = takeOverNumber();
    const data::Session s = m_shell.session();
    bool automatic = true;
    // autoizlez will point at the local variable above, so the earlier pointer is kept to be put
    // back before that variable goes out of scope.
    bool* wasAuto = autoizlez;
    const Booked done = bookingUnit(kind, [&](data::Connection& c) {
        Query& h = m_goods.Qizlez1;
        Query& lines = m_goods.Qizlez2;
        openBookingDocument(c,
                            Sql("select iddok1, dokbroj1 from dok1 where (kcg=?) and (mag=?) and (dok=?) and (broj=?)",
                                {s.kcg(), text(m_goods.Qmag_iz, "mag"), kind, number}),
                            [](data::Dataset&) {});
        if (!startEdit(h))
            throw BookingAborted();
        // The text names the ordering shop and its order: shop M3 and number 15 give "Порачка од
        // M3 број 15".
        F(h, "datafak")->setAsString(QStringLiteral("Порачка од %1 број %2").arg(mag2, orderNumber));
        F(h, "firma")->setAsInteger(firma);
        // Only a transfer within the client names a receiving warehouse; for the linked client the
        // shop appears in the text alone.
        if (own)
            F(h, "mag2")->setAsString(mag2);
        h.post();
        if (h.lastOperationAborted())
            throw BookingAborted();
        Qizapdate();
        // A transfer that still has no invoice number after its header is posted must get one
        // here. A result of 0 means none was given, and the issue is dropped.
        if (own && F(h, "nfakt")->asLargeInt() == 0 && nextInvoice() == 0)
            throw BookingAborted();
        // An automatic issue: the quantity rule cuts to stock without dialogs.
        autoizlez = &automatic;
        const bool wasTest = m_goods.netestiraj;
        m_goods.netestiraj = false;
        // Both switches are put back on every way out of the unit, including an abort in the
        // middle of the lines.
        const auto lower = qScopeGuard([&] {
            autoizlez = wasAuto;
            m_goods.netestiraj = wasTest;
        });
        for (const CarriedLine& l : carried) {
            lines.append();
            if (lines.lastOperationAborted())
                throw BookingAborted();
            {
                // Each group of fields is set under its own selected column: none for the item and
                // its text, kol0 for quantity and prices, iznos02 for the amount. The braces end
                // one selection before the next begins, so they are needed.
                FieldSelection none(lines, QString());
                F(lines, "itemno")->setAsString(l.itemno);
                F(lines, "cena0")->setAsCurrency(Currency());
                F(lines, "opis")->setAsString(l.opis);
            }
            {
                FieldSelection quantityColumn(lines, QStringLiteral("kol0"));
                F(lines, "kol0")->setAsCurrency(l.kol0);
                F(lines, "cena01")->setAsCurrency(l.cena01);
                F(lines, "iznos01")->setAsCurrency(l.iznos01);
                F(lines, "cena02")->setAsCurrency(l.cena02);
            }
            // This selection has no braces of its own and lasts to the end of the loop body, so
            // the line is posted with iznos02 as the selected column.
            FieldSelection amountColumn(lines, QStringLiteral("iznos02"));
            F(lines, "iznos02")->setAsCurrency(l.iznos02);
            lines.post();
            if (lines.lastOperationAborted())
                throw BookingAborted();
        }
        // The lines are applied before the order is marked, and both are inside the unit, so a
        // failure in either leaves the order open for another try.
        applyIssueLines();
        // The order is taken.
        goods::Documents(c, issueWriteRule()).updateHeader(order, {{"fl5", 1}});
    });
    if (done.broj == 0)
        return ShopOrder::Refused;
    // The query is read again so that the order just taken, now with fl5=1, leaves the list.
    Qprofnar2.refresh();
    return ShopOrder::Done;
}

// Replaces the lines of the current issue with one line for each item whose balance from 1 January
// to the document's date is not zero. Returns the number of lines, or -1 when refused. The caller
// supplies the moves query; it is reopened here with new parameters and closed after reading.
int Dm1Sales::transferStock(bool level, data::Query& moves)
{
    Query& h = m_goods.Qizlez1;
    Query& lines = m_goods.Qizlez2;
    if (!hasRows(h) || !m_shell.wholeDocument())
        return -1;
    // One line at most may be present, and it is removed below; an issue with two or more is left
    // alone.
    if (lines.rowCount() >= 2)
        return -1;
    const data::Session s = m_shell.session();
    const QDate to = F(h, "data")->asDate();
    data::reopen(moves, {{"kcg", s.kcg()},
                         {"mag", text(h, "mag")},
                         {"d1", QDate(s.godina, 1, 1)},
                         {"d2", to},
                         {"kn_pgr", s.kn_pgr()}});
    struct Balance {
        QString itemno;
        Currency kol, value;
    };
    // The vector keeps the items in the order they first appear, and the map finds an item's place
    // by number. It stores an index because a pointer into the vector would not survive its
    // growth.
    std::vector<Balance> items;
    std::map<QString, size_t> at;
    for (int r = 0; r < moves.rowCount(); ++r) {
        moves.setCurrentRow(r);
        // Rows marked as services are left out and get no balance.
        if (F(moves, "usluga")->asInteger() == 1)
            continue;
        const QString itemno = text(moves, "itemno");
        auto it = at.find(itemno);
        if (it == at.end()) {
            it = at.emplace(itemno, items.size()).first;
            items.push_back({itemno, {}, {}});
        }
        Balance& b = items[it->second];
        // The balance is what came in less what went out: receipts of 10 and 5 and an issue of 3
        // leave 12. The value is summed the same way from dolguva and pobaruva.
        b.kol += F(moves, "kol_vl")->asCurrency() - F(moves, "kol_iz")->asCurrency();
        b.value += F(moves, "dolguva")->asCurrency() - F(moves, "pobaruva")->asCurrency();
    }
    moves.close();
    int taken = 0;
    const Booked done = bookingUnit(text(h, "dok"), [&](data::Connection& c) {
        if (lockIssueHeader(c, text(h, "dokbroj1")).dokbroj1.isEmpty())
            throw BookingAborted();
        // The remaining line goes first, so that the issue ends up with the balances alone.
        if (hasRows(lines)) {
            lines.remove();
            if (lines.lastOperationAborted())
                throw BookingAborted();
        }
        // The count starts again inside the unit and so covers only the lines of this run.
        taken = 0;
        for (const Balance& b : items) {
            // Besides leaving out items with nothing to move, this protects the division below. A
            // negative balance passes and is written with its sign.
            if (b.kol == Currency())
                continue;
            lines.append();
            if (lines.lastOperationAborted())
                throw BookingAborted();
            {
                FieldSelection none(lines, QString());
                F(lines, "itemno")->setAsString(b.itemno);
            }
            // With level the line is priced at the average value of the balance: a value of 1200
            // on 48 pieces gives 25. Without it no price is set here. The price goes in before the
            // quantity.
            if (level) {
                FieldSelection priceColumn(lines, QStringLiteral("cena02"));
                F(lines, "cena02")->setAsCurrency(b.value / b.kol);
            }
            FieldSelection quantityColumn(lines, QStringLiteral("kol0"));
            F(lines, "kol0")->setAsCurrency(b.kol);
            lines.post();
            if (lines.lastOperationAborted())
                throw BookingAborted();
            ++taken;
        }
    });
    return done.broj == 0 ? -1 : taken;
}

// Books one rshd document holding the shrinkage allowed on what the warehouse received in the
// period. The typed dates serve only for the text of the header; the query uses from and to.
Dm1Sales::Shrinkage Dm1Sales::shrinkage(QDate from, QDate to, const QString& typedFrom, const QString& typedTo)
{
    if (!m_shell.wholeDocument())
        return Shrinkage::Refused;
    for (Query* q : {&m_goods.Qmag_iz, &m_goods.Qdok_iz})
        if (!q->isActive())
            q->open();
    const QString kind = QStringLiteral("rshd");
    bool offered = false;
    for (int r = 0; r < m_goods.Qdok_iz.rowCount() && !offered; ++r)
        offered = m_goods.Qdok_iz.valueAt(r, F(m_goods.Qdok_iz, "dok")->index()).toString() == kind;
    if (!offered)
        return Shrinkage::NoKind;
    const data::Session s = m_shell.session();
    const QString mag = text(m_goods.Qmag_iz, "mag");
    struct Received {
        QString itemno;
        Currency kvlez, kalo;
    };
    // An item received both by purchase and by transfer appears twice, since the two halves of the
    // query are grouped separately.
    std::vector<Received> rows;
    {
        // What came in by purchase or import, and by transfer into the shop,
        // each way its own row.
        const QString way = QStringLiteral(
            "select l.itemno, sum(l.kol0), p.kalo, %2 as way from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
            " join parts p on (p.citemno=concat(?,'#',l.itemno))"
            " where (h.kcg=?) and (h.data between ? and ?) and (p.kalo>0) and %1 group by l.itemno, p.kalo");
        // The bound values follow the question marks of each half: book of items, client-year, the
        // two dates, warehouse. A new mark in the shared text needs its value in both runs of
        // five. Sorting by columns 1 and 4 puts an item's purchase row before its transfer row.
        auto rs = m_conn.query(
            Sql(way.arg(QStringLiteral("(h.mag=?) and (h.dok in ('prd','prp','uvoz'))"), QStringLiteral("1"))
                    + QStringLiteral(" union all ")
                    + way.arg(QStringLiteral("(h.mag2=?) and (h.dok='isMP')"), QStringLiteral("2"))
                    + QStringLiteral(" order by 1, 4"),
                {s.kn_pgr(), s.kcg(), from, to, mag, s.kn_pgr(), s.kcg(), from, to, mag}));
        while (rs.next())
            rows.push_back({rs.text(0), rs.amount(1), rs.amount(2)});
    }
    // Tested before the unit starts, so a period without receipts does not leave an empty document
    // behind.
    if (rows.empty())
        return Shrinkage::Nothing;
    const Booked done = bookingUnit(kind, [&](data::Connection& c) {
        Query& lines = m_goods.Qizlez2;
        // The condition 1=0 finds no document, so each call makes a new one, dated at the end of
        // the period.
        openBookingDocument(c, Sql("select iddok1, dokbroj1 from dok1 where 1=0"), [&](data::Dataset& ds) {
            F(ds, "data")->setAsDate(to);
            F(ds, "datafak")->setAsString(typedFrom + QStringLiteral(" до ") + typedTo);
            F(ds, "imaopis")->setAsInteger(1);
        });
        for (const Received& r : rows) {
            lines.append();
            if (lines.lastOperationAborted())
                throw BookingAborted();
            {
                FieldSelection none(lines, QString());
                F(lines, "itemno")->setAsString(r.itemno);
                F(lines, "opis")->setAsString(QStringLiteral("%1 x %2 %").arg(plainNumber(r.kvlez), plainNumber(r.kalo)));
            }
            FieldSelection quantityColumn(lines, QStringLiteral("kol0"));
            // kalo is a percentage: 120 received at 0.5 gives 120 * 0.5 / 100 = 0.6, and the
            // line's text then reads "120 x 0.5 %".
            F(lines, "kol0")->setAsCurrency(r.kvlez * r.kalo / Currency::fromUnits(100));
            lines.post();
            if (lines.lastOperationAborted())
                throw BookingAborted();
        }
    });
    return done.broj == 0 ? Shrinkage::Refused : Shrinkage::Done;
}

// Moves the current issue to another number. It must be without a voucher, and the user must be an
// administrator with the right to make new issues.
Dm1Sales::Renumber Dm1Sales::renumberIssue(const QString& typedTarget)
{
    Query& h = m_goods.Qizlez1;
    if (!hasRows(m_goods.QList_iz) || !hasRows(h))
        return Renumber::BadParameters;
    bool ok = false;
    // Text that is not a whole number becomes 0 and is refused below together with zero and
    // negative targets.
    qint64 target = typedTarget.trimmed().toLongLong(&ok);
    if (!ok)
        target = 0;
    const qint64 broj = F(h, "broj")->asLargeInt();
    const data::Session s = m_shell.session();
    if (broj <= 0 || target <= 0 || broj == target || !text(h, "nalog").isEmpty() || !m_goods.izlezSwitches.mozeNov
        || !s.rights.isAdministrator())
        return Renumber::BadParameters;
    // A line still being edited is posted, then lines and header are applied, so that the
    // renumbering finds the whole document in the tables.
    if (m_goods.Qizlez2.isActive() && editing(m_goods.Qizlez2))
        m_goods.Qizlez2.post();
    applyIssueLines();
    Qizapdate();
    const QString key = text(h, "dokbroj1");
    const goods::Documents::Renumbered r = goods::Documents(m_conn, issueRowsRule(key)).renumberDocument(key, target);
    // A taken number is not overwritten: the issue is opened again under its old number and the
    // caller is told.
    if (r == goods::Documents::Renumbered::Exists) {
        reopenIssue(broj);
        return Renumber::Exists;
    }
    if (r == goods::Documents::Renumbered::Missing)
        return Renumber::BadParameters;
    // The open datasets still hold the old number and key, so the issue is loaded again under the
    // new one.
    reopenIssue(target);
    return Renumber::Done;
}

} // namespace kovra::sales
