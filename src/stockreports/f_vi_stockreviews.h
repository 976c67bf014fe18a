#pragma once
// The stock reviews on the material-records window: on the page
// "Прегледи" the warehouses, the period and filter boxes, the warehouse's
// stock list with its groups, the warehouses that hold the current item and
// the small commands (price list, minimum stock, alternative items, group
// stock in every warehouse, financial card); on the page "Admin" the group
// "Залиха во магацини" with the stock-cache tools.

#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>

#include <memory>
#include <optional>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::goods {
class Dm1Goods;
class Dm1GoodsReports;
class Tf_vi;
} // namespace kovra::goods
namespace kovra::sales { class MinimumStock; }

namespace kovra::stockreports {

class Dm1StockReports;
struct StockListFilter;

class StockReviewsPage : public QObject {
    Q_OBJECT
public:
    StockReviewsPage(goods::Tf_vi& vi, Dm1StockReports& dm, goods::Dm1Goods& goods, goods::Dm1GoodsReports& reports,
                     shell::Dm1Shell& shell);
    ~StockReviewsPage() override;

    // The page of a window, when it has one.
    static StockReviewsPage* of(goods::Tf_vi& vi);

    // ---- "Прегледи"
    ui::DBGrid* DBGrid11;     // warehouses
    QLineEdit* ME1;           // "Од"
    QLineEdit* ME2;           // "До"
    ui::DBGrid* DBGrid12;     // "Артикли на залиха"
    ui::DBGrid* DBGrid60;     // "Групи на артикли во магацинот"
    QCheckBox* CheckBox25;    // "+"
    QCheckBox* CheckBox8;     // "0"
    QCheckBox* CheckBox26;    // "-"
    QCheckBox* CheckBox13;    // "0%"
    QCheckBox* CheckBox16;    // "5%"
    QCheckBox* CheckBox17;    // "18%"
    QCheckBox* CheckBox91;    // "10%"
    QCheckBox* CheckBox18;    // "all"
    QCheckBox* CheckBox67;    // "Услуги"
    QCheckBox* CheckBox32;    // "Попис"
    QCheckBox* CheckBox33;    // "со кол."
    QCheckBox* CheckBox34;    // "во Excel"
    QLineEdit* Edit26;        // price group of the price list
    QWidget* Panel2;
    QWidget* CategoryPanelGroup1;
    QPushButton* Button83;    // "V"
    QPushButton* Button261;   // "OEM други"
    QPushButton* Button142;   // "min"
    QLabel* Label230;         // "ценовн"
    QLabel* Label365;         // "Збирна залиха ГР"
    QLabel* Label366;         // "Фин.кар."
    ui::DBText* DBText39;     // the current item's code: its stock rebuilt
    QPushButton* Button109;   // "R" beside the stock list
    QGroupBox* CategoryPanel2; // "Магацини во кои се наоѓа артиклот"
    ui::DBGrid* DBGrid61;     // the warehouses that hold the item
    QPushButton* Button108;   // "R" in that panel

    // ---- "Admin", "Залиха во магацини"
    QPushButton* Button6;     // "Освежи Залиха во сите магацини"
    QPushButton* Button27;    // "Бриши залиха тековен магацин"
    QPushButton* Button229;   // "Бриши залиха C&&s 1M"
    QPushButton* Button230;   // "Освежи залиха C&&S 1M"

    // The stock list of the current warehouse on the current item, its
    // groups rebuilt with none selected.
    void postavi_lager();
    // The review tab's choices as a list reads them; none (after the
    // message "Невалиден датум !") when a period box holds no date.
    std::optional<StockListFilter> filter();

    void DBGrid12CellClick();
    void DBGrid60CellClick(int col);
    void DBGrid60TitleClick();
    void Button83Click();
    void Button261Click();
    void Button142Click();
    void Label230Click();
    void Label365Click();
    void Label366Click();
    void Button6Click();
    void Button27Click();
    void Button229Click();
    void Button230Click();
    void Button109Click();
    void DBText39Click();
    void postavi_kajgoima();
    void Button108Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildReviews();
    void buildAdmin();
    QString currentMag() const;
    QString currentItem() const;
    void status(const QString& text);
    // The admin commands' permission; a refusal goes to the status bar.
    bool mayRunBulk();

    goods::Tf_vi& m_vi;
    Dm1StockReports& m_dm;
    goods::Dm1Goods& m_goods;
    goods::Dm1GoodsReports& m_reports;
    shell::Dm1Shell& m_shell;
    std::unique_ptr<sales::MinimumStock> m_minimum;
};

} // namespace kovra::stockreports
