// The form base: named controls, key preview, Enter as Tab, translation hook,
// activation events, modal dialogs, reading order, and the scripted dialogs.

#include "support/testdb.h"
#include "support/ui_harness.h"
#include "test_window.h"
#include "ui/layout.h"
#include "ui/progress.h"

#include <gtest/gtest-spi.h>

#include <functional>

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QTimer>

namespace kovra::test {
namespace {

// Drives the form base through two small dialogs and checks focus, results and texts after
// simulated keys and clicks. The form tests build their dialog on the stack, act on it through
// harness helpers such as typeInto, pressKey and click, and read back public members that the
// dialog's own handlers filled. The hooks helpRequest, translator and Dialogs::translate are
// static and outlive a test, so a test that sets one clears it again. The tests at the end leave
// forms aside: they check the freeing order of FormOwner, the queue of scripted dialogs and the
// progress box.
class Tf_mal : public ui::DialogForm {
public:
    Tf_mal()
    {
        setCaption(QStringLiteral("Мал прозорец"));
        Edit1 = create<QLineEdit>("Edit1");
        Edit2 = create<QLineEdit>("Edit2");
        CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Внимание"));
        Button1 = create<QPushButton>("Button1", QStringLiteral("Во ред"));
        Button2 = create<QPushButton>("Button2", QStringLiteral("Откажи"));
        // Fields, check box, then buttons: KeyboardOrderFollowsReadingOrder expects this sequence,
        // so moving a control here means changing that test.
        ui::Box form = ui::Box::vertical(this);
        form.fields().add(QStringLiteral("Прво:"), Edit1).add(QStringLiteral("Второ:"), Edit2);
        form.add(CheckBox1);
        form.buttons({Button1, Button2});
        setButtonResult(Button1, ui::Answer::Ok);
        setButtonResult(Button2, ui::Answer::Cancel);
        // Tf_izbor does not set this, because there Enter has to reach the default button instead
        // of moving the focus.
        setEnterAsTab(true);
        // Stores the text as it is when the focus leaves Edit1, so a test sees both that the
        // handler ran and how many times.
        ui::onExit(Edit1, [this] { exits << Edit1->text(); });
    }
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QCheckBox* CheckBox1;
    QPushButton* Button1;
    QPushButton* Button2;
    QStringList exits;
    // Key codes in the order FormKeyDown got them, typed letters included.
    QList<int> previewed;
    // While true, close() is refused; a test sets it back before it expects the form to close.
    bool refuseClose = false;

protected:
    // Returning true ends the key's journey, so F5 does not reach the focused control. Other keys
    // get whatever answer the base class gives.
    bool FormKeyDown(QKeyEvent* e) override
    {
        // Logged before the decision, so a consumed key is counted too.
        previewed << e->key();
        if (e->key() == Qt::Key_F5)
            return true;
        return ui::DialogForm::FormKeyDown(e);
    }
    bool FormCloseQuery() override { return !refuseClose; }
};

// A dialog with a default button, as the login and most questions are.
class Tf_izbor : public ui::DialogForm {
public:
    Tf_izbor()
    {
        Edit1 = create<QLineEdit>("Edit1");
        ComboBox1 = create<QComboBox>("ComboBox1");
        ComboBox1->addItems({QStringLiteral("Прв"), QStringLiteral("Втор")});
        Button1 = create<QPushButton>("Button1", QStringLiteral("Во ред"));
        Button2 = create<QPushButton>("Button2", QStringLiteral("Откажи"));
        // The Enter cases rest on this: with the focus in Edit1 or the closed list, Return ends as
        // Ok only because Button1 is the default.
        Button1->setDefault(true);
        ui::Box form = ui::Box::vertical(this);
        form.fields().add(QStringLiteral("Име:"), Edit1).add(QStringLiteral("Избор:"), ComboBox1);
        form.buttons({Button1, Button2});
        setButtonResult(Button1, ui::Answer::Ok);
        setButtonResult(Button2, ui::Answer::Cancel);
    }
    QLineEdit* Edit1;
    QComboBox* ComboBox1;
    QPushButton* Button1;
    QPushButton* Button2;
};

class FormTest : public UiTest {};

TEST_F(FormTest, ControlsCarryTheirNames)
{
    Tf_mal f;
    // The name handed to create() becomes the Qt object name, which is what findChild, the
    // translator and the tests look up.
    EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("Edit2")), f.Edit2);
    EXPECT_EQ(f.Button1->objectName(), QStringLiteral("Button1"));
    EXPECT_EQ(f.caption(), QStringLiteral("Мал прозорец"));
}

TEST_F(FormTest, KeysReachTheFormBeforeTheControl)
{
    Tf_mal f;
    showActive(&f);
    typeInto(f.Edit1, QStringLiteral("аб"));
    pressKey(f.Edit1, Qt::Key_F5);   // consumed by the form
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("аб"));
    EXPECT_TRUE(f.previewed.contains(Qt::Key_F5));
    // Two letters and F5 make three entries. The check is a lower bound, so further key events do
    // not break it.
    EXPECT_GE(f.previewed.size(), 3);
}

TEST_F(FormTest, EnterMovesOnLikeTabAndRunsTheExitHandler)
{
    Tf_mal f;
    typeInto(f.Edit1, QStringLiteral("12"));
    pressKey(f.Edit1, Qt::Key_Return);
    EXPECT_TRUE(f.Edit2->hasFocus());
    // One entry, not merely a matching one: the exit handler ran once for one move.
    EXPECT_EQ(f.exits, QStringList{QStringLiteral("12")});
    // Qt has separate codes for Return and the keypad's Enter; both have to move the focus.
    pressKey(f.Edit2, Qt::Key_Enter);
    EXPECT_TRUE(f.CheckBox1->hasFocus());
}

TEST_F(FormTest, ShiftF1GoesToTheHelpHook)
{
    Tf_mal f;
    QString asked;
    ui::Form::helpRequest = [&](ui::Form& form) { asked = form.objectName() + form.caption(); };
    f.setObjectName(QStringLiteral("f_mal"));
    typeInto(f.Edit1, QStringLiteral("x"));
    pressKey(f.Edit1, Qt::Key_F1, Qt::ShiftModifier);
    // Cleared before the check, since the lambda refers to the local variable asked and must not
    // be called after this test.
    ui::Form::helpRequest = nullptr;
    EXPECT_EQ(asked, QStringLiteral("f_malМал прозорец"));
}

TEST_F(FormTest, TranslatorWalksControlsByName)
{
    Tf_mal f;
    // Two forms live at once, to show that translateAll() reaches each open form and not just the
    // newest.
    Tf_mal g;
    const QHash<QString, QString> table{{QStringLiteral("Button1"), QStringLiteral("OK")},
                                        {QStringLiteral("CheckBox1"), QStringLiteral("Attention")}};
    // Matches by object name, not by text. Button2 has no entry in the table and so keeps its own
    // text.
    ui::Form::translator = [&](ui::Form& form) {
        for (QAbstractButton* b : form.findChildren<QAbstractButton*>())
            if (table.contains(b->objectName()))
                b->setText(table.value(b->objectName()));
    };
    // Both forms were built before the translator was set, so their texts can change only through
    // this call.
    ui::Form::translateAll();
    ui::Form::translator = nullptr;
    for (Tf_mal* m : {&f, &g}) {
        EXPECT_EQ(m->Button1->text(), QStringLiteral("OK"));
        EXPECT_EQ(m->CheckBox1->text(), QStringLiteral("Attention"));
        EXPECT_EQ(m->Button2->text(), QStringLiteral("Откажи"));
    }
}

TEST_F(FormTest, KeyboardOrderFollowsReadingOrder)
{
    Tf_mal f;
    const QList<QWidget*> expected{f.Edit1, f.Edit2, f.CheckBox1, f.Button1, f.Button2};
    EXPECT_EQ(ui::readingOrder(&f), expected);
    focus(f.Edit1);
    // Starts at 1 because Edit1, item 0, already has the focus; each leave() must land on the next
    // item of the list.
    for (int i = 1; i < expected.size(); ++i) {
        leave(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget(), expected[i]) << "step " << i;
    }
}

TEST_F(FormTest, ShowModalReturnsTheResultOfTheClosingButton)
{
    struct Case {
        const char* how;
        ui::Answer expected;
    };
    // Escape and closing the window press no button, yet both must give the same result as
    // Button2.
    for (const Case& c : {Case{"ok", ui::Answer::Ok}, Case{"cancel", ui::Answer::Cancel},
                          Case{"escape", ui::Answer::Cancel}, Case{"close", ui::Answer::Cancel}}) {
        Tf_mal f;
        const QString how = QString::fromLatin1(c.how);
        // Queued before showModal(), which blocks until the dialog closes; the timer fires inside
        // its event loop. Without it nothing would ever close the dialog.
        QTimer::singleShot(0, &f, [&] {
            showActive(&f);
            if (how == QLatin1String("ok"))
                click(f.Button1);
            else if (how == QLatin1String("cancel"))
                click(f.Button2);
            else if (how == QLatin1String("escape"))
                pressKey(nullptr, Qt::Key_Escape);
            else
                f.close();
        });
        EXPECT_EQ(f.showModal(), c.expected) << c.how;
        EXPECT_FALSE(f.isVisible());
    }
}

TEST_F(FormTest, EnterClicksTheFocusedOrDefaultButtonAndEscCancels)
{
    struct Case {
        const char* what;
        // Takes the form as a parameter because the table is built before any form exists.
        std::function<void(Tf_izbor&)> keys;
        ui::Answer expected;   // None: the dialog stays open
    };
    const Case cases[] = {
        {"Enter in an edit", [](Tf_izbor& f) { pressKey(f.Edit1, Qt::Key_Return); }, ui::Answer::Ok},
        {"keypad Enter in an edit", [](Tf_izbor& f) { pressKey(f.Edit1, Qt::Key_Enter, Qt::KeypadModifier); },
         ui::Answer::Ok},
        {"Enter in a closed list", [](Tf_izbor& f) { focus(f.ComboBox1); pressKey(f.ComboBox1, Qt::Key_Return); },
         ui::Answer::Ok},
        {"Enter on another button", [](Tf_izbor& f) { focus(f.Button2); pressKey(f.Button2, Qt::Key_Return); },
         ui::Answer::Cancel},
        {"Enter, default button disabled",
         [](Tf_izbor& f) { f.Button1->setEnabled(false); pressKey(f.Edit1, Qt::Key_Return); }, ui::Answer::None},
        {"Enter, no default button",
         [](Tf_izbor& f) { f.Button1->setDefault(false); pressKey(f.Edit1, Qt::Key_Return); }, ui::Answer::None},
        {"Ctrl+Enter", [](Tf_izbor& f) { pressKey(f.Edit1, Qt::Key_Return, Qt::ControlModifier); }, ui::Answer::None},
        {"Esc in an edit", [](Tf_izbor& f) { pressKey(f.Edit1, Qt::Key_Escape); }, ui::Answer::Cancel},
        {"Esc sent to the form itself", [](Tf_izbor& f) { pressKey(&f, Qt::Key_Escape); }, ui::Answer::Cancel},
        {"Esc in an open list",
         [](Tf_izbor& f) {
             focus(f.ComboBox1);
             f.ComboBox1->showPopup();
             // The list must be up before Esc is sent, or the key would cancel the dialog instead
             // of closing the list.
             processEvents();
             pressKey(nullptr, Qt::Key_Escape);
             EXPECT_FALSE(f.ComboBox1->view()->isVisible());
         },
         ui::Answer::None},
    };
    for (const Case& c : cases) {
        // A new form for each case, as some cases disable the default button or take its role
        // away.
        Tf_izbor f;
        focus(f.Edit1);
        c.keys(f);
        EXPECT_EQ(f.modalResult(), c.expected) << c.what;
        // A result other than None also hides the dialog: Ctrl+Enter leaves None and a visible
        // form, Esc in an edit gives Cancel and a hidden one.
        EXPECT_EQ(f.isVisible(), c.expected == ui::Answer::None) << c.what;
    }
}

TEST_F(FormTest, CloseQueryCanKeepTheFormOpen)
{
    Tf_mal f;
    f.refuseClose = true;
    showActive(&f);
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    // The same form is closed again, which shows that a refusal does not block later attempts.
    f.refuseClose = false;
    EXPECT_TRUE(f.close());
}

TEST_F(FormTest, ActivationAndShowReachTheForm)
{
    // Must come before the form is shown, because FormShow opens a query on this table.
    Tf_proba::createTable();
    Tf_proba f;
    EXPECT_FALSE(f.Qstavki->isActive());
    showActive(&f);
    EXPECT_TRUE(f.Qstavki->isActive());   // FormShow opened it
    EXPECT_GE(f.activations, 1);
}

TEST_F(FormTest, FormOwnerFreesInReverseOrderAndClearsGlobals)
{
    // Static because a local class cannot use the automatic variables of its function. It
    // therefore keeps its content when the test is repeated, hence the clear().
    static QStringList freed;
    freed.clear();
    struct Tracked : QObject {
        ~Tracked() override { freed << objectName(); }
    };
    // Declared outside the block, since the owner sets these pointers back to null when it is
    // destroyed and they must still exist then.
    Tracked* A = nullptr;
    Tracked* B = nullptr;
    {
        ui::FormOwner owner;
        owner.create(A, "A");
        owner.create(B, "B");
        ASSERT_NE(A, nullptr);
        EXPECT_EQ(B->objectName(), QStringLiteral("B"));
        EXPECT_EQ(owner.objects().size(), 2u);
    }
    // B was created last and goes first, so an object can rely on those created before it until
    // its own end.
    EXPECT_EQ(freed, (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(A, nullptr);
    EXPECT_EQ(B, nullptr);
}

// ---- the scripted dialogs themselves

TEST(ScriptedDialogsTest, AnswersFromTheQueueAndRecordsTranslatedTexts)
{
    // These tests have no fixture, so the scope that supplies the scripted dialogs is made by
    // hand.
    UiScope scope;
    ui::Dialogs::translate = [](const QString& t) { return t == QStringLiteral("Да?") ? QStringLiteral("Yes?") : t; };
    // Answers are used up in the order queued. The expected fragment is the English "Yes", so it
    // is compared with the translated question.
    scope.dialogs().expectQuestion(ui::Answer::No, QStringLiteral("Yes")).expectInput(QStringLiteral("5")).expectMessage();
    EXPECT_EQ(ui::dialogs().question(QStringLiteral("Да?")), ui::Answer::No);
    EXPECT_EQ(ui::dialogs().input(QStringLiteral("Број"), QStringLiteral("Колку?")), std::optional<QString>(QStringLiteral("5")));
    ui::dialogs().message(QStringLiteral("Готово"));
    ui::Dialogs::translate = nullptr;
    // An input is recorded as its title and prompt joined by a line break.
    EXPECT_EQ(scope.dialogs().texts(),
              (QStringList{QStringLiteral("Yes?"), QStringLiteral("Број\nКолку?"), QStringLiteral("Готово")}));
}

TEST(ScriptedDialogsTest, AnUnexpectedDialogFailsTheTest)
{
    // The macro passes only if the block yields exactly one failure with this text. The unexpected
    // question must therefore still return No, or the inner check would add a second failure.
    EXPECT_NONFATAL_FAILURE(
        {
            UiScope scope;
            EXPECT_EQ(ui::dialogs().question(QStringLiteral("Бриши?")), ui::Answer::No);
        },
        "unexpected question: Бриши?");
    // The wrong dialog has to use up the queued question; a leftover entry would be reported as
    // well and make two failures.
    EXPECT_NONFATAL_FAILURE(
        {
            UiScope scope;
            scope.dialogs().expectQuestion(ui::Answer::Yes);
            ui::dialogs().message(QStringLiteral("Порака"));
        },
        "expected a question, got a message");
    // The inner braces end the scope within the statement, so the complaint about the unused entry
    // is raised where the macro can catch it.
    EXPECT_NONFATAL_FAILURE({ UiScope scope; scope.dialogs().expectMessage(); }, "never appeared");
}

TEST(ProgressTest, TellsTheStepsAndStopsWhenTheOperatorCancels)
{
    QWidget window;
    window.show();
    ui::Dialogs::translate = [](const QString& t) { return t == QStringLiteral("Страна %1 од %2") ? QStringLiteral("Page %1 of %2") : t; };
    ui::Progress progress(&window, QStringLiteral("PDF"), QStringLiteral("Страна %1 од %2"));
    // Cleared before the first step, yet the labels below are English: the pattern is translated
    // once, when the box is built.
    ui::Dialogs::translate = nullptr;
    auto* box = window.findChild<QProgressDialog*>(QStringLiteral("Progress"));
    ASSERT_NE(box, nullptr);

    // A total of 0 means the number of pages is not known, and the label shows a question mark for
    // it.
    EXPECT_TRUE(progress.step(3, 0));
    EXPECT_EQ(box->labelText(), QStringLiteral("Page 3 of ?"));
    EXPECT_TRUE(progress.step(4, 10));
    EXPECT_EQ(box->labelText(), QStringLiteral("Page 4 of 10"));
    EXPECT_EQ(box->value(), 4);
    EXPECT_FALSE(progress.cancelled());

    box->cancel();
    // The cancel is reported by the next step(), whose false result tells the working loop to
    // stop.
    EXPECT_FALSE(progress.step(5, 10));
    EXPECT_TRUE(progress.cancelled());

    // A window closed while its work runs ends the work, and the box goes with it.
    auto* closing = new QWidget;
    ui::Progress orphan(closing, QStringLiteral("PDF"), QStringLiteral("Страна %1 од %2"));
    EXPECT_TRUE(orphan.step(1, 2));
    // Deleting the window deletes its child box, while orphan itself lives on. The next step()
    // must notice this and return false.
    delete closing;
    EXPECT_FALSE(orphan.step(2, 2));
}

} // namespace
} // namespace kovra::test
