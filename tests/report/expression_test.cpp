/*
 * Runs bracketed expressions and display formats through the report engine and compares the
 * resulting text. Expressions go through a complete small report, so parsing, field lookup,
 * variables and formatting are tested together; display formats are tested by calling displayText
 * directly. The expected strings fix the local conventions: a comma for decimals, a dot for
 * thousands, and day before month.
 */
#include "report/expression.h"
#include "report_fixtures.h"

#include <QRegularExpression>

using namespace kovra::report;

namespace {

// Evaluates a text template in a title band against one row of values.
QString fill(const QString& text)
{
    auto xml = QStringLiteral("<report><title height=\"5\"><text name=\"T\" width=\"100\" height=\"5\"/></title></report>");
    Layout layout = Layout::fromXml(xml.toUtf8());
    // The template is set on the parsed layout instead of being put into the XML, so quotes and <
    // or > in an expression need no escaping.
    layout.title->objects[0].text = text;
    MemorySource row({"name", "amount", "date", "empty"});
    row.appendRow({QStringLiteral("  Скопје  "), 1234.5, QDate(2024, 3, 7), QVariant()});
    Report report(std::move(layout));
    // The source is bound by address, so it must live until prepare() has run.
    report.bind("r", &row);
    report.setVariable("when", QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3)));
    report.setVariable("count", 3);
    report.setVariable("at", QTime(9, 5, 3));
    const PreparedReport prepared = report.prepare();
    const auto& items = prepared.pages.at(0).items;
    return items.empty() ? QString() : prepared.pages.at(0).textOf(items[0]).toString();
}

} // namespace

TEST(ReportExpressions, EvaluateLikeTheProgramsScripts)
{
    struct Case { const char* text; const char* expected; };
    // Rounding differs by function: Round takes halves to the even number (2.5 gives 2, 3.5 gives
    // 4), while FormatFloat takes 2.5 up to 3. Length is 10 because the name has six letters and
    // four spaces, and Pos counts from 1. Division by zero gives 0, and brackets that hold no
    // valid expression stay as text.
    const Case cases[] = {
        {"[1 + 2 * 3]", "7"},
        {"[(1 + 2) * 3 - 10 / 4]", "6,5"},
        {"[7 div 2] [7 mod 2] [-count]", "3 1 -3"},
        {"[1 / 0]", "0"},
        {"[IIF(count > 2, 'many', 'few')] [IIF(r.\"empty\" = '', 'none', 'some')]", "many none"},
        {"[not (1 = 2) and (3 <> 4)] [(1 >= 2) or (2 <= 1)]", "True False"},
        {"[Copy(Trim(r.\"name\"), 2, 3)]|[Trim(r.\"name\")]|[Length(r.\"name\")]", "коп|Скопје|10"},
        {"[UpperCase('абв')][LowerCase('ABC')] [Pos('п', 'Скопје')]", "АБВabc 4"},
        {"[FormatFloat('#,##0.00', r.\"amount\")] [FormatFloat('0', 2.5)]", "1.234,50 3"},
        {"[Round(2.5)] [Round(3.5)] [Abs(-4)] [IntToStr(12.9)]", "2 4 4 12"},
        {"[FormatDateTime('dd.mm.yy', r.\"date\")] [DateToStr(r.\"date\")]", "07.03.24 07.03.2024"},
        {"[FormatDateTime('d/m/yyyy hh:mm:ss', when)] [FormatDateTime('\"at\" h:nn', when)]", "7.3.2024 09:05:03 at 9:05"},
        {"[FormatDateTime('hh:nn', at)]", "09:05"},
        {"[r.\"date\" < when] [r.\"date\" = when] [when > r.\"date\"]", "True False True"},
        {"['a' + 1] [r.\"name\" = '  Скопје  '] [r.\"amount\" > 1000]", "a1 True True"},
        {"[[not a field] [r.\"amount\"]", "[not a field] 1234,5"},
        {"['It''s'] ['a]b']", "It's a]b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fill(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    // TIME is the current clock, so the shape of the result is checked and not its value.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$"))
                    .match(fill(QStringLiteral("[FormatDateTime('hh:nn', TIME)]")))
                    .hasMatch());
}

TEST(ReportExpressions, DisplayFormatsFollowTheValueType)
{
    struct Case { QVariant value; const char* format; const char* expected; };
    // Halves round away from zero here, so -1234.5 becomes -1.235, while %d cuts 42.9 to 42. Text
    // passes through a number format unchanged, and a null value gives an empty string.
    const Case cases[] = {
        {1234567.891, "%2.2n", "1.234.567,89"},
        {-1234.5, "%2.0n", "-1.235"},
        {2.5, "%2.3f", "2,500"},
        {42.9, "%d", "42"},
        {1234.5, "#,##0.00", "1.234,50"},
        {0.1 + 0.2, "", "0,3"},
        {7, "", "7"},
        {QDate(2024, 12, 31), "dd.mm.yyyy", "31.12.2024"},
        {QDate(2024, 12, 31), "", "31.12.2024"},
        {QString("text"), "#,##0.00", "text"},
        {QVariant(), "#,##0.00", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(displayText(c.value, QLatin1String(c.format)), QString::fromUtf8(c.expected)) << c.format;
}
