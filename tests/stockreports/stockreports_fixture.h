#pragma once
// The stock reviews on the goods test client: warehouses A and B, a shop
// P1 kept at selling prices, and the items the filters tell apart:
//   X1  group G1, 18%: received 10 at 123.4560, issued 3, 2 carried to B;
//   T4  group G1, tariff class 4, 1 received;
//   S1  group G2, a service, 1 received;
//   Z1  group G2, 0%: 2 received and 2 issued;
//   N1  group G3, 5%: 1 issued with nothing received.

#include "goods/goods_fixture.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/openitems/dm1_openitems.h"
#include "stockreports/dm1_stockreports.h"

namespace kovra::stockreports::testing {

class StockReportsTest : public goods::testing::GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        for (const char* mag : {"A", "B", "P1"})
            warehouse(QLatin1String(mag));
        for (const auto& [grp, name] : {std::pair{"G1", "Пијалоци"}, {"G2", "Услуги и друго"}, {"G3", "Резервни"}})
            db().exec(data::Sql("insert into grupaproizv (knig, grupap, grp, grupa_opis, cgrp) values (1, 1, ?, ?, ?)",
                                {QLatin1String(grp), QString::fromUtf8(name), QStringLiteral("1#1#") + QLatin1String(grp)}));
        item("X1", "G1", 1, 0, "100", "130");
        item("T4", "G1", 4, 0, "50", "0");
        item("S1", "G2", 1, 1, "70", "0");
        item("Z1", "G2", 0, 0, "0", "0");
        item("N1", "G3", 2, 0, "40", "0");
        document(QStringLiteral("A"), QStringLiteral("prd"), 1, QDate(2025, 2, 1),
                 {{"X1", "10", "12.3456"}, {"T4", "1", "5"}, {"S1", "1", "70"}, {"Z1", "2", "4"}});
        document(QStringLiteral("A"), QStringLiteral("isk"), 1, QDate(2025, 2, 10),
                 {{"X1", "3", "12.3456"}, {"Z1", "2", "4"}, {"N1", "1", "6"}});
        document(QStringLiteral("A"), QStringLiteral("pren"), 1, QDate(2025, 2, 20), {{"X1", "2", "12.3456"}},
                 QStringLiteral("B"));
    }
    void TearDown() override
    {
        for (data::Query* q : {&dm.Qnazaliha, &dm.Qmgrupi0, &dm.Qcenovnik, &dm.Qambalaza, &dm.Qvlezizlez_fin,
                               &reports.Qvlezizlez, &goods.Qkajgoima})
            q->close();
        GoodsTest::TearDown();
    }
    // An item of the client's item group.
    void item(const char* itemno, const char* grp, int ddvt, int usluga, const char* cena1, const char* cena3)
    {
        db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, grp, cgrp, ddvt,"
                            " usluga, cena1, cena3, activ) values (1, 1, '1#1', ?, ?, ?, 'ком', ?, ?, ?, ?, ?, ?, 1)",
                            {QLatin1String(itemno), QStringLiteral("1#1#") + QLatin1String(itemno),
                             QStringLiteral("Артикал ") + QLatin1String(itemno), QLatin1String(grp),
                             QStringLiteral("1#1#") + QLatin1String(grp), ddvt, usluga, QLatin1String(cena1),
                             QLatin1String(cena3)}));
    }
    void rebuild(const QString& mag) { goods.stock.rebuildWarehouse(goods.writer(), mag, QDate(2025, 3, 15)); }
    static core::Currency c(const char* text) { return core::Currency::fromString(QString::fromLatin1(text)); }

    ledger::Dm1OpenItems openitems{test::db()};
    goods::Dm1GoodsReports reports{test::db(), shell, openitems};
    Dm1StockReports dm{test::db(), shell, goods, reports};
};

} // namespace kovra::stockreports::testing
