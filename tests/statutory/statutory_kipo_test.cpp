// Claims and liabilities abroad (KIPO) of tenant 1, client 1, 2025 on a
// small ledger in currency, accounts 1210 (group 121, class 1), 2210 (221,
// class 2) and 1200 (120, outside the groups); currencies EUR "978" and USD
// "840". One partner per case:
//   1 DE kind 2  claim: 1 January 1000, second quarter +500 −300
//   2 US kind 3  liability: first quarter 300/300, second credits 700, debits 200
//   3 IT no kind claim: second quarter 100
//   4 FR kind 9  claim: 1 January 800 due 2024-03-01, second quarter +400, −500
//   5 GB kind 1  claim: 1 January 800 due 2024-01-15 (old, unpaid)
//   6 GB kind 1  claim account in credit: second quarter −650
//   8 CH kind 5  claim: 1 January 100 due 2024-04-01 and 50 due 2024-04-02
//   9 NL kind 6  claim: 1 January 70, 2 January 30
//  11 BE kind 1  claim in USD 1000.50; 12 BE kind 1 liability in USD 1001.50
//  13 DE kind 2  on 1200 (outside the groups): 999

#include "core/settings.h"
#include "data/fields.h"
#include "data/sql.h"
#include "ledger/reports/reps.h"
#include "office/sheet_reader.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "statutory/dm5_statutory.h"
#include "statutory/dm7_statutory.h"
#include "statutory/f_obrazci.h"
#include "statutory/kipo.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "support/ui_harness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using core::Currency;
using data::Sql;
using statutory::KipoLine;
using statutory::KipoOptions;

// The ledger is written anew for each test, and each partner isolates one rule. The sums expected
// in the tests are traced from these lines, so an added or changed line shifts figures in several
// of them.
class KipoTest : public UiTest {
protected:
    // Master data comes before the ledger lines, as a line carries just codes: its account gives
    // the class and group, its currency the numeric code, and its partner the country and kind.
    void SetUp() override
    {
        UiTest::SetUp();
        wipeTables(db());
        Scenario(db())
            .tenant(1)
            .client(1, QStringLiteral("Бета"), {{"grupaf", 1}, {"cl_mb", " 7654321 "}, {"cl_adresa", "Улица 1"},
                                                {"kontakt", "Ана Ристова"}, {"tel3", "02/3111-222"}, {"email", "beta.mk"}})
            .active(1, 2025)
            .user(QStringLiteral("op1"), QStringLiteral("Книговодител"), {"f01"})
            .workstation(QStringLiteral("KIPOWS"), {{"knig", 1}, {"client", 1}, {"godina", 2025}, {"grupaf", 1},
                                                    {"grupak", "1"}, {"user_id", "op1"}});
        shell.openQcomp(QStringLiteral("KIPOWS"), QStringLiteral("1"));
        (void)shell.activation.reopenDatasets(shell.session());
        // Accounts 1210 and 2210 decide between the claims table and the liabilities table through
        // klasa. Account 1200 is also of class 1 but has group 120, which the group filter leaves
        // out.
        db().exec(QStringLiteral("insert into konta (kn_kgr, konto, ckonto, klasa, sintetika) values"
                                 " ('1#1', '1210', '1#1#1210', '1', '121'), ('1#1', '2210', '1#1#2210', '2', '221'),"
                                 " ('1#1', '1200', '1#1#1200', '1', '120')"));
        db().exec(QStringLiteral("insert into knbm0 (oznaka, valuta) values ('EUR', '978'), ('USD', '840')"));
        // Country codes are text: Belgium's '056' would lose its zero as a number. The long
        // British name is here to show the cut to 20 characters, "Велика Британија и С".
        db().exec(QStringLiteral("insert into drzavi (ime_mak, drz_sif) values ('Германија', '276'), ('САД', '840'),"
                                 " ('Италија', '380'), ('Франција', '250'), ('Велика Британија и Северна Ирска', '826'),"
                                 " ('Швајцарија', '756'), ('Холандија', '528'), ('Белгија', '056')"));
        // Partner number, country code and kind. Partner 3 has kind 0 and partner 4 kind 9, and
        // both end up under kind 7.
        const std::tuple<int, const char*, int> partners[] = {{1, "276", 2}, {2, "840", 3}, {3, "380", 0}, {4, "250", 9},
                                                              {5, "826", 1}, {6, "826", 1}, {8, "756", 5}, {9, "528", 6},
                                                              {11, "056", 1}, {12, "056", 1}, {13, "276", 2}};
        for (const auto& [firma, drz, kipo] : partners)
            db().exec(Sql("insert into firmi (kn_fgr, firma, cfirma, fir_ime, drz_sif, kipo) values ('1#1', ?, ?, ?, ?, ?)",
                          {firma, QStringLiteral("1#1#%1").arg(firma), QStringLiteral("Партнер %1").arg(firma),
                           QLatin1String(drz), kipo}));
        // Lines of this date form the opening balance of the first quarter; for the second quarter
        // the opening takes in all lines before 1 April.
        const QDate jan1(2025, 1, 1);
        line(1, "1210", jan1, "1000", "0", "EUR", QDate(2025, 1, 31));
        line(1, "1210", QDate(2025, 4, 10), "500", "0");
        line(1, "1210", QDate(2025, 5, 10), "0", "300");
        line(2, "2210", QDate(2025, 2, 1), "300", "0", "USD");
        line(2, "2210", QDate(2025, 2, 2), "0", "300", "USD");
        line(2, "2210", QDate(2025, 4, 1), "0", "700", "USD");
        line(2, "2210", QDate(2025, 6, 30), "200", "0", "USD");
        line(3, "1210", QDate(2025, 5, 1), "100", "0");
        // Due on 1 March 2024, more than a year before the second quarter begins, so it counts as
        // old; the line below it, due in June 2025, does not.
        line(4, "1210", jan1, "800", "0", "EUR", QDate(2024, 3, 1));
        line(4, "1210", QDate(2025, 4, 2), "400", "0", "EUR", QDate(2025, 6, 1));
        line(4, "1210", QDate(2025, 5, 2), "0", "500");
        line(5, "1210", jan1, "800", "0", "EUR", QDate(2024, 1, 15));
        line(6, "1210", QDate(2025, 5, 3), "0", "650");
        // The two due dates lie on either side of the one-year limit for the second quarter, 1
        // April 2024, which itself still counts as old.
        line(8, "1210", jan1, "100", "0", "EUR", QDate(2024, 4, 1));
        line(8, "1210", jan1, "50", "0", "EUR", QDate(2024, 4, 2));
        line(9, "1210", jan1, "70", "0");
        line(9, "1210", QDate(2025, 1, 2), "30", "0");
        line(11, "1210", QDate(2025, 6, 1), "1000.50", "0", "USD");
        line(12, "2210", QDate(2025, 6, 1), "0", "1001.50", "USD");
        line(13, "1200", QDate(2025, 6, 1), "999", "0");
        // A line without a partner and a denar line are no part of it.
        line(0, "1210", QDate(2025, 6, 1), "5000", "0");
        line(1, "1210", QDate(2025, 6, 1), "0", "0", "MKD");
    }

    // Amounts go into the currency columns doleur and pobeur, while the denar columns stay 0.
    // Without a due date the column is NULL, and all lines share one document number, since the
    // grouping does not depend on it.
    static void line(int firma, const char* konto, QDate data, const char* d, const char* p, const char* valuta = "EUR",
                     QDate due = {})
    {
        db().exec(Sql("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, konto, ckonto, firma, cfirma, data, valuta,"
                      " svaluta, doleur, pobeur, dolguva, pobaruva) values (1, 1, 2025, '1#1#2025', '1#1#2025#10#10-0001',"
                      " '10-0001', ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)",
                      {QLatin1String(konto), QStringLiteral("1#1#") + QLatin1String(konto), firma,
                       QStringLiteral("1#1#%1").arg(firma), data, due.isValid() ? QVariant(due) : QVariant(),
                       QLatin1String(valuta), QVariant::fromValue(Currency::fromString(QLatin1String(d))),
                       QVariant::fromValue(Currency::fromString(QLatin1String(p)))}));
    }

    // "A2|EUR|978|Германија|276|1000|500|300|1200|0"
    static QStringList text(const std::vector<KipoLine>& lines, const QString& section)
    {
        QStringList out;
        for (const KipoLine& l : lines) {
            QStringList cells{section + QString::number(l.kod1), l.valuta, l.kodvaluta, l.zemja, l.kodzemja};
            for (Currency c : {l.pocetna, l.zgolemuva, l.namaluva, l.sostojba, l.nadgodina})
                cells << c.toString(0);
            out << cells.join(u'|');
        }
        return out;
    }

    // The tab receives the session and the report form through callbacks that run when it needs
    // them. That lets it be built here, before SetUp has opened the workstation.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Tf_reps reps;
    statutory::KipoTab tab{db(), [this] { return shell.session(); }, [this]() -> ledger::Tf_reps& { return reps; }};
};

// The end balance is opening plus increase minus decrease: for Germany 1000 + 500 − 300 = 1200.
// For the United States the first quarter's 300 and 300 cancel to an opening of 0, and 700 − 200
// leaves 500.
TEST_F(KipoTest, SecondQuarterPerKindCurrencyAndCountry)
{
    // The quarter is passed as text, as it comes from the form's box. Default options keep the
    // group filter on and do not split by partner.
    tab.compute(QStringLiteral("2"), KipoOptions{}, false);
    const statutory::KipoResult r = tab.tables();
    EXPECT_EQ(text(r.claims, QStringLiteral("A")),
              (QStringList{
                  // 1000.50 to the even 1000
                  QStringLiteral("A1|USD|840|Белгија|056|0|1000|0|1000|0"),
                  // old 800 capped to the row's balance 800 − 650
                  QStringLiteral("A1|EUR|978|Велика Британија и С|826|800|0|650|150|150"),
                  QStringLiteral("A2|EUR|978|Германија|276|1000|500|300|1200|0"),
                  // due 1 April 2024 is old, 2 April 2024 is not
                  QStringLiteral("A5|EUR|978|Швајцарија|756|150|0|0|150|100"),
                  QStringLiteral("A6|EUR|978|Холандија|528|100|0|0|100|0"),
                  // stored kind 9: the old 800 less the year's 500, matched on kind 7
                  QStringLiteral("A7|EUR|978|Франција|250|800|400|500|700|300"),
                  // no kind: 7
                  QStringLiteral("A7|EUR|978|Италија|380|0|100|0|100|0"),
              }));
    EXPECT_EQ(text(r.liabilities, QStringLiteral("B")),
              (QStringList{
                  // 1001.50 to the even 1002
                  QStringLiteral("B1|USD|840|Белгија|056|0|1002|0|1002|0"),
                  // credits increase, debits decrease; no opening row, the movements make one
                  QStringLiteral("B3|USD|840|САД|840|0|700|200|500|0"),
              }));
    // Without the group filter account 1200 joins kind 2 in Germany.
    tab.compute(QStringLiteral("2"), KipoOptions{false, false, false}, false);
    // The 999 of partner 13 joins the increase, 500 + 999 = 1499, and the balance becomes 1000 +
    // 1499 − 300 = 2199. The row keeps its place, as kind, currency and country are unchanged.
    EXPECT_EQ(text(tab.tables().claims, QStringLiteral("A"))[2], QStringLiteral("A2|EUR|978|Германија|276|1000|1499|300|2199|0"));
}

// For the first quarter the line between opening and movement falls after 1 January: the Dutch 70
// opens and the 30 of 2 January is an increase. In the second quarter the same two lines were one
// opening of 100.
TEST_F(KipoTest, FirstQuarterOpensWithTheFirstOfJanuaryAlone)
{
    tab.compute(QStringLiteral("1"), KipoOptions{}, false);
    const QStringList claims = text(tab.tables().claims, QStringLiteral("A"));
    EXPECT_TRUE(claims.contains(QStringLiteral("A6|EUR|978|Холандија|528|70|30|0|100|0"))) << claims.join(u'\n').toStdString();
    // Nothing is older than a year before 2 January 2025 but the items due by 2 January 2024.
    EXPECT_TRUE(claims.contains(QStringLiteral("A5|EUR|978|Швајцарија|756|150|0|0|150|0"))) << claims.join(u'\n').toStdString();
    const QStringList liabilities = text(tab.tables().liabilities, QStringLiteral("B"));
    // The balance is 0, yet the row stays because it has movements of 300 each way in the quarter.
    EXPECT_EQ(liabilities, QStringList{QStringLiteral("B3|USD|840|САД|840|0|300|300|0|0")});
}

// A large year is read in spans of accounts at once: cut after a few lines
// here, the groups are the one statement's, each once and in its order.
TEST_F(KipoTest, SpansOfAccountsReadAtOnceGiveTheGroupsOfOneStatement)
{
    const statutory::KipoQuarter q = statutory::kipoQuarter(QStringLiteral("2"), 2025);
    // Replaces the fixture's own text helper inside this test. Four decimals are printed because
    // groups are not yet rounded, so a lost fraction of the 1000.50 would be seen.
    const auto text = [](const std::vector<statutory::KipoGroup>& groups) {
        QStringList out;
        for (const statutory::KipoGroup& g : groups) {
            QStringList cells{g.konto,   QString::number(g.firma), g.svaluta, g.sint,    g.klasa,
                              g.drz_sif, g.drzava,                 g.fir_ime, g.oznaka, QString::number(g.kipo)};
            for (Currency c : {g.openD, g.openP, g.moveD, g.moveP, g.oldD, g.oldP})
                cells << c.toString(4);
            out << cells.join(u'|');
        }
        return out;
    };
    const QStringList whole = text(statutory::readKipoGroups(db(), shell.session(), q));
    // One group for each of the eleven partners, as each has lines on a single account in a single
    // currency. The line without a partner and the denar line form none.
    ASSERT_EQ(whole.size(), 11);
    EXPECT_EQ(whole.first(), QStringLiteral("1200|13|EUR|120|1|276|Германија|Партнер 13|978|2|"
                                            "0.0000|0.0000|999.0000|0.0000|0.0000|0.0000"));
    // Partner 2 follows partner 12 on account 2210, so within an account the order is not that of
    // rising partner numbers. The spans must reproduce exactly this order.
    EXPECT_EQ(whole.last(), QStringLiteral("2210|2|USD|221|2|840|САД|Партнер 2|840|3|"
                                           "300.0000|300.0000|200.0000|700.0000|0.0000|0.0000"));
    // The ledger has 22 lines: 1 on account 1200, 16 on 1210 and 5 on 2210. All three limits lie
    // below that total, and the largest account alone exceeds each of them.
    for (qint64 linesPerRead : {1, 6, 12}) {
        // Adds the limit in use to failure messages, as the comparison is the same line for each
        // of them.
        SCOPED_TRACE(linesPerRead);
        EXPECT_EQ(text(statutory::readKipoGroups(db(), shell.session(), q, linesPerRead)), whole);
    }
}

// Both entry points check the quarter for themselves. compute reports the refusal with a text for
// the user, and writeXml throws the same type before it creates a folder or file.
TEST_F(KipoTest, QuarterOutsideOneToFourIsRefusedAndWritesNothing)
{
    QTemporaryDir root;
    core::Settings::instance().setValue(QStringLiteral("folders.kipo"), root.path());
    statutory::DdvXmlClient client;
    client.client = 1;
    client.cl_ime = QStringLiteral("Бета");
    // A valid computation comes first so that the tables hold rows; without it the later check for
    // empty tables would prove nothing.
    tab.compute(QStringLiteral("2"), KipoOptions{}, false);
    // Two numbers just outside the range, one text that is no number and one empty text.
    for (const char* q : {"5", "0", "x", ""}) {
        SCOPED_TRACE(q);
        try {
            tab.compute(QLatin1String(q), KipoOptions{}, false);
            // Reached when compute returns normally, so a missing exception fails the test.
            // EXPECT_THROW would not give access to the message checked below.
            ADD_FAILURE() << "computed";
        } catch (const statutory::KipoError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Тромесечието е 1-4"));
        }
        EXPECT_THROW(tab.writeXml(QLatin1String(q), client), statutory::KipoError);
    }
    // The refused computation emptied the tables; no file anywhere.
    EXPECT_EQ(tab.MkipoA.recordCount(), 0);
    // The folder holds nothing at all, so the valid computation with default options left no
    // workbook there either.
    EXPECT_TRUE(QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // Settings are one shared instance for the whole process, so the folder is cleared before the
    // temporary directory disappears.
    core::Settings::instance().setValue(QStringLiteral("folders.kipo"), QString());
}

// Splitting by partner changes the workbook's rows, while the tables, and the XML made from them,
// stay grouped. The British claims show it: two rows in the workbook, one in the table.
TEST_F(KipoTest, ByPartnerShapesTheWorkbookOnlyAndTheXmlHoldsTheGroupedFigures)
{
    QTemporaryDir root;
    core::Settings::instance().setValue(QStringLiteral("folders.kipo"), root.path());
    core::Settings::instance().setValue(QStringLiteral("taxforms.placeholder_email"), QStringLiteral("test@primer.mk"));
    const QString book = tab.compute(QStringLiteral("2"), KipoOptions{true, true, true}, false);
    EXPECT_TRUE(book.endsWith(QStringLiteral("/KIPO 2 kvartal.xlsx"))) << book.toStdString();
    // Seven claims and two liabilities as in the grouped computation, although the workbook below
    // has eight and two.
    EXPECT_EQ(tab.MkipoA.recordCount(), 7);
    EXPECT_EQ(tab.MKipoB.recordCount(), 2);

    office::SheetReader sheet = office::SheetReader::fromXlsx(book);
    // Rows and columns are counted from 1, and the headings stand in row 2, so data begins in row
    // 3.
    EXPECT_EQ(sheet.value(2, 1), QVariant(QStringLiteral("Код")));
    EXPECT_EQ(sheet.value(2, 14), QVariant(QStringLiteral("Фирма")));
    EXPECT_EQ(sheet.value(2, 15), QVariant(QStringLiteral("Име на фирмата")));
    EXPECT_EQ(sheet.value(2, 11), QVariant(QStringLiteral("Конто")));
    // Rows in the order class, kind, currency code, country, account, partner:
    // class 1 from row 3, an empty row, then class 2. Per partner the old
    // claim of 800 stays whole: its own row's balance is 800.
    QStringList rows;
    for (int row = 3; row <= sheet.rowCount(); ++row) {
        QStringList cells;
        // The chosen columns are code, currency code, country code, opening, part older than a
        // year, account and partner. The empty row between the classes therefore reads as six bare
        // separators.
        for (int col : {1, 3, 5, 6, 10, 11, 14})
            cells << sheet.text(row, col);
        rows << cells.join(u'|');
    }
    // Partner 5 keeps 800 as old here, against 150 in the grouped table, because partner 6's
    // credit of 650 is now in a row of its own.
    EXPECT_EQ(rows, (QStringList{"A1|840|056|0|0|1210|11", "A1|978|826|800|800|1210|5", "A1|978|826|0|0|1210|6",
                                 "A2|978|276|1000|0|1210|1", "A5|978|756|150|100|1210|8", "A6|978|528|100|0|1210|9",
                                 "A7|978|250|800|300|1210|4", "A7|978|380|0|0|1210|3", "||||||",
                                 "B1|840|056|0|0|2210|12", "B3|840|840|0|0|2210|2"}));
    // Codes stay text: the country "056" keeps its zero, the currency is no number.
    EXPECT_EQ(sheet.value(3, 5).typeId(), QMetaType::QString);
    EXPECT_EQ(sheet.value(3, 3).typeId(), QMetaType::QString);
    EXPECT_EQ(sheet.value(3, 11).typeId(), QMetaType::QString);
    // The partner number is written as a numeric cell, which the reader returns as a double.
    EXPECT_EQ(sheet.value(3, 14).typeId(), QMetaType::Double);

    // The client passed in decides the name and number in the file, not the session: 12 here,
    // although the session's client is 1.
    statutory::DdvXmlClient beta;
    beta.client = 12;
    beta.cl_ime = QStringLiteral("Бета");
    beta.cl_adresa = QStringLiteral("Улица 1");
    // This address has no at sign, and the XML carries the placeholder address from the settings
    // in its place.
    beta.email = QStringLiteral("beta.mk");
    beta.cl_mb = QStringLiteral(" 7654321 ");
    beta.tel3 = QStringLiteral("02/3111-222");
    beta.signatories.kontakt = QStringLiteral("Ана Ристова");
    const statutory::KipoTab::XmlWritten xml = tab.writeXml(QStringLiteral("2"), beta);
    // The folder name joins the year, the client's number and its name in Latin capitals, so
    // "Бета" becomes BETA.
    EXPECT_EQ(xml.path, root.path() + QStringLiteral("/KIPO 2025/12 - BETA/KIPO Obrazec 2.xml"));
    QFile file(xml.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());
    // The text handed back for display is compared with the bytes on disk, so neither can change
    // without the other.
    EXPECT_EQ(saved, xml.text);
    // The registration number is written without its surrounding spaces, and the date is the last
    // day of the quarter. The first detail is the Belgian claim, whose 1000.50 appears as the
    // rounded 1000.
    EXPECT_TRUE(saved.startsWith(QStringLiteral("<?xml version=\"1.0\"?>\n<KIPOObrazec>\n"
                                                "  <Master>\n    <MatBr>7654321</MatBr>\n    <Datum>2025-06-30</Datum>\n"
                                                "    <Izvestuvac>Бета</Izvestuvac>\n    <Adresa>Улица 1</Adresa>\n"
                                                "    <Izgotvil>Ана Ристова</Izgotvil>\n    <TelBroj>02/3111-222</TelBroj>\n"
                                                "    <EMail>test@primer.mk</EMail>\n  </Master>\n"
                                                "  <Details>\n    <PO>A1</PO>\n    <Valuta>840</Valuta>\n    <Zemja>056</Zemja>\n"
                                                "    <IznosPocetna>0</IznosPocetna>\n    <IznosZgolemuvanje>1000</IznosZgolemuvanje>\n"
                                                "    <IznosNamaluvanje>0</IznosNamaluvanje>\n    <IznosOstanato>0</IznosOstanato>\n"
                                                "    <IznosKrajna>1000</IznosKrajna>\n    <IznosNad1Godina>0</IznosNad1Godina>\n"
                                                "  </Details>\n")))
        << saved.toStdString();
    // Seven claims and two liabilities make nine details; the ten partner rows of the workbook
    // would give ten.
    EXPECT_EQ(saved.count(QStringLiteral("<Details>")), 9);
    // Claims first, then liabilities, each in the tables' order.
    EXPECT_TRUE(saved.contains(QStringLiteral("<PO>A2</PO>\n    <Valuta>978</Valuta>\n    <Zemja>276</Zemja>\n"
                                              "    <IznosPocetna>1000</IznosPocetna>\n    <IznosZgolemuvanje>500</IznosZgolemuvanje>\n"
                                              "    <IznosNamaluvanje>300</IznosNamaluvanje>\n    <IznosOstanato>0</IznosOstanato>\n"
                                              "    <IznosKrajna>1200</IznosKrajna>")));
    EXPECT_GT(saved.indexOf(QStringLiteral("<PO>B3</PO>")), saved.indexOf(QStringLiteral("<PO>A7</PO>")));
    core::Settings::instance().setValue(QStringLiteral("folders.kipo"), QString());
    core::Settings::instance().setValue(QStringLiteral("taxforms.placeholder_email"), QString());
}

// A figure corrected by hand must not leave an outdated balance. The first row is the Belgian
// claim of 0 + 1000, so a decrease of 400 has to give 600 without the balance being touched.
TEST_F(KipoTest, TheEndBalanceIsSetBeforeEveryPost)
{
    tab.compute(QStringLiteral("2"), KipoOptions{}, false);
    data::MemTable& a = tab.MkipoA;
    a.first();
    a.edit();
    // Values are set on the row in edit state, and the balance is worked out during post, before
    // the row is stored.
    data::F(a, "namaluva")->setAsCurrency(Currency::fromUnits(400));
    a.post();
    EXPECT_EQ(data::F(a, "sostojba")->asCurrency(), Currency::fromUnits(600));
}

// Runs the same computation through the form's own boxes and buttons, including a refused quarter,
// the workbook and the XML file.
TEST_F(KipoTest, TheTabComputesShowsAndWritesItsFile)
{
    QTemporaryDir root;
    core::Settings::instance().setValue(QStringLiteral("folders.kipo"), root.path());
    // The form works with the client of this dataset, so it is opened first; the XML folder name
    // further down comes from there.
    clients.Qclients.open();
    data::Query parts;
    statutory::Dm5Statutory dm5{db(), shell, parts};
    statutory::Dm7Statutory dm7{db(), shell};
    // The form reaches the report form through this global pointer, so it is set before the form
    // is built and cleared at the end, because reps belongs to the fixture.
    ledger::f_reps = &reps;
    statutory::Tf_obrazci form(dm5, [&dm7]() -> statutory::Dm7Statutory& { return dm7; }, shell, clients);
    EXPECT_EQ(form.Edit3->text(), QStringLiteral("1"));
    EXPECT_TRUE(form.CheckBox6->isChecked());

    form.Edit3->setText(QStringLiteral("5"));
    // The exception seen in the earlier test arrives here as a message box, and the grid stays
    // empty.
    dialogs().expectMessage(QStringLiteral("Тромесечието е 1-4"));
    form.Button11->click();
    EXPECT_EQ(dialogs().pending(), 0);
    EXPECT_TRUE(gridRows(form.DBGrid10).isEmpty());

    form.Edit3->setText(QStringLiteral("2"));
    // With this box ticked the computation also writes the workbook, whose path then ends up in
    // the status bar.
    form.CheckBox5->setChecked(true);
    form.Button11->click();
    EXPECT_TRUE(form.StatusBar1->currentMessage().endsWith(QStringLiteral("/KIPO 2 kvartal.xlsx")));
    const QStringList claims = gridRows(form.DBGrid10);
    ASSERT_EQ(claims.size(), 7);
    // Either separator style is accepted, since the grid's number format may follow the locale of
    // the machine running the test.
    EXPECT_TRUE(claims[2].startsWith(QStringLiteral("2|EUR|978|Германија|276|1.000,00|500,00|300,00|1.200,00|0,00")) ||
                claims[2].startsWith(QStringLiteral("2|EUR|978|Германија|276|1,000.00|500.00|300.00|1,200.00|0.00")))
        << claims[2].toStdString();
    EXPECT_EQ(gridRows(form.DBGrid11).size(), 2);

    // The image is no button with a click() of its own here, so its signal is emitted directly.
    emit form.Image5->clicked();
    const QString path = root.path() + QStringLiteral("/KIPO 2025/1 - BETA/KIPO Obrazec 2.xml");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(form.Memo1->toPlainText().contains(QStringLiteral("<PO>B3</PO>")));
    // The path is copied for pasting into a file dialog, as the status text tells the user. The
    // check reads the harness's record of the clipboard.
    EXPECT_EQ(effects().clipboard, path);
    EXPECT_EQ(form.StatusBar1->currentMessage(), path + QStringLiteral(" може да го ископирате во ИЗБЕРИ"));
    ledger::f_reps = nullptr;
    core::Settings::instance().setValue(QStringLiteral("folders.kipo"), QString());
}

} // namespace
} // namespace kovra::test
