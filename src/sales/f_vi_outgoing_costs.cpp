/*
 * Fills the costs sub-tab of the outgoing documents and wires its commands. The constructor
 * creates the widgets through the tab, moves them onto the sub-tab's page, lays them out and
 * finally makes the sub-tab visible. The click handlers leave the data work to Dm1Sales and only
 * report its outcome in the status bar or a dialog. The grid reads a data source held by Dm1Goods,
 * so no handler here fills it.
 */
#include "sales/f_vi_outgoing_costs.h"

#include "core/paths.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/kindviews.h"
#include "office/desktop.h"
#include "sales/dm1_sales.h"
#include "sales/f_vi_outgoing.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

namespace kovra::sales {

OutgoingCosts::OutgoingCosts(goods::Tf_vi& vi, OutgoingTab& tab, Dm1Sales& sales, goods::Dm1Goods& goods)
    : QObject(&tab), m_vi(vi), m_tab(tab), m_sales(sales), m_goods(goods)
{
    setObjectName(QStringLiteral("OutgoingCosts"));
    const int index = goods::outgoingpage::Costs;
    QWidget* page = m_tab.subTabs[size_t(index)];
    // The click handler copies the member pointer and this, so it stays valid after the
    // constructor and this lambda are gone.
    auto link = [this](const char* name, const char* caption, void (OutgoingCosts::*click)()) {
        return ui::asCommand(m_tab.create<ui::ClickLabel>(name, QString::fromUtf8(caption)), {},
                             [this, click] { (this->*click)(); });
    };
    Label373 = m_tab.create<QLabel>("Label373", QStringLiteral("Евидентни трошкови по видови"));
    DBGrid129 = m_tab.create<ui::DBGrid>("DBGrid129");
    DBGrid129->setDataSource(&m_goods.DQizlez1_tros);
    DBGrid129->addColumns({{"opis_tros", "Опис ", 220, true}, {"iznos", "Износ", 90, false, "#,##0"}});
    Button223 = m_tab.create<QPushButton>("Button223", QStringLiteral("Освежи листа"));
    ui::onClick(Button223, [this] { Button223Click(); });
    Label374 = link("Label374", "RECO Report", &OutgoingCosts::Label374Click);
    Label375 = link("Label375", "Тест FA", &OutgoingCosts::Label375Click);
    for (QWidget* w : std::initializer_list<QWidget*>{Label373, DBGrid129, Button223, Label374, Label375})
        w->setParent(page);
    ui::Box box = ui::Box::horizontal(page);
    box.add(DBGrid129, 1);
    ui::Box side = box.column();
    side.add(Label373).add(Button223).add(Label374).add(Label375).stretch();
    m_tab.PageControl1->setTabVisible(index, true);
}

QString OutgoingCosts::recoTemplate()
{
    return QDir(core::paths::settingFolder(QStringLiteral("folders.xls"), QStringLiteral("xls")))
        .filePath(QStringLiteral("Reco model.xlsx"));
}

void OutgoingCosts::Button223Click()
{
    // A negative result is the refusal; zero or more passes without a message.
    if (m_sales.refreshCosts() < 0)
        m_vi.StatusBar1->showMessage(QStringLiteral("Документот не може да се менува"));
}

void OutgoingCosts::Label374Click()
{
    const QString path = recoTemplate();
    // Tested before anything is written, so a missing template ends in a message naming the path
    // and leaves no half-made report. A folder of that name fails the test too.
    if (!QFileInfo(path).isFile()) {
        ui::dialogs().message(QStringLiteral("Ne postoi fajl ") + path);
        return;
    }
    const QString target = core::paths::tempFile(QStringLiteral("Reco report.xlsx"));
    m_sales.writeReco(path, target);
    office::Desktop::instance().openFile(target);
    m_vi.StatusBar1->showMessage(target);
}

void OutgoingCosts::Label375Click()
{
    for (const QString& fa : m_sales.missingWorkOrders())
        ui::dialogs().message(QStringLiteral("Не постои налог ") + fa);
}

} // namespace kovra::sales
