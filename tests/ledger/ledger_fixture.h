#pragma once
// Shared set-up of the ledger tests: the tables other subsystems own that
// the posting reads (created here only while their owners' schema is not in
// this tree), one tenant/client/year scope, and a clean journal per test.

#include "ledger/posting.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
// Readable texts in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace kovra::test {

class LedgerTest : public ::testing::Test {
protected:
    void SetUp() override;

    data::Connection& conn() { return db(); }
    ledger::PostingScope scope() const;
    // Number of rows the statement counts.
    int count(const QString& sql);
    QVariant scalar(const QString& sql) { return conn().scalar(sql); }
    void exec(const QString& sql) { conn().exec(sql); }

    static constexpr int Knig = 1001;
    static constexpr int Client = 7;
    static constexpr int Godina = 2024;
};



namespace detail {

inline void ensureForeignTables(data::Connection& c)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    c.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS aktivni (idaktivni INT AUTO_INCREMENT PRIMARY KEY, knig INT, godina INT,"
        " client INT, zk SMALLINT NOT NULL DEFAULT 0)"));
    c.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS konta120220 (idkonta120220 INT AUTO_INCREMENT PRIMARY KEY, knig INT,"
        " k120 VARCHAR(10) NOT NULL DEFAULT '', k220 VARCHAR(10) NOT NULL DEFAULT '', den SMALLINT DEFAULT 0,"
        " dev SMALLINT DEFAULT 0, kod_doks1 VARCHAR(10) NOT NULL DEFAULT '', kod_doks2 VARCHAR(10) NOT NULL DEFAULT '')"));
    c.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS firmi (idfirmi INT AUTO_INCREMENT PRIMARY KEY, kn_fgr VARCHAR(12) DEFAULT '',"
        " firma INT DEFAULT 0, cfirma VARCHAR(24) DEFAULT '', fir_ime VARCHAR(45) DEFAULT '',"
        " plice SMALLINT DEFAULT 0, maticna INT DEFAULT 0)"));
    c.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS konta (idkonta INT AUTO_INCREMENT PRIMARY KEY, kn_kgr VARCHAR(12) DEFAULT '',"
        " konto VARCHAR(10) DEFAULT '', ckonto VARCHAR(24) DEFAULT '', konto_ime VARCHAR(120) DEFAULT '')"));
    c.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS sema0 (idsema0 INT AUTO_INCREMENT PRIMARY KEY, vid INT NOT NULL DEFAULT 0,"
        " znak VARCHAR(10) NOT NULL DEFAULT '', opis VARCHAR(80) NOT NULL DEFAULT '', pole VARCHAR(30) NOT NULL DEFAULT '')"));
    c.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS dok (dok VARCHAR(5) NOT NULL PRIMARY KEY, dok_opis VARCHAR(45) NOT NULL DEFAULT '',"
        " vid INT NOT NULL DEFAULT 0, red INT NOT NULL DEFAULT 0)"));
    c.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS ddvtarifi (ddvt SMALLINT NOT NULL PRIMARY KEY, ddvp DOUBLE NOT NULL DEFAULT 0)"));
    c.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS fir_del (idfir_del INT AUTO_INCREMENT PRIMARY KEY, knig INT DEFAULT 0,"
        " grupaf INT DEFAULT 0, firma INT DEFAULT 0, cfirma VARCHAR(22) DEFAULT '', firdel VARCHAR(5) DEFAULT '',"
        " firdel_opis VARCHAR(45) DEFAULT '')"));
}

} // namespace detail

inline void LedgerTest::SetUp()
{
    auto& c = conn();
    detail::ensureForeignTables(c);
    for (const char* t : {"gkniga", "gkniga2", "gkniga3", "aktivni", "konta120220", "firmi", "konta", "sema0", "dok",
                          "dok1", "dok2", "mag", "mag_dok", "parts", "uvoz2", "ak0", "ak2", "ak3", "ddvtarifi",
                          "fir_del"})
        c.exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
    c.exec(QStringLiteral("INSERT INTO gkniga3 (knig, grupa_kn, podgrupa_kn, opis_podgr) VALUES"
                          " (%1, 1, '10', 'Goods'), (%1, 2, '20', 'Bank'), (%1, 1, '100', 'Goods 2')").arg(Knig));
    c.exec(QStringLiteral("INSERT INTO aktivni (knig, godina, client, zk) VALUES (%1, %2, %3, 0)")
               .arg(Knig).arg(Godina).arg(Client));
}

inline ledger::PostingScope LedgerTest::scope() const
{
    ledger::PostingScope s;
    s.knig = Knig;
    s.client = Client;
    s.godina = Godina;
    s.kn_kgr = QStringLiteral("1001#1");
    s.kn_fgr = QStringLiteral("1001#1");
    s.userId = QStringLiteral("op1");
    return s;
}

inline int LedgerTest::count(const QString& sql)
{
    return conn().scalar(sql).toInt();
}

} // namespace kovra::test
