#pragma once
// The record of files an import has taken in (table imported_files): a file
// is known by the hash of its content, so the same file under another name
// is the same import. The record is written in the transaction that writes
// what the file brought, and refuses a second writer of the same file.

#include <QByteArray>
#include <QString>

namespace kovra::data {

class Connection;
struct Session;

struct ImportedFile {
    int knig = 0;
    int client = 0;
    QString kind;   // the import, e.g. "goods.plt1"
    QString hash;   // the content's hash, 64 hex digits
    QString name;   // the file's name, for the operator
};

// Whether the file was imported already.
bool wasImported(Connection& c, const ImportedFile& f);
// Inside the import's transaction: records the file; false (nothing
// written) when it was imported already, by this transaction's rivals too
// (the row's key waits for theirs).
bool recordImported(Connection& c, const ImportedFile& f);

// The record of an outside file imported by `import` into the session's
// client-year: the same content is refused there a second time, whatever
// its name.
ImportedFile yearImport(const Session& s, const QString& import, const QByteArray& bytes, const QString& name);
// The refusal of a file imported already.
QString alreadyImported(const QString& name);

} // namespace kovra::data
