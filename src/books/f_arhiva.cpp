/*
 * Drives the archive window: a register of one year's documents with filters, a tab for entering
 * new documents, and a tab for settings. The rows live in the queries of m_dm, a data module held
 * by reference; the form moves their cursors, edits their current rows and asks m_dm to open a
 * year, filter it or start an entry. Label66Click opens a year, postavi_filter narrows it, and a
 * tab change reopens it. On the entry tab a file picked from the scan folder goes into Edit8, and
 * Button9Click moves it into the archive for the entry in Qarh_nov. Partner searches on the
 * register and entry tabs share one popup grid, so m_pickForRegister remembers which row the pick
 * belongs to.
 */
#include "books/f_arhiva.h"

#include "books/docstore.h"
#include "core/errors.h"
#include "data/fields.h"
#include "data/guard.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "ledger/masters/pickgrid.h"
#include "office/desktop.h"
#include "books/archive_reports.h"
#include "report/layout.h"
#include "report/report.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "shell/translation.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>

namespace kovra::books {

Tf_Arhiva* f_Arhiva = nullptr;

namespace {

using data::Dataset;
using data::F;

// Marks register rows that have a linked file and, in the list of kinds, the rows with
// two-character codes.
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
// Shown both when the entry's kind fails isArchiveKind and when the move itself reports BadKind.
const QString kChooseKind = QStringLiteral("Избери соодветна група");

// Parses strictly as day-month-year, so 05-03-2024 is 5 March. An empty or half-filled masked box,
// or an impossible date such as 31-02-2024, gives an invalid QDate, which callers must test for.
QDate dayMonthYear(const QString& text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("dd-MM-yyyy"));
}

} // namespace

// Builds in three steps: create the controls and bind them to the queries, place them in the page
// layouts, then connect the handlers. It opens no query itself; that happens in FormActivate and
// Label66Click.
Tf_Arhiva::Tf_Arhiva(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
                     Dm2Archive& archive, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_clients(clients), m_ledger(ledger), m_dm(archive)
{
    setObjectName(QStringLiteral("f_Arhiva"));
    setCaption(QStringLiteral("Архива"));
    // The data module reports through this form's status line. The lambda captures this, so the
    // destructor has to take it away again.
    m_dm.status = [this](const QString& t) { setStatus(t); };

    PageControl1 = create<QTabWidget>("PageControl1");
    TabSheet1 = create<QWidget>("TabSheet1");
    TabSheet2 = create<QWidget>("TabSheet2");
    TabSheet3 = create<QWidget>("TabSheet3");
    StatusBar1 = create<QLabel>("StatusBar1");

    // ---- "Преглед"
    Label66 = ledger::linkButton(this, "Label66", QStringLiteral("Година"));
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setMaximumWidth(60);
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_dm.DQNarh);
    DBGrid1->addColumn(QStringLiteral("kod_doks"), QStringLiteral("Код"), 60);
    DBGrid1->addColumn(QStringLiteral("opis_doks"), QStringLiteral("Вид на документи"), 260);
    DBGrid1->addColumn(QStringLiteral("kolku"), QStringLiteral("#"), 40);
    DBGrid1->setReadOnly(true);
    // A click on the title unfolds the list of kinds to its full height; a click on a row chooses
    // that kind and folds the list back to one line.
    DBGrid1->onTitleClick = [this](int) { foldKinds(true); };
    DBGrid1->onCellClick = [this](int) { foldKinds(false); };
    foldKinds(false);

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_dm.DQarh_lista);
    DBGrid2->addColumn(QStringLiteral("arhivskibroj"), QStringLiteral("Архив. број"), 70);
    DBGrid2->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 80);
    DBGrid2->addColumn(QStringLiteral("opis"), QStringLiteral("Документ"), 240);
    DBGrid2->addColumn(QStringLiteral("datapriem"), QStringLiteral("Дата пр/ис"), 80).setFormat(QStringLiteral("dd-MM-yyyy"));
    DBGrid2->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма#"), 55);
    DBGrid2->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Фирма"), 180).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("sifra"), QStringLiteral("Вр.шифра"), 55);
    DBGrid2->addColumn(QStringLiteral("ime"), QStringLiteral("Вработен име"), 90).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("prezime"), QStringLiteral("Вработен презиме"), 100).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("fi"), QStringLiteral("Ф"), 20).setReadOnly(true);
    // Colours only the narrow "fi" cell, as a sign that the row has a file path in folderdok. The
    // column is looked up by field name, so the test doesn't depend on the column order.
    DBGrid2->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col == DBGrid2->columnOf(QStringLiteral("fi"))
            && !DBGrid2->valueAt(row, QStringLiteral("folderdok")).toString().trimmed().isEmpty())
            s.background = kSkyBlue;
    };
    DBText1 = create<ui::DBText>("DBText1");
    DBText1->setDataSource(&m_dm.DQarh_lista);
    DBText1->setDataField(QStringLiteral("sl_broj"));
    DBEdit1 = create<ui::DBEdit>("DBEdit1");
    DBEdit1->setDataSource(&m_dm.DQarh_lista);
    DBEdit1->setDataField(QStringLiteral("folderdok"));
    DBEdit1->setPostOnExit(true);
    Edit2 = create<QLineEdit>("Edit2");
    Edit2->setMaximumWidth(70);
    Edit3 = create<QLineEdit>("Edit3");
    Button1 = create<QPushButton>("Button1", QStringLiteral("Ослободи"));
    Label9 = ledger::linkButton(this, "Label9", QStringLiteral("Од"));
    Edit4 = create<QLineEdit>("Edit4");
    Edit5 = create<QLineEdit>("Edit5");
    for (QLineEdit* e : {Edit4, Edit5}) {
        e->setInputMask(QStringLiteral("99-99-9999"));
        e->setMaximumWidth(90);
    }
    Edit6 = create<QLineEdit>("Edit6");
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Може промени"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Отвори фајл"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Фолдер"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Додај фајл"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("Печати го тековниот деловодник"));
    Button6 = create<QPushButton>("Button6", QStringLiteral("Арх. број"));
    Button6->setToolTip(QStringLiteral("Печати архивски печат на тековниот документ"));

    // ---- "Додавање во архива"
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&m_dm.DQvid_doks2);
    DBGrid3->addColumn(QStringLiteral("kod_doks"), QStringLiteral("Код"), 60);
    DBGrid3->addColumn(QStringLiteral("opis_doks"), QStringLiteral("Опис на документите"), 240);
    DBGrid3->setReadOnly(true);
    // Codes of exactly two characters after trimming get the blue background: "03" is coloured,
    // "0301" is not.
    DBGrid3->onDrawCell = [this](int row, int, ui::CellStyle& s) {
        if (DBGrid3->valueAt(row, QStringLiteral("kod_doks")).toString().trimmed().size() == 2)
            s.background = kSkyBlue;
    };
    // Keeps Label20 on the current kind. DBGrid3 and DBGrid4 show this same query, so moving
    // through the settings grid changes the kind for a new document too.
    m_dm.Qvid_doks2.afterScroll = [this](Dataset& ds) { Label20->setText(F(ds, "kod_doks")->asString()); };
    Label20 = create<QLabel>("Label20");
    Button7 = create<QPushButton>("Button7", QStringLiteral("Нов документ"));
    // Makes an edit bound to one field of the new entry in Qarh_nov. Each has post-on-exit set, so
    // the entry has no save button.
    auto newEdit = [this](const char* name, const char* field) {
        auto* e = create<ui::DBEdit>(name);
        e->setDataSource(&m_dm.DQarh_nov);
        e->setDataField(QLatin1String(field));
        e->setPostOnExit(true);
        return e;
    };
    DBEdit2 = newEdit("DBEdit2", "arhivskibroj");
    DBEdit3 = newEdit("DBEdit3", "datapriem");
    DBEdit3->setEditMask(QStringLiteral("99-99-9999"));
    DBEdit4 = newEdit("DBEdit4", "data");
    DBEdit5 = newEdit("DBEdit5", "opis");
    DBEdit6 = newEdit("DBEdit6", "firma");
    DBEdit7 = newEdit("DBEdit7", "folderdok");
    // Copies the partner's name for the number in this box into Label21, which is a plain label
    // and does not follow the dataset by itself.
    DBEdit6->onExit = [this] {
        if (m_dm.Qarh_nov.isActive() && !m_dm.Qarh_nov.isEmpty())
            Label21->setText(F(m_dm.Qarh_nov, "fir_ime")->asString());
    };
    DBText2 = create<ui::DBText>("DBText2");
    DBText2->setDataSource(&m_dm.DQarh_nov);
    DBText2->setDataField(QStringLiteral("sl_broj"));
    Label21 = create<QLabel>("Label21");
    Edit7 = create<QLineEdit>("Edit7");
    FileListBox1 = create<QListWidget>("FileListBox1");
    Button8 = create<QPushButton>("Button8", QStringLiteral("Рефреш"));
    Image1 = create<QPushButton>("Image1", QStringLiteral("Скен фолдер"));
    Edit8 = create<QLineEdit>("Edit8");
    Edit8->setPlaceholderText(QStringLiteral("(прво селектирај фајл од листата)"));
    Button9 = create<QPushButton>("Button9",
                                  QStringLiteral("Додај го фајлот во архива и смести го во архивскиот фолдер"));
    Button10 = create<QPushButton>("Button10", QStringLiteral("Пребарувај"));
    Button11 = create<QPushButton>("Button11", QStringLiteral("Folder"));

    // ---- "Поставености"
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&m_dm.DQvid_doks2);
    DBGrid4->addColumn(QStringLiteral("kod_doks"), QStringLiteral("Код"), 60);
    DBGrid4->addColumn(QStringLiteral("opis_doks"), QStringLiteral("Опис на документите"), 220);
    DBGrid4->addColumn(QStringLiteral("rok"), QStringLiteral("Рок (год)"), 60);
    DBGrid4->addColumn(QStringLiteral("opis2"), QStringLiteral("Детален опис"), 260);
    DBGrid4->addColumn(QStringLiteral("rab"), QStringLiteral("kdr"), 40);
    Button12 = create<QPushButton>("Button12", QStringLiteral("Земи предефинирани видови"));
    Edit9 = create<QLineEdit>("Edit9");
    DBEdit8 = create<ui::DBEdit>("DBEdit8");
    DBEdit8->setDataSource(&m_clients.DQclients);
    DBEdit8->setDataField(QStringLiteral("folderkadro"));
    DBEdit8->setPostOnExit(true);
    Button13 = create<QPushButton>("Button13", QStringLiteral(">"));
    Edit10 = create<QLineEdit>("Edit10");
    Button14 = create<QPushButton>("Button14", QStringLiteral("Мигрирај"));
    // The migration box and its button stay hidden until Button13 is pressed, so the archive root
    // can't be migrated with a stray click.
    Edit10->hide();
    Button14->hide();

    // Belongs to no layout: it stays hidden until barajFirma pops it up over the form with several
    // hits to choose from. As a child of the form it is deleted with it.
    DBGrid7 = new ledger::PartnerPickGrid(m_ledger, this);
    DBGrid7->setObjectName(QStringLiteral("DBGrid7"));
    DBGrid7->hide();
    DBGrid7->onPicked = [this](int firma) { takePartner(firma); };

    // ---- layout
    ui::Box form = ui::Box::vertical(this);
    form.add(PageControl1, 1);
    form.add(StatusBar1);

    ui::Box p1 = ui::Box::page(PageControl1, TabSheet1, QStringLiteral("Преглед"));
    p1.add(new QLabel(QStringLiteral("Преглед на архивирани документи"), TabSheet1));
    p1.row().add(Label66).add(Edit1).spacing(12).add(CheckBox1).stretch().add(Button5).add(Button6);
    p1.add(DBGrid1);
    ui::Box filters = p1.row();
    filters.labelled(QStringLiteral("Архивски број"), Edit2).labelled(QStringLiteral("Барај по опис"), Edit3, 1);
    filters.add(Button1).spacing(12).add(Label9).add(Edit4).labelled(QStringLiteral("До"), Edit5);
    p1.add(DBGrid2, 1);
    ui::Box below = p1.row();
    below.add(DBText1).labelled(QStringLiteral("Поврзан фајл"), DBEdit1, 1);
    ui::Box actions = p1.row();
    actions.add(Button2).add(Button3).add(Button4).stretch().labelled(
        QStringLiteral("барај фирма (ја заменува тековната)"), Edit6);

    ui::Box p2 = ui::Box::page(PageControl1, TabSheet2, QStringLiteral("Додавање во архива"), Qt::Horizontal);
    ui::Box kinds = p2.column(1);
    kinds.add(new QLabel(QStringLiteral("Додај нов документ во архива"), TabSheet2));
    kinds.add(DBGrid3, 1);
    ui::Box entry = p2.column(1);
    entry.row().labelled(QStringLiteral("Архива група"), Label20).stretch().add(Button7);
    entry.fields()
        .add(QStringLiteral("Архивски број"), DBEdit2)
        .add(QStringLiteral("Дата на прием"), DBEdit3)
        .add(QStringLiteral("Дата на документ"), DBEdit4)
        .add(QStringLiteral("Опис на документот"), DBEdit5)
        .add(QStringLiteral("Фирма"), {DBEdit6, Edit7, Label21})
        .add(QStringLiteral("Поврзан фајл"), {DBEdit7, Button10, Button11})
        .add(QStringLiteral("Архивски број"), DBText2);
    entry.row().add(new QLabel(QStringLiteral("Листа на скенирани документи"), TabSheet2)).stretch().add(Image1).add(
        Button8);
    entry.add(FileListBox1, 1);
    entry.add(Edit8);
    entry.add(Button9);

    ui::Box p3 = ui::Box::page(PageControl1, TabSheet3, QStringLiteral("Поставености"));
    p3.add(DBGrid4, 1);
    p3.row().add(Button12).stretch();
    p3.fields()
        .add(QStringLiteral("Локален фолдер за превземање на скенирани документи"), Edit9)
        .add(QStringLiteral("Мрежен фолдер за сместување на архивските документи"), {DBEdit8, Button13})
        .add(QStringLiteral(""), {Edit10, Button14});
    auto* hints = new QLabel(QStringLiteral("Миграција на сите архивирани документи на друга локација, потребно е "
                                            "рачно да ги ископирате постоечките фајлови\nМиграцијата треба да се "
                                            "направе за сите години поединечно"),
                             TabSheet3);
    p3.add(hints);

    // ---- handlers
    ui::onClick(Label66, [this] {
        Edit1->setText(QString::number(m_shell.scope().godina));
        Label66Click();
    });
    ui::onExit(Edit1, [this] { Edit1Exit(); });
    // Each filter box applies the whole filter when it is left, so all four values are read again
    // together.
    for (QLineEdit* e : {Edit2, Edit3, Edit4, Edit5})
        ui::onExit(e, [this] { postavi_filter(); });
    ui::onClick(Button1, [this] { Button1Click(); });
    // Resets the date range to the whole opened year, not the session's year: with god5 at 2023 it
    // gives 01-01-2023 to 31-12-2023. The number and description filters stay in force.
    ui::onClick(Label9, [this] {
        Edit4->setText(QDate(m_dm.god5, 1, 1).toString(QStringLiteral("dd-MM-yyyy")));
        Edit5->setText(QDate(m_dm.god5, 12, 31).toString(QStringLiteral("dd-MM-yyyy")));
        postavi_filter();
    });
    ui::onExit(Edit6, [this] { barajFirma(Edit6, true); });
    // Clears the search box on entry, so leaving it without typing finds it empty and barajFirma
    // does nothing.
    ui::onEnter(Edit6, [this] { Edit6->clear(); });
    ui::onExit(Edit7, [this] { barajFirma(Edit7, false); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { m_dm.mozePromeni = on; });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Button4, [this] { Button4Click(); });
    ui::onClick(Button5, [this] { Button5Click(); });
    ui::onClick(Button6, [this] { Button6Click(); });
    ui::onClick(Button7, [this] { Button7Click(); });
    ui::onClick(Button8, [this] { refreshScans(); });
    ui::onClick(Image1, [this] {
        if (!scanFolder().isEmpty())
            office::Desktop::instance().openFolder(scanFolder());
    });
    connect(FileListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        Edit8->setText(item ? item->text() : QString());
    });
    ui::onClick(Button9, [this] { Button9Click(); });
    ui::onClick(Button10, [this] { Button10Click(); });
    ui::onClick(Button11, [this] { Button11Click(); });
    ui::onClick(Button12, [this] { Button12Click(); });
    // Saves the scan folder into the company record, but only if the text differs from the stored
    // one and the record can be put into edit. The list is refreshed after the post because
    // scanFolder reads the record, not this box.
    ui::onExit(Edit9, [this] {
        data::Query& comp = m_shell.Qcomp;
        if (!data::hasRows(comp) || F(comp, "scanfolder")->asString() == Edit9->text().trimmed()
            || !data::startEdit(comp))
            return;
        F(comp, "scanfolder")->setAsString(Edit9->text().trimmed());
        comp.post();
        refreshScans();
    });
    // Toggles the migration controls. On showing them the current archive root is filled in as a
    // starting point; left unchanged, it makes Button14Click return without doing anything.
    ui::onClick(Button13, [this] {
        const bool show = !Edit10->isVisible();
        if (show && m_clients.Qclients.isActive() && !m_clients.Qclients.isEmpty())
            Edit10->setText(F(m_clients.Qclients, "folderkadro")->asString());
        Edit10->setVisible(show);
        Button14->setVisible(show);
    });
    ui::onClick(Button14, [this] { Button14Click(); });
    // Reopens the archive data on each tab change, once a year has been opened. Code that switches
    // tabs itself triggers this too, so it must take what it needs from the current rows before
    // the switch.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        ui::guard([this] {
            if (m_dm.god5 > 0)
                m_dm.reopen();
        });
    });
    resize(1000, 640);
}

// The data module is only referenced here, so it can outlive the form. Both callbacks capture this
// and would call into a destroyed form if they stayed set.
Tf_Arhiva::~Tf_Arhiva()
{
    m_dm.status = {};
    m_dm.Qvid_doks2.afterScroll = {};
}

void Tf_Arhiva::setStatus(const QString& text) { StatusBar1->setText(text); }

// Sets the height of the list of kinds. Folded it is 41 pixels, which is the 23-pixel base plus
// one row of 18; unfolded it grows by row and is capped at 477, so 5 rows give 113 and 26 rows,
// which would need 491, give 477. A closed or empty query also gives 41.
void Tf_Arhiva::foldKinds(bool open)
{
    const int rows = m_dm.QNarh.isActive() ? m_dm.QNarh.recordCount() : 0;
    const int height = open ? std::clamp(rows * 18 + 23, 41, 477) : 41;
    DBGrid1->setFixedHeight(height);
}

// The company record decides the scan folder. The text in Edit9 counts only when there is no
// company row, and the result may be empty, which callers must handle.
QString Tf_Arhiva::scanFolder() const
{
    const data::Query& comp = m_shell.Qcomp;
    if (!comp.isActive() || comp.isEmpty())
        return Edit9->text().trimmed();
    return comp.fieldByName(QStringLiteral("scanfolder"))->asString().trimmed();
}

// Returns the code of the kind under the cursor, or an empty string when the list is closed or has
// no rows.
QString Tf_Arhiva::currentKind() const
{
    const data::Query& k = m_dm.Qvid_doks2;
    return k.isActive() && !k.isEmpty() ? k.fieldByName(QStringLiteral("kod_doks"))->asString().trimmed() : QString();
}

// Keeps a year typed earlier and takes the session's year only when the box is empty. The register
// is loaded afresh on each call, which also clears the number and description filters.
void Tf_Arhiva::showFromMainWindow()
{
    if (Edit1->text().trimmed().isEmpty())
        Edit1->setText(QString::number(m_shell.scope().godina));
    Label66Click();
    showNormal();
    raise();
}

// Runs on each activation, so the kinds are opened only if they are closed; reopening them here
// would lose the chosen kind whenever the user comes back to the window. The scan list is read
// again each time to pick up new files.
void Tf_Arhiva::FormActivate()
{
    Edit9->setText(scanFolder());
    if (!m_dm.Qvid_doks2.isActive())
        m_dm.Qvid_doks2.open();
    refreshScans();
}

// Closing the kinds matters for the next activation: FormActivate opens only a closed query, so
// this is what makes it read them again.
void Tf_Arhiva::FormClose()
{
    m_dm.Qvid_doks2.close();
    m_dm.Qarh_lista.close();
    m_dm.QNarh.close();
}

QString Tf_Arhiva::vidi_arh_folder()
{
    return ensureArchiveRoot(m_dm.connection(), m_shell.activation.current());
}

// Opens the year in Edit1. Text that is no number, zero or a negative number is replaced by the
// session's year. The boxes are reset to match an unfiltered year, for example 01-01-2024 to
// 31-12-2024, before the data is opened.
void Tf_Arhiva::Label66Click()
{
    bool ok = false;
    int year = Edit1->text().trimmed().toInt(&ok);
    if (!ok || year <= 0) {
        year = m_shell.scope().godina;
        Edit1->setText(QString::number(year));
    }
    Edit2->clear();
    Edit3->clear();
    Edit4->setText(QDate(year, 1, 1).toString(QStringLiteral("dd-MM-yyyy")));
    Edit5->setText(QDate(year, 12, 31).toString(QStringLiteral("dd-MM-yyyy")));
    m_dm.openYear(year);
}

// Does nothing for an unreadable year or the one already open, so merely passing through the box
// keeps the current filters and position.
void Tf_Arhiva::Edit1Exit()
{
    bool ok = false;
    const int year = Edit1->text().trimmed().toInt(&ok);
    if (ok && year > 0 && year != m_dm.god5)
        Label66Click();
}

// Applies the dates, number and description to the register. Both dates must be valid; if both are
// bad, the message names the first one.
void Tf_Arhiva::postavi_filter()
{
    const QDate od = dayMonthYear(Edit4->text());
    const QDate doDate = dayMonthYear(Edit5->text());
    if (!od.isValid() || !doDate.isValid()) {
        // The register stays closed until the dates can be read.
        m_dm.Qarh_lista.close();
        ui::dialogs().error(QStringLiteral("Неважечки датум: ") + (od.isValid() ? Edit5->text() : Edit4->text()));
        return;
    }
    m_dm.setFilter(od, doDate, Edit2->text(), Edit3->text());
}

// Drops the number and description filters but keeps the date range.
void Tf_Arhiva::Button1Click()
{
    Edit2->clear();
    Edit3->clear();
    postavi_filter();
}

void Tf_Arhiva::otvori(const QString& folderdok)
{
    const QString path = folderdok.trimmed();
    // Done before the empty test, so a row without a file clears the path left by the previous
    // one.
    setStatus(path);
    if (path.isEmpty())
        return;
    // Documents and pictures open in their program; anything else is only
    // shown in its folder.
    if (opensDirectly(path))
        office::Desktop::instance().openFile(path);
    else
        office::Desktop::instance().showInFolder(path);
}

void Tf_Arhiva::Button2Click()
{
    const data::Query& q = m_dm.Qarh_lista;
    if (q.isActive() && !q.isEmpty())
        otvori(q.fieldByName(QStringLiteral("folderdok"))->asString());
}

// Shows the current document's file in its folder. Without a linked file it falls back to the
// folder of the kind selected in the list above the register, in the session's year.
void Tf_Arhiva::Button3Click()
{
    data::Query& q = m_dm.Qarh_lista;
    const QString file = q.isActive() && !q.isEmpty() ? F(q, "folderdok")->asString().trimmed() : QString();
    if (!file.isEmpty()) {
        office::Desktop::instance().showInFolder(file);
        return;
    }
    const QString kind = m_dm.QNarh.isActive() && !m_dm.QNarh.isEmpty() ? F(m_dm.QNarh, "kod_doks")->asString() : QString();
    if (!isArchiveKind(kind))
        return;
    const QString folder = kindFolder(vidi_arh_folder(), m_shell.scope().godina, kind);
    // A kind with no documents yet may have no folder, so it is made before it is opened. An
    // existing folder is left as it is.
    QDir().mkpath(folder);
    office::Desktop::instance().openFolder(folder);
}

// Takes the current register row over to the entry tab so a file can be added to it.
void Tf_Arhiva::Button4Click()
{
    data::Query& q = m_dm.Qarh_lista;
    if (!q.isActive() || q.isEmpty())
        return;
    // Kind and number are copied before the tab switch, because the switch runs the currentChanged
    // handler and its reopen() may move or empty the register that q refers to.
    const QString kind = F(q, "kod_doks")->asString();
    const int number = F(q, "arhivskibroj")->asInteger();
    PageControl1->setCurrentWidget(TabSheet2);
    if (!m_dm.Qvid_doks2.isActive())
        m_dm.Qvid_doks2.open();
    // Puts the list of kinds on the document's own kind, so currentKind and the folder button on
    // that tab agree with the opened entry.
    m_dm.Qvid_doks2.locate(QStringLiteral("kod_doks"), kind);
    m_dm.openNew(m_shell.scope().godina, kind, number);
    const int firma = m_dm.Qarh_nov.isEmpty() ? 0 : F(m_dm.Qarh_nov, "firma")->asInteger();
    if (firma != 0)
        ledger::Lookups(m_dm.connection(), m_shell.scope(), m_ledger).postavi_firma(firma);
    Label21->setText(m_dm.Qarh_nov.isEmpty() ? QString() : F(m_dm.Qarh_nov, "fir_ime")->asString());
}

// Starts an entry of the chosen kind. When novDokument refuses, the label and the focus stay as
// they were.
void Tf_Arhiva::Button7Click()
{
    if (m_dm.novDokument(currentKind())) {
        Label21->clear();
        DBEdit2->setFocus();
    }
}

// Lists the files of the scan folder without its subfolders, by name regardless of case. The empty
// test is needed because QDir with an empty path means the program's current directory.
void Tf_Arhiva::refreshScans()
{
    FileListBox1->clear();
    const QString folder = scanFolder();
    if (folder.isEmpty())
        return;
    FileListBox1->addItems(QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
}

// Moves the chosen scan into the archive for the current entry. It checks in order the entry, its
// kind, the file and the user's right, so nothing is touched on disk until all four hold.
void Tf_Arhiva::Button9Click()
{
    data::Query& q = m_dm.Qarh_nov;
    if (!q.isActive() || q.isEmpty())
        return;
    if (!isArchiveKind(F(q, "kod_doks")->asString())) {
        ui::dialogs().message(kChooseKind);
        return;
    }
    const QString chosen = Edit8->text().trimmed();
    if (chosen.isEmpty())
        return;
    // The chosen name is relative to the scan folder and stays inside it.
    const QString scan = QDir(scanFolder()).filePath(chosen);
    // Compares cleaned paths, so with the scan folder C:/scan the name "../x.pdf" becomes C:/x.pdf
    // and is refused. The added slash keeps a sibling such as C:/scan2 from matching. A folder or
    // a missing file is refused as well.
    if (!QDir::cleanPath(scan).startsWith(QDir::cleanPath(scanFolder()) + u'/') || !QFileInfo(scan).isFile())
        return;
    const data::Session s = m_shell.activation.current();
    if (!data::mayWrite(s, data::Right("f08"), data::WriteScope::Year)) {
        setStatus(QStringLiteral("Немате овластвување за промени"));
        return;
    }
    setStatus(QStringLiteral("Процесирам..."));
    const MoveResult r = moveScanIntoArchive(m_dm.connection(), s, F(q, "idarhiva")->asInteger(), scan);
    // Reported apart from the status, so this message can come before the one for the outcome
    // below.
    if (r.incompleteName)
        ui::dialogs().message(QStringLiteral("Непотполни податоци за изворниот фајл"));
    switch (r.status) {
    case MoveStatus::Moved:
        // The move changes the entry behind the dataset's back, so it is read again to show the
        // new path. The scan list is refreshed as well, since the file has left that folder.
        q.refresh();
        setStatus(QStringLiteral("Успешно доделување на документ"));
        Edit8->clear();
        refreshScans();
        break;
    // The name stays in Edit8 when the move fails, so the user can try again without selecting the
    // file anew.
    case MoveStatus::Exists:
        ui::dialogs().message(QStringLiteral("Веќе постои тој фајл !"));
        break;
    case MoveStatus::BadKind:
        ui::dialogs().message(kChooseKind);
        break;
    case MoveStatus::CopyFailed:
        ui::dialogs().message(QStringLiteral("Неуспешно доделување !"));
        break;
    case MoveStatus::NoEntry:
        break;
    }
}

// Links a file picked in a dialog to the entry by storing its path; unlike Button9Click it does
// not move or copy the file. The dialog starts at the file already linked or, without one, in the
// folder of the entry's kind.
void Tf_Arhiva::Button10Click()
{
    data::Query& q = m_dm.Qarh_nov;
    if (!q.isActive() || q.isEmpty())
        return;
    QString start = F(q, "folderdok")->asString().trimmed();
    if (start.isEmpty() && isArchiveKind(F(q, "kod_doks")->asString()))
        start = kindFolder(vidi_arh_folder(), m_shell.scope().godina, F(q, "kod_doks")->asString());
    const QString chosen = ui::dialogs().openFile(QStringLiteral("Пребарувај"), start);
    if (chosen.isEmpty())
        return;
    if (!data::startEdit(q))
        return;
    // Stores the path with the platform's own separators, so on Windows C:/a/b.pdf is written as
    // C:\a\b.pdf.
    F(q, "folderdok")->setAsString(QDir::toNativeSeparators(chosen));
    q.post();
}

void Tf_Arhiva::Button11Click()
{
    // The folder of the kind chosen on this tab, in the session year.
    const QString kind = currentKind();
    if (!isArchiveKind(kind))
        return;
    const QString folder = kindFolder(vidi_arh_folder(), m_shell.scope().godina, kind);
    QDir().mkpath(folder);
    office::Desktop::instance().openFolder(folder);
}

// Copies the predefined kinds into the archive. The list is then closed and opened so that both
// grids bound to it show the added rows.
void Tf_Arhiva::Button12Click()
{
    const data::Session s = m_shell.activation.current();
    if (!data::mayWrite(s, data::Right("f08"), data::WriteScope::Any)) {
        setStatus(QStringLiteral("Немате овластвување за промени"));
        return;
    }
    copyTemplateKinds(m_dm.connection(), s);
    m_dm.Qvid_doks2.close();
    m_dm.Qvid_doks2.open();
}

// Rewrites the stored document paths of the opened year from the old archive root to the new one.
// It handles one year per run and moves no files, as the hint on the settings tab tells the user.
// It stops early if either root is empty, if both are equal or if DaliArhiva returns true.
void Tf_Arhiva::Button14Click()
{
    QString oldRoot;
    if (m_clients.Qclients.isActive() && !m_clients.Qclients.isEmpty())
        oldRoot = F(m_clients.Qclients, "folderkadro")->asString().trimmed();
    const QString newRoot = Edit10->text().trimmed();
    if (oldRoot.isEmpty() || newRoot.isEmpty() || oldRoot == newRoot)
        return;
    if (m_dm.DaliArhiva())
        return;
    PageControl1->setCurrentWidget(TabSheet1);
    MigrationResult r;
    try {
        r = migrateArchiveRoot(m_dm.connection(), m_shell.activation.current(), m_shell.wholeDocument(), m_dm.god5,
                               oldRoot, newRoot);
    } catch (const core::KovraError& e) {
        setStatus(e.text());
        return;
    }
    m_dm.reopen();
    setStatus(QStringLiteral("Мигрирани ") + QString::number(r.rewritten));
    // Paths that would grow too long keep their old value, so they are listed for the user to deal
    // with by hand.
    if (!r.tooLong.isEmpty())
        ui::dialogs().message(QStringLiteral("Патеката би била подолга од 250 знаци, не е сменета:\n")
                              + r.tooLong.join(u'\n'));
}

// Searches partners by the text in the box and passes the outcome to pickPartnerHit, which either
// takes a partner directly or pops up the list. Without a value for "activ" in the year list, 0 is
// passed to the search.
void Tf_Arhiva::barajFirma(QLineEdit* box, bool fromRegister)
{
    const QString text = box->text().trimmed();
    if (text.isEmpty())
        return;
    const QVariant activ = ledger::yearListValue(&m_shell, QStringLiteral("activ"));
    ledger::Lookups look(m_dm.connection(), m_shell.scope(), m_ledger);
    const ledger::SearchOutcome out = look.barajFirma(text, activ.isValid() ? activ.toInt() : 0);
    // Emptied at once, so when the popup takes the focus and the box is left again, no second
    // search starts.
    box->clear();
    // Must be set before the hits are handled: a pick from the popup reaches takePartner later,
    // when fromRegister is gone.
    m_pickForRegister = fromRegister;
    ledger::pickPartnerHit(
        out, m_ledger, [this](int firma) { takePartner(firma); }, [this] { DBGrid7->popUp(260); },
        ledger::OneHit::Listed);
}

// Writes the picked partner into the register row or the new entry, depending on which box began
// the search. If there is no row, or it can't be put into edit, no partner is written.
void Tf_Arhiva::takePartner(int firma)
{
    ledger::Lookups(m_dm.connection(), m_shell.scope(), m_ledger).postavi_firma(firma);
    data::Query& q = m_pickForRegister ? m_dm.Qarh_lista : m_dm.Qarh_nov;
    if (!q.isActive() || q.isEmpty())
        return;
    if (!data::startEdit(q))
        return;
    F(q, "firma")->setAsInteger(firma);
    q.post();
    // The name is read after the post and only for the new entry; the register shows it in a grid
    // column of its own.
    if (!m_pickForRegister)
        Label21->setText(F(q, "fir_ime")->asString());
}

// Prints the register book. One name serves as the layout file, the key of the translation and the
// name of the preview, so the three must stay alike.
void Tf_Arhiva::Button5Click()
{
    const QString name = QStringLiteral("frxQarh_lista");
    if (!m_dm.QNarh.isActive() || m_dm.QNarh.isEmpty())
        return;
    report::Report rep(report::Layout::load(report::Layout::filePath(QStringLiteral("books/") + name + QStringLiteral(".xml"))));
    bindRegisterBook(rep, m_dm, m_shell.scope());
    // Translation is optional: without the main window or its translation object, the report keeps
    // the texts of its layout.
    if (shell::Glaven0 && shell::Glaven0->translation)
        rep.setTranslator(shell::Glaven0->translation->izberi_jazik3(name));
    shell::openPreview(rep.prepare(), name);
}

// Prints the archive stamp, so it needs a current row in the register, while the book above checks
// the list of kinds.
void Tf_Arhiva::Button6Click()
{
    const QString name = QStringLiteral("frxRarhznak");
    if (!m_dm.Qarh_lista.isActive() || m_dm.Qarh_lista.isEmpty())
        return;
    report::Report rep(report::Layout::load(report::Layout::filePath(QStringLiteral("books/") + name + QStringLiteral(".xml"))));
    bindArchiveStamp(rep, m_dm, m_shell.scope());
    if (shell::Glaven0 && shell::Glaven0->translation)
        rep.setTranslator(shell::Glaven0->translation->izberi_jazik3(name));
    shell::openPreview(rep.prepare(), name);
}

} // namespace kovra::books
