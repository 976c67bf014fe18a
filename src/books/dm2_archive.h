#pragma once
// The books' part of the second data module: the archive register. Per
// year (god5): the kinds that have entries (QNarh), the entries of the
// current kind as filtered (Qarh_lista) and the entry being added
// (Qarh_nov). The tenant's kinds are payroll's Qvid_doks2.
//
// Changes of register entries pass the guard DaliArhiva before they start;
// the entry being added needs only the archive right. Every write of both
// passes archiveEntryRule on the hub's session (archive.h). Entries are
// numbered at their save by the archive's one numbering, in the transaction
// that writes them.

#include "books/archive.h"
#include "data/datamodule.h"
#include "data/query.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::payroll {
class Dm2Payroll;
}

namespace kovra::books {

class Dm2Archive {
public:
    Dm2Archive(data::Connection& conn, shell::Dm1Shell& shell, payroll::Dm2Payroll& payroll);
    Dm2Archive(const Dm2Archive&) = delete;
    Dm2Archive& operator=(const Dm2Archive&) = delete;

    data::Query QNarh;          // kinds with entries in god5: kod_doks, kolku, opis_doks
    data::DataSource DQNarh{&QNarh};
    data::Query Qarh_lista;     // entries of the current kind (detail of QNarh by kod_doks)
    data::DataSource DQarh_lista{&Qarh_lista};
    data::Query Qarh_nov;       // the entry being added
    data::DataSource DQarh_nov{&Qarh_nov};
    data::Query& Qvid_doks2;    // the tenant's kinds (payroll's)
    data::DataSource DQvid_doks2{&Qvid_doks2};

    // ---- what the register window sets
    int god5 = 0;               // the year box
    bool mozePromeni = false;   // "Може промени"
    std::function<void(const QString&)> status;   // the window's status bar

    // The guard of register changes: true (refuse) off the live server, for
    // a business year with activ 0, without "Може промени", without the
    // archive right f08 ("Немате овластвување за промени") or for another
    // year than the session's ("Корегирате од друга година").
    bool DaliArhiva();

    // Label66Click: the whole year `year` in the date range, the kinds and
    // the register reopened.
    void openYear(int year);
    // postavi_filter: the date range and the two boxes; reopens the register.
    void setFilter(const QDate& od, const QDate& doDate, const QString& numberBox, const QString& textBox);
    QDate od() const { return m_od; }
    QDate doDate() const { return m_do; }
    void reopen();

    // "Нов документ": a new entry of `kind` in the session year, numbered,
    // then current in Qarh_nov. Refused with "Избери соодветна група" for a
    // code under four characters (false), silently without f08.
    bool novDokument(const QString& kind);
    // Opens Qarh_nov on one entry (year, kind, number).
    void openNew(int year, const QString& kind, int number);

    data::Connection& connection() { return m_conn; }
    shell::Dm1Shell& shell() { return m_shell; }

private:
    void declareRegister();
    void declareNew();
    void partnerRule(data::Dataset& ds, bool copyName);
    void employeeRule(data::Dataset& ds);
    void dateRule(data::Dataset& ds);
    void say(const QString& text);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    QDate m_od, m_do;
    RegisterFilter m_filter;
};

} // namespace kovra::books
