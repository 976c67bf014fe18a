/*
 * Works out connection parameters only; no connection is opened here. channelList copies the
 * channel dataset into plain rows, accountFromSettings supplies the login and TLS part, and
 * conect2server picks the row whose number equals tenantChannel's digit and lays its address over
 * a copy of the account.
 */
#include "shell/channelconnect.h"

#include "core/settings.h"
#include "data/dataset.h"

namespace kovra::shell {

data::ConnectionParams accountFromSettings(const QString& prefix, const QString& defaultHost, int defaultPort,
                                           const QString& defaultName)
{
    const auto& s = core::Settings::instance();
    auto key = [&prefix](const char* name) { return prefix + u'.' + QLatin1String(name); };
    data::ConnectionParams p;
    p.host = s.value(key("host"), defaultHost).trimmed();
    bool ok = false;
    const int port = s.value(key("port"), QString::number(defaultPort)).toInt(&ok);
    // Text that is not a number, zero and negative values all fall back to defaultPort.
    p.port = ok && port > 0 ? port : defaultPort;
    p.socket = s.value(key("socket")).trimmed();
    p.database = s.value(key("name"), defaultName).trimmed();
    p.user = s.value(key("user")).trimmed();
    p.password = s.value(key("password"));
    const QString tls = s.value(key("tls")).trimmed().toLower();
    p.tls = tls == QLatin1String("1") || tls == QLatin1String("true") || tls == QLatin1String("yes");
    p.tlsCa = s.value(key("tls_ca")).trimmed();
    p.connectTimeoutMs = 2000;
    p.compress = true;
    p.passwordRequired = true;
    return p;
}

bool accountConfigured(const data::ConnectionParams& p)
{
    return (!p.host.trimmed().isEmpty() || !p.socket.trimmed().isEmpty()) && !p.user.trimmed().isEmpty();
}

int tenantChannel(int knig)
{
    // abs drops the minus sign, which would otherwise be the first character: 2045 gives 2, -310
    // gives 3.
    const QString digits = QString::number(std::abs(knig));
    return digits.at(0).digitValue();
}

QList<ChannelRow> channelList(data::Dataset& mserveri)
{
    QList<ChannelRow> rows;
    if (!mserveri.isActive())
        return rows;
    // The loop moves the dataset's current row, so the position is kept and put back for whoever
    // else is using it.
    const int keep = mserveri.recNo();
    for (mserveri.first(); !mserveri.eof(); mserveri.next()) {
        auto f = [&mserveri](const char* name) { return mserveri.fieldByName(QLatin1String(name)); };
        rows.append({f("server")->asInteger(), f("imeserver")->asString(), f("ip")->asString(), f("dns")->asString(),
                     f("port")->asInteger(), f("bip")->asString(), f("bport")->asInteger()});
    }
    if (keep > 0)
        mserveri.setRecNo(keep);
    return rows;
}

std::optional<data::ConnectionParams> conect2server(const QList<ChannelRow>& channels, int knig, bool backup,
                                                    const data::ConnectionParams& account)
{
    const int channel = tenantChannel(knig);
    for (const ChannelRow& row : channels) {
        if (row.server != channel)
            continue;
        const QString host = (backup ? row.bip : row.ip).trimmed();
        // The first matching row decides: an empty address ends the search instead of trying later
        // rows.
        if (host.isEmpty())
            return std::nullopt;
        data::ConnectionParams p = account;
        p.host = host;
        p.port = backup ? row.bport : row.port;
        // The account's socket would name a different endpoint than the host and port just set.
        p.socket.clear();
        return p;
    }
    return std::nullopt;
}

} // namespace kovra::shell
