#pragma once
// Taking over a client of another tenant as a partner: the tenant's
// clients are read from the server of its channel, one client's master
// data become a new partner of the session's group (Cyrillic letters for
// its texts), and the partner is billed monthly through a recurring
// obligation.

#include "core/currency.h"
#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"

#include <QDate>
#include <QVariantMap>

#include <optional>

namespace kovra::money {

// A client row of the other tenant (`clients`), by column name.
using ClientRow = QVariantMap;

// Qknig2 and Qclients2: the clients of `knig` when that tenant exists on
// the server, by number; none otherwise.
QList<ClientRow> tenantClients(data::Connection& other, int knig);

// The partner columns a client gives (before the Latin-to-Cyrillic step).
QVariantMap partnerFromClient(const ClientRow& client);

struct TakeoverResult {
    int firma = 0;       // the new partner, 0 when none was added
    QString fir_ime;
    QString message;     // why not (empty when added, or refused silently)
};

// The rule of an obligation's write: the outgoing documents' right f02.
data::WriteRule obligationWriteRule(const data::Session& session);

class ClientTakeover {
public:
    ClientTakeover(data::Connection& conn, data::Session session);

    // "Додај фирма": nothing without a client; a client whose tax number the
    // group already has gives the register's duplicate message.
    TakeoverResult addPartner(const std::optional<ClientRow>& client);
    // "Додај во обврски": the partner billed to tenant `knig2` at `price` for
    // the session's year and `month`. Returns the obligation's row id.
    qint64 addObligation(int firma, int knig2, core::Currency price, int month);

private:
    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::money
