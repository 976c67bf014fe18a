#pragma once
// The balance test of a client-year, drilled down: the months whose journal
// lines do not balance, the dates of the chosen month, the vouchers of the
// chosen date and the lines of the chosen voucher. Each list follows the
// current row of the one before it.

#include "data/connection.h"
#include "data/query.h"

namespace kovra::books {

class BalanceTest {
public:
    explicit BalanceTest(data::Connection& conn);
    BalanceTest(const BalanceTest&) = delete;
    BalanceTest& operator=(const BalanceTest&) = delete;

    data::Query Qknslag_mes;     // kcg, mesec, saldo = debit - credit, months not 0
    data::DataSource DQknslag_mes{&Qknslag_mes};
    data::Query Qknslag_data;    // kcg, data, saldo of the month's dates not 0
    data::DataSource DQknslag_data{&Qknslag_data};
    data::Query Qknslag_nalog;   // kcgpn, nalog, podgrupa_kn, data, saldo of the date's vouchers not 0
    data::DataSource DQknslag_nalog{&Qknslag_nalog};
    data::Query Qknslag_kniz;    // the voucher's lines of the date in line order, with names
    data::DataSource DQknslag_kniz{&Qknslag_kniz};

    // Opens the months of client-year `kcg` (the details follow). True when
    // every month balances.
    bool open(const QString& kcg);
    void close();

private:
    // `detail` read again on the current row of `master` (its `keys`)
    // whenever the master is read or moves.
    void follow(data::DataSource& master, data::Query& detail, const QStringList& keys);
    bool m_open = false;
};

} // namespace kovra::books
