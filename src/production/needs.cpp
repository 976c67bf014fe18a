/*
 * Turns datasets the production pages have already opened into an Excel workbook and print
 * reports. The needs report binds its query directly. The two calculation reports first copy rows
 * into memory sources, because their detail queries show only the rows of the current master row
 * and so must be read while the master is walked. Master and detail rows meet again through the
 * text column "kljuc", built from product and version on both sides. Nothing is written to the
 * database, but the cursors of the datasets passed in do move during a call.
 */
#include "production/needs.h"

#include "data/fields.h"
#include "data/query.h"
#include "production/dm1_production.h"
#include "report/datasource.h"
#include "report/dataset_source.h"
#include "report/layout.h"

#include <QSet>

#include <memory>

namespace kovra::production {

using core::Currency;
using data::Dataset;
using data::F;

namespace {

// The name is a file stem: "frxRQproizv6" loads production/frxRQproizv6.xml from the layout
// folder.
report::Report layout(const QString& name)
{
    return report::Report::fromFile(
        report::Layout::filePath(QStringLiteral("production/") + name + QStringLiteral(".xml")));
}

// Amounts become doubles only on their way to a cell or a report row. They are never stored again
// from here, so use this for output and not for further bookkeeping sums.
double printed(const Dataset& ds, const char* field) { return data::amount(ds, field).toDouble(); }

// A field the dataset may lack, as text.
QString optional(const Dataset& ds, const char* field)
{
    // findField yields a null pointer for an absent column, and that becomes an empty text the
    // caller can test.
    const data::Field* f = ds.findField(QLatin1String(field));
    return f ? f->asString() : QString();
}

// The row key a detail of inputs or outputs hangs on: a product and version.
QString productKey(const QString& itemno, const QString& verz) { return itemno + u'\x1f' + verz; }

// Every row of `master` in turn, its details following it (the controls are
// not held back: a held-back master leaves its details where they were);
// the row that was current is current again after.
template <class Visit>
void walk(Dataset& master, Visit visit)
{
    // A closed dataset counts as having no rows, so its report section stays empty.
    if (!master.isActive())
        return;
    // The position is kept as a row index, so the walk relies on the rows staying in the same
    // order until it ends.
    const int current = master.currentRow();
    for (master.first(); !master.eof(); master.next())
        visit(master);
    // The bounds test covers a dataset that had no current row. Going back also moves the details
    // back to the row the page was showing.
    if (current >= 0 && current < master.rowCount())
        master.setCurrentRow(current);
}

// The documents of the order list with their lines (Qproizv_isp following
// the list), the amount of each line its `side` (pobaruva_m1 for
// requisitions, dolguva_m1 for receipts).
std::shared_ptr<report::MemorySource> listedDocuments(Dm1ProductionReports& dm, data::Query& orderList, const char* side)
{
    // appendRow fills columns by position: the six head values come first, then nine line values.
    // A new column must be added at the same place in this list and in the rows below.
    auto rows = std::make_shared<report::MemorySource>(
        QStringList{"dokbroj1", "mag", "broj", "data", "nalog", "vkupno", "itemno", "opis_item", "itemno2", "verz", "lot",
                    "em", "kol0", "cena", "iznos"});
    // The lines query has to be open before the walk starts, so that it can follow each document.
    dm.openListLines();
    walk(orderList, [&](Dataset& doc) {
        // `side` is read twice: on the document it gives the total (vkupno), on a line that line's
        // amount (iznos). The head is repeated on every line, so a document without lines adds no
        // row at all.
        const QVariantList head{data::text(doc, "dokbroj1"), data::text(doc, "mag"), F(doc, "broj")->asLargeInt(),
                                F(doc, "data")->asDate(), data::text(doc, "nalog"), printed(doc, side)};
        data::eachRow(dm.Qproizv_isp, [&](Dataset& l) {
            QVariantList row = head;
            row << data::text(l, "itemno") << data::text(l, "opis_item") << data::text(l, "itemno2")
                << data::text(l, "verz") << data::text(l, "lot") << data::text(l, "em") << printed(l, "kol0")
                << printed(l, "cena_m1") << printed(l, side);
            rows->appendRow(row);
        });
    });
    return rows;
}

// Qproizv22's rows for each row of its master, once per product and version.
std::shared_ptr<report::MemorySource> followingLines(Dm1ProductionReports& dm, Dataset& master, const char* side)
{
    auto rows = std::make_shared<report::MemorySource>(QStringList{
        "kljuc", "dok_opis", "broj", "mag", "itemno", "opis_item", "opis", "lot", "em", "kol0", "norm", "cena", "iznos"});
    // Master rows with the same product and version share one set of details. With master rows
    // A/1, A/1, B/1 the details are read twice, once for A/1 and once for B/1. Without this test
    // A/1's details would stand twice under the same key and print double.
    QSet<QString> seen;
    walk(master, [&](Dataset& m) {
        // The separator inside the key keeps product "AB" version "1" apart from product "A"
        // version "B1".
        const QString key = productKey(data::text(m, "itemno"), data::text(m, "verz"));
        if (seen.contains(key))
            return;
        seen.insert(key);
        data::eachRow(dm.Qproizv22, [&](Dataset& l) {
            rows->appendRow({key, data::text(l, "dok_opis"), F(l, "broj")->asLargeInt(), data::text(l, "mag"),
                             data::text(l, "itemno"), data::text(l, "opis_item"), data::text(l, "opis"),
                             data::text(l, "lot"), data::text(l, "em"), printed(l, "kol0"), printed(l, "norm"),
                             printed(l, "cena_m1"), printed(l, side)});
        });
    });
    return rows;
}

} // namespace

// Builds the sheet from the rows the dataset currently shows, so a filter set on the page also
// limits the export. With no rows the workbook still has its title, order code and headings.
office::Workbook shortageWorkbook(Dataset& shortage, const QString& orderno,
                                  const std::function<QString(const QString&)>& translate)
{
    office::Workbook book;
    office::Sheet& sheet = book.sheet(1);
    // Sheet columns count from 1 and the arrays from 0, hence c - 1. Widths, headings and the
    // values written per row must keep the same seven-column order.
    const double widths[] = {15, 25, 8, 8, 12, 12, 12};
    for (int c = 1; c <= 7; ++c)
        sheet.setColumnWidth(c, widths[c - 1]);
    sheet.cell(1, 1) = translate(QStringLiteral("Материјал кој недостасува за налог"));
    sheet.cell(2, 1).setValue(orderno).setBold();
    const char* const headings[] = {"Артикал", "Име артикал", "Магацин", "ем", "Потребно", "Залиха", "Недостасува"};
    for (int c = 1; c <= 7; ++c)
        sheet.cell(4, c).setValue(translate(QString::fromUtf8(headings[c - 1]))).setBold();
    // Row 3 stays blank, headings stand in row 4 and data starts in row 5. The counter is captured
    // by reference, so three shortage rows fill rows 5 to 7.
    int r = 5;
    data::eachRow(shortage, [&](Dataset& row) {
        // Codes, names and units are text: "007" keeps its zeros.
        sheet.setValue(r, 1, data::text(row, "itemno2"));
        sheet.setValue(r, 2, data::text(row, "opis_item"));
        sheet.setValue(r, 3, data::text(row, "mag"));
        sheet.setValue(r, 4, data::text(row, "em"));
        // The three quantities are written as numbers, so the sheet can add them up.
        sheet.setValue(r, 5, printed(row, "potrebna"));
        sheet.setValue(r, 6, printed(row, "zaliha"));
        sheet.setValue(r, 7, printed(row, "nedostasuva"));
        ++r;
    });
    return book;
}

// The order code is only printed here and selects nothing: Qproizv6 must already be open for the
// same order, or the heading and the rows disagree.
report::Report needsReport(Dm1ProductionReports& dm, const QString& orderno)
{
    report::Report rep = layout(QStringLiteral("frxRQproizv6"));
    report::bindDataset(rep, QStringLiteral("Qproizv6"), dm.Qproizv6);
    rep.setVariable(QStringLiteral("nalog"), orderno);
    return rep;
}

report::Report receiptCalculationReport(Dm1ProductionReports& dm, data::Query& orderList, const QString& orderno)
{
    report::Report rep = layout(QStringLiteral("frxRQproizv22"));
    // Here the quantity comes before the unit, the other way round than in listedDocuments. The
    // values below follow this order.
    auto receipts = std::make_shared<report::MemorySource>(
        QStringList{"dokbroj1", "mag", "broj", "nalog", "data", "vkupno", "itemno", "opis_item", "itemno2", "verz", "lot",
                    "kol0", "em", "cena", "iznos", "sbroj", "kljuc"});
    data::eachRow(dm.Qproizv3b, [&](Dataset& l) {
        receipts->appendRow({data::text(l, "dokbroj1"), data::text(l, "mag"), F(l, "broj")->asLargeInt(),
                             data::text(l, "nalog"), F(l, "data")->asDate(), printed(l, "vkupno"), data::text(l, "itemno"),
                             data::text(l, "opis_item"), data::text(l, "itemno2"), data::text(l, "verz"),
                             data::text(l, "lot"), printed(l, "kol0"), data::text(l, "em"), printed(l, "cena_m1"),
                             printed(l, "dolguva_m1"), data::text(l, "sbroj"),
                             productKey(data::text(l, "itemno"), data::text(l, "verz"))});
    });
    rep.bind(QStringLiteral("Priemi"), receipts);
    // The receipts above come from Qproizv3b, while the materials are gathered by walking
    // Qproizv3a, the master of Qproizv22. Only the shared key joins them, so both must build it
    // through productKey.
    rep.bind(QStringLiteral("Vlez"), followingLines(dm, dm.Qproizv3a, "pobaruva_m1"));
    rep.bind(QStringLiteral("Dokumenti"), listedDocuments(dm, orderList, "pobaruva_m1"));
    rep.setVariable(QStringLiteral("nalog"), orderno);
    return rep;
}

report::Report issueCalculationReport(Dm1ProductionReports& dm, Dataset& header, Dataset& lines, data::Query& orderList,
                                      const QString& orderno)
{
    report::Report rep = layout(QStringLiteral("frxRQproizv23"));
    auto issued = std::make_shared<report::MemorySource>(QStringList{
        "mag", "broj", "data", "itemno", "opis", "verz", "lot", "kol0", "cena", "iznos", "kljuc"});
    // A requisition without rows gives number 0 and a null date, so its fields are not read from
    // an empty dataset.
    const QVariantList head{data::text(header, "mag"), data::hasRows(header) ? F(header, "broj")->asLargeInt() : 0,
                            data::hasRows(header) ? F(header, "data")->asDate() : QDate()};
    walk(lines, [&](Dataset& l) {
        QVariantList row = head;
        // The product name is preferred, and the line's own description is used when opis_item is
        // absent or empty.
        const QString name = optional(l, "opis_item");
        row << data::text(l, "itemno") << (name.isEmpty() ? data::text(l, "opis") : name) << data::text(l, "verz")
            << data::text(l, "lot") << printed(l, "kol0") << printed(l, "cena_m1") << printed(l, "pobaruva_m1")
            << productKey(data::text(l, "itemno"), data::text(l, "verz"));
        issued->appendRow(row);
    });
    rep.bind(QStringLiteral("Izlez"), issued);
    // Walks `lines` a second time, now for its details. The first walk has put the current row
    // back, so the page's position survives both.
    rep.bind(QStringLiteral("Izlezi"), followingLines(dm, lines, "dolguva_m1"));
    rep.bind(QStringLiteral("Dokumenti"), listedDocuments(dm, orderList, "dolguva_m1"));
    rep.setVariable(QStringLiteral("nalog"), orderno);
    return rep;
}

} // namespace kovra::production
