#pragma once
// Row triggers that a bulk writer does the work of itself. A table whose
// per-row triggers keep a summary (the journal's balances) lets a writer
// that adds the whole batch's change in one grouped statement skip them: the
// triggers do nothing while the session variable they test is set, and the
// writer sets it only around its own statements on its own connection.
//
//     {
//         data::TriggersOff off(c, "gkniga_saldo_off");
//         c.exec(insertOfTheBatch);
//     }
//     c.exec(groupedSumsOfTheBatch);
//
// The variable is cleared when the object goes, on every path: after a
// failed statement too (a rolled-back transaction leaves the connection's
// variables as they were), and when it cannot be cleared the link is closed,
// taking the variable with it, so no later statement of the connection ever
// runs with the triggers off.

#include "data/connection.h"

#include <QByteArray>

namespace kovra::data {

class TriggersOff {
public:
    // `variable`: the name the triggers test, from a fixed text in the caller.
    TriggersOff(Connection& c, const char* variable);
    ~TriggersOff();
    TriggersOff(const TriggersOff&) = delete;
    TriggersOff& operator=(const TriggersOff&) = delete;

private:
    Connection& m_conn;
    QByteArray m_clear;
};

} // namespace kovra::data
