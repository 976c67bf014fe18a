/*
 * Checks the hashing of tenant passwords and the bootstrap that creates the first tenant. The
 * bootstrap writes a row to the database and a Kovra.ini to the work folder; the test then reads
 * both back and lets the main window connect with them. A refused password must leave neither of
 * the two behind.
 */
#include "shell_fixture.h"

#include "shell/inifile.h"

#include <QDir>
#include <QFile>

using namespace kovra;
using namespace kovra::test;

TEST(TenantPassword, HashIsSaltedAndChecked)
{
    const QString a = shell::hashTenantPassword(QStringLiteral("Тајна"));
    const QString b = shell::hashTenantPassword(QStringLiteral("Тајна"));
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains(QStringLiteral("Тајна")));
    EXPECT_TRUE(shell::verifyTenantPassword(a, QStringLiteral("Тајна")));
    // Case matters here: "Тајна" and "тајна" are different tenant passwords.
    EXPECT_FALSE(shell::verifyTenantPassword(a, QStringLiteral("тајна")));
    EXPECT_FALSE(shell::verifyTenantPassword(a, QString()));
    EXPECT_FALSE(shell::verifyTenantPassword(QString(), QStringLiteral("Тајна")));
    // A blank password never passes, even against its own hash.
    EXPECT_FALSE(shell::verifyTenantPassword(shell::hashTenantPassword(QStringLiteral("  ")), QStringLiteral("  ")));
}

class BootstrapTest : public ShellTest {};

TEST_F(BootstrapTest, FirstTenantCanConnect)
{
    Scenario(db()).year(2024);
    shell::bootstrapFirstTenant(db(), 1, QStringLiteral("Прво биро"), QStringLiteral("Лозинка-1"), workDir.path());
    const QString ini = QDir(workDir.path()).filePath(QStringLiteral("Kovra.ini"));
    const shell::IniRead r = shell::readIniFile(ini);
    ASSERT_TRUE(r.valid());
    EXPECT_EQ(r.values.knig0, QStringLiteral("1"));
    EXPECT_EQ(r.values.serverno, 0);
    // The mask keeps just the read bits of group and others, so the check fails if either is set.
    EXPECT_EQ(QFile::permissions(ini) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    EXPECT_NE(newConnection()->scalar(QStringLiteral("SELECT pwd FROM knig WHERE knig = 1")).toString(),
              QStringLiteral("Лозинка-1"));

    glaven0->directconect = true;
    // Calls the timer's handler directly, so the connection runs at once without waiting for a
    // tick.
    glaven0->Timer1Timer();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_EQ(glaven0->windowTitle(), QStringLiteral("Kovra Прво биро"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM comp WHERE knig = 1")), 1);
}

TEST_F(BootstrapTest, BlankOrOverlongPasswordWritesNothing)
{
    EXPECT_THROW(shell::bootstrapFirstTenant(db(), 1, QStringLiteral("x"), QStringLiteral(" "), workDir.path()),
                 core::KovraError);
    // 21 characters are already too many, and the check must come before anything is written, as
    // the two expectations below show.
    EXPECT_THROW(shell::bootstrapFirstTenant(db(), 1, QStringLiteral("x"), QStringLiteral("y").repeated(21),
                                             workDir.path()),
                 core::KovraError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM knig")), 0);
    EXPECT_FALSE(QFile::exists(QDir(workDir.path()).filePath(QStringLiteral("Kovra.ini"))));
}
