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

    // Issue lines (sales/dm1_sales_lines.cpp): the rules of Qizlez2. The
    // price chain answers to Qizlez2's selected field (the lines grid's
    // column; code selects one with data::FieldSelection), the quantity rule
    // to the quantity or packages column or an automatic issue. The flags
    // netestiraj, flagimport and flagprengg are the goods part's.
    data::Query Qcenitender;   // the tender line of the header's order number, partner and item
    data::Query Qrez_list;     // reserving lines of a buyer, work order or shop (datafak) in a warehouse
    data::Query Qlot_vlez;     // the first warehouse price of a lot: receipts, then transfers in
    int mpoIzlez = 0;          // the lines' saves since the last write (50: written at the next save)
    QString prenfa;            // fa and model2 of the last saved line, for the next line of a trbp
    QString prenmodel2;
    bool poslednaCenaIz = false;   // "Последна цена" shown and ticked: a new item takes the buyer's last price
    bool* autoizlez = nullptr;     // the material-records window's automatic issue (no dialogs, cut to stock)
    // Writes the pending lines, and deletes the colour rows of deleted
    // ones, in one transaction under the header's lock; a document posted
    // meanwhile refuses them (core::KovraError, "Има книговодствен налог")
    // unless doz2 or flagprengg is raised, and they stay pending.
    void applyIssueLines();
    // Hooks: the production sub-tab writes raw-material issues (the
    // quantity rule runs for them) and its "Земи колку има"; the default
    // price label; the status bar; the lines grid to the quantity column;
    // after an item choice and a line scroll, the colour/size captions and
    // the other documents' reservations of the item.
    std::function<bool()> productionPage;
    std::function<bool()> takeAvailable;
    std::function<void(core::Currency)> defaultPriceShown;
    std::function<void(const QString&)> lineStatus;
    std::function<void()> quantityColumnWanted;
    std::function<void()> lineItemShown;

    // ---- Outgoing tab lists and searches (sales/dm1_sales_tab.cpp)
    // Writes the pending header changes with doz2 raised (past the header's
    // edit guard); nothing when the header is closed.
    void Qizapdate();
    // Deletes the current document's lines without an item, unless the
    // document is closed for changes.
    void brisi_prazen_izlez();
    // "Нов": the number offered in the outgoing warehouse and kind (1 for
    // an empty list, else the last + 1). The operator's own last document
    // with at most one line and no item on it is made current and offered
    // again, with the message.
    goods::NumberOffer offerIssueNumber();
    // The number box left with `number`: the list made current on it; when
    // it is missing and "Може нов" is ticked, its header is appended through
    // Qizlez1 (the header's defaults, rules and insert guard) and written
    // under the lock of the header numbering (goods::claimNumber): a number
    // `proposed` by "Нов" that another workstation took meanwhile moves on
    // to the next free one, one typed by hand that exists is only opened. A
    // text that does not sort after "0" does nothing. Whether a header was
    // created.
    bool openIssue(const QString& number, bool proposed);
    // The chain reopened on document `broj` of the session's outgoing
    // warehouse and kind (pending lines and header written first); when it
    // is missing, the list stays where it was. Whether it was found.
    bool reopenIssue(qint64 broj);
    // Partner entry by search text into the header: the typed number of the
    // partner found (nothing changes), one hit written, several listed in
    // the ledger's Qnajfir, or none.
    enum class PartnerEntry { Unchanged, Written, Listed, None };
    PartnerEntry partnerFromText(const QString& typed);
    // Document search: the issues of the session's year, warehouse and kind
    // whose order number, invoice, mzr or partner's search text contain
    // `typed` (as its search key) in Qnajizlez; whether any.
    bool searchIssues(const QString& typed);
    data::Query Qnajizlez;
    data::DataSource DQnajizlez{&Qnajizlez};
    // The list on document `iddok1` (the header and lines follow).
    void showIssue(qint64 iddok1);
    // The lines on the first one whose item code begins with `prefix`;
    // whether one was found (an empty prefix does nothing).
    bool locateLineItem(const QString& prefix);
    // Pick lists of the header: the partner's delivery points (follows the
    // header's cfirma) and the operators of the session's group (the
    // shell's Qusers2).
    data::Query Qfir_deli;
    data::DataSource DQfir_deli{&Qfir_deli};
    data::DataSource DQusers2;
    // ---- end of Outgoing tab lists and searches

    // ---- Outgoing lines grid (sales/dm1_sales_grid.cpp)
    // ---- end of Outgoing lines grid

    // ---- Numbers and links (sales/dm1_sales_numbers.cpp)
    // ---- end of Numbers and links

    // ---- Serial numbers of issue lines (sales/dm1_sales_serials.cpp)
    // ---- end of Serial numbers of issue lines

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
    void setUpLines();
    void runIssuePriceRule(int entry);
    void lineGuard(data::Dataset& ds);
    bool automaticIssue() const;
    // The kind checks stock (with `movesStock`, only when it moves stock)
    // and netestiraj is not raised.
    bool stockChecked(bool movesStock);
    // The issuing warehouse warns or refuses on missing stock.
    bool stockControlled();
    void queueLinePairs(const QString& itemno);
    int receivingBrzo(const QString& mag2);
    void linesNewRecord(data::Dataset& ds);
    void itemChanged(data::Field& f);
    void fillFromItem(data::Dataset& ds, const QString& itemno);
    void packagesChanged(data::Field& f);
    void lotChanged(data::Field& f);
    core::Currency lotPrice(const QString& itemno, const QString& lot);
    void warehousePriceChanged(data::Field& f);
    void quantityChanged(data::Field& f);
    // The stock verdict on the requested quantity; whether it fell short.
    bool cutToStock(data::Dataset& ds, core::Currency requested, core::Currency available, const QString& lot);
    // A refusing warehouse: the quantity rule decides again when the lines
    // are written (lockedStockCheck), for the items noted here.
    bool refusesShortStock();
    void linesBeforePost(data::Dataset& ds);
    void linesAfterPost(data::Dataset& ds);
    // The header's totals (not under flagprengg), written with doz2 raised.
    void headerTotals();
    void linesCalcFields(data::Dataset& ds);
    std::vector<qint64> m_deletedIssueLines;   // stored lines deleted since the last write
    QStringList m_drawnItems;                   // items saved since the last write that a refusing warehouse checks
    // The issue header as the transaction writing its lines locked it.
    struct IssueHeaderRow {
        QString dokbroj1, mag;
        int firma = 0;
        QDate data;
    };
    // Inside the transaction writing the lines: the quantity rule on the
    // stock of each noted item, read under a lock; throws the rule's message
    // when the document would draw more than is free.
    void lockedStockCheck(data::Connection& c, const IssueHeaderRow& header);

    // ---- Outgoing tab lists and searches (sales/dm1_sales_tab.cpp)
    void setUpTab();
    // ---- end of Outgoing tab lists and searches

    // ---- Outgoing lines grid (sales/dm1_sales_grid.cpp)
    // ---- end of Outgoing lines grid

    // ---- Numbers and links (sales/dm1_sales_numbers.cpp)
    // ---- end of Numbers and links

    // ---- Serial numbers of issue lines (sales/dm1_sales_serials.cpp)
    // ---- end of Serial numbers of issue lines

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    goods::Dm1Goods& m_goods;
};

} // namespace kovra::sales
