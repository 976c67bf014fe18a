#pragma once
// The files of the annual return per employee: the summary "gi_sumar.txt",
// the detail "gi_poed.txt" (detailfile.h) and the XML return "pddgi.xml"
// (root "pdd_gi_2012", no declaration) for the tax office's portal, of the
// session's client and year, all kinds together; and the detail file read
// back into the current kind.

#include "payrollreports/detailfile.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <utility>

namespace kovra::data {
class Connection;
struct Session;
} // namespace kovra::data

namespace kovra::payrollreports {

class AnnualReturn;
class Dm2PayrollReports;

// What the files say of the client (its record) and the year.
struct ReturnClient {
    int client = 0;
    int godina = 0;
    QString cl_edb, cl_ime, cl_adresa, cl_mesto, kontakt, embg1, upravitel, embg2, tel3, cl_tel1, cl_tel2, email;
};

// An income code of the return with its XML element names inp1 .. inp7.
struct ReturnCode {
    QString kod;
    std::array<QString, 7> inp;
    QList<DetailLine> persons;   // names as stored, by embg
};

struct ReturnFiles {
    QByteArray sumar;   // gi_sumar.txt
    QByteArray poed;    // gi_poed.txt
    QByteArray xml;     // pddgi.xml
};

// The tax number: transliterated to the search form, every "MK" removed.
QString taxNumber(const QString& cl_edb);
// A trimmed text split at its last blank: the part before it, and the part
// from it (the blank included); without a blank both are the whole text.
std::pair<QString, QString> splitAtLastBlank(const QString& text);
// The return's date, day/month/year.
QString returnDate(const QDate& date);

// The client's record and the codes with their persons, as stored now.
ReturnClient readReturnClient(Dm2PayrollReports& dm);
QList<ReturnCode> readReturnCodes(data::Connection& c, const data::Session& s);

// The three files' bytes. A value the fixed-width files cannot carry is
// refused (KovraError) and nothing is written.
ReturnFiles buildReturnFiles(const ReturnClient& client, const QList<ReturnCode>& codes, const QDate& date);

// The folder of the client's and year's files: the setting folders.pdd_gi
// (else "pdd-gi" in the working folder), the year, the client's number and
// the first 20 characters of its name.
QString returnFolder(const ReturnClient& client);
// The same under the folder of setting `key` (else `defaultName` in the
// working folder): the returns' folders of the client and year.
QString clientYearFolder(const QString& key, const QString& defaultName, const ReturnClient& client);

// "Креирање на XML фајл": pending rows written, the three files written
// into the folder (created when missing); the path of "pddgi.xml".
QString writeReturnFiles(Dm2PayrollReports& dm, const QDate& today);

// Where "Превземи од  gi_poed.txt" reads: folders.import + "Plata".
QString detailImportPath();
// "Превземи од  gi_poed.txt": the lines of the current kind's code of the
// file at `path`, appended to the kind in one transaction. A missing file:
// "Не постои фајл " and the path (KovraError); the same file twice into a
// kind is refused. Returns the rows taken (0 without "Може промени").
int importDetailFile(AnnualReturn& ret, Dm2PayrollReports& dm, const QString& path);

} // namespace kovra::payrollreports
