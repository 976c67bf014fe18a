#pragma once
// The container of an old .xls workbook (an OLE compound file), checked
// before any reader walks it: the header, the allocation tables, every
// sector chain (inside the file, no loops, long enough for what it holds),
// and every directory entry (name length, kind, links). The .xls library we
// read sheets with trusts these fields and reads past its buffers on some
// files that break them, so a file is handed to it only once it passes.

#include <QByteArray>
#include <QString>

namespace kovra::office {

// Empty when `bytes` is a well-formed compound file, otherwise why not
// (in words for the operator's message).
QString compoundFileFault(const QByteArray& bytes);

} // namespace kovra::office
