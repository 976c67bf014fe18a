// Partner accounts kept outside the ledger: the card, settling it, the
// overviews and unpaid documents, regular and cash together, the sales
// workbooks and the printouts.

#include "goods/finance/dm1_goods_finance.h"
#include "goods/reports/dm1_goods_reports.h"
#include "goods/document.h"
#include "goods/finance/finance_print.h"
#include "goods/goods_fixture.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/journal/findok.h"
#include "office/sheet_reader.h"
#include "report/exports.h"
#include "support/ui_harness.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

using namespace kovra;
using namespace kovra::goods;
using namespace kovra::goods::testing;

namespace {

core::Currency C(const char* s) { return core::Currency::fromString(QString::fromLatin1(s)); }

// Works on plain rows without the database. Amounts on the paying side go into one sum that is
// used up from the oldest item on, so it does not matter whether a payment came before or after
// the invoice.
TEST(OpenItems, PaymentsSettleTheOldestItemsFirst)
{
    // Each row is date, text, debit and credit. In the first case 120 covers the 100 of Ф-1 and
    // the remaining 20 lowers Ф-2 from 50 to 30. In the second the early 30 waits for the invoice
    // and leaves 70. For payables the sides swap: 80 less 50 leaves 30, and Ф-2 keeps its 10. A
    // row with 100 and 40.5 counts as 59.50.
    const struct {
        const char* what;
        bool receivables;
        QList<CardRow> rows;
        QStringList open;   // "opis=remainder"
    } cases[] = {
        {"payment between the invoices",
         true,
         {{QDate(2025, 3, 1), "Ф-1", C("100"), {}}, {QDate(2025, 3, 2), "Плаќање", {}, C("120")},
          {QDate(2025, 3, 5), "Ф-2", C("50"), {}}},
         {"Ф-2=30.00"}},
        {"payment before any invoice", true,
         {{QDate(2025, 3, 1), "Плаќање", {}, C("30")}, {QDate(2025, 3, 2), "Ф-1", C("100"), {}}},
         {"Ф-1=70.00"}},
        {"paid in full", true, {{QDate(2025, 3, 1), "Ф-1", C("100"), {}}, {QDate(2025, 3, 2), "П", {}, C("100")}}, {}},
        {"payables mirror", false,
         {{QDate(2025, 3, 1), "Ф-1", {}, C("80")}, {QDate(2025, 3, 2), "П", C("50"), {}}, {QDate(2025, 3, 3), "Ф-2", {}, C("10")}},
         {"Ф-1=30.00", "Ф-2=10.00"}},
        {"a row of both sides counts by its difference", true,
         {{QDate(2025, 3, 1), "Ф-1", C("100"), C("40.5")}}, {"Ф-1=59.50"}},
    };
    for (const auto& c : cases) {
        QStringList open;
        for (const OpenItem& i : openItems(c.rows, c.receivables))
            open << i.opis + u'=' + i.remainder.toString(2);
        EXPECT_EQ(open, c.open) << c.what;
    }
}

// Regular and cash documents, payments and retail bills are written straight into the tables; the
// modules under test then read them through the same connection.
class FinanceTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        ui = std::make_unique<test::UiScope>();
        // The document kind that the tests below expect in the cash class; without it there would
        // be nothing to set apart from the regular documents.
        db().exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red, blwh) values ('iskg', 'Испратница во готово', 2, 40, 1)"));
        // Two buyers and one supplier, each in a town of its own, because some overviews print the
        // town or sort the partners other than by number.
        scenario.partner(5, QStringLiteral("Купувач Прилеп"), {{QStringLiteral("fir_mesto"), QStringLiteral("Прилеп")}})
            .partner(6, QStringLiteral("Купувач Битола"), {{QStringLiteral("fir_mesto"), QStringLiteral("Битола")}})
            .partner(7, QStringLiteral("Добавувач"), {{QStringLiteral("fir_mesto"), QStringLiteral("Скопје")}});
        // Must come after goodsOperator, since the scope is copied from the session that is active
        // at this moment.
        findok.scope = ledger::PostingScope::fromSession(shell.activation.current());   // with the operator's rights
        findok.setUpFindok(db());
    }
    void TearDown() override
    {
        // The modules are members and live on until the fixture object is destroyed, which is
        // after TearDown. Their open datasets are therefore closed here, before the base cleans
        // up.
        for (data::Query* q : {&finance.Qfinkart, &finance.Qfinpreg, &finance.Qfinkart2, &finance.Qfinpreg3,
                               &findok.Qfindir, &findok.Qfir_del, &goods.Qmat_vi, &reports.Qmat_i2})
            q->close();
        openitems.QMFtemp1.close();
        ui.reset();
        GoodsTest::TearDown();
    }
    // A document of the partner with its financial amounts.
    void doc(const char* dok, QDate data, int firma, const QString& opis, const char* debit, const char* credit,
             const QList<std::pair<const char*, QVariant>>& more = {}, data::Connection* on = nullptr)
    {
        // The counter is shared with retailBill, so no number occurs twice in a test. After the
        // call m_broj is still the number of this document, and tests use it to rebuild the key
        // when they add lines.
        const int broj = ++m_broj;
        // Kinds beginning with "fi" are payments and go to mf, the place where entries() counts;
        // everything else goes to M1.
        const QString mag = QString::fromLatin1(dok).startsWith(u"fi") ? QStringLiteral("mf") : QStringLiteral("M1");
        // Names, marks and values run in parallel, fourteen of each. A column added to one has to
        // be added to the other two at the same position.
        QString names = QStringLiteral("knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, firma, cfirma, opis,"
                                       " dolguva_f, pobaruva_f");
        QString marks = QStringLiteral("?,?,?,?,?,?,?,?,?,?,?,?,?,?");
        QVariantList values{Knig, Client, Godina, kcg(), mag, QLatin1String(dok), broj,
                            dokbroj1(kcg(), mag, QLatin1String(dok), broj), data, firma, session().cfirma(firma), opis,
                            QString::fromLatin1(debit), QString::fromLatin1(credit)};
        // Extra columns are appended to all three lists together. The column name becomes part of
        // the statement text, only the value is bound.
        for (const auto& [c, v] : more) {
            names += QStringLiteral(", ") + QLatin1String(c);
            marks += QStringLiteral(",?");
            values << v;
        }
        (on ? *on : db()).exec(data::Sql(QStringLiteral("insert into dok1 (%1) values (%2)").arg(names, marks), values));
    }
    void retailBill(int firma, const char* vkupno2, int odlozeno)
    {
        // With odlozeno at 1 the bill is deferred, with 0 it was paid at the till. Values in
        // braces are evaluated from left to right, so the key "b" plus number already uses the
        // counter raised just before it.
        db().exec(data::Sql("insert into dok3 (knig, client, godina, kcg, mag, data, firma, cfirma, vkupno2, odlozeno,"
                            " pblok, dokbroj2, opis) values (?,?,?,?,'P1',?,?,?,?,?,?,?,'Сметка')",
                            {Knig, Client, Godina, kcg(), QDate(2025, 3, 10), firma, session().cfirma(firma),
                             QString::fromLatin1(vkupno2), odlozeno, ++m_broj, QStringLiteral("b%1").arg(m_broj)}));
    }
    // Compares what a user would see: the display text has a decimal comma and two places for
    // amounts. The loop leaves the dataset at its end, so a test that needs a current row has to
    // position it again.
    QStringList rows(data::Dataset& ds, const QStringList& fields)
    {
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList r;
            for (const QString& f : fields)
                r << ds.fieldByName(f)->displayText();
            out << r.join(u'|');
        }
        return out;
    }
    // Without a percent sign the pattern matches the whole text. "Плаќање" counts only settled
    // balances, while "Плаќање%" also counts payments of a single row such as "Плаќање на Ф-2".
    qint64 entries(const char* opisLike)
    {
        return db().scalar(data::Sql("select count(*) from dok1 where mag='mf' and opis like ?", {QString::fromUtf8(opisLike)}))
            .toLongLong();
    }

    std::unique_ptr<test::UiScope> ui;
    // The order of these members matters: reports is built from openitems, and finance from
    // findok, openitems and reports, and members are constructed in the order of declaration.
    ledger::Dm1OpenItems openitems{test::db()};
    ledger::Dm1Findok findok;
    Dm1GoodsReports reports{test::db(), shell, openitems};
    Dm1GoodsFinance finance{test::db(), shell, findok, openitems, goods, reports};
    int m_broj = 0;
};

// Partner 5 owes 100 + 50 and paid 120, so Ф-1 is covered and 30 of Ф-2 is left. Ф-4 is dated
// after the closing day and must not count, which leaves one item for each partner.
TEST_F(FinanceTest, UnpaidReceivablesKeepOnlyWhatThePaymentsDidNotCover)
{
    doc("isk", QDate(2025, 3, 1), 5, QStringLiteral("Ф-1"), "100", "0");
    doc("fin", QDate(2025, 3, 2), 5, QStringLiteral("Плаќање"), "0", "120");
    doc("isk", QDate(2025, 3, 5), 5, QStringLiteral("Ф-2"), "50", "0");
    doc("isk", QDate(2025, 3, 6), 6, QStringLiteral("Ф-3"), "10", "0");
    doc("isk", QDate(2025, 4, 6), 6, QStringLiteral("Ф-4"), "99", "0");   // after the date
    EXPECT_EQ(finance.unpaidDocuments(FinanceClass::Regular, QDate(2025, 3, 31), true), 2);
    // Partner 6 comes before partner 5, so the list is not sorted by number.
    EXPECT_EQ(rows(openitems.MFtemp, {"firma", "faktura120", "data1", "dolzi120", "saldo120"}),
              (QStringList{"6|Ф-3|06-03-2025|10,00|10,00", "5|Ф-2|05-03-2025|30,00|30,00"}));
}

// For a supplier the sides are reversed: the invoice of 80 is a credit and the payment of 50 a
// debit, which leaves 30.
TEST_F(FinanceTest, UnpaidPayablesAreTheSuppliersCreditsLeft)
{
    doc("prd", QDate(2025, 3, 1), 7, QStringLiteral("Ф-1"), "0", "80");
    doc("fin", QDate(2025, 3, 2), 7, QStringLiteral("Плаќање"), "50", "0");
    doc("isk", QDate(2025, 3, 1), 5, QStringLiteral("Ф-9"), "100", "0");   // a receivable: not listed
    EXPECT_EQ(finance.unpaidDocuments(FinanceClass::Regular, QDate(2025, 3, 31), false), 1);
    // The expected zbirno is read from the partner's row, so the test does not depend on the value
    // the scenario gives it.
    EXPECT_EQ(rows(openitems.MFtemp, {"firma", "faktura120", "dolzi120", "saldo120", "zbirno"}),
              QStringList{"7|Ф-1|30,00|30,00|" + db().scalar(QStringLiteral("select zbirno from firmi where firma=7")).toString()});
}

TEST_F(FinanceTest, APartnerWithSevenHundredOpenItemsListsThemAll)
{
    QStringList values;
    // QString::arg replaces every occurrence of a marker, so %2 supplies both the document number
    // and the number in the text. All rows share one date and an amount of 1, and no payment
    // covers them, so each one has to stay open.
    for (int i = 1; i <= 700; ++i)
        values << QStringLiteral("(1,1,2025,'%1','M1','isk',%2,'%3','2025-03-01',5,'%4','Ф-%2',1,0)")
                      .arg(kcg())
                      .arg(i)
                      .arg(dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("isk"), i), session().cfirma(5));
    db().exec(QStringLiteral("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, firma, cfirma,"
                             " opis, dolguva_f, pobaruva_f) values ")
              + values.join(u','));
    EXPECT_EQ(finance.unpaidDocuments(FinanceClass::Regular, QDate(2025, 3, 31), true), 700);
}

// Balances are rounded to whole amounts before they are judged. Partner 5 is left with 100.4 - 100
// = 0.4, which becomes 0 and drops out.
TEST_F(FinanceTest, OverviewsKeepWholeBalancesOfTheirSide)
{
    doc("isk", QDate(2025, 3, 1), 5, QStringLiteral("Ф-1"), "100.4", "0");
    doc("fin", QDate(2025, 3, 2), 5, QStringLiteral("Плаќање"), "0", "100");   // 0.4: nothing as a whole
    doc("isk", QDate(2025, 3, 1), 6, QStringLiteral("Ф-2"), "100", "0");
    doc("prd", QDate(2025, 3, 1), 7, QStringLiteral("Ф-3"), "0", "20");
    doc("iskg", QDate(2025, 3, 1), 6, QStringLiteral("Ф-4"), "70", "0");     // cash class
    // Every call fills the same Misp3 again, so its rows are compared before the next call.
    // Partner 6 appears with 100 in the regular class and with 70 in the cash class, never with
    // 170. What is owed to partner 7 is shown as a positive 20.
    EXPECT_EQ(finance.balanceOverview(FinanceClass::Regular, QDate(2025, 3, 31), true), 1);
    EXPECT_EQ(rows(openitems.Misp3, {"firma", "imefirma", "iznosfak"}), QStringList{"6|Купувач Битола|100,00"});
    EXPECT_EQ(finance.balanceOverview(FinanceClass::Regular, QDate(2025, 3, 31), false), 1);
    EXPECT_EQ(rows(openitems.Misp3, {"firma", "iznosfak"}), QStringList{"7|20,00"});
    EXPECT_EQ(finance.balanceOverview(FinanceClass::Cash, QDate(2025, 3, 31), true), 1);
    EXPECT_EQ(rows(openitems.Misp3, {"firma", "iznosfak"}), QStringList{"6|70,00"});
}

// The regular card takes the regular documents and the deferred retail bill. The 40 paid at the
// till was never owed and the 70 belongs to the cash card.
TEST_F(FinanceTest, CardListsTheClassAndTheDeferredBillsAndLeavesZerosOutOnRequest)
{
    doc("isk", QDate(2025, 3, 1), 5, QStringLiteral("Ф-1"), "100", "0");
    doc("isk", QDate(2025, 3, 2), 5, QStringLiteral("Ф-празна"), "0", "0");
    doc("iskg", QDate(2025, 3, 3), 5, QStringLiteral("Ф-готово"), "70", "0");
    retailBill(5, "40", 0);   // paid at the till: not on the card
    retailBill(5, "25", 1);   // deferred
    auto t = finance.refresh(5, FinanceClass::Regular);
    EXPECT_EQ(rows(finance.Qfinkart, {"dok", "opis", "dolguva_f"}),
              (QStringList{"isk|Ф-1|100,00", "DP|Сметка|25,00"}));
    // 100 + 25. The row without amounts cannot change this, so the balance is the same below,
    // where that row is listed too.
    EXPECT_EQ(t.balance(), C("125"));
    // Passing false keeps the rows without amounts, so the card has three rows instead of two.
    t = finance.refresh(5, FinanceClass::Regular, false);
    EXPECT_EQ(finance.Qfinkart.recordCount(), 3);
    EXPECT_EQ(t.balance(), C("125"));
    t = finance.refresh(5, FinanceClass::Cash);
    EXPECT_EQ(rows(finance.Qfinkart, {"dok", "dolguva_f"}), QStringList{"iskg|70,00"});
}

// This overview counts the bill paid at the till, unlike the card: 100 + 40 = 140. The payment of
// 60.4 is shown as 60, leaving 80, and the cash document stands apart with 70. Partner 6 has only
// a bill of zero and gets no row.
TEST_F(FinanceTest, RegularAndCashCountEveryRetailBillButTheCardOnlyDeferredOnes)
{
    doc("isk", QDate(2025, 3, 1), 5, QStringLiteral("Ф-1"), "100", "0");
    doc("fin", QDate(2025, 3, 2), 5, QStringLiteral("Плаќање"), "0", "60.4");
    doc("iskg", QDate(2025, 3, 3), 5, QStringLiteral("Ф-готово"), "70", "0");
    retailBill(5, "40", 0);
    retailBill(6, "0", 0);   // nothing: skipped
    EXPECT_EQ(finance.regularAndCash(), 1);
    EXPECT_EQ(rows(openitems.MFtemp, {"firma", "faktura120", "dolzi120", "poba120", "saldo120", "dolzi220", "saldo220"}),
              QStringList{"5|PRILEP|140,00|60,00|80,00|70,00|70,00"});
    // The same partner's card has the invoice and the payment only.
    finance.refresh(5, FinanceClass::Regular);
    EXPECT_EQ(finance.Qfinkart.recordCount(), 2);
}

// The advance leaves 100 - 30 = 70, and the payment is written for exactly that, on the credit
// side because the partner owed it.
TEST_F(FinanceTest, SettlingTheBalanceWritesOnePaymentAndTheCardComesToZero)
{
    doc("isk", QDate(2025, 3, 1), 5, QStringLiteral("Ф-1"), "100", "0");
    doc("fin", QDate(2025, 3, 2), 5, QStringLiteral("Аванс"), "0", "30");
    EXPECT_EQ(finance.settleBalance(5, FinanceClass::Regular), Dm1GoodsFinance::Entry::Written);
    EXPECT_EQ(entries("Плаќање"), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select concat(dok,'/',firma,'/',pobaruva_f) from dok1 where opis='Плаќање'")).toString(),
              QStringLiteral("fin/5/70.0000"));
    // Read without a refresh in between: settling brings the card up to date by itself, and the
    // second attempt then finds nothing to pay.
    EXPECT_EQ(finance.cardTotals().balance(), core::Currency());
    EXPECT_EQ(finance.settleBalance(5, FinanceClass::Regular), Dm1GoodsFinance::Entry::NothingToPay);
    // Zero is no partner, so the call is refused before anything is written; the count below is
    // still one.
    EXPECT_EQ(finance.settleBalance(0, FinanceClass::Regular), Dm1GoodsFinance::Entry::Refused);
    EXPECT_EQ(entries("Плаќање"), 1);
}

// Another workstation settles the same partner and has not committed yet:
// this one waits for it and then finds nothing left to pay.
TEST_F(FinanceTest, TwoWorkstationsSettlingOnePartnerPayOnce)
{
    doc("isk", QDate(2025, 3, 1), 5, QStringLiteral("Ф-1"), "100", "0");
    // A lock can only be seen from a second connection, as one connection never waits for itself.
    auto other = test::newConnection();
    other->exec(QStringLiteral("START TRANSACTION"));
    // Locks the partner's row until the transaction ends. Settling has to wait for this same row
    // before it reads the balance, otherwise both workstations would see 100 owed and both would
    // pay.
    other->scalar(data::Sql("select firma from firmi where (cfirma=?) for update", {session().cfirma(5)}));
    // Written through the other connection, so the payment belongs to its open transaction and
    // becomes visible to this one only after the commit.
    doc("fin", QDate(2025, 3, 2), 5, QStringLiteral("Уплата"), "0", "100", {}, other.get());
    // The commit has to come from another thread, because this one is blocked inside
    // settleBalance. Should the settling start only after the 300 ms, the result is the same and
    // merely the waiting goes untested.
    std::thread commit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other->exec(QStringLiteral("COMMIT"));
    });
    const auto settled = finance.settleBalance(5, FinanceClass::Regular);
    // Joined before anything is checked: the thread uses the other connection, which must outlive
    // it, and destroying a thread that is still joinable ends the program.
    commit.join();
    EXPECT_EQ(settled, Dm1GoodsFinance::Entry::NothingToPay);
    EXPECT_EQ(entries("Плаќање"), 0);
}

TEST_F(FinanceTest, AViewOnlySessionWritesNoPayment)
{
    doc("isk", QDate(2025, 3, 1), 5, QStringLiteral("Ф-1"), "100", "0");
    shell.samodagleda = true;
    // The flag is set on the shell, so the session is activated again to take it over.
    activate();
    EXPECT_EQ(finance.settleBalance(5, FinanceClass::Regular), Dm1GoodsFinance::Entry::Refused);
    // The percent sign makes sure that no payment of either wording was written.
    EXPECT_EQ(entries("Плаќање%"), 0);
}

TEST_F(FinanceTest, PayingACardRowTakesTheDifferenceOfItsWholeAmounts)
{
    doc("isk", QDate(2025, 3, 1), 5, QStringLiteral("Ф-1"), "100", "100.4");
    doc("isk", QDate(2025, 3, 2), 5, QStringLiteral("Ф-2"), "80", "0");
    doc("isk", QDate(2025, 3, 3), 5, QStringLiteral("Ф-3"), "0", "30");
    finance.refresh(5, FinanceClass::Regular);
    EXPECT_EQ(finance.payCardRow(0), Dm1GoodsFinance::Entry::NothingToPay);
    EXPECT_EQ(entries("Плаќање%"), 0);
    EXPECT_EQ(finance.payCardRow(1), Dm1GoodsFinance::Entry::Written);
    // Row 2 is still Ф-3, because the payment written just before was placed after the three
    // invoices.
    EXPECT_EQ(finance.payCardRow(2), Dm1GoodsFinance::Entry::Written);
    // The first three rows are the invoices, so only the payments are left to compare. They are on
    // the card without another refresh.
    EXPECT_EQ(rows(finance.Qfinkart, {"opis", "dolguva_f", "pobaruva_f"}).mid(3),
              (QStringList{"Плаќање на Ф-2|0,00|80,00", "Плаќање на Ф-3|30,00|0,00"}));
}

TEST_F(FinanceTest, MaterialsOfAUnitIncludeTheDocumentsWithoutOne)
{
    db().exec(data::Sql("insert into fir_del (knig, grupaf, firma, cfirma, firdel, firdel_opis) values"
                        " (1,1,5,?,'D1','Центар'), (1,1,5,?,'D2','Аеродром')",
                        {session().cfirma(5), session().cfirma(5)}));
    db().exec(QStringLiteral("insert into parts (knig, grupap, itemno, citemno, opis_item) values (1,1,'A1','1#1#A1','Артикал')"));
    // Writes a document and one line for it. The key is rebuilt from m_broj, so doc has to run
    // first and no other document may come in between.
    auto withLine = [&](const char* firdel, const char* kol, const char* iznos) {
        doc("isk", QDate(2025, 3, 1), 5, QStringLiteral("Ф"), iznos, "0", {{"firdel", QLatin1String(firdel)}});
        db().exec(data::Sql("insert into dok2 (dokbroj1, itemno, citemno, kol0, iznos01, iznos02) values (?,?,?,?,?,?)",
                            {dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("isk"), m_broj), QStringLiteral("A1"),
                             QStringLiteral("1#1#A1"), QLatin1String(kol), QLatin1String(iznos), QLatin1String(iznos)}));
    };
    // Quantities of 1, 2 and 4 make each sum tell which documents went into it. D1 gives 1 + 4 = 5
    // and D2 gives 2 + 4 = 6; all three together would be 7.
    withLine("D1", "1", "10");
    withLine("D2", "2", "20");
    withLine("", "4", "40");
    const auto t = finance.openMaterials(session().cfirma(5), 2, QDate(2025, 1, 1), QDate(2025, 12, 31), "D1");
    // 10 from D1 and 40 from the document without a unit.
    EXPECT_EQ(t.withVat, C("50"));
    EXPECT_EQ(t.quantity, C("5"));

    const QString path = finance.unitsWorkbook(session().cfirma(5), 2, QDate(2025, 1, 1), QDate(2025, 12, 31));
    auto sheet = office::SheetReader::open(path);
    QStringList got;
    for (int r = 2; r <= 3; ++r)
        got << sheet.text(r, 2) + u'|' + sheet.text(r, 3) + u'|' + QString::number(sheet.number(r, 4)) + u'|'
                   + QString::number(sheet.number(r, 6));
    // The document without a unit counts for both units, so the rows add up to 110 while the
    // documents amount to only 70.
    EXPECT_EQ(got, (QStringList{"D1|Центар|5|50", "D2|Аеродром|6|60"}));
}

TEST_F(FinanceTest, SalesWorkbookHasTheDocumentsWithTheirLinesAndTheCollections)
{
    db().exec(QStringLiteral("insert into parts (knig, grupap, itemno, citemno, opis_item) values (1,1,'A1','1#1#A1','Брашно')"));
    doc("isk", QDate(2025, 3, 1), 5, QStringLiteral("Ф-1"), "118", "0", {{"faktura", "00001-25"}});
    const QString key = dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("isk"), m_broj);
    // The two prices differ on purpose: 50 and 100 without VAT, 59 and 118 with it, so the sheet
    // shows which pair it took.
    db().exec(data::Sql("insert into dok2 (dokbroj1, itemno, citemno, opis, kol0, cena1, iznos1, cena2, iznos2) values"
                        " (?,'A1','1#1#A1','тип 500',2,50,100,59,118)",
                        {key}));
    doc("fin", QDate(2025, 3, 2), 5, QStringLiteral("Уплата"), "0", "100");
    // Debit and credit are equal and vogotovo is set: a document paid on the spot. It appears
    // among the documents and again among the collections, although no payment document exists for
    // it.
    doc("isk", QDate(2025, 3, 3), 6, QStringLiteral("Ф-2"), "20", "20", {{"faktura", "00002-25"}, {"vogotovo", 1}});

    const QString path = finance.salesWorkbook(QDate(2025, 3, 1), QDate(2025, 3, 31), true);
    EXPECT_EQ(ui->desktop().opened.size(), 1);
    auto s = office::SheetReader::open(path);
    s.selectSheet(1);
    EXPECT_EQ(s.text(4, 7), QStringLiteral("Цена без ддв"));
    EXPECT_EQ(s.date(5, 1), QDate(2025, 3, 1));
    // Column 9 tells the rows apart: f for a document, a for one of its lines.
    EXPECT_EQ(s.text(5, 2) + u'|' + s.text(5, 4) + u'|' + s.text(5, 9), QStringLiteral("Купувач Прилеп|00001-25|f"));
    EXPECT_EQ(s.number(5, 8), 118.0);
    // The item's name from parts followed by the line's own text.
    EXPECT_EQ(s.text(6, 5) + u'|' + s.text(6, 9), QStringLiteral("Брашно тип 500|a"));
    EXPECT_EQ(s.number(6, 6), 2.0);
    // The line shows price and amount without VAT, matching the heading in row 4, while the
    // document's row above keeps its full 118.
    EXPECT_EQ(s.number(6, 7), 50.0);
    EXPECT_EQ(s.number(6, 8), 100.0);
    EXPECT_EQ(s.text(7, 2), QStringLiteral("Купувач Битола"));   // a document without lines keeps its row

    s.selectSheet(QStringLiteral("Наплатено за период"));
    EXPECT_EQ(s.text(5, 2) + u'|' + s.text(5, 4), QStringLiteral("Купувач Прилеп|Уплата"));
    EXPECT_EQ(s.number(5, 5), 100.0);
    // The text is made up from the invoice number, since the document paid on the spot has no
    // payment entry to take it from.
    EXPECT_EQ(s.text(6, 4), QStringLiteral("Платена во готово 00002-25"));
    EXPECT_EQ(s.number(6, 5), 20.0);
}

// The running balance goes 100, then 100 - 120 = -20, then 30. The debit total is 100 + 50 = 150,
// and the closing 30 is also what the unpaid list leaves open on Ф-2.
TEST_F(FinanceTest, CardAndUnpaidPrintoutsRenderToPdfWithTheirTotals)
{
    doc("isk", QDate(2025, 3, 1), 5, QStringLiteral("Ф-1"), "100", "0");
    doc("fin", QDate(2025, 3, 2), 5, QStringLiteral("Плаќање"), "0", "120");
    doc("isk", QDate(2025, 3, 5), 5, QStringLiteral("Ф-2"), "50", "0");
    finance.refresh(5, FinanceClass::Regular);
    FinancePrint p;
    p.klient = QStringLiteral("Клиент");
    p.fir_ime = QStringLiteral("Купувач Прилеп");
    const report::PreparedReport card = printFinCard(finance.Qfinkart, p);
    // An assertion rather than an expectation, since the searches below need page 0 to exist.
    ASSERT_EQ(card.pageCount(), 1);
    EXPECT_FALSE(card.find(0, QStringLiteral("150,00")).empty());    // debit total
    EXPECT_FALSE(card.find(0, QStringLiteral("-20,00")).empty());    // running balance after the payment
    EXPECT_FALSE(card.find(0, QStringLiteral("30,00")).empty());     // the closing balance

    finance.unpaidDocuments(FinanceClass::Regular, QDate(2025, 3, 31), true);
    // Closed and opened again so that the query reads the rows the call above has just produced.
    openitems.QMFtemp1.close();
    openitems.QMFtemp1.open();
    p.opis1 = QStringLiteral("Неплатени побарувања");
    p.opis2 = QStringLiteral("редовни");
    const report::PreparedReport unpaid = printUnpaid(openitems.QMFtemp1, p);
    const QString text = unpaid.pageText(0).join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("Ф-2"))) << text.toStdString();
    // The payment of 120 covers Ф-1 in full, so it must not be printed.
    EXPECT_FALSE(text.contains(QStringLiteral("Ф-1"))) << text.toStdString();
    EXPECT_FALSE(unpaid.find(0, QStringLiteral("30,00")).empty());

    QTemporaryDir dir;
    // The pairs hold pointers, so the reports are not copied for the loop.
    for (const auto& [name, pages] : {std::pair{"card.pdf", &card}, std::pair{"unpaid.pdf", &unpaid}}) {
        const QString path = dir.filePath(QLatin1String(name));
        report::exportPdf(*pages, path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        // Every PDF file begins with this mark, so five bytes are enough to show that a real
        // document was written and not an empty file.
        EXPECT_TRUE(f.read(5).startsWith("%PDF")) << name;
    }
}

} // namespace
