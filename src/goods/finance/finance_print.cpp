/*
 * Turns rows the caller has already fetched into prepared report pages. All the printouts pass
 * through one helper that loads the layout, binds the rows and sets the titles, and they differ
 * just in the layout and dataset names they give it. A layout finds its data by that name, so the
 * two must change together.
 */
#include "goods/finance/finance_print.h"

#include "report/dataset_source.h"
#include "report/datasource.h"
#include "report/layout.h"

namespace kovra::goods {

namespace {

report::Report layOut(const char* name, const char* dataset, const data::Dataset& rows, const FinancePrint& p)
{
    const QString layout = QString::fromLatin1(name);
    report::Report rep(report::Layout::load(report::Layout::filePath(QStringLiteral("goods/") + layout + QStringLiteral(".xml"))));
    report::bindDataset(rep, QString::fromLatin1(dataset), rows);
    // The two descriptions are bound as a one-row dataset, not as variables. The row is shared
    // because the report is returned and outlives this function.
    auto mtemp = std::make_shared<report::ScratchRow>(QStringList {QStringLiteral("opis1"), QStringLiteral("opis2")});
    mtemp->set(QStringLiteral("opis1"), p.opis1);
    mtemp->set(QStringLiteral("opis2"), p.opis2);
    rep.bind(QStringLiteral("Mtemp"), mtemp);
    rep.setVariable(QStringLiteral("klient"), p.klient);
    // An invalid date prints as blank; 5 March 2024 prints as 05.03.2024.
    rep.setVariable(QStringLiteral("datum"), p.datum.isValid() ? p.datum.toString(QStringLiteral("dd.MM.yyyy")) : QString());
    rep.setVariable(QStringLiteral("fir_ime"), p.fir_ime);
    rep.setVariable(QStringLiteral("fir_mesto"), p.fir_mesto);
    if (p.translator)
        rep.setTranslator(p.translator);
    return rep;
}

} // namespace

// Stops before prepare(), so the caller can export the filled report itself.
report::Report finCardReport(const data::Dataset& card, const FinancePrint& p)
{
    return layOut("frxRQfinkart", "kart", card, p);
}

report::PreparedReport printFinCard(const data::Dataset& card, const FinancePrint& p)
{
    return finCardReport(card, p).prepare();
}

report::PreparedReport printBalances(const data::Dataset& misp3, const FinancePrint& p)
{
    return layOut("frxRMisp3", "misp3", misp3, p).prepare();
}

report::PreparedReport printUnpaid(const data::Dataset& openItems, const FinancePrint& p)
{
    return layOut("frxRotv2", "otv", openItems, p).prepare();
}

report::PreparedReport printRegularAndCash(const data::Dataset& mftemp, const FinancePrint& p)
{
    return layOut("frxRfin_fg", "fg", mftemp, p).prepare();
}

report::PreparedReport printMaterials(const data::Dataset& matVi, const FinancePrint& p)
{
    return layOut("frxRQMag_vi", "mat", matVi, p).prepare();
}

} // namespace kovra::goods
