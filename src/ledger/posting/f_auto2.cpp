/*
 * Runs the scheme editor's window: picking a direction, warehouse or document kind leads to a test
 * document, and a test run turns that document and a posting scheme into preview rows and totals.
 * The radio buttons and the warehouse grid reopen the document kinds and then call postavi_dok,
 * which matches the posting kind, opens the documents and hands over to postavi_dok2 to load the
 * current one into m_doc. Button1Click needs that document; it fills m_preview and passes it to
 * the schemes part for display. The datasets belong to m_dm, so their current rows are state
 * shared by nearly all the handlers.
 */
#include "ledger/posting/f_auto2.h"

#include "core/errors.h"
#include "core/formats.h"
#include "data/fields.h"
#include "ledger/session.h"
#include "ui/layout.h"

#include <QGridLayout>

namespace kovra::ledger {

namespace {

QString amount(core::Currency v)
{
    return core::formatFloat(QStringLiteral("#,##0.00"), v);
}

} // namespace

// The constructor does not set this pointer, and showF_auto2 throws while it is null.
Tf_auto2* f_auto2 = nullptr;

// Creates the controls first, then lays them out, then connects them. The grids and texts hold
// pointers to the data sources of dm, so dm has to outlive the form.
Tf_auto2::Tf_auto2(Dm1Schemes& dm, QWidget* parent) : ui::Form(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("f_auto2"));
    setCaption(QStringLiteral("Шеми за контирање"));

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_dm.DQmag);
    DBGrid1->addColumn(QStringLiteral("mag"), QStringLiteral("Маг."), 40);
    DBGrid1->addColumn(QStringLiteral("mag_opis"), QStringLiteral("Име на магацин"), 140);
    DBGrid1->addColumn(QStringLiteral("konto"), QStringLiteral("K0"), 50);
    DBGrid1->addColumn(QStringLiteral("konto1"), QStringLiteral("K1"), 50);
    DBGrid1->addColumn(QStringLiteral("konto2"), QStringLiteral("K2"), 50);
    DBGrid1->addColumn(QStringLiteral("konto3"), QStringLiteral("K3"), 50);

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_dm.DQmag_dok);
    DBGrid2->addColumn(QStringLiteral("dok"), QStringLiteral("Документ"), 60);
    DBGrid2->addColumn(QStringLiteral("grnal"), QStringLiteral("00"), 30);
    DBGrid2->addColumn(QStringLiteral("vidkn"), QStringLiteral("Вид кн."), 60);

    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&m_dm.DQak0);
    DBGrid3->addColumn(QStringLiteral("opiskn"), QStringLiteral("Опис на книжењето"), 160);
    DBGrid3->addColumn(QStringLiteral("vidkn"), QStringLiteral("Вид кн."), 60);

    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&m_dm.DQak2);
    DBGrid4->addColumn(QStringLiteral("red"), QStringLiteral("Ред"), 35);
    DBGrid4->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 60);
    DBGrid4->addColumn(QStringLiteral("k14"), QStringLiteral("K0-5"), 40);
    DBGrid4->addColumn(QStringLiteral("dod1"), QStringLiteral("+M#"), 35);
    DBGrid4->addColumn(QStringLiteral("dod2"), QStringLiteral("+ddv"), 35);
    DBGrid4->addColumn(QStringLiteral("firma"), QStringLiteral("Fm"), 35);
    DBGrid4->addColumn(QStringLiteral("dolguva"), QStringLiteral("Должи"), 90);
    DBGrid4->addColumn(QStringLiteral("pobaruva"), QStringLiteral("Побарува"), 90);
    DBGrid4->addColumn(QStringLiteral("mag2"), QStringLiteral("M12"), 35);

    DBGrid5 = create<ui::DBGrid>("DBGrid5");
    DBGrid5->setDataSource(&m_dm.DQak3);
    DBGrid5->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 100);
    DBGrid5->addColumn(QStringLiteral("vidopis"), QStringLiteral("MAG,BROJ"), 80);

    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    DBGrid7->setDataSource(&m_dm.DMknizi);
    // The preview is the result of a run; changes are made in the scheme rows of DBGrid4 and show
    // here after the next test.
    DBGrid7->setReadOnly(true);
    DBGrid7->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 60);
    DBGrid7->addColumn(QStringLiteral("konto_ime"), QStringLiteral("Име на конто"), 140);
    DBGrid7->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 50);
    DBGrid7->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 160);
    DBGrid7->addColumn(QStringLiteral("dolguva"), QStringLiteral("Должи"), 80).setFormat(QStringLiteral("#,##0.00"));
    DBGrid7->addColumn(QStringLiteral("pobaruva"), QStringLiteral("Побарува"), 80).setFormat(QStringLiteral("#,##0.00"));

    DBGrid8 = create<ui::DBGrid>("DBGrid8");
    DBGrid8->setDataSource(&m_dm.DMsema0);
    DBGrid8->setReadOnly(true);
    DBGrid8->addColumn(QStringLiteral("znak"), QStringLiteral("Знак"), 35);
    DBGrid8->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 140);
    DBGrid8->addColumn(QStringLiteral("iznos"), QStringLiteral("Износ"), 80).setFormat(QStringLiteral("#,##0.00"));

    DBText1 = create<ui::DBText>("DBText1");
    DBText1->setDataSource(&m_dm.DQList);
    DBText1->setDataField(QStringLiteral("cbroj"));
    DBText2 = create<ui::DBText>("DBText2");
    DBText2->setDataSource(&m_dm.DQList);
    DBText2->setDataField(QStringLiteral("data"));
    DBText3 = create<ui::DBText>("DBText3");
    DBText3->setDataSource(&m_dm.DQList);
    DBText3->setDataField(QStringLiteral("faktura"));
    Edit1 = create<QLineEdit>("Edit1");
    RadioButton1 = create<QRadioButton>("RadioButton1", QStringLiteral("Влез"));
    RadioButton2 = create<QRadioButton>("RadioButton2", QStringLiteral("Излез"));
    Button1 = create<QPushButton>("Button1", QStringLiteral("Тест"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Предефинирани видови"));
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Корегирај <5"));
    // Correction is on unless the user turns it off; Button1Click passes the state to the run as
    // RunOptions::correct.
    CheckBox1->setChecked(true);
    Label6 = create<QPushButton>("Label6", QStringLiteral("FAKTURA"));
    Label2 = create<QPushButton>("Label2", QStringLiteral("PLT"));
    Label18 = create<QPushButton>("Label18", QStringLiteral("RNAL"));
    // These three are push buttons in spite of their names; flat, they look like text but can
    // still be clicked.
    for (QPushButton* b : {Label6, Label2, Label18})
        b->setFlat(true);
    Label15 = create<QLabel>("Label15", QStringLiteral("0.00"));
    Label16 = create<QLabel>("Label16", QStringLiteral("0.00"));
    Label17 = create<QLabel>("Label17", QStringLiteral("0.00"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One shot per opening. The constructor leaves the timer stopped, and showF_auto2 starts it
    // each time the window is shown.
    Timer1->setSingleShot(true);
    Timer1->setInterval(500);

    ui::Box form = ui::Box::vertical(this);
    ui::Box top = form.row(1);
    ui::Box left = top.column(1);
    left.add(DBGrid1, 1).add(DBGrid2, 1);
    ui::Box middle = top.column(2);
    middle.add(DBGrid3, 1).add(DBGrid4, 2);
    middle.row().add(DBGrid5, 1).column().add(Label6).add(Label2).add(Label18).stretch();
    ui::Box right = top.column(1);
    right.row().add(RadioButton1).add(RadioButton2).stretch();
    right.fields().add(QStringLiteral("Број"), {Edit1, DBText1}).add(QStringLiteral("Дата"), DBText2)
        .add(QStringLiteral("Фактура"), DBText3);
    right.add(DBGrid8, 1);
    ui::Box bottom = form.row(1);
    bottom.add(DBGrid7, 1);
    ui::Box totals = bottom.column();
    totals.add(Button1).add(CheckBox1).add(Label16).add(Label17).add(Label15).add(Button2).stretch();

    // The radio buttons are connected by clicked, which setChecked does not emit, so code that
    // checks a button has to call its handler as well, as Timer1Timer does.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { ui::guard([this] { RadioButton1Click(); }); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { ui::guard([this] { RadioButton2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guard([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { ui::guard([this] { Button2Click(); }); });
    connect(Label6, &QPushButton::clicked, this, [this] { ui::guard([this] { Label6Click(); }); });
    connect(Label2, &QPushButton::clicked, this, [this] { ui::guard([this] { Label2Click(); }); });
    connect(Label18, &QPushButton::clicked, this, [this] { ui::guard([this] { Label18Click(); }); });
    // editingFinished comes on Enter and when the field loses focus, so leaving the field also
    // runs the search.
    connect(Edit1, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { Edit1Exit(); }); });
    connect(DBGrid1, &QTableView::clicked, this, [this] { ui::guard([this] { DBGrid1CellClick(); }); });
    connect(DBGrid2, &QTableView::clicked, this, [this] { ui::guard([this] { DBGrid2CellClick(); }); });
    connect(DBGrid3, &QTableView::doubleClicked, this, [this] { ui::guard([this] { DBGrid3DblClick(); }); });
    connect(DBGrid4, &QTableView::clicked, this, [this] { ui::guard([this] { DBGrid4CellClick(); }); });
    connect(DBGrid7, &QTableView::clicked, this, [this] { ui::guard([this] { DBGrid7CellClick(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { ui::guard([this] { Timer1Timer(); }); });
    // The column is ignored, so the whole row is tinted. The value is read by the painted row's
    // index, which leaves the current record of Msema0 where it is.
    DBGrid8->onDrawCell = [this](int row, int, ui::CellStyle& style) {
        if (m_dm.Msema0.valueAt(row, m_dm.Msema0.fieldByName(QStringLiteral("vid"))->index()).toInt() == 2)
            style.background = QColor(0xA6, 0xCA, 0xF0);   // issue letters on sky blue
    };
}

void Tf_auto2::FormActivate()
{
    // Brings the stored direction back in line with the buttons, with 1 when neither is checked.
    // The kinds and the test document are not reopened here.
    m_direction = RadioButton2->isChecked() ? 2 : 1;
    translate();
}

// Opens the window on receipts as if the user had clicked: checking the button only changes its
// look, and the direct call loads the kinds and the document.
void Tf_auto2::Timer1Timer()
{
    Timer1->stop();
    RadioButton1->setChecked(true);
    RadioButton1Click();
}

void Tf_auto2::RadioButton1Click()
{
    m_direction = 1;
    // The kinds have to be reopened before postavi_dok, which reads the posting kind from the
    // current row of Qmag_dok.
    m_dm.openKinds(1);
    postavi_dok();
}

void Tf_auto2::RadioButton2Click()
{
    m_direction = 2;
    m_dm.openKinds(2);
    postavi_dok();
}

void Tf_auto2::postavi_dok()
{
    // A document kind without a posting kind gives an empty vidkn, and Qak0 then keeps its row, so
    // the user can choose one there and assign it by double click.
    const QString vidkn = m_dm.Qmag_dok.isEmpty() ? QString() : m_dm.Qmag_dok.fieldByName(QStringLiteral("vidkn"))->asString();
    if (!vidkn.isEmpty())
        m_dm.Qak0.locate(QStringLiteral("vidkn"), vidkn);
    m_dm.openDocuments();
    // The last document of the list serves as the test document until Edit1Exit picks another by
    // number.
    m_dm.QList.last();
    postavi_dok2();
}

void Tf_auto2::postavi_dok2()
{
    // The old document is dropped before anything is read, so an empty list or a failed load
    // leaves none behind, and a test run then does nothing instead of using the previous
    // selection's amounts.
    m_doc.reset();
    if (!m_dm.QList.isEmpty()) {
        const QString key = m_dm.QList.fieldByName(QStringLiteral("dokbroj1"))->asString();
        m_doc = loadForPosting(m_dm.connection(), m_dm.scope.knig, key, m_dm.letters());
    }
    // With a null pointer the letters are shown without a document.
    m_dm.showVariables(m_doc ? &m_doc->doc : nullptr);
}

void Tf_auto2::DBGrid1CellClick()
{
    // The document kinds depend on the warehouse, so they are reopened in the current direction
    // before the document is chosen. A click on a document kind needs only the second step.
    m_dm.openKinds(m_direction);
    postavi_dok();
}

void Tf_auto2::DBGrid2CellClick()
{
    postavi_dok();
}

void Tf_auto2::DBGrid3DblClick()
{
    auto& kinds = m_dm.Qmag_dok;
    // A posting kind is assigned only to a document kind that has none, so a double click cannot
    // replace an existing choice. startEdit stands last so that editing begins only when the other
    // conditions hold.
    if (kinds.isEmpty() || m_dm.Qak0.isEmpty() || !kinds.fieldByName(QStringLiteral("vidkn"))->asString().isEmpty()
        || !data::startEdit(kinds))
        return;
    kinds.fieldByName(QStringLiteral("vidkn"))->setAsString(m_dm.Qak0.fieldByName(QStringLiteral("vidkn"))->asString());
    kinds.post();
}

void Tf_auto2::DBGrid4CellClick()
{
    // The row number red ties a scheme row to its preview row, and DBGrid7CellClick goes the other
    // way. Moving the dataset emits no click, so the two handlers do not set each other off.
    if (!m_dm.Qak2.isEmpty())
        m_dm.Mknizi.locate(QStringLiteral("red"), m_dm.Qak2.fieldByName(QStringLiteral("red"))->asInteger());
}

void Tf_auto2::DBGrid7CellClick()
{
    if (!m_dm.Mknizi.isEmpty())
        m_dm.Qak2.locate(QStringLiteral("red"), m_dm.Mknizi.fieldByName(QStringLiteral("red"))->asInteger());
}

void Tf_auto2::Edit1Exit()
{
    // An empty field keeps the current document, so merely passing through it changes nothing.
    if (Edit1->text().isEmpty())
        return;
    bool ok = false;
    const int broj = Edit1->text().trimmed().toInt(&ok);
    // Text that is not a number is searched as 0. postavi_dok2 then loads whichever row is current
    // after the search.
    m_dm.QList.locate(QStringLiteral("broj"), ok ? broj : 0);
    postavi_dok2();
}

QString Tf_auto2::konvertirajf2(const QString& formula, int) const
{
    // With a test document loaded the letters carry its amounts; otherwise the plain table from
    // letters() is used.
    return ledger::konvertirajf2(formula, m_doc ? m_doc->variables : m_dm.letters());
}

// The scheme is left for the caller to set. in.doc points into m_doc, so the input must not be
// kept past the next postavi_dok2, which resets it. Without a document the input comes back empty.
RunInput Tf_auto2::currentInput() const
{
    RunInput in;
    if (!m_doc)
        return in;
    in.doc = &m_doc->doc;
    in.variables = m_doc->variables;
    in.items = m_doc->items;
    in.importCosts = m_doc->importCosts;
    return in;
}

void Tf_auto2::Button1Click()
{
    if (!m_doc || m_dm.Qak0.isEmpty())
        return;
    // The scheme as the editor shows it now, rows included.
    auto scheme = SchemeStore(m_dm.connection(), m_dm.scope.knig).load(m_dm.Qak0.fieldByName(QStringLiteral("vidkn"))->asString());
    if (!scheme)
        return;
    RunInput in = currentInput();
    // The input points at the local scheme, so it is valid only within this method.
    in.scheme = &*scheme;
    // The chosen kind may differ from the document's own: read what it needs.
    const QString key = m_doc->doc.text(QStringLiteral("dokbroj1"));
    // The item accounts are read again on every test; import costs only for a document of kind
    // uvoz, and for others those loaded with the document stay.
    in.items = loadItemAccounts(m_dm.connection(), key);
    if (m_doc->doc.text(QStringLiteral("dok")) == QLatin1String("uvoz"))
        in.importCosts = loadImportCosts(m_dm.connection(), key);
    RunOptions o;
    o.correct = CheckBox1->isChecked();
    // A formula that cannot be evaluated ends the test with a message. Since showTotals and
    // showPreview are then not reached, the labels and the grid keep what they showed before.
    try {
        showTotals(runScheme(m_preview, in, o));
    } catch (const FormulaError& e) {
        ui::dialogs().error(e.text());
        return;
    }
    m_dm.showPreview(m_preview);
}

void Tf_auto2::Uvozni_trosoci()
{
    if (!m_doc)
        return;
    auto scheme = SchemeStore(m_dm.connection(), m_dm.scope.knig).load(m_dm.Qak0.fieldByName(QStringLiteral("vidkn"))->asString());
    // Stands in when no scheme is found, so the import-cost lines can still be built. Both schemes
    // are declared before the input that points at one of them.
    Scheme empty;
    RunInput in = currentInput();
    in.scheme = scheme ? &*scheme : &empty;
    // Default options are used, so CheckBox1 has no influence on these lines.
    const Preview costs = importCostLines(in, RunOptions{});
    // The lines are added behind the existing preview, and each further call adds them again. The
    // total labels are not touched and keep the figures of the last test.
    m_preview.insert(m_preview.end(), costs.begin(), costs.end());
    m_dm.showPreview(m_preview);
}

void Tf_auto2::showTotals(const PreviewTotals& t)
{
    Label16->setText(amount(t.dolguva));
    Label17->setText(amount(t.pobaruva));
    Label15->setText(amount(t.razlika()));
}

void Tf_auto2::Label6Click()
{
    if (m_dm.Qak0.isEmpty())
        return;
    const QString mag = m_dm.Qmag.isEmpty() ? QString() : m_dm.Qmag.fieldByName(QStringLiteral("mag"))->asString();
    // The rows are written through SchemeStore and not through Qak3, so the grid shows them only
    // after the refresh. Writing uses writeSession(), where loading a scheme needs just the knig.
    // With no warehouse an empty mag is passed.
    SchemeStore(m_dm.connection(), m_dm.writeSession())
        .addInvoiceTemplate(m_dm.Qak0.fieldByName(QStringLiteral("vidkn"))->asString(), mag, m_direction);
    m_dm.Qak3.refresh();
}

void Tf_auto2::Label2Click()
{
    if (m_dm.Qak0.isEmpty())
        return;
    // Adds a single description row to the current posting kind, without the warehouse and
    // direction that the invoice template takes. Label18Click does the same with its own text and
    // code.
    SchemeStore(m_dm.connection(), m_dm.writeSession())
        .addDescription(m_dm.Qak0.fieldByName(QStringLiteral("vidkn"))->asString(), {0, 0, QStringLiteral("ПЛТ "), QStringLiteral("PLT")});
    m_dm.Qak3.refresh();
}

void Tf_auto2::Label18Click()
{
    if (m_dm.Qak0.isEmpty())
        return;
    SchemeStore(m_dm.connection(), m_dm.writeSession())
        .addDescription(m_dm.Qak0.fieldByName(QStringLiteral("vidkn"))->asString(), {0, 0, QStringLiteral("Р.нал."), QStringLiteral("RNAL")});
    m_dm.Qak3.refresh();
}

void Tf_auto2::Button2Click()
{
    // Copying is offered only while liveServer is set; otherwise the button does nothing.
    if (!m_dm.liveServer)
        return;
    const auto from = ui::dialogs().input(QStringLiteral("Предефинирани видови на книжења"),
                                          QStringLiteral("Вид кн. од предефинираните"));
    if (!from || from->trimmed().isEmpty())
        return;
    // The first answer is offered as the target, so accepting it copies under the same code.
    // Cancelling either question ends the action before anything is written.
    const auto to = ui::dialogs().input(QStringLiteral("Предефинирани видови на книжења"), QStringLiteral("Во вид"), *from);
    if (!to)
        return;
    SchemeStore mine(m_dm.connection(), m_dm.writeSession());
    // The source code is trimmed and put in upper case, so " ab " looks for AB, while the target
    // is passed as entered. The list is refreshed only when the copy reports success.
    if (mine.copyFromTemplate(m_dm.connection(), SchemeStore::templateTenant(), from->trimmed().toUpper(), *to))
        m_dm.Qak0.refresh();
}

Tf_auto2* showF_auto2()
{
    // Created at start-up with every window; never made on demand.
    if (!f_auto2)
        throw core::KovraError(QStringLiteral("f_auto2 has not been created"));
    // The schemes are set up before the window appears and before the timer starts, because the
    // timer's handler opens the kinds and documents through them. Calling this again while the
    // window is open restarts the timer, which puts the selection back on receipts.
    f_auto2->schemes().setUpSchemes(data::Connection::main());
    f_auto2->show();
    f_auto2->raise();
    f_auto2->Timer1->start();
    return f_auto2;
}

} // namespace kovra::ledger
