// The outgoing tab's sub-tabs "Декларации" (labels and declarations of the
// issued pieces, sales/issuelabels.h) and "Линкови" (the files linked to the
// issue, goods/links/links.h).

#include "sales/f_vi_outgoing.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/links/links.h"
#include "ledger/dm1_ledger.h"
#include "sales/dm1_sales.h"
#include "sales/issuelabels.h"
#include "shell/clients.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QButtonGroup>
#include <QLabel>

namespace kovra::sales {

// Builds the declarations sub-tab and makes it visible as the last step. The fields hold no state
// of their own elsewhere: both print buttons read them at the moment of the click. The button
// group makes the two radio buttons exclude each other, and one is checked at the start, so a
// single isChecked() later tells which kind is wanted.
void OutgoingTab::buildLabels()
{
    QWidget* page = subTabs[size_t(kSubDeclarations)];
    CheckBox76 = create<QCheckBox>("CheckBox76", QStringLiteral("Со цени"));
    CheckBox115 = create<QCheckBox>("CheckBox115", QStringLiteral("Увозник"));
    RadioButton35 = create<QRadioButton>("RadioButton35", QStringLiteral("Обувки"));
    RadioButton36 = create<QRadioButton>("RadioButton36", QStringLiteral("Текстил"));
    RadioButton35->setChecked(true);
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(RadioButton35);
    kinds->addButton(RadioButton36);
    Edit75 = create<QLineEdit>("Edit75");
    Edit75->setMaximumWidth(160);
    Edit76 = create<QLineEdit>("Edit76", QStringLiteral("1"));
    Edit76->setMaximumWidth(80);
    Button206 = create<QPushButton>("Button206", QStringLiteral("5x13"));
    Button257 = create<QPushButton>("Button257", QStringLiteral("Печати"));
    ui::onClick(Button206, [this] { Button206Click(); });
    ui::onClick(Button257, [this] { Button257Click(); });

    ui::Box box = ui::Box::vertical(page);
    box.row().add(Button206).add(CheckBox76).add(CheckBox115).stretch();
    box.row().labelled(QStringLiteral("Бренд"), Edit75).labelled(QStringLiteral("Извозник"), Edit76).stretch();
    box.row().add(RadioButton35).add(RadioButton36).add(Button257).stretch();
    box.stretch();
    PageControl1->setTabVisible(kSubDeclarations, true);
}

// The gate both print buttons pass first. It gives false when there is no header row or the lines
// query is closed; an open query without lines still passes.
bool OutgoingTab::labelLinesReady()
{
    if (!data::hasRows(m_goods.Qizlez1) || !m_goods.Qizlez2.isActive())
        return false;
    // Saving comes before the refresh, so that the lines read back for the print include what the
    // operator has just typed.
    m_goods.saveOpenDocuments();
    m_goods.Qizlez2.refresh();
    return true;
}

// Fills Mdeklaracii from the lines of the issue and opens the label sheet made from it in the
// preview. The same prices flag goes to the filling and to the printing, so the two have to stay
// in step.
void OutgoingTab::Button206Click()
{
    if (!labelLinesReady())
        return;
    const bool prices = CheckBox76->isChecked();
    fillIssueLabels(m_goods.Mdeklaracii, issueLabelLines(m_goods.connection(), m_goods.Qizlez1, m_goods.Qizlez2),
                    prices, issueIntoShop(m_goods.Qizlez1));
    const QString layout = issueLabelLayout(CheckBox115->isChecked());
    // The name is what follows the first slash of the layout path: "a/b" gives "b", and a path
    // without a slash would give an empty name. The translator and the preview take this short
    // name, the print takes the whole path.
    const QString name = layout.section(u'/', 1);
    const goods::DeclarationPrint p{m_clients.clientText(QStringLiteral("cl_ime")), Edit75->text(),
                                    shell::layoutTranslator(name)};
    shell::openPreview(goods::printLabelSheet(layout, m_goods.Mdeklaracii, prices, p), name);
}

// The counterpart of Button206Click for declarations: the same table is filled anew, by
// fillIssueDeclarations, and the radio buttons choose the layout.
void OutgoingTab::Button257Click()
{
    if (!labelLinesReady())
        return;
    fillIssueDeclarations(m_goods.Mdeklaracii,
                          issueLabelLines(m_goods.connection(), m_goods.Qizlez1, m_goods.Qizlez2));
    bool number = false;
    // The exporter's number is typed freely: " 7 " gives 7, while an empty text or "abc" fails to
    // convert and falls back to 1. A typed 0 or negative number does convert and is passed on as
    // it is.
    const int exporter = Edit76->text().trimmed().toInt(&number);
    m_goods.postavi_firma(number ? exporter : 1);
    // The flag picks the layout name here and is passed on to printDeclarations, so the
    // translator, the print and the preview agree on one kind.
    const bool shoes = RadioButton35->isChecked();
    const QString layout = shoes ? QStringLiteral("frxRdekl_obuvki") : QStringLiteral("frxRdekl_tex");
    const goods::DeclarationPrint p{m_clients.clientText(QStringLiteral("cl_ime")), Edit75->text(),
                                    shell::layoutTranslator(layout)};
    shell::openPreview(goods::printDeclarations(shoes, m_goods.Mdeklaracii, m_ledger.Qfirmi, p), layout);
}

// Builds the links sub-tab over DQizlez_link and ties the opening of its query to the tab being
// shown.
void OutgoingTab::buildLinks()
{
    QWidget* page = subTabs[size_t(kSubLinks)];
    DBGrid50 = create<ui::DBGrid>("DBGrid50");
    DBGrid50->setDataSource(&m_goods.DQizlez_link);
    DBGrid50->addColumns({{"link", "Линк", 520}, {"note", "Забелешка", 260}});
    CheckBox11 = create<QCheckBox>("CheckBox11", QStringLiteral("Нов линк"));
    CheckBox11->setChecked(true);
    Button71 = create<QPushButton>("Button71", QStringLiteral("Поврзи фајл"));
    Button72 = create<QPushButton>("Button72", QStringLiteral("Фолдер"));
    Button73 = create<QPushButton>("Button73", QStringLiteral("Отвори фајл "));
    ui::onClick(Button71, [this] { Button71Click(); });
    ui::onClick(Button72, [this] { Button72Click(); });
    ui::onClick(Button73, [this] { Button73Click(); });

    ui::Box box = ui::Box::horizontal(page);
    ui::Box list = box.column(1);
    list.add(new QLabel(QStringLiteral("Линкови до фајлови поврзани со тековниот документ"), page));
    list.add(DBGrid50, 1);
    box.column().add(CheckBox11).add(Button71).add(Button72).add(Button73).stretch();

    // The links follow the header while the sub-tab shows them.
    auto show = [this] {
        // The query is opened only with the sub-tab in front and the header open, so the links
        // cost nothing while the operator works elsewhere. An already open query is left alone.
        if (PageControl1->currentIndex() == kSubLinks && m_goods.Qizlez1.isActive() && !m_goods.Qizlez_link.isActive())
            m_goods.Qizlez_link.open();
    };
    // Two events can make the links due: the operator turns to the sub-tab, or the header is
    // opened while the sub-tab is already in front. Without the second the grid could stay closed
    // until the tab is changed.
    connect(PageControl1, &QTabWidget::currentChanged, this, [show] { ui::guard(show); });
    connect(&m_goods.DQizlez1, &data::DataSource::opened, this, [show] { ui::guard(show); });
}

void OutgoingTab::Button71Click()
{
    // The file is linked through the links query, so it is opened here if the sub-tab's handler
    // has not done so. The check box is read at the click and decides the argument of linkFile.
    if (!m_goods.Qizlez_link.isActive() && m_goods.Qizlez1.isActive())
        m_goods.Qizlez_link.open();
    goods::DocumentLinks(m_goods.Qizlez_link).linkFile(CheckBox11->isChecked());
}

// Works on the links query in the state it has; the opening is left to the handler in buildLinks()
// and to Button71Click.
void OutgoingTab::Button72Click() { goods::DocumentLinks(m_goods.Qizlez_link).showFolder(); }

void OutgoingTab::Button73Click() { goods::DocumentLinks(m_goods.Qizlez_link).openFile(); }

} // namespace kovra::sales
