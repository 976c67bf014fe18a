// What the outgoing tab asks of the issue documents: the header's save past
// its edit guard, the removal of empty lines, the new document under the
// header numbering's lock, the partner and document searches, and the
// header's pick lists.

#include "sales/dm1_sales.h"
#include "sales/billingrun.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/newrow.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/numbering.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <QScopeGuard>

namespace kovra::sales {

using data::Dataset;
using data::DatasetState;
using data::FieldType;
using data::Query;
using data::Sql;
using data::editing;
using data::F;
using data::hasRows;
using data::startEdit;
using data::text;

void Dm1Sales::setUpTab()
{
    Qnajizlez.setObjectName(QStringLiteral("Qnajizlez"));
    Qnajizlez.setConnection(&m_conn);
    Qnajizlez.setSql(QStringList{
        "select a.iddok1, a.broj, a.data, a.faktura, b.fir_ime, a.firdel, a.nalog, a.orderno, a.mzr, a.dolguva_f",
        "from dok1 a left outer join firmi b on (b.cfirma=a.cfirma)",
        "where (a.kcg=:kcg) and (a.mag=:mag) and (a.dok=:dok) and (a.dokbroj1>'')"
        " and (concat(a.orderno,'#',a.faktura,'#',a.mzr,'#',coalesce(b.zbirno,'')) like :pattern)",
        "order by a.broj"});
    Qnajizlez.setReadOnly(true);

    Qfir_deli.setObjectName(QStringLiteral("Qfir_deli"));
    Qfir_deli.setConnection(&m_conn);
    Qfir_deli.setSql(QStringList{"select firdel, firdel_opis from fir_del", "where cfirma=:cfirma", "order by firdel"});
    Qfir_deli.setReadOnly(true);
    Qfir_deli.setMasterSource(&m_goods.DQizlez1);

    // The operators' names of the header's operator and salesperson.
    DQusers2.setDataset(&m_shell.Qusers2);
    Query& h = m_goods.Qizlez1;
    h.addLookupField(QStringLiteral("user_ime"), FieldType::String, 45, QStringLiteral("user_id"), &m_shell.Qusers2,
                     QStringLiteral("user_id"), QStringLiteral("user_ime"));
    h.addLookupField(QStringLiteral("kmc_ime"), FieldType::String, 45, QStringLiteral("kmc_id"), &m_shell.Qusers2,
                     QStringLiteral("user_id"), QStringLiteral("user_ime"));
}

void Dm1Sales::Qizapdate()
{
    // Lowered afterwards even when it was raised before (the voucher box
    // raises it on entering and saves on leaving).
    doz2 = true;
    const auto lower = qScopeGuard([this] { doz2 = false; });
    Query& h = m_goods.Qizlez1;
    if (!h.isActive())
        return;
    if (editing(h))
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

// ---------------------------------------------------------------- new document

goods::NumberOffer Dm1Sales::offerIssueNumber()
{
    const data::Session s = m_shell.session();
    for (Query* q : {&m_goods.Qmag_iz, &m_goods.Qdok_iz})
        if (!q->isActive())
            q->open();
    const goods::NumberOffer offer =
        goods::offerNumber(m_conn, s.kcg(), text(m_goods.Qmag_iz, "mag"), text(m_goods.Qdok_iz, "dok"), s.userId);
    if (offer.ownEmpty) {
        reopenIssue(offer.broj);
        ui::dialogs().message(QStringLiteral("Внимавајте, последниот документ е празен и не се зафаќа нов !"));
    }
    return offer;
}

bool Dm1Sales::reopenIssue(qint64 broj)
{
    Query& list = m_goods.QList_iz;
    const qint64 was = hasRows(list) ? F(list, "broj")->asLargeInt() : -1;
    for (Query* q : {&m_goods.Qmag_iz, &m_goods.Qdok_iz})
        if (!q->isActive())
            q->open();
    applyLines();
    Qizapdate();
    for (Query* q : {&m_goods.Qizlez2, &m_goods.Qizlez1, &list})
        q->close();
    list.open();
    const bool found = list.locate(QStringLiteral("broj"), broj);
    if (!found && was >= 0)
        list.locate(QStringLiteral("broj"), was);
    m_goods.Qizlez1.open();
    m_goods.Qizlez2.open();
    // The list moved while its header was closed: the view again, on the
    // header now shown (its discount and text flags).
    m_goods.vidlivost4();
    return found;
}

bool Dm1Sales::openIssue(const QString& number, bool proposed)
{
    if (number.trimmed() <= QStringLiteral("0"))
        return false;
    bool ok = false;
    const qint64 wanted = number.trimmed().toLongLong(&ok);
    if (!ok || wanted <= 0) {
        // Text names no document: nothing is opened or created.
        ui::dialogs().message(QStringLiteral("Бројот на документот мора да биде цел број поголем од 0 !"));
        return false;
    }
    const bool found = reopenIssue(wanted);
    if (!m_goods.izlezSwitches.mozeNov || (found && !proposed))
        return false;
    if (appendIssue(wanted, proposed) == 0)
        return false;
    for (Query* q : {&m_goods.QNdok, &m_goods.Qdok_iz}) {
        if (q->isActive())
            q->refresh();
    }
    return true;
}

qint64 Dm1Sales::appendIssue(qint64 wanted, bool proposed)
{
    for (Query* q : {&m_goods.Qmag_iz, &m_goods.Qdok_iz})
        if (!q->isActive())
            q->open();
    Query& h = m_goods.Qizlez1;
    // The authorised person carries over from the document in view.
    const QString ovl = text(h, "ovl");
    const QString dok = text(m_goods.Qdok_iz, "dok");
    const QString mag = text(m_goods.Qmag_iz, "mag");
    const QString kcg = m_shell.scope().kcg();
    qint64 created = 0;
    data::runTransaction(m_conn, [&](data::Connection& c) {
        // The client-year rows first, then the numbering's lock row.
        data::guardWrite(c, issueWriteRule());
        const goods::NumberClaim claim = goods::claimNumber(c, kcg, mag, dok, wanted, proposed);
        if (claim.taken)
            return;
        // A refused insert (the header's guard) creates nothing; a lost race
        // runs the unit again from a header without this row.
        const bool written = data::appendApplied(h, [&] {
            F(h, "broj")->setAsLargeInt(claim.broj);
            if (dok == u"OdKns")
                F(h, "datafak")->setAsString(QStringLiteral("По одјава од ") + text(m_goods.Qmag_iz, "mag_opis") +
                                             QStringLiteral(" број "));
            F(h, "ovl")->setAsString(ovl);
        });
        if (written)
            created = claim.broj;
    },
    {.raceKeys = {goods::kHeaderKey}});
    if (created != 0) {
        if (m_run) {
            // A billing series reads the kind's list once when it ends
            // (BillingRun::showLast): the header stays on the new document
            // as written, and is read again under its own key.
            h.setParam(QStringLiteral("dokbroj1"), text(h, "dokbroj1"));
            m_run->lastIssue = created;
        } else {
            reopenIssue(created);
        }
    }
    return created;
}

// ---------------------------------------------------------------- searches

Dm1Sales::PartnerEntry Dm1Sales::partnerFromText(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return PartnerEntry::None;
    const int activ = ledger::yearListValue(&m_shell, QStringLiteral("activ")).toInt();
    const ledger::PartnerHit hit =
        ledger::partnerHit(ledger::Lookups(m_conn, m_shell.scope(), m_ledger).barajFirma(t, activ, 0), m_ledger);
    if (hit.byNumber) {
        // A partner's number typed exactly only makes it current.
        if (hit.kind == ledger::PartnerHit::Taken && t == QString::number(hit.firma))
            return PartnerEntry::Unchanged;
        return PartnerEntry::None;
    }
    if (hit.kind == ledger::PartnerHit::Choice)
        return PartnerEntry::Listed;
    if (hit.kind != ledger::PartnerHit::Taken)
        return PartnerEntry::None;
    const int firma = hit.firma;
    Query& h = m_goods.Qizlez1;
    if (firma <= 0 || !hasRows(h) || !startEdit(h))
        return PartnerEntry::None;
    F(h, "firma")->setAsInteger(firma);
    h.post();
    if (h.lastOperationAborted()) {
        h.cancel();
        return PartnerEntry::None;
    }
    Qizapdate();
    return PartnerEntry::Written;
}

bool Dm1Sales::searchIssues(const QString& typed)
{
    const QString key = core::mb_en2(typed).trimmed();
    if (key.isEmpty())
        return false;
    Qnajizlez.close();
    Qnajizlez.setParam(QStringLiteral("kcg"), m_shell.session().kcg());
    Qnajizlez.setParam(QStringLiteral("mag"), text(m_goods.Qmag_iz, "mag"));
    Qnajizlez.setParam(QStringLiteral("dok"), text(m_goods.Qdok_iz, "dok"));
    Qnajizlez.setParam(QStringLiteral("pattern"), data::containsPattern(key));
    Qnajizlez.open();
    return !Qnajizlez.isEmpty();
}

void Dm1Sales::showIssue(qint64 iddok1)
{
    Query& list = m_goods.QList_iz;
    if (!list.isActive())
        list.open();
    list.locate(QStringLiteral("iddok1"), iddok1);
}

bool Dm1Sales::locateLineItem(const QString& prefix)
{
    Query& lines = m_goods.Qizlez2;
    if (prefix.isEmpty() || !hasRows(lines))
        return false;
    return lines.locate(QStringLiteral("itemno"), prefix, data::LocateOption::PartialKey);
}

} // namespace kovra::sales
