/*
 * Draws the active orders of one kind and year as bars over a calendar. gantogram1 reads the
 * orders, has layoutGantt place them on lanes, adds marks for today and for Sundays, and hands the
 * bars to the chart. It also stores the day of drawing in m_reference, from which smenigranici
 * measures the visible period whenever a scroll bar moves.
 */
#include "production/f_rnal_gantt.h"

#include "core/formats.h"
#include "data/sql.h"
#include "ui/layout.h"

#include <QApplication>
#include <QPalette>

#include <cmath>

namespace kovra::production {

namespace {

const QColor kBarColour(95, 169, 243);
const QColor kFadeFrom(0, 128, 192);

} // namespace

RnalGantt::RnalGantt(std::function<data::Session()> session, std::function<QString()> kind, QWidget* parent)
    : QWidget(parent), m_session(std::move(session)), m_kind(std::move(kind)), m_reference(core::zeroDate())
{
    Label1 = new QLabel(QStringLiteral("Графички приказ на динамиката на активните налози"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f = Label1->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    Label1->setFont(f);
    Image1 = new QPushButton(QStringLiteral("Прикажи"), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Chart1 = new ui::TimeChart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setBarHeight(12);
    Chart1->setFade(kFadeFrom, kBarColour);
    sb1 = new QScrollBar(Qt::Horizontal, this);
    sb1->setObjectName(QStringLiteral("sb1"));
    sb1->setRange(30, 120);
    // Range and value are set before the signals are connected below, so building the page does
    // not call smenigranici.
    sb1->setValue(40);
    SB2 = new QScrollBar(Qt::Horizontal, this);
    SB2->setObjectName(QStringLiteral("SB2"));
    SB2->setRange(15, 80);
    SB2->setValue(25);

    ui::Box page = ui::Box::vertical(this);
    page.row().add(Image1).add(Label1).stretch();
    page.add(Chart1, 1);
    page.row().labelled(QStringLiteral("Зум"), SB2, 1).labelled(QStringLiteral("Период"), sb1, 2);

    connect(Image1, &QPushButton::clicked, this, &RnalGantt::gantogram1);
    connect(sb1, &QScrollBar::valueChanged, this, &RnalGantt::smenigranici);
    connect(SB2, &QScrollBar::valueChanged, this, &RnalGantt::smenigranici);
}

// The inner join leaves out orders whose item is not in parts, and those with no planned quantity
// are skipped too. Sorting by start day, then order code, gives layoutGantt a stable sequence.
QList<GanttOrder> RnalGantt::activeOrders(data::Connection& conn, const data::Session& s, const QString& rn_vid)
{
    QList<GanttOrder> orders;
    auto rs = conn.query(data::Sql("select n.orderno, n.itemno, left(p.opis_item, 15), n.plankol, n.data_start,"
                                   " n.data_kraj from rn_nalog n join parts p on (p.citemno=n.citemno)"
                                   " where (n.knig=?) and (n.client=?) and (n.godina=?) and (n.rn_vid=?)"
                                   " and (n.aktiven=1) and (n.plankol>0) order by n.data_start, n.orderno",
                                   {s.knig, s.client, s.godina, rn_vid}));
    while (rs.next()) {
        GanttOrder o;
        o.orderno = rs.value(0).toString();
        o.itemno = rs.value(1).toString();
        o.name = rs.value(2).toString();
        o.plankol = rs.amount(3);
        o.start = rs.value(4).toDate();
        o.end = rs.value(5).toDate();
        orders << o;
    }
    return orders;
}

void RnalGantt::gantogram1()
{
    const data::Session s = m_session();
    const QList<GanttBar> laid = layoutGantt(activeOrders(data::Connection::main(), s, m_kind()));
    m_reference = QDate::currentDate();
    const QColor window = palette().color(QPalette::Window).darker(115);
    QList<ui::TimeChart::Bar> bars;
    bars << ui::TimeChart::Bar{m_reference, m_reference, 0, QString(), window};
    // Covers 131 days, from ten before the drawing day to 120 after it; Sundays outside that span
    // get no mark.
    for (int i = -10; i <= 120; ++i) {
        const QDate d = m_reference.addDays(i);
        if (d.dayOfWeek() == Qt::Sunday)
            bars << ui::TimeChart::Bar{d, d, 0, QString(10, u' ') + QString::number(d.weekNumber()), window};
    }
    for (const GanttBar& b : laid)
        bars << ui::TimeChart::Bar{b.from, b.to, b.lane, b.label, QColor()};
    Chart1->setBars(bars);
    // The reference day may have moved since the last drawing, so the visible range is worked out
    // again.
    smenigranici();
}

void RnalGantt::smenigranici()
{
    const GanttPeriod p = ganttPeriod(SB2->value(), sb1->value());
    // The period may hold fractions of a day, so it is widened to whole days: -3.4 to 12.2 becomes
    // -4 to 13, and no partly visible day is cut off.
    Chart1->setRange(m_reference.addDays(qint64(std::floor(p.from))), m_reference.addDays(qint64(std::ceil(p.to))));
}

} // namespace kovra::production
