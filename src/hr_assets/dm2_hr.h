#pragma once
// The HR part of the second data module: the current employee's archived
// documents (per kind and in date order), the year's annual-leave list with
// the parts of its current row, and the overview of all active employees
// against the HR kinds (Mkadro). The lists are read only: documents, list
// rows and parts change through the archive and leave services
// (hr_assets/hrarchive.h, hr_assets/annualleave.h), after which the window
// reopens what it shows. The employees and their HR rows are payroll's.

#include "data/datamodule.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/session.h"

#include <QDate>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::payroll {
class Dm2Payroll;
}

namespace kovra::hr_assets {

// Count columns k001..k040 of the overview: the kinds "0402-0" + 01..40.
constexpr int kOverviewKinds = 40;

// The overview's counts: per employee and kind, the documents dated within
// [from, to] and still valid on `reference`.
struct OverviewCount {
    int sifra = 0;
    QString kod0;   // characters 6..8 of the kind code
    int count = 0;
};
QList<OverviewCount> overviewCounts(data::Connection& conn, const data::Session& session, const QDate& from,
                                    const QDate& to, const QDate& reference);

class Dm2Hr {
public:
    Dm2Hr(data::Connection& conn, shell::Dm1Shell& shell, payroll::Dm2Payroll& payroll);
    Dm2Hr(const Dm2Hr&) = delete;
    Dm2Hr& operator=(const Dm2Hr&) = delete;

    data::Query Qkadrovska1;   // kinds of the current employee's documents with kolku
    data::DataSource DQkadrovska1{&Qkadrovska1};
    data::Query Qkadrovska3;   // the current employee's documents of the kind of Qkadrovska1
    data::DataSource DQkadrovska3{&Qkadrovska3};
    data::Query Qkadrovska4;   // all the current employee's documents by data, red
    data::DataSource DQkadrovska4{&Qkadrovska4};
    data::Query Qpl_odmor1;    // the year's annual-leave list by edin, sifra
    data::DataSource DQpl_odmor1{&Qpl_odmor1};
    data::Query Qpl_odmor2;    // leave parts of the list row's employee by nobr
    data::DataSource DQpl_odmor2{&Qpl_odmor2};
    data::MemTable Mkadro;     // the overview matrix
    data::DataSource DMkadro{&Mkadro};

    // "Освежи" of the overview: one row per active employee, then the counts.
    void fillOverview(const QDate& from, const QDate& to, const QDate& reference,
                      const std::function<void(int sifra)>& progress = {});
    // Reopens the current employee's document lists.
    void reopenDocuments();
    // Reopens the year's list (and its parts) on the session.
    void reopenLeave();

    data::Connection& connection() { return m_conn; }
    payroll::Dm2Payroll& payroll() { return m_payroll; }

private:
    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    payroll::Dm2Payroll& m_payroll;
};

} // namespace kovra::hr_assets
