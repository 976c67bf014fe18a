#include "loopback_servers.h"

#include "core/errors.h"
#include "office/desktop.h"
#include "office/filenames.h"
#include "office/http.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kovra::office;

TEST(FileNames, SanitisedNames)
{
    struct Case
    {
        QString in;
        QString out;
    };
    // Separators turn into underscores and leading dots are dropped: "../../etc/passwd" becomes
    // ".._.._etc_passwd" and then "_.._etc_passwd". CON is a reserved device name on Windows even
    // with an extension, hence the underscore before it.
    const QList<Case> cases = {
        {QStringLiteral("Kovra_Nalog_12.xls"), QStringLiteral("Kovra_Nalog_12.xls")},
        {QStringLiteral("  Bruto Bilans.xls  "), QStringLiteral("Bruto Bilans.xls")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("_.._etc_passwd")},
        {QStringLiteral("..\\..\\win.ini"), QStringLiteral("_.._win.ini")},
        {QStringLiteral("a:b*c?d\"e<f>g|h"), QStringLiteral("a_b_c_d_e_f_g_h")},
        {QStringLiteral("tab\there\nnow"), QStringLiteral("tab_here_now")},
        {QStringLiteral("trailing dots..."), QStringLiteral("trailing dots")},
        {QStringLiteral(".hidden"), QStringLiteral("hidden")},
        {QStringLiteral("CON.txt"), QStringLiteral("_CON.txt")},
        {QStringLiteral("Фактура 5/2024"), QStringLiteral("Фактура 5_2024")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeFileName(c.in), c.out) << qPrintable(c.in);
    // Nothing is left of these names once spaces and dots are gone, and an error is expected
    // instead of an empty name.
    for (const QString& empty : {QString(), QStringLiteral("  "), QStringLiteral(".."), QStringLiteral(". .")})
        EXPECT_THROW(safeFileName(empty), kovra::core::KovraError) << qPrintable(empty);
}

TEST(FileNames, PathStaysUnderItsFolder)
{
    QTemporaryDir dir;
    // Resolves symbolic links in the temporary path, since the comparison below is between plain
    // strings.
    const QString base = QDir(dir.path()).canonicalPath();
    for (const QString& name : {QStringLiteral("../outside.txt"), QStringLiteral("/etc/passwd"), QStringLiteral("sub/../../x"),
                                QStringLiteral("..\\..\\x"), QStringLiteral("a/b/c")}) {
        const QString path = pathUnder(base, name);
        // absolutePath() is the folder part, so equality means the whole name became one file
        // directly in the base. Even the harmless "a/b/c" must not lead into subfolders.
        EXPECT_EQ(QFileInfo(path).absolutePath(), base) << qPrintable(name);
    }
    EXPECT_THROW(pathUnder(QString(), QStringLiteral("x")), kovra::core::KovraError);
}

TEST(Desktop, ProgramsStartOnlyFromAbsolutePathsWithArguments)
{
    SystemDesktop desktop;
    // Refused although a shell would find "sh" through PATH.
    EXPECT_THROW(desktop.startProgram(QStringLiteral("sh"), {}), kovra::core::FileError);
    EXPECT_THROW(desktop.startProgram(QStringLiteral("/nonexistent/program"), {}), kovra::core::FileError);
    // Arguments arrive as given, never through a shell.
    EXPECT_EQ(desktop.startProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}, Desktop::Wait::Yes), 3);
    // The test program exits with 0 only if it gets three separate arguments and the outer two are
    // equal. A shell would have cut the line at the semicolons.
    EXPECT_EQ(desktop.startProgram(QStringLiteral("/bin/test"), {QStringLiteral("a;b"), QStringLiteral("="), QStringLiteral("a;b")},
                                   Desktop::Wait::Yes),
              0);
}

TEST(Desktop, ReplacedInstanceSeesEveryOpen)
{
    // Declared outside the block so that it outlives the scope that installs it and can still be
    // examined afterwards.
    RecordingDesktop fake;
    {
        ScopedDesktop scope(fake);
        Desktop::instance().openFile(QStringLiteral("/tmp/x.pdf"));
        Desktop::instance().openUrl(QUrl(QStringLiteral("https://example.mk/help")));
        Desktop::instance().startProgram(QStringLiteral("/opt/esign/client"), {QStringLiteral("file.xml")}, Desktop::Wait::Yes);
    }
    EXPECT_NE(&Desktop::instance(), static_cast<Desktop*>(&fake));
    // Files and web addresses land in the same list, a file as a file URL; started programs are
    // kept apart.
    ASSERT_EQ(fake.opened.size(), 2);
    EXPECT_EQ(fake.opened.at(0), QUrl::fromLocalFile(QStringLiteral("/tmp/x.pdf")));
    ASSERT_EQ(fake.started.size(), 1);
    EXPECT_EQ(fake.started.first().arguments, QStringList{QStringLiteral("file.xml")});
}

TEST(Http, HeadAndGetOnLoopback)
{
    // Two connections, because the responder answers one request on each and then closes it.
    HttpResponder server(2, 200, "picture bytes");
    CurlHttpClient http;
    const QString base = QStringLiteral("http://127.0.0.1:%1/slike/0012.jpg").arg(server.port());
    const HttpResponse head = http.head(QUrl(base));
    EXPECT_EQ(head.status, 200);
    // The answer to HEAD still announces a length of 13 bytes, so the client must not wait for
    // them or report them.
    EXPECT_TRUE(head.body.isEmpty());
    const HttpResponse get = http.get(QUrl(base));
    EXPECT_TRUE(get.ok());
    EXPECT_EQ(get.body, QByteArray("picture bytes"));
    server.finish();
    EXPECT_EQ(server.requestLines(), (QStringList{QStringLiteral("HEAD /slike/0012.jpg HTTP/1.1"),
                                                  QStringLiteral("GET /slike/0012.jpg HTTP/1.1")}));
}

TEST(Http, MissingAndRefused)
{
    HttpResponder server(1, 404, "no");
    CurlHttpClient http;
    EXPECT_EQ(http.head(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(server.port()))).status, 404);

    int closedPort = 0;
    {
        // With no connections to serve, the thread ends at once. Leaving the block closes the
        // listener, which gives a port where nobody answers.
        HttpResponder gone(0, 200, {});
        closedPort = gone.port();
    }
    const HttpResponse none = http.head(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort)));
    // A failed connection is reported as status 0 with an error text, while a scheme other than
    // HTTP, as below, throws.
    EXPECT_EQ(none.status, 0);
    EXPECT_FALSE(none.error.isEmpty());

    EXPECT_THROW(http.get(QUrl(QStringLiteral("file:///etc/passwd"))), kovra::core::KovraError);
    EXPECT_THROW(http.get(QUrl(QStringLiteral("ftp://127.0.0.1/x"))), kovra::core::KovraError);
}
