// The cash book's window headless, on a workstation's session record, and
// its reports on the same fixture.

#include "money_fixture.h"

#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "ledger/posting/dm1_schemes.h"
#include "money/cashreports.h"
#include "money/dm3_money.h"
#include "money/f_blagajna.h"
#include "money/f_devizi.h"
#include "office/sheet_reader.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/ui_harness.h"

using namespace kovra;
using core::Currency;
using data::Dataset;

namespace {

// Drives the cash book window through its real controls, with the session taken from a workstation
// record. Edits pass through the data module's datasets, whose save rules fill in and check the
// entry; tests then compare grids, sheet fields and the tables. Changing the session record alone
// doesn't move the book: reopenDatasets() or test_blagajna() has to follow.
class CashWindowTest : public test::MoneyTestBase {
protected:
    void SetUp() override
    {
        MoneyTestBase::SetUp();
        test::Scenario(test::db(), session())
            .user(QStringLiteral("op1"), QStringLiteral("Благајник"), {"f05", "f01"})
            .partner(5, QStringLiteral("Петко Петков"), {{"fir_adresa", "Партизанска 5"}})
            .workstation(QStringLiteral("MONEYWS"), {{"knig", Knig}, {"client", Client}, {"godina", Godina},
                                                     {"grupaf", 1}, {"grupak", "1"}, {"user_id", "op1"},
                                                     {"dev", "DEN"}});
        // The clock picks the sheet that opens, March 2024, and dates entries typed into the
        // whole-month sheet 15-03-24.
        shell.clock = [] { return QDateTime(QDate(2024, 3, 15), QTime(10, 0)); };
        // The workstation record has to be open first, because the session that the datasets are
        // reopened on comes from it.
        shell.openQcomp(QStringLiteral("MONEYWS"), QString::number(Knig));
        (void)shell.activation.reopenDatasets(shell.session());
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        form = std::make_unique<money::Tf_blagajna>(shell, ledger, schemes, dm);
        form->test_blagajna();
        test::showActive(form.get());
    }
    void TearDown() override
    {
        // The form must go while the UI scope it was created in still exists.
        form.reset();
        ui.reset();
    }

    // A new entry typed into the current sheet.
    void addEntry(double vlez, double izlez, int firma = 0, const QString& konto = {})
    {
        // The date and the voucher numbers are not set here; the dataset supplies them on the way
        // to being saved.
        Dataset& e = dm.Qbl_dnevnik;
        e.append();
        e.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("уплата"));
        e.fieldByName(QStringLiteral("vlez"))->setAsCurrency(Currency::fromDouble(vlez));
        e.fieldByName(QStringLiteral("izlez"))->setAsCurrency(Currency::fromDouble(izlez));
        e.fieldByName(QStringLiteral("firma"))->setAsInteger(firma);
        e.fieldByName(QStringLiteral("konto"))->setAsString(konto);
        e.post();
    }
    // "Дополнителни колони": the voucher box and the posting buttons.
    void showExtraColumns()
    {
        // The timer's handler is called by hand, so the test needn't wait for it. A failed ASSERT
        // here leaves only this helper, not the calling test.
        test::click(form->CheckBox1);
        form->Timer1Timer();
        ASSERT_TRUE(form->DBEdit1->isVisible());
    }
    QString sheetField(const char* f) const { return dm.Qbl_mesec.fieldByName(QLatin1String(f))->asString(); }
    // A field of the session record changed as the main window changes it.
    void setSessionRecord(const char* field, const QVariant& value)
    {
        // Only the record changes here. Until the caller reopens the datasets or the book, an
        // entry being typed still belongs to the old session.
        Dataset& c = shell.Qcomp;
        c.edit();
        c.fieldByName(QLatin1String(field))->setValue(value);
        c.post();
    }
    // An entry typed into the current sheet and not saved yet.
    void typeEntry(double vlez)
    {
        // Deliberately not posted: the row stays in Insert state until the window or a session
        // switch saves or drops it. Its description differs from the one in addEntry(), so
        // typedEntries() can find it.
        Dataset& e = dm.Qbl_dnevnik;
        e.append();
        e.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("откуцано"));
        e.fieldByName(QStringLiteral("vlez"))->setAsCurrency(Currency::fromDouble(vlez));
    }
    static int typedEntries(const QString& where)
    {
        // The condition is pasted in as SQL text, so callers pass a complete expression with
        // string values already quoted.
        return count(QStringLiteral("SELECT COUNT(*) FROM bl_dnevnik WHERE opis='откуцано' AND ") + where);
    }

    // Members are built in this order and each takes references to earlier ones, so moving a
    // declaration can hand out an object that isn't constructed yet.
    shell::Dm1Shell shell;
    ledger::Dm1Ledger ledger{shell};
    shell::Dm1Clients clients{shell};
    goods::Dm1Goods goods{test::db(), shell, clients, ledger};   // the schemes' warehouse lists
    ledger::Dm1Schemes schemes{shell, goods.warehouseLists()};
    money::Dm3Money dm{test::db(), shell};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<money::Tf_blagajna> form;
};

TEST_F(CashWindowTest, OpeningMakesTheMonthSheetsAndStandsOnTheCurrentMonth)
{
    EXPECT_EQ(dm.Qbl_mesec.recordCount(), 12);
    EXPECT_EQ(dm.currentMes(), 3);
    // The month chosen on opening is also written back to the session record.
    EXPECT_EQ(shell.Qcomp.fieldByName(QStringLiteral("mes"))->asInteger(), 3);
    // Day 0 means the sheet of the whole month; a positive day is a sheet of its own.
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("0"));
    EXPECT_TRUE(form->Label2->text().startsWith(QStringLiteral("Март - 2024   (DEN)")));
}

TEST_F(CashWindowTest, EntriesAreRoundedNumberedAndTotalledAsTheyAreSaved)
{
    // Halves round to the even unit: 10.50 becomes 10 and 11.50 becomes 12. The sheet totals use
    // the rounded amounts, so its balance is 10 - 12 = -2.
    addEntry(10.50, 0, 5, QStringLiteral("2200"));
    addEntry(0, 11.50);
    // Receipts and payments are numbered separately: the first row is receipt 1, the second is
    // payment 1, and the other number stays 0.
    EXPECT_EQ(test::gridRows(form->DBGrid2),
              (QStringList{"15-03-24|1|0|уплата|10,00|0,00", "15-03-24|0|1|уплата|0,00|12,00"}));
    EXPECT_EQ(sheetField("vlez"), QStringLiteral("10"));
    EXPECT_EQ(sheetField("sostojba"), QStringLiteral("-2"));
    // The second entry took the remembered date and description.
    EXPECT_EQ(dm.prenopis, QStringLiteral("уплата"));
}

TEST_F(CashWindowTest, ATypedVoucherNumberRefusesChangesAndXGivesThemBack)
{
    addEntry(100, 0);
    showExtraColumns();
    test::typeInto(form->DBEdit1, QStringLiteral("10-0001"));
    test::leave(form->DBEdit1);
    // Read from the table, since leaving the box must save the number and not just show it.
    EXPECT_EQ(test::db().scalar(QStringLiteral("SELECT nalog FROM bl_mesec WHERE mes=3 AND den=0")).toString(),
              QStringLiteral("10-0001"));
    // With a voucher number on the sheet, edit and append are aborted without an exception, so the
    // test asks the dataset whether the last operation was aborted.
    dm.Qbl_dnevnik.edit();
    EXPECT_TRUE(dm.Qbl_dnevnik.lastOperationAborted());
    dm.Qbl_dnevnik.append();
    EXPECT_TRUE(dm.Qbl_dnevnik.lastOperationAborted());

    test::click(form->Label5);
    EXPECT_EQ(sheetField("nalog"), QString());
    dm.Qbl_dnevnik.edit();
    EXPECT_FALSE(dm.Qbl_dnevnik.lastOperationAborted());
    // Ends the edit that was just allowed, so no open change is left for teardown.
    dm.Qbl_dnevnik.cancel();
}

TEST_F(CashWindowTest, TheDayBoxRefusesADayBeyondTheMonthAndMakesAReadDay)
{
    // March has 31 days, so 32 is refused with a message and no day sheet is created.
    test::typeInto(form->Edit1, QStringLiteral("32"));
    test::leave(form->Edit1);
    EXPECT_EQ(ui->dialogs().messages(), QStringList{QStringLiteral("Месецот нема ден 32")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bl_mesec WHERE den>0")), 0);
    test::typeInto(form->Edit1, QStringLiteral("5"));
    test::leave(form->Edit1);
    EXPECT_EQ(dm.currentDen(), 5);
    addEntry(7, 0);
    // An entry on a day sheet takes that sheet's date, the 5th, not the clock's 15th.
    EXPECT_EQ(dm.Qbl_dnevnik.fieldByName(QStringLiteral("data"))->asDate(), QDate(2024, 3, 5));
}

TEST_F(CashWindowTest, PostingByAccountPreviewsAndTransfersTheSheet)
{
    addEntry(1000, 0, 5, QStringLiteral("2200"));
    addEntry(0, 300, 0, QStringLiteral("4100"));
    showExtraColumns();
    // The number typed here is the one the transferred ledger rows carry, so it has to be saved
    // before posting.
    test::typeInto(form->DBEdit1, QStringLiteral("10-0007"));
    test::leave(form->DBEdit1);
    test::click(form->Button3);
    EXPECT_TRUE(form->DBGrid3->isVisible());
    EXPECT_TRUE(form->Button4->isEnabled());
    // Two entries make three posting lines; the status message and gkniga must later show the same
    // three.
    EXPECT_EQ(form->preview().lines.size(), 3u);
    test::click(form->Button4);
    EXPECT_FALSE(form->DBGrid3->isVisible());
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("Пренесени се 3 ставки"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM gkniga WHERE nalog='10-0007'")), 3);
}

// An entry still being typed when the operator moves to another client is
// written by the book of the session it was typed in; when another
// workstation locked that year meanwhile it is dropped and the switch tells
// why. The book then shows the new client either way.
TEST_F(CashWindowTest, AnEntryTypedBeforeASwitchGoesToItsOwnBookOrIsDroppedWithTheReason)
{
    constexpr int Other = 8;
    data::Session other = session();
    other.client = Other;
    test::Scenario(test::db(), session()).client(Other, QStringLiteral("Друг клиент"), {{"grupaf", 1}}).active(Other, Godina);
    // A session copy makes the other client's sheets without touching the shell's own session.
    money::CashBook(test::db(), other, QStringLiteral("DEN")).ensureMonthSheets();
    const struct {
        bool lockYear;
        int stored;
        QStringList reasons;
    } cases[] = {
        {false, 1, {}},
        {true, 0, {data::Refused::messageFor(data::Refusal::YearLocked)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lockYear ? "year locked meanwhile" : "year open");
        // Each round counts from zero, whatever the previous one stored.
        test::db().exec("DELETE FROM bl_dnevnik", {});
        typeEntry(25);
        // The lock comes over a second connection, as another workstation would set it, after the
        // entry was begun.
        if (c.lockYear)
            test::newConnection()->exec("UPDATE aktivni SET zk=1 WHERE knig=? AND client=? AND godina=?",
                                        {Knig, Client, Godina});
        setSessionRecord("client", Other);
        // The switch itself settles the pending entry. An open year stores it and gives no
        // reasons; a locked year drops it and returns the year-locked message.
        EXPECT_EQ(shell.activation.reopenDatasets(shell.session()), c.reasons);
        EXPECT_EQ(typedEntries(QStringLiteral("client=%1").arg(Client)), c.stored);
        // In neither case may the entry land in the book of the client being switched to.
        EXPECT_EQ(typedEntries(QStringLiteral("client=%1").arg(Other)), 0);
        EXPECT_EQ(sheetField("client"), QString::number(Other));
        EXPECT_NE(dm.Qbl_dnevnik.state(), data::DatasetState::Insert);

        // Unlocks the year and returns to the first client, so the next round starts from the same
        // state.
        test::db().exec("UPDATE aktivni SET zk=0", {});
        setSessionRecord("client", Client);
        EXPECT_TRUE(shell.activation.reopenDatasets(shell.session()).isEmpty());
        form->test_blagajna();
    }
}

// Another currency picked while an entry is being typed: the entry goes to
// the book it was typed in.
TEST_F(CashWindowTest, AnEntryTypedBeforeTheCurrencyChangesStaysInItsBook)
{
    typeEntry(40);
    setSessionRecord("dev", QStringLiteral("EUR"));
    // No reopenDatasets() this time: opening the book must itself save the pending entry under DEN
    // before it turns to EUR.
    form->test_blagajna();
    EXPECT_EQ(typedEntries(QStringLiteral("dev='DEN'")), 1);
    EXPECT_EQ(typedEntries(QStringLiteral("dev='EUR'")), 0);
    EXPECT_EQ(sheetField("dev"), QStringLiteral("EUR"));
}

TEST_F(CashWindowTest, TheJournalAndTheSlipsRenderWithTheirTotalsAndNumbers)
{
    addEntry(1000, 0, 5, QStringLiteral("2200"));
    addEntry(0, 300, 0, QStringLiteral("4100"));
    // The reports read the data module as it stands, so they cover the sheet that is current now.
    money::CashReports reports(dm, QStringLiteral("Клиент"), Godina);
    const report::PreparedReport journal = reports.journal(true);
    ASSERT_EQ(journal.pages.size(), 1u);
    const QString text = journal.pageText(0).join(u'\n');
    // 700,00 is the closing balance, 1000 received less 300 paid.
    for (const char* part : {"Дневник на благајна", "Март - 2024   (DEN)", "Петко Петков", "1.000,00", "300,00",
                             "Салдо на благајна", "700,00", "благајник"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;

    // slip() prints the entry the dataset stands on: the first is the receipt, the last the
    // payment.
    dm.Qbl_dnevnik.first();
    const report::PreparedReport receipt = reports.slip();
    ASSERT_EQ(receipt.pages.size(), 1u);
    const QString received = receipt.pageText(0).join(u'\n');
    // Three copies of the slip share one page, so each heading appears three times.
    EXPECT_EQ(received.count(QStringLiteral("КАСА ПРИМИ")), 3);
    EXPECT_TRUE(received.contains(QStringLiteral("Партизанска 5")));
    dm.Qbl_dnevnik.last();
    const QString payment = reports.slip().pageText(0).join(u'\n');
    EXPECT_EQ(payment.count(QStringLiteral("КАСА ИСПЛАТИ")), 3);
    EXPECT_EQ(payment.count(QStringLiteral("одобрил")), 3);
}

TEST_F(CashWindowTest, ThePartnerAndAccountSearchesFillTheEntry)
{
    test::Scenario(test::db(), session())
        .partner(6, QStringLiteral("Марко Марков"));   // accounts 2200 and 2201 are the fixture's
    addEntry(100, 0);
    // Saves a search text into a column and then leaves that column, which is what starts the
    // search. The column must be selected first, because the handler goes by the selection.
    auto leaveColumn = [this](const char* field, const QString& text) {
        Dataset& e = dm.Qbl_dnevnik;
        e.edit();
        e.fieldByName(QLatin1String(field))->setAsString(text);
        e.post();
        form->DBGrid2->setSelectedColumn(form->DBGrid2->columnOf(QLatin1String(field)));
        form->DBGrid2ColExit();
    };
    // The lower-case fragment matches only partner 6, so the entry is filled without asking and
    // the search text is cleared, giving "6/".
    leaveColumn("baraj", QStringLiteral("марко"));
    EXPECT_EQ(test::db().scalar(QStringLiteral("SELECT CONCAT(firma, '/', baraj) FROM bl_dnevnik")).toString(),
              QStringLiteral("6/"));
    leaveColumn("baraj", QStringLiteral("никој"));
    EXPECT_EQ(ui->dialogs().messages(), QStringList{QStringLiteral("Не постои избор")});
    // "220" fits both 2200 and 2201, so a choice grid opens instead of filling the account at
    // once.
    leaveColumn("konto", QStringLiteral("220"));
    EXPECT_TRUE(form->DBGrid6->isVisible());
    EXPECT_EQ(test::gridRows(form->DBGrid6).size(), 2);
    // Rows count from 0, so this picks the second account, 2201; the pick also closes the grid.
    test::clickCell(form->DBGrid6, 1, 0);
    EXPECT_EQ(test::db().scalar(QStringLiteral("SELECT ckonto FROM bl_dnevnik")).toString(), QStringLiteral("1001#1#2201"));
    EXPECT_FALSE(form->DBGrid6->isVisible());
}

TEST_F(CashWindowTest, AKindPickedByItsLabelGivesTheEntryItsCodeAndAccount)
{
    money::MoneyRegisters(test::db(), session())
        .addKind(QStringLiteral("P"), QStringLiteral("Прием"), QStringLiteral("1020"), QStringLiteral("7400"), 1);
    // The kind was added outside the data module, so the registers are reopened to get its label.
    dm.openRegisters();
    EXPECT_EQ(dm.kindLabels(), QStringList{QStringLiteral("1 Прием")});
    addEntry(100, 0);
    Dataset& e = dm.Qbl_dnevnik;
    e.edit();
    // Set the way a grid's control would set it: the value is the label, and the entry must be
    // given the code behind it.
    e.fieldByName(QStringLiteral("opis_tros"))->setValueFromControl(QStringLiteral("1 Прием"));
    e.post();
    // Of the kind's two accounts this incoming entry gets 7400, not 1020.
    EXPECT_EQ(test::db().scalar(QStringLiteral("SELECT CONCAT(vid_tros, ' ', konto) FROM bl_dnevnik")).toString(),
              QStringLiteral("P 7400"));
}

TEST_F(CashWindowTest, BalancesByPersonGoIntoAWorkbookInTheTempFolder)
{
    addEntry(1000, 0, 5);
    addEntry(0, 300, 5);
    addEntry(50, 0);   // no person: left out
    form->CheckBox4->setChecked(true);
    test::click(form->Button7);
    ASSERT_TRUE(form->workbookPath().endsWith(QStringLiteral("Kovra_Blagajna_po_lica.xlsx")));
    // The desktop only records what it is asked to open, so no spreadsheet program starts.
    ASSERT_EQ(ui->desktop().opened.size(), 1);
    EXPECT_EQ(ui->desktop().opened.front().toLocalFile(), form->workbookPath());
    const office::SheetReader sheet = office::SheetReader::open(form->workbookPath());
    // Person 5's balance is on the third and last row; the entry without a person adds none.
    EXPECT_EQ(sheet.rowCount(), 3);
    QStringList row;
    for (int col = 1; col <= 5; ++col)
        row << sheet.text(3, col);
    // One row per person and currency, with the net 1000 - 300 = 700 in the fifth column.
    EXPECT_EQ(row, (QStringList{"DEN", "5", "Петко Петков", "", "700"}));
}

TEST_F(CashWindowTest, TheCurrenciesWindowMakesTheDenarAndStoresCodesNormalised)
{
    money::Tf_devizi devizi(dm);
    test::showActive(&devizi);
    // No currency was added by the test, so the DEN row comes from the window or its data module.
    EXPECT_EQ(test::gridRows(devizi.DBGrid1), QStringList{QStringLiteral("DEN")});
    dm.Qdevizi.append();
    // A leading space and lower-case Cyrillic letters: saving has to trim, raise the case and
    // change to Latin, giving EUR.
    dm.Qdevizi.fieldByName(QStringLiteral("dev"))->setAsString(QStringLiteral(" еур"));
    dm.Qdevizi.post();
    EXPECT_EQ(test::db().scalar(QStringLiteral("SELECT GROUP_CONCAT(dev ORDER BY dev) FROM devizi WHERE knig=1001")).toString(),
              QStringLiteral("DEN,EUR"));
}

} // namespace
