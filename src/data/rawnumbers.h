#pragma once
// A whole number read straight from the text of a row's column, for loops
// that read hundreds of thousands of rows: no QVariant, no QString on the
// way. NULL (and text that is no number) reads as 0.

#include "data/connection.h"

#include <charconv>

namespace kovra::data {

inline qint64 wholeNumber(const ResultSet& rs, int col)
{
    qint64 v = 0;
    if (const char* at = rs.rawData(col))
        std::from_chars(at, at + rs.rawLength(col), v);
    return v;
}

} // namespace kovra::data
