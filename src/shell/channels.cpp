/*
 * Builds the channel rows from the settings and the date it is given, reading the settings anew on
 * each call. chosenVendorAddress turns the chooser's label into an address, and channelRows takes
 * an address as `chosen` and places it in the rows.
 */
#include "shell/channels.h"

#include "core/settings.h"

#include <QRandomGenerator>

namespace kovra::shell {

namespace {

QString setting(const QString& key, const QString& def = {})
{
    return core::Settings::instance().value(key, def);
}

QString vendorAddress(int k)
{
    const QString prefix = setting(QStringLiteral("channel.vendor.prefix"));
    bool ok = false;
    const int first = setting(QStringLiteral("channel.vendor.firstHost")).toInt(&ok);
    if (prefix.isEmpty() || !ok)
        return {};
    // Host numbers count up from firstHost: with firstHost 10, k = 3 gives host 12.
    return prefix + QString::number(first + k - 1);
}

QString label(int server)
{
    return setting(QStringLiteral("channel.vendorName"), QStringLiteral("Kovra")) + u' ' + QString::number(server);
}

// The rules' switch-over dates are the defaults; an installation may move them.
QDate since(int server)
{
    static const char* defaults[] = {"", "20-10-2024", "15-09-2024", "17-06-2024"};
    // The default is looked up even when the setting exists, so server must lie within 0..3.
    const QString text = setting(QStringLiteral("channel.%1.since").arg(server), QLatin1String(defaults[server]));
    return QDate::fromString(text, QStringLiteral("dd-MM-yyyy"));
}

} // namespace

QString chosenVendorAddress(const QString& chooserLabel, const std::function<int()>& random15)
{
    bool ok = false;
    int k = chooserLabel.trimmed().toInt(&ok);
    if (!ok)
        k = 1;
    // The upper bound of bounded is exclusive, so this draws 1..5.
    if (k == 0)
        k = random15 ? random15() : QRandomGenerator::global()->bounded(1, 6);
    // Catches labels such as 7 or -2, and a random15 result out of range.
    if (k < 1 || k > 5)
        k = 1;
    return vendorAddress(k);
}

QList<ChannelRow> channelRows(const QString& chosen, const QDate& today)
{
    QList<ChannelRow> rows;
    rows.append({0, label(0), QStringLiteral("localhost"), QStringLiteral("localhost"), 3306, QString(), 0});
    const int newPorts[] = {0, 3336, 3337, 3338};
    const int backupPorts[] = {0, 3311, 3312, 3313};
    for (int s = 1; s <= 3; ++s) {
        ChannelRow r;
        r.server = s;
        r.imeserver = label(s);
        r.dns = setting(QStringLiteral("channel.%1.dns").arg(s));
        const QDate from = since(s);
        // The switch-over day itself already counts as new. A date that cannot be parsed is
        // invalid and keeps the row on its old host and port 3306.
        if (from.isValid() && today >= from) {
            r.ip = chosen;
            r.port = newPorts[s];
        } else {
            r.ip = setting(QStringLiteral("channel.%1.host").arg(s));
            r.port = 3306;
        }
        r.bip = chosen;
        r.bport = backupPorts[s];
        rows.append(r);
    }
    rows.append({4, QStringLiteral("EDU 4"), chosen, QString(), 3331, chosen, 3331});
    rows.append({5, label(5), chosen, QString(), 3330, chosen, 3315});
    return rows;
}

} // namespace kovra::shell
