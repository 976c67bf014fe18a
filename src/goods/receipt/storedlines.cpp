/*
 * Reads a document's lines from dok2 into the structures that the price and totals rules work on.
 * storedLines locks the rows, then reads them with their item data, but fills just part of each
 * line's totals. takeSaved supplies the remaining figures from the saved line, so it has to run
 * before the totals are summed, and again after a line is repriced. The caller needs an open
 * transaction, since the row locks last only as long as it does.
 */
#include "goods/receipt/storedlines.h"

#include "data/connection.h"
#include "data/sql.h"

#include <iterator>

namespace kovra::goods {

using core::Currency;

std::vector<StoredLine> storedLines(data::Connection& c, const QString& dokbroj1,
                                    const std::map<int, Currency>& vatPercent)
{
    {
        auto locked = c.query(data::Sql("select iddok2 from dok2 where dokbroj1=? for update", {dokbroj1}));
        // The rows themselves are not used; walking to the end makes sure that every one has been
        // fetched and locked.
        while (locked.next()) {
        }
    }
    std::vector<StoredLine> out;
    // The columns are read by position: 0 and 1 identify the line, 2 to 13 are prices, 14 to 23
    // saved figures, 24 and 25 the m2 values, 26 to 28 the item's data. A column added in the
    // middle shifts all the indexes after it.
    auto rs = c.query(data::Sql(
        "select a.iddok2, a.itemno, a.kol0, a.cena0, a.rabatp, a.cena01, a.iznos01, a.rabatp2, a.ddvp, a.cena02,"
        " a.iznos02, a.staracena, a.cena3, a.iznos3, a.cena1, a.cena2, a.iznos1, a.iznos2, a.izn_ddv, a.izn_ddv3,"
        " a.prenddv, a.cena_m1, a.dolguva_m1, a.pobaruva_m1, a.dolguva_m2, a.pobaruva_m2, coalesce(p.ddvt,0),"
        " coalesce(p.usluga,0), coalesce(p.ctarifa,'')"
        " from dok2 a left outer join parts p on (p.citemno=a.citemno) where a.dokbroj1=? order by a.iddok2",
        {dokbroj1}));
    while (rs.next()) {
        StoredLine l;
        l.iddok2 = rs.value(0).toLongLong();
        l.itemno = rs.text(1);
        PriceLine& p = l.price;
        // The order must follow the select list from column 2 on. For example, ddvp is entry 6 and
        // so comes from column 8.
        Currency PriceLine::*const prices[] = {&PriceLine::kol0,    &PriceLine::cena0,   &PriceLine::rabatp,
                                               &PriceLine::cena01,  &PriceLine::iznos01, &PriceLine::rabatp2,
                                               &PriceLine::ddvp,    &PriceLine::cena02,  &PriceLine::iznos02,
                                               &PriceLine::staracena, &PriceLine::cena3, &PriceLine::iznos3};
        for (int i = 0; i < int(std::size(prices)); ++i)
            p.*prices[i] = rs.amount(2 + i);
        SavedLine& s = l.saved;
        // Has to follow the loop above, because it takes its figures from the prices just filled.
        takeEntered(s, p);
        Currency SavedLine::*const kept[] = {&SavedLine::cena1,       &SavedLine::cena2,      &SavedLine::iznos1,
                                             &SavedLine::iznos2,      &SavedLine::izn_ddv,    &SavedLine::izn_ddv3,
                                             &SavedLine::prenddv,     &SavedLine::cena_m1,    &SavedLine::dolguva_m1,
                                             &SavedLine::pobaruva_m1};
        for (int i = 0; i < int(std::size(kept)); ++i)
            s.*kept[i] = rs.amount(14 + i);
        const int ddvt = rs.value(26).toInt();
        // A tariff missing from the map gives zero percent. A line whose item is not in parts has
        // ddvt 0 and is looked up under that.
        const auto percent = vatPercent.find(ddvt);
        s.ddvpp = percent == vatPercent.end() ? Currency() : percent->second;
        TotalsLine& t = l.totals;
        t.dolguva_m2 = rs.amount(24);
        t.pobaruva_m2 = rs.amount(25);
        t.ddvt = ddvt;
        t.usluga = rs.value(27).toInt() == 1;
        t.ctarifa = rs.text(28);
        out.push_back(std::move(l));
    }
    return out;
}

// The m2 values, tariff, service flag and customs tariff are left as storedLines set them.
void takeSaved(TotalsLine& t, const SavedLine& s)
{
    t.dolguva_m1 = s.dolguva_m1;
    t.pobaruva_m1 = s.pobaruva_m1;
    t.iznos1 = s.iznos1;
    t.iznos2 = s.iznos2;
    t.izn_ddv = s.izn_ddv;
    t.iznos3 = s.iznos3;
    t.izn_ddv3 = s.izn_ddv3;
    t.iznos01 = s.iznos01;
    t.iznos02 = s.iznos02;
    t.prenddv = s.prenddv;
    t.ddvp = s.ddvp;
}

} // namespace kovra::goods
