/*
 * Turns a finished count comparison into a prepared report. A first pass over the rows sums three
 * amounts per item group and overall, and a second writes one print row per item with its group's
 * sums repeated on it, followed by the item's serial rows. The running number red stands in both
 * sources and ties a serial row to its item. Grand totals and title values go in as variables, and
 * prepare() comes last, once sources and variables are set.
 */
#include "goods/inventory/count_print.h"

#include "report/datasource.h"
#include "report/layout.h"
#include "report/report.h"

#include <map>

namespace kovra::goods {

report::PreparedReport countReport(const CountComparison& c, const CountTitle& t)
{
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("goods/frxRkusvis.xml")));
    auto rows = std::make_shared<report::MemorySource>(
        QStringList{"red", "grp", "grupa_opis", "itemno", "opis_item", "em", "ksaldo", "kvlez", "dolguva", "kusok",
                    "ikusok", "visok", "ivisok", "gdolguva", "gikusok", "givisok"});
    auto serials = std::make_shared<report::MemorySource>(QStringList{"red", "sbroj", "kv", "ki", "kkus", "kvis"});
    // Values print as numbers; the totals are summed here, exactly, not by
    // the layout.
    auto num = [](core::Currency v) { return QVariant(v.toDouble()); };
    struct Totals {
        core::Currency dolguva, ikusok, ivisok;
    };
    // Indexing by a group code not met before creates its entry with zero sums, so no separate
    // setup is needed.
    std::map<QString, Totals> groups;
    Totals all;
    for (const CountRow& r : c.rows) {
        // Adds the row to its group and to the grand total: group A with dolguva 10 and 5 and
        // group B with 7 give 15, 7 and 22. Inside this loop t is the accumulator and hides the
        // title parameter.
        for (Totals* t : {&groups[r.grp], &all}) {
            t->dolguva += r.dolguva;
            t->ikusok += r.ikusok;
            t->ivisok += r.ivisok;
        }
    }
    int red = 0;
    // Needs its own pass, because the first row of a group already prints the sums of the whole
    // group.
    for (const CountRow& r : c.rows) {
        ++red;
        const Totals& g = groups[r.grp];
        // Values are matched by position, so their order must follow the column names given to the
        // source above.
        rows->appendRow({red, r.grp, r.grupa_opis, r.itemno, r.opis_item, r.em, num(r.ksaldo), num(r.kvlez),
                         num(r.dolguva), num(r.kusok), num(r.ikusok), num(r.visok), num(r.ivisok), num(g.dolguva),
                         num(g.ikusok), num(g.ivisok)});
        // An item that stands in two rows gets its serials under both, each time with that row's
        // red.
        for (const CountSerial& s : c.serials)
            if (s.itemno == r.itemno)
                serials->appendRow({red, s.sbroj, s.kv, s.ki, s.kkus(), s.kvis()});
    }
    rep.bind(QStringLiteral("kusvis"), rows);
    rep.bind(QStringLiteral("sb"), serials);
    rep.setVariable(QStringLiteral("mag"), t.mag);
    rep.setVariable(QStringLiteral("mag_opis"), t.mag_opis);
    rep.setVariable(QStringLiteral("data"), t.data);
    rep.setVariable(QStringLiteral("klient"), t.klient);
    rep.setVariable(QStringLiteral("godina"), t.godina);
    rep.setVariable(QStringLiteral("mesto"), t.mesto);
    rep.setVariable(QStringLiteral("oznaka1"), t.oznaka1);
    rep.setVariable(QStringLiteral("oznaka2"), t.oznaka2);
    rep.setVariable(QStringLiteral("tdolguva"), num(all.dolguva));
    rep.setVariable(QStringLiteral("tikusok"), num(all.ikusok));
    rep.setVariable(QStringLiteral("tivisok"), num(all.ivisok));
    return rep.prepare();
}

} // namespace kovra::goods
