#pragma once
// The web shop's controls: the page of sub-tab "web" (the task grid, "+1",
// "RUN", the connector's commands, the API panel and the daily run) and the
// panel "WEB Нарачки" of the offers tab with the orders read.

#include "sales/webshop.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace kovra::goods { class StockCache; }
namespace kovra::ui { class DBGrid; }

namespace kovra::sales {

class WebTasksPage : public QWidget {
    Q_OBJECT
public:
    WebTasksPage(WebShop& shop, QWidget* parent = nullptr);

    // The material records opened: webapi and ordersvotek cleared, then with
    // an active task either API mode (the first active task has api 1 and
    // the connector program exists) or the daily run started.
    void start();
    // A client or year switch: the daily run stops.
    void stop();
    // Sends after every stock-cache rebuild while in API mode; errors go to
    // the operator as a message.
    void followStockRebuilds(goods::StockCache& stock);

    // The warehouse "+1" takes (the warehouse list's current one).
    std::function<QString()> currentWarehouse;
    // The kind and warehouse of the offers tab's current kind and header,
    // against which web orders are checked and priced.
    std::function<QString()> proformaKind;
    std::function<QString()> orderWarehouse;
    // Orders were read: the offers tab shows its panel.
    std::function<void()> ordersRead;
    // "Import Orders": the import form; shown when set, the grid has rows and
    // `wholeDocumentPermission` answers true.
    std::function<void()> importOrders;
    std::function<bool()> wholeDocumentPermission;

    // The controls, named as the window's others.
    ui::DBGrid* DBGrid145 = nullptr;
    QPushButton* Button255 = nullptr;   // RUN
    QPushButton* Button256 = nullptr;   // +1
    QPushButton* Button283 = nullptr;   // Прати состојба
    QPushButton* Button290 = nullptr;   // Прочитај web залиха
    QPushButton* Button291 = nullptr;   // Нарачки
    QLabel* Label472 = nullptr;         // Import Orders
    QCheckBox* CheckBoxExcel = nullptr;
    QGroupBox* PanelApi = nullptr;      // API трансфер на WEBSHOP
    QRadioButton* RadioAuto = nullptr;
    QRadioButton* RadioWhole = nullptr;
    QRadioButton* RadioPause = nullptr;
    QTimer* Timer11 = nullptr;
    QTimer* Timer15 = nullptr;

    void Button255Click();
    void Button256Click();
    void Button283Click();
    void Button290Click();
    void Button291Click();
    void Label472Click();
    void Timer11Timer();
    void Timer15Timer();
    // The web-orders request of the orders sub-tab.
    void requestWebOrders();

private:
    void syncSend();
    void showSend();
    // Runs `work`; a program error goes to the operator.
    bool guarded(const std::function<void()>& work);

    WebShop& m_shop;
    goods::StockCache* m_stock = nullptr;   // its queue is what "Автоматски" sends
};

class WebOrdersPanel : public QWidget {
    Q_OBJECT
public:
    WebOrdersPanel(WebShop& shop, QWidget* parent = nullptr);

    // Shows the orders read, the first one current.
    void showOrders();
    // The take-over of the current order into an order document (the offers
    // tab's).
    std::function<void()> takeOver;

    ui::DBGrid* GridOrders = nullptr;
    ui::DBGrid* GridItems = nullptr;
    QPushButton* ButtonTakeOver = nullptr;
    QPushButton* ButtonClose = nullptr;

private:
    WebShop& m_shop;
};

} // namespace kovra::sales
