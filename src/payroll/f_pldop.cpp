/*
 * Shows a month's additional calculation as a grid with one row per employee and twelve pairs of
 * hours and amount, under editors that define each pair. The widgets edit datasets shared through
 * Dm2Payroll, which also does the calculating; leaving the grid applies the rows, and closing the
 * window posts, applies and tidies them before returning to the same employee. The search box
 * moves to a row by code, or by name through a list of hits that can also add a row. Long
 * operations report back through showProgress.
 */
#include "payroll/f_pldop.h"

#include "core/errors.h"
#include "core/formats.h"
#include "data/fields.h"
#include "data/guard.h"
#include "payroll/dm2_payroll.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QMouseEvent>

#include <algorithm>

namespace kovra::payroll {

Tf_pldop* f_pldop = nullptr;

using data::F;
using data::hasRows;

namespace {

// cellStyle gives this background to the first pair of cells in rows whose ucinok is 1.
const QColor OutputBackground(255, 230, 151);   // 9955071
// Column widths of the grid; each hour column's definition editors stand
// above its pair of cells.
constexpr int CodeWidth = 36, NameWidth = 74, SurnameWidth = 86, PercentWidth = 32, HoursWidth = 32,
              AmountWidth = 58, IndicatorWidth = 20;
const QColor Maroon(128, 0, 0);

// Gives both the object names and the field names of the numbered columns, so name("opis", 3) is
// "opis3".
QString name(const char* stem, int i)
{
    return QLatin1String(stem) + QString::number(i);
}

// The columns with a percent editor, an alternative percent editor and an
// hours box (the captions of 0, 1, 2 and 9 are read only, Qplata4).
bool hasPercent(int i) { return i == 1 || (i >= 3 && i <= 8) || i == 10 || i == 11; }
// The two sets differ at columns 1 and 2: column 1 has percent editors but no hours box, column 2
// has the box but no percents. Columns 0 and 9 have neither.
bool hasFlag(int i) { return (i >= 2 && i <= 8) || i == 10 || i == 11; }

} // namespace

// Each hit takes 18 pixels and the title 23, up to 585. Three hits give 77 and 31 give 581, while
// 32 would need 599 and are cut to 585.
int Tf_pldop::hitGridHeight(int hits)
{
    return std::min(hits * 18 + 23, 585);
}

// The grid columns and the definition editors share the width constants, so a width changed in one
// place moves both and they stay lined up.
Tf_pldop::Tf_pldop(shell::Dm1Shell& shell, Dm2Payroll& dm2, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_dm2(dm2)
{
    setObjectName(QStringLiteral("f_pldop"));
    setCaption(QStringLiteral("Дополнителна пресметка"));

    Label1 = create<QLabel>("Label1", QStringLiteral("Посебни податоци за пресметка"));
    QFont heading = Label1->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    heading.setBold(true);
    Label1->setFont(heading);
    LabelClient = create<QLabel>("LabelClient");
    LabelClient->setFont(heading);
    auto text = [this](const char* id, data::DataSource* src, const char* field) {
        ui::DBText* t = create<ui::DBText>(id);
        t->setDataSource(src);
        t->setDataField(QLatin1String(field));
        t->setMinimumWidth(60);
        return t;
    };
    DBTextGodmes = text("DBTextGodmes", &m_dm2.DQplata1, "godmes");
    DBTextKroz = text("DBTextKroz", &m_dm2.DQplata1, "kroz");
    DBTextCasovi = text("DBTextCasovi", &m_dm2.DQpl_mpar, "casovi");
    DBTextIznos1 = text("DBTextIznos1", &m_dm2.DQplata5, "iznos1");
    LabelMinimalna = ui::asCommand(create<ui::ClickLabel>("LabelMinimalna"),
                                   QStringLiteral("Бруто со кое редовниот износ е минималниот"),
                                   [this] { MinimalnaClick(); });

    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setPlaceholderText(QStringLiteral("Код или име"));
    Edit1->setMaximumWidth(200);
    Button1 = create<QPushButton>("Button1", QStringLiteral(">"));
    Button1->setToolTip(QStringLiteral("Проценти и часови на колоните"));
    Button1->setMaximumWidth(30);
    Button2 = create<QPushButton>("Button2", QStringLiteral("Реализација"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Освежи ја целата пресметка"));
    LabelImport = ui::asCommand(create<ui::ClickLabel>("LabelImport", QStringLiteral("Plata casovi.xlsx")),
                                QStringLiteral("Увоз на часови од табелата"), [this] { ImportClick(); });

    // The column definitions, one column of editors per hour column.
    m_definitions = create<QWidget>("PanelDefinitions");
    auto* defs = new QGridLayout(m_definitions);
    // The left margin is the sum of everything before the first hour column, 20 + 36 + 74 + 86 +
    // 32 = 248 pixels. Each editor is 32 + 58 = 90 wide with no spacing, so the one for column 3
    // starts at 248 + 3 * 90 = 518, where that pair of cells starts while the grid is not
    // scrolled.
    defs->setContentsMargins(IndicatorWidth + CodeWidth + NameWidth + SurnameWidth + PercentWidth, 0, 0, 0);
    defs->setHorizontalSpacing(0);
    defs->setVerticalSpacing(1);
    defs->setAlignment(Qt::AlignLeft);
    // Row 0 holds the caption, rows 1 and 2 the two percents and row 3 the hours box. Columns
    // without a percent or a box get no widget, which is why the loops over these arrays test each
    // pointer.
    for (int i = 0; i < 12; ++i) {
        ui::DBEdit* opis = create<ui::DBEdit>(name("EditOpis", i).toLatin1().constData());
        opis->setDataSource(&m_dm2.DQplata4);
        opis->setDataField(name("opis", i));
        opis->setPostOnExit(true);
        opis->setFixedWidth(HoursWidth + AmountWidth);

        EditOpis[size_t(i)] = opis;
        defs->addWidget(opis, 0, i);
        if (hasPercent(i)) {
            for (int alt = 0; alt < 2; ++alt) {
                // The alternative percent's field name comes from ColumnDefs, as it does not
                // follow the stem and number pattern used for the first percent.
                const QString field = alt ? ColumnDefs::storedAltField(i) : name("proc", i);
                ui::DBEdit* e = create<ui::DBEdit>((QStringLiteral("Edit") + field).toLatin1().constData());
                e->setDataSource(&m_dm2.DQplata4);
                e->setDataField(field);
                e->setPostOnExit(true);
                e->setAlignment(Qt::AlignRight);
                e->setFixedWidth(HoursWidth + AmountWidth);
                e->setToolTip(alt ? QStringLiteral("Процент за единици со \"*\"") : QStringLiteral("Процент"));
                (alt ? EditProc3 : EditProc)[size_t(i)] = e;
                defs->addWidget(e, 1 + alt, i);
            }
        }
        if (hasFlag(i)) {
            ui::DBCheckBox* c = create<ui::DBCheckBox>(name("CheckCas", i).toLatin1().constData(), QStringLiteral("ч"));
            c->setDataSource(&m_dm2.DQplata4);
            c->setDataField(name("cas", i));
            c->setToolTip(QStringLiteral("Часовите се бројат во вкупните часови"));
            CheckCas[size_t(i)] = c;
            defs->addWidget(c, 3, i);
        }
    }

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_dm2.DQplata5);
    const QString hoursMask = QStringLiteral("0"), amountMask = QStringLiteral("#,##0");
    DBGrid1->addColumn(QStringLiteral("sifra"), QStringLiteral("Код"), CodeWidth);
    DBGrid1->addColumn(QStringLiteral("ime"), QStringLiteral("Име"), NameWidth).setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("prezime"), QStringLiteral("Презиме"), SurnameWidth).setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("procent"), QStringLiteral("%"), PercentWidth).setFormat(hoursMask);
    // The order of these calls fixes the column numbers that cellStyle and DBGrid1DblClick compare
    // with. Four columns come first, so pair i takes columns 4 + 2i and 5 + 2i: cas3 is column 10
    // and izn3 column 11. A column inserted before or among them needs the Col constants changed
    // too.
    for (int i = 0; i < 12; ++i) {
        DBGrid1->addColumn(name("cas", i), QStringLiteral("час"), HoursWidth).setFormat(hoursMask);
        DBGrid1->addColumn(name("izn", i), QStringLiteral("Износ"), AmountWidth).setFormat(amountMask);
    }
    DBGrid1->addColumn(QStringLiteral("brpri"), QStringLiteral("3.30"), 30);
    DBGrid1->addColumn(QStringLiteral("vkupcas"), QStringLiteral("Вк.ч."), 44).setReadOnly(true).setFormat(hoursMask);
    DBGrid1->addColumn(QStringLiteral("ostcas"), QStringLiteral("ост."), 40).setReadOnly(true).setFormat(hoursMask);
    DBGrid1->addColumn(QStringLiteral("vkupiznos"), QStringLiteral("Вк.износ"), 70).setReadOnly(true).setFormat(amountMask);
    // Only colours that cellStyle has set are copied, so the grid's own colours remain in the
    // other cells.
    DBGrid1->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        const ui::CellStyle c = cellStyle(row, col);
        if (c.background.isValid())
            s.background = c.background;
        if (c.foreground.isValid())
            s.foreground = c.foreground;
    };
    DBGrid1->onDblClick = [this] { DBGrid1DblClick(); };
    // Leaving the grid already applies the rows, so other controls of the window do not have to
    // wait for FormClose to do it.
    DBGrid1->onExit = [this] { ui::guard([this] { m_dm2.applyPlata5(); }); };

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_dm2.DQbaraj);
    DBGrid2->setReadOnly(true);
    DBGrid2->addColumns({{"sifra", "Шифра", 50}, {"ime", "Име", 120}, {"prezime", "Презиме", 140},
                         {"mbroj", "Матичен број", 110}});
    DBGrid2->hide();
    // A click on a title closes the list without picking anyone.
    DBGrid2->onTitleClick = [this](int) { DBGrid2->hide(); };
    // The release must be over a real cell, so a click in the empty space below the hits picks
    // nobody. With Shift held the list stays open and nothing is picked.
    DBGrid2->onMouseUp = [this](QMouseEvent* e) {
        if (DBGrid2->indexAt(e->position().toPoint()).isValid() && !(e->modifiers() & Qt::ShiftModifier))
            DBGrid2CellClick();
    };

    StatusBar1 = create<QStatusBar>("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);

    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onExit(Edit1, [this] { Edit1Exit(); });
    // LabelMinimalna is not bound to a field, so it must be refreshed by hand both when the
    // month's parameters are reloaded and when their current row changes.
    connect(&m_dm2.DQpl_mpar, &data::DataSource::rowsReset, this, [this] { showHeader(); });
    connect(&m_dm2.DQpl_mpar, &data::DataSource::currentChanged, this, [this] { showHeader(); });

    ui::Box form = ui::Box::vertical(this);
    form.row().add(LabelClient).spacing(16).add(Label1).stretch();
    form.row()
        .labelled(QStringLiteral("Месец"), DBTextGodmes)
        .labelled(QStringLiteral("Рок"), DBTextKroz)
        .labelled(QStringLiteral("Часови"), DBTextCasovi)
        .labelled(QStringLiteral("Минимална"), LabelMinimalna)
        .labelled(QStringLiteral("Дополни 1 до"), DBTextIznos1)
        .stretch();
    form.row().add(Edit1).add(Button1).add(Button2).add(Button3).stretch().add(LabelImport);
    form.add(m_definitions);
    form.add(DBGrid1, 1);
    form.add(StatusBar1);
    // Percents and hours boxes start hidden and Button1 shows them; the captions in EditOpis stay
    // visible as the headings of the pairs.
    for (auto* w : EditProc)
        if (w)
            w->hide();
    for (auto* w : EditProc3)
        if (w)
            w->hide();
    for (auto* w : CheckCas)
        if (w)
            w->hide();
    resize(1300, 640);
}

// Only the first pair of cells is ever coloured; the other columns return an empty style at once.
ui::CellStyle Tf_pldop::cellStyle(int row, int col) const
{
    ui::CellStyle s;
    if (col != ColCas0 && col != ColIzn0)
        return s;
    if (DBGrid1->valueAt(row, QStringLiteral("ucinok")).toInt() == 1)
        s.background = OutputBackground;
    if (col == ColIzn0 && hasRows(m_dm2.Qpl_mpar)) {
        const Currency izn0 = Currency::fromString(DBGrid1->valueAt(row, QStringLiteral("izn0")).toString());
        const Currency cas0 = Currency::fromString(DBGrid1->valueAt(row, QStringLiteral("cas0")).toString());
        const Currency mincas = F(m_dm2.Qpl_mpar, "mincas")->asCurrency();
        // The product is rounded once, after the exact multiplication. With cas0 of 176 and mincas
        // of 100 the minimum is 17,600: an izn0 of 17,000 is drawn maroon and 17,600 is not.
        // Amounts below 1 are left out, so an empty or zero cell is not marked.
        const Currency minimum = rounded(Exact(cas0) * Exact(mincas));
        if (izn0 >= Currency::fromUnits(1) && izn0 < minimum)
            s.foreground = Maroon;
    }
    return s;
}

void Tf_pldop::FormShow()
{
    data::Query& defs = m_dm2.Qplata4;
    if (!defs.isActive())
        defs.open();
    if (defs.isEmpty()) {
        // The tenant's definitions; an operator who may not write them works
        // with the defaults.
        defs.append();
        // After an aborted append there is nothing to post. A refused post is cancelled so that
        // the unsaved row does not stay open in the dataset; other exceptions are passed on.
        try {
            if (!defs.lastOperationAborted())
                defs.post();
        } catch (const data::Refused&) {
            defs.cancel();
        }
    }
    // Without a current payroll month these datasets stay closed, so the handlers that use them
    // test for rows or an active dataset first.
    for (data::Query* q : {&m_dm2.Qpl_mpar, &m_dm2.Qplata5, &m_dm2.Qplata2})
        if (!q->isActive() && hasRows(m_dm2.Qplata1))
            q->open();
    m_dm2.plata5Status = [this](const QString& t) { showStatus(t); };
    // The import link appears only if the workbook is there when the window is shown; ImportClick
    // tests again because the file can go away in the meantime.
    LabelImport->setVisible(QFileInfo::exists(Dm2Payroll::hoursWorkbook()));
    showHeader();
    translate();
    // Captions longer than their column show their beginning.
    for (ui::DBEdit* e : EditOpis)
        e->setCursorPosition(0);
}

// The key of the current row is read first, because the steps that follow may move the current row
// or reload the data, and it is then used to return both Qplata2 and Qplata5 to that employee. An
// open edit is posted before applyPlata5 so that the last typed value is part of what is applied.
void Tf_pldop::FormClose()
{
    DBGrid2->hide();
    data::Query& rows = m_dm2.Qplata5;
    const QString vrska2 = hasRows(rows) ? F(rows, "vrska2")->asString() : QString();
    ui::guard([&] {
        if (data::editing(rows))
            rows.post();
        m_dm2.applyPlata5();
        m_dm2.SrediPlata52([this](int done, int of) { showProgress(QStringLiteral("Плати"), done, of); });
    });
    StatusBar1->clearMessage();
    // An empty grid has no key, so there is no row to return to.
    if (vrska2.isEmpty())
        return;
    if (m_dm2.Qplata2.isActive())
        m_dm2.Qplata2.locate(QStringLiteral("vrska2"), vrska2);
    if (rows.isActive())
        rows.locate(QStringLiteral("vrska2"), vrska2);
}

// Without a row of month parameters the minimum is shown as 0 instead of keeping the previous
// month's figure.
void Tf_pldop::showHeader()
{
    LabelClient->setText(m_shell.scope().clientName);
    const data::Dataset& m = m_dm2.Qpl_mpar;
    LabelMinimalna->setText(core::formatFloat(QStringLiteral("#,##0"), hasRows(m) ? F(m, "minimalna")->asCurrency()
                                                                                  : Currency()));
}

void Tf_pldop::showStatus(const QString& text)
{
    StatusBar1->showMessage(text, 8000);
}

// Events are processed on every 25th step only, which paints the text without slowing the loop
// much. User input is excluded so that the rows cannot be edited or another command started while
// the operation runs.
void Tf_pldop::showProgress(const QString& what, int done, int of)
{
    StatusBar1->showMessage(QStringLiteral("%1: %2 од %3").arg(what).arg(done).arg(of));
    if (done % 25 == 0)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The result has two lines, the month and then the employee. The line break is added even when a
// row is missing, so the employee is looked for on the second line in every case.
QString Tf_pldop::helpLocation() const
{
    QString where = QStringLiteral("Plati Dopolnitelni: ");
    if (hasRows(m_dm2.Qplata1))
        where += F(m_dm2.Qplata1, "godmes")->asString() + u' ' + F(m_dm2.Qplata1, "kroz")->asString();
    where += u'\n';
    const data::Dataset& r = m_dm2.Qplata5;
    if (hasRows(r))
        where += F(r, "sifra")->asString() + u' ' + F(r, "ime")->asString() + u' ' + F(r, "prezime")->asString();
    return where;
}

// isHidden tells whether the editor itself was hidden, whereas isVisible would also be false while
// the whole window is not on screen. Column 1 stands for all of them because it has a percent
// editor and they are switched together.
bool Tf_pldop::definitionsShown() const
{
    return EditProc[1] && !EditProc[1]->isHidden();
}

void Tf_pldop::Button1Click()
{
    const bool show = !definitionsShown();
    for (auto* w : EditProc)
        if (w)
            w->setVisible(show);
    for (auto* w : EditProc3)
        if (w)
            w->setVisible(show);
    for (auto* w : CheckCas)
        if (w)
            w->setVisible(show);
}

// Acts only on a row whose ucinok is 1, the rows cellStyle marks, and only once openEntries has
// been set; otherwise the click does nothing.
void Tf_pldop::Button2Click()
{
    const data::Dataset& r = m_dm2.Qplata5;
    if (!hasRows(r) || F(r, "ucinok")->asInteger() != 1 || !openEntries)
        return;
    openEntries();
}

void Tf_pldop::Button3Click()
{
    m_dm2.refreshAll([this](int done, int of) { showProgress(QStringLiteral("Освежување"), done, of); });
    StatusBar1->showMessage(QStringLiteral("Пресметката е освежена"), 5000);
}

// Only a double click in the "ост." column calls regularFromRest; elsewhere it has no effect.
void Tf_pldop::DBGrid1DblClick()
{
    if (DBGrid1->selectedColumn() == ColOstcas)
        m_dm2.regularFromRest();
}

// Looking for the employee first keeps a second row from being added for someone already in the
// grid. A new row is posted with the code alone; if the append is aborted, no field is touched and
// focus stays put.
void Tf_pldop::toCurrentOf(int sifra)
{
    data::Query& rows = m_dm2.Qplata5;
    if (!rows.locate(QStringLiteral("sifra"), sifra)) {
        rows.append();
        if (rows.lastOperationAborted())
            return;
        F(rows, "sifra")->setAsInteger(sifra);
        rows.post();
    }
    DBGrid1->setFocus();
}

// Any digit among the first eight characters makes the text a code, and the other characters are
// dropped: "12a3" looks for 123. Eight digits at most also keep the number within an int. A code
// that is not in the grid changes nothing and adds no row, unlike a name picked from the hits.
void Tf_pldop::Edit1Exit()
{
    const QString text = Edit1->text();
    QString digits;
    for (QChar c : text.left(8))
        if (c.isDigit())
            digits += c;
    if (!digits.isEmpty()) {
        if (m_dm2.Qplata5.isActive())
            m_dm2.Qplata5.locate(QStringLiteral("sifra"), digits.toInt());
        return;
    }
    // Leaving the box blank does nothing, so tabbing through it starts no search.
    if (text.trimmed().isEmpty())
        return;
    m_dm2.barajime(text, 1);
    if (m_dm2.Qbaraj.isEmpty()) {
        DBGrid2->hide();
        ui::dialogs().message(QStringLiteral("Нема избор ! "));
        return;
    }
    // The list of hits is not in the layout; it is placed by hand 20 pixels inside the main grid
    // and raised above it, with its height fitted to the number of hits.
    DBGrid2->setGeometry(DBGrid1->x() + 20, DBGrid1->y() + 20, 460, hitGridHeight(m_dm2.Qbaraj.recordCount()));
    DBGrid2->show();
    DBGrid2->raise();
}

// The list closes even when nothing can be picked. A row may be added only to an open dataset,
// hence the test before toCurrentOf.
void Tf_pldop::DBGrid2CellClick()
{
    DBGrid2->hide();
    const data::Dataset& hits = m_dm2.Qbaraj;
    if (!hasRows(hits) || !m_dm2.Qplata5.isActive())
        return;
    toCurrentOf(F(hits, "sifra")->asInteger());
}

// NotRun leaves the status bar as it was, so no result is reported for a search that did not take
// place.
void Tf_pldop::MinimalnaClick()
{
    switch (m_dm2.minimumSearch()) {
    case Dm2Payroll::MinimumSearch::Reached:
        StatusBar1->showMessage(QStringLiteral("Редовниот износ е минималниот"), 8000);
        break;
    case Dm2Payroll::MinimumSearch::NotReached:
        StatusBar1->showMessage(QStringLiteral("Минималниот износ не може точно да се постигне до максималната плата"),
                                8000);
        break;
    case Dm2Payroll::MinimumSearch::NotRun:
        break;
    }
}

void Tf_pldop::ImportClick()
{
    // The permission is tested before the file, as the import changes many rows at once.
    if (!m_shell.wholeDocument()) {
        showStatus(QStringLiteral("Потребна е дозвола за манипулација со цел документ"));
        return;
    }
    const QString path = Dm2Payroll::hoursWorkbook();
    if (!QFileInfo::exists(path)) {
        ui::dialogs().message(QStringLiteral("Датотеката не постои: %1").arg(path));
        return;
    }
    // Both counters are shifted for the display: a call with done 0 of 40 shows row 3 of 42, and
    // one with done 39 shows 42 of 42. showProgress sees the shifted number, so events are
    // processed at done 22, 47 and so on.
    const int rows = m_dm2.importHours(path, [this](int done, int of) { showProgress(QStringLiteral("Ред"), done + 3, of + 2); });
    StatusBar1->showMessage(QStringLiteral("Увезени редови: %1").arg(rows), 8000);
}

} // namespace kovra::payroll
