// The datasets the retail corrections read: the shops of the page
// "Прегледи" and a shop's sales at other prices and discounted dispatch
// notes.

#include "retail/dm1_retail.h"

#include "data/sql.h"
#include "shell/dm1shell.h"

namespace kovra::retail {

void Dm1Retail::initCorrections()
{
    for (data::Query* q : {&Qprodav, &Qdpkor, &Qdpkor3}) {
        q->setConnection(&m_conn);
        q->setReadOnly(true);
    }
    Qprodav.setObjectName(QStringLiteral("Qprodav"));
    Qprodav.setSql(QStringList{"select mag, mag_opis, cgrupa, red from mag",
                               "where (knig=:knig) and (client=:client) and (vid='P')"
                               " and ((:ifmag=1) or (grm2=:grm2))",
                               "order by red, mag"});
    // The sales of a day are bill lines under the day's document: each sold
    // price is its own row, so a correction line per item and price pair.
    Qdpkor.setObjectName(QStringLiteral("Qdpkor"));
    Qdpkor.setSql(QStringList{
        "select l.itemno, l.staracena, l.cena3, cast(sum(l.kol_iz) as decimal(18,4)) as kol, 'DP' as dok",
        "from dok1 h join dok2 l on (l.dokbroj1=h.dokbroj1)",
        "where (h.kcg=:kcg) and (h.mag=:mag) and (h.dok='DP') and (h.data between :d1 and :d2)"
        " and (abs(l.staracena-l.cena3)>0.1) and (l.kol_iz<>0) and (l.staracena>0) and (l.cena3>0)",
        "group by l.itemno, l.staracena, l.cena3",
        "union all",
        "select l.itemno, l.staracena, l.cena2, cast(sum(l.kol_iz) as decimal(18,4)), max(h.dok)",
        "from dok1 h join dok2 l on (l.dokbroj1=h.dokbroj1)",
        "where (h.kcg=:kcg) and (h.mag=:mag) and (h.dok in ('isk','povK')) and (h.data between :d1 and :d2)"
        " and (abs(l.staracena-l.cena2)>0.1) and (l.kol_iz<>0) and (l.staracena>0) and (l.cena2>0)",
        "group by l.itemno, l.staracena, l.cena2",
        "order by itemno"});
    Qdpkor3.setObjectName(QStringLiteral("Qdpkor3"));
    Qdpkor3.setSql(QStringList{
        "select h.broj, h.data, h.faktura, l.itemno, l.kol0, l.iznos01, l.ddvp, l.iznos2, l.rabatp2",
        "from dok1 h join dok2 l on (l.dokbroj1=h.dokbroj1)",
        "where (h.kcg=:kcg) and (h.mag=:mag) and (h.dok='isk') and (h.data between :d1 and :d2)"
        " and (l.rabatp2>0) and (l.kol_iz<>0)",
        "order by h.broj, l.iddok2"});
    // Once the page shows the list, it follows the client and operator.
    m_shell.activation.onActivation([this](const data::Session&, bool) {
        if (Qprodav.isActive())
            openShops();
    });
}

void Dm1Retail::openShops()
{
    const data::Session s = m_shell.scope();
    const QString group =
        s.userId.isEmpty()
            ? QString()
            : m_conn.scalar(data::Sql("select grm2 from users where (knig=?) and (user_id=?)", {s.knig, s.userId}))
                  .toString();
    Qprodav.close();
    Qprodav.setParam(QStringLiteral("knig"), s.knig);
    Qprodav.setParam(QStringLiteral("client"), s.client);
    Qprodav.setParam(QStringLiteral("ifmag"), group.isEmpty() ? 1 : 0);
    Qprodav.setParam(QStringLiteral("grm2"), group);
    Qprodav.open();
}

} // namespace kovra::retail
