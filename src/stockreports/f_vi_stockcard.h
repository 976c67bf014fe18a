#pragma once
// The stock card on the material-records window: on the page "Прегледи",
// under the warehouses and the stock list, the card of the current item in
// the current warehouse with its serial numbers, the year navigation and the
// card's prints and workbook, and the period lists of the warehouse ("Влез -
// Излез", "поч - вл - изл"); on the window itself the floating card the
// document tabs open over their lines.

#include "stockreports/stockcard.h"
#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>

#include <functional>
#include <optional>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::goods {
class Dm1Goods;
class Dm1GoodsReports;
class Dm1Items;
class Tf_vi;
} // namespace kovra::goods

namespace kovra::stockreports {

class StockReviewsPage;
enum class StockListKind;
enum class PositionOrder;

class StockCardPage : public QObject {
    Q_OBJECT
public:
    StockCardPage(goods::Tf_vi& vi, StockReviewsPage& reviews, goods::Dm1Goods& goods,
                  goods::Dm1GoodsReports& reports, shell::Dm1Shell& shell, goods::Dm1Items* items = nullptr);
    ~StockCardPage() override;

    // The card of a window, when it has one.
    static StockCardPage* of(goods::Tf_vi& vi);

    StockCard card;

    // ---- "Прегледи"
    QLineEdit* Edit3;         // "Барај ": the card's item
    ui::DBGrid* DBGrid13;     // the card
    QWidget* Panel_sb2;       // "Сериски броеви 2"
    ui::DBGrid* DBGrid56;     // the serial numbers of the card row
    QLabel* Label66;          // "Од": the whole business year
    QLabel* Label319;         // "<<"
    QLabel* Label320;         // ">>"
    QLabel* Label321;         // "[ ]"
    QLabel* Label302;         // "МЕТГ"
    QPushButton* Button14;    // "Картица"
    QCheckBox* CheckBox70;    // "сб"
    QPushButton* Button197;   // "k2": the card by colours and sizes
    QPushButton* Button13;    // "Влез - Излез"
    QPushButton* Button259;   // "поч - вл - изл"
    // The current item's storage positions and lots in the chosen warehouse,
    // shown only for a warehouse that keeps them (mag.poz, mag.f_lot).
    QGroupBox* PanelPoz;      // "Просторна позиција"
    ui::DBGrid* DBGrid62;     // stock per position pair (Mitpoz12)
    QPushButton* Button78;    // "Поз1": the warehouse's stock by position, by item
    QPushButton* Button79;    // "Поз 2": the same by position
    QGroupBox* PanelLot;      // "ЛОТ - УЦД"
    ui::DBGrid* DBGrid75;     // the item's lots (Mlot_vi)
    // ---- on the window, over the document tabs
    ui::DBGrid* DBGrid24;     // the floating card
    ui::DBGrid* DBGrid109;    // its serial numbers
    QPushButton* Button25;    // incoming "Картица": the floating card of the line

    // A document line the floating card is opened for: its warehouse, item
    // and line key (the card row it moves to).
    struct CardLine {
        QString mag;
        QString itemno;
        qint64 iddok2 = 0;
    };
    // A document tab's "Картица" placed beside `anchor`: shows the floating
    // card of the tab's current line, or hides it when it is shown.
    QPushButton* addCardButton(QWidget* anchor, const char* name, std::function<std::optional<CardLine>()> line);
    // The floating card of `line` (whole session year) moved to its row.
    void showFloatingCard(const CardLine& line);
    // Hides the floating card and its serial numbers, the status bar emptied.
    void hideFloatingCard();
    // The incoming and outgoing tabs' current lines, when their documents
    // have one.
    std::optional<CardLine> incomingLine() const;
    std::optional<CardLine> outgoingLine() const;
    void Button25Click();
    // A column title of the floating card: the card reopened from the
    // incoming tab's current line.
    void DBGrid24TitleClick();

    // The storage positions of `itemno` in `mag` shown (`show`) or hidden.
    void it_poz12(const QString& itemno, const QString& mag, bool show);

    // The card of `itemno` in `mag` for business year `year`: the period
    // boxes' dates for the session year, else the whole year. False (after
    // "Невалиден датум !", the card closed) when a period box holds no date.
    bool postavi_kartica(const QString& mag, const QString& itemno, int year);
    // The card of the whole session year over the current tab, its sums in
    // the status bar.
    void postavi_kartica2(const QString& mag, const QString& itemno);

    // The item search: one item found gets its card, the warehouses that
    // hold it, its serial numbers and lots; several go to a pick list whose
    // choice does the same.
    void Edit3Exit();
    void Label66Click();
    // "До" changed: the same text in the equalisations' date box (MaskEdit9)
    // where the window has it.
    void ME2Change();
    void Label319Click();
    void Label320Click();
    void Label321Click();
    void Button14Click();
    void Label302Click();
    void Button197Click();
    void DBGrid13DblClick();
    void DBGrid11CellClick();
    void DBGrid61DblClick();
    void Button78Click();
    void Button79Click();
    void Button13Click();
    void Button259Click();

protected:
    // The window shown (opened from the main form): "Од".
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void toggleFloatingCard(const std::optional<CardLine>& line);
    // The warehouse's storage-position and lot panels (current Qmag row).
    void showWarehousePanels();
    QString currentMag() const;
    QString currentItem() const;
    int sessionYear() const;
    // The card of the current item and warehouse for the session year.
    bool currentCard();
    void showSerialColumns(const QString& itemno);
    // The found or picked item (current in Qparts) on the review tab.
    void itemFound();
    void printList(StockListKind kind);
    void printPositions(PositionOrder order);
    std::function<QString(const QString&)> translator() const;

    goods::Tf_vi& m_vi;
    StockReviewsPage& m_reviews;
    goods::Dm1Goods& m_goods;
    goods::Dm1GoodsReports& m_reports;
    shell::Dm1Shell& m_shell;
    goods::Dm1Items* m_items;
};

} // namespace kovra::stockreports
