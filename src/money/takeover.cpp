/*
 * Copies a client of another tenant into the session's partner register and bills the new partner
 * through an obligation. tenantClients reads whole rows over the other tenant's connection,
 * partnerFromClient renames their columns, and ClientTakeover writes over its own connection. The
 * firma that addPartner returns is what addObligation takes, so the partner has to be added first.
 */
#include "money/takeover.h"

#include "core/text.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/masters/firmi.h"
#include "money/obligationruns.h"

namespace kovra::money {

QList<ClientRow> tenantClients(data::Connection& other, int knig)
{
    QList<ClientRow> out;
    // An unknown tenant and a tenant without clients both give an empty list; the caller can't
    // tell them apart here.
    if (!other.scalar("select count(*) from knig where knig=?", {knig}).toInt())
        return out;
    data::ResultSet rs = other.query("select * from clients where knig=? order by client", {knig});
    while (rs.next()) {
        ClientRow row;
        // A null column keeps its name in the row with an invalid QVariant, so contains still
        // finds it.
        for (int i = 0; i < rs.columnCount(); ++i)
            row.insert(rs.columns()[size_t(i)].name, rs.isNull(i) ? QVariant() : rs.value(i));
        out << row;
    }
    return out;
}

QVariantMap partnerFromClient(const ClientRow& client)
{
    static const std::pair<const char*, const char*> kColumns[] = {
        {"cl_ime", "fir_ime"},         {"cl_mesto", "fir_mesto"},     {"cl_post", "fir_post"},
        {"cl_adresa", "fir_adresa"},   {"cl_tel1", "fir_tel1"},       {"cl_tel2", "fir_tel2"},
        {"cl_edb", "fir_edb"},         {"cl_mb", "fir_mb"},           {"cl_smetka1", "fir_smetka1"},
        {"cl_smetka2", "fir_smetka2"}, {"email", "email"},            {"upravitel", "odgovoren"},
    };
    QVariantMap p;
    // All twelve partner keys are set whatever the client holds: a missing or null column becomes
    // empty text.
    for (const auto& [from, to] : kColumns)
        p.insert(QLatin1String(to), client.value(QLatin1String(from)).toString());
    return p;
}

data::WriteRule obligationWriteRule(const data::Session& session)
{
    return data::WriteRule(session, data::Right("f02"), data::WriteScope::Any);
}

// The connection is kept by reference and must outlive this object. The session is kept by value,
// so a later change of year or rights needs a new ClientTakeover.
ClientTakeover::ClientTakeover(data::Connection& conn, data::Session session)
    : m_conn(conn), m_session(std::move(session))
{
}

TakeoverResult ClientTakeover::addPartner(const std::optional<ClientRow>& client)
{
    TakeoverResult r;
    // No client, or one with a blank name, ends here with firma 0 and no message.
    if (!client || client->value(QStringLiteral("cl_ime")).toString().trimmed().isEmpty())
        return r;
    ledger::PartnerRegister reg(m_conn, m_session);
    reg.setEditGate(true);
    reg.setEmployeeView(false);
    ledger::Partner p = partnerFromClient(*client);
    // The register's "En>Mak": its texts from Latin keyboard letters to
    // Cyrillic; e-mail, tax and registration numbers and accounts stay.
    for (const char* c : {"fir_ime", "fir_mesto", "fir_adresa", "fir_zemja", "fir_dep1", "fir_dep2", "contact"})
        if (p.contains(QLatin1String(c)))
            p.insert(QLatin1String(c), core::en_mb(p.value(QLatin1String(c)).toString()));
    if (const auto hit = reg.duplicateTaxNumber(0, p.value(QStringLiteral("fir_edb")).toString())) {
        r.message = QStringLiteral("Фирма со тој даночен број веке постои, ") + QString::number(hit->firma) + u' '
                    + hit->fir_ime;
        return r;
    }
    const ledger::PartnerResult added = reg.novaFirma(p);
    // The register's refusal is passed on only as firma 0 with an empty message. Callers should
    // judge success by firma, not by the message.
    if (!added.ok)
        return r;
    r.firma = added.firma;
    r.fir_ime = p.value(QStringLiteral("fir_ime")).toString();
    return r;
}

// The year comes from the session held here, not from the caller; month and price are handed on as
// given.
qint64 ClientTakeover::addObligation(int firma, int knig2, core::Currency price, int month)
{
    return Obligations(m_conn, m_session)
        .add(firma, {{QStringLiteral("knig2"), knig2},
                     {QStringLiteral("iznos2"), QVariant::fromValue(price)},
                     {QStringLiteral("godina"), m_session.godina},
                     {QStringLiteral("mesec"), month},
                     {QStringLiteral("gotovinski"), 0}});
}

} // namespace kovra::money
