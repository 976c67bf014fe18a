/*
 * Builds the material coverage print of a work order and shows it in the report window.
 * coverageReport reads the order's heading, copies its material lines into a memory source while
 * working out the products covered, then binds the rows and sets the variables of the layout.
 * printCoverage runs it on the main connection and passes the result to the shared report window,
 * which must already exist.
 */
#include "production/coverageprint.h"

#include "data/sql.h"
#include "ledger/reports/reps.h"
#include "production/rules.h"
#include "report/datasource.h"
#include "report/layout.h"

#include <algorithm>
#include <optional>

namespace kovra::production {

using data::Sql;

report::Report coverageReport(data::Connection& conn, const data::Session& s, const QString& corderno,
                              bool missingOnly)
{
    report::Report rep =
        report::Report::fromFile(report::Layout::filePath(QStringLiteral("production/frxRrn_nalogmat.xml")));
    QString heading, product;
    Currency plankol;
    {
        // If the order is not found, the heading and product stay empty and the planned quantity
        // 0; the report is still built.
        auto rs = conn.query(Sql("select n.orderno, n.itemno, p.opis_item, n.plankol from rn_nalog n"
                                 " left join parts p on (p.citemno=n.citemno) where (n.corderno=?)",
                                 {corderno}));
        if (rs.next()) {
            heading = rs.text(0);
            product = rs.text(1) + u' ' + rs.text(2);
            plankol = rs.amount(3);
        }
    }
    // Rows are appended by position, so the values in appendRow must keep the order of these
    // names.
    auto rows = std::make_shared<report::MemorySource>(
        QStringList{"iso", "itemno2", "opis_item", "opis", "kol", "kol1", "rezerva", "rezerv", "trebuvano", "zaliha",
                    "poracano", "nedostasuva", "zagotovi", "note"});
    // Empty until the first printed line, so that a line covering 0 products is not confused with
    // having no lines.
    std::optional<qint64> least;
    auto rs = conn.query(Sql("select iso, itemno2, opis_item, opis, kol, kol1, rezerva, rezerv, trebuvano, zaliha,"
                             " poracano, note from rn_sostav where (corderno=?) order by red, idrn_sostav",
                             {corderno}));
    auto number = [](Currency c) { return c.toDouble(); };
    while (rs.next()) {
        const Currency kol = rs.amount(4), zaliha = rs.amount(9), trebuvano = rs.amount(8);
        // Skipped before the minimum is taken, so lines left off the print have no influence on
        // it. A quantity equal to the stock is not missing.
        if (missingOnly && !(kol > zaliha))
            continue;
        const qint64 covers = productsCovered(rs.amount(5), rs.amount(6), zaliha, trebuvano, plankol);
        // Lines covering 12, 7 and 9 products leave 7: the scarcest material sets the limit.
        least = least ? std::min(*least, covers) : covers;
        rows->appendRow({rs.text(0), rs.text(1), rs.text(2), rs.text(3), number(kol), number(rs.amount(5)),
                         number(rs.amount(6)), number(rs.amount(7)), number(trebuvano), number(zaliha),
                         number(rs.amount(10)), number(missing(kol, trebuvano, zaliha)), covers, rs.text(11)});
    }
    rep.bind(QStringLiteral("Qrn_sostav"), rows);
    rep.setVariable(QStringLiteral("klient"), s.clientName);
    rep.setVariable(QStringLiteral("godina"), s.godina);
    rep.setVariable(QStringLiteral("nalog"), heading);
    rep.setVariable(QStringLiteral("proizvod"), product);
    rep.setVariable(QStringLiteral("plankol"), plankol.toDouble());
    // With no printed line the figure is 0.
    rep.setVariable(QStringLiteral("mozeproizv"), least.value_or(0));
    return rep;
}

void printCoverage(const data::Session& s, const QString& corderno, bool missingOnly)
{
    ledger::Tf_reps& reps = *ledger::f_reps;
    report::Report rep = coverageReport(data::Connection::main(), s, corderno, missingOnly);
    ledger::ReportTitle title;
    title.klient = s.clientName;
    title.godina = s.godina;
    reps.newHeaderRow();
    reps.Mtemp.post();
    reps.prepare(rep, QStringLiteral("frxRrn_nalogmat"), title);
    reps.showPreview(rep.prepare(), QStringLiteral("frxRrn_nalogmat"));
}

} // namespace kovra::production
