// The analysis source files of tenant 1001, client 5 "Alfa" (town Скопје),
// 2024, in a private analysis folder. Ledger fixture (partner 7 "Бета"):
//   2024  10-0005 1200/7 15 March debit 1234.50; 10-0006 1200/7 16 March
//         debit 1235.50; 10-0007 2200 (no partner) 20 April credit 2470
//   2023  10-0001 1200/7 3 March debit 615 and 10 March credit 100;
//         10-0002 7400 5 May credit 30
//   2022  10-0001 1200/7 1 June debit 50

#include "core/codepage.h"
#include "core/errors.h"
#include "core/formats.h"
#include "core/settings.h"
#include "data/sql.h"
#include "office/textfiles.h"
#include "payroll/dm7_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "statutory/bifiles.h"
#include "statutory/bipage.h"
#include "statutory/dm7_statutory.h"
#include "statutory/f_pwbi.h"
#include "office/sheet_reader.h"
#include "data/fields.h"
#include "support/qt_print.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "support/ui_harness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using data::Sql;
using statutory::BiFiles;
using statutory::BiOptions;

// Each test writes into its own temporary folder and works in one session: tenant 1001, client 5,
// year 2024, operator op1. Expected files are compared as whole lines, so the column order and the
// rounding belong to what is checked.
class BiTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_root.isValid());
        // The exports take their target folder from this setting, so it must point to the
        // temporary folder before a test writes anything.
        core::Settings::instance().setValue(QStringLiteral("folders.analysis"), m_root.path());
        wipeTables(db());
        Scenario(db())
            .tenant(1001)
            .client(5, QStringLiteral("Alfa"), {{"grupaf", 1}, {"cl_mesto", "Скопје"}})
            .active(5, 2024)
            .user(QStringLiteral("op1"), QStringLiteral("Книговодител"), {"f01"})
            .workstation(QStringLiteral("BIWS"), {{"knig", 1001}, {"client", 5}, {"godina", 2024}, {"grupaf", 1},
                                                  {"grupak", "1"}, {"user_id", "op1"}});
        // Reads the BIWS row to build the session, so it has to follow the Scenario that inserts
        // that row.
        shell.openQcomp(QStringLiteral("BIWS"), QStringLiteral("1001"));
        (void)shell.activation.reopenDatasets(shell.session());
        // This partner has no town, and its country is the short form 'Mak', which the partner
        // files write out as Македонија.
        db().exec(QStringLiteral("insert into firmi (kn_fgr, firma, cfirma, fir_ime, fir_zemja) values"
                                 " ('1001#1', 7, '1001#1#7', 'Бета', 'Mak')"));
        // The line break in the name of 1200 is deliberate: a record must stay on one line, so the
        // exports have to turn it into a space. The short codes 1 and 120 belong in Sub_Konta.csv,
        // the four-digit ones in Konta.csv.
        db().exec(QStringLiteral("insert into konta (kn_kgr, konto, konto_ime, klasa, podklasa, sintetika) values"
                                 " ('1001#1', '1', 'Парични средства', '1', '', ''),"
                                 " ('1001#1', '120', 'Купувачи', '1', '12', '120'),"
                                 " ('1001#1', '1200', 'Купувачи во\nземјата', '1', '12', '120'),"
                                 " ('1001#1', '2200', 'Добавувачи', '2', '22', '220'),"
                                 " ('1001#1', '7400', 'Приходи', '7', '74', '740')"));
    }
    void TearDown() override
    {
        // The settings are one object for the whole process, so both values are cleared here;
        // otherwise later tests would still point to a folder that is deleted with this fixture.
        core::Settings::instance().setValue(QStringLiteral("folders.analysis"), QString());
        core::Settings::instance().setValue(QStringLiteral("analysis.sensitive_columns"), QString());
        UiTest::TearDown();
    }

    // Adds one ledger line of client 5. The year is passed apart from the date, and the partner
    // test uses this to give a line of 2022 a date in 2024. A firma of 0 means no partner and
    // leaves cfirma empty.
    static void line(int godina, const char* nalog, const char* konto, int firma, QDate data, const char* d, const char* p)
    {
        // For 2024 and voucher 10-0005 this gives kcg 1001#5#2024 and kcgpn 1001#5#2024#10-0005.
        const QString kcg = QStringLiteral("1001#5#%1").arg(godina);
        db().exec(Sql("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, konto, firma, cfirma, data, dolguva,"
                      " pobaruva) values (1001, 5, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      {godina, kcg, kcg + u'#' + QLatin1String(nalog), QLatin1String(nalog), QLatin1String(konto), firma,
                       firma ? QStringLiteral("1001#1#%1").arg(firma) : QString(), data,
                       QVariant::fromValue(core::Currency::fromString(QLatin1String(d))),
                       QVariant::fromValue(core::Currency::fromString(QLatin1String(p)))}));
    }
    // The two amounts ending in .50 show how halves are rounded: to the even neighbour, so 1234.50
    // becomes 1234 and 1235.50 becomes 1236. Call this after SetUp(), and at most once in a test,
    // since the counts expected below rest on these seven lines.
    static void ledger()
    {
        line(2024, "10-0005", "1200", 7, QDate(2024, 3, 15), "1234.50", "0");
        line(2024, "10-0006", "1200", 7, QDate(2024, 3, 16), "1235.50", "0");
        line(2024, "10-0007", "2200", 0, QDate(2024, 4, 20), "0", "2470");
        line(2023, "10-0001", "1200", 7, QDate(2023, 3, 3), "615", "0");
        line(2023, "10-0001", "1200", 7, QDate(2023, 3, 10), "0", "100");
        line(2023, "10-0002", "7400", 0, QDate(2023, 5, 5), "0", "30");
        line(2022, "10-0001", "1200", 7, QDate(2022, 6, 1), "50", "0");
    }

    // The rate passes through biRate() even when the currency is off, so it has to be a valid
    // positive number in every call. The options are fixed when the object is made; a test that
    // needs others makes a new one.
    BiFiles files(int years = 2, bool currency = false, const char* rate = "61.5")
    {
        BiOptions o;
        o.years = years;
        o.currency = currency;
        o.rate = statutory::biRate(QLatin1String(rate));
        BiFiles f(db(), shell.session(), o);
        // A fixed day keeps the date in the stamp files constant, 03-15-2024.
        f.today = [] { return QDate(2024, 3, 15); };
        return f;
    }
    // Kind M goes to Source and any other letter to Source2, so the ledger files and the payroll
    // files never share a folder.
    QString folder(QChar kind) const { return QDir(m_root.path()).filePath(kind == u'M' ? "Source" : "Source2"); }
    // A file that cannot be opened gives a marker text instead of empty bytes, so a file that was
    // not written fails the comparison visibly and is not taken for an empty one.
    QByteArray bytes(QChar kind, const char* name) const
    {
        QFile f(QDir(folder(kind)).filePath(QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The file's lines as CP1251 text split at CR LF (the last, empty, dropped).
    QStringList lines(QChar kind, const char* name) const
    {
        // A file that ends with CR LF splits into one empty string more than it has lines. That
        // one is removed and checked, so a missing line end at the close of the file also fails.
        QStringList l = core::fromCodepage(bytes(kind, name), core::Codepage::Cp1251).split(QStringLiteral("\r\n"));
        EXPECT_EQ(l.takeLast(), QString()) << name;
        return l;
    }

    // clients and the payroll module of the derived fixture are built from shell, and members are
    // constructed in the order they are declared, so shell has to stay first.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    QTemporaryDir m_root;
};

// Fields count from 1. A number of 0 gives the first field, just like 1, and a number past the end
// or an empty field gives an empty string.
TEST(BiDelim, FieldsOfALine)
{
    const struct {
        const char* line;
        int n;
        const char* field;
    } cases[] = {{"1001;5;2024;Firma;", 3, "2024"}, {"1001;5", 2, "5"},   // the last field also without ";"
                 {"a;b;c;", 3, "c"},  {"a;b;c", 3, "c"}, {"a;b;c", 1, "a"}, {"a;b;c", 0, "a"},
                 {"a;b;c", 4, ""},    {"", 1, ""},       {"a;;c", 2, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(statutory::delim(QLatin1String(c.line), c.n), QLatin1String(c.field)) << c.line << " " << c.n;
}

TEST(BiBoxes, YearsAndRate)
{
    // Text that is no number counts as one year, while a plain "0" is kept as zero years. The rate
    // is stricter: it takes a comma or a point, but zero and non-numbers throw.
    EXPECT_EQ(statutory::biYears(QStringLiteral("3")), 3);
    EXPECT_EQ(statutory::biYears(QStringLiteral("x")), 1);
    EXPECT_EQ(statutory::biYears(QStringLiteral("0")), 0);
    EXPECT_EQ(statutory::biRate(QStringLiteral("61,5")), core::Currency::fromString(QStringLiteral("61.5")));
    EXPECT_EQ(statutory::biRate(QStringLiteral("61.5")), core::Currency::fromString(QStringLiteral("61.5")));
    EXPECT_THROW(statutory::biRate(QStringLiteral("0")), core::KovraError);
    EXPECT_THROW(statutory::biRate(QStringLiteral("abc")), core::KovraError);
}

TEST_F(BiTest, StampWithCurrencyAndInDenarsEmptiesOnlyFiles)
{
    // One file lies directly in the folder and one in a subfolder. Preparing the folder must
    // delete the first and leave the subfolder with its content.
    QDir().mkpath(folder(u'M') + QStringLiteral("/keep"));
    for (const char* name : {"Source/old.csv", "Source/keep/inner.txt"}) {
        QFile f(QDir(m_root.path()).filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    files(2, true).ProveriFolder(u'M');
    // Dates are written month first. The last field carries (EUR) when amounts are exported in
    // currency and stays empty for denars, but its separator is written in both cases.
    EXPECT_EQ(QString::fromLatin1(bytes(u'M', "Id2.csv")), QStringLiteral("Knig;Client;Godina;Ime_client;Vreme;Valuta\r\n"
                                                                         "1001;5;2024;Alfa;03-15-2024;(EUR)\r\n"));
    EXPECT_FALSE(QFile::exists(folder(u'M') + QStringLiteral("/old.csv")));
    EXPECT_TRUE(QFile::exists(folder(u'M') + QStringLiteral("/keep/inner.txt")));

    files(2, false).ProveriFolder(u'P');
    EXPECT_EQ(QString::fromLatin1(bytes(u'P', "Id2.csv")), QStringLiteral("Knig;Client;Godina;Ime_client;Vreme;Valuta\r\n"
                                                                         "1001;5;2024;Alfa;03-15-2024;\r\n"));
    EXPECT_THROW(files().ProveriFolder(u'X'), core::KovraError);
}

// Follows the seven ledger lines into the file. With N = 2 the lines of 2024 and 2023 come first,
// numbered through in rb, and then the comparison lines, which carry the totals of the year before
// for 2024 and 2023 each.
TEST_F(BiTest, LedgerLinesThenTheYearBeforesMonthsInDenars)
{
    ledger();
    BiFiles f = files(2);
    f.ProveriFolder(u'M');
    f.export_fin_csv();
    const QStringList l = lines(u'M', "Finansii.csv");
    // A comparison line sums the earlier year's month by account and partner and is dated the
    // first of that month one year later. The two lines of March 2023, 615 debit and 100 credit,
    // become one of 03-01-2024 ending in 615;100. These totals stand in the last two fields, from
    // where rb stands in ledger lines, and the voucher is 10-0001 even for 7400, which was booked
    // on 10-0002.
    const QStringList expected{
        "nalog;konto;firma;data;dval;dolguva;pobaruva;svaluta;doleur;pobeur;edin;godina;rb",
        "10-0005;1200;7;03-15-2024;0;1234;0;EUR;0;0;;2024;1",
        "10-0006;1200;7;03-16-2024;0;1236;0;EUR;0;0;;2024;2",
        "10-0007;2200;0;04-20-2024;0;0;2470;EUR;0;0;;2024;3",
        "10-0001;1200;7;03-03-2023;0;615;0;EUR;0;0;;2023;4",
        "10-0001;1200;7;03-10-2023;0;0;100;EUR;0;0;;2023;5",
        "10-0002;7400;0;05-05-2023;0;0;30;EUR;0;0;;2023;6",
        "10-0001;1200;7;03-01-2024;0;0;0;EUR;0;0;;2024;615;100",
        "10-0001;7400;0;05-01-2024;0;0;0;EUR;0;0;;2024;0;30",
        "10-0001;1200;7;06-01-2023;0;0;0;EUR;0;0;;2023;50;0",
    };
    // The size is asserted first, because the loop below indexes both lists by the same number.
    ASSERT_EQ(l.size(), expected.size()) << l.join(u'\n').toStdString();
    for (int i = 0; i < l.size(); ++i)
        EXPECT_EQ(l[i], expected[i]);
    EXPECT_EQ(lines(u'M', "Godini.csv"), QStringList({"Godina", "2024", "2023"}));
    // The header, then the days of the leap year 2024 and those of 2023.
    EXPECT_EQ(lines(u'M', "Calendar.csv").size(), 1 + 366 + 365);
    // Index 0 is the header, so 15 March 2024 stands at 31 + 29 + 15 = 75.
    EXPECT_EQ(lines(u'M', "Calendar.csv")[75], QStringLiteral("03-15-2024;2024;3"));
    // Account 7400 has a line in 2023 but none in 2024, so it is left out: the list covers the
    // accounts used in the session's year, whatever N is.
    EXPECT_EQ(lines(u'M', "Konta.csv"),
              QStringList({"konto;sintetika;podklasa;klasa;konto_ime", "1200;120;12;1;Купувачи во земјата",
                           "2200;220;22;2;Добавувачи"}));
    EXPECT_EQ(lines(u'M', "Sub_Konta.csv"), QStringList({"konto;konto_ime", "1;Парични средства", "120;Купувачи"}));
}

TEST_F(BiTest, CasesOfTheLedgerPreparation)
{
    ledger();
    // With the rate 61.5 each amount is divided and then rounded: 1234.50 gives 20.07 and so 20,
    // 2470 gives 40.16 and so 40, and the earlier year's 615, 100 and 30 give 10, 2 and 0. With N
    // = 3 there are 3 + 3 + 1 = 7 ledger lines, and three comparison lines, since 2021 has nothing
    // to compare with 2022.
    const struct {
        const char* what;
        int years;
        bool currency;
        int ledgerLines;
        QStringList amounts;   // dolguva;pobaruva of the ledger lines, then the comparison lines' last two
    } cases[] = {
        {"N = 0", 0, false, 0, {}},
        {"currency 61.5", 1, true, 3, {"20;0", "20;0", "0;40", "10;2", "0;0"}},
        {"N = 3", 3, false, 7, {"1234;0", "1236;0", "0;2470", "615;0", "0;100", "0;30", "50;0", "615;100", "0;30", "50;0"}},
    };
    for (const auto& c : cases) {
        BiFiles f = files(c.years, c.currency);
        f.ProveriFolder(u'M');
        f.export_fin_csv();
        const QStringList l = lines(u'M', "Finansii.csv");
        QStringList amounts;
        for (int i = 1; i < l.size(); ++i) {
            const QStringList v = l[i].split(u';');
            // Ledger lines have their amounts in fields 5 and 6, counted from 0. In comparison
            // lines those are zero and the amounts stand in 12 and 13.
            amounts << (i <= c.ledgerLines ? v[5] + u';' + v[6] : v[12] + u';' + v[13]);
        }
        EXPECT_EQ(amounts, c.amounts) << c.what;
        // N = 3 covers 2024, 2023 and 2022, of which only 2024 has 366 days. N = 0 leaves the
        // header alone.
        EXPECT_EQ(lines(u'M', "Calendar.csv").size(), 1 + (c.years == 3 ? 366 + 365 + 365 : c.years == 1 ? 366 : 0)) << c.what;
        EXPECT_EQ(lines(u'M', "Godini.csv").size(), 1 + c.years) << c.what;
        EXPECT_EQ(lines(u'M', "Konta.csv").size(), 3) << c.what;   // N does not matter
    }
}

TEST_F(BiTest, YearWithoutLedgerLinesHasOnlyTheComparisonLines)
{
    // The only line is one of 2023, so the 2024 part of the file is empty and the comparison must
    // still be written. Debit and credit of the same line land in the same comparison line, 615
    // and 100.
    line(2023, "10-0001", "1200", 7, QDate(2023, 3, 3), "615", "100");
    BiFiles f = files(1);
    f.ProveriFolder(u'M');
    f.export_fin_csv();
    EXPECT_EQ(lines(u'M', "Finansii.csv"),
              QStringList({"nalog;konto;firma;data;dval;dolguva;pobaruva;svaluta;doleur;pobeur;edin;godina;rb",
                           "10-0001;1200;7;03-01-2024;0;0;0;EUR;0;0;;2024;615;100"}));
}

TEST_F(BiTest, PartnersCountryTownAndWhatTheFileCannotCarry)
{
    // Each row shows one repair. A semicolon becomes a comma, a line break a space, a double quote
    // a single one, and a character outside CP1251 a question mark. An empty town takes the
    // client's own, Скопје. An empty country and the spellings Македонија, MAKEDONIJA and " Mak "
    // all become Македонија. Partner 12 has no ledger line and expects no output, hence the null.
    const struct {
        int firma;
        const char* ime;
        const char* mesto;
        const char* zemja;
        const char* written;
    } partners[] = {
        {8, "Гама", "Битола", "Македонија", "8;Гама;Битола;Македонија;;;0;0"},
        {9, "Делта; доо", "", "MAKEDONIJA", "9;Делта, доо;Скопје;Македонија;;;0;0"},
        {10, "Епсилон\r\nдоо", "Охрид", "", "10;Епсилон доо;Охрид;Македонија;;;0;0"},
        {11, "Зета \"Ж\" ☺", "Ниш", "Србија", "11;Зета 'Ж' ?;Ниш;Србија;;;0;0"},
        {12, "Без промет", "Ниш", "Србија", nullptr},
        {13, "Тета", "Струга", " Mak ", "13;Тета;Струга;Македонија;;;0;0"},
    };
    for (const auto& p : partners) {
        db().exec(Sql("insert into firmi (kn_fgr, firma, cfirma, fir_ime, fir_mesto, fir_zemja) values ('1001#1', ?, ?, ?, ?, ?)",
                      {p.firma, QStringLiteral("1001#1#%1").arg(p.firma), QString::fromUtf8(p.ime), QString::fromUtf8(p.mesto),
                       QString::fromUtf8(p.zemja)}));
        // Partner 10 gets its line in 2022 and is still listed although N is 1, while partner 7
        // with 2021 is not. The partner list thus reaches back two years before the session's,
        // independent of N, and goes by godina, since the date passed here is in 2024 for them
        // all.
        if (p.written)
            line(p.firma == 10 ? 2022 : 2024, "10-0001", "1200", p.firma, QDate(2024, 1, 2), "1", "0");
    }
    line(2021, "10-0001", "1200", 7, QDate(2021, 1, 2), "1", "0");   // three years back: not listed
    BiFiles f = files(1);
    f.ProveriFolder(u'M');
    f.export_firmi_csv();
    QStringList expected{"Firma;Ime_firma;Mesto_firma;Zemja;Reon;Vid;Povrzana;P_lice"};
    for (const auto& p : partners)
        if (p.written)
            expected << QString::fromUtf8(p.written);
    EXPECT_EQ(lines(u'M', "Firmi.csv"), expected);
}

TEST_F(BiTest, LatinModeNamesAccountsInEnglishOrTransliterated)
{
    ledger();
    // Only 2200 gets an English name, so that the file shows both cases: 2200 is written as
    // Suppliers, and 1200, which has none, is transliterated from its Cyrillic name.
    db().exec(QStringLiteral("insert into konta_eng (kn_kgr, lng, konto, konto_descr) values ('1001#1', 2, '2200', 'Suppliers')"));
    db().exec(QStringLiteral("update comp set lng=2 where comp_id='BIWS'"));
    // The language is part of the workstation row, so that row has to be opened again before
    // files() copies the session.
    shell.openQcomp(QStringLiteral("BIWS"), QStringLiteral("1001"));
    BiFiles f = files(1);
    ASSERT_TRUE(f.latin());
    f.ProveriFolder(u'M');
    f.export_fin_csv();
    EXPECT_EQ(lines(u'M', "Konta.csv"),
              QStringList({"konto;sintetika;podklasa;klasa;konto_ime", "1200;120;12;1;Kupuvaci vo zemjata",
                           "2200;220;22;2;Suppliers"}));
    // The code is trimmed before the lookup: " 2200 " still finds 2200.
    EXPECT_EQ(f.anglisko_konto(QStringLiteral(" 2200 "), QStringLiteral("Добавувачи")), QStringLiteral("Suppliers"));
}

TEST_F(BiTest, ShopBillsUsersAndShops)
{
    // Bill 2 splits into card and cash, 100.5 - 30 = 70.5. Bill 3 is all zeros and must not be
    // exported, and bill 9 is of 2023, which N = 2 takes in.
    db().exec(QStringLiteral("insert into dok3 (knig, client, godina, kcg, mag, data, broj, user_id, vkupno2, platviza) values"
                             " (1001, 5, 2024, '1001#5#2024', 'P1', '2024-03-15', 2, 'op1', 100.5, 30),"
                             " (1001, 5, 2024, '1001#5#2024', 'P1', '2024-03-15', 3, 'op1', 0, 0),"
                             " (1001, 5, 2023, '1001#5#2023', 'P1', '2023-12-31', 9, 'op1', 10, 0)"));
    // The shop of kind P is exported with its name trimmed; the row of kind M must stay out of
    // mag.csv.
    db().exec(QStringLiteral("insert into mag (knig, client, mag, cmag, mag_opis, vid, red) values"
                             " (1001, 5, 'P1', '1001#5#P1', ' Продавница 1 ', 'P', 1),"
                             " (1001, 5, 'M1', '1001#5#M1', 'Магацин', 'M', 2)"));
    BiFiles f = files(2);
    f.ProveriFolder(u'M');
    f.export_mat_csv();
    // Amounts are written with the decimal separator of the format settings. The expected line is
    // typed with a comma, which is then replaced by that separator.
    const QChar point = core::formatSettings().decimalSeparator;
    EXPECT_EQ(lines(u'M', "PromProd.csv"),
              QStringList({"data;godina;mag;kasa2;smena;pblok;fisk;vkupno2;platgot;platviza;user_id;broj;osn0;vk1;vk2;vk5",
                           QStringLiteral("03-15-2024;2024;P1;0;0;0;0;100,5;70,5;30;op1;2;0;0;0;0").replace(u',', point),
                           "12-31-2023;2023;P1;0;0;0;0;10;10;0;op1;9;0;0;0;0"}));
    EXPECT_EQ(lines(u'M', "mag.csv"), QStringList({"mag;mag_opis", "P1;Продавница 1"}));
    // The dataset of the same bills carries the same cash part.
    statutory::Dm7Statutory dm7(db(), shell);
    data::reopen(dm7.Qpromprod, {{"kcg", "1001#5#2024"}});
    // One row and not two: the dataset leaves out the zero bill as well.
    ASSERT_EQ(dm7.Qpromprod.rowCount(), 1);
    EXPECT_EQ(data::F(dm7.Qpromprod, "platgot")->asCurrency(), core::Currency::fromString(QStringLiteral("70.5")));
    dm7.Qpromprod.close();
    EXPECT_EQ(lines(u'M', "users.csv"), QStringList({"user_id;user_ime", "op1;Книговодител"}));
}

// Adds payroll rows to the same session. Its members come after those of BiTest, so shell is
// already constructed when dm7 takes it.
class BiPayrollTest : public BiTest {
protected:
    // One payroll for one employee takes three rows, joined by their keys. For 2024, "03", "101"
    // and employee 1, vrska is 1001#5#2024#03101#1, which joins plata1 to plata2, and vrska2 adds
    // #1 to join plata2 to plata5. The hours 4 and 6 are different so that their sum can be told
    // from either one.
    void payroll(int godina, const char* mes, const char* obvrska, int sifra, int aktiven = 1)
    {
        const QString kcg = QStringLiteral("1001#5#%1").arg(godina);
        const QString vrska = kcg + QStringLiteral("#%1%2#%3").arg(QLatin1String(mes), QLatin1String(obvrska)).arg(sifra);
        db().exec(Sql("insert into plata1 (knig, client, godina, kcg, mes, godmes, vrska, obvrska, aktiven)"
                      " values (1001, 5, ?, ?, ?, ?, ?, ?, ?)",
                      {godina, kcg, QLatin1String(mes), QStringLiteral("%1-%2").arg(godina).arg(QLatin1String(mes)), vrska,
                       QLatin1String(obvrska), aktiven}));
        db().exec(Sql("insert into plata2 (knig, client, godina, vrska, vrska2, sifra, csifra, cas_r) values (1001, 5, ?, ?, ?, ?, ?, 176)",
                      {godina, vrska, vrska + QStringLiteral("#1"), sifra, QStringLiteral("1001#5#%1").arg(sifra)}));
        db().exec(Sql("insert into plata5 (knig, client, godina, vrska2, cas10, cas11) values (1001, 5, ?, ?, 4, 6)",
                      {godina, vrska + QStringLiteral("#1")}));
    }
    // Nationality, blood group, disability and marital status are filled in on purpose, so that an
    // empty field in the export proves that the value was held back and not that it was missing.
    void employee(int sifra)
    {
        db().exec(Sql("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, nacionalnost, krvna_grupa,"
                      " invalid, bracna_sos, mbroj) values (1001, 5, '1001#5', ?, ?, ?, 'Петров', 'X', 'A', 1, 2,"
                      " '0101985450001')",
                      {sifra, QStringLiteral("1001#5#%1").arg(sifra), QStringLiteral("Име%1").arg(sifra)}));
    }
    // The month names come from this callback, here М1 to М12, so the expected "03 М3" does not
    // depend on a language setting.
    payroll::Dm7Payroll dm7{db(), shell, [] {
                                QStringList m;
                                for (int i = 1; i <= 12; ++i)
                                    m << QStringLiteral("М%1").arg(i);
                                return m;
                            }};
};

// Without payroll rows the files are still written with their titles, and Godini.csv still lists
// the N years, because it follows the option and not the data.
TEST_F(BiPayrollTest, NoPayrollGivesTheHeadersOnly)
{
    BiFiles f = files(3);
    f.ProveriFolder(u'P');
    f.export_plati_csv(dm7);
    f.export_vraboteni_csv(dm7);
    EXPECT_EQ(lines(u'P', "Plati.csv").size(), 1);
    EXPECT_EQ(lines(u'P', "Plati.csv")[0].split(u';').size(), 40);
    EXPECT_EQ(lines(u'P', "Vraboteni.csv").size(), 1);
    EXPECT_EQ(lines(u'P', "Godini.csv"), QStringList({"Godina", "2024", "2023", "2022"}));
    EXPECT_EQ(lines(u'P', "Edinici.csv"), QStringList({"edin;opis_edin"}));
}

TEST_F(BiPayrollTest, RowsAcrossYearsAndEmployeesOfThisAndLastYear)
{
    // All four employees exist, so whoever is absent from Vraboteni.csv is absent because of the
    // payroll rows below.
    for (int s : {1, 2, 3, 4})
        employee(s);
    payroll(2024, "03", "101", 1);
    payroll(2024, "03", "103", 4);   // a correction payroll: in neither file
    payroll(2023, "12", "101", 2);
    payroll(2022, "01", "101", 3);   // two years back: rows with N = 3, not an employee
    db().exec(QStringLiteral("insert into edinici (knig, client, kn_cli, edin, opis_edin) values (1001, 5, '1001#5', '01', 'Централа')"));
    BiFiles f = files(3);
    f.ProveriFolder(u'P');
    f.export_plati_csv(dm7);
    f.export_vraboteni_csv(dm7);
    const QStringList plati = lines(u'P', "Plati.csv");
    // The header and three rows: the payrolls of employees 1, 2 and 3. The one with obvrska 103 is
    // left out.
    ASSERT_EQ(plati.size(), 4) << plati.join(u'\n').toStdString();
    const QStringList titles = plati[0].split(u';');
    // Finds a field by its title, so the checks do not depend on the column order. A title that is
    // not there gives index -1, for which value() returns an empty string, and the comparison
    // fails without a crash.
    auto column = [&](int row, const char* name) { return plati[row].split(u';').value(titles.indexOf(QLatin1String(name))); };
    EXPECT_EQ(column(1, "godina"), QStringLiteral("2024"));
    EXPECT_EQ(column(1, "rb"), QStringLiteral("1"));
    EXPECT_EQ(column(1, "data"), QStringLiteral("03-01-2024"));
    // plata5 holds 4 and 6 hours in cas10 and cas11, and the export adds them up: 4 + 6 = 10.
    EXPECT_EQ(column(1, "cas10"), QStringLiteral("10"));
    EXPECT_EQ(column(1, "cmesec"), QStringLiteral("03 М3"));
    EXPECT_EQ(column(2, "rb"), QStringLiteral("2"));
    EXPECT_EQ(column(2, "sifra"), QStringLiteral("2"));
    EXPECT_EQ(column(3, "rb"), QStringLiteral("3"));
    EXPECT_EQ(column(3, "godina"), QStringLiteral("2022"));

    const QStringList people = lines(u'P', "Vraboteni.csv");
    // The header and employees 1 and 2. Employee 3 was last paid in 2022, two years back, and
    // employee 4 appears just in the correction payroll.
    ASSERT_EQ(people.size(), 3) << people.join(u'\n').toStdString();
    EXPECT_EQ(people[0], QStringLiteral("sifra;edin;opstina;invalid;pola;aktiven;pol;nacionalnost;mesto;stepensp;zanimanje;"
                                        "nasoka;bracna_sos;krvna_grupa;starost;imeprez"));
    const QStringList first = people[1].split(u';');
    EXPECT_EQ(first[0], QStringLiteral("1"));
    EXPECT_EQ(first[15], QStringLiteral("Име1 Петров"));
    // These are the positions of invalid, nacionalnost, bracna_sos and krvna_grupa. The columns
    // stay in the file, so the later ones keep their places, but by default they are empty.
    for (int sensitive : {3, 7, 12, 13})
        EXPECT_EQ(first[sensitive], QString()) << sensitive;
    EXPECT_EQ(people[2].split(u';')[0], QStringLiteral("2"));
    EXPECT_EQ(lines(u'P', "Edinici.csv"), QStringList({"edin;opis_edin", "01;Централа"}));

    // The flag is read at export time, so the same object can write the file again, over the
    // earlier one, with these columns filled.
    f.sensitiveColumns = true;
    f.export_vraboteni_csv(dm7);
    const QStringList shown = lines(u'P', "Vraboteni.csv")[1].split(u';');
    EXPECT_EQ(shown[7], QStringLiteral("X"));
    EXPECT_EQ(shown[13], QStringLiteral("A"));
}

TEST_F(BiTest, ZeroRateIsRefusedBeforeTheFolderIsTouched)
{
    QDir().mkpath(folder(u'M'));
    // This file shows whether the folder was emptied: it has to survive the refused run and
    // disappear in the accepted one.
    QFile old(folder(u'M') + QStringLiteral("/old.csv"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    payroll::Dm7Payroll dm7(db(), shell, [] { return QStringList(); });
    statutory::BiPage page(db(), shell, [&dm7]() -> payroll::Dm7Payroll& { return dm7; });
    page.RadioButton3->setChecked(true);
    page.Edit22->setText(QStringLiteral("0"));
    // The message is expected to quote the text as typed, "0" in quotation marks. The expectation
    // is queued before the click that raises it, and pending() then shows that it was used.
    dialogs().expectMessage(QStringLiteral("\"0\""));
    click(page.Button25);
    EXPECT_EQ(dialogs().pending(), 0);
    EXPECT_TRUE(QFile::exists(old.fileName()));
    // No stamp either, so the rate was refused before ProveriFolder() ran.
    EXPECT_FALSE(QFile::exists(folder(u'M') + QStringLiteral("/Id2.csv")));

    page.Edit22->setText(QStringLiteral("61,5"));
    ledger();
    click(page.Button25);
    EXPECT_FALSE(QFile::exists(old.fileName()));
    // The typed 61,5 was accepted with its comma and applied: 1234.50 / 61.5 = 20.07, written as
    // 20.
    EXPECT_EQ(lines(u'M', "Finansii.csv")[1], QStringLiteral("10-0005;1200;7;03-15-2024;0;20;0;EUR;0;0;;2024;1"));
    EXPECT_TRUE(lines(u'M', "Id2.csv")[1].endsWith(QStringLiteral(";(EUR)")));
    EXPECT_TRUE(QFile::exists(folder(u'M') + QStringLiteral("/Opstini.csv")));
}

TEST_F(BiTest, ReportFilesOpenOnlyWhenPresent)
{
    payroll::Dm7Payroll dm7(db(), shell, [] { return QStringList(); });
    statutory::BiPage page(db(), shell, [&dm7]() -> payroll::Dm7Payroll& { return dm7; });
    click(page.Button22);
    EXPECT_TRUE(desktop().opened.isEmpty());
    // The report file belongs in the analysis folder itself, not in Source, so emptying Source
    // does not remove it.
    QFile report(QDir(m_root.path()).filePath(QStringLiteral("Plati.pbix")));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.close();
    click(page.Button22);
    // The harness records what would be opened, so no outside program starts during the test.
    ASSERT_EQ(desktop().opened.size(), 1);
}

// The older window "Power Bi": the session year as stored, its own stamp.
// Partners 7 "Бета" (active, lines in 2024), 8 " Гама " (active, no line,
// no town, Србија), 9 "Делта" (inactive, a line in 2024), as the partner
// window lists them.
class PwbiTest : public BiTest {
protected:
    // BiTest::SetUp() has to run first, because it inserts partner 7, which is updated here. The
    // partner query is opened last, when its rows are complete.
    void SetUp() override
    {
        BiTest::SetUp();
        db().exec(QStringLiteral("insert into firmi (kn_fgr, firma, cfirma, fir_ime, fir_mesto, fir_zemja, activ, opstina, maticna) values"
                                 " ('1001#1', 8, '1001#1#8', ' Гама ', '', 'Србија', 1, 3, 4012),"
                                 " ('1001#1', 9, '1001#1#9', 'Делта', 'Битола', '', 0, null, 0)"));
        db().exec(QStringLiteral("update firmi set fir_mesto='Велес', opstina=1 where firma=7"));
        db().exec(QStringLiteral("insert into opstini (opstina_kod, ime_opstina, latitude, longitude) values"
                                 " (1, 'Аеродром', 41.9, 21.5), (3, 'Битола', 41.0, 21.3)"));
        ledger();
        // Both amounts are zero on purpose: the tests check that such a line still counts as one
        // for its partner and its account.
        line(2024, "10-0008", "7400", 9, QDate(2024, 5, 2), "0", "0");
        partners.setConnection(&db());
        partners.setSql(QStringLiteral("select * from firmi where kn_fgr='1001#1' and rab=0 order by firma"));
        partners.open();
    }
    // Creates the folder if needed and replaces the file's content; without a text it leaves an
    // empty file, enough to see whether the folder was emptied.
    void put(const char* name, const QByteArray& text = {})
    {
        QDir().mkpath(folder(u'M'));
        QFile f(QDir(folder(u'M')).filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    bool present(const char* name) const { return QFile::exists(QDir(folder(u'M')).filePath(QLatin1String(name))); }

    data::Query partners;
};

TEST_F(PwbiTest, StampEmptiesTheFolderOnlyForAnotherTenantClientOrYear)
{
    put("old.csv");
    // The result tells whether the folder was emptied. A folder without a stamp counts as
    // belonging to another session.
    EXPECT_TRUE(files().ProveriFolderId());   // no stamp yet
    EXPECT_FALSE(present("old.csv"));
    EXPECT_EQ(QString::fromLatin1(bytes(u'M', "id.csv")),
              QStringLiteral("Knig;Client;Godina;Ime_client;Vreme\r\n1001;5;2024;Alfa;03-15-2024\r\n"));
    const struct {
        const char* stamp;
        bool emptied;
    } cases[] = {
        {"Knig;Client;Godina;Ime_client;Vreme\r\n1001;5;2024;Alfa;01-02-2024\r\n", false},   // this session's
        {"Knig;Client;Godina;Ime_client;Vreme\r\n1001;5;2023;Alfa;01-02-2024\r\n", true},    // another year
        {"Knig;Client;Godina;Ime_client;Vreme\r\n1001;6;2024;Beta;01-02-2024\r\n", true},    // another client
        {"Knig;Client;Godina;Ime_client;Vreme\r\nx;5;2024;Alfa;01-02-2024\r\n", true},       // no number: 0
        {"Knig;Client;Godina\r\n", true},                                                   // no line
    };
    for (const auto& c : cases) {
        // Both files are written anew for each case, since the case before may have deleted or
        // rewritten them.
        put("id.csv", c.stamp);
        put("keep.csv");
        EXPECT_EQ(files().ProveriFolderId(), c.emptied) << c.stamp;
        EXPECT_EQ(present("keep.csv"), !c.emptied) << c.stamp;
        // Rewritten with today's date, or left as it was.
        EXPECT_EQ(lines(u'M', "id.csv").value(1).endsWith(QStringLiteral(";03-15-2024")), c.emptied) << c.stamp;
    }
}

TEST_F(PwbiTest, PartnersOfKindZeroAreActiveOfKindOneHaveALineThisYear)
{
    BiFiles f = files();
    f.ProveriFolderId();
    // Kind 0 goes by the active flag and gives 7 and 8; 8 has no ledger line. Kind 1 goes by the
    // lines of 2024 and gives 7 and 9, although 9 is inactive. Names keep their spaces here, and
    // the maticna 4012 of partner 8 lands in the Povrzana column.
    f.exportPartners(partners, 0);
    EXPECT_EQ(lines(u'M', "Firmi.csv"),
              QStringList({"Firma;Ime_firma;Mesto_firma;Zemja;Reon;Vid;Povrzana;P_lice", "7;Бета;Велес;Македонија;;;0;0",
                           "8; Гама ;Скопје;Србија;;;4012;0"}));
    EXPECT_EQ(lines(u'M', "Opstini.csv"), QStringList({"Opstina;Ime_opstina", "1;Аеродром", "3;Битола"}));
    f.exportPartners(partners, 1);
    EXPECT_EQ(lines(u'M', "Firmi.csv"),
              QStringList({"Firma;Ime_firma;Mesto_firma;Zemja;Reon;Vid;Povrzana;P_lice", "7;Бета;Велес;Македонија;;;0;0",
                           "9;Делта;Битола;Македонија;;;0;0"}));
}

TEST_F(PwbiTest, LedgerOfTheSessionYearAsStoredNeverInLatin)
{
    db().exec(QStringLiteral("update comp set lng=2 where comp_id='BIWS'"));
    shell.openQcomp(QStringLiteral("BIWS"), QStringLiteral("1001"));
    // One voucher gets a semicolon in its number, a negative currency amount and a Cyrillic unit,
    // so a single line shows how each is written: the semicolon becomes a comma, the other two are
    // kept.
    db().exec(QStringLiteral("update gkniga set doleur=-12.5, edin='Ц1', nalog='10;0006' where nalog='10-0006'"));
    BiFiles f = files(3, true);   // neither the years nor the currency apply
    // Latin mode is really on, so the Cyrillic account names expected below prove that this export
    // ignores it.
    ASSERT_TRUE(f.latin());
    f.ProveriFolderId();
    f.exportLedger();
    // Amounts keep their decimals here, 1234.50 as 1234,5, with the separator of the settings. The
    // line with voucher 10,0006 already contains a real comma, so it marks the decimal places with
    // # instead and replaces those.
    const QChar point = core::formatSettings().decimalSeparator;
    EXPECT_EQ(lines(u'M', "Finansii.csv"),
              QStringList({"nalog;konto;firma;data;dval;dolguva;pobaruva;svaluta;doleur;pobeur;edin",
                           QStringLiteral("10-0005;1200;7;03-15-2024;0;1234,5;0;EUR;0;0;").replace(u',', point),
                           QStringLiteral("10,0006;1200;7;03-16-2024;0;1235#5;0;EUR;-12#5;0;Ц1").replace(u'#', point),
                           "10-0007;2200;0;04-20-2024;0;0;2470;EUR;0;0;", "10-0008;7400;9;05-02-2024;0;0;0;EUR;0;0;"}));
    // Any line counts, even one of zero amounts; the names stay as they are.
    EXPECT_EQ(lines(u'M', "Konta.csv"),
              QStringList({"konto;sintetika;podklasa;klasa;konto_ime", "1200;120;12;1;Купувачи во земјата",
                           "2200;220;22;2;Добавувачи", "7400;740;74;7;Приходи"}));
    EXPECT_EQ(lines(u'M', "Sub_Konta.csv"), QStringList({"konto;konto_ime", "1;Парични средства", "120;Купувачи"}));
    const QStringList calendar = lines(u'M', "Kalendar.csv");
    EXPECT_EQ(calendar.size(), 1 + 366);
    EXPECT_EQ(calendar[0], QStringLiteral("Data"));
    // The same position as in Calendar.csv, 31 + 29 + 15 = 75 after the header, but with the date
    // alone.
    EXPECT_EQ(calendar[75], QStringLiteral("03-15-2024"));
    // This export has its own calendar file, Kalendar.csv, and writes no list of years.
    EXPECT_FALSE(present("Calendar.csv"));
    EXPECT_FALSE(present("Godini.csv"));
}

TEST_F(PwbiTest, WorkbooksLeaveAnInactivePartnersRowEmpty)
{
    files().export_firmi_xlsx(partners);
    office::SheetReader firmi = office::SheetReader::open(QDir(folder(u'M')).filePath(QStringLiteral("Firmi.xlsx")));
    EXPECT_EQ(firmi.sheetNames(), QStringList({"Firmi"}));
    QStringList titles;
    for (int c = 1; c <= 8; ++c)
        titles << firmi.text(1, c);
    EXPECT_EQ(titles, QStringList({"Firma", "Ime_firma", "Reon", "Mesto_firma", "Opstina", "Vid", "Povrzana", "P_lice"}));
    // Cells are numbered from 1 and row 1 holds the titles, so partner 7 is in row 2. Numbers are
    // read back as doubles.
    EXPECT_EQ(firmi.value(2, 1), QVariant(7.0));
    EXPECT_EQ(firmi.text(2, 2), QStringLiteral("Бета"));
    EXPECT_EQ(firmi.value(2, 5), QVariant(1.0));
    EXPECT_EQ(firmi.text(3, 2), QStringLiteral(" Гама "));
    EXPECT_EQ(firmi.value(3, 7), QVariant(4012.0));
    // The sheet row follows the partner's place in the dataset, so an inactive partner leaves its
    // row blank. Here it is the last one, and the row count therefore ends at 3.
    for (int c = 1; c <= 8; ++c)
        EXPECT_TRUE(firmi.isEmpty(4, c)) << c;   // 9 is inactive
    EXPECT_EQ(firmi.rowCount(), 3);
    office::SheetReader opstini = office::SheetReader::open(QDir(folder(u'M')).filePath(QStringLiteral("Opstini.xlsx")));
    EXPECT_EQ(opstini.sheetNames(), QStringList({"Opstini"}));
    EXPECT_EQ(opstini.text(1, 2), QStringLiteral("Ime_opstina"));
    EXPECT_EQ(opstini.value(3, 1), QVariant(3.0));
    EXPECT_EQ(opstini.text(3, 2), QStringLiteral("Битола"));
}

TEST_F(PwbiTest, WindowButtonsKeepTheFolderOfTheSameSession)
{
    statutory::Tf_pwbi form(db(), shell);
    // The window asks for the partners through this callback, so it uses the dataset opened by the
    // fixture, which has to outlive the form.
    form.partners = [this]() -> data::Dataset& { return partners; };
    form.today = [] { return QDate(2024, 3, 15); };
    EXPECT_EQ(form.caption(), QStringLiteral("Power Bi"));
    put("old.csv");
    // The folder has no stamp yet, so this first click empties it and old.csv goes. The four lines
    // of 2024 and two partners are then exported.
    click(form.Button3);
    EXPECT_FALSE(present("old.csv"));
    EXPECT_EQ(lines(u'M', "Finansii.csv").size(), 1 + 4);
    EXPECT_EQ(lines(u'M', "Firmi.csv").size(), 1 + 2);
    EXPECT_EQ(form.StatusBar1->currentMessage(), QStringLiteral("Ok"));
    // By now the stamp names this session, so the folder is kept and Finansii.csv from the first
    // click must still be there beside the new partner file.
    click(form.Button2);   // the same tenant, client and year: the ledger files stay
    EXPECT_TRUE(present("Finansii.csv"));
    EXPECT_EQ(lines(u'M', "Firmi.csv").value(2), QStringLiteral("8; Гама ;Скопје;Србија;;;4012;0"));
    click(form.Button1);
    EXPECT_TRUE(present("Firmi.xlsx"));
    EXPECT_TRUE(present("Opstini.xlsx"));
}

} // namespace
} // namespace kovra::test
