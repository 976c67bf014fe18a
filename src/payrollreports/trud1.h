#pragma once
// The monthly labour statistics (TRUD-1) of the open first-generation
// payroll: its tables worked out from the pay rows and the employee master
// into Mstat1 .. Mstat3, then the short form filled into the client's
// workbook template or the extended form shown as a layout.

#include "core/currency.h"
#include "report/prepared.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace kovra::data {
class Connection;
struct Session;
}
namespace kovra::payroll {
class Dm2Payroll;
}

namespace kovra::payrollreports {

class Dm2PayrollLists;

// One pay row as the statistics read it (Qpl_stat1).
struct StatRow {
    int sifra = 0;
    QString brpri, pocet, prest, sif_prom, mbroj;
    bool woman = false;
    int st_rabisk = 0, st_otkaz = 0, st_obraz = 0, st_drzaven = 0, st_agencija = 0, st_sezonski = 0,
        st_opredeleno = 0, pola = 0;
    core::Currency cas_r, cas_pr, nad_cas, plata_vkup, plataef1, casned, cas_dp, cas_odmor;
};

// One employee's month (Qpl_stat2).
struct StatEmployee {
    int sifra = 0;
    core::Currency net, hours;
};

struct Trud1Input {
    QDate reference;             // the payroll's calculation date: ages are taken on it
    int year = 0, month = 0;
    QList<QDate> holidays;       // public holidays of the month
    QList<StatRow> rows;         // by code and payment number
    QSet<int> morePayments;      // codes with a payment number other than "1"
    QList<StatEmployee> employees;
};

struct Trud1Tables {
    // Mstat1 rows 1..13: pole1..pole4 at 1..4, prest1..prest4 at 5..8.
    std::array<std::array<int, 9>, 14> stat1{};
    // Mstat2 rows 1..11: pole1..pole7 at 1..7.
    std::array<std::array<int, 8>, 12> stat2{};
    QMap<QString, qint64> stat3;             // every Mstat3 counter but t101
    std::optional<qint64> lowestNet;         // t101: none without an employee of 160 to 200 hours
    QString check;                           // table 5 against table 2, empty when they agree
};

// The age row of Mstat1 (1 to 11).
int ageRow(int age);

// The check of table 5 against table 2: empty when the employees at the end
// of the month (prest4 of row 12) are those of table 5 (t511).
QString trud1Check(int prest4, qint64 t511);

// The tables of the form. Throws core::KovraError naming the employee when
// a personal number's day, month or year positions are not digits.
// `progress` is told the code being counted now and then ("2 " + code in
// the net-pay walk).
Trud1Tables computeTrud1(const Trud1Input& in, const std::function<void(const QString&)>& progress = {});

// Annual-leave hours of employee `sifra` from `d1` to `d2`: 8 for each
// working day (Monday to Friday, not a public holiday) in the period that
// a leave decision of the session's client and year covers; a day that two
// decisions cover counts once.
int denovi_na_odmor(data::Connection& conn, const data::Session& s, int sifra, const QDate& d1, const QDate& d2);

class Trud1 {
public:
    Trud1(Dm2PayrollLists& dm, payroll::Dm2Payroll& payroll);

    // The payroll window's status bar (the code being counted, the check).
    std::function<void(const QString&)> status = [](const QString&) {};

    // Button13Click's work: the tables into Mstat1 .. Mstat3; the check text.
    QString compute();
    // "Скратен во Excel": the short form from the template "Trud 1
    // mesecen.xlsx" of the templates folder, written into the temp folder
    // and opened; its path. A missing template: the message, nothing written.
    std::optional<QString> shortForm();
    // "Проширен PDF": the extended form (frxRTrud).
    report::PreparedReport extendedForm();
    void Button13Click(bool extended);

private:
    Trud1Input input();
    void store(const Trud1Tables& t);
    void fillHeader();

    Dm2PayrollLists& m_dm;
    payroll::Dm2Payroll& m_payroll;
};

} // namespace kovra::payrollreports
