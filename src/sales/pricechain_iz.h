#pragma once
// The price chain of an issue line: the retail price `cena0`, the two line
// discounts, the net price and amount before the second discount and the
// final price and amount with VAT. An edit of one of them recomputes the
// others; the dataset runs a rule only while its column is the selected one
// (data/editcontext.h). Every written value is rounded once, half to even at
// four decimals, from the exact product of the already stored values and the
// unrounded factors V, H and G.

#include "core/currency.h"

#include <QString>

namespace kovra::sales {

// The line's values the chain reads and writes.
struct IssuePrices {
    core::Currency kol0;
    core::Currency cena0;     // protected retail price with VAT
    core::Currency rabatp;    // first line discount, on cena0
    core::Currency cena01;    // net price before the second discount
    core::Currency iznos01;   // net amount before the second discount
    core::Currency rabatp2;   // second line discount
    core::Currency ddvp;      // VAT percent of the line
    core::Currency cena02;    // final price with VAT
    core::Currency iznos02;   // final amount with VAT
};

// What the chain reads of the header and the kind.
struct IssuePriceContext {
    QString dok;              // the kind
    bool vatFree = false;     // the header's fl2, fl3 or fl6: V is 1
    core::Currency grabat;    // the document discount, percent
    int pob = 0;              // the kind's outgoing flag (credit notes carry -1)
};

// An exact factor num/den (a VAT or discount factor, or their product).
class PriceFactor {
public:
    PriceFactor() = default;
    // 1 + percent/100
    static PriceFactor plus(core::Currency percent);
    // 1 - percent/100
    static PriceFactor minus(core::Currency percent);
    PriceFactor operator*(const PriceFactor& o) const;
    PriceFactor operator/(const PriceFactor& o) const { return *this * PriceFactor(o.m_den, o.m_num); }
    bool isZero() const { return m_num == 0; }
    // v x factor and v / factor, each rounded once half to even at four
    // decimals (a zero factor in a division throws Currency's error).
    core::Currency times(core::Currency v) const;
    core::Currency into(core::Currency v) const;

private:
    PriceFactor(qint64 num, qint64 den) : m_num(num), m_den(den) {}
    qint64 m_num = 1;
    qint64 m_den = 1;
};

// V, H and G of a line: the VAT factor, the first-discount factor (the
// first line discount with the document's) and the second-discount factor
// (the second line discount with the document's); at most one of H and G
// differs from 1.
struct IssueFactors {
    PriceFactor V, H, G;
};
IssueFactors issueFactors(const IssuePrices& l, const IssuePriceContext& c);

// A line's price and amount with VAT again after the header's VAT flags or
// document discount changed: the net price and amount times V and G, each
// rounded once; a 100 % second discount counts as none, and a line with a
// first discount (H) keeps G = 1.
void reapplyHeaderFactors(IssuePrices& l, const IssuePriceContext& c);

// The currency kinds: prices in currency, VAT 0, converted on saving.
bool isCurrencyKind(const QString& dok);   // izvoz, trsp2, crdnt, dbtnt, islon

// The edited field a rule belongs to.
enum class IssuePriceEntry { Cena0, Rabatp, Cena01, Rabatp2, Cena02, Iznos02, Kol0 };
// Runs the rule of the edited field. Kol0 gives the amounts only (the
// quantity rule's stock checks come first, issuelines.h).
void applyIssuePriceRule(IssuePriceEntry entry, IssuePrices& l, const IssuePriceContext& c);

// The default prices of a chosen item from its default price `p`: with a
// tender discount `tender` (not 0) the tender's net price `net` is taken;
// otherwise the price with VAT (the net price on currency kinds) follows `p`.
// `cena0` is not written here (the caller writes P there without a tender).
void applyDefaultPrice(IssuePrices& l, const IssuePriceContext& c, core::Currency p, core::Currency tender,
                       core::Currency net);

} // namespace kovra::sales
