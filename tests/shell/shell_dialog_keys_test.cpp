// Enter and Esc in the shell's modal dialogs, pressed as the operator does:
// the login, the password form and the connection dialog.

#include "shell/f_login.h"
#include "shell_fixture.h"

#include <QTimer>

using namespace kovra;
using namespace kovra::test;

namespace {

// Adds nothing to ShellTest; the tests rely on its fconn2, messages() and terminations.
class DialogKeysTest : public ShellTest {};

TEST_F(DialogKeysTest, LoginAcceptsWithEnterAndCancelsWithEsc)
{
    struct Case {
        const char* what;
        bool inList;   // the key goes to the operator list, else to the password
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        ui::Answer expected;
    };
    const Case cases[] = {
        {"Enter in the password", false, Qt::Key_Return, Qt::NoModifier, ui::Answer::Ok},
        {"keypad Enter in the password", false, Qt::Key_Enter, Qt::KeypadModifier, ui::Answer::Ok},
        {"Enter in the operator list", true, Qt::Key_Return, Qt::NoModifier, ui::Answer::Ok},
        {"Esc in the password", false, Qt::Key_Escape, Qt::NoModifier, ui::Answer::Cancel},
    };
    // One dialog object goes through all the cases, so showModal must also work again after an
    // earlier round was accepted.
    shell::Tf_login login;
    login.setOperators({{QStringLiteral("ADM"), QStringLiteral("Админ")}, {QStringLiteral("ANA"), QStringLiteral("Ана")}},
                       QStringLiteral("ANA"));
    for (const Case& c : cases) {
        // showModal blocks, so the key presses are queued beforehand and run once its event loop
        // turns. The references captured here stay valid because showModal returns before the
        // round ends.
        QTimer::singleShot(0, &login, [&] {
            typeInto(login.Edit1, QStringLiteral("zito"));
            QWidget* target = c.inList ? static_cast<QWidget*>(login.DBLookupComboBox2) : login.Edit1;
            focus(target);
            pressKey(target, c.key, c.modifiers);
        });
        EXPECT_EQ(login.showModal(), c.expected) << c.what;
        EXPECT_FALSE(login.isVisible()) << c.what;
        // The answer is checked after Esc too: it still holds ANA and zito, so a caller has to go
        // by the result of showModal and not by a filled answer.
        EXPECT_EQ(login.answer().userId, QStringLiteral("ANA")) << c.what;
        EXPECT_EQ(login.answer().password, QStringLiteral("zito")) << c.what;
    }
}

TEST_F(DialogKeysTest, EnterInThePasswordFormRunsItsOkButton)
{
    shell::Tf_pwd pwd;
    pwd.startFirstPassword(QStringLiteral("Нов"));
    bool openAfterMismatch = false;
    QTimer::singleShot(0, &pwd, [&] {
        typeInto(pwd.Edit1, QStringLiteral("abc"));
        typeInto(pwd.Edit2, QStringLiteral("abd"));
        pressKey(pwd.Edit2, Qt::Key_Return);
        // Recorded inside the callback, because by the time showModal returns the form is closed
        // whichever Enter closed it.
        openAfterMismatch = pwd.isVisible();
        // Emptied so that the second typing gives abc and not abdabc.
        pwd.Edit2->clear();
        typeInto(pwd.Edit2, QStringLiteral("abc"));
        pressKey(pwd.Edit2, Qt::Key_Return);
    });
    EXPECT_EQ(pwd.showModal(), ui::Answer::Ok);
    EXPECT_TRUE(openAfterMismatch);
    // Exactly one message: the mismatch abc/abd reports, the matching pair after it does not.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Лозинките се разликуваат !")});
    EXPECT_EQ(pwd.accepted(), QStringLiteral("abc"));
}

TEST_F(DialogKeysTest, ConnectionDialogIgnoresEnterAndEscEndsTheProgram)
{
    // As at start-up: not connected yet.
    db().close();
    bool openAfterEnter = false;
    QTimer::singleShot(0, fconn2.get(), [&] {
        typeInto(fconn2->Edit1, QStringLiteral("W"));
        pressKey(fconn2->Edit1, Qt::Key_Return);
        openAfterEnter = fconn2->isVisible();
        pressKey(fconn2->Edit1, Qt::Key_Escape);
    });
    EXPECT_EQ(fconn2->showModal(), ui::Answer::Cancel);
    EXPECT_TRUE(openAfterEnter);
    EXPECT_FALSE(data::Connection::main().isOpen());
    // The fixture's handler only counts the request, so the test process goes on; TearDown opens
    // the connection again.
    EXPECT_EQ(terminations, 1);
}

} // namespace
