// The payroll window's row tools "2+" and "ед=ед" (PayRowOps).

#include "payroll/row_ops.h"

#include "data/fields.h"
#include "payroll/dm2_payroll.h"
#include "payroll/fields_p.h"

namespace kovra::payroll {

using data::Dataset;
using data::F;
using data::hasRows;

bool PayRowOps::furtherRow()
{
    Dataset& rows = m_dm.Qplata2;
    if (!hasRows(rows))
        return false;
    const int sifra = F(rows, "sifra")->asInteger();
    const QString csifra = F(rows, "csifra")->asString();
    // brpri is text counted as a number: "1" gives "2", and a text that does not convert counts as
    // 0 and gives "1".
    const QString next = QString::number(F(rows, "brpri")->asString().toInt() + 1);
    const Employee e = m_dm.employee(csifra);
    const bool byPoints = m_dm.clientOptions().paysByPoints()
                          && (e.bod > Currency() || e.dnevnica * e.zacasovi > Currency());
    // The row is appended in one dataset only, Qplata5 for an employee paid by points or daily
    // rate, otherwise Qplata2; the send below names that dataset first.
    Dataset& first = byPoints ? static_cast<Dataset&>(m_dm.Qplata5) : rows;
    first.append();
    if (first.lastOperationAborted())
        return false;
    F(first, "sifra")->setAsInteger(sifra);
    F(first, "brpri")->setAsString(next);
    if (!detail::postOrCancel(first))
        return false;
    if (byPoints)
        m_dm.applyTogether({&m_dm.Qplata5, &m_dm.Qplata2});
    else
        m_dm.applyTogether({&m_dm.Qplata2, &m_dm.Qplata5});
    m_dm.Qplata5.refresh();
    m_dm.Qplata2.refresh();
    // Both refreshes come before the search, so the new row has to be found again by its key, and
    // a row that is missing after them gives false.
    return rows.locate(QStringLiteral("sifra;brpri"), QVariantList{sifra, next});
}

int PayRowOps::unitsFromMaster()
{
    int changed = 0;
    for (data::Query* q : {&m_dm.Qplata2, &m_dm.Qplata5}) {
        if (!hasRows(*q))
            continue;
        for (q->first(); !q->eof(); q->next()) {
            const Employee e = m_dm.employee(F(*q, "csifra")->asString());
            // A row whose employee is not found keeps its unit.
            if (!e.found)
                continue;
            const QString& edin = e.edin;
            // The comparison comes first, so a row that already has the unit is neither edited nor
            // counted.
            if (F(*q, "edin")->asString() == edin || !data::startEdit(*q))
                continue;
            F(*q, "edin")->setAsString(edin);
            if (!detail::postOrCancel(*q))
                return changed;
            ++changed;
        }
    }
    m_dm.applyTogether({&m_dm.Qplata2, &m_dm.Qplata5});
    return changed;
}

} // namespace kovra::payroll
