#pragma once
// The rows a test starts from, made the way the program makes them: tenant
// passwords hashed, accounts through the chart, partners through the partner
// register, account pairs and operators through their services. Rows no
// service writes (years, clients, session records, ...) take one method each,
// with bound values. Each call works in the scope the calls before it set:
// the tenant, the client (its partner group and chart suffix), the year and
// the chart group.
//
//     Scenario s(db());
//     s.tenant(1, "Тајна").client(1, "Прв клиент").year(2025).active(1, 2025)
//         .chart("000", {{"1200", "Купувачи"}, {"2200", "Добавувачи"}})
//         .partner(5, "Добавувач");

#include "data/connection.h"
#include "ledger/masters/firmi.h"
#include "ledger/session.h"
#include "support/testdb.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kovra::test {

// An account of a chart: its number, name, and the debit and credit bans.
struct ChartAccount {
    QString konto;
    QString name;
    int kzd = 0;
    int kzp = 0;
};

class Scenario {
public:
    explicit Scenario(data::Connection& conn = db());
    // Rows in the scope of a session whose tenant and client rows a test
    // does not need (or the program made already).
    Scenario(data::Connection& conn, const data::Session& scope);

    // The tenant; a password is stored hashed, none leaves it blank.
    Scenario& tenant(int knig, const QString& password = {}, const QString& descr = QStringLiteral("Биро"));
    // A client of the tenant with its search name. Its partner, item and
    // pay groups are its number unless `columns` say otherwise; a chart
    // suffix in `grkplus` is part of the chart key below.
    Scenario& client(int client, const QString& name, const QVariantMap& columns = {});
    // The business year in the year list (there already, it only changes
    // the flag).
    Scenario& year(int godina, bool active = true);
    // A client of the tenant active in a year; a second call for the same
    // pair adds a second row, as the register allows.
    Scenario& active(int client, int godina, const QVariantMap& columns = {});
    // The tenant's chart group of the year.
    Scenario& chartGroup(const QString& grupak);
    // Accounts of the chart of `grupak` and the client's suffix.
    Scenario& chart(const QString& grupak, const QList<ChartAccount>& accounts);
    // A partner of the client's partner group; `columns` add to the row.
    Scenario& partner(int firma, const QString& name, const ledger::Partner& columns = {});
    // A receivable/payable account pair of the tenant; `columns` may set
    // den, dev, kod_doks1 and kod_doks2.
    Scenario& accountPair(const QString& k120, const QString& k220, const QVariantMap& columns = {});
    // An operator of the tenant with the right columns named.
    Scenario& user(const QString& userId, const QString& name, const QStringList& rights = {});
    // A voucher subgroup of the tenant's voucher group.
    Scenario& voucherSubgroup(int grupa_kn, const QString& podgrupa_kn, const QString& opis = {});
    // A workstation's session record in the tenant, with the year and client
    // when they are set; `columns` add to the row or replace those.
    Scenario& workstation(const QString& compId, const QVariantMap& columns = {});
    // A language of the translation tables.
    Scenario& language(int lng, const QString& description, const QString& code);
    // The national bank's middle rate of a currency on a day.
    Scenario& middleRate(const QString& currency, QDate day, double rate);
    // The tenant's own rate of a currency on a day.
    Scenario& tenantRate(const QString& currency, QDate day, double rate);
    // The goods document kinds every installation starts with (rows of the
    // schema, which a wipe takes too).
    Scenario& goodsKinds();
    // A warehouse of the client, its kind letter the code's first, allowing
    // the document kinds `kinds`.
    Scenario& warehouse(const QString& mag, const QStringList& kinds = {});
    // A VAT tariff and its percent.
    Scenario& vatTariff(int ddvt, const QString& ddvp);
    // An item of the client's item group with its VAT tariff and price
    // `cena0`.
    Scenario& item(const QString& itemno, const QString& name, int ddvt = 1, const QString& cena0 = QStringLiteral("0"));

private:
    // The scope as the ledger masters see it, with the administrator's and
    // the finance rights.
    data::Session session() const;
    void insert(const char* table, const QVariantMap& row);

    data::Connection& m_conn;
    int m_knig = 0;
    int m_client = 0;
    int m_godina = 0;
    int m_grupaf = 0;
    int m_grupap = 0;
    QString m_grupak;
    QString m_grkplus;
};

// The receipts' posting kind `vidkn` of tenant `knig`: the letter A (the
// document's `vkup3`, added once) on the stock account of the warehouse
// (K0) and on supplier account 2200 with the document's partner; with
// `invoiceMag`, the kind's invoice template for that warehouse too.
void addReceiptScheme(data::Connection& conn, int knig, const QString& vidkn = QStringLiteral("PRIEM"),
                      const QString& invoiceMag = {});

} // namespace kovra::test
