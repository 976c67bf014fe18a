#pragma once
// Production documents from bills of materials, for one work order:
//
// - N->1 (the receipts page): the products received on the order's
//   receipts from production (prp) looked up as bill heads, their bill
//   lines issued on requisitions (trbp), one per raw-material warehouse, or
//   one in the receipt warehouse's raw-material warehouse `magsir`;
// - 1->N (the issues page): the items issued on a requisition looked up as
//   bill heads, their bill lines received on receipts from production, one
//   per goods warehouse.
//
// A generator deletes the order's earlier documents of the kind it forms
// and forms them again, all in one unit of the transaction runner: the
// delete and the new documents land together or not at all, and a posted
// document refuses the run before anything is touched. Headers are
// numbered by goods::Documents under their series' lock; every write
// passes the goods documents' write rule (the materials right). Needed
// quantities are sales::materialNeeded (the bill's batch, norm, allowance
// and whole units).

#include "core/currency.h"
#include "data/session.h"
#include "goods/documents.h"
#include "production/orderdocuments.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kovra::data { class Connection; }
namespace kovra::goods { struct StoredDocument; }

namespace kovra::production {

inline const QString kNoWorkOrder = QStringLiteral("Нема работен налог");
inline const QString kNoBoms = QStringLiteral("Нема составници !");
inline const QString kUnlockDocument = QStringLiteral("Отклучи го документот за да се ажурираат вредностите");
inline const QString kSourcePosted = QStringLiteral("Има книговодствен налог");
inline const QString kTargetsPosted = QStringLiteral("Некои документи имаат книговодствен налог");
inline const QString kIssueWithoutOrder = QStringLiteral("Потребен е Работен налог");
inline const QString kNoRequisitionFound = QStringLiteral("Проблем во пронаоѓањето на излезниот документ");
inline const QString kNeededNote = QStringLiteral("Потребна количина ");

// "Нема составница за " and, per line, two spaces, the item, a space and the version.
QString missingBomsMessage(const QStringList& lines);
// "Од магацин W не е дефиниран документ за во производство".
QString noRequisitionKind(const QString& mag);
// "Во магацин W не е дефиниран документ за прием од производство".
QString noReceiptKind(const QString& mag);

// A requisition line's quantity: with "Земи колку има" the need lowered to
// the stock, never below 0, and the note "Потребна количина " + the need
// when the stock falls short.
struct CappedQuantity {
    core::Currency kol0;
    QString opis;
};
CappedQuantity cappedQuantity(core::Currency need, core::Currency stock, bool capAtStock);

// The operator's switches a generator reads.
struct PullOptions {
    bool mayChange = false;     // the tab's "Може промени"
    bool lastYear = false;      // "g-1"
    bool capAtStock = true;     // "Земи колку има"
};

// What a run did: a refusal (nothing changed) or the documents formed, the
// warehouses that lack the kind, and the stock places the cache follows.
struct Generated {
    QString refusal;
    QStringList warnings;
    int documents = 0;
    int lines = 0;
    std::vector<goods::StockPlace> places;
    bool done() const { return refusal.isEmpty(); }
    static Generated refused(const QString& why)
    {
        Generated g;
        g.refusal = why;
        return g;
    }
};

// One component of a bill for "Повлечи" (Button278): `kol2` × the quantity
// asked (no batch, no allowance).
struct BillPart {
    QString component;
    core::Currency kol0;
    QString product;
    QString verz;
};
// The bill of `product` in version `verz` for `quantity` pieces, in the
// bill's order; none for an empty product or one without a bill.
std::vector<BillPart> billParts(data::Connection& c, const data::Session& s, const QString& product, const QString& verz,
                                core::Currency quantity);

class Generators {
public:
    Generators(data::Connection& conn, const data::Session& session);

    // "Повлечи сировини од составници" (Button11) for the order of receipt
    // `receipt`: its requisitions formed again, then "Рекалк".
    Generated pullOrder(const QString& receipt, const PullOptions& opt);

    // Button177: the same for one product and version of the order: its
    // lines leave the order's requisitions and come back from its bill into
    // the requisition of their warehouse (found before anything is removed),
    // then "Рекалк".
    Generated pullProduct(const QString& receipt, const QString& itemno, const QString& verz, const PullOptions& opt);

    // "Предај готови производи по составници" (Button28) from requisition
    // `issue`: the order's receipts from production formed again, one per
    // bill-line warehouse, then the issue side's "Рекалк".
    Generated handOver(const QString& issue, const PullOptions& opt);

private:
    struct NeedRow;
    std::vector<NeedRow> needRows(data::Connection& c, const OrderScope& o, const QString& dok);
    QStringList missingBoms(data::Connection& c, const OrderScope& o, const QString& dok, const QString& onlyDocument,
                            const QString& onlyItem, const QString& onlyVerz);
    // The order's documents `docs` of the session's client-year deleted.
    void removeCurrent(data::Connection& c, const std::vector<OrderDocument>& docs, goods::GuardedTab tab,
                       Generated& out);
    // What refuses a pull from receipt `src` before anything is written, in
    // its order; empty when it may go on.
    QString pullRefusal(data::Connection& c, const goods::StoredDocument& src, const OrderScope& o, bool hasBoms,
                        const PullOptions& opt, const QString& onlyItem, const QString& onlyVerz);
    struct StockTrack;
    void writeRequisitionLines(data::Connection& c, const QString& dokbroj1, const QString& mag,
                               const std::vector<const NeedRow*>& rows, const PullOptions& opt, StockTrack& stock,
                               bool priceGroup, Generated& out);

    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::production
