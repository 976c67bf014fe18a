/*
 * Shows and changes the files kept in a document store for one record of the books, described by
 * link. Showing the form runs reload, which opens the store's own connection and fills the
 * attached, unattached and overview lists; closing the form drops that connection. While m_conn is
 * null the store is closed, and the methods that need it return at once. Uploading, attaching and
 * detaching go through a DocStore, then read the lists again and let updateMark carry the record's
 * archive mark over to the main database.
 */
#include "books/f_arh.h"

#include "core/errors.h"
#include "core/paths.h"
#include "data/fields.h"
#include "office/desktop.h"
#include "shell/dm1shell.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kovra::books {

Tf_arh* f_arh = nullptr;

namespace {

using data::Dataset;
using data::F;

// Shared by the attached and the unattached list. iddokumenti must stay among the columns, since
// edits, downloads and attaching find a file by it, and imefajl is needed for the status text.
const char* const kListColumns = "iddokumenti, server, knig, client, poteklo, poteklo2, vrska, grupa, obraboten, "
                                 "datavnes, opis, mopis, imefajl, size, arhbroj, firma";

// The caption is what the operator sees, the pattern is what the folder is searched with. The
// pattern can be wider: *.xls* also takes xlsx files, and *.jp* takes both jpg and jpeg.
struct Mask {
    const char* caption;
    const char* pattern;
};
const Mask kMasks[] = {{"*.pdf", "*.pdf"}, {"*.xls", "*.xls*"}, {"*.doc", "*.doc*"},
                       {"*.jpg", "*.jp*"}, {"*.png", "*.png"},  {"*.*", "*"}};

// Gives an empty text when the home folder is unknown, which SetScanFolder takes as nothing to do.
// Whether the subfolder exists is not checked here.
QString profileFolder(const char* sub)
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return home.isEmpty() ? QString() : QDir(home).filePath(QLatin1String(sub));
}

} // namespace

// Builds the widgets, lays them out and connects them, but opens no connection; the lists stay
// empty until reload runs.
Tf_arh::Tf_arh(shell::Dm1Shell& shell, QWidget* parent) : ui::Form(parent), m_shell(shell)
{
    setObjectName(QStringLiteral("f_arh"));
    setCaption(QStringLiteral("Складирање на документи на сервер"));

    Label1 = create<QLabel>("Label1", QStringLiteral("Поврзување и Архивирање на Изворни документи"));
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    Label1->setFont(big);
    Label2 = create<QLabel>("Label2");
    Label2->setWordWrap(true);
    PageControl1 = create<QTabWidget>("PageControl1");
    TabSheet1 = create<QWidget>("TabSheet1");
    TabSheet2 = create<QWidget>("TabSheet2");
    TabSheet3 = create<QWidget>("TabSheet3");
    TabSheet4 = create<QWidget>("TabSheet4");
    StatusBar1 = create<QLabel>("StatusBar1");

    // Descriptions typed in the lists and deleted files go to the store
    // through the store's rule, on the operator's session.
    auto fileList = [this](data::Query& q, const char* name) {
        q.setObjectName(QLatin1String(name));
        q.setUpdatingTable(QStringLiteral("dokumenti"));
        q.setKeyFields(QStringLiteral("iddokumenti"));
        // The rule is given as a function, so the session is read when the rule is asked for and
        // not once when the form is built.
        q.setWriteRule([this] { return docStoreWriteRule(m_shell.activation.current()); });
    };
    fileList(Qpovrzani, "Qpovrzani");
    fileList(Qnepovrzani, "Qnepovrzani");
    Qnep2.setObjectName(QStringLiteral("Qnep2"));
    Qnep2.setReadOnly(true);
    Qnep3.setObjectName(QStringLiteral("Qnep3"));
    Qnep3.setReadOnly(true);

    // Deleting a file (Ctrl+Del with the grid's question) needs the
    // whole-document permission; without it nothing happens.
    for (data::Query* q : {&Qpovrzani, &Qnepovrzani}) {
        q->beforeDelete = [this](Dataset& ds) {
            if (!m_shell.wholeDocument())
                ds.abortSilently();
        };
        // Files enter the store through Upload only; this keeps the grids from adding an empty
        // row.
        q->beforeInsert = [](Dataset& ds) { ds.abortSilently(); };
    }
    // Only the attached list has these handlers: an edit or a deletion among the unattached files
    // does not change what is attached to the record.
    Qpovrzani.afterPost = [this](Dataset&) { updateMark(); };
    Qpovrzani.afterDelete = [this](Dataset&) { updateMark(); };

    // ---- attached
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&DQpovrzani);
    // Of this list's columns only opis and arhbroj can be typed into; the others are shown as they
    // are stored.
    DBGrid1->addColumn(QStringLiteral("imefajl"), QStringLiteral("Име на фајлот"), 220).setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 200);
    DBGrid1->addColumn(QStringLiteral("datavnes"), QStringLiteral("Поставен"), 120).setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("size"), QStringLiteral("Големина"), 70).setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("arhbroj"), QStringLiteral("Арх.број"), 80);
    DBGrid1->addColumn(QStringLiteral("mopis"), QStringLiteral("Опис на ставката"), 220).setReadOnly(true);
    DBGrid1->setMultiSelect(true);
    DBGrid1->onDblClick = [this] { OpenCurrent(DBGrid1); };
    RadioButton1 = create<QRadioButton>("RadioButton1", QStringLiteral("Поединечно"));
    RadioButton2 = create<QRadioButton>("RadioButton2", QStringLiteral("За група"));
    RadioButton1->setChecked(true);
    Button1 = create<QPushButton>("Button1", QStringLiteral("Врати во Неповрзани"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Download на диск"));
    RadioButton3 = create<QRadioButton>("RadioButton3", QStringLiteral("Temp"));
    RadioButton4 = create<QRadioButton>("RadioButton4", QStringLiteral("Downloads"));
    RadioButton3->setChecked(true);
    Label3 = create<QLabel>("Label3", QStringLiteral("Поврзани документи со тековната ставка, со двоен клик се отвара "
                                                     "документот, со Ctrl+select избирате повеќе документи за "
                                                     "Download, бришење со Ctrl+Del "));
    Label3->setWordWrap(true);

    // ---- unattached
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&DQnepovrzani);
    DBGrid2->addColumn(QStringLiteral("imefajl"), QStringLiteral("Име на фајлот"), 220).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 200);
    DBGrid2->addColumn(QStringLiteral("datavnes"), QStringLiteral("Поставен"), 120).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("size"), QStringLiteral("Големина"), 70).setReadOnly(true);
    DBGrid2->setMultiSelect(true);
    DBGrid2->onDblClick = [this] { OpenCurrent(DBGrid2); };
    Button3 = create<QPushButton>("Button3", QStringLiteral("Поврзи"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Download на диск"));
    RadioButton5 = create<QRadioButton>("RadioButton5", QStringLiteral("Temp"));
    RadioButton6 = create<QRadioButton>("RadioButton6", QStringLiteral("Downloads"));
    RadioButton5->setChecked(true);

    // ---- overview
    RadioButton7 = create<QRadioButton>("RadioButton7", QStringLiteral("Неповрзани"));
    RadioButton8 = create<QRadioButton>("RadioButton8", QStringLiteral("Поврзани"));
    RadioButton7->setChecked(true);
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&DQnep2);
    DBGrid3->addColumn(QStringLiteral("poteklo"), QStringLiteral("Вид"), 60);
    DBGrid3->addColumn(QStringLiteral("kolku"), QStringLiteral("#"), 50);
    DBGrid3->setReadOnly(true);
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&DQnep3);
    DBGrid4->addColumn(QStringLiteral("datavnes"), QStringLiteral("Дата"), 80).setFormat(QStringLiteral("dd-MM-yy"));
    DBGrid4->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 60);
    DBGrid4->addColumn(QStringLiteral("imefajl"), QStringLiteral("Име на фајлот"), 220);
    DBGrid4->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 200);
    DBGrid4->setReadOnly(true);
    DBGrid4->setMultiSelect(true);
    DBGrid4->onDblClick = [this] { OpenCurrent(DBGrid4); };
    Memo1 = create<QPlainTextEdit>("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(70);
    Button5 = create<QPushButton>("Button5", QStringLiteral("Download на диск"));
    // The long description in the memo follows the selected file.
    Qnep3.afterScroll = [this](Dataset& ds) { Memo1->setPlainText(F(ds, "mopis")->asString()); };
    // Moving to another kind on the left reads the files of that kind on the right.
    Qnep2.afterScroll = [this](Dataset&) { RefreshOverviewFiles(); };

    // ---- import
    Edit1 = create<QLineEdit>("Edit1");
    Button6 = create<QPushButton>("Button6", QStringLiteral("?"));
    Button7 = create<QPushButton>("Button7", QStringLiteral("Downloads"));
    Button8 = create<QPushButton>("Button8", QStringLiteral("Desktop"));
    Button9 = create<QPushButton>("Button9", QStringLiteral("Documents"));
    Button10 = create<QPushButton>("Button10", QStringLiteral("Pictures"));
    Button11 = create<QPushButton>("Button11", QStringLiteral("Temp"));
    Button12 = create<QPushButton>("Button12", QStringLiteral("Folder"));
    Button12->setToolTip(QStringLiteral("Влези во фолдерот"));
    ComboBox1 = create<QComboBox>("ComboBox1");
    // The pattern goes in as the item's data, where RefreshFiles reads it back. The change signal
    // is connected further down, so filling the box does not scan a folder.
    for (const Mask& m : kMasks)
        ComboBox1->addItem(QLatin1String(m.caption), QLatin1String(m.pattern));
    FileListBox1 = create<QListWidget>("FileListBox1");
    FileListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Во неповрзани"));
    Button13 = create<QPushButton>("Button13", QStringLiteral("Uploadiraj"));
    auto* help4 = new QLabel(QStringLiteral("Со избор на типот на документи и фолдерот, листата се пополнува со фајлови "
                                            "за upload, Мултиселекција со Ctrl+select"),
                             TabSheet4);
    help4->setWordWrap(true);

    // From here on the widgets made above are placed: first the form's own column, then the four
    // pages.
    ui::Box form = ui::Box::vertical(this);
    form.add(Label1);
    form.add(Label2);
    form.add(PageControl1, 1);
    form.add(StatusBar1);

    // The order of the pages gives their index: reload goes to page 0, and the handler at the end
    // of the constructor expects the overview at 2.
    ui::Box p1 = ui::Box::page(PageControl1, TabSheet1, QStringLiteral("Поврзани документи"));
    p1.add(new QLabel(QStringLiteral("Листа на поврзани документи"), TabSheet1));
    p1.row().add(RadioButton1).add(RadioButton2).stretch().add(Button1).spacing(16).add(Button2).add(RadioButton3).add(
        RadioButton4);
    p1.add(DBGrid1, 1);
    p1.add(Label3);

    ui::Box p2 = ui::Box::page(PageControl1, TabSheet2, QStringLiteral("Неповрзани документи"));
    p2.add(new QLabel(QStringLiteral("Листа на НЕ поврзани документи"), TabSheet2));
    p2.row().add(Button3).stretch().add(Button4).add(RadioButton5).add(RadioButton6);
    p2.add(DBGrid2, 1);
    auto* help2 = new QLabel(QStringLiteral("НЕ поврзани документи, се поврзуваат со тековната ставка, двоен клик "
                                            "отварање , Ctrl+select мултиселекција, бришење Ctrl+Del "),
                             TabSheet2);
    help2->setWordWrap(true);
    p2.add(help2);

    ui::Box p3 = ui::Box::page(PageControl1, TabSheet3, QStringLiteral("Прегледи"));
    p3.add(new QLabel(QStringLiteral("Документи по видови"), TabSheet3));
    p3.row().add(RadioButton7).add(RadioButton8).stretch().add(Button5);
    ui::Box split = p3.row(1);
    split.add(DBGrid3);
    DBGrid3->setMaximumWidth(160);
    split.add(DBGrid4, 1);
    p3.add(Memo1);

    ui::Box p4 = ui::Box::page(PageControl1, TabSheet4, QStringLiteral("Импорт на документи"));
    p4.add(new QLabel(QStringLiteral("Import list"), TabSheet4));
    p4.row().add(Edit1, 1).add(Button6).add(Button12);
    p4.row().add(Button7).add(Button8).add(Button9).add(Button10).add(Button11).stretch().add(ComboBox1);
    p4.add(FileListBox1, 1);
    p4.row().add(CheckBox1).stretch().add(Button13);
    p4.add(help4);

    ui::onClick(RadioButton1, [this] { SetGroupMode(false); });
    ui::onClick(RadioButton2, [this] { SetGroupMode(true); });
    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { DownloadSelected(DBGrid1, RadioButton4->isChecked()); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Button4, [this] { DownloadSelected(DBGrid2, RadioButton6->isChecked()); });
    // The overview page offers no choice of target, so its files go to the temp folder.
    ui::onClick(Button5, [this] { DownloadSelected(DBGrid4, false); });
    ui::onClick(RadioButton7, [this] { RefreshOverview(); });
    ui::onClick(RadioButton8, [this] { RefreshOverview(); });
    // The dialog starts from the folder in the edit, and an empty answer leaves that folder as it
    // is.
    ui::onClick(Button6, [this] {
        const QString chosen = ui::dialogs().folder(QStringLiteral("Фолдер за upload"), Edit1->text());
        if (!chosen.isEmpty())
            SetScanFolder(chosen);
    });
    ui::onClick(Button7, [this] { SetScanFolder(profileFolder("Downloads")); });
    ui::onClick(Button8, [this] { SetScanFolder(profileFolder("Desktop")); });
    ui::onClick(Button9, [this] { SetScanFolder(profileFolder("Documents")); });
    ui::onClick(Button10, [this] { SetScanFolder(profileFolder("Pictures")); });
    ui::onClick(Button11, [this] { SetScanFolder(core::paths::tempDir()); });
    ui::onClick(Button12, [this] {
        if (!Edit1->text().trimmed().isEmpty())
            office::Desktop::instance().openFolder(Edit1->text().trimmed());
    });
    // A folder typed by hand takes effect on leaving the edit. If the edit was emptied,
    // SetScanFolder returns without touching the saved folder or the file list.
    ui::onExit(Edit1, [this] { SetScanFolder(Edit1->text().trimmed()); });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ui::guard([this] { RefreshFiles(); }); });
    // This opens the file on the local disk directly, before any upload and without the store.
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        ui::guard([this, item] { otvori_fajl(QDir(Edit1->text()).filePath(item->text())); });
    });
    ui::onClick(Button13, [this] { Upload(); });
    // The counts are read again each time the overview comes to the front, because work on the
    // other pages may have changed them.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 2)
            ui::guard([this] { RefreshOverview(); });
    });
    resize(900, 560);
}

// Closes the queries while the connection they were given still exists, whatever the order in
// which the members are destroyed.
Tf_arh::~Tf_arh() { closeStore(); }

void Tf_arh::status(const QString& text)
{
    StatusBar1->setText(text);
}

// Makes a fresh DocStore for each action, so it works with the session that is current at that
// moment. It dereferences m_conn, so a caller must first check that the store is open.
DocStore Tf_arh::storeService()
{
    const data::Session s = m_shell.activation.current();
    return DocStore(*m_conn, StoreScope{serverno, s.knig, s.client}, s);
}

// The queries are closed before the connection is released, since they work on it. It may run when
// the store is already closed, as happens when the destructor follows FormClose.
void Tf_arh::closeStore()
{
    for (data::Query* q : {&Qpovrzani, &Qnepovrzani, &Qnep2, &Qnep3})
        q->close();
    m_conn.reset();
}

// Starts from a closed store, so showing the form again does not leave an older connection in use.
// The parameters come from storeParams when it is set, otherwise from docStoreParams.
void Tf_arh::openStore()
{
    closeStore();
    auto conn = std::make_unique<data::Connection>(storeParams ? storeParams() : docStoreParams(QString()));
    conn->open();
    // The member is set only after open has succeeded. If open throws, m_conn stays null and the
    // rest of the form treats the store as closed.
    m_conn = std::move(conn);
    for (data::Query* q : {&Qpovrzani, &Qnepovrzani, &Qnep2, &Qnep3})
        q->setConnection(m_conn.get());
}

void Tf_arh::FormShow() { reload(); }

// Puts the form in its starting state for the current link. The caller has to set link beforehand,
// as the heading and the lists are taken from it.
void Tf_arh::reload()
{
    Label2->setText(link.opis1 + u'\n' + link.opis2 + u'\n' + link.opis3);
    // The folder saved in the company row is used when that query is active; otherwise the edit
    // keeps the text it has.
    Edit1->setText(m_shell.Qcomp.isActive() ? F(m_shell.Qcomp, "scanfolder")->asString() : Edit1->text());
    // The local file list is filled before the store is opened, so it is there even when the store
    // cannot be reached.
    RefreshFiles();
    PageControl1->setCurrentIndex(0);
    // Only the opening is caught here. A database error in the later list queries goes on to the
    // caller.
    try {
        openStore();
    } catch (const data::DbError& e) {
        // The lists stay closed; the operator sees why.
        closeStore();
        status(QString());
        ui::dialogs().error(QStringLiteral("Складиштето на документи не е достапно: ") + e.text());
        return;
    }
    // Each showing starts with the single record, whatever mode was left on last time.
    m_group = false;
    RadioButton1->setChecked(true);
    RefreshLists();
    RefreshOverview();
}

void Tf_arh::FormClose() { closeStore(); }

// Reads the attached list in one of two ways. For a single record the files are matched by poteklo
// and vrska, for a group by poteklo2 and grupa. In both, obraboten is 1 for an attached file and 0
// for an unattached one.
void Tf_arh::RefreshLists()
{
    if (!m_conn)
        return;
    const data::Session s = m_shell.scope();
    const QString head = QStringLiteral("select ") + QLatin1String(kListColumns) + QStringLiteral(" from dokumenti");
    const QString scope = QStringLiteral("where (server=:server) and (knig=:knig) and (client=:client)");
    Qpovrzani.close();
    if (m_group)
        Qpovrzani.setSql(QStringList{head, scope, QStringLiteral("and (poteklo2=:poteklo2) and (grupa=:grupa) and "
                                                                 "(obraboten=1)"),
                                     QStringLiteral("order by datavnes, iddokumenti")});
    else
        Qpovrzani.setSql(QStringList{head, scope, QStringLiteral("and (poteklo=:poteklo) and (vrska=:vrska) and "
                                                                 "(obraboten=1)"),
                                     QStringLiteral("order by datavnes, iddokumenti")});
    Qpovrzani.setParam(QStringLiteral("server"), serverno);
    Qpovrzani.setParam(QStringLiteral("knig"), s.knig);
    Qpovrzani.setParam(QStringLiteral("client"), s.client);
    // The two SQL texts have different parameters, so only those of the text chosen above may be
    // set.
    if (m_group) {
        Qpovrzani.setParam(QStringLiteral("poteklo2"), link.poteklo2);
        Qpovrzani.setParam(QStringLiteral("grupa"), link.grupa);
    } else {
        Qpovrzani.setParam(QStringLiteral("poteklo"), link.poteklo);
        Qpovrzani.setParam(QStringLiteral("vrska"), link.vrska);
    }
    Qpovrzani.open();
    // In group mode the rows can belong to different records, so the column that describes the
    // record is shown; for a single record it would repeat itself.
    DBGrid1->column(DBGrid1->columnOf(QStringLiteral("mopis"))).visible = m_group;
    DBGrid1->columnsChanged();
    Label3->setVisible(!m_group);

    Qnepovrzani.close();
    Qnepovrzani.setSql(QStringList{head, scope, QStringLiteral("and (poteklo=:poteklo) and (obraboten=0)"),
                                   QStringLiteral("order by datavnes, iddokumenti")});
    Qnepovrzani.setParam(QStringLiteral("server"), serverno);
    Qnepovrzani.setParam(QStringLiteral("knig"), s.knig);
    Qnepovrzani.setParam(QStringLiteral("client"), s.client);
    // The unattached files are those whose poteklo holds link.poteklo2, not link.poteklo.
    // Button1Click gives detach the same value, so a file that is sent back turns up in this list.
    Qnepovrzani.setParam(QStringLiteral("poteklo"), link.poteklo2);
    Qnepovrzani.open();
}

// Counts the files per poteklo, either attached or unattached depending on the radio buttons, and
// then reads the files of the selected kind.
void Tf_arh::RefreshOverview()
{
    if (!m_conn)
        return;
    const data::Session s = m_shell.scope();
    // The selected kind is remembered before the query closes, so that the operator stays on it
    // after the refresh. If that kind has no files left, locate does not find it.
    const QString kept = Qnep2.isActive() && !Qnep2.isEmpty() ? F(Qnep2, "poteklo")->asString() : QString();
    Qnep2.close();
    Qnep2.setSql(QStringList{QStringLiteral("select poteklo, count(*) as kolku from dokumenti"),
                             QStringLiteral("where (server=:server) and (knig=:knig) and (client=:client) and "
                                            "(obraboten=:obraboten)"),
                             QStringLiteral("group by poteklo order by poteklo")});
    Qnep2.setParam(QStringLiteral("server"), serverno);
    Qnep2.setParam(QStringLiteral("knig"), s.knig);
    Qnep2.setParam(QStringLiteral("client"), s.client);
    Qnep2.setParam(QStringLiteral("obraboten"), RadioButton8->isChecked() ? 1 : 0);
    Qnep2.open();
    if (!kept.isEmpty())
        Qnep2.locate(QStringLiteral("poteklo"), kept);
    // Called outright and not left to Qnep2's scroll event, so the files are also read again when
    // the selection has not moved.
    RefreshOverviewFiles();
}

// Must use the same obraboten value as RefreshOverview, or the files listed would not agree with
// the count beside the kind.
void Tf_arh::RefreshOverviewFiles()
{
    if (!m_conn)
        return;
    const data::Session s = m_shell.scope();
    Qnep3.close();
    Qnep3.setSql(QStringList{QStringLiteral("select iddokumenti, imefajl, opis, mopis, firma, datavnes from dokumenti"),
                             QStringLiteral("where (server=:server) and (knig=:knig) and (client=:client) and "
                                            "(obraboten=:obraboten) and (poteklo=:poteklo)"),
                             QStringLiteral("order by datavnes, iddokumenti")});
    Qnep3.setParam(QStringLiteral("server"), serverno);
    Qnep3.setParam(QStringLiteral("knig"), s.knig);
    Qnep3.setParam(QStringLiteral("client"), s.client);
    Qnep3.setParam(QStringLiteral("obraboten"), RadioButton8->isChecked() ? 1 : 0);
    Qnep3.setParam(QStringLiteral("poteklo"),
                   Qnep2.isActive() && !Qnep2.isEmpty() ? F(Qnep2, "poteklo")->asString() : QString());
    Qnep3.open();
    // Sets the memo for the first file, and clears it when the kind has no files, so no
    // description of an earlier file stays on the screen.
    Memo1->setPlainText(Qnep3.isEmpty() ? QString() : F(Qnep3, "mopis")->asString());
}

// Sets the radio button as well as the flag, because Upload also calls it without a click from the
// operator.
void Tf_arh::SetGroupMode(bool group)
{
    m_group = group;
    (group ? RadioButton2 : RadioButton1)->setChecked(true);
    RefreshLists();
}

// Makes a folder the current one and remembers it in the company row. An empty folder is ignored.
void Tf_arh::SetScanFolder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    Edit1->setText(folder);
    data::Query& comp = m_shell.Qcomp;
    // Writes only when there is a row, the folder differs from the saved one and the edit can
    // begin. Leaving the edit without a change therefore causes no write, and when the row cannot
    // be edited the folder still serves for this session of the form.
    if (data::hasRows(comp) && F(comp, "scanfolder")->asString() != folder && data::startEdit(comp)) {
        F(comp, "scanfolder")->setAsString(folder);
        comp.post();
    }
    RefreshFiles();
}

// Clears the list first, so an empty folder name leaves no old files behind. A folder that does
// not exist gives an empty list too.
void Tf_arh::RefreshFiles()
{
    FileListBox1->clear();
    const QString folder = Edit1->text().trimmed();
    if (folder.isEmpty())
        return;
    const QString mask = ComboBox1->currentData().toString();
    // Takes files only, no subfolders. QDir matches the pattern without regard to case unless told
    // otherwise, so *.pdf also finds REPORT.PDF.
    const QStringList names = QDir(folder).entryList({mask}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    FileListBox1->addItems(names);
}

// Turns the selected grid rows into store ids. The grid's query must select iddokumenti; a missing
// value would become 0.
QList<int> Tf_arh::selectedIds(ui::DBGrid* grid)
{
    QList<int> out;
    for (int row : grid->selectedRows())
        out.append(grid->valueAt(row, QStringLiteral("iddokumenti")).toInt());
    return out;
}

// Asks the store for the record's mark and writes it to the main database, which is a separate
// connection. In group mode, or without a link, there is no single record to mark, so nothing is
// done.
void Tf_arh::updateMark()
{
    if (m_group || !m_conn || !link.isSet())
        return;
    const int mark = storeService().mark(link);
    // markWritten is optional, and it is told only when the write reports success, so a listener
    // does not show a mark that was not saved.
    if (writeArchiveMark(data::Connection::main(), m_shell.activation.current(), link, mark) && markWritten)
        markWritten(link, mark);
}

// Sends the selected local files to the store. Without a link it goes on only when the files are
// meant for the unattached list, as there is no record to attach them to.
void Tf_arh::Upload()
{
    if (!m_conn)
        return;
    const bool unattachedOnly = CheckBox1->isChecked();
    if (!unattachedOnly && !link.isSet())
        return;
    // Back to the single record before uploading: the new files are then listed under it, and
    // updateMark would do nothing in group mode.
    SetGroupMode(false);
    QString folder = Edit1->text().trimmed();
    QStringList paths;
    // The list holds bare names, so each path is put together with the folder in the edit, the
    // same text RefreshFiles scanned.
    for (int i = 0; i < FileListBox1->count(); ++i)
        if (FileListBox1->item(i)->isSelected())
            paths << QDir(folder).filePath(FileListBox1->item(i)->text());
    DocStore store = storeService();
    const DocStore::UploadResult r = store.upload(paths, link, unattachedOnly, m_shell.clock(), [this](const QString& n) {
        status(QStringLiteral("Uploading ") + n);
        // Lets the status line be repainted between files. User input is held back, so a click
        // cannot start a second upload or close the form in the middle of this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // Files that were over the size limit are reported by name after the others have been handled;
    // they do not stop the upload.
    for (const QString& name : r.tooLarge)
        ui::dialogs().message(name + QStringLiteral(" е поголем од 5M и нема да се аплоуидра"));
    status(QStringLiteral("Аплоудирани се ") + QString::number(r.uploaded) + QStringLiteral(" фајлови"));
    RefreshLists();
    updateMark();
}

// Attaches the files selected in the unattached list to the link. When the store is closed or
// attach gives false, the lists and the mark stay as they are.
void Tf_arh::Button3Click()
{
    if (!m_conn || !storeService().attach(selectedIds(DBGrid2), link, m_shell.wholeDocument()))
        return;
    RefreshLists();
    updateMark();
}

// The way back: the selected files leave the record and are put under link.poteklo2. The mark is
// worked out again afterwards, since the record may have lost its last file.
void Tf_arh::Button1Click()
{
    if (!m_conn || !storeService().detach(selectedIds(DBGrid1), link.poteklo2, m_shell.wholeDocument()))
        return;
    RefreshLists();
    updateMark();
}

// An empty result means that the home folder is unknown and that the operator has already been
// told, so the caller only has to stop.
QString Tf_arh::targetFolder(bool downloads)
{
    if (!downloads)
        return core::paths::tempDir();
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    if (home.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Could not find MyDocuments folder location."));
        return {};
    }
    return QDir(home).filePath(QStringLiteral("Downloads"));
}

// Saves the selected files one by one into the target folder and then shows the result on the
// desktop. It serves three grids, whose queries must all select iddokumenti and imefajl.
void Tf_arh::DownloadSelected(ui::DBGrid* grid, bool downloads)
{
    if (!m_conn)
        return;
    const QString folder = targetFolder(downloads);
    if (folder.isEmpty())
        return;
    // mkpath makes the missing parts of the path and also succeeds when the folder is already
    // there, so false means it cannot be used.
    if (!QDir().mkpath(folder))
        throw core::FileError(QStringLiteral("Фолдерот не може да се направи"), folder);
    DocStore store = storeService();
    QString last;
    for (int row : grid->selectedRows()) {
        status(QStringLiteral("Downloading ") + grid->valueAt(row, QStringLiteral("imefajl")).toString());
        last = store.saveTo(grid->valueAt(row, QStringLiteral("iddokumenti")).toInt(), folder);
    }
    // With no row selected nothing was saved and last is empty, so just the folder is opened.
    // Otherwise the last saved file is pointed out; after three files that is the third.
    if (last.isEmpty())
        office::Desktop::instance().openFolder(folder);
    else
        office::Desktop::instance().showInFolder(last);
}

// Opens a copy of the file from the temp folder. Changes made in the other program stay in that
// copy, as nothing here sends them back to the store.
void Tf_arh::OpenCurrent(ui::DBGrid* grid)
{
    Dataset* ds = grid->dataset();
    if (!m_conn || !ds || ds->isEmpty())
        return;
    status(QStringLiteral("Downloading ") + F(*ds, "imefajl")->asString());
    otvori_fajl(storeService().saveTo(F(*ds, "iddokumenti")->asInteger(), core::paths::tempDir()));
}

// Serves both the copies fetched from the store and the local files of the import page, so the two
// follow the same rule about what may be started.
void Tf_arh::otvori_fajl(const QString& path)
{
    // Documents and pictures open in their program; anything else (a
    // program, a script) is only shown in its folder.
    if (opensDirectly(path))
        office::Desktop::instance().openFile(path);
    else
        office::Desktop::instance().showInFolder(path);
}

} // namespace kovra::books
