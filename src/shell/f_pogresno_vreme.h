#pragma once
// The clock warning: the workstation's clock differs from the server's by
// more than two hours. Both clocks are shown and refreshed every second.

#include "shell/session_view.h"
#include "ui/form.h"

#include <QLabel>
#include <QTimer>

namespace kovra::shell {

class Tf_pogresno_vreme : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_pogresno_vreme(QWidget* parent = nullptr);
    ~Tf_pogresno_vreme() override;

    // Shows the window for an offset of `offsetHours` (workstation minus
    // server, as the login computed it).
    void showWarning(int offsetHours);

    QLabel* Label1 = nullptr;    // the warning
    QLabel* Label3 = nullptr;    // workstation time
    QLabel* Label5 = nullptr;    // days of the offset
    QLabel* Label6 = nullptr;    // hours of the offset
    QLabel* Label9 = nullptr;    // workstation zone
    QLabel* Label11 = nullptr;   // server time
    QLabel* Label12 = nullptr;   // server zone
    QTimer* Timer1 = nullptr;    // one-second refresh

    // Clocks and zone (tests give fixed ones).
    Clock workstationClock = systemClock();
    Clock serverClock;
    std::function<int()> timeZone;

    void Timer1Timer();

protected:
    void FormActivate() override;
    void FormClose() override;

private:
    int m_offset = 0;
};

extern Tf_pogresno_vreme* f_pogresno_vreme;

} // namespace kovra::shell
