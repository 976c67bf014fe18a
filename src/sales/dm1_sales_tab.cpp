// What the outgoing tab asks of the issue documents: the header's save past
// its edit guard and the removal of empty lines.

#include "sales/dm1_sales.h"

#include "goods/dm1_goods.h"

#include <QScopeGuard>

namespace kovra::sales {

using data::DatasetState;
using data::Query;

void Dm1Sales::Qizapdate()
{
    // Lowered afterwards even when it was raised before (the voucher box
    // raises it on entering and saves on leaving).
    doz2 = true;
    const auto lower = qScopeGuard([this] { doz2 = false; });
    Query& h = m_goods.Qizlez1;
    if (!h.isActive())
        return;
    if (h.state() == DatasetState::Edit || h.state() == DatasetState::Insert)
        h.post();
    applyHeader();
}

void Dm1Sales::brisi_prazen_izlez()
{
    Query& lines = m_goods.Qizlez2;
    if (!lines.isActive() || m_goods.DaliMatIzlez())
        return;
    while (!lines.isEmpty() && lines.locate(QStringLiteral("itemno"), QString())) {
        lines.remove();
        if (lines.lastOperationAborted())
            break;
    }
    applyIssueLines();
}

} // namespace kovra::sales
