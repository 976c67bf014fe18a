#pragma once
// Statutory reporting's part of the seventh data module: the kinds of the
// default-interest lists (Mkam_vid, in memory), which the tax-office forms
// window fills anew at every activation; the monthly profit-tax advances of
// the session's client and year (tab "МДБ"): the tenant's revaluation
// percentages, the year's figures of this and the previous year, the
// months, the printout's months and the posting accounts.

#include "data/guard.h"
#include "data/memtable.h"
#include "data/query.h"
#include "statutory/interest.h"
#include "statutory/mdb.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::statutory {

class Dm7Statutory {
public:
    Dm7Statutory(data::Connection& conn, shell::Dm1Shell& shell);
    Dm7Statutory(const Dm7Statutory&) = delete;
    Dm7Statutory& operator=(const Dm7Statutory&) = delete;

    data::MemTable Mkam_vid;   // vid, vid_opis
    data::DataSource DMkam_vid{&Mkam_vid};

    // Empties Mkam_vid and gives it the six kinds: the penalty interest of
    // legal persons (+10 %) and of natural persons (+8 %), and kinds 3 to 6.
    void fillInterestKinds();

    // Default-interest lists (interest.h); set up in dm7_interest.cpp. The
    // lists of the session's client-year by number; the current list's
    // items and its kind's rate table follow it.
    data::Query Qkamati1;      // kamati1
    data::DataSource DQkamati1{&Qkamati1};
    data::Query Qkamati2;      // kamati2 of the current list; denovi
    data::DataSource DQkamati2{&Qkamati2};
    data::Query Qkam_stapki;   // kam_stapki of the list's tenant and kind; stapka2, dneven2
    data::DataSource DQkam_stapki{&Qkam_stapki};
    // The datasets of the lists opened anew, the items and rates following
    // the current list.
    void openInterest();
    void closeInterest();
    // The items and rate table read again for the current list.
    void followList();
    // The current list's number (0 without one) and header.
    int currentList() const;
    std::optional<InterestList> currentHeader();
    InterestLists interestLists();

    // The retail bills of one client-year (parameter kcg) with a total, by
    // shop, date and number; platgot the cash part, the total less the card
    // part. promprodSql is its statement, for a reader that streams the rows.
    data::Query Qpromprod;
    static const char* const PromprodSql;
    static data::Sql promprodSql(const QString& kcg);

    // Monthly advances (mdb.h); set up in dm7_mdb.cpp.
    data::Query Qmdbpr;        // the tenant's percentages of the year, by mesec; procent2
    data::DataSource DQmdbpr{&Qmdbpr};
    data::Query Qmdb1;         // the client-year's figures
    data::DataSource DQmdb1{&Qmdb1};
    data::Query Qmdb12;        // the previous year's
    data::DataSource DQmdb12{&Qmdb12};
    data::Query Qmdb2;         // the months, by mesec; procent2 looked up
    data::DataSource DQmdb2{&Qmdb2};
    data::Query Qmdb2r;        // the printout: the months up to :mesec; procent2, cmesec
    data::Query Qmdb_konta;    // the tenant's posting accounts (obrazcik1, "MDB")
    data::DataSource DQmdb_konta{&Qmdb_konta};

    // The window's deferred recalculation (its Timer1), started by a change
    // of a monthly obligation or of the overpayment and by a deleted month.
    std::function<void()> recalculationWanted;
    // The main window's month names (cmesec).
    std::function<QStringList()> monthNames;

    // The advance of the current month row when it has none and no voucher.
    void mdb_presmetano();
    // The full recalculation of the months and the year's totals.
    void mdb_sredikoloni();
    // Opens the datasets on the session's tenant, client and year (a tenant
    // without posting accounts gets its row).
    void openMdb();

    MonthlyAdvances advances();
    data::Session session() const;
    data::WriteRule writeRule() const;        // f01, year
    data::WriteRule tenantWriteRule() const;  // f01, data kept across years
    // The kind code (vid) of the session's client.
    QString clientVid() const;

private:
    void setupAdvances();
    void setupInterest();
    MdbYear year() const;

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::statutory
