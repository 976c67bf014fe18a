#include "data/guard.h"

namespace kovra::data {

Refused::Refused(Refusal reason) : core::KovraError(messageFor(reason)), m_reason(reason) {}

QString Refused::messageFor(Refusal reason)
{
    switch (reason) {
    case Refusal::BackupServer:
        return {};
    case Refusal::ViewOnly:
    case Refusal::YearLocked:
        return QStringLiteral("Годината е заклучена !");
    case Refusal::NoRight:
        return QStringLiteral("Немате овластување за промена");
    }
    return {};
}

std::optional<Refusal> writeRefusal(const Session& s, QStringView right, WriteScope scope)
{
    if (!s.liveServer)
        return Refusal::BackupServer;
    if (s.viewOnly)
        return Refusal::ViewOnly;
    if (scope == WriteScope::Year && s.yearLocked)
        return Refusal::YearLocked;
    if (!right.isEmpty() && !s.rights.mayChange(right.toString()))
        return Refusal::NoRight;
    return std::nullopt;
}

void requireWrite(const Session& s, QStringView right, WriteScope scope)
{
    if (const auto why = writeRefusal(s, right, scope))
        throw Refused(*why);
}

} // namespace kovra::data
