#pragma once
// Set-up of the posting tests: the year-lock table (created here while its
// owner's schema is not in this tree), one tenant/client/year scope, and a
// clean journal, scheme and document set per test.

#include "ledger/posting.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
// Readable texts in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace kovra::test {

class PostingTestBase : public ::testing::Test {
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
}

} // namespace detail

inline void PostingTestBase::SetUp()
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

inline ledger::PostingScope PostingTestBase::scope() const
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

inline int PostingTestBase::count(const QString& sql)
{
    return conn().scalar(sql).toInt();
}

} // namespace kovra::test
