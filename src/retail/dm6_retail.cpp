#include "retail/dm6_retail.h"

#include "shell/dm1shell.h"

namespace kovra::retail {

Dm6Retail::Dm6Retail(data::Connection& conn, shell::Dm1Shell& shell) : m_shell(shell)
{
    Qkart_real.setConnection(&conn);
    Qkart_real.setObjectName(QStringLiteral("Qkart_real"));
    Qkart_real.setSql(QStringList{"select coalesce(sum(vkupno2), 0) as realizacija from dok3",
                                  "where (knig=:knig) and (client=:client) and (vid_kart=:vid_kart)"
                                  " and (broj_kart=:broj_kart)"});
}

} // namespace kovra::retail
