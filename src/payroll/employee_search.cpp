/*
 * Builds an edit box and a hidden hit list and connects them to an employee grid. Leaving the box
 * either moves the caller's rows to a code or runs a name search through Dm2Payroll, whose Qbaraj
 * feeds the hit list. Clicking a hit passes its code to the caller's pick function. Qbaraj is
 * shared state, so the hits shown are those of the latest search on it.
 */
#include "payroll/employee_search.h"

#include "data/fields.h"
#include "payroll/dm2_payroll.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <optional>

namespace kovra::payroll {

namespace {

// The code the box names, none when it holds no digit in its first 8
// characters.
std::optional<int> codeInBox(const QString& text)
{
    // The digits need not stand together: both "12 Ana" and "1a2" give 12. With 8 characters at
    // most, the number always fits an int.
    QString digits;
    for (QChar c : text.left(8))
        if (c.isDigit())
            digits += c;
    if (digits.isEmpty())
        return std::nullopt;
    return digits.toInt();
}

void showEmployeeHits(Dm2Payroll& dm, const QString& text, ui::DBGrid* hits, const ui::DBGrid* rows, int cap)
{
    // Hidden first, so that a blank text or a search without hits leaves no earlier list standing.
    hits->hide();
    if (text.trimmed().isEmpty())
        return;
    dm.barajime(text, 1);
    if (!dm.Qbaraj.isActive())
        return;
    if (dm.Qbaraj.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Нема избор ! "));
        return;
    }
    // Three hits make 3 * 18 + 23 = 77 pixels; a long list stops at cap.
    showOver(hits, rows->x() + 20, rows->y() + 20, 460, std::min(dm.Qbaraj.recordCount() * 18 + 23, cap));
}

} // namespace

void showOver(ui::DBGrid* grid, int x, int y, int width, int height)
{
    grid->setGeometry(x, y, width, height);
    // Raised after being shown, since the list overlaps sibling widgets of the same window and has
    // to lie in front of them.
    grid->show();
    grid->raise();
}

EmployeeSearch makeEmployeeSearch(ui::Form& form, const char* boxName, const char* hitsName, Dm2Payroll& dm,
                                  data::Query& rows, ui::DBGrid* rowsGrid, int cap,
                                  std::function<bool(int sifra)> pick)
{
    EmployeeSearch s;
    s.box = form.create<QLineEdit>(boxName);
    s.box->setPlaceholderText(QStringLiteral("Барај"));
    s.box->setMaximumWidth(180);
    s.hits = form.create<ui::DBGrid>(hitsName);
    s.hits->setDataSource(&dm.DQbaraj);
    s.hits->setReadOnly(true);
    s.hits->addColumns({{"sifra", "Шифра", 50}, {"ime", "Име", 120}, {"prezime", "Презиме", 140},
                        {"mbroj", "Матичен број", 110}});
    s.hits->hide();
    // The handlers outlive this function, so they copy the widget pointers instead of referring to
    // the local s. dm and rows are held by reference and must live as long as the widgets.
    ui::DBGrid* hits = s.hits;
    QLineEdit* box = s.box;
    hits->onTitleClick = [hits](int) { hits->hide(); };
    hits->onMouseUp = [&dm, hits, rowsGrid, pick](QMouseEvent* e) {
        // The position test drops clicks on the empty area below the last hit, which would
        // otherwise pick whatever row is current.
        if ((e->modifiers() & Qt::ShiftModifier) || !hits->indexAt(e->position().toPoint()).isValid())
            return;
        ui::guard([&] {
            hits->hide();
            // pick decides whether the focus moves: on false it stays where it is, though the list
            // is already hidden.
            if (data::hasRows(dm.Qbaraj) && pick(data::number(dm.Qbaraj, "sifra")))
                rowsGrid->setFocus();
        });
    };
    ui::onExit(box, [&dm, &rows, box, hits, rowsGrid, cap] {
        ui::guard([&] {
            if (const auto code = codeInBox(box->text())) {
                if (data::hasRows(rows))
                    rows.locate(QStringLiteral("sifra"), *code);
                // A code ends the matter here even when no row has it; the name search runs only
                // for text without a code.
                return;
            }
            showEmployeeHits(dm, box->text(), hits, rowsGrid, cap);
        });
    });
    return s;
}

} // namespace kovra::payroll
