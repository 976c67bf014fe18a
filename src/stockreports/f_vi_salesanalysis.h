#pragma once
// The inner pages "Продажба", "Набавка" and "Топ 40" of the page "Анализа":
// the sales analysis by buyer, item and document with its side lists, the
// purchase analysis by supplier and item with the regrouping of a
// supplier's items, and the value of a warehouse day by day with its chart.
// They read the page's period and warehouse boxes.

#include "stockreports/salesanalysis.h"
#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QObject>
#include <QPushButton>

#include <optional>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::goods {
class Dm1Goods;
class Tf_vi;
} // namespace kovra::goods
namespace kovra::ui { class ChartView; }

namespace kovra::stockreports {

class AnalysisPage;

class SalesAnalysisPage : public QObject {
    Q_OBJECT
public:
    SalesAnalysisPage(AnalysisPage& analysis, goods::Tf_vi& vi, goods::Dm1Goods& goods, shell::Dm1Shell& shell);

    static SalesAnalysisPage* of(goods::Tf_vi& vi);

    SalesAnalysis lists;

    // ---- "Продажба"
    QCheckBox* CheckBox51;     // "Испратници"
    QCheckBox* CheckBox52;     // "Извоз"
    QCheckBox* CheckBox53;     // "Готовински"
    QCheckBox* CheckBox54;     // "Останати"
    QCheckBox* CheckBox92;     // "Реверси"
    QCheckBox* CheckBox57;     // "Сите фирми"
    QCheckBox* CheckBox81;     // "комерцијал."
    QCheckBox* CheckBox82;     // "реони"
    QCheckBox* CheckBox107;    // "Место"
    QCheckBox* CheckBox84;     // "деловни един."
    QCheckBox* CheckBox104;    // "По цена"
    QPushButton* Button157;    // "Рефреш"
    QPushButton* Button158;    // "Печати листа"
    QLabel* Label469;          // "Excel"
    ui::DBGrid* DBGrid89;      // buyers
    ui::DBGrid* DBGrid90;      // items
    ui::DBGrid* DBGrid140;     // documents
    ui::DBGrid* DBGrid128;     // salesmen
    ui::DBGrid* DBGrid139;     // regions
    ui::DBGrid* DBGrid153;     // places
    ui::DBGrid* DBGrid143;     // business units
    // ---- "Набавка"
    QPushButton* Button155;    // "Рефреш"
    QPushButton* Button156;    // "Печати листа"
    QLabel* Label471;          // "Excel"
    QLabel* Label491;          // "Стави ги артиклите во група"
    QLineEdit* Edit81;         // the group code
    ui::DBGrid* DBGrid86;      // suppliers
    ui::DBGrid* DBGrid88;      // their items
    // ---- "Месечно"
    ui::DBGrid* DBGrid119;     // warehouses
    QListWidget* ListBox1;     // the months
    QPushButton* Button196;    // "Пополни Excel образец"
    QLabel* Label338;          // the template's name
    // ---- "Топ 40"
    ui::DBGrid* DBGrid93;      // warehouses
    QPushButton* Button163;    // "рефреш"
    QCheckBox* CheckBox39;     // "Во ЕУР 61.5"
    ui::DBGrid* DBGrid94;      // the days
    ui::ChartView* DBChart1;

    // The filter of the sales boxes and side lists; none after "Невалиден
    // датум !".
    std::optional<SalesFilter> salesFilter();
    void Button157Click();
    void CheckBox81Click();
    void CheckBox82Click();
    void CheckBox107Click();
    void CheckBox84Click();
    void postavi_delovniedinici();
    void DBGrid89CellClick();
    void DBGrid90CellClick();
    void DBGrid143CellClick();
    void Button158Click();
    void Label469Click();

    void Button155Click();
    void DBGrid86CellClick();
    void DBGrid88CellClick();
    void Button156Click();
    void Label471Click();
    void Label491Click();

    void Button196Click();

    void Button163Click();

private:
    void buildSales(QWidget* page);
    void buildPurchases(QWidget* page);
    void buildMonthly(QWidget* page);
    void buildValue(QWidget* page);
    void status(const QString& text);
    // A side list shown or hidden with its box, opened when shown.
    void sideList(QCheckBox* box, ui::DBGrid* grid, int height, void (SalesAnalysis::*open)(const SalesFilter&));
    // The items and documents of the current buyer under the last filter.
    void openBuyerDetail();
    void printItems(const char* layout, data::Dataset& rows, const QString& name, const QString& place,
                    const QString& opis4);

    AnalysisPage& m_analysis;
    goods::Tf_vi& m_vi;
    goods::Dm1Goods& m_goods;
    shell::Dm1Shell& m_shell;
    SalesFilter m_filter;
    int m_valueSeries = -1;
};

} // namespace kovra::stockreports
