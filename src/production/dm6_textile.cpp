/*
 * Holds the textile data of one work order and the orders of one plan, all read only. Given a
 * current-order source, the three order datasets open and close on its signals; without one the
 * caller runs openOrder. The plan list is separate and changes only through openPlan.
 */
#include "production/dm6_textile.h"

#include "data/fields.h"

namespace kovra::production {

using data::Query;

Dm6Textile::Dm6Textile(data::Connection& conn, data::DataSource* currentOrder)
{
    for (Query* q : {&Qtex_nalog, &Qtex_dezeni, &Qtex_dez2, &Qtex_preg2}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    Qtex_nalog.setObjectName(QStringLiteral("Qtex_nalog"));
    Qtex_nalog.setSql(QStringLiteral("select * from tex_nalog where corderno=:corderno order by idtex_nalog"));
    Qtex_dezeni.setObjectName(QStringLiteral("Qtex_dezeni"));
    Qtex_dezeni.setSql(QStringLiteral("select * from tex_dezeni where corderno=:corderno order by ndez, idtex_dezeni"));
    Qtex_dez2.setObjectName(QStringLiteral("Qtex_dez2"));
    // Copies the SQL set just above, so this must come after it. The same rows get a second
    // cursor: walking one dataset leaves the other's position alone.
    Qtex_dez2.setSql(Qtex_dezeni.sql());
    Qtex_preg2.setObjectName(QStringLiteral("Qtex_preg2"));
    Qtex_preg2.setSql(QStringList{
        "select corderno, orderno, norderno, orderno2, opis1, model, data_kraj from rn_nalog",
        "where (knig=:knig) and (client=:client) and (godina=:godina) and (rn_vid=:rn_vid) and (plan_broj=:plan_broj)",
        "order by norderno"});
    if (!currentOrder)
        return;
    // A work order read makes its textile data current; closing it closes them.
    QObject::connect(currentOrder, &data::DataSource::opened, &Qtex_nalog, [this, currentOrder] {
        openOrder(data::text(*currentOrder->dataset(), "corderno"));
    });
    // Qtex_nalog is the context object, so Qt drops the connection when it is destroyed.
    // Qtex_preg2 stays open, as it belongs to a plan.
    QObject::connect(currentOrder, &data::DataSource::closed, &Qtex_nalog, [this] {
        for (Query* q : {&Qtex_nalog, &Qtex_dezeni, &Qtex_dez2})
            q->close();
    });
}

void Dm6Textile::openOrder(const QString& corderno)
{
    for (Query* q : {&Qtex_nalog, &Qtex_dezeni, &Qtex_dez2})
        data::reopen(*q, {{"corderno", corderno}});
}

void Dm6Textile::openPlan(const data::Session& s, const QString& rn_vid, int plan_broj)
{
    data::reopen(Qtex_preg2, {{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}, {"rn_vid", rn_vid},
                              {"plan_broj", plan_broj}});
}

} // namespace kovra::production
