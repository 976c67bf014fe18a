#pragma once
// The main data module's part for sales: the rules of issue documents on the
// outgoing chain the goods part declares (QList_iz, Qizlez1, Qizlez2,
// Qmag_iz, Qdok_iz). The header's block is the list and header rules, the
// lines' block the line item, its price chain, saving and the stock check.
// Calls into areas built later are hooks (std::function or core::Signal)
// those areas fill; empty, they do nothing.

#include "core/signal.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/query.h"
#include "goods/incoming.h"

#include <functional>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger { class Dm1Ledger; }

namespace kovra::goods { class Dm1Goods; }

namespace kovra::sales {

class Dm1Sales {
public:
    Dm1Sales(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
             goods::Dm1Goods& goods);
    Dm1Sales(const Dm1Sales&) = delete;
    Dm1Sales& operator=(const Dm1Sales&) = delete;

    // Issue header (sales/dm1_sales_header.cpp): the rules of QList_iz and
    // Qizlez1. Refusals cancel silently; their reasons go to the goods
    // part's guardStatus (the material-records window's status bar).
    bool doz2 = false;   // the program itself writes the header: past its edit guard
    // Deletes the list's current document, every row of it in one
    // transaction, when its guards allow; whether it did. A database error
    // deletes nothing, reopens the chain on the document and is rethrown.
    bool deleteIssue();
    // Hooks: the partner's credit-limit check (the header's and the list's
    // partner), the reservations view after the list moved, the lines'
    // prices with VAT to recalculate after a VAT flag or the document
    // discount changed, the lines' free-text column shown or hidden, and the
    // number box showing the list's number.
    std::function<void(int firma)> creditLimitCheck;
    std::function<void()> reservationsRefresh;
    core::Signal<> linesToRecalc;
    core::Signal<bool> descriptionShown;
    core::Signal<qint64> numberShown;

    // Issue lines

private:
    // Issue header
    struct ClientOptions {
        bool fl22 = false;      // invoice numbers follow document numbers
        bool faktmag = false;   // invoice numbers carry the warehouse sign
        bool fl5 = false;       // documents belong to their operator
        int denval = 0;         // default days to payment
    };
    ClientOptions clientOptions();
    QString warehouseSign(const QString& mag);
    QString kindDescription(const QString& dok);
    void setUpHeader();
    void setUpHeaderFields(data::Query& h);
    void setUpHeaderCalcFields(data::Query& h);
    void headerNewRecord(data::Dataset& ds);
    void headerBeforePost(data::Dataset& ds);
    void numberChanged(data::Field& f);
    void partnerChanged(data::Field& f);
    void voucherChanged(data::Field& f);
    goods::HeaderGuardState guardState();
    void refused(const goods::GuardVerdict& v, data::Dataset& ds);
    void refusedStatus(const goods::GuardVerdict& v);
    // The lines' and the header's pending changes written.
    void applyLines();
    void applyHeader();
    void listScrolled(data::Dataset& list);

    // Issue lines

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    goods::Dm1Goods& m_goods;
};

} // namespace kovra::sales
