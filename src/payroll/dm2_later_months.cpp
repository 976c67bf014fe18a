// Whole months of the later payroll: a month formed from the previous one
// (the employees still employed, each with a fresh effective-work period,
// and the other payers' periods that ran to the month's end) or from the
// first generation's payroll of the same month, and a month deleted with
// its rows.

#include "payroll/dm2_later.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "payroll/laterrules.h"
#include "shell/dm1shell.h"

#include <QSet>

#include <map>

namespace kovra::payroll {

using data::F;
using data::hasRows;
using data::Query;

namespace {

// The tables a month's key reaches: its header, employee rows and periods,
// and the deductions and allowances kept under the same key.
const char* const LaterMonthTables[] = {"platan1",     "platan2",    "platan3",    "pl_odbitok1",
                                        "pl_odbitok2", "pl_dodatok1", "pl_dodatok2"};

} // namespace

QString Dm2LaterPayroll::monthKey(int godina, const QString& mes, const QString& kroz) const
{
    return m_shell.scope().kcgOf(godina) + u'#' + core::mb_en2(mes) + core::mb_en2(kroz);
}

bool Dm2LaterPayroll::payrollYear(int godina) const
{
    return m_conn.scalar(data::Sql("select count(*) from pl_mpar where godina=?", {godina})).toInt() > 0;
}

Dm2Payroll::DeleteResult Dm2LaterPayroll::deleteMonth(int godina, const QString& mes, const QString& kroz)
{
    using Result = Dm2Payroll::DeleteResult;
    const QString vrska = monthKey(godina, mes, kroz);
    const QVariant zakl2 = m_conn.scalar(data::Sql("select zakl2 from platan1 where vrska=?", {vrska}));
    if (!payrollYear(godina) || !zakl2.isValid())
        return Result::NotFound;
    if (!m_shell.wholeDocument())
        return Result::NoPermission;
    if (zakl2.toInt() == 1 || !mayChange())
        return Result::Locked;
    for (Query* q : {&Qplatan3ef2, &Qplatan3ef, &Qplatan3nad, &Qplatan3drorg, &Qplatan3benst, &Qplatan2,
                     &Qpl_odbitokn2, &Qpl_odbitokn1})
        q->checkBrowseMode();
    const bool deleted = data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, laterRule(data::WriteScope::Year));
        const QVariant locked = c.scalar(data::Sql("select zakl2 from platan1 where vrska=? for update", {vrska}));
        if (!locked.isValid() || locked.toInt() == 1)
            return false;
        m_shell.log.Log_insert(QStringLiteral("Brisenje na plata"), core::mb_en2(mes) + core::mb_en2(kroz));
        for (const char* table : LaterMonthTables)
            c.exec(data::Sql(QByteArray("delete from ") + table + " where vrska=?", {vrska}));
        return true;
    });
    if (!deleted)
        return Result::Locked;
    if (Qplatan1.isActive()) {
        Qplatan1.refresh();
        Qplatan1.last();
    }
    return Result::Deleted;
}

Dm2Payroll::NewMonthResult Dm2LaterPayroll::formMonth(const NewMonth& m)
{
    using Result = Dm2Payroll::NewMonthResult;
    const QString source = monthKey(m.sourceYear, m.sourceMes, m.sourceKroz);
    const QString target = monthKey(m.year, m.mes, m.kroz);
    Query& years = m_payroll.Qpl_god;
    if (!years.isActive())
        years.open();
    if (!years.locate(QStringLiteral("godina"), m.year))
        return Result::NoYear;
    if (m.calculation
        && m_conn.scalar(data::Sql("select count(*) from platan1 where vrska=?", {target})).toInt() > 0)
        return Result::Exists;

    const bool sourceFound = payrollYear(m.sourceYear)
        && m_conn.scalar(data::Sql("select count(*) from platan1 where vrska=?", {source})).toInt() > 0;
    const bool carry = m.calculation && !m.empty && !m.firstGeneration;
    const bool fromFirst = m.calculation && !m.empty && m.firstGeneration;
    const QString firstGeneration = monthKey(m.sourceYear, m.mes, m.kroz);
    const bool firstFound = fromFirst && payrollYear(m.sourceYear)
        && m_conn.scalar(data::Sql("select count(*) from plata1 where vrska=?", {firstGeneration})).toInt() > 0;

    for (Query* q : {&m_payroll.Qpl_rab, &Qplatan1, &Qpln_mpar, &Qplatan2, &Qplatan3ef, &Qplatan3drorg})
        if (!q->isActive())
            q->open();
    int attempt = 0;
    Result result = Result::Created;
    try {
        result = data::runTransaction(m_conn, [&](data::Connection& c) {
            // A retry starts from what the server holds.
            if (attempt++ > 0)
                Qplatan1.refresh();
            data::guardWrite(c, laterRule(data::WriteScope::Year));
            // The source is locked first, then read: its rows cannot change
            // under the carry-over (their writes share-lock the header).
            if (sourceFound)
                c.scalar(data::Sql("select zakl2 from platan1 where vrska=? for update", {source}));
            // Another workstation may have made the month meanwhile: then
            // nothing is written, the source not locked either.
            if (m.calculation
                && c.scalar(data::Sql("select count(*) from platan1 where vrska=? for update", {target})).toInt() > 0)
                return Result::Exists;
            if (sourceFound)
                c.exec(data::Sql("update platan1 set zakl2=1 where vrska=?", {source}));
            if (!m.calculation)
                return Result::Created;
            const std::vector<IncomingEmployee> employees = incomingOf(c, m, sourceFound && carry ? source : QString(),
                                           firstFound ? firstGeneration : QString());
            Qplatan1.append();
            F(Qplatan1, "mes")->setAsString(m.mes);
            F(Qplatan1, "kroz")->setAsString(m.kroz);
            F(Qplatan1, "obvrska")->setAsString(m.obvrska);
            if (sourceFound) {
                auto h = c.query(data::Sql("select cenabod, koeficient from platan1 where vrska=?", {source}));
                if (h.next()) {
                    F(Qplatan1, "cenabod")->setAsCurrency(h.amount(0));
                    F(Qplatan1, "koeficient")->setAsCurrency(h.amount(1));
                }
            }
            Qplatan1.post();
            int done = 0;
            for (const IncomingEmployee& e : employees) {
                Qplatan2.append();
                F(Qplatan2, "sifra")->setAsInteger(e.sifra);
                if (e.netGiven)
                    F(Qplatan2, "dog_neto")->setAsCurrency(e.dogNeto);
                Qplatan2.post();
                if (e.effective && !hasRows(Qplatan3ef))
                    appendPeriod(PeriodKind::Effective);
                for (const OtherPayerPeriod& p : e.otherPayers) {
                    if (!appendPeriod(PeriodKind::OtherPayer))
                        continue;
                    Qplatan3drorg.edit();
                    F(Qplatan3drorg, "tiprcas")->setAsString(p.tiprcas);
                    F(Qplatan3drorg, "brojdogovor")->setAsString(p.brojdogovor);
                    Qplatan3drorg.post();
                }
                if (laterProgress)
                    laterProgress(++done, int(employees.size()));
            }
            return Result::Created;
        });
    } catch (...) {
        // Nothing was written: the lists show the server's rows again.
        Qplatan1.refresh();
        throw;
    }
    // The source's new lock shows; the new month is current.
    Qplatan1.refresh();
    if (result != Result::Created || !m.calculation)
        return result;
    Qplatan1.locate(QStringLiteral("vrska"), target);
    if (!m.empty)
        NormalnaPlata2(0);
    return result;
}

// The employees a new month takes, read inside the forming transaction:
// from the previous month `source` those still employed, or from the first
// generation's payroll `firstGeneration` (none for an empty key).
std::vector<Dm2LaterPayroll::IncomingEmployee> Dm2LaterPayroll::incomingOf(data::Connection& c, const NewMonth& m,
                                                                           const QString& source,
                                                                           const QString& firstGeneration)
{
    std::vector<IncomingEmployee> in;
    if (!source.isEmpty()) {
        struct Period {
            QString stip, sifdviz;
            int den1 = 0, den2 = 0;
            OtherPayerPeriod other;
        };
        std::map<int, std::vector<Period>> periods;
        auto p = c.query(data::Sql("select sifra, stip, sifdviz, den1, den2, tiprcas, brojdogovor from platan3"
                                   " where vrska=? and stip in ('1','3')"
                                   " order by sifra, sifdviz, tiprcas, vidstaz, idplatan3",
                                   {source}));
        while (p.next())
            periods[p.value(0).toInt()].push_back(
                {p.text(1), p.text(2), p.value(3).toInt(), p.value(4).toInt(), {p.text(5), p.text(6)}});
        const int lastDay = QDate(m.sourceYear, m.sourceMes.toInt(), 1).daysInMonth();
        auto e = c.query(data::Sql("select distinct sifra from platan2 where vrska=? and sifra>0 order by sifra", {source}));
        while (e.next()) {
            const int sifra = e.value(0).toInt();
            std::vector<MovementSpan> spans;
            IncomingEmployee one;
            one.sifra = sifra;
            for (const Period& q : periods[sifra]) {
                if (q.stip == u"1")
                    spans.push_back({q.sifdviz, q.den1, q.den2});
                else if (q.den2 == lastDay)
                    one.otherPayers.push_back(q.other);
            }
            if (!stillEmployed(spans))
                continue;
            one.effective = !spans.empty();
            in.push_back(std::move(one));
        }
    } else if (!firstGeneration.isEmpty()) {
        // Each employee once, with the net of his first pay row.
        QSet<int> seen;
        auto r = c.query(data::Sql("select sifra, plataef1 from plata2 where vrska=? and sifra>0 order by idplata2",
                                   {firstGeneration}));
        while (r.next()) {
            const int sifra = r.value(0).toInt();
            if (seen.contains(sifra))
                continue;
            seen.insert(sifra);
            in.push_back({sifra, r.amount(1), true, true, {}});
        }
    }
    return in;
}

} // namespace kovra::payroll
