// The outgoing tab's sub-tab "Позиција": the current line's item per storage
// position pair of the issuing warehouse, a pair taken into the line, the
// pair given to every line at one, and the picking order's button.

#include "sales/f_vi_outgoing.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "sales/dm1_sales.h"
#include "ui/commandlabel.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QLabel>

namespace kovra::sales {

void OutgoingTab::buildPositions()
{
    QWidget* page = subTabs[size_t(kSubPosition)];
    DBGrid53 = create<ui::DBGrid>("DBGrid53");
    DBGrid53->setDataSource(&m_sales.DMitpoz12);
    DBGrid53->setReadOnly(true);
    DBGrid53->addColumns({{"poz1", "Позиција 1", 110}, {"poz2", "Позиција 1", 110},
                          {"kol", "Количина", 90, false, "#,##0.####"}});
    DBGrid53->onDblClick = [this] { DBGrid53DblClick(); };
    Button76 = create<QPushButton>("Button76", QStringLiteral("Рефреш"));
    ui::onClick(Button76, [this] { Button76Click(); });
    CheckBox12 = create<QCheckBox>("CheckBox12", QStringLiteral("Нормализирај количини"));
    CheckBox12->setToolTip(
        QStringLiteral("Кога со двоен клик се превзема позиција, ако количината е помала, се дели на два дела"));
    Label362 = ui::asCommand(create<ui::ClickLabel>("Label362", QStringLiteral("Постави позиција за сите")), QString(),
                             [this] { Label362Click(); });
    Button77 = create<QPushButton>("Button77", QStringLiteral("Печати налог за излез"));
    ui::onClick(Button77, [this] { Button77Click(); });

    ui::Box box = ui::Box::horizontal(page);
    ui::Box list = box.column(1);
    list.add(new QLabel(QStringLiteral("Просторни позиции кај се наоѓа материјалот"), page));
    list.add(DBGrid53, 1);
    box.column().add(Button76).add(CheckBox12).add(Label362).add(Button77).stretch();
    PageControl1->setTabVisible(kSubPosition, true);

    // A line's item shown, or the position column entered: its positions
    // in the issuing warehouse when the warehouse keeps them.
    auto fill = [this] {
        m_sales.it_poz12(data::text(m_goods.Qizlez2, "itemno"), data::text(m_goods.Qizlez1, "mag"),
                         m_sales.issuePositionsKept());
    };
    positionsRefresh = fill;
    positionsShown = fill;
}

void OutgoingTab::Button76Click() { m_sales.refreshPositions(); }

void OutgoingTab::DBGrid53DblClick() { m_sales.takePosition(CheckBox12->isChecked()); }

void OutgoingTab::Label362Click() { m_sales.setPositionsForAll(); }

} // namespace kovra::sales
