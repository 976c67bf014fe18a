// The additional-overviews window, headless: its pages by the finance
// right, the balance test of the client-year and the general test of the
// tenant's vouchers, the tax-office forms' preparation of the payer
// accounts, the rate list and the client's choice of list, and a date box
// that holds no date.

#include "overviews_fixture.h"

#include "books/balancetest.h"
#include "books/f_kupdob.h"
#include "ledger/dm1_ledger.h"
#include "ledger/reports/trialbalance.h"
#include "money/dm2_money.h"
#include "money/dm4_rates.h"
#include "payroll/dm2_payroll.h"
#include "report/exports.h"
#include "ui/dbgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

class KupdobWindowTest : public OverviewsTest {
protected:
    void SetUp() override
    {
        OverviewsTest::SetUp();
        ledger::f_reps = reps.get();
        reports = std::make_unique<ledger::Dm1Reports>(db());
        rates = std::make_unique<money::Dm4Rates>(db());
        payroll = std::make_unique<payroll::Dm2Payroll>(db(), *dm1shell, *clientsPart);
        payments = std::make_unique<money::Dm2Money>(db(), *dm1shell, *clientsPart, *dm1ledger, *payroll);
        balance = std::make_unique<books::BalanceTest>(db());
        books::OverviewParts parts{dm1ledger.get(), reports.get(), [this]() -> money::Dm4Rates& { return *rates; },
                                   [this]() -> money::Dm2Money& { return *payments; },
                                   [this]() -> books::BalanceTest& { return *balance; }};
        form = std::make_unique<books::Tf_kupdob>(*dm1shell, *clientsPart, *books, parts);
        form->exportChosen = [this] { return exporting; };
        form->templatesDir = [this] { return templates.path(); };
        showActive(form.get());
    }
    void TearDown() override
    {
        form.reset();
        ledger::f_reps = nullptr;
        balance.reset();
        payments.reset();
        payroll.reset();
        rates.reset();
        reports.reset();
        OverviewsTest::TearDown();
    }

    QStringList visiblePages() const
    {
        QStringList pages;
        for (int i = 0; i < form->PageControl1->count(); ++i)
            if (form->PageControl1->isTabVisible(i))
                pages << form->PageControl1->tabText(i);
        return pages;
    }
    void activateForm()
    {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(form.get(), &activate);
    }

    bool exporting = false;
    QTemporaryDir templates;   // no arrears template in it
    std::unique_ptr<ledger::Dm1Reports> reports;
    std::unique_ptr<money::Dm4Rates> rates;
    std::unique_ptr<payroll::Dm2Payroll> payroll;
    std::unique_ptr<money::Dm2Money> payments;
    std::unique_ptr<books::BalanceTest> balance;
    std::unique_ptr<books::Tf_kupdob> form;
};

TEST_F(KupdobWindowTest, PagesByTheFinanceRight)
{
    EXPECT_EQ(visiblePages(), (QStringList{"120-220", "Завршна сметка", "  Образци", "Курсна листа", "Import",
                                           "ДДВ Евиденци", "Тест", "Генерален тест"}));
    db().exec(QStringLiteral("update users set f01=0 where user_id='op1'"));
    activateForm();
    EXPECT_EQ(visiblePages(), QStringList{"120-220"});
    // The page's defaults.
    EXPECT_TRUE(form->rbden->isChecked());
    EXPECT_TRUE(form->rbedna->isChecked());
    EXPECT_TRUE(form->cbkup->isChecked() && form->cbdob->isChecked());
    EXPECT_TRUE(form->CheckBox6->isChecked());
    EXPECT_FALSE(form->CheckBox3->isChecked() || form->CheckBox12->isChecked() || form->cbpecat->isChecked());
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("3"));
    EXPECT_EQ(form->Edit2->text(), QStringLiteral("200"));
    EXPECT_TRUE(form->DBGrid15->isHidden());
    // Until the tax-office forms exist their button stays hidden.
    EXPECT_TRUE(form->Button16->isHidden());
}

TEST_F(KupdobWindowTest, BalanceTestOfTheYearAndGeneralTestOfEveryYear)
{
    gline(5, "1200", QDate(2025, 3, 1), 100, 0);
    gline(0, "7400", QDate(2025, 3, 1), 0, 100);
    form->Button17->click();
    EXPECT_EQ(messages(), QStringList{"Сите месеци се сложени !"});
    EXPECT_EQ(balance->Qknslag_mes.recordCount(), 0);
    EXPECT_EQ(balance->Qknslag_kniz.recordCount(), 0);

    // An unbalanced voucher of March drills down to its lines.
    gline(5, "1200", QDate(2025, 3, 14), 70, 0, "Ф-9", {}, 0, 0, QStringLiteral("10-0002"));
    dialogs().clearShown();
    form->Button17->click();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(rows(balance->Qknslag_mes, {"mesec", "saldo"}), QStringList{"3|70.00"});
    EXPECT_EQ(rows(balance->Qknslag_data, {"data", "saldo"}).size(), 1);
    EXPECT_EQ(rows(balance->Qknslag_nalog, {"nalog", "saldo"}), QStringList{"10-0002|70.00"});
    EXPECT_EQ(rows(balance->Qknslag_kniz, {"konto", "fir_ime", "opis", "dolguva"}),
              QStringList{"1200|Алфа ДОО|Ф-9|70.00"});
    QStringList moved;
    form->showVoucherLine = [&](const QString& nalog, const QString& podgrupa, int id) {
        moved << nalog << podgrupa << QString::number(id > 0);
    };
    form->DBGrid13DblClick();
    EXPECT_EQ(moved, (QStringList{"10-0002", "10", "1"}));

    // An unbalanced voucher of the year before: only the test of all years.
    gline(7, "2200", QDate(2024, 11, 5), 0, 40, "Ф-1", {}, 0, 0, QStringLiteral("10-0007"));
    form->Button20->click();
    EXPECT_EQ(rows(books->Qgktest5, {"godina", "client", "cl_ime", "nalog", "saldo"}),
              QStringList{"2025|1|Клиент ДООЕЛ|10-0002|70.00"});
    form->CheckBox5->setChecked(false);
    form->Button20->click();
    EXPECT_EQ(rows(books->Qgktest5, {"godina", "nalog", "saldo"}),
              (QStringList{"2024|10-0007|-40.00", "2025|10-0002|70.00"}));
}

TEST_F(KupdobWindowTest, TaxFormsPreparationAddsTheBankAccountsOnce)
{
    db().exec(QStringLiteral("update clients set cl_smetka1='300000000012345', cl_smetka2='', "
                             "cl_smetka3='210000000067890' where knig=1 and client=1"));
    clientsPart->Qclients.refresh();
    int shown = 0;
    form->setTaxFormsOpener([&] { ++shown; });
    EXPECT_FALSE(form->Button16->isHidden());
    form->Button16->click();
    form->Button16->click();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(scalar("select count(*) from tris_podsm").toInt(), 2);
    EXPECT_EQ(scalar("select count(*) from tris_podsm where podsmetka='210000000067890'").toInt(), 1);
}

TEST_F(KupdobWindowTest, RateListAndTheClientsChoiceOfList)
{
    db().exec(QStringLiteral("insert into knbm0 (oznaka, valuta, drzava, nazivmak) values "
                             "('EUR', '978', 'ЕМУ', 'Евро'), ('USD', '840', 'САД', 'Долар')"));
    for (int d = 1; d <= 20; ++d)
        db().exec(data::Sql("insert into knbm1 (oznaka, datum, sreden) values ('EUR', ?, ?)",
                            {QDate(2025, 6, d), QVariant::fromValue(core::Currency::fromDouble(61.4 + d / 1000.0))}));
    rates->Qknbm0.close();   // read again as the page is entered
    form->DateTimePicker1->setDate(QDate(2025, 6, 18));
    form->PageControl1->setCurrentIndex(3);
    EXPECT_EQ(data::F(rates->Qknbm0, "oznaka")->asString(), QStringLiteral("EUR"));
    EXPECT_EQ(rates->Qknbm1.recordCount(), 18);   // from the 3rd on
    EXPECT_EQ(data::F(rates->Qknbm1, "datum")->asDate(), QDate(2025, 6, 18));
    EXPECT_EQ(data::F(rates->Qknbm1, "sreden")->asCurrency().toString(4), QStringLiteral("61.4180"));
    // A day without a rate leaves the list where the read left it.
    form->DateTimePicker1->setDate(QDate(2025, 6, 25));
    EXPECT_EQ(rates->Qknbm1.recordCount(), 11);   // the 10th to the 20th
    EXPECT_EQ(data::F(rates->Qknbm1, "datum")->asDate(), QDate(2025, 6, 10));

    form->klista[1]->setChecked(true);
    EXPECT_EQ(scalar("select k_lista from clients where knig=1 and client=1").toInt(), 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form->DBRadioGroup1, &leave);
    EXPECT_EQ(scalar("select k_lista from clients where knig=1 and client=1").toInt(), 1);
}

TEST_F(KupdobWindowTest, AStateDateThatIsNoDateShowsTheMessageAndNothingElse)
{
    gline(5, "1200", QDate(2025, 3, 1), 100, 0, "Ф-1");
    form->rbsite->setChecked(true);
    form->ME2->setText(QStringLiteral("31-13-25"));
    for (QPushButton* b : {form->Button1, form->Button2, form->Button4}) {
        dialogs().clearShown();
        b->click();
        EXPECT_EQ(messages(), QStringList{"\"Состојба до\": \"31-13-25\" не е исправен датум"});
        EXPECT_EQ(reps->lastPreview(), nullptr);
    }
}

TEST_F(KupdobWindowTest, OpenItemsOverAllPartnersWithTheirWorkbooks)
{
    gline(5, "1200", QDate(2025, 2, 1), 1000, 0, "Ф-10");
    gline(7, "2200", QDate(2025, 5, 1), 0, 300, "0042/25");
    form->rbsite->setChecked(true);
    form->ME2->setText(QStringLiteral("30-06-25"));
    exporting = true;
    form->Button2->click();
    ASSERT_NE(reps->lastPreview(), nullptr);
    const QStringList opened = [&] {
        QStringList files;
        for (const QUrl& u : uiScope->desktop().opened)
            files << QFileInfo(u.toLocalFile()).fileName();
        return files;
    }();
    EXPECT_TRUE(opened.contains(QStringLiteral("Kovra_Otvoreni_stavki.xlsx")));
    EXPECT_FALSE(opened.contains(QStringLiteral("zaostanati.xlsx")));   // no template here

    if (qEnvironmentVariableIsSet("KOVRA_SHOT_DIR")) {
        const QString dir = qEnvironmentVariable("KOVRA_SHOT_DIR");
        books::openItems(*openitems, session, form->choices());
        books::OverviewPrint print{QStringLiteral("состојба до 30-06-25"), QStringLiteral("Денарски дел")};
        ledger::ReportTitle title;
        title.klient = QStringLiteral("Клиент ДООЕЛ");
        title.godina = 2025;
        title.knigovoditel = QStringLiteral("Оператор");
        report::exportPdf(books::overviewReport(QStringLiteral("frxRotvoreni"), openitems->QMFtemp1, *reps, title, print,
                                                db(), session),
                          dir + QStringLiteral("/frxRotvoreni.pdf"));
        form->PageControl1->setCurrentIndex(0);
        form->resize(1000, 620);
        QApplication::processEvents();
        EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/f_kupdob.png")));
    }
}

} // namespace
} // namespace kovra::test
