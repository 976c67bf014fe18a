#pragma once
// The journal's balances (gkniga_saldo): the lines' sums per client-year,
// account, currency, month, VAT month and opening voucher, which triggers on
// gkniga keep in the transaction that writes the lines (02_ledger_journal.sql).
// Here: the sums of a batch of lines that a bulk writer adds itself (with
// the triggers off for its statements), summing them afresh from the lines,
// and comparing both.

#include "core/currency.h"
#include "data/connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <map>
#include <tuple>
#include <vector>

namespace kovra::ledger {

// Name of the session variable that turns the balance triggers off
// (data::TriggersOff) for a writer that adds the balances itself.
inline constexpr const char* BalanceTriggersOff = "gkniga_saldo_off";

// What a batch of lines moves in the balances, summed per key in memory by
// the writer of the batch, and added in key order by one statement (into
// the connection's slot, as the triggers add) in the transaction that writes
// the lines.
class BalanceDeltas {
public:
    // A line written (`sign` 1) or removed (-1), with its values as stored.
    // A line written, with its values as stored.
    void add(const QString& kcg, const QString& konto, const QString& svaluta, const QDate& data, int mes,
             const QString& nalog, const std::array<core::Currency, 4>& amounts);
    // `lines` lines written (removed when negative, `amounts` then their
    // sums, taken off) by the balance's key: `ym` year * 100 + month,
    // `opening` in 00-0001.
    void add(const QString& kcg, const QString& konto, const QString& svaluta, int ym, int mes, bool opening,
             const std::array<core::Currency, 4>& amounts, int lines);
    bool empty() const { return m_sums.empty(); }
    // Adds the sums to gkniga_saldo and forgets them.
    void write(data::Connection& c);

private:
    using Key = std::tuple<QString, QString, QString, int, int, bool>;
    struct Sums {
        std::array<core::Currency, 4> amounts;
        int lines = 0;
    };
    std::map<Key, Sums> m_sums;
};

// Takes the lines `ids` of gkniga off the balances, summed on the server
// from the lines as they are (read under an exclusive lock, which the
// caller's DELETE then holds), before the caller deletes them with the
// triggers off.
void takeOffLines(data::Connection& c, const QList<QVariant>& ids);
// The same for every line of voucher `kcgpn`.
void takeOffVoucher(data::Connection& c, const QString& kcgpn);

// One key whose balance differs from the sum of its lines.
struct BalanceDifference {
    QString kcg, konto, svaluta;
    int ym = 0;          // year * 100 + month of the lines' date, 0 without a date
    int mes = 0;
    bool opening = false;
    std::array<core::Currency, 4> lines;      // dolguva, pobaruva, doleur, pobeur
    std::array<core::Currency, 4> balances;
    int lineCount = 0;      // the lines of the key, and the number the balances hold
    int balanceCount = 0;
};

// The keys of client-year `kcg` (every client-year when empty) where the
// balances and the lines differ, in key order; none when they agree.
std::vector<BalanceDifference> checkBalances(data::Connection& c, const QString& kcg = {});

// Sums the balances of client-year `kcg` (of every client-year there are
// lines or balances of, when empty) afresh from its lines, one client-year a
// transaction that holds its client-year row exclusively, so no line of it is
// written meanwhile. Returns the client-years rebuilt.
int rebuildBalances(data::Connection& c, const QString& kcg = {});

} // namespace kovra::ledger
