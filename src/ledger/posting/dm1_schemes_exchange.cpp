/*
 * Keeps the two accounts for exchange-rate differences as scheme rows of the fixed kind "KR", told
 * apart by mag2. openExchangeAccounts must run first: it configures the query once, opens it for
 * the tenant and fills in missing rows. exchangeAccount and setExchangeAccount then work on that
 * open dataset, and while it is closed they return an empty string and false.
 */
#include "data/fields.h"
#include "data/guard.h"
#include "ledger/posting/dm1_schemes.h"

namespace kovra::ledger {

using data::Dataset;
using data::F;

namespace {

struct DefaultRow {
    const char* mag2;
    const char* konto;
    int red;
};
constexpr DefaultRow kDefaults[] = {{"N", "4710", 1}, {"P", "7710", 2}};

} // namespace

void Dm1Schemes::openExchangeAccounts(data::Connection& conn)
{
    Qkr_ak2.close();
    // The object name marks the first call; later calls skip the setup and only renew connection
    // and parameter.
    if (Qkr_ak2.objectName().isEmpty()) {
        Qkr_ak2.setObjectName(QStringLiteral("Qkr_ak2"));
        Qkr_ak2.setSql(QStringList{"select * from ak2", "where (knig=:knig) and (vidkn='KR')", "order by vidkn,red"});
        Qkr_ak2.setWriteRule([this] { return SchemeStore::writeRule(writeSession()); });
        // Both values match the where clause above, so an added row is found again after
        // reopening.
        Qkr_ak2.onNewRecord = [this](Dataset& ds) {
            F(ds, "knig")->setAsInteger(scope.knig);
            F(ds, "vidkn")->setAsString(QStringLiteral("KR"));
        };
        Qkr_ak2.beforeInsert = [this](Dataset& ds) { guardWrite(ds); };
        Qkr_ak2.beforeEdit = [this](Dataset& ds) { guardWrite(ds); };
        Qkr_ak2.beforeDelete = [this](Dataset& ds) { guardWrite(ds); };
    }
    Qkr_ak2.setConnection(&conn);
    Qkr_ak2.setParam(QStringLiteral("knig"), scope.knig);
    Qkr_ak2.open();
    for (const DefaultRow& d : kDefaults) {
        if (Qkr_ak2.locate(QStringLiteral("mag2"), QString::fromLatin1(d.mag2)))
            continue;
        Qkr_ak2.append();
        // guardWrite drops the append without a live server; there is then no new row to fill.
        if (Qkr_ak2.lastOperationAborted())
            continue;
        F(Qkr_ak2, "mag2")->setAsString(QLatin1String(d.mag2));
        F(Qkr_ak2, "konto")->setAsString(QLatin1String(d.konto));
        F(Qkr_ak2, "red")->setAsInteger(d.red);
        Qkr_ak2.post();
    }
}

QString Dm1Schemes::exchangeAccount(const QString& mag2) const
{
    if (!Qkr_ak2.isActive())
        return QString();
    const QVariant v = Qkr_ak2.lookup(QStringLiteral("mag2"), mag2, QStringLiteral("konto"));
    return v.toString();
}

// An unchanged account returns true without any write. Otherwise the field is read again after
// post, so a value that did not stay gives false. The cursor is left on the row found.
bool Dm1Schemes::setExchangeAccount(const QString& mag2, const QString& konto)
{
    if (!Qkr_ak2.isActive() || !Qkr_ak2.locate(QStringLiteral("mag2"), mag2))
        return false;
    if (F(Qkr_ak2, "konto")->asString() == konto)
        return true;
    if (!data::startEdit(Qkr_ak2))
        return false;
    F(Qkr_ak2, "konto")->setAsString(konto);
    Qkr_ak2.post();
    return F(Qkr_ak2, "konto")->asString() == konto;
}

} // namespace kovra::ledger
