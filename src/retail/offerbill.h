#pragma once
// An offer or order (a service job too) sold at the till: its lines added to
// the current bill of the open sales day, each through the bill line's own
// rules (item with the shop's prices, quantity, stock check), at the offer
// line's price with VAT, and the offer pointed at that bill (nfakt = the
// bill's number, ECD = "DP#" + the day's date). Lines and link are written
// in one transaction: a line the till refuses leaves neither. The same offer
// may be sold again (an offer kept as a basket); each run adds its lines
// once more and points the offer at the bill of that run.

#include <QDate>
#include <QString>

namespace kovra::goods { class Dm1Goods; }
namespace kovra::sales { class Dm1Offers; }

namespace kovra::retail {

class Dm1Retail;

struct OfferBill {
    int pblok = 0;       // the bill the lines went into; 0 when nothing was written
    int lines = 0;       // bill lines written
    QString refusal;     // why nothing was written, when the operator is to be told
};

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
