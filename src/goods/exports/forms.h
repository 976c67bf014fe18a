#pragma once
// The printed forms of the current receipt on the sub-tab "Документи"
// (layouts in reports/goods/): the retail calculation frxRkalk1 and the
// waste transport and identification forms frxRotpTransp2. Each fills the
// print record Mtemp and gives the prepared pages; the window shows them.

#include "core/currency.h"
#include "report/prepared.h"
#include "report/report.h"

#include <QString>

#include <vector>

namespace kovra::data {
class Connection;
class Dataset;
struct Session;
} // namespace kovra::data

namespace kovra::goods {

// The calculation's print record: for a return from a buyer ("povd") the
// kind's description and the receipt's cbroj, for any other kind the
// retail title and the receipt sheet number.
struct CalculationTitle {
    QString opis1;
    QString opis2;
    QString opis4;
};
CalculationTitle calculationTitle(const QString& dok, const QString& dokOpis, const QString& cbroj, int nplt);

// "frxRkalk1" over the receipt's header (vlez1) and its partner (firmi).
report::PreparedReport printCalculation(const data::Dataset& header, const data::Dataset& partner,
                                        const CalculationTitle& title, const QString& klient,
                                        const report::Translator& translator = {});

// A line as the waste forms read it.
struct WasteLine {
    QString itemno;
    QString opis2;    // the line's description as the lines grid shows it
    QString em;
    QString iso;      // the item's waste code
    core::Currency kol0;
};
// The lines of the incoming lines dataset in their order; its cursor stays.
std::vector<WasteLine> wasteLines(data::Dataset& lines);

// The waste and its collector and transporter as the forms print them.
struct WasteRecord {
    QString opis5;      // "<b>" total quantity "</b> " the first line's unit
    QString bigopis1;   // the descriptions of the distinct items in a row
    QString opis6;      // their waste codes
    QString opis11;     // collector: name
    QString opis3;      // e-mail
    QString opis1;      // address, place
    QString opis12;     // permit
    QString opis4;      // telephone
    QString opis7;      // place
};
// opis5, bigopis1 and opis6 of the lines: the first line, then each line
// whose item differs from the line before it (a description cut to 36
// characters); the quantity summed exactly, printed whole with thousands.
void describeWaste(WasteRecord& record, const std::vector<WasteLine>& lines);
// The collector and transporter: the session's client when `kasa2` ≤ 0,
// otherwise the partner numbered `kasa2` (nothing when there is none).
void wasteCollector(WasteRecord& record, data::Connection& conn, const data::Session& session, int kasa2);

// "frxRotpTransp2" over the receipt's header (vlez1), the holder of the
// waste, its partner (firmi), and the record.
report::PreparedReport printWasteForms(const data::Dataset& header, const data::Dataset& partner,
                                       const WasteRecord& record, const QString& klient,
                                       const report::Translator& translator = {});

} // namespace kovra::goods
