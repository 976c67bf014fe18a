// The statement window headless: an import of a folder, the account check
// with its markers, the lines of the current header, a file that cannot be
// read, the period of the year; posting and removal, the open items of a
// line; the review of the lines (typed partner and account with their pick
// lists, the name search, the reference and account-holder lists, the
// colours) and the rules grid of the scheme panel.

#include "money_fixture.h"

#include "ledger/dm1_ledger.h"
#include "ledger/journal/posting.h"
#include "ledger/masters/pickgrid.h"
#include "money/f_izvodi.h"
#include "shell/dm1shell.h"
#include "support/ui_harness.h"

#include <QFile>
#include <QTemporaryDir>

using namespace kovra;
using data::Dataset;

namespace {

// The client's own account. The setup stores it with the client, and the statements built here
// carry it, so the account check finds a match unless a test changes `Label3`.
const QString kAccount = QStringLiteral("300000000012345");

// Seeds the database, opens a shell on the seeded workstation and shows a statement window whose
// import folder is a temporary directory. Tests either copy a file into that folder and press
// `Button1`, or enter a statement directly with `statement`, which skips the reading of files.
class StatementWindow : public test::MoneyTestBase {
protected:
    void SetUp() override
    {
        MoneyTestBase::SetUp();
        // Partner 5 has a bank account of its own, and the pair 1201/2201 supplies the accounts
        // that lines are given. The workstation row ties the name MONEYWS to the company, client,
        // year and user that the shell opens with.
        test::Scenario(test::db(), session())
            .user(QStringLiteral("op1"), QStringLiteral("Книговодител"), {"f05", "f01"})
            .partner(5, QStringLiteral("Бор Трговија"), {{"fir_smetka1", "210000000099887"}})
            .accountPair(QStringLiteral("1201"), QStringLiteral("2201"), {{"den", 1}})
            .workstation(QStringLiteral("MONEYWS"), {{"knig", Knig}, {"client", Client}, {"godina", Godina},
                                                     {"grupaf", 1}, {"grupak", "1"}, {"user_id", "op1"}});
        // Has to come before the window opens and a statement is checked, since this is the
        // account that `dali_odgovara_smetka` should recognise.
        test::db().exec("update clients set cl_tel2=? where knig=? and client=?", {kAccount, Knig, Client});
        shell.openQcomp(QStringLiteral("MONEYWS"), QString::number(Knig));
        (void)shell.activation.reopenDatasets(shell.session());
        // Message boxes are recorded instead of waiting for an answer, which a headless run could
        // not give. The scope is therefore set up before the window exists.
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        form = std::make_unique<money::Tf_izvodi>(test::db(), shell, ledger);
        // Each test gets an empty folder of its own, so an import sees just the files the test put
        // there.
        form->folder = dir.path();
        form->otvori();
        test::showActive(form.get());
    }
    void TearDown() override
    {
        // The window is destroyed while the scope that records its dialogs still exists.
        form.reset();
        ui.reset();
    }
    void copyFixture(const QString& name)
    {
        // The source directory comes from the environment, so the variable must be set for the
        // run. `QFile::copy` does not overwrite, so copying the same name twice in one test fails.
        // A failed assertion leaves this helper, not the calling test.
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/tests/money/fixtures/") + name,
                                dir.filePath(name)));
    }
    QStringList errors() const
    {
        // Returns the texts gathered since the last `clearShown`, in the order shown. A test that
        // expects one particular message after an earlier one has to clear the list first.
        QStringList out;
        for (const auto& s : ui->dialogs().shown())
            out << s.text;
        return out;
    }

    // Statement 11 of the client's account: 1000 received from partner 5 on
    // `konto`, dated 5 March.
    void statement(const QString& konto)
    {
        Dataset& h = form->tables.Mizvod1;
        h.append();
        h.fieldByName(QStringLiteral("smetka"))->setAsString(kAccount);
        h.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2024, 3, 5));
        h.fieldByName(QStringLiteral("izvod"))->setAsInteger(11);
        // The header has the 1000 under `dolguva` while the line below has it under `pobaruva`;
        // change both together.
        h.fieldByName(QStringLiteral("dolguva"))->setAsCurrency(core::Currency::fromUnits(1000));
        h.post();
        Dataset& l = form->tables.Mizvod2;
        l.append();
        // The line repeats the account, statement number and date of its header, so that it
        // belongs to the header just entered.
        l.fieldByName(QStringLiteral("smetka"))->setAsString(kAccount);
        l.fieldByName(QStringLiteral("izvod"))->setAsInteger(11);
        l.fieldByName(QStringLiteral("red"))->setAsInteger(1);
        l.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2024, 3, 5));
        l.fieldByName(QStringLiteral("pobaruva"))->setAsCurrency(core::Currency::fromUnits(1000));
        l.fieldByName(QStringLiteral("firma"))->setAsInteger(5);
        l.post();
        // The account is written in an edit of its own after the line with its partner is posted,
        // so the caller's `konto` is the last value written.
        l.edit();
        l.fieldByName(QStringLiteral("konto"))->setAsString(konto);
        l.post();
        // The check compares the account shown in `Label3`, so the label is set before the call.
        // An import fills it from the file; here it is done by hand.
        form->Label3->setText(kAccount);
        form->dali_odgovara_smetka();
        h.first();
    }
    // Counts the whole journal without a filter, so a test that posts other vouchers first has to
    // allow for their lines.
    static int journalLines() { return test::db().scalar(QStringLiteral("select count(*) from gkniga")).toInt(); }

    QTemporaryDir dir;
    shell::Dm1Shell shell;
    // Built from `shell`, so it must stay declared after it: members are initialised in the order
    // of declaration.
    ledger::Dm1Ledger ledger{shell};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<money::Tf_izvodi> form;
};

// Follows a successful import through the window: bank and account shown, account recognised,
// headers and lines filled, and lines following the header.
TEST_F(StatementWindow, AnImportOfTheClientsAccountMatchesAndShowsTheFirstStatementsLines)
{
    copyFixture(QStringLiteral("kartica za period od 01.03.2026.xls"));
    // This is the first account of the seeded pair; the imported line of partner 5 is expected to
    // carry it as `konto` further down.
    EXPECT_EQ(form->k120, QStringLiteral("1201"));
    test::click(form->Button1);

    EXPECT_EQ(form->Label2->text(), QStringLiteral("КАПИТАЛ БАНКА"));
    EXPECT_EQ(form->Label3->text(), kAccount);
    // The number counts from 1 while the markers are indexed from 0, so account 8 lights marker 7.
    // A value of 0 means that no account matched, as the test with the unreadable file shows.
    EXPECT_EQ(form->smetka_no, 8);
    EXPECT_TRUE(form->accountMarkers.at(7)->isVisible());
    EXPECT_TRUE(form->Image1->isVisible());
    EXPECT_FALSE(form->Image2->isVisible());
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("Се е во ред, може да продолжете со преносот."));
    EXPECT_TRUE(form->moze_ponatamu());
    EXPECT_FALSE(form->CheckBox4->isChecked());
    // A successful import locks its own button; ticking `CheckBox4` frees it for another run.
    EXPECT_FALSE(form->Button1->isEnabled());
    form->CheckBox4->click();
    EXPECT_TRUE(form->Button1->isEnabled());

    // The table holds the lines of the three statements, but the grid is narrowed to the current
    // header. Moving to the last header therefore changes the grid without another import.
    EXPECT_EQ(form->tables.Mizvod1.recordCount(), 3);
    EXPECT_EQ(test::gridRows(form->DBGrid2).size(), 2);   // statement 11 only
    Dataset& lines = form->tables.Mizvod2;
    lines.first();
    EXPECT_EQ(lines.fieldByName(QStringLiteral("firma"))->asInteger(), 5);
    EXPECT_EQ(lines.fieldByName(QStringLiteral("fir_ime"))->asString(), QStringLiteral("Бор Трговија"));
    EXPECT_EQ(lines.fieldByName(QStringLiteral("konto"))->asString(), QStringLiteral("1201"));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("Бор Трговија"));
    form->tables.Mizvod1.last();
    EXPECT_EQ(test::gridRows(form->DBGrid2).size(), 2);   // statement 13
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
}

// Uses both ways of getting a statement: it is entered by hand and posted as 10-0001, then the
// same statement comes in from a file. The file is copied after the posting, and its statement 11
// has to show the voucher again.
TEST_F(StatementWindow, AStatementPostedBeforeShowsItsVoucherOnceImportedAgain)
{
    // Statement 11 of the account posted, then its file imported again.
    statement(QStringLiteral("1201"));
    test::clickCell(form->DBGrid1, 0, 1);
    // `Label70` has to come before `Button6`: it puts the voucher number into `Edit1`, and the
    // button then posts.
    test::click(form->Label70);
    test::click(form->Button6);
    ASSERT_EQ(form->tables.Mizvod1.fieldByName(QStringLiteral("nalog"))->asString(), QStringLiteral("10-0001"));
    copyFixture(QStringLiteral("kartica za period od 01.03.2026.xls"));
    test::click(form->Button1);
    Dataset& h = form->tables.Mizvod1;
    ASSERT_TRUE(h.locate(QStringLiteral("izvod"), 11));
    EXPECT_EQ(h.fieldByName(QStringLiteral("nalog"))->asString(), QStringLiteral("10-0001"));
}

// One bad amount stops the import of the whole file. The first line is well formed, yet its header
// must not remain in the tables.
TEST_F(StatementWindow, AFileThatCannotBeReadIsNamedAndNothingGoesOn)
{
    QFile f(dir.filePath(QStringLiteral("TTK_1.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The head is 1 + 8 + 15 = 24 characters, so 83 zeros bring it to 107 and "001" ends the line
    // at 110. In the second line the kind takes position 1, the account 2-16 and the filler 17-76,
    // which puts the bad amount at 77-90.
    const QByteArray head = QByteArray("1") + "20260305" + kAccount.toLatin1();
    f.write(head + QByteArray(107 - head.size(), '0') + "001\r\n");
    // The paid-out amount (positions 77-90) of line 2 is no number.
    f.write(QByteArray("2") + "210000000099887" + QByteArray(60, 'X') + "0000000000ABCD" + QByteArray(14, '0') + "\r\n");
    // Closing the file flushes it, so the window reads both lines complete.
    f.close();
    test::click(form->Button1);
    ASSERT_EQ(errors().size(), 1);
    // The message has to give the file name and the row, so that the user can find the bad amount.
    EXPECT_TRUE(errors().first().contains(QStringLiteral("TTK_1.txt"))) << errors().first().toStdString();
    EXPECT_TRUE(errors().first().contains(QStringLiteral("ред 2"))) << errors().first().toStdString();
    EXPECT_TRUE(form->tables.Mizvod1.isEmpty());
    EXPECT_TRUE(form->tables.Mizvod2.isEmpty());
    EXPECT_TRUE(form->Image2->isVisible());
    EXPECT_EQ(form->smetka_no, 0);
    // The read error is taken off the list so that the next check sees just the message that
    // `moze_ponatamu` raises itself when it refuses.
    ui->dialogs().clearShown();
    EXPECT_FALSE(form->moze_ponatamu());
    EXPECT_EQ(errors(), QStringList{QString::fromUtf8(money::kAccountMismatch)});
}

TEST_F(StatementWindow, ThePeriodIsTheSessionYear)
{
    // Empties the start date first, so that the expected text has to come from the click.
    form->ME1->clear();
    test::click(form->Label8);
    EXPECT_EQ(form->ME1->text(), QStringLiteral("01.01.24"));
    EXPECT_EQ(form->ME2->text(), QStringLiteral("31.12.24"));
}

// Runs one statement through the full cycle: number proposed, posted, refused a second time, kept
// while its voucher is locked, removed, and finally stopped by the account check.
TEST_F(StatementWindow, PostingShowsTheVoucherOnTheHeaderAndRemovalTakesItOut)
{
    statement(QStringLiteral("1201"));
    // Choosing a header narrows the period to its own date, so both ends read 5 March and not the
    // whole year.
    test::clickCell(form->DBGrid1, 0, 1);
    EXPECT_EQ(form->ME1->text(), QStringLiteral("05.03.24"));
    EXPECT_EQ(form->ME2->text(), QStringLiteral("05.03.24"));
    test::click(form->Label70);
    // At this point the number is a proposal in the edit field; the header receives it when
    // `Button6` posts.
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("10-0001"));

    Dataset& h = form->tables.Mizvod1;
    test::click(form->Button6);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
    EXPECT_EQ(h.fieldByName(QStringLiteral("nalog"))->asString(), QStringLiteral("10-0001"));
    // One statement line makes two journal lines, which is why both this message and the count
    // below say 2.
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("Пренесени се 2 ставки"));
    test::click(form->Button6);   // posted already: nothing more
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Нема ништо за книжење !")});
    EXPECT_EQ(journalLines(), 2);

    ui->dialogs().clearShown();
    // Locks the voucher directly in the table. The removal must then leave the header's `nalog` in
    // place, and it works once the lock is lifted.
    test::db().exec(QStringLiteral("update gkniga2 set zk=1"));
    test::click(form->Label17);
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Налогот е заклучен !")});
    EXPECT_EQ(h.fieldByName(QStringLiteral("nalog"))->asString(), QStringLiteral("10-0001"));
    test::db().exec(QStringLiteral("update gkniga2 set zk=0"));
    test::click(form->Label17);
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("Ok"));
    // An empty `nalog` makes the statement one that could be posted again; the journal loses both
    // of its lines.
    EXPECT_EQ(h.fieldByName(QStringLiteral("nalog"))->asString(), QString());
    EXPECT_EQ(journalLines(), 0);

    // Statements of another account go nowhere.
    ui->dialogs().clearShown();
    // The removal above matters here: the statement is unposted again, so the wrong account is
    // what stops the posting, not the lack of something to post.
    form->Label3->setText(QStringLiteral("300000000099999"));
    form->dali_odgovara_smetka();
    test::click(form->Button6);
    EXPECT_EQ(errors(), QStringList{QString::fromUtf8(money::kAccountMismatch)});
    EXPECT_EQ(journalLines(), 0);
}

// Ledger items are posted first, then a line for the same partner and account is made current. The
// list follows the tick box and also a change of the line's account.
TEST_F(StatementWindow, TheOpenItemsOfTheCurrentLineShowWhileTheBoxIsTicked)
{
    // Partner 5 on 1201: F1 600 due in February, F3 open in euros only.
    ledger::Preview p;
    // F3 has 0 in denars and 50 in euros, so it appears as "F3|0": an item counts as open through
    // its euro amount even when nothing is left in denars.
    for (const auto& [link, denars, euros] : {std::tuple{"F1", 600, 0}, std::tuple{"F3", 0, 50}}) {
        ledger::PreviewLine l;
        l.konto = QStringLiteral("1201");
        l.firma = 5;
        l.data = QDate(2024, 2, 1);
        l.opis = QStringLiteral("Фактура");
        l.vvrska = QString::fromLatin1(link);
        l.dolguva = core::Currency::fromUnits(denars);
        if (euros) {
            l.svaluta = QStringLiteral("EUR");
            l.kurs = core::Currency::fromUnits(62);
            l.doleur = core::Currency::fromUnits(euros);
        }
        l.dokbroj1 = QStringLiteral("inv#") + l.vvrska;
        // The counter line starts as a copy and loses partner, link and currency, so it does not
        // become an open item itself. It credits the same denars, 600 against 600 for F1 and 0
        // against 0 for F3, which keeps the voucher balanced.
        ledger::PreviewLine c = l;
        c.konto = QStringLiteral("7600");
        c.firma = 0;
        c.vvrska.clear();
        c.svaluta.clear();
        c.doleur = {};
        c.dolguva = {};
        c.pobaruva = core::Currency::fromUnits(denars);
        p.push_back(l);
        p.push_back(c);
    }
    // Goes straight through the posting service into a voucher of its own, so the items are in the
    // ledger before the window has a statement.
    ledger::PostingService(test::db(), ledger::PostingScope::fromSession(session())).postIntoVoucher(QStringLiteral("10-0099"), p);

    statement(QStringLiteral("1201"));
    EXPECT_TRUE(form->tables.Mraspored.isEmpty());   // not ticked
    form->CheckBox1->click();
    EXPECT_EQ(test::gridRows(form->DBGrid3), (QStringList{"F1|600", "F3|0"}));
    Dataset& l = form->tables.Mizvod2;
    // Nothing was posted for partner 5 on 4400, so posting this edit has to empty the list
    // although the box is still ticked.
    l.edit();
    l.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("4400"));
    l.post();
    EXPECT_TRUE(form->tables.Mraspored.isEmpty());
}

// Statement 11 with lines that the review completes; partners 6 and 7 share
// a name and the counter account 210000000055555, the chart has 1201
// "Купувачи", 1202 "Купувачи странство" and 4000 "Трошоци".
class StatementReviewWindow : public StatementWindow {
protected:
    // Extends the base setup: the window is already open when partners 6 and 7 are added, and the
    // header is entered without lines so that each test can add its own.
    void SetUp() override
    {
        StatementWindow::SetUp();
        // Both partners get the same bank account on purpose; a lookup by that account then has
        // two answers and cannot settle on one.
        const ledger::Partner shared{{"fir_smetka1", QStringLiteral("210000000055555")}};
        test::Scenario(test::db(), session())
            .partner(6, QStringLiteral("Јасен Промет"), shared)
            .partner(7, QStringLiteral("Јасен Градба"), shared);   // the accounts are the fixture's
        // The window was opened before partners 6 and 7 existed, so its partner list has to be
        // loaded again for the searches to find them.
        form->partners.load();
        Dataset& h = form->tables.Mizvod1;
        h.append();
        h.fieldByName(QStringLiteral("smetka"))->setAsString(kAccount);
        h.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2024, 3, 5));
        h.fieldByName(QStringLiteral("izvod"))->setAsInteger(11);
        h.post();
        form->Label3->setText(kAccount);
        form->dali_odgovara_smetka();
    }
    // A line received from `opis1` without partner.
    void line(int red, const QString& opis1, const QString& smetka2 = {}, const QString& zadolz = {})
    {
        // `red` is the line's number within the statement, and the search test uses it to tell
        // where the cursor stopped. The new line stays current after the post, so `leaveColumn`
        // and `lineValue` act on the line added last.
        Dataset& l = form->tables.Mizvod2;
        l.append();
        for (const auto& [field, value] : {std::pair{"smetka", kAccount}, std::pair{"opis1", opis1},
                                           std::pair{"smetka2", smetka2}, std::pair{"zadolz", zadolz}})
            l.fieldByName(QLatin1String(field))->setAsString(value);
        l.fieldByName(QStringLiteral("izvod"))->setAsInteger(11);
        l.fieldByName(QStringLiteral("red"))->setAsInteger(red);
        l.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2024, 3, 5));
        l.fieldByName(QStringLiteral("pobaruva"))->setAsCurrency(core::Currency::fromUnits(100));
        l.post();
    }
    // Stands in for typing into a cell and leaving it. The value is posted and the column selected
    // before the handler is called, because the handler takes no argument and has to learn the
    // column from the grid.
    void leaveColumn(const char* field, const QString& text)
    {
        Dataset& l = form->tables.Mizvod2;
        l.edit();
        l.fieldByName(QLatin1String(field))->setAsString(text);
        l.post();
        form->DBGrid2->setSelectedColumn(form->DBGrid2->columnOf(QLatin1String(field)));
        form->DBGrid2ColExit();
    }
    // Reads the current line; a test that moves the cursor gets the values of the line it moved
    // to.
    QVariant lineValue(const char* field) const
    {
        return form->tables.Mizvod2.fieldByName(QLatin1String(field))->value();
    }
};

// The typed text goes into `baraj`, a search field that is emptied again whether or not a partner
// was found. The outcome is in `firma`, in the pick list or in the status bar.
TEST_F(StatementReviewWindow, ATypedPartnerIsSetAtOnceOrChosenFromTheList)
{
    line(1, QStringLiteral("Уплата"));
    const struct {
        const char* typed;
        int firma;           // the line's partner afterwards
        bool listShown;
        const char* status;
    } cases[] = {
        {"6", 6, false, ""},                          // a partner number
        {"бор", 5, false, ""},                        // one match
        {"јасен", 0, true, ""},                       // several: the list
        {"999", 0, false, "Ne postoi takva firma !"}, // a number of no partner
    };
    for (const auto& c : cases) {
        // Clears what the previous case left. Without this, partner 5 from "бор" would still be on
        // the line when "јасен" expects 0.
        form->putIntoLine("firma", 0);
        form->DBGrid7->hide();
        form->StatusBar1->clearMessage();
        leaveColumn("baraj", QString::fromUtf8(c.typed));
        EXPECT_EQ(lineValue("firma").toInt(), c.firma) << c.typed;
        EXPECT_EQ(lineValue("baraj").toString(), QString()) << c.typed;
        EXPECT_EQ(form->DBGrid7->isVisible(), c.listShown) << c.typed;
        EXPECT_EQ(form->StatusBar1->currentMessage(), QString::fromUtf8(c.status)) << c.typed;
    }
    leaveColumn("baraj", QStringLiteral("јасен"));
    const QStringList hits = test::gridRows(form->DBGrid7);
    ASSERT_EQ(hits.size(), 2);
    // The test does not rely on the order of the two partners: it reads the number from the first
    // column of the second row and expects that number on the line after the click.
    const int second = hits.at(1).section(u'|', 0, 0).toInt();
    test::clickCell(form->DBGrid7, 1, 0);
    EXPECT_EQ(lineValue("firma").toInt(), second);
    // Both candidates begin with these five letters, so the check holds whichever of them was
    // second.
    EXPECT_EQ(lineValue("fir_ime").toString().left(5), QStringLiteral("Јасен"));
    EXPECT_FALSE(form->DBGrid7->isVisible());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
}

// Unlike the partner search, the typed text stays in the field itself: with several hits or none,
// `konto` keeps what was typed until a choice replaces it.
TEST_F(StatementReviewWindow, ATypedAccountStandsIsSetOrIsChosenFromTheList)
{
    line(1, QStringLiteral("Уплата"));
    const struct {
        const char* typed;
        const char* konto;   // the line's account afterwards
        bool listShown;
        bool noChoice;
    } cases[] = {
        {"4000", "4000", false, false},           // exists as typed
        {"strans", "1202", false, false},         // one hit by name
        {"kupuv", "kupuv", true, false},          // several hits
        {"120", "120", true, false},              // short: always the list
        {"9999", "9999", false, true},            // no such account
        {"99", "99", false, true},
    };
    for (const auto& c : cases) {
        // Messages add up over the cases, so the list is emptied before each one; the account
        // needs no reset because `leaveColumn` overwrites it.
        ui->dialogs().clearShown();
        form->DBGrid11->hide();
        leaveColumn("konto", QString::fromUtf8(c.typed));
        EXPECT_EQ(lineValue("konto").toString(), QString::fromUtf8(c.konto)) << c.typed;
        EXPECT_EQ(form->DBGrid11->isVisible(), c.listShown) << c.typed;
        EXPECT_EQ(errors(), c.noChoice ? QStringList{QStringLiteral("Не постои избор")} : QStringList{}) << c.typed;
    }
    leaveColumn("konto", QStringLiteral("kupuv"));
    ASSERT_EQ(test::gridRows(form->DBGrid11), (QStringList{"1201|Купувачи", "1202|Купувачи странство"}));
    test::clickCell(form->DBGrid11, 1, 0);
    EXPECT_EQ(lineValue("konto").toString(), QStringLiteral("1202"));
    EXPECT_FALSE(form->DBGrid11->isVisible());
}

// The search runs downwards from the current line. It sets a partner where one fits, stops with
// the pick list where several do, and returns to the first line when it gets through to the end.
TEST_F(StatementReviewWindow, TheNameSearchStopsOnSeveralCandidatesAndGoesOnFromThere)
{
    line(1, QStringLiteral("ДООЕЛ Бор Трговија Скопје"));
    line(2, QStringLiteral("ДОО Јасен"));
    line(3, QStringLiteral("Бор"));
    form->tables.Mizvod2.first();
    test::click(form->Button5);
    Dataset& l = form->tables.Mizvod2;
    EXPECT_EQ(l.fieldByName(QStringLiteral("red"))->asInteger(), 2);   // stopped here
    EXPECT_TRUE(form->DBGrid7->isVisible());
    EXPECT_EQ(test::gridRows(form->DBGrid7).size(), 2);
    l.first();
    EXPECT_EQ(lineValue("firma").toInt(), 5);
    l.last();
    EXPECT_EQ(lineValue("firma").toInt(), 0);   // not reached

    // Again from line 2: it stops there again; from line 3 the run ends.
    l.first();
    l.next();
    test::click(form->Button5);
    EXPECT_EQ(l.fieldByName(QStringLiteral("red"))->asInteger(), 2);
    form->DBGrid7->hide();
    l.last();
    test::click(form->Button5);
    EXPECT_EQ(l.fieldByName(QStringLiteral("red"))->asInteger(), 1);   // back to the first line
    l.last();
    EXPECT_EQ(lineValue("firma").toInt(), 5);
}

TEST_F(StatementReviewWindow, AReferenceClickedListsTheLedgerLinesThatMentionIt)
{
    ledger::Preview p;
    // One of the three entries qualifies for a received line. The second mentions the reference on
    // 2200, outside the accounts starting with 12, and the third has no partner to offer.
    for (const auto& [konto, firma, opis] : {std::tuple{"1201", 6, "Фактура 2024-117"}, std::tuple{"2200", 7, "Фактура 2024-117"},
                                            std::tuple{"1201", 0, "Фактура 2024-117 без фирма"}}) {
        ledger::PreviewLine x;
        x.konto = QString::fromLatin1(konto);
        x.firma = firma;
        x.data = QDate(2024, 2, 1);
        x.opis = QString::fromUtf8(opis);
        // Equal amounts on both sides balance the entry by itself, so no counter lines are needed
        // that would mention the reference too.
        x.dolguva = core::Currency::fromUnits(10);
        x.pobaruva = core::Currency::fromUnits(10);
        p.push_back(x);
    }
    ledger::PostingService(test::db(), ledger::PostingScope::fromSession(session())).postIntoVoucher(QStringLiteral("10-0099"), p);
    // The blanks around the reference are deliberate: the ledger text has it without them and must
    // still be found.
    line(1, QStringLiteral("Уплата"), {}, QStringLiteral(" 2024-117 "));
    const int zadolz = form->DBGrid2->columnOf(QStringLiteral("zadolz"));
    test::clickCell(form->DBGrid2, 0, zadolz);
    ASSERT_TRUE(form->DBGrid10->isVisible());
    EXPECT_EQ(test::gridRows(form->DBGrid10).size(), 1);   // received: 12…, with a partner
    // The empty other reference hides the list; the reference shows it again.
    test::clickCell(form->DBGrid2, 0, form->DBGrid2->columnOf(QStringLiteral("povikuvanje")));
    EXPECT_FALSE(form->DBGrid10->isVisible());
    test::clickCell(form->DBGrid2, 0, zadolz);
    ASSERT_TRUE(form->DBGrid10->isVisible());
    // Choosing a ledger line takes over its partner, here 6, and closes the list.
    test::clickCell(form->DBGrid10, 0, 0);
    EXPECT_EQ(lineValue("firma").toInt(), 6);
    EXPECT_FALSE(form->DBGrid10->isVisible());
}

// This list comes from the bank account and not from a name: partners 6 and 7 both hold the one on
// the line, and a click decides between them.
TEST_F(StatementReviewWindow, ADoubleClickOnTheCounterAccountListsThePartnersHoldingIt)
{
    line(1, QStringLiteral("Уплата"), QStringLiteral("210000000055555"));
    EXPECT_EQ(lineValue("firma").toInt(), 0);   // two holders: not set by the line rules
    // The double-click handler takes no argument either, so the column has to be selected
    // beforehand.
    form->DBGrid2->setSelectedColumn(form->DBGrid2->columnOf(QStringLiteral("smetka2")));
    form->DBGrid2DblClick();
    ASSERT_TRUE(form->DBGrid12->isVisible());
    const QStringList rows = test::gridRows(form->DBGrid12);
    ASSERT_EQ(rows.size(), 2);
    test::clickCell(form->DBGrid12, 1, 0);
    // Compares with the number shown in the clicked row, so the order of the holders does not
    // matter.
    EXPECT_EQ(lineValue("firma").toInt(), rows.at(1).section(u'|', 0, 0).toInt());
    EXPECT_FALSE(form->DBGrid12->isVisible());
}

TEST_F(StatementReviewWindow, LineColoursMarkWhatIsMissingOrOdd)
{
    line(1, QStringLiteral("Буџет"), QStringLiteral("100000000063095"));
    test::click(form->Label32);   // an official account from now on
    const struct {
        const char* konto;
        int firma;
        const char* column;
        QColor background;
        QColor foreground;
    } cases[] = {
        {"", 0, "konto", QColor(Qt::yellow), QColor()},
        {"4000", 0, "konto", QColor(), QColor(Qt::darkRed)},
        {"1201", 0, "konto", QColor(), QColor()},
        {"1201", 0, "firma", QColor(Qt::yellow), QColor()},
        {"1201", 0, "fir_ime", QColor(Qt::yellow), QColor()},
        {"1201", 5, "firma", QColor(), QColor()},
        {"1201", 5, "smetka2", QColor(), QColor(Qt::red)},   // an official account
        {"1201", 5, "opis1", QColor(), QColor()},
    };
    for (const auto& c : cases) {
        // The account is written after the partner, so the case's `konto` is the last value on the
        // line when the cell is drawn.
        form->putIntoLine("firma", c.firma);
        form->putIntoLine("konto", QString::fromLatin1(c.konto));
        // A new style for each case, so no colour carries over from the cell before.
        ui::CellStyle style;
        form->DBGrid2DrawCell(0, form->DBGrid2->columnOf(QLatin1String(c.column)), style);
        EXPECT_EQ(style.background, c.background) << c.konto << " " << c.column;
        EXPECT_EQ(style.foreground, c.foreground) << c.konto << " " << c.column;
    }
}

// Opens the scheme from a line with code 930, completes both accounts of its rule, then checks
// that the bank name decides which of the two panels appears.
TEST_F(StatementReviewWindow, TheSchemePanelsShowAndTheRulesGridTakesAnAccount)
{
    test::db().exec(QStringLiteral("insert into banki_sifri (sifra, opis) values ('930','Пренос'),('843','Данок')"));
    line(1, QStringLiteral("Уплата"));
    form->putIntoLine("sifra", QStringLiteral("930"));
    test::click(form->Label13);
    EXPECT_TRUE(form->Panel1->isVisible());
    EXPECT_FALSE(form->Panel2->isVisible());
    Dataset& rules = form->scheme.Qak2;
    ASSERT_EQ(rules.recordCount(), 1);
    // The code list starts with 843 when sorted, so standing on 930 shows that the panel followed
    // the code of the current line.
    EXPECT_EQ(form->scheme.Qbanki_sifri.fieldByName(QStringLiteral("sifra"))->asString(), QStringLiteral("930"));

    rules.edit();
    rules.fieldByName(QStringLiteral("dolguva"))->setAsString(QStringLiteral("strans"));
    rules.post();
    // Same order as in `leaveColumn`: post the text, select the column, then call the handler.
    // "strans" has a single hit and becomes 1202 without a list.
    form->DBGrid5->setSelectedColumn(form->DBGrid5->columnOf(QStringLiteral("dolguva")));
    form->DBGrid5ColExit();
    rules.edit();
    // "kupuv" fits two accounts, so this column goes through the pick list `DBGrid9`; its first
    // row is 1201.
    rules.fieldByName(QStringLiteral("pobaruva"))->setAsString(QStringLiteral("kupuv"));
    rules.post();
    form->DBGrid5->setSelectedColumn(form->DBGrid5->columnOf(QStringLiteral("pobaruva")));
    form->DBGrid5ColExit();
    ASSERT_TRUE(form->DBGrid9->isVisible());
    test::clickCell(form->DBGrid9, 0, 0);
    // Reads the stored row and not the dataset, so both the direct hit and the picked account must
    // have reached the table.
    EXPECT_EQ(test::db().scalar(QStringLiteral("select concat(mag2, '|', dolguva, '|', pobaruva) from ak2 where id='*'")).toString(),
              QStringLiteral("930|1202|1201"));

    test::click(form->Label12);
    EXPECT_FALSE(form->Panel1->isVisible());
    // `Label2` shows the bank of the import. With this name the same click on `Label13` opens
    // `Panel2` instead of `Panel1`.
    form->Label2->setText(QStringLiteral("Трезор"));
    test::click(form->Label13);
    EXPECT_TRUE(form->Panel2->isVisible());
    test::click(form->Label29);
    EXPECT_FALSE(form->Panel2->isVisible());
}

} // namespace
