/*
 * Gives the datasets over pdd_gi their common write setup, their starting values and the lookup of
 * a payee. A dataset is set up once with its SQL and rule; new rows then get the session's keys
 * and their gioz, and a partner number entered later fills the payee columns.
 */
#include "payrollreports/returnrows.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"

#include <QHash>

namespace kovra::payrollreports {

data::WriteRule returnWriteRule(const data::Session& s)
{
    return data::WriteRule(s, data::Right("f03"), data::WriteScope::Year);
}

void setUpReturnRows(data::Query& q, const char* name, const QStringList& sql, std::function<data::WriteRule()> rule)
{
    q.setObjectName(QLatin1String(name));
    q.setSql(sql);
    q.setUpdatingTable(QStringLiteral("pdd_gi"));
    q.setKeyFields(QStringLiteral("idpdd_gi"));
    q.setWriteRule(std::move(rule));
}

void seedReturnRow(data::Dataset& ds, const data::Session& s, int gioz)
{
    data::F(ds, "knig")->setAsInteger(s.knig);
    data::F(ds, "client")->setAsInteger(s.client);
    data::F(ds, "godina")->setAsInteger(s.godina);
    data::F(ds, "kcg")->setAsString(s.kcg());
    data::F(ds, "gioz")->setAsInteger(gioz);
}

void fillPayee(data::Field& sfirma, data::Connection& conn, const data::Session& s,
               std::initializer_list<const char*> columns)
{
    // Zero or a negative number means no partner: the payee columns keep what they hold.
    if (sfirma.asInteger() <= 0)
        return;
    data::ResultSet rs = conn.query(data::Sql(
        "select fir_edb, fir_ime, fir_adresa, fir_mesto, fir_smetka1 from firmi where kn_fgr=? and firma=?",
        {s.kn_fgr(), sfirma.asInteger()}));
    if (!rs.next())
        return;
    // Address and place share 40 characters: a 35-character address leaves room for the space and
    // 4 characters of the place.
    const QHash<QString, QString> payee{{QStringLiteral("embg"), rs.text(0).left(18)},
                                        {QStringLiteral("imeprez"), rs.text(1).left(40)},
                                        {QStringLiteral("adresa"), (rs.text(2) + u' ' + rs.text(3)).left(40)},
                                        {QStringLiteral("smetka"), rs.text(4).left(25)}};
    data::Dataset& row = *sfirma.dataset();
    // A column name outside the four keys above would be written as empty text.
    for (const char* c : columns)
        data::F(row, c)->setAsString(payee.value(QLatin1String(c)));
}

} // namespace kovra::payrollreports
