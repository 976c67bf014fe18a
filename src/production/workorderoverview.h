#pragma once
// The work orders as the goods documents see them: the list of every
// order with production documents (receipts `prp` and `fink` beside its
// requisitions `trbp`, tied by the header's `orderno`), the detail lists of
// one order, the materials and services it used (Qproizv22a), the places an
// item takes part in production, and the production costing re-run over
// many receipts, each in its own unit. The list is the stock reviews'
// in-memory table Mpro2 (the tender overview's), filled here.

#include "core/currency.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/session.h"
#include "goods/documents.h"
#include "report/report.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kovra::data { class Connection; }

namespace kovra::production {

inline const QString kFinancialReceipt = QStringLiteral("fink");

// One header of Qdok_pro2 as the list reads it.
struct OrderHeader {
    QString orderno, dok, mag;
    core::Currency dolguva_m1, pobaruva_m1;
};

// One work order of the list.
struct OrderRow {
    QString orderno;
    QString mag1;                  // warehouses of its receipts
    int nd = 0;                    // receipts (prp, fink)
    core::Currency dolguva_m1;     // their debit
    QString mag2;                  // warehouses of its requisitions
    int np = 0;                    // requisitions (trbp)
    core::Currency pobaruva_m1;    // their credit
    // Receipts and requisitions both, their totals within 10: left out by
    // "Само активни".
    bool finished() const;
    // Receipts and requisitions both, their totals less than 10 apart: painted green.
    bool balanced() const;
};

// Whether two totals of an order differ by less than 10 (green) or by at most 10 (finished).
bool balancedTotals(int nd, int np, core::Currency receipts, core::Currency requisitions);

// The headers, ordered by orderno, dok, mag, walked order by order and run
// by run (dok and mag). With `activeOnly` finished orders are left out.
std::vector<OrderRow> orderRows(const std::vector<OrderHeader>& headers, bool activeOnly);

// A receipt of the receipts tab's list.
struct ReceiptRef {
    QString dokbroj1;
    qint64 broj = 0;
    QString orderno;
    bool posted = false;   // has a ledger voucher
};

// What a bulk costing run did.
struct BulkRun {
    int costed = 0;                      // receipts whose order was costed
    int posted = 0;                      // receipts left as posted
    QStringList failures;                // "broj orderno: reason", the run went on
    std::vector<goods::StockPlace> places;
};

class WorkOrderOverview {
public:
    // `Mpro2` the stock reviews' work-order/tender list.
    WorkOrderOverview(data::Connection& conn, data::MemTable& Mpro2);
    WorkOrderOverview(const WorkOrderOverview&) = delete;
    WorkOrderOverview& operator=(const WorkOrderOverview&) = delete;

    // Receipt and requisition headers of two client-years (kcg, kcg2) with
    // an order number matching :pattern.
    data::Query Qdok_pro2;
    // The selected order's receipts (prp, fink) and requisitions (trbp).
    data::Query Qpro21;
    data::Query Qpro22;
    data::DataSource DQpro21{&Qpro21};
    data::DataSource DQpro22{&Qpro22};
    // Materials issued on the order's requisitions per item (class "0" or
    // "1") and services bought for it (class "2"); calculated osn2, cena, opis_vid.
    data::Query Qproizv22a;
    data::DataSource DQproizv22a{&Qproizv22a};

    // ---- the item in production (the session's year, item :itemno)
    data::Query Qrn_itemno;    // work orders with the item as product, main order or code in the records
    data::Query Qrn_it1;       // receipt lines from production
    data::Query Qrn_it2;       // requisition lines issuing it
    data::Query Qrn_it3;       // requisitions with a line issued for it as product
    data::Query Qdok_pro2k;    // per order, warehouse and kind: received and issued
    data::Query Qdok_pro2m;    // the lines behind one row of Qdok_pro2k
    data::DataSource DQrn_itemno{&Qrn_itemno};
    data::DataSource DQrn_it1{&Qrn_it1};
    data::DataSource DQrn_it2{&Qrn_it2};
    data::DataSource DQrn_it3{&Qrn_it3};
    data::DataSource DQdok_pro2k{&Qdok_pro2k};
    data::DataSource DQdok_pro2m{&Qdok_pro2m};

    data::MemTable& Mpro2;
    data::DataSource DMpro2{&Mpro2};

    // "Освежи": Mpro2 rebuilt from the orders whose number holds `filter`
    // (made a search key); how many orders.
    int refresh(const data::Session& s, const QString& filter, bool previousYear, bool activeOnly);
    // The detail lists of order `orderno`.
    void openDetails(const data::Session& s, bool previousYear, const QString& orderno);
    // Qproizv22a of order `orderno`; how many rows.
    int openUsedMaterial(const data::Session& s, bool previousYear, const QString& orderno);
    // "Употребени материјали" of the open detail lists and Qproizv22a.
    report::Report usedMaterialReport(const QString& orderno);
    // The list as "Kovra_Nalozi.xlsx" in the temp folder (opened when
    // `open`); its path. Headings go through `translate`.
    QString workbook(const std::function<QString(const QString&)>& translate, bool open = true);

    // The lists of item `itemno` as a product and a raw material.
    void openItem(const data::Session& s, const QString& itemno);
    // The cumulative list of the item per order, warehouse and kind.
    void openItemTotals(const data::Session& s, const QString& itemno);
    // The lines behind the current row of Qdok_pro2k (none without one).
    void openItemLines(const data::Session& s, const QString& itemno);

    // The production receipts of warehouse `mag` in the session's year, by number.
    std::vector<ReceiptRef> warehouseReceipts(const data::Session& s, const QString& mag);

    using Progress = std::function<void(const QString&)>;
    enum class Method { Recalc, Spread };
    // Each unposted receipt of `receipts` costs its order by `method`
    // ("Рекалк" or "распред. %"), one unit each; a refusal is noted and the
    // run goes on.
    BulkRun costReceipts(const data::Session& s, const std::vector<ReceiptRef>& receipts, Method method,
                         bool previousYear, const Progress& progress = {});
    // "По Налози": for each order of `orders`, the first receipt of
    // `receipts` with its number, when unposted, "Рекалк" of its order.
    BulkRun costOrders(const data::Session& s, const std::vector<ReceiptRef>& receipts, const QStringList& orders,
                       bool previousYear, const Progress& progress = {});

private:
    void costOne(const data::Session& s, const ReceiptRef& r, Method method, bool previousYear, BulkRun& run);

    data::Connection& m_conn;
};

} // namespace kovra::production
