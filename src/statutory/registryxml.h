#pragma once
// The annual accounts as the central registry takes them: one XML file per
// client and year from the saved finals of the positions and the filing
// header, in the forms of the client's set (450, 550, 540 or 510).

#include "office/xml.h"
#include "statutory/annual.h"

#include <QString>

#include <optional>
#include <vector>

namespace kovra::data {
class Connection;
struct Session;
}

namespace kovra::statutory {

// Everything the file is made of, read in one go.
struct RegistryInput {
    int obrazec = 0;
    int godina = 0;
    int client = 0;
    QString cl_ime;
    QString cl_mb;            // the firm's registration number
    QString dokument, period, meseci, aatip;
    int dejnost[4] = {};
    qint64 prihod[4] = {};
    struct Row {
        int aop = 0;
        QString isp;
        QString caop;
        QString vid;
        qint64 tekovna3 = 0;
    };
    std::vector<Row> rows;    // by aop, isp, as saved
};

RegistryInput readRegistryInput(data::Connection& c, const data::Session& s);

// The document of the set, or none for a set the registry does not know.
// AnnualError when an adjusted position's code is not a number.
std::optional<office::XmlDocument> registryDocument(const RegistryInput& in);

// The registry's namespace of the annual account (setting
// statutory.registry_namespace).
QString registryNamespace();

// The file's name for the set: "450.xml".
QString registryFileName(int obrazec);

} // namespace kovra::statutory
