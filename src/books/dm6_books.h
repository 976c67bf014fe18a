#pragma once
// DM6's books part: the income and expense book of the session's client and
// year. The kinds (`es_trosvid`) are written by their dataset; months, unit
// rows and lines go through the book's rules (IncomeBook, esbook.h), which
// the datasets' events call, and the datasets keep what it wrote.

#include "books/balancetest.h"
#include "books/esbook.h"
#include "books/goodsincome.h"
#include "books/kvif_data.h"
#include "data/query.h"
#include "data/servicewrittenquery.h"

#include <QDate>
#include <QStringList>

#include <functional>
#include <optional>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::books {

class Dm6Books {
public:
    Dm6Books(data::Connection& conn, shell::Dm1Shell& shell);
    Dm6Books(const Dm6Books&) = delete;
    Dm6Books& operator=(const Dm6Books&) = delete;

    data::Query Qes_trosvid;                     // kinds of the tenant, by red
    data::DataSource DQes_trosvid{&Qes_trosvid};
    data::Query Qes_mesec;                       // months of the client-year
    data::DataSource DQes_mesec{&Qes_mesec};
    data::ServiceWrittenQuery Qes_mesedint;      // unit rows of the selected month
    data::DataSource DQes_mesedint{&Qes_mesedint};
    data::ServiceWrittenQuery Qes_prih2;         // income lines of the selected month
    data::DataSource DQes_prih2{&Qes_prih2};
    data::ServiceWrittenQuery Qes_trosok;        // expense lines of the selected unit row
    data::DataSource DQes_trosok{&Qes_trosok};
    data::Query Qes_pprihod;                     // unit and kind of a month's income lines
    data::Query Qes_ptrosok;                     // a month's expense lines
    data::Query Qes_analiza1;                    // sums per unit of the selected month
    data::DataSource DQes_analiza1{&Qes_analiza1};
    data::Query Qes_analiza2;                    // sums per month of the analysis unit
    data::DataSource DQes_analiza2{&Qes_analiza2};
    data::Query Qes_kart1;                       // lines of a month and unit
    data::Query Qes_analiza3;                    // lines of the year of a unit

    // Sources of the income from the goods documents.
    data::Query Q_nabp1;       // purchase base of a warehouse up to a date
    data::Query Qreal_belo;    // white retail of a warehouse in a period
    data::Query Q_real1;       // wholesale of a warehouse in a period
    data::Query Qreal_sivo;    // grey retail

    // The VAT invoice book (uses the cost kinds above).
    Dm6Kvif kvif;

    // The balance test of the client-year (Qknslag_mes .. Qknslag_kniz).
    BalanceTest knslag;

    // Month names of the session language (the main window's).
    QStringList monthNames;
    // The book's rules on the hub's session (the one the rows were entered
    // in), with the rights read at activation.
    IncomeBook book() const;

    // The twelve months made when missing, kinds and months opened, the
    // month of `today` selected.
    void openBook(const QDate& today);
    // Closes what the window opened.
    void closeBook();
    // The selected month (0 when none).
    int selectedMonth() const;
    bool selectMonth(int mesec);

    // Carry-overs from the month before into the selected month; the
    // lists are read again afterwards.
    CarryResult carryIncome();
    CarryResult carryExpenses();
    // The month before's amounts of the current expense line's unit, kind
    // and partner copied into it and posted; false when there is none.
    bool copyPrevious();
    // The VAT of every expense line of the current unit row, and the totals.
    void recomputeVat();

    // The income of the current income line's unit in the selected month
    // from the goods documents (its unit code read as a warehouse code).
    GoodsIncome incomeFromGoods();
    // Puts the four figures into the current income line and posts it.
    void putIncome(qint64 promet1, qint64 promet2, qint64 prihod1, qint64 prihod2);

    // The analysis of the selected month, opened when closed (or read
    // again with `again`).
    void openAnalysis(bool again);
    // The overviews' lines: the selected month for the analysis unit, and
    // the analysis unit's year.
    void openKart1();
    void openAnaliza3();
    // The analysis unit's code and name.
    QString analysisUnit() const;
    QString analysisUnitName() const;

    shell::Dm1Shell& shell() const { return m_shell; }

private:
    void setUpKinds();
    void setUpMonths();
    void setUpLines();
    void setUpReviews();
    void setUpGoods();
    QString monthName(int mesec) const;
    QString unitName(const QString& edin) const;
    QString partnerName(const QString& cfirma) const;
    BookLine lineOf(const data::Dataset& ds) const;
    void showTotals(const UnitTotals& t);
    void bindScope(data::Query& q) const;

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    bool m_writingTotals = false;
    std::optional<UnitTotals> m_pendingTotals;
    // The month whose expense lines Qes_ptrosok holds.
    struct PreviousRead {
        int knig = 0, client = 0, godina = 0, mesec = 0;
        friend bool operator==(const PreviousRead&, const PreviousRead&) = default;
    };
    std::optional<PreviousRead> m_previousRead;
};

} // namespace kovra::books
