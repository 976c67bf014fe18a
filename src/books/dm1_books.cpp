/*
 * Prepares the read-only queries behind year-end transfer, stock carry-over, balance checks and
 * partner claims, and switches the columns of the VAT book grid. The constructor binds the queries
 * to the connection, or to the open-items part's memory tables, and writes their SQL; callers then
 * set the parameters and open them. Three methods rewrite a statement at run time and close the
 * query first, because its text depends on a choice. With a shell attached, a change of the
 * session's book kind runs through Qcompvid_knigChange, which lays out the grid and then has the
 * book read again.
 */
#include "books/dm1_books.h"
#include "ledger/openitems/dm1_openitems.h"

#include "shell/dm1shell.h"

namespace kovra::books {

// Both arguments are held by reference and the queries keep pointers into them, so the connection
// and the open-items part must outlive this object.
Dm1Books::Dm1Books(data::Connection& conn, ledger::Dm1OpenItems& openitems) : m_conn(conn), m_openitems(openitems)
{
    Qknanfir.setObjectName(QStringLiteral("Qknanfir"));
    Qknanfir.setConnection(&conn);
    Qknanfir.setReadOnly(true);
    // Gives Qknanfir its first statement; the query has no SQL of its own before this call.
    groupByUnits(false);

    Qgktest5.setObjectName(QStringLiteral("Qgktest5"));
    Qgktest5.setConnection(&conn);
    Qgktest5.setReadOnly(true);
    QMMisp4.setObjectName(QStringLiteral("QMMisp4"));
    QMMisp4.setDatabase(&openitems.memory);
    // Runs over the in-memory Misp4, not the server. The sign comes from koef: a receivable of 500
    // with koef 1 and a payable of 200 with koef -1 leave the partner 300.
    QMMisp4.setSql(QStringList{
        QStringLiteral("select firma, imefirma, sum(iznosfak*koef) as iznosfak, sum(dosp1*koef) as dosp1,"
                       " sum(dosp2*koef) as dosp2, sum(dosp3*koef) as dosp3, sum(dosp4*koef) as dosp4,"
                       " sum(dosp5*koef) as dosp5 from Misp4"),
        QStringLiteral("group by firma, imefirma"), QStringLiteral("order by imefirma")});
    // Shared text of the two lookups below; %1 takes the condition on the link. Ordering by date
    // and then by line id makes the first row the earliest booking, even when several fall on one
    // day.
    const QString firstBooking = QStringLiteral(
        "select data, vvrska from gkniga where (kcg=:kcg) and (konto=:konto) and (firma=:firma) and %1"
        " and (((substring(konto,1,2)='12') and (dolguva<>0)) or ((substring(konto,1,2)='22') and (pobaruva<>0)))"
        " order by data, idgkniga");
    Qgk_firstara.setObjectName(QStringLiteral("Qgk_firstara"));
    Qgk_firstara.setSql(firstBooking.arg(QStringLiteral("(vvrska=:vvrska)")));
    Qfir_stkor.setObjectName(QStringLiteral("Qfir_stkor"));
    Qfir_stkor.setSql(firstBooking.arg(QStringLiteral("(substring(vvrska,1,10)=:vvrska10)")));
    for (data::Query* q : {&Qgk_firstara, &Qfir_stkor}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    Qfin_komp.setObjectName(QStringLiteral("Qfin_komp"));
    Qfin_komp.setConnection(&conn);
    Qfin_komp.setReadOnly(true);
    // Both period bounds are inclusive. The left joins keep a line whose partner or account has no
    // master record; its name column is then null.
    Qfin_komp.setSql(QStringList{
        QStringLiteral("select a.idgkniga, a.konto, a.nalog, a.data, a.firma, b.fir_ime, a.opis, a.dolguva, a.pobaruva,"
                       " c.konto_ime from gkniga a left join firmi b on (b.cfirma=a.cfirma)"
                       " left join konta c on (c.ckonto=a.ckonto)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.data>=:d1) and (a.data<=:d2)"
                       " and (upper(substring(a.opis,1,7)) in ('KOMPENZ','КОМПЕНЗ'))"),
        QStringLiteral("order by a.konto, a.data, a.idgkniga")});
    Mitpoz12.setObjectName(QStringLiteral("Mitpoz12"));
    Mitpoz12.addFieldDef(QStringLiteral("itemno"), data::FieldType::String, 25);
    Mitpoz12.createTable();

    Qkonta_paralel.setObjectName(QStringLiteral("Qkonta_paralel"));
    Qkonta_paralel.setConnection(&conn);
    Qkonta_paralel.setReadOnly(true);
    Qkonta_paralel.setSql(QStringLiteral("select idkonta_paralel, knig, client, konto1, konto2 from konta_paralel"
                                         " where (knig=:knig) and (client=:client) order by konto1"));

    // One warehouse's movements of a client-year: its receipts and issues,
    // and issues moving into it as their second warehouse.
    const QString moves = QStringLiteral(
        "select a.itemno, a.lot, a.ec, b.data, a.kol_vl-a.kol_iz as kol, a.dolguva_m1-a.pobaruva_m1 as saldo, a.citemno"
        " from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1) join dok c on (c.dok=b.dok)"
        " where (b.kcg=:kcg) and (b.mag=:mag) and (c.vid in (1,2)) %1"
        " union all"
        " select a.itemno, a.lot, a.ec, b.data, a.kol_vl2-a.kol_iz2, a.dolguva_m2-a.pobaruva_m2, a.citemno"
        " from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1) join dok c on (c.dok=b.dok)"
        " where (b.kcg=:kcg) and (b.mag2=:mag) and (c.vid=2) %1");
    // %1 takes the movements as a derived table, and each user adds its own filter and grouping.
    // In the movements text %1 stands twice, and one arg() call fills both, so a date limit
    // reaches both halves of the union. An item with 10 received, 4 issued and 3 moved in from
    // another warehouse comes out as kol 9. The parts columns are not grouped and so need max().
    const QString perItem = QStringLiteral(
        "select max(coalesce(p.grp,'')) as grp, max(coalesce(p.zbirno,'')) as zbirno, y.itemno, y.lot, y.ec,"
        " max(coalesce(p.usluga,0)) as usluga, max(y.data) as data, sum(y.kol) as kol, sum(y.saldo) as saldo"
        " from (%1) y left join parts p on (p.citemno=y.citemno)");
    Qzaliha2.setObjectName(QStringLiteral("Qzaliha2"));
    Qzaliha2.setConnection(&conn);
    Qzaliha2.setReadOnly(true);
    setStockOrder(false);

    Qzaliha2_mag.setObjectName(QStringLiteral("Qzaliha2_mag"));
    Qzaliha2_mag.setConnection(&conn);
    Qzaliha2_mag.setReadOnly(true);
    // An issue between warehouses counts twice here, once under mag and once under mag2. The test
    // mag2>'' keeps issues without a second warehouse from forming a group with a blank name.
    Qzaliha2_mag.setSql(QStringList{
        QStringLiteral("select y.mag, sum(y.saldo) as saldo from ("),
        QStringLiteral("select b.mag, a.citemno, a.dolguva_m1-a.pobaruva_m1 as saldo"
                       " from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1) join dok c on (c.dok=b.dok)"
                       " where (b.kcg=:kcg) and (c.vid in (1,2))"
                       " union all"
                       " select b.mag2, a.citemno, a.dolguva_m2-a.pobaruva_m2"
                       " from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1) join dok c on (c.dok=b.dok)"
                       " where (b.kcg=:kcg) and (b.mag2>'') and (c.vid=2)"),
        QStringLiteral(") y left join parts p on (p.citemno=y.citemno) where (coalesce(p.usluga,0)=0)"),
        QStringLiteral("group by y.mag"), QStringLiteral("order by mag")});

    Qpopis2.setObjectName(QStringLiteral("Qpopis2"));
    Qpopis2.setConnection(&conn);
    Qpopis2.setReadOnly(true);
    // The date must match exactly, so a stocktake of the day before gives no row. kolku counts
    // lines and not distinct items: one item entered on two lines adds 2.
    Qpopis2.setSql(QStringList{"select b.mag,sum(a.dolguva_m1) as saldo, count(a.itemno) as kolku from dok2 a",
                               "join dok1 b on (b.dokbroj1=a.dokbroj1)",
                               "where (b.kcg=:kcg) and (b.dok='popis') and (b.data=:data)", "group by b.mag",
                               "order by mag"});

    Qzaliha2a.setObjectName(QStringLiteral("Qzaliha2a"));
    Qzaliha2a.setConnection(&conn);
    Qzaliha2a.setReadOnly(true);
    // Same columns as Qzaliha2, but with movements after the date left out of both halves of the
    // union. Services stay in, and the usluga column tells them apart.
    Qzaliha2a.setSql(QStringList{perItem.arg(moves.arg(QStringLiteral("and (b.data<=:data)"))),
                                 QStringLiteral("group by y.itemno, y.lot, y.ec"),
                                 QStringLiteral("order by itemno,lot, data")});
    Qfinpreg.setObjectName(QStringLiteral("Qfinpreg"));
    Qfinpreg.setConnection(&conn);
    Qfinpreg.setReadOnly(true);
    // The test 0=:blwh switches the second half off for families other than 0. The halves are
    // joined by union all and not summed together, so for family 0 a partner with both financial
    // documents and deferred bills comes back as two rows, which a reader has to add up.
    Qfinpreg.setSql(QStringList{
        "select a.firma,max(b.fir_ime) as fir_ime,sum(a.dolguva_f) as dolguva_f,sum(a.pobaruva_f) as pobaruva_f from dok1 a",
        "left join firmi b on (b.cfirma=a.cfirma)", "join dok c on (c.dok=a.dok)",
        "where (a.kcg=:kcg) and (a.firma>0) and ((a.dolguva_f<>0) or (a.pobaruva_f<>0)) and (c.vid in (8,9))"
        " and (c.blwh=:blwh)",
        "group by a.firma", "union all",
        "select a.firma,max(b.fir_ime),sum(a.vkupno2),sum(a.platil) from dok3 a",
        "left join firmi b on (b.cfirma=a.cfirma)",
        "where (a.kcg=:kcg) and (a.vkupno2<>0) and (a.firma>0) and (a.odlozeno=1) and (0=:blwh)", "group by a.firma",
        "order by firma"});

    Qbl_kum2.setObjectName(QStringLiteral("Qbl_kum2"));
    Qbl_kum2.setConnection(&conn);
    Qbl_kum2.setReadOnly(true);
    // Groups whose saldo is zero are returned too, unlike in Qknanfir, where the having clause
    // drops them. Blank names replace nulls for lines without a partner record.
    Qbl_kum2.setSql(QStringList{
        "select a.dev,a.firma,max(coalesce(b.fir_ime,'')) as fir_ime,max(coalesce(b.zbirno,'')) as zbirno,a.vid_tros,"
        "sum(a.vlez-a.izlez) as saldo from bl_dnevnik a",
        "left join firmi b on (b.cfirma=a.cfirma)",
        "where (a.knig=:knig) and (a.client=:client) and (a.godina=:godina)", "group by a.dev,a.firma,a.vid_tros",
        "order by dev,zbirno,firma,vid_tros"});

    // The service filter works on single movements, before grouping. An item without a parts
    // record counts as goods, because coalesce turns its missing usluga into 0.
    m_stockItems = perItem.arg(moves.arg(QString()))
        + QStringLiteral(" where (coalesce(p.usluga,0)=0) group by y.itemno, y.lot, y.ec");
}

// Puts Qzaliha2 together from m_stockItems and one of two order lines. The query is left closed,
// so the caller opens it again after a change of order.
void Dm1Books::setStockOrder(bool rediabc)
{
    Qzaliha2.close();
    Qzaliha2.setSql(QStringList{m_stockItems, rediabc ? QStringLiteral("order by grp,zbirno,itemno,lot,data")
                                                      : QStringLiteral("order by grp,itemno,lot,data")});
}

Dm1Books::Dm1Books(data::Connection& conn, ledger::Dm1OpenItems& openitems, shell::Dm1Shell& shell)
    : Dm1Books(conn, openitems)
{
    m_shell = &shell;
    data::Field* kind = shell.Qcomp.findField(QStringLiteral("vid_knig"));
    // A field already declared on the session record is reused; it is added here only when absent.
    if (!kind)
        kind = shell.Qcomp.addDataField(QStringLiteral("vid_knig"), data::FieldType::String, 5);
    // The handler captures this object, so the session field must not change once the object is
    // gone.
    kind->onChange = [this](data::Field&) { Qcompvid_knigChange(); };
}

// Lists vouchers whose debit and credit differ: 1000 against 990 gives a row with saldo 10, while
// 1000 against 1000 gives none.
void Dm1Books::openGeneralTest(int knig, std::optional<int> godina)
{
    Qgktest5.close();
    Qgktest5.setSql(QStringList{
        QStringLiteral("select g.godina, g.client, max(coalesce(c.cl_ime,'')) as cl_ime, g.nalog,"
                       " sum(g.dolguva) as dolguva, sum(g.pobaruva) as pobaruva, sum(g.dolguva-g.pobaruva) as saldo"
                       " from gkniga g left join clients c on (c.knig=g.knig) and (c.client=g.client)"
                       " where (g.knig=:knig)"),
        godina ? QStringLiteral("and (g.godina=:godina)") : QString(),
        QStringLiteral("group by g.godina, g.client, g.kcgpn, g.nalog having sum(g.dolguva-g.pobaruva)<>0"),
        QStringLiteral("order by g.godina, g.client, g.nalog")});
    Qgktest5.setParam(QStringLiteral("knig"), knig);
    // The parameter exists in the statement only when the year condition was written into it
    // above.
    if (godina)
        Qgktest5.setParam(QStringLiteral("godina"), *godina);
    Qgktest5.open();
}

void Dm1Books::openParallelAccounts(int knig, int client)
{
    Qkonta_paralel.close();
    Qkonta_paralel.setParam(QStringLiteral("knig"), knig);
    Qkonta_paralel.setParam(QStringLiteral("client"), client);
    Qkonta_paralel.open();
}

// Returns an empty string without a shell, without an open session record, or when the kind is not
// in the list.
QString Dm1Books::kvifFlags() const
{
    if (!m_shell || !m_shell->Qcomp.isActive() || m_shell->Qcomp.isEmpty())
        return {};
    data::Query& kinds = m_shell->Qkvif_vid;
    // Opened on first use and left open for later calls.
    if (!kinds.isActive())
        kinds.open();
    const QString code = m_shell->Qcomp.fieldByName(QStringLiteral("vid_knig"))->asString();
    // Moves the cursor of the shell's own kind list, which stays on the session's kind afterwards.
    if (!kinds.locate(QStringLiteral("vid_knig"), code))
        return {};
    return kinds.fieldByName(kvifClassic ? QStringLiteral("cols") : QStringLiteral("cols2"))->asString();
}

void Dm1Books::kvif_setcol()
{
    // Worked out even when no layout callback is set, because the lookup also positions the kind
    // list. An unknown kind passes empty flags on to the callback.
    const QString flags = kvifFlags();
    if (kvifLayout)
        kvifLayout(flags);
}

void Dm1Books::Qcompvid_knigChange()
{
    // The layout goes first, so the columns already fit the new kind when the book is read.
    kvif_setcol();
    if (kvifKindChanged)
        kvifKindChanged();
}

// The choice changes which balances survive the having clause: 100 in one unit and -100 in another
// give two rows when grouped by unit, and no row otherwise, since the sum is zero. Qknanfir is
// left closed and has to be opened again.
void Dm1Books::groupByUnits(bool on)
{
    m_byUnits = on;
    Qknanfir.close();
    // The unit is read through an aggregate where it is not grouped, so the
    // row does not depend on which line the server happens to take.
    Qknanfir.setSql(QStringList{
        on ? QStringLiteral("select konto,firma,svaluta,sum(dolguva) as dolguva,sum(pobaruva) as pobaruva,"
                            "sum(dolguva-pobaruva) as saldo,sum(doleur-pobeur) as devsaldo,edin from gkniga")
           : QStringLiteral("select konto,firma,svaluta,sum(dolguva) as dolguva,sum(pobaruva) as pobaruva,"
                            "sum(dolguva-pobaruva) as saldo,sum(doleur-pobeur) as devsaldo,max(edin) as edin from gkniga"),
        QStringLiteral("where (kcg=:kcg) and (konto=:konto) and (data<=:d2)"),
        on ? QStringLiteral("group by konto,firma,svaluta,edin") : QStringLiteral("group by konto,firma,svaluta"),
        QStringLiteral("having (sum(dolguva-pobaruva)<>0) or (sum(doleur-pobeur)<>0)"),
        on ? QStringLiteral("order by konto,firma,svaluta,edin") : QStringLiteral("order by konto,firma,svaluta")});
}

} // namespace kovra::books
