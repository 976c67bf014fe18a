#include "goods/invoicing/invoicing.h"

#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/guards.h"
#include "goods/items/pricechain.h"
#include "goods/receipt/incoming_lines.h"
#include "goods/receipt/totals.h"

#include <map>

namespace kovra::goods {

using core::Currency;
using data::Connection;
using data::Sql;

namespace {

struct Receipt {
    QString dokbroj1, mag;
    Currency kurs, grabat, pobaruva_f;
    int fl2 = 0;
};

// A stored line: its prices as the lines grid holds them, what its save
// keeps, and what the header totals read besides.
struct StoredLine {
    qint64 iddok2 = 0;
    QString itemno;
    PriceLine price;
    SavedLine saved;
    TotalsLine totals;
};

std::vector<StoredLine> linesOf(Connection& c, const QString& dokbroj1, const std::map<int, Currency>& vatPercent)
{
    // The lines locked on their own (a join would lock the items too),
    // then read with their items' tariffs.
    {
        auto locked = c.query(Sql("select iddok2 from dok2 where dokbroj1=? for update", {dokbroj1}));
        while (locked.next()) {
        }
    }
    std::vector<StoredLine> out;
    auto rs = c.query(Sql(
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
        Currency PriceLine::*const prices[] = {&PriceLine::kol0,    &PriceLine::cena0,   &PriceLine::rabatp,
                                               &PriceLine::cena01,  &PriceLine::iznos01, &PriceLine::rabatp2,
                                               &PriceLine::ddvp,    &PriceLine::cena02,  &PriceLine::iznos02,
                                               &PriceLine::staracena, &PriceLine::cena3, &PriceLine::iznos3};
        for (int i = 0; i < int(std::size(prices)); ++i)
            p.*prices[i] = rs.amount(2 + i);
        SavedLine& s = l.saved;
        Currency SavedLine::*const kept[] = {&SavedLine::cena1,       &SavedLine::cena2,      &SavedLine::iznos1,
                                             &SavedLine::iznos2,      &SavedLine::izn_ddv,    &SavedLine::izn_ddv3,
                                             &SavedLine::prenddv,     &SavedLine::cena_m1,    &SavedLine::dolguva_m1,
                                             &SavedLine::pobaruva_m1};
        for (int i = 0; i < int(std::size(kept)); ++i)
            s.*kept[i] = rs.amount(14 + i);
        const int ddvt = rs.value(26).toInt();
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

// The line's prices as entered, then the save's figures, as the lines
// dataset saves a line.
void saveStored(StoredLine& l, const SaveContext& c)
{
    SavedLine& s = l.saved;
    const PriceLine& p = l.price;
    s.kol0 = p.kol0;
    s.cena01 = p.cena01;
    s.cena02 = p.cena02;
    s.iznos01 = p.iznos01;
    s.iznos02 = p.iznos02;
    s.cena3 = p.cena3;
    s.staracena = p.staracena;
    s.rabatp = p.rabatp;
    s.rabatp2 = p.rabatp2;
    s.ddvp = p.ddvp;
    s.iznos3 = p.iznos3;
    saveLine(s, c);
    TotalsLine& t = l.totals;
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

QVariant money(Currency v)
{
    return QVariant::fromValue(v);
}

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
            auto rs = c.query(Sql("select dokbroj1, mag, kurs, grabat, pobaruva_f, fl2 from dok1"
                                  " where (kcg=?) and (dok=?) and (firma=?) and (faktura=?) and (dokbroj1>'')"
                                  " order by mag, broj for update",
                                  {which.kcg, which.dok, which.firma, which.faktura}));
            while (rs.next()) {
                receipts.push_back({rs.text(0), rs.text(1), rs.amount(2), rs.amount(3), rs.amount(4), rs.value(5).toInt()});
                invoice += rs.amount(4);
            }
        }
        if (invoice == Currency())
            return out;
        for (const Receipt& r : receipts)
            rule.unposted("dok1", "dokbroj1", r.dokbroj1);
        for (const Receipt& r : receipts)
            guardDocumentWrite(c, rule, r.dokbroj1);

        std::map<int, Currency> vatPercent;
        {
            auto rs = c.query(QStringLiteral("select ddvt, ddvp from ddvtarifi"));
            while (rs.next())
                vatPercent[rs.value(0).toInt()] = rs.amount(1);
        }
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
        const Currency raised = invoice + costs;
        for (const Receipt& r : receipts) {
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

            std::vector<StoredLine> lines = linesOf(c, r.dokbroj1, vatPercent);
            std::vector<std::pair<qint64, Columns>> updates;
            std::vector<TotalsLine> totals;
            for (StoredLine& l : lines) {
                l.price.iznos02 = scaled(l.saved.iznos2, raised, invoice);
                applyPriceRule(ColIznos02, l.price, pricing);
                saveStored(l, saving);
                out.total += l.price.iznos02;
                updates.push_back({l.iddok2, lineColumns(l)});
                totals.push_back(l.totals);
                if (!l.itemno.isEmpty())
                    out.places.push_back({r.mag, l.itemno});
            }
            if (updates.empty())
                continue;
            ++out.receipts;
            out.lines += int(updates.size());
            docs.updateLines(updates);
            Columns header;
            for (const auto& [name, value] :
                 totalsColumns(incomingTotals(totals, kind.dok, r.kurs), TotalsSums::Direction::Incoming))
                header.emplace_back(QByteArray(name), value);
            docs.updateHeader(r.dokbroj1, header);
        }
        return out;
    });
}

} // namespace kovra::goods
