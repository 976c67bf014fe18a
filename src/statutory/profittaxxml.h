#pragma once
// The profit-tax returns as the tax office's electronic filing reads them:
// the tax balance DB (root "danocen_bilans_db2019", lines input01 ..
// input70) and the tax balance on total revenue DB-VP (root "db_vp_2012"),
// both saved in the client's folder under the annual accounts' root.

#include "office/xml.h"
#include "statutory/ddv04xml.h"
#include "statutory/xmlreturns.h"

#include <QHash>
#include <QString>

#include <optional>

namespace kovra::data {
class Query;
}

namespace kovra::statutory {

// A period box of the ledger window ("01-01-24", day-month-two-digit
// year) as the returns write it, "01/01/2024"; nothing for a box that
// holds no date.
std::optional<QString> returnPeriodDate(const QString& box);

// The filing deadline of the year's returns: 28 February of the next year,
// "28/02/yyyy".
QString profitTaxDeadline(int godina);

// The client's data a return names, from the client register's current row.
DdvXmlClient xmlClient(const data::Query& clients);

// What both returns name.
struct ProfitTaxFiling {
    DdvXmlClient client;
    int godina = 0;
    QString datumOd, datumDo;   // as returnPeriodDate gives them
    QDateTime now;
};

// The DB document: line n's amount from `amounts` (a line without an
// amount row gives an empty element).
office::XmlDocument dbDocument(const ProfitTaxFiling& f, const QHash<int, qint64>& amounts);

// The DB-VP tab's boxes, their texts as they stand.
struct DbVpBoxes {
    QString godina;       // Edit11: the year the tax on total revenue was chosen for
    QString vkPrihod;     // Edit4
    QString prihRab;      // Edit5
    QString finPrihod;    // Edit6
    QString udel;         // Edit7
    QString propStapka;   // Edit8
    QString godDanok;     // Edit9
    QString akontacii;    // Edit10
};

// The DB-VP document; `activity` is the opis of the client's main activity
// (its first six characters the code, the description from the ninth),
// empty when the activity list lacks it.
office::XmlDocument dbVpDocument(const ProfitTaxFiling& f, const QString& activity, const DbVpBoxes& boxes);

// Saves the document as `fileName` ("DB.xml", "DB_VP.xml") in the client's
// folder under the annual accounts' root; returns the path.
QString writeProfitTaxXml(const office::XmlDocument& doc, const ProfitTaxFiling& f, const QString& fileName);

} // namespace kovra::statutory
