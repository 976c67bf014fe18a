/*
 * Shows the full client register and the year's active clients in two grids side by side, and
 * hands activation, bookkeeper fill-down and removal of duplicates straight to Dm1Clients, whose
 * queries and data sources it shares. Printing goes from printAgreement through prepareAgreement
 * to fillRows and fillOffice: two in-memory sources are filled, bound to the XML layout of the
 * agreement kind, and the prepared pages are shown in a preview. FormShow sets the shared kadesum
 * to 2 and FormClose sets it to 1, so the two belong together. The date boxes are filled by
 * openFromMenu before the window is shown.
 */
#include "shell/f_aktivni.h"

#include "core/settings.h"
#include "data/fields.h"
#include "report/preview.h"
#include "report/report.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/f_clients.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "shell/translation.h"
#include "ui/layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kovra::shell {

// Set by the first window constructed and cleared when that same window is destroyed; a second
// instance leaves it alone.
Tf_aktivni* f_aktivni = nullptr;

namespace {

// The columns of one print row. fillRows finds each position with indexOf, so a name it sets must
// also stand here; an unknown name would give -1 and write outside the list.
const QStringList kPrintFields{QStringLiteral("client"), QStringLiteral("opis1"),  QStringLiteral("opis2"),
                               QStringLiteral("opis3"),  QStringLiteral("opis4"),  QStringLiteral("opis5"),
                               QStringLiteral("opis6"),  QStringLiteral("opis7"),  QStringLiteral("opis8"),
                               QStringLiteral("opis11"), QStringLiteral("izn1"),   QStringLiteral("izn2")};

// The office's own row, printed as the other party.
const QStringList kOfficeFields{QStringLiteral("cl_ime"),    QStringLiteral("cl_mesto"), QStringLiteral("cl_adresa"),
                                QStringLiteral("cl_mb"),     QStringLiteral("cl_edb"),   QStringLiteral("upravitel"),
                                QStringLiteral("cl_tel1"),   QStringLiteral("email"),    QStringLiteral("cl_smetka1"),
                                QStringLiteral("cl_dep1")};

using data::text;

} // namespace

// The name serves three times: as the layout's file name, as the key for the translation and as
// the name given to the preview.
QString agreementLayout(Agreement a)
{
    switch (a) {
    case Agreement::ObrabotkaPodatoci:
        return QStringLiteral("frxRdogObr");
    case Agreement::OvlastuvanjeObrabotka:
        return QStringLiteral("frxRovlObr");
    case Agreement::SmetkovodstveniUslugi:
        return QStringLiteral("frxRsmetkovodstvo");
    case Agreement::OvlastuvanjeAvrm:
        return QStringLiteral("frxRovlAVRM");
    }
    // Reached just for a value outside the four enumerators. The switch has no default, which lets
    // a compiler warn when a new agreement is added without a layout.
    return {};
}

QString reportsDir()
{
    return core::Settings::instance().value(QStringLiteral("reports.dir"),
                                            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("reports")));
}

Tf_aktivni::Tf_aktivni(Dm1Shell& dm, Dm1Clients& clients, QWidget* parent)
    : ui::DialogForm(parent), m_dm(dm), m_clients(clients), m_rows(kPrintFields),
      m_office(kOfficeFields)
{
    setObjectName(QStringLiteral("f_aktivni"));
    setCaption(QStringLiteral("Aktivni klienti"));
    // buildLayout places the widgets that buildControls creates, so this order is fixed.
    buildControls();
    buildLayout();
    resize(1200, 680);
    if (!f_aktivni)
        f_aktivni = this;
}

void Tf_aktivni::installMenuItems(TGlaven0& main)
{
    // Both items share this handler, so the administrator check and the date reset apply from
    // either menu.
    auto open = [this] { openFromMenu(); };
    main.addMenuItem(main.Postavenosti1, "AktivniKlienti1", QStringLiteral("Активни клиенти во тековна година"), open,
                     this);
    main.addMenuItem(main.menu_glaven, "DodajKlient1", QStringLiteral("Додај постоечки клиент во тековна година"), open,
                     this);
}

Tf_aktivni::~Tf_aktivni()
{
    // The preview is a separate window. The QPointer turns null when the preview is destroyed
    // elsewhere, so it is deleted here just when it still exists.
    if (m_preview)
        delete m_preview.data();
    if (f_aktivni == this)
        f_aktivni = nullptr;
}

void Tf_aktivni::buildControls()
{
    // The columns must be added in the order of the enum Column: drawing, clicking and hiding
    // address them by position.
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_clients.DQaktivni);
    DBGrid1->addColumn(QStringLiteral("client"), QStringLiteral("Клиент"), 55).setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("cl_ime"), QStringLiteral("Име на клиентот"), 220).setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("knigovoditel"), QStringLiteral("Овлестен книговодител"), 170);
    DBGrid1->addColumn(QStringLiteral("grkplus2"), QStringLiteral("Kon+"), 45);
    // Starts hidden; CheckBox1Click shows it when the box is ticked.
    DBGrid1->addColumn(QStringLiteral("zk"), QStringLiteral("зк"), 34).setReadOnly(true).setVisible(false);
    DBGrid1->addColumn(QStringLiteral("mdb"), QStringLiteral("МДБ"), 40).setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("mesiznos"), QStringLiteral("Месечно"), 80).setFormat(QStringLiteral("#,##0"));
    DBGrid1->addColumn(QStringLiteral("godiznos"), QStringLiteral("Годишно"), 80).setFormat(QStringLiteral("#,##0"));
    // Images 0/1: lock open and shut; 2/3: mark off and on.
    QList<QIcon> icons = lockIcons();
    icons << activeIcons();
    DBGrid1->setImageList(icons);
    // The two flag columns are drawn as icons. The transparent text colour hides the stored
    // number, which would otherwise show beside the image.
    DBGrid1->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col == ColZk) {
            s.image = DBGrid1->valueAt(row, QStringLiteral("zk")).toInt() == 1 ? 1 : 0;
            s.foreground = Qt::transparent;
        } else if (col == ColMdb) {
            s.image = DBGrid1->valueAt(row, QStringLiteral("mdb")).toInt() == 1 ? 3 : 2;
            s.foreground = Qt::transparent;
        }
    };
    DBGrid1->onCellClick = [this](int col) { DBGrid1CellClick(col); };

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_clients.DQclients);
    DBGrid2->setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("client"), QStringLiteral("Клиент ИД"), 70);
    DBGrid2->addColumn(QStringLiteral("cl_ime"), QStringLiteral("Име на клиентот"), 200);
    DBGrid2->addColumn(QStringLiteral("activ"), QStringLiteral("Актив."), 50);
    DBGrid2->setMinimumWidth(360);
    // This grid's list holds just the two activity icons, so the mark is at 0 and 1 here, not at 2
    // and 3 as in DBGrid1.
    DBGrid2->setImageList(activeIcons());
    DBGrid2->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col == 2) {
            s.image = DBGrid2->valueAt(row, QStringLiteral("activ")).toInt() == 1 ? 1 : 0;
            s.foreground = Qt::transparent;
        }
    };
    DBGrid2->onDblClick = [this] { ui::guard([this] { DBGrid2DblClick(); }); };

    DBNavigator1 = create<ui::DBNavigator>("DBNavigator1");
    DBNavigator1->setDataSource(&m_clients.DQaktivni);
    // There is no Insert button: in this window a client enters the year through the activation
    // commands.
    DBNavigator1->setVisibleButtons({ui::DBNavigator::First, ui::DBNavigator::Prior, ui::DBNavigator::Next,
                                     ui::DBNavigator::Last, ui::DBNavigator::Delete, ui::DBNavigator::Post,
                                     ui::DBNavigator::Cancel, ui::DBNavigator::Refresh});

    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Заклучи година да нема промени"));
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { ui::guard([this] { CheckBox1Click(); }); });
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("1 клиент"));
    CheckBox2->setChecked(true);
    MaskEdit1 = create<QLineEdit>("MaskEdit1");
    MaskEdit2 = create<QLineEdit>("MaskEdit2");
    for (QLineEdit* e : {MaskEdit1, MaskEdit2}) {
        // The mask asks for digits but does not check that they form a real date. With blanks left
        // in, text() drops them and keeps the slashes, so an empty box reads as "//".
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        e->setMaximumWidth(100);
    }

    // Creates a named button and moves the handler into its click connection, so each handler
    // belongs to one button.
    auto button = [this](const char* name, const QString& caption, std::function<void()> handler) {
        auto* b = create<QPushButton>(name, caption);
        ui::onClick(b, std::move(handler));
        return b;
    };
    Button1 = button("Button1", QStringLiteral("Активирај клиент во тековна година"), [this] { Button1Click(); });
    Button2 = button("Button2", QStringLiteral("Aktiviraj gi site aktivni klienti"), [this] { Button2Click(); });
    Button3 = button("Button3", QStringLiteral("Aktiviraj gi site klienti od prethodna godina"),
                     [this] { Button3Click(); });
    Button4 = button("Button4", QStringLiteral("Пренеси книговодител"), [this] { Button4Click(); });
    Button5 = button("Button5", QStringLiteral("Отстрани двојни клиенти"), [this] { Button5Click(); });
    Button5->setToolTip(QStringLiteral("Ако има повеке исти клиенти, ги брише двојните."));
    Button6 = button("Button6", QStringLiteral("Договори за обработка на податоци"),
                     [this] { printAgreement(Agreement::ObrabotkaPodatoci); });
    Button7 = button("Button7", QStringLiteral("Овластување и Изјава за обработка"),
                     [this] { printAgreement(Agreement::OvlastuvanjeObrabotka); });
    Button8 = button("Button8", QStringLiteral("Договор за сметководствени услуги"),
                     [this] { printAgreement(Agreement::SmetkovodstveniUslugi); });
    Button8->setToolTip(QStringLiteral("Во првиот екран треба да сте од позиција на ВАШАТА фирма, а од левата табела "
                                       "го бирате клиентот"));
    Button9 = button("Button9", QStringLiteral("Овластување за АВРМ"), [this] { printAgreement(Agreement::OvlastuvanjeAvrm); });
}

void Tf_aktivni::buildLayout()
{
    ui::Box form = ui::Box::vertical(this);
    ui::Box body = form.row(1);
    ui::Box left = body.column(1);
    left.add(DBGrid2, 1);
    left.add(Button1);
    left.add(Button2);
    left.add(Button3);
    ui::Box right = body.column(2);
    right.row().add(DBNavigator1).stretch().add(CheckBox1);
    right.add(DBGrid1, 1);
    right.row().add(Button4).add(Button5).stretch();
    ui::Box print = right.row();
    print.add(CheckBox2).spacing(12).labelled(QStringLiteral("Дата договор"), MaskEdit1)
        .labelled(QStringLiteral("Дата почеток"), MaskEdit2).stretch();
    right.row().add(Button6).add(Button7).add(Button8).add(Button9).stretch();
}

void Tf_aktivni::setDatesToday()
{
    // The day comes from the data module's clock. The pattern has to fit the input mask: 5 March
    // 2024 becomes 05/03/2024.
    const QString today = m_dm.clock().date().toString(QStringLiteral("dd/MM/yyyy"));
    MaskEdit1->setText(today);
    MaskEdit2->setText(today);
}

void Tf_aktivni::openFromMenu()
{
    // A refusal returns before the date boxes are touched and the window stays closed.
    if (Glaven0 && !Glaven0->requireAdministrator())
        return;
    // Must come before showModal, because FormShow does not set the dates; what the user types
    // then stays until the window is next opened from the menu.
    setDatesToday();
    showModal();
}

// ------------------------------------------------------------- life cycle

void Tf_aktivni::FormShow()
{
    m_clients.kadesum = 2;
    translate();
    // The box keeps its tick between showings and its clicked signal comes just from the user, so
    // the column is brought into line with it here.
    CheckBox1Click();
}

void Tf_aktivni::FormClose()
{
    // An edit still open in the active clients is settled first, before the main window is asked
    // to go back to the session client.
    m_clients.Qaktivni.checkBrowseMode();
    m_clients.kadesum = 1;
    if (Glaven0)
        Glaven0->returnToSessionClient(m_clients);
}

// --------------------------------------------------------------- commands

void Tf_aktivni::Button1Click() { m_clients.aktivirajKlient(); }

void Tf_aktivni::Button2Click() { m_clients.aktivirajSiteAktivni(); }

void Tf_aktivni::Button3Click() { m_clients.aktivirajOdPrethodna(); }

void Tf_aktivni::Button4Click() { m_clients.prenesiKnigovoditel(); }

void Tf_aktivni::Button5Click() { m_clients.otstraniDvojni(); }

// The same command as Button1, applied from the register grid.
void Tf_aktivni::DBGrid2DblClick() { m_clients.aktivirajKlient(); }

void Tf_aktivni::CheckBox1Click()
{
    // The box shows or hides the column and writes nothing; a client's own flag is changed by
    // clicking its cell, in DBGrid1CellClick.
    DBGrid1->column(ColZk).setVisible(CheckBox1->isChecked());
    DBGrid1->columnsChanged();
}

void Tf_aktivni::DBGrid1CellClick(int col)
{
    if (col != ColZk && col != ColMdb)
        return;
    data::Query& q = m_clients.Qaktivni;
    // With no rows, or when the dataset refuses the edit, the click changes nothing.
    if (!data::hasRows(q) || !data::startEdit(q))
        return;
    data::Field* f = q.fieldByName(col == ColZk ? QStringLiteral("zk") : QStringLiteral("mdb"));
    // 1 becomes 0 and any other number becomes 1; the post that follows stores the flag at once.
    f->setAsInteger(f->asInteger() == 1 ? 0 : 1);
    q.post();
    // Moves the selection off the flag cell to a column whose clicks this handler ignores.
    DBGrid1->setSelectedColumn(ColKonPlus);
}

// ------------------------------------------------------------- agreements

void Tf_aktivni::fillOffice()
{
    // Emptied first, so when the session's client is not found the layout does not get the values
    // of an earlier print.
    m_office.clear();
    const int own = m_dm.Qcomp.fieldByName(QStringLiteral("client"))->asInteger();
    // Relies on fillRows having just opened Qclients2. The locate moves its current row, which
    // does no harm because fillRows locates again for each client.
    data::Query& all = m_clients.Qclients2;
    if (!all.locate(QStringLiteral("client"), own))
        return;
    for (const QString& f : kOfficeFields)
        m_office.set(f, all.fieldByName(f)->asString());
}

void Tf_aktivni::fillRows(Agreement a)
{
    // Emptied before the first early return, so printAgreement sees zero rows when there are no
    // active clients.
    m_rows.clear();
    data::Query& act = m_clients.Qaktivni;
    if (!act.isActive() || act.isEmpty())
        return;
    data::Query& all = m_clients.Qclients2;
    // Closed and reopened so that the query runs with the knig of the current session row and
    // reads fresh data.
    all.close();
    all.setParam(QStringLiteral("knig"), m_dm.Qcomp.fieldByName(QStringLiteral("KNIG"))->asInteger());
    all.open();
    fillOffice();

    const int own = m_dm.Qcomp.fieldByName(QStringLiteral("client"))->asInteger();
    // The office's own row may be printed for these two kinds; the two data processing kinds leave
    // it out in the loop below.
    const bool withOwn = a == Agreement::SmetkovodstveniUslugi || a == Agreement::OvlastuvanjeAvrm;
    // Cells are read by row and field index, so the loop does not move the current row and the
    // grid stays where the user left it.
    const int clientField = act.fieldByName(QStringLiteral("client"))->index();
    // With "1 клиент" ticked both bounds are the current row and the loop runs once. Without it
    // they span the set, for example 0 to 4 for five records.
    const int first = CheckBox2->isChecked() ? act.currentRow() : 0;
    const int last = CheckBox2->isChecked() ? act.currentRow() : act.recordCount() - 1;
    const QString today = m_dm.clock().date().toString(QStringLiteral("dd-MM-yyyy"));
    for (int row = first; row <= last; ++row) {
        const int client = act.valueAt(row, clientField).toInt();
        if (!withOwn && client == own)
            continue;
        // An active client that is missing from the reopened register gets no print row.
        if (!all.locate(QStringLiteral("client"), client))
            continue;
        const QVariant mesiznos = act.valueAt(row, act.fieldByName(QStringLiteral("mesiznos"))->index());
        const QVariant godiznos = act.valueAt(row, act.fieldByName(QStringLiteral("godiznos"))->index());
        QVariantList v(kPrintFields.size());
        // Writes by field name into the row. The numbering has a gap, so opis11 sits at index 9
        // and izn1 at index 10.
        auto set = [&](const char* field, const QVariant& value) { v[kPrintFields.indexOf(QLatin1String(field))] = value; };
        set("client", client);
        set("opis1", text(all, "cl_ime"));
        set("opis2", text(all, "cl_mb"));
        // The opis fields mean different things per agreement: opis5 is today's date, the typed
        // contract date or the upravitel column. A change here must go together with the matching
        // layout.
        switch (a) {
        case Agreement::ObrabotkaPodatoci:
        case Agreement::OvlastuvanjeObrabotka:
            set("opis3", text(all, "cl_mesto"));
            set("opis4", text(all, "upravitel"));
            set("opis5", today);
            break;
        // Dates are printed as typed in the two boxes, with slashes, while the data processing
        // kinds print today's date with dashes. An amount that is null becomes 0.
        case Agreement::SmetkovodstveniUslugi:
            set("opis3", text(all, "cl_mesto"));
            set("opis4", text(all, "upravitel"));
            set("opis5", MaskEdit1->text());
            set("opis6", MaskEdit2->text());
            set("opis7", text(all, "embg2"));
            set("izn1", mesiznos.toInt());
            set("izn2", godiznos.toInt());
            break;
        // Place and address are joined into opis11, and opis3 is left unset.
        case Agreement::OvlastuvanjeAvrm:
            set("opis11", text(all, "cl_mesto") + QStringLiteral(", ") + text(all, "cl_adresa"));
            set("opis4", text(all, "cl_tel1"));
            set("opis5", text(all, "upravitel"));
            set("opis6", text(all, "embg2"));
            set("opis7", text(all, "kontakt"));
            set("opis8", text(all, "embg1"));
            break;
        }
        // Fields the chosen kind did not set are still invalid variants and become empty strings;
        // for ObrabotkaPodatoci these are opis6, opis7, opis8, opis11, izn1 and izn2.
        for (QVariant& value : v)
            if (!value.isValid())
                value = QString();
        m_rows.appendRow(v);
    }
}

report::PreparedReport Tf_aktivni::prepareAgreement(Agreement a)
{
    fillRows(a);
    const QString name = agreementLayout(a);
    // For frxRdogObr this gives shell/frxRdogObr.xml under the reports folder.
    report::Report rep = report::Report::fromFile(QDir(reportsDir()).filePath(QStringLiteral("shell/") + name + ".xml"));
    // The two source names and the variable godina are what a layout refers to, so renaming one
    // means changing the layouts too. The sources are members and outlive this call.
    rep.bind(QStringLiteral("pecati"), &m_rows);
    rep.bind(QStringLiteral("biro"), &m_office);
    rep.setVariable(QStringLiteral("godina"), m_dm.Qcomp.fieldByName(QStringLiteral("godina"))->asInteger());
    if (Glaven0 && Glaven0->translation)
        rep.setTranslator(Glaven0->translation->izberi_jazik3(name));
    return rep.prepare();
}

void Tf_aktivni::printAgreement(Agreement a)
{
    // Preparing comes first because it is what fills m_rows; the row count tested next belongs to
    // this print.
    report::PreparedReport pages = prepareAgreement(a);
    if (m_rows.rowCount() == 0)
        return;
    // One preview is kept at a time. The old one goes only now, so a print without rows leaves it
    // open.
    if (m_preview)
        delete m_preview.data();
    m_preview = openPreview(std::move(pages), agreementLayout(a));
}

} // namespace kovra::shell
