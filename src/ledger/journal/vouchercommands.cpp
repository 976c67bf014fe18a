/*
 * Checks and corrects journal lines along two paths. The work on the open voucher walks or edits
 * the shared dataset Qgkniga inside a lambda given to LineOperations::editLines, whose bool tells
 * whether the unit went through. The check of the year and the income-type codes go straight to
 * table gkniga in SQL, scoped by the key and year of ledgerSession; the one that writes there
 * refreshes Qgkniga afterwards, since the dataset does not see that update by itself.
 */
#include "ledger/journal/vouchercommands.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/transaction.h"
#include "ledger/journal/lineops.h"

namespace kovra::ledger {

using data::F;
using data::Query;

VoucherCommands::VoucherCommands(Dm1Journal& dm) : m_dm(dm) {}

QString VoucherCommands::archiveNumber()
{
    Query& q = m_dm.Qgkniga;
    if (!m_dm.hasRight("f08") || !data::hasRows(q))
        return QString();
    JournalLines rules = m_dm.lineRules();
    QString kind = F(q, "kod_doks")->asString();
    if (kind.isEmpty())
        kind = rules.archiveKind(F(q, "konto")->asString(), data::amount(q, "dolguva"), data::amount(q, "pobaruva"));
    int number = F(q, "arhivskibroj")->asInteger();
    const QString opis = F(q, "opis")->asString() + u' ' + F(q, "zabeleska")->asString();
    const bool stored = LineOperations(m_dm).editLines([&] {
        // When the line cannot be put into edit, the lambda leaves before a register number is
        // taken. A number found here is written to the outer variable, which the status text needs
        // after the unit has ended.
        if (!data::startEdit(q))
            return;
        F(q, "kod_doks")->setAsString(kind);
        if (!kind.isEmpty()) {
            if (number == 0)
                number = rules.takeArchiveNumber(kind, m_dm.clock(), F(q, "data")->asDate(), opis,
                                                 F(q, "firma")->asInteger());
            else
                rules.registerArchiveNumber(kind, number, m_dm.clock(), F(q, "data")->asDate(), opis,
                                            F(q, "firma")->asInteger());
            F(q, "arhivskibroj")->setAsInteger(number);
        }
        q.post();
    });
    if (!stored || kind.isEmpty() || number == 0)
        return QString();
    // Kind A, number 17 and year 2024 give "Архивски број A-17/24"; right(2) keeps the last two
    // digits of the year.
    return QStringLiteral("Архивски број ") + kind + u'-' + QString::number(number) + u'/'
        + QString::number(m_dm.godina()).right(2);
}

QStringList VoucherCommands::faultyLines()
{
    const data::Session s = m_dm.ledgerSession();
    // The outer join keeps lines whose account has no row in konta; they come back with a null
    // konto_ime and so count as faulty. Amounts are rounded first, so a line of 0.40 on both sides
    // is left out.
    auto rs = m_dm.connection().query(data::Sql(
        "select a.nalog from gkniga a left outer join konta b on (b.ckonto=a.ckonto) "
        "where (a.kcg=?) and ((round(a.dolguva)<>0) or (round(a.pobaruva)<>0)) and "
        "((char_length(trim(a.konto))<=3) or (b.konto_ime is null) or (b.konto_ime='') or (a.mes=0) or "
        "(a.data is null) or (year(a.data)<>?)) "
        "order by a.podgrupa_kn, a.nalog, a.red, a.idgkniga",
        {s.kcg(), s.godina}));
    QStringList out;
    while (rs.next())
        out << QStringLiteral("Problem so ovoj red ! ") + rs.text(0);
    return out;
}

int VoucherCommands::incomeTypeCodes(const QString& code, int tenant)
{
    const data::Session s = m_dm.ledgerSession();
    if (s.knig != tenant)
        return 0;
    const QString podgrupa = m_dm.comp("podgrupa_kn");
    data::WriteRule rule(s, data::Right("f01"), data::WriteScope::Year);
    // The vouchers are collected with the same conditions as the update below, so the rule names
    // the vouchers whose lines will change. Keep the two where clauses alike.
    auto vouchers = m_dm.connection().query(
        data::Sql("select distinct kcgpn from gkniga where (kcg=?) and (podgrupa_kn=?) and (konto='2205') and "
                  "(round(dolguva)>0) and (cozp='') and (left(opis,8)='ИЗВОД БР')",
                  {s.kcg(), podgrupa}));
    while (vouchers.next())
        rule.voucher(vouchers.text(0));
    int changed = 0;
    try {
        changed = data::runTransaction(m_dm.connection(), [&](data::Connection& c) {
            // Comes before the update in the same transaction: a refusal thrown here means the
            // update is not run.
            data::guardWrite(c, rule);
            return int(c.exec(data::Sql("update gkniga set cozp=? where (kcg=?) and (podgrupa_kn=?) and "
                                        "(konto='2205') and (round(dolguva)>0) and (cozp='') and "
                                        "(left(opis,8)='ИЗВОД БР')",
                                        {code, s.kcg(), podgrupa})));
        });
    } catch (const data::Refused& e) {
        throw JournalLines::refusedBy(e);
    }
    if (changed > 0 && m_dm.Qgkniga.isActive())
        m_dm.Qgkniga.refresh();
    return changed;
}

int VoucherCommands::descriptionsToCyrillic()
{
    Query& q = m_dm.Qgkniga;
    int changed = 0;
    const bool done = LineOperations(m_dm).editLines([&] {
        for (q.first(); !q.eof(); q.next()) {
            const QString opis = F(q, "opis")->asString();
            const QString cyrillic = core::en_mb(opis);
            // An unchanged description is skipped before startEdit, so the line is neither edited
            // nor posted and does not count.
            if (cyrillic == opis || !data::startEdit(q))
                continue;
            F(q, "opis")->setAsString(cyrillic);
            q.post();
            ++changed;
        }
    });
    return done ? changed : -1;
}

int VoucherCommands::currencyCodeEur()
{
    Query& q = m_dm.Qgkniga;
    int changed = 0;
    const bool done = LineOperations(m_dm).editLines([&] {
        for (q.first(); !q.eof(); q.next()) {
            // startEdit stands last in the condition, so a line that has currency amounts or
            // already carries EUR is not put into edit at all.
            if (data::amount(q, "doleur") + data::amount(q, "pobeur") != core::Currency()
                || F(q, "svaluta")->asString() == QLatin1String("EUR") || !data::startEdit(q))
                continue;
            F(q, "svaluta")->setAsString(QStringLiteral("EUR"));
            q.post();
            ++changed;
        }
    });
    return done ? changed : -1;
}

} // namespace kovra::ledger
