/*
 * Prices outgoing lines in two ways. setWarehousePrice works on the open datasets: it checks the
 * line and item, looks up the warehouse, asks warehouseOutgoingPrice and posts the line. The
 * remaining functions are pure arithmetic on values passed in, and storing their results is left
 * to the caller.
 */
#include "sales/outgoing_price.h"

#include "core/formats.h"
#include "data/connection.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "data/session.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "sales/dm1_sales.h"
#include "sales/price_repair.h"

#include <QScopedValueRollback>

namespace kovra::sales {

using core::Currency;
using data::F;
using data::Query;
using data::text;

namespace {

const Currency kHundred = Currency::fromUnits(100);

// Success means the post was not aborted and the line has left edit mode. Otherwise the pending
// edit is cancelled, so a refused line is not left open.
bool posted(Query& l)
{
    l.post();
    if (!l.lastOperationAborted() && !data::editing(l))
        return true;
    if (data::editing(l))
        l.cancel();
    return false;
}

} // namespace

LinePriced setWarehousePrice(Dm1Sales& sales, goods::Dm1Goods& goods)
{
    Query& h = goods.Qizlez1;
    Query& l = goods.Qizlez2;
    if (!data::hasRows(h) || !data::hasRows(l))
        return LinePriced::UnknownItem;
    const QString itemno = F(l, "itemno")->asString();
    // The item number is compared again because usluga and cena0 are read from the current Qparts
    // row, which must be this line's item.
    if (goods.postaviItemno(itemno, 1) != 1 || text(goods.Qparts, "itemno") != itemno)
        return LinePriced::UnknownItem;
    const bool service = data::number(goods.Qparts, "usluga") == 1;
    if (service && F(l, "cena_m1")->asCurrency() == Currency())
        return LinePriced::Unchanged;
    const data::Session s = goods.writer();
    const QString mag = text(h, "mag").trimmed();
    QString basis;
    int f_lot = 0;
    {
        // Without a warehouse row basis stays empty and f_lot stays 0.
        auto rs = goods.connection().query(
            data::Sql("select cgrupa, f_lot from mag where cmag=?", {goods::cmag(s.knig, s.client, mag)}));
        if (rs.next()) {
            basis = rs.text(0).trimmed();
            f_lot = rs.value(1).toInt();
        }
    }
    WarehousePriceInput in;
    in.mag = mag;
    in.basis = basis;
    in.f_lot = f_lot;
    in.usluga = service;
    in.cena0 = data::amount(goods.Qparts, "cena0");
    in.dok = text(h, "dok");
    in.itemno = itemno;
    in.lot = text(l, "lot").trimmed();
    in.dokbroj1 = text(h, "dokbroj1");
    in.data = F(h, "data")->asDate();
    in.iddok1 = F(h, "iddok1")->asLargeInt();
    in.iddok2 = F(l, "iddok2")->asLargeInt();
    const std::optional<Currency> price = warehouseOutgoingPrice(goods.connection(), s, in);
    if (!data::startEdit(l))
        return LinePriced::Refused;
    // With no price found cena_m1 keeps its value, yet the line is still posted and reported as
    // Set.
    if (price)
        F(l, "cena_m1")->setAsCurrency(*price);
    // The flag must be raised before the post, and the rollback restores it on return or
    // exception.
    const QScopedValueRollback keep(sales.keepWarehousePrice, true);
    return posted(l) ? LinePriced::Set : LinePriced::Refused;
}

Currency typedMargin(const QString& text)
{
    bool ok = false;
    const Currency v = core::parseAmount(text.trimmed(), &ok);
    return ok ? v : Currency();
}

// A cena01 of 125 with margin 25 gives 125 * 100 / 125 = 100. The margin must not be -100, which
// makes the divisor 0.
Currency marginReturnPrice(const Currency& cena01, const Currency& margin)
{
    return (cena01 * kHundred / (kHundred + margin)).roundTo(4);
}

NetAmounts amountsFromNetPrice(const NetPriced& line, const Currency& grabat, bool noVat)
{
    const Currency one = Currency::fromUnits(1);
    const Currency b = noVat ? one : one + line.ddvp / kHundred;
    Currency a = one;
    // The discounts multiply: rabatp2 5 and grabat 10 give 0.95 * 0.90 = 0.855. A positive rabatp
    // leaves the factor at 1.
    if (grabat + line.rabatp + line.rabatp2 > Currency() && !(line.rabatp > Currency()))
        a = (one - line.rabatp2 / kHundred) * (one - grabat / kHundred);
    // A full discount would make the price 0, so the factor returns to 1.
    if (a == Currency())
        a = one;
    NetAmounts out;
    out.iznos01 = (line.kol0 * line.cena01).roundTo(4);
    // Rounded before it is multiplied, so iznos02 agrees with the two-decimal price: 0.855 * 1.18
    // * 100 = 100.89, and three pieces give 302.67.
    out.cena02 = (a * b * line.cena01).roundTo(2);
    out.iznos02 = (line.kol0 * out.cena02).roundTo(4);
    out.pobaruva_m1 = (line.kol0 * line.cena_m1).roundTo(4);
    out.dolguva_m2 = (line.kol0 * line.cena_m2).roundTo(4);
    return out;
}

std::optional<RetailAmounts> missingRetailPrice(const RetailPriced& line)
{
    if (line.cena3 != Currency() || !(line.cena0 > Currency()))
        return std::nullopt;
    RetailAmounts out;
    out.cena3 = line.cena0;
    out.iznos3 = (line.kol0 * out.cena3).roundTo(4);
    out.iznos2 = (line.kol0 * line.staracena).roundTo(4);
    // Takes the VAT contained in the gross amount: 118 at 18 percent holds 118 * 18 / 118 = 18.
    out.izn_ddv3 = (out.iznos3 * line.ddvp / (kHundred + line.ddvp)).roundTo(4);
    return out;
}

} // namespace kovra::sales
