// Minimum stock and procurement lists, and their items put into a document.

#include "sales/minimum.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "shell/dm1shell.h"

#include <QSet>

#include <array>

namespace kovra::sales {

using data::F;
using data::Query;
using data::Sql;
using data::hasRows;
using data::text;

namespace {

// The price condition of the minimum list by price group (its fourth line).
const std::array<const char*, 6> kPriced{"", "and (b.cena1>0)", "and (b.cena2>0)",
                                         "and (b.cena3>0)", "and (b.cena4>0)", "and (b.cena5>0)"};
// Zero-based index of the empty string in Qminimalna's SQL list; adding or removing a line before
// it means changing this too.
constexpr int kPriceLine = 3;

// The item codes `lines` holds.
QSet<QString> itemsOf(const data::Dataset& lines)
{
    // An inactive dataset yields an empty set.
    QSet<QString> out;
    if (!lines.isActive())
        return out;
    // Rows are read by index, so the current row of `lines` stays where it is.
    const int itemno = F(lines, "itemno")->index();
    for (int r = 0; r < lines.rowCount(); ++r)
        out.insert(lines.valueAt(r, itemno).toString());
    return out;
}

// A line of item `itemno` appended to `lines` and posted; whether it was.
bool appendItem(data::Dataset& lines, const QString& itemno)
{
    // An append can be aborted, in which case there is no new row to fill and nothing is posted.
    lines.append();
    if (lines.lastOperationAborted())
        return false;
    data::FieldSelection none(lines, {});
    F(lines, "itemno")->setAsString(itemno);
    // Posts only if the row is still being edited once the item has been set.
    if (data::editing(lines))
        lines.post();
    return !lines.lastOperationAborted();
}

} // namespace

// Prepares both queries as read-only without opening them; postavi_minimalna and refreshPurchases
// bind the parameters and open them.
MinimumStock::MinimumStock(data::Connection& conn, shell::Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    for (Query* q : {&Qminimalna, &Qnabaveno}) {
        q->setConnection(&m_conn);
        q->setReadOnly(true);
    }
    Qminimalna.setObjectName(QStringLiteral("Qminimalna"));
    // The outer join keeps items that have no stock row, which are listed with quantity 0. The
    // comparison is strict, so an item holding exactly its minimum is not listed.
    Qminimalna.setSql(QStringList{
        "select b.itemno, coalesce(z.kolicina,0) as kolicina, b.opis_item, b.em, b.grp, b.zbirno, b.minkol from parts b",
        "left outer join zaliha z on (z.kcgmi=concat(:kcgm,'#',b.itemno))",
        "where (b.kn_pgr=:kn_pgr) and (b.minkol>0) and ((z.idzaliha is null) or (z.kolicina<b.minkol))", "",
        "order by b.grp, b.zbirno, b.itemno"});
    Qnabaveno.setObjectName(QStringLiteral("Qnabaveno"));
    // One row per item, with each column's maximum taken separately: the quantity, price and date
    // shown may come from different purchases, and the price is the highest, not the latest.
    Qnabaveno.setSql(QStringList{
        "select a.itemno, max(p.opis_item) as opis_item, max(p.em) as em, max(a.kol0) as kol0,"
        " max(a.cena02) as cena02, max(b.data) as data, max(p.zbirno) as zbirno, max(p.grp) as grp,"
        " coalesce(max(z.kolicina),0) as kolicina, coalesce(max(z.rezerv),0) as rezerv, max(p.minkol) as minkol"
        " from dok2 a",
        "join dok1 b on (b.dokbroj1=a.dokbroj1)", "join dok k on (k.dok=b.dok)",
        "left outer join parts p on (p.citemno=a.citemno)",
        "left outer join zaliha z on (z.kcgmi=concat(:kcgm,'#',a.itemno))",
        "where (b.kcg=:kcg) and (b.firma=:firma) and (k.vid=:vid) and (a.kol0>0) and (b.data between :od and :do)",
        "group by a.itemno", "order by max(p.grp), max(p.zbirno), a.itemno"});
}

// When the warehouse has no row, only the code is filled in and the other members keep their
// initial values.
MinimumStock::Warehouse MinimumStock::warehouse(const QString& mag)
{
    const data::Session s = m_shell.session();
    Warehouse w;
    w.mag = mag;
    auto q = m_conn.query(Sql("select f_imacena, cgrupa from mag where (knig=?) and (client=?) and (mag=?)",
                              {s.knig, s.client, mag}));
    if (q.next()) {
        w.f_imacena = q.value(0).toInt();
        w.cgrupa = q.value(1).toInt();
    }
    return w;
}

void MinimumStock::postavi_minimalna(const Warehouse& w)
{
    const data::Session s = m_shell.session();
    Qminimalna.close();
    // The range check keeps cgrupa inside the array. Group 3 with f_imacena 1 adds the cena3
    // condition; anything else writes an empty line, which also clears the condition left by the
    // previous warehouse.
    const bool priced = w.f_imacena == 1 && w.cgrupa >= 1 && w.cgrupa < int(kPriced.size());
    Qminimalna.setSqlLine(kPriceLine, QLatin1String(priced ? kPriced[size_t(w.cgrupa)] : ""));
    data::reopen(Qminimalna, {{"kcgm", s.kcg() + u'#' + w.mag}, {"kn_pgr", s.kn_pgr()}});
}

// Adds the current row's item, or every listed item with `all`, and returns how many lines were
// added. Items the document already holds are skipped and not counted.
int MinimumStock::addListed(data::Dataset& lines, bool all)
{
    if (!hasRows(Qminimalna) || !lines.isActive())
        return 0;
    QSet<QString> held = itemsOf(lines);
    const int itemno = F(Qminimalna, "itemno")->index();
    QStringList wanted;
    if (all)
        for (int r = 0; r < Qminimalna.rowCount(); ++r)
            wanted << Qminimalna.valueAt(r, itemno).toString();
    else
        wanted << text(Qminimalna, "itemno");
    int added = 0;
    for (const QString& item : wanted) {
        if (held.contains(item))
            continue;
        // The first refused line ends the run; lines added before it stay and are counted in the
        // result.
        if (!appendItem(lines, item))
            break;
        // Recording the item keeps a repeated code from being added twice in the same run.
        held.insert(item);
        ++added;
    }
    return added;
}

bool MinimumStock::refreshPurchases(int firma, const QString& mag)
{
    // Without a partner the query is left as it was, so rows from an earlier call may still be in
    // it.
    if (firma <= 0)
        return false;
    const data::Session s = m_shell.session();
    // The period runs from 1 January of the year before the session's to 31 December of the
    // session's year; for 2024 that is 2023-01-01 to 2024-12-31.
    data::reopen(Qnabaveno, {{"kcgm", s.kcg() + u'#' + mag},
                             {"kcg", s.kcg()},
                             {"firma", firma},
                             {"vid", 1},
                             {"od", QDate(s.godina - 1, 1, 1)},
                             {"do", QDate(s.godina, 12, 31)}});
    return true;
}

// `rows` are row positions in Qnabaveno as currently loaded, so they must be taken after the last
// refreshPurchases.
int MinimumStock::addPurchases(data::Dataset& lines, const QList<int>& rows)
{
    if (!hasRows(Qnabaveno) || !lines.isActive())
        return 0;
    QSet<QString> held = itemsOf(lines);
    const int itemno = F(Qnabaveno, "itemno")->index();
    int added = 0;
    for (int r : rows) {
        // Positions outside the loaded rows are skipped without ending the run, unlike a refused
        // append.
        if (r < 0 || r >= Qnabaveno.rowCount())
            continue;
        const QString item = Qnabaveno.valueAt(r, itemno).toString();
        if (held.contains(item))
            continue;
        if (!appendItem(lines, item))
            break;
        held.insert(item);
        ++added;
    }
    return added;
}

} // namespace kovra::sales
