// What the point of sale does to the current bill beyond the rules of its
// fields: holding and taking up bills, closing marks, prices from the item's
// price groups, the seller, the stock queue of the bill and the lists the
// screen shows beside it.

#include "retail/dm1_retail.h"

#include "data/fields.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QScopeGuard>

#include <array>

namespace kovra::retail {

using core::Currency;
using data::Dataset;
using data::Query;
using data::Sql;
using data::amount;
using data::editing;
using data::F;
using data::hasRows;
using data::number;
using data::reopen;
using data::startEdit;
using data::text;

namespace {

constexpr std::array<const char*, 6> kPriceColumns = {"cena0", "cena1", "cena2", "cena3", "cena4", "cena5"};

// The range check comes before the cast to size_t, so a negative group never reaches the array.
// Group 3 reads cena3; 7 or -1 falls back to cena1.
const char* priceColumn(int cg) { return cg >= 0 && cg <= 5 ? kPriceColumns[size_t(cg)] : "cena1"; }

} // namespace

// Only prepares the two read-only lists. They get their parameters and rows later, from
// openMostRequested and openSellers.
void Dm1Retail::initPos()
{
    for (Query* q : {&Qnajbarani, &Qprodavac}) {
        q->setConnection(&m_conn);
        q->setReadOnly(true);
    }
    Qnajbarani.setObjectName(QStringLiteral("Qnajbarani"));
    // The left join keeps an item that has no zaliha row and shows its kolicina as 0. Inactive
    // items and those with cena1 of 0 or less are left out before the limit of 8 applies.
    Qnajbarani.setSql(QStringList{"select a.itemno, a.opis_item, a.cena1, a.citemno, coalesce(z.kolicina, 0) as kolicina",
                                  "from parts a left outer join zaliha z on (z.kcgm=:kcgm) and (z.itemno=a.itemno)",
                                  "where (a.kn_pgr=:kn_pgr) and (a.activ=1) and (a.itemno<>'') and (a.cena1>0)",
                                  "order by a.searchrate desc, a.opis_item", "limit 8"});
    Qprodavac.setObjectName(QStringLiteral("Qprodavac"));
    // The subselect finds the grus2 of the given user, so the list holds the users of the same
    // knig and grus2 with r10=1.
    Qprodavac.setSql(QStringList{"select a.user_id, a.user_ime from users a",
                                 "where (a.knig=:knig) and (a.r10=1)",
                                 " and (a.grus2=(select b.grus2 from users b where (b.knig=:knig) and (b.user_id=:user_id)))",
                                 "order by a.user_ime"});
}

void Dm1Retail::openMostRequested()
{
    const data::Session s = m_shell.scope();
    reopen(Qnajbarani, {{"kcgm", s.kcgm(text(m_shell.Qcomp, "prod_mp"))}, {"kn_pgr", s.kn_pgr()}});
}

void Dm1Retail::openSellers()
{
    const data::Session s = m_shell.scope();
    reopen(Qprodavac, {{"knig", s.knig}, {"user_id", s.userId}});
}

// Compares with zero rather than testing for a positive amount, so a bill with a negative total
// counts as having one.
bool Dm1Retail::billHasTotal() const { return amount(Qdok3, "vkupno2") != Currency(); }

bool Dm1Retail::editBill() { return hasRows(Qdok3) && startEdit(Qdok3); }

bool Dm1Retail::editLine() { return startEdit(Qpblok); }

// Leaves the line in edit with the new code; nothing is stored until saveLine posts it.
bool Dm1Retail::takeItem(const QString& itemno)
{
    if (!editLine())
        return false;
    F(Qpblok, "baraj")->setAsString(itemno);
    F(Qpblok, "itemno")->setAsString(itemno);
    return true;
}

bool Dm1Retail::setBillPartner(int firma)
{
    if (!editBill())
        return false;
    F(Qdok3, "firma")->setAsInteger(firma);
    return saveBill();
}

// Walks the lines of the bill and hands each to step, which may edit and post it; false from step
// ends the walk. A pending edit is posted first, and if that is refused no line is visited.
void Dm1Retail::forEachLine(const std::function<bool(Query& line)>& step)
{
    if (!hasRows(Qpblok) || !saveLine())
        return;
    Query& q = Qpblok;
    const Dataset::Bookmark here = q.bookmark();
    q.disableControls();
    // Runs on every way out, including a rethrown error, so the controls cannot stay disabled.
    const auto enable = qScopeGuard([&] { q.enableControls(); });
    try {
        for (q.first(); !q.eof(); q.next())
            if (!step(q))
                break;
    } catch (...) {
        // A refused line: its edit is dropped, and the cursor stays where
        // it is (going back would write again).
        if (q.state() == data::DatasetState::Edit || q.state() == data::DatasetState::Insert)
            q.cancel();
        throw;
    }
    // Steps write to the rows, so the bookmark is checked again before the cursor goes back to it.
    if (q.bookmarkValid(here))
        q.gotoBookmark(here);
}

// True means that nothing is left in edit and the last operation was not aborted. A rule can
// refuse a post without throwing, which is why the state is looked at again after the post.
bool Dm1Retail::saveLine()
{
    if (!Qpblok.isActive())
        return false;
    if (editing(Qpblok))
        Qpblok.post();
    return !editing(Qpblok) && !Qpblok.lastOperationAborted();
}

bool Dm1Retail::saveBill()
{
    if (!Qdok3.isActive())
        return false;
    if (editing(Qdok3))
        Qdok3.post();
    return !editing(Qdok3) && !Qdok3.lastOperationAborted();
}

// Parks the bill by setting onwait to 1. Returns false without writing for no bill, a bill already
// parked or one with a zero total.
bool Dm1Retail::holdBill()
{
    if (!hasRows(Qdok3) || number(Qdok3, "onwait") == 1 || !billHasTotal())
        return false;
    if (!startEdit(Qdok3))
        return false;
    F(Qdok3, "onwait")->setAsInteger(1);
    return saveBill();
}

bool Dm1Retail::takeUpBill(int pblok)
{
    // The result of holdBill is not needed: a current bill with a zero total is simply not parked,
    // and the switch goes on.
    saveLine();
    holdBill();
    // The bills as stored: the held one may have been parked by a rule
    // that did not go through this dataset.
    if (Qdok3.isActive())
        Qdok3.refresh();
    if (!hasRows(Qdok3) || !Qdok3.locate(QStringLiteral("pblok"), pblok))
        return false;
    if (number(Qdok3, "onwait") != 0) {
        if (!startEdit(Qdok3))
            return false;
        F(Qdok3, "onwait")->setAsInteger(0);
        if (!saveBill())
            return false;
    }
    // Refreshed only after onwait is stored, so that it reads the new mark.
    if (Qonwait.isActive())
        Qonwait.refresh();
    if (!Qpblok.isActive())
        Qpblok.open();
    Qpblok.last();
    // The bill must end in a line without an item, ready for the next entry. One is appended when
    // there are no lines or the last has an itemno; an empty last line is reused.
    if (Qpblok.isEmpty() || !text(Qpblok, "itemno").isEmpty()) {
        Qpblok.append();
        saveLine();
    }
    return true;
}

void Dm1Retail::stampClosed()
{
    if (!hasRows(Qdok3) || !billHasTotal() || !startEdit(Qdok3))
        return;
    F(Qdok3, "vreme1")->setValue(m_shell.clock().time());
    saveBill();
}

// Writes the closing time, the fiscal mark and the end of waiting in a single post. Once fisk is
// 1, billToInvoiceRefusal turns the bill away.
void Dm1Retail::markFiscal()
{
    if (!hasRows(Qdok3) || !billHasTotal() || !startEdit(Qdok3))
        return;
    F(Qdok3, "fisk")->setAsInteger(1);
    F(Qdok3, "onwait")->setAsInteger(0);
    F(Qdok3, "vreme1")->setValue(m_shell.clock().time());
    saveBill();
}

void Dm1Retail::stepBack()
{
    // Read before the saves, so the target is counted from the bill that was current on entry:
    // from pblok 5 it looks for 4.
    const int pblok = number(Qdok3, "pblok");
    if (pblok <= 0)
        return;
    saveLine();
    saveBill();
    Qdok3.locate(QStringLiteral("pblok"), pblok - 1);
}

QString Dm1Retail::searchPriceGroup() const
{
    const data::Session s = m_shell.scope();
    data::ResultSet rs = m_conn.query(
        Sql("select f_imacena, cgrupa from mag where cmag=?", {goods::cmag(s.knig, s.client, billShop())}));
    // A null column converts to 0, so a shop without f_imacena 1 or with no cgrupa of at least 1
    // gives an empty string, as does a missing shop.
    if (!rs.next() || rs.value(0).toInt() != 1 || rs.value(1).toInt() < 1)
        return {};
    return QString::number(rs.value(1).toInt());
}

// Reads whatever item Qparts stands on, so the caller has to position it first.
Currency Dm1Retail::itemPrice(int cg) const { return amount(m_goods.Qparts, priceColumn(cg)); }

void Dm1Retail::priceLinesFromGroup(int cg)
{
    forEachLine([&](Query& q) {
        const QString itemno = text(q, "itemno");
        if (itemno.isEmpty())
            return true;
        m_goods.postaviPart(itemno);
        // Qparts may not have landed on the wanted item; without this check the line would take
        // another item's price.
        if (text(m_goods.Qparts, "itemno") != itemno)
            return true;
        const Currency p = itemPrice(cg);
        // An item with no price in this group keeps the price the line already has.
        if (p <= Currency())
            return true;
        if (!startEdit(q))
            return false;
        F(q, "cena3")->setAsCurrency(p);
        return saveLine();
    });
}

// False means only that the line has no item. Qparts is not moved here, so it must already stand
// on the line's item.
bool Dm1Retail::priceLineFromItem(int cg)
{
    if (text(Qpblok, "itemno").isEmpty())
        return false;
    if (!hasRows(m_goods.Qparts) || !startEdit(Qpblok))
        return true;
    F(Qpblok, "cena3")->setAsCurrency(itemPrice(cg));
    saveLine();
    return true;
}

void Dm1Retail::repriceZeroLines()
{
    forEachLine([&](Query& q) {
        // A copy is needed because the first pass below stores an empty code and the second has to
        // put this one back.
        const QString itemno = text(q, "itemno");
        if (itemno.isEmpty() || amount(q, "cena3") != Currency())
            return true;
        // The item's rule prices the line again when its code is set anew.
        for (const QString& code : {QString(), itemno}) {
            if (!startEdit(q))
                return false;
            F(q, "itemno")->setAsString(code);
            if (!saveLine())
                return false;
        }
        return true;
    });
}

void Dm1Retail::deleteLines()
{
    if (!Qpblok.isActive())
        return;
    // A line still in edit is dropped rather than posted, since it is about to be removed anyway.
    if (editing(Qpblok))
        Qpblok.cancel();
    Qpblok.disableControls();
    const auto restore = qScopeGuard([&] { Qpblok.enableControls(); });
    Qpblok.first();
    while (!Qpblok.isEmpty()) {
        // Each removal must lower the count, say from 3 to 2; if it does not, the loop stops
        // instead of running forever on a line that refuses to go.
        const int before = Qpblok.recordCount();
        Qpblok.remove();
        if (Qpblok.lastOperationAborted() || Qpblok.recordCount() >= before)
            break;
    }
    Qpblok_total();
}

void Dm1Retail::setSeller(const QString& userId)
{
    if (userId.isEmpty() || !hasRows(Qdok3))
        return;
    if (text(Qdok3, "user_id") != userId) {
        if (!startEdit(Qdok3))
            return;
        F(Qdok3, "user_id")->setAsString(userId);
    }
    // The shop's own record takes the new seller only after the bill has been stored with it.
    if (!saveBill())
        return;
    Query& comp = m_shell.Qcomp;
    if (!hasRows(comp) || text(comp, "user_id") == userId)
        return;
    if (!startEdit(comp))
        return;
    F(comp, "user_id")->setAsString(userId);
    comp.post();
    comp.applyUpdates();
}

void Dm1Retail::payAllByCard()
{
    if (!hasRows(Qdok3) || !startEdit(Qdok3))
        return;
    F(Qdok3, "platviza")->setAsCurrency(amount(Qdok3, "vkupno2"));
    saveBill();
}

void Dm1Retail::queueBillStock()
{
    if (!hasRows(Qdok3) || !hasRows(Qpblok))
        return;
    const QString mag = billShop();
    const ShopRules shop = shopRules(mag);
    // With both control switches at 0 the shop queues nothing.
    if (shop.kontrola1 + shop.kontrola2 <= 0)
        return;
    // Rows are read by index, so the cursor stays put and no line is posted, unlike in
    // forEachLine. The items are only queued here; sredi_nesred is left to be called elsewhere.
    const Query& q = Qpblok;
    const int fItemno = q.fieldByName(QStringLiteral("itemno"))->index();
    for (int r = 0; r < q.rowCount(); ++r) {
        const QString itemno = q.valueAt(r, fItemno).toString();
        if (!itemno.isEmpty())
            m_goods.dodaj_nesred(mag, itemno, 1);
    }
}

int Dm1Retail::colourSizeStock(const QString& mag, const QString& itemno, const QString& isize, const QString& icolor)
{
    if (mag.isEmpty() || itemno.isEmpty() || isize.isEmpty() || icolor.isEmpty())
        return 0;
    m_goods.postaviPart(itemno);
    const QString vidsize = text(m_goods.Qparts, "itemno") == itemno ? text(m_goods.Qparts, "vidsize") : QString();
    // The position of the size within the item's vidsize. An unknown size gives a null scalar,
    // which becomes 0 and is rejected by the range check below.
    const int red =
        m_conn.scalar(Sql("select red from sizes2 where vidsize=? and isize=? order by red limit 1", {vidsize, isize}))
            .toInt();
    if (red < 1 || red > 16)
        return 0;
    const data::Session s = m_shell.scope();
    data::ResultSet rs = m_conn.query(Sql("select k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13, k14, k15, k16"
                                          " from zaliha_cs where knig=? and client=? and godina=? and mag=? and itemno=?"
                                          " and icolor=?",
                                          {s.knig, s.client, s.godina, mag, itemno, icolor}));
    // Result columns count from 0 while red counts from 1: red 3 reads index 2, which is k3. No
    // row for this colour means a stock of 0.
    return rs.next() ? rs.value(red - 1).toInt() : 0;
}

} // namespace kovra::retail
