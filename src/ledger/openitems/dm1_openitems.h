#pragma once
// The open-items part of the main data module DM1: the statements the
// open-items engine walks (Qkum12, Qkum13, Qkum14, Qkum15), the memory tables
// it writes (MFtemp "Mfintemp", Misp3, Misp4) with their post rules (ageing),
// and the readers of MFtemp the overviews, payments and statutory forms use
// (QMFtemp1, QMQftsum1). The engine itself is ledger/openitems.h.

#include "core/currency.h"
#include "data/connection.h"
#include "data/memtable.h"
#include "data/query.h"

#include <QDate>

#include <functional>

namespace kovra::ledger {

// The open links of one account and partner (the ledger window's panel,
// "Qotvoreni"): link, currency, a due date, the denar and currency balance
// of every link that does not balance; parameters kcg, konto, firma.
void setUpQotvoreni(data::Query& q);
// Payments without a link on the pairs' accounts ("Qbezvv"): a credit on a
// receivable account or a debit on a payable one; parameters knig, kcg.
void setUpQbezvv(data::Query& q);

class Dm1OpenItems {
public:
    explicit Dm1OpenItems(data::Connection& conn);
    ~Dm1OpenItems();
    Dm1OpenItems(const Dm1OpenItems&) = delete;
    Dm1OpenItems& operator=(const Dm1OpenItems&) = delete;

    // ---- statements (set up and opened by the engine)
    data::Query Qkum12;   // partner items; dolzi12, pobar12, konto12 calculated
    data::Query Qkum13;   // balances per link and currency; dp12 calculated
    data::Query Qkum14;   // one partner's lines on accounts 1 and 2
    data::Query Qkum15;   // partner balances per account and currency

    // ---- memory tables, in their own SQL database for the readers
    data::MemDatabase memory;
    data::MemTable MFtemp;   // "Mfintemp": open items
    data::DataSource DMFtemp{&MFtemp};
    data::MemTable Misp3;    // ageing of open items
    data::DataSource DMisp3{&Misp3};
    data::MemTable Misp4;    // age of time-barred items by years
    data::DataSource DMisp4{&Misp4};
    data::MemQuery QMFtemp1;    // MFtemp in list order
    data::DataSource DQMFtemp1{&QMFtemp1};
    data::MemQuery QMQftsum1;   // MFtemp summed per partner and currency
    data::DataSource DQMQftsum1{&QMQftsum1};

    // ---- what the rules read (the overview form's settings)
    bool komp = false;             // fold 12.. into 1200 and 22.. into 2200 (compensation proposal)
    bool currencyPart = false;     // the currency part ("Девизен дел") rather than the denar part
    QDate stateDate;               // "Состојба до": reference date of the ageing
    // The workstation's clock (tests set another).
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // The folded account of a line (konto12).
    QString foldedAccount(const QString& konto) const;

    // The ageing rules as they post a row (Misp3BeforePost, Misp4BeforePost).
    void Misp3BeforePost(data::Dataset& ds);
    void Misp4BeforePost(data::Dataset& ds);

    data::Connection& connection() const { return m_conn; }

    // ---- compensation candidates: MFtemp summed per partner, partners with
    // at least 200 denars on the side (receivables saldo120, payables saldo220)
    data::MemQuery QMQftsum120;
    data::DataSource DQMQftsum120{&QMQftsum120};
    data::MemQuery QMQftsum220;
    data::DataSource DQMQftsum220{&QMQftsum220};
    // The candidate list's ordering line: by amount, largest first, or by
    // the partner's search name. Closes the list.
    enum class CandidateOrder { ByAmount, ByName };
    void setCandidateOrder(data::MemQuery& list, CandidateOrder order);

private:
    void setUpStatements();
    void setUpMFtemp();
    void setUpMisp3();
    void setUpMisp4();
    void setUpCandidateLists();

    data::Connection& m_conn;
};

} // namespace kovra::ledger
