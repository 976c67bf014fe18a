#include "books/dm1_books.h"

namespace kovra::books {

Dm1Books::Dm1Books(data::Connection& conn, ledger::Dm1OpenItems& openitems) : m_conn(conn), m_openitems(openitems)
{
    Qknanfir.setObjectName(QStringLiteral("Qknanfir"));
    Qknanfir.setConnection(&conn);
    Qknanfir.setReadOnly(true);
    groupByUnits(false);
}

void Dm1Books::groupByUnits(bool on)
{
    m_byUnits = on;
    Qknanfir.close();
    // The unit is read through an aggregate where it is not grouped, so the
    // row does not depend on which line the server happens to take.
    Qknanfir.setSql(QStringList{
        on ? QStringLiteral("select konto,firma,svaluta,sum(dolguva) as dolguva,sum(pobaruva) as pobaruva,"
                            "sum(dolguva-pobaruva) as saldo,sum(doleur-pobeur) as devsaldo,edin from gkniga")
           : QStringLiteral("select konto,firma,svaluta,sum(dolguva) as dolguva,sum(pobaruva) as pobaruva,"
                            "sum(dolguva-pobaruva) as saldo,sum(doleur-pobeur) as devsaldo,max(edin) as edin from gkniga"),
        QStringLiteral("where (kcg=:kcg) and (data<=:d2)"),
        on ? QStringLiteral("group by konto,firma,svaluta,edin") : QStringLiteral("group by konto,firma,svaluta"),
        QStringLiteral("having (sum(dolguva-pobaruva)<>0) or (sum(doleur-pobeur)<>0)"),
        on ? QStringLiteral("order by konto,firma,svaluta,edin") : QStringLiteral("order by konto,firma,svaluta")});
}

} // namespace kovra::books
