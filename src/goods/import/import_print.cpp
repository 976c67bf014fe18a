/*
 * Fills the report layouts for import costing and receipt sheets from the current receipt of the
 * goods module. Both kinds pass through layOut, which loads the layout, binds the header, client
 * and supplier, and then lets the caller bind its own data. Import costing first counts the
 * receipts on the supplier invoice: for one it binds the module's open queries, for several it
 * opens queries across all of them. That count and those queries must select receipts by the same
 * conditions. The caller has to save edits beforehand, since part of the data is read by SQL.
 */
#include "goods/import/import_print.h"

#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/query.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "office/filenames.h"
#include "report/dataset_source.h"
#include "report/datasource.h"
#include "report/layout.h"
#include "report/report.h"

#include <QDir>

namespace kovra::goods {

using data::text;
using report::Report;

namespace {

// Which receipts an invoice's statements read: those of its supplier and
// invoice number in the client-year, or the receipt alone without a number.
const char* const kInvoiceReceipts =
    "((a.kcg=:kcg) and (a.dok='uvoz') and (a.firma=:firma) and (a.faktura=:faktura) and (a.dokbroj1>'')"
    " and (:faktura<>'')) or (a.dokbroj1=:dokbroj1)";

// Sets the four parameters that kInvoiceReceipts names, so every statement built on that condition
// has to be bound here.
void bindInvoice(data::Query& q, const data::Dataset& h)
{
    q.setParam(QStringLiteral("kcg"), text(h, "kcg"));
    q.setParam(QStringLiteral("firma"), h.fieldByName(QStringLiteral("firma"))->asInteger());
    // A number made only of spaces is passed as empty. The invoice half of the condition then
    // fails and only the receipt's own key selects, so receipts without a number are not lumped
    // together as one invoice.
    q.setParam(QStringLiteral("faktura"), text(h, "faktura").trimmed().isEmpty() ? QString() : text(h, "faktura"));
    q.setParam(QStringLiteral("dokbroj1"), text(h, "dokbroj1"));
}

// The statement text is set before the binding because the parameters are named in it, and opening
// comes last because it needs their values. The query object belongs to the caller and must
// outlive its use by the report.
void readOnly(data::Query& q, data::Connection& conn, const QStringList& sql, const data::Dataset& header)
{
    q.setConnection(&conn);
    q.setSql(sql);
    q.setReadOnly(true);
    bindInvoice(q, header);
    q.open();
}

} // namespace

QString receiptSheetPdf(int year, int client, const QString& clientName, qint64 nplt)
{
    QString base = core::Settings::instance().value(QStringLiteral("folders.materials")).trimmed();
    if (base.isEmpty())
        base = QDir(core::paths::workDir()).filePath(QStringLiteral("Materijalni"));
    const QString yearDir = office::pathUnder(base, QString::number(year));
    // The trim follows the cut to 20 characters, because the cut can fall just after a space and
    // leave it at the end of the folder name. Client 7 gets a folder that begins with "7 - ".
    const QString clientDir =
        office::pathUnder(yearDir, QString::number(client) + QStringLiteral(" - ") + core::mb_en2(clientName).left(20).trimmed());
    // The name depends only on year, client and sheet number, so sheet 15 is "PLT 15.pdf" each
    // time and a repeated export goes to the same path.
    return office::pathUnder(clientDir, QStringLiteral("PLT ") + QString::number(nplt) + QStringLiteral(".pdf"));
}

ImportPrints::ImportPrints(Dm1Goods& goods, QString klient, ReceiptPrints::Translators translators)
    : m_goods(goods), m_klient(std::move(klient)), m_translators(std::move(translators))
{
}

int ImportPrints::invoiceReceipts() const
{
    const data::Dataset& h = m_goods.Qvlez1;
    const QString faktura = text(h, "faktura");
    // Without an invoice number nothing links this receipt to others, so the answer is 1 and no
    // query is run.
    if (faktura.trimmed().isEmpty())
        return 1;
    // These conditions mirror the invoice half of kInvoiceReceipts. If they drift apart, the
    // layout is chosen for one set of receipts and filled with another.
    return m_goods.connection()
        .scalar(data::Sql("select count(*) from dok1 where (kcg=?) and (dok='uvoz') and (firma=?) and (faktura=?)"
                          " and (dokbroj1>'')",
                          {text(h, "kcg"), h.fieldByName(QStringLiteral("firma"))->asInteger(), faktura}))
        .toInt();
}

QString ImportPrints::importLayout(int receipts)
{
    // A count of 0 or 1 takes the single-receipt layout; the invoice layout starts at 2.
    return receipts > 1 ? QStringLiteral("frxRUvoz2") : QStringLiteral("frxRUvoz");
}

report::PreparedReport ImportPrints::prepare(const QString& name, const std::function<void(Report&)>& bind)
{
    return layOut(name, bind).prepare();
}

// The common data is bound first, then the caller's, and the translator is set last. Because bind
// runs inside this call, callers may capture their locals by reference in it.
report::Report ImportPrints::layOut(const QString& name, const std::function<void(Report&)>& bind)
{
    Report rep = Report::fromFile(report::Layout::filePath(QStringLiteral("goods/") + name + QStringLiteral(".xml")));
    report::bindDataset(rep, QStringLiteral("vlez1"), m_goods.Qvlez1);
    rep.setVariable(QStringLiteral("klient"), m_klient);
    // The supplier's name and address.
    auto partner = std::make_shared<report::ScratchRow>(
        QStringList{QStringLiteral("fir_ime"), QStringLiteral("fir_adresa"), QStringLiteral("fir_mesto")});
    {
        // The column order must match the field names of the scratch row, since values are copied
        // by position 0 to 2. The row is bound even when no partner is found, so the layout still
        // has its partner source, only without values.
        auto rs = m_goods.connection().query(data::Sql("select fir_ime, fir_adresa, fir_mesto from firmi where cfirma=?",
                                                       {text(m_goods.Qvlez1, "cfirma")}));
        if (rs.next())
            for (int i = 0; i < 3; ++i)
                partner->set(partner->fieldNames().at(i), rs.value(i));
    }
    rep.bind(QStringLiteral("partner"), partner);
    bind(rep);
    if (m_translators)
        rep.setTranslator(m_translators(name));
    return rep;
}

report::PreparedReport ImportPrints::importCosting(bool withPosting)
{
    const data::Dataset& h = m_goods.Qvlez1;
    const QString name = importLayout(invoiceReceipts());
    auto mtemp = std::make_shared<report::ScratchRow>();
    // The layout receives the choice as a number, 1 or 0, in the one-row source Mtemp.
    mtemp->set(QStringLiteral("ima"), withPosting ? 1 : 0);
    data::Connection& conn = m_goods.connection();
    // frxRUvoz2: the invoice's totals, its customs rows per tariff, its cost
    // rows and the lines of every receipt.
    data::Query totals, customs, costs, lines;
    // The four queries stay unopened for a single receipt, whose layout is bound to the module's
    // own queries further down.
    if (name == u"frxRUvoz2") {
        // Sums over all receipts of the invoice, without grouping, so the result is one row. The
        // third VAT amount is put together from sm12 and prenddv, and priemnici tells how many
        // receipts were added.
        readOnly(totals, conn,
                 {"select sum(a.iznosdev) as iznosdev, sum(a.tros1) as tros1, sum(a.tros2) as tros2,"
                  " sum(a.tros3) as tros3, sum(a.tros4) as tros4, sum(a.tros5) as tros5, sum(a.tros6) as tros6,"
                  " sum(a.tros7) as tros7, sum(a.tros8) as tros8, sum(a.sm12 + a.prenddv) as ddvt3,"
                  " sum(a.pobaruva_f) as pobaruva_f, sum(a.dolguva_m1) as dolguva_m1, count(*) as priemnici",
                  "from dok1 a", QStringLiteral("where %1").arg(QLatin1String(kInvoiceReceipts))},
                 h);
        // Rows with vid 1 are the customs rows. Grouping merges the same tariff across receipts:
        // amounts of 100 and 50 under one tariff print as a single row of 150.
        readOnly(customs, conn,
                 {"select u.ctarifa, sum(u.iznoseur) as iznoseur, sum(u.carina) as carina, sum(u.ddv) as ddv,"
                  " sum(u.ddv5) as ddv5, sum(u.ddvt3) as ddvt3",
                  "from uvoz2 u join dok1 a on (a.dokbroj1=u.dokbroj1)",
                  QStringLiteral("where (u.vid=1) and (%1)").arg(QLatin1String(kInvoiceReceipts)),
                  "group by u.ctarifa", "order by u.ctarifa"},
                 h);
        // Rows with vid 2 are the costs, listed one by one in order of entry and not summed. The
        // outer join keeps a cost whose partner is not found in firmi, with an empty name.
        readOnly(costs, conn,
                 {"select u.firma, u.iznoseur, u.iznos1, u.iznos2, u.taksa, u.faktros, f.fir_ime",
                  "from uvoz2 u join dok1 a on (a.dokbroj1=u.dokbroj1) left outer join firmi f on (f.cfirma=u.cfirma)",
                  QStringLiteral("where (u.vid=2) and (%1)").arg(QLatin1String(kInvoiceReceipts)),
                  "order by u.iduvoz2"},
                 h);
        // The lines are ordered by store and document number, which keeps each receipt's lines
        // together. The outer join keeps lines whose item is not found in parts.
        readOnly(lines, conn,
                 {"select a.mag, a.broj, b.iddok2, b.itemno, p.opis_item, p.em, b.kol0, b.iznos01, b.cena1, b.iznos1,"
                  " b.cena2, b.iznos2, b.cena3",
                  "from dok2 b join dok1 a on (a.dokbroj1=b.dokbroj1) left outer join parts p on (p.citemno=b.citemno)",
                  QStringLiteral("where %1").arg(QLatin1String(kInvoiceReceipts)), "order by a.mag, a.broj, b.iddok2"},
                 h);
    }
    // The report is prepared before this method returns, while the local queries it reads still
    // exist. Returning an unprepared report from here would let it outlive them.
    return prepare(name, [&](Report& rep) {
        rep.bind(QStringLiteral("Mtemp"), mtemp);
        report::bindDataset(rep, QStringLiteral("Mknizi"), m_goods.Mknizi);
        if (name == u"frxRUvoz") {
            report::bindDataset(rep, QStringLiteral("vlez2"), m_goods.Qvlez2);
            // Both layouts use the source name uvoz2, but here it is the receipt's own customs
            // rows and in the other branch the sums per tariff. Field names common to both must
            // stay the same.
            report::bindDataset(rep, QStringLiteral("uvoz2"), m_goods.Quvoz2);
            report::bindDataset(rep, QStringLiteral("uvoz3"), m_goods.Quvoz3);
        } else {
            report::bindDataset(rep, QStringLiteral("Quvoz44"), totals);
            report::bindDataset(rep, QStringLiteral("uvoz2"), customs);
            report::bindDataset(rep, QStringLiteral("Quvoz33"), costs);
            report::bindDataset(rep, QStringLiteral("Quvoz5"), lines);
        }
    });
}

ImportPrints::SheetTitle ImportPrints::sheetTitle(const QString& dok, const QString& dokOpis, qint64 nplt,
                                                  const QString& cbroj)
{
    // These kinds and the next one carry the document's printed number; every other kind falls
    // through to the retail title with the sheet number.
    if (dok == u"povd" || dok == u"fink")
        return {dokOpis, cbroj};
    if (dok == u"krcen")
        return {QStringLiteral("Извештај за менување цени"), cbroj};
    return {QStringLiteral("ПРИЕМЕН ЛИСТ ВО ТРГОВИЈА НА МАЛО"), QString::number(nplt)};
}

report::PreparedReport ImportPrints::receiptSheet(bool purchaseValues)
{
    return receiptSheetReport(purchaseValues).prepare();
}

// The report can be handed out unprepared because its data outlasts this call: the lines belong to
// the goods module and the scratch row is shared with the report.
report::Report ImportPrints::receiptSheetReport(bool purchaseValues)
{
    const data::Dataset& h = m_goods.Qvlez1;
    const QString dok = text(h, "dok");
    const QString dokOpis =
        m_goods.connection().scalar(data::Sql("select dok_opis from dok where dok=?", {dok})).toString();
    const SheetTitle title = sheetTitle(dok, dokOpis, h.fieldByName(QStringLiteral("nplt"))->asLargeInt(), text(h, "cbroj"));
    auto mtemp = std::make_shared<report::ScratchRow>();
    mtemp->set(QStringLiteral("opis4"), title.opis4);
    mtemp->set(QStringLiteral("opis2"), title.opis2);
    mtemp->set(QStringLiteral("ima2"), purchaseValues ? 1 : 0);
    return layOut(QStringLiteral("frxRQplt"), [&](Report& rep) {
        rep.bind(QStringLiteral("Mtemp"), mtemp);
        report::bindDataset(rep, QStringLiteral("vlez2"), m_goods.Qvlez2);
    });
}

} // namespace kovra::goods
