/*
 * Decides whether a goods document may be changed, first when the user starts an edit and again
 * when the change is written. For the edit, the tab's document and the server's settings go into
 * editGuard, which answers with a verdict and never throws a refusal. For the write, writeGuard
 * puts fresh reads through those same rules, while guardDocumentWrite checks inside the
 * transaction and refuses by throwing. KeptGuardReads serves repeated edit checks without asking
 * the server each time.
 */
#include "goods/guards.h"

#include "core/errors.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/sql.h"
#include "data/writestamps.h"

namespace kovra::goods {

GuardVerdict editGuard(GuardedTab tab, const data::Session& s, const GuardContext& c, const GuardedDocument& d)
{
    GuardVerdict v;
    // Refusals add up and a later reason replaces an earlier one, while a refusal without text
    // leaves the last reason standing. A posted document in a locked year therefore reports the
    // locked year.
    auto refuse = [&v](const QString& status = {}) {
        v.refused = true;
        if (!status.isEmpty())
            v.status = status;
    };
    if (!s.liveServer)
        refuse();
    if (!c.yearActive) {
        refuse();
    } else {
        bool posted = false;
        // Offers are not judged by their voucher, and a bulk writer passes a posted document.
        if (tab != GuardedTab::Offers && !c.flagprengg && !d.nalog.isEmpty()) {
            refuse(kStatusPosted);
            posted = true;
        }
        if (!posted) {
            // Only a negative number refuses: -1 does, while 0, which an empty list also gives,
            // passes.
            if (d.listBroj < 0)
                refuse();
            else if (!c.mozePromeni)
                refuse();
        }
    }
    const bool other = c.ownDocumentsOnly && !s.rights.isAdministrator() && d.user_id != s.userId;
    // Offers end here, so neither the goods rights nor the year lock below apply to them.
    if (tab == GuardedTab::Offers) {
        if (d.fl4 == 1 || d.fl5 == 1)
            refuse();
        if (other)
            refuse(kStatusOtherOperator);
        return v;
    }
    const bool f02 = s.rights.has(QStringLiteral("f02"));
    const bool issueRights = s.rights.has(QStringLiteral("r02")) && s.rights.has(QStringLiteral("r10"));
    // For an outgoing document r02 and r10 together replace f02; one of them alone does not.
    if (!f02 && !(tab == GuardedTab::Outgoing && issueRights))
        refuse(kStatusNoRight);
    if (other)
        refuse(kStatusOtherOperator);
    if (s.yearLocked || s.viewOnly)
        refuse(kStatusYearLocked);
    return v;
}

GuardedDocument guardedDocument(const data::Dataset& header, const data::Dataset& list)
{
    GuardedDocument d;
    if (header.isActive() && !header.isEmpty()) {
        d.nalog = header.fieldByName(QStringLiteral("nalog"))->asString();
        d.user_id = header.fieldByName(QStringLiteral("user_id"))->asString();
    }
    if (list.isActive() && !list.isEmpty())
        d.listBroj = list.fieldByName(QStringLiteral("broj"))->asInteger();
    return d;
}

GuardVerdict writeGuard(GuardedTab tab, const data::Session& s, const GuardReads& r, const QString& documentUser)
{
    // Works on a copy, so the caller's session keeps its own rights and lock. A lock known to
    // either side counts.
    data::Session acting = s;
    acting.rights = r.rights;
    acting.yearLocked = s.yearLocked || r.yearLocked;
    GuardContext c;
    c.yearActive = r.yearActive;
    // Switched on because the tab's switch has no say here; listBroj, fl4 and fl5 likewise stay at
    // defaults that refuse nothing.
    c.mozePromeni = true;
    c.flagprengg = true;   // posted or not is the caller's to decide
    c.ownDocumentsOnly = r.ownDocumentsOnly;
    GuardedDocument d;
    d.user_id = documentUser;
    GuardVerdict v = editGuard(tab, acting, c, d);
    // editGuard refuses an inactive year without text, so a reason is supplied unless a later
    // check already gave one.
    if (v.refused && v.status.isEmpty() && !r.yearActive)
        v.status = kStatusYearLocked;
    return v;
}

GuardReads readGuard(data::Connection& c, const data::Session& s, GuardRead how)
{
    // The rights editGuard asks for.
    static const char* const rights[] = {"f00", "f02", "r02", "r10"};
    // Joined to one row, so that a missing year, client or operator still
    // gives the others (every key is unique).
    data::Sql sql = data::Sql("select coalesce(g.activ,1), coalesce(c.fl5,0), u.f00, u.f02, u.r02, u.r10,"
                              " (select coalesce(max(a.zk),0) from aktivni a"
                              " where (a.knig=:knig) and (a.godina=:godina) and (a.client=:client))"
                              " from (select 1 as one) x"
                              " left join godini g on (g.godina=:godina)"
                              " left join clients c on (c.knig=:knig) and (c.client=:client)"
                              " left join users u on (u.knig=:knig) and (u.user_id=:user)")
                        .bind("godina", s.godina)
                        .bind("knig", s.knig)
                        .bind("client", s.client)
                        .bind("user", s.userId);
    if (how == GuardRead::Locking)
        sql += data::Sql(" lock in share mode");
    GuardReads r;
    auto rs = c.query(sql);
    if (!rs.next())
        return r;
    r.yearActive = rs.value(0).toInt() != 0;
    r.ownDocumentsOnly = rs.value(1).toInt() == 1;
    r.yearLocked = rs.value(6).toInt() == 1;
    QHash<QString, int> values;
    // Columns 2 to 5 hold the rights in the order of the array, so the array and the select list
    // must change together. A missing operator gives nulls, which read as 0.
    for (int i = 0; i < 4; ++i)
        values.insert(QLatin1String(rights[i]), rs.value(i + 2).toInt());
    r.rights = data::Rights(std::move(values));
    return r;
}

GuardReads KeptGuardReads::read(data::Connection& c, const data::Session& s, const QString& document)
{
    static const QStringList sources{QStringLiteral("godini"), QStringLiteral("aktivni"), QStringLiteral("clients"),
                                     QStringLiteral("users")};
    // Any difference in client-year, operator or document, or a write to one of the four tables,
    // makes the kept answer stale.
    const bool same = m_kept && m_kept->knig == s.knig && m_kept->client == s.client && m_kept->godina == s.godina
                      && m_kept->userId == s.userId && m_kept->document == document
                      && data::writes::unchangedSince(m_kept->stamp, sources);
    if (!same) {
        // Taken before the read: a write that lands in between is then newer than the stamp and
        // forces another read. Taken afterwards, it would go unnoticed.
        const quint64 stamp = data::writes::current();
        m_kept = Kept{s.knig, s.client, s.godina, s.userId, document, stamp, readGuard(c, s, GuardRead::Plain)};
    }
    return m_kept->reads;
}

data::Right documentRight(GuardedTab tab)
{
    const data::Right f02("f02");
    return tab == GuardedTab::Outgoing ? f02.orAll({"r02", "r10"}) : f02;
}

data::WriteRule documentRule(const data::Session& s, GuardedTab tab, const QString& dokbroj1, bool pastPosted)
{
    data::WriteRule rule(s, documentRight(tab), data::WriteScope::Year);
    if (!dokbroj1.isEmpty() && !pastPosted)
        rule.unposted("dok1", "dokbroj1", dokbroj1);
    return rule;
}

void guardDocumentWrite(data::Connection& c, const data::WriteRule& rule, const QString& dokbroj1)
{
    // Throws on refusal, so the ownership check below runs only for a write the general rule
    // allows.
    data::guardWrite(c, rule);
    const data::Session& s = rule.session();
    if (dokbroj1.isEmpty() || s.rights.isAdministrator())
        return;
    // Read again under a lock instead of using kept reads, so the setting cannot change before
    // this transaction ends. A missing client row gives 0, meaning no restriction.
    const bool ownOnly =
        c.scalar(data::Sql("select coalesce(max(fl5),0) from clients where (knig=?) and (client=?) lock in share mode",
                           {s.knig, s.client}))
            .toInt()
        == 1;
    if (!ownOnly)
        return;
    auto rs = c.query(data::Sql("select user_id from dok1 where dokbroj1=? lock in share mode", {dokbroj1}));
    // A header not stored yet passes.
    if (rs.next() && rs.value(0).toString() != s.userId)
        throw core::KovraError(kStatusOtherOperator);
}

} // namespace kovra::goods
