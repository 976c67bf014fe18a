#pragma once
// The container of an old .xls workbook (an OLE compound file), checked
// before any reader walks it: the header, the allocation tables, every
// sector chain (inside the file, no loops, long enough for what it holds),
// every directory entry (the name length of unused ones too, kind, links),
// then the records of its workbook stream as far as the library sizes sheets
// by them (each record inside the stream, each sheet size whole and within
// 65536 rows and 256 columns). The .xls library we read sheets with trusts
// these fields and reads or writes past its buffers on some files that break
// them, so a file is handed to it only once it passes.

#include <QByteArray>
#include <QString>

namespace kovra::office {

// Empty when `bytes` is a well-formed compound file, otherwise why not
// (in words for the operator's message).
QString compoundFileFault(const QByteArray& bytes);

} // namespace kovra::office
