// The sales day of a shop and till and the daily turnover report.

#include "retail/dm1_retail.h"

namespace kovra::retail {

void Dm1Retail::initDay()
{
    for (data::Query* q : {&QPdata, &Qmpdok1, &Qdok3Nmax, &Qdnpr, &Qdnprmax})
        q->setConnection(&m_conn);
    QPdata.setObjectName(QStringLiteral("QPdata"));
    Qmpdok1.setObjectName(QStringLiteral("Qmpdok1"));
    Qdok3Nmax.setObjectName(QStringLiteral("Qdok3Nmax"));
    Qdnpr.setObjectName(QStringLiteral("Qdnpr"));
    Qdnprmax.setObjectName(QStringLiteral("Qdnprmax"));

    // The days of the session's shop and till, by date and number.
    QPdata.setSql(QStringList{"select a.*, u.user_ime from dok1 a",
                              "left outer join users u on (u.knig=a.knig) and (u.user_id=a.user_id)",
                              "where (a.kcg=:kcg) and (a.mag=:mag) and (a.kasa2=:kasa2) and (a.dok='DP')"
                              " and (a.dokbroj1>'')",
                              "order by a.data, a.broj"});
    QPdata.setUpdatingTable(QStringLiteral("dok1"));
    QPdata.setKeyFields(QStringLiteral("iddok1"));
}

} // namespace kovra::retail
