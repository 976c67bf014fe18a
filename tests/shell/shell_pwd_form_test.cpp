/*
 * Drives the password form in its two modes, and the login form, by filling fields and clicking in
 * code. A change is checked by the form and stored through Operators, while a first password is
 * only handed back to the caller. Message boxes are recorded instead of shown, so the tests can
 * compare their texts and order.
 */
#include "shell/f_login.h"
#include "shell/operators.h"
#include "shell/password.h"
#include "shell_testenv.h"
#include "support/ui_harness.h"

#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::shell;

namespace {

class PwdFormTest : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        dialogs().recordMessages();
        // The cheap hash setting has to be in place before the administrator is created, since
        // that call hashes the password. The administrator comes after the wipe, which would
        // remove it.
        test::useCheapPasswordHashes();
        test::wipeTables();
        createFirstAdministrator(test::db(), 900, QStringLiteral("ADM"), QStringLiteral("Админ"), QStringLiteral("stara"));
    }
};

TEST_F(PwdFormTest, ChangeRefusesEmptyAndUnconfirmedAndStoresOnlyAHash)
{
    Operators ops(test::db(), 900);
    Tf_pwd f;
    f.startChange(ops, test::actingAs(900, QStringLiteral("ADM")), QStringLiteral("ADM"), QStringLiteral("Админ"));
    EXPECT_TRUE(f.Edit1->text().isEmpty());   // the stored password is never shown
    EXPECT_TRUE(f.Edit2->text().isEmpty());

    // Two blanks count as an empty password and give the first of the two messages checked below.
    f.Edit1->setText(QStringLiteral("  "));
    f.Button1Click();
    f.Edit1->setText(QStringLiteral("нова"));
    f.Edit2->setText(QStringLiteral("нов"));
    f.Button1Click();
    EXPECT_EQ(dialogs().messages(), (QStringList{QStringLiteral("Внеси лозинка !"), QStringLiteral("Лозинките се разликуваат !")}));
    // Neither refusal wrote anything: the old password still verifies.
    EXPECT_TRUE(password::verify(QStringLiteral("stara"), ops.storedHash(QStringLiteral("ADM"))));

    f.Edit2->setText(QStringLiteral("нова"));
    f.Edit3->setText(QStringLiteral("Админ Админовски"));
    f.Button1Click();
    EXPECT_EQ(dialogs().messages().last(), QStringLiteral("Новата лозинка е прифатена."));
    const QString stored = ops.storedHash(QStringLiteral("ADM"));
    // The password was typed as Cyrillic нова, yet Latin NOVA verifies, so script and letter case
    // make no difference. The next check looks for this Latin form in the stored text.
    EXPECT_TRUE(password::verify(QStringLiteral("NOVA"), stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("NOVA")));
    EXPECT_EQ(ops.list().at(0).userIme, QStringLiteral("Админ Админовски"));
    EXPECT_EQ(f.modalResult(), ui::Answer::Ok);
}

TEST_F(PwdFormTest, FirstPasswordIsHandedBackNotStored)
{
    Tf_pwd f;
    // This mode is given no Operators object, so the new password can only be fetched through
    // accepted().
    f.startFirstPassword(QStringLiteral("Нов"));
    f.Edit1->setText(QStringLiteral("abc"));
    f.Edit2->setText(QStringLiteral("abc"));
    f.Button1Click();
    EXPECT_EQ(f.accepted(), QStringLiteral("abc"));
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST(LoginForm, ListsOperatorsAndAnswersTheChoice)
{
    Tf_login f;
    // The second argument selects the operator shown at first, so the answer is B2 although A1
    // heads the list.
    f.setOperators({{QStringLiteral("A1"), QStringLiteral("Ана")}, {QStringLiteral("B2"), QStringLiteral("Бојан")}},
                   QStringLiteral("B2"));
    f.Edit1->setText(QStringLiteral("x"));
    const auto a = f.answer();
    EXPECT_EQ(a.userId, QStringLiteral("B2"));
    EXPECT_EQ(a.password, QStringLiteral("x"));
    EXPECT_EQ(f.Edit1->echoMode(), QLineEdit::Password);
}

} // namespace
