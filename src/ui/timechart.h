#pragma once
// A time chart of the form kit: bars on horizontal lanes over a date axis,
// one step a day. The caller decides the lane of every bar (its own overlap
// rule) and the range of the axis. render() draws it into an image without
// a screen (tests, screenshots).

#include <QColor>
#include <QDate>
#include <QImage>
#include <QList>
#include <QWidget>

namespace kovra::ui {

class TimeChart : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        QDate from;
        QDate to;       // the last day, drawn whole
        int lane = 0;   // 0 the top lane
        QString label;
        QColor colour;  // invalid: the chart's colour or fade
    };

    explicit TimeChart(QWidget* parent = nullptr);

    // The axis from its first to its last day, dates shown in `format`.
    void setRange(const QDate& first, const QDate& last, const QString& format = QStringLiteral("dd-MM"));
    void setBars(const QList<Bar>& bars);
    void clear();
    const QList<Bar>& bars() const { return m_bars; }
    int laneCount() const;
    QDate first() const { return m_first; }
    QDate last() const { return m_last; }

    void setBarHeight(int pixels) { m_barHeight = pixels; update(); }
    void setBarColour(const QColor& colour) { m_colour = colour; update(); }
    // Bars fade from `top` to `bottom` instead of the one colour.
    void setFade(const QColor& top, const QColor& bottom) { m_fadeTop = top; m_fadeBottom = bottom; update(); }
    // Thin lines at the inner days (the first and the last day are the edges).
    void setDayGrid(bool on) { m_dayGrid = on; update(); }

    // The chart drawn at `size`, off screen.
    QImage render(const QSize& size) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paint(QPainter& p, const QRect& area) const;
    QList<Bar> m_bars;
    QDate m_first, m_last;
    QString m_format = QStringLiteral("dd-MM");
    int m_barHeight = 12;
    QColor m_colour = QColor(0x4f, 0xa8, 0xff);
    QColor m_fadeTop, m_fadeBottom;
    bool m_dayGrid = false;
};

} // namespace kovra::ui
