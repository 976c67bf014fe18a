/*
 * Lets the operator write support requests and chat with the agent about them. activate() opens a
 * separate connection, builds the HelpDesk on it and fills three in-memory tables for phases,
 * tickets and agents; FormClose() drops both again. A click or button saves the boxes with
 * storeFields(), changes m_faza or the ticket, and reloads through refreshTickets() and
 * showTicket(). Timer1 repeats the chat check and, less often, the full reload. m_ticketId names
 * the ticket the boxes belong to, so storeFields() must run before anything that refills them.
 */
#include "shell/f_helpdesk.h"

#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/helpchat.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <map>

namespace kovra::shell {

Tf_helpdesk* f_helpdesk = nullptr;

namespace {

using data::FieldType;

QString usageText()
{
    return QStringLiteral(
        "Shift+F1 во секој прозорец го запишува местото на проблемот и слика од екранот и отвора ново барање.\n"
        "Изберете Итност, внесете го вашето име кај Барател и телефон за контакт, опишете го проблемот и "
        "притиснете \"Активирај\".\n"
        "Кога агентот ќе го прифати барањето, разговорот се гледа десно; внеси текст и потврди со Ентер.\n"
        "Клик на ѕвездата на пораката од агентот ја означува како прочитана.");
}

} // namespace

// Builds the controls and in-memory tables only; m_conn and m_desk stay empty until activate().
// The handlers therefore test m_desk before using it.
Tf_helpdesk::Tf_helpdesk(Dm1Shell& dm, QWidget* parent) : ui::Form(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("f_helpdesk"));
    setCaption(QStringLiteral("HELP DESK"));
    beep = [] { QApplication::beep(); };
    buildControls();
    buildLayout();
    resize(1180, 700);
    if (!f_helpdesk)
        f_helpdesk = this;
}

Tf_helpdesk::~Tf_helpdesk()
{
    if (f_helpdesk == this)
        f_helpdesk = nullptr;
}

void Tf_helpdesk::buildControls()
{
    Label1 = create<QLabel>("Label1", QStringLiteral(" Барање за корисничка подршка "));
    QFont big = Label1->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    Label1->setFont(big);

    Mfaze.addFieldDef(QStringLiteral("faza"), FieldType::Integer);
    Mfaze.addFieldDef(QStringLiteral("opis_faza"), FieldType::String, 30);
    Mfaze.addFieldDef(QStringLiteral("kolku"), FieldType::Integer);
    Mfaze.createTable();
    DMfaze.setDataset(&Mfaze);
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&DMfaze);
    DBGrid1->addColumns({{QStringLiteral("opis_faza"), QStringLiteral("Фаза"), 150, true},
                         {QStringLiteral("kolku"), QStringLiteral("#"), 35, true}});
    DBGrid1->setReadOnly(true);
    // Changing phase saves the boxes while m_ticketId still names the old ticket, then takes the
    // phase from the clicked row. The cleared signature makes the closing Timer1Timer() call
    // redraw the chat.
    DBGrid1->onCellClick = [this](int) {
        ui::guard([this] {
            storeFields();
            m_faza = Mfaze.fieldByName(QStringLiteral("faza"))->asInteger();
            m_chatSignature.clear();
            refreshTickets();
            showTicket();
            Timer1Timer();
        });
    };

    // The id is not shown in the grid. showTicket() loads the ticket by it, and refreshTickets()
    // finds the row again with it.
    Mtiketi.addFieldDef(QStringLiteral("id"), FieldType::Integer);
    Mtiketi.addFieldDef(QStringLiteral("tiket"), FieldType::Integer);
    Mtiketi.addFieldDef(QStringLiteral("data"), FieldType::String, 5);
    // Five characters fit the text refreshTickets() writes: dd-MM here and hh:mm in the next
    // field.
    Mtiketi.addFieldDef(QStringLiteral("vreme"), FieldType::String, 5);
    Mtiketi.addFieldDef(QStringLiteral("den"), FieldType::Integer);
    Mtiketi.addFieldDef(QStringLiteral("vidproblem"), FieldType::String, 180);
    Mtiketi.addFieldDef(QStringLiteral("agent"), FieldType::String, 45);
    Mtiketi.addFieldDef(QStringLiteral("nep2"), FieldType::Integer);
    Mtiketi.createTable();
    DMtiketi.setDataset(&Mtiketi);
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&DMtiketi);
    DBGrid2->addColumns({{QStringLiteral("tiket"), QStringLiteral("Тикет"), 50, true},
                         {QStringLiteral("data"), QStringLiteral("Дата"), 45, true},
                         {QStringLiteral("vreme"), QStringLiteral("Време"), 45, true},
                         {QStringLiteral("den"), QStringLiteral("ден"), 35, true},
                         {QStringLiteral("vidproblem"), QStringLiteral("Опис проблем"), 170, true},
                         {QStringLiteral("agent"), QStringLiteral("Агент"), 80, true},
                         {QStringLiteral("nep2"), QStringLiteral("Msg"), 35, true}});
    DBGrid2->setReadOnly(true);
    DBGrid2->onCellClick = [this](int) { ui::guard([this] { ticketClicked(); }); };

    Magenti.addFieldDef(QStringLiteral("ime_oper"), FieldType::String, 45);
    Magenti.addFieldDef(QStringLiteral("sostojba"), FieldType::String, 20);
    Magenti.addFieldDef(QStringLiteral("aktiven"), FieldType::Integer);
    Magenti.createTable();
    DMagenti.setDataset(&Magenti);
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&DMagenti);
    DBGrid3->addColumns({{QStringLiteral("ime_oper"), QStringLiteral("Агент"), 130, true},
                         {QStringLiteral("sostojba"), QStringLiteral("Состојба"), 80, true}});
    DBGrid3->setReadOnly(true);
    // Column 1 is the state text. Its colour comes from aktiven, a field the grid does not show,
    // read by row number because the row being painted need not be the current one.
    DBGrid3->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col != 1)
            return;
        switch (DBGrid3->valueAt(row, QStringLiteral("aktiven")).toInt()) {
        case 1: s.foreground = QColor(0, 140, 0); break;
        case 2: s.foreground = Qt::red; break;
        case 3: s.foreground = Qt::blue; break;
        default: break;
        }
    };

    ComboBox1 = create<QComboBox>("ComboBox1");
    // The empty first item makes the index equal to the urgency number: 0 is none chosen, 1 to 4
    // are the named levels. storeFields() saves the index as it is.
    ComboBox1->addItem(QString());
    for (int i = 1; i <= 4; ++i)
        ComboBox1->addItem(HelpDesk::urgencyName(i));
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setMaxLength(25);
    Edit2 = create<QLineEdit>("Edit2");
    Edit2->setMaxLength(20);
    Edit3 = create<QLineEdit>("Edit3");
    Edit3->setMaxLength(20);
    Memo1 = create<QPlainTextEdit>("Memo1");
    Memo1->setMaximumHeight(60);
    Edit4 = create<QLineEdit>("Edit4");
    // The same length as the vidproblem field of the ticket table.
    Edit4->setMaxLength(180);
    Memo2 = create<QPlainTextEdit>("Memo2");
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
        connect(e, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { storeFields(); }); });
    // activated fires when the operator picks an item, not when showTicket() sets the index, so
    // loading a ticket does not save it.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ui::guard([this] { storeFields(); }); });
    // QPlainTextEdit has no editingFinished signal, so the event filter watches these two for loss
    // of focus.
    Memo1->installEventFilter(this);
    Memo2->installEventFilter(this);

    // Created without a parent because setWidget() hands its ownership to the scroll area.
    Chat = new HelpChatCanvas;
    ScrollBox1 = create<QScrollArea>("ScrollBox1");
    ScrollBox1->setWidget(Chat);
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setMinimumWidth(320);
    Chat->onStarClick = [this](int postId) {
        ui::guard([this, postId] {
            if (!m_desk || !m_ticketId)
                return;
            // redrawChat() scrolls to the end, so the position is kept and put back; otherwise the
            // starred message would jump out of view.
            const int scroll = ScrollBox1->verticalScrollBar()->value();
            m_desk->toggleStar(m_ticketId, postId);
            redrawChat(true);
            ScrollBox1->verticalScrollBar()->setValue(scroll);
        });
    };
    Chat->onClick = [this] {
        ui::guard([this] {
            if (m_desk && m_ticketId)
                m_desk->markSeen(m_ticketId);
        });
    };
    LabelStars = create<QLabel>("LabelStars");
    Edit5 = create<QLineEdit>("Edit5");
    Edit5->setPlaceholderText(QStringLiteral("Внеси текст и потврди со Ентер"));
    connect(Edit5, &QLineEdit::returnPressed, this, [this] { ui::guard([this] { Edit5Enter(); }); });

    BitBtn1 = create<QPushButton>("BitBtn1", QStringLiteral("Ново барање"));
    BitBtn2 = create<QPushButton>("BitBtn2", QStringLiteral("Активирај"));
    BitBtn3 = create<QPushButton>("BitBtn3", QStringLiteral("Затвори го барањето"));
    BitBtn4 = create<QPushButton>("BitBtn4", QStringLiteral("Реактивирај барање"));
    BitBtn5 = create<QPushButton>("BitBtn5", QStringLiteral("Поништи го барањето"));
    BitBtn6 = create<QPushButton>("BitBtn6", QStringLiteral("Бриши 1"));
    BitBtn6->setToolTip(QStringLiteral("Избриши го мојот последен пост"));
    BitBtn7 = create<QPushButton>("BitBtn7", QStringLiteral(" i "));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn2Click(); }); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn3Click(); }); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn4Click(); }); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn5Click(); }); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn6Click(); }); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn7Click(); }); });
    LabelInfo = create<QLabel>("LabelInfo", usageText());
    LabelInfo->setWordWrap(true);
    LabelInfo->setFixedHeight(400);
    LabelInfo->setVisible(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, [this] { ui::guard([this] { Timer1Timer(); }); });
}

void Tf_helpdesk::buildLayout()
{
    ui::Box form = ui::Box::vertical(this);
    form.row().add(Label1).stretch().add(BitBtn7);
    ui::Box body = form.row(1);
    ui::Box left = body.column(0);
    left.add(DBGrid1);
    left.add(DBGrid2, 2);
    left.add(DBGrid3, 1);
    DBGrid1->setFixedHeight(120);
    DBGrid1->setFixedWidth(210);
    DBGrid2->setMinimumWidth(210);
    ui::Box middle = body.column(1);
    middle.row().add(BitBtn1).add(BitBtn2).add(BitBtn5).stretch();
    middle.row().add(BitBtn3).add(BitBtn4).stretch();
    ui::Fields f = middle.fields();
    f.add(QStringLiteral("Итност:"), ComboBox1);
    f.add(QStringLiteral("Барател"), Edit1);
    f.add(QStringLiteral("Мобилен:"), Edit2);
    f.add(QStringLiteral("Anydesk:"), Edit3);
    f.add(QStringLiteral("Место на проблемот :"), Memo1);
    f.add(QStringLiteral("Краток опис на проблемот:"), Edit4);
    f.add(QStringLiteral("Проширен опис, прашање :"), Memo2);
    middle.add(LabelInfo);
    ui::Box right = body.column(1);
    right.add(ScrollBox1, 1);
    right.row().add(LabelStars).stretch().add(BitBtn6);
    right.add(Edit5);
}

// Saves when a memo loses focus, then passes the event to the base class so that it is still
// handled as usual.
bool Tf_helpdesk::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == Memo1 || watched == Memo2) && event->type() == QEvent::FocusOut)
        ui::guard([this] { storeFields(); });
    return ui::Form::eventFilter(watched, event);
}

// Leaves the place and the picture for activate(), which turns a place that is not empty into a
// new ticket. With an empty place the window just opens and the picture is not used. A waiting
// notice is dropped, so one opening follows one purpose.
void Tf_helpdesk::openForProblem(const QString& place, const QString& screenfile)
{
    m_pendingPlace = place;
    m_pendingScreen = screenfile;
    m_pendingNotice.reset();
    showNormal();
    raise();
    activate();
}

// The counterpart of openForProblem(): clears the waiting place and picture, so activate() goes to
// the notice's ticket and creates none.
void Tf_helpdesk::openForNotice(const HelpNotice& notice)
{
    m_pendingPlace.clear();
    m_pendingScreen.clear();
    m_pendingNotice = notice;
    showNormal();
    raise();
    activate();
}

// Starts a session from the beginning: chat signature, post count and ticks are reset, then the
// connection, the desk and the lists are built. Returns false when the help desk is not
// configured, true once the window is filled.
bool Tf_helpdesk::activate()
{
    Timer1->stop();
    m_chatSignature.clear();
    // -1 stands for no count yet. Timer1Timer() stays silent on its first pass because of it, even
    // if the ticket already has agent posts.
    m_agentPosts = -1;
    m_ticks = 0;
    const data::ConnectionParams params = connectionParams();
    if (!helpDeskConfigured(params)) {
        m_pendingPlace.clear();
        m_pendingNotice.reset();
        ui::dialogs().message(notSetUpText());
        return false;
    }
    // A connection object that exists but is closed, as after an open() that threw, is replaced by
    // a new one.
    if (!m_conn || !m_conn->isOpen()) {
        m_conn = std::make_unique<data::Connection>(params);
        m_conn->open();
    }
    m_desk = std::make_unique<HelpDesk>(*m_conn, place ? place() : HelpDeskPlace{}, m_dm.scope());
    refreshAgents();
    refreshPhases();
    // Starts on phase 0 when it has a row, otherwise on phase 1. refreshPhases() must come first
    // because it fills the table searched here.
    m_faza = Mfaze.locate(QStringLiteral("faza"), 0) ? 0 : 1;
    refreshTickets();
    showTicket();
    if (m_pendingNotice) {
        standOn(m_pendingNotice->faza, m_pendingNotice->tiket);
        m_pendingNotice.reset();
    } else {
        Timer1->start();
    }
    if (!m_pendingPlace.isEmpty()) {
        // The waiting values are copied and cleared before the ticket is created, so a failure in
        // newTicket() does not file the same problem again on the next opening.
        const QString placeText = m_pendingPlace;
        const QString screen = m_pendingScreen;
        m_pendingPlace.clear();
        m_pendingScreen.clear();
        const int id = m_desk->newTicket(serverNow(), placeText, screen);
        const auto t = m_desk->ticket(id);
        refreshPhases();
        // newTicket() gives the id, while standOn() looks for the ticket number, so the ticket is
        // read back. Without it, 0 leaves the first row selected.
        standOn(0, t ? t->tiket : 0);
    }
    redrawChat(true);
    if (m_ticketId)
        m_desk->markSeen(m_ticketId);
    return true;
}

void Tf_helpdesk::FormClose()
{
    Timer1->stop();
    // Only a request still in phase 0 can be discarded. The boxes are saved first, as
    // discardIfEmpty() gets just the id and text typed last may not be stored yet.
    if (m_desk && m_ticketId && m_faza == 0) {
        storeFields();
        m_desk->discardIfEmpty(m_ticketId);
    }
    // The desk works on *m_conn, so it must go before the connection.
    m_desk.reset();
    m_conn.reset();
    m_ticketId = 0;
}

// Rebuilds the phase list in the order 0 to 3. A phase missing from phaseCounts() gets no row, so
// counts for 0 and 3 alone give two rows. The cursor returns to m_faza, or to the first row when
// that phase is not listed; m_faza itself does not change.
void Tf_helpdesk::refreshPhases()
{
    if (!m_desk)
        return;
    std::map<int, int> counts;
    for (const HelpPhaseCount& c : m_desk->phaseCounts(QDate::currentDate()))
        counts[c.faza] = c.kolku;
    Mfaze.emptyTable();
    for (int f = 0; f <= 3; ++f) {
        if (!counts.count(f))
            continue;
        Mfaze.append();
        Mfaze.fieldByName(QStringLiteral("faza"))->setAsInteger(f);
        Mfaze.fieldByName(QStringLiteral("opis_faza"))->setAsString(HelpDesk::phaseName(f));
        Mfaze.fieldByName(QStringLiteral("kolku"))->setAsInteger(counts[f]);
        Mfaze.post();
    }
    if (!Mfaze.locate(QStringLiteral("faza"), m_faza))
        Mfaze.first();
}

// Reloads the tickets of m_faza and returns to the row of m_ticketId. A ticket that has left the
// phase is not found, and the first row is taken instead. The boxes and m_ticketId stay as they
// were until showTicket() runs.
void Tf_helpdesk::refreshTickets()
{
    if (!m_desk)
        return;
    const int keep = m_ticketId;
    m_loading = true;
    Mtiketi.emptyTable();
    const QDate today = QDate::currentDate();
    for (const HelpTicket& t : m_desk->tickets(m_faza, today)) {
        Mtiketi.append();
        Mtiketi.fieldByName(QStringLiteral("id"))->setAsInteger(t.id);
        Mtiketi.fieldByName(QStringLiteral("tiket"))->setAsInteger(t.tiket);
        Mtiketi.fieldByName(QStringLiteral("data"))->setAsString(t.datavreme.toString(QStringLiteral("dd-MM")));
        Mtiketi.fieldByName(QStringLiteral("vreme"))->setAsString(t.datavreme.toString(QStringLiteral("hh:mm")));
        // Age in days as a negative number: a ticket of today gives 0, one from three days ago
        // gives -3.
        Mtiketi.fieldByName(QStringLiteral("den"))->setAsInteger(-int(t.datavreme.date().daysTo(today)));
        Mtiketi.fieldByName(QStringLiteral("vidproblem"))->setAsString(t.vidproblem);
        Mtiketi.fieldByName(QStringLiteral("agent"))->setAsString(t.agentName);
        Mtiketi.fieldByName(QStringLiteral("nep2"))->setAsInteger(t.nep2);
        Mtiketi.post();
    }
    if (!(keep && Mtiketi.locate(QStringLiteral("id"), keep)))
        Mtiketi.first();
    m_loading = false;
}

void Tf_helpdesk::refreshAgents()
{
    if (!m_desk)
        return;
    Magenti.emptyTable();
    for (const HelpAgent& a : m_desk->agents()) {
        Magenti.append();
        Magenti.fieldByName(QStringLiteral("ime_oper"))->setAsString(a.name);
        Magenti.fieldByName(QStringLiteral("sostojba"))->setAsString(HelpDesk::agentState(a.aktiven));
        Magenti.fieldByName(QStringLiteral("aktiven"))->setAsInteger(a.aktiven);
        Magenti.post();
    }
    Magenti.first();
}

// Fills the boxes from the ticket of the current row, read again through the desk because the grid
// holds only some of its fields. With no ticket, the boxes are emptied and m_ticketId, m_tiket and
// m_godina become 0, which turns the other handlers off.
void Tf_helpdesk::showTicket()
{
    m_loading = true;
    std::optional<HelpTicket> t;
    if (m_desk && !Mtiketi.isEmpty())
        t = m_desk->ticket(Mtiketi.fieldByName(QStringLiteral("id"))->asInteger());
    m_ticketId = t ? t->id : 0;
    m_tiket = t ? t->tiket : 0;
    m_godina = t ? t->godina : 0;
    // The stored phase wins over the one chosen in the list, so the buttons fit a ticket that has
    // moved on in the meantime.
    if (t)
        m_faza = t->faza;
    // Keeps the index within the five items: 7 would show as 4, and -1 as 0.
    ComboBox1->setCurrentIndex(t ? std::clamp(t->itnost, 0, 4) : 0);
    Edit1->setText(t ? t->opisuser : QString());
    Edit2->setText(t ? t->mobilen : QString());
    Edit3->setText(t ? t->anydesk : QString());
    Memo1->setPlainText(t ? t->vrateno : QString());
    Edit4->setText(t ? t->vidproblem : QString());
    Memo2->setPlainText(t ? t->problem : QString());
    // Phase 3 is closed: its ticket can be read but not edited, and the chat box is off too.
    const bool editable = t && t->faza != 3;
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox1, Edit1, Edit2, Edit3, Memo1, Edit4, Memo2, Edit5})
        w->setEnabled(editable);
    // The flag is lifted only after the boxes are enabled or disabled. Disabling the one with
    // focus makes it lose focus, which calls storeFields() in the middle of loading.
    m_loading = false;
    setButtons();
}

// Saves the boxes to the ticket m_ticketId names. The ticket is read again and just the seven
// edited fields are replaced, so its other values are those of this fresh read. Nothing is written
// when no field differs, so callers can run it before every switch.
void Tf_helpdesk::storeFields()
{
    if (m_loading || !m_desk || !m_ticketId)
        return;
    auto t = m_desk->ticket(m_ticketId);
    // Tests the phase just read rather than m_faza, which may date from an earlier load.
    if (!t || t->faza == 3)
        return;
    HelpTicket changed = *t;
    changed.itnost = ComboBox1->currentIndex();
    changed.opisuser = Edit1->text();
    changed.mobilen = Edit2->text();
    changed.anydesk = Edit3->text();
    changed.vrateno = Memo1->toPlainText();
    changed.vidproblem = Edit4->text();
    changed.problem = Memo2->toPlainText();
    if (changed.itnost != t->itnost || changed.opisuser != t->opisuser || changed.mobilen != t->mobilen
        || changed.anydesk != t->anydesk || changed.vrateno != t->vrateno || changed.vidproblem != t->vidproblem
        || changed.problem != t->problem)
        m_desk->save(changed);
}

// Offers the steps the phase allows. Phase 0: activate, cancel, delete post. Phase 1: close,
// cancel, delete post. Phase 2: close, delete post. Phase 3: reactivate. Without a ticket all five
// are off.
void Tf_helpdesk::setButtons()
{
    const bool any = m_ticketId != 0;
    const int p = m_faza;
    BitBtn5->setEnabled(any && p < 2);
    BitBtn2->setEnabled(any && p == 0);
    BitBtn3->setEnabled(any && (p == 1 || p == 2));
    BitBtn4->setEnabled(any && p == 3);
    BitBtn6->setEnabled(any && p != 3);
}

// Moves the window to a phase and a ticket number and reloads all that depends on them; 0 as the
// number leaves the first row selected. It refills the boxes without saving them, so callers with
// unsaved input must call storeFields() first.
void Tf_helpdesk::standOn(int faza, int tiket)
{
    if (!m_desk)
        return;
    m_faza = faza;
    refreshPhases();
    m_faza = faza;
    // Forgetting the old ticket keeps refreshTickets() from returning to its row.
    m_ticketId = 0;
    refreshTickets();
    if (tiket)
        Mtiketi.locate(QStringLiteral("tiket"), tiket);
    m_chatSignature.clear();
    showTicket();
    redrawChat(true);
}

// The grid already stands on the new row while m_ticketId still names the old ticket, so saving
// must come before showTicket().
void Tf_helpdesk::ticketClicked()
{
    storeFields();
    m_chatSignature.clear();
    showTicket();
    if (m_desk && m_ticketId)
        m_desk->markSeen(m_ticketId);
    Timer1Timer();
}

// Updates the star counts and redraws the chat when its signature has changed or force is set.
// Timer1Timer() passes false, so an unchanged chat keeps its scroll position between ticks.
void Tf_helpdesk::redrawChat(bool force)
{
    if (!m_desk || !m_ticketId) {
        Chat->clear();
        LabelStars->clear();
        return;
    }
    // The last argument picks the side: false counts the agent's posts, true the operator's own.
    const HelpStars agent = m_desk->stars(m_godina, m_tiket, false);
    const HelpStars mine = m_desk->stars(m_godina, m_tiket, true);
    LabelStars->setText(QStringLiteral("★ %1/%2   ☆ %3/%4").arg(agent.starred).arg(agent.posts).arg(mine.starred).arg(mine.posts));
    // Ticket 12 in phase 2 with three agent posts, one starred, and two own posts, none starred,
    // gives 12/2/5/0/1. A change that leaves all five figures equal is drawn at the next forced
    // call.
    const QString signature = QStringLiteral("%1/%2/%3/%4/%5")
                                  .arg(m_ticketId).arg(m_faza).arg(agent.posts + mine.posts).arg(mine.starred)
                                  .arg(agent.starred);
    if (!force && signature == m_chatSignature)
        return;
    m_chatSignature = signature;
    std::map<QString, QString> names;
    for (const HelpAgent& a : m_desk->agents())
        names[a.oper] = a.name;
    Chat->setChat(m_desk->chat(m_godina, m_tiket), m_faza, Edit1->text(), [&names](const QString& code) {
        const auto it = names.find(code);
        // A code missing from the agent list is shown as it is.
        return it == names.end() ? code : it->second;
    });
    ScrollBox1->verticalScrollBar()->setValue(ScrollBox1->verticalScrollBar()->maximum());
}

void Tf_helpdesk::Timer1Timer()
{
    if (!m_desk)
        return;
    // With a tick every 2 seconds, each fifth pass reloads the lists, about every 10 seconds. Grid
    // clicks call this method too and count as ticks. The boxes are saved first because
    // showTicket() overwrites them.
    if (++m_ticks % 5 == 0) {
        storeFields();
        refreshAgents();
        refreshPhases();
        refreshTickets();
        if (m_ticketId)
            showTicket();
    }
    const int before = m_agentPosts;
    m_agentPosts = m_ticketId ? m_desk->stars(m_godina, m_tiket, false).posts : 0;
    redrawChat(false);
    // Beeps when the agent's post count differs from the last pass: 3 then 4 beeps, -1 then 4 does
    // not.
    if (before >= 0 && m_agentPosts != before && beep)
        beep();
}

void Tf_helpdesk::BitBtn1Click()
{
    if (!m_desk)
        return;
    // Saves the ticket being left, as standOn() is about to show the new one.
    storeFields();
    const int id = m_desk->newTicket(serverNow(), QString(), QString());
    const auto t = m_desk->ticket(id);
    standOn(0, t ? t->tiket : 0);
}

void Tf_helpdesk::BitBtn2Click()
{
    if (!m_desk || !m_ticketId)
        return;
    // submit() gets only the ticket's id, so what is in the boxes must be stored before it.
    storeFields();
    const QString why = m_desk->submit(m_ticketId, storePicture);
    // A text that is not empty is the reason for refusal. The ticket then stays on screen to be
    // completed.
    if (!why.isEmpty()) {
        ui::dialogs().message(why);
        return;
    }
    standOn(1, m_tiket);
}

void Tf_helpdesk::BitBtn3Click()
{
    if (!m_desk || !m_ticketId)
        return;
    storeFields();
    if (m_desk->close(m_ticketId))
        standOn(3, m_tiket);
}

void Tf_helpdesk::BitBtn4Click()
{
    if (!m_desk || !m_ticketId)
        return;
    // Needs no storeFields(): the button is enabled in phase 3 only, where the boxes are locked.
    if (m_desk->reactivate(m_ticketId))
        standOn(2, m_tiket);
}

void Tf_helpdesk::BitBtn5Click()
{
    if (!m_desk || !m_ticketId)
        return;
    if (m_desk->cancel(m_ticketId)) {
        // The cancelled ticket is forgotten before the reload, so nothing is saved to it; the
        // window stays in the same phase on its first row.
        m_ticketId = 0;
        standOn(m_faza, 0);
    }
}

void Tf_helpdesk::BitBtn6Click()
{
    if (!m_desk || !m_ticketId)
        return;
    m_desk->removeLastOwnPost(m_ticketId);
    redrawChat(true);
}

void Tf_helpdesk::BitBtn7Click()
{
    LabelInfo->setVisible(!LabelInfo->isVisible());
}

void Tf_helpdesk::Edit5Enter()
{
    if (!m_desk || !m_ticketId)
        return;
    // The box is emptied only when post() succeeds, so a message that was not accepted remains to
    // be sent again.
    if (m_desk->post(m_ticketId, Edit5->text(), QDateTime::currentDateTime())) {
        Edit5->clear();
        Edit5->setFocus();
        redrawChat(true);
    }
}

// Takes the place and picture noted in the main window and opens the help desk with them. Both are
// cleared there first, so the next opening does not file the same problem again.
void showHelpDesk(TGlaven0& main)
{
    const QString place = main.helplokacija;
    const QString screen = main.screenfajl;
    main.helplokacija.clear();
    main.screenfajl.clear();
    if (f_helpdesk)
        f_helpdesk->openForProblem(place, screen);
}

// Looks for a notice for the signed-in user over the main connection, not the help desk's own, and
// opens the window on its ticket. Without a user id the lookup is skipped, but the poller still
// runs. The result tells whether there was a notice, even if no window exists to show it.
bool dali_helpdesk(TGlaven0& main)
{
    const data::Session s = main.session();
    std::optional<HelpNotice> notice;
    if (!s.userId.isEmpty())
        notice = takeHelpNotice(data::Connection::main(), s);
    if (notice && f_helpdesk)
        f_helpdesk->openForNotice(*notice);
    main.poller().proveri_noti();
    return notice.has_value();
}

} // namespace kovra::shell
