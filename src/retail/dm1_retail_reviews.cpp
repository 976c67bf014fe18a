// The datasets of a shop's reviews and statutory books: the sales of a day
// line by line and bill by bill, the sellers, the movements per date, the
// turnover by kind and item, the price corrections, the book of daily
// financial reports, the sales days' report numbers and the analysis row.

#include "retail/dm1_retail.h"

#include "data/fields.h"
#include "goods/reports/linejoins.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"

#include <algorithm>

namespace kovra::retail {

using core::Currency;
using data::Dataset;
using data::F;
using data::FieldType;

namespace {

// The bills of a shop's sales days that count (dalifisk).
const QString kSalesDays = QStringLiteral(
    "from dok1 a join dok3 d on (d.dokbroj1=a.dokbroj1)"
    " left outer join users u on (u.knig=d.knig) and (u.user_id=d.user_id)");
// Needs the aliases a and d, so it only fits after a from clause that joins dok3 as d. With
// :dalifisk 0 a bill whose fisk and nablok are both 0 still counts; with 1 at least one of the two
// flags has to be set.
const QString kCountingBills
    = QStringLiteral("(a.kcg=:kcg) and (a.mag=:mag) and (a.dok='DP') and (d.fisk+d.nablok>=:dalifisk)");
const QString kPeriod = QStringLiteral("(a.kcg=:kcg) and (a.data between :d1 and :d2)");
// A typed zero, so that a column filled in only one branch of a union is decimal in the others
// too.
const QString kZero = QStringLiteral("cast(0 as decimal(18,4))");

// "Фискална", with "На блок" after it for a bill typed in from a pad.
QString fiscalText(const Dataset& ds)
{
    // With fisk 0 and nablok 1 the text starts as a blank and the second word, which is why the
    // result is trimmed; with both flags 0 it stays empty.
    QString t = F(ds, "fisk")->asInteger() == 1 ? QStringLiteral("Фискална") : QString();
    if (F(ds, "nablok")->asInteger() == 1)
        t = (t + QStringLiteral(" На блок")).trimmed();
    return t;
}

// What is left of the bill's total after platviza, never below zero: total 500 with 200 by card
// gives 300, and a negative total of -100 without a card gives 0.
Currency cashPart(const Dataset& ds)
{
    const Currency cash = F(ds, "vkupno2")->asCurrency() - F(ds, "platviza")->asCurrency();
    return cash < Currency() ? Currency() : cash;
}

} // namespace

// Only defines the datasets: no query is opened here, so whoever opens one first has to set the
// parameters its SQL names, such as :kcg, :mag, :data or :d1 and :d2.
void Dm1Retail::initReviews()
{
    // Qpdfi alone stays writable, because its rows are edited and posted back to dok1; the others
    // are joins, sums or unions for viewing.
    for (data::Query* q : {&Qprdata2, &Qprdata3, &Qprdata4, &Qprdata, &Qprprom, &Qkrcena2, &Qkrcena3, &Qdfi, &Qpdfi}) {
        q->setConnection(&m_conn);
        q->setReadOnly(q != &Qpdfi);
    }

    Qprdata2.setObjectName(QStringLiteral("Qprdata2"));
    // One row per bill line, so the bill's own values (vkupno2, platviza, grabat) repeat on each
    // line of the bill and must not be summed over the rows. The outer joins keep a line whose
    // item, partner, card or user has no match; the coalesced texts then come out empty.
    Qprdata2.setSql(QStringList{
        "select d.pblok, d.vreme1, d.kasa2, d.smena, d.fisk, d.nablok, d.vkupno2, d.platviza, c.itemno,"
        " coalesce(p.opis_item,'') as opis_item, coalesce(p.em,'') as em, c.kol0, c.staracena, d.grabat,"
        " c.rabatp as rabat1, c.cena3, c.iznos3, d.dokbroj1, d.dokbroj2, d.user_id,"
        " coalesce(u.user_ime,'') as user_ime, d.odlozeno, coalesce(f.fir_ime,'') as fir_ime,"
        " coalesce(f.fir_mesto,'') as fir_mesto, c.icolor, c.isize, d.vid_kart, d.broj_kart,"
        " coalesce(k.kupuvac,'') as kupuvac, coalesce(p.usluga,0) as usluga",
        kSalesDays,
        "join dok2 c on (c.dokbroj2=d.dokbroj2) left outer join parts p on (p.citemno=c.citemno)"
        " left outer join firmi f on (f.cfirma=d.cfirma) and (d.cfirma<>'')"
        " left outer join karticka_broj k on (k.knig=d.knig) and (k.client=d.client) and (k.vid_kart=d.vid_kart)"
        " and (k.broj_kart=d.broj_kart) and (d.vid_kart<>'')",
        "where " + kCountingBills + " and (a.data=:data) and (c.iznos3<>0)",
        "order by d.kasa2, d.smena, d.pblok, c.iddok2"});
    for (const char* f : {"fiskal", "codlozeno"})
        Qprdata2.addCalculatedField(QLatin1String(f), FieldType::String, 20);
    // The line's discount is selected as rabat1 because the name rabatp is taken by this
    // calculated field.
    for (const char* f : {"platgot", "rabatp"})
        Qprdata2.addCalculatedField(QLatin1String(f), FieldType::Currency);
    Qprdata2.onCalcFields = [](Dataset& ds) {
        F(ds, "platgot")->setAsCurrency(cashPart(ds));
        F(ds, "fiskal")->setAsString(fiscalText(ds));
        F(ds, "codlozeno")->setAsString(F(ds, "odlozeno")->asInteger() == 1 ? QStringLiteral("Одложено") : QString());
        // The line's own discount wins and the bill's grabat is only the fallback: 5 on the line
        // and 10 on the bill show 5, while 0 on the line shows 10. The two are never added
        // together.
        const Currency own = F(ds, "rabat1")->asCurrency();
        F(ds, "rabatp")->setAsCurrency(own != Currency() ? own : F(ds, "grabat")->asCurrency());
    };

    Qprdata3.setObjectName(QStringLiteral("Qprdata3"));
    // One row per bill here, without the lines, so vkupno2 and the fields calculated from it can
    // be summed over the rows. Bills with a total of zero are left out.
    Qprdata3.setSql(QStringList{
        "select d.pblok, d.vreme1, d.kasa2, d.smena, d.fisk, d.nablok, d.vkupno2, d.platviza, d.user_id,"
        " coalesce(u.user_ime,'') as user_ime, d.popust",
        kSalesDays, "where " + kCountingBills + " and (a.data=:data) and (d.vkupno2<>0)",
        "order by d.smena, d.kasa2, d.pblok"});
    Qprdata3.addCalculatedField(QStringLiteral("fiskal"), FieldType::String, 20);
    for (const char* f : {"platgot", "storno", "nafisk", "bezfisk"})
        Qprdata3.addCalculatedField(QLatin1String(f), FieldType::Currency);
    // nafisk and bezfisk split the total between them by the fisk flag alone, so they add up to
    // vkupno2; a pad bill with fisk 0 goes to bezfisk. storno repeats a negative total and is not
    // a third share: -50 on a fiscal bill gives storno -50 and nafisk -50.
    Qprdata3.onCalcFields = [](Dataset& ds) {
        const Currency total = F(ds, "vkupno2")->asCurrency();
        const bool fiscal = F(ds, "fisk")->asInteger() == 1;
        F(ds, "platgot")->setAsCurrency(cashPart(ds));
        F(ds, "storno")->setAsCurrency(total < Currency() ? total : Currency());
        F(ds, "fiskal")->setAsString(fiscalText(ds));
        F(ds, "nafisk")->setAsCurrency(fiscal ? total : Currency());
        F(ds, "bezfisk")->setAsCurrency(fiscal ? Currency() : total);
    };

    Qprdata4.setObjectName(QStringLiteral("Qprdata4"));
    // One row per seller over the period. The name goes through max() because the rows are grouped
    // by user_id only. A bill with a negative total lowers the sum but still counts as one in
    // broj.
    Qprdata4.setSql(QStringList{
        "select d.user_id, count(*) as broj, sum(d.vkupno2) as vkupno2, sum(d.popust) as popust,"
        " max(coalesce(u.user_ime,'')) as user_ime",
        kSalesDays, "where " + kCountingBills + " and (a.data between :d1 and :d2) and (d.vkupno2<>0)",
        "group by d.user_id", "order by d.user_id"});

    // Five kinds of movement of the shop, each into its own column, summed
    // per date.
    auto movement = [](const QString& column, const QString& amount, const QString& from, const QString& where) {
        // The columns come in one fixed order, since a union matches them by position. For "vlez2"
        // the second becomes the sum and the other four the typed zero. A name that is not in this
        // list would give zeros in all five without any error.
        QStringList cols;
        for (const char* c : {"vlez1", "vlez2", "vlez3", "izlez1", "izlez2"})
            cols << (QLatin1String(c) == column ? "sum(" + amount + ")" : kZero) + " as " + QLatin1String(c);
        return "select a.data, " + cols.join(u", ") + ' ' + from + " where " + kPeriod + " and (c.itemno<>'') and "
               + where + " group by a.data";
    };
    // The conditions keep a document from entering twice on the same side: price corrections
    // (krcen) are barred from vlez1 because vlez2 takes them, and DP from izlez2 because izlez1
    // takes the bills. vlez3 looks at a.mag2, the receiving side of a document of kind 2.
    QStringList moves{
        movement("vlez1", "c.dolguva_m1", goods::kDocumentLines, "(a.mag=:mag) and (b.vid=1) and (a.dok<>'krcen')"),
        movement("vlez2", "c.dolguva_m1", goods::kDocumentLines, "(a.mag=:mag) and (a.dok='krcen')"),
        movement("vlez3", "c.iznos2", goods::kDocumentLines, "(a.mag2=:mag) and (b.vid=2)"),
        movement("izlez1", "c.iznos3", goods::kBillLines, "(a.mag=:mag) and (a.dok='DP') and (d.fisk+d.nablok>=:dalifisk)"),
        movement("izlez2", "c.iznos2", goods::kDocumentLines, "(a.mag=:mag) and (b.vid=2) and (a.dok<>'DP')")};
    Qprdata.setObjectName(QStringLiteral("Qprdata"));
    // Each branch gives at most one row per date, and the outer sum folds them into one: a date
    // with 100 in vlez1 and 30 in izlez1 arrives as two rows and leaves as one row holding both.
    Qprdata.setSql(QStringList{
        "select x.data, cast(sum(x.vlez1) as decimal(18,4)) as vlez1, cast(sum(x.vlez2) as decimal(18,4)) as vlez2,"
        " cast(sum(x.vlez3) as decimal(18,4)) as vlez3, cast(sum(x.izlez1) as decimal(18,4)) as izlez1,"
        " cast(sum(x.izlez2) as decimal(18,4)) as izlez2 from (",
        moves.join(QStringLiteral("\nunion all\n")), ") x group by x.data", "order by x.data"});
    Qprdata.addCalculatedField(QStringLiteral("saldo"), FieldType::Currency);
    // The net movement of that date alone, not a running balance: 100 + 20 + 0 in and 30 + 10 out
    // give 80.
    Qprdata.onCalcFields = [](Dataset& ds) {
        F(ds, "saldo")->setAsCurrency(F(ds, "vlez1")->asCurrency() + F(ds, "vlez2")->asCurrency()
                                      + F(ds, "vlez3")->asCurrency() - F(ds, "izlez1")->asCurrency()
                                      - F(ds, "izlez2")->asCurrency());
    };

    // Rows are grouped by a.dok and c.itemno, so the descriptive columns have to pass through
    // min() or max(). The text ends in a comma because the amounts follow it directly.
    const QString item = QStringLiteral(
        "a.dok, min(b.dok_opis) as dok_opis, c.itemno, max(coalesce(p.opis_item,'')) as opis_item,"
        " max(coalesce(p.descr_item,'')) as descr_item, max(coalesce(p.em,'')) as em, max(coalesce(p.grp,'')) as grp, ");
    Qprprom.setObjectName(QStringLiteral("Qprprom"));
    // The first half takes documents of the shop itself, the second those of kind 2 that come to
    // it from another one; a.mag<>:mag keeps out what the first half already has. The halves are
    // not summed together, so a kind and item found in both gives two rows. Column names come from
    // the first half, and the final order relies on them.
    Qprprom.setSql(QStringList{
        "select " + item
            + "cast(sum(c.kol_vl) as decimal(18,4)) as kvlez, cast(sum(c.kol_iz) as decimal(18,4)) as kizlez,"
              " cast(sum(c.dolguva_m1) as decimal(18,4)) as dolguva, cast(sum(c.pobaruva_m1) as decimal(18,4)) as pobaruva "
            + goods::kDocumentLines + " where " + kPeriod + " and (a.mag=:mag) and (b.vid in (1,2)) and (c.itemno<>'')"
            + " group by a.dok, c.itemno",
        "union all",
        "select " + item + "cast(sum(c.kol_vl2) as decimal(18,4)), " + kZero + ", cast(sum(c.dolguva_m2) as decimal(18,4)), "
            + kZero + ' ' + goods::kDocumentLines + " where " + kPeriod
            + " and (a.mag2=:mag) and (a.mag<>:mag) and (b.vid=2) and (c.itemno<>'') group by a.dok, c.itemno",
        "order by dok, grp, itemno"});

    Qkrcena2.setObjectName(QStringLiteral("Qkrcena2"));
    // One row per corrected item. vkupno is the total of the whole document and repeats on each of
    // its lines, so only dolguva_m1 can be summed over the rows.
    Qkrcena2.setSql(QStringList{
        "select c.itemno, coalesce(p.opis_item,'') as opis_item, coalesce(p.em,'') as em, c.kol0, c.staracena, c.cena3,"
        " c.dolguva_m1, a.cbroj, a.data, a.dolguva_m1 as vkupno",
        goods::kDocumentLines, "where " + kPeriod + " and (a.mag=:mag) and (a.dok='krcen')", "order by a.data, a.cbroj, c.iddok2"});
    Qkrcena3.setObjectName(QStringLiteral("Qkrcena3"));
    // Sums without grouping give exactly one row, and coalesce turns them into 0 when the period
    // has no price correction. ddv03 and vkup03 are the totals across the other columns, not a
    // rate of their own.
    Qkrcena3.setSql(QStringList{
        "select coalesce(sum(a.ddv01),0) as ddv01, coalesce(sum(a.ddv02),0) as ddv02, coalesce(sum(a.ddv05),0) as ddv05,"
        " coalesce(sum(a.ddv01+a.ddv02+a.ddv05),0) as ddv03, coalesce(sum(a.vkup00),0) as vkup00,"
        " coalesce(sum(a.vkup01),0) as vkup01, coalesce(sum(a.vkup02),0) as vkup02, coalesce(sum(a.vkup05),0) as vkup05,"
        " coalesce(sum(a.vkup00+a.vkup01+a.vkup02+a.vkup05),0) as vkup03",
        "from dok1 a", "where " + kPeriod + " and (a.mag=:mag) and (a.dok='krcen')"});

    // Eight parts: data, ddvt, promet, izn_ddv, prometmk, izn_ddvmk, mes,
    // smena. The till (:kasa, 0 for every till) limits the fiscal bills and
    // the daily turnover reports; fiscalised issues and days without bills
    // count for every till.
    // Document lines come summed per date and tariff: the book shows a
    // day's turnover by rate, as the register's daily report gives it.
    auto dfi = [](const QString& ddvt, const QString& promet, const QString& ddv, const QString& mk, const QString& ddvmk,
                  const QString& smena, const QString& from, const QString& where) {
        // The shift expression also decides the shape of the part: "0" marks document lines, which
        // are summed and grouped, and anything else marks report rows taken as they are. A part
        // that reads reports therefore must not pass "0".
        const bool lines = smena == u"0";
        auto sum = [lines](const QString& e) { return lines ? "sum(" + e + ')' : e; };
        return "select a.data, " + ddvt + " as ddvt, cast(" + sum(promet) + " as decimal(18,4)) as promet, cast("
               + sum(ddv) + " as decimal(18,4)) as izn_ddv, cast(" + sum(mk) + " as decimal(18,4)) as prometmk, cast("
               + sum(ddvmk) + " as decimal(18,4)) as izn_ddvmk, month(a.data) as mes, " + smena + " as smena " + from
               + " where " + kPeriod + " and (a.mag=:mag) and " + where + (lines ? " group by a.data, " + ddvt : QString());
    };
    // Used as a factor: an item with mk 1 puts its full amount into prometmk as well, while one
    // with 0, or one missing from the item table, adds nothing there.
    const QString mk = QStringLiteral("coalesce(p.mk,0)");
    const QString itemTariff = QStringLiteral("coalesce(p.ddvt,0)");
    const QString reports = QStringLiteral("from dok1 a");
    const QString reportTill = QStringLiteral(" and (a.dok='dnpr') and ((:kasa=0) or (a.kasa2=:kasa))");
    // The first and last parts cannot overlap: one needs a bill row in dok3, the other takes DP
    // documents that have none. A report gives one row per rate with turnover, so osn0 100 and
    // vkup01 1180 make two rows. For tros7 and tros8 the gross amount is worked back from the tax:
    // 18 of tros7 gives 118, and 5 of tros8 gives 105.
    QStringList dfiParts{
        dfi(itemTariff, "c.iznos3", "c.izn_ddv3", "c.iznos3*" + mk, "c.izn_ddv3*" + mk, "0",
            goods::kBillLines,
            "(a.dok='DP') and (d.fisk=1) and (c.iznos3<>0) and ((:kasa=0) or (d.kasa2=:kasa))"),
        dfi(itemTariff, "c.iznos2", "c.izn_ddv", "c.iznos2*" + mk, "c.izn_ddv*" + mk, "0", goods::kDocumentLines,
            "(b.vid=2) and (a.dok<>'DP') and (a.fisk=1) and (c.iznos2<>0)"),
        dfi("0", "a.osn0", "0", "0", "0", "a.smena", reports, "(a.osn0>0)" + reportTill),
        dfi("1", "a.vkup01", "a.ddv01", "a.tros7/18*118", "a.tros7", "a.smena", reports, "(a.vkup01>0)" + reportTill),
        dfi("2", "a.vkup02", "a.ddv02", "a.tros8/5*105", "a.tros8", "a.smena", reports, "(a.vkup02>0)" + reportTill),
        dfi("3", "a.vkup05", "a.ddv05", "a.tros5*1.1", "a.tros5", "a.smena", reports, "(a.vkup05>0)" + reportTill),
        dfi("0", "-a.tros4", "0", "0", "0", "a.smena", reports, "(a.tros4>0)" + reportTill),
        dfi(itemTariff, "c.iznos3", "c.izn_ddv3", "c.iznos3*" + mk, "c.izn_ddv3*" + mk, "0", goods::kDocumentLines,
            "(a.dok='DP') and (c.iznos3<>0) and not exists (select 1 from dok3 d where d.dokbroj1=a.dokbroj1)")};
    Qdfi.setObjectName(QStringLiteral("Qdfi"));
    // The order applies to the whole union, which is why it stands outside the parts.
    Qdfi.setSql(QStringList{dfiParts.join(QStringLiteral("\nunion all\n")), "order by data, smena, ddvt"});
    for (const char* f : {"pr0", "pr1", "pr2", "pr3", "ddv0", "ddv1", "ddv2", "ddv3", "ddv0_mk", "ddv1_mk", "ddv2_mk",
                          "ddv3_mk", "izn_ddvmk2"})
        Qdfi.addCalculatedField(QLatin1String(f), FieldType::Currency);
    Qdfi.addCalculatedField(QStringLiteral("imemes"), FieldType::String, 20);
    Qdfi.onCalcFields = [](Dataset& ds) {
        // The rate becomes part of a field name below, so it must stay within 0 to 3: a 4 would
        // ask for pr4, which is not defined. Values outside the range are booked under the nearest
        // end.
        const int ddvt = std::clamp(int(F(ds, "ddvt")->asInteger()), 0, 3);
        const QString n = QString::number(ddvt);
        // Turns the row's rate into a column: a row with ddvt 2 fills pr2, ddv2 and ddv2_mk, and
        // nothing is written to the columns of the other rates.
        ds.fieldByName("pr" + n)->setAsCurrency(F(ds, "promet")->asCurrency());
        ds.fieldByName("ddv" + n)->setAsCurrency(F(ds, "izn_ddv")->asCurrency());
        ds.fieldByName("ddv" + n + "_mk")->setAsCurrency(F(ds, "izn_ddvmk")->asCurrency());
        // Each column is rounded before it is added, so the result is a sum of rounded amounts and
        // can differ from izn_ddvmk.
        qint64 mkVat = 0;
        for (int i = 0; i <= 3; ++i)
            mkVat += ds.fieldByName(QStringLiteral("ddv%1_mk").arg(i))->asCurrency().roundToUnits();
        F(ds, "izn_ddvmk2")->setAsCurrency(Currency::fromUnits(mkVat));
        // Months count from 1 and the list from 0, so mes 1 reads entry 0. Without the main
        // window, or with a month outside the list, the name is left unset.
        const int mes = int(F(ds, "mes")->asInteger());
        if (shell::Glaven0 && mes >= 1 && mes <= shell::Glaven0->mmesec.size())
            F(ds, "imemes")->setAsString(shell::Glaven0->mmesec.at(mes - 1));
    };

    Qpdfi.setObjectName(QStringLiteral("Qpdfi"));
    // The DP documents of the shop over all dates, as no period is set here. iddok1 has to stay in
    // the select, since it is the key for writing a row back.
    Qpdfi.setSql(QStringList{"select iddok1, data, kasa2, cbroj, dokbroj1 from dok1",
                             "where (kcg=:kcg) and (mag=:mag) and (dok='DP')", "order by data, kasa2"});
    Qpdfi.setUpdatingTable(QStringLiteral("dok1"));
    Qpdfi.setKeyFields(QStringLiteral("iddok1"));
    Qpdfi.setWriteRule([this] { return writeRule(); });
    // The date and till identify the sales day, so they are locked after each open; this lock does
    // not cover cbroj.
    Qpdfi.afterOpen = [](Dataset& ds) {
        for (const char* f : {"data", "kasa2"})
            F(ds, f)->setReadOnly(true);
    };
    // Rows can only be edited here: inserting and deleting are cancelled without a message.
    Qpdfi.beforeInsert = [](Dataset& ds) { ds.abortSilently(); };
    Qpdfi.beforeDelete = [](Dataset& ds) { ds.abortSilently(); };
    // The right to write is asked at each edit rather than once at opening, so a change in it
    // takes effect on an already open dataset.
    Qpdfi.beforeEdit = [this](Dataset& ds) {
        if (!mayWrite())
            ds.abortSilently();
    };

    Mcs3.setObjectName(QStringLiteral("Mcs3"));
    // An in-memory row layout with one text column per shop, isize1 up to isize followed by
    // kAnalysisShops. The fields have to be defined before the table is created from them.
    for (int i = 1; i <= kAnalysisShops; ++i)
        Mcs3.addFieldDef(QStringLiteral("isize%1").arg(i), FieldType::String, 10);
    Mcs3.createTable();
}

} // namespace kovra::retail
