/*
 * Finds the pictures of an item, either as candidate file paths or over HTTP. pictureFiles lists
 * paths in the order they should be tried, with imagesFolder as the base for those built from the
 * item's code. The two Later functions do the blocking request on the global thread pool and post
 * `done` as a queued call to the context object, so it runs in that object's thread.
 */
#include "goods/items/pictures.h"

#include "core/errors.h"
#include "core/paths.h"
#include "core/settings.h"
#include "office/filenames.h"
#include "office/http.h"

#include <QDir>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>
#include <QUrl>

namespace kovra::goods {

bool resourceExists(const QString& address)
{
    try {
        return office::HttpClient::instance().head(QUrl(address)).status == 200;
    } catch (const core::KovraError&) {
        return false;
    }
}

void resourceExistsLater(const QString& address, QObject* context, std::function<void(bool)> done)
{
    QPointer<QObject> target(context);
    QThreadPool::globalInstance()->start([address, target, done = std::move(done)] {
        const bool exists = resourceExists(address);
        if (target)
            QMetaObject::invokeMethod(target, [exists, done] { done(exists); }, Qt::QueuedConnection);
    });
}

void fetchPictureLater(const QString& address, QObject* context, std::function<void(QByteArray)> done)
{
    QPointer<QObject> target(context);
    QThreadPool::globalInstance()->start([address, target, done = std::move(done)] {
        QByteArray bytes;
        try {
            const office::HttpResponse r = office::HttpClient::instance().get(QUrl(address));
            if (r.status == 200)
                bytes = r.body;
        } catch (const core::KovraError&) {
        }
        // `done` runs after a failed request too, with the empty array, so a caller waiting for an
        // answer gets one either way.
        if (target)
            QMetaObject::invokeMethod(target, [bytes, done] { done(bytes); }, Qt::QueuedConnection);
    });
}

bool isWebAddress(const QString& url) { return url.contains(QStringLiteral("//")); }

QString imagesFolder()
{
    const QString configured = core::Settings::instance().value(QStringLiteral("folders.images")).trimmed();
    if (configured.isEmpty())
        return QDir(core::paths::workDir()).filePath(QStringLiteral("images"));
    // A relative setting is taken from the working folder; an absolute path is kept as it is.
    return QDir(core::paths::workDir()).absoluteFilePath(configured);
}

QStringList pictureFiles(const QString& url, const QString& itemno)
{
    static const QString extensions[] = {QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg")};
    QStringList files;
    if (!url.isEmpty()) {
        files << url;
        // The url may already carry its extension, so it is tried bare first: "a/b" gives a/b,
        // a/b.png, a/b.jpg, a/b.jpeg.
        for (const QString& ext : extensions)
            files << url + ext;
    }
    // The code names a file inside the images folder, never outside it.
    for (const QString& ext : extensions) {
        try {
            files << office::pathUnder(imagesFolder(), itemno + ext);
        } catch (const core::KovraError&) {
            // A refused path ends the list; candidates made from url stay in it.
            break;
        }
    }
    return files;
}

} // namespace kovra::goods
