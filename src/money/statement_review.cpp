/*
 * Turns what was found in imported statements into scheme rows in `ak2`, official accounts in
 * `crnismetki` and bank accounts on partners, and looks up ledger lines by reference. The four
 * inserting methods share one order inside a transaction: the write rule, the lock row of the list
 * concerned, then inserts that skip rows already there, so a repeated call adds nothing and the
 * count returned is of new rows. Partner accounts take another path, through the partner register,
 * one save per partner. The lookups and the name search write nothing.
 */
#include "money/statement_review.h"

#include "core/text.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/masters/firmi.h"
#include "money/statements.h"

#include <QHash>

#include <algorithm>

namespace kovra::money {

namespace {

// The rows of a scheme kind (ak2, `vidkn`) and the official accounts are
// added only when missing: the "is it there" read and the insert hold the
// tenant's lock row of that list, so two workstations add a row once.
QString schemeRows(int knig, const char* vidkn)
{
    // The kind is part of the key, so for knig 5 treasury rows lock "ak2:5#TRZ" and bank rows
    // "ak2:5#IZV", and writers of the two kinds do not wait for each other. Every method that
    // inserts a kind has to take the same key, or the existence check is no longer protected.
    return QStringLiteral("ak2:") + QString::number(knig) + u'#' + QLatin1String(vidkn);
}

QString officialAccounts(int knig) { return QStringLiteral("crnismetki:") + QString::number(knig); }

} // namespace

StatementReview::StatementReview(data::Connection& conn, const data::Session& session)
    : m_conn(conn), m_session(session)
{
}

QStringList StatementReview::nameSearches(const QString& opis1)
{
    QString name = core::mb_en2(opis1.trimmed());
    if (name.startsWith(QLatin1String("TP ")))
        name = name.mid(3);
    // The blank inside each form keeps "DOO " from matching a name that starts with "DOOEL ". The
    // name is in its converted form by now, which is why the words are Latin. "DOO ALFA BETA
    // SKOPJE" leaves "ALFA BETA SKOPJE" and gives that, "ALFA" and "ALFA BETA".
    for (const char* form : {"DOO ", "DOOEL ", "JTD ", "DPTU "})
        if (name.startsWith(QLatin1String(form)))
            name = name.mid(int(qstrlen(form)));
    name = name.trimmed();
    if (name.isEmpty())
        return {};
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    const QString first = words.value(0);
    const QString firstTwo = words.size() >= 2 ? words[0] + u' ' + words[1] : name;
    return {name, first, firstTwo};
}

bool StatementReview::insertTreasuryRow(data::Connection& c, const QString& konto)
{
    // Accounts in 4 fill the `dolguva` side (2200 with 1981) and leave the other empty; anything
    // else fills the `pobaruva` side (1220 with 2981). The caller must therefore let through
    // accounts in 4 or 7 and no others.
    const bool expense = konto.startsWith(u'4');
    return c.exec(data::Sql("insert into ak2 (knig, vidkn, id, konto, dolguva, dod1, pobaruva, dod2)"
                                 " select ?, 'TRZ', 'T', ?, ?, ?, ?, ? from dual where not exists"
                                 " (select 1 from ak2 where knig=? and vidkn='TRZ' and id='T' and konto=?)",
                                 {m_session.knig, konto, expense ? QStringLiteral("2200") : QString(),
                                  expense ? QStringLiteral("1981") : QString(), expense ? QString() : QStringLiteral("1220"),
                                  expense ? QString() : QStringLiteral("2981"), m_session.knig, konto}))
        > 0;
}

int StatementReview::fillTreasury() { return addTreasuryRows({QStringLiteral("425790"), QStringLiteral("723219")}); }

int StatementReview::addTreasuryRows(const QStringList& konta)
{
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, statementWriteRule(m_session));
        data::lockRow(c, schemeRows(m_session.knig, "TRZ"));
        int added = 0;
        // An account listed twice counts once, because the second insert sees the row the first
        // one made in the same transaction. Blank entries begin with neither digit and drop out
        // here.
        for (const QString& k : konta) {
            const QString konto = k.trimmed();
            if (konto.startsWith(u'4') || konto.startsWith(u'7'))
                added += insertTreasuryRow(c, konto) ? 1 : 0;
        }
        return added;
    });
}

int StatementReview::registerBankAccounts(const QStringList& clientAccounts)
{
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, statementWriteRule(m_session));
        data::lockRow(c, schemeRows(m_session.knig, "IZV"));
        int added = 0;
        // The position is the index in the list, not a running count, so a skipped field leaves a
        // gap: with the second of three accounts empty, the others get positions 0 and 2 on 1000
        // and 1002. The emptiness test has to come before the first character is read.
        for (int i = 0; i < std::min<int>(6, int(clientAccounts.size())); ++i) {
            const QString account = clientAccounts[i].trimmed();
            if (account.isEmpty() || account[0] < u'1' || account[0] > u'9')
                continue;
            // The client number goes into `red` and the position into `mag2`. A row counts as
            // present by client and account alone, so an account that has moved to another field
            // keeps its old position and ledger account.
            added += c.exec(data::Sql("insert into ak2 (knig, vidkn, id, red, mag2, zadolz, konto, grnal)"
                                           " select ?, 'IZV', '+', ?, ?, ?, ?, '10' from dual where not exists"
                                           " (select 1 from ak2 where knig=? and vidkn='IZV' and id='+' and red=? and zadolz=?)",
                                           {m_session.knig, m_session.client, QString::number(i), account,
                                            QStringLiteral("100") + QString::number(i), m_session.knig, m_session.client,
                                            account}))
                > 0;
        }
        return added;
    });
}

// The lines' rules go in 500 lines a statement: the batch's rules as a
// derived table, each once in the order of its first line, less those the
// scheme holds (the server compares them, as a search of one rule would).
int StatementReview::addCodeRules(const std::vector<std::pair<QString, QString>>& lines)
{
    // Each line binds four parameters, so a full batch carries 2002 with the two tenant numbers. A
    // rule that appears in two batches is still added once, since the later insert sees the rows
    // of the earlier one.
    constexpr size_t Batch = 500;
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, statementWriteRule(m_session));
        data::lockRow(c, schemeRows(m_session.knig, "IZV"));
        int added = 0;
        for (size_t from = 0; from < lines.size(); from += Batch) {
            const size_t to = std::min(lines.size(), from + Batch);
            data::Sql sql("insert into ak2 (knig, vidkn, id, mag2, zadolz) select ?, 'IZV', '*', v.code, v.ref from (",
                          {m_session.knig});
            for (size_t i = from; i < to; ++i) {
                const QString code = lines[i].first.trimmed();
                // For other codes the reference is dropped and w is 0, so one rule with that code,
                // whatever its reference, is enough. With 843 or 840, w is 1 and the reference
                // must match too: 843 with references A, A and B gives two rules.
                const bool withReference = code == QLatin1String("843") || code == QLatin1String("840");
                const QString reference = withReference ? lines[i].second.trimmed() : QString();
                // The first select names the columns for the whole union. The bound n is the
                // line's index, which the closing "order by min(v.n)" uses to keep the lines'
                // order.
                sql += data::Sql(i == from ? "select ? as n, ? as code, ? as ref, ? as w" : " union all select ?, ?, ?, ?",
                                 {qlonglong(i), code, reference, withReference ? 1 : 0});
            }
            sql += data::Sql(") v where not exists (select 1 from ak2 a where a.knig=? and a.vidkn='IZV' and a.id='*'"
                             " and a.mag2=v.code and ((v.w=0) or (a.zadolz=v.ref)))"
                             " group by v.code, v.ref order by min(v.n)",
                             {m_session.knig});
            added += int(c.exec(sql));
        }
        return added;
    });
}

int StatementReview::assignAccounts(const std::vector<CounterAccount>& lines)
{
    ledger::PartnerRegister reg(m_conn, m_session);
    reg.setEditGate(true);
    int changed = 0;
    bool employeesToo = false;
    // One pass over the register's list of one view; false when a save
    // was refused.
    auto pass = [&](bool employees) {
        reg.setEmployeeView(employees);
        QHash<int, ledger::Partner> list;
        for (const ledger::Partner& p : reg.partners())
            list.insert(p.value(QStringLiteral("firma")).toInt(), p);
        QList<int> touched;
        for (const CounterAccount& l : lines) {
            const QString account = l.smetka2.trimmed();
            if (l.firma <= 0 || account.isEmpty() || (employees && l.official))
                continue;
            // Noted before the partner is looked up, because an employee partner may be absent
            // from the ordinary list and the second pass exists to find it.
            if (!employees && l.firma > 50000 && !l.official)
                employeesToo = true;
            auto p = list.find(l.firma);
            if (p == list.end())
                continue;
            static const char* const fields[] = {"fir_smetka1", "fir_smetka2", "fir_dep1", "fir_dep2"};
            bool held = false;
            for (const char* f : fields)
                held = held || p->value(QLatin1String(f)).toString().trimmed() == account;
            if (held)
                continue;
            // The copy is changed at once, so later lines see it. A partner holding A in the first
            // field, with lines B, B and C, gets B in the second, skips the repeat and gets C in
            // the third. With all four fields taken the account is passed over and the partner is
            // not marked for saving.
            for (const char* f : fields)
                if (p->value(QLatin1String(f)).toString().trimmed().isEmpty()) {
                    p->insert(QLatin1String(f), account);
                    if (!touched.contains(l.firma))
                        touched << l.firma;
                    break;
                }
        }
        for (int firma : touched) {
            if (!reg.save(list[firma]))
                return false;
            ++changed;
        }
        return true;
    };
    // The employee pass is skipped when the first pass was refused, even if employee lines were
    // seen.
    if (pass(false) && employeesToo)
        pass(true);
    return changed;
}

void StatementReview::openReferences(data::Query& Qnajopis, const QString& reference, bool receiving) const
{
    // Closing comes before the emptiness check, so an empty reference cannot leave the rows of an
    // earlier search on show.
    Qnajopis.close();
    const QString text = reference.trimmed();
    if (text.isEmpty())
        return;
    Qnajopis.setConnection(&m_conn);
    Qnajopis.setReadOnly(true);
    Qnajopis.setSql(QStringList{
        QStringLiteral("select a.nalog,a.konto,a.firma,c.fir_ime,a.data,a.opis,a.dolguva,a.pobaruva,d.kcgp,a.podgrupa_kn,"
                       "a.idgkniga from gkniga a"),
        QStringLiteral("join gkniga2 d on (d.kcgpn=a.kcgpn)"), QStringLiteral("left outer join firmi c on (c.cfirma=a.cfirma)"),
        QStringLiteral("where (a.kcg=:kcg) and (substring(a.konto,1,2)=:ko) and (a.firma>0) and (a.opis like :sto)"),
        QStringLiteral("limit 20")});
    Qnajopis.setParam(QStringLiteral("kcg"), m_session.kcg());
    Qnajopis.setParam(QStringLiteral("ko"), receiving ? QStringLiteral("12") : QStringLiteral("22"));
    Qnajopis.setParam(QStringLiteral("sto"), data::containsPattern(text));
    Qnajopis.open();
}

int StatementReview::referencePartner(const QString& reference, bool receiving) const
{
    data::Query q;
    openReferences(q, reference, receiving);
    // The query is inactive after an empty reference, hence the first test. Rows are counted, not
    // partners: two ledger lines of the same partner also give 0. The limit of 20 does no harm, as
    // one row only has to be told from several.
    return q.isActive() && q.recordCount() == 1 ? q.fieldByName(QStringLiteral("firma"))->asInteger() : 0;
}

bool StatementReview::addOfficialAccount(const QString& smetka)
{
    const QString account = smetka.trimmed();
    if (account.isEmpty())
        return false;
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, statementWriteRule(m_session));
        data::lockRow(c, officialAccounts(m_session.knig));
        // The affected-row count tells a new account from one already listed; a blank account has
        // returned false before any transaction began.
        return c.exec(data::Sql("insert into crnismetki (knig, smetka) select ?, ? from dual where not exists"
                                " (select 1 from crnismetki where knig=? and smetka=?)",
                                {m_session.knig, account, m_session.knig, account}))
            > 0;
    });
}

} // namespace kovra::money
