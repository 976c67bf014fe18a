#pragma once
// A shop's reviews and statutory books: each opens its datasets for the
// shop and period, fills the report form's header row (f_reps.Mtemp) and
// lays out its report from reports/retail/, or writes its workbook.
//
// The trade book ET carries the year's sums before the period forward; the
// book of daily financial reports (KDFI) takes one till or every till; the
// analysis puts every shop side by side, one column each.

#include "core/currency.h"
#include "office/workbook.h"
#include "report/prepared.h"

#include <QDate>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace kovra::data { class Dataset; class Connection; }
namespace kovra::shell { class Dm1Shell; }
namespace kovra::goods {
class Dm1Goods;
class Dm1GoodsReports;
} // namespace kovra::goods

namespace kovra::retail {

class Dm1Retail;

// The shop and period a review works on, as the page gives them.
struct ReviewChoice {
    QString shop;
    QString shopName;
    QDate d1, d2;
    QString d1Text, d2Text;   // the period boxes' texts, printed in the headings
    bool everyBill = true;    // "F7+F8": every bill, else only fiscal and paper-pad bills
    int dalifisk() const { return everyBill ? 0 : 1; }
};

// ET's sums of the year before the period.
struct CarriedForward {
    core::Currency nab, prod, promet;
    int rows = 0;
};

class RetailReviews {
public:
    RetailReviews(data::Connection& conn, shell::Dm1Shell& shell, Dm1Retail& retail, goods::Dm1Goods& goods,
                  goods::Dm1GoodsReports& reports);

    // The status bar; may be empty.
    std::function<void(const QString&)> progress;

    // Day's sales line by line ("Дневна реализација"): Qprdata2 of D2.
    void dayLines(const ReviewChoice& c);
    office::Workbook dayLinesWorkbook(const ReviewChoice& c);
    // Day's bills ("Дневни сметки"): Qprdata3, Qprdata4 and Qprdata2 of
    // D2; izn1 the goods lines, izn2 the service lines, each line in whole
    // denars.
    void dayBills(const ReviewChoice& c);
    // Movements per date ("Преглед по дати"): Mvlezizlez with a row per
    // date and its ISO week in `em`.
    void movements(const ReviewChoice& c);
    // Turnover by kind and item ("Промет за период"): Qprprom.
    void turnover(const ReviewChoice& c);
    office::Workbook turnoverWorkbook(const ReviewChoice& c);
    // Sales by till, fiscal state and VAT ("Продажба - вид и ддв"): Qdp_test.
    void salesByVat(const ReviewChoice& c);
    // The shop's price corrections of the period: Qkrcena2 and Qkrcena3.
    void priceCorrections(const ReviewChoice& c);
    // All shops side by side from 1 January to D2 (Mcs2 by item, Mcs3 the
    // shops' codes). Only the marked product groups unless `allGroups` or
    // none is marked. The refusal's message, empty when it ran.
    QString analysis(const ReviewChoice& c, bool allGroups);
    static inline const QString kTooManyShops =
        QStringLiteral("Анализата прикажува најмногу 16 продавници, а клиентот има %1: ништо не е прикажано.");

    // The trade book ET: the sums of 1 January to the day before D1, then
    // Qetm of the period; izn1..izn4 and "Меѓузбир до " in the header row.
    CarriedForward tradeBook(const ReviewChoice& c);
    // The card by documents (Qetm) and the services book ETU (Qetu).
    void documentsCard(const ReviewChoice& c);
    void servicesBook(const ReviewChoice& c);
    // KDFI of till `till` (0 every till).
    void dailyReportsBook(const ReviewChoice& c, int till);
    // The till typed in its box: a whole number, anything else 0.
    static int tillOf(const QString& text);

    // The layout reports/retail/<name>.xml over the header row, the shops
    // and `datasets`, translated when asked, prepared for the preview.
    report::PreparedReport prepare(const QString& name, const std::vector<std::pair<QString, data::Dataset*>>& datasets,
                                   bool translated);

    // The layouts and datasets of each review, as the page prints them.
    report::PreparedReport printDayLines();
    report::PreparedReport printDayBills();
    report::PreparedReport printMovements();
    report::PreparedReport printTurnover();
    report::PreparedReport printSalesByVat();
    report::PreparedReport printPriceCorrections();
    report::PreparedReport printAnalysis();
    report::PreparedReport printTradeBook();
    report::PreparedReport printDocumentsCard();
    report::PreparedReport printServicesBook();
    report::PreparedReport printDailyReportsBook();

private:
    void header(const QString& opis2);
    // Opens a dataset of the shop: the day D2 (:data) when `oneDay`, else
    // d1..d2; the bills that count when `withBills`.
    void open(data::Dataset& q, const ReviewChoice& c, const QDate& d1, const QDate& d2, bool withBills,
              bool oneDay = false);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    Dm1Retail& m_retail;
    goods::Dm1Goods& m_goods;
    goods::Dm1GoodsReports& m_reports;
};

} // namespace kovra::retail
