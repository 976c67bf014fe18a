/*
 * Creates a numbered header row in dok1 and later fills its totals from the rows of dok2.
 * insertOfferHeader returns the dokbroj1 key, which writeOfferTotals takes, so the lines must be
 * stored between the two calls. Both write through goods::Documents on the caller's connection and
 * neither begins nor commits a transaction, which leaves the unit of work to the caller.
 */
#include "sales/offerwrites.h"

#include "data/sql.h"
#include "goods/document.h"
#include "goods/numbering.h"
#include "sales/offerlines.h"

#include <algorithm>
#include <vector>

namespace kovra::sales {

using core::Currency;
using data::Sql;

QString insertOfferHeader(data::Connection& c, goods::Documents& docs, const data::Session& s, const QString& dok,
                          const QString& mag, int firma, const QDateTime& now, const goods::Columns& extra)
{
    const QString kcg = s.kcg();
    // Only headers that already have a dokbroj1 count; an empty series gives 0, so the number
    // asked for is 1.
    const qint64 last =
        c.scalar(Sql("select ifnull(max(broj),0) from dok1 where (kcg=?) and (dok=?) and (dokbroj1>'')", {kcg, dok}))
            .toLongLong();
    // The key and cbroj are built from claim.broj and not from last + 1, so they agree with the
    // number actually claimed.
    const goods::NumberClaim claim = goods::claimKindNumber(c, kcg, dok, last + 1, true);
    const QString key = goods::dokbroj1(kcg, mag, dok, claim.broj);
    const QString cmag = goods::cmag(s.knig, s.client, mag);
    const QString znak = c.scalar(Sql("select znak from mag where (cmag=?)", {cmag})).toString();
    // One moment, now, supplies the date, valuta2 and the time; a firma of 0 stores an empty
    // cfirma.
    goods::Columns row = {{"knig", s.knig},
                          {"client", s.client},
                          {"godina", s.godina},
                          {"kcg", kcg},
                          {"mag", mag},
                          {"cmag", cmag},
                          {"dok", dok},
                          {"broj", claim.broj},
                          {"dokbroj1", key},
                          {"cbroj", goods::cbroj(claim.broj, goods::cg2(s.godina), znak)},
                          {"data", now.date()},
                          {"valuta2", now.date()},
                          {"vreme", now},
                          {"user_id", s.userId},
                          {"kmc_id", s.userId},
                          {"firma", firma},
                          {"cfirma", firma ? s.cfirma(firma) : QString()}};
    // A column of the same name is replaced in place, so no default column is listed twice. The
    // key, cmag and cbroj are already computed here: overriding mag or broj through extra does not
    // rebuild them, and the returned key stays the one made above.
    for (const auto& [name, value] : extra) {
        auto same = std::find_if(row.begin(), row.end(), [&](const auto& col) { return col.first == name; });
        if (same != row.end())
            same->second = value;
        else
            row.push_back({name, value});
    }
    docs.insertHeader(row);
    return key;
}

void writeOfferTotals(data::Connection& c, goods::Documents& docs, const QString& dokbroj1, const QString& dok)
{
    std::vector<OfferTotalsLine> lines;
    {
        // Values are read by position: 0 to 4 are amounts, then come three groups of three. For i
        // = 2 the loop reads columns 7, 10 and 13, so a change to the select list must shift these
        // offsets too.
        auto q = c.query(Sql("select iznos01, iznos1, iznos2, izn_ddv, ddvp, kol_p1, kol_p2, kol_p3, conf_p1, conf_p2,"
                             " conf_p3, rec_p1, rec_p2, rec_p3 from dok2 where dokbroj1=? order by iddok2",
                             {dokbroj1}));
        auto cur = [&q](int i) { return Currency::fromString(q.value(i).toString()); };
        while (q.next()) {
            OfferTotalsLine l;
            l.iznos01 = cur(0);
            l.iznos1 = cur(1);
            l.iznos2 = cur(2);
            l.izn_ddv = cur(3);
            l.ddvp = cur(4);
            for (int i = 0; i < 3; ++i) {
                l.kol_p[i] = cur(5 + i);
                l.conf_p[i] = q.value(8 + i).toInt();
                l.rec_p[i] = q.value(11 + i).toInt();
            }
            lines.push_back(l);
        }
    }
    // A document without lines still passes through here with an empty list, and its header totals
    // are written again.
    const OfferTotals t = offerTotals(lines, dok);
    goods::Columns v = {{"osn0", t.osn0.toString(4)},   {"osn1", t.osn1.toString(4)},   {"osn2", t.osn2.toString(4)},
                        {"osn5", t.osn5.toString(4)},   {"ddv1", t.ddv1.toString(4)},   {"ddv2", t.ddv2.toString(4)},
                        {"ddv5", t.ddv5.toString(4)},   {"vkup1", t.vkup1.toString(4)}, {"vkup2", t.vkup2.toString(4)},
                        {"vkup5", t.vkup5.toString(4)}, {"vkup3", t.vkup3.toString(4)}};
    docs.updateHeader(dokbroj1, v);
}

} // namespace kovra::sales
