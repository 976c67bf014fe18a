#pragma once
// The printed default-interest list (reports/statutory/frxRKam_lista.xml):
// the client's letterhead or logo, the partner, the items with their days
// and interest, the totals in the list's currency, the legal note and the
// stamp; and the list as a PDF in the temp folder handed to the mail form.

#include "report/report.h"

#include <QDate>
#include <QString>

namespace kovra::data {
class Connection;
class Dataset;
struct Session;
}

namespace kovra::statutory {

// What the tab's boxes say: "Наслов - Лого", "Печат и потпис".
struct InterestPrintChoices {
    bool title = true;
    bool stamp = true;
};

// The print record's flags: ima (the logo file is there), ima2 (stamp
// chosen and its file there), izn1 (the letterhead printed).
struct InterestPrintFlags {
    int ima = 0;
    int ima2 = 0;
    int izn1 = 0;
};
InterestPrintFlags interestPrintFlags(const QString& logo, const QString& logo3, const InterestPrintChoices& c);

// "-24" for 2024.
QString yearSuffix(int godina);
// "kamatna lista 5-24.pdf".
QString interestPdfName(int broj, int godina);

// The layout filled from the current list of `lists` and its items.
report::PreparedReport prepareInterestList(data::Connection& conn, const data::Session& s, const data::Dataset& lists,
                                           const data::Dataset& items, const InterestPrintChoices& c);

// What the mail form receives.
struct InterestMail {
    QString to;
    QString subject;
    QString attachment;
    QString body;
};
// The mail of the list's partner `cfirma`: its address, the greeting to its
// contact, the calculation date, the operator and the client's name,
// address and town.
InterestMail interestMail(data::Connection& conn, const data::Session& s, const QString& cfirma, const QDate& data3,
                          const QString& operatorName, const QString& pdf);

// The PDF written to the mail's attachment path (core::paths::tempFile of
// interestPdfName, replacing one of that name) and the mail form filled
// and shown; the PDF's path.
QString mailInterestList(const report::PreparedReport& pages, const InterestMail& mail);

} // namespace kovra::statutory
