/*
 * Shows received messages on one side and the fields for sending a new one on the other. Both
 * lists come from Notifications, which also does the sending, marking and deleting; the window
 * displays its datasets and passes on clicks. After a send, on refresh and on closing, the poller
 * is asked first and the lists are reopened after it. The first window created registers itself in
 * f_notify, and a caller can send without the fields through prati_poraka.
 */
#include "shell/f_notify.h"

#include "core/errors.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/notifications.h"
#include "ui/layout.h"

#include <QGroupBox>
#include <QLabel>

namespace kovra::shell {

Tf_notify* f_notify = nullptr;

namespace {

const QColor kReadBackground(0x87, 0xce, 0xeb);   // sky blue

} // namespace

Tf_notify::Tf_notify(Dm1Shell& dm, QWidget* parent) : ui::Form(parent), m_notes(dm.notes)
{
    setObjectName(QStringLiteral("f_notify"));
    setCaption(QStringLiteral("Пораки"));
    Notifications& n = notes();

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&n.DQnotes);
    DBGrid1->addColumn(QStringLiteral("preteno_od"), QStringLiteral("Пратено од"), 140);
    DBGrid1->addColumn(QStringLiteral("vreme"), QStringLiteral("Време на праќање"), 130).setFormat(QStringLiteral("dd-MM-yyyy H:mm"));
    DBGrid1->addColumn(QStringLiteral("subjekt"), QStringLiteral("Предмет"), 180);
    DBGrid1->addColumn(QStringLiteral("procitana"), QStringLiteral("Ок"), 40).setReadOnly(true);
    DBGrid1->setReadOnly(true);
    DBGrid1->onCellClick = [this](int col) { DBGrid1CellClick(col); };
    DBGrid1->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        // The flag column returns early and keeps its own background; the other cells of a read
        // message turn blue. With procitana 1 the image is 1, with 0 or null it is 0, so the icon
        // list below must keep "no" first and "yes" second.
        const bool read = DBGrid1->valueAt(row, QStringLiteral("procitana")).toInt() == 1;
        if (DBGrid1->column(col).field == QLatin1String("procitana")) {
            s.image = read ? 1 : 0;
            return;
        }
        if (read)
            s.background = kReadBackground;
    };
    DBGrid1->setImageList({style()->standardIcon(QStyle::SP_DialogNoButton),
                           style()->standardIcon(QStyle::SP_DialogYesButton)});
    DBGrid1->setCopyOnShiftClick(true);

    // The texts made here are bound to the same source as DBGrid1, so they follow its current
    // message without further code.
    auto text = [&](const char* name, const char* field) {
        auto* t = create<ui::DBText>(name);
        t->setDataSource(&n.DQnotes);
        t->setDataField(QLatin1String(field));
        t->setWordWrap(true);
        t->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return t;
    };
    DBText1 = text("DBText1", "preteno_od");
    DBText2 = text("DBText2", "subjekt");
    DBText3 = text("DBText3", "poraka");
    DBText3->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    DBText3->setMinimumHeight(60);

    Edit1 = create<QLineEdit>("Edit1");
    // The limit holds for this box; a subject passed to prati_poraka does not go through it.
    Edit1->setMaxLength(45);
    Memo1 = create<QPlainTextEdit>("Memo1");
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&n.DQnote_users);
    DBGrid2->addColumn(QStringLiteral("user_ime"), QStringLiteral("Селектирај корисници /+Ctrl /"), 220);
    DBGrid2->setReadOnly(true);
    DBGrid2->setMultiSelect(true);

    Button1 = create<QPushButton>("Button1", QStringLiteral("Прати ја пораката на селектираните корисници"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Означи ги како прочитани сите пораки"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Ги брише прочитаните пораки"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Освежи"));
    StatusBar1 = create<QStatusBar>("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);

    auto* GroupBox1 = create<QGroupBox>("GroupBox1", QStringLiteral("Примени пораки"));
    auto* GroupBox2 = create<QGroupBox>("GroupBox2", QStringLiteral("Праќање на порака"));
    ui::Box form = ui::Box::vertical(this);
    ui::Box body = form.row(1);
    ui::Box received = body.panel(GroupBox1, Qt::Vertical, 3);
    received.add(DBGrid1, 2);
    received.fields().add(QStringLiteral("Од"), DBText1).add(QStringLiteral("Предмет"), DBText2);
    received.add(DBText3, 1);
    received.row().add(Button2).add(Button3).stretch().add(Button4);
    ui::Box sending = body.panel(GroupBox2, Qt::Vertical, 2);
    sending.fields().add(QStringLiteral("Предмет"), Edit1);
    sending.add(Memo1, 1);
    sending.add(DBGrid2, 1);
    sending.add(Button1);
    form.add(StatusBar1);

    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Button4, [this] { Button4Click(); });
    resize(960, 560);
    if (!f_notify)
        f_notify = this;
}

Tf_notify::~Tf_notify()
{
    if (f_notify == this)
        f_notify = nullptr;
}

// The poller is reached through the main window, so Glaven0 must exist whenever this form sends,
// refreshes or closes.
NotePoller& Tf_notify::poller() { return Glaven0->poller(); }

void Tf_notify::open()
{
    Edit1->clear();
    Memo1->clear();
    // Clearing just the minimised bit keeps a maximised window maximised. show() does nothing for
    // a window already visible, so the lists are reopened here as well as in FormShow.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    reopen();
}

void Tf_notify::prati_poraka(const QString& nakoj, const QString& subject, const QString& sodrzina)
{
    notes().prati_poraka(nakoj, subject, sodrzina);
}

void Tf_notify::reopen()
{
    notes().openLists();
    translate();
}

void Tf_notify::FormShow() { reopen(); }

void Tf_notify::FormClose()
{
    poller().proveri_noti();
    reopen();
}

void Tf_notify::DBGrid1CellClick(int col)
{
    // The flag column is told by its field name, so the columns can be reordered. After the change
    // the selection moves to the subject, off the flag.
    if (DBGrid1->column(col).field != QLatin1String("procitana"))
        return;
    notes().toggleCurrent();
    DBGrid1->setSelectedColumn(DBGrid1->columnOf(QStringLiteral("subjekt")));
}

// Sends the draft to the selected operators, or to the current one when none is selected: two
// selected rows give two user_id values, no selection gives one. With no operators listed, send
// gets an empty list. The boxes are not cleared here, so the draft stays after either result until
// open() empties them.
void Tf_notify::Button1Click()
{
    const QString subject = Edit1->text();
    const QString text = Memo1->toPlainText();
    data::Dataset& users = notes().Qnote_users;
    QStringList recipients;
    const QList<int> rows = DBGrid2->selectedRows();
    for (const int row : rows)
        recipients << users.valueAt(row, users.fieldByName(QStringLiteral("user_id"))->index()).toString();
    // Without a selection the message goes to the operator the list stands on.
    if (recipients.isEmpty() && users.isActive() && !users.isEmpty())
        recipients << users.fieldByName(QStringLiteral("user_id"))->asString();
    const int sent = notes().send(recipients, subject, text);
    // A negative result means the message was incomplete: the status bar says so and the lists are
    // left as they are. Zero or more is the count put into the status text.
    if (sent < 0) {
        StatusBar1->showMessage(Notifications::incompleteText());
        return;
    }
    StatusBar1->showMessage(Notifications::sentText(sent));
    poller().proveri_noti();
    reopen();
}

void Tf_notify::Button2Click() { notes().markAllRead(); }

void Tf_notify::Button3Click() { notes().deleteRead(); }

void Tf_notify::Button4Click()
{
    poller().proveri_noti();
    reopen();
}

} // namespace kovra::shell
