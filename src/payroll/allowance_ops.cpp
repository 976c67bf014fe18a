/*
 * Fills in and recalculates allowance amounts for a month's payroll through the datasets of the
 * payroll data module. Qpl_dodatok1 holds the kinds, Qpl_dodatok2 the amounts and Qplata2 the pay
 * rows; the code works on each one's current row, so a method first positions them and then reads
 * or posts. Several bulk methods share one path: payRows copies the keys, amountOf finds or adds
 * the employee's amount, and postAmount stores the value. A post can move the pay rows, so keys
 * are copied beforehand and rows found again afterwards.
 */
#include "payroll/allowance_ops.h"

#include "data/fields.h"
#include "payroll/fields_p.h"
#include "data/sql.h"
#include "payroll/dm2_payroll.h"
#include "payroll/exact.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

namespace kovra::payroll {

using data::amount;
using data::Dataset;
using data::F;
using data::hasRows;
using data::startEdit;

namespace {

// regularity finds its kind by this opis and gives it to the kind it adds, so a changed text would
// no longer match kinds stored before.
const QString kRegularity = QStringLiteral("Редовност");

// A pass over a dataset that keeps its grids still.
struct ControlsOff {
    explicit ControlsOff(Dataset& ds) : m_ds(ds) { m_ds.disableControls(); }
    ~ControlsOff() { m_ds.enableControls(); }
    Dataset& m_ds;
};

} // namespace

void AllowanceOps::tell(int sifra)
{
    if (status)
        status(QString::number(sifra));
}

int AllowanceOps::appendKind()
{
    Dataset& kinds = m_dm.Qpl_dodatok1;
    if (!kinds.isActive())
        return 0;
    // The new number is one above the last row's, so 7 gives 8 and an empty dataset gives 1; it is
    // free only while the rows are ordered by broj.
    int broj = 1;
    if (!kinds.isEmpty()) {
        kinds.last();
        broj = F(kinds, "broj")->asInteger() + 1;
    }
    kinds.append();
    if (kinds.lastOperationAborted())
        return 0;
    F(kinds, "broj")->setAsInteger(broj);
    return detail::postOrCancel(kinds) ? broj : 0;
}

// The employee's pay row, found by csifra and brpri.
bool AllowanceOps::payRowOf(const QString& csifra, const QString& brpri)
{
    Dataset& rows = m_dm.Qplata2;
    if (!hasRows(rows))
        return false;
    if (F(rows, "csifra")->asString() != csifra || F(rows, "brpri")->asString() != brpri)
        rows.locate(QStringLiteral("csifra;brpri"), QVariantList{csifra, brpri});
    // Compared again instead of using the result of locate, so a pay row that was not found gives
    // false whatever row is then current.
    return F(rows, "csifra")->asString() == csifra && F(rows, "brpri")->asString() == brpri;
}

bool AllowanceOps::payRowOfAmount()
{
    const Dataset& a = m_dm.Qpl_dodatok2;
    return hasRows(a) && payRowOf(F(a, "csifra")->asString(), F(a, "brpri")->asString());
}

// The month's pay rows (the first rows of each employee only, when asked),
// read before any amount is posted: posting one moves the pay rows.
QList<AllowanceOps::PayRowKey> AllowanceOps::payRows(bool firstOnly) const
{
    QList<PayRowKey> out;
    const Dataset& rows = m_dm.Qplata2;
    if (!hasRows(rows))
        return out;
    const int sifra = F(rows, "sifra")->index(), csifra = F(rows, "csifra")->index(),
              brpri = F(rows, "brpri")->index(), vrska2 = F(rows, "vrska2")->index();
    for (int i = 0; i < rows.rowCount(); ++i) {
        PayRowKey k{rows.valueAt(i, sifra).toInt(), rows.valueAt(i, csifra).toString(),
                    rows.valueAt(i, brpri).toString(), rows.valueAt(i, vrska2).toString()};
        if (!firstOnly || k.brpri == u"1")
            out << k;
    }
    return out;
}

bool AllowanceOps::amountOf(int sifra, const QString& brpri)
{
    Dataset& a = m_dm.Qpl_dodatok2;
    if (!a.isActive() || !hasRows(m_dm.Qpl_dodatok1))
        return false;
    // Without brpri, an amount with this sifra is enough; with it, each pay row has an amount of
    // its own. Either way the amount is current on success, ready for postAmount.
    const bool found = brpri.isEmpty()
                           ? a.locate(QStringLiteral("sifra"), sifra)
                           : a.locate(QStringLiteral("sifra;brpri"), QVariantList{sifra, brpri});
    if (found)
        return true;
    a.append();
    if (a.lastOperationAborted())
        return false;
    F(a, "sifra")->setAsInteger(sifra);
    if (!brpri.isEmpty())
        F(a, "brpri")->setAsString(brpri);
    return detail::postOrCancel(a);
}

// One field of the current amount, posted; false when refused.
bool AllowanceOps::postAmount(const char* field, Currency value)
{
    Dataset& a = m_dm.Qpl_dodatok2;
    if (!startEdit(a))
        return false;
    F(a, field)->setAsCurrency(value);
    return detail::postOrCancel(a);
}

// Every amount of the current kind set to 0 and posted.
void AllowanceOps::clearAmounts()
{
    Dataset& a = m_dm.Qpl_dodatok2;
    if (!hasRows(a))
        return;
    for (int i = 0; i < a.rowCount(); ++i) {
        a.setCurrentRow(i);
        if (F(a, "iznos")->asCurrency() != Currency() && !postAmount("iznos", Currency()))
            return;
    }
}

void AllowanceOps::repostAmounts()
{
    Dataset& kinds = m_dm.Qpl_dodatok1;
    if (data::editing(kinds))
        kinds.post();
    Dataset& a = m_dm.Qpl_dodatok2;
    if (!hasRows(a))
        return;
    for (int i = 0; i < a.rowCount(); ++i) {
        a.setCurrentRow(i);
        if (!startEdit(a))
            return;
        a.post();
    }
}

void AllowanceOps::realisationBonus(Currency price)
{
    if (!m_dm.Qpl_dodatok1.locate(QStringLiteral("broj"), 20))
        return;
    Dataset& a = m_dm.Qpl_dodatok2;
    if (hasRows(a))
        for (int i = 0; i < a.rowCount(); ++i) {
            a.setCurrentRow(i);
            if (!startEdit(a))
                return;
            // Cleared for everyone first, so an employee who no longer qualifies keeps nothing
            // from an earlier run.
            F(a, "cas")->setAsCurrency(Currency());
            F(a, "cena")->setAsCurrency(Currency());
            a.post();
        }
    struct Output {
        int sifra;
        Currency m3;
    };
    // Gathered before posting, so the walk over Qplata5 is finished when these amounts are
    // written. A row counts with ucinok 1, mefikasnost of at least 100 and m3 above 0; if a sifra
    // occurs twice, the later m3 replaces the earlier one.
    QList<Output> outputs;
    const Dataset& p5 = m_dm.Qplata5;
    if (hasRows(p5)) {
        const int sifra = F(p5, "sifra")->index(), ucinok = F(p5, "ucinok")->index(),
                  ef = F(p5, "mefikasnost")->index(), m3 = F(p5, "m3")->index();
        for (int i = 0; i < p5.rowCount(); ++i)
            if (p5.valueAt(i, ucinok).toInt() == 1 && p5.currencyAt(i, ef) >= Currency::fromUnits(100)
                && p5.currencyAt(i, m3) > Currency())
                outputs << Output{p5.valueAt(i, sifra).toInt(), p5.currencyAt(i, m3)};
    }
    for (const Output& o : outputs) {
        tell(o.sifra);
        if (!amountOf(o.sifra) || !startEdit(a))
            return;
        F(a, "cas")->setAsCurrency(o.m3);
        F(a, "cena")->setAsCurrency(price);
        a.post();
    }
}

void AllowanceOps::regularity(Currency n)
{
    const Currency casovi = m_dm.requireMonth().casovi;
    Dataset& kinds = m_dm.Qpl_dodatok1;
    if (!kinds.locate(QStringLiteral("opis"), kRegularity)) {
        if (appendKind() == 0 || !startEdit(kinds))
            return;
        F(kinds, "opis")->setAsString(kRegularity);
        kinds.post();
    }
    clearAmounts();
    for (const PayRowKey& k : payRows(true)) {
        tell(k.sifra);
        if (!payRowOf(k.csifra, k.brpri))
            continue;
        const Employee e = m_dm.employee(k.csifra);
        Exact factor(1);
        // With pola set, both the hours needed and the amount shrink in proportion to casned: 20
        // gives 20 / 40 = 0.5, so with casovi 176 the row needs 88 hours and an n of 1000 pays
        // 500. A casned below 1 leaves the factor at 1.
        if (e.pola && e.casned >= Currency::fromUnits(1))
            factor = Exact(e.casned) / Exact(40);
        const Dataset& row = m_dm.Qplata2;
        if (Exact(amount(row, "cas_r") + amount(row, "cas_pr")) < Exact(casovi) * factor)
            continue;
        if (!amountOf(k.sifra) || !postAmount("iznos", rounded(Exact(n) * factor)))
            return;
    }
}

void AllowanceOps::regularityByHours(Currency n)
{
    const Currency casovi = m_dm.requireMonth().casovi;
    if (!hasRows(m_dm.Qpl_dodatok1))
        return;
    clearAmounts();
    Dataset& p5 = m_dm.Qplata5;
    for (const PayRowKey& k : payRows(true)) {
        tell(k.sifra);
        if (!hasRows(p5) || !p5.locate(QStringLiteral("vrska2"), k.vrska2))
            continue;
        const Currency cas0 = amount(p5, "cas0");
        if (cas0 + amount(p5, "cas1") < Currency())
            continue;
        // The amount follows the share of cas0 in the month's casovi: n 1000, cas0 132 and casovi
        // 176 give 750.
        if (!amountOf(k.sifra) || !postAmount("iznos", rounded(Exact(n) * Exact(cas0) / Exact(casovi))))
            return;
    }
}

Currency AllowanceOps::topUpTarget(Currency iznos0, Currency cas_r, Currency nad_cas, Currency nad_proc,
                                   Currency casovi, bool byHours)
{
    if (!byHours)
        return iznos0;
    // nad_cas counts only at its nad_proc percentage: cas_r 160, nad_cas 10 and nad_proc 50 make
    // 165 hours, so iznos0 20000 with casovi 176 becomes 18750.
    const Exact hours = Exact(cas_r) + Exact(nad_cas) * Exact(nad_proc) / Exact(100);
    return rounded(Exact(iznos0) * hours / Exact(casovi));
}

AllowanceOps::TopUp AllowanceOps::topUp(bool byHours)
{
    m_rounds = 0;
    const Currency casovi = byHours ? m_dm.requireMonth().casovi : Currency();
    if (!payRowOfAmount())
        return TopUp::NoPayRow;
    const Dataset& row = m_dm.Qplata2;
    // Copied because each trial post can move the pay rows; payRowOf needs both keys to get back
    // to this one before the result is read.
    const QString csifra = F(m_dm.Qpl_dodatok2, "csifra")->asString();
    const QString brpri = F(m_dm.Qpl_dodatok2, "brpri")->asString();
    const Currency target = topUpTarget(amount(m_dm.Qpl_dodatok2, "iznos0"), amount(row, "cas_r"),
                                        amount(row, "nad_cas"), amount(row, "nad_proc"), casovi, byHours);
    if (target <= Currency::fromUnits(10))
        return TopUp::BelowTarget;
    if (!postAmount("iznos", Currency()))
        return TopUp::Searched;
    // Halves the range until the pay matches the target, which works only as long as a larger
    // iznos gives larger pay. From 0 to 10,000,000 the first trial is 5,000,000; if that pays too
    // much, the next is 2,500,000. The last amount posted stays, even when no trial matches
    // exactly.
    qint64 low = 0, high = 10'000'000;
    while (m_rounds < 30 && high - low > 1) {
        ++m_rounds;
        qint64 m = Exact::ratio(low + high, 2).round();
        // A trial of 1 is made with 0 instead. With low 0 and high 2 and the pay still under
        // target, neither bound moves, and the limit of 30 rounds ends the loop.
        if (m == 1)
            m = 0;
        if (!postAmount("iznos", denars(m)) || !payRowOf(csifra, brpri))
            break;
        const Currency result = amount(row, "plata_ef") + amount(row, "nad_iznos");
        if (result > target)
            high = m;
        else if (result < target)
            low = m;
        else
            low = high = m;
    }
    return TopUp::Searched;
}

void AllowanceOps::topUpAll(bool byHours)
{
    Dataset& a = m_dm.Qpl_dodatok2;
    if (!hasRows(a))
        return;
    for (int i = 0; i < a.rowCount(); ++i) {
        a.setCurrentRow(i);
        tell(F(a, "sifra")->asInteger());
        topUp(byHours);
    }
}

void AllowanceOps::percentAmounts()
{
    Dataset& a = m_dm.Qpl_dodatok2;
    if (!hasRows(a))
        return;
    for (int i = 0; i < a.rowCount(); ++i) {
        a.setCurrentRow(i);
        const Currency procent = amount(a, "procent");
        // The base is the employee's row with brpri 1, even if the amount belongs to another one.
        // A plata_bod of 30000 and procent 5 give 1500.
        if (procent <= Currency() || !payRowOf(F(a, "csifra")->asString(), QStringLiteral("1")))
            continue;
        const Currency value = rounded(Exact(amount(m_dm.Qplata2, "plata_bod")) * Exact(procent) / Exact(100));
        if (!postAmount("iznos", value))
            return;
    }
}

void AllowanceOps::contractNetTargets()
{
    if (!hasRows(m_dm.Qpl_dodatok1))
        return;
    ControlsOff still(m_dm.Qpl_dodatok2);
    for (const PayRowKey& k : payRows(true)) {
        if (k.sifra <= 0)
            continue;
        tell(k.sifra);
        const Employee e = m_dm.employee(k.csifra);
        // The iznos0 set here is the target topUp later works towards; without a positive dog_neto
        // an earlier iznos0 stays.
        if (!e.found || e.dog_neto <= Currency())
            continue;
        if (!amountOf(k.sifra) || !postAmount("iznos0", e.dog_neto))
            return;
    }
}

AllowanceOps::FirstPercent AllowanceOps::firstPercent()
{
    if (!m_shell.wholeDocument()) {
        ui::dialogs().message(QStringLiteral("Потребна е дозвола за корекција на цел документ"));
        return FirstPercent::NoPermission;
    }
    if (!hasRows(m_dm.Qplata1) || F(m_dm.Qplata1, "zakl")->asInteger() == 1)
        return FirstPercent::Locked;
    if (!hasRows(m_dm.Qpl_dodatok1))
        return FirstPercent::Done;
    Dataset& a = m_dm.Qpl_dodatok2;
    // Removing the first row until none is left needs no row index, which would shift with each
    // removal. A refused removal ends the run, as the loop could otherwise go on forever.
    while (hasRows(a)) {
        a.first();
        a.remove();
        if (a.lastOperationAborted())
            return FirstPercent::Done;
    }
    Dataset& p5 = m_dm.Qplata5;
    data::Connection& c = m_dm.connection();
    for (const PayRowKey& k : payRows(false)) {
        if (k.sifra <= 0)
            continue;
        tell(k.sifra);
        const QVariant bp1 = c.scalar(data::Sql("select bp1 from pl_rab where csifra=?", {k.csifra}));
        if (!bp1.isValid() || bp1.isNull() || !hasRows(p5) || !p5.locate(QStringLiteral("vrska2"), k.vrska2))
            continue;
        // bp1 is a percentage of izn0: 8 with 12000 gives 960. The amount is kept per brpri, so an
        // employee with several pay rows can get several.
        const Currency value =
            rounded(Exact(Currency::fromString(bp1.toString())) * Exact(amount(p5, "izn0")) / Exact(100));
        if (value <= Currency())
            continue;
        if (!amountOf(k.sifra, k.brpri) || !postAmount("iznos", value))
            return FirstPercent::Done;
    }
    repostAmounts();
    return FirstPercent::Done;
}

void AllowanceOps::normaliseSickLeave()
{
    if (!m_dm.clientOptions().pl_voneto)
        return;
    Dataset& a = m_dm.Qpl_dodatok2;
    if (!hasRows(a))
        return;
    for (int i = 0; i < a.rowCount(); ++i) {
        a.setCurrentRow(i);
        if (!payRowOfAmount())
            continue;
        const Dataset& row = m_dm.Qplata2;
        const Currency plus = amount(row, "plata_plus");
        if (plus <= Currency())
            continue;
        const Currency diff = amount(row, "plata_bod") + amount(row, "plata_staz") + plus - amount(row, "plata_ef");
        const Currency iznos = amount(a, "iznos");
        // The amount drops by what plata_ef falls short of the three parts together: 20000 + 1000
        // + 3000 - 23000 = 1000 turns an iznos of 4000 into 3000. A negative diff raises an iznos
        // above it instead, and an iznos not above diff is left alone.
        if (diff != Currency() && iznos > diff && !postAmount("iznos", iznos - diff))
            return;
    }
}

} // namespace kovra::payroll
