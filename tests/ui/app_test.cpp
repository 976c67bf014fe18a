#include "ui_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

QProcessEnvironment programEnv(const QString& workDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOVRA_WORKDIR"), workDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// True once the program with process id `pid` has written the lock in
// `workDir`. Read without locking: a probe that took the lock, even for a
// moment, would make a program starting at that instant end as a second one.
bool lockHeld(const QString& workDir, qint64 pid)
{
    QLockFile probe(QDir(workDir).filePath(QStringLiteral("kovra.lock")));
    qint64 owner = 0;
    QString host, app;
    return probe.getLockInfo(&owner, &host, &app) && owner == pid;
}

TEST(SingleInstance, SecondStartEndsAtOnceSilentlyWithStatusZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess first;
    first.setProcessEnvironment(programEnv(dir.path()));
    first.start(QStringLiteral(KOVRA_APP_BINARY), {});
    ASSERT_TRUE(first.waitForStarted());
    for (int i = 0; i < 300 && !lockHeld(dir.path(), first.processId()); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(lockHeld(dir.path(), first.processId())) << "the first program never took the lock";

    QProcess second;
    second.setProcessEnvironment(programEnv(dir.path()));
    second.start(QStringLiteral(KOVRA_APP_BINARY), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running) << "the first program must be left alone";

    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished();
    }
    // With the first one gone, a new start runs (and holds the lock) again.
    QProcess third;
    third.setProcessEnvironment(programEnv(dir.path()));
    third.start(QStringLiteral(KOVRA_APP_BINARY), {});
    ASSERT_TRUE(third.waitForStarted());
    for (int i = 0; i < 300 && !lockHeld(dir.path(), third.processId()) && !third.waitForFinished(0); ++i)
        QThread::msleep(50);
    EXPECT_EQ(third.state(), QProcess::Running);
    EXPECT_TRUE(lockHeld(dir.path(), third.processId()));
    third.terminate();
    if (!third.waitForFinished(10000)) {
        third.kill();
        third.waitForFinished();
    }
}

} // namespace
