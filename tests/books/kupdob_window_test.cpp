// The additional-overviews window, headless: its pages by the finance
// right, the balance test of the client-year and the general test of the
// tenant's vouchers, the tax-office forms' preparation of the payer
// accounts, the rate list and the client's choice of list, and a date box
// that holds no date; the statement of open items and the dunning letters
// with their mail (one partner and the bulk run), the maturity analyses and
// the time-barred items.

#include "overviews_fixture.h"

#include "books/balancetest.h"
#include "books/f_kupdob.h"
#include "core/codepage.h"
#include "core/paths.h"
#include "core/settings.h"
#include "data/schema.h"
#include "goods/reports/dm1_goods_reports.h"
#include "office/mail.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "shell/f_mail.h"
#include "ui/commandlabel.h"
#include "ledger/dm1_ledger.h"
#include "ledger/reports/analytic.h"
#include "ledger/reports/trialbalance.h"
#include "ledger/window/finansii.h"
#include "money/dm2_money.h"
#include "money/dm4_rates.h"
#include "payroll/dm2_payroll.h"
#include "report/exports.h"
#include "ui/dbgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDateEdit>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace kovra::test {
namespace {

// Builds the window over real data parts on the test database and drives it through its widgets
// and callbacks. The fixture owns the parts and the window holds pointers or accessors to them, so
// they are built before it and released after it. Tests change what the window sees through the
// members exporting and templates, or by replacing a callback on the form.
class KupdobWindowTest : public OverviewsTest {
protected:
    void SetUp() override
    {
        // Has to run first: the lines below dereference the shell, clients, ledger and open-items
        // parts that the base class provides.
        OverviewsTest::SetUp();
        // A global pointer to the fixture's report part. TearDown sets it back to null before the
        // base class releases its own parts, so it does not dangle between tests.
        ledger::f_reps = reps.get();
        reports = std::make_unique<ledger::Dm1Reports>(db());
        rates = std::make_unique<money::Dm4Rates>(db());
        payroll = std::make_unique<payroll::Dm2Payroll>(db(), *dm1shell, *clientsPart);
        payments = std::make_unique<money::Dm2Money>(db(), *dm1shell, *clientsPart, *dm1ledger, *payroll);
        balance = std::make_unique<books::BalanceTest>(db());
        goodsReports = std::make_unique<goods::Dm1GoodsReports>(db(), *dm1shell, *openitems);
        analytic = std::make_unique<ledger::Dm1Analytic>(db(), *reports);
        // Three parts are passed as functions that return a reference, the others as plain
        // pointers. Either way the window does not own them. The lambdas read the fixture's
        // members when called, not when the form is built.
        books::OverviewParts parts{dm1ledger.get(),
                                   reports.get(),
                                   [this]() -> money::Dm4Rates& { return *rates; },
                                   [this]() -> money::Dm2Money& { return *payments; },
                                   [this]() -> books::BalanceTest& { return *balance; },
                                   goodsReports.get(),
                                   analytic.get()};
        form = std::make_unique<books::Tf_kupdob>(*dm1shell, *clientsPart, *books, parts);
        // Reads the member at each call, so a test can switch exporting on or off after the form
        // exists.
        form->exportChosen = [this] { return exporting; };
        form->templatesDir = [this] { return templates.path(); };
        showActive(form.get());
    }
    void TearDown() override
    {
        // The reverse of the dependencies: the mail form and the window go first, then analytic
        // before the reports it refers to, and payments before payroll. The base class comes last
        // because its parts are referenced by nearly all of these.
        mail.reset();
        form.reset();
        goodsReports.reset();
        analytic.reset();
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
        // A hidden page stays in the control and keeps its index, so tests can address a page by a
        // fixed number, such as 4 for the import, whatever rights are set.
        for (int i = 0; i < form->PageControl1->count(); ++i)
            if (form->PageControl1->isTabVisible(i))
                pages << form->PageControl1->tabText(i);
        return pages;
    }
    void activateForm()
    {
        // Sent by hand because the headless run cannot count on a window system to activate the
        // form. sendEvent delivers it at once, so the pages are up to date when this returns.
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
    std::unique_ptr<goods::Dm1GoodsReports> goodsReports;
    std::unique_ptr<ledger::Dm1Analytic> analytic;
    std::unique_ptr<books::Tf_kupdob> form;
    std::unique_ptr<shell::Tf_mail> mail;

    // An invoice of the 2025 ledger dated 2 January, falling due on `due`.
    void invoice(int firma, const QString& konto, const QDate& due, double amount, const QString& text)
    {
        // The due date is written afterwards by matching opis, so the text has to be unique within
        // a test; two invoices with the same text would both get the later date.
        gline(firma, konto, QDate(2025, 1, 2), amount, 0, text);
        db().exec(data::Sql("update gkniga set valuta=? where opis=?", {due, text}));
    }
    // Opens the partner query on the key of this one partner, which the window then treats as the
    // current one. A change made directly in the table needs a second call to be seen.
    void makeCurrent(int firma) { dm1ledger->openQfirmi(dm1shell->scope().cfirma(firma)); }
    void setEmail(int firma, const QString& email)
    {
        // Also fills the contact, which the greeting of the statement mail uses.
        db().exec(data::Sql("update firmi set email=?, contact='Марија' where firma=?", {email, firma}));
    }
    shell::Tf_mail& mailForm()
    {
        // Created on first use and kept until TearDown, so a reference taken at the start of a
        // test stays valid while the window fills and shows the form.
        if (!mail)
            mail = std::make_unique<shell::Tf_mail>();
        return *mail;
    }
    QStringList openedFiles() const
    {
        // Reduces the recorded URLs to file names, because the folders are temporary. The record
        // grows through the whole test; nothing here clears it.
        QStringList files;
        for (const QUrl& u : uiScope->desktop().opened)
            files << QFileInfo(u.toLocalFile()).fileName();
        return files;
    }
};

// Keeps a copy of what would be sent. It takes effect while an office::ScopedMailer holding it is
// alive, and tests declare it before that guard so that it outlives it.
class RecordingMailer : public office::Mailer {
public:
    void send(const office::MailMessage& m) override { sent.push_back(m); }
    std::vector<office::MailMessage> sent;
};

TEST_F(KupdobWindowTest, PagesByTheFinanceRight)
{
    // Tab captions are compared exactly, including the two leading blanks of the third one.
    EXPECT_EQ(visiblePages(), (QStringList{"120-220", "Завршна сметка", "  Образци", "Курсна листа", "Import",
                                           "ДДВ Евиденци", "Тест", "Генерален тест"}));
    // The right is changed in the table alone; the form picks it up when it is activated again,
    // and just the first page is left.
    db().exec(QStringLiteral("update users set f01=0 where user_id='op1'"));
    activateForm();
    EXPECT_EQ(visiblePages(), QStringList{"120-220"});
    // The page's defaults.
    EXPECT_TRUE(form->rbden->isChecked());
    EXPECT_TRUE(form->rbedna->isChecked());
    EXPECT_TRUE(form->cbkup->isChecked() && form->cbdob->isChecked());
    EXPECT_TRUE(form->CheckBox6->isChecked());
    EXPECT_FALSE(form->CheckBox3->isChecked() || form->CheckBox12->isChecked() || form->cbpecat->isChecked());
    // These two defaults, 3 months and an amount of 200, are also what the dunning test below
    // works with.
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("3"));
    EXPECT_EQ(form->Edit2->text(), QStringLiteral("200"));
    EXPECT_TRUE(form->DBGrid15->isHidden());
    // Until the tax-office forms exist their button stays hidden.
    EXPECT_TRUE(form->Button16->isHidden());
}

TEST_F(KupdobWindowTest, TransferFileIntoVouchersThenTheWindowCloses)
{
    QTemporaryDir folder;
    // The setting is shared by the whole process, so the guard resets it even when an ASSERT
    // leaves the test early; otherwise later tests would look into a deleted folder.
    core::Settings::instance().setValue(QStringLiteral("folders.import"), folder.path());
    const auto restore = qScopeGuard([] { core::Settings::instance().setValue(QStringLiteral("folders.import"), QString()); });
    const QString path = folder.filePath(QStringLiteral("NALOZI.txt"));
    // An ASSERT in a lambda leaves the lambda, not the test. A failed write is reported, but the
    // test goes on. The truncation replaces the previous content of the same file.
    auto put = [&](const QString& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(core::toCodepage(text, core::Codepage::Cp1251));
    };
    // Entering the import page looks for the transfer file and shows its path in Memo1. The folder
    // is still empty, so the box is too, and the button answers with the message.
    form->PageControl1->setCurrentIndex(4);
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    form->Button10->click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Не постои датотеката Nalozi.txt во ") + folder.path()});
    dialogs().clearShown();

    // A bad line: its message, nothing written, the window stays.
    put(QStringLiteral("nalog:s:10-7\nkonto:s:1200\nknig:i:1\n"));
    // The path is looked up on entering the page, so the page has to be left and entered again to
    // see a file that was written meanwhile.
    form->PageControl1->setCurrentIndex(0);
    form->PageControl1->setCurrentIndex(4);
    EXPECT_EQ(form->Memo1->toPlainText(), path);
    form->Button10->click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("NALOZI.txt, ред 3: непознато поле „knig“")});
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(form->isHidden());

    put(QStringLiteral("nalog:s:10-7\ndata_kn:d:15.03.2025\nkonto:s:1200\nfirma:i:5\nopis:s:Фактура 12\n"
                       "dolguva:f:118,40\nkonto:s:7400\npobaruva:f:118,40\n"));
    dialogs().clearShown();
    // No return to the page this time: the path is already in Memo1 and the button reads the
    // file's new content when pressed.
    form->Button10->click();
    EXPECT_TRUE(messages().isEmpty());
    // Success has three visible effects: the file is deleted, the window is hidden and the first
    // page is selected again. After the bad row above none of them may happen.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(form->isHidden());
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
    // The voucher key is built from tenant, client, year, subgroup and padded number, so 10-7
    // becomes 1#1#2025#10#10-0007. The join counts the lines carrying that key, and the header's
    // totals have to match them.
    auto rs = db().query(data::Sql("select h.data_kn, h.dolguva, h.pobaruva, count(l.idgkniga) from gkniga2 h"
                                   " join gkniga l on l.kcgpn=h.kcgpn where h.kcgpn='1#1#2025#10#10-0007'"
                                   " group by h.kcgpn"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toDate(), QDate(2025, 3, 15));
    EXPECT_EQ(rs.amount(1).toString(2), QStringLiteral("118.40"));
    EXPECT_EQ(rs.amount(2).toString(2), QStringLiteral("118.40"));
    EXPECT_EQ(rs.value(3).toInt(), 2);
}

TEST_F(KupdobWindowTest, BalanceTestOfTheYearAndGeneralTestOfEveryYear)
{
    // The two lines cancel out at 100, so March balances and the drill-down queries stay empty.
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
    // March now holds 100 + 70 in debits against 100 in credits, which leaves 70. The queries
    // narrow this down from month to day to voucher to lines.
    EXPECT_EQ(rows(balance->Qknslag_mes, {"mesec", "saldo"}), QStringList{"3|70.00"});
    // Of the two March days with lines only the 14th is out of balance; the 1st still cancels out.
    EXPECT_EQ(rows(balance->Qknslag_data, {"data", "saldo"}).size(), 1);
    EXPECT_EQ(rows(balance->Qknslag_nalog, {"nalog", "saldo"}), QStringList{"10-0002|70.00"});
    EXPECT_EQ(rows(balance->Qknslag_kniz, {"konto", "fir_ime", "opis", "dolguva"}),
              QStringList{"1200|Алфа ДОО|Ф-9|70.00"});
    QStringList moved;
    // Stands where the ledger window would be opened. The line id depends on the database, so the
    // test records just whether it is positive.
    form->showVoucherLine = [&](const QString& nalog, const QString& podgrupa, int id) {
        moved << nalog << podgrupa << QString::number(id > 0);
    };
    form->DBGrid13DblClick();
    EXPECT_EQ(moved, (QStringList{"10-0002", "10", "1"}));

    // An unbalanced voucher of the year before: only the test of all years.
    gline(7, "2200", QDate(2024, 11, 5), 0, 40, "Ф-1", {}, 0, 0, QStringLiteral("10-0007"));
    // With CheckBox5 still checked the voucher of 2024 is not listed, although it exists already.
    // Unchecking it below reads all years and adds that voucher.
    form->Button20->click();
    EXPECT_EQ(rows(books->Qgktest5, {"godina", "client", "cl_ime", "nalog", "saldo"}),
              QStringList{"2025|1|Клиент ДООЕЛ|10-0002|70.00"});
    form->CheckBox5->setChecked(false);
    form->Button20->click();
    // The balance is debit minus credit, so a lone credit of 40 shows as -40.00.
    EXPECT_EQ(rows(books->Qgktest5, {"godina", "nalog", "saldo"}),
              (QStringList{"2024|10-0007|-40.00", "2025|10-0002|70.00"}));
}

TEST_F(KupdobWindowTest, TaxFormsPreparationAddsTheBankAccountsOnce)
{
    // Of the three bank accounts the second is empty, so two are expected in the table.
    db().exec(QStringLiteral("update clients set cl_smetka1='300000000012345', cl_smetka2='', "
                             "cl_smetka3='210000000067890' where knig=1 and client=1"));
    // The update went past the open dataset, so it is read again before the window uses the
    // client's accounts.
    clientsPart->Qclients.refresh();
    int shown = 0;
    // Supplying the opener also reveals Button16, which is otherwise hidden. The counter stands
    // for opening the forms.
    form->setTaxFormsOpener([&] { ++shown; });
    EXPECT_FALSE(form->Button16->isHidden());
    // Pressed twice on purpose: the opener runs both times, while the accounts must be added once,
    // so the table still holds 2 rows.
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
    // Gives a different rate to each of the first twenty days of June, 61.4 plus the day in
    // thousandths, so a wrong row shows in the value: the 18th has 61.418.
    for (int d = 1; d <= 20; ++d)
        db().exec(data::Sql("insert into knbm1 (oznaka, datum, sreden) values ('EUR', ?, ?)",
                            {QDate(2025, 6, d), QVariant::fromValue(core::Currency::fromDouble(61.4 + d / 1000.0))}));
    rates->Qknbm0.close();   // read again as the page is entered
    // Set before the page is entered, so that the first read already uses this day.
    form->DateTimePicker1->setDate(QDate(2025, 6, 18));
    form->PageControl1->setCurrentIndex(3);
    EXPECT_EQ(data::F(rates->Qknbm0, "oznaka")->asString(), QStringLiteral("EUR"));
    // The list starts 15 days before the chosen date and has no upper end at it: 18 - 15 = 3, and
    // the 3rd to the 20th are 18 rows. The row of the chosen day becomes the current one.
    EXPECT_EQ(rates->Qknbm1.recordCount(), 18);   // from the 3rd on
    EXPECT_EQ(data::F(rates->Qknbm1, "datum")->asDate(), QDate(2025, 6, 18));
    EXPECT_EQ(data::F(rates->Qknbm1, "sreden")->asCurrency().toString(4), QStringLiteral("61.4180"));
    // A day without a rate leaves the list where the read left it.
    form->DateTimePicker1->setDate(QDate(2025, 6, 25));
    // 25 - 15 = 10, so 11 rows are left. There is no rate for the 25th to move to, and the list
    // stays on its first row.
    EXPECT_EQ(rates->Qknbm1.recordCount(), 11);   // the 10th to the 20th
    EXPECT_EQ(data::F(rates->Qknbm1, "datum")->asDate(), QDate(2025, 6, 10));

    // Checking the button changes the control alone; the table still has the old choice until the
    // mouse leaves the group.
    form->klista[1]->setChecked(true);
    EXPECT_EQ(scalar("select k_lista from clients where knig=1 and client=1").toInt(), 0);
    // The leave event triggers the save, and a headless test has to send it itself.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form->DBRadioGroup1, &leave);
    EXPECT_EQ(scalar("select k_lista from clients where knig=1 and client=1").toInt(), 1);
}

// Month 13 fits the box's pattern but is no date. Ten commands share this box, and each has to
// stop before it builds a report or opens a file.
TEST_F(KupdobWindowTest, AStateDateThatIsNoDateShowsTheMessageAndNothingElse)
{
    gline(5, "1200", QDate(2025, 3, 1), 100, 0, "Ф-1");
    form->rbsite->setChecked(true);
    form->ME2->setText(QStringLiteral("31-13-25"));
    makeCurrent(5);
    for (QPushButton* b : {form->Button1, form->Button2, form->Button4, form->Button5, form->Button18, form->Button6,
                           form->Button7, form->Button23, form->Button11, form->Button15}) {
        // Messages collect over the test, so without clearing them the second button would already
        // see two.
        dialogs().clearShown();
        b->click();
        EXPECT_EQ(messages(), QStringList{"\"Состојба до\": \"31-13-25\" не е исправен датум"});
        EXPECT_EQ(reps->lastPreview(), nullptr);
    }
    EXPECT_TRUE(openedFiles().isEmpty());
}

TEST_F(KupdobWindowTest, OpenItemsOverAllPartnersWithTheirWorkbooks)
{
    gline(5, "1200", QDate(2025, 2, 1), 1000, 0, "Ф-10");
    gline(7, "2200", QDate(2025, 5, 1), 0, 300, "0042/25");
    form->rbsite->setChecked(true);
    form->ME2->setText(QStringLiteral("30-06-25"));
    // The form asks for this through its callback when the button is pressed, so setting it after
    // construction is enough. The report is then also written as a workbook.
    exporting = true;
    form->Button2->click();
    ASSERT_NE(reps->lastPreview(), nullptr);
    const QStringList opened = openedFiles();
    EXPECT_TRUE(opened.contains(QStringLiteral("Kovra_Otvoreni_stavki.xlsx")));
    EXPECT_FALSE(opened.contains(QStringLiteral("zaostanati.xlsx")));   // no template here

    // The pictures are made just when the variable names a folder; an ordinary run skips the
    // block. The same pattern returns in later tests and adds nothing to what they check by
    // default.
    if (qEnvironmentVariableIsSet("KOVRA_SHOT_DIR")) {
        const QString dir = qEnvironmentVariable("KOVRA_SHOT_DIR");
        // Fills the temporary open-items table again from the form's present choices, because the
        // report built below prints from it directly.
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
        // Lets the pending resize and paint events run, otherwise the picture could show the old
        // layout.
        QApplication::processEvents();
        EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/f_kupdob.png")));
    }
}

TEST_F(KupdobWindowTest, StatementOfOpenItemsPrintedAndMailed)
{
    // Created before the first statement so that the test can see it stay hidden while there is
    // nothing to mail.
    shell::Tf_mail& form2 = mailForm();
    const QString pdf = core::paths::tempFile(QStringLiteral("IOS.pdf"));
    // The temporary path is fixed, so a PDF left by an earlier run would defeat the check that
    // none is made for a partner without lines.
    QFile::remove(pdf);
    form->ME2->setText(QStringLiteral("31-03-25"));
    makeCurrent(9);
    form->Button5->click();
    EXPECT_EQ(messages(), QStringList{"Нема книжења со таа фирма"});
    EXPECT_EQ(reps->lastPreview(), nullptr);
    // The argument M asks for the mailed form. The result is false when there is nothing to state,
    // and then neither a PDF nor the mail form may appear.
    EXPECT_FALSE(form->ios(QStringLiteral("M")));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(form2.isHidden());

    gline(5, "1200", QDate(2025, 2, 1), 1000, 0, "Ф-1");
    // A card line on a 16 account, closed: no open item there.
    gline(5, "1600", QDate(2025, 2, 3), 50, 0, "Аванс");
    gline(5, "1600", QDate(2025, 2, 9), 0, 50, "Затворање");
    db().exec(QStringLiteral("update gkniga set mes=month(data)"));   // the lines' months, as posting sets them
    makeCurrent(5);
    // Walks the table that the statement was printed from and returns account and balance, so the
    // test compares data and not page text.
    auto accounts = [&] {
        QStringList out;
        for (openitems->MFtemp.first(); !openitems->MFtemp.eof(); openitems->MFtemp.next())
            out << data::F(openitems->MFtemp, "konto120")->asString() + u'|' +
                       data::F(openitems->MFtemp, "saldo120")->asCurrency().toString(2);
        return out;
    };
    form->Button5->click();
    ASSERT_NE(reps->lastPreview(), nullptr);
    // CheckBox6 is checked by default and leaves out accounts whose balance is zero. Account 1600
    // has 50 in and 50 out; once the box is unchecked it appears with 0.00.
    EXPECT_EQ(accounts(), QStringList{"1200|1000.00"});
    form->CheckBox6->setChecked(false);
    form->Button5->click();
    EXPECT_EQ(accounts(), (QStringList{"1200|1000.00", "1600|0.00"}));

    // Mailed: the PDF without a dialog, the form filled and shown.
    setEmail(5, QStringLiteral("kupuvac@primer.mk"));
    // The address was written straight to the table, so the partner has to be opened again before
    // the window can see it.
    makeCurrent(5);
    dialogs().clearShown();
    ASSERT_TRUE(form->ios(QStringLiteral("M")));
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    EXPECT_TRUE(dialogs().shown().isEmpty());
    EXPECT_FALSE(form2.isHidden());
    EXPECT_EQ(form2.Edit1->text(), QStringLiteral("kupuvac@primer.mk"));
    if (qEnvironmentVariableIsSet("KOVRA_SHOT_DIR")) {
        const QString shot = qEnvironmentVariable("KOVRA_SHOT_DIR") + QStringLiteral("/frxRIOS.pdf");
        // QFile::copy does not overwrite, so an older picture has to go first or the copy would
        // fail.
        QFile::remove(shot);
        EXPECT_TRUE(QFile::copy(pdf, shot));
    }
    RecordingMailer mailer;
    office::ScopedMailer scoped(mailer);
    // The mail form sends through whatever mailer is installed; the guard above makes it the
    // recording one, so the message can be inspected and goes nowhere.
    form2.Image1->click();
    ASSERT_EQ(mailer.sent.size(), 1u);
    const office::MailMessage& m = mailer.sent.front();
    EXPECT_EQ(m.to, QStringList{"kupuvac@primer.mk"});
    EXPECT_EQ(m.subject, QStringLiteral("IOS do 31-03-25"));
    const QStringList lines = m.body.split(u'\n');
    // The body is compared by row: greeting, blank, the sentence with the state date, then the
    // closing and the client's name at rows 4 and 6, counted from 0.
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"Здраво Марија,", "",
                                             "Во прилог е извод на отворени ставки што ги имаме со вашата фирма до 31-03-25"}));
    EXPECT_EQ(lines.value(4), QStringLiteral("Благодариме,"));
    EXPECT_EQ(lines.value(6), QStringLiteral("Клиент ДООЕЛ"));
    ASSERT_EQ(m.attachments.size(), 1);
    EXPECT_EQ(QFileInfo(m.attachments.front()).fileName(), QStringLiteral("IOS.pdf"));
}

TEST_F(KupdobWindowTest, DunningLettersOfOnePartnerAndInBulk)
{
    shell::Tf_mail& mf = mailForm();
    RecordingMailer mailer;
    office::ScopedMailer scoped(mailer);
    // Fixes today's date, so the days overdue do not change with the day the test runs.
    openitems->today = [] { return QDate(2025, 3, 31); };
    form->ME2->setText(QStringLiteral("31-03-25"));
    // Due 95 days before 31 March 2025, which is 26 December 2024 and so past the limit of 3
    // months. The amount of 250 is above the 200 in Edit2.
    invoice(5, "1200", QDate(2025, 3, 31).addDays(-95), 250, "Ф-1");
    invoice(7, "1200", QDate(2025, 3, 31).addDays(-100), 300, "Ф-2");
    invoice(8, "1200", QDate(2025, 3, 31).addDays(-120), 150, "Ф-3");   // in bulk, but no letter
    // Partner 8 owes 150 + 100 = 250, but neither invoice alone reaches 200. The bulk run lists
    // the partner and then counts it as one without a letter.
    invoice(8, "1200", QDate(2025, 3, 31).addDays(-100), 100, "Ф-4");
    setEmail(5, QStringLiteral("alfa@primer.mk"));
    setEmail(8, QStringLiteral("gama@primer.mk"));

    // One partner with nothing overdue.
    makeCurrent(9);
    // The outcome is returned as well as shown, so the caller can tell a partner without a letter
    // from one whose mail form was filled.
    EXPECT_EQ(form->opomena(QStringLiteral("M")), books::Tf_kupdob::Dunning::NoLetter);
    EXPECT_EQ(messages(), QStringList{"За оваа фирма нема опомена."});
    EXPECT_TRUE(mf.isHidden());

    // The range reads 0 from text that is no number: the current partner's
    // mail form, nothing sent.
    makeCurrent(5);
    form->Edit5->setText(QStringLiteral("1"));
    form->Edit6->setText(QStringLiteral("1a"));
    form->Label30Click();
    EXPECT_FALSE(mf.isHidden());
    EXPECT_EQ(mf.Edit1->text(), QStringLiteral("alfa@primer.mk"));
    EXPECT_EQ(mf.Edit2->text(), QStringLiteral("Opomena do 31-03-25"));
    // The partner's number is part of the file name, so the letters of a bulk run do not overwrite
    // one another.
    EXPECT_EQ(QFileInfo(mf.Edit3->text()).fileName(), QStringLiteral("opomena 5.pdf"));
    EXPECT_TRUE(QFileInfo(mf.Edit3->text()).size() > 0);
    if (qEnvironmentVariableIsSet("KOVRA_SHOT_DIR")) {
        const QString shot = qEnvironmentVariable("KOVRA_SHOT_DIR") + QStringLiteral("/frxRopomena.pdf");
        QFile::remove(shot);
        EXPECT_TRUE(QFile::copy(mf.Edit3->text(), shot));
    }
    // This path fills the form for the operator to look at; sending is left to the form's own
    // button.
    EXPECT_TRUE(mailer.sent.empty());
    mf.hide();

    // Months that are no whole number stop the bulk run before anything.
    form->Edit6->setText(QStringLiteral("100"));
    // The m after the 3 is a letter, so the text as a whole is no number. It is refused instead of
    // being read as 3, and the previous limit is put back afterwards.
    form->Edit1->setText(QStringLiteral("3м"));
    dialogs().clearShown();
    form->Label30Click();
    EXPECT_EQ(messages(), QStringList{"\"Постари од\": \"3м\" не е цел број"});
    form->Edit1->setText(QStringLiteral("3"));

    // Declined: nothing goes out.
    dialogs().expectQuestion(ui::Answer::No, QStringLiteral("2 опомени"));
    // The question names 2 letters while the run covers 3 partners, because partner 8 gets none.
    // After No the list is still prepared and returned, but nothing is mailed.
    books::Tf_kupdob::BulkDunning run = form->Label30Click();
    EXPECT_EQ(run.partners, (QList<int>{5, 7, 8}));
    EXPECT_EQ(books->Mitpoz12.recordCount(), 3);
    EXPECT_TRUE(mailer.sent.empty());

    // Accepted: 5 gets its letter, 7 has no address, 8 no letter.
    dialogs().clearShown();
    // The answer has to be waiting before the click, since the question is asked in the middle of
    // the run.
    dialogs().expectQuestion(ui::Answer::Yes, QStringLiteral("2 опомени"));
    run = form->Label30Click();
    // Sent, without address and without letter make 1 + 1 + 1 = 3, the partners of the run. The 2
    // letters of the question are the first two together: partner 7 has a letter but no address to
    // send it to.
    EXPECT_EQ(run.sent, 1);
    EXPECT_EQ(run.withoutAddress, 1);
    EXPECT_EQ(run.withoutLetter, 1);
    EXPECT_EQ(run.failed, 0);
    ASSERT_EQ(mailer.sent.size(), 1u);
    EXPECT_EQ(mailer.sent.front().to, QStringList{"alfa@primer.mk"});
    EXPECT_EQ(mailer.sent.front().subject, QStringLiteral("Opomena do 31-03-25"));
    EXPECT_EQ(QFileInfo(mailer.sent.front().attachments.value(0)).fileName(), QStringLiteral("opomena 5.pdf"));
    // The summary is the last message of the run and counts those skipped for want of an address
    // separately, so the operator can follow them up.
    EXPECT_TRUE(messages().last().startsWith(QStringLiteral("Испратени опомени: 1\nПрескокнати (без е-пошта): 1")));
    // The page is left on customers, the denar part and one partner.
    EXPECT_TRUE(form->rbedna->isChecked() && form->rbden->isChecked());
    EXPECT_TRUE(form->cbkup->isChecked() && !form->cbdob->isChecked());
}

TEST_F(KupdobWindowTest, MaturityAnalysesAndTimeBarredItems)
{
    invoice(5, "1200", QDate(2025, 7, 15), 1000, "Ф-1");
    gline(7, "1200", QDate(2025, 1, 1), 400, 0, "Ф-77");
    form->rbsite->setChecked(true);
    form->ME2->setText(QStringLiteral("30-06-25"));
    exporting = true;
    for (QPushButton* b : {form->Button6, form->Button7, form->Button23}) {
        // Emptied before each analysis, so the title checked below must come from the button just
        // pressed and not from the one before.
        ledger::f_reps->Mtemp.emptyTable();
        b->click();
        ASSERT_NE(reps->lastPreview(), nullptr);
        EXPECT_EQ(data::F(reps->Mtemp, "opis1")->asString(), QStringLiteral("состојба до 30-06-25"));
    }
    // The second layout is always a workbook.
    exporting = false;
    form->Button11->click();
    // Taken once at the end, because the desktop record has collected the files of all four
    // buttons by then.
    const QStringList opened = openedFiles();
    for (const char* f : {"Kovra_Dospevanje_otvoreni_fakturi.xlsx", "Kovra_Dospevanje_kumulativno.xlsx",
                          "Kovra_Dospeani_kumulativno.xlsx", "Kovra_Dospevanje_kumulativno2.xlsx"})
        EXPECT_TRUE(opened.contains(QLatin1String(f))) << f;
    const office::SheetReader due = office::SheetReader::fromXlsx(core::paths::tempFile(
        QStringLiteral("Kovra_Dospevanje_otvoreni_fakturi.xlsx")));
    EXPECT_EQ(due.text(2, 1), QStringLiteral("Фирма"));
    EXPECT_EQ(due.text(3, 4), QStringLiteral("Ф-1"));
    // 2 January is day 2 of the year and 15 July is day 196, and 196 - 2 = 194.
    EXPECT_EQ(due.text(3, 8), QStringLiteral("194"));   // days from the document to its maturity

    // Time-barred, per partner: titles from today's year.
    openitems->today = [] { return QDate(2026, 2, 1); };
    // With this box checked the result goes into Misp4, and the other query, QMMisp4, must stay
    // closed.
    form->CheckBox16->setChecked(true);
    form->Button15->click();
    ASSERT_NE(reps->lastPreview(), nullptr);
    // The column title is worked out from the fixed date: today is in 2026, so "last year" is
    // 2025.
    EXPECT_EQ(data::F(reps->Mtemp, "opis14")->asString(), QStringLiteral("Лани (2025)"));
    EXPECT_EQ(openitems->Misp4.recordCount(), 1);
    EXPECT_FALSE(books->QMMisp4.isActive());
}

// The partner owes 300 + 200 on account 1200 and is owed 350 on 2200. The smaller side sets the
// amount, 350: the older invoice is used up whole with 300, and the second gives 50 and is marked
// as a part.
TEST_F(KupdobWindowTest, CompensationStatementAndItsPostingIntoTheLedgerVoucher)
{
    gline(7, "1200", QDate(2025, 1, 10), 300, 0, "Ф-1");
    gline(7, "1200", QDate(2025, 2, 10), 200, 0, "Ф-2");
    gline(7, "2200", QDate(2025, 1, 20), 0, 350, "Ф-3");
    const QString kcgpn = newVoucher(QStringLiteral("0002"));
    ASSERT_FALSE(kcgpn.isEmpty());
    int shown = 0;
    // Hands the window the ledger module to post into and counts the requests. The refused posting
    // further down must not ask for it, so the counter is expected to be 1 at the end.
    form->ledgerVoucher = [this, &shown](bool) {
        ++shown;
        return dm.get();
    };
    allowWholeDocument();
    form->rbsite->setChecked(true);
    form->ME2->setText(QStringLiteral("31-03-25"));

    // Open items first: no compensation rows to post.
    form->Button2->click();
    // The open-items report leaves rows of its own behind. Posting is tied to the compensation
    // report, so the status bar asks for that one first.
    form->Button24->click();
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("Изработете ги компензациите"));

    form->Button3->click();
    ASSERT_NE(reps->lastPreview(), nullptr);
    const report::PreparedReport statement = reps->lastPreview()->report();   // kept past the next preview
    ASSERT_EQ(statement.pageCount(), 1);
    const QString page = statement.pageText(0).join(u'\n');
    for (const char* text : {"ИЗЈАВА ЗА КОМПЕНЗАЦИЈА", "Наши побарувања 1200 7", "Ваши побарувања 2200 7", "Ф-1",
                             "10-01-25", "300,00", "дел", "Во износ 350,00 ден.", "СОГЛАСНОСТ ЗА КОМПЕНЗАЦИЈА"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text;

    form->Button24->click();
    // One request in all: the attempt before the compensations were made did not get as far as the
    // ledger.
    EXPECT_EQ(shown, 1);
    // Rows in the order they were inserted, as account:debit:credit. The credits 300 + 50 equal
    // the debit of 350, and the date comes from the state-date box. The casts drop the decimals to
    // keep the text short.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(concat(konto,':',cast(dolguva as signed),':',cast(pobaruva as signed)) order by idgkniga) "
                                    "from gkniga where opis='Компензација' and data='2025-03-31'"))
                  .toString(),
              QStringLiteral("1200:0:300,1200:0:50,2200:350:0"));
    form->Label4Click();
    // The status bar shows how many posted lines the list found, the same three as above.
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("3"));
    const QString list = reps->lastPreview()->report().pageText(0).join(u'\n');
    EXPECT_TRUE(list.contains(QStringLiteral("Листа на книжени компензации")));
    EXPECT_TRUE(list.contains(QStringLiteral("350,00")));

    if (qEnvironmentVariableIsSet("KOVRA_SHOT_DIR"))
        report::exportPdf(statement, qEnvironmentVariable("KOVRA_SHOT_DIR") + QStringLiteral("/frxRkompenz.pdf"));
}

TEST_F(KupdobWindowTest, ClosingPageReadsItsDateBoxAndWritesIntoTheLedgerVoucher)
{
    // Expenses and income of 600 each, so the year has both an expense and an income account to
    // close and no result left over.
    gline(0, "4000", QDate(2025, 5, 1), 600, 0);
    gline(0, "7400", QDate(2025, 5, 1), 0, 600);
    ASSERT_FALSE(newVoucher(QStringLiteral("0002")).isEmpty());
    bool yearPeriod = false;
    // Records the argument the window passes, which tells whether the closing is for the whole
    // year, and returns the module that holds the open voucher.
    form->ledgerVoucher = [this, &yearPeriod](bool year) {
        yearPeriod = year;
        return dm.get();
    };

    // The chart has neither 4900 nor 7900: the window names them, nothing is written.
    form->ME1->setText(QStringLiteral("31-12-25"));
    form->Button9->click();
    // Both missing accounts are named in one message, so the operator can add them in one go. The
    // check comes before any line is written.
    EXPECT_EQ(messages(), QStringList{"Налогот за затварање не е креиран: Непостоечко конто 4900, 7900"});
    EXPECT_EQ(dm->Qgkniga.recordCount(), 0);
    dialogs().clearShown();
    // Added after the refusal, so the same button can succeed further down with nothing else
    // changed.
    scenario.chart("000", {{"4900", QStringLiteral("Распоред на расходите")},
                           {"7900", QStringLiteral("Распоред на приходите")}});

    // "За цела година " gives 31 December and locks the box; unchecked, today.
    form->CheckBox2->click();
    // The box starts checked: the first click unchecks it and frees the date, the second checks it
    // again, sets 31 December and locks the date.
    EXPECT_TRUE(form->ME1->isEnabled());
    form->CheckBox2->click();
    EXPECT_FALSE(form->ME1->isEnabled());
    EXPECT_EQ(form->ME1->text(), QStringLiteral("31-12-25"));
    form->Label2Click();
    // Compared with the shell's clock and not the computer's date, because that is where the
    // window takes today from.
    EXPECT_EQ(form->ME1->text(), dm1shell->clock().date().toString(QStringLiteral("dd-MM-yy")));

    // setText works on a locked box too, so the bad date reaches the button although a user could
    // not type it here.
    form->ME1->setText(QStringLiteral("31-13-25"));
    form->Button9->click();
    EXPECT_EQ(messages(), QStringList{"\"За книжења до дата\": \"31-13-25\" не е исправен датум"});
    EXPECT_EQ(dm->Qgkniga.recordCount(), 0);

    form->ME1->setText(QStringLiteral("31-12-25"));
    form->Button9->click();
    EXPECT_TRUE(yearPeriod);
    // The expense account and the income account each get a closing line, and the remaining lines
    // fall on 4900 and 7900.
    EXPECT_EQ(dm->Qgkniga.recordCount(), 5);   // 4000, 4900, 7900, 7400, 7900

    // The voucher is no longer empty.
    dialogs().clearShown();
    // A second press must not add the closing again. The command needs an empty voucher, and this
    // one now has 5 lines.
    form->Button9->click();
    EXPECT_EQ(messages(), QStringList{"Потребно е претходно да отворите празен налог."});
    EXPECT_EQ(dm->Qgkniga.recordCount(), 5);

    // A picture of the ledger window holding a closing voucher with a profit
    // (KOVRA_SHOT_DIR keeps it for a look).
    if (qEnvironmentVariableIsSet("KOVRA_SHOT_DIR")) {
        // Adds profit accounts and new amounts for the picture alone. They come after all the
        // checks, so the numbers tested above are not affected.
        scenario.chart("000", {{"2330", QStringLiteral("Обврски за данок на добивка")},
                               {"8000", QStringLiteral("Добивка пред оданочување")},
                               {"8200", QStringLiteral("Нераспоредена добивка")},
                               {"9510", QStringLiteral("Нераспоредена добивка")}});
        gline(0, "4010", QDate(2025, 7, 1), 1850, 0);
        gline(0, "7400", QDate(2025, 9, 1), 0, 24780);
        ASSERT_FALSE(newVoucher(QStringLiteral("0003")).isEmpty());
        ledger::Tf_finansii win(*dm);
        win.attachReports(*reports, *reps);
        form->Button9->click();
        win.resize(1366, 768);
        win.show();
        QApplication::processEvents();
        EXPECT_TRUE(win.grab().save(qEnvironmentVariable("KOVRA_SHOT_DIR") + QStringLiteral("/f_finansii_closing.png")));
    }
}

// Points a folder setting at `dir` while the returned guard lives.
auto folderSetting(const QString& key, const QString& dir)
{
    // The result has to be kept in a named variable; a discarded guard would reset the setting at
    // once. The key is captured by value because the parameter is a reference and may be gone when
    // the guard runs.
    core::Settings::instance().setValue(key, dir);
    return qScopeGuard([key] { core::Settings::instance().setValue(key, QString()); });
}

TEST_F(KupdobWindowTest, EveryActiveClientsLedgerLinesIntoTheDatedBackupFolder)
{
    QTemporaryDir backup;
    const auto restore = folderSetting(QStringLiteral("folders.backup_fin"), backup.path());
    const QDate today = dm1shell->clock().date();
    // The year is the working year, while month and day come from the clock and are not padded: 5
    // March gives 2025/3-5.
    const QString folder = backup.path() + QStringLiteral("/2025/%1-%2").arg(today.month()).arg(today.day());

    // No active client: the folder is made and opened all the same.
    db().exec(QStringLiteral("update aktivni set godina=2030 where client=1 and godina=2025"));
    // The update left the open list unchanged, so it is read again. With the client moved to 2030,
    // no client is active in 2025.
    clientsPart->Qaktivni.refresh();
    EXPECT_EQ(form->Button25Click(), folder);
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    ASSERT_FALSE(uiScope->desktop().opened.isEmpty());
    EXPECT_EQ(uiScope->desktop().opened.last().toLocalFile(), folder);

    db().exec(QStringLiteral("update aktivni set godina=2025 where client=1 and godina=2030"));
    // The name has a slash, which a file name cannot hold, and is longer than the space kept for
    // it. The expected file name shows it in Latin letters, with an underscore for the slash and
    // cut to 15 characters.
    scenario.client(2, QStringLiteral("Шишко/Жито АД Скопје")).active(2, 2025);
    clientsPart->Qaktivni.refresh();
    // Puts the list on client 1, so that the test can tell whether walking over the clients
    // returns to where it started.
    clientsPart->Qaktivni.locate(QStringLiteral("client"), 1);
    ASSERT_FALSE(newVoucher(QStringLiteral("0002")).isEmpty());
    // The apostrophe checks that text with a quote gets through to the workbook. The next line's
    // 0015 checks that leading zeros are not lost.
    line("1200", 1234.5, 0, QStringLiteral("Ф-7 d'Arc"), 7);
    line("2200", 0, 1234.5, QStringLiteral("0015"));
    // Typed lines are in the dataset alone until this call; the export reads what is stored.
    dm->applyLines();

    EXPECT_EQ(form->Button25Click(), folder);
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("Завршено."));
    // The list stays on the client that was current.
    EXPECT_EQ(clientsPart->Qaktivni.fieldByName("client")->asInteger(), 1);
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files, (QStringList{"2025 1 Klient DOOEL Kovra_Finansii.xlsx",
                                  "2025 2 Sisko_Zito AD S Kovra_Finansii.xlsx"}));
    const office::SheetReader first = office::SheetReader::fromXlsx(folder + u'/' + files[0]);
    EXPECT_EQ(first.text(2, 10), QStringLiteral("Долгува"));
    EXPECT_EQ(first.text(3, 8), QStringLiteral("Ф-7 d'Arc"));
    // Texts stay texts, also where they read as numbers.
    EXPECT_EQ(first.text(4, 8), QStringLiteral("0015"));
    // The text alone would not show a cell that was stored as a number and formatted, so the type
    // is checked as well.
    EXPECT_EQ(first.value(4, 8).typeId(), QMetaType::QString);
    EXPECT_EQ(first.text(3, 2), QStringLiteral("1200"));
    EXPECT_EQ(first.value(3, 2).typeId(), QMetaType::QString);
    // Row 1 stands above the headings in row 2, so the lines begin in row 3. Debit is column 10
    // and credit column 11.
    EXPECT_DOUBLE_EQ(first.value(3, 10).toDouble(), 1234.5);
    EXPECT_DOUBLE_EQ(first.value(4, 11).toDouble(), 1234.5);
    // The other client has no lines: its headings alone.
    const office::SheetReader second = office::SheetReader::fromXlsx(folder + u'/' + files[1]);
    EXPECT_EQ(second.text(2, 1), QStringLiteral("Налог"));
    EXPECT_TRUE(second.text(3, 1).isEmpty());
}

TEST_F(KupdobWindowTest, AuditTemplateFilledWithEveryLineOfTheYear)
{
    ASSERT_FALSE(newVoucher(QStringLiteral("0002")).isEmpty());
    line("1200", 1234.5, 0, QStringLiteral("Ф-7 d'Arc"), 7);
    line("2200", 0, 1234.5, QStringLiteral("Плаќање"));
    dm->applyLines();
    // Sets what the typed line lacks: due date, currency amounts and a fixed time stamp. Without
    // the fixed stamp the text in column 20 would differ with each run.
    db().exec(QStringLiteral("update gkniga set valuta='2025-04-13', doleur=20, pobeur=20, svaluta='EUR',"
                             " tmst='2025-03-14 10:15:00' where konto='1200'"));

    // The templates folder has no such workbook: the message names file and folder.
    EXPECT_TRUE(form->Label33Click().isEmpty());
    // The folder in the message uses the platform's separators, so the expected text converts it
    // too.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Не постои датотеката FinansovaBaza_Urnek.xlsx во ")
                                      + QDir::toNativeSeparators(templates.path())});

    // The shipped template.
    form->templatesDir = [] { return QDir(data::SchemaRunner::defaultDir()).filePath(QStringLiteral("templates")); };
    // Returns the path of the filled copy. Its name carries year, client number and client name
    // before the template's own name; an empty result, as above, means no workbook was made.
    const QString path = form->Label33Click();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("2025 1 Клиент ДООЕЛ FinansovaBaza_Urnek.xlsx"));
    EXPECT_TRUE(openedFiles().contains(QFileInfo(path).fileName()));
    const office::SheetReader sheet = office::SheetReader::fromXlsx(path);
    EXPECT_EQ(sheet.text(1, 1), QStringLiteral("Налог"));   // the template's titles stay
    // Row 2, the first line: its texts, then its dates and numbers.
    const std::pair<int, QString> texts[] = {
        {1, dm->Qgkniga2.fieldByName("nalog")->asString()}, {2, "10"}, {3, QStringLiteral("Влезни фактури")},
        {5, "1200"}, {6, QStringLiteral("Купувачи во земјата")}, {8, QStringLiteral("Бета ДООЕЛ")}, {9, ""},
        {12, QStringLiteral("Ф-7 d'Arc")}, {16, "EUR"}, {19, "op1"}, {20, "2025-03-14 10:15:00"}};
    // Compares the text and also the stored type. An empty cell has no type to check, so the
    // second test passes for it at once.
    for (const auto& [col, text] : texts) {
        EXPECT_EQ(sheet.text(2, col), text) << "column " << col;
        EXPECT_TRUE(text.isEmpty() || sheet.value(2, col).typeId() == QMetaType::QString) << "column " << col;
    }
    EXPECT_EQ(sheet.value(2, 4).toDate(), QDate(2025, 3, 14));
    EXPECT_EQ(sheet.value(2, 11).toDate(), QDate(2025, 3, 14));
    EXPECT_EQ(sheet.value(2, 15).toDate(), QDate(2025, 4, 13));
    EXPECT_EQ(sheet.value(2, 7).toInt(), 7);
    EXPECT_DOUBLE_EQ(sheet.value(2, 13).toDouble(), 1234.5);
    EXPECT_DOUBLE_EQ(sheet.value(3, 14).toDouble(), 1234.5);
    // The currency amounts are not carried over.
    EXPECT_DOUBLE_EQ(sheet.value(2, 17).toDouble(), 0);
    // The line does have doleur 20, set by the update above, so a 0 here comes from the export and
    // not from missing data.
    EXPECT_DOUBLE_EQ(sheet.value(2, 18).toDouble(), 0);
    // Two lines fill rows 2 and 3, so row 4 must be blank; a repeated line would show up here.
    EXPECT_TRUE(sheet.text(4, 1).isEmpty());
}

TEST_F(KupdobWindowTest, EveryVoucherOfTheYearToPdfOrToThePrinter)
{
    QTemporaryDir vouchers;
    const auto restore = folderSetting(QStringLiteral("folders.vouchers"), vouchers.path());
    // The window gets the ledger module for either kind of period, so the argument is ignored.
    form->ledgerVoucher = [this](bool) { return dm.get(); };
    // A denar voucher in subgroup 10, a currency one in subgroup 20 (group 2).
    ASSERT_FALSE(newVoucher(QStringLiteral("0001")).isEmpty());
    line("1200", 100, 0);
    line("2200", 0, 100);
    dm->applyLines();
    // newVoucher numbers within the session's group and subgroup. Moving them to 2 and 20 gives
    // the second voucher the number 20-0001.
    dm1shell->setSessionValue("grupa_kn", 2);
    dm1shell->setSessionValue("podgrupa_kn", QStringLiteral("20"));
    ASSERT_FALSE(newVoucher(QStringLiteral("0001")).isEmpty());
    line("1000", 615, 0);
    line("1200", 0, 615);
    dm->applyLines();
    // Marks the stored header as a currency voucher; the printer cases below depend on this flag.
    db().exec(QStringLiteral("update gkniga2 set f_devizi=1 where nalog='20-0001'"));

    const QString folder = vouchers.path() + QStringLiteral("/2025/1 - KLIENT DOOEL");
    EXPECT_EQ(form->Label20Click(), folder);
    // Both vouchers start at 0001, so the subgroup in the file name keeps them from overwriting
    // each other.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"Nalog 10-0001.pdf", "Nalog 20-0001.pdf"}));
    EXPECT_EQ(uiScope->desktop().opened.last().toLocalFile(), folder);
    // The session is left on the first voucher group.
    EXPECT_EQ(dm1shell->session().grupa_kn, 0);

    // To the printer: the currency layout only for the currency voucher of
    // a client that is not denars-only.
    struct Case {
        int denonly;
        QList<bool> currencyLayouts;
    };
    // With denonly 0 the second voucher gets the currency layout. With denonly 1 the client keeps
    // denars alone, so the same voucher prints in the plain one.
    for (const Case& c : {Case{0, {false, true}}, Case{1, {false, false}}}) {
        SCOPED_TRACE(c.denonly);
        setOne(clients, "denonly", c.denonly);
        form->RadioButton2->setChecked(true);
        std::vector<report::PreparedReport> printed;
        // Receives the printed reports while it is in scope, so nothing reaches a real printer. It
        // is made anew for each case together with the empty list.
        report::ScopedPrintSink sink([&](const report::PreparedReport& r) { printed.push_back(r); });
        form->Label20Click();
        QList<bool> layouts;
        for (const report::PreparedReport& r : printed)
            layouts << texts(r).contains(QStringLiteral("Курс"));
        // Compares the layouts in printing order, so it also proves that exactly two vouchers were
        // printed.
        EXPECT_EQ(layouts, c.currencyLayouts);
    }
}

TEST_F(KupdobWindowTest, EveryLedgerLineOfTheYearIntoAWorkbook)
{
    ASSERT_FALSE(newVoucher(QStringLiteral("0002")).isEmpty());
    line("1200", 1234.5, 0, QStringLiteral("Ф-7 d'Arc"), 7);
    line("2200", 0, 1234.5, QStringLiteral("Плаќање"));
    dm->applyLines();
    gline(5, "1200", QDate(2025, 2, 1), 10, 0, "без налог");   // no voucher header: not listed
    const QString path = form->Label5Click();
    // Unlike the backup files, this name keeps the client's Cyrillic letters and full length.
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("2025 1 Клиент ДООЕЛ Kovra_Finansii.xlsx"));
    EXPECT_TRUE(openedFiles().contains(QFileInfo(path).fileName()));
    const office::SheetReader sheet = office::SheetReader::fromXlsx(path);
    EXPECT_EQ(sheet.text(2, 1), QStringLiteral("Налог"));
    EXPECT_EQ(sheet.text(2, 17), QStringLiteral("Дел.единица"));
    EXPECT_EQ(sheet.text(3, 2), QStringLiteral("1200"));
    EXPECT_EQ(sheet.text(3, 3), QStringLiteral("Купувачи во земјата"));
    EXPECT_EQ(sheet.value(3, 4).toInt(), 7);
    EXPECT_EQ(sheet.text(3, 5), QStringLiteral("Бета ДООЕЛ"));
    EXPECT_EQ(sheet.value(3, 6).toDate(), QDate(2025, 3, 14));
    EXPECT_EQ(sheet.text(3, 8), QStringLiteral("Ф-7 d'Arc"));
    // The voucher number stays text.
    EXPECT_EQ(sheet.value(3, 1).typeId(), QMetaType::QString);
    EXPECT_EQ(sheet.text(3, 1), dm->Qgkniga2.fieldByName("nalog")->asString());
    EXPECT_DOUBLE_EQ(sheet.value(3, 10).toDouble(), 1234.5);
    EXPECT_DOUBLE_EQ(sheet.value(4, 11).toDouble(), 1234.5);
    // The stray line without a header has an earlier date and would have filled a third row; row 5
    // stays blank.
    EXPECT_TRUE(sheet.text(5, 2).isEmpty());
}

TEST_F(KupdobWindowTest, SalesWorkbookIntoTheLedgerVoucherThenShownThere)
{
    QTemporaryDir folder;
    core::Settings::instance().setValue(QStringLiteral("folders.import"), folder.path());
    const auto restore = qScopeGuard([] { core::Settings::instance().setValue(QStringLiteral("folders.import"), QString()); });
    scenario.chart("000", {{"2300", QStringLiteral("ДДВ излезни")}, {"7000", QStringLiteral("Приходи")}});
    office::Workbook book;
    // The import reads a foreign layout: a title in row 1 and the invoices below it.
    book.sheet(1).setValue(1, 3, QStringLiteral("DATUM_VALUTA"));
    const QVariant row[] = {QVariant(), QDate(2025, 3, 10), QVariant(), QStringLiteral("4030999"), QVariant(),
                            QStringLiteral("Alfa"), QStringLiteral("X9"), QVariant(), QVariant(), 1000, 180, 1180,
                            QVariant(), QStringLiteral("F-1")};
    // The array counts from 0 and the sheet's columns from 1, hence the shift. Net 1000, tax 180
    // and total 1180 land in columns 10 to 12.
    for (int c = 0; c < 14; ++c)
        book.sheet(1).setValue(2, c + 1, row[c]);
    book.saveAs(folder.filePath(QStringLiteral("veldora.xlsx")));
    form->ledgerVoucher = [this](bool) { return dm.get(); };
    form->PageControl1->setCurrentIndex(4);

    // A voucher with a typed line not yet stored is not empty.
    ASSERT_FALSE(newVoucher(QStringLiteral("0002")).isEmpty());
    line(QStringLiteral("1000"), 5, 0);
    // The command is a label, so it is pressed with a simulated mouse click and not with click().
    QTest::mouseClick(form->Label34, Qt::LeftButton);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Потребно е претходно да отворите празен налог.")});
    EXPECT_FALSE(dm->flagprengg);
    // The typed line is still there: the refusal neither stored it nor threw it away.
    EXPECT_EQ(dm->Qgkniga.recordCount(), 1);

    dialogs().clearShown();
    ASSERT_FALSE(newVoucher(QStringLiteral("0003")).isEmpty());
    QTest::mouseClick(form->Label34, Qt::LeftButton);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(dm->flagprengg);
    // The ledger window shows the lines and the header as stored.
    EXPECT_EQ(rows(dm->Qgkniga, {"konto", "dolguva", "pobaruva"}),
              (QStringList{"1200|1180.00|0.00", "2300|0.00|180.00", "7000|0.00|1000.00"}));
    EXPECT_EQ(data::F(dm->Qgkniga2, "nalog")->asString(), QStringLiteral("10-0003"));
    // The invoice is dated 10 March, while the voucher gets the last day of that month.
    EXPECT_EQ(data::F(dm->Qgkniga2, "data_kn")->asDate(), QDate(2025, 3, 31));
    EXPECT_EQ(data::F(dm->Qgkniga2, "dolguva")->asCurrency().toString(2), QStringLiteral("1180.00"));
}

TEST_F(KupdobWindowTest, UtilityWorkbookFromTheTypedRowIntoTheLedgerVoucher)
{
    QTemporaryDir folder;
    core::Settings::instance().setValue(QStringLiteral("folders.import"), folder.path());
    const auto restore = qScopeGuard([] { core::Settings::instance().setValue(QStringLiteral("folders.import"), QString()); });
    scenario.chart("000", {{"2301", QStringLiteral("ДДВ КЈП")}, {"74034", QStringLiteral("Вода")}});
    office::Workbook book;
    // Lays out two bills on one sheet, starting at rows 1 and 45, with their cells at the same
    // distances from the start. Amounts are 100 without tax and 118 in all, so the tax line has to
    // come out as 18.
    for (auto [r, text] : {std::pair{1, "Вода јануари"}, std::pair{45, "Вода февруари"}}) {
        office::Sheet& s = book.sheet(1);
        s.setValue(r, 2, QStringLiteral("КЈП ТРИВЕЛКА"));
        s.setValue(r, 9, QStringLiteral("СМЕТКА"));
        s.setValue(r + 4, 7, QString::fromUtf8(text));
        s.setValue(r + 4, 9, QStringLiteral("10.0%1.2025").arg(r == 1 ? 1 : 2));
        s.setValue(r + 20, 9, 100);
        s.setValue(r + 29, 9, 118);
    }
    book.saveAs(folder.filePath(QStringLiteral("фактури кјп тривелка.XLSX")));
    ledger::Dm1Journal* ledgerWindow = nullptr;
    // Captured by reference, so a case can make the ledger window appear open or closed by
    // changing the pointer.
    form->ledgerVoucher = [&](bool) { return ledgerWindow; };
    form->PageControl1->setCurrentIndex(4);

    struct Case {
        const char* row;
        bool ledgerOpen;
        QString message;
    };
    // The first two have a start row that is no number from 1 up. The third has a good row but no
    // ledger window to write to.
    const Case refused[] = {{"x", true, QStringLiteral("Редот и листот се броеви од 1 нагоре.")},
                            {"0", true, QStringLiteral("Редот и листот се броеви од 1 нагоре.")},
                            {"1", false, QStringLiteral("Отворете го прозорецот за финансово книговодство и налогот.")}};
    ASSERT_FALSE(newVoucher(QStringLiteral("0002")).isEmpty());
    for (const Case& c : refused) {
        dialogs().clearShown();
        form->Edit3->setText(QString::fromLatin1(c.row));
        ledgerWindow = c.ledgerOpen ? dm.get() : nullptr;
        QTest::mouseClick(form->Label31, Qt::LeftButton);
        EXPECT_EQ(messages(), QStringList{c.message}) << c.row;
        // Counts over the whole table, so no line may be left behind by any of the refusals.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from gkniga")).toInt(), 0) << c.row;
    }

    // From row 2 the first block is not seen.
    dialogs().clearShown();
    // The first bill starts at row 1, above the starting row, and is skipped. The one at row 45 is
    // found, so just the February lines are posted.
    form->Edit3->setText(QStringLiteral("2"));
    ledgerWindow = dm.get();
    QTest::mouseClick(form->Label31, Qt::LeftButton);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(dm->flagprengg);
    EXPECT_EQ(rows(dm->Qgkniga, {"konto", "opis", "dolguva", "pobaruva"}),
              (QStringList{"1200|Вода февруари|118.00|0.00", "2301|Вода февруари|0.00|18.00",
                           "74034|Вода февруари|0.00|100.00"}));
    EXPECT_EQ(data::F(dm->Qgkniga2, "pobaruva")->asCurrency().toString(2), QStringLiteral("118.00"));
}

TEST_F(KupdobWindowTest, ShopWorkbooksOnlyForTheirTenantAndTheStatementCommand)
{
    QTemporaryDir folder;
    core::Settings::instance().setValue(QStringLiteral("folders.import"), folder.path());
    const auto restore = qScopeGuard([] {
        core::Settings::instance().setValue(QStringLiteral("folders.import"), QString());
        core::Settings::instance().setValue(QStringLiteral("books.special_import_tenant"), QString());
    });
    // Maps the shop code P1 to subgroup 15. P9 gets no row, which makes its workbook the one that
    // cannot be posted.
    db().exec(QStringLiteral("insert into konta_paralel (knig, client, konto1, konto2) values (1,1,'P1','15')"));
    // Writes one balanced workbook: headings in row 5, a debit of 100 on 1 May and a credit of 100
    // on 2 May. The two files differ in name alone, and the name supplies shop and voucher number.
    auto shop = [&](const QString& name) {
        office::Workbook book;
        office::Sheet& s = book.sheet(1);
        s.setValue(5, 8, QStringLiteral("Pobarva"));
        s.setValue(6, 2, QStringLiteral("1200"));
        s.setValue(6, 6, QDate(2025, 5, 1));
        s.setValue(6, 7, 100);
        s.setValue(7, 2, QStringLiteral("7400"));
        s.setValue(7, 6, QDate(2025, 5, 2));
        s.setValue(7, 8, 100);
        book.saveAs(folder.filePath(name));
    };
    shop(QStringLiteral("P1-23 maj.xlsx"));
    shop(QStringLiteral("P9-1 maj.xlsx"));
    QStringList shown;
    form->showVoucherLine = [&](const QString& nalog, const QString& podgrupa, int) { shown << podgrupa + u'/' + nalog; };
    form->PageControl1->setCurrentIndex(4);

    // Tenant 1 is not the tenant of the special import: nothing happens.
    QTest::mouseClick(form->Label35, Qt::LeftButton);
    // For any other tenant the command is silent: no message and no voucher, although the files
    // are already in place.
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from gkniga2 where nalog='15-0023'")).toInt(), 0);

    core::Settings::instance().setValue(QStringLiteral("books.special_import_tenant"), QStringLiteral("1"));
    QTest::mouseClick(form->Label35, Qt::LeftButton);
    // One report covers both files. The shop without a subgroup is named in it and does not stop
    // the other, whose P1-23 becomes voucher 15-0023.
    ASSERT_EQ(messages().size(), 1);
    const QString report = messages().first();
    EXPECT_TRUE(report.contains(QStringLiteral("P1-23 maj.xlsx: налог 15-0023"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("продавницата P9"))) << report.toStdString();
    EXPECT_EQ(shown, QStringList{QStringLiteral("15/15-0023")});
    // The header takes the later of the two line dates, 2 May, and a total of 100.
    EXPECT_EQ(scalar(QStringLiteral("select concat(data_kn, ' ', cast(dolguva as signed)) from gkniga2 where nalog='15-0023'"))
                  .toString(),
              QStringLiteral("2025-05-02 100"));

    int statements = 0;
    form->openStatement = [&] { ++statements; };
    form->Button21->click();
    EXPECT_EQ(statements, 1);
}

TEST_F(KupdobWindowTest, TemplatesPageFamiliesAndTheReportCopy)
{
    // B is written before A on purpose: the list below has to be sorted by name and not by
    // creation.
    for (const char* name : {"Finansiski izvestaj B.xlsx", "Finansiski izvestaj A.xlsx", "Controlling 1.xlsx"}) {
        office::Workbook wb;
        wb.sheet(1).setValue(3, 1, QStringLiteral("4000"));
        wb.saveAs(QDir(templates.path()).filePath(QString::fromUtf8(name)));
    }
    auto items = [this] {
        QStringList out;
        for (int i = 0; i < form->FLB1->count(); ++i)
            out << form->FLB1->item(i)->text();
        return out;
    };
    form->CheckBox4->click();
    EXPECT_EQ(items(), (QStringList{"Finansiski izvestaj A.xlsx", "Finansiski izvestaj B.xlsx"}));
    form->CheckBox14->click();
    // The two families exclude each other: choosing the second clears the first, and the list is
    // filled again with its files alone.
    EXPECT_FALSE(form->CheckBox4->isChecked());
    EXPECT_EQ(items(), QStringList{"Controlling 1.xlsx"});

    // A date box of the ledger window that holds no date: its message, no workbook.
    books::Tf_kupdob::LedgerPeriod period;
    period.from = QStringLiteral("01-01-2025");
    period.to = QStringLiteral("31-13-2025");
    // Returns the local variable as it is at the time of the call, so correcting period.to later
    // is enough.
    form->ledgerPeriod = [&period] { return period; };
    dialogs().clearShown();
    // The labels have no click() of their own, so the test emits their signal directly.
    form->Label7->clicked();
    EXPECT_EQ(messages(), QStringList{"Периодот \"до\" не е датум: 31-13-2025"});

    period.to = QStringLiteral("31-12-2025");
    // The button works on the selected entry, and a list that was just filled is given its
    // selection here.
    form->FLB1->setCurrentRow(0);
    form->Button22->click();
    EXPECT_EQ(openedFiles(), QStringList{"Controlling 1.xlsx"});
    EXPECT_TRUE(form->StatusBar1->currentMessage().endsWith(QStringLiteral("Controlling 1.xlsx")));

    // A missing template: the message naming file and folder, nothing opened.
    dialogs().clearShown();
    form->Label21->clicked();
    EXPECT_EQ(messages(), QStringList{"Pobarajte objasnuvanje"});
    form->Label32->clicked();
    // value(1) gives an empty text when there is no second message, so the comparison fails
    // cleanly instead of ending the run.
    EXPECT_EQ(messages().value(1),
              QStringLiteral("Симнете го фајлот Finansiska podrska од страната на Kovra и сместете го во ") +
                  QDir(templates.path()).filePath(QStringLiteral("Finansiska podrska 2021.xlsx")));
    EXPECT_EQ(openedFiles(), QStringList{"Controlling 1.xlsx"});
}

TEST_F(KupdobWindowTest, VatPageTestEnablesTheFillAndTheRateCellsFlip)
{
    // A purchase of 1180 with 180 of tax on account 1300, and a separate 300 on 1210. The two
    // amounts differ, so the test can tell which grid's lines were opened.
    gline(8, QStringLiteral("2200"), QDate(2025, 2, 10), 0, 1180, QStringLiteral("Ф 1"));
    gline(8, QStringLiteral("1300"), QDate(2025, 2, 10), 180, 0, QStringLiteral("Ф 1"));
    gline(8, QStringLiteral("1210"), QDate(2025, 2, 10), 300, 0, QStringLiteral("Ф 2"));
    EXPECT_FALSE(form->Button13->isEnabled());
    form->MaskEdit1->setText(QStringLiteral("01-01-25"));
    form->MaskEdit2->setText(QStringLiteral("31-13-25"));
    dialogs().clearShown();
    form->Button14->click();
    EXPECT_EQ(messages().size(), 1);
    // A failed test of the period must not release the fill; Button13 stays locked until the test
    // has run with good dates.
    EXPECT_FALSE(form->Button13->isEnabled());

    form->MaskEdit2->setText(QStringLiteral("31-03-25"));
    form->CheckBox9->setChecked(true);
    form->Button14->click();
    EXPECT_TRUE(form->Button13->isEnabled());
    books::VatRecords& vat = form->vatRecords();
    vat.M1300.first();
    // Grid columns 1 and 2 belong to the marks d1 and d2. A click turns the mark over: d1 goes
    // from 1 to 0, d2 from 0 to 1. Column 0 has no mark, so the third click leaves d1 as it was.
    form->DBGrid3->onCellClick(1);
    EXPECT_EQ(data::F(vat.M1300, "d1")->asInteger(), 0);
    form->DBGrid3->onCellClick(2);
    EXPECT_EQ(data::F(vat.M1300, "d2")->asInteger(), 1);
    form->DBGrid3->onCellClick(0);
    EXPECT_EQ(data::F(vat.M1300, "d1")->asInteger(), 0);
    // The export accounts' grid changes no mark.
    EXPECT_FALSE(form->DBGrid9->onCellClick);

    // A double click opens the lines behind the account in DBGrid5 and shows their sum in Label16;
    // a click on that grid's title closes it again.
    form->DBGrid3->onDblClick();
    EXPECT_FALSE(form->DBGrid5->isHidden());
    EXPECT_EQ(form->Label16->text(), QStringLiteral("180"));
    form->DBGrid5->onTitleClick(0);
    EXPECT_TRUE(form->DBGrid5->isHidden());
    form->DBGrid9->onDblClick();
    // The query is now filled from the other grid: 300 is the amount on 1210, not the 180 seen
    // before.
    EXPECT_EQ(data::F(vat.Qkn_vlf2, "iznos")->asCurrency(), core::Currency::fromUnits(300));

    // No template: the message, nothing saved or opened.
    dialogs().clearShown();
    form->Button13->click();
    // The fill is enabled by now, but the template is still looked up when the button is pressed,
    // and the message gives the full path where it belongs.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Симнете го фајлот ДДВ евиденции.xlsx и сместете го во ") +
                                      QDir(templates.path()).filePath(QStringLiteral("ДДВ евиденции.xlsx"))});
    EXPECT_TRUE(openedFiles().isEmpty());
}

} // namespace
} // namespace kovra::test
