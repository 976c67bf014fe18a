#pragma once
// Monthly and periodic production batches: for one work order of a month
// (number month + "/" + the year's last two digits + the goods warehouse's
// sign) or of a period (the number typed), the raw-material warehouse's
// whole positive stock issued on a requisition, the goods warehouse's
// negative stock balanced by a receipt from production, and the order's
// requisitions formed from the bills (Generators::pullOrder) with the
// receipt re-dated around them. Each step is one unit of the transaction
// runner under the goods documents' write rule; a refused step writes
// nothing. Services are never issued nor received; the stock of a
// warehouse at a date is its stock card's (goods::stockOnCard rules:
// receipts and issues there, and issues carried into it).

#include "core/currency.h"
#include "data/session.h"
#include "production/generators.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace kovra::data { class Connection; }
namespace kovra::goods { class Dm1Goods; }
namespace kovra::sales { class Dm1Sales; }

namespace kovra::production {

inline const QString kBadMonth = QStringLiteral("Невалиден месец !");
inline const QString kRequisitionExists = QStringLiteral("Веќе има требовница со тој работен налог !");
inline const QString kReceiptExists = QStringLiteral("Веќе има приемница од производство со тој работен налог !");
inline const QString kWrongOrder = QStringLiteral("Greska vo postavuvanjeto na nalogot");

// The month's order: its number and its first and last day; none for a
// month text that is not 1..12.
struct MonthlyOrder {
    QString orderno;
    QDate first;
    QDate last;
};
std::optional<MonthlyOrder> monthlyOrder(const QString& month, int godina, const QString& znak);

// What a step did: a refusal (nothing written), or the document it made.
struct Step {
    QString refusal;
    QString dokbroj1;
    int lines = 0;
    Generated generated;   // steps 4: the requisitions formed
    bool done() const { return refusal.isEmpty(); }
    static Step refused(const QString& why)
    {
        Step s;
        s.refusal = why;
        return s;
    }
};

class Batches {
public:
    // On the material-records window's datasets (see Generators).
    Batches(goods::Dm1Goods& goods, sales::Dm1Sales& sales);

    // The status bar's text as a step goes.
    std::function<void(const QString&)> status;

    // The sign of warehouse `mag` as an order number carries it (search key, trimmed).
    QString orderSign(const QString& mag);

    // Step 1: the whole positive stock of raw-material warehouse `raw` at
    // the month's last day issued on a requisition of order `o`, dated that
    // day, made on the outgoing tab as a generation (Generators::generation).
    Step issueRawStock(const QString& raw, const MonthlyOrder& o);

    // Step 2: a receipt from production in goods warehouse `goodsMag`, dated
    // `dated`, of minus every negative stock there at `stockAt` (with
    // `onlyBoms` only products with a bill). `periodic`: a service with a
    // bill is received too.
    Step balanceNegativeStock(const QString& goodsMag, const QString& orderno, const QDate& dated,
                              const QDate& stockAt, bool onlyBoms, bool periodic);

    // Step 4: receipt `receipt` (of order `orderno`) dated `pullDate` while
    // its requisitions are formed from the bills, then dated `after`. Needs
    // the whole-document permission (`wholeDocument`); `pull` false only
    // re-dates the receipt.
    Step pullWithDates(const QString& receipt, const QString& orderno, const QDate& pullDate, const QDate& after,
                       bool pull, bool wholeDocument, const PullOptions& opt);

private:
    struct StockRow;
    Step pullWithDatesUnit(const QString& receipt, const QString& orderno, const QDate& pullDate, const QDate& after,
                           bool pull, bool wholeDocument, const PullOptions& opt);
    std::vector<StockRow> stockAt(data::Connection& c, const QString& mag, const QDate& upTo);
    bool hasOrderDocument(data::Connection& c, const QString& mag, const QString& dok, const QString& orderno);
    void say(const QString& text);

    goods::Dm1Goods& m_goods;
    sales::Dm1Sales& m_sales;
    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::production
