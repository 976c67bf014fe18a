#pragma once
// What the shell's own services read of the workstation's session record
// (DM1.Qcomp). The session record's owner hands out a SessionSource; the
// services ask it each time, so they always see the record as it stands.

#include "data/session.h"

#include <QDateTime>

#include <functional>

namespace kovra::shell {

using SessionSource = std::function<data::Session()>;
// The workstation's clock; tests give a fixed one.
using Clock = std::function<QDateTime()>;

inline Clock systemClock()
{
    return [] { return QDateTime::currentDateTime(); };
}

} // namespace kovra::shell
