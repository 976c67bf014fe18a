#pragma once
// Shared set-up of the ledger tests: a session of tenant 1, client 1, year
// 2025, partner group 1 and chart group "000", and empty tables.

#include "ledger/session.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace kovra::ledger::testing {

inline data::Session adminSession()
{
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.lng = 1;
    s.grupaf = 1;
    s.grupak = QStringLiteral("000");
    s.userId = QStringLiteral("adm");
    s.clientName = QStringLiteral("Клиент ДООЕЛ");
    s.clientPlace = QStringLiteral("Скопје");
    s.rights.set(QStringLiteral("f00"), true);
    s.rights.set(QStringLiteral("f01"), true);
    return s;
}

class LedgerTest : public ::testing::Test {
protected:
    data::Connection& db() { return test::db(); }

    void SetUp() override { test::wipeTables(db()); }

    qint64 count(const QString& sql) { return db().scalar(sql).toLongLong(); }
    // The activity log's rows, aktivnost + `sep` + opis, oldest first.
    QStringList activityLog(QChar sep = u'|')
    {
        QStringList rows;
        auto r = db().query(QStringLiteral("select aktivnost, opis from log_file order by idlog_file"));
        while (r.next())
            rows << r.text(0) + sep + r.text(1);
        return rows;
    }
    // Runs `step` while the activity log cannot be written.
    template <class F>
    void withoutActivityLog(F&& step)
    {
        db().exec(QStringLiteral("rename table log_file to log_file_off"));
        struct Restore {
            ~Restore() { test::db().exec(QStringLiteral("rename table log_file_off to log_file")); }
        } restore;
        step();
    }
    QString text(const QString& sql) { return db().scalar(sql).toString(); }

    // Rows in the scope of adminSession().
    test::Scenario scenario{test::db(), adminSession()};
};

} // namespace kovra::ledger::testing
