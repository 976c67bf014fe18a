#pragma once
// The printouts of the accounts kept outside the ledger (page 5 of the
// material-records window): the partner's card, the balances overview, the
// unpaid documents, regular and cash side by side, and a partner's goods
// documents. Each fills its layout from the dataset the page's action left
// and gives the prepared pages; the window previews them. The mail exports
// the card to PDF straight from its filled layout (finCardReport).

#include "data/dataset.h"
#include "report/prepared.h"
#include "report/report.h"

#include <QDate>

namespace kovra::goods {

struct FinancePrint {
    QString klient;                 // the client's name for the title
    QString opis1;                  // what the button said
    QString opis2;                  // the class or the business unit
    QDate datum;                    // the date of the overview
    QString fir_ime;                // the partner of a card or document list
    QString fir_mesto;
    report::Translator translator;  // the session language's texts
};

report::Report finCardReport(const data::Dataset& card, const FinancePrint& p);
report::PreparedReport printFinCard(const data::Dataset& card, const FinancePrint& p);
report::PreparedReport printBalances(const data::Dataset& misp3, const FinancePrint& p);
report::PreparedReport printUnpaid(const data::Dataset& openItems, const FinancePrint& p);
report::PreparedReport printRegularAndCash(const data::Dataset& mftemp, const FinancePrint& p);
report::PreparedReport printMaterials(const data::Dataset& matVi, const FinancePrint& p);

} // namespace kovra::goods
