/*
 * Sums per item what moved in and out of one warehouse in a period, and keeps the product groups
 * that can be ticked to narrow an analysis. The set-up builds the movement statement as a list
 * whose last entry is the sort order, and the order switch relies on that place. The group table
 * must be set up before it is filled; the marks are later read back from it row by row.
 */
#include "goods/reports/dm1_goods_reports.h"

#include "data/fields.h"
#include "shell/dm1shell.h"

namespace kovra::goods {

namespace {

const QString ByGroup = QStringLiteral("order by grp, itemno");
const QString BySummaryName = QStringLiteral("order by grp, zbirno, itemno");

} // namespace

void Dm1GoodsReports::setUpStockMoves()
{
    Qmgrupi.setObjectName(QStringLiteral("Qmgrupi"));
    Qmgrupi.addFieldDef(QStringLiteral("grp"), data::FieldType::String, 5);
    Qmgrupi.addFieldDef(QStringLiteral("grupa_opis"), data::FieldType::String, 45);
    Qmgrupi.addFieldDef(QStringLiteral("dane"), data::FieldType::Integer);
    // How many items of the group a warehouse holds, when the stock reviews
    // fill the table for one warehouse.
    Qmgrupi.addFieldDef(QStringLiteral("kolku2"), data::FieldType::Float);
    Qmgrupi.addFieldDef(QStringLiteral("kolku"), data::FieldType::String, 30);
    Qmgrupi.createTable();

    // Both halves of the stock rule (goods/stock.h), summed per item before
    // the item master is joined: a year's lines are many, its items few.
    const QString lines = QStringLiteral(
        " from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)"
        " where (h.kcg=:kcg) and (h.data between :d1 and :d2) and (l.itemno<>'') and ");
    // An issue of 10 from warehouse A to B counts in the first half when :mag is A, and in the
    // second, through the amounts ending in 2, when :mag is B. It has to be union all, since two
    // lines with equal amounts must both count. Items with no row in parts stay, with empty texts
    // and zero prices.
    Qvlezizlez.setObjectName(QStringLiteral("Qvlezizlez"));
    Qvlezizlez.setSql(QStringList{
        QStringLiteral("select x.itemno as itemno, x.kol_vl as kol_vl, x.kol_iz as kol_iz,"
                       " x.dolguva as dolguva, x.pobaruva as pobaruva,"
                       " coalesce(p.opis_item,'') as opis_item, coalesce(p.em,'') as em,"
                       " coalesce(p.cena0,0) as cena0, coalesce(p.cena1,0) as cena1, coalesce(p.cena2,0) as cena2,"
                       " coalesce(p.cena3,0) as cena3, coalesce(p.cena4,0) as cena4, coalesce(p.cena5,0) as cena5,"
                       " coalesce(p.barkod,'') as barkod, coalesce(p.vozilo,'') as vozilo,"
                       " coalesce(p.grp,'') as grp, coalesce(p.zbirno,'') as zbirno,"
                       " coalesce(p.ddvt,0) as ddvt, coalesce(p.usluga,0) as usluga, coalesce(p.tezina,0) as tezina,"
                       " coalesce(p.brend,'') as brend, coalesce(p.vidsize,'') as vidsize, coalesce(p.imasb,0) as imasb"),
        QStringLiteral("from (select y.itemno, cast(sum(y.vl) as decimal(18,4)) as kol_vl,"
                       " cast(sum(y.iz) as decimal(18,4)) as kol_iz,"
                       " cast(sum(y.dg) as decimal(18,4)) as dolguva, cast(sum(y.pb) as decimal(18,4)) as pobaruva"
                       " from ("),
        QStringLiteral("select l.itemno, l.kol_vl as vl, l.kol_iz as iz, l.dolguva_m1 as dg, l.pobaruva_m1 as pb")
            + lines
            + QStringLiteral("(h.mag=:mag) and (k.vid in (1,2))"),
        QStringLiteral("union all"),
        QStringLiteral("select l.itemno, l.kol_vl2, l.kol_iz2, l.dolguva_m2, l.pobaruva_m2") + lines
            + QStringLiteral("(h.mag2=:mag) and (k.vid=2)"),
        QStringLiteral(") y group by y.itemno) x"),
        QStringLiteral("left outer join parts p on (p.citemno=concat(:kn_pgr,'#',x.itemno))"),
        ByGroup});
}

void Dm1GoodsReports::fillProductGroups()
{
    const data::Session s = m_shell.scope();
    // Old rows go first, so a refill also drops the marks set before it.
    Qmgrupi.emptyTable();
    auto rs = Qvlezizlez.connection().query(
        data::Sql("select grp, grupa_opis from grupaproizv where (knig=?) and (grupap=?) order by grp", {s.knig, s.grupap}));
    while (rs.next()) {
        Qmgrupi.append();
        data::F(Qmgrupi, "grp")->setAsString(rs.text(0));
        data::F(Qmgrupi, "grupa_opis")->setAsString(rs.text(1));
        data::F(Qmgrupi, "dane")->setAsInteger(0);
        Qmgrupi.post();
    }
    Qmgrupi.first();
}

QStringList Dm1GoodsReports::markedGroups()
{
    QStringList out;
    // A table that is not open gives the same empty list as one with nothing marked. The walk
    // below moves the table's own cursor and leaves it at the end.
    if (!Qmgrupi.isActive())
        return out;
    for (Qmgrupi.first(); !Qmgrupi.eof(); Qmgrupi.next())
        if (data::F(Qmgrupi, "dane")->asInteger() == 1)
            out << data::F(Qmgrupi, "grp")->asString();
    return out;
}

void Dm1GoodsReports::setVlezizlezOrder(bool bySummaryName)
{
    const QString order = bySummaryName ? BySummaryName : ByGroup;
    // The order is compared as text with the last entry of the statement; asking for the order
    // already in force leaves an open query alone.
    if (Qvlezizlez.sql().last() == order)
        return;
    Qvlezizlez.close();
    Qvlezizlez.replaceOrderBy(order);
}

} // namespace kovra::goods
