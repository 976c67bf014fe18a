#pragma once
// Money's part of the fourth data module: the national bank's currencies
// and each one's middle rates by day (the overviews window's rate page), and
// the middle rates of the euro, the US dollar and the pound sterling laid
// out by day for the exchange-rate chart (Tf_kursna_gr).

#include "core/currency.h"
#include "data/connection.h"
#include "data/memtable.h"
#include "data/query.h"

#include <QDate>

#include <optional>

namespace kovra::money {

class Dm4Rates {
public:
    explicit Dm4Rates(data::Connection& conn);
    Dm4Rates(const Dm4Rates&) = delete;
    Dm4Rates& operator=(const Dm4Rates&) = delete;

    // The central bank's currencies (knbm0), by code.
    data::Query Qknbm0;
    data::DataSource DQknbm0{&Qknbm0};
    // The rates of Qknbm0's current currency (:oznaka follows it) from :d1
    // on: datum, sreden, at most 30 rows by date.
    data::Query Qknbm1;
    data::DataSource DQknbm1{&Qknbm1};
    // The rate list read from 15 days before `day`, standing on the row of
    // `day` (where the read left it when that day has no rate). Opens the
    // currencies when they are closed.
    void osvezi_kl(const QDate& day);

    // One currency's middle rates (knbm1) from :d1 to :d2 by date, at most 365.
    data::Query Qknbm3;
    // The chart's rows: datum, v1 (EUR), v2 (USD), v3 (GBP), by datum.
    data::MemTable Mknbm;
    data::DataSource DMknbm{&Mknbm};

    // The currencies of v1, v2, v3.
    static const QStringList& currencies();

    // Refresh: Mknbm emptied and filled with the rates of the 200 days up to
    // `today`. A day gets a row from the euro's rate; a dollar or pound rate
    // of a day without a euro rate is left out. Returns the smallest and
    // largest rate read, or nothing when there was none.
    struct Extremes {
        core::Currency min;
        core::Currency max;
    };
    std::optional<Extremes> fill(const QDate& today);

private:
    data::Connection& m_conn;
};

} // namespace kovra::money
