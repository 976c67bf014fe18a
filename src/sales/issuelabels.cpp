/*
 * Prepares the rows for the labels and declarations of an issue and passes them to the goods
 * part's table fillers. issueLabelLines joins the line dataset with barcodes and producers from
 * the database, and its result feeds either fillIssueLabels or fillIssueDeclarations. Both selling
 * and receiving price travel with each row, because the choice between them is made only when a
 * table is filled.
 */
#include "sales/issuelabels.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/fields.h"
#include "data/sql.h"

#include <QHash>

namespace kovra::sales {

using data::F;

std::vector<goods::DeclarationLine> issueLabelLines(data::Connection& conn, const data::Dataset& header,
                                                    const data::Dataset& lines)
{
    std::vector<goods::DeclarationLine> out;
    if (!data::hasRows(header) || !lines.isActive())
        return out;
    struct Item {
        QString barkod, proizvoditel;
    };
    QHash<QString, Item> items;
    // One query covers all items of the issue instead of one lookup a line. It goes by the lines
    // stored in dok2, while the rows below come from the dataset, so an item not yet stored under
    // this document gets no barcode or producer.
    auto rs = conn.query(data::Sql("select p.citemno, p.barkod, c.fir_ime from parts p"
                                   " left outer join firmi c on (c.cfirma=p.cproizv)"
                                   " where p.citemno in (select citemno from dok2 where dokbroj1=?)",
                                   {data::text(header, "dokbroj1")}));
    while (rs.next())
        items.insert(rs.text(0), {rs.text(1), rs.text(2)});
    // Columns are looked up once, before the loop; the dataset must have all six.
    auto column = [&lines](const char* name) { return F(lines, name)->index(); };
    const int itemno = column("itemno"), citemno = column("citemno"), opisItem = column("opis_item"),
              kol0 = column("kol0"), cena02 = column("cena02"), cenaM2 = column("cena_m2");
    for (int row = 0; row < lines.rowCount(); ++row) {
        goods::DeclarationLine l;
        l.itemno = lines.valueAt(row, itemno).toString();
        l.opis_item = lines.valueAt(row, opisItem).toString();
        l.kol0 = lines.currencyAt(row, kol0);
        l.cena1 = lines.currencyAt(row, cena02);
        l.cena3 = lines.currencyAt(row, cenaM2);
        // An item not in the map yields empty texts, and the line is still kept.
        const Item item = items.value(lines.valueAt(row, citemno).toString());
        l.barkod = item.barkod;
        l.proizvoditel = item.proizvoditel;
        out.push_back(std::move(l));
    }
    return out;
}

bool issueIntoShop(const data::Dataset& header)
{
    return data::hasRows(header) && data::text(header, "mag2").startsWith(u'P');
}

void fillIssueLabels(data::MemTable& table, const std::vector<goods::DeclarationLine>& lines, bool withPrices,
                     bool intoShop)
{
    goods::fillLabels(table, lines, withPrices, goods::LabelFormat::Sheet5x13, intoShop);
}

void fillIssueDeclarations(data::MemTable& table, std::vector<goods::DeclarationLine> lines)
{
    // The declarations take their price from cena1, so the receiving price is moved there. The
    // list is a copy, and the caller's can still be used for labels.
    for (goods::DeclarationLine& l : lines)
        l.cena1 = l.cena3;
    goods::fillDeclarations(table, lines, core::Currency());
}

QString issueLabelLayout(bool importer)
{
    return importer ? QStringLiteral("sales/frxRQdekl5x13ct") : QStringLiteral("goods/frxRQdekl_5x13");
}

} // namespace kovra::sales
