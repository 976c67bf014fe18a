/*
 * Checks the two rule sets that fit the main program to an operator and a client: which module
 * buttons appear and where, and which controls inside the module windows are shown or enabled.
 * Both take the same input, an OperatorRights built from column names and a ClientFlag function,
 * which the small helpers make from plain lists. The button tests compare the computed layout
 * alone, without a window. The adaptation tests build bare windows with the expected object names,
 * run applyAdaptation over them and then look at the widgets.
 */
#include "shell/glaven_adapt.h"
#include "shell/glaven_buttons.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace kovra;
using namespace kovra::shell;

namespace {

// Each named column gets the value 1 and the others are simply absent, so an empty list stands for
// an operator without rights.
OperatorRights rights(std::initializer_list<const char*> columns)
{
    QHash<QString, int> values;
    for (const char* c : columns)
        values.insert(QLatin1String(c), 1);
    return OperatorRights(values);
}

ClientFlag flags(std::initializer_list<const char*> columns)
{
    QStringList on;
    for (const char* c : columns)
        on << QLatin1String(c);
    // The list is captured by value because the returned function outlives this call.
    return [on](const QString& column) { return on.contains(column) ? 1 : 0; };
}

// Passing every name from the rules means that in LayoutCases a button can be missing only because
// of rights or flags, not because its module is not built.
QSet<QString> allButtons()
{
    QSet<QString> names;
    for (const ModuleButtonRule& r : moduleButtonRules())
        names.insert(r.name);
    return names;
}

// Keeps the order of the layout, so comparing with a list checks the sequence of the buttons as
// well as which ones are there.
QStringList names(const ButtonLayout& l)
{
    QStringList out;
    for (const ButtonPlacement& p : l.buttons)
        out << p.name;
    return out;
}

} // namespace

// Rows start at 85 and are 43 apart: three rows end at 85 + 2 * 43 = 171, eleven at 85 + 10 * 43 =
// 515. The last case lists twelve buttons for its eleven rows because b_kadro2 shares the row of
// b_kadro, as the HR case shows with both at 128. Up to three rows keep the height at 580; with
// the last top at 515 it grows to 638.
TEST(MainWindowButtons, LayoutCases)
{
    struct Case {
        const char* what;
        OperatorRights r;
        ClientFlag c;
        QStringList shown;
        int lastTop;
        int height;
    };
    const Case cases[] = {
        {"no rights: only Лон, minimum height", rights({}), flags({}), {QStringLiteral("b_lon")}, 85, 580},
        {"r03 only: E-PDD and MPIN", rights({"r03"}), flags({}),
         {QStringLiteral("B_plati"), QStringLiteral("B_platin"), QStringLiteral("b_lon")}, 171, 580},
        {"f03 only: MPIN without E-PDD", rights({"f03"}), flags({}), {QStringLiteral("B_plati"), QStringLiteral("b_lon")},
         128, 580},
        {"production needs the client flag", rights({"f06"}), flags({}), {QStringLiteral("b_lon")}, 85, 580},
        {"production with the flag", rights({"f06"}), flags({"rnal"}),
         {QStringLiteral("B_proizv"), QStringLiteral("b_lon")}, 128, 580},
        {"HR: K2 beside Кадровска", rights({"r07"}), flags({}),
         {QStringLiteral("b_lon"), QStringLiteral("b_kadro"), QStringLiteral("b_kadro2")}, 128, 580},
        {"paper mill by the client alone", rights({}), flags({"pmill"}),
         {QStringLiteral("b_lon"), QStringLiteral("b_paper")}, 128, 580},
        {"eleven rows: last at 515, height 638",
         rights({"f01", "f02", "f03", "r03", "f04", "f05", "f07", "f08", "tr1", "f13"}), flags({}),
         {QStringLiteral("B_finansii"), QStringLiteral("B_materijalno"), QStringLiteral("B_plati"),
          QStringLiteral("B_platin"), QStringLiteral("B_osnovni"), QStringLiteral("B_blagajna"), QStringLiteral("b_lon"),
          QStringLiteral("b_kadro"), QStringLiteral("b_kadro2"), QStringLiteral("b_arhiva"),
          QStringLiteral("b_transport"), QStringLiteral("b_kvif")},
         515, 638},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ButtonLayout l = layoutModuleButtons(c.r, c.c, allButtons());
        EXPECT_EQ(names(l), c.shown);
        // back() needs at least one button; b_lon is expected in every case, even with no rights
        // at all.
        EXPECT_EQ(l.buttons.back().top, c.lastTop);
        EXPECT_EQ(l.windowHeight, c.height);
    }
}

TEST(MainWindowButtons, OnlyBuiltModulesTakePart)
{
    // Only one name is given as built, so even b_lon, which needs no right, stays out. The
    // remaining button moves up to the first row at 85 and leaves no gap for the absent ones.
    const ButtonLayout l = layoutModuleButtons(rights({"f01", "f02"}), flags({}), {QStringLiteral("B_materijalno")});
    ASSERT_EQ(names(l), QStringList{QStringLiteral("B_materijalno")});
    EXPECT_EQ(l.buttons[0].top, 85);
}

namespace {

// Stand-ins for module windows with the controls the rules name.
struct Windows {
    ui::Form finansii, vi, paper;
    ui::DBGrid* grid3;
    QTabWidget* pg1;
    QTabWidget* paperTabs;
    QWidget* malop;
    QPushButton* button1;
    QLabel *label452, *label456, *dbgrid1;

    Windows()
    {
        // The rules find a window by its object name, so these names must match those in the
        // rules; a form named f_other is left untouched in the last test.
        finansii.setObjectName(QStringLiteral("f_finansii"));
        vi.setObjectName(QStringLiteral("f_vi"));
        paper.setObjectName(QStringLiteral("f_paper"));
        grid3 = finansii.create<ui::DBGrid>("DBGrid3");
        for (int i = 0; i < 22; ++i)
            grid3->addColumn(QStringLiteral("c%1").arg(i));
        button1 = finansii.create<QPushButton>("Button1");
        // A plain label is enough under the name DBGrid1, since the cases only ask whether it is
        // hidden.
        dbgrid1 = finansii.create<QLabel>("DBGrid1");
        pg1 = vi.create<QTabWidget>("PG1");
        // addTab makes the tab widget the owner of each page, so the pages need no delete.
        for (int i = 0; i < 12; ++i)
            pg1->addTab(new QWidget, QString::number(i + 1));
        malop = new QWidget;
        malop->setObjectName(QStringLiteral("t_malop"));
        // Added after the twelve numbered pages, so it has index 12, which the retail cases check.
        // Another page put before it would shift that index.
        pg1->addTab(malop, QStringLiteral("Мало"));
        label452 = vi.create<QLabel>("Label452");
        label456 = vi.create<QLabel>("Label456");
        paperTabs = paper.create<QTabWidget>("PageControl1");
        for (int i = 0; i < 5; ++i)
            paperTabs->addTab(new QWidget, QString::number(i + 1));
    }
    // The pointers lead to members of this object, so the list must not be used after it is gone.
    QList<QWidget*> list() { return {&finansii, &vi, &paper}; }
};

} // namespace

TEST(ModuleAdaptation, RuleCases)
{
    struct Case {
        const char* what;
        OperatorRights r;
        ClientFlag c;
        // Both numbers have to match for the customer control: 2071 with client 2 shows Label452,
        // 2071 with client 3 leaves it hidden. The other cases keep 0 and 0.
        int knig = 0, client = 0;
        std::function<void(Windows&)> check;
    };
    const Case cases[] = {
        {"finance right shows the lines and enables the buttons", rights({"f01"}), flags({}), 0, 0,
         [](Windows& w) {
             // The windows are never shown, so isVisible() would be false for every control;
             // isHidden() tells whether the control itself was hidden.
             EXPECT_FALSE(w.grid3->isHidden());
             EXPECT_TRUE(w.button1->isEnabled());
         }},
        {"view-only finance hides the lines", rights({"r01"}), flags({}), 0, 0,
         [](Windows& w) {
             EXPECT_TRUE(w.grid3->isHidden());
             EXPECT_FALSE(w.button1->isEnabled());
         }},
        {"public sector shows columns 6 and 7", rights({"f01"}), flags({"f_javni"}), 0, 0,
         [](Windows& w) {
             // The case names count columns and tabs from one, the code from zero: columns 6 and 7
             // are indexes 5 and 6, column 12 is index 11.
             EXPECT_TRUE(w.grid3->column(5).visible);
             EXPECT_TRUE(w.grid3->column(6).visible);
             EXPECT_FALSE(w.grid3->column(11).visible);
         }},
        {"open items show column 12", rights({"f01"}), flags({"f_otvoreni"}), 0, 0,
         [](Windows& w) {
             EXPECT_FALSE(w.grid3->column(5).visible);
             EXPECT_TRUE(w.grid3->column(11).visible);
         }},
        {"subgroups need groups too", rights({"f01"}), flags({"f_podgr"}), 0, 0,
         [](Windows& w) { EXPECT_TRUE(w.dbgrid1->isHidden()); }},
        {"subgroups with groups", rights({"f01"}), flags({"f_podgr", "f_grupi"}), 0, 0,
         [](Windows& w) { EXPECT_FALSE(w.dbgrid1->isHidden()); }},
        {"sales person without f02: no tab 1 and 4, no tab 2", rights({"r10"}), flags({}), 0, 0,
         [](Windows& w) {
             EXPECT_FALSE(w.pg1->isTabVisible(0));
             EXPECT_FALSE(w.pg1->isTabVisible(3));
             // Index 1 is the tab that r02 brings back in the next case, while index 0 stays
             // hidden there for want of f02.
             EXPECT_FALSE(w.pg1->isTabVisible(1));
             EXPECT_FALSE(w.pg1->isTabVisible(5));
         }},
        {"sales person with r02 sees tab 2", rights({"r10", "r02"}), flags({}), 0, 0,
         [](Windows& w) {
             EXPECT_FALSE(w.pg1->isTabVisible(0));
             EXPECT_TRUE(w.pg1->isTabVisible(1));
         }},
        {"tabs 8 and 9 always hidden; retail tab by flag", rights({"f02"}), flags({"fl1"}), 0, 0,
         [](Windows& w) {
             EXPECT_TRUE(w.pg1->isTabVisible(0));
             EXPECT_FALSE(w.pg1->isTabVisible(7));
             EXPECT_FALSE(w.pg1->isTabVisible(8));
             EXPECT_TRUE(w.pg1->isTabVisible(12));
         }},
        {"retail tab hidden without the flag", rights({"f02"}), flags({}), 0, 0,
         [](Windows& w) { EXPECT_FALSE(w.pg1->isTabVisible(12)); }},
        {"retail-only operator sees only the seventh tab", rights({"r02", "r10", "r12", "bezzaliha", "f_mag1"}),
         flags({}), 0, 0,
         [](Windows& w) {
             for (int i = 0; i < w.pg1->count(); ++i)
                 EXPECT_EQ(w.pg1->isTabVisible(i), i == 6) << i;
             // The seventh tab must also be the current one, as the page that was current at
             // first, index 0, is now hidden.
             EXPECT_EQ(w.pg1->currentIndex(), 6);
         }},
        {"customer control for its exact pair", rights({}), flags({}), 2071, 2,
         [](Windows& w) { EXPECT_FALSE(w.label452->isHidden()); }},
        {"customer control not for another client", rights({}), flags({}), 2071, 3,
         [](Windows& w) { EXPECT_TRUE(w.label452->isHidden()); }},
        {"paper mill tabs by rights", rights({"rp2", "fp4"}), flags({}), 0, 0,
         [](Windows& w) {
             EXPECT_FALSE(w.paperTabs->isTabVisible(0));
             EXPECT_TRUE(w.paperTabs->isTabVisible(1));
             EXPECT_TRUE(w.paperTabs->isTabVisible(2));
             EXPECT_TRUE(w.paperTabs->isTabVisible(3));
             EXPECT_TRUE(w.paperTabs->isTabVisible(4));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh windows for each case, because the adaptation changes the widgets and a control
        // hidden by one case would spoil the next.
        Windows w;
        AdaptContext ctx;
        ctx.rights = c.r;
        ctx.client = c.c;
        ctx.knig = c.knig;
        ctx.clientNo = c.client;
        // Even an operator without rights must give a count above zero; zero is the result when no
        // window matches, as the next test expects.
        EXPECT_GT(applyAdaptation(ctx, w.list()), 0);
        c.check(w);
    }
}

TEST(ModuleAdaptation, WindowsThatDoNotExistAreLeftAlone)
{
    ui::Form other;
    other.setObjectName(QStringLiteral("f_other"));
    // Button1 is also the name of a control in f_finansii, so the zero shows that a control is
    // matched together with its window and not by its own name alone.
    other.create<QPushButton>("Button1");
    EXPECT_EQ(applyAdaptation(AdaptContext{}, {&other}), 0);
}
