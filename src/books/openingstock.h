#pragma once
// The opening stock of a business year: in each warehouse a stocktake (kind
// `popis`, number 1) holding a client-year's closing stock, one line per item
// (per item and lot where the warehouse keeps lots) with its quantity, value
// and average price; the client's serial numbers and colour/size quantities
// with it. The year-end transfer carries the previous year into 1 January;
// the bankruptcy transfer carries another client's year up to a transition
// date. Every stocktake is written through goods::Documents in one
// transaction; the stock cache is the caller's to rebuild (the places come
// back). No window: the transfer form reports what these return.

#include "core/currency.h"
#include "data/session.h"
#include "goods/documents.h"

#include <QDate>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace kovra::books {

class Dm1Books;

// One row of a warehouse's stock (Qzaliha2, Qzaliha2a).
struct StockRow {
    QString itemno;
    QString lot;
    QString ec;
    bool usluga = false;
    core::Currency kol;
    core::Currency saldo;
};

// One line a stocktake would hold.
struct CarriedLine {
    QString itemno;
    QString lot;
    QString ec;
    core::Currency kol;     // four decimals
    core::Currency saldo;   // four decimals
    core::Currency price;   // saldo / kol, four decimals, never below 0
};

// The rows summed per item (and per trimmed lot with `byLot`; without, the
// lot and expiry code stay empty), kept when the quantity is above 0.01
// (`nonZero`: its absolute value), the item code is not empty and the item
// is no service.
std::vector<CarriedLine> carriedLines(const std::vector<StockRow>& rows, bool byLot, bool nonZero);

// The serial numbers of an item in a warehouse of a client-year over
// d1..d2 with their balance (DM1's serial balances).
using SerialBalances = std::function<std::vector<std::pair<QString, core::Currency>>(
    const QString& kcg, const QString& itemno, const QString& mag, const QDate& d1, const QDate& d2)>;

struct StockOptions {
    bool nonZero = false;        // "кол<>0" (else "кол>0")
    bool retailPrices = true;    // "Малопрод. цени"
};

// What happened in one warehouse.
enum class StockOutcome {
    Written,      // the stocktake was written
    NoStock,      // nothing to carry: no document, no message
    Exists,       // "Постои попис за " + mag
    NotDone,      // mag + " пописот не е спроведен !" (no such warehouse or no popis there)
};

struct WarehouseResult {
    QString mag;
    StockOutcome outcome = StockOutcome::NoStock;
    QString dokbroj1;
    int lines = 0;
    core::Currency value;        // the stocktake's value (its warehouse amounts)
    std::vector<goods::StockPlace> places;   // for the stock cache
};

// A marked warehouse's message line in the page's list, empty for none.
QString outcomeMessage(const WarehouseResult& r);

class OpeningStock {
public:
    static const QString Kind;   // "popis"

    // `session`: the year written (Y), with the goods right.
    OpeningStock(Dm1Books& dm, const data::Session& session);

    // The year-end transfer: tenant#client#(Y − 1) into 1 January Y.
    QString sourceKcg() const { return m_session.kcgOf(m_session.godina - 1); }
    QDate openingDate() const { return QDate(m_session.godina, 1, 1); }

    // The previous year's stock of `mag` as the transfer reads it.
    std::vector<StockRow> lastYearStock(const QString& mag);
    // Dry run: the value the transfer would carry in `mag`; `hasStock`
    // tells whether last year's stock has rows there.
    core::Currency testValue(const QString& mag, const StockOptions& o, bool* hasStock = nullptr);

    // The opening stocktake of `mag`, in one transaction: the header number
    // 1 dated 1 January Y, the lines, serial numbers with a positive rest,
    // colour and size rows of last year's stock, the totals, the log row.
    WarehouseResult carry(const QString& mag, const StockOptions& o);
    // The bankruptcy transfer's stocktake of `mag`: the stock of client-year
    // `sourceKcg` up to `date`, dated `date`; serial numbers of the source
    // up to that date (one piece each), no colours, no log row.
    WarehouseResult carryFrom(const QString& sourceKcg, const QDate& date, const QString& mag,
                              const StockOptions& o);

    // "Избриши ги пописите": stocktake number 1 of `mag` with everything on
    // it, and the log row, in one transaction. Its stock places (none when
    // there was no stocktake).
    std::vector<goods::StockPlace> remove(const QString& mag, bool& found);

    // Serial numbers of an item; unset: none are carried.
    SerialBalances serials;
    // Progress: the warehouse and the item being written.
    std::function<void(const QString&)> status;
    // Called inside a warehouse's transaction after its lines were written.
    std::function<void(const QString& mag, int lines)> linesWritten;

private:
    struct Plan;
    WarehouseResult write(const QString& mag, const QDate& date, const QString& sourceKcg, const QDate& d1,
                          std::vector<StockRow> rows, const StockOptions& o, bool bankruptcy);
    int clientFlag(const char* column) const;

    Dm1Books& m_dm;
    data::Session m_session;
};

} // namespace kovra::books
