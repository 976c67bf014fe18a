// The installation settings file: any content loads, and saving it back
// (with one value changed) keeps every other key's value and stays readable
// by its owner only.

#include "fuzz.h"

#include "core/settings.h"

#include <QFile>

using namespace kovra::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content = kovra::fuzz::bytes(data, size);
    const QString path = kovra::fuzz::inputFile(content, QStringLiteral(".conf"));
    // The keys the program reads, and every "key =" of the file.
    QStringList keys{"db.host", "db.port", "db.socket", "db.name", "db.user", "db.password", "smtp.tls", "outbox.dir"};
    for (const QString& line : QString::fromUtf8(content).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            keys << line.left(eq).trimmed();
    }
    Settings before;
    before.setPath(path);
    before.dbPort();
    before.smtpTls();
    before.setValue(QStringLiteral("fuzz.changed"), QStringLiteral("нова вредност"));
    before.save();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    FUZZ_CHECK(!(QFile::permissions(path) & others));

    Settings after;
    after.setPath(path);
    FUZZ_CHECK(after.value(QStringLiteral("fuzz.changed")) == QStringLiteral("нова вредност"));
    for (const QString& key : std::as_const(keys))
        if (!key.isEmpty() && key != u"fuzz.changed")
            FUZZ_CHECK(after.value(key) == before.value(key));
    return 0;
}
