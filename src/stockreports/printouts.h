#pragma once
// The printed stock reviews: the price list and the financial in/out
// listing of a warehouse, on their layouts in reports/stockreports, with the
// report form's header row (Mtemp) and the client's row.

#include "data/session.h"
#include "report/prepared.h"

#include <QString>
#include <QStringList>

namespace kovra::data {
class Connection;
class Dataset;
} // namespace kovra::data
namespace kovra::ledger { class Tf_reps; }

namespace kovra::stockreports {

// The price list of `rows` (the stock-list table filled by the price list);
// the header row's ima is 1 when the client's logo names a file there is.
report::PreparedReport priceListReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                       data::Dataset& rows);

// The financial listing `rows` of warehouse `magacin` (code and name) for
// the period text `opis1`.
report::PreparedReport financialListingReport(data::Connection& conn, const data::Session& session,
                                              ledger::Tf_reps& reps, data::Dataset& rows, const QString& opis1,
                                              const QString& magacin);

// A list of the analysis tab: the layout `name` over `rows` (bound as
// `alias`) with the header line `opis1`.
report::PreparedReport analysisListReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                          const char* name, const QString& alias, data::Dataset& rows,
                                          const QString& opis1);

// The confirmation of a farmer's purchases for processing (frxRzaobrabotka):
// the header row's archive number, date, total and period, the farmer
// (`firma`: fir_ime, fir_edb, fir_adresa, fir_mesto, dogovor), the client
// as processor with its manager, and the items (`stavki`).
struct FarmerFacts {
    QString fir_ime, fir_edb, fir_adresa, fir_mesto, dogovor;
};
report::PreparedReport processingConfirmationReport(data::Connection& conn, const data::Session& session,
                                                    ledger::Tf_reps& reps, const QStringList& opis,
                                                    const FarmerFacts& farmer, data::Dataset& items);

// The item list of a buyer or supplier: the layout `name` over `rows`
// (bound as "items") with the header row's opis1..opis4 (partner, place,
// period, the side-list choice).
report::PreparedReport partnerItemsReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                          const char* name, data::Dataset& rows, const QStringList& opis);

// The state of one tender (frxRTender): `tender` the list's current row,
// `rows` its balance per item, `docs` the documents that delivered against it.
report::PreparedReport tenderReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                    const data::Dataset& tender, data::Dataset& rows, data::Dataset& docs);

} // namespace kovra::stockreports
