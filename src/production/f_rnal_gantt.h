#pragma once
// The work-order window's page "Графика": the active orders of the kind and
// year as bars from start to end day on lanes that never hold two
// overlapping orders, today and the week starts marked on the top row; the
// scroll bars zoom (SB2) and pan (sb1) the days shown around the day of
// the last drawing.

#include "data/connection.h"
#include "data/session.h"
#include "production/gantt.h"
#include "ui/timechart.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

#include <functional>

namespace kovra::production {

class RnalGantt : public QWidget {
    Q_OBJECT
public:
    RnalGantt(std::function<data::Session()> session, std::function<QString()> kind, QWidget* parent = nullptr);

    // Reads the orders and draws them; the day of the drawing becomes the
    // reference day of the scroll bars.
    void gantogram1();
    // The visible period from the scroll bars (before a first drawing it
    // is measured from day zero of the date scale).
    void smenigranici();

    // The active orders of the kind as the chart takes them.
    static QList<GanttOrder> activeOrders(data::Connection& conn, const data::Session& s, const QString& rn_vid);

    QDate referenceDay() const { return m_reference; }

    QLabel* Label1;            // "Графички приказ на динамиката на активните налози"
    QPushButton* Image1;       // draws the chart
    ui::TimeChart* Chart1;
    QScrollBar* sb1;           // pan, 30..120
    QScrollBar* SB2;           // zoom, 15..80

private:
    std::function<data::Session()> m_session;
    std::function<QString()> m_kind;
    QDate m_reference;
};

} // namespace kovra::production
