/*
 * Turns the open document (header in Qizlez1, lines in Qizlez2) into the papers that go with its
 * goods, and its serial numbers into a reel workbook. The print methods share one pattern: gather
 * what needs computing, start a fresh Mtemp record, set its fields, post it, then prepare a layout
 * that reads Mtemp beside the document. That order matters, because starting the record empties
 * Mtemp, so two prints can't build their records at the same time. The food and fish papers first
 * copy the lines into plain structs, which the list builders work on without a dataset. The
 * workbook stands apart: it queries the database by document key and doesn't touch Mtemp.
 */
#include "sales/accompanying.h"

#include "core/formats.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/exports/forms.h"
#include "office/workbook.h"
#include "report/dataset_source.h"
#include "report/layout.h"
#include "report/report.h"
#include "sales/invoiceprint.h"
#include "sales/issuelines.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace kovra::sales {

using core::Currency;
using data::F;
using data::text;

namespace {

// Ends each entry in the lists, so one text field holds a whole printed column.
const QString kBreak = QStringLiteral("\r\n");
// A longer description is cut here without any mark.
constexpr int kListText = 36;   // characters of a description in a list
constexpr int kFoodListRows = 9;

// The comparison is exact: another letter case or a trailing space makes the document a domestic
// one.
bool isExport(const QString& dok)
{
    return dok == u"izvoz";
}

// Weight and volume of the marked lines, as the food and fish documents
// print them.
AnimalOriginLists marked(const std::vector<AccompanyingLine>& lines,
                         const std::function<void(AnimalOriginLists&, const AccompanyingLine&)>& add)
{
    // Only lines with zivotinsko equal to 1 count; other values, 0 included, are skipped before
    // the sums.
    AnimalOriginLists out;
    Currency weight, volume;
    for (const AccompanyingLine& l : lines) {
        if (l.zivotinsko != 1)
            continue;
        // Counted before `add` runs, so the callback sees 1 for the first marked line; foodLists
        // relies on this.
        ++out.count;
        weight += l.t3;
        volume += l.m3;
        add(out, l);
    }
    // Set even when no line is marked, so the totals then read as zero quantities rather than an
    // empty text.
    out.opis5 = quantityText(weight) + QStringLiteral(" kg,    ") + quantityText(volume) + QStringLiteral(" dm3 ");
    return out;
}

} // namespace

// Copies the rows into structs, so the list builders need no dataset. A closed dataset gives an
// empty vector, and the paper then prints with empty lists.
std::vector<AccompanyingLine> accompanyingLines(data::Dataset& lines)
{
    std::vector<AccompanyingLine> out;
    if (!lines.isActive())
        return out;
    // Reads through `lines` itself, not through the callback's argument, so each value comes from
    // the row eachRow currently stands on.
    auto f = [&lines](const char* name) { return lines.fieldByName(QLatin1String(name)); };
    data::eachRow(lines, [&](data::Dataset&) {
        // Filled by position: the order here must match the order of the fields in
        // AccompanyingLine. Several neighbours are Currency, so a swap would still compile.
        out.push_back({f("itemno")->asString(), f("opis2")->asString(), f("zivotinsko")->asInteger(),
                       f("kol0")->asCurrency(), f("cena02")->asCurrency(), f("iznos02")->asCurrency(),
                       f("t3")->asCurrency(), f("m3")->asCurrency()});
    });
    return out;
}

AnimalOriginLists foodLists(const std::vector<AccompanyingLine>& lines)
{
    return marked(lines, [](AnimalOriginLists& out, const AccompanyingLine& l) {
        const int list = std::min((out.count - 1) / kFoodListRows, 2);
        out.lists[list] += l.opis2.left(kListText) + kBreak;
    });
}

// Builds four parallel columns: description, quantity, price and amount. Each marked line adds
// exactly one break to each list, so row n of all four belongs to the same line; skipping an empty
// value would shift the rows below it.
AnimalOriginLists fishLists(const std::vector<AccompanyingLine>& lines)
{
    return marked(lines, [](AnimalOriginLists& out, const AccompanyingLine& l) {
        out.lists[0] += l.opis2.left(kListText) + kBreak;
        out.lists[1] += quantityText(l.kol0) + kBreak;
        out.lists[2] += core::formatFloat(QStringLiteral("#,##0.00"), l.cena02) + kBreak;
        out.lists[3] += core::formatFloat(QStringLiteral("#,##0.00"), l.iznos02) + kBreak;
    });
}

// Name, tax number and address of one party. A `firma` of 0 or less means the session's own
// client, looked up in clients; a positive one is looked up in firmi. Both queries return their
// columns in the same order, which the reads by index below depend on. When no row is found, the
// block stays empty.
PartyBlock partyBlock(data::Connection& conn, const data::Session& session, int firma)
{
    const data::Sql statement =
        firma <= 0 ? data::Sql("select cl_ime, cl_edb, cl_adresa, cl_mesto from clients where (knig=?) and (client=?)",
                               {session.knig, session.client})
                   : data::Sql("select fir_ime, fir_edb, fir_adresa, fir_mesto from firmi where cfirma=?",
                               {session.cfirma(firma)});
    PartyBlock b;
    data::ResultSet rs = conn.query(statement);
    if (rs.next()) {
        b.name = rs.text(0);
        b.edb = rs.text(1);
        b.address = rs.text(2) + QStringLiteral(", ") + rs.text(3);
    }
    return b;
}

QString dispatchNoteLayout(const QString& dok)
{
    return isExport(dok) ? QStringLiteral("frxRQizlez3i") : QStringLiteral("frxRQizlez3");
}

QString dispatchOnInvoiceLayout(const QString& dok)
{
    return isExport(dok) ? QStringLiteral("frxRinvoice") : QStringLiteral("frxRFaktura1");
}

// ---------------------------------------------------------------- prints

AccompanyingPrints::AccompanyingPrints(goods::Dm1Goods& goods, data::Session session, data::MemTable& mtemp)
    : m_goods(goods), m_session(std::move(session)), m_mtemp(mtemp)
{
}

int AccompanyingPrints::kasa2() const
{
    return F(m_goods.Qizlez1, "kasa2")->asInteger();
}

// Leaves Mtemp with a single record still being edited. Callers set their fields after this and
// must post before laying out.
void AccompanyingPrints::newRecord()
{
    m_mtemp.emptyTable();
    m_mtemp.append();
}

// Writes to Mtemp's current record, so it belongs between newRecord and post.
void AccompanyingPrints::set(const char* field, const QVariant& value)
{
    m_mtemp.fieldByName(QLatin1String(field))->setValue(value);
}

// Prepares reports/-style layout `layout` from the sales folder over the header, the lines and
// Mtemp. The names bound here are those the layout files refer to, so renaming one means changing
// the layouts too. Mtemp must already be posted.
AccompanyingPrints::Print AccompanyingPrints::layOut(const QString& layout)
{
    data::Connection& conn = m_goods.connection();
    const data::Query& h = m_goods.Qizlez1;
    report::Report rep =
        report::Report::fromFile(report::Layout::filePath(QStringLiteral("sales/") + layout + QStringLiteral(".xml")));
    report::bindDataset(rep, QStringLiteral("izlez1"), h);
    report::bindDataset(rep, QStringLiteral("izlez2"), m_goods.Qizlez2);
    report::bindDataset(rep, QStringLiteral("Mtemp"), m_mtemp);
    const InvoiceClient client = invoiceClient(conn, m_session);
    rep.bind(QStringLiteral("clients"), client.row);
    // The buyer comes from the header's cfirma, read at print time, so Qizlez1 must stand on the
    // document being printed.
    rep.bind(QStringLiteral("firmi"), invoiceBuyer(conn, text(h, "cfirma")));
    rep.setVariable(QStringLiteral("logo3"), client.s("logo3").trimmed());
    rep.setVariable(QStringLiteral("logo2"), client.s("logo2").trimmed());
    return {layout, rep.prepare()};
}

AccompanyingPrints::Print AccompanyingPrints::dispatchNote(bool buyer, bool prices)
{
    newRecord();
    set("rabat1", buyer ? 1 : 0);
    set("rabat2", prices ? 1 : 0);
    m_mtemp.post();
    return layOut(dispatchNoteLayout(text(m_goods.Qizlez1, "dok")));
}

// Prints the dispatch note on the invoice's layout, so it fills the fields that layout expects and
// hands over to layOutInvoice instead of layOut. `izn20` is the reverse of `prices`: 0 when prices
// are asked for, 1 when not.
AccompanyingPrints::Print AccompanyingPrints::dispatchNoteOnInvoice(bool prices)
{
    data::Connection& conn = m_goods.connection();
    const data::Query& h = m_goods.Qizlez1;
    // An export document switches several things together: the logo checked, the signatory's
    // language, the CONSIGNMENT title and, through dispatchOnInvoiceLayout, the layout itself.
    const bool english = isExport(text(h, "dok"));
    const InvoiceClient client = invoiceClient(conn, m_session);
    // One document: its lines' discounts and the header's reverse charge.
    const InvoiceDiscounts discounts = invoiceDiscounts(conn, {text(h, "dokbroj1")});

    newRecord();
    set("ima", pictureExists(english ? client.s("logo2") : client.s("logo")) ? 1 : 0);
    set("ima2", stamp && pictureExists(client.s("logo3")) ? 1 : 0);
    set("rabat1", discounts.rabat1);
    set("rabat2", discounts.rabat2);
    set("rabat3", discounts.rabat3);
    set("isp", 1);
    set("odjava", 0);
    set("izn20", prices ? 0 : 1);
    set("opis5", vatLawText(F(h, "fl2")->asInteger(), F(h, "fl3")->asInteger(), F(h, "fl6")->asInteger(),
                            text(h, "poclen"), F(h, "prenddv")->asCurrency()));
    set("ovlastenolice", invoiceSignatory(conn, m_session, client, english, true, text(h, "ovl").trimmed().toInt()));
    if (english)
        set("opis12", QStringLiteral("CONSIGNMENT"));
    m_mtemp.post();
    const QString layout = dispatchOnInvoiceLayout(text(h, "dok"));
    return {layout, layOutInvoice(m_goods, m_mtemp, client, layout, false)};
}

AccompanyingPrints::Print AccompanyingPrints::loadingList()
{
    // Only opis11 and opis1 of the collector's record are used here; waste() prints the fuller
    // set.
    goods::WasteRecord carrier;
    goods::wasteCollector(carrier, m_goods.connection(), m_session, kasa2());
    const InvoiceClient client = invoiceClient(m_goods.connection(), m_session);
    newRecord();
    set("ima2", stamp && pictureExists(client.s("logo3")) ? 1 : 0);
    set("opis11", carrier.opis11);
    set("opis1", carrier.opis1);
    m_mtemp.post();
    return layOut(QStringLiteral("frxRTovaren"));
}

AccompanyingPrints::Print AccompanyingPrints::packingList()
{
    const InvoiceClient client = invoiceClient(m_goods.connection(), m_session);
    newRecord();
    set("ima", pictureExists(client.s("logo2")) ? 1 : 0);
    m_mtemp.post();
    return layOut(QStringLiteral("frxRpacking"));
}

// Fills the party fields of the record being edited, so animalOrigin and fish call it after
// newRecord and before post.
void AccompanyingPrints::receiver()
{
    data::Connection& conn = m_goods.connection();
    const PartyBlock consignor = partyBlock(conn, m_session, 0);
    set("opis2", consignor.name);
    set("opis3", consignor.edb);
    set("opis1", consignor.address);
    // With kasa2 at 0 or below, the goods stay with the client, who is then the receiver too.
    // Otherwise the header's firma is looked up, and a firma of 0 or less again gives the client.
    const PartyBlock to = kasa2() <= 0 ? consignor : partyBlock(conn, m_session, F(m_goods.Qizlez1, "firma")->asInteger());
    set("opis11", to.name);
    set("opis3", to.edb);
    set("opis1", to.address);
}

AccompanyingPrints::Print AccompanyingPrints::animalOrigin()
{
    // The lists are built before the record is started, since they depend on Qizlez2 alone.
    const AnimalOriginLists lists = foodLists(accompanyingLines(m_goods.Qizlez2));
    newRecord();
    set("opis5", lists.opis5);
    set("bigopis1", lists.lists[0]);
    set("bigopis2", lists.lists[1]);
    set("bigopis3", lists.lists[2]);
    receiver();
    m_mtemp.post();
    return layOut(QStringLiteral("frxRzivotinsko"));
}

AccompanyingPrints::Print AccompanyingPrints::fish()
{
    const AnimalOriginLists lists = fishLists(accompanyingLines(m_goods.Qizlez2));
    newRecord();
    set("opis5", lists.opis5);
    set("bigopis1", lists.lists[0]);
    set("bigopis2", lists.lists[1]);
    set("bigopis3", lists.lists[2]);
    set("bigopis4", lists.lists[3]);
    receiver();
    m_mtemp.post();
    return layOut(QStringLiteral("frxRriba"));
}

AccompanyingPrints::Print AccompanyingPrints::waste()
{
    goods::WasteRecord record;
    goods::describeWaste(record, goods::wasteLines(m_goods.Qizlez2));
    // Works on the record describeWaste has already filled, so for a field both write, the
    // collector's value stands.
    goods::wasteCollector(record, m_goods.connection(), m_session, kasa2());
    newRecord();
    // Pairs each Mtemp field with the member of the same name. The pointers lead into `record`,
    // which must outlive the loop.
    const std::pair<const char*, const QString*> fields[] = {
        {"opis5", &record.opis5},   {"bigopis1", &record.bigopis1}, {"opis6", &record.opis6},
        {"opis11", &record.opis11}, {"opis3", &record.opis3},       {"opis1", &record.opis1},
        {"opis12", &record.opis12}, {"opis4", &record.opis4},       {"opis7", &record.opis7},
    };
    for (const auto& [name, value] : fields)
        set(name, *value);
    m_mtemp.post();
    return layOut(QStringLiteral("frxRotpTransp"));
}

// ---------------------------------------------------------------- reel workbook

QString reelWorkbookName(const QString& faktura)
{
    // Trimmed so that padding around the number stays out of the file name: " 123 " gives
    // Kovra_Export_123.xlsx.
    return QStringLiteral("Kovra_Export_") + faktura.trimmed() + QStringLiteral(".xlsx");
}

// Writes one row per serial number of document `key`, with headings in row 4 and data from row 5.
// `codes` picks which pair of proizv_pm columns fills the last two columns, and their headings
// swap to match.
office::Workbook reelWorkbook(data::Connection& conn, const data::Session& session, const QString& key,
                              ReelCodes codes)
{
    const bool reelData = codes == ReelCodes::ReelData;
    // The client's rolls of the document's serial numbers, the first one of
    // each number.
    QHash<QString, std::pair<QString, QString>> reels;
    {
        data::ResultSet rs = conn.query(data::Sql(reelData ? "select serialno, reeldata, reelnumber from proizv_pm "
                                                             "where (knig=?) and (client=?) and (serialno>'') and serialno in "
                                                             "(select sbroj from sbroevi where dokbroj1=?) order by idproizv_pm"
                                                           : "select serialno, barcode1, barcode2 from proizv_pm "
                                                             "where (knig=?) and (client=?) and (serialno>'') and serialno in "
                                                             "(select sbroj from sbroevi where dokbroj1=?) order by idproizv_pm",
                                                  {session.knig, session.client, key}));
        // Rows arrive by idproizv_pm, so keeping the first match means the lowest id wins when a
        // serial number has several rolls.
        while (rs.next())
            if (!reels.contains(rs.text(0)))
                reels.insert(rs.text(0), {rs.text(1), rs.text(2)});
    }

    office::Workbook wb;
    office::Sheet& s = wb.sheet(1);
    const char* headings[] = {"Item No", "Description", "Quantity", "Serial number",
                              reelData ? "Reel data" : "Reel number", reelData ? "Reel number" : "Reel data"};
    const double widths[] = {12, 30, 12, 15, 20, 15};
    for (int c = 0; c < 6; ++c) {
        s.setColumnWidth(c + 1, widths[c]);
        s.cell(4, c + 1) = QString::fromLatin1(headings[c]);
    }
    int row = 5;
    // The inner join drops document lines without serial numbers, while the outer join keeps a
    // line whose part isn't in parts; its description is then just the line's own opis.
    data::ResultSet rs = conn.query(data::Sql("select a.itemno, p.descr_item, a.opis, s.sbroj, s.koliz from dok2 a "
                                              "join sbroevi s on (s.iddok2=a.iddok2) "
                                              "left outer join parts p on (p.citemno=a.citemno) "
                                              "where a.dokbroj1=? order by a.iddok2, s.sbroj, s.idsbroevi",
                                              {key}));
    while (rs.next()) {
        const QString sbroj = rs.text(3);
        const int koliz = rs.value(4).toInt();
        // The item number is written only beside a real serial number with a nonzero quantity; the
        // rest of the row is filled either way.
        if (koliz != 0 && !sbroj.isEmpty())
            s.cell(row, 1) = rs.text(0);
        // The outer trim removes the joining space when either half is empty.
        s.cell(row, 2) = (rs.text(1).trimmed() + u' ' + rs.text(2)).trimmed();
        s.cell(row, 3) = koliz;
        s.cell(row, 4) = sbroj;
        // A serial number with no roll found leaves the two reel cells blank but keeps its row.
        if (const auto reel = reels.constFind(sbroj); reel != reels.constEnd()) {
            s.cell(row, 5) = reel->first;
            s.cell(row, 6) = reel->second;
        }
        ++row;
    }
    return wb;
}

} // namespace kovra::sales
