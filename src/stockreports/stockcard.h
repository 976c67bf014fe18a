#pragma once
// The stock card of an item in a warehouse: every line of a receipt or an
// issue of the warehouse and every transfer line that carried the item into
// it, from the goods reports' card query Qmkart. The card has no stored
// opening: stock carried into a year is there as documents of that year.
//
// One card query serves the review tab and the document tabs; each command
// reopens it with its own warehouse, item and period. The card may show
// another business year of the same client (its own kcg).

#include "core/currency.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/session.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kovra::data {
class Dataset;
class MemTable;
} // namespace kovra::data
namespace kovra::goods { class Dm1GoodsReports; }
namespace kovra::office { class Sheet; }

namespace kovra::stockreports {

// The sums of a card's rows; the average price is value / quantity, 0 when
// the quantity balance is exactly 0 (a value may be left with no stock).
struct CardTotals {
    core::Currency vlez, izlez, dolguva, pobaruva;
    core::Currency kolicina() const { return vlez - izlez; }
    core::Currency saldo() const { return dolguva - pobaruva; }
    core::Currency cena() const;
};
CardTotals cardTotals(data::Dataset& card);

// The window's status line of a whole-year card (opened from a document tab).
QString cardStatusText(const QString& mag, const QString& itemno, const CardTotals& t);

// The period a card of `year` shows: the period boxes' dates for the session
// year, else that year's 1 January to 31 December.
struct CardPeriod {
    QDate d1, d2;
};
CardPeriod cardPeriod(int year, int sessionYear, const QDate& me1, const QDate& me2);

// A card row as the workbooks write it.
struct CardLine {
    QDate data;
    QString dok_opis, cbroj, nalog, mag2, fir_ime, orderno, lot, firdel, fir_ime2;
    int firma = 0;
    core::Currency vlez, izlez, cena, dolguva, pobaruva, cena2, ddvp;
};
// The card query's current row.
CardLine cardLine(const data::Dataset& card);

// One card row from column `col` on: date, kind, number, voucher, other
// warehouse, partner number and name, work order, in, out, the running
// quantity, price, debit, credit, the running value, lot, price with VAT,
// (with `vatRate`) the VAT rate, the business unit and its name. The column
// after the last.
int writeCardRow(office::Sheet& sheet, int row, int col, const CardLine& line, core::Currency kolicina,
                 core::Currency saldo, bool vatRate);

class StockCard {
public:
    StockCard(data::Connection& conn, goods::Dm1GoodsReports& reports);
    StockCard(const StockCard&) = delete;
    StockCard& operator=(const StockCard&) = delete;

    // The serial numbers of the current card row's line (sbroevi by iddok2).
    data::Query QMkart_sb;
    data::DataSource DQMkart_sb{&QMkart_sb};
    // The colour/size quantities of the current card row's line (sizeskol).
    data::Query Qmkart_cs2;
    // The item's colour stock rows in the warehouse (zaliha_cs with a colour).
    data::Query Qzaliha_cs3;

    data::Query& card();
    // The card of `itemno` in `mag` for the client's business year `year`
    // in d1..d2 (the tenant and client of `session`).
    void open(const data::Session& session, const QString& mag, const QString& itemno, int year, const QDate& d1,
              const QDate& d2);
    // The year the card shows (its from date's); 0 when it is closed.
    int year() const;
    QString mag() const;
    QString itemno() const;
    QDate d1() const;
    QDate d2() const;

    // Whether the card shows serial numbers: the client keeps them and so
    // does the item. Reopens or closes QMkart_sb accordingly.
    bool refreshSerials(const data::Session& session, const QString& itemno);
    // Per item: 0 in/out marks (garancija, sbv, sbi), 1 quantities with a class.
    int serialKind(const data::Session& session, const QString& itemno);

    // The card by colours and sizes: the size names of the item's size
    // group (parts.vidsize) into one row of `titles` (isize1..isize16 by the
    // group's red; none when the group is unknown), and the item's colour
    // stock in the card's warehouse reopened (Qzaliha_cs3).
    void colourSizes(const data::Session& session, data::MemTable& titles);

    // The item's stock per storage position of the warehouse (Mitpoz12:
    // poz1, poz2, kol) in the session's business year: the lines of receipts
    // and issues that name a position, with the transfers received into it;
    // a pair whose balance lies within 0.001 of zero is left out.
    data::MemTable Mitpoz12;
    data::DataSource DMitpoz12{&Mitpoz12};
    void fillPositions(const data::Session& session, const QString& mag, const QString& itemno);

    // The card rows as the workbook "Kovra_MatKartica.xlsx" holds them:
    // header rows 1 to 4, titles in row 6, the rows from row 7 with their
    // running quantity and value. `warehouseName`, `itemName` for the header.
    void writeWorkbook(office::Sheet& sheet, const QString& warehouseName, const QString& itemName,
                       const std::function<QString(const QString&)>& translate);
    QString workbook(const QString& warehouseName, const QString& itemName,
                     const std::function<QString(const QString&)>& translate, bool openIt = true);

private:
    QVariant param(const char* name) const;

    data::Connection& m_conn;
    goods::Dm1GoodsReports& m_reports;
};

} // namespace kovra::stockreports
