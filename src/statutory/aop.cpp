/*
 * Turns position formulas into whole amounts in two steps: scanFormula cuts a formula into
 * operands and operators, and AopEngine swaps the operands for amount texts and has the resulting
 * arithmetic evaluated. Account operands are answered by LedgerBalances, from grouped lists held
 * in memory or by a direct sum over the journal; position operands come from the callbacks in
 * PositionValues. The balances must be loaded, or set from elsewhere, before a formula with
 * account operands is evaluated. Errors in a formula leave as AopError.
 */
#include "statutory/aop.h"

#include "data/connection.h"
#include "data/sql.h"
#include "ledger/posting/formula.h"

#include <limits>

namespace kovra::statutory {

namespace {

const QString OpeningVoucher = QStringLiteral("00-0001");
// No voucher carries this number: every voucher counts.
const QString NoVoucher = QStringLiteral("###");

// The prefix of a LIKE pattern: the account code's own characters match
// themselves.
QString prefixPattern(const QString& prefix)
{
    // The backslash goes first: done later, it would also double the ones added for "%" and "_".
    // The prefix "12_" becomes "12\_%", which matches accounts that begin with those three
    // characters and not 12 plus any character.
    QString p = prefix;
    p.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return p + u'%';
}

} // namespace

QString numberText(const QString& sto)
{
    QString t = sto.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const core::Currency c = core::Currency::fromString(t, &ok);
    if (!ok)
        throw AopError(QStringLiteral("'%1' не е важечки број").arg(sto));
    return ledger::amountText(c);
}

namespace {

// The separator alone decides: "120" stays an account prefix or a position number, while "120." is
// taken as a number.
bool isNumber(const QString& sto) { return sto.contains(u'.') || sto.contains(u','); }

// Characters outside the chosen set are dropped without an error, so these sets are part of the
// formula language. FinalChars holds neither letters nor "#": a total's final "105d" reads
// position 105.
const QString AccountChars = QStringLiteral("1234567890dp_DP_XY_xy.");
const QString FinalChars = QStringLiteral("1234567890.");
const QString AnyFormulaChars = QStringLiteral("1234567890dp_DP_XY#.");

} // namespace

// The operand callback runs before each operator and once at the end, also with empty text, so it
// has to accept "". For "(120d-220p)*2" the calls are "", "(", "120d", "-", "220p", ")", "", "*",
// "2".
void scanFormula(const QString& formula, const QString& operandChars, bool brackets,
                 const std::function<void(const QString&)>& operand, const std::function<void(QChar)>& op)
{
    static const QString Operators = QStringLiteral("+-*/()");
    QString sto;
    bool inBracket = false;
    for (const QChar c : formula) {
        if (brackets && !inBracket && c == u'[') {
            inBracket = true;
            continue;
        }
        // Inside brackets the operators and the operand set do not apply: "[12-3d]" reaches the
        // callback as the single operand "12-3d".
        if (inBracket) {
            if (c == u']') {
                operand(sto);
                sto.clear();
                inBracket = false;
            } else {
                sto += c;
            }
            continue;
        }
        if (Operators.contains(c)) {
            operand(sto);
            sto.clear();
            op(c);
        } else if (operandChars.contains(c)) {
            sto += c;
        }
    }
    // The last operand has no operator behind it to hand it over; a bracket left open ends here
    // too.
    operand(sto);
}

namespace {

// 1 January to 31 March qualifies, to 30 March does not. An invalid date fails the test as well,
// since its day is 0.
bool wholeMonths(const QDate& d1, const QDate& d2)
{
    return d1.day() == 1 && d2.day() == d2.daysInMonth() && d1 <= d2;
}

// March 2024 gives 202403, the form in which loadYear compares the column ym; these numbers sort
// in the order of the months.
int yearMonth(const QDate& d) { return d.year() * 100 + d.month(); }

} // namespace

// Builds the four lists of one client-year from two reads: the turnover of all vouchers and that
// of the closing voucher, whose difference gives sin1 and gr1. An invalid `d1` means the whole
// client-year without a date condition.
void LedgerBalances::loadYear(YearLists& lists, const QString& kcg, const QDate& d1, const QDate& d2)
{
    lists = YearLists{};
    // Per synthetic account: every voucher, and the closing voucher alone.
    QMap<QString, Turnover> all;
    QMap<QString, Turnover> closing;
    auto readInto = [this](QMap<QString, Turnover>& into, const data::Sql& sql) {
        data::ResultSet rs = m_conn->query(sql);
        while (rs.next()) {
            Turnover& t = into[rs.text(0)];
            t.dolguva += rs.amount(1);
            t.pobaruva += rs.amount(2);
        }
    };
    const bool ranged = d1.isValid();
    if (!ranged || wholeMonths(d1, d2)) {
        // A period of whole months: the journal's balances per account and
        // month hold the sums, and only the closing voucher's own lines are
        // read, through its header.
        data::Sql sums(QStringLiteral("select left(konto, 3), sum(dolguva), sum(pobaruva) from gkniga_saldo"
                                      " where kcg=? and konto<>''"),
                       {kcg});
        data::Sql own(QStringLiteral("select left(g.konto, 3), sum(g.dolguva), sum(g.pobaruva)"
                                     " from gkniga2 h join gkniga g on g.kcgpn=h.kcgpn"
                                     " where h.kcg=? and h.nalog=? and g.kcg=? and g.konto<>''"),
                      {kcg, m_period.znalog, kcg});
        // Both reads must cover the same span, or the subtraction below would take off closing
        // lines that the sums do not hold. Months and dates agree here because the period consists
        // of whole months.
        if (ranged) {
            sums += data::Sql(" and ym between ? and ?", {yearMonth(d1), yearMonth(d2)});
            own += data::Sql(" and g.data between ? and ?", {d1, d2});
        }
        sums += data::Sql(" group by left(konto, 3)");
        own += data::Sql(" group by left(g.konto, 3)");
        readInto(all, sums);
        readInto(closing, own);
    } else {
        data::Sql sql(QStringLiteral("select left(konto, 3), sum(dolguva), sum(pobaruva) from gkniga"
                                     " where kcg=? and konto<>'' and data between ? and ? group by left(konto, 3)"),
                      {kcg, d1, d2});
        readInto(all, sql);
        data::Sql own(QStringLiteral("select left(konto, 3), sum(dolguva), sum(pobaruva) from gkniga"
                                     " where kcg=? and konto<>'' and nalog=? and data between ? and ?"
                                     " group by left(konto, 3)"),
                      {kcg, m_period.znalog, d1, d2});
        readInto(closing, own);
    }

    // Both sides are tested, not the balance: an account with 500 debit and 500 credit has a
    // balance of 0 but must stay, because the letters d and p read its sides.
    auto nonZero = [](const Turnover& t) { return t.dolguva != core::Currency() || t.pobaruva != core::Currency(); };
    TurnoverList gr1a;
    TurnoverList gr1;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const QString& sint = it.key();
        const Turnover& a = *it;
        // An account without closing lines gets a zero turnover here, so its two results are
        // equal.
        const Turnover c = closing.value(sint);
        const Turnover open{a.dolguva - c.dolguva, a.pobaruva - c.pobaruva};
        if (nonZero(a))
            lists.sin1a.insert(sint, a);
        if (nonZero(open))
            lists.sin1.insert(sint, open);
        // Groups are summed from the accounts' first two characters, so 120 and 121 both add to
        // "12".
        Turnover& g = gr1a[sint.left(2)];
        g.dolguva += a.dolguva;
        g.pobaruva += a.pobaruva;
        Turnover& h = gr1[sint.left(2)];
        h.dolguva += open.dolguva;
        h.pobaruva += open.pobaruva;
    }
    // The zero test for groups waits until they are complete, since accounts of opposite sign can
    // cancel: 100 on 120 and -100 on 121 leave nothing on 12.
    for (auto it = gr1a.cbegin(); it != gr1a.cend(); ++it)
        if (nonZero(*it))
            lists.gr1a.insert(it.key(), *it);
    for (auto it = gr1.cbegin(); it != gr1.cend(); ++it)
        if (nonZero(*it))
            lists.gr1.insert(it.key(), *it);
}

void LedgerBalances::load(const Period& period)
{
    // Cleared first, so that a read that fails halfway leaves the balances unloaded and vratisin1
    // refuses them. The period is stored before loadYear runs, because that takes the closing
    // voucher's number from it, for both years.
    m_loaded = false;
    m_period = period;
    loadYear(m_current, period.kcg, period.d1, period.d2);
    // The previous year's lists have no date condition.
    loadYear(m_previous, period.kcgPret, QDate(), QDate());
    m_loaded = true;
}

void LedgerBalances::setLists(const Period& period, YearLists current, YearLists previous)
{
    m_period = period;
    m_current = std::move(current);
    m_previous = std::move(previous);
    m_loaded = true;
}

Turnover LedgerBalances::directSum(const QString& kcg, const QString& prefix, Vouchers which, const QString& nalog,
                                   const QDate& upTo) const
{
    // With a source set no query is made, so the connection may be null.
    if (directSource)
        return directSource(kcg, prefix, which, nalog, upTo);
    data::Sql sql(which == Vouchers::AllBut
                      ? QStringLiteral("select sum(dolguva), sum(pobaruva) from gkniga where kcg=? and konto like ? and nalog<>?")
                      : QStringLiteral("select sum(dolguva), sum(pobaruva) from gkniga where kcg=? and konto like ? and nalog=?"),
                  {kcg, prefixPattern(prefix), nalog});
    if (upTo.isValid())
        sql += data::Sql(" and data<=?", {upTo});
    data::ResultSet rs = m_conn->query(sql);
    Turnover t;
    if (rs.next()) {
        t.dolguva = rs.amount(0);
        t.pobaruva = rs.amount(1);
    }
    return t;
}

// Numbers and empty operands are answered before the check for loaded balances, so formulas
// without accounts work unloaded. Otherwise the last letter chooses the vouchers and the side:
// "120d" reads the debit of group 120 from the list, "1200d" sums the journal for that prefix.
QString AopEngine::vratisin1(const QString& sto) const
{
    if (isNumber(sto))
        return numberText(sto);
    if (sto.isEmpty() || sto == u'#')
        return {};
    if (!m_balances.loaded())
        throw AopError(QStringLiteral("Салдата од финансии не се прочитани: прво пресметка"));
    const bool lani = sto.startsWith(u'#');
    const QString rest = lani ? sto.mid(1).left(200) : sto;
    QChar letter;
    QString prefix = rest;
    if (!rest.isEmpty() && QStringLiteral("dpDPXYxy").contains(rest.back())) {
        letter = rest.back();
        prefix.chop(1);
    }
    const Period& per = m_balances.period();
    const YearLists& lists = lani ? m_balances.previous() : m_balances.current();
    const QString kcg = lani ? per.kcgPret : per.kcg;
    // The previous year's journal sums carry no date limit, in line with its lists, which are read
    // without one.
    const QDate upTo = lani ? QDate() : per.d2;
    auto pick = [&letter](const Turnover& t, QChar debit, QChar credit) {
        if (letter == debit)
            return t.dolguva;
        if (letter == credit)
            return t.pobaruva;
        return t.saldo();
    };
    // Callers pass prefixes of 2 or 3 characters, so one that is not 3 long belongs to the
    // two-character list. A missing group gives null and leaves the amount at zero.
    auto fromList = [&](const TurnoverList& sin, const TurnoverList& gr) -> const Turnover* {
        const TurnoverList& list = prefix.size() == 3 ? sin : gr;
        auto it = list.constFind(prefix);
        return it == list.cend() ? nullptr : &*it;
    };

    core::Currency amount;
    if (letter.isNull() || letter == u'd' || letter == u'p') {
        if (prefix.size() == 2 || prefix.size() == 3) {
            if (const Turnover* t = fromList(lists.sin1a, lists.gr1a))
                amount = pick(*t, u'd', u'p');
        } else if (prefix.size() > 3) {
            amount = pick(m_balances.directSum(kcg, prefix, LedgerBalances::Vouchers::AllBut, NoVoucher, upTo), u'd', u'p');
        }
    } else if (letter == u'D' || letter == u'P') {
        amount = pick(m_balances.directSum(kcg, prefix, LedgerBalances::Vouchers::AllBut, OpeningVoucher, upTo), u'D', u'P');
    } else if (letter == u'x' || letter == u'y') {
        // The opening voucher of either year, dated up to the year-end date.
        amount = pick(m_balances.directSum(kcg, prefix, LedgerBalances::Vouchers::Only, OpeningVoucher, per.d2), u'x', u'y');
    } else {   // X, Y
        if (prefix.size() == 2 || prefix.size() == 3) {
            if (const Turnover* t = fromList(lists.sin1, lists.gr1))
                amount = pick(*t, u'X', u'Y');
        } else if (prefix.size() > 3) {
            amount = pick(m_balances.directSum(kcg, prefix, LedgerBalances::Vouchers::AllBut, per.znalog, upTo), u'X', u'Y');
        }
    }
    return ledger::amountText(amount);
}

// Shared by the three position readers, which differ just in the source they pass. "105" asks the
// source for position 105 with the row's `isp`; no source or no value gives "0", while an empty
// operand gives an empty text.
QString AopEngine::readPosition(const QString& sto, const QString& isp,
                                const std::function<std::optional<qint64>(int, const QString&)>& source) const
{
    if (sto.isEmpty())
        return {};
    if (isNumber(sto))
        return numberText(sto);
    bool ok = false;
    const int aop = sto.toInt(&ok);
    if (!ok)
        throw AopError(QStringLiteral("'%1' не е важечки АОП").arg(sto));
    const std::optional<qint64> v = source ? source(aop, isp) : std::nullopt;
    return QString::number(v.value_or(0));
}

QString AopEngine::vratiAop1(const QString& sto, const QString& isp) const
{
    return readPosition(sto, isp, m_positions.firstCalculation);
}

QString AopEngine::vratiAop21(const QString& sto, const QString& isp) const
{
    return readPosition(sto, isp, m_positions.finalCurrent);
}

QString AopEngine::vratiAop20(const QString& sto, const QString& isp) const
{
    return readPosition(sto, isp, m_positions.finalPrevious);
}

qint64 AopEngine::evaluateWhole(const QString& text)
{
    core::Currency value;
    // The evaluator's own errors are passed on as AopError, so callers meet one type for a formula
    // that fails.
    try {
        value = ledger::evaluate(text);
    } catch (const core::KovraError& e) {
        throw AopError(e.text());
    }
    const qint64 whole = value.roundToUnits();
    // The limit is that of a 32-bit column: 2147483647 passes, 2147483648 is refused. It is tested
    // after rounding.
    if (whole > std::numeric_limits<qint32>::max() || whole < std::numeric_limits<qint32>::min())
        throw AopError(QStringLiteral("Резултатот %1 е преголем за износ").arg(whole));
    return whole;
}

// With a debit of 500 on 120 and a credit of 200 on 220, the level 1 formula "120d-220p" gives
// 300. `isp` matters at the other levels, where operands are position numbers.
AopResult AopEngine::parsiraj(int nivo, const QString& formula, const QString& isp) const
{
    AopResult r;
    if (nivo == 1)
        scanFormula(formula, AccountChars, true, [&](const QString& sto) { r.presmetka += vratisin1(sto); },
             [&](QChar c) { r.presmetka += c; });
    else
        scanFormula(formula, AccountChars, false, [&](const QString& sto) { r.presmetka += vratiAop1(sto, isp); },
             [&](QChar c) { r.presmetka += c; });
    r.value = evaluateWhole(r.presmetka);
    return r;
}

// One scan builds both years' texts side by side; the operators go into both, so the two differ in
// their amounts alone.
FinalResult AopEngine::parsiraj2(const QString& formula, const QString& isp, bool nnula) const
{
    QString tekovna;
    QString minata;
    scanFormula(formula, FinalChars, false,
         [&](const QString& sto) {
             tekovna += vratiAop21(sto, isp);
             minata += vratiAop20(sto, isp);
         },
         [&](QChar c) {
             tekovna += c;
             minata += c;
         });
    FinalResult f{evaluateWhole(tekovna), evaluateWhole(minata)};
    // The test sees rounded values: 0.6 has already become 1 and stays, while -5 becomes 0.
    if (nnula) {
        if (f.tekovna3 < 1)
            f.tekovna3 = 0;
        if (f.minata3 < 1)
            f.minata3 = 0;
    }
    return f;
}

qint64 AopEngine::parsiraj3(const QString& linija) const
{
    QString text;
    scanFormula(linija, AnyFormulaChars, true, [&](const QString& sto) { text += vratisin1(sto); },
         [&](QChar c) { text += c; });
    return evaluateWhole(text);
}

} // namespace kovra::statutory
