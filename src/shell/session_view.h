#pragma once
// What the shell's own services read of the workstation's session record
// (DM1.Qcomp). The session record's owner hands out a SessionSource; the
// services ask it each time, so they always see the record as it stands.

#include <QDateTime>
#include <QString>

#include <functional>

namespace kovra::shell {

struct SessionView {
    int knig = 0;
    int client = 0;
    int godina = 0;
    QString userId;      // logged-in operator
    int lng = 0;         // 0 no translation, 1 own language, 2.. foreign
    QString compId;      // workstation identity
    QString compName;
    QString userName;    // system user
};

using SessionSource = std::function<SessionView()>;
// The workstation's clock; tests give a fixed one.
using Clock = std::function<QDateTime()>;

inline Clock systemClock()
{
    return [] { return QDateTime::currentDateTime(); };
}

} // namespace kovra::shell
