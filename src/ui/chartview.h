#pragma once
// A chart widget of the form kit: line series over a date axis and a value
// axis whose ranges the caller sets. Drawn by Qt Charts; render() draws it
// into an image without a screen (tests, screenshots).

#include <QColor>
#include <QDate>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

namespace kovra::ui {

class ChartView : public QWidget {
    Q_OBJECT
public:
    explicit ChartView(QWidget* parent = nullptr);
    ~ChartView() override;

    // A line series without point marks; an invalid colour takes the
    // chart's next default colour. Returns the series' index.
    int addLineSeries(const QString& name, const QColor& colour = {});
    int seriesCount() const;
    void clearPoints(int series);
    void append(int series, const QDate& x, double y);
    int pointCount(int series) const;
    // The series' y value at date x, or nothing.
    std::optional<double> valueAt(int series, const QDate& x) const;

    // The date axis's label format ("dd-MM-yy") and label angle (degrees).
    void setDateLabels(const QString& format, int angle);
    void setDateRange(const QDate& min, const QDate& max);
    void setValueRange(double min, double max);
    QDate dateMin() const;
    QDate dateMax() const;
    double valueMin() const;
    double valueMax() const;

    // The chart drawn at `size`, off screen.
    QImage render(const QSize& size) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kovra::ui
