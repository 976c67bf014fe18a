/*
 * Gives the posting tests a known starting state and, on request, one complete source document.
 * SetUp() empties the tables and builds the tenant, so anything a test adds must come after it.
 * scope() describes who posts and for which client and year, and writer() turns that into a
 * session for the stores that write. seedReceipt() uses both the scenario and such a session to
 * add a receipt together with the scheme that posts it.
 */
#pragma once
// Set-up of the posting tests: tenant 1001 with its voucher subgroups, and
// its client 7 (partner group 1, chart "1") active in 2024 with the accounts
// the postings name, on empty tables.

#include "ledger/journal/posting.h"
#include "ledger/posting/scheme.h"
#include "support/qt_print.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace kovra::test {

class PostingTestBase : public ::testing::Test {
protected:
    void SetUp() override;

    data::Connection& conn() { return db(); }
    ledger::PostingScope scope() const;
    // The operator of scope() (the finance right), on tenant `knig`.
    data::Session writer(int knig = Knig) const
    {
        // Only the tenant number is replaced, so a different knig gives the same operator on a
        // tenant that SetUp() did not build.
        data::Session s = scope().session(QString());
        s.knig = knig;
        return s;
    }
    // Number of rows the statement counts.
    int count(const QString& sql);
    QVariant scalar(const QString& sql) { return conn().scalar(sql); }
    void exec(const QString& sql) { conn().exec(sql); }

    // seedReceipt() spells these numbers out in its SQL and in keys such as 1001#7#2024, and
    // scope() does so in its group keys. A change here has to be made there as well.
    static constexpr int Knig = 1001;
    static constexpr int Client = 7;
    static constexpr int Godina = 2024;
    // A receipt of 1180 (1000 + 180 VAT) from partner 55 in warehouse M1
    // with its posting kind PRIEM: stock K0 debit A, VAT 1300 debit B,
    // supplier 2200 credit C, and the invoice description template.
    void seedReceipt();

    Scenario scenario{db()};
};

inline void PostingTestBase::SetUp()
{
    wipeTables(conn());
    // Subgroup 100 begins with the digits of subgroup 10, so code that looks subgroups up by
    // prefix would mix the two.
    scenario.tenant(Knig)
        .client(Client, QStringLiteral("Клиент"), {{"grupaf", 1}})
        .voucherSubgroup(1, "10", "Goods")
        .voucherSubgroup(2, "20", "Bank")
        .voucherSubgroup(1, "100", "Goods 2")
        .active(Client, Godina)
        .chart("1", {{"1000", "Жиро сметка"},
                     {"1200", "Купувачи"},
                     {"1300", "ДДВ"},
                     {"1301", "ДДВ 5"},
                     {"2200", "Добавувачи"},
                     {"2205", "Обврски"},
                     {"2351", "Данок"},
                     {"4190", "Трошоци"},
                     {"6600", "Стоки"}});
}

inline ledger::PostingScope PostingTestBase::scope() const
{
    ledger::PostingScope s;
    s.knig = Knig;
    s.client = Client;
    s.godina = Godina;
    // Both keys are the tenant and a group number. They look alike only because the chart and the
    // partner group are both 1; one selects accounts, the other partners.
    s.kn_kgr = QStringLiteral("1001#1");
    s.kn_fgr = QStringLiteral("1001#1");
    s.userId = QStringLiteral("op1");
    s.rights.set(QStringLiteral("f01"), true);
    return s;
}

inline int PostingTestBase::count(const QString& sql)
{
    // A NULL result is read as 0.
    return conn().scalar(sql).toInt();
}

inline void PostingTestBase::seedReceipt()
{
    data::Connection& c = conn();
    c.exec(QStringLiteral("INSERT INTO dok (dok, dok_opis, vid, red) VALUES ('prd', 'Приемница', 1, 1)"));
    c.exec(QStringLiteral("INSERT INTO mag (knig, client, mag, cmag, konto, konto1) VALUES (1001, 7, 'M1', '1001#7#M1', '6600', '1300')"));
    // This row links warehouse M1 and document prd to the posting kind, so PRIEM must match the
    // name the scheme rows below are added under.
    c.exec(QStringLiteral("INSERT INTO mag_dok (knig, client, mag, dok, magdok, vidkn) VALUES (1001, 7, 'M1', 'prd', 'M1#prd', 'PRIEM')"));
    scenario.partner(55, QStringLiteral("Добавувач"));
    // Each sign names the dok1 column its amount is read from: for vid 1, A is osn1, B is ddv1 and
    // C is vkup3. Sign A also exists for vid 2 with another column, so a lookup needs both values,
    // and X has no column at all.
    c.exec(QStringLiteral("INSERT INTO sema0 (vid, znak, opis, pole) VALUES (1, 'A', 'основица', 'osn1'), (1, 'B', 'ддв', 'ddv1'),"
                          " (1, 'C', 'вкупно', 'vkup3'), (2, 'A', 'излез', 'vkup1'), (1, 'X', 'без поле', '')"));
    // The amounts balance under the scheme: debits of 1000 and 180 against a credit of 1180. The
    // key dokbroj1 is kcg, warehouse, document and number joined by #.
    c.exec(QStringLiteral("INSERT INTO dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, dfak, firma, cfirma, cmag,"
                          " faktura, osn1, ddv1, vkup3, dval) VALUES (1001, 7, 2024, '1001#7#2024', 'M1', 'prd', 5,"
                          " '1001#7#2024#M1#prd#5', '2024-03-10', '2024-03-08', 55, '1001#1#55', '1001#7#M1', '123', 1000, 180,"
                          " 1180, 30)"));
    ledger::SchemeStore s(c, writer());
    s.addKind("priem", "Приемници");
    // This row names its account through k14, while the next two give a fixed konto.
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
