#pragma once
// The employee box of the allowance and deduction windows: the digits among
// the first 8 characters name an employee code; any other text searches the
// active employees by name and shows the hits over the window.

#include <QString>

#include <functional>

class QLineEdit;

namespace kovra::data {
class Query;
}
namespace kovra::ui {
class DBGrid;
class Form;
} // namespace kovra::ui

namespace kovra::payroll {

class Dm2Payroll;

// A list laid over the window at x, y, in front of the rest.
void showOver(ui::DBGrid* grid, int x, int y, int width, int height);

struct EmployeeSearch {
    QLineEdit* box = nullptr;      // "Барај"
    ui::DBGrid* hits = nullptr;    // Qbaraj: code, names, identity number
};

// The box `boxName` and its hit list `hitsName`, made on `form`. Leaving the
// box: a code in it moves `rows` to that employee; any other text lists the
// active employees whose name holds it (Qbaraj, "Нема избор ! " when none)
// over `rowsGrid`, rows x 18 + 23 pixels high up to `cap`. A click on a hit
// hides the list and hands its code to `pick`; when pick took it, the focus
// goes to `rowsGrid`. A click on the list's title hides it, a Shift-click
// copies it.
EmployeeSearch makeEmployeeSearch(ui::Form& form, const char* boxName, const char* hitsName, Dm2Payroll& dm,
                                  data::Query& rows, ui::DBGrid* rowsGrid, int cap,
                                  std::function<bool(int sifra)> pick);

} // namespace kovra::payroll
