#pragma once
// How material and labour lines come into a work order, and how far its
// materials are secured. Lines come from the product's bill of materials,
// from the requisitions already issued for the order, by item search or
// from the labour codes. Coverage reads what was issued to the order
// (requisitions trbp and issues ii), reserved for it (rez headers with
// rezerv 1) and ordered for it (pord), and the stock of each line's
// warehouse; reservations (one rez document per warehouse) and purchase
// orders (one pord document per supplier) are offer/order documents of the
// material records carrying the order's code, written through
// goods::Documents. Goods documents refer to an order by its orderno2, or
// its orderno while that is empty.
//
// Every operation is one unit of the transaction runner, after the write
// guard and the work-order change guard; a refusal leaves the order and
// the documents as they were. Existing offer/order documents and their
// lines are never changed: a line already reserved or ordered is skipped,
// so a second run adds nothing.

#include "core/currency.h"
#include "data/connection.h"
#include "data/session.h"
#include "production/workorders.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kovra::production {

// The currency a new reservation or purchase order is written in, as the
// offers page shows it.
struct CurrencyMark {
    QString svaluta;
    QString symbol;
};

// Lines done out of all (a refresh shows it in the status bar).
using LineProgress = std::function<void(int done, int all)>;

class OrderMaterials {
public:
    OrderMaterials(data::Connection& conn, const data::Session& session, const ChangeSwitches& switches);

    // The code goods documents carry for an order.
    static QString goodsCode(const QString& orderno, const QString& orderno2);

    // "Земи од составници": a line for every material of the bill of the
    // order's product and version the order does not have yet, the first
    // bill line of a material, in the bill's order; the norm is the bill's
    // quantity per its batch (the quantity itself for a batch of 0).
    // Without a bill: "Нема дефинирана составница за " + product, nothing
    // written. Returns that text, or an empty one.
    QString fromBom(const QString& corderno);

    // "Повлечи од требовници": for every issued group of this product and
    // version, the line of that material and warehouse (made when missing)
    // takes the issued quantity as its total, the quantity per planned
    // piece as its norm (kept as it is while nothing is planned) and the
    // issue value per unit as its price. How many lines were written.
    int fromRequisitions(const QString& corderno);

    // An item found by the search into the order: into line `intoLine`
    // (0: a new line) unless the order already has a line of it. False
    // when it has.
    bool addItem(const QString& corderno, const QString& itemno, qint64 intoLine = 0);

    // Labour lines for the codes the order does not have yet; how many.
    int addLabour(const QString& corderno, const QStringList& codes);

    // "Освежи состојба за обезбеденост": lines without a material are
    // deleted; every other line takes its quantity from the norm, its
    // issued, reserved and ordered quantities and stock, and (while it has
    // none) the warehouse price of today; the order's totals follow once.
    void refresh(const QString& corderno, const LineProgress& progress = {});

    // "Направи резервација": after a refresh, every line not reserved yet
    // reserves what it still needs as far as the stock reaches, into the
    // order's reservation of the line's warehouse (made when missing);
    // then a refresh again. How many document lines were written.
    int reserve(const QString& corderno, const CurrencyMark& mark);

    // "Направи порачки": after a refresh, every line not ordered yet with a
    // shortage (need − issued − reserved) goes to its item's first
    // supplier, into the order's purchase order of that supplier (made with
    // the line's warehouse when missing), in the supplier's packages; then
    // a refresh again. How many document lines were written.
    int orderFromSuppliers(const QString& corderno, const CurrencyMark& mark);

private:
    struct Order;
    // A material line as reservations and purchase orders read it, and the
    // document line it asks for (none: the line is skipped).
    struct CoverLine;
    struct DocumentLine;
    using LinePlan = std::function<std::optional<DocumentLine>(data::Connection&, const CoverLine&)>;
    // After a refresh, the lines `plan` asks for into the order's documents
    // of kind `dok` (one per warehouse, or per supplier where the plan names
    // one), made when missing; a material a document holds already is
    // skipped; then a refresh again. How many document lines were written.
    int writeDocuments(const QString& corderno, const QString& dok, const CurrencyMark& mark, const LinePlan& plan);
    QList<CoverLine> coverLines(data::Connection& c, const QString& corderno);
    Order readOrder(data::Connection& c, const QString& corderno);
    void refreshIn(data::Connection& c, const QString& corderno, const LineProgress& progress);
    WorkOrders orders(data::Connection& c);

    data::Connection& m_conn;
    const data::Session& m_session;
    ChangeSwitches m_switches;
};

} // namespace kovra::production
