#pragma once
// An offer or order (a service job too) sold at the till: its lines added to
// the current bill of the open sales day, each through the bill line's own
// rules (item with the shop's prices, quantity, stock check), at the offer
// line's price with VAT, and the offer pointed at that bill (nfakt = the
// bill's number, ECD = "DP#" + the day's date). Lines and link are written
// in one transaction: a line the till refuses leaves neither. The same offer
// may be sold again (an offer kept as a basket); each run adds its lines
// once more and points the offer at the bill of that run.

#include "core/currency.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace kovra::data { class Connection; }
namespace kovra::goods { class Dm1Goods; }
namespace kovra::sales { class Dm1Offers; }

namespace kovra::retail {

class Dm1Retail;

struct OfferBill {
    int pblok = 0;       // the bill the lines went into; 0 when nothing was written
    int lines = 0;       // bill lines written
    QString refusal;     // why nothing was written, when the operator is to be told
};

// A line typed into the bill: item, quantity and the price with VAT.
struct BillLine {
    QString itemno;
    core::Currency kol0;
    core::Currency cena3;
};

// `lines` into the current bill of the open day, each filling the bill's
// empty current line first or appended, with `alongside(c, pblok)` (what
// the selling register writes of the sale) in the same unit of the
// transaction runner: a refusal or a database error leaves none of it, the
// bill read again as stored and `putBack` run for the caller's own
// datasets. `alongside` refuses by throwing SaleRefused (its text, when
// any, goes to `refusal`); a database error is rethrown.
struct SaleRefused {
    QString message;
};
OfferBill linesIntoBill(Dm1Retail& retail, goods::Dm1Goods& goods, const std::vector<BillLine>& lines,
                        const std::function<void(data::Connection&, int pblok)>& alongside,
                        const std::function<void()>& putBack = {});

// The current offer's lines with an item into the current bill. Needs the
// day open with its current bill (the retail tab opens them); a session that
// may not write at the till writes nothing (the reason goes to the retail
// status bar).
OfferBill offerIntoBill(Dm1Retail& retail, sales::Dm1Offers& offers, goods::Dm1Goods& goods);

// The link an offer sold at the till carries: "DP#" + the day's date.
QString retailLink(const QDate& day);

inline const QString kNoBillOpen = QStringLiteral("Продажбата не е активирана");
inline const QString kOfferWithoutItems = QStringLiteral("Понудата нема ставки со артикл.");

} // namespace kovra::retail
