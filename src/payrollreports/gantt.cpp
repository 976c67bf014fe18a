/*
 * Turns working-time periods into the bar positions of a payslip chart and stores them in the
 * memory table Mplgraf. For each pay row, pripremi_gant reads the periods, lets ganttText word
 * them and ganttRow place them, then writes one table row with eight numbered groups of fields.
 */
#include "payrollreports/gantt.h"

#include "data/fields.h"
#include "payrollreports/dm2_payslips.h"

#include <algorithm>

namespace kovra::payrollreports {

using data::F;

// The chart row only ever rises: periods 1-10, 5-12 and 15-20 get rows 1, 2 and 2, since day 15
// lies past the latest end, 12, and nn becomes 2. The second bar is stored as p=5, d=7.
GanttRow ganttRow(const QList<GanttPeriod>& periods)
{
    GanttRow row;
    int lane = 1;
    int latestEnd = 0;
    int bars = 0;
    for (const GanttPeriod& p : periods) {
        // Periods outside the hourly kind, without days or with reversed dates neither take a bar
        // nor push later ones up.
        if (p.vocas != 1 || p.den1 <= 0 || p.den2 < p.den1 || p.denovi <= 0)
            continue;
        ++bars;
        if (latestEnd >= p.den1)
            ++lane;
        latestEnd = std::max(latestEnd, p.den2);
        if (bars <= 8) {
            const size_t i = size_t(bars - 1);
            row.p[i] = p.den1;
            row.d[i] = p.den2 - p.den1;
            row.v[i] = lane;
            row.t[i] = p.text;
        }
    }
    row.nn = lane;
    return row;
}

QString ganttText(int stip, const QString& tiprcas, const QString& sifdviz, const QString& vidstaz,
                  const QString& opis, const QString& opisdviz)
{
    switch (stip) {
    case 1:
        return tiprcas == u"001" ? opisdviz : opis;
    case 2:
        return QStringLiteral("Боледување");
    case 3:
        return QStringLiteral("На ФЗО");
    default:
        return sifdviz + u' ' + tiprcas + u' ' + vidstaz;
    }
}

// Drops the previous run's rows first. A pay row without usable periods still gets a table row,
// with nn 1 and zero bars, so table positions match the positions in `rows`.
void pripremi_gant(Dm2Payslips& dm, const QList<GanttPayRow>& rows, int knig)
{
    data::MemTable& m = dm.Mplgraf;
    if (!m.isActive())
        m.open();
    m.emptyTable();
    for (const GanttPayRow& row : rows) {
        data::reopen(dm.Qpln_graf, {{"vrska2", row.vrska2}, {"knig", knig}});
        QList<GanttPeriod> periods;
        data::eachRow(dm.Qpln_graf, [&](data::Dataset&) {
            const data::Query& g = dm.Qpln_graf;
            periods << GanttPeriod{data::number(g, "den1"), data::number(g, "den2"), data::number(g, "denovi"),
                                   data::number(g, "vocas"),
                                   ganttText(data::text(g, "stip").toInt(), data::text(g, "tiprcas"),
                                             data::text(g, "sifdviz"), data::text(g, "vidstaz"), data::text(g, "opis"),
                                             data::text(g, "opisdviz"))};
        });
        const GanttRow r = ganttRow(periods);
        m.append();
        F(m, "sifra")->setAsInteger(row.sifra);
        F(m, "nn")->setAsInteger(r.nn);
        for (int i = 0; i < 8; ++i) {
            const QByteArray n = QByteArray::number(i + 1);
            F(m, ("p" + n).constData())->setAsInteger(r.p[size_t(i)]);
            F(m, ("d" + n).constData())->setAsInteger(r.d[size_t(i)]);
            F(m, ("v" + n).constData())->setAsInteger(r.v[size_t(i)]);
            // Texts are cut to 40 characters before they are stored.
            F(m, ("t" + n).constData())->setAsString(r.t[size_t(i)].left(40));
        }
        m.post();
    }
    dm.Qpln_graf.close();
    m.first();
}

} // namespace kovra::payrollreports
