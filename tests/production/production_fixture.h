#pragma once
// Production of tenant 1, client 1 in 2025 on empty tables: item group 1
// (product key "1#1#..."), an operator "op1" with the materials and
// production rights, and items with their plan prices. The client values
// stock at the items' plan prices (fl6), so a bill's unit price reads them.

#include "data/sql.h"
#include "support/qt_print.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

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

} // namespace kovra::test
