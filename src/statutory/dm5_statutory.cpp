/*
 * Sets up the datasets of a client-year's DDV-04 returns and keeps each return in step with its
 * three invoice lists. Moving to another return rebinds the lists to that return's number `no`. A
 * row posted or deleted in a list makes listTotals sum the list again and post the result into the
 * return, whose own beforePost then works out the sum positions. The handlers share the current
 * row of Qddv04A, so a return has to be current before rows are added to a list. Session, write
 * rules and window hooks are looked up when a handler runs, not when it is attached.
 */
#include "statutory/dm5_statutory.h"

#include "data/fields.h"
#include "shell/dm1shell.h"

namespace kovra::statutory {

using data::Dataset;
using data::F;
using data::FieldType;

namespace {

// New rows are stamped with this constant, while the queries below spell out 'DDV-04'. The two
// must agree, or a row just added would be missing at the next open.
const QString Form = QLatin1String(Ddv04Form);

// Binds the client-year only. The lists also filter by `no`, which each caller has to set itself.
void bindReturnScope(data::Query& q, const data::Session& s)
{
    q.setParam(QStringLiteral("knig"), s.knig);
    q.setParam(QStringLiteral("client"), s.client);
    q.setParam(QStringLiteral("godina"), s.godina);
}

} // namespace

// The rule goes to m_returns as a function, so it is built from the session current at the time of
// the call.
Dm5Statutory::Dm5Statutory(data::Connection& conn, shell::Dm1Shell& shell, data::Query& parts)
    : m_conn(conn), m_shell(shell), m_parts(parts), m_returns(conn, [this] { return writeRule(); })
{
    Qobrazci0.setConnection(&conn);
    Qobrazci0.setObjectName(QStringLiteral("Qobrazci0"));
    Qobrazci0.setSql(QStringLiteral("select * from obrazci0 order by obrazec"));
    Qobrazci0.setReadOnly(true);
    Qobrazci1.setConnection(&conn);
    Qobrazci1.setObjectName(QStringLiteral("Qobrazci1"));
    Qobrazci1.setSql(QStringLiteral("select * from obrazci1 where obrazec='DDV-04' order by kod"));
    Qobrazci1.setReadOnly(true);

    Qddv04A.setConnection(&conn);
    Qddv04A.setObjectName(QStringLiteral("Qddv04A"));
    Qddv04A.setSql(QStringList{QStringLiteral("select * from obrazcik0"),
                               QStringLiteral("where (knig=:knig) and (client=:client) and (godina=:godina) and (obrazec='DDV-04')"),
                               QStringLiteral("order by no")});
    Qddv04A.setUpdatingTable(QStringLiteral("obrazcik0"));
    Qddv04A.setKeyFields(QStringLiteral("idobrazcik0"));
    Qddv04A.setWriteRule([this] { return writeRule(); });
    // Whole denars with thousands separators; the period "dd-MM-yy".
    QStringList amounts{"pred_sostojba", "pred_ddv", "ipdo", "ipdop", "ipdopd"};
    // One field per code of the form, so a code added to ddvCodes() gets its type and format here,
    // provided the table has the column.
    for (const QString& kod : ddvCodes())
        amounts << ddvField(kod);
    for (const QString& f : amounts)
        Qddv04A.addDataField(f, FieldType::Integer)->setDisplayFormat(QStringLiteral("#,##0"));
    for (const char* f : {"data1", "data2", "pred_sostojba2"})
        Qddv04A.addDataField(QLatin1String(f), FieldType::Date)->setDisplayFormat(QStringLiteral("dd-MM-yy"));
    // Sets the very columns the query filters by; a row without them would drop out of the list
    // when it is read again.
    Qddv04A.onNewRecord = [this](Dataset& ds) {
        const data::Session s = session();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "godina")->setAsInteger(s.godina);
        F(ds, "obrazec")->setAsString(Form);
    };
    // 20, 29, 30 and 31 hold their sums whatever was typed or computed.
    Qddv04A.beforePost = [](Dataset& ds) {
        // The sums are taken from the row being posted, not from the table, so amounts just typed
        // or just written by listTotals already count.
        const DdvSums sums = ddvSums([&ds](const QString& f) { return qint64(ds.fieldByName(f)->asInteger()); });
        F(ds, "pole20")->setAsInteger(int(sums.pole20));
        F(ds, "pole29")->setAsInteger(int(sums.pole29));
        F(ds, "pole30")->setAsInteger(int(sums.pole30));
        F(ds, "pole31")->setAsInteger(int(sums.pole31));
    };
    Qddv04A.beforeDelete = [this](Dataset& ds) {
        if (dali_ddv04())
            ds.abortSilently();
    };
    // The window may not have attached its check yet, so the hook is tested at each call.
    auto changed = [this](Dataset&) {
        if (returnChanged)
            returnChanged();
    };
    Qddv04A.afterPost = changed;
    Qddv04A.afterOpen = changed;
    // The lists go first: the window's check then sees the rows of the new return and not those of
    // the one just left.
    Qddv04A.afterScroll = [this](Dataset&) {
        reopenLists();
        if (returnChanged)
            returnChanged();
    };

    Qddv04B.setConnection(&conn);
    Qddv04B.setObjectName(QStringLiteral("Qddv04B"));
    Qddv04B.setSql(QStringList{QStringLiteral("select * from obrazcik1"),
                               QStringLiteral("where (knig=:knig) and (obrazec='DDV-04')"), QStringLiteral("order by kod")});
    Qddv04B.setUpdatingTable(QStringLiteral("obrazcik1"));
    Qddv04B.setKeyFields(QStringLiteral("idobrazcik1"));
    Qddv04B.setWriteRule([this] { return formulaWriteRule(); });
    for (const auto& [name, from, size] : {std::tuple{"formula2", "formula", 80}, {"formula3", "formula3", 80},
                                           {"opis", "opis", 120}})
        Qddv04B.addLookupField(QLatin1String(name), FieldType::String, size, QStringLiteral("kod"), &Qobrazci1,
                               QStringLiteral("kod"), QLatin1String(from));
    // A formula row carries neither client nor year, which is why it has a write rule of its own.
    Qddv04B.onNewRecord = [this](Dataset& ds) {
        F(ds, "knig")->setAsInteger(session().knig);
        F(ds, "obrazec")->setAsString(Form);
    };

    // The lists of the current return.
    const std::tuple<data::Query*, const char*, const char*> lists[] = {
        {&Qddv04t1, "Qddv04t1", "PRED"}, {&Qddv04t2, "Qddv04t2", "IPDO"}, {&Qddv04t3, "Qddv04t3", "IPDOP"}};
    // The handlers outlive the loop, so they capture copies of the pointer and the kind; the
    // pointer stays valid because the lists are members of this object.
    for (const auto& [q, name, vid] : lists) {
        data::Query* list = q;
        const QString kind = QLatin1String(vid);
        list->setConnection(&conn);
        list->setObjectName(QLatin1String(name));
        list->setSql(QStringList{QStringLiteral("select * from obrtabeli"),
                                 QStringLiteral("where (knig=:knig) and (client=:client) and (godina=:godina)"
                                                " and (obrazec='DDV-04') and (no=:no) and (vid='%1')").arg(kind),
                                 QStringLiteral("order by idobrtabeli")});
        list->setUpdatingTable(QStringLiteral("obrtabeli"));
        list->setKeyFields(QStringLiteral("idobrtabeli"));
        list->setWriteRule([this] { return writeRule(); });
        list->onNewRecord = [this, kind](Dataset& ds) {
            const data::Session s = session();
            F(ds, "knig")->setAsInteger(s.knig);
            F(ds, "client")->setAsInteger(s.client);
            F(ds, "godina")->setAsInteger(s.godina);
            F(ds, "obrazec")->setAsString(Form);
            // With no current return the number is 0, the same value reopenLists binds, so row and
            // list still agree.
            F(ds, "no")->setAsInteger(Qddv04A.isActive() && !Qddv04A.isEmpty() ? data::number(Qddv04A, "no") : 0);
            F(ds, "vid")->setAsString(kind);
        };
        list->afterPost = [this, list](Dataset&) { listTotals(*list); };
        list->afterDelete = [this, list](Dataset&) { listTotals(*list); };
    }
    // A voucher number holds the PRED rows only; no such check is attached to the other two lists.
    Qddv04t1.beforeDelete = [this](Dataset& ds) {
        if (dali_ddv04())
            ds.abortSilently();
    };

    shell.activation.followDataset(&Qddv04A, bindReturnScope);
    shell.activation.followDataset(&Qddv04B, [](data::Query& q, const data::Session& s) {
        q.setParam(QStringLiteral("knig"), s.knig);
    });
    for (data::Query* list : {&Qddv04t1, &Qddv04t2, &Qddv04t3})
        shell.activation.followDataset(list, [this](data::Query& q, const data::Session& s) {
            bindReturnScope(q, s);
            q.setParam(QStringLiteral("no"), Qddv04A.isActive() && !Qddv04A.isEmpty() ? data::number(Qddv04A, "no") : 0);
        });
}

data::Session Dm5Statutory::session() const { return m_shell.activation.current(); }

data::WriteRule Dm5Statutory::writeRule() const
{
    return data::WriteRule(m_shell.activation.current(), data::Right("f01"), data::WriteScope::Year);
}

data::WriteRule Dm5Statutory::formulaWriteRule() const
{
    return data::WriteRule(m_shell.activation.current(), data::Right("f01"), data::WriteScope::Any);
}

// Both delete handlers ask here. Without a current return the answer is false, and a missing
// status hook drops the text but not the refusal.
bool Dm5Statutory::dali_ddv04()
{
    const bool posted = Qddv04A.isActive() && !Qddv04A.isEmpty() && !data::text(Qddv04A, "nalog").isEmpty();
    if (posted && status)
        status(QStringLiteral("Постои книговодствен налог"));
    return posted;
}

// The query belongs to another module, so whatever else shows it moves to the new item too.
void Dm5Statutory::set_citemno(const QString& citemno)
{
    m_parts.close();
    m_parts.setParam(QStringLiteral("citemno"), citemno);
    m_parts.open();
}

void Dm5Statutory::reopenLists()
{
    const int no = Qddv04A.isActive() && !Qddv04A.isEmpty() ? data::number(Qddv04A, "no") : 0;
    const data::Session s = session();
    for (data::Query* list : {&Qddv04t1, &Qddv04t2, &Qddv04t3}) {
        // Lists already on this number are left alone, which spares a reading. Only the number is
        // compared: a change of client or year reaches the lists through their own binders.
        if (list->isActive() && list->paramByName(QStringLiteral("no")).asInteger() == no)
            continue;
        list->close();
        bindReturnScope(*list, s);
        list->setParam(QStringLiteral("no"), no);
        // With the returns closed the lists are bound to 0 and stay closed.
        if (Qddv04A.isActive())
            list->open();
    }
}

// A list's totals go into the return, which is saved with them.
void Dm5Statutory::listTotals(data::Query& list)
{
    if (!Qddv04A.isActive() || Qddv04A.isEmpty())
        return;
    qint64 fak = 0;
    qint64 ddv = 0;
    // Sums the rows the list holds in memory. Invoices of 1000 and 500 with VAT of 180 and 90 give
    // fak 1500 and ddv 270.
    for (int row = 0; row < list.rowCount(); ++row) {
        fak += list.valueAt(row, list.fieldByName(QStringLiteral("iznosfak"))->index()).toLongLong();
        ddv += list.valueAt(row, list.fieldByName(QStringLiteral("iznosddv"))->index()).toLongLong();
    }
    if (!data::startEdit(Qddv04A))
        return;
    // The list is told by its address. PRED and IPDOP fill an amount and a VAT field; IPDO has
    // only an amount, so its ddv sum goes unused.
    if (&list == &Qddv04t1) {
        F(Qddv04A, "pred_sostojba")->setAsInteger(int(fak));
        F(Qddv04A, "pred_ddv")->setAsInteger(int(ddv));
    } else if (&list == &Qddv04t2) {
        F(Qddv04A, "ipdo")->setAsInteger(int(fak));
    } else {
        F(Qddv04A, "ipdop")->setAsInteger(int(fak));
        F(Qddv04A, "ipdopd")->setAsInteger(int(ddv));
    }
    // This post runs the return's beforePost and afterPost, so positions 20, 29, 30 and 31 and the
    // window's check follow the new totals.
    Qddv04A.post();
}

} // namespace kovra::statutory
