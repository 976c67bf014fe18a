// SheetReader::open on a file of arbitrary bytes: picked by content as .xlsx
// (zip), .xls (OLE compound file) or delimited text.

#include "sheet_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kovra::fuzz::readSheets(kovra::fuzz::inputFile(kovra::fuzz::bytes(data, size), QStringLiteral(".sheet")));
    return 0;
}
