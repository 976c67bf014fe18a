/*
 * Lays out the current offer document and, when asked, turns it into a PDF and an e-mail about it.
 * prepare is the centre: it checks that printing is allowed, stores and rereads header and lines,
 * picks the layout, fills the one-row print record m_mtemp and binds everything to the report.
 * mail runs prepare in PDF mode and builds its message only if a file came out; showOfferMail puts
 * that message into the mail window. The letterhead row found first feeds both the print record
 * and the report, so both show the same client.
 */
#include "sales/offerprint.h"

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
#include "sales/dm1_offers.h"
#include "sales/invoiceprint.h"
#include "shell/f_mail.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace kovra::sales {

using data::F;
using data::text;

namespace {

// A kind belongs to a list of kinds written "a#b#c".
bool among(const QString& dok, const char* list)
{
    // Splitting compares whole kinds, so a kind that is merely part of another one does not match.
    return QString::fromLatin1(list).split(u'#').contains(dok.trimmed());
}

} // namespace

// fakturaVid matters only in the last branch, and vidfakt only for the order kinds: pord with "I"
// gives frxRprof3i, with anything else frxRprof3.
OfferLayoutChoice chooseOfferLayout(const QString& dok, const QString& vidfakt, int fakturaVid)
{
    OfferLayoutChoice c;
    if (among(dok, "pord#pork#poren")) {
        c.english = vidfakt.trimmed() == u"I" || dok == u"poren";
        c.layout = c.english ? QStringLiteral("frxRprof3i") : QStringLiteral("frxRprof3");
    } else if (among(dok, "poen#prinv")) {
        c.layout = QStringLiteral("frxRQprof2");
        c.english = true;
        c.proforma = dok == u"prinv";
    } else if (dok == u"pormp") {
        c.layout = QStringLiteral("frxRQpormp");
    } else if (dok == u"srvs") {
        c.layout = QStringLiteral("frxRQprofservis");
        c.translate = false;
    } else {
        c.layout = fakturaVid == 4 ? QStringLiteral("frxRQprof4") : QStringLiteral("frxRQprof");
    }
    return c;
}

// Documents of one kind with the same cbroj share a file name, which is why prepare may have to
// ask before replacing a file.
QString offerPdfName(const QString& dokOpis, const QString& cbroj)
{
    return office::safeFileName(core::mb_en2(dokOpis).toLower() + u' ' + cbroj.trimmed() + QStringLiteral(".pdf"));
}

int letterheadClientNumber(int sessionClient, bool linked, int client2, const QString& typed)
{
    int client = sessionClient;
    if (linked && client2 > 0)
        client = client2;
    // A comparison of texts, not numbers: an empty box, "0" and "-5" do not pass, "12" does. "abc"
    // passes too but is no number, so it brings back the session's client even when a linked one
    // was chosen above.
    if (typed > QStringLiteral("0")) {
        bool ok = false;
        const int n = typed.trimmed().toInt(&ok);
        client = ok ? n : sessionClient;
    }
    return client;
}

// The session is taken by value, while the offers, the goods part and the print record are held by
// reference and must outlive the printer.
OfferPrinter::OfferPrinter(Dm1Offers& offers, goods::Dm1Goods& goods, data::Session session, data::MemTable& mtemp,
                           Translators translators)
    : m_offers(offers), m_goods(goods), m_session(std::move(session)), m_mtemp(mtemp),
      m_translators(std::move(translators))
{
}

std::shared_ptr<report::MemorySource> OfferPrinter::letterhead()
{
    data::Connection& conn = m_goods.connection();
    const int client2 = conn.scalar(data::Sql("select client2 from clients where (knig=?) and (client=?)",
                                              {m_session.knig, m_session.client}))
                            .toInt();
    // Only the client is replaced, in a copy; knig stays the session's, so the letterhead is
    // looked up within the same knig.
    data::Session s = m_session;
    s.client = letterheadClientNumber(m_session.client, linkedClient, client2, typedClient);
    std::shared_ptr<report::MemorySource> row = invoiceClient(conn, s).row;
    // A typed number no client has keeps the session's own letterhead.
    if (row->rowCount() == 0 && s.client != m_session.client)
        row = invoiceClient(conn, m_session).row;
    return row;
}

// Reads the header as it stands in Qprof1, so prepare calls this after its refresh.
void OfferPrinter::fillRecord(const std::shared_ptr<report::MemorySource>& clientRow)
{
    data::Connection& conn = m_goods.connection();
    const data::Query& h = m_offers.Qprof1;
    const QString dok = text(h, "dok").trimmed();
    const InvoiceClient cl{clientRow};
    const InvoiceDiscounts discounts = invoiceDiscounts(conn, {text(h, "dokbroj1")});

    // Emptied first so that the record holds exactly one row and nothing from an earlier print.
    m_mtemp.emptyTable();
    m_mtemp.append();
    auto set = [&](const char* name, const QVariant& v) { m_mtemp.fieldByName(QLatin1String(name))->setValue(v); };
    set("ovlastenolice", invoiceSignatory(conn, m_session, cl, among(dok, "poen#prinv#poren"), true,
                                          text(h, "ovl").trimmed().toInt()));
    set("ima", pictureExists(cl.s("logo")) ? 1 : 0);
    set("ima2", stamp && pictureExists(cl.s("logo3")) ? 1 : 0);
    set("rabat1", discounts.rabat1);
    set("rabat2", discounts.rabat2);
    set("rabat3", discounts.rabat3);
    set("isp", 0);
    set("odjava", 0);
    set("opis3", dok == u"prinv" ? QStringLiteral("Proforma Invoice") : QStringLiteral("Offer"));
    // The text from poclen wins over a typed opis5; with neither, the field is not set.
    if (F(h, "fl6")->asInteger() == 1)
        set("opis5", vatLawText(0, 0, 1, text(h, "poclen"), {}));
    else if (!text(h, "opis5").trimmed().isEmpty())
        set("opis5", text(h, "opis5"));
    if (F(h, "fl1")->asInteger() == 1)
        set("opis11", QStringLiteral("Уредот е сервисиран во ГАРАНТЕН ПЕРИОД"));
    {
        data::ResultSet rs = conn.query(data::Sql("select mag, mag_opis from mag where (knig=?) and (client=?) and (mag=?)",
                                                  {m_session.knig, m_session.client, shop}));
        // An unknown shop leaves opis12 unset; a found one gives code and description, such as "12
        // - name".
        if (rs.next())
            set("opis12", rs.text(0).trimmed() + QStringLiteral(" - ") + rs.text(1).trimmed());
    }
    m_mtemp.post();
}

OfferPrinter::Outcome OfferPrinter::prepare(int mode)
{
    data::Connection& conn = m_goods.connection();
    data::Query& h = m_offers.Qprof1;
    Outcome out;
    // No current document: the outcome goes back with no message and laidOut false.
    if (!data::hasRows(h))
        return out;
    const QString dok = text(h, "dok").trimmed();
    // Kind pord needs fl5 other than 0 unless an administrator prints. The test stands before the
    // writes below, so a refused order is neither stored nor reread here.
    if (!m_session.rights.isAdministrator() && dok == u"pord" && F(h, "fl5")->asInteger() == 0) {
        out.message = QStringLiteral("Порачката треба да се одобри !");
        return out;
    }
    const int fakturaVid = conn.scalar(data::Sql("select faktura_vid from clients where (knig=?) and (client=?)",
                                                 {m_session.knig, m_session.client}))
                               .toInt();
    const QString kindName =
        conn.scalar(data::Sql("select dok_opis from dok where dok=?", {dok})).toString().trimmed();

    // Header and lines as stored (a pending change written first, never
    // dropped by the refresh).
    m_offers.Qprofapdate();
    h.refresh();
    // Open lines are applied before the refresh, since rereading first would lose edits still
    // pending; closed lines have nothing to write and are just opened.
    if (m_offers.Qprof2.isActive()) {
        m_offers.applyOfferLines();
        m_offers.Qprof2.refresh();
    } else {
        m_offers.Qprof2.open();
    }
    // Read after the refresh, so the partner is the one stored with the header.
    const QString vidfakt =
        conn.scalar(data::Sql("select vidfakt from firmi where cfirma=?", {text(h, "cfirma")})).toString();
    out.choice = chooseOfferLayout(dok, vidfakt, fakturaVid);

    const std::shared_ptr<report::MemorySource> clientRow = letterhead();
    fillRecord(clientRow);

    report::Report rep = report::Report::fromFile(
        report::Layout::filePath(QStringLiteral("sales/") + out.choice.layout + QStringLiteral(".xml")));
    const InvoiceClient cl{clientRow};
    Translator translator;
    // Left empty for the service job or without translators, in which case the layout keeps its
    // texts as drawn.
    if (m_translators && out.choice.translate)
        translator = m_translators(out.choice.layout);
    // The bindings must be in place before rep.prepare() lays out the pages, and m_mtemp must
    // already be filled by fillRecord.
    bindDocumentHeader(rep, conn, h, QStringLiteral("prof1"), m_mtemp, cl, translator);
    report::bindDataset(rep, QStringLiteral("prof2"), m_offers.Qprof2);
    rep.bind(QStringLiteral("mag2"), reportRows(conn, data::Sql("select * from mag where (knig=?) and (client=?) and (mag=?)",
                                                                {m_session.knig, m_session.client, text(h, "mag2")})));
    out.pages = rep.prepare();
    out.laidOut = true;
    if (mode == int(OfferPrintMode::Preview) && out.choice.layout == u"frxRprof3")
        out.status = cl.s("cl_ime");
    if (mode == int(OfferPrintMode::Pdf)) {
        const QString path = office::pathUnder(core::paths::tempDir(), offerPdfName(kindName, text(h, "cbroj")));
        // If the operator keeps the old file, the pages are still returned and laidOut is true,
        // but pdf stays empty; mail relies on that to build no message.
        if (QFileInfo::exists(path) && overwrite && !overwrite(path))
            return out;
        report::exportPdf(out.pages, path);
        out.pdf = path;
    }
    return out;
}

std::optional<OfferMail> OfferPrinter::mail(QString* refusal)
{
    // This also stores pending changes and may ask about replacing a file, as any PDF print does.
    const Outcome out = prepare(int(OfferPrintMode::Pdf));
    // Empty unless the order was refused for lack of approval, so a missing document or a kept old
    // file gives no text.
    if (refusal)
        *refusal = out.message;
    if (out.pdf.isEmpty())
        return std::nullopt;
    data::Connection& conn = m_goods.connection();
    const data::Query& h = m_offers.Qprof1;
    OfferMail mail;
    QString contact;
    {
        data::ResultSet rs = conn.query(data::Sql("select email, contact from firmi where cfirma=?", {text(h, "cfirma")}));
        // A partner not found leaves the address and the contact empty; the message is still built
        // for the operator to complete.
        if (rs.next()) {
            mail.to = rs.text(0).trimmed();
            contact = rs.text(1);
        }
    }
    mail.subject = QFileInfo(out.pdf).fileName();
    mail.attachment = QDir::toNativeSeparators(out.pdf);
    const QString kindName =
        conn.scalar(data::Sql("select dok_opis from dok where dok=?", {text(h, "dok")})).toString().trimmed();
    const QString operatorName = conn.scalar(data::Sql("select user_ime from users where (knig=?) and (user_id=?)",
                                                       {m_session.knig, m_session.userId}))
                                     .toString();
    QStringList lines{QStringLiteral("Здраво ") + contact + u',', QString(), QStringLiteral("Во прилог е ") + kindName,
                      QString(), QStringLiteral("Поздрав, ") + operatorName};
    // The signature names the session's own client, even when the PDF carries the letterhead of a
    // linked or typed one.
    data::ResultSet rs = conn.query(data::Sql("select cl_ime, cl_adresa, cl_mesto from clients where (knig=?) and (client=?)",
                                              {m_session.knig, m_session.client}));
    if (rs.next())
        lines << rs.text(0) << rs.text(1) << rs.text(2);
    mail.body = lines.join(u'\n');
    return mail;
}

void showOfferMail(const OfferMail& mail)
{
    // The new object is not kept here: its constructor is relied on to set shell::f_mail, which is
    // dereferenced next.
    if (!shell::f_mail)
        new shell::Tf_mail();
    shell::Tf_mail& form = *shell::f_mail;
    form.Edit1->setText(mail.to);
    // The window is reused between messages, so the fields that OfferMail does not supply are
    // cleared of earlier text.
    form.Edit4->clear();
    form.Edit2->setText(mail.subject);
    form.Edit3->setText(mail.attachment);
    form.Edit5->clear();
    form.Memo1->setPlainText(mail.body);
    form.showNormal();
    form.raise();
}

} // namespace kovra::sales
