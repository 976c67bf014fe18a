// The corrections of the page "Прегледи": the shop list, the source
// warehouse box, the two choices and the six buttons; each reads the chosen
// shop and the period boxes and hands them to RetailCorrections.

#include "retail/f_vi_retail.h"

#include "core/formats.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "retail/corrections.h"
#include "retail/dm1_retail.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>

namespace kovra::retail {

using data::hasRows;
using data::text;

// Kept apart from the building of the other pages because it needs the reports module. The first
// call creates m_corrections together with its controls; a later call finds it set and returns, so
// the controls are not added twice.
void RetailTab::installCorrections(goods::Dm1GoodsReports& reports)
{
    if (m_corrections)
        return;
    m_corrections = std::make_unique<RetailCorrections>(m_goods.connection(), m_shell, m_goods, reports, m_sales,
                                                        m_retail);
    // Messages sent during a correction go to the status bar, where runCorrection later replaces
    // them with the count of documents.
    m_corrections->progress = [this](const QString& t) { m_vi.StatusBar1->showMessage(t); };

    QWidget* page = subPages[kSubReviews];
    auto* box = qobject_cast<QBoxLayout*>(page->layout());
    DBGrid32 = create<ui::DBGrid>("DBGrid32");
    DBGrid32->setDataSource(&m_retail.DQprodav);
    DBGrid32->setReadOnly(true);
    DBGrid32->addColumn(QStringLiteral("mag"), QStringLiteral("Прод."), 50);
    DBGrid32->addColumn(QStringLiteral("mag_opis"), QStringLiteral("Продавница"), 180);
    DBGrid32->addColumn(QStringLiteral("cgrupa"), QStringLiteral("Цен. гр."), 50);
    DBGrid32->setMaximumHeight(120);
    Edit31 = create<QLineEdit>("Edit31", QStringLiteral("М1"));
    Edit31->setMaximumWidth(60);
    CheckBox19 = create<QCheckBox>("CheckBox19", QStringLiteral("замени ги старите корекции"));
    CheckBox41 = create<QCheckBox>("CheckBox41", QStringLiteral("Земи количина иако нема на залиха"));
    // The handlers are passed as member pointers, so one helper can wire all six buttons.
    auto button = [this](const char* name, const char* caption, QStringList (RetailTab::*handler)()) {
        auto* b = create<QPushButton>(name, QString::fromUtf8(caption));
        // The click drops the returned list of documents; it serves callers that run the handler
        // directly.
        ui::onClick(b, [this, handler] { (this->*handler)(); });
        return b;
    };
    Button56 = button("Button56", "Спроведи Корекција на цена за продажби по различни цени ПОЕДИНЕЧНО по дата",
                      &RetailTab::Button56Click);
    Button224 = button("Button224", "Спроведи Корекција на цена за продажби по различни цени ВКУПНО за период",
                       &RetailTab::Button224Click);
    Button258 = button("Button258", "Нивелација за испратници со рабат d1-d2 ", &RetailTab::Button258Click);
    Button227 = button("Button227", "Финансиско порамнување до Дата2", &RetailTab::Button227Click);
    Button119 = button("Button119", "Дополни минусни количини од Магацин до Дата 2", &RetailTab::Button119Click);
    Button279 = button("Button279", "Дополни со продадени производи D1-D2", &RetailTab::Button279Click);

    auto* group = new QGroupBox(QStringLiteral("Корекции"), page);
    auto* g = new QGridLayout(group);
    // The shop list spans four rows, so it stands beside both columns of commands, which all work
    // on its current row.
    g->addWidget(DBGrid32, 0, 0, 4, 1);
    g->addWidget(Button56, 0, 1);
    g->addWidget(Button224, 1, 1);
    g->addWidget(CheckBox19, 2, 1);
    g->addWidget(Button258, 3, 1);
    g->addWidget(Button227, 0, 2);
    auto* source = new QHBoxLayout;
    source->addWidget(new QLabel(QStringLiteral("Магацин"), group));
    source->addWidget(Edit31);
    source->addWidget(CheckBox41);
    source->addStretch(1);
    g->addLayout(source, 1, 2);
    g->addWidget(Button119, 2, 2);
    g->addWidget(Button279, 3, 2);
    // Inserted at position 0, so the corrections stand above what the page already holds.
    box->insertWidget(0, group);
    // Fills the grid bound above; runCorrection takes the shop and its price group from this
    // query's current row.
    m_retail.openShops();
}

// The common path of the six buttons: it checks the conditions, gathers the choices, runs the
// given correction and reports the outcome. Nothing is run until the checks have passed. An empty
// result can mean a refusal as well as a run that formed no documents, so a caller cannot tell the
// two apart by it.
QStringList RetailTab::runCorrection(Finance finance,
                                     const std::function<CorrectionOutcome(const CorrectionChoice&)>& run)
{
    // A Silenced correction stops here without a message when the current activation has the right
    // r12. Finance::Always passes whatever the rights are.
    if (finance == Finance::Silenced && m_shell.activation.current().rights.has(QStringLiteral("r12")))
        return {};
    // Also protects the handlers' lambdas, which use m_corrections without a test of their own.
    if (!m_corrections)
        return {};
    if (!hasRows(m_retail.Qprodav)) {
        ui::dialogs().message(kNoShop);
        return {};
    }
    CorrectionChoice c;
    c.shop = text(m_retail.Qprodav, "mag").trimmed();
    c.cgrupa = text(m_retail.Qprodav, "cgrupa").trimmed();
    c.d1 = core::parseDate(m_vi.me11->text().trimmed());
    c.d2 = core::parseDate(m_vi.me12->text().trimmed());
    // Both dates are required whichever button was pressed, so a correction that runs up to the
    // second date still needs the first box filled in.
    if (!c.d1.isValid() || !c.d2.isValid()) {
        ui::dialogs().message(kBadPeriod);
        return {};
    }
    // Read at the moment of the click, so the operator can change the warehouse and the ticks
    // between two runs without rebuilding anything.
    c.source = Edit31->text();
    c.replace = CheckBox19->isChecked();
    c.withoutStock = CheckBox41->isChecked();
    const CorrectionOutcome out = run(c);
    // The count is shown for every finished run, zero included: three documents give "Формирани
    // документи: 3". A message from the correction itself comes in a dialog on top of it.
    m_vi.StatusBar1->showMessage(QStringLiteral("Формирани документи: %1").arg(out.formed.size()));
    if (!out.message.isEmpty())
        ui::dialogs().message(out.message);
    return out.formed;
}

QStringList RetailTab::Button56Click()
{
    // Shares priceCorrections with Button224Click. True here asks for corrections date by date,
    // false there for one total over the period.
    return runCorrection(Finance::Silenced,
                         [this](const CorrectionChoice& c) { return m_corrections->priceCorrections(c, true); });
}

QStringList RetailTab::Button224Click()
{
    return runCorrection(Finance::Silenced,
                         [this](const CorrectionChoice& c) { return m_corrections->priceCorrections(c, false); });
}

QStringList RetailTab::Button258Click()
{
    // The shop and the period come from the common path, so the correction itself does not read
    // the page's controls.
    return runCorrection(Finance::Silenced,
                         [this](const CorrectionChoice& c) { return m_corrections->levelDispatchNotes(c); });
}

QStringList RetailTab::Button227Click()
{
    // The one correction run with Finance::Always, so the right r12 does not stop it.
    return runCorrection(Finance::Always,
                         [this](const CorrectionChoice& c) { return m_corrections->financialBalancing(c); });
}

QStringList RetailTab::Button119Click()
{
    // The warehouse box and the tick for taking quantities without stock stand just above this
    // button and reach the correction as source and withoutStock.
    return runCorrection(Finance::Silenced,
                         [this](const CorrectionChoice& c) { return m_corrections->fillNegativeStock(c); });
}

QStringList RetailTab::Button279Click()
{
    // Goes through the same checks as the others, so without a chosen shop or a valid period
    // fillSold is not called.
    return runCorrection(Finance::Silenced, [this](const CorrectionChoice& c) { return m_corrections->fillSold(c); });
}

} // namespace kovra::retail
