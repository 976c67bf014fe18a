/*
 * Exercises the cash book against the real test database, from currency and kind codes through
 * sheets and entries to numbering, totals and posting. A book is bound to a connection, a session
 * year and a currency; saving an entry writes the stored amount, id and number back into the
 * caller's Entry, and the sheet totals are then read afresh. Receipts carry their number in tem1
 * and payments in tem2, with zero for no number. Numbers and opening balances depend on earlier
 * sheets, so the order of saves, recalculations and voucher changes inside a test matters.
 */
#include "money_fixture.h"

#include "data/guard.h"
#include "shell/dm1shell.h"

using namespace kovra;
using core::Currency;
using money::CashBook;
using money::Entry;
using money::MoneyError;
using money::MoneyRegisters;

namespace {

class CashBookTest : public test::MoneyTestBase {
protected:
    // Dereferences the optional that sheet() returns, so the sheet must already exist. Day 0
    // stands for the sheet of the whole month.
    static int sheetId(CashBook& b, int mes, int den = 0) { return b.sheet(mes, den)->id; }
    // Gives one number per entry in the order entries() returns them. An entry of the other side
    // shows up as 0 instead of being dropped, so the expected lists check position as well as
    // number.
    static QList<int> numbers(CashBook& b, int sheet, bool receipts)
    {
        QList<int> out;
        for (const Entry& e : b.entries(sheet))
            out << (receipts ? e.tem1 : e.tem2);
        return out;
    }
};

// ---------------------------------------------------------------- registers

TEST_F(CashBookTest, CodesAreStoredOnLatinKeysInCapitals)
{
    // Cyrillic letters go to the Latin letters on the same keys, blanks at the ends are cut and
    // the result is capitalised. "Чф" becomes "CF", so this is no phonetic spelling.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"еур", "EUR"}, {" usd ", "USD"}, {"Чф", "CF"}, {"den", "DEN"}};
    for (const auto& c : cases)
        EXPECT_EQ(money::normalisedCode(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored)) << c.typed;

    MoneyRegisters reg(test::db(), session());
    // The same rule must hold on the way into the tables, so the codes are read back with plain
    // SQL. The digit in "пр1" passes through and gives "PR1".
    reg.addCurrency(QStringLiteral("еур"));
    reg.addKind(QStringLiteral("пр1"), QStringLiteral("Прием"), QStringLiteral("1020"), QStringLiteral("7400"), 1);
    EXPECT_EQ(test::db().scalar(QStringLiteral("SELECT dev FROM devizi WHERE knig=1001")).toString(), QStringLiteral("EUR"));
    EXPECT_EQ(test::db().scalar(QStringLiteral("SELECT vid_tros FROM bl_vidtros WHERE knig=1001")).toString(),
              QStringLiteral("PR1"));
}

TEST_F(CashBookTest, TheDenarIsMadeOnceOnFirstOpening)
{
    MoneyRegisters reg(test::db(), session());
    reg.ensureDenar();
    // The second call finds the row and must leave it alone; a plain insert would make the count
    // 2.
    reg.ensureDenar();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM devizi WHERE knig=1001 AND dev='DEN'")), 1);
}

TEST_F(CashBookTest, ARateOfOneYearIsFoundForTheNextYear)
{
    // The rate is entered in a 2023 session and looked up for a 2024 date, so the lookup has to go
    // by date and not by the year stored with the row. One day before the rate starts, 19
    // December, the answer is a zero Currency.
    MoneyRegisters(test::db(), session(2023)).addRate(QStringLiteral("EUR"), QDate(2023, 12, 20), Currency::fromDouble(61.5));
    EXPECT_EQ(test::db().scalar(QStringLiteral("SELECT godina FROM kursnalista WHERE knig=1001")).toInt(), 2023);
    shell::Dm1Shell shell;
    EXPECT_EQ(shell.exchangeRates().ownRate(Knig, QStringLiteral("EUR"), QDate(2024, 2, 1)), Currency::fromDouble(61.5));
    EXPECT_EQ(shell.exchangeRates().ownRate(Knig, QStringLiteral("EUR"), QDate(2023, 12, 19)), Currency());
}

// ---------------------------------------------------------------- sheets

TEST_F(CashBookTest, MonthSheetsAreMadeOncePerCurrencyAndNoneWithoutOne)
{
    book();
    book();
    book(QStringLiteral("EUR"));
    // A book with an empty currency must add no sheets. The total of 24 further down, 12 for DEN
    // and 12 for EUR, proves it, and also that the repeated DEN opening added nothing.
    CashBook(test::db(), session(), QString()).ensureMonthSheets();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bl_mesec WHERE dev='DEN' AND den=0")), 12);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bl_mesec WHERE dev='EUR'")), 12);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bl_mesec")), 24);
    EXPECT_EQ(book().sheet(3, 0)->data1, QDate(2024, 3, 1));
}

TEST_F(CashBookTest, TheDayBoxRefusesDaysOutsideTheMonth)
{
    CashBook b = book();
    // 2024 is a leap year, so 29 February passes and the 30th does not. 15 March stands twice on
    // purpose: the second call must return the existing sheet, which leaves two day sheets after
    // three accepted calls.
    const struct {
        int mes, den;
        bool ok;
    } cases[] = {{2, 29, true}, {2, 30, false}, {4, 31, false}, {3, -1, false}, {3, 15, true}, {3, 15, true}};
    for (const auto& c : cases) {
        if (c.ok) {
            EXPECT_EQ(b.daySheet(c.mes, c.den).den, c.den);
        } else {
            EXPECT_THROW(b.daySheet(c.mes, c.den), MoneyError) << c.mes << "/" << c.den;
        }
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bl_mesec WHERE den>0")), 2);
}

// ---------------------------------------------------------------- entries

TEST_F(CashBookTest, AmountsAndDatesFollowTheBook)
{
    // Denar amounts are rounded to whole units with halves going to the even neighbour: 10.50
    // gives 10 but 11.50 gives 12. A EUR book keeps the decimals, here up to four places.
    const struct {
        const char* dev;
        double typed;
        const char* stored;
    } cases[] = {{"DEN", 10.50, "10"}, {"DEN", 11.50, "12"}, {"DEN", 10.49, "10"}, {"EUR", 10.5, "10.5"},
                 {"EUR", 0.1234, "0.1234"}};
    for (const auto& c : cases) {
        CashBook b = book(QString::fromLatin1(c.dev));
        // The date is typed with the year 2021 while the session works in 2024. The save keeps day
        // and month and puts the book's year in, so the row reads 15.03.2024.
        Entry e = entry(3, QDate(2021, 3, 15), c.typed, 0);
        b.saveEntry(e, true);
        // The amount is printed with four decimals, then trailing zeros and a bare point are cut:
        // "10.0000" becomes "10" and "10.5000" becomes "10.5". The check reads the caller's Entry,
        // which saveEntry has updated with the rounded amount.
        EXPECT_EQ(e.vlez.toString(4).remove(QRegularExpression(QStringLiteral("\\.?0+$"))), QString::fromLatin1(c.stored))
            << c.dev << " " << c.typed;
        EXPECT_EQ(b.entry(e.id).vlez, e.vlez);
        EXPECT_EQ(b.entry(e.id).data, QDate(2024, 3, 15));
    }
}

TEST_F(CashBookTest, AKindGivesItsCounterAccount)
{
    // Both kinds name 1020 on one side. With type 1 the counter account is the second one, 7400;
    // with type 2 it is the first, 4100.
    MoneyRegisters reg(test::db(), session());
    reg.addKind(QStringLiteral("P"), QStringLiteral("Прием"), QStringLiteral("1020"), QStringLiteral("7400"), 1);
    reg.addKind(QStringLiteral("I"), QStringLiteral("Исплата"), QStringLiteral("4100"), QStringLiteral("1020"), 2);
    CashBook b = book();
    const struct {
        const char* kind;
        const char* konto;
    } cases[] = {{"P", "7400"}, {"I", "4100"}, {"NEMA", "2200"}, {"", "2200"}};
    for (const auto& c : cases) {
        // The entry starts with 2200 typed in. An unknown or empty kind must leave that account as
        // it is and not blank it.
        Entry e = entry(3, QDate(2024, 3, 1), 100, 0, QStringLiteral("2200"));
        e.vid_tros = QString::fromLatin1(c.kind);
        b.kindChanged(e);
        EXPECT_EQ(e.konto, QString::fromLatin1(c.konto)) << c.kind;
    }
}

TEST_F(CashBookTest, ReceiptsAndPaymentsAreNumberedApartAndClearingAnAmountClearsItsNumber)
{
    CashBook b = book();
    Entry r1 = entry(3, QDate(2024, 3, 1), 100, 0);
    Entry r2 = entry(3, QDate(2024, 3, 2), 50, 0);
    Entry p1 = entry(3, QDate(2024, 3, 3), 0, 30);
    Entry r3 = entry(3, QDate(2024, 3, 4), 0.4, 0);   // rounds to nothing: no number
    for (Entry* e : {&r1, &r2, &p1, &r3})
        b.saveEntry(*e, true);
    // Two receipts take 1 and 2, and the payment starts its own series at 1. The receipt of 0.4 is
    // stored as zero and so uses up no number on either side.
    EXPECT_EQ(QList<int>({r1.tem1, r2.tem1, p1.tem1, r3.tem1}), QList<int>({1, 2, 0, 0}));
    EXPECT_EQ(QList<int>({r1.tem2, r2.tem2, p1.tem2, r3.tem2}), QList<int>({0, 0, 1, 0}));

    // Clearing the amount drops the entry's number to 0, while the row itself stays in the book.
    r2.vlez = Currency();
    b.saveEntry(r2, true);
    EXPECT_EQ(b.entry(r2.id).tem1, 0);
    // An unchanged amount keeps its number.
    r1.opis = QStringLiteral("друго");
    b.saveEntry(r1, true);
    EXPECT_EQ(b.entry(r1.id).tem1, 1);

    // The sheet is read again after the saves. The cleared receipt and the one rounded to zero add
    // nothing, so 100 in and 30 out leave 70.
    const money::Sheet s = *b.sheet(3, 0);
    EXPECT_EQ(s.vlez, Currency::fromUnits(100));
    EXPECT_EQ(s.izlez, Currency::fromUnits(30));
    EXPECT_EQ(s.sostojba, Currency::fromUnits(70));
}

// A second workstation's receipt saved but not yet committed holds the
// book: a save of the same book waits for it and numbers after it; the book
// of another currency goes on meanwhile.
TEST_F(CashBookTest, ASaveWaitsForAnOpenSaveOfTheSameBookOnly)
{
    CashBook den = book();
    CashBook eur = book(QStringLiteral("EUR"));
    Entry first = entry(3, QDate(2024, 3, 1), 100, 0);
    den.saveEntry(first, true);
    auto other = test::newConnection();
    // The second connection keeps its transaction open after the save below, so its receipt has
    // number 2 but is not yet visible to the first connection.
    other->begin();
    Entry theirs = entry(3, QDate(2024, 3, 2), 50, 0);
    CashBook(*other, session(), QStringLiteral("DEN")).saveEntry(theirs, true);
    Entry euro = entry(3, QDate(2024, 3, 2), 10, 0);
    Entry mine = entry(3, QDate(2024, 3, 2), 70, 0);
    // The EUR save runs first and must finish without waiting. The count of 1 right after it shows
    // that the other DEN receipt is still uncommitted. Only the DEN save then waits, and it can
    // number correctly only once the other transaction has ended.
    test::commitOnceWaiting(*other, test::db(), [&] {
        eur.saveEntry(euro, true);
        EXPECT_EQ(count(QStringLiteral("select count(*) from bl_dnevnik where dev='DEN'")), 1);
        den.saveEntry(mine, true);
    });
    // The DEN receipts take 1, 2 and 3 across both connections. The EUR book has its own series
    // and starts at 1.
    EXPECT_EQ(QList<int>({first.tem1, theirs.tem1, mine.tem1, euro.tem1}), QList<int>({1, 2, 3, 1}));
    // The total includes the receipt from the other connection: 100 + 50 + 70.
    EXPECT_EQ(den.sheet(3, 0)->vlez, Currency::fromUnits(220));
}

TEST_F(CashBookTest, ANewYearStartsAtNumberOneAndBringsEveryEarlierBalance)
{
    // The 2023 movements lie in two different months, 1000 in and 300 out, so the balance carried
    // into 2024 must be summed over the year and come to 700.
    CashBook old = book(QStringLiteral("DEN"), session(2023));
    Entry a = entry(5, QDate(2023, 5, 1), 1000, 0);
    Entry b2 = entry(11, QDate(2023, 11, 1), 0, 300);
    old.saveEntry(a, true);
    old.saveEntry(b2, true);
    // A EUR receipt of 77 in the same year must stay out of the denar balance; if currencies were
    // mixed, the opening balance would be 777.
    CashBook eur = book(QStringLiteral("EUR"), session(2023));
    Entry other = entry(5, QDate(2023, 5, 1), 77, 0);
    eur.saveEntry(other, true);

    CashBook b = book();
    Entry r = entry(1, QDate(2024, 1, 5), 10, 0);
    Entry p = entry(1, QDate(2024, 1, 6), 0, 5);
    b.saveEntry(r, true);
    b.saveEntry(p, true);
    EXPECT_EQ(r.tem1, 1);
    EXPECT_EQ(p.tem2, 1);
    // Recalculating January brings in the 700 from 2023 as the opening balance. With 10 in and 5
    // out the sheet closes at 705.
    b.recalculate(sheetId(b, 1));
    const money::Sheet s = *b.sheet(1, 0);
    EXPECT_EQ(s.prethodna, Currency::fromUnits(700));
    EXPECT_EQ(s.sostojba, Currency::fromUnits(705));
}

TEST_F(CashBookTest, WithoutAutocalcNumbersWaitForTheRecalculation)
{
    CashBook b = book();
    // February is saved with automatic calculation, so it already holds receipt 1 and payment 1
    // and a balance of 60 for March to continue from.
    Entry e1 = entry(2, QDate(2024, 2, 1), 100, 0);
    Entry e2 = entry(2, QDate(2024, 2, 2), 0, 40);
    b.saveEntry(e1, true);
    b.saveEntry(e2, true);
    // The March entries are saved out of date order and without calculation. This separates the
    // order of saving from the order of dates, which decides the numbers later.
    Entry later[] = {entry(3, QDate(2024, 3, 9), 5, 0), entry(3, QDate(2024, 3, 2), 0, 6), entry(3, QDate(2024, 3, 5), 7, 0)};
    for (Entry& e : later)
        b.saveEntry(e, false);
    EXPECT_EQ(numbers(b, sheetId(b, 3), true), QList<int>({0, 0, 0}));
    // Recalculation numbers March on from February: the payment gets 2, the receipts 2 and 3. The
    // opening balance becomes 100 - 40 = 60.
    b.recalculate(sheetId(b, 3));
    // In date order: the payment of the 2nd, the receipts of the 5th and 9th.
    EXPECT_EQ(numbers(b, sheetId(b, 3), true), QList<int>({0, 2, 3}));
    EXPECT_EQ(numbers(b, sheetId(b, 3), false), QList<int>({2, 0, 0}));
    EXPECT_EQ(b.sheet(3, 0)->prethodna, Currency::fromUnits(60));
}

TEST_F(CashBookTest, ATypedVoucherNumberLocksTheSheetAndXUnlocksTheMonth)
{
    CashBook b = book();
    Entry e = entry(4, QDate(2024, 4, 1), 100, 0);
    b.saveEntry(e, true);
    const int month = sheetId(b, 4);
    const int day = b.daySheet(4, 10).id;
    const int may = sheetId(b, 5);
    // The same voucher number goes on the April month sheet, one April day sheet and May. Removing
    // it from April can then show how far the removal reaches.
    b.setVoucher(month, QStringLiteral("10-0001"));
    b.setVoucher(day, QStringLiteral("10-0001"));
    b.setVoucher(may, QStringLiteral("10-0001"));

    Entry changed = e;
    changed.vlez = Currency::fromUnits(500);
    Entry added = entry(4, QDate(2024, 4, 2), 9, 0);
    // Each of the three ways to alter entries, change, add and delete, must throw a MoneyError
    // marked silent. A write that returns normally reaches ADD_FAILURE, and another exception type
    // also fails the test.
    const std::function<void()> refused[] = {[&] { b.saveEntry(changed, true); }, [&] { b.saveEntry(added, true); },
                                             [&] { b.removeEntry(e.id); }};
    for (const auto& write : refused) {
        try {
            write();
            ADD_FAILURE() << "a posted sheet took a change";
        } catch (const MoneyError& err) {
            EXPECT_TRUE(err.silent());
        }
    }
    EXPECT_EQ(b.entry(e.id).vlez, Currency::fromUnits(100));
    EXPECT_FALSE(b.mayChangeEntries(*b.sheet(4, 0)));

    // "X" needs the right that may type a voucher number.
    CashBook cashier(test::db(), session(Godina, {"f05"}), QStringLiteral("DEN"));
    EXPECT_THROW(cashier.removeVoucher(month), data::Refused);
    EXPECT_EQ(b.sheet(4, 0)->nalog, QStringLiteral("10-0001"));

    // Removing the voucher from the month sheet also frees the sheet of 10 April, which was posted
    // separately.
    b.removeVoucher(month);
    EXPECT_EQ(b.sheet(4, 0)->nalog, QString());
    EXPECT_EQ(b.sheet(4, 10)->nalog, QString());
    EXPECT_EQ(b.sheet(5, 0)->nalog, QStringLiteral("10-0001"));   // another month keeps it
    // This is the very change refused earlier; it goes through once the month is free. The refused
    // extra entry of 9 was never stored, so the total is exactly 500.
    b.saveEntry(changed, true);
    EXPECT_EQ(b.sheet(4, 0)->vlez, Currency::fromUnits(500));
}

TEST_F(CashBookTest, RenumberingSkipsPostedSheetsAndContinuesAfterThem)
{
    CashBook b = book();
    // Each month gets one receipt of 10 and one payment of 3, which leaves 7. Receipts and
    // payments are each numbered 1 to 3 over the three months.
    for (int mes : {1, 2, 3}) {
        Entry r = entry(mes, QDate(2024, mes, 1), 10, 0);
        Entry p = entry(mes, QDate(2024, mes, 2), 0, 3);
        b.saveEntry(r, true);
        b.saveEntry(p, true);
    }
    // Numbers out of order in January and March; February is posted with
    // numbers of its own.
    test::db().exec(QStringLiteral("UPDATE bl_dnevnik SET tem1=tem1+40 WHERE mes IN (1,3) AND tem1>0"));
    // February gets number 9 by direct SQL before its voucher is set, so the posted sheet holds a
    // number that renumbering would change if it touched the sheet.
    test::db().exec(QStringLiteral("UPDATE bl_dnevnik SET tem1=9 WHERE mes=2 AND tem1>0"));
    b.setVoucher(sheetId(b, 2), QStringLiteral("10-0002"));

    // January starts again at 1, posted February keeps 9, and March goes on with 10. The payments
    // were in order, so March keeps payment 3. March opens with twice 7, that is 14.
    b.renumberYear();
    EXPECT_EQ(numbers(b, sheetId(b, 1), true), QList<int>({1, 0}));
    EXPECT_EQ(numbers(b, sheetId(b, 2), true), QList<int>({9, 0}));
    EXPECT_EQ(numbers(b, sheetId(b, 3), true), QList<int>({10, 0}));
    EXPECT_EQ(numbers(b, sheetId(b, 3), false), QList<int>({0, 3}));
    EXPECT_EQ(b.sheet(3, 0)->prethodna, Currency::fromUnits(14));
}

TEST_F(CashBookTest, ADeleteUpdatesTheTotals)
{
    CashBook b = book();
    Entry a = entry(6, QDate(2024, 6, 1), 100, 0);
    Entry c = entry(6, QDate(2024, 6, 2), 0, 40);
    b.saveEntry(a, true);
    b.saveEntry(c, true);
    // Nothing is recalculated by hand after the removal: the 40 paid out must leave the totals
    // through removeEntry itself.
    b.removeEntry(c.id);
    const money::Sheet s = *b.sheet(6, 0);
    EXPECT_EQ(s.izlez, Currency());
    EXPECT_EQ(s.sostojba, Currency::fromUnits(100));
}

TEST_F(CashBookTest, ASheetIsDeletedOnlyWithTheWholeDocumentPermissionAndNeverWhenPosted)
{
    CashBook b = book();
    Entry a = entry(7, QDate(2024, 7, 1), 100, 0);
    b.saveEntry(a, true);
    const int july = sheetId(b, 7);
    // The second argument tells whether the user may delete whole documents. Without it the
    // refusal carries a message for the user, whose text is compared exactly.
    try {
        b.deleteSheet(july, false);
        ADD_FAILURE() << "deleted without the permission";
    } catch (const MoneyError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Потребна е дозвола за бришење на цел документ"));
    }
    b.setVoucher(july, QStringLiteral("10-0003"));
    // Even with the permission a posted sheet stays, and so does its entry. The voucher must be
    // removed first.
    EXPECT_THROW(b.deleteSheet(july, true), MoneyError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bl_dnevnik WHERE mes=7")), 1);
    b.removeVoucher(july);
    // Deleting takes the entries along with the sheet, and sheet() then returns an empty optional.
    b.deleteSheet(july, true);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bl_dnevnik WHERE mes=7")), 0);
    EXPECT_FALSE(b.sheet(7, 0).has_value());
    // The log text is made of the book's currency, the month and the day, with 0 for the month
    // sheet. Two such rows are expected by the end.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM log_file WHERE opis='DEN 7 0'")), 2);
}

TEST_F(CashBookTest, AViewOnlySessionAnOperatorWithoutTheCashRightOrALockedYearWritesNothing)
{
    // The book and its one entry are made first with full rights, so that every refused write
    // below has something real to act on.
    CashBook opened = book();
    Entry typed = entry(3, QDate(2024, 3, 1), 100, 0);
    opened.saveEntry(typed, true);
    data::Session viewOnly = session();
    viewOnly.viewOnly = true;
    const struct {
        const char* what;
        data::Session session;
        bool lockYear;   // by another workstation, after this one opened the year
    } cases[] = {
        {"view-only", viewOnly, false},
        {"without the cash right", session(Godina, {"f01"}), false},
        {"year locked meanwhile", session(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The year's flag is set through a separate connection, after the year was opened here.
        // The last case thus passes only if each write looks at the flag in the database and not
        // at what was known on opening. The first two cases set it to 0.
        test::newConnection()->exec("UPDATE aktivni SET zk=? WHERE knig=? AND client=? AND godina=?",
                                    {c.lockYear ? 1 : 0, Knig, Client, Godina});
        // The book is built directly with the case's session. Reading the entry through it must
        // still work; only the writes are barred.
        CashBook b(test::db(), c.session, QStringLiteral("DEN"));
        Entry added = entry(3, QDate(2024, 3, 2), 100, 0);
        Entry changed = b.entry(typed.id);
        changed.vlez = Currency::fromUnits(7);
        // The list covers the writes that change entries as well as those that make, recalculate
        // or delete a sheet. Each one must throw data::Refused.
        const std::function<void()> writes[] = {
            [&] { b.saveEntry(added, true); },      [&] { b.saveEntry(changed, true); },
            [&] { b.removeEntry(typed.id); },       [&] { b.daySheet(3, 5); },
            [&] { b.recalculate(sheetId(b, 3)); },  [&] { b.deleteSheet(sheetId(b, 3), true); },
        };
        for (const auto& write : writes)
            EXPECT_THROW(write(), data::Refused);
    }
    // An exception alone would not prove that nothing was stored, so the rows are checked too: one
    // entry, still 100, and no sheet for 5 March.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bl_dnevnik")), 1);
    EXPECT_EQ(opened.entry(typed.id).vlez, Currency::fromUnits(100));
    EXPECT_FALSE(opened.sheet(3, 5).has_value());
}

} // namespace
