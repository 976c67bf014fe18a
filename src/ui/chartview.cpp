/*
 * Wraps a Qt chart whose line series share one date axis and one value axis. The constructor
 * builds chart, axes and view first, because a series is attached to those axes when it is added;
 * callers then address it by the index they got back. Dates become local midnight in points,
 * lookups and the axis range alike, so the three agree. A series index outside the list makes the
 * vector's at() throw std::out_of_range.
 */
#include "ui/chartview.h"

#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <vector>

namespace kovra::ui {

namespace {

qint64 msecs(const QDate& d)
{
    return QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch();
}

} // namespace

// Non-owning pointers: the view owns the chart, and the chart owns the axes and series added to
// it. Series are never removed, so an index stays good.
struct ChartView::Impl {
    QChart* chart = nullptr;
    QChartView* view = nullptr;
    QDateTimeAxis* dates = nullptr;
    QValueAxis* values = nullptr;
    std::vector<QLineSeries*> series;
};

ChartView::ChartView(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    d->chart = new QChart;
    d->chart->legend()->setAlignment(Qt::AlignTop);
    d->chart->setMargins(QMargins(4, 4, 4, 4));
    d->dates = new QDateTimeAxis;
    d->dates->setFormat(QStringLiteral("dd-MM-yy"));
    d->values = new QValueAxis;
    d->chart->addAxis(d->dates, Qt::AlignBottom);
    d->chart->addAxis(d->values, Qt::AlignLeft);
    d->view = new QChartView(d->chart, this);
    d->view->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->view);
}

ChartView::~ChartView() = default;

int ChartView::addLineSeries(const QString& name, const QColor& colour)
{
    auto* s = new QLineSeries;
    s->setName(name);
    s->setPointsVisible(false);
    // The series has to be in the chart before attachAxis can tie it to the chart's axes. The
    // chart's theme also gives it a pen here, which the colour below then overrides.
    d->chart->addSeries(s);
    s->attachAxis(d->dates);
    s->attachAxis(d->values);
    if (colour.isValid()) {
        QPen pen = s->pen();
        pen.setColor(colour);
        pen.setWidthF(2);
        s->setPen(pen);
    }
    d->series.push_back(s);
    return int(d->series.size()) - 1;
}

int ChartView::seriesCount() const
{
    return int(d->series.size());
}

void ChartView::clearPoints(int series)
{
    d->series.at(size_t(series))->clear();
}

void ChartView::append(int series, const QDate& x, double y)
{
    d->series.at(size_t(series))->append(double(msecs(x)), y);
}

int ChartView::pointCount(int series) const
{
    return int(d->series.at(size_t(series))->count());
}

std::optional<double> ChartView::valueAt(int series, const QDate& x) const
{
    // Epoch milliseconds of ordinary dates fit a double exactly, so == is enough to find the
    // point. If a date was appended twice, the first point wins.
    const double key = double(msecs(x));
    for (const QPointF& p : d->series.at(size_t(series))->points())
        if (p.x() == key)
            return p.y();
    return std::nullopt;
}

void ChartView::setDateLabels(const QString& format, int angle)
{
    d->dates->setFormat(format);
    d->dates->setLabelsAngle(angle);
}

void ChartView::setDateRange(const QDate& min, const QDate& max)
{
    d->dates->setRange(QDateTime(min, QTime(0, 0)), QDateTime(max, QTime(0, 0)));
}

void ChartView::setValueRange(double min, double max)
{
    d->values->setRange(min, max);
}

QDate ChartView::dateMin() const
{
    return d->dates->min().date();
}

QDate ChartView::dateMax() const
{
    return d->dates->max().date();
}

double ChartView::valueMin() const
{
    return d->values->min();
}

double ChartView::valueMax() const
{
    return d->values->max();
}

QImage ChartView::render(const QSize& size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const QSizeF was = d->chart->size();
    // The live chart is borrowed: it is laid out at the requested size, drawn one to one, and
    // given its old size back below.
    d->chart->resize(size);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        d->chart->scene()->render(&p, QRectF(QPointF(0, 0), QSizeF(size)), d->chart->sceneBoundingRect());
    }
    d->chart->resize(was);
    return image;
}

} // namespace kovra::ui
