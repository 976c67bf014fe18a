#pragma once
// The partner search typed into the "baraj" column of a return window's rows
// grid. Leaving the column with a text empties the column, posts the row and
// searches the partners (ledger::searchPartner): a partner number or a single
// hit goes straight to the row, nothing found says "Не постои избор", several
// hits open the window's hit list (DBGrid7). A click in the list makes the
// chosen partner the current one and gives it to the row; a click on the
// list's title hides it.

#include "ui/dbgrid.h"
#include "ui/form.h"

#include <functional>

namespace kovra::data {
class Dataset;
}
namespace kovra::ledger {
class Dm1Ledger;
}
namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::payrollreports {

class PartnerColumn {
public:
    // Writes the partner into the current row, which is in edit; the
    // partner is then the ledger's current one (Dm1Ledger::Qfirmi). The
    // row is posted after it.
    using Take = std::function<void(data::Dataset& row, int firma)>;

    // The hit list is made on `form` ("DBGrid7", hidden) and shows `height`
    // pixels high in front of the window.
    PartnerColumn(ui::Form& form, const shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, int height, Take take);

    // The hit list, for the window's layout; it stays hidden until a search
    // finds several partners.
    ui::DBGrid* list() const { return m_list; }
    // The grid of rows searched; set before the first search.
    void setRows(ui::DBGrid* rows) { m_rows = rows; }

    // The rows grid's column exit: searches when the column left is "baraj".
    void columnExit();
    // A click in the hit list (the list calls it).
    void listClick();

private:
    void give(int firma);

    const shell::Dm1Shell& m_shell;
    ledger::Dm1Ledger& m_ledger;
    ui::DBGrid* m_list;
    ui::DBGrid* m_rows = nullptr;
    int m_height;
    Take m_take;
};

} // namespace kovra::payrollreports
