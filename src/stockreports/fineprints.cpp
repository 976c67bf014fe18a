/*
 * Prints the stock lists in two stages. A shared helper writes the caller's header values into
 * reps.Mtemp and makes the layout, then each public function binds its datasets by name and
 * prepares the result. The datasets come already filled, as nothing here opens or filters them,
 * and every print writes its header through the same reps.Mtemp.
 */
#include "stockreports/fineprints.h"

#include "data/fields.h"
#include "ledger/reports/reps.h"
#include "report/dataset_source.h"
#include "stockreports/cardprints.h"

namespace kovra::stockreports {

namespace {

report::Report headed(const char* name, data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                      const FineListHeader& h)
{
    reps.newHeaderRow();
    data::F(reps.Mtemp, "opis1")->setAsString(h.opis1);
    data::F(reps.Mtemp, "opis2")->setAsString(h.opis2);
    data::F(reps.Mtemp, "ima")->setAsInteger(h.ima);
    // The row is complete and posted before the layout is made from reps.
    reps.Mtemp.post();
    report::Report rep = periodListLayout(QString::fromLatin1(name), conn, session, reps);
    // The warehouse travels as a report variable, not a Mtemp field, so it can be set only once
    // the report exists.
    rep.setVariable(QStringLiteral("magacin"), h.magacin);
    return rep;
}

} // namespace

report::PreparedReport colourSizeReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                        data::Dataset& items, data::Dataset& colours, bool analysis,
                                        const FineListHeader& header)
{
    report::Report rep = headed(analysis ? "frxRQvl_iz_cs2" : "frxRQvl_iz_cs", conn, session, reps, header);
    // The colour rows are passed whole beside the items; no selection by item happens here.
    report::bindDataset(rep, QStringLiteral("rows"), items);
    report::bindDataset(rep, QStringLiteral("boi"), colours);
    return rep.prepare();
}

report::PreparedReport serialListReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                        data::Dataset& rows, const FineListHeader& header)
{
    report::Report rep = headed("frxRsbVlezizlez", conn, session, reps, header);
    report::bindDataset(rep, QStringLiteral("rows"), rows);
    return rep.prepare();
}

report::PreparedReport lotListReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                     data::Dataset& rows, bool byLot, const FineListHeader& header)
{
    // byLot picks only the layout, so it must agree with how the rows were filled: a by-lot fill
    // has no group fields.
    report::Report rep = headed(byLot ? "frxRlot2" : "frxRVlezizl_lot", conn, session, reps, header);
    report::bindDataset(rep, QStringLiteral("rows"), rows);
    return rep.prepare();
}

report::PreparedReport lotOrdersReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                       data::Dataset& orders, const QString& lot, const QString& magacin)
{
    // Only the warehouse is set: opis1 and opis2 are written empty and ima as 0.
    FineListHeader h;
    h.magacin = magacin;
    report::Report rep = headed("frxRLotvoFA", conn, session, reps, h);
    rep.setVariable(QStringLiteral("lot"), lot);
    report::bindDataset(rep, QStringLiteral("orders"), orders);
    return rep.prepare();
}

} // namespace kovra::stockreports
