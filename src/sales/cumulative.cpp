/*
 * Prints the cumulative and advance invoices and carries an invoice number back into a partner's
 * earlier documents. An invoice print gathers its flags and texts into a plain record, writes that
 * as the single row of mtemp and only then lays out, because the layout reads that row. The report
 * datasets are shared, so each method closes them, sets their parameters and opens them again
 * before use. carryInvoiceBack stands apart: it works with its own SQL in one transaction and
 * leaves those datasets as they were, so an open list shows the change only after a refresh.
 */
#include "sales/cumulative.h"

#include "core/text.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/documents.h"
#include "goods/reports/dm1_goods_reports.h"
#include "report/dataset_source.h"
#include "report/layout.h"
#include "report/report.h"

namespace kovra::sales {

using core::Currency;
using data::F;
using data::text;

namespace {

void setField(data::MemTable& t, const char* name, const QVariant& v)
{
    t.fieldByName(QLatin1String(name))->setValue(v);
}

} // namespace

// ---------------------------------------------------------------- print records

QString cumulativeTitle(const QString& dok)
{
    if (dok == u"crdnt")
        return QStringLiteral("Книжно одобрение");
    if (dok == u"dbtnt")
        return QStringLiteral("Книжно задолжение");
    // Every kind other than the two notes, an unknown or empty one included, gets the invoice
    // title.
    return QStringLiteral("Фактура бр.");
}

void fillCumulativeRecord(data::MemTable& mtemp, const CumulativeRecord& r)
{
    mtemp.emptyTable();
    mtemp.append();
    setField(mtemp, "opis15", cumulativeTitle(r.dok));
    setField(mtemp, "ovlastenolice", r.signatory);
    setField(mtemp, "ima", r.ima);
    setField(mtemp, "ima2", r.ima2);
    setField(mtemp, "rabat1", r.discounts.rabat1);
    setField(mtemp, "rabat2", r.discounts.rabat2);
    setField(mtemp, "rabat3", r.discounts.rabat3);
    setField(mtemp, "isp", 0);
    setField(mtemp, "odjava", r.dok == u"OdKns" ? 1 : 0);
    setField(mtemp, "opis5", vatLawText(r.fl2, r.fl3, r.fl6, r.poclen, r.discounts.prenddv));
    setField(mtemp, "opis11", balanceText(r.dolgvofakt, QString(), r.balance));
    // The row stays in insert until this post; the layout must find it finished, so the post comes
    // after the last field.
    mtemp.post();
}

// Works like fillCumulativeRecord but sets neither the title nor the balance. The archive stamp is
// asked for whatever the number is, so a record with number 0 passes 0 to archiveStamp.
void fillAdvanceRecord(data::MemTable& mtemp, const AdvanceRecord& r)
{
    mtemp.emptyTable();
    mtemp.append();
    setField(mtemp, "ovlastenolice", r.signatory);
    setField(mtemp, "ima", r.ima);
    setField(mtemp, "ima2", r.ima2);
    setField(mtemp, "rabat1", r.discounts.rabat1);
    setField(mtemp, "rabat2", r.discounts.rabat2);
    setField(mtemp, "rabat3", r.discounts.rabat3);
    setField(mtemp, "isp", 2);
    setField(mtemp, "odjava", 0);
    setField(mtemp, "arh", 2);
    setField(mtemp, "celarhivski", archiveStamp(r.book, r.number, r.year));
    setField(mtemp, "opis5", vatLawText(r.fl2, r.fl3, r.fl6, r.poclen, r.discounts.prenddv));
    mtemp.post();
}

// The text is trimmed and the number padded to four digits: " A15 " and 7 give "Avansna faktura
// A15 0007.pdf". The same text and number give the same name again, which is how a second print
// meets the file of the first.
QString advanceFileName(const QString& afaktura, int number)
{
    return QStringLiteral("Avansna faktura ") + afaktura.trimmed() + u' ' + core::nulinapred(number, 4)
        + QStringLiteral(".pdf");
}

// ---------------------------------------------------------------- the list

InvoiceList refreshInvoiceList(goods::Dm1GoodsReports& reports, const data::Query& h, bool allUnits)
{
    InvoiceList out;
    if (!data::hasRows(h) || F(h, "firma")->asInteger() <= 0)
        return out;
    data::Query& q = reports.Qnfakt5;
    // The unit condition is chosen before the parameters are set, because firdel is given a value
    // only when the list keeps to the issue's unit.
    reports.setNfakt5AllUnits(allUnits);
    q.close();
    q.setParam(QStringLiteral("kcg"), text(h, "kcg"));
    q.setParam(QStringLiteral("cfirma"), text(h, "cfirma"));
    q.setParam(QStringLiteral("dok"), text(h, "dok"));
    q.setParam(QStringLiteral("nfakt"), F(h, "nfakt")->asInteger());
    if (!allUnits)
        q.setParam(QStringLiteral("firdel"), text(h, "firdel"));
    // cumulative() sets a filter on this same dataset; one left on would hide rows from the sum
    // below.
    q.setFiltered(false);
    q.open();
    out.opened = true;
    data::eachRow(q, [&](data::Dataset& row) { out.sum += F(row, "dolguva_f")->asCurrency(); });
    // The cursor goes to the issue last, once the walk for the sum is over.
    q.locate(QStringLiteral("iddok1"), F(h, "iddok1")->asInteger());
    return out;
}

// Locks the issue and then the candidate documents, decides from the locked values and writes
// through Documents, all in one transaction. What was read about numbers and posting therefore
// still holds when the headers are updated, and a failure part way leaves no document changed.
// When the issue is not found, or has no number or partner, both counts come back 0.
CarriedBack carryInvoiceBack(data::Connection& conn, const data::WriteRule& rule, const QString& dokbroj1, bool allUnits)
{
    return data::runTransaction(conn, [&](data::Connection& c) {
        goods::Documents docs(c, rule);
        // The guard runs ahead of the first read, so a refused write takes no row locks here.
        data::guardWrite(c, docs.rule());
        CarriedBack out;
        QString kcg, cfirma, dok, firdel, faktura;
        int nfakt = 0, arhivskibroj = 0;
        QDate date;
        {
            data::ResultSet rs = c.query(data::Sql("select kcg, cfirma, dok, firdel, faktura, nfakt, arhivskibroj, data "
                                                   "from dok1 where dokbroj1=? for update",
                                                   {dokbroj1}));
            if (!rs.next())
                return out;
            kcg = rs.text(0);
            cfirma = rs.text(1);
            dok = rs.text(2);
            firdel = rs.text(3);
            faktura = rs.text(4);
            nfakt = rs.value(5).toInt();
            arhivskibroj = rs.value(6).toInt();
            date = rs.value(7).toDate();
            // The first row has been copied out; the rest is read off before the next statement
            // uses the connection.
            while (rs.next()) {
            }
        }
        // The number must be above 0, as the loop below takes 0 for "no invoice yet"; a source
        // without a number would match every such document.
        if (nfakt <= 0 || cfirma.isEmpty())
            return out;
        struct Listed {
            QString key;
            int nfakt;
            QString nalog;
            int arhivskibroj;
        };
        // The candidates are collected first, so that the updates start only after the result set
        // is closed.
        std::vector<Listed> listed;
        {
            QVariantList params{kcg, cfirma, dok, nfakt, date, dokbroj1};
            QString unit;
            if (!allUnits) {
                unit = QStringLiteral(" and (firdel=?)");
                params << firdel;
            }
            // Takes documents that carry the same number or none, dated no later than the issue,
            // and leaves out the issue itself. A null nfakt is let in here and reads as 0 below.
            data::ResultSet rs = c.query(data::Sql(
                QStringLiteral("select dokbroj1, nfakt, nalog, arhivskibroj from dok1 where (kcg=?) and (cfirma=?) and "
                               "(dok=?) and ((nfakt=?) or (nfakt=0) or (nfakt is null)) and (data<=?) and "
                               "(dokbroj1<>?)%1 order by data, broj for update")
                    .arg(unit),
                params));
            while (rs.next())
                listed.push_back({rs.text(0), rs.value(1).toInt(), rs.text(2).trimmed(), rs.value(3).toInt()});
        }
        // With invoice 25 and archive number 7 to carry: a document with no invoice, no nalog and
        // no archive number takes both; one already on 25 without an archive number takes only the
        // 7; one with no invoice but a nalog is left alone; one on 25 with archive number 3 keeps
        // its 3.
        for (const Listed& l : listed) {
            goods::Columns values;
            bool carries = l.nfakt == nfakt;
            if (l.nfakt == 0 && l.nalog.isEmpty()) {
                values.emplace_back("nfakt", nfakt);
                values.emplace_back("faktura", faktura);
                // The description is overwritten together with the number, so any earlier text in
                // opis is lost.
                values.emplace_back("opis", QStringLiteral("Фактура бр.") + faktura);
                carries = true;
                ++out.invoices;
            }
            if (carries && arhivskibroj > 0 && l.arhivskibroj <= 0) {
                values.emplace_back("arhivskibroj", arhivskibroj);
                ++out.archiveNumbers;
            }
            // A document with nothing to take is not written at all, though its row stays locked
            // until the transaction ends.
            if (!values.empty())
                docs.updateHeader(l.key, values);
        }
        return out;
    });
}

// ---------------------------------------------------------------- prints

CumulativePrints::CumulativePrints(goods::Dm1GoodsReports& reports, InvoicePrinter& printer, data::Connection& conn,
                                   const data::Query& header, data::MemTable& mtemp, data::Session session)
    : m_reports(reports), m_printer(printer), m_conn(conn), m_header(header), m_mtemp(mtemp),
      m_session(std::move(session))
{
}

// Both datasets are given the invoice text, not nfakt, so they can be opened for an issue that has
// no invoice number yet.
void CumulativePrints::openInvoice()
{
    for (data::Query* q : {&m_reports.Qfak2b, &m_reports.Qfak2a}) {
        q->close();
        q->setParam(QStringLiteral("kcg"), text(m_header, "kcg"));
        q->setParam(QStringLiteral("cfirma"), text(m_header, "cfirma"));
        q->setParam(QStringLiteral("faktura"), text(m_header, "faktura"));
        q->setParam(QStringLiteral("dok"), text(m_header, "dok"));
        q->open();
    }
}

// Binds the header first, then lets the caller add its datasets, then prepares the pages. The rows
// are read while preparing, so the datasets must be open, and their filters set, until this
// returns.
report::PreparedReport CumulativePrints::layOut(const QString& layout, bool translate,
                                                const std::function<void(report::Report&)>& bind)
{
    report::Report rep
        = report::Report::fromFile(report::Layout::filePath(QStringLiteral("sales/") + layout + QStringLiteral(".xml")));
    m_printer.bindHeader(rep, m_printer.client(), layout, translate);
    bind(rep);
    return rep.prepare();
}

// Fills the print record, then opens the item lines and the document list, and lays out last.
// Qfak2a serves only to work out the record here; the pages get Qfak2c, Qfak2b and the list.
CumulativePrints::Outcome CumulativePrints::cumulative(bool allUnits)
{
    Outcome out;
    const InvoiceClient cl = m_printer.client();
    const QString dok = text(m_header, "dok");
    CumulativeRecord r;
    r.dok = dok;
    r.signatory = m_printer.signatory(cl, false);
    r.ima = m_printer.logoShown(cl, false);
    r.ima2 = m_printer.stampShown(cl);
    r.fl2 = F(m_header, "fl2")->asInteger();
    r.fl3 = F(m_header, "fl3")->asInteger();
    r.fl6 = F(m_header, "fl6")->asInteger();
    r.poclen = text(m_header, "poclen");
    if (F(m_header, "nfakt")->asInteger() > 0) {
        openInvoice();
        data::eachRow(m_reports.Qfak2a, [&](data::Dataset& row) {
            // One matching line is enough to raise a flag for the whole invoice. A line with
            // rabatp 10 but cena0 0 does not raise rabat1, as there is no price for the discount
            // to apply to.
            if (F(row, "rabatp")->asCurrency() > Currency() && F(row, "cena0")->asCurrency() > Currency())
                r.discounts.rabat1 = 1;
            if (F(row, "rabatp2")->asCurrency() > Currency())
                r.discounts.rabat2 = 1;
            if (F(row, "grabat")->asCurrency() > Currency())
                r.discounts.rabat3 = 1;
            r.discounts.prenddv += F(row, "prenddv")->asCurrency();
        });
        r.dolgvofakt = cl.i("dolgvofakt") == 1;
        // The balance is worked out only when the client's option asks for it, as of the date of
        // the issue and not of the day of printing.
        if (r.dolgvofakt)
            r.balance = unpaidBalance(m_conn, m_session, F(m_header, "firma")->asInteger(), F(m_header, "data")->asDate());
    } else {
        out.message = QStringLiteral("Внеси фактура");
        // The layout still shows the invoice text's documents: their sums.
        openInvoice();
    }
    fillCumulativeRecord(m_mtemp, r);

    data::Query& lines = m_reports.Qfak2c;
    lines.close();
    lines.setParam(QStringLiteral("kcg"), text(m_header, "kcg"));
    lines.setParam(QStringLiteral("cfirma"), text(m_header, "cfirma"));
    lines.setParam(QStringLiteral("faktura"), text(m_header, "faktura"));
    lines.open();
    // The sum is taken before the filter below is set, so listSum also counts documents without an
    // invoice number, which the pages leave out.
    const InvoiceList listed = refreshInvoiceList(m_reports, m_header, allUnits);
    out.listed = listed.opened;
    out.listSum = listed.sum;
    data::Query& list = m_reports.Qnfakt5;
    list.setFilter([](const data::Dataset& d) { return F(d, "nfakt")->asInteger() > 0; });
    list.setFiltered(true);
    // The list is shared with whoever shows it, so the filter is lifted on both ways out; an error
    // while laying out must not leave the list narrowed.
    try {
        out.pages = layOut(QStringLiteral("frxRFaktura3"), false, [&](report::Report& rep) {
            report::bindDataset(rep, QStringLiteral("lines"), lines);
            report::bindDataset(rep, QStringLiteral("sumi"), m_reports.Qfak2b);
            report::bindDataset(rep, QStringLiteral("documents"), list);
        });
    } catch (...) {
        list.setFiltered(false);
        throw;
    }
    list.setFiltered(false);
    return out;
}

// Sets partner and invoice text but no kind, unlike openInvoice. The print record is not refilled
// here.
report::PreparedReport CumulativePrints::unitBreakdown()
{
    data::Query& q = m_reports.Qfak2d;
    q.close();
    q.setParam(QStringLiteral("kcg"), text(m_header, "kcg"));
    q.setParam(QStringLiteral("cfirma"), text(m_header, "cfirma"));
    q.setParam(QStringLiteral("faktura"), text(m_header, "faktura"));
    q.open();
    return layOut(QStringLiteral("frxRQfak2d"), false,
                  [&](report::Report& rep) { report::bindDataset(rep, QStringLiteral("lines"), q); });
}

report::PreparedReport CumulativePrints::margin()
{
    openInvoice();
    // The only layout of this class asked for with translation on.
    return layOut(QStringLiteral("frxRcalc_izl"), true, [&](report::Report& rep) {
        report::bindDataset(rep, QStringLiteral("lines"), m_reports.Qfak2a);
        report::bindDataset(rep, QStringLiteral("sumi"), m_reports.Qfak2b);
    });
}

// Fills the record, lays out the pages and then, if there is an archive number, files a copy made
// from those same pages. The pages are set before the first return, so the caller can show them
// even when no copy is made.
CumulativeOutcome prepareAdvanceInvoice(InvoicePrinter& printer, data::Connection& conn, const data::Query& h,
                                        data::MemTable& mtemp, const data::Session& session)
{
    CumulativeOutcome out;
    const InvoiceClient cl = printer.client();
    const QString dok = text(h, "dok");
    AdvanceRecord r;
    r.signatory = printer.signatory(cl, false);
    r.ima = printer.logoShown(cl, false);
    r.ima2 = printer.stampShown(cl);
    r.discounts = invoiceDiscounts(conn, {text(h, "dokbroj1")});
    // The header's own amount replaces whatever invoiceDiscounts returned for prenddv; the order
    // of these two lines matters.
    r.discounts.prenddv = F(h, "prenddv")->asCurrency();
    r.book = archiveBook(conn, session.knig, dok);
    r.number = F(h, "arhivskibroj")->asInteger();
    r.year = session.godina;
    r.fl2 = F(h, "fl2")->asInteger();
    r.fl3 = F(h, "fl3")->asInteger();
    r.fl6 = F(h, "fl6")->asInteger();
    r.poclen = text(h, "poclen");
    fillAdvanceRecord(mtemp, r);

    InvoiceChoice choice;
    choice.layout = QStringLiteral("frxRFaktura1");
    choice.translate = true;
    out.pages = printer.layOut(choice, cl);
    if (r.number <= 0)
        return out;
    // A number without an archive book for the kind still prints; the message tells why there is
    // no copy.
    if (r.book.isEmpty()) {
        out.message = QStringLiteral("Документот не е предвиден за архивирање");
        return out;
    }
    const ArchiveCopy copy
        = printer.archiveCopy(out.pages, r.book, r.number, advanceFileName(text(h, "afaktura"), r.number));
    out.pdf = copy.pdf;
    out.registered = copy.registered;
    out.status = copy.status;
    return out;
}

} // namespace kovra::sales
