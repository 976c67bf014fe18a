// The treasury transfer file: field formats, the file name and the records.

#include "money/treasury_format.h"

#include "core/codepage.h"
#include "core/text.h"

#include <gtest/gtest.h>

using namespace kovra;
using core::Currency;
using money::TreasuryOrder;

namespace {

// Takes the amount as text, so that a value such as 1234.25 is not first rounded by a double.
Currency C(const char* text)
{
    return Currency::fromString(QString::fromLatin1(text));
}

TEST(TreasuryFormat, AmountsGoToTheNearestHalfDenar)
{
    struct Case {
        const char* amount;
        QString text;
    };
    // The field has 19 places: the sign, these eleven zeros and the seven characters of "1500,00".
    const QString z11(11, u'0');
    // The limits lie at a quarter and three quarters: 1234.24 falls to 1234,00, 1234.25 and
    // 1234.74 both give 1234,50, and 1234.75 rises to 1235,00. A negative amount is rounded by its
    // size, 12.30 to 12,50, with the sign in the first place. Zero has a plus.
    const Case cases[] = {
        {"0", u'+' + QString(14, u'0') + QStringLiteral("0,00")},
        {"1500", u'+' + z11 + QStringLiteral("1500,00")},
        {"1234.24", u'+' + z11 + QStringLiteral("1234,00")},
        {"1234.25", u'+' + z11 + QStringLiteral("1234,50")},
        {"1234.74", u'+' + z11 + QStringLiteral("1234,50")},
        {"1234.75", u'+' + z11 + QStringLiteral("1235,00")},
        {"-12.30", u'-' + QString(13, u'0') + QStringLiteral("12,50")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(money::num_n(19, C(c.amount)), c.text);
    }
}

TEST(TreasuryFormat, DigitsTextsAndDatesArePaddedNotCut)
{
    EXPECT_EQ(money::num_m(QStringLiteral("12"), 6), QStringLiteral("000012"));
    // Blanks are removed before the width is measured, so " 12 " already fills two places.
    EXPECT_EQ(money::num_m(QStringLiteral(" 12 "), 2), QStringLiteral("12"));
    EXPECT_EQ(money::num_m(QStringLiteral("1234567"), 6), QStringLiteral("1234567"));
    // An empty text asked for 20 places gives 16 zeros, so the result can be shorter than the
    // width.
    EXPECT_EQ(money::num_m(QString(), 20), QString(16, u'0'));
    EXPECT_EQ(money::num_c(6, 42), QStringLiteral("000042"));
    EXPECT_EQ(money::alfanum(QStringLiteral("AB"), 4), QStringLiteral("AB  "));
    EXPECT_EQ(money::alfanum(QStringLiteral("ABCDE"), 4), QStringLiteral("ABCDE"));
    EXPECT_EQ(money::cdata(QDate(2014, 1, 2)), QStringLiteral("20140102"));
    // Dates before some limit give an empty text; the limit lies after 31 December 2013 and no
    // later than 2 January 2014.
    EXPECT_EQ(money::cdata(QDate(2013, 12, 31)), QString());
}

TEST(TreasuryFormat, CycleCharactersAndFileNames)
{
    // Values below 1 count as cycle 1, 10 starts the letters at A, 29 is T, and from 36 on the
    // tested result is empty. Y stands for both 30 and 34, so the character does not lead back to
    // one cycle.
    const std::pair<int, const char*> cycles[] = {{-1, "1"}, {0, "1"},  {1, "1"},  {9, "9"}, {10, "A"},
                                                  {29, "T"}, {30, "Y"}, {31, "V"}, {34, "Y"}, {35, "Z"}, {36, ""}};
    for (const auto& [cikl, ch] : cycles)
        EXPECT_EQ(money::cycleChar(cikl), QLatin1String(ch)) << cikl;
    // The name is N, day, month and two-digit year, then the cycle character: 5 March 2014 in
    // cycle 10 gives N050314A. The flag moves the sign from the extension into the name.
    EXPECT_EQ(money::treasuryFileName(QDate(2014, 3, 5), 10, QStringLiteral("123"), false), QStringLiteral("N050314A.123"));
    EXPECT_EQ(money::treasuryFileName(QDate(2014, 3, 5), 10, QStringLiteral("123"), true),
              QStringLiteral("N050314A_123.TXT"));
    EXPECT_EQ(money::treasurySystem(QString()), QStringLiteral("TRZ"));
    EXPECT_EQ(money::treasurySystem(QStringLiteral("FZM")), QStringLiteral("FZM"));
}

class TreasuryFile : public ::testing::Test {
protected:
    // An order whose fields all fit, so that a test varies just the amount or the payee's name and
    // a refusal can be traced to that value.
    static TreasuryOrder order(qint64 iznos, const QString& naziv = QStringLiteral("Примач"))
    {
        TreasuryOrder o;
        o.podsmetka = QStringLiteral("123456789012345");
        o.konto = QStringLiteral("4231");
        o.programa = QStringLiteral("1");
        o.cel = QStringLiteral("Набавка");
        o.iznos = Currency::fromUnits(iznos);
        o.pr_smet = QStringLiteral("300000000012345");
        o.pr_naziv = naziv;
        o.obrazec = QStringLiteral("60");
        o.nacin = QStringLiteral("2");
        o.edb = QStringLiteral("4030000000001");
        o.valuta2 = QDate(2014, 3, 6);
        return o;
    }
    // Cp1251 has one byte per character, so positions in the decoded text equal those in the file.
    // The file must end with a line break; the empty piece behind it is checked and taken off in
    // one step.
    static QStringList lines(const money::TreasuryFile& f)
    {
        QStringList out = core::fromCodepage(f.bytes, core::Codepage::Cp1251).split(QStringLiteral("\r\n"));
        EXPECT_EQ(out.takeLast(), QString());
        return out;
    }
    // The day and cycle reappear in the header record as 20140306A.
    money::TreasuryList list{QDate(2014, 3, 6), 10};
};

TEST_F(TreasuryFile, OrdersUnderOneAreLeftOutAndTheRestNumbered)
{
    const money::TreasuryFile f = money::buildTreasuryFile(list, {order(1000), order(0), order(500)},
                                                           QStringLiteral("100000000063095"), QStringLiteral("123"),
                                                           QStringLiteral("TRZ"));
    // skipped holds positions in the given list, counted from 0. The records are numbered without
    // a gap, so the third order becomes 000002.
    EXPECT_EQ(f.skipped, QList<int>{1});
    EXPECT_EQ(f.count, 2);
    const QStringList l = lines(f);
    ASSERT_EQ(l.size(), 3);
    for (const QString& line : l)
        EXPECT_EQ(line.size(), 299);
    // Record type 1, sign 123, system TRZ, day and cycle, then the count and the sum 1000 + 500: 1
    // + 3 + 3 + 9 + 6 + 19 = 41 characters. Blanks fill the rest up to 299.
    EXPECT_EQ(l[0].left(41), QStringLiteral("1123TRZ20140306A000002+000000000001500,00"));
    EXPECT_EQ(l[0].mid(41).trimmed(), QString());
    EXPECT_EQ(l[1].left(7), QStringLiteral("2000001"));
    EXPECT_EQ(l[2].left(7), QStringLiteral("2000002"));
    // Payer account, sub-account, account, program, purpose in keyboard Latin.
    EXPECT_EQ(l[1].mid(7, 15), QStringLiteral("100000000063095"));
    EXPECT_EQ(l[1].mid(22, 15), QStringLiteral("123456789012345"));
    EXPECT_EQ(l[1].mid(37, 6), QStringLiteral("004231"));
    EXPECT_EQ(l[1].mid(43, 2), QStringLiteral("01"));
    EXPECT_EQ(l[1].mid(45, 70).trimmed(), core::mb_en(QStringLiteral("Набавка")));
    EXPECT_EQ(l[1].mid(121, 19), u'+' + QString(11, u'0') + QStringLiteral("1000,00"));
    EXPECT_EQ(l[1].mid(275, 2), QStringLiteral("60"));
    // The value date takes the last eight of the 299 characters.
    EXPECT_EQ(l[1].mid(291), QStringLiteral("20140306"));
    EXPECT_EQ(f.bytes.count("\r\n"), 3);
}

TEST_F(TreasuryFile, FzmRecordsHaveNoValueDateAndAnEmptyListIsAHeaderOnly)
{
    const money::TreasuryFile fzm =
        money::buildTreasuryFile(list, {order(100)}, {}, QStringLiteral("77"), QStringLiteral("FZM"));
    // Without the eight characters of the date an order record has 299 - 8 = 291; the header keeps
    // its length.
    EXPECT_EQ(fzm.recordLengths, (QList<int>{299, 291}));
    const money::TreasuryFile empty = money::buildTreasuryFile(list, {}, {}, QStringLiteral("123"), QStringLiteral("TRZ"));
    // The sum begins at position 22 of the header, and an empty list writes it as zero.
    EXPECT_EQ(lines(empty).at(0).mid(22, 19), u'+' + QString(14, u'0') + QStringLiteral("0,00"));
}

TEST_F(TreasuryFile, AValueWiderThanItsFieldRefusesTheFile)
{
    // alfanum() pads but does not cut, so a long name would shift every field behind it. The
    // builder refuses instead, and its message counts orders from 1: the second order is "Налог
    // 2".
    try {
        (void)money::buildTreasuryFile(list, {order(10), order(20, QString(71, u'A'))}, {}, QStringLiteral("123"),
                                       QStringLiteral("TRZ"));
        FAIL() << "a name of 71 characters was written";
    } catch (const money::TreasuryFileError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Налог 2, поле pr_naziv"))) << e.text().toStdString();
    }
}

} // namespace
