#pragma once
// Annual leave: the client's criteria of extra days for years of service
// (pl_obrazec0), the year's list of employees with their entitlement
// (pl_obrazec1) and the leave parts (rows of kind "0402-011" of the
// employee's HR rows pl_obrazec2, which the payroll part writes).
//
// Entitlement: 20 days, scaled for part-time work by the weekly hours / 40,
// and the extra days of the highest criterion the years of service reach.
// Rounding is to the nearest day with halves to the even neighbour.

#include "data/connection.h"
#include "data/session.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace kovra::hr_assets {

// The leave decision's kind.
inline const QString kLeaveKind = QStringLiteral("0402-011");

struct LeaveCriteria {
    std::array<int, 6> krit{1, 5, 10, 15, 20, 25};   // years of service
    std::array<int, 6> dn{1, 2, 3, 4, 5, 6};         // extra days
};

struct ServiceRecord {
    QDate datapoc;        // reference date of the service
    int godini = 0;       // years of earlier service
    int meseci = 0;       // months of earlier service
    bool pola = false;    // part-time
    double casned = 0;    // hours a week
};

struct Entitlement {
    int years = 0;                 // Y
    int den0 = 0;                  // base days
    std::array<int, 6> den{};      // den1..den6, at most one not 0
    int total() const;
};

// The entitlement on a calculation date.
Entitlement entitlement(const LeaveCriteria& criteria, const ServiceRecord& service, const QDate& calculation);

// sledenden: the date N working days after `start` (the start itself is
// never counted; holidays at the start are first stepped over, at most 6).
// Working days are Monday to Friday, Saturdays too with `saturdays`, unless
// a holiday.
QDate nextWorkingDay(int n, const QDate& start, const QSet<QDate>& holidays, bool saturdays);

// The end and back-to-work dates of a leave of `days` days from `start`.
struct LeaveDates {
    QDate end;
    QDate back;
};

// The client's criteria, the row made with its defaults when missing.
LeaveCriteria leaveCriteria(data::Connection& conn, const data::Session& session);
void saveLeaveCriteria(data::Connection& conn, const data::Session& session, const LeaveCriteria& criteria);

// The employee selection of tab "Образци".
struct Selection {
    enum class Mode { One, Unit, All };
    Mode mode = Mode::One;
    int current = 0;          // the current employee (One)
    int codeFrom = 1;
    int codeTo = 100000;
    QString unit = QStringLiteral("000");
    bool valid() const { return mode != Mode::One || current > 0; }
};
// The selected active employees of the client, by unit and code.
QList<int> selectedEmployees(data::Connection& conn, const data::Session& session, const Selection& selection);

class AnnualLeave {
public:
    AnnualLeave(data::Connection& conn, const data::Session& session);

    // The holidays of [from, to] and the client's working Saturdays.
    QSet<QDate> holidays(const QDate& from, const QDate& to);
    bool workingSaturdays();
    QDate sledenden(int n, const QDate& start);
    LeaveDates leaveDates(int days, const QDate& start);

    // "Освежи годишна листа": the selected employees who are active, have
    // not resigned, have a line in the client's current payroll and are not
    // yet on the year's list, added with their entitlement on the
    // calculation date. Rows already on the list are never recomputed.
    // Returns the rows added.
    int refreshList(const Selection& selection, const QDate& calculation,
                    const std::function<void(int sifra)>& progress = {});
    // An employee picked from the search: on the list with the computed
    // entitlement unless already there. True when a row was added.
    bool addToList(int sifra, const QDate& calculation);
    // "Избриши листа": the year's list, the parts stay.
    void clearList();

    // One list row.
    struct ListRow {
        int id = 0;
        int sifra = 0;
        int vkup = 0;
        int isk = 0;
        int ost() const { return vkup - isk; }
    };
    std::optional<ListRow> listRow(int sifra);

    // "Спроведи годишни одмори": for each selected employee on the list, a
    // part from `start`, unless one starts there already. The part has the
    // days asked, or the days left when fewer; an employee with less than
    // one day left gets none. With `remainder` every part takes the days
    // left. Returns the parts added.
    int carryOut(const Selection& selection, const QDate& start, int days, bool remainder,
                 const std::function<void(int sifra)>& progress = {});
    // "Бриши Г.О.": the parts starting on `start`. Returns the parts deleted.
    int deleteParts(const Selection& selection, const QDate& start);
    // "*": every list row's used days from its parts.
    void recomputeUsed();

private:
    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::hr_assets
