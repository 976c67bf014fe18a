// The posting tab's lists: warehouses (Qmag5), their kinds of one side with
// the count of documents without a voucher (Qmag_dok5), the kind's
// documents per voucher number (Qknizdok1) and the documents of one voucher
// number (Qknizdok2), each the detail of the one before; the month list
// Mmes; the subgroup's last and next voucher; a retail day report's totals.

#include "goods/dm1_goods.h"

#include "data/fields.h"
#include "data/sql.h"
#include "ledger/masters/lookups.h"
#include "ledger/journal/vouchernumbers.h"
#include "shell/dm1shell.h"

namespace kovra::goods {

using data::FieldType;
using data::Query;
using data::Sql;
using data::F;
using data::hasRows;
using data::startEdit;
using data::text;

void Dm1Goods::setUpPostingTab()
{
    Qknizdok1.setObjectName(QStringLiteral("Qknizdok1"));
    Qknizdok1.setConnection(&m_conn);
    Qknizdok1.setSql(QStringList{"select nalog, count(*) as kolku, max(mag) as mag, max(dok) as dok from dok1",
                                 "where (kcg=:kcg) and (mag=:mag) and (dok=:dok)", "group by nalog",
                                 "order by nalog"});
    Qknizdok1.setReadOnly(true);
    Qknizdok1.setMasterSource(&DQmag_dok5);

    Qknizdok2.setObjectName(QStringLiteral("Qknizdok2"));
    Qknizdok2.setConnection(&m_conn);
    Qknizdok2.setSql(QStringList{
        "select a.iddok1, a.nalog, a.dokbroj1, a.broj, a.data, a.nfakt, left(a.faktura, 15) as faktura,",
        "left(b.fir_ime, 15) as fir_ime, a.mag2, a.dolguva_m1, a.pobaruva_m1, a.dolguva_f, a.pobaruva_f,",
        "a.mag, a.dok from dok1 a", "left outer join firmi b on (b.cfirma=a.cfirma)",
        // The group without a voucher number comes as null.
        "where (a.kcg=:kcg) and (a.mag=:mag) and (a.dok=:dok) and (a.nalog=coalesce(:nalog, '')) and (a.broj<>0)",
        "order by a.broj"});
    Qknizdok2.setReadOnly(true);
    Qknizdok2.setMasterSource(&DQknizdok1);

    // A detail closes with its master and is not opened again by it: each
    // list opens the next one after it opened.
    Qmag_dok5.afterOpen = [this](data::Dataset&) {
        if (!Qknizdok1.isActive())
            Qknizdok1.open();
    };
    Qknizdok1.afterOpen = [this](data::Dataset&) {
        if (!Qknizdok2.isActive())
            Qknizdok2.open();
    };
    for (Query* q : {&Qknizdok1, &Qknizdok2})
        m_shell.activation.followDataset(
            q, [](Query& q, const data::Session& s) { q.setParam(QStringLiteral("kcg"), s.kcg()); });

    Mmes.setObjectName(QStringLiteral("Mmes"));
    Mmes.addFieldDef(QStringLiteral("mes"), FieldType::Integer);
    Mmes.addFieldDef(QStringLiteral("cmes"), FieldType::String, 20);
    Mmes.createTable();
}

void Dm1Goods::postingSide(int vid)
{
    Qmag_dok5.close();
    Qmag_dok5.setParam(QStringLiteral("klasa"), vid);
    if (!Qmag5.isActive())
        Qmag5.open();
    Qmag_dok5.open();
}

void Dm1Goods::refreshPostingLists(const QString& nalog)
{
    // The counts and groups change with every assignment.
    const QString dok = text(Qmag_dok5, "dok");
    Qmag_dok5.close();
    Qmag_dok5.open();
    Qmag_dok5.locate(QStringLiteral("dok"), dok);
    if (!Qknizdok1.locate(QStringLiteral("nalog"), nalog))
        Qknizdok1.first();
    for (Query* q : {&QList_vl, &QList_iz})
        if (q->isActive())
            q->refresh();
}

void Dm1Goods::fillMonths(const QStringList& names)
{
    Mmes.emptyTable();
    if (!Mmes.isActive())
        Mmes.open();
    for (int m = 1; m <= 12; ++m) {
        Mmes.append();
        F(Mmes, "mes")->setAsInteger(m);
        F(Mmes, "cmes")->setAsString(names.value(m - 1));
        Mmes.post();
    }
    Mmes.first();
}

Dm1Goods::VoucherFromGroup Dm1Goods::subgroupVoucher(const QString& grnalText, VoucherPick pick, QString* nalog)
{
    const QString grnal = grnalText.trimmed();
    if (grnal.isEmpty())
        return VoucherFromGroup::NoGroup;
    bool digit = false;
    const int grupa = grnal.left(1).toInt(&digit);
    const data::Session s = m_shell.scope();
    if (!digit
        || !m_conn.scalar(Sql("select idgkniga3 from gkniga3 where knig=? and grupa_kn=? and podgrupa_kn=? limit 1",
                              {s.knig, grupa, grnal}))
                .isValid())
        return VoucherFromGroup::NotASubgroup;
    m_shell.setSessionValue("grupa_kn", grupa);
    m_shell.setSessionValue("podgrupa_kn", grnal);

    const QString kcgp = s.kcg() + u'#' + grnal;
    if (pick == VoucherPick::Last) {
        *nalog = m_conn.scalar(Sql("select nalog from gkniga2 where kcgp=? order by nalog desc limit 1", {kcgp}))
                     .toString();
        return nalog->isEmpty() ? VoucherFromGroup::NoVoucher : VoucherFromGroup::Written;
    }
    const int last = ledger::lastVoucherNumber(m_conn, kcgp).toInt();
    *nalog = grnal + u'-' + ledger::vodeckinuli(QString::number(last + 1));
    return VoucherFromGroup::Written;
}

void Dm1Goods::retailDayTotals(const QString& dokbroj1)
{
    // The document's warehouse and kind, read to the end before the lists
    // move: their events read the server on the same connection.
    QString mag, dok;
    {
        auto rs = m_conn.query(Sql("select mag, dok from dok1 where dokbroj1=?", {dokbroj1}));
        if (!rs.next())
            return;
        mag = rs.text(0);
        dok = rs.text(1);
    }
    for (Query* q : {&Qmag_iz, &Qdok_iz})
        if (!q->isActive())
            q->open();
    if (text(Qmag_iz, "mag") != mag)
        Qmag_iz.locate(QStringLiteral("mag"), mag);
    Qdok_iz.locate(QStringLiteral("dok"), dok);
    writeSelection("mag_iz", Qmag_iz, "mag");
    writeSelection("dok_iz", Qdok_iz, "dok");
    if (!QList_iz.isActive())
        QList_iz.open();
    // A list read before the day was opened lacks it: read again once.
    if (!QList_iz.locate(QStringLiteral("dokbroj1"), dokbroj1)) {
        QList_iz.refresh();
        if (!QList_iz.locate(QStringLiteral("dokbroj1"), dokbroj1))
            return;
    }
    for (Query* q : {&Qizlez1, &Qizlez2})
        if (!q->isActive())
            q->open();
    QIzlez2_total();
    applyPending({&Qizlez1});
}

} // namespace kovra::goods
