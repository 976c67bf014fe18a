/*
 * Supplies help-desk tests with an open connection, fixed identities and ways to play the agent's
 * part by writing straight to the tables. A side database is made on the first request for its
 * parameters, and that request also arranges its removal when the process ends.
 */
#pragma once
// The help desk and the document store as two more databases on the test
// server, each made once with its own schema, emptied per test and dropped
// at the end; a workstation's place on tenant 1.

#include "books/docstore.h"
#include "shell/helpdesk.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kovra::test {

// The schema is applied through parameters with an empty database name; the returned ones name the
// new database.
inline data::ConnectionParams sideDatabase(const QString& suffix, bool helpDesk)
{
    const QString name = dbName() + suffix;
    if (helpDesk)
        shell::applyHelpDeskSchema(paramsFor(QString()), name);
    else
        books::applyDocStoreSchema(paramsFor(QString()), name);
    return paramsFor(name);
}

inline void dropSideDatabasesAtExit()
{
    // Both database functions come here on every call, so the flag keeps the exit handler from
    // being registered twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // IF EXISTS covers a run that made only one of the two. An exception leaving an exit handler
    // would terminate the process, so it is swallowed.
    std::atexit([] {
        try {
            for (const char* suffix : {"_helpdesk", "_store"})
                adminConnection()->exec(QByteArray("DROP DATABASE IF EXISTS ")
                                        + data::Connection::identifier(dbName() + QLatin1String(suffix)));
        } catch (...) {
        }
    });
}

inline data::ConnectionParams helpDeskDb()
{
    // The static runs the schema once; later calls return the same parameters.
    static const data::ConnectionParams p = sideDatabase(QStringLiteral("_helpdesk"), true);
    dropSideDatabasesAtExit();
    return p;
}

inline data::ConnectionParams storeDb()
{
    static const data::ConnectionParams p = sideDatabase(QStringLiteral("_store"), false);
    dropSideDatabasesAtExit();
    return p;
}

// Tenant, client, year and operator agree with helpSession, and the ticket tests compare against
// these values.
inline shell::HelpDeskPlace workstationPlace(const QString& compId = QStringLiteral("ws1"))
{
    shell::HelpDeskPlace p;
    p.knig = 1;
    p.client = 7;
    p.godina = 2026;
    p.userId = QStringLiteral("op1");
    p.compId = compId;
    p.tenantName = QStringLiteral("Тест книговодство");
    p.operatorName = QStringLiteral("Ана Петрова");
    p.clientName = QStringLiteral("Клиент ДОО");
    return p;
}

inline data::Session helpSession()
{
    data::Session s;
    s.knig = 1;
    s.client = 7;
    s.godina = 2026;
    s.userId = QStringLiteral("op1");
    return s;
}

// Tables are emptied before a test, not after it, so leftovers of an interrupted run do no harm.
class HelpDeskFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn = std::make_unique<data::Connection>(helpDeskDb());
        conn->open();
        for (const char* t : {"helpdesk1", "helpdesk2", "help_oper"})
            conn->exec(QByteArray("delete from ") + t);
        conn->exec(QStringLiteral("insert into help_oper (operator, ime_oper, aktiven) values "
                                  "('ag1','Марко Агент',1), ('ag2','Сара Агент',2), ('ag3','Иван Агент',3)"));
    }
    void TearDown() override { conn.reset(); }

    // An agent's post on the vendor's side.
    void agentPost(int godina, int tiket, const QString& text)
    {
        // A post of kind 2 has an empty user_id and the agent in operator1. The counters in
        // helpdesk1 stay as they were.
        conn->exec("insert into helpdesk2 (vid,godina,tiket,datavreme,data,vreme,konverz,user_id,operator1) "
                   "values (2,?,?,now(),curdate(),curtime(),?,'','ag1')",
                   {godina, tiket, text});
    }
    // The vendor's agent takes the ticket.
    void accept(int id)
    {
        conn->exec("update helpdesk1 set faza=2, targetoper='ag1' where idhelpdesk1=?", {id});
    }

    std::unique_ptr<data::Connection> conn;
};

} // namespace kovra::test
