#pragma once
// The monthly sales workbook of a shop or warehouse: for each week of a
// month and the whole month the best-selling items, brands, item groups and
// sizes, written into the month's sheet of the client-year-warehouse
// workbook (made from the template the first time), the whole month also
// into the month's band of the year summary.

#include "core/currency.h"
#include "data/session.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::data { class Connection; }

namespace kovra::stockreports {

// A period of the month and the first row of its block on the month sheet.
struct SalesPeriod {
    QDate d1, d2;
    int r0 = 0;
};
// 1..7, 8..14, 15..22, 23..last day, the whole month.
QList<SalesPeriod> monthPeriods(int year, int month);

struct RankedSales {
    QString code, name;
    core::Currency kol, iznos;
};
struct SizeTally {
    QString isize, grp, grupaopis;
    qint64 kol = 0;
};

// What a period of the month sold.
struct PeriodSales {
    QList<RankedSales> items, brands, groups;
    QList<SizeTally> sizes;
};

// The sales of a warehouse's selling kinds in a period.
class MonthlySales {
public:
    MonthlySales(data::Connection& conn, const data::Session& session) : m_conn(conn), m_session(session) {}
    // Largest quantity first: 12 items (code, group name), 6 brands (code,
    // brand name), 6 groups (code, group name).
    QList<RankedSales> items(const QString& mag, const QDate& d1, const QDate& d2);
    QList<RankedSales> brands(const QString& mag, const QDate& d1, const QDate& d2);
    QList<RankedSales> groups(const QString& mag, const QDate& d1, const QDate& d2);
    // The colour/size quantities per size name and item group, largest
    // first; a scheme not in the size schemes adds nothing, a position
    // without a size name counts under its number.
    QList<SizeTally> sizes(const QString& mag, const QDate& d1, const QDate& d2);
    // The four weeks and the whole month of monthPeriods, in their order,
    // from two statements over the month's lines.
    QList<PeriodSales> month(const QString& mag, int year, int month);

private:
    struct Parts;
    Parts read(const QString& mag, const QDate& d1, const QDate& d2, const QDate& e1, const QDate& e2,
               const QDate& e3, bool items, bool sizes);
    data::Connection& m_conn;
    data::Session m_session;
};

struct MonthlyJob {
    QString mag, magName, clientName;
    int year = 0;
    int month = 0;              // 1..12
    QString monthName;          // the month's name in the operator's language
    QString templatePath;
    QString outputFolder;       // the year's folder is made under it
    core::Currency eurRate;
};

// The output file of the job: folder/year/"Analiza na prodazba <year>
// <client> <mag> - <warehouse>.xlsx", names in lower-case Latin.
QString monthlyWorkbookPath(const MonthlyJob& job);

// Fills the workbook; `message` set (and nothing written) for a month
// outside 1..12 ("Селектирај месец") or when neither the output file nor
// the template exists ("Не постои модел " + template path).
struct MonthlyResult {
    QString path;
    QString message;
};
MonthlyResult fillMonthlyWorkbook(MonthlySales& sales, const MonthlyJob& job);

} // namespace kovra::stockreports
