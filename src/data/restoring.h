#pragma once
// A unit of the transaction runner that writes through datasets (their
// rules, their pending rows): before it runs again after a conflict, and
// when it fails, `restore` puts the datasets back as the database holds
// them; the failure is rethrown.
//
//     const Formed f = runRestoring(conn, [&] { cancelPending(); reopenLists(); },
//                                   [&](Connection&) { return formDocument(); });

#include "data/transaction.h"

#include <functional>

namespace kovra::data {

template <class Unit>
auto runRestoring(Connection& c, const std::function<void()>& restore, Unit&& unit)
{
    int attempt = 0;
    try {
        return runTransaction(c, [&](Connection& conn) {
            if (attempt++ > 0)
                restore();
            return unit(conn);
        });
    } catch (...) {
        restore();
        throw;
    }
}

} // namespace kovra::data
