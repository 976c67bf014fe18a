// The incoming tab's sub-tab "Линкови": the files linked to the open
// document, linked, shown in their folder or opened through the desktop
// (goods/links/links.h).

#include "goods/f_vi.h"

#include "goods/dm1_goods.h"
#include "goods/links/links.h"
#include "ui/layout.h"

namespace kovra::goods {

namespace {

// The sub-tab's place in PageControl2.
constexpr int kLinksTab = 7;

} // namespace

void Tf_vi::buildLinks(QWidget* page)
{
    Label_linkovi = create<QLabel>("Label_linkovi", QStringLiteral("Линкови до фајлови поврзани со тековниот документ"));
    DBGrid49 = create<ui::DBGrid>("DBGrid49");
    DBGrid49->setDataSource(&m_goods.DQvlez_link);
    DBGrid49->addColumns({{"link", "Линк", 520}, {"note", "Забелешка", 260}});
    CheckBox10 = create<QCheckBox>("CheckBox10", QStringLiteral("Нов линк"));
    CheckBox10->setChecked(true);
    Button68 = create<QPushButton>("Button68", QStringLiteral("Поврзи фајл"));
    Button69 = create<QPushButton>("Button69", QStringLiteral("Фолдер"));
    Button70 = create<QPushButton>("Button70", QStringLiteral("Отвори фајл "));
    ui::onClick(Button68, [this] { Button68Click(); });
    ui::onClick(Button69, [this] { Button69Click(); });
    ui::onClick(Button70, [this] { Button70Click(); });

    ui::Box box = ui::Box::horizontal(page);
    ui::Box list = box.column(1);
    list.add(Label_linkovi);
    list.add(DBGrid49, 1);
    ui::Box commands = box.column();
    commands.add(CheckBox10).add(Button68).add(Button69).add(Button70).stretch();

    // The links follow the header while the sub-tab shows them; a header
    // the moving list reopens closes them with it.
    auto show = [this] {
        if (PageControl2->currentIndex() == kLinksTab && m_goods.Qvlez1.isActive() && !m_goods.Qvlez_link.isActive())
            m_goods.Qvlez_link.open();
    };
    connect(PageControl2, &QTabWidget::currentChanged, this, [show] { ui::guard(show); });
    connect(&m_goods.DQvlez1, &data::DataSource::opened, this, [show] { ui::guard(show); });
}

void Tf_vi::Button68Click()
{
    if (!m_goods.Qvlez_link.isActive() && m_goods.Qvlez1.isActive())
        m_goods.Qvlez_link.open();
    DocumentLinks(m_goods.Qvlez_link).linkFile(CheckBox10->isChecked());
}

void Tf_vi::Button69Click() { DocumentLinks(m_goods.Qvlez_link).showFolder(); }

void Tf_vi::Button70Click() { DocumentLinks(m_goods.Qvlez_link).openFile(); }

} // namespace kovra::goods
