// The offers and orders tab "Порачки-понуди ": building the controls, the
// lists, "Нова" and the number box, the header boxes and their saves, the
// searches, the web-order take-over and the module that installs the tab.

#include "sales/f_vi_offers.h"

#include "core/text.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/items/dm1_items.h"
#include "goods/kindviews.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "sales/dm1_offers.h"
#include "sales/dm1_sales.h"
#include "sales/f_vi_outgoing.h"
#include "sales/offerprint.h"
#include "sales/offers_deferred.h"
#include "sales/webshop.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kovra::sales {

using data::hasRows;
using data::text;

namespace {

// A search box is emptied by a click into it.
class ClearOnClick : public QObject {
public:
    using QObject::QObject;

protected:
    // The watched object is cast to QLineEdit without a test, so this filter may be installed on
    // line edits only; buildHeader puts one instance on both Edit22 and Edit20.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            static_cast<QLineEdit*>(watched)->clear();
        // False passes the release on, so the box still handles the click itself after being
        // emptied.
        return false;
    }
};

// A label that acts on a left click.
class ClickFilter : public QObject {
public:
    // The filter makes itself a child of the widget it watches and is deleted with it, which is
    // why callers create one with new and keep no pointer. The action must not hold anything that
    // can go before the widget does.
    ClickFilter(QWidget* w, std::function<void()> action) : QObject(w), m_action(std::move(action))
    {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The action runs when the left button is released, not when it is pressed, and the label
        // still receives the event afterwards.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            ui::guard(m_action);
        return false;
    }

private:
    std::function<void()> m_action;
};


} // namespace

// Builds the whole tab in a fixed order: the data object first, then the controls bound to it,
// then the layout, then the remaining parts and the hooks into the shared modules. The tab is a
// QObject child of the window and keeps references to everything else it is given, so those
// objects must outlive it.
OffersTab::OffersTab(goods::Tf_vi& vi, Dm1Offers& offers, Dm1Sales& sales, goods::Dm1Goods& goods,
                     goods::Dm1Items& items, shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger)
    : QObject(&vi), m_vi(vi), m_offers(offers), m_sales(sales), m_goods(goods), m_items(items), m_shell(shell),
      m_ledger(ledger)
{
    setObjectName(QStringLiteral("OffersTab"));
    // Must come before buildHeader, which binds DBGrid65 to the DQnajprof held in this object.
    m_work = std::make_unique<OffersTabData>(data::Connection::main(), shell, goods, offers, sales);
    m_deferred = new OffersDeferred(offers, this);
    buildHeader();
    buildLines();
    buildSubTabs();
    buildMenus();
    buildSide();
    // Places controls that buildHeader does not make, among them DBGrid64, PageControl6, DBText152
    // and Button262, so it has to follow the builders that create them.
    layOut();
    buildForming();
    buildService();
    buildColours();
    buildLinks();

    // Called when a partner is picked from the list while kPickCode is the active code, as
    // Edit20Exit arranges. It writes the number to the header and then saves, the same two steps
    // as for a partner found directly.
    m_goods.pickRoutes.partner[kPickCode] = [this] {
        data::putPosted(m_offers.Qprof1, "firma", m_ledger.currentFirma());
        Qprofapdate();
    };
    // A picked item goes into the current line in Qprof2, and the focus returns to the line grid
    // so that typing can go on there.
    m_goods.pickRoutes.item[kPickCode] = [this] {
        data::putPosted(m_offers.Qprof2, "itemno", text(m_goods.Qparts, "itemno"));
        DBGrid64->setFocus();
    };
    // The destructor does not undo this subscription, so the callback holds a QPointer and does
    // nothing once the tab is gone. A number of 0 or less empties the box. Because setText clears
    // the modified flag, a number shown this way is not opened again when the box is left.
    QPointer<OffersTab> self(this);
    m_offers.numberShown.subscribe([self](qint64 broj) {
        if (self)
            self->Edit19->setText(broj > 0 ? QString::number(broj) : QString());
    });
    // The view follows the kind list as it moves (by the operator or code).
    for (auto signal : {&data::DataSource::opened, &data::DataSource::rowsReset})
        connect(&m_offers.DQdok_prof, signal, this, [this] { ui::guard([this] { vidlivost6(); }); });
    connect(&m_offers.DQdok_prof, &data::DataSource::currentChanged, this,
            [this] { ui::guard([this] { vidlivost6(); }); });
}

// Takes back the callbacks that capture this tab and are kept in objects that live on. An entry
// left in pickRoutes would call into a deleted tab at the next pick, and m_goods must still exist
// at this point.
OffersTab::~OffersTab()
{
    // The panel went with the window's widgets before this tab.
    if (m_webShop)
        m_webShop->MOrders1.afterScroll = nullptr;
    m_goods.pickRoutes.partner.erase(kPickCode);
    m_goods.pickRoutes.item.erase(kPickCode);
}

// ---------------------------------------------------------------- building

void OffersTab::buildHeader()
{
    CheckBox20 = create<QCheckBox>("CheckBox20", QStringLiteral("Може промени"));
    CheckBox21 = create<QCheckBox>("CheckBox21", QStringLiteral("Може нов"));
    Button88 = create<QPushButton>("Button88", QStringLiteral("Нова"));
    Button88->setEnabled(false);
    // Together with the next handler this keeps one rule: a new document may be started only while
    // changes are allowed. Ticking CheckBox21 ticks CheckBox20 too, while unticking it leaves
    // CheckBox20 as it was. The signal comes only on a real change, so the two handlers cannot
    // call each other endlessly.
    connect(CheckBox21, &QCheckBox::toggled, this, [this](bool on) {
        m_goods.profSwitches.mozeNov = on;
        Button88->setEnabled(on);
        if (on)
            CheckBox20->setChecked(true);
    });
    // The other half of the rule: forbidding changes also forbids new documents, and through the
    // handler above disables Button88. Allowing changes does not by itself allow new ones.
    connect(CheckBox20, &QCheckBox::toggled, this, [this](bool on) {
        m_goods.profSwitches.mozePromeni = on;
        if (!on)
            CheckBox21->setChecked(false);
    });
    ui::onClick(Button88, [this] { Button88Click(); });
    Edit19 = create<QLineEdit>("Edit19");
    Edit19->setFixedWidth(70);
    // Only a number typed by the operator opens a document. Passing through the box with the Tab
    // key, or after the program has filled it, changes nothing.
    ui::onExit(Edit19, [this] {
        if (Edit19->isModified())
            Edit19Exit();
    });

    DBGrid69 = create<ui::DBGrid>("DBGrid69");
    DBGrid69->setDataSource(&m_offers.DQdok_prof);
    DBGrid69->setReadOnly(true);
    DBGrid69->addColumns({{"dok", "Док.", 45}, {"dok_opis", "   Документ", 150}});
    DBGrid69->setFixedWidth(215);
    // The collapsed height, which has to agree with m_kindsCollapsed; the cell and title click
    // handlers use the same 41.
    DBGrid69->setFixedHeight(41);
    DBGrid69->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_kindsCollapsed = true;
    DBGrid69->onCellClick = [this](int) { DBGrid69CellClick(); };
    DBGrid69->onTitleClick = [this](int) { DBGrid69TitleClick(); };
    BitBtn6 = create<QPushButton>("BitBtn6", QStringLiteral("Листа"));
    BitBtn6->setToolTip(QStringLiteral("Листа на сите документи"));
    ui::onClick(BitBtn6, [this] { BitBtn6Click(); });

    DBGrid31 = create<ui::DBGrid>("DBGrid31");
    DBGrid31->setDataSource(&m_offers.DQprof);
    DBGrid31->setReadOnly(true);
    DBGrid31->addColumns({{"broj", "Број", 50},
                          {"data", "Дата", 75},
                          {"valuta2", "важи", 75},
                          {"fir_ime", "Фирма", 130},
                          ui::ColumnSpec{"rezerv", "Рез", 30}.setYesNo(),
                          {"vkup3", "Износ", 90, false, QStringLiteral("#,##0.00")},
                          {"nfakt", "Фактура", 60},
                          {"mag", "Од Маг/П", 55},
                          {"mag2", "Во Маг/П", 55},
                          {"orderno", "Раб.налог", 90},
                          ui::ColumnSpec{"fl4", "Ok1", 30}.setYesNo(),
                          ui::ColumnSpec{"fl5", "Ok2", 30}.setYesNo()});
    // An expired document's date is red.
    DBGrid31->onDrawCell = [this](int row, int col, ui::CellStyle& style) {
        // Columns count from 0 in the order added above, so 1 is "data". The colour goes on the
        // document's date although valuta2 decides it; a column inserted before "data" would need
        // this number changed.
        if (col != 1)
            return;
        // An empty valuta2 gives an invalid value and is never red. The comparison includes the
        // time of day: a value of 10 May 00:00 already counts as passed at 09:00 on 10 May.
        const QDateTime valid = DBGrid31->valueAt(row, QStringLiteral("valuta2")).toDateTime();
        if (valid.isValid() && valid < m_shell.clock())
            style.foreground = Qt::red;
    };
    DBGrid31->onCellClick = [this](int) { DBGrid31CellClick(); };
    DBGrid31->onTitleClick = [this](int) { DBGrid31->hide(); };
    DBGrid31->hide();

    // Binds one edit box to a field of the document header and saves the header each time the box
    // is left. A box that needs more than the save replaces onExit afterwards, as DBEdit43 does.
    auto box = [this](ui::DBEdit*& e, const char* name, const char* field, int width) {
        e = create<ui::DBEdit>(name);
        e->setDataSource(&m_offers.DQprof1);
        e->setDataField(QLatin1String(field));
        e->setFixedWidth(width);
        e->onExit = [this] { Qprofapdate(); };
    };
    box(DBEdit39, "DBEdit39", "data", 82);
    box(DBEdit71, "DBEdit71", "dfak", 82);
    box(DBEdit42, "DBEdit42", "dval", 40);
    box(DBEdit40, "DBEdit40", "firma", 60);
    box(DBEdit60, "DBEdit60", "orderno", 100);
    box(DBEdit41, "DBEdit41", "datafak", 200);
    box(DBEdit44, "DBEdit44", "mag", 45);
    box(DBEdit76, "DBEdit76", "mag2", 45);
    box(DBEdit45, "DBEdit45", "porackakup", 90);
    box(DBEdit54, "DBEdit54", "opis", 200);
    box(DBEdit55, "DBEdit55", "opis2", 200);
    box(DBEdit43, "DBEdit43", "grabat", 50);
    // This assignment replaces the handler set by box(), so the save has to be repeated here. It
    // comes first, ahead of the recalculation that depends on the discount just typed.
    DBEdit43->onExit = [this] {
        Qprofapdate();
        m_offers.recalcDocumentDiscount();
    };
    DBText101 = create<ui::DBText>("DBText101");
    DBText101->setDataSource(&m_offers.DQprof1);
    DBText101->setDataField(QStringLiteral("fir_ime"));
    DBText101->setMinimumWidth(180);
    DBText101->setFrameShape(QFrame::StyledPanel);
    DBText100 = create<ui::DBText>("DBText100");
    DBText100->setDataSource(&m_offers.DQprof1);
    DBText100->setDataField(QStringLiteral("vkup3"));
    DBText100->setMinimumWidth(100);
    DBText100->setFrameShape(QFrame::StyledPanel);
    DBText100->setToolTip(QStringLiteral("Рекалкулирај цени со ддв"));
    new ClickFilter(DBText100, [this] { m_offers.recalcPricesWithVat(); });
    Label237 = create<QLabel>("Label237", QStringLiteral("Раб.налог"));

    // Binds a check box to a header field holding "1" or "0". A click does not save by itself: it
    // only asks for the focus to move on, and leaving the box is what runs the save. With
    // `rebuild`, sredi_nesred follows the save, so it runs after the new value has been handed
    // over.
    auto check = [this](ui::DBCheckBox*& c, const char* name, const char* caption, const char* field, bool rebuild) {
        c = create<ui::DBCheckBox>(name, QString::fromUtf8(caption));
        c->setDataSource(&m_offers.DQprof1);
        c->setDataField(QLatin1String(field));
        c->setValues(QStringLiteral("1"), QStringLiteral("0"));
        c->onClick = [this] { focusNextIfEditing(); };
        ui::onExit(c, [this, rebuild] {
            Qprofapdate();
            if (rebuild)
                m_goods.sredi_nesred();
        });
    };
    check(DBCheckBox19, "DBCheckBox19", "Резервација на материјали", "rezerv", true);
    check(DBCheckBox25, "DBCheckBox25", "Спремно (Ok1)", "fl4", true);
    check(DBCheckBox26, "DBCheckBox26", "Потврдено (Ok2)", "fl5", false);
    check(DBCheckBox29, "DBCheckBox29", "Завршен тендер", "fl6", false);

    DBLookupComboBox4 = create<ui::DBLookupComboBox>("DBLookupComboBox4");
    // Unlike the header controls this one edits the current line: it stores the chosen supplier's
    // firma in nb2 and shows fir_ime in its place. It starts hidden.
    DBLookupComboBox4->setDataSource(&m_offers.DQprof2);
    DBLookupComboBox4->setDataField(QStringLiteral("nb2"));
    DBLookupComboBox4->setListSource(&m_items.DQsupply);
    DBLookupComboBox4->setKeyField(QStringLiteral("firma"));
    DBLookupComboBox4->setListField(QStringLiteral("fir_ime"));
    DBLookupComboBox4->setFixedWidth(170);
    DBLookupComboBox4->hide();

    ButtonPon = create<QPushButton>("ButtonPon", QStringLiteral("Печати"));
    ui::onClick(ButtonPon, [this] { pecati_prof(int(OfferPrintMode::Preview)); });
    Label269 = create<QPushButton>("Label269", QStringLiteral("@Мail"));
    Label269->setFlat(true);
    ui::onClick(Label269, [this] { mailOfferClick(); });
    CheckBox49 = create<QCheckBox>("CheckBox49", QStringLiteral("proforma"));
    CheckBox64 = create<QCheckBox>("CheckBox64", QStringLiteral("Поврз.кл"));
    Edit71 = create<QLineEdit>("Edit71");
    Edit71->setFixedWidth(40);
    Edit71->setToolTip(QStringLiteral("Клиент на меморандумот"));
    CBpecat2 = create<QCheckBox>("CBpecat2", QStringLiteral("печат и потпис"));
    Button94 = create<QPushButton>("Button94", QStringLiteral("<"));
    Button94->setToolTip(QStringLiteral("Земи број на порачка од листата"));
    Button94->setFixedWidth(24);
    ui::onClick(Button94, [this] { Button94Click(); });

    // One filter serves both search boxes. It belongs to the tab and not to either box, since it
    // keeps no state of its own.
    auto* clearing = new ClearOnClick(this);
    Edit22 = create<QLineEdit>("Edit22");
    Edit22->setPlaceholderText(QStringLiteral("барај проф."));
    Edit22->setFixedWidth(110);
    ui::onExit(Edit22, [this] { Edit22Exit(); });
    Edit20 = create<QLineEdit>("Edit20");
    Edit20->setPlaceholderText(QStringLiteral("барај ф."));
    Edit20->setFixedWidth(110);
    ui::onExit(Edit20, [this] { Edit20Exit(); });
    for (QLineEdit* e : {Edit22, Edit20})
        e->installEventFilter(clearing);
    DBGrid65 = create<ui::DBGrid>("DBGrid65");
    DBGrid65->setDataSource(&m_work->DQnajprof);
    DBGrid65->setReadOnly(true);
    DBGrid65->addColumns({{"broj", "Број", 50},
                          {"data", "Дата", 75},
                          {"fir_ime", "Фирма", 200},
                          {"orderno", "Раб. налог", 90},
                          {"mzr", "M.Z.R.", 80},
                          {"vkup3", "Износ", 90, false, QStringLiteral("#,##0.00")}});
    DBGrid65->onCellClick = [this](int) { DBGrid65CellClick(); };
    DBGrid65->onTitleClick = [this](int) { DBGrid65->hide(); };
    DBGrid65->hide();

    CheckBox105 = create<QCheckBox>("CheckBox105", QStringLiteral("Барај ако има цена"));
    CheckBox106 = create<QCheckBox>("CheckBox106", QStringLiteral("Сокри кол 1"));
    CheckBox107 = create<QCheckBox>("CheckBox107", QStringLiteral("Сокри кол 2"));
    for (QCheckBox* c : {CheckBox106, CheckBox107})
        connect(c, &QCheckBox::toggled, this, [this] { ui::guard([this] { vidlivost6(); }); });
}

void OffersTab::layOut()
{
    QWidget* page = m_vi.t_komercija;
    auto* outer = qobject_cast<QBoxLayout*>(page->layout());
    // A spacer at the end of the page would compete with the line grid for free height, so it is
    // removed before anything is added. takeAt hands the item over to the caller, hence the
    // delete.
    if (outer && outer->count() > 0 && outer->itemAt(outer->count() - 1)->spacerItem())
        delete outer->takeAt(outer->count() - 1);
    // A page that has no layout yet gets a vertical one; otherwise the tab's parts are added below
    // what the page already holds.
    ui::Box box(outer ? outer : new QVBoxLayout(page));
    auto* header = new QWidget(page);
    ui::Box area = ui::Box::vertical(header);
    area.layout()->setContentsMargins(0, 0, 0, 0);
    area.layout()->setSpacing(3);
    auto label = [header](const char* caption) { return new QLabel(QString::fromUtf8(caption), header); };
    ui::Box top = area.row();
    top.add(DBGrid69, 0, Qt::AlignTop);
    ui::Box rows = top.column(1);
    rows.flow()
        .add(CheckBox21)
        .add(CheckBox20)
        .add(Button88)
        .labelled(label("Број"), Edit19)
        .labelled(label("Дата"), DBEdit39)
        .labelled(label("Важност"), DBEdit42)
        .add(BitBtn6)
        .add(Edit22)
        .add(ButtonPon)
        .add(Label269)
        .add(CheckBox49)
        .add(CheckBox64)
        .add(Edit71);
    rows.flow()
        .labelled(label("Фирма"), DBEdit40)
        .add(DBText101)
        .add(Edit20)
        .labelled(Label237, DBEdit60)
        .labelled(label("Од МП"), DBEdit44)
        .labelled(label("Во МП"), DBEdit76);
    area.flow()
        .labelled(label("Забелешка"), DBEdit41)
        .labelled(label("Порачка број од купувачот"), DBEdit45)
        .add(Button94)
        .labelled(label("Дата"), DBEdit71)
        .labelled(label("Доп.рабат%"), DBEdit43)
        .labelled(label("Вкупно"), DBText100);
    area.flow()
        .labelled(label("Испорака"), DBEdit54)
        .labelled(label("Начин и рок на плаќање"), DBEdit55)
        .add(DBLookupComboBox4)
        .labelled(label("Одговорен"), DBText152)
        .add(Button262)
        .add(Button282)
        .add(Image12)
        .add(Image26)
        .add(Image35);
    area.flow()
        .add(DBCheckBox19)
        .add(DBCheckBox25)
        .add(DBCheckBox26)
        .add(DBCheckBox29)
        .add(CheckBox105)
        .add(CheckBox106)
        .add(CheckBox107);
    // The sub-tabs are capped at 190 and only DBGrid64 has a stretch factor, so extra window
    // height goes to the lines.
    PageControl6->setMaximumHeight(190);
    box.add(header).add(DBGrid64, 1).add(PageControl6);
    // The two pop-up lists stay out of the layout and float above it. As children of the page they
    // are placed by setGeometry in page coordinates each time they are shown.
    for (QWidget* floating : {static_cast<QWidget*>(DBGrid31), static_cast<QWidget*>(DBGrid65)})
        floating->setParent(page);
}

// ---------------------------------------------------------------- switches, number, lists

void OffersTab::Qprofapdate() { m_offers.Qprofapdate(); }

// Nothing is kept here because the filter is owned by the widget and goes with it.
void OffersTab::onLabelClick(QWidget* w, std::function<void()> action) { new ClickFilter(w, std::move(action)); }

void OffersTab::focusNextIfEditing()
{
    // Without an open edit there is nothing to save, so the focus stays on the check box.
    if (!data::editing(m_offers.Qprof1))
        return;
    // The Tab key is posted, not sent, so it is handled after the current click has finished. The
    // focus then moves on as if the operator had pressed Tab, which triggers the exit handler and
    // the save.
    if (QWidget* from = QApplication::focusWidget())
        QCoreApplication::postEvent(from, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

void OffersTab::Button88Click()
{
    if (!CheckBox21->isChecked())
        return;
    // The number is asked for first because both the warning and the opening depend on the
    // proposal.
    const Dm1Offers::Proposal p = m_offers.proposeOfferNumber();
    // The warning does not stop the work: the proposed number is opened in either case, and the
    // operator is only told that no new one was taken.
    if (p.lastEmpty)
        ui::dialogs().message(QStringLiteral("Внимавајте, последниот документ е празен и не се зафаќа нов !"));
    // Filling the box from code leaves it unmodified, so the move of focus below does not make
    // Edit19Exit open the document a second time.
    Edit19->setText(QString::number(p.broj));
    m_offers.openOffer(Edit19->text(), true);
    DBEdit39->setFocus();
    Qprofapdate();
}

void OffersTab::Edit19Exit()
{
    m_offers.openOffer(Edit19->text(), false);
}

// Choosing a kind folds the list back and goes to the last document in Qprof, if that query is
// open. The view itself is adjusted by the currentChanged connection made in the constructor, not
// here.
void OffersTab::DBGrid69CellClick()
{
    m_kindsCollapsed = true;
    DBGrid69->setFixedHeight(41);
    if (m_offers.Qprof.isActive())
        m_offers.Qprof.last();
}

void OffersTab::DBGrid69TitleClick()
{
    m_kindsCollapsed = !m_kindsCollapsed;
    // The full height grows by 18 for each kind over a fixed 23: five kinds give 113. One kind
    // gives exactly 41, the collapsed height, and an empty list gives 23, which the max below
    // raises to 41.
    const int all = 18 * m_offers.Qdok_prof.recordCount() + 23;
    DBGrid69->setFixedHeight(m_kindsCollapsed ? 41 : std::max(41, all));
}

void OffersTab::BitBtn6Click()
{
    // The header is saved before the list is read again, so that the list can show what was just
    // typed. Both steps run even when the click only hides the list.
    Qprofapdate();
    m_offers.Qprof.refresh();
    if (DBGrid31->isVisible()) {
        DBGrid31->hide();
        return;
    }
    // The list starts 230 from the left and keeps 10 free at the right edge until it reaches 900:
    // a page 1000 wide gives 760, one 1200 wide gives 900 instead of 960.
    DBGrid31->setGeometry(230, 60, std::min(m_vi.t_komercija->width() - 240, 900), 420);
    DBGrid31->show();
    DBGrid31->raise();
}

void OffersTab::DBGrid31CellClick()
{
    DBGrid31->hide();
    m_goods.postavi_firma(data::number(m_offers.Qprof, "firma"));
}

void OffersTab::Button94Click()
{
    // Works only on a document of kind "pork" and only when Qporf has a row to take the number
    // from; in other cases the click is ignored without a message.
    if (text(m_offers.Qprof1, "dok") != u"pork" || !hasRows(m_work->Qporf))
        return;
    data::putPosted(m_offers.Qprof1, "porackakup", text(m_work->Qporf, "porackakup"));
}

// ---------------------------------------------------------------- searches

void OffersTab::Edit22Exit()
{
    // The text is copied before the box is emptied. The box is cleared on every exit, so a search
    // never runs twice on the same typing.
    const QString typed = Edit22->text();
    Edit22->clear();
    // The test is on the text as mb_en2 returns it, but the search below receives it as typed.
    if (core::mb_en2(typed).isEmpty())
        return;
    // With no match the result grid is not opened; only the message appears.
    if (m_work->searchOffers(typed) == 0) {
        ui::dialogs().message(QStringLiteral("Не постои избор"));
        return;
    }
    DBGrid65->setGeometry(230, 60, 600, 583);
    DBGrid65->show();
    DBGrid65->raise();
}

void OffersTab::DBGrid65CellClick()
{
    // The results are a separate query, so the click carries over just the key: iddok1 is looked
    // up in Qprof, and the document list moves to that row.
    const qint64 id = m_work->Qnajprof.fieldByName(QStringLiteral("iddok1"))->asLargeInt();
    DBGrid65->hide();
    m_offers.Qprof.locate(QStringLiteral("iddok1"), id);
}

void OffersTab::Edit20Exit()
{
    const QString typed = Edit20->text().trimmed();
    Edit20->clear();
    if (typed.isEmpty())
        return;
    const ledger::SearchOutcome out = ledger::searchPartner(m_shell, m_ledger, typed);
    const ledger::PartnerHit hit = ledger::partnerHit(out, m_ledger);
    if (hit.byNumber && hit.kind == ledger::PartnerHit::Taken && typed == QString::number(hit.firma))
        return;
    switch (hit.kind) {
    case ledger::PartnerHit::Taken:
        // One clear match is written to the header and saved at once, without showing the list.
        data::putPosted(m_offers.Qprof1, "firma", hit.firma);
        Qprofapdate();
        break;
    case ledger::PartnerHit::Choice:
        // Has to be set before the list is shown: this code leads the later pick to the partner
        // route registered in the constructor, which does the write and the save.
        m_goods.kadebaraj = kPickCode;
        m_vi.showPartnerList();
        break;
    default:
        ui::dialogs().message(QStringLiteral("Не постои избор"));
        break;
    }
}

// ---------------------------------------------------------------- web orders

WebTakeOver OffersTab::takeOverWebOrder(const WebOrder& order, const std::vector<WebOrderItem>& items)
{
    // Setting the box runs its toggled handler, so both switches in profSwitches are on before the
    // order is taken over. If it was already ticked no signal comes, and the switches already
    // stand that way. It stays ticked afterwards.
    CheckBox21->setChecked(true);
    const WebTakeOver done = m_work->takeOverWebOrder(order, items);
    m_vi.ordersvotek = false;
    // The take-over works through m_work, so an open line query is read again before the grid is
    // repainted.
    if (m_offers.Qprof2.isActive())
        m_offers.Qprof2.refresh();
    DBGrid64->viewport()->update();
    return done;
}

// ---------------------------------------------------------------- module

OffersModule::OffersModule(Dm1Offers& offers, Dm1Sales& sales, goods::Dm1Goods& goods, goods::Dm1Items& items,
                           shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, goods::Dm1GoodsReports* reports)
    : m_offers(offers), m_sales(sales), m_goods(goods), m_items(items), m_shell(shell), m_ledger(ledger),
      m_reports(reports)
{
}

// The tab lives on the goods module's window: no window of its own.
void OffersModule::declareForms(shell::FormList&) {}

void OffersModule::install(shell::TGlaven0&)
{
    // Creates the tab once, and only when the goods window exists; a call made before that leaves
    // m_tab empty, so a later call can still do it.
    if (goods::f_vi && !m_tab) {
        // The window becomes the tab's parent and deletes it, so the module does not.
        m_tab = new OffersTab(*goods::f_vi, m_offers, m_sales, m_goods, m_items, m_shell, m_ledger);
        if (m_reports)
            m_tab->attachWebShop(*m_reports);
        // The outgoing tab is found by its object name among the window's children, so it must be
        // installed before this one. If it is absent the offers tab simply stays unattached, and a
        // later call does not try again because m_tab is then set.
        if (auto* outgoing = goods::f_vi->findChild<OutgoingTab*>(QStringLiteral("OutgoingTab")))
            m_tab->attachOutgoing(*outgoing);
    }
}

} // namespace kovra::sales
