#pragma once
// The personnel documents of the client's employees: scanned files copied
// read-only into the client's archive tree and registered in the shared
// archive register (arhiva) under the employee's code and an HR kind.
//
// The tree: the client's archive root (books::ensureArchiveRoot), then the
// business year, the kind code and the employee code in five digits. A file
// is named by kind, the kind's file word, an optional text and the
// document's date, with " 002", " 003" ... when the employee already has a
// file of that kind and date.
//
// Every write passes the write guard with the HR right f07 before any file
// is copied, so a refused link leaves nothing behind; the register row and
// the copy are made together or neither stays, and the scan is deleted only
// once the row is committed.

#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kovra::hr_assets {

// The rule of a change of the personnel register: the HR right f07 in any
// year (the documents belong to the employee, not to a year).
data::WriteRule hrArchiveRule(const data::Session& session);

// The employee's folder of a kind and year under the client's root.
QString employeeFolder(const QString& root, int year, const QString& kind, int sifra);

// A document's validity is `rok` years of 365 days from its date: expired
// from the day that ends (2 years from 01-01-2020: from 31-12-2021).
bool validityExpired(const QDate& data, int rok, const QDate& reference);

// The employee code a scanned file carries: the digits of its name before
// the last ".". Nothing when it has no digits, or more than a code holds
// (`tooLong` then set).
std::optional<int> scanCode(const QString& fileName, bool* tooLong = nullptr);

// The name of the n-th file of an employee, kind and date: "0402-005 Uverenie
// [text ]dd-MM-yyyy[ 00n]" + ending.
QString documentFileName(const QString& kind, const QString& word, const QString& text, const QDate& data, int counter,
                         const QString& ending);

struct LinkRequest {
    QString scanFolder;   // the workstation's scan folder
    QString source;       // the file's name relative to it
    int sifra = 0;        // the employee
    QString kind;         // an HR kind code
    QString opis;         // description
    QDate data;           // date of the document
    QString nameText;     // "Текст во името на фајлот"
};

enum class LinkStatus { Linked, NoRight, CopyFailed };
struct LinkResult {
    LinkStatus status = LinkStatus::CopyFailed;
    QString target;            // the archived file
    bool incompleteName = false;   // the source name had no "."
    int id = 0;                // the register row
    QString message;           // why nothing was linked
};

// "Изврши 1 поврзување ": copies the file into the employee's folder under
// the next free name, checks the copy, makes it read-only, registers it
// (the running number within employee and kind, the archive number of the
// kind and year) and deletes the scan.
LinkResult linkFile(data::Connection& conn, const data::Session& session, const LinkRequest& request);

// "Поврзи ги сите скенирани документи 1..n pdf": every file of the scan
// folder, in name order, linked to the employee whose code its name
// carries, with the same kind, description, date and name text. A file
// whose name names no employee is skipped and listed; a file that fails is
// listed and the run goes on; a refusal of the right ends the run.
struct FolderRun {
    QStringList linked;    // source names linked
    QStringList skipped;   // "name: why"
    QStringList failed;    // "name: why"
    bool refused = false;
};
FolderRun linkScanFolder(data::Connection& conn, const data::Session& session, const LinkRequest& common,
                         const std::function<void(int done, int total, const QString& name)>& progress = {});

// "Додај без поврзување на фајл": a register row of the employee and kind
// without a file. Returns its key.
int addWithoutFile(data::Connection& conn, const data::Session& session, int sifra, const QString& kind,
                   const QString& opis, const QDate& data);

// "Пребарувај !!!": the row points to another file; nothing is copied.
void repointDocument(data::Connection& conn, const data::Session& session, int id, const QString& path);

// Ctrl+Delete in a document list: the register row goes; the archived
// copy stays in the archive tree.
void deleteDocument(data::Connection& conn, const data::Session& session, int id);

// "Очисти фолдер": deletes the files of the scan folder (never its
// sub-folders). Returns the names that could not be deleted.
QStringList clearScanFolder(const QString& scanFolder);

// The files of the scan folder, by name.
QStringList scanFiles(const QString& scanFolder);

// "Земи предефинирани": the template tenant's HR kinds the tenant lacks.
int copyHrKinds(data::Connection& conn, const data::Session& session);

} // namespace kovra::hr_assets
