#pragma once
// "Курсна листа - график" (Tf_kursna_gr, f_kursna_gr): the national bank's
// middle rates of the euro, the US dollar and the pound over recent months
// as three lines on one date axis (DM4's Dm4Rates), redrawn on activation.

#include "ui/chartview.h"
#include "ui/form.h"

#include <QPushButton>
#include <QScrollBar>

#include <functional>

namespace kovra::money {

class Dm4Rates;

class Tf_kursna_gr : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_kursna_gr(Dm4Rates& dm, QWidget* parent = nullptr);

    ui::ChartView* DBChart1;
    QScrollBar* ScrollBar1;   // width of the date window, 25 to 100 days
    QScrollBar* ScrollBar2;   // the window's end moved into the past, -150 to 0 days
    QScrollBar* ScrollBar3;   // the bottom of the rate axis
    QPushButton* Button1;     // "Refresh"

    // "Refresh": the chart table filled again and the series redrawn.
    void Button1Click();
    // The axes' ranges from the scroll bars.
    void smenigranici();

    // The workstation's clock (tests set another).
    std::function<QDate()> today = [] { return QDate::currentDate(); };

protected:
    void FormActivate() override;

private:
    Dm4Rates& m_dm;
    double m_rateMax = 2;
};

extern Tf_kursna_gr* f_kursna_gr;

} // namespace kovra::money
