// What the invoice sub-tab of the outgoing tab asks of the documents: the
// invoice search over the client-year's dispatch notes, the invoice mail's
// facts, the drivers' and vehicles' pick lists with their take into the
// header, and the client's logo.

#include "sales/dm1_sales.h"

#include "data/fields.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

namespace kovra::sales {

using data::F;
using data::Query;
using data::Sql;
using data::hasRows;
using data::startEdit;
using data::text;

namespace {

// Finds a document by its invoice number and brings it into view, gathers the facts for the
// invoice mail, and offers the drivers and vehicles already used as values for the header.
// setUpInvoiceTab has to run first, because it gives the queries their connection and SQL.
// refreshDriverList fills a list for the current warehouse and kind, and takeDriverListValue then
// writes its current row into the header column of the same name. Writes to the header and to the
// client row follow one pattern: start an edit, set, post, and cancel if the post was aborted.
const char* listColumn(Dm1Sales::DriverList which)
{
    return which == Dm1Sales::DriverList::Drivers ? "vozac" : "vozilo";
}

} // namespace

void Dm1Sales::setUpInvoiceTab()
{
    Qnajfakt.setObjectName(QStringLiteral("Qnajfakt"));
    Qnajfakt.setConnection(&m_conn);
    Qnajfakt.setSql(QStringList{"select mag, dok, broj from dok1",
                                "where (kcg=:kcg) and (dok in ('isk','OdKns')) and (nfakt=:nfakt) and (dokbroj1>'')",
                                "order by mag, dok, broj"});
    Qnajfakt.setReadOnly(true);

    // The column name is put into the SQL text because a column cannot be a bound parameter; it
    // comes from this fixed pair, not from input. The condition %1>'' leaves out blank and null
    // entries.
    for (const auto& [q, column] : {std::pair{&Qiz_vozac, "vozac"}, std::pair{&Qiz_vozilo, "vozilo"}}) {
        const QString c = QLatin1String(column);
        q->setObjectName(c == u"vozac" ? QStringLiteral("Qiz_vozac") : QStringLiteral("Qiz_vozilo"));
        q->setConnection(&m_conn);
        q->setSql(QStringList{QStringLiteral("select distinct %1 from dok1").arg(c),
                              QStringLiteral("where (kcg=:kcg) and (mag=:mag) and (dok=:dok) and (%1>'')").arg(c),
                              QStringLiteral("order by %1").arg(c)});
        q->setReadOnly(true);
    }
}

bool Dm1Sales::showInvoice(qint64 nfakt)
{
    Qnajfakt.close();
    Qnajfakt.setParam(QStringLiteral("kcg"), m_shell.session().kcg());
    Qnajfakt.setParam(QStringLiteral("nfakt"), nfakt);
    Qnajfakt.open();
    struct Hit {
        QString mag, dok;
        qint64 broj;
    };
    // The hits are copied out before any document is opened, so the walk does not depend on the
    // query while the datasets move.
    std::vector<Hit> hits;
    for (Qnajfakt.first(); !Qnajfakt.eof(); Qnajfakt.next())
        hits.push_back({text(Qnajfakt, "mag"), text(Qnajfakt, "dok"), F(Qnajfakt, "broj")->asLargeInt()});
    // One invoice number can stand on several documents. They are tried by mag, dok and broj, and
    // the first that opens ends the search.
    for (const Hit& h : hits) {
        for (Query* q : {&m_goods.Qmag_iz, &m_goods.Qdok_iz})
            if (!q->isActive())
                q->open();
        // Leaving the document in view writes its pending lines and header.
        applyLines();
        Qizapdate();
        if (!m_goods.Qmag_iz.locate(QStringLiteral("mag"), h.mag))
            continue;
        // Checked again because moving to another warehouse may have left the kinds closed, and
        // locate needs them open.
        if (!m_goods.Qdok_iz.isActive())
            m_goods.Qdok_iz.open();
        if (!m_goods.Qdok_iz.locate(QStringLiteral("dok"), h.dok))
            continue;
        if (reopenIssue(h.broj))
            return true;
    }
    return false;
}

InvoiceMailFacts Dm1Sales::invoiceMailFacts()
{
    const data::Session s = m_shell.session();
    const Query& h = m_goods.Qizlez1;
    InvoiceMailFacts f;
    f.dok = text(h, "dok");
    f.faktura = text(h, "faktura").trimmed();
    {
        // A buyer without a row leaves email and contact empty; the remaining facts are still
        // gathered.
        auto buyer = m_conn.query(Sql("select email, contact from firmi where cfirma=?", {text(h, "cfirma")}));
        if (buyer.next()) {
            f.email = buyer.text(0);
            f.contact = buyer.text(1);
        }
    }
    f.operatorName = m_conn.scalar(Sql("select user_ime from users where (knig=?) and (user_id=?)", {s.knig, s.userId}))
                         .toString();
    auto client = m_conn.query(Sql("select cl_ime, cl_adresa, cl_mesto, ime2, adresa2, mesto2, zemja2 from clients"
                                   " where (knig=?) and (client=?)",
                                   {s.knig, s.client}));
    if (client.next()) {
        f.clientName = client.text(0);
        f.clientAddress = client.text(1);
        f.clientPlace = client.text(2);
        f.name2 = client.text(3);
        f.address2 = client.text(4);
        f.place2 = client.text(5);
        f.country2 = client.text(6);
    }
    return f;
}

bool Dm1Sales::refreshDriverList(DriverList which)
{
    Query& q = which == DriverList::Drivers ? Qiz_vozac : Qiz_vozilo;
    q.close();
    q.setParam(QStringLiteral("kcg"), m_shell.session().kcg());
    q.setParam(QStringLiteral("mag"), text(m_goods.Qmag_iz, "mag"));
    q.setParam(QStringLiteral("dok"), text(m_goods.Qdok_iz, "dok"));
    q.open();
    // False means that this warehouse and kind have no earlier value to offer.
    return !q.isEmpty();
}

bool Dm1Sales::takeDriverListValue(DriverList which)
{
    const Query& list = which == DriverList::Drivers ? Qiz_vozac : Qiz_vozilo;
    Query& h = m_goods.Qizlez1;
    // startEdit comes last, so the header is not put into edit when there is no row to take from.
    if (!hasRows(list) || !hasRows(h) || !startEdit(h))
        return false;
    F(h, listColumn(which))->setAsString(text(list, listColumn(which)));
    h.post();
    if (h.lastOperationAborted()) {
        h.cancel();
        return false;
    }
    Qizapdate();
    return true;
}

bool Dm1Sales::setClientLogo(const QString& path)
{
    Query& c = m_clients.Qclients;
    if (!hasRows(c) || !startEdit(c))
        return false;
    F(c, "logo")->setAsString(path);
    c.post();
    // Cancelling takes the client row out of edit, so a refused logo path does not stay in it.
    if (c.lastOperationAborted()) {
        c.cancel();
        return false;
    }
    return true;
}

} // namespace kovra::sales
