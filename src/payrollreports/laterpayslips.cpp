/*
 * Prepares the payslips of the later payroll as one report, a row per pay row, with the chart as a
 * PNG among its values. prepare picks and orders the pay rows, reads the month's rates and
 * holidays, has pripremi_gant fill Mplgraf, then collects each row's periods and deductions. The
 * pay rows and Mplgraf are walked in step, so their order must stay the same. Details that repeat
 * within a payslip travel as multi-line texts, one per column.
 */
#include "payrollreports/laterpayslips.h"

#include "core/formats.h"
#include "data/fields.h"
#include "ledger/reports/reps.h"
#include "payroll/dm2_later.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/dm2_payslips.h"
#include "payrollreports/gantt.h"
#include "payrollreports/payslips.h"
#include "report/datasource.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/timechart.h"

#include <QBuffer>
#include <QDate>

#include <algorithm>

namespace kovra::payrollreports {

using core::Currency;
using data::F;

namespace {

const QString Layout = QStringLiteral("frxRIsplist");
constexpr int Sections = 3;   // effective work, compensation, another payer

QString money(const data::Dataset& ds, const char* field)
{
    return core::formatFloat(QStringLiteral("#,##0"), data::amount(ds, field));
}

} // namespace

LaterPayslips::LaterPayslips(Dm2Payslips& dm, payroll::Dm2Payroll& payroll, payroll::Dm2LaterPayroll& later)
    : m_dm(dm), m_payroll(payroll), m_later(later)
{
}

// Draws the current row of Mplgraf, so the caller has to place the table first. A bar with p=5 and
// d=7 runs from the 5th to the 12th. With nn=2, v=1 becomes lane 1, the lower one, and v=2 becomes
// lane 0 at the top.
QImage LaterPayslips::chart(int year, int month, int days) const
{
    const data::MemTable& g = m_dm.Mplgraf;
    const QDate first(year, month, 1);
    const int nn = std::max(1, data::number(g, "nn"));
    QList<ui::TimeChart::Bar> bars;
    for (int i = 1; i <= 8; ++i) {
        const QByteArray n = QByteArray::number(i);
        const int p = data::number(g, ("p" + n).constData());
        if (p <= 0)
            continue;
        // Chart rows count from the bottom, the widget's lanes from the top.
        bars << ui::TimeChart::Bar{first.addDays(p - 1), first.addDays(p - 1 + data::number(g, ("d" + n).constData())),
                                   nn - data::number(g, ("v" + n).constData()), data::text(g, ("t" + n).constData())};
    }
    ui::TimeChart chart;
    // Whatever the month's parameters hold, the axis spans 28 to 31 days; a missing or unreadable
    // day count of 0 ends it on the 28th.
    chart.setRange(first, first.addDays(std::clamp(days, 28, 31) - 1), QStringLiteral("dd-MM"));
    chart.setBars(bars);
    chart.setBarHeight(18);
    chart.setFade(QColor(0xc0, 0xc0, 0xc0), Qt::white);
    chart.setDayGrid(true);
    // The picture grows by 26 pixels per chart row: two rows give a height of 122.
    return chart.render(QSize(1000, 70 + nn * 26));
}

// Works on the month that is current in Qplatan1 and the rows loaded in Qplatan2. A positive sifra
// keeps that employee's rows; zero or less takes them all.
report::PreparedReport LaterPayslips::prepare(int sifra)
{
    data::Connection& conn = m_dm.connection();
    const data::Session s = m_dm.shell().activation.current();
    shell::Dm1Clients& clients = m_payroll.clients();
    const data::Query& header = m_later.Qplatan1;
    const QString godmes = data::text(header, "godmes");
    const QString mes = data::text(header, "mes");
    const int year = godmes.left(4).toInt();

    // The rows as the window filters them: one employee, or all by unit and code.
    data::Query& rows = m_later.Qplatan2;
    QList<int> chosen;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (sifra <= 0 || rows.valueAt(r, rows.fieldByName("sifra")->index()).toInt() == sifra)
            chosen << r;
    const int edin = rows.fieldByName("edin2")->index();
    const int code = rows.fieldByName("sifra")->index();
    // Only the row numbers are sorted, not the query. Units compare as text and codes as numbers,
    // and rows equal in both keep the query's order.
    if (sifra <= 0)
        std::stable_sort(chosen.begin(), chosen.end(), [&](int a, int b) {
            const QString ea = rows.valueAt(a, edin).toString(), eb = rows.valueAt(b, edin).toString();
            return ea != eb ? ea < eb : rows.valueAt(a, code).toInt() < rows.valueAt(b, code).toInt();
        });

    ledger::Tf_reps& reps = *ledger::f_reps;
    reps.newHeaderRow();
    reps.Mtemp.post();

    // These stand when the month has no parameter row: 30 days, with hours and rates left blank.
    int days = 30;
    QString casovi;
    QStringList rates;
    {
        data::ResultSet rs = conn.query(
            data::Sql("select denovi, casovi, pnz, zdrv, nevrb, zzdrv, pdan, dosl from pl_mpar where godmes=?", {godmes}));
        if (rs.next()) {
            days = rs.text(0).toInt();
            casovi = core::formatFloat(QStringLiteral("#,##0"), rs.amount(1));
            // Columns 2 to 7 are the six rates; the last of them, dosl, is shown as a whole number
            // and the others with one or two decimals.
            for (int i = 2; i < 8; ++i)
                rates << core::formatFloat(i == 7 ? QStringLiteral("#,##0") : QStringLiteral("0.0#"), rs.amount(i));
        }
        // Six entries are needed even without a parameter row, because the values are matched to
        // the field names by position and a shorter list would shift everything after it.
        while (rates.size() < 6)
            rates << QString();
    }
    QStringList holidays;
    {
        // The last day is found by going a month on and a day back, so February ends on the 28th
        // or 29th as the year requires.
        const QDate first(year, mes.toInt(), 1);
        data::ResultSet rs = conn.query(data::Sql("select data, opis from praznici where data between ? and ? order by data",
                                                  {first, first.addMonths(1).addDays(-1)}));
        while (rs.next())
            holidays << QString::number(rs.date(0).day()) + u' ' + rs.text(1);
    }

    // Built in the order of `chosen`, which is what lets the loop below find each payslip's chart
    // by a plain counter.
    QList<GanttPayRow> chartRows;
    for (int r : chosen) {
        rows.setCurrentRow(r);
        chartRows << GanttPayRow{data::number(rows, "sifra"), data::text(rows, "vrska2")};
    }
    pripremi_gant(m_dm, chartRows, s.knig);

    // The pay row's own columns come first, then the added ones. The loop below appends values in
    // exactly this order, so a new field needs its value at the same place there.
    QStringList fields = rows.fieldNames();
    const int own = fields.size();
    fields << QStringList{"godmes", "mes", "denovi", "mcasovi", "pnz", "zdrv", "nevrb", "zzdrv", "pdan", "dosl",
                          "klient", "mesto", "praznici", "vid_rab", "vid_vreme", "graf", "ra_firma", "ra_partija",
                          "ra_obvrska", "ra_iznos", "ra_ostatok", "od_opis", "od_firma", "od_iznos"};
    for (int sec = 1; sec <= Sections; ++sec)
        for (const char* c : {"opis", "oddo", "den", "cas", "proc", "bruto", "pres"})
            fields << QStringLiteral("s%1_%2").arg(sec).arg(QLatin1String(c));
    auto source = std::make_shared<report::MemorySource>(fields);

    int i = 0;
    for (int r : chosen) {
        rows.setCurrentRow(r);
        QVariantList v;
        for (int f = 0; f < own; ++f)
            v << rows.valueAt(r, f);
        v << godmes << mes << days << casovi;
        for (const QString& rate : rates)
            v << rate;
        v << clients.clientText(QStringLiteral("cl_ime")) << clients.clientText(QStringLiteral("cl_mesto"))
          << holidays.join(QStringLiteral(", "));

        data::reopen(m_dm.Qisplist_per, {{"vrska2", data::text(rows, "vrska2")}, {"knig", s.knig}});
        QString vidRab, vidVreme;
        QList<QStringList> cols(Sections * 7);
        data::eachRow(m_dm.Qisplist_per, [&](data::Dataset&) {
            const data::Query& p = m_dm.Qisplist_per;
            // stip 1 to 3 become sections 0 to 2. Other values, including text that isn't a
            // number, which gives -1, are left out of the payslip.
            const int sec = data::text(p, "stip").toInt() - 1;
            if (sec < 0 || sec >= Sections)
                return;
            // The kind of work and of working time come from the first period of effective work;
            // later ones are looked at only while the first text is still empty.
            if (sec == 0 && vidRab.isEmpty()) {
                vidRab = data::text(p, "opis_dviz");
                vidVreme = data::text(p, "opis_vidstaz");
            }
            // In the first section hours appear only for periods with vocas 1; the other two
            // sections show them regardless.
            const bool hours = sec != 0 || data::number(p, "vocas") == 1;
            // Kind "037" in the first section takes its percentage from the pay row's stazproc,
            // and other periods from their own prcpobod.
            const QString proc = sec == 0 && data::text(p, "tiprcas") == u"037"
                                     ? data::text(rows, "stazproc") + u'%'
                                     : data::text(p, "prcpobod") + u'%';
            const QStringList cells{data::text(p, "opis_rcas"),
                                    data::text(p, "den1") + u'-' + data::text(p, "den2"),
                                    data::text(p, "denovi"),
                                    hours ? money(p, "casovi") : QString(),
                                    proc,
                                    money(p, "bruto"),
                                    money(p, "brutopres")};
            // Seven columns per section lie side by side: the hours, cell 3, of the second section
            // go to 1 * 7 + 3 = 10. A blank cell is added too, so that line n of each column in a
            // section belongs to the same period.
            for (int c = 0; c < 7; ++c)
                cols[sec * 7 + c] << cells[c];
        });
        v << vidRab << vidVreme;

        // chart reads the table's current row, so the table moves on by one with every payslip.
        m_dm.Mplgraf.setCurrentRow(i++);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        chart(year, mes.toInt(), days).save(&buffer, "PNG");
        v << png;

        // Both deduction queries are narrowed to this employee's csifra and the payroll's vrska.
        // Their columns are turned into texts before the next pay row reopens the queries.
        const QString csifra = data::text(rows, "csifra");
        data::reopen(m_dm.Qpl_odb8, {{"csifra", csifra}, {"vrska", data::text(header, "vrska")}});
        const auto lines = columnLines;
        v << lines(m_dm.Qpl_odb8, "fir_ime", false) << lines(m_dm.Qpl_odb8, "partija", false)
          << lines(m_dm.Qpl_odb8, "obvrska", true) << lines(m_dm.Qpl_odb8, "iznos", true)
          << lines(m_dm.Qpl_odb8, "ostatok", true);
        data::reopen(m_dm.Qisp_listod1,
                     {{"vrska", data::text(header, "vrska")}, {"csifra", csifra}, {"brpri", QStringLiteral("1")}});
        v << lines(m_dm.Qisp_listod1, "opis", false) << lines(m_dm.Qisp_listod1, "fir_ime", false)
          << lines(m_dm.Qisp_listod1, "iznos", true);
        // Section by section, column by column, as the s1_opis to s3_pres names were added above.
        for (const QStringList& c : cols)
            v << c.join(u'\n');
        source->appendRow(v);
    }
    for (data::Query* q : {&m_dm.Qpl_odb8, &m_dm.Qisplist_per, &m_dm.Qisp_listod1})
        q->close();

    report::Report rep(report::Layout::load(
        report::Layout::filePath(QStringLiteral("payrollreports/") + Layout + QStringLiteral(".xml"))));
    // The rows are bound under the dataset name that the layout is to find them by, and the title
    // is filled in before the report is prepared.
    rep.bind(QStringLiteral("Isplist2"), source);
    ledger::ReportTitle title;
    title.klient = clients.clientText(QStringLiteral("cl_ime"));
    title.godina = s.godina;
    reps.prepare(rep, Layout, title);
    return rep.prepare();
}

// The second number is accepted but has no effect; sifra alone decides which payslips are shown.
void LaterPayslips::Isp_Listin2(int sifra, int)
{
    ledger::f_reps->showPreview(prepare(sifra), Layout);
}

} // namespace kovra::payrollreports
