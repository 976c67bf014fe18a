// Storage positions of issue lines: the item's stock per position pair in
// the issuing warehouse, a pair taken into a line (splitting it when the
// pair holds less) and the pair given to every line whose item lies at one;
// and the line's colour/size total taken as its quantity.

#include "sales/dm1_sales.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/stock.h"
#include "shell/dm1shell.h"

namespace kovra::sales {

using core::Currency;
using data::F;
using data::FieldSelection;
using data::hasRows;
using data::Query;
using data::startEdit;
using data::text;

// Asks the warehouse current in the outgoing list, where poz equal to 1 turns positions on.
bool Dm1Sales::issuePositionsKept() const
{
    return data::number(m_goods.Qmag_iz, "poz") == 1;
}

// With show false the table is emptied, so pairs of an earlier item do not linger;
// setPositionsForAll relies on the zero row count this gives.
void Dm1Sales::it_poz12(const QString& itemno, const QString& mag, bool show)
{
    if (show)
        goods::fillPositionTable(Mitpoz12, goods::positionStock(m_conn, m_shell.scope().kcg(), mag, itemno));
    else
        goods::fillPositionTable(Mitpoz12, {});
}

void Dm1Sales::refreshPositions()
{
    if (!issuePositionsKept() || !hasRows(m_goods.Qizlez1))
        return;
    // The stock per position is read through the connection, so a changed line must be written
    // first to be counted in it.
    applyIssueLines();
    it_poz12(text(m_goods.Qizlez2, "itemno"), text(m_goods.Qizlez1, "mag"), true);
}

// Gives the current line the pair selected in Mitpoz12. With normalise, a line of 10 against a
// pair holding 6 becomes 6 at that pair plus a new line of 4; without it, the line keeps 10.
bool Dm1Sales::takePosition(bool normalise)
{
    Query& lines = m_goods.Qizlez2;
    if (!hasRows(Mitpoz12) || !hasRows(lines) || text(lines, "itemno").isEmpty())
        return false;
    const QString poz1 = text(Mitpoz12, "poz1");
    const QString poz2 = text(Mitpoz12, "poz2");
    const Currency there = data::amount(Mitpoz12, "kol");
    const Currency kol0 = data::amount(lines, "kol0");
    // A pair short of stock (at or below zero) splits nothing: its line
    // would turn into a return.
    const bool split = normalise && there > Currency() && kol0 > there;
    // Copied before the append below, which makes the new row current and the old values
    // unreachable through these fields.
    const QVariant itemno = F(lines, "itemno")->value();
    const Currency cena01 = data::amount(lines, "cena01");
    const Currency cena02 = data::amount(lines, "cena02");
    if (!startEdit(lines))
        return false;
    {
        FieldSelection none(lines, {});
        F(lines, "poz1")->setAsString(poz1);
        F(lines, "poz2")->setAsString(poz2);
    }
    if (split) {
        FieldSelection quantityColumn(lines, QStringLiteral("kol0"));
        F(lines, "kol0")->setAsCurrency(there);
    }
    lines.post();
    if (lines.lastOperationAborted())
        return false;
    if (split) {
        applyIssueLines();
        lines.append();
        if (!lines.lastOperationAborted()) {
            {
                FieldSelection none(lines, {});
                // The rest takes over item and prices but no position, so another pair can be
                // chosen for it.
                F(lines, "itemno")->setValue(itemno);
                F(lines, "cena01")->setAsCurrency(cena01);
                F(lines, "cena02")->setAsCurrency(cena02);
            }
            {
                FieldSelection quantityColumn(lines, QStringLiteral("kol0"));
                F(lines, "kol0")->setAsCurrency(kol0 - there);
            }
            lines.post();
            if (lines.state() != data::DatasetState::Browse)
                lines.cancel();
        }
    }
    applyIssueLines();
    refreshPositions();
    return true;
}

// Returns how many lines got a position. Where the warehouse keeps none, the table stays empty for
// each line and the result is 0.
int Dm1Sales::setPositionsForAll()
{
    Query& lines = m_goods.Qizlez2;
    if (!hasRows(m_goods.Qizlez1) || !hasRows(lines))
        return 0;
    const QString mag = text(m_goods.Qizlez1, "mag");
    const bool kept = issuePositionsKept();
    int given = 0;
    for (lines.first(); !lines.eof(); lines.next()) {
        it_poz12(text(lines, "itemno"), mag, kept);
        // A position is given when the item lies at exactly one pair; with two or more the choice
        // remains the operator's.
        if (Mitpoz12.rowCount() != 1 || !startEdit(lines))
            continue;
        {
            FieldSelection none(lines, {});
            F(lines, "poz1")->setAsString(text(Mitpoz12, "poz1"));
            F(lines, "poz2")->setAsString(text(Mitpoz12, "poz2"));
        }
        lines.post();
        // A refused line is not counted, and its edit is cancelled so that the loop does not move
        // on from a row still in edit.
        if (!lines.lastOperationAborted())
            ++given;
        else if (lines.state() != data::DatasetState::Browse)
            lines.cancel();
    }
    applyIssueLines();
    return given;
}

// Replaces the line's quantity by the whole number in fa: " 12 " gives 12, while empty text or
// text that is not a whole number gives 0.
bool Dm1Sales::quantityFromColourTotal()
{
    Query& lines = m_goods.Qizlez2;
    if (!hasRows(lines) || !startEdit(lines))
        return false;
    bool number = false;
    const int fa = text(lines, "fa").trimmed().toInt(&number);
    {
        FieldSelection quantityColumn(lines, QStringLiteral("kol0"));
        F(lines, "kol0")->setAsCurrency(Currency::fromUnits(number ? fa : 0));
    }
    lines.post();
    if (lines.lastOperationAborted())
        return false;
    applyIssueLines();
    return true;
}

} // namespace kovra::sales
