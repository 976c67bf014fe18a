/*
 * Resets the database before each test and gives derived suites short calls for building and
 * reading asset data. A derived SetUp has to call this one first, because it empties the tables,
 * and then adds its own groups. asset() and move() save through a new service() each time, so the
 * totals stored on an asset are those the service computed. The TearDown check relies on that and
 * compares them with sums taken straight from the movements.
 */
#pragma once
// The fixed-asset register of tenant 1, client 1 in 2025 (and 2024) on empty
// tables: the movement kinds, voucher subgroup 10, the accounts the
// depreciation posts to, and an operator with the fixed-asset and finance
// rights. Helpers make groups, assets and movements through the service and
// read back what it wrote; every test ends by checking that each asset's
// totals are its movements' totals.

#include "data/sql.h"
#include "hr_assets/fixedassets.h"
#include "support/qt_print.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace kovra::test {

class AssetsTestBase : public ::testing::Test {
protected:
    static constexpr int Knig = 1;
    static constexpr int Client = 1;
    // The default session year. SetUp makes the year before active as well, so a test can ask for
    // service(Godina - 1).
    static constexpr int Godina = 2025;

    void SetUp() override
    {
        // Has to come before the scenario, which would otherwise be wiped together with the old
        // rows.
        wipeTables(db());
        Scenario(db())
            .tenant(Knig)
            .client(Client, QStringLiteral("Прв клиент"), {{"grupaf", 1}})
            .voucherSubgroup(1, "10", QStringLiteral("Амортизација"))
            .active(Client, Godina - 1)
            .active(Client, Godina)
            .chart(QStringLiteral("1"), {{QStringLiteral("1090"), QStringLiteral("Исправка")},
                                         {QStringLiteral("1091"), QStringLiteral("Исправка 2")},
                                         {QStringLiteral("4100"), QStringLiteral("Амортизација")},
                                         {QStringLiteral("4101"), QStringLiteral("Амортизација 2")}});
        // NAB, OTP and OTT have mat 1; they are the kinds with which the tests move pieces in or
        // out. The depreciation kinds and the revaluation have 0.
        db().exec("INSERT INTO osn_dok (dok, opis_dok, red, mat) VALUES ('NAB','Набавка',1,1), ('AMO','Амортизација',2,0),"
                  " ('REV','Ревалоризација',3,0), ('OTP','Отпис',4,1), ('OTT','Оттуѓување',5,1),"
                  " ('ABT','Амортизација на отпис',6,0)", {});
    }

    // Runs after failed expectations too. A test that changes osn_promet by SQL must let the
    // service recompute the asset before it ends, or this check fails.
    void TearDown() override { expectTotalsMatchMovements(); }

    // The values must agree with the scenario in SetUp: grupaf 1 is the client's, and grupak "1"
    // is the chart that holds the posting accounts. Other rights can be passed in place of the
    // default two.
    static data::Session session(int godina = Godina, QStringList rights = {"f04", "f01"})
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

    static hr_assets::FixedAssets service(int godina = Godina) { return hr_assets::FixedAssets(db(), session(godina)); }

    // Written by SQL, not through the service. The rate is passed as text, so no floating point
    // value is involved. konto is the account credited and konto_d the one debited; tests that
    // post nothing leave them empty.
    static void group(const QString& grupa, const QString& opis, const char* stapka, const QString& konto = {},
                      const QString& konto_d = {}, int knig = Knig)
    {
        db().exec(data::Sql("INSERT INTO osn_grupi (knig, grupa, grupa_opis, stapka, konto, konto_d) VALUES (?,?,?,?,?,?)",
                            {knig, grupa, opis, QVariant::fromValue(core::Currency::fromString(QLatin1String(stapka))),
                             konto, konto_d}));
    }

    // An asset of group 01 at `stapka` percent, `kolicina` pieces.
    static void asset(const QString& kod, const char* stapka = "10", int kolicina = 1, qint64 rezidualna = 0,
                      const QString& grupa = QStringLiteral("01"))
    {
        hr_assets::Asset a;
        a.kod = kod;
        a.grupa = grupa;
        a.os_opis = QStringLiteral("Средство ") + kod;
        a.stapka = core::Currency::fromString(QLatin1String(stapka));
        a.kolicina = kolicina;
        // The residual is given in whole units, as are the amounts in move().
        a.rezidualna = core::Currency::fromUnits(rezidualna);
        service().saveAsset(a);
    }

    // kol1 is pieces in and kol2 pieces out. A write-off is passed with a negative nabavna, since
    // the totals are plain sums over the movements.
    static qint64 move(const QString& kod, QDate data, const QString& dok, qint64 nabavna, qint64 ispravka = 0,
                       int kol1 = 0, int kol2 = 0, const QString& nalog = {})
    {
        // The service supplies the draft for this asset; only the fields below are replaced, and
        // the rest stay as newMovement set them.
        hr_assets::Movement m = service().newMovement(kod);
        m.data = data;
        m.dok = dok;
        m.nabavna = core::Currency::fromUnits(nabavna);
        m.ispravka = core::Currency::fromUnits(ispravka);
        m.kol1 = kol1;
        m.kol2 = kol2;
        m.nalog = nalog;
        return service().saveMovement(m);
    }

    // The rows of kind `dok` as "ispravka/osnovica broj" (nabavna first for REV
    // and the write-offs), in order.
    static QStringList rows(const QString& kod, const QString& dok)
    {
        QStringList out;
        for (const hr_assets::Movement& m : service().movements(kod))
            if (m.dok == dok) {
                // Whole units only, so 2,958.90 and 2,959 would read the same in an expectation.
                QString s = QString::number(m.ispravka.roundToUnits()) + u'/' + QString::number(m.osnovica.roundToUnits());
                if (dok == u"REV" || dok == u"OTP" || dok == u"OTT")
                    s = QString::number(m.nabavna.roundToUnits()) + u'/' + s;
                // A row without broj ends after the base, with no trailing space.
                out << (m.broj.isEmpty() ? s : s + u' ' + m.broj);
            }
        return out;
    }

    // The asset must exist, as the result is dereferenced at once. It is read anew on each call,
    // so it shows the totals after the latest run.
    static hr_assets::Asset card(const QString& kod) { return *service().asset(kod); }

    // Every asset's totals are its movements' totals.
    static void expectTotalsMatchMovements()
    {
        // Counts the assets that break a rule: book value is cost less depreciation, kol_otp and
        // kol_ott add up the pieces out of their own kind only, and stock is pieces in less pieces
        // out. The left join with COALESCE keeps assets without movements in the check, with sums
        // of 0. Two pieces bought and two written off by OTP must give kol_otp 2 and nazaliha 0.
        const int wrong = db().scalar("SELECT COUNT(*) FROM osn_maticna m LEFT JOIN"
                                      " (SELECT knig, client, kod, SUM(nabavna) n, SUM(ispravka) i,"
                                      "  SUM(CASE WHEN dok='OTP' THEN kol2 ELSE 0 END) otp,"
                                      "  SUM(CASE WHEN dok='OTT' THEN kol2 ELSE 0 END) ott, SUM(kol1-kol2) zal"
                                      "  FROM osn_promet GROUP BY knig, client, kod) t"
                                      " ON t.knig=m.knig AND t.client=m.client AND t.kod=m.kod"
                                      " WHERE m.knvrednost <> m.nabavna - m.ispravka"
                                      " OR m.nabavna <> COALESCE(t.n,0) OR m.ispravka <> COALESCE(t.i,0)"
                                      " OR m.kol_otp <> COALESCE(t.otp,0) OR m.kol_ott <> COALESCE(t.ott,0)"
                                      " OR m.nazaliha <> COALESCE(t.zal,0)", {})
                              .toInt();
        EXPECT_EQ(wrong, 0) << "assets whose totals differ from their movements";
    }
};

} // namespace kovra::test
