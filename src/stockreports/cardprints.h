#pragma once
// The printed stock card ("Материјална картица", the form МЕТГ) and the
// printed period lists of a warehouse (in/out, opening/in/out, inventory),
// on their layouts in reports/stockreports with the report form's header
// row Mtemp, the client's row and the standards texts of the client.

#include "data/session.h"
#include "report/prepared.h"
#include "report/report.h"
#include "stockreports/stocklists.h"

#include <QString>

namespace kovra::data {
class Connection;
class Dataset;
} // namespace kovra::data
namespace kovra::ledger { class Tf_reps; }

namespace kovra::stockreports {

class StockCard;

// What a card print names besides its rows.
struct CardPrintHeader {
    QString opis1;              // the period, or the item code
    bool serials = false;       // the serial rows under each card row
    QString magacin;            // warehouse code and name
    QString itemno, opis_item, em;
    QString cena1;              // the item's selling price, for the form МЕТГ
};

// frxRQmkart: the card with its running balances and "Вкупно:".
report::PreparedReport stockCardReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                       StockCard& card, const CardPrintHeader& header);
// frxRQmkart_cs2: the card with each line's colour and size quantities
// under the size names of `titles` and the item's colour stock after it.
report::PreparedReport colourSizeCardReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                            StockCard& card, const CardPrintHeader& header, data::Dataset& titles);
// frxRMETG: the trader's record of the item in the wholesale trade.
report::PreparedReport metgReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                  StockCard& card, const CardPrintHeader& header);

// The layout `name` of reports/stockreports with the header row as it
// stands, the client, the year, the bookkeeper, the quantities' mask
// (kolmask) and the standards texts of the period lists (key 71).
report::Report periodListLayout(const QString& name, data::Connection& conn, const data::Session& session,
                                ledger::Tf_reps& reps);

// frxRVlezizlez0 (in/out), frxRVlezizlez (opening/in/out) or, with the
// filter's "Попис", frxRPopis from the rows of `Mvlezizlez`.
QString stockListLayout(StockListKind kind, bool inventory);
report::PreparedReport stockListReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                       data::Dataset& rows, StockListKind kind, const StockListFilter& f,
                                       const QString& magacin);

// The stock by storage position in `rows` (fillPositionList): frxRVlezizlezp
// by group and item, frxRVlezizlezq by position; `opis1` the period.
report::PreparedReport positionListReport(data::Connection& conn, const data::Session& session, ledger::Tf_reps& reps,
                                          data::Dataset& rows, PositionOrder order, const QString& opis1,
                                          const QString& magacin);

} // namespace kovra::stockreports
