/*
 * Holds the SQL of seven read-only lists over document headers and lines, and opens each with the
 * parameters it needs. The constructor gives every query its connection and text; the open
 * functions bind the values and fetch again. Six texts stay fixed, while the audit text depends on
 * the side and is set anew at each opening. Two of the buy-off lists share one join to the item
 * table, so a change there touches both.
 */
#include "stockreports/doclists.h"

#include "data/fields.h"
#include "data/session.h"
#include "goods/reports/dm1_goods_invoices.h"

namespace kovra::stockreports {

namespace {

// The farm lines of the period's documents of the client-year.
const QString kFarmLines = QStringLiteral(
    "from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1) join parts p on (p.citemno=concat(:kn_pgr,'#',b.itemno))"
    " left outer join firmi f on (f.cfirma=a.cfirma)");

// Builds the walk from warehouse to allowed kinds, their documents and lines. Inner joins carry
// the chain, so a warehouse or document without a line yields no row, while a missing partner or
// item leaves '' in its names. m.vid is the warehouse's letter and k.vid the kind's class number,
// two different columns. A warehouse whose vid is null drops out, since null <> 'S' is not true.
QStringList auditSql(AuditSide side)
{
    // The tabs' warehouse lists: the incoming one leaves out the retail
    // shops' own list ("U"), neither lists the services' warehouses ("S").
    const QString warehouses = side == AuditSide::Incoming
        ? QStringLiteral("and (m.vid<>'U') and (m.vid<>'S')")
        : QStringLiteral("and (m.vid<>'S')");
    const QString kinds = side == AuditSide::Incoming ? QStringLiteral("and (k.vid=1)") : QStringLiteral("and (k.vid=2)");
    // The columns are read by name in auditWorkbook, so a rename here must be made there too. With
    // ifmag 1 the group grm2 has no effect; with tekgod 0 inactive warehouses pass as well.
    return {QStringLiteral("select m.mag, m.mag_opis, m.edin, m.konto, a.nalog, a.dok, k.dok_opis, a.broj, a.data,"
                           " a.faktura, a.dfak, a.firma, coalesce(f.fir_ime,'') as fir_ime, b.itemno,"
                           " coalesce(p.opis_item,'') as opis_item, coalesce(p.em,'') as em, b.kol_vl, b.kol_iz,"
                           " b.cena_m1, b.cena2"),
            QStringLiteral("from mag m join mag_dok d on (d.knig=m.knig) and (d.client=m.client) and (d.mag=m.mag)"
                           " join dok k on (k.dok=d.dok)"
                           " join dok1 a on (a.kcg=:kcg) and (a.mag=m.mag) and (a.dok=d.dok) and (a.dokbroj1>'')"
                           " join dok2 b on (b.dokbroj1=a.dokbroj1) and (b.itemno<>'')"
                           " left outer join firmi f on (f.cfirma=a.cfirma)"
                           " left outer join parts p on (p.citemno=concat(:kn_pgr,'#',b.itemno))"),
            QStringLiteral("where (m.knig=:knig) and (m.client=:client) and ((:ifmag=1) or (m.grm2=:grm2))"
                           " and ((m.activ=1) or (:tekgod=0))"),
            warehouses + QLatin1Char(' ') + kinds,
            QStringLiteral("order by m.red, m.mag, k.red, d.idmag_dok, a.broj, a.iddok1, b.iddok2")};
}

} // namespace

DocumentLists::DocumentLists(data::Connection& conn)
{
    for (data::Query* q : {&Qotkup2, &Qotkup3, &Qotkup_pari, &Qvi_test, &Quvoz_antros, &Qplt_list, &Qaudit}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }

    Qotkup2.setObjectName(QStringLiteral("Qotkup2"));
    // The added space matters: the shared join starts with from and would otherwise run into
    // kolicina. The condition on f.plice drops documents whose partner is not found, although the
    // join is a left one. The names are wrapped in min() because only firma, fir_edb and itemno
    // are grouped.
    Qotkup2.setSql(QStringList{
        QStringLiteral("select a.firma, b.itemno, min(p.opis_item) as opis_item, min(p.em) as em,"
                       " min(f.fir_ime) as fir_ime, f.fir_edb, sum(b.kol0) as kolicina") + u' ' + kFarmLines,
        QStringLiteral("where (a.kcg=:kcg) and (a.dok in ('prd','otkb')) and (p.zem=1)"
                       " and (a.data between :d1 and :d2) and (f.plice=:plice)"),
        QStringLiteral("group by a.firma, f.fir_edb, b.itemno"),
        QStringLiteral("order by fir_ime, opis_item")});

    Qotkup3.setObjectName(QStringLiteral("Qotkup3"));
    // There is no condition on the partner here, so a line without one stays and needs the
    // coalesce defaults. The municipality is joined after the shared part because it refers to f.
    Qotkup3.setSql(QStringList{
        QStringLiteral("select a.broj, a.data, a.mag, a.datafak, coalesce(f.plice,0) as plice, a.firma,"
                       " coalesce(f.fir_ime,'') as fir_ime, coalesce(f.fir_edb,'') as fir_edb,"
                       " coalesce(f.opstina,0) as opstina, coalesce(o.ime_opstina,'') as ime_opstina,"
                       " b.itemno, b.kol0, b.iznos02, p.opis_item, p.em") + u' ' + kFarmLines
            + QStringLiteral(" left outer join opstini o on (o.opstina_kod=f.opstina)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.dok='otkb') and (p.zem=1) and (a.data between :d1 and :d2)"),
        QStringLiteral("order by a.broj, b.iddok2")});

    Qotkup_pari.setObjectName(QStringLiteral("Qotkup_pari"));
    // One row per cfirma, with the partner's own fields wrapped in min() as they are not grouped.
    // Headers alone are summed; a join to the lines would count pobaruva_f once per line.
    Qotkup_pari.setSql(QStringList{
        QStringLiteral("select a.cfirma, min(a.firma) as firma, min(f.fir_ime) as fir_ime, min(f.zbirno) as zbirno,"
                       " min(f.fir_edb) as fir_edb, min(f.fir_mesto) as fir_mesto, min(f.fir_post) as fir_post,"
                       " min(f.fir_adresa) as fir_adresa, min(f.fir_smetka1) as fir_smetka1,"
                       " min(f.fir_dep1) as fir_dep1, sum(a.pobaruva_f) as pobaruva_f"),
        QStringLiteral("from dok1 a left outer join firmi f on (f.cfirma=a.cfirma)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.dok='otkb') and (a.data between :d1 and :d2) and (a.vogotovo=0)"),
        QStringLiteral("group by a.cfirma"), QStringLiteral("order by zbirno")});

    Qvi_test.setObjectName(QStringLiteral("Qvi_test"));
    // vkup3 takes osn0 itself beside vkup1 and vkup2: osn0 100, vkup1 236 and vkup2 105 give 441.
    // A null in one term would make the whole sum null. A kind that is not found gets vid 0 and
    // sorts ahead of classes 1 and 2.
    Qvi_test.setSql(QStringList{
        QStringLiteral("select a.nalog, a.dok, a.mag, a.mag2, a.broj, a.data, a.faktura, a.NPLT as nplt, a.firma,"
                       " coalesce(f.fir_ime,'') as fir_ime, coalesce(k.dok_opis,'') as dok_opis,"
                       " coalesce(k.vid,0) as vid, coalesce(m.mag_opis,'') as mag_opis,"
                       " a.pobaruva_f, a.dolguva_f, a.osn0, a.osn1, a.osn2, a.ddv1, a.ddv2, a.vkup1, a.vkup2,"
                       " a.ddv01, a.ddv02, a.vkup00, a.vkup01, a.vkup02, a.dolguva_m1, a.pobaruva_m1,"
                       " a.dolguva_m2, a.pobaruva_m2, a.osn0+a.osn1+a.osn2 as osn03, a.ddv1+a.ddv2 as ddv3,"
                       " a.osn0+a.vkup1+a.vkup2 as vkup3, a.ddv01+a.ddv02 as ddv03,"
                       " a.vkup00+a.vkup01+a.vkup02 as vkup03"),
        QStringLiteral("from dok1 a left outer join dok k on (k.dok=a.dok) left outer join mag m on (m.cmag=a.cmag)"
                       " left outer join firmi f on (f.cfirma=a.cfirma)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.data between :d1 and :d2) and (a.nalog between :nalog1 and :nalog2)"),
        QStringLiteral("and (a.mag between :mag1 and :mag2) and (a.broj between :b1 and :b2)"),
        QStringLiteral("order by vid, a.mag, a.dok, a.broj")});

    Quvoz_antros.setObjectName(QStringLiteral("Quvoz_antros"));
    // A document appears once per cost row: with three rows its iznosdev shows three times, so it
    // must not be summed over the list. fir_ime is the partner of the header, fir_ime2 that of the
    // cost row.
    Quvoz_antros.setSql(QStringList{
        QStringLiteral("select a.broj, a.iznosdev, a.ecd, a.svaluta, a.faktura, a.firma, coalesce(c.fir_ime,'') as fir_ime,"
                       " a.mag, a.data, coalesce(e.fir_ime,'') as fir_ime2, u.faktros, u.iznoseur, u.ddv, u.ddv5,"
                       " u.ddv2, u.iznos2"),
        QStringLiteral("from dok1 a join uvoz2 u on (u.dokbroj1=a.dokbroj1) and (u.vid=2)"
                       " left outer join firmi c on (c.cfirma=a.cfirma) left outer join firmi e on (e.cfirma=u.cfirma)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.dok='uvoz') and (a.iznosdev<>0) and (u.iznos2>0)"),
        QStringLiteral("and (a.data between :d1 and :d2) and (a.nalog between :nalog1 and :nalog2)"),
        QStringLiteral("and (a.mag between :mag1 and :mag2) and (a.broj between :b1 and :b2)"),
        QStringLiteral("order by a.mag, a.broj, u.iduvoz2")});

    Qplt_list.setObjectName(QStringLiteral("Qplt_list"));
    Qplt_list.setSql(QStringList{
        QStringLiteral("select a.*, coalesce(f.fir_ime,'') as fir_ime, coalesce(k.dok_opis,'') as dok_opis"),
        QStringLiteral("from dok1 a left outer join firmi f on (f.cfirma=a.cfirma) left outer join dok k on (k.dok=a.dok)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.mag=:mag) and (a.dok in ('prd','povd')) and (a.data between :d1 and :d2)"),
        QStringLiteral("order by a.dok, a.NPLT, a.broj")});

    Qaudit.setObjectName(QStringLiteral("Qaudit"));
    Qaudit.setSql(auditSql(AuditSide::Incoming));
}

// Of the range only d1 and d2 count here and in the next two functions; any other limits it holds
// are not applied.
void DocumentLists::openBuyOffPerFarmer(const data::Session& s, const goods::InvoiceRange& r, int plice)
{
    data::reopen(Qotkup2, {{"kcg", s.kcg()}, {"kn_pgr", s.kn_pgr()}, {"d1", r.d1}, {"d2", r.d2}, {"plice", plice}});
}

void DocumentLists::openBuyOffLines(const data::Session& s, const goods::InvoiceRange& r)
{
    data::reopen(Qotkup3, {{"kcg", s.kcg()}, {"kn_pgr", s.kn_pgr()}, {"d1", r.d1}, {"d2", r.d2}});
}

void DocumentLists::openBuyOffOwed(const QString& kcg, const goods::InvoiceRange& r)
{
    data::reopen(Qotkup_pari, {{"kcg", kcg}, {"d1", r.d1}, {"d2", r.d2}});
}

// The statement also has limits on nalog, mag and broj, which reopenOnRange is relied on to bind
// from r.
void DocumentLists::openAllDocuments(const QString& kcg, const goods::InvoiceRange& r) { goods::reopenOnRange(Qvi_test, kcg, r); }

void DocumentLists::openImportCosts(const QString& kcg, const goods::InvoiceRange& r)
{
    goods::reopenOnRange(Quvoz_antros, kcg, r);
}

void DocumentLists::openReceiptSheets(const QString& kcg, const QString& mag, const goods::InvoiceRange& r)
{
    data::reopen(Qplt_list, {{"kcg", kcg}, {"mag", mag}, {"d1", r.d1}, {"d2", r.d2}});
}

void DocumentLists::openAudit(const data::Session& s, AuditSide side, const WarehouseScope& scope)
{
    // Closed before the text is changed, so no rows of the other side stay open under the new
    // statement.
    Qaudit.close();
    Qaudit.setSql(auditSql(side));
    // knig and client pick the warehouses, kcg their documents and kn_pgr the items.
    data::reopen(Qaudit, {{"knig", s.knig},
                          {"client", s.client},
                          {"kcg", s.kcg()},
                          {"kn_pgr", s.kn_pgr()},
                          {"ifmag", scope.ifmag},
                          {"grm2", scope.grm2},
                          {"tekgod", scope.tekgod}});
}

} // namespace kovra::stockreports
