/*
 * Puts the workstation's clock beside the server's and splits the offset between them into days
 * and hours. showWarning keeps the offset and shows the window, FormActivate fills the offset
 * labels and starts the timer, and each tick redraws both clocks until FormClose stops it. The
 * clocks and the zone are read through replaceable functions, so the window holds no time of its
 * own.
 */
#include "shell/f_pogresno_vreme.h"

#include "core/workstation.h"
#include "shell/glaven0.h"
#include "ui/layout.h"

#include <QFont>

namespace kovra::shell {

Tf_pogresno_vreme* f_pogresno_vreme = nullptr;

namespace {

QString shown(const QDateTime& t) { return t.toString(QStringLiteral("dd-MM-yyyy H:mm:ss")); }

} // namespace

Tf_pogresno_vreme::Tf_pogresno_vreme(QWidget* parent) : ui::Form(parent)
{
    setObjectName(QStringLiteral("f_pogresno_vreme"));
    setCaption(QStringLiteral("Грешка во времето"));
    Label1 = create<QLabel>("Label1",
                            QStringLiteral("Проверете ја временската зона, датата и часовникот на вашиот компјутер !"));
    Label1->setWordWrap(true);
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    Label1->setFont(big);
    Label3 = create<QLabel>("Label3");
    Label5 = create<QLabel>("Label5");
    Label6 = create<QLabel>("Label6");
    Label9 = create<QLabel>("Label9");
    Label11 = create<QLabel>("Label11");
    Label12 = create<QLabel>("Label12");
    auto* Label2 = create<QLabel>("Label2", QStringLiteral("Вашиот компјутер"));
    auto* Label10 = create<QLabel>("Label10", QStringLiteral("Сервер"));
    auto* Label4 = create<QLabel>("Label4", QStringLiteral("Разлика"));
    auto* Label7 = create<QLabel>("Label7", QStringLiteral("денови"));
    auto* Label8 = create<QLabel>("Label8", QStringLiteral("часови"));

    ui::Box form = ui::Box::vertical(this);
    form.add(Label1);
    form.spacing(8);
    form.row().add(Label2).stretch().add(Label3).add(Label9);
    form.row().add(Label10).stretch().add(Label11).add(Label12);
    form.row().add(Label4).stretch().add(Label5).add(Label7).add(Label6).add(Label8);
    form.stretch();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { ui::guard([this] { Timer1Timer(); }); });
    // Glaven0 is looked up at each call and not captured, so this window may be built before it or
    // outlive it. While there is none, the local clock stands in for the server's.
    serverClock = [] { return Glaven0 ? Glaven0->servertime() : QDateTime::currentDateTime(); };
    timeZone = [] { return core::workstation::timeZone(); };
    if (!f_pogresno_vreme)
        f_pogresno_vreme = this;
}

Tf_pogresno_vreme::~Tf_pogresno_vreme()
{
    if (f_pogresno_vreme == this)
        f_pogresno_vreme = nullptr;
}

void Tf_pogresno_vreme::showWarning(int offsetHours)
{
    m_offset = offsetHours;
    // Clears the minimized bit alone, so a maximized window stays maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    // A window that is already active may get no new activation from show(), so the new offset is
    // drawn by a direct call. A second run only restarts the timer.
    FormActivate();
}

void Tf_pogresno_vreme::FormActivate()
{
    Label3->setText(shown(workstationClock()));
    // Whole days and the hours left over, both with the offset's sign.
    Label5->setText(QString::number(m_offset / 24));
    // Division truncates toward zero: 50 gives 2 days and 2 hours, -27 gives -1 and -3.
    Label6->setText(QString::number(m_offset % 24));
    translate();
    // The first tick comes a second after the start; without this call the server row would stay
    // empty until then.
    Timer1Timer();
    Timer1->start();
}

void Tf_pogresno_vreme::Timer1Timer()
{
    Label3->setText(shown(workstationClock()));
    Label9->setText(QStringLiteral("GMT ") + QString::number(timeZone()));
    Label11->setText(shown(serverClock()));
    Label12->setText(QStringLiteral("GMT 1"));
}

void Tf_pogresno_vreme::FormClose()
{
    // Otherwise the closed window would go on reading both clocks every second.
    Timer1->stop();
}

} // namespace kovra::shell
