/*
 * Drives the journal data module against a database: voucher headers in Qgkniga2, their lines in
 * Qgkniga, and the rules that number, complete, refuse, batch, delete and repair them. Posted
 * lines and headers first wait in a cache, and applyLines or applyCommit writes them, so a test
 * often compares what the dataset shows with what other() reads from the server. Locks, rights and
 * client options are switched in the tables with setOne or plain SQL just before the step that
 * must notice them. Many expected values rest on the session being group 1, subgroup 10, year
 * 2025.
 */
#include "ledger/ledger_journal_fixture.h"

#include "data/guard.h"
#include "data/schema.h"

#include <QFile>

namespace kovra::test {
namespace {

using ledger::Dm1Journal;

// The three readers take plain char names through QLatin1String, so a field name passed to them
// must stay within Latin-1.
QString S(const data::Dataset& ds, const char* f) { return ds.fieldByName(QLatin1String(f))->asString(); }
double D(const data::Dataset& ds, const char* f) { return ds.fieldByName(QLatin1String(f))->asFloat(); }
int I(const data::Dataset& ds, const char* f) { return ds.fieldByName(QLatin1String(f))->asInteger(); }

// ------------------------------------------------------------ data model

TEST_F(JournalTest, EncodeDate2MakesValidDatesInTheYear)
{
    struct Case { int y, m, d; QDate want; };
    // Parts out of range are pulled to the nearest valid one: month 0 and day 0 become 1, month 13
    // becomes 12, and 31 February becomes the 28th. A year of -1 gives 2025, while 2023 and 2024
    // are kept.
    for (const Case& c : {Case{-1, 0, 0, QDate(2025, 1, 1)}, Case{2023, 2, 31, QDate(2023, 2, 28)},
                          Case{2024, 13, 5, QDate(2024, 12, 5)}, Case{2024, 2, 29, QDate(2024, 2, 29)},
                          Case{2025, 4, 31, QDate(2025, 4, 30)}})
        EXPECT_EQ(dm->encodedate2(c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;
}

TEST_F(JournalTest, SubgroupCodeTakesTheGroupDigitAndKeyForm)
{
    auto& q = dm->Qgkniga3;
    struct Case { QString typed, stored; };
    // The group digit 1 is put in front only when the code does not start with it: 5 becomes 15,
    // but 12 stays 12. An empty code becomes the digit alone, and the Cyrillic letter turns into a
    // Latin capital.
    for (const Case& c : {Case{"5", "15"}, Case{"", "1"}, Case{"1ф", "1F"}, Case{"12", "12"}}) {
        q.append();
        q.fieldByName(QStringLiteral("opis_podgr"))->setAsString(QStringLiteral("x"));
        q.fieldByName(QStringLiteral("podgrupa_kn"))->setAsString(c.typed);
        EXPECT_EQ(S(q, "podgrupa_kn"), c.stored) << c.typed.toStdString();
        // Cancelling leaves no row behind, so the next case starts from a fresh append.
        q.cancel();
    }
}

TEST_F(JournalTest, NewHeaderTakesTheSessionScope)
{
    ASSERT_EQ(newVoucher(QStringLiteral("0001")), QStringLiteral("0001"));
    // Each key extends the one before: 1#1#2025, then #10, then #10-0001. concat_ws skips NULL
    // columns, so a field left NULL would shorten the string and fail the comparison.
    const QString row = other(QStringLiteral("select concat_ws('|',knig,client,godina,podgrupa_kn,nnalog,nalog,kcg,kcgp,"
                                             "kcgpn,kn_kgr,kn_fgr,user_id,data_kn,zk,f_devizi) from gkniga2"))
                            .toString();
    EXPECT_EQ(row, QStringLiteral("1|1|2025|10|0001|10-0001|1#1#2025|1#1#2025#10|1#1#2025#10#10-0001|1#000|1#1|op1|"
                                  "2025-03-14|0|0"));
}

TEST_F(JournalTest, VoucherDateIsForcedIntoTheSessionYear)
{
    newVoucher(QStringLiteral("0001"));
    auto& h = dm->Qgkniga2;
    h.edit();
    // The correction happens as the field is set, before the post. Only the year changes, except
    // that 29 February 2024 has no counterpart in 2025 and becomes the 28th.
    h.fieldByName(QStringLiteral("data_kn"))->setAsDate(QDate(2023, 3, 15));
    EXPECT_EQ(h.fieldByName(QStringLiteral("data_kn"))->asDate(), QDate(2025, 3, 15));
    h.fieldByName(QStringLiteral("data_kn"))->setAsDate(QDate(2024, 2, 29));
    EXPECT_EQ(h.fieldByName(QStringLiteral("data_kn"))->asDate(), QDate(2025, 2, 28));
    h.post();
}

TEST_F(JournalTest, NumberingProposesTheNextNumberOrTheEmptyLastOne)
{
    // Starts as true so that the false expected below must have been written by the call.
    bool lastEmpty = true;
    EXPECT_EQ(dm->nextVoucherNumber(&lastEmpty), 1);
    EXPECT_FALSE(lastEmpty);

    newVoucher(QStringLiteral("0001"));
    // A voucher without lines still counts as unused, so its own number is proposed again instead
    // of 2.
    EXPECT_EQ(dm->nextVoucherNumber(&lastEmpty), 1);   // no lines yet
    EXPECT_TRUE(lastEmpty);

    dm->locateVoucher(QStringLiteral("10-0001"));
    dm->Qgkniga.append();
    dm->Qgkniga.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("без конто"));
    dm->Qgkniga.post();
    EXPECT_EQ(dm->nextVoucherNumber(&lastEmpty), 1);   // one line without an account
    EXPECT_TRUE(lastEmpty);

    dm->locateVoucher(QStringLiteral("10-0001"));
    // The first line with an account makes the voucher count as used, and the proposal moves on to
    // 2.
    line(QStringLiteral("1000"), 100, 0);
    EXPECT_EQ(dm->nextVoucherNumber(&lastEmpty), 2);
    EXPECT_FALSE(lastEmpty);
}

// A proposal is only a reading of the moment: between nextVoucherNumber and openOrCreateVoucher
// the number may be taken, so the second call has to settle it against the stored rows.
TEST_F(JournalTest, AProposedNumberTakenElsewhereMovesToTheNextFreeOne)
{
    newVoucher(QStringLiteral("0001"));
    line(QStringLiteral("1000"), 100, 0);
    bool lastEmpty = false;
    const int proposal = dm->nextVoucherNumber(&lastEmpty);
    ASSERT_EQ(proposal, 2);
    // Another workstation takes number 2 first.
    second()->exec(QStringLiteral("insert into gkniga2 (knig,client,godina,podgrupa_kn,nnalog,nalog,kcg,kcgp,kcgpn) values"
                                  " (1,1,2025,'10','0002','10-0002','1#1#2025','1#1#2025#10','1#1#2025#10#10-0002')"));
    // With true as second argument a taken number is not opened but passed over: 0002 becomes
    // 0003, and the other workstation's voucher stays a single, separate row.
    EXPECT_EQ(dm->openOrCreateVoucher(QStringLiteral("0002"), true), QStringLiteral("0003"));
    EXPECT_EQ(S(dm->Qgkniga2, "nalog"), QStringLiteral("10-0003"));
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga2 where nalog='10-0002'")).toInt(), 1);
    // The voucher key is unique: a second row of one number is refused.
    EXPECT_THROW(second()->exec(QStringLiteral("insert into gkniga2 (kcgpn,nalog) values ('1#1#2025#10#10-0003','10-0003')")),
                 data::DbError);
}

TEST_F(JournalTest, AfterTheLastVoucherIsDeletedItsNumberIsProposedAgain)
{
    newVoucher(QStringLiteral("0001"));
    newVoucher(QStringLiteral("0002"));
    // Deleted through the second connection, so the module can learn of the gap only from the
    // stored vouchers, not from a number it remembers.
    second()->exec(QStringLiteral("delete from gkniga2 where nalog='10-0002'"));
    // 0001 is taken: the subgroup's highest number + 1, as the vouchers stand.
    EXPECT_EQ(dm->openOrCreateVoucher(QStringLiteral("0001"), true), QStringLiteral("0002"));
    // The call before created 0002 again, so the highest number is now 2 and the same request
    // yields 0003.
    EXPECT_EQ(dm->openOrCreateVoucher(QStringLiteral("0001"), true), QStringLiteral("0003"));
}

TEST_F(JournalTest, TypedNumberOpensAnExistingVoucher)
{
    // 0007 is created first and 0001 after it, so the module stands on another header when 0007 is
    // typed again and really has to move back.
    newVoucher(QStringLiteral("0007"));
    newVoucher(QStringLiteral("0001"));
    EXPECT_EQ(newVoucher(QStringLiteral("0007")), QStringLiteral("0007"));
    EXPECT_EQ(S(dm->Qgkniga2, "nalog"), QStringLiteral("10-0007"));
    // Still two headers: typing a known number opened the voucher and did not insert a second one.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from gkniga2")).toInt(), 2);
}

TEST_F(JournalTest, HeaderTotalsFollowTheLines)
{
    newVoucher(QStringLiteral("0001"));
    line(QStringLiteral("1000"), 100.25, 0);
    line(QStringLiteral("7400"), 0, 60);
    line(QStringLiteral("7400"), 0, 40.25);
    // Read from the header dataset without any apply in between: the totals must follow each
    // posted or removed line at once. sal1 is debit less credit, here 100.25 - 100.25 = 0.
    EXPECT_DOUBLE_EQ(D(dm->Qgkniga2, "dolguva"), 100.25);
    EXPECT_DOUBLE_EQ(D(dm->Qgkniga2, "pobaruva"), 100.25);
    EXPECT_DOUBLE_EQ(D(dm->Qgkniga2, "sal1"), 0);
    dm->Qgkniga.first();
    // Takes out the only debit line, leaving 0 - 100.25 = -100.25 in sal1.
    dm->Qgkniga.remove();
    EXPECT_DOUBLE_EQ(D(dm->Qgkniga2, "dolguva"), 0);
    EXPECT_DOUBLE_EQ(D(dm->Qgkniga2, "sal1"), -100.25);
}

// The header's totals are compared with a fresh sum over the lines after each kind of change:
// edits of cached and stored lines, a delete, a cancelled line, amounts with endless decimals and
// a line written by someone else. A change that updated the totals wrongly, or not at all, shows
// up under its step name.
TEST_F(JournalTest, KeptHeaderTotalsEqualTheLineSumsThroughMixedChanges)
{
    newVoucher(QStringLiteral("0001"));
    auto& q = dm->Qgkniga;
    // Record numbers count from 1, so 11 is the second of the three cached lines and 2 is a line
    // already stored.
    auto setAmount = [&](int recNo, const char* field, double v) {
        q.setRecNo(recNo);
        q.edit();
        q.fieldByName(QLatin1String(field))->setAsFloat(v);
        q.post();
    };
    // Sums of the dataset's lines at four decimals, as the header must show them.
    auto expectLineSums = [&](const char* step) {
        // These are plain sums of doubles and carry binary noise, so the header is compared with
        // them within 1e-9 and not exactly.
        double d = 0, p = 0;
        for (int r = 0; r < q.rowCount(); ++r) {
            d += q.valueAt(r, q.fieldByName(QStringLiteral("dolguva"))->index()).toDouble();
            p += q.valueAt(r, q.fieldByName(QStringLiteral("pobaruva"))->index()).toDouble();
        }
        EXPECT_NEAR(D(dm->Qgkniga2, "dolguva"), d, 1e-9) << step;
        EXPECT_NEAR(D(dm->Qgkniga2, "pobaruva"), p, 1e-9) << step;
    };
    for (int i = 0; i < 12; ++i)   // nine applied, three still cached
        line(i % 2 ? QStringLiteral("7400") : QStringLiteral("1000"), i % 2 ? 0 : 0.1, i % 2 ? 0.2 : 0);
    EXPECT_TRUE(q.updatesPending());
    // Exact decimal sums: six times 0.1 is 0.6, not 0.6000000000000001.
    EXPECT_EQ(D(dm->Qgkniga2, "dolguva"), 0.6);
    // Compared with EXPECT_EQ on purpose: a tolerance would hide the very noise that decimal
    // adding avoids.
    EXPECT_EQ(D(dm->Qgkniga2, "pobaruva"), 1.2);
    setAmount(11, "dolguva", 1234.5678);   // a cached line
    expectLineSums("edit of a cached line");
    setAmount(2, "pobaruva", 99.99);       // a stored line
    expectLineSums("edit of a stored line");
    q.setRecNo(4);
    q.remove();
    expectLineSums("delete");
    q.append();                            // a new line given up
    q.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("1000"));
    q.fieldByName(QStringLiteral("dolguva"))->setAsFloat(500);
    // The 500 typed above was never posted, so it must not stay behind in the header's debit.
    q.cancel();
    line(QStringLiteral("1000"), 10, 0);
    expectLineSums("after a cancelled line");
    // An amount finer than four decimals is added up as it is.
    line(QStringLiteral("1000"), 1.0 / 3, 0);
    line(QStringLiteral("1000"), 2.0 / 3, 0);
    expectLineSums("thirds");
    q.last();
    q.remove();
    line(QStringLiteral("1000"), 0.05, 0);
    expectLineSums("thirds gone");

    // A line of another workstation, seen once the voucher is read again.
    other(QStringLiteral("insert into gkniga (kcgpn, kcg, nalog, red, konto, dolguva) values ('%1','1#1#2025',"
                         "'10-0001',5000,'1000',7.25)")
              .arg(S(dm->Qgkniga2, "kcgpn")));
    // Going to the voucher again reads its lines afresh; the totals kept so far know nothing of
    // the 7.25.
    dm->locateVoucher(QStringLiteral("10-0001"));
    line(QStringLiteral("7400"), 0, 3);
    expectLineSums("after a reread");
    // Lines are written before the header, so that the stored totals never run ahead of the stored
    // lines.
    Dm1Journal::applyCommit(q);
    Dm1Journal::applyCommit(dm->Qgkniga2);
    // Qgktest2 lists the headers of the year whose totals disagree with their lines, so an empty
    // result is the good one.
    dm->Qgktest2.setParam(QStringLiteral("kcg"), QStringLiteral("1#1#2025"));
    dm->Qgktest2.open();
    EXPECT_TRUE(dm->Qgktest2.isEmpty()) << "stored totals differ from the stored lines";
    // The inner sum has no condition on the voucher; it works because this test keeps a single
    // header in the table.
    EXPECT_NEAR(scalar(QStringLiteral("select dolguva - (select sum(dolguva) from gkniga) from gkniga2")).toDouble(), 0,
                1e-9);
}

// ------------------------------------------------------------ line rules

TEST_F(JournalTest, NewLinesAreNumberedAfterAllOthersInStepsOfTen)
{
    newVoucher(QStringLiteral("0001"));
    dm->Qgkniga.append();
    // The first line of an empty voucher gets 10, leaving room to put others before it.
    EXPECT_EQ(I(dm->Qgkniga, "red"), 10);
    dm->Qgkniga.cancel();
    // Lines 10, 20, 30 stored by another writer.
    const QString key = S(dm->Qgkniga2, "kcgpn");
    for (int red : {10, 20, 30})
        db().exec(QStringLiteral("insert into gkniga (kcgpn, kcg, nalog, red, konto) values ('%1','1#1#2025','10-0001',%2,'1000')")
                      .arg(key)
                      .arg(red));
    dm->locateVoucher(QStringLiteral("10-0001"));
    // With the module's counter at zero, the 40 expected below can come only from the highest line
    // the voucher has: 30 + 10.
    dm->maxred = 0;
    dm->Qgkniga.append();
    EXPECT_EQ(I(dm->Qgkniga, "red"), 40);
    EXPECT_EQ(S(dm->Qgkniga, "kcgpn"), key);
    EXPECT_EQ(S(dm->Qgkniga, "kcg"), QStringLiteral("1#1#2025"));
    EXPECT_EQ(S(dm->Qgkniga, "user_id"), QStringLiteral("op1"));
    // The month follows the voucher's date, 14 March 2025.
    EXPECT_EQ(I(dm->Qgkniga, "mes"), 3);
    EXPECT_EQ(S(dm->Qgkniga, "svaluta"), QStringLiteral("EUR"));
    dm->Qgkniga.cancel();
    // Now the counter is ahead of the stored 30, and the higher of the two wins: 100 + 10 = 110.
    dm->maxred = 100;
    dm->Qgkniga.append();
    EXPECT_EQ(I(dm->Qgkniga, "red"), 110);
    dm->Qgkniga.cancel();
}

// Two workstations may add lines to one voucher. The test follows the numbers this one gives out
// across two batches, while rows with higher numbers are stored from outside at moments when it
// does and does not look.
TEST_F(JournalTest, LinesAppliedElsewhereAreNumberedPastFromTheNextBatch)
{
    newVoucher(QStringLiteral("0001"));
    const QString key = S(dm->Qgkniga2, "kcgpn");
    auto storeElsewhere = [&](int red) {
        other(QStringLiteral("insert into gkniga (kcgpn, kcg, nalog, red, konto) values ('%1','1#1#2025','10-0001',%2,"
                             "'1000')")
                  .arg(key)
                  .arg(red));
    };
    QList<int> ours;
    // Posts one line and notes the number it got, in order of entry.
    auto enter = [&] {
        line(QStringLiteral("1000"), 1, 0);
        ours << I(dm->Qgkniga, "red");
    };
    for (int i = 0; i < 9; ++i)   // 10..90, applied at the ninth
        enter();
    EXPECT_EQ(ours.last(), 90);
    storeElsewhere(100);
    storeElsewhere(300);
    enter();   // the first line after the apply reads the stored maximum
    // One past the stored maximum of 300, not ten past it. The lines after it go on in tens: 311,
    // 321 and so on.
    EXPECT_EQ(ours.last(), 301);
    // Stored elsewhere while this batch is cached: seen from the next batch
    // on, as this workstation's own cached lines are seen by the other one.
    storeElsewhere(1000);
    for (int i = 0; i < 8; ++i)
        enter();
    // 301 + 8 x 10 = 381; the 1000 stored meanwhile is not noticed. This is the ninth post since
    // the last apply, so the batch goes out here and the next line looks at the server again.
    EXPECT_EQ(ours.last(), 381);
    EXPECT_FALSE(dm->Qgkniga.updatesPending());
    enter();
    EXPECT_EQ(ours.last(), 1001);
    for (int i = 1; i < ours.size(); ++i)
        EXPECT_LT(ours[i - 1], ours[i]);
    // Moving to the voucher reads it again: maxred is then the stored maximum.
    Dm1Journal::applyCommit(dm->Qgkniga);
    storeElsewhere(2000);
    newVoucher(QStringLiteral("0002"));
    dm->locateVoucher(QStringLiteral("10-0001"));
    enter();
    // 2000 + 10: after a reread the usual step applies, unlike the 301 and 1001 given within an
    // open voucher.
    EXPECT_EQ(ours.last(), 2010);
}

// Two effects of one post are checked: the line's own derived fields, and the values the module
// keeps in its pren members as proposals for the next line.
TEST_F(JournalTest, ANewLineTakesTheCarriedValuesOfTheLastDescribedLine)
{
    newVoucher(QStringLiteral("0001"));
    auto& q = dm->Qgkniga;
    q.append();
    q.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("2200"));
    q.fieldByName(QStringLiteral("firma"))->setAsInteger(5);
    q.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2025, 2, 10));
    // The due date is the line's date plus these days: 10 February + 15 = 25 February.
    q.fieldByName(QStringLiteral("dval"))->setAsInteger(15);
    q.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Фактура 77"));
    q.fieldByName(QStringLiteral("zabeleska"))->setAsString(QStringLiteral("забелешка"));
    q.fieldByName(QStringLiteral("pobaruva"))->setAsFloat(1180.4);
    q.post();
    EXPECT_EQ(S(q, "ckonto"), QStringLiteral("1#000#2200"));
    EXPECT_EQ(S(q, "konto_ime"), QStringLiteral("Добавувачи во земјата"));
    EXPECT_EQ(S(q, "cfirma"), QStringLiteral("1#1#5"));
    EXPECT_EQ(S(q, "fir_ime"), QStringLiteral("Алфа ДОО"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("valuta"))->asDate(), QDate(2025, 2, 25));
    EXPECT_EQ(dm->prenopis, QStringLiteral("Фактура 77"));
    EXPECT_EQ(dm->prenkonto, QStringLiteral("2200"));
    EXPECT_EQ(dm->prenfirma, 5);
    // The carried credit is a whole number: 1180.4 is kept as 1180.
    EXPECT_EQ(dm->prenpobaruva, 1180);

    q.append();
    EXPECT_EQ(S(q, "opis"), QStringLiteral("Фактура 77"));
    EXPECT_EQ(S(q, "zabeleska"), QStringLiteral("забелешка"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("data"))->asDate(), QDate(2025, 2, 10));
    // Description, note and date are carried over, but the account must be entered anew on each
    // line.
    EXPECT_TRUE(S(q, "konto").isEmpty());
    q.cancel();

    // A posted line without a description clears the carried description.
    q.append();
    q.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("1000"));
    // The append has already filled in the carried description, so it must be emptied explicitly
    // to post a line without one.
    q.fieldByName(QStringLiteral("opis"))->setAsString(QString());
    q.post();
    EXPECT_TRUE(dm->prenopis.isEmpty());
    q.append();
    EXPECT_TRUE(S(q, "opis").isEmpty());
    q.cancel();
}

TEST_F(JournalTest, AnAccountRenamedInTheChartReachesTheNextLineAtOnce)
{
    newVoucher(QStringLiteral("0001"));
    auto& q = dm->Qgkniga;
    // Sets the account on a fresh line, reads the name the module looks up for it, and cancels, so
    // neither call stores anything.
    const auto nameOnALine = [&] {
        q.append();
        q.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("2200"));
        const QString ime = S(q, "konto_ime");
        q.cancel();
        return ime;
    };
    // This first lookup matters: only after it could an old name be held and wrongly shown after
    // the renaming.
    EXPECT_EQ(nameOnALine(), QStringLiteral("Добавувачи во земјата"));
    // Renamed the chart window's way: a dataset on konta, applied at post.
    data::Query chart;
    chart.setConnection(&db());
    chart.setSql(QStringLiteral("select * from konta where ckonto='1#000#2200'"));
    chart.setUpdatingTable(QStringLiteral("konta"));
    chart.setKeyFields(QStringLiteral("idkonta"));
    writesUnguarded(chart);
    chart.open();
    chart.edit();
    chart.fieldByName(QStringLiteral("konto_ime"))->setAsString(QStringLiteral("Добавувачи"));
    chart.post();
    EXPECT_EQ(nameOnALine(), QStringLiteral("Добавувачи"));
}

TEST_F(JournalTest, CurrencyAmountsBecomeWholeDenarsSymmetrically)
{
    struct Case { double kurs, amount, denars; };
    // Halves are rounded away from zero, so a negative amount mirrors its positive twin: 61.5 x
    // 100.01 = 6150.615 gives 6151 and the negative gives -6151; -0.5 gives -1, while 0.4999 falls
    // to 0.
    for (const Case& c : {Case{61.5, 100.01, 6151}, Case{61.5, 100, 6150}, Case{61.5, -100.01, -6151},
                          Case{61.5, -100, -6150}, Case{61.4953, 0.01, 1}, Case{61.4953, -0.01, -1},
                          Case{61.5, 0, 0}, Case{1, 0.4999, 0}, Case{1, -0.5, -1}})
        EXPECT_DOUBLE_EQ(ledger::toDenars(core::Currency::fromDouble(c.kurs), core::Currency::fromDouble(c.amount)).toDouble(),
                         c.denars) << c.kurs << " x " << c.amount;

    newVoucher(QStringLiteral("0001"));
    auto& q = dm->Qgkniga;
    q.append();
    q.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("1000"));
    // The rate is set before the currency amount, because the denar amount is worked out at the
    // moment doleur or pobeur is set.
    q.fieldByName(QStringLiteral("kurs"))->setAsFloat(61.5);
    q.fieldByName(QStringLiteral("doleur"))->setAsFloat(100.01);
    EXPECT_DOUBLE_EQ(D(q, "dolguva"), 6151);
    q.fieldByName(QStringLiteral("pobeur"))->setAsFloat(-100.01);
    EXPECT_DOUBLE_EQ(D(q, "pobaruva"), -6151);
    // While many lines are written in one go nothing is converted.
    dm->flagprengg = true;
    q.fieldByName(QStringLiteral("doleur"))->setAsFloat(1);
    // A conversion would have given 61.5 x 1, rounded to 62; the old 6151 shows that none took
    // place.
    EXPECT_DOUBLE_EQ(D(q, "dolguva"), 6151);
    dm->flagprengg = false;
    q.cancel();
}

TEST_F(JournalTest, ACurrencyVoucherTakesTheListRate)
{
    // Both currencies get a rate for the same day, so 56.1 proves that the line's currency is
    // looked up and not the default EUR. No rate exists for the 15th, which the last step needs.
    Scenario(db())
        .middleRate(QStringLiteral("EUR"), QDate(2025, 3, 14), 61.4953)
        .middleRate(QStringLiteral("USD"), QDate(2025, 3, 14), 56.1);
    newVoucher(QStringLiteral("0001"));
    dm->Qgkniga2.edit();
    // f_devizi makes this a currency voucher; the lines added after it look for their rate in the
    // list.
    dm->Qgkniga2.fieldByName(QStringLiteral("f_devizi"))->setAsInteger(1);
    dm->Qgkniga2.post();
    auto& q = dm->Qgkniga;
    q.append();
    q.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("1000"));
    q.fieldByName(QStringLiteral("svaluta"))->setAsString(QStringLiteral("usd"));
    // Setting the date brings in the rate for that currency and day, before there is an amount to
    // convert: 10 x 56.1 = 561 follows below.
    q.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2025, 3, 14));
    EXPECT_EQ(S(q, "svaluta"), QStringLiteral("USD"));
    EXPECT_DOUBLE_EQ(D(q, "kurs"), 56.1);
    q.fieldByName(QStringLiteral("doleur"))->setAsFloat(10);
    EXPECT_DOUBLE_EQ(D(q, "dolguva"), 561);
    // A date without a rate keeps the rate the line has.
    q.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2025, 3, 15));
    EXPECT_DOUBLE_EQ(D(q, "kurs"), 56.1);
    q.post();
    // The post leaves USD in place here, although on an ordinary voucher a line without a note is
    // put back to EUR.
    EXPECT_EQ(S(q, "svaluta"), QStringLiteral("USD"));
}

TEST_F(JournalTest, BeforePostCompletesTheLine)
{
    newVoucher(QStringLiteral("0001"));
    auto& q = dm->Qgkniga;
    struct Case { QDate typed; QDate stored; };
    // Only the year is forced at the post, with the day cut back where 2025 lacks it. 1 June lies
    // in another month than the voucher and is still kept.
    for (const Case& c : {Case{QDate(2023, 3, 15), QDate(2025, 3, 15)}, Case{QDate(2024, 2, 29), QDate(2025, 2, 28)},
                          Case{QDate(2025, 6, 1), QDate(2025, 6, 1)}}) {
        q.append();
        q.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("1000"));
        q.fieldByName(QStringLiteral("data"))->setAsDate(c.typed);
        q.post();
        EXPECT_EQ(q.fieldByName(QStringLiteral("data"))->asDate(), c.stored);
    }
    struct Cur { QString zabeleska; QString stored; };
    // On an ordinary voucher USD typed beside a denar amount does not last: the post writes EUR,
    // unless the note explains the rate, as in the second case.
    for (const Cur& c : {Cur{"", "EUR"}, Cur{"по kurs 56", "USD"}}) {
        q.append();
        q.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("1000"));
        q.fieldByName(QStringLiteral("svaluta"))->setAsString(QStringLiteral("USD"));
        q.fieldByName(QStringLiteral("zabeleska"))->setAsString(c.zabeleska);
        q.fieldByName(QStringLiteral("dolguva"))->setAsFloat(100);
        q.post();
        EXPECT_EQ(S(q, "svaluta"), c.stored) << c.zabeleska.toStdString();
    }
    // Months outside 1 to 12 are replaced at once by the voucher's month, 3, and data2 becomes the
    // first day of that month.
    for (int mes : {0, 13}) {
        q.append();
        q.fieldByName(QStringLiteral("mes"))->setAsInteger(mes);
        EXPECT_EQ(I(q, "mes"), 3);
        EXPECT_EQ(q.fieldByName(QStringLiteral("data2"))->asDate(), QDate(2025, 3, 1));
        q.cancel();
    }
}

TEST_F(JournalTest, AnAmountWithoutAnAccountIsRefused)
{
    newVoucher(QStringLiteral("0001"));
    auto& q = dm->Qgkniga;
    q.append();
    q.fieldByName(QStringLiteral("dolguva"))->setAsFloat(500);
    // The amount is taken back to 0 as it is typed, and the operator gets a single message; the
    // line itself stays open.
    EXPECT_DOUBLE_EQ(D(q, "dolguva"), 0);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Немате конто")});
    q.cancel();
}

TEST_F(JournalTest, IncomeCodeOnlyOnPayableDebits)
{
    newVoucher(QStringLiteral("0001"));
    auto& q = dm->Qgkniga;
    q.append();
    // The same debit of 100 stands on the line for both tries. On account 4000 the code is emptied
    // again; on 2200 it is accepted, so the account decides.
    q.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("4000"));
    q.fieldByName(QStringLiteral("dolguva"))->setAsFloat(100);
    q.fieldByName(QStringLiteral("cozp"))->setAsString(QStringLiteral("09.01"));
    EXPECT_TRUE(S(q, "cozp").isEmpty());
    q.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("2200"));
    q.fieldByName(QStringLiteral("cozp"))->setAsString(QStringLiteral("09.01"));
    EXPECT_EQ(S(q, "cozp"), QStringLiteral("09.01"));
    q.cancel();
}

TEST_F(JournalTest, TheLinkIsTakenFromTheDescription)
{
    struct Case { QString opis; QString konto; double d, p; QString link; };
    // The link is derived only for clients that keep open items, which this option switches on.
    setOne(clients, "f_otvoreni", 1);
    newVoucher(QStringLiteral("0001"));
    auto& q = dm->Qgkniga;
    // The side counts as well as the account: 1200 takes a link on the debit side and 2200 on the
    // credit side, while a debit on 2200 or an expense on 4000 gets none. The link is the number
    // that ends the description, kept whole with its slash.
    for (const Case& c : {Case{"Авансна ф-ра 15", "1200", 100, 0, "15"}, Case{"Фактура 123/24", "1200", 100, 0, "123/24"},
                          Case{"Фактура 9", "2200", 0, 50, "9"}, Case{"Фактура 9", "2200", 50, 0, ""},
                          Case{"Фактура 9", "4000", 50, 0, ""}}) {
        q.append();
        q.fieldByName(QStringLiteral("konto"))->setAsString(c.konto);
        q.fieldByName(QStringLiteral("opis"))->setAsString(c.opis);
        // A zero amount is not set at all, so each case touches one side only and the module sees
        // what an operator would type.
        if (c.d)
            q.fieldByName(QStringLiteral("dolguva"))->setAsFloat(c.d);
        if (c.p)
            q.fieldByName(QStringLiteral("pobaruva"))->setAsFloat(c.p);
        EXPECT_EQ(S(q, "vvrska"), c.link) << c.opis.toStdString() << " " << c.konto.toStdString();
        q.cancel();
    }
    // A client without open items: the description empties the link.
    setOne(clients, "f_otvoreni", 0);
    q.append();
    q.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("1200"));
    // The link is typed before the description, because it is the setting of the description that
    // empties it.
    q.fieldByName(QStringLiteral("vvrska"))->setAsString(QStringLiteral("x1"));
    q.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Фактура 5"));
    EXPECT_TRUE(S(q, "vvrska").isEmpty());
    q.cancel();
}

TEST_F(JournalTest, AnEarlierInvoiceWithTheSameLinkIsReported)
{
    setOne(clients, "f_otvoreni", 1);
    newVoucher(QStringLiteral("0001"));
    // The first invoice with link 15 for partner 5 has nothing to clash with, so no message is
    // expected yet.
    line(QStringLiteral("1200"), 1000, 0, QStringLiteral("Фактура 15"), 5);
    EXPECT_TRUE(messages().isEmpty());
    line(QStringLiteral("1200"), 500, 0, QStringLiteral("Фактура 15"), 5);
    // The warning is given once for the line, although several of its fields take part in the
    // check.
    EXPECT_EQ(messages().count(QStringLiteral("Постои претходно внесена фактура со тој опис")), 1);
    // Qotv2 holds the earlier invoice that was found, not the line just entered.
    EXPECT_EQ(dm->Qotv2.recordCount(), 1);
    // The line is stored all the same.
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga where vvrska='15'")).toInt(), 2);
}

TEST_F(JournalTest, ArchiveNumbersFollowTheRegister)
{
    // Two switches are needed together: the client's automatic archiving and the user's archive
    // right f08.
    setOne(clients, "autoarhiva", 1);
    setOne(users, "f08", 1);
    activate();   // the login reads the archive right
    newVoucher(QStringLiteral("0001"));
    line(QStringLiteral("1200"), 100, 0, QStringLiteral("Ф1"), 5);
    // The document class comes from the account: a debit on 1200 gives IF, a credit on 2200 gives
    // VF. Each class counts on its own, so the first VF is number 1 although two IF came before
    // it.
    EXPECT_EQ(S(dm->Qgkniga, "kod_doks"), QStringLiteral("IF"));
    EXPECT_EQ(I(dm->Qgkniga, "arhivskibroj"), 1);
    EXPECT_EQ(dm->lastStatus, QStringLiteral("Архивски број IF-1/25"));
    line(QStringLiteral("1200"), 200, 0, QStringLiteral("Ф2"), 5);
    EXPECT_EQ(I(dm->Qgkniga, "arhivskibroj"), 2);
    line(QStringLiteral("2200"), 0, 50, QStringLiteral("Ф3"), 5);
    EXPECT_EQ(S(dm->Qgkniga, "kod_doks"), QStringLiteral("VF"));
    EXPECT_EQ(I(dm->Qgkniga, "arhivskibroj"), 1);
    line(QStringLiteral("4000"), 50, 0, QStringLiteral("Ф4"));
    // Account 4000 belongs to neither class: the number stays 0, and no row appears in the
    // register query that follows.
    EXPECT_EQ(I(dm->Qgkniga, "arhivskibroj"), 0);
    // Ordering by idarhiva lists the register in the order of entry. The description is stored
    // with a space after it, which the expected text includes.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(concat(kod_doks,arhivskibroj,':',opis) order by idarhiva)"
                                    " from arhiva")).toString(),
              QStringLiteral("IF1:Ф1 ,IF2:Ф2 ,VF1:Ф3 "));

    // Postings and the opening voucher get none.
    dm->flagkontiraj = true;
    line(QStringLiteral("1200"), 100, 0, QStringLiteral("Ф5"), 5);
    EXPECT_EQ(I(dm->Qgkniga, "arhivskibroj"), 0);
    dm->flagkontiraj = false;
    // The session moves to voucher group 0 in two places, the stored comp row and the open Qcomp
    // dataset, so that both agree before the new voucher is made.
    db().exec(QStringLiteral("update comp set podgrupa_kn='0', kcgp='1#1#2025#0'"));
    scenario.voucherSubgroup(0, "00");
    dm1shell->Qcomp.edit();
    dm1shell->Qcomp.fieldByName(QStringLiteral("grupa_kn"))->setAsInteger(0);
    dm1shell->Qcomp.fieldByName(QStringLiteral("podgrupa_kn"))->setAsString(QStringLiteral("00"));
    dm1shell->Qcomp.post();
    // Asserted rather than expected: if the voucher were not 00-0001, the zero at the end would
    // prove nothing about the opening voucher.
    ASSERT_EQ(newVoucher(QStringLiteral("0001")), QStringLiteral("0001"));
    ASSERT_EQ(S(dm->Qgkniga2, "nalog"), QStringLiteral("00-0001"));
    line(QStringLiteral("1200"), 100, 0, QStringLiteral("Почетна"), 5);
    EXPECT_EQ(I(dm->Qgkniga, "arhivskibroj"), 0);
}

// ------------------------------------------------------------ line rules

TEST_F(JournalTest, ANewLineIsDatedFromTheCarriedLineOrElseFromItsVoucher)
{
    newVoucher(QStringLiteral("0001"));
    auto& h = dm->Qgkniga2;
    h.edit();
    // The voucher's date is moved away from 14 March, so that a date proposed from the voucher can
    // be told from the session's own.
    h.fieldByName(QStringLiteral("data_kn"))->setAsDate(QDate(Godina, 2, 10));
    h.post();
    // A description left from earlier would bring its date along and hide the voucher's date in
    // the first step.
    dm->prenopis.clear();
    auto& q = dm->Qgkniga;
    struct Step {
        const char* konto;
        double dolguva, pobaruva;
        const char* opis;
        QDate typed;      // the date typed over the proposed one, if any
        QDate proposed;
    };
    const Step steps[] = {
        {"1000", 50, 0, "", {}, QDate(Godina, 2, 10)},                          // nothing carried: the voucher's
        {"7400", 0, 30, "Уплата", QDate(Godina, 3, 1), QDate(Godina, 2, 10)},  // still nothing carried
        {"7400", 0, 20, "", {}, QDate(Godina, 3, 1)},                            // "Уплата" carried with its date
    };
    for (const Step& st : steps) {
        q.append();
        // Checked straight after the append, before the step's own date is typed over the
        // proposal.
        EXPECT_EQ(q.fieldByName(QStringLiteral("data"))->asDate(), st.proposed) << st.konto << st.opis;
        q.fieldByName(QStringLiteral("konto"))->setAsString(QLatin1String(st.konto));
        // In the third step nothing is set, so the line keeps the carried description together
        // with its date.
        if (*st.opis)
            q.fieldByName(QStringLiteral("opis"))->setAsString(QString::fromUtf8(st.opis));
        if (st.typed.isValid())
            q.fieldByName(QStringLiteral("data"))->setAsDate(st.typed);
        if (st.dolguva)
            q.fieldByName(QStringLiteral("dolguva"))->setAsFloat(st.dolguva);
        if (st.pobaruva)
            q.fieldByName(QStringLiteral("pobaruva"))->setAsFloat(st.pobaruva);
        q.post();
    }
    // The lines are still cached; without this the query below would find none of them.
    dm->applyLines();
    EXPECT_EQ(other(QStringLiteral("select group_concat(data order by red) from gkniga")).toString(),
              QStringLiteral("2025-02-10,2025-03-01,2025-03-01"));
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga where data is null")).toInt(), 0);
}

// Two outcomes are told apart. A refused post leaves the line in Insert state so that it can be
// corrected; a line with neither account nor amount is dropped quietly and the dataset returns to
// Browse.
TEST_F(JournalTest, RefusedLinesSayWhyAndNothingRefusedIsStored)
{
    newVoucher(QStringLiteral("0001"));
    auto& q = dm->Qgkniga;
    struct Case {
        const char* what;
        const char* konto;
        double amount;
        bool dated;
        QString message;   // empty: no word
        bool stays;        // refused at the post, the line still being entered
    };
    const Case cases[] = {
        {"an amount on an account the chart lacks", "6600", 100, true, QStringLiteral("Непостоечко конто 6600"), true},
        {"no amount on an account the chart lacks", "6600", 0, true, QStringLiteral("Непостоечко конто 6600"), true},
        {"a line without a date", "1000", 100, false, QStringLiteral("Ставката нема датум: пополнете „Дата“"), true},
        // The amount is refused as it is typed; the line left blank is dropped.
        {"an amount without an account", "", 100, true, QStringLiteral("Немате конто"), false},
        {"a blank line", "", 0, true, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages pile up over the cases, so mid(shown) picks out those of the current one.
        const int shown = int(messages().size());
        dm->lastStatus.clear();
        q.append();
        q.fieldByName(QStringLiteral("konto"))->setAsString(QLatin1String(c.konto));
        q.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Опис"));
        if (c.amount)
            q.fieldByName(QStringLiteral("dolguva"))->setAsFloat(c.amount);
        if (!c.dated)
            q.fieldByName(QStringLiteral("data"))->clear();
        q.post();
        // The whole list is compared, so a second message for the same refusal would fail too.
        EXPECT_EQ(messages().mid(shown), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        if (c.stays) {
            EXPECT_TRUE(q.lastOperationAborted());
            EXPECT_EQ(q.state(), data::DatasetState::Insert);
            EXPECT_EQ(dm->lastStatus, c.message);
            q.cancel();
        } else {
            EXPECT_EQ(q.state(), data::DatasetState::Browse);
        }
        EXPECT_EQ(q.recordCount(), 0);
        // Nothing may wait in the cache either, or a later apply would store a line that was
        // refused.
        EXPECT_FALSE(q.updatesPending());
    }
    dm->applyLines();
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 0);

    // A stored line moved onto an account the chart lacks is refused too and
    // keeps its account.
    line(QStringLiteral("1000"), 100, 0);
    dm->applyLines();
    q.edit();
    q.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("6600"));
    // The chart is checked when a line is edited as well as when it is new.
    q.post();
    EXPECT_EQ(messages().last(), QStringLiteral("Непостоечко конто 6600"));
    // Giving up the edit must bring back account 1000; the apply after it then has nothing wrong
    // to write.
    q.cancel();
    dm->applyLines();
    EXPECT_EQ(other(QStringLiteral("select konto from gkniga")).toString(), QStringLiteral("1000"));
}

// Runs one upgrade script on data made to look old: one line that has its date, one without a
// date, and one whose voucher no longer exists.
TEST_F(JournalTest, TheUpgradeGivesDatelessLinesTheirVoucherDate)
{
    newVoucher(QStringLiteral("0001"));
    line(QStringLiteral("1000"), 100, 0);
    dm->applyLines();
    // Changes the voucher's date but not that of the line above, which must keep 14 March: the
    // script may fill only empty dates.
    db().exec(QStringLiteral("update gkniga2 set data_kn='2025-02-10'"));
    // Lines stored before every line was dated; one of a voucher that is gone.
    db().exec(QStringLiteral("insert into gkniga (kcg, kcgpn, nalog, konto, ckonto, dval, pobaruva, red)"
                             " select kcg, kcgpn, nalog, '7400', '1#000#7400', 8, 100, 20 from gkniga2"));
    db().exec(QStringLiteral("insert into gkniga (kcg, kcgpn, nalog, konto, ckonto, red)"
                             " values ('1#1#2025', '1#1#2025#10#10-0099', '10-0099', '1000', '1#000#1000', 10)"));
    const QString file = QStringLiteral("upgrade/0001_journal_line_dates.sql");
    // The runner skips files listed in schema_version. With this entry removed it sees the script
    // as not yet applied, and apply returns just that one name.
    db().exec(data::Sql("delete from schema_version where file=?", {file}));
    EXPECT_EQ(data::SchemaRunner(db()).apply(), QStringList{file});
    // coalesce is needed here: concat with a NULL yields NULL, and group_concat would then leave
    // the line without a date out of the result.
    const QString dates = QStringLiteral(
        "select group_concat(concat(konto, ' ', coalesce(data, '-'), ' ', coalesce(valuta, '-')) order by nalog, red)"
        " from gkniga");
    // The dateless line gets its voucher's 10 February, and its due date is that plus dval: 10 + 8
    // = 18 February. The line of 10-0099 has no header to take a date from and stays empty.
    const QString want = QStringLiteral("1000 2025-03-14 2025-03-14,7400 2025-02-10 2025-02-18,1000 - -");
    EXPECT_EQ(other(dates).toString(), want);
    // Run again, it changes nothing.
    QFile script(data::SchemaRunner::defaultDir() + u'/' + file);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    for (const QString& statement : data::SchemaRunner::splitStatements(QString::fromUtf8(script.readAll())))
        db().exec(statement);
    EXPECT_EQ(other(dates).toString(), want);
}

// ------------------------------------------------------------ guards

TEST_F(JournalTest, ALockedVoucherRefusesEveryLineChange)
{
    newVoucher(QStringLiteral("0001"));
    line(QStringLiteral("1000"), 100, 0);
    line(QStringLiteral("7400"), 0, 100);
    // The lines are written before the lock is set, so both are stored and the counts below stay
    // at 2.
    Dm1Journal::applyCommit(dm->Qgkniga);
    dm->Qgkniga2.edit();
    dm->Qgkniga2.fieldByName(QStringLiteral("zk"))->setAsInteger(1);
    dm->Qgkniga2.post();
    Dm1Journal::applyCommit(dm->Qgkniga2);
    // DaliGkniga answers whether a change is barred: true means no, which is easy to read the
    // wrong way round.
    EXPECT_TRUE(dm->DaliGkniga());

    auto& q = dm->Qgkniga;
    q.append();
    EXPECT_TRUE(q.lastOperationAborted());
    q.edit();
    EXPECT_TRUE(q.lastOperationAborted());
    q.remove();
    EXPECT_TRUE(q.lastOperationAborted());
    // Append, edit and remove each give the message once, three in all.
    EXPECT_EQ(messages(), QStringList(3, QStringLiteral("Налогот е заклучен !")));
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 2);
    // A locked voucher is not deleted either.
    allowWholeDocument();
    EXPECT_FALSE(dm->deleteVoucher());
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga2")).toInt(), 1);
}

TEST_F(JournalTest, ALockedYearRefusesWithItsStatusText)
{
    newVoucher(QStringLiteral("0001"));
    line(QStringLiteral("1000"), 100, 0);
    // The line above is still cached at this point, which the later apply in this test relies on.
    setOne(aktivni, "zk", 1);
    auto& q = dm->Qgkniga;
    q.append();
    EXPECT_TRUE(q.lastOperationAborted());
    // A locked year is reported through lastStatus, whereas a locked voucher in the test above
    // also shows a message.
    EXPECT_EQ(dm->lastStatus, QStringLiteral("Годината е заклучена !"));
    dm->lastStatus.clear();
    q.edit();
    EXPECT_TRUE(q.lastOperationAborted());
    EXPECT_EQ(dm->lastStatus, QStringLiteral("Годината е заклучена !"));
    dm->Qgkniga2.edit();
    EXPECT_TRUE(dm->Qgkniga2.lastOperationAborted());
    // An empty string in place of the number tells that no voucher was opened or made.
    EXPECT_EQ(newVoucher(QStringLiteral("0002")), QString());
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga2")).toInt(), 1);
    // The line entered before the lock waits in the cache: its write honours
    // the lock, and nothing of it stays pending.
    EXPECT_THROW(dm->applyLines(), ledger::JournalRefused);
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 0);
    EXPECT_FALSE(q.updatesPending());
    // A view-only session is refused the same way.
    setOne(aktivni, "zk", 0);
    dm1shell->samodagleda = true;
    q.append();
    EXPECT_TRUE(q.lastOperationAborted());
}

TEST_F(JournalTest, WithoutTheFinanceRightNothingChanges)
{
    newVoucher(QStringLiteral("0001"));
    line(QStringLiteral("1000"), 100, 0);
    // The same call before and after the right is taken away: only f01 differs, so the change to
    // true is due to it.
    EXPECT_FALSE(dm->DaliGkniga());
    setOne(users, "f01", 0);
    EXPECT_TRUE(dm->DaliGkniga());
    dm->Qgkniga.append();
    EXPECT_TRUE(dm->Qgkniga.lastOperationAborted());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Немате овластување за промена: потребно е правото f01")});
    EXPECT_EQ(newVoucher(QStringLiteral("0002")), QString());
    // Code that must edit lines of any voucher passes the edit guard.
    dm->doz1 = true;
    // doz1 lets the edit through even though the right is still missing. Only the edit is tried
    // here, not an append or a delete.
    dm->Qgkniga.edit();
    EXPECT_FALSE(dm->Qgkniga.lastOperationAborted());
    dm->Qgkniga.cancel();
}

// The header refusing its totals (a locked year, no finance right) keeps
// them as stored, and says nothing more than the refusal.
TEST_F(JournalTest, ARefusedHeaderKeepsItsTotalsSilently)
{
    newVoucher(QStringLiteral("0001"));
    line(QStringLiteral("1000"), 100, 0);
    // Lines and header are both stored at 100 first, so there is a known value that the refusals
    // must keep.
    Dm1Journal::applyCommit(dm->Qgkniga);
    Dm1Journal::applyCommit(dm->Qgkniga2);
    struct Case {
        const char* name;
        const OptionRow* row;
        const char* field;
        int refused, allowed;
    };
    // Each case names the option that bars changes, with the value that refuses and the value that
    // allows.
    for (const Case& c : {Case{"locked year", &aktivni, "zk", 1, 0}, Case{"no finance right", &users, "f01", 0, 1}}) {
        SCOPED_TRACE(c.name);
        setOne(*c.row, c.field, c.refused);
        // The stored line is raised to 300 behind the module's back and read again, so recomputing
        // the header would now give 300 in place of 100.
        db().exec(QStringLiteral("update gkniga set dolguva=300"));
        dm->Qgkniga.refresh();
        EXPECT_NO_THROW(dm->Qgkniga_total());
        // The refusal must not leave the header half open in edit state, or the next move would
        // try to post it.
        EXPECT_EQ(dm->Qgkniga2.state(), data::DatasetState::Browse);
        EXPECT_DOUBLE_EQ(dm->Qgkniga2.fieldByName(QStringLiteral("dolguva"))->asFloat(), 100);
        EXPECT_DOUBLE_EQ(other(QStringLiteral("select dolguva from gkniga2")).toDouble(), 100);
        // Put back, so that the second case is refused for its own reason alone.
        setOne(*c.row, c.field, c.allowed);
    }
}

TEST_F(JournalTest, AnInactiveYearMayNotBeChanged)
{
    newVoucher(QStringLiteral("0001"));
    db().exec(QStringLiteral("update godini set activ=0 where godina=2025"));
    // The open list of years is read again so that it carries the new activ value when DaliGkniga
    // is asked.
    dm1shell->Qgod.refresh();
    EXPECT_TRUE(dm->DaliGkniga());
}

// ------------------------------------------------------------ batching

TEST_F(JournalTest, LinesReachTheServerAtTheNinthPost)
{
    newVoucher(QStringLiteral("0001"));
    // The post count starts from zero here; otherwise posts made earlier would bring the ninth
    // forward.
    dm->resetCounters();
    for (int i = 1; i <= 8; ++i)
        line(QStringLiteral("1000"), i, 0);
    // Eight posted lines are visible in the dataset but not yet on the server; the ninth takes all
    // of them along.
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 0);
    line(QStringLiteral("1000"), 9, 0);
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 9);
    EXPECT_FALSE(dm->Qgkniga.updatesPending());
}

// Lines written by the batch must still match their server rows, or a later edit or delete would
// miss them.
TEST_F(JournalTest, LinesAppliedInABatchCanBeChangedAndDeletedAfterwards)
{
    newVoucher(QStringLiteral("0001"));
    dm->resetCounters();
    for (int i = 1; i <= 9; ++i)
        line(QStringLiteral("1000"), 1, 0);   // the ninth post applies the batch
    auto& q = dm->Qgkniga;
    q.first();
    q.edit();
    q.fieldByName(QStringLiteral("dolguva"))->setAsFloat(77);
    q.post();
    q.last();
    q.remove();
    q.applyUpdates();
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 8);
    // Nine lines of 1, the first changed to 77 and the last removed: 77 + 7 = 84 over eight rows.
    EXPECT_EQ(other(QStringLiteral("select sum(dolguva) from gkniga")).toDouble(), 84.0);
}

TEST_F(JournalTest, ALinkedLineReachesTheServerAtOnce)
{
    setOne(clients, "f_otvoreni", 1);
    newVoucher(QStringLiteral("0001"));
    dm->resetCounters();
    line(QStringLiteral("1000"), 10, 0);
    // An unlinked line waits for its batch. The linked one after it does not, and takes the
    // waiting line with it, so the count goes from 0 to 2.
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 0);
    line(QStringLiteral("1200"), 10, 0, QStringLiteral("Фактура 3"), 5);
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 2);
    // The client's apply-at-once option writes every line.
    setOne(clients, "f_otvoreni", 0);
    setOne(clients, "fl12", 1);
    // No link and no full batch this time, so only the option fl12 explains why the line is stored
    // at once.
    line(QStringLiteral("1000"), 1, 0);
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 3);
}

TEST_F(JournalTest, HeadersReachTheServerAfterTwentyFivePosts)
{
    newVoucher(QStringLiteral("0001"));
    dm->resetCounters();
    // Each post writes a different arh2, so the value read from the server tells which post was
    // the last to reach it.
    auto post = [&](int i) {
        dm->Qgkniga2.edit();
        dm->Qgkniga2.fieldByName(QStringLiteral("arh2"))->setAsInteger(i);
        dm->Qgkniga2.post();
    };
    for (int i = 1; i <= 25; ++i)
        post(i);
    // Twenty-five posts still wait; the twenty-sixth writes the header. Lines go out much sooner,
    // at their ninth post.
    EXPECT_EQ(other(QStringLiteral("select arh2 from gkniga2")).toInt(), 0);
    post(26);
    EXPECT_EQ(other(QStringLiteral("select arh2 from gkniga2")).toInt(), 26);
    setOne(clients, "fl12", 1);
    post(27);
    // The same option fl12 that writes lines at once does so for headers.
    EXPECT_EQ(other(QStringLiteral("select arh2 from gkniga2")).toInt(), 27);
}

// ------------------------------------------------------------ delete, repair

TEST_F(JournalTest, DeletingAVoucherNeedsTheWholeDocumentPermission)
{
    newVoucher(QStringLiteral("0001"));
    line(QStringLiteral("1000"), 100, 0);
    line(QStringLiteral("7400"), 0, 100);
    Dm1Journal::applyCommit(dm->Qgkniga);
    line(QStringLiteral("7400"), 0, 1);   // still in the cache: goes with the voucher
    // Without the permission the call returns false, gives its reason in lastStatus and leaves no
    // log row, so the log holds only deletes that took place.
    EXPECT_FALSE(dm->deleteVoucher());
    EXPECT_EQ(dm->lastStatus, QStringLiteral("Потребна е дозвола за бришење на цел документ"));
    EXPECT_TRUE(loggedRows().isEmpty());

    allowWholeDocument();
    EXPECT_TRUE(dm->deleteVoucher());
    // The log row names the voucher by its number, which by then can no longer be read from the
    // header.
    EXPECT_EQ(loggedRows(), QStringList{QStringLiteral("Brisenje na knigovodstven nalog|10-0001")});
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga2")).toInt(), 0);
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 0);
    EXPECT_EQ(dm->Qgkniga2.recordCount(), 0);
    // Applied once more after the delete: the cached credit of 1 must not come back as a line
    // without a voucher.
    Dm1Journal::applyCommit(dm->Qgkniga);
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 0);
}

TEST_F(JournalTest, AFailedDeleteLeavesTheVoucherAsItWas)
{
    newVoucher(QStringLiteral("0001"));
    line(QStringLiteral("1000"), 100, 0);
    Dm1Journal::applyCommit(dm->Qgkniga);
    line(QStringLiteral("7400"), 0, 100);   // still in the cache
    allowWholeDocument();
    // The log row cannot be written: the delete goes back with it.
    db().exec(QStringLiteral("rename table log_file to log_file_off"));
    // The failure is a database error and is thrown on to the caller, unlike the refusals, which
    // return false.
    EXPECT_THROW(dm->deleteVoucher(), data::DbError);
    // The log table gets its name back before the checks, since the module goes on working in this
    // test.
    db().exec(QStringLiteral("rename table log_file_off to log_file"));
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga2")).toInt(), 1);
    // Only the first line was ever stored; the second one is still waiting, as it was before the
    // attempt.
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 1);
    // The cached line is not lost, and the header agrees with the lines.
    EXPECT_TRUE(dm->Qgkniga.updatesPending());
    EXPECT_EQ(dm->Qgkniga.recordCount(), 2);
    dm->applyLines();
    Dm1Journal::applyCommit(dm->Qgkniga2);
    // The text joins two comparisons and a sum: 1 for equal debits, 1 for equal credits, then
    // 100.0000, which gives 11100.0000. It also proves that the line from the cache was stored in
    // the end.
    EXPECT_EQ(other(QStringLiteral("select concat(h.dolguva=sum(l.dolguva), h.pobaruva=sum(l.pobaruva), sum(l.pobaruva))"
                                   " from gkniga2 h join gkniga l on l.kcgpn=h.kcgpn group by h.kcgpn"))
                  .toString(),
              QStringLiteral("11100.0000"));
}

TEST_F(JournalTest, AVoucherLockedElsewhereIsNotDeleted)
{
    newVoucher(QStringLiteral("0001"));
    line(QStringLiteral("1000"), 100, 0);
    dm->applyLines();
    allowWholeDocument();
    other(QStringLiteral("update gkniga2 set zk=1"));   // the list still shows it open
    // The open header still shows zk as 0, so the lock must have been read from the server as the
    // delete began.
    EXPECT_FALSE(dm->deleteVoucher());
    EXPECT_EQ(dm->lastStatus, QStringLiteral("Налогот е заклучен !"));
    EXPECT_TRUE(loggedRows().isEmpty());
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga2")).toInt(), 1);
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 1);
}

// The rules are checked again when the cache is written, not only when a line is typed, because
// another workstation may change the chart, the voucher or the year in between.
TEST_F(JournalTest, AnotherWorkstationsLockOrDeletedAccountRefusesTheNextWrite)
{
    newVoucher(QStringLiteral("0001"));
    line(QStringLiteral("4010"), 100, 0);   // looked up once: its name may be served from the kept result
    dm->applyLines();
    struct Case {
        const char* change;
        const char* undo;
        const char* message;
        bool waits;   // the line stays in the cache for the operator to correct
    };
    // Lines on the server so far. The account case adds one after its undo and the two locks add
    // none: 1, 2, 2, 2.
    int stored = 1;
    for (const Case& c : {Case{"update konta set konto='4011', ckonto='1#000#4011' where konto='4010'",
                               "update konta set konto='4010', ckonto='1#000#4010' where konto='4011'",
                               "Непостоечко конто 4010", true},
                          Case{"update gkniga2 set zk=1", "update gkniga2 set zk=0", "Налогот е заклучен !", false},
                          Case{"update aktivni set zk=1", "update aktivni set zk=0", "Годината е заклучена !", false}}) {
        SCOPED_TRACE(c.message);
        line(QStringLiteral("4010"), 0, 5);
        // The change comes after the line was accepted into the cache, so only the check at the
        // write can catch it.
        other(QString::fromUtf8(c.change));
        EXPECT_THROW(dm->applyLines(), ledger::JournalRefused);
        EXPECT_EQ(dm->lastStatus, QString::fromUtf8(c.message));
        EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), stored);
        // A missing account can be put right by the operator, so that line is kept. Behind a lock
        // there is nothing to correct, and the line is dropped.
        EXPECT_EQ(dm->Qgkniga.updatesPending(), c.waits);
        other(QString::fromUtf8(c.undo));
        // With the change undone, a line that waited is stored now, while after a lock there is
        // nothing left to write.
        dm->applyLines();
        stored += c.waits ? 1 : 0;
        EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), stored);
    }
    // An account the chart lacks is refused as the line is posted, even
    // without an amount.
    line(QStringLiteral("40"), 0, 0);
    EXPECT_EQ(dm->Qgkniga.state(), data::DatasetState::Insert);
    EXPECT_EQ(dm->lastStatus, QStringLiteral("Непостоечко конто 40"));
    dm->Qgkniga.cancel();
    dm->applyLines();
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), stored);
}

// Cached lines have two ways of leaving with the journal: the headers are closed, or the session
// record moves to another year. Both must store the lines whole or drop them with a message, since
// no one is left to correct them.
TEST_F(JournalTest, LinesPendingAsTheJournalClosesPassItsRulesOrAreDroppedWithTheReason)
{
    // Editing and posting the session record is what sets off the switch; no method of the journal
    // is called for it.
    auto setKcgp = [&](const char* kcgp) {
        auto& comp = dm1shell->Qcomp;
        comp.edit();
        comp.fieldByName(QStringLiteral("kcgp"))->setAsString(QString::fromLatin1(kcgp));
        comp.post();
    };
    struct Case {
        const char* change;      // by another workstation, after the lines were typed
        const char* undo;
        const char* message;     // empty: the lines are stored
        bool switchYear;         // the session record moves on (else the window closes the headers)
    };
    const Case cases[] = {
        {"select 1", "select 1", "", false},
        {"select 1", "select 1", "", true},
        {"update gkniga2 set zk=1", "update gkniga2 set zk=0", "Налогот е заклучен !", false},
        {"update aktivni set zk=1", "update aktivni set zk=0", "Годината е заклучена !", false},
        {"update konta set konto='4011', ckonto='1#000#4011' where konto='4010'",
         "update konta set konto='4010', ckonto='1#000#4010' where konto='4011'", "Непостоечко конто 4010", false},
        {"update gkniga2 set zk=1", "update gkniga2 set zk=0", "Налогот е заклучен !", true},
        {"update konta set konto='4011', ckonto='1#000#4011' where konto='4010'",
         "update konta set konto='4010', ckonto='1#000#4010' where konto='4011'", "Непостоечко конто 4010", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own voucher, 0001 to 0007, so the counts do not mix. The fixed three
        // zeros give four digits only up to nine cases.
        const QString nnalog = QStringLiteral("000") + QString::number(++n);
        SCOPED_TRACE(std::string(c.change) + (c.switchYear ? ", switching" : ", closing"));
        // The journal is opened anew because the case before may have closed its headers.
        dm->openJournal();
        dm->resetCounters();   // the lines wait in the cache
        ASSERT_EQ(newVoucher(nnalog), nnalog);
        line(QStringLiteral("4010"), 100, 0);
        line(QStringLiteral("1000"), 0, 100);
        ASSERT_TRUE(dm->Qgkniga.updatesPending());
        other(QString::fromUtf8(c.change));
        if (c.switchYear)
            setKcgp("1#1#2024#10");
        else
            dm->Qgkniga2.close();
        // Both lines or neither, and the header's total in step with them: 100 with two lines, 0
        // with none.
        const bool stored = !*c.message;
        const QString where = QStringLiteral(" where nalog='10-%1'").arg(nnalog);
        EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga") + where).toInt(), stored ? 2 : 0);
        EXPECT_EQ(other(QStringLiteral("select dolguva from gkniga2") + where).toDouble(), stored ? 100.0 : 0.0);
        // The message joins a fixed opening to the reason, so the operator learns both that the
        // entries are lost and why.
        EXPECT_EQ(messages().contains(QStringLiteral("Внесените промени не се запишани: ") + QString::fromUtf8(c.message)),
                  !stored)
            << messages().join(u'|').toStdString();
        other(QString::fromUtf8(c.undo));
        // The session goes back to 2025 only after the undo, so the next case opens in the usual
        // year and without locks.
        if (c.switchYear)
            setKcgp("1#1#2025#10");
    }
}

TEST_F(JournalTest, LinesNeedTheFinanceRightTheSessionWasActivatedWith)
{
    // The login's rights lack f01; the operator list (the window's check)
    // still shows it.
    data::Session s = dm1shell->session();
    // The right is taken from the copy of the session that is activated next; the users row keeps
    // f01, so the two sources disagree on purpose.
    s.rights.set(QStringLiteral("f01"), false);
    s.rights.set(QStringLiteral("r01"), true);
    (void)dm1shell->activation.reopenDatasets(s);
    // The header goes straight into the table, so its keys are written by hand and must have the
    // form the module builds, or the voucher would not be found.
    db().exec(QStringLiteral("insert into gkniga2 (knig, client, godina, podgrupa_kn, nnalog, nalog, kn_kgr, kn_fgr, kcg,"
                             " kcgp, kcgpn, zk) values (1, 1, 2025, '10', '0001', '10-0001', '1#000', '1#1', '1#1#2025',"
                             " '1#1#2025#10', '1#1#2025#10#10-0001', 0)"));
    ASSERT_TRUE(dm->locateVoucher(QStringLiteral("10-0001")));
    line(QStringLiteral("4010"), 100, 0);
    EXPECT_THROW(dm->applyLines(), ledger::JournalRefused);
    EXPECT_EQ(dm->lastStatus, QStringLiteral("Немате овластување за промена"));
    // The refused line is not kept, so another is entered to try the second way out: closing the
    // headers must apply the same right.
    line(QStringLiteral("4010"), 100, 0);
    dm->Qgkniga2.close();
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 0);
    EXPECT_EQ(other(QStringLiteral("select dolguva from gkniga2")).toDouble(), 0.0);
}

TEST_F(JournalTest, HeaderTotalsWaitForTheirLinesRules)
{
    newVoucher(QStringLiteral("0001"));
    line(QStringLiteral("4010"), 100, 0);
    line(QStringLiteral("1000"), 0, 100);
    // Totals that take in lines still in the cache: refused with them once
    // another workstation locked the voucher.
    other(QStringLiteral("update gkniga2 set zk=1"));
    // Writing the header would store a debit of 100 with no lines behind it, so it is refused
    // together with them and the server keeps 0 and no rows.
    EXPECT_THROW(Dm1Journal::applyCommit(dm->Qgkniga2), data::Refused);
    EXPECT_EQ(other(QStringLiteral("select dolguva from gkniga2")).toDouble(), 0.0);
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 0);

    // The totals of stored lines are the header's own: written even after a
    // lock.
    other(QStringLiteral("update gkniga2 set zk=0"));
    // The refused header write left both lines in the cache: once the voucher is unlocked they are
    // stored without being typed again.
    dm->applyLines();
    other(QStringLiteral("update gkniga2 set zk=1"));
    Dm1Journal::applyCommit(dm->Qgkniga2);
    EXPECT_EQ(other(QStringLiteral("select dolguva from gkniga2")).toDouble(), 100.0);
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 2);
}

TEST_F(JournalTest, TheHeaderRepairWritesTheLineSums)
{
    newVoucher(QStringLiteral("0001"));
    line(QStringLiteral("1000"), 100.4, 0);
    line(QStringLiteral("7400"), 0, 100.4);
    Dm1Journal::applyCommit(dm->Qgkniga);
    Dm1Journal::applyCommit(dm->Qgkniga2);
    // The dataset is closed and opened again to read the stored state afresh; the result is the
    // number of headers that differ.
    auto differing = [&] {
        dm->Qgktest2.close();
        dm->Qgktest2.setParam(QStringLiteral("kcg"), QStringLiteral("1#1#2025"));
        dm->Qgktest2.open();
        return dm->Qgktest2.recordCount();
    };
    EXPECT_EQ(differing(), 0);
    QStringList shown;
    auto show = [&](const QString& t) { shown << t; };
    // Sums that round to the same whole number count as equal.
    db().exec(QStringLiteral("update gkniga2 set dolguva=100.2"));
    dm->locateVoucher(QStringLiteral("10-0001"));
    // 100.2 and 100.4 both round to 100, so the repair changes nothing and shows no text.
    EXPECT_EQ(dm->repairHeaderTotals(show), 0);

    db().exec(QStringLiteral("update gkniga2 set dolguva=7, pobaruva=0"));
    dm->locateVoucher(QStringLiteral("10-0001"));
    EXPECT_EQ(differing(), 1);
    // The difference is the line sum less the header: 100.4 - 7 = 93.4.
    EXPECT_DOUBLE_EQ(dm->Qgktest2.fieldByName(QStringLiteral("drazlika"))->asFloat(), 93.4);
    // Returns how many headers were put right, and shows the text once through the callback it is
    // given.
    EXPECT_EQ(dm->repairHeaderTotals(show), 1);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Се појавува разлика во кумулативите, ги порамнувам.")});
    // The comparison is made on whole numbers, but the exact line sums are written, decimals
    // included.
    EXPECT_DOUBLE_EQ(other(QStringLiteral("select dolguva from gkniga2")).toDouble(), 100.4);
    EXPECT_DOUBLE_EQ(other(QStringLiteral("select pobaruva from gkniga2")).toDouble(), 100.4);
    EXPECT_EQ(differing(), 0);

    // Nothing in a locked year.
    db().exec(QStringLiteral("update gkniga2 set dolguva=7"));
    dm->locateVoucher(QStringLiteral("10-0001"));
    setOne(aktivni, "zk", 1);
    // The 7 is as wrong as before, yet the lock comes first: nothing is repaired and the stored
    // value stays.
    EXPECT_EQ(dm->repairHeaderTotals(show), 0);
    EXPECT_DOUBLE_EQ(other(QStringLiteral("select dolguva from gkniga2")).toDouble(), 7);
}

} // namespace
} // namespace kovra::test
