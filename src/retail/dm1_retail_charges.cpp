// The guards and the date rule of the shop's sales days (QPdata), deleting a
// day with its bills, and the direct charges of persons to a shop (Qdok3b:
// dok3 rows of vid "2") with their partner rules.

#include "retail/dm1_retail.h"

#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/documents.h"
#include "goods/receipt/incoming.h"
#include "ledger/dm1_ledger.h"
#include "shell/dm1shell.h"

namespace kovra::retail {

using data::Dataset;
using data::Field;
using data::FieldType;
using data::Query;
using data::Sql;
using data::editing;
using data::F;
using data::hasRows;
using data::startEdit;
using data::text;

namespace {

// The declared field `name`, added when nobody declared it before.
Field* declared(Query& q, const char* name, FieldType type, int size = 0)
{
    // An existing field comes back as it stands, so type and size count only for a field that is
    // added here.
    Field* f = q.findField(QLatin1String(name));
    return f ? f : q.addDataField(QLatin1String(name), type, size);
}

// Runs `rule` after what the field's change handler did before.
void chainChange(Field* f, std::function<void(Field&)> rule)
{
    // The earlier handler is copied out first because the assignment below overwrites it. The new
    // rule runs second, so it works on the value the earlier handler left.
    auto earlier = f->onChange;
    f->onChange = [earlier, rule](Field& x) {
        if (earlier)
            earlier(x);
        rule(x);
    };
}

} // namespace

// On QPdata the date's change handler and the new-record handler are extended, so what was set on
// them before keeps running. The guards, and the handlers of Qdok3b, are plain assignments that
// replace whatever was there.
void Dm1Retail::initCharges()
{
    // ---- the sales days
    QPdata.beforeInsert = [this](Dataset& ds) { QPdataBeforeInsert(ds); };
    QPdata.beforeEdit = [this](Dataset& ds) { QPdataBeforeEdit(ds); };
    QPdata.beforeDelete = [this](Dataset& ds) { QPdataBeforeDelete(ds); };
    // The day's row is gone with its bills by the time the list removes it.
    QPdata.setStrictUpdate(false);
    Field* data = declared(QPdata, "data", FieldType::Date);
    data->setDisplayFormat(QStringLiteral("dd-MM-yy"));
    chainChange(data, [this](Field& f) { QPdatadataChange(f); });
    declared(QPdata, "pobaruva_m1", FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0"));
    // A day added in the list starts with the table's empty values (the
    // activation makes its days through Qmpdok1).
    auto earlierNew = QPdata.onNewRecord;
    // The defaults are written after the earlier handler has run, so they win where both set the
    // same field.
    QPdata.onNewRecord = [earlierNew](Dataset& ds) {
        if (earlierNew)
            earlierNew(ds);
        for (const char* name : {"broj", "firma", "nfakt", "broj_por", "tros6", "tros7", "tros8"})
            F(ds, name)->setAsInteger(0);
        for (const char* name : {"nalog", "faktura", "dok_por"})
            F(ds, name)->setAsString(QString());
    };

    // ---- the direct charges
    Qdok3b.setConnection(&m_conn);
    Qdok3b.setObjectName(QStringLiteral("Qdok3b"));
    // The outer join keeps a charge whose cfirma has no row in firmi; its fir_ime is then null.
    // Charges of one date follow in the order of iddok3.
    Qdok3b.setSql(QStringList{"select a.*, b.fir_ime from dok3 a",
                              "left outer join firmi b on (b.cfirma=a.cfirma)",
                              "where (a.kcg=:kcg) and (a.vid='2')", "order by a.data, a.iddok3"});
    // The rows come from a join, so the table that takes the changes has to be named.
    Qdok3b.setUpdatingTable(QStringLiteral("dok3"));
    Qdok3b.setWriteRule([this] { return writeRule(); });
    Qdok3b.onNewRecord = [this](Dataset& ds) { Qdok3bNewRecord(ds); };
    for (Dataset::Event* e : {&Qdok3b.beforeInsert, &Qdok3b.beforeEdit, &Qdok3b.beforeDelete})
        *e = [this](Dataset& ds) {
            if (!mayWrite())
                ds.abortSilently();
        };
    // setChargePartner writes firma through the field, so this rule applies there as well as to a
    // value typed in the list.
    declared(Qdok3b, "firma", FieldType::Integer)->onChange = [this](Field& f) { partnerKeyRule(f); };
    declared(Qdok3b, "cfirma", FieldType::String, 24)->onChange = [this](Field& f) { partnerNameRule(f); };
    declared(Qdok3b, "data", FieldType::Date)->onChange = [this](Field& f) { intoSessionYear(f); };
    declared(Qdok3b, "vkupno2", FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0"));
    declared(Qdok3b, "platil", FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0"));
    // The list is bound to the session's kcg, the value Qdok3bNewRecord also writes, so a new
    // charge belongs to the list it was added to.
    m_shell.activation.followDataset(&Qdok3b, [](Query& q, const data::Session& s) {
        q.setParam(QStringLiteral("kcg"), s.kcg());
    });

    Qfirkod.setObjectName(QStringLiteral("Qfirkod"));
    Qfirkod.setConnection(&m_conn);
    Qfirkod.setSql(QStringList{"select firma, cfirma from firmi", "where (ckod=:ckod)"});
    Qfirkod.setReadOnly(true);
}

// ---------------------------------------------------------------- sales days

void Dm1Retail::QPdataBeforeInsert(Dataset& ds)
{
    // This covers rows added in the list itself; activateDay inserts its headers through
    // goods::Documents and makes its own mayWrite test.
    if (!mayWrite())
        ds.abortSilently();
}

void Dm1Retail::QPdataBeforeEdit(Dataset& ds)
{
    if (!mayWrite())
        ds.abortSilently();
}

void Dm1Retail::QPdataBeforeDelete(Dataset& ds)
{
    // The real deletion happens in this handler, ahead of the list's own delete. It follows with
    // no else branch, so abortSilently has to leave the handler when writing is not allowed.
    if (!mayWrite())
        ds.abortSilently();
    const qint64 iddok1 = F(ds, "iddok1")->asLargeInt();
    // The open bills of the day go with it: what they hold unsaved is dropped.
    for (Query* q : {&Qpblok_cs, &Qpblok, &Qdok3}) {
        if (!q->isActive())
            continue;
        // The row being edited is given up first, then the changes still waiting in the cache, so
        // nothing is left to post against bills that are about to go.
        if (editing(*q))
            q->cancel();
        if (q->cachedUpdates())
            q->cancelUpdates();
    }
    std::vector<std::pair<QString, QString>> pairs;
    try {
        pairs = deleteDay(iddok1);
    } catch (const data::Refused& r) {
        // A silent refusal shows no text. Either way the list's delete is stopped, so the day
        // stays in the list as it stays in the table.
        if (!r.silent() && status)
            status(r.text());
        ds.abortSilently();
    }
    // Reached only after the transaction has gone through, so a refused deletion passes no shop
    // and item pair on.
    for (const auto& [mag, itemno] : pairs)
        m_goods.dodaj_nesred(mag, itemno, 1);
}

std::vector<std::pair<QString, QString>> Dm1Retail::deleteDay(qint64 iddok1)
{
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        goods::Documents docs(c, writeRule());
        data::guardWrite(c, docs.rule());
        QString key;
        {
            // The day's row is locked before its bills. The inner block ends the result set before
            // the next statement runs on the connection.
            auto rs = c.query(Sql("select dokbroj1 from dok1 where iddok1=? for update", {iddok1}));
            if (rs.next())
                key = rs.value(0).toString();
        }
        std::vector<std::pair<QString, QString>> pairs;
        // Bills are found by dokbroj1, so an empty key must stop here: it would match bills that
        // carry an empty day key.
        if (key.isEmpty())
            return pairs;
        QStringList bills;
        {
            // The condition on vid keeps direct charges, which have vid '2', out of the deletion.
            auto rs = c.query(Sql("select dokbroj2 from dok3 where (dokbroj1=?) and (vid='1') for update", {key}));
            while (rs.next())
                bills << rs.value(0).toString();
        }
        if (!bills.isEmpty())
            pairs = deleteBillRows(c, docs, bills);
        // Then the day itself, with any line no bill holds.
        for (const goods::StockPlace& p : docs.remove(iddok1, key))
            pairs.emplace_back(p.mag, p.itemno);
        // The pairs of the bills and of the day's own lines are joined as they come, without
        // removing duplicates.
        return pairs;
    });
}

void Dm1Retail::QPdatadataChange(Field& f)
{
    intoSessionYear(f);
}

void Dm1Retail::intoSessionYear(Field& f)
{
    const QDate d = f.asDate();
    // The date is written back only when it has moved, so the change handler does not keep setting
    // its own field.
    const QDate moved = goods::intoYear(d, m_shell.scope().godina);
    if (moved != d)
        f.setAsDate(moved);
}

// ---------------------------------------------------------------- direct charges

void Dm1Retail::Qdok3bNewRecord(Dataset& ds)
{
    const data::Session s = m_shell.scope();
    F(ds, "knig")->setAsInteger(s.knig);
    F(ds, "client")->setAsInteger(s.client);
    F(ds, "godina")->setAsInteger(s.godina);
    F(ds, "kcg")->setAsString(s.kcg());
    F(ds, "vid")->setAsString(QStringLiteral("2"));
    // This write passes through the date's change rule, so today's date is also brought into the
    // session's year.
    F(ds, "data")->setAsDate(m_shell.clock().date());
    F(ds, "mag")->setAsString(text(m_shell.Qcomp, "prod_mp"));
    F(ds, "odlozeno")->setAsInteger(1);
}

bool Dm1Retail::setChargePartner(int firma)
{
    Query& q = Qdok3b;
    // False means that there was no row, that editing could not start, or that the post was
    // aborted; the caller cannot tell which.
    if (!hasRows(q) || !startEdit(q))
        return false;
    F(q, "firma")->setAsInteger(firma);
    q.post();
    return !q.lastOperationAborted();
}

bool Dm1Retail::clearChargeSearch()
{
    Query& q = Qdok3b;
    if (!hasRows(q) || !startEdit(q))
        return false;
    F(q, "opis1")->setAsString(QString());
    q.post();
    return !q.lastOperationAborted();
}

} // namespace kovra::retail
