#pragma once
// Shared set-up of the ledger tests: a session of tenant 1, client 1, year
// 2025, partner group 1 and chart group "000", and empty ledger tables.
// Tables of later subsystems are created here with the columns the tests use.

#include "ledger/session.h"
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

    void SetUp() override
    {
        auto& c = db();
        c.exec(QStringLiteral(
            "create table if not exists gkniga (idgkniga int auto_increment primary key, knig int, client int,"
            " godina int, kcg varchar(18), kcgpn varchar(38), nalog varchar(12), konto varchar(10) default '',"
            " ckonto varchar(20), firma int default 0, cfirma varchar(22), dolguva double default 0,"
            " pobaruva double default 0) engine=InnoDB default charset=utf8mb4"));
        c.exec(QStringLiteral(
            "create table if not exists gkniga2 (idgkniga2 int auto_increment primary key, kcg varchar(18),"
            " kcgpn varchar(38), nalog varchar(12), kn_kgr varchar(12), zk smallint default 0)"
            " engine=InnoDB default charset=utf8mb4"));
        c.exec(QStringLiteral(
            "create table if not exists dok1 (iddok1 int auto_increment primary key, knig int, client int,"
            " firma int, cfirma varchar(22)) engine=InnoDB default charset=utf8mb4"));
        c.exec(QStringLiteral(
            "create table if not exists aktivni (idaktivni int auto_increment primary key, knig int, client int,"
            " godina int, zk smallint default 0) engine=InnoDB default charset=utf8mb4"));
        // A table of some later subsystem that names partners by key only.
        c.exec(QStringLiteral(
            "create table if not exists t_partner_notes (id int auto_increment primary key, cfirma varchar(22))"
            " engine=InnoDB default charset=utf8mb4"));
        for (const char* t : {"konta", "konta_eng", "konta120220", "firmi", "fir_del", "drzavi", "gkniga",
                              "gkniga2", "dok1", "aktivni", "t_partner_notes", "log_file"})
            c.exec(QStringLiteral("delete from ") + QString::fromLatin1(t));
    }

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
};

} // namespace kovra::ledger::testing
