/*
 * Numbers, inserts and deletes an employee's rows in pl_obrazec2 on the caller's connection. Both
 * writers run the same guard before touching the table, and appendHrRow claims its number only
 * after that. No transaction is started or committed here, so the caller must hold one from the
 * claim through the insert.
 */
#include "payroll/hr_rows.h"

#include "data/numbers.h"
#include "data/sql.h"

namespace kovra::payroll {

data::WriteRule hrRowRule(const data::Session& session)
{
    return data::WriteRule(session, data::Right("f07").orAll({"f03"}), data::WriteScope::Any);
}

int nextHrNumber(data::Connection& c, int knig, int client, int sifra, int godina, const QString& kind)
{
    // The key holds the same five values as the where clause, for example
    // "pl_obrazec2:1#20#7#2024:A". The two must change together, or writers of one series could
    // lock different rows.
    return int(data::claimNumber(
        c, QStringLiteral("pl_obrazec2:%1#%2#%3#%4:").arg(knig).arg(client).arg(sifra).arg(godina) + kind,
        data::Sql("select max(nobr) from pl_obrazec2 where (knig=?) and (client=?) and (sifra=?) and (kod_doks=?)"
                  " and (godina=?)",
                  {knig, client, sifra, kind, godina})));
}

int appendHrRow(data::Connection& c, const data::Session& session, const HrRow& row, const QDate& today)
{
    data::guardWrite(c, hrRowRule(session));
    const int nobr = nextHrNumber(c, session.knig, session.client, row.sifra, row.godina, row.kind);
    // A date that is not set is stored as null.
    auto date = [](const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); };
    c.exec(data::Sql("insert into pl_obrazec2 (knig,client,godina,sifra,kod_doks,nobr,data_dok,data1,data2,data3,denovi)"
                     " values (?,?,?,?,?,?,?,?,?,?,?)",
                     {session.knig, session.client, row.godina, row.sifra, row.kind, nobr, today, date(row.data1),
                      date(row.data2), date(row.data3), row.denovi}));
    return int(c.lastInsertId());
}

// All rows with this start date go, whatever their number. Rows whose data1 is null never match
// the comparison.
int deleteHrRows(data::Connection& c, const data::Session& session, int sifra, int godina, const QString& kind,
                 const QDate& data1)
{
    data::guardWrite(c, hrRowRule(session));
    return int(c.exec(data::Sql("delete from pl_obrazec2 where (knig=?) and (client=?) and (sifra=?) and (godina=?)"
                                " and (kod_doks=?) and (data1=?)",
                                {session.knig, session.client, sifra, godina, kind, data1})));
}

} // namespace kovra::payroll
