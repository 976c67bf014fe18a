/*
 * Builds two list reports on the lines of one dok1/dok2 document: lines grouped by supplier, and
 * lines with their three deliveries. Both take the same path: a builder lays out the columns, a
 * query fills an in-memory row source, the source is bound under the name given to the builder,
 * and the title variable is set last. Rows carry their values by position, so the source's field
 * names and the values of each appended row must keep the same order.
 */
#include "production/supplyprints.h"

#include "core/formats.h"
#include "data/sql.h"
#include "report/datasource.h"
#include "report/list_builder.h"

namespace kovra::production {

using data::Sql;
using report::ListReportBuilder;

namespace {

// A delivery without a date prints as an empty cell: a null value converts to an invalid QDate,
// which gives an empty string here.
QString shownDate(const QVariant& v)
{
    const QDate d = v.toDate();
    return d.isValid() ? core::dateText(d) : QString();
}

// Joins the header's broj and plan_broj, so 12 and 345 give "12 / 345"; empty when no header has
// this dokbroj1.
QString planTitle(data::Connection& conn, const QString& dokbroj1)
{
    auto rs = conn.query(Sql("select broj, plan_broj from dok1 where dokbroj1=?", {dokbroj1}));
    return rs.next() ? rs.text(0) + QStringLiteral(" / ") + rs.text(1) : QString();
}

} // namespace

report::Report quickOverviewReport(data::Connection& conn, const data::Session& s, const QString& dokbroj1, bool ordered,
                                   bool withSupplier)
{
    report::Report rep(ListReportBuilder(QStringLiteral("Листа на нарачки за План број"), QStringLiteral("Qgen_por2"))
                           .subtitle(QStringLiteral("[plan]"))
                           .column({QStringLiteral("itemno"), QStringLiteral("Код артикал"), 25})
                           .column({QStringLiteral("opis"), QStringLiteral("Име на артиклот"), 60})
                           .column({QStringLiteral("kol0"), QStringLiteral("Потребно"), 22, QStringLiteral("#,##0.00")})
                           .column({QStringLiteral("kol_por"), QStringLiteral("За порачка"), 22, QStringLiteral("#,##0.00")})
                           .column({QStringLiteral("cena01"), QStringLiteral("Цена"), 22, QStringLiteral("#,##0.00")})
                           .column({QStringLiteral("vkupno"), QStringLiteral("Вкупно"), 26, QStringLiteral("#,##0.00"), true})
                           .groupBy(QStringLiteral("dobavuvac"), QStringLiteral("Добавувач: [Qgen_por2.\"dobavuvac\"]"))
                           .build());
    auto rows = std::make_shared<report::MemorySource>(
        QStringList{"dobavuvac", "itemno", "opis", "kol0", "kol_por", "cena01", "vkupno"});
    // The four filters of the two boxes, fixed texts.
    const char* filter = ordered ? (withSupplier ? "(l.kol_por>0) and (l.nb2>0)" : "(l.kol_por>0) and (l.nb2=0)")
                                 : (withSupplier ? "(l.kol_por=0) and (l.nb2>0)" : "(l.kol_por=0) and (l.nb2=0)");
    // Both joins are left joins, so a line with no matching firmi or parts row still prints. The
    // sort starts with nb2 to keep the lines of one supplier together for the grouping. The first
    // parameter belongs to the join, the second to the where clause; the appended filter takes
    // none.
    auto rs = conn.query(Sql(QByteArray("select l.nb2, f.fir_ime, f.contact, f.fir_tel1, l.itemno, l.opis, l.kol0,"
                                        " l.kol_por, l.cena01, p.opis_item from dok2 l left join firmi f on (f.kn_fgr=?) and"
                                        " (f.firma=l.nb2) left join parts p on (p.citemno=l.citemno)"
                                        " where (l.dokbroj1=?) and ")
                                 + filter + " order by l.nb2, l.itemno, l.iddok2",
                             {s.kn_fgr(), dokbroj1}));
    while (rs.next()) {
        // The group heading is number, space and name, then contact and phone, each set off by two
        // spaces and left out when blank. It is also the group key, so rows of one supplier must
        // build the same text.
        QString supplier = rs.text(0) + u' ' + rs.text(1);
        for (int i : {2, 3})
            if (!rs.text(i).trimmed().isEmpty())
                supplier += QStringLiteral("  ") + rs.text(i).trimmed();
        // The line's own description, else the item's name.
        const QString name = rs.text(5).trimmed().isEmpty() ? rs.text(9) : rs.text(5);
        // The line total is multiplied as amounts and only then turned into a double: 10 to order
        // at 2.50 gives 25.00.
        rows->appendRow({supplier, rs.text(4), name, rs.amount(6).toDouble(), rs.amount(7).toDouble(),
                         rs.amount(8).toDouble(), (rs.amount(7) * rs.amount(8)).toDouble()});
    }
    rep.bind(QStringLiteral("Qgen_por2"), rows);
    rep.setVariable(QStringLiteral("plan"), planTitle(conn, dokbroj1));
    return rep;
}

report::Report deliveryScheduleReport(data::Connection& conn, const data::Session& s, const QString& dokbroj1)
{
    report::Report rep(ListReportBuilder(QStringLiteral("Распоред на испораки"), QStringLiteral("Isporaki"))
                           .subtitle(QStringLiteral("[plan]"))
                           .column({QStringLiteral("itemno"), QStringLiteral("Код артикал"), 22})
                           .column({QStringLiteral("opis"), QStringLiteral("Име на артиклот"), 50})
                           .column({QStringLiteral("kol_por"), QStringLiteral("За порачка"), 20, QStringLiteral("#,##0.00"), true})
                           .column({QStringLiteral("data_p1"), QStringLiteral("Испорака 1"), 18})
                           .column({QStringLiteral("kol_p1"), QStringLiteral("Кол. 1"), 18, QStringLiteral("#,##0.00"), true})
                           .column({QStringLiteral("data_p2"), QStringLiteral("Испорака 2"), 18})
                           .column({QStringLiteral("kol_p2"), QStringLiteral("Кол. 2"), 18, QStringLiteral("#,##0.00"), true})
                           .column({QStringLiteral("data_p3"), QStringLiteral("Испорака 3"), 18})
                           .column({QStringLiteral("kol_p3"), QStringLiteral("Кол. 3"), 18, QStringLiteral("#,##0.00"), true})
                           .landscape()
                           .build());
    auto rows = std::make_shared<report::MemorySource>(QStringList{"itemno", "opis", "kol_por", "data_p1", "kol_p1",
                                                                   "data_p2", "kol_p2", "data_p3", "kol_p3"});
    // The join to the header limits the print to the session's kcg: a document of another kcg
    // yields no rows. Ordering by iddok2 fixes the sequence of the lines.
    auto rs = conn.query(Sql("select l.itemno, l.opis, l.kol_por, l.data_p1, l.kol_p1, l.data_p2, l.kol_p2, l.data_p3,"
                             " l.kol_p3 from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
                             " where (l.dokbroj1=?) and (h.kcg=?) order by l.iddok2",
                             {dokbroj1, s.kcg()}));
    // Dates go in as ready text while quantities stay numbers, matching the columns, where only
    // the quantities have a number format.
    while (rs.next())
        rows->appendRow({rs.text(0), rs.text(1), rs.amount(2).toDouble(), shownDate(rs.value(3)), rs.amount(4).toDouble(),
                         shownDate(rs.value(5)), rs.amount(6).toDouble(), shownDate(rs.value(7)), rs.amount(8).toDouble()});
    rep.bind(QStringLiteral("Isporaki"), rows);
    rep.setVariable(QStringLiteral("plan"), planTitle(conn, dokbroj1));
    return rep;
}

} // namespace kovra::production
