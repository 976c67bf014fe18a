/*
 * Builds the window of the invoice book and connects its boxes, grids and links to the data module
 * m_dm, which does the reading, filtering, importing and deleting. The constructor creates, lays
 * out and wires the widgets; prepare() must then open the book and set year, columns and dates
 * before the window is used, and FormClose() closes it again. Edits in the main grid come back as
 * dataset signals that refill the two memos, while results such as totals and row counts are
 * returned by m_dm and shown here. The date boxes, permission boxes and the shown year are the
 * state that filters, imports, prints and the export share.
 */
#include "books/f_kvif.h"

#include "books/dm1_books.h"
#include "books/kvif_reports.h"
#include "core/formats.h"
#include "core/paths.h"
#include "core/text.h"
#include "data/fields.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "office/workbook.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "shell/translation.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QCoreApplication>
#include <QDir>

namespace kovra::books {

Tf_kvif* f_kvif = nullptr;

using data::Dataset;
using data::DatasetState;

namespace {

using data::F;
using data::hasRows;
using data::startEdit;

// These are positions in the order of DBGrid2's addColumn calls, counted from zero: baraj is 3,
// opis_fakt 7, svaluta 10 and opis_plat 17. Inserting or moving a column there means changing them
// here.
constexpr int SearchColumn = 3;
constexpr int OpisFaktColumn = 7;
constexpr int CurrencyColumn = 10;
constexpr int OpisPlatColumn = 17;

// Makes a flat button that looks like a hyperlink, so it keeps a button's click and keyboard
// handling. The parent owns it, and the object name is set by hand because the button is not made
// through create().
QPushButton* link(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: #0645ad; text-align: left; padding: 1px 4px }"));
    return b;
}

// A date box in the short format (dd/MM/yy, the year of this century).
QDate boxDate(const QString& text)
{
    // An untouched box gives "//", which splits into three empty parts; these fail as numbers
    // below and end in an invalid date, as any other incomplete entry does.
    const QStringList parts = text.trimmed().split(u'/');
    if (parts.size() != 3)
        return {};
    bool okD = false, okM = false, okY = false;
    const int d = parts[0].toInt(&okD), m = parts[1].toInt(&okM), y = parts[2].toInt(&okY);
    if (!okD || !okM || !okY)
        return {};
    // "05/03/24" becomes 5 March 2024, and a year part of more than two characters is taken as it
    // stands. An impossible day such as 31/02/24 also gives an invalid QDate, so callers test
    // isValid() once for all bad input.
    return QDate(parts[2].size() <= 2 ? 2000 + y : y, m, d);
}

// Writes the format that boxDate reads. The century is dropped, so a date survives the round trip
// when its year lies between 2000 and 2099.
QString boxText(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yy")); }

} // namespace

// No book is opened here and no year is set; both are left to prepare(). The handlers are
// connected last, when the widgets they touch exist.
Tf_kvif::Tf_kvif(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, Dm1Books& dm1, Dm6Kvif& dm, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_ledger(ledger), m_dm1(dm1), m_dm(dm), m_kinds(&shell.Qkvif_vid)
{
    setObjectName(QStringLiteral("f_kvif"));
    setCaption(QStringLiteral("Книга на влезни и излезни фактури"));

    // The name of the current book kind is a button because clicking it opens the list of kinds in
    // DBGrid1.
    DBText1 = create<QPushButton>("DBText1");
    DBText1->setFlat(true);
    DBText1->setStyleSheet(QStringLiteral("QPushButton { font-weight: bold; font-size: 14px; color: #1a3d7c;"
                                          " text-align: left }"));
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_kinds);
    DBGrid1->setReadOnly(true);
    DBGrid1->setCopyOnShiftClick(false);
    // Both columns carry the same title: opis is the local name and descr the foreign one.
    // showKindName() makes one of them visible according to the language.
    DBGrid1->addColumn(QStringLiteral("opis"), QStringLiteral("Книга"), 260);
    DBGrid1->addColumn(QStringLiteral("descr"), QStringLiteral("Книга"), 260).setVisible(false);
    DBGrid1->setFixedHeight(120);
    DBGrid1->hide();
    DBText49 = create<QLabel>("DBText49");
    DBText48 = create<QLabel>("DBText48");
    for (QLabel* l : {DBText49, DBText48})
        l->setStyleSheet(QStringLiteral("font-weight: bold"));

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&dm.DQkvif_dok);
    const QString money = QStringLiteral("#,##0.00");
    // The order of these calls is a contract: setColumns() reads character i of the layout flags
    // for column i, and the column constants above count the same way.
    DBGrid2->addColumn(QStringLiteral("no"), QStringLiteral("Број"), 45).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 70);
    DBGrid2->addColumn(QStringLiteral("mes"), QStringLiteral("Мес"), 32);
    // This column is an entry box for a partner search. DBGrid2ColExit() takes what was typed and
    // empties the field again.
    DBGrid2->addColumn(QStringLiteral("baraj"), QStringLiteral("?"), 45);
    DBGrid2->addColumn(QStringLiteral("firma"), QStringLiteral("#"), 50);
    DBGrid2->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Фирма"), 190).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("faktura"), QStringLiteral("Фактура"), 95);
    DBGrid2->addColumn(QStringLiteral("opis_fakt"), QStringLiteral("Опис на фактурата"), 180);
    DBGrid2->addColumn(QStringLiteral("valuta"), QStringLiteral("Валута"), 70);
    DBGrid2->addColumn(QStringLiteral("opis_tros"), QStringLiteral("Вид на трошок, услуга"), 150);
    DBGrid2->addColumn(QStringLiteral("svaluta"), QStringLiteral("€/$"), 38);
    DBGrid2->addColumn(QStringLiteral("iznos"), QStringLiteral("Износ"), 95).setFormat(money);
    DBGrid2->addColumn(QStringLiteral("ddv1"), QStringLiteral("ддв 18%"), 80).setFormat(money);
    DBGrid2->addColumn(QStringLiteral("ddv2"), QStringLiteral("ддв 5%"), 75).setFormat(money);
    DBGrid2->addColumn(QStringLiteral("bezddv"), QStringLiteral("Без ддв"), 95).setFormat(money).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("plateno"), QStringLiteral("Платено"), 95).setFormat(money);
    DBGrid2->addColumn(QStringLiteral("ostatok"), QStringLiteral("Остаток"), 95).setFormat(money).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("opis_plat"), QStringLiteral("Опис на плаќањето"), 180);

    Label1 = create<QLabel>("Label1", QStringLiteral("Опис на фактурата"));
    DBMemo1 = create<QPlainTextEdit>("DBMemo1");
    Label2 = create<QLabel>("Label2", QStringLiteral("Опис на плаќањето"));
    DBMemo2 = create<QPlainTextEdit>("DBMemo2");
    for (QPlainTextEdit* m : {DBMemo1, DBMemo2})
        m->setFixedHeight(64);
    DBNavigator1 = create<ui::DBNavigator>("DBNavigator1");
    DBNavigator1->setDataSource(&dm.DQkvif_dok);
    DBNavigator1->setVisibleButtons({ui::DBNavigator::First, ui::DBNavigator::Prior, ui::DBNavigator::Next,
                                     ui::DBNavigator::Last});
    Button1 = create<QPushButton>("Button1", QStringLiteral("+1"));
    // Matches the unchecked "Може нов" box; from then on syncBoxes() keeps the button in step with
    // it.
    Button1->setEnabled(false);
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Може нов"));
    CheckBox3 = create<QCheckBox>("CheckBox3", QStringLiteral("Може понови промени"));
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Може постари промени"));
    Label3 = create<QLabel>("Label3", QStringLiteral("?"));
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setMaximumWidth(150);
    Label7 = link(this, "Label7", QStringLiteral("Од"));
    Label8 = create<QLabel>("Label8", QStringLiteral("До"));
    ME1 = create<QLineEdit>("ME1");
    ME2 = create<QLineEdit>("ME2");
    for (QLineEdit* e : {ME1, ME2}) {
        // In a Qt mask 9 demands a digit and 0 merely permits one, and neither checks that the day
        // or month exists, so readDates() still has to validate the text.
        e->setInputMask(QStringLiteral("99/99/00;_"));
        e->setMaximumWidth(75);
    }
    Label9 = link(this, "Label9", QStringLiteral("мес"));
    Edit4 = create<QLineEdit>("Edit4", QStringLiteral("1"));
    Edit5 = create<QLineEdit>("Edit5", QStringLiteral("12"));
    Label10 = create<QLabel>("Label10", QStringLiteral("Фирма"));
    Edit2 = create<QLineEdit>("Edit2");
    for (QLineEdit* e : {Edit4, Edit5})
        e->setMaximumWidth(32);
    Edit2->setMaximumWidth(60);
    CheckBox4 = create<QCheckBox>("CheckBox4", QStringLiteral("Платени = 0"));
    CheckBox5 = create<QCheckBox>("CheckBox5", QStringLiteral("Неплатени"));
    CheckBox6 = create<QCheckBox>("CheckBox6", QStringLiteral("Недоспеани"));
    CheckBox7 = create<QCheckBox>("CheckBox7", QStringLiteral("1-7 доспеани "));
    CheckBox8 = create<QCheckBox>("CheckBox8", QStringLiteral("8-14"));
    CheckBox9 = create<QCheckBox>("CheckBox9", QStringLiteral("15-30"));
    CheckBox10 = create<QCheckBox>("CheckBox10", QStringLiteral("30-60"));
    CheckBox11 = create<QCheckBox>("CheckBox11", QStringLiteral("60+"));
    // With all boxes checked, the first filter run leaves out no payment state and no due band.
    for (QCheckBox* c : {CheckBox4, CheckBox5, CheckBox6, CheckBox7, CheckBox8, CheckBox9, CheckBox10, CheckBox11})
        c->setChecked(true);
    Button2 = create<QPushButton>("Button2", QStringLiteral("Филтер"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("O"));
    // Stays disabled until Button2Click() has applied a filter that it can clear.
    Button3->setEnabled(false);
    Button3->setMaximumWidth(30);
    Shape1 = create<QFrame>("Shape1");
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setStyleSheet(QStringLiteral("QFrame#Shape1 { border: 2px solid #c0392b; border-radius: 3px }"));
    Shape1->hide();
    Label11 = create<QLabel>("Label11");
    Label12 = create<QLabel>("Label12");
    Label13 = create<QLabel>("Label13");
    Label14 = create<QLabel>("Label14");
    Label15 = create<QLabel>("Label15");
    for (QLabel* l : {Label11, Label12, Label13, Label14, Label15}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(95);
        l->setStyleSheet(QStringLiteral("font-weight: bold"));
    }
    Button4 = create<QPushButton>("Button4", QStringLiteral("Печати"));
    RadioButton1 = create<QRadioButton>("RadioButton1", QStringLiteral("Класичен"));
    RadioButton2 = create<QRadioButton>("RadioButton2", QStringLiteral("Проширен"));
    // prepare() passes this initial choice on to m_dm1, so nothing has to be laid out at this
    // point.
    RadioButton1->setChecked(true);
    Label17 = link(this, "Label17", QStringLiteral("€"));
    Label4 = link(this, "Label4", QStringLiteral("Трошоци"));
    // Shown by production, whose form of units and cost kinds it opens.
    Label4->hide();
    Label31 = link(this, "Label31", QStringLiteral("Минати години"));
    Label27 = link(this, "Label27", QStringLiteral("→"));
    Label27->setToolTip(QStringLiteral("Год (+1)"));
    Label28 = link(this, "Label28", QStringLiteral("←"));
    Label28->setToolTip(QStringLiteral("Год (-1)"));
    Label29 = link(this, "Label29", QStringLiteral("▲"));
    Label29->setToolTip(QStringLiteral("Тековна година"));
    lgodina = link(this, "lgodina", QString());
    lgodina->setToolTip(QStringLiteral("Врати тековна година"));
    // Starts with the past-years link alone; the arrows and the year appear when it is clicked.
    showYearArrows(false);
    Label16 = link(this, "Label16", QStringLiteral("Импорт од материјално"));
    Label16->setToolTip(QStringLiteral("Ги импортира влезните или излезните фактури од материјална евиденција"));
    Label18 = link(this, "Label18", QStringLiteral("Импорт од финансии"));
    Label18->setToolTip(
        QStringLiteral("Ги импортира влезните или излезните фактури од финансиската евиденција ако се рачно книжени"));
    Label6 = link(this, "Label6", QStringLiteral("Бриши ја целата листа !!!"));
    Label6->setStyleSheet(QStringLiteral("QPushButton { color: #b00020; text-align: left; padding: 1px 4px }"));
    Label5 = link(this, "Label5", QStringLiteral("import 1"));
    Label5->hide();
    Button5 = create<QPushButton>("Button5", QStringLiteral("Excel"));

    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&dm.DQnajkvif);
    DBGrid3->setReadOnly(true);
    DBGrid3->setCopyOnShiftClick(false);
    DBGrid3->addColumn(QStringLiteral("no"), QStringLiteral("Број"), 45);
    DBGrid3->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 70);
    DBGrid3->addColumn(QStringLiteral("mes"), QStringLiteral("Мес"), 32);
    DBGrid3->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 50);
    DBGrid3->addColumn(QStringLiteral("faktura"), QStringLiteral("Фактура"), 95);
    DBGrid3->addColumn(QStringLiteral("opis_fakt"), QStringLiteral("Опис на фактурата"), 170);
    DBGrid3->addColumn(QStringLiteral("opis_tros"), QStringLiteral("Вид на трошок"), 120);
    DBGrid3->addColumn(QStringLiteral("svaluta"), QStringLiteral("svaluta"), 45);
    DBGrid3->addColumn(QStringLiteral("iznos"), QStringLiteral("Износ"), 90).setFormat(money);
    DBGrid3->addColumn(QStringLiteral("plateno"), QStringLiteral("Платено"), 90).setFormat(money);
    DBGrid3->addColumn(QStringLiteral("opis_plat"), QStringLiteral("Опис на плаќањето"), 170);
    DBGrid3->setFixedHeight(627);
    DBGrid3->hide();
    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    DBGrid7->setDataSource(&ledger.DQnajfir);
    DBGrid7->setReadOnly(true);
    DBGrid7->setCopyOnShiftClick(false);
    DBGrid7->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 60);
    DBGrid7->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Име на фирмата"), 260);
    DBGrid7->addColumn(QStringLiteral("fir_mesto"), QStringLiteral("Место"), 120);
    DBGrid7->setFixedHeight(583);
    DBGrid7->hide();
    DBGrid95 = create<ui::DBGrid>("DBGrid95");
    DBGrid95->setDataSource(&dm.DQkvif_f2);
    DBGrid95->setReadOnly(true);
    DBGrid95->setCopyOnShiftClick(false);
    DBGrid95->addColumn(QStringLiteral("faktura"), QStringLiteral("Фактура"), 110);
    DBGrid95->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 70);
    DBGrid95->addColumn(QStringLiteral("iznos"), QStringLiteral("Вредност"), 95).setFormat(money);
    DBGrid95->setFixedHeight(79);
    DBGrid95->hide();
    StatusBar1 = create<QStatusBar>("StatusBar1");

    // ---- layout
    ui::Box form = ui::Box::vertical(this);
    ui::Box head = form.row();
    head.add(DBText1, 1).add(DBText49).spacing(12).add(DBText48);
    form.add(DBGrid1);
    ui::Box tools = form.row();
    tools.add(DBNavigator1).add(Button1).add(CheckBox2).add(CheckBox3).add(CheckBox1).spacing(16);
    tools.add(Label3).add(Edit1).stretch();
    tools.add(Label31).add(Label28).add(lgodina).add(Label27).add(Label29);
    ui::Box filter = form.panel(Shape1, Qt::Vertical);
    ui::Box f1 = filter.row();
    f1.add(Label7).add(ME1).add(Label8).add(ME2).spacing(8).add(Label9).add(Edit4).add(Edit5).spacing(8);
    f1.add(Label10).add(Edit2).spacing(8);
    for (QCheckBox* c : {CheckBox4, CheckBox5, CheckBox6, CheckBox7, CheckBox8, CheckBox9, CheckBox10, CheckBox11})
        f1.add(c);
    f1.add(Button2).add(Button3).stretch();
    form.add(DBGrid95);
    form.add(DBGrid3);
    form.add(DBGrid7);
    form.add(DBGrid2, 1);
    ui::Box totals = form.row();
    totals.add(new QLabel(QStringLiteral("Вкупно"), this)).stretch();
    totals.labelled(QStringLiteral("Износ"), Label11).labelled(QStringLiteral("ддв 18%"), Label12);
    totals.labelled(QStringLiteral("ддв 5%"), Label13).labelled(QStringLiteral("Платено"), Label14);
    totals.labelled(QStringLiteral("Остаток"), Label15);
    ui::Box memos = form.row();
    ui::Box m1 = memos.column(1);
    m1.add(Label1).add(DBMemo1);
    ui::Box m2 = memos.column(1);
    m2.add(Label2).add(DBMemo2);
    ui::Box bottom = form.row();
    bottom.add(Button4).add(RadioButton1).add(RadioButton2).add(Label17).add(Label4).stretch();
    bottom.add(Label16).add(Label18).add(Label6).add(Label5).add(Button5);
    form.add(StatusBar1);

    // ---- handlers
    ui::onClick(DBText1, [this] { DBText1Click(); });
    DBGrid1->onCellClick = [this](int) { DBGrid1CellClick(); };
    DBGrid2->onColExit = [this] { DBGrid2ColExit(DBGrid2->selectedColumn()); };
    DBGrid3->onCellClick = [this](int) { DBGrid3CellClick(); };
    // In the three pop-up lists of hits a click on a title closes the list without picking
    // anything.
    DBGrid3->onTitleClick = [this](int) { DBGrid3->hide(); };
    DBGrid7->onCellClick = [this](int) { DBGrid7Pick(); };
    DBGrid7->onTitleClick = [this](int) { DBGrid7->hide(); };
    // The partner list takes the focus when it opens, so it must work from the keyboard: Enter
    // picks and Escape closes without a choice. The return value tells whether the key was dealt
    // with here.
    DBGrid7->onKeyDown = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            DBGrid7Pick();
            return true;
        }
        if (e->key() == Qt::Key_Escape) {
            DBGrid7->hide();
            return true;
        }
        return false;
    };
    DBGrid95->onCellClick = [this](int) { DBGrid95CellClick(); };
    DBGrid95->onTitleClick = [this](int) { DBGrid95->hide(); };
    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(CheckBox2, [this] { CheckBox2Click(); });
    ui::onClick(CheckBox3, [this] { CheckBox3Click(); });
    ui::onClick(CheckBox1, [this] { CheckBox1Click(); });
    ui::onExit(Edit1, [this] { Edit1Exit(); });
    ui::onClick(Label7, [this] { Label7Click(); });
    ui::onClick(Label9, [this] { Label9Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Button4, [this] { Button4Click(); });
    ui::onClick(RadioButton1, [this] { RadioButtonClick(); });
    ui::onClick(RadioButton2, [this] { RadioButtonClick(); });
    ui::onClick(Label17, [this] { Label17Click(); });
    ui::onClick(Label31, [this] { Label31Click(); });
    ui::onClick(Label27, [this] { Label27Click(); });
    ui::onClick(Label28, [this] { Label28Click(); });
    ui::onClick(Label29, [this] { Label29Click(); });
    ui::onClick(lgodina, [this] { lgodinaClick(); });
    ui::onClick(Label16, [this] { Label16Click(); });
    ui::onClick(Label18, [this] { Label18Click(); });
    ui::onClick(Label6, [this] { Label6Click(); });
    ui::onClick(Label5, [this] { Label5Click(); });
    ui::onClick(Button5, [this] { Button5Click(); });
    ui::onExit(DBMemo1, [this] { saveMemo(DBMemo1, "opis_fakt"); });
    ui::onExit(DBMemo2, [this] { saveMemo(DBMemo2, "opis_plat"); });
    Dataset* book = &dm.Qkvif_dok;
    // The memos are plain text boxes that know nothing of the dataset, so moving to another row,
    // rereading the book and editing a row each have to refill them.
    connect(book, &Dataset::currentChanged, this, [this](int) { showMemos(); });
    connect(book, &Dataset::rowsReset, this, [this] { showMemos(); });
    connect(book, &Dataset::rowChanged, this, [this](int) { showMemos(); });
    // The hooks on m_dm1 and m_dm capture this window, so they may be called only while it exists.
    m_dm1.kvifLayout = [this](const QString& flags) { setColumns(flags); };
    // DBGrid1CellClick() merely stores the chosen kind; rereading the book for it happens here,
    // before the name is refreshed.
    m_dm1.kvifKindChanged = [this] {
        m_dm.reread();
        showKindName();
    };
    // The list of earlier entries is raised before the message, so it is already on screen when
    // the user reads that the invoice was booked before. Clicking a line there goes to that entry.
    m_dm.onDuplicateInvoice = [this] {
        DBGrid95->show();
        DBGrid95->raise();
        ui::dialogs().message(QStringLiteral("Оваа фактура претходно е веќе книжена"));
    };
    // Long runs report through this hook while the event loop is blocked, so events are processed
    // here to let the status bar repaint. User input is excluded, otherwise a click could start a
    // second action in the middle of the run.
    m_dm.status = [this](const QString& text) {
        StatusBar1->showMessage(text);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    importPath = QDir(core::paths::workDir()).filePath(QStringLiteral("import/Incoming Invoices.xls"));
    zeroTotals();
    resize(1280, 780);
}

// Call it before the window is shown for work, and again after FormClose(), which closes the book.
void Tf_kvif::prepare()
{
    m_dm.openBook();
    // The text must be set before lgodina_setcolor(), which reads the shown year back from it.
    lgodina->setText(QString::number(m_shell.scope().godina));
    lgodina_setcolor();
    // The radio choice goes into m_dm1 before kvif_setcol() is called, in the same order as in
    // RadioButtonClick().
    m_dm1.kvifClassic = RadioButton1->isChecked();
    m_dm1.kvif_setcol();
    Label7Click();
    // This label keeps the session year, while lgodina moves with the year arrows.
    DBText49->setText(QString::number(m_shell.scope().godina));
    DBText48->setText(m_shell.scope().clientName);
    showKindName();
    showMemos();
}

void Tf_kvif::FormActivate()
{
    // Without a main window, or without its nolimit() permission, the import link stays hidden.
    // The test is repeated on each activation.
    Label5->setVisible(shell::Glaven0 && shell::Glaven0->nolimit());
    translate();
    m_dm.clearRememberedCurrency();
}

void Tf_kvif::FormClose()
{
    // The casts give the list one element type, since the compiler cannot deduce one from
    // different pointer classes. Lists left open would otherwise still be there when the window is
    // shown again.
    for (QWidget* w : {static_cast<QWidget*>(DBGrid1), static_cast<QWidget*>(DBGrid3),
                       static_cast<QWidget*>(DBGrid7), static_cast<QWidget*>(DBGrid95)})
        w->hide();
    m_dm.closeBook();
}

// ------------------------------------------------------------- kinds

void Tf_kvif::showKindName()
{
    // A language number above 1 selects the foreign name, both for the heading and for the list of
    // kinds.
    const bool foreign = m_shell.scope().lng > 1;
    const data::Query& c = m_shell.Qcomp;
    // The caption serves further as the book's title in the print and in the first cell of the
    // Excel export. With no client row it is empty.
    DBText1->setText(hasRows(c) ? F(c, foreign ? "descr_vidknig" : "opis_vidknig")->asString() : QString());
    DBGrid1->column(0).setVisible(!foreign);
    DBGrid1->column(1).setVisible(foreign);
    DBGrid1->columnsChanged();
}

void Tf_kvif::setColumns(const QString& flags)
{
    // A string shorter than the grid gives an empty piece for the remaining columns, which hides
    // them. With "1101" columns 0, 1 and 3 are shown and all the others hidden.
    for (int i = 0; i < DBGrid2->columnCountDefined(); ++i)
        DBGrid2->column(i).setVisible(flags.mid(i, 1) == u"1");
    DBGrid2->columnsChanged();
    // Each memo is the long view of one grid column, so it appears and disappears with that
    // column.
    const bool fakt = DBGrid2->column(OpisFaktColumn).visible;
    const bool plat = DBGrid2->column(OpisPlatColumn).visible;
    Label1->setVisible(fakt);
    DBMemo1->setVisible(fakt);
    Label2->setVisible(plat);
    DBMemo2->setVisible(plat);
    showKindName();
}

void Tf_kvif::DBText1Click()
{
    data::Query& kinds = m_shell.Qkvif_vid;
    if (!kinds.isActive())
        kinds.open();
    // Puts the list's cursor on the kind in use, so that the list opens at the current choice.
    kinds.locate(QStringLiteral("vid_knig"), m_dm.kind());
    DBGrid1->show();
    DBGrid1->raise();
}

void Tf_kvif::DBGrid1CellClick()
{
    data::Query& kinds = m_shell.Qkvif_vid;
    // Hidden before the checks, so the list closes even when no kind can be stored.
    DBGrid1->hide();
    if (!hasRows(kinds))
        return;
    data::Query& c = m_shell.Qcomp;
    if (!hasRows(c) || !startEdit(c))
        return;
    // The chosen kind is kept in the client's row, not in the book. When that row is missing or
    // cannot be edited, the old kind stays in force.
    F(c, "vid_knig")->setAsString(F(kinds, "vid_knig")->asString());
    c.post();
}

// --------------------------------------------------------------- rows

void Tf_kvif::showMemos()
{
    const Dataset& q = m_dm.Qkvif_dok;
    const bool has = hasRows(q);
    // A memo with the focus is left alone, because a signal from the dataset would otherwise
    // replace text that is still being typed. Its text is stored when the focus leaves it.
    if (!DBMemo1->hasFocus())
        DBMemo1->setPlainText(has ? F(q, "opis_fakt")->asString() : QString());
    if (!DBMemo2->hasFocus())
        DBMemo2->setPlainText(has ? F(q, "opis_plat")->asString() : QString());
}

void Tf_kvif::saveMemo(QPlainTextEdit* memo, const char* field)
{
    Dataset& q = m_dm.Qkvif_dok;
    if (!hasRows(q))
        return;
    // The text is cut to the field's limit before the comparison, so characters beyond the limit
    // do not count as a change.
    const QString text = memo->toPlainText().left(KvifOpisMax);
    // Passing through a memo without changing it must not put the row into edit.
    if (F(q, field)->asString() == text)
        return;
    // When the row may not be edited, the stored text is put back so the memo does not show words
    // that were not saved.
    if (!startEdit(q)) {
        showMemos();
        return;
    }
    F(q, field)->setAsString(text);
    q.post();
}

void Tf_kvif::Button1Click()
{
    Dataset& q = m_dm.Qkvif_dok;
    // Settles a row that is still being edited before a new one is added.
    q.checkBrowseMode();
    q.append();
    // The append can be refused, and then there is no new row to post.
    if (q.lastOperationAborted())
        return;
    // The row is stored at once and filled in afterwards, with the cursor placed on column 1, the
    // date.
    q.post();
    DBGrid2->setSelectedColumn(1);
    DBGrid2->setFocus();
}

// In Qt setChecked() does not emit clicked, so a handler that changes another box through this
// must call syncBoxes() itself at its end.
void Tf_kvif::setBox(QCheckBox* box, bool on)
{
    box->setChecked(on);
}

void Tf_kvif::syncBoxes()
{
    // The order is: may add, may change newer rows, may change older rows. m_dm gets the
    // permissions as this copy, so each change of a box has to end here.
    m_dm.boxes = {CheckBox2->isChecked(), CheckBox3->isChecked(), CheckBox1->isChecked()};
    Button1->setEnabled(CheckBox2->isChecked());
}

void Tf_kvif::CheckBox2Click()
{
    // Adding a row includes the right to change newer rows, so checking this box checks that one
    // as well.
    if (CheckBox2->isChecked())
        setBox(CheckBox3, true);
    syncBoxes();
}

void Tf_kvif::CheckBox3Click()
{
    // The reverse of the rule in CheckBox2Click(): without the right to change newer rows, adding
    // is withdrawn too.
    if (!CheckBox3->isChecked())
        setBox(CheckBox2, false);
    syncBoxes();
}

void Tf_kvif::CheckBox1Click()
{
    // Changing older rows likewise brings the right to change newer ones.
    if (CheckBox1->isChecked())
        setBox(CheckBox3, true);
    syncBoxes();
}

void Tf_kvif::Label17Click()
{
    Dataset& q = m_dm.Qkvif_dok;
    if (!hasRows(q))
        return;
    if (!startEdit(q))
        return;
    F(q, "svaluta")->setAsString(QStringLiteral("€"));
    q.post();
    DBGrid2->setFocus();
}

// ------------------------------------------------------------ searches

void Tf_kvif::DBGrid2ColExit(int col)
{
    // The grid reports leaving any column; a partner search starts from the baraj column alone.
    if (col != SearchColumn)
        return;
    Dataset& q = m_dm.Qkvif_dok;
    if (!hasRows(q))
        return;
    const QString key = core::mb_en2(F(q, "baraj")->asString());
    if (key.isEmpty())
        return;
    if (!startEdit(q))
        return;
    // The search text is removed and posted before the search, so leaving the column again does
    // not repeat it and the row is no longer in edit when a partner is written to it.
    F(q, "baraj")->setAsString(QString());
    q.post();
    // A single hit is written to the invoice at once through setPartner(). When the hits need a
    // choice, the list opens with the focus, and DBGrid7Pick() finishes the work.
    ledger::pickPartnerHit(
        ledger::searchPartner(m_shell, m_ledger, key), m_ledger, [this](int firma) { m_dm.setPartner(firma); },
        [this] {
            DBGrid7->show();
            DBGrid7->raise();
            DBGrid7->setFocus();
        },
        ledger::OneHit::Taken, ledger::NumberMiss::SearchMessage);
}

void Tf_kvif::DBGrid7Pick()
{
    const Dataset& hits = m_ledger.Qnajfir;
    if (!hasRows(hits))
        return;
    const int firma = F(hits, "firma")->asInteger();
    // The picked partner is read again by its client key, and the invoice receives it only if
    // exactly one record comes back. Otherwise the list closes and the invoice is unchanged.
    m_ledger.openQfirmi(m_shell.scope().cfirma(firma));
    DBGrid7->hide();
    if (m_ledger.Qfirmi.isActive() && m_ledger.Qfirmi.recordCount() == 1) {
        m_dm.setPartner(firma);
        DBGrid2->setFocus();
    }
}

void Tf_kvif::Edit1Exit()
{
    const QString key = core::mb_en2(Edit1->text());
    // Emptied as soon as the key is taken, so the box is ready for the next search whether or not
    // this one finds anything.
    Edit1->clear();
    if (key.isEmpty())
        return;
    // The result is the number of hits. Even a single hit is shown in the list, and the book moves
    // when it is clicked.
    if (m_dm.search(key) == 0) {
        ui::dialogs().message(QStringLiteral("Не постои избор"));
        return;
    }
    DBGrid3->show();
    DBGrid3->raise();
}

void Tf_kvif::DBGrid3CellClick()
{
    // Moves the book to the hit by its record key, since number and invoice text need not identify
    // one row. Without hits the click just closes the list.
    if (hasRows(m_dm.Qnajkvif))
        m_dm.Qkvif_dok.locate(QStringLiteral("idkvif_dok"), F(m_dm.Qnajkvif, "idkvif_dok")->asInteger());
    DBGrid3->hide();
}

void Tf_kvif::DBGrid95CellClick()
{
    DBGrid95->hide();
    if (hasRows(m_dm.Qkvif_f2))
        m_dm.Qkvif_dok.locate(QStringLiteral("idkvif_dok"), F(m_dm.Qkvif_f2, "idkvif_dok")->asInteger());
}

// -------------------------------------------------------------- filter

void Tf_kvif::Label7Click()
{
    const int godina = m_shell.scope().godina;
    // The span covers the session year and the year before: for 2024 the boxes get 01/01/23 and
    // 31/12/24. The months return to 1 to 12 along with it.
    ME1->setText(boxText(QDate(godina - 1, 1, 1)));
    ME2->setText(boxText(QDate(godina, 12, 31)));
    Label9Click();
}

void Tf_kvif::Label9Click()
{
    Edit4->setText(QStringLiteral("1"));
    Edit5->setText(QStringLiteral("12"));
}

// Reports the first bad box and returns false. The first date may already be set by then, so
// callers must not use either date after a false result.
bool Tf_kvif::readDates(QDate& d1, QDate& d2)
{
    for (QLineEdit* box : {ME1, ME2}) {
        const QDate d = boxDate(box->text());
        if (!d.isValid()) {
            ui::dialogs().error(QStringLiteral("'%1' is not a valid date").arg(box->text()));
            return false;
        }
        (box == ME1 ? d1 : d2) = d;
    }
    return true;
}

KvifFilter Tf_kvif::filterOfBoxes() const
{
    // Takes over the check boxes alone; the months and the partner are added afterwards by
    // kvifReadFilterBoxes().
    KvifFilter f;
    f.plateni = CheckBox4->isChecked();
    f.neplateni = CheckBox5->isChecked();
    // The position is the band's index in the filter: 0 is not yet due, 1 is 1-7 days, 2 is 8-14,
    // 3 is 15-30, 4 is 30-60 and 5 is 60+. KvifBandCount must therefore not exceed these six
    // entries.
    const QCheckBox* bands[] = {CheckBox6, CheckBox7, CheckBox8, CheckBox9, CheckBox10, CheckBox11};
    for (int i = 0; i < KvifBandCount; ++i)
        f.bands[size_t(i)] = bands[i]->isChecked();
    return f;
}

void Tf_kvif::showTotals(const KvifTotals& t)
{
    // The visible currency column decides the precision: 1234.56 keeps its two decimals with it
    // and is shown as a whole number without it.
    const bool decimals = DBGrid2->column(CurrencyColumn).visible;
    const QString mask = decimals ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0");
    Label11->setText(core::formatFloat(mask, t.iznos));
    Label12->setText(core::formatFloat(mask, t.ddv1));
    Label13->setText(core::formatFloat(mask, t.ddv2));
    Label14->setText(core::formatFloat(mask, t.plateno));
    Label15->setText(core::formatFloat(mask, t.ostatok));
}

void Tf_kvif::zeroTotals()
{
    for (QLabel* l : {Label11, Label12, Label13, Label14, Label15})
        l->setText(QStringLiteral("0"));
}

void Tf_kvif::Button2Click()
{
    KvifFilter f = filterOfBoxes();
    // Both this check and the date check come before anything is changed, so bad input leaves an
    // earlier filter and its totals as they were.
    if (const auto bad = kvifReadFilterBoxes(Edit4->text(), Edit5->text(), Edit2->text(), f)) {
        ui::dialogs().message(*bad);
        return;
    }
    QDate d1, d2;
    if (!readDates(d1, d2))
        return;
    Button3->setEnabled(true);
    const KvifTotals t = m_dm.applyFilter(f, d1, d2);
    Shape1->show();
    showTotals(t);
    DBGrid2->viewport()->update();
}

void Tf_kvif::Button3Click()
{
    // The boxes keep their contents, so pressing the filter button again applies the same choice.
    m_dm.clearFilter();
    Shape1->hide();
    zeroTotals();
    Button3->setEnabled(false);
}

// ---------------------------------------------------------- past years

void Tf_kvif::showYearArrows(bool on)
{
    // The year controls and the link that opens them take turns: exactly one of the two groups is
    // switched on.
    for (QWidget* w : {static_cast<QWidget*>(Label27), static_cast<QWidget*>(Label28),
                       static_cast<QWidget*>(Label29), static_cast<QWidget*>(lgodina)})
        w->setVisible(on);
    Label31->setVisible(!on);
}

void Tf_kvif::lgodina_setcolor()
{
    // Does more than colour the year: it ends by telling m_dm which year to show, so each change
    // of the text must be followed by this call. With session 2024, one click back gives 2023 in
    // green and setShownYear(2023); 2025 would be red.
    const int session = m_shell.scope().godina;
    const int shown = lgodina->text().toInt();
    QString color = QStringLiteral("palette(window-text)");
    if (shown > session)
        color = QStringLiteral("red");
    else if (shown < session)
        color = QStringLiteral("green");
    lgodina->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: bold; padding: 1px 4px }").arg(color));
    m_dm.setShownYear(shown);
}

void Tf_kvif::Label31Click()
{
    // Opening the arrows starts from the session year, which Label29Click() sets.
    showYearArrows(true);
    Label29Click();
}

void Tf_kvif::Label29Click()
{
    lgodina->setText(QString::number(m_shell.scope().godina));
    lgodina_setcolor();
}

void Tf_kvif::Label27Click()
{
    // The label's text is the counter itself; no separate variable holds the shown year.
    lgodina->setText(QString::number(lgodina->text().toInt() + 1));
    lgodina_setcolor();
}

void Tf_kvif::Label28Click()
{
    lgodina->setText(QString::number(lgodina->text().toInt() - 1));
    lgodina_setcolor();
}

void Tf_kvif::lgodinaClick()
{
    // Hiding the arrows also returns to the session year, so the book is not left in another year
    // with no control in sight.
    showYearArrows(false);
    Label29Click();
}

// ------------------------------------------------------------- prints

void Tf_kvif::RadioButtonClick()
{
    m_dm1.kvifClassic = RadioButton1->isChecked();
    m_dm1.kvif_setcol();
}

void Tf_kvif::Button4Click()
{
    // A row still in edit is settled first, so that the print includes what was just typed.
    m_dm.Qkvif_dok.checkBrowseMode();
    // The same layout name selects both the translation and the report, so the two must not be
    // worked out separately.
    const QString layout = kvifLayoutName(RadioButton1->isChecked(), m_dm.kind());
    KvifPrintHeader h;
    const data::Session s = m_shell.session();
    h.client = s.clientName;
    h.place = s.clientPlace;
    h.godina = s.godina;
    // The period lines are the boxes' text as it stands at printing, taken from the boxes and not
    // from the last applied filter.
    h.opis2 = ME1->text() + u' ' + ME2->text();
    h.opis3 = Edit4->text() + u' ' + Edit5->text();
    h.kniga = QStringLiteral("Книга на ") + DBText1->text();
    // Without a main window or its translation, the default translator is passed on.
    ObjectTranslator tr;
    if (shell::Glaven0 && shell::Glaven0->translation)
        tr = shell::Glaven0->translation->izberi_jazik3(layout);
    // Kept in a member, so the report remains available after the preview has been opened.
    m_lastReport = kvifReport(m_dm, layout, h, tr);
    shell::openPreview(m_lastReport);
}

// -------------------------------------------------------- bulk work

void Tf_kvif::showRun(const KvifRun& run)
{
    // A refused run leaves the status bar as it was; a count of 0 means the run took place and
    // handled no rows.
    if (!run.refused)
        StatusBar1->showMessage(QString::number(run.rows));
}

void Tf_kvif::Label16Click()
{
    QDate d1, d2;
    // The order matters: when m_dm refuses the run, the dates are not read and the user gets no
    // second message about them.
    if (!m_dm.requireWholeDocument() || !readDates(d1, d2))
        return;
    showRun(m_dm.fillFromGoods(m_goods, d1, d2));
}

void Tf_kvif::Label18Click()
{
    QDate d1, d2;
    if (!m_dm.requireWholeDocument() || !readDates(d1, d2))
        return;
    showRun(m_dm.fillFromLedger(d1, d2));
}

void Tf_kvif::Label6Click() { showRun(m_dm.deleteAll()); }

void Tf_kvif::Label5Click()
{
    QString error;
    // A failure to import comes back in the error text, which is shown in place of a row count.
    const KvifRun run = m_dm.importIncoming(importPath, &error);
    if (!error.isEmpty()) {
        ui::dialogs().error(error);
        return;
    }
    showRun(run);
}

void Tf_kvif::Button5Click()
{
    m_dm.Qkvif_dok.checkBrowseMode();
    StatusBar1->showMessage(QStringLiteral("Експорт во ексцел фајл"));
    office::Workbook wb;
    office::Sheet& sheet = wb.sheet(1);
    // The sheet has the book's name in row 1, the dates in row 2, the months in row 3, the column
    // titles in row 4 and the data from row 5.
    sheet.cell(1, 1).setValue(DBText1->text()).setBold();
    sheet.cell(2, 2).setValue(ME1->text() + u' ' + ME2->text());
    sheet.cell(3, 2).setValue(Edit4->text() + u' ' + Edit5->text());
    // Pairs an exported column with its field's index, so the field is looked up once and not for
    // each cell. The index is -1 when the book is closed, and the row loop then does not run.
    struct Exported {
        QString field;
        int index;
    };
    std::vector<Exported> columns;
    const Dataset& q = m_dm.Qkvif_dok;
    for (int i = 0; i < DBGrid2->columnCountDefined(); ++i) {
        const ui::GridColumn& c = DBGrid2->column(i);
        if (!c.visible || i == SearchColumn)
            continue;
        // Counts exported columns, not grid columns, so skipped ones leave no gap. With the first
        // three visible and baraj left out, firma lands in sheet column 4.
        const int col = int(columns.size()) + 1;
        sheet.cell(4, col).setValue(c.title).setBold();
        // Scales the grid's width down for the sheet: 180 becomes 30.
        sheet.setColumnWidth(col, c.width / 6);
        columns.push_back({c.field, q.isActive() ? F(q, c.field.toLatin1().constData())->index() : -1});
    }
    for (int row = 0; q.isActive() && row < q.rowCount(); ++row)
        for (size_t c = 0; c < columns.size(); ++c) {
            // Cells are read by row number, so the export does not move the current row and the
            // memos stay as they are.
            QVariant v = q.valueAt(row, columns[c].index);
            // The fifth column stays text whatever it holds.
            if (c == 4)
                v = q.displayTextAt(row, columns[c].index);
            sheet.setValue(row + 5, int(c) + 1, v);
        }
    // The path is kept in a member and shown in the status bar, which is how the user finds the
    // file.
    m_lastWorkbook = wb.saveToTemp(QStringLiteral("KVIF.xlsx"));
    StatusBar1->showMessage(m_lastWorkbook);
}

} // namespace kovra::books
