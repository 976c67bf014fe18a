#include "goods/reports/valuation.h"

#include "core/text.h"
#include "data/sql.h"

namespace kovra::goods {

using core::Currency;
using data::FieldType;
using data::Sql;

namespace {

const QString kLines = QStringLiteral("dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)");

} // namespace

PurchasePrice nab_cena(data::Connection& conn, const data::Session& s, const PricePoint& p)
{
    PurchasePrice out;
    const QString mag = p.mag.trimmed();
    const QString itemno = core::mb_en2(p.itemno.trimmed());
    if (mag.isEmpty() || itemno.isEmpty())
        return out;

    Currency cena0;
    {
        auto rs = conn.query(Sql("select cena0, cena1, cena2, cena3, cena4, cena5 from parts where citemno=?",
                                 {s.citemno(itemno)}));
        if (rs.next()) {
            cena0 = rs.amount(0);
            if (p.cgrupa >= 0 && p.cgrupa <= 5)
                out.cena = rs.amount(p.cgrupa);
        }
    }
    if (out.cena != Currency())
        return out;

    // The movements before the line: the warehouse's own receipts and issues
    // (other documents; on the day itself every receipt, and lines of other
    // headers entered earlier), and transfers into it up to the day.
    const QString sums = QStringLiteral(
        "select cast(coalesce(sum(x.q),0) as decimal(18,4)), cast(coalesce(sum(x.v),0) as decimal(18,4)),"
        " cast(coalesce(sum(x.qin),0) as decimal(18,4)), cast(coalesce(sum(x.vin),0) as decimal(18,4)) from ("
        "select l.kol_vl-l.kol_iz as q, l.dolguva_m1-l.pobaruva_m1 as v, l.kol_vl as qin, l.dolguva_m1 as vin"
        " from %1 where (l.itemno=:itemno) and (h.kcg=:kcg) and (h.mag=:mag) and (k.vid in (1,2))"
        " and (h.dokbroj1<>:dokbroj1) and (l.dolguva_m1+l.pobaruva_m1<>0)"
        " and ((h.data<:data) or ((h.data=:data) and (k.vid=1))"
        " or ((h.data=:data) and (h.iddok1<>:iddok1) and (l.iddok2<:iddok2)))"
        " union all "
        "select l.kol_vl2-l.kol_iz2, l.dolguva_m2-l.pobaruva_m2, l.kol_vl2, l.dolguva_m2"
        " from %1 where (l.itemno=:itemno) and (h.kcg=:kcg) and (h.mag2=:mag) and (k.vid=2)"
        " and (h.data<=:data) and (l.dolguva_m2+l.pobaruva_m2<>0)) x")
                             .arg(kLines);
    Currency kol, vrednost, kolVlez, vrednostVlez;
    {
        auto rs = conn.query(Sql(sums)
                                 .bind("itemno", itemno)
                                 .bind("kcg", s.kcg())
                                 .bind("mag", mag)
                                 .bind("dokbroj1", p.dokbroj1)
                                 .bind("data", p.data)
                                 .bind("iddok1", p.iddok1)
                                 .bind("iddok2", p.iddok2));
        rs.next();
        kol = rs.amount(0);
        vrednost = rs.amount(1);
        kolVlez = rs.amount(2);
        vrednostVlez = rs.amount(3);
    }
    const bool incoming = kolVlez > Currency::fromString(QStringLiteral("0.001")) && vrednostVlez > Currency();

    if (kol > Currency::fromString(QStringLiteral("0.01")) && vrednost > Currency())
        out.cena = vrednost / kol;
    if (out.cena == Currency() && incoming && p.issueKind == QLatin1String("pprm2"))
        out.cena = vrednostVlez / kolVlez;
    if (out.cena == Currency()
        && conn.scalar(Sql("select fl6 from clients where (knig=?) and (client=?)", {s.knig, s.client})).toInt() == 1)
        out.cena = cena0;
    if (incoming)
        out.moznanabavna = vrednostVlez / kolVlez;
    return out;
}

LotList::LotList()
{
    Mlot_vi.setObjectName(QStringLiteral("Mlot_vi"));
    Mlot_vi.addFieldDef(QStringLiteral("lot"), FieldType::String, 20);
    Mlot_vi.addFieldDef(QStringLiteral("ec"), FieldType::String, 12);
    Mlot_vi.addFieldDef(QStringLiteral("kol"), FieldType::Currency);
    Mlot_vi.addFieldDef(QStringLiteral("cena"), FieldType::Currency);
    Mlot_vi.addFieldDef(QStringLiteral("doy"), FieldType::Integer);
    Mlot_vi.addIndex(QStringLiteral("Mlot_viDoy"), QStringLiteral("doy"));
    Mlot_vi.setIndexName(QStringLiteral("Mlot_viDoy"));
    Mlot_vi.setFilterText(QStringLiteral("(lot<>'') and (kol>0)"));
    Mlot_vi.createTable();
}

void LotList::postavi_lot1(data::Connection& conn, const data::Session& s, const QString& mag, const QString& itemno,
                           const QDate& data, const QDate& now)
{
    if (stop2 != 0)
        return;
    Mlot_vi.close();
    Mlot_vi.setFiltered(false);
    Mlot_vi.emptyTable();
    Mlot_vi.open();

    const QString item = core::mb_en2(itemno.trimmed());
    // Per lot and warehouse price, in the order the lot's rows were entered,
    // so that a lot's first row gives its expiry code and price.
    const QString lots = QStringLiteral(
        "select x.lot, x.ec, x.cena, x.kol from ("
        "select l.lot as lot, min(l.ec) as ec, l.cena_m1 as cena, sum(l.kol_vl-l.kol_iz) as kol, min(l.iddok2) as first"
        " from %1 where (h.kcg=:kcg) and (h.mag=:mag) and (k.vid in (1,2)) and (h.data<=:data) and (l.itemno=:itemno)"
        " group by l.lot, l.cena_m1 having sum(l.kol_vl-l.kol_iz)<>0"
        " union all "
        "select l.lot, min(l.ec), l.cena_m2, sum(l.kol_iz), min(l.iddok2)"
        " from %1 where (h.kcg=:kcg) and (h.mag2=:mag) and (k.vid=2) and (h.data<=:data) and (l.itemno=:itemno)"
        " group by l.lot, l.cena_m2 having sum(l.kol_iz)<>0"
        ") x order by x.lot, x.first")
                             .arg(kLines);
    struct Lot {
        QString lot, ec;
        Currency cena, kol;
    };
    QList<Lot> found;
    queried = 0;
    auto rs = conn.query(Sql(lots).bind("kcg", s.kcg()).bind("mag", mag).bind("data", data).bind("itemno", item));
    while (rs.next()) {
        ++queried;
        const QString lot = rs.text(0);
        if (!found.isEmpty() && found.last().lot == lot)
            found.last().kol += rs.amount(3);
        else
            found.append(Lot{lot, rs.text(1), rs.amount(2), rs.amount(3)});
    }

    // The lot's entry day: receipts before transfers in, the earliest first.
    const QString entry = QStringLiteral(
        "select x.d from ("
        "select h.data as d, 0 as part from %1 where (h.kcg=:kcg) and (h.mag=:mag) and (k.vid=1) and (l.kol_vl<>0)"
        " and (h.data<=:now) and (l.itemno=:itemno) and (l.lot=:lot)"
        " union all "
        "select h.data, 1 from %1 where (h.kcg=:kcg) and (h.mag2=:mag) and (k.vid=2) and (l.kol_iz>0)"
        " and (h.data<=:now) and (l.itemno=:itemno) and (l.lot=:lot)) x order by x.part, x.d limit 1")
                              .arg(kLines);
    for (const Lot& l : found) {
        if (l.kol == Currency())
            continue;
        int doy = 1;
        if (!l.lot.isEmpty()) {
            const QVariant d = conn.scalar(
                Sql(entry).bind("kcg", s.kcg()).bind("mag", mag).bind("now", now).bind("itemno", item).bind("lot", l.lot));
            if (d.isValid() && !d.isNull())
                doy = d.toDate().dayOfYear();
        }
        Mlot_vi.append();
        Mlot_vi.fieldByName(QStringLiteral("lot"))->setValue(l.lot);
        Mlot_vi.fieldByName(QStringLiteral("ec"))->setValue(l.ec);
        Mlot_vi.fieldByName(QStringLiteral("kol"))->setValue(QVariant::fromValue(l.kol));
        Mlot_vi.fieldByName(QStringLiteral("cena"))->setValue(QVariant::fromValue(l.cena));
        Mlot_vi.fieldByName(QStringLiteral("doy"))->setValue(doy);
        Mlot_vi.post();
    }
    Mlot_vi.first();
}

} // namespace kovra::goods
