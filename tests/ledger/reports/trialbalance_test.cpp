/*
 * Checks the trial balances by account, partner and synthetic account, and the synthetic
 * cumulative, through the window's own buttons. Lines are inserted into gkniga, or in one test
 * typed into the grid; a press then fills the tables Mpregled2 and Mtemp of Tf_reps or the queries
 * of Dm1Reports, and may leave a preview. The boxes of the window are read at the press, so a test
 * sets them first, and settings made earlier in a test still hold at its later presses. The
 * accessors read whatever the last press left behind.
 */
#include "core/currency.h"
#include "ledger/window/finansii.h"
#include "ledger/reports/cards.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "ledger/ledger_journal_fixture.h"
#include "office/sheet_reader.h"
#include "report/preview.h"

#include <QFile>

namespace kovra::test {
namespace {

using ledger::Tf_finansii;

// Reads the current row, so the caller must have placed the cursor on one.
QString S(const data::Dataset& ds, const char* f) { return ds.fieldByName(QLatin1String(f))->asString(); }

// One journal line of the fixture, written as stored.
struct Line {
    const char* nalog;
    const char* konto;
    QDate data;
    // Amounts are text with plain defaults, so a test states just the trailing values it needs.
    // The order matters, because the tests fill the struct by position: a currency amount needs
    // firma, kcg and svaluta written out before it.
    const char* dolguva = "0";
    const char* pobaruva = "0";
    int firma = 0;
    const char* kcg = "1#1#2025";
    // A line with no currency amount still carries EUR, which is why a denar account appears under
    // EUR in the report per currency.
    const char* svaluta = "EUR";
    const char* doleur = "0";
    const char* pobeur = "0";
};

// The base fixture supplies the database, the data module dm and the chart of accounts; this class
// adds the window and the two report objects it works on.
class TrialBalanceTest : public JournalTest {
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        reports = std::make_unique<ledger::Dm1Reports>(db());
        reps = std::make_unique<ledger::Tf_reps>();
        win = std::make_unique<Tf_finansii>(*dm);
        win->attachReports(*reports, *reps);
        win->Label5Click();                       // the whole of 2025
        win->RadioButton3->setChecked(true);      // interactive: rows without a preview
    }
    void TearDown() override
    {
        // Released in the reverse order of creation, so the window does not outlive the objects
        // attached to it.
        win.reset();
        reps.reset();
        reports.reset();
        JournalTest::TearDown();
    }

    void put(const QList<Line>& lines)
    {
        for (const Line& l : lines) {
            // The year key comes from the line and godina from its date, so the two can be made to
            // disagree, as in the line of 31 December 2024 kept under the key of 2025.
            const QString kcg = QLatin1String(l.kcg);
            // Writes no voucher header. The key kcgpn has the part 10 for every line, also for the
            // opening voucher 00-0001.
            db().exec(data::Sql("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, konto, ckonto, firma,"
                                " cfirma, data, mes, dolguva, pobaruva, svaluta, doleur, pobeur)"
                                " values (1, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                {l.data.year(), kcg, kcg + QStringLiteral("#10#") + QLatin1String(l.nalog),
                                 QLatin1String(l.nalog), QLatin1String(l.konto),
                                 QStringLiteral("1#000#") + QLatin1String(l.konto), l.firma,
                                 l.firma ? QStringLiteral("1#1#%1").arg(l.firma) : QString(), l.data, l.data.month(),
                                 money(l.dolguva), money(l.pobaruva), QLatin1String(l.svaluta), money(l.doleur),
                                 money(l.pobeur)}));
        }
    }
    // Amounts are bound as Currency values and not as floating-point numbers, so four decimals
    // such as 100.0041 arrive exactly.
    static QVariant money(const char* text) { return QVariant::fromValue(core::Currency::fromString(QLatin1String(text))); }

    // Mpregled2 as "konto|dol1|pob1|dol2|pob2|dol3|pob3" (firma after the
    // account in "ф").
    QStringList rows(bool partners = false)
    {
        // The cursor ends past the last row; a test that then reads a name from the table calls
        // first or last beforehand.
        QStringList out;
        data::MemTable& m = reps->Mpregled2;
        for (m.first(); !m.eof(); m.next()) {
            QStringList r{m.fieldByName("konto")->asString()};
            if (partners)
                r << QString::number(m.fieldByName("firma")->asInteger());
            for (const char* f : {"dol1", "pob1", "dol2", "pob2", "dol3", "pob3"})
                r << m.fieldByName(QLatin1String(f))->asCurrency().toString(2);
            out << r.join(u'|');
        }
        return out;
    }
    // The summary figures izn1 and onwards sit in a row of Mtemp, filled by the same press that
    // fills the trial balance, so a test reads them after Button12Click.
    qint64 izn(int i) { return reps->Mtemp.fieldByName(QStringLiteral("izn%1").arg(i))->asLargeInt(); }
    QString opis1() { return reps->Mtemp.fieldByName("opis1")->asString(); }
    // Gives an empty string when nothing was previewed, so a missing preview fails a comparison
    // instead of crashing. The text accessor below has no such check.
    QString previewName() { return reps->lastPreview() ? reps->lastPreview()->objectName() : QString(); }
    QString previewTitle() { return reps->lastPreview() ? reps->lastPreview()->windowTitle() : QString(); }
    QString previewText()
    {
        const report::PreparedReport& p = reps->lastPreview()->report();
        QString all;
        for (int i = 0; i < p.pageCount(); ++i)
            all += p.pageText(i).join(u'\n') + u'\n';
        return all;
    }

    std::unique_ptr<ledger::Dm1Reports> reports;
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<Tf_finansii> win;
};

const QDate Jan1(2025, 1, 1);
const QDate Mar14(2025, 3, 14);

// Voucher 00-0001 of 1 January fills dol1 and pob1, voucher 10-0001 fills dol2 and pob2, and the
// third pair adds them: 500 + 200 = 700 debit and 0 + 50 = 50 credit for account 1000. Debit and
// credit are not set off against each other.
TEST_F(TrialBalanceTest, OpeningAndPeriodLinesOfAnAccountMakeOneRow)
{
    put({{"00-0001", "1000", Jan1, "500"},
         {"00-0001", "2200", Jan1, "0", "300"},
         {"10-0001", "1000", Mar14, "200", "50"},
         {"10-0001", "4000", Mar14, "0.5"}});
    win->Button12Click();
    EXPECT_EQ(rows(), (QStringList{"1000|500.00|0.00|200.00|50.00|700.00|50.00",
                                   "2200|0.00|300.00|0.00|0.00|0.00|300.00",
                                   "4000|0.00|0.00|0.50|0.00|0.50|0.00"}));
    reps->Mpregled2.first();
    EXPECT_EQ(S(reps->Mpregled2, "konto_ime"), QStringLiteral("Жиро сметка"));
}

// A voucher typed into the ledger window's lines grid, as its cells commit
// what the operator types: the lines take the voucher's date, so the period
// reports find them.
TEST_F(TrialBalanceTest, AVoucherTypedInTheLinesGridIsInThePeriodReports)
{
    win->Edit1->setText(QStringLiteral("1"));
    // Setting the text by code does not leave the box, so the exit handler is called by hand. It
    // selects the voucher that the card below names as 10-0001.
    win->Edit1Exit();
    dm->prenopis.clear();
    QAbstractItemModel* grid = win->DBGrid3->model();
    // Goes through the grid's model with the edit role, as a cell's editor does, so the entry
    // rules run. An empty text leaves the cell untouched, and the row is looked up at each call
    // because append moves it.
    auto type = [&](int col, const char* text) {
        if (*text) {
            EXPECT_TRUE(grid->setData(grid->index(dm->Qgkniga.currentRow(), col), QString::fromUtf8(text), Qt::EditRole));
        }
    };
    struct Typed { const char* konto; const char* dolguva; const char* pobaruva; };
    for (const Typed& l : {Typed{"1000", "1500", ""}, Typed{"7400", "", "1500"}}) {
        dm->Qgkniga.append();
        type(ledger::ColKonto, l.konto);
        type(ledger::ColDolguva, l.dolguva);
        type(ledger::ColPobaruva, l.pobaruva);
        dm->Qgkniga.post();
    }
    // Runs after both lines are posted and before the first report; the next check wants the whole
    // entry to have passed without a message.
    win->Sredi_kumulativi();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    // Checks the stored rows before the reports, so a wrong date is told apart from a wrong
    // filter. The test typed no date for either line.
    EXPECT_EQ(other(QStringLiteral("select group_concat(concat(konto, ' ', data) order by red) from gkniga")).toString(),
              QStringLiteral("1000 2025-03-14,7400 2025-03-14"));

    win->Button12Click();
    EXPECT_EQ(rows(), (QStringList{"1000|0.00|0.00|1500.00|0.00|1500.00|0.00",
                                   "7400|0.00|0.00|0.00|1500.00|0.00|1500.00"}));
    // The card is opened without the window, on the same Dm1Reports, with the year's period
    // spelled out. One debit was typed on account 1000, so one line is expected.
    ledger::Dm1Cards cards(db(), *reports);
    cards.openCard(ledger::CardKind::Account, dm->ledgerSession(),
                   {Godina, QDate(Godina, 1, 1), QDate(Godina, 12, 31), QStringLiteral("1#1#2025")}, {},
                   ledger::CardSelection{QStringLiteral("1000"), 0, QString(), false}, false);
    ASSERT_EQ(cards.Qknkartan.recordCount(), 1);
    EXPECT_EQ(S(cards.Qknkartan, "nalog"), QStringLiteral("10-0001"));
    EXPECT_EQ(cards.Qknkartan.fieldByName("dolguva")->asCurrency().toString(2), QStringLiteral("1500.00"));
    win->Button8Click();
    QStringList synthetic;
    for (reports->Qknsin.first(); !reports->Qknsin.eof(); reports->Qknsin.next())
        synthetic << S(reports->Qknsin, "sint") + u'|' + reports->Qknsin.fieldByName("saldo")->asCurrency().toString(2);
    // A credit balance is negative: 740 has 0 - 1500 = -1500, which offsets the 1500 of account
    // 100.
    EXPECT_EQ(synthetic, (QStringList{"100|1500.00", "740|-1500.00"}));
}

// One set of lines is read through different boxes. Only the expected rows change, so a difference
// comes from the boxes alone.
TEST_F(TrialBalanceTest, WhatThePeriodAndRangeBoxesLetThrough)
{
    put({{"00-0001", "1000", Jan1, "500"},
         {"10-0001", "1000", Mar14, "200"},
         {"10-0001", "999999999", Mar14, "7"}});
    struct Case {
        const char* what;
        QString me1, edit4, edit5;
        QStringList expected;
    };
    // The last two cases fit a box that counts as 0 when it holds no number: no month from 1 to 12
    // is at most 0, yet all of them are at least 0.
    const QList<Case> cases{
        {"default range leaves out a code above eight nines", "01-01-2025", "1", "12",
         {"1000|500.00|0.00|200.00|0.00|700.00|0.00"}},
        {"a period from 1 February has no opening balances", "01-02-2025", "1", "12",
         {"1000|0.00|0.00|200.00|0.00|200.00|0.00"}},
        {"a VAT month box that is no number admits nothing as the upper bound", "01-01-2025", "1", "x", {}},
        {"as the lower bound it admits every month", "01-01-2025", "x", "12",
         {"1000|500.00|0.00|200.00|0.00|700.00|0.00"}},
    };
    // Sets all three boxes each time, so that no case inherits a value from the one before.
    for (const Case& c : cases) {
        win->ME1->setText(c.me1);
        win->Edit4->setText(c.edit4);
        win->Edit5->setText(c.edit5);
        win->Button12Click();
        EXPECT_EQ(rows(), c.expected) << c.what;
    }
}

// The year 2019 replaces the typed period, which is why a start of 1 June does not remove the
// lines of January and March. The month limit of 6 still drops the 99 of November, leaving 40
// opening and 10 for the period.
TEST_F(TrialBalanceTest, PastYearReadsThatYearWholeWithTheVatMonthsStillApplied)
{
    put({{"00-0001", "1000", QDate(2019, 1, 1), "40", "0", 0, "1#1#2019"},
         {"10-0001", "1000", QDate(2019, 3, 5), "10", "0", 0, "1#1#2019"},
         {"10-0002", "1000", QDate(2019, 11, 5), "99", "0", 0, "1#1#2019"},
         {"10-0001", "1000", Mar14, "5"}});
    win->ME1->setText(QStringLiteral("01-06-2025"));   // ignored in past-year mode
    win->Edit5->setText(QStringLiteral("6"));
    win->lgodina->setText(QStringLiteral("2019"));
    win->Button12Click();
    // The window keeps the year key and dates it used, so the switch can be checked apart from the
    // amounts.
    EXPECT_EQ(win->i_kcg, QStringLiteral("1#1#2019"));
    EXPECT_EQ(win->i_oddata, QDate(2019, 1, 1));
    EXPECT_EQ(win->i_dodata, QDate(2019, 12, 31));
    EXPECT_EQ(opis1(), QStringLiteral("за 2019 година"));
    EXPECT_EQ(rows(), QStringList{"1000|40.00|0.00|10.00|0.00|50.00|0.00"});
}

TEST_F(TrialBalanceTest, ClassSummaryRoundsEachAccountAndLeavesOutClassesFiveAndEight)
{
    put({{"10-0001", "1200", Mar14, "100.50"},
         {"10-0001", "1201", Mar14, "100.50"},
         {"10-0001", "2200", Mar14, "0", "201"},
         {"10-0001", "4000", Mar14, "30.50"},
         {"10-0001", "5000", Mar14, "11"},
         {"10-0001", "7400", Mar14, "0", "80"},
         {"10-0001", "8000", Mar14, "0", "11"},
         {"10-0001", "9000", Mar14, "3"}});
    win->Button12Click();
    EXPECT_EQ(rows().size(), 8);   // classes 5 and 8 have their rows
    EXPECT_EQ(izn(1), 200);        // 100 + 100: each account rounded, halves to even
    EXPECT_EQ(izn(2), 0);
    EXPECT_EQ(izn(3), 200);
    // The 3 on account 9000 is the source of this figure, and the 201 on 2200 of the next. The one
    // after them is their difference, 3 - 201 = -198. The 11 posted in classes 5 and 8 appears in
    // none of the eight.
    EXPECT_EQ(izn(4), 3);
    EXPECT_EQ(izn(5), 201);
    EXPECT_EQ(izn(6), -198);
    EXPECT_EQ(izn(7), 80);
    EXPECT_EQ(izn(8), 30);
}

// Either amount fits a signed 32-bit integer, whose limit is 2147483647, but their sum of
// 4000000000 does not. The accessor reads a 64-bit value for the same reason.
TEST_F(TrialBalanceTest, ClassSummaryOfLargeFirmsAddsInSixtyFourBits)
{
    put({{"10-0001", "1000", Mar14, "2000000000"}, {"10-0001", "1200", Mar14, "2000000000"}});
    win->Button12Click();
    EXPECT_EQ(izn(1), Q_INT64_C(4000000000));
}

// The two lines of partner 5 add up to 11, and the line without a partner keeps its own 4 under
// number 0. It must neither vanish for want of a partner record nor join another partner's row.
TEST_F(TrialBalanceTest, PartnerTrialBalanceGivesLinesWithoutPartnerTheirOwnRow)
{
    put({{"10-0001", "1200", Mar14, "10", "0", 5},
         {"10-0001", "1200", Mar14, "4", "0", 0},
         {"10-0001", "1200", Mar14, "1", "0", 5}});
    win->Button25Click();
    EXPECT_EQ(rows(true), (QStringList{"1200|0|0.00|0.00|4.00|0.00|4.00|0.00",
                                       "1200|5|0.00|0.00|11.00|0.00|11.00|0.00"}));
    // The row of partner 5 comes last, because 0 sorts before it.
    reps->Mpregled2.last();
    EXPECT_EQ(S(reps->Mpregled2, "fir_ime"), QStringLiteral("Алфа ДОО"));
}

// Accounts 1200 and 1201 meet in row 120, the first as opening balance and the second as turnover:
// 5 + 7 = 12.
TEST_F(TrialBalanceTest, SyntheticTrialBalanceSumsPerThreeCharacters)
{
    put({{"00-0001", "1200", Jan1, "5"}, {"10-0001", "1201", Mar14, "7"}, {"10-0001", "1300", Mar14, "1"}});
    win->Button36Click();
    EXPECT_EQ(rows(), (QStringList{"120|5.00|0.00|7.00|0.00|12.00|0.00", "130|0.00|0.00|1.00|0.00|1.00|0.00"}));
    EXPECT_EQ(previewName(), QStringLiteral("Preview_frxRQknbbs"));   // shown whatever the output choice
    EXPECT_EQ(previewTitle(), QStringLiteral("Бруто Биланс"));            // the report's heading, not its file
}

TEST_F(TrialBalanceTest, APeriodBoxWithoutADateRunsNothing)
{
    put({{"10-0001", "1000", Mar14, "5"}});
    win->ME2->setText(QStringLiteral("31-13-2025"));
    // Announced before the press, since the message comes up during it. Month 13 has the shape of
    // a date but is not one.
    dialogs().expectMessage(QStringLiteral("не е датум"));
    win->Button12Click();
    // The inserted line lies in 2025, so an empty table shows that the report did not run, not
    // that it found nothing.
    EXPECT_EQ(reps->Mpregled2.recordCount(), 0);
}

TEST_F(TrialBalanceTest, UnitFilterIsABoundValueAndOnlyForClientsByUnits)
{
    // The update comes between the two inserts, so just the first line belongs to the unit. The
    // doubled quote is SQL's way of writing A'1, the text typed into the box further down.
    put({{"10-0001", "1000", Mar14, "5"}});
    db().exec(QStringLiteral("update gkniga set edin='A''1' where konto='1000'"));
    put({{"10-0001", "1000", Mar14, "3"}});
    win->Edit7->setText(QStringLiteral("A'1"));
    win->Button12Click();
    EXPECT_EQ(rows(), QStringList{"1000|0.00|0.00|8.00|0.00|8.00|0.00"});   // not kept by units: no filter
    // The flag is looked up again at the press: the same window, with the same box, now gives 5
    // instead of 5 + 3 = 8.
    setOne(clients, "po_edinici", 1);
    win->Button12Click();
    EXPECT_EQ(rows(), QStringList{"1000|0.00|0.00|5.00|0.00|5.00|0.00"});
    EXPECT_TRUE(opis1().endsWith(QStringLiteral("Единица:A'1")));
}

// The layout name is put together from two choices: a 2 when there are currency amounts and the
// client is not kept in denars only, and a G when CheckBox4 is set. The settings add up through
// the test, so the order of the steps matters, while the title stays the same for all four.
TEST_F(TrialBalanceTest, SyntheticCumulativeTakesTheCurrencyLayoutsUnlessDenarsOnly)
{
    put({{"10-0001", "1200", Mar14, "100"}, {"10-0001", "2200", Mar14, "0", "100"}});
    const QString title = QStringLiteral("Кумулатив по синтетички конта");
    win->Button8Click();
    EXPECT_EQ(previewName(), QStringLiteral("Preview_frxRQknsin"));
    EXPECT_EQ(previewTitle(), title);
    // A line with no denar amount and 0.01 in currency is enough to bring in the currency layout.
    put({{"10-0002", "1201", Mar14, "0", "0", 0, "1#1#2025", "EUR", "0.01"}});
    win->Button8Click();
    EXPECT_EQ(previewName(), QStringLiteral("Preview_frxRQknsin2"));
    EXPECT_EQ(previewTitle(), title);
    win->CheckBox4->setChecked(true);
    win->Button8Click();
    EXPECT_EQ(previewName(), QStringLiteral("Preview_frxRQknsin2G"));
    EXPECT_EQ(previewTitle(), title);
    // With denars only, the currency amounts are still in the table but no longer count for the
    // choice: the 2 goes and the G stays.
    setOne(clients, "denonly", 1);
    win->Button8Click();
    EXPECT_EQ(previewName(), QStringLiteral("Preview_frxRQknsinG"));
    EXPECT_EQ(previewTitle(), title);
}

// Accounts 1200 and 1201 belong to the same class and the same synthetic account, so their
// currency amounts would meet in one total if the print did not separate them by currency.
TEST_F(TrialBalanceTest, AClassWithTwoCurrenciesPrintsOneSumPerCurrency)
{
    put({{"10-0001", "1200", Mar14, "6150", "0", 0, "1#1#2025", "EUR", "100"},
         {"10-0001", "1201", Mar14, "5000", "0", 0, "1#1#2025", "USD", "90"},
         {"10-0001", "2200", Mar14, "0", "11150"}});
    win->Button8Click();
    const QString text = previewText();
    // Class 1: 100 EUR and 90 USD on lines of their own, never added up.
    EXPECT_TRUE(text.contains(QStringLiteral("100,00"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("90,00"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("190.00"))) << qPrintable(text);
}

TEST_F(TrialBalanceTest, SyntheticCumulativeSumsPerSyntheticAccountAndPerCurrency)
{
    // Two accounts of synthetic 120 in two currencies, one of them on both
    // sides; 130 in denars only; a line outside the period left out.
    put({{"10-0001", "1200", Mar14, "6150.25", "0", 0, "1#1#2025", "EUR", "100.0041"},
         {"10-0001", "1201", Mar14, "5000", "0", 0, "1#1#2025", "USD", "90"},
         {"10-0002", "1201", Mar14, "0", "615.50", 0, "1#1#2025", "EUR", "0", "10.01"},
         {"10-0002", "1300", Mar14, "0", "10534.75"},
         {"10-0003", "1300", QDate(2024, 12, 31), "999"}});
    // One press fills both queries: Qknsin with a row per synthetic account and QDEVknsin with a
    // row per synthetic account and currency.
    win->Button8Click();
    // Uses four decimals, since two would hide the 0.0041 that must come through the sums
    // unrounded.
    auto dump = [](data::Dataset& ds) {
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList r{S(ds, "sint"), S(ds, "gr"), S(ds, "podgr")};
            for (const char* f : {"dolguva", "pobaruva", "saldo", "doleur", "pobeur", "saldo2"})
                r << ds.fieldByName(QLatin1String(f))->asCurrency().toString(4);
            out << r.join(u'|');
        }
        return out;
    };
    // Here the currencies are added together: 100.0041 EUR and 90 USD give 190.0041, less 10.01
    // gives 179.9941. In denars it is 6150.25 + 5000 - 615.50 = 10534.75. The columns gr and podgr
    // hold the first one and two characters of the code.
    EXPECT_EQ(dump(reports->Qknsin),
              (QStringList{"120|1|12|11150.2500|615.5000|10534.7500|190.0041|10.0100|179.9941",
                           "130|1|13|0.0000|10534.7500|-10534.7500|0.0000|0.0000|0.0000"}));
    QStringList perCurrency = dump(reports->QDEVknsin);
    for (qsizetype i = 0; i < perCurrency.size(); ++i) {
        // Record numbers start at 1 and list positions at 0, hence the added one. The dump has
        // left the query past its end, so each row has to be visited again for its currency.
        reports->QDEVknsin.setRecNo(int(i) + 1);
        perCurrency[i] += u'|' + S(reports->QDEVknsin, "svaluta");
    }
    // Split by currency, the EUR row nets 100.0041 - 10.01 = 89.9941 and the USD row keeps its 90.
    // Both denar pairs still add up to the 11150.25 debit and 615.50 credit of the summed row.
    EXPECT_EQ(perCurrency, (QStringList{"120|1|12|6150.2500|615.5000|5534.7500|100.0041|10.0100|89.9941|EUR",
                                        "120|1|12|5000.0000|0.0000|5000.0000|90.0000|0.0000|90.0000|USD",
                                        "130|1|13|0.0000|10534.7500|-10534.7500|0.0000|0.0000|0.0000|EUR"}));
}

// The same report goes out twice, first to the preview and then to a spreadsheet, with the output
// choice changed between the two presses.
TEST_F(TrialBalanceTest, TrialBalancePrintsWithItsTotalsAndExportsCodesAsText)
{
    // Account 0100 is added to the chart for its leading zero, which a numeric cell would lose.
    scenario.chart("000", {{"0100", QStringLiteral("Земјиште")}});
    put({{"00-0001", "0100", Jan1, "1000"}, {"10-0001", "1000", Mar14, "250"}, {"10-0001", "7400", Mar14, "0", "1250"}});
    // Two sets of marks are stored so the test can tell which one is printed: that of kluc 22 must
    // appear and that of kluc 10 must not.
    db().exec(QStringLiteral("insert into standardi (knig, client, kluc, oznaka1, oznaka2) values"
                             " (1, 1, 10, 'ОБ-10', ''), (1, 1, 22, 'ОБ-22', 'втор ред')"));
    win->RadioButton1->setChecked(true);
    win->Button12Click();
    ASSERT_EQ(previewName(), QStringLiteral("Preview_frxRQknbb"));
    EXPECT_EQ(previewTitle(), QStringLiteral("Бруто Биланс"));
    const QString text = previewText();
    EXPECT_FALSE(text.contains(QStringLiteral("ОБ-10")));
    // The amount 1.250,00 is a total: 1000 opening and 250 turnover in debit, equal to the credit
    // of account 7400. The print uses a dot for thousands and a comma for decimals.
    for (const char* expected : {"Бруто Биланс", "Клиент ДООЕЛ", "ОБ-22", "втор ред", "Вкупно за група:", "Меѓузбир:",
                                 "Вкупно:", "1.250,00", "Земјиште"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << qPrintable(text);

    win->RadioButton2->setChecked(true);
    win->Button12Click();
    // The export is handed to the desktop for opening, and the fixture records it. The assertion
    // stops the test before first is called on an empty list.
    ASSERT_EQ(uiScope->desktop().opened.size(), 1);
    const QString path = uiScope->desktop().opened.first().toLocalFile();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Bruto Bilans.xlsx")));
    office::SheetReader r = office::SheetReader::open(path);
    // Cells are addressed by row and column from 1. Two heading rows come first, so the data
    // starts in row 3, with the name, the code and then the opening debit.
    EXPECT_EQ(r.value(1, 3), QVariant(QStringLiteral("Почетно салдо")));
    EXPECT_EQ(r.value(2, 1), QVariant(QStringLiteral("Име на конто")));
    EXPECT_EQ(r.value(3, 2), QVariant(QStringLiteral("0100")));
    // Amounts are stored as numbers, unlike the code beside them, so the sheet can calculate with
    // them.
    EXPECT_EQ(r.value(3, 3), QVariant(1000.0));
    // The file was written outside the test's own objects, so nothing else here removes it.
    QFile::remove(path);
}

} // namespace
} // namespace kovra::test
