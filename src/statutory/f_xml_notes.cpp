// The notes tabs of the annual-accounts window and its small commands:
// the formula take-overs and clean-ups with their permission gates, the
// header fill-ins, the previous-year values file, the employee figures and
// the documents of the annual accounts.

#include "statutory/crmimport.h"
#include "statutory/dm3_statutory.h"
#include "statutory/f_xml.h"

#include "data/fields.h"
#include "money/dm3_money.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dbmemo.h"
#include "ui/dialogs.h"
#include "ui/doubleclick.h"
#include "ui/layout.h"

#include <QBoxLayout>
#include <QScrollArea>

namespace kovra::statutory {

namespace {

const QString WholeDocumentText = QStringLiteral("Потребна е дозвола за манипулација со цел документ");
const QString GroupText = QStringLiteral("Потребна е дозвола за групно превземање на формули");

// The heading rows of the note grids.
const QColor HeadingA(192, 220, 192);
// The same shade as the sum lines of the "ДБ" tab.
const QColor HeadingB(227, 210, 238);

} // namespace

// The caption must match the tab's text exactly; an unknown one quietly gives the first tab, so a
// renamed tab shows up as commands in the wrong place. At least one tab must exist, and the page's
// layout must be a box layout, since the cast is not checked.
ui::Box Tf_xml::tabPage(const QString& caption) const
{
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->tabText(i) == caption)
            return ui::Box(static_cast<QBoxLayout*>(PageControl1->widget(i)->layout()));
    return ui::Box(static_cast<QBoxLayout*>(PageControl1->widget(0)->layout()));
}

// Must run after the tabs "Прва пресметка", "Финална пресметка", "Основни параметри" and "ДБ" are
// built, because it adds command rows to them through tabPage. The tabs it creates itself are
// filled directly.
void Tf_xml::buildNotesTabs()
{
    // Makes the label without a handler; the clicks are connected together near the end of the
    // method.
    auto command = [this](const char* name, const QString& caption, const QString& hint = {}) {
        return ui::asCommand(create<ui::ClickLabel>(name, caption), hint);
    };
    auto note = [this](const char* grp, data::DataSource* src, const char* field) {
        auto* t = create<ui::DBText>(grp);
        t->setDataSource(src);
        t->setDataField(QLatin1String(field));
        t->setFrameShape(QFrame::Panel);
        t->setToolTip(QStringLiteral("Двоен клик: препорачаната формула во редот"));
        return t;
    };
    const auto drawHeadings = [](ui::DBGrid* grid) {
        // The grid pointer is captured by value because the handler outlives this call. The kind
        // is read from the row being drawn, so both A and B headings are shaded across their full
        // width.
        grid->onDrawCell = [grid](int row, int, ui::CellStyle& s) {
            const QString vid = grid->valueAt(row, QStringLiteral("vid")).toString();
            if (vid == u"A" || vid == u"B") {
                s.background = vid == u"A" ? HeadingA : HeadingB;
                s.setBold(true);
            }
        };
    };

    // "Белешки 1-6"
    const QStringList captions{
        QStringLiteral("1. ОПШТИ ИНФОРМАЦИИ — Форма на трговско друштво"),
        QStringLiteral("Број на регистарска влошка во Трговскиот регистар"),
        QStringLiteral("Промени во регистарската влошка во Трговскиот регистар до периодот на известување"),
        QStringLiteral("Идентификација на поврзани субјекти"),
        QStringLiteral("Број на вработени према степен на образование: Основно"),
        QStringLiteral("Средно"),
        QStringLiteral("Високо"),
        QStringLiteral("Сопственичка структура"),
        QStringLiteral("Други релевантни информации за друштвото"),
        QStringLiteral("2. ОСНОВА ЗА ПОДГОТОВКА НА ГОДИШНАТА СМЕТКА — Изјава за усогласеност (врз основа на кои стандарди е "
                       "подготвена годишната сметка)"),
        QStringLiteral("Идентификација на поврзани субјекти"),
        QStringLiteral("Валута на презентација"),
        QStringLiteral("3. ЗНАЧАЈНИ СМЕТКОВОДСТВЕНИ ПОЛИТИКИ"),
        QStringLiteral("4. КОРИСТЕНИ ПРОЦЕНКИ"),
        QStringLiteral("5. ПРОМЕНА НА СМЕТКОВОДСТВЕНИ ПОЛИТИКИ И КОРЕКЦИИ НА ГРЕШКИ"),
        QStringLiteral("6. УПРАВУВАЊЕ СО РИЗИК"),
    };
    auto* scroll = new QScrollArea;
    // Lets the inner widget follow the width of the area, while its sixteen boxes scroll.
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget;
    scroll->setWidget(inner);
    ui::Fields texts = ui::Box::vertical(inner).fields();
    // The free-text sections are memos of several lines; the form, the
    // register number, the employee counts and the currency are one line.
    for (int i = 0; i < 16; ++i) {
        // The index ties three lists together: captions, NoteBoxes and AnnualNotes::textFields().
        // A field added or moved in one has to be added or moved in the others, or a box stands
        // under another field's caption.
        const QString field = AnnualNotes::textFields()[i];
        if (AnnualNotes::memoFields().contains(field)) {
            // The byte array behind the name is a temporary that lives until the end of this
            // statement, so the pointer is good for the call and must not be kept.
            auto* memo = create<ui::DBMemo>(QStringLiteral("DBMemoNote%1").arg(i).toLatin1().constData());
            memo->setDataSource(&m_dm.DQbeleski0);
            memo->setDataField(field);
            // Four lines of text and 12 pixels for the frame and margins: with a line spacing of
            // 16 the memo is 76 pixels high.
            memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 4 + 12);
            // Leaving the box is what saves it; there is no separate save command for these texts.
            memo->onExit = [this] { b0_update(); };
            NoteBoxes[i] = memo;
        } else {
            auto* edit = create<ui::DBEdit>(QStringLiteral("DBEditNote%1").arg(i).toLatin1().constData());
            edit->setDataSource(&m_dm.DQbeleski0);
            edit->setDataField(field);
            edit->onExit = [this] { b0_update(); };
            NoteBoxes[i] = edit;
        }
        texts.add(captions[i], NoteBoxes[i]);
    }
    // Hidden only after it was built and bound like the others, so the indexes of the remaining
    // boxes still match their fields.
    NoteBoxes[1]->hide();
    Button6 = create<QPushButton>("Button6", QStringLiteral("Рефреш белешки"));
    Edit3 = create<QLineEdit>("Edit3");
    Edit3->setText(QStringLiteral("0"));
    ui::fitText(Edit3, QStringLiteral("99999"));
    Label54 = command("Label54", QStringLiteral("Превземи од клиент"));
    auto* page3 = new QWidget;
    ui::Box p3 = ui::Box::page(PageControl1, page3, QStringLiteral("Белешки 1-6"));
    p3.row().add(new QLabel(QStringLiteral("ОБЈАСНУВАЧКИ БЕЛЕШКИ"))).stretch().add(Label54).add(Edit3).add(Button6);
    p3.add(scroll, 1);

    // "Белешки 7-9"
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&m_dm.DQbeleski7);
    std::vector<ui::GridColumn> columns{{"opis2", "Опис", 260, true}};
    // Each step adds a pair, a formula left open and an amount that passes true: k = 3 gives
    // formula3 and iznos3. DBEdit25 has five elements, so NoteColumns may not exceed 5 without
    // widening that array.
    for (int k = 1; k <= NoteColumns; ++k) {
        columns.push_back({QStringLiteral("formula%1").arg(k), QStringLiteral("Формула"), 110});
        columns.push_back({QStringLiteral("iznos%1").arg(k), QStringLiteral("Износ"), 90, true, QStringLiteral("#,##0")});
    }
    DBGrid4->addColumns(std::span<const ui::GridColumn>(columns));
    drawHeadings(DBGrid4);
    auto* page4 = new QWidget;
    ui::Box p4 = ui::Box::page(PageControl1, page4, QStringLiteral("Белешки 7-9"));
    Label73 = command("Label73", QStringLiteral("Превземи  препорачани"));
    p4.row().stretch().add(Label73);
    p4.add(DBGrid4, 1);
    ui::Box recommended = p4.row();
    for (int k = 0; k < NoteColumns; ++k) {
        // The loop counts from 0 while names and fields do not: k = 2 makes the widget DBEdit27 on
        // the field formula03, and its double click passes 3.
        DBEdit25[k] = note(QStringLiteral("DBEdit%1").arg(25 + k).toLatin1().constData(), &m_dm.DQbeleski7,
                           QStringLiteral("formula0%1").arg(k + 1).toLatin1().constData());
        ui::onDoubleClick(DBEdit25[k], [this, k] { DBEdit25DblClick(k + 1); });
        recommended.add(DBEdit25[k], 1);
    }

    // "Белешки 10-20"
    DBGrid5 = create<ui::DBGrid>("DBGrid5");
    DBGrid5->setDataSource(&m_dm.DQbeleski10);
    DBGrid5->addColumns({{"opis2", "Опис", 360, true},
                         {"formula1", "Формула", 160},
                         {"iznos1", "Тековна", 100, true, "#,##0"},
                         {"iznos2", "Мината", 100, true, "#,##0"}});
    drawHeadings(DBGrid5);
    DBEdit30 = note("DBEdit30", &m_dm.DQbeleski10, "formula01");
    // The value 0 stands for this grid, whose single recommended formula needs no column number; 1
    // and up mean a column of notes 7-9.
    ui::onDoubleClick(DBEdit30, [this] { DBEdit25DblClick(0); });
    Label74 = command("Label74", QStringLiteral("Превземи  препорачани"));
    auto* page5 = new QWidget;
    ui::Box p5 = ui::Box::page(PageControl1, page5, QStringLiteral("Белешки 10-20"));
    p5.row().stretch().add(Label74);
    p5.add(DBGrid5, 1);
    p5.add(DBEdit30);

    // The small commands on the other tabs.
    Label4 = command("Label4", QStringLiteral("Појдовна формула"));
    Label33 = command("Label33", QStringLiteral("Препорачана формула"));
    Label96 = command("Label96", QStringLiteral("Ланска формула"));
    Label29 = command("Label29", QStringLiteral("Земи формули од претходната година !!!"));
    Label30 = command("Label30", QStringLiteral("ДЕ земи измени AOP DE 2020"));
    Label27 = command("Label27", QStringLiteral("*"));
    CheckBox7 = create<QCheckBox>("CheckBox7");
    CheckBox7->setToolTip(QStringLiteral("Бриши ги АОП за наново да се импортираат"));
    const char* forms[] = {"Label24", "Label25", "Label26"};
    const QString formCaptions[] = {QStringLiteral("36 - Биланс на состојба"), QStringLiteral("37 - Биланс на успех "),
                                    QStringLiteral("38 - Државна евиденција")};
    // Many commands: they wrap onto a second line on a narrow screen.
    ui::Flow first = tabPage(QStringLiteral("Прва пресметка")).flow();
    // The position in the arrays gives the form: Label24, Label25 and Label26 open 36, 37 and 38
    // through 36 + i further down.
    for (int i = 0; i < 3; ++i) {
        Label24[i] = command(forms[i], formCaptions[i]);
        first.add(Label24[i]).spacing(8);
    }
    first.spacing(16).add(Label4).spacing(8).add(Label33).spacing(8).add(Label96).spacing(8).add(Label29).spacing(8)
        .add(Label30).spacing(8).add(Label27).add(CheckBox7);

    Label31 = command("Label31", QStringLiteral("*"));
    Label32 = command("Label32", QStringLiteral("Импортирај Мината од CRM.txt почнувајки од АОП"));
    Edit1 = create<QLineEdit>("Edit1");
    // Hidden, yet still read: Label32Click takes the starting position of the import from this
    // text.
    Edit1->setText(QStringLiteral("900"));
    Edit1->hide();
    Label9 = command("Label9", QStringLiteral("257 просек вработени 258 месеци пресм. 12 722 вработени месец"),
                     QStringLiteral("Полињата ги пополнува со пресметани вредностри"));
    tabPage(QStringLiteral("Финална пресметка")).row().add(Label9).stretch().add(Label32).add(Edit1).spacing(8).add(Label31);

    Label16 = command("Label16", QStringLiteral("Дата поднесување"));
    Label17 = command("Label17", QStringLiteral("Претежна дејност"), QStringLiteral("Ја превзема НКД од Клиенти"));
    Label34 = command("Label34", QStringLiteral("Приход1=201+223+244"));
    Image8 = command("Image8", QStringLiteral("Документи"), QStringLiteral("Поврзани документи со целиот налог"));
    tabPage(QStringLiteral("Основни параметри")).row().add(Label16).spacing(8).add(Label17).spacing(8)
        .add(Label34).stretch().add(Image8);

    Label75 = command("Label75", QStringLiteral("Превземи  препорачани"));
    tabPage(QStringLiteral("ДБ")).row().stretch().add(Label75);

    // Label96 is not in the table because it answers only to a double click, and the three Label24
    // labels are not because their handler takes the form number.
    const std::pair<ui::ClickLabel*, void (Tf_xml::*)()> clicks[] = {
        {Label54, &Tf_xml::Label54Click}, {Label4, &Tf_xml::Label4Click},   {Label33, &Tf_xml::Label33Click},
        {Label29, &Tf_xml::Label29Click}, {Label30, &Tf_xml::Label30Click}, {Label27, &Tf_xml::Label27Click},
        {Label31, &Tf_xml::Label31Click}, {Label32, &Tf_xml::Label32Click}, {Label73, &Tf_xml::Label73Click},
        {Label74, &Tf_xml::Label74Click}, {Label75, &Tf_xml::Label75Click}, {Label16, &Tf_xml::Label16Click},
        {Label17, &Tf_xml::Label17Click}, {Label34, &Tf_xml::Label34Click}, {Label9, &Tf_xml::Label9Click},
        {Image8, &Tf_xml::Image8Click}};
    // The handler pointer is copied into both lambdas, since the table is local and gone when a
    // label is clicked.
    for (const auto& [label, handler] : clicks)
        connect(label, &ui::ClickLabel::clicked, this, [this, handler] { ui::guard([this, handler] { (this->*handler)(); }); });
    for (int i = 0; i < 3; ++i)
        connect(Label24[i], &ui::ClickLabel::clicked, this, [this, i] { Label24Click(36 + i); });
    // Label4 and Label33 have a double click besides the click above, and the two act on different
    // rows, so the handlers cannot be merged.
    ui::onDoubleClick(Label4, [this] { Label4DblClick(); });
    ui::onDoubleClick(Label33, [this] { Label33DblClick(); });
    ui::onDoubleClick(Label96, [this] { Label96DblClick(); });
    ui::onClick(Button6, [this] { Button6Click(); });
    buildWorkbookCommands();
}

// Asks the shell at each call, so a permission changed while the window is open takes effect at
// once. The callers test this gate before gateG, so an operator who lacks both sees only this
// message.
bool Tf_xml::gateW()
{
    if (m_shell.wholeDocument())
        return true;
    status(WholeDocumentText);
    return false;
}

// Only reads the tick and does not clear it. A caller that wants one tick to allow one group
// take-over clears CheckBox6 itself after both gates pass.
bool Tf_xml::gateG()
{
    if (CheckBox6->isChecked())
        return true;
    status(GroupText);
    return false;
}

// Does nothing when no locks object is available.
void Tf_xml::FormActivate()
{
    if (money::Dm3Money* locks = m_dm.notesLocks())
        locks->setNotesLocks(true);
}

// Called on leaving each note box. Posting only while the row is being edited means that merely
// passing through a box writes nothing.
void Tf_xml::b0_update()
{
    data::Query& q = m_dm.Qbeleski0;
    if (q.isActive() && data::editing(q))
        q.post();
}

// The refresh reports its progress in the status bar, which is cleared when it is done. It runs
// inside calculate because the notes have formulas too, and one of them may stop.
void Tf_xml::Button6Click()
{
    calculate([this] { m_notes.refresh([this](const QString& t) { status(t); }); });
    status(QString());
}

// Zero means the single formula of notes 10-20; 1 and up is a column of notes 7-9. The flag passed
// on tells the two groups apart, as it does in takeRecommended.
void Tf_xml::DBEdit25DblClick(int k)
{
    if (k == 0)
        m_notes.copyRecommended(false, 1);
    else
        m_notes.copyRecommended(true, k);
}

// The client's number goes on as typed, without being checked here.
void Tf_xml::Label54Click() { m_notes.takeFromClient(Edit3->text()); }

// The tick is cleared before the formulas are taken, so it is spent even if the take-over stops
// with an error. Button2Click comes last because the values must be calculated from the new
// formulas.
void Tf_xml::Label4Click()
{
    if (!gateW() || !gateG())
        return;
    CheckBox6->setChecked(false);
    m_commands.takeFormulas(FormulaSource::Starting, FormulaRows::Level1WithRecommended);
    Button2Click();
}

// Takes the same starting formulas as the single click, but for the row set Level1WithStarting
// instead of Level1WithRecommended.
void Tf_xml::Label4DblClick()
{
    if (!gateW() || !gateG())
        return;
    m_commands.takeFormulas(FormulaSource::Starting, FormulaRows::Level1WithStarting);
    Button2Click();
}

// Works through takeFormula and not the group command, so the permission for the whole document is
// enough and CheckBox6 is not asked.
void Tf_xml::Label33Click()
{
    if (gateW())
        m_commands.takeFormula(FormulaSource::Recommended);
}

// The group form of the single click: it needs both gates, takes the recommended formulas into the
// Level1WithRecommended rows and then recalculates.
void Tf_xml::Label33DblClick()
{
    if (!gateW() || !gateG())
        return;
    CheckBox6->setChecked(false);
    m_commands.takeFormulas(FormulaSource::Recommended, FormulaRows::Level1WithRecommended);
    Button2Click();
}

void Tf_xml::Label96DblClick() { m_commands.takeFormula(FormulaSource::LastYear); }

// Takes last year's formulas for all rows. It does not start the first calculation, so that is
// left to the operator; the list only returns to its first row.
void Tf_xml::Label29Click()
{
    if (!gateW() || !gateG())
        return;
    CheckBox6->setChecked(false);
    m_commands.takeFormulas(FormulaSource::LastYear, FormulaRows::All);
    m_dm.Qxml01.first();
}

// Runs inside calculate, so a formula that stops while the form is renewed is shown to the
// operator.
void Tf_xml::Label30Click()
{
    if (!gateW() || !gateG())
        return;
    calculate([this] { m_commands.renewForm38(); });
}

// CheckBox7 is read at the moment of the click and decides how far the cleaning goes; its tooltip
// tells the operator what the tick does.
void Tf_xml::Label27Click()
{
    if (gateW())
        m_commands.cleanFormulas(CheckBox7->isChecked());
}

void Tf_xml::Label31Click()
{
    if (gateW())
        m_commands.cleanValues();
}

void Tf_xml::Label32Click()
{
    calculate([this] {
        // The file's own error is caught here, inside calculate, and shown as a dialog; other
        // exceptions pass on to calculate. On such an error the line with the number of positions
        // is not written.
        try {
            // A text that is not a number makes toInt return 0, so the import would then be asked
            // to start from 0 instead of 900.
            const int n = importPreviousYear(m_dm, m_accounts, crmPath(), Edit1->text().toInt(),
                                             [this](const QString& t) { status(t); });
            status(QStringLiteral("Превземени %1 позиции од %2").arg(n).arg(crmPath()));
        } catch (const CrmFileError& e) {
            ui::dialogs().error(e.text());
        }
    });
}

void Tf_xml::Label73Click()
{
    if (!gateW() || !gateG())
        return;
    CheckBox6->setChecked(false);
    // The flag true means notes 7-9 and false, in Label74Click, notes 10-20.
    calculate([this] { m_notes.takeRecommended(true); });
}

void Tf_xml::Label74Click()
{
    if (!gateW() || !gateG())
        return;
    CheckBox6->setChecked(false);
    calculate([this] { m_notes.takeRecommended(false); });
}

// The group form of DBText10DblClick, for the whole of Qdb1. It changes formulas only; the amounts
// follow when Button8Click recalculates them.
void Tf_xml::Label75Click()
{
    if (!gateW() || !gateG())
        return;
    CheckBox6->setChecked(false);
    data::eachRow(m_dm.Qdb1, [](data::Dataset& ds) {
        const QString recommended = data::F(ds, "formula3")->asString();
        // A V row without a recommendation keeps its own formula, and headings and sum lines are
        // skipped. The order of the tests matters: put runs last, so a row that fails an earlier
        // test is not touched, and only a row where put reports true is posted.
        if (data::F(ds, "vid")->asString() == u"V" && !recommended.isEmpty() && data::put(ds, "formula", recommended))
            ds.post();
    });
}

void Tf_xml::Label24Click(int form) { m_commands.gotoForm(QString::number(form)); }

// Uses the same replaceable clock as the tax returns, so tests can fix the date.
void Tf_xml::Label16Click() { m_commands.submissionDate(now()); }

// An empty message means there is nothing to tell the operator, and no dialog opens.
void Tf_xml::Label17Click()
{
    const QString message = m_commands.takeActivity();
    if (!message.isEmpty())
        ui::dialogs().message(message);
}

void Tf_xml::Label34Click() { m_commands.takeRevenue(m_accounts.formSet()); }

void Tf_xml::Label9Click() { m_commands.takeEmployeeFigures(m_accounts.formSet()); }

// The link is made from the client's code and name and the year of the session, read at the click.
// Until the module has set showDocuments, the click does nothing.
void Tf_xml::Image8Click()
{
    const data::Session s = m_dm.session();
    if (showDocuments)
        showDocuments(annualAccountsLink(s.kcg(), data::text(m_clients.Qclients, "cl_ime"), s.godina));
}

} // namespace kovra::statutory
