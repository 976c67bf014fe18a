/*
 * Draws the rates of three currencies as lines and lets three scroll bars choose the visible part.
 * Button1Click refills the table, rebuilds the points and sets the limits of the rate axis;
 * smenigranici only moves the axes, so scrolling reads no data. The two share m_rateMax and the
 * range of ScrollBar3, which is why a refresh ends with smenigranici.
 */
#include "money/f_kursna_gr.h"

#include "data/fields.h"
#include "money/dm4_rates.h"
#include "ui/layout.h"

#include <algorithm>

namespace kovra::money {

Tf_kursna_gr* f_kursna_gr = nullptr;

using core::Currency;
using data::F;

Tf_kursna_gr::Tf_kursna_gr(Dm4Rates& dm, QWidget* parent) : ui::Form(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("f_kursna_gr"));
    setCaption(QStringLiteral("Курсна листа - график"));
    DBChart1 = create<ui::ChartView>("DBChart1");
    DBChart1->addLineSeries(QStringLiteral("EUR"));
    DBChart1->addLineSeries(QStringLiteral("USD"), QColor::fromRgb(0x00, 0x80, 0xff));   // 16744448 (BGR)
    DBChart1->addLineSeries(QStringLiteral("GBP"), QColor(Qt::darkCyan));
    DBChart1->setDateLabels(QStringLiteral("dd-MM-yy"), 90);

    ScrollBar1 = create<QScrollBar>("ScrollBar1", Qt::Horizontal);
    ScrollBar1->setRange(25, 100);
    ScrollBar1->setValue(60);
    ScrollBar2 = create<QScrollBar>("ScrollBar2", Qt::Horizontal);
    ScrollBar2->setRange(-150, 0);
    ScrollBar2->setValue(0);
    ScrollBar3 = create<QScrollBar>("ScrollBar3", Qt::Vertical);
    ScrollBar3->setRange(0, 0);
    // The bars are connected after their starting values are set, so building the form does not
    // trigger smenigranici.
    for (QScrollBar* bar : {ScrollBar1, ScrollBar2, ScrollBar3})
        connect(bar, &QScrollBar::valueChanged, this, [this](int) { smenigranici(); });
    Button1 = create<QPushButton>("Button1", QStringLiteral("Refresh"));
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guard([this] { Button1Click(); }); });

    ui::Box form = ui::Box::vertical(this);
    ui::Box chart = form.row(1);
    chart.add(ScrollBar3);
    chart.add(DBChart1, 1);
    ui::Box bars = form.row();
    bars.add(ScrollBar1, 1).add(ScrollBar2, 1).add(Button1);
    resize(900, 560);
}

void Tf_kursna_gr::FormActivate()
{
    Button1Click();
}

void Tf_kursna_gr::Button1Click()
{
    const std::optional<Dm4Rates::Extremes> range = m_dm.fill(today());
    for (int s = 0; s < 3; ++s)
        DBChart1->clearPoints(s);
    // A series has a point only on a day with its rate.
    data::MemTable& t = m_dm.Mknbm;
    const int cDatum = F(t, "datum")->index();
    const int cols[] = {F(t, "v1")->index(), F(t, "v2")->index(), F(t, "v3")->index()};
    for (int r = 0; r < t.rowCount(); ++r)
        for (int s = 0; s < 3; ++s) {
            // A zero amount stands for a day without a rate. Skipping it keeps the line from
            // dropping to 0.
            const Currency v = t.currencyAt(r, cols[s]);
            if (v != Currency())
                DBChart1->append(s, t.valueAt(r, cDatum).toDate(), v.toDouble());
        }
    // Leaves room above and below the lines: a highest rate of 62 and a lowest of 50 give 64 and
    // 49. Without extremes the axis runs from 0 to 2.
    const qint64 top = range ? range->max.roundToUnits() + 2 : 2;
    const qint64 bottom = range ? (range->min - Currency::fromUnits(1)).roundToUnits() : 0;
    m_rateMax = double(top);
    // Without the block, setRange and setValue could each call smenigranici halfway through the
    // change. It is called once below, when both are in place.
    const QSignalBlocker block(ScrollBar3);
    ScrollBar3->setRange(0, int(std::max<qint64>(bottom, 0)));
    ScrollBar3->setValue(0);
    smenigranici();
}

void Tf_kursna_gr::smenigranici()
{
    // With ScrollBar2 at -30 and ScrollBar1 at 60 the window ends 30 days ago and starts 90 days
    // ago. With a ScrollBar3 maximum of 49, position 0 puts the axis' bottom at 49 and position 49
    // puts it at 0.
    const QDate end = today().addDays(ScrollBar2->value());
    DBChart1->setDateRange(end.addDays(-ScrollBar1->value()), end);
    // Moving the bar lowers the axis' bottom from just under the smallest
    // rate towards 0.
    DBChart1->setValueRange(double(ScrollBar3->maximum() - ScrollBar3->value()), m_rateMax);
}

} // namespace kovra::money
