/*
 * Connects the program to the server once the confirmation word is in the box, and ties this
 * machine to a session record. Edit1Change() recognises the word, collects the machine's names and
 * id and calls conect_MyCon(), which opens the main connection and checks the tenant's password.
 * Timer1Timer() finds or creates the workstation's row in Qcomp and answers the dialog with Ok,
 * and FormClose() compares that row's KNIG with the group in Glaven0->knig0 before it starts the
 * main window's Timer2. The last two do nothing more once termination has been requested.
 */
#include "shell/f_conn2.h"

#include "core/settings.h"
#include "core/workstation.h"
#include "data/connection.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/session.h"
#include "shell/tenant.h"
#include "ui/layout.h"


namespace kovra::shell {

namespace {

// Gives what the same keys produce with CapsLock on: each letter changes case, so abC becomes ABc.
// Characters without case stay as they are.
QString invertedCase(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    return out;
}

} // namespace

// The Latin word comes first and the Cyrillic one second. FormActivate() takes the first and
// Edit1Change() indexes 0 and 1, so the list must keep both entries in this order.
QStringList TF_conn2::confirmationWords()
{
    // It opens the tenant's database, so it is installation configuration, not code.
    auto& s = core::Settings::instance();
    return {s.value(QStringLiteral("conn.confirm_word"), QStringLiteral("Wjx")),
            s.value(QStringLiteral("conn.confirm_word_cyrillic"), QStringLiteral("Њјџ"))};
}

TF_conn2* F_conn2 = nullptr;

TF_conn2::TF_conn2(Dm1Shell& dm, QWidget* parent) : ui::DialogForm(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("F_conn2"));
    setCaption(QStringLiteral("Конекција со сервер"));

    Label1 = create<QLabel>("Label1", QStringLiteral("Лозинка"));
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setEchoMode(QLineEdit::Password);
    Lkanal = create<ui::ClickLabel>("Lkanal", QStringLiteral("0"));
    Lkanal->setToolTip(QStringLiteral("Промена на канал за конекција 0-5"));
    Label2 = create<QLabel>("Label2", QStringLiteral("Земи нова верзија"));
    StatusBar1 = create<QStatusBar>("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);

    Label1->setText(QStringLiteral("Лозинка за конекција"));
    Lkanal->setFrameShape(QFrame::StyledPanel);
    Lkanal->setAlignment(Qt::AlignCenter);
    Lkanal->setMinimumWidth(28);
    Lkanal->setCursor(Qt::PointingHandCursor);
    Label2->setEnabled(false);
    auto* Label3 = create<QLabel>("Label3", QStringLiteral("Kovra"));
    QFont title = Label3->font();
    title.setPointSizeF(title.pointSizeF() * 1.6);
    title.setBold(true);
    Label3->setFont(title);

    ui::Box form = ui::Box::vertical(this);
    form.add(Label3);
    form.spacing(6);
    form.row().labelled(Label1, Edit1, 1).add(Lkanal);
    form.row().stretch().add(Label2);
    form.add(StatusBar1);
    setMinimumWidth(380);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TF_conn2::Timer1Timer);
    // textChanged fires on each keystroke, so the connection starts with the last letter of the
    // word, without Enter.
    connect(Edit1, &QLineEdit::textChanged, this, &TF_conn2::Edit1Change);
    connect(Lkanal, &ui::ClickLabel::clicked, this, &TF_conn2::LkanalClick);

    // The first dialog built takes the global pointer. The destructor clears it only for that same
    // dialog, so destroying a second one leaves F_conn2 in place.
    if (!F_conn2)
        F_conn2 = this;
}

TF_conn2::~TF_conn2()
{
    if (F_conn2 == this)
        F_conn2 = nullptr;
}

void TF_conn2::FormActivate()
{
    Edit1->setFocus();
    Glaven0->serveri();
    Glaven0->pref_server(2);
    m_dm.prvakonn = true;
    if (Glaven0->directconect) {
        Edit1->setEnabled(true);
        // With directconnect the program enters the word itself, and setText() runs Edit1Change()
        // and the connection inside this call. The box is cleared first because QLineEdit reports
        // a change only when the text differs from what it held.
        Edit1->clear();
        Edit1->setText(confirmationWords().first());
    }
}

void TF_conn2::Edit1Change(const QString& text)
{
    StatusBar1->clearMessage();
    const QStringList words = confirmationWords();
    if (words.contains(text)) {
        Label1->setEnabled(false);
        // The box is disabled before connecting, so further typing cannot start a second
        // connection.
        Edit1->setEnabled(false);
        // These must be set before conect_MyCon(), which records a refused attempt under them.
        compName = core::workstation::hostName();
        userName = core::workstation::userName();
        diskserial = core::workstation::id();
        StatusBar1->showMessage(QStringLiteral("Конекција со сервер ..."));
        conect_MyCon();
    } else if (text == invertedCase(words[0]) || text == invertedCase(words[1])) {
        StatusBar1->showMessage(QStringLiteral("Внесувате оБРАТНО, CapsLock aktiven"));
    }
}

void TF_conn2::LkanalClick()
{
    // The channel runs round 0 to 5: 4 gives 5, and 5 gives 6 % 6 = 0.
    Lkanal->setText(QString::number((Lkanal->text().toInt() + 1) % 6));
    Glaven0->pref_server(2);
}

void TF_conn2::refuse(const QString& message)
{
    showMessage(message);
    Glaven0->comp0();
    terminateProgram();
}

// Reopens the main connection on the chosen server, then accepts the tenant if its Qknig row holds
// a matching password. The connection is closed first because host and port are about to change.
void TF_conn2::conect_MyCon()
{
    Dm1Shell& dm = m_dm;
    data::Connection& conn = data::Connection::main();
    conn.close();
    // User, password, socket and schema stay those of the installation.
    data::ConnectionParams params = conn.params();

    // Each server row holds two addresses: ip with port, and bip with bport. The flag
    // aktuelnakonekcija picks the pair, so host and port must be chosen by the same test.
    const bool found = dm.Mserveri.locate(QStringLiteral("server"), Glaven0->serverno);
    const QString host = !found ? QString()
        : dm.Mserveri.fieldByName(Glaven0->aktuelnakonekcija ? QStringLiteral("ip") : QStringLiteral("bip"))->asString();
    // A channel whose address the installation does not configure is as good
    // as no channel.
    if (host.isEmpty()) {
        showMessage(QStringLiteral("Проблем со конекција сo сервер :") + QString::number(Glaven0->serverno));
        terminateProgram();
        return;
    }
    params.host = host;
    params.port = dm.Mserveri.fieldByName(Glaven0->aktuelnakonekcija ? QStringLiteral("port") : QStringLiteral("bport"))
                      ->asInteger();
    conn.setParams(params);

    try {
        conn.open();
        StatusBar1->showMessage(QStringLiteral("Успешна конекција!"));
    } catch (const data::DbError& e) {
        showMessage(QStringLiteral("Exception raised with message") + e.text());
    }
    // A failed open has already shown its own error text; this test decides whether to go on.
    if (!conn.isOpen()) {
        refuse(QStringLiteral("Проблеми со конекција со сервер, проверете го интернетот, (YOUTUBE дали работи) !"));
        return;
    }

    // Qknig is closed and reopened so that it runs with the present knig0.
    dm.Qknig.close();
    dm.Qknig.setParam(QStringLiteral("knig"), Glaven0->knig0);
    dm.Qknig.open();
    const bool accepted = !dm.Qknig.isEmpty()
        && verifyTenantPassword(dm.Qknig.fieldByName(QStringLiteral("pwd"))->asString(), Glaven0->pwd0);
    if (!accepted) {
        // A group that is not a number is recorded as null rather than 0: "12" gives 12, "12a"
        // gives null.
        bool isNumber = false;
        const int knig = Glaven0->knig0.toInt(&isNumber);
        dm.recordRefusedConnection(diskserial + Glaven0->complus.trimmed(), compName, userName,
                                   isNumber ? QVariant(knig) : QVariant());
        refuse(QStringLiteral("Обид за недозволена конекција !"));
    }
    // A matching password is not enough: two rows for one group are refused too.
    if (dm.Qknig.recordCount() != 1 || !accepted)
        refuse(QStringLiteral("Не сте регистрирани, администраторот треба да го одобри компјутерот!"));
    Glaven0->Label11->setText(Glaven0->knig0.left(1));
}

void TF_conn2::Timer1Timer()
{
    // A QTimer repeats until stopped, so stopping it first makes this step run once.
    Timer1->stop();
    // A refused tenant has told the program to stop: no session record.
    if (terminationRequested())
        return;
    Dm1Shell& dm = m_dm;
    // The record is keyed by machine id plus the trimmed complus, together with the group, so one
    // machine can have several records.
    dm.openQcomp(diskserial + Glaven0->complus.trimmed(), Glaven0->knig0);
    if (dm.Qcomp.isEmpty()) {
        data::Query& q = dm.Qcomp;
        q.append();
        q.fieldByName(QStringLiteral("comp_id"))->setAsString(diskserial + Glaven0->complus.trimmed());
        // Names are cut to 30 and 20 characters before they are stored.
        q.fieldByName(QStringLiteral("comp_name"))->setAsString(compName.left(30));
        q.fieldByName(QStringLiteral("user_name"))->setAsString(userName.left(20));
        q.fieldByName(QStringLiteral("lastenter"))->setAsDateTime(dm.clock());
        q.fieldByName(QStringLiteral("KNIG"))->setAsInteger(Glaven0->knig0.toInt());
        // The year is taken from row 0 of Qgod, wherever its cursor stands, and stays unset when
        // Qgod is closed or empty.
        if (dm.Qgod.isActive() && !dm.Qgod.isEmpty())
            q.fieldByName(QStringLiteral("godina"))->setValue(dm.Qgod.valueAt(0, dm.Qgod.fieldByName(QStringLiteral("godina"))->index()));
        q.post();
        // The new row goes to the server at once, so it has its key and
        // other workstations and the administrator see it.
        q.applyUpdates();
        q.commitUpdates();
        // Read back as stored: the columns the table fills for a new
        // workstation (its fiscal register's kind and port among them) are
        // the record's too, not empty until the next start.
        dm.openQcomp(diskserial + Glaven0->complus.trimmed(), Glaven0->knig0);
    }
    setModalResult(ui::Answer::Ok);
}

void TF_conn2::FormClose()
{
    if (terminationRequested())
        return;
    // Closed without a connection: the program cannot go on, so it ends here.
    if (!data::Connection::main().isOpen()) {
        Glaven0->comp0();
        terminateProgram();
        return;
    }
    Dm1Shell& dm = m_dm;
    // Without a session record the group counts as 0, which does not match a tenant with a nonzero
    // number.
    const int knig = dm.Qcomp.isActive() && !dm.Qcomp.isEmpty()
        ? dm.Qcomp.fieldByName(QStringLiteral("KNIG"))->asInteger()
        : 0;
    if (knig == Glaven0->knig0.toInt()) {
        Glaven0->Timer2->start();
    } else {
        showMessage(QStringLiteral("Различна книговодствена група, контактирајте го администраторот !!!"));
        terminateProgram();
    }
    Glaven0->pipi = true;
}

} // namespace kovra::shell
