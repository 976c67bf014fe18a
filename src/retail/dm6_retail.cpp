/*
 * Prepares two queries on a loyalty card and reopens them for a given card kind and number. Both
 * go through one helper that closes the query and binds the session and card, and they are opened
 * only if it succeeds. The discount is then read from whichever card row was opened last.
 */
#include "retail/dm6_retail.h"

#include "shell/dm1shell.h"

namespace kovra::retail {

Dm6Retail::Dm6Retail(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm6Cards& cards)
    : m_shell(shell), m_cards(cards)
{
    Qkart_real.setConnection(&conn);
    Qkart_real.setObjectName(QStringLiteral("Qkart_real"));
    // A sum without grouping, so a card without bills still gives one row, with 0.
    Qkart_real.setSql(QStringList{"select coalesce(sum(vkupno2), 0) as realizacija from dok3",
                                  "where (knig=:knig) and (client=:client) and (vid_kart=:vid_kart)"
                                  " and (broj_kart=:broj_kart)"});

    Qkarticka_broj1.setConnection(&conn);
    Qkarticka_broj1.setObjectName(QStringLiteral("Qkarticka_broj1"));
    // The outer join keeps a card whose kind is not found, with popust and kriterium 0.
    Qkarticka_broj1.setSql(QStringList{
        "select a.*, b.opis_kart, coalesce(b.popust, 0) as popust, coalesce(b.kriterium, 0) as kriterium",
        "from karticka_broj a",
        "left outer join karticka_vid b on (b.knig=a.knig) and (b.client=a.client) and (b.vid_kart=a.vid_kart)",
        "where (a.knig=:knig) and (a.client=:client) and (a.vid_kart=:vid_kart) and (a.broj_kart=:broj_kart)",
        " and (a.vaznost>=:sada)", "limit 1"});
    Qkarticka_broj1.setReadOnly(true);
}

bool Dm6Retail::openOnCard(data::Query& q, const QString& vid_kart, int broj_kart)
{
    // Closed before the check, so the previous bill's card cannot stay open for a bill without
    // one.
    q.close();
    if (vid_kart.isEmpty() || broj_kart <= 0)
        return false;
    const data::Session s = m_shell.scope();
    q.setParam(QStringLiteral("knig"), s.knig);
    q.setParam(QStringLiteral("client"), s.client);
    q.setParam(QStringLiteral("vid_kart"), vid_kart);
    q.setParam(QStringLiteral("broj_kart"), broj_kart);
    return true;
}

void Dm6Retail::openBillCard(const QString& vid_kart, int broj_kart)
{
    if (!openOnCard(Qkarticka_broj1, vid_kart, broj_kart))
        return;
    // Bound here and not in openOnCard, because Qkart_real has no such parameter.
    Qkarticka_broj1.setParam(QStringLiteral("sada"), m_shell.clock());
    Qkarticka_broj1.open();
}

void Dm6Retail::openTurnover(const QString& vid_kart, int broj_kart)
{
    if (openOnCard(Qkart_real, vid_kart, broj_kart))
        Qkart_real.open();
}

int Dm6Retail::cardDiscount() const
{
    const data::Query& q = Qkarticka_broj1;
    if (!q.isActive() || q.isEmpty())
        return 0;
    return q.fieldByName(QStringLiteral("popust"))->asInteger();
}

} // namespace kovra::retail
