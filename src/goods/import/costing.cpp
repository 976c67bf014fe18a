/*
 * Computes import costs in two steps: first totals over a supplier invoice, then each line's part
 * of them. The functions ahead of costImport work purely on their arguments, so the receipt screen
 * can also use them for its tests and distributions. costImport runs in one transaction: it
 * guards, locks and sums the invoice's receipts, then passes each receipt's lines through
 * vatShares and costLine, and writes lines before header totals. The invoice sums must be complete
 * before the first line is costed, because they are the numerators and divisors of the shares.
 */
#include "goods/import/costing.h"

#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/guards.h"
#include "goods/items/pricechain.h"
#include "goods/receipt/incoming_lines.h"
#include "goods/receipt/storedlines.h"
#include "goods/receipt/totals.h"


namespace kovra::goods {

using core::Currency;
using data::Connection;
using data::Sql;

namespace {

// Rounds to whole denars but stays a Currency, so the result can go straight back into a price
// field.
Currency whole(Currency v)
{
    return Currency::fromUnits(v.roundToUnits());
}

Currency units(qint64 n)
{
    return Currency::fromUnits(n);
}

// The import VAT rates of the item VAT tariffs 1, 2 and 3, percent.
Currency vatRate(int ddvt)
{
    // A tariff outside 1 to 3 gets a zero rate, so a product with it comes out as no VAT rather
    // than an error.
    switch (ddvt) {
    case 1:
        return units(18);
    case 2:
        return units(5);
    case 3:
        return units(10);
    default:
        return {};
    }
}

// v × part / of, or nothing when `of` is 0 (a total of 0 leaves its part out).
Currency share(Currency v, Currency part, Currency of)
{
    // The test keeps a zero total from becoming a divisor. With v 900, part 200 and of 1000 the
    // share is 180.
    return of == Currency() ? Currency() : scaled(v, part, of);
}

bool hasGroup(const std::vector<TariffValue>& values, const QString& ctarifa, int ddvt)
{
    // The group's amount is not looked at: a group whose lines sum to zero still counts as
    // present.
    for (const TariffValue& v : values)
        if (v.ctarifa == ctarifa && v.ddvt == ddvt)
            return true;
    return false;
}

QVariant money(Currency v)
{
    return QVariant::fromValue(v);
}

} // namespace

// ---------------------------------------------------------------- cost rows

qint64 costBaseOfCurrency(Currency kurs, Currency iznoseur)
{
    return (kurs * iznoseur).roundToUnits();
}

Currency CostAdditions::sum() const
{
    // The fee is a whole number of denars and is converted before it joins the Currency columns.
    // costWithVat and costBase both use this sum, so a new addition belongs here.
    return ddv + ddv5 + ddv2 + units(taksa) + ddvt3;
}

qint64 costWithVat(qint64 iznos1, const CostAdditions& a)
{
    // Rounds once, after the addition, so fractions of several VAT columns add up first. The way
    // back through costBase can differ by a denar: base 101 with additions 18.5 gives 119.5,
    // stored as 120, and 120 - 18.5 = 101.5 returns 102.
    return (units(iznos1) + a.sum()).roundToUnits();
}

qint64 costBase(qint64 iznos2, const CostAdditions& a)
{
    return (units(iznos2) - a.sum()).roundToUnits();
}

// ---------------------------------------------------------------- tests and distributions

qint64 expectedCustoms(Currency kurs, const std::vector<TariffValue>& values, const CustomsRates& rates)
{
    Currency sum;
    // Products are summed unrounded and rounded at the end. At kurs 60, values 1000 and 3000 with
    // a rate of 10 give 6000 + 18000 = 24000. A tariff missing from the register adds nothing.
    for (const TariffValue& v : values) {
        const auto rate = rates.find(v.ctarifa);
        if (rate != rates.end())
            sum += scaled(kurs * v.value, rate->second, units(100));
    }
    return sum.roundToUnits();
}

ExpectedVat expectedVat(Currency kurs, const std::vector<TariffValue>& values, const std::vector<CustomsRow>& rows)
{
    // Indexed directly by VAT tariff, slot 0 unused; the range test in the loop is what keeps the
    // index inside the array.
    Currency sums[4];
    for (const TariffValue& v : values) {
        if (v.ddvt < 1 || v.ddvt > 3)
            continue;
        // Stops at the first row of the tariff, so a second row with the same ctarifa would not
        // add its customs. At kurs 60, value 100 and customs 600 in tariff 1, the base is 6600 and
        // the VAT 1188.
        for (const CustomsRow& r : rows)
            if (r.ctarifa == v.ctarifa) {
                sums[v.ddvt] += scaled(kurs * v.value + r.carina, vatRate(v.ddvt), units(100));
                break;
            }
    }
    return {sums[1].roundToUnits(), sums[2].roundToUnits(), sums[3].roundToUnits()};
}

std::optional<std::vector<qint64>> spreadCustoms(Currency kurs, const std::vector<CustomsRow>& rows,
                                                 const CustomsRates& rates, Currency paid, qint64 expected)
{
    // Expected is the divisor below, so zero must leave here; the empty optional also tells the
    // caller to leave its rows alone.
    if (expected <= 0)
        return std::nullopt;
    std::vector<qint64> out;
    // The result has one entry per row in the same order, with 0 instead of a gap, because the
    // caller writes it back by row index. With 24000 expected and 12000 paid, a row whose own
    // customs would be 6000 gets 3000. Rows are rounded separately, so their sum can differ
    // slightly from the amount paid.
    for (const CustomsRow& r : rows) {
        const auto rate = rates.find(r.ctarifa);
        out.push_back(rate == rates.end()
                          ? 0
                          : scaled(scaled(kurs * r.iznoseur, rate->second, units(100)), paid, units(expected))
                                .roundToUnits());
    }
    return out;
}

std::optional<std::vector<qint64>> spreadVat(int ddvt, Currency kurs, const std::vector<CustomsRow>& rows,
                                             const std::vector<TariffValue>& values, Currency paid, qint64 expected)
{
    if (expected <= 0)
        return std::nullopt;
    std::vector<qint64> out;
    // Customs is part of the VAT base, so the rows' carina must be settled before VAT is spread. A
    // base of 6600 at 18 percent is 1188; with half of the expected VAT paid the row gets 594.
    for (const CustomsRow& r : rows)
        out.push_back(hasGroup(values, r.ctarifa, ddvt)
                          ? scaled(scaled(kurs * r.iznoseur + r.carina, vatRate(ddvt), units(100)), paid,
                                   units(expected))
                                .roundToUnits()
                          : 0);
    return out;
}

// ---------------------------------------------------------------- the calculation

VatShares vatShares(const std::vector<CostingLine>& lines)
{
    VatShares q;
    // Lines of another VAT tariff enter no sum, matching costLine, which adds no VAT to them.
    for (const CostingLine& l : lines) {
        if (l.ddvt == 1)
            q.q1 += l.iznos01;
        else if (l.ddvt == 2)
            q.q2 += l.iznos01;
        else if (l.ddvt == 3)
            q.q3 += l.iznos01;
    }
    return q;
}

std::optional<LineCost> costLine(const CostingLine& l, Currency kurs, const VatShares& q, const InvoiceSums& s)
{
    const auto tariff = s.tariffs.find(l.ctarifa);
    // Quantity 0 is turned away because costImport divides the results by quantity to get unit
    // prices.
    if (l.kol0 == Currency() || tariff == s.tariffs.end())
        return std::nullopt;
    const TariffSums& t = tariff->second;
    const Currency a = l.iznos01;
    LineCost c;
    // For a = 100 at kurs 60, with T1 500 over DEV 1000 and customs 900 over a tariff value of
    // 300, x is 6000 + 50 + 300 = 6350.
    c.x = kurs * a + share(s.t1, a, s.dev) + share(t.carina, a, t.iznoseur);
    c.w = c.x;
    // Continuing that line in VAT tariff 1, with ddv 2000, v1 100 and q1 400, w is 6350 + 500 + 25
    // = 6875.
    switch (l.ddvt) {
    case 1:
        c.w += share(t.ddv, a, q.q1) + share(s.v1, a, q.q1);
        break;
    case 2:
        c.w += share(t.ddv5, a, q.q2) + share(s.v2, a, q.q2);
        break;
    case 3:
        // v3 already covers the third tariff of both customs and cost rows, so adding t.ddvt3 here
        // would count it twice.
        c.w += share(s.v3, a, q.q3);
        break;
    default:
        break;
    }
    return c;
}

namespace {

struct Receipt {
    QString dokbroj1, mag;
    Currency kurs, iznosdev;
};

} // namespace

CostingRun costImport(Connection& conn, const data::Session& session, const QString& dokbroj1)
{
    return data::runTransaction(conn, [&](Connection& c) {
        CostingRun run;
        data::WriteRule rule(session, documentRight(GuardedTab::Incoming), data::WriteScope::Year);
        data::guardWrite(c, rule);

        // The receipts of the invoice, their headers share-locked.
        QString kcg, faktura;
        int firma = 0;
        {
            // A key that is not an import receipt ends the run with zero counts and nothing
            // written.
            auto rs = c.query(Sql("select kcg, firma, faktura from dok1 where (dokbroj1=?) and (dok='uvoz')", {dokbroj1}));
            if (!rs.next())
                return run;
            kcg = rs.text(0);
            firma = rs.value(1).toInt();
            faktura = rs.text(2);
        }
        // Without the blank test, an empty invoice number would join unrelated receipts of the
        // same supplier that also lack one.
        Sql which = faktura.trimmed().isEmpty()
                        ? Sql("(dokbroj1=?)", {dokbroj1})
                        : Sql("(kcg=?) and (dok='uvoz') and (firma=?) and (faktura=?) and (dokbroj1>'')",
                              {kcg, firma, faktura});
        std::vector<Receipt> receipts;
        InvoiceSums sums;
        {
            auto rs = c.query(Sql("select dokbroj1, mag, kurs, iznosdev, tros1, tros5 + tros6, tros8, prenddv + sm12"
                                  " from dok1 where ")
                              + which + Sql(" order by mag, broj lock in share mode"));
            // Receipts with no currency value are summed too, so costs booked on them still reach
            // the lines of the others.
            while (rs.next()) {
                receipts.push_back({rs.text(0), rs.text(1), rs.amount(2), rs.amount(3)});
                sums.dev += rs.amount(3);
                sums.t1 += rs.amount(4);
                sums.v1 += rs.amount(5);
                sums.v2 += rs.amount(6);
                sums.v3 += rs.amount(7);
            }
        }
        run.receipts = int(receipts.size());
        QVariantList keys;
        // The rule learns about the whole set first and the guards follow, all before any write,
        // so one refused receipt stops the invoice.
        for (const Receipt& r : receipts) {
            rule.unposted("dok1", "dokbroj1", r.dokbroj1);
            keys << r.dokbroj1;
        }
        for (const Receipt& r : receipts)
            guardDocumentWrite(c, rule, r.dokbroj1);

        {
            auto rs = c.query(Sql("select ctarifa, sum(iznoseur), sum(carina), sum(ddv), sum(ddv5), sum(ddvt3)"
                                  " from uvoz2 where (vid=1) and (iznoseur<>0) and (dokbroj1 in (:keys))"
                                  " group by ctarifa")
                                  .bindList("keys", keys));
            // The values are positional and must follow the field order of TariffSums. A tariff
            // whose rows are all of zero value is absent from the map, and costLine then skips its
            // lines.
            while (rs.next())
                sums.tariffs[rs.text(0)] = {rs.amount(1), rs.amount(2), rs.amount(3), rs.amount(4), rs.amount(5)};
        }
        std::map<int, Currency> vatPercent;
        {
            auto rs = c.query(QStringLiteral("select ddvt, ddvp from ddvtarifi"));
            while (rs.next())
                vatPercent[rs.value(0).toInt()] = rs.amount(1);
        }
        SaveContext kind;
        kind.dok = QStringLiteral("uvoz");
        {
            auto rs = c.query(QStringLiteral("select mat, dol, pob from dok where dok='uvoz'"));
            if (rs.next()) {
                kind.mat = rs.value(0).toInt();
                kind.dol = rs.value(1).toInt();
                kind.pob = rs.value(2).toInt();
            }
        }

        Documents docs(c, rule);
        for (const Receipt& r : receipts) {
            if (r.iznosdev == Currency())
                continue;
            SaveContext context = kind;
            context.magVid =
                c.scalar(Sql("select vid from mag where (knig=?) and (client=?) and (mag=?)",
                             {session.knig, session.client, r.mag}))
                    .toString();
            // A warehouse without a row for this kind reads as 0 and therefore takes the retail
            // branch.
            const bool retail =
                c.scalar(Sql("select coalesce(max(f10),0) from mag_dok where (knig=?) and (client=?) and (mag=?)"
                             " and (dok='uvoz')",
                             {session.knig, session.client, r.mag}))
                    .toInt()
                == 0;
            PriceContext priced;
            priced.dok = context.dok;
            priced.mag = r.mag;
            priced.magVid = context.magVid;
            priced.dol = context.dol;

            std::vector<StoredLine> lines = storedLines(c, r.dokbroj1, vatPercent);
            // Built parallel to lines: index i must mean the same line in both vectors.
            std::vector<CostingLine> costing;
            for (const StoredLine& l : lines)
                costing.push_back({l.price.iznos01, l.price.kol0, l.totals.ddvt, l.totals.ctarifa});
            const VatShares shares = vatShares(costing);
            std::vector<std::pair<qint64, Columns>> updates;
            std::vector<TotalsLine> totals;
            for (size_t i = 0; i < lines.size(); ++i) {
                StoredLine& l = lines[i];
                const std::optional<LineCost> cost = costLine(costing[i], r.kurs, shares, sums);
                if (cost) {
                    SavedLine& s = l.saved;
                    s.iznos1 = cost->x;
                    s.iznos2 = cost->w;
                    // With x 6350, w 6875 and quantity 10, the VAT is 525, cena2 is 687.5 and
                    // cena1 is 635.
                    s.izn_ddv = s.iznos2 - s.iznos1;
                    s.cena2 = cost->w / s.kol0;
                    s.cena1 = cost->x / s.kol0;
                    s.cena_m1 = s.cena1;
                    s.dolguva_m1 = s.iznos1;
                    if (retail) {
                        PriceLine p;
                        p.kol0 = s.kol0;
                        // The price rule starts from the rounded price, 688 for 687.5, and its
                        // cena3 and iznos3 are read back afterwards.
                        p.cena3 = whole(s.cena2);
                        retailPriceRule(p, priced);
                        s.cena3 = p.cena3;
                        s.iznos3 = p.iznos3;
                    }
                    // Must run before the columns are collected: izn_ddv3, kol_vl and kol_iz are
                    // not set in this loop.
                    saveLine(s, context);
                    updates.push_back({l.iddok2,
                                       {{"iznos1", money(s.iznos1)},
                                        {"iznos2", money(s.iznos2)},
                                        {"izn_ddv", money(s.izn_ddv)},
                                        {"cena1", money(s.cena1)},
                                        {"cena2", money(s.cena2)},
                                        {"cena_m1", money(s.cena_m1)},
                                        {"dolguva_m1", money(s.dolguva_m1)},
                                        {"cena3", money(s.cena3)},
                                        {"iznos3", money(s.iznos3)},
                                        {"izn_ddv3", money(s.izn_ddv3)},
                                        {"kol_vl", money(s.kol_vl)},
                                        {"kol_iz", money(s.kol_iz)}}});
                    if (!l.itemno.isEmpty())
                        run.places.push_back({r.mag, l.itemno});
                }
                // Lines that were not costed pass through here too, so the header totals cover the
                // whole receipt and not just the changed lines.
                takeSaved(l.totals, l.saved);
                totals.push_back(l.totals);
            }
            // With no line costed, the header keeps its stored totals as well.
            if (updates.empty())
                continue;
            run.lines += int(updates.size());
            docs.updateLines(updates);
            Columns header;
            for (const auto& [name, value] : totalsColumns(incomingTotals(totals, kind.dok, r.kurs),
                                                           TotalsSums::Direction::Incoming))
                header.emplace_back(QByteArray(name), value);
            docs.updateHeader(r.dokbroj1, header);
        }
        return run;
    });
}

} // namespace kovra::goods
