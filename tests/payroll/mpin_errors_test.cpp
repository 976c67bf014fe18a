// The tax office's error report pasted back and followed into the return
// file: the locations it names, the employee and period block around a line,
// and the search by text, on the reviewed calculation file.

#include "payroll/mpin_errors.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kovra::payroll {
namespace {

QStringList returnFile()
{
    QFile f(qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/tests/payroll/golden/mpin_calculation.xml"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll()).split(u'\n');
}

TEST(MpinErrors, TheReportGivesLinesAndEmployeesWhereverTheMarkerStands)
{
    const QString report = QStringLiteral(
        "Грешки во пресметката\n"
        "LINE NUMBER: 45\n"
        "  ERROR 3 MESSAGE: 0101990455001 невалиден ЕМБГ  LINE NUMBER:   96  \n"
        "MESSAGE: 01019904550 кус број\n"
        "MESSAGE: 01019904550AB\n"
        "LINE NUMBER: x45\n"
        "LINE NUMBER: 0\n");
    const std::vector<MpinErrorLocation> expected{
        {45, {}}, {0, QStringLiteral("0101990455001")}, {96, {}}};
    EXPECT_EQ(parseMpinErrors(report), expected);
    EXPECT_TRUE(parseMpinErrors(QStringLiteral("Ништо не е пронајдено\nERROR\n")).empty());
}

TEST(MpinErrors, ALineShowsItsEmployeeAndItsPeriodBlock)
{
    const QStringList lines = returnFile();
    ASSERT_GT(lines.size(), 100);

    // Line 45: the first employee's totals, no period.
    auto v = mpinLine(lines, 45);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->value, QStringLiteral("7000"));
    EXPECT_EQ(v->emb, QStringLiteral("0101990455001"));
    EXPECT_TRUE(v->period.empty());

    // Line 52: the end date of the first period; the whole block, that line marked.
    v = mpinLine(lines, 52);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->value, QStringLiteral("14.03.2024"));
    EXPECT_EQ(v->emb, QStringLiteral("0101990455001"));
    ASSERT_EQ(v->period.size(), 13u);
    EXPECT_EQ(v->period.front().name, QStringLiteral("RedenBroj"));
    EXPECT_EQ(v->period[9].name, QStringLiteral("SifraOsloboduvanje"));
    EXPECT_EQ(v->period[9].value, QString());
    int current = 0;
    for (const auto& e : v->period)
        if (e.current) {
            ++current;
            EXPECT_EQ(e.name, QStringLiteral("DatumZavrsuvanje"));
        }
    EXPECT_EQ(current, 1);

    // The second employee's totals: its number, not the first's, and no
    // period although the first employee's blocks stand before it.
    v = mpinLine(lines, 100);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->emb, QStringLiteral("0202985450002"));
    EXPECT_TRUE(v->period.empty());

    // Header, line 0 and past the file.
    v = mpinLine(lines, 9);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->value, QStringLiteral("30000"));
    EXPECT_TRUE(v->emb.isEmpty());
    EXPECT_FALSE(mpinLine(lines, 0));
    EXPECT_FALSE(mpinLine(lines, 999));
}

TEST(MpinErrors, FindingByTextAndNext)
{
    const QStringList lines = returnFile();
    // An employee's number named by the report finds the employee's line.
    const int at = findMpinLine(lines, QStringLiteral("0202985450002"));
    ASSERT_GT(at, 0);
    EXPECT_EQ(mpinLine(lines, at)->emb, QStringLiteral("0202985450002"));
    // "следно" goes on from the line after, and stays when no later line has it.
    const int first = findMpinLine(lines, QStringLiteral("<SifraTipRabotenCas>"));
    const int second = findMpinLine(lines, QStringLiteral("<SifraTipRabotenCas>"), first + 1);
    EXPECT_GT(second, first);
    EXPECT_EQ(findMpinLine(lines, QStringLiteral("0101990455001"), at), -1);
    // A text of the declaration only: line 0, which leads nowhere.
    EXPECT_EQ(findMpinLine(lines, QStringLiteral("encoding=")), 0);
    EXPECT_FALSE(mpinLine(lines, 0));
    EXPECT_EQ(findMpinLine(lines, QString()), -1);
}

} // namespace
} // namespace kovra::payroll
