#pragma once
// The VAT return DDV-04 as the tax office's electronic filing reads it
// (root "ddv_04_2021"), with its three invoice lists as repeated elements.

#include "office/xml.h"
#include "statutory/ddv04lists.h"
#include "statutory/xmlreturns.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <vector>

namespace kovra::data {
class Connection;
}

namespace kovra::statutory {

// The client's data the return names.
struct DdvXmlClient {
    int client = 0;
    QString cl_edb, cl_ime, cl_adresa, cl_mesto, cl_tel1, email;
    QString cl_mb, tel3;
    Signatories signatories;
};

// A return as written: its positions (pole01 .. pole32, polep1 .. polep7)
// and list totals by field name, and the rows of its lists in list order.
struct DdvXmlReturn {
    int godina = 0;
    int no = 0;
    QDate data1, data2, pred_sostojba2;
    QHash<QString, qint64> fields;   // also pred_sostojba, pred_ddv, ipdo, ipdop, ipdopd
    bool zapovrat = false;
    bool otstapuvanje = false;
    QString drugo;
    std::vector<DdvListRow> pred, ipdo, ipdop;

    qint64 value(const char* field) const { return fields.value(QLatin1String(field)); }
};

// Reads return `id` with its lists (an unknown return: DdvError).
DdvXmlReturn readDdvXmlReturn(data::Connection& c, int id);

// "rok_podnesuvanje": the 25th of the month of the date 25 days after the
// period's end, "25/MM/yyyy".
QString ddvDeadline(const QDate& data2);

// "DDV-04 <no> <dd-MM-yyyy> <dd-MM-yyyy>.xml".
QString ddvFileName(int no, const QDate& data1, const QDate& data2);

office::XmlDocument ddvDocument(const DdvXmlClient& client, const DdvXmlReturn& r);

// Writes the file into the client's folder under the VAT returns' root;
// returns its path. A return whose period holds no dates writes nothing
// (DdvError saying so).
QString writeDdvXml(const office::XmlDocument& doc, const DdvXmlClient& client, const DdvXmlReturn& r);

} // namespace kovra::statutory
