/*
 * Defines the fixed-asset queries and ties them to the session and to each other. Each group row
 * leads the list of its active assets, and the asset row leads its movements. Callbacks registered
 * with the shell's activation supply knig, client and godina, so those values are not set by hand
 * elsewhere in the class. openAsset adds the one parameter they leave out, the asset's kod, and
 * expects knig and client to be in place by then.
 */
#include "hr_assets/dm3_assets.h"

#include "data/fields.h"
#include "data/sql.h"
#include "ledger/posting/scheme.h"
#include "shell/dm1shell.h"

namespace kovra::hr_assets {

using data::Dataset;
using data::F;
using data::FieldType;
using data::Query;
using data::Session;

namespace {

// Both constants are complete order by clauses, since replaceOrderBy exchanges one for the other
// in Qosn_lista. In the second, kod settles the order of assets with the same zbirno.
const QString ByCode = QStringLiteral("order by kod");
const QString ByName = QStringLiteral("order by zbirno, kod");

} // namespace

Dm3Assets::Dm3Assets(data::Connection& conn, shell::Dm1Shell& shell) : m_shell(shell)
{
    Qosn_dok.setObjectName(QStringLiteral("Qosn_dok"));
    Qosn_dok.setSql(QStringLiteral("select * from osn_dok order by red"));

    Qosn_mesto.setObjectName(QStringLiteral("Qosn_mesto"));
    Qosn_mesto.setSql(QStringList{QStringLiteral("select * from osn_mesto"),
                                  QStringLiteral("where (knig=:knig) and (client=:client)"),
                                  QStringLiteral("order by mesto")});

    Qkolkuosn.setObjectName(QStringLiteral("Qkolkuosn"));
    // Grouping gives no row at all for a group without active assets, so the kolku lookup of
    // Qosn_grupi finds no match there rather than a 0.
    Qkolkuosn.setSql(QStringList{QStringLiteral("select grupa, count(*) as kolku from osn_maticna"),
                                 QStringLiteral("where (knig=:knig) and (client=:client) and (aktivno=1)"),
                                 QStringLiteral("group by grupa")});

    Qosn_grupi.setObjectName(QStringLiteral("Qosn_grupi"));
    Qosn_grupi.setSql(QStringList{QStringLiteral("select * from osn_grupi"), QStringLiteral("where (knig=:knig)"),
                                  QStringLiteral("order by grupa")});
    // The groups are selected by knig alone, so client is computed from the shell's scope for each
    // row. grupa_opis2 joins code and description: grupa 01 with the description Land reads "01 -
    // Land".
    Qosn_grupi.addCalculatedField(QStringLiteral("client"), FieldType::Integer);
    Qosn_grupi.addCalculatedField(QStringLiteral("grupa_opis2"), FieldType::String, 90);
    Qosn_grupi.addLookupField(QStringLiteral("kolku"), FieldType::Integer, 0, QStringLiteral("grupa"), &Qkolkuosn,
                              QStringLiteral("grupa"), QStringLiteral("kolku"));
    Qosn_grupi.onCalcFields = [this](Dataset& ds) {
        F(ds, "client")->setAsInteger(m_shell.scope().client);
        F(ds, "grupa_opis2")->setAsString(F(ds, "grupa")->asString() + QStringLiteral(" - ")
                                          + F(ds, "grupa_opis")->asString());
    };

    Qosn_grupi0.setObjectName(QStringLiteral("Qosn_grupi0"));
    Qosn_grupi0.setSql(QStringList{QStringLiteral("select * from osn_grupi"), QStringLiteral("where (knig=:knig0)"),
                                   QStringLiteral("order by grupa")});
    // The parameter is called knig0 and is set once here. The query is left out of the activation
    // callbacks below, so a change of session does not move it off the template tenant.
    Qosn_grupi0.setParam(QStringLiteral("knig0"), ledger::SchemeStore::templateTenant());

    // :grupa follows the current group; the client's option rediabc orders
    // the list by the search key.
    Qosn_lista.setObjectName(QStringLiteral("Qosn_lista"));
    Qosn_lista.setSql(QStringList{
        QStringLiteral("select idosn_maticna, kod, inv_broj, os_opis, knvrednost, stapka from osn_maticna"),
        QStringLiteral("where (knig=:knig) and (client=:client) and (grupa=:grupa) and (aktivno=1)"), ByCode});
    Qosn_lista.setMasterSource(&DQosn_grupi);

    Qosn_maticna.setObjectName(QStringLiteral("Qosn_maticna"));
    Qosn_maticna.setSql(QStringList{QStringLiteral("select * from osn_maticna"),
                                    QStringLiteral("where (knig=:knig) and (client=:client) and (kod=:kod)")});
    Qosn_maticna.addDataField(QStringLiteral("data_nab"), FieldType::Date)->setDisplayFormat(QStringLiteral("dd-MM-yy"));

    Qosn_promet.setObjectName(QStringLiteral("Qosn_promet"));
    Qosn_promet.setSql(QStringList{QStringLiteral("select * from osn_promet"),
                                   QStringLiteral("where (knig=:knig) and (client=:client) and (kod=:kod)"),
                                   QStringLiteral("order by data, dok, idosn_promet")});
    // :kod comes from the asset row, so the movements are those of whatever asset Qosn_maticna
    // holds.
    Qosn_promet.setMasterSource(&DQosn_maticna);
    Qosn_promet.addDataField(QStringLiteral("data"), FieldType::Date)->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    Qosn_promet.addLookupField(QStringLiteral("opis_dok"), FieldType::String, 30, QStringLiteral("dok"), &Qosn_dok,
                               QStringLiteral("dok"), QStringLiteral("opis_dok"));
    Qosn_promet.addLookupField(QStringLiteral("mat"), FieldType::Integer, 0, QStringLiteral("dok"), &Qosn_dok,
                               QStringLiteral("dok"), QStringLiteral("mat"));
    // mesto1 and mesto2 are two keys into the same list of places, which is why two lookups share
    // Qosn_mesto.
    Qosn_promet.addLookupField(QStringLiteral("imemesto1"), FieldType::String, 20, QStringLiteral("mesto1"), &Qosn_mesto,
                               QStringLiteral("mesto"), QStringLiteral("ime_mesto"));
    Qosn_promet.addLookupField(QStringLiteral("imemesto2"), FieldType::String, 20, QStringLiteral("mesto2"), &Qosn_mesto,
                               QStringLiteral("mesto"), QStringLiteral("ime_mesto"));

    Qosnposl.setObjectName(QStringLiteral("Qosnposl"));
    // An aggregate without group by returns one row even for a client without assets; nkod is then
    // null.
    Qosnposl.setSql(QStringLiteral("select max(nkod) as nkod from osn_maticna where (knig=:knig) and (client=:client)"));

    Qosn_reval.setObjectName(QStringLiteral("Qosn_reval"));
    Qosn_reval.setSql(QStringList{QStringLiteral("select * from osn_reval"), QStringLiteral("where (godina=:godina)"),
                                  QStringLiteral("order by godina, mesec")});
    Qosn_reval.addDataField(QStringLiteral("procent"), FieldType::Currency)->setDisplayFormat(QStringLiteral("##0.00%"));

    for (Query* q : {&Qosn_dok, &Qosn_mesto, &Qkolkuosn, &Qosn_grupi, &Qosn_grupi0, &Qosn_lista, &Qosn_maticna,
                     &Qosn_promet, &Qosnposl, &Qosn_reval})
        q->setReadOnly(true);

    // These four queries share the same two parameters. For Qosn_maticna they are only part of the
    // key, as kod is set in openAsset.
    const auto client = [](Query& q, const Session& s) {
        q.setParam(QStringLiteral("knig"), s.knig);
        q.setParam(QStringLiteral("client"), s.client);
    };
    for (Query* q : {&Qosn_mesto, &Qkolkuosn, &Qosnposl, &Qosn_maticna})
        m_shell.activation.followDataset(q, client);
    m_shell.activation.followDataset(&Qosn_grupi, [](Query& q, const Session& s) { q.setParam(QStringLiteral("knig"), s.knig); });
    // conn is captured by reference and used at later activations, so the connection has to
    // outlive this registration. The option is read again on each run, which lets a changed
    // rediabc take effect: 1 orders by zbirno, and other values order by kod.
    m_shell.activation.followDataset(&Qosn_lista, [&conn](Query& q, const Session& s) {
        q.setParam(QStringLiteral("client"), s.client);
        const bool byName = conn.scalar(data::Sql("select rediabc from clients where (knig=?) and (client=?)",
                                                  {s.knig, s.client}))
                                .toInt()
                            == 1;
        q.replaceOrderBy(byName ? ByName : ByCode);
    });
    m_shell.activation.followDataset(&Qosn_reval,
                                     [](Query& q, const Session& s) { q.setParam(QStringLiteral("godina"), s.godina); });
}

void Dm3Assets::openAsset(const QString& kod)
{
    // The asset is opened before its movements because they take their key from its row. Closing
    // Qosn_promet first drops the movements of the previous asset.
    Qosn_maticna.close();
    Qosn_maticna.setParam(QStringLiteral("kod"), kod);
    Qosn_maticna.open();
    Qosn_promet.close();
    Qosn_promet.open();
}

} // namespace kovra::hr_assets
