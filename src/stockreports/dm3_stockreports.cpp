/*
 * Prepares four read-only lists when the object is built and fetches their rows on demand. The
 * client-year comes from the shell's session at each call, so a change of session shows at the
 * next opening. The two partner lists share one statement builder and open(); the other two have
 * their own functions because their parameters differ.
 */
#include "stockreports/dm3_stockreports.h"

#include "data/fields.h"
#include "goods/reports/dm1_goods_invoices.h"
#include "shell/dm1shell.h"

namespace kovra::stockreports {

namespace {

// The class number is written into the text, so vid 1 gives (k.vid=1), while kcg and firma stay
// parameters for open().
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
    for (data::Query* q : {&Qvlezni_matf, &Qizlezni_matf, &Qzaobrabotka, &Qdok_user}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    Qvlezni_matf.setObjectName(QStringLiteral("Qvlezni_matf"));
    Qvlezni_matf.setSql(partnerItems(1, QStringLiteral("sum(b.iznos1) as iznos")));
    Qizlezni_matf.setObjectName(QStringLiteral("Qizlezni_matf"));
    Qizlezni_matf.setSql(partnerItems(2, QStringLiteral("sum(b.iznos1) as iznos, sum(b.iznos2) as iznos2")));

    Qzaobrabotka.setObjectName(QStringLiteral("Qzaobrabotka"));
    // The left join keeps an item that has no row in parts: its texts become '' and it sorts ahead
    // of the named ones. The key in parts is product group, '#' and code, so group 3 and item A5
    // look up 3#A5. The period takes in both d1 and d2.
    Qzaobrabotka.setSql(QStringList{
        QStringLiteral("select b.itemno, coalesce(min(p.opis_item),'') as opis_item, coalesce(min(p.zbirno),'') as zbirno,"
                       " coalesce(min(p.em),'') as em, sum(b.kol0) as kol, sum(b.iznos02) as iznos"),
        QStringLiteral("from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)"
                       " left outer join parts p on (p.citemno=concat(:kn_pgr,'#',b.itemno))"),
        QStringLiteral("where (a.kcg=:kcg) and (a.dok in ('prd','pr2d','otkb')) and (a.data between :d1 and :d2)"
                       " and (a.firma=:firma) and (a.prerabotka=1) and (b.itemno<>'')"),
        QStringLiteral("group by b.itemno"), QStringLiteral("order by zbirno, b.itemno")});

    Qdok_user.setObjectName(QStringLiteral("Qdok_user"));
    // The left joins keep a header whose operator, kind or partner is not found, with '' for the
    // name.
    Qdok_user.setSql(QStringList{
        QStringLiteral("select a.user_id, coalesce(u.user_ime,'') as user_ime, a.mag, a.dok,"
                       " coalesce(k.dok_opis,'') as dok_opis, a.vreme, a.broj, a.faktura, a.data,"
                       " left(coalesce(f.fir_ime,''),20) as fir_ime, a.dolguva_f, a.pobaruva_f"),
        QStringLiteral("from dok1 a left outer join users u on (u.knig=:knig) and (u.user_id=a.user_id)"
                       " left outer join dok k on (k.dok=a.dok) left outer join firmi f on (f.cfirma=a.cfirma)"),
        QStringLiteral("where (a.kcg=:kcg)"), QStringLiteral("order by a.vreme, a.iddok1")});
}

// Fits only Qvlezni_matf and Qizlezni_matf, whose statements have exactly these two parameters.
void Dm3StockReports::open(data::Query& list, int firma)
{
    data::reopen(list, {{"kcg", m_shell.scope().kcg()}, {"firma", firma}});
}

void Dm3StockReports::openProcessing(const goods::InvoiceRange& r, int firma)
{
    const data::Session s = m_shell.scope();
    data::reopen(Qzaobrabotka, {{"kcg", s.kcg()}, {"kn_pgr", s.kn_pgr()}, {"d1", r.d1}, {"d2", r.d2}, {"firma", firma}});
}

void Dm3StockReports::openDocumentUsers()
{
    const data::Session s = m_shell.scope();
    data::reopen(Qdok_user, {{"kcg", s.kcg()}, {"knig", s.knig}});
}

} // namespace kovra::stockreports
