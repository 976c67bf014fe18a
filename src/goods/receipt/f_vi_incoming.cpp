// The incoming page "Влез" of the material-records window: the warehouse
// and kind choosers, the document list, the header boxes, the lines grid,
// the sub-tabs with the document totals and the supplier's purchases, and
// the timers that price the lines again after the header's VAT switch or
// discount changed.

#include "goods/f_vi.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/items/dm1_items.h"
#include "goods/items/f_parts.h"
#include "goods/registers/choicelists.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/f_firmi.h"
#include "ledger/masters/lookups.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <tuple>

namespace kovra::goods {

namespace {

using data::F;
using data::text;


// Columns of the lines grid the window's rules name.
constexpr int kSearchColumn = 0;
// The index counts from zero in kLineColumns, where entry 0 is "baraj" and entry 1 is "itemno". A
// column inserted or moved there shifts these constants and the bare numbers used for columns in
// buildIncoming.
constexpr int kItemColumn = 1;
// Entry 16 of kLineColumns is "ddvp". DBGrid6DrawCell compares a painted cell's column with this
// number, so the two have to stay in step.
constexpr int kVatColumn = 16;
// Sub-tabs of PageControl2 the lines grid brings forward.
constexpr int kSerialsTab = 5;
// The index in subTabs of "Бои и велич.". Both the tab-change handler and scannedColourSize rely
// on it.
constexpr int kColourSizeTab = 9;
constexpr int kTenderTab = 12;
// A line whose stored values miss their rules in more places is drawn on yellow.
constexpr int kMismatchShown = 5;

// The lines grid's columns; the line rules read the selected column by
// these indices.
const ui::ColumnSpec kLineColumns[32] = {
    {"baraj", "Барај", 70},           {"itemno", "Артикал", 90},       {"opis_item", "Опис", 220},
    {"opis", "Дополнителен опис", 160}, {"pack_num", "Пакување", 60}, {"lot", "Лот / ECD", 80},
    {"icolor", "Боја", 40},           {"opis_color", "Опис на боја", 80}, {"isize", "Величина", 50},
    {"kol0", "Количина", 70},         {"em", "ЕМ", 35},                {"cena0", "Цена", 75},
    {"rabatp", "Рабат %", 50},        {"cena01", "Цена без ддв", 92},   {"iznos01", "Изн.без ддв", 90},
    {"rabatp2", "Рабат2 %", 50},      {"ddvp", "ддв%", 52},             {"cena02", "Цена со ДДВ", 90},
    {"iznos02", "Износ со ДДВ", 100},  {"staracena", "Стара цена", 75},  {"cena3", "Малопр. цена", 80},
    {"poz1", "Поз. 1", 50},           {"poz2", "Поз. 2", 50},           {"iznos3", "Малопр. износ", 90},
    {"itemno2", "Артикал 2", 80},     {"verz", "Верзија", 50},          {"fa", "Ф/А", 50},
    {"model2", "Модел", 60},          {"ec", "ЕЦД", 60},                {"rok_traenje", "Рок", 75},
    {"nabcena", "Наб. цена", 75},     {"prazlika", "Разлика", 75},
};

} // namespace

// Creates the page's controls, ties them to the DM1 queries, subscribes to the goods and shell
// signals and lays the page out at the end. TabSheet2 has to exist beforehand. Edit1, DBEdit1,
// CheckBox2, CheckBox3, Button1 and Shape4 are placed in the layout but not created in this
// method's own body, so they must exist by then.
void Tf_vi::buildIncoming()
{
    // Warehouse and kind choosers.
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_goods.DQMag_vl);
    DBGrid1->addColumn(QStringLiteral("mag"), QStringLiteral("Маг."), 45);
    DBGrid1->addColumn(QStringLiteral("mag_opis"), QStringLiteral("Магацин"), 180);
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_goods.DQdok_vl);
    DBGrid2->addColumn(QStringLiteral("dok"), QStringLiteral("Док."), 45);
    DBGrid2->addColumn(QStringLiteral("dok_opis"), QStringLiteral("Документ"), 180);
    DBGrid2->addColumn(QStringLiteral("kolku"), QStringLiteral("Бр."), 40);
    for (ui::DBGrid* g : {DBGrid1, DBGrid2}) {
        // The callback reads CheckBox1 through `this` at the moment it is called, because the box
        // is created only after this loop. It must not be called before that.
        setUpChoiceList(g, g == DBGrid1, [this] { return CheckBox1->isChecked(); }, m_goods.QList_vl);
        g->setFixedWidth(290);
    }
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Проширување на избор на магацин и документ"));
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { ui::guard([this] { postavi_vlez_magdok(); }); });
    BitBtn1 = create<QPushButton>("BitBtn1", QStringLiteral("Листа на сите документи"));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn1Click(); }); });

    // The document list.
    DBGrid5 = create<ui::DBGrid>("DBGrid5");
    DBGrid5->setDataSource(&m_goods.DQList_vl);
    DBGrid5->setReadOnly(true);
    DBGrid5->addColumns({{"broj", "Број", 50}, {"data", "Дата", 75}, {"nalog", "Налог", 70},
                         {"firma", "Фирма", 50}, {"fir_ime", "Добавувач", 130},
                         {"faktura", "Фактура", 110}, {"dolguva_m1", "Наб. вредност", 90},
                         {"pobaruva_f", "Побарува", 90}, {"orderno", "Р. налог", 70},
                         {"arhivskibroj", "Арх.", 45}, {"NPLT", "ПЛТ", 45},
                         {"datafak", "Дати на фактури", 100}, {"user_id", "Опер.", 45}});
    // Picking a document closes the list and moves the firm to that of the picked row. The active
    // and empty tests come first because the firm number is read from the current row, which an
    // empty list does not have.
    DBGrid5->onCellClick = [this](int) {
        DBGrid5->hide();
        if (m_goods.QList_vl.isActive() && !m_goods.QList_vl.isEmpty())
            postavi_firma(m_goods.QList_vl.fieldByName(QStringLiteral("firma"))->asInteger());
    };
    DBGrid5->hide();
    DBNavigator1 = create<ui::DBNavigator>("DBNavigator1");
    DBNavigator1->setDataSource(&m_goods.DQList_vl);
    // The navigator offers movement alone. New and deleted documents go through NovDok1Click and
    // BrisiDok1Click, which have conditions of their own.
    DBNavigator1->setVisibleButtons({ui::DBNavigator::First, ui::DBNavigator::Prior, ui::DBNavigator::Next,
                                     ui::DBNavigator::Last});
    Edit16 = create<QLineEdit>("Edit16");
    Edit16->setPlaceholderText(QStringLiteral("Барај документ"));
    Edit16->setMaximumWidth(120);
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    // The search result is a child of the tab but gets no place in the layout, so it floats over
    // the page. Edit16Exit gives it its position and raises it; a cell click picks a document and
    // a title click closes it without a pick. DBGrid73 and DBGrid138 float in the same way.
    DBGrid4->setParent(TabSheet2);
    DBGrid4->setDataSource(&m_goods.DQnajdok);
    DBGrid4->setReadOnly(true);
    DBGrid4->addColumns({{"broj", "Број", 50}, {"data", "Дата", 75}, {"nalog", "Налог", 70}, {"fir_ime", "Фирма", 180},
                         {"faktura", "Фактура", 110}, {"orderno", "Р. налог", 80}, {"pobaruva_f", "Побарува", 90}});
    DBGrid4->onCellClick = [this](int) { DBGrid4CellClick(); };
    DBGrid4->onTitleClick = [this](int) { DBGrid4->hide(); };
    DBGrid4->hide();
    ui::onExit(Edit16, [this] { Edit16Exit(); });

    // Header boxes: each applies the header when left.
    auto box = [this](ui::DBEdit*& e, const char* name, const char* field, int width) {
        e = create<ui::DBEdit>(name);
        e->setDataSource(&m_goods.DQvlez1);
        e->setDataField(QLatin1String(field));
        e->setMaximumWidth(width);
        e->onExit = [this] { Qvlapdate(); };
    };
    box(DBEdit2, "DBEdit2", "firma", 60);
    box(DBEdit4, "DBEdit4", "faktura", 130);
    box(DBEdit5, "DBEdit5", "dfak", 95);
    box(DBEdit3, "DBEdit3", "dval", 40);
    box(DBEdit6, "DBEdit6", "nalog", 80);
    box(DBEdit7, "DBEdit7", "NPLT", 50);
    box(DBEdit8, "DBEdit8", "orderno", 90);
    box(DBEdit20, "DBEdit20", "grabat", 50);
    box(DBEdit67, "DBEdit67", "konto5", 70);
    box(DBEdit9, "DBEdit9", "datafak", 140);
    ui::fitText(DBEdit5, QStringLiteral("31.12.2026"));
    // Replaces the handler box() has just set, so leaving the account box looks the account up
    // instead of calling Qvlapdate directly. This line has to stay after the box() call for
    // DBEdit67.
    DBEdit67->onExit = [this] { DBEdit67Exit(); };
    // A posted document still takes a voucher number through this box.
    DBEdit6->onEnter = [this] { m_goods.doz1 = true; };
    DBText8 = create<ui::DBText>("DBText8");
    DBText8->setDataSource(&m_goods.DQvlez1);
    DBText8->setDataField(QStringLiteral("fir_ime"));
    DBText8->setMinimumWidth(180);
    DBText9 = create<ui::DBText>("DBText9");
    DBText9->setDataSource(&m_goods.DQvlez1);
    DBText9->setDataField(QStringLiteral("valuta2"));
    Edit2 = create<QLineEdit>("Edit2");
    Edit2->setPlaceholderText(QStringLiteral("Барај фирма"));
    Edit2->setMaximumWidth(110);
    ui::onExit(Edit2, [this] { Edit2Exit(); });
    for (QLineEdit* e : {Edit2, Edit16})
        e->installEventFilter(this);
    auto check = [this](ui::DBCheckBox*& c, const char* name, const char* caption, const char* field) {
        c = create<ui::DBCheckBox>(name, QString::fromUtf8(caption));
        c->setDataSource(&m_goods.DQvlez1);
        c->setDataField(QLatin1String(field));
        c->setValues(QStringLiteral("1"), QStringLiteral("0"));
        c->onClick = [this] { Qvlapdate(); };
    };
    check(DBCheckBox1, "DBCheckBox1", "Во гот", "vogotovo");
    check(DBCheckBox2, "DBCheckBox2", "Прив.", "plice");
    check(DBCheckBox3, "DBCheckBox3", "Опис+", "imaopis");
    check(DBCheckBox9, "DBCheckBox9", "Рабат", "imarabat");
    check(DBCheckBox24, "DBCheckBox24", "За преработка", "prerabotka");
    check(DBCheckBox28, "DBCheckBox28", "Чл.32 ", "fl2");
    // "Рабат" re-applies the kind view; the header is applied with the next
    // scroll or close.
    DBCheckBox9->onClick = [this] { m_goods.vidlivost3(); };

    // The lines.
    DBGrid6 = create<ui::DBGrid>("DBGrid6");
    DBGrid6->setDataSource(&m_goods.DQvlez2);
    DBGrid6->addColumns(kLineColumns);
    // These are icolor, opis_color, isize and iznos3. They are hidden rather than left out so that
    // the indices after them hold: without the first three, ddvp would move from 16 to 13 and the
    // VAT check would paint the wrong column.
    for (int never : {6, 7, 8, 23})
        DBGrid6->column(never).setVisible(false);
    DBGrid6->columnsChanged();
    // A line's price rules answer to the column the operator is in.
    DBGrid6->onColEnter = [this] {
        // With column 9 selected, for example, the field is kol0, the same one carryIncomingLines
        // names through FieldSelection when it enters a quantity with no grid involved.
        data::setSelectedField(m_goods.Qvlez2, DBGrid6->column(DBGrid6->selectedColumn()).field);
    };

    // Sub-tabs under the lines.
    PageControl2 = create<QTabWidget>("PageControl2");
    // The order gives the pages their numbers. Pages 0, 6 and 7 are filled below by index, and the
    // constants at the top name 5, 9 and 12. A new caption belongs at the end unless all of those
    // are changed with it.
    const char* subTabs[] = {"Збирни вредности", "Производство", "Корекција на цени", "Увоз", "Книжење",
                             "Сериски бр.", "Превземи", "Линкови", "Документи", "Бои и велич.", "Декларации",
                             "Збирна фактура", "Тендер", "Откуп"};
    std::vector<QWidget*> pages;
    for (const char* caption : subTabs) {
        pages.push_back(new QWidget(PageControl2));
        PageControl2->addTab(pages.back(), QString::fromUtf8(caption));
    }
    PageControl2->setMaximumHeight(170);

    // "Збирни вредности": the header's totals.
    auto* grid = new QGridLayout(pages[0]);
    grid->setContentsMargins(6, 4, 6, 4);
    // The total boxes are named by counting up in the order of the calls: osn1 becomes DBText20,
    // osn0 DBText29 and iznosdev DBText43. A total added in the middle renames all that follow it.
    int serial = 20;
    auto total = [&](int row, int col, const char* field) {
        auto* t = create<ui::DBText>(QStringLiteral("DBText%1").arg(serial++).toLatin1().constData());
        t->setDataSource(&m_goods.DQvlez1);
        t->setDataField(QLatin1String(field));
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setMinimumWidth(85);
        t->setFrameShape(QFrame::StyledPanel);
        grid->addWidget(t, row, col);
    };
    auto caption = [&](int row, int col, const QString& text) { grid->addWidget(new QLabel(text, pages[0]), row, col); };
    caption(0, 1, QStringLiteral("Основица"));
    caption(0, 2, QStringLiteral("ДДВ"));
    caption(0, 3, QStringLiteral("Вкупно"));
    // The digit in a field name is not the row number: "Тарифа 3" reads osn5, ddv5 and vkup5,
    // while vkup3 is the overall total shown in the row below.
    const std::tuple<const char*, const char*, const char*, const char*> rates[] = {
        {"Тарифа 1", "osn1", "ddv1", "vkup1"}, {"Тарифа 2", "osn2", "ddv2", "vkup2"}, {"Тарифа 3", "osn5", "ddv5", "vkup5"}};
    int row = 1;
    for (auto [name, osn, ddv, vkup] : rates) {
        caption(row, 0, QString::fromUtf8(name));
        total(row, 1, osn);
        total(row, 2, ddv);
        total(row, 3, vkup);
        ++row;
    }
    // The loop leaves row at 4, the first free row under the three rates, so another rate in the
    // table pushes this line down by itself.
    caption(row, 0, QStringLiteral("Ослободено"));
    total(row, 1, "osn0");
    caption(row, 2, QStringLiteral("Вкупно"));
    total(row, 3, "vkup3");
    caption(0, 5, QStringLiteral("Продавница"));
    caption(0, 6, QStringLiteral("Малопродажна"));
    caption(0, 7, QStringLiteral("ДДВ"));
    // A null third entry means the rate has no VAT box, and its cell in column 7 stays empty. As
    // in the table above, the label "3" goes with the fields ending in 05.
    const std::tuple<const char*, const char*, const char*> shop[] = {
        {"0", "vkup00", nullptr}, {"1", "vkup01", "ddv01"}, {"2", "vkup02", "ddv02"}, {"3", "vkup05", "ddv05"}};
    // The shop block starts again at row 1 because it stands beside the first block, in columns 5
    // to 7, not beneath it.
    row = 1;
    for (auto [name, value, vat] : shop) {
        caption(row, 5, QStringLiteral("Тарифа ") + QLatin1String(name));
        total(row, 6, value);
        if (vat)
            total(row, 7, vat);
        ++row;
    }
    caption(0, 9, QStringLiteral("Наб. вредност"));
    total(0, 10, "dolguva_m1");
    caption(1, 9, QStringLiteral("Побарува"));
    total(1, 10, "pobaruva_f");
    caption(2, 9, QStringLiteral("усл."));
    total(2, 10, "pusluga");
    caption(3, 9, QStringLiteral("6690"));
    total(3, 10, "v6690");
    caption(4, 9, QStringLiteral("чл.32"));
    total(4, 10, "prenddv");
    caption(0, 11, QStringLiteral("Девизи"));
    total(0, 12, "iznosdev");
    auto image = [&](QLabel*& target, const char* name, const char* text, const char* hint, bool lastYear) {
        // The click handler takes lastYear by value, since it runs long after this lambda's
        // arguments are gone. The new label is also stored through target, so the member is set
        // before the label goes into the grid.
        target = ui::asCommand(create<ui::ClickLabel>(name, QString::fromUtf8(text)), QString::fromUtf8(hint),
                               [this, lastYear] { lastYear ? Image19Click() : Image13Click(); });
        return target;
    };
    grid->addWidget(image(Image13, "Image13", "Набавки", "Прикажи ги сите набавки од тој добавувач", false), 2, 12);
    grid->addWidget(image(Image19, "Image19", "Набавки лани",
                          "Прикажи ги сите набавки од тој добавувач од минатата година", true),
                    3, 12);
    // Column 13 holds nothing and takes the spare width, which keeps the totals together on the
    // left when the window is widened.
    grid->setColumnStretch(13, 1);

    // "Превземи": the list's number; paste takes amounts with VAT from an
    // outgoing document.
    Edit32 = create<QLineEdit>("Edit32");
    Edit32->setMaximumWidth(80);
    CheckBox88 = create<QCheckBox>("CheckBox88", QStringLiteral("од излезен документ"));
    CheckBox88->setToolTip(QStringLiteral("Овозможува превземање од излезен документ"));
    Button235 = create<QPushButton>("Button235", QStringLiteral("Баркод скенер"));
    ui::onClick(Button235, [this] { Button235Click(); });
    buildTakeover(pages[6]);
    buildLinks(pages[7]);

    // Sub-tab navigation: the first, the last visible.
    ButtonPrv = create<QPushButton>("ButtonPrv", QStringLiteral("<"));
    ButtonPosl = create<QPushButton>("ButtonPosl", QStringLiteral(">"));
    for (QPushButton* b : {ButtonPrv, ButtonPosl})
        b->setMaximumWidth(24);
    ui::onClick(ButtonPrv, [this] { PageControl2->setCurrentIndex(0); });
    ui::onClick(ButtonPosl, [this] {
        // Tabs can be hidden, so the last index is not always one that can be shown. The search
        // runs from the end: with 14 tabs it tries 13 first, and if that one is hidden it goes on
        // to 12.
        for (int i = PageControl2->count() - 1; i >= 0; --i)
            if (PageControl2->isTabVisible(i)) {
                PageControl2->setCurrentIndex(i);
                return;
            }
    });
    // Showing "Бои и велич." sets up the current line's matrix.
    connect(PageControl2, &QTabWidget::currentChanged, this, [this](int index) {
        // The callback is tested before use because it may not have been assigned, and calling an
        // empty one would fail. Other tabs need no setup here.
        if (index == kColourSizeTab && m_goods.colorSizeShown)
            ui::guard(m_goods.colorSizeShown);
    });

    // The supplier's purchases, over the page.
    DBGrid73 = create<ui::DBGrid>("DBGrid73");
    DBGrid73->setParent(TabSheet2);
    DBGrid73->setDataSource(&m_goods.DQmat_vi);
    DBGrid73->setReadOnly(true);
    DBGrid73->addColumns({{"broj", "Број", 45}, {"data", "Дата", 75}, {"faktura", "Фактура", 90},
                          {"pobaruva_f", "Побарува", 80}, {"dolguva_f", "Должи", 70}, {"dok_opis", "Документ", 100},
                          {"itemno", "Артикал", 80}, {"opis_item", "Опис", 160}, {"em", "ЕМ", 35},
                          {"kol0", "Количина", 60}, {"cena01", "Цена без ддв", 75}, {"iznos01", "Изн.без ддв", 80},
                          {"cena02", "Цена со ддв", 75}, {"iznos02", "Изн.со ддв", 80}, {"mag", "Маг.", 40},
                          {"opis", "Опис", 100}});
    DBGrid73->onCellClick = [this](int) { DBGrid73CellClick(); };
    DBGrid73->onTitleClick = [this](int) { DBGrid73->hide(); };
    DBGrid73->hide();

    Timer8 = create<QTimer>("Timer8");
    Timer9 = create<QTimer>("Timer9");
    for (QTimer* t : {Timer8, Timer9}) {
        // A one-shot second of waiting. Calling start() on a running timer begins the second
        // again, so several changes in quick succession lead to one new pricing, a second after
        // the last of them.
        t->setInterval(1000);
        t->setSingleShot(true);
    }
    connect(Timer8, &QTimer::timeout, this, [this] { ui::guard([this] { Timer8Timer(); }); });
    connect(Timer9, &QTimer::timeout, this, [this] { ui::guard([this] { Timer9Timer(); }); });
    // The subscriptions below belong to the goods and shell objects, not to this window, so a
    // signal may arrive after the window is gone. The QPointer turns null at that point and the
    // handlers return. The connect() calls need no such test, as Qt drops them together with their
    // context object.
    QPointer<Tf_vi> self(this);
    m_goods.pricesToRecalc.subscribe([self] {
        if (self)
            self->Timer8->start();
    });
    m_goods.discountToRecalc.subscribe([self] {
        if (self)
            self->Timer9->start();
    });
    m_goods.descriptionShown.subscribe([self](bool on) {
        if (!self)
            return;
        // Column 3 is "opis", the additional description. When it is shown or hidden it also takes
        // the present width of column 2, "opis_item", and columnsChanged then makes the grid pick
        // up both settings.
        self->DBGrid6->column(3).setVisible(on);
        self->DBGrid6->column(3).setWidth(self->DBGrid6->column(2).width);
        self->DBGrid6->columnsChanged();
    });
    // A header reopened by the moving list closes its lines; the grid shows
    // the new document's lines.
    connect(&m_goods.DQvlez1, &data::DataSource::opened, this, [this] {
        if (!m_goods.Qvlez2.isActive())
            m_goods.Qvlez2.open();
    });
    connect(&m_goods.QList_vl, &data::Dataset::currentChanged, this, [this] {
        // With the list closed or empty, the number is an empty string, so both boxes are cleared
        // instead of keeping the number of the document shown before.
        const QString broj = m_goods.QList_vl.isActive() && !m_goods.QList_vl.isEmpty()
                                 ? m_goods.QList_vl.fieldByName(QStringLiteral("broj"))->asString()
                                 : QString();
        Edit1->setText(broj);
        Edit32->setText(broj);
    });

    // Header shortcuts.
    auto link = [this](QLabel*& target, const char* name, const char* shown, const char* hint,
                       void (Tf_vi::*click)()) {
        // The member pointer is captured by value because the handler outlives this lambda's
        // arguments. A null hint is allowed: QString::fromUtf8 turns it into a null string.
        target = ui::asCommand(create<ui::ClickLabel>(name, QString::fromUtf8(shown)), QString::fromUtf8(hint),
                               [this, click] { (this->*click)(); });
    };
    // "Книг. налог" posts the document into its voucher again.
    QLabel* postLabel = nullptr;
    link(postLabel, "Label_knignalog", "Книг. налог", nullptr, &Tf_vi::knigNalogVlez);
    link(Label84, "Label84", "последен", "Последниот налог од групата на налози на документот", &Tf_vi::Label84Click);
    link(Label85, "Label85", "следен", "Следниот налог од групата на налози на документот", &Tf_vi::Label85Click);
    link(Label_dobavuvac, "Label_dobavuvac", "Добавувач", nullptr, &Tf_vi::Label_dobavuvacClick);
    link(Label_artikli, "Label_artikli", "Артикли", nullptr, &Tf_vi::Label_artikliClick);
    link(Label13, "Label13", "Работен налог", "Сите приемници од тој работен налог", &Tf_vi::Label13Click);
    DBGrid138 = create<ui::DBGrid>("DBGrid138");
    DBGrid138->setParent(TabSheet2);
    DBGrid138->setDataSource(&m_goods.DQdok_t2);
    DBGrid138->setReadOnly(true);
    DBGrid138->addColumn(QStringLiteral("orderno"), QStringLiteral("Тендер"), 110);
    DBGrid138->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 75);
    DBGrid138->onCellClick = [this](int) { DBGrid138CellClick(); };
    DBGrid138->onTitleClick = [this](int) { DBGrid138->hide(); };
    DBGrid138->hide();

    // The item-code box: the grid goes to the first line of that code.
    Edit_itemno = create<QLineEdit>("Edit_itemno");
    Edit_itemno->setPlaceholderText(QStringLiteral("Шифра"));
    Edit_itemno->setMaximumWidth(110);
    // textEdited comes from the operator's typing and not from setText, so filling the box from
    // code does not move the grid.
    connect(Edit_itemno, &QLineEdit::textEdited, this, [this] { ui::guard([this] { Edit_itemnoChange(); }); });

    // The lines grid's rules.
    DBGrid6->onColExit = [this] { DBGrid6ColExit(); };
    DBGrid6->onKeyDown = [this](QKeyEvent* e) { return DBGrid6KeyDown(e); };
    DBGrid6->onDrawCell = [this](int r, int c, ui::CellStyle& style) { DBGrid6DrawCell(r, c, style); };
    DBGrid6->onCellClick = [this](int) { postaviPart(text(m_goods.Qvlez2, "itemno")); };

    // Menus of the tab and of the lines.
    auto item = [this](QMenu* menu, QAction*& target, const char* name, const char* shown, void (Tf_vi::*click)()) {
        target = menu->addAction(QString::fromUtf8(shown));
        target->setObjectName(QLatin1String(name));
        connect(target, &QAction::triggered, this, [this, click] { ui::guard([this, click] { (this->*click)(); }); });
    };
    menu_v1 = new QMenu(this);
    menu_v1->setObjectName(QStringLiteral("menu_v1"));
    item(menu_v1, NovDok1, "NovDok1", "Нов документ", &Tf_vi::NovDok1Click);
    item(menu_v1, Copy1, "Copy1", "Copy документ", &Tf_vi::Copy1Click);
    item(menu_v1, Paste1, "Paste1", "Paste документ (во тековниот)", &Tf_vi::Paste1Click);
    item(menu_v1, CopyExcel1, "CopyExcel1", "Copy документ за Excel", &Tf_vi::CopyExcel1Click);
    menu_v1->addSeparator();
    item(menu_v1, SiteDok1, "SiteDok1", "Сите документи од добавувачот", &Tf_vi::SiteDok1Click);
    item(menu_v1, BrisiDok1, "BrisiDok1", "Бриши го документот !!!", &Tf_vi::BrisiDok1Click);
    menu_v1->addSeparator();
    item(menu_v1, Dozvola1, "Dozvola1", "Дозвола за манипулација со цел документ", &Tf_vi::DozvolaClick);
    item(menu_v1, HELPDESK1, "HELPDESK1", "HELP DESK", &Tf_vi::m_helpdesk);
    menu_v2 = new QMenu(this);
    menu_v2->setObjectName(QStringLiteral("menu_v2"));
    item(menu_v2, SelektAll2, "SelektAll2", "Селектирај ги сите редови", &Tf_vi::SelektAll2Click);
    item(menu_v2, BrisiRedovi2, "BrisiRedovi2", "Бриши ги селектираните редови !!!", &Tf_vi::BrisiRedovi2Click);
    menu_v2->addSeparator();
    item(menu_v2, Dozvola2, "Dozvola2", "Дозвола за манипулација со цел документ", &Tf_vi::DozvolaClick);
    item(menu_v2, HELPDESK2, "HELPDESK2", "HELP DESK", &Tf_vi::m_helpdesk);
    for (QAction* a : {Dozvola1, Dozvola2})
        a->setCheckable(true);
    auto popup = [this](QWidget* on, QMenu* menu, bool document) {
        on->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(on, &QWidget::customContextMenuRequested, this, [this, on, menu, document](const QPoint& at) {
            // The document menu has entries whose enabled state depends on the current document,
            // so it is worked out each time the menu opens. The lines menu has no such entries and
            // passes false.
            if (document)
                ui::guard([this] { menu_v1Popup(); });
            // Qt flips the mark of a checkable action by itself when it is clicked. Both marks are
            // therefore set again from the shell's permission, which is the value that counts.
            Dozvola1->setChecked(m_shell.wholeDocument());
            Dozvola2->setChecked(m_shell.wholeDocument());
            menu->popup(on->mapToGlobal(at));
        });
    };
    popup(TabSheet2, menu_v1, true);
    popup(DBGrid6, menu_v2, false);
    // The permission lets the lines grid select several rows.
    DBGrid6->setMultiSelect(m_shell.wholeDocument());
    // The call above sets the starting state and this subscription follows later changes, whether
    // they come from either menu or from SelektAll2Click.
    m_shell.wholeDocumentChanged.subscribe([self](bool on) {
        if (!self)
            return;
        // setChecked does not emit triggered, so bringing the marks in line does not call
        // DozvolaClick again and the permission is not flipped back.
        self->Dozvola1->setChecked(on);
        self->Dozvola2->setChecked(on);
        self->DBGrid6->setMultiSelect(on);
    });

    // From top to bottom: the choosers with the header rows, the item-code row, the document list,
    // the lines grid and the sub-tabs. DBGrid5 takes no room while hidden, and the lines grid
    // alone has a stretch, so it gets the spare height.
    ui::Box page = ui::Box::vertical(TabSheet2);
    ui::Box top = page.row();
    top.add(DBGrid1, 0, Qt::AlignTop).add(DBGrid2, 0, Qt::AlignTop);
    ui::Box switches = top.column();
    switches.flow()
        .add(CheckBox2)
        .add(CheckBox3)
        .add(Button1)
        .labelled(QStringLiteral("Број"), Edit1)
        .labelled(QStringLiteral("Дата"), DBEdit1)
        .add(Shape4)
        .add(DBNavigator1)
        .add(Edit16)
        .add(BitBtn1);
    switches.flow()
        .labelled(Label_dobavuvac, DBEdit2)
        .add(DBText8)
        .add(Edit2)
        .labelled(QStringLiteral("Фактура"), DBEdit4)
        .labelled(QStringLiteral("Дата фактура"), DBEdit5)
        .labelled(QStringLiteral("Валута"), DBEdit3)
        .add(DBText9)
        .add(DBCheckBox1);
    switches.flow()
        .add(postLabel)
        .add(DBEdit6)
        .add(Label84)
        .add(Label85)
        .labelled(QStringLiteral("Конто K5"), DBEdit67)
        .labelled(Label13, DBEdit8)
        .labelled(QStringLiteral("ПЛТ"), DBEdit7)
        .labelled(QStringLiteral("Доп.рабат%"), DBEdit20)
        .labelled(QStringLiteral("Дати"), DBEdit9)
        .add(DBCheckBox2)
        .add(DBCheckBox3)
        .add(DBCheckBox9)
        .add(DBCheckBox24)
        .add(DBCheckBox28);
    page.row().add(CheckBox1).stretch().add(Label_artikli).add(Edit_itemno);
    page.add(DBGrid5);
    page.add(DBGrid6, 1);
    page.add(PageControl2);
    PageControl2->setCornerWidget(ButtonPrv, Qt::TopLeftCorner);
    PageControl2->setCornerWidget(ButtonPosl, Qt::TopRightCorner);
}

// Finds the supplier for the typed text. The box is emptied before the search, so leaving it a
// second time finds nothing and does not repeat the message. A written partner or a single hit
// needs nothing more, no hit gives the message, and several hits open the partner list to choose
// from.
void Tf_vi::Edit2Exit()
{
    const QString typed = Edit2->text();
    Edit2->clear();
    if (typed.trimmed().isEmpty())
        return;
    const Dm1Goods::PartnerSearch found = m_goods.partnerFromText(typed);
    if (found.written || found.hits == 1)
        return;
    if (found.hits == 0) {
        ui::dialogs().message(QStringLiteral("Не постои избор"));
        return;
    }
    // Records where the pick is to go, before the list opens; showWordHits sets the same member
    // from its target argument. This page uses 1 throughout.
    m_goods.kadebaraj = 1;
    showPartnerList();
}

// Follows what accountK5 reports. Nothing found gives a message only if something was typed, so an
// emptied box is left quietly. Several candidates open DBGrid114 for a choice, with the target set
// first. A written account needs no further step.
void Tf_vi::DBEdit67Exit()
{
    switch (m_goods.accountK5(DBEdit67->text())) {
    case Dm1Goods::AccountEntry::None:
        if (!DBEdit67->text().trimmed().isEmpty())
            ui::dialogs().message(QStringLiteral("Не постои избор"));
        break;
    case Dm1Goods::AccountEntry::Listed:
        m_goods.kadebaraj = 1;
        DBGrid114->setGeometry(10, PG1->y() + 25, 560, 400);
        DBGrid114->show();
        DBGrid114->raise();
        break;
    case Dm1Goods::AccountEntry::Written:
        break;
    }
}

// Searches the incoming documents and floats the result over the page. It serves two callers, the
// box being left and SiteDok1Click, which fills the box first. Blank text ends the method without
// a search, and a search that finds nothing leaves DBGrid4 as it was.
void Tf_vi::Edit16Exit()
{
    const QString typed = Edit16->text();
    Edit16->clear();
    if (typed.trimmed().isEmpty())
        return;
    if (!m_goods.searchIncoming(typed)) {
        ui::dialogs().message(QStringLiteral("Не постои избор"));
        return;
    }
    DBGrid4->setGeometry(320, 3, 660, 300);
    DBGrid4->raise();
    DBGrid4->show();
}

void Tf_vi::DBGrid4CellClick()
{
    if (!m_goods.Qnajdok.isActive() || m_goods.Qnajdok.isEmpty())
        return;
    m_goods.showIncoming(m_goods.Qnajdok.fieldByName(QStringLiteral("iddok1"))->asLargeInt());
    DBGrid4->hide();
}

// Checking the box makes both choosers tall, raises them over their neighbours and opens the
// document list; unchecking shrinks them and hides it. BitBtn1Click toggles the list, so it is
// called only while the list is hidden, otherwise it would close a list that is already open.
void Tf_vi::postavi_vlez_magdok()
{
    const bool expanded = CheckBox1->isChecked();
    for (ui::DBGrid* g : {DBGrid1, DBGrid2}) {
        g->setFixedHeight(expanded ? kChoiceExpanded : kChoiceCompact);
        if (expanded)
            g->raise();
    }
    if (!expanded)
        DBGrid5->hide();
    else if (DBGrid5->isHidden())
        BitBtn1Click();
}

// Pending header changes are applied before the list is shown or hidden. isHidden tells whether
// the list itself was hidden, while isVisible would also be false when merely its tab is not
// showing.
void Tf_vi::BitBtn1Click()
{
    m_goods.Qvlapdate();
    DBGrid5->setVisible(DBGrid5->isHidden());
}

// Runs a second after the last pricesToRecalc signal. The stop also covers a direct call while the
// timer is still waiting, so the prices are not worked out a second time. Timer9Timer does the
// same for the document discount.
void Tf_vi::Timer8Timer()
{
    Timer8->stop();
    m_goods.vatSwitchPrices();
}

void Tf_vi::Timer9Timer()
{
    Timer9->stop();
    m_goods.documentDiscountPrices();
}

void Tf_vi::Image13Click() { showPurchases(false); }

void Tf_vi::Image19Click() { showPurchases(true); }

// Both years share one query and one grid, so the second choice replaces the first. Without any
// purchases the grid is not opened and the status bar says so.
void Tf_vi::showPurchases(bool lastYear)
{
    if (!m_goods.supplierPurchases(lastYear)) {
        StatusBar1->showMessage(QStringLiteral("Нема ништо !"));
        return;
    }
    DBGrid73->setGeometry(320, 3, 917, 310);
    DBGrid73->raise();
    DBGrid73->show();
}

void Tf_vi::DBGrid73CellClick()
{
    const data::Query& q = m_goods.Qmat_vi;
    if (!q.isActive() || q.isEmpty())
        return;
    auto f = [&](const char* name) { return q.fieldByName(QLatin1String(name)); };
    // Passes the kind of record, warehouse, document kind, document and line of the clicked
    // purchase, so the page goes to that very line. selectIncoming makes the same call with 1 and
    // two zeros, naming no document. The list stays open after a click, unlike DBGrid4.
    m_goods.postavi_dokument(f("vid")->asInteger(), f("mag")->asString(), f("dok")->asString(),
                             f("iddok1")->asLargeInt(), f("iddok2")->asLargeInt());
}

// ---------------------------------------------------------------- header commands

void Tf_vi::menu_v1Popup()
{
    // Pasting needs a live server and a document number remembered by Copy1Click. Paste1Click
    // tests the same two conditions again, so keep them alike.
    Paste1->setEnabled(m_shell.liveServer() && !kopidokbroj1.isEmpty());
    // Deleting needs the whole-document permission, and DaliMatVlez() has to answer false.
    BrisiDok1->setEnabled(m_shell.wholeDocument() && !m_goods.DaliMatVlez());
}

void Tf_vi::NovDok1Click()
{
    // The box is checked first so that it is already on when Button1Click runs. The menu entry
    // then takes the same path as the button.
    CheckBox2->setChecked(true);
    Button1Click();
}

void Tf_vi::Copy1Click()
{
    // Remembers only the document's number, none of its lines, so what gets pasted is the source
    // as it stands at the time of the paste. Without a current header the number is empty and
    // Paste stays disabled.
    kopidokbroj1 = text(m_goods.Qvlez1, "dokbroj1");
}

void Tf_vi::Paste1Click()
{
    if (!m_shell.liveServer() || kopidokbroj1.isEmpty())
        return;
    // One copy serves one paste. The number is taken into a local and cleared before the call, so
    // a paste that fails or is started again does not append the same lines twice; the operator
    // has to copy anew.
    const QString source = kopidokbroj1;
    kopidokbroj1.clear();
    m_goods.pasteIncoming(source, CheckBox88->isChecked());
}

void Tf_vi::CopyExcel1Click() { DBGrid6->copyToClipboard(); }

void Tf_vi::SiteDok1Click()
{
    // The name comes from the ledger's current firm, not from the header's own fir_ime, and is
    // then searched as if typed. An empty name ends in Edit16Exit without a search.
    Edit16->setText(text(m_ledger.Qfirmi, "fir_ime"));
    Edit16Exit();
}

// The list and the header can stand on different documents, so both numbers must agree before
// anything is deleted. The empty test comes first because two empty numbers would also compare
// equal.
void Tf_vi::BrisiDok1Click()
{
    // Only the document the header shows.
    if (text(m_goods.QList_vl, "dokbroj1").isEmpty()
        || text(m_goods.QList_vl, "dokbroj1") != text(m_goods.Qvlez1, "dokbroj1"))
        return;
    m_goods.deleteIncoming();
}

// Serves the entries of both menus. It changes the shell's value alone; the marks and the grid's
// multi-select follow through the wholeDocumentChanged subscription.
void Tf_vi::DozvolaClick() { m_shell.setWholeDocument(!m_shell.wholeDocument()); }

void Tf_vi::Label84Click() { voucherFromGroup(false); }

void Tf_vi::Label85Click() { voucherFromGroup(true); }

// Without a voucher group there is a message and the focus stays put. Otherwise the focus goes to
// the voucher box: entering it sets doz1, and leaving it applies the header through Qvlapdate.
void Tf_vi::voucherFromGroup(bool next)
{
    const auto pick = next ? Dm1Goods::VoucherPick::Next : Dm1Goods::VoucherPick::Last;
    if (m_goods.voucherFromGroup(pick) == Dm1Goods::VoucherFromGroup::NoGroup) {
        ui::dialogs().message(QStringLiteral("Не постои дефинирана група на налози"));
        return;
    }
    DBEdit6->setFocus();
}

void Tf_vi::Label_dobavuvacClick()
{
    postavi_firma(text(m_goods.Qvlez1, "firma").toInt());
    if (ledger::Tf_firmi* w = ledger::showF_firmi())
        w->showNormal();
}

// A second click closes the list again. Otherwise the tenders are opened and the list is placed
// directly under DBEdit8.
void Tf_vi::Label13Click()
{
    if (DBGrid138->isVisible()) {
        DBGrid138->hide();
        return;
    }
    m_goods.openTenders();
    // DBGrid138 is a child of TabSheet2, so the lower left corner of the box has to be expressed
    // in that tab's coordinates.
    const QPoint below = DBEdit8->mapTo(TabSheet2, QPoint(0, DBEdit8->height()));
    DBGrid138->setGeometry(below.x(), below.y(), 200, 152);
    DBGrid138->show();
    DBGrid138->raise();
}

// The pick is taken over first, then the tender tab comes forward and Button249Click runs. The
// focus ends in DBEdit8, so leaving that box applies the header.
void Tf_vi::DBGrid138CellClick()
{
    m_goods.tenderPicked();
    PageControl2->setCurrentIndex(kTenderTab);
    Button249Click();
    DBEdit8->setFocus();
}

void Tf_vi::Label_artikliClick()
{
    postaviPart(text(m_goods.Qvlez2, "itemno"));
    // f_parts is null when there is no items window. The item is still positioned in that case,
    // but nothing is shown.
    if (f_parts)
        f_parts->showOnCurrentItem();
}

// ---------------------------------------------------------------- the lines grid

void Tf_vi::Edit_itemnoChange()
{
    const QString typed = Edit_itemno->text();
    data::Query& q = m_goods.Qvlez2;
    // An empty text has to stop here: every code starts with the empty string, so clearing the box
    // would throw the grid back to the first line.
    if (typed.isEmpty() || !q.isActive())
        return;
    const int col = F(q, "itemno")->index();
    // Matches the start of the code without regard to case, from the top. Typing 1 and then 12
    // searches afresh each time and stops at the first line that fits. If none does, the current
    // line stays.
    for (int row = 0; row < q.rowCount(); ++row)
        if (q.valueAt(row, col).toString().startsWith(typed, Qt::CaseInsensitive)) {
            q.setCurrentRow(row);
            return;
        }
}

// Runs when the operator leaves a column. With CheckBox3 on, it turns the search text into an item
// and brings the serial numbers forward for items that have them; in either case it ends by
// remembering the line's discount.
void Tf_vi::DBGrid6ColExit()
{
    // Cleared at each column exit. searchColumn sets it again, so it stays true from a search
    // until the next exit.
    nesreduvaj = false;
    data::Query& q = m_goods.Qvlez2;
    if (!q.isActive() || q.isEmpty())
        return;
    if (CheckBox3->isChecked()) {
        const int col = DBGrid6->selectedColumn();
        const QString baraj = F(q, "baraj")->asString();
        // Leaving column 0 with " 12 " searches for "12". Leaving it with blanks alone, or leaving
        // another column while some text remains, empties the field. An already empty field is not
        // written, which spares the line a needless change.
        if (col == kSearchColumn && !baraj.trimmed().isEmpty())
            searchColumn(baraj.trimmed());
        else if (!baraj.isEmpty())
            data::putPosted(q, "baraj", QString());
        const QString itemno = F(q, "itemno")->asString();
        const bool serials = col == kItemColumn && m_clients.clientFlag(QStringLiteral("ima_sb")) == 1;
        if (serials)
            postaviPart(itemno);
        // postaviPart has been asked to move Qparts to this item, and the code is compared to make
        // sure it got there. Otherwise imasb would be read from some other item.
        if (serials && !itemno.isEmpty() && text(m_goods.Qparts, "itemno") == itemno
            && text(m_goods.Qparts, "imasb") == QLatin1String("1")) {
            PageControl2->setCurrentIndex(kSerialsTab);
            DBGrid41->setSelectedColumn(0);
        }
    }
    // Tested again because the search and the field changes above can alter the query, and reading
    // a discount needs a current line.
    if (q.isActive() && !q.isEmpty())
        m_goods.prenrabat = F(q, "rabatp")->asCurrency();
}

// Sends the typed text to barajPart and acts on the kind of hit. A result that names one item
// writes its code into the line, an OEM hit shows the alternatives, and any other result falls
// through to the list of word hits. Without m_items nothing happens and the text stays.
void Tf_vi::searchColumn(const QString& typed)
{
    if (!m_items)
        return;
    nesreduvaj = true;
    const int activ = ledger::yearListValue(&m_shell, QStringLiteral("activ")).toInt();
    const int found = m_items->barajPart(text(m_goods.QMag_vl, "mag"), typed, activ, {});
    switch (found) {
    case NothingFound:
        ui::dialogs().message(QStringLiteral("Нема избор"));
        return;
    case ExactCode:
    case ItemBarcode:
    case SerialNumber:
    case OneItem:
    case ColourSizeBarcode:
    case ColourSizeBarcodeWithSize:
        // The code is taken from Qparts, not from the typed text, which may have been a barcode or
        // a serial number. It is written before the colour and size are handled, because those
        // belong to the line that now carries the item.
        data::putPosted(m_goods.Qvlez2, "itemno", text(m_goods.Qparts, "itemno"));
        if (found == ColourSizeBarcodeWithSize)
            scannedColourSize();
        return;
    case SeveralByOem:
        showAlternatives(&m_items->DQoemdrugi);
        return;
    default:
        if (!showWordHits(1))
            ui::dialogs().message(QStringLiteral("Нема избор"));
    }
}

// Opens the item list on the hits left in Qnajpart and returns true. False means there is nothing
// to show, and searchColumn then gives the message itself. The target is stored before the list
// opens.
bool Tf_vi::showWordHits(int target, bool takeFocus)
{
    if (!m_items || !m_items->Qnajpart.isActive() || m_items->Qnajpart.isEmpty())
        return false;
    m_goods.kadebaraj = target;
    const data::Query& operators = m_shell.Qusers;
    // The heading of column 6 depends on the operator: it is the magplus value of the signed-in
    // user, or empty while the users' query is closed. It is set before columnsChanged, which
    // passes it on to the grid.
    DBGrid8->column(6).title =
        operators.isActive()
            ? operators.lookup(QStringLiteral("user_id"), m_shell.scope().userId, QStringLiteral("magplus")).toString()
            : QString();
    DBGrid8->columnsChanged();
    showItemList(takeFocus);
    return true;
}

// Follows a scanned barcode that carries a colour and a size. The tab comes forward in any case;
// without a colour nothing more is done. Otherwise the line is applied, the colour's row is found
// or added, and the sizes are shown at the scanned one.
void Tf_vi::scannedColourSize()
{
    PageControl2->setCurrentIndex(kColourSizeTab);
    if (m_items->nicolor.isEmpty())
        return;
    // The line has just been given its item, and that change is applied before any colour row
    // under it is opened or added.
    m_goods.applyIncomingLines();
    StatusBar1->showMessage(QStringLiteral("Боја:") + m_items->nicolor + QStringLiteral("  Величина:") + m_items->nisize);
    data::Query& rows = m_goods.Qvlez_cs;
    if (!rows.isActive())
        rows.open();
    // A colour already on the line is reused, so scanning a second size of it does not add a
    // second row. If the append is refused, the method stops before icolor is written to whatever
    // row is current.
    if (!rows.locate(QStringLiteral("icolor"), m_items->nicolor)) {
        rows.append();
        if (rows.lastOperationAborted())
            return;
        F(rows, "icolor")->setAsString(m_items->nicolor);
        rows.post();
    }
    showColourSizes(m_items->nidx);
}

// Return and the keypad's Enter in the search column move to the item column of the same row, and
// the true result marks the key as handled. Other keys and other columns get false and keep the
// grid's usual behaviour.
bool Tf_vi::DBGrid6KeyDown(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && DBGrid6->selectedColumn() == kSearchColumn) {
        // Through the grid's own move, so the search column's exit runs.
        DBGrid6->setCurrentIndex(DBGrid6->model()->index(DBGrid6->currentIndex().row(), kItemColumn));
        return true;
    }
    return false;
}

// Colours one cell while painting. Values are read by row number with valueAt, because the row
// being painted is usually not the query's current one and painting must not move it.
void Tf_vi::DBGrid6DrawCell(int row, int col, ui::CellStyle& style)
{
    const data::Query& q = m_goods.Qvlez2;
    if (row < 0 || row >= q.rowCount())
        return;
    // The column is not tested here, so the whole row turns yellow. With the limit at 5, a count
    // of 5 stays plain and 6 is marked.
    if (q.valueAt(row, F(q, "test_razlika")->index()).toInt() > kMismatchShown)
        style.background = Qt::yellow;
    if (col != kVatColumn)
        return;
    data::Query& tariffs = m_shell.Qddvt;
    if (!tariffs.isActive())
        tariffs.open();
    // Compares the line's own VAT rate with the one its tariff code has in the table. A code whose
    // tariff says 18 on a line that says 5 gets red on yellow; equal rates keep the colours set so
    // far.
    const QVariant rate = tariffs.lookup(QStringLiteral("ddvt"), q.valueAt(row, F(q, "ddvt")->index()),
                                         QStringLiteral("ddvp"));
    if (q.currencyAt(row, F(q, "ddvp")->index()) != core::Currency::fromString(rate.toString())) {
        style.background = Qt::yellow;
        style.foreground = Qt::red;
    }
}

void Tf_vi::SelektAll2Click()
{
    // Turning the permission on reaches the subscription in buildIncoming, which switches the grid
    // to multi-select before the rows are selected.
    if (!m_shell.wholeDocument())
        m_shell.setWholeDocument(true);
    data::Query& q = m_goods.Qvlez2;
    // Selecting all rows can move the current one, so it is remembered and put back afterwards. A
    // negative value means there was no current row, and then nothing is restored.
    const int current = q.currentRow();
    DBGrid6->selectAllRows();
    if (current >= 0 && q.currentRow() != current)
        q.setCurrentRow(current);
}

void Tf_vi::BrisiRedovi2Click() { m_goods.deleteIncomingLines(DBGrid6->selectedRows()); }

} // namespace kovra::goods
