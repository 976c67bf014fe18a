// Reservations while an issue is written: the lists, the releases by the
// issued quantities (one transaction per release, through the offers
// chain's line rules), the take-over of reserved lines and the undelivered
// reservations.

#include "sales/reservations.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "sales/dm1_offers.h"
#include "sales/dm1_sales.h"
#include "shell/dm1shell.h"

#include <algorithm>
#include <map>

namespace kovra::sales {

using core::Currency;
using data::F;
using data::FieldSelection;
using data::Query;
using data::editing;
using data::hasRows;
using data::startEdit;
using data::text;

namespace {

// Takes the place of an empty work order or warehouse in the query parameters, since an empty
// value would match every document whose own field is empty.
const QString kNone = QStringLiteral("-1-");

// Reserving lines of the client-year and warehouse valid on :data.
const char* const kReserving = "where (b.kcg=:kcg) and (b.mag=:mag) and ((b.rezerv=1) or (k.rez=1))"
                               " and (b.valuta2>=:data) and (a.kol0>0)";

// A step of a release refused by a rule: the release is rolled back.
struct ReleaseRefused {};

} // namespace

Reservations::Reservations(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm1Goods& goods, Dm1Sales& sales,
                           Dm1Offers& offers)
    : DQrez_list(&sales.Qrez_list), m_conn(conn), m_shell(shell), m_goods(goods), m_sales(sales), m_offers(offers)
{
    // The own list is Qrez_list of the sales module; only these three queries are set up here.
    // They are for reading, and changes to a reservation go through the offers module's queries.
    for (Query* q : {&Qrez_drugi, &Qpon2, &Qpon3}) {
        q->setConnection(&m_conn);
        q->setReadOnly(true);
    }
    Qrez_drugi.setObjectName(QStringLiteral("Qrez_drugi"));
    // The other side of the own list: a line is left out as soon as its partner, work order or
    // datafak matches the issue. The sort by date decides which reservation release() reduces
    // first.
    Qrez_drugi.setSql(QStringList{
        "select a.itemno, a.kol0, b.dokbroj1, b.dok, b.broj, b.data, b.firma, f.fir_ime, b.orderno, b.datafak,"
        " a.iddok2 from dok2 a",
        "join dok1 b on (b.dokbroj1=a.dokbroj1)", "join dok k on (k.dok=b.dok)",
        "left outer join firmi f on (f.cfirma=b.cfirma)", QLatin1String(kReserving),
        "and (a.itemno=:itemno) and not ((b.firma=:firma) or (b.orderno=:orderno) or (b.datafak=:datafak))",
        "order by b.data, a.iddok2"});
    Qpon2.setObjectName(QStringLiteral("Qpon2"));
    // Lists whole documents flagged rezerv, of kinds with vid 5 or 6. Unlike the reserving lines
    // above there is no valuta2 condition, so expired ones appear as well.
    Qpon2.setSql(QStringList{"select b.iddok1, b.dokbroj1, b.broj, b.data, b.dok, k.dok_opis, f.fir_ime, b.datafak"
                             " from dok1 b",
                             "join dok k on (k.dok=b.dok)", "left outer join firmi f on (f.cfirma=b.cfirma)",
                             "where (b.kcg=:kcg) and (b.mag=:mag) and (k.vid in (5,6)) and (b.rezerv=1)"
                             " and (b.dokbroj1>'')",
                             "order by b.data, b.broj"});
    Qpon3.setObjectName(QStringLiteral("Qpon3"));
    Qpon3.setSql(QStringList{"select a.*, p.opis_item, p.em, p.ddvt from dok2 a",
                             "left outer join parts p on (p.citemno=a.citemno)", "where a.dokbroj1=:dokbroj1",
                             "order by a.iddok2"});
    // The :dokbroj1 parameter follows the current row of Qpon2, so the lines shown belong to the
    // selected order.
    Qpon3.setMasterSource(&DQpon2);
}

bool Reservations::ready() const
{
    // An unset shown callback counts as visible. This gate only spares queries for the lists;
    // release() checks for an open issue by itself.
    return (!shown || shown()) && hasRows(m_goods.Qizlez1);
}

// Collects what ties a reservation to the open issue: partner, work order and the receiving
// warehouse, which is compared with datafak. With the flag set, an issue that has a work order
// leaves the partner out, so the same partner's reservations for other work orders can show up
// among the others.
Reservations::Belonging Reservations::belonging(bool partnerOnlyWithoutWorkOrder) const
{
    const Query& h = m_goods.Qizlez1;
    Belonging b;
    const int firma = data::number(h, "firma");
    b.orderno = text(h, "orderno").trimmed();
    b.datafak = text(h, "mag2").trimmed();
    if (firma > 0 && !(partnerOnlyWithoutWorkOrder && !b.orderno.isEmpty()))
        b.firma = firma;
    if (b.orderno.isEmpty())
        b.orderno = kNone;
    if (b.datafak.isEmpty())
        b.datafak = kNone;
    return b;
}

void Reservations::refresh()
{
    if (!ready())
        return;
    const Belonging b = belonging(false);
    data::reopen(m_sales.Qrez_list, {{"kcg", m_shell.session().kcg()},
                                     {"mag", text(m_goods.Qizlez1, "mag")},
                                     {"data", m_shell.clock().date()},
                                     {"firma", b.firma},
                                     {"orderno", b.orderno},
                                     {"datafak", b.datafak}});
    refreshOthers();
}

void Reservations::refreshOthers()
{
    if (!ready())
        return;
    const Belonging b = belonging(true);
    // The other reservations are shown for the current line's item only, so this list has to be
    // refreshed when the line changes; without lines an empty item is bound.
    const QString itemno = hasRows(m_goods.Qizlez2) ? text(m_goods.Qizlez2, "itemno") : QString();
    data::reopen(Qrez_drugi, {{"kcg", m_shell.session().kcg()},
                              {"mag", text(m_goods.Qizlez1, "mag")},
                              {"data", m_shell.clock().date()},
                              {"itemno", itemno},
                              {"firma", b.firma},
                              {"orderno", b.orderno},
                              {"datafak", b.datafak}});
}

// ---------------------------------------------------------------- releases

bool Reservations::locateReservation(const QString& dok, const QString& dokbroj1, qint64 broj, qint64 iddok2)
{
    // Moves the offers queries step by step to the document's kind, the document and the line;
    // each step depends on the one before. reopenOffer gets only the number, so dokbroj1 is
    // compared afterwards to make sure that the right document was opened.
    if (!m_offers.Qdok_prof.isActive())
        m_offers.Qdok_prof.open();
    if (!m_offers.Qdok_prof.locate(QStringLiteral("dok"), dok))
        return false;
    if (!m_offers.reopenOffer(broj) || text(m_offers.Qprof1, "dokbroj1") != dokbroj1)
        return false;
    if (!m_offers.Qprof2.isActive())
        m_offers.Qprof2.open();
    // Zero for iddok2 means that the document alone is wanted, as in cancelReservation.
    return iddok2 == 0 || m_offers.Qprof2.locate(QStringLiteral("iddok2"), iddok2);
}

Currency Reservations::release(bool own, const std::function<void(const QString&)>& progress)
{
    // Lowers reservations by the quantities on the issue's lines and returns the total taken off.
    // The issue is saved first, its quantities are copied, and then one transaction walks the
    // lines, taking each quantity from the item's reservations until it is used up. It needs only
    // an open issue, and leaves the offers queries on the last reservation it changed.
    if (!hasRows(m_goods.Qizlez1))
        return {};
    const Belonging mine = belonging(false);
    const Belonging others = belonging(true);
    const data::Session s = m_shell.session();
    const QString mag = text(m_goods.Qizlez1, "mag");
    const QDate today = m_shell.clock().date();
    // An open edit is posted and the lines applied before counting, so that the release rests on
    // the quantities as stored.
    if (editing(m_goods.Qizlez2))
        m_goods.Qizlez2.post();
    m_sales.applyIssueLines();
    // The issued quantity of each line, in line order.
    std::vector<std::pair<QString, Currency>> issued;
    {
        // Copied once, before the transaction, so that a repeated run starts from the same
        // quantities. An item on two lines gives two entries, and its reservations are read afresh
        // for each.
        Query& lines = m_goods.Qizlez2;
        const int itemno = F(lines, "itemno")->index(), kol0 = F(lines, "kol0")->index();
        for (int r = 0; r < lines.rowCount(); ++r)
            if (lines.currencyAt(r, kol0) > Currency())
                issued.emplace_back(lines.valueAt(r, itemno).toString(), lines.currencyAt(r, kol0));
    }
    struct Row {
        QString dok, dokbroj1;
        qint64 broj = 0, iddok2 = 0;
    };
    // An item's reservation lines in date order: the own list, or the
    // item's other reservations.
    auto rowsOf = [&](const QString& itemno) {
        // Returned as a copy, so the loop that reduces reservations does not depend on the list
        // staying open or in place. The own list is queried for all items, hence the filter by
        // item below.
        std::vector<Row> rows;
        Query& list = own ? m_sales.Qrez_list : Qrez_drugi;
        if (own)
            data::reopen(list, {{"kcg", s.kcg()}, {"mag", mag}, {"data", today}, {"firma", mine.firma},
                                {"orderno", mine.orderno}, {"datafak", mine.datafak}});
        else
            data::reopen(list, {{"kcg", s.kcg()}, {"mag", mag}, {"data", today}, {"itemno", itemno},
                                {"firma", others.firma}, {"orderno", others.orderno}, {"datafak", others.datafak}});
        const int it = F(list, "itemno")->index(), dok = F(list, "dok")->index(), key = F(list, "dokbroj1")->index(),
                  broj = F(list, "broj")->index(), line = F(list, "iddok2")->index();
        for (int r = 0; r < list.rowCount(); ++r)
            if (list.valueAt(r, it).toString() == itemno)
                rows.push_back({list.valueAt(r, dok).toString(), list.valueAt(r, key).toString(),
                                list.valueAt(r, broj).toLongLong(), list.valueAt(r, line).toLongLong()});
        return rows;
    };
    // The offer that was open before the release; putBack returns to it after a failure.
    const qint64 orderWas = hasRows(m_offers.Qprof1) ? F(m_offers.Qprof1, "broj")->asLargeInt() : 0;
    const QString kindWas = hasRows(m_offers.Qdok_prof) ? text(m_offers.Qdok_prof, "dok") : QString();
    m_goods.profSwitches.mozePromeni = true;
    Currency released;
    auto putBack = [&] {
        // Lines come before their header, and for each the open edit is cancelled before the
        // cached changes are dropped. Only then is the earlier offer reopened, so nothing from the
        // failed release is carried along.
        for (Query* q : {&m_offers.Qprof2, &m_offers.Qprof1}) {
            if (!q->isActive())
                continue;
            if (editing(*q))
                q->cancel();
            q->cancelUpdates();
        }
        if (!kindWas.isEmpty() && m_offers.Qdok_prof.locate(QStringLiteral("dok"), kindWas))
            m_offers.reopenOffer(orderWas);
    };
    int attempt = 0;
    try {
        data::runTransaction(m_conn, [&](data::Connection&) {
            // The body may run more than once. A repeat first clears what the earlier run left in
            // the offers queries and starts the total again from zero, or quantities would count
            // twice.
            if (attempt++ > 0)
                putBack();
            released = {};
            for (const auto& [itemno, quantity] : issued) {
                if (progress)
                    progress(itemno);
                // What is still to be taken off. For 10 issued against reservations of 4 and 8,
                // the first goes to 0 with 6 left, the second to 2 with 0 left, and later ones
                // stay untouched.
                Currency rest = quantity;
                for (const Row& row : rowsOf(itemno)) {
                    if (rest <= Currency())
                        break;
                    // A reservation gone meanwhile is skipped.
                    if (!locateReservation(row.dok, row.dokbroj1, row.broj, row.iddok2))
                        continue;
                    Query& line = m_offers.Qprof2;
                    // Read from the offer line just located, not from the list, so the subtraction
                    // starts from the quantity the line has now.
                    const Currency held = F(line, "kol0")->asCurrency();
                    const Currency taken = std::min(held, rest);
                    // A line with nothing left to give is passed over without an edit.
                    if (taken <= Currency())
                        continue;
                    FieldSelection quantityColumn(line, QStringLiteral("kol0"));
                    // An exception rather than a return, because leaving normally would commit the
                    // reservations already reduced.
                    if (!startEdit(line))
                        throw ReleaseRefused();
                    F(line, "kol0")->setAsCurrency(held - taken);
                    line.post();
                    if (line.lastOperationAborted())
                        throw ReleaseRefused();
                    // The changes must be applied before the next round, where locateReservation
                    // may move the same queries to another offer.
                    m_offers.applyOfferLines();
                    m_offers.Qprofapdate();
                    rest -= taken;
                    released += taken;
                }
            }
        });
    } catch (const ReleaseRefused&) {
        // A refusal gives zero, the same as when there was nothing to release; other errors are
        // passed on to the caller after the same tidying.
        putBack();
        return {};
    } catch (...) {
        putBack();
        throw;
    }
    m_goods.sredi_nesred();
    // refresh() reloads both lists, while releasing others reloads only theirs.
    if (own)
        refresh();
    else
        refreshOthers();
    return released;
}

Currency Reservations::releaseOwn(const std::function<void(const QString&)>& progress)
{
    return release(true, progress);
}

Currency Reservations::releaseOthers(const std::function<void(const QString&)>& progress)
{
    return release(false, progress);
}

// ---------------------------------------------------------------- take-over

int Reservations::takeRows(QList<int> rows)
{
    Query& list = m_sales.Qrez_list;
    Query& lines = m_goods.Qizlez2;
    if (!hasRows(list) || !hasRows(m_goods.Qizlez1))
        return 0;
    if (!lines.isActive())
        lines.open();
    // No selection means the whole list.
    if (rows.isEmpty())
        for (int r = 0; r < list.rowCount(); ++r)
            rows << r;
    // Lines are added in list order, whatever the order of selection; positions outside the list
    // are dropped below.
    std::sort(rows.begin(), rows.end());
    const int itemno = F(list, "itemno")->index(), kol0 = F(list, "kol0")->index();
    // Items and quantities are copied before the first append, so adding lines cannot disturb what
    // is still to be taken.
    std::vector<std::pair<QString, Currency>> taken;
    for (int r : rows)
        if (r >= 0 && r < list.rowCount())
            taken.emplace_back(list.valueAt(r, itemno).toString(), list.currencyAt(r, kol0));
    int added = 0;
    for (const auto& [item, quantity] : taken) {
        lines.append();
        if (lines.lastOperationAborted())
            break;
        {
            // The item is set first and the quantity in a separate block, so that each field is
            // written under its own field selection.
            FieldSelection none(lines, {});
            F(lines, "itemno")->setAsString(item);
        }
        {
            FieldSelection quantityColumn(lines, QStringLiteral("kol0"));
            // The line may have left edit state once the item is set, so editing is started again
            // if needed.
            if (!editing(lines) && !startEdit(lines))
                break;
            F(lines, "kol0")->setAsCurrency(quantity);
        }
        if (editing(lines))
            lines.post();
        // Stops at the first refused line. Lines added before it are kept, applied below and
        // counted in the result.
        if (lines.lastOperationAborted())
            break;
        ++added;
    }
    m_sales.applyIssueLines();
    m_sales.Qizapdate();
    return added;
}

bool Reservations::showReservation(const data::Dataset& list)
{
    if (!hasRows(list))
        return false;
    // Any list with these four columns will do, so both the own and the other reservations can be
    // shown this way.
    return locateReservation(text(list, "dok"), text(list, "dokbroj1"), F(list, "broj")->asLargeInt(),
                             F(list, "iddok2")->asLargeInt());
}

// ---------------------------------------------------------------- "Порачки"

void Reservations::refreshOrders()
{
    // An open issue decides the client-year, which may differ from the session's.
    const QString kcg = hasRows(m_goods.Qizlez1) ? text(m_goods.Qizlez1, "kcg") : m_shell.session().kcg();
    // The lines are closed while the orders are reloaded and opened afterwards, so they are read
    // for the new current order.
    Qpon3.close();
    data::reopen(Qpon2, {{"kcg", kcg}, {"mag", text(m_goods.Qmag_iz, "mag")}});
    Qpon3.open();
    Qpon3.last();
}

bool Reservations::markTaken()
{
    Query& h = m_goods.Qizlez1;
    if (!hasRows(Qpon2) || !hasRows(h))
        return false;
    if (!startEdit(h))
        return false;
    // Only the kind and number of the selected order are noted on the issue header; the order
    // itself is not changed.
    F(h, "dok_por")->setAsString(text(Qpon2, "dok"));
    F(h, "broj_por")->setAsLargeInt(F(Qpon2, "broj")->asLargeInt());
    h.post();
    m_sales.applyIssueLines();
    m_sales.Qizapdate();
    return true;
}

bool Reservations::cancelReservation()
{
    if (!hasRows(Qpon2))
        return false;
    const QString key = text(Qpon2, "dokbroj1");
    if (!locateReservation(text(Qpon2, "dok"), key, F(Qpon2, "broj")->asLargeInt(), 0))
        return false;
    // Set before the edit, as in release(), and followed at the end by the same sredi_nesred call.
    m_goods.profSwitches.mozePromeni = true;
    Query& h = m_offers.Qprof1;
    if (!startEdit(h))
        return false;
    // Clears only the document's flag; lines and quantities stay. Qpon2 asks for rezerv=1, so the
    // document leaves the list at the refresh below.
    F(h, "rezerv")->setAsInteger(0);
    h.post();
    m_offers.Qprofapdate();
    m_goods.sredi_nesred();
    refreshOrders();
    return true;
}

} // namespace kovra::sales
