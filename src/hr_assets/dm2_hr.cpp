/*
 * Defines the read-only HR queries and fills an in-memory matrix of employees against document
 * kinds. Qkadrovska1 and Qkadrovska4 hang on payroll's current employee, and Qkadrovska3 hangs on
 * the current row of Qkadrovska1. The leave pair stands apart: Qpl_odmor1 takes its parameters
 * from the session in reopenLeave, and Qpl_odmor2 follows its current row. The constructor opens
 * no query itself; the reopen methods do that. fillOverview writes the employee rows first and
 * then places the figures of overviewCounts on them by sifra.
 */
#include "hr_assets/dm2_hr.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "hr_assets/annualleave.h"
#include "payroll/dm2_payroll.h"
#include "shell/dm1shell.h"

namespace kovra::hr_assets {

using data::F;
using data::FieldType;
using data::Query;
using data::Session;

namespace {

const QString DateFormat = QStringLiteral("dd-MM-yyyy");

// The documents' columns every list shows, with the kind's description and
// validity.
const QString DocumentColumns = QStringLiteral(
    "select a.idarhiva, a.knig, a.client, a.sifra, a.kod_doks, a.red, a.arhivskibroj, a.opis, a.data, a.data2,"
    " a.datapriem, a.imedok, a.folderdok, a.izvornoime, coalesce(v.opis_doks,'') opis_doks, coalesce(v.rok,0) rok"
    " from arhiva a left join vid_doks v on (v.knig=a.knig) and (v.kod_doks=a.kod_doks)");

} // namespace

// Validity runs for rok times 365 days, with nothing added for leap days: a document of 1 March
// 2023 with rok 1 counts up to a reference of 29 February 2024, and one with rok 0 counts only if
// its own date is the reference or later. Both ends of the date range are included. The inner join
// drops documents whose kind is not in vid_doks or has rab other than 1.
QList<OverviewCount> overviewCounts(data::Connection& conn, const data::Session& s, const QDate& from, const QDate& to,
                                    const QDate& reference)
{
    QList<OverviewCount> out;
    data::ResultSet rs = conn.query(data::Sql(
        "select a.sifra, substring(a.kod_doks,6,3) kod0, count(*) from arhiva a"
        " join vid_doks v on (v.knig=a.knig) and (v.kod_doks=a.kod_doks) and (v.rab=1) and (v.kod_doks<>'')"
        " where (a.knig=?) and (a.client=?) and (a.sifra>0) and (a.data between ? and ?)"
        " and (date_add(a.data, interval v.rok*365 day) >= ?)"
        " group by a.sifra, kod0 order by a.sifra, kod0",
        {s.knig, s.client, from, to, reference}));
    while (rs.next())
        out.append({rs.value(0).toInt(), rs.text(1), rs.value(2).toInt()});
    return out;
}

Dm2Hr::Dm2Hr(data::Connection& conn, shell::Dm1Shell& shell, payroll::Dm2Payroll& payroll)
    : m_conn(conn), m_shell(shell), m_payroll(payroll)
{
    // Details of the employee: the employee row carries knig, client, sifra.
    Qkadrovska1.setObjectName(QStringLiteral("Qkadrovska1"));
    // knig, client, sifra and kod_doks stay in the select because Qkadrovska3 takes its parameters
    // of the same names from this row. max() yields one description per group without widening the
    // group by.
    Qkadrovska1.setSql(QStringList{
        QStringLiteral("select a.knig, a.client, a.sifra, a.kod_doks, count(*) kolku, max(coalesce(v.opis_doks,'')) opis_doks"),
        QStringLiteral("from arhiva a left join vid_doks v on (v.knig=a.knig) and (v.kod_doks=a.kod_doks)"),
        QStringLiteral("where (a.knig=:knig) and (a.client=:client) and (a.sifra=:sifra)"),
        QStringLiteral("group by a.knig, a.client, a.sifra, a.kod_doks order by a.kod_doks")});
    Qkadrovska1.setReadOnly(true);
    Qkadrovska1.setMasterSource(&payroll.DQpl_rab);

    Qkadrovska3.setObjectName(QStringLiteral("Qkadrovska3"));
    Qkadrovska3.setSql(QStringList{DocumentColumns,
                                   QStringLiteral("where (a.knig=:knig) and (a.client=:client) and (a.sifra=:sifra)"
                                                  " and (a.kod_doks=:kod_doks)"),
                                   QStringLiteral("order by a.data, a.red")});
    Qkadrovska3.setReadOnly(true);
    Qkadrovska3.setMasterSource(&DQkadrovska1);

    Qkadrovska4.setObjectName(QStringLiteral("Qkadrovska4"));
    Qkadrovska4.setSql(QStringList{DocumentColumns,
                                   QStringLiteral("where (a.knig=:knig) and (a.client=:client) and (a.sifra=:sifra)"),
                                   QStringLiteral("order by a.data, a.red")});
    Qkadrovska4.setReadOnly(true);
    Qkadrovska4.setMasterSource(&payroll.DQpl_rab);
    for (Query* q : {&Qkadrovska3, &Qkadrovska4})
        q->addDataField(QStringLiteral("data"), FieldType::Date)->setDisplayFormat(DateFormat);

    Qpl_odmor1.setObjectName(QStringLiteral("Qpl_odmor1"));
    // ost is the leave still left: vkup_odmor 20 and isk_odmor 8 give 12. godinaanex is the year
    // itself from 2022 on and 2014 for earlier ones, so 2023 stays 2023 and 2021 becomes 2014. The
    // left join keeps list rows whose employee is not in pl_rab, with empty names.
    Qpl_odmor1.setSql(QStringList{
        QStringLiteral("select o.*, o.vkup_odmor-o.isk_odmor ost, coalesce(r.ime,'') ime, coalesce(r.prezime,'') prezime,"
                       " if(o.godina>2021, o.godina, 2014) godinaanex"),
        QStringLiteral("from pl_obrazec1 o left join pl_rab r on (r.knig=o.knig) and (r.client=o.client) and (r.sifra=o.sifra)"),
        QStringLiteral("where (o.knig=:knig) and (o.client=:client) and (o.godina=:godina)"),
        QStringLiteral("order by o.edin, o.sifra")});
    Qpl_odmor1.setReadOnly(true);

    Qpl_odmor2.setObjectName(QStringLiteral("Qpl_odmor2"));
    Qpl_odmor2.setSql(QStringList{QStringLiteral("select * from pl_obrazec2"),
                                  QStringLiteral("where (knig=:knig) and (client=:client) and (godina=:godina)"
                                                 " and (sifra=:sifra) and (kod_doks='") + kLeaveKind + QStringLiteral("')"),
                                  QStringLiteral("order by nobr")});
    Qpl_odmor2.setReadOnly(true);
    Qpl_odmor2.setMasterSource(&DQpl_odmor1);
    for (const char* name : {"data1", "data2", "data3"})
        Qpl_odmor2.addDataField(QLatin1String(name), FieldType::Date)->setDisplayFormat(DateFormat);

    Mkadro.setObjectName(QStringLiteral("Mkadro"));
    for (const auto& [name, type, size] : {std::tuple{"sifra", FieldType::Integer, 0}, {"ime", FieldType::String, 20},
                                           {"prezime", FieldType::String, 20}, {"mbroj", FieldType::String, 15},
                                           {"transakciona", FieldType::String, 25}, {"edin", FieldType::String, 3}})
        Mkadro.addFieldDef(QLatin1String(name), type, size);
    // The number is padded to three digits, giving k001 to k040. fillOverview builds the same
    // names, so the two places must change together.
    for (int k = 1; k <= kOverviewKinds; ++k)
        Mkadro.addFieldDef(QStringLiteral("k") + core::nulinapred(k, 3), FieldType::Integer);
    Mkadro.createTable();
}

// The two lists that hang on the employee are opened if need be, while Qkadrovska3 is refreshed
// only when it is already open. It comes last because its kod_doks is read from the row
// Qkadrovska1 stands on after its own refresh.
void Dm2Hr::reopenDocuments()
{
    for (Query* q : {&Qkadrovska1, &Qkadrovska4}) {
        if (q->isActive())
            q->refresh();
        else
            q->open();
    }
    if (Qkadrovska3.isActive())
        Qkadrovska3.refresh();
}

void Dm2Hr::reopenLeave()
{
    const Session s = m_shell.scope();
    // The list has no master, so the session's year reaches it only through this close, set and
    // open. The parts follow its current row and need opening just once.
    Qpl_odmor1.close();
    Qpl_odmor1.setParam(QStringLiteral("knig"), s.knig);
    Qpl_odmor1.setParam(QStringLiteral("client"), s.client);
    Qpl_odmor1.setParam(QStringLiteral("godina"), s.godina);
    Qpl_odmor1.open();
    if (!Qpl_odmor2.isActive())
        Qpl_odmor2.open();
}

void Dm2Hr::fillOverview(const QDate& from, const QDate& to, const QDate& reference,
                         const std::function<void(int)>& progress)
{
    const Session s = m_shell.scope();
    // The filter goes off before the refill, so that the locate calls below search the full set of
    // employees.
    Mkadro.setFiltered(false);
    if (!Mkadro.isActive())
        Mkadro.open();
    Mkadro.emptyTable();
    QHash<int, int> rows;
    {
        // rs goes out of scope with this block, before overviewCounts runs its own query on the
        // same connection.
        data::ResultSet rs = m_conn.query(data::Sql(
            "select sifra, ime, prezime, mbroj, transakciona, edin from pl_rab where (kn_cli=?) and (aktiven=1)"
            " order by sifra",
            {s.kn_cli()}));
        while (rs.next()) {
            const int sifra = rs.value(0).toInt();
            if (progress)
                progress(sifra);
            Mkadro.append();
            F(Mkadro, "sifra")->setAsInteger(sifra);
            // The texts are cut to the sizes the constructor gave these columns.
            F(Mkadro, "ime")->setAsString(rs.text(1).left(20));
            F(Mkadro, "prezime")->setAsString(rs.text(2).left(20));
            F(Mkadro, "mbroj")->setAsString(rs.text(3).left(15));
            F(Mkadro, "transakciona")->setAsString(rs.text(4).left(25));
            F(Mkadro, "edin")->setAsString(rs.text(5).left(3));
            // Every count starts at 0, because overviewCounts returns no row for a kind without
            // documents.
            for (int k = 1; k <= kOverviewKinds; ++k)
                Mkadro.fieldByName(QStringLiteral("k") + core::nulinapred(k, 3))->setAsInteger(0);
            Mkadro.post();
        }
    }
    // A kind outside 001..040 has no column and is left out.
    for (const OverviewCount& c : overviewCounts(m_conn, s, from, to, reference)) {
        // Text such as 007 becomes 7 and lands in k007. Counts of employees who are not active
        // find no row in locate and are skipped too.
        bool ok = false;
        const int k = c.kod0.toInt(&ok);
        if (!ok || k < 1 || k > kOverviewKinds || !Mkadro.locate(QStringLiteral("sifra"), c.sifra))
            continue;
        Mkadro.edit();
        Mkadro.fieldByName(QStringLiteral("k") + core::nulinapred(k, 3))->setAsInteger(c.count);
        Mkadro.post();
    }
    Mkadro.first();
}

} // namespace kovra::hr_assets
