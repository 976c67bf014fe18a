#pragma once
// The client part of DM1 and the main window's session area on the test
// database: tenant 7, years 2023 to 2025, languages 0 and 2, workstation WS1
// in 2025, the calendar year fixed. Tests add clients and their years
// through `scenario`.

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
            .workstation(QStringLiteral("WS1"), {{"client", 0}, {"lng", 0}, {"activ", 1}, {"knig0", 7},
                                                 {"grupa_kn", 0}, {"podgrupa_kn", QString()}});
        module = std::make_unique<data::DataModule>();
        clients = std::make_unique<shell::Dm1Clients>(*dm);
        shell::setDm1Clients(clients.get());
        clients->registerSessionDatasets(*module);
        clients->partners.initialPartners = [this] { ++initialPartnerRuns; };
        dm->clock = [] { return QDateTime(QDate(2025, 3, 10), QTime(9, 0)); };
        setUpVoucherGroups();
        glaven0->attachSession(*clients);
        dm->Qgod.open();
        dm->Qlang.open();
        dm->openQcomp(QStringLiteral("WS1"), QStringLiteral("7"));
    }

    void TearDown() override
    {
        shell::TGlaven0::clearActivationSteps();
        glaven0.reset();
        shell::setDm1Clients(nullptr);
        clients.reset();
        Qgkniga3.reset();
        Mkngr.reset();
        module.reset();
        ShellTest::TearDown();
    }

    // What the ledger part provides: the groups in memory and the subgroups
    // of the session's group, a new subgroup taking the session's tenant and
    // group.
    void setUpVoucherGroups()
    {
        Qgkniga3 = std::make_unique<data::Query>();
        Qgkniga3->setSql(QStringList{QStringLiteral("select * from gkniga3"),
                                     QStringLiteral("where (knig=:knig) and (grupa_kn=:grupa_kn)"),
                                     QStringLiteral("order by podgrupa_kn")});
        Qgkniga3->setUpdatingTable(QStringLiteral("gkniga3"));
        Qgkniga3->setKeyFields(QStringLiteral("idgkniga3"));
        Qgkniga3->setMasterSource(&dm->DQcomp);
        Qgkniga3->onNewRecord = [this](data::Dataset& ds) {
            ds.fieldByName(QStringLiteral("knig"))->setAsInteger(comp("KNIG"));
            ds.fieldByName(QStringLiteral("grupa_kn"))->setAsInteger(comp("grupa_kn"));
        };
        Mkngr = std::make_unique<data::MemTable>();
        Mkngr->addFieldDef(QStringLiteral("knig"), data::FieldType::Integer);
        Mkngr->addFieldDef(QStringLiteral("grupa"), data::FieldType::Integer);
        Mkngr->createTable();
        clients->Qgkniga3 = Qgkniga3.get();
        clients->Mkngr = Mkngr.get();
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
    std::unique_ptr<data::DataModule> module;
    std::unique_ptr<shell::Dm1Clients> clients;
    std::unique_ptr<data::Query> Qgkniga3;
    std::unique_ptr<data::MemTable> Mkngr;
    int initialPartnerRuns = 0;
};

} // namespace kovra::test
