#pragma once
// The module buttons of the main window: which appear for the logged-in
// operator and the current client, in which order and where, and the
// modules that have a window to show. A module that is not built has no
// entry, so its button never appears.

#include "shell/operators.h"

#include <QSet>
#include <QString>

#include <functional>
#include <vector>

namespace kovra::shell {

// The current client's option flag (1 = on); 0 for a client without one.
using ClientFlag = std::function<int(const QString& column)>;

struct ModuleButtonRule {
    QString name;       // B_finansii, b_lon...
    QString caption;
    bool leftAligned = false;   // moved to the left edge of B_finansii
    bool sharesRow = false;     // on the previous button's row (b_kadro2)
    std::function<bool(const OperatorRights&, const ClientFlag&)> shown;
};

// Every module button in layout order.
const std::vector<ModuleButtonRule>& moduleButtonRules();

struct ButtonPlacement {
    QString name;
    int top = 0;
    bool leftAligned = false;
    bool sharesRow = false;
};

struct ButtonLayout {
    std::vector<ButtonPlacement> buttons;
    int windowHeight = 0;
};

// The layout rule: shown buttons from top 85, 43 apart (b_kadro2 beside
// b_kadro), window height the last position + 80 and at least 580. Only
// buttons in `available` take part.
ButtonLayout layoutModuleButtons(const OperatorRights& rights, const ClientFlag& client,
                                 const QSet<QString>& available);

// A module's launch: prepares its window and shows it. `switchClient`
// first makes the selected tile's client current (every module but a few).
struct ModuleLauncher {
    QString button;
    std::function<void()> launch;
    bool switchClient = true;
};


} // namespace kovra::shell
