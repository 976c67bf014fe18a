#pragma once
// The stock at a finer key than the item on the page "Прегледи" of the
// material-records window: the panel "Бои и Величини" (the colour/size
// matrix and its analysis), the panel "Сериски броеви 1" (the current
// item's serial numbers, the search by serial number and the stock list by
// serial number) and the lot commands under the lots of the current item.

#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::goods {
class Dm1Goods;
class Dm1GoodsReports;
class Dm1Items;
class Tf_vi;
} // namespace kovra::goods

namespace kovra::stockreports {

class Dm1StockReports;
class StockCardPage;
class StockReviewsPage;
struct StockListFilter;

class FineListsPage : public QObject {
    Q_OBJECT
public:
    FineListsPage(goods::Tf_vi& vi, StockReviewsPage& reviews, StockCardPage& card, Dm1StockReports& dm,
                  goods::Dm1Goods& goods, shell::Dm1Shell& shell, goods::Dm1Items* items = nullptr);
    ~FineListsPage() override;

    static FineListsPage* of(goods::Tf_vi& vi);

    // ---- "Бои и Величини"
    QGroupBox* PanelCS;
    QPushButton* Button179;    // "Влез - Излез"
    QRadioButton* RadioButton19; // "Влез"
    QRadioButton* RadioButton20; // "Излез"
    QRadioButton* RadioButton21; // "Состојба"
    QCheckBox* CheckBox56;     // "Само прометни"
    QPushButton* Button194;    // "Анализа"
    // ---- "Сериски броеви 1"
    QGroupBox* Panel_sb1;
    ui::DBGrid* DBGrid63;      // the current item's serial stock (Mvi_sb)
    QLineEdit* Edit77;         // "Класа"
    QCheckBox* CheckBox5;      // "=1"
    QCheckBox* CheckBox14;     // "(-1)"
    QCheckBox* CheckBox15;     // ">=2"
    QPushButton* Button86;     // "Залиха по с. бр."
    QLineEdit* Edit17;         // "барај с.б."
    // ---- "ЛОТ - УЦД"
    QLineEdit* Edit34;         // the lot of "Лот" and "FA"
    QCheckBox* CheckBox22;     // "#0"
    QPushButton* Button120;    // "Залиха по лотови"
    QLabel* Label232;          // "Лот"
    QLabel* Label494;          // "FA"

    void Button179Click();
    void Button194Click();
    void Button86Click();
    void Edit17Exit();
    void Button120Click();
    void Label232Click();
    void Label494Click();
    void DBGrid75CellClick();

private:
    void build();
    void status(const QString& text);
    // The review tab's choices for a list of the current warehouse; none
    // without a warehouse or (after "Невалиден датум !") a date.
    std::optional<StockListFilter> listFilter();
    static QString periodText(const StockListFilter& f);
    QString magacin() const;
    bool reviewTabShown() const;

    goods::Tf_vi& m_vi;
    StockReviewsPage& m_reviews;
    StockCardPage& m_card;
    Dm1StockReports& m_dm;
    goods::Dm1Goods& m_goods;
    shell::Dm1Shell& m_shell;
    goods::Dm1Items* m_items;
};

} // namespace kovra::stockreports
