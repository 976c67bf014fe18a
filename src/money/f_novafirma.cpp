/*
 * Reads the clients of another tenant from that tenant's server and turns the selected one into a
 * partner, then into a recurring obligation. Typing a tenant number in Edit1 and leaving the box
 * runs conect2server, which opens m_conn and fills the grid. Button1Click takes the selected row
 * over and remembers the new number in m_firma; Button2Click bills that number under m_knig. The
 * steps must run in this order, and the enabled state of the two buttons enforces it. The client
 * is read through m_conn, while the takeover writes through the shell's own connection.
 */
#include "money/f_novafirma.h"

#include "shell/channelconnect.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QEvent>

#include <string_view>

namespace kovra::money {

// Points at the first instance created; a later one leaves it alone, and the destructor clears it
// only for the instance it points at.
Tf_novafirma* f_novafirma = nullptr;

namespace {

using data::FieldType;

// Each name serves both as a field of Mclients2 and as the key into a ClientRow, so the two sides
// must keep the same spelling. A name added here also needs a grid column to be seen.
const char* const kClientColumns[] = {"client", "cl_ime", "cl_mesto", "cl_post", "cl_adresa", "cl_edb",
                                      "cl_mb", "cl_tel1", "email", "upravitel"};

} // namespace

Tf_novafirma::Tf_novafirma(shell::Dm1Shell& shell, QWidget* parent) : ui::Form(parent), m_shell(shell)
{
    setObjectName(QStringLiteral("f_novafirma"));
    setCaption(QStringLiteral("Превземање на фирма од клиент"));
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setMaxLength(10);
    // QLineEdit has no signal for gaining focus, so Edit1Enter is reached through eventFilter.
    Edit1->installEventFilter(this);
    connect(Edit1, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { Edit1Exit(); }); });
    // The string_view makes this a comparison of text; two const char pointers would compare
    // addresses. The client number is an integer because selectedClient matches on it.
    for (const char* c : kClientColumns)
        Mclients2.addFieldDef(QLatin1String(c), std::string_view(c) == "client" ? FieldType::Integer : FieldType::String,
                              80);
    Mclients2.createTable();
    DMclients2.setDataset(&Mclients2);
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&DMclients2);
    DBGrid1->addColumns({{QStringLiteral("client"), QStringLiteral("Клиент"), 50, true},
                         {QStringLiteral("cl_ime"), QStringLiteral("Име"), 200, true},
                         {QStringLiteral("cl_mesto"), QStringLiteral("Место"), 100, true},
                         {QStringLiteral("cl_post"), QStringLiteral("Пошта"), 50, true},
                         {QStringLiteral("cl_adresa"), QStringLiteral("Адреса"), 150, true},
                         {QStringLiteral("cl_edb"), QStringLiteral("ЕДБ"), 110, true},
                         {QStringLiteral("cl_mb"), QStringLiteral("МБ"), 80, true},
                         {QStringLiteral("cl_tel1"), QStringLiteral("Телефон"), 90, true},
                         {QStringLiteral("email"), QStringLiteral("Е-пошта"), 140, true},
                         {QStringLiteral("upravitel"), QStringLiteral("Управител"), 120, true}});
    DBGrid1->setReadOnly(true);
    Button1 = create<QPushButton>("Button1", QStringLiteral("Додај фирма"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Додај во обврски"));
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guard([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { ui::guard([this] { Button2Click(); }); });
    Label1 = create<QLabel>("Label1");
    Label2 = create<QLabel>("Label2");
    Label3 = create<QLabel>("Label3");
    Label4 = create<QLabel>("Label4");
    StatusBar1 = create<QStatusBar>("StatusBar1");

    ui::Box form = ui::Box::vertical(this);
    form.row().labelled(QStringLiteral("Книговодство (број):"), Edit1).stretch();
    form.add(DBGrid1, 1);
    form.row().add(Button1).add(Label1).add(Label2).stretch();
    form.row().add(Button2).add(Label3).add(Label4).stretch();
    form.add(StatusBar1);
    resize(1000, 560);
    if (!f_novafirma)
        f_novafirma = this;
}

Tf_novafirma::~Tf_novafirma()
{
    if (f_novafirma == this)
        f_novafirma = nullptr;
}

bool Tf_novafirma::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1 && event->type() == QEvent::FocusIn)
        Edit1Enter();
    // The event is passed on after Edit1Enter, so the box still takes the focus in the normal way.
    return ui::Form::eventFilter(watched, event);
}

// m_firma keeps the last partner, so disabling Button2 is what stops that partner being billed
// while another tenant number is typed.
void Tf_novafirma::Edit1Enter()
{
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    for (QLabel* l : {Label1, Label2, Label3, Label4})
        l->setVisible(false);
}

void Tf_novafirma::Edit1Exit()
{
    bool ok = false;
    // Text that is not a number goes on as tenant 0.
    const int knig = Edit1->text().trimmed().toInt(&ok);
    conect2server(ok ? knig : 0);
}

void Tf_novafirma::fillClients(const QList<ClientRow>& rows)
{
    // The rows are held twice: whole in m_clients for the takeover, and as fields in Mclients2 for
    // the grid. An empty list clears both.
    m_clients = rows;
    Mclients2.emptyTable();
    for (const ClientRow& r : rows) {
        Mclients2.append();
        for (const char* c : kClientColumns)
            Mclients2.fieldByName(QLatin1String(c))->setValue(r.value(QLatin1String(c)));
        Mclients2.post();
    }
    Mclients2.first();
}

std::optional<ClientRow> Tf_novafirma::selectedClient() const
{
    if (Mclients2.isEmpty())
        return std::nullopt;
    // The grid row is matched to m_clients by client number, not by position, so the result does
    // not depend on the row order.
    const int client = Mclients2.fieldByName(QStringLiteral("client"))->asInteger();
    for (const ClientRow& r : m_clients)
        if (r.value(QStringLiteral("client")).toInt() == client)
            return r;
    return std::nullopt;
}

void Tf_novafirma::conect2server(int knig)
{
    // Button2Click later passes this number to addObligation.
    m_knig = knig;
    const auto params = shell::conect2server(channels ? channels() : QList<shell::ChannelRow>{}, knig, false, account());
    if (!params) {
        ui::dialogs().message(shell::noConnectionText());
        return;
    }
    // The old connection and its rows go before the new attempt, so a failed open leaves an empty
    // list and Button1 off instead of clients of the previous tenant.
    m_conn.reset();
    fillClients({});
    Button1->setEnabled(false);
    // The connection stays local until open succeeds; on a DbError it is destroyed and m_conn
    // remains null.
    auto conn = std::make_unique<data::Connection>(*params);
    try {
        conn->open();
    } catch (const data::DbError& e) {
        ui::dialogs().message(shell::connectionErrorText(e.text()));
        return;
    }
    m_conn = std::move(conn);
    StatusBar1->showMessage(QStringLiteral("Успешна конекција!"));
    fillClients(tenantClients(*m_conn, knig));
    // Enabled last, so an exception while the clients are read leaves the button off.
    Button1->setEnabled(true);
}

void Tf_novafirma::Button1Click()
{
    ClientTakeover takeover(m_shell.Qusers.connection(), m_shell.writingSession());
    const TakeoverResult r = takeover.addPartner(selectedClient());
    if (!r.message.isEmpty()) {
        ui::dialogs().message(r.message);
        return;
    }
    // A result with neither a message nor a number leaves the form as it was.
    if (!r.firma)
        return;
    m_firma = r.firma;
    Label1->setText(QString::number(r.firma));
    Label2->setText(r.fir_ime);
    Label1->setVisible(true);
    Label2->setVisible(true);
    Button2->setEnabled(true);
}

void Tf_novafirma::Button2Click()
{
    if (!m_firma)
        return;
    ClientTakeover takeover(m_shell.Qusers.connection(), m_shell.writingSession());
    takeover.addObligation(m_firma, m_knig, settings.takeoverPrice, currentMonth());
    Label3->setText(Label1->text());
    Label4->setText(Label2->text());
    Label3->setVisible(true);
    Label4->setVisible(true);
    // One added partner gives one obligation per click sequence: the button comes back only after
    // Button1Click succeeds again.
    Button2->setEnabled(false);
}

void Tf_novafirma::FormClose()
{
    m_conn.reset();
    fillClients({});
}

} // namespace kovra::money
