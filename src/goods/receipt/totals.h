#pragma once
// Header totals of a goods document from its lines, and the passes that
// recompute the prices of every incoming line after the header's VAT switch
// or document discount changed. Pure functions: the data module reads the
// lines and writes the results (goods/receipt/dm1_goods_totals.cpp).

#include "core/currency.h"
#include "goods/items/pricechain.h"

#include <QString>
#include <QVariant>

#include <map>
#include <utility>
#include <vector>

namespace kovra::goods {

// What the totals read of one line (dok2 with its item's tariff and service flag).
struct TotalsLine {
    core::Currency dolguva_m1, pobaruva_m1, dolguva_m2, pobaruva_m2;
    core::Currency iznos1, iznos2, izn_ddv;   // purchase or sale value, with VAT, the VAT
    core::Currency iznos3, izn_ddv3;          // retail value and the VAT in it
    core::Currency iznos01, iznos02;          // amounts in the document's currency
    core::Currency prenddv;                   // reverse-charge VAT
    core::Currency ddvp;                      // VAT percent
    int ddvt = 0;                             // the item's VAT tariff 0..3
    bool usluga = false;                      // a service item
    QString ctarifa;                          // the item's customs tariff
};

// The header columns of a document's totals. Every amount is whole denars
// (halves to even) except iznosdev.
struct DocumentTotals {
    core::Currency dolguva_m1, pobaruva_m1, dolguva_m2, pobaruva_m2;
    core::Currency dolguva_f;    // outgoing: the buyer's debt
    core::Currency pobaruva_f;   // incoming: the supplier's claim
    core::Currency osn0, osn1, osn2, osn5;
    core::Currency ddv1, ddv2, ddv5;
    core::Currency vkup1, vkup2, vkup5, vkup3;
    core::Currency vkup00, vkup01, vkup02, vkup05;
    core::Currency ddv01, ddv02, ddv05;
    core::Currency v6690;
    core::Currency iznosdev;
    core::Currency prenddv;
    qint64 pusluga = 0;
    bool writesPrenddv = true;   // an import receipt keeps its customs prenddv
};

// The exact sums of a document's lines before any rounding. A line added
// or removed changes them exactly, so sums kept up as lines are saved and
// deleted give the totals a walk over every line gives, to the last digit.
class TotalsSums {
public:
    enum class Direction { Incoming, Outgoing };
    // `dok` the document's kind (the outgoing margin classes depend on it).
    TotalsSums(Direction direction, const QString& dok);
    void add(const TotalsLine& l) { count(l, false); }
    void remove(const TotalsLine& l) { count(l, true); }
    const QString& dok() const { return m_dok; }
    // The header totals; `kurs` the document's exchange rate.
    DocumentTotals totals(core::Currency kurs) const;
    // The currency amounts (iznos01) by customs tariff, of every tariff
    // some line has (an import's customs rows).
    std::map<QString, core::Currency> byTariff() const;

private:
    void count(const TotalsLine& l, bool removed);
    DocumentTotals incoming(core::Currency kurs) const;
    DocumentTotals outgoing(core::Currency kurs) const;

    Direction m_direction;
    QString m_dok;
    core::Currency m_osn[4], m_ddv[4], m_vkup[4];   // by rate class 0%, 18%, 5%, 10%
    core::Currency m_m1d, m_m1p, m_m2d, m_m2p;
    core::Currency m_iznos1, m_iznos2, m_iznos01, m_iznos02, m_prenddv;
    core::Currency m_service, m_service18;
    core::Currency m_retail[4], m_retailVat[4], m_margin[4];   // by the item's tariff (margin: by kind)
    struct Tariff {
        int lines = 0;
        core::Currency iznos01;
    };
    std::map<QString, Tariff> m_tariffs;
};

// The header columns the totals write, with their values: the direction's
// own (incoming pobaruva_f; outgoing pobaruva_m1, dolguva_m2, pobaruva_m2,
// dolguva_f), those of both, `pusluga` (a whole number, qint64) and
// `prenddv` unless an import keeps its own. Amounts are core::Currency.
using TotalsColumn = std::pair<const char*, QVariant>;
std::vector<TotalsColumn> totalsColumns(const DocumentTotals& t, TotalsSums::Direction direction);

// Incoming totals; `dok` the document's kind, `kurs` its exchange rate (an
// import's claim is the rate times the currency total).
DocumentTotals incomingTotals(const std::vector<TotalsLine>& lines, const QString& dok, core::Currency kurs);
// Outgoing totals with the shop margin classes of the kind and the VAT
// rounding correction.
DocumentTotals outgoingTotals(const std::vector<TotalsLine>& lines, const QString& dok, core::Currency kurs);

// The VAT switch `fl2` changed: cena02 and iznos02 from cena01 and iznos01
// with the line's one discount factor and the VAT factor (iznos01 from the
// quantity first, except for "fink").
void vatSwitchRule(PriceLine& line, const PriceContext& c);
// The document discount `grabat` changed: a line with a list price cena0
// is priced again from it; others are left. Whether the line changed.
bool documentDiscountRule(PriceLine& line, const PriceContext& c);

} // namespace kovra::goods
