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
// document refuses the run before anything is touched. Requisitions are
// made and filled on the outgoing tab's datasets as an operator makes them
// (the header's "Нов" under the series' lock, each line through the issue
// line rules: warehouse price, amounts, the lots of a lot-kept warehouse),
// with the goods part's automatic-document flags up for the run (the
// stock check off: "Земи колку има" caps by stock itself). Receipts are
// made and filled the same way on the incoming tab's datasets (the receipt
// line rules: item, VAT, list price, amounts). Deletes are written by
// goods::Documents; every write passes the goods documents' write rule
// (the materials right). Needed quantities are sales::materialNeeded (the
// bill's batch, norm, allowance and whole units).

#include "core/currency.h"
#include "data/session.h"
#include "goods/documents.h"
#include "goods/receipt/enteredlines.h"
#include "production/orderdocuments.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kovra::data { class Connection; }
namespace kovra::goods {
class Dm1Goods;
struct StoredDocument;
} // namespace kovra::goods
namespace kovra::sales { class Dm1Sales; }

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
// Whether warehouse `mag` exists and allows documents of kind `dok`.
bool takesKind(data::Connection& c, const data::Session& s, const QString& mag, const QString& dok);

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
// warehouses that lack the kind, and the stock places the caller's cache
// rebuild still owes (none after a generator: it rebuilds the stock of
// what it moved inside its own unit).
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

// A line a generation enters into a requisition: the item and its
// quantity as typed into the quantity column, the note (empty: the item's
// own), and the product and version it is issued for.
struct IssuedLine {
    QString itemno;
    core::Currency kol0;
    QString opis;
    QString product;
    QString verz;
};

// A rule of the outgoing tab refused a generated header or line (its
// reason, else a general one): the generation's unit is rolled back.
struct GenerationRefused {
    QString text;
};

class Generators {
public:
    // On the material-records window's datasets: the session is the goods
    // part's (its writer), the requisitions go through the outgoing tab.
    Generators(goods::Dm1Goods& goods, sales::Dm1Sales& sales);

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

    // `unit` run as one generation: one unit of the transaction runner (a
    // caller's open transaction is joined) with the goods part's
    // automatic-document flags up and both tabs' "Може нов" ticked for as
    // long as it runs. A refusal (GenerationRefused) or a database error is
    // rethrown with nothing of the unit written and the chains it wrote
    // through read again as stored.
    void generation(const std::function<void(data::Connection&)>& unit);

    // Inside a generation: a new requisition of warehouse `mag` dated `dated`
    // for order `orderno`, made as the outgoing tab's "Нов" makes one
    // (numbered after the series' last number), with `lines` entered into
    // it; its key. Throws GenerationRefused when the warehouse's list does
    // not offer the kind or a rule refuses the header or a line.
    QString formRequisition(const QString& mag, const QDate& dated, const QString& orderno,
                            const std::vector<IssuedLine>& lines);
    // Inside a generation: a new receipt from production of warehouse `mag`
    // made as the incoming tab's "Нов" makes one, the same way, with `lines`
    // entered through the receipt line rules; its key. Throws
    // GenerationRefused as formRequisition does.
    QString formReceipt(const QString& mag, const QDate& dated, const QString& orderno,
                        const std::vector<goods::EnteredLine>& lines);

private:
    struct NeedRow;
    std::vector<NeedRow> needRows(data::Connection& c, const OrderScope& o, const QString& dok);
    QStringList missingBoms(data::Connection& c, const OrderScope& o, const QString& dok, const QString& onlyDocument,
                            const QString& onlyItem, const QString& onlyVerz);
    // The order's documents `docs` of the session's client-year deleted.
    void removeCurrent(data::Connection& c, const std::vector<OrderDocument>& docs, goods::GuardedTab tab,
                       Generated& out);
    // A pull from a receipt as it starts: the receipt as stored, its order's
    // scope and needs, and what refuses the pull before anything is written,
    // in its order (empty when it may go on).
    struct PullStart;
    PullStart startPull(data::Connection& c, const QString& receipt, const PullOptions& opt, const QString& onlyItem,
                        const QString& onlyVerz);
    struct StockTrack;
    // The requisition lines of `rows` issued from warehouse `mag`: the need,
    // with "Земи колку има" capped at the stock the run has left.
    std::vector<IssuedLine> requisitionLines(data::Connection& c, const QString& mag,
                                             const std::vector<const NeedRow*>& rows, const PullOptions& opt,
                                             StockTrack& stock, Generated& out);
    // `lines` entered into the current requisition through the line rules.
    void enterLines(const std::vector<IssuedLine>& lines);
    // Inside a generation: the stock cache of `out.places` rebuilt in the
    // same unit, so the documents and the stock they move land together (a
    // lock set meanwhile refuses both); the places are then done.
    void keepStock(Generated& out);
    // The number "Нов" takes in the series of `mag` and `dok`: the last + 1.
    qint64 nextNumber(const QString& mag, const QString& dok);

    goods::Dm1Goods& m_goods;
    sales::Dm1Sales& m_sales;
    data::Connection& m_conn;
    data::Session m_session;
    bool m_incomingTouched = false;   // the running generation wrote through the incoming tab
};

} // namespace kovra::production
