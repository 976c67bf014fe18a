// The ledger window's analytic summaries: "Аналитики" per account and
// "Аналит.+фирма" per account and partner, as a preview, a workbook or an
// interactive grid over the window from which a card opens.

#include "data/fields.h"
#include "ledger/reports/analytic.h"
#include "ledger/window/finansii.h"
#include "ledger/reports/reps.h"
#include "report/dataset_source.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QBoxLayout>

namespace kovra::ledger {

namespace {

using data::text;

// Denar amounts are shown without decimals and currency amounts with two; both patterns group the
// thousands.
const char* const Denars = "#,##0";
const char* const Currency = "#,##0.00";

} // namespace

// Creates the controls and the four grids, still without rows. attachAnalytic uses the grid
// pointers, so it has to come after this.
void Tf_finansii::buildAnalyticControls(QWidget* strip)
{
    Button6 = create<QPushButton>("Button6", QStringLiteral("Аналитики"));
    Button6->setToolTip(QStringLiteral("Преглед на кумулатив по аналитики"));
    Button7 = create<QPushButton>("Button7", QStringLiteral("Аналит.+фирма"));
    Button7->setToolTip(QStringLiteral("Кумулатив по аналитички конта + фирми "));
    // Its state goes as the first option to both summaries, which read it at the moment of the
    // click.
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral(" "));

    const ui::ColumnSpec amounts[] = {{"dolguva", "Долгува", 90, false, Denars},
                                      {"pobaruva", "Побарува", 90, false, Denars},
                                      {"saldo", "Салдо", 90, false, Denars}};
    // The code is only the caption of the svaluta column, which differs between the two currency
    // grids. The currency balance is saldo2, because these grids also show the denar saldo.
    auto currencyColumns = [](const char* code) {
        return std::vector<ui::ColumnSpec>{{"svaluta", code, 40},
                                           {"doleur", "Dolguva", 90, false, Currency},
                                           {"pobeur", "Pobaruva", 90, false, Currency},
                                           {"saldo2", "Saldo", 90, false, Currency}};
    };
    // One row describes one grid. The grid member points to the window's own pointer, which the
    // loop below fills, and the name is what showAnalytic later searches for, so it has to agree
    // with the name in the CardForm.
    struct GridDef {
        ui::DBGrid** grid;
        const char* name;
        bool partners;
        std::vector<ui::ColumnSpec> currency;   // empty: the denar form
        const char* unit;
    };
    const GridDef grids[] = {
        {&DBGrid22, "DBGrid22", false, {}, "д.един"},
        {&DBGrid23, "DBGrid23", false, currencyColumns("Валута"), "д.един"},
        {&DBGrid24, "DBGrid24", true, {}, "д.ед."},
        {&DBGrid25, "DBGrid25", true, currencyColumns("dev."), "д.един"},
    };
    for (const GridDef& d : grids) {
        ui::DBGrid* g = create<ui::DBGrid>(d.name);
        *d.grid = g;
        g->setReadOnly(true);
        g->addColumns({{"konto", "Конто", 60}, {"konto_ime", "Име на контото", 200}});
        if (d.partners)
            g->addColumns({{"firma", "Фирма", 50}, {"fir_ime", "Име на фирмата", 200}});
        g->addColumns(amounts);
        // For the denar form the list is empty and adds nothing, so a single loop builds both
        // forms.
        g->addColumns(d.currency);
        g->addColumn(QStringLiteral("edin"), QString::fromUtf8(d.unit), 40);
        // Hidden until showAnalytic places it over the window. A click on a title hides it again
        // without choosing a row.
        g->setVisible(false);
        g->onCellClick = [this, g](int) { ui::guard([this, g] { analyticGridClick(g); }); };
        g->onDblClick = [this, g] { ui::guard([this, g] { analyticGridDblClick(g); }); };
        g->onTitleClick = [g](int) { g->setVisible(false); };
    }

    ui::onClick(Button6, [this] { Button6Click(); });
    ui::onClick(Button7, [this] { Button7Click(); });
    for (QPushButton* b : {Button6, Button7})
        ui::onHover(b, [this] { outlineInputs({ME1, ME2, odkonto, dokonto}); });

    // The cast isn't checked: the strip must already carry a FlowLayout.
    auto* row = static_cast<ui::FlowLayout*>(strip->layout());
    for (QWidget* w : std::initializer_list<QWidget*>{Button6, Button7, CheckBox2})
        row->addWidget(w);
}

// Only the address is kept, so the object has to outlive its use by this window. It must be
// attached before either button is clicked, as both handlers go through m_analytic.
void Tf_finansii::attachAnalytic(Dm1Analytic& analytic)
{
    m_analytic = &analytic;
    DBGrid22->setDataSource(&analytic.DQknan);
    DBGrid23->setDataSource(&analytic.DQDEVknan);
    DBGrid24->setDataSource(&analytic.DQknanfir);
    DBGrid25->setDataSource(&analytic.DQDEVknanfir);
}

void Tf_finansii::Button6Click()
{
    // If datavomemo returns false nothing is opened. The period members are read only after it has
    // returned true.
    if (!datavomemo())
        return;
    const AnalyticOptions opt{CheckBox2->isChecked(), false, m_dm->clientOption("denonly") == 1};
    const CardForm form = m_analytic->openByAccount(m_dm->ledgerSession(), {i_godina, i_oddata, i_dodata, i_kcg},
                                                    reportFilter(), opt);
    showAnalytic(form, QStringLiteral("Qknan"), false);
}

void Tf_finansii::Button7Click()
{
    if (!datavomemo())
        return;
    // Unlike the summary by account, which passes a fixed false, this one takes its second option
    // from the client's fl11 setting.
    const AnalyticOptions opt{CheckBox2->isChecked(), m_dm->clientOption("fl11") == 1,
                              m_dm->clientOption("denonly") == 1};
    const CardForm form = m_analytic->openByAccountPartner(
        m_dm->ledgerSession(), {i_godina, i_oddata, i_dodata, i_kcg}, reportFilter(), opt);
    showAnalytic(form, QStringLiteral("Qknanfir"), true);
}

// Sends an opened summary to preview, grid or workbook by the chosen radio button. The form has to
// carry a dataset, as it is dereferenced at once. The bind name comes from the caller and stays
// the same for denar and currency rows, so a layout finds its rows under one name whichever form
// was opened.
void Tf_finansii::showAnalytic(const CardForm& form, const QString& bindName, bool partners)
{
    data::Dataset& rows = *form.dataset;
    if (RadioButton1->isChecked()) {
        report::Report rep(Tf_reps::loadLayout(form.layout));
        // The sums become part of the report before the rows are bound and the pages are prepared;
        // added later they would miss the prepared pages.
        if (form.currency)
            addCurrencySums(rep, rows, bindName);
        report::bindDataset(rep, bindName, rows);
        m_reps->prepare(rep, form.layout, reportTitle(m_dm->ledgerSession()));
        m_reps->showPreview(rep.prepare(), form.layout);
    } else if (RadioButton3->isChecked()) {
        ui::DBGrid* grid = findChild<ui::DBGrid*>(form.grid);
        // The right edges lie between 1250 and 1256 (462 + 794 = 1256, 83 + 1167 = 1250), so a
        // grid with more columns grows to the left. A name absent from this table gets an empty
        // rectangle, so a new grid needs an entry here too.
        static const QHash<QString, QRect> places{{QStringLiteral("DBGrid22"), QRect(462, 3, 794, 272)},
                                                  {QStringLiteral("DBGrid23"), QRect(224, 3, 1029, 272)},
                                                  {QStringLiteral("DBGrid24"), QRect(305, 3, 950, 272)},
                                                  {QStringLiteral("DBGrid25"), QRect(83, 3, 1167, 272)}};
        grid->setGeometry(places.value(form.grid));
        grid->raise();
        grid->setVisible(true);
        // Puts the cursor on the window's current account, with the partner where the rows have
        // one. The values must follow the order of the field names in the key.
        const QString konto = m_dm->ledgerPart().currentKonto();
        if (partners)
            rows.locate(QStringLiteral("konto;firma"), QVariantList{konto, m_dm->ledgerPart().currentFirma()});
        else
            rows.locate(QStringLiteral("konto"), konto);
    }
    removeOutlines();
    if (RadioButton2->isChecked()) {
        statusText(QStringLiteral("Експорт во ексцел фајл"));
        StatusBar1->showMessage(partners ? exportAnalyticPartners(rows, form.currency, m_dm->ledgerSession().lng)
                                         : exportAnalytic(rows, form.currency));
    }
}

// Makes the clicked row's account the window's current one, and its partner too in the two partner
// grids. Without rows the selection stays as it is.
void Tf_finansii::analyticGridClick(ui::DBGrid* grid)
{
    data::Dataset* rows = grid->dataset();
    if (!rows || rows->isEmpty())
        return;
    postavi_konto(text(*rows, "konto"));
    if (grid == DBGrid24 || grid == DBGrid25)
        postavi_firma(rows->fieldByName("firma")->asInteger());
}

void Tf_finansii::analyticGridDblClick(ui::DBGrid* grid)
{
    // Comes first because the card reads the window's current account and partner, which this call
    // sets from the row. The grid is hidden next, so that it doesn't cover a card shown as a grid.
    analyticGridClick(grid);
    grid->setVisible(false);
    if (grid == DBGrid24 || grid == DBGrid25)
        Button5Click();
    else
        Button3Click();
}

} // namespace kovra::ledger
