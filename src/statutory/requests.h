#pragma once
// The tab "Останати" of the tax-forms window: the request to offset a tax
// debt against overpaid tax (UJP-UN-32-38/1) from the amounts typed in
// fourteen boxes, and the request for a certificate on the state of taxes
// and contributions (Б/УПД), both previewed on their layouts
// (reports/statutory/frxRUJP_UN_32_38.xml, frxRbupd.xml).

#include "report/report.h"

#include <QString>
#include <QStringList>

#include <array>

namespace kovra::data {
class Connection;
struct Session;
}

namespace kovra::statutory {

// The print record of the offset request: the tax number and the claims
// (izn1..izn6, total izn7) and debts (izn11..izn18, total izn19) in whole
// denars.
struct OffsetRequest {
    QString opis1;
    std::array<qint64, 6> claims{};
    qint64 claimTotal = 0;
    std::array<qint64, 8> debts{};
    qint64 debtTotal = 0;
};

// The client's tax number as the request prints it: in Latin letters,
// trimmed, without "MK".
QString requestTaxNumber(const QString& cl_edb);
// The request of the boxes' texts (six claims, eight debts); a text that is
// not a whole number counts as 0.
OffsetRequest offsetRequest(const QString& cl_edb, const QStringList& claims, const QStringList& debts);

// The layouts filled for the session's client.
report::PreparedReport prepareOffsetRequest(data::Connection& conn, const data::Session& s, const OffsetRequest& r);
report::PreparedReport prepareCertificateRequest(data::Connection& conn, const data::Session& s);

} // namespace kovra::statutory
