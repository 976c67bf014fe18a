#pragma once
// The production code tables as editable datasets: a new row takes the
// session's tenant and client (and `kn_cli` where the table has it), the
// code is stored as its search key, trimmed, and every write passes the
// write guard with the materials right; the window's edits are refused
// silently while the session may not write.

#include "data/query.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::production {

struct CodeTable {
    const char* table;
    const char* key;        // the row id
    const char* select;     // the statement with its scope parameters
    const char* code;       // the code column kept as a search key ("" for none)
    int codeSize;
};

// Sets up `q` as the code table, following the session. `newRow` adds to
// the new-row defaults.
void codeTable(data::Query& q, data::Connection& conn, shell::Dm1Shell& shell, const CodeTable& t,
               std::function<void(data::Dataset&)> newRow = {});

// Opens the table on the session, or posts its open row and reads it again.
void openCodeTable(data::Query& q, shell::Dm1Shell& shell);

} // namespace kovra::production
