/*
 * Prepares a print of the invoice book from the book's own dataset. A layout name is picked from
 * the layout option and the book kind; the report is then loaded from the XML of that name, given
 * a one-row title record and the dataset, and prepared.
 */
#include "books/kvif_reports.h"

#include "books/kvif_data.h"
#include "report/dataset_source.h"
#include "report/datasource.h"
#include "report/layout.h"
#include "report/report.h"

namespace kovra::books {

QString kvifLayoutName(bool classic, const QString& vid_knig)
{
    const bool vat = kvifVatLayout(vid_knig);
    // The VAT kind takes the odd numbers, so a classic print of another kind gives frxRQkvif_dok4
    // and an extended one frxRQkvif_dok2.
    return QStringLiteral("frxRQkvif_dok%1").arg(classic ? (vat ? 3 : 4) : (vat ? 1 : 2));
}

report::PreparedReport kvifReport(Dm6Kvif& dm, const QString& layout, const KvifPrintHeader& h,
                                  ObjectTranslator translator)
{
    using report::Report;
    Report rep = Report::fromFile(report::Layout::filePath(QStringLiteral("books/") + layout + QStringLiteral(".xml")));
    auto header = std::make_shared<report::ScratchRow>();
    header->set(QStringLiteral("opis1"), h.client);
    header->set(QStringLiteral("mesto"), h.place);
    header->set(QStringLiteral("godina"), QString::number(h.godina));
    header->set(QStringLiteral("opis2"), h.opis2);
    header->set(QStringLiteral("opis3"), h.opis3);
    header->set(QStringLiteral("kniga"), h.kniga);
    rep.bind(QStringLiteral("Mtemp"), header);
    report::bindDataset(rep, dm.Qkvif_dok.name(), dm.Qkvif_dok);
    // The translator defaults to empty, and then none is set.
    if (translator)
        rep.setTranslator(translator);
    return rep.prepare();
}

} // namespace kovra::books
