#pragma once
// The scope of a pass that writes many incoming lines.

#include "data/dataset.h"
#include "data/editcontext.h"

namespace kovra::goods::detail {

// Raised while a pass writes many lines: no column is selected, so what it
// writes starts no price rule, and a line save leaves the header totals to
// the end of the pass.
class BulkLines {
public:
    BulkLines(bool& flag, data::Dataset& lines) : m_flag(flag), m_before(flag), m_noColumn(lines, QString())
    {
        flag = true;
    }
    ~BulkLines() { m_flag = m_before; }
    BulkLines(const BulkLines&) = delete;
    BulkLines& operator=(const BulkLines&) = delete;

private:
    bool& m_flag;
    bool m_before;
    data::FieldSelection m_noColumn;
};

} // namespace kovra::goods::detail
