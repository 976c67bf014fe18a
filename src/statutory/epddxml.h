#pragma once
// The advance income-tax calculation as the tax office's e-PDD portal reads
// it (root "ujp_ppf_acc_calc"): the client as taxpayer, the paying account,
// the period, a contact, and one "calculation_detail" per payee paid.

#include "core/currency.h"
#include "core/errors.h"
#include "office/xml.h"
#include "statutory/ddv04xml.h"

#include <QDate>
#include <QString>

#include <vector>

namespace kovra::data {
class Connection;
}

namespace kovra::statutory {

struct EpddXmlLine {
    QString embg, ime, prezime, prihod_kodc, transakciona, opis;
    int opstina = 0;
    int podprih_kod = 0;   // the sub-kind's number
    int nacin = 0;         // 2: the second way of payment
    core::Currency bruto, neto, avans, ddv, bezdan;
};

struct EpddXmlCalculation {
    int godina = 0;
    int broj = 0;
    QString smetka;
    QDate data, dataod, datado;
    std::vector<EpddXmlLine> lines;   // in the order of the line grid
};

// Calculation `broj` of the session's client-year with its lines (an
// unknown calculation: EpddXmlError).
EpddXmlCalculation readEpddXml(data::Connection& c, int knig, int client, int godina, int broj);

// "dd.MM.yyyy"; an empty date gives an empty text.
QString epddDate(const QDate& d);

// "Akontativna presmetka br." + broj + ".xml".
QString epddFileName(int broj);

// The document; a line is written when its gross plus net is above 0.
office::XmlDocument epddDocument(const DdvXmlClient& client, const EpddXmlCalculation& calc);

// Saves the document in the client's folder under the e-PDD root and
// returns its path. A calculation without lines writes nothing
// (EpddXmlError saying so).
QString writeEpddXml(const office::XmlDocument& doc, const DdvXmlClient& client, const EpddXmlCalculation& calc);

class EpddXmlError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

} // namespace kovra::statutory
