/*
 * Builds the work order list and the queries behind its detail views, and re-runs production
 * costing over many receipts. The constructor prepares the SQL, and the open methods later bind
 * parameters and fetch. refresh copies headers out of Qdok_pro2, lets orderRows fold them into one
 * row per order and refills the shared table Mpro2, which workbook exports as it stands. Some
 * calls lean on earlier ones: usedMaterialReport binds the datasets that openUsedMaterial opened,
 * and openItemLines takes its keys from the current row of Qdok_pro2k. The costing runs collect
 * their outcome in a BulkRun, so a refused receipt does not stop the others.
 */
#include "production/workorderoverview.h"

#include "core/text.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "office/workbook.h"
#include "production/costing.h"
#include "production/orderdocuments.h"
#include "report/dataset_source.h"
#include "report/datasource.h"
#include "report/layout.h"

#include <algorithm>
#include <stdexcept>

namespace kovra::production {

using core::Currency;
using data::F;
using data::FieldType;
using data::Sql;

namespace {

// Both kinds feed the debit side of an order (mag1, nd, dolguva_m1). orderRows tests for
// requisitions separately, and a header of another kind adds to neither side.
bool receiptKind(const QString& dok) { return dok == kProductionReceipt || dok == kFinancialReceipt; }

// Trimming after the join covers both ends: an empty list gains no leading blank and an empty
// `mag` leaves no trailing one. "" with "01" gives "01", then "02" gives "01 02". Duplicates are
// not looked for.
void appendWarehouse(QString& list, const QString& mag) { list = (list + u' ' + mag).trimmed(); }

// The order of the arguments does not matter: 95 and 103 give 8 either way.
Currency distance(Currency a, Currency b)
{
    const Currency d = a - b;
    return d < Currency() ? -d : d;
}

// Class names for the calculated field opis_vid, which is declared with size 30; the longest here
// has 22 characters, so a longer wording needs that size checked.
const QString kServices = QStringLiteral("Услуги и други трошоци");
const QString kMain = QStringLiteral("Основен материјал");
const QString kAuxiliary = QStringLiteral("Помошен материјал");

} // namespace

// The limit is strict: 1000 against 990.01 is balanced, 1000 against 990 is not. An order lacking
// receipts or requisitions is not balanced even when both totals are 0.
bool balancedTotals(int nd, int np, Currency receipts, Currency requisitions)
{
    return nd > 0 && np > 0 && distance(receipts, requisitions) < Currency::fromUnits(10);
}

// The limit is inclusive here, unlike in balancedTotals, so totals exactly 10 apart make an order
// finished but not balanced. Keep the two comparisons apart when changing either.
bool OrderRow::finished() const
{
    return nd > 0 && np > 0 && distance(dolguva_m1, pobaruva_m1) <= Currency::fromUnits(10);
}

bool OrderRow::balanced() const { return balancedTotals(nd, np, dolguva_m1, pobaruva_m1); }

// One pass with three nested loops sharing the index `i`: per order, per run of equal dok and mag,
// and per header of the run. Equal orders must stand next to each other in `headers`, or an order
// comes out as several rows. The innermost loop consumes at least the header it starts on, so the
// walk ends; an empty vector gives an empty result.
std::vector<OrderRow> orderRows(const std::vector<OrderHeader>& headers, bool activeOnly)
{
    std::vector<OrderRow> out;
    size_t i = 0;
    while (i < headers.size()) {
        OrderRow o;
        o.orderno = headers[i].orderno;
        while (i < headers.size() && headers[i].orderno == o.orderno) {
            // The reference stays on the header that opened the run while `i` moves on, so its dok
            // and mag can still be read after the inner loop.
            const OrderHeader& first = headers[i];
            int count = 0;
            Currency debit, credit;
            while (i < headers.size() && headers[i].orderno == o.orderno && headers[i].dok == first.dok
                   && headers[i].mag == first.mag) {
                debit += headers[i].dolguva_m1;
                credit += headers[i].pobaruva_m1;
                ++count;
                ++i;
            }
            // Receipts contribute their debit and requisitions their credit; the other amount of
            // each is dropped. Headers prp/01, prp/01 and prp/02 with debits 100, 50 and 30 give
            // mag1 "01 02", nd 3 and a debit of 180. The warehouse is added once per run, so one
            // with both `fink` and `prp` headers is listed twice.
            if (receiptKind(first.dok)) {
                appendWarehouse(o.mag1, first.mag);
                o.nd += count;
                o.dolguva_m1 += debit;
            } else if (first.dok == kRequisition) {
                appendWarehouse(o.mag2, first.mag);
                o.np += count;
                o.pobaruva_m1 += credit;
            }
        }
        // An order with receipts but no requisitions, or the reverse, is not finished and
        // therefore stays in the active list.
        if (!(activeOnly && o.finished()))
            out.push_back(o);
    }
    return out;
}

// Keeps references to the connection and to Mpro2, so both must outlive this object. The SQL is
// only set here; nothing is opened.
WorkOrderOverview::WorkOrderOverview(data::Connection& conn, data::MemTable& mpro2) : Mpro2(mpro2), m_conn(conn)
{
    for (data::Query* q : {&Qdok_pro2, &Qpro21, &Qpro22, &Qproizv22a, &Qrn_itemno, &Qrn_it1, &Qrn_it2, &Qrn_it3,
                           &Qdok_pro2k, &Qdok_pro2m}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    Qdok_pro2.setObjectName(QStringLiteral("Qdok_pro2"));
    // The sort by orderno, dok and mag is what orderRows relies on to find its runs; changing it
    // breaks the grouping. Headers with an empty orderno are left out, since they would otherwise
    // form one false order.
    Qdok_pro2.setSql(QStringList{
        "select a.iddok1, a.dokbroj1, a.mag, a.dok, a.broj, a.data, a.nalog, a.dolguva_m1, a.pobaruva_m1, a.orderno"
        " from dok1 a",
        "where ((a.kcg=:kcg) or (a.kcg=:kcg2)) and (a.orderno like :pattern) and (a.orderno<>'')"
        " and (a.dok in ('trbp','prp','fink'))",
        "order by a.orderno, a.dok, a.mag, a.broj"});
    Qpro21.setObjectName(QStringLiteral("Qpro21"));
    Qpro21.setSql(QStringList{
        "select a.iddok1, a.dokbroj1, a.kcg, a.mag, a.dok, a.broj, a.data, a.nalog, a.dolguva_m1 from dok1 a",
        "where ((a.kcg=:kcg) or (a.kcg=:kcg2)) and (a.orderno=:orderno) and (a.orderno<>'')"
        " and (a.dok in ('prp','fink'))",
        "order by a.dok, a.mag, a.broj"});
    Qpro22.setObjectName(QStringLiteral("Qpro22"));
    Qpro22.setSql(QStringList{
        "select a.iddok1, a.dokbroj1, a.kcg, a.mag, a.dok, a.broj, a.data, a.nalog, a.pobaruva_m1 from dok1 a",
        "where ((a.kcg=:kcg) or (a.kcg=:kcg2)) and (a.orderno=:orderno) and (a.orderno<>'') and (a.dok='trbp')",
        "order by a.dok, a.mag, a.broj"});

    Qproizv22a.setObjectName(QStringLiteral("Qproizv22a"));
    // Two sets joined under the first one's column names. Issued materials use a left join, so an
    // item absent from `parts` still appears, in class '0' with empty texts. Services come from
    // `prd` documents and are tied to the order by the line's `fa`, not by the header's orderno;
    // their debit sum is delivered in the column pobaruva_m1. Sorting by class puts '0' first,
    // then '1', then '2'.
    Qproizv22a.setSql(QStringList{
        "select x.osnoven, x.itemno, x.opis_item, x.em, x.kol0, x.pobaruva_m1 from (",
        " select case when coalesce(p.osnoven,0)=1 then '1' else '0' end as osnoven, b.itemno,"
        " coalesce(max(p.opis_item),'') as opis_item, coalesce(max(p.em),'') as em, sum(b.kol0) as kol0,"
        " sum(b.pobaruva_m1) as pobaruva_m1",
        " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1) left join parts p on (p.citemno=b.citemno)",
        " where ((a.kcg=:kcg) or (a.kcg=:kcg2)) and (a.orderno=:orderno) and (a.orderno<>'') and (a.dok='trbp')",
        " group by 1, b.itemno",
        " union all",
        " select '2', b.itemno, max(p.opis_item), max(p.em), sum(b.kol0), sum(b.dolguva_m1)",
        " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1) join parts p on (p.citemno=b.citemno)",
        " where ((a.kcg=:kcg) or (a.kcg=:kcg2)) and (a.dok='prd') and (b.fa=:orderno) and (b.fa<>'') and (p.usluga=1)",
        " group by b.itemno",
        ") x order by x.osnoven, x.itemno"});
    Qproizv22a.addCalculatedField(QStringLiteral("osn2"), FieldType::Integer);
    Qproizv22a.addCalculatedField(QStringLiteral("cena"), FieldType::Currency);
    Qproizv22a.addCalculatedField(QStringLiteral("opis_vid"), FieldType::String, 30);
    // Runs per row and uses only that row's own fields, so it does not depend on the cursor's
    // neighbours or on other queries.
    Qproizv22a.onCalcFields = [](data::Dataset& ds) {
        const QString klasa = F(ds, "osnoven")->asString().trimmed();
        F(ds, "osn2")->setAsInteger(klasa.toInt());
        const Currency kol0 = F(ds, "kol0")->asCurrency();
        // Average price of the row: a value of 100 over a quantity of 3 gives 33.3333. A zero or
        // negative quantity gives a price of 0, which also avoids dividing by zero.
        F(ds, "cena")->setAsCurrency(kol0 > Currency() ? (F(ds, "pobaruva_m1")->asCurrency() / kol0).roundTo(4)
                                                       : Currency());
        // Anything other than "1" or "2" falls to the auxiliary name, which covers the '0' made by
        // the query.
        F(ds, "opis_vid")->setAsString(klasa == u"1" ? kMain : klasa == u"2" ? kServices : kAuxiliary);
    };

    Qrn_itemno.setObjectName(QStringLiteral("Qrn_itemno"));
    // The item is searched in three columns, so a work order is found whether the code stands as
    // its itemno, its glavennalog or its orderno2. An order matching in several of them is still
    // returned once.
    Qrn_itemno.setSql(QStringList{
        "select n.corderno, n.orderno, n.orderno2, n.glavennalog, n.itemno, n.rn_vid from rn_nalog n",
        "where (n.knig=:knig) and (n.client=:client) and (n.godina=:godina)"
        " and ((n.itemno=:itemno) or (n.glavennalog=:itemno) or (n.orderno2=:itemno))",
        "order by n.orderno"});
    Qrn_it1.setObjectName(QStringLiteral("Qrn_it1"));
    Qrn_it1.setSql(QStringList{
        "select a.data, a.mag, a.dok, a.broj, a.orderno, a.iddok1, b.iddok2, b.kol0"
        " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)",
        "where (a.kcg=:kcg) and (a.dok='prp') and (b.itemno=:itemno)", "order by a.data, a.broj, b.iddok2"});
    Qrn_it2.setObjectName(QStringLiteral("Qrn_it2"));
    Qrn_it2.setSql(QStringList{
        "select a.data, a.mag, a.dok, a.broj, a.orderno, a.iddok1, b.iddok2, b.kol0, b.itemno2"
        " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)",
        "where (a.kcg=:kcg) and (a.dok='trbp') and (b.itemno=:itemno)", "order by a.data, a.broj, b.iddok2"});
    Qrn_it3.setObjectName(QStringLiteral("Qrn_it3"));
    // `exists` returns a requisition header once even when several of its lines carry the item in
    // itemno2; a join would repeat it per line.
    Qrn_it3.setSql(QStringList{
        "select a.data, a.mag, a.dok, a.broj, a.orderno, a.iddok1 from dok1 a",
        "where (a.kcg=:kcg) and (a.dok='trbp')"
        " and exists (select 1 from dok2 b where (b.dokbroj1=a.dokbroj1) and (b.itemno2=:itemno))",
        "order by a.data, a.broj"});

    Qdok_pro2k.setObjectName(QStringLiteral("Qdok_pro2k"));
    // A document with a second warehouse counts twice: its kol_vl and kol_iz against `mag`, and
    // its kol_vl2 and kol_iz2 against `mag2`. The second half takes only vid 2 with a non-empty
    // mag2. `union all` matters, because a plain union would merge lines with equal quantities
    // before they are summed.
    Qdok_pro2k.setSql(QStringList{
        "select x.orderno, x.mag, x.dok, sum(x.vlez) as vlez, sum(x.izlez) as izlez from (",
        " select a.orderno, a.mag, a.dok, b.kol_vl as vlez, b.kol_iz as izlez"
        " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1) join dok k on (k.dok=a.dok)",
        " where (a.kcg=:kcg) and (b.itemno=:itemno) and (k.vid in (1,2))",
        " union all",
        " select a.orderno, a.mag2, a.dok, b.kol_vl2, b.kol_iz2"
        " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1) join dok k on (k.dok=a.dok)",
        " where (a.kcg=:kcg) and (b.itemno=:itemno) and (k.vid=2) and (a.mag2<>'')",
        ") x group by x.orderno, x.mag, x.dok order by x.orderno, x.mag, x.dok"});
    Qdok_pro2m.setObjectName(QStringLiteral("Qdok_pro2m"));
    // The same two halves as in Qdok_pro2k, narrowed to one order, warehouse and kind, so the
    // lines add up to the selected row. The second half swaps the warehouses: mag1 is then the
    // document's mag2, the side being looked at, while `mag` remains the document's own. Keep both
    // queries' conditions in step.
    Qdok_pro2m.setSql(QStringList{
        "select x.data, x.dokbroj1, x.mag1, x.mag2, x.fir_ime, x.vlez, x.izlez, x.iddok1, x.iddok2, x.vid, x.dok,"
        " x.mag from (",
        " select a.data, a.dokbroj1, a.mag as mag1, a.mag2, coalesce(f.fir_ime,'') as fir_ime, b.kol_vl as vlez,"
        " b.kol_iz as izlez, a.iddok1, b.iddok2, k.vid, a.dok, a.mag",
        " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1) join dok k on (k.dok=a.dok)"
        " left join firmi f on (f.cfirma=a.cfirma)",
        " where (a.kcg=:kcg) and (b.itemno=:itemno) and (k.vid in (1,2)) and (a.mag=:mag) and (a.dok=:dok)"
        " and (a.orderno=:orderno)",
        " union all",
        " select a.data, a.dokbroj1, a.mag2, a.mag, coalesce(f.fir_ime,''), b.kol_vl2, b.kol_iz2, a.iddok1, b.iddok2,"
        " k.vid, a.dok, a.mag",
        " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1) join dok k on (k.dok=a.dok)"
        " left join firmi f on (f.cfirma=a.cfirma)",
        " where (a.kcg=:kcg) and (b.itemno=:itemno) and (k.vid=2) and (a.mag2=:mag) and (a.mag2<>'')"
        " and (a.dok=:dok) and (a.orderno=:orderno)",
        ") x order by x.data, x.dokbroj1, x.iddok2"});
}

// ------------------------------------------------------------------ the list

int WorkOrderOverview::refresh(const data::Session& s, const QString& filter, bool previousYear, bool activeOnly)
{
    // No order is chosen here, so the scope serves just for its two keys, kcg and kcg2.
    const OrderScope scope = OrderScope::of(s, QString(), previousYear);
    data::reopen(Qdok_pro2, {{"kcg", scope.kcg},
                             {"kcg2", scope.kcg2},
                             {"pattern", data::containsPattern(core::mb_en2(filter).trimmed())}});
    std::vector<OrderHeader> headers;
    // The headers are copied out so that the query can be closed before Mpro2 is touched. `mag` is
    // trimmed first, so padded and unpadded codes of one warehouse fall into the same run.
    for (Qdok_pro2.first(); !Qdok_pro2.eof(); Qdok_pro2.next())
        headers.push_back({F(Qdok_pro2, "orderno")->asString(), F(Qdok_pro2, "dok")->asString(),
                           F(Qdok_pro2, "mag")->asString().trimmed(), F(Qdok_pro2, "dolguva_m1")->asCurrency(),
                           F(Qdok_pro2, "pobaruva_m1")->asCurrency()});
    Qdok_pro2.close();
    const std::vector<OrderRow> rows = orderRows(headers, activeOnly);
    Mpro2.disableControls();
    Mpro2.emptyTable();
    for (const OrderRow& o : rows) {
        Mpro2.append();
        // Text longer than its field is cut to the field's size.
        F(Mpro2, "orderno")->setAsString(o.orderno.left(20));
        // The cut affects just the text: "01 02 03 04" is kept as "01 02 03", while nd and the
        // debit still include the fourth warehouse.
        F(Mpro2, "mag1")->setAsString(o.mag1.left(8));
        F(Mpro2, "mag2")->setAsString(o.mag2.left(8));
        F(Mpro2, "nd")->setAsInteger(o.nd);
        F(Mpro2, "np")->setAsInteger(o.np);
        F(Mpro2, "dolguva_m1")->setAsCurrency(o.dolguva_m1);
        F(Mpro2, "pobaruva_m1")->setAsCurrency(o.pobaruva_m1);
        Mpro2.post();
    }
    Mpro2.first();
    Mpro2.enableControls();
    return int(rows.size());
}

// Both lists get the same scope and order number, so receipts and requisitions shown side by side
// belong to one order. The number bound is the one held by the scope, not the raw argument.
void WorkOrderOverview::openDetails(const data::Session& s, bool previousYear, const QString& orderno)
{
    const OrderScope o = OrderScope::of(s, orderno, previousYear);
    for (data::Query* q : {&Qpro21, &Qpro22})
        data::reopen(*q, {{"kcg", o.kcg}, {"kcg2", o.kcg2}, {"orderno", o.orderno}});
}

// Opens the detail lists as well, because usedMaterialReport binds Qpro21 and Qpro22 beside
// Qproizv22a and all three must show the same order.
int WorkOrderOverview::openUsedMaterial(const data::Session& s, bool previousYear, const QString& orderno)
{
    openDetails(s, previousYear, orderno);
    const OrderScope o = OrderScope::of(s, orderno, previousYear);
    data::reopen(Qproizv22a, {{"kcg", o.kcg}, {"kcg2", o.kcg2}, {"orderno", o.orderno}});
    return Qproizv22a.recordCount();
}

// Runs no query itself: call openUsedMaterial for the same order first. `orderno` is only the text
// put into opis1 and does not select any data.
report::Report WorkOrderOverview::usedMaterialReport(const QString& orderno)
{
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("production/frxRQproizv22a.xml")));
    auto mtemp = std::make_shared<report::ScratchRow>(QStringList{QStringLiteral("opis1")});
    mtemp->set(QStringLiteral("opis1"), orderno);
    rep.bind(QStringLiteral("Mtemp"), mtemp);
    report::bindDataset(rep, QStringLiteral("Qproizv22a"), Qproizv22a);
    report::bindDataset(rep, QStringLiteral("Qpro21"), Qpro21);
    report::bindDataset(rep, QStringLiteral("Qpro22"), Qpro22);
    return rep;
}

// Exports the rows now in Mpro2 without asking the database again, so the sheet follows the last
// refresh, with its filter and its cut texts. Title in row 1, captions in row 4, data from row 5.
QString WorkOrderOverview::workbook(const std::function<QString(const QString&)>& translate, bool open)
{
    office::Workbook book;
    office::Sheet& sheet = book.sheet(1);
    const double widths[] = {15, 8, 8, 12, 12, 8, 12};
    for (int c = 0; c < 7; ++c)
        sheet.setColumnWidth(c + 1, widths[c]);
    sheet.cell(1, 1).setValue(translate(QStringLiteral("Работни налози"))).setBold();
    // The order of the captions must match the column numbers written in the loop below; widths,
    // captions and both loops share the count of 7.
    const char* const captions[] = {"Налог", "Магацин", "колку", "Долгува", "Магацин", "колку", "Побарува"};
    for (int c = 0; c < 7; ++c)
        sheet.cell(4, c + 1).setValue(translate(QString::fromUtf8(captions[c]))).setBold();
    // The export moves the table's cursor, so the current row is remembered and put back
    // afterwards. A mark of 0 or less names no row and is not restored.
    const int mark = Mpro2.recNo();
    int row = 5;
    // Order and warehouse lists stay text ("007" keeps its zeros).
    auto asText = [this](const char* name) { return QVariant(QStringLiteral("'") + F(Mpro2, name)->asString()); };
    Mpro2.disableControls();
    for (Mpro2.first(); !Mpro2.eof(); Mpro2.next(), ++row) {
        sheet.setValue(row, 1, asText("orderno"));
        sheet.setValue(row, 2, asText("mag1"));
        sheet.setValue(row, 3, F(Mpro2, "nd")->asInteger());
        sheet.setValue(row, 4, F(Mpro2, "dolguva_m1")->asCurrency().roundToUnits());
        sheet.setValue(row, 5, asText("mag2"));
        sheet.setValue(row, 6, F(Mpro2, "np")->asInteger());
        sheet.setValue(row, 7, F(Mpro2, "pobaruva_m1")->asCurrency().roundToUnits());
    }
    if (mark > 0)
        Mpro2.setRecNo(mark);
    Mpro2.enableControls();
    return book.saveToTemp(QStringLiteral("Kovra_Nalozi.xlsx"), open ? office::Workbook::Open::Yes : office::Workbook::Open::No);
}

// ------------------------------------------------------- item in production

void WorkOrderOverview::openItem(const data::Session& s, const QString& itemno)
{
    data::reopen(Qrn_itemno, {{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}, {"itemno", itemno}});
    for (data::Query* q : {&Qrn_it1, &Qrn_it2, &Qrn_it3})
        data::reopen(*q, {{"kcg", s.kcg()}, {"itemno", itemno}});
}

void WorkOrderOverview::openItemTotals(const data::Session& s, const QString& itemno)
{
    data::reopen(Qdok_pro2k, {{"kcg", s.kcg()}, {"itemno", itemno}});
}

// Call openItemTotals for the same `itemno` first: warehouse, kind and order come from the current
// row of Qdok_pro2k, while the item comes from the argument.
void WorkOrderOverview::openItemLines(const data::Session& s, const QString& itemno)
{
    data::reopen(Qdok_pro2m, {{"kcg", s.kcg()},
                              {"itemno", itemno},
                              {"mag", data::text(Qdok_pro2k, "mag")},
                              {"dok", data::text(Qdok_pro2k, "dok")},
                              {"orderno", data::text(Qdok_pro2k, "orderno")}});
}

// ------------------------------------------------------------ bulk costing

std::vector<ReceiptRef> WorkOrderOverview::warehouseReceipts(const data::Session& s, const QString& mag)
{
    std::vector<ReceiptRef> out;
    auto rs = m_conn.query(Sql("select dokbroj1, broj, orderno, nalog from dok1 where (kcg=?) and (mag=?) and (dok=?)"
                               " order by broj",
                               {s.kcg(), mag, kProductionReceipt}));
    while (rs.next())
        out.push_back({rs.text(0), rs.value(1).toLongLong(), rs.text(2), !rs.text(3).trimmed().isEmpty()});
    return out;
}

// Ends in exactly one of three outcomes when it returns: posted, costed or a failure note.
// `costed` is raised last, after the costing has returned and its places are added, so a receipt
// that throws is not counted.
void WorkOrderOverview::costOne(const data::Session& s, const ReceiptRef& r, Method method, bool previousYear,
                                BulkRun& run)
{
    if (r.posted) {
        ++run.posted;
        return;
    }
    try {
        Costing costing(m_conn, s);
        const OrderScope o = OrderScope::of(s, r.orderno, previousYear);
        if (method == Method::Spread) {
            const Costing::Spread spread = costing.spreadByWeight(o);
            // Without any weight there is nothing to spread by; this is noted as a failure and
            // adds neither places nor a costed receipt.
            if (spread.zeroWeight) {
                run.failures << QString::number(r.broj) + u' ' + r.orderno + QStringLiteral(": вкупната тежина е 0");
                return;
            }
            run.places.insert(run.places.end(), spread.costed.places.begin(), spread.costed.places.end());
        } else {
            const Costed c = costing.recalculate(o);
            run.places.insert(run.places.end(), c.places.begin(), c.places.end());
        }
        // Only std::runtime_error and its descendants are turned into a note; another exception
        // leaves the function and ends the whole run.
        ++run.costed;
    } catch (const std::runtime_error& e) {   // refused by the write rule or the server
        run.failures << QString::number(r.broj) + u' ' + r.orderno + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
}

// Works per receipt, not per order: three unposted receipts of one order cost it three times and
// give `costed` 3. On return, costed, posted and the number of failures add up to the number of
// receipts.
BulkRun WorkOrderOverview::costReceipts(const data::Session& s, const std::vector<ReceiptRef>& receipts, Method method,
                                        bool previousYear, const Progress& progress)
{
    BulkRun run;
    for (const ReceiptRef& r : receipts) {
        // An empty std::function throws when called, hence the test. Progress is reported before
        // the work, for posted receipts too.
        if (progress)
            progress(QString::number(r.broj) + u' ' + r.orderno);
        costOne(s, r, method, previousYear, run);
    }
    return run;
}

// Each order is costed through one receipt, the first in list order with an equal number. If that
// one is posted, the order counts as posted and its later receipts are not tried. An order with no
// receipt in the list is passed over without any count or note.
BulkRun WorkOrderOverview::costOrders(const data::Session& s, const std::vector<ReceiptRef>& receipts,
                                      const QStringList& orders, bool previousYear, const Progress& progress)
{
    BulkRun run;
    for (const QString& orderno : orders) {
        if (progress)
            progress(orderno);
        const auto first = std::find_if(receipts.begin(), receipts.end(),
                                        [&](const ReceiptRef& r) { return r.orderno == orderno; });
        if (first != receipts.end())
            costOne(s, *first, Method::Recalc, previousYear, run);
    }
    return run;
}

} // namespace kovra::production
