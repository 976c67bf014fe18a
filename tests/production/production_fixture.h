#pragma once
// Production of tenant 1, client 1 in 2025 on empty tables: item group 1
// (product key "1#1#..."), an operator "op1" with the materials and
// production rights, and items with their plan prices. The client values
// stock at the items' plan prices (fl6), so a bill's unit price reads them.

#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "sales/dm1_sales.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/qt_print.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "support/ui_harness.h"

#include <gtest/gtest.h>

#include <memory>

namespace kovra::test {

class ProductionTestBase : public ::testing::Test {
protected:
    static constexpr int Knig = 1;
    static constexpr int Client = 1;
    static constexpr int Godina = 2025;

    void SetUp() override
    {
        wipeTables(db());
        Scenario(db()).tenant(Knig).client(Client, QStringLiteral("Погон ДОО"), {{"grupap", 1}, {"grupaf", 1}, {"fl6", 1}})
            .active(Client, Godina);
        m_session = session();
    }

    static data::Session session(QStringList rights = {"f02", "f06"})
    {
        data::Session s;
        s.knig = Knig;
        s.client = Client;
        s.godina = Godina;
        s.grupap = 1;
        s.grupaf = 1;
        s.userId = QStringLiteral("op1");
        for (const QString& r : rights)
            s.rights.set(r, true);
        return s;
    }

    static void item(const QString& itemno, const QString& name, const char* em = "кг", const char* cena0 = "0",
                     const char* cena1 = "0")
    {
        db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, cena0, cena1)"
                            " values (1,1,'1#1',?,?,?,?,?,?)",
                            {itemno, QStringLiteral("1#1#") + itemno, name, QString::fromUtf8(em),
                             QString::fromLatin1(cena0), QString::fromLatin1(cena1)}));
    }

    static QString text(const char* sql, const QVariantList& values = {})
    {
        return db().scalar(data::Sql(sql, values)).toString();
    }

    data::Session m_session;
};

// The material-records window's datasets (DM1's goods and sales parts) on
// the same database, without the window: op1 with the materials and
// production rights logged in on workstation ws1, the session announced.
// The services that write through the tabs' datasets take these.
class ProductionDatasetsTest : public ProductionTestBase {
protected:
    void SetUp() override
    {
        ProductionTestBase::SetUp();
        m_ui = std::make_unique<UiScope>();
        m_ui->dialogs().recordMessages();
        Scenario(db(), m_session)
            .user(QStringLiteral("op1"), QStringLiteral("Оператор"), {QStringLiteral("f02"), QStringLiteral("f06")})
            .workstation(QStringLiteral("ws1"), {{QStringLiteral("grupap"), 1},
                                                 {QStringLiteral("grupaf"), 1},
                                                 {QStringLiteral("kcg"), QStringLiteral("1#1#2025")},
                                                 {QStringLiteral("user_id"), QStringLiteral("op1")}});
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        (void)shell.activation.reopenDatasets(shell.session());
        shell.activation.runActivationSteps(false);
        clients.Qaktivni.close();
        clients.Qaktivni.open();
    }
    void TearDown() override
    {
        for (data::Query* q : {&goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz, &goods.Qdok_iz, &goods.Qmag_iz,
                               &goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl, &goods.Qdok_vl, &goods.QMag_vl})
            q->close();
        m_ui.reset();
    }
    ScriptedDialogs& dialogs() { return m_ui->dialogs(); }
    // A goods warehouse of client 1 with the kinds it allows.
    static void warehouse(const char* mag, std::initializer_list<const char*> kinds)
    {
        db().exec(data::Sql("insert into mag (knig, client, mag, cmag, vid) values (1,1,?,?,'M')",
                            {QLatin1String(mag), QStringLiteral("1#1#") + QLatin1String(mag)}));
        for (const char* dok : kinds)
            db().exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (1,1,?,?,?)",
                                {QLatin1String(mag), QLatin1String(dok), QLatin1String(mag) + u'#' + QLatin1String(dok)}));
    }

    std::unique_ptr<UiScope> m_ui;
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{db(), shell, clients, ledger};
    sales::Dm1Sales sales{db(), shell, clients, ledger, goods};
};

} // namespace kovra::test
