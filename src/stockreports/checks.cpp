/*
 * Serial, item and partner checks run as read-only queries whose SQL is fixed once in the
 * constructor; the methods only bind parameters and reopen them. The serial check joins two result
 * sets in memory, counts first and lines second, and copies just the mismatches into the caller's
 * table. The other two checks leave their query open, so its rows are read through the public
 * query or its data source.
 */
#include "stockreports/checks.h"

#include "data/fields.h"
#include "data/memtable.h"

#include <QHash>

namespace kovra::stockreports {

using core::Currency;
using data::F;

bool serialsInOrder(Currency kol0, int kol_sb, int entered)
{
    // A fractional quantity is compared by its rounded value: 2.9 with kol_sb 3 and 3 entered
    // passes, while 2 entered fails.
    const qint64 whole = kol0.roundToUnits();
    return whole == kol_sb && whole == entered;
}

ConsistencyChecks::ConsistencyChecks(data::Connection& conn)
{
    for (data::Query* q : {&Qfalicni_sb, &Qfal_sb2, &QtestParts, &QtestFirmi}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    // Both serial queries share this text, so the counts cover the same lines that are listed and
    // both need kcg and mag bound. The aliases a, b, c and p are used by the select lists put in
    // front of it.
    const QString lines = QStringLiteral(
        " from dok1 a join dok b on (b.dok=a.dok) join dok2 c on (c.dokbroj1=a.dokbroj1)"
        " join parts p on (p.citemno=c.citemno)"
        " where (a.kcg=:kcg) and (a.mag=:mag) and (b.vid in (1,2)) and (p.imasb=1)");
    Qfalicni_sb.setObjectName(QStringLiteral("Qfalicni_sb"));
    Qfalicni_sb.setSql(QStringList{
        QStringLiteral("select a.iddok1, a.dokbroj1, a.broj, a.data, a.dok, a.mag, a.mag2, c.iddok2, c.itemno, c.kol0,"
                       " c.kol_sb, p.opis_item, p.descr_item, b.dok_opis, b.vid") + lines,
        QStringLiteral("order by a.mag, a.dok, a.broj, c.iddok2")});
    // The counts of the whole warehouse in one pass, found by line.
    Qfal_sb2.setObjectName(QStringLiteral("Qfal_sb2"));
    // A line with no non-empty serial number gives no row here; serialCheck reads that absence as
    // zero.
    Qfal_sb2.setSql(QStringList{QStringLiteral("select s.iddok2, count(*) as kol from sbroevi s"
                                               " where (s.sbroj<>'') and s.iddok2 in (select c.iddok2") + lines +
                                    QStringLiteral(")"),
                                QStringLiteral("group by s.iddok2")});

    QtestParts.setObjectName(QStringLiteral("QtestParts"));
    // The outer join keeps a line whose partner is missing too, with an empty fir_ime. There is no
    // warehouse condition, so one run covers all warehouses of the kcg.
    QtestParts.setSql(QStringList{
        QStringLiteral("select c.itemno, a.data, c.kol_vl as vlez, c.kol_iz as izlez, c.cena_m1 as cena,"
                       " c.dolguva_m1 as dolguva, c.pobaruva_m1 as pobaruva, c.iddok2, a.iddok1, a.mag, a.dok, a.nalog,"
                       " a.cbroj, a.mag2, b.dok_opis, coalesce(f.fir_ime,'') as fir_ime, a.orderno, b.vid, c.poz1,"
                       " c.poz2, c.kol_sb, c.lot"),
        QStringLiteral("from dok1 a join dok b on (b.dok=a.dok) join dok2 c on (c.dokbroj1=a.dokbroj1)"
                       " left outer join firmi f on (f.cfirma=a.cfirma)"),
        QStringLiteral("where (a.kcg=:kcg) and (b.vid in (1,2)) and (c.itemno<>'')"
                       " and not exists (select 1 from parts p where p.citemno=c.citemno)"),
        QStringLiteral("order by c.itemno, a.mag, a.data")});

    QtestFirmi.setObjectName(QStringLiteral("QtestFirmi"));
    // A true ifclient switches the grcl2 condition off. Lines with firma zero or less name no
    // partner and are not reported.
    QtestFirmi.setSql(QStringList{
        QStringLiteral("select g.firma, g.client, g.godina, g.nalog, g.data, g.opis, g.dolguva, g.pobaruva from gkniga g"),
        QStringLiteral("where (g.knig=:knig) and (g.firma>0)"
                       " and g.client in (select k.client from clients k where (k.knig=:knig)"
                       " and (:ifclient or (k.grcl2=:grcl2)))"
                       " and not exists (select 1 from firmi f where f.cfirma=g.cfirma)"),
        QStringLiteral("order by g.client, g.godina, g.firma, g.data")});
}

int ConsistencyChecks::serialCheck(const data::Session& s, const QString& mag, data::MemTable& rows)
{
    // The counts must be complete before the lines are walked, because each line looks its own up
    // by iddok2.
    data::reopen(Qfal_sb2, {{"kcg", s.kcg()}, {"mag", mag}});
    QHash<qint64, int> entered;
    for (Qfal_sb2.first(); !Qfal_sb2.eof(); Qfal_sb2.next())
        entered.insert(F(Qfal_sb2, "iddok2")->asLargeInt(), F(Qfal_sb2, "kol")->asInteger());
    data::reopen(Qfalicni_sb, {{"kcg", s.kcg()}, {"mag", mag}});
    rows.disableControls();
    rows.emptyTable();
    int listed = 0;
    data::Query& q = Qfalicni_sb;
    for (q.first(); !q.eof(); q.next()) {
        const qint64 iddok2 = F(q, "iddok2")->asLargeInt();
        // A missing key yields 0, so a line with kol0 2, kol_sb 2 and nothing entered is listed
        // with ksaldo 0, while one with all three at zero is in order.
        const int count = entered.value(iddok2);
        const int kol_sb = F(q, "kol_sb")->asInteger();
        const Currency kol0 = F(q, "kol0")->asCurrency();
        if (serialsInOrder(kol0, kol_sb, count))
            continue;
        rows.append();
        // Writes to the row just appended, so it is valid only between append and post.
        auto str = [&rows](const char* n, const QString& v) { F(rows, n)->setAsString(v); };
        str("grp", F(q, "dok")->asString());
        str("grupa_opis", F(q, "dok_opis")->asString());
        str("isize16", QString::number(F(q, "vid")->asInteger()));
        str("isize1", F(q, "mag")->asString());
        str("isize2", QString::number(F(q, "broj")->asLargeInt()));
        str("itemno", F(q, "itemno")->asString());
        str("opis_item", F(q, "opis_item")->asString());
        F(rows, "kvlez")->setAsCurrency(kol0);
        F(rows, "kizlez")->setAsCurrency(Currency::fromUnits(kol_sb));
        F(rows, "ksaldo")->setAsCurrency(Currency::fromUnits(count));
        str("isize3", QString::number(F(q, "iddok1")->asLargeInt()));
        str("isize4", QString::number(iddok2));
        rows.post();
        ++listed;
    }
    Qfalicni_sb.close();
    Qfal_sb2.close();
    // Back to the first row while the controls are still off, so they resume at the top of the
    // list.
    rows.first();
    rows.enableControls();
    return listed;
}

void ConsistencyChecks::openMissingItems(const data::Session& s) { data::reopen(QtestParts, {{"kcg", s.kcg()}}); }

void ConsistencyChecks::openMissingPartners(const data::Session& s, data::Query& clients)
{
    // The two values are copied from the client list's current parameters, so this list follows
    // the same filter. Where ifclient is absent, true is bound and every client of the knig is
    // included.
    const data::Param* ifclient = clients.findParam(QStringLiteral("ifclient"));
    const data::Param* grcl2 = clients.findParam(QStringLiteral("grcl2"));
    data::reopen(QtestFirmi, {{"knig", s.knig},
                              {"ifclient", ifclient ? ifclient->value() : QVariant(true)},
                              {"grcl2", grcl2 ? grcl2->value() : QVariant(QString())}});
}

} // namespace kovra::stockreports
