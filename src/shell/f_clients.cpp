/*
 * Edits the client register: a grid of clients beside pages of field editors, group codes, option
 * boxes and authorised persons, bound to the data sources of Dm1Clients. Static tables name the
 * columns and options; buildControls creates the widgets from them and buildLayout then places
 * them. A bound control stores its row through saveRow when it is left, while the commands that
 * set fields go through changeRow; both stop if the dataset refuses the edit. CheckBox1 gates
 * saveRow and is mirrored in the shared mozePromeni. FormShow sets registerInCharge and FormClose
 * clears it. The status icons used by the active clients window are drawn here too.
 */
#include "shell/f_clients.h"

#include "core/paths.h"
#include "core/text.h"
#include "data/fields.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "ui/layout.h"

#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

namespace kovra::shell {

// Points to the first window constructed; the destructor clears it just when it still points to
// that window.
Tf_clients* f_clients = nullptr;

namespace {

// Draws the activity mark on a transparent 32 by 32 pixmap, so no image file is needed. The
// outline is the fill colour made darker by a factor of 1.4.
QIcon circleIcon(const QColor& fill, bool tick)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.darker(140), 2));
    p.setBrush(fill);
    p.drawEllipse(QRect(4, 4, 24, 24));
    if (tick) {
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygon({QPoint(10, 16), QPoint(14, 21), QPoint(22, 11)}));
    }
    return QIcon(pm);
}

// Draws the padlock in two parts, the shackle as an arc and the body as a rounded box, red when
// closed and green when open.
QIcon padlockIcon(bool closed)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 80, 80), 3));
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree. Closed, the shackle is a half circle centred over
    // the body; open, it is moved 6 pixels to the right and 2 up and spans 150 degrees from 30.
    if (closed)
        p.drawArc(QRect(9, 3, 14, 18), 0, 180 * 16);
    else
        p.drawArc(QRect(15, 1, 14, 18), 30 * 16, 150 * 16);
    // The body is drawn after the shackle, so it lies on top where the two meet.
    p.setPen(Qt::NoPen);
    p.setBrush(closed ? QColor(200, 40, 40) : QColor(60, 150, 60));
    p.drawRoundedRect(QRect(6, 13, 20, 16), 3, 3);
    return QIcon(pm);
}

// The card colour is kept as the colour number the register always stored:
// red in the low byte, blue in the third; 0 is the default colour.
QColor storedColour(int value) { return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff); }
// The inverse of storedColour: red 200, green 40, blue 40 gives 200 + 40 * 256 + 40 * 65536 =
// 2631880. Transparency is not kept.
int colourValue(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// Identification and group columns with their captions, in page order.
struct EditColumn {
    // The column is plain ASCII and is read as Latin-1; the caption is UTF-8 and has to go through
    // fromUtf8, or the Cyrillic would be garbled.
    const char* column;
    const char* caption;
};

// buildControls makes one editor for each column. Place and caption on the page are written out in
// buildLayout, so a new column needs an entry in both.
const EditColumn kDataColumns[] = {
    {"cl_ime", "Име на клиентот"}, {"cl_mesto", "Место"}, {"cl_post", "Пошт. број"}, {"cl_adresa", "Адреса"},
    {"cl_zemja", "Земја"}, {"cl_edb", "ЕДБ"}, {"cl_mb", "МБ"}, {"opst", "Код општина"},
    {"st_ulicasif", "Шифра улица"}, {"st_dejnost", "Дејност НКД"}, {"cl_tel1", "Телефон"},
    {"cl_tel2", "Телефон контакт"}, {"tel3", "Телефон"}, {"telp", "Повикувачки"}, {"kontakt", "Сметководител"},
    {"upravitel", "Управител"}, {"embg1", "ЕМБГ"}, {"embg2", "ЕМБГ"}, {"email", "e-mail"}, {"web", "web"},
};

// This table drives the groups page as well, in this order, so a new entry appears there by
// itself. The exceptions are logo, logo3 and localpath, which buildLayout puts on the data page.
const EditColumn kGroupColumns[] = {
    {"grupaf", "Група фирми"},
    {"grupap", "Група мат."},
    {"grkplus", "Група конта+"},
    {"gr_pl", "Група плата реал."},
    {"grcl2", "Ограничена група"},
    {"vid", "Плата Вид обврз."},
    {"client2", "Врска со клиент (размена на мат. документи)"},
    {"osiguritelna", "Фирма кај која е осигуран (транспорт)"},
    {"cl_trisznak", "Трезорски знак"},
    {"cl_tristrz", "Трезорски знак"},
    {"prg_tris", "Програма"},
    {"decimali", "Децимали цена (2)"},
    {"koldecim", "Децимали количина"},
    {"presmtros", "Пресметка трансп.трош. 0"},
    {"dozvola", "Дозвола откуп"},
    {"fccode", "Код на фабрика"},
    {"fircarina", "Фирма Царина (C)"},
    {"localpath", "local path"},
    {"logo", "logo file"},
    {"logo3", "Печат и потпис"},
};

// Two semicolons separate the entries of a Qt file filter; the second entry admits any file.
const QString kPictureFilter = QStringLiteral(
    "Слики (*.gif *.png *.jpg *.jpeg *.bmp *.tif *.tiff *.ico *.emf *.wmf);;Сите (*)");

// Clicks on a label.
class LabelClick : public QObject {
public:
    // The label becomes the parent, so the filter is destroyed with it and the caller need not
    // keep the pointer.
    LabelClick(QLabel* label, std::function<void()> handler) : QObject(label), m_handler(std::move(handler))
    {
        label->installEventFilter(this);
        label->setCursor(Qt::PointingHandCursor);
    }
    // Reacts to the release of the left button. It returns false in each case, so the label still
    // receives its events.
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The event type is tested first; the cast to QMouseEvent is valid only for a mouse event.
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            ui::guard(m_handler);
        return false;
    }

private:
    std::function<void()> m_handler;
};

// Edits the current row, lets `change` set its fields and posts it; a
// refused edit (the dataset's guards) changes nothing.
bool changeRow(data::Query& q, const std::function<void(data::Query&)>& change)
{
    // The row check comes before startEdit, so an empty or closed set is not put into edit. False
    // tells the caller that nothing was posted.
    if (!data::hasRows(q) || !data::startEdit(q))
        return false;
    // The callback just sets fields; several changes made in it are stored together by the single
    // post.
    change(q);
    q.post();
    return true;
}

} // namespace

// The order is fixed: grey at 0 and the green tick at 1, because the draw handlers turn the flag
// straight into an index.
QList<QIcon> activeIcons() { return {circleIcon(QColor(170, 170, 170), false), circleIcon(QColor(40, 160, 70), true)}; }

// Open at 0 and closed at 1. The active clients window appends the activity icons after these, so
// adding a third here would shift its indexes.
QList<QIcon> lockIcons() { return {padlockIcon(false), padlockIcon(true)}; }

// The list is built on the first call and shared from then on, so references to its entries stay
// valid while the program runs.
const std::vector<ClientOption>& clientOptions()
{
    static const std::vector<ClientOption> options = [] {
        std::vector<ClientOption> o;
        // Copies the section's name into each of its options, giving one flat list. Options of a
        // section must stay next to each other, because buildLayout opens a new group box whenever
        // the name changes.
        auto section = [&o](const QString& name, std::initializer_list<std::pair<const char*, const char*>> items) {
            for (const auto& [column, caption] : items)
                o.push_back({name, QLatin1String(column), QString::fromUtf8(caption), {}});
        };
        section(QStringLiteral("Финансии"),
                {{"f_grupi", "Книг. групи"}, {"f_podgr", "Книг. подгрупи"}, {"f_devizi", "Девизни книжења"},
                 {"gk_kf", "Задолжителна фирма кај означени конта"}, {"f_javni", "Јавно претпријатие"},
                 {"f_mes", "Прикажи месец за ДДВ"}, {"f_otvoreni", "Отворени фактури (не хронолошко затв.)"},
                 {"autoarhiva", "Фин. во Архива"}, {"gkpored", "Финансии преред. ^ v"}, {"ozp", "ОЗП откуп"},
                 {"po_edinici", "Деловни единици"}, {"fl11", "Подр. фирми по број"},
                 {"fl18", "Без име на конто во налог"}, {"fl23", "Без линии во картици"}});
        section(QStringLiteral("Плати"),
                {{"rab_fir", "Вработени во Фирми"}, {"fl15", "Контирај задршка по вработен"},
                 {"gradinka", "градинка (Ф1)"}, {"cl_tris", "Трезорско плаќање"},
                 {"benzaedno", "Бен.стаж во трис заедно"}, {"plbolprom", "Рекалк после боледување"},
                 {"ds", "Државни службеници"}, {"pl_invalid", "Инвалидно друштво"}, {"advokat", "Адвокат"}});
        section(QStringLiteral("Општи поставености"),
                {{"lon", "ЛОН"}, {"kadro", "Кадровско+Архива"}, {"farhmax", "Арх. број Абсолутен"},
                 {"dataprint", "Дата и време во печ. докум."}, {"fl12", "Сними веднаш на сервер"},
                 {"nocalc", "Не рекалкулирј документи"}});
        // nocalc stands here and also under the general settings, so one column gets two check
        // boxes; buildControls gives the second its own object name.
        section(QStringLiteral("Материјално"),
                {{"mat_modeli", "Пакувања во излез"}, {"ima_sb", "Сериски број на артикал"},
                 {"sbf", "С. број во фактура"}, {"fl6", "Планска цена во излез "}, {"fl1", "Продажба на мало"},
                 {"neddv", "Не е ддв обврзник"}, {"fl2", "Сервис"}, {"fl3", "Комерцијала"},
                 {"fl4", "Земање/Давање на Реверс"}, {"fl5", "Дозволена промена само од истиот оператор"},
                 {"rezerv", "Резервирање од магацин"}, {"rediabc", "Артикли подреди по АБЦ"},
                 {"fl16", "Без лого во фактура(Мемо)"}, {"fl8", "Без налог за плаќање Физ.Л"},
                 {"suppl", "Артикли добавувачи"}, {"colorsize", "Артикли боја - величина"},
                 {"faktmag", "Посебни фактури од секој магацин"}, {"ddvplt", "ДДВ во ПЛТ за M1->P1"},
                 {"fl13", "Дата 2 во ПЛТ"}, {"fl14", "Комерцијалист во докум."}, {"nocalc", "Не рекалкулирај"},
                 {"nodoc", "Без \"Испрат...\" во фактура"}, {"fl22", "фактура број=испрат. број"}});
        section(QStringLiteral("Работни налози"),
                {{"rnal", "Работни налози"}, {"rn_pored", "Нов налог 1..N текстил"},
                 {"f_proiz", "Производство  во материј."}});
        section(QStringLiteral("Транспорт"), {{"tr_d2", "Пола признаена дневница"}});
        // activ can also be switched by a click in the client grid, in DBGrid1CellClick.
        section(QStringLiteral("Клиент"),
                {{"activ", "Активен во тековна година"}, {"maskiran", "Маскиран"}, {"superclient", "Суперклиент "},
                 {"nooper", "Без оператор во ф-ра"}, {"mzr", "MZR"}, {"cl_tex", "Текстил"}});
        for (ClientOption& opt : o) {
            if (opt.column == QLatin1String("nocalc") && opt.section == QLatin1String("Материјално"))
                opt.hint = QStringLiteral("Во материјален излез не прави внатрешни рекалкулации за поголема брзина "
                                          "на правење на документи. Ако не мора не селектирај.");
            else if (opt.column == QLatin1String("fl22"))
                opt.hint = QStringLiteral("Фактура број исто со испратница број");
        }
        return o;
    }();
    return options;
}

// ------------------------------------------------------------------ window

Tf_clients::Tf_clients(Dm1Shell& dm, Dm1Clients& clients, QWidget* parent)
    : ui::DialogForm(parent), m_dm(dm), m_clients(clients)
{
    setObjectName(QStringLiteral("f_clients"));
    setCaption(QStringLiteral("Clients"));
    // Controls come first: buildLayout looks the editors up by column and the option boxes by
    // their index.
    buildControls();
    buildLayout();
    resize(1150, 720);
    if (!f_clients)
        f_clients = this;
}

void Tf_clients::installMenuItems(TGlaven0& main)
{
    // "Табели" / "Клиенти" of the main window: administrators only.
    main.addMenuItem(main.Tabeli1, "Klienti1", QStringLiteral("Клиенти"), [this, &main] {
        // Asked at each click rather than when the item is installed, so the answer fits the user
        // of that moment.
        if (main.requireAdministrator())
            showModal();
    }, this);
}

Tf_clients::~Tf_clients()
{
    if (f_clients == this)
        f_clients = nullptr;
}

// Creates the editor for one register column, binds it and keeps it under the column's name, which
// is how buildLayout and Button1Click get it back.
ui::DBEdit* Tf_clients::addEdit(const QString& column)
{
    // The object name is built from the column, such as DBEdit_cl_ime. The temporary byte array
    // lives until the end of this statement, so the pointer is valid during the call.
    auto* e = create<ui::DBEdit>(("DBEdit_" + column.toLatin1()).constData());
    e->setDataSource(&m_clients.DQclients);
    e->setDataField(column);
    // Leaving the field stores the row, provided CheckBox1 is ticked.
    e->onExit = [this] { saveRow(); };
    m_edits.insert(column, e);
    return e;
}

void Tf_clients::buildControls()
{
    Label1 = create<QLabel>("Label1", QStringLiteral("Клиенти"));
    QFont title = Label1->font();
    title.setPointSize(title.pointSize() + 4);
    title.setBold(true);
    Label1->setFont(title);
    Label1->setToolTip(QStringLiteral("Број на нов клиент"));
    // A click on the heading opens the box for typing the number of a new client.
    new LabelClick(Label1, [this] { Label1Click(); });
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setMaximumWidth(70);
    // Hidden until Label1Click shows it; its visibility also decides whether Button1Click uses the
    // typed number.
    Edit1->setVisible(false);
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Може промени"));
    // clicked is sent for user clicks and not for setChecked, so code that ticks the box has to
    // update mozePromeni itself.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { ui::guard([this] { CheckBox1Click(); }); });
    ui::onExit(CheckBox1, [this] { saveRow(); });

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_clients.DQclients);
    DBGrid1->addColumn(QStringLiteral("client"), QStringLiteral("ИД"), 45).setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("cl_ime"), QStringLiteral("Име на клиентот"), 230);
    DBGrid1->addColumn(QStringLiteral("activ"), QStringLiteral("Актив."), 48).setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("grcl2"), QStringLiteral("Гр.2"), 45);
    DBGrid1->addColumn(QStringLiteral("neddv"), QStringLiteral("нддв"), 40).setReadOnly(true);
    DBGrid1->setImageList(activeIcons());
    // Column 2 is activ, by the order of the addColumn calls above; DBGrid1CellClick relies on the
    // same position. The transparent text colour leaves just the icon visible.
    DBGrid1->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col == 2) {
            s.image = DBGrid1->valueAt(row, QStringLiteral("activ")).toInt() == 1 ? 1 : 0;
            s.foreground = Qt::transparent;
        }
    };
    DBGrid1->onCellClick = [this](int col) { DBGrid1CellClick(col); };

    PageControl1 = create<QTabWidget>("PageControl1");
    for (const EditColumn& c : kDataColumns)
        addEdit(QLatin1String(c.column));
    for (const EditColumn& c : kGroupColumns)
        addEdit(QLatin1String(c.column));
    // Three pairs of account and bank. buildLayout composes the same names from a number, so they
    // have to run from 1 to 3.
    for (const char* c : {"cl_smetka1", "cl_dep1", "cl_smetka2", "cl_dep2", "cl_smetka3", "cl_dep3"})
        addEdit(QLatin1String(c));

    for (const ClientOption& opt : clientOptions()) {
        // Keeps object names apart when a column occurs twice: the first box is DBCheckBox_nocalc,
        // the second DBCheckBox_nocalc2. A third box for one column would repeat the second name.
        const QByteArray name = "DBCheckBox_" + opt.column.toLatin1()
                                + (m_options.contains(opt.column) ? QByteArray("2") : QByteArray());
        auto* box = create<ui::DBCheckBox>(name.constData(), opt.caption);
        box->setDataSource(&m_clients.DQclients);
        box->setDataField(opt.column);
        box->setValues(QStringLiteral("1"), QStringLiteral("0"));
        box->setToolTip(opt.hint);
        ui::onExit(box, [this] { saveRow(); });
        // The map keeps the first box of a column, while m_optionBoxes gets each box in the order
        // of clientOptions().
        if (!m_options.contains(opt.column))
            m_options.insert(opt.column, box);
        m_optionBoxes.push_back(box);
    }

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_clients.DQovlasteni);
    DBGrid2->addColumn(QStringLiteral("ovl"), QStringLiteral("#"), 35);
    DBGrid2->addColumn(QStringLiteral("imeiprezime"), QStringLiteral("Овластени лица"), 220);
    DBGrid2->addColumn(QStringLiteral("rabmesto"), QStringLiteral("Раб.место"), 160);
    DBNavigator2 = create<ui::DBNavigator>("DBNavigator2");
    DBNavigator2->setDataSource(&m_clients.DQovlasteni);
    DBNavigator2->setVisibleButtons({ui::DBNavigator::Insert, ui::DBNavigator::Delete, ui::DBNavigator::Post,
                                     ui::DBNavigator::Cancel, ui::DBNavigator::Refresh});

    // Takes a member function instead of a closure, so each button below names its handler
    // directly.
    auto button = [this](const char* name, const QString& text, void (Tf_clients::*handler)()) {
        auto* b = create<QPushButton>(name, text);
        ui::onClick(b, [this, handler] { (this->*handler)(); });
        return b;
    };
    Button1 = button("Button1", QStringLiteral("нов"), &Tf_clients::Button1Click);
    Button2 = button("Button2", QStringLiteral("En>Mak"), &Tf_clients::Button2Click);
    Button2->setToolTip(QStringLiteral("Конверзија во Македонска подршка"));
    Button3 = button("Button3", QStringLiteral("*"), &Tf_clients::Button3Click);
    Button3->setMaximumWidth(30);
    Button4 = button("Button4", QStringLiteral("Основна боја"), &Tf_clients::Button4Click);
    Button5 = button("Button5", QStringLiteral("Смени боја"), &Tf_clients::Button5Click);
    Button6 = button("Button6", QStringLiteral("415х90"), &Tf_clients::Button6Click);
    Button7 = button("Button7", QStringLiteral("Export csv"), &Tf_clients::Button7Click);
    Button7->setToolTip(QStringLiteral("Во C:\\Temp"));
    Button8 = create<QPushButton>("Button8", QStringLiteral("Податоци за Извозна фактура"));
    // Stays hidden until setExportInvoiceWindow supplies something to open.
    Button8->setVisible(false);
    ui::onClick(Button8, [this] {
        // The function is looked up at click time, because it is set after this connection is
        // made.
        if (m_exportInvoice)
            m_exportInvoice();
    });
    Shape1 = create<QFrame>("Shape1");
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setFixedSize(40, 22);
    // Without this the frame would not paint its background, and showColour, which changes just
    // the palette, would have no visible effect.
    Shape1->setAutoFillBackground(true);
    // The swatch follows a move to another client, a change in the row and a reopening of the
    // register. With this window as context the connections end when it is destroyed, even if the
    // data module lives on.
    connect(&m_clients.DQclients, &data::DataSource::currentChanged, this, [this] { showColour(); });
    connect(&m_clients.DQclients, &data::DataSource::rowChanged, this, [this] { showColour(); });
    connect(&m_clients.DQclients, &data::DataSource::opened, this, [this] { showColour(); });
}

void Tf_clients::buildLayout()
{
    ui::Box form = ui::Box::vertical(this);
    form.row().add(Label1).add(Edit1).spacing(16).add(CheckBox1).stretch().add(Button1).add(Button7);
    ui::Box body = form.row(1);
    ui::Box left = body.column(2);
    left.add(DBGrid1, 1);
    left.row().add(Button3).add(Button2).stretch();
    body.add(PageControl1, 3);

    auto* dataPage = new QWidget;
    ui::Box data = ui::Box::page(PageControl1, dataPage, QStringLiteral("Податоци"));
    ui::Fields f = data.fields();
    f.add(QStringLiteral("Име на клиентот"), edit(QStringLiteral("cl_ime")));
    f.add(QStringLiteral("Адреса"), edit(QStringLiteral("cl_adresa")));
    f.add(QStringLiteral("Место"), {edit(QStringLiteral("cl_mesto")), new QLabel(QStringLiteral("Пошт. број")),
                                    edit(QStringLiteral("cl_post"))});
    f.add(QStringLiteral("Земја"), edit(QStringLiteral("cl_zemja")));
    f.add(QStringLiteral("ЕДБ"), {edit(QStringLiteral("cl_edb")), new QLabel(QStringLiteral("МБ")),
                                  edit(QStringLiteral("cl_mb"))});
    // Picks up the pairs made in buildControls: cl_smetka1 with cl_dep1, up to cl_smetka3 with
    // cl_dep3.
    for (int i = 1; i <= 3; ++i)
        f.add(QStringLiteral("Сметка - деп."), {edit(QStringLiteral("cl_smetka%1").arg(i)),
                                                 edit(QStringLiteral("cl_dep%1").arg(i))});
    f.add(QStringLiteral("Телефон"), {edit(QStringLiteral("cl_tel1")), edit(QStringLiteral("tel3"))});
    f.add(QStringLiteral("Телефон контакт"), {edit(QStringLiteral("cl_tel2")), new QLabel(QStringLiteral("Повикувачки")),
                                             edit(QStringLiteral("telp"))});
    f.add(QStringLiteral("Управител"), {edit(QStringLiteral("upravitel")), new QLabel(QStringLiteral("ЕМБГ")),
                                        edit(QStringLiteral("embg2"))});
    f.add(QStringLiteral("Сметководител"), {edit(QStringLiteral("kontakt")), new QLabel(QStringLiteral("ЕМБГ")),
                                            edit(QStringLiteral("embg1"))});
    f.add(QStringLiteral("e-mail"), {edit(QStringLiteral("email")), new QLabel(QStringLiteral("web")),
                                     edit(QStringLiteral("web"))});
    f.add(QStringLiteral("Код општина"), {edit(QStringLiteral("opst")), new QLabel(QStringLiteral("Шифра улица")),
                                          edit(QStringLiteral("st_ulicasif")), new QLabel(QStringLiteral("Дејност НКД")),
                                          edit(QStringLiteral("st_dejnost"))});
    f.add(QStringLiteral("Боја"), {Shape1, Button4, Button5});
    f.add(QStringLiteral("logo file"), {edit(QStringLiteral("logo")), Button6});
    f.add(QStringLiteral("Печат и потпис"), edit(QStringLiteral("logo3")));
    f.add(QStringLiteral("local path"), edit(QStringLiteral("localpath")));
    data.row().add(Button8).stretch();
    data.stretch();

    auto* groupPage = new QWidget;
    ui::Box groups = ui::Box::page(PageControl1, groupPage, QStringLiteral("Групи"));
    ui::Fields g = groups.fields();
    for (const EditColumn& c : kGroupColumns) {
        const QString column = QLatin1String(c.column);
        // These three already stand on the data page. A widget has one place, so adding it again
        // would take it away from there.
        if (column != QLatin1String("logo") && column != QLatin1String("logo3") && column != QLatin1String("localpath"))
            g.add(QString::fromUtf8(c.caption), edit(column));
    }
    groups.stretch();

    // The settings box: one framed group per section, in two columns that
    // grow downwards (the page scrolls).
    auto* settings = new QWidget;
    auto* columnsLayout = new QHBoxLayout(settings);
    QVBoxLayout* columns[2] = {new QVBoxLayout, new QVBoxLayout};
    // Estimated heights of the two columns, counted in rows rather than pixels.
    int heights[2] = {0, 0};
    QString current;
    QVBoxLayout* sectionLayout = nullptr;
    int sectionNo = 0;
    for (size_t i = 0; i < clientOptions().size(); ++i) {
        const ClientOption& opt = clientOptions()[i];
        // A change of section name starts a new group box; the options that follow go into it
        // until the next change.
        if (opt.section != current) {
            current = opt.section;
            auto* box = new QGroupBox(current, settings);
            box->setObjectName(QStringLiteral("GroupBox%1").arg(++sectionNo));
            sectionLayout = new QVBoxLayout(box);
            sectionLayout->setSpacing(2);
            int count = 0;
            // The whole section is counted beforehand, because the box must go to a column before
            // its options are added.
            for (const ClientOption& o : clientOptions())
                count += o.section == current;
            // The box goes to the shorter column, or to the left one on a tie. The first section
            // has 14 options and makes the left 16 high; the next, with 9 and 6, go right for 11
            // and then 19; the goods section with 23 then goes left, making it 41.
            const int col = heights[1] < heights[0] ? 1 : 0;
            columns[col]->addWidget(box);
            // The 2 extra rows allow for the frame and title of the box.
            heights[col] += count + 2;
        }
        // The option and its box share the index i, which holds because buildControls walked the
        // same list in the same order.
        sectionLayout->addWidget(m_optionBoxes[i]);
    }
    for (QVBoxLayout* c : columns) {
        // The stretch takes up the spare height at the bottom, so the boxes stay at the top of the
        // shorter column.
        c->addStretch(1);
        columnsLayout->addLayout(c);
    }
    auto* scroll = new QScrollArea;
    // The content is resized to the width of the view, so scrolling is vertical alone.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(settings);
    scroll->setWidgetResizable(true);
    auto* settingsPage = new QWidget;
    ui::Box::page(PageControl1, settingsPage, QStringLiteral("Поставености")).add(scroll, 1);

    auto* personsPage = new QWidget;
    ui::Box persons = ui::Box::page(PageControl1, personsPage, QStringLiteral("Овластени лица"));
    persons.add(DBNavigator2);
    persons.add(DBGrid2, 1);
}

void Tf_clients::setExportInvoiceWindow(std::function<void()> show)
{
    m_exportInvoice = std::move(show);
    // Tests the member, since the parameter has been moved from. Passing an empty function hides
    // the button again.
    Button8->setVisible(bool(m_exportInvoice));
}

QString Tf_clients::exportPath() { return core::paths::tempFile(QStringLiteral("Clienti.csv")); }

void Tf_clients::showColour()
{
    const int value = m_clients.clientFlag(QStringLiteral("pozadina"));
    QPalette pal = Shape1->palette();
    // For 0 the colour comes from the window's own palette and not from the swatch, whose palette
    // may still hold the colour of the client shown before.
    pal.setColor(QPalette::Window, value == 0 ? palette().color(QPalette::Window) : storedColour(value));
    Shape1->setPalette(pal);
}

// ---------------------------------------------------------------- handlers

void Tf_clients::FormShow()
{
    m_clients.kadesum = 2;
    m_clients.registerInCharge = true;
    // The box keeps its tick between showings, so the shared flag is set again from it; this
    // happens before registerOpening is called.
    m_clients.mozePromeni = CheckBox1->isChecked();
    // The authorised persons are opened here just when the register itself is open and they are
    // not open yet.
    if (!m_clients.Qovlasteni.isActive() && m_clients.Qclients.isActive())
        m_clients.Qovlasteni.open();
    m_clients.registerOpening();
    translate();
    showColour();
}

void Tf_clients::FormClose()
{
    data::Query& q = m_clients.Qclients;
    // Going back to the session's client needs a connection, a register with rows and an open
    // Qcomp. When one is lacking that step is skipped, but registerInCharge is still cleared
    // below.
    if (Glaven0 && Glaven0->aktuelnakonekcija && q.isActive() && !q.isEmpty() && m_dm.Qcomp.isActive()) {
        // An open edit is settled only while changes are allowed.
        if (CheckBox1->isChecked())
            q.checkBrowseMode();
        Glaven0->returnToSessionClient(m_clients);
    }
    m_clients.registerInCharge = false;
}

void Tf_clients::saveRow()
{
    // Each editor and option box calls this when it is left, so merely moving through the fields
    // with the box unticked does not touch the row.
    if (!CheckBox1->isChecked())
        return;
    data::Query& q = m_clients.Qclients;
    // The row is posted as soon as a control is left, without waiting for a move to another
    // client.
    if (data::hasRows(q) && data::startEdit(q))
        q.post();
}

void Tf_clients::CheckBox1Click()
{
    m_clients.mozePromeni = CheckBox1->isChecked();
}

void Tf_clients::Label1Click()
{
    Edit1->setVisible(!Edit1->isVisible());
    // The client number in the grid can be edited just while the box is shown. isVisible is false
    // while the window itself is hidden, so then the column stays read-only.
    DBGrid1->column(0).setReadOnly(!Edit1->isVisible());
    DBGrid1->columnsChanged();
}

void Tf_clients::Button1Click()
{
    // setChecked does not send clicked, so CheckBox1Click does not run and the shared flag is set
    // on the next line.
    CheckBox1->setChecked(true);
    m_clients.mozePromeni = true;
    // Read before the box is hidden, because visibility decides whether the text counts. With the
    // box hidden an empty string is passed on.
    const QString typed = Edit1->isVisible() ? Edit1->text() : QString();
    Edit1->setVisible(false);
    DBGrid1->column(0).setReadOnly(true);
    DBGrid1->columnsChanged();
    // Without a main window there are no rights to ask, and the answer is false.
    const bool mayChangeGoods = Glaven0 && Glaven0->prava.mayChange(QStringLiteral("f02"));
    if (!m_clients.novKlient(typed, mayChangeGoods))
        return;
    // Cleared after success alone; when no client was made, the typed number is still there the
    // next time the box is shown.
    Edit1->clear();
    if (ui::DBEdit* name = edit(QStringLiteral("cl_ime")); name && isVisible()) {
        // cl_ime is on the first page, so that page is brought forward before the field gets the
        // focus.
        PageControl1->setCurrentIndex(0);
        name->setFocus();
    }
}

void Tf_clients::Button2Click()
{
    // The six columns are converted within one edit and stored by one post; if the edit is
    // refused, none of them changes.
    changeRow(m_clients.Qclients, [](data::Query& q) {
        for (const char* column : {"cl_ime", "cl_mesto", "cl_adresa", "cl_zemja", "cl_dep1", "cl_dep2"}) {
            data::Field* f = q.fieldByName(QLatin1String(column));
            f->setAsString(core::en_mb(f->asString()));
        }
    });
}

void Tf_clients::Button3Click() { m_clients.rebuildSearchNames(); }

void Tf_clients::setColour(int colour)
{
    // The swatch is redrawn just after a successful post, so it does not show a colour that was
    // not stored.
    if (changeRow(m_clients.Qclients,
                  [colour](data::Query& q) { q.fieldByName(QStringLiteral("pozadina"))->setAsInteger(colour); }))
        showColour();
}

void Tf_clients::Button4Click() { setColour(0); }

void Tf_clients::Button5Click()
{
    // A client with the default colour starts the dialog at white, since 0 read as a colour would
    // be black.
    const int value = m_clients.clientFlag(QStringLiteral("pozadina"));
    const std::optional<QColor> chosen =
        ui::dialogs().color(value == 0 ? QColor(Qt::white) : storedColour(value), QStringLiteral("Смени боја"));
    // Empty when the dialog was cancelled; the stored colour then stays.
    if (chosen)
        setColour(colourValue(*chosen));
}

void Tf_clients::Button6Click()
{
    data::Query& q = m_clients.Qclients;
    // Checked before the dialog opens, so the user is not asked for a file that could not be
    // stored.
    if (!q.isActive() || q.isEmpty())
        return;
    const QString current = q.fieldByName(QStringLiteral("logo"))->asString();
    // The dialog starts in the folder of the present logo: /slike/znak.png gives /slike. Without a
    // logo the folder is left empty.
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    const QString path = ui::dialogs().openFile(QStringLiteral("logo file"), folder, kPictureFilter);
    // Stores the path alone; the picture is not copied. The lambda may hold path by reference
    // because changeRow calls it before returning.
    if (!path.isEmpty())
        changeRow(q, [&path](data::Query& row) { row.fieldByName(QStringLiteral("logo"))->setAsString(path); });
}

void Tf_clients::Button7Click()
{
    data::Query& q = m_clients.Qclients;
    if (!q.isActive())
        return;
    // An edit still open is settled before the rows are written to the file.
    q.checkBrowseMode();
    exportClientsCsv(q, exportPath());
}

void Tf_clients::DBGrid1CellClick(int col)
{
    if (col != 2)
        return;
    // Switches activ of the current client: 1 becomes 0 and any other number becomes 1. It does
    // not look at CheckBox1; whether the edit is allowed is left to the dataset.
    const bool changed = changeRow(m_clients.Qclients, [](data::Query& q) {
        data::Field* activ = q.fieldByName(QStringLiteral("activ"));
        activ->setAsInteger(activ->asInteger() == 1 ? 0 : 1);
    });
    // The selection moves on to the grcl2 column only after a stored change; a refused click
    // leaves it where it was.
    if (changed)
        DBGrid1->setSelectedColumn(3);
}

} // namespace kovra::shell
