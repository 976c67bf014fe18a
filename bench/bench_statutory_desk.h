#pragma once
// The workstation of the statutory benchmarks: tenant 1's client 3 (form
// set 450) active in 2025, an operator with the finance right, and the
// session record "bench" on it, made afresh in the benchmark database.

#include "data/connection.h"

namespace kovra::bench {

inline void statutoryBenchDesk(data::Connection& c)
{
    for (const char* table : {"clients", "aktivni", "users", "comp"})
        c.exec(QStringLiteral("delete from %1 where knig=1").arg(QLatin1String(table)));
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupaf, obrazec) values (1, 3, 'Клиент', 1, '450')"));
    c.exec(QStringLiteral("insert into aktivni (knig, godina, client) values (1, 2025, 3)"));
    c.exec(QStringLiteral("insert into users (knig, user_id, user_ime, f01) values (1, 'op1', 'Оператор', 1)"));
    c.exec(QStringLiteral("insert into comp (comp_id, knig, client, godina, user_id, grupaf, grupak, kcg, kn_kgr, kn_fgr, kn_cli)"
                          " values ('bench', 1, 3, 2025, 'op1', 1, '000', '1#3#2025', '1#000', '1#1', '1#3')"));
}

} // namespace kovra::bench
