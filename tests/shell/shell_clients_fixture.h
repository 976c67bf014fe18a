#pragma once
// The client part of DM1 and the main window's session area on the test
// database: tenant 7, workstation WS1 in 2025, the calendar year fixed.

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
        for (const char* table : {"clients", "aktivni", "grupaproizv", "gkniga3", "ovlasteni", "lang"})
            db().exec(QByteArray("DELETE FROM ") + table);
        db().exec(QStringLiteral("INSERT INTO godini (godina) VALUES (2023), (2024), (2025)"));
        db().exec(QStringLiteral("INSERT INTO lang (lng, lang_desc, lang) VALUES (0, 'Македонски', 'MK'), "
                                 "(2, 'English', 'EN')"));
        db().exec(QStringLiteral("INSERT INTO comp (comp_id, knig, godina, client, lng, activ, knig0, grupa_kn, "
                                 "podgrupa_kn) VALUES ('WS1', 7, 2025, 0, 0, 1, 7, 0, '')"));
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

    void addClient(int client, const QString& name, const QString& extraColumns = {}, const QString& extraValues = {})
    {
        db().exec(QStringLiteral("INSERT INTO clients (knig, client, cl_ime, cl_ime2, grupaf, grupap, gr_pl%1) "
                                 "VALUES (7, %2, '%3', '%4', %2, %2, '%2'%5)")
                      .arg(extraColumns.isEmpty() ? QString() : u',' + extraColumns)
                      .arg(client)
                      .arg(name, core::mb_en2(name))
                      .arg(extraValues.isEmpty() ? QString() : u',' + extraValues));
    }

    void addActive(int client, int godina, const QString& knigovoditel = {}, const QString& grkplus2 = {}, int mdb = 0)
    {
        db().exec(QStringLiteral("INSERT INTO aktivni (knig, godina, client, knigovoditel, grkplus2, mdb) "
                                 "VALUES (7, %1, %2, '%3', '%4', %5)")
                      .arg(godina)
                      .arg(client)
                      .arg(knigovoditel, grkplus2)
                      .arg(mdb));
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

    std::unique_ptr<shell::Dm1Clients> clients;
    int initialPartnerRuns = 0;
};

} // namespace kovra::test
