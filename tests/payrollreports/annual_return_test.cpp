// The annual return per employee: its amount rules, the months a
// gathering takes, the gathering from the payrolls (special kinds, the
// replacing obligations, the owner, the invalid client, obligation 201, a
// second run), the holiday allowance, the service contracts and the list's
// deletion.

#include "annual_fixture.h"

#include "data/editcontext.h"
#include "data/fields.h"

namespace kovra::test {
namespace {

using namespace payrollreports;
using core::Currency;

// Pure amount rules, checked on whole denars where rounding decides the last digit.
TEST(AnnualReturnAmounts, PropertyHolidayAndChecks)
{
    struct Property {
        qint64 neto;
        int procent;
        qint64 bruto, odbitoci, persdan;
    };
    // At 25 % the expenses 2,459.5 round to even (2,460); binary floats give 2,459.
    for (const Property& p : {Property{9100, 0, 10111, 0, 1011}, Property{9100, 25, 9838, 2460, 738},
                              Property{0, 25, 0, 0, 0}}) {
        SCOPED_TRACE(p.procent);
        // At 0 % the gross is 9100 / 0.9 = 10,111 and the tax 1,011. At 25 % only three quarters
        // are taxed: 9100 / 0.925 = 9,838, and 10 % of 9,838 - 2,460 is 738. In both cases gross
        // less tax gives the 9,100 again. A net of 0 gives zeros.
        const PropertyIncome r = propertyIncome(p.neto, p.procent);
        EXPECT_EQ(r.bruto, p.bruto);
        EXPECT_EQ(r.odbitoci, p.odbitoci);
        EXPECT_EQ(r.persdan, p.persdan);
    }

    struct Holiday {
        qint64 amount;
        bool pola;
        const char* casned;
        qint64 neto, bruto, persdan;
    };
    for (const Holiday& h : {Holiday{3000, true, "20", 1500, 1667, 167}, Holiday{3000, false, "20", 3000, 3333, 333},
                             Holiday{3000, true, "0", 3000, 3333, 333}, Holiday{1001, true, "30", 750, 833, 83}}) {
        SCOPED_TRACE(h.casned);
        // The expected nets fit a share of casned in 40: 3000 * 20 / 40 = 1500, and 1001 * 30 / 40
        // = 750.75, taken as 750. Without pola, or with casned 0, the whole amount stays. The
        // gross is then net / 0.9, as 1500 gives 1,667 with 167 tax.
        const Allowance a = holidayAllowance(h.amount, h.pola, Currency::fromString(QLatin1String(h.casned)));
        EXPECT_EQ(a.neto, h.neto);
        EXPECT_EQ(a.bruto, h.bruto);
        EXPECT_EQ(a.persdan, h.persdan);
    }

    // The double click repairs 1 to 9 denars.
    EXPECT_EQ(repairedDeductions(40000, 11191, 2001, 26799), std::optional<qint64>(11200));
    // The right deductions are 40000 - 2001 - 26799 = 11200. They are reached from 9 below and
    // from 1 above.
    EXPECT_EQ(repairedDeductions(40000, 11201, 2001, 26799), std::optional<qint64>(11200));
    // 11190 is 10 away, one more than the repair covers, so no value is returned.
    EXPECT_EQ(repairedDeductions(40000, 11190, 2001, 26799), std::nullopt);
    // Already right: no value, which tells the caller that nothing was changed.
    EXPECT_EQ(repairedDeductions(40000, 11200, 2001, 26799), std::nullopt);

    // Red stands for a row that does not add up: with 11200 the gross less deductions, tax and net
    // is 0, with 11190 it is 10.
    EXPECT_FALSE(checkRow("01", 40000, 11200, 2001, 26799).red);
    EXPECT_TRUE(checkRow("01", 40000, 11190, 2001, 26799).red);
    EXPECT_FALSE(checkRow("09", 10111, 0, 1011, 9100).red);
    EXPECT_FALSE(checkRow("09", 10111, 0, 1011, 9100).green);
    // This row adds up, 10111 - 1000 - 9111 = 0, but the tax is not the 1,011 that a tenth of the
    // gross gives; that turns it green and not red.
    EXPECT_TRUE(checkRow("09", 10111, 0, 1000, 9111).green);
}

// gatherRows gets its payroll rows and kinds through callbacks, so the choice of kind and tax is
// tested without a database.
TEST(AnnualReturnAmounts, KindAndTaxOfAGatheredRowByItsCodes)
{
    // One employee of one payroll gathered into kind "01" (code "01"); the
    // kinds of codes "1g" and "1a" are "05" and "1a".
    struct Case {
        const char* sif_drug;
        bool invalid, z3, pl_invalid;
        const char* vid;
        qint64 persdan;
    };
    // Two results are decided separately in each case: which kind the row goes to and whether its
    // tax is kept. Code 244 shows they are independent, as it loses the tax but stays in "01".
    const Case cases[] = {
        {"", false, false, false, "01", 1281},
        {"242", false, false, false, "05", 1281},    // special, taxed
        {"243", false, false, false, "05", 0},
        {"245", false, false, false, "05", 0},
        {"244", false, false, false, "01", 0},       // no tax, not special
        {"310", false, false, false, "05", 1281},    // a 3xx code taxed without z3
        {"310", false, true, false, "05", 0},
        {"242", true, false, false, "1a", 1281},     // an invalid employee
        {"242", true, false, true, "01", 0},         // of an invalid company: the kind stays, no tax
        {"", false, false, true, "01", 0},
    };
    for (const Case& c : cases) {
        // The trace names the case by code and flags, since several cases share a code.
        SCOPED_TRACE(std::string(c.sif_drug) + (c.invalid ? " invalid" : "") + (c.z3 ? " z3" : "") +
                     (c.pl_invalid ? " pl_invalid" : ""));
        PaidEmployee e;
        e.sifra = 7;
        e.sif_drug = QLatin1String(c.sif_drug);
        e.invalid = c.invalid;
        e.z3 = c.z3;
        e.bruto = Currency::fromUnits(30000);
        e.odbitoci = Currency::fromUnits(8400);
        e.danos = Currency::fromUnits(8788);
        e.persdan = Currency::fromUnits(1281);
        e.neto = Currency::fromUnits(20319);
        PayrollMonth m;
        m.godmes = QStringLiteral("2024-03");
        m.obvrska = QStringLiteral("101");
        // The month has to be marked as chosen to be gathered.
        m.dane = true;
        ClientFacts client;
        client.pl_invalid = c.pl_invalid;
        // The first callback turns "1g" into "05" and returns other codes unchanged, which is why
        // "1a" appears as its own kind. The second hands the same employee to any payroll asked
        // for.
        const QList<ReturnRow> rows = gatherRows(
            {m}, QStringLiteral("01"), QStringLiteral("01"),
            [](const QString& kod) { return kod == u"1g" ? QStringLiteral("05") : kod; }, client,
            [&e](const QString&) { return QList<PaidEmployee>{e}; });
        // An ASSERT, because rows[0] below would read past the end of an empty list.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].vid, QLatin1String(c.vid));
        EXPECT_EQ(rows[0].persdan, c.persdan);
        // The net stays as paid even where the tax is set to 0, so such a row no longer adds up to
        // its gross.
        EXPECT_EQ(rows[0].neto, 20319);
    }
}

// Lays out payrolls in which each employee meets one rule of the gathering: an ordinary one with a
// replaced month, one with a special code, an owner and one with two rows in a single payroll.
class AnnualGatheringTest : public AnnualReturnTest {
protected:
    void SetUp() override
    {
        AnnualReturnTest::SetUp();
        employee(1, QStringLiteral("0101985450011"), QStringLiteral("Ана"));
        employee(2, QStringLiteral("0101985450022"), QStringLiteral("Борис"));
        employee(3, QStringLiteral("0101985450033"), QStringLiteral("Вера"), {{"sopstvenik", 1}});
        employee(4, QStringLiteral("0101985450044"), QStringLiteral("Горан"));
        // December of the year before belongs to the return of 2024, so this payroll has to be
        // counted.
        header(QStringLiteral("P2312"), 2023, QStringLiteral("12"));
        pay(QStringLiteral("P2312"), 1, 30000, 8400, 8788, 1281, 20319);
        header(QStringLiteral("P2403"), 2024, QStringLiteral("03"));
        pay(QStringLiteral("P2403"), 1, 30000, 8400, 8788, 1281, 20319);
        pay(QStringLiteral("P2403"), 2, 20000, 5600, 8788, 561, 13839, QStringLiteral("247"));
        pay(QStringLiteral("P2403"), 3, 30000, 8400, 8788, 1281, 20319);
        // Two rows of one employee in one payroll; the gathering is to join them.
        pay(QStringLiteral("P2403"), 4, 30000, 8400, 8788, 1281, 20319);
        pay(QStringLiteral("P2403"), 4, 10000, 2800, 0, 720, 6480);
        // A second payroll of March under obligation 103 replaces Ана's month.
        header(QStringLiteral("P2403B"), 2024, QStringLiteral("03"), QStringLiteral("103"), QStringLiteral("2"));
        pay(QStringLiteral("P2403B"), 1, 10000, 2800, 0, 720, 6480);
        header(QStringLiteral("P2412"), 2024, QStringLiteral("12"));
        // Outside the return's months. The amounts differ from all others, so a wrongly gathered
        // December would stand out.
        pay(QStringLiteral("P2412"), 1, 99999, 0, 0, 0, 99999);
        kind(QStringLiteral("01"));
        // The list of months is read from the payrolls, so it is refreshed after they are
        // inserted.
        ret.refreshMonths();
    }

    QStringList months()
    {
        QStringList out;
        // One text for each listed month: month, obligation and 1 or 0 for whether it is marked
        // for gathering.
        data::eachRow(dm.Mmeseci, [&out](data::Dataset& m) {
            out << data::text(m, "godmes") + u'|' + data::text(m, "obvrska") + u'|' + QString::number(data::number(m, "dane"));
        });
        return out;
    }
};

TEST_F(AnnualGatheringTest, MonthsFromDecemberBeforeToNovember)
{
    // December 2024 is listed but not marked, so the user sees it and the gathering passes it by.
    EXPECT_EQ(months(), (QStringList{"2023-12|101|1", "2024-03|101|1", "2024-03|103|1", "2024-12|101|0"}));
}

// Checks the whole table after one run and again after a second, which must leave the same rows.
TEST_F(AnnualGatheringTest, GatheringTakesTheRulesAndASecondRunAddsNothing)
{
    // Горан's row is the sum of two: 30000 + 10000, 8400 + 2800, 1281 + 720 and 20319 + 6480. The
    // star after the month marks the row from the 103 payroll, and it sorts behind the plain
    // month.
    const QStringList expected{
        // Ана: December before counted, March replaced by the 103 payroll.
        "01|2023-12|1|30000|8400|8788|1281|20319",
        // Горан's two March rows as one; Вера, the owner of a "112" client, none.
        "01|2024-03|4|40000|11200|8788|2001|26799",
        "01|2024-03*|1|10000|2800|0|720|6480",
        // Борис, code 247 gathered from "01": kind "1g" (vid 05), no tax.
        "05|2024-03|2|20000|5600|8788|0|13839",
    };
    EXPECT_EQ(ret.gatherFromPayroll(), 4);
    EXPECT_EQ(rows(), expected);
    // The dataset itself must hold the row as well, not just the table that rows() reads.
    ASSERT_TRUE(dm.Qpdd_gi1.locate(QStringLiteral("srab"), 4));
    EXPECT_FALSE(checkRow(QStringLiteral("01"), 40000, 11200, 2001, 26799).red);
    // The same again: the months' rows are replaced, nothing is added.
    kind(QStringLiteral("01"));
    ret.refreshMonths();
    ret.gatherFromPayroll();
    EXPECT_EQ(rows(), expected);
}

// Three rules at once: an invalid client pays no tax on any row, obligation 201 changes the net,
// and a special code moves a row only when it is gathered from "01".
TEST_F(AnnualGatheringTest, InvalidClientObligation201AndOtherKinds)
{
    // A service contract paid through the payroll: net after tax.
    header(QStringLiteral("P2405"), 2024, QStringLiteral("05"), QStringLiteral("201"));
    pay(QStringLiteral("P2405"), 4, 30000, 8400, 8788, 1281, 20319);
    pay(QStringLiteral("P2405"), 4, 10000, 2800, 0, 720, 6480);
    db().exec(data::Sql("update clients set pl_invalid=1 where client=?", {Client}));
    // The update went past the open dataset; without the refresh the client would still count as
    // valid.
    clients.Qclients.refresh();
    ret.refreshMonths();
    ret.gatherFromPayroll();
    const QStringList all = rows();
    // The two rows are joined and the net is lowered by the tax, 20319 + 6480 - 1281 - 720 =
    // 24798. The tax is taken off first and only then shown as 0.
    EXPECT_TRUE(all.contains("01|2024-05|4|40000|11200|8788|0|24798")) << all.join(u'\n').toStdString();
    for (const QString& r : all)
        EXPECT_EQ(r.section(u'|', 6, 6), "0") << r.toStdString();

    // Code 247 gathered from another kind stays in it.
    header(QStringLiteral("P2406R"), 2024, QStringLiteral("06"), QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("02"));
    pay(QStringLiteral("P2406R"), 2, 3333, 0, 0, 333, 3000, QStringLiteral("247"));
    kind(QStringLiteral("02"));
    ret.refreshMonths();
    // One row: the headers of SetUp are of pay kind 01, so for this kind there is only the payroll
    // of June.
    EXPECT_EQ(ret.gatherFromPayroll(), 1);
    EXPECT_TRUE(rows().contains("02|2024-06|2|3333|0|0|0|3000"));
}

// Without the permission the gathering returns 0 and stores nothing, although months are marked
// and payrolls exist.
TEST_F(AnnualGatheringTest, NothingWithoutTheChangeBox)
{
    mayChange = false;
    EXPECT_EQ(ret.gatherFromPayroll(), 0);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(AnnualGatheringTest, HolidayAllowanceOfThePayrollsEmployees)
{
    // Горан is the one with a shorter working time, so his allowance is cut by the hours.
    db().exec(data::Sql("update pl_rab set pola=1, casned=20 where sifra=4"));
    kind(QStringLiteral("02"));
    // Four persons, although the payroll has five rows: Горан's two count once. The owner Вера
    // gets the allowance too, unlike in the gathering of pay.
    EXPECT_EQ(ret.takeHolidayAllowance(QStringLiteral("3000"), QStringLiteral("P2403")), 4);
    const QStringList all = rows();
    // 3000 / 0.9 gives 3,333 gross and 333 tax; for Горан half, 1500, gives 1,667 and 167. The
    // month stays empty, as the allowance belongs to no single one.
    EXPECT_TRUE(all.contains("02||1|3333|0|0|333|3000"));
    EXPECT_TRUE(all.contains("02||4|1667|0|0|167|1500"));
    // An amount with a fraction throws, while a negative one below is turned down with 0; neither
    // changes the four rows.
    EXPECT_THROW(ret.takeHolidayAllowance(QStringLiteral("3000,50"), QStringLiteral("P2403")), core::KovraError);
    EXPECT_EQ(ret.takeHolidayAllowance(QStringLiteral("-5"), QStringLiteral("P2403")), 0);
    EXPECT_EQ(rows().size(), 4);
}

TEST_F(AnnualReturnTest, ServiceContractsPerPerson)
{
    insert(QStringLiteral("pdd_givid"), {{"knig", Knig}, {"client", Client}, {"godina", Godina}, {"kcg", "1#1#2024"},
                                         {"vid", "D1"}, {"opis", "Авторски"}, {"kod", "08"}});
    // Two contracts of one person, each with 100 and 50 of contributions.
    for (const auto& [isplateno, persdan] : {std::pair{9000, 1000}, {4500, 500}})
        insert(QStringLiteral("pdd_gi"), {{"knig", Knig}, {"client", Client}, {"godina", Godina}, {"kcg", "1#1#2024"},
                                          {"gioz", 3}, {"vid", "D1"}, {"embg", "0101985450055"}, {"imeprez", "Дејан"},
                                          {"isplateno", isplateno}, {"persdan", persdan}, {"pio", 100}, {"zdrav", 50}});
    kind(QStringLiteral("08"));
    EXPECT_EQ(ret.takeContracts(), 1);
    // The payments give the net, 9000 + 4500 = 13500; the tax is 1000 + 500 and the deductions are
    // 2 * (100 + 50) = 300. The gross is their sum, 15300. The row lands in kind 03, not in the
    // contracts' own D1.
    EXPECT_EQ(rows(), QStringList{"03||0|15300|300|0|1500|13500"});
}

TEST_F(AnnualReturnTest, DeletingTheListNeedsTheWholeDocumentPermission)
{
    kind(QStringLiteral("02"));
    dm.Qpdd_gi1.append();
    data::F(dm.Qpdd_gi1, "neto")->setAsCurrency(Currency::fromUnits(3000));
    dm.Qpdd_gi1.post();
    // rows() reads the table, so the posted row is applied before it is counted.
    dm.applyRows();
    ASSERT_EQ(rows().size(), 1);

    // Without the permission the deletion returns false, says why and leaves the row in place.
    shell.setWholeDocument(false);
    EXPECT_FALSE(ret.deleteList());
    EXPECT_EQ(dialogs().messages(), QStringList{"Потребна е дозвола за бришење на цел документ"});
    EXPECT_EQ(rows().size(), 1);

    shell.setWholeDocument(true);
    EXPECT_TRUE(ret.deleteList());
    EXPECT_TRUE(rows().isEmpty());
}

// Follows one row from the refused append to the stored result: who may add, what the employee's
// number fills in and how far the repair goes.
TEST_F(AnnualReturnTest, RowChangesOnlyWithTheBoxAndOnTheLiveServer)
{
    kind(QStringLiteral("01"));
    mayChange = false;
    dm.Qpdd_gi1.append();
    EXPECT_TRUE(dm.Qpdd_gi1.lastOperationAborted());
    mayChange = true;
    // The box is on again here, so this second refusal can come from the server check alone.
    shell.liveServer = [] { return false; };
    dm.Qpdd_gi1.append();
    EXPECT_TRUE(dm.Qpdd_gi1.lastOperationAborted());
    shell.liveServer = [] { return true; };

    // An employee's number fills the person; the double click repairs 9.
    employee(7, QStringLiteral("0101985450077"), QStringLiteral("Петар"));
    dm.Qpdd_gi1.append();
    // Setting the number looks up the employee and fills embg and the full name, before any amount
    // is entered.
    data::F(dm.Qpdd_gi1, "srab")->setAsInteger(7);
    for (const auto& [f, v] : {std::pair{"bruto", 40000}, {"odbitoci", 11191}, {"persdan", 2001}, {"neto", 26799}})
        data::F(dm.Qpdd_gi1, f)->setAsCurrency(Currency::fromUnits(v));
    dm.Qpdd_gi1.post();
    EXPECT_EQ(data::text(dm.Qpdd_gi1, "embg"), "0101985450077");
    EXPECT_EQ(data::text(dm.Qpdd_gi1, "imeprez"), "Петар Презиме");
    // 11191 is 9 short of the 11200 that balance the row, so it is repaired; 11190, put in next,
    // is 10 short and stays.
    EXPECT_TRUE(ret.repairRow());
    data::putPosted(dm.Qpdd_gi1, "odbitoci", QVariant(11190));
    EXPECT_FALSE(ret.repairRow());
    dm.applyRows();
    // The last value put in is stored as it is: a row that does not balance is not stopped from
    // being saved.
    EXPECT_EQ(rows(), QStringList{"01||7|40000|11190|0|2001|26799"});
}

TEST_F(AnnualReturnTest, PropertyRowFromNetAndPercentage)
{
    kind(QStringLiteral("09"));
    data::Query& q = dm.Qpdd_gi1;
    q.append();
    {
        // The amounts are worked out only while the changed column is the selected one, as when a
        // user types in the grid. The selection lasts to the end of the block.
        data::FieldSelection column(q, QStringLiteral("neto"));
        data::F(q, "neto")->setAsCurrency(Currency::fromUnits(9100));
    }
    EXPECT_EQ(data::amount(q, "bruto"), Currency::fromUnits(10111));
    {
        data::FieldSelection column(q, QStringLiteral("procent"));
        data::F(q, "procent")->setAsInteger(25);
    }
    // The net of 9,100 is kept and the rest is worked out again for 25 %: 9,838 gross, 2,460
    // expenses, 738 tax.
    EXPECT_EQ(data::amount(q, "bruto"), Currency::fromUnits(9838));
    EXPECT_EQ(data::amount(q, "odbitoci"), Currency::fromUnits(2460));
    EXPECT_EQ(data::amount(q, "persdan"), Currency::fromUnits(738));
    // Written by code, the net starts nothing.
    data::F(q, "neto")->setAsCurrency(Currency::fromUnits(1));
    // The gross still belongs to 9,100, as no column was selected when the net was set to 1.
    EXPECT_EQ(data::amount(q, "bruto"), Currency::fromUnits(9838));
    // The row was never posted; cancelling drops it before TearDown closes the query.
    q.cancel();
}

} // namespace
} // namespace kovra::test
