#pragma once
// Connecting to the database server of another tenant's channel: the
// channel is the tenant number's first digit, its address and port come
// from the channel list (DM1.Mserveri), the account and TLS from the
// caller's settings set.

#include "data/connection.h"
#include "shell/channels.h"

#include <optional>

namespace kovra::data {
class Dataset;
}

namespace kovra::shell {

// An outside server's account from the settings set `prefix`: prefix.host
// (default `defaultHost`), .port, .socket, .name, .user, .password, .tls
// (1: refused unless encrypted) and .tls_ca. No password or user is built in.
data::ConnectionParams accountFromSettings(const QString& prefix, const QString& defaultHost, int defaultPort,
                                           const QString& defaultName);
// A host (or socket) and a user are set: without them nothing is tried.
bool accountConfigured(const data::ConnectionParams& p);

// The channel of a tenant: its number's first digit (0 for 0).
int tenantChannel(int knig);

// The rows of the channel list (DM1.Mserveri) as they stand.
QList<ChannelRow> channelList(data::Dataset& mserveri);

// conect2server: the parameters for the server of `knig`'s channel, the live
// endpoint or, with `backup`, the backup one; `account` gives user,
// password, schema, TLS and timeout. None when the channel has no address
// ("Nema konekcija").
std::optional<data::ConnectionParams> conect2server(const QList<ChannelRow>& channels, int knig, bool backup,
                                                    const data::ConnectionParams& account);

inline QString noConnectionText() { return QStringLiteral("Nema konekcija"); }
// A database error while connecting, as the program words it.
inline QString connectionErrorText(const QString& error)
{
    return QStringLiteral("Exception raised with message ") + error;
}

} // namespace kovra::shell
