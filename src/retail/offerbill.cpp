// Lines typed into the till's current bill by the program (an offer's, a
// service job's): each line filled (the bill's empty line first) or
// appended, its item, quantity and price set in that order so that the
// line's rules run as at the till, then saved; the selling register's link
// written last, all in one unit of the transaction runner.

#include "retail/offerbill.h"

#include "core/formats.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "retail/dm1_retail.h"
#include "sales/dm1_offers.h"

#include <vector>

namespace kovra::retail {

using data::F;
using data::Query;
using data::editing;
using data::hasRows;
using data::startEdit;
using data::text;

namespace {

// The offer with its pending changes written, and its lines with an item.
std::vector<BillLine> offerLines(sales::Dm1Offers& offers)
{
    if (editing(offers.Qprof2))
        offers.Qprof2.post();
    offers.applyOfferLines();
    offers.Qprofapdate();
    Query& lines = offers.Qprof2;
    if (!lines.isActive())
        lines.open();
    std::vector<BillLine> out;
    const int itemno = F(lines, "itemno")->index(), kol0 = F(lines, "kol0")->index(),
              cena02 = F(lines, "cena02")->index();
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QString item = lines.valueAt(r, itemno).toString().trimmed();
        if (!item.isEmpty())
            out.push_back({item, lines.currencyAt(r, kol0), lines.currencyAt(r, cena02)});
    }
    return out;
}

// The bill's current line, or a new one when it already holds an item, in
// edit; throws when the till refuses it.
void lineToFill(Query& bill)
{
    if (hasRows(bill) && F(bill, "itemno")->asString().trimmed().isEmpty()) {
        if (!startEdit(bill))
            throw SaleRefused{};
        return;
    }
    bill.append();
    if (bill.lastOperationAborted())
        throw SaleRefused{};
}

// The datasets' pending edits and cached updates dropped.
void dropPending(std::initializer_list<Query*> datasets)
{
    for (Query* q : datasets) {
        if (!q->isActive())
            continue;
        if (editing(*q))
            q->cancel();
        q->cancelUpdates();
    }
}

void post(Query& q)
{
    q.post();
    if (q.lastOperationAborted() || editing(q))
        throw SaleRefused{};
}

} // namespace

OfferBill linesIntoBill(Dm1Retail& retail, goods::Dm1Goods& goods, const std::vector<BillLine>& lines,
                        const std::function<void(data::Connection&, int pblok)>& alongside,
                        const std::function<void()>& putBack)
{
    OfferBill out;
    if (!hasRows(retail.QPdata) || !hasRows(retail.Qdok3) || F(retail.Qdok3, "pblok")->asInteger() == 0) {
        out.refusal = kNoBillOpen;
        return out;
    }
    if (!retail.mayWrite())
        return out;
    if (editing(retail.Qpblok) && !retail.saveLine())
        return out;
    if (editing(retail.Qdok3) && !retail.saveBill())
        return out;
    if (!retail.Qpblok.isActive())
        retail.Qpblok.open();

    const int pblok = F(retail.Qdok3, "pblok")->asInteger();
    // Where the bill stood: it goes back there as stored when the unit fails.
    auto backToStored = [&] {
        dropPending({&retail.Qpblok, &retail.Qdok3});
        retail.Qdok3.refresh();
        retail.Qdok3.locate(QStringLiteral("pblok"), pblok);
        if (retail.Qpblok.isActive())
            retail.Qpblok.refresh();
        if (putBack)
            putBack();
    };
    int attempt = 0;
    try {
        data::runTransaction(retail.Qdok3.connection(), [&](data::Connection& c) {
            if (attempt++ > 0)
                backToStored();
            out.lines = 0;
            Query& bill = retail.Qpblok;
            for (const BillLine& l : lines) {
                lineToFill(bill);
                F(bill, "itemno")->setAsString(l.itemno);
                F(bill, "kol0")->setAsCurrency(l.kol0);
                F(bill, "cena3")->setAsCurrency(l.cena3);
                post(bill);
                ++out.lines;
            }
            if (alongside)
                alongside(c, pblok);
        });
    } catch (const SaleRefused& r) {
        backToStored();
        out.lines = 0;
        out.refusal = r.message;
        return out;
    } catch (...) {
        backToStored();
        throw;
    }
    out.pblok = pblok;
    goods.sredi_nesred();
    return out;
}

QString retailLink(const QDate& day) { return QStringLiteral("DP#") + core::dateText(day); }

OfferBill offerIntoBill(Dm1Retail& retail, sales::Dm1Offers& offers, goods::Dm1Goods& goods)
{
    OfferBill out;
    if (!hasRows(offers.Qprof1))
        return out;
    const std::vector<BillLine> sold = offerLines(offers);
    if (sold.empty()) {
        out.refusal = kOfferWithoutItems;
        return out;
    }
    const QDate day = hasRows(retail.QPdata) ? F(retail.QPdata, "data")->asDate() : QDate();
    const qint64 offer = F(offers.Qprof1, "broj")->asLargeInt();
    // The link is written past the offers tab's "Може промени", as the
    // forming operations write theirs; the write guard still checks the
    // right and the year in the transaction.
    const bool mayChange = goods.profSwitches.mozePromeni;
    goods.profSwitches.mozePromeni = true;
    auto restore = [&] { goods.profSwitches.mozePromeni = mayChange; };
    try {
        out = linesIntoBill(
            retail, goods, sold,
            [&](data::Connection&, int pblok) {
                Query& h = offers.Qprof1;
                if (!startEdit(h))
                    throw SaleRefused{};
                F(h, "nfakt")->setAsInteger(pblok);
                F(h, "ECD")->setAsString(retailLink(day));
                post(h);
                offers.Qprofapdate();
                if (offers.Qprof1.updatesPending())
                    throw SaleRefused{};
            },
            [&] {
                dropPending({&offers.Qprof2, &offers.Qprof1});
                offers.reopenOffer(offer);
            });
    } catch (...) {
        restore();
        throw;
    }
    restore();
    if (out.pblok != 0)
        offers.reopenOffer(offer);
    return out;
}

} // namespace kovra::retail
