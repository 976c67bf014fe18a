#pragma once
// The ledger's window pieces over the lookups: the pick lists of the last
// search and the link buttons of the masters' windows.

#include "ledger/dm1_ledger.h"
#include "ui/dbgrid.h"

#include <functional>

class QPushButton;
namespace kovra::ui {
class Form;
}

namespace kovra::ledger {

// The pick lists that pop up in front of a window over the hit lists of
// the last search. A click on a row or Enter picks it; Esc or a click on a
// column title hides the list.
class PickGrid : public ui::DBGrid {
    Q_OBJECT
public:
    explicit PickGrid(QWidget* parent = nullptr);
    // In front of its window, across its width, `height` pixels high (less
    // when the window is lower), focused when asked.
    void popUp(int height, bool focus = true);
    // Picks the current row and hides the list.
    virtual void pickCurrent() = 0;
};

// DBGrid7: partner hits (DM1.DQnajfir); employee partners (rab 1) in green.
class PartnerPickGrid : public PickGrid {
    Q_OBJECT
public:
    explicit PartnerPickGrid(Dm1Ledger& dm1, QWidget* parent = nullptr);
    void pickCurrent() override;
    std::function<void(int firma)> onPicked;
};

// DBGrid6: account hits (DM1.DQnajkon); synthetic accounts sky blue. The
// list is not copied: Shift + mouse release only says so.
class AccountPickGrid : public PickGrid {
    Q_OBJECT
public:
    explicit AccountPickGrid(Dm1Ledger& dm1, QWidget* parent = nullptr);
    void pickCurrent() override;
    std::function<void(const QString& konto)> onPicked;
    // The status line of the window (the copy refusal).
    std::function<void(const QString& text)> onStatus;
};

// A flat button that stands for a clickable label; translated with the labels.
QPushButton* linkButton(ui::Form* form, const char* name, const QString& text);

} // namespace kovra::ledger
