// The payroll window's deduction views across payrolls, on the page
// "Додатоци и Одбитоци ": the current employee's deduction rows of this
// year and the last, his loans in instalments, and the client's unpaid
// loans. Each label shows its grid over the page's lists and hides the other
// two; a click on a grid's title hides it, a Shift-click copies it. The
// double clicks walk from a loan to its rows, and from a row to its payroll
// and the deductions window.

#include "payroll/f_plati.h"

#include "data/fields.h"
#include "payroll/dm2_payroll.h"
#include "payroll/employee_search.h"
#include "payroll/f_plodbitoci.h"
#include "ui/commandlabel.h"

namespace kovra::payroll {

using data::F;
using data::hasRows;

void Tf_plati::buildDeductionViews(QWidget* page)
{
    auto view = [&](const char* name, data::Query& q, std::initializer_list<ui::ColumnSpec> columns) {
        auto* grid = create<ui::DBGrid>(name);
        grid->setParent(page);
        grid->setDataSource(new data::DataSource(&q, this));
        grid->setReadOnly(true);
        grid->addColumns(columns);
        grid->hide();
        grid->onTitleClick = [grid](int) { grid->hide(); };
        return grid;
    };
    DBGrid11 = view("DBGrid11", m_dm2.Qpl_odbitslob,
                    {{"godina", "Год.", 45}, {"mes", "Мес.", 35}, {"kroz", "Кроз", 40}, {"broj", "Број", 40},
                     {"opis", "Опис", 180}, {"partija", "Партија", 100}, {"obvrska", "Обврска", 90, true, "#,##0"},
                     {"iznos", "Износ", 90, true, "#,##0"}, {"fir_ime", "Фирма", 200}});
    DBGrid12 = view("DBGrid12", m_dm2.Qpl_odbit_rati,
                    {{"fir_ime", "Фирма", 200}, {"partija", "Партија", 110}, {"obvrska", "Обврска", 90, true, "#,##0"},
                     {"iznos", "Одбиено", 90, true, "#,##0"}, {"rata", "Рата", 80, true, "#,##0"},
                     {"ostatok", "Остаток", 90, true, "#,##0"}});
    DBGrid13 = view("DBGrid13", m_dm2.Qpl_ost,
                    {{"fir_ime", "Фирма", 180}, {"sifra", "Шифра", 50}, {"ime", "Име", 110}, {"prezime", "Презиме", 130},
                     {"partija", "Партија", 110}, {"obvrska", "Обврска", 90, true, "#,##0"},
                     {"iznos", "Одбиено", 90, true, "#,##0"}, {"ostatok", "Остаток", 90, true, "#,##0"}});
    DBGrid11->onDblClick = [this] { run([this] { DBGrid11DblClick(); }); };
    DBGrid12->onDblClick = [this] { run([this] { DBGrid12DblClick(); }); };
    DBGrid13->onCellClick = [this](int) { run([this] { DBGrid13CellClick(); }); };
    DBGrid13->onDblClick = [this] { run([this] { DBGrid13DblClick(); }); };

    auto command = [&](const char* name, const QString& text, void (Tf_plati::*click)()) {
        return ui::asCommand(create<ui::ClickLabel>(name, text), {}, [this, click] { run([=, this] { (this->*click)(); }); });
    };
    LabelOdbitslob = command("LabelOdbitslob", QStringLiteral("Oдбитоци на работник"), &Tf_plati::LabelOdbitslobClick);
    LabelOdbitRati = command("LabelOdbitRati", QStringLiteral("Одбитоци на рати 1"), &Tf_plati::LabelOdbitRatiClick);
    LabelOst = command("LabelOst", QStringLiteral("Неодбиени кредити"), &Tf_plati::LabelOstClick);
}

void Tf_plati::showDeductionView(ui::DBGrid* grid, const QString& csifra, bool toggle)
{
    const bool shown = grid->isVisible();
    for (ui::DBGrid* g : {DBGrid11, DBGrid12, DBGrid13})
        g->hide();
    if (shown && toggle)
        return;
    data::Query& view = grid == DBGrid11 ? m_dm2.Qpl_odbitslob : grid == DBGrid12 ? m_dm2.Qpl_odbit_rati : m_dm2.Qpl_ost;
    m_dm2.openDeductionView(view, csifra);
    const QWidget* lists = DBGridDod;
    showOver(grid, lists->x(), lists->y(), grid->parentWidget()->width() - 2 * lists->x(), grid == DBGrid13 ? 230 : 220);
}

void Tf_plati::LabelOdbitslobClick()
{
    m_dm2.Qpl_odbitslob.setFiltered(false);
    showDeductionView(DBGrid11, data::text(m_dm2.Qplata2, "csifra"), true);
}

void Tf_plati::LabelOdbitRatiClick()
{
    showDeductionView(DBGrid12, data::text(m_dm2.Qplata2, "csifra"), true);
}

void Tf_plati::LabelOstClick()
{
    showDeductionView(DBGrid13, QString(), true);
}

// The row's payroll, pay row, deduction and deduction row made current, in
// the deductions window.
void Tf_plati::DBGrid11DblClick()
{
    const data::Dataset& row = m_dm2.Qpl_odbitslob;
    if (!hasRows(row))
        return;
    const int godina = F(row, "godina")->asInteger();
    const QVariant idplata1 = F(row, "idplata1")->value();
    const QVariant idplata2 = F(row, "idplata2")->value();
    const int broj = F(row, "broj")->asInteger();
    const QVariant idpl_odbitok2 = F(row, "idpl_odbitok2")->value();
    if (!m_dm2.Qpl_god.locate(QStringLiteral("godina"), godina)
        || !m_dm2.Qplata1.locate(QStringLiteral("idplata1"), idplata1))
        return;
    // Moving to another payroll leaves its pay rows to be opened afresh.
    if (!m_dm2.Qplata2.isActive())
        m_dm2.Qplata2.open();
    if (!idplata2.isNull())
        m_dm2.Qplata2.locate(QStringLiteral("idplata2"), idplata2);
    vidlivost();
    showMonthOnCalendar();
    if (f_plodbitoci)
        f_plodbitoci->showOn(broj, idpl_odbitok2);
}

// The rows of that loan (of the employee the loans were shown for).
void Tf_plati::DBGrid12DblClick()
{
    const data::Dataset& loan = m_dm2.Qpl_odbit_rati;
    if (!hasRows(loan))
        return;
    const QString kcbf = F(loan, "kcbf")->asString();
    const QString partija = F(loan, "partija")->asString();
    const QString csifra = F(loan, "csifra")->asString();
    data::Query& rows = m_dm2.Qpl_odbitslob;
    rows.setFilter([kcbf, partija](const data::Dataset& ds) {
        return F(ds, "kcbf")->asString() == kcbf && F(ds, "partija")->asString() == partija
               && F(ds, "narati")->asInteger() == 1;
    });
    showDeductionView(DBGrid11, csifra, false);
    rows.setFiltered(true);
}

void Tf_plati::DBGrid13CellClick()
{
    if (hasRows(m_dm2.Qpl_ost) && hasRows(m_dm2.Qplata2))
        m_dm2.Qplata2.locate(QStringLiteral("sifra"), F(m_dm2.Qpl_ost, "sifra")->asInteger());
}

// The loans of the clicked employee, who may have no row in this payroll.
void Tf_plati::DBGrid13DblClick()
{
    if (hasRows(m_dm2.Qpl_ost))
        showDeductionView(DBGrid12, F(m_dm2.Qpl_ost, "csifra")->asString(), false);
}

} // namespace kovra::payroll
