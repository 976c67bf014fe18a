#pragma once
// The client part of DM1 and the main window's session area on the test
// database: tenant 7, years 2023 to 2025, languages 0 and 2, workstation WS1
// in 2025 with the administrator ADM (who writes the register), the calendar
// year fixed. Tests add clients and their years
// through `scenario`.

#include "core/text.h"
#include "shell/clients.h"
#include "shell_fixture.h"

#include <QHash>

namespace kovra::test {

class ClientsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        scenario.tenant(7, {}, QStringLiteral("Сметководствено биро Ковра"))
            .year(2023)
            .year(2024)
            .year(2025)
            .language(0, QStringLiteral("Македонски"), QStringLiteral("MK"))
            .language(2, QStringLiteral("English"), QStringLiteral("EN"))
            .user(QStringLiteral("ADM"), QStringLiteral("Администратор"), {"f00", "f01", "f02"})
            .workstation(QStringLiteral("WS1"), {{"client", 0}, {"lng", 0}, {"activ", 1}, {"knig0", 7},
                                                 {"grupa_kn", 0}, {"podgrupa_kn", QString()}, {"user_id", "ADM"}});
        clients = std::make_unique<shell::Dm1Clients>(*dm);
        clients->initialPartnersWanted.subscribe([this] { ++initialPartnerRuns; });
        dm->clock = [] { return QDateTime(QDate(2025, 3, 10), QTime(9, 0)); };
        glaven0->attachSession(*clients);
        dm->Qgod.open();
        dm->Qlang.open();
        dm->openQcomp(QStringLiteral("WS1"), QStringLiteral("7"));
    }

    void TearDown() override
    {
        glaven0.reset();
        clients.reset();
        ShellTest::TearDown();
    }

    static shell::OperatorRights rights(std::initializer_list<const char*> columns)
    {
        QHash<QString, int> values;
        for (const char* c : columns)
            values.insert(QLatin1String(c), 1);
        return shell::OperatorRights(values);
    }

    void openLists()
    {
        clients->Qclients.setParam(QStringLiteral("knig"), 7);
        clients->Qclients.open();
        clients->Qaktivni.open();
    }

    int comp(const char* field) { return dm->Qcomp.fieldByName(QLatin1String(field))->asInteger(); }
    QString compText(const char* field) { return dm->Qcomp.fieldByName(QLatin1String(field))->asString(); }

    Scenario scenario{db()};
    std::unique_ptr<shell::Dm1Clients> clients;
    int initialPartnerRuns = 0;
};

} // namespace kovra::test
