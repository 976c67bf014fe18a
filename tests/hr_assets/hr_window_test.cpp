// The HR records window headless on a workstation's session record: the
// opening, the employee search, linking a scanned file from the import tab
// into the employee's documents with the expired ones on sky blue, the
// overview's counts, the annual-leave list from the search and the bad
// date box.

#include "hr_fixture.h"

#include "office/sheet_reader.h"

#include "data/fields.h"
#include "hr_assets/dm2_hr.h"
#include "hr_assets/f_kadrovska.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/ui_harness.h"

#include <QApplication>
#include <QKeyEvent>

#include <functional>

using namespace kovra;
using hr_assets::Tf_kadrovska;
using test::db;

namespace {

// Opens the window as operator op1 with only the f07 right. Unlike the personal file's fixture it
// leaves the shell's clock alone, so tests here need dates that hold on whatever day they run.
class HrWindowTest : public test::HrTestBase {
protected:
    void SetUp() override
    {
        HrTestBase::SetUp();
        test::Scenario(db(), session())
            .user(QStringLiteral("op1"), QStringLiteral("Кадровик"), {"f07"})
            .workstation(QStringLiteral("HRWS"), {{"knig", Knig}, {"client", Client}, {"godina", Godina},
                                                 {"user_id", "op1"}, {"scanfolder", scanFolder()}});
        employee(12, {{"mbroj", "0101990450001"}, {"datapoc", QDate(2010, 3, 1)}, {"godini", 2}});
        employee(7, {{"transakciona", "300000000012345"}});
        // The client row names payroll P1 and both employees are in it. These rows are written
        // before the datasets are opened below, so the window starts with them.
        db().exec("update clients set plata_vrska='P1' where (knig=1) and (client=1)", {});
        db().exec("insert into plata2 (vrska, sifra) values ('P1', 12), ('P1', 7)", {});
        shell.openQcomp(QStringLiteral("HRWS"), QString::number(Knig));
        (void)shell.activation.reopenDatasets(shell.session());
        shell.activation.runActivationSteps(false);
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        form = std::make_unique<Tf_kadrovska>(shell, pay, hr);
        form->otvori();
        test::showActive(form.get());
    }
    // The form is destroyed before the UI scope, which was created first and has to outlast it.
    void TearDown() override
    {
        form.reset();
        ui.reset();
    }

    // Fills the box and calls baraj directly, so the result does not depend on key events or on
    // focus.
    void search(const QString& text)
    {
        form->EditBaraj->setText(text);
        form->baraj(text);
    }
    int current() const { return form->currentEmployee(); }
    QStringList messages() const { return ui->dialogs().messages(); }

    // Members are built from top to bottom and each takes references to earlier ones: pay needs
    // shell and clients, hr needs shell and pay. Keep this order when adding a member.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll pay{db(), shell, clients};
    hr_assets::Dm2Hr hr{db(), shell, pay};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<Tf_kadrovska> form;
};

TEST_F(HrWindowTest, OpeningMakesTheCriteriaAndTheSearchFindsByCodeNumberAndAccount)
{
    // Nothing in SetUp inserts into pl_obrazec0, so this single row comes from opening the window.
    EXPECT_EQ(db().scalar("select count(*) from pl_obrazec0 where (knig=1) and (client=1)", {}).toInt(), 1);
    EXPECT_EQ(form->EditOd->text(), QStringLiteral("01-01-2024"));
    search(QStringLiteral("12"));
    EXPECT_EQ(current(), 12);
    // Going to 7 in between makes the next search prove something: finding 12 by personal number
    // has to move the window back.
    search(QStringLiteral("300000000012345"));
    EXPECT_EQ(current(), 7);
    search(QStringLiteral("0101990450001"));
    EXPECT_EQ(current(), 12);
    // An empty list here means that the single message expected below can only come from the
    // search for 999.
    EXPECT_TRUE(messages().isEmpty());
    search(QStringLiteral("999"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Нема избор по шифра, матичен број или трансакциона! ")});
    EXPECT_EQ(current(), 12);
}

TEST_F(HrWindowTest, ColumnFiltersNarrowTheEmployeeListAndItsWorkbook)
{
    // Both new employees are in unit 002, but 21 is inactive and must stay out of the workbook
    // whether the filter is on or off.
    employee(20, {{"edin", "002"}, {"mbroj", "0000000000020"}});
    employee(21, {{"edin", "002"}, {"aktiven", 0}});
    test::click(form->CheckFilter);
    form->setColumnFilter(QStringLiteral("edin"), QStringLiteral("002"));
    // A name outside the fixed list of columns is no filter at all.
    form->setColumnFilter(QStringLiteral("edin) or (1=1"), QStringLiteral("x"));
    const QString path = files.path() + QStringLiteral("/vraboteni.xlsx");
    form->exportList(path);
    office::SheetReader book = office::SheetReader::open(path);
    EXPECT_EQ(book.text(1, 1), QStringLiteral("sifra"));
    EXPECT_EQ(book.text(1, 45), QStringLiteral("email"));
    // The title row and employee 20. Had the name with "or (1=1" reached the query as a condition,
    // this count could not be relied on.
    EXPECT_EQ(book.rowCount(), 2);
    EXPECT_EQ(book.text(2, 1), QStringLiteral("20"));
    // Text stays text: the personal number keeps its leading zeros.
    EXPECT_EQ(book.value(2, 2), QVariant(QStringLiteral("0000000000020")));

    // An empty value takes the filter for that column off again; the same path is then written a
    // second time.
    form->setColumnFilter(QStringLiteral("edin"), QString());
    form->exportList(path);
    EXPECT_EQ(office::SheetReader::open(path).rowCount(), 4);   // the title and the three active employees
}

TEST_F(HrWindowTest, LeaveDatesFollowTheStartDaysAndWorkingSaturdays)
{
    form->EditStart->setText(QStringLiteral("01-03-2024"));
    form->EditDays->setText(QStringLiteral("10"));
    form->startChanged();
    // The day before the start, here 29 February because 2024 is a leap year.
    EXPECT_EQ(form->EditPresmetka->text(), QStringLiteral("29-02-2024"));
    // 1 March 2024 is a Friday. Ten working days are the 1st, the 4th to the 8th and the 11th to
    // the 14th, so work resumes on the 15th.
    EXPECT_EQ(form->EditEnd->text() + u' ' + form->EditBack->text(), QStringLiteral("14-03-2024 15-03-2024"));
    // With Saturdays counted, the 2nd and the 9th are working days too and the tenth day falls on
    // the 12th. The click alone stores the setting and recalculates both dates, without another
    // startChanged.
    test::click(form->CheckSaboti);
    EXPECT_EQ(db().scalar("select saboti from clients where (knig=1) and (client=1)", {}).toInt(), 1);
    EXPECT_EQ(form->EditEnd->text() + u' ' + form->EditBack->text(), QStringLiteral("12-03-2024 13-03-2024"));
}

TEST_F(HrWindowTest, CriteriaBoxesSaveOnlyWhileEditableAndResetToTheDefaults)
{
    // Folds two columns into one number so that a single check covers both: krit4 = 15 and dn4 = 4
    // read as 1504. The box arrays start at 0, so index 3 belongs to krit4 and dn4.
    auto krit4 = [] { return db().scalar("select krit4 * 100 + dn4 from pl_obrazec0 where client=1", {}).toInt(); };
    form->EditKrit[3]->setText(QStringLiteral("14"));
    // The boxes are not yet open for editing, so the 14 typed above is not stored.
    form->saveCriteria();
    EXPECT_EQ(krit4(), 1504);
    test::click(form->ButtonCriteria);
    form->EditKrit[3]->setText(QStringLiteral("14"));
    form->EditDn[3]->setText(QStringLiteral("7"));
    form->saveCriteria();
    EXPECT_EQ(krit4(), 1407);
    // Text that is not a number stores nothing and the earlier 7 stays in the table.
    form->EditDn[3]->setText(QStringLiteral("x"));
    form->saveCriteria();
    EXPECT_EQ(krit4(), 1407);
    // The reset writes the defaults to the table and also puts them back in the boxes, replacing
    // the x.
    test::click(form->ButtonCriteriaReset);
    EXPECT_EQ(krit4(), 1504);
    EXPECT_EQ(form->EditDn[3]->text(), QStringLiteral("4"));
}

TEST_F(HrWindowTest, SearchListHeightIsCappedAndPickingAddsOneListRow)
{
    // Thirty people share one zbirno, so the search cannot settle on one and has to show its list.
    // The lower-case text must match the upper-case column.
    for (int i = 100; i < 130; ++i)
        employee(i, {{"zbirno", "PETROV"}});
    // The employees were inserted behind the open dataset, which has to read them before the
    // search.
    pay.Qpl_rab.refresh();
    search(QStringLiteral("petrov"));
    EXPECT_TRUE(form->DBGridBaraj->isVisible());
    EXPECT_EQ(form->DBGridBaraj->height(), 501);

    search(QStringLiteral("petrov"));
    pay.Qbaraj.locate(QStringLiteral("sifra"), 104);
    // Picking makes the person current and adds a row to pl_obrazec1. The second pick of 104 below
    // must find that row and not add another.
    form->pickSearchResult();
    EXPECT_EQ(current(), 104);
    search(QStringLiteral("petrov"));
    pay.Qbaraj.locate(QStringLiteral("sifra"), 104);
    form->pickSearchResult();
    EXPECT_EQ(db().scalar("select count(*) from pl_obrazec1 where sifra=104", {}).toInt(), 1);
    EXPECT_EQ(db().scalar("select vkup_odmor from pl_obrazec1 where sifra=104", {}).toInt(), 20);
}

TEST_F(HrWindowTest, LinkingFromTheImportTabListsTheDocumentAndColoursTheExpired)
{
    search(QStringLiteral("12"));
    // The file arrives after the window has opened, so the list shows it only after
    // refreshScanFolder.
    scan(QStringLiteral("uverenie.pdf"));
    form->refreshScanFolder();
    ASSERT_EQ(form->ListScan->count(), 1);
    form->ListScan->setCurrentRow(0);
    EXPECT_EQ(form->EditSource->text(), QStringLiteral("uverenie.pdf"));
    // The current row of Qvid_doks decides the kind of the new document. This kind has rok 2,
    // which the validity checks below rest on.
    pay.Qvid_doks.locate(QStringLiteral("kod_doks"), QStringLiteral("0402-005"));
    form->EditOpis->setText(QStringLiteral("Уверение за обука"));
    form->EditDatum->setText(QStringLiteral("01/01/2020"));
    form->linkOne();
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("Успешно доделување на документ"));
    // The linked file leaves the scan list and its name turns up in the list of linked files.
    EXPECT_EQ(form->ListScan->count(), 0);
    EXPECT_EQ(form->ListLinked->item(0)->text(), QStringLiteral("uverenie.pdf"));

    // The per-kind list shows it; two years of 365 days are long past.
    ASSERT_TRUE(data::hasRows(hr.Qkadrovska1));
    EXPECT_EQ(data::F(hr.Qkadrovska1, "kolku")->asInteger(), 1);
    ASSERT_TRUE(data::hasRows(hr.Qkadrovska3));
    EXPECT_EQ(data::F(hr.Qkadrovska3, "opis")->asString(), QStringLiteral("Уверение за обука"));
    ui::CellStyle style;
    // Calls the grid's draw hook directly and reads the style it fills in, so no painting is
    // needed to check the colour.
    form->DBGridDocs->onDrawCell(0, 0, style);
    EXPECT_EQ(style.background, QColor(0xa6, 0xca, 0xf0));

    // The overview counts it only while valid on the reference date.
    form->EditOd->setText(QStringLiteral("01-01-2019"));
    // Valid for 2 x 365 = 730 days from 1 January 2020. As 2020 has 366 days, that ends on 31
    // December 2021: the 30th still counts and 1 January 2022 does not.
    form->EditRef->setText(QStringLiteral("30-12-2021"));
    form->refreshOverview();
    ASSERT_TRUE(hr.Mkadro.locate(QStringLiteral("sifra"), 12));
    EXPECT_EQ(data::F(hr.Mkadro, "k005")->asInteger(), 1);
    form->EditRef->setText(QStringLiteral("01-01-2022"));
    form->refreshOverview();
    ASSERT_TRUE(hr.Mkadro.locate(QStringLiteral("sifra"), 12));
    EXPECT_EQ(data::F(hr.Mkadro, "k005")->asInteger(), 0);
    // Now the document is dated one day before the start of the period, so it is left out although
    // it is still valid on the reference date.
    form->EditOd->setText(QStringLiteral("02-01-2020"));
    form->EditRef->setText(QStringLiteral("30-12-2021"));
    form->refreshOverview();
    ASSERT_TRUE(hr.Mkadro.locate(QStringLiteral("sifra"), 12));
    EXPECT_EQ(data::F(hr.Mkadro, "k005")->asInteger(), 0);

    const QString dir = qEnvironmentVariable("KOVRA_SHOT_DIR");
    // The picture is taken only when the variable names a folder. Pending events are processed
    // first so that the page just chosen is laid out before the grab.
    if (!dir.isEmpty()) {
        form->PageControl1->setCurrentIndex(0);
        QApplication::processEvents();
        EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/f_kadrovska.png")));
    }
}

// Ctrl+Delete in a document list removes the row once confirmed; "нов"
// starts an employee at the personal number; closing saves what was typed.
TEST_F(HrWindowTest, DocumentRowsGoOnCtrlDeleteNewEmployeeAndClosingSaves)
{
    search(QStringLiteral("12"));
    pay.Qvid_doks.locate(QStringLiteral("kod_doks"), QStringLiteral("0402-005"));
    form->EditOpis->setText(QStringLiteral("Без фајл"));
    form->EditDatum->setText(QStringLiteral("01/02/2024"));
    // Adds a document row without a file. Two calls with the same data give two rows, which leaves
    // one to delete and one to keep.
    form->addEmpty();
    form->addEmpty();
    const char* rows = "select count(*) from arhiva where sifra=12";
    ASSERT_EQ(db().scalar(rows, {}).toInt(), 2);
    ASSERT_TRUE(data::hasRows(hr.Qkadrovska4));
    // Hands the key straight to the grid's handler. The returned true means only that the key was
    // handled, as it also comes back after a "No" and after a refusal, so the row count is checked
    // each time.
    auto ctrlDelete = [](ui::DBGrid* grid) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
        return grid->onKeyDown(&e);
    };
    // Answered "No": nothing goes; "Yes": the current row of that list goes.
    ui->dialogs().expectQuestion(ui::Answer::No, QStringLiteral("Да се избрише записот?"));
    EXPECT_TRUE(ctrlDelete(form->DBGridChrono));
    EXPECT_EQ(db().scalar(rows, {}).toInt(), 2);
    ui->dialogs().expectQuestion(ui::Answer::Yes);
    EXPECT_TRUE(ctrlDelete(form->DBGridChrono));
    EXPECT_EQ(db().scalar(rows, {}).toInt(), 1);
    // The list on screen must lose the row too, not just the table.
    EXPECT_EQ(hr.Qkadrovska4.recordCount(), 1);
    // Without the HR right the row stays and the refusal is shown.
    db().exec("update users set f07=0 where user_id='op1'", {});
    // The right is changed directly in the table, so the activation steps run again for the shell
    // to take it up; the same is done below when it is given back.
    shell.activation.runActivationSteps(false);
    // The question still comes first and is answered "Yes"; the refusal follows as a message.
    ui->dialogs().expectQuestion(ui::Answer::Yes);
    ui->dialogs().expectMessage();
    ASSERT_TRUE(data::hasRows(hr.Qkadrovska3));
    EXPECT_TRUE(ctrlDelete(form->DBGridDocs));
    EXPECT_EQ(db().scalar(rows, {}).toInt(), 1);
    db().exec("update users set f07=1 where user_id='op1'", {});
    shell.activation.runActivationSteps(false);

    // "нов": a new employee row, the personal number's box focused.
    test::click(form->ButtonNov);
    EXPECT_EQ(pay.Qpl_rab.state(), data::DatasetState::Insert);
    EXPECT_EQ(QApplication::focusWidget(), form->findChild<ui::DBEdit*>(QStringLiteral("DBEdit_mbroj")));
    // Drops the unfinished insert so that the empty employee is not stored and the search below
    // starts from a settled dataset.
    pay.Qpl_rab.cancel();

    // A name typed and the window closed: the change is stored.
    search(QStringLiteral("12"));
    // The new name sits only in the row being edited. Nothing here posts it, so finding it in the
    // table shows that closing did.
    ASSERT_TRUE(data::startEdit(pay.Qpl_rab));
    data::F(pay.Qpl_rab, "ime")->setAsString(QStringLiteral("Нада"));
    form->close();
    EXPECT_EQ(db().scalar("select ime from pl_rab where sifra=12", {}).toString(), QStringLiteral("Нада"));
}

TEST_F(HrWindowTest, ABoxWithoutADateRunsNothing)
{
    search(QStringLiteral("12"));
    scan(QStringLiteral("a.pdf"));
    form->refreshScanFolder();
    form->ListScan->setCurrentRow(0);
    pay.Qvid_doks.first();
    // Answers yes for the document check, so that a refusal below can only come from the date.
    form->wholeDocument = [] { return true; };
    QStringList shown;
    // One box at a time gets 31 February, the action that reads it runs, and the old text is put
    // back so that the next pass has a single bad box. Clearing the messages keeps each pass to
    // its own.
    for (QLineEdit* box : {form->EditDatum, form->EditStart, form->EditPresmetka}) {
        ui->dialogs().clearShown();
        const QString kept = box->text();
        box->setText(QStringLiteral("31-02-2024"));
        if (box == form->EditDatum)
            form->linkOne();
        else if (box == form->EditStart)
            form->carryOut();
        else
            form->refreshLeaveList();
        box->setText(kept);
        shown << messages();
    }
    EXPECT_EQ(shown, QStringList(3, QStringLiteral("Невалиден датум !")));
    // No document, no leave row and the file still in the scan list: each action stopped before
    // changing anything.
    EXPECT_EQ(db().scalar("select count(*) from arhiva", {}).toInt(), 0);
    EXPECT_EQ(db().scalar("select count(*) from pl_obrazec1", {}).toInt(), 0);
    EXPECT_EQ(form->ListScan->count(), 1);
}

TEST_F(HrWindowTest, DocumentsOfTheFormsTabWantADateAndThePermission)
{
    search(QStringLiteral("12"));
    QStringList shown;
    // Three ways of having no date: a day that does not exist, a word and an empty box. Each of
    // the four actions below must give exactly one message.
    form->EditStart->setText(QStringLiteral("31-02-2024"));
    form->EditAnnexDate->setText(QStringLiteral("ден"));
    form->EditCovidFrom->setText(QString());
    for (const auto& print : std::vector<std::function<void()>>{
             [&] { form->printDecisions(); }, [&] { form->printAnnexes(); }, [&] { form->addAnnex(true); },
             [&] { form->printForm(hr_assets::HrForm::Covid); }}) {
        ui->dialogs().clearShown();
        print();
        shown << messages();
    }
    EXPECT_EQ(shown, QStringList(4, QStringLiteral("Невалиден датум !")));
    EXPECT_EQ(db().scalar("select count(*) from pl_obrazec2 where kod_doks='0402-017'", {}).toInt(), 0);

    // The start date is made valid first, so the refusal of both buttons comes from this hook and
    // not from the date.
    form->wholeDocument = [] { return false; };
    form->EditStart->setText(QStringLiteral("01-07-2024"));
    form->ButtonNumberLeave->click();
    EXPECT_EQ(form->StatusBar1->currentMessage(), hr_assets::kNoWholeDocument);
    // Without clearing, the text left by the first button would satisfy the check of the second.
    form->StatusBar1->clearMessage();
    form->ButtonFileLeave->click();
    EXPECT_EQ(form->StatusBar1->currentMessage(), hr_assets::kNoWholeDocument);
}

} // namespace
