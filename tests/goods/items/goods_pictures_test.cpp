// Item pictures: whether a web picture is there, asked without blocking the
// window, and the files tried for a picture.

#include "core/settings.h"
#include "goods/items/pictures.h"
#include "office/http.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

namespace kovra::goods {
namespace {

// Answers "/ok" with 200 and "/missing" with 404; "/silent" gets no answer.
class PictureServer : public QObject {
public:
    PictureServer()
    {
        // With no port given, the system picks a free one, so parallel runs do not collide;
        // address() reads it back afterwards.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the queue is
            // drained until it returns null.
            while (QTcpSocket* s = server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                    // The path is matched with a space on both sides, as it stands in the request
                    // line. A path that matches neither branch is read and left open without a
                    // reply, so the client must give up by itself. A HEAD for "/ok" gets the same
                    // Content-Length of 3 as a GET, but no body.
                    const QByteArray request = s->readAll();
                    if (request.contains(" /ok "))
                        s->write(QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\n")
                                 + (request.startsWith("GET") ? "abc" : ""));
                    else if (request.contains(" /missing "))
                        s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                });
            }
        });
    }
    QString address(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(QLatin1String(path));
    }
    QTcpServer server;
};

// The answer handed back to the window's thread; the server keeps serving
// on this thread meanwhile.
bool askLater(const QString& address)
{
    QEventLoop loop;
    // Stays empty until the callback runs, which keeps "no answer came" apart from the answer
    // false.
    std::optional<bool> answer;
    QObject context;
    resourceExistsLater(address, &context, [&](bool exists) {
        answer = exists;
        loop.quit();
    });
    // Ends the wait after 20 seconds if the callback never comes; without it the test would hang
    // in exec().
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(answer.has_value()) << address.toStdString();
    return answer.value_or(false);
}

// Works like askLater, but an empty result can mean either that the callback brought no bytes or
// that the 20 seconds ran out.
QByteArray fetchLater(const QString& address)
{
    QEventLoop loop;
    QByteArray bytes;
    QObject context;
    fetchPictureLater(address, &context, [&](const QByteArray& b) {
        bytes = b;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return bytes;
}

TEST(ItemPictures, WebPictureIsThereOnlyWhenHeadAnswers200)
{
    PictureServer server;
    office::CurlHttpClient client(office::CurlHttpClient::Limits{500, 1000, 1024});
    // Declared after the client, so it is destroyed before the client it refers to.
    office::ScopedHttpClient scoped(client);
    struct Case {
        const char* path;
        bool exists;
    };
    // "/silent" must end in a real false: askLater also fails when no answer arrives, so the
    // client's own limits have to run out well before the 20 seconds.
    for (const Case& c : {Case{"/ok", true}, {"/missing", false}, {"/silent", false}})
        EXPECT_EQ(askLater(server.address(c.path)), c.exists) << c.path;
    EXPECT_EQ(fetchLater(server.address("/ok")), QByteArray("abc"));
    EXPECT_EQ(fetchLater(server.address("/missing")), QByteArray());
    // The blocking form is asked directly here; an address that is not http or https must give
    // false, even where the path names an existing local file.
    EXPECT_FALSE(resourceExists(QStringLiteral("ftp://127.0.0.1/x.png")));
    EXPECT_FALSE(resourceExists(QStringLiteral("file:///etc/passwd")));
}

TEST(ItemPictures, FilesTriedInOrderInsideTheImagesFolder)
{
    core::Settings::instance().setValue(QStringLiteral("folders.images"), QStringLiteral("/srv/slike"));
    // The given path comes first as it stands, then with each extension, and only then the item
    // code in the images folder. In the loop below the path is empty and may add no entries, since
    // every name must begin with the folder.
    EXPECT_EQ(pictureFiles(QStringLiteral("/p/a"), QStringLiteral("A1")),
              (QStringList{"/p/a", "/p/a.png", "/p/a.jpg", "/p/a.jpeg", "/srv/slike/A1.png", "/srv/slike/A1.jpg",
                           "/srv/slike/A1.jpeg"}));
    // A code cannot lead out of the folder.
    for (const QString& f : pictureFiles(QString(), QStringLiteral("../../etc/x")))
        EXPECT_TRUE(f.startsWith(QStringLiteral("/srv/slike/"))) << f.toStdString();
    EXPECT_TRUE(isWebAddress(QStringLiteral("https://x/y.png")));
    // The drive letter and colon look like a URL scheme, yet this is a local path.
    EXPECT_FALSE(isWebAddress(QStringLiteral("c:\\kovra\\images\\a")));
}

} // namespace
} // namespace kovra::goods
