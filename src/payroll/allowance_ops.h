#pragma once
// The bulk operations of the allowances window over the month's allowance
// kinds and amounts (Qpl_dodatok1, Qpl_dodatok2). Every amount goes through
// the amounts' own post, so the employee's pay row is recalculated and the
// kind's total follows; the guards of those datasets refuse everything on a
// locked month or a session that may not write.

#include "core/currency.h"

#include <QString>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::payroll {

using core::Currency;
class Dm2Payroll;

class AllowanceOps {
public:
    AllowanceOps(Dm2Payroll& dm, shell::Dm1Shell& shell) : m_dm(dm), m_shell(shell) {}

    // Told the code of each employee while an operation runs.
    std::function<void(const QString&)> status;

    // "+1": a new kind numbered the last one's number + 1 (1 on an empty
    // list), posted. Its number; 0 when the guards refused it.
    int appendKind();
    // The pay row of the current amount made current (by csifra and brpri);
    // false when the month has none.
    bool payRowOfAmount();
    // "Во минат труд" changed: the kind posted, then every amount edited and
    // posted again so that each pay row is recalculated with the flag.
    void repostAmounts();
    // The employee's amount of the current kind made current, or appended
    // with that code (and row number, when given) and posted.
    bool amountOf(int sifra, const QString& brpri = {});

    // "Додаток (бр.20) на реализација": kind 20, every amount cleared, then
    // every performance-paid plata5 row with an efficiency of at least 100
    // and output above 0 gets hours = m3 and the price.
    void realisationBonus(Currency price);
    // "Пополни со Редовност": the kind "Редовност" (made when missing)
    // cleared, then each first pay row whose regular and overtime hours
    // reach the month's hours x factor (casned / 40 for a part-timer) gets
    // round(n x factor).
    void regularity(Currency n);
    // "Редовност според часовите": the current kind cleared, then each first
    // pay row gets round(n x cas0 / month's hours) of its plata5 row.
    // Refused (PayrollError) for a month without working hours.
    void regularityByHours(Currency n);

    // The top-up target of an amount: iznos0, scaled by the hours worked
    // (regular plus sick-leave hours at their percentage) when byHours.
    static Currency topUpTarget(Currency iznos0, Currency cas_r, Currency nad_cas, Currency nad_proc,
                                Currency casovi, bool byHours);
    enum class TopUp { NoPayRow, BelowTarget, Searched };
    // "за 1": the amount of the current row searched (bisection, at most 30
    // rounds) so that the pay row's net plus compensation reaches the
    // target. Refused (PayrollError) when byHours and the month has no
    // working hours.
    TopUp topUp(bool byHours);
    // Rounds of the last search.
    int rounds() const { return m_rounds; }
    // "Разлика": the search for every amount of the current kind.
    void topUpAll(bool byHours);
    // "% +": every amount with a percentage gets round(plata_bod x procent /
    // 100) of the employee's first pay row.
    void percentAmounts();
    // "Превземи договорна нето плата": every first pay row of an employee
    // with a contractual net gets it as the target iznos0.
    void contractNetTargets();
    enum class FirstPercent { NoPermission, Locked, Done };
    // "Пополни со %1 од бодови по редовни часови": needs the whole-document
    // permission (the message otherwise); a locked month stops silently.
    // The kind's amounts are deleted and every pay row gets round(bp1 x izn0
    // / 100) of its plata5 row when above 0.
    FirstPercent firstPercent();
    // "Нормализирај додаток за боледување" (clients paying in net): an
    // amount whose pay row has allowances is lowered by the difference
    // between points, seniority and allowances and the net, when above it.
    void normaliseSickLeave();

private:
    struct PayRowKey {
        int sifra = 0;
        QString csifra, brpri, vrska2;
    };
    QList<PayRowKey> payRows(bool firstOnly) const;
    bool payRowOf(const QString& csifra, const QString& brpri);
    void clearAmounts();
    bool postAmount(const char* field, Currency value);
    void tell(int sifra);

    Dm2Payroll& m_dm;
    shell::Dm1Shell& m_shell;
    int m_rounds = 0;
};

} // namespace kovra::payroll
