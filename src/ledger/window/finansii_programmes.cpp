// The ledger window's programme panel: the registers of programmes and
// subprogrammes with their edit switches, and the eight programme reports.

#include "data/fields.h"
#include "ledger/dm1_ledger.h"
#include "ledger/reports/reps.h"
#include "ledger/window/finansii.h"
#include "report/dataset_source.h"
#include "ui/layout.h"

#include <QMouseEvent>

namespace kovra::ledger {

namespace {

// Runs the programme panel: two register grids, a label above each that switches editing, and
// eight report buttons. Each grid is either folded to a strip of 22 pixels or unfolded to 156,
// where it lies over the buttons below it. The flags javpedit and javppedit decide whether a click
// on a grid folds it or leaves it open for editing. The reports take their codes from the current
// rows of the two registers, so the row chosen in a grid also sets what is printed.
constexpr int Folded = 22;
constexpr int Unfolded = 156;

// Drags its panel by the background.
class PanelDrag : public QObject {
public:
    // The panel is passed as QObject parent, so Qt deletes the filter together with it, and the
    // caller need not keep the pointer.
    explicit PanelDrag(QWidget* panel) : QObject(panel), m_panel(panel) { panel->installEventFilter(this); }

    // A press stores the grabbed point and starts the drag, and later moves follow it until the
    // release. Press and drag moves are consumed; the release is passed on to the panel.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress) {
            m_grab = static_cast<QMouseEvent*>(e)->position().toPoint();
            m_dragging = true;
            return true;
        }
        if (e->type() == QEvent::MouseMove && m_dragging) {
            // Keeps the grabbed point under the cursor. With the panel at (300, 60), grabbed at
            // (10, 5) and the cursor now at (30, 5) inside it, the parent position is (330, 65),
            // and the panel moves to (320, 60).
            const QPoint to = m_panel->mapToParent(static_cast<QMouseEvent*>(e)->position().toPoint()) - m_grab;
            m_panel->move(to);
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease)
            m_dragging = false;
        return false;
    }

private:
    QWidget* m_panel;
    QPoint m_grab;
    bool m_dragging = false;
};

} // namespace

void Tf_finansii::buildProgrammeControls(QWidget* strip)
{
    Dm1Ledger& led = m_dm->ledgerPart();
    ButtonProgrammes = create<QPushButton>("ButtonProgrammes", QStringLiteral("Програми..."));
    ButtonProgrammes->setFlat(true);
    ui::onClick(ButtonProgrammes, [this] {
        // The registers are opened before the panel appears, each time it is about to be shown.
        // Hiding it closes nothing here.
        if (Panel2->isHidden())
            m_dm->ledgerPart().openProgrammes();
        Panel2->setVisible(Panel2->isHidden());
        Panel2->raise();
    });
    static_cast<ui::FlowLayout*>(strip->layout())->addWidget(ButtonProgrammes);

    Panel2 = create<QFrame>("Panel2");
    Panel2->setFrameShape(QFrame::Panel);
    Panel2->setFrameShadow(QFrame::Raised);
    Panel2->setAutoFillBackground(true);
    Panel2->setGeometry(300, 60, 560, 104);
    Panel2->hide();
    new PanelDrag(Panel2);

    auto label = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), Panel2);
        b->setObjectName(QLatin1String(name));
        b->setFlat(true);
        b->setStyleSheet(QStringLiteral("color: maroon"));
        return b;
    };
    Label17 = label("Label17", "Програми");
    Label18 = label("Label18", "Подпрограми");
    Label17->setGeometry(4, 2, 270, 20);
    Label18->setGeometry(282, 2, 270, 20);
    ui::onClick(Label17, [this] { Label17Click(); });
    ui::onClick(Label18, [this] { Label18Click(); });

    auto grid = [this](const char* name, data::DataSource* src, const char* code, const char* nameField) {
        auto* g = new ui::DBGrid(Panel2);
        g->setObjectName(QLatin1String(name));
        g->setDataSource(src);
        g->addColumns({{code, "Код", 40}, {nameField, "Име", 200}});
        // Read-only until switchEditMode lifts it.
        g->setReadOnly(true);
        return g;
    };
    DBGrid11 = grid("DBGrid11", &led.DQjavprog, "jgr", "opisprog");
    DBGrid12 = grid("DBGrid12", &led.DQjavpprog, "jpgr", "opispodprog");
    // The folded grid ends at 24 + 22 = 46, just above the first button row at 50. Unfolded it
    // reaches 180 and covers both rows.
    DBGrid11->setGeometry(4, 24, 270, Folded);
    DBGrid12->setGeometry(282, 24, 270, Folded);
    DBGrid11->onCellClick = [this](int) { ui::guard([this] { DBGrid11CellClick(); }); };
    DBGrid12->onCellClick = [this](int) { ui::guard([this] { DBGrid12CellClick(); }); };

    struct Def {
        // Points to the window's own button member, so the loop below can store each new button in
        // it.
        QPushButton** button;
        const char* name;
        const char* text;
        ProgrammeReportKind kind;
        int x;
        int y;
    };
    const Def defs[] = {
        {&Button15, "Button15", "Аналитички", ProgrammeReportKind::ProgrammeLines, 4, 50},
        {&Button16, "Button16", "Кумулатив по конта", ProgrammeReportKind::ProgrammeAccounts, 140, 50},
        {&Button17, "Button17", "Кумулатив синтетики", ProgrammeReportKind::ProgrammeSynthetic, 4, 76},
        {&Button18, "Button18", "Кумулатив програми", ProgrammeReportKind::AllProgrammes, 140, 76},
        {&Button19, "Button19", "Аналитички", ProgrammeReportKind::SubprogrammeLines, 282, 50},
        {&Button20, "Button20", "Кумулатив по конта", ProgrammeReportKind::SubprogrammeAccounts, 418, 50},
        {&Button21, "Button21", "Кумулатив синтетики", ProgrammeReportKind::SubprogrammeSynthetic, 282, 76},
        {&Button22, "Button22", "Кумулатив потпрограми", ProgrammeReportKind::AllSubprogrammes, 418, 76},
    };
    for (const Def& d : defs) {
        auto* b = new QPushButton(QString::fromUtf8(d.text), Panel2);
        b->setObjectName(QLatin1String(d.name));
        b->setGeometry(d.x, d.y, 134, 24);
        *d.button = b;
        // Copied out because the table is local to this method, while the click handler lives as
        // long as the button.
        const ProgrammeReportKind kind = d.kind;
        ui::onClick(b, [this, kind] { programmeReport(kind); });
        // Picks the left half: the programme buttons stand at 4 and 140, the subprogramme buttons
        // at 282 and 418. Moving a button across 282 changes whether it outlines its inputs.
        if (d.x < 282)
            ui::onHover(b, [this] { outlineInputs({DBGrid11, ME1, ME2}); });
    }
    // The buttons were created after the grids and would lie on top of them, so the grids are
    // raised once all the buttons exist.
    for (ui::DBGrid* g : {DBGrid11, DBGrid12})
        g->raise();
}

// The bool means unfolded rather than edited: the cell clicks also pass it to open a grid only for
// choosing a row.
void Tf_finansii::foldGrid(ui::DBGrid* grid, bool editing)
{
    grid->resize(grid->width(), editing ? Unfolded : Folded);
    if (editing)
        grid->raise();
}

// Flag is a reference to javpedit or javppedit and is flipped first, since every later step
// follows the new value. From false the grid becomes writable, 156 high, focused and its label
// green; the next click makes it read-only, 22 high and the label maroon.
void Tf_finansii::switchEditMode(ui::DBGrid* grid, QPushButton* label, bool& flag)
{
    flag = !flag;
    grid->setReadOnly(!flag);
    foldGrid(grid, flag);
    if (flag)
        grid->setFocus();
    label->setStyleSheet(flag ? QStringLiteral("color: green") : QStringLiteral("color: maroon"));
}

void Tf_finansii::Label17Click() { switchEditMode(DBGrid11, Label17, javpedit); }

void Tf_finansii::Label18Click() { switchEditMode(DBGrid12, Label18, javppedit); }

void Tf_finansii::DBGrid11CellClick()
{
    // While editing, a click must only choose a cell, so the grid stays open. Otherwise a height
    // of 22 unfolds it and 156 folds it again.
    if (!javpedit)
        foldGrid(DBGrid11, DBGrid11->height() <= Folded);
}

void Tf_finansii::DBGrid12CellClick()
{
    // This grid has its own flag, so one register can be edited while the other still folds on a
    // click.
    if (!javppedit)
        foldGrid(DBGrid12, DBGrid12->height() <= Folded);
}

void Tf_finansii::programmeReport(ProgrammeReportKind kind)
{
    // datavomemo runs before the period members are read below, and a false result ends the
    // command with no report opened.
    if (!m_reports || !datavomemo())
        return;
    Dm1Ledger& led = m_dm->ledgerPart();
    // The panel may not have been opened yet, and the codes below need active registers.
    if (!led.Qjavprog.isActive())
        led.openProgrammes();
    // An empty register gives an empty code instead of a read from a missing row.
    auto code = [](const data::Query& q, const char* field) {
        return data::hasRows(q) ? data::F(q, field)->asString() : QString();
    };
    const data::Session s = m_dm->ledgerSession();
    const ProgrammeReport r = m_reports->openProgrammeReport(kind, s, {i_godina, i_oddata, i_dodata, i_kcg},
                                                             code(led.Qjavprog, "jgr"), code(led.Qjavpprog, "jpgr"));
    report::Report rep(Tf_reps::loadLayout(r.layout));
    // The dataset is bound under its own object name, so renaming the object would break the
    // layouts that refer to it. Both registers are bound as well, whatever the report kind.
    report::bindDataset(rep, r.dataset->objectName(), *r.dataset);
    report::bindDataset(rep, QStringLiteral("Qjavprog"), led.Qjavprog);
    report::bindDataset(rep, QStringLiteral("Qjavpprog"), led.Qjavpprog);
    m_reps->prepare(rep, r.layout, reportTitle(s));
    m_reps->showPreview(rep.prepare(), r.layout);
}

} // namespace kovra::ledger
