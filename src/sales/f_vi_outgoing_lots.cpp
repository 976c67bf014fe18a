// The outgoing tab's sub-tab "Лот": the lots of the current line's item in
// stock, a quantity distributed over them and a lot taken by a double click.
// buildLots() also builds the serial-number sub-tab (f_vi_outgoing_serials.cpp).

#include "sales/f_vi_outgoing.h"

#include "goods/dm1_goods.h"
#include "sales/dm1_sales.h"
#include "sales/issuelines.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QLabel>
#include <QScopeGuard>

namespace kovra::sales {

void OutgoingTab::buildLots()
{
    QWidget* page = subTabs[size_t(kSubLot)];
    ui::Box box = ui::Box::vertical(page);
    ui::Box top = box.row();
    top.add(new QLabel(QStringLiteral("Лотови на залиха за"), page));
    for (const char* name : {"itemno", "opis_item"}) {
        auto* t = new ui::DBText(page);
        t->setDataSource(&m_goods.DQizlez2);
        t->setDataField(QLatin1String(name));
        top.add(t);
    }
    top.stretch();

    DMlot_vi = new data::DataSource(&m_goods.lots.Mlot_vi, this);
    DBGrid57 = create<ui::DBGrid>("DBGrid57");
    DBGrid57->setDataSource(DMlot_vi);
    DBGrid57->setReadOnly(true);
    DBGrid57->addColumns({{"lot", "Лот", 140},
                          {"ec", "E/C", 90},
                          {"kol", "Количина", 80, false, "#,##0.####"},
                          {"cena", "Маг.цена", 80, false, "#,##0.00##"}});
    DBGrid57->columnsChanged();
    DBGrid57->onDblClick = [this] { DBGrid57DblClick(); };
    box.add(DBGrid57, 1);

    Edit18 = create<QLineEdit>("Edit18", QStringLiteral("0"));
    Edit18->setMaximumWidth(90);
    Button84 = create<QPushButton>("Button84", QStringLiteral("Спроведи во испратница"));
    ui::onClick(Button84, [this] { Button84Click(); });
    box.row().labelled(QStringLiteral("Распредели количина"), Edit18).add(Button84).stretch();
    PageControl1->setTabVisible(kSubLot, true);

    buildSerials();
    // The lines grid's serial-number hits and its save go to the line's serial rows.
    serialFound = [this](const QString& sbroj) { m_sales.takeFoundSerial(sbroj); };
    serialsApply = [this] { m_sales.applyIssueSerials(); };
}

void OutgoingTab::Button84Click()
{
    bool number = false;
    const core::Currency quantity = core::Currency::fromString(Edit18->text().trimmed(), &number);
    if (!number) {
        ui::dialogs().message(QStringLiteral("Распредели количина: внесете број"));
        Edit18->setFocus();
        return;
    }
    Dm1Sales::LotDistribution d;
    {
        // The lot list is not refilled by the line events while lines are written.
        m_vi.stop2 = 1;
        const auto lower = qScopeGuard([this] { m_vi.stop2 = 0; });
        d = m_sales.distributeLots(quantity);
    }
    if (d.result == Dm1Sales::LotDistribution::TooMuch)
        ui::dialogs().message(QStringLiteral("Може да се распределат ") + quantityText(d.available));
    m_sales.refreshLineLots();
    focusLines();
}

void OutgoingTab::DBGrid57DblClick()
{
    m_sales.takeLot();
    focusLines();
}

void OutgoingTab::focusLines() { DBGrid10->setFocus(); }

} // namespace kovra::sales
