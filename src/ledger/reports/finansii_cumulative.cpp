// The ledger window's cumulatives: the current voucher summed by
// description or remark, its short print, a partner's totals per account,
// the synthetic cards and the expenses and revenues at every level.

#include "core/formats.h"
#include "data/fields.h"
#include "ledger/window/finansii.h"
#include "ledger/masters/pickgrid.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "ledger/reports/voucherprint.h"
#include "report/dataset_source.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QBoxLayout>

namespace kovra::ledger {

using data::text;

// Called from buildReportStrip with a strip that already has its flow layout. The grids get no
// data source here; attachCumulatives binds them once the report module is known.
void Tf_finansii::buildCumulativeControls(QWidget* strip)
{
    auto button = [this](const char* name, const QString& caption, const QString& hint) {
        auto* b = create<QPushButton>(name, caption);
        b->setToolTip(hint);
        return b;
    };
    Button14 = button("Button14", QStringLiteral("Збир Опис"), QString());
    Button39 = button("Button39", QStringLiteral("Збир забел"), QString());
    Button38 = button("Button38", QStringLiteral("скратен"),
                      QStringLiteral("Печати скратена форма од налог со кумулирани конта"));
    Label23 = linkButton(this, "Label23", QStringLiteral("ф>кон"));
    Label23->setToolTip(QStringLiteral("За фирма кои конта ги има книжено"));
    Label24 = linkButton(this, "Label24", QStringLiteral("син"));
    Label24->setToolTip(QStringLiteral("Синтетички картици (кк) по налози"));
    Button23 = button("Button23", QStringLiteral("Расходи 4"), QString());
    Button24 = button("Button24", QStringLiteral("Приходи 7"), QString());

    // Each tuple carries the address of a member pointer, so the loop can store the new grid in
    // DBGrid10 or DBGrid28. The two grids differ only in object name and first column.
    for (auto [grid, name, title, field] :
         {std::tuple{&DBGrid10, "DBGrid10", "Опис", "opis"}, std::tuple{&DBGrid28, "DBGrid28", "Забелешка", "zabeleska"}}) {
        ui::DBGrid* g = create<ui::DBGrid>(name);
        *grid = g;
        g->setReadOnly(true);
        g->addColumns({{field, title, 200},
                       {"data", "Дата", 70, false, "dd-MM-yy"},
                       {"dolguva", "Долгува", 90, false, "#,##0.00"},
                       {"pobaruva", "Побарува", 90, false, "#,##0.00"},
                       {"razlika", "Разлика", 90, false, "#,##0.00"}});
        g->setVisible(false);
        // A structured binding cannot be captured by a C++17 lambda, so the field name is copied
        // to a plain pointer. It points at a string literal, which outlives the loop and stays
        // valid for the click handler.
        const char* key = field;
        g->onCellClick = [this, g, key](int) { ui::guard([this, g, key] { voucherSumsClick(g, key); }); };
        g->onDblClick = [g] { g->setVisible(false); };
        g->onTitleClick = [g](int) { g->setVisible(false); };
    }

    ui::onClick(Button14, [this] { Button14Click(); });
    ui::onClick(Button39, [this] { Button39Click(); });
    ui::onClick(Button38, [this] { Button38Click(); });
    ui::onClick(Label23, [this] { Label23Click(); });
    ui::onClick(Label24, [this] { Label24Click(); });
    ui::onClick(Button23, [this] { Button23Click(); });
    ui::onClick(Button24, [this] { Button24Click(); });
    // These two reports take their period straight from ME1 and ME2 and ignore the account range,
    // so hovering outlines just those boxes.
    for (QPushButton* b : {Button23, Button24})
        ui::onHover(b, [this] { outlineInputs({ME1, ME2}); });

    // The unchecked cast relies on buildReportStrip having put a FlowLayout on the strip through
    // ui::Flow::on. A strip with another kind of layout would make this undefined behaviour.
    auto* row = static_cast<ui::FlowLayout*>(strip->layout());
    for (QWidget* w : std::initializer_list<QWidget*>{Button14, Button39, Button38, Label23, Label24, Button23,
                                                      Button24})
        row->addWidget(w);
}

void Tf_finansii::attachCumulatives()
{
    // Dereferences m_reports, so attachReports stores that pointer before calling here.
    DBGrid10->setDataSource(&m_reports->DQpoopisi);
    DBGrid28->setDataSource(&m_reports->DQpozabel);
}

// ------------------------------------------------------------ voucher sums

void Tf_finansii::toggleVoucherSums(ui::DBGrid* grid, data::Query& q)
{
    // One button both opens and closes its grid. The sums are queried again on each opening and
    // not on closing, so a reopened grid follows the voucher that is current then.
    Dm1Journal& d = *m_dm;
    // Goes before the query below so that the lines are applied by the time the sums are read. It
    // is skipped when there is no open voucher line.
    if (d.Qgkniga.isActive() && !d.Qgkniga.isEmpty())
        d.applyLines();
    // A grid already wider than 100 pixels keeps its width; a narrower one gets 560. Position and
    // height are reset on each click.
    grid->setGeometry(420, 8, grid->width() > 100 ? grid->width() : 560, 253);
    grid->setVisible(!grid->isVisible());
    grid->raise();
    if (!grid->isVisible())
        return;
    const data::Query& h = d.Qgkniga2;
    m_reports->openVoucherSums(q, text(h, "kcgpn"));
}

// Moves the voucher lines to a line whose description or remark equals the clicked sum's. The same
// field name is used in both datasets, so the grid's first column must exist under that name in
// Qgkniga too.
void Tf_finansii::voucherSumsClick(ui::DBGrid* grid, const char* field)
{
    data::Dataset* sums = grid->dataset();
    if (!sums || sums->isEmpty())
        return;
    m_dm->Qgkniga.locate(QLatin1String(field), sums->fieldByName(QLatin1String(field))->asString());
}

void Tf_finansii::Button14Click() { toggleVoucherSums(DBGrid10, m_reports->Qpoopisi); }

void Tf_finansii::Button39Click() { toggleVoucherSums(DBGrid28, m_reports->Qpozabel); }

// ------------------------------------------------------------ printed cumulatives

void Tf_finansii::Button38Click()
{
    // Prints the current voucher summed into Qnalogk, with the voucher header bound from Qgkniga2.
    // Nothing happens when no voucher is open.
    data::Query& h = m_dm->Qgkniga2;
    if (!h.isActive() || h.isEmpty())
        return;
    const data::Session s = m_dm->ledgerSession();
    // Copied into the preview callback by value, so the voucher that gets locked is the one
    // printed here, even if the user has moved to another by then.
    const QString kcgpn = text(h, "kcgpn");
    m_reports->openVoucherSums(m_reports->Qnalogk, kcgpn);
    m_reports->locateStandard(s, 10);
    const QString name = QStringLiteral("frxRQnalogk");
    report::Report rep(Tf_reps::loadLayout(name));
    report::bindDataset(rep, QStringLiteral("Qnalogk"), m_reports->Qnalogk);
    report::bindDataset(rep, QStringLiteral("Qgkniga2"), h);
    m_reps->newHeaderRow();
    m_reps->prepare(rep, name, reportTitle(s));
    m_reps->showPreview(rep.prepare(), name, [this, kcgpn] {
        if (lockPrintedVoucher(*m_dm, kcgpn))
            postavi_zakluceno();
        // Repaint the lines grid.
        DBGrid3->resize(DBGrid3->width() + 1, DBGrid3->height());
        // Takes the extra pixel back, so the grid ends at its former width after two real size
        // changes.
        DBGrid3->resize(DBGrid3->width() - 1, DBGrid3->height());
    }, this);
}

void Tf_finansii::Label23Click()
{
    // datavomemo checks the inputs, writes the report header row and sets the i_ members used
    // below. On false it has already told the user why.
    if (!datavomemo())
        return;
    const data::Session s = m_dm->ledgerSession();
    // A negative partner number becomes 0. With 0 the query still runs and the partner name on the
    // report is left blank.
    const int firma = std::max(0, m_dm->ledgerPart().currentFirma());
    m_reports->openPartnerTotals(s, {i_godina, i_oddata, i_dodata, i_kcg}, reportFilter(), firma);
    m_reports->locateStandard(s, 16);
    const QString name = QStringLiteral("frxRQknkumf");
    report::Report rep(Tf_reps::loadLayout(name));
    report::bindDataset(rep, QStringLiteral("Qknkumf"), m_reports->Qknkumf);
    const data::Query& partner = m_dm->ledgerPart().Qfirmi;
    rep.setVariable(QStringLiteral("firma"), firma);
    rep.setVariable(QStringLiteral("fir_ime"),
                    partner.isActive() && !partner.isEmpty() && firma > 0 ? text(partner, "fir_ime") : QString());
    m_reps->prepare(rep, name, reportTitle(s));
    m_reps->showPreview(rep.prepare(), name);
}

void Tf_finansii::Label24Click()
{
    if (!datavomemo())
        return;
    const data::Session s = m_dm->ledgerSession();
    // The synthetic prefix is compared with the first three characters of
    // the bounds, so that 1200..1299 takes in 120.
    QString k1 = m_dm->ledgerPart().currentKonto().left(3);
    // Without the range box both bounds are the current account's prefix: account 12000 gives 120
    // to 120. With it they come from the range inputs, whose defaults 0 and 99999999 are cut to 0
    // and 999.
    QString k2 = k1;
    if (CheckBox5->isChecked()) {
        k1 = odkonto->text().left(3);
        k2 = dokonto->text().left(3);
    }
    m_reports->openSyntheticCards(s, {i_godina, i_oddata, i_dodata, i_kcg}, reportFilter(), k1, k2);
    m_reports->locateStandard(s, 14);
    const QString name = QStringLiteral("frxRQknkartsin");
    report::Report rep(Tf_reps::loadLayout(name));
    report::bindDataset(rep, QStringLiteral("Qknkartsin"), m_reports->Qknkartsin);
    m_reps->prepare(rep, name, reportTitle(s));
    m_reps->showPreview(rep.prepare(), name);
}

// Shared by the expenses and revenues buttons. It does not go through datavomemo, so it validates
// the dates and fills the header row itself, and neither the year label nor the account range
// affects it.
void Tf_finansii::classLevels(QChar klasa)
{
    const QDate d1 = core::parseDate(ME1->text());
    const QDate d2 = core::parseDate(ME2->text());
    if (!d1.isValid() || !d2.isValid()) {
        // When the first date is good the second must be the bad one. If both are bad, the first
        // is shown.
        ui::dialogs().message(QStringLiteral("Периодот не е датум: ") + (d1.isValid() ? ME2->text() : ME1->text()));
        return;
    }
    const data::Session s = m_dm->ledgerSession();
    m_reports->openClassLevels(s, klasa, d1, d2);
    // Any class other than 4 takes the revenue heading and standard number, so a third class would
    // need its own branch here and at the title below.
    const bool expenses = klasa == u'4';
    m_reports->locateStandard(s, expenses ? 55 : 56);
    // The header row must be started, filled and posted before the report is prepared, as
    // datavomemo does for the other reports.
    m_reps->newHeaderRow();
    data::MemTable& t = m_reps->Mtemp;
    t.fieldByName("opis1")->setAsString(ME1->text() + QStringLiteral("  ") + ME2->text());
    t.fieldByName("opis2")->setAsString(expenses ? QStringLiteral("РАСХОДИ") : QStringLiteral("ПРИХОДИ"));
    t.post();
    const QString name = QStringLiteral("frxRQprihtros");
    report::Report rep(Tf_reps::loadLayout(name));
    report::bindDataset(rep, QStringLiteral("Qprihtros"), m_reports->Qprihtros);
    m_reps->prepare(rep, name, reportTitle(s));
    m_reps->showPreview(rep.prepare(), name);
}

void Tf_finansii::Button23Click() { classLevels(u'4'); }

void Tf_finansii::Button24Click() { classLevels(u'7'); }

} // namespace kovra::ledger
