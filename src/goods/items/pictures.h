#pragma once
// Item pictures: a web address (holding "//") is shown when a HEAD request
// for it answers 200; anything else is a file, tried with the picture
// extensions and then in the images folder (setting folders.images).

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::goods {

// True when a HEAD request for the address answers with status 200; any
// failure (no answer, another status, an address that is not http or
// https) gives false. Blocks for at most the HTTP client's timeouts, so the
// windows call resourceExistsLater.
bool resourceExists(const QString& address);
// Asks on a worker thread and hands the answer to `done` on `context`'s
// thread; nothing is handed over once `context` is gone.
void resourceExistsLater(const QString& address, QObject* context, std::function<void(bool)> done);

// The picture's bytes by a GET on a worker thread, handed to `done` on
// `context`'s thread; empty unless the answer was 200.
void fetchPictureLater(const QString& address, QObject* context, std::function<void(QByteArray)> done);

bool isWebAddress(const QString& url);
// The images folder: the setting folders.images, default "images" in the
// working folder.
QString imagesFolder();
// The files tried for a picture, in order: url, url + .png, .jpg, .jpeg,
// then the item's code with those extensions in the images folder.
QStringList pictureFiles(const QString& url, const QString& itemno);

} // namespace kovra::goods
