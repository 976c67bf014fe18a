/*
 * Decides which controls, tab pages and grid columns of the module windows an operator sees or can
 * use, from the operator's rights and the switches of the client. buildRules fills one table of
 * rules, each naming a window, a control and a condition; adaptationRules builds it once and keeps
 * it. applyAdaptation walks the table in order, tests each condition against the given context and
 * sets the state on the windows it was handed. Because a rule sets its state outright, true or
 * false, a later rule on the same target overrides an earlier one. The narrow view for retailOnly
 * operators is laid over the result at the end.
 */
#include "shell/glaven_adapt.h"

#include "ui/dbgrid.h"

#include <QStackedWidget>
#include <QTabWidget>

namespace kovra::shell {

namespace {

using Ctx = const AdaptContext&;
using Cond = std::function<bool(Ctx)>;

bool has(Ctx c, const char* right) { return c.rights.has(QLatin1String(right)); }
// Only the value 1 switches a feature on; 0 or 2 both count as off.
bool flag(Ctx c, const char* column) { return c.client(QLatin1String(column)) == 1; }
bool A(Ctx c) { return has(c, "f01") || has(c, "f00"); }
bool S(Ctx c) { return has(c, "r10"); }
// Having r10 narrows the view unless f02 is held too. With r10 alone this is false; with r10 and
// f02, or without r10, it is true.
bool V(Ctx c) { return !S(c) || has(c, "f02"); }
bool C(Ctx c) { return flag(c, "colorsize"); }

Cond clientFlag(const char* column)
{
    // The returned condition keeps the column name as a bare pointer, so it must be given a string
    // literal, which lives as long as the cached rules.
    return [column](Ctx c) { return flag(c, column); };
}

// Collects rules in call order. Each listed control, column or page becomes a rule of its own with
// a copy of the condition; the index is -1 where the kind does not use one.
struct Builder {
    std::vector<AdaptRule> rules;
    void visible(const char* window, std::initializer_list<const char*> controls, const Cond& when)
    {
        for (const char* c : controls)
            rules.push_back({QLatin1String(window), QLatin1String(c), AdaptKind::Visible, -1, when});
    }
    void enabled(const char* window, std::initializer_list<const char*> controls, const Cond& when)
    {
        for (const char* c : controls)
            rules.push_back({QLatin1String(window), QLatin1String(c), AdaptKind::Enabled, -1, when});
    }
    // Positions are 0-based.
    void columns(const char* window, const char* grid, std::initializer_list<int> cols, const Cond& when)
    {
        for (int i : cols)
            rules.push_back({QLatin1String(window), QLatin1String(grid), AdaptKind::Column, i, when});
    }
    void tabs(const char* window, const char* pages, std::initializer_list<int> idx, const Cond& when)
    {
        for (int i : idx)
            rules.push_back({QLatin1String(window), QLatin1String(pages), AdaptKind::Tab, i, when});
    }
};

std::vector<AdaptRule> buildRules()
{
    Builder b;
    // Returns false for every context, so whatever is tied to it below is hidden for every
    // operator and client.
    const auto always = [](Ctx) { return false; };
    // Ledger window and related.
    const Cond f01 = [](Ctx c) { return has(c, "f01"); };
    b.visible("f_finansii", {"DBGrid3"}, f01);
    // CheckBox1 also has a visibility rule further down. The two states are independent: the
    // client's switches show it, while f01 lets it be used.
    b.enabled("f_finansii", {"Button1", "Button2", "Button38", "CheckBox1"}, f01);
    b.enabled("f_kupdob", {"Button24"}, f01);
    b.columns("f_finansii", "DBGrid3", {5, 6}, clientFlag("f_javni"));
    b.visible("f_finansii", {"Panel2"}, clientFlag("f_javni"));
    b.visible("f_finansii", {"DBCtrlGrid1"}, clientFlag("f_grupi"));
    b.columns("f_finansii", "DBGrid3", {9}, clientFlag("f_mes"));
    b.visible("f_finansii", {"Label7", "Edit4", "Edit5"}, clientFlag("f_mes"));
    b.columns("f_finansii", "DBGrid3", {20}, clientFlag("po_edinici"));
    b.visible("f_finansii", {"Edit7", "Label26", "Edit10", "Label41", "CheckBox2"}, clientFlag("po_edinici"));
    b.visible("f_finansii", {"Button11", "Button26", "Button27", "Button28", "Button29"}, clientFlag("gkpored"));
    b.columns("f_finansii", "DBGrid3", {11}, clientFlag("f_otvoreni"));
    b.visible("f_finansii", {"DBGrid5", "Label11", "Label10", "Label16", "Button31"}, clientFlag("f_otvoreni"));
    // Needs both switches: with f_podgr at 1 and f_grupi at 0 the grid and its check box stay
    // hidden.
    b.visible("f_finansii", {"DBGrid1", "CheckBox1"},
              [](Ctx c) { return flag(c, "f_podgr") && flag(c, "f_grupi"); });
    b.visible("f_finansii", {"DBCheckBox1", "Label32"}, clientFlag("f_devizi"));
    b.columns("f_finansii", "DBGrid2", {5, 6, 7}, clientFlag("f_devizi"));
    b.columns("f_finansii", "DBGrid5", {2, 3}, clientFlag("f_devizi"));
    b.columns("f_finansii", "DBGrid3", {19}, clientFlag("ozp"));
    b.visible("f_finansii", {"Label21", "DBEdit2", "DBEdit3"}, clientFlag("autoarhiva"));
    // The wide ledger layout (currency, open items or public sector).
    b.visible("f_finansii", {"DBText17", "DBText18", "DBText19"},
              [](Ctx c) { return flag(c, "f_devizi") || flag(c, "f_otvoreni") || flag(c, "f_javni"); });

    // Material-records window.
    b.tabs("f_vi", "PG1", {0, 3}, V);
    // The right r02 opens these two pages even to a narrowed operator. With r10 and r02 but no
    // f02, V is false, so pages 0 and 3 are hidden while 1 and 6 show.
    b.tabs("f_vi", "PG1", {1, 6}, [](Ctx c) { return V(c) || has(c, "r02"); });
    b.tabs("f_vi", "PG1", {5, 9, 10, 11}, [](Ctx c) { return !S(c); });
    b.tabs("f_vi", "PG1", {7, 8}, always);
    b.tabs("f_vi", "PG1", {4}, A);
    b.visible("f_vi", {"t_malop"}, clientFlag("fl1"));
    b.visible("f_vi", {"t_servis"}, clientFlag("fl2"));
    // The orders tab needs the client's switch and the rights of its tab alike.
    b.visible("f_vi", {"t_komercija"}, [](Ctx c) { return flag(c, "fl3") && (V(c) || has(c, "r02")); });
    b.visible("f_vi", {"t_revers"}, clientFlag("fl4"));
    b.columns("f_vi", "DBGrid6", {4, 6, 7, 8}, always);
    b.columns("f_vi", "DBGrid10", {4}, clientFlag("mat_modeli"));
    b.columns("f_vi", "DBGrid10", {6, 7, 8}, always);
    b.columns("f_vi", "DBGrid30", {4, 5}, C);
    b.enabled("f_vi",
              {"DBEdit6", "Button38", "Button39", "Button15", "Button16", "DBEdit15", "Label10", "Label71",
               "Label72", "Label45", "Label69", "Label70"},
              A);
    b.tabs("f_vi", "PageControl1", {7}, clientFlag("ima_sb"));
    b.tabs("f_vi", "PageControl2", {5}, clientFlag("ima_sb"));
    b.visible("f_vi", {"CategoryPanel4", "CategoryPanel5"}, clientFlag("ima_sb"));
    b.tabs("f_vi", "PageControl1", {17}, clientFlag("rezerv"));
    b.visible("f_vi", {"CategoryPanel7", "Image24", "Image25", "Image26", "Image27", "Image28", "Button197",
                       "Button198", "button199"},
              C);
    b.tabs("f_vi", "PageControl6", {8}, C);
    // This right works the other way round: holding bezzaliha hides the two columns.
    b.columns("f_vi", "DBGrid8", {4, 5}, [](Ctx c) { return !has(c, "bezzaliha"); });
    // Either f02 and r02 together, or one of f01 and f00 by itself, enables these fields.
    b.enabled("f_vi", {"DBCheckBox26", "DBEdit71"},
              [](Ctx c) { return (has(c, "f02") && has(c, "r02")) || A(c); });
    b.visible("f_vi", {"Label354"}, clientFlag("suppl"));
    b.visible("f_vi", {"DBText150", "DBText151", "DBText152"}, clientFlag("fl14"));
    // Both numbers have to match, so client 2 under another knig does not see these labels.
    b.visible("f_vi", {"Label452", "Label378"}, [](Ctx c) { return c.knig == 2071 && c.clientNo == 2; });
    b.visible("f_vi", {"Label453"}, [](Ctx c) { return c.knig == 2205 && c.clientNo == 16; });
    b.visible("f_vi", {"Label456", "Label500"}, [](Ctx c) { return c.paperMillButton; });

    // Other windows.
    b.visible("f_kupdob", {"Label31", "Edit3", "Edit4"}, [](Ctx c) { return c.knig == 2078 && c.clientNo == 12; });
    b.tabs("f_kadrovska", "PageControl1", {2, 3}, [](Ctx c) { return has(c, "f07"); });
    const Cond payroll = [](Ctx c) { return has(c, "f03") || has(c, "r03"); };
    b.visible("f_kadrovska", {"DBEdit47", "DBEdit48", "DBEdit49", "DBEdit34"}, payroll);
    b.visible("f_kadrovska2", {"DBEdit34", "DBEdit35", "DBGrid1"}, payroll);
    b.tabs("f_Arhiva", "PageControl1", {1, 2}, [](Ctx c) { return has(c, "f08"); });
    b.enabled("f_blagajna", {"DBEdit1"}, A);
    b.visible("f_parts", {"Label37", "Label40", "DBEdit23"}, C);
    b.columns("f_mag", "DBGrid1", {10}, clientFlag("po_edinici"));
    b.visible("f_plati", {"CheckBox3"}, clientFlag("po_edinici"));
    b.columns("f_plati", "DBGrid22", {7}, clientFlag("po_edinici"));
    // Makes a condition that holds when at least one of the listed rights is held. The codes are
    // copied into strings captured by value, because the initializer list does not outlive this
    // call.
    auto paper = [](std::initializer_list<const char*> cols) {
        std::vector<QString> names;
        for (const char* c : cols)
            names.push_back(QLatin1String(c));
        return [names](Ctx c) {
            int sum = 0;
            for (const QString& n : names)
                sum += c.rights.has(n) ? 1 : 0;
            return sum > 0;
        };
    };
    b.tabs("f_paper", "PageControl1", {0}, paper({"rp1", "fp1"}));
    b.tabs("f_paper", "PageControl1", {1, 2}, paper({"rp2", "fp2"}));
    // A single one of the four rights, say rp3, shows both pages, but Button14 below is enabled by
    // fp4 alone.
    b.tabs("f_paper", "PageControl1", {3, 4}, paper({"rp3", "fp3", "rp4", "fp4"}));
    b.enabled("f_paper", {"Button14"}, [](Ctx c) { return has(c, "fp4"); });
    b.visible("f_firmi", {"Button11"}, clientFlag("ima_kart"));
    b.columns("f_barcode", "DBGrid1", {2, 3}, C);
    return b.rules;
}

// Shows or hides a tab page by its tab when the widget is one; otherwise
// the widget itself.
void setShown(QWidget* w, bool on)
{
    // QTabWidget keeps its pages in an inner QStackedWidget, so the grandparent of a page is the
    // tab widget. Hiding just the page would leave its tab in the bar.
    if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget())) {
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
            tabs->setTabVisible(tabs->indexOf(w), on);
            return;
        }
    }
    w->setVisible(on);
}

} // namespace

// All five rights must be present; one missing gives false. Other rights the operator holds do not
// change the result.
bool retailOnly(const OperatorRights& r)
{
    for (const char* c : {"r02", "r10", "r12", "bezzaliha", "f_mag1"})
        if (!r.has(QLatin1String(c)))
            return false;
    return true;
}

const std::vector<AdaptRule>& adaptationRules()
{
    // Built on the first call and then shared. This works for every operator and client because
    // the conditions take the context as an argument and store none of it.
    static const std::vector<AdaptRule> rules = buildRules();
    return rules;
}

// Returns how many rules took effect. A rule whose window, control, page or column is not there is
// skipped without an error, so the call works while only some windows exist.
int applyAdaptation(const AdaptContext& ctx, const QList<QWidget*>& windows)
{
    auto window = [&](const QString& name) -> QWidget* {
        // The list may hold null entries. The first window with the name wins.
        for (QWidget* w : windows)
            if (w && w->objectName() == name)
                return w;
        return nullptr;
    };
    int applied = 0;
    QList<ui::DBGrid*> changedGrids;
    for (const AdaptRule& r : adaptationRules()) {
        QWidget* form = window(r.window);
        if (!form)
            continue;
        // The search goes through all levels below the window and needs the exact object name,
        // upper and lower case included.
        QWidget* control = form->findChild<QWidget*>(r.control);
        if (!control)
            continue;
        const bool on = r.when(ctx);
        switch (r.kind) {
        case AdaptKind::Visible:
            setShown(control, on);
            break;
        case AdaptKind::Enabled:
            control->setEnabled(on);
            break;
        case AdaptKind::Tab: {
            auto* tabs = qobject_cast<QTabWidget*>(control);
            // This continue goes on to the next rule of the loop, so a control of another type or
            // an index past the last page is not counted.
            if (!tabs || r.index >= tabs->count())
                continue;
            tabs->setTabVisible(r.index, on);
            break;
        }
        case AdaptKind::Column: {
            auto* grid = qobject_cast<ui::DBGrid*>(control);
            if (!grid || r.index >= grid->columnCountDefined())
                continue;
            grid->column(r.index).setVisible(on);
            // Each grid is noted once and refreshed after the loop. DBGrid3 of f_finansii has six
            // column rules but gets one columnsChanged call.
            if (!changedGrids.contains(grid))
                changedGrids << grid;
            break;
        }
        }
        ++applied;
    }
    for (ui::DBGrid* g : changedGrids)
        g->columnsChanged();
    // Has to follow the rules, which would otherwise show other pages again. It is not counted in
    // the result.
    if (retailOnly(ctx.rights)) {
        if (QWidget* vi = window(QStringLiteral("f_vi"))) {
            // Page 6 exists only with at least seven pages; with fewer, the check keeps the loop
            // from hiding every page.
            if (auto* pg = vi->findChild<QTabWidget*>(QStringLiteral("PG1")); pg && pg->count() > 6) {
                for (int i = 0; i < pg->count(); ++i)
                    pg->setTabVisible(i, i == 6);
                pg->setCurrentIndex(6);
            }
        }
    }
    return applied;
}

} // namespace kovra::shell
