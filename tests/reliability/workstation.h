#pragma once
// What the reliability test, its workers and the workstations benchmark
// share: the tenant, client and year every worker works in (made before the
// workers start), and the scenarios a worker can run.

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
// The retail scenario's shop: its tills sell the first item.
constexpr const char* kShop = "P1";
// The employees of the annual-leave scenario: codes 1 to kLeaveEmployees.
constexpr int kLeaveEmployees = 10;

// The session of a worker: the shared scope with an administrator's and
// the finance and goods rights, on the live server; view-only once the
// worker logged in so.
data::Session workerSession();
// The worker's operator logs in view-only ("само да гледа"): every session
// and window of the worker is then view-only.
void logInViewOnly();

// The administrator's client window of this workstation ticks the lock of
// the workers' client-year ("зк").
void lockTheYear(data::Connection& conn, const data::Session& session);

// One operation of a scenario on the worker's own connection. It returns what
// the test checks afterwards (the number it took, say); an exception is a
// failed operation and its message is reported.
using Operation = std::function<QString(data::Connection& conn, const data::Session& session)>;

struct ScenarioDef {
    const char* name;
    // The operation of a workstation that needs nothing open beforehand.
    Operation operation;
    // Rows the scenario needs besides the shared ones, made once before the
    // workers start (none when empty).
    std::function<void(data::Connection& conn)> prepare = {};
    // A workstation that opens something first (its windows' lists): run by
    // each worker before it reports ready; the operation it returns, which
    // keeps what was opened, replaces `operation`.
    std::function<Operation(data::Connection& conn, const data::Session& session)> open = {};
    // What a workstation sets that stops the scenario's writes (the payroll
    // month's lock, say): opens the window it is set in before the worker
    // reports ready, and returns the step that sets it; the client-year's
    // lock (lockTheYear) when empty.
    std::function<std::function<void()>(data::Connection& conn, const data::Session& session)> lock = {};
};

// Every scenario by name; a new one is one more row.
const std::vector<ScenarioDef>& scenarios();
// The scenario called `name`, or null.
const ScenarioDef* findScenario(const QString& name);

// On an empty database: the tenant, client, year, active client-year and
// voucher subgroup every worker works in, then the scenario's own rows.
void prepareWorkplace(data::Connection& conn, const ScenarioDef& scenario);

} // namespace kovra::test::reliability
