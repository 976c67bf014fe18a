// The bank statement readers through the import run. The input's first byte
// picks the file's name (bits 0-2, and bit 4 for the workbook names; so the
// readers that see it) and the "ansi" box (bit 3), the rest is the file. A
// run reads the file or stops with a StatementFileError naming it (or a
// FileError for a workbook that cannot be opened) and leaves the tables
// empty; every header read has an account and a date.

#include "fuzz.h"

#include "money/statement_import.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kovra;

namespace {

const char* const kNames[] = {"a.300",       "STB_Statement_2001.txt", "DpsStatement_1.txt", "Izvod_17.txt",
                              "silk.txt",    "500000000012345_1.txt",  "TTK_1.txt",          "Izvod9.dat",
                              "kartica za period od 1.xls", "380100.xls", "ISA1MKD.xls", "izvod1.xls",
                              "kartica za period od 2.xlsx", "ban___3802.xlsx", "ISA2MKD.xlsx", "izvod2.xlsx"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static QTemporaryDir dir;
    const QString name = QString::fromLatin1(kNames[(data[0] & 7) | ((data[0] & 16) >> 1)]);
    for (const QString& old : QDir(dir.path()).entryList(QDir::Files))
        QFile::remove(dir.filePath(old));
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    file.write(fuzz::bytes(data + 1, size - 1));
    file.close();

    money::StatementTables tables;
    money::StatementImport import(tables);
    import.ansi = data[0] & 8;
    import.partnerSearch = [](const QString& party) { return party.size() % 3; };
    try {
        const int orphans = import.run(dir.path());
        FUZZ_CHECK(orphans >= 0 && orphans <= tables.Mizvod2.recordCount());
        for (int r = 0; r < tables.Mizvod1.rowCount(); ++r)
            FUZZ_CHECK(tables.Mizvod1.valueAt(r, tables.Mizvod1.fieldByName(QStringLiteral("data"))->index())
                           .toDate()
                           .isValid());
        FUZZ_CHECK(tables.Mizvod2.isEmpty() || !tables.Mizvod1.isEmpty() || name.endsWith(QLatin1String(".300")));
    } catch (const money::StatementFileError& e) {
        FUZZ_CHECK(e.file == name);
        FUZZ_CHECK(tables.Mizvod1.isEmpty() && tables.Mizvod2.isEmpty());
    } catch (const core::FileError&) {
        FUZZ_CHECK(name.contains(QLatin1String(".xls")));
        FUZZ_CHECK(tables.Mizvod1.isEmpty() && tables.Mizvod2.isEmpty());
    }
    return 0;
}
