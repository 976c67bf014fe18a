/*
 * Builds the windows over the small goods registers and the export-invoice window, and holds
 * functions that show them. A register window shares its dataset with the registers object:
 * showing it opens the dataset if it is closed, activating it translates the window, and closing
 * it posts the open row. Bulk buttons ask mayWrite before they call the registers object, which
 * does the work and reads the rows again. The export-invoice window edits the client's row
 * instead, through bound boxes and through changeRow, which edits and posts in one step.
 */
#include "goods/registers/registers.h"

#include "data/fields.h"
#include "data/guard.h"
#include "goods/registers/dm1_registers.h"
#include "goods/registers/dm3_tariffs.h"
#include "ledger/masters/pickgrid.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/layout.h"

#include <QFormLayout>

namespace kovra::goods {

using data::startEdit;

Tf_brendovi* f_brendovi = nullptr;
Tf_edin* f_edin = nullptr;
Tf_colors* f_colors = nullptr;
Tf_cartarifi* f_cartarifi = nullptr;
Tf_izvozna* f_izvozna = nullptr;

QLabel* heading(ui::Form* form, const char* name, const QString& text)
{
    auto* l = form->create<QLabel>(name, text);
    QFont f = l->font();
    // Sized from the font the label already has, so 9 points become 11 and a larger base font
    // keeps the step of 2.
    f.setPointSize(f.pointSize() + 2);
    f.setBold(true);
    l->setFont(f);
    return l;
}

namespace {

// Showing a window opens its register when nothing did yet (the menu items
// read it afresh themselves).
void openIfClosed(Dm1GoodsRegisters& registers, data::Query& q)
{
    if (!q.isActive())
        registers.openRegister(q);
}

} // namespace

void postOpenRow(data::Query& q)
{
    // A closed dataset has no row to post and is passed over, so a window may be closed before its
    // data was opened.
    if (q.isActive())
        q.checkBrowseMode();
}

void showRegister(ui::Form* window)
{
    if (!window)
        return;
    // showNormal brings back a minimised window, and also ends a maximised state; raise puts it
    // above the others and activateWindow asks for the keyboard focus.
    window->showNormal();
    window->raise();
    window->activateWindow();
}

void showF_brendovi()
{
    if (!f_brendovi)
        return;
    // Rights come before the data: without them the message is shown and the brands are neither
    // read nor displayed.
    if (!f_brendovi->registers().shell().session().rights.isAdministrator()) {
        ui::dialogs().message(QStringLiteral("Nemate administratorski prava"));
        return;
    }
    // Opened before the window is shown, so FormShow finds the dataset active and does not open it
    // again; one that was already open is posted and refreshed here.
    f_brendovi->registers().openRegister(f_brendovi->registers().Qbrendovi);
    showRegister(f_brendovi);
}

// ---------------------------------------------------------------- brands

Tf_brendovi::Tf_brendovi(Dm1GoodsRegisters& registers, QWidget* parent) : ui::Form(parent), m_registers(registers)
{
    setObjectName(QStringLiteral("f_brendovi"));
    setCaption(QStringLiteral("Брендови"));
    Label1 = heading(this, "Label1", QStringLiteral("Брендови за артикли"));
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&registers.DQbrendovi);
    DBGrid1->addColumn(QStringLiteral("brend"), QStringLiteral("Код"), 70);
    DBGrid1->addColumn(QStringLiteral("ime_brend"), QStringLiteral("Име на брендот"), 220);
    DBGrid1->addColumn(QStringLiteral("red"), QStringLiteral("ред"), 40);

    ui::Box form = ui::Box::vertical(this);
    form.add(Label1);
    form.add(DBGrid1, 1);
    resize(380, 420);
}

void Tf_brendovi::FormShow() { openIfClosed(m_registers, m_registers.Qbrendovi); }
void Tf_brendovi::FormActivate() { translate(); }
void Tf_brendovi::FormClose() { postOpenRow(m_registers.Qbrendovi); }

// ---------------------------------------------------------------- business units

Tf_edin::Tf_edin(Dm1GoodsRegisters& registers, QWidget* parent) : ui::Form(parent), m_registers(registers)
{
    setObjectName(QStringLiteral("f_edin"));
    setCaption(QStringLiteral("Единици"));
    Label1 = heading(this, "Label1",
                     QStringLiteral("Дефинирање на погони или производни единици во рамките на фирмата"));
    Label2 = create<QLabel>("Label2", QStringLiteral("(Знакот се додава на некои документи) за патни налози "
                                                     "TR - Товарен транспорт, PS - Превоз на стока"));
    Label2->setWordWrap(true);
    Label3 = create<QLabel>("Label3", QStringLiteral("* за горни проценти"));
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&registers.DQedinici);
    DBGrid1->addColumn(QStringLiteral("edin"), QStringLiteral("Единица"), 70);
    DBGrid1->addColumn(QStringLiteral("opis_edin"), QStringLiteral("Опис на единицата"), 260);
    DBGrid1->addColumn(QStringLiteral("znak"), QStringLiteral("Знак"), 60);
    DBGrid1->addColumn(QStringLiteral("ecenabod"), QStringLiteral("Цена бод"), 80).setFormat(QStringLiteral("#,##0.0000"));

    ui::Box form = ui::Box::vertical(this);
    form.add(Label1);
    form.add(DBGrid1, 1);
    form.add(Label2);
    form.add(Label3);
    resize(560, 420);
}

void Tf_edin::FormShow() { openIfClosed(m_registers, m_registers.Qedinici); }
void Tf_edin::FormActivate() { translate(); }
void Tf_edin::FormClose() { postOpenRow(m_registers.Qedinici); }

// ---------------------------------------------------------------- colours

Tf_colors::Tf_colors(Dm1GoodsRegisters& registers, QWidget* parent) : ui::Form(parent), m_registers(registers)
{
    setObjectName(QStringLiteral("f_colors"));
    setCaption(QStringLiteral("Дефиниција на бои за артикли"));
    Label1 = heading(this, "Label1", QStringLiteral("Дефиниција на бои за артикли"));
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&registers.DQcolors);
    DBGrid1->addColumn(QStringLiteral("icolor"), QStringLiteral("Код"), 50);
    DBGrid1->addColumn(QStringLiteral("opis_color"), QStringLiteral("Боја"), 170);
    Button1 = create<QPushButton>("Button1", QStringLiteral("1,2,3..."));
    Button2 = create<QPushButton>("Button2", QStringLiteral("X Brisi boi"));
    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });

    ui::Box form = ui::Box::vertical(this);
    form.add(Label1);
    form.add(DBGrid1, 1);
    form.row().add(Button1).stretch().add(Button2);
    resize(320, 460);
}

void Tf_colors::FormShow() { openIfClosed(m_registers, m_registers.Qcolors); }
void Tf_colors::FormActivate() { translate(); }
void Tf_colors::FormClose() { postOpenRow(m_registers.Qcolors); }

void Tf_colors::Button1Click()
{
    // Without the right the click does nothing; asking here keeps numberColours from ending in
    // data::Refused for a plain lack of it.
    if (m_registers.mayWrite())
        m_registers.numberColours();
}

void Tf_colors::Button2Click()
{
    // Every colour goes: a slipped click must not lose the register.
    if (!m_registers.mayWrite() || m_registers.Qcolors.isEmpty())
        return;
    // The question comes last, after the right and the empty check, so nobody confirms a deletion
    // that would not take place. An answer other than Yes keeps the colours.
    if (ui::dialogs().question(QStringLiteral("Да се избришат сите бои на клиентот?")) == ui::Answer::Yes)
        m_registers.deleteColours();
}

// ---------------------------------------------------------------- customs tariffs

Tf_cartarifi::Tf_cartarifi(Dm3Tariffs& tariffs, QWidget* parent) : ui::Form(parent), m_tariffs(tariffs)
{
    setObjectName(QStringLiteral("f_cartarifi"));
    setCaption(QStringLiteral("Царински тарифи"));
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&tariffs.DQcartarifi);
    DBGrid1->addColumn(QStringLiteral("ctarifa"), QStringLiteral("Тарифа"), 110);
    DBGrid1->addColumn(QStringLiteral("cedm"), QStringLiteral("ем"), 40);
    DBGrid1->addColumn(QStringLiteral("cprocent"), QStringLiteral("%"), 60).setFormat(QStringLiteral("#,##0.00"));
    DBGrid1->addColumn(QStringLiteral("copis"), QStringLiteral("Именување"), 420);
    Button1 = create<QPushButton>("Button1", QStringLiteral("Пополни царински тарифи од Материјали"));
    ui::onClick(Button1, [this] { Button1Click(); });

    ui::Box form = ui::Box::vertical(this);
    form.add(DBGrid1, 1);
    form.row().add(Button1).stretch();
    resize(720, 480);
}

void Tf_cartarifi::FormShow()
{
    // Spelled out here because openIfClosed takes the goods registers object, and the tariffs have
    // one of their own.
    if (!m_tariffs.Qcartarifi.isActive())
        m_tariffs.openRegister();
}
void Tf_cartarifi::FormActivate() { translate(); }
void Tf_cartarifi::FormClose() { postOpenRow(m_tariffs.Qcartarifi); }

void Tf_cartarifi::Button1Click()
{
    // A second click adds only codes the register still lacks; those it has are left as they are.
    if (m_tariffs.mayWrite())
        m_tariffs.fillFromItems();
}

// ---------------------------------------------------------------- export-invoice data

namespace {

// Two filters parted by two semicolons, as Qt file dialogs read them: the picture types first,
// then all files.
const QString kPictureFilter = QStringLiteral(
    "Слики (*.gif *.png *.jpg *.jpeg *.bmp *.tif *.tiff *.ico *.emf *.wmf);;Сите (*)");

} // namespace

Tf_izvozna::Tf_izvozna(shell::Dm1Clients& clients, QWidget* parent) : ui::DialogForm(parent), m_clients(clients)
{
    setObjectName(QStringLiteral("f_izvozna"));
    setCaption(QStringLiteral("Податоци за извозна фактура"));
    int n = 0;
    // Numbers the boxes in the order of the calls: ime2 becomes DBEdit1, zemja2 DBEdit4, tel21 and
    // tel22 DBEdit5 and DBEdit6, since a braced list is evaluated from left to right. A new box in
    // the middle therefore renames those after it.
    auto box = [this, &n](const char* column) {
        auto* e = create<ui::DBEdit>(QStringLiteral("DBEdit%1").arg(++n).toLatin1().constData());
        e->setDataSource(&m_clients.DQclients);
        e->setDataField(QLatin1String(column));
        e->setPostOnExit(true);
        m_edits << e;
        return e;
    };
    Label4 = ledger::linkButton(this, "Label4", QStringLiteral("State"));
    Label4->setToolTip(QStringLiteral("Republic of North Macedonia"));
    ui::onClick(Label4, [this] { Label4Click(); });
    Button1 = create<QPushButton>("Button1", QStringLiteral("415х90"));
    ui::onClick(Button1, [this] { Button1Click(); });

    ui::Box form = ui::Box::vertical(this);
    ui::Fields f = form.fields();
    f.add(QStringLiteral("Company name"), box("ime2"));
    f.add(QStringLiteral("Address"), box("adresa2"));
    f.add(QStringLiteral("City"), box("mesto2"));
    // The link itself stands where the label would, so the row is added through the layout, which
    // accepts a widget there.
    f.layout()->addRow(Label4, box("zemja2"));
    f.add(QStringLiteral("Phone "), {box("tel21"), box("tel22")});
    f.add(QStringLiteral("SWIFT"), box("swift"));
    f.add(QStringLiteral("IBAN"), box("iban"));
    f.add(QStringLiteral("Bank"), {box("bank21"), box("bank22")});
    f.add(QStringLiteral("SWIFT2"), box("swift2"));
    f.add(QStringLiteral("IBAN2"), box("iban2"));
    f.add(QStringLiteral("Bank2"), {box("bank31"), box("bank32")});
    f.add(QStringLiteral("Vid: E, D, I"), box("invovid"));
    f.add(QStringLiteral("authorized person"), box("upravitel2"));
    f.add(QStringLiteral("invoice decimali cena "), box("invcdec"));
    f.add(QStringLiteral("Logo file"), {box("logo2"), Button1});
    form.stretch();
    resize(620, 520);
}

ui::DBEdit* Tf_izvozna::edit(const QString& column) const
{
    // Compares column names exactly, case included, and returns the first match; a column with no
    // box gives null, which the caller must check.
    for (ui::DBEdit* e : m_edits)
        if (e->dataField() == column)
            return e;
    return nullptr;
}

void Tf_izvozna::FormActivate() { translate(); }
void Tf_izvozna::FormClose() { postOpenRow(m_clients.Qclients); }

void Tf_izvozna::changeRow(const std::function<void(data::Dataset&)>& change)
{
    data::Query& q = m_clients.Qclients;
    // The change applies just to an existing client row: a closed or empty dataset, or an edit
    // that startEdit turns down, ends the call before change runs.
    if (!q.isActive() || q.isEmpty())
        return;
    if (!startEdit(q))
        return;
    change(q);
    // Posted at once, so the value does not wait for the window to close; the post takes the row's
    // other open changes with it.
    q.post();
}

void Tf_izvozna::Label4Click()
{
    // Replaces whatever zemja2 holds, without asking. The text has to match the link's tooltip,
    // which tells the user what will be entered.
    changeRow([](data::Dataset& row) {
        row.fieldByName(QStringLiteral("zemja2"))->setAsString(QStringLiteral("Republic of North Macedonia"));
    });
}

void Tf_izvozna::Button1Click()
{
    // Offered first: the client's own logo. A cancelled dialog keeps logo2.
    const QString own = m_clients.clientText(QStringLiteral("logo"));
    const QString path = ui::dialogs().openFile(QStringLiteral("Logo file"), own, kPictureFilter);
    if (path.isEmpty())
        return;
    // Stores the chosen path as text, not the picture itself. The lambda may hold path by
    // reference because changeRow calls it before returning.
    changeRow([&path](data::Dataset& row) { row.fieldByName(QStringLiteral("logo2"))->setAsString(path); });
}

} // namespace kovra::goods
