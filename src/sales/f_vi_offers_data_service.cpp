// A service job closed as finished, and its finished date cleared.

#include "sales/f_vi_offers_data.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "sales/dm1_offers.h"
#include "shell/dm1shell.h"

namespace kovra::sales {

using data::F;
using data::hasRows;
using data::startEdit;

bool OffersTabData::finishServiceJob()
{
    data::Query& h = m_offers.Qprof1;
    // A job whose fl4 is already non-zero leaves before the edit starts, so a second call can't
    // move its dfak.
    if (!hasRows(h) || F(h, "fl4")->asInteger() != 0)
        return false;
    if (!startEdit(h))
        return false;
    F(h, "dfak")->setAsDateTime(m_shell.clock());
    F(h, "fl4")->setAsInteger(1);
    F(h, "fl5")->setAsInteger(1);
    h.post();
    m_offers.Qprofapdate();
    return !h.lastOperationAborted();
}

bool OffersTabData::clearServiceFinished()
{
    data::Query& h = m_offers.Qprof1;
    if (!hasRows(h) || !startEdit(h))
        return false;
    // This method empties dfak alone; fl4 and fl5 are not touched here, so a job with fl4 1 is
    // still refused by finishServiceJob afterwards.
    F(h, "dfak")->clear();
    h.post();
    m_offers.Qprofapdate();
    return !h.lastOperationAborted();
}

} // namespace kovra::sales
