/*
 * Builds the printed annual-leave list from two queries and a fixed layout. The leave parts are
 * first read into a map by employee code, then added to the yearly balance rows as one text
 * column. The report step fills a one-row header, binds it as "Glava" and the rows as
 * "Qpl_odmor1", and prepares the result.
 */
#include "hr_assets/leavelist.h"

#include "data/sql.h"
#include "report/report.h"

#include <QHash>

namespace kovra::hr_assets {

std::shared_ptr<report::MemorySource> leaveListRows(data::Connection& conn, const data::Session& session)
{
    QHash<int, QStringList> parts;
    {
        // The block ends this result set's life before the second query starts on the same
        // connection. Ordering by nobr fixes the order of an employee's parts in the joined text.
        auto rs = conn.query(data::Sql("select sifra, data1, denovi from pl_obrazec2 where (knig=?) and (client=?)"
                                       " and (godina=?) and (kod_doks=?) order by sifra, nobr",
                                       {session.knig, session.client, session.godina, kLeaveKind}));
        while (rs.next()) {
            // An invalid start date gives an empty date text, so a part of 5 days then reads "
            // (5)".
            const QDate start = rs.value(1).toDate();
            parts[rs.value(0).toInt()] << QStringLiteral("%1 (%2)")
                                               .arg(start.isValid() ? start.toString(QStringLiteral("dd.MM.yyyy"))
                                                                    : QString(),
                                                    rs.value(2).toString());
        }
    }
    auto rows = std::make_shared<report::MemorySource>(
        QStringList{"sifra", "ime", "prezime", "edin", "den0", "den1", "den2", "den3", "den4", "vkup_odmor",
                    "isk_odmor", "ost", "delovi"});
    // The left join keeps a balance row whose employee is not in pl_rab; its names then come out
    // empty.
    auto rs = conn.query(data::Sql(
        "select o.sifra, coalesce(r.ime,''), coalesce(r.prezime,''), o.edin, o.den0, o.den1, o.den2, o.den3, o.den4,"
        " o.vkup_odmor, o.isk_odmor, o.vkup_odmor-o.isk_odmor"
        " from pl_obrazec1 o left join pl_rab r on (r.knig=o.knig) and (r.client=o.client) and (r.sifra=o.sifra)"
        " where (o.knig=?) and (o.client=?) and (o.godina=?) order by o.edin, o.sifra",
        {session.knig, session.client, session.godina}));
    while (rs.next()) {
        QVariantList row;
        // The bound is the number of selected columns, which fill the named columns by position.
        for (int c = 0; c < 12; ++c)
            row << rs.value(c);
        // An employee without parts gets an empty text.
        row << parts.value(rs.value(0).toInt()).join(QStringLiteral(", "));
        rows->appendRow(row);
    }
    return rows;
}

report::PreparedReport prepareLeaveList(data::Connection& conn, const data::Session& session,
                                        const LeaveCriteria& criteria)
{
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("hr_assets/frxRQpl_odmor1.xml")));
    auto head = std::make_shared<report::ScratchRow>();
    head->set(QStringLiteral("klient"), session.clientName);
    head->set(QStringLiteral("mesto"),
              conn.scalar(data::Sql("select cl_mesto from clients where (knig=?) and (client=?)",
                                    {session.knig, session.client}))
                  .toString());
    head->set(QStringLiteral("godina"), session.godina);
    // Limits of 5, 10 and 20 give the titles "1-5", "<=10", "<=20" and ">20"; k3 and k4 share the
    // third limit.
    head->set(QStringLiteral("k1"), QStringLiteral("1-%1").arg(criteria.krit[0]));
    head->set(QStringLiteral("k2"), QStringLiteral("<=%1").arg(criteria.krit[1]));
    head->set(QStringLiteral("k3"), QStringLiteral("<=%1").arg(criteria.krit[2]));
    head->set(QStringLiteral("k4"), QStringLiteral(">%1").arg(criteria.krit[2]));
    rep.bind(QStringLiteral("Glava"), head);
    rep.bind(QStringLiteral("Qpl_odmor1"), leaveListRows(conn, session));
    return rep.prepare();
}

} // namespace kovra::hr_assets
