#pragma once
// Money's part of the third data module: the tenant's currencies, cash-book
// cost kinds and own rate list, the cash book of the session's currency
// (sheets and the current sheet's entries) and the cash book's report
// datasets. The book's writes go through CashBook (money/cashbook.h): the
// datasets' events call it, with the session the rows were typed in (the
// session hub's), and store nothing themselves.

#include "data/datamodule.h"
#include "data/query.h"
#include "data/servicewrittenquery.h"
#include "money/cashbook.h"
#include "money/cashposting.h"

#include <QDateTime>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::money {

using data::ServiceWrittenQuery;

class Dm3Money {
public:
    Dm3Money(data::Connection& conn, shell::Dm1Shell& shell);
    Dm3Money(const Dm3Money&) = delete;
    Dm3Money& operator=(const Dm3Money&) = delete;

    // ---- the tenant's registers
    data::Query Qdevizi;          // currencies, by dev
    data::DataSource DQdevizi{&Qdevizi};
    data::Query Qbl_vidtros;      // cost kinds, by vi, opis_tros
    data::DataSource DQbl_vidtros{&Qbl_vidtros};
    data::Query Qkursnalista;     // own rates of the current currency and the session year
    data::DataSource DQkursnalista{&Qkursnalista};

    // ---- the book of the session's currency
    ServiceWrittenQuery Qbl_mesec;     // sheets, by mes, den
    data::DataSource DQbl_mesec{&Qbl_mesec};
    ServiceWrittenQuery Qbl_dnevnik;   // entries of the current sheet, by data
    data::DataSource DQbl_dnevnik{&Qbl_dnevnik};

    // ---- reports
    data::Query Qbl_police;       // a partner's entries of the year, every currency
    data::Query Qbl_kumpolice1;   // a partner's balance per currency
    data::Query Qbl_kum2;         // balance per currency and partner
    data::Query Qbl_povid;        // entries of the period by kind
    data::Query Qbl_vidkum;       // sums per kind in the period

    // Remembered values of the last saved entry; reset when the window is
    // activated.
    QDateTime prendata;
    QString prenopis;
    QString prenedin;
    QString prenvid;
    void resetRemembered();

    // "autocalc": numbers follow the amounts as entries are saved.
    bool autocalc = true;

    // Messages for the status bar (a sheet delete refused); the cash-book
    // window sets it while it exists.
    std::function<void(const QString&)> status;

    // The session's currency (the session record's dev).
    QString dev() const;
    // The book of the session's currency on the session as it stands, for
    // the window's commands.
    CashBook book();
    // Month names of the session language, for the sheets and the cash lines.
    QStringList monthNames;
    CashPosting posting(CashBook& b);

    // The registers opened; "DEN" made when missing.
    void openRegisters();
    // The month sheets of the session's currency exist; the sheet of the
    // current calendar month is current and its month is in the session
    // record.
    void test_blagajna();
    // Reads the book's sheets again, staying on sheet (mes, den).
    void reopenBook(int mes, int den);
    // True when the current sheet's entries may not change.
    bool DaliBlagajna();
    // The current sheet's totals as stored, the entry grid staying where it is.
    void Qbl_dnevnik_Total();
    // The current sheet's key fields.
    int currentMes() const;
    int currentDen() const;

    // Labels ("vi opis") of the first 25 cost kinds, for the entry grid's
    // drop-down; picking one gives the entry its kind.
    QStringList kindLabels() const;

    // The current entry as the book's rules take it.
    Entry currentEntry() const;

    // ---- notes edit guard (money/notesguard.cpp)
    // One lock per notes group 7, 8 and 9 (true = locked); off at start. The
    // statutory form sets them on activation and clears them while its notes
    // refresh writes the computed rows.
    bool t7 = false;
    bool t8 = false;
    bool t9 = false;
    // Whether computed rows of group `grp` are locked: t7, t8, t9 for
    // groups 7 to 9, always for any other group.
    bool dali_t(int grp) const;
    void setNotesLocks(bool on);
    // The edit and insert rules of a notes dataset (rows with the template's
    // `vid` and group `grp`): a computed row (vid not "V") of a locked group
    // is not changed, and no row is inserted while group 7 is locked; both
    // refused without a message.
    void guardNotes(data::Dataset& notes);
    void notesBeforeEdit(data::Dataset& notes) const;
    void notesBeforeInsert(data::Dataset& notes) const;

private:
    // The book a row of Qbl_mesec or Qbl_dnevnik is written by: the hub's
    // session and the row's currency.
    CashBook rowBook(const data::Dataset& row) const;
    // The entry still being typed, written by its book before the sheets
    // close (another currency, sheet list or session); a refused one is
    // dropped, and the refusal goes on.
    void saveTypedEntry();
    void setUpRegisters();
    void setUpBook();
    void setUpReports();

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::money
