// The costs of an outgoing document by cost kind (the goods part's
// Qizlez1_tros over dok_tros, with its rules in goods/links/links.h), the
// check of the work orders its lines name, and the RECO workbook.

#include "sales/dm1_sales.h"

#include "core/eurorate.h"
#include "core/errors.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "office/workbook_template.h"
#include "sales/reco.h"
#include "shell/dm1shell.h"

namespace kovra::sales {

using data::F;
using data::FieldType;
using data::Query;
using data::text;

// Prepares the list of cost kinds and ties it to the document's costs, whose opis_tros and col are
// looked up in it by vid_tros.
void Dm1Sales::setUpCosts()
{
    Qdok_trosvid.setObjectName(QStringLiteral("Qdok_trosvid"));
    Qdok_trosvid.setConnection(&m_conn);
    Qdok_trosvid.setSql(QStringList{"select vid_tros, opis_tros, col, tros, prih, red, ddv1 from es_trosvid",
                                    "where (knig=:knig) and (col>0)", "order by col, vid_tros"});
    Qdok_trosvid.setReadOnly(true);
    // The parameter is set at each opening, so the list follows the knig current at that moment.
    Qdok_trosvid.beforeOpen = [this](data::Dataset&) {
        Qdok_trosvid.setParam(QStringLiteral("knig"), m_shell.scope().knig);
    };
    m_shell.activation.onActivation([this](const data::Session&, bool) {
        // An open list is read again for the new session; a closed one gets its knig when it is
        // next opened.
        if (Qdok_trosvid.isActive()) {
            Qdok_trosvid.close();
            Qdok_trosvid.open();
        }
    });

    Query& costs = m_goods.Qizlez1_tros;
    costs.addLookupField(QStringLiteral("opis_tros"), FieldType::String, 45, QStringLiteral("vid_tros"), &Qdok_trosvid,
                         QStringLiteral("vid_tros"), QStringLiteral("opis_tros"));
    costs.addLookupField(QStringLiteral("col"), FieldType::Integer, 0, QStringLiteral("vid_tros"), &Qdok_trosvid,
                         QStringLiteral("vid_tros"), QStringLiteral("col"));
    // The lookup fields take their values from Qdok_trosvid, so it has to be open before the costs
    // are.
    costs.beforeOpen = [this](data::Dataset&) {
        if (!Qdok_trosvid.isActive())
            Qdok_trosvid.open();
    };
}

// Adds a cost row for each listed kind the document lacks and leaves existing rows alone. With
// kinds A, B, C and a row for B it adds A and C and returns 2; a second call returns 0. The result
// is -1 when there is no document or DaliMatIzlez() holds.
int Dm1Sales::refreshCosts()
{
    Query& costs = m_goods.Qizlez1_tros;
    if (!data::hasRows(m_goods.Qizlez1) || m_goods.DaliMatIzlez())
        return -1;
    // Closed and opened again so that kinds added since the last reading are included.
    Qdok_trosvid.close();
    Qdok_trosvid.open();
    if (!costs.isActive())
        costs.open();
    int added = 0;
    for (Qdok_trosvid.first(); !Qdok_trosvid.eof(); Qdok_trosvid.next()) {
        const QString kind = text(Qdok_trosvid, "vid_tros");
        if (costs.locate(QStringLiteral("vid_tros"), kind))
            continue;
        costs.append();
        // A refused append stops the run: rows already added are reported, and -1 means none were.
        if (costs.lastOperationAborted())
            return added ? added : -1;
        F(costs, "vid_tros")->setAsString(kind);
        costs.post();
        ++added;
    }
    costs.first();
    return added;
}

QStringList Dm1Sales::missingWorkOrders()
{
    const QString dokbroj1 = text(m_goods.Qizlez1, "dokbroj1");
    if (dokbroj1.isEmpty())
        return {};
    // The check reads the stored lines by dokbroj1, so pending ones are written first.
    applyIssueLines();
    // The namespace is needed: the unqualified name would find this method, not the free function.
    return sales::missingWorkOrders(m_conn, m_shell.scope(), dokbroj1);
}

// Fills the workbook with the documents of the selected mag and dok, not just the current one, and
// saves it under target.
void Dm1Sales::writeReco(const QString& templatePath, const QString& target)
{
    QString setting;
    const std::optional<core::Currency> eurRate = core::fixedEurRate(&setting);
    // Checked before the template is opened or pending changes are written, so an unusable rate
    // stops the export with nothing done.
    if (!eurRate)
        throw core::KovraError(QStringLiteral("\"money.fixed_eur_rate\": \"%1\" не е курс").arg(setting));
    office::WorkbookTemplate book = office::WorkbookTemplate::open(templatePath);
    // recoDocuments reads through the connection, so pending lines and header must be stored to
    // appear in the workbook.
    applyIssueLines();
    Qizapdate();
    const QList<RecoDocument> docs = recoDocuments(
        m_conn, m_shell.scope(), text(m_goods.Qmag_iz, "mag"), text(m_goods.Qdok_iz, "dok"),
        [this](const QString& currency, const QDate& date) { return m_shell.vratikurs(currency, date); });
    const data::Session s = m_shell.session();
    const QString clientName =
        m_conn.scalar(data::Sql("select ime2 from clients where knig=? and client=?", {s.knig, s.client})).toString();
    fillReco(book, clientName, docs, *eurRate);
    book.saveAs(target);
}

} // namespace kovra::sales
