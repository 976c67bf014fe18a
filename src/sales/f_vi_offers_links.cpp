// The offers tab's sub-tab "Линкови": the files linked to the current offer
// or order, linked, shown in their folder or opened through the desktop
// (goods/links/links.h), as on the receipts and issues.

#include "sales/f_vi_offers.h"

#include "goods/links/links.h"
#include "sales/dm1_offers.h"
#include "ui/form.h"
#include "ui/layout.h"

namespace kovra::sales {

void OffersTab::buildLinks()
{
    auto* page = new QWidget(PageControl6);
    kSubLinks = PageControl6->addTab(page, QStringLiteral("Линкови"));
    DBGrid148 = create<ui::DBGrid>("DBGrid148");
    DBGrid148->setDataSource(&m_offers.DQprof_link);
    DBGrid148->addColumns({{"link", "Линк", 520}, {"note", "Забелешка", 260}});
    CheckBox94 = create<QCheckBox>("CheckBox94", QStringLiteral("Нов линк"));
    CheckBox94->setChecked(true);
    Button265 = create<QPushButton>("Button265", QStringLiteral("Поврзи фајл"));
    Button266 = create<QPushButton>("Button266", QStringLiteral("Фолдер"));
    Button267 = create<QPushButton>("Button267", QStringLiteral("Отвори фајл "));
    ui::onClick(Button265, [this] { Button265Click(); });
    ui::onClick(Button266, [this] { Button266Click(); });
    ui::onClick(Button267, [this] { Button267Click(); });

    ui::Box box = ui::Box::horizontal(page);
    ui::Box list = box.column(1);
    list.add(new QLabel(QStringLiteral("Линкови до фајлови поврзани со тековниот документ"), page));
    list.add(DBGrid148, 1);
    box.column().add(CheckBox94).add(Button265).add(Button266).add(Button267).stretch();

    // The links follow the header while the sub-tab shows them.
    auto show = [this] {
        if (PageControl6->currentIndex() == kSubLinks && m_offers.Qprof1.isActive() && !m_offers.Qprof_link.isActive())
            m_offers.Qprof_link.open();
    };
    connect(PageControl6, &QTabWidget::currentChanged, this, [show] { ui::guard(show); });
    connect(&m_offers.DQprof1, &data::DataSource::opened, this, [show] { ui::guard(show); });
}

void OffersTab::Button265Click()
{
    if (!m_offers.Qprof_link.isActive() && m_offers.Qprof1.isActive())
        m_offers.Qprof_link.open();
    goods::DocumentLinks(m_offers.Qprof_link).linkFile(CheckBox94->isChecked());
}

void OffersTab::Button266Click() { goods::DocumentLinks(m_offers.Qprof_link).showFolder(); }

void OffersTab::Button267Click() { goods::DocumentLinks(m_offers.Qprof_link).openFile(); }

} // namespace kovra::sales
