/*
 * Builds the SQL and the per-row formulas behind the goods reports: retail books, invoices, sales
 * lists, the stock card, buy-off lists and the summed ageing table. The constructor gives the
 * queries their connection and runs the set-up methods once. After that a caller fills in the
 * named parameters, opens a query, and the onCalcFields handlers derive the display columns row by
 * row. The free functions at the top hold the text and money rules those handlers use, so they
 * work without a dataset. Qnfakt5 is set up for writing, behind a check of the user's right.
 */
#include "data/fields.h"
#include "goods/reports/dm1_goods_reports.h"
#include "goods/reports/linejoins.h"
#include "goods/reports/stockcardsql.h"
#include "goods/document.h"

#include "core/text.h"
#include "data/guard.h"
#include "goods/guards.h"
#include "ledger/openitems/dm1_openitems.h"
#include "shell/dm1shell.h"

namespace kovra::goods {

using data::Dataset;
using data::Field;
using data::FieldType;
using data::Query;
using data::F;

namespace {

// A zero amount column of a united select, typed as the summed ones.
const QString Z = QStringLiteral("cast(0 as decimal(18,4))");
// The header's payment-order number as text of up to four characters.
const QString PLT = QStringLiteral("left(cast(a.NPLT as char),4)");
// Lines of goods, not of services.
const QString GoodsLines = QStringLiteral("(c.itemno<>'') and (coalesce(p.usluga,0)<>1)");
// Both ends of the period count, as SQL's between is inclusive. The conditions stand in brackets
// so that further ones can be added with a plain "and", and the united selects repeat the same
// named parameters in each part.
const QString ShopPeriod = QStringLiteral("(a.kcg=:kcg) and (a.data between :d1 and :d2)");
// Half to even of num / den (den > 0).
qint64 roundDiv(qint64 num, qint64 den)
{
    // C++ division cuts toward zero, so a negative num gives a quotient that is too high and a
    // remainder below zero. The next steps turn that pair into a floor and a remainder from 0 to
    // den-1, which the tie test relies on.
    qint64 q = num / den;
    qint64 r = num % den;
    // For -7 / 2 the division gives q=-3 and r=-1; this makes it q=-4 and r=1, the same value with
    // a remainder that can be compared with half of den.
    if (r < 0) {
        r += den;
        --q;
    }
    // Doubling r compares it with half of den without fractions. On an exact tie only an odd q
    // moves up: 5/2 has q=2 and stays 2, 7/2 has q=3 and becomes 4, and -5/2 has the floor -3 and
    // becomes -2.
    if (2 * r > den || (2 * r == den && (q & 1)))
        ++q;
    return q;
}

} // namespace

// Takes the tax out of an amount that already includes it, in whole units: gross * rate / (100 +
// rate). The gross is rounded to units before the multiplication. For 1000 at 18 percent, 18000 /
// 118 leaves q=152 and r=64, and as 128 is more than 118 the result is 153.
qint64 containedVat(core::Currency gross, int rate)
{
    return roundDiv(gross.roundToUnits() * rate, 100 + rate);
}

// Composes the text of one retail-book row. It starts from the description and number and replaces
// that text for the few kinds below; Qetm calls it for each row with the columns of the united
// select.
QString etmDescription(const QString& dok, const QString& opis, const QString& broj, const QString& cbroj, int kasa2)
{
    // Trimming drops the blank left over when either the description or the number is empty.
    QString t = (opis + u' ' + broj).trimmed();
    if (dok == u"povd")
        t = QStringLiteral("Повратница на Добавувач ") + cbroj;
    // The returns differ in the number they show: povd takes cbroj, povPM takes broj.
    if (dok == u"povPM")
        t = QStringLiteral("Поврат.Прод.во Маг. ") + broj;
    // This is a substring test that both "dnpr" and "DP" pass. An empty string is contained in
    // every string, so without the isEmpty check a row with no kind would get the register text.
    if (!dok.isEmpty() && QStringLiteral("dnpr#DP").contains(dok)) {
        const QString kasa = QString::number(kasa2);
        // The comparison is between strings, not numbers. "2" and "10" both sort after "1" and are
        // shown as they are, while 0 sorts before it and falls to the second branch, which prints
        // register 1. The description is trimmed because the select supplies it with a trailing
        // blank.
        t = kasa > u"1" ? QStringLiteral("Каса: ") + kasa + QStringLiteral("   ") + opis.trimmed() + u' ' + cbroj
                        : QStringLiteral("Каса: 1   ") + opis.trimmed() + u' ' + cbroj;
    }
    return t;
}

// Picks one exemption text from three flags. The tests are not exclusive and each later one
// overwrites the earlier, so fl6 wins over fl3 and fl3 over fl2. With fl2=1 and fl3=1 the result
// is "Отпад"; with no flag at 1 it is empty.
QString exemptionArticle(int fl2, int fl3, int fl6, const QString& poclen)
{
    QString t;
    if (fl2 == 1)
        t = QStringLiteral("По член 32");
    if (fl3 == 1)
        t = QStringLiteral("Отпад");
    // The document's own text replaces the fixed ones even when it is empty.
    if (fl6 == 1)
        t = poclen;
    return t;
}

// Decides for both invoiceLineText and invoiceLineUnit whether the foreign wording applies, so the
// two can't disagree on a line. The match is exact, including case and blanks, which is why Qfak2a
// trims dok before passing it on.
bool isForeignIssueKind(const QString& dok)
{
    return dok == u"izvoz" || dok == u"trsp2" || dok == u"crdnt" || dok == u"dbtnt";
}

// Joins item name, line text and lot into one printed line. For name "Boja", text "crvena" and lot
// "L7" a domestic kind gives "Boja crvena  [L7]", and a foreign kind with that same name as its
// descrItem gives "Boja crvena L7".
QString invoiceLineText(const QString& dok, const QString& opisItem, const QString& descrItem, const QString& opis,
                        const QString& lot)
{
    QString t;
    if (isForeignIssueKind(dok)) {
        // The item's separate description is preferred on foreign documents; a blank one falls
        // back to the ordinary name passed through mb_en.
        const QString name = descrItem.trimmed().isEmpty() ? core::mb_en(opisItem) : descrItem;
        t = name + u' ' + opis + u' ' + lot;
    } else {
        t = opisItem + u' ' + opis;
        // A lot made of blanks counts as none, so that no empty brackets are printed.
        if (!lot.trimmed().isEmpty())
            t += QStringLiteral("  [") + lot + u']';
    }
    // The cut at 221 characters matches the size of the opis2 field in Qfak2a; change the two
    // together.
    return t.trimmed().left(221);
}

// Gives a unit only for the foreign kinds. An empty result on other kinds means that the line has
// no substitute unit, and the plain em column is still in the row.
QString invoiceLineUnit(const QString& dok, const QString& em, const QString& unt)
{
    if (!isForeignIssueKind(dok))
        return {};
    return unt.trimmed().isEmpty() ? core::mb_en(em) : unt.trimmed();
}

// States the difference as a percentage of the warehouse value: 50 on 200 is 0.25, then 25.
core::Currency marginPercent(core::Currency difference, core::Currency warehouseValue)
{
    // A value of zero or less gives 0 percent, which prevents a division by zero and a percentage
    // with its sign turned round by a negative base.
    if (warehouseValue <= core::Currency())
        return {};
    return difference / warehouseValue * core::Currency::fromUnits(100);
}

// The connection and the memory database of openitems are handed to the queries by address, so
// both must outlive this object. Several handlers capture this, so the object must also stay at
// its address while its queries are in use.
Dm1GoodsReports::Dm1GoodsReports(data::Connection& conn, shell::Dm1Shell& shell, ledger::Dm1OpenItems& openitems)
    : m_shell(shell)
{
    for (Query* q : {&Qdp_test, &Qetm, &Qetu, &Qfak2a, &Qfak2b, &Qfak2c, &Qfak2d, &Qnfakt5, &Qmat_i2, &Qmat_i2a, &Qmat_i3, &Qmkart,
                     &Qotkup_otkb, &Qotkup_items, &Qizlpo32, &Qvlpo32}) {
        q->setConnection(&conn);
        // Of the queries in this list only Qnfakt5 is opened for writing, as it stores invoice
        // numbers.
        q->setReadOnly(q != &Qnfakt5);
    }
    setUpRetailBooks();
    setUpInvoices();
    setUpSales();
    setUpStockCard();
    setUpBuyOff();
    // Qvlezizlez is not in the list above and gets its connection here, before setUpStockMoves
    // runs.
    Qvlezizlez.setConnection(&conn);
    Qvlezizlez.setReadOnly(true);
    setUpStockMoves();

    // The ageing table summed per account side and partner.
    Qmisp3.setObjectName(QStringLiteral("Qmisp3"));
    // This query runs on the in-memory database of the open items, not on the server connection,
    // so its result depends on what Misp3 holds when it is opened.
    Qmisp3.setDatabase(&openitems.memory);
    // The having clause drops a partner whose invoice amounts cancel out, for example 500 and
    // -500, even if single ageing columns of that partner are not zero.
    Qmisp3.setSql(QStringList{
        QStringLiteral("select kupdob, koef, firma, imefirma, mestofirma, fir_reon, sum(iznosfak) as iznosfak,"
                       " sum(dosp1) as dosp1, sum(dosp2) as dosp2, sum(dosp3) as dosp3, sum(dosp4) as dosp4,"
                       " sum(dosp5) as dosp5, sum(dosp6) as dosp6, sum(dosp7) as dosp7,"
                       " sum(ndosp0) as ndosp0, sum(ndosp1) as ndosp1, sum(ndosp2) as ndosp2, sum(ndosp3) as ndosp3,"
                       " sum(ndosp4) as ndosp4, sum(ndosp5) as ndosp5, sum(ndosp6) as ndosp6, sum(ndosp7) as ndosp7"),
        QStringLiteral("from Misp3"),
        QStringLiteral("group by kupdob, koef, firma, imefirma, mestofirma, fir_reon"),
        QStringLiteral("having sum(iznosfak)<>0"),
        QStringLiteral("order by fir_reon, kupdob, firma")});
    Qmisp3.addCalculatedField(QStringLiteral("opis2"), FieldType::String, 20);
    Qmisp3.onCalcFields = [](Dataset& ds) {
        // Account 1200 is labelled as receivables; any other account in the table is labelled as
        // liabilities.
        F(ds, "opis2")->setAsString(F(ds, "kupdob")->asString() == u"1200" ? QStringLiteral("Побарувања")
                                                                           : QStringLiteral("Обврски"));
    };
}

// Prepares three queries for one shop and period: Qdp_test sums the bills by register and fiscal
// state, Qetm gives the goods rows of the retail book, and Qetu lists the services that Qetm
// leaves out.
void Dm1GoodsReports::setUpRetailBooks()
{
    Qdp_test.setObjectName(QStringLiteral("Qdp_test"));
    // The columns osn1, osn2 and osn5 here are base plus tax, in spite of sharing their names with
    // the bare bases in dok3. The formulas below depend on that, because they take the tax back
    // out of a gross sum.
    Qdp_test.setSql(QStringList{
        QStringLiteral("select d.kasa2, d.fisk, d.nablok, a.data, sum(d.vkupno2) as vkupno2, sum(d.platviza) as platviza,"
                       " sum(d.osn0) as osn0, sum(d.osn1+d.ddv1) as osn1, sum(d.osn2+d.ddv2) as osn2,"
                       " sum(d.osn5+d.ddv5) as osn5"),
        QStringLiteral("from dok1 a join dok3 d on (d.dokbroj1=a.dokbroj1)"),
        QStringLiteral("where ") + ShopPeriod + QStringLiteral(" and (a.mag=:mag) and (a.dok='DP') and (d.vkupno2<>0)"),
        QStringLiteral("group by d.kasa2, d.fisk, d.nablok, a.data"),
        QStringLiteral("order by d.kasa2, d.fisk, d.nablok, a.data")});
    Qdp_test.addCalculatedField(QStringLiteral("odfiskalna"), FieldType::String, 20);
    for (const char* f : {"ddv1", "ddv2", "ddv5"})
        Qdp_test.addCalculatedField(QLatin1String(f), FieldType::Currency);
    Qdp_test.addCalculatedField(QStringLiteral("grupa"), FieldType::String, 30);
    Qdp_test.onCalcFields = [](Dataset& ds) {
        // The order of the tests matters for a bill with both marks: fisk is asked first, so it
        // counts as fiscalised and not as a paragon-block bill.
        const QString od = F(ds, "fisk")->asInteger() == 1     ? QStringLiteral("Фискализирани")
                           : F(ds, "nablok")->asInteger() == 1 ? QStringLiteral("На парагон блок")
                                                               : QStringLiteral("НЕ фискализирани");
        F(ds, "odfiskalna")->setAsString(od);
        // The tax is worked out from the group's summed gross and not added up from the bills, so
        // it is rounded once per row. The rates 18, 5 and 10 belong to osn1, osn2 and osn5 in that
        // order; a sum of 1180 in osn1 gives 180.
        F(ds, "ddv1")->setAsCurrency(core::Currency::fromUnits(containedVat(F(ds, "osn1")->asCurrency(), 18)));
        F(ds, "ddv2")->setAsCurrency(core::Currency::fromUnits(containedVat(F(ds, "osn2")->asCurrency(), 5)));
        F(ds, "ddv5")->setAsCurrency(core::Currency::fromUnits(containedVat(F(ds, "osn5")->asCurrency(), 10)));
        // Register and fiscal state together form the group heading, for instance "2
        // Фискализирани".
        F(ds, "grupa")->setAsString(F(ds, "kasa2")->asString() + u' ' + od);
    };

    // Ten united selects, each a kind of row of the book: columns data, red,
    // dok, broj, cbroj, iddok1, kasa2, opis, nab, prod, promet.
    auto part = [](int red, const QString& dok, const QString& opis, const QString& nab, const QString& prod,
                   const QString& promet, const QString& from, const QString& where, const QString& group) {
        // A union matches columns by position, so every part must come from this one template.
        // Header columns that are not grouped are wrapped in min, which makes them valid when a
        // group covers several documents, such as all bills of one day.
        return QStringLiteral("select a.data, ") + QString::number(red) + QStringLiteral(" as red, ") + dok
            + QStringLiteral(" as dok, min(a.broj) as broj, min(a.cbroj) as cbroj, min(a.iddok1) as iddok1,"
                             " min(a.kasa2) as kasa2, ")
            + opis + QStringLiteral(" as opis, ") + nab + QStringLiteral(" as nab, ") + prod + QStringLiteral(" as prod, ")
            + promet + QStringLiteral(" as promet ") + from + QStringLiteral(" where ") + ShopPeriod
            + QStringLiteral(" and ") + where + QStringLiteral(" group by ") + group;
    };
    // The fragments below are shared by the ten parts. They use the aliases a, b, c and p, so they
    // fit only a select whose from clause defines those aliases.
    const QString kind = QStringLiteral("min(b.dok_opis)");
    const QString cb = QStringLiteral("min(a.cbroj)");
    const QString lines = kDocumentLines;
    const QString goods = QStringLiteral(" and ") + GoodsLines;
    const QString byDoc = QStringLiteral("a.data, a.dok, a.broj, a.NPLT");
    // Ends in "and" because each part using it appends its own kind condition straight after.
    const QString issues = QStringLiteral("(a.mag=:mag) and (b.vid=2) and ");
    QStringList etm;
    // The parts must not overlap, or amounts would count twice. Receipts skip krcen, which has its
    // own part. Transfers in are found by mag2 and require another mag, so a move within the shop
    // stays with the issues. The general issue part excludes the kinds that have parts of their
    // own. DP bills come from kBillLines, filtered by dalifisk, and those with no dok3 row from
    // the last part. Day reports of shift 5 are left to Qetu.
    etm << part(1, QStringLiteral("a.dok"),
                QStringLiteral("concat('ПЛТ број ', ") + PLT + QStringLiteral(", ' ', ") + kind + QStringLiteral(", ' ', ")
                    + cb + QStringLiteral(", ' ', min(a.mag2))"),
                QStringLiteral("sum(c.iznos2)"), QStringLiteral("sum(c.dolguva_m1)"), Z, lines,
                QStringLiteral("(a.mag=:mag) and (b.vid=1) and (a.dok<>'krcen')") + goods, byDoc)
        << part(3, QStringLiteral("a.dok"), QStringLiteral("concat('Нивелација на цена број ', ") + cb + u')', Z,
                QStringLiteral("sum(c.dolguva_m1)"), Z, lines, QStringLiteral("(a.mag=:mag) and (a.dok='krcen')") + goods,
                QStringLiteral("a.data, a.dok, a.broj"))
        << part(2, QStringLiteral("a.dok"),
                QStringLiteral("concat('ПЛТ бр. ', ") + PLT + QStringLiteral(", ' ', ") + kind + QStringLiteral(", ' ', ")
                    + cb + QStringLiteral(", ' ', min(a.mag))"),
                QStringLiteral("sum(c.pobaruva_m1+c.izn_ddv2)"), QStringLiteral("sum(c.iznos2)"), Z, lines,
                QStringLiteral("(a.mag2=:mag) and (a.mag<>:mag) and (b.vid=2)") + goods, byDoc)
        << part(8, QStringLiteral("'DP'"), QStringLiteral("'Д.Ф.И. '"), Z, Z, QStringLiteral("sum(c.pobaruva_m1)"),
                kBillLines, QStringLiteral("(a.mag=:mag) and (a.dok='DP') and (d.fisk+d.nablok>=:dalifisk)") + goods,
                QStringLiteral("a.data"))
        << part(5, QStringLiteral("min(a.dok)"),
                QStringLiteral("concat(") + kind + QStringLiteral(", ' ', ") + cb + QStringLiteral(", ' ', min(a.mag2))"), Z,
                Z, QStringLiteral("sum(c.iznos2)"), lines,
                issues + QStringLiteral("(a.dok not in ('DP','pprm2','prePP','trbp'))") + goods,
                QStringLiteral("a.data, a.cbroj"))
        << part(5, QStringLiteral("min(a.dok)"),
                QStringLiteral("concat(") + kind + QStringLiteral(", ' - ', ") + cb + QStringLiteral(", ' ', min(a.mag2))"), Z,
                QStringLiteral("-sum(c.iznos2)"), Z, lines, issues + QStringLiteral("(a.dok='prePP')") + goods,
                QStringLiteral("a.data, a.cbroj"))
        << part(5, QStringLiteral("min(a.dok)"),
                QStringLiteral("concat(") + kind + QStringLiteral(", ' - ', ") + cb + QStringLiteral(", ' ', min(a.mag2))"), Z,
                QStringLiteral("-sum(c.iznos2)"), Z, lines, issues + QStringLiteral("(a.dok='trbp')") + goods,
                QStringLiteral("a.data, a.cbroj"))
        << part(5, QStringLiteral("a.dok"),
                QStringLiteral("concat('ПЛТ бр: ', ") + PLT + QStringLiteral(", ' ', ") + kind + QStringLiteral(", ' ', ")
                    + cb + QStringLiteral(", ' ', min(a.mag2))"),
                QStringLiteral("sum(c.pobaruva_m2)"), QStringLiteral("sum(c.dolguva_m1)"), Z, lines,
                issues + QStringLiteral("(a.dok='pprm2')") + goods, byDoc)
        << part(5, QStringLiteral("'dnpr'"), QStringLiteral("'Д.Ф.И. '"), Z, Z, QStringLiteral("sum(a.pobaruva_m1)"),
                QStringLiteral("from dok1 a"), QStringLiteral("(a.mag=:mag) and (a.dok='dnpr') and (a.smena<>5)"),
                QStringLiteral("a.data, a.kasa2"))
        << part(9, QStringLiteral("'DP'"), QStringLiteral("'Д.Ф.И. '"), Z, Z, QStringLiteral("sum(c.pobaruva_m1)"), lines,
                QStringLiteral("(a.mag=:mag) and (a.dok='DP')"
                               " and not exists (select 1 from dok3 d where d.dokbroj1=a.dokbroj1)")
                    + goods,
                QStringLiteral("a.data"));
    Qetm.setObjectName(QStringLiteral("Qetm"));
    // "union all" keeps rows that happen to be identical; a plain union would merge them and lose
    // their amounts. The order by applies to the whole union, so it names output columns, and red
    // sets the sequence of row kinds within a day.
    Qetm.setSql(QStringList{etm.join(QStringLiteral("\nunion all\n")), QStringLiteral("order by data, red, iddok1")});
    Qetm.addCalculatedField(QStringLiteral("dok_opis2"), FieldType::String, 120);
    Qetm.addCalculatedField(QStringLiteral("nab2"), FieldType::Currency);
    Qetm.onCalcFields = [](Dataset& ds) {
        const QString dok = F(ds, "dok")->asString();
        F(ds, "dok_opis2")->setAsString(etmDescription(dok, F(ds, "opis")->asString(), F(ds, "broj")->asString(),
                                                       F(ds, "cbroj")->asString(), F(ds, "kasa2")->asInteger()));
        // The issue part for prePP already has nab at zero. This matters for prePP documents that
        // reach the shop through the mag2 part, where nab is a sum; nab2 shows zero for them,
        // while nab keeps the sum.
        F(ds, "nab2")->setAsCurrency(dok == u"prePP" ? core::Currency() : F(ds, "nab")->asCurrency());
    };

    // Service lines of the counting bills and of other issues, and the
    // service day reports (shift 5).
    const QString cols = QStringLiteral("select a.data, a.dok, b.dok_opis, a.faktura, a.cbroj, %1 as broj,"
                                        " %2 as opis_item, %3 as opis3, %4 as promet, %5 as izn_ddv,"
                                        " a.dokbroj1, %6 as dokbroj2 ");
    // Services come from three sources: DP bills, other issues, and day reports of shift 5. The
    // last have no item lines, so their amount and tax come from the header and their description
    // is a fixed text. All three fill the same template, which keeps their columns in step for the
    // union.
    Qetu.setObjectName(QStringLiteral("Qetu"));
    Qetu.setSql(QStringList{
        cols.arg(QStringLiteral("d.pblok"), QStringLiteral("p.opis_item"), QStringLiteral("c.opis3"),
                 QStringLiteral("c.iznos3"), QStringLiteral("c.izn_ddv3"), QStringLiteral("c.dokbroj2"))
            + kBillLines + QStringLiteral(" where ")
            + ShopPeriod
            + QStringLiteral(" and (a.mag=:mag) and (a.dok='DP') and (d.fisk+d.nablok>=:dalifisk) and (p.usluga=1)"
                             " and (c.iznos3<>0)"),
        QStringLiteral("union all"),
        cols.arg(QStringLiteral("a.broj"), QStringLiteral("p.opis_item"), QStringLiteral("c.opis"),
                 QStringLiteral("c.iznos2"), QStringLiteral("c.izn_ddv"), QStringLiteral("c.dokbroj2"))
            + kDocumentLines + QStringLiteral(" where ") + ShopPeriod
            + QStringLiteral(" and (a.mag=:mag) and (b.vid=2) and (a.dok<>'DP') and (p.usluga=1) and (c.iznos2<>0)"),
        QStringLiteral("union all"),
        cols.arg(QStringLiteral("a.broj"), QStringLiteral("'Сервис, Монтажа, '"), QStringLiteral("'Поправка...'"),
                 QStringLiteral("a.pobaruva_m1"), QStringLiteral("a.ddv01+a.ddv02"), QStringLiteral("''"))
            + QStringLiteral("from dok1 a join dok b on (b.dok=a.dok) where ") + ShopPeriod
            + QStringLiteral(" and (a.mag=:mag) and (a.dok='dnpr') and (a.smena=5) and (a.pobaruva_m1<>0)"),
        QStringLiteral("order by data, broj")});
    Qetu.addCalculatedField(QStringLiteral("imedok2"), FieldType::String, 60);
    Qetu.addCalculatedField(QStringLiteral("opis2"), FieldType::String, 320);
    Qetu.addCalculatedField(QStringLiteral("broj2"), FieldType::Integer);
    Qetu.onCalcFields = [](Dataset& ds) {
        F(ds, "imedok2")->setAsString(F(ds, "dok_opis")->asString() + u' ' + F(ds, "broj")->asString());
        F(ds, "opis2")->setAsString(F(ds, "opis_item")->asString() + u' ' + F(ds, "opis3")->asString());
        // A numeric copy of the number, as broj comes from d.pblok in the first select and from
        // a.broj in the others.
        F(ds, "broj2")->setAsInteger(F(ds, "broj")->asInteger());
    };
}

// Sets up the queries for printing invoices (Qfak2a to Qfak2d), for numbering them (Qnfakt5) and
// for the lists of exempt issues and receipts (Qizlpo32, Qvlpo32).
void Dm1GoodsReports::setUpInvoices()
{
    // One partner's issues of one kind with one invoice text: their lines
    // and the sums of their headers.
    const QString invoiceDocs
        = QStringLiteral("where (a.kcg=:kcg) and (a.cfirma=:cfirma) and (a.faktura=:faktura) and (a.dok=:dok) and (b.vid=2)");
    Qfak2a.setObjectName(QStringLiteral("Qfak2a"));
    // The delivery unit is joined with an outer join, so lines of documents without a unit remain
    // and only firdel_opis is null. The join can be appended because kDocumentLines ends inside
    // the from clause.
    Qfak2a.setSql(QStringList{
        QStringLiteral("select c.*, p.opis_item, p.em, p.ddvt, p.descr_item, p.unt, a.cbroj, a.data, a.mag as mag5,"
                       " a.grabat, a.avansna, a.afaktura, a.firdel, a.datafak, d.firdel_opis"),
        kDocumentLines + QStringLiteral(" left outer join fir_del d on (d.cfirma=a.cfirma) and (d.firdel=a.firdel) and (a.firdel<>'')"),
        invoiceDocs, QStringLiteral("order by a.data, a.dokbroj1, c.iddok2")});
    Qfak2a.addCalculatedField(QStringLiteral("opis2"), FieldType::String, 221);
    Qfak2a.addCalculatedField(QStringLiteral("em2"), FieldType::String, 10);
    Qfak2a.addCalculatedField(QStringLiteral("razlikaizn"), FieldType::Currency);
    Qfak2a.addCalculatedField(QStringLiteral("razlikaproc"), FieldType::Currency);
    Qfak2a.onCalcFields = [](Dataset& ds) {
        // Trimmed because the kind is compared exactly when the foreign wording is chosen.
        const QString dok = F(ds, "dok")->asString().trimmed();
        F(ds, "opis2")->setAsString(invoiceLineText(dok, F(ds, "opis_item")->asString(), F(ds, "descr_item")->asString(),
                                                    F(ds, "opis")->asString(), F(ds, "lot")->asString()));
        F(ds, "em2")->setAsString(invoiceLineUnit(dok, F(ds, "em")->asString(), F(ds, "unt")->asString()));
        const core::Currency value = F(ds, "pobaruva_m1")->asCurrency();
        // Sales amount less warehouse value: 250 against 200 gives 50 here and 25 percent in
        // razlikaproc. The value is kept in a variable because it is also the base of the
        // percentage.
        const core::Currency difference = F(ds, "iznos1")->asCurrency() - value;
        F(ds, "razlikaizn")->setAsCurrency(difference);
        F(ds, "razlikaproc")->setAsCurrency(marginPercent(difference, value));
    };
    Qfak2b.setObjectName(QStringLiteral("Qfak2b"));
    // Sums the headers alone, with no join to the lines, since a document with five lines would
    // otherwise count five times. The where clause is the one of Qfak2a, so totals and lines cover
    // the same documents. An aggregate without grouping returns one row even when nothing matches;
    // coalesce then gives zeros, and kolku is 0.
    Qfak2b.setSql(QStringList{
        QStringLiteral("select coalesce(sum(a.osn0),0) as osn0, coalesce(sum(a.osn1),0) as osn1,"
                       " coalesce(sum(a.osn2),0) as osn2, coalesce(sum(a.osn5),0) as osn5,"
                       " coalesce(sum(a.osn0+a.osn1+a.osn2+a.osn5),0) as osn03, coalesce(sum(a.ddv1),0) as ddv1,"
                       " coalesce(sum(a.ddv2),0) as ddv2, coalesce(sum(a.ddv5),0) as ddv5,"
                       " coalesce(sum(a.ddv1+a.ddv2+a.ddv5),0) as ddv3, coalesce(sum(a.vkup1),0) as vkup1,"
                       " coalesce(sum(a.vkup2),0) as vkup2, coalesce(sum(a.vkup5),0) as vkup5,"
                       " coalesce(sum(a.dolguva_f),0) as dolguva_f, coalesce(sum(a.prenddv),0) as prenddv,"
                       " coalesce(sum(a.pobaruva_m1),0) as pobaruva_m1, count(*) as kolku"),
        QStringLiteral("from dok1 a join dok b on (b.dok=a.dok)"), invoiceDocs});
    Qfak2b.addCalculatedField(QStringLiteral("razlikaizn"), FieldType::Currency);
    Qfak2b.onCalcFields = [](Dataset& ds) {
        F(ds, "razlikaizn")->setAsCurrency(F(ds, "osn03")->asCurrency() - F(ds, "pobaruva_m1")->asCurrency());
    };

    // The lines of one partner's issues that carry one invoice number.
    auto cumulative = [](const QString& extraColumns, const QString& group, const QString& order) {
        // One row stands for an item at one discount and one pair of prices: quantities 3 and 2 on
        // the same terms become 5, while a different price starts a new row. The list has one
        // clause per entry, and Qfak2d relies on the where clause being at index 2.
        return QStringList{
            QStringLiteral("select ") + extraColumns
                + QStringLiteral("c.itemno, min(p.opis_item) as opis_item, min(c.opis) as opis, min(p.em) as em,"
                                 " min(p.ddvt) as ddvt, min(c.ddvp) as ddvp, c.rabatp, c.cena01, c.cena2,"
                                 " sum(c.kol0) as kol0, sum(c.iznos01) as iznos01, sum(c.izn_ddv) as izn_ddv,"
                                 " sum(c.iznos02) as iznos02, sum(c.iznos2) as iznos2, min(a.cbroj) as cbroj,"
                                 " min(a.data) as data, min(a.mag) as mag, min(a.grabat) as grabat,"
                                 " max(a.avansna) as avansna, min(a.anfakt) as anfakt, min(a.afaktura) as afaktura,"
                                 " min(a.firdel) as firdel"),
            kDocumentLines,
            QStringLiteral("where (a.kcg=:kcg) and (a.cfirma=:cfirma) and (a.faktura=:faktura) and (b.vid=2)"),
            QStringLiteral("group by ") + group + QStringLiteral("c.itemno, c.rabatp, c.cena01, c.cena2"),
            QStringLiteral("order by ") + order};
    };
    // Captures nothing, so the same function can serve both queries below.
    auto opis2 = [](Dataset& ds) {
        F(ds, "opis2")->setAsString(F(ds, "opis_item")->asString().trimmed() + u' ' + F(ds, "opis")->asString());
    };
    Qfak2c.setObjectName(QStringLiteral("Qfak2c"));
    Qfak2c.setSql(cumulative({}, {}, QStringLiteral("opis_item, c.itemno")));
    Qfak2d.setObjectName(QStringLiteral("Qfak2d"));
    {
        // The extra column and the extra grouping end in a comma because they go in front of
        // c.itemno. Grouping by unit first gives each delivery unit its own rows, even for the
        // same item and prices.
        QStringList sql = cumulative(QStringLiteral("a.firdel as firdel_key, min(d.firdel_opis) as firdel_opis, "),
                                     QStringLiteral("a.firdel, "), QStringLiteral("a.firdel, opis_item, c.itemno"));
        // Index 2 lies between the from clause and the where clause, the one place where a further
        // join is valid. If the order of entries in cumulative changes, this index must follow.
        sql.insert(2, QStringLiteral("left outer join fir_del d on (d.cfirma=a.cfirma) and (d.firdel=a.firdel)"
                                     " and (a.firdel<>'')"));
        Qfak2d.setSql(sql);
    }
    for (Query* q : {&Qfak2c, &Qfak2d}) {
        q->addCalculatedField(QStringLiteral("opis2"), FieldType::String, 380);
        q->onCalcFields = opis2;
    }

    Qnfakt5.setObjectName(QStringLiteral("Qnfakt5"));
    // Selects the partner's documents that already have the given number together with those that
    // have none yet (0 or null), so that numbers can be given and taken back in one view. The
    // firdel condition is a line of its own at index 2, because setNfakt5AllUnits replaces exactly
    // that line.
    Qnfakt5.setSql(QStringList{
        QStringLiteral("select * from dok1"),
        QStringLiteral("where (kcg=:kcg) and (cfirma=:cfirma) and (dok=:dok)"
                       " and ((nfakt=:nfakt) or (nfakt=0) or (nfakt is null))"),
        QStringLiteral("and (firdel=:firdel)"), QStringLiteral("order by data, broj")});
    // Changes are written to dok1, with the row found by iddok1.
    Qnfakt5.setUpdatingTable(QStringLiteral("dok1"));
    Qnfakt5.setKeyFields(QStringLiteral("iddok1"));
    // Invoice numbers of the year's issues: the issues' right.
    auto guard = [this](Dataset& ds) {
        // Checked before each insert, edit and delete, so a user without the right is stopped
        // before the row changes and sees no error. The activation is read at that moment, not
        // when the query was set up.
        if (!data::mayWrite(m_shell.activation.current(), documentRight(GuardedTab::Outgoing), data::WriteScope::Year))
            ds.abortSilently();
    };
    // States the same right and year scope as the guard above; the two must be kept equal, or an
    // edit could be allowed to start and then be refused.
    Qnfakt5.setWriteRule([this] {
        return data::WriteRule(m_shell.activation.current(), documentRight(GuardedTab::Outgoing), data::WriteScope::Year);
    });
    Qnfakt5.beforeInsert = guard;
    Qnfakt5.beforeEdit = guard;
    Qnfakt5.beforeDelete = guard;
    // The description follows the invoice text, so changing faktura overwrites what opis held.
    Qnfakt5.addDataField(QStringLiteral("faktura"), FieldType::String, 25)->onChange = [](Field& f) {
        F(*f.dataset(), "opis")->setAsString(QStringLiteral("Фактура бр.") + f.asString());
    };
    // The handlers form a chain: a new nfakt builds faktura from the number and the current
    // scope's year, and faktura's own handler then builds opis. Nothing here leads back to nfakt,
    // so the chain ends there.
    Qnfakt5.addDataField(QStringLiteral("nfakt"), FieldType::Integer)->onChange = [this](Field& f) {
        F(*f.dataset(), "faktura")->setAsString(core::nulinapred(f.asInteger(), 5) + cg2(m_shell.scope().godina));
    };

    Qizlpo32.setObjectName(QStringLiteral("Qizlpo32"));
    // The period applies to dfak, not to data. The three flags are joined by "or", so a flag is
    // left out by passing a value that no row holds; passing 0 would bring in every row with that
    // flag at 0. Taking max of each flag marks the whole invoice as soon as one of its documents
    // has it set.
    Qizlpo32.setSql(QStringList{
        QStringLiteral("select a.dok, min(b.red) as red, a.firma, a.faktura, min(f.fir_ime) as fir_ime,"
                       " min(f.fir_mesto) as fir_mesto, min(f.fir_edb) as fir_edb, min(a.data) as data,"
                       " min(a.dfak) as dfak, min(a.nalog) as nalog, min(b.dok_opis) as dok_opis,"
                       " max(a.fl2) as fl2, max(a.fl3) as fl3, max(a.fl6) as fl6, min(a.poclen) as poclen,"
                       " sum(a.dolguva_f) as dolguva_f, sum(a.osn0) as osn0, sum(a.osn1) as osn1, sum(a.osn2) as osn2,"
                       " sum(a.osn5) as osn5, sum(a.ddv1) as ddv1, sum(a.ddv2) as ddv2, sum(a.ddv5) as ddv5,"
                       " min(f.fir_adresa) as fir_adresa"),
        QStringLiteral("from dok1 a left outer join dok b on (b.dok=a.dok) left outer join firmi f on (f.cfirma=a.cfirma)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.dok in ('isk','povK','OdKns','izvoz','fnod','avf','islon','rshd'))"),
        QStringLiteral("and (a.dfak between :d1 and :d2) and (a.nalog between :nalog1 and :nalog2)"),
        QStringLiteral("and (a.mag between :mag1 and :mag2) and (a.broj between :b1 and :b2)"),
        QStringLiteral("and ((a.fl2=:fl2) or (a.fl3=:fl3) or (a.fl6=:fl6))"),
        QStringLiteral("group by a.dok, a.firma, a.faktura"),
        QStringLiteral("order by red, a.dok, a.faktura")});
    Qvlpo32.setObjectName(QStringLiteral("Qvlpo32"));
    // Unlike the issues above, receipts are chosen by data and by fl2=1 alone. Invoices whose
    // amounts add up to zero are dropped, for example a receipt fully cancelled under the same
    // kind, partner and invoice number.
    Qvlpo32.setSql(QStringList{
        QStringLiteral("select a.dok, a.firma, a.faktura, min(b.red) as red, min(f.fir_edb) as fir_edb,"
                       " min(f.fir_ime) as fir_ime, min(f.fir_mesto) as fir_mesto, min(f.fir_adresa) as fir_adresa,"
                       " min(a.data) as data, sum(a.pobaruva_f) as pobaruva_f, sum(a.prenddv) as prenddv"),
        QStringLiteral("from dok1 a left outer join dok b on (b.dok=a.dok) left outer join firmi f on (f.cfirma=a.cfirma)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.dok in ('prd','povd','uvoz','Usl1')) and (a.data between :d1 and :d2)"
                       " and (a.fl2=1)"),
        QStringLiteral("group by a.dok, a.firma, a.faktura"),
        QStringLiteral("having sum(a.pobaruva_f)<>0"),
        QStringLiteral("order by red, a.dok, data")});
    Qizlpo32.addCalculatedField(QStringLiteral("clen"), FieldType::String, 45);
    // Works on the grouped flags, so an invoice whose documents carry different flags shows the
    // one text that wins in exemptionArticle.
    Qizlpo32.onCalcFields = [](Dataset& ds) {
        F(ds, "clen")->setAsString(exemptionArticle(F(ds, "fl2")->asInteger(), F(ds, "fl3")->asInteger(),
                                                    F(ds, "fl6")->asInteger(), F(ds, "poclen")->asString()));
    };
}

// Switches Qnfakt5 between one delivery unit and all units of the partner. When the choice
// changes, the query is left closed and the caller has to open it again; when it doesn't, an open
// query stays open with its rows.
void Dm1GoodsReports::setNfakt5AllUnits(bool all)
{
    // An empty line takes the place of the condition instead of being removed, so the lines after
    // it keep their index and the condition can be put back later. Without the condition the SQL
    // no longer contains the firdel parameter.
    const QString line = all ? QString() : QStringLiteral("and (firdel=:firdel)");
    if (Qnfakt5.sqlLine(2) == line)
        return;
    // Closed first, so that rows read under the old condition are not left standing beside the new
    // SQL.
    Qnfakt5.close();
    Qnfakt5.setSqlLine(2, line);
}

// Sets up three lists over a common set of header columns: Qmat_i2 with item lines, Qmat_i2a with
// headers marked vogotovo, and Qmat_i3 with the fin documents of warehouse mf.
void Dm1GoodsReports::setUpSales()
{
    // Outer joins keep a document whose partner, user or unit is not found. The text begins with a
    // blank because it is appended directly to a from clause.
    const QString partner = QStringLiteral(
        " left outer join firmi f on (f.cfirma=a.cfirma)"
        " left outer join users u on (u.knig=a.knig) and (u.user_id=a.user_id)"
        " left outer join fir_del d on (d.cfirma=a.cfirma) and (d.firdel=a.firdel) and (a.firdel<>'')");
    const QString header = QStringLiteral(
        "select a.iddok1, a.dokbroj1, a.data, a.dok, a.broj, a.faktura, a.opis, a.dolguva_f, a.pobaruva_f, a.vogotovo,"
        " a.firma, f.fir_ime, f.fir_mesto, a.user_id, u.user_ime, a.firdel, d.firdel_opis");
    Qmat_i2.setObjectName(QStringLiteral("Qmat_i2"));
    // A document without lines still gives one row, with the line columns null. One with several
    // lines repeats its header on each, so dolguva_f and pobaruva_f must not be summed over these
    // rows.
    Qmat_i2.setSql(QStringList{
        header + QStringLiteral(", c.iddok2, c.itemno, p.opis_item, c.opis as opis2, c.kol0, c.cena1, c.iznos1,"
                                " c.cena2, c.iznos2"),
        QStringLiteral("from dok1 a join dok b on (b.dok=a.dok) left outer join dok2 c on (c.dokbroj1=a.dokbroj1)"
                       " left outer join parts p on (p.citemno=c.citemno)")
            + partner,
        QStringLiteral("where (a.kcg=:kcg) and (b.vid=:vid) and (a.data between :d1 and :d2)"),
        QStringLiteral("order by a.data, a.dokbroj1, c.iddok2")});
    Qmat_i2.addCalculatedField(QStringLiteral("opis3"), FieldType::String, 380);
    Qmat_i2.onCalcFields = [](Dataset& ds) {
        F(ds, "opis3")->setAsString(F(ds, "opis_item")->asString() + u' ' + F(ds, "opis2")->asString());
    };

    Qmat_i2a.setObjectName(QStringLiteral("Qmat_i2a"));
    // One row per document, so here the header amounts can be added up. Only documents with
    // vogotovo=1 and an amount other than zero are taken.
    Qmat_i2a.setSql(QStringList{
        header, QStringLiteral("from dok1 a join dok b on (b.dok=a.dok)") + partner,
        QStringLiteral("where (a.kcg=:kcg) and (b.vid=:vid) and (a.data between :d1 and :d2) and (a.vogotovo=1)"
                       " and (a.pobaruva_f<>0)"),
        QStringLiteral("order by a.data, a.dokbroj1")});
    Qmat_i3.setObjectName(QStringLiteral("Qmat_i3"));
    // Needs no join to dok, because the kind is fixed in the condition and no column of that table
    // is used.
    Qmat_i3.setSql(QStringList{
        header, QStringLiteral("from dok1 a") + partner,
        QStringLiteral("where (a.kcg=:kcg) and (a.mag='mf') and (a.dok='fin') and (a.data between :d1 and :d2)"
                       " and (a.pobaruva_f<>0)"),
        QStringLiteral("order by a.data, a.iddok1")});
}

// Builds the card's SQL for one item or for a whole warehouse. With everyItem the itemno parameter
// is gone, an ikey column is added and no order is given, so the caller must group by ikey and
// sort by itself.
QStringList stockCardSql(bool everyItem)
{
    // Both selections give the card's columns (vlez, izlez, cena, dolguva,
    // pobaruva) and, under the names the running sums read, kol_vl, kol_iz,
    // dolguva_m1, pobaruva_m1; mag2 is the other warehouse of a transfer.
    struct Side {
        // The column expressions in which the two sides of a movement differ; everything else in
        // the select is common to both.
        const char *vl, *iz, *cena, *dg, *pb, *mag2;
    };
    auto cols = [everyItem](const Side& s) {
        const QString vl = QLatin1String(s.vl), iz = QLatin1String(s.iz), dg = QLatin1String(s.dg),
                      pb = QLatin1String(s.pb);
        // Each quantity and amount is selected twice under two names, from the same expression, so
        // the pairs can't differ. Both selects come from this template because the union matches
        // columns by position.
        return QStringLiteral("select a.data, b.vid, c.iddok2, a.iddok1, a.dok, a.broj, a.cbroj, a.faktura, a.nalog,"
                              " a.rnedin, c.lot, c.kol_sb, ")
               + vl + QStringLiteral(" as kol_vl, ") + iz + QStringLiteral(" as kol_iz, ") + QLatin1String(s.cena)
               + QStringLiteral(" as cena, ") + dg + QStringLiteral(" as dolguva_m1, ") + pb
               + QStringLiteral(" as pobaruva_m1, ") + vl + QStringLiteral(" as vlez, ") + iz
               + QStringLiteral(" as izlez, ") + dg + QStringLiteral(" as dolguva, ") + pb
               + QStringLiteral(" as pobaruva, c.izn_ddv, c.iznos2, c.ddvp, c.cena2, c.poz1, c.poz2, c.itemno,"
                                " f.fir_ime as fir_ime1, d.firdel_opis as fir_ime2, a.mag, ")
               + QLatin1String(s.mag2)
               + QStringLiteral(" as mag2, a.orderno, a.firma, a.firdel, b.dok_opis")
               // Codes the server takes as one (case, trailing blanks) share the key.
               + (everyItem ? QStringLiteral(", weight_string(rtrim(c.itemno)) as ikey") : QString());
    };
    // Ends in "and" in both forms, since each side adds its own warehouse condition after it.
    const QString from = QStringLiteral(
        " from dok1 a join dok b on (b.dok=a.dok) join dok2 c on (c.dokbroj1=a.dokbroj1)"
        " left outer join firmi f on (f.cfirma=a.cfirma)"
        " left outer join fir_del d on (d.cfirma=a.cfirma) and (d.firdel=a.firdel) and (a.firdel<>'')"
        " where (a.kcg=:kcg) and (a.data between :d1 and :d2) and ")
        + (everyItem ? QString() : QStringLiteral("(c.itemno=:itemno) and "));
    // The first select reads the _m1 side of documents held by the warehouse itself, the second
    // the _m2 side of issues that name it as mag2. For a transfer from A to B, the card of A shows
    // the first and the card of B the second. Requiring a different mag keeps a transfer within
    // one warehouse from appearing twice.
    QStringList sql{cols({"c.kol_vl", "c.kol_iz", "c.cena_m1", "c.dolguva_m1", "c.pobaruva_m1", "a.mag2"}) + from
                        + QStringLiteral("(a.mag=:mag) and (b.vid in (1,2))"),
                    QStringLiteral("union all"),
                    cols({"c.kol_vl2", "c.kol_iz2", "c.cena_m2", "c.dolguva_m2", "c.pobaruva_m2", "a.mag"}) + from
                        + QStringLiteral("(a.mag2=:mag) and (a.mag<>:mag) and (b.vid=2)")};
    // Receipts before issues on one day, each in line order. The lines of a
    // whole warehouse are ordered by their reader, sparing the server a sort
    // of every line.
    if (!everyItem)
        sql << QStringLiteral("order by data, vid, iddok2");
    return sql;
}

// Shortens the partner to four characters when a delivery unit is known, so that the unit stays
// readable: "Partner" and "Sever" give "Part.Sever". A name of fewer than four characters is kept
// whole.
QString stockCardPartner(const QString& name, const QString& unit)
{
    return unit.isEmpty() ? name : name.left(4) + u'.' + unit;
}

void Dm1GoodsReports::setUpStockCard()
{
    Qmkart.setObjectName(QStringLiteral("Qmkart"));
    Qmkart.setSql(stockCardSql(false));
    Qmkart.addCalculatedField(QStringLiteral("faktura2"), FieldType::String, 25);
    Qmkart.addCalculatedField(QStringLiteral("fir_ime"), FieldType::String, 170);
    Qmkart.onCalcFields = [](Dataset& ds) {
        const QString faktura = F(ds, "faktura")->asString();
        // Five leading zeros mean an invoice number of zero, so the card shows a blank: "0000024"
        // is hidden, while "0001224" begins with "00012" and is shown.
        F(ds, "faktura2")->setAsString(faktura.left(5) == u"00000" ? QString() : faktura);
        F(ds, "fir_ime")->setAsString(stockCardPartner(F(ds, "fir_ime1")->asString(), F(ds, "fir_ime2")->asString()));
    };
}

// Both queries share one condition, so the documents listed for an item and partner are the same
// ones whose quantities are summed. The parameters ne and da let the caller ask for one state of
// vogotovo or for both.
void Dm1GoodsReports::setUpBuyOff()
{
    const QString where = QStringLiteral(
        "where (a.kcg=:kcg) and (a.dok='otkb') and (a.data between :d1 and :d2) and ((a.vogotovo=:ne) or (a.vogotovo=:da))");
    Qotkup_otkb.setObjectName(QStringLiteral("Qotkup_otkb"));
    // Grouping without any sum serves to remove duplicates: a document with the same item on three
    // lines appears once. The order keeps the documents of one item and partner together.
    Qotkup_otkb.setSql(QStringList{QStringLiteral("select c.itemno, a.firma, a.broj, a.datafak"),
                                   QStringLiteral("from dok1 a join dok2 c on (c.dokbroj1=a.dokbroj1)"), where,
                                   QStringLiteral("group by c.itemno, a.firma, a.broj, a.datafak"),
                                   QStringLiteral("order by c.itemno, a.firma, a.broj")});
    Qotkup_items.setObjectName(QStringLiteral("Qotkup_items"));
    Qotkup_items.setSql(QStringList{
        QStringLiteral("select c.itemno, min(p.opis_item) as opis_item, min(p.em) as em, a.firma, min(f.fir_ime) as fir_ime,"
                       " min(f.zbirno) as zbirno, min(f.fir_edb) as fir_edb, min(f.fir_mesto) as fir_mesto,"
                       " sum(c.kol0) as kolicina, sum(c.iznos02) as iznos02"),
        QStringLiteral("from dok1 a join dok2 c on (c.dokbroj1=a.dokbroj1) left outer join parts p on (p.citemno=c.citemno)"
                       " left outer join firmi f on (f.cfirma=a.cfirma)"),
        where, QStringLiteral("group by c.itemno, a.firma"), QStringLiteral("order by c.itemno, zbirno, a.firma")});
    Qotkup_items.addCalculatedField(QStringLiteral("dokumenti"), FieldType::String, 1000);
    Qotkup_items.onCalcFields = [this](Dataset& ds) {
        // The key order, item then partner, is the one by which Qotkup_otkb is sorted and
        // Qotkup_items is grouped.
        const QVariantList keys{F(ds, "itemno")->value(), F(ds, "firma")->value()};
        // The setting is read while a row is calculated, so changing poPriemBroj shows only once
        // the rows are calculated again.
        F(ds, "dokumenti")->setAsString(poPriemBroj ? m_otkupDocs.text(keys) : m_otkupNotes.text(keys));
    };
}

} // namespace kovra::goods
