#pragma once
// The printed colour/size, serial-number and lot lists of a warehouse, on
// their layouts in reports/stockreports, with the report form's header row
// Mtemp, the client, the year and the period lists' standards texts.

#include "data/session.h"
#include "report/prepared.h"

#include <QString>

namespace kovra::data {
class Connection;
class Dataset;
} // namespace kovra::data
namespace kovra::ledger { class Tf_reps; }

namespace kovra::stockreports {

// What a list's header row holds and the warehouse (code and name) it
// prints.
struct FineListHeader {
    QString opis1;     // the period and the filters
    QString opis2;     // the colour matrix's mode
    int ima = 0;
    QString magacin;
};

// frxRQvl_iz_cs (the in/out matrix) or frxRQvl_iz_cs2 (the analysis): the
// item rows `items` with the colour rows `colours` under each (by itemno).
report::PreparedReport colourSizeReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                        data::Dataset& items, data::Dataset& colours, bool analysis,
                                        const FineListHeader& header);
// frxRsbVlezizlez: the stock by serial number.
report::PreparedReport serialListReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                        data::Dataset& rows, const FineListHeader& header);
// frxRVlezizl_lot (by group, item and lot) or frxRlot2 (by lot).
report::PreparedReport lotListReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                     data::Dataset& rows, bool byLot, const FineListHeader& header);
// frxRLotvoFA: the work orders `orders` (QLotvoFA) that used lot `lot`.
report::PreparedReport lotOrdersReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                       data::Dataset& orders, const QString& lot, const QString& magacin);

} // namespace kovra::stockreports
