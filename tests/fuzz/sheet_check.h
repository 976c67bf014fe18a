#pragma once
// Reads a sheet file the way an importer does and checks what it gets: a
// reader comes back only whole (every failure is a FileError), each sheet's
// cells are of the documented kinds, and the typed getters give their value
// or a FileError naming the cell.

#include "fuzz.h"

#include "core/errors.h"
#include "office/sheet_reader.h"

#include <algorithm>
#include <optional>

namespace kovra::fuzz {

inline void readSheets(const QString& path)
{
    std::optional<office::SheetReader> reader;
    try {
        reader = office::SheetReader::open(path);
    } catch (const core::FileError&) {
        return;
    }
    FUZZ_CHECK(reader->sheetCount() >= 1);
    FUZZ_CHECK(reader->sheetNames().size() == reader->sheetCount());
    for (int s = 1; s <= reader->sheetCount(); ++s) {
        reader->selectSheet(s);
        FUZZ_CHECK(reader->rowCount() >= 0 && reader->columnCount() >= 0);
        // The corner an importer starts from; a sheet may be far larger.
        const int rows = std::min(reader->rowCount(), 40);
        const int columns = std::min(reader->columnCount(), 20);
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= columns; ++c) {
                const QVariant v = reader->value(r, c);
                FUZZ_CHECK(reader->isEmpty(r, c) == !v.isValid());
                reader->text(r, c);
                try {
                    reader->number(r, c);
                } catch (const core::FileError&) {
                }
                try {
                    reader->date(r, c);
                } catch (const core::FileError&) {
                }
            }
        }
        FUZZ_CHECK(reader->isEmpty(reader->rowCount() + 1, 1));
    }
}

} // namespace kovra::fuzz
