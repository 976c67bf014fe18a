#pragma once
// The VAT invoice book's four prints of the shown rows: the extended and the
// classic layout, each with the VAT columns (the VAT kind) or the currency
// column (the other kinds).

#include "books/esreports.h"
#include "report/prepared.h"

#include <QString>

namespace kovra::books {

class Dm6Kvif;

// frxRQkvif_dok1..4 by the layout option and the book kind.
QString kvifLayoutName(bool classic, const QString& vid_knig);

// The title texts of a print.
struct KvifPrintHeader {
    QString client;     // client name
    QString place;      // client place
    int godina = 0;
    QString opis2;      // the date boxes
    QString opis3;      // the month boxes
    QString kniga;      // "Книга на " and the kind name
};

report::PreparedReport kvifReport(Dm6Kvif& dm, const QString& layout, const KvifPrintHeader& h,
                                  ObjectTranslator translator = {});

} // namespace kovra::books
