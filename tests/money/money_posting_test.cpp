/*
 * Checks how the entries of a cash book become journal lines. A test saves entries into the book,
 * builds a preview from a sheet by account or by kind, transfers it to a voucher number and
 * compares the lines read back from gkniga. By account, an entry gives its own counter line and
 * the sheet ends with cash lines; by kind, the entries of the month's sheets are summed per
 * account. Posting by kind also needs a voucher number on the month's sheet beforehand, and it
 * passes that number on to the day sheets.
 */
#include "money_fixture.h"

#include "money/cashposting.h"

using namespace kovra;
using core::Currency;
using money::CashBook;
using money::CashPosting;
using money::Entry;
using money::MoneyError;

namespace {

// The month's name becomes the description of the cash line when posting by account, so the third
// entry shows up as "Март" in the expected vouchers.
const QStringList Months{"Јануари", "Февруари", "Март", "Април", "Мај", "Јуни",
                         "Јули", "Август", "Септември", "Октомври", "Ноември", "Декември"};

class CashPostingTest : public test::MoneyTestBase {
protected:
    // Euro rates: 61.6 from 1 March, 61.5 from 15 March; nothing before.
    static Currency rate(const QString& dev, const QDate& d)
    {
        // An empty Currency means there is no rate, both for other currencies and for days before
        // 1 March. Otherwise a rate holds until the next one: 14 March still gets 61.6, 20 March
        // gets 61.5.
        if (dev != QLatin1String("EUR") || d < QDate(2024, 3, 1))
            return {};
        return Currency::fromDouble(d < QDate(2024, 3, 15) ? 61.6 : 61.5);
    }
    // The postings later take just a sheet id; the entries come from the book given here, so the
    // book has to be declared before the posting in a test.
    static CashPosting posting(CashBook& b) { return CashPosting(b, &CashPostingTest::rate, Months); }

    // Lines of the voucher as "konto firma dolguva pobaruva [svaluta kurs doleur pobeur] data opis", the
    // currency part for currency lines only.
    static QStringList voucher(const QString& nalog)
    {
        QStringList out;
        // Sorted by red, so the comparisons check the order of the lines within the voucher as
        // well as their content.
        auto rs = test::db().query(data::Sql(
            "SELECT konto, firma, dolguva, pobaruva, svaluta, kurs, doleur, pobeur, data, opis FROM gkniga"
            " WHERE nalog=? ORDER BY red", {nalog}));
        while (rs.next()) {
            QStringList f{rs.text(0), rs.text(1), rs.value(2).toString(), rs.value(3).toString()};
            // A line counts as a currency line when either euro amount is not zero. A denar line
            // therefore has six parts and a currency line ten, and a denar line that wrongly gets
            // euro amounts fails the comparison.
            if (rs.value(6).value<Currency>() != Currency() || rs.value(7).value<Currency>() != Currency())
                f << rs.text(4) << rs.value(5).toString() << rs.value(6).toString() << rs.value(7).toString();
            f << rs.value(8).toDate().toString(QStringLiteral("dd.MM")) << rs.text(9);
            out << f.join(u' ');
        }
        return out;
    }
};

TEST_F(CashPostingTest, ByAccountADenarSheetGivesCounterLinesAndOneCashLine)
{
    test::Scenario(test::db(), session()).partner(5, QStringLiteral("Лице А"));
    CashBook b = book();
    Entry r1 = entry(3, QDate(2024, 3, 4), 1000, 0, QStringLiteral("2200"), 5);
    // Same account and partner as the first receipt but another day: by account these stay two
    // lines and are not added up.
    Entry r2 = entry(3, QDate(2024, 3, 5), 1000, 0, QStringLiteral("2200"), 5);
    Entry p1 = entry(3, QDate(2024, 3, 6), 0, 300, QStringLiteral("4100"));
    for (Entry* e : {&r1, &r2, &p1})
        b.saveEntry(*e, true);
    // Day 0 stands for the sheet of the whole month.
    const int march = b.sheet(3, 0)->id;
    b.setVoucher(march, QStringLiteral("10-0001"));

    CashPosting p = posting(b);
    const money::CashPreview preview = p.byAccount(march);
    // Three counter lines and one cash line.
    ASSERT_EQ(preview.lines.size(), 4u);
    EXPECT_EQ(preview.lines[0].zabeleska, QStringLiteral("Каса прими 1"));
    // Receipts and payments are numbered separately, so the third entry is payment 1.
    EXPECT_EQ(preview.lines[2].zabeleska, QStringLiteral("Каса исплати 1"));
    // The cash line carries the key of its sheet: the book's year, DEN, month 3 and day 0.
    EXPECT_EQ(preview.lines[3].dokbroj1, QStringLiteral("1001#7#2024#DEN#3#0"));

    const auto result = p.transfer(QStringLiteral("10-0001"), preview);
    EXPECT_EQ(result.message(), QStringLiteral("Пренесени се 4 ставки"));
    // A receipt credits its counter account and a payment debits it. The cash line holds both
    // totals, 2000 in and 300 out, and is dated the first of the month; both sides of the voucher
    // then come to 2300.
    const QStringList expected{"2200 5 0 1000 04.03 ставка", "2200 5 0 1000 05.03 ставка", "4100 0 300 0 06.03 ставка",
                               "1020 0 2000 300 01.03 Март"};
    EXPECT_EQ(voucher(QStringLiteral("10-0001")), expected);

    // The same sheet again replaces its lines.
    p.transfer(QStringLiteral("10-0001"), p.byAccount(march));
    EXPECT_EQ(voucher(QStringLiteral("10-0001")), expected);
}

TEST_F(CashPostingTest, ByAccountAEuroReceiptIsACurrencyLineAtTheRateOfItsDay)
{
    CashBook b = book(QStringLiteral("EUR"));
    Entry r = entry(3, QDate(2024, 3, 20), 100, 0, QStringLiteral("2200"));
    b.saveEntry(r, true);
    const int march = b.sheet(3, 0)->id;
    CashPosting p = posting(b);
    p.transfer(QStringLiteral("10-0002"), p.byAccount(march));
    // The receipt of 20 March is worth 100 x 61.5 = 6150. The cash line is dated 1 March and shows
    // that day's 61.6, yet its denar amount is the sum of the counter lines, 6150 and not 6160;
    // recomputing it from its own rate would unbalance the voucher.
    EXPECT_EQ(voucher(QStringLiteral("10-0002")),
              (QStringList{"2200 0 0 6150 EUR 61.5 0 100 20.03 ставка", "1050 0 6150 0 EUR 61.6 100 0 01.03 Март"}));
    // The voucher's header is marked as holding currency lines.
    EXPECT_EQ(test::db().scalar(QStringLiteral("SELECT f_devizi FROM gkniga2 WHERE nalog='10-0002'")).toInt(), 1);
}

TEST_F(CashPostingTest, ACurrencySheetOfSeveralUnitsBalancesPerUnit)
{
    CashBook b = book(QStringLiteral("EUR"));
    Entry a = entry(3, QDate(2024, 3, 20), 100, 0, QStringLiteral("2200"), 0, QStringLiteral("U1"));
    Entry c = entry(3, QDate(2024, 3, 5), 0, 10, QStringLiteral("4100"), 0, QStringLiteral("U2"));
    b.saveEntry(a, true);
    b.saveEntry(c, true);
    CashPosting p = posting(b);
    const auto preview = p.byAccount(b.sheet(3, 0)->id);
    // Two counter lines, then a cash line for each unit: U1 with 100 x 61.5 = 6150 received, U2
    // with 10 x 61.6 = 616 paid.
    ASSERT_EQ(preview.lines.size(), 4u);
    EXPECT_EQ(preview.lines[2].edin, QStringLiteral("U1"));
    EXPECT_EQ(preview.lines[2].dolguva, Currency::fromUnits(6150));
    EXPECT_EQ(preview.lines[2].doleur, Currency::fromUnits(100));
    EXPECT_EQ(preview.lines[3].edin, QStringLiteral("U2"));
    EXPECT_EQ(preview.lines[3].pobaruva, Currency::fromUnits(616));
    EXPECT_EQ(preview.lines[3].pobeur, Currency::fromUnits(10));
    // The cash line matches its unit's counter line, 6150 against 6150 and 616 against 616, so the
    // sum of all lines is zero as well.
    EXPECT_EQ(ledger::wholeDifference(preview.lines), 0);
}

TEST_F(CashPostingTest, AForeignEntryWithoutARateIsRefusedInBothPostings)
{
    money::MoneyRegisters(test::db(), session()).addKind(QStringLiteral("P"), QStringLiteral("Прием"),
                                                         QStringLiteral("1050"), QStringLiteral("2200"), 1);
    CashBook b = book(QStringLiteral("EUR"));
    Entry r = entry(2, QDate(2024, 2, 10), 100, 0, QStringLiteral("2200"));
    r.vid_tros = QStringLiteral("P");
    b.saveEntry(r, true);
    const int feb = b.sheet(2, 0)->id;
    // Posting by kind refuses a sheet without a voucher number. With the number and the kind set,
    // the missing rate is the one reason left for the refusal.
    b.setVoucher(feb, QStringLiteral("10-0003"));
    CashPosting p = posting(b);
    // Both ways of posting must stop with the same message, which names the currency and the day
    // of the entry.
    const std::function<void()> postings[] = {[&] { p.byAccount(feb); }, [&] { p.byKind(feb); }};
    for (const auto& build : postings) {
        try {
            build();
            ADD_FAILURE() << "posted without a rate";
        } catch (const MoneyError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Нема курс за EUR на 10-02-2024"));
        }
    }
}

TEST_F(CashPostingTest, ByKindTwiceAfterAChangeLeavesOneSetForTheMonth)
{
    money::MoneyRegisters reg(test::db(), session());
    reg.addKind(QStringLiteral("P"), QStringLiteral("Прием"), QStringLiteral("1020"), QStringLiteral("7400"), 1);
    reg.addKind(QStringLiteral("I"), QStringLiteral("Исплата"), QStringLiteral("4100"), QStringLiteral("1020"), 2);
    reg.addKind(QStringLiteral("T"), QStringLiteral("Патни"), QStringLiteral("4200"), QStringLiteral("1020"), 2);
    test::Scenario(test::db(), session()).partner(5, QStringLiteral("Лице А"));
    CashBook b = book();
    const int month = b.sheet(3, 0)->id;
    const int day = b.daySheet(3, 12).id;
    // Day 0 puts the entry on the month's sheet, dated 2 March; another day puts it on that day's
    // sheet under its own date. kindChanged runs after the kind is set and before the save, so
    // what it changes in the entry is stored.
    auto add = [&](int den, double vlez, double izlez, const char* kind, int firma) {
        Entry e = entry(3, QDate(2024, 3, den ? den : 2), vlez, izlez, {}, firma);
        e.den = den;
        e.vid_tros = QString::fromLatin1(kind);
        b.kindChanged(e);
        b.saveEntry(e, true);
        return e;
    };
    add(0, 500, 0, "P", 5);
    add(0, 200, 0, "P", 5);
    add(0, 0, 80, "I", 0);
    const Entry onDay = add(12, 0, 40, "T", 0);

    // No voucher number on the sheet: refused before any sheet changes.
    b.setVoucher(day, QStringLiteral("10-0009"));
    CashPosting p = posting(b);
    EXPECT_THROW(p.byKind(month), MoneyError);
    EXPECT_EQ(b.sheet(3, 0)->nalog, QString());
    // The day sheet keeps its own number although the posting was attempted.
    EXPECT_EQ(b.sheet(3, 12)->nalog, QStringLiteral("10-0009"));

    b.setVoucher(month, QStringLiteral("10-0004"));
    const money::CashPreview first = p.byKind(month);
    // Building the preview already changes the book: the day sheet's 10-0009 gives way to the
    // month's number, before anything is transferred.
    EXPECT_EQ(b.sheet(3, 12)->nalog, QStringLiteral("10-0004"));
    EXPECT_EQ(first.sourceKeys, (QStringList{"1001#7#2024#DEN#3#0", "1001#7#2024#DEN#3#12"}));
    p.transfer(QStringLiteral("10-0004"), first);
    // The cash side by account alone, the counter side by account and partner.
    EXPECT_EQ(voucher(QStringLiteral("10-0004")),
              (QStringList{"1020 0 700 120 02.03 ставка", "7400 5 0 700 02.03 ставка", "4100 0 80 0 02.03 ставка",
                           "4200 0 40 0 12.03 ставка"}));

    // The day's entry goes; the day sheet now gives no line of its own.
    b.removeVoucher(month);
    b.removeEntry(onDay.id);
    b.setVoucher(month, QStringLiteral("10-0004"));
    p.transfer(QStringLiteral("10-0004"), p.byKind(month));
    // The transfer replaces the whole set under the number: the 4200 line disappears and the cash
    // line's payments fall from 120 to 80.
    EXPECT_EQ(voucher(QStringLiteral("10-0004")),
              (QStringList{"1020 0 700 80 02.03 ставка", "7400 5 0 700 02.03 ставка", "4100 0 80 0 02.03 ставка"}));
}

TEST_F(CashPostingTest, ByKindAEuroBookGivesCurrencyLines)
{
    money::MoneyRegisters(test::db(), session()).addKind(QStringLiteral("P"), QStringLiteral("Прием"),
                                                         QStringLiteral("1050"), QStringLiteral("2200"), 1);
    CashBook b = book(QStringLiteral("EUR"));
    Entry r = entry(3, QDate(2024, 3, 20), 100, 0);
    r.vid_tros = QStringLiteral("P");
    b.kindChanged(r);
    b.saveEntry(r, true);
    const int march = b.sheet(3, 0)->id;
    b.setVoucher(march, QStringLiteral("10-0005"));
    CashPosting p = posting(b);
    p.transfer(QStringLiteral("10-0005"), p.byKind(march));
    // By kind, the cash line takes the day of the entry and with it the rate 61.5, unlike the
    // first of the month used when posting by account.
    EXPECT_EQ(voucher(QStringLiteral("10-0005")),
              (QStringList{"1050 0 6150 0 EUR 61.5 100 0 20.03 ставка", "2200 0 0 6150 EUR 61.5 0 100 20.03 ставка"}));
}

} // namespace
