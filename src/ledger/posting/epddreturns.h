#pragma once
// The advance personal-income-tax returns (e-PDD) of a client-year as other
// areas fill them: the conversion between the gross and the net of a payee
// by the rates of his income sub-kind (podprihodi), a new return numbered
// in its client-year, a payee line appended by the returns' line rules with
// the return's totals following, the period a return covers, and whether a
// payee already has a line of a description in the year's returns.

#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kovra::ledger {

// An income sub-kind with its rates, found by its sub-code podprih_kodc.
struct IncomeKind {
    int podprih_kod = 0;
    QString podprih_kodc;
    QString prihod_kodc;          // the income kind it belongs to
    core::Currency procent;       // tax rate, percent
    core::Currency procent1;      // the higher rate above the limit, percent
    qint64 granica1 = 0;          // taxable base up to which procent applies; 0: no higher rate
    core::Currency poslob;        // standard deduction, percent of the gross
};

// None for a sub-code that is not registered.
std::optional<IncomeKind> incomeKind(data::Connection& conn, const QString& podprih_kodc);

// Gross to net and net to gross in whole denars (halves to even), computed
// exactly from the rates as fractions of four decimals. `exempt`: the part
// of the gross not taxed (0 for none; the higher rate is then not applied).
// 0 for an amount of 0 or less, and for no kind.
qint64 epdd_b2n(const std::optional<IncomeKind>& kind, qint64 gross, qint64 exempt = 0);
qint64 epdd_n2b(const std::optional<IncomeKind>& kind, qint64 net, qint64 exempt = 0);

// A payee line as another area gives it: the amount it knows, net or gross;
// the line rules work out the other and the tax.
struct EpddLineInput {
    enum class Given { Net, Gross };
    int firma = 0;
    QString podprih_kodc;
    QString opis;
    Given given = Given::Gross;
    qint64 amount = 0;
};

class EpddReturns {
public:
    EpddReturns(data::Connection& conn, data::Session session);

    // Returns are the bookkeeping's: the finance right, for the year.
    static data::WriteRule writeRule(const data::Session& s);

    // "Нова": a return numbered the year's last + 1 (1 for the first), dated
    // `today`, its period that day, with the remark; its number.
    int create(const QString& zabeleska, const QDate& today);
    // The year's last return, 0 when there is none.
    int last() const;
    // A line appended to return `broj`: firma, the sub-kind's codes, opis;
    // the given amount and the other by the conversion (neto from bruto, or
    // bruto from neto), pdd = bruto − neto − avans, ddv from isddv; then the
    // return's totals. KovraError for a return that does not exist,
    // data::Refused for one already posted ("Има книговодствен налог").
    void addLine(int broj, const EpddLineInput& line);
    // The period a return covers.
    void setPeriod(int broj, const QDate& from, const QDate& to);
    // Whether a return of the year holds a line of partner `firma` with the
    // description `opis`.
    bool carried(int firma, const QString& opis) const;

private:
    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::ledger
