#pragma once
// Warehouse equalisations: documents that correct a warehouse's stock, made
// from its movements since 1 January of the business year.
//
// - the transfer "preMM" that covers the negative quantities of one
//   warehouse from another warehouse's cached stock;
// - the financial corrections "fink" (incoming) and "fini" (outgoing) that
//   bring each item's value to its quantity at the average incoming price;
// - the incoming correction that clears values left on items without
//   quantity.
//
// Each is an ordinary document made through the tabs' own chains (the
// header's numbering and rules, the lines' events pricing them), written in
// one unit of the transaction runner: a refusal after the number was taken
// leaves nothing behind. The document stays open on its tab, unposted.

#include "core/currency.h"
#include "data/session.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kovra::data { class Connection; }
namespace kovra::shell { class Dm1Shell; }
namespace kovra::goods {
class Dm1Goods;
class Dm1GoodsReports;
} // namespace kovra::goods
namespace kovra::sales { class Dm1Sales; }

namespace kovra::stockreports {

// An item's movement sums in a warehouse over a period (its own lines and
// the transfers it received).
struct ItemMovements {
    QString itemno;
    bool usluga = false;
    core::Currency kvlez, kizlez, dolguva, pobaruva;
    core::Currency quantity() const { return kvlez - kizlez; }
    core::Currency value() const { return dolguva - pobaruva; }
};

// The quantity a transfer moves for a balance `quantity` of the target:
// its shortfall, limited by what the source has (`available`, none when
// the source need not have it; a negative stock counts as none). Not above
// 0: nothing to move.
core::Currency transferQuantity(core::Currency quantity, std::optional<core::Currency> available);
// The value correction k = (D / I) x q - v (the remaining quantity at the
// average incoming price less the value on the books), -v when nothing
// came in; none when |k| < 1.
std::optional<core::Currency> averagePriceCorrection(const ItemMovements& m);
// A value left without quantity (|q| < 0.01 and |v| >= 1) cleared: -v.
std::optional<core::Currency> clearingCorrection(const ItemMovements& m);
// The period's end of the transfer: now, or 31 December of the business
// year when now lies outside it.
QDate transferDate(const QDate& today, int godina);

// A line to write: the item with its quantity (a transfer) or amount (a
// correction).
struct EqualisationLine {
    QString itemno;
    core::Currency kol;
    core::Currency amount;
};

class Equalisations {
public:
    // `programmatic`: the window's flag that tells the line events the
    // program writes the lines (no dialogs, cut to stock).
    Equalisations(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm1Goods& goods,
                  goods::Dm1GoodsReports& reports, sales::Dm1Sales& sales, bool& programmatic);
    Equalisations(const Equalisations&) = delete;
    Equalisations& operator=(const Equalisations&) = delete;

    // What a command did: the kind and number of the document it made, and
    // a message for the operator (why nothing was made, or the made
    // document's total check's warning).
    struct Outcome {
        QString message;
        QString dok;
        qint64 broj = 0;
        bool made() const { return broj > 0; }
    };

    // The movement sums of warehouse `mag` in d1..d2, per item in the
    // stock lists' order.
    std::vector<ItemMovements> movements(const QString& mag, const QDate& d1, const QDate& d2);

    // The lines of each command (also written to Mvlezizlez: itemno,
    // ksaldo for a quantity, saldo for an amount).
    std::vector<EqualisationLine> transferLines(const QString& source, const QString& target, bool unlimited,
                                                const QDate& d1, const QDate& d2);
    enum class Correction { AveragePrice, ClearValues };
    std::vector<EqualisationLine> correctionLines(const QString& target, Correction c, const QDate& d1,
                                                  const QDate& d2);

    // "Дополни минусни количини од Магацин ": the transfer from `source`
    // into `target`, dated at the period's end.
    Outcome fillNegatives(const QString& source, const QString& target, bool unlimited);
    // The financial corrections of `target` up to `upTo` (also the
    // document's date): incoming "fink", outgoing "fini".
    enum class Side { Incoming, Outgoing };
    Outcome correctToIncomingPrices(const QString& target, const QDate& upTo, Side side);
    // The incoming "fink" that clears values without quantity.
    Outcome clearValuesWithoutQuantity(const QString& target, const QDate& upTo);

private:
    Outcome writeIssue(const QString& mag, const QString& dok, const QString& mag2, const QDate& date,
                       const std::vector<EqualisationLine>& lines, const QString& kindMissing,
                       const QString& notEmpty);
    Outcome writeReceipt(const QString& mag, const QDate& date, const std::vector<EqualisationLine>& lines);
    Outcome run(const std::function<Outcome()>& unit, bool outgoing);
    void remember(const std::vector<EqualisationLine>& lines);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    goods::Dm1Goods& m_goods;
    goods::Dm1GoodsReports& m_reports;
    sales::Dm1Sales& m_sales;
    bool& m_programmatic;
};

} // namespace kovra::stockreports
