#pragma once
// Default-interest lists ("каматна листа"): a client-year's lists of one
// partner each (kamati1), their items (kamati2) and the tenant's rate
// tables per kind (kam_stapki).
//
// The interest of an item is computed by the proportional method over the
// rate table of the list's kind: base × Σ days × penalty rate / 36500, the
// penalty rate being the reference rate + 10 (kind 1, legal persons), + 8
// (kind 2, natural persons) or the reference rate itself (other kinds). The
// interval [due date, interest date) is cut into yearly slices; in each the
// rate in force at the slice's start applies, and the days before the first
// rate of the table bear the first rate only inside the slice that holds
// its date. Denar lists keep whole denars (half to even), currency lists
// four decimals. An interest date on or before the due date bears nothing.
//
// Amounts are exact (core::Currency); every write runs in one transaction
// under the write guard of the rule given (f01: the lists are work of the
// year, the rate tables are the tenant's).

#include "core/currency.h"
#include "data/guard.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kovra::data {
class Connection;
struct ConnectionParams;
}
namespace kovra::ledger {
class Dm1OpenItems;
}

namespace kovra::statutory {

inline const QString DenarCurrency = QStringLiteral("ДЕН");

// A row of a rate table: the first day it applies and its penalty rate.
struct InterestRate {
    QDate data;
    core::Currency stapka2;
};

// The penalty rate of a reference rate for a kind (stapka2).
core::Currency penaltyRate(int vid, core::Currency stapka);
// The daily rate as a fraction (dneven2: stapka2 / 365 / 100), for showing.
double dailyRate(core::Currency stapka2);

// The start of the yearly slice after `start`: the same day one year on,
// 29 February taken as 28 February.
QDate nextSlice(const QDate& start);
// One slice [a, b): Σ days × penalty rate (percent-days) over `rates`
// (in date order).
core::Currency interestSlice(QDate a, const QDate& b, const std::vector<InterestRate>& rates);
// The whole interval [from, to) in yearly slices; 0 when `to` is not after
// `from` or a date is missing. The factor of the interval is this / 36500.
core::Currency interestRateDays(const QDate& from, const QDate& to, const std::vector<InterestRate>& rates);
// osnovica × rateDays / 36500: whole denars half to even for "ДЕН", four
// decimals otherwise.
core::Currency itemInterest(core::Currency osnovica, core::Currency rateDays, const QString& valuta);
// Whole days between the two dates, without sign (denovi).
int interestDays(const QDate& data2, const QDate& data3);

// The rate table of a tenant's kind in date order.
std::vector<InterestRate> readRates(data::Connection& c, int knig, int vid);

// One item of a list.
struct InterestItem {
    QString faktura;
    QString plakjanje;
    QDate data1, data2, data3;
    core::Currency osnovica;
};

// A ledger line of a partner's card.
struct CardLine {
    QString nalog;
    int godina = 0;
    QDate data;
    QDate valuta;     // due date
    QString opis;
    core::Currency dolguva, pobaruva;
};

// Whether PopolniKLista takes an item: interest date after the due date,
// base above 0.
bool overdue(const InterestItem& item);

// The card's running balance as overdue periods: one item "салдо" per period
// of a positive balance between two lines, the last one up to `data3`.
// Opening lines ("00-0001" on 1 January) of years after the first are the
// carried-forward balance and skipped. An account beginning with "2" counts
// credit minus debit.
std::vector<InterestItem> cardItems(const std::vector<CardLine>& lines, const QString& konto, const QDate& data3);

// A reference rate as merged into a table.
struct ReferenceRate {
    QDate data;
    core::Currency stapka;
};

// Where the prescribed reference rates are kept: the database of the
// settings set "statutory.rates" (host or socket, port, name, user,
// password, tls, tls_ca; nothing built in) and its tenant and kind
// (statutory.rates.knig, 1001; statutory.rates.vid, 1). None while no host
// and user are set.
struct PrescribedRatesSource {
    std::shared_ptr<data::ConnectionParams> account;
    int knig = 1001;
    int vid = 1;
};
std::optional<PrescribedRatesSource> prescribedRatesSource();
// The rates read from that database, the connection closed afterwards; a
// server that cannot be reached throws data::DbError.
std::vector<ReferenceRate> prescribedRates(const PrescribedRatesSource& source);

// The open receivables of partner `firma` on the customers' accounts at
// `data3` by the open-items engine (its own settings: one partner,
// customers only, no compensation or ageing), as items up to `data3`; rows
// with a base of 0 or less or without a due date are left out. The
// engine's memory table holds the run afterwards.
std::vector<InterestItem> openReceivables(ledger::Dm1OpenItems& dm, const data::Session& s, int firma, const QDate& data3);

// The header of a list, as the commands read it.
struct InterestList {
    int id = 0;
    int broj = 0;
    int firma = 0;
    QString cfirma;
    QString valuta;
    int vid = 1;
    int knig = 0;
    QDate data3;
};

class InterestLists {
public:
    InterestLists(data::Connection& conn, std::function<data::WriteRule()> rule,
                  std::function<data::WriteRule()> tenantRule);

    // Progress of long work (the window's status bar).
    std::function<void(const QString&)> progress;

    // A new list numbered after the client-year's last, dated `today`, kind
    // 1 in denars; its number.
    int newList(const data::Session& s, const QDate& today);
    // The list's header; none when the client-year has no such list.
    std::optional<InterestList> list(const data::Session& s, int broj);
    // The partner `firma` of the session's partner group, its name and town.
    void setPartner(const data::Session& s, int broj, int firma);
    // The currency ("ДЕН", "EUR", "USD") and every item recomputed with it.
    void setCurrency(const data::Session& s, int broj, const QString& valuta);
    // Every item recomputed over the kind's rates, read once; with `upTo`
    // its interest date set to that date first. How many items.
    int recalculate(const data::Session& s, int broj, std::optional<QDate> upTo = std::nullopt);
    // The items appended and computed, with the totals; with `onlyOverdue`
    // the items PopolniKLista refuses are left out. How many were added.
    int addItems(const data::Session& s, int broj, const std::vector<InterestItem>& items, bool onlyOverdue);
    // Every item of the list deleted; the header stays with totals 0.
    void deleteItems(const data::Session& s, int broj);
    // The list and its items.
    void deleteList(const data::Session& s, int broj);
    // The items of list `broj` of the client-year (Qkamati2a); none when
    // there is no such list.
    std::vector<InterestItem> items(const data::Session& s, int broj);
    // How many items list `broj` holds.
    int itemCount(const data::Session& s, int broj);
    // The partner's card lines of account `konto` from year `fromYear` on
    // (Qknfirgodval).
    std::vector<CardLine> cardLines(const data::Session& s, const QString& cfirma, const QString& konto, int fromYear);

    // The reference rates of a kind (Qkam_stapkia).
    std::vector<ReferenceRate> referenceRates(int knig, int vid);
    static std::vector<ReferenceRate> referenceRates(data::Connection& c, int knig, int vid);
    // The dates the kind's table lacks appended with their rates; how many.
    int mergeRates(const data::Session& s, int vid, const std::vector<ReferenceRate>& rates);
    // Every rate of the kind deleted (not of kind 1: false, nothing deleted).
    bool deleteRates(const data::Session& s, int vid);

    // The interest of one item of `list` at the rates given.
    static core::Currency interest(const InterestList& list, const std::vector<InterestRate>& rates,
                                   const QDate& data2, const QDate& data3, core::Currency osnovica);
    // zbirosn and zbirkam of the list written from its items.
    static void writeTotals(data::Connection& c, const QString& kcg, int broj);

private:
    std::optional<InterestList> lockList(data::Connection& c, const data::Session& s, int broj);
    void recompute(data::Connection& c, const InterestList& l, std::optional<QDate> upTo, int* count);
    void dropItems(const data::Session& s, int broj, bool withList);

    data::Connection& m_conn;
    std::function<data::WriteRule()> m_rule;
    std::function<data::WriteRule()> m_tenantRule;
};

} // namespace kovra::statutory
