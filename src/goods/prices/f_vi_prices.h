#pragma once
// The sub-tab "Корекција на цени" of the material-records window's incoming
// tab and the margin tools beside it: its controls and handlers, on the
// window (a child object of Tf_vi, built with it). The operations are
// goods/prices/pricecorrection.h.

#include "data/memtable.h"
#include "goods/prices/pricecorrection.h"

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QStringList>

#include <functional>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::ui { class DBGrid; }

namespace kovra::goods {

class Dm1Goods;
class Tf_vi;

// The current incoming document's key ("" without one), the open changes
// of the window's documents written first.
QString currentIncoming(Dm1Goods& goods);
// The pairs given to the stock cache's queue and the cache rebuilt.
void rebuildStock(Dm1Goods& goods, const std::vector<std::pair<QString, QString>>& pairs);

class PriceCorrectionPanel : public QObject {
    Q_OBJECT
public:
    PriceCorrectionPanel(Tf_vi& window, shell::Dm1Shell& shell, Dm1Goods& goods);

    // The panel of window `w` (none before it is built).
    static PriceCorrectionPanel* of(Tf_vi& w);

    QPushButton* Button80;    // "!!! Проследи ги влезните цени на излезните документи "
    QPushButton* BitBtn7;     // "Рекалкулирај за цела група  документи и спроведи  во излезните"
    QPushButton* Button115;   // levelling from the receipt
    QPushButton* Button118;   // levelling from the outgoing tab's transfer
    QPushButton* Button111;   // the same levelling for the shop in Edit30
    QLineEdit* Edit30;        // another shop's code
    QPushButton* Button121;   // planned prices into every document of the warehouse
    QPushButton* Button193;   // "Постави цени од ценовна група"
    QLabel* Label415;         // "Документи без цена"
    QPushButton* Button36;    // "Смени цени во материјали"
    QLabel* Label484;         // "Последна цена во мат. ако е 0"
    ui::DBGrid* DBGrid131;    // the documents without price (Mizl_cen0)
    QLabel* Label421;         // "Фиксна маржа %"
    QLineEdit* Edit70;        // the margin, "0"
    QLabel* Label444;         // "*": recalculate the lines
    QLabel* Label316;         // "Поништи набавни цени во Попис П1"
    QLabel* Label317;         // "Набавни цени за попис П1 од  лани"
    QLabel* Label318;         // "Рекалкулирај ги работните налози"
    data::MemTable Mizl_cen0; // documents without a warehouse price, as DBGrid131 shows them
    QLabel* Label363;         // "Брза промена на цени"
    QLabel* Label364;         // "Спроведи": disabled after a run until DBGrid124's title is clicked
    ui::DBGrid* DBGrid124;    // the quick price change over DM1's Mvlezizlez

    // An issue line repriced at its warehouse price and written (false:
    // refused); the sales part fills it.
    IssueRepricer repriceIssueLine;
    // Work orders whose material prices followed a receipt, waiting for
    // production's recalculation.
    QStringList Morder_nesred;
    // Production's side: whether the main window shows the production
    // button, the work orders' material prices, their recalculation.
    std::function<bool()> productionVisible;
    MaterialPricer productionMaterialPrice;
    std::function<void()> Label318Click;

    void Button80Click();
    void BitBtn7Click();
    void Button115Click();
    void Button118Click();
    void Button111Click();
    void Edit30Change();
    void Button121Click();
    void Button193Click();
    void Label415Click();
    void Button36Click();
    void Label484Click();
    void DBGrid131CellClick();
    void Label421Click();
    void Label444Click();
    void Label316Click();
    void Label317Click();
    void Label363Click();
    void Label364Click();
    void DBGrid124DblClick();
    void DBGrid124TitleClick();

private:
    void reload(const QString& dokbroj1);
    void status(const QString& text);
    void queueOrders(const QStringList& orders);

    Tf_vi& m_w;
    shell::Dm1Shell& m_shell;
    Dm1Goods& m_goods;
    data::DataSource m_source{&Mizl_cen0};
    data::DataSource m_quickSource;
};

} // namespace kovra::goods
