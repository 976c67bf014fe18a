// The VAT invoice book's rows: numbering under the lock, the guards of the
// permission boxes and the row's age, the overdue days, the filter's bands
// and totals, the remembered currency and the field rules.

#include "kvif_fixture.h"

#include "books/kvif.h"
#include "data/transaction.h"

#include <set>
#include <thread>

namespace kovra::test {
namespace {

using books::KvifBoxes;
using books::KvifFilter;
using core::Currency;

// Reads a column of the dataset's current row as text, so stored and calculated fields can be
// compared in the same way.
QString field(const data::Dataset& ds, const char* name) { return ds.fieldByName(QLatin1String(name))->asString(); }

TEST_F(KvifTest, NumbersRunOverEveryDateOfTheYearAndAreTakenAgainAtTheSave)
{
    ASSERT_TRUE(addRow(QDate(2025, 3, 1), 5, QStringLiteral("F-1"), 100));
    // Each row reads as number, day and month, partner, invoice, amount with four decimals, then
    // VAT.
    EXPECT_EQ(rows(), (QStringList{"1 01.03 5 F-1 100.0000 0"}));

    // Rows of the year outside the shown window, and another kind, count as they stand.
    bookRow("vfd", 7, QDate(2025, 12, 30), 7, QStringLiteral("X"), 1);
    bookRow("ifd", 40, QDate(2025, 3, 1), 7, QStringLiteral("Y"), 1);
    // Neither the 40 of another kind nor the 90 of another year may lead the count: the expected 8
    // is one above 7, the highest vfd number of 2025, although that row is dated 30 December.
    bookRow("vfd", 90, QDate(2024, 3, 1), 7, QStringLiteral("Z"), 1, 0, {}, 2024);
    kvif->setShownYear(Godina);
    auto& q = kvif->Qkvif_dok;
    q.append();
    // The number is proposed as soon as the row is appended, before anything is saved.
    EXPECT_EQ(q.fieldByName(QStringLiteral("no"))->asInteger(), 8);
    // Another workstation saves number 8 while this row is open: the save takes 9.
    second()->exec(QStringLiteral("insert into kvif_dok (knig, client, godina, vid_knig, no, data)"
                                  " values (1,1,2025,'vfd',8,'2025-03-14')"));
    // The post must count again instead of trusting the proposed 8, which the other connection has
    // used by now.
    q.post();
    EXPECT_EQ(q.fieldByName(QStringLiteral("no"))->asInteger(), 9);
    // Checks the stored row too, since the field alone could show 9 while the table held something
    // else.
    EXPECT_EQ(scalar("select count(*) from kvif_dok where vid_knig='vfd' and godina=2025 and no=9").toInt(), 1);
}

TEST_F(KvifTest, TwoWorkstationsNumberingAtOnceNeverShareANumber)
{
    // Number and insert share one transaction, so the row that uses up a number is committed
    // together with the reading of it. Split in two, both threads could read the same highest
    // number. The kvif_dok_no key is handed to runTransaction as a race key.
    auto work = [](data::Connection* c, std::vector<int>* out) {
        for (int i = 0; i < 15; ++i)
            out->push_back(data::runTransaction(*c, [](data::Connection& t) {
                const int no = books::kvifNextNumber(t, 1, 1, 2025, QStringLiteral("vfd"));
                t.exec(data::Sql("insert into kvif_dok (knig, client, godina, vid_knig, no) values (1,1,2025,'vfd',?)",
                                 {no}));
                return no;
            }, {.raceKeys = {QStringLiteral("kvif_dok_no")}}));
    };
    // Each thread gets its own connection and its own result vector, so the threads meet in the
    // database and nowhere else.
    auto c1 = newConnection();
    auto c2 = newConnection();
    std::vector<int> n1, n2;
    std::thread t1(work, c1.get(), &n1);
    std::thread t2(work, c2.get(), &n2);
    t1.join();
    t2.join();
    // The set drops duplicates: 2 x 15 inserts must leave 30 distinct numbers, and a highest of 30
    // shows that no number was skipped when counting from 1.
    std::set<int> all(n1.begin(), n1.end());
    all.insert(n2.begin(), n2.end());
    EXPECT_EQ(all.size(), 30u);
    EXPECT_EQ(*all.rbegin(), 30);
}

// The clock is passed in as a value, so the half-day cases do not depend on when the test runs.
TEST_F(KvifTest, GuardsFollowTheRightTheBoxesAndTheRoundedAge)
{
    const data::Session s = dm1shell->session();
    const QDate today(2025, 3, 14);
    struct Case {
        const char* what;
        QTime time;       // the clock on `today`
        int daysBack;     // the row's date
        KvifBoxes boxes;  // nov, ponovi, postari
        bool may;
    };
    // The age runs from midnight of the row's date to the clock and is rounded to whole days. Up
    // to 7 the second box decides, above 7 the third. A row 7 days back at noon is 7.5 days old,
    // counts as 8 and so needs the older box.
    const Case cases[] = {
        {"6.5 days count as 6: newer", QTime(12, 0), 7 - 1, {false, true, false}, true},
        {"7 days: newer", QTime(0, 0), 7, {false, true, false}, true},
        {"7 days: not the older box", QTime(0, 0), 7, {false, false, true}, false},
        {"7.5 days count as 8: older", QTime(12, 0), 7, {false, false, true}, true},
        {"7.5 days: not the newer box", QTime(12, 0), 7, {false, true, false}, false},
        {"6.5 days: not the older box", QTime(12, 0), 6, {false, false, true}, false},
    };
    for (const Case& c : cases) {
        const QDateTime at(today, c.time);
        const QDate data = today.addDays(-c.daysBack);
        EXPECT_EQ(books::kvifMayChange(s, c.boxes, data, at), c.may) << c.what;
    }
    // Halves go to the even number: 6.5 becomes 6 but 7.5 becomes 8. Rounding halves up would give
    // 7 for the first.
    EXPECT_EQ(books::kvifAge(today.addDays(-6), QDateTime(today, QTime(12, 0))), 6);
    EXPECT_EQ(books::kvifAge(today.addDays(-7), QDateTime(today, QTime(12, 0))), 8);

    // Insert: "Може нов" and f13; without f13 nothing passes.
    EXPECT_TRUE(books::kvifMayInsert(s, {true, true, false}));
    // The two age boxes do not stand in for the first one when a row is inserted.
    EXPECT_FALSE(books::kvifMayInsert(s, {false, true, true}));
    // The session is fetched again after the right is withdrawn, because s was taken while f13 was
    // still set.
    setOne(users, "f13", 0);
    const data::Session without = dm1shell->session();
    EXPECT_FALSE(books::kvifMayInsert(without, {true, true, true}));
    // A row dated today with every box ticked is the easiest case to allow, so the missing right
    // alone explains the refusal.
    EXPECT_FALSE(books::kvifMayChange(without, {true, true, true}, today, QDateTime(today, QTime(9, 0))));

    // Through the book: refused silently, nothing written.
    EXPECT_FALSE(addRow(QDate(2025, 3, 14), 5, QStringLiteral("F"), 1));
    // The right comes back so that a row can be saved first; the refusals below then come from the
    // boxes.
    setOne(users, "f13", 1);
    ASSERT_TRUE(addRow(QDate(2025, 3, 1), 5, QStringLiteral("F"), 1));
    // With just the newer box ticked, the row of 1 March is too old. Both edit and remove have to
    // abort, and the one remaining row shows that the removal did not go through.
    kvif->boxes = {false, true, false};
    auto& q = kvif->Qkvif_dok;
    q.edit();
    EXPECT_TRUE(q.lastOperationAborted());
    q.remove();
    EXPECT_TRUE(q.lastOperationAborted());
    EXPECT_EQ(rows().size(), 1);
}

// The days past due are rounded, so a row due today turns from 0 to 1 around noon. An empty due
// date is taken as 30 December 1899, which gives 45730 days on 14 March 2025.
TEST_F(KvifTest, OverdueDaysTurnAtMiddayAndAnEmptyDueDateCountsFromDayZero)
{
    const QDate today(2025, 3, 14);
    EXPECT_EQ(books::kvifDenval(today, QDateTime(today, QTime(11, 59))), 0);
    EXPECT_EQ(books::kvifDenval(today, QDateTime(today, QTime(12, 1))), 1);
    EXPECT_EQ(books::kvifDenval(QDate(), QDateTime(today, QTime(9, 0))), QDate(1899, 12, 30).daysTo(today));

    // The book's calculated fields on a row due today, and the due date emptied.
    bookRow("vfd", 1, today, 5, QStringLiteral("F"), 118, 18, today);
    kvif->reread();
    auto& q = kvif->Qkvif_dok;
    // The fixture's clock is moved to 13:00 and the dataset refreshed, so that denval is
    // calculated again: about 0.54 of a day rounds to 1.
    now = QDateTime(today, QTime(13, 0));
    q.refresh();
    EXPECT_EQ(field(q, "denval"), QStringLiteral("1"));
    // The remainder is the amount less what is paid: 118 - 18 = 100.
    EXPECT_EQ(q.fieldByName(QStringLiteral("ostatok"))->asCurrency(), Currency::fromUnits(100));
    q.edit();
    q.fieldByName(QStringLiteral("valuta"))->clear();
    q.post();
    // Clearing the due date raises denval from 1 to about 45731, so the lower bound of 45000 is
    // enough to tell that the empty date was counted from day zero.
    EXPECT_GT(q.fieldByName(QStringLiteral("denval"))->asInteger(), 45000);
}

TEST_F(KvifTest, FilterBandsKeepTheRowsOfTheTickedBoxes)
{
    KvifFilter all;
    // Builds a filter with all bands off except those listed, by default for unpaid rows. Band
    // indexes are 0 not due, 1 for 1-7 days, 2 for 8-14, 3 for 15-30, 4 for 31-60 and 5 from 61
    // on.
    auto only = [](std::initializer_list<int> bands, bool paid = false, bool unpaid = true) {
        KvifFilter f;
        f.plateni = paid;
        f.neplateni = unpaid;
        f.bands.fill(false);
        for (int b : bands)
            f.bands[size_t(b)] = true;
        return f;
    };
    // A remainder above zero makes a row unpaid; the zero of Currency() makes it paid.
    const Currency open = Currency::fromUnits(10);
    struct Case {
        const char* what;
        KvifFilter f;
        Currency ostatok;
        int denval;
        bool keeps;
    };
    KvifFilter none = all;
    none.plateni = false;
    none.neplateni = false;
    // Bands apply to unpaid rows: the paid row at 90 days is kept with no band ticked, while an
    // unpaid one without a band is dropped. The other cases sit at or near the band edges.
    const Case cases[] = {
        {"both state boxes unticked: a paid row", none, Currency(), 0, false},
        {"both state boxes unticked: an unpaid row", none, open, 3, false},
        {"paid box keeps a paid row", only({}, true, false), Currency(), 90, true},
        {"unpaid without a band", only({}), open, 3, false},
        {"not due", only({0}), open, 0, true},
        {"1-7 from day 1", only({1}), open, 1, true},
        {"1-7 ends at 7", only({1}), open, 8, false},
        {"8-14", only({2}), open, 14, true},
        {"15-30", only({3}), open, 30, true},
        {"31 days is 30-60, not 15-30", only({3}), open, 31, false},
        {"30-60 keeps 60", only({4}), open, 60, true},
        {"60+ does not keep 60", only({5}), open, 60, false},
        {"60+ keeps 61", only({5}), open, 61, true},
        {"30-60 does not keep 61", only({4}), open, 61, false},
    };
    // Month 3 and partner 5 are the same throughout, and these filters restrict neither, so state
    // and band decide.
    for (const Case& c : cases)
        EXPECT_EQ(c.f.keeps(3, 5, c.ostatok, c.denval), c.keeps) << c.what;

    // Months and partner, read as numbers; "0" and empty add no partner condition.
    KvifFilter f;
    // The reader returns nothing on success and a message on failure, hence the EXPECT_FALSE. The
    // months are an inclusive range, here 2 to 3.
    EXPECT_FALSE(books::kvifReadFilterBoxes(QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("0"), f));
    EXPECT_EQ(f.firma, 0);
    EXPECT_TRUE(f.keeps(2, 7, Currency(), 0));
    EXPECT_FALSE(f.keeps(4, 7, Currency(), 0));
    EXPECT_FALSE(books::kvifReadFilterBoxes(QStringLiteral("1"), QStringLiteral("12"), QString(), f));
    EXPECT_EQ(f.firma, 0);
    EXPECT_FALSE(books::kvifReadFilterBoxes(QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("7"), f));
    EXPECT_FALSE(f.keeps(2, 5, Currency(), 0));
    EXPECT_TRUE(f.keeps(2, 7, Currency(), 0));
    // A box that is not a number is named; the filter stays as it was.
    const auto bad = books::kvifReadFilterBoxes(QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("7 or 1"), f);
    // Text that merely begins with a number is refused as a whole. The message names the partner
    // box, and firma keeps the 7 of the call before.
    ASSERT_TRUE(bad);
    EXPECT_TRUE(bad->contains(QStringLiteral("Фирма")));
    EXPECT_EQ(f.firma, 7);
}

TEST_F(KvifTest, FilterReadsTheDateWindowAndTotalsWholeUnits)
{
    // Overdue by 70, 40 and 5 days, one paid, one of another partner, one outside the dates.
    bookRow("vfd", 1, QDate(2025, 1, 3), 5, QStringLiteral("A"), 100.4, 0, QDate(2025, 1, 3));
    // Paid 0.6 of 200.6 leaves exactly 200, while the amount rounds to 201 and the payment to 1.
    bookRow("vfd", 2, QDate(2025, 2, 2), 5, QStringLiteral("B"), 200.6, 0.6, QDate(2025, 2, 2));
    bookRow("vfd", 3, QDate(2025, 3, 9), 7, QStringLiteral("C"), 50.5, 0, QDate(2025, 3, 9));
    bookRow("vfd", 4, QDate(2025, 3, 1), 5, QStringLiteral("D"), 80, 80, QDate(2025, 3, 1));
    bookRow("vfd", 5, QDate(2024, 12, 1), 5, QStringLiteral("E"), 10, 0, QDate(2024, 12, 1));
    kvif->reread();
    EXPECT_EQ(kvif->Qkvif_dok.recordCount(), 5);   // five years either side of the book's year

    KvifFilter f;
    // Row C, 5 days overdue, falls outside these bands. Row D is paid and passes through the
    // default state boxes, whatever its days.
    f.bands = {false, false, false, false, true, true};   // 30-60, 60+
    books::KvifTotals t = kvif->applyFilter(f, QDate(2025, 1, 1), QDate(2025, 12, 31));
    QStringList shown;
    for (int r = 0; r < kvif->Qkvif_dok.rowCount(); ++r)
        shown << kvif->Qkvif_dok.displayTextAt(r, kvif->Qkvif_dok.fieldByName(QStringLiteral("faktura"))->index());
    EXPECT_EQ(shown, (QStringList{"A", "B", "D"}));
    // Each row rounded before adding: 100 + 201 + 80 (not 381.0), paid 0 + 1 + 80, remainder 100 + 200 + 0.
    EXPECT_EQ(t.iznos, Currency::fromUnits(381));
    EXPECT_EQ(t.plateno, Currency::fromUnits(81));
    EXPECT_EQ(t.ostatok, Currency::fromUnits(300));

    // The dates narrow the rows read; "O" brings the whole window back.
    t = kvif->applyFilter(KvifFilter{}, QDate(2025, 3, 1), QDate(2025, 3, 31));
    EXPECT_EQ(kvif->Qkvif_dok.recordCount(), 2);
    // C's 50.5 rounds to the even 50, plus 80 makes 130; rounding halves up would give 131.
    EXPECT_EQ(t.iznos, Currency::fromUnits(130));
    kvif->clearFilter();
    EXPECT_FALSE(kvif->filterOn());
    EXPECT_EQ(kvif->Qkvif_dok.recordCount(), 5);
}

TEST_F(KvifTest, RememberedCurrencyFollowsOnlyRowsSavedWithAnInvoice)
{
    ASSERT_TRUE(addRow(QDate(2025, 3, 1), 5, QStringLiteral("F-1"), 100, QStringLiteral("€")));
    // This row has no invoice number, so its $ must not replace the remembered € of the row
    // before.
    ASSERT_TRUE(addRow(QDate(2025, 3, 2), 5, QString(), 10, QStringLiteral("$")));
    auto& q = kvif->Qkvif_dok;
    q.append();
    EXPECT_EQ(field(q, "svaluta"), QStringLiteral("€"));
    // The appended row is dropped unsaved, so that the next append starts afresh.
    q.cancel();
    kvif->clearRememberedCurrency();
    q.append();
    EXPECT_EQ(field(q, "svaluta"), QString());
    q.cancel();
}

TEST_F(KvifTest, FieldRulesAndTheDuplicateInvoiceWarning)
{
    int warnings = 0;
    kvif->onDuplicateInvoice = [&] { ++warnings; };
    ASSERT_TRUE(addRow(QDate(2025, 2, 10), 5, QStringLiteral("F-9"), 100));
    auto& q = kvif->Qkvif_dok;
    // The due date equals the invoice date, the month comes from that date, and cfirma joins book,
    // client and partner with #.
    EXPECT_EQ(q.fieldByName(QStringLiteral("valuta"))->asDate(), QDate(2025, 2, 10));
    EXPECT_EQ(field(q, "mes"), QStringLiteral("2"));
    EXPECT_EQ(field(q, "cfirma"), QStringLiteral("1#1#5"));
    EXPECT_EQ(field(q, "fir_ime"), QStringLiteral("Алфа ДОО"));
    EXPECT_EQ(field(q, "user_id"), QStringLiteral("op1"));
    EXPECT_EQ(warnings, 0);

    // The same invoice of the same partner, even of another month: warned, still saved.
    ASSERT_TRUE(addRow(QDate(2025, 3, 10), 5, QStringLiteral("F-9"), 100));
    EXPECT_EQ(warnings, 1);
    // Qkvif_f2 holds the earlier row that the new one collides with.
    EXPECT_EQ(kvif->Qkvif_f2.recordCount(), 1);
    EXPECT_EQ(rows().size(), 2);
    // Another partner's invoice of that number is no duplicate.
    ASSERT_TRUE(addRow(QDate(2025, 3, 10), 7, QStringLiteral("F-9"), 100));
    EXPECT_EQ(warnings, 1);
}

} // namespace
} // namespace kovra::test
