/*
 * Checks which scratch, work and data folders are chosen and created, and which folders and file
 * names are turned down. Each test makes its own QTemporaryDir and points an environment variable
 * into it through EnvGuard before asking paths for a folder. The variables therefore have to be
 * looked up at call time, since several tests in one process set different values.
 */
#include "core/errors.h"
#include "core/paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace kovra::core;

namespace {

// Uses lstat so a symbolic link would be described itself, not its target. The mask keeps the
// setuid, setgid and sticky bits, so a stray one breaks the comparison with 0700.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// Points an environment variable elsewhere for one test.
class EnvGuard
{
public:
    // Whether the variable existed is kept apart from its value, because qgetenv returns an empty
    // array both for unset and for empty. Both are read in the initialiser list, before the body
    // overwrites the variable.
    EnvGuard(const char* name, const QString& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~EnvGuard()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Kept as a pointer without a copy, so the name must outlive the guard; string literals do.
    const char* name_;
    bool had_;
    QByteArray old_;
};

} // namespace

TEST(Paths, TempDirIsPrivate)
{
    QTemporaryDir root;
    const QString dir = root.path() + QStringLiteral("/scratch");
    EnvGuard env("KOVRA_TEMPDIR", dir);
    EXPECT_EQ(paths::tempDir(), dir);
    EXPECT_EQ(modeOf(dir), mode_t(0700));
    EXPECT_EQ(paths::tempDir(), dir); // a second call accepts its own folder
    EXPECT_EQ(paths::tempFile(QStringLiteral("report.pdf")), dir + QStringLiteral("/report.pdf"));
}

TEST(Paths, TempDirRefusesOpenOrFakeFolders)
{
    QTemporaryDir root;
    const QString open = root.path() + QStringLiteral("/open");
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0700), 0);
    // The mode given to mkdir is cut down by the umask, so chmod is what really opens the folder
    // to everyone.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    {
        EnvGuard env("KOVRA_TEMPDIR", open);
        EXPECT_THROW(paths::tempDir(), FileError);
    }
    // The target is private with mode 0700, so its permissions give no reason for refusal; the
    // link does.
    const QString target = root.path() + QStringLiteral("/target");
    ASSERT_EQ(::mkdir(QFile::encodeName(target).constData(), 0700), 0);
    const QString link = root.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(target, link));
    {
        EnvGuard env("KOVRA_TEMPDIR", link);
        EXPECT_THROW(paths::tempDir(), FileError);
    }
}

TEST(Paths, TempFileRefusesPaths)
{
    QTemporaryDir root;
    EnvGuard env("KOVRA_TEMPDIR", root.path() + QStringLiteral("/t"));
    // Only a bare file name is accepted: either kind of slash, the dot names and an empty name
    // throw, while a space is fine.
    for (const char* bad : {"../x", "..", ".", "", "a/b", "/etc/passwd", "a\\b", "x/../../y"})
        EXPECT_THROW(paths::tempFile(QString::fromLatin1(bad)), FileError) << bad;
    EXPECT_NO_THROW(paths::tempFile(QStringLiteral("izvod 2024.txt")));
}

TEST(Paths, WorkAndDataDirsAreCreated)
{
    QTemporaryDir root;
    {
        EnvGuard env("KOVRA_WORKDIR", root.path() + QStringLiteral("/work"));
        EXPECT_EQ(paths::workDir(), root.path() + QStringLiteral("/work"));
        EXPECT_TRUE(QFileInfo(root.path() + QStringLiteral("/work")).isDir());
        paths::setWorkDir(root.path() + QStringLiteral("/chosen"));
        EXPECT_EQ(paths::workDir(), root.path() + QStringLiteral("/chosen"));
        EXPECT_TRUE(QFileInfo(root.path() + QStringLiteral("/chosen")).isDir());
        // An empty path drops the chosen folder, and the environment variable decides again.
        paths::setWorkDir({});
        EXPECT_EQ(paths::workDir(), root.path() + QStringLiteral("/work"));
    }
    // The parent folder "data" does not exist yet, so the whole chain has to be created.
    EnvGuard env("KOVRA_DATADIR", root.path() + QStringLiteral("/data/kovra"));
    EXPECT_EQ(paths::dataDir(), root.path() + QStringLiteral("/data/kovra"));
    EXPECT_TRUE(QFileInfo(root.path() + QStringLiteral("/data/kovra")).isDir());
}
