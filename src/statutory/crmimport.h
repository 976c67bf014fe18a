#pragma once
// The registry's previous-year values ("crm.txt" in the import folder):
// lines of TAB-separated fields; after the header line ("АОП ", TAB,
// "Претходна година систем", TAB, "Претходна година") each line holds a
// position number and its previous-year value, up to the first empty line.
// Numbers may carry "." or "," as thousands separators, which are dropped.

#include "core/errors.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kovra::statutory {

class AnnualAccounts;
class Dm3Statutory;

// A file that cannot be taken in: the message names the file and the line.
class CrmFileError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

struct CrmValue {
    int aop = 0;
    qint64 value = 0;
};

// Field n (1-based) of a TAB-separated line as a whole number: "." and ","
// removed, an empty or missing field 0; nullopt when it is no number or
// beyond a value column.
std::optional<qint64> crmField(const QString& line, int n);

// The file's positions in their order: UTF-8 (with or without its mark)
// when the bytes are UTF-8, else the Cyrillic ANSI code page. Lines before
// the header are skipped; the first empty line after it ends the data.
// CrmFileError (naming `name` and the line) without a header or for a line
// whose position or value is no number.
std::vector<CrmValue> readCrm(const QByteArray& bytes, const QString& name);

// The file's place: "crm.txt" in the import folder.
QString crmPath();

// "Импортирај Мината од CRM.txt почнувајки од АОП": the whole file read and
// checked first; then every value row from position `start` on gets
// minata3 0, the first row of each listed position from `start` on its
// value, and the totals are recomputed and saved ("АОП Кумулативи").
// Returns the number of positions stored. A file that cannot be read or
// checked changes nothing (CrmFileError).
int importPreviousYear(Dm3Statutory& dm, AnnualAccounts& accounts, const QString& path, int start,
                       const std::function<void(const QString&)>& status = {});

} // namespace kovra::statutory
