// The special case of a pay row: the figures of the split between work and
// sick leave, the day ranges, the row recalculated from them and the hours
// workbook.

#include "payroll/special_case.h"

#include "office/workbook.h"
#include "payroll/allowance_ops.h"
#include "payroll/dm2_later.h"
#include "payroll_fixture.h"
#include "support/ui_harness.h"

#include <QTemporaryDir>

namespace kovra::payroll::testing {
namespace {

Currency netOfGross(Currency gross)
{
    return gross - C("1000");
}

TEST(SpecialCaseFigures, TheSplitOfAMonth)
{
    struct Case {
        const char* name;
        const char* gross;
        const char* net;
        const char* forHours;
        const char* regular;
        const char* firm;
        const char* fund;
        const char* percent;
        const char* outNet;
        const char* compensation;
        const char* predlog;
        const char* osn_drug;
    };
    // A month of 160 hours.
    for (const Case& c : {
             // Net 30,000 for 80 hours: ratio 2, 40 hours each way at 70 %.
             Case{"net", "0", "30000", "80", "40", "40", "0", "70", "60000", "10500", "15000", "0"},
             // A gross typed clears the net: no compensation; the net of the gross.
             Case{"gross", "30000", "0", "160", "80", "80", "0", "70", "29000", "0", "14500", "0"},
             // Fund-paid hours take their base from the net.
             Case{"fund", "0", "32000", "160", "120", "0", "40", "100", "32000", "0", "24000", "8000"},
         }) {
        SCOPED_TRACE(c.name);
        SpecialInput in;
        in.gross = C(c.gross);
        in.net = C(c.net);
        in.forHours = C(c.forHours);
        in.regular = C(c.regular);
        in.firm = C(c.firm);
        in.fund = C(c.fund);
        in.percent = C(c.percent);
        const SpecialFigures f = SpecialCase::figures(in, C("160"), netOfGross);
        EXPECT_EQ(f.net, C(c.outNet));
        EXPECT_EQ(f.compensation, C(c.compensation));
        EXPECT_EQ(f.predlog, C(c.predlog));
        EXPECT_EQ(f.osn_drug, C(c.osn_drug));
    }
    SpecialInput none;
    none.net = C("30000");
    EXPECT_THROW(SpecialCase::figures(none, C("160"), netOfGross), PayrollError);   // "За часови" 0
    none.forHours = C("80");
    EXPECT_THROW(SpecialCase::figures(none, Currency(), netOfGross), PayrollError);
}

TEST(SpecialCaseFigures, BoxesAndDayRanges)
{
    EXPECT_EQ(SpecialCase::readBox(QStringLiteral(" "), QStringLiteral("Плаќа фонд")), Currency());
    EXPECT_EQ(SpecialCase::readBox(QStringLiteral("12,5"), QStringLiteral("Плаќа фонд")), C("12.5"));
    try {
        SpecialCase::readBox(QStringLiteral("x"), QStringLiteral("Плаќа фонд"));
        ADD_FAILURE() << "a text that is not a number was read";
    } catch (const PayrollError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Плаќа фонд")));
    }
    struct Case {
        int from, to;
        bool fromChanged;
        int outFrom, outTo, days;
    };
    for (const Case& c : {Case{5, 40, false, 5, 31, 27}, Case{5, 3, false, 5, 31, 27}, Case{0, 10, true, 1, 10, 10},
                          Case{40, 10, true, 1, 10, 10}, Case{12, 10, true, 12, 31, 20}, Case{3, 0, true, 3, 0, 0}}) {
        SCOPED_TRACE(QStringLiteral("%1-%2").arg(c.from).arg(c.to).toStdString());
        const DayRange r = SpecialCase::dayRange(c.from, c.to, c.fromChanged, 31);
        EXPECT_EQ(r.from, c.outFrom);
        EXPECT_EQ(r.to, c.outTo);
        EXPECT_EQ(r.days, c.days);
    }
}

class SpecialCaseRow : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        for (int sifra : {1, 2, 3})
            employee(sifra);
        month(QStringLiteral("05"), QStringLiteral("101"));
        for (int sifra : {1, 2, 3})
            row(sifra, "30000");
        dm.applyPayRows();
        dm.Qplata2.locate(QStringLiteral("sifra"), 1);
    }
    // A column of a pay row as sent to the server.
    Currency stored(int sifra, const char* column)
    {
        dm.applyPayRows();
        return db()
            .scalar(data::Sql(QStringLiteral("select %1 from plata2 where sifra=?").arg(QLatin1String(column)), {sifra}))
            .value<Currency>();
    }
    // The hours workbook with {code, firm hours, percent, fund hours} from row 3.
    QString workbook(const QList<QVariantList>& rows)
    {
        office::Workbook wb;
        office::Sheet& s = wb.sheet();
        int r = 3;
        for (const QVariantList& line : rows) {
            s.setValue(r, 1, line.at(0));
            for (int c = 1; c < 4; ++c)
                s.setValue(r, 16 + c, line.at(c));
            ++r;
        }
        const QString path = dir.filePath(QStringLiteral("Plata casovi.xlsx"));
        wb.saveAs(path);
        return path;
    }

    Dm2LaterPayroll later{test::db(), shell, clients, dm};
    AllowanceOps allowances{dm, shell};
    SpecialCase special{dm, later, allowances};
    QTemporaryDir dir;
};

TEST_F(SpecialCaseRow, TheRowTakesTheSplit)
{
    SpecialInput in;
    in.net = C("30000");
    in.forHours = C("88");
    in.regular = C("88");
    in.firm = C("88");
    in.percent = C("70");
    const SpecialFigures f = special.Presmetaj(in);
    // Ratio 2: compensation round(70 x 60000 x 88 / 176 / 100).
    EXPECT_EQ(f.compensation, C("21000"));
    EXPECT_EQ(stored(1, "cas_r"), C("88"));
    EXPECT_EQ(stored(1, "nad_cas"), C("88"));
    EXPECT_EQ(stored(1, "nad_proc"), C("70"));
    EXPECT_EQ(stored(1, "nad_iznos"), C("21000"));
    EXPECT_GT(stored(1, "plata_vkup"), Currency());

    // Sick leave only: the gross pays the compensation alone.
    in.regular = Currency();
    in.firm = C("176");
    special.Presmetaj(in);
    EXPECT_EQ(stored(1, "nad_iznos"), C("42000"));
    EXPECT_GT(stored(1, "plata_vkup"), Currency());

    // Neither work nor firm-paid leave: no gross.
    in.firm = Currency();
    in.fund = C("176");
    special.Presmetaj(in);
    EXPECT_EQ(stored(1, "plata_vkup"), Currency());

    // "За часови" 0: refused, the row stays.
    in.forHours = Currency();
    in.regular = C("10");
    EXPECT_THROW(special.Presmetaj(in), PayrollError);
    EXPECT_EQ(stored(1, "cas_r"), Currency());
    EXPECT_EQ(stored(1, "cas_drug"), C("176"));
}

TEST_F(SpecialCaseRow, TheHoursWorkbook)
{
    test::UiScope ui;
    // Without the permission nothing happens.
    ui.dialogs().expectMessage(QStringLiteral("Потребна е дозвола за манипулација со цел документ"));
    const QString good = workbook({{1, 40, 70, 0}, {2, 0, 100, 0}, {3, 0, 100, 16}});
    EXPECT_EQ(special.importWorkbook(good, false), 0);
    // A cell that does not read names its row and column; nothing changes.
    const QString bad = workbook({{1, 40, 70, 0}, {2, QStringLiteral("x"), 100, 0}});
    try {
        special.importWorkbook(bad, true);
        ADD_FAILURE() << "the bad cell was read";
    } catch (const PayrollError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Ред 4, колона 17")));
    }
    EXPECT_EQ(stored(1, "nad_cas"), Currency());
    // Three rows, one without firm or fund hours: two recalculated.
    EXPECT_EQ(special.importWorkbook(workbook({{1, 40, 70, 0}, {2, 0, 100, 0}, {3, 0, 100, 16}}), true), 2);
    EXPECT_EQ(stored(1, "nad_cas"), C("40"));
    // The rest of May 2012's 184 calendar hours becomes regular work.
    EXPECT_EQ(stored(1, "cas_r"), C("144"));
    EXPECT_EQ(stored(3, "cas_drug"), C("16"));
    EXPECT_EQ(stored(3, "cas_r"), C("168"));
    EXPECT_EQ(stored(2, "cas_r"), C("176"));
}

} // namespace
} // namespace kovra::payroll::testing
