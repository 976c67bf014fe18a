#pragma once
// The yearly subscription contract of a partner (frxRDogKovra, five pages):
// its print record, its PDF in the client's archive folder of the contracts'
// book "0307" and the register entry of its archive number.

#include "data/connection.h"
#include "data/session.h"
#include "report/prepared.h"

#include <QString>

namespace kovra::money {

inline const QString kContractBook = QStringLiteral("0307");

struct ContractInput {
    int year = 0;            // "За год"
    QString dateText;        // the contract date as typed
    QDate date;              // the same as a date (the register entry's)
    int archiveNumber = 0;
    bool stamp = true;       // "Печат"
    int firma = 0;
    QString licenca1, licenca2, licenca3;
};

// "Dogovor_" + year + " " + the archive number in four digits + ".pdf".
QString contractFileName(int year, int archiveNumber);

class ContractPrint {
public:
    ContractPrint(data::Connection& conn, data::Session session);

    // The laid-out contract.
    report::PreparedReport layOut(const ContractInput& in);
    // The contract's file in the client's archive folder (root / session
    // year / "0307"), the folders made when missing.
    QString pdfPath(const ContractInput& in);
    struct Filed {
        QString pdf;
        bool registered = false;   // a new register entry (not one of the number already)
    };
    // Writes `pages` to `pdf` and enters the contract in the register unless
    // its number is there already for the client and year.
    Filed file(const report::PreparedReport& pages, const QString& pdf, const ContractInput& in);

private:
    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::money
