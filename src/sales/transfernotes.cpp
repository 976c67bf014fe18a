/*
 * Reads two kinds of transfer workbooks into plain lists and finds the candidate files in a
 * folder. Both readers first test two title cells and return an empty result with ofLayout false
 * when these differ, so a caller must look at ofLayout to tell a foreign workbook from an empty
 * one. Nothing is written here.
 */
#include "sales/transfernotes.h"

#include "core/errors.h"
#include "core/formats.h"
#include "core/text.h"
#include "goods/items/items.h"
#include "office/sheet_reader.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::sales {

using core::Currency;

namespace {

// The whole part, the fraction cut off (toward zero).
Currency wholePart(Currency v)
{
    // Integer division truncates: 99.95 gives 99 and -99.95 gives -99, where rounding would give
    // 100 and -100.
    return Currency::fromUnits(v.raw() / Currency::Scale);
}

QStringList filesOf(const QString& folder, const QStringList& patterns)
{
    QStringList out;
    // A folder that does not exist gives an empty list, not an error.
    const QDir dir(folder);
    for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase))
        out << dir.filePath(name);
    return out;
}

} // namespace

TransferSummary readTransferSummary(const QString& path)
{
    const office::SheetReader sheet = office::SheetReader::open(path);
    TransferSummary out;
    out.ofLayout = sheet.text(1, 1) == u"DOKRE" && sheet.text(1, 23) == u"PRODAZNA18";
    if (!out.ofLayout)
        return out;
    for (int row = 2; !sheet.text(row, 2).isEmpty(); ++row) {
        TransferRow r;
        r.row = row;
        r.data = sheet.date(row, 5);
        // One row without a date abandons the whole workbook, and the rows already read are lost
        // with it.
        if (!r.data.isValid())
            throw core::FileError(QStringLiteral("%1, ред %2, колона E: нема датум").arg(QFileInfo(path).fileName()).arg(row));
        r.faktura = sheet.text(row, 7);
        if (r.faktura.isEmpty())
            r.faktura = core::dateText(r.data).left(5);
        r.partner = sheet.text(row, 8);
        // The columns run backwards: `first` comes from the right-hand one of the pair.
        r.first = wholePart(sheet.amount(row, 23));
        r.second = wholePart(sheet.amount(row, 22));
        out.rows << r;
    }
    return out;
}

QList<TransferLine> transferLines(const TransferRow& r)
{
    QList<TransferLine> out;
    if (r.first != Currency())
        out.append({QStringLiteral("1"), r.first});
    if (r.second != Currency())
        out.append({QStringLiteral("2"), r.second});
    return out;
}

TransferItems readTransferItems(const QString& path)
{
    const office::SheetReader sheet = office::SheetReader::open(path);
    TransferItems out;
    out.ofLayout = sheet.text(1, 1) == u"Sifra robe" && sheet.text(1, 4) == u"ulaz";
    if (!out.ofLayout)
        return out;
    for (int row = 2; !sheet.text(row, 1).trimmed().isEmpty(); ++row) {
        TransferItem i;
        i.row = row;
        const QString code = sheet.text(row, 1).trimmed();
        i.itemno = goods::itemCodeKey(code);
        // The text starts with the converted code, not the code as it stands in the cell.
        i.opis = (i.itemno + u' ' + sheet.text(row, 2) + u' ' + sheet.text(row, 3)).trimmed();
        i.kol0 = -sheet.amount(row, 4);
        i.cena1 = sheet.amount(row, 9);
        out.items << i;
    }
    return out;
}

QStringList transferSummaryFiles(const QString& folder)
{
    return filesOf(folder, {QStringLiteral("*.xls"), QStringLiteral("*.xlsx")});
}

QStringList transferItemFiles(const QString& folder)
{
    // These names also match the summary's *.xlsx pattern, so one file can be in both lists.
    return filesOf(folder, {QStringLiteral("EXPORT_P_*.xlsx")});
}

} // namespace kovra::sales
