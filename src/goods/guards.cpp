#include "goods/guards.h"

namespace kovra::goods {

GuardVerdict editGuard(GuardedTab tab, const data::Session& s, const GuardContext& c, const GuardedDocument& d)
{
    GuardVerdict v;
    auto refuse = [&v](const QString& status = {}) {
        v.refused = true;
        if (!status.isEmpty())
            v.status = status;
    };
    if (!s.liveServer)
        refuse();
    if (!c.yearActive) {
        refuse();
    } else {
        bool posted = false;
        if (tab != GuardedTab::Offers && !c.flagprengg && !d.nalog.isEmpty()) {
            refuse(kStatusPosted);
            posted = true;
        }
        if (!posted) {
            if (d.listBroj < 0)
                refuse();
            else if (!c.mozePromeni)
                refuse();
        }
    }
    const bool other = c.ownDocumentsOnly && !s.rights.isAdministrator() && d.user_id != s.userId;
    if (tab == GuardedTab::Offers) {
        if (d.fl4 == 1 || d.fl5 == 1)
            refuse();
        if (other)
            refuse(kStatusOtherOperator);
        return v;
    }
    const bool f02 = s.rights.has(QStringLiteral("f02"));
    const bool issueRights = s.rights.has(QStringLiteral("r02")) && s.rights.has(QStringLiteral("r10"));
    if (!f02 && !(tab == GuardedTab::Outgoing && issueRights))
        refuse(kStatusNoRight);
    if (other)
        refuse(kStatusOtherOperator);
    if (s.yearLocked || s.viewOnly)
        refuse(kStatusYearLocked);
    return v;
}

} // namespace kovra::goods
