#pragma once
// The archive register's work outside its window: references, the folder
// tree on disk, new entries, moving a scanned file into the tree, moving the
// tree's root, the template kinds and the register's filter.
//
// The tree: a root per client (clients.folderkadro), under it one folder per
// year and document kind; a file is named by kind and archive number. Names
// that come from data (client names, kind codes) pass the file-name
// sanitiser, and every path built stays under the root.

#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::books {

// The rule of a write of register entries of `year` (data/guard.h): the
// archive right f08, while that client-year may be written. The client's
// root folder and the tenant's kinds need f08 in any year; moving the root
// of the entries needs f00 as well.
data::WriteRule archiveEntryRule(const data::Session& session, int year);

// "0203-17/24": kind, number and the year's last two digits.
QString archiveReference(const QString& kind, int number, int year);

// A kind code under which documents are archived (four characters or more).
bool isArchiveKind(const QString& kind);

// The default root of a client: the settings folder folders.archive (a
// relative one is under the working folder; default "Arhiva") + the client
// number in three digits + " " + the first 15 letters of its name in Latin
// capitals.
QString defaultArchiveRoot(int client, const QString& clientName);

// The folder of a kind and year under the root.
QString kindFolder(const QString& root, int year, const QString& kind);

// "0203 0017.pdf": kind, number in four digits and the ending (".pdf").
QString archiveFileName(const QString& kind, int number, const QString& ending);

// The ending of a scanned file's name: from its last "." on, at most ten
// characters, trimmed; a name without "." gives its first ten characters and
// `incomplete`.
QString scanEnding(const QString& name, bool* incomplete);

// The client's archive root (vidi_arh_folder): clients.folderkadro, set to
// the default root when empty; a root already set is never changed. Read
// and set under a lock.
QString ensureArchiveRoot(data::Connection& conn, const data::Session& session);

// A new entry of `kind` in `year`, numbered in the same transaction
// (ledger::nextArchiveNumber); `data` and `datapriem` today. Returns its
// number and key.
struct NewEntry {
    int id = 0;
    int number = 0;
};
NewEntry addArchiveEntry(data::Connection& conn, const data::Session& session, int year, const QString& kind,
                         const QDate& today, const QDate& data2 = {});

// A document's own PDF recorded under the number the document carries
// (the outgoing invoices): one entry per year, kind and number, written
// once; a later print of the same number finds it and adds nothing. Needs
// the archive right f08. `cfirma` follows the partner, `datapriem` and
// `data` are the document's date, `opis` is cut to 120 and `folderdok` to
// 250 characters.
struct DocumentEntry {
    int year = 0;
    QString kind;
    int number = 0;
    QDate data;
    QString opis;
    int firma = 0;
    QString folderdok;
};
enum class EntryStatus { Added, Exists, NoRight };
EntryStatus registerDocument(data::Connection& conn, const data::Session& session, const DocumentEntry& entry);

// "Архивски број" of an incoming goods document (a receipt or a supplier's
// invoice) and its invoice's entry in the register (Vlezna_faktura_voArhiva),
// in one transaction: the archive right f08 for the session's year, then the
// kind's register (its kod_doks) taken in turn (ledger::archiveSeries) and
// the header locked. A header without a number (below 1) takes the
// register's next one (ledger::nextArchiveNumber); the entry of the number
// is written once per year, kind and number: "Фактура " + invoice + " " +
// the kind's description + " " + warehouse, the header's date (also as the
// date received) and partner. Nothing is written without the right or for a
// kind the register does not keep (`message` says which).
struct IncomingArchive {
    int number = 0;        // the document's archive number afterwards
    bool entered = false;  // its entry was written now
    QString message;       // why nothing was done
};
IncomingArchive archiveIncoming(data::Connection& conn, const data::Session& session, const QString& dokbroj1);

// Moving a scanned file into the archive: copy into the kind's folder of the
// session year under its archive name, check the copy, make it read-only,
// record it in the entry (folderdok), then delete the scan.
enum class MoveStatus { Moved, BadKind, Exists, CopyFailed, NoEntry };
struct MoveResult {
    MoveStatus status = MoveStatus::CopyFailed;
    QString target;
    bool incompleteName = false;
};
MoveResult moveScanIntoArchive(data::Connection& conn, const data::Session& session, int entryId,
                               const QString& scanPath);

// Rewrites folderdok of the year's entries under `oldRoot` to lie under
// `newRoot`, the whole rest of each path kept, in one transaction; an entry
// whose new path would be over 250 characters is left and listed. Needs the
// whole-document permission and the administrator right (else Refused with
// its message, nothing changed). Files are not moved.
struct MigrationResult {
    int rewritten = 0;
    QStringList tooLong;   // old paths left as they were
};
MigrationResult migrateArchiveRoot(data::Connection& conn, const data::Session& session, bool wholeDocument, int year,
                                   const QString& oldRoot, const QString& newRoot);
QString migrationRefusal();

// Copies the template tenant's kinds (ledger.template_tenant, default 1001)
// into the session's tenant: a kind found by code is completed (description,
// details and name only where empty; retention and HR flag always), a
// missing one appended. Returns the kinds written. The HR window takes only
// the personnel kinds (rab = 1) and only codes the tenant lacks, leaving the
// tenant's own kinds as they are.
struct TemplateKinds {
    bool hrOnly = false;
    bool missingOnly = false;
};
int copyTemplateKinds(data::Connection& conn, const data::Session& session, TemplateKinds which = {});
int templateTenant();

// The register's filter (postavi_filter): dates always; a number box that
// holds a number above 0 picks that number; otherwise text in the text box
// searches descriptions, partner and employee keys; with neither, every
// entry passes when both boxes are empty and none when only the number box
// holds something (0 or below). The text matches the partner's and the
// employee's search keys in search-key form, and the description either in
// that form or as typed (upper-cased), so a description written in Cyrillic
// is found by a text typed in Cyrillic.
struct RegisterFilter {
    enum class Mode { All, Number, Text, None };
    Mode mode = Mode::All;
    int number = 0;
    QString text;   // in search-key form
    QString typed;  // as typed, upper-cased: a description in Cyrillic matches it
};
RegisterFilter registerFilter(const QString& numberBox, const QString& textBox);

} // namespace kovra::books
