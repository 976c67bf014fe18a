/*
 * Fills two printed forms, the retail calculation and the waste forms, from report layouts. Both
 * end in one helper that binds the receipt header, the partner and a single row of prepared texts
 * to the layout, then prepares the report. The texts are worked out beforehand: the calculation's
 * title by document kind, the waste record from the receipt's lines and from the collector's
 * details. The two steps that fill the waste record write separate fields, so their order does not
 * matter, but both must run before printing.
 */
#include "goods/exports/forms.h"

#include "core/formats.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/fields.h"
#include "data/session.h"
#include "data/sql.h"
#include "report/dataset_source.h"
#include "report/datasource.h"
#include "report/layout.h"


namespace kovra::goods {

namespace {

report::Report load(const QString& layout)
{
    // The layout is named without folder or extension: "frxRkalk1" becomes goods/frxRkalk1.xml.
    return report::Report::fromFile(report::Layout::filePath(QStringLiteral("goods/") + layout + QStringLiteral(".xml")));
}

report::PreparedReport fill(const QString& layout, const data::Dataset& header, const data::Dataset& partner,
                            std::shared_ptr<report::ScratchRow> mtemp, const QString& klient,
                            const report::Translator& translator)
{
    report::Report rep = load(layout);
    // The layout finds its data by the names bound here, so a name changed on one side must change
    // on the other. Binding, variable and translator all have to be in place before prepare()
    // builds the pages.
    report::bindDataset(rep, QStringLiteral("vlez1"), header);
    report::bindDataset(rep, QStringLiteral("firmi"), partner);
    rep.bind(QStringLiteral("Mtemp"), std::move(mtemp));
    rep.setVariable(QStringLiteral("klient"), klient);
    if (translator)
        rep.setTranslator(translator);
    return rep.prepare();
}

} // namespace

CalculationTitle calculationTitle(const QString& dok, const QString& dokOpis, const QString& cbroj, int nplt)
{
    // Kind "povd" prints its own description and cbroj and no fixed title. Other kinds print nplt
    // as the number: 7 gives an empty first text, "7", and the retail title.
    if (dok == u"povd")
        return {dokOpis, cbroj, {}};
    return {{}, QString::number(nplt), QStringLiteral("Калкулација - ТРГОВИЈА НА МАЛО")};
}

report::PreparedReport printCalculation(const data::Dataset& header, const data::Dataset& partner,
                                        const CalculationTitle& title, const QString& klient,
                                        const report::Translator& translator)
{
    auto mtemp = std::make_shared<report::ScratchRow>(
        QStringList{QStringLiteral("opis1"), QStringLiteral("opis2"), QStringLiteral("opis4")});
    mtemp->set(QStringLiteral("opis1"), title.opis1);
    mtemp->set(QStringLiteral("opis2"), title.opis2);
    mtemp->set(QStringLiteral("opis4"), title.opis4);
    return fill(QStringLiteral("frxRkalk1"), header, partner, mtemp, klient, translator);
}

std::vector<WasteLine> wasteLines(data::Dataset& lines)
{
    std::vector<WasteLine> out;
    // A dataset that is not open gives no lines, which describeWaste turns into empty texts.
    if (!lines.isActive())
        return out;
    // Looks the field up at each call, so it reads the row eachRow has currently moved to.
    auto f = [&lines](const char* name) { return lines.fieldByName(QLatin1String(name)); };
    data::eachRow(lines, [&](data::Dataset&) {
        out.push_back({f("itemno")->asString(), f("opis2")->asString(), f("em")->asString(), f("iso")->asString(),
                       f("kol0")->asCurrency()});
    });
    return out;
}

void describeWaste(WasteRecord& record, const std::vector<WasteLine>& lines)
{
    // Cleared first, so a record used before keeps nothing when there are no lines.
    record.opis5.clear();
    record.bigopis1.clear();
    record.opis6.clear();
    if (lines.empty())
        return;
    core::Currency total;
    for (const WasteLine& l : lines)
        total += l.kol0;
    // The quantity is the sum over all lines, shown without decimals in bold and followed by the
    // first line's unit: 1200 and 300 print as 1500 with that em.
    record.opis5 = QStringLiteral("<b>") + core::formatFloat(QStringLiteral("#,##0"), total) + QStringLiteral("</b> ")
                   + lines.front().em;
    // The first line's description goes in whole; those appended below are cut to 36 characters.
    record.bigopis1 = lines.front().opis2;
    record.opis6 = lines.front().iso;
    for (size_t i = 1; i < lines.size(); ++i) {
        // Compares with the line directly before, so items A, A, B are described as A, B, while
        // the total above has counted all three.
        if (lines[i].itemno == lines[i - 1].itemno)
            continue;
        record.bigopis1 += QStringLiteral(", ") + lines[i].opis2.left(36);
        record.opis6 += QStringLiteral(", ") + lines[i].iso;
    }
}

void wasteCollector(WasteRecord& record, data::Connection& conn, const data::Session& session, int kasa2)
{
    // A kasa2 of zero or less means the client itself is the collector; a positive one is a
    // partner number, which the session turns into the cfirma key. Both selects must give their
    // six columns in the same order, as they are read by position below.
    const data::Sql statement =
        kasa2 <= 0 ? data::Sql("select cl_ime, email, cl_adresa, cl_mesto, dozvola, cl_tel1 from clients"
                               " where (knig=?) and (client=?)",
                               {session.knig, session.client})
                   : data::Sql("select fir_ime, email, fir_adresa, fir_mesto, dogovor, fir_tel1 from firmi where cfirma=?",
                               {session.cfirma(kasa2)});
    QString v[6];
    auto rs = conn.query(statement);
    if (rs.next())
        for (int i = 0; i < 6; ++i)
            v[i] = rs.text(i);
    record.opis11 = v[0];
    record.opis3 = v[1];
    // The town is used twice: after the address here and alone in opis7.
    record.opis1 = v[2] + QStringLiteral(", ") + v[3];
    record.opis12 = v[4];
    record.opis4 = v[5];
    record.opis7 = v[3];
}

report::PreparedReport printWasteForms(const data::Dataset& header, const data::Dataset& partner,
                                       const WasteRecord& record, const QString& klient,
                                       const report::Translator& translator)
{
    // The one list of the form's texts: the names create the row's columns and then address them,
    // so a new text needs one entry here. The pointers lead into the caller's record, which
    // outlives this call.
    const std::pair<const char*, const QString*> fields[] = {
        {"opis5", &record.opis5},   {"bigopis1", &record.bigopis1}, {"opis6", &record.opis6},
        {"opis11", &record.opis11}, {"opis3", &record.opis3},       {"opis1", &record.opis1},
        {"opis12", &record.opis12}, {"opis4", &record.opis4},       {"opis7", &record.opis7},
    };
    // Gathered first because the scratch row takes its column names when it is constructed.
    QStringList names;
    for (const auto& [name, value] : fields)
        names << QLatin1String(name);
    auto mtemp = std::make_shared<report::ScratchRow>(names);
    for (const auto& [name, value] : fields)
        mtemp->set(QLatin1String(name), *value);
    return fill(QStringLiteral("frxRotpTransp2"), header, partner, mtemp, klient, translator);
}

} // namespace kovra::goods
