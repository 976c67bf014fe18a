/*
 * Drives the window for browsing, searching and editing items, around one shared current record,
 * m_goods.Qparts. Choosing an item from a group, a search list or the code box moves Qparts
 * through m_items or m_goods, and the form then brings the code box, lists and picture into line
 * with it. Edits in the bound fields are posted by PartUpdate, which does nothing unless CheckBox1
 * is ticked. The ticks of CheckBox1 and CheckBox2 are copied into m_items by setSwitches before
 * operations that may create, change or delete items. Bulk operations are delegated to the tools
 * object, after which afterTool refreshes the display.
 */
#include "goods/items/f_parts.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/items/dm1_items.h"
#include "goods/items/pictures.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QKeyEvent>
#include <QPixmap>

namespace kovra::goods {

Tf_parts* f_parts = nullptr;

namespace {

using data::startEdit;
using data::text;

// A result list: read-only, a click picks, a title click hides it.
void pickList(ui::DBGrid* grid, std::function<void()> pick)
{
    // The click handler ignores the row number it gets, because the pick functions read the
    // current record of the query behind the grid.
    grid->setReadOnly(true);
    grid->onCellClick = [pick = std::move(pick)](int) { pick(); };
    grid->onTitleClick = [grid](int) { grid->setVisible(false); };
}

// Heights of the lists and panels the form shows over its fields.
constexpr int GroupStrip = 44, GroupLong = 565;
// DBGrid2 starts at the short height, and a click on its title swaps the two values.
constexpr int ItemListShort = 304, ItemListLong = 517;

// The lists of items that share an OEM number.
const ui::ColumnSpec kOemColumns[] = {{"itemno", "Артикал", 70},       {"opis_item", "Име на артклот", 220},
                                      {"grupa_opis", "Група", 120},    {"vozilo", "Се вградува во", 120},
                                      {"fir_ime", "Производител", 140}, {"cena1", "Цена", 70},
                                      {"kolicina", "Залиха", 60}};

} // namespace

// The form keeps references to the data modules and owns none of them, so they have to outlive it.
// The tools member is built from the constructor arguments, not from the m_ members, so it does
// not depend on the order in which those are set up.
Tf_parts::Tf_parts(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger, Dm1Goods& goods,
                   Dm1Items& items, QWidget* parent)
    : ui::Form(parent), tools(goods.Qparts.connection(), shell, clients, goods, items), m_shell(shell),
      m_clients(clients), m_ledger(ledger), m_goods(goods), m_items(items)
{
    setObjectName(QStringLiteral("f_parts"));
    setCaption(QStringLiteral("Материјали и готови производи"));
    StatusBar1 = create<QStatusBar>("StatusBar1");
    // m_items now holds a callback that captures this form, so it must not be called after the
    // form is destroyed.
    m_items.itemStatus = [this](const QString& t) { status(t); };

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_items.DQgrupaproizv);
    DBGrid1->addColumn(QStringLiteral("grp"), QStringLiteral("Група"), 45);
    DBGrid1->addColumn(QStringLiteral("grupa_opis"), QStringLiteral("Опис на групата"), 200);
    DBGrid1->addColumn(QStringLiteral("kolku"), QStringLiteral("#"), 45).setReadOnly(true);
    DBGrid1->onCellClick = [this](int) { DBGrid1CellClick(); };
    DBGrid1->onTitleClick = [this](int) { DBGrid1TitleClick(); };
    // The group list folds back to its 44-pixel strip when it loses the focus, so opening it is
    // temporary.
    DBGrid1->onExit = [this] { DBGrid1->setFixedHeight(GroupStrip); };
    DBGrid1->setFixedHeight(GroupStrip);

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_items.DQparts_gr);
    DBGrid2->addColumn(QStringLiteral("itemno"), QStringLiteral("Код"), 70);
    DBGrid2->addColumn(QStringLiteral("opis_item"), QStringLiteral("Име на артиклот"), 220);
    DBGrid2->addColumn(QStringLiteral("ddvt"), QStringLiteral("ddvt"), 35);
    DBGrid2->addColumn(QStringLiteral("brend"), QStringLiteral("Бренд"), 60);
    DBGrid2->setReadOnly(true);
    DBGrid2->onCellClick = [this](int) { DBGrid2CellClick(); };
    DBGrid2->onTitleClick = [this](int) { DBGrid2TitleClick(); };
    DBGrid2->setFixedHeight(ItemListShort);

    Label1 = create<QLabel>("Label1", QStringLiteral("Единствена шифра"));
    // A QLabel has no click signal, so the mouse release is caught in eventFilter.
    Label1->installEventFilter(this);
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setMaxLength(40);
    ui::onExit(Edit1, [this] { Edit1Exit(); });
    Edit2 = create<QLineEdit>("Edit2");
    Edit2->setPlaceholderText(QStringLiteral("Барај артикал"));
    ui::onExit(Edit2, [this] { Edit2Exit(); });
    // Enter moves to the next control and Shift+Enter to the previous one. Losing the focus is
    // what starts the search in Edit2Exit, so this handler does not search itself. Returning true
    // marks the key as handled.
    ui::onKeyDown(Edit2, [this](QKeyEvent* e) {
        if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
            return false;
        focusNextPrevChild(!(e->modifiers() & Qt::ShiftModifier));
        return true;
    });
    Edit3 = create<QLineEdit>("Edit3");
    Edit3->setPlaceholderText(QStringLiteral("Производител"));
    ui::onExit(Edit3, [this] { Edit3Exit(); });

    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&m_items.DQnajpart);
    DBGrid3->addColumns({
        {"itemno", "Шифра", 70},         {"opis_item", "Име на артиклот", 220}, {"em", "ем", 35},
        {"ddvt", "ддв", 35},             {"grp", "Група", 45},                {"grupa_opis", "Име на групата", 120},
        {"cena1", "Цена", 70, false, "#,##0.00"}, {"popust", "popust", 45}, {"brend", "Бренд", 60},
        {"vozilo", "Пасува во", 120},    {"proizvoditel", "Производител", 140}});
    pickList(DBGrid3, [this] { DBGrid3CellClick(); });

    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&m_items.DQoemdrugi);
    DBGrid4->addColumns(kOemColumns);
    pickList(DBGrid4, [this] { DBGrid4CellClick(); });

    DBGrid5 = create<ui::DBGrid>("DBGrid5");
    DBGrid5->setDataSource(&m_ledger.DQnajfir);
    DBGrid5->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 50);
    DBGrid5->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Име на фирмата"), 250);
    DBGrid5->addColumn(QStringLiteral("fir_mesto"), QStringLiteral("Место"), 120);
    pickList(DBGrid5, [this] { DBGrid5CellClick(); });

    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Може корекција"));
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Може нов"));
    CheckBox3 = create<QCheckBox>("CheckBox3", QStringLiteral("Само активни"));
    CheckBox4 = create<QCheckBox>("CheckBox4", QStringLiteral("Прикажи слика"));
    // These two are ticked before their handlers are attached below, so building the form does not
    // trigger a list refresh or a picture load.
    CheckBox3->setChecked(true);
    CheckBox4->setChecked(true);
    ui::onClick(CheckBox1, [this] { CheckBox1Click(); });
    ui::onClick(CheckBox2, [this] { CheckBox2Click(); });
    ui::onClick(CheckBox3, [this] { CheckBox3Click(); });
    ui::onClick(CheckBox4, [this] { Prikazi_slika(); });

    Button1 = create<QPushButton>("Button1", QStringLiteral("+1"));
    // Stays disabled until CheckBox2 allows new items; the two checkbox handlers keep this in
    // step.
    Button1->setEnabled(false);
    Button2 = create<QPushButton>("Button2", QStringLiteral("Бриши артикал !!!"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Бар код"));
    Button3->setToolTip(QStringLiteral("Повеќе бар кодови за 1 артикал"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Група величини"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("Баркод по бои и величини"));
    Button6 = create<QPushButton>("Button6", QStringLiteral("Добавувачи"));
    Button7 = create<QPushButton>("Button7", QStringLiteral("Последни артикли"));
    Button8 = create<QPushButton>("Button8", QStringLiteral("Бренд"));
    Button9 = create<QPushButton>("Button9", QStringLiteral("Групи на артикли"));
    Button9->setToolTip(QStringLiteral("Освежи приказ"));
    Button10 = create<QPushButton>("Button10", QStringLiteral("Дополнителен опис"));
    Button11 = create<QPushButton>("Button11", QStringLiteral("En>Mak"));
    Button11->setToolTip(QStringLiteral("Конверзија во Македонска подршка"));
    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Button4, [this] { Button4Click(); });
    ui::onClick(Button5, [this] { Button5Click(); });
    ui::onClick(Button6, [this] { Button6Click(); });
    ui::onClick(Button7, [this] { Button7Click(); });
    ui::onClick(Button8, [this] { Button8Click(); });
    ui::onClick(Button9, [this] { Button9Click(); });
    ui::onClick(Button10, [this] { Button10Click(); });
    ui::onClick(Button11, [this] { Button11Click(); });

    // The tools over many items, and the workbooks.
    Button23 = create<QPushButton>("Button23", QStringLiteral("Export to Excel"));
    Button24 = create<QPushButton>("Button24", QStringLiteral("Export to Excel"));
    Button25 = create<QPushButton>("Button25", QStringLiteral("Export 2"));
    ui::onClick(Button23, [this] { Button23Click(); });
    ui::onClick(Button24, [this] { Button24Click(); });
    ui::onClick(Button25, [this] { Button25Click(); });
    // Bulk tools run on the window's own thread, so events are processed here to let the status
    // bar repaint. User input is excluded, so a click cannot start a second operation in the
    // middle of the first.
    tools.status = [this](const QString& t) {
        status(t);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };

    DBGrid6 = create<ui::DBGrid>("DBGrid6");
    // DBGrid6 and DBGrid12 show the same barcode query, one with the barcode alone and the other
    // with colour and size. Moving in one moves the other.
    DBGrid6->setDataSource(&m_items.DQbarcod_cs);
    DBGrid6->addColumn(QStringLiteral("barcod"), QStringLiteral("Бар код"), 150);
    DBGrid6->onTitleClick = [this](int) { DBGrid6->setVisible(false); };
    // Enter appends a new barcode row, which suits a scanner that ends a code with Enter.
    DBGrid6->onKeyDown = [this](QKeyEvent* e) {
        if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
            return false;
        m_items.Qbarcod_cs.append();
        return true;
    };

    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    DBGrid7->setDataSource(&m_items.DQsizes1);
    DBGrid7->addColumn(QStringLiteral("vidsize"), QStringLiteral("Вид"), 60);
    DBGrid7->addColumn(QStringLiteral("descr"), QStringLiteral("Опис"), 150);
    DBGrid7->setReadOnly(true);
    DBGrid7->onDblClick = [this] { DBGrid7DblClick(); };
    DBGrid8 = create<ui::DBGrid>("DBGrid8");
    DBGrid8->setDataSource(&m_items.DQsizes2);
    DBGrid8->addColumn(QStringLiteral("isize"), QStringLiteral("Величини"), 80);
    DBGrid8->setReadOnly(true);

    DBGrid14 = create<ui::DBGrid>("DBGrid14");
    // No data source is set here. It arrives through setColourList, so the handlers that use this
    // grid first test for a missing source or dataset.
    DBGrid14->addColumn(QStringLiteral("icolor"), QStringLiteral("Код"), 45);
    DBGrid14->addColumn(QStringLiteral("opis_color"), QStringLiteral("Опис боја"), 120);
    DBGrid14->setReadOnly(true);
    DBGrid14->setToolTip(QStringLiteral("Со двоен на боја се активираат сите величини со таа боја"));
    DBGrid14->onCellClick = [this](int) { DBGrid14CellClick(); };
    DBGrid14->onDblClick = [this] { DBGrid14DblClick(); };
    DBGrid13 = create<ui::DBGrid>("DBGrid13");
    // Shares its source with DBGrid8, so both grids have the same current size.
    DBGrid13->setDataSource(&m_items.DQsizes2);
    DBGrid13->addColumn(QStringLiteral("isize"), QStringLiteral("Величина"), 80);
    DBGrid13->setReadOnly(true);
    DBGrid13->onCellClick = [this](int) { DBGrid13CellClick(); };
    DBGrid12 = create<ui::DBGrid>("DBGrid12");
    DBGrid12->setDataSource(&m_items.DQbarcod_cs);
    DBGrid12->addColumn(QStringLiteral("icolor"), QStringLiteral("Боја"), 45);
    DBGrid12->addColumn(QStringLiteral("isize"), QStringLiteral("Величина"), 70);
    DBGrid12->addColumn(QStringLiteral("barcod"), QStringLiteral("Бар код"), 140);
    DBGrid12->onCellClick = [this](int) { DBGrid12CellClick(); };

    DBGrid9 = create<ui::DBGrid>("DBGrid9");
    DBGrid9->setDataSource(&m_items.DQoem);
    DBGrid9->addColumn(QStringLiteral("oem"), QStringLiteral("OEM броеви"), 150);

    DBGrid10 = create<ui::DBGrid>("DBGrid10");
    DBGrid10->setDataSource(&m_items.DQsupply);
    DBGrid10->addColumns({{"firma", "Код", 50},      {"fir_ime", "Добавувач", 180, true},
                          {"fcode", "Код на добавувачот", 100}, {"cena1", "Цена ден", 70},
                          {"cena2", "Цена дев.", 70}, {"pe", "Пакув.", 50},
                          {"note", "Забелешка", 120}, {"red", "ред", 35}});

    DBGrid11 = create<ui::DBGrid>("DBGrid11");
    DBGrid11->setDataSource(&m_items.DQpartLast);
    DBGrid11->addColumn(QStringLiteral("itemno"), QStringLiteral("Артикал"), 70);
    DBGrid11->addColumn(QStringLiteral("opis_item"), QStringLiteral("Опис"), 200);
    DBGrid11->addColumn(QStringLiteral("ima"), QStringLiteral("Состојба"), 80);
    pickList(DBGrid11, [this] { DBGrid11CellClick(); });

    Memo1 = create<QPlainTextEdit>("Memo1");
    Label2 = create<QLabel>("Label2", QStringLiteral("<b> </b>  i, u, sub, sup"));
    // Plain text keeps Qt from reading the tags in the caption as formatting; the user is meant to
    // see them as typed.
    Label2->setTextFormat(Qt::PlainText);
    // Writes the long description back when the box loses the focus, and only if it differs from
    // the stored text, so just visiting the box does not start an edit. Posting is left to
    // PartUpdate and thus depends on CheckBox1.
    ui::onExit(Memo1, [this] {
        data::Query& q = m_goods.Qparts;
        if (!q.isActive() || q.isEmpty() || text(q, "cel_opis") == Memo1->toPlainText())
            return;
        if (!startEdit(q))
            return;
        q.fieldByName(QStringLiteral("cel_opis"))->setValueFromControl(Memo1->toPlainText());
        PartUpdate();
    });
    Image1 = create<QLabel>("Image1");
    Image2 = create<QLabel>("Image2");
    // Image1 shows a picture from a file and Image2 one fetched from the web; Prikazi_slika hides
    // both before it shows one.
    for (QLabel* image : {Image1, Image2}) {
        image->setFixedSize(220, 180);
        image->setScaledContents(true);
        image->setVisible(false);
    }

    // Lists and panels shown over the fields on demand.
    for (QWidget* w : std::initializer_list<QWidget*>{DBGrid3, DBGrid4, DBGrid5, DBGrid6, DBGrid10, DBGrid11, Memo1,
                                                     Label2})
        w->setVisible(false);
    // These belong to the two size panels: Button4Click shows DBGrid7 and DBGrid8, Button5Click
    // the others.
    for (QWidget* w : std::initializer_list<QWidget*>{DBGrid7, DBGrid8, DBGrid12, DBGrid13, DBGrid14, Button24})
        w->setVisible(false);

    ui::Box form = ui::Box::vertical(this);
    form.row().add(CheckBox1).add(CheckBox2).add(CheckBox3).add(CheckBox4).add(Button1).add(Button2).stretch()
        .add(Button8).add(Button9).add(Button11);
    // Creates the tool controls and adds them to the layout at this point, so moving the call
    // moves the tools on the screen.
    buildTools(form);
    form.add(DBGrid1);
    ui::Box body = form.row(1);
    ui::Box left = body.column(2);
    left.row().add(Label1).add(Edit1, 1).add(Edit2, 2).add(Edit3, 1);
    left.add(DBGrid3, 1);
    left.add(DBGrid4, 1);
    left.add(DBGrid5, 1);
    left.add(DBGrid2);
    ui::Box panels = left.row();
    panels.add(DBGrid7).add(DBGrid8).add(DBGrid14).add(DBGrid13).add(DBGrid12, 1).add(Button24, 0, Qt::AlignTop);
    buildFields(left);
    left.row().add(Button23).add(Button25).stretch();
    ui::Box right = body.column(1);
    right.flow().add(Button3).add(Button4).add(Button5);
    right.flow().add(Button6).add(Button7).add(Button10);
    right.add(DBGrid6);
    right.add(DBGrid9);
    right.add(DBGrid10);
    right.add(DBGrid11);
    right.add(Label2);
    right.add(Memo1);
    right.row().add(Image1).add(Image2).stretch();
    right.stretch();
    form.add(StatusBar1);
    resize(1200, 860);
}

void Tf_parts::buildFields(ui::Box& box)
{
    m_fieldsPanel = new QWidget(this);
    ui::Box fields = box.panel(m_fieldsPanel, Qt::Horizontal);
    // The object name is built from the field name, as in "DBEdit_opis_item". Button1Click and
    // Button20Click find the name box by that string, so a change to the prefix would leave them
    // without a control to focus.
    auto edit = [this](const char* field, int width = 0) {
        auto* e = create<ui::DBEdit>((QStringLiteral("DBEdit_") + QLatin1String(field)).toUtf8().constData());
        e->setDataSource(&m_goods.DQparts);
        e->setDataField(QLatin1String(field));
        if (width)
            e->setFixedWidth(width);
        // Leaving a box tries to post the record, so an edit is saved field by field and not by a
        // separate save button.
        e->onExit = [this] { PartUpdate(); };
        return e;
    };
    auto check = [this](const char* field, const char* caption) {
        auto* c = create<ui::DBCheckBox>((QStringLiteral("DBCheckBox_") + QLatin1String(field)).toUtf8().constData(),
                                         QString::fromUtf8(caption));
        c->setDataSource(&m_goods.DQparts);
        c->setDataField(QLatin1String(field));
        // The columns behind these boxes hold "1" for ticked and "0" for not ticked.
        c->setValues(QStringLiteral("1"), QStringLiteral("0"));
        c->onClick = [this] { PartUpdate(); };
        return c;
    };
    ui::Fields a = fields.fields(2);
    a.add(QStringLiteral("Име на артиклот"), edit("opis_item"));
    a.add(QStringLiteral("Единична мера"), {edit("em", 60), new QLabel(QStringLiteral("Unit"), this), edit("unt", 60)});
    a.add(QStringLiteral("Description"), edit("descr_item"));
    a.add(QStringLiteral("Бар код"), edit("barkod"));
    a.add(QStringLiteral("Даночна тарифа "), {edit("ddvt", 40), new QLabel(QStringLiteral("Царинска тарифа"), this),
                                              edit("ctarifa")});
    a.add(QStringLiteral("Група на артикли"), {edit("grp", 60), new QLabel(QStringLiteral("Вид материјал"), this),
                                               edit("vid")});
    a.add(QStringLiteral("Бренд"), {edit("brend", 80), new QLabel(QStringLiteral("Активен"), this), edit("activ", 40)});
    auto* producer = create<ui::DBText>("DBText1");
    producer->setDataSource(&m_goods.DQparts);
    producer->setDataField(QStringLiteral("proizv_ime"));
    a.add(QStringLiteral("Производител"), {edit("proizv", 60), producer});
    a.add(QStringLiteral("Пасува во"), edit("vozilo"));
    a.add(QStringLiteral("Пасува"), edit("pasuva"));
    a.add(QStringLiteral("URL:"), edit("url"));
    a.add(QStringLiteral("Земја на потекло"), {edit("origin", 80), new QLabel(QStringLiteral("Ниво на опасност"), this),
                                               edit("hazard", 80)});
    // Prices and measures, then packing and the production columns.
    const char* const columns[][2][2] = {
        {{"Планска цена", "cena0"}, {"Packing unit", "packunit"}},
        {{"Цена група 1", "cena1"}, {"кол. во пак", "pack_kol"}},
        {{"Цена група 2", "cena2"}, {"Делови во кутија", "vokutija"}},
        {{"Цена група 3", "cena3"}, {"Кало%", "kalo"}},
        {{"Цена група 4 (pack)", "cena4"}, {"Група величини", "vidsize"}},
        {{"Цена група 5", "cena5"}, {"Во погон (tex)", "rnedin"}},
        {{"Набавна", "nabavna"}, {nullptr, nullptr}},
        {{"Попуст", "popust"}, {nullptr, nullptr}},
        {{"Тежина (kg)", "tezina"}, {nullptr, nullptr}},
        {{"Бруто (kg)", "bruto"}, {nullptr, nullptr}},
        {{"Волумен dm3", "dm3"}, {nullptr, nullptr}},
        {{"Минимална", "minkol"}, {nullptr, nullptr}},
    };
    ui::Fields b = fields.fields(1);
    ui::Fields c = fields.fields(1);
    // The first pair of a row goes to the left column and the second to the right. A null caption
    // means there is no right-hand partner, so 12 rows give 12 boxes on the left and 6 on the
    // right, and the 8 flags below continue the right column.
    for (const auto& row : columns) {
        b.add(QString::fromUtf8(row[0][0]), edit(row[0][1], 110));
        if (row[1][0])
            c.add(QString::fromUtf8(row[1][0]), edit(row[1][1]));
    }
    const char* const flags[][2] = {{"imasb", "Има сериски број"}, {"sbkol", "Сериски број и Килограми"},
                                    {"usluga", "Услуга"},          {"mk", "МК"},
                                    {"zem", "Земјоделски"},         {"zivotinsko", "Животинско"},
                                    {"osnoven", "Основен (tex)"},   {"lon", "LON (tex)"}};
    for (const auto& f : flags)
        c.add(QString(), check(f[0], f[1]));
}

// ---------------------------------------------------------------- public operations

int Tf_parts::barajPart(const QString& mag, const QString& sto, int activ, const QString& vid)
{
    return m_items.barajPart(mag, sto, activ, vid);
}

void Tf_parts::osvezi_grupa()
{
    // Reloads the items of the current group; the grid is then asked to repaint. The group list
    // has to be on the right group before this is called.
    m_items.refreshGroupList();
    DBGrid2->viewport()->update();
}

void Tf_parts::PartUpdate()
{
    // CheckBox1 is the user's permission to correct items. With it off this returns without
    // posting, whichever control or handler made the call.
    if (!CheckBox1->isChecked())
        return;
    data::Query& q = m_goods.Qparts;
    if (!q.isActive() || q.isEmpty())
        return;
    if (startEdit(q))
        q.post();
}

void Tf_parts::Prikazi_slika()
{
    Image1->setVisible(false);
    Image2->setVisible(false);
    // Clearing the address also cancels the effect of requests still under way: their callbacks
    // compare their own address with this one and find it different.
    m_pictureAddress.clear();
    const QString url = text(m_goods.Qparts, "url").trimmed();
    if (!CheckBox4->isChecked() || url.isEmpty())
        return;
    if (isWebAddress(url)) {
        // Asked off the window's thread; a later picture replaces this one.
        m_pictureAddress = url;
        // The address is checked after both steps. If item A's picture is still loading when the
        // user moves to item B, A's answer no longer matches m_pictureAddress and is dropped, so B
        // is not shown with A's picture.
        resourceExistsLater(url, this, [this, url](bool exists) {
            if (!exists || url != m_pictureAddress)
                return;
            fetchPictureLater(url, this, [this, url](const QByteArray& bytes) {
                QPixmap picture;
                // Bytes that Qt cannot decode as an image leave the picture hidden, with no
                // message.
                if (url != m_pictureAddress || !picture.loadFromData(bytes))
                    return;
                Image2->setPixmap(picture);
                Image2->setToolTip(url);
                Image2->setVisible(true);
            });
        });
        return;
    }
    // Tries the candidates in the order pictureFiles gives them and stops at the first that exists
    // and loads; a missing or unreadable file just moves on to the next.
    for (const QString& file : pictureFiles(url, text(m_goods.Qparts, "itemno"))) {
        if (!QFileInfo(file).isFile())
            continue;
        QPixmap picture(file);
        if (picture.isNull())
            continue;
        Image1->setPixmap(picture);
        Image1->setVisible(true);
        return;
    }
}

void Tf_parts::showOnCurrentItem()
{
    // The group is read before the groups are refreshed and then used to find the same group
    // again, so the list opens on the group of the current item. An item without a group leaves
    // the refreshed list where it is.
    const QString grp = text(m_goods.Qparts, "grp");
    m_items.setListActivity(CheckBox3->isChecked() ? 1 : 0);
    m_items.refreshGroups();
    if (!grp.isEmpty())
        m_items.Qgrupaproizv.locate(QStringLiteral("grp"), grp);
    m_items.refreshGroupList();
    showOnItem();
}

void Tf_parts::showOnFirstGroup()
{
    // The activity filter has to be set first, because the choice of group and item that follows
    // works on the filtered lists.
    m_items.setListActivity(CheckBox3->isChecked() ? 1 : 0);
    m_items.openFirstGroupLastItem();
    showOnItem();
}

void Tf_parts::showOnItem()
{
    // The OEM grid follows the item from now on.
    if (!m_items.Qoem.isActive())
        m_items.Qoem.open();
    // The colour list, and with it the barcodes' colour names.
    if (data::Dataset* colours = DBGrid14->dataSource() ? DBGrid14->dataSource()->dataset() : nullptr;
        colours && !colours->isActive())
        colours->open();
    // Both boxes get the code of the item that is really open, read from Qparts and not from what
    // the caller asked for.
    Edit2->setText(text(m_goods.Qparts, "itemno"));
    Edit1->setText(text(m_goods.Qparts, "itemno"));
    showNormal();
    raise();
    activateWindow();
}

// The form does not own the source. Set it before showOnItem, which opens its dataset if it is
// still closed.
void Tf_parts::setColourList(data::DataSource* colours) { DBGrid14->setDataSource(colours); }

// ---------------------------------------------------------------- handlers

void Tf_parts::status(const QString& t) { StatusBar1->showMessage(t); }

// m_items cannot see the checkboxes, so it works from this copy. A handler that skips the call
// leaves it with the ticks as they were last copied.
void Tf_parts::setSwitches() { m_items.switches = {CheckBox1->isChecked(), CheckBox2->isChecked()}; }

void Tf_parts::DBGrid1CellClick() { osvezi_grupa(); }

void Tf_parts::DBGrid1TitleClick()
{
    // Toggles between 44 and 565 pixels. The comparison uses the present height, so no separate
    // open or closed flag is kept.
    DBGrid1->setFixedHeight(DBGrid1->height() > GroupStrip ? GroupStrip : GroupLong);
    m_items.refreshGroups();
}

void Tf_parts::DBGrid2CellClick()
{
    // The list has its own query, so the clicked row must be opened in Qparts by its code before
    // the code box and picture can follow.
    m_items.openItem(text(m_items.Qparts_gr, "itemno"));
    Edit1->setText(text(m_goods.Qparts, "itemno"));
    Prikazi_slika();
}

void Tf_parts::DBGrid2TitleClick()
{
    osvezi_grupa();
    // Goes from 304 to 517 and back.
    DBGrid2->setFixedHeight(DBGrid2->height() > ItemListShort ? ItemListShort : ItemListLong);
}

void Tf_parts::afterItemOpened(bool fromSearch)
{
    const QString grp = text(m_goods.Qparts, "grp");
    // The group is located before osvezi_grupa, which lists the items of the current group; in the
    // other order the list would show the group chosen earlier. An item with no group keeps the
    // present one.
    if (m_items.Qgrupaproizv.isActive() && !grp.isEmpty())
        m_items.Qgrupaproizv.locate(QStringLiteral("grp"), grp);
    osvezi_grupa();
    Edit1->setText(text(m_goods.Qparts, "itemno"));
    // The picture is loaded for items picked from a search list, while the list of last items
    // passes false and leaves it alone.
    if (fromSearch)
        Prikazi_slika();
}

void Tf_parts::Edit1Exit()
{
    // The ticks are passed on first because openOrCreate may create an item for an unknown code.
    setSwitches();
    // The box shows what openOrCreate returns, which need not be the text that was typed.
    Edit1->setText(m_items.openOrCreate(Edit1->text()));
    Prikazi_slika();
}

void Tf_parts::Edit2Exit()
{
    const QString typed = Edit2->text();
    // Tabbing through an empty search box does nothing and gives no message.
    if (typed.trimmed().isEmpty())
        return;
    const QString mag = text(m_goods.Qmag, "mag");
    // Three outcomes leave the choice open: no hit gives a message, and several hits show the list
    // for the way they were found, by words or by OEM number. Anything else means that one item is
    // now current in Qparts, so its code goes into the box.
    switch (barajPart(mag, typed, CheckBox3->isChecked() ? 1 : 0, QString())) {
    case NothingFound:
        ui::dialogs().message(QStringLiteral("Нема избор"));
        break;
    case SeveralByWords:
        showList(DBGrid3, 571);
        break;
    case SeveralByOem:
        showList(DBGrid4, 314);
        break;
    default:
        Edit1->setText(text(m_goods.Qparts, "itemno"));
        break;
    }
}

void Tf_parts::showList(QWidget* list, int height)
{
    // The wanted height is capped at half the form. At the starting height of 860 the cap is 430,
    // so a request for 571 gives 430, while 314 stays 314.
    list->setMinimumHeight(std::min(height, this->height() / 2));
    list->setVisible(true);
    list->raise();
    list->setFocus();
}

void Tf_parts::toggle(QWidget* w, int height)
{
    // Flips the visibility and sizes the panel with the same cap as showList, but leaves the focus
    // where it is. Callers test isVisible afterwards to see whether the panel has just been
    // opened.
    w->setVisible(!w->isVisible());
    if (w->isVisible())
        w->setMinimumHeight(std::min(height, this->height() / 2));
}

void Tf_parts::DBGrid3CellClick()
{
    // The code is taken from the result list before anything else happens, since the calls below
    // move other queries.
    const QString itemno = text(m_items.Qnajpart, "itemno");
    DBGrid3->setVisible(false);
    m_items.openItem(itemno);
    // Runs after openItem because it needs the citemno of the item just picked.
    m_items.Qpsr_inc(text(m_goods.Qparts, "citemno"));
    afterItemOpened(true);
}

void Tf_parts::DBGrid4CellClick()
{
    const QString itemno = text(m_items.Qoemdrugi, "itemno");
    m_goods.postaviPart(itemno);
    Edit1->setText(text(m_goods.Qparts, "itemno"));
    DBGrid4->setVisible(false);
}

void Tf_parts::Edit3Exit()
{
    const QString typed = Edit3->text().trimmed();
    // Cleared before the search, so leaving the box a second time finds it empty and does not
    // repeat the search.
    Edit3->clear();
    if (typed.isEmpty())
        return;
    const ledger::SearchOutcome out = ledger::searchPartner(m_shell, m_ledger, typed);
    if (out.kind == ledger::SearchKind::Number && out.message.isEmpty())
        return;   // a number hit ends there: the partner is current
    // Depending on the outcome, the partner found becomes the producer of the item at once, or
    // DBGrid5 is shown and the choice waits for a click there.
    ledger::pickPartnerHit(out, m_ledger, [this](int firma) { setProducer(firma); }, [this] { showList(DBGrid5, 583); });
}

void Tf_parts::DBGrid5CellClick()
{
    // An empty result list counts as partner 0. The producer is then set only if Qfirmi is left
    // with exactly one record, so a failed lookup does not overwrite the item's producer.
    const int firma = m_ledger.Qnajfir.isEmpty() ? 0 : m_ledger.Qnajfir.fieldByName(QStringLiteral("firma"))->asInteger();
    m_goods.postavi_firma(firma);
    DBGrid5->setVisible(false);
    if (m_ledger.Qfirmi.isActive() && m_ledger.Qfirmi.recordCount() == 1)
        setProducer(firma);
}

void Tf_parts::setProducer(int firma)
{
    data::Query& q = m_goods.Qparts;
    if (!q.isActive() || q.isEmpty())
        return;
    if (!startEdit(q))
        return;
    q.fieldByName(QStringLiteral("proizv"))->setAsInteger(firma);
    // Posts directly and not through PartUpdate, so whether the change goes ahead rests on
    // startEdit above.
    q.post();
}

void Tf_parts::CheckBox1Click()
{
    // New items need the right to correct, so CheckBox2 must not stay ticked without CheckBox1.
    // Unticking this box clears the other; ticking CheckBox2 ticks this one.
    if (!CheckBox1->isChecked())
        CheckBox2->setChecked(false);
    Button1->setEnabled(CheckBox2->isChecked());
    setSwitches();
}

void Tf_parts::CheckBox2Click()
{
    if (CheckBox2->isChecked())
        CheckBox1->setChecked(true);
    // The button follows CheckBox2 in both handlers, and the new pair of ticks goes to m_items at
    // once.
    Button1->setEnabled(CheckBox2->isChecked());
    setSwitches();
}

void Tf_parts::CheckBox3Click()
{
    // The filter must be changed before the reload, which uses it.
    m_items.setListActivity(CheckBox3->isChecked() ? 1 : 0);
    osvezi_grupa();
}

void Tf_parts::Button1Click()
{
    setSwitches();
    const QString code = m_items.nextCode();
    // An empty result means that no code was given, and the box then keeps its text. The focus
    // goes to the name box either way.
    if (!code.isEmpty())
        Edit1->setText(code);
    if (auto* name = findChild<QWidget*>(QStringLiteral("DBEdit_opis_item")))
        name->setFocus();
}

void Tf_parts::Button2Click()
{
    setSwitches();
    // After a deletion another item may be current, so the code and picture are taken afresh; if
    // nothing was deleted, the display stays as it is.
    if (m_items.deleteItem()) {
        Edit1->setText(text(m_goods.Qparts, "itemno"));
        Prikazi_slika();
    }
}

void Tf_parts::Button3Click()
{
    toggle(DBGrid6, 400);
    if (!DBGrid6->isVisible())
        return;
    data::Query& q = m_items.Qbarcod_cs;
    if (!q.isActive())
        q.open();
    q.last();
    // Makes sure there is a blank row to scan into. If the last row already has an empty barcode,
    // that row is used; otherwise, or when there are no rows, one is appended.
    if (q.isEmpty() || !text(q, "barcod").isEmpty())
        q.append();
    DBGrid6->setFocus();
}

void Tf_parts::Button4Click()
{
    // The state of DBGrid7 decides for both grids, so they open and close together.
    const bool show = !DBGrid7->isVisible();
    DBGrid7->setVisible(show);
    DBGrid8->setVisible(show);
    if (!show)
        return;
    if (!m_items.Qsizes1.isActive())
        m_items.Qsizes1.open();
    // Puts the list on the size group that the item has now, so a double click on another row is a
    // visible change.
    m_items.Qsizes1.locate(QStringLiteral("vidsize"), text(m_goods.Qparts, "vidsize"));
    DBGrid7->setMinimumHeight(std::min(373, height() / 2));
}

void Tf_parts::DBGrid7DblClick()
{
    data::Query& q = m_goods.Qparts;
    if (!q.isActive() || q.isEmpty())
        return;
    if (!startEdit(q))
        return;
    // A double click gives the item the size group of the current row; the boxes bound to Qparts
    // show it after the post.
    q.fieldByName(QStringLiteral("vidsize"))->setAsString(text(m_items.Qsizes1, "vidsize"));
    q.post();
}

void Tf_parts::Button5Click()
{
    // DBGrid12 stands for the whole panel: the colour, size and barcode grids and the export
    // button follow its state.
    const bool show = !DBGrid12->isVisible();
    for (QWidget* w : std::initializer_list<QWidget*>{DBGrid12, DBGrid13, DBGrid14, Button24})
        w->setVisible(show);
    if (!show)
        return;
    if (!m_items.Qsizes1.isActive())
        m_items.Qsizes1.open();
    m_items.Qsizes1.locate(QStringLiteral("vidsize"), text(m_goods.Qparts, "vidsize"));
    if (!m_items.Qbarcod_cs.isActive())
        m_items.Qbarcod_cs.open();
    // At a form height of 860 this gives 430, since half the form is less than 528.
    DBGrid12->setMinimumHeight(std::min(528, height() / 2));
}

void Tf_parts::DBGrid14CellClick()
{
    const data::DataSource* colours = DBGrid14->dataSource();
    // The grid may still be without a source, because the colour list is supplied from outside
    // through setColourList.
    if (!colours || !colours->dataset())
        return;
    m_items.Qbarcod_cs.locate(QStringLiteral("icolor"), text(*colours->dataset(), "icolor"));
}

void Tf_parts::DBGrid14DblClick()
{
    const data::DataSource* colours = DBGrid14->dataSource();
    if (!colours || !colours->dataset())
        return;
    setSwitches();
    // Passes the chosen colour to m_items, after the switches, since this adds records.
    m_items.addColourSizes(text(*colours->dataset(), "icolor"));
}

void Tf_parts::DBGrid13CellClick()
{
    data::Query& q = m_items.Qbarcod_cs;
    const data::DataSource* colours = DBGrid14->dataSource();
    const QString icolor = colours && colours->dataset() ? text(*colours->dataset(), "icolor") : QString();
    // Goes to the colour alone first, then to colour and size together. In the second call the
    // values must stand in the same order as the field names joined by the semicolon.
    q.locate(QStringLiteral("icolor"), icolor);
    q.locate(QStringLiteral("icolor;isize"), QVariantList{icolor, text(m_items.Qsizes2, "isize")});
}

void Tf_parts::DBGrid12CellClick()
{
    const data::DataSource* colours = DBGrid14->dataSource();
    // The reverse of the two handlers above: a click on a barcode moves the colour and size lists
    // to its values. The colour list is searched only when it is open, while the handlers above
    // test just that it exists.
    if (colours && colours->dataset() && colours->dataset()->isActive())
        colours->dataset()->locate(QStringLiteral("icolor"), text(m_items.Qbarcod_cs, "icolor"));
    m_items.Qsizes2.locate(QStringLiteral("isize"), text(m_items.Qbarcod_cs, "isize"));
}

void Tf_parts::Button6Click()
{
    toggle(DBGrid10, 190);
    // Opened the first time the panel is shown and then left open, so later clicks only show or
    // hide it.
    if (DBGrid10->isVisible() && !m_items.Qsupply.isActive())
        m_items.Qsupply.open();
}

void Tf_parts::Button7Click()
{
    toggle(DBGrid11, 202);
    if (!DBGrid11->isVisible())
        return;
    // Closed and reopened on each showing, so the list follows the present kn_pgr and includes
    // items added since the last time.
    m_items.QpartLast.close();
    m_items.QpartLast.setParam(QStringLiteral("kn_pgr"), m_shell.scope().kn_pgr());
    m_items.QpartLast.open();
}

void Tf_parts::DBGrid11CellClick()
{
    m_items.openItem(text(m_items.QpartLast, "itemno"));
    // False, so the group list and code box follow the item but the picture is not loaded.
    afterItemOpened(false);
}

void Tf_parts::Button8Click()
{
    if (!m_shell.actingRights().isAdministrator()) {
        ui::dialogs().message(QStringLiteral("Nemate administratorski prava"));
        return;
    }
    // The register is opened through a callback that may be unset; the button then does nothing.
    if (openBrandRegister)
        openBrandRegister();
}

void Tf_parts::Button9Click()
{
    // Posts the open edit first, so that a changed group on the current item is counted when the
    // lists are reloaded.
    PartUpdate();
    m_items.refreshGroups();
    osvezi_grupa();
}

void Tf_parts::Button10Click()
{
    const bool show = !Memo1->isVisible();
    Memo1->setVisible(show);
    Label2->setVisible(show);
    if (show) {
        // The text is loaded when the box opens and is not tied to the record, so the exit handler
        // has to write it back.
        Memo1->setPlainText(text(m_goods.Qparts, "cel_opis"));
        Memo1->setMinimumHeight(std::min(395, height() / 2));
    }
}

// Converts just the name and the unit of measure of the current item.
void Tf_parts::Button11Click() { ledger::convertToCyrillic(m_goods.Qparts, {"opis_item", "em"}); }

bool Tf_parts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease)
        Label1Click();
    // The event is passed on after Label1Click, so the label keeps its normal behaviour.
    return ui::Form::eventFilter(watched, event);
}

void Tf_parts::Label1Click()
{
    // Shows the tmst value of the current item in the status bar.
    status(text(m_goods.Qparts, "tmst"));
}

// ---------------------------------------------------------------- tools

void Tf_parts::buildTools(ui::Box& box)
{
    CheckBox5 = create<QCheckBox>("CheckBox5", QStringLiteral("Спојување на артикли !"));
    ui::onClick(CheckBox5, [this] { CheckBox5Click(); });
    Panel1 = new QGroupBox(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Edit4 = create<QLineEdit>("Edit4");
    Edit4->setReadOnly(true);
    Edit5 = create<QLineEdit>("Edit5");
    Button12 = create<QPushButton>("Button12", QStringLiteral("Смени во сите документи !!!"));
    Button13 = create<QPushButton>("Button13", QStringLiteral("!!!"));
    Button13->setToolTip(QStringLiteral("Бриши ги сите неупотребувани артикли"));
    auto digit = [this](const char* name, const char* start) {
        auto* e = create<QLineEdit>(name, QString::fromLatin1(start));
        e->setMaximumWidth(40);
        return e;
    };
    // The starting values set the price tool to go from group 1 to group 5 with 0 percent, and the
    // copy tool below from group 5 to group 1.
    Edit6 = digit("Edit6", "1");
    Edit7 = digit("Edit7", "5");
    Edit8 = digit("Edit8", "0");
    Edit8->setMaximumWidth(60);
    Button14 = create<QPushButton>("Button14", QStringLiteral("Спроведи за сите арт."));
    Edit9 = digit("Edit9", "5");
    Edit10 = digit("Edit10", "1");
    Button15 = create<QPushButton>("Button15", QStringLiteral("Спроведи за сите арт."));
    ui::Box panel = box.panel(Panel1);
    panel.row().labelled(QStringLiteral("Од шифра"), Edit4).labelled(QStringLiteral("Во шифра"), Edit5)
        .add(Button12).add(Button13).stretch();
    panel.row().labelled(QStringLiteral("Од ценовна група"), Edit6).labelled(QStringLiteral("Во ценовна група"), Edit7)
        .labelled(QStringLiteral("Зголеми цени за             %"), Edit8).add(Button14).stretch();
    panel.row().labelled(QStringLiteral("Од цени група"), Edit9).labelled(QStringLiteral("Префрли во група"), Edit10)
        .add(Button15).stretch();
    // CheckBox5Click opens both, after it has checked the permission.
    Panel1->setVisible(false);
    Button13->setVisible(false);

    Button16 = create<QPushButton>("Button16", QStringLiteral("*"));
    Button17 = create<QPushButton>("Button17", QStringLiteral("**"));
    Button18 = create<QPushButton>("Button18", QStringLiteral("!"));
    Button19 = create<QPushButton>("Button19", QStringLiteral("531"));
    Button19->setToolTip(QStringLiteral("Означи Македонски производи ако баркодот е 531###"));
    Button20 = create<QPushButton>("Button20", QStringLiteral("0123%"));
    Button20->setToolTip(QStringLiteral("Активира џокер артикли 0%, 18%, 5% и 10%"));
    Button21 = create<QPushButton>("Button21", QStringLiteral("OEM други"));
    Button22 = create<QPushButton>("Button22", QStringLiteral("suppl"));
    Button22->setToolTip(QStringLiteral("Ажурирај листа на сите добавувачи"));
    const std::pair<QPushButton*, void (Tf_parts::*)()> clicks[] = {
        {Button12, &Tf_parts::Button12Click}, {Button13, &Tf_parts::Button13Click}, {Button14, &Tf_parts::Button14Click},
        {Button15, &Tf_parts::Button15Click}, {Button16, &Tf_parts::Button16Click}, {Button17, &Tf_parts::Button17Click},
        {Button18, &Tf_parts::Button18Click}, {Button19, &Tf_parts::Button19Click}, {Button20, &Tf_parts::Button20Click},
        {Button21, &Tf_parts::Button21Click}, {Button22, &Tf_parts::Button22Click}};
    for (const auto& entry : clicks) {
        // Copied out of the table so that the lambda holds the pointer itself; the table is a
        // local that is gone when the button is clicked.
        const auto click = entry.second;
        ui::onClick(entry.first, [this, click] { (this->*click)(); });
    }
    box.row().add(CheckBox5).add(Button16).add(Button17).add(Button18).add(Button19).add(Button20).add(Button21)
        .add(Button22).stretch();

    DBGrid15 = create<ui::DBGrid>("DBGrid15");
    // Shows the OEM query of the tools object, not the one in m_items that DBGrid4 shows, though
    // both use the same columns.
    DBGrid15->setDataSource(&tools.DQoemdrugi);
    DBGrid15->addColumns(kOemColumns);
    pickList(DBGrid15, [this] { DBGrid15CellClick(); });
    DBGrid15->setVisible(false);
    box.add(DBGrid15);
}

void Tf_parts::afterTool()
{
    // Reloads the item list and the code box, because a tool may have changed many items or moved
    // the current one.
    osvezi_grupa();
    Edit1->setText(text(m_goods.Qparts, "itemno"));
}

void Tf_parts::CheckBox5Click()
{
    if (!m_shell.wholeDocument()) {
        // Without the permission the tick is put back to what it was. Signals are blocked
        // meanwhile, so that the change does not run this handler again.
        const QSignalBlocker quiet(CheckBox5);
        CheckBox5->setChecked(!CheckBox5->isChecked());
        status(QStringLiteral("Потребна е дозвола за корекција на цел документ"));
        return;
    }
    const bool open = CheckBox5->isChecked();
    Panel1->setVisible(open);
    Button13->setVisible(open);
    if (open) {
        // The current item is the one to merge away; the box is read-only and the user types the
        // target into Edit5.
        Edit4->setText(text(m_goods.Qparts, "itemno"));
        Panel1->raise();
    }
}

void Tf_parts::Button12Click()
{
    setSwitches();
    // Just one outcome goes on to the clean-up below. A bad target gives a message and leaves the
    // panel open for another try, a refusal ends quietly, and CloseForm closes the window.
    switch (tools.fold(Edit5->text())) {
    case ItemTools::Fold::CloseForm:
        close();
        return;
    case ItemTools::Fold::BadTarget:
        ui::dialogs().message(kFoldTargetText);
        return;
    case ItemTools::Fold::Refused:
        return;
    case ItemTools::Fold::Done:
        break;
    }
    Panel1->setVisible(false);
    Button13->setVisible(false);
    CheckBox5->setChecked(false);
    afterTool();
    status(kDoneText);
}

void Tf_parts::Button13Click()
{
    setSwitches();
    tools.deleteUnused();
    afterTool();
}

namespace {

// A price group box: one digit 0..5, else -1.
int priceGroup(const QLineEdit* box)
{
    const QString t = box->text().trimmed();
    // The size test comes first, so an empty box does not reach at(0). "5" gives 5 and " 3 " gives
    // 3, while "6", "12" and an empty box give -1.
    return t.size() == 1 && t.at(0) >= u'0' && t.at(0) <= u'5' ? t.at(0).unicode() - u'0' : -1;
}

const QString kPriceGroupText = QStringLiteral("Ценовната група е цифра од 0 до 5");

} // namespace

void Tf_parts::Button14Click()
{
    const int from = priceGroup(Edit6);
    const int to = priceGroup(Edit7);
    bool ok = false;
    const core::Currency percent = core::Currency::fromString(Edit8->text().trimmed(), &ok);
    // The inputs are checked before the tool is started, so a wrong group or percent changes no
    // prices. The groups are reported first, then the percent.
    if (from < 0 || to < 0) {
        ui::dialogs().message(kPriceGroupText);
        return;
    }
    if (!ok) {
        ui::dialogs().message(QStringLiteral("Процентот мора да биде број"));
        return;
    }
    setSwitches();
    tools.priceUplift(from, to, percent);
    afterTool();
}

void Tf_parts::Button15Click()
{
    const int from = priceGroup(Edit9);
    const int to = priceGroup(Edit10);
    if (from < 0 || to < 0) {
        ui::dialogs().message(kPriceGroupText);
        return;
    }
    setSwitches();
    // Copies prices between groups for the items; the order of the arguments is source, then
    // target.
    tools.priceCopy(from, to);
    afterTool();
}

void Tf_parts::Button16Click()
{
    setSwitches();
    tools.normalise();
    afterTool();
}

void Tf_parts::Button17Click()
{
    setSwitches();
    tools.rebuildSearchKeys();
    afterTool();
}

void Tf_parts::Button18Click()
{
    const QString missing = tools.tariffCheck();
    afterTool();
    // The result is kept until the display is refreshed, because the message waits for the user
    // and would otherwise sit over the old list.
    if (!missing.isEmpty())
        ui::dialogs().message(kNoTariffText);
}

void Tf_parts::Button19Click()
{
    setSwitches();
    tools.domesticRule();
    afterTool();
}

void Tf_parts::Button20Click()
{
    // The tool needs both rights, so both boxes are ticked for the user, Button1 is enabled to
    // match, and the switches are sent before the tool runs. The ticks stay on afterwards.
    CheckBox2->setChecked(true);
    CheckBox1->setChecked(true);
    Button1->setEnabled(true);
    setSwitches();
    tools.jokerItems();
    afterTool();
    if (auto* name = findChild<QWidget*>(QStringLiteral("DBEdit_opis_item")))
        name->setFocus();
}

void Tf_parts::Button21Click()
{
    // A second click hides the list without running the search again.
    if (DBGrid15->isVisible()) {
        DBGrid15->setVisible(false);
        return;
    }
    // The list appears only when the search reports a result.
    if (tools.otherOemItems())
        showList(DBGrid15, 314);
}

void Tf_parts::DBGrid15CellClick()
{
    // Read before the item is opened, for the same reason as in DBGrid3CellClick.
    const QString itemno = text(tools.Qoemdrugi, "itemno");
    DBGrid15->setVisible(false);
    m_items.openItem(itemno);
    afterItemOpened(true);
}

void Tf_parts::Button22Click()
{
    setSwitches();
    tools.supplierRebuild();
    afterTool();
}

void Tf_parts::Button23Click() { tools.exportItemList(); }

void Tf_parts::Button24Click() { tools.exportBarcodes(); }

void Tf_parts::Button25Click() { tools.exportForImport(); }

// ---------------------------------------------------------------- life cycle

void Tf_parts::FormActivate()
{
    // The switches live in m_items, outside this form, so they are set again from the boxes on
    // activation.
    setSwitches();
    Prikazi_slika();
    translate();
}

void Tf_parts::FormClose()
{
    // Without a live server nothing is closed or posted, since the post below would need the
    // connection.
    if (!m_shell.liveServer())
        return;
    m_items.Qparts_gr.close();
    m_items.Qnajpart.close();
    // Must come before PartUpdate, so that the last post runs under the ticks the user sees.
    setSwitches();
    PartUpdate();
}

} // namespace kovra::goods
