#pragma once
// Labels and declarations of the goods an issue hands out: one a piece of
// each line (goods/declarations/declarations.h counts and prints them).
// The small labels show the line's selling price with VAT, or the
// receiving shop's price on a transfer into a shop; the declarations show
// the receiving warehouse's price and the item's producer.

#include "data/memtable.h"
#include "goods/declarations/declarations.h"

#include <vector>

namespace kovra::data {
class Connection;
class Dataset;
} // namespace kovra::data

namespace kovra::sales {

// The lines of the issue `header` as the label tables take them: cena1 the
// line's cena02, cena3 its cena_m2, with the item's barcode and producer.
std::vector<goods::DeclarationLine> issueLabelLines(data::Connection& conn, const data::Dataset& header,
                                                    const data::Dataset& lines);
// Whether the issue goes into a shop (its receiving warehouse's code begins
// with "P"): its labels show the shop's price.
bool issueIntoShop(const data::Dataset& header);

// "5x13": `table` (Mdeklaracii) emptied, then a row a piece; with prices
// the label price above as a whole number.
void fillIssueLabels(data::MemTable& table, const std::vector<goods::DeclarationLine>& lines, bool withPrices,
                     bool intoShop);
// "Печати": a row a piece with the producer and the receiving price cena_m2
// as a whole number.
void fillIssueDeclarations(data::MemTable& table, std::vector<goods::DeclarationLine> lines);

// The label layouts: with "Увозник" the importer's sheet of this part, else
// the goods part's 5 x 13 sheet.
QString issueLabelLayout(bool importer);

} // namespace kovra::sales
