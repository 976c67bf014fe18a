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
#include "sales/pricechain_iz.h"

#include <functional>
#include <vector>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
} // namespace kovra::shell

namespace kovra::goods {
class Dm1Goods;
class Dm1Items;
} // namespace kovra::goods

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
    // The files linked to the header's document (dok_link; goods/links/links.h),
    // written at once under the tab's guard (DaliMatProf) and write rule.
    data::Query Qprof_link;
    data::DataSource DQprof_link{&Qprof_link};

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

    // ---- Lines (sales/dm1_offers_lines.cpp)
    // The lines of Qprof1's document, with cached updates: written every
    // 26th post (every post when the client applies each one, ap1), after
    // every delete, and before the header moves or closes; each write in
    // one transaction with the header row locked. The price chain answers to
    // the selected field (data/editcontext.h), the lines grid's column:
    // kol0 (position 4), cena0 (6), rabatp (7, also for ddvp), cena01 (8),
    // rabatp2 (10), cena02 (12), iznos02 (13).
    data::Query Qprof2;
    data::DataSource DQprof2{&Qprof2};
    data::Query Qponudi;     // the pro-forma prices of an item to a partner, oldest first
    data::Query Qprof_cs;    // the colour and size rows of the current line
    data::DataSource DQprof_cs{&Qprof_cs};
    // The client's settings (ap1, reservations) and the item's suppliers
    // (Dm1Items::Qsupply) the lines read; set once by the data module.
    void useClientsAndItems(shell::Dm1Clients& clients, goods::Dm1Items& items);
    shell::Dm1Clients* clients() const { return m_clients; }
    // Writes the pending lines and the colour/size rows of deleted ones.
    void applyOfferLines();
    // The header's totals by VAT rate and its confirmation flags fl4 and
    // fl5 (only raised) from all lines; the current line is kept.
    void Qprof2_total();
    // The header discount left: every line priced again with it.
    void recalcDocumentDiscount();
    // "Рекалкулирај цени со ддв": every line's net price rule again, then
    // lines and header written.
    void recalcPricesWithVat();
    // The VAT exemption changed (the deferred tick): every line's price and
    // amount with VAT from its net ones; nothing for a closed document or
    // one without lines. Whether the lines were redone.
    bool recalcLinesAfterVat();
    int mpoProf = 0;   // line posts since the last write
    // The status bar's text (the stock warning).
    std::function<void(const QString&)> lineStatus;
    // ---- end of Lines

    // ---- Quantities (sales/dm1_offers_quantities.cpp)
    // A procurement order's line (kind plpor; nothing for others): what the
    // free stock covers (cena3) and the quantity to order (kol_por), then
    // Prof2_kolpor.
    void refr_poracka();
    // A procurement order's line in edit: the quantity to order in whole
    // packs of the line's supplier (nb2), its name, its code of the item
    // and its price (home or foreign by its country). Qfirmi is left on the
    // supplier, Qparts on the item. The line is not posted.
    void Prof2_kolpor();
    // A procurement order's line: stock and reservation from the stock
    // cache, and the item positioned.
    void osvezi_dop_kol();
    // ---- end of Quantities

private:
    void setUpLines();
    void setUpLineFields(data::Query& q);
    IssuePriceContext priceContext() const;
    void runOfferPriceRule(int entry);
    void lineGuard(data::Dataset& ds, bool insertOrDelete);
    void lineNewRecord(data::Dataset& ds);
    void lineItemChanged(data::Field& f);
    void fillFromItem(data::Dataset& ds, const QString& itemno);
    void lineQuantityChanged(data::Field& f);
    void stockWarning(data::Dataset& ds);
    void lineBeforePost(data::Dataset& ds);
    void lineAfterPost(data::Dataset& ds);
    void lineCalcFields(data::Dataset& ds);
    void queueLinePair(const QString& itemno);
    data::WriteRule linesWriteRule();
    bool clientFlag(const char* column) const;
    QString partnerInvoiceKind();
    // Every line edited by `reprice` and posted; false when a guard refused one.
    bool repriceLines(const std::function<void(data::Dataset&)>& reprice);
    // Quantities
    void setUpQuantityFields(data::Query& q);
    void singleSupplier();
    bool positionSupplier(int firma);

    shell::Dm1Clients* m_clients = nullptr;
    goods::Dm1Items* m_items = nullptr;
    std::vector<qint64> m_deletedLines;
    bool m_closedLinesWrite = false;   // the lines' write names r10 (the header is closed)
    struct KeptInvoiceKind {
        QString cfirma, vidfakt;
        quint64 stamp = 0;
    };
    KeptInvoiceKind m_invoiceKind;

    void setUpDatasets();
    void setUpLinks();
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
