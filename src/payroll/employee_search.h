#pragma once
// The employee box of the allowance and deduction windows: the digits among
// the first 8 characters name an employee code; any other text searches the
// active employees by name and shows the hits over the window.

#include <QString>

#include <optional>

namespace kovra::ui {
class DBGrid;
}

namespace kovra::payroll {

class Dm2Payroll;

// The code the box names, none when it holds no digit in its first 8
// characters.
std::optional<int> codeInBox(const QString& text);
// A hit list laid over the window at x, y, in front of the rest.
void showOver(ui::DBGrid* grid, int x, int y, int width, int height);
// The active employees whose name holds the text (Qbaraj), shown in `hits`
// over the rows grid, rows x 18 + 23 pixels high up to `cap`; "Нема избор ! "
// when none. Nothing for a blank text.
void showEmployeeHits(Dm2Payroll& dm, const QString& text, ui::DBGrid* hits, const ui::DBGrid* rows, int cap);

} // namespace kovra::payroll
