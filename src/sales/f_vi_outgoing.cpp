// The outgoing tab "Излез": the shared containers and sub-tabs every area
// of the tab fills, the editing switches, the warehouse, kind and document
// lists, "Нов" and the number box, the header boxes and their saves, and the
// partner, document and item searches.

#include "sales/f_vi_outgoing.h"

#include "core/text.h"
#include "data/fields.h"
#include "goods/registers/choicelists.h"
#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "sales/dm1_sales.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/doubleclick.h"
#include "ui/layout.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>

#include <iterator>

namespace kovra::sales {

using data::editing;
using data::hasRows;
using data::text;

namespace {

// PageControl1's pages in index order (goods::outgoingpage names them).
const char* const kSubTabCaptions[] = {
    "Збирни вредности", "Производство", "Превземи", "Трошкови", "Книжење", "Сериски бр.", "Фактура",
    "Документи",        "Извоз",        "Шпед",     "Позиција", "Лот",     "Порачки",     "Минимална",
    "Линкови",          "Декларации",   "Бои и велич.", "Резерв.", "Набавки", "Податоци", "Тендер",
    "Збирна фак.",
};
// Ties the number of captions to the page constants: there are 22 captions, so Cumulative must be
// 21. Adding a page on one side only stops the build. The order is not checked, so a caption moved
// within the array would silently name the wrong page.
static_assert(std::size(kSubTabCaptions) == goods::outgoingpage::Cumulative + 1);
constexpr int kSubTakeOver = goods::outgoingpage::TakeOver;

// The document list's invoice column: grey while the document has no
// invoice number.
constexpr int kInvoiceColumn = 3;
// This and the two neighbouring constants are zero-based positions in the DBGrid9 columns added in
// buildLists(): faktura is 3, fisk 14, vogotovo 15. Inserting or moving a column there means
// changing them here.
constexpr int kFiscalColumn = 14;
constexpr int kCashColumn = 15;

// A box's label is hidden and shown with its box (the kind views hide
// boxes by name).
class LabelFollows : public QObject {
public:
    // The box becomes the parent of this filter, so the filter goes away with the box and needs no
    // further owner. The label is only pointed at.
    LabelFollows(QWidget* box, QLabel* label) : QObject(box), m_label(label) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // These two events mark an explicit hide or show of the box itself. The plain Hide and
        // Show events also arrive when the whole tab page goes out of view, which should not
        // change the label's own state.
        if (event->type() == QEvent::HideToParent || event->type() == QEvent::ShowToParent)
            m_label->setHidden(static_cast<QWidget*>(watched)->isHidden());
        // Returning false lets the box handle the event as usual.
        return false;
    }

private:
    QLabel* m_label;
};

// A search box is emptied by a click into it.
class ClearOnClick : public QObject {
public:
    using QObject::QObject;

protected:
    // The cast to QLineEdit is unchecked, so this filter may be installed on line edits only;
    // buildHeader() uses it for Edit6 and Edit15. Other mouse buttons leave the text alone, so a
    // context menu can still work on it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            static_cast<QLineEdit*>(watched)->clear();
        return false;
    }
};

} // namespace

// The tab object is a child of the window and lives as long as it does. The three areas and the
// sub-tab pages are created and laid out first, because the builders called at the end fill them.
OutgoingTab::OutgoingTab(goods::Tf_vi& vi, Dm1Sales& sales, goods::Dm1Goods& goods, goods::Dm1Items& items,
                         shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger)
    : QObject(&vi), m_vi(vi), m_sales(sales), m_goods(goods), m_items(items), m_shell(shell), m_clients(clients),
      m_ledger(ledger)
{
    setObjectName(QStringLiteral("OutgoingTab"));
    headerArea = create<QWidget>("headerArea");
    numbersBar = create<QWidget>("numbersBar");
    linesArea = create<QWidget>("linesArea");
    PageControl1 = create<QTabWidget>("PageControl1");
    for (const char* caption : kSubTabCaptions) {
        subTabs.push_back(new QWidget(PageControl1));
        PageControl1->addTab(subTabs.back(), QString::fromUtf8(caption));
        // Every page starts with its tab hidden; a builder that puts something on a page makes it
        // visible, as layOutHeader() does for kSubTakeOver. Indexes stay fixed this way, whichever
        // tabs are shown.
        PageControl1->setTabVisible(PageControl1->count() - 1, false);
    }
    // Connected after the pages are added: the first addTab() changes the current index and would
    // otherwise call the handler in the middle of construction.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { ui::guard([this] { PageControl1Change(); }); });

    // The window laid the tab out with its warning mark on top and a
    // stretch below: the areas take the stretch's place.
    auto* page = qobject_cast<QBoxLayout*>(m_vi.TabSheet3->layout());
    // Removes the last layout item only if it really is a spacer. takeAt() hands the item over to
    // the caller, hence the delete.
    if (page && page->count() > 0 && page->itemAt(page->count() - 1)->spacerItem())
        delete page->takeAt(page->count() - 1);
    ui::Box box(page ? page : new QVBoxLayout(m_vi.TabSheet3));
    PageControl1->setMaximumHeight(200);
    // linesArea alone has a stretch factor, so it takes the spare height, while the sub-tabs are
    // capped at 200 pixels.
    box.add(headerArea).add(numbersBar).add(linesArea, 1).add(PageControl1);

    buildHeader();
    buildLinesGrid();
    buildNumbers();
    buildLots();
    buildInvoice();
    buildInvoiceTab();
    buildCopies();
    buildAccompanying();
    buildCumulative();
    buildPrices();
    buildSideLists();
    buildPositions();
    buildLabels();
    buildLinks();
    buildRepair();
}

// ---------------------------------------------------------------- building

void OutgoingTab::buildHeader()
{
    // The switches the header's guards read: unticking "Може промени"
    // unticks "Може нов", ticking "Може нов" ticks "Може промени"; "Нов"
    // is enabled exactly while "Може нов" is ticked.
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Може промени"));
    CheckBox4 = create<QCheckBox>("CheckBox4", QStringLiteral("Може нов"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Нов"));
    Button4->setEnabled(false);
    ui::onClick(Button4, [this] { Button4Click(); });
    // The two handlers call each other without looping, because toggled is emitted only on a real
    // change. Ticking CheckBox4 while CheckBox1 is off sets mozeNov, then ticks CheckBox1, which
    // sets mozePromeni and stops there.
    connect(CheckBox4, &QCheckBox::toggled, this, [this](bool on) {
        m_goods.izlezSwitches.mozeNov = on;
        Button4->setEnabled(on);
        if (on)
            CheckBox1->setChecked(true);
    });
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        m_goods.izlezSwitches.mozePromeni = on;
        if (!on)
            CheckBox4->setChecked(false);
    });
    Edit4 = create<QLineEdit>("Edit4");
    Edit4->setMaximumWidth(80);
    // isModified() is true only after typing; setText() resets it. Passing through the box with a
    // number the program put there therefore does not open the document again.
    ui::onExit(Edit4, [this] {
        if (Edit4->isModified())
            Edit4Exit();
    });
    Edit64 = create<QLineEdit>("Edit64");
    Edit64->setMaximumWidth(80);

    buildLists();

    // The header boxes: each saves the header when left, unless the table
    // of the tab gives it another exit.
    auto box = [this](ui::DBEdit*& e, const char* name, const char* field, int width) {
        e = create<ui::DBEdit>(name);
        e->setDataSource(&m_goods.DQizlez1);
        e->setDataField(QLatin1String(field));
        e->setFixedWidth(width);
        // The default exit. Boxes needing another one are reassigned after the box() calls, and
        // those assignments must stay below them or this line would overwrite them.
        e->onExit = [this] { Qizapdate(); };
    };
    box(DBEdit9, "DBEdit9", "data", 82);
    box(DBEdit10, "DBEdit10", "firma", 60);
    box(DBEdit11, "DBEdit11", "nfakt", 60);
    box(DBEdit48, "DBEdit48", "faktura", 120);
    box(DBEdit46, "DBEdit46", "anfakt", 60);
    box(DBEdit17, "DBEdit17", "mag2", 45);
    box(DBEdit18, "DBEdit18", "datafak", 240);
    box(DBEdit12, "DBEdit12", "dfak", 82);
    box(DBEdit13, "DBEdit13", "dval", 40);
    box(DBEdit14, "DBEdit14", "orderno", 110);
    box(DBEdit15, "DBEdit15", "nalog", 80);
    box(DBEdit16, "DBEdit16", "NPLT", 50);
    box(DBEdit62, "DBEdit62", "poclen", 110);
    box(DBEdit21, "DBEdit21", "grabat", 50);
    box(DBEdit51, "DBEdit51", "rnedin", 70);
    box(DBEdit75, "DBEdit75", "firdel", 50);
    box(DBEdit79, "DBEdit79", "cbroj", 110);
    DBEdit10->onExit = [this] { DBEdit10Exit(); };
    // The discount's own change rule recalculates the lines.
    DBEdit21->onExit = nullptr;
    DBEdit15->onEnter = [this] { DBEdit15Enter(); };
    DBEdit15->onExit = [this] { DBEdit15Exit(); };
    DBText10 = create<ui::DBText>("DBText10");
    DBText10->setDataSource(&m_goods.DQizlez1);
    DBText10->setDataField(QStringLiteral("fir_ime"));
    DBText10->setMinimumWidth(200);
    DBText10->setFrameShape(QFrame::StyledPanel);
    Label90 = commandLabel("Label90", "Оператор:", nullptr, &OutgoingTab::Label90Click);
    DBText51 = create<ui::DBText>("DBText51");
    DBText51->setDataSource(&m_goods.DQizlez1);
    DBText51->setDataField(QStringLiteral("oper_ime"));
    DBText51->setMinimumWidth(90);

    auto lookup = [this](ui::DBLookupComboBox*& c, const char* name, const char* field, data::DataSource* list,
                         const char* key, const char* shown, int width) {
        c = create<ui::DBLookupComboBox>(name);
        c->setDataSource(&m_goods.DQizlez1);
        c->setDataField(QLatin1String(field));
        c->setListSource(list);
        c->setKeyField(QLatin1String(key));
        c->setListField(QLatin1String(shown));
        c->setMaxVisibleItems(15);
        c->setFixedWidth(width);
    };
    // The same field is also bound to DBEdit17, so a warehouse can be typed as a code or picked by
    // name. The next box pairs with DBEdit75 on firdel in the same way.
    lookup(DBLookupComboBox1, "DBLookupComboBox1", "mag2", &m_goods.DQmag5, "mag", "mag_opis", 170);
    lookup(DBLookupComboBox5, "DBLookupComboBox5", "firdel", &m_sales.DQfir_deli, "firdel", "firdel_opis", 170);
    lookup(DBLookupListBox3, "DBLookupListBox3", "kmc_id", &m_sales.DQusers2, "user_id", "user_ime", 150);
    DBLookupComboBox5->onChange = [this] { DBLookupComboBox5CloseUp(); };
    DBLookupListBox3->onChange = [this] { DBLookupListBox3Click(); };

    // The boxes of the invoice numbers run their check when left.
    for (ui::DBEdit* e : {DBEdit11, DBEdit17, DBEdit18, DBEdit46, DBEdit48})
        e->onExit = [this] {
            // The hook is looked up each time a box is left, so it may be assigned after this
            // method has run. While it is empty, leaving the box simply saves the header.
            if (invoiceNumberBoxLeft)
                invoiceNumberBoxLeft();
            else
                Qizapdate();
        };
    // Copies the handler the loop has just given DBEdit11, so picking a warehouse runs the same
    // check as leaving DBEdit17. Placed above the loop it would copy the plain save.
    DBLookupComboBox1->onChange = DBEdit11->onExit;

    // The current line's warehouse price.
    DBEdit19 = create<ui::DBEdit>("DBEdit19");
    // Bound to the lines, unlike the boxes above, which are bound to the header; its exit
    // therefore posts the line and does not go through Qizapdate().
    DBEdit19->setDataSource(&m_goods.DQizlez2);
    DBEdit19->setDataField(QStringLiteral("cena_m1"));
    DBEdit19->setFixedWidth(90);
    DBEdit19->onExit = [this] { DBEdit19Exit(); };

    auto check = [this](ui::DBCheckBox*& c, const char* name, const char* caption, const char* field) {
        c = create<ui::DBCheckBox>(name, QString::fromUtf8(caption));
        c->setDataSource(&m_goods.DQizlez1);
        c->setDataField(QLatin1String(field));
        c->setValues(QStringLiteral("1"), QStringLiteral("0"));
        // A click moves the focus on to the next control, and leaving the check box is what saves
        // the header, so a tick is stored without a further key press.
        c->onClick = [this] { focusNextIfEditing(); };
        ui::onExit(c, [this] { Qizapdate(); });
    };
    check(DBCheckBox16, "DBCheckBox16", "Фискална", "fisk");
    check(DBCheckBox4, "DBCheckBox4", "Плат.во готово", "vogotovo");
    check(DBCheckBox6, "DBCheckBox6", "Обука", "fl1");
    check(DBCheckBox7, "DBCheckBox7", "Пренесена даночна обврска", "fl2");
    check(DBCheckBox8, "DBCheckBox8", "Отпад", "fl3");
    check(DBCheckBox22, "DBCheckBox22", "По член", "fl6");
    check(DBCheckBox10, "DBCheckBox10", "Рабат", "imarabat");
    check(DBCheckBox2, "DBCheckBox2", "Опис+", "imaopis");
    // The header is saved before vidlivost4() runs, so the new value of the tick is already stored
    // by then. The same order holds for sredi_nesred() below.
    ui::onExit(DBCheckBox10, [this] {
        Qizapdate();
        m_goods.vidlivost4();
    });
    ui::onExit(DBCheckBox2, [this] {
        Qizapdate();
        m_goods.sredi_nesred();
    });

    // The searches.
    auto* clearing = new ClearOnClick(this);
    Edit6 = create<QLineEdit>("Edit6");
    Edit6->setPlaceholderText(QStringLiteral("барај фирма"));
    Edit6->setFixedWidth(120);
    ui::onExit(Edit6, [this] { Edit6Exit(); });
    Edit15 = create<QLineEdit>("Edit15");
    Edit15->setPlaceholderText(QStringLiteral("барај излез"));
    Edit15->setFixedWidth(120);
    ui::onExit(Edit15, [this] { Edit15Exit(); });
    for (QLineEdit* e : {Edit6, Edit15})
        e->installEventFilter(clearing);
    DBGrid54 = create<ui::DBGrid>("DBGrid54");
    // Becomes a direct child of the tab page and stays out of the layouts, so it can float over
    // the other controls; Edit15Exit() gives its position in that page's coordinates.
    DBGrid54->setParent(m_vi.TabSheet3);
    DBGrid54->setDataSource(&m_sales.DQnajizlez);
    DBGrid54->setReadOnly(true);
    DBGrid54->addColumns({{"broj", "Број", 50}, {"data", "Дата", 75}, {"faktura", "Фактура", 110},
                          {"fir_ime", "Фирма", 200}, {"firdel", "д.ед.", 45}, {"nalog", "Р.налог", 80},
                          {"orderno", "Раб. налог", 90}, {"mzr", "M.Z.R.", 80}, {"dolguva_f", "Износ 120", 95}});
    DBGrid54->onCellClick = [this](int) { DBGrid54CellClick(); };
    DBGrid54->onTitleClick = [this](int) { DBGrid54->hide(); };
    DBGrid54->hide();
    Edit45 = create<QLineEdit>("Edit45");
    Edit45->setPlaceholderText(QStringLiteral("Шифра"));
    Edit45->setFixedWidth(100);
    // textEdited is emitted for typing only, so text set by the program does not move the current
    // line.
    connect(Edit45, &QLineEdit::textEdited, this, [this] { ui::guard([this] { Edit45Change(); }); });

    // A header reopened by the moving list closes its lines; the lines
    // follow the new document.
    connect(&m_goods.DQizlez1, &data::DataSource::opened, this, [this] {
        // Opens the lines only if they are closed; lines that are already open are left as they
        // stand.
        if (!m_goods.Qizlez2.isActive())
            m_goods.Qizlez2.open();
    });
    // The number boxes show the list's document as it moves.
    QPointer<OutgoingTab> self(this);
    // The subscription is given no owner, so the callback checks the QPointer itself and does
    // nothing once the tab is gone.
    m_sales.numberShown.subscribe([self](qint64 broj) {
        if (!self)
            return;
        // A number of 0 or below stands for no document and leaves both boxes empty. The setText()
        // calls also clear the modified mark, so leaving Edit4 afterwards opens nothing.
        const QString shown = broj > 0 ? QString::number(broj) : QString();
        self->Edit4->setText(shown);
        self->Edit64->setText(shown);
    });

    // Comes last because it places controls created above, including those of buildLists().
    layOutHeader();
}

void OutgoingTab::buildLists()
{
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&m_goods.DQmag_iz);
    DBGrid3->addColumn(QStringLiteral("mag"), QStringLiteral("Маг."), 45);
    DBGrid3->addColumn(QStringLiteral("mag_opis"), QStringLiteral("Магацин"), 200);
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&m_goods.DQdok_iz);
    DBGrid4->addColumn(QStringLiteral("dok"), QStringLiteral("Док."), 45);
    DBGrid4->addColumn(QStringLiteral("dok_opis"), QStringLiteral("Документ"), 160);
    DBGrid4->addColumn(QStringLiteral("kolku"), QStringLiteral("Бр."), 40);
    for (ui::DBGrid* g : {DBGrid3, DBGrid4}) {
        // The lists receive a function, not the present value, so they see m_expanded as it is
        // whenever they ask. The second argument is true for the warehouse list and false for the
        // kinds.
        goods::setUpChoiceList(g, g == DBGrid3, [this] { return m_expanded; }, m_goods.QList_iz);
        g->setFixedWidth(270);
    }
    Image3 = create<QToolButton>("Image3");
    Image3->setText(QStringLiteral("⇕"));
    Image3->setToolTip(QStringLiteral("Проширување на избор на магацини и документи"));
    Image3->setCheckable(true);
    ui::onClick(Image3, [this] { Image3Click(); });
    BitBtn2 = create<QPushButton>("BitBtn2", QStringLiteral("Листа"));
    BitBtn2->setToolTip(QStringLiteral("Листа на сите документи"));
    ui::onClick(BitBtn2, [this] { BitBtn2Click(); });

    DBGrid9 = create<ui::DBGrid>("DBGrid9");
    // Floats over the tab page outside the layouts; BitBtn2Click() computes its place and size
    // each time it opens.
    DBGrid9->setParent(m_vi.TabSheet3);
    DBGrid9->setDataSource(&m_goods.DQList_iz);
    DBGrid9->setReadOnly(true);
    DBGrid9->addColumns({{"broj", "Број", 50}, {"data", "Дата", 75}, {"nalog", "Кн.налог", 75},
                         {"faktura", "Фактура", 110}, {"afaktura", "Авансна фактура", 100}, {"firma", "Фирма", 50},
                         {"firdel", "д.ед.", 40}, {"orderno", "Работен налог", 90}, {"mag2", "Во магац.", 55},
                         {"mag_opis", "Име на магацинот", 130}, {"pobaruva_m1", "Маг побарува", 95},
                         {"dolguva_f", "120 Долгува", 95}, {"iznosdev", "EUR", 80}, {"arhivskibroj", "Арх", 45},
                         {"fisk", "фиск", 35}, {"vogotovo", "гот", 35}});
    // Position 0 is an empty icon and position 1 the tick. The drawing handler below relies on
    // this when it stores the result of a comparison, 0 or 1, as the image number.
    DBGrid9->setImageList({QIcon(), m_vi.style()->standardIcon(QStyle::SP_DialogApplyButton)});
    DBGrid9->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        // valueAt() is asked for the row being drawn, not for the current row of the list. An
        // nfakt of 0 gives the grey cell; an empty value converts to 0 as well and looks the same.
        if (col == kInvoiceColumn && DBGrid9->valueAt(row, QStringLiteral("nfakt")).toInt() == 0)
            s.background = QColor(0xD3, 0xD3, 0xD3);
        else if (col == kFiscalColumn || col == kCashColumn)
            s.image = DBGrid9->valueAt(row, QLatin1String(col == kFiscalColumn ? "fisk" : "vogotovo")).toInt() == 1;
    };
    DBGrid9->onCellClick = [this](int) { DBGrid9CellClick(); };
    DBGrid9->onTitleClick = [this](int) { DBGrid9->hide(); };
    DBGrid9->hide();
    DBNavigator2 = create<ui::DBNavigator>("DBNavigator2");
    DBNavigator2->setDataSource(&m_goods.DQList_iz);
    DBNavigator2->setVisibleButtons(
        {ui::DBNavigator::First, ui::DBNavigator::Prior, ui::DBNavigator::Next, ui::DBNavigator::Last});
    // Whichever button was pressed, the partner of the row the list now stands on is passed to the
    // window; an empty list passes 0.
    DBNavigator2->onClick = [this](ui::DBNavigator::Button) {
        m_vi.postavi_firma(hasRows(m_goods.QList_iz) ? m_goods.QList_iz.fieldByName(QStringLiteral("firma"))->asInteger()
                                                     : 0);
    };
}

// Two helpers tie a label to its box: label() creates a new one, follows() takes one that already
// exists, such as a clickable label. Both attach a LabelFollows, so hiding a box later does not
// leave its caption behind.
void OutgoingTab::layOutHeader()
{
    auto label = [this](const QString& caption, QWidget* box) {
        auto* l = new QLabel(caption, headerArea);
        new LabelFollows(box, l);
        return l;
    };
    auto follows = [](QLabel* l, QWidget* box) {
        new LabelFollows(box, l);
        return l;
    };
    buildHeaderLookups();
    // The price group beside the receiving warehouse: a click takes the
    // warehouse's, a double click on the second prices the lines by it.
    DBText157 = create<ui::DBText>("DBText157");
    DBText158 = create<ui::DBText>("DBText158");
    // Both texts show the same field cg2 and differ only in the gesture they answer to, a single
    // press on the first and a double click on the second.
    for (ui::DBText* t : {DBText157, DBText158}) {
        t->setDataSource(&m_goods.DQizlez1);
        t->setDataField(QStringLiteral("cg2"));
        t->setMinimumWidth(20);
        t->setFrameShape(QFrame::StyledPanel);
    }
    DBText157->setToolTip(QStringLiteral("Ја исвежува ценовната група"));
    DBText158->setToolTip(QStringLiteral("Двоен клик за промена на цените од ценовна група"));
    ui::onPress(DBText157, [this] { ui::guard([this] { DBText157Click(); }); });
    ui::onDoubleClick(DBText158, [this] { ui::guard([this] { DBText158DblClick(); }); });
    Label47 = commandLabel("Label47", "Во магацин", "Пренеси задолжување", &OutgoingTab::Label47Click);
    ui::Box area = ui::Box::vertical(headerArea);
    area.layout()->setContentsMargins(0, 0, 0, 0);
    area.layout()->setSpacing(3);
    ui::Box top = area.row();
    // The two choice lists stand at the left, with the first two rows of boxes beside them in a
    // column that takes the remaining width. The rows added to area further down run across the
    // full width below.
    top.add(DBGrid3, 0, Qt::AlignTop).add(DBGrid4, 0, Qt::AlignTop);
    ui::Box rows = top.column(1);
    rows.flow()
        .add(CheckBox4)
        .add(CheckBox1)
        .add(Button4)
        .labelled(label(QStringLiteral("Број"), Edit4), Edit4)
        .labelled(label(QStringLiteral("Дата"), DBEdit9), DBEdit9)
        .add(DBNavigator2)
        .add(Image3)
        .add(BitBtn2)
        .add(Edit15);
    rows.flow()
        .labelled(follows(Label39, DBEdit10), DBEdit10)
        .add(DBText10)
        .add(Label90)
        .add(DBText51)
        .add(Image8)
        .add(Edit6)
        .labelled(follows(Label345, DBEdit75), DBEdit75)
        .add(DBLookupComboBox5)
        .labelled(label(QStringLiteral("Валута"), DBEdit13), DBEdit13)
        .labelled(label(QStringLiteral("Дата фак."), DBEdit12), DBEdit12);
    area.flow()
        .labelled(label(QStringLiteral("Фактура бр."), DBEdit11), DBEdit11)
        .add(DBEdit48)
        .labelled(label(QStringLiteral("Авансна бр."), DBEdit46), DBEdit46)
        .labelled(follows(Label47, DBEdit17), DBEdit17)
        .add(DBLookupComboBox1)
        .add(DBText157)
        .add(DBText158)
        .labelled(label(QStringLiteral("Налог"), DBEdit15), DBEdit15)
        .labelled(label(QStringLiteral("ПЛТ"), DBEdit16), DBEdit16)
        .labelled(follows(Label44, DBEdit14), DBEdit14)
        .labelled(label(QStringLiteral("Рабат %"), DBEdit21), DBEdit21);
    area.flow()
        .labelled(label(QStringLiteral("Дати на фактури"), DBEdit18), DBEdit18)
        .labelled(label(QStringLiteral("По член"), DBEdit62), DBEdit62)
        .labelled(label(QStringLiteral("Погон"), DBEdit51), DBEdit51)
        .labelled(label(QStringLiteral("Број"), DBEdit79), DBEdit79)
        .labelled(label(QStringLiteral("Комерцијалист"), DBLookupListBox3), DBLookupListBox3);
    area.flow()
        .add(DBCheckBox16)
        .add(DBCheckBox4)
        .add(DBCheckBox6)
        .add(DBCheckBox7)
        .add(DBCheckBox8)
        .add(DBCheckBox22)
        .add(DBCheckBox10)
        .add(DBCheckBox2)
        .spacing(12)
        .labelled(label(QStringLiteral("Цена м1"), DBEdit19), DBEdit19)
        .labelled(label(QStringLiteral("Артикал"), Edit45), Edit45)
        .add(Label54)
        .add(Image25)
        .add(Button260);

    // "Превземи": the list's number.
    ui::Box takeOver = ui::Box::vertical(subTabs[kSubTakeOver]);
    takeOver.row().labelled(label(QStringLiteral("Док.број"), Edit64), Edit64).stretch();
    takeOver.stretch();
    // The constructor hid every tab; this page now has content, so its tab is shown.
    PageControl1->setTabVisible(kSubTakeOver, true);
}

// ---------------------------------------------------------------- lists

void OutgoingTab::Image3Click()
{
    // The flag changes first, because the button, postavi_izlez_magdok() and the choice lists all
    // read it.
    m_expanded = !m_expanded;
    Image3->setChecked(m_expanded);
    postavi_izlez_magdok();
}

// Brings the lists into line with m_expanded. Expanded lists are raised so they are drawn over
// their neighbours; collapsing also closes the document list.
void OutgoingTab::postavi_izlez_magdok()
{
    for (ui::DBGrid* g : {DBGrid3, DBGrid4}) {
        g->setFixedHeight(m_expanded ? goods::kChoiceExpanded : goods::kChoiceCompact);
        if (m_expanded)
            g->raise();
    }
    if (!m_expanded)
        DBGrid9->hide();
    else if (DBGrid9->isHidden())
        BitBtn2Click();
}

// Opens or closes the document list. Pending header edits are saved and the list is refreshed
// before either, so the list does not show the values from before the edit.
void OutgoingTab::BitBtn2Click()
{
    Qizapdate();
    if (m_goods.QList_iz.isActive())
        m_goods.QList_iz.refresh();
    if (!DBGrid9->isHidden()) {
        DBGrid9->hide();
        return;
    }
    QWidget* page = m_vi.TabSheet3;
    const int top = headerArea->geometry().bottom() + 2;
    // With a page of 1000 by 700 and top at 220 the list becomes 992 wide and 480 high. On a page
    // 300 high only 80 would remain, so the minimum of 200 applies and the list runs past the
    // bottom edge. The upper limits are 1400 and 548.
    DBGrid9->setGeometry(4, top, std::min(page->width() - 8, 1400), std::min(548, std::max(page->height() - top, 200)));
    DBGrid9->raise();
    DBGrid9->show();
}

// Only closes the list and passes the partner of its current row to the window; with an empty list
// the partner stays as it was.
void OutgoingTab::DBGrid9CellClick()
{
    DBGrid9->hide();
    if (hasRows(m_goods.QList_iz))
        m_vi.postavi_firma(m_goods.QList_iz.fieldByName(QStringLiteral("firma"))->asInteger());
}

// ---------------------------------------------------------------- new document

void OutgoingTab::Button4Click()
{
    // An offer marked ownEmpty is not remembered as proposed. For a number 58 without that mark
    // m_proposed becomes 58, and Edit4Exit() then opens "58" with proposed set to true; with the
    // mark it opens the same number with false.
    const goods::NumberOffer offer = m_sales.offerIssueNumber();
    Edit4->setText(QString::number(offer.broj));
    m_proposed = offer.ownEmpty ? 0 : offer.broj;
    // Called directly, because setText() leaves the box unmodified and its own exit handler would
    // skip the call.
    Edit4Exit();
    DBEdit9->setFocus();
    Qizapdate();
}

// Opens the document whose number stands in the box. It counts as proposed only if the text still
// equals the number Button4Click() stored.
void OutgoingTab::Edit4Exit()
{
    const QString typed = Edit4->text();
    const bool proposed = m_proposed > 0 && typed.trimmed() == QString::number(m_proposed);
    // The proposal is good for one use. It is cleared before openIssue(), so typing the same
    // number again later is treated as an ordinary entry.
    m_proposed = 0;
    m_sales.openIssue(typed, proposed);
    // Shows the document the list actually stands on, which need not be the number typed; an empty
    // list empties both boxes.
    const QString shown = hasRows(m_goods.QList_iz) ? text(m_goods.QList_iz, "broj") : QString();
    Edit4->setText(shown);
    Edit64->setText(shown);
}

// ---------------------------------------------------------------- header boxes

void OutgoingTab::Qizapdate() { m_sales.Qizapdate(); }

void OutgoingTab::brisi_prazen_izlez() { m_sales.brisi_prazen_izlez(); }

void OutgoingTab::DBEdit15Enter() { m_sales.doz2 = true; }

void OutgoingTab::DBEdit15Exit() { Qizapdate(); }

// Saves first, so that the check reads the partner from the saved header. The check is an optional
// hook, called with the partner's number only if a header row exists.
void OutgoingTab::DBEdit10Exit()
{
    Qizapdate();
    if (m_sales.creditLimitCheck && hasRows(m_goods.Qizlez1))
        m_sales.creditLimitCheck(m_goods.Qizlez1.fieldByName(QStringLiteral("firma"))->asInteger());
}

// Posts a line still being edited before applyIssueLines(), which then has the new price to work
// with. The call is made even when nothing was being edited; only closed lines skip it.
void OutgoingTab::DBEdit19Exit()
{
    data::Query& lines = m_goods.Qizlez2;
    if (!lines.isActive())
        return;
    if (editing(lines))
        lines.post();
    m_sales.applyIssueLines();
}

void OutgoingTab::DBLookupComboBox5CloseUp()
{
    Qizapdate();
    // The focus goes to the box bound to the same field, where the chosen code can be seen.
    DBEdit75->setFocus();
}

void OutgoingTab::DBLookupListBox3Click() { Qizapdate(); }

// Does nothing unless the header is being edited, so a click that changed no value leaves the
// focus in place.
void OutgoingTab::focusNextIfEditing()
{
    if (!editing(m_goods.Qizlez1))
        return;
    // The Tab key is posted, not sent: it is handled after the current click has finished, and the
    // focus change then triggers the exit handler that saves. The event queue owns and deletes the
    // event.
    if (QWidget* from = QApplication::focusWidget())
        QCoreApplication::postEvent(from, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

// ---------------------------------------------------------------- searches

void OutgoingTab::Edit6Exit()
{
    const QString typed = Edit6->text();
    // Cleared before the search starts: a message or list opened below can move the focus and run
    // this handler again, and the second run then ends at the empty text.
    Edit6->clear();
    if (typed.trimmed().isEmpty())
        return;
    switch (m_sales.partnerFromText(typed)) {
    case Dm1Sales::PartnerEntry::None:
        ui::dialogs().message(QStringLiteral("Не постои избор"));
        break;
    case Dm1Sales::PartnerEntry::Listed:
        // kadebaraj is set before the list is shown, so the value is already in place when the
        // user picks a partner.
        m_goods.kadebaraj = 2;
        m_vi.showPartnerList();
        break;
    case Dm1Sales::PartnerEntry::Unchanged:
    case Dm1Sales::PartnerEntry::Written:
        break;
    }
}

void OutgoingTab::Edit15Exit()
{
    const QString typed = Edit15->text();
    Edit15->clear();
    // The converted text serves only for this emptiness test; searchIssues() receives the text as
    // it was typed.
    if (core::mb_en2(typed).trimmed().isEmpty())
        return;
    if (!m_sales.searchIssues(typed)) {
        ui::dialogs().message(QStringLiteral("Не постои избор"));
        return;
    }
    QWidget* page = m_vi.TabSheet3;
    // Starts at 300 and keeps 4 pixels free at the right: a page of 1000 by 700 gives a width of
    // 696 and a height of 583. From a page width of 1164 on, the limit of 860 applies.
    DBGrid54->setGeometry(300, 4, std::min(page->width() - 304, 860), std::min(583, page->height() - 8));
    DBGrid54->raise();
    DBGrid54->show();
}

void OutgoingTab::DBGrid54CellClick()
{
    if (!hasRows(m_sales.Qnajizlez))
        return;
    // The document is identified by iddok1 and not by the number shown in the grid. The results
    // are hidden only afterwards, so they stay open if showing the document throws.
    m_sales.showIssue(m_sales.Qnajizlez.fieldByName(QStringLiteral("iddok1"))->asLargeInt());
    DBGrid54->hide();
}

void OutgoingTab::Edit45Change() { m_sales.locateLineItem(Edit45->text()); }

// ---------------------------------------------------------------- sub-tabs

void OutgoingTab::PageControl1Change()
{
    // Only three pages need work when they come to the front, and each goes through a hook that
    // may be unset, in which case nothing happens. The reservations hook belongs to m_sales, the
    // other two to this tab.
    switch (PageControl1->currentIndex()) {
    case kSubColourSize:
        if (colourSizeShown)
            colourSizeShown();
        break;
    case kSubReservations:
        if (m_sales.reservationsRefresh)
            m_sales.reservationsRefresh();
        break;
    case kSubTender:
        if (tenderShown)
            tenderShown();
        break;
    default:
        break;
    }
}

} // namespace kovra::sales
