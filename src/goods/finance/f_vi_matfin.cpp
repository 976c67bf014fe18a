// The material-records window's tab "Тест Мат-Фин": a warehouse's goods
// values against its ledger accounts, per voucher and date, down to the
// documents.

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/f_vi.h"
#include "report/dataset_source.h"
#include "report/layout.h"
#include "report/report.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "shell/translation.h"
#include "ui/layout.h"

namespace kovra::goods {

namespace {

// The comparison's amount columns all read the same way.
ui::ColumnSpec amount(const char* field, const char* title) { return {field, title, 90, false, "#,##0.00"}; }

using data::text;

} // namespace

// Builds the controls and wires the drill-down: a warehouse click compares that warehouse, a
// voucher click asks for its dates, and a date click asks for that day's detail. The handlers
// ignore the index the click passes and read the current row of the dataset behind the grid, so
// they depend on the dataset's cursor standing on the clicked row.
void Tf_vi::buildMatFin()
{
    // All six grids of the tab are made here, which is what keeps every one of them read-only.
    auto grid = [this](const char* name, data::DataSource* source) {
        auto* g = create<ui::DBGrid>(name);
        g->setDataSource(source);
        g->setReadOnly(true);
        return g;
    };
    DBGrid33 = grid("DBGrid33", &m_goods.DQmag6);
    DBGrid33->addColumn(QStringLiteral("mag"), QStringLiteral("Маг."), 45);
    DBGrid33->addColumn(QStringLiteral("mag_opis"), QStringLiteral("Опис"), 150);
    for (const char* konto : {"fkonto1", "fkonto2", "fkonto0"})
        DBGrid33->addColumn(QLatin1String(konto), QLatin1String(konto), 55);
    DBGrid33->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 45);
    DBGrid33->onCellClick = [this](int) { DBGrid33CellClick(); };

    DBGrid34 = grid("DBGrid34", &m_matfin.DQMftemp2);
    DBGrid34->addColumns({{"faktura120", "Налог", 70}, amount("dolzi120", "мат_Влез"), amount("poba120", "мат_Излез"),
                          amount("dolzi220", "фин_Долг."), amount("poba220", "фин_Побар."),
                          amount("d_razlika", "М-Ф должи"), amount("p_razlika", "М-Ф побар.")});
    DBGrid34->onCellClick = [this](int) { DBGrid34CellClick(); };
    // Columns count from 0 in the order added above, so 5 is d_razlika and 6 is p_razlika. A row
    // with d_razlika 100 and p_razlika 0 gets red text in column 5 only. Adding or moving a column
    // before them means changing these numbers too.
    DBGrid34->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col >= 5 && DBGrid34->valueAt(row, col == 5 ? QStringLiteral("d_razlika") : QStringLiteral("p_razlika"))
                                .value<double>() != 0)
            s.foreground = Qt::red;
    };

    // Has no key column and no click handler, so nothing further is opened from it.
    DBGrid38 = grid("DBGrid38", &m_matfin.DQMftemp3);
    DBGrid38->addColumns({amount("dolzi120", "мат_Влез"), amount("poba120", "мат_Излез"),
                          amount("dolzi220", "фин_Долг."), amount("poba220", "фин_Побар."),
                          amount("d_razlika", "М-Ф должи"), amount("p_razlika", "М-Ф побар."),
                          amount("s_mat", "Салдо мат."), amount("s_fin", "Салдо фин.")});
    DBGrid38->setMaximumHeight(52);

    // The rows must also carry faktura120: no column shows it, but DBGrid35CellClick reads it.
    DBGrid35 = grid("DBGrid35", &m_matfin.DQMftemp4);
    DBGrid35->addColumns({{"data1", "Дата", 75}, amount("dolzi120", "мат_Влез"), amount("poba120", "мат_Излез"),
                          amount("dolzi220", "фин_Долг."), amount("poba220", "фин_Побар."),
                          amount("d_razlika", "М-Ф должи"), amount("p_razlika", "М-Ф побар.")});
    DBGrid35->onCellClick = [this](int) { DBGrid35CellClick(); };

    // The double click needs dokbroj1 from the row, which is not among the columns, so the query
    // behind this grid has to keep selecting it.
    DBGrid36 = grid("DBGrid36", &m_matfin.DQmagpoed);
    DBGrid36->addColumns({{"dok", "Док.", 45}, {"broj", "Број", 50}, {"dok_opis", "Опис", 130}, amount("vlez", "Влез"),
                          amount("izlez", "Излез")});
    DBGrid36->onDblClick = [this] { DBGrid36DblClick(); };

    DBGrid37 = grid("DBGrid37", &m_matfin.DQfinpoed);
    DBGrid37->addColumns({{"opis", "Опис", 200}, amount("dolguva", "Долгува"), amount("pobaruva", "Побарува")});

    Button112 = create<QPushButton>("Button112", QStringLiteral("Материјални документи"));
    ui::onClick(Button112, [this] { Button112Click(); });

    // Placed in the order of the drill-down: warehouses and their vouchers on top, the dates and
    // the two detail grids below.
    ui::Box page = ui::Box::vertical(TabSheet22);
    auto* title = create<QLabel>("Label_matfin", QStringLiteral("Споредба на состојби меѓу материјално и финансии"));
    page.add(title);
    ui::Box top = page.row(3);
    top.add(DBGrid33, 2);
    ui::Box vouchers = top.column(5);
    vouchers.add(DBGrid34, 1);
    vouchers.add(DBGrid38);
    vouchers.row().add(Button112).stretch();
    ui::Box bottom = page.row(2);
    bottom.add(DBGrid35, 3);
    bottom.add(DBGrid36, 3);
    bottom.add(DBGrid37, 3);
}

// Takes the whole dataset, while the later steps pass on just the voucher and the date.
void Tf_vi::DBGrid33CellClick() { m_matfin.compareWarehouse(m_goods.Qmag6); }

void Tf_vi::DBGrid34CellClick() { m_matfin.voucherDates(text(m_matfin.QMftemp2, "faktura120")); }

void Tf_vi::DBGrid35CellClick()
{
    // The field is dereferenced below, so a closed or empty date list has to stop here.
    const data::Dataset& dates = m_matfin.QMftemp4;
    if (!dates.isActive() || dates.isEmpty())
        return;
    // The voucher comes from the date row itself, not from the voucher grid, so the voucher and
    // date passed on always belong together.
    m_matfin.voucherDetail(text(dates, "faktura120"), dates.fieldByName(QStringLiteral("data1"))->asDate());
}

void Tf_vi::DBGrid36DblClick() { lociraj_dokument(text(m_matfin.Qmagpoed, "dokbroj1")); }

void Tf_vi::Button112Click()
{
    // The button can be pressed before any warehouse was compared; then there is no voucher to
    // print.
    const data::Dataset& vouchers = m_matfin.QMftemp2;
    if (!vouchers.isActive() || vouchers.isEmpty())
        return;
    // Has to run before the dataset is bound below. Only the voucher is passed, so a date selected
    // in DBGrid35 does not narrow the printout.
    m_matfin.openVoucherLines(text(vouchers, "faktura120"));
    const QString name = QStringLiteral("frxQpartsodnal");
    report::Report rep(report::Layout::load(report::Layout::filePath(QStringLiteral("goods/") + name + QStringLiteral(".xml"))));
    report::bindDataset(rep, QStringLiteral("Qpartsodnal"), m_matfin.Qpartsodnal);
    const data::Session s = m_shell.scope();
    rep.setVariable(QStringLiteral("klient"), s.clientName);
    rep.setVariable(QStringLiteral("godina"), s.godina);
    // Without a main window or its translation the report keeps the texts of its layout.
    if (shell::Glaven0 && shell::Glaven0->translation)
        rep.setTranslator(shell::Glaven0->translation->izberi_jazik3(name));
    shell::openPreview(rep.prepare(), name);
}

} // namespace kovra::goods
