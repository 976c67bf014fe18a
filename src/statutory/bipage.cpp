/*
 * Builds the tab's boxes, buttons and links in code and turns each click into a preparation run or
 * the opening of a report or address. A preparation reads the boxes through files(), which hands
 * back a fresh BiFiles, then calls ProveriFolder and after it the exports, because ProveriFolder
 * empties the folder they write into. The page itself keeps no result between clicks; the boxes,
 * the shell's session and the three callbacks are read again each time.
 */
#include "statutory/bipage.h"

#include "core/settings.h"
#include "office/desktop.h"
#include "payroll/dm7_payroll.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>

namespace kovra::statutory {

// The connection and the shell are held by reference and must outlive the page. Payroll comes as a
// function, called only in Button21Click, so building the page does not need that module.
BiPage::BiPage(data::Connection& conn, shell::Dm1Shell& shell, std::function<payroll::Dm7Payroll&()> payroll,
               QWidget* parent)
    : QWidget(parent), m_conn(conn), m_shell(shell), m_payroll(std::move(payroll))
{
    setObjectName(QStringLiteral("BiPage"));
    auto edit = [this](const char* name, const char* text) {
        auto* e = new QLineEdit(QString::fromUtf8(text), this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    // The click handler is passed as a member pointer, so one lambda names, captions and wires
    // each button.
    auto button = [this](const char* name, const char* caption, void (BiPage::*click)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        ui::onClick(b, [this, click] { ui::guard([this, click] { (this->*click)(); }); });
        return b;
    };
    auto link = [this](const char* name, const char* caption, const char* hint, void (BiPage::*click)()) {
        auto* l = new ui::ClickLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QLatin1String(name));
        ui::asCommand(l, QString::fromUtf8(hint), [this, click] { (this->*click)(); });
        return l;
    };
    Edit20 = edit("Edit20", "3");
    // Both radio buttons are created with the page as parent, and Qt unchecks one sibling when the
    // other is checked. That is why files() asks RadioButton3 alone.
    RadioButton1 = new QRadioButton(QStringLiteral("Денари (без корекција)"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton3 = new QRadioButton(QStringLiteral("Валута"), this);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    Edit21 = edit("Edit21", "EUR");
    Edit22 = edit("Edit22", "61.5");
    Button25 = button("Button25", "Припреми финансии", &BiPage::Button25Click);
    Button23 = button("Button23", "Припреми продавници", &BiPage::Button23Click);
    Button21 = button("Button21", "Припреми плата и кадровска", &BiPage::Button21Click);
    Button18 = button("Button18", "Otvori Finansii.pbix", &BiPage::Button18Click);
    Button22 = button("Button22", "Otvori Plati.pbix", &BiPage::Button22Click);
    Button24 = button("Button24", "Otvori Prodavnici.pbix", &BiPage::Button24Click);
    Image9 = link("Image9", "Power BI Desktop", "", &BiPage::Image9Click);
    Label184 = link("Label184", "Видео упатство", "", &BiPage::Label184Click);
    Label185 = link("Label185", "Download Analiza.rar", "Ова распакувај го во Analiza", &BiPage::Label185Click);

    ui::Box page = ui::Box::vertical(this);
    page.add(new QLabel(QStringLiteral("    Припрема на фајлови за import во Power Bi"), this));
    ui::Fields f = page.fields();
    f.add(QStringLiteral("За колку години"), Edit20);
    page.row().add(RadioButton1).spacing(12).add(RadioButton3).add(Edit21).add(Edit22).stretch();
    page.row().add(Button25).add(Button18).stretch();
    page.row().add(Button23).add(Button24).stretch();
    page.row().add(Button21).add(Button22).stretch();
    page.row().add(Image9).spacing(12).add(Label184).spacing(12).add(Label185).stretch();
    page.stretch();
}

// Called once per click, so edits in the boxes and a changed session count from the next
// preparation on.
BiFiles BiPage::files(bool readRate)
{
    BiOptions o;
    o.years = biYears(Edit20->text());
    o.currency = RadioButton3->isChecked();
    o.currencyCode = Edit21->text();
    // The rate is parsed only when it will be used. Otherwise it stays at its default of 1, and a
    // bad text in Edit22 does not stop the run.
    if (o.currency && readRate)
        o.rate = biRate(Edit22->text());
    BiFiles f(m_conn, m_shell.session(), o);
    f.status = status;
    f.today = today;
    // Only "1" turns the columns on, spaces around it aside; an empty setting or "true" leaves
    // them off.
    f.sensitiveColumns = core::Settings::instance().value(QStringLiteral("analysis.sensitive_columns")).trimmed() == u"1";
    // Without the callback the accounts files take in the non-analytic accounts too.
    f.analyticOnly = analyticOnly && analyticOnly();
    return f;
}

void BiPage::Button25Click()
{
    // This must stay ahead of ProveriFolder: a rate that is refused throws here, while the
    // previous files are still in the folder.
    BiFiles f = files(true);
    f.ProveriFolder(u'M');
    f.export_fin_csv();
    f.export_firmi_csv();
}

void BiPage::Button23Click()
{
    BiFiles f = files(false);
    // This is the same 'M' folder that Button25Click fills, so either preparation removes the
    // files of the other. The partner files are therefore written again below.
    f.ProveriFolder(u'M');
    f.export_mat_csv();
    f.export_firmi_csv();
}

void BiPage::Button21Click()
{
    BiFiles f = files(false);
    f.ProveriFolder(u'P');
    f.export_plati_csv(m_payroll());
    f.export_vraboteni_csv(m_payroll());
    // An unset std::function throws when called, hence the test.
    if (status)
        status(QStringLiteral("Ok"));
}

// A report file of the root, opened by the desktop only when it is there.
void BiPage::openReport(const QString& name)
{
    const QString path = QDir(biRoot()).filePath(name);
    if (QFileInfo(path).isFile())
        office::Desktop::instance().openFile(path);
}

void BiPage::Button18Click()
{
    // Only the finance report has a variant for session languages above 1; the other two buttons
    // open one fixed name.
    openReport(m_shell.scope().lng > 1 ? QStringLiteral("Finansii_eng.pbix") : QStringLiteral("Finansii.pbix"));
}

void BiPage::Button22Click() { openReport(QStringLiteral("Plati.pbix")); }

void BiPage::Button24Click() { openReport(QStringLiteral("Prodavnici.pbix")); }

// An address of the installation's settings; none set, nothing opens.
void BiPage::openSetting(const char* key)
{
    const QString url = core::Settings::instance().value(QLatin1String(key)).trimmed();
    if (url.isEmpty()) {
        // The message gives the setting's key, so the operator knows which one to fill in.
        ui::Dialogs::instance().message(QStringLiteral("Адресата не е поставена (%1)").arg(QLatin1String(key)));
        return;
    }
    office::Desktop::instance().openUrl(QUrl(url));
}

void BiPage::Image9Click() { openSetting("analysis.program_url"); }

void BiPage::Label184Click() { openSetting("analysis.tutorial_url"); }

// The report files come as an archive the operator unpacks into the root:
// the Source folder is made and shown, then the archive's page opened.
void BiPage::Label185Click()
{
    const QString source = biFolder(u'M');
    // Missing parent folders are made as well, so the root named in the message exists. Unlike
    // ProveriFolder, this leaves files already in the folder alone.
    QDir().mkpath(source);
    ui::Dialogs::instance().message(QStringLiteral("Fajlot raspakuvajte go vo ") + QDir::toNativeSeparators(biRoot()));
    office::Desktop::instance().showInFolder(source);
    openSetting("analysis.archive_url");
}

} // namespace kovra::statutory
