#pragma once
// What the reliability test and its workers share: the tenant, client and
// year every worker works in (the test makes them before it starts the
// workers), and the scenarios a worker can run.

#include "data/connection.h"
#include "data/session.h"

#include <QString>

#include <functional>
#include <vector>

namespace kovra::test::reliability {

constexpr int kKnig = 1;
constexpr int kClient = 1;
constexpr int kYear = 2025;
constexpr const char* kSubgroup = "10";   // the voucher subgroup of the workers' session
// The goods scenarios' warehouse (allowing `prd` and `isk`) and the items
// every receipt and issue has a line of.
constexpr const char* kGoodsWarehouse = "M1";
constexpr const char* kGoodsItems[] = {"A1", "A2"};

// The session of a worker: the shared scope with an administrator's and
// the finance and goods rights, on the live server.
data::Session workerSession();

// One operation of a scenario on the worker's own connection. It returns what
// the test checks afterwards (the number it took, say); an exception is a
// failed operation and its message is reported.
using Operation = std::function<QString(data::Connection& conn, const data::Session& session)>;

struct ScenarioDef {
    const char* name;
    Operation operation;
};

// Every scenario by name; a new one is one more row.
const std::vector<ScenarioDef>& scenarios();

} // namespace kovra::test::reliability
