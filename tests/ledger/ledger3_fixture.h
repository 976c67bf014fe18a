#pragma once
// Set-up of the posting tests: the year-lock table (created here while its
// owner's schema is not in this tree), one tenant/client/year scope, and a
// clean journal, scheme and document set per test.

#include "ledger/posting.h"
#include "ledger/scheme.h"
#include "support/qt_print.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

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

// A receipt of 1180 (1000 + 180 VAT) from partner 55 in warehouse M1 with
// its posting kind PRIEM: stock K0 debit A, VAT 1300 debit B, supplier 2200
// credit C, and the invoice description template.
inline void seedReceipt(data::Connection& c)
{
    c.exec(QStringLiteral("INSERT INTO dok (dok, dok_opis, vid, red) VALUES ('prd', 'Приемница', 1, 1)"));
    c.exec(QStringLiteral("INSERT INTO mag (knig, client, mag, cmag, konto, konto1) VALUES (1001, 7, 'M1', '1001#7#M1', '6600', '1300')"));
    c.exec(QStringLiteral("INSERT INTO mag_dok (knig, client, mag, dok, magdok, vidkn) VALUES (1001, 7, 'M1', 'prd', 'M1#prd', 'PRIEM')"));
    c.exec(QStringLiteral("INSERT INTO firmi (kn_fgr, firma, cfirma, fir_ime) VALUES ('1001#1', 55, '1001#1#55', 'Добавувач')"));
    c.exec(QStringLiteral("INSERT INTO sema0 (vid, znak, opis, pole) VALUES (1, 'A', 'основица', 'osn1'), (1, 'B', 'ддв', 'ddv1'),"
                          " (1, 'C', 'вкупно', 'vkup3'), (2, 'A', 'излез', 'vkup1'), (1, 'X', 'без поле', '')"));
    c.exec(QStringLiteral("INSERT INTO dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, dfak, firma, cfirma, cmag,"
                          " faktura, osn1, ddv1, vkup3, dval) VALUES (1001, 7, 2024, '1001#7#2024', 'M1', 'prd', 5,"
                          " '1001#7#2024#M1#prd#5', '2024-03-10', '2024-03-08', 55, '1001#1#55', '1001#7#M1', '123', 1000, 180,"
                          " 1180, 30)"));
    ledger::SchemeStore s(c, 1001);
    s.addKind("priem", "Приемници");
    ledger::SchemeRow stock;
    stock.k14 = "K0";
    stock.dolguva = "A";
    s.addRow("PRIEM", stock);
    ledger::SchemeRow vat;
    vat.konto = "1300";
    vat.dolguva = "B";
    s.addRow("PRIEM", vat);
    ledger::SchemeRow supplier;
    supplier.konto = "2200";
    supplier.firma = "F";
    supplier.pobaruva = "C";
    s.addRow("PRIEM", supplier);
    s.addInvoiceTemplate("PRIEM", "M1", 1);
}

} // namespace kovra::test
