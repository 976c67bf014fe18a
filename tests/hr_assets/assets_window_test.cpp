// The fixed-assets window headless on a workstation's session record: the
// opening, the code box, the search, the road of a new asset from its
// acquisition to the transferred depreciation and its card, the quantity
// columns and the report boxes' bad input.

#include "assets_fixture.h"

#include "core/settings.h"
#include "data/fields.h"
#include "hr_assets/dm3_assets.h"
#include "hr_assets/f_osnovni.h"
#include "ledger/posting/dm1_schemes.h"
#include "ledger/reports/reps.h"
#include "shell/dm1shell.h"
#include "support/ui_harness.h"

#include <QTemporaryDir>

using namespace kovra;
using hr_assets::Tf_osnovni;
using test::db;

namespace {

// The fixture keeps one whole window alive for each test. The window works on the shell, the data
// module and the posting schemes by reference, so the members below are declared in the order in
// which they depend on each other, and TearDown lets go of them from the window inwards.
class AssetWindowTest : public test::AssetsTestBase {
protected:
    void SetUp() override
    {
        AssetsTestBase::SetUp();
        // The session record starts with f_osnkol 1, so the quantity columns are on from the
        // start; QuantityColumnsFollowTheSessionRecord relies on that and turns them off itself.
        test::Scenario(db(), session())
            .user(QStringLiteral("op1"), QStringLiteral("Сметководител"), {"f04", "f01"})
            .workstation(QStringLiteral("OSWS"), {{"knig", Knig}, {"client", Client}, {"godina", Godina},
                                                 {"grupaf", 1}, {"grupak", "1"}, {"user_id", "op1"},
                                                 {"f_osnkol", 1}});
        // The arguments are the group's code, name, yearly rate and two accounts. The rates
        // differ, 10 and 20, so that a test can tell from an asset's rate which group it was
        // given.
        group(QStringLiteral("01"), QStringLiteral("Опрема"), "10", QStringLiteral("1090"), QStringLiteral("4100"));
        group(QStringLiteral("02"), QStringLiteral("Возила"), "20", QStringLiteral("1091"), QStringLiteral("4101"));
        // The record of OSWS has to be current before the datasets are reopened, because they are
        // reopened for the session that the shell reads from it.
        shell.openQcomp(QStringLiteral("OSWS"), QString::number(Knig));
        (void)shell.activation.reopenDatasets(shell.session());
        // These queries belong to the data module and not to the window, so they are opened here
        // before the window is built on them.
        for (data::Query* q : {&dm.Qosn_dok, &dm.Qkolkuosn, &dm.Qosn_grupi, &dm.Qosn_mesto, &dm.Qosn_reval})
            q->open();
        ui = std::make_unique<test::UiScope>();
        // Message boxes are recorded instead of waiting for a click, and the tests compare the
        // recorded texts.
        ui->dialogs().recordMessages();
        reps = std::make_unique<ledger::Tf_reps>();
        // The window is not handed the report form, so it is published through the global pointer.
        // Being the same object, it lets lastReportText() read what the window's buttons
        // previewed.
        ledger::f_reps = reps.get();
        form = std::make_unique<Tf_osnovni>(shell, dm, schemes);
        form->otvori();
        test::showActive(form.get());
    }
    void TearDown() override
    {
        // The window goes first, while the objects it refers to still exist. The global pointer is
        // cleared before the report form is freed, so that it never points to a destroyed object.
        form.reset();
        ledger::f_reps = nullptr;
        reps.reset();
        ui.reset();
        AssetsTestBase::TearDown();
    }

    // Calls the exit handler directly, so the code is taken as if the user had left the box, with
    // no need to move the focus.
    void typeCode(const QString& kod)
    {
        form->Edit1->setText(kod);
        form->Edit1Exit();
    }
    int assets() const { return db().scalar("SELECT COUNT(*) FROM osn_maticna", {}).toInt(); }
    // Reads the first page only. Without a preview it gives an empty string, so a text check fails
    // with a message instead of crashing on a null pointer.
    QString lastReportText() const
    {
        report::PreviewWindow* p = reps->lastPreview();
        return p ? p->report().pageText(0).join(u'\n') : QString();
    }

    shell::Dm1Shell shell;
    data::Query mag, magDok;
    // The schemes need warehouse lists to be constructed. Two unopened queries and a callback that
    // does nothing are enough, as no test here posts warehouse documents.
    ledger::Dm1Schemes schemes{shell, ledger::WarehouseLists{mag, magDok, [](int) {}}};
    hr_assets::Dm3Assets dm{db(), shell};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<Tf_osnovni> form;
};

TEST_F(AssetWindowTest, OpeningSetsTheYearsDatesAndTheVoucher)
{
    EXPECT_EQ(form->caption(), QStringLiteral("Основни средства"));
    EXPECT_EQ(form->ME1->text(), QStringLiteral("01-01-2025"));
    EXPECT_EQ(form->ME2->text(), QStringLiteral("31-12-2025"));
    EXPECT_EQ(form->EditZaData->text(), QStringLiteral("31-12-2025"));
    EXPECT_EQ(form->EditDataEden->text(), QStringLiteral("31-12-2025"));
    EXPECT_EQ(form->EditNalog->text(), QStringLiteral("2025"));
    // The depreciation tab and the button for a new asset both start out closed. Other tests open
    // them through CheckAmort and CheckMozeNov, each followed by a timer tick.
    EXPECT_FALSE(form->PageControl1->isTabVisible(form->PageControl1->indexOf(form->TabAmort)));
    EXPECT_FALSE(form->ButtonNov->isEnabled());
}

TEST_F(AssetWindowTest, TheCodeBoxOpensCreatesOnlyWithMayAddAndNumbersNewAssets)
{
    // 0 or nothing opens nothing; an unknown code without "Може нов" neither.
    for (const QString& kod : {QStringLiteral("0"), QStringLiteral(" "), QStringLiteral("a7")}) {
        typeCode(kod);
        EXPECT_TRUE(form->currentCode().isEmpty()) << qPrintable(kod);
    }
    EXPECT_EQ(assets(), 0);

    // The button is enabled by the timer and not by the click, so the tick is called by hand
    // instead of waiting for it.
    test::click(form->CheckMozeNov);
    form->Timer1Timer();
    EXPECT_TRUE(form->ButtonNov->isEnabled());
    // A new asset takes its group from the current row of Qosn_grupi, and its rate from that
    // group: here 02, and with it 20 %.
    dm.Qosn_grupi.locate(QStringLiteral("grupa"), QStringLiteral("02"));
    typeCode(QStringLiteral("a7"));
    // The code is stored in capitals, so the typed a7 is found as A7 from here on.
    EXPECT_EQ(form->currentCode(), QStringLiteral("A7"));
    EXPECT_EQ(card(QStringLiteral("A7")).grupa, QStringLiteral("02"));
    EXPECT_EQ(card(QStringLiteral("A7")).stapka, core::Currency::fromUnits(20));

    // The next number follows the numeric code 41 and gives 42; the A7 already on file does not
    // disturb the count. The three assets are then A7, 41 and 42.
    asset(QStringLiteral("41"));
    test::click(form->ButtonNov);
    EXPECT_EQ(form->currentCode(), QStringLiteral("42"));
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("42"));
    EXPECT_EQ(assets(), 3);

    // An existing code opens it.
    typeCode(QStringLiteral("41"));
    EXPECT_EQ(form->EdName->text(), QStringLiteral("Средство 41"));
}

TEST_F(AssetWindowTest, SearchOpensTheOneHitOrListsTheHits)
{
    for (const char* kod : {"1", "2", "3"})
        asset(QLatin1String(kod));
    // The stored name is "Средство 2", so the search ignores case. A single hit is opened at once
    // and the list stays hidden.
    form->baraj_osn(QStringLiteral("средство 2"));
    EXPECT_EQ(form->currentCode(), QStringLiteral("2"));
    EXPECT_FALSE(form->DBGrid5->isVisible());

    form->baraj_osn(QStringLiteral("средство"));
    EXPECT_TRUE(form->DBGrid5->isVisible());
    EXPECT_EQ(form->Mnaj_osn.recordCount(), 3);
    // Moving the current row and calling the handler does what a click on that row would do.
    form->Mnaj_osn.locate(QStringLiteral("kod"), QStringLiteral("3"));
    form->DBGrid5CellClick();
    EXPECT_EQ(form->currentCode(), QStringLiteral("3"));
    EXPECT_FALSE(form->DBGrid5->isVisible());

    form->baraj_osn(QStringLiteral("нема"));
    // This is the only message of the whole test, so the two searches before it raised none.
    EXPECT_EQ(ui->dialogs().messages(), QStringList{"Нема избор !"});
}

TEST_F(AssetWindowTest, ANewAssetFromAcquisitionToTheTransferredDepreciationAndItsCard)
{
    test::click(form->CheckMozeNov);
    form->Timer1Timer();
    test::click(form->ButtonNov);
    ASSERT_EQ(form->currentCode(), QStringLiteral("1"));
    form->EdName->setText(QStringLiteral("Виљушкар"));
    // Setting the text in code does not save it; OsnUpdate writes the boxes to the asset's card,
    // which the next line reads back from the database.
    form->OsnUpdate();
    EXPECT_EQ(card(QStringLiteral("1")).os_opis, QStringLiteral("Виљушкар"));

    // The acquisition, two pieces into a place.
    test::click(form->ButtonMvNov);
    form->MvData->setText(QStringLiteral("15-03-2025"));
    // The kind is picked by the code stored with the item and not by its visible text.
    form->MvDok->setCurrentIndex(form->MvDok->findData(QStringLiteral("NAB")));
    // The cost is chosen for round figures: 36,500 at 10 % a year is 3,650, or exactly 10 for each
    // of 365 days.
    form->MvNabavna->setText(QStringLiteral("36500"));
    form->MvMesto1->setText(QStringLiteral("m1"));
    form->MvKol1->setText(QStringLiteral("2"));
    test::click(form->ButtonMvSave);
    EXPECT_EQ(card(QStringLiteral("1")).nabavna, core::Currency::fromUnits(36500));
    EXPECT_EQ(form->LabelNabavna->text(), QStringLiteral("Набавна: 36.500"));
    ASSERT_EQ(form->Mos_mesto.recordCount(), 1);
    EXPECT_EQ(data::number(form->Mos_mesto, "kol"), 2);

    // The depreciation to 31 December, posted and transferred.
    test::click(form->CheckAmort);
    form->Timer1Timer();
    EXPECT_TRUE(form->PageControl1->isTabVisible(form->PageControl1->indexOf(form->TabAmort)));
    form->EditNalog->setText(QStringLiteral("10-0005"));
    test::click(form->ButtonAmoSite);
    // From 15 March to 31 December there are 291 days, at 10 a day 2,910. The book value is then
    // 36,500 - 2,910 = 33,590.
    EXPECT_EQ(card(QStringLiteral("1")).ispravka, core::Currency::fromUnits(2910));
    EXPECT_EQ(form->LabelVrednost->text(), QStringLiteral("Сметководствена вредност: 33.590"));
    // The first button only prepares the two rows, in the preview and in Mknizi; the ledger table
    // gkniga is checked after ButtonSprovedi, which transfers them under the voucher typed above.
    test::click(form->ButtonKontiraj);
    EXPECT_EQ(form->preview().size(), 2u);
    EXPECT_EQ(schemes.Mknizi.recordCount(), 2);
    EXPECT_EQ(form->EditNalogPreview->text(), QStringLiteral("10-0005"));
    test::click(form->ButtonSprovedi);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM gkniga WHERE nalog='10-0005'", {}).toInt(), 2);
    // Account 4100 is the one given to group 01 in SetUp, and it is debited with the whole 2,910.
    EXPECT_EQ(db().scalar("SELECT SUM(dolguva) FROM gkniga WHERE nalog='10-0005' AND konto='4100'", {}).toDouble(),
              2910.0);

    // The card.
    test::click(form->ButtonKartica);
    const QString text = lastReportText();
    EXPECT_TRUE(text.contains(QStringLiteral("Картица на основно средство"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Виљушкар")));
    EXPECT_TRUE(text.contains(QStringLiteral("33.590"))) << qPrintable(text);
    // A refusal at any step would have left its text here, so the empty list covers the whole road
    // and not just the card.
    EXPECT_TRUE(ui->dialogs().messages().isEmpty()) << qPrintable(ui->dialogs().messages().join(u'\n'));
}

TEST_F(AssetWindowTest, QuantityColumnsFollowTheSessionRecord)
{
    // The column is looked up by its field name at each call, so the check does not depend on the
    // order of the columns.
    const auto kolHidden = [this] { return form->DBGrid3->isColumnHidden(form->DBGrid3->columnOf(QStringLiteral("kol1"))); };
    EXPECT_FALSE(kolHidden());
    EXPECT_TRUE(form->DBGrid4->isVisible());
    // The first half goes from the record to the window: the value is changed behind the window's
    // back and the next tick has to hide everything about quantities.
    shell.setSessionValue("f_osnkol", 0);
    form->Timer1Timer();
    EXPECT_TRUE(kolHidden());
    EXPECT_FALSE(form->DBGrid4->isVisible());
    EXPECT_FALSE(form->LabelRaspredelba->isVisible());
    EXPECT_FALSE(form->TotalsShift->isVisible());
    EXPECT_FALSE(form->CheckKolicini->isChecked());
    // The second half goes the other way: the box writes 1 back to the session record, and the
    // tick then shows the column again.
    test::click(form->CheckKolicini);
    form->Timer1Timer();
    EXPECT_EQ(data::number(shell.Qcomp, "f_osnkol"), 1);
    EXPECT_FALSE(kolHidden());
}

TEST_F(AssetWindowTest, ReportBoxesRefuseABadDateAndAMissingTemplateWritesNothing)
{
    asset(QStringLiteral("1"));
    move(QStringLiteral("1"), QDate(2025, 2, 1), QStringLiteral("NAB"), 1000);
    // There is no month 13. Each of the two buttons has to refuse on its own, which gives the same
    // message twice and no preview.
    form->ME2->setText(QStringLiteral("31-13-2025"));
    test::click(form->ButtonKnigovodstvena);
    test::click(form->ButtonPopis);
    EXPECT_EQ(ui->dialogs().messages(), (QStringList{"Невалиден датум !", "Невалиден датум !"}));
    EXPECT_EQ(reps->lastPreview(), nullptr);

    form->ME2->setText(QStringLiteral("31-12-2025"));
    test::click(form->ButtonKnigovodstvena);
    EXPECT_TRUE(lastReportText().contains(QStringLiteral("Книговодствена состојба на основните средства")));

    QTemporaryDir empty;
    core::Settings::instance().setValue(QStringLiteral("folders.templates"), empty.path());
    // Drops the two date messages, so that the list compared below holds only what the missing
    // template causes.
    ui->dialogs().clearShown();
    test::click(form->ButtonUrnek);
    // The settings object is shared by the whole test process, so the temporary folder is taken
    // out again before the results are checked.
    core::Settings::instance().setValue(QStringLiteral("folders.templates"), QString());
    EXPECT_EQ(ui->dialogs().messages(), QStringList{QStringLiteral("Ne postoi fajl ") + empty.path() + "/Urnek_OS.xlsx"});
    EXPECT_TRUE(form->lastWorkbook().isEmpty());
}

} // namespace
