#include "ledger/session.h"

#include "data/dataset.h"

namespace kovra::ledger {

LedgerSession sessionFromQcomp(const data::Dataset& Qcomp)
{
    auto f = [&](const char* name) { return Qcomp.fieldByName(QString::fromLatin1(name)); };
    LedgerSession s;
    s.knig = f("KNIG")->asInteger();
    s.client = f("client")->asInteger();
    s.godina = f("godina")->asInteger();
    s.lng = f("lng")->asInteger();
    s.grupaf = f("grupaf")->asInteger();
    s.grupak = f("grupak")->asString();
    s.grkplus = f("grkplus")->asString();
    s.userId = f("user_id")->asString();
    return s;
}

} // namespace kovra::ledger
