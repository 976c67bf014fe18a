#pragma once
// Checks of the material records' own rules: document lines of items kept
// by serial number whose entered serial numbers do not match the line's
// quantity, document lines whose item is no longer in the item master and
// ledger lines whose partner is no longer in the partner register. The
// lists only show; the documents they open are where corrections are made.

#include "core/currency.h"
#include "data/query.h"
#include "data/session.h"

#include <QString>

namespace kovra::data { class MemTable; }

namespace kovra::stockreports {

// A line is in order when its quantity, taken to the nearest whole number,
// equals both the count kept on the line (kol_sb) and the serial numbers
// entered.
bool serialsInOrder(core::Currency kol0, int kol_sb, int entered);

class ConsistencyChecks {
public:
    explicit ConsistencyChecks(data::Connection& conn);
    ConsistencyChecks(const ConsistencyChecks&) = delete;
    ConsistencyChecks& operator=(const ConsistencyChecks&) = delete;

    // The lines of serial-numbered items of one warehouse (kcg, mag), kinds
    // of class 1 and 2, by warehouse, kind and number.
    data::Query Qfalicni_sb;
    // Per line of those the serial numbers entered (not empty): iddok2, kol.
    data::Query Qfal_sb2;
    // Document lines of the client-year whose item is not in the master,
    // in the stock card's shape, by item, warehouse and date (kcg).
    data::Query QtestParts;
    data::DataSource DQtestParts{&QtestParts};
    // Ledger lines of the tenant's clients the operator sees whose partner
    // is not in the register (knig, ifclient, grcl2), by client, year,
    // partner and date.
    data::Query QtestFirmi;
    data::DataSource DQtestFirmi{&QtestFirmi};

    // The serial-number check of warehouse `mag` into `rows` (emptied
    // first): grp the kind, grupa_opis its name, isize16 its class,
    // isize1 the warehouse, isize2 the number, itemno, opis_item, kvlez the
    // quantity, kizlez kol_sb, ksaldo the serial numbers entered, isize3
    // iddok1, isize4 iddok2. How many lines are out of order.
    int serialCheck(const data::Session& s, const QString& mag, data::MemTable& rows);
    void openMissingItems(const data::Session& s);
    // `clients`: the operator's client list, whose group filter is taken.
    void openMissingPartners(const data::Session& s, data::Query& clients);
};

} // namespace kovra::stockreports
