// The monthly lists of a payroll: for signature and contributions (layout
// and workbook), the cumulative overviews and the declaration, and the
// summary statement with its split of the net pay by hour kind.

#include "annual_fixture.h"
#include "support/print_text.h"

#include "ledger/reports/reps.h"
#include "office/sheet_reader.h"
#include "payrollreports/payroll_lists.h"

#include <QTemporaryDir>

namespace kovra::test {
namespace {

using payrollreports::PayrollList;

// Builds a payroll for March 2024 in the test database and checks what the lists print, export and
// leave in their datasets. The constant below is the key that ties the header, the pay rows and
// the amounts per hour kind together. A test first inserts employees and rows, then calls
// openPayroll(), and then asks PayrollLists for a report or workbook. Some checks read datasets
// that prepare() fills, so they must follow the matching call. The last test passes totals
// straight to the calculation and needs no payroll.
const QString March = QStringLiteral("1#1#2024#03");

class ListsTest : public PayrollPrintTest {
protected:
    void SetUp() override
    {
        PayrollPrintTest::SetUp();
        // The month's exemption of 8000 is the full amount against which the exemptions in the pay
        // rows are measured.
        db().exec(data::Sql("insert into pl_mpar (godina, mes, godmes, denovi, casovi, dosl)"
                            " values (2024, '03', '2024-03', 31, 168, 8000)"));
        header(March, 2024, QStringLiteral("03"));
        for (const auto& [edin, opis] : {std::pair{"001", "Управа"}, {"002", "Производство"}})
            insert(QStringLiteral("edinici"),
                   {{"knig", Knig}, {"client", Client}, {"kn_cli", "1#1"}, {"edin", edin}, {"opis_edin", opis}});
    }
    // Call it after all rows are inserted. A failed ASSERT leaves this method alone, not the
    // calling test, which would carry on without a located payroll.
    void openPayroll()
    {
        for (data::Query* q : {&payroll.Qpl_rab, &payroll.Qpl_edin, &payroll.Qpl_god})
            q->open();
        // The year is positioned before the payroll headers are opened, and the March header
        // before the remaining datasets. Those already active by then are left as they are.
        payroll.Qpl_god.locate(QStringLiteral("godina"), 2024);
        payroll.Qplata1.open();
        ASSERT_TRUE(payroll.Qplata1.locate(QStringLiteral("vrska"), March));
        for (data::Query* q : {&payroll.Qpl_mpar, &payroll.Qplata2, &payroll.Qplata5, &payroll.Qpl_odbitok1,
                               &payroll.Qpl_odbitok2})
            if (!q->isActive())
                q->open();
    }
    // Adds one pay row; brpri tells apart several rows of one employee. Employee 2 with brpri 2
    // gets vrska2 1#1#2024#03#2#2.
    void payRow(int sifra, const char* brpri, const QString& edin, const QVariantMap& amounts)
    {
        QVariantMap row{{"knig", Knig},  {"client", Client}, {"godina", 2024}, {"vrska", March}, {"godmes", "2024-03"},
                        {"sifra", sifra}, {"csifra", QStringLiteral("1#1#%1").arg(sifra)}, {"brpri", brpri},
                        {"vrska2", March + QStringLiteral("#%1#%2").arg(sifra).arg(QLatin1String(brpri))},
                        {"edin", edin}};
        // Inserting a map replaces values under equal keys, so a caller can override a default set
        // above as well as add amounts.
        row.insert(amounts);
        insert(QStringLiteral("plata2"), row);
    }

    payrollreports::PayrollLists lists{dm.lists, dm.payslips, payroll};
};

// Eight employees in two units; codes 2, 3, 5 and 6 are paid by another
// payer under codes 10, 150, 247 and 9.
class EightEmployees : public ListsTest {
protected:
    // Amounts grow with the employee number, so totals identify who was included: 1 to 8 add up to
    // 36, giving net 360,000 and tax 36,000. Employees 1 to 4 are in unit 001, 5 to 8 in 002.
    void SetUp() override
    {
        ListsTest::SetUp();
        const std::map<int, const char*> codes{{2, "10"}, {3, "150"}, {5, "247"}, {6, "9"}};
        for (int s = 1; s <= 8; ++s) {
            const QString edin = s <= 4 ? QStringLiteral("001") : QStringLiteral("002");
            employee(s, QStringLiteral("01019904500%1").arg(s, 2, 10, QLatin1Char('0')), QStringLiteral("Име%1").arg(s),
                     {{"edin", edin}});
            payRow(s, "1", edin,
                   {{"plata_vkup", 15000 * s}, {"plataef1", 10000 * s}, {"plata_ef", 10000 * s}, {"zaisplata", 10000 * s},
                    {"persdan", 1000 * s}, {"sif_drug", codes.count(s) ? codes.at(s) : ""}});
        }
        // Last, because the datasets must open on the finished rows.
        openPayroll();
    }
    QString text(PayrollList list) { return allText(lists.prepare(list)); }
    static bool hasAmount(const QString& text, const char* dotted)
    {
        const QString d = QString::fromLatin1(dotted);
        // Accepts a comma in place of each dot, as the thousands separator may be either. The copy
        // is needed because replace() changes the string in place.
        return text.contains(d) || text.contains(QString(d).replace(u'.', u','));
    }
};

TEST_F(EightEmployees, UnitBoxNarrowsTheSignatureContributionsAndPerUnitListsOnly)
{
    QString t = text(PayrollList::Signature);
    EXPECT_TRUE(t.contains(QStringLiteral("Преглед на пресметка на плата")));
    EXPECT_TRUE(hasAmount(t, "360.000")) << qPrintable(t);   // the total net of all eight
    EXPECT_TRUE(t.contains(QStringLiteral("Управа")) && t.contains(QStringLiteral("Производство")));

    // From here on the filter stays set for every later call in this test.
    lists.unitFilter = [] { return QStringLiteral("002"); };
    t = text(PayrollList::Signature);
    // Unit 002 alone: 10,000 * (5 + 6 + 7 + 8) = 260,000.
    EXPECT_TRUE(hasAmount(t, "260.000")) << qPrintable(t);
    EXPECT_FALSE(hasAmount(t, "360.000"));
    EXPECT_FALSE(t.contains(QStringLiteral("Име1 ")));
    t = text(PayrollList::Contributions);
    // Employees 5 and 4 sit on either side of the unit boundary, so a filter off by one would show
    // here.
    EXPECT_TRUE(t.contains(QStringLiteral("Име5"))) << qPrintable(t);
    EXPECT_FALSE(t.contains(QStringLiteral("Име4")));
    t = text(PayrollList::PerUnit);
    EXPECT_TRUE(t.contains(QStringLiteral("Производство")));
    EXPECT_FALSE(t.contains(QStringLiteral("Управа")));

    // The cumulative overview and the summary statement cover the payroll.
    lists.prepare(PayrollList::Cumulative);
    // The filter still returns 002, yet the count is 8 and not 4.
    EXPECT_EQ(data::number(dm.lists.Qkumulativ1, "kolku"), 8);
    t = text(PayrollList::Summary);
    EXPECT_TRUE(hasAmount(t, "360.000,00") || hasAmount(t, "360.000.00")) << qPrintable(t);
}

TEST_F(EightEmployees, ContributionsWorkbookMarksTheInvalidEmployeeAndItsCode)
{
    const QString path = lists.workbook(PayrollList::Contributions);
    ASSERT_EQ(desktop().opened.size(), 1);
    EXPECT_EQ(desktop().opened.first().toLocalFile(), path);
    office::SheetReader book = office::SheetReader::open(path);
    EXPECT_EQ(book.text(2, 17), QStringLiteral("Статус"));
    // Row of the second table's heading, and also the switch between the tables: 0 while the loop
    // is still among the employees.
    int codeHeader = 0;
    QMap<QString, QString> employeeStatus, codeStatus;
    for (int r = 3; r <= book.rowCount(); ++r) {
        if (book.text(r, 4) == u"Број раб.") {
            codeHeader = r;
            continue;
        }
        // Rows with column 5 empty belong to neither table's data and are skipped. The rest are
        // keyed by employee number in column 2 or, after the second heading, by code in column 16;
        // the status is in column 17 of both.
        if (book.isEmpty(r, 5))
            continue;
        (codeHeader ? codeStatus : employeeStatus).insert(codeHeader ? book.text(r, 16) : book.text(r, 2), book.text(r, 17));
    }
    ASSERT_GT(codeHeader, 0);
    EXPECT_EQ(employeeStatus.size(), 8);
    // Employee 5 is the one with code 247. Employee 6, with code 9, has no status.
    EXPECT_EQ(employeeStatus.value(QStringLiteral("5")), QStringLiteral("инвалид"));
    EXPECT_EQ(employeeStatus.value(QStringLiteral("6")), QString());
    EXPECT_EQ(codeStatus.value(QStringLiteral("247")), QStringLiteral("инвалид"));
    EXPECT_EQ(codeStatus.value(QStringLiteral("10")), QString());
    // Tested with contains() because value() returns an empty string for an absent key too.
    EXPECT_TRUE(codeStatus.contains(QString()));   // the rows without a code

    // The signature workbook: the unit as text, amounts as whole numbers.
    office::SheetReader sig = office::SheetReader::open(lists.workbook(PayrollList::Signature));
    EXPECT_EQ(sig.text(2, 1), QStringLiteral("Kod"));
    // The leading zeros survive only if the cell holds text; as a number it would read 1.
    EXPECT_EQ(sig.text(3, 14), QStringLiteral("001"));
    // Data starts in row 3, so row 10 is the eighth employee, with 10,000 * 8.
    EXPECT_EQ(sig.number(10, 13), 80000.0);
}

// Codes 10 and 150 begin with 1 and get tax 0, although employees 2 and 3 have tax of 2,000 and
// 3,000. Codes 247 and 9 keep the 5,000 and 6,000 of employees 5 and 6.
TEST_F(EightEmployees, OtherPayerListRefersTheTaxOnlyForCodesNotBeginningWith1)
{
    const report::PreparedReport pages = lists.prepare(PayrollList::Cumulative);
    QMap<QString, qint64> pd;
    // Reads the dataset as the prepare() above left it.
    data::eachRow(dm.lists.Qnadomest2, [&](data::Dataset& ds) {
        pd.insert(data::text(ds, "sif_drug"), data::F(ds, "pd")->asLargeInt());
    });
    EXPECT_EQ(pd, (QMap<QString, qint64>{{"10", 0}, {"150", 0}, {"247", 5000}, {"9", 6000}}));
    QStringList items;
    for (int p = 0; p < pages.pageCount(); ++p)
        items << pages.pageText(p);
    // A string list matches whole entries, so 5.000 is not satisfied by 15.000, as it would be in
    // a search through joined text.
    for (const char* shown : {"5.000", "6.000"})
        EXPECT_TRUE(items.contains(QLatin1String(shown)) || items.contains(QString::fromLatin1(shown).replace(u'.', u',')))
            << shown;
    EXPECT_TRUE(allText(pages).contains(QStringLiteral("Плаќа друг орган")));
    // The declaration's totals.
    const QString decl = allText(lists.prepare(PayrollList::Declaration));
    EXPECT_TRUE(decl.contains(QStringLiteral("Вкупен износ на декларацијата")));
    EXPECT_TRUE(hasAmount(decl, "396.000")) << qPrintable(decl);   // contributions 0 + tax 36,000 + net 360,000
}

// Each hour kind gets its gross amount times net over gross, here 0.7, rounded to whole units with
// halves to even. Regular pay takes what is left, so the parts always add up to the net.
TEST_F(ListsTest, SummaryStatementSplitsTheNetExactlyAndCountsExemptionsPerEmployee)
{
    employee(1, QStringLiteral("0101990450001"), QStringLiteral("Ана"));
    employee(2, QStringLiteral("0101990450002"), QStringLiteral("Бојан"));
    employee(3, QStringLiteral("0101990450003"), QStringLiteral("Весна"));
    // Gross 1,000,000, net 700,000, tax 60,000; the official of unit 001
    // earns 100,000 net; employee 2's two rows make one full exemption.
    payRow(1, "1", QStringLiteral("001"),
           {{"plata_vkup", 400000}, {"plataef1", 100000}, {"persdan", 20000}, {"dosl", 8000}});
    payRow(2, "1", QStringLiteral("002"),
           {{"plata_vkup", 300000}, {"plataef1", 300000}, {"persdan", 20000}, {"dosl", 4000}});
    payRow(2, "2", QStringLiteral("002"),
           {{"plata_vkup", 300000}, {"plataef1", 300000}, {"persdan", 20000}, {"dosl", 4000}});
    // No amounts at all, yet employee 3 still counts among the three in izn9.
    payRow(3, "1", QStringLiteral("002"), {});
    // Gross amounts of two hour kinds: 10001 * 0.7 = 7,000.7 and 10015 * 0.7 = 7,010.5.
    insert(QStringLiteral("plata5"), {{"vrska", March}, {"sifra", 1}, {"csifra", "1#1#1"}, {"vrska2", March + "#1#1"},
                                      {"izn1", 10001}, {"izn3", 10015}});
    openPayroll();
    const QString t = allText(lists.prepare(PayrollList::Summary));
    // Reads the report's temporary dataset, so it is valid only after the summary has been
    // prepared. The byte array behind constData() lives until the end of the full expression, long
    // enough for the field lookup.
    auto izn = [&](int i) { return data::F(reps->Mtemp, QStringLiteral("izn%1").arg(i).toLatin1().constData())->asLargeInt(); };
    EXPECT_EQ(izn(2), 7001);     // 7,000.7
    EXPECT_EQ(izn(3), 7010);     // 7,010.5, to the even neighbour
    // 700,000 - 7,001 - 7,010: the remainder, not a rounded share of its own.
    EXPECT_EQ(izn(1), 685989);
    // Net 700,000 plus tax 60,000.
    EXPECT_EQ(izn(19), 760000);
    EXPECT_EQ(izn(18), 100000);
    // The 685,989 above less the official's 100,000.
    EXPECT_EQ(izn(17), 585989);
    // 8,000 + 4,000 + 4,000 gives the 16,000. Three rows carry an exemption, but the count is 2
    // because employee 2's halves are joined before counting.
    const std::pair<int, qint64> counts[] = {{9, 3}, {10, 2}, {11, 2}, {12, 16000}, {13, 2}, {14, 16000}, {15, 1}, {16, 0}};
    for (const auto& [i, value] : counts)
        EXPECT_EQ(izn(i), value) << "izn" << i;
    EXPECT_TRUE(t.contains(QStringLiteral("Збирна пресметка за исплата на плата")));
    EXPECT_TRUE(t.contains(QStringLiteral("Преглед за плата")));
    EXPECT_TRUE(t.contains(QStringLiteral("685.989,00")) || t.contains(QStringLiteral("685,989.00"))) << qPrintable(t);
    // Preparing the statement a second time still gives two pages, so nothing piles up from the
    // first run.
    EXPECT_EQ(lists.prepare(PayrollList::Summary).pageCount(), 2);
}

TEST(SummaryStatement, NoRowsGiveZeroEverywhere)
{
    // Array positions match the izn numbers of the report's fields; position 0 is checked to be
    // zero as well.
    const std::array<qint64, 20> izn = payrollreports::summaryStatement({}, {});
    for (qint64 v : izn)
        EXPECT_EQ(v, 0);
    // Gross not above 0: no split even with amounts of a kind.
    payrollreports::SummaryTotals t;
    t.net = core::Currency::fromUnits(500);
    t.kinds[1] = core::Currency::fromUnits(100);
    // With gross 0 there is no ratio to divide by, so the kind gets 0 and the whole net of 500
    // stays in izn1.
    EXPECT_EQ(payrollreports::summaryStatement(t, {})[2], 0);
    EXPECT_EQ(payrollreports::summaryStatement(t, {})[1], 500);
}

} // namespace
} // namespace kovra::test
