#pragma once
// Statutory reporting's part of the third data module: the annual-accounts
// positions of the session's client and year. Definitions of the registry
// (Qxml00, read only), the tenant's formulas (Qxml01; last year's Qxml01L),
// the client-year's values (Qxml02, cached; its saved finals Qxml02a and
// last year's Qxml02b), the filing header (Qxml03), the activity list and the
// kinds of company; the first-calculation table Mxml0 and the trial balance
// Mzlist in memory; the year's grouped ledger balances.
//
// Every write passes the write guard with the finance right for the year.

#include "data/datamodule.h"
#include "data/guard.h"
#include "data/session.h"
#include "data/memtable.h"
#include "data/query.h"
#include "statutory/aop.h"

#include <QDate>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::money {
class Dm3Money;
}

namespace kovra::statutory {

// The light green of totals and 2-character groups.
inline constexpr int TotalRed = 240, TotalGreen = 255, TotalBlue = 217;

class Dm3Statutory {
public:
    Dm3Statutory(data::Connection& conn, shell::Dm1Shell& shell);
    Dm3Statutory(const Dm3Statutory&) = delete;
    Dm3Statutory& operator=(const Dm3Statutory&) = delete;

    data::Query Qxml00;          // definitions of :obrazec, :godina
    data::DataSource DQxml00{&Qxml00};
    data::Query Qxml01;          // formulas of :knig, :obrazec, :godina with their definitions
    data::DataSource DQxml01{&Qxml01};
    data::Query Qxml01L;         // last year's formulas (:lani)
    data::Query Qxml02;          // values of :kcg (cached updates)
    data::DataSource DQxml02{&Qxml02};
    data::Query Qxml02a;         // saved finals of :kcg
    data::Query Qxml02b;         // last year's finals (:kcg2)
    data::Query Qxml03;          // the filing header of :kcg
    data::DataSource DQxml03{&Qxml03};
    data::Query Qxml_dejnosti;   // activities, by kod
    data::DataSource DQxml_dejnosti{&Qxml_dejnosti};
    data::Query Qxml_drustva;    // kinds of company, by obrazec
    data::DataSource DQxml_drustva{&Qxml_drustva};

    data::MemTable Mxml0;        // first calculation, by aopisp
    data::MemTable Mzlist;       // trial balance, by sint
    data::DataSource DMzlist{&Mzlist};

    // The eight grouped lists of the last first calculation.
    LedgerBalances balances;
    // The client-year whose positions Mxml0 holds ("Прв рефреш" sets it; a
    // switch to another client or year empties Mxml0 and clears it).
    QString firstKcg;

    // The year-end date of the calculation: 31 December of the session year
    // unless the year-end tab of the overviews window gives another.
    std::function<QDate()> yearEnd;
    QDate d2() const;

    // The session as the session record stands.
    data::Session session() const;
    data::WriteRule writeRule() const;

    // The evaluators over Mxml0, Qxml02a and the grouped lists; positions
    // found in `pending` (the run under way) come before Mxml0.
    AopEngine engine(const QHash<QString, AopResult>* pending = nullptr) const;

    // The key of a position: its number followed by its sub-position.
    static QString aopisp(int aop, const QString& isp) { return QString::number(aop) + isp; }

    // The profit-tax balance DB: definitions (QDB0, read only), the
    // tenant's formulas (Qdb1, with the amount looked up by code) and the
    // client-year's amounts (Qdb2); set up in profittax_dm.cpp.
    data::Query QDB0;
    data::Query Qdb1;
    data::DataSource DQdb1{&Qdb1};
    data::Query Qdb2;
    data::DataSource DQdb2{&Qdb2};
    // The amount rule's receiver: the window's value table.
    std::function<void(const QString& kod, qint64 amount)> dbAmountChanged;
    // Formula rows are the tenant's, kept across years.
    data::WriteRule tenantWriteRule() const;
    // Opens the three on the session's tenant, client and year.
    void openDb();

    // The notes to the annual accounts (dm3_notes.cpp): the client's text
    // notes (Qbeleski0; another client's Qbeleski01), the definitions of
    // notes 7 to 20 (Qbeleski00, read only) and the tenant's note rows with
    // the client-year's amounts: notes 7-9 (Qbeleski7) and 10-20
    // (Qbeleski10), each with the caption opis2.
    data::Query Qbeleski0;
    data::DataSource DQbeleski0{&Qbeleski0};
    data::Query Qbeleski01;
    data::Query Qbeleski00;
    data::Query Qbeleski7;
    data::DataSource DQbeleski7{&Qbeleski7};
    data::Query Qbeleski10;
    data::DataSource DQbeleski10{&Qbeleski10};
    // The locks of notes 7, 8 and 9 live in the money part of DM3; their
    // edit and insert rules are attached to Qbeleski7 and Qbeleski10 here.
    void attachNotesLocks(money::Dm3Money& locks);
    money::Dm3Money* notesLocks() const { return m_notesLocks; }
    // Notes 10-20: iznos1 and iznos2 of the row being edited from formula1.
    void b10recalc();
    // Opens the note datasets on the session's tenant, client and year.
    void openNotes();
    // The client's text notes belong to no year.
    data::WriteRule clientWriteRule() const;

private:
    void setupProfitTax();
    void setupNotes();
    // Writes the amounts of the current row of a notes dataset for the
    // session's client-year, in the transaction of the row's post.
    void saveNoteAmounts(data::Connection& c, data::Dataset& ds);
    money::Dm3Money* m_notesLocks = nullptr;

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::statutory
