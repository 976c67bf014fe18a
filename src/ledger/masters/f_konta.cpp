/*
 * Runs the window that shows and edits a chart of accounts, together with its translated names.
 * Two queries, Qkonta and Qkonta_eng, are bound to the chart key of m_session, and the same key
 * selects, stamps and looks up rows. A change of session therefore goes in a fixed order: take the
 * session, close, bind the parameters, open, which is what reopen and the followed activation do.
 * Edits in the grids pass through dataset events that derive further columns, while bulk
 * operations go to the object from chart(), after which the handlers mostly report the result and
 * reload through refreshChart.
 */
#include "ledger/masters/f_konta.h"

#include "office/desktop.h"

#include "core/errors.h"
#include "core/paths.h"
#include "data/fields.h"
#include "data/guard.h"
#include "shell/dm1shell.h"
#include "ui/effects.h"
#include "ui/layout.h"

#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kovra::ledger {

using data::Dataset;
using data::Field;
using data::startEdit;
using data::text;

Tf_konta* f_konta = nullptr;

namespace {

// Loads the columns the account rules read. Derived members such as ckonto, gk_kf and zbirno are
// not filled from the row, so a caller writes back only what the rule it ran has set.
Account accountOf(const Dataset& ds)
{
    Account a;
    a.kn_kgr = text(ds, "kn_kgr");
    a.konto = text(ds, "konto");
    a.konto_ime = text(ds, "konto_ime");
    a.konto_vid = text(ds, "konto_vid");
    a.klasa = text(ds, "klasa");
    a.podklasa = text(ds, "podklasa");
    a.sintetika = text(ds, "sintetika");
    return a;
}

// Writes a value only when it differs, so change handlers do not run for nothing.
void setChanged(Dataset& ds, const char* name, const QVariant& v)
{
    Field* f = ds.fieldByName(QString::fromLatin1(name));
    // The null test covers a null field whose value compares equal to the new one, such as null
    // against an empty string: it is still written, so the column does not stay null.
    if (f->value() != v || f->isNull())
        f->setValue(v);
}

} // namespace

// The delegated constructor builds the datasets and controls while m_shell is still null. The
// lambdas made there capture this and read m_shell when they run, so they see the shell assigned
// here afterwards.
Tf_konta::Tf_konta(shell::Dm1Shell& shell, Dm1Ledger& dm1, QWidget* parent)
    : Tf_konta(data::Connection::main(), dm1, parent)
{
    m_shell = &shell;
    followSession(shell.activation);
}

// Does nothing for a window built on its own connection; such a window keeps the session given
// through setSession.
void Tf_konta::takeSession()
{
    if (m_shell)
        setSession(m_shell->session());
}

Tf_konta::Tf_konta(data::Connection& conn, Dm1Ledger& dm1, QWidget* parent)
    : ui::Form(parent), m_conn(conn), m_dm1(dm1)
{
    setObjectName(QStringLiteral("f_konta"));
    setCaption(QStringLiteral("Контен план"));
    setUpDatasets();
    setUpControls();
    resize(900, 640);
}

void Tf_konta::setUpDatasets()
{
    Qkonta.setObjectName(QStringLiteral("Qkonta"));
    Qkonta.setConnection(&m_conn);
    Qkonta.setSql(QStringList{QStringLiteral("select * from konta"), QStringLiteral("where (kn_kgr=:kn_kgr) "),
                              QStringLiteral("order by konto")});
    Qkonta.setUpdatingTable(QStringLiteral("konta"));
    Qkonta.setKeyFields(QStringLiteral("idkonta"));
    // Only prepares the condition; CheckBox2Click switches the filtering on and off.
    Qkonta.setFilterText(QStringLiteral("konto_vid='A'"));
    DQkonta.setDataset(&Qkonta);

    // Only the finance right changes the chart; others are refused silently
    // before an edit starts, and the writes pass the guard with the rule of
    // the session the chart was opened in.
    const auto finance = [this] { return m_session.rights.has(QStringLiteral("f01")); };
    // Kept as a callable, so the session is looked up when the rule is asked for and not when the
    // datasets are built, at which time m_shell is not yet set.
    const auto rule = [this] {
        return data::WriteRule(m_shell ? m_shell->activation.current() : m_session, data::Right("f01"),
                               data::WriteScope::Any);
    };
    guardChanges(Qkonta, finance);
    Qkonta.setWriteRule(rule);
    Qkonta_eng.setWriteRule(rule);
    // Stamps the new row with the key the query selects by; without kn_kgr the row would be
    // missing after the next reopening. It must also be there before a number is entered, because
    // the konto handler passes it on to the account rule.
    Qkonta.onNewRecord = [this](Dataset& ds) {
        setChanged(ds, "knig", m_session.knig);
        setChanged(ds, "grupak", m_session.grupak);
        setChanged(ds, "kn_kgr", m_session.kn_kgr());
    };
    // Entering a number recomputes the full key and the gk_kf flag at once, through a copy of the
    // row. Both go through setChanged, so equal values cause no further change events.
    Qkonta.addDataField(QStringLiteral("konto"), data::FieldType::String, 10)->onChange = [](Field& f) {
        Dataset& ds = *f.dataset();
        Account a = accountOf(ds);
        accountKontoChanged(a);
        setChanged(ds, "ckonto", a.ckonto);
        setChanged(ds, "gk_kf", a.gk_kf);
    };
    // The class, subclass, synthetic part, kind and zbirno are settled just before the row is
    // stored, from the values it then holds, so what is typed into them earlier can be replaced
    // here.
    Qkonta.beforePost = [](Dataset& ds) {
        Account a = accountOf(ds);
        accountBeforePost(a);
        setChanged(ds, "klasa", a.klasa);
        setChanged(ds, "podklasa", a.podklasa);
        setChanged(ds, "sintetika", a.sintetika);
        setChanged(ds, "konto_vid", a.konto_vid);
        setChanged(ds, "zbirno", a.zbirno);
    };

    Qkonta_eng.setObjectName(QStringLiteral("Qkonta_eng"));
    Qkonta_eng.setConnection(&m_conn);
    // Translations are held per chart and language, so both parameters must be bound before
    // opening.
    Qkonta_eng.setSql(QStringList{QStringLiteral("select * from konta_eng"),
                                  QStringLiteral("where (kn_kgr=:kn_kgr) and (lng=:lng)"), QStringLiteral("order by konto")});
    Qkonta_eng.setUpdatingTable(QStringLiteral("konta_eng"));
    Qkonta_eng.setKeyFields(QStringLiteral("idkonta_eng"));
    DQkonta_eng.setDataset(&Qkonta_eng);
    guardChanges(Qkonta_eng, finance);
    Qkonta_eng.onNewRecord = [this](Dataset& ds) {
        setChanged(ds, "knig", m_session.knig);
        setChanged(ds, "kn_kgr", m_session.kn_kgr());
        setChanged(ds, "lng", m_session.lng);
    };
    // The full key is the chart key, a # and the number: with chart key K, the number 1200 gives
    // K#1200. Edit3Exit and DBGrid6Pick build the same form for their lookups.
    Qkonta_eng.addDataField(QStringLiteral("konto"), data::FieldType::String, 10)->onChange = [this](Field& f) {
        setChanged(*f.dataset(), "ckonto", m_session.kn_kgr() + u'#' + f.asString());
    };

    // An activation closes both; they take the session as it then stands
    // and reopen on its chart key.
}

void Tf_konta::followSession(data::SessionHub& hub)
{
    // The session is taken again before binding, so the parameters belong to the newly activated
    // one. The function is registered for both datasets and may run twice; bindChart only sets
    // values, so repeating it does no harm.
    const auto follow = [this](data::Query&, const data::Session&) {
        if (m_shell)
            m_session = m_shell->session();
        bindChart();
    };
    hub.followDataset(&Qkonta, follow);
    hub.followDataset(&Qkonta_eng, follow);
}

void Tf_konta::setUpControls()
{
    Label1 = create<QLabel>("Label1", QStringLiteral("Контен план за тековна година"));
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    Label1->setFont(bold);
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Овозможи манипулации"));
    CheckBox3 = create<QCheckBox>("CheckBox3", QStringLiteral("Пренос на конта !?!"));
    Edit2 = create<QLineEdit>("Edit2");
    Edit3 = create<QLineEdit>("Edit3");
    Button4 = create<QPushButton>("Button4", QStringLiteral("Ново конто"));
    Edit4 = create<QLineEdit>("Edit4");
    // Matches the ten characters declared for the konto field.
    Edit4->setMaxLength(10);
    Edit4->hide();
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Прикажи само аналитики"));
    Label5 = linkButton(this, "Label5", QStringLiteral("En>Mak"));
    Label5->setToolTip(QStringLiteral("Конверзија во Македонска подршка"));
    Label8 = linkButton(this, "Label8", QStringLiteral("Забрана должи забрана побарува"));
    Label6 = linkButton(this, "Label6", QStringLiteral("2 Excel"));

    Panel1 = create<QGroupBox>("Panel1");
    Edit1 = create<QLineEdit>("Edit1", QStringLiteral("000"));
    Edit1->setMaxLength(5);
    Edit5 = create<QLineEdit>("Edit5");
    Edit5->setMaxLength(5);
    Button2 = create<QPushButton>("Button2", QStringLiteral("Земи од претходна група на контен план"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Земи предефиниран контен план"));
    Button1 = create<QPushButton>("Button1", QStringLiteral("Избриши цел контен план"));
    Label2 = linkButton(this, "Label2", QStringLiteral("Годишна група за контен план"));
    Label2->setToolTip(QStringLiteral(
        "Се активира промена на група на контен план, Не треба да има книжења по стариот контен план."));
    DBEdit1 = create<ui::DBEdit>("DBEdit1");
    // The source has no dataset yet; bindGroup attaches the year query once the shell is known.
    // DBEdit2 likewise gets its source there.
    DBEdit1->setDataSource(&DQkngrupakon);
    DBEdit1->setDataField(QStringLiteral("grupak"));
    DBEdit1->setMaxLength(5);
    // The box enables itself with its field; its frame is what Label2 unlocks.
    Panel3 = create<QWidget>("Panel3");
    ui::Box::horizontal(Panel3).add(DBEdit1);
    Panel3->setEnabled(false);
    DBEdit2 = create<ui::DBEdit>("DBEdit2");
    DBEdit2->setDataField(QStringLiteral("grkplus"));
    DBEdit2->setReadOnly(true);
    Label7 = linkButton(this, "Label7", QStringLiteral("Вметни непостоечки конта"));
    Label9 = linkButton(this, "Label9", QStringLiteral("brisi eng"));
    Button6 = create<QPushButton>("Button6", QStringLiteral("Import Konten plan eng"));
    Panel1->hide();

    Panel2 = create<QGroupBox>("Panel2");
    Edit6 = create<QLineEdit>("Edit6");
    Edit6->setMaxLength(10);
    CheckBox4 = create<QCheckBox>("CheckBox4", QStringLiteral("за сите години"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("Спроведи"));
    Panel2->hide();

    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    DBGrid7->setDataSource(&DQkonta);
    DBGrid7->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 90);
    DBGrid7->addColumn(QStringLiteral("konto_ime"), QStringLiteral("Име на контото"), 460);
    // These become columns 2, 3 and 4, after the number and the name, and their titles are set by
    // index below. A column added before them would shift the titles onto the wrong ones.
    for (const char* flag : {"gk_kf", "kzd", "kzp"})
        DBGrid7->addColumn(QString::fromLatin1(flag), {}, 44).setYesNo().setAlignment(Qt::AlignCenter);
    DBGrid7->column(2).setTitle(QStringLiteral("фир"));
    DBGrid7->column(3).setTitle(QStringLiteral("з.д."));
    DBGrid7->column(4).setTitle(QStringLiteral("з.п."));
    DBGrid7->setCopyOnShiftClick(false);
    // The column argument is ignored, so the whole row takes the colour of its konto_vid. Kinds
    // other than S, P and K, such as the A that the filter selects, keep the default background.
    DBGrid7->onDrawCell = [this](int row, int, ui::CellStyle& style) {
        const QString vid = DBGrid7->valueAt(row, QStringLiteral("konto_vid")).toString();
        if (vid == QLatin1String("S"))
            style.background = QColor(0xA6, 0xCA, 0xF0);   // sky blue
        else if (vid == QLatin1String("P"))
            style.background = QColor(0xC0, 0xDC, 0xC0);   // money green
        else if (vid == QLatin1String("K"))
            style.background = QColor(Qt::lightGray);
    };
    DBGrid7->onMouseUp = [this](QMouseEvent* e) {
        if (e->modifiers() & Qt::ShiftModifier)
            StatusBar1->setText(QStringLiteral("Kopiranjeto na kontata e enevozmozeno !"));
    };
    // Leaving the grid settles a pending edit, so a half-made row does not linger while the user
    // works elsewhere. The active test is needed because the query may be closed when focus moves.
    DBGrid7->onExit = [this] {
        ui::guard([this] {
            if (Qkonta.isActive())
                Qkonta.checkBrowseMode();
        });
    };

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&DQkonta_eng);
    DBGrid1->addColumn(QStringLiteral("konto"), QStringLiteral("Account"), 90);
    DBGrid1->addColumn(QStringLiteral("konto_descr"), QStringLiteral("Description"), 460);
    DBGrid1->hide();

    StatusBar1 = create<QLabel>("StatusBar1");

    ui::Box form = ui::Box::vertical(this);
    form.row().add(Label1).stretch().add(CheckBox1).add(CheckBox3);
    form.row()
        .labelled(QStringLiteral("Барај конто"), Edit2)
        .labelled(QStringLiteral("Барај име"), Edit3, 1)
        .add(Button4)
        .add(Edit4)
        .add(CheckBox2);
    form.row().add(Label5).add(Label8).add(Label6).stretch();
    ui::Box p1 = form.panel(Panel1);
    p1.row().add(Label2).add(Panel3).add(DBEdit2).stretch();
    p1.row().labelled(QStringLiteral("Група"), Edit1).add(Edit5).add(Button2).add(Button3).stretch();
    p1.row().add(Button1).add(Label7).add(Label9).add(Button6).stretch();
    ui::Box p2 = form.panel(Panel2, Qt::Horizontal);
    p2.labelled(QStringLiteral("во конто"), Edit6).add(CheckBox4).add(Button5).stretch();
    form.add(DBGrid7, 1);
    form.add(DBGrid1, 1);
    form.add(StatusBar1);

    // Kept out of the form's layout: it is the hit list that Edit3Exit pops up, and its choice
    // comes back through DBGrid6Pick.
    DBGrid6 = new AccountPickGrid(m_dm1, this);
    DBGrid6->setObjectName(QStringLiteral("DBGrid6"));
    DBGrid6->onPicked = [this](const QString& konto) { DBGrid6Pick(konto); };
    DBGrid6->onStatus = [this](const QString& text) { StatusBar1->setText(text); };

    // textEdited fires for the user's typing only, so clearing or filling the box from code does
    // not move the register.
    connect(Edit2, &QLineEdit::textEdited, this, [this] { ui::guard([this] { Edit2Change(); }); });
    ui::onExit(Edit3, [this] { Edit3Exit(); });
    ui::onClick(Button4, [this] { Button4Click(); });
    connect(Edit4, &QLineEdit::textEdited, this, [this] { ui::guard([this] { Edit4Change(); }); });
    ui::onExit(Edit4, [this] { Edit4Exit(); });
    // Enter accepts the number, Esc drops it; either way leaving the box runs Edit4Exit.
    ui::onKeyDown(Edit4, [this](QKeyEvent* e) {
        const bool accept = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (!accept && e->key() != Qt::Key_Escape)
            return false;
        // Must come before the focus moves, since Edit4Exit reads the box and treats an empty one
        // as no number.
        if (!accept)
            Edit4->clear();
        DBGrid7->setFocus();
        return true;
    });
    ui::onClick(CheckBox1, [this] { CheckBox1Click(); });
    ui::onClick(CheckBox2, [this] { CheckBox2Click(); });
    ui::onClick(CheckBox3, [this] { CheckBox3Click(); });
    ui::onClick(Label5, [this] { Label5Click(); });
    ui::onClick(Label6, [this] { Label6Click(); });
    ui::onClick(Label7, [this] { Label7Click(); });
    ui::onClick(Label8, [this] { Label8Click(); });
    ui::onClick(Label9, [this] { Label9Click(); });
    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Button5, [this] { Button5Click(); });
    ui::onClick(Button6, [this] { Button6Click(); });
    ui::onClick(Label2, [this] { Label2Click(); });
    DBEdit1->onExit = [this] { ui::guard([this] { DBEdit1Exit(); }); };
    // Both boxes share one handler, so leaving either brings the year's and the company's group
    // into line.
    DBEdit2->onExit = DBEdit1->onExit;
}

// Only stores the session. The queries and controls keep their old binding until bindChart runs,
// normally through reopen.
void Tf_konta::setSession(const data::Session& session)
{
    m_session = session;
}

// Sets parameters and the visibility of controls but opens nothing; the caller closes the queries
// before and opens them after.
void Tf_konta::bindChart()
{
    Qkonta.setParam(QStringLiteral("kn_kgr"), m_session.kn_kgr());
    Qkonta_eng.setParam(QStringLiteral("kn_kgr"), m_session.kn_kgr());
    Qkonta_eng.setParam(QStringLiteral("lng"), m_session.lng);
    CheckBox1->setEnabled(m_session.rights.has(QStringLiteral("f00")));
    Label6->setVisible(m_session.rights.collectionMode());
    // A foreign session language edits the names in that language instead.
    const bool own = m_session.lng < 2;
    DBGrid7->setVisible(own);
    Button3->setVisible(own);
    DBGrid1->setVisible(!own);
    Button6->setVisible(!own);
}

// Ties the group boxes to the shell's year and company data, so a window without a shell leaves
// them unbound.
void Tf_konta::bindGroup()
{
    if (!m_shell)
        return;
    shell::Dm1Shell& dm = *m_shell;
    data::Query& year = dm.Qkngrupakon;
    // An already open year query is left as it is, because it belongs to the shell and may be in
    // use. It is opened here only when the session has a book, that is knig above 0.
    if (!year.isActive() && m_session.knig > 0) {
        year.setParam(QStringLiteral("knig"), m_session.knig);
        year.setParam(QStringLiteral("godina"), m_session.godina);
        year.open();
    }
    DQkngrupakon.setDataset(&year);
    DBEdit2->setDataSource(&dm.DQcomp);
}

// Closes both queries before binding, so neither shows rows of the old chart under the new key,
// and attaches the group boxes last.
void Tf_konta::reopen()
{
    Qkonta.close();
    Qkonta_eng.close();
    bindChart();
    Qkonta.open();
    Qkonta_eng.open();
    bindGroup();
}

void Tf_konta::FormShow()
{
    reopen();
}

// With the finance right, a pending edit is settled before the query closes. Without it nothing
// can be pending, since guardChanges refuses edits, and the query stays open.
void Tf_konta::FormClose()
{
    if (!m_session.rights.has(QStringLiteral("f01")) || !Qkonta.isActive())
        return;
    Qkonta.checkBrowseMode();
    Qkonta.close();
}

// Reloads the rows after a change made outside the grid. Given a number it goes to that account,
// as after adding 1201; given none it returns to the account that was current.
void Tf_konta::refreshChart(const QString& konto)
{
    // Has to be read before the close, which loses the current row. On an empty chart the result
    // stays empty and no locate is tried.
    const QString at = konto.isEmpty() && !Qkonta.isEmpty() ? text(Qkonta, "konto") : konto;
    Qkonta.close();
    Qkonta.open();
    if (!at.isEmpty())
        Qkonta.locate(QStringLiteral("konto"), at);
    if (Qkonta_eng.isActive()) {
        Qkonta_eng.close();
        Qkonta_eng.open();
    }
}

// The message decides, not the ok flag: a success with a text is shown too, and a result without
// one passes silently.
void Tf_konta::report(const ChartResult& r)
{
    if (!r.message.isEmpty())
        ui::dialogs().message(r.message);
}

// Searches as the user types: after 12 the register stands on an account beginning with 12, if
// there is one. An emptied box leaves the row where it is.
void Tf_konta::Edit2Change()
{
    if (!Edit2->text().isEmpty())
        Qkonta.locate(QStringLiteral("konto"), Edit2->text(), data::LocateOption::PartialKey);
}

// Finds an account by number or by name. A text under four characters goes straight to the search
// and its list; a longer one is first tried as an exact number. After that, no hit gives a
// message, one hit is taken at once and several open the list.
void Tf_konta::Edit3Exit()
{
    const QString t = Edit3->text();
    if (t.trimmed().isEmpty())
        return;
    Lookups lookups(m_conn, m_session, m_dm1);
    data::Query& hits = m_dm1.Qnajkon;
    if (t.size() < 4) {
        lookups.barajkonto(t);
        if (hits.isActive() && !hits.isEmpty())
            DBGrid6->popUp(629);
        else
            ui::dialogs().message(QStringLiteral("Не постои избор"));
        return;
    }
    // For chart key K and the text 1200 this asks for K#1200. Only a single record whose number
    // equals the text counts as exact; otherwise the text is searched for.
    m_dm1.openQkonta(m_session.kn_kgr() + u'#' + t);
    if (m_dm1.Qkonta.recordCount() == 1 && m_dm1.currentKonto() == t) {
        Qkonta.locate(QStringLiteral("konto"), t);
        return;
    }
    lookups.barajkonto(t);
    if (!hits.isActive() || hits.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Не постои избор"));
        return;
    }
    if (hits.recordCount() == 1) {
        // DM1's current account is moved along with the register, so both stand on the same one.
        m_dm1.openQkonta(hits.fieldByName(QStringLiteral("ckonto"))->asString());
        Qkonta.locate(QStringLiteral("konto"), hits.fieldByName(QStringLiteral("konto"))->asString());
        return;
    }
    DBGrid6->popUp(629);
    // The register goes to the row the hit list stands on; a pick from the list moves it again
    // through DBGrid6Pick.
    Qkonta.locate(QStringLiteral("konto"), hits.fieldByName(QStringLiteral("konto"))->asString());
}

void Tf_konta::DBGrid6Pick(const QString& konto)
{
    m_dm1.openQkonta(m_session.kn_kgr() + u'#' + konto);
    Qkonta.locate(QStringLiteral("konto"), konto);
    DBGrid7->setFocus();
}

void Tf_konta::Button4Click()
{
    Edit4->clear();
    Edit4->show();
    Edit4->setFocus();
}

void Tf_konta::Edit4Change()
{
    if (!Edit4->text().isEmpty())
        Qkonta.locate(QStringLiteral("konto"), Edit4->text(), data::LocateOption::PartialKey);
}

// Runs however the box is left. It is hidden first, so it disappears even when no number was
// given, and the chart is reloaded only when addNumber reports success.
void Tf_konta::Edit4Exit()
{
    const QString konto = Edit4->text().trimmed();
    Edit4->hide();
    if (konto.isEmpty())
        return;
    if (chart().addNumber(konto))
        refreshChart(konto);
    DBGrid7->setFocus();
}

// The box itself is enabled by f00, but the panel with the bulk operations also needs f01. A user
// with f00 alone can tick it and sees no panel.
void Tf_konta::CheckBox1Click()
{
    Panel1->setVisible(CheckBox1->isChecked() && m_session.rights.has(QStringLiteral("f01")));
}

void Tf_konta::CheckBox2Click()
{
    Qkonta.setFiltered(CheckBox2->isChecked());
}

void Tf_konta::CheckBox3Click()
{
    Panel2->setVisible(CheckBox3->isChecked());
}

void Tf_konta::Label5Click()
{
    convertToCyrillic(Qkonta, {"konto_ime"});
}

// Passes on the state of CheckBox2, so the export follows the same choice as the grid. The file
// name is fixed, so each export goes to the same temporary path.
void Tf_konta::Label6Click()
{
    const QString path = core::paths::tempFile(QStringLiteral("Kovra_Konta.xlsx"));
    chart().exportWorkbook(path, CheckBox2->isChecked());
    office::Desktop::instance().openFile(path);
}

// Settles a pending edit first, so the insertion starts from stored rows and the reload does not
// close the query in the middle of an edit. The other bulk handlers that begin this way do it for
// the same reason.
void Tf_konta::Label7Click()
{
    Qkonta.checkBrowseMode();
    report(chart().insertMissingFromJournal());
    refreshChart();
}

void Tf_konta::Label8Click()
{
    Qkonta.checkBrowseMode();
    report(chart().creditBan());
    refreshChart();
}

void Tf_konta::Label9Click()
{
    if (!ui::dialogs().confirm(QStringLiteral("Да се избришат сите преведени имиња на контата?")))
        return;
    report(chart().deleteTranslations());
    refreshChart();
}

// The confirmation is passed in as a function, so deleteChart decides when and what to ask, and
// the chart object needs no dialogs of its own.
void Tf_konta::Button1Click()
{
    Qkonta.checkBrowseMode();
    report(chart().deleteChart([](const QString& text) { return ui::dialogs().confirm(text); }));
    refreshChart();
}

void Tf_konta::Button2Click()
{
    Qkonta.checkBrowseMode();
    report(chart().copyFromGroup(Edit1->text().trimmed(), Edit5->text().trimmed()));
    refreshChart();
}

// Prefers the group from the year list and falls back to the session's when the list gives no
// valid value.
QString Tf_konta::predefinedGroup() const
{
    const QVariant grupak = yearListValue(m_shell, QStringLiteral("grupak"));
    return grupak.isValid() ? grupak.toString() : m_session.grupak;
}

void Tf_konta::Button3Click()
{
    if (Edit1->text().trimmed().isEmpty())
        return;
    Qkonta.checkBrowseMode();
    report(chart().copyPredefined(predefinedGroup()));
    refreshChart();
}

void Tf_konta::Label2Click()
{
    Panel3->setEnabled(!Panel3->isEnabled());
}

// Carries a changed group from the year row to the company row and then to the window. If the year
// row is being edited, the change is checked and posted first; in browse state that step is
// skipped, but the company row is still compared.
void Tf_konta::DBEdit1Exit()
{
    if (!m_shell)
        return;
    shell::Dm1Shell& dm = *m_shell;
    data::Query& year = dm.Qkngrupakon;
    data::Query& comp = dm.Qcomp;
    if (!year.isActive() || year.isEmpty() || !comp.isActive() || comp.isEmpty())
        return;
    if (year.state() != data::DatasetState::Browse) {
        Field* group = year.fieldByName(QStringLiteral("grupak"));
        const QString grupak = group->asString().trimmed();
        const ChartResult r = chart().checkGroupChange(grupak);
        // A refused change is cancelled before the message appears, so the row is back to its
        // stored group, and neither the company row nor the session is touched.
        if (!r.ok) {
            year.cancel();
            report(r);
            return;
        }
        // Stores the trimmed text, the same value that was checked.
        setChanged(year, "grupak", grupak);
        year.post();
    }
    const QString grupak = text(year, "grupak");
    // With 002 in the year row and 001 in the company row, the company gets 002. Equal values
    // start no edit, so leaving the box unchanged writes nothing.
    if (text(comp, "grupak") != grupak && startEdit(comp)) {
        data::F(comp, "grupak")->setAsString(grupak);
        comp.post();
    }
    // Taken after both posts, so the chart is reopened under the session as it stands with the new
    // group.
    m_session = dm.session();
    reopen();
}

// Moves the current account to the number in Edit6. Both numbers are read first, then the panel is
// put away, so the user must tick CheckBox3 again for another transfer, even after answering no.
void Tf_konta::Button5Click()
{
    const QString source = Qkonta.isEmpty() ? QString() : text(Qkonta, "konto");
    const QString target = Edit6->text().trimmed();
    CheckBox3->setChecked(false);
    Panel2->hide();
    // The question is asked only when both numbers are present. With one missing, recode still
    // runs and its result is what the user sees.
    if (!source.isEmpty() && !target.isEmpty()
        && !ui::dialogs().confirm(QStringLiteral("Пренос на конто ") + source + QStringLiteral(" во ") + target + u'?'))
        return;
    report(chart().recode(source, target, CheckBox4->isChecked(), calendarYear()));
}

void Tf_konta::Button6Click()
{
    const QString path = ui::dialogs().openFile(QStringLiteral("Import Konten plan eng"),
                                                QDir(core::paths::workDir()).filePath(QStringLiteral("import")),
                                                QStringLiteral("Excel (*.xlsx)"));
    // An empty path means no file was chosen, so nothing is imported.
    if (path.isEmpty())
        return;
    report(chart().importTranslations(path));
    refreshChart();
}

// Brings up the one existing window under the shell's current session. If it is already visible,
// it is reopened explicitly, since showing it again would not reload the chart; a hidden one loads
// in FormShow.
Tf_konta* showF_konta()
{
    // Created at start-up with every window; never made on demand.
    if (!f_konta)
        throw core::KovraError(QStringLiteral("f_konta has not been created"));
    f_konta->takeSession();
    if (f_konta->isVisible())
        f_konta->reopen();
    f_konta->show();
    f_konta->raise();
    return f_konta;
}

} // namespace kovra::ledger
