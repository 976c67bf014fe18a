/*
 * Keeps a date range and a list of bars and draws them as lanes over a day axis. The setters store
 * their values and request a repaint; paint() works out all geometry afresh, for the widget and
 * for render() alike. Until setRange() has given a valid range, only the background appears.
 */
#include "ui/timechart.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace kovra::ui {

TimeChart::TimeChart(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(80);
}

void TimeChart::setRange(const QDate& first, const QDate& last, const QString& format)
{
    m_first = first;
    m_last = last;
    m_format = format;
    update();
}

void TimeChart::setBars(const QList<Bar>& bars)
{
    m_bars = bars;
    update();
}

void TimeChart::clear()
{
    m_bars.clear();
    update();
}

int TimeChart::laneCount() const
{
    int lanes = 0;
    for (const Bar& b : m_bars)
        lanes = std::max(lanes, b.lane + 1);
    // One past the highest lane in use, so empty lanes between count too; 0 without bars.
    return lanes;
}

QImage TimeChart::render(const QSize& size) const
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    paint(p, QRect(QPoint(0, 0), size));
    return img;
}

void TimeChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    paint(p, rect());
}

void TimeChart::paint(QPainter& p, const QRect& area) const
{
    if (!m_first.isValid() || !m_last.isValid() || m_last < m_first)
        return;
    // Both end days count: the 1st to the 10th is 10 days.
    const int days = int(m_first.daysTo(m_last)) + 1;
    const QFontMetrics fm = p.fontMetrics();
    // Room for the dates turned upright under the axis.
    const int axisHeight = fm.horizontalAdvance(m_first.toString(m_format)) + 12;
    const QRect plot = area.adjusted(8, 8, -8, -axisHeight);
    const double step = double(plot.width()) / days;
    const auto xOf = [&](const QDate& d) { return plot.left() + int(m_first.daysTo(d) * step); };

    // The axis: a tick a day, the dates turned so they fit.
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.setPen(palette().color(QPalette::Text));
    for (int i = 0; i < days; ++i) {
        const QDate d = m_first.addDays(i);
        const int x = xOf(d);
        p.drawLine(x, plot.bottom(), x, plot.bottom() + 3);
        p.save();
        // After the quarter turn the text runs downwards; half the ascent sideways centres it on
        // its tick.
        p.translate(x + fm.ascent() / 2, plot.bottom() + 5);
        p.rotate(90);
        p.drawText(0, 0, d.toString(m_format));
        p.restore();
    }
    if (m_dayGrid) {
        p.setPen(QPen(palette().color(QPalette::Midlight), 0, Qt::DotLine));
        // Starts at 1 and stops before the last day, so a range of one or two days gets no grid
        // lines.
        for (int i = 1; i < days - 1; ++i) {
            const int x = xOf(m_first.addDays(i));
            p.drawLine(x, plot.top(), x, plot.bottom());
        }
        p.setPen(palette().color(QPalette::Text));
    }
    // The bars, lane under lane.
    const int laneHeight = m_barHeight + 8;
    for (const Bar& b : m_bars) {
        if (b.lane < 0 || b.to < b.from)
            continue;
        // Bars are cut to the visible range; one wholly outside ends up with to before from and is
        // skipped.
        const QDate from = std::max(b.from, m_first);
        const QDate to = std::min(b.to, m_last);
        if (to < from)
            continue;
        // On a plot 300 wide over 10 days a step is 30: a bar from the 3rd to the 5th day starts
        // 60 in and is 90 wide, its last day included. The minimum of 2 keeps a bar visible when
        // days are narrower than a pixel.
        const QRect bar(xOf(from), plot.top() + b.lane * laneHeight, std::max(2, int((from.daysTo(to) + 1) * step)),
                        m_barHeight);
        if (b.colour.isValid()) {
            p.fillRect(bar, b.colour);
        } else if (m_fadeTop.isValid()) {
            QLinearGradient fade(bar.topLeft(), bar.bottomLeft());
            fade.setColorAt(0, m_fadeTop);
            fade.setColorAt(1, m_fadeBottom);
            p.fillRect(bar, fade);
        } else {
            p.fillRect(bar, m_colour);
        }
        p.setPen((b.colour.isValid() ? b.colour : m_fadeTop.isValid() ? m_fadeTop : m_colour).darker(140));
        // drawRect's outline reaches one pixel past the rectangle's width and height, so it is
        // shrunk to stay on the fill.
        p.drawRect(bar.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::Text));
        p.drawText(bar.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(b.label, Qt::ElideRight, bar.width() - 5));
    }
}

} // namespace kovra::ui
