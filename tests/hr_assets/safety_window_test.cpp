// The safety window driven headless: opening on the firm list, the search
// cell of lines, the jump from the due grid, the notice as workbook, PDF and
// mail, and the history of a piece of equipment.

#include "../office/loopback_servers.h"
#include "hr_assets/f_bezbednost.h"
#include "hr_assets/safetynotice.h"
#include "ledger/reports/reps.h"
#include "office/mail.h"
#include "office/sheet_reader.h"
#include "safety_fixture.h"
#include "shell/f_mail.h"
#include "support/ui_harness.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kovra::hr_assets {
namespace {

using data::F;
using test::db;

// Puts the real window on top of the register fixture, with dialogs and the desktop replaced by
// the harness so that tests can read what was shown or opened.
class SafetyWindowTest : public test::SafetyTestBase {
protected:
    // The base comes first because the window needs an open session and open lists. The temporary
    // folder, the harness and the report module must also be in place before the form is built.
    void SetUp() override
    {
        SafetyTestBase::SetUp();
        qputenv("KOVRA_TEMPDIR", temp.path().toUtf8());
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        reps = std::make_unique<ledger::Tf_reps>();
        // A global pointer, so the report module has to be published here and withdrawn again in
        // TearDown.
        ledger::f_reps = reps.get();
        form = std::make_unique<Tf_bezbednost>(shell, ledger, safety);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the form goes while the reports and the harness still exist, and
        // the base closes the lists last.
        form.reset();
        // Cleared before the object is destroyed, so that the global never points at a dead
        // module.
        ledger::f_reps = nullptr;
        reps.reset();
        ui.reset();
        qunsetenv("KOVRA_TEMPDIR");
        SafetyTestBase::TearDown();
    }

    // ABC (5) with two activities due: PZP for two employees, OBB for one.
    void abcDue()
    {
        // Leaves ABC as the current partner; a test that needs another one has to switch
        // afterwards.
        partner(5);
        plan(rab(), QStringLiteral("OBB"), 1, 1, QStringLiteral("Обука за безбедност"));
        plan(rab(), QStringLiteral("PZP"), 1, 1, QStringLiteral("Периодичен здравствен преглед"));
        const int a = subject(rab(), QStringLiteral("Ана"));
        const int b = subject(rab(), QStringLiteral("Бојан"));
        // Counted back from the wanted due date: with a period of one year this record falls due
        // 10 days after the fixture's day.
        record(rab(), QStringLiteral("PZP"), Today.addDays(10).addYears(-1));
        line(rab(), a);
        line(rab(), b);
        // Due five days ago. It is entered after the PZP record but dated 15 days before it, which
        // separates the order by date from the order of entry.
        record(rab(), QStringLiteral("OBB"), Today.addDays(-5).addYears(-1));
        line(rab(), b);
    }

    // The folder is removed when this member is destroyed, which is after TearDown and after the
    // members declared below it.
    QTemporaryDir temp;
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<Tf_bezbednost> form;
};

TEST_F(SafetyWindowTest, OpensOnTheFirstFirmWithDueActivities)
{
    abcDue();
    // Moves away from ABC so that the window has to switch to it by itself.
    partner(1);
    // This partner gets a plan and a subject but no record, so nothing is due there and it must
    // stay off the firm list.
    plan(mas(), QStringLiteral("IR"), 1, 0, QStringLiteral("Испитување за исправност за работа"));
    subject(mas(), QStringLiteral("Компресор"));
    form->otvori();
    test::showActive(form.get());
    EXPECT_EQ(safety.Mbezb_fir.recordCount(), 1);
    EXPECT_EQ(ledger.currentFirma(), 5);
    EXPECT_EQ(form->LabelFirma->text(), QStringLiteral("ABC, Скопје"));
    EXPECT_EQ(form->PageControl1->count(), 3);
    EXPECT_EQ(form->PageControl1->tabText(2), QStringLiteral("Локации"));
    EXPECT_EQ(rab().subjects.recordCount(), 2);
    EXPECT_EQ(F(rab().records, "kod")->asString(), QStringLiteral("PZP"));   // the last record by date

    // The due grid of the firm, interactively.
    form->RadioInteractive->setChecked(true);
    // What this button does depends on the selected radio button; here it fills the due grid and
    // shows it. ABC has two PZP rows and one OBB row.
    form->Button4Click();
    EXPECT_TRUE(form->DBGrid19->isVisible());
    EXPECT_EQ(safety.Qbezb_idni.recordCount(), 3);

    // A picture is saved only when the variable names a folder, so an ordinary run skips this
    // block.
    const QString dir = qEnvironmentVariable("KOVRA_SHOT_DIR");
    if (!dir.isEmpty()) {
        form->DBGrid19->hide();
        form->resize(1280, 760);
        // Lets the new size and the hidden grid take effect before the window is drawn into the
        // picture.
        QApplication::processEvents();
        EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/f_bezbednost.png")));
    }
}

TEST_F(SafetyWindowTest, SearchCellOfLines)
{
    plan(rab(), QStringLiteral("PZP"), 2, 1);
    plan(mas(), QStringLiteral("IR"), 1, 0);
    subject(rab(), QStringLiteral("Ана Петрова"));
    // Marked as a risk, so this employee gets `period2` (1 year, 2025) while the first gets
    // `period1` (2 years, 2026).
    subject(rab(), QStringLiteral("Марко Шишков"), 1);
    subject(mas(), QStringLiteral("Виљушкар"));
    subject(mas(), QStringLiteral("Компресор"));
    record(rab(), QStringLiteral("PZP"), QDate(2024, 6, 10));
    record(mas(), QStringLiteral("IR"), QDate(2024, 6, 10));
    form->otvori();
    struct Case {
        const char* what;
        SafetyKind kind;
        QString typed;
        int sifra;           // the line's subject afterwards (0: no line kept)
        QDate sledno;
        bool noChoice;       // "Нема избор"
    };
    const Case cases[] = {
        {"a code", SafetyKind::Employees, "2", 2, QDate(2025, 6, 10), false},
        {"part of a name", SafetyKind::Employees, "petr", 1, QDate(2026, 6, 10), false},
        {"nobody: the employee line stays", SafetyKind::Employees, "Зоран", 0, {}, true},
        {"no equipment: the selected one", SafetyKind::Equipment, "багер", 1, QDate(2025, 6, 10), true},
    };
    // Puts the selection on the first machine, which the unmatched equipment search must then use:
    // code 1, due after one year.
    mas().subjects.first();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui->dialogs().clearShown();
        SafetyLists& l = safety.lists(c.kind);
        l.lines.append();
        F(l.lines, "baraj")->setAsString(c.typed);
        // Leaving the cell resolves the typed text while the line is still being inserted: the
        // subject is filled in, the next date is worked out and the cell is emptied.
        form->lineSearchExit(c.kind);
        EXPECT_EQ(ui->dialogs().messages().contains(QStringLiteral("Нема избор")), c.noChoice);
        if (c.sifra == 0) {
            // Nobody was found, so the line must not be left open for insert, where a later action
            // could post it without a subject.
            EXPECT_NE(l.lines.state(), data::DatasetState::Insert);
            continue;
        }
        EXPECT_EQ(F(l.lines, "sifra")->asInteger(), c.sifra);
        EXPECT_EQ(F(l.lines, "sledno")->asDate(), c.sledno);
        EXPECT_TRUE(F(l.lines, "baraj")->asString().isEmpty());
    }
    // Two employee lines and one equipment line; the unmatched employee search has added no row.
    EXPECT_EQ(count("select count(*) from bezb_akt2"), 3);

    // Several hits: the list opens and the choice decides.
    subject(rab(), QStringLiteral("Ана Стојанова"));
    // This is the line from the first case, holding code 2. It is edited here, not inserted, so
    // the search must also work on an existing line.
    rab().lines.first();
    rab().lines.edit();
    F(rab().lines, "baraj")->setAsString(QStringLiteral("ана"));
    form->lineSearchExit(SafetyKind::Employees);
    // `isHidden` reads the widget's own flag, so the check doesn't depend on the window being on
    // screen.
    EXPECT_FALSE(form->page(SafetyKind::Employees).hits->isHidden());
    // Until a choice is made the line keeps its old subject.
    EXPECT_EQ(F(rab().lines, "sifra")->asInteger(), 2);
    ASSERT_TRUE(safety.Qbaraj_bezbnaziv.locate(QStringLiteral("sifra"), 3));
    form->hitChosen(SafetyKind::Employees);
    // The lowest id is the line edited above, so this shows that the choice was posted to it and
    // not to a new row.
    EXPECT_EQ(db().scalar("select sifra from bezb_akt2 order by idbezb_akt2 limit 1", {}).toInt(), 3);
}

TEST_F(SafetyWindowTest, MarkColumnsSwitchAndPost)
{
    subject(rab(), QStringLiteral("Ана"));
    form->otvori();
    ui::DBGrid* grid = form->page(SafetyKind::Employees).subjects;
    // The subject starts with risk 0 and active 1, so one click on each mark must store 1 and 0.
    for (const auto& [field, stored] : {std::pair{"zg_rizik", 1}, {"aktiven", 0}}) {
        SCOPED_TRACE(field);
        form->subjectClick(SafetyKind::Employees, grid->columnOf(QLatin1String(field)));
        // No condition is needed, because the table holds a single subject.
        EXPECT_EQ(db().scalar(QStringLiteral("select %1 from bezb_vm").arg(QLatin1String(field))).toInt(), stored);
        // The selection moves on to another column instead of staying on the mark.
        EXPECT_EQ(grid->selectedColumn(), grid->columnOf(QStringLiteral("rmesto")));
    }
    form->subjectClick(SafetyKind::Employees, grid->columnOf(QStringLiteral("aktiven")));
    EXPECT_EQ(db().scalar("select aktiven from bezb_vm", {}).toInt(), 1);
}

TEST_F(SafetyWindowTest, ADoubleClickInTheDueGridSwitchesPartnerAndPage)
{
    partner(2);
    plan(mesto(), QStringLiteral("BUC"), 1, 0);
    const int place = subject(mesto(), QStringLiteral("Хала 2"));
    // Done exactly a year ago with a period of one year, so it is due on the fixture's day.
    record(mesto(), QStringLiteral("BUC"), Today.addYears(-1));
    line(mesto(), place);
    const int lineId = F(mesto().lines, "idbezb_akt2")->asInteger();
    partner(1);
    form->otvori();
    form->RadioInteractive->setChecked(true);
    form->Button4Click();
    ASSERT_TRUE(data::hasRows(safety.Qbezb_idni));
    // Opening the window has moved to partner 2, the only one with something due. Going back to 1
    // forces the double click to do the switch itself.
    partner(1);
    form->DBGrid19DblClick();
    EXPECT_EQ(ledger.currentFirma(), 2);
    EXPECT_EQ(form->PageControl1->currentIndex(), 2);
    // The right partner and page are not enough: the lines must also stand on the very line the
    // due row came from.
    EXPECT_EQ(F(mesto().lines, "idbezb_akt2")->asInteger(), lineId);
    EXPECT_TRUE(form->DBGrid19->isHidden());
}

TEST_F(SafetyWindowTest, NoticeAsWorkbookPdfAndMail)
{
    abcDue();
    setToday(QDate(2025, 3, 5));
    EXPECT_EQ(noticeFileName(noticeNameText(QStringLiteral("ABC"), QStringLiteral("Скопје")), QDate(2025, 3, 5),
                             QStringLiteral(".pdf")),
              QStringLiteral("Izvestuvanje ABC SKOPJE 05-03-2025.pdf"));
    // Name and place are cut to 30 characters before they are transliterated.
    EXPECT_EQ(noticeNameText(QStringLiteral("Градежна фирма Шишко и синови"), QStringLiteral("Скопје")),
              QStringLiteral("GRADEZNA FIRMA SISKO I SINOVI"));

    // The window is opened on the fixture's day and the notice made on a later one, so file names
    // and day counts must follow the clock at the time of the click.
    setToday(Today);
    form->otvori();
    ASSERT_EQ(F(safety.Mbezb_fir, "firma")->asInteger(), 5);
    setToday(QDate(2025, 3, 5));
    form->RadioExcel->setChecked(true);
    form->Button4Click();
    EXPECT_EQ(QFileInfo(form->lastWorkbook()).fileName(), QStringLiteral("Izvestuvanje ABC SKOPJE 05-03-2025.xlsx"));
    EXPECT_EQ(ui->desktop().opened.size(), 1);

    // The saved file is read back. Rows 1 and 4 hold the firm and the column heads, and each
    // activity is a blank row, a heading and its numbered lines.
    office::SheetReader sheet = office::SheetReader::open(form->lastWorkbook());
    EXPECT_EQ(sheet.text(1, 1), QStringLiteral("ABC"));
    EXPECT_EQ(sheet.text(4, 5), QStringLiteral("Планирана дата"));
    EXPECT_TRUE(sheet.isEmpty(5, 1));
    EXPECT_EQ(sheet.text(6, 1), QStringLiteral("Обука за безбедност"));
    EXPECT_EQ(sheet.number(7, 2), 1);
    EXPECT_EQ(sheet.text(7, 3), QStringLiteral("Бојан"));
    EXPECT_EQ(sheet.value(7, 4).toDate(), Today.addDays(-5).addYears(-1));
    EXPECT_EQ(sheet.value(7, 5).toDate(), Today.addDays(-5));
    // Negative because the date has passed: from 5 March 2025 back to 5 June 2024 is -273 days.
    EXPECT_EQ(sheet.number(7, 6), QDate(2025, 3, 5).daysTo(Today.addDays(-5)));
    EXPECT_TRUE(sheet.isEmpty(8, 1));
    EXPECT_EQ(sheet.text(9, 1), QStringLiteral("Периодичен здравствен преглед"));
    // The numbering starts again at 1 under each activity.
    EXPECT_EQ(sheet.number(10, 2), 1);
    EXPECT_EQ(sheet.number(11, 2), 2);
    EXPECT_EQ(sheet.rowCount(), 11);
    // Built once more in memory, as the row styles are checked on the workbook object and not on
    // the file.
    SafetyNotice notice(db(), safety, shell.activation.current(), QDate(2025, 3, 5));
    office::Workbook wb = notice.workbook();
    for (int row : {1, 4, 6, 9})
        EXPECT_EQ(wb.sheet(1).rowStyle(row).bold, std::optional<bool>(true)) << row;
    // An ordinary row has no bold setting at all, which is different from bold switched off.
    EXPECT_FALSE(wb.sheet(1).rowStyle(7).bold.has_value());

    // PDF and mail: to the firm whose rows the notice lists.
    form->RadioMail->setChecked(true);
    QString to, subject, attachment, body;
    // Stands in for the mail window and keeps what it would have been given. It holds references
    // to locals, so it must not be called after this test body ends.
    form->showMail = [&](const QString& t, const QString& s, const QString& a, const QString& b) {
        to = t;
        subject = s;
        attachment = a;
        body = b;
    };
    form->Button4Click();
    EXPECT_EQ(QFileInfo(form->lastPdf()).fileName(), QStringLiteral("Izvestuvanje ABC SKOPJE 05-03-2025.pdf"));
    QFile pdf(form->lastPdf());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    EXPECT_EQ(to, QStringLiteral("abc@example.mk"));
    EXPECT_EQ(subject, QStringLiteral("Izvestuvanje ABC SKOPJE 05-03-2025.pdf"));
    // The greeting uses the partner's contact person and the closing line the name of the
    // signed-in operator.
    EXPECT_TRUE(body.startsWith(QStringLiteral("Здраво Марија,"))) << qPrintable(body);
    EXPECT_TRUE(body.contains(QStringLiteral("Поздрав, Оператор Еден"))) << qPrintable(body);
    // Asked before the PDF of the same day is replaced; "No" leaves it.
    to.clear();
    // `to` has just been emptied and serves as the sign: it stays empty if "No" stops the mail
    // step, and is filled again after "Yes".
    ui->dialogs().expectQuestion(ui::Answer::No, QStringLiteral("Да се замени"));
    form->Button4Click();
    EXPECT_TRUE(to.isEmpty());
    ui->dialogs().expectQuestion(ui::Answer::Yes, QStringLiteral("Да се замени"));
    form->Button4Click();
    EXPECT_EQ(to, QStringLiteral("abc@example.mk"));

    // A local server takes the message, so the mail is really sent over SMTP but never leaves the
    // machine.
    SmtpSink sink(1);
    office::SmtpConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = sink.port();
    config.from = QStringLiteral("biro@example.mk");
    office::SmtpMailer mailer(config, 10000);
    const shell::MailOutcome out = shell::sendToEach(mailer, shell::mailAddresses(to, {}), subject, body, attachment);
    EXPECT_TRUE(out.error.isEmpty()) << qPrintable(out.error);
    sink.finish();
    ASSERT_EQ(sink.messages().size(), 1);
    EXPECT_EQ(sink.messages().first().recipients, QStringList{"<abc@example.mk>"});
    // The file name contains spaces, so it has to arrive in quotes in the attachment header.
    EXPECT_TRUE(sink.messages().first().data.contains("filename=\"Izvestuvanje ABC SKOPJE 05-03-2025.pdf\""));

    const QString dir = qEnvironmentVariable("KOVRA_SHOT_DIR");
    if (!dir.isEmpty())
        QFile::copy(form->lastPdf(), dir + QStringLiteral("/frxRQbezb_idni.pdf"));
}

TEST_F(SafetyWindowTest, HistoryOfEquipmentShowsItsYearOfProduction)
{
    plan(mas(), QStringLiteral("IR"), 1, 0, QStringLiteral("Испитување"));
    const int press = subject(mas(), QStringLiteral("Преса"));
    // Replaces the default year 2000, so the report can pass only if it reads the stored value.
    data::putPosted(mas().subjects, "gproizv", 2015);
    record(mas(), QStringLiteral("IR"), QDate(2023, 5, 2));
    line(mas(), press);
    record(mas(), QStringLiteral("IR"), QDate(2024, 5, 3));
    line(mas(), press);
    form->otvori();
    // Opening the window may change the partner, so the press's own partner is made current again.
    partner(1);
    // Page 1 is equipment. The page and the selected subject decide whose history the button
    // shows.
    form->PageControl1->setCurrentIndex(1);
    ASSERT_TRUE(mas().subjects.locate(QStringLiteral("sifra"), press));
    form->Button8Click();
    EXPECT_EQ(F(reps->Mtemp, "opis3")->asString(), QStringLiteral("Година на пр. 2015"));
    EXPECT_EQ(F(reps->Mtemp, "opis1")->asString(), QStringLiteral("Преса"));
    // Both records of the press are listed, including the older one that a later record has
    // replaced.
    EXPECT_EQ(safety.Qbezb_istorija.recordCount(), 2);
    EXPECT_EQ(F(safety.Qbezb_istorija, "opis")->asString(), QStringLiteral("Испитување"));
    ASSERT_NE(reps->lastPreview(), nullptr);
}

} // namespace
} // namespace kovra::hr_assets
