#include "stockreports/dm3_stockreports.h"

#include "data/fields.h"
#include "shell/dm1shell.h"

namespace kovra::stockreports {

namespace {

QStringList partnerItems(int vid, const QString& sums)
{
    return {QStringLiteral("select b.itemno, sum(b.kol0) as kol, ") + sums,
            QStringLiteral("from dok1 a join dok k on (k.dok=a.dok) join dok2 b on (b.dokbroj1=a.dokbroj1)"),
            QStringLiteral("where (a.kcg=:kcg) and (a.firma=:firma) and (k.vid=%1) and (b.itemno<>'')").arg(vid),
            QStringLiteral("group by b.itemno"), QStringLiteral("order by b.itemno")};
}

} // namespace

Dm3StockReports::Dm3StockReports(data::Connection& conn, shell::Dm1Shell& shell) : m_shell(shell)
{
    for (data::Query* q : {&Qvlezni_matf, &Qizlezni_matf}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    Qvlezni_matf.setObjectName(QStringLiteral("Qvlezni_matf"));
    Qvlezni_matf.setSql(partnerItems(1, QStringLiteral("sum(b.iznos1) as iznos")));
    Qizlezni_matf.setObjectName(QStringLiteral("Qizlezni_matf"));
    Qizlezni_matf.setSql(partnerItems(2, QStringLiteral("sum(b.iznos1) as iznos, sum(b.iznos2) as iznos2")));
}

void Dm3StockReports::open(data::Query& list, int firma)
{
    data::reopen(list, {{"kcg", m_shell.scope().kcg()}, {"firma", firma}});
}

} // namespace kovra::stockreports
