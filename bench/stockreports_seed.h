/*
 * Fills a benchmark database with rows computed from loop counters alone, so equal arguments give
 * equal data and runs can be compared. seededDatabase opens the schema, hands the connection to
 * the caller's seeding function inside a transaction and returns it ready for measuring. That
 * function can call seedStockClient for the master data and the documents with lines, and
 * seedInvoiceHeaders for more documents in the same warehouses. The item and warehouse codes come
 * from two small helpers, which benchmarks should also use to name a row.
 */
#pragma once
// The large client-year of the stock reviews' benchmarks: 50,000 items in
// 40 groups and 2,000,000 document lines in 20 warehouses (receipts, issues
// and transfers, 200 lines a document; every line with its invoice value
// iznos1), on tenant 1, client 1, year 2025.

#include "bench_server.h"
#include "core/currency.h"
#include "data/connection.h"
#include "data/sql.h"
#include "data/transaction.h"

#include <QDate>
#include <QString>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace kovra::bench {

// Bounds the warehouse index everywhere: the mag rows, the documents spread over them and the
// targets of transfers.
constexpr int Warehouses = 20;

// Padding to six digits makes text order follow number order, so a comparison such as itemno <
// 'IT005000' picks the first 5,000 items.
inline QString item(int i) { return QStringLiteral("IT%1").arg(i, 6, 10, QLatin1Char('0')); }
// The index counts from 0 but the code from 1: mag(0) is M01 and mag(19) is M20.
inline QString mag(int i) { return QStringLiteral("M%1").arg(i + 1, 2, 10, QLatin1Char('0')); }

// Expects empty tables, since the keys are fixed and plainly inserted. It starts no transaction;
// that is left to the caller. Zero lines gives master data only, but with any lines `items` must
// be above zero because the item number is a remainder by it.
inline void seedStockClient(data::Connection& c, int lines, int items)
{
    const QString kcg = QStringLiteral("1#1#2025");
    c.exec(QStringLiteral("insert into knig (knig) values (1)"));
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupap, grupaf, rezerv) values (1,1,'Клиент',1,1,1)"));
    c.exec(QStringLiteral("insert into users (knig, user_id, f02) values (1,'u1',1)"));
    // Benchmarks that start the shell open it under this comp_id, so the name 'bench' has to match
    // theirs.
    c.exec(QStringLiteral("insert into comp (comp_id, knig, client, godina, grupap, grupaf, kcg, user_id)"
                          " values ('bench',1,1,2025,1,1,'1#1#2025','u1')"));
    for (int m = 0; m < Warehouses; ++m)
        c.exec(data::Sql("insert into mag (knig, client, mag, cmag, vid, mag_opis, red) values (1,1,?,?,'M',?,?)",
                         {mag(m), QStringLiteral("1#1#") + mag(m), QStringLiteral("Магацин %1").arg(m + 1), m}));
    for (int g = 0; g < 40; ++g)
        c.exec(data::Sql("insert into grupaproizv (knig, grupap, grp, grupa_opis, cgrp) values (1,1,?,?,?)",
                         {QStringLiteral("G%1").arg(g, 2, 10, QLatin1Char('0')), QStringLiteral("Група %1").arg(g),
                          QStringLiteral("1#1#G%1").arg(g, 2, 10, QLatin1Char('0'))}));
    // A thousand items go into each statement, with a shorter last batch: 2,500 items make 1,000,
    // 1,000 and 500.
    for (int from = 0; from < items; from += 1000) {
        data::Sql parts("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, grp, cgrp, ddvt, usluga,"
                        " cena1) values ");
        for (int i = from; i < std::min(items, from + 1000); ++i) {
            // Must be padded like the codes inserted into grupaproizv above, or the items would
            // point to groups that do not exist.
            const QString grp = QStringLiteral("G%1").arg(i % 40, 2, 10, QLatin1Char('0'));
            parts += data::Sql(QByteArray(i == from ? "" : ",") + "(1,1,'1#1',?,?,?,'ком',?,?,?,?,99)",
                               {item(i), QStringLiteral("1#1#") + item(i), QStringLiteral("Производ %1").arg(i), grp,
                                QStringLiteral("1#1#") + grp, i % 5, i % 97 == 0 ? 1 : 0});
        }
        c.exec(parts);
    }
    const char* kinds[] = {"prd", "prd", "isk", "pren"};
    int doc = 0;
    for (int done = 0; done < lines; ++doc) {
        // Half the documents are receipts, a quarter issues and a quarter transfers. As 20 is a
        // multiple of 4, the warehouse fixes the kind: document 22 is an isk of M03, and so are
        // all the others there.
        const QString dok = QLatin1String(kinds[doc % 4]);
        const QString m = mag(doc % Warehouses);
        const QString key = kcg + u'#' + m + u'#' + dok + u'#' + QString::number(doc);
        // A transfer goes to the warehouse seven places on, wrapping at the end, so source and
        // target differ: document 3 moves goods from M04 to M11. Other kinds get a null mag2.
        c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, mag2) values"
                         " (1,1,2025,?,?,?,?,?,?,?)",
                         {kcg, m, dok, doc, key, QDate(2025, 1, 1).addDays(doc % 360),
                          dok == u"pren" ? mag((doc + 7) % Warehouses) : QString()}));
        data::Sql values("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, kol0, cena_m1, cena_m2,"
                         " kol_vl, kol_iz, kol_vl2, kol_iz2, dolguva_m1, pobaruva_m1, dolguva_m2, iznos1) values ");
        for (int l = 0; l < 200 && done < lines; ++l, ++done) {
            const bool in = dok == u"prd";
            const bool transfer = dok == u"pren";
            const core::Currency kol = core::Currency::fromUnits(1 + done % 7);
            const core::Currency price = core::Currency::fromString(QStringLiteral("12.5"));
            const QVariant z = QVariant::fromValue(core::Currency());
            const QVariant k = QVariant::fromValue(kol);
            const QVariant v = QVariant::fromValue(kol * price);
            values = values + data::Sql(l == 0 ? "(?,1,1,2025,?,?,?,?,?,?,?,?,?,?,?,?,?,?)" : ",(?,1,1,2025,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                                        {key, m, dok, item((doc * 131 + l * 7919) % items), k,
                                         QVariant::fromValue(price), QVariant::fromValue(price), in ? k : z, in ? z : k,
                                         transfer ? k : z, z, in ? v : z, in ? z : v, transfer ? v : z, v});
        }
        c.exec(values);
    }
}

// Outgoing invoices without lines: the list reads only the headers.
inline void seedInvoiceHeaders(data::Connection& c, int invoices)
{
    for (int from = 0; from < invoices; from += 1000) {
        data::Sql sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, dfak, firma, cfirma,"
                      " faktura, nalog, osn1, ddv1, vkup1, osn2, ddv2, vkup2, dolguva_f, vkup01, vkup02) values ");
        for (int i = from; i < std::min(invoices, from + 1000); ++i) {
            const QString m = mag(i % Warehouses);
            // Starts far above the document numbers seedStockClient counts from 0, so the keys
            // stay apart when both fill one database.
            const int broj = 1000000 + i;
            // The fixed amounts add up: 1000 + 180 = 1180, 200 + 10 = 210, and 1390 is their sum.
            // Invoice 1234 goes to M15 with number 1001234 and partner 334.
            sql += data::Sql(QByteArray(i == from ? "" : ",")
                                 + "(1,1,2025,'1#1#2025',?,'isk',?,?,?,?,?,?,?,?,1000,180,1180,200,10,210,1390,1180,210)",
                             {m, broj, QStringLiteral("1#1#2025#%1#isk#%2").arg(m).arg(broj),
                              QDate(2025, 1, 1).addDays(i % 360), QDate(2025, 1, 1).addDays(i % 360), 100 + i % 500,
                              QStringLiteral("1#1#%1").arg(100 + i % 500), QStringLiteral("F-%1").arg(i),
                              QStringLiteral("10-%1").arg(i % 9000, 4, 10, QLatin1Char('0'))});
        }
        c.exec(sql);
    }
}

// The benchmark's database `name`: seeded by `seed` in one transaction while
// it holds no document (KOVRA_BENCH_REUSE=1 keeps one seeded by an earlier
// run), its tables analysed, the seeding time printed; none without a server.
inline std::unique_ptr<data::Connection> seededDatabase(const QString& name,
                                                        const std::function<void(data::Connection&)>& seed)
{
    auto conn = schemaDatabase(name, qEnvironmentVariableIsSet("KOVRA_BENCH_REUSE"));
    if (!conn)
        return conn;
    data::Connection& c = *conn;
    QElapsedTimer t;
    t.start();
    // A new database always passes this test; a kept one is seeded only if it has no documents
    // yet.
    if (c.scalar(QStringLiteral("select count(*) from dok1")).toLongLong() == 0) {
        data::Transaction seeding(c);
        seed(c);
        seeding.commit();
    }
    // Runs for a kept database too, and its time is included in the figure printed next.
    c.exec(QStringLiteral("analyze table dok1, dok2, parts, mag, mag_dok"));
    std::printf("seeded in %.1f s (load %s)\n", double(t.elapsed()) / 1000, qPrintable(loadAverage()));
    return conn;
}

} // namespace kovra::bench
