// DM1's declarations: the open receipt's lines with their items for the
// declarations, labels and the declaration workbook, and the storage
// positions of its lines given to the other lines of their items.

#include "goods/dm1_goods.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "goods/documents.h"
#include "shell/dm1shell.h"

#include <QHash>

namespace kovra::goods {

using data::F;
using data::text;

namespace {

// What the item query adds to a line. A default-made one, with a zero price and empty texts,
// stands for a line whose item was not found.
struct ItemFacts {
    core::Currency cena1;
    QString barkod;
    QString proizvoditel;
    QString grupa_opis;
};

} // namespace

// Rows come out in the order of Qvlez2 and are read by row number, so the grid's cursor stays put.
// The item query reads dok2 as stored, so pending lines have to be saved and Qvlez2 refreshed
// before the call, or a new line may find no item facts. No open document gives an empty list.
std::vector<DeclarationLine> Dm1Goods::declarationLines()
{
    std::vector<DeclarationLine> out;
    if (!data::hasRows(Qvlez1) || !Qvlez2.isActive())
        return out;
    // The items of the document read once, by their keys.
    QHash<QString, ItemFacts> items;
    {
        auto rs = m_conn.query(data::Sql(
            "select p.citemno, p.cena1, p.barkod, c.fir_ime, g.grupa_opis from parts p"
            " left outer join firmi c on (c.cfirma=p.cproizv)"
            " left outer join grupaproizv g on (g.cgrp=p.cgrp)"
            " where p.citemno in (select citemno from dok2 where dokbroj1=?)",
            {text(Qvlez1, "dokbroj1")}));
        // The braces fill ItemFacts by position: the select's columns 1 to 4 must keep the order
        // of its fields.
        while (rs.next())
            items.insert(rs.text(0), {rs.amount(1), rs.text(2), rs.text(3), rs.text(4)});
    }
    const data::Dataset& lines = Qvlez2;
    auto column = [&lines](const char* name) { return F(lines, name)->index(); };
    const int itemno = column("itemno"), citemno = column("citemno"), opisItem = column("opis_item"),
              opis2 = column("opis2"), kol0 = column("kol0"), cena3 = column("cena3");
    for (int row = 0; row < lines.rowCount(); ++row) {
        DeclarationLine l;
        l.itemno = lines.valueAt(row, itemno).toString();
        l.opis_item = lines.valueAt(row, opisItem).toString();
        l.opis2 = lines.valueAt(row, opis2).toString();
        l.kol0 = lines.currencyAt(row, kol0);
        l.cena3 = lines.currencyAt(row, cena3);
        // A key that is missing from the hash yields empty facts, so the line is still delivered,
        // with cena1 zero.
        const ItemFacts item = items.value(lines.valueAt(row, citemno).toString());
        l.cena1 = item.cena1;
        l.barkod = item.barkod;
        l.proizvoditel = item.proizvoditel;
        l.grupa_opis = item.grupa_opis;
        out.push_back(std::move(l));
    }
    return out;
}

// Collects the positions from the open receipt's lines and hands them to Documents together with
// the receipt's book, client, year and warehouse. Saving comes first so that positions just typed
// are stored too. Returns the number of lines changed, 0 when there is nothing to spread.
qint64 Dm1Goods::spreadStoragePositions()
{
    if (!data::hasRows(Qvlez1) || !Qvlez2.isActive())
        return 0;
    saveOpenDocuments();
    std::vector<StoragePosition> positions;
    const data::Dataset& lines = Qvlez2;
    const int itemno = F(lines, "itemno")->index(), poz1 = F(lines, "poz1")->index(), poz2 = F(lines, "poz2")->index();
    for (int row = 0; row < lines.rowCount(); ++row) {
        StoragePosition p{lines.valueAt(row, itemno).toString(), lines.valueAt(row, poz1).toString().trimmed(),
                          lines.valueAt(row, poz2).toString().trimmed()};
        // A line counts once poz1 holds more than blanks; poz2 may be empty and goes along as it
        // is.
        if (!p.poz1.isEmpty() && !p.itemno.isEmpty())
            positions.push_back(std::move(p));
    }
    if (positions.empty())
        return 0;
    const qint64 changed =
        Documents(m_conn, documentRule(writer(), GuardedTab::Incoming, QString(), false))
            .fillStoragePositions(F(Qvlez1, "knig")->asInteger(), F(Qvlez1, "client")->asInteger(),
                                  F(Qvlez1, "godina")->asInteger(), text(Qvlez1, "mag"), positions);
    // The positions were written past this dataset, so it is read again to show them.
    Qvlez2.refresh();
    return changed;
}

} // namespace kovra::goods
