/*
 * Turns goods lines into printed declarations, labels and a declarations workbook. For printing,
 * one table row stands for one printed piece: fillDeclarations and fillLabels repeat a line as
 * often as its quantity asks, and the print functions then bind those rows to a report layout. The
 * workbook takes the lines directly and writes one row for each, with the quantity as a number.
 */
#include "goods/declarations/declarations.h"

#include "core/errors.h"
#include "data/fields.h"
#include "data/schema.h"
#include "office/workbook_template.h"
#include "report/dataset_source.h"
#include "report/datasource.h"
#include "report/layout.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kovra::goods {

using core::Currency;
using data::F;
using data::FieldType;

namespace {

// An exact ratio to the nearest whole number, halves to even; b > 0.
qint64 roundedQuotient(__int128 a, __int128 b)
{
    __int128 q = a / b;
    __int128 r = a % b;
    // C++ division cuts toward zero, so a negative numerator leaves a negative remainder. This
    // step turns it into a floor: -7 / 2 goes from q = -3, r = -1 to q = -4, r = 1.
    if (r < 0) {
        r += b;
        --q;
    }
    // Only a remainder over half, or exactly half beside an odd quotient, rounds up: 5 / 2 stays
    // 2, while 7 / 2 becomes 4.
    if (2 * r > b || (2 * r == b && (q & 1) != 0))
        ++q;
    return qint64(q);
}

// Adds the extension, so callers pass the folder and name only.
report::Report load(const QString& layout)
{
    return report::Report::fromFile(report::Layout::filePath(layout + QStringLiteral(".xml")));
}

// Has to run before prepare, so that the variable and the translator are in place when the report
// is built.
void finish(report::Report& rep, const DeclarationPrint& p)
{
    rep.setVariable(QStringLiteral("klient"), p.klient);
    if (p.translator)
        rep.setTranslator(p.translator);
}

// Leaves the new row open: the caller sets its remaining fields and must post it.
void newRow(data::MemTable& table, const DeclarationLine& line)
{
    table.append();
    F(table, "itemno")->setAsString(line.itemno);
    F(table, "opis_item")->setAsString(line.opis_item);
}

} // namespace

// Adds the percentage of spares to the quantity and rounds once, in 128-bit integers so that the
// product has room. For 12 pieces and 5 percent: 1050000 * 120000 / 10¹⁰ = 12.6, which gives 13. A
// negative result counts as none.
qint64 declarationCount(Currency kol0, Currency percent)
{
    // (1 + p / 100) × q = (100·10⁴ + p·10⁴) × q·10⁴ / 10¹⁰, exactly.
    const __int128 numerator = (__int128(100) * Currency::Scale + percent.raw()) * kol0.raw();
    return std::max<qint64>(0, roundedQuotient(numerator, __int128(100) * Currency::Scale * Currency::Scale));
}

// Labels get no extra percentage, and a negative quantity prints none.
qint64 labelCount(Currency kol0)
{
    return std::max<qint64>(0, kol0.roundToUnits());
}

// Gives the name without its folder, which printLabels adds. The names do not follow the enum's,
// so each new format needs its own case; a value without one gives an empty name.
QString labelLayout(LabelFormat format)
{
    switch (format) {
    case LabelFormat::Sheet5x10:
        return QStringLiteral("frxRQdekl_5x10");
    case LabelFormat::Sheet5x13:
        return QStringLiteral("frxRQdekl_5x13");
    case LabelFormat::Sheet5x13Barcode:
        return QStringLiteral("frxRQdekl_5x13bc");
    case LabelFormat::Sheet5x13Import:
        return QStringLiteral("frxRQdekl5x13c");
    case LabelFormat::Ean128C:
        return QStringLiteral("frxRQdekl_5x13bc2");
    case LabelFormat::Sheet5x13B:
        return QStringLiteral("frxRQdekl_5x13a");
    }
    return {};
}

std::optional<qint64> labelPrice(const DeclarationLine& line, bool withPrices, LabelFormat format, bool shop)
{
    // Tested first because this sheet carries cena1 even when prices are switched off or the
    // caller is a shop.
    if (format == LabelFormat::Sheet5x13Barcode)
        return line.cena1.roundToUnits();
    // No value means no price, which is different from a price of 0.
    if (!withPrices)
        return std::nullopt;
    return (shop ? line.cena3 : line.cena1).roundToUnits();
}

// One table serves both fills: fillDeclarations leaves barkod unset, and fillLabels leaves
// proizvoditel unset.
DeclarationTable::DeclarationTable()
{
    setObjectName(QStringLiteral("Mdeklaracii"));
    addFieldDef(QStringLiteral("itemno"), FieldType::String, 20);
    addFieldDef(QStringLiteral("cena"), FieldType::LargeInt);
    addFieldDef(QStringLiteral("opis_item"), FieldType::String, 120);
    addFieldDef(QStringLiteral("barkod"), FieldType::String, 20);
    addFieldDef(QStringLiteral("dobavuvac"), FieldType::String, 80);
    addFieldDef(QStringLiteral("proizvoditel"), FieldType::String, 25);
    createTable();
}

void fillDeclarations(data::MemTable& table, const std::vector<DeclarationLine>& lines, Currency percent)
{
    // Emptied first, so filling again replaces the earlier rows instead of adding to them.
    table.emptyTable();
    table.disableControls();
    // The count is worked out once for each line, and a count of 0 skips the line altogether.
    for (const DeclarationLine& line : lines)
        for (qint64 n = declarationCount(line.kol0, percent); n > 0; --n) {
            newRow(table, line);
            F(table, "cena")->setAsLargeInt(line.cena1.roundToUnits());
            F(table, "proizvoditel")->setAsString(line.proizvoditel);
            table.post();
        }
    table.enableControls();
    table.first();
}

void fillLabels(data::MemTable& table, const std::vector<DeclarationLine>& lines, bool withPrices,
                LabelFormat format, bool shop)
{
    table.emptyTable();
    table.disableControls();
    for (const DeclarationLine& line : lines) {
        // The price is the same for all copies of a line, so it is settled before the copies are
        // written.
        const std::optional<qint64> price = labelPrice(line, withPrices, format, shop);
        for (qint64 n = labelCount(line.kol0); n > 0; --n) {
            newRow(table, line);
            F(table, "barkod")->setAsString(line.barkod);
            // Without a price the field stays unset, so no 0 is stored in its place.
            if (price)
                F(table, "cena")->setAsLargeInt(*price);
            table.post();
        }
    }
    table.enableControls();
    table.first();
}

report::PreparedReport printDeclarations(bool shoes, const data::Dataset& rows, const data::Dataset& partner,
                                         const DeclarationPrint& p)
{
    report::Report rep = load(shoes ? QStringLiteral("goods/frxRdekl_obuvki") : QStringLiteral("goods/frxRdekl_tex"));
    report::bindDataset(rep, QStringLiteral("deklaracii"), rows);
    report::bindDataset(rep, QStringLiteral("firmi"), partner);
    // The brand belongs to no dataset, so a one-field row carries it to the layout under the name
    // Mtemp.
    auto mtemp = std::make_shared<report::ScratchRow>(QStringList{QStringLiteral("opis1")});
    mtemp->set(QStringLiteral("opis1"), p.brand);
    rep.bind(QStringLiteral("Mtemp"), mtemp);
    finish(rep, p);
    return rep.prepare();
}

report::PreparedReport printLabels(LabelFormat format, const data::Dataset& rows, bool prices,
                                   const DeclarationPrint& p)
{
    return printLabelSheet(QStringLiteral("goods/") + labelLayout(format), rows, prices, p);
}

report::PreparedReport printLabelSheet(const QString& layout, const data::Dataset& rows, bool prices,
                                       const DeclarationPrint& p)
{
    report::Report rep = load(layout);
    report::bindDataset(rep, QStringLiteral("deklaracii"), rows);
    // The switch is passed separately and not derived from the rows, so callers should keep it in
    // step with the withPrices they gave fillLabels.
    rep.setVariable(QStringLiteral("soceni"), prices ? 1 : 0);
    finish(rep, p);
    return rep.prepare();
}

void writeDeclarationWorkbook(const QString& templatePath, const QString& target,
                              const std::vector<DeclarationLine>& lines, const QString& supplier,
                              const QString& client)
{
    // Checked before opening, so a missing template is reported with its path and no target is
    // written.
    if (!QFileInfo(templatePath).isFile())
        throw core::FileError(QStringLiteral("Не постои шаблонот за декларации"), templatePath);
    office::WorkbookTemplate wb = office::WorkbookTemplate::open(templatePath);
    const QString sheet = wb.sheetNames().value(0);
    // Row 1 stays as the template has it; the lines start below it.
    int row = 2;
    for (const DeclarationLine& line : lines) {
        // A leading apostrophe is the spreadsheet convention for text, meant here for the
        // description and the barcode, which may consist of digits only.
        wb.setValue(sheet, row, 1, QStringLiteral("'") + line.opis2);
        wb.setValue(sheet, row, 2, QStringLiteral("'") + line.barkod);
        wb.setValue(sheet, row, 3, line.kol0.toDouble());
        wb.setValue(sheet, row, 4, line.cena1.roundToUnits());
        wb.setValue(sheet, row, 5, supplier);
        wb.setValue(sheet, row, 6, client);
        wb.setValue(sheet, row, 7, line.grupa_opis);
        ++row;
    }
    // Saved under the target name after all rows are set. With no lines the result is the
    // template's content alone.
    wb.saveAs(target);
}

} // namespace kovra::goods
