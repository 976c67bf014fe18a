/*
 * Drives a client's payroll through linked datasets: the chosen year selects the month headers in
 * Qplata1, and the current header selects the month parameters, the pay rows, the plata5 rows and
 * the deductions. Field change handlers fill in hours, seniority and gross while a pay row is
 * being edited. Posting the row then runs the calculation that fits the header's obvrska and
 * writes the results back into it. Posted rows wait in a cache, are mirrored into plata5 and go to
 * the server in batches, on leaving the month or on closing. The mode flags and the cursors of the
 * shared datasets are common state, so the order of steps matters in many handlers.
 */
#include "payroll/dm2_payroll.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "payroll/fields_p.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

namespace kovra::payroll {

using data::Dataset;
using data::Field;
using data::FieldType;
using data::Query;
using data::Session;
using data::amount;
using data::F;
using data::hasRows;
using data::putChanged;
using data::startEdit;
using detail::setInt;
using detail::setText;

namespace {

// The payroll rules name the payroll right.
const data::Right PayrollRight("f03");

// Moves to the row whose field holds the value: the current row, the next
// one (a pass over the rows in their order), else a search.
bool seek(Dataset& ds, const char* field, const QVariant& value)
{
    // An empty dataset has no current row to compare, so it counts as not found. After a miss the
    // cursor may already stand one row further on, so callers must not count on the old position.
    if (!hasRows(ds))
        return false;
    if (F(ds, field)->value() == value)
        return true;
    ds.next();
    if (!ds.eof() && F(ds, field)->value() == value)
        return true;
    return ds.locate(QString::fromLatin1(field), value);
}

// Reads the inputs of the calculations. Fields left out here, such as pio1 or osnpd, begin at
// PayRow's defaults, so writeRow stores what the calculation set and not an amount left from an
// earlier post.
PayRow readRow(const Dataset& ds)
{
    PayRow r;
    r.brpri = F(ds, "brpri")->asString();
    r.cas_r = amount(ds, "cas_r");
    r.cas_pr = amount(ds, "cas_pr");
    r.cas_ne = amount(ds, "cas_ne");
    r.nad_cas = amount(ds, "nad_cas");
    r.cas_drug = amount(ds, "cas_drug");
    r.sif_drug = F(ds, "sif_drug")->asString();
    r.sif_oslpd = F(ds, "sif_oslpd")->asString();
    r.sif_staz = F(ds, "sif_staz")->asString();
    r.plata_vkup = amount(ds, "plata_vkup");
    r.nad_iznos = amount(ds, "nad_iznos");
    r.zadrski = amount(ds, "zadrski");
    r.godstaz = F(ds, "godstaz")->asInteger();
    r.messtaz = F(ds, "messtaz")->asInteger();
    r.benstaz2 = amount(ds, "benstaz2");
    r.plata_staz = amount(ds, "plata_staz");
    r.plata_ef = amount(ds, "plata_ef");
    return r;
}

void writeRow(Dataset& ds, const PayRow& r)
{
    // Seniority is written only when either part differs.
    if (F(ds, "godstaz")->asInteger() != r.godstaz || F(ds, "messtaz")->asInteger() != r.messtaz) {
        setInt(ds, "godstaz", r.godstaz);
        setInt(ds, "messtaz", r.messtaz);
    }
    setText(ds, "sif_oslpd", r.sif_oslpd);
    setText(ds, "sif_drug", r.sif_drug);
    // sif_drug goes in before cas_drug: a change of cas_drug runs osnDrug, which does nothing once
    // a code is present.
    putChanged(ds, "cas_drug", r.cas_drug);
    setText(ds, "sif_staz", r.sif_staz);
    // The order counts: a change of plataef1 runs auto_kredit, at which point the contributions
    // before it in the list are already in the row while plata_ef, zadrski and zaisplata are still
    // to come.
    const std::pair<const char*, Currency> amounts[] = {
        {"pio1", r.pio1},         {"pio2", r.pio2},         {"zdrav1", r.zdrav1},   {"zdrav2", r.zdrav2},
        {"dzdrav1", r.dzdrav1},   {"dzdrav2", r.dzdrav2},   {"nevrab1", r.nevrab1}, {"nevrab2", r.nevrab2},
        {"benstaz", r.benstaz},   {"benstaz2", r.benstaz2}, {"vk_odbit", r.vk_odbit}, {"osnpd", r.osnpd},
        {"dosl", r.dosl},         {"persdan", r.persdan},   {"plataef1", r.plataef1}, {"plata_ef", r.plata_ef},
        {"zadrski", r.zadrski},   {"zaisplata", r.zaisplata}, {"plata_staz", r.plata_staz}};
    for (const auto& [name, v] : amounts)
        putChanged(ds, name, v);
}

} // namespace

// Refuses a month whose mpp is below 1, so that an amount never entered (0) stops the post with a
// message instead of giving contributions based on zero. dispatch calls it for the normal
// calculation, not for the special obligations.
void requireAveragePay(const MonthParams& m)
{
    if (m.mpp < Currency::fromUnits(1))
        throw PayrollError(QStringLiteral("Просечната месечна плата (МПП) за %1 не е внесена во месечните параметри: "
                                          "без неа придонесите не можат да се пресметаат. Вчитајте ги објавените "
                                          "износи на месецот (kovra-admin load-reference pl_mpar).")
                               .arg(m.godmes()));
}

// The connection is given to the datasets before they are set up. The handlers installed by the
// set-up methods capture this, so the object must stay at its address for as long as the datasets
// or the shell's activation can call them.
Dm2Payroll::Dm2Payroll(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients)
    : m_conn(conn), m_shell(shell), m_clients(clients)
{
    for (Query* q : {&Qpl_god, &Qplata1, &Qpl_mpar, &Qplata2, &Qplata5, &Qpl_rab, &Qpl_odbitok1, &Qpl_odbitok2,
                     &Qpl_odb2, &Qpl_edin, &Qpl_novrab, &Qbaraj, &Qrab_kadro,
                     &Qpl_vrabanex2, &Qreminder2, &Qreminder3, &Qreminder4, &Qvid_doks, &Qvid_doks2, &Qplata12, &Qregres2})
        q->setConnection(&conn);
    setUpYears();
    setUpHeaders();
    setUpRows();
    setUpOthers();
    setUpEmployees();
    setUpHrRows();
    setUpPaidEmployees();
    Qreminder.setConnection(&conn);
    Qimareminder.setConnection(&conn);
    setUpReminders();
    for (Query* q : {&Qpl_dodatok1, &Qpl_dodatok2, &Qpl_dod1, &Qpl_dod2, &Qpl_dodstaz, &Qpl_odb1, &Qpl_odb3,
                     &Qpl_odb4, &Qpls_mes})
        q->setConnection(&conn);
    setUpAllowances();
    setUpDeductions();
    setUpCollective();
    setUpMpinImport();
    setUpPlata5Rules();
    setUpPieceRate();
    setUpClientMonths();
    // A client's activation starts with every mode flag cleared.
    shell.activation.onActivation(&Qplata1, [this](const Session&, bool) { clearModeFlags(); });
}

// All false is the normal mode. flagimport stores ordinary rows uncalculated, samozadrski
// recalculates just the withheld and payable amounts, plata5stop suppresses the plata5 companion,
// and mozebrisi lets a row's deletion take its companion along.
void Dm2Payroll::clearModeFlags()
{
    flagimport = samozadrski = plata5stop = mozebrisi = false;
}

// ---------------------------------------------------------------- years and parameters

void Dm2Payroll::setUpYears()
{
    Qpl_god.setObjectName(QStringLiteral("Qpl_god"));
    // The years on offer are those with month parameters, newest first, whether or not the client
    // has a payroll in them.
    Qpl_god.setSql(QStringList{QStringLiteral("select distinct godina from pl_mpar"), QStringLiteral("order by godina desc")});
    Qpl_god.setReadOnly(true);
    Qpl_god.addCalculatedField(QStringLiteral("kcg"), FieldType::String, 20);
    // kcg is not a column of this query. It is calculated because Qplata1 takes its :kcg parameter
    // from the current year row.
    Qpl_god.onCalcFields = [this](Dataset& ds) {
        F(ds, "kcg")->setAsString(m_shell.scope().kcgOf(F(ds, "godina")->asInteger()));
    };
    // The year moved to is the client's payroll year from now on.
    Qpl_god.afterScroll = [this](Dataset& ds) {
        if (!ds.isEmpty())
            remember("plata_godina", F(ds, "godina")->value());
    };
    m_shell.activation.followDataset(&Qpl_god, {});

    Qpl_mpar.setObjectName(QStringLiteral("Qpl_mpar"));
    Qpl_mpar.setSql(QStringList{QStringLiteral("select * from pl_mpar"), QStringLiteral("where godmes=:godmes")});
    Qpl_mpar.setReadOnly(true);
    // :godmes follows the current header, so moving to another month also changes the parameters
    // that month() returns.
    Qpl_mpar.setMasterSource(&DQplata1);
    for (const char* name : {"x_bruto", "x_pio", "x_zdrav", "x_vrab", "x_dzdrav", "x_vkp", "x_dosn", "x_pd", "x_neto",
                             "minimalna", "mincas", "granicab1"})
        Qpl_mpar.addCalculatedField(QLatin1String(name), FieldType::Currency);
    Qpl_mpar.onCalcFields = [this](Dataset& ds) {
        // month() reads the very dataset whose fields are being calculated. Without a row the
        // calculated fields stay unset.
        const auto m = month();
        if (!m)
            return;
        const MonthFigures f = monthFigures(*m, m_clients.clientText(QStringLiteral("pl_min")));
        const std::pair<const char*, Currency> values[] = {
            {"x_bruto", f.x_bruto}, {"x_pio", f.x_pio},   {"x_zdrav", f.x_zdrav},     {"x_vrab", f.x_vrab},
            {"x_dzdrav", f.x_dzdrav}, {"x_vkp", f.x_vkp}, {"x_dosn", f.x_dosn},       {"x_pd", f.x_pd},
            {"x_neto", f.x_neto},   {"minimalna", f.minimalna}, {"mincas", f.mincas}, {"granicab1", f.granicab1}};
        for (const auto& [name, v] : values)
            F(ds, name)->setAsCurrency(v);
    };
}

// No value means that the header's month has no parameter row. The field handlers then fall back
// to zero or stop, while dispatch throws.
std::optional<MonthParams> Dm2Payroll::month() const
{
    return monthParamsOf(Qpl_mpar);
}

std::optional<MonthParams> Dm2Payroll::monthParamsOf(const Dataset& d)
{
    if (!hasRows(d))
        return std::nullopt;
    MonthParams m;
    m.godina = F(d, "godina")->asInteger();
    m.mes = F(d, "mes")->asString();
    m.denovi = F(d, "denovi")->asInteger();
    m.casovi = amount(d, "casovi");
    m.mpp = amount(d, "mpp");
    m.pnz = amount(d, "pnz");
    m.o_pnz = amount(d, "o_pnz");
    m.zdrv = amount(d, "zdrv");
    m.o_zdrv = amount(d, "o_zdrv");
    m.nevrb = amount(d, "nevrb");
    m.o_nevrb = amount(d, "o_nevrb");
    m.zzdrv = amount(d, "zzdrv");
    m.o_zzdrv = amount(d, "o_zzdrv");
    m.pdan = amount(d, "pdan");
    m.granica1 = amount(d, "granica1");
    m.pdd1 = amount(d, "pdd1");
    m.dosl = amount(d, "dosl");
    m.minplata = amount(d, "minplata");
    m.minplata2 = amount(d, "minplata2");
    m.minbruto = amount(d, "minbruto");
    m.lprosecna = amount(d, "lprosecna");
    // The columns count from 1 and the array from 0: bs1 goes to bs[0] and bs6 to bs[5].
    for (int i = 0; i < 6; ++i)
        m.bs[i] = F(d, QStringLiteral("bs%1").arg(i + 1).toLatin1().constData())->asCurrency();
    return m;
}

// ---------------------------------------------------------------- the client

void Dm2Payroll::locateClient()
{
    // Must run before the client's record is read or written through the current row. With the
    // cursor on another client, remember would store the year and month there. A closed or empty
    // dataset is left alone.
    Dataset& c = m_clients.Qclients;
    const int client = m_shell.scope().client;
    if (c.isActive() && !c.isEmpty() && F(c, "client")->asInteger() != client)
        c.locate(QStringLiteral("client"), client);
}

// When set, rowAfterPost sends the rows after each post instead of collecting them.
bool Dm2Payroll::ap1()
{
    return m_clients.clientFlag(QStringLiteral("fl12")) == 1;
}

// Takes a snapshot of the client's settings. A flag counts as set when its value is exactly 1, and
// an empty vid leaves the default of ClientOptions in place.
ClientOptions Dm2Payroll::clientOptions()
{
    locateClient();
    ClientOptions o;
    auto flag = [this](const char* name) { return m_clients.clientFlag(QLatin1String(name)) == 1; };
    const QString vid = m_clients.clientText(QStringLiteral("vid"));
    if (!vid.isEmpty())
        o.vid = vid;
    o.advokat = flag("advokat");
    o.pl_invalid = flag("pl_invalid");
    o.pl_voneto = flag("pl_voneto");
    o.pl_vobruto = flag("pl_vobruto");
    o.plbolprom = flag("plbolprom");
    o.staznamin = flag("staznamin");
    o.stazvodop = flag("stazvodop");
    o.stazdop = flag("stazdop");
    o.ds = flag("ds");
    o.pl_podog = flag("pl_podog");
    o.pl_min = m_clients.clientText(QStringLiteral("pl_min"));
    return o;
}

// ---------------------------------------------------------------- employees, header, context

Employee Dm2Payroll::employee(const QString& csifra)
{
    // Returns a copy of the employee's data, found by csifra. The lookup moves the cursors of
    // Qpl_rab and Qpl_edin, so a caller that walks either dataset must read what it needs from the
    // row first.
    Employee e;
    Dataset& r = Qpl_rab;
    if (csifra.isEmpty() || !seek(r, "csifra", csifra))
        return e;   // an unknown key: the defaults, never the previous employee
    e.found = true;
    e.benstaz = F(r, "benstaz")->asString();
    e.datapoc = F(r, "datapoc")->asDate();
    e.godini = F(r, "godini")->asInteger();
    e.meseci = F(r, "meseci")->asInteger();
    e.sopstvenik = F(r, "sopstvenik")->asInteger() == 1;
    e.invalid = F(r, "invalid")->asInteger() == 1;
    e.pola = F(r, "pola")->asInteger() == 1;
    e.z2 = F(r, "z2")->asInteger() == 1;
    e.casned = amount(r, "casned");
    e.bod = amount(r, "bod");
    e.bodb = amount(r, "bodb");
    // The digit is added to the column name: kr1 fills kr[0] and kr6 fills kr[5].
    for (int i = 0; i < 6; ++i)
        e.kr[i] = F(r, QByteArray("kr").append(char('1' + i)).constData())->asInteger();
    e.dnevnica = amount(r, "dnevnica");
    e.zacasovi = amount(r, "zacasovi");
    e.dog_neto = amount(r, "dog_neto");
    e.dog_bruto = amount(r, "dog_bruto");
    e.ime = F(r, "ime")->asString();
    e.prezime = F(r, "prezime")->asString();
    e.edin = F(r, "edin")->asString();
    // ecenabod keeps its default when the employee has no unit or the unit is not among those of
    // the client.
    if (!e.edin.isEmpty() && seek(Qpl_edin, "edin", e.edin))
        e.ecenabod = amount(Qpl_edin, "ecenabod");
    return e;
}

Header Dm2Payroll::header() const
{
    Header h;
    if (!hasRows(Qplata1))
        return h;
    const Dataset& d = Qplata1;
    h.godina = F(d, "godina")->asInteger();
    h.mes = F(d, "mes")->asString();
    h.obvrska = F(d, "obvrska")->asString();
    h.cenabod = amount(d, "cenabod");
    h.koeficient = amount(d, "koeficient");
    h.bezodbit = F(d, "bezodbit")->asInteger() == 1;
    h.datapresm = F(d, "datapresm")->asDate();
    return h;
}

// Gathers the month, client, employee and header into one value for the calculations. A month
// without parameters leaves the default one, which is why callers test month.usable() before they
// divide by its hours.
PayContext Dm2Payroll::context()
{
    PayContext ctx;
    if (const auto m = month())
        ctx.month = *m;
    ctx.client = clientOptions();
    // While the first row of a month is being entered the dataset may still count as empty, so the
    // insert state is accepted too and the new row's employee is found.
    if (hasRows(Qplata2) || Qplata2.state() == data::DatasetState::Insert)
        ctx.employee = employee(F(Qplata2, "csifra")->asString());
    ctx.header = header();
    return ctx;
}

// Builds the gross and net converter for the current pay row, with the row's sif_oslpd. Without a
// row the code is empty and the employee stays at the defaults.
GrossNet Dm2Payroll::grossNet()
{
    const bool row = hasRows(Qplata2) || Qplata2.state() == data::DatasetState::Insert;
    return GrossNet(context(), row ? F(Qplata2, "sif_oslpd")->asString() : QString());
}

// ---------------------------------------------------------------- guards

// The rule of every payroll write of the month (headers, pay rows, plata5
// rows, deductions): the payroll right, in the business year, under the
// session the rows were entered in (the hub's current one).
data::WriteRule Dm2Payroll::payrollRule() const
{
    return data::WriteRule(m_shell.activation.current(), PayrollRight, data::WriteScope::Year);
}

// The dataset guards take the session record as it stands, with the
// operator's rights as the activation read them (a guard runs on every row);
// the writing transaction passes the write rule.
std::optional<data::Refusal> Dm2Payroll::refusal()
{
    data::Session s = m_shell.scope();
    s.rights = m_shell.activation.current().rights;
    return data::writeRefusal(s, PayrollRight, data::WriteScope::Year);
}

// Aborting does not throw, so the result tells the caller to stop. A locked year or view-only
// access is reported through materialStatus if one is set. Other refusals end without a message.
bool Dm2Payroll::yearGuard(Dataset& ds)
{
    const auto why = refusal();
    if (!why)
        return true;
    const QString text = data::Refused::messageFor(*why);
    if ((*why == data::Refusal::YearLocked || *why == data::Refusal::ViewOnly) && materialStatus)
        materialStatus(text);
    ds.abortSilently();
    return false;
}

// Tests the current header and not the dataset passed in, so the same guard serves the header, the
// pay rows and the plata5 rows. It sees the header as it was loaded; lockForWrite asks the server
// again.
bool Dm2Payroll::payrollGuard(Dataset& ds)
{
    if (hasRows(Qplata1) && F(Qplata1, "zakl")->asInteger() == 1) {
        ds.abortSilently();
        return false;
    }
    return true;
}

// The write's own check inside the transaction that writes: the write rule
// (right, the client's year read with a lock), then the month's lock, read
// the same way.
void Dm2Payroll::lockForWrite(data::Connection& c, const QString& vrska)
{
    data::guardWrite(c, payrollRule());
    // With max() one locked header is enough when several share the key. The share lock lasts
    // until the transaction ends, so another session cannot change zakl between this check and the
    // commit.
    if (!vrska.isEmpty()
        && c.scalar(data::Sql("select max(zakl) from plata1 where vrska=? lock in share mode", {vrska})).toInt() == 1)
        throw PayrollError(QStringLiteral("Платата е заклучена"));
}

// The one way the month's cached rows reach the server: in one transaction
// that first passes lockForWrite. Rows a lock taken meanwhile refuses cannot
// be stored: they are dropped from the cache.
void Dm2Payroll::applyMonth(Query& q)
{
    // With nothing pending no transaction is opened, so this can be called freely before
    // scrolling, closing or summing.
    if (!q.isActive() || !q.updatesPending())
        return;
    // The month's key: the dataset's own parameter, else the current month
    // (the rows of a kind follow the kind).
    const data::Param* key = q.findParam(QStringLiteral("vrska"));
    const QString vrska = key ? key->asString() : hasRows(Qplata1) ? F(Qplata1, "vrska")->asString() : QString();
    try {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            lockForWrite(c, vrska);
            q.applyUpdates();
        });
    } catch (const data::Refused&) {
        // A refusal is final for these rows, so they are dropped before it is passed on. Other
        // errors, such as a failed statement, leave the rows pending.
        q.cancelUpdates();
        throw;
    } catch (const PayrollError&) {
        q.cancelUpdates();
        throw;
    }
}

// A month dataset writes under the payroll rule, and whatever sends its
// cached rows (closing, the header moving, the apply after every n-th post)
// goes through applyMonth, so that the month's lock is read as well.
void Dm2Payroll::monthRows(Query& q)
{
    q.setWriteRule([this] { return payrollRule(); });
    q.beforeClose = [this, &q](Dataset&) { applyMonth(q); };
    q.applyBeforeMasterMove = [this](Query& rows) { applyMonth(rows); };
}

// Sends the pay rows alone; applyMonthDetails also sends the plata5 rows and the deductions.
void Dm2Payroll::applyPayRows()
{
    applyMonth(Qplata2);
}

void Dm2Payroll::applyMonthDetails()
{
    // A pay row and what follows it (its additional-calculation row, its
    // deductions) are stored together, the locks read by the first write:
    // refused, none of them is, and all of them are dropped.
    Query* const month[] = {&Qplata2, &Qplata5, &Qpl_odbitok1, &Qpl_odbitok2};
    // The datasets are sent in the order of the array, pay rows first. applyMonth passes over one
    // that is closed or has nothing pending.
    sendTogether(month, [&] {
        for (Query* q : month)
            applyMonth(*q);
    });
}

// Runs send in one transaction. applyMonth drops the pending rows of the dataset it was refused
// on; here the rows of all the listed datasets are dropped, because those sent earlier in the same
// transaction are not stored either.
void Dm2Payroll::sendTogether(std::span<Query* const> datasets, const std::function<void()>& send)
{
    const auto drop = [datasets] {
        for (Query* q : datasets)
            if (q->isActive())
                q->cancelUpdates();
    };
    try {
        data::runTransaction(m_conn, [&](data::Connection&) { send(); });
    } catch (const data::Refused&) {
        drop();
        throw;
    } catch (const PayrollError&) {
        drop();
        throw;
    }
}

// Adds a row for each employee code that has none in the month yet: to Qplata5 for employees paid
// by points, to Qplata2 for the others. Unknown codes are skipped. The new rows are sent together
// at the end.
void Dm2Payroll::placeInMonth(const QList<int>& codes)
{
    if (codes.isEmpty() || !Qplata2.isActive())
        return;
    const ClientOptions client = clientOptions();
    for (int sifra : codes) {
        if (!Qpl_rab.locate(QStringLiteral("sifra"), sifra))
            continue;
        const Employee e = employee(F(Qpl_rab, "csifra")->asString());
        Query& rows = paidByPoints(client, e) ? Qplata5 : Qplata2;
        if (!rows.isActive() || rows.locate(QStringLiteral("sifra"), sifra))
            continue;
        const QString edin = e.edin;
        rows.append();
        if (rows.lastOperationAborted())
            continue;   // a locked month or year: refused silently
        try {
            F(rows, "sifra")->setAsInteger(sifra);
            // In a pay row, setting sifra has already filled edin by way of csifra and
            // csifraChange. A plata5 row gets its unit here.
            if (&rows == &Qplata5)
                setText(rows, "edin", edin);
            rows.post();
        } catch (...) {
            // Takes the unfinished row back out before the error goes on, so that the dataset is
            // not left in the insert state.
            rows.cancel();
            throw;
        }
    }
    applyMonthDetails();
}

// ---------------------------------------------------------------- paid employees

// The employees a payroll pays, for payment orders (a pay advance, the
// statutory and payroll reports): the rows with a gross above 0 summed per
// employee, with the part-time mark and weekly hours and the employee's
// first row kind (brpri).
void Dm2Payroll::setUpPaidEmployees()
{
    Qplata12.setObjectName(QStringLiteral("Qplata12"));
    // An employee with rows of 20000 and 5000 gross gets one line with bruto 25000. A row whose
    // gross is 0 adds nothing, not even its deductions or its brpri. The outer join keeps pay
    // whose employee has no pl_rab row, with the joined columns null. Those columns sit in max()
    // because the grouping is by sifra alone.
    Qplata12.setSql(QStringList{
        QStringLiteral("select a.sifra, sum(a.zaisplata) as zaisplata, "
                       "max(concat(b.ime,' ',b.prezime)) as imeprez, max(b.pola) as pola, max(b.casned) as casned,"
                       " min(a.brpri) as brpri, sum(a.plata_vkup) as bruto, sum(a.vk_odbit) as odbitoci,"
                       " sum(a.dosl) as danos, sum(a.persdan) as persdan, sum(a.plata_ef+a.nad_iznos) as neto,"
                       " max(b.mbroj) as embg, max(b.invalid) as invalid, max(b.sopstvenik) as sopstvenik,"
                       " max(b.z3) as z3, max(a.sif_drug) as sif_drug from plata2 a"),
        QStringLiteral("left outer join pl_rab b on (b.csifra=a.csifra)"),
        QStringLiteral("where (a.vrska=:vrska) and (a.plata_vkup>0)"), QStringLiteral("group by a.sifra"),
        QStringLiteral("order by a.sifra")});
    Qplata12.setReadOnly(true);

    // The holiday allowances paid in the year, as the annual return lists
    // them (kind "02"), with the employee's unit.
    Qregres2.setObjectName(QStringLiteral("Qregres2"));
    // An employee's number alone does not identify him, so pl_rab is joined on knig, client and
    // number together.
    Qregres2.setSql(QStringList{
        QStringLiteral("select a.*, b.edin, b.ime, b.prezime, b.mbroj from pdd_gi a"),
        QStringLiteral("left outer join pl_rab b on (b.knig=a.knig) and (b.client=a.client) and (b.sifra=a.srab)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.gioz=1) and (a.vid='02') and (a.neto>0)"),
        QStringLiteral("order by b.edin, a.srab")});
    Qregres2.setReadOnly(true);
    Qregres2.addDataField(QStringLiteral("neto"), data::FieldType::Currency);
}

// ---------------------------------------------------------------- headers

void Dm2Payroll::setUpHeaders()
{
    Qplata1.setObjectName(QStringLiteral("Qplata1"));
    Qplata1.setSql(QStringList{QStringLiteral("select * from plata1"), QStringLiteral("where kcg=:kcg"),
                               QStringLiteral("order by vrska")});
    Qplata1.setUpdatingTable(QStringLiteral("plata1"));
    Qplata1.setKeyFields(QStringLiteral("idplata1"));
    Qplata1.setMasterSource(&DQpl_god);
    // No cached updates are turned on for the headers, unlike the month's rows, so the header
    // takes the write rule directly and not monthRows.
    Qplata1.setWriteRule([this] { return payrollRule(); });
    Qplata1.addCalculatedField(QStringLiteral("data_m1"), FieldType::Date);
    Qplata1.addCalculatedField(QStringLiteral("data_m2"), FieldType::Date);
    Qplata1.onCalcFields = [](Dataset& ds) {
        const int godina = F(ds, "godina")->asInteger();
        const int mes = F(ds, "mes")->asString().toInt();
        // A month that is not a number converts to 0 and leaves both dates unset. For 2024 and
        // "02" data_m1 is 1 February, and adding 29 - 1 days gives data_m2 as 29 February.
        if (godina > 0 && mes > 0 && mes <= 12) {
            const QDate first(godina, mes, 1);
            F(ds, "data_m1")->setAsDate(first);
            F(ds, "data_m2")->setAsDate(first.addDays(first.daysInMonth() - 1));
        }
    };
    Qplata1.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        // The new header belongs to the year shown, not to the session's year, so that its kcg
        // matches the filter of the list it is added to.
        const int godina = hasRows(Qpl_god) ? F(Qpl_god, "godina")->asInteger() : s.godina;
        F(ds, "godina")->setAsInteger(godina);
        F(ds, "kcg")->setAsString(s.kcgOf(godina));
        F(ds, "kn_cli")->setAsString(s.kn_cli());
        F(ds, "user_id")->setAsString(s.userId);
        const QDate today = m_shell.clock().date();
        F(ds, "datapresm")->setAsDate(today);
        // Setting dataispl also fills dataizvod through the field's change handler.
        F(ds, "dataispl")->setAsDate(today);
        F(ds, "vid_pl")->setAsString(clientOptions().pl_invalid ? QStringLiteral("1b") : QStringLiteral("01"));
        F(ds, "koeficient")->setAsCurrency(Currency::fromUnits(1));
        F(ds, "cenabod")->setAsCurrency({});
        F(ds, "izvod")->setAsString(QStringLiteral("Извод бр."));
        F(ds, "aktiven")->setAsInteger(1);
        for (const char* name : {"zakl", "isplata", "bezodbit", "z1", "z2", "z3", "z4", "z5", "spremna", "isplatena", "zakl2"})
            F(ds, name)->setAsInteger(0);
        for (const char* name : {"kroz", "obvrska", "nalog", "nalogizvod", "folio1", "folio2"})
            F(ds, name)->setAsString(QString());
    };
    // Keeps both keys in step with their parts. With godina 2024, kcg K, mes "03" and kroz "a",
    // godmes becomes 2024-03 and vrska becomes K#03a. godmes selects the month parameters and
    // vrska ties the month's rows to the header.
    auto rebuildKey = [](Dataset& ds) {
        const QString mes = F(ds, "mes")->asString();
        setText(ds, "godmes", F(ds, "godina")->asString() + u'-' + mes);
        setText(ds, "vrska", F(ds, "kcg")->asString() + u'#' + mes + F(ds, "kroz")->asString());
    };
    Qplata1.addDataField(QStringLiteral("mes"), FieldType::String, 2)->onChange = [rebuildKey](Field& f) {
        rebuildKey(*f.dataset());
    };
    Qplata1.addDataField(QStringLiteral("kroz"), FieldType::String, 5)->onChange = [rebuildKey](Field& f) {
        // Writing the converted text runs this handler a second time, and that run rebuilds the
        // key. It ends there because converting the text again no longer changes it; a conversion
        // without that property would recurse.
        const QString latin = core::mb_en2(f.asString());
        if (latin != f.asString()) {
            f.setAsString(latin);
            return;   // the nested change rebuilt the key
        }
        rebuildKey(*f.dataset());
    };
    Qplata1.addDataField(QStringLiteral("nalog"), FieldType::String, 12)->onChange = [](Field& f) {
        setText(*f.dataset(), "nalogizvod", f.asString());
    };
    Qplata1.addDataField(QStringLiteral("dataispl"), FieldType::Date)->onChange = [](Field& f) {
        F(*f.dataset(), "dataizvod")->setValue(f.value());
    };
    Qplata1.addDataField(QStringLiteral("obvrska"), FieldType::String, 5)->onChange = [](Field& f) {
        if (f.asString() == u"201")
            setText(*f.dataset(), "vid_pl", QStringLiteral("08"));
    };
    Qplata1.addDataField(QStringLiteral("zakl"), FieldType::Integer)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        // A month that is paid out stays locked: zakl set to 0 is put back to 1. The nested run
        // sees 1 and does nothing.
        if (F(ds, "isplata")->asInteger() > 0 && f.asInteger() == 0) {
            if (payrollStatus)
                payrollStatus(QStringLiteral("Платата е исплатена, недезволено отклучување"));
            f.setAsInteger(1);
        }
    };
    Qplata1.beforeInsert = [this](Dataset& ds) { yearGuard(ds); };
    // payrollGuard is not applied to editing a header: a locked header must still open for
    // editing, or zakl could not be cleared again.
    Qplata1.beforeEdit = [this](Dataset& ds) { yearGuard(ds); };
    Qplata1.beforeDelete = [this](Dataset& ds) {
        if (!yearGuard(ds) || !payrollGuard(ds))
            return;
        // Every row of the month goes through the row's delete rules.
        Qplata2.first();
        // An aborted removal leaves its row in place, so without the check this loop would never
        // end. The header's own deletion is then aborted as well.
        while (!Qplata2.isEmpty()) {
            Qplata2.remove();
            if (Qplata2.lastOperationAborted()) {
                ds.abortSilently();
                return;
            }
        }
        // The row deletions go to the server while the header still exists, since lockForWrite
        // reads the month's lock from it. A refusal thrown here also keeps the header from being
        // deleted.
        applyMonthDetails();
    };
    // The cast holds because this handler is installed on Qplata1, which is a Query.
    Qplata1.afterDelete = [](Dataset& ds) { static_cast<Query&>(ds).refresh(); };
    // Sends the pending rows while their header is still the current one, before the detail
    // datasets turn to another month.
    Qplata1.beforeScroll = [this](Dataset&) { applyMonthDetails(); };
    Qplata1.afterScroll = [this](Dataset& ds) {
        if (!ds.isEmpty())
            remember("plata_vrska", F(ds, "vrska")->value());
        if (payrollScrolled)
            payrollScrolled();
    };
}

// The client remembers the payroll year and month last visited, posted at
// once.
void Dm2Payroll::remember(const char* column, const QVariant& value)
{
    locateClient();
    Dataset& c = m_clients.Qclients;
    // An unchanged value ends here, so scrolling back and forth over the same row does not post
    // the client each time. No payroll right and no open year are asked for, as this merely
    // records the place last visited.
    if (!hasRows(c) || F(c, column)->value() == value
        || !data::mayWrite(m_shell.scope(), data::Right::none(), data::WriteScope::Any))
        return;
    if (data::put(c, column, value))
        c.post();
}

// ---------------------------------------------------------------- rows

void Dm2Payroll::setUpRows()
{
    Qplata2.setObjectName(QStringLiteral("Qplata2"));
    Qplata2.setSql(QStringList{QStringLiteral("select a.*, b.ime,b.prezime from plata2 a"),
                               QStringLiteral("left outer join pl_rab b on (b.csifra=a.csifra)"),
                               QStringLiteral("where a.vrska=:vrska"), QStringLiteral("order by a.sifra,brpri")});
    // ime and prezime come from the join for display; changes are written to plata2.
    Qplata2.setUpdatingTable(QStringLiteral("plata2"));
    Qplata2.setKeyFields(QStringLiteral("idplata2"));
    Qplata2.setCachedUpdates(true);
    Qplata2.setMasterSource(&DQplata1);
    Qplata2.addCalculatedField(QStringLiteral("stazproc"), FieldType::Currency);
    Qplata2.addCalculatedField(QStringLiteral("data_m1"), FieldType::Date);
    Qplata2.addCalculatedField(QStringLiteral("data_m2"), FieldType::Date);
    Qplata2.onCalcFields = [this](Dataset& ds) {
        // Half a percent per full year: 15 years give 7.5. soberi_bod_staz_plus uses the same rate
        // as 5/1000.
        F(ds, "stazproc")->setAsCurrency(Exact::ratio(F(ds, "godstaz")->asInteger(), 2).toCurrency());
        if (hasRows(Qplata1)) {
            F(ds, "data_m1")->setValue(F(Qplata1, "data_m1")->value());
            F(ds, "data_m2")->setValue(F(Qplata1, "data_m2")->value());
        }
    };
    Qplata2.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        if (hasRows(Qplata1)) {
            F(ds, "godina")->setAsInteger(F(Qplata1, "godina")->asInteger());
            F(ds, "vrska")->setAsString(F(Qplata1, "vrska")->asString());
            F(ds, "godmes")->setAsString(F(Qplata1, "godmes")->asString());
        }
        // vrska is set before brpri, because the change of brpri builds vrska2 from it.
        F(ds, "brpri")->setAsString(QStringLiteral("1"));
        const auto m = month();
        // Starts from the full month. csifraChange later reduces cas_r for a part-time employee,
        // and the day fields replace st_den.
        F(ds, "st_den")->setAsInteger(m ? m->denovi : 0);
        F(ds, "cas_r")->setAsCurrency(m ? m->casovi : Currency());
    };
    // Pay rows and additional-calculation rows keep their keys alike: the
    // employee's code sets csifra and vrska2, the row number rebuilds vrska2.
    auto keyRules = [this](Query& q) {
        // With vrska K#03, sifra 17 and brpri 1 the row key is K#03#17#1. The plata5 companion
        // carries the same key, which is how the two are matched before an id is known.
        auto rowKey = [](Dataset& ds) {
            setText(ds, "vrska2", F(ds, "vrska")->asString() + u'#' + F(ds, "sifra")->asString() + u'#'
                                      + F(ds, "brpri")->asString());
        };
        // In a pay row, setting csifra runs csifraChange, so by the time the key is rebuilt the
        // employee's name, hours and seniority are already in the row.
        q.addDataField(QStringLiteral("sifra"), FieldType::Integer)->onChange = [this, rowKey](Field& f) {
            setText(*f.dataset(), "csifra", m_shell.scope().kn_cli() + u'#' + f.asString());
            rowKey(*f.dataset());
        };
        q.addDataField(QStringLiteral("brpri"), FieldType::String, 2)->onChange = [rowKey](Field& f) {
            rowKey(*f.dataset());
        };
    };
    keyRules(Qplata2);
    Qplata2.addDataField(QStringLiteral("csifra"), FieldType::String, 20)->onChange = [this](Field& f) { csifraChange(f); };
    Qplata2.addDataField(QStringLiteral("predlog"), FieldType::Currency)->onChange = [this](Field& f) { predlogChange(f); };
    Qplata2.addDataField(QStringLiteral("plataef1"), FieldType::Currency)->onChange = [this](Field&) { auto_kredit(); };
    Qplata2.addDataField(QStringLiteral("pocet"), FieldType::String, 3)->onChange = [this](Field&) { daysChange(true); };
    Qplata2.addDataField(QStringLiteral("prest"), FieldType::String, 3)->onChange = [this](Field&) { daysChange(false); };
    Qplata2.addDataField(QStringLiteral("cas_drug"), FieldType::Currency)->onChange = [this](Field&) { osnDrug(); };
    for (const char* name : {"nad_cas", "nad_proc"})
        Qplata2.addDataField(QLatin1String(name), FieldType::Currency)->onChange = [this](Field&) { postavi_nad_iznos(); };
    // postavi_nad_iznos clears nad_bruto, so a change of nad_cas or nad_proc can run on into this
    // sum as well.
    for (const char* name : {"plata_bod", "plata_plus", "dodstaz", "nad_bruto"})
        Qplata2.addDataField(QLatin1String(name), FieldType::Currency)->onChange = [this](Field&) {
            soberi_bod_staz_plus();
        };
    // The month's lock is not looked at once the year guard has aborted the operation.
    auto guard = [this](Dataset& ds) {
        if (yearGuard(ds))
            payrollGuard(ds);
    };
    Qplata2.beforeInsert = guard;
    Qplata2.beforeEdit = guard;
    Qplata2.beforeDelete = [this](Dataset& ds) { rowDelete(ds); };
    // The row is calculated before it is stored, and an exception from dispatch keeps it from
    // being posted.
    Qplata2.beforePost = [this](Dataset& ds) { dispatch(ds); };
    Qplata2.afterPost = [this](Dataset& ds) { rowAfterPost(ds); };
    monthRows(Qplata2);

    Qplata5.setObjectName(QStringLiteral("Qplata5"));
    Qplata5.setSql(QStringList{QStringLiteral("select a.*, b.ime,b.prezime,b.ucinok from plata5 a"),
                               QStringLiteral("left outer join pl_rab b on (b.csifra=a.csifra)"),
                               QStringLiteral("where a.vrska=:vrska"), QStringLiteral("order by a.sifra,brpri")});
    Qplata5.setUpdatingTable(QStringLiteral("plata5"));
    Qplata5.setKeyFields(QStringLiteral("idplata5"));
    Qplata5.setCachedUpdates(true);
    Qplata5.setMasterSource(&DQplata1);
    monthRows(Qplata5);
    // Sent on every 26th post (setUpPlata5Rules, with the rows' other rules).
    Qplata5.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        if (hasRows(Qplata1)) {
            F(ds, "godina")->setAsInteger(F(Qplata1, "godina")->asInteger());
            F(ds, "vrska")->setAsString(F(Qplata1, "vrska")->asString());
            F(ds, "mes")->setAsString(F(Qplata1, "mes")->asString());
            F(ds, "kroz")->setAsString(F(Qplata1, "kroz")->asString().left(3));
        }
        F(ds, "brpri")->setAsString(QStringLiteral("1"));
        F(ds, "procent")->setAsCurrency(Currency::fromUnits(100));
        // 0 marks a row not yet linked to a pay row by id; mirrorPlata5 fills in the id and
        // rowDelete relies on the difference.
        F(ds, "idplata2")->setAsInteger(0);
    };
    keyRules(Qplata5);
    // Opening may bring the rows of another month, so the remembered keys are discarded and read
    // again when next needed.
    Qplata5.afterOpen = [this](Dataset&) { m_plata5Keys.reset(); };
    Qplata5.beforeInsert = guard;
    Qplata5.beforeEdit = guard;
}

// Fills the row from the employee just chosen: name, unit, hours, seniority and any agreed pay.
// For an unknown code the name and unit are cleared, so nothing of the previous employee shows,
// and the rest is left as it was.
void Dm2Payroll::csifraChange(Field& f)
{
    Dataset& ds = *f.dataset();
    const Employee e = employee(f.asString());
    if (!e.found) {
        for (const char* name : {"ime", "prezime", "edin"})
            setText(ds, name, QString());
        return;
    }
    setText(ds, "ime", e.ime);
    setText(ds, "prezime", e.prezime);
    setText(ds, "edin", e.edin);
    const auto m = month();
    if (m) {
        Currency hours = m->casovi;
        // casned is measured against a 40-hour week: 176 hours in the month and 20 a week give 88.
        if (e.pola && e.casned > Currency())
            hours = rounded(Exact(m->casovi) * Exact(e.casned) / Exact(40));
        putChanged(ds, "cas_r", hours);
    }
    // Provisional seniority from the calculation date; the post puts the
    // exact one.
    int years = 0, months = 0;
    const QDate datapresm = hasRows(Qplata1) ? F(Qplata1, "datapresm")->asDate() : QDate();
    // Both parts stay 0 unless the two dates are valid and the start is later than 1 January 1950.
    if (e.datapoc.isValid() && e.datapoc > QDate(1950, 1, 1) && datapresm.isValid()) {
        const qint64 D = e.datapoc.daysTo(datapresm);
        // Years count 365 days and months 30. With godini 2, meseci 3 and 800 days since the
        // start, the years are 2 + 890/365 = 4.4, so 4; the months are 27 + 800/30 = 53.7, so 53,
        // less 48 leaves 5. The limits are 40 years and 480 months.
        years = int(std::clamp<qint64>((Exact(e.godini) + Exact(30 * e.meseci + D) / Exact(365)).trunc(), 0, 40));
        months = int(std::clamp<qint64>((Exact(12 * e.godini + e.meseci) + Exact(D) / Exact(30)).trunc(), 0, 480))
                 - 12 * years;
        if (months < 1)
            months = 0;
        // The two day counts drift apart, so the remainder can reach a full year. After 1824 days
        // the years come to 4 and the months to 60 - 48 = 12, which is carried over to 5 years and
        // 0 months.
        if (months >= 12) {
            years += months / 12;
            months %= 12;
        }
    }
    setInt(ds, "godstaz", years);
    setInt(ds, "messtaz", months);
    // Comes last because setting predlog at once calculates the row from the hours and seniority
    // put in above. When both agreed amounts are given, dog_bruto is written second and replaces
    // the gross derived from dog_neto.
    if (clientOptions().pl_podog) {
        if (e.dog_neto > Currency())
            F(ds, "predlog")->setAsCurrency(e.dog_neto);
        if (e.dog_bruto > Currency())
            putChanged(ds, "plata_vkup", e.dog_bruto);
    }
}

// ---------------------------------------------------------------- the dispatcher

Currency Dm2Payroll::rowDeductions()
{
    // The sum is made on the server, so deductions still in the cache must be sent first or they
    // would be missing from it. The query is closed and reopened to run with the current row's
    // keys. No result counts as zero.
    for (Query* q : {&Qpl_odbitok1, &Qpl_odbitok2})
        applyMonth(*q);
    Qpl_odb2.close();
    Qpl_odb2.setParam(QStringLiteral("csifra"), F(Qplata2, "csifra")->asString());
    Qpl_odb2.setParam(QStringLiteral("brpri"), F(Qplata2, "brpri")->asString());
    Qpl_odb2.setParam(QStringLiteral("vrska"), F(Qplata2, "vrska")->asString());
    Qpl_odb2.open();
    return Qpl_odb2.isEmpty() ? Currency() : F(Qpl_odb2, "vkiznos")->asCurrency();
}

// Chooses the calculation by the header's obvrska; any code not listed gets the normal one. Each
// variant works on the current Qplata2 row, which must already be open for editing.
void Dm2Payroll::runVariant(const QString& obvrska)
{
    if (obvrska == u"201")
        Dogovor_na_delo();
    else if (obvrska == u"399" || obvrska == u"393")
        Praktikanska_rabota();
    else if (obvrska == u"242")
        Nevraboteni_lica_javni_raboti();
    else
        NormalnaPlata();
}

// Decides what happens to a pay row as it is posted. The special obligations are calculated even
// during an import; other rows are then skipped. Next comes the reduced samozadrski mode, and what
// remains gets the full calculation.
void Dm2Payroll::dispatch(Dataset& ds)
{
    const QString ob = hasRows(Qplata1) ? F(Qplata1, "obvrska")->asString() : QString();
    const bool special = ob == u"201" || ob == u"399" || ob == u"393" || ob == u"242";
    if (!special && flagimport)
        return;   // bulk rows are stored as they stand
    const auto m = month();
    // Thrown from beforePost, so a row cannot be stored without the month's parameters.
    if (!m || !m->usable()) {
        const QString godmes = hasRows(Qplata1) ? F(Qplata1, "godmes")->asString() : QString();
        throw PayrollError(QStringLiteral("Нема месечни параметри за пресметка на платата за %1").arg(godmes));
    }
    // Must precede the variant, which picks zadrski up from the row through readRow.
    if (ob == u"242")
        putChanged(ds, "zadrski", rowDeductions());
    if (special) {
        runVariant(ob);
        return;
    }
    if (samozadrski) {
        // Refreshes the withheld and payable amounts from the current deductions and leaves the
        // rest of the row as stored. A header marked bezodbit counts no deductions, so their sum
        // is not even queried.
        PayRow r = readRow(ds);
        samoZadrski(header(), header().bezodbit ? Currency() : rowDeductions(), r);
        putChanged(ds, "zadrski", r.zadrski);
        putChanged(ds, "zaisplata", r.zaisplata);
        return;
    }
    requireAveragePay(*m);
    NormalnaPlata();
}

void Dm2Payroll::NormalnaPlata()
{
    const PayContext ctx = context();
    PayRow r = readRow(Qplata2);
    normalnaPlata(ctx, r);
    // For an employee paid by points soberi_bod_staz_plus has already set plata_staz from the
    // point pay. That value is read back, before writeRow runs, in place of the one just
    // calculated.
    if (paidByPoints(ctx.client, ctx.employee))
        r.plata_staz = amount(Qplata2, "plata_staz");
    writeRow(Qplata2, r);
}

// The special variants share this pattern: read the row, calculate on the copy, write it back.
// They have no exception for plata_staz as NormalnaPlata does.
void Dm2Payroll::Dogovor_na_delo()
{
    PayRow r = readRow(Qplata2);
    dogovorNaDelo(context(), r);
    writeRow(Qplata2, r);
}

void Dm2Payroll::Praktikanska_rabota()
{
    PayRow r = readRow(Qplata2);
    praktikanskaRabota(context(), r);
    writeRow(Qplata2, r);
}

void Dm2Payroll::Nevraboteni_lica_javni_raboti()
{
    PayRow r = readRow(Qplata2);
    nevrabotenJavniRaboti(context(), r);
    writeRow(Qplata2, r);
}

// ---------------------------------------------------------------- after post: batches and plata5

void Dm2Payroll::rowAfterPost(Dataset& ds)
{
    // No companion is made under plata5stop, for obligation 201, or for employees paid by points,
    // whose rows placeInMonth enters in Qplata5 directly.
    const auto companion = [&] {
        if (plata5stop || F(Qplata1, "obvrska")->asString() == u"201")
            return;
        const PayContext ctx = context();
        if (paidByPoints(ctx.client, ctx.employee))
            return;
        mirrorPlata5(ds);
    };
    ++m_posts;
    // Posts 1 to 25 stay in the cache and the 26th sends them all.
    if (m_posts <= 25 && !ap1()) {
        companion();
        return;
    }
    // The count restarts before sending, so a refused batch, whose rows are dropped, does not make
    // the next post send again at once.
    m_posts = 0;
    // The rows sent, the row's companion made once the row has its id, and
    // the companions sent with them: one write, refused whole.
    Query* const sent[] = {&Qplata2, &Qplata5};
    sendTogether(sent, [&] {
        applyMonth(Qplata2);
        companion();
        applyMonth(Qplata5);
    });
}

// Finds or creates the plata5 companion of a pay row and copies the row's keys and hours into it.
// It leaves Qplata5 standing on the companion.
void Dm2Payroll::mirrorPlata5(Dataset& row)
{
    Dataset& p5 = Qplata5;
    if (!p5.isActive())
        return;
    const int id = F(row, "idplata2")->asInteger();
    const QString vrska2 = F(row, "vrska2")->asString();
    const QString brpri = F(row, "brpri")->asString();
    auto appendFor = [&](bool withId) {
        p5.append();
        F(p5, "sifra")->setAsInteger(F(row, "sifra")->asInteger());
        F(p5, "csifra")->setAsString(F(row, "csifra")->asString());
        F(p5, "brpri")->setAsString(brpri);
        F(p5, "vrska2")->setAsString(vrska2);
        F(p5, "edin")->setAsString(F(row, "edin")->asString());
        if (withId)
            F(p5, "idplata2")->setAsInteger(id);
        p5.post();
    };
    // A pay row not yet sent has no id, so vrska2 is the one link. The key set is asked first:
    // when the key is missing, the search over the month's rows is skipped and the companion is
    // appended at once.
    if (id <= 0) {
        if (!plata5Has(vrska2) || !seek(p5, "vrska2", vrska2))
            appendFor(false);
        if (!startEdit(p5))
            return;
        setText(p5, "brpri", brpri);
    } else {
        // The id is tried first, as it stays the same when the row's employee or number changes.
        // Failing that, a companion found by vrska2 receives the id. One newly appended here keeps
        // idplata2 at 0 until a later post finds it by its key and links it.
        if (!seek(p5, "idplata2", id)) {
            if (seek(p5, "vrska2", vrska2)) {
                if (!startEdit(p5))
                    return;
                F(p5, "idplata2")->setAsInteger(id);
            } else {
                appendFor(false);
            }
        }
        if (!startEdit(p5))
            return;
        // Brings a companion found by its id back in line after the pay row's employee or number
        // changed. Setting sifra also renews csifra through the change handler.
        setInt(p5, "sifra", F(row, "sifra")->asInteger());
        setText(p5, "brpri", brpri);
        setText(p5, "vrska2", vrska2);
    }
    putChanged(p5, "cas1", amount(row, "cas_pr"));
    putChanged(p5, "cas2", amount(row, "cas_ne"));
    putChanged(p5, "cas9", amount(row, "nad_cas"));
    p5.post();
    notePlata5Key(vrska2);
}

// The keys of the month's plata5 rows, so that a new pay row's missing
// companion is known without a search over every row. Read again whenever
// the rows changed other than by the mirror.
bool Dm2Payroll::plata5Has(const QString& vrska2)
{
    if (!m_plata5Keys || m_plata5Version != Qplata5.dataVersion()) {
        m_plata5Keys = QSet<QString>();
        const int col = F(Qplata5, "vrska2")->index();
        for (int i = 0; i < Qplata5.rowCount(); ++i)
            m_plata5Keys->insert(Qplata5.valueAt(i, col).toString());
        m_plata5Version = Qplata5.dataVersion();
    }
    return m_plata5Keys->contains(vrska2);
}

// Adopting the new data version after the mirror's own post spares plata5Has a full reread for
// every row. A key that was renamed stays in the set, which costs no more than a search that finds
// nothing. If the set has not been built there is nothing to update.
void Dm2Payroll::notePlata5Key(const QString& vrska2)
{
    if (m_plata5Keys) {
        m_plata5Keys->insert(vrska2);
        m_plata5Version = Qplata5.dataVersion();
    }
}

void Dm2Payroll::rowDelete(Dataset& ds)
{
    if (!yearGuard(ds) || !payrollGuard(ds))
        return;
    // Deletion under a filter is refused without a message. This also stops the deletion of a
    // header, whose loop checks for the abort.
    if (ds.filtered()) {
        ds.abortSilently();
        return;
    }
    const int id = F(ds, "idplata2")->asInteger();
    const PayContext ctx = context();
    // The pay row itself is still deleted in these cases; it is the plata5 row that stays.
    if (paidByPoints(ctx.client, ctx.employee) || !mozebrisi || id <= 0)
        return;
    // The companion is linked by id once a later post found it; until then
    // only by its row key, with no id of another row.
    if (seek(Qplata5, "idplata2", id)
        || (seek(Qplata5, "vrska2", F(ds, "vrska2")->asString()) && F(Qplata5, "idplata2")->asInteger() <= 0))
        Qplata5.remove();
}

// ---------------------------------------------------------------- proposals, days, point pay

void Dm2Payroll::predlogChange(Field& f)
{
    Dataset& ds = *f.dataset();
    const Currency predlog = f.asCurrency();
    const GrossNet gn = grossNet();
    const Currency cas_r = amount(ds, "cas_r"), nad_cas = amount(ds, "nad_cas"), cas_pr = amount(ds, "cas_pr"),
                   cas_ne = amount(ds, "cas_ne"), nad_iznos = amount(ds, "nad_iznos");
    // Less than 1 counts as no proposal. The reset to zero further down runs this handler again
    // and arrives here. With no regular hours but some nad_cas, the gross is derived from
    // nad_iznos.
    if (predlog < Currency::fromUnits(1)) {
        if (cas_r == Currency() && nad_cas > Currency())
            putChanged(ds, "plata_vkup", gn.netovobruto(nad_iznos, cas_r, nad_cas, cas_pr, cas_ne, Currency()));
        return;
    }
    const QString ob = gn.context().header.obvrska;
    // For 399 and 393 the proposal already is the gross; otherwise it is a net amount to be
    // converted.
    const Currency gross = (ob == u"399" || ob == u"393")
                               ? predlog
                               : gn.netovobruto(predlog, cas_r, nad_cas, cas_pr, cas_ne, nad_iznos);
    putChanged(ds, "plata_vkup", gross);
    // The proposal is used once: it is cleared after its gross is in plata_vkup, and the variant
    // that follows works from that gross.
    f.setAsCurrency(Currency());
    if (!gn.context().month.usable())
        return;
    runVariant(ob);
}

// Derives sif_prom and the number of days from the first and last day entered. Without month
// parameters the month counts as having 0 days.
void Dm2Payroll::postavi_pocet_prest()
{
    Dataset& ds = Qplata2;
    const auto m = month();
    const DaysResult d =
        postaviPocetPrest(F(ds, "pocet")->asString(), F(ds, "prest")->asString(), m ? m->denovi : 0);
    setText(ds, "sif_prom", d.sif_prom);
    setInt(ds, "st_den", d.st_den);
}

// The code and the days are renewed on every change. The hours are recalculated just when the
// calendar is visible, no import is running and the month has parameters, so imported hours are
// kept.
void Dm2Payroll::daysChange(bool pocetChanged)
{
    postavi_pocet_prest();
    const auto m = month();
    if (!calendarVisible() || flagimport || !m)
        return;
    Dataset& ds = Qplata2;
    const Employee e = employee(F(ds, "csifra")->asString());
    const int year = m->godina;
    const int mon = m->mes.toInt();
    const QString pocet = F(ds, "pocet")->asString();
    const bool hasEmployee = F(ds, "sifra")->asInteger() > 0;
    if (pocetChanged) {
        // An empty or zero pocet counts as day 1, that is, the whole month.
        if (hasEmployee)
            putChanged(ds, "cas_r", GrossNet::hoursFrom(year, mon, std::max(1, pocet.toInt()), e));
    } else {
        Currency before;
        if (dayPresent(pocet) && pocet != u"1") {
            const int start = pocet.toInt();
            const int weekday = QDate(year, mon, start).dayOfWeek();
            // Steps back to the day before the start, over the weekend if need be. A start on
            // Monday the 15th gives Friday the 12th, and one on Sunday the 14th gives the 12th
            // too. A result below 1 means no working day comes earlier in the month, so nothing is
            // subtracted.
            const int last = start - (weekday == 1 ? 3 : weekday == 7 ? 2 : 1);
            if (last >= 1)
                before = GrossNet::hoursThrough(year, mon, last, e);
        }
        // The hours up to the last day less those before the first: from the 15th to the 19th,
        // with the 15th a Monday, the hours through the 19th less those through the 12th.
        if (hasEmployee)
            putChanged(ds, "cas_r",
                   GrossNet::hoursThrough(year, mon, std::max(1, F(ds, "prest")->asString().toInt()), e) - before);
    }
    // An existing companion gets the new hours at once. None is created here; that is left to the
    // mirror after the post.
    if (seek(Qplata5, "vrska2", F(ds, "vrska2")->asString()) && startEdit(Qplata5)) {
        putChanged(Qplata5, "cas0", amount(ds, "cas_r"));
        Qplata5.post();
    }
}

Currency Dm2Payroll::Ecenabod2()
{
    const PayContext ctx = context();
    return pointValue(ctx.employee, ctx.header).toCurrency();
}

Currency Dm2Payroll::hourlyRate()
{
    // The namespace is needed: inside the class the plain name would find this method instead of
    // the free function.
    return payroll::hourlyRate(context());
}

// Rebuilds the pay of an employee paid by points whenever one of its parts changes: seniority
// first, then the supplement based on it, then the total. It does nothing for other employees.
void Dm2Payroll::soberi_bod_staz_plus()
{
    Dataset& ds = Qplata2;
    const PayContext ctx = context();
    if (!paidByPoints(ctx.client, ctx.employee))
        return;
    const Exact factor = Exact(staz_kbs(ctx.employee.benstaz).toCurrency().roundTo(4));
    // The total is in months: 187 gives 15 years and 7 months.
    const int total = seniorityMonths(ctx.employee, ctx.header.godina, ctx.header.mes.toInt(), factor);
    if (F(ds, "godstaz")->asInteger() != total / 12 || F(ds, "messtaz")->asInteger() != total % 12) {
        setInt(ds, "godstaz", total / 12);
        setInt(ds, "messtaz", total % 12);
    }
    if (F(ds, "sifra")->asInteger() <= 0)
        return;
    // present stays false when the row has no companion, which tells seniorityBase that the izn
    // amounts are not real zeros. These columns count from 0, so the index is used as it is.
    Plata5Amounts p5;
    const QString vrska2 = F(ds, "vrska2")->asString();
    if (seek(Qplata5, "vrska2", vrska2)) {
        p5.present = true;
        for (int i = 0; i < 12; ++i)
            p5.izn[i] = F(Qplata5, QStringLiteral("izn%1").arg(i).toLatin1().constData())->asCurrency();
    }
    const Currency b = seniorityBase(ctx.client, p5, amount(ds, "plata_bod"), amount(ds, "dodstaz"));
    // 0.5 percent of the base per full year: 15 years on 40000 give 3000. The odd months do not
    // count.
    putChanged(ds, "plata_staz", rounded(Exact(F(ds, "godstaz")->asInteger()) * Exact::ratio(5, 1000) * Exact(b)));
    // A row with nad_cas keeps its gross and proposal, unless the client has plbolprom set.
    const bool keep = amount(ds, "nad_cas") != Currency() && !ctx.client.plbolprom;
    if (keep)
        return;
    const Currency pay = amount(ds, "plata_bod") + amount(ds, "plata_staz") + amount(ds, "plata_plus");
    if (ctx.client.pl_vobruto)
        putChanged(ds, "plata_vkup", pay);
    // Goes through predlog so that its change handler converts the total to a gross. With
    // pl_vobruto the total is the gross already and is written straight to plata_vkup.
    if (ctx.client.pl_voneto)
        F(ds, "predlog")->setAsCurrency(pay);
}

void Dm2Payroll::postavi_nad_iznos()
{
    Dataset& ds = Qplata2;
    const GrossNet gn = grossNet();
    const Currency H = payroll::hourlyRate(gn.context());
    const Currency nad_cas = amount(ds, "nad_cas");
    // Without at least one hour, a rate of at least 1 and usable parameters there is nothing to
    // calculate. Both amounts are cleared so that no earlier value remains, and the division by
    // casovi below is not reached.
    if (nad_cas < Currency::fromUnits(1) || H < Currency::fromUnits(1) || !gn.context().month.usable()) {
        putChanged(ds, "nad_iznos", Currency());
        putChanged(ds, "nad_bruto", Currency());
        return;
    }
    const Currency casovi = gn.context().month.casovi;
    const Currency N = gn.Brutovoneto(H, casovi, {}, {}, {}, {});
    // Percentage times N, in proportion to the hours. With nad_proc 135, N 32000, nad_cas 10 and
    // casovi 160 the result is 2700. The steps are exact and rounding happens once, at the end.
    putChanged(ds, "nad_iznos",
           rounded(Exact(amount(ds, "nad_proc")) * Exact(N) * Exact(nad_cas) / Exact(casovi) / Exact(100)));
    putChanged(ds, "nad_bruto", Currency());
}

// Proposes osn_drug for the hours just entered, but not over an amount or code already in the row.
// A later change of the hours therefore leaves the first amount standing.
void Dm2Payroll::osnDrug()
{
    Dataset& ds = Qplata2;
    if (!(amount(ds, "cas_drug") > Currency()) || amount(ds, "osn_drug") != Currency()
        || !F(ds, "sif_drug")->asString().isEmpty())
        return;
    const GrossNet gn = grossNet();
    if (!gn.context().month.usable())
        return;
    const Currency casovi = gn.context().month.casovi;
    const Currency N = gn.Brutovoneto(payroll::hourlyRate(gn.context()), casovi, {}, {}, {}, {});
    // The share of N that falls on these hours: with N 32000, 40 of 160 hours give 8000.
    putChanged(ds, "osn_drug", rounded(Exact(N) * Exact(amount(ds, "cas_drug")) / Exact(casovi)));
    if (F(ds, "brpri")->asString() == u"1")
        setText(ds, "sif_drug", QStringLiteral("128"));
}

// ---------------------------------------------------------------- the rest

void Dm2Payroll::setUpOthers()
{
    // The few fields of the client's business units the rules read.
    Qpl_edin.setObjectName(QStringLiteral("Qpl_edin"));
    Qpl_edin.setSql(QStringList{QStringLiteral("select edin, opis_edin, znak, ecenabod from edinici"),
                                QStringLiteral("where kn_cli=:kn_cli"), QStringLiteral("order by edin")});
    Qpl_edin.setReadOnly(true);
    // The units are read again for each session's client, so that employee() takes the point value
    // from the client's own units.
    m_shell.activation.followDataset(&Qpl_edin, [](Query& q, const Session& s) {
        q.setParam(QStringLiteral("kn_cli"), s.kn_cli());
    });

    Qpl_odbitok1.setObjectName(QStringLiteral("Qpl_odbitok1"));
    Qpl_odbitok1.setSql(QStringList{QStringLiteral("select * from pl_odbitok1"), QStringLiteral("where vrska=:vrska"),
                                    QStringLiteral("order by broj")});
    Qpl_odbitok1.setUpdatingTable(QStringLiteral("pl_odbitok1"));
    Qpl_odbitok1.setKeyFields(QStringLiteral("idpl_odbitok1"));
    Qpl_odbitok1.setCachedUpdates(true);
    Qpl_odbitok1.setMasterSource(&DQplata1);
    monthRows(Qpl_odbitok1);
    Qpl_odbitok2.setObjectName(QStringLiteral("Qpl_odbitok2"));
    Qpl_odbitok2.setSql(QStringList{QStringLiteral("select * from pl_odbitok2"), QStringLiteral("where vrska=:vrska"),
                                    QStringLiteral("order by vrska2, sifra, brpri")});
    Qpl_odbitok2.setUpdatingTable(QStringLiteral("pl_odbitok2"));
    Qpl_odbitok2.setKeyFields(QStringLiteral("idpl_odbitok2"));
    Qpl_odbitok2.setCachedUpdates(true);
    Qpl_odbitok2.setMasterSource(&DQplata1);
    monthRows(Qpl_odbitok2);

    Qpl_odb2.setObjectName(QStringLiteral("Qpl_odb2"));
    // Adds up the positive deductions of one employee and row number in the month. A pl_odbitok2
    // row counts only through its kind in pl_odbitok1, matched by vrska2. rowDeductions supplies
    // the parameters, so the query has no master dataset.
    Qpl_odb2.setSql(QStringList{QStringLiteral("select sum(b.iznos) as vkiznos from pl_odbitok1 a"),
                                QStringLiteral("join pl_odbitok2 b on (b.vrska2=a.vrska2) and (b.csifra=:csifra)  and (b.brpri=:brpri)"),
                                QStringLiteral("where (a.vrska=:vrska)  and (b.iznos>0)")});
    Qpl_odb2.setReadOnly(true);
}

} // namespace kovra::payroll
