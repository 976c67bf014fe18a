/*
 * Turns an employee's credit slots into instalments that fit the remaining net, stores them in
 * pl_odbitok2 and builds the SQL of the deduction views. Dm2Payroll::auto_kredit runs the first
 * three functions inside one transaction: creditKinds reads the month's kinds, spreadCredits works
 * on them purely in memory, and writeInstalments stores the result. The writers open no
 * transaction themselves. The view builders share the join fragments below, so the aliases b
 * (rows), a (kinds), h (month) and c (creditor) must keep their meaning in all of them.
 */
#include "payroll/credits.h"

#include "data/sql.h"
#include "payroll/exact.h"

#include <algorithm>

namespace kovra::payroll {

// Slot order is priority, because each instalment shrinks the room of the next. With net 1000,
// room 250, a first kind of fiks 100 plus 5 percent and a second of fiks 200, the first takes 100
// + 50 = 150 and leaves 100, so the second gets 100 instead of 200.
QList<Instalment> spreadCredits(const std::array<int, 6>& kr, const QList<CreditKind>& kinds, Currency net,
                                Currency room, CreditRow row)
{
    const Currency one = Currency::fromUnits(1);
    if (room < one)
        room = Currency();
    QList<Instalment> out;
    for (const int slot : kr) {
        if (slot < 1)
            continue;
        const auto kind = std::find_if(kinds.cbegin(), kinds.cend(), [slot](const CreditKind& k) { return k.broj == slot; });
        if (kind == kinds.cend())
            continue;
        const bool percent = kind->proc_neto > Currency();
        // A fiks of 0.50 without a percentage qualifies on a First row, where it still ends as an
        // instalment of 0, but is skipped on a Later one.
        const bool qualifies = row == CreditRow::First   ? kind->fiks > Currency() || percent
                               : row == CreditRow::Other ? percent
                                                         : kind->fiks >= one || percent;
        if (!qualifies)
            continue;
        // The percentage is of the whole net, not of the room left: net 30000, proc_neto 2.5 and
        // fiks 500 give 750 + 500 = 1250 before the cut.
        Currency iznos = kind->fiks + rounded(Exact(net) * Exact(kind->proc_neto) / Exact(100));
        iznos = std::min(iznos, room);
        if (iznos < one)
            iznos = Currency();
        room -= iznos;
        // An instalment cut to 0 is appended too, so that writeInstalments overwrites an older
        // amount with 0 instead of leaving it standing.
        out.append(Instalment{*kind, iznos});
    }
    return out;
}

// The query needs no order: spreadCredits finds each kind by its broj and takes the order from the
// slots.
QList<CreditKind> creditKinds(data::Connection& c, const QString& vrska)
{
    QList<CreditKind> kinds;
    data::ResultSet rs = c.query(data::Sql("select broj, vrska2, fiks, proc_neto from pl_odbitok1 where vrska=?", {vrska}));
    while (rs.next())
        kinds.append(CreditKind{rs.value(0).toInt(), rs.text(1), rs.amount(2), rs.amount(3)});
    return kinds;
}

// Without brpri the lookup matches the employee's row whatever its brpri, and a row that has to be
// added gets "1".
void writeInstalments(data::Connection& c, const QList<Instalment>& instalments, int sifra, const QString& csifra,
                      const std::optional<QString>& brpri)
{
    for (const Instalment& i : instalments) {
        data::Sql find("select idpl_odbitok2 from pl_odbitok2 where (vrska2=?) and (sifra=?)", {i.kind.vrska2, sifra});
        if (brpri)
            find += data::Sql(" and (brpri=?)", {*brpri});
        // The row lock holds until the caller's transaction ends, so no other session can change
        // the row between this lookup and the update. Among several matches the lowest id is
        // taken.
        find += data::Sql(" order by idpl_odbitok2 limit 1 for update");
        const QVariant id = c.scalar(find);
        if (id.isValid()) {
            c.exec(data::Sql("update pl_odbitok2 set iznos=? where idpl_odbitok2=?", {QVariant::fromValue(i.iznos), id}));
        } else {
            // The kind's row supplies the keys, so nothing is inserted when pl_odbitok1 no longer
            // has that vrska2. The left join keeps the insert alive for an employee absent from
            // pl_rab, with empty names. csifra is bound twice: once as a value, once for that
            // join.
            c.exec(data::Sql("insert into pl_odbitok2 (knig, client, godina, mes, kroz, vrska, vrska2, kcbf, sifra,"
                             " csifra, brpri, iznos, ime, prezime)"
                             " select k.knig, k.client, k.godina, k.mes, k.kroz, k.vrska, k.vrska2, k.kcbf, ?, ?, ?, ?,"
                             " coalesce(r.ime,''), coalesce(r.prezime,'')"
                             " from pl_odbitok1 k left outer join pl_rab r on (r.csifra=?) where k.vrska2=? limit 1",
                             {sifra, csifra, brpri.value_or(QStringLiteral("1")), QVariant::fromValue(i.iznos), csifra,
                              i.kind.vrska2}));
        }
        // Summed afresh from the rows rather than adjusted by a difference, so running it again
        // gives the same total.
        c.exec(data::Sql("update pl_odbitok1 set vkiznos=(select coalesce(sum(b.iznos),0) from pl_odbitok2 b"
                         " where b.vrska2=?) where vrska2=?",
                         {i.kind.vrska2, i.kind.vrska2}));
    }
}

// An empty partija would match the employee's rows that carry no loan, which is why
// DeductionOps::setLoanFinished refuses empty keys before it gets here.
void setLoanFinished(data::Connection& c, bool finished, const QString& csifra, const QString& partija,
                     const QString& kcbf)
{
    c.exec(data::Sql("update pl_odbitok2 set zav=? where (csifra=?) and (partija=?) and (kcbf=?)",
                     {finished ? 1 : 0, csifra, partija, kcbf}));
}

namespace {

const QString kDeductionRows = QStringLiteral("from pl_odbitok2 b join pl_odbitok1 a on (a.vrska2=b.vrska2)");
const QString kCreditor = QStringLiteral("left outer join firmi c on (c.cfirma=a.cfirma)");

// Being an inner join, this also drops the deduction rows of months that are not active.
QString activeMonths(PayrollGeneration g)
{
    return g == PayrollGeneration::First ? QStringLiteral("join plata1 h on (h.vrska=b.vrska) and (h.aktiven=1)")
                                         : QStringLiteral("join platan1 h on (h.vrska=b.vrska) and (h.aktiven=1)");
}

} // namespace

QStringList employeeDeductionsSql(PayrollGeneration g)
{
    QStringList sql{QStringLiteral("select b.godina, b.mes, b.kroz, a.broj, a.opis, b.partija, b.obvrska, b.iznos,"
                                   " coalesce(c.fir_ime,'') as fir_ime")};
    // The subquery yields null when the month has no matching pay row, so the deduction is still
    // listed.
    if (g == PayrollGeneration::First)
        sql << QStringLiteral(", h.idplata1, b.idpl_odbitok2, b.kcbf, a.narati,"
                              " (select min(p.idplata2) from plata2 p where (p.vrska=b.vrska) and (p.csifra=b.csifra)"
                              " and (p.brpri=b.brpri)) as idplata2");
    sql << kDeductionRows << activeMonths(g) << kCreditor
        << QStringLiteral("where (b.knig=:knig) and (b.client=:client) and (b.csifra=:csifra)"
                          " and (b.godina>=:godina-1) and (b.godina<=:godina)")
        << QStringLiteral("order by b.godina, b.mes, b.kroz, a.broj");
    return sql;
}

QStringList employeeLoansSql()
{
    // The narati test follows the join fragment directly because it extends that join's condition;
    // placed after kCreditor it would attach to the wrong join. No month is joined, so the sums
    // run over every payroll.
    return {QStringLiteral("select b.kcbf, max(coalesce(c.fir_ime,'')) as fir_ime, max(b.csifra) as csifra, b.partija,"
                           " sum(b.obvrska) as obvrska, sum(b.iznos) as iznos, max(b.rata) as rata,"
                           " sum(b.obvrska-b.iznos) as ostatok"),
            kDeductionRows, QStringLiteral("and (a.narati=1)"), kCreditor,
            QStringLiteral("where (b.knig=:knig) and (b.client=:client) and (b.csifra=:csifra) and (b.partija<>'')"
                           " and (b.kcbf<>'') and ((b.zav is null) or (b.zav=0))"),
            QStringLiteral("group by b.kcbf, b.partija"), QStringLiteral("order by b.kcbf, b.partija")};
}

QStringList unpaidLoansSql(PayrollGeneration g)
{
    // The having clause also keeps overpaid loans: 12000 owed and 12500 withheld shows a remainder
    // of -500.
    return {QStringLiteral("select b.kcbf, max(coalesce(c.fir_ime,'')) as fir_ime, b.sifra, max(b.csifra) as csifra,"
                           " max(r.ime) as ime, max(r.prezime) as prezime, b.partija, sum(b.obvrska) as obvrska,"
                           " sum(b.iznos) as iznos, sum(b.obvrska-b.iznos) as ostatok"),
            kDeductionRows,
            // A creditor is a partner number above 0 in the first generation's kinds.
            g == PayrollGeneration::First ? QStringLiteral("and (a.narati=1) and (a.firma>0)")
                                          : QStringLiteral("and (a.narati=1) and (a.cfirma<>'')"),
            activeMonths(g),
            QStringLiteral("join pl_rab r on (r.csifra=b.csifra) and (r.aktiven=1)"), kCreditor,
            QStringLiteral("where (b.knig=:knig) and (b.client=:client) and (b.partija<>'')"),
            QStringLiteral("group by b.kcbf, b.sifra, b.partija"), QStringLiteral("having sum(b.obvrska-b.iznos)<>0"),
            QStringLiteral("order by b.kcbf, b.sifra, b.partija")};
}

} // namespace kovra::payroll
