/*
 * Prepares the analysis tab's database queries and one in-memory query over the stock-list table.
 * The constructor sets the SQL, the names and the calculated field but opens nothing. openImports
 * and openRealisation then bind a range and the client-year taken from the shell, while the
 * remaining datasets are left for their callers to open. The in-memory query reads the table
 * handed to the constructor, so it shows whatever list was filled there last before it is opened.
 */
#include "stockreports/dm1_analyses.h"

#include "data/fields.h"
#include "goods/reports/dm1_goods_invoices.h"
#include "shell/dm1shell.h"

namespace kovra::stockreports {

using data::F;

// The shell is kept by reference and its scope is read at each opening, so a query opened later
// uses the client-year that is current then.
Dm1Analyses::Dm1Analyses(data::Connection& conn, shell::Dm1Shell& shell, data::MemTable& Mvlezizlez)
    : m_shell(shell)
{
    for (data::Query* q : {&Quvoz_an, &Qizlezni_f2, &Q_nabp2, &Q_real1}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }

    Quvoz_an.setObjectName(QStringLiteral("Quvoz_an"));
    // The left join keeps a document whose buyer or supplier has no row in firmi; its fir_ime is
    // then an empty string rather than null.
    Quvoz_an.setSql(QStringList{
        QStringLiteral("select a.broj, a.iznosdev, a.ecd, a.kurs, a.svaluta, a.faktura, a.firma,"
                       " coalesce(c.fir_ime,'') as fir_ime, a.nalog, a.mag, a.data, a.pobaruva_f, a.dolguva_m1,"
                       " a.tros3, a.tros4, a.tros1, a.tros5, a.tros2"),
        QStringLiteral("from dok1 a left outer join firmi c on (c.cfirma=a.cfirma)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.dok='uvoz') and (a.iznosdev<>0)"),
        QStringLiteral("and (a.data between :d1 and :d2) and (a.nalog between :nalog1 and :nalog2)"),
        QStringLiteral("and (a.mag between :mag1 and :mag2) and (a.broj between :b1 and :b2)"),
        QStringLiteral("order by a.mag, a.broj")});

    Qizlezni_f2.setObjectName(QStringLiteral("Qizlezni_f2"));
    // Grouping is by firma alone, so the firmi columns go through min() to give one value per
    // group. The final order uses those aliases, which puts buyers of one region and place
    // together.
    Qizlezni_f2.setSql(QStringList{
        QStringLiteral("select a.firma, min(c.fir_mesto) as fir_mesto, min(c.fir_ime) as fir_ime,"
                       " min(c.zbirno) as zbirno, min(c.fir_reon) as fir_reon, sum(a.dolguva_f) as dolguva_f"),
        QStringLiteral("from dok1 a left outer join firmi c on (c.cfirma=a.cfirma)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.dok in ('isk','povK','OdKns','izvoz','fnod','avf','islon','rshd','is2k'))"),
        QStringLiteral("and (a.data between :d1 and :d2) and (a.mag between :mag1 and :mag2)"
                       " and (a.broj between :b1 and :b2) and (a.firma>0)"),
        QStringLiteral("group by a.firma"), QStringLiteral("order by fir_reon, fir_mesto, zbirno")});

    const QString lines = QStringLiteral(" from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)");
    Q_nabp2.setObjectName(QStringLiteral("Q_nabp2"));
    // There is no lower date and no warehouse condition. Both sums take only lines having a
    // quantity and a value, so iznos divided by kolicina stays a true average: 10 pieces for 100
    // plus 5 pieces for 0 give 10 and 100, not 15 and 100.
    Q_nabp2.setSql(QStringList{
        QStringLiteral("select b.itemno, sum(b.kol_vl) as kolicina, sum(b.iznos1) as iznos") + lines,
        QStringLiteral("where (a.kcg=:kcg) and (a.dok in ('prd','uvoz','otkb','pr2d','popis')) and (a.data<=:d2)"
                       " and (b.kol_vl>0) and (b.iznos1>0)"),
        QStringLiteral("group by b.itemno"), QStringLiteral("order by b.itemno")});

    // The lines are summed per item and kind before the item master is
    // joined: a year's lines are many, its items few.
    Q_real1.setObjectName(QStringLiteral("Q_real1"));
    // The kinds are tested with IN, so a kind bound to two of the seven parameters is still
    // counted once. The item master is joined by kn_pgr, '#' and the item number; an item it does
    // not hold stays in the list with empty texts and zero prices.
    Q_real1.setSql(QStringList{
        QStringLiteral("select x.itemno, x.dok, x.ddvp, x.kvlez, x.kizlez, x.iznos2, x.razlika, x.pobaruva_m1,"
                       " coalesce(p.opis_item,'') as opis_item, coalesce(p.em,'') as em, coalesce(p.grp,'') as grp,"
                       " coalesce(p.cena0,0) as cena0, coalesce(p.cena1,0) as cena1, coalesce(p.cena2,0) as cena2,"
                       " coalesce(p.cena3,0) as cena3, coalesce(p.cena4,0) as cena4, coalesce(p.cena5,0) as cena5,"
                       " coalesce(p.brend,'') as brend, coalesce(g.grupa_opis,'') as grupa_opis"),
        QStringLiteral("from (select b.itemno, a.dok, max(b.ddvp) as ddvp, sum(b.kol_vl) as kvlez, sum(b.kol_iz) as kizlez,"
                       " sum(b.iznos2) as iznos2, sum(b.iznos1-b.pobaruva_m1) as razlika,"
                       " sum(b.pobaruva_m1) as pobaruva_m1")
            + lines,
        QStringLiteral("where (a.kcg=:kcg) and (a.mag=:mag) and (a.dok in (:dok1,:dok2,:dok3,:dok4,:dok5,:dok6,:dok7))"
                       " and (a.data between :d1 and :d2) and (b.itemno<>'')"),
        QStringLiteral("group by b.itemno, a.dok) x"),
        QStringLiteral("left outer join parts p on (p.citemno=concat(:kn_pgr,'#',x.itemno))"),
        QStringLiteral("left outer join grupaproizv g on (g.cgrp=p.cgrp)"),
        QStringLiteral("order by grp, brend, itemno, dok")});
    // The calculation reads dok, iznos2 and pobaruva_m1 by name, so these must stay in the select.
    // For iznos2 500 and pobaruva_m1 420 a "DP" row gives 500 and a row of another kind 420.
    Q_real1.addCalculatedField(QStringLiteral("promet"), data::FieldType::Currency);
    Q_real1.onCalcFields = [](data::Dataset& ds) {
        F(ds, "promet")->setAsCurrency(F(ds, "dok")->asString() == u"DP" ? F(ds, "iznos2")->asCurrency()
                                                                        : F(ds, "pobaruva_m1")->asCurrency());
    };

    // The table is registered under the name the SQL below selects from, so the two must change
    // together. Its address is what is passed on, so the table has to outlive this object.
    m_memory.addTable(QStringLiteral("Mvlezizlez"), &Mvlezizlez);
    MQvlezizlez1.setObjectName(QStringLiteral("MQvlezizlez1"));
    MQvlezizlez1.setDatabase(&m_memory);
    MQvlezizlez1.setSql(QStringLiteral("select * from Mvlezizlez order by saldo desc"));
}

void Dm1Analyses::openImports(const goods::InvoiceRange& r) { goods::reopenOnRange(Quvoz_an, m_shell.scope().kcg(), r); }

void Dm1Analyses::openRealisation(const goods::InvoiceRange& r)
{
    // The bound names match the parameters of Qizlezni_f2 one for one. That query has no nalog
    // condition, unlike the import list, so no nalog range is given. BETWEEN includes both ends of
    // each range.
    data::reopen(Qizlezni_f2, {{"kcg", m_shell.scope().kcg()},
                               {"d1", r.d1},
                               {"d2", r.d2},
                               {"mag1", r.mag1},
                               {"mag2", r.mag2},
                               {"b1", r.b1},
                               {"b2", r.b2}});
}

} // namespace kovra::stockreports
