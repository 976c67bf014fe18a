/*
 * Builds the material-records window and connects it to the goods, ledger and item data behind it.
 * The constructor creates the controls, lays them out and gives m_goods the callbacks through
 * which it drives this window. Picking follows one path: a search lists its hits in a grid laid
 * over the tabs, a click on a row passes the value to m_goods, and the route registered in
 * wireRoutes for the current kadebaraj writes it into a document and moves the focus. Item hits
 * can be picked only after attachItems has run. Closing saves the open documents unless the server
 * is a backup copy.
 */
#include "goods/f_vi.h"

#include "core/formats.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/items/dm1_items.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/inventory/f_vi_count.h"
#include "goods/prices/f_vi_prices.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/f_firmi.h"
#include "ledger/masters/lookups.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/f_notify.h"
#include "ui/layout.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>

namespace kovra::goods {

Tf_vi* f_vi = nullptr;

namespace {

using data::putPosted;
using data::text;
using data::number;

// Parts joined by one blank; empty parts are kept, as the operator sees
// the gap.
QString joined(std::initializer_list<QString> parts)
{
    return QStringList(parts).join(u' ');
}

} // namespace

// The result depends on the two arguments alone, with the rules tried in order. With today 15
// March 2024, session year 2023 gives 31 December 2023 and session year 2024 gives 29 February
// 2024.
QDate postingToDate(int sessionYear, const QDate& today)
{
    // Only an earlier session year is closed off at its end; a session year after today's falls
    // through to the rules for today's date.
    if (sessionYear < today.year())
        return QDate(sessionYear, 12, 31);
    // Without this case the step back below would give 31 December of the previous year, a date
    // outside the current one.
    if (today.month() == 1)
        return QDate(today.year(), 1, 31);
    // Stepping back from the first of the month lets QDate find the length of the previous month,
    // leap years included.
    return QDate(today.year(), today.month(), 1).addDays(-1);
}

// The order of the steps matters. buildPages creates the tab pages that later builders fill, the
// layout needs the controls to exist, and FormCreate comes last because it writes into boxes made
// by buildPages.
Tf_vi::Tf_vi(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger, Dm1Goods& goods,
             Dm1MatFin& matfin, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_clients(clients), m_ledger(ledger), m_goods(goods), m_matfin(matfin)
{
    setObjectName(QStringLiteral("f_vi"));
    setCaption(QStringLiteral("Материјална евиденција"));
    buildHeader();
    buildPages();
    buildLists();
    buildMatFin();
    buildPanels();
    buildImport();
    buildDeclarations();
    buildExports();
    buildPostingControls();
    buildPostingTab();
    new PriceCorrectionPanel(*this, m_shell, m_goods);
    new CountPanel(*this, m_shell, m_clients, m_goods);

    StatusBar1 = create<QStatusBar>("StatusBar1");
    Timer10 = create<QTimer>("Timer10");
    // The constructor sets the half-second step but does not start the timer.
    Timer10->setInterval(500);
    connect(Timer10, &QTimer::timeout, this, [this] { ui::guard([this] { Timer10Timer(); }); });

    ui::Box form = ui::Box::vertical(this);
    ui::Box header = form.row();
    header.add(DBText1).add(DBText2).add(DBText3).spacing(20);
    header.add(DBText4).add(DBText5, 1).spacing(20);
    header.add(DBText6).add(DBText7, 1).add(Edit23).add(Image_note);
    form.add(PG1, 1);
    form.add(StatusBar1);

    wireRoutes();
    // The goods part outlives a window made for a while (tests, a second
    // instance): what it calls here stops with the window.
    QPointer<Tf_vi> self(this);
    // The page number is a PG1 index, so it has to agree with the Page enum. The guard pointer is
    // needed because the destructor does not remove this subscription.
    m_goods.pageWanted.subscribe([self](int page) {
        if (self)
            self->PG1->setCurrentIndex(page);
    });
    m_goods.viewChanged.subscribe([self](KindViewTab tab, const KindView& view) {
        if (self)
            self->applyView(tab, view);
    });
    // Each of these members holds a single callback, unlike the subscriptions above, so the window
    // constructed last is the one that receives them. They capture this directly, which is why the
    // destructor empties them.
    m_goods.itemNotFoundShown = [this](bool on) { Shape4->setVisible(on); };
    m_goods.guardStatus = [this](const QString& t) { StatusBar1->showMessage(t); };
    m_goods.stockStatus = [this](const QString& t) { StatusBar1->showMessage(t); };
    FormCreate();
}

Tf_vi::~Tf_vi()
{
    // The callbacks are emptied while the controls still exist: Qt deletes the child widgets only
    // after this body has run, and a later call would reach a destroyed label or status bar.
    m_goods.itemNotFoundShown = nullptr;
    m_goods.guardStatus = nullptr;
    m_goods.stockStatus = nullptr;
    m_goods.colorSizeShown = nullptr;
    m_goods.kniziTotalChanged = nullptr;
}

void Tf_vi::buildHeader()
{
    DBText1 = create<ui::DBText>("DBText1");
    DBText1->setDataSource(&m_shell.DQcomp);
    DBText1->setDataField(QStringLiteral("client"));
    // This label has no data source, unlike its neighbours; FormActivate writes the session's
    // client name into it.
    DBText2 = create<ui::DBText>("DBText2");
    DBText3 = create<ui::DBText>("DBText3");
    DBText3->setDataSource(&m_shell.DQcomp);
    DBText3->setDataField(QStringLiteral("godina"));
    DBText4 = create<ui::DBText>("DBText4");
    DBText4->setDataSource(&m_goods.DQparts);
    DBText4->setDataField(QStringLiteral("itemno"));
    DBText5 = create<ui::DBText>("DBText5");
    DBText5->setDataSource(&m_goods.DQparts);
    DBText5->setDataField(QStringLiteral("opis_item"));
    DBText6 = create<ui::DBText>("DBText6");
    DBText6->setDataSource(&m_ledger.DQfirmi);
    DBText6->setDataField(QStringLiteral("firma"));
    DBText7 = create<ui::DBText>("DBText7");
    DBText7->setDataSource(&m_ledger.DQfirmi);
    DBText7->setDataField(QStringLiteral("fir_ime"));
    // A QLabel has no click signal, so clicks on the partner number and name arrive through
    // eventFilter, as they do for Image_note below.
    for (QLabel* l : {static_cast<QLabel*>(DBText6), static_cast<QLabel*>(DBText7)}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
    Edit23 = create<QLineEdit>("Edit23");
    Edit23->setVisible(false);
    ui::onExit(Edit23, [this] { Edit23Exit(); });
    Image_note = create<QLabel>("Image_note", QStringLiteral("✉"));
    Image_note->setToolTip(QStringLiteral("Имате порака "));
    Image_note->setVisible(false);
    Image_note->installEventFilter(this);
}

void Tf_vi::buildPages()
{
    PG1 = create<QTabWidget>("PG1");
    struct PageDef {
        QWidget** page;
        const char* name;
        const char* caption;
    };
    // The order of the rows fixes the tab indices and must match the Page enum, because PG1Change,
    // helpLocation and pageWanted work with those numbers. A new page therefore needs its row and
    // its enum value at the same position. The first column points at the member that receives the
    // created widget.
    const PageDef pages[] = {
        {&TabSheet2, "TabSheet2", "Влез"},           {&TabSheet3, "TabSheet3", "Излез"},
        {&t_malop, "t_malop", "Малопродажба"},        {&TabSheet4, "TabSheet4", "Прегледи"},
        {&TabSheet5, "TabSheet5", "Контирање"},       {&TabSheet1, "TabSheet1", "Останати финансии"},
        {&t_komercija, "t_komercija", "Порачки-понуди "}, {&t_servis, "t_servis", "Сервис"},
        {&t_revers, "t_revers", "Реверси"},           {&TabSheet22, "TabSheet22", "Тест Мат-Фин"},
        {&TabSheet34, "TabSheet34", "Анализа"},       {&Admin, "Admin", "Admin"},
    };
    for (const PageDef& p : pages) {
        *p.page = create<QWidget>(p.name);
        QWidget* tab = *p.page;
        // The modules stack their maintenance groups on "Admin" taller than a
        // laptop screen: that page scrolls on its own rather than making the
        // window (and with it every other page) as tall.
        if (p.page == &Admin) {
            auto* scroll = new QScrollArea;
            scroll->setObjectName(QStringLiteral("AdminScroll"));
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setWidget(Admin);
            // For this page the tab widget holds the scroll area and not Admin itself, so
            // PG1->indexOf(Admin) finds nothing; use PageAdmin instead.
            tab = scroll;
        }
        PG1->addTab(tab, QString::fromUtf8(p.caption));
    }
    PG1->setTabVisible(PageService, false);
    PG1->setTabVisible(PageLoans, false);
    // Connected only after the tabs are added: the first tab added to an empty QTabWidget changes
    // the current index, which would run PG1Change in the middle of construction.
    connect(PG1, &QTabWidget::currentChanged, this, [this] { ui::guard([this] { PG1Change(); }); });

    // Incoming: the switches the edit guards read, and the not-found mark
    // of the item lookup.
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Може нов"));
    CheckBox3 = create<QCheckBox>("CheckBox3", QStringLiteral("Може промени"));
    Button1 = create<QPushButton>("Button1", QStringLiteral("Нов"));
    Button1->setEnabled(false);
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guard([this] { Button1Click(); }); });
    // The two switches keep one rule: new documents are allowed only while changes are. Ticking
    // this box also ticks CheckBox3, and unticking CheckBox3 unticks this one, which disables
    // "Нов" again. Unticking this box leaves CheckBox3 as it is. The handlers cannot loop, since
    // toggled fires only when the state really changes.
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        m_goods.vlezSwitches.mozeNov = on;
        Button1->setEnabled(on);
        if (on)
            CheckBox3->setChecked(true);
    });
    connect(CheckBox3, &QCheckBox::toggled, this, [this](bool on) {
        m_goods.vlezSwitches.mozePromeni = on;
        if (!on)
            CheckBox2->setChecked(false);
    });
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setMaximumWidth(80);
    // Only text the operator has edited opens a document. setText clears the modified flag, so
    // passing through the box after the program filled it does nothing.
    ui::onExit(Edit1, [this] {
        if (Edit1->isModified())
            Edit1Exit();
    });
    DBEdit1 = create<ui::DBEdit>("DBEdit1");
    DBEdit1->setDataSource(&m_goods.DQvlez1);
    DBEdit1->setDataField(QStringLiteral("data"));
    // Leaving the date writes the pending header changes at once, without waiting for another
    // action on the document.
    DBEdit1->onExit = [this] { Qvlapdate(); };
    Shape4 = create<QLabel>("Shape4", QStringLiteral("Непостоечки артикал"));
    Shape4->setStyleSheet(QStringLiteral("QLabel { background: red; color: white; padding: 2px; }"));
    Shape4->setVisible(false);
    buildIncoming();
    buildSerials();
    buildBuyOff();
    buildInvoicing();
    buildTender();

    Image31 = create<QLabel>("Image31", QStringLiteral("⚠"));
    Image31->setStyleSheet(QStringLiteral("QLabel { color: red; font-size: 18pt; }"));
    Image31->setVisible(false);
    ui::Box outgoing = ui::Box::vertical(TabSheet3);
    outgoing.row().stretch().add(Image31);
    outgoing.stretch();

    ME7 = create<QLineEdit>("ME7");
    Edit9 = create<QLineEdit>("Edit9");
    me11 = create<QLineEdit>("me11");
    me12 = create<QLineEdit>("me12");
    // The day and shift are laid out by the retail tab.
    ME7->setVisible(false);
    Edit9->setVisible(false);
    ui::Box retail = ui::Box::vertical(t_malop);
    retail.row().labelled(QStringLiteral("Од"), me11).labelled(QStringLiteral("До"), me12).stretch();
    retail.stretch();

}

void Tf_vi::buildLists()
{
    // Result lists shown over the tabs by the field that searched.
    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    DBGrid7->setDataSource(&m_ledger.DQnajfir);
    DBGrid7->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 50);
    DBGrid7->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Назив"), 250);
    DBGrid7->addColumn(QStringLiteral("fir_mesto"), QStringLiteral("Место"), 120);
    DBGrid7->addColumn(QStringLiteral("fir_edb"), QStringLiteral("ЕДБ"), 110);
    DBGrid7->addColumn(QStringLiteral("fir_adresa"), QStringLiteral("Адреса"), 180);
    DBGrid7->setReadOnly(true);
    DBGrid7->onCellClick = [this](int) { DBGrid7CellClick(); };
    DBGrid7->onTitleClick = [this](int) { DBGrid7TitleClick(); };
    // Enter picks the current row just as a click does; Escape closes the list without a pick, as
    // a click on a column title does.
    DBGrid7->onKeyDown = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            DBGrid7CellClick();
            return true;
        }
        if (e->key() == Qt::Key_Escape) {
            DBGrid7TitleClick();
            return true;
        }
        return false;
    };
    DBGrid7->setVisible(false);

    // Created without a data source, because the item part is not known yet; attachItems supplies
    // it.
    DBGrid8 = create<ui::DBGrid>("DBGrid8");
    DBGrid8->addColumn(QStringLiteral("itemno"), QStringLiteral("Шифра"), 70);
    DBGrid8->addColumn(QStringLiteral("opis_item"), QStringLiteral("Име на артиклот"), 250);
    DBGrid8->addColumn(QStringLiteral("em"), QStringLiteral("ем"), 35);
    DBGrid8->addColumn(QStringLiteral("cena1"), QStringLiteral("Цена"), 70).setFormat(QStringLiteral("#,##0.00"));
    DBGrid8->addColumn(QStringLiteral("kolicina"), QStringLiteral("Залиха"), 60);
    DBGrid8->addColumn(QStringLiteral("kolmag"), QStringLiteral("Залиха 2"), 60);
    DBGrid8->addColumn(QStringLiteral("proizvoditel"), QStringLiteral("Производител"), 140);
    DBGrid8->setReadOnly(true);
    DBGrid8->onCellClick = [this](int) { DBGrid8CellClick(); };
    DBGrid8->onTitleClick = [this](int) { DBGrid8TitleClick(); };
    DBGrid8->onKeyDown = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            DBGrid8CellClick();
            return true;
        }
        if (e->key() == Qt::Key_Escape) {
            DBGrid8TitleClick();
            return true;
        }
        return false;
    };
    DBGrid8->setVisible(false);

    DBGrid114 = create<ui::DBGrid>("DBGrid114");
    DBGrid114->setDataSource(&m_ledger.DQnajkon);
    DBGrid114->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 70);
    DBGrid114->addColumn(QStringLiteral("konto_ime"), QStringLiteral("Назив"), 300);
    DBGrid114->setReadOnly(true);
    DBGrid114->onCellClick = [this](int) { DBGrid114CellClick(); };
    DBGrid114->onTitleClick = [this](int) { DBGrid114TitleClick(); };
    // konto_vid is read from the dataset row although the grid has no column for it; rows holding
    // "S" get the blue background.
    DBGrid114->onDrawCell = [this](int row, int, ui::CellStyle& s) {
        if (DBGrid114->valueAt(row, QStringLiteral("konto_vid")).toString() == QLatin1String("S"))
            s.background = QColor(0xA6, 0xCA, 0xF0);   // sky blue
    };
    DBGrid114->setVisible(false);
}

// Registers what happens to a picked partner, item or account. The index is the kadebaraj value
// set by the search that opened the list: 1 writes to the incoming document, 2 to the outgoing
// one. After writing, a route moves the focus to the next control to fill.
void Tf_vi::wireRoutes()
{
    Dm1Goods::PickRoutes& r = m_goods.pickRoutes;
    // The control is looked up by object name when the pick happens, so it need not exist while
    // the routes are being wired. An unknown name leaves the focus where it is.
    auto focus = [this](const char* name) {
        if (auto* w = findChild<QWidget*>(QLatin1String(name)))
            w->setFocus();
    };
    // These are functions and not values, so a route reads the partner or item that is current at
    // the moment of the pick.
    auto partner = [this] { return m_ledger.currentFirma(); };
    auto item = [this] { return text(m_goods.Qparts, "itemno"); };
    r.partner[1] = [=, this] {
        putPosted(m_goods.Qvlez1, "firma", partner());
        focus("DBEdit2");
    };
    r.partner[2] = [=, this] {
        putPosted(m_goods.Qizlez1, "firma", partner());
        focus("DBEdit10");
    };
    // The quick search in the header uses 61. The route is deliberately empty, as such a pick
    // belongs to no document field.
    r.partner[61] = [] {};
    r.item[1] = [=, this] {
        putPosted(m_goods.Qvlez2, "itemno", item());
        focus("DBGrid6");
    };
    r.item[2] = [=, this] {
        putPosted(m_goods.Qizlez2, "itemno", item());
        focus("DBGrid10");
    };
    r.account[1] = [=, this] {
        putPosted(m_goods.Qvlez1, "konto5", m_ledger.currentKonto());
        focus("DBEdit67");
    };
}

// ---------------------------------------------------------------- lookups

void Tf_vi::postavi_firma(int firma) { m_goods.postavi_firma(firma); }
void Tf_vi::postaviPart(const QString& itemno) { m_goods.postaviPart(itemno); }
int Tf_vi::postaviItemno(const QString& itemno, int povik) { return m_goods.postaviItemno(itemno, povik); }
void Tf_vi::set_itemno(const QString& itemno) { m_goods.set_itemno(itemno); }
void Tf_vi::lociraj_dokument(const QString& dokbroj1) { m_goods.lociraj_dokument(dokbroj1); }

void Tf_vi::postavi_dokument(int vid, const QString& mag, const QString& dok, qint64 iddok1, qint64 iddok2)
{
    m_goods.postavi_dokument(vid, mag, dok, iddok1, iddok2);
}

// ---------------------------------------------------------------- life cycle

void Tf_vi::FormCreate()
{
    m_expandedIncoming = false;
    m_expandedOutgoing = false;
    // The day comes from the shell's clock, as do the dates in FormActivate, so the window agrees
    // with the rest of the program on what today is.
    ME7->setText(core::dateText(m_shell.clock().date()));
    Edit9->setText(QStringLiteral("1"));
    m_goods.novitemno.clear();
    m_testPosting = false;
    nesopiraj = false;
    setKeyPreview(true);
}

void Tf_vi::FormActivate()
{
    const QDate today = m_shell.clock().date();
    const data::Session s = m_shell.scope();
    // Each call rewrites the three date boxes, so dates typed there before are lost. With session
    // year 2023 and today 10 May 2024, ME3 gets 31 December 2023, me11 1 January 2023 and me12 10
    // May 2024.
    ME3->setText(core::dateText(postingToDate(s.godina, today)));
    me11->setText(core::dateText(QDate(s.godina, 1, 1)));
    me12->setText(core::dateText(today));
    DBText2->setText(s.clientName);
    translate();
    m_goods.dp_orig = 0;
    vobroila = false;
    autoizlez = false;
}

void Tf_vi::PG1Change()
{
    // The incoming and outgoing tabs each have their own current document, so switching between
    // them must make that document's partner current again; otherwise the header would keep
    // showing the partner of the tab just left.
    switch (PG1->currentIndex()) {
    case PageIncoming:
        postavi_firma(number(m_goods.QList_vl, "firma"));
        break;
    case PageOutgoing:
        postavi_firma(number(m_goods.QList_iz, "firma"));
        m_goods.vidlivost4();
        break;
    case PageMatFin:
        // Opened on the first visit to the tab and then left open, so coming back does not run the
        // query again.
        if (!m_goods.Qmag6.isActive())
            m_goods.Qmag6.open();
        break;
    case PageAdmin:
        // The search box is shown without taking the focus, and changing to another tab does not
        // hide it; Edit23Exit does.
        Edit23->setVisible(true);
        break;
    default:
        break;
    }
    m_goods.sredi_nesred();
}

void Tf_vi::FormClose()
{
    // The hook runs before the server test, so it is called on a backup copy as well.
    if (closing)
        closing();
    // A backup server's copy is never written.
    if (!m_shell.liveServer())
        return;
    m_goods.saveOpenDocuments();
    m_goods.sredi_nesred();
}

QString Tf_vi::helpLocation() const
{
    QString context;
    const Dm1Goods& g = m_goods;
    switch (PG1->currentIndex()) {
    case PageIncoming:
    case PageOutgoing: {
        const bool in = PG1->currentIndex() == PageIncoming;
        // Gives three lines: warehouse and kind, then number, date and invoice, then item code and
        // name. Number 15 of 12.03.2024 without an invoice gives "15 12.03.2024 ", the trailing
        // blank marking the empty part.
        context = joined({text(in ? g.QMag_vl : g.Qmag_iz, "mag"), text(in ? g.Qdok_vl : g.Qdok_iz, "dok_opis")})
                  + u'\n'
                  + joined({text(in ? g.Qvlez1 : g.Qizlez1, "broj"), text(in ? g.Qvlez1 : g.Qizlez1, "data"),
                            text(in ? g.Qvlez1 : g.Qizlez1, "faktura")})
                  + u'\n'
                  + joined({text(in ? g.Qvlez2 : g.Qizlez2, "itemno"), text(in ? g.Qvlez2 : g.Qizlez2, "opis_item")});
        break;
    }
    case PageRetail:
        context = joined({text(m_shell.Qcomp, "prod_mp"), ME7->text()});
        break;
    default:
        break;
    }
    // On tabs with no context of their own the text ends right after the line break.
    return QStringLiteral("Materijalno: ") + PG1->tabText(PG1->currentIndex()) + u'\n' + context;
}

void Tf_vi::m_helpdesk()
{
    if (ui::Form::helpRequest)
        ui::Form::helpRequest(*this);
}

// isHidden reads the label's own flag. isVisible would also be false while another tab is in
// front, so the label would be switched on at every tick there instead of alternating.
void Tf_vi::Timer10Timer() { Image31->setVisible(Image31->isHidden()); }

void Tf_vi::applyView(KindViewTab tab, const KindView& view)
{
    // The controls are passed by object name. The retail bills and the financial entries name only
    // a grid, with no set of sub-tabs to go with it.
    switch (tab) {
    case KindViewTab::Incoming:
        applyKindView(this, QStringLiteral("DBGrid6"), QStringLiteral("PageControl2"), view);
        break;
    case KindViewTab::Outgoing:
        applyKindView(this, QStringLiteral("DBGrid10"), QStringLiteral("PageControl1"), view);
        break;
    case KindViewTab::RetailBills:
        applyKindView(this, QStringLiteral("DBGrid30"), QString(), view);
        break;
    case KindViewTab::Orders:
        applyKindView(this, QStringLiteral("DBGrid64"), QStringLiteral("PageControl6"), view);
        break;
    case KindViewTab::FinancialEntries:
        applyKindView(this, QStringLiteral("DBGrid47"), QString(), view);
        break;
    }
}

// ---------------------------------------------------------------- header

bool Tf_vi::eventFilter(QObject* watched, QEvent* event)
{
    // Acts when the left button is released. The event still goes on to the base class, so the
    // search boxes cleared here keep their normal mouse handling.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == DBText6)
            ui::guard([this] { DBText6Click(); });
        else if (watched == DBText7)
            ui::guard([this] { DBText7Click(); });
        else if (watched == Image_note)
            ui::guard([this] { Image_noteClick(); });
        else if (watched == Edit2 || watched == Edit16)
            static_cast<QLineEdit*>(watched)->clear();
    }
    return ui::Form::eventFilter(watched, event);
}

void Tf_vi::Image_noteClick()
{
    // Help-desk replies come from the vendor's server, which is not
    // reached: the internal messages open.
    if (shell::f_notify)
        shell::f_notify->open();
}

void Tf_vi::DBText6Click()
{
    if (ledger::Tf_firmi* w = ledger::showF_firmi())
        w->showNormal();
}

void Tf_vi::DBText7Click()
{
    Edit23->clear();
    Edit23->setVisible(true);
    Edit23->setFocus();
}

void Tf_vi::Edit23Exit()
{
    // Hiding the box moves the focus, which leaves it again: the text is
    // taken first.
    const QString typed = Edit23->text().trimmed();
    Edit23->clear();
    Edit23->setVisible(false);
    // The nested run caused by hiding the box finds it already empty and stops here, so one entry
    // is searched once.
    if (typed.isEmpty())
        return;
    // A number hit ends there: the partner is current.
    ledger::pickPartnerHit(
        ledger::searchPartner(m_shell, m_ledger, typed), m_ledger, [](int) {},
        [this] {
            // Set before the list appears, so that a pick takes the empty route and cannot land in
            // a document field left over from an earlier search.
            m_goods.kadebaraj = 61;
            showPartnerList();
        },
        ledger::OneHit::Listed);
}

void Tf_vi::showPartnerList()
{
    // The list keeps a margin of 10 pixels on each side and is at most 760 wide: a window 500 wide
    // gives 480, one 1200 wide gives 760.
    DBGrid7->setGeometry(10, PG1->y() + 25, std::min(width() - 20, 760), 583);
    DBGrid7->setVisible(true);
    DBGrid7->raise();
    DBGrid7->setFocus();
}

void Tf_vi::DBGrid7CellClick()
{
    // The hit's number is all that is passed on; which field receives it was decided by the search
    // that opened the list.
    const int firma = number(m_ledger.Qnajfir, "firma");
    DBGrid7->setVisible(false);
    m_goods.partnerPicked(firma);
}

void Tf_vi::DBGrid7TitleClick() { DBGrid7->setVisible(false); }

void Tf_vi::attachItems(Dm1Items& items)
{
    // Only the address is kept, so the item part must outlive its use by this window.
    m_items = &items;
    DBGrid8->setDataSource(&items.DQnajpart);
}

void Tf_vi::showItemList(bool takeFocus)
{
    DBGrid8->setGeometry(10, PG1->y() + 25, std::min(width() - 20, 760), 583);
    DBGrid8->setVisible(true);
    DBGrid8->raise();
    // Without the focus the hits are merely displayed, and the operator can go on typing in the
    // current field.
    if (takeFocus)
        DBGrid8->setFocus();
}

void Tf_vi::DBGrid8CellClick()
{
    if (!m_items)
        return;
    // The code is read before the list is hidden, and the list closes even when there is no item
    // on the row.
    const QString itemno = text(m_items->Qnajpart, "itemno");
    DBGrid8->setVisible(false);
    if (itemno.isEmpty())
        return;
    // The order is fixed: the item must be current in Qparts first, because the next line takes
    // citemno from there and the route run by itemPicked takes the item code from there.
    m_items->openItem(itemno);
    m_items->Qpsr_inc(text(m_goods.Qparts, "citemno"));
    m_goods.itemPicked();
}

void Tf_vi::DBGrid8TitleClick() { DBGrid8->setVisible(false); }

void Tf_vi::DBGrid114CellClick()
{
    const QString konto = text(m_ledger.Qnajkon, "konto");
    DBGrid114->setVisible(false);
    m_goods.accountPicked(konto);
}

void Tf_vi::DBGrid114TitleClick()
{
    DBGrid114->setVisible(false);
    // Closing without a pick also shrinks the grid to a height of 5 pixels, so code that shows it
    // again has to set the height.
    DBGrid114->resize(DBGrid114->width(), 5);
}

// ---------------------------------------------------------------- incoming header

void Tf_vi::Button1Click()
{
    const NumberOffer offer = m_goods.offerIncomingNumber();
    Edit1->setText(QString::number(offer.broj));
    // With an offer of 128 that is not ownEmpty, Edit1Exit passes "128" to openIncoming marked as
    // proposed. With ownEmpty the 0 makes it pass the same number as if the operator had typed it.
    m_proposed = offer.ownEmpty ? 0 : offer.broj;
    // Called directly, because setText has cleared the modified flag and the exit handler would
    // skip the number. For the same reason the focus change below does not open the document a
    // second time.
    Edit1Exit();
    DBEdit1->setFocus();
}

void Tf_vi::Edit1Exit()
{
    const QString typed = Edit1->text();
    // The number counts as proposed only while the box still holds it: after an offer of 128,
    // changing the text to 130 makes it an ordinary typed number.
    const bool proposed = m_proposed > 0 && typed.trimmed() == QString::number(m_proposed);
    // A proposal is good for one use, so it is cleared before the document is opened; typing the
    // same number later is not taken for an offer.
    m_proposed = 0;
    m_goods.openIncoming(typed, proposed);
    // The box is set back to the document that is really current, or emptied when there is none,
    // so a number that could not be opened does not stay on show. This also clears the modified
    // flag.
    Edit1->setText(m_goods.QList_vl.isActive() && !m_goods.QList_vl.isEmpty()
                       ? m_goods.QList_vl.fieldByName(QStringLiteral("broj"))->asString()
                       : QString());
}

void Tf_vi::Qvlapdate()
{
    m_goods.Qvlapdate();
}

void Tf_vi::brisi_prazen_vlez()
{
    m_goods.brisi_prazen_vlez();
}

} // namespace kovra::goods
