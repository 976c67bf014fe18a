/*
 * Spreads an amount of costs over the lines of all receipts that share one invoice, in a single
 * transaction. The receipts are locked and their amounts summed, each one passes the write guard,
 * and only then are lines recalculated and stored. For each line the new amount goes through the
 * price rule and the save rules, and the results feed both the line update and the receipt's
 * header totals. The returned counts and stock places tell the caller what to refresh.
 */
#include "goods/invoicing/invoicing.h"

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

#include <map>

namespace kovra::goods {

using core::Currency;
using data::Connection;
using data::Sql;

namespace {

// Filled by position from the select below, so fields and selected columns must keep the same
// order.
struct Receipt {
    QString dokbroj1, mag;
    Currency kurs, grabat, pobaruva_f;
    int fl2 = 0;
};

// The line's prices as entered, then the save's figures, as the lines
// dataset saves a line.
void saveStored(StoredLine& l, const SaveContext& c)
{
    // Each step feeds the next: the price goes into the saved figures, and those into the totals.
    // In another order the header would be summed from old amounts.
    takeEntered(l.saved, l.price);
    saveLine(l.saved, c);
    takeSaved(l.totals, l.saved);
}

QVariant money(Currency v)
{
    return QVariant::fromValue(v);
}

// Call after saveStored, since the columns from l.saved hold the old figures until then. A figure
// left out here would be recalculated but never stored.
Columns lineColumns(const StoredLine& l)
{
    const PriceLine& p = l.price;
    const SavedLine& s = l.saved;
    return {{"cena0", money(p.cena0)},       {"cena01", money(p.cena01)},       {"iznos01", money(p.iznos01)},
            {"ddvp", money(p.ddvp)},         {"cena02", money(p.cena02)},       {"iznos02", money(p.iznos02)},
            {"cena3", money(s.cena3)},       {"iznos3", money(s.iznos3)},       {"izn_ddv3", money(s.izn_ddv3)},
            {"kol_vl", money(s.kol_vl)},     {"kol_iz", money(s.kol_iz)},       {"cena1", money(s.cena1)},
            {"cena2", money(s.cena2)},       {"iznos1", money(s.iznos1)},       {"iznos2", money(s.iznos2)},
            {"izn_ddv", money(s.izn_ddv)},   {"prenddv", money(s.prenddv)},     {"cena_m1", money(s.cena_m1)},
            {"dolguva_m1", money(s.dolguva_m1)}, {"pobaruva_m1", money(s.pobaruva_m1)}};
}

} // namespace

CostSpread spreadDependentCosts(Connection& conn, const data::Session& session, const InvoiceReceipts& which,
                                Currency costs)
{
    return data::runTransaction(conn, [&](Connection& c) {
        CostSpread out;
        data::WriteRule rule(session, documentRight(GuardedTab::Incoming), data::WriteScope::Year);
        data::guardWrite(c, rule);

        std::vector<Receipt> receipts;
        Currency invoice;
        {
            // The lock holds the receipts until the transaction ends, so the sum used as divisor
            // cannot change under the calculation.
            auto rs = c.query(Sql("select dokbroj1, mag, kurs, grabat, pobaruva_f, fl2 from dok1"
                                  " where (kcg=?) and (dok=?) and (firma=?) and (faktura=?) and (dokbroj1>'')"
                                  " order by mag, broj for update",
                                  {which.kcg, which.dok, which.firma, which.faktura}));
            while (rs.next()) {
                receipts.push_back({rs.text(0), rs.text(1), rs.amount(2), rs.amount(3), rs.amount(4), rs.value(5).toInt()});
                invoice += rs.amount(4);
            }
        }
        // The sum is the divisor below. It is zero without receipts and also when amounts cancel
        // out, such as 100 and -100; the result then reports 0 receipts.
        if (invoice == Currency())
            return out;
        // Every receipt is registered and guarded before the first write, so a refusal comes
        // before any line has been touched.
        for (const Receipt& r : receipts)
            rule.unposted("dok1", "dokbroj1", r.dokbroj1);
        for (const Receipt& r : receipts)
            guardDocumentWrite(c, rule, r.dokbroj1);

        // Read once for all receipts; maps a tariff number to its percent.
        std::map<int, Currency> vatPercent;
        {
            auto rs = c.query(QStringLiteral("select ddvt, ddvp from ddvtarifi"));
            while (rs.next())
                vatPercent[rs.value(0).toInt()] = rs.amount(1);
        }
        // Holds what depends on the document kind and so is shared by the receipts. If the kind
        // has no row, the context's own defaults stay.
        SaveContext kind;
        kind.dok = which.dok;
        {
            auto rs = c.query(Sql("select mat, dol, pob from dok where dok=?", {which.dok}));
            if (rs.next()) {
                kind.mat = rs.value(0).toInt();
                kind.dol = rs.value(1).toInt();
                kind.pob = rs.value(2).toInt();
            }
        }

        Documents docs(c, rule);
        // Fixed before the loop from the amounts as first read, because the loop rewrites header
        // totals as it goes.
        const Currency raised = invoice + costs;
        for (const Receipt& r : receipts) {
            // A fresh copy for each receipt, so warehouse kind, fl2 and grabat do not carry over
            // from the one before.
            SaveContext saving = kind;
            saving.magVid = c.scalar(Sql("select vid from mag where (knig=?) and (client=?) and (mag=?)",
                                         {session.knig, session.client, r.mag}))
                                .toString();
            saving.fl2 = r.fl2;
            saving.grabat = r.grabat;
            PriceContext pricing;
            pricing.dok = kind.dok;
            pricing.mag = r.mag;
            pricing.magVid = saving.magVid;
            pricing.fl2 = r.fl2;
            pricing.grabat = r.grabat;
            pricing.dol = kind.dol;

            std::vector<StoredLine> lines = storedLines(c, r.dokbroj1, vatPercent);
            std::vector<std::pair<qint64, Columns>> updates;
            std::vector<TotalsLine> totals;
            for (StoredLine& l : lines) {
                // With an invoice of 1000 and costs of 50, a line of 200 becomes 200 × 1050 / 1000
                // = 210. Lines are rounded one by one, so the sum can miss the target slightly:
                // three lines of 1 with costs of 1 give 1.3333 each, 3.9999 in all.
                l.price.iznos02 = scaled(l.saved.iznos2, raised, invoice);
                // Names the amount as the column just entered, so the other prices follow from it.
                // It has to run before saveStored, which takes its input from l.price.
                applyPriceRule(ColIznos02, l.price, pricing);
                saveStored(l, saving);
                out.total += l.price.iznos02;
                updates.push_back({l.iddok2, lineColumns(l)});
                totals.push_back(l.totals);
                // A line without an item number is still updated, but it has no stock to queue. An
                // item on two lines is listed twice.
                if (!l.itemno.isEmpty())
                    out.places.push_back({r.mag, l.itemno});
            }
            // A receipt without lines keeps its header as it is and is not counted.
            if (updates.empty())
                continue;
            ++out.receipts;
            out.lines += int(updates.size());
            docs.updateLines(updates);
            Columns header;
            for (const auto& [name, value] :
                 totalsColumns(incomingTotals(totals, kind.dok, r.kurs), TotalsSums::Direction::Incoming))
                header.emplace_back(QByteArray(name), value);
            // Written from the recalculated lines gathered above, with the receipt's own kurs, so
            // header and lines agree when the transaction commits.
            docs.updateHeader(r.dokbroj1, header);
        }
        return out;
    });
}

} // namespace kovra::goods
