// The later payroll's calculation of a month: each employee's seniority,
// the seniority allowance period "037", the totals of the periods and from
// them contributions, exemption, tax and net (latercalc.h holds the
// arithmetic), and the points the employee is paid by.

#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "payroll/dm2_later.h"
#include "payroll/latercalc.h"
#include "shell/dm1shell.h"

#include <QHash>

namespace kovra::payroll {

using data::amount;
using data::Dataset;
using data::F;
using data::hasRows;
using data::putChanged;

namespace {

// Type code within kind "1", effective work. One constant serves both the query that reads the
// existing allowance and the code that locates or creates it, so the two can't drift apart.
const QString AllowanceType = QStringLiteral("037");

// Adds two kinds of periods field by field. An operand without present passes the other through
// untouched, so an employee with compensation only gets exactly those totals, and one with neither
// kind stays absent.
PeriodTotals operator+(const PeriodTotals& a, const PeriodTotals& b)
{
    if (!a.present)
        return b;
    if (!b.present)
        return a;
    PeriodTotals t;
    t.present = true;
    t.bruto = a.bruto + b.bruto;
    t.casovi = a.casovi + b.casovi;
    t.denovi = a.denovi + b.denovi;
    t.staz = a.staz + b.staz;
    t.pio = a.pio + b.pio;
    t.fzo = a.fzo + b.fzo;
    t.pvrd = a.pvrd + b.pvrd;
    t.vrab = a.vrab + b.vrab;
    t.bens = a.bens + b.bens;
    t.brutopres = a.brutopres + b.brutopres;
    return t;
}

// Posts a row the calculation changed; a refused post (a lock taken
// meanwhile, a session that may not write) leaves the row as it was stored,
// so the walk over the rows ends cleanly.
void postOrCancel(Dataset& ds)
{
    try {
        ds.post();
    } catch (...) {
        // The failed post may or may not have left the row in edit, so the cancel runs only when
        // there is still an edit to drop.
        if (data::editing(ds))
            ds.cancel();
        // The exception goes on to the caller and ends the pass; rows visited earlier have already
        // been posted.
        throw;
    }
}

} // namespace

// The grouped totals of the month's periods per employee and kind (1, 2, 3),
// hours and days weighted by whether the type counts as working time.
struct Dm2LaterPayroll::Totals {
    // Indexed by kind - 1 and keyed by sifra. An employee without periods of a kind has no entry,
    // and of() then returns a default PeriodTotals.
    QHash<int, PeriodTotals> kinds[3];
    QHash<int, Currency> allowance;   // the employee's "037" period, by its gross
    PeriodTotals of(int kind, int sifra) const { return kinds[kind - 1].value(sifra); }
};

// Two queries fill the whole month at once, so the passes look employees up in hashes instead of
// querying per row.
Dm2LaterPayroll::Totals Dm2LaterPayroll::readTotals(const QString& vrska)
{
    Totals t;
    // The flags weight only some sums: a period of 8 hours and gross 1000 whose type has vocas 0
    // and vostaz 1 adds 0 hours, 1000 to bruto and 1000 to staz. The join is an inner one, so a
    // period whose type the session tenant's table lacks adds nothing.
    data::ResultSet rs = m_conn.query(data::Sql(
        "select a.sifra, a.stip, sum(a.bruto), sum(a.casovi*b.vocas), sum(a.denovi*b.vocas), sum(a.bruto*b.vostaz),"
        " sum(a.pio), sum(a.fzo), sum(a.pvrd), sum(a.vrab), sum(a.bens), sum(a.brutopres)"
        " from platan3 a join pln_tiprabcas b on (b.knig=?) and (b.stip=a.stip) and (b.tiprcas=a.tiprcas)"
        " where (a.vrska=?) and (a.stip in ('1','2','3')) group by a.sifra, a.stip",
        {m_shell.scope().knig, vrska}));
    while (rs.next()) {
        const int kind = rs.text(1).toInt();
        // Keeps the index into kinds within 0 to 2.
        if (kind < 1 || kind > 3)
            continue;
        PeriodTotals p;
        p.present = true;
        p.bruto = rs.amount(2);
        p.casovi = rs.amount(3);
        p.denovi = rs.amount(4);
        p.staz = rs.amount(5);
        p.pio = rs.amount(6);
        p.fzo = rs.amount(7);
        p.pvrd = rs.amount(8);
        p.vrab = rs.amount(9);
        p.bens = rs.amount(10);
        p.brutopres = rs.amount(11);
        t.kinds[kind - 1].insert(rs.value(0).toInt(), p);
    }
    // The stored gross is kept apart from the sums so that allowancePeriod can tell an unchanged
    // allowance without opening the employee's periods.
    data::ResultSet al = m_conn.query(data::Sql(
        "select sifra, bruto from platan3 where (vrska=?) and (stip='1') and (tiprcas=?)", {vrska, AllowanceType}));
    while (al.next())
        t.allowance.insert(al.value(0).toInt(), al.amount(1));
    return t;
}

// Both refusals come before the first pass, so a month that can't be calculated leaves every row
// as it was. Without a header or an employee row it returns silently.
void Dm2LaterPayroll::NormalnaPlata2(int sr)
{
    if (!hasRows(Qplatan1) || !hasRows(Qplatan2))
        return;
    const auto m = month();
    if (!m || !m->usable())
        throw PayrollError(QStringLiteral("Нема месечни параметри за пресметка на платата за %1")
                               .arg(F(Qplatan1, "godmes")->asString()));
    requireAveragePay(*m);
    Qplatan2.checkBrowseMode();
    const QString vrska = F(Qplatan1, "vrska")->asString();
    m_differences.clear();
    const int passes = 3;
    int done = 0;
    // Progress counts visits, not employees: 20 rows give 60 steps over the three passes. A run
    // for the current row alone reports none.
    const int of = (sr == 0 ? Qplatan2.rowCount() : 1) * passes;
    auto pass = [&](const std::function<void()>& visit) {
        if (sr != 0) {
            visit();
            return;
        }
        data::eachRow(Qplatan2, [&](Dataset&) {
            visit();
            if (laterProgress)
                laterProgress(++done, of);
        });
    };
    // The order matters. Seniority posts godstaz, which the allowance is worked out from, and the
    // allowance changes the gross, so the totals are read a second time before employeeRow sums
    // them. With the first totals, a new "037" period would be missing from the pay.
    pass([this] { seniority(); });
    const Totals before = readTotals(vrska);
    pass([&] { allowancePeriod(before); });
    const Totals after = readTotals(vrska);
    pass([&] { employeeRow(after); });
    if (!m_differences.isEmpty() && laterMessage)
        laterMessage(QStringLiteral("Vnimanie ima razlika:\n") + m_differences.join(u'\n'));
}

// Step 1: the row's seniority, written only when it changed.
void Dm2LaterPayroll::seniority()
{
    Dataset& row = Qplatan2;
    const Employee e = employeeOf(F(row, "csifra")->asString());
    const int months = seniorityMonths(e, F(Qplatan1, "godina")->asInteger(), F(Qplatan1, "mes")->asString().toInt(),
                                       staz_kbs(e.benstaz));
    // 125 months become 10 years and 5 months.
    const int years = months / 12, rest = months % 12;
    if (F(row, "godstaz")->asInteger() == years && F(row, "messtaz")->asInteger() == rest)
        return;
    if (!data::startEdit(row))
        return;
    F(row, "godstaz")->setAsInteger(years);
    F(row, "messtaz")->setAsInteger(rest);
    postOrCancel(row);
}

// Step 2: the seniority allowance period "037" of the row's employee.
void Dm2LaterPayroll::allowancePeriod(const Totals& t)
{
    // Only effective work and compensation count towards the allowance; another payer's periods
    // are left out.
    Dataset& row = Qplatan2;
    const int sifra = F(row, "sifra")->asInteger();
    const PeriodTotals paid = t.of(1, sifra) + t.of(2, sifra);
    const Currency amountDue = seniorityAllowance(F(row, "godstaz")->asInteger(), paid.staz);
    const auto existing = t.allowance.constFind(sifra);
    const bool has = existing != t.allowance.cend();
    // Nothing to do when less than 1 is due and no period exists, or when the stored gross already
    // equals the amount. With 0.60 due and a period stored, the code goes on and removes it.
    if (amountDue < Currency::fromUnits(1) ? !has : (has && *existing == amountDue))
        return;
    Dataset& ef = Qplatan3ef;
    // The periods are reopened by this row's own vrska2, so that the locate, edit or removal below
    // works on this employee's periods.
    data::reopen(Qplatan3ef, {{"vrska2", F(row, "vrska2")->asString()}});
    const bool found = ef.locate(QStringLiteral("tiprcas"), AllowanceType);
    if (amountDue < Currency::fromUnits(1)) {
        if (found)
            ef.remove();
        return;
    }
    if (found) {
        if (!data::startEdit(ef))
            return;
    } else {
        ef.append();
        if (ef.lastOperationAborted())
            return;
        // Set on a new row only; a period that was found already has the type.
        F(ef, "tiprcas")->setAsString(AllowanceType);
    }
    F(ef, "bruto")->setAsCurrency(amountDue);
    postOrCancel(ef);
}

// Step 3: the row's totals from its periods, then gross to net and the
// points used, posted.
void Dm2LaterPayroll::employeeRow(const Totals& t)
{
    Dataset& row = Qplatan2;
    const int sifra = F(row, "sifra")->asInteger();
    // The first argument is effective work and compensation together, then come effective work,
    // compensation and another payer separately.
    const EmployeeTotals e =
        employeeTotals(t.of(1, sifra) + t.of(2, sifra), t.of(1, sifra), t.of(2, sifra), t.of(3, sifra));
    if (!data::startEdit(row))
        return;
    if (F(row, "st_den")->asInteger() != e.st_den)
        F(row, "st_den")->setAsInteger(e.st_den);
    const std::pair<const char*, Currency> values[] = {
        {"bruto", e.bruto},   {"pio", e.pio},         {"fzo", e.fzo},       {"vrab", e.vrab},
        {"pvrd", e.pvrd},     {"bens", e.bens},       {"brutopres", e.brutopres}, {"cas_ef", e.cas_ef},
        {"brutoefekt", e.brutoefekt}, {"casbol", e.casbol}, {"brutonad", e.brutonad}, {"casdrug", e.casdrug},
        {"casovi", e.casovi}};
    for (const auto& [name, v] : values)
        putChanged(row, name, v);
    // Has to follow the assignments above, because it reads its inputs back from the row's fields,
    // and to precede the post, so that totals, net and points are stored together.
    Bruto_do_Neto();
    const PointsUsed p = pointsUsed(employeeOf(F(row, "csifra")->asString()), amount(Qplatan1, "cenabod"));
    // The members keep the figures of the row visited last.
    kojbod = p.kojbod.toDouble();
    kojacena = p.kojacena.toDouble();
    putChanged(row, "kojbod", p.kojbod);
    putChanged(row, "kojacena", p.kojacena);
    postOrCancel(row);
}

// Reads everything from the current row's fields and writes the results there without posting; the
// caller owns the edit and the post. An unusable month throws before any field is touched.
void Dm2LaterPayroll::Bruto_do_Neto()
{
    Dataset& row = Qplatan2;
    const auto m = month();
    if (!m || !m->usable())
        throw PayrollError(QStringLiteral("Нема месечни параметри за пресметка на платата за %1")
                               .arg(hasRows(Qplatan1) ? F(Qplatan1, "godmes")->asString() : QString()));
    const Employee e = employeeOf(F(row, "csifra")->asString());
    const ClientOptions c = m_payroll.clientOptions();
    LaterTerms terms;
    terms.obvrska = hasRows(Qplatan1) ? F(Qplatan1, "obvrska")->asString() : QString();
    terms.owner = ownerRow(c, e);
    terms.ownerFull = (c.advokat || c.vid == u"111") && e.sopstvenik;
    terms.benstaz = e.benstaz;
    LaterRow r;
    // odbitok is an input only and isn't written back below, while oslob and pdn are results only.
    const std::pair<const char*, Currency*> inputs[] = {
        {"casovi", &r.casovi}, {"casbol", &r.casbol}, {"cas_ef", &r.cas_ef}, {"brutopres", &r.brutopres},
        {"pio", &r.pio},       {"fzo", &r.fzo},       {"pvrd", &r.pvrd},     {"vrab", &r.vrab},
        {"odbitok", &r.odbitok}};
    for (const auto& [name, v] : inputs)
        *v = F(row, name)->asCurrency();
    brutoDoNeto(*m, terms, r);
    const std::pair<const char*, Currency> values[] = {
        {"pio", r.pio},   {"fzo", r.fzo},     {"pvrd", r.pvrd},     {"vrab", r.vrab},   {"dpio", r.dpio},
        {"dfzo", r.dfzo}, {"dpovrd", r.dpovrd}, {"dvrab", r.dvrab}, {"bens", r.bens},   {"dbens", r.dbens},
        {"oslob", r.oslob}, {"pdn", r.pdn}};
    for (const auto& [name, v] : values)
        putChanged(row, name, v);
    // The exemption as the row holds it now against the one worked out.
    if (F(row, "oslob")->asCurrency() != r.oslob)
        m_differences << QStringLiteral("%1 %2 %3: %4 %5")
                             .arg(F(row, "sifra")->asString(), F(row, "ime")->asString(), F(row, "prezime")->asString(),
                                  F(row, "oslob")->asCurrency().toString(0), r.oslob.toString(0));
    // The net runs the automatic instalments and the pay-out.
    putChanged(row, "neto", r.neto);
    // Both amounts are read from the row again, since setting neto may have changed odbitok and
    // r.odbitok would be stale. With a net of 30000 and instalments that raise odbitok from 0 to
    // 2000, netoefekt is 28000.
    putChanged(row, "netoefekt", amount(row, "neto") - amount(row, "odbitok"));
}

// Fills the two members for display without touching a row. With no employee the code passed on is
// empty, and with no header the point value is 0.
void Dm2LaterPayroll::kojbodicena()
{
    const Dataset& r = m_payroll.Qpl_rab;
    const Employee e = employeeOf(hasRows(r) ? F(r, "csifra")->asString() : QString());
    const PointsUsed p = pointsUsed(e, hasRows(Qplatan1) ? amount(Qplatan1, "cenabod") : Currency());
    kojbod = p.kojbod.toDouble();
    kojacena = p.kojacena.toDouble();
}

// Changes nothing and returns the hourly gross in whole units, or 0 when the month has no
// parameters.
int Dm2LaterPayroll::Bruto_Presmetano()
{
    const auto m = month();
    if (!m)
        return 0;
    const Dataset& r = m_payroll.Qpl_rab;
    const Employee e = employeeOf(hasRows(r) ? F(r, "csifra")->asString() : QString());
    return int(hourlyFromPoints(e, hasRows(Qplatan1) ? amount(Qplatan1, "cenabod") : Currency(), *m,
                                m_payroll.clientOptions().ds)
                   .roundToUnits());
}

} // namespace kovra::payroll
