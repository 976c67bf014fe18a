// The small commands of the annual-accounts window headless: the gates of
// the whole-document permission and of the group take-over box, the
// formula take-overs and clean-ups, the header fill-ins, the employee
// figures from the payroll and the previous-year values file.

#include "statutory_fixture.h"

#include "statutory/f_xml.h"
#include "support/ui_harness.h"

#include "money/dm3_money.h"
#include "ui/dbmemo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kovra;
using test::db;

namespace {

const QString WholeDocument = QStringLiteral("Потребна е дозвола за манипулација со цел документ");
const QString Group = QStringLiteral("Потребна е дозвола за групно превземање на формули");

// Keeps one window open per test, over the fixture's database. The tests call its command methods
// directly and then read the status bar, the check boxes or the tables.
class CommandsTest : public test::StatutoryTestBase {
protected:
    void SetUp() override
    {
        StatutoryTestBase::SetUp();
        set450();
        for (int aop : {257, 258, 722})
            definition(450, aop, QString::number(aop), 1, "");
        // Differs from the "120" that position 201 starts with, so the step table can see whether
        // the recommended formula was really taken over.
        db().exec(QStringLiteral("update xml00 set formula3='120+1' where aop=201"));
        clients.Qclients.open();
        ui = std::make_unique<test::UiScope>();
        form = std::make_unique<statutory::Tf_xml>(dm, shell, clients);
        test::showActive(form.get());
        test::click(form->Button1);
    }
    // The form goes first, because it was created while the UI scope was alive. The members are
    // declared in the same order, so plain destruction would keep that rule too.
    void TearDown() override
    {
        form.reset();
        ui.reset();
    }
    QString message() const { return form->StatusBar1->currentMessage(); }

    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<statutory::Tf_xml> form;
};

// The steps share one form and one database, so their order matters: each row starts from the
// formula and the check box that the row before it left.
TEST_F(CommandsTest, GatesAndFormulaTakeOversAsOneTable)
{
    struct Step {
        const char* what;
        void (statutory::Tf_xml::*command)();
        // The permission is set on every step, but group=false only leaves the box as it is.
        // "Again" is refused because the step before it cleared the box.
        bool whole, group;
        QString status;          // empty: the command ran
        // A refusal for lack of permission leaves the box ticked. A bulk run clears it, except the
        // double click, which leaves it ticked for the click that follows.
        bool groupAfter;
        const char* formula201;
    } steps[] = {
        {"recommended, bulk, without W", &statutory::Tf_xml::Label33DblClick, false, true, WholeDocument, true, "120"},
        {"recommended, bulk", &statutory::Tf_xml::Label33DblClick, true, true, {}, false, "120+1"},
        {"recommended, bulk, again", &statutory::Tf_xml::Label33DblClick, true, false, Group, false, "120+1"},
        {"starting, bulk, double click", &statutory::Tf_xml::Label4DblClick, true, true, {}, true, "120,12"},
        {"starting, click after it", &statutory::Tf_xml::Label4Click, true, true, {}, false, "120,12"},
        {"last year's, a new position", &statutory::Tf_xml::Label29Click, true, true, {}, false, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        shell.setWholeDocument(s.whole);
        if (s.group)
            form->CheckBox6->setChecked(true);
        // Without this a refusal from an earlier step could still be showing and be taken for this
        // one.
        form->StatusBar1->clearMessage();
        (form.get()->*s.command)();
        if (!s.status.isEmpty()) {
            EXPECT_EQ(message(), s.status);
        }
        EXPECT_EQ(form->CheckBox6->isChecked(), s.groupAfter);
        // Checked after refusals too: the first step must still show "120", and the third keeps
        // the "120+1" taken over by the second.
        EXPECT_EQ(formula2(201), QString::fromUtf8(s.formula201));
    }
}

TEST_F(CommandsTest, CleaningTheFormulasNeedsThePermission)
{
    const auto rows = [] { return count("select count(*) from xml01 where knig=1"); };
    // Taken before the refused call, so the comparison shows that the command stopped before
    // deleting anything.
    const int before = rows();
    form->CheckBox7->setChecked(true);
    shell.setWholeDocument(false);
    form->Label27Click();
    EXPECT_EQ(message(), WholeDocument);
    EXPECT_EQ(rows(), before);
    // Only the permission changes between the two calls; the check box is not ticked again by the
    // test.
    shell.setWholeDocument(true);
    form->Label27Click();
    EXPECT_EQ(rows(), 0);
}

TEST(CommandRules, FormulaCleanUpAndEmployeeFigures)
{
    using statutory::FormulaRow;
    // The results are zero-based row indexes. Row 1 repeats the row right before it and row 4 has
    // an empty formula. Row 3 stays although position 10 already had "A", because "B" stands
    // between them, and row 5 stays because its position differs. With true, every row is listed.
    const std::vector<FormulaRow> rows{{10, "A"}, {10, "A"}, {10, "B"}, {10, "A"}, {11, ""}, {12, "A"}};
    EXPECT_EQ(statutory::formulaRowsToClean(rows, false), (std::vector<int>{1, 4}));
    EXPECT_EQ(statutory::formulaRowsToClean(rows, true), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // Halves round to the even neighbour: 10 and 11 average 10.5 and give 10, while 11 and 12
    // average 11.5 and give 12. The counts 3, 3, 4 give 3.33, so 3. No months at all must give
    // zeros, not a division by zero.
    struct Case {
        std::vector<qint64> counts;
        qint64 average, last;
    } cases[] = {{{10, 11}, 10, 11}, {{11, 12}, 12, 12}, {{3, 3, 4}, 3, 4}, {{}, 0, 0}};
    for (const Case& c : cases) {
        const auto f = statutory::employeeFigures(c.counts);
        EXPECT_EQ(f.average, c.average);
        EXPECT_EQ(f.last, c.last);
        EXPECT_EQ(f.months, int(c.counts.size()));
    }
}

TEST_F(CommandsTest, HeaderFillInsAndEmployeeFigures)
{
    // "Претежна дејност": the five-character code gets its 0.
    db().exec(QStringLiteral("insert into xml_dejnosti (kod, opis) values (4711, '47.110 Трговија'), (4719, '47.190 Друго')"));
    // The codes were inserted by direct SQL, so the open dataset has to be read again to contain
    // them.
    dm.Qxml_dejnosti.close();
    dm.Qxml_dejnosti.open();
    db().exec(QStringLiteral("update clients set st_dejnost='' where client=1"));
    // Registered before the click, since the message appears while the command is running.
    ui->dialogs().expectMessage(QStringLiteral("Нема НКД во клиенти"));
    form->Label17Click();
    // The blanks around the code must be dropped before the 0 is added: " 47.11 " becomes
    // "47.110", which begins the description of 4711 and not that of 4719.
    db().exec(QStringLiteral("update clients set st_dejnost=' 47.11 ' where client=1"));
    form->Label17Click();
    EXPECT_EQ(count("select dejnost0 from xml03 where kcg='1#1#2025'"), 4711);
    // The code stored by the previous click is what makes this third one answer with a message.
    ui->dialogs().expectMessage(QStringLiteral("Имате веќе КОД за НКД"));
    form->Label17Click();

    // "Приход1": 201 + 223 + 244 of the finals (244 is not defined).
    db().exec(QStringLiteral("update xml02 set tekovna3=1300 where aop=201 and isp=''"));
    db().exec(QStringLiteral("update xml02 set tekovna3=500 where aop=223 and isp=''"));
    // Brings the two values just written by SQL into the dataset. The command then gives 1300 +
    // 500 = 1800, with the undefined position adding nothing.
    data::reopen(dm.Qxml02, {{"kcg", QStringLiteral("1#1#2025")}});
    form->Label34Click();
    EXPECT_EQ(count("select prihod0 from xml03 where kcg='1#1#2025'"), 1800);

    // Employees: one in January, two in February (obligation 101), and a
    // month of another obligation that does not count.
    const auto month = [](const char* vrska, const char* mes, const char* obvrska, int employees) {
        // One payroll header for the month, then one plata2 row per employee, tied to it by vrska.
        // The employee keys restart at 0 each month, so January's employee is also February's
        // first.
        db().exec(data::Sql("insert into plata1 (knig, client, godina, kcg, vrska, mes, obvrska, aktiven)"
                            " values (1, 1, 2025, '1#1#2025', ?, ?, ?, 1)",
                            {QLatin1String(vrska), QLatin1String(mes), QLatin1String(obvrska)}));
        for (int i = 0; i < employees; ++i)
            db().exec(data::Sql("insert into plata2 (vrska, csifra) values (?, ?)",
                                {QLatin1String(vrska), QStringLiteral("1#1#%1").arg(i)}));
    };
    // Gives the two employee keys used by month() their own personnel rows, with different mbroj
    // values.
    for (int i = 0; i < 2; ++i)
        db().exec(data::Sql("insert into pl_rab (knig, csifra, mbroj) values (1, ?, ?)",
                            {QStringLiteral("1#1#%1").arg(i), QString::number(i + 1)}));
    month("v1", "01", "101", 1);
    month("v2", "02", "101", 2);
    month("v3", "03", "999", 2);
    form->Label9Click();
    // The checks below query the table itself, so changes still held in the dataset must be
    // written first.
    dm.Qxml02.applyUpdates();
    const auto direct = [](int aop) {
        return db().scalar(data::Sql("select tekovna2 from xml02 where kcg='1#1#2025' and aop=?", {aop})).toLongLong();
    };
    EXPECT_EQ(direct(258), 12);
    EXPECT_EQ(direct(257), 2);    // 1.5 to the even neighbour
    EXPECT_EQ(direct(722), 2);
}

TEST_F(CommandsTest, NotesLocksAreSetWhenTheWindowIsActivated)
{
    money::Dm3Money locks{db(), shell};
    // Has to come before the activation, which is the step that sets the three locks on this
    // object.
    dm.attachNotesLocks(locks);
    form->FormActivate();
    EXPECT_TRUE(locks.t7 && locks.t8 && locks.t9);
}

TEST_F(CommandsTest, TextNotesKeepTheirLinesWhenLeft)
{
    // The note needs an existing row for this book and client, and the dataset is reopened on the
    // same key so the memo has a record to edit.
    db().exec(QStringLiteral("insert into beleski0 (knig, client, forma) values (1, 1, 'ДООЕЛ')"));
    data::reopen(dm.Qbeleski0, {{"knig", 1}, {"client", 1}});
    // Sections of free text are memos; the firm's form is one line.
    EXPECT_EQ(form->findChild<ui::DBMemo*>(QStringLiteral("DBMemoNote0")), nullptr);
    auto* risks = form->findChild<ui::DBMemo*>(QStringLiteral("DBMemoNote15"));
    // An assertion that stops the test, because the lines below dereference the pointer.
    ASSERT_NE(risks, nullptr);
    test::focus(risks);
    risks->setPlainText(QStringLiteral("Ризик на цени.\nРизик на наплата."));
    // Leaving the field is what stores the text. The line break must survive both in the column
    // and in the memo shown afterwards.
    test::leave(risks);
    EXPECT_EQ(db().scalar(QStringLiteral("select rizik6 from beleski0 where knig=1 and client=1")).toString(),
              QStringLiteral("Ризик на цени.\nРизик на наплата."));
    EXPECT_EQ(risks->toPlainText(), QStringLiteral("Ризик на цени.\nРизик на наплата."));
}

} // namespace
