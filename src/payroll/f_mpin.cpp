/*
 * Runs the window that hands a payroll to the MPIN client software and looks after the client's
 * signature code. On activation test() derives the tax number and the code folder from the current
 * client and lists what may go wrong. The buttons then work with those two stored values, so
 * test() has to run again whenever the client changes. The findings and the copying of the code
 * are free functions that get the date and paths as arguments and return lines of text for the
 * memo.
 */
#include "payroll/f_mpin.h"

#include "core/formats.h"
#include "core/settings.h"
#include "data/fields.h"
#include "office/desktop.h"
#include "office/filenames.h"
#include "payroll/dm2_payroll.h"
#include "payroll/f_plati.h"
#include "payroll/mpin_client.h"
#include "payroll/mpin_txt.h"
#include "shell/clients.h"
#include "report/layout.h"
#include "shell/dm1shell.h"
#include "shell/preview.h"
#include "ui/commandlabel.h"
#include "ui/layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace kovra::payroll {

Tf_mpin* f_mpin = nullptr;

using data::F;
using data::hasRows;

namespace {

// A signature code is valid for five years from its file's date.
constexpr int kCodeDays = 1825;

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Empty when the setting is missing; test() then hides both download buttons and downloadClick
// does nothing.
QString downloadHost()
{
    return core::Settings::instance().value(QStringLiteral("urls.mpin_download")).trimmed();
}

} // namespace

// Returns one line per finding and an empty list when there is nothing to warn about. No codeDate
// means that no code file was found; an invalid payrollMonth means that no payroll is open, and
// skips the check of its age.
QStringList mpinFindings(const QString& obligation, std::optional<QDate> codeDate, QDate payrollMonth, QDate today)
{
    QStringList out;
    if (obligation.trimmed().isEmpty())
        out << QStringLiteral("-> Неопходна е обврска, обично 101 !");
    if (codeDate) {
        // Whole months left, counted towards zero.
        const qint64 months = today.daysTo(codeDate->addDays(kCodeDays)) / 30;
        // 179 days left give 179 / 30 = 5 and a warning, 180 give 6 and no line. Below 30 days the
        // quotient is 0 or negative and the first message applies.
        if (months < 1)
            out << QStringLiteral("-> Кодот ви е истечен, Енкрипцијата највероватно нема да се изврши !");
        else if (months <= 5)
            out << QStringLiteral("-> Внимавајте кодот ви истекува за %1 месеци, побарајте на време нов !").arg(months);
    } else {
        out << QStringLiteral("-> Не постои фајл со КОД во МПИН !");
    }
    const QDate thisMonth(today.year(), today.month(), 1);
    // Both dates are the first of a month. Last month lies at most 31 days back and passes; the
    // month before it lies at least 59 days back and is reported.
    if (payrollMonth.isValid() && payrollMonth.daysTo(thisMonth) > 40)
        out << QStringLiteral("-> Внимавајте: Можеби пуштате плата за постар месец !");
    return out;
}

// Copies the chosen .loz file and the .pfx file beside it into the client's code folder, both
// renamed to the tax number, the name test() looks for. The lines returned tell what was done; a
// copy that failed simply has no success line.
QStringList copySignatureCode(const QString& lozFile, const QString& codeFolder, const QString& edb, QDate today)
{
    QStringList out;
    const QFileInfo loz(lozFile);
    out << QStringLiteral("Пронајден е ") + loz.absoluteFilePath();
    // Counted in months of 30 days: a file 1469 days old gives 48 and is copied, one of 1470 days
    // gives 49 and is turned down.
    if (loz.lastModified().date().daysTo(today) / 30 >= 49) {
        out << QStringLiteral("-> Кодот ви е стар, нема да се копира !");
        return out;
    }
    // mkpath also succeeds when the folder exists already, so only a folder that cannot be made
    // ends the work here.
    if (!QDir().mkpath(codeFolder))
        return out;
    // A folder needs the execute permission on top of read and write, or its owner could not reach
    // the files in it.
    QFile::setPermissions(codeFolder, kOwnerOnly | QFileDevice::ExeOwner);
    const auto copy = [&](const QString& from, const QString& to) {
        // QFile::copy does not overwrite, so an older code has to go first.
        QFile::remove(to);
        if (!QFile::copy(from, to))
            return false;
        // A copy counts as successful only when its permissions could be narrowed to the owner
        // too.
        return QFile::setPermissions(to, kOwnerOnly);
    };
    // completeBaseName drops only the last suffix, so "a.b.loz" leads to "a.b.pfx" in the same
    // folder.
    const QString base = loz.absolutePath() + u'/' + loz.completeBaseName();
    if (copy(lozFile, office::pathUnder(codeFolder, edb + QStringLiteral(".loz"))))
        out << QStringLiteral("Успешно копиран LOZ fajl");
    if (copy(base + QStringLiteral(".pfx"), office::pathUnder(codeFolder, edb + QStringLiteral(".pfx"))))
        out << QStringLiteral("Успешно копиран PFX fajl");
    return out;
}

// Only builds the widgets and connects them; the tax number, the folder and the findings stay
// empty until FormActivate calls test().
Tf_mpin::Tf_mpin(shell::Dm1Shell& shell, Dm2Payroll& dm2, Tf_plati& payroll, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_dm2(dm2), m_payroll(payroll)
{
    setCaption(QStringLiteral("Плата во МПИН"));
    auto command = [&](const char* name, const QString& text, const QString& hint, std::function<void()> click) {
        return ui::asCommand(create<ui::ClickLabel>(name, text), hint, std::move(click));
    };
    Image3 = command("Image3", QStringLiteral("Креирај МПИН ТХТ фајл"),
                     QStringLiteral("Експортирај текстуален фајл во МПИН фолдер"), [this] { Image3Click(); });
    Image2 = command("Image2", QStringLiteral("Отвори МПИН клиентски софтвер"), QStringLiteral("Отвори МПИН"),
                     [] { startMpinClient(); });
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("+MPIN"));
    CheckBox1->setChecked(true);
    Button1 = create<QPushButton>("Button1", QStringLiteral("Отвори го фолдерот со КОД"));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Button2 = create<QPushButton>("Button2", QStringLiteral("Барање за нов код"));
    Button2->setToolTip(QStringLiteral("Пополнет образец за нов код"));
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    Button3 = create<QPushButton>("Button3", QStringLiteral("Симни МПИН"));
    connect(Button3, &QPushButton::clicked, this, [this] { downloadClick(QStringLiteral("/Downloads/mpin.rar")); });
    Button4 = create<QPushButton>("Button4", QStringLiteral("Симни dotnetfx"));
    connect(Button4, &QPushButton::clicked, this, [this] { downloadClick(QStringLiteral("/Downloads/dotnetfx.rar")); });
    Button5 = create<QPushButton>("Button5", QStringLiteral("Превземи КОД од УСБ"));
    Button5->setToolTip(QStringLiteral("Превземање од УСБ, да не е C:"));
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    Memo1 = create<QPlainTextEdit>("Memo1");
    Memo1->setReadOnly(true);
    Image1 = create<QLabel>("Image1", QStringLiteral("⚠"));
    Image1->hide();
    StatusBar1 = create<QLabel>("StatusBar1");
    StatusBar1->setTextInteractionFlags(Qt::TextSelectableByMouse);

    ui::Box form = ui::Box::vertical(this);
    form.row().add(Image3).add(CheckBox1).add(Image2).stretch().add(Image1);
    form.row().add(Button1).add(Button5).add(Button2).add(Button3).add(Button4).stretch();
    form.add(Memo1, 1);
    form.add(StatusBar1);
    resize(620, 360);
}

// Repeated at each activation, so a client or payroll changed in another window shows here on
// return.
void Tf_mpin::FormActivate()
{
    test();
    translate();
}

// Sets m_edb and m_folderKod, on which Button1Click and Button5Click depend, and rebuilds the memo
// from nothing. Lines that Button5Click added are cleared by the next run.
void Tf_mpin::test()
{
    const QString clEdb = m_dm2.clients().clientText(QStringLiteral("cl_edb"));
    m_edb = MpinTextWriter::taxNumber(clEdb);
    m_folderKod = office::pathUnder(office::pathUnder(MpinTextWriter::returnsFolder(), m_edb), QStringLiteral("kod"));
    Memo1->clear();
    Image1->hide();
    const bool host = !downloadHost().isEmpty();
    Button3->setVisible(host);
    Button4->setVisible(host);
    QString obligation;
    QDate month;
    // Without a payroll the obligation stays empty and the month invalid: mpinFindings then
    // reports the missing obligation but says nothing about an old month.
    if (hasRows(m_dm2.Qplata1)) {
        obligation = F(m_dm2.Qplata1, "obvrska")->asString();
        month = QDate(F(m_dm2.Qplata1, "godina")->asInteger(), F(m_dm2.Qplata1, "mes")->asInteger(), 1);
    }
    std::optional<QDate> codeDate;
    const QFileInfo code(office::pathUnder(m_folderKod, m_edb + QStringLiteral(".loz")));
    // With an empty tax number the file name would be a bare ".loz"; such a client counts as
    // having no code.
    if (!m_edb.isEmpty() && code.exists())
        codeDate = code.lastModified().date();
    const QStringList lines = mpinFindings(obligation, codeDate, month, m_shell.clock().date());
    for (const QString& l : lines)
        Memo1->appendPlainText(l);
    // The warning sign stands for any finding at all, whatever its weight.
    Image1->setVisible(!lines.isEmpty());
}

void Tf_mpin::Image3Click()
{
    const QString path = m_payroll.plata_txt();
    activateWindow();
    // An empty path means that no text file was made, so the MPIN client is not started even with
    // the box checked.
    if (!path.isEmpty() && CheckBox1->isChecked())
        startMpinClient();
}

void Tf_mpin::Button1Click()
{
    // Without a tax number m_folderKod would not name a folder of this client, so nothing is
    // created or opened.
    if (m_edb.isEmpty())
        return;
    // Created before it is opened, since a client who has no code yet has no such folder either.
    QDir().mkpath(m_folderKod);
    QFile::setPermissions(m_folderKod, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    office::Desktop::instance().openFolder(m_folderKod);
}

// Fills the request layout from the current client's data and today's date and returns it
// prepared; Button2Click only shows it. The tax number goes through the same taxNumber() as in
// test(), so the form and the code folder carry the same value.
report::PreparedReport Tf_mpin::requestForm()
{
    shell::Dm1Clients& clients = m_dm2.clients();
    const auto text = [&](const char* column) { return clients.clientText(QLatin1String(column)); };
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("payroll/frxBarajKod.xml")));
    rep.setVariable(QStringLiteral("klient"), text("cl_ime"));
    rep.setVariable(QStringLiteral("edb"), MpinTextWriter::taxNumber(text("cl_edb")));
    rep.setVariable(QStringLiteral("mb"), text("cl_mb"));
    rep.setVariable(QStringLiteral("adresa"), text("cl_adresa") + QStringLiteral(", ") + text("cl_mesto"));
    rep.setVariable(QStringLiteral("kontakt"), text("kontakt"));
    rep.setVariable(QStringLiteral("tel"), text("cl_tel1"));
    rep.setVariable(QStringLiteral("email"), text("email"));
    rep.setVariable(QStringLiteral("datum"), core::dateText(m_shell.clock().date()));
    return rep.prepare();
}

void Tf_mpin::Button2Click()
{
    shell::openPreview(requestForm(), QStringLiteral("frxBarajKod"));
}

void Tf_mpin::Button5Click()
{
    if (m_edb.isEmpty())
        return;
    const QString file = ui::dialogs().openFile(QStringLiteral("Датотека со КОД"), {},
                                                QStringLiteral("КОД (%1.loz)").arg(m_edb));
    // The dialog's filter is only a suggestion to the user. The name is checked again so that
    // another client's code is not stored under this tax number; a cancelled dialog gives an empty
    // name and ends here too.
    if (file.isEmpty() || !QFileInfo(file).fileName().contains(m_edb))
        return;
    for (const QString& l : copySignatureCode(file, m_folderKod, m_edb, m_shell.clock().date()))
        Memo1->appendPlainText(l);
}

void Tf_mpin::downloadClick(const QString& path)
{
    // Read again at the click, so a host removed from the settings since test() opens nothing. The
    // path brings its own leading slash and is simply appended to the host.
    const QString host = downloadHost();
    if (!host.isEmpty())
        office::Desktop::instance().openUrl(QUrl(host + path));
}

} // namespace kovra::payroll
