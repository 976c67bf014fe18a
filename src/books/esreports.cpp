/*
 * Fills the two printed overviews of the book: the public functions open their dataset in the data
 * module, and fill binds it to a layout and prepares the pages. The dataset has to be open before
 * fill is called.
 */
#include "books/esreports.h"

#include "books/dm6_books.h"
#include "report/dataset_source.h"
#include "report/datasource.h"
#include "report/layout.h"
#include "report/report.h"

namespace kovra::books {

using report::Report;

namespace {

// The layout is found by name among the books layouts. The two heading texts travel in a one-row
// source, Mtemp, beside the lines, and must be bound before prepare runs.
report::PreparedReport fill(const QString& name, data::Dataset& lines, const QString& opis1, const QString& opis2,
                            const ObjectTranslator& translator)
{
    Report rep = Report::fromFile(report::Layout::filePath(QStringLiteral("books/") + name + QStringLiteral(".xml")));
    auto header = std::make_shared<report::ScratchRow>();
    header->set(QStringLiteral("opis1"), opis1);
    header->set(QStringLiteral("opis2"), opis2);
    rep.bind(QStringLiteral("Mtemp"), header);
    report::bindDataset(rep, lines.name(), lines);
    if (translator)
        rep.setTranslator(translator);
    return rep.prepare();
}

} // namespace

report::PreparedReport kart1Report(Dm6Books& dm, const QString& opis1, const QString& opis2,
                                   ObjectTranslator translator)
{
    dm.openKart1();
    return fill(QStringLiteral("frxRQes_kart1"), dm.Qes_kart1, opis1, opis2, translator);
}

report::PreparedReport analiza3Report(Dm6Books& dm, const QString& opis1, ObjectTranslator translator)
{
    dm.openAnaliza3();
    return fill(QStringLiteral("frxRQes_analiza3"), dm.Qes_analiza3, opis1, QString(), translator);
}

} // namespace kovra::books
