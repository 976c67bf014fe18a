/*
 * Fills the buy-off print layouts and returns them prepared. Both entry points load an XML layout,
 * bind their datasets under fixed names, let finish add the texts and colours, and prepare last,
 * once everything is bound. The names are the link to the layout files, so renaming one here means
 * changing the layouts too.
 */
#include "goods/buyoff/buyoff_print.h"

#include "data/fields.h"
#include "report/dataset_source.h"
#include "report/datasource.h"
#include "report/layout.h"


namespace kovra::goods {

namespace {

report::Report load(const QString& layout)
{
    return report::Report::fromFile(report::Layout::filePath(QStringLiteral("goods/") + layout + QStringLiteral(".xml")));
}

// The texts and colours go in as a one-row dataset, so a layout reads them like any other field. A
// new field needs both a column name in the list and a set call.
void finish(report::Report& rep, const BuyOffPrint& p)
{
    auto mtemp = std::make_shared<report::ScratchRow>(
        QStringList{QStringLiteral("opis1"), QStringLiteral("opis2"), QStringLiteral("color1"), QStringLiteral("color2")});
    mtemp->set(QStringLiteral("opis1"), p.opis1);
    mtemp->set(QStringLiteral("opis2"), p.opis2);
    mtemp->set(QStringLiteral("color1"), p.color1);
    mtemp->set(QStringLiteral("color2"), p.color2);
    rep.bind(QStringLiteral("Mtemp"), mtemp);
    rep.setVariable(QStringLiteral("klient"), p.klient);
    if (p.translator)
        rep.setTranslator(p.translator);
}

} // namespace

// A closed dataset gives an empty text. Each line adds its own separator, so the result ends with
// one: "apples, pears, ".
QString buyOffGoodsText(data::Dataset& lines)
{
    QString out;
    if (!lines.isActive())
        return out;
    data::eachRow(lines, [&](data::Dataset&) { out += lines.fieldByName(QStringLiteral("opis2"))->asString() + QStringLiteral(", "); });
    return out;
}

report::PreparedReport printBuyOffNote(const QString& layout, const data::Dataset& header, const data::Dataset& lines,
                                       const data::Dataset& partner, const BuyOffPrint& p)
{
    report::Report rep = load(layout);
    report::bindDataset(rep, QStringLiteral("vlez1"), header);
    report::bindDataset(rep, QStringLiteral("vlez2"), lines);
    report::bindDataset(rep, QStringLiteral("firmi"), partner);
    finish(rep, p);
    return rep.prepare();
}

report::PreparedReport printBuyOffPeriod(const QString& layout, const data::Dataset& rows, const BuyOffPrint& p)
{
    report::Report rep = load(layout);
    report::bindDataset(rep, QStringLiteral("otkup"), rows);
    finish(rep, p);
    return rep.prepare();
}

} // namespace kovra::goods
