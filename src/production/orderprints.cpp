/*
 * Builds the printable reports of work orders and shows them in the preview. A report function
 * loads its layout, copies query results into in-memory sources, binds these under dataset names
 * and returns the report; showReport then takes the finished report to the preview window. The two
 * main-order reports share one condition and one material summary, so they cover the same orders.
 * Cells are matched to columns by position, so a source's column list, its select and its
 * appendRow have to be changed together.
 */
#include "production/orderprints.h"

#include "books/clientrow.h"
#include "sales/invoiceprint.h"
#include "core/formats.h"
#include "data/sql.h"
#include "ledger/reports/reps.h"
#include "production/rules.h"
#include "report/datasource.h"
#include "report/layout.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace kovra::production {

using data::Sql;

namespace {

// Report cells take doubles. Sums, divisions and comparisons are done in Currency beforehand, so
// the conversion affects the printed value alone.
double number(Currency c) { return c.toDouble(); }

// A null or invalid date gives an empty text, so an order without, say, a delivery date prints a
// blank.
QString dateOf(const QVariant& v)
{
    const QDateTime d = v.toDateTime();
    return d.isValid() ? core::shortDateText(d.date()) : QString();
}

// Callers pass the bare name: "frxRrn_nalog" is loaded from production/frxRrn_nalog.xml under the
// layout path.
report::Report layout(const QString& name)
{
    return report::Report::fromFile(report::Layout::filePath(QStringLiteral("production/") + name + QStringLiteral(".xml")));
}

} // namespace

// Prints one row per material line with its coverage, and works out on the way how many products
// the printed materials allow. It uses the stored figures, so they are as recent as the order's
// last refresh.
report::Report coverageReport(data::Connection& conn, const data::Session& s, const QString& corderno,
                              bool missingOnly)
{
    report::Report rep = layout(QStringLiteral("frxRrn_nalogmat"));
    QString heading, product;
    Currency plankol;
    {
        auto rs = conn.query(Sql("select n.orderno, n.itemno, p.opis_item, n.plankol from rn_nalog n"
                                 " left join parts p on (p.citemno=n.citemno) where (n.corderno=?)",
                                 {corderno}));
        // For an unknown order the heading stays empty and the planned quantity zero, and the
        // report is still built. The left join keeps an order whose product has no parts row.
        if (rs.next()) {
            heading = rs.text(0);
            product = rs.text(1) + u' ' + rs.text(2);
            plankol = rs.amount(3);
        }
    }
    auto rows = std::make_shared<report::MemorySource>(
        QStringList{"iso", "itemno2", "opis_item", "opis", "kol", "kol1", "rezerva", "rezerv", "trebuvano", "zaliha",
                    "poracano", "nedostasuva", "zagotovi", "note"});
    // Optional, so that the first line sets the minimum; starting from 0 would hold the result at
    // 0 whatever the lines say.
    std::optional<qint64> least;
    auto rs = conn.query(Sql("select iso, itemno2, opis_item, opis, kol, kol1, rezerva, rezerv, trebuvano, zaliha,"
                             " poracano, note from rn_sostav where (corderno=?) order by red, idrn_sostav",
                             {corderno}));
    while (rs.next()) {
        const Currency kol = rs.amount(4), zaliha = rs.amount(9), trebuvano = rs.amount(8);
        // The short list keeps lines whose need exceeds the stock: a need of 10 with 10 in stock
        // is left out, 10.5 is printed.
        if (missingOnly && !(kol > zaliha))
            continue;
        const qint64 covers = productsCovered(rs.amount(5), rs.amount(6), zaliha, trebuvano, plankol);
        // The scarcest material sets the limit: lines covering 40, 25 and 60 products give 25.
        // Lines filtered out above do not take part.
        least = least ? std::min(*least, covers) : covers;
        // Columns 6 and 7 differ by one letter: rezerva belongs to the norm and goes into the
        // coverage calculation, while rezerv is the quantity reserved by documents.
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
    // With no printed lines there is no minimum, and the variable is 0.
    rep.setVariable(QStringLiteral("mozeproizv"), least.value_or(0));
    return rep;
}

namespace {

// The value block of one order or of a main order's orders, in denars and
// euro: material, labour, other costs, markup, cost, agreed and difference.
std::shared_ptr<report::MemorySource> valueRows(const OrderValues& v)
{
    auto rows = std::make_shared<report::MemorySource>(QStringList{"opis", "denari", "eur"});
    // The cost and the difference come from OrderValues' own methods, so the block shows the same
    // results as the order list, which calls them too.
    const std::pair<const char*, qint64> lines[] = {
        {"Вредност на материјал", v.vr_materijal}, {"Сопствени ресурси", v.vr_raka},
        {"Други трошоци", v.vr_trosok},           {"Пресм. резерва", v.vr_plus},
        {"Вредност на чинење", v.vkupno()},        {"Договорена вредност", v.ponudeno},
        {"Позитивна разлика", v.razlika()}};
    // The amounts are whole denars, turned into Currency for the euro conversion. The captions are
    // plain char literals and need fromUtf8 to keep their Cyrillic letters.
    for (const auto& [caption, denars] : lines)
        rows->appendRow({QString::fromUtf8(caption), double(denars), number(inEuro(Currency::fromUnits(denars)))});
    return rows;
}

} // namespace

// Prints the needs of a plan's orders by material. It goes over them in passes: read the lines,
// total them per material, look up the stock per material, then write the rows, because a row
// shows the total over orders that come after it.
report::Report planCoverageReport(data::Connection& conn, const data::Session& s, const QString& rn_vid,
                                  int plan_broj, bool missingOnly)
{
    report::Report rep = layout(QStringLiteral("frxRrn_mat2"));
    auto rows = std::make_shared<report::MemorySource>(
        QStringList{"itemno2", "opis_item", "em", "vkupno", "zaliha", "orderno", "proizvod", "plankol", "kol1", "kol",
                    "trebuvano", "zagotovi", "nedostasuva"});
    // One material line with its order's data. Here zaliha is the stock stored in the line, not
    // the stock total looked up later.
    struct Need {
        QString itemno2, opis, em, orderno, proizvod;
        Currency plankol, kol1, rezerva, kol, trebuvano, zaliha;
    };
    QList<Need> needs;
    {
        // Lines without a need are left out by the query. concat_ws skips nulls, so a product
        // without a parts row prints as its number alone.
        auto rs = conn.query(Sql("select l.itemno2, l.opis_item, l.em, n.orderno, concat_ws(' ', n.itemno, p.opis_item),"
                                 " n.plankol, l.kol1, l.rezerva, l.kol, l.trebuvano, l.zaliha"
                                 " from rn_sostav l join rn_nalog n on (n.corderno=l.corderno)"
                                 " left join parts p on (p.citemno=n.citemno)"
                                 " where (n.knig=?) and (n.client=?) and (n.godina=?) and (n.rn_vid=?)"
                                 " and (n.plan_broj=?) and (l.kol>0) order by l.itemno2, n.norderno",
                                 {s.knig, s.client, s.godina, rn_vid, plan_broj}));
        while (rs.next())
            needs.append({rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.amount(5), rs.amount(6),
                          rs.amount(7), rs.amount(8), rs.amount(9), rs.amount(10)});
    }
    QHash<QString, Currency> totals;
    // Two orders needing 30 and 50 of a material both show 80 as vkupno.
    for (const Need& n : needs)
        totals[n.itemno2] += n.kol;
    // An empty optional means no stock record at all, which the filter below treats differently
    // from a recorded stock of 0.
    QHash<QString, std::optional<Currency>> stock;
    // Going through the totals and not the needs gives one stock query per material, however many
    // orders use it. The sum covers the warehouses of the year together.
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        auto rs = conn.query(Sql("select sum(kolicina) from zaliha where (knig=?) and (client=?) and (godina=?)"
                                 " and (itemno=?)",
                                 {s.knig, s.client, s.godina, it.key()}));
        // A sum without matching rows still returns a row, holding null, so the null check and not
        // next() tells that there is no stock record.
        if (rs.next() && !rs.value(0).isNull())
            stock.insert(it.key(), rs.amount(0));
        else
            stock.insert(it.key(), std::nullopt);
    }
    for (const Need& n : needs) {
        const std::optional<Currency> held = stock.value(n.itemno2);
        // Compares the plan's whole need with the stock: needs of 30 and 50 against a stock of 70
        // keep both rows, though either alone would fit; a stock of 80 drops both. A material
        // without a stock record is kept.
        if (missingOnly && held && !(totals.value(n.itemno2) > *held))
            continue;
        // The stock column shows the total held, or 0 without a record, while the coverage and
        // shortage cells use the line's own stock and so refer to its warehouse.
        rows->appendRow({n.itemno2, n.opis, n.em, number(totals.value(n.itemno2)), number(held.value_or(Currency())),
                         n.orderno, n.proizvod, number(n.plankol), number(n.kol1), number(n.kol), number(n.trebuvano),
                         productsCovered(n.kol1, n.rezerva, n.zaliha, n.trebuvano, n.plankol),
                         number(missing(n.kol, n.trebuvano, n.zaliha))});
    }
    rep.bind(QStringLiteral("Qrn_mat2"), rows);
    rep.setVariable(QStringLiteral("klient"), s.clientName);
    rep.setVariable(QStringLiteral("godina"), s.godina);
    rep.setVariable(QStringLiteral("plan"), plan_broj);
    return rep;
}

// Prints one order as a header row and a value block. For an unknown order the header source has
// no row.
report::Report orderReport(data::Connection& conn, const data::Session& s, const QString& corderno)
{
    report::Report rep = layout(QStringLiteral("frxRrn_nalog"));
    auto head = std::make_shared<report::MemorySource>(
        QStringList{"vid", "orderno", "proizvod", "kupuvac", "objekt", "start", "kraj", "isp", "opis1", "opis2"});
    OrderValues v;
    // The left joins keep the order when product, buyer or kind has no record. A kind without a
    // description prints its code, through the coalesce.
    auto rs = conn.query(Sql("select coalesce(k.opis_vid, n.rn_vid), n.orderno, concat_ws(' ', n.itemno, n.verz,"
                             " p.opis_item), f.fir_ime, n.objekt, n.data_start, n.data_kraj, n.data_isp, n.opis1,"
                             " n.opis2, n.vr_materijal, n.vr_raka, n.vr_trosok, n.vr_plus, n.ponudeno"
                             " from rn_nalog n left join parts p on (p.citemno=n.citemno)"
                             " left join firmi f on (f.cfirma=n.cfirma)"
                             " left join rn_vidovi k on (k.knig=n.knig) and (k.client=n.client) and (k.rn_vid=n.rn_vid)"
                             " where (n.corderno=?)",
                             {corderno}));
    if (rs.next()) {
        head->appendRow({rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), dateOf(rs.value(5)),
                         dateOf(rs.value(6)), dateOf(rs.value(7)), rs.text(8), rs.text(9)});
        // Filled by position: material, labour, other costs, markup, agreed value. They are read
        // the same way from the result, so a swapped pair would compile and print under the wrong
        // captions.
        v = {rs.value(10).toLongLong(), rs.value(11).toLongLong(), rs.value(12).toLongLong(),
             rs.value(13).toLongLong(), rs.value(14).toLongLong()};
    }
    rep.bind(QStringLiteral("Qrn_nalog"), head);
    rep.bind(QStringLiteral("Vrednosti"), valueRows(v));
    rep.setVariable(QStringLiteral("klient"), s.clientName);
    rep.setVariable(QStringLiteral("godina"), s.godina);
    return rep;
}

// Prints a service order with its lines and the client's letterhead. Unlike the other order
// reports it sets no variables and takes its client data from a bound row.
report::Report serviceReport(data::Connection& conn, const data::Session& s, const QString& corderno)
{
    report::Report rep = layout(QStringLiteral("frxRrn_servis"));
    auto head = std::make_shared<report::MemorySource>(
        QStringList{"vid", "orderno", "kupuvac", "kontakt", "objekt", "registracija", "sasija", "km", "priem",
                    "izlez", "opis1", "opis2", "vkupno", "operator"});
    {
        // The service form puts general order columns under its own names: porackakup as
        // registracija, opismodel as sasija and plan_broj as km. Its vkupno is the material value.
        // The limit 1 keeps the user subquery to a single value, and without a name the user id is
        // printed.
        auto rs = conn.query(Sql("select coalesce(k.opis_vid, n.rn_vid), n.orderno, f.fir_ime,"
                                 " concat_ws(' ', f.fir_adresa, f.fir_mesto, f.fir_tel1), n.objekt, n.porackakup,"
                                 " n.opismodel, n.plan_broj, n.data_start, n.data_kraj, n.opis1, n.opis2, n.vr_materijal,"
                                 " coalesce((select u.user_ime from users u where (u.knig=n.knig) and (u.user_id=n.user_id)"
                                 " limit 1), n.user_id)"
                                 " from rn_nalog n left join firmi f on (f.cfirma=n.cfirma)"
                                 " left join rn_vidovi k on (k.knig=n.knig) and (k.client=n.client) and (k.rn_vid=n.rn_vid)"
                                 " where (n.corderno=?)",
                                 {corderno}));
        if (rs.next())
            head->appendRow({rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(5), rs.text(6),
                             rs.value(7).toLongLong(), dateOf(rs.value(8)), dateOf(rs.value(9)), rs.text(10), rs.text(11),
                             rs.value(12).toLongLong(), rs.text(13)});
    }
    auto lines = std::make_shared<report::MemorySource>(QStringList{"itemno", "opis", "kol", "cena", "iznos"});
    {
        // The item's description and the line's own text share a cell; trimming removes the space
        // left when the second is empty.
        auto ls = conn.query(Sql("select itemno2, concat_ws(' ', opis_item, opis), kol, cena, iznos from rn_sostav"
                                 " where (corderno=?) order by red, idrn_sostav",
                                 {corderno}));
        while (ls.next())
            lines->appendRow({ls.text(0), ls.text(1).trimmed(), number(ls.amount(2)), number(ls.amount(3)),
                              number(ls.amount(4))});
    }
    const std::shared_ptr<report::ScratchRow> client = books::clientRow(conn, s, books::letterheadFields());
    // A one-row source whose flag ima tells the layout whether the logo picture exists, 1 for yes
    // and 0 for no.
    auto mtemp = std::make_shared<report::MemorySource>(QStringList{"ima"});
    mtemp->appendRow({sales::pictureExists(client->get(QStringLiteral("logo")).toString().trimmed()) ? 1 : 0});
    rep.bind(QStringLiteral("Qrn_nalog"), head);
    rep.bind(QStringLiteral("Qrn_sostav"), lines);
    rep.bind(QStringLiteral("clients"), client);
    rep.bind(QStringLiteral("Mtemp"), mtemp);
    return rep;
}

// Lists the orders of one kind by start date within the session's year, so a period reaching into
// another year brings no orders from it.
report::Report orderListReport(data::Connection& conn, const data::Session& s, const QString& rn_vid,
                               const QDate& from, const QDate& to)
{
    report::Report rep = layout(QStringLiteral("frxRQrn_lista2"));
    auto rows = std::make_shared<report::MemorySource>(
        QStringList{"rb", "orderno", "itemno", "opis_item", "fir_ime", "plankol", "start", "kraj", "isp", "materijal",
                    "raka", "trosok", "plus", "proc_plus", "vkupno", "ponudeno", "razlika", "eur_vkupno", "eur_ponudeno"});
    // The end is exclusive at midnight of the next day. For a period up to 31 March the limit is 1
    // April 00:00, so an order started on 31 March at 15:00 is included; a limit of 31 March 00:00
    // would lose it.
    auto rs = conn.query(Sql("select n.orderno, n.itemno, p.opis_item, f.fir_ime, n.plankol, n.data_start, n.data_kraj,"
                             " n.data_isp, n.vr_materijal, n.vr_raka, n.vr_trosok, n.vr_plus, n.proc_plus, n.ponudeno"
                             " from rn_nalog n left join parts p on (p.citemno=n.citemno)"
                             " left join firmi f on (f.cfirma=n.cfirma)"
                             " where (n.knig=?) and (n.client=?) and (n.godina=?) and (n.rn_vid=?)"
                             " and (n.data_start>=?) and (n.data_start<?) order by n.data_start, n.orderno",
                             {s.knig, s.client, s.godina, rn_vid, QDateTime(from, QTime(0, 0)),
                              QDateTime(to.addDays(1), QTime(0, 0))}));
    int rb = 0;
    while (rs.next()) {
        // Column 12 is the markup percentage and is no part of OrderValues, so the agreed value
        // comes from column 13.
        const OrderValues v{rs.value(8).toLongLong(), rs.value(9).toLongLong(), rs.value(10).toLongLong(),
                            rs.value(11).toLongLong(), rs.value(13).toLongLong()};
        // The row number is raised before use, so the list starts at 1. Cost and difference are
        // calculated per row and not read from the table.
        rows->appendRow({++rb, rs.text(0), rs.text(1), rs.text(2), rs.text(3), number(rs.amount(4)),
                         dateOf(rs.value(5)), dateOf(rs.value(6)), dateOf(rs.value(7)), double(v.vr_materijal),
                         double(v.vr_raka), double(v.vr_trosok), double(v.vr_plus), rs.value(12).toInt(),
                         double(v.vkupno()), double(v.ponudeno), double(v.razlika()),
                         number(inEuro(Currency::fromUnits(v.vkupno()))),
                         number(inEuro(Currency::fromUnits(v.ponudeno)))});
    }
    rep.bind(QStringLiteral("Qrn_lista2"), rows);
    rep.setVariable(QStringLiteral("klient"), s.clientName);
    rep.setVariable(QStringLiteral("godina"), s.godina);
    rep.setVariable(QStringLiteral("vid"),
                    conn.scalar(Sql("select opis_vid from rn_vidovi where (knig=?) and (client=?) and (rn_vid=?)",
                                    {s.knig, s.client, rn_vid}))
                        .toString());
    // Shows the last day as the user gave it, not the exclusive limit used in the query.
    rep.setVariable(QStringLiteral("period"), core::shortDateText(from) + QStringLiteral(" - ") + core::shortDateText(to));
    return rep;
}

namespace {

// The main order's orders, as the condition `scope` on rn_nalog n with its
// values `bound`, and the order's main order.
struct MainOrder {
    // The text expects a query that names rn_nalog n, and its placeholders must match bound in
    // number and order; a query that adds placeholders has to extend the list accordingly.
    QString scope;
    QVariantList bound;
    QString glavni;
};

// Starts from any order of the group and finds the others by kind and main order number within the
// session's year.
MainOrder mainOrderOf(data::Connection& conn, const data::Session& s, const QString& corderno)
{
    QString vid, glavni;
    auto rs = conn.query(Sql("select rn_vid, glavennalog from rn_nalog where (corderno=?)", {corderno}));
    if (rs.next()) {
        vid = rs.text(0);
        glavni = rs.text(1);
    }
    // The last condition matters for an order without a main order: glavni is then empty and would
    // match every such order of the kind. With it the reports come out empty instead.
    return {QStringLiteral("(n.knig=?) and (n.client=?) and (n.godina=?) and (n.rn_vid=?)"
                           " and (n.glavennalog=?) and (n.glavennalog<>'')"),
            {s.knig, s.client, s.godina, vid, glavni}, glavni};
}

// The material lines of the main order's orders summed per material.
std::shared_ptr<report::MemorySource> mainOrderMaterials(data::Connection& conn, const QString& scope,
                                                         const QVariantList& bound)
{
    // Shared by both main-order reports, so their material tables agree.
    auto materials = std::make_shared<report::MemorySource>(
        QStringList{"iso", "itemno2", "opis_item", "kol", "cena", "iznos", "poracano", "trebuvano"});
    // Grouping is by material alone, so min picks one iso and one description where the lines
    // differ; otherwise a material could be split over several rows.
    auto rs = conn.query(Sql("select min(l.iso), l.itemno2, min(l.opis_item), sum(l.kol), sum(l.iznos),"
                             " sum(l.poracano), sum(l.trebuvano) from rn_sostav l"
                             " join rn_nalog n on (n.corderno=l.corderno) where "
                                 + scope.toUtf8() + " group by l.itemno2 order by l.itemno2",
                             bound));
    while (rs.next()) {
        const Currency kol = rs.amount(3), iznos = rs.amount(4);
        // The price is the weighted average: 10 units for 50 and 30 units for 210 give 260 / 40 =
        // 6.5. A total quantity of 0 prints the price 0 and avoids the division.
        materials->appendRow({rs.text(0), rs.text(1), rs.text(2), number(kol),
                              number(kol == Currency() ? Currency() : iznos / kol), number(iznos),
                              number(rs.amount(5)), number(rs.amount(6))});
    }
    return materials;
}

} // namespace

// The material summary alone, without values, orders or labour; mainOrderReport prints the same
// table among the others.
report::Report mainCoverageReport(data::Connection& conn, const data::Session& s, const QString& corderno)
{
    report::Report rep = layout(QStringLiteral("frxRrn_sostavg"));
    const MainOrder m = mainOrderOf(conn, s, corderno);
    rep.bind(QStringLiteral("Qrn_sostavg"), mainOrderMaterials(conn, m.scope, m.bound));
    rep.setVariable(QStringLiteral("klient"), s.clientName);
    rep.setVariable(QStringLiteral("godina"), s.godina);
    rep.setVariable(QStringLiteral("glavni"), m.glavni);
    return rep;
}

// Prints the main order as a whole from four sources: summed values, the list of its orders,
// materials and labour. They use the same scope, so the tables describe the same set of orders.
report::Report mainOrderReport(data::Connection& conn, const data::Session& s, const QString& corderno)
{
    report::Report rep = layout(QStringLiteral("frxRrn_nalgg"));
    const MainOrder m = mainOrderOf(conn, s, corderno);
    // The references point into m, which lives until the end of the function, so m must not be
    // replaced by a temporary's member.
    const QString& scope = m.scope;
    const QVariantList& bound = m.bound;
    const QString& glavni = m.glavni;
    OrderValues v;
    {
        // Sums without a group by return one row even when no order matches. The coalesce turns
        // their nulls into 0, and the result of next() needs no check.
        auto rs = conn.query(Sql("select coalesce(sum(n.vr_materijal),0), coalesce(sum(n.vr_raka),0),"
                                 " coalesce(sum(n.vr_trosok),0), coalesce(sum(n.vr_plus),0),"
                                 " coalesce(sum(n.ponudeno),0) from rn_nalog n where " + scope.toUtf8(),
                                 bound));
        rs.next();
        v = {rs.value(0).toLongLong(), rs.value(1).toLongLong(), rs.value(2).toLongLong(), rs.value(3).toLongLong(),
             rs.value(4).toLongLong()};
    }
    auto orders = std::make_shared<report::MemorySource>(QStringList{"orderno", "podnalog", "proizvod", "plankol"});
    {
        // Sorted by podnalog, so the orders print in the sequence of their numbers within the main
        // order.
        auto rs = conn.query(Sql("select n.orderno, n.podnalog, concat_ws(' ', n.itemno, p.opis_item), n.plankol"
                                 " from rn_nalog n left join parts p on (p.citemno=n.citemno) where "
                                     + scope.toUtf8() + " order by n.podnalog",
                                 bound));
        while (rs.next())
            orders->appendRow({rs.text(0), rs.value(1).toInt(), rs.text(2), number(rs.amount(3))});
    }
    auto materials = mainOrderMaterials(conn, scope, bound);
    auto labour = std::make_shared<report::MemorySource>(QStringList{"kod", "r_opis", "casovi", "cena", "iznos"});
    {
        // casvkup counts per planned piece: 0.5 hours for 50 pieces give 25. The price is the
        // highest among the orders, so where prices differ iznos is not the product of the two
        // printed columns.
        auto rs = conn.query(Sql("select r.kod, min(k.r_opis), sum(n.plankol * r.casvkup), max(r.cena), sum(r.iznos)"
                                 " from rn_raka r join rn_nalog n on (n.corderno=r.corderno)"
                                 " left join rn_kodraka k on (k.kck=r.kck) where "
                                     + scope.toUtf8() + " group by r.kod order by r.kod",
                                 bound));
        while (rs.next())
            labour->appendRow({rs.text(0), rs.text(1), number(rs.amount(2)), number(rs.amount(3)),
                               number(rs.amount(4))});
    }
    rep.bind(QStringLiteral("Vrednosti"), valueRows(v));
    rep.bind(QStringLiteral("Podnalozi"), orders);
    rep.bind(QStringLiteral("Qrn_sostavg"), materials);
    rep.bind(QStringLiteral("Qrn_rakag"), labour);
    rep.setVariable(QStringLiteral("klient"), s.clientName);
    rep.setVariable(QStringLiteral("godina"), s.godina);
    rep.setVariable(QStringLiteral("glavni"), glavni);
    return rep;
}

// Hands a report to the shared report window, which has to exist already because f_reps is used
// without a check.
void showReport(const data::Session& s, report::Report& rep, const QString& name)
{
    ledger::Tf_reps& reps = *ledger::f_reps;
    ledger::ReportTitle title;
    title.klient = s.clientName;
    title.godina = s.godina;
    // The header row is created and posted before prepare, and the preview gets the pages of
    // rep.prepare() last, after title and variables are in place.
    reps.newHeaderRow();
    reps.Mtemp.post();
    reps.prepare(rep, name, title);
    reps.showPreview(rep.prepare(), name);
}

} // namespace kovra::production
