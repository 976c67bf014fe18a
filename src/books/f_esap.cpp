/*
 * Builds and runs the window for income and expenses by month and by unit. The month grid sits
 * above four tab pages, whose grids are bound to data sets held by the books, ledger and goods
 * modules, so editing and calculation mostly happen there and not in the window. Income figures
 * pass through four edit boxes first and reach the table only when a button puts them there.
 * Labels and pick lists are not refreshed by the handlers but follow signals of the data sets. The
 * constructor only binds, so prepare has to open the data before the window is used, and closing
 * the form closes the book again.
 */
#include "books/f_esap.h"

#include "books/dm6_books.h"
#include "books/esreports.h"
#include "data/fields.h"
#include "data/guard.h"
#include "goods/registers/dm1_registers.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "office/workbook.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "shell/translation.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QStyle>

namespace kovra::books {

// Starts as null and is not set by the constructor, so creating a window does not by itself make
// it reachable through this pointer.
Tf_esap* f_esap = nullptr;

using data::Dataset;

namespace {

using data::F;
using data::hasRows;

// Shows amounts grouped by thousands and without decimals. It affects display alone, so a cell may
// hold a fraction that is not seen.
const QString Whole = QStringLiteral("#,##0");

// The two heights of the month grid. DBGrid1TitleClick tells the states apart by comparing with
// MonthsCollapsed, so the collapsed value must stay the smaller one.
constexpr int MonthsCollapsed = 41;
constexpr int MonthsOpen = 239;
// Widths of the expense unit grid without and with its amount columns. Those columns take 62 + 62
// + 66 = 190, and 423 - 229 = 194 makes room for them, so a change to a column width has to be
// matched here.
constexpr int UnitsNarrow = 229;
constexpr int UnitsWide = 423;

// The figure box as a whole number; anything else counts as 0.
qint64 figure(const QLineEdit* box)
{
    // Spaces around the number are dropped and a minus sign is accepted. " 1500 " gives 1500,
    // while "12.5", "1,234" and an empty box give 0 without any message.
    bool ok = false;
    const qint64 v = box->text().trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// The parent widget owns the label, so callers may drop the pointer.
QLabel* heading(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 13px"));
    return l;
}

} // namespace

// Keeps references to the shell and the data modules, not copies, so they must all outlive the
// window. Widgets are made first, then laid out, then connected, because each stage uses pointers
// set by the one before.
Tf_esap::Tf_esap(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, goods::Dm1GoodsRegisters& registers, Dm6Books& dm,
                 QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_ledger(ledger), m_registers(registers), m_dm(dm)
{
    setObjectName(QStringLiteral("f_esap"));
    setCaption(QStringLiteral("Приходи и Расходи"));

    Label1 = heading(this, "Label1", QStringLiteral("Приходи и расходи по месеци и единици"));

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&dm.DQes_mesec);
    DBGrid1->setReadOnly(true);
    DBGrid1->setCopyOnShiftClick(false);
    DBGrid1->addColumn(QStringLiteral("mesec"), QStringLiteral("#"), 30);
    DBGrid1->addColumn(QStringLiteral("imemesec"), QStringLiteral("Месец"), 110);
    // The list of months starts open; the first click on a month collapses it.
    DBGrid1->setFixedHeight(MonthsOpen);
    DBGrid1->setFixedWidth(170);

    PageControl1 = create<QTabWidget>("PageControl1");
    TabSheet1 = create<QWidget>("TabSheet1");
    TabSheet2 = create<QWidget>("TabSheet2");
    TabSheet3 = create<QWidget>("TabSheet3");
    TabSheet4 = create<QWidget>("TabSheet4");

    // ---- income
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&dm.DQes_prih2);
    DBGrid2->addColumn(QStringLiteral("edin"), QStringLiteral("#"), 45);
    DBGrid2->addColumn(QStringLiteral("opis_edin"), QStringLiteral("Единица"), 140).setReadOnly(true);
    // The choices for this column come from refreshKindPicks, which finds the column by its field
    // name. Renaming the field here means renaming it there too.
    DBGrid2->addColumn(QStringLiteral("opis_tros"), QStringLiteral("Вид приход"), 150);
    DBGrid2->addColumn(QStringLiteral("promet1"), QStringLiteral("Промет бел"), 90).setFormat(Whole);
    DBGrid2->addColumn(QStringLiteral("promet2"), QStringLiteral("Промет сив"), 90).setFormat(Whole);
    DBGrid2->addColumn(QStringLiteral("prihod1"), QStringLiteral("Приход бел"), 90).setFormat(Whole);
    DBGrid2->addColumn(QStringLiteral("prihod2"), QStringLiteral("Приход сив"), 90).setFormat(Whole);
    DBGrid2->addColumn(QStringLiteral("opis"), QStringLiteral("Забелешка"), 180);
    Label2 = create<QLabel>("Label2");
    Label2->setStyleSheet(QStringLiteral("font-weight: bold"));
    Button1 = create<QPushButton>("Button1", QStringLiteral("Од материјално"));
    // The order of the boxes matters: turnover white, turnover grey, income white, income grey.
    // Button1Click fills them and Button2Click hands them to putIncome in this same order.
    Edit1 = create<QLineEdit>("Edit1");
    Edit2 = create<QLineEdit>("Edit2");
    Edit3 = create<QLineEdit>("Edit3");
    Edit4 = create<QLineEdit>("Edit4");
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4}) {
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(110);
    }
    Label3 = create<QLabel>("Label3");
    Label4 = create<QLabel>("Label4");
    for (QLabel* l : {Label3, Label4}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setStyleSheet(QStringLiteral("font-weight: bold"));
    }
    Button2 = create<QPushButton>("Button2", QStringLiteral("Во табела"));
    // A button drawn as a link, so it is wired through ui::onClick like the other buttons although
    // it is named as a label.
    Label5 = create<QPushButton>("Label5", QStringLiteral("Во Excel"));
    Label5->setFlat(true);
    Label5->setStyleSheet(QStringLiteral("color: #0645ad; text-decoration: underline"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Активирај од претходен месец"));

    // ---- expenses
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&dm.DQes_mesedint);
    DBGrid3->addColumn(QStringLiteral("edin"), QStringLiteral("#"), 45);
    DBGrid3->addColumn(QStringLiteral("opis_edin"), QStringLiteral("Име на единицата"), 160).setReadOnly(true);
    // The three amounts start hidden to match the narrow width set below. Button4Click shows them
    // and widens the grid in one go.
    DBGrid3->addColumn(QStringLiteral("rashod1"), QStringLiteral("Бело"), 62).setFormat(Whole).setReadOnly(true).setVisible(false);
    DBGrid3->addColumn(QStringLiteral("rashod2"), QStringLiteral("Сиво"), 62).setFormat(Whole).setReadOnly(true).setVisible(false);
    DBGrid3->addColumn(QStringLiteral("rashod"), QStringLiteral("Вкупно"), 66).setFormat(Whole).setReadOnly(true).setVisible(false);
    DBGrid3->setFixedWidth(UnitsNarrow);
    Button4 = create<QPushButton>("Button4", QStringLiteral("→"));
    Button4->setMaximumWidth(32);
    Label6 = create<QLabel>("Label6");
    Label7 = create<QLabel>("Label7");
    Label8 = create<QLabel>("Label8");
    Label9 = create<QLabel>("Label9");
    Label10 = create<QLabel>("Label10");
    // Shows the VAT of the current unit and is also the button that recomputes it, hence a flat
    // push button among plain labels.
    Label11 = create<QPushButton>("Label11");
    Label11->setFlat(true);
    Label11->setToolTip(QStringLiteral("Пресметај го ддв на сите ставки"));
    for (QLabel* l : {Label6, Label7})
        l->setStyleSheet(QStringLiteral("font-weight: bold"));
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&dm.DQes_trosok);
    DBGrid4->addColumn(QStringLiteral("opis_tros"), QStringLiteral("Опис на трошокот"), 190);
    DBGrid4->addColumn(QStringLiteral("rashod1"), QStringLiteral("Бело"), 85).setFormat(Whole);
    DBGrid4->addColumn(QStringLiteral("ddv"), QStringLiteral("ддв"), 70).setFormat(Whole).setReadOnly(true);
    DBGrid4->addColumn(QStringLiteral("rashod2"), QStringLiteral("Сиво"), 85).setFormat(Whole);
    DBGrid4->addColumn(QStringLiteral("firma"), QStringLiteral("#"), 50);
    DBGrid4->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Лице"), 170).setReadOnly(true);
    DBGrid4->addColumn(QStringLiteral("opis"), QStringLiteral("Забелешка"), 170);
    Edit5 = create<QLineEdit>("Edit5");
    Edit5->setMaximumWidth(140);
    Edit5->setPlaceholderText(QStringLiteral("Барај"));
    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    // The hits live in the ledger module's query, not in this window, so another search through
    // the same module replaces what this grid shows.
    DBGrid7->setDataSource(&ledger.DQnajfir);
    DBGrid7->setReadOnly(true);
    DBGrid7->setCopyOnShiftClick(false);
    DBGrid7->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма/лице"), 70);
    DBGrid7->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Име на фирмата - лицето"), 230);
    DBGrid7->addColumn(QStringLiteral("fir_mesto"), QStringLiteral("Место"), 100);
    // A click on the title closes the list without picking a partner.
    DBGrid7->onTitleClick = [this](int) { DBGrid7->hide(); };
    DBGrid7->hide();
    Button5 = create<QPushButton>("Button5", QStringLiteral("Активирај од претходен месец"));

    // ---- registers
    DBGrid5 = create<ui::DBGrid>("DBGrid5");
    DBGrid5->setDataSource(&dm.DQes_trosvid);
    DBGrid5->addColumn(QStringLiteral("vid_tros"), QStringLiteral("Код"), 60);
    DBGrid5->addColumn(QStringLiteral("opis_tros"), QStringLiteral("Опис на трошокот"), 220);
    // The three flags cannot be typed. DBGrid5CellClick flips them on a click, and the cell shows
    // an icon in place of the number.
    DBGrid5->addColumn(QStringLiteral("prih"), QStringLiteral("прих"), 38).setReadOnly(true);
    DBGrid5->addColumn(QStringLiteral("tros"), QStringLiteral("трош"), 38).setReadOnly(true);
    DBGrid5->addColumn(QStringLiteral("ddv1"), QStringLiteral("ддв"), 38).setReadOnly(true);
    DBGrid5->addColumn(QStringLiteral("red"), QStringLiteral("ред"), 40);
    // The order is fixed by onDrawCell: image 0 is the cross for off, image 1 the tick for on.
    DBGrid5->setImageList({style()->standardIcon(QStyle::SP_DialogCancelButton),
                           style()->standardIcon(QStyle::SP_DialogApplyButton)});
    // Takes the value by the row being drawn, not from the current record, since the grid paints
    // many rows while one is current. Any value other than 1 gets the cross.
    DBGrid5->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        for (const char* flag : {"prih", "tros", "ddv1"})
            if (col == DBGrid5->columnOf(QLatin1String(flag)))
                s.image = DBGrid5->valueAt(row, QLatin1String(flag)).toInt() == 1 ? 1 : 0;
    };
    DBGrid6 = create<ui::DBGrid>("DBGrid6");
    // These rows belong to the goods registers module, so a unit edited here is edited in the data
    // that module holds. prepare opens the register if nobody has yet.
    DBGrid6->setDataSource(&registers.DQedinici);
    DBGrid6->addColumn(QStringLiteral("edin"), QStringLiteral("Единица"), 70);
    DBGrid6->addColumn(QStringLiteral("opis_edin"), QStringLiteral("Опис на единицата"), 240);

    // ---- analysis
    auto analysisColumns = [](ui::DBGrid* g) {
        // Both analysis grids get their amounts from this one list, so the view by unit and the
        // view by month keep the same columns in the same order.
        g->addColumn(QStringLiteral("promet1"), QStringLiteral("Промет бел"), 85).setFormat(Whole);
        g->addColumn(QStringLiteral("promet2"), QStringLiteral("Промет сив"), 85).setFormat(Whole);
        g->addColumn(QStringLiteral("prihod1"), QStringLiteral("Приход бел"), 85).setFormat(Whole);
        g->addColumn(QStringLiteral("prihod2"), QStringLiteral("Приход сив"), 85).setFormat(Whole);
        g->addColumn(QStringLiteral("rashod1"), QStringLiteral("Расход бел"), 85).setFormat(Whole);
        g->addColumn(QStringLiteral("ddv"), QStringLiteral("ддв"), 70).setFormat(Whole);
        g->addColumn(QStringLiteral("rashod2"), QStringLiteral("Расход сив"), 85).setFormat(Whole);
        g->addColumn(QStringLiteral("razlika1"), QStringLiteral("Добивка бело"), 90).setFormat(Whole);
        g->addColumn(QStringLiteral("razlika2"), QStringLiteral("Добивка сиво"), 90).setFormat(Whole);
        // Applies to the whole grid, including the code and name columns added before this helper
        // runs.
        g->setReadOnly(true);
    };
    DBGrid8 = create<ui::DBGrid>("DBGrid8");
    DBGrid8->setDataSource(&dm.DQes_analiza1);
    DBGrid8->addColumn(QStringLiteral("edin"), QStringLiteral("#"), 45);
    DBGrid8->addColumn(QStringLiteral("opis_edin"), QStringLiteral("Продажно место"), 150);
    analysisColumns(DBGrid8);
    DBGrid9 = create<ui::DBGrid>("DBGrid9");
    DBGrid9->setDataSource(&dm.DQes_analiza2);
    DBGrid9->addColumn(QStringLiteral("mesec"), QStringLiteral("#"), 45);
    DBGrid9->addColumn(QStringLiteral("imemesec"), QStringLiteral("Месец"), 150);
    analysisColumns(DBGrid9);
    Button6 = create<QPushButton>("Button6", QStringLiteral("Освежи"));
    Button7 = create<QPushButton>("Button7", QStringLiteral("Преглед за месец за продажно место"));
    Button8 = create<QPushButton>("Button8", QStringLiteral("Преглед по видови на трошоци по месеци за продажно место"));

    StatusBar1 = create<QStatusBar>("StatusBar1");

    // ---- layout
    ui::Box form = ui::Box::vertical(this);
    form.add(Label1);
    ui::Box top = form.row();
    top.add(DBGrid1, 0, Qt::AlignTop).stretch();
    // The pages carry the stretch, so they take over the height the month grid gives up when it
    // collapses.
    form.add(PageControl1, 1);

    ui::Box income = ui::Box::page(PageControl1, TabSheet1, QStringLiteral("Приходи"));
    income.add(heading(TabSheet1, "Label12", QStringLiteral("Приходи по единици")));
    income.add(DBGrid2, 1);
    ui::Box figures = income.row();
    figures.add(Label2, 1);
    ui::Box table = figures.column();
    ui::Box titles = table.row();
    // The empty label fills the place above the row names, so that the two titles stand over their
    // boxes.
    titles.add(new QLabel(QString(), TabSheet1)).add(new QLabel(QStringLiteral("Промет"), TabSheet1), 1)
        .add(new QLabel(QStringLiteral("Приход"), TabSheet1), 1);
    table.row().add(new QLabel(QStringLiteral("Бел"), TabSheet1)).add(Edit1).add(Edit3);
    table.row().add(new QLabel(QStringLiteral("Сив"), TabSheet1)).add(Edit2).add(Edit4);
    table.row().add(new QLabel(QString(), TabSheet1)).add(Label3, 1).add(Label4, 1);
    ui::Box actions = figures.column();
    actions.add(Button1).add(Button2).add(Label5).stretch();
    income.row().add(Button3).stretch();

    ui::Box expenses = ui::Box::page(PageControl1, TabSheet2, QStringLiteral("Расходи"));
    expenses.add(heading(TabSheet2, "Label13", QStringLiteral(" Расходи по единици")));
    ui::Box eBody = expenses.row(1);
    ui::Box units = eBody.column();
    units.row().add(Button4).stretch();
    units.add(DBGrid3, 1);
    ui::Box lines = eBody.column(1);
    ui::Box unitLabels = lines.row();
    unitLabels.add(Label6).add(Label7, 1);
    unitLabels.labelled(QStringLiteral("Бело"), Label8).labelled(QStringLiteral("Сиво"), Label9);
    unitLabels.labelled(QStringLiteral("Вкупно"), Label10).labelled(QStringLiteral("ддв"), Label11);
    lines.add(DBGrid4, 1);
    lines.row().labelled(QStringLiteral("Барај"), Edit5).add(Button5).stretch();
    // A hidden widget takes no room in a Qt layout, so the expense lines keep the full height
    // until a search shows the hits.
    lines.add(DBGrid7);

    ui::Box regs = ui::Box::page(PageControl1, TabSheet3, QStringLiteral("Табели"));
    ui::Box regRow = regs.row(1);
    ui::Box kinds = regRow.column(3);
    kinds.add(heading(TabSheet3, "Label14", QStringLiteral("Дефинирање на видови на трошоци")));
    kinds.add(DBGrid5, 1);
    ui::Box unitReg = regRow.column(2);
    unitReg.add(heading(TabSheet3, "Label15", QStringLiteral("Дефинирање на трошковни единици")));
    unitReg.add(DBGrid6, 1);

    ui::Box analysis = ui::Box::page(PageControl1, TabSheet4, QStringLiteral("Анализа"));
    analysis.add(heading(TabSheet4, "Label16", QStringLiteral(" Анализа на приходи и расходи")));
    analysis.add(DBGrid8, 1);
    analysis.add(DBGrid9, 1);
    analysis.row().add(Button6).add(Button7).add(Button8).stretch();

    form.add(StatusBar1);

    // ---- handlers
    DBGrid1->onCellClick = [this](int) { DBGrid1CellClick(); };
    DBGrid1->onTitleClick = [this](int) { DBGrid1TitleClick(); };
    DBGrid2->onCellClick = [this](int) { DBGrid2CellClick(); };
    DBGrid4->onDblClick = [this] { DBGrid4DblClick(); };
    DBGrid5->onCellClick = [this](int col) { DBGrid5CellClick(col); };
    DBGrid7->onCellClick = [this](int) { DBGrid7CellClick(); };
    DBGrid9->onCellClick = [this](int) { DBGrid9CellClick(); };
    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Label5, [this] { Label5Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Button4, [this] { Button4Click(); });
    ui::onClick(Label11, [this] { Label11Click(); });
    ui::onClick(Button5, [this] { Button5Click(); });
    ui::onClick(Button6, [this] { Button6Click(); });
    ui::onClick(Button7, [this] { Button7Click(); });
    ui::onClick(Button8, [this] { Button8Click(); });
    ui::onExit(Edit5, [this] { Edit5Exit(); });
    // textChanged is also sent when code sets the text, so the totals follow both typing and the
    // figures brought in by Button1Click.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
        connect(e, &QLineEdit::textChanged, this, [this] { showFigures(); });
    // Qt sends currentChanged for page changes made by code as well as by the user, so the handler
    // must not assume a click.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) { ui::guard([this] { PageControl1Change(); }); });
    // The caption beside the figure boxes names the unit of the current income row, the row the
    // user is working on. With no rows it is cleared instead of reading a field.
    connect(&dm.Qes_prih2, &Dataset::currentChanged, this, [this](int) {
        Label2->setText(hasRows(m_dm.Qes_prih2) ? F(m_dm.Qes_prih2, "opis_edin")->asString() : QString());
    });
    // The labels show a copy of the current row, so every event that can make the copy stale leads
    // to showUnit: another row, a changed row, reloaded rows, opening and closing.
    for (Dataset* d : {static_cast<Dataset*>(&dm.Qes_mesedint)}) {
        connect(d, &Dataset::currentChanged, this, [this](int) { showUnit(); });
        connect(d, &Dataset::rowChanged, this, [this](int) { showUnit(); });
        connect(d, &Dataset::rowsReset, this, [this] { showUnit(); });
        connect(d, &Dataset::opened, this, [this] { showUnit(); });
        connect(d, &Dataset::closed, this, [this] { showUnit(); });
    }
    // Kinds can be edited on the registers page while the other pages are built, so the pick lists
    // are made again whenever the kinds are loaded or one of them changes.
    connect(&dm.Qes_trosvid, &Dataset::rowsReset, this, [this] { refreshKindPicks(); });
    connect(&dm.Qes_trosvid, &Dataset::opened, this, [this] { refreshKindPicks(); });
    connect(&dm.Qes_trosvid, &Dataset::rowChanged, this, [this](int) { refreshKindPicks(); });
    // Comes after the connections and turns the empty boxes into "0", so the totals show a number
    // from the start.
    resetFigures();
    resize(1180, 760);
}

// Gets the window ready for use with the given day. It can be called again: data that is already
// open is left as it is, and only the figure boxes are cleared.
void Tf_esap::prepare(const QDate& today)
{
    m_dm.openBook(today);
    if (!m_registers.Qedinici.isActive())
        m_registers.openRegister(m_registers.Qedinici);
    // Runs after openBook, so a query that is open by then is not opened a second time. The casts
    // give the list one element type.
    for (data::Query* q : {static_cast<data::Query*>(&m_dm.Qes_mesedint), static_cast<data::Query*>(&m_dm.Qes_prih2),
                           static_cast<data::Query*>(&m_dm.Qes_trosok)})
        if (!q->isActive())
            q->open();
    resetFigures();
}

void Tf_esap::FormActivate() { translate(); }

void Tf_esap::FormClose()
{
    // Hidden here so that an old list of hits does not greet the user at the next opening. The
    // unit register that prepare may have opened is not closed by this method.
    DBGrid7->hide();
    m_dm.closeBook();
}

// ------------------------------------------------------------ months

void Tf_esap::DBGrid1CellClick()
{
    DBGrid1->setFixedHeight(MonthsCollapsed);
    // Figures not yet put into the table belong to the month just left, so they are dropped here
    // and not carried to the new one.
    resetFigures();
    // If the analysis page is in front and its data is closed, it is opened at once, because no
    // page change will come to do it.
    if (PageControl1->currentWidget() == TabSheet4 && !m_dm.Qes_analiza1.isActive())
        m_dm.openAnalysis(false);
}

void Tf_esap::DBGrid1TitleClick()
{
    // setFixedHeight also sets the maximum height, so that value tells the state at once, without
    // waiting for the layout. With 41 it is not above MonthsCollapsed and becomes 239; with 239 it
    // goes back to 41.
    DBGrid1->setFixedHeight(DBGrid1->maximumHeight() <= MonthsCollapsed ? MonthsOpen : MonthsCollapsed);
}

void Tf_esap::PageControl1Change()
{
    // The analysis is loaded only when its page is opened, so the other pages do not wait for it.
    if (PageControl1->currentWidget() == TabSheet4)
        m_dm.openAnalysis(false);
}

// ------------------------------------------------------------ income

void Tf_esap::resetFigures()
{
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
        e->setText(QStringLiteral("0"));
    // Called directly because a box that already holds "0" sends no textChanged.
    showFigures();
}

void Tf_esap::showFigures()
{
    // Each total is white plus grey: 1200 in Edit1 and 300 in Edit2 show 1500. Text that is not a
    // whole number adds 0, so the total always matches what Button2Click would store.
    Label3->setText(QString::number(figure(Edit1) + figure(Edit2)));
    Label4->setText(QString::number(figure(Edit3) + figure(Edit4)));
}

// Figures belong to the row they were typed or fetched for, so a click in the grid clears them
// before Button2Click could put them into another row.
void Tf_esap::DBGrid2CellClick() { resetFigures(); }

void Tf_esap::Button1Click()
{
    // An edit in progress on the income rows is settled first, before the goods figures are worked
    // out.
    m_dm.Qes_prih2.checkBrowseMode();
    const GoodsIncome g = m_dm.incomeFromGoods();
    // Only the boxes are filled. Nothing is stored until Button2Click, so the user can still
    // correct the figures by hand.
    Edit1->setText(QString::number(g.prometBel));
    Edit2->setText(QString::number(g.prometSiv));
    Edit3->setText(QString::number(g.prihodBel));
    Edit4->setText(QString::number(g.prihodSiv));
    StatusBar1->showMessage(QString::number(g.greyRows));
}

void Tf_esap::Button2Click()
{
    // The boxes are cleared only after putIncome returns. If it throws, the typed figures stay and
    // can be put again.
    m_dm.putIncome(figure(Edit1), figure(Edit2), figure(Edit3), figure(Edit4));
    resetFigures();
}

void Tf_esap::Label5Click()
{
    m_dm.Qes_prih2.checkBrowseMode();
    // Worked out afresh from the goods data and not read from the boxes, so corrections typed
    // there do not appear in the workbook.
    const GoodsIncome g = m_dm.incomeFromGoods();
    office::Workbook wb;
    auto& sheet = wb.sheet(1);
    // Rows 1 to 3 stay empty. The first record goes to row 4 and the third to row 6.
    int row = 4;
    for (const GoodsIncomeRow& r : g.rows) {
        sheet.cell(row, 1) = r.source;
        sheet.cell(row, 2) = r.itemno;
        sheet.cell(row, 3) = r.kizlez.toDouble();
        sheet.cell(row, 4) = r.prometUnits;
        sheet.cell(row, 5) = r.income;
        ++row;
    }
    // The name is the same for each export, so the file serves for looking at or saving elsewhere,
    // not as a lasting copy.
    wb.saveToTemp(QStringLiteral("Kovra_razlika.xlsx"), office::Workbook::Open::Yes);
}

void Tf_esap::Button3Click()
{
    m_dm.Qes_prih2.checkBrowseMode();
    m_dm.carryIncome();
}

// ---------------------------------------------------------- expenses

void Tf_esap::refreshKindPicks()
{
    // Both lists start empty and are set even when the kinds are closed, which clears old choices.
    // A kind with both flags at 1 lands in both lists, one with neither in none.
    QStringList income, expenses;
    const Dataset& k = m_dm.Qes_trosvid;
    if (k.isActive()) {
        // Looked up once before the loop, and only while the data set is open.
        const int opis = F(k, "opis_tros")->index();
        const int prih = F(k, "prih")->index();
        const int tros = F(k, "tros")->index();
        for (int row = 0; row < k.rowCount(); ++row) {
            // Reads by row number and leaves the current row alone. This runs from signals of the
            // same data set, so moving its current row here could set off further signals.
            const QString text = k.valueAt(row, opis).toString();
            if (k.valueAt(row, prih).toInt() == 1)
                income << text;
            if (k.valueAt(row, tros).toInt() == 1)
                expenses << text;
        }
    }
    DBGrid2->column(DBGrid2->columnOf(QStringLiteral("opis_tros"))).setPickList(income);
    DBGrid4->column(DBGrid4->columnOf(QStringLiteral("opis_tros"))).setPickList(expenses);
    // The grids have to be told that their columns changed; Button4Click does the same after
    // showing or hiding columns.
    DBGrid2->columnsChanged();
    DBGrid4->columnsChanged();
}

void Tf_esap::showUnit()
{
    const Dataset& u = m_dm.Qes_mesedint;
    const bool has = hasRows(u);
    // Rounded to whole units for the label alone; the stored amount is untouched. Without a
    // current unit the label is left empty.
    auto amount = [&](const char* f) { return has ? QString::number(F(u, f)->asCurrency().roundToUnits()) : QString(); };
    Label6->setText(has ? F(u, "edin")->asString() : QString());
    Label7->setText(has ? F(u, "opis_edin")->asString() : QString());
    Label8->setText(amount("rashod1"));
    Label9->setText(amount("rashod2"));
    Label10->setText(amount("rashod"));
    // Shows "0" and not an empty text when there is no unit, because an empty flat button could
    // hardly be seen.
    Label11->setText(has ? amount("ddv") : QStringLiteral("0"));
}

void Tf_esap::Button4Click()
{
    // The current width is the only record of the state. It starts at 229, below 423, so the first
    // click widens; at 423 the next click narrows.
    const bool wide = DBGrid3->maximumWidth() < UnitsWide;
    DBGrid3->setFixedWidth(wide ? UnitsWide : UnitsNarrow);
    for (const char* f : {"rashod1", "rashod2", "rashod"})
        DBGrid3->column(DBGrid3->columnOf(QLatin1String(f))).setVisible(wide);
    DBGrid3->columnsChanged();
}

// Nothing is refreshed here: the labels of the unit change through the signals of Qes_mesedint
// connected in the constructor.
void Tf_esap::Label11Click() { m_dm.recomputeVat(); }

void Tf_esap::DBGrid4DblClick() { m_dm.copyPrevious(); }

void Tf_esap::Button5Click()
{
    // A half-entered expense line is settled before lines are carried over from the previous
    // month.
    m_dm.Qes_trosok.checkBrowseMode();
    m_dm.carryExpenses();
}

void Tf_esap::Edit5Exit()
{
    // Runs each time the box is left, so an empty box must do nothing; otherwise passing through
    // it with Tab would start a search.
    const QString typed = Edit5->text().trimmed();
    if (typed.isEmpty())
        return;
    // A number hit ends there: the partner is current. A single hit is
    // listed too, and its pick goes into the expense (DBGrid7CellClick).
    ledger::pickPartnerHit(
        ledger::searchPartner(m_shell, m_ledger, typed), m_ledger, [](int) {},
        [this] {
            // The number of hits is kept from the moment of the search, because DBGrid7CellClick
            // decides by it what a pick does.
            m_partnerHits = m_ledger.Qnajfir.recordCount();
            DBGrid7->show();
            DBGrid7->raise();
        },
        ledger::OneHit::Listed);
}

void Tf_esap::DBGrid7CellClick()
{
    const Dataset& hits = m_ledger.Qnajfir;
    if (!hasRows(hits))
        return;
    // Copied out before openQfirmi runs, so the rest of the method does not depend on the hits
    // staying as they are.
    const int firma = F(hits, "firma")->asInteger();
    m_ledger.openQfirmi(m_shell.scope().cfirma(firma));
    DBGrid7->hide();
    // The partner is current in the ledger by now, whatever the number of hits. With 1 hit the
    // pick goes on into the expense line; with 5 hits it ends here and the line is unchanged.
    if (m_partnerHits != 1)
        return;
    Dataset& e = m_dm.Qes_trosok;
    // The order matters: startEdit is tried only when there is a line to edit, and a refusal
    // leaves the line as it was.
    if (!hasRows(e) || !data::startEdit(e))
        return;
    F(e, "firma")->setAsInteger(firma);
    e.post();
    DBGrid4->setFocus();
}

// ---------------------------------------------------------- registers

void Tf_esap::DBGrid5CellClick(int col)
{
    // Stays null for a click in any other column, and the method then leaves without touching the
    // kind.
    const char* flag = nullptr;
    for (const char* f : {"prih", "tros", "ddv1"})
        if (col == DBGrid5->columnOf(QLatin1String(f)))
            flag = f;
    Dataset& k = m_dm.Qes_trosvid;
    if (!flag || !hasRows(k) || !data::startEdit(k))
        return;
    // 1 becomes 0, and anything else becomes 1. The change is posted at once, so one click is a
    // complete edit.
    F(k, flag)->setAsInteger(F(k, flag)->asInteger() == 1 ? 0 : 1);
    k.post();
    // Moves the selection off the flag to an ordinary column that can be typed in.
    DBGrid5->setSelectedColumn(DBGrid5->columnOf(QStringLiteral("red")));
}

// ---------------------------------------------------------- analysis

void Tf_esap::DBGrid9CellClick()
{
    if (!hasRows(m_dm.Qes_analiza2))
        return;
    // The month and the unit are read first, because the steps below change the month and load the
    // analysis again, after which the clicked row may no longer be current.
    const int mesec = F(m_dm.Qes_analiza2, "mesec")->asInteger();
    const QString edin = m_dm.analysisUnit();
    m_dm.selectMonth(mesec);
    // Choosing a month by code is not a click in the month grid, so its handler is called here to
    // collapse the list and clear the figures.
    DBGrid1CellClick();
    m_dm.openAnalysis(true);
    // Puts both grids back on the unit and the month the user had chosen before the reload.
    m_dm.Qes_analiza1.locate(QStringLiteral("edin"), edin);
    m_dm.Qes_analiza2.locate(QStringLiteral("mesec"), mesec);
}

void Tf_esap::Button6Click()
{
    // The argument true sets this apart from the calls made on entering the page or printing,
    // which pass false. The rows by month are then refreshed separately.
    m_dm.openAnalysis(true);
    m_dm.Qes_analiza2.refresh();
}

void Tf_esap::showReport(report::PreparedReport pages)
{
    // The copy is kept before the move, since pages must not be used after it has been handed to
    // the preview.
    m_lastReport = pages;
    shell::openPreview(std::move(pages));
}

void Tf_esap::Button7Click()
{
    // The unit for the report comes from the analysis data, so that is opened first, even if its
    // page was never visited. Without a unit there is no report.
    m_dm.openAnalysis(false);
    if (m_dm.analysisUnit().isEmpty())
        return;
    // Stays at its default when the main window or its translation is not there, and the report is
    // still made.
    ObjectTranslator tr;
    if (shell::Glaven0 && shell::Glaven0->translation)
        tr = shell::Glaven0->translation->izberi_jazik3(QStringLiteral("frxRQes_kart1"));
    // Months run from 1 and the list of names from 0, so month 3 reads entry 2. Outside 1 to 12
    // the name is empty and the heading keeps just the slash and the year.
    const int mesec = m_dm.selectedMonth();
    const QString month = mesec >= 1 && mesec <= 12 ? m_dm.monthNames.value(mesec - 1) : QString();
    showReport(kart1Report(m_dm, m_dm.analysisUnit() + QStringLiteral(" - ") + m_dm.analysisUnitName(),
                           month + QStringLiteral(" / ") + QString::number(m_shell.scope().godina), tr));
}

void Tf_esap::Button8Click()
{
    m_dm.openAnalysis(false);
    if (m_dm.analysisUnit().isEmpty())
        return;
    ObjectTranslator tr;
    if (shell::Glaven0 && shell::Glaven0->translation)
        tr = shell::Glaven0->translation->izberi_jazik3(QStringLiteral("frxRQes_analiza3"));
    // Unlike Button7Click this passes no month, as the report sets out the months of one unit side
    // by side with the kinds of expense.
    showReport(analiza3Report(m_dm, m_dm.analysisUnit() + QStringLiteral(" - ") + m_dm.analysisUnitName(), tr));
}

} // namespace kovra::books
