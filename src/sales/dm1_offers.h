#pragma once
// The main data module's part for offers and orders (pro-forma invoices,
// offers, customer and supplier orders, reservations, tenders, service jobs,
// production orders: the goods kinds of class 5 and 6). They are dok1/dok2
// documents like every goods document, but move no stock.
//
// Its chain: Qdok_prof (the kinds) → the session record's dok_prof → Qprof
// (the documents of the kind in the client-year) → Qprof1 (the header, with
// cached updates). The header block holds the header's defaults and field
// rules, numbering, saving, the closed test and deleting a whole document.
// Calls into areas built later are hooks (std::function or core::Signal)
// those areas fill; empty, they do nothing.

#include "core/signal.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/guard.h"
#include "data/query.h"

#include <functional>

namespace kovra::shell { class Dm1Shell; }

namespace kovra::goods { class Dm1Goods; }

namespace kovra::sales {

class Dm1Offers {
public:
    Dm1Offers(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm1Goods& goods);
    ~Dm1Offers();
    Dm1Offers(const Dm1Offers&) = delete;
    Dm1Offers& operator=(const Dm1Offers&) = delete;

    // ---- Datasets (sales/dm1_offers.cpp)
    data::Query Qdok_prof;   // the kinds of class 5 and 6, in their order; the current one is the session's dok_prof
    data::DataSource DQdok_prof{&Qdok_prof};
    data::Query Qprof;       // the documents of the session's kind and client-year (a service job's: its shop's)
    data::DataSource DQprof{&Qprof};
    data::Query Qprof1;      // the header of the list's document, with cached updates
    data::DataSource DQprof1{&Qprof1};
    data::Query Qprof_nov;   // the kind's highest number in the client-year

    // The rule every write of an offer or order passes: the goods right
    // f02, work of the business year, under the session the rows were
    // entered in (the session hub's).
    data::WriteRule offersWriteRule() const;
    // The offers tab's header boxes, as each is left: the header's pending
    // change posted, applied and committed; nothing while it is closed.
    void Qprofapdate();
    // ---- end of Datasets

    // ---- Header (sales/dm1_offers_header.cpp)
    // The number "Нова" proposes for the current kind: with the list
    // filtered 1 + the kind's highest number (Qprof_nov); otherwise, after
    // a short random wait, the list refreshed and 1 + its last number (1
    // when empty). Except for a service job, an empty last document (no
    // lines, or the current operator's with one line without an item) is
    // proposed again with the message "Внимавајте, последниот документ е
    // празен и не се зафаќа нов !".
    struct Proposal {
        qint64 broj = 1;
        bool lastEmpty = false;   // the last document's own number, proposed again
    };
    Proposal proposeOfferNumber();
    // The number box left with `typed`: only a text after "0" in text order
    // that reads as a number above 0 counts. The list is made current on
    // it; when it is missing, "Може нов" is ticked and it is not the open
    // header's number, its header is appended through Qprof1 (defaults,
    // rules and insert guard, "EUR" and "€") and written in one unit of the
    // transaction runner under the kind's numbering lock
    // (goods::claimKindNumber): a number `proposed` by "Нова" that another
    // workstation took meanwhile moves on to the next free one, one typed by
    // hand that exists is only opened. Whether a header was created.
    bool openOffer(const QString& typed, bool proposed);
    // The chain reopened (pending header written first) on document `broj`
    // of the list; when it is missing, the list stays where it was. Whether
    // it was found.
    bool reopenOffer(qint64 broj);
    // Deletes the list's current document, every row of it in one
    // transaction (goods::Documents::remove), when its guards allow: the
    // live server, a year neither locked nor view-only, the whole-document
    // permission ("Потребна е дозвола за бришење на цел документ"), an open
    // document (DaliMatProf) and "Може промени". Whether it did. A database
    // error deletes nothing, reopens the chain on the document and is
    // rethrown.
    bool deleteOffer();
    // Hooks: the number box showing the list's number; the lines'
    // recalculation after the VAT exemption changed (one second later, by
    // the tab); the work orders' list of the production orders.
    core::Signal<qint64> numberShown;
    core::Signal<> linesToRecalc;
    std::function<void()> workOrdersRefresh;
    // How "Нова" waits before it reads the list (the window stays alive).
    std::function<void(int ms)> pause;
    // ---- end of Header

private:
    void setUpDatasets();
    // The list's fourth line: empty, or a service job's shop.
    void followKind();
    void setUpHeader();
    void setUpHeaderFields(data::Query& h);
    void setUpHeaderCalcFields(data::Query& h);
    void headerNewRecord(data::Dataset& ds);
    void numberChanged(data::Field& f);
    void dateChanged(data::Field& f);
    void partnerChanged(data::Field& f);
    void partnerKeyChanged(data::Field& f);
    void reservationChanged(data::Field& f);
    bool serviceJob(const data::Dataset& ds) const;
    QString kind() const;   // the current kind of Qdok_prof
    void refusedStatus(const QString& status);
    void applyHeader();
    void listScrolled(data::Dataset& list);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    goods::Dm1Goods& m_goods;
};

} // namespace kovra::sales
