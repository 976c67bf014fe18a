#pragma once
// The page "Анализа" of the material-records window: the filter boxes every
// analysis reads (period, voucher range, warehouse), the inner page
// "Анализа 1" with the invoice, import, realisation and buy-off lists, and
// the inner page "Топ 100" with the top list of a warehouse.

#include "stockreports/analysis.h"
#include "stockreports/toplist.h"
#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::ledger { class Dm1Ledger; }
namespace kovra::books { class Dm6Books; }
namespace kovra::sales { class Dm1Sales; }
namespace kovra::goods {
class Dm1Goods;
class Dm1GoodsInvoices;
class Dm1GoodsReports;
class Tf_vi;
} // namespace kovra::goods

namespace kovra::stockreports {

class Dm1StockReports;
class Dm3StockReports;

// What the page reads besides the window: the data-module parts made
// later than the window come through getters.
struct AnalysisParts {
    goods::Dm1GoodsInvoices* invoices = nullptr;
    ledger::Dm1Ledger* ledger = nullptr;
    std::function<Dm3StockReports&()> dm3;
    std::function<books::Dm6Books&()> dm6;
    // The outgoing tab's part: shows an archived invoice for its print.
    sales::Dm1Sales* sales = nullptr;
};

class AnalysisPage : public QObject {
    Q_OBJECT
public:
    AnalysisPage(goods::Tf_vi& vi, Dm1StockReports& dm, goods::Dm1Goods& goods, goods::Dm1GoodsReports& reports,
                 shell::Dm1Shell& shell, const AnalysisParts& parts);
    ~AnalysisPage() override;

    static AnalysisPage* of(goods::Tf_vi& vi);

    // ---- the shared boxes
    QLabel* Label185;          // "Од"
    QLineEdit* MaskEdit1;
    QLineEdit* MaskEdit2;
    QLabel* Label190;          // "Налог"
    QLineEdit* Edit24;
    QLineEdit* Edit25;
    QLineEdit* Edit35;         // "За маг"
    QTabWidget* PageControl;
    // ---- "Анализа 1"
    QLabel* Label479;          // "Од број"
    QLineEdit* Edit78;
    QLineEdit* Edit79;
    QCheckBox* CheckBox80;     // "Excel"
    QCheckBox* CheckBox35;     // "Фискални"
    QCheckBox* CheckBox113;    // "Export to Transfer Fakturi"
    QCheckBox* CheckBox37;     // "Неплатени во готово"
    QCheckBox* CheckBox38;     // "Платени во готово"
    QRadioButton* RadioButton15;   // "По прием број"
    QRadioButton* RadioButton16;   // "По откупна белешка"
    QPushButton* Button126;    // "Влезни фактури"
    QPushButton* Button127;    // "Излезни фактури"
    QPushButton* Button151;    // "Увоз"
    QPushButton* Realizacija;  // "Realizacija"
    QPushButton* Button161;    // "По артикли"
    // ---- "Топ 100"
    QRadioButton* RadioButton9;    // "Вредност на залиха"
    QRadioButton* RadioButton10;   // "Вредност на продажба"
    QRadioButton* RadioButton11;   // "Разлика во цена"
    QRadioButton* RadioButton14;   // "Вредност на набавка"
    QRadioButton* RadioButton24;   // "Залиха прод. по набав."
    QRadioButton* RadioButton25;   // "Залиха маг. по продажни"
    QRadioButton* RadioButton12;   // "Артикли"
    QRadioButton* RadioButton13;   // "Групи"
    QRadioButton* RadioButton5;    // "120-220"
    QRadioButton* RadioButton6;    // "121-221"
    QCheckBox* CheckBox36;         // "за период"
    QLineEdit* Edit89;             // supplier number
    QLineEdit* Edit90;             // buyer number
    QLineEdit* Edit91;             // supplier search
    QLineEdit* Edit92;             // buyer search
    QLabel* Label520;              // "Доб."
    QLabel* Label521;              // "Куп."
    QPushButton* Button162;        // "Рефреш"
    QLabel* Label268;              // the total
    QLabel* Label379;              // "Excel"
    ui::DBGrid* DBGrid91;          // warehouses
    ui::DBGrid* DBGrid92;          // the list
    QTimer* Timer7;                // 200 ms, one shot: the list after a choice

    // The boxes as typed, and the range they give (none after "Невалиден
    // датум !").
    AnalysisBoxes boxes() const;
    std::optional<goods::InvoiceRange> range();

    void Label185Click();
    void Label190Click();
    void Edit24Change();
    void Label479Click();
    void Button126Click();
    void Button127Click();
    void Button151Click();
    void RealizacijaClick();
    void Button161Click();

    // A choice of the tab: the refresh deferred (Timer7 enabled unless it
    // runs already).
    void deferRefresh();
    void Timer7Timer();
    void Button162Click();
    TopMeasure measure() const;
    void Edit91Exit();
    void Edit92Exit();
    void Label520Click();
    void Label521Click();
    void DBGrid92CellClick();
    void Label379Click();
    // The number of refreshes run (what a burst of choices costs).
    int refreshes() const { return m_refreshes; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBoxes(QWidget* page);
    void buildLists(QWidget* page);
    void buildTop(QWidget* page);
    void status(const QString& text);
    void preview(const char* layout, const QString& alias, data::Dataset& rows, const QString& opis1);
    void searchPartner(QLineEdit* box, int mode);

    goods::Tf_vi& m_vi;
    Dm1StockReports& m_dm;
    goods::Dm1Goods& m_goods;
    goods::Dm1GoodsReports& m_reports;
    shell::Dm1Shell& m_shell;
    AnalysisParts m_parts;
    std::unique_ptr<TopList> m_top;
    int m_refreshes = 0;
};

} // namespace kovra::stockreports
