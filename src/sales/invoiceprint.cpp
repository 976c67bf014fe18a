/*
 * Turns the current issue into a laid-out invoice and, depending on the mode, a PDF and an archive
 * entry. InvoicePrinter::prepare drives it: facts gathers what the choice depends on,
 * chooseInvoiceLayout picks a layout from that without touching the database, fillRecord writes
 * the one-row print record, and layOut binds the data and prepares the pages. The print record is
 * shared with the layouts, so it has to be filled before they run. Much of the work sits in free
 * functions that get what they need as arguments, so other prints can use them too.
 */
#include "sales/invoiceprint.h"

#include "books/archive.h"
#include "core/errors.h"
#include "core/formats.h"
#include "core/paths.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "office/filenames.h"
#include "report/dataset_source.h"
#include "report/datasource.h"
#include "report/exports.h"
#include "report/layout.h"
#include "report/report.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace kovra::sales {

using core::Currency;
using data::F;
using data::text;

namespace {

// This kind leaves prepare before anything is laid out, skips the account pair in archiveBook and
// gets its own entry text in archiveCopy.
const QString kAdvance = QStringLiteral("avf");

// Copies the whole result into memory, so the returned source no longer depends on the result set,
// which ends with this function. A statement without rows still gives a source with its column
// names, so callers have to check rowCount before reading row 0.
std::shared_ptr<report::MemorySource> rowsOf(data::Connection& conn, const data::Sql& sql)
{
    data::ResultSet rs = conn.query(sql);
    QStringList names;
    for (const data::ColumnInfo& c : rs.columns())
        names << c.name;
    auto rows = std::make_shared<report::MemorySource>(names);
    while (rs.next()) {
        QVariantList values;
        // Amounts reach the layouts as datasets hand them over (numbers the
        // formats of the layout apply to).
        for (int i = 0; i < rs.columnCount(); ++i) {
            const QVariant v = rs.value(i);
            // Only Currency values are converted; every other type passes through unchanged.
            values << (v.metaType() == QMetaType::fromType<Currency>() ? QVariant(v.value<Currency>().toDouble()) : v);
        }
        rows->appendRow(values);
    }
    return rows;
}

// "?,?,?" for an "in" list of n values.
QString marks(qsizetype n)
{
    // For n = 0 this gives an empty string and the statement would read "in ()". Callers therefore
    // return early on an empty list or pass one that holds at least one key.
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(u',');
}

// Gives the values to bind to the placeholders of marks, in list order. Both have to be built from
// the same list, or the number of parameters no longer fits the statement.
QVariantList variants(const QStringList& values)
{
    QVariantList v;
    for (const QString& s : values)
        v << s;
    return v;
}

QString kindDescription(data::Connection& conn, const QString& dok)
{
    return conn.scalar(data::Sql("select dok_opis from dok where dok=?", {dok})).toString().trimmed();
}

} // namespace

// ---------------------------------------------------------------- choice

int invoiceLayoutKind(int clientKind, int warehouseKind)
{
    // A warehouse value of 0 means no override, so a warehouse cannot ask for layout kind 0; only
    // the client setting can. Client 5 with warehouse 7 gives 7, client 5 with warehouse 0 gives
    // 5, and 0 with 0 gives 0, which is the layout frxRFaktura0.
    return warehouseKind > 0 ? warehouseKind : clientKind;
}

// Shared by the layout choice and the invoice e-mail, so a kind added here changes the language of
// both. The comparison is exact: case and surrounding blanks count.
bool isEnglishInvoice(const QString& dok)
{
    return dok == u"izvoz" || dok == u"crdnt" || dok == u"dbtnt";
}

// The order of the tests is the rule. The advance, the two fn kinds, islon and the English kinds
// are settled first and so need no nfakt; every kind after them is refused with NoInvoice when
// nfakt is 0 or less. Only then does the configured layout kind count.
InvoiceChoice chooseInvoiceLayout(const InvoiceFacts& f)
{
    InvoiceChoice c;
    const bool several = f.documents >= 2;
    if (f.dok == kAdvance) {
        c.kind = InvoiceChoice::Kind::Advance;
        return c;
    }
    if (f.dok == u"fnod" || f.dok == u"fnzdi") {
        c.layout = QStringLiteral("frxRFnOd");
        c.translate = true;
        return c;
    }
    if (f.dok == u"islon") {
        c.layout = QStringLiteral("frxRFlon");
        c.translate = true;
        return c;
    }
    if (isEnglishInvoice(f.dok)) {
        c.english = true;
        c.allDocuments = several;
        c.layout = several ? QStringLiteral("frxRinvoice2") : QStringLiteral("frxRinvoice");
        c.translate = !several;
        return c;
    }
    if (f.nfakt <= 0) {
        c.kind = InvoiceChoice::Kind::NoInvoice;
        return c;
    }
    // A natural person without a fiscal receipt gets the payment form,
    // unless the client prints normal invoices to everyone (fl8).
    const bool naturalPerson = f.plice != 0 && f.fl8 != 1 && f.fisk != 1;
    int kind = f.layoutKind;
    // Layout 5 is not used for an invoice with a discount. A client set to 5 whose issue has any
    // rabat flag continues as kind 1, and so reaches the normal invoice below the switch.
    if (kind == 5 && f.discount)
        kind = 1;
    // Kinds 0, 4, 6 and 7 return without looking at the number of documents. allDocuments stays
    // false for them, so layOutInvoice binds the lines of the current issue alone.
    switch (kind) {
    case 0:
        c.layout = QStringLiteral("frxRFaktura0");
        c.translate = true;
        return c;
    case 4:
        c.layout = QStringLiteral("frxRFaktura4");
        c.translate = true;
        return c;
    case 6:
        c.layout = QStringLiteral("frxRFaktura6");
        c.subAccount = true;
        return c;
    case 7:
        if (naturalPerson) {
            c.layout = QStringLiteral("frxRFakturaFL");
            c.translate = true;
            c.firstLineField = QStringLiteral("opis15");
        } else {
            c.layout = QStringLiteral("frxRFaktura7");
        }
        return c;
    case 5:
    case 8:
        if (!several) {
            c.layout = kind == 5 ? QStringLiteral("frxRFaktura5") : QStringLiteral("frxRFaktura8");
            return c;
        }
        // Layouts 5 and 8 serve a single document. With two or more, the break leads to the normal
        // invoice, which has a layout for several documents.
        break;
    default:
        break;
    }
    // The normal invoice (kind 1, and every kind the client setting does not
    // name).
    if (several) {
        c.layout = QStringLiteral("frxRFaktura2");
        c.translate = true;
        c.allDocuments = true;
    } else if (f.speccode.trimmed() == u"BR1") {
        c.layout = QStringLiteral("frxRfaktura_BR");
        c.firstLineField = QStringLiteral("opis1");
    } else if (f.speccode.trimmed().isEmpty() && naturalPerson) {
        c.layout = QStringLiteral("frxRFakturaFL");
        c.translate = true;
        c.firstLineField = QStringLiteral("opis15");
    } else {
        c.layout = QStringLiteral("frxRFaktura1");
        c.translate = true;
    }
    return c;
}

// ---------------------------------------------------------------- texts

QString vatLawText(int fl2, int fl3, int fl6, const QString& poclen, Currency amount)
{
    // Each matching flag overwrites the sentence before it instead of adding to it. With fl2 = 1
    // and fl6 = 1 the result is the exemption sentence, which quotes poclen and leaves the amount
    // out. Without a flag set to 1 the text is empty.
    const QString sum = core::formatFloat(QStringLiteral("#,##0.00"), amount);
    QString t;
    if (fl2 == 1)
        t = QStringLiteral("Пренесување на даночна обврска согласно член 32а, став 1, точка 1 и член 53 став 6 од Законот "
                           "за ДДВ, во износ од ")
            + sum + QStringLiteral(" денари.");
    if (fl3 == 1)
        t = QStringLiteral("Пренесување на даночна обврска согласно член 32a, став 1, точка 2 од Законот за ДДВ, службен "
                           "весник број 12/2014 во износ од ")
            + sum + QStringLiteral(" денари.");
    if (fl6 == 1)
        t = QStringLiteral("Ослободено од ДДВ по член ") + poclen.trimmed() + QStringLiteral(" од Законот за ДДВ.");
    return t;
}

QString archiveStamp(const QString& book, int number, int year)
{
    // year % 100 turns 2014 into 14, but 2005 into 5, which is why the year goes through
    // nulinapred with a width of 2.
    return book.trimmed() + u'-' + QString::number(number) + u'/' + core::nulinapred(year % 100, 2);
}

QString balanceText(bool option, const QString& speccode, qint64 balance)
{
    // The second condition replaces the first text rather than extending it. With the option on,
    // BR1 and a balance of 1500, the reader sees the meter sentence with "1500", without
    // separators or decimals; another speccode gives the first sentence with the formatted amount.
    // A balance of 0 leaves the line empty in both cases.
    QString t;
    if (option && balance > 0)
        t = QStringLiteral("Имате претходна неплатена обврска ")
            + core::formatFloat(QStringLiteral("#,##0.00"), Currency::fromUnits(balance));
    if (speccode.trimmed() == u"BR1" && balance != 0)
        t = QStringLiteral("Вашата претходна финансиска состојба изнесува ") + QString::number(balance)
            + QStringLiteral(" денари.");
    return t;
}

// ---------------------------------------------------------------- data

QString kindBook(data::Connection& conn, const QString& dok)
{
    return conn.scalar(data::Sql("select kod_doks from dok where dok=?", {dok})).toString().trimmed();
}

QString archiveBook(data::Connection& conn, int knig, const QString& dok)
{
    // The account pair depends on knig and not on the kind, so once its kod_doks1 is set every
    // kind but the advance goes into that one book. If several pairs match, the one with the
    // lowest idkonta120220 decides. The result can still be empty when the kind has no book
    // either; prepare then refuses to archive.
    if (dok != kAdvance) {
        const QString pair = conn.scalar(data::Sql("select kod_doks1 from konta120220 where (knig=?) and (k120='1200') "
                                                   "order by idkonta120220 limit 1",
                                                   {knig}))
                                 .toString()
                                 .trimmed();
        if (!pair.isEmpty())
            return pair;
    }
    return kindBook(conn, dok);
}

// Works in two steps: collect the receivable accounts of the session's knig, then sum debit minus
// credit of the partner on them. Only entries of the session's client and year count, and the
// comparison data<? leaves out those dated on the given day itself.
qint64 unpaidBalance(data::Connection& conn, const data::Session& s, int firma, const QDate& date)
{
    QStringList accounts;
    {
        data::ResultSet rs = conn.query(data::Sql("select k120 from konta120220 where (knig=?) and (den=1)", {s.knig}));
        while (rs.next())
            if (!rs.text(0).trimmed().isEmpty())
                accounts << rs.text(0).trimmed();
    }
    // Without accounts the "in" list would be empty, and without a valid date there is no limit to
    // compare with, so both cases count as no debt.
    if (accounts.isEmpty() || !date.isValid())
        return 0;
    // The order has to follow the question marks of the statement: five fixed values, then the
    // accounts. With two accounts the list becomes "(?,?)" and seven values are bound.
    QVariantList params{s.knig, s.client, s.godina, firma, date};
    params += variants(accounts);
    // coalesce makes the sum 0 instead of null for a partner without matching entries.
    const QVariant dolg = conn.scalar(
        data::Sql(QStringLiteral("select coalesce(sum(dolguva-pobaruva),0) from gkniga where (knig=?) and (client=?) and "
                                 "(godina=?) and (firma=?) and (data<?) and (konto in (%1))")
                      .arg(marks(accounts.size())),
                  params));
    return dolg.value<Currency>().roundToUnits();
}

// ---------------------------------------------------------------- printer

QVariant InvoiceClient::v(const char* name) const
{
    // A missing source, an unknown column or a client without a row all give an invalid QVariant.
    // s() then returns an empty text and i() returns 0, so tests such as i("fl14") == 1 simply
    // fail and callers need no check of their own.
    const int i = row ? row->fieldIndex(QLatin1String(name)) : -1;
    return i >= 0 && row->rowCount() > 0 ? row->value(0, i) : QVariant();
}

InvoiceClient invoiceClient(data::Connection& conn, const data::Session& session)
{
    return {rowsOf(conn, data::Sql("select * from clients where (knig=?) and (client=?)", {session.knig, session.client}))};
}

std::shared_ptr<report::MemorySource> invoiceBuyer(data::Connection& conn, const QString& cfirma)
{
    return rowsOf(conn, data::Sql("select * from firmi where cfirma=?", {cfirma}));
}

std::shared_ptr<report::MemorySource> reportRows(data::Connection& conn, const data::Sql& sql)
{
    return rowsOf(conn, sql);
}

// Each flag is the max of a comparison over all rows, so one matching row in one document is
// enough to make it 1. The coalesce calls turn the null of documents without rows into 0.
InvoiceDiscounts invoiceDiscounts(data::Connection& conn, const QStringList& docs)
{
    InvoiceDiscounts d;
    if (docs.isEmpty())
        return d;
    {
        // rabat1 needs both conditions on the same line: a line with rabatp 10 and cena0 0 does
        // not set it, while one with rabatp 10 and cena0 100 does.
        data::ResultSet rs = conn.query(data::Sql(
            QStringLiteral("select coalesce(max((rabatp>0) and (cena0>0)),0), coalesce(max(rabatp2>0),0) from dok2 "
                           "where dokbroj1 in (%1)")
                .arg(marks(docs.size())),
            variants(docs)));
        if (rs.next()) {
            d.rabat1 = rs.value(0).toInt();
            d.rabat2 = rs.value(1).toInt();
        }
    }
    // The document discount and the reverse-charge amount are kept in the headers (dok1), not in
    // the lines, hence the second statement over the same keys.
    data::ResultSet rs = conn.query(data::Sql(
        QStringLiteral("select coalesce(max(grabat>0),0), coalesce(sum(prenddv),0) from dok1 where dokbroj1 in (%1)")
            .arg(marks(docs.size())),
        variants(docs)));
    if (rs.next()) {
        d.rabat3 = rs.value(0).toInt();
        d.prenddv = rs.amount(1);
    }
    return d;
}

QString authorisedPerson(data::Connection& conn, const data::Session& session, int ovl)
{
    // Zero or less means that no person was chosen, so the table is not asked. Among several
    // matching rows the lowest idovlasteni wins.
    if (ovl <= 0)
        return {};
    return conn
        .scalar(data::Sql("select imeiprezime from ovlasteni where (knig=?) and (client=?) and (ovl=?) "
                          "order by idovlasteni limit 1",
                          {session.knig, session.client, ovl}))
        .toString()
        .trimmed();
}

QString invoiceSignatory(data::Connection& conn, const data::Session& session, const InvoiceClient& client, bool english,
                         bool lookup, int ovl)
{
    // The manager is the starting value and stays when the lookup is off or finds a blank name, so
    // a document with an unknown ovl is still signed by the manager.
    QString signatory = english ? client.s("upravitel2") : client.s("upravitel");
    if (lookup)
        if (const QString name = authorisedPerson(conn, session, ovl); !name.isEmpty())
            signatory = name;
    return signatory.trimmed();
}

bool pictureExists(const QString& path)
{
    // isFile also turns down a path that names a folder. The path is trimmed for both tests, as
    // bindDocumentHeader trims the one it hands to the layout.
    return !path.trimmed().isEmpty() && QFileInfo(path.trimmed()).isFile();
}

// The goods part and the print record are held by reference and have to outlive the printer. The
// session is the printer's own copy, so a later change of the caller's session does not reach it.
InvoicePrinter::InvoicePrinter(goods::Dm1Goods& goods, data::Session session, data::MemTable& mtemp,
                               Translators translators)
    : m_goods(goods), m_session(std::move(session)), m_mtemp(mtemp), m_translators(std::move(translators))
{
}

namespace {

// The documents of the current issue's invoice: the client-year's documents
// of its kind with its partner and invoice text; the issue alone without an
// invoice text.
QStringList invoiceDocuments(data::Connection& conn, const data::Query& h)
{
    const QString faktura = text(h, "faktura");
    // Without this test, an issue that has no invoice text yet would be grouped with the partner's
    // other issues whose text is blank too.
    if (faktura.trimmed().isEmpty())
        return {text(h, "dokbroj1")};
    QStringList keys;
    // For an issue D3 with the invoice text "15", where D1 and D2 of the same partner, kind and
    // client-year carry "15" too, the result is D1, D2, D3 by date and number. chooseInvoiceLayout
    // then sees three documents.
    data::ResultSet rs = conn.query(data::Sql("select dokbroj1 from dok1 where (kcg=?) and (firma=?) and (faktura=?) and "
                                              "(dok=?) and (dokbroj1>'') order by data, broj",
                                              {text(h, "kcg"), F(h, "firma")->asInteger(), faktura, text(h, "dok")}));
    while (rs.next())
        keys << rs.text(0);
    // The current issue is added at the end when the statement did not return it. The list is
    // therefore never empty and always contains that issue, which the "in" lists built from it
    // rely on.
    if (!keys.contains(text(h, "dokbroj1")))
        keys << text(h, "dokbroj1");
    return keys;
}

} // namespace

int InvoicePrinter::documentCount()
{
    return int(invoiceDocuments(m_goods.connection(), m_goods.Qizlez1).size());
}

InvoiceFacts InvoicePrinter::facts()
{
    data::Connection& conn = m_goods.connection();
    const data::Query& h = m_goods.Qizlez1;
    InvoiceFacts f;
    f.dok = text(h, "dok");
    // Stays 1, the normal invoice, when the session's client has no row; a row that is found
    // replaces it, even with 0.
    int clientKind = 1;
    {
        data::ResultSet rs = conn.query(data::Sql("select faktura_vid, fl8 from clients where (knig=?) and (client=?)",
                                                  {m_session.knig, m_session.client}));
        if (rs.next()) {
            clientKind = rs.value(0).toInt();
            f.fl8 = rs.value(1).toInt();
        }
    }
    const int warehouseKind = conn.scalar(data::Sql("select faktura_vid2 from mag where (knig=?) and (client=?) and (mag=?)",
                                                    {m_session.knig, m_session.client, text(h, "mag")}))
                                  .toInt();
    f.layoutKind = invoiceLayoutKind(clientKind, warehouseKind);
    const QStringList docs = invoiceDocuments(conn, h);
    f.documents = int(docs.size());
    const InvoiceDiscounts discounts = invoiceDiscounts(conn, docs);
    // The three flags are merged into one because the layout choice reads it just to decide
    // whether kind 5 may be used. fillRecord asks for them again and stores them separately.
    f.discount = discounts.rabat1 == 1 || discounts.rabat2 == 1 || discounts.rabat3 == 1;
    f.plice = conn.scalar(data::Sql("select plice from firmi where cfirma=?", {text(h, "cfirma")})).toInt();
    f.fisk = F(h, "fisk")->asInteger();
    f.speccode = text(h, "speccode");
    f.nfakt = F(h, "nfakt")->asInteger();
    return f;
}

// Writes everything the layouts read from Mtemp. The order of the steps matters, because some
// fields are first set for the usual layouts and then overwritten for special ones: opis15 by the
// first line's text, opis5 by the payment sub-account.
void InvoicePrinter::fillRecord(const InvoiceChoice& choice, InvoiceMode mode, const InvoiceClient& cl)
{
    data::Connection& conn = m_goods.connection();
    const data::Query& h = m_goods.Qizlez1;
    const QString dok = text(h, "dok");
    const QStringList docs = invoiceDocuments(conn, h);

    // Discounts of the lines and the reverse-charge amount, over every
    // document of the invoice.
    InvoiceDiscounts discounts = invoiceDiscounts(conn, docs);
    // A single document takes the amount from the open header dataset; two or more take the sum
    // from the database. Two documents with 100 and 50 thus put 150 into the VAT-law sentence.
    if (docs.size() < 2)
        discounts.prenddv = F(h, "prenddv")->asCurrency();
    const Currency prenddv = discounts.prenddv;

    // Emptying first leaves exactly one record, so nothing of an earlier print remains. The fields
    // are set between append and the post at the end.
    m_mtemp.emptyTable();
    m_mtemp.append();
    auto set = [&](const char* name, const QVariant& v) { m_mtemp.fieldByName(QLatin1String(name))->setValue(v); };

    set("ovlastenolice", signatory(cl, choice.english));
    set("ima", logoShown(cl, choice.english));
    set("ima2", stampShown(cl));
    set("rabat1", discounts.rabat1);
    set("rabat2", discounts.rabat2);
    set("rabat3", discounts.rabat3);
    set("isp", 0);
    set("odjava", dok == u"OdKns" ? 1 : 0);
    set("izn20", 0);
    set("arh", int(mode));
    // The same call as in prepare, so the book in the printed stamp agrees with the folder and
    // register entry of the archive copy.
    const QString book = archiveBook(conn, m_session.knig, dok);
    set("celarhivski", archiveStamp(book, F(h, "arhivskibroj")->asInteger(), m_session.godina));
    set("opis5", vatLawText(F(h, "fl2")->asInteger(), F(h, "fl3")->asInteger(), F(h, "fl6")->asInteger(),
                            text(h, "poclen"), prenddv));

    // Without the client's dolgvofakt option the ledger is not asked and the balance is 0, which
    // leaves opis11 empty on the meter invoice as well.
    const qint64 balance = cl.i("dolgvofakt") == 1
                               ? unpaidBalance(conn, m_session, F(h, "firma")->asInteger(), F(h, "data")->asDate())
                               : 0;
    if (!choice.english)
        set("opis11", balanceText(cl.i("dolgvofakt") == 1, text(h, "speccode"), balance));

    // opis12 and opis13 have two uses. On English layouts they hold the document's title and the
    // heading of its origin or reason text; on domestic ones the sales representative and
    // authorised person 2. The last English branch stands for dbtnt, the remaining kind of
    // isEnglishInvoice.
    if (choice.english) {
        if (dok == u"izvoz") {
            set("opis12", advancePayment ? QStringLiteral("Advance Payment Invoice") : QStringLiteral("Invoice"));
            set("opis13", QStringLiteral("Declaration of origin:"));
        } else if (dok == u"crdnt") {
            set("opis12", QStringLiteral("Credit note"));
            set("opis13", QStringLiteral("Reason for Credit"));
        } else {
            set("opis12", QStringLiteral("Debit note"));
            set("opis13", QStringLiteral("Reason for Debit"));
        }
    } else {
        if (cl.i("fl14") == 1)
            set("opis12", QStringLiteral("Комерцијалист: ") + text(h, "kmc_ime"));
        set("opis13", authorisedPerson(conn, m_session, 2));
        set("opis15", authorisedPerson(conn, m_session, 3));
    }
    if (!text(h, "orderno").trimmed().isEmpty())
        set("opis14", QStringLiteral("По дог.тендер: ") + text(h, "orderno").trimmed());

    // Has to come after the block above: on the natural-person layout the target is opis15, and
    // the line's text replaces authorised person 3 there. If the lines are closed or empty, that
    // name stays in the field.
    if (!choice.firstLineField.isEmpty()) {
        const data::Query& lines = m_goods.Qizlez2;
        if (lines.isActive() && lines.recordCount() > 0) {
            report::DatasetSource src(lines);
            const int i = src.fieldIndex(QStringLiteral("opis2"));
            m_mtemp.fieldByName(choice.firstLineField)->setValue(i >= 0 ? src.value(0, i).toString() : QString());
        }
    }
    // Replaces the VAT-law sentence in opis5, so it has to run after it. The text is cut at fixed
    // places into 10, 3 and 2 characters: "123456789012345" becomes "1234567890", "123" and "45".
    // A shorter text leaves the later parts short or empty.
    if (choice.subAccount) {
        const QString sub = conn.scalar(data::Sql("select podsmetka from tris_podsm where kn_cli=? order by idtris_podsm "
                                                  "limit 1",
                                                  {m_session.kn_cli()}))
                                .toString();
        set("opis5", sub.left(10));
        set("opis6", sub.mid(10, 3));
        set("opis7", sub.mid(13, 2));
    }
    m_mtemp.post();
}

// Expects the print record to be filled already. It loads the layout file, binds header, lines and
// serial numbers, and prepares the pages last, since they are built from what is bound.
report::PreparedReport layOutInvoice(goods::Dm1Goods& goods, data::MemTable& mtemp, const InvoiceClient& cl,
                                     const QString& layout, bool allDocuments,
                                     const std::function<QString(const QString&, const QString&)>& translator)
{
    data::Connection& conn = goods.connection();
    const data::Query& h = goods.Qizlez1;
    report::Report rep =
        report::Report::fromFile(report::Layout::filePath(QStringLiteral("sales/") + layout + QStringLiteral(".xml")));
    bindInvoiceHeader(rep, goods, mtemp, cl, translator);

    // The lines: the issue's own, with the item's long description; or
    // those of every document of the invoice with their document's number
    // and date.
    const QStringList docs = allDocuments ? invoiceDocuments(conn, h) : QStringList{text(h, "dokbroj1")};
    if (allDocuments) {
        // The left join keeps lines whose item is not in parts. Sorting by date and number first
        // keeps the lines of one document together, in the same document order as
        // invoiceDocuments.
        rep.bind(QStringLiteral("izlez2"),
                 rowsOf(conn, data::Sql(QStringLiteral("select a.*, concat(p.opis_item, ' ', a.opis) as opis2, p.em, "
                                                       "p.cel_opis, b.cbroj as dok_cbroj, b.data as dok_data, "
                                                       "b.dolguva_f as dok_dolguva_f from dok2 a "
                                                       "join dok1 b on (b.dokbroj1=a.dokbroj1) "
                                                       "left outer join parts p on (p.citemno=a.citemno) "
                                                       "where a.dokbroj1 in (%1) order by b.data, b.broj, a.iddok2")
                                            .arg(marks(docs.size())),
                                        variants(docs))));
        // Gives one row of totals, with kolku as the number of documents. It is bound in this
        // branch alone, so a layout that reads sumi has to be chosen with allDocuments set.
        rep.bind(QStringLiteral("sumi"),
                 rowsOf(conn, data::Sql(QStringLiteral("select count(*) as kolku, sum(osn0) as osn0, sum(osn1) as osn1, "
                                                       "sum(ddv1) as ddv1, sum(vkup1) as vkup1, sum(osn2) as osn2, "
                                                       "sum(ddv2) as ddv2, sum(vkup2) as vkup2, sum(osn5) as osn5, "
                                                       "sum(ddv5) as ddv5, sum(vkup5) as vkup5, sum(dolguva_f) as "
                                                       "dolguva_f, sum(prenddv) as prenddv from dok1 where dokbroj1 in (%1)")
                                            .arg(marks(docs.size())),
                                        variants(docs))));
    } else {
        // The lines as the grid shows them (opis2 is the grid's text), with
        // the item's long description.
        const data::Query& lines = goods.Qizlez2;
        report::DatasetSource src(lines);
        QStringList fields = src.fieldNames();
        // Added as the last column, so the loop below has to append the long text after all the
        // grid's values; otherwise names and values no longer line up.
        fields << QStringLiteral("cel_opis");
        auto rows = std::make_shared<report::MemorySource>(fields);
        QHash<QString, QString> longText;
        {
            // Reads the long texts of the issue's items in one statement instead of one per line.
            // An item without a parts row is absent from the map and gets an empty text.
            data::ResultSet rs = conn.query(data::Sql("select distinct a.citemno, p.cel_opis from dok2 a join parts p on "
                                                      "(p.citemno=a.citemno) where a.dokbroj1=?",
                                                      {text(h, "dokbroj1")}));
            while (rs.next())
                longText.insert(rs.text(0), rs.text(1));
        }
        const int citemno = src.fieldIndex(QStringLiteral("citemno"));
        // With the lines closed the loop does not run, and the layout gets a source with columns
        // but no rows.
        for (int r = 0; lines.isActive() && r < src.rowCount(); ++r) {
            QVariantList values;
            for (int i = 0; i < src.fieldNames().size(); ++i)
                values << src.value(r, i);
            values << longText.value(citemno >= 0 ? src.value(r, citemno).toString() : QString());
            rows->appendRow(values);
        }
        rep.bind(QStringLiteral("izlez2"), rows);
    }
    // Uses the same document keys as the lines, so both branches see the serial numbers of exactly
    // the documents they print. Sorting by iddok2 keeps those of one line together.
    rep.bind(QStringLiteral("serials"),
             rowsOf(conn, data::Sql(QStringLiteral("select iddok2, sbroj, garancija, koliz, note from sbroevi where "
                                                   "dokbroj1 in (%1) order by iddok2, sbroj")
                                        .arg(marks(docs.size())),
                                    variants(docs))));
    return rep.prepare();
}

void bindInvoiceHeader(report::Report& rep, goods::Dm1Goods& goods, data::MemTable& mtemp, const InvoiceClient& cl,
                       const std::function<QString(const QString&, const QString&)>& translator)
{
    bindDocumentHeader(rep, goods.connection(), goods.Qizlez1, QStringLiteral("izlez1"), mtemp, cl, translator);
}

void bindDocumentHeader(report::Report& rep, data::Connection& conn, const data::Dataset& h, const QString& headerName,
                        data::MemTable& mtemp, const InvoiceClient& cl,
                        const std::function<QString(const QString&, const QString&)>& translator)
{
    report::bindDataset(rep, headerName, h);
    report::bindDataset(rep, QStringLiteral("Mtemp"), mtemp);
    rep.bind(QStringLiteral("clients"), cl.row);
    rep.bind(QStringLiteral("firmi"), invoiceBuyer(conn, text(h, "cfirma")));
    rep.bind(QStringLiteral("dok"), rowsOf(conn, data::Sql("select * from dok where dok=?", {text(h, "dok")})));
    // The paths are passed on whether or not the files exist. For the invoice that is told by ima
    // and ima2 of the print record, which fillRecord sets.
    rep.setVariable(QStringLiteral("logo"), cl.s("logo").trimmed());
    rep.setVariable(QStringLiteral("logo2"), cl.s("logo2").trimmed());
    rep.setVariable(QStringLiteral("logo3"), cl.s("logo3").trimmed());
    // An empty function means no translation, and the report is then left without a translator.
    if (translator)
        rep.setTranslator(translator);
}

// Goes from folder to file to register. A folder that cannot be made throws before anything is
// written, and because the entry comes last, an export that throws leaves no entry pointing to a
// missing file.
ArchiveCopy archiveCopy(data::Connection& conn, const data::Session& session, const data::Query& h,
                        const report::PreparedReport& pages, const QString& book, int number, const QString& fileName)
{
    ArchiveCopy out;
    const QString folder = books::kindFolder(books::ensureArchiveRoot(conn, session), session.godina, book);
    if (!QDir().mkpath(folder))
        throw core::FileError(QStringLiteral("Фолдерот не може да се направи"), folder);
    out.pdf = office::pathUnder(folder, fileName);
    report::exportPdf(pages, out.pdf);
    books::DocumentEntry e;
    e.year = session.godina;
    e.kind = book;
    e.number = number;
    e.data = F(h, "data")->asDate();
    const QString kindName = kindDescription(conn, text(h, "dok"));
    // For an ordinary issue with invoice text 15, a kind described as "Извоз" and warehouse 01 the
    // entry reads "Фактура 15 Извоз 01". The advance is described by its afaktura instead.
    e.opis = text(h, "dok") == kAdvance
                 ? kindName + text(h, "afaktura") + u' ' + text(h, "mag")
                 : QStringLiteral("Фактура ") + text(h, "faktura") + u' ' + kindName + u' ' + text(h, "mag");
    e.firma = F(h, "firma")->asInteger();
    e.folderdok = QDir::toNativeSeparators(out.pdf);
    // By now the PDF is on disk and stays there whatever the result. A status other than Added or
    // NoRight leaves both registered false and the status text empty.
    const books::EntryStatus st = books::registerDocument(conn, session, e);
    out.registered = st == books::EntryStatus::Added;
    if (st == books::EntryStatus::Added)
        out.status = QStringLiteral("Uspesno arhiviranje");
    else if (st == books::EntryStatus::NoRight)
        out.status = QStringLiteral("Немате овластвување за промени");
    return out;
}

// Every early return leaves laidOut false and pages empty, so callers should look at laidOut
// before using the pages. The reason is in choice.kind or message, except for an archive number of
// 0 or less, which returns without a message.
InvoicePrinter::Outcome InvoicePrinter::prepare(InvoiceMode mode)
{
    data::Connection& conn = m_goods.connection();
    const data::Query& h = m_goods.Qizlez1;
    Outcome out;
    out.choice = chooseInvoiceLayout(facts());
    if (out.choice.kind == InvoiceChoice::Kind::NoInvoice) {
        out.message = QStringLiteral("Внеси фактура");
        return out;
    }
    // No message is set here; the caller recognises the advance by choice.kind.
    if (out.choice.kind == InvoiceChoice::Kind::Advance)
        return out;
    const int number = F(h, "arhivskibroj")->asInteger();
    const QString book = archiveBook(conn, m_session.knig, text(h, "dok"));
    // Both checks come before the record is filled, so a refused archive copy leaves Mtemp as it
    // was.
    if (mode == InvoiceMode::Archive) {
        if (number <= 0)
            return out;
        if (book.isEmpty()) {
            out.message = QStringLiteral("Документот не е предвиден за архивирање");
            return out;
        }
    }

    const InvoiceClient cl = invoiceClient(conn, m_session);
    // Has to precede layOut, which binds the print record as it stands.
    fillRecord(out.choice, mode, cl);
    out.pages = layOut(out.choice, cl);
    out.laidOut = true;

    const QString faktura = text(h, "faktura").trimmed();
    if (mode == InvoiceMode::Archive) {
        // The archive number is part of the file name, so issues that share an invoice text but
        // have different numbers do not overwrite each other's copies.
        const ArchiveCopy copy = archiveCopy(out.pages, book, number,
                                             QStringLiteral("Faktura ") + faktura + u' ' + core::nulinapred(number, 4)
                                                 + QStringLiteral(".pdf"));
        out.pdf = copy.pdf;
        out.registered = copy.registered;
        out.status = copy.status;
    } else if (mode == InvoiceMode::Pdf) {
        // Follows the pattern of invoicePdfName, which also gives the mail its subject; changing
        // one alone would make the two differ. Without an archive number in the name, a repeated
        // export of the same invoice goes to the same path.
        out.pdf = office::pathUnder(core::paths::tempDir(), QStringLiteral("Faktura ") + faktura + QStringLiteral(".pdf"));
        report::exportPdf(out.pages, out.pdf);
    }
    return out;
}

// Returns an empty function when the printer was built without translators or the chosen layout is
// not to be translated; bindDocumentHeader accepts that as printing the layout as drawn.
std::function<QString(const QString&, const QString&)> InvoicePrinter::translator(const QString& layout,
                                                                               bool translate) const
{
    if (m_translators && translate)
        return m_translators(layout);
    return {};
}

InvoiceClient InvoicePrinter::client()
{
    return invoiceClient(m_goods.connection(), m_session);
}

// A blank or non-numeric ovl becomes 0, for which authorisedPerson returns nothing, so the manager
// signs. English layouts skip the lookup altogether.
QString InvoicePrinter::signatory(const InvoiceClient& cl, bool english)
{
    return invoiceSignatory(m_goods.connection(), m_session, cl, english, !english,
                            text(m_goods.Qizlez1, "ovl").trimmed().toInt());
}

int InvoicePrinter::logoShown(const InvoiceClient& cl, bool english) const
{
    return pictureExists(english ? cl.s("logo2") : cl.s("logo")) ? 1 : 0;
}

// Needs both the caller's choice and an existing file; set stamp before prepare, since fillRecord
// stores the result in the print record.
int InvoicePrinter::stampShown(const InvoiceClient& cl) const
{
    return stamp && pictureExists(cl.s("logo3")) ? 1 : 0;
}

report::PreparedReport InvoicePrinter::layOut(const InvoiceChoice& choice, const InvoiceClient& cl)
{
    return layOutInvoice(m_goods, m_mtemp, cl, choice.layout, choice.allDocuments,
                         translator(choice.layout, choice.translate));
}

void InvoicePrinter::bindHeader(report::Report& rep, const InvoiceClient& cl, const QString& layout, bool translate)
{
    bindInvoiceHeader(rep, m_goods, m_mtemp, cl, translator(layout, translate));
}

ArchiveCopy InvoicePrinter::archiveCopy(const report::PreparedReport& pages, const QString& book, int number,
                                        const QString& fileName)
{
    // The qualifier is needed: inside the class the plain name finds this member, whose parameters
    // differ, and not the free function.
    return sales::archiveCopy(m_goods.connection(), m_session, m_goods.Qizlez1, pages, book, number, fileName);
}

} // namespace kovra::sales
