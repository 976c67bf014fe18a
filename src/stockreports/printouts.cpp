/*
 * Builds the finished reports of the stock reviews from datasets the caller has already opened.
 * Each public function takes the same path: it starts a fresh header row in the form's Mtemp,
 * posts it, loads the layout with the client's row bound, binds its own rows and variables, and
 * ends with prepare(). No figures are computed here; the rows are passed on as they come. The
 * aliases and variable names are the contract with the layout files, so a rename has to be made on
 * both sides.
 */
#include "stockreports/printouts.h"

#include "books/clientrow.h"
#include "books/partneroverviews.h"
#include "data/fields.h"
#include "ledger/reports/reps.h"
#include "report/dataset_source.h"
#include "report/datasource.h"
#include "report/layout.h"
#include "stockreports/cardprints.h"
#include "core/formats.h"

namespace kovra::stockreports {

namespace {

// The name does two jobs: it gives the file, so frxRcenovnik becomes
// stockreports/frxRcenovnik.xml, and it is handed to reps.prepare along with the title. Callers
// post their header row before coming here and bind their own rows afterwards.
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
    // The picture is not among the columns asked for above; it is added to the row here, before
    // the row is bound.
    client->set(QStringLiteral("logo"), books::clientPicture(conn, session, "logo"));
    rep.bind(QStringLiteral("clients"), client);
    return rep;
}

} // namespace

report::PreparedReport priceListReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                       data::Dataset& rows)
{
    reps.newHeaderRow();
    // An empty picture gives 0. It is the same picture that layout() puts into the client's row,
    // so the flag and the row agree.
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
    // The warehouse goes in as a report variable, while the period text travels in the header row.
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
    // One function serves lists that differ only in layout and alias, so the alias has to be the
    // name under which that layout addresses its rows.
    report::Report rep = layout(name, conn, session, reps);
    report::bindDataset(rep, alias, rows);
    return rep.prepare();
}

report::PreparedReport processingConfirmationReport(data::Connection& conn, const data::Session& session,
                                                    ledger::Tf_reps& reps, const QStringList& opis,
                                                    const FarmerFacts& farmer, data::Dataset& items)
{
    reps.newHeaderRow();
    // celarhivski, opis1 (total), opis2 (date), opis11 (period)
    const char* const names[] = {"celarhivski", "opis1", "opis2", "opis11"};
    // The texts are taken by position: the fourth goes to opis11, not to opis4. A shorter list
    // leaves the remaining fields unfilled and a fifth text is ignored. The 4 is the length of
    // names and must change with it.
    for (int i = 0; i < opis.size() && i < 4; ++i)
        data::F(reps.Mtemp, names[i])->setAsString(opis.at(i));
    reps.Mtemp.post();
    report::Report rep = layout("frxRzaobrabotka", conn, session, reps);
    // A second client row beside the one layout() binds as clients; this one also carries cl_edb
    // and upravitel.
    rep.bind(QStringLiteral("klient"),
             books::clientRow(conn, session, {QStringLiteral("cl_ime"), QStringLiteral("cl_adresa"),
                                              QStringLiteral("cl_mesto"), QStringLiteral("cl_edb"),
                                              QStringLiteral("upravitel")}));
    // The farmer's facts come as a plain struct, so a row is made by hand; the names set below are
    // the ones declared here. The year is the session's, not one of the farmer's facts.
    auto f = std::make_shared<report::ScratchRow>(QStringList{QStringLiteral("fir_ime"), QStringLiteral("fir_edb"),
                                                              QStringLiteral("fir_adresa"), QStringLiteral("fir_mesto"),
                                                              QStringLiteral("dogovor"), QStringLiteral("godina")});
    f->set(QStringLiteral("fir_ime"), farmer.fir_ime);
    f->set(QStringLiteral("fir_edb"), farmer.fir_edb);
    f->set(QStringLiteral("fir_adresa"), farmer.fir_adresa);
    f->set(QStringLiteral("fir_mesto"), farmer.fir_mesto);
    f->set(QStringLiteral("dogovor"), farmer.dogovor);
    f->set(QStringLiteral("godina"), session.godina);
    rep.bind(QStringLiteral("firma"), f);
    report::bindDataset(rep, QStringLiteral("stavki"), items);
    return rep.prepare();
}

report::PreparedReport partnerItemsReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                          const char* name, data::Dataset& rows, const QStringList& opis)
{
    reps.newHeaderRow();
    // With i = 0 the field is opis1 and with i = 3 it is opis4. Two texts leave opis3 and opis4
    // unfilled, and texts past the fourth are dropped.
    for (int i = 0; i < opis.size() && i < 4; ++i)
        reps.Mtemp.fieldByName(QStringLiteral("opis%1").arg(i + 1))->setAsString(opis.at(i));
    reps.Mtemp.post();
    report::Report rep = layout(name, conn, session, reps);
    report::bindDataset(rep, QStringLiteral("items"), rows);
    return rep.prepare();
}

report::PreparedReport tenderReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                    const data::Dataset& tender, data::Dataset& rows, data::Dataset& docs)
{
    reps.newHeaderRow();
    // The header row is posted without any text of its own; the tender's heading goes in through
    // the t_ variables below.
    reps.Mtemp.post();
    report::Report rep = periodListLayout(QStringLiteral("frxRTender"), conn, session, reps);
    auto str = [&tender](const char* n) { return data::text(tender, n); };
    auto money = [&tender](const char* n) { return core::formatFloat(QStringLiteral("#,##0.00"), data::amount(tender, n)); };
    // Without a tender row the date field is not read and the date stays invalid, which becomes an
    // empty text further down.
    const QDate date = data::hasRows(tender) ? data::F(tender, "data")->asDate() : QDate();
    rep.setVariable(QStringLiteral("t_orderno"), str("orderno"));
    rep.setVariable(QStringLiteral("t_data"), date.isValid() ? core::dateText(date) : QString());
    rep.setVariable(QStringLiteral("t_firma"), str("fir_ime"));
    rep.setVariable(QStringLiteral("t_zabeleska"), str("zabeleska"));
    // The amounts go in as finished text, not as numbers, so their format is decided here and not
    // in the layout.
    rep.setVariable(QStringLiteral("t_vrednost"), money("dolguva_m1"));
    rep.setVariable(QStringLiteral("t_isporacano"), money("pobaruva_m1"));
    report::bindDataset(rep, QStringLiteral("rows"), rows);
    report::bindDataset(rep, QStringLiteral("docs"), docs);
    return rep.prepare();
}

} // namespace kovra::stockreports
