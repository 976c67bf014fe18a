// The window "Автоматски обврски" headless beside the material-records
// window's outgoing tab: the kind filter, the invoice run from its boxes, the
// run's invoices printed (a print sink), saved as PDF and e-mailed (a
// recording mailer), the list as a workbook, the obligation commands of the
// list, the reminder, and the yearly contract's archive number, PDF,
// register entry and mail window.

#include "core/settings.h"
#include "ledger/journal/findok.h"
#include "ledger/reports/reps.h"
#include "money/f_obvrski.h"
#include "core/paths.h"
#include "office/desktop.h"
#include "office/filenames.h"
#include "office/mail.h"
#include "office/sheet_reader.h"
#include "report/exports.h"
#include "report/prepared.h"
#include "sales/invoicemail.h"
#include "sales/outgoing_fixture.h"
#include "shell/f_mail.h"
#include "support/recording_desktop.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace kovra::money {
namespace {

// Keeps the messages instead of sending them. A test installs it through office::ScopedMailer,
// starts a command and then reads what was sent.
class RecordingMailer : public office::Mailer {
public:
    // Stores a copy, so the message can still be read after the sending code has let go of its
    // own.
    void send(const office::MailMessage& m) override { sent.push_back(m); }
    std::vector<office::MailMessage> sent;
};

class ObligationWindowTest : public sales::testing::OutgoingTabTest {
protected:
    void SetUp() override
    {
        OutgoingTabTest::SetUp();
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18)"));
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt, usluga)"
                            " values (?,1,'1',?,'Одржување','мес',1,1)",
                            {Knig, QStringLiteral("1#1#1")}));
        scenario.partner(58, QStringLiteral("Трет купувач"));
        // The three partners differ in their address: 56 and 58 have a usable one, while 57 has
        // text without an @. Mailing invoices passes 57 over, but the reminder does not, as it
        // skips only an empty address.
        db().exec(QStringLiteral("update firmi set email='kupuvac@primer.mk', contact='Ана' where firma=56"));
        db().exec(QStringLiteral("update firmi set email='bez-adresa', contact='Боро' where firma=57"));
        db().exec(QStringLiteral("update firmi set email='tret@primer.mk', contact='Вера' where firma=58"));
        // This name ends up in the closing line of the invoice mail.
        db().exec(QStringLiteral("update users set user_ime='Оператор Еден' where user_id='u1'"));
        findok.setUpFindok(db());
        // The report form whose print record the invoice print fills.
        reps = std::make_unique<ledger::Tf_reps>();
        // The global pointer has to be set before a test prints, because the invoice print reaches
        // the report form through it.
        ledger::f_reps = reps.get();
        win = std::make_unique<Tf_obvrski>(shell, sales, goods, findok);
        // Asks for the tab at each call, so the window works with whatever tab the fixture holds
        // at that moment.
        win->outgoing = [this] { return tab; };
        // Service mode is on by default, so a test that wants the commands hidden has to replace
        // this function.
        win->serviceMode = [] { return true; };
    }
    void TearDown() override
    {
        // The window goes first, as its functions point back into the fixture. The global pointer
        // is cleared before the form it points to is freed, so it never dangles.
        win.reset();
        ledger::f_reps = nullptr;
        reps.reset();
        // Environment variables belong to the whole process and would otherwise reach the tests
        // that run later.
        for (const QString& k : m_env)
            qunsetenv(core::Settings::environmentName(k).toLatin1());
        OutgoingTabTest::TearDown();
    }
    // Overrides a setting through its environment variable and remembers the key for TearDown. The
    // value is passed as UTF-8, since it may be Cyrillic.
    void setSetting(const QString& key, const QString& value)
    {
        qputenv(core::Settings::environmentName(key).toLatin1(), value.toUtf8());
        m_env << key;
    }
    // The amount is the monthly one with VAT and the year is fixed at 2025. Item and period are
    // not given, so the register's own values for them apply.
    void add(int firma, int mesec, const char* iznos2, int kind = 0)
    {
        Obligations(db(), shell.activation.current())
            .add(firma, {{"godina", 2025}, {"mesec", mesec}, {"iznos2", QString::fromLatin1(iznos2)},
                         {"gotovinski", kind}});
    }
    // The invoice text of the run's invoice to `firma`.
    QString invoiceOf(int firma)
    {
        // Takes the first match, which is enough as long as a test bills a partner once.
        // Surrounding spaces are cut so that the text can be searched for in prints and file
        // names.
        return db().scalar(data::Sql("select faktura from dok1 where dok='isk' and firma=?", {firma})).toString().trimmed();
    }
    // Runs the handlers in the order a user would cause them: opening fills the month boxes from
    // the date, leaving the kind box sets the filter and enables the runs, and the button then
    // bills.
    void billApril()
    {
        win->otvori(QDate(2025, 4, 30));
        win->Edit12->setText(QStringLiteral("0"));
        win->Edit12Exit();
        win->Button1Click();
    }

    ledger::Dm1Findok findok;
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<Tf_obvrski> win;
    QStringList m_env;
};

TEST_F(ObligationWindowTest, KindBoxFiltersByNumberAndGatesTheRuns)
{
    add(56, 3, "100", 0);
    add(57, 3, "100", 1);
    win->otvori(QDate(2025, 4, 30));
    // Month and year are taken from the date passed to otvori, so 30 April gives 4 and 2025.
    EXPECT_EQ(win->Edit1->text(), QStringLiteral("4"));
    EXPECT_EQ(win->Edit2->text(), QStringLiteral("2025"));
    EXPECT_EQ(win->Mobvrski.recordCount(), 2);

    win->Edit12->setText(QStringLiteral("1"));
    win->Edit12Exit();
    EXPECT_TRUE(win->Button1->isEnabled());
    ASSERT_EQ(win->Mobvrski.recordCount(), 1);
    EXPECT_EQ(win->Mobvrski.fieldByName(QStringLiteral("firma"))->asInteger(), 57);

    // The kind must be a number as a whole. Other text brings one message, disables the run and
    // leaves the list with its earlier filter.
    win->Edit12->setText(QStringLiteral("1 or 1=1"));
    win->Edit12Exit();
    EXPECT_EQ(dialogs().messages().size(), 1u);
    EXPECT_FALSE(win->Button1->isEnabled());
    EXPECT_EQ(win->Mobvrski.recordCount(), 1);   // nothing filtered anew

    // An empty box is not an error but means no filter: both obligations come back. The runs stay
    // disabled, because they need a definite kind.
    win->Edit12->clear();
    win->Edit12Exit();
    EXPECT_FALSE(win->Button1->isEnabled());
    EXPECT_FALSE(win->Button2->isEnabled());
    EXPECT_EQ(win->Mobvrski.recordCount(), 2);
}

TEST_F(ObligationWindowTest, AMonthThatDoesNotReadStopsTheRun)
{
    add(56, 3, "100");
    win->otvori(QDate(2025, 4, 30));
    win->Edit12Exit();
    // Reading only the leading digit would bill April. The box must be readable as a whole, or the
    // run ends with a message before any document is written.
    win->Edit1->setText(QStringLiteral("4x"));
    win->Button1Click();
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dok1 where dok='isk'")).toInt(), 0);
    EXPECT_EQ(dialogs().messages().size(), 1u);
}

TEST_F(ObligationWindowTest, RunInvoicesAreMailedToPartnersWithAnAddress)
{
    add(56, 3, "1180");
    add(57, 3, "590");
    billApril();
    ASSERT_EQ(win->lastRun.partners, 2) << win->lastRun.error.toStdString();
    EXPECT_TRUE(tab->CheckBox4->isChecked());

    RecordingMailer mailer;
    // Declared after the mailer, so it is destroyed first and the recording mailer outlives its
    // installation.
    office::ScopedMailer scoped(mailer);
    win->CheckBox2->setChecked(true);
    // Two invoices exist but one message goes out, since the address of 57 is not a mail address.
    EXPECT_EQ(win->mailInvoices(), 1);
    ASSERT_EQ(mailer.sent.size(), 1u);
    const office::MailMessage& m = mailer.sent.front();
    const QString faktura =
        db().scalar(QStringLiteral("select faktura from dok1 where dok='isk' and firma=56")).toString().trimmed();
    EXPECT_EQ(m.to, QStringList{QStringLiteral("kupuvac@primer.mk")});
    EXPECT_EQ(m.subject, QStringLiteral("Faktura ") + faktura + QStringLiteral(".pdf"));
    const QStringList lines = m.body.split(u'\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Здраво Ана,"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("Во прилог е фактурата ") + faktura);
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Фактурата е со одобрен факсимил потпис")));
    EXPECT_EQ(lines[4], QStringLiteral("Поздрав, Оператор Еден"));
    ASSERT_EQ(m.attachments.size(), 1);
    EXPECT_TRUE(QFileInfo(m.attachments.front()).fileName().startsWith(QStringLiteral("Faktura ")));
    // A missing file also has size 0, so this covers both that the attachment exists and that it
    // has content.
    EXPECT_GT(QFileInfo(m.attachments.front()).size(), 0);

    // The number range leaves the invoice out.
    mailer.sent.clear();
    // Edit4 is the lower end of the invoice numbers. The run's number is below 1000, so nothing is
    // left to send.
    win->Edit4->setText(QStringLiteral("1000"));
    EXPECT_EQ(win->mailInvoices(), 0);
    EXPECT_TRUE(mailer.sent.empty());
}

// Joins the pieces of a page with spaces and the pages with line breaks, so one search covers the
// whole report.
QString allText(const report::PreparedReport& r)
{
    QStringList out;
    for (int p = 0; p < r.pageCount(); ++p)
        out << r.pageText(p).join(u' ');
    return out.join(u'\n');
}

// Has the external tool pdftotext write to standard output. If it cannot be started or takes over
// 30 seconds the result is empty, and the caller's search then fails. Line breaks and repeated
// spaces become single spaces, so a phrase broken over two lines is still found.
QString pdfText(const QString& path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000))
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
}

TEST_F(ObligationWindowTest, RunInvoicesOfTheDatePrintedAndSavedAsPdfWithinTheRange)
{
    // 56 was billed up to March and has one month due, 57 up to February and has two. The
    // different line texts tell the two prints apart.
    add(56, 3, "1180");
    add(57, 2, "590");
    billApril();
    ASSERT_EQ(win->lastRun.partners, 2) << win->lastRun.error.toStdString();
    const QString first = invoiceOf(56), second = invoiceOf(57);
    ASSERT_FALSE(first.isEmpty());
    // If both invoices had the same text, the searches below could not show which one was printed.
    ASSERT_NE(first, second);

    std::vector<report::PreparedReport> printed;
    // Empties the list before each print, so the counts apply to one click only. The sink exists
    // just for that click and keeps copies of the reports.
    auto print = [&] {
        printed.clear();
        report::ScopedPrintSink sink([&](const report::PreparedReport& r) { printed.push_back(r); });
        win->Button3Click();
    };
    print();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].pageCount(), 1);
    EXPECT_EQ(printed[1].pageCount(), 1);
    EXPECT_TRUE(allText(printed[0]).contains(first)) << allText(printed[0]).toStdString();
    EXPECT_TRUE(allText(printed[0]).contains(QStringLiteral("за месец 4-25")));
    EXPECT_TRUE(allText(printed[1]).contains(second));
    EXPECT_TRUE(allText(printed[1]).contains(QStringLiteral("за 2 месеци 3-25, 4-25")));

    // The range takes invoice numbers, both ends inclusive.
    const QString nfakt2 =
        db().scalar(QStringLiteral("select nfakt from dok1 where dok='isk' and firma=57")).toString();
    // The same number at both ends leaves exactly the invoice of 57, which fails if either end
    // were exclusive.
    win->Edit4->setText(nfakt2);
    win->Edit5->setText(nfakt2);
    print();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_TRUE(allText(printed[0]).contains(second));

    // Another billing date: none of the run's invoices.
    win->me1->setText(QStringLiteral("29/04/25"));
    win->me1Exit();
    // The range is opened wide again, so that the empty result can only come from the other date.
    win->Edit4->setText(QStringLiteral("0"));
    win->Edit5->setText(QStringLiteral("99999"));
    print();
    EXPECT_TRUE(printed.empty());

    // "PDF": "Faktura <invoice>.pdf" in the temp folder for each invoice of the date.
    win->me1->setText(QStringLiteral("30/04/25"));
    win->me1Exit();
    QStringList pdfs;
    // Files from an earlier run could have the same names. They are removed first, so that finding
    // them afterwards proves that this click wrote them.
    for (const QString& f : {first, second}) {
        pdfs << office::pathUnder(core::paths::tempDir(), sales::invoicePdfName(f));
        QFile::remove(pdfs.back());
    }
    win->Label11Click();
    ASSERT_TRUE(QFileInfo::exists(pdfs[0])) << pdfs[0].toStdString();
    ASSERT_TRUE(QFileInfo::exists(pdfs[1])) << pdfs[1].toStdString();
    // Reads the text back from the saved file, so the PDF is checked for its content and not only
    // for being there.
    const QString text = pdfText(pdfs[1]);
    EXPECT_TRUE(text.contains(second)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("за 2 месеци 3-25, 4-25")));
    for (const QString& p : pdfs)
        QFile::remove(p);
}

TEST_F(ObligationWindowTest, ListAsWorkbookKeepsTheKindFilter)
{
    db().exec(QStringLiteral("update firmi set fir_mesto='Битола', fir_edb='4030990123456' where firma=57"));
    // Goes to the register directly, because add() sets neither the net amount nor the text and
    // period that the workbook shows.
    Obligations(db(), shell.activation.current())
        .add(56, {{"godina", 2025}, {"mesec", 3}, {"iznos1", "1000"}, {"opis", "Одржување"}, {"period", 1}});
    Obligations(db(), shell.activation.current())
        .add(57, {{"godina", 2025}, {"mesec", 3}, {"iznos1", "250.5"}, {"opis", "Хостинг"}, {"gotovinski", 1},
                  {"period", 3}});
    win->otvori(QDate(2025, 4, 30));
    test::RecordingDesktop desktop;
    // The workbook is handed to the recording desktop instead of being opened, and the test takes
    // the file's path from there.
    office::ScopedDesktop scoped(desktop);
    win->Edit12->setText(QStringLiteral("1"));
    win->Edit12Exit();
    win->Label4Click();
    ASSERT_EQ(desktop.opened.size(), 1);
    const QString path = desktop.opened.front().toLocalFile();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Korisnici.xlsx"));
    office::SheetReader sheet = office::SheetReader::fromXlsx(path);
    // Two rows stand above the data, so a single obligation gives three rows and the first one is
    // in row 3.
    ASSERT_EQ(sheet.rowCount(), 3);
    // The expected row in column order, with an empty string where the partner has no value. The
    // amount has two decimals, so 250.5 reads 250.50; the kind and the period come last.
    const QStringList want{"57", "Друг купувач", "Битола", QString(), QString(), "4030990123456", "bez-adresa",
                           "Боро", QString(), QString(), "Хостинг", "250.50", "1", "3"};
    // Sheet columns count from 1 and the list from 0.
    for (int col = 1; col <= want.size(); ++col)
        EXPECT_EQ(sheet.text(3, col), want[col - 1]) << "column " << col;

    // Without the filter every obligation, in the list's order.
    win->Edit12->clear();
    win->Edit12Exit();
    win->Label4Click();
    // Takes the last opened file and reads it again, as the reader above still holds the first
    // export.
    sheet = office::SheetReader::fromXlsx(desktop.opened.back().toLocalFile());
    ASSERT_EQ(sheet.rowCount(), 4);
    EXPECT_EQ(sheet.text(3, 1), QStringLiteral("56"));
    EXPECT_EQ(sheet.text(3, 12), QStringLiteral("1000.00"));
    EXPECT_EQ(sheet.text(4, 1), QStringLiteral("57"));
}

TEST_F(ObligationWindowTest, SecondObligationAndTwoComputersOnTheCurrentOne)
{
    Obligations(db(), shell.activation.current())
        .add(56, {{"godina", 2025}, {"mesec", 3}, {"iznos2", "1180"}, {"itemno", "1"}, {"opis2", "Одржување"},
                  {"knig2", 7}, {"gotovinski", 2}, {"period", 3}});
    win->otvori(QDate(2025, 4, 30));
    ASSERT_TRUE(win->current());
    // The id is kept as a number, since the commands below reload the list and current() then
    // answers for another obligation.
    const qint64 first = win->current()->id;

    // "x2": the partner's second obligation of the same book, item and text, otherwise empty.
    win->Button6Click();
    ASSERT_EQ(win->obligations().size(), 2u);
    const Obligation* added = win->current();
    ASSERT_TRUE(added);
    const qint64 second = added->id;
    EXPECT_NE(second, first);
    EXPECT_EQ(added->firma, 56);
    EXPECT_EQ(added->knig2, 7);
    EXPECT_EQ(added->itemno, QStringLiteral("1"));
    EXPECT_EQ(added->opis2, QStringLiteral("Одржување"));
    EXPECT_EQ(added->gotovinski, 2);
    // The amounts are not copied and there is no billed month. Until a month is entered, an
    // invoice run skips such an obligation and has nothing to count from.
    EXPECT_EQ(added->iznos2, core::Currency());
    EXPECT_FALSE(added->hasBilledMonth());

    // "2 x": only the current obligation's text changes, the list stays on it.
    win->Button7Click();
    ASSERT_TRUE(win->current());
    EXPECT_EQ(win->current()->id, second);
    EXPECT_EQ(db().scalar(data::Sql("select opis2 from obvrski where idobvrski=?", {win->current()->id})).toString(),
              QStringLiteral("на 2 компјутера"));
    // The two obligations share partner, book, item and text, so an update by any of these instead
    // of the id would have changed the first one as well.
    EXPECT_EQ(db().scalar(data::Sql("select opis2 from obvrski where idobvrski=?", {first})).toString(),
              QStringLiteral("Одржување"));
}

TEST_F(ObligationWindowTest, NewFirmClearsBothFiltersAndShowsTheTakeOver)
{
    add(56, 3, "100", 0);
    add(57, 3, "100", 1);
    int shown = 0;
    // Stands in for the partner take-over window and only counts how often it is asked for.
    win->newFirm = [&] { ++shown; };
    win->otvori(QDate(2025, 4, 30));
    // Both filters lead to 57: its name begins with this text and its obligation is of kind 1. One
    // row left does not show which filter did it, so the boxes are checked separately after the
    // command.
    win->Edit11->setText(QStringLiteral("Друг"));
    win->Edit11Change();
    win->Edit12->setText(QStringLiteral("1"));
    win->Edit12Exit();
    ASSERT_EQ(win->Mobvrski.recordCount(), 1);
    ASSERT_TRUE(win->Button1->isEnabled());

    win->Button5Click();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(win->Edit11->text().isEmpty());
    EXPECT_TRUE(win->Edit12->text().isEmpty());
    // Emptying the kind box takes the run away too, just as when the user clears it.
    EXPECT_FALSE(win->Button1->isEnabled());
    EXPECT_EQ(win->Mobvrski.recordCount(), 2);

    // Outside service mode the command is not offered.
    win->serviceMode = [] { return false; };
    // Activating the form again makes it ask serviceMode anew.
    win->FormActivate();
    // The window is not shown in this test, so isVisible would be false in any case. isVisibleTo
    // tells whether the button would appear if the window did.
    EXPECT_FALSE(win->Button5->isVisibleTo(win.get()));
    EXPECT_FALSE(win->Button7->isVisibleTo(win.get()));
}

TEST_F(ObligationWindowTest, ReminderOnlyForTheKindAndPartnerRange)
{
    add(56, 3, "100", 0);
    add(56, 3, "200", 0);   // one message per partner
    add(57, 3, "100", 0);   // an address all the same: the reminder skips only an empty one
    add(58, 3, "100", 2);
    win->otvori(QDate(2025, 4, 30));
    RecordingMailer mailer;
    office::ScopedMailer scoped(mailer);
    // The reminder goes by the text in the kind box; the box is not left here, so the list's
    // filter has not been set.
    win->Edit12->setText(QStringLiteral("0"));
    // For the reminder these boxes hold partner numbers, while for printing and mailing invoices
    // they hold invoice numbers.
    win->Edit4->setText(QStringLiteral("56"));
    win->Edit5->setText(QStringLiteral("56"));
    EXPECT_EQ(win->remind(), 1);
    ASSERT_EQ(mailer.sent.size(), 1u);
    EXPECT_EQ(mailer.sent.front().subject, QStringLiteral("Nova verzija na Kovra"));
    EXPECT_TRUE(mailer.sent.front().attachments.isEmpty());
    EXPECT_TRUE(mailer.sent.front().body.startsWith(QStringLiteral("Здраво Ана,\n\nВе потсетуваме")));

    mailer.sent.clear();
    // Only 58 has an obligation of kind 2, so the widest range still gives one message.
    win->Edit12->setText(QStringLiteral("2"));
    win->Edit4->setText(QStringLiteral("0"));
    win->Edit5->setText(QStringLiteral("99999"));
    EXPECT_EQ(win->remind(), 1);
    EXPECT_EQ(mailer.sent.front().to, QStringList{QStringLiteral("tret@primer.mk")});
}

TEST_F(ObligationWindowTest, ContractIsFiledOnceAndTheMailPrepared)
{
    // The contract is written below this folder, which is deleted with its contents when the test
    // ends.
    QTemporaryDir files;
    setSetting(QStringLiteral("folders.archive"), files.path());
    setSetting(QStringLiteral("obligations.sender_street"), QStringLiteral("ул. Прва 1"));
    db().exec(QStringLiteral("update users set f08=1 where user_id='u1'"));
    openKind(QStringLiteral("isk"));
    // Number 6 is already taken for kind 0307, so the next free archive number must be 7.
    db().exec(data::Sql("insert into arhiva (knig, client, godina, kod_doks, arhivskibroj, data, datapriem)"
                        " values (?,?,?,'0307',6,'2025-01-10','2025-01-10')",
                        {Knig, Client, Godina}));
    // 2550 is three licences at 850, and the window works the count back from it: 2550 / 850 = 3.
    add(56, 3, "2550");
    win->otvori(QDate(2025, 4, 30));
    win->FormActivate();
    EXPECT_TRUE(win->Panel1->isVisibleTo(win.get()));
    EXPECT_EQ(win->Edit6->text(), QStringLiteral("2025"));
    // Choosing the row fills in the licence count and texts and also stores the texts in the
    // obligation, which the query below reads from the database.
    win->DBGrid1CellClick();
    EXPECT_EQ(win->Edit8->text(), QStringLiteral("3"));
    EXPECT_TRUE(win->DBEdit1->text().endsWith(QStringLiteral("850 x 3 = 2550 денари")));
    EXPECT_EQ(db().scalar(QStringLiteral("select licenca2 from obvrski")).toString(),
              QStringLiteral("или  вкупна годишна обврска од 30600 денари со вклучен ддв 18%."));
    win->Label7Click();
    EXPECT_EQ(win->Edit10->text(), QStringLiteral("7"));

    win->Edit7->setText(QStringLiteral("15.04.2025"));
    win->RadioButton2->setChecked(true);
    win->Button4Click();
    EXPECT_TRUE(win->lastContract.registered);
    // The path is made of the archive folder, the year, the kind and the file name, with the
    // archive number padded to four digits: 7 becomes 0007.
    EXPECT_TRUE(win->lastContract.pdf.endsWith(QStringLiteral("/2025/0307/Dogovor_2025 0007.pdf")))
        << win->lastContract.pdf.toStdString();
    EXPECT_GT(QFileInfo(win->lastContract.pdf).size(), 0);
    // The mail window is a global pointer that the lines below dereference, so the test must stop
    // if it was not created. The mail is only prepared in it.
    ASSERT_TRUE(shell::f_mail);
    EXPECT_EQ(shell::f_mail->Edit1->text(), QStringLiteral("kupuvac@primer.mk"));
    EXPECT_EQ(shell::f_mail->Edit2->text(), QStringLiteral("Dogovor Kovra za 2025"));
    const QStringList body = shell::f_mail->Memo1->toPlainText().split(u'\n');
    ASSERT_EQ(body.size(), 9);
    EXPECT_EQ(body[6], QStringLiteral("ЛОРВЕН"));
    EXPECT_EQ(body[7], QStringLiteral("ул. Прва 1"));

    // Again: the question to replace the file, the number registered once.
    dialogs().expectQuestion(ui::Answer::Yes, QStringLiteral("веќе постои"));
    win->Button4Click();
    // Replacing the file does not register the number again, so the register still holds a single
    // entry for 7.
    EXPECT_FALSE(win->lastContract.registered);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from arhiva where kod_doks='0307' and arhivskibroj=7")).toInt(), 1);
}

TEST(ObligationContractLayout, FivePages)
{
    ContractPrint print(test::db(), data::Session{});
    // Only the year and number are filled in, so the page count also holds for a contract with its
    // other fields left at their defaults.
    ContractInput in;
    in.year = 2025;
    in.archiveNumber = 3;
    EXPECT_EQ(print.layOut(in).pageCount(), 5);
    EXPECT_EQ(contractFileName(2025, 3), QStringLiteral("Dogovor_2025 0003.pdf"));
}

} // namespace
} // namespace kovra::money
