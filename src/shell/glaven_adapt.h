#pragma once
// Adaptation of the module windows to the logged-in operator and the
// current client: each rule pairs a control of a window with a condition;
// the control is shown (enabled, a visible tab, a visible grid column)
// exactly when the condition holds. Windows and controls are found by
// objectName, so a window that is not built yet is simply not touched.

#include "shell/glaven_buttons.h"

#include <QList>

class QWidget;

namespace kovra::shell {

struct AdaptContext {
    OperatorRights rights;
    ClientFlag client = [](const QString&) { return 0; };
    int knig = 0;
    int clientNo = 0;
    bool paperMillButton = false;   // the main window's "Paper Mill" button is visible
};

enum class AdaptKind {
    Visible,   // the control (or a tab page, by its tab)
    Enabled,
    Tab,       // tab `index` of the QTabWidget named `control`
    Column,    // column `index` of the DBGrid named `control`
};

struct AdaptRule {
    QString window;
    QString control;
    AdaptKind kind = AdaptKind::Visible;
    int index = -1;
    std::function<bool(const AdaptContext&)> when;
};

const std::vector<AdaptRule>& adaptationRules();

// Applies every rule to the windows given (top-level forms, by objectName);
// returns how many controls were set. Afterwards a retail-only operator
// sees only the seventh tab of the material-records window.
int applyAdaptation(const AdaptContext& ctx, const QList<QWidget*>& windows);

// A retail-only operator: r02, r10, r12, bezzaliha and f_mag1 all set.
bool retailOnly(const OperatorRights& r);

} // namespace kovra::shell
