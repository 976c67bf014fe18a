#pragma once
// The main data module's part for retail: the sales day of a shop and till
// (a goods document of kind "DP"), its bills with their lines, the daily
// turnover report and the direct charges of persons. Every write asks
// mayWrite() first; the services check again inside their transaction.

#include "data/connection.h"
#include "data/dataset.h"
#include "data/query.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger { class Dm1Ledger; }

namespace kovra::goods { class Dm1Goods; }

namespace kovra::sales { class Dm1Sales; }

namespace kovra::retail {

class Dm1Retail {
public:
    // ---- Shared (retail/dm1_retail.cpp)
public:
    Dm1Retail(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
              goods::Dm1Goods& goods, sales::Dm1Sales& sales);
    Dm1Retail(const Dm1Retail&) = delete;
    Dm1Retail& operator=(const Dm1Retail&) = delete;

    // The window's status bar; the tab sets it. Empty, messages go nowhere.
    std::function<void(const QString&)> status;
    // Whether the session may write retail data (live server, the year not
    // locked, not view-only). When not, "Годината е заклучена !" goes to the
    // status bar, except on a backup server, which refuses without a word.
    bool mayWrite();

protected:
    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    goods::Dm1Goods& m_goods;
    sales::Dm1Sales& m_sales;

public:
    // ---- end of Shared

    // ---- Sales day (retail/dm1_retail_day.cpp)
public:
    // The sales days ("DP" documents) of the session's shop and till.
    data::Query QPdata;
    data::DataSource DQPdata{&QPdata};
    // The shop's warehouse row with its price group and till counter.
    data::Query Qmpdok1;
    data::DataSource DQmpdok1{&Qmpdok1};
    // The last bill of the current day.
    data::Query Qdok3Nmax;
    data::DataSource DQdok3Nmax{&Qdok3Nmax};
    // The daily turnover reports ("dnpr") and the last one of the shop.
    data::Query Qdnpr;
    data::DataSource DQdnpr{&Qdnpr};
    data::Query Qdnprmax;
    data::DataSource DQdnprmax{&Qdnprmax};

private:
    void initDay();

public:
    // ---- end of Sales day

    // ---- Bill and lines (retail/dm1_retail_bill.cpp)
public:
    // The bills of the current day (detail of QPdata) and the current bill's
    // lines (detail of Qdok3) with their colour and size rows.
    data::Query Qdok3;
    data::DataSource DQdok3{&Qdok3};
    data::Query Qpblok;
    data::DataSource DQpblok{&Qpblok};
    data::Query Qpblok_cs;
    data::DataSource DQpblok_cs{&Qpblok_cs};
    data::Query Qpbsmet2;
    data::DataSource DQpbsmet2{&Qpbsmet2};
    data::Query Qonwait;
    data::DataSource DQonwait{&Qonwait};
    data::Query Qdok3fin1;
    data::DataSource DQdok3fin1{&Qdok3fin1};
    data::Query Qdok3fin2;
    data::DataSource DQdok3fin2{&Qdok3fin2};
    bool bez_kontrola = false;
    QString novitemno;

    // Deletes these bills inside the caller's transaction, each with its
    // lines and their colour and size rows; returns the (warehouse, item)
    // pairs of the deleted lines for the stock queue.
    static std::vector<std::pair<QString, QString>> deleteBillRows(data::Connection& c, const QStringList& dokbroj2);
    // Deletes the current bill with its lines in one transaction and queues
    // their items for the stock rebuild.
    void deleteBill();

private:
    void initBill();

public:
    // ---- end of Bill and lines

    // ---- Guards and direct charges (retail/dm1_retail_charges.cpp)
public:
    // The direct charges of persons (dok3 rows of vid "2") of the
    // client-year, by date, with the partner's name `fir_ime`.
    data::Query Qdok3b;
    data::DataSource DQdok3b{&Qdok3b};
    // A partner by its short code (`ckod`), read by the tab's baraj_firkod.
    data::Query Qfirkod;

    // Guards of the sales days: refused (with mayWrite's status) unless the
    // session may write. A delete takes the day's bills with their lines
    // and the day in one transaction (deleteDay), then queues the items.
    void QPdataBeforeInsert(data::Dataset& ds);
    void QPdataBeforeEdit(data::Dataset& ds);
    void QPdataBeforeDelete(data::Dataset& ds);
    // A day's date of another year moved into the session year.
    void QPdatadataChange(data::Field& f);
    // Deletes the sales day `iddok1`, its bills with their lines and their
    // colour and size rows, and the day's row, in one unit of the
    // transaction runner that reads the year's lock first (data::Refused
    // when it is locked); the (warehouse, item) pairs of the deleted lines.
    std::vector<std::pair<QString, QString>> deleteDay(qint64 iddok1);
    // The current direct charge gets partner `firma` (its key and name
    // follow) and is saved; whether it was.
    bool setChargePartner(int firma);
    // The current direct charge's search text emptied and the row saved;
    // whether it was.
    bool clearChargeSearch();

private:
    void initCharges();
    void Qdok3bNewRecord(data::Dataset& ds);
    // A date of another year moved into the session year (same month and
    // day, the month's last day when the day does not exist there).
    void intoSessionYear(data::Field& f);

public:
    // ---- end of Guards and direct charges
};

} // namespace kovra::retail
