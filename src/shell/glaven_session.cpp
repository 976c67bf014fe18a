// The main window's session part: the session display, the active-client
// tiles, the year and language lists, the client search box, the module
// buttons, the client/year/language/tenant switches and the activation.

#include "shell/glaven0.h"

#include "core/paths.h"
#include "core/text.h"
#include "data/connection.h"
#include "data/fields.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/f_admin.h"
#include "shell/f_aktivni.h"
#include "shell/f_conn2.h"
#include "shell/f_helpdesk.h"
#include "shell/f_log.h"
#include "shell/f_login.h"
#include "shell/f_notify.h"
#include "shell/f_users.h"
#include "shell/glaven_adapt.h"
#include "shell/glaven_buttons.h"
#include "shell/session.h"
#include "shell/translation.h"
#include "ui/dbcontrols.h"
#include "ui/dbctrlgrid.h"
#include "ui/dbgrid.h"
#include "ui/layout.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>

namespace kovra::shell {

namespace {

// Runs `handler` on a mouse press on `w` (labels that act as links).
class ClickFilter : public QObject {
public:
    // The filter is a child of the widget it watches, so Qt deletes both together and callers can
    // create it with a bare new.
    ClickFilter(QWidget* w, std::function<void()> handler) : QObject(w), m_handler(std::move(handler))
    {
        w->installEventFilter(this);
        w->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The press is consumed here, so the label itself does not see it; other events go on as
        // usual.
        if (e->type() == QEvent::MouseButtonPress) {
            ui::guard(m_handler);
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_handler;
};

// Module windows closed before the session record when the program ends.
const QStringList& moduleWindows()
{
    // Compared with objectName in FormClose, so a name here has to match the window's object name
    // exactly.
    static const QStringList names{
        QStringLiteral("f_vi"),      QStringLiteral("f_finansii"), QStringLiteral("f_plati"),
        QStringLiteral("f_rnal"),    QStringLiteral("f_osnovni"),  QStringLiteral("f_tris"),
        QStringLiteral("f_kvif"),    QStringLiteral("f_Arhiva"),   QStringLiteral("f_kadrovska"),
        QStringLiteral("f_transport"), QStringLiteral("f_zgradi"), QStringLiteral("f_paper"),
        QStringLiteral("f_trans2"),  QStringLiteral("f_gym"),      QStringLiteral("f_patni")};
    return names;
}

QLabel* factLabel(const QString& text)
{
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("color: #555;"));
    return l;
}

} // namespace

// ------------------------------------------------------------------ layout

void TGlaven0::buildSessionArea(ui::Box& form)
{
    // The untranslated month names; DBGrid3CellClick builds the list anew in the chosen language.
    mmesec = {QStringLiteral("Јануари"), QStringLiteral("Февруари"), QStringLiteral("Март"),
              QStringLiteral("Април"),   QStringLiteral("Мај"),      QStringLiteral("Јуни"),
              QStringLiteral("Јули"),    QStringLiteral("Август"),   QStringLiteral("Септември"),
              QStringLiteral("Октомври"), QStringLiteral("Ноември"), QStringLiteral("Декември")};

    DBText1 = create<ui::DBText>("DBText1");
    QFont big = DBText1->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    DBText1->setFont(big);
    DBText1->setToolTip(QStringLiteral("Прикажи само клиентите од листата"));
    DBText5 = create<ui::DBText>("DBText5");
    DBText5->setFont(big);
    DBText2 = create<ui::DBText>("DBText2");
    DBText2->setToolTip(QStringLiteral("Смени Оператор"));
    DBText9 = create<ui::DBText>("DBText9");
    DBText9->setToolTip(QStringLiteral("Language"));
    DBText6 = create<ui::DBText>("DBText6");
    Label15 = create<QLabel>("Label15", QStringLiteral("Notes"));
    // Hidden until vidlivost0 finds the f01 right.
    Label15->setVisible(false);
    Lgodina->setVisible(true);
    Lgodina->setMargin(3);
    Lgodina->setToolTip(QStringLiteral("Активирање на клиенти во Поставености Активни клиенти во тековна година"));

    auto* session = create<QFrame>("Panel_session");
    session->setFrameShape(QFrame::StyledPanel);
    ui::Box s = form.panel(session, Qt::Horizontal);
    s.add(DBText5).spacing(8).add(DBText1, 1);
    ui::Box facts = s.column();
    facts.row().add(factLabel(QStringLiteral("Оператор:"))).add(DBText2).stretch();
    facts.row().add(factLabel(QStringLiteral("Јазик:"))).add(DBText9).stretch();
    facts.row().add(factLabel(QStringLiteral("Биро:"))).add(DBText6).stretch();
    s.add(Label15);

    ui::Box body = form.row(1);
    ButtonPanel = create<QWidget>("ButtonPanel");
    ButtonPanel->setMinimumWidth(230);
    // vidlivost0 empties and refills this layout on each activation, so nothing else should be put
    // into it.
    m_buttonLayout = new QVBoxLayout(ButtonPanel);
    m_buttonLayout->setContentsMargins(0, 0, 0, 0);
    body.add(ButtonPanel, 0, Qt::AlignTop);

    ui::Box right = body.column(1);
    Edit3 = create<QLineEdit>("Edit3");
    Edit3->setPlaceholderText(QStringLiteral("Барај клиент ..."));
    Edit3->setClearButtonEnabled(true);
    right.row().add(Edit3, 1);
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setReadOnly(true);
    // The year and language grids act as drop-downs: a click on the matching label shows them, and
    // choosing a row hides them again.
    DBGrid2->setVisible(false);
    DBGrid2->setMaximumHeight(135);
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setReadOnly(true);
    DBGrid3->setVisible(false);
    DBGrid3->setMaximumHeight(402);
    right.row().add(DBGrid2).add(DBGrid3).stretch();
    Label4 = create<QLabel>("Label4", QStringLiteral("Избери влезен фајл>>"));
    Label4->setVisible(false);
    FLB3 = create<QListWidget>("FLB3");
    // Its visibility is also a mode switch: while this list shows, Edit3Change filters the
    // configuration files instead of the clients.
    FLB3->setVisible(false);
    FLB3->setMaximumHeight(338);
    right.add(Label4).add(FLB3);

    DBCtrlGrid1 = create<ui::DBCtrlGrid>("DBCtrlGrid1");
    DBCtrlGrid1->setFields({QStringLiteral("client"), QStringLiteral("cl_ime")});
    DBCtrlGrid1->setColumnCount(4);
    DBCtrlGrid1->setCellSize(QSize(210, 40));
    auto* tiles = create<QScrollArea>("Shape1");
    tiles->setWidget(DBCtrlGrid1);
    // The grid keeps its own size and the frame scrolls over it, which is why attachSession has to
    // call adjustSize when rows change.
    tiles->setWidgetResizable(false);
    // Room for four columns and ten rows of 210 by 40 tiles with a little to spare: 864 by 404.
    tiles->setMinimumSize(4 * 210 + 24, 10 * 40 + 4);
    right.add(tiles, 1);

    MainMenu1 = create<QMenuBar>("MainMenu1");
    form.layout()->setMenuBar(MainMenu1);
    buildMenus();

    // textEdited reports the user's typing but not setText or clear, so code that changes the box
    // has to call Edit3Change itself when the list should follow.
    connect(Edit3, &QLineEdit::textEdited, this, [this] { ui::guard([this] { Edit3Change(); }); });
    ui::onExit(Edit3, [this] { Edit3Exit(); });
    // Activation covers the keyboard, the click signal below covers the mouse.
    connect(FLB3, &QListWidget::itemActivated, this, [this] { ui::guard([this] { FLB3Click(); }); });
    connect(FLB3, &QListWidget::itemClicked, this, [this] { ui::guard([this] { FLB3Click(); }); });
    new ClickFilter(Lgodina, [this] { DBText7Click(); });
    new ClickFilter(DBText9, [this] { DBText9Click(); });
    new ClickFilter(DBText2, [this] { Timer2->start(); });
    new ClickFilter(Label5, [this] { Label5Click(); });
    DBGrid2->onCellClick = [this](int) { DBGrid2CellClick(); };
    DBGrid3->onCellClick = [this](int) { DBGrid3CellClick(); };
    DBCtrlGrid1->onClick = [this] { DBCtrlGrid1Click(); };
    menu_glaven = new QMenu(this);
    menu_glaven->setObjectName(QStringLiteral("menu_glaven"));
    // A search text left in the box would otherwise still be there when the menu's command runs.
    connect(menu_glaven, &QMenu::aboutToShow, this, [this] { Edit3->clear(); });
    DBCtrlGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBCtrlGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_glaven->popup(DBCtrlGrid1->mapToGlobal(at)); });
    // Must come after buildMenus and after menu_glaven is created, because it adds its items to
    // these menus.
    buildCommandItems();
    // Every exit path closes the session record, also a quit that never
    // closes this window.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { comp0(); });
}

void TGlaven0::buildMenus()
{
    // Returns the new top-level menu, so that buildCommandItems and other code can add to it
    // later.
    auto group = [this](const char* name, const QString& caption) {
        QMenu* m = MainMenu1->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    Dokumenti1 = group("Dokumenti1", QStringLiteral("Документи"));
    Tabeli1 = group("Tabeli1", QStringLiteral("Табели"));
    Postavenosti1 = group("Postavenosti1", QStringLiteral("Поставености"));
    Pomos1 = group("Pomos1", QStringLiteral("Помош"));

    addMenuItem(Dokumenti1, "SmeniOperator1", QStringLiteral("Смени Оператор"), [this] { Timer2->start(); });
    Dokumenti1->addSeparator();
    addMenuItem(Dokumenti1, "Izlezi1", QStringLiteral("Излези без снимање"), [] { terminateProgram(); });

    addMenuItem(Postavenosti1, "Operatori1", QStringLiteral("Оператори"), [this] {
        if (requireAdministrator() && F_users) {
            F_users->show();
            F_users->raise();
        }
    });
    addMenuItem(Postavenosti1, "Administrativni1", QStringLiteral("Административни работи"), [this] {
        if (requireAdministrator() && f_admin) {
            f_admin->show();
            f_admin->raise();
        }
    });
    addMenuItem(Postavenosti1, "Lozinka1", QStringLiteral("Промена на лозинка на оператор"), [this] {
        Dm1Shell& dm = dm1();
        const QString userId = dm.scope().userId;
        // An empty user id means that nobody is logged in, so there is no password to change.
        if (!f_pwd || userId.isEmpty())
            return;
        // A local object, which stays alive until showModal below has returned.
        Operators ops(dm.Qusers.connection(), dm.scope().knig);
        f_pwd->startChange(ops, dm.writingSession(), userId,
                           dm.Qusers.lookup(QStringLiteral("user_id"), userId, QStringLiteral("user_ime")).toString());
        f_pwd->showModal();
    });
    addMenuItem(Postavenosti1, "Log1", QStringLiteral("ЛОГ на активности"), [this] {
        if (requireAdministrator() && f_log) {
            f_log->show();
            f_log->raise();
        }
    });
    Postavenosti1->addSeparator();
    N18 = addMenuItem(Postavenosti1, "N18", QStringLiteral("Дозволена манипулација со цел документ"), [this] { N18Click(); });
    // The item's check is the stored state itself: wholeDocument reads it and setWholeDocument
    // writes it.
    N18->setCheckable(true);

    addMenuItem(Pomos1, "Poraka1", QStringLiteral("Порака со другите корисници"), [] {
        if (f_notify)
            f_notify->open();
    });
    addMenuItem(Pomos1, "HELPDESK1", QStringLiteral("HELP DESK"), [this] {
        // Opened from this menu, the help desk starts without a place or a screen picture; the
        // tile menu's HELPDESK2 fills them in first.
        helplokacija.clear();
        screenfajl.clear();
        showHelpDesk(*this);
    });
}

// Adds a command to a menu and returns it for further setup. With an owner given, the action and
// its connection belong to that object: when the owner is destroyed, the item leaves the menu and
// its handler can no longer run. Without one, the action lives as long as the menu.
QAction* TGlaven0::addMenuItem(QMenu* menu, const char* name, const QString& caption, std::function<void()> handler,
                               QObject* owner)
{
    QAction* a = new QAction(caption, owner ? owner : menu);
    a->setObjectName(QLatin1String(name));
    menu->addAction(a);
    connect(a, &QAction::triggered, owner ? owner : this, [handler = std::move(handler)] { ui::guard(handler); });
    return a;
}

// Tells the operator when the right is missing, so callers can simply skip the command on false.
// In a condition it goes before the window's null check, so the refusal is shown even when the
// window does not exist.
bool TGlaven0::requireAdministrator()
{
    if (prava.isAdministrator())
        return true;
    showMessage(QStringLiteral("Nemate administratorski prava"));
    return false;
}

bool TGlaven0::wholeDocument() const { return N18->isChecked(); }

void TGlaven0::Otvori_Fparts()
{
    if (itemFormOpener)
        itemFormOpener();
}

void TGlaven0::setWholeDocument(bool on)
{
    // setChecked does not emit triggered, so the handler is called by hand to pass the new state
    // on.
    N18->setChecked(on);
    N18Click();
}

void TGlaven0::N18Click()
{
    // The data module may not be attached yet; the signal goes out in either case.
    if (m_dm)
        m_dm->setWholeDocument(N18->isChecked());
    emit wholeDocumentChanged(N18->isChecked());
}

// Connects the window's controls to the session's datasets. It has to run before prepareClients,
// aktiviraj_1 and the button code, which use m_clients without testing it.
void TGlaven0::attachSession(Dm1Clients& clients)
{
    m_clients = &clients;
    Dm1Shell& dm = dm1();
    // Reads the member at each call, so the guard follows a switch to the backup copy and back.
    clients.liveServer = [this] { return aktuelnakonekcija; };
    dm.yearLabelColour = [this](bool) { colourYearLabel(); };

    // The labels read the session record, so a change posted through postComp is what brings them
    // up to date.
    DBText1->setDataSource(&dm.DQcomp);
    DBText1->setDataField(QStringLiteral("cl_ime"));
    DBText5->setDataSource(&dm.DQcomp);
    DBText5->setDataField(QStringLiteral("client"));
    DBText2->setDataSource(&dm.DQcomp);
    DBText2->setDataField(QStringLiteral("user_ime"));
    DBText9->setDataSource(&dm.DQcomp);
    DBText9->setDataField(QStringLiteral("lang"));
    auto* knig = new data::DataSource(&dm.Qknig, this);
    DBText6->setDataSource(knig);
    DBText6->setDataField(QStringLiteral("descr"));
    DBCtrlGrid1->setDataSource(&clients.DQaktivni);
    // The tiles' area grows with the list inside its scroll frame.
    for (auto signal : {&data::DataSource::opened, &data::DataSource::rowsReset})
        connect(&clients.DQaktivni, signal, DBCtrlGrid1, [this] { DBCtrlGrid1->adjustSize(); });
    // Single insertions and removals change the number of tile rows just as a reopened list does.
    connect(&clients.DQaktivni, &data::DataSource::rowInserted, DBCtrlGrid1, [this] { DBCtrlGrid1->adjustSize(); });
    connect(&clients.DQaktivni, &data::DataSource::rowRemoved, DBCtrlGrid1, [this] { DBCtrlGrid1->adjustSize(); });
    DBGrid2->setDataSource(new data::DataSource(&dm.Qgod, this));
    DBGrid2->addColumn(QStringLiteral("godina"), QStringLiteral("Година"), 80);
    // Shades the years other than the clock's year: if that is 2024, both 2023 and 2025 are blue.
    DBGrid2->onDrawCell = [this](int row, int, ui::CellStyle& st) {
        if (DBGrid2->valueAt(row, QStringLiteral("godina")).toInt() != dm1().clock().date().year())
            st.background = QColor(135, 206, 235);
    };
    DBGrid3->setDataSource(new data::DataSource(&dm.Qlang, this));
    DBGrid3->addColumn(QStringLiteral("lang"), QStringLiteral("Јазик"), 60);
    DBGrid3->addColumn(QStringLiteral("lang_desc"), QString(), 140);
}

// ------------------------------------------------------------------- scope

void TGlaven0::postComp(const std::function<void()>& change)
{
    // Makes a change to the session record as one edit and post. When the record cannot be edited,
    // the change is not run at all and the caller gets no sign of it, so code that depends on the
    // result should read the field back.
    data::Query& comp = dm1().Qcomp;
    if (!data::startEdit(comp))
        return;
    change();
    comp.post();
}

// Shows the session's year and warns by colour when work is not in the current one. With the clock
// in 2024, 2024 is black on grey, 2023 white on green, and 2022 or 2025 red on yellow. Without a
// session row the label stays as it was.
void TGlaven0::colourYearLabel()
{
    const data::Query& comp = dm1().Qcomp;
    if (!comp.isActive() || comp.isEmpty())
        return;
    const int year = comp.fieldByName(QStringLiteral("godina"))->asInteger();
    // The session's clock is asked, not the workstation's date directly, so that label and year
    // grid agree.
    const int now = dm1().clock().date().year();
    Lgodina->setText(QString::number(year));
    QPalette p = Lgodina->palette();
    if (year == now) {
        p.setColor(QPalette::Window, QColor(Qt::lightGray));
        p.setColor(QPalette::WindowText, QColor(Qt::black));
    } else if (year == now - 1) {
        p.setColor(QPalette::Window, QColor(Qt::darkGreen));
        p.setColor(QPalette::WindowText, QColor(Qt::white));
    } else {
        p.setColor(QPalette::Window, QColor(Qt::yellow));
        p.setColor(QPalette::WindowText, QColor(Qt::red));
    }
    Lgodina->setPalette(p);
}

// -------------------------------------------------------------- activation

void TGlaven0::prepareClients(const QString&, const OperatorRights& rights, const QString& grcl2, int samo)
{
    // Runs once the operator is known: stores the rights, opens the client lists for the tenant
    // and year, picks a client, writes it to the session record and activates it. The order
    // matters, as later steps read what earlier ones set.
    Dm1Clients& c = *m_clients;
    data::Query& comp = dm1().Qcomp;
    prava = rights;
    samoclient = samo;
    const data::Session scope = dm1().scope();
    c.setClientGroups(grcl2);
    // Drops a search text left over from the previous operator, which would hide clients from the
    // new one.
    c.setNamePattern(QString());
    c.Qclients.close();
    c.Qclients.setParam(QStringLiteral("knig"), scope.knig);
    c.Qclients.open();
    // Closed before the parameters change, so that opening it runs the query with the new tenant
    // and year.
    c.Qaktivni.close();
    c.Qaktivni.setParam(QStringLiteral("knig"), scope.knig);
    c.Qaktivni.setParam(QStringLiteral("godina"), scope.godina);
    c.Qaktivni.open();
    // A positive number ties the operator to one client: 7 gives the filter client=7. With 0 the
    // list stays whole.
    if (samoclient > 0) {
        c.Qaktivni.setFilterText(QStringLiteral("client=%1").arg(samoclient));
        c.Qaktivni.setFiltered(true);
    }
    DBCtrlGrid1->setVisible(true);
    // The client used last may be missing in this year or outside the operator's groups; the first
    // one in the list then takes its place, and an empty list gives 0.
    if (!c.Qaktivni.locate(QStringLiteral("client"), scope.client))
        c.Qaktivni.first();
    const int client = c.Qaktivni.isEmpty() ? 0 : c.Qaktivni.fieldByName(QStringLiteral("client"))->asInteger();
    // Qclients is moved to the chosen client before its flags are asked for below.
    c.Qclients.locate(QStringLiteral("client"), client);
    // The client and its two group numbers go into one post, so the record is not stored with the
    // groups of another client.
    postComp([&] {
        comp.fieldByName(QStringLiteral("client"))->setAsInteger(client);
        comp.fieldByName(QStringLiteral("grupaf"))->setAsInteger(c.clientFlag(QStringLiteral("grupaf")));
        comp.fieldByName(QStringLiteral("grupap"))->setAsInteger(c.clientFlag(QStringLiteral("grupap")));
    });
    // Marks this activation as the full one after a login; aktiviraj_1 hands the mark to
    // runActivationSteps and clears it at the end.
    pipi = true;
    aktiviraj_1();
}

// Brings the whole program to the client and year in the session record: lists, datasets of the
// data modules, voucher groups, buttons and window controls. Callers post their change to the
// record first and then call this, since the record is the source of everything below.
void TGlaven0::aktiviraj_1()
{
    Dm1Shell& dm = dm1();
    Dm1Clients& c = *m_clients;
    data::Query& comp = dm.Qcomp;
    auto status = [this](const QString& text) { StatusBar1->showMessage(text); };
    // Without a session row there is no client to activate.
    if (!comp.isActive() || comp.isEmpty())
        return;
    const int client = comp.fieldByName(QStringLiteral("client"))->asInteger();
    if (c.Qclients.isActive())
        c.Qclients.locate(QStringLiteral("client"), client);
    // Joins the client's own suffix with the one of its active-year row: "A" and "1" give "A1".
    // The record is posted only when the text differs, and a client missing from the active list
    // contributes just the first part.
    auto chartSuffix = [&] {
        QString grk = c.clientText(QStringLiteral("grkplus"));
        if (c.Qaktivni.isActive() && c.Qaktivni.locate(QStringLiteral("client"), client))
            grk += c.Qaktivni.fieldByName(QStringLiteral("grkplus2"))->asString();
        if (comp.fieldByName(QStringLiteral("grkplus"))->asString() != grk)
            postComp([&] { comp.fieldByName(QStringLiteral("grkplus"))->setAsString(grk); });
    };
    chartSuffix();
    ap1 = c.clientFlag(QStringLiteral("fl12")) == 1;
    colourYearLabel();
    status(QStringLiteral("0%"));
    // Keeps the year grid on the session's year for the next time it is opened.
    if (dm.Qgod.isActive())
        dm.Qgod.locate(QStringLiteral("godina"), comp.fieldByName(QStringLiteral("godina"))->asInteger());

    // The datasets of every data module follow the new scope.
    // The operator's rights as read at login (rightsChanged keeps them current).
    data::Session session = dm.scope();
    // Set before the datasets are reopened, so that they work with the rights in force now.
    session.rights = prava;
    // Rows typed before another workstation locked their year or voucher
    // cannot be stored any more: they are dropped, and the operator is told.
    const QStringList dropped = dm.activation.reopenDatasets(session);
    if (!dropped.isEmpty())
        showMessage(QStringLiteral("Внесените промени не се запишани: ") + dropped.join(u' '));
    // The lists are placed on the client again after the reopening, because the steps below read
    // its flags and texts.
    if (c.Qclients.isActive())
        c.Qclients.locate(QStringLiteral("client"), client);
    if (c.Qaktivni.isActive())
        c.Qaktivni.locate(QStringLiteral("client"), client);

    // The voucher groups concern those who may view or edit finance; others go straight from 0% to
    // 100%.
    if (prava.mayView(QStringLiteral("f01"), QStringLiteral("r01"))) {
        data::Query& sub3 = c.Qgkniga3;
        if (!sub3.isActive()) {
            sub3.setParam(QStringLiteral("knig"), comp.fieldByName(QStringLiteral("KNIG"))->asInteger());
            sub3.setParam(QStringLiteral("grupa_kn"), comp.fieldByName(QStringLiteral("grupa_kn"))->asInteger());
            sub3.open();
        }
        // The group table needs its ten rows, 0 to 9, and at least one subgroup must exist;
        // otherwise both are built.
        if (c.Mkngr.recordCount() != 10 || sub3.isEmpty())
            init_kngrupi();
        const QString sub = comp.fieldByName(QStringLiteral("podgrupa_kn"))->asString();
        sub3.locate(QStringLiteral("podgrupa_kn"), sub);
        if (!sub3.isEmpty()) {
            const QString at = sub3.fieldByName(QStringLiteral("podgrupa_kn"))->asString();
            // When the remembered subgroup is not in the list, the one the list stands on replaces
            // it. If "35" is gone and the cursor is on "30", the record gets "30".
            if (at != sub)
                postComp([&] { comp.fieldByName(QStringLiteral("podgrupa_kn"))->setAsString(at); });
        }
        // Posted only on a difference, which spares a write when the same client is activated
        // again.
        const QString grPl = c.clientText(QStringLiteral("gr_pl"));
        if (comp.fieldByName(QStringLiteral("gr_pl"))->asString() != grPl)
            postComp([&] { comp.fieldByName(QStringLiteral("gr_pl"))->setAsString(grPl); });
        status(QStringLiteral("25%"));
    }
    dm.activation.runActivationSteps(pipi);
    status(QStringLiteral("100%"));
    // The order counts: vidlivost1 looks at whether the b_paper button is hidden, and vidlivost0
    // has just decided that.
    vidlivost0();
    vidlivost1();
    status(QStringLiteral("Може да изберете активност."));
    // Cleared last, so the next switch of client or year counts as an ordinary one.
    pipi = false;
}

// Reloads the active clients after they may have changed elsewhere and goes back to the session's
// client, then activates it again. The session record is left to aktiviraj_1.
void TGlaven0::returnToSessionClient(Dm1Clients& clients)
{
    const data::Query& comp = dm1().Qcomp;
    // 0 stands for no client when there is no session row.
    const int client = comp.isActive() && !comp.isEmpty() ? comp.fieldByName(QStringLiteral("client"))->asInteger() : 0;
    if (clients.Qaktivni.isActive()) {
        clients.Qaktivni.refresh();
        clients.Qaktivni.locate(QStringLiteral("client"), client);
    }
    if (clients.Qclients.isActive())
        clients.Qclients.locate(QStringLiteral("client"), client);
    // aktiviraj_1 sets this as well, but returns before that point when the session has no row.
    ap1 = clients.clientFlag(QStringLiteral("fl12")) == 1;
    aktiviraj_1();
}

// Rebuilds the ten voucher groups in memory and adds the first subgroup of a group where it is
// missing. The loop drives the session record through all groups, so the group chosen before is
// remembered and restored at the end.
void TGlaven0::init_kngrupi()
{
    Dm1Clients& c = *m_clients;
    data::Query& sub3 = c.Qgkniga3;
    data::MemTable& groups = c.Mkngr;
    data::Query& comp = dm1().Qcomp;
    const int knig = comp.fieldByName(QStringLiteral("KNIG"))->asInteger();
    // Read before the loop, which overwrites this field ten times.
    const int remembered = comp.fieldByName(QStringLiteral("grupa_kn"))->asInteger();
    sub3.close();
    sub3.setParam(QStringLiteral("knig"), knig);
    sub3.setParam(QStringLiteral("grupa_kn"), remembered);
    sub3.open();
    groups.emptyTable();
    for (int i = 0; i <= 9; ++i) {
        groups.append();
        groups.fieldByName(QStringLiteral("knig"))->setAsInteger(knig);
        groups.fieldByName(QStringLiteral("grupa"))->setAsInteger(i);
        groups.post();
        // The subgroups follow the session record's group (master source).
        postComp([&] { comp.fieldByName(QStringLiteral("grupa_kn"))->setAsInteger(i); });
        // The first subgroup is the group's digit followed by 0: group 3 gives "30", group 0 gives
        // "00".
        const QString sub = QString::number(i) + u'0';
        // Existing subgroups are left alone, so running this again adds no duplicates.
        if (!sub3.locate(QStringLiteral("podgrupa_kn"), sub)) {
            sub3.append();
            sub3.fieldByName(QStringLiteral("podgrupa_kn"))->setAsString(sub);
            sub3.post();
        }
    }
    // The session record stands on the loop's last group here, normally 9. That row is the
    // starting point if the remembered group is not found next.
    groups.locate(QStringLiteral("grupa"), comp.fieldByName(QStringLiteral("grupa_kn"))->asInteger());
    groups.locate(QStringLiteral("grupa"), remembered);
    // Read back from the table instead of using the remembered number, so the record receives a
    // group that the table holds.
    const int grupa = groups.fieldByName(QStringLiteral("grupa"))->asInteger();
    postComp([&] { comp.fieldByName(QStringLiteral("grupa_kn"))->setAsInteger(grupa); });
}

// ------------------------------------------------------------------ switches

void TGlaven0::DBCtrlGrid1Click()
{
    // Makes the selected tile's client the session's client. It is also called before a module
    // starts, after a year change and on leaving the search box, so it has to cost little when the
    // client is already current.
    Dm1Clients& c = *m_clients;
    data::Query& comp = dm1().Qcomp;
    if (!c.Qaktivni.isActive() || c.Qaktivni.isEmpty()) {
        showMessage(QStringLiteral("Немате активни клиенти"));
        return;
    }
    StatusBar1->clearMessage();
    // The normal value; OtstraniKlient1Click raises it to 2 for the time of a removal.
    c.kadesum = 1;
    const int selected = c.Qaktivni.fieldByName(QStringLiteral("client"))->asInteger();
    // Choosing the client that is already current skips the activation, and the open datasets stay
    // as they are.
    if (selected != comp.fieldByName(QStringLiteral("client"))->asInteger()) {
        c.Qclients.locate(QStringLiteral("client"), selected);
        // The same joined suffix as in aktiviraj_1, which then finds it in place and need not post
        // again.
        const QString grk = c.clientText(QStringLiteral("grkplus"))
            + c.Qaktivni.fieldByName(QStringLiteral("grkplus2"))->asString();
        // All fields that depend on the client change in one post, before the activation reads
        // them.
        postComp([&] {
            comp.fieldByName(QStringLiteral("client"))->setAsInteger(selected);
            comp.fieldByName(QStringLiteral("grupaf"))->setAsInteger(c.clientFlag(QStringLiteral("grupaf")));
            comp.fieldByName(QStringLiteral("grupap"))->setAsInteger(c.clientFlag(QStringLiteral("grupap")));
            comp.fieldByName(QStringLiteral("gr_pl"))->setAsString(c.clientText(QStringLiteral("gr_pl")));
            if (comp.fieldByName(QStringLiteral("grkplus"))->asString() != grk)
                comp.fieldByName(QStringLiteral("grkplus"))->setAsString(grk);
        });
        // 0 is the number prepareClients stores for an empty list, so it is reported as having no
        // client.
        if (comp.fieldByName(QStringLiteral("client"))->asInteger() == 0)
            showMessage(QStringLiteral("Немате активни клиенти"));
        aktiviraj_1();
    }
    Edit3->clear();
}

void TGlaven0::DBText7Click()
{
    Dm1Shell& dm = dm1();
    // Read again: a year the installation added since the login shows.
    if (dm.Qgod.isActive())
        dm.Qgod.refresh();
    else
        dm.Qgod.open();
    // The grid opens on the session's year, so the operator sees where the choice starts from.
    dm.Qgod.locate(QStringLiteral("godina"), dm.Qcomp.fieldByName(QStringLiteral("godina"))->asInteger());
    DBGrid2->setVisible(true);
    DBGrid2->raise();
}

// Switches the session to the year clicked. Three cases follow: the current client exists in that
// year, other clients do, or none has been carried over yet.
void TGlaven0::DBGrid2CellClick()
{
    Dm1Shell& dm = dm1();
    Dm1Clients& c = *m_clients;
    data::Query& comp = dm.Qcomp;
    if (!dm.Qgod.isActive() || dm.Qgod.isEmpty())
        return;
    const int year = dm.Qgod.fieldByName(QStringLiteral("godina"))->asInteger();
    // The active-clients list follows the year through its master source.
    postComp([&] { comp.fieldByName(QStringLiteral("godina"))->setAsInteger(year); });
    DBGrid2->setVisible(false);
    if (c.Qaktivni.isActive() && !c.Qaktivni.isEmpty()) {
        if (c.Qaktivni.locate(QStringLiteral("client"), comp.fieldByName(QStringLiteral("client"))->asInteger())) {
            // Called directly, because the client number is unchanged and DBCtrlGrid1Click would
            // skip the activation.
            aktiviraj_1();
        } else {
            // The current client is not active in the new year, so the first one is taken; its
            // number differs, and the click handler does the activation.
            c.Qaktivni.first();
            DBCtrlGrid1Click();
        }
        return;
    }
    // The year has no clients: an administrator is offered the transfer window, others are told
    // whom to ask.
    if (prava.isAdministrator()) {
        // The administrator can carry the clients over right away.
        if (f_aktivni)
            f_aktivni->openFromMenu();
        showMessage(QStringLiteral("Клиентите не се префрлени во оваа година, Може да ги префрлите од претходната."));
    } else
        showMessage(QStringLiteral("Клиентите не се префрлени во оваа година, Администраторот треба да изврши пренос."));
    // The year has changed all the same, so the datasets must follow it even without a client.
    aktiviraj_1();
}

void TGlaven0::DBText9Click()
{
    Dm1Shell& dm = dm1();
    if (!dm.Qlang.isActive())
        dm.Qlang.open();
    const int rows = dm.Qlang.recordCount();
    // Sized to its rows: 5 rows under a header of 24 pixels give 117. The result stays between 21
    // and 402, the limit also set when the grid was built.
    DBGrid3->setFixedHeight(qBound(21, 18 * rows + 3 + DBGrid3->horizontalHeader()->height(), 402));
    // A second click on the label closes the list again without a choice.
    DBGrid3->setVisible(!DBGrid3->isVisible());
    DBGrid3->raise();
}

void TGlaven0::DBGrid3CellClick()
{
    Dm1Shell& dm = dm1();
    if (!dm.Qlang.isActive() || dm.Qlang.isEmpty())
        return;
    // The session keeps the language by its number, while the grid shows its code and description.
    const int lng = dm.Qlang.fieldByName(QStringLiteral("lng"))->asInteger();
    postComp([&] { dm.Qcomp.fieldByName(QStringLiteral("lng"))->setAsInteger(lng); });
    DBGrid3->setVisible(false);
    // Advice only; the switch goes on below in the same way.
    if (lng == 0)
        showMessage(QStringLiteral("Најдобро е да го рестартирате програмот !"));
    // The new language must be loaded before translate goes through the window's texts.
    if (translation)
        translation->languageChanged();
    translate();
    // Translation starts from the original names, as mmesec may already hold another language.
    // Without a translation object the originals are used.
    const QStringList names{QStringLiteral("Јануари"), QStringLiteral("Февруари"), QStringLiteral("Март"),
                            QStringLiteral("Април"),   QStringLiteral("Мај"),      QStringLiteral("Јуни"),
                            QStringLiteral("Јули"),    QStringLiteral("Август"),   QStringLiteral("Септември"),
                            QStringLiteral("Октомври"), QStringLiteral("Ноември"), QStringLiteral("Декември")};
    mmesec.clear();
    for (const QString& m : names)
        mmesec << (translation ? translation->Prevedi(m) : m);
}

// ------------------------------------------------------------ search box

void TGlaven0::edit3key(QChar key)
{
    QString t = Edit3->text();
    // Code 8 is Backspace, as FormKeyDown passes it; on an empty text it changes nothing.
    if (key.unicode() == 8)
        t.chop(1);
    else
        t += key;
    Edit3->setText(t);
    // setText does not emit textEdited, so the search is started by hand.
    Edit3Change();
}

void TGlaven0::Edit3Change()
{
    // The converted text, not the typed one, is what gets compared and searched for below.
    const QString key = core::mb_en2(Edit3->text());
    if (FLB3->isVisible()) {
        QDir dir(core::paths::workDir());
        // The key may stand anywhere after the prefix: "abc" gives Kovra*abc*.ini, and an empty
        // key lists all files of that form.
        dir.setNameFilters({QStringLiteral("Kovra*") + key + QStringLiteral("*.ini")});
        dir.setFilter(QDir::Files);
        dir.setSorting(QDir::Name | QDir::IgnoreCase);
        FLB3->clear();
        FLB3->addItems(dir.entryList());
        return;
    }
    Dm1Clients& c = *m_clients;
    // Before the login there is no list to search (the focus may leave the
    // box for the connection dialog).
    if (!c.Qaktivni.isActive())
        return;
    // A reference, so the assignments below update m_searchKey for the next call.
    QString& previous = m_searchKey;
    // Typing on narrows the list no further than one client; a shorter key
    // always widens it again.
    const bool longer = key.startsWith(previous) && key.size() > previous.size();
    // With one client left, further letters are accepted without a query: if "an" leaves one,
    // "ana" changes nothing in the list. The key is still remembered, so that deleting a letter
    // counts as shorter and searches again.
    if (!key.isEmpty() && longer && c.Qaktivni.recordCount() < 2) {
        previous = key;
        return;
    }
    QString k = key;
    c.setNamePattern(k);
    c.Qaktivni.refresh();
    // A letter that leaves no client is taken back: if "pet" finds some and "petx" none, the box
    // returns to "pet" and the list is read once more. This is done for one letter, not repeated.
    if (c.Qaktivni.isEmpty() && !k.isEmpty()) {
        k.chop(1);
        c.setNamePattern(k);
        c.Qaktivni.refresh();
        Edit3->setText(k);
    }
    previous = k;
}

// Leaving the box with a text in it means choosing the client the list stands on.
void TGlaven0::Edit3Exit()
{
    // While the file list shows there is no client to choose, and before attachSession there is no
    // list.
    if (FLB3->isVisible() || !m_clients)
        return;
    if (!Edit3->text().isEmpty())
        DBCtrlGrid1Click();
    Edit3->clear();
    // Comes after the choice, because it widens the list again and the selected row must be read
    // first.
    Edit3Change();
}

// Returns true when the key was used for the search. Shift is let through for capitals, while
// combinations with Ctrl or Alt stay with the menus and shortcuts.
bool TGlaven0::FormKeyDown(QKeyEvent* event)
{
    // Keys typed anywhere on the main window go to the client search box.
    if (!m_clients || QApplication::focusWidget() == Edit3 || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    // Another input box that has the focus keeps its own keys.
    if (qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        return false;
    if (event->key() == Qt::Key_Backspace) {
        edit3key(QChar(8));
        return true;
    }
    const QString text = event->text();
    // Enter, Tab and the arrows give no single printable character, so they are left to the
    // window.
    if (text.size() == 1 && text.at(0).isPrint()) {
        edit3key(text.at(0));
        return true;
    }
    return false;
}

// ------------------------------------------------------------- buttons

QPushButton* TGlaven0::moduleButton(const QString& name) const
{
    // Null for a module whose button has not been needed so far; vidlivost0 creates the buttons on
    // first use.
    return ButtonPanel->findChild<QPushButton*>(name, Qt::FindDirectChildrenOnly);
}

// Rebuilds the column of module buttons for the present rights and client. Buttons are made once
// and then hidden or shown again, while the row layouts around them are thrown away and made anew.
void TGlaven0::vidlivost0()
{
    Dm1Clients& c = *m_clients;
    const ClientFlag flag = [&c](const QString& column) { return c.clientFlag(column); };
    const ButtonLayout layout = layoutModuleButtons(prava, flag, [this] {
        QSet<QString> names;
        // Only modules registered through addModule can have a button.
        for (const ModuleLauncher& m : m_modules)
            names.insert(m.button);
        return names;
    }());
    while (QLayoutItem* item = m_buttonLayout->takeAt(0)) {
        if (QLayout* row = item->layout()) {
            // Deleting a layout item does not delete its widget, so the buttons survive as
            // children of ButtonPanel. The inner items go before the row that holds them.
            while (QLayoutItem* inner = row->takeAt(0))
                delete inner;
        }
        delete item;
    }
    // Everything is hidden first, so a button that no longer qualifies stays hidden.
    for (QPushButton* b : ButtonPanel->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        b->setVisible(false);
    QHBoxLayout* lastRow = nullptr;
    for (const ButtonPlacement& p : layout.buttons) {
        QPushButton* b = moduleButton(p.name);
        if (!b) {
            const auto& rules = moduleButtonRules();
            // The search cannot fail, because the names in the layout come from this same table.
            const auto rule = std::find_if(rules.begin(), rules.end(), [&](const ModuleButtonRule& r) { return r.name == p.name; });
            b = new QPushButton(rule->caption, ButtonPanel);
            b->setObjectName(p.name);
            b->setMinimumHeight(36);
            // A copy for the handler: the layout that p refers to is gone by the time of a click.
            const QString name = p.name;
            connect(b, &QPushButton::clicked, this, [this, name] { ui::guard([this, name] { moduleButtonClick(name); }); });
        }
        b->setVisible(true);
        // The second button gets no stretch, so b_kadro fills the row and b_kadro2 stays at its
        // natural width.
        if (p.sharesRow && lastRow) {
            lastRow->addWidget(b);
            continue;
        }
        lastRow = new QHBoxLayout;
        lastRow->addWidget(b, 1);
        m_buttonLayout->addLayout(lastRow);
    }
    // Takes up the space below, which keeps the rows together at the top.
    m_buttonLayout->addStretch(1);
    Label15->setVisible(prava.has(QStringLiteral("f01")));
    // Set once more in case the activation has reopened the list, so the operator stays tied to
    // the one client.
    if (samoclient > 0 && c.Qaktivni.isActive()) {
        c.Qaktivni.setFilterText(QStringLiteral("client=%1").arg(samoclient));
        c.Qaktivni.setFiltered(true);
    }
    m_layoutHeight = layout.windowHeight;
}

// Applies the adaptation rules to the open windows and then puts the session's voucher group and
// subgroup in line with the client's options.
void TGlaven0::vidlivost1()
{
    Dm1Clients& c = *m_clients;
    data::Query& comp = dm1().Qcomp;
    AdaptContext ctx;
    ctx.rights = prava;
    ctx.client = [&c](const QString& column) { return c.clientFlag(column); };
    ctx.knig = comp.fieldByName(QStringLiteral("KNIG"))->asInteger();
    ctx.clientNo = comp.fieldByName(QStringLiteral("client"))->asInteger();
    const QPushButton* paper = moduleButton(QStringLiteral("b_paper"));
    // isHidden tells whether the button itself was hidden; isVisible would also be false while the
    // main window is not on screen yet.
    ctx.paperMillButton = paper && !paper->isHidden();
    QList<QWidget*> windows;
    for (ui::Form* f : ui::Form::all())
        windows << f;
    applyAdaptation(ctx, windows);

    // The current voucher group and subgroup.
    data::Query& sub3 = c.Qgkniga3;
    // Opens the subgroups if need be, with the group the session record holds at the moment of the
    // call.
    auto openSubgroups = [&] {
        if (sub3.isActive())
            return;
        sub3.setParam(QStringLiteral("knig"), ctx.knig);
        sub3.setParam(QStringLiteral("grupa_kn"), comp.fieldByName(QStringLiteral("grupa_kn"))->asInteger());
        sub3.open();
    };
    const bool grupi = c.clientFlag(QStringLiteral("f_grupi")) == 1;
    // Groups without subgroups: the first subgroup of the list is used. With both options on, the
    // operator's own choice stays untouched.
    if (c.clientFlag(QStringLiteral("f_podgr")) == 0 && grupi) {
        openSubgroups();
        sub3.first();
        if (!sub3.isEmpty()) {
            const QString sub = sub3.fieldByName(QStringLiteral("podgrupa_kn"))->asString();
            postComp([&] { comp.fieldByName(QStringLiteral("podgrupa_kn"))->setAsString(sub); });
        }
    }
    if (!grupi) {
        c.Mkngr.locate(QStringLiteral("grupa"), 0);
        // Posted before the subgroups are opened, so that a list still closed is read for group 0.
        postComp([&] { comp.fieldByName(QStringLiteral("grupa_kn"))->setAsInteger(0); });
        openSubgroups();
        // "00" is the first subgroup of group 0, the one init_kngrupi adds when it is missing.
        if (sub3.locate(QStringLiteral("podgrupa_kn"), QStringLiteral("00"))) {
            const QString sub = sub3.fieldByName(QStringLiteral("podgrupa_kn"))->asString();
            postComp([&] { comp.fieldByName(QStringLiteral("podgrupa_kn"))->setAsString(sub); });
        }
    }
}

// Registers a module, replacing an earlier entry for the same button, so a button has one
// launcher. The order of registration has no effect on the layout, and the button appears at the
// next vidlivost0.
void TGlaven0::addModule(ModuleLauncher launcher)
{
    std::erase_if(m_modules, [&](const ModuleLauncher& m) { return m.button == launcher.button; });
    m_modules.push_back(std::move(launcher));
}

void TGlaven0::moduleButtonClick(const QString& button)
{
    for (const ModuleLauncher& m : m_modules) {
        if (m.button != button)
            continue;
        // The client is switched before the launch, so the module's window opens on the data of
        // the selected tile.
        if (m.switchClient)
            DBCtrlGrid1Click();
        m.launch();
        return;
    }
}

// --------------------------------------------------- tenant switch, exit

void TGlaven0::Label5Click()
{
    // Closes the session record first, while the connection it is written through is still open.
    comp0();
    // No module can be started from here until the next activation shows the buttons again.
    for (QPushButton* b : ButtonPanel->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        b->setVisible(false);
    data::Connection::main().close();
    if (F_conn2) {
        F_conn2->Edit1->clear();
        F_conn2->StatusBar1->showMessage(QStringLiteral("Конекција со сервер ..."));
        F_conn2->setEnabled(true);
    }
    DBCtrlGrid1->setVisible(false);
    Label4->setVisible(true);
    // Must be visible before Edit3Change below, which then fills it with files instead of
    // searching the clients.
    FLB3->setVisible(true);
    FLB3->raise();
    Edit3->clear();
    Edit3Change();
}

void TGlaven0::FLB3Click()
{
    QListWidgetItem* item = FLB3->currentItem();
    // No current row means there is nothing to connect to.
    if (!item)
        return;
    imefajl = QDir(core::paths::workDir()).filePath(item->text());
    Edit3->clear();
    // Hidden before the new login, so the search box works on clients again from then on.
    FLB3->setVisible(false);
    Label4->setVisible(false);
    // 1 means that the chosen file was accepted. The connection dialog then runs to its end before
    // the caption is set, because the name comes from the new tenant's data.
    if (izberiini(imefajl) == 1) {
        mozekonekcija = true;
        directconect = true;
        DBCtrlGrid1->setVisible(true);
        if (F_conn2)
            F_conn2->showModal();
        Dm1Shell& dm = dm1();
        if (dm.Qknig.isActive() && !dm.Qknig.isEmpty())
            setCaption(QStringLiteral("Kovra ") + dm.Qknig.fieldByName(QStringLiteral("descr"))->asString());
        return;
    }
    showMessage(QStringLiteral("Problem so identifikacija."));
    // A file that is not accepted ends in closing the window, as the former connection has been
    // given up already.
    close();
}

void TGlaven0::FormClose()
{
    // Module windows are closed here only while on the live server; comp0 runs in both cases.
    if (aktuelnakonekcija) {
        for (ui::Form* f : ui::Form::all())
            if (f != this && f->isVisible() && moduleWindows().contains(f->objectName()))
                f->close();
    }
    // Comes after the windows have closed. It is also connected to aboutToQuit, so it has to bear
    // a second call.
    comp0();
}

} // namespace kovra::shell
