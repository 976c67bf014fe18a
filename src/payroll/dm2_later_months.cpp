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

    // The source as it stands: its header's values, its employees, and their
    // periods of effective work and of other payers.
    struct SourcePeriod {
        int sifra = 0, den1 = 0, den2 = 0;
        QString stip, sifdviz, tiprcas, brojdogovor;
    };
    const bool sourceFound = payrollYear(m.sourceYear)
        && m_conn.scalar(data::Sql("select count(*) from platan1 where vrska=?", {source})).toInt() > 0;
    const bool carry = m.calculation && !m.empty && !m.firstGeneration;
    const bool fromFirst = m.calculation && !m.empty && m.firstGeneration;
    Currency cenabod = Currency::fromUnits(1), koeficient = Currency::fromUnits(1);
    std::vector<int> employees;
    std::vector<SourcePeriod> periods;
    if (sourceFound) {
        auto h = m_conn.query(data::Sql("select cenabod, koeficient from platan1 where vrska=?", {source}));
        if (h.next()) {
            cenabod = h.amount(0);
            koeficient = h.amount(1);
        }
        auto e = m_conn.query(data::Sql("select distinct sifra from platan2 where vrska=? and sifra>0 order by sifra", {source}));
        while (e.next())
            employees.push_back(e.value(0).toInt());
        auto p = m_conn.query(data::Sql("select sifra, stip, sifdviz, den1, den2, tiprcas, brojdogovor from platan3"
                                        " where vrska=? and stip in ('1','3')"
                                        " order by sifra, sifdviz, tiprcas, vidstaz, idplatan3",
                                        {source}));
        while (p.next())
            periods.push_back({p.value(0).toInt(), p.value(3).toInt(), p.value(4).toInt(), p.text(1), p.text(2),
                               p.text(5), p.text(6)});
    }
    // The employees that come in, in order, each with the periods it takes.
    struct Incoming {
        int sifra = 0;
        Currency dogNeto;
        bool netGiven = false;
        bool effective = false;                       // a fresh effective-work period
        std::vector<const SourcePeriod*> otherPayers;   // periods carried with their type and contract
    };
    std::vector<Incoming> incoming;
    QSet<int> withEffective;
    for (const SourcePeriod& p : periods)
        if (p.stip == u"1")
            withEffective.insert(p.sifra);
    if (carry) {
        const int lastDay = QDate(m.sourceYear, m.sourceMes.toInt(), 1).daysInMonth();
        std::map<int, std::vector<MovementSpan>> spans;
        for (const SourcePeriod& p : periods)
            if (p.stip == u"1")
                spans[p.sifra].push_back({p.sifdviz, p.den1, p.den2});
        for (int sifra : employees) {
            if (!stillEmployed(spans[sifra]))
                continue;
            Incoming in{sifra, {}, false, withEffective.contains(sifra), {}};
            for (const SourcePeriod& p : periods)
                if (p.sifra == sifra && p.stip == u"3" && p.den2 == lastDay)
                    in.otherPayers.push_back(&p);
            incoming.push_back(std::move(in));
        }
    } else if (fromFirst) {
        // The first generation's payroll of the new month in the source year:
        // its employees with their net as the agreed net, once each.
        const QString first = monthKey(m.sourceYear, m.mes, m.kroz);
        if (payrollYear(m.sourceYear)
            && m_conn.scalar(data::Sql("select count(*) from plata1 where vrska=?", {first})).toInt() > 0) {
            QSet<int> seen;
            auto r = m_conn.query(data::Sql("select sifra, plataef1 from plata2 where vrska=? and sifra>0"
                                            " order by idplata2",
                                            {first}));
            while (r.next()) {
                const int sifra = r.value(0).toInt();
                if (seen.contains(sifra))
                    continue;
                seen.insert(sifra);
                incoming.push_back({sifra, r.amount(1), true, true, {}});
            }
        }
    }

    for (Query* q : {&m_payroll.Qpl_rab, &Qplatan1, &Qpln_mpar, &Qplatan2, &Qplatan3ef, &Qplatan3drorg})
        if (!q->isActive())
            q->open();
    int attempt = 0;
    try {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // A retry starts from what the server holds.
            if (attempt++ > 0)
                Qplatan1.refresh();
            data::guardWrite(c, laterRule(data::WriteScope::Year));
            if (sourceFound) {
                c.scalar(data::Sql("select zakl2 from platan1 where vrska=? for update", {source}));
                c.exec(data::Sql("update platan1 set zakl2=1 where vrska=?", {source}));
            }
            if (!m.calculation)
                return;
            Qplatan1.append();
            F(Qplatan1, "mes")->setAsString(m.mes);
            F(Qplatan1, "kroz")->setAsString(m.kroz);
            F(Qplatan1, "obvrska")->setAsString(m.obvrska);
            F(Qplatan1, "cenabod")->setAsCurrency(cenabod);
            F(Qplatan1, "koeficient")->setAsCurrency(koeficient);
            Qplatan1.post();
            int done = 0;
            for (const Incoming& in : incoming) {
                Qplatan2.append();
                F(Qplatan2, "sifra")->setAsInteger(in.sifra);
                if (in.netGiven)
                    F(Qplatan2, "dog_neto")->setAsCurrency(in.dogNeto);
                Qplatan2.post();
                if (in.effective && !hasRows(Qplatan3ef))
                    appendPeriod(PeriodKind::Effective);
                for (const SourcePeriod* p : in.otherPayers) {
                    if (!appendPeriod(PeriodKind::OtherPayer))
                        continue;
                    Qplatan3drorg.edit();
                    F(Qplatan3drorg, "tiprcas")->setAsString(p->tiprcas);
                    F(Qplatan3drorg, "brojdogovor")->setAsString(p->brojdogovor);
                    Qplatan3drorg.post();
                }
                if (laterProgress)
                    laterProgress(++done, int(incoming.size()));
            }
        });
    } catch (...) {
        // Nothing was written: the lists show the server's rows again.
        Qplatan1.refresh();
        throw;
    }
    // The source's new lock shows; the new month is current.
    Qplatan1.refresh();
    Qplatan1.locate(QStringLiteral("vrska"), target);
    if (m.calculation && !m.empty)
        NormalnaPlata2(0);
    return Result::Created;
}

} // namespace kovra::payroll
