// Documents formed from offers and orders: the order read, the outgoing or
// incoming lists put on its warehouse and the formed kind, then one unit of
// the transaction runner creating the document through its chain (header
// rules, numbering, line rules) and writing the order's link.

#include "sales/forming.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/restoring.h"
#include "goods/dm1_goods.h"
#include "goods/receipt/colorsize.h"
#include "goods/receipt/incoming.h"
#include "sales/dm1_offers.h"
#include "sales/dm1_sales.h"
#include "sales/receiving_price.h"
#include "shell/clients.h"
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

// A rule refused a step of the unit (its reason went to the status bar, or
// is `message`): the unit is rolled back.
struct FormRefused {
    QString message;
};

const QString kNoWarehouse = QStringLiteral("Нема магацин во порачката");
const QString kFormed = QStringLiteral("Веке има формиран документ од порачката");
const QString kNoOutgoingWarehouse = QStringLiteral("Не може да се постави излезниот магацин");

// Sets the flag for the duration of the work and then puts back the value it had, not simply
// false, so a nested call does not lower a flag that an outer one still needs. The scope guard
// also runs when the work throws FormRefused.
void raised(bool& flag, const std::function<void()>& work)
{
    const bool was = flag;
    flag = true;
    const auto lower = qScopeGuard([&] { flag = was; });
    work();
}

} // namespace

// The kind follows from the first letters of the two warehouse codes, trimmed and in upper case:
// "m01" to "P2" gives isMP. P to M gives pprm2 only when shopToWarehouse is set. Blank codes and
// other letters give an empty string, which formIssue takes as "no particular kind" and
// formConfirmedTransfer as a reason to stop.
QString transferKind(const QString& mag, const QString& mag2, bool shopToWarehouse)
{
    const QChar from = mag.trimmed().isEmpty() ? QChar() : mag.trimmed().at(0).toUpper();
    const QChar to = mag2.trimmed().isEmpty() ? QChar() : mag2.trimmed().at(0).toUpper();
    if (from == u'M' && to == u'M')
        return QStringLiteral("preMM");
    if (from == u'M' && to == u'P')
        return QStringLiteral("isMP");
    if (from == u'P' && to == u'P')
        return QStringLiteral("prePP");
    if (shopToWarehouse && from == u'P' && to == u'M')
        return QStringLiteral("pprm2");
    return {};
}

// Day and month are written with leading zeros and the year with four digits. An invalid date
// formats to nothing, which leaves the note ending after "од".
QString formedNote(const QString& kindDescription, const QString& cbroj, const QDate& data)
{
    return QStringLiteral("По ") + kindDescription + QStringLiteral(" број ") + cbroj + QStringLiteral(" од ") +
           data.toString(QStringLiteral("dd-MM-yyyy"));
}

// autoizlez is kept as a reference, so raising it inside a unit changes the owner's own flag. The
// owner must therefore outlive this object.
OrderForming::OrderForming(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm1Goods& goods, Dm1Sales& sales,
                           Dm1Offers& offers, bool& autoizlez)
    : m_conn(conn), m_shell(shell), m_goods(goods), m_sales(sales), m_offers(offers), m_autoizlez(autoizlez)
{
    Qprof_neisp.setConnection(&m_conn);
    Qprof_neisp.setReadOnly(true);
    Qprof_neisp.setObjectName(QStringLiteral("Qprof_neisp"));
    // The condition fl4=0 is what makes an order count as undelivered here: formConfirmedTransfer
    // writes 1 into that field, and the order then drops out of the list.
    Qprof_neisp.setSql(QStringList{"select iddok1, broj, data, mag2, mag, dokbroj1 from dok1",
                                   "where (kcg=:kcg) and (mag=:mag) and (dok=:dok) and (fl4=0) and (dokbroj1>'')",
                                   "order by broj"});
}

// ---------------------------------------------------------------- the order

QString OrderForming::orderKindDescription(const QString& dok)
{
    return m_conn.scalar(Sql("select dok_opis from dok where dok=?", {dok})).toString();
}

// Copies the order and all its lines into plain values. The units work from this copy, so they do
// not depend on where the order's cursors stand while datasets are edited and applied. No current
// order gives nullopt, which the callers turn into an empty result without a message.
std::optional<OrderForming::Order> OrderForming::currentOrder()
{
    Query& h = m_offers.Qprof1;
    if (!hasRows(h))
        return std::nullopt;
    // A line still being edited is posted and applied before anything is read; otherwise the
    // document would be formed from the values before the last change.
    if (editing(m_offers.Qprof2))
        m_offers.Qprof2.post();
    m_offers.applyOfferLines();
    m_offers.Qprofapdate();
    Order o;
    o.dok = text(h, "dok");
    o.dokOpis = orderKindDescription(o.dok);
    o.mag = text(h, "mag").trimmed();
    o.mag2 = text(h, "mag2").trimmed();
    o.cbroj = text(h, "cbroj");
    o.kmc_id = text(h, "kmc_id");
    o.ecd = text(h, "ECD").trimmed();
    o.orderno = text(h, "orderno");
    o.data = F(h, "data")->asDate();
    o.firma = data::number(h, "firma");
    o.plan_broj = data::number(h, "plan_broj");
    o.rn_vid = text(h, "rn_vid");
    o.grabat = F(h, "grabat")->asCurrency();
    o.nfakt = F(h, "nfakt")->asLargeInt();
    Query& lines = m_offers.Qprof2;
    if (!lines.isActive())
        lines.open();
    // The field indexes are looked up once and the rows read by number, so the loop neither
    // searches names for each row nor moves the cursor.
    auto at = [&lines](const char* name) { return F(lines, name)->index(); };
    const int iddok2 = at("iddok2"), itemno = at("itemno"), opis = at("opis"), kol0 = at("kol0"), cena0 = at("cena0"),
              rabatp = at("rabatp"), cena01 = at("cena01"), iznos01 = at("iznos01"), rabatp2 = at("rabatp2"),
              cena02 = at("cena02"), iznos02 = at("iznos02"), conf = at("conf_p1"), rec = at("rec_p1");
    // The values are matched to OrderLine by position only. Several neighbours are amounts of the
    // same type, so swapping two of them would still compile and put a price in the wrong field.
    for (int r = 0; r < lines.rowCount(); ++r)
        o.lines.push_back({lines.valueAt(r, iddok2).toLongLong(), lines.valueAt(r, itemno).toString(),
                           lines.valueAt(r, opis).toString(), lines.currencyAt(r, kol0), lines.currencyAt(r, cena0),
                           lines.currencyAt(r, rabatp), lines.currencyAt(r, cena01), lines.currencyAt(r, iznos01),
                           lines.currencyAt(r, rabatp2), lines.currencyAt(r, cena02), lines.currencyAt(r, iznos02),
                           lines.valueAt(r, conf).toInt(), lines.valueAt(r, rec).toInt()});
    return o;
}

// An empty text means the order may be formed. ECD holds the link that writeOrderLink stores at
// the end of a successful unit, so a filled one stops a second document from the same order. The
// second warehouse is demanded only where the caller needs it.
QString OrderForming::refusal(const Order& o, bool needsSecondWarehouse) const
{
    if (o.mag.isEmpty() || (needsSecondWarehouse && o.mag2.isEmpty()))
        return kNoWarehouse;
    if (!o.ecd.isEmpty())
        return kFormed;
    return {};
}

// ---------------------------------------------------------------- the unit

bool OrderForming::selectOutgoing(const QString& mag, const QString& dok)
{
    // The formed kind where the warehouse allows it, else the kind selected
    // on the tab.
    return m_sales.selectOutgoing(mag, dok);
}

// Makes the header of the new issue and fills it from the order. It must run before any line is
// appended, and inside run(), because a refusal is thrown as FormRefused and needs the rollback.
void OrderForming::createIssue(const Order& o, bool withNote, bool withSecondWarehouse)
{
    Query& h = m_goods.Qizlez1;
    // The operator's empty last issue stays current (with the warning) and
    // is filled instead of a new one.
    const goods::NumberOffer offer = m_sales.offerIssueNumber();
    // With ownEmpty the document to fill is already current, so nothing is opened. In the other
    // case the offered number is opened as a new issue, and a false return ends the unit.
    if (!offer.ownEmpty && !m_sales.openIssue(QString::number(offer.broj), true)) {
        throw FormRefused{};
    }
    if (!hasRows(h))
        throw FormRefused{};
    raised(m_sales.doz2, [&] {
        if (!startEdit(h))
            throw FormRefused{};
        F(h, "firma")->setAsInteger(o.firma);
        // The header discount is carried in whole units: 12.6 on the order becomes 13 on the
        // issue.
        F(h, "grabat")->setAsCurrency(Currency::fromUnits(o.grabat.roundToUnits()));
        if (withNote) {
            F(h, "kmc_id")->setAsString(o.kmc_id);
            F(h, "datafak")->setAsString(formedNote(o.dokOpis, o.cbroj, o.data));
        }
        if (withSecondWarehouse)
            F(h, "mag2")->setAsString(o.mag2);
        h.post();
        // A rule that rejects the post reports it through lastOperationAborted rather than an
        // exception. Without this test the unit would go on adding lines to a header that was not
        // stored. The same check follows the appends and posts below.
        if (h.lastOperationAborted())
            throw FormRefused{};
        m_sales.Qizapdate();
    });
}

// Appends one order line to the issue. FieldSelection names the field that counts as typed while a
// value is set, and an empty one means none. QuantityAndAmount marks kol0 and later the amount,
// AmountOnly marks just the amount, and None copies every value without marking a field.
void OrderForming::appendIssueLine(const OrderLine& l, Typed typed)
{
    Query& lines = m_goods.Qizlez2;
    if (!lines.isActive())
        lines.open();
    lines.append();
    if (lines.lastOperationAborted())
        throw FormRefused{};
    auto put = [&](const char* field, const Currency& v) {
        // The line may have left edit mode since the previous value was set, so editing is resumed
        // when needed; a refusal ends the unit.
        if (!editing(lines) && !startEdit(lines))
            throw FormRefused{};
        F(lines, field)->setAsCurrency(v);
    };
    {
        FieldSelection none(lines, {});
        F(lines, "itemno")->setAsString(l.itemno);
        F(lines, "opis")->setAsString(l.opis);
    }
    {
        // The quantity goes in before the prices, because whether it is accepted in full decides
        // below how the amount is written.
        FieldSelection quantity(lines, typed == Typed::QuantityAndAmount ? QStringLiteral("kol0") : QString());
        put("kol0", l.kol0);
    }
    // The field is read back after its rules have run. If the order asks for 10 and 7 remain, cut
    // is true. At a price of 100 the order's amount of 1000 would then no longer fit the 7 pieces,
    // so the price is entered as the typed value instead.
    const bool cut = F(lines, "kol0")->asCurrency() != l.kol0;
    {
        FieldSelection none(lines, {});
        put("cena0", l.cena0);
        put("rabatp", l.rabatp);
        put("cena01", l.cena01);
        put("iznos01", l.iznos01);
        put("rabatp2", l.rabatp2);
        put("cena02", l.cena02);
    }
    // Here the order's amount is copied as it is, without looking at cut.
    if (typed == Typed::None) {
        FieldSelection none(lines, {});
        put("iznos02", l.iznos02);
    } else if (cut) {
        // A quantity cut to stock keeps the order's price: the amount
        // follows the quantity issued.
        FieldSelection price(lines, QStringLiteral("cena02"));
        put("cena02", l.cena02);
    } else {
        FieldSelection amount(lines, QStringLiteral("iznos02"));
        put("iznos02", l.iznos02);
    }
    lines.post();
    if (lines.lastOperationAborted())
        throw FormRefused{};
}

// Copies the colour and size rows of an order line to the issue line just appended. Qizlez2 must
// stand on that new line, since its iddok2 becomes the key of the copies. An order line without
// such rows leaves Qizlez_cs untouched.
void OrderForming::copyColourRows(qint64 fromIddok2)
{
    Query& lines = m_goods.Qizlez2;
    Query& rows = m_goods.Qizlez_cs;
    QStringList sizes;
    for (int k = 1; k <= goods::kSizePositions; ++k)
        sizes << QStringLiteral("k%1").arg(k);
    // The source is read completely and its result set closed by the inner block before the first
    // row is appended.
    std::vector<QVariantList> source;
    {
        auto rs = m_conn.query(Sql(QStringLiteral("select icolor, %1 from sizeskol where iddok2=? order by idsizeskol")
                                       .arg(sizes.join(QStringLiteral(", "))),
                                   {fromIddok2}));
        while (rs.next()) {
            QVariantList v;
            for (int i = 0; i <= goods::kSizePositions; ++i)
                v << rs.value(i);
            source.push_back(v);
        }
    }
    if (source.empty())
        return;
    data::reopen(rows, {{"iddok2", F(lines, "iddok2")->value()}});
    // Position 0 of each row is the colour and positions 1 up to kSizePositions are the sizes,
    // while the names in sizes start at 0. So v[3] goes into sizes[2], the field k3. A null
    // quantity is written as 0.
    for (const QVariantList& v : source) {
        rows.append();
        if (rows.lastOperationAborted())
            throw FormRefused{};
        F(rows, "icolor")->setAsString(v[0].toString());
        for (int k = 1; k <= goods::kSizePositions; ++k)
            rows.fieldByName(sizes[k - 1])->setAsInteger(v[k].toInt());
        rows.post();
        if (rows.lastOperationAborted())
            throw FormRefused{};
    }
    if (rows.updatesPending())
        rows.applyUpdates();
}

// The caller's function only assigns fields; opening the edit, posting and applying are done here.
// Each unit calls it last, inside the transaction, so the order cannot keep a link to a document
// that was rolled back.
void OrderForming::writeOrderLink(const std::function<void(data::Dataset&)>& set)
{
    Query& h = m_offers.Qprof1;
    if (!startEdit(h))
        throw FormRefused{};
    set(h);
    h.post();
    if (h.lastOperationAborted())
        throw FormRefused{};
    m_offers.Qprofapdate();
}

// A rollback undoes the database but not the changes still held in the datasets, and a later apply
// could write those. Each open query therefore drops its current edit and then its pending
// updates. The details come before their headers: colour rows, lines, header.
void OrderForming::restoreChains()
{
    for (Query* q : {&m_goods.Qizlez_cs, &m_goods.Qizlez2, &m_goods.Qizlez1, &m_goods.Qvlez2, &m_goods.Qvlez1,
                     &m_offers.Qprof2, &m_offers.Qprof1}) {
        if (!q->isActive())
            continue;
        if (editing(*q))
            q->cancel();
        q->cancelUpdates();
    }
    // What the guards read in the rolled-back unit is read again.
    m_goods.forgetGuardReads();
}

// Runs one unit and returns what it formed, or the reason it was refused. FormRefused is caught
// outside runRestoring, so the exception passes through it first and the restoring happens before
// the refusal becomes a result. Other exceptions are not turned into a result here.
OrderForming::Formed OrderForming::run(const std::function<Formed()>& unit)
{
    // Where the lists stood: they go back there when the unit fails.
    const qint64 issueWas = hasRows(m_goods.QList_iz) ? F(m_goods.QList_iz, "broj")->asLargeInt() : 0;
    const qint64 receiptWas = hasRows(m_goods.QList_vl) ? F(m_goods.QList_vl, "broj")->asLargeInt() : 0;
    const qint64 order = F(m_offers.Qprof1, "broj")->asLargeInt();
    auto putBack = [&] {
        restoreChains();
        m_sales.reopenIssue(issueWas);
        if (m_goods.QList_vl.isActive() && receiptWas > 0)
            m_goods.openIncoming(QString::number(receiptWas), false);
        m_offers.reopenOffer(order);
    };
    Formed out;
    try {
        out = data::runRestoring(m_conn, putBack, [&](data::Connection&) { return unit(); });
    } catch (const FormRefused& r) {
        return Formed{r.message, {}, 0};
    }
    // Reached only after success. The order is reopened so that its row shows the link just
    // written.
    m_goods.sredi_nesred();
    m_offers.reopenOffer(order);
    return out;
}

// ---------------------------------------------------------------- operations

OrderForming::Formed OrderForming::formInvoice(Invoice kind)
{
    const std::optional<Order> o = currentOrder();
    if (!o)
        return {};
    if (const QString r = refusal(*o, false); !r.isEmpty())
        return {r, {}, 0};
    // A second bar besides ECD: the number stored in nfakt by an earlier invoice also stops the
    // forming.
    if (o->nfakt != 0)
        return {QStringLiteral("Веќе е формирана фактура по оваа понуда !"), {}, 0};
    // The order's kind outweighs the requested one: poen and prinv give izvoz even when a cash or
    // advance invoice was asked for. For other orders Cash gives is2k, Advance gives avf and the
    // rest isk.
    const bool foreign = o->dok == u"poen" || o->dok == u"prinv";
    const QString dok = foreign                    ? QStringLiteral("izvoz")
                        : kind == Invoice::Cash    ? QStringLiteral("is2k")
                        : kind == Invoice::Advance ? QStringLiteral("avf")
                                                   : QStringLiteral("isk");
    m_goods.izlezSwitches = {true, true};
    m_goods.profSwitches.mozePromeni = true;
    if (!selectOutgoing(o->mag, dok))
        return {kNoOutgoingWarehouse, {}, 0};
    return run([&] {
        Formed f;
        raised(m_autoizlez, [&] {
            createIssue(*o, !foreign, false);
            Query& h = m_goods.Qizlez1;
            // An advance invoice is numbered in anfakt, any other in nfakt. Since a foreign order
            // becomes izvoz whatever was requested, it takes the ordinary number even when Advance
            // was asked for.
            const bool advance = kind == Invoice::Advance && !foreign;
            const char* numberField = advance ? "anfakt" : "nfakt";
            if (advance)
                m_sales.nextAdvanceInvoice();
            else
                m_sales.nextInvoice();
            // The number is read back from the field just filled. It goes into the order's nfakt
            // below in both cases, also when it came from anfakt, and that is the value tested
            // before the next forming.
            const qint64 invoice = F(h, numberField)->asLargeInt();
            for (const OrderLine& l : o->lines)
                appendIssueLine(l, foreign ? Typed::None : Typed::QuantityAndAmount);
            m_sales.applyIssueLines();
            m_sales.Qizapdate();
            f.dok = text(h, "dok");
            f.broj = F(h, "broj")->asLargeInt();
            writeOrderLink([&](data::Dataset& order) {
                F(order, "nfakt")->setAsLargeInt(invoice);
                F(order, "ECD")->setAsString(f.link());
                F(order, "rezerv")->setAsInteger(0);
            });
        });
        return f;
    });
}

OrderForming::Formed OrderForming::formReceipt()
{
    const std::optional<Order> o = currentOrder();
    // Only two kinds of order lead to a receipt: pord becomes prd and poren becomes uvoz. For
    // others the result is empty and carries no message.
    if (!o || (o->dok != u"pord" && o->dok != u"poren"))
        return {};
    if (const QString r = refusal(*o, false); !r.isEmpty())
        return {r, {}, 0};
    const QString dok = o->dok == u"pord" ? QStringLiteral("prd") : QStringLiteral("uvoz");
    for (Query* q : {&m_goods.QMag_vl, &m_goods.Qdok_vl})
        if (!q->isActive())
            q->open();
    if (!m_goods.QMag_vl.locate(QStringLiteral("mag"), o->mag))
        return {QStringLiteral("Не може да се постави влезниот магацин"), {}, 0};
    if (!m_goods.Qdok_vl.isActive())
        m_goods.Qdok_vl.open();
    m_goods.Qdok_vl.locate(QStringLiteral("dok"), dok);
    m_goods.vlezSwitches = {true, true};
    m_goods.profSwitches.mozePromeni = true;
    return run([&] {
        Formed f;
        Query& h = m_goods.Qvlez1;
        // As on the outgoing side, the operator's empty last receipt is filled.
        const goods::NumberOffer offer = m_goods.offerIncomingNumber();
        if (!offer.ownEmpty)
            m_goods.openIncoming(QString::number(offer.broj), true);
        // The header must really be the offered number before it is filled; otherwise the order's
        // data would overwrite whichever receipt happened to be current.
        if (!hasRows(h) || F(h, "broj")->asLargeInt() != offer.broj)
            throw FormRefused{};
        raised(m_goods.doz1, [&] {
            if (!startEdit(h))
                throw FormRefused{};
            F(h, "firma")->setAsInteger(o->firma);
            F(h, "datafak")->setAsString(formedNote(o->dokOpis, o->cbroj, o->data));
            F(h, "plan_broj")->setAsInteger(o->plan_broj);
            F(h, "rn_vid")->setAsString(o->rn_vid);
            F(h, "kmc_id")->setAsString(o->kmc_id);
            h.post();
            if (h.lastOperationAborted())
                throw FormRefused{};
            m_goods.Qvlapdate();
        });
        Query& lines = m_goods.Qvlez2;
        if (!lines.isActive())
            lines.open();
        // No field counts as typed for the whole loop. Only the item, its description and the
        // quantity are carried over; the order's prices and discounts are not put into the
        // receipt.
        FieldSelection none(lines, {});
        for (const OrderLine& l : o->lines) {
            lines.append();
            if (lines.lastOperationAborted())
                throw FormRefused{};
            F(lines, "itemno")->setAsString(l.itemno);
            F(lines, "opis")->setAsString(l.opis);
            F(lines, "kol0")->setAsCurrency(l.kol0);
            lines.post();
            if (lines.lastOperationAborted())
                throw FormRefused{};
        }
        if (lines.updatesPending())
            lines.applyUpdates();
        m_goods.Qvlapdate();
        f.dok = text(h, "dok");
        f.broj = F(h, "broj")->asLargeInt();
        writeOrderLink([&](data::Dataset& order) { F(order, "ECD")->setAsString(f.link()); });
        return f;
    });
}

OrderForming::Formed OrderForming::formIssue()
{
    const std::optional<Order> o = currentOrder();
    if (!o)
        return {};
    if (const QString r = refusal(*o, false); !r.isEmpty())
        return {r, {}, 0};
    // Only a pormp order has its kind worked out from the two warehouses, here with P to M
    // allowed. Other orders pass an empty kind.
    const QString transfer = o->dok == u"pormp" ? transferKind(o->mag, o->mag2, true) : QString();
    m_goods.izlezSwitches = {true, true};
    m_goods.profSwitches.mozePromeni = true;
    if (!selectOutgoing(o->mag, transfer))
        return {kNoOutgoingWarehouse, {}, 0};
    return run([&] {
        Formed f;
        createIssue(*o, true, true);
        // The flag is raised for the lines alone; the header above is made with its former value,
        // unlike in formInvoice, where the whole unit runs under it.
        raised(m_autoizlez, [&] {
            for (const OrderLine& l : o->lines)
                appendIssueLine(l, Typed::AmountOnly);
        });
        if (!transfer.isEmpty()) {
            // A shop order's transfer: each line at the receiving
            // warehouse's price.
            Query& lines = m_goods.Qizlez2;
            // setReceivingPrice works on the current line, so the loop moves the cursor through
            // all of them. This comes before applyIssueLines, so the changed prices are written
            // together with the lines. A single refusal undoes the whole transfer.
            for (lines.first(); !lines.eof(); lines.next())
                if (setReceivingPrice(m_goods) == ReceivingPrice::Refused)
                    throw FormRefused{};
        }
        m_sales.applyIssueLines();
        m_sales.Qizapdate();
        f.dok = text(m_goods.Qizlez1, "dok");
        f.broj = F(m_goods.Qizlez1, "broj")->asLargeInt();
        writeOrderLink([&](data::Dataset& order) { F(order, "ECD")->setAsString(f.link()); });
        return f;
    });
}

OrderForming::Formed OrderForming::formConfirmedTransfer()
{
    m_goods.profSwitches.mozePromeni = true;
    const std::optional<Order> o = currentOrder();
    if (!o)
        return {};
    if (const QString r = refusal(*o, true); !r.isEmpty())
        return {r, {}, 0};
    m_goods.izlezSwitches = {true, true};
    // The warehouse is first selected without a kind, so one that cannot be set is reported with
    // its message. The kind is worked out afterwards, with P to M not allowed; such a pair ends
    // quietly with an empty result and no document.
    if (!selectOutgoing(o->mag, {}))
        return {kNoOutgoingWarehouse, {}, 0};
    const QString kind = transferKind(o->mag, o->mag2, false);
    if (kind.isEmpty())
        return {};
    selectOutgoing(o->mag, kind);
    const bool colours = m_offers.clients() && m_offers.clients()->clientFlag(QStringLiteral("colorsize")) == 1;
    return run([&] {
        Formed f;
        createIssue(*o, true, true);
        Query& orderLines = m_offers.Qprof2;
        for (const OrderLine& l : o->lines) {
            // A line is taken when its quantity is positive, it is confirmed (conf_p1 is 1) and
            // not yet received (rec_p1 is 0). With quantity 5, a line with flags 1 and 0 goes in,
            // while one with 0 and 0, or with 1 and 1, is passed over.
            if (l.kol0 <= Currency() || l.conf_p1 != 1 || l.rec_p1 != 0)
                continue;
            appendIssueLine(l, Typed::None);
            // The new line is applied before its colour rows are copied, because those rows refer
            // to it by iddok2.
            if (colours) {
                m_sales.applyIssueLines();
                copyColourRows(l.iddok2);
            }
            // The loop runs over the copied order, so the dataset has to be moved to the matching
            // line before it is marked. The mark is part of the unit: if the line cannot be found
            // or edited, the whole transfer is undone.
            if (!orderLines.locate(QStringLiteral("iddok2"), l.iddok2) || !startEdit(orderLines))
                throw FormRefused{};
            F(orderLines, "rec_p1")->setAsInteger(1);
            orderLines.post();
            if (orderLines.lastOperationAborted())
                throw FormRefused{};
        }
        m_sales.applyIssueLines();
        m_sales.Qizapdate();
        // The marks on the order's lines are applied before the order's header gets its link.
        m_offers.applyOfferLines();
        f.dok = text(m_goods.Qizlez1, "dok");
        f.broj = F(m_goods.Qizlez1, "broj")->asLargeInt();
        writeOrderLink([&](data::Dataset& order) {
            F(order, "fl4")->setAsInteger(1);
            F(order, "fl5")->setAsInteger(1);
            F(order, "ECD")->setAsString(f.link());
        });
        return f;
    });
}

// ---------------------------------------------------------------- undelivered

int OrderForming::refreshUndelivered()
{
    // The warehouse is taken from grm2 of the signed-in user within the current knig, not from the
    // one selected on a tab. The query is reopened on each call and its row count returned, so the
    // result and the rows in Qprof_neisp agree.
    const data::Session s = m_shell.session();
    const QString grm2 =
        m_conn.scalar(Sql("select grm2 from users where (knig=?) and (user_id=?)", {s.knig, s.userId})).toString();
    data::reopen(Qprof_neisp, {{"kcg", s.kcg()}, {"mag", grm2}, {"dok", QStringLiteral("pormp")}});
    return Qprof_neisp.recordCount();
}

} // namespace kovra::sales
