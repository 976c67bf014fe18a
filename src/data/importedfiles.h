#pragma once
// The record of files an import has taken in (table imported_files): a file
// is known by the hash of its content, so the same file under another name
// is the same import. The record is written in the transaction that writes
// what the file brought, and refuses a second writer of the same file.

#include <QString>

namespace kovra::data {

class Connection;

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

} // namespace kovra::data
