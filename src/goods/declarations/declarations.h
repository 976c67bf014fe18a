#pragma once
// Declarations and labels of the goods received: how many of each a line
// gets, which price a label shows, the print table Mdeklaracii filled from
// the receipt's lines, the layouts (reports/goods/) that print it, and the
// declaration workbook filled from its template. No dataset of the window
// is read here: Dm1Goods (dm1_goods_declarations.cpp) hands over the lines.

#include "core/currency.h"
#include "data/memtable.h"
#include "report/prepared.h"
#include "report/report.h"

#include <QString>

#include <optional>
#include <vector>

namespace kovra::data { class Dataset; }

namespace kovra::goods {

// One line of the receipt with what its item adds.
struct DeclarationLine {
    QString itemno;
    QString opis_item;
    QString opis2;             // the line's description as the lines grid shows it
    core::Currency kol0;
    core::Currency cena3;      // the line's retail price
    core::Currency cena1;      // the item's price
    QString barkod;            // the item's barcode
    QString proizvoditel;      // the item's producer
    QString grupa_opis;        // the item's product group
};

// Declarations of a line of `kol0` pieces with `percent` more:
// (1 + percent / 100) × kol0 to the nearest whole number, halves to even;
// none below zero.
qint64 declarationCount(core::Currency kol0, core::Currency percent);
// Labels of a line: one a piece, halves to even; none below zero.
qint64 labelCount(core::Currency kol0);

// The label sheets; each prints through its own layout.
enum class LabelFormat {
    Sheet5x10,        // "5 x 10"
    Sheet5x13,        // "5 x 13"
    Sheet5x13Barcode, // "5x13 +bc"
    Sheet5x13Import,  // "5 x 13 увоз"
    Ean128C,          // "EAN128C"
    Sheet5x13B,       // "5 x 13 B"
};
QString labelLayout(LabelFormat format);

// The price a label shows, none without one: with "Со цени" the line's
// retail price in a shop, else the item's price; "5x13 +bc" shows the
// item's price always. Whole numbers, halves to even.
std::optional<qint64> labelPrice(const DeclarationLine& line, bool withPrices, LabelFormat format, bool shop);

// Mdeklaracii: itemno, cena (whole number), opis_item, barkod, dobavuvac,
// proizvoditel.
class DeclarationTable : public data::MemTable {
public:
    DeclarationTable();
};

// "Печати": emptied, then declarationCount rows a line, each with the
// item, its name, its price and its producer.
void fillDeclarations(data::MemTable& table, const std::vector<DeclarationLine>& lines, core::Currency percent);
// "Декларации": emptied, then labelCount rows a line with the item, its
// name and barcode and, when labelPrice gives one, the price.
void fillLabels(data::MemTable& table, const std::vector<DeclarationLine>& lines, bool withPrices,
                LabelFormat format, bool shop);

// What the prints show besides the rows.
struct DeclarationPrint {
    QString klient;            // the client's name
    QString brand;             // Edit43, the print record's opis1
    report::Translator translator;
};
// The declarations of shoes (frxRdekl_obuvki) or textiles (frxRdekl_tex):
// `rows` (Mdeklaracii) as "deklaracii", the supplier as "firmi".
report::PreparedReport printDeclarations(bool shoes, const data::Dataset& rows, const data::Dataset& partner,
                                         const DeclarationPrint& p);
// A label sheet over `rows` as "deklaracii"; `prices` whether its rows
// carry prices.
report::PreparedReport printLabels(LabelFormat format, const data::Dataset& rows, bool prices,
                                   const DeclarationPrint& p);
// The same over any label layout: `layout` names it under the report
// folders with its subsystem ("goods/frxRQdekl_5x13").
report::PreparedReport printLabelSheet(const QString& layout, const data::Dataset& rows, bool prices,
                                       const DeclarationPrint& p);

// "dekl.xlsx": the template's first sheet from row 2, a row a line: the
// description and the barcode as text, the quantity, the item's price as a
// whole number, the supplier, the client and the product group; saved
// whole under `target`. A missing template is a core::FileError naming it,
// and nothing is written.
void writeDeclarationWorkbook(const QString& templatePath, const QString& target,
                              const std::vector<DeclarationLine>& lines, const QString& supplier,
                              const QString& client);

} // namespace kovra::goods
