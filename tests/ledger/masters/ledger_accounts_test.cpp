/*
 * Checks the chart of accounts and the pairs of receivable and payable accounts, from the rules
 * for a single record up to statements over whole tables. The record rules run on plain structs
 * without a database. The chart tests put rows in with SQL, run one operation of ChartOfAccounts
 * under an operator's session, and compare the tables and the activity log afterwards. Refused or
 * failed operations are checked for leaving the data as it was.
 */
#include "ledger/masters/konta.h"
#include "ledger/masters/konta120220.h"
#include "data/query.h"
#include "ledger/ledger_fixture.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "shell/dm1shell.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::ledger;
using kovra::ledger::testing::LedgerTest;
using kovra::ledger::testing::adminSession;

namespace {

// An account number and the columns that must follow from it; gk_kf is the flag for accounts kept
// by partner.
struct KindCase {
    const char* konto;
    const char* vid;
    const char* klasa;
    const char* podklasa;
    const char* sintetika;
    int gk_kf;
};

class AccountKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(AccountKinds, FollowTheNumber)
{
    const KindCase& k = GetParam();
    Account a;
    a.kn_kgr = QStringLiteral("1#000");
    a.konto = QString::fromLatin1(k.konto);
    a.konto_ime = QStringLiteral("Побарувања од купувачи");
    // The change of number runs before the post, and the checks read the combined result of both
    // steps.
    accountKontoChanged(a);
    accountBeforePost(a);
    EXPECT_EQ(a.konto_vid, QString::fromLatin1(k.vid));
    EXPECT_EQ(a.klasa, QString::fromLatin1(k.klasa));
    EXPECT_EQ(a.podklasa, QString::fromLatin1(k.podklasa));
    EXPECT_EQ(a.sintetika, QString::fromLatin1(k.sintetika));
    EXPECT_EQ(a.gk_kf, k.gk_kf);
    EXPECT_EQ(a.ckonto, QStringLiteral("1#000#") + QString::fromLatin1(k.konto));
    // zbirno is the name in Latin capitals with one letter for each Cyrillic one: њ becomes W and
    // ч becomes C.
    EXPECT_EQ(a.zbirno, QStringLiteral("POBARUVAWA OD KUPUVACI"));
}

// The length decides the kind: one digit K, two P, three S, four or more A. The class, subclass
// and synthetic columns are the first one, two and three digits, and stay empty when the number is
// shorter, as sintetika does for 13. The partner flag is set for numbers beginning with 12 or 22
// and for the bare classes 1 and 2, but not for 13.
INSTANTIATE_TEST_SUITE_P(Chart, AccountKinds, ::testing::Values(
    KindCase{"1200", "A", "1", "12", "120", 1},
    KindCase{"2200", "A", "2", "22", "220", 1},
    KindCase{"4000", "A", "4", "40", "400", 0},
    KindCase{"12000", "A", "1", "12", "120", 1},
    KindCase{"120", "S", "1", "12", "120", 1},
    KindCase{"13", "P", "1", "13", "", 0},
    KindCase{"22", "P", "2", "22", "", 1},
    KindCase{"2", "K", "2", "", "", 1},
    KindCase{"1", "K", "1", "", "", 1},
    KindCase{"3", "K", "3", "", "", 0},
    KindCase{"", "", "", "", "", 0}));

// The empty case of the suite above starts from an empty record and cannot tell kept from cleared.
// Here the columns hold values beforehand, and they must survive.
TEST(AccountKindsEmpty, EmptyNumberKeepsKindColumns)
{
    Account a;
    a.konto_vid = QStringLiteral("S");
    a.klasa = QStringLiteral("4");
    accountBeforePost(a);
    EXPECT_EQ(a.konto_vid, QStringLiteral("S"));
    EXPECT_EQ(a.klasa, QStringLiteral("4"));
}

class ChartTest : public LedgerTest {
protected:
    data::Session session = adminSession();
    // Built from the session at the time of the call, so a test that changes the rights or the
    // language does so before calling chart().
    ChartOfAccounts chart() { return ChartOfAccounts(db(), session); }

    // Leaves konto_vid unset, which lets a test tell these rows from the ones ChartOfAccounts
    // writes with a kind.
    void addAccount(const QString& chartKey, const QString& konto, const QString& ime)
    {
        db().exec(QStringLiteral("insert into konta (knig,kn_kgr,konto,ckonto,konto_ime) values (1,'%1','%2','%1#%2','%3')")
                      .arg(chartKey, konto, ime));
    }
    // Writes one journal line. The voucher key comes from the arguments, so client 1, year 2025
    // and 10-0001 give 1#1#2025#10#10-0001; ckonto always points to chart 1#000.
    void addLine(int year, const QString& nalog, const QString& konto, double dolguva = 100, int client = 1)
    {
        const QString kcg = QStringLiteral("1#%1#%2").arg(client).arg(year);
        db().exec(QStringLiteral("insert into gkniga (knig,client,godina,kcg,kcgpn,nalog,konto,ckonto,dolguva) "
                                 "values (1,%1,%2,'%3','%3#10#%4','%4','%5','1#000#%5',%6)")
                      .arg(client).arg(year).arg(kcg, nalog, konto).arg(dolguva));
    }
};

TEST_F(ChartTest, NumberChangeRecomputesKeyAndPartnerFlagButNameChangeKeepsFlags)
{
    auto c = chart();
    Account a;
    a.konto = QStringLiteral("1200");
    ASSERT_TRUE(c.insertAccount(a));
    EXPECT_EQ(text("select concat(ckonto,'|',konto_vid,'|',gk_kf,'|',grupak) from konta"), QStringLiteral("1#000#1200|A|1|000"));

    a.gk_kf = 0;                    // the operator unticks "фир"
    a.konto_ime = QStringLiteral("Купувачи");
    ASSERT_TRUE(c.updateAccount(a));
    // The name has changed, so zbirno follows it, but the flag the operator cleared is not set
    // again although 1200 would have it by default.
    EXPECT_EQ(text("select concat(gk_kf,'|',zbirno) from konta"), QStringLiteral("0|KUPUVACI"));

    // A new number does rebuild the derived columns: 400 gives the key 1#000#400, kind S and
    // synthetic account 400.
    a.konto = QStringLiteral("400");
    ASSERT_TRUE(c.updateAccount(a));
    EXPECT_EQ(text("select concat(ckonto,'|',konto_vid,'|',gk_kf,'|',sintetika) from konta"),
              QStringLiteral("1#000#400|S|0|400"));
}

TEST_F(ChartTest, WithoutFinanceRightNothingIsWritten)
{
    // The whole set of rights is replaced, so f00 and f01 of adminSession() are gone and only r01
    // is left.
    session.rights = data::Rights{};
    session.rights.set(QStringLiteral("r01"), true);
    auto c = chart();
    Account a;
    a.konto = QStringLiteral("1200");
    EXPECT_FALSE(c.insertAccount(a));
    EXPECT_FALSE(c.addNumber(QStringLiteral("1300")));
    EXPECT_FALSE(c.copyPredefined(QStringLiteral("000")).ok);
    EXPECT_EQ(count("select count(*) from konta"), 0);
}

// The predefined chart is stored under 999#000 and is copied into the session's chart 1#000.
TEST_F(ChartTest, CopyingTwiceGivesTheSameChart)
{
    addAccount("999#000", "1200", "Купувачи");
    addAccount("999#000", "2200", "Добавувачи");
    addAccount("999#000", "", "без број");
    addAccount("1#000", "2200", "Мои добавувачи");

    auto c = chart();
    auto first = c.copyPredefined(QStringLiteral("000"));
    ASSERT_TRUE(first.ok);
    // Only 1200 is added: the row without a number is skipped, and 2200 already exists in the
    // tenant's own chart.
    EXPECT_EQ(first.count, 1);
    const QString after = text("select group_concat(concat(konto,'=',konto_ime,'=',konto_vid) order by konto) from konta where kn_kgr='1#000'");
    // The copied 1200 has its kind A. The tenant's 2200 keeps its own name and its empty kind, so
    // the copy did not touch it.
    EXPECT_EQ(after, QStringLiteral("1200=Купувачи=A,2200=Мои добавувачи="));

    auto second = c.copyPredefined(QStringLiteral("000"));
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.count, 0);
    EXPECT_EQ(text("select group_concat(concat(konto,'=',konto_ime,'=',konto_vid) order by konto) from konta where kn_kgr='1#000'"), after);
}

TEST_F(ChartTest, TwoWorkstationsCopyingIntoAnEmptyChartAddItOnce)
{
    addAccount("999#000", "1200", "Купувачи");
    auto other = test::newConnection();
    // The first copy stays uncommitted in this transaction while the second one is started from
    // the main connection.
    other->begin();
    EXPECT_EQ(ChartOfAccounts(*other, session).copyPredefined(QStringLiteral("000")).count, 1);
    ChartResult mine;
    test::commitOnceWaiting(*other, db(), [&] { mine = chart().copyPredefined(QStringLiteral("000")); });
    EXPECT_TRUE(mine.ok);
    // A count of 0 shows that the second copy found the row of the first instead of adding 1200
    // again.
    EXPECT_EQ(mine.count, 0);
    EXPECT_EQ(count("select count(*) from konta where kn_kgr='1#000'"), 1);
}

TEST_F(ChartTest, CopyFromAnotherGroupUsesGroupAndSuffix)
{
    addAccount("1#001A", "1000", "Жиро сметка");
    // The source key is put together from tenant, group and suffix: 1, 001 and A give 1#001A. The
    // copied account gets a new ckonto under the session's own chart.
    auto r = chart().copyFromGroup(QStringLiteral("001"), QStringLiteral("A"));
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(text("select ckonto from konta where kn_kgr='1#000'"), QStringLiteral("1#000#1000"));
}

TEST_F(ChartTest, CreditBanMarksLongExpenseAccountsAndDropsUnnumberedRows)
{
    for (const char* k : {"4000", "40000", "400", "40", "5000", ""})
        addAccount("1#000", QString::fromLatin1(k), QStringLiteral("x"));
    // The ban, kzp 1, falls on numbers that begin with 4 and have at least four digits, so 4000
    // and 40000 get it but 400, 40 and 5000 do not. Of the six rows five remain, because the one
    // without a number is deleted.
    ASSERT_TRUE(chart().creditBan().ok);
    EXPECT_EQ(text("select group_concat(concat(konto,':',kzp) order by konto) from konta"),
              QStringLiteral("40:0,400:0,4000:1,40000:1,5000:0"));
}

TEST_F(ChartTest, MissingJournalAccountsAreAddedOnce)
{
    addAccount("1#000", "1200", "Купувачи");
    addLine(2025, "10-0001", "1200");
    addLine(2025, "10-0001", "2200");
    addLine(2025, "10-0001", "4100", 0.5);   // rounds to zero
    addLine(2025, "10-0001", "7");           // too short
    addLine(2024, "10-0001", "3100");        // another year
    auto c = chart();
    // Only 2200 qualifies: 1200 is in the chart already, and the other lines fail on amount,
    // length or year. The second run finds nothing left to add.
    EXPECT_EQ(c.insertMissingFromJournal().count, 1);
    EXPECT_EQ(c.insertMissingFromJournal().count, 0);
    // The journal has no account name to offer, so a dash is stored as the name.
    EXPECT_EQ(text("select concat(konto,'|',konto_ime) from konta where konto='2200'"), QStringLiteral("2200|-"));
}

TEST_F(ChartTest, RecodeRefusesIncompleteInput)
{
    // A new number made of spaces counts as missing.
    auto r = chart().recode(QStringLiteral("1200"), QStringLiteral("  "), false, 2026);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Podatocite ne se celosni validni"));
}

TEST_F(ChartTest, RecodeForAllYearsRunsFrom2014ToTheCalendarYearOfTheClient)
{
    for (int y : {2013, 2014, 2020, 2026})
        addLine(y, "10-0001", "1200");
    addLine(2020, "10-0001", "1200", 100, 2);     // another client
    addLine(2020, "10-0001", "1201");
    // The third argument asks for all years and the fourth is the calendar year that ends the
    // range. The session's own year, 2025, does not limit the run.
    auto r = chart().recode(QStringLiteral("1200"), QStringLiteral("1210"), true, 2026);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // The three lines are those of 2014, 2020 and 2026. The year 2013 lies before the range, and
    // the lines of client 2 and of account 1201 do not match.
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(text("select group_concat(concat(godina,':',client,':',konto,':',ckonto) order by godina, client, konto) from gkniga"),
              QStringLiteral("2013:1:1200:1#000#1200,2014:1:1210:1#000#1210,2020:1:1201:1#000#1201,"
                             "2020:1:1210:1#000#1210,2020:2:1200:1#000#1200,2026:1:1210:1#000#1210"));
    // The whole run writes one log row, not one for each year. Joining with a slash lets the check
    // below see where the activity text ends.
    const QStringList log = activityLog(u'/');
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("Пренос на конто 1200 во 1210/")));
}

TEST_F(ChartTest, RecodeOfTheSessionYearOnly)
{
    addLine(2025, "10-0001", "1200");
    addLine(2024, "10-0001", "1200");
    // With false only the session's year is recoded, even though the calendar year passed in is
    // 2026.
    auto r = chart().recode(QStringLiteral("1200"), QStringLiteral("1210"), false, 2026);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(count("select count(*) from gkniga where konto='1200' and godina=2024"), 1);
}

TEST_F(ChartTest, RecodeRefusesLockedVouchersAndLockedYearsChangingNothing)
{
    addLine(2025, "10-0001", "1200");
    addLine(2025, "10-0002", "1200");
    // Only the second voucher is locked, yet the whole recode is refused, so the line of the free
    // voucher 10-0001 must stay on 1200 as well.
    db().exec(QStringLiteral("insert into gkniga2 (kcg,kcgpn,nalog,zk) values ('1#1#2025','1#1#2025#10#10-0002','10-0002',1)"));
    auto r = chart().recode(QStringLiteral("1200"), QStringLiteral("1210"), false, 2026);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Налогот е заклучен ! 10-0002"));

    // The voucher is unlocked first, so that the second refusal can come only from the locked
    // year.
    db().exec(QStringLiteral("update gkniga2 set zk=0"));
    scenario.active(1, 2025, {{"zk", 1}});
    r = chart().recode(QStringLiteral("1200"), QStringLiteral("1210"), false, 2026);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Годината е заклучена !"));
    // Checked after both refusals: neither attempt changed a line, and neither left a log row.
    EXPECT_EQ(count("select count(*) from gkniga where konto='1200'"), 2);
    EXPECT_EQ(activityLog().size(), 0);
}

TEST_F(ChartTest, RecodeIsUndoneWhenItsLogRowFails)
{
    addLine(2025, "10-0001", "1200");
    // With the log table renamed away the log row cannot be written, and the error must reach the
    // caller.
    withoutActivityLog([&] {
        EXPECT_THROW(chart().recode(QStringLiteral("1200"), QStringLiteral("1210"), false, 2026), data::DbError);
    });
    // The line is back on 1200, so the change of lines and its log row have to share one
    // transaction.
    EXPECT_EQ(count("select count(*) from gkniga where konto='1200'"), 1);
}

TEST_F(ChartTest, DeletingAChartAsksFirstAndRefusesAChartInUse)
{
    addAccount("1#000", "1200", "Купувачи");
    addAccount("1#001", "1200", "Друг план");
    auto c = chart();
    QString asked;
    // Answering no stops the deletion, and the saved text proves that the question was put.
    EXPECT_FALSE(c.deleteChart([&](const QString& q) { asked = q; return false; }).ok);
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(count("select count(*) from konta"), 2);

    // One journal line on an account of the chart makes it a chart in use. The deletion is then
    // refused even though the question is answered yes.
    addLine(2025, "10-0001", "1200");
    auto used = c.deleteChart([](const QString&) { return true; });
    EXPECT_FALSE(used.ok);
    EXPECT_FALSE(used.message.isEmpty());
    EXPECT_EQ(count("select count(*) from konta"), 2);

    db().exec(QStringLiteral("delete from gkniga"));
    auto done = chart().deleteChart([](const QString&) { return true; });
    EXPECT_TRUE(done.ok);
    // Only the session's chart is removed; 1#001 of the same tenant stays.
    EXPECT_EQ(text("select group_concat(kn_kgr) from konta"), QStringLiteral("1#001"));
    // The single row belongs to the deletion that succeeded; the two refused attempts logged
    // nothing.
    EXPECT_EQ(activityLog().size(), 1);
}

TEST_F(ChartTest, ExportWritesHeadingsAndAccountsAsText)
{
    addAccount("1#000", "0100", "Основачки");
    addAccount("1#000", "120", "Купувачи");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kovra_Konta.xlsx"));
    auto c = chart();
    c.exportWorkbook(path);
    auto rd = office::SheetReader::open(path);
    // The headings are in row 3 and the accounts follow from row 4 in order of number.
    EXPECT_EQ(rd.text(3, 1), QStringLiteral("Конто"));
    EXPECT_EQ(rd.text(3, 2), QStringLiteral("Име на конто"));
    EXPECT_EQ(rd.text(3, 3), QStringLiteral("Вид"));
    // The raw value is compared, not its text, because a numeric cell would lose the leading zero
    // of 0100.
    EXPECT_EQ(rd.value(4, 1), QVariant(QStringLiteral("0100")));
    EXPECT_EQ(rd.text(5, 2), QStringLiteral("Купувачи"));
    EXPECT_TRUE(rd.isEmpty(6, 1));
}

TEST_F(ChartTest, TranslationsImportUpdatesExistingNamesAndAddsNewOnes)
{
    // Translations are stored by language, so the language has to be set before the chart is made.
    session.lng = 2;
    auto c = chart();
    ASSERT_TRUE(c.setTranslation(QStringLiteral("1200"), QStringLiteral("Old")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("konten plan eng.xlsx"));
    office::Workbook wb;
    // The layout the import reads: headings in row 1, then the number in column 1 and the
    // translated name in column 3.
    auto& sh = wb.sheet(1);
    sh.setValue(1, 1, QStringLiteral("Konto"));
    sh.setValue(2, 1, QStringLiteral("1200"));
    sh.setValue(2, 3, QStringLiteral("Receivables"));
    sh.setValue(3, 1, QStringLiteral("2200"));
    sh.setValue(3, 3, QStringLiteral("Payables"));
    sh.setValue(5, 1, QStringLiteral("9999"));   // after the first empty row: not read
    wb.saveAs(path);

    auto r = c.importTranslations(path);
    ASSERT_TRUE(r.ok);
    // The count covers both the updated 1200 and the added 2200.
    EXPECT_EQ(r.count, 2);
    const auto t = c.translations();
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].konto_descr, QStringLiteral("Receivables"));
    EXPECT_EQ(t[1].ckonto, QStringLiteral("1#000#2200"));
    // Two rows in the table show that the name of 1200 was replaced and not stored a second time.
    EXPECT_EQ(count("select count(*) from konta_eng where lng=2"), 2);
}

// ---- account pairs

struct PairCase {
    const char* k120;
    const char* k220;
    int den, dev;
    const char* doks1_before;
    const char* doks2_before;
    const char* doks1;
    const char* doks2;
};

class PairFill : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairFill, ArchiveKinds)
{
    const PairCase& c = GetParam();
    AccountPair p;
    p.k120 = QString::fromLatin1(c.k120);
    p.k220 = QString::fromLatin1(c.k220);
    p.den = c.den;
    p.dev = c.dev;
    p.kod_doks1 = QString::fromLatin1(c.doks1_before);
    p.kod_doks2 = QString::fromLatin1(c.doks2_before);
    fillArchiveKinds(p);
    EXPECT_EQ(p.kod_doks1, QString::fromLatin1(c.doks1));
    EXPECT_EQ(p.kod_doks2, QString::fromLatin1(c.doks2));
}

// The flag dev gives the kinds 0504-004 and 0504-002, den alone gives 0504-003 and 0504-001, and
// dev wins when both are set. A kind already filled in, such as X-1, is kept. The pair 1300/2300
// gets none in spite of its flags, and neither does a pair without flags.
INSTANTIATE_TEST_SUITE_P(Pairs, PairFill, ::testing::Values(
    PairCase{"1200", "2200", 1, 1, "", "", "0504-004", "0504-002"},
    PairCase{"1200", "2200", 1, 0, "", "", "0504-003", "0504-001"},
    PairCase{"1300", "2300", 1, 1, "", "", "", ""},
    PairCase{"1200", "2200", 1, 0, "", "X-1", "0504-003", "X-1"},
    PairCase{"1200", "2200", 0, 0, "", "", "", ""}));

TEST_F(LedgerTest, AccountPairsOfTheTenantFeedTheConsumers)
{
    AccountPairs pairs(db(), adminSession());
    // The three pairs differ in their flags: the first has den, the second has dev and no payable
    // account, the third has neither.
    AccountPair a{0, 0, "1200", "2200", 1, 0, "", ""};
    AccountPair b{0, 0, "1210", "", 0, 1, "", ""};
    AccountPair c{0, 0, "1300", "2300", 0, 0, "", ""};
    pairs.insert(a);
    pairs.insert(b);
    pairs.insert(c);
    test::Scenario(db()).tenant(2).accountPair("1900", {}, {{"den", 1}});   // another tenant's
    // Two pairs are filled. The third has no flag to choose a kind by, and the pair of tenant 2 is
    // outside the session.
    EXPECT_EQ(pairs.fillArchiveKinds(), 2);
    // The argument selects the flag: false lists the accounts of pairs with den, true those with
    // dev.
    EXPECT_EQ(pairs.receivableAccounts(false), QStringList{"1200"});
    EXPECT_EQ(pairs.receivableAccounts(true), QStringList{"1210"});
    EXPECT_EQ(pairs.payableAccounts(false), QStringList{"2200"});
    ASSERT_TRUE(pairs.payable(QStringLiteral("2300")).has_value());   // no flags, still a payable account
    EXPECT_FALSE(pairs.receivable(QStringLiteral("1900")).has_value());
    // This kind was stored by fillArchiveKinds() above, so the lookup depends on that call having
    // run.
    EXPECT_EQ(pairs.receivable(QStringLiteral("1210"))->kod_doks1, QStringLiteral("0504-004"));
}

} // namespace

namespace {

TEST_F(LedgerTest, SessionKeysFollowTheSessionRecord)
{
    // The values differ from those of adminSession(), so the keys below can come only from this
    // record.
    scenario.workstation("LEDGERTEST", {{"knig", 7}, {"client", 12}, {"godina", 2024}, {"lng", 1}, {"grupaf", 3},
                                        {"grupak", "001"}, {"grkplus", "A"}, {"user_id", "op1"}});
    shell::Dm1Shell record;
    record.openQcomp(QStringLiteral("LEDGERTEST"), QStringLiteral("7"));
    const data::Session s = record.scope();
    EXPECT_EQ(s.kn_fgr(), QStringLiteral("7#3"));
    // The chart key appends grkplus to the group: 001 and A give 7#001A. The partner key above
    // uses grupaf alone.
    EXPECT_EQ(s.kn_kgr(), QStringLiteral("7#001A"));
    EXPECT_EQ(s.kn_cli(), QStringLiteral("7#12"));
    EXPECT_EQ(s.kcg(), QStringLiteral("7#12#2024"));
    EXPECT_EQ(s.userId, QStringLiteral("op1"));
}

} // namespace
