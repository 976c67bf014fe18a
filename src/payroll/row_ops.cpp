/*
 * Deletes pay rows, clears out duplicates and fills proposed amounts from contract payments, all
 * on the data module's open datasets. deleteRows and removeDuplicates send pending edits, collect
 * row ids and hand them to removeIds, which does the deleting. The mozebrisi flag, shared through
 * the data module, decides there whether the hours rows may go too. fromContracts takes its sums
 * from contractPayments and posts them row by row before sending them.
 */
#include "payroll/row_ops.h"

#include "data/fields.h"
#include "payroll/fields_p.h"
#include "data/connection.h"
#include "data/sql.h"
#include "payroll/dm2_payroll.h"
#include "ui/dialogs.h"

#include <QScopeGuard>

namespace kovra::payroll {

using data::amount;
using data::Dataset;
using data::F;
using data::hasRows;

// Removes the stored pay rows with these ids, each with its hours row, and
// sends both datasets together.
int PayRowOps::removeIds(const QList<int>& ids)
{
    Dataset& rows = m_dm.Qplata2;
    Dataset& p5 = m_dm.Qplata5;
    int removed = 0;
    for (int id : ids) {
        // Each row is looked up by id because removals shift positions; an id no longer present is
        // skipped and not counted.
        if (!rows.locate(QStringLiteral("idplata2"), id))
            continue;
        // Read before the removal, after which the current row is a different one.
        const QString vrska2 = F(rows, "vrska2")->asString();
        if (m_dm.Qpl_rab.isActive())
            m_dm.Qpl_rab.locate(QStringLiteral("csifra"), F(rows, "csifra")->asString());
        rows.remove();
        // An aborted removal ends the loop, but the rows removed before it are still sent and
        // counted.
        if (rows.lastOperationAborted())
            break;
        ++removed;
        // The hours row goes only when no remaining pay row shares its vrska2. The first locate
        // also puts Qplata5 on the row to remove; the second moves the pay rows' cursor, which the
        // next pass sets again by id.
        if (m_dm.mozebrisi && hasRows(p5) && p5.locate(QStringLiteral("vrska2"), vrska2)
            && !rows.locate(QStringLiteral("vrska2"), vrska2))
            p5.remove();
    }
    m_dm.applyTogether({&m_dm.Qplata2, &m_dm.Qplata5});
    return removed;
}

int PayRowOps::deleteRows(QList<int> positions)
{
    Dataset& rows = m_dm.Qplata2;
    if (!hasRows(rows))
        return 0;
    m_dm.applyPayRows();
    if (positions.isEmpty())
        positions << rows.currentRow();
    // Positions become ids before anything is removed, and those outside the dataset are dropped.
    QList<int> ids;
    const int id = F(rows, "idplata2")->index();
    for (int p : positions)
        if (p >= 0 && p < rows.rowCount())
            ids << rows.valueAt(p, id).toInt();
    return removeIds(ids);
}

int PayRowOps::removeDuplicates()
{
    Dataset& rows = m_dm.Qplata2;
    if (!hasRows(rows))
        return 0;
    m_dm.applyPayRows();
    const int id = F(rows, "idplata2")->index(), sifra = F(rows, "sifra")->index(), brpri = F(rows, "brpri")->index();
    QList<int> ids;
    // Only neighbours are compared, so duplicates are found when they stand next to each other.
    // The first of a run stays: of equal rows 4, 5 and 6, rows 5 and 6 go.
    for (int i = 1; i < rows.rowCount(); ++i)
        if (rows.valueAt(i, sifra) == rows.valueAt(i - 1, sifra)
            && rows.valueAt(i, brpri).toString() == rows.valueAt(i - 1, brpri).toString())
            ids << rows.valueAt(i, id).toInt();
    const bool was = m_dm.mozebrisi;
    // Switched off so that removeIds leaves Qplata5 alone; the guard puts the earlier value back
    // on every way out.
    m_dm.mozebrisi = false;
    const auto restore = qScopeGuard([&] { m_dm.mozebrisi = was; });
    return removeIds(ids);
}

QList<PayRowOps::Payment> PayRowOps::contractPayments()
{
    QList<Payment> out;
    const Dataset& header = m_dm.Qplata1;
    if (!hasRows(header))
        return out;
    const QString kcg = F(header, "kcg")->asString();
    const int godina = F(header, "godina")->asInteger();
    // mes is text, so "03" becomes 3 to match month(data); text that is no number becomes 0 and
    // matches no month.
    const int mes = F(header, "mes")->asString().toInt();
    data::ResultSet r = m_dm.connection().query(
        data::Sql("select srab, sum(isplateno) from pdd_gi where (kcg=?) and (gioz=3) and (year(data)=?)"
                  " and (month(data)=?) group by srab having sum(isplateno)>0 order by srab",
                  {kcg, godina, mes}));
    while (r.next())
        out << Payment{r.value(0).toInt(), r.amount(1)};
    return out;
}

bool PayRowOps::fromContracts()
{
    const Dataset& header = m_dm.Qplata1;
    if (!hasRows(header))
        return false;
    if (F(header, "obvrska")->asString() != u"201") {
        ui::dialogs().message(QStringLiteral("Формирајте плата со обврска 201"));
        return false;
    }
    const QList<Payment> payments = contractPayments();
    if (status)
        status(QString::number(payments.size()));
    Dataset& rows = m_dm.Qplata2;
    for (const Payment& p : payments) {
        // An employee already in the payroll has predlog overwritten instead of getting a second
        // row, so running this again adds no duplicates.
        if (!rows.locate(QStringLiteral("sifra"), p.srab)) {
            rows.append();
            if (rows.lastOperationAborted())
                return false;
            F(rows, "sifra")->setAsInteger(p.srab);
        } else if (!data::startEdit(rows)) {
            return false;
        }
        F(rows, "predlog")->setAsCurrency(p.isplateno);
        if (!detail::postOrCancel(rows))
            return false;
    }
    // Reached only once every payment is posted; a failure above returns without this send.
    m_dm.applyPayRows();
    return true;
}

} // namespace kovra::payroll
