/*
 * Carries out the deductions window's operations on the two datasets of Dm2Payroll that hold the
 * month's kinds and rows. Amounts and kinds are changed by moving the current row and posting, so
 * the rules attached in Dm2Payroll::setUpDeductions fill the keys and totals, and sendAll then
 * sends what is cached. The loan operations act on the current kind and row, which must be
 * positioned beforehand. Stopping a loan is the exception: it updates the server directly and
 * rereads the rows. The two checks write nothing.
 */
#include "payroll/deduction_ops.h"

#include "data/fields.h"
#include "payroll/fields_p.h"
#include "data/sql.h"
#include "payroll/credits.h"
#include "payroll/dm2_payroll.h"

#include <QHash>

#include <algorithm>

namespace kovra::payroll {

using data::amount;
using data::Dataset;
using data::F;
using data::hasRows;
using data::startEdit;

namespace {

// The rows of the month's deductions, unfiltered while a check reads them
// (the window shows the current kind's only).
struct AllRows {
    // The destructor puts back the filter state found here, on early returns too. It must be a
    // named local: a temporary would restore the filter before the reading starts.
    explicit AllRows(Dataset& ds) : m_ds(ds), m_was(ds.filtered()) { m_ds.setFiltered(false); }
    ~AllRows() { m_ds.setFiltered(m_was); }
    Dataset& m_ds;
    bool m_was;
};

} // namespace

DeductionOps::DeductionOps(Dm2Payroll& dm) : m_dm(dm)
{
    Qplodb2.setConnection(&dm.connection());
    Qplodb2.setObjectName(QStringLiteral("Qplodb2"));
    // The left join keeps a deduction in the list when pl_rab has no such employee; only the names
    // and mbroj are then missing.
    Qplodb2.setSql(QStringList{QStringLiteral("select a.sifra, a.partija, a.opis, a.iznos, b.ime, b.prezime, b.mbroj"
                                              " from pl_odbitok2 a"),
                               QStringLiteral("left outer join pl_rab b on (b.csifra=a.csifra)"),
                               QStringLiteral("where a.vrska2=:vrska2"), QStringLiteral("order by a.sifra, a.brpri")});
    Qplodb2.setReadOnly(true);
}

void DeductionOps::openList(const QString& vrska2)
{
    // The list is read from the server, so cached changes have to be there first or it would show
    // old amounts.
    sendAll();
    data::reopen(Qplodb2, {{"vrska2", vrska2}});
}

// A row still being edited is posted first, otherwise its values would not be among the pending
// updates. Kinds stand before rows in the list, so a new kind is written ahead of its deductions.
void DeductionOps::sendAll()
{
    for (data::Query* q : {&m_dm.Qpl_odbitok1, &m_dm.Qpl_odbitok2})
        if (data::editing(*q))
            q->post();
    m_dm.applyTogether({&m_dm.Qpl_odbitok1, &m_dm.Qpl_odbitok2});
}

int DeductionOps::numberBox(int broj)
{
    Dataset& kinds = m_dm.Qpl_odbitok1;
    if (broj <= 0 || !kinds.isActive())
        return 0;
    if (kinds.locate(QStringLiteral("broj"), broj))
        return broj;
    kinds.append();
    if (kinds.lastOperationAborted())
        return 0;
    // Setting broj triggers its change handler, which builds the kind's vrska2; posting without it
    // would leave the kind with no key for its rows.
    F(kinds, "broj")->setAsInteger(broj);
    if (!detail::postOrCancel(kinds))
        return 0;
    sendAll();
    return broj;
}

int DeductionOps::appendKind()
{
    Dataset& kinds = m_dm.Qpl_odbitok1;
    if (!kinds.isActive())
        return 0;
    // The highest number counts, not the number of rows: kinds 1, 2 and 7 give 8, and an empty
    // list gives 1.
    int last = 0;
    const int broj = F(kinds, "broj")->index();
    for (int i = 0; i < kinds.rowCount(); ++i)
        last = std::max(last, kinds.valueAt(i, broj).toInt());
    return numberBox(last + 1);
}

// The search key includes vrska2 because the dataset holds the rows of every kind of the month. A
// new row takes vrska2 and brpri "1" from onNewRecord, and setting sifra fills csifra and, through
// it, the names.
bool DeductionOps::rowOf(int sifra)
{
    Dataset& rows = m_dm.Qpl_odbitok2;
    if (!hasRows(m_dm.Qpl_odbitok1) || !rows.isActive())
        return false;
    const QString vrska2 = F(m_dm.Qpl_odbitok1, "vrska2")->asString();
    if (rows.locate(QStringLiteral("vrska2;sifra"), QVariantList{vrska2, sifra}))
        return true;
    rows.append();
    if (rows.lastOperationAborted())
        return false;
    F(rows, "sifra")->setAsInteger(sifra);
    return detail::postOrCancel(rows);
}

void DeductionOps::openLoansOfRow()
{
    const Dataset& kinds = m_dm.Qpl_odbitok1;
    const Dataset& rows = m_dm.Qpl_odbitok2;
    const bool credit = hasRows(kinds) && F(kinds, "narati")->asInteger() == 1 && hasRows(rows);
    // The queries are reopened even when there is no credit to show, so the loans of the
    // previously selected employee do not stay on screen.
    m_dm.openLoans(credit ? F(rows, "kcbf")->asString() : QString(), credit ? F(rows, "sifra")->asInteger() : -1);
}

// A remainder of 800 against an instalment of 1500 gives 800, so the last payment never exceeds
// the debt; a remainder of 0.40 gives 0.
Currency DeductionOps::loanInstalment(Currency ostatok, Currency rata)
{
    const Currency v = std::min(ostatok, rata);
    return v < Currency::fromUnits(1) ? Currency() : v;
}

bool DeductionOps::takeLoan()
{
    Dataset& rows = m_dm.Qpl_odbitok2;
    const Dataset& loans = m_dm.Qpl_odb3;
    if (!hasRows(loans) || !hasRows(rows))
        return false;
    const QString partija = F(loans, "partija")->asString();
    // A loan for which Qpl_odb4 has no row counts as instalment 0. The row then still receives the
    // partija, with iznos 0.
    const QVariant rata = m_dm.Qpl_odb4.lookup(QStringLiteral("partija"), partija, QStringLiteral("rata"));
    const Currency instalment = loanInstalment(amount(loans, "ostatok"),
                                               rata.isValid() ? Currency::fromString(rata.toString()) : Currency());
    if (!startEdit(rows))
        return false;
    F(rows, "partija")->setAsString(partija);
    F(rows, "iznos")->setAsCurrency(instalment);
    if (!detail::postOrCancel(rows))
        return false;
    sendAll();
    return true;
}

bool DeductionOps::setLoanFinished(bool finished)
{
    const Dataset& kinds = m_dm.Qpl_odbitok1;
    data::Query& rows = m_dm.Qpl_odbitok2;
    if (!hasRows(kinds) || !hasRows(rows) || F(kinds, "firma")->asInteger() <= 0
        || F(kinds, "narati")->asInteger() <= 0 || F(rows, "sifra")->asInteger() <= 0
        || F(rows, "partija")->asString().isEmpty() || F(rows, "kcbf")->asString().isEmpty())
        return false;
    // The update below works on the server's rows, so a partija or a row that is only cached must
    // be sent first, or it would be missed.
    sendAll();
    const QString csifra = F(rows, "csifra")->asString();
    const QString partija = F(rows, "partija")->asString();
    const QString kcbf = F(rows, "kcbf")->asString();
    m_dm.monthWrite(
        [&](data::Connection& c) { payroll::setLoanFinished(c, finished, csifra, partija, kcbf); });
    // The cursor is restored by position after the reread; the bounds check covers a list that has
    // become shorter.
    const int current = rows.currentRow();
    rows.refresh();
    if (current >= 0 && current < rows.rowCount())
        rows.setCurrentRow(current);
    // Qpl_odb3 takes only rows with zav 0, so a loan just stopped or reopened changes that list.
    openLoansOfRow();
    return true;
}

int DeductionOps::fillFromPayroll(const QString& vrska, bool zaIsplata)
{
    if (!hasRows(m_dm.Qpl_odbitok1) || !m_dm.Qplata2.isActive())
        return 0;
    struct Source {
        int sifra;
        Currency iznos;
    };
    QList<Source> sources;
    data::ResultSet r = m_dm.connection().query(data::Sql(
        "select sifra, zaisplata, plata_ef + nad_iznos from plata2 where vrska=? and sifra>0 order by sifra, brpri",
        {vrska}));
    while (r.next())
        sources << Source{r.value(0).toInt(), r.amount(zaIsplata ? 1 : 2)};
    int filled = 0;
    for (const Source& s : sources) {
        // Employees without a pay row in the current month are passed over, so no deduction arises
        // that rowsWithoutPay would report.
        if (!m_dm.Qplata2.lookup(QStringLiteral("sifra"), s.sifra, QStringLiteral("sifra")).isValid())
            continue;
        if (status)
            status(QString::number(s.sifra));
        // A refusal ends the whole run rather than skipping one employee. The rows filled up to
        // then are still sent below and counted in the result.
        if (!rowOf(s.sifra) || !startEdit(m_dm.Qpl_odbitok2))
            break;
        F(m_dm.Qpl_odbitok2, "iznos")->setAsCurrency(s.iznos);
        if (!detail::postOrCancel(m_dm.Qpl_odbitok2))
            break;
        ++filled;
    }
    sendAll();
    return filled;
}

QStringList DeductionOps::rowsWithoutPay()
{
    QStringList out;
    Dataset& rows = m_dm.Qpl_odbitok2;
    const Dataset& pay = m_dm.Qplata2;
    const AllRows all(rows);
    if (!hasRows(rows))
        return out;
    const int sifra = F(rows, "sifra")->index(), brpri = F(rows, "brpri")->index(), iznos = F(rows, "iznos")->index(),
              ime = F(rows, "ime")->index(), prezime = F(rows, "prezime")->index();
    for (int i = 0; i < rows.rowCount(); ++i) {
        if (rows.currencyAt(i, iznos) <= Currency())
            continue;
        // Both parts of the key must match: a deduction on row "2" is reported even when the
        // employee has a pay row "1".
        const QVariantList key{rows.valueAt(i, sifra), rows.valueAt(i, brpri)};
        if (pay.isActive() && pay.lookup(QStringLiteral("sifra;brpri"), key, QStringLiteral("sifra")).isValid())
            continue;
        out << QStringLiteral("Не постои пресметка за ") + rows.valueAt(i, sifra).toString() + u' '
                   + rows.valueAt(i, ime).toString() + u' ' + rows.valueAt(i, prezime).toString();
    }
    return out;
}

// Adds up the deductions once and then compares them row by row in the order of the pay rows.
// Deductions of 1500 and 300 against a zadrski of 1500 are reported as 1800 and 1500. A deduction
// whose employee has no pay row goes unnoticed here; rowsWithoutPay finds those.
QString DeductionOps::withholdingsCheck()
{
    Dataset& rows = m_dm.Qpl_odbitok2;
    const Dataset& pay = m_dm.Qplata2;
    if (!hasRows(pay))
        return {};
    const AllRows all(rows);
    // The positive deductions of every first row, by employee.
    QHash<QString, Currency> sums;
    if (hasRows(rows)) {
        const int csifra = F(rows, "csifra")->index(), brpri = F(rows, "brpri")->index(),
                  iznos = F(rows, "iznos")->index();
        for (int i = 0; i < rows.rowCount(); ++i)
            if (rows.valueAt(i, brpri).toString() == u"1" && rows.currencyAt(i, iznos) > Currency())
                sums[rows.valueAt(i, csifra).toString()] += rows.currencyAt(i, iznos);
    }
    const int csifra = F(pay, "csifra")->index(), brpri = F(pay, "brpri")->index(),
              zadrski = F(pay, "zadrski")->index(), ime = F(pay, "ime")->index(), prezime = F(pay, "prezime")->index();
    for (int i = 0; i < pay.rowCount(); ++i) {
        if (pay.valueAt(i, brpri).toString() != u"1")
            continue;
        // An employee without deductions gets 0 from the hash, so a zadrski other than 0 with no
        // rows behind it is reported as well.
        const Currency sum = sums.value(pay.valueAt(i, csifra).toString());
        const Currency held = pay.currencyAt(i, zadrski);
        if (sum != held)
            return pay.valueAt(i, ime).toString() + u' ' + pay.valueAt(i, prezime).toString()
                   + QStringLiteral(" има разлика во задршките ") + sum.toString(0) + u' ' + held.toString(0);
    }
    return {};
}

} // namespace kovra::payroll
