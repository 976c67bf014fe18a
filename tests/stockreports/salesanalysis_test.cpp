// The sales and purchase analyses (buyers, items, documents, side lists,
// the workbooks, the regrouping of a supplier's items) and the value of a
// warehouse day by day.

#include "goods/items/items.h"
#include "office/sheet_reader.h"
#include "salesanalysis_fixture.h"
#include "stockreports/warehousevalue.h"

namespace kovra::stockreports::testing {
namespace {

using core::Currency;
using data::F;

// Parses decimal text, so a rate such as 61.5 never passes through a double.
Currency c(const char* t) { return Currency::fromString(QString::fromLatin1(t)); }

TEST_F(SalesAnalysisTest, BuyersByKindsAndSideChoices)
{
    sales();
    // An empty optional means that the choice is not made. The name is printed when a case fails,
    // since all cases share one loop.
    struct Case {
        const char* name;
        QStringList kinds;
        std::optional<QString> kmc, reon, mesto;
        QStringList buyers;
    };
    const QStringList standard = salesKinds(true, true, true, true, false);
    // The amounts are sums of headers: Алфа has 480 + 20 = 500, and only the 480 document carries
    // salesman K1. With the last two flags Гама has 50 from the reversal and 10 from the other
    // kind, together 60. With no kind chosen the list is empty, not unrestricted.
    const std::vector<Case> cases = {
        {"no kind box ticked", salesKinds(false, false, false, false, false), {}, {}, {}, {}},
        {"the four kind boxes count the other kinds, not reversals", standard, {}, {}, {},
         {"Алфа 500.0000", "Бета 100.0000", "Гама 10.0000"}},
        {"reversals and the other kinds both count", salesKinds(false, false, false, true, true), {}, {}, {},
         {"Гама 60.0000"}},
        {"a salesman", standard, QStringLiteral("K1"), {}, {}, {"Алфа 480.0000"}},
        {"a region wins over a place", standard, {}, QString::fromUtf8("Р1"), QString::fromUtf8("Битола"),
         {"Алфа 500.0000", "Гама 10.0000"}},
        {"a place alone", standard, {}, {}, QString::fromUtf8("Битола"), {"Гама 10.0000"}},
        {"a region with a quote", standard, {}, QStringLiteral("O'Hara"), {}, {"Бета 100.0000"}},
    };
    for (const Case& k : cases) {
        // Each case starts from a fresh filter, so no choice carries over from the case before.
        SalesFilter f = filter(k.kinds);
        f.kmc = k.kmc;
        f.reon = k.reon;
        // The place is passed on only when no region is given. The case with both therefore runs
        // with region Р1 alone, which is why Алфа from Скопје is listed.
        if (!k.reon)
            f.mesto = k.mesto;
        analysis.openBuyers(f);
        EXPECT_EQ(rows(analysis.Mizlezni_fir, {"fir_ime", "dolguva_f"}), k.buyers) << k.name;
    }
}

TEST_F(SalesAnalysisTest, ItemsPricesReceivablesAndUnits)
{
    sales();
    SalesFilter f = filter();
    analysis.openBuyers(f);
    // The receivable of the accounts beginning with "12", only when positive.
    EXPECT_EQ(rows(analysis.Mizlezni_fir, {"firma", "Obvrska"}),
              (QStringList{"11 600.0000", "12 -", "13 -"}));
    const QString alfa = session().cfirma(11);
    analysis.openItems(f, alfa);
    // The two lines of A are added up: 3 + 2 = 5 pieces and 300 + 180 = 480, so the price is the
    // average 480 / 5 = 96. That is neither of the prices charged.
    EXPECT_EQ(rows(analysis.Mizlezni_mat, {"itemno", "kol", "iznos", "cena", "grupa_opis"}),
              (QStringList{"A 5.0000 480.0000 96.0000 Пијалоци", "C 1.0000 20.0000 20.0000 Пијалоци"}));
    // With byPrice the lines of one item are kept apart by cena02, so A gives two rows, the lower
    // price first, and the average of each equals its own price.
    f.byPrice = true;
    analysis.openItems(f, alfa);
    EXPECT_EQ(rows(analysis.Mizlezni_mat, {"itemno", "kol", "cena02", "cena"}),
              (QStringList{"A 2.0000 90.0000 90.0000", "A 3.0000 100.0000 100.0000", "C 1.0000 20.0000 20.0000"}));
    f.byPrice = false;
    analysis.openItems(f, session().cfirma(12));
    // 100 / 3 is cut to the four decimals that a Currency holds.
    EXPECT_EQ(rows(analysis.Mizlezni_mat, {"itemno", "kol", "cena"}), QStringList{"B 3.0000 33.3333"});

    // A business unit narrows the items and documents of the buyer.
    analysis.openUnits(f, 11);
    // The units are asked for by the partner's number, while items and documents take the cfirma
    // text.
    EXPECT_EQ(rows(analysis.Mizlezni_ded, {"firdel", "firdel_opis", "dolguva_f"}),
              (QStringList{"1 Центар 480.0000", "2 Магацин 20.0000"}));
    f.firdel = QStringLiteral("2");
    analysis.openItems(f, alfa);
    EXPECT_EQ(rows(analysis.Mizlezni_mat, {"itemno"}), QStringList{"C"});
    analysis.openDocuments(f, alfa);
    EXPECT_EQ(rows(analysis.Mizlezni_doks, {"broj", "dok"}), QStringList{"5 isk"});

    // Every buyer: the documents of all, by date.
    f.firdel.reset();
    f.allFirms = true;
    // With allFirms set, the buyer passed here no longer limits the result. Document 3 is missing
    // because the filter still leaves out reversals.
    analysis.openDocuments(f, alfa);
    EXPECT_EQ(rows(analysis.Mizlezni_doks, {"broj", "fir_ime"}),
              (QStringList{"1 Алфа", "2 Бета", "4 Гама", "5 Алфа"}));
    // The side lists count every kind but reversals.
    analysis.openRegions(filter(salesKinds(true, true, true, true, true)));
    EXPECT_EQ(rows(analysis.Mizlezni_reon, {"fir_reon", "dolguva_f"}),
              (QStringList{"O'Hara 100.0000", "Р1 510.0000"}));
}

TEST_F(SalesAnalysisTest, WorkbookWritesEachBuyersOwnLines)
{
    sales();
    SalesFilter f = filter();
    f.allFirms = true;
    // The buyer list is opened with the same filter before the workbook is written.
    analysis.openBuyers(f);
    // The callback gives each text back unchanged, so the headings can be compared with their
    // original wording.
    const QString path = analysis.salesWorkbook(f, QStringLiteral("01-01-2025"), QStringLiteral("31-12-2025"),
                                                [](const QString& t) { return t; }, false);
    office::SheetReader book = office::SheetReader::open(path);
    // Алфа's two item rows, Бета's one, Гама's one: no buyer repeats another's.
    QStringList lines;
    // Row 4 holds the headings and the data begins at row 5. Reading up to rowCount() makes a
    // surplus row fail the comparison as well.
    for (int r = 5; r <= book.rowCount(); ++r)
        lines << book.text(r, 1) + u' ' + book.text(r, 7) + u' ' + book.text(r, 10);
    EXPECT_EQ(lines, (QStringList{"Алфа A 5", "Алфа C 1", "Бета B 3", "Гама A 1"}));
    EXPECT_EQ(book.text(4, 16), QStringLiteral("Маг.вреdност"));
}

TEST_F(SalesAnalysisTest, PurchasesPerSupplierAndRegrouping)
{
    buyer(21, "Добавувач", "", "Скопје");
    // The header says 1500 while its lines add up to 1080, which shows where each figure comes
    // from: the supplier's total is 1500 + 200 = 1700 from headers, and the item prices come from
    // lines, such as 1000 / 4 = 250.
    const QString prd = doc(QStringLiteral("M"), "prd", 1, QDate(2025, 3, 1), 21, {{"pobaruva_f", 1500}});
    storedLine(prd, QStringLiteral("A"), {{"kol0", "4"}, {"iznos2", "1000"}});
    storedLine(prd, QStringLiteral("B"), {{"kol0", "1"}, {"iznos2", "80"}});
    storedLine(doc(QStringLiteral("M"), "uvoz", 1, QDate(2025, 3, 2), 21, {{"pobaruva_f", 200}}), QStringLiteral("A"),
               {{"kol0", "1"}, {"iznos2", "200"}});
    // Partner 0 is no supplier.
    storedLine(doc(QStringLiteral("M"), "prd", 2, QDate(2025, 3, 3), 0, {{"pobaruva_f", 99}}), QStringLiteral("C"),
               {{"kol0", "1"}, {"iznos2", "99"}});
    SalesFilter f = filter();
    analysis.openSuppliers(f);
    EXPECT_EQ(rows(analysis.Mvlezni_fir, {"firma", "pobaruva_f"}), QStringList{"21 1700.0000"});
    analysis.openSupplierItems(f, 21);
    // A received under two kinds is listed twice.
    EXPECT_EQ(rows(analysis.Mvlezni_mat, {"itemno", "dok", "kol", "cena"}),
              (QStringList{"A prd 4.0000 250.0000", "A uvoz 1.0000 200.0000", "B prd 1.0000 80.0000"}));

    // An existing group keeps its name; every listed item joins it.
    goods::ItemRegister items(db(), shell.activation.current());
    // G1 already exists as Пијалоци, so the supplier's name passed here must not replace it.
    items.assignGroup({true, true}, QStringLiteral("G1"), QStringLiteral("Добавувач"), {"A", "B"});
    EXPECT_EQ(count("select count(*) from grupaproizv where grp='G1' and grupa_opis='Пијалоци'"), 1);
    // A new group is named after the supplier.
    items.assignGroup({true, true}, QStringLiteral("NOV"), QStringLiteral("Добавувач"), {"A", "B"});
    EXPECT_EQ(count("select count(*) from grupaproizv where grp='NOV' and grupa_opis='Добавувач' and cgrp='1#1#NOV'"), 1);
    // A and B leave G1 and take the new code in both grp and cgrp. If only one of the two changed,
    // the item and its group would no longer match.
    EXPECT_EQ(count("select count(*) from parts where grp='NOV' and cgrp='1#1#NOV'"), 2);

    // Without the items' change right nothing is written.
    scenario.user(QStringLiteral("nf"), QStringLiteral("Без право"), {});
    // The user is tied to the workstation's row, so the change takes three steps in this order:
    // update the row, open the workstation again, then activate.
    db().exec(data::Sql("update comp set user_id='nf' where comp_id='ws1'"));
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    activate();
    // A new register is built from the current activation, because items above was created from
    // the activation of the earlier user.
    EXPECT_THROW(goods::ItemRegister(db(), shell.activation.current())
                     .assignGroup({true, true}, QStringLiteral("ZZ"), QStringLiteral("x"), {"C"}),
                 goods::ItemRefused);
    // Both tables are checked: the refusal must neither add the group nor move item C out of G1.
    EXPECT_EQ(count("select count(*) from grupaproizv where grp='ZZ'"), 0);
    EXPECT_EQ(count("select count(*) from parts where itemno='C' and grp='G1'"), 1);
}

// Adds movements of item A and prints the value of warehouse M as one line of text per row.
class WarehouseValueTest : public SalesAnalysisTest {
protected:
    // Writes a document with a single line in which one value column is set. Columns ending in _m1
    // count for the warehouse that issues the document and those ending in _m2 for the receiving
    // one, so a transfer into M needs mag2.
    void move(const char* dok, int broj, QDate data, const char* column, const char* value, const char* mag = "M",
              const QString& mag2 = {})
    {
        storedLine(doc(QLatin1String(mag), dok, broj, data, 0, {}, mag2), QStringLiteral("A"), {{column, value}});
    }
    // Each row reads day, debit, credit, balance, without decimals. The default divisor of 1
    // leaves the amounts as they are stored.
    QStringList days(QDate s, QDate e, Currency divisor = Currency::fromUnits(1))
    {
        QStringList out;
        for (const ValueDay& d : warehouseValue(db(), kcg(), QStringLiteral("M"), s, e, divisor))
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(d.data.toString(QStringLiteral("dd-MM")), d.dolguva.toString(0), d.pobaruva.toString(0),
                            d.saldo.toString(0));
        return out;
    }
};

TEST_F(WarehouseValueTest, OpeningThenOneRowPerDay)
{
    move("prd", 1, QDate(2025, 2, 28), "dolguva_m1", "10000");
    move("prd", 2, QDate(2025, 3, 1), "dolguva_m1", "500");
    move("isk", 1, QDate(2025, 3, 3), "pobaruva_m1", "2000");
    // A transfer issued from W and received here the same day.
    move("pren", 1, QDate(2025, 3, 3), "dolguva_m2", "300", "W", QStringLiteral("M"));
    // After the end date: not listed.
    move("prd", 3, QDate(2025, 3, 6), "dolguva_m1", "7");
    // The opening row takes in everything up to and including the start day: 10000 + 500 = 10500.
    // On 3 March the balance is 10500 + 300 − 2000 = 8800. Days without a movement get no row.
    EXPECT_EQ(days(QDate(2025, 3, 1), QDate(2025, 3, 5)),
              (QStringList{"01-03 10500 0 10500", "03-03 300 2000 8800"}));
    // Nothing before the start: opening 0.
    EXPECT_EQ(days(QDate(2025, 2, 1), QDate(2025, 2, 27)), QStringList{"01-02 0 0 0"});
    // A start after the end: the opening row alone.
    EXPECT_EQ(days(QDate(2025, 3, 4), QDate(2025, 3, 2)), QStringList{"04-03 8800 0 8800"});
}

TEST_F(WarehouseValueTest, EurosRoundEachDayHalfToEven)
{
    move("prd", 1, QDate(2025, 3, 2), "dolguva_m1", "30.75");
    move("prd", 2, QDate(2025, 3, 4), "dolguva_m1", "30.75");
    move("prd", 3, QDate(2025, 3, 5), "dolguva_m1", "92.25");
    // 30.75 / 61.5 is 0.5, which rounds to the even 0, and 92.25 / 61.5 is 1.5, which rounds to 2.
    // After 4 March the balance is still 0, although the unrounded days add up to 1, so the
    // balance is a sum of rounded days.
    EXPECT_EQ(days(QDate(2025, 3, 1), QDate(2025, 3, 5), c("61.5")),
              (QStringList{"01-03 0 0 0", "02-03 0 0 0", "04-03 0 0 0", "05-03 2 0 2"}));
    // −1.5 goes to −2, so a half is not simply cut off.
    EXPECT_EQ(roundedQuotient(c("-92.25"), c("61.5")), c("-2"));
    // 2.5 goes down to 2, where rounding halves up would give 3.
    EXPECT_EQ(roundedQuotient(c("153.75"), c("61.5")), c("2"));
}

} // namespace
} // namespace kovra::stockreports::testing
