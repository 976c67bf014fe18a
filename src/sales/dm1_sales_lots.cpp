// Lots of issue lines: a quantity distributed over the lots in stock,
// oldest first, one line per lot; a line without a lot split over them; and
// the lot chosen from the lot list.

#include "sales/dm1_sales.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <vector>

namespace kovra::sales {

using core::Currency;
using data::Dataset;
using data::FieldSelection;
using data::Query;
using data::F;
using data::hasRows;
using data::startEdit;
using data::text;

namespace {

// One lot's values copied out of the lot list; kol is the quantity that can be taken from it, and
// cena ends up in the issue line's cena_m1.
struct LotRow {
    QString lot, ec;
    Currency kol, cena;
};

// The filtered lot list in its order (oldest first), read once: writing
// lines may move its cursor.
std::vector<LotRow> lotsInStock(data::MemTable& lots)
{
    std::vector<LotRow> out;
    // A closed list counts as no lots, so a positive quantity then ends as TooMuch with zero
    // available.
    if (!lots.isActive())
        return out;
    lots.setFiltered(true);
    for (lots.first(); !lots.eof(); lots.next())
        out.push_back({F(lots, "lot")->asString(), F(lots, "ec")->asString(), F(lots, "kol")->asCurrency(),
                       F(lots, "cena")->asCurrency()});
    return out;
}

// What a line split over lots carries into its further lines.
struct KeptColumns {
    QVariant itemno, model1, itemno2, verz;
    Currency cena01, cena02;
};

} // namespace

// A positive quantity is laid over the lots in order; zero or less instead splits the current
// line's own kol0. Lines are posted one by one and applied together at the end.
Dm1Sales::LotDistribution Dm1Sales::distributeLots(Currency quantity)
{
    Query& lines = m_goods.Qizlez2;
    if (!hasRows(lines) || F(lines, "itemno")->asString().isEmpty())
        return {};
    // The lot list stays as it is while the lines are written.
    const QScopedValueRollback stop(m_goods.lots.stop2, 1);
    const std::vector<LotRow> lots = lotsInStock(m_goods.lots.Mlot_vi);
    const Currency zero;
    // A pending edit is posted first, so the values read below come from the saved line; if the
    // post is refused, nothing is distributed.
    if (lines.state() != data::DatasetState::Browse) {
        lines.post();
        if (lines.lastOperationAborted())
            return {};
    }

    // One lot into the current row, saved; whether it was written.
    auto writeLot = [&lines](const LotRow& l, Currency part) {
        {
            FieldSelection none(lines, {});
            F(lines, "lot")->setAsString(l.lot);
            F(lines, "ec")->setAsString(l.ec);
            F(lines, "cena_m1")->setAsCurrency(l.cena);
        }
        {
            // as typed into the quantity column: the amounts follow
            FieldSelection quantityColumn(lines, QStringLiteral("kol0"));
            F(lines, "kol0")->setAsCurrency(part);
        }
        lines.post();
        return !lines.lastOperationAborted();
    };
    // Leaves the new row open for its caller to fill and post. Only a split line passes on its
    // prices, model1, itemno2 and verz; a distributed quantity passes on just the item.
    auto appendLine = [&lines](const KeptColumns& k, bool withPrices) {
        lines.append();
        if (lines.lastOperationAborted())
            return false;
        FieldSelection none(lines, {});
        F(lines, "itemno")->setValue(k.itemno);
        if (withPrices) {
            F(lines, "model1")->setValue(k.model1);
            F(lines, "itemno2")->setValue(k.itemno2);
            F(lines, "verz")->setValue(k.verz);
            F(lines, "cena01")->setAsCurrency(k.cena01);
            F(lines, "cena02")->setAsCurrency(k.cena02);
        }
        return true;
    };
    // Read before the first write, because appending moves the cursor off this row.
    KeptColumns kept{F(lines, "itemno")->value(), F(lines, "model1")->value(), F(lines, "itemno2")->value(),
                     F(lines, "verz")->value(),   F(lines, "cena01")->asCurrency(), F(lines, "cena02")->asCurrency()};

    bool written = false;
    if (quantity > zero) {
        Currency available;
        for (const LotRow& l : lots)
            available += l.kol;
        // Checked before any line is written: with lots of 5 and 3, a quantity of 10 returns
        // TooMuch with 8, while 6 goes on to write 5 and 1.
        if (quantity > available)
            return {LotDistribution::TooMuch, available};
        Currency rest = quantity;
        for (const LotRow& l : lots) {
            if (rest <= zero)
                break;
            const Currency part = std::min(l.kol, rest);
            if (part <= zero)
                continue;
            // Asked anew for each lot: an empty current line takes the first part, and as its kol0
            // is then filled, the next lot gets a new line. A line that already has a quantity is
            // left alone.
            const bool intoCurrent = F(lines, "kol0")->asCurrency() == zero;
            if (!(intoCurrent ? startEdit(lines) : appendLine(kept, false)) || !writeLot(l, part))
                break;
            written = true;
            rest -= part;
        }
    } else {
        // A line without a lot split over the lots.
        Currency rest = F(lines, "kol0")->asCurrency();
        if (!F(lines, "lot")->asString().isEmpty() || rest <= zero)
            return {};
        for (const LotRow& l : lots) {
            if (rest <= zero)
                break;
            const Currency part = std::min(l.kol, rest);
            if (part <= zero)
                continue;
            // The first part replaces the line's quantity; later parts are appended.
            if (!(written ? appendLine(kept, true) : startEdit(lines)) || !writeLot(l, part))
                break;
            written = true;
            rest -= part;
        }
        // If no lot was written, the line still holds its full quantity and needs no remainder
        // line.
        if (written && rest > zero && appendLine(kept, true)) {
            FieldSelection quantityColumn(lines, QStringLiteral("kol0"));
            F(lines, "kol0")->setAsCurrency(rest);
            lines.post();
        }
    }
    // Drops a row left open by a refused post, before the posted lines are applied.
    if (lines.state() != data::DatasetState::Browse)
        lines.cancel();
    applyIssueLines();
    // Written means at least one line was posted, even if a later one was refused.
    return {written ? LotDistribution::Written : LotDistribution::Nothing, {}};
}

// Puts the lot under the list's cursor on the current line, leaving its quantity as it is.
void Dm1Sales::takeLot()
{
    data::MemTable& lots = m_goods.lots.Mlot_vi;
    Query& lines = m_goods.Qizlez2;
    if (!hasRows(lots) || !hasRows(lines))
        return;
    const QString lot = F(lots, "lot")->asString();
    const QString ec = F(lots, "ec")->asString();
    const Currency cena = F(lots, "cena")->asCurrency();
    if (!startEdit(lines))
        return;
    {
        FieldSelection none(lines, {});
        F(lines, "lot")->setAsString(lot);
        F(lines, "ec")->setAsString(ec);
        F(lines, "cena_m1")->setAsCurrency(cena);
    }
    lines.post();
    if (lines.lastOperationAborted())
        return;
    applyIssueLines();
    refreshLineLots();
}

// Reloads the lot list for the line's item, in the header's warehouse and at its date; without a
// header or line, the list stays as it was.
void Dm1Sales::refreshLineLots()
{
    const Query& lines = m_goods.Qizlez2;
    const Query& header = m_goods.Qizlez1;
    if (!hasRows(lines) || !hasRows(header))
        return;
    m_goods.postavi_lot1(text(header, "mag"), F(lines, "itemno")->asString(), F(header, "data")->asDate());
    m_goods.lots.Mlot_vi.setFiltered(true);
    // Puts the cursor on the oldest lot, the one takeLot would use next.
    m_goods.lots.Mlot_vi.first();
}

} // namespace kovra::sales
