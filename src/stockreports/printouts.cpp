#include "stockreports/printouts.h"

#include "books/clientrow.h"
#include "books/partneroverviews.h"
#include "data/fields.h"
#include "ledger/reports/reps.h"
#include "report/dataset_source.h"
#include "report/layout.h"

namespace kovra::stockreports {

namespace {

report::Report layout(const char* name, data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps)
{
    const QString file = QString::fromLatin1(name);
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("stockreports/") + file
                                                                           + QStringLiteral(".xml")));
    ledger::ReportTitle title;
    title.godina = session.godina;
    reps.prepare(rep, file, title);
    auto client = books::clientRow(conn, session, {QStringLiteral("cl_ime"), QStringLiteral("cl_adresa"),
                                                   QStringLiteral("cl_mesto"), QStringLiteral("dataprint")});
    client->set(QStringLiteral("logo"), books::clientPicture(conn, session, "logo"));
    rep.bind(QStringLiteral("clients"), client);
    return rep;
}

} // namespace

report::PreparedReport priceListReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                       data::Dataset& rows)
{
    reps.newHeaderRow();
    data::F(reps.Mtemp, "ima")->setAsInteger(books::clientPicture(conn, session, "logo").isEmpty() ? 0 : 1);
    reps.Mtemp.post();
    report::Report rep = layout("frxRcenovnik", conn, session, reps);
    report::bindDataset(rep, QStringLiteral("cenovnik"), rows);
    return rep.prepare();
}

report::PreparedReport financialListingReport(data::Connection& conn, const data::Session& session,
                                              ledger::Tf_reps& reps, data::Dataset& rows, const QString& opis1,
                                              const QString& magacin)
{
    reps.newHeaderRow();
    data::F(reps.Mtemp, "opis1")->setAsString(opis1);
    reps.Mtemp.post();
    report::Report rep = layout("frxRQvlezizlez_fin", conn, session, reps);
    rep.setVariable(QStringLiteral("magacin"), magacin);
    report::bindDataset(rep, QStringLiteral("fin"), rows);
    return rep.prepare();
}

report::PreparedReport analysisListReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                          const char* name, const QString& alias, data::Dataset& rows,
                                          const QString& opis1)
{
    reps.newHeaderRow();
    data::F(reps.Mtemp, "opis1")->setAsString(opis1);
    reps.Mtemp.post();
    report::Report rep = layout(name, conn, session, reps);
    report::bindDataset(rep, alias, rows);
    return rep.prepare();
}

report::PreparedReport partnerItemsReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                          const char* name, data::Dataset& rows, const QStringList& opis)
{
    reps.newHeaderRow();
    for (int i = 0; i < opis.size() && i < 4; ++i)
        reps.Mtemp.fieldByName(QStringLiteral("opis%1").arg(i + 1))->setAsString(opis.at(i));
    reps.Mtemp.post();
    report::Report rep = layout(name, conn, session, reps);
    report::bindDataset(rep, QStringLiteral("items"), rows);
    return rep.prepare();
}

} // namespace kovra::stockreports
