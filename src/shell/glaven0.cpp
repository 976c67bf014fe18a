/*
 * Runs the main window and the start of a session. Timer1's handler works once: it restores the
 * preferred channel, fills the server list, checks the home settings file and only then shows the
 * connection window. Reading a settings file sets the books, connection and server fields that the
 * channel mark, the server list and comp_id draw on. Server time and exchange rates are passed on
 * to the data module.
 */
#include "shell/glaven0.h"

#include "core/errors.h"
#include "core/paths.h"
#include "core/workstation.h"
#include "shell/channels.h"
#include "shell/dm1shell.h"
#include "shell/f_conn2.h"
#include "shell/f_helpdesk.h"
#include "shell/f_notify.h"
#include "shell/inifile.h"
#include "shell/session.h"
#include "shell/translation.h"
#include "ui/dbcontrols.h"
#include "ui/layout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTextStream>
#include <QTime>

namespace kovra::shell {

TGlaven0* Glaven0 = nullptr;

// Returns an empty function when there is no main window or no translation yet, so the caller must
// test the result before calling it.
std::function<QString(const QString&, const QString&)> layoutTranslator(const QString& layout)
{
    if (Glaven0 && Glaven0->translation)
        return Glaven0->translation->izberi_jazik3(layout);
    return {};
}

TGlaven0::TGlaven0(QWidget* parent) : ui::Form(parent)
{
    setObjectName(QStringLiteral("Glaven0"));
    setCaption(QStringLiteral("Kovra"));
    auto makeLabel = [&](const char* name) {
        auto* l = create<QLabel>(name);
        l->setVisible(false);
        return l;
    };
    Label5 = makeLabel("Label5");
    Label5->setToolTip(QStringLiteral("Избор помеѓу повеќе сметководствени евиденции"));
    Label11 = makeLabel("Label11");
    Image4 = makeLabel("Image4");
    Lgodina = makeLabel("Lgodina");
    // A label does not paint its palette's background by itself; without this the colour set by
    // setYearColour would not show.
    Lgodina->setAutoFillBackground(true);
    Image_note = create<ui::ClickLabel>("Image_note", QStringLiteral("✉ Имате порака "));
    Image_note->setVisible(false);
    Image_note->setCursor(Qt::PointingHandCursor);
    connect(Image_note, &ui::ClickLabel::clicked, this, [this] {
        ui::guard([this] {
            // The help desk is asked first, and the messages window opens only when dali_helpdesk
            // answers false.
            if (!dali_helpdesk(*this) && f_notify)
                f_notify->open();
        });
    });
    StatusBar1 = create<QStatusBar>("StatusBar1");
    Label14 = create<QLabel>("Label14", QStringLiteral("BACKUP SERVER"));
    Label14->setToolTip(QStringLiteral("Конектирани сте на бекап сервер со состојба на ажурирање до одредена дата."));
    Label14->setStyleSheet(QStringLiteral("color: white; background: #b00000; padding: 2px 6px; font-weight: bold;"));
    Label14->setVisible(false);
    Label1 = create<ui::ClickLabel>("Label1", QStringLiteral("Верзија"));
    Label13 = create<ui::ClickLabel>("Label13");
    DBText10 = create<ui::DBText>("DBText10");

    ui::Box form = ui::Box::vertical(this);
    form.row().add(Lgodina).stretch().add(Label14).add(Label1).add(Label13).add(DBText10).add(Image_note).add(Label5)
        .add(Image4).add(Label11);
    buildSessionArea(form);
    form.add(StatusBar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, &TGlaven0::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);

    // Shift+F1 in any window keeps a picture of it for a help-desk ticket.
    ui::Form::helpRequest = [](ui::Form& form) {
        // The handler is static and can outlive this window, so it goes through Glaven0 and
        // captures no this.
        if (!Glaven0)
            return;
        Glaven0->helplokacija = form.helpLocation();
        // The picture is taken before the help desk appears, since afterwards the active window
        // could be the help desk itself. If saving fails, the exception keeps the help desk from
        // opening.
        Glaven0->CaptureWindow0();
        showHelpDesk(*Glaven0);
    };

    if (!Glaven0)
        Glaven0 = this;
}

TGlaven0::~TGlaven0()
{
    // The login timer's handler goes before the timer it listens to, and
    // the form kit stops translating through a translation that goes.
    m_sessionStart.reset();
    if (m_translation) {
        ui::Form::translator = nullptr;
        ui::Dialogs::translate = nullptr;
    }
    if (Glaven0 == this)
        Glaven0 = nullptr;
}

// ------------------------------------------------------------ settings file

bool TGlaven0::readIni(const QString& path)
{
    // Everything is reset first, so a missing file leaves no values of the file read before it. A
    // serverno of -1 stands for no server.
    knig0.clear();
    pwd0.clear();
    conn0.clear();
    complus.clear();
    serverno = -1;
    const IniRead r = readIniFile(path);
    if (r.status == IniRead::Missing) {
        showMessage(QStringLiteral("Ne postoi INI fail"));
        return false;
    }
    // The values are stored before the bad number is reported, so after that failure the fields
    // hold what the file gave although the result is false.
    knig0 = r.values.knig0;
    pwd0 = r.values.pwd0;
    conn0 = dns_conn0(r.values.conn0);
    complus = r.values.complus;
    serverno = r.values.serverno;
    if (r.status == IniRead::BadNumber) {
        showMessage(r.error);
        return false;
    }
    return r.valid();
}

// Reads the home settings file and, when it is valid, keeps its books number in knig00. Text that
// is not a number becomes 0.
bool TGlaven0::test_ini()
{
    const bool valid = readIni(QDir(core::paths::workDir()).filePath(QLatin1String(kHomeIni)));
    if (valid) {
        knig00 = knig0.toInt();
        knig02 = 0;
    }
    return valid;
}

// Switches to another settings file and returns 1 on success. knig00 keeps the home number and
// knig02 repeats it as the sign of a switch: with home 5 and a file for 12, knig0 is "12" and both
// knig00 and knig02 are 5. After a failure knig02 is 0, but the fields set by readIni are not
// restored.
int TGlaven0::izberiini(const QString& fileName)
{
    knig02 = 0;
    if (!readIni(fileName))
        return 0;
    knig02 = knig00;
    return 1;
}

bool TGlaven0::test_ini2()
{
    QDir dir(core::paths::workDir());
    dir.setNameFilters({QStringLiteral("Kovra*.ini")});
    // Folders with a matching name count too, and names match in any case.
    dir.setFilter(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    const QStringList names = dir.entryList();
    nini = int(names.size());
    // value(0) gives an empty name when nothing matches, where indexing would be out of range.
    imefajl = names.value(0);
    return nini > 0;
}

// Mode 1 loads the channel label from the first line of the file and mode 2 writes it back; other
// modes do nothing. A file that cannot be read leaves the label alone, while one that cannot be
// written throws.
void TGlaven0::pref_server(int mode)
{
    if (!F_conn2)
        return;
    const QString path = QDir(core::paths::workDir()).filePath(QLatin1String(kPrefServerIni));
    if (mode == 1) {
        QFile in(path);
        if (in.open(QIODevice::ReadOnly | QIODevice::Text))
            F_conn2->Lkanal->setText(QString::fromUtf8(in.readLine()).trimmed());
    } else if (mode == 2) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            throw core::FileError(QStringLiteral("Cannot write the preferred channel (%1)").arg(out.errorString()), path);
        out.write(F_conn2->Lkanal->text().toUtf8() + '\n');
    }
}

void TGlaven0::serveri()
{
    // Without the connection window the choice falls back to label "0".
    const QString label = F_conn2 ? F_conn2->Lkanal->text() : QStringLiteral("0");
    m_izbranServer = chosenVendorAddress(label);
    Dm1Shell& dm = dm1();
    dm.fillMserveri(channelRows(m_izbranServer, QDate::currentDate()));
    dm.Mserveri.locate(QStringLiteral("server"), serverno);
    StatusBar1->showMessage(m_izbranServer);
}

QString TGlaven0::comp_id() const
{
    // tid is set by Timer1Timer, so before that the result is the suffix alone. A tid of "PC7"
    // with " b " gives "PC7b".
    return tid + complus.trimmed();
}

// ------------------------------------------------------------------ session

void TGlaven0::comp0()
{
    // Before a data module exists there is no session record to close.
    if (m_dm)
        m_dm->closeSessionRecord();
}

QDateTime TGlaven0::servertime() { return dm1().serverTime(); }

core::Currency TGlaven0::vratikurs(const QString& currency, const QDate& date) { return dm1().vratikurs(currency, date); }

void TGlaven0::showChannelMark()
{
    // Both the -1 of an unread file and 0 give no mark.
    Image4->setVisible(serverno > 0);
    Label11->setText(QString::number(serverno));
    Label11->setVisible(Image4->isVisible());
}

void TGlaven0::setYearColour(bool currentYear)
{
    QPalette p = Lgodina->palette();
    p.setColor(QPalette::Window, currentYear ? QColor(Qt::lightGray) : QColor(Qt::yellow));
    p.setColor(QPalette::WindowText, currentYear ? QColor(Qt::black) : QColor(Qt::red));
    Lgodina->setPalette(p);
}

// ------------------------------------------------------------- screenshots

QImage TGlaven0::CaptureWindow(QWidget* window)
{
    // Goes up to the top-level window, so a child widget yields a picture of its whole window.
    // grab() renders the widget itself, so windows lying over it do not appear.
    return window->window()->grab().toImage();
}

void TGlaven0::CaptureWindow0()
{
    QWidget* target = QApplication::activeWindow();
    // No window is active while another program has the focus; the main window is taken then.
    if (!target)
        target = this;
    const QDateTime now = QDateTime::currentDateTime();
    // The colons are replaced because Windows does not allow them in file names: 1 February at
    // 09:05:07 gives "ScreenCapture 32 09_05_07.png". Two captures within one second get the same
    // name.
    const QString name = QStringLiteral("ScreenCapture %1 %2.png")
                             .arg(now.date().dayOfYear())
                             .arg(now.time().toString(QStringLiteral("HH:mm:ss")).replace(u':', u'_'));
    const QString path = core::paths::tempFile(name);
    if (!CaptureWindow(target).save(path, "PNG"))
        throw core::FileError(QStringLiteral("Cannot save the screenshot"), path);
    // Set only after a successful save, so a failed capture does not replace the path of the last
    // picture.
    screenfajl = path;
}

// -------------------------------------------------------------- start timer

void TGlaven0::Timer1Timer()
{
    // The timer repeats every two seconds, and the modal windows below run an event loop; left
    // running, it would start this handler again inside itself.
    Timer1->stop();
    prepareSession();
    tid = core::workstation::id();
    pref_server(1);
    serveri();
    if (!test_ini()) {
        // Without a valid home file the start ends here, before the connection window is shown.
        showMessage(QStringLiteral("Problem so identifikacija."));
        terminateProgram();
        close();
        return;
    }
    if (F_conn2)
        F_conn2->showModal();
    Dm1Shell& dm = dm1();
    // Checked after the connection window, since the books may not be open if no connection was
    // made; the plain caption stays then.
    if (dm.Qknig.isActive() && !dm.Qknig.isEmpty())
        setCaption(QStringLiteral("Kovra ") + dm.Qknig.fieldByName(QStringLiteral("descr"))->asString());
    // The count is shown only when there is more than one settings file to choose from.
    if (test_ini2() && nini > 1) {
        Label5->setText(QString::number(nini));
        Label5->setVisible(true);
    }
}

} // namespace kovra::shell
