#pragma once
// Set-up of the cash-book tests: tenant 1001, its client 7 (partner and
// chart group 1, with the accounts the tests post to) in 2023 and 2024 with
// voucher subgroup 10, on empty tables;
// a cash-book operator with the finance right.

#include "money/cashbook.h"
#include "support/qt_print.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace kovra::test {

class MoneyTestBase : public ::testing::Test {
protected:
    static constexpr int Knig = 1001;
    static constexpr int Client = 7;
    static constexpr int Godina = 2024;

    void SetUp() override
    {
        wipeTables(db());
        Scenario scenario(db());
        scenario.tenant(Knig)
            .client(Client, QStringLiteral("Клиент"), {{"grupaf", 1}})
            .voucherSubgroup(1, "10", "Благајна")
            .active(Client, Godina - 1)
            .active(Client, Godina);
        // The accounts the postings name: a posting checks each in the chart.
        QList<ChartAccount> accounts{{QStringLiteral("1201"), QStringLiteral("Купувачи")},
                                     {QStringLiteral("1202"), QStringLiteral("Купувачи странство")},
                                     {QStringLiteral("2200"), QStringLiteral("Добавувачи")},
                                     {QStringLiteral("2201"), QStringLiteral("Добавувачи надвор")},
                                     {QStringLiteral("4000"), QStringLiteral("Трошоци")}};
        for (const char* konto : {"1000", "1010", "1020", "1050", "1200", "1210", "1220", "1981", "2981", "4100", "4200",
                                  "4400", "7400", "7600"})
            accounts.append({QString::fromLatin1(konto), QStringLiteral("-")});
        scenario.chart(QStringLiteral("1"), accounts);
    }

    static data::Session session(int godina = Godina, QStringList rights = {"f05", "f01"})
    {
        data::Session s;
        s.knig = Knig;
        s.client = Client;
        s.godina = godina;
        s.grupaf = 1;
        s.grupak = QStringLiteral("1");
        s.userId = QStringLiteral("op1");
        for (const QString& r : rights)
            s.rights.set(r, true);
        return s;
    }

    // A book of the session's year with its month sheets.
    static money::CashBook book(const QString& dev = QStringLiteral("DEN"), const data::Session& s = session())
    {
        money::CashBook b(db(), s, dev);
        b.ensureMonthSheets();
        return b;
    }

    static money::Entry entry(int mes, QDate data, double vlez, double izlez, const QString& konto = {},
                              int firma = 0, const QString& edin = {})
    {
        money::Entry e;
        e.mes = mes;
        e.data = data;
        e.vlez = core::Currency::fromDouble(vlez);
        e.izlez = core::Currency::fromDouble(izlez);
        e.konto = konto;
        e.firma = firma;
        e.edin = edin;
        e.opis = QStringLiteral("ставка");
        return e;
    }

    static int count(const QString& sql) { return db().scalar(sql).toInt(); }
};

} // namespace kovra::test
