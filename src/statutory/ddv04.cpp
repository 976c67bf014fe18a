/*
 * Creates numbered returns with their periods, computes each position from a formula over the
 * ledger, and stores the results in the return's row. A calculation goes from readReturn, which
 * gives the client key and dates, to PeriodTurnover, which holds the account sums in memory, and
 * on through ddvOperand and ledger::Calculate to a whole number. ddvSums then derives the totals,
 * while ddvCheck only compares fields and changes nothing. Calculations read outside a
 * transaction; each write runs inside one, with guardWrite called first.
 */
#include "statutory/ddv04.h"

#include "core/text.h"
#include "data/connection.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/posting/formula.h"

#include <limits>

namespace kovra::statutory {

namespace {

// Both turnover queries leave this voucher out, so its amounts never reach a position.
const QString OpeningVoucher = QStringLiteral("00-0001");
// The characters that form an operand: digits, the four turnover letters and the decimal marks.
// ddvOperand has a case for each kind.
const QString OperandChars = QStringLiteral("1234567890dpDP.,");

// Works in whole numbers, so no rounding enters the test. Example for base 1000 at 18 percent: vat
// 190 gives 18000 - 19000 = -1000 and passes, 191 gives -1100 and fails.
bool withinTen(qint64 base, int ratePercent, qint64 vat)
{
    // |base x rate - vat| <= 10, exactly: in hundredths of a denar.
    const qint64 diff = base * ratePercent - vat * 100;
    return diff <= 1000 && diff >= -1000;
}

} // namespace

void PeriodTurnover::load(data::Connection& c, const QString& kcg, const QDate& d1, const QDate& d2, bool byVoucherDate)
{
    // Clearing first lets one object be loaded again without mixing two periods.
    m_accounts.clear();
    // One grouped read of the period: the formulas' operands are summed from
    // the accounts in memory.
    data::Sql sql(byVoucherDate
                      ? QStringLiteral("select g.konto, sum(g.dolguva), sum(g.pobaruva) from gkniga g"
                                       " inner join gkniga2 h on h.kcgpn=g.kcgpn"
                                       " where g.kcg=? and g.nalog<>? and h.data_kn between ? and ? group by g.konto")
                      : QStringLiteral("select konto, sum(dolguva), sum(pobaruva) from gkniga"
                                       " where kcg=? and nalog<>? and data between ? and ? group by konto"),
                  {kcg, OpeningVoucher, d1, d2});
    data::ResultSet rs = c.query(sql);
    while (rs.next())
        m_accounts.insert(rs.text(0), Turnover{rs.amount(1), rs.amount(2)});
}

// Example: "23" adds up "230" and "2301" but not "123". The empty prefix takes in every loaded
// account, and a prefix that matches none gives a zero turnover.
Turnover PeriodTurnover::prefixSum(const QString& prefix) const
{
    Turnover t;
    for (auto it = m_accounts.cbegin(); it != m_accounts.cend(); ++it)
        if (it.key().startsWith(prefix)) {
            t.dolguva += it->dolguva;
            t.pobaruva += it->pobaruva;
        }
    return t;
}

QStringList PeriodTurnover::accountsWithPrefix(const QString& prefix) const
{
    QStringList accounts;
    for (auto it = m_accounts.cbegin(); it != m_accounts.cend(); ++it)
        if (it.key().startsWith(prefix))
            accounts << it.key();
    // Sorted here so that the result does not depend on the order the container is walked in.
    accounts.sort();
    return accounts;
}

// Scans with the same characters and flag as ddvFormulaValue, so a caller sees the very operands
// that get valued; the characters between them are dropped.
void ddvOperands(const QString& formula, const std::function<void(const QString&)>& operand)
{
    scanFormula(formula, OperandChars, true, operand, [](QChar) {});
}

// Turns one operand into the text of its amount. Examples: "230D" is dolguva of account 230 alone,
// "230d" is dolguva of all accounts starting with 230, "230p" their pobaruva, and "230" their
// saldo().
QString ddvOperand(const QString& sto, const PeriodTurnover& turnover)
{
    // This test comes first because a decimal mark is the only sign of a constant: "18" without
    // one is read as an account prefix.
    if (sto.contains(u'.') || sto.contains(u','))
        return numberText(sto);
    if (sto.isEmpty())
        return {};
    const QChar letter = sto.back();
    // The case of the letter matters: a capital asks for one exact account, a small letter for a
    // prefix.
    if (letter == u'D' || letter == u'P') {
        const Turnover t = turnover.account(sto.chopped(1));
        return ledger::amountText(letter == u'D' ? t.dolguva : t.pobaruva);
    }
    if (letter == u'd' || letter == u'p') {
        // A letter alone is the empty prefix: every account.
        const Turnover t = turnover.prefixSum(sto.chopped(1));
        return ledger::amountText(letter == u'd' ? t.dolguva : t.pobaruva);
    }
    return ledger::amountText(turnover.prefixSum(sto).saldo());
}

// Works in two stages: operands are replaced by amounts while the other characters are copied as
// they stand, then the resulting arithmetic is calculated. With pobaruva 500 on account 230 and
// dolguva 200 on account 130, "230P-130D" comes to 300.
qint64 ddvFormulaValue(const QString& formula, const PeriodTurnover& turnover, QString* text)
{
    QString arithmetic;
    scanFormula(formula, OperandChars, true, [&](const QString& sto) { arithmetic += ddvOperand(sto, turnover); },
                [&](QChar c) { arithmetic += c; });
    // Filled before the calculation, so the caller has the arithmetic to show even when Calculate
    // throws.
    if (text)
        *text = arithmetic;
    QString whole;
    try {
        whole = ledger::Calculate(arithmetic, 0);
    } catch (const core::KovraError& e) {
        // Changed to AopError so that positionValue and recalculateAll can catch it and add the
        // position's code and formula.
        throw AopError(e.text());
    }
    bool ok = false;
    const qint64 value = whole.toLongLong(&ok);
    return ok ? value : 0;
}

// Gives "pole05" for "05", "polep3" for "p3" and an empty text for any code not in the list.
// recalculateAll puts these names straight into its SQL, so they must come from the fixed list
// only.
QString ddvField(const QString& kod)
{
    static const QStringList codes = ddvCodes();
    if (!codes.contains(kod))
        return {};
    return QStringLiteral("pole") + kod;
}

// The order is "01" to "32", then "p1" to "p7", 39 codes in all. A code added here also needs its
// column in obrazcik0, because recalculateAll writes every one of them.
QStringList ddvCodes()
{
    QStringList codes;
    for (int i = 1; i <= 32; ++i)
        codes << QStringLiteral("%1").arg(i, 2, 10, QChar(u'0'));
    for (int i = 1; i <= 7; ++i)
        codes << QStringLiteral("p%1").arg(i);
    return codes;
}

// Reads only component fields, never pole20, pole29, pole30 or pole31, so totals stored earlier
// cannot be counted twice.
DdvSums ddvSums(const std::function<qint64(const QString& field)>& value)
{
    auto sum = [&](std::initializer_list<const char*> fields) {
        qint64 s = 0;
        for (const char* f : fields)
            s += value(QLatin1String(f));
        return s;
    };
    DdvSums r;
    r.pole20 = sum({"pole02", "pole04", "pole06", "pole13", "pole15", "pole17", "pole19"});
    r.pole29 = sum({"pole22", "pole24", "pole26", "pole28"});
    r.pole30 = sum({"polep1", "polep2", "polep3", "polep4", "polep5", "polep6", "polep7"});
    // Example: 100 in pole20, 40 in pole29 and 5 in pole30 give 100 - 40 + 5 = 65.
    r.pole31 = r.pole20 - r.pole29 + r.pole30;
    return r;
}

// The callback must also answer for "ipdo", "ipdop" and "ipdopd", which are not among ddvCodes().
// A return with zeros everywhere passes every check.
DdvCheck ddvCheck(const std::function<qint64(const QString& field)>& value)
{
    auto v = [&](const char* f) { return value(QLatin1String(f)); };
    DdvCheck c;
    c.rate18 = withinTen(v("pole01"), 18, v("pole02"));
    c.rate10 = withinTen(v("pole03"), 10, v("pole04"));
    c.rate5 = withinTen(v("pole05"), 5, v("pole06"));
    c.ipdo = v("pole11") == v("ipdo");
    c.pole25 = v("pole25") == v("pole16");
    c.pole26 = v("pole26") == v("pole17");
    // Holds only when all three agree: the 18 percent relation within ten, and both amounts equal
    // to their positions in the return.
    c.ipdop = withinTen(v("ipdop"), 18, v("ipdopd")) && v("pole16") == v("ipdop") && v("pole17") == v("ipdopd");
    return c;
}

// The length of the year's first return decides between months and quarters. January 1 to 31 is 30
// days apart and counts as monthly; January 1 to March 31 is at least 89 and does not. With no
// first return, or with invalid dates in it, quarters apply.
DdvPeriod ddvPeriod(int no, int godina, const std::optional<DdvPeriod>& first, const QDate& today)
{
    const bool monthly = first && first->data1.isValid() && first->data2.isValid() && first->data1.daysTo(first->data2) < 35;
    if (monthly && no >= 1 && no <= 12) {
        const QDate d1(godina, no, 1);
        // Going to the next month and back one day finds the month's length: number 2 in 2024 ends
        // on February 29.
        return {d1, d1.addMonths(1).addDays(-1)};
    }
    if (!monthly && no >= 1 && no <= 4) {
        // Example: number 3 starts in month 3 * 2 + 1 = 7 and runs from July 1 to September 30.
        const QDate d1(godina, 3 * (no - 1) + 1, 1);
        return {d1, d1.addMonths(3).addDays(-1)};
    }
    // A number beyond the year's periods, such as a fifth quarter, gets today as both dates.
    return {today, today};
}

// The write rule is kept as a function and asked again before each write, so the rule in force at
// that moment applies.
Ddv04Returns::Ddv04Returns(data::Connection& conn, std::function<data::WriteRule()> rule)
    : m_conn(conn), m_rule(std::move(rule))
{
}

// Claims the number, works out the period and inserts the row in one transaction, so a failure on
// the way leaves no half-made return.
int Ddv04Returns::newReturn(const data::Session& s, const QDate& today)
{
    const data::WriteRule rule = m_rule();
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        const QVariantList keys{s.knig, s.client, s.godina, QLatin1String(Ddv04Form)};
        // The name carries the form and the client key, so each client and year is numbered on its
        // own.
        const int no = int(data::claimNumber(
            c, QStringLiteral("obrazcik0:%1:%2").arg(QLatin1String(Ddv04Form), s.kcg()),
            data::Sql("select max(no) from obrazcik0 where knig=? and client=? and godina=? and obrazec=?", keys)));
        std::optional<DdvPeriod> first;
        {
            // Number 1 sets the pattern for the later ones. For the year's first return there is
            // no such row yet, so it gets January to March; if its dates are then cut to one
            // month, number 2 becomes February.
            data::ResultSet rs = c.query(data::Sql(
                "select data1, data2 from obrazcik0 where knig=? and client=? and godina=? and obrazec=? and no=1", keys));
            if (rs.next())
                first = DdvPeriod{rs.date(0), rs.date(1)};
        }
        const DdvPeriod p = ddvPeriod(no, s.godina, first, today);
        c.exec(data::Sql("insert into obrazcik0 (knig, client, godina, obrazec, no, data1, data2) values (?, ?, ?, ?, ?, ?, ?)",
                         {s.knig, s.client, s.godina, QLatin1String(Ddv04Form), no, p.data1, p.data2}));
        return no;
    });
}

void Ddv04Returns::completeFormulaRows(int knig)
{
    const data::WriteRule rule = m_rule();
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        // The unique key on tenant, form and code keeps a row that another
        // workstation added meanwhile.
        c.exec(data::Sql("insert ignore into obrazcik1 (knig, obrazec, kod, formula)"
                         " select ?, a.obrazec, a.kod, a.formula from obrazci1 a where a.obrazec=?"
                         " and not exists (select 1 from obrazcik1 b where b.knig=? and b.obrazec=a.obrazec and b.kod=a.kod)"
                         " order by a.kod",
                         {knig, QLatin1String(Ddv04Form), knig}));
    });
}

Ddv04Returns::ReturnRow Ddv04Returns::readReturn(int id)
{
    ReturnRow r;
    data::ResultSet rs = m_conn.query(
        data::Sql("select knig, client, godina, data1, data2 from obrazcik0 where idobrazcik0=?", {id}));
    if (!rs.next())
        throw DdvError(QStringLiteral("Пријавата не постои"));
    r.knig = rs.value(0).toInt();
    // Builds the key that the ledger is searched by: tenant 1, client 25 and year 2024 give
    // "1#25#2024".
    r.kcg = QStringLiteral("%1#%2#%3").arg(r.knig).arg(rs.value(1).toInt()).arg(rs.value(2).toInt());
    r.data1 = rs.date(3);
    r.data2 = rs.date(4);
    // The values are already copied into r; this only runs the result to its end.
    while (rs.next()) {
    }
    return r;
}

PeriodTurnover Ddv04Returns::turnover(const ReturnRow& r, bool byVoucherDate)
{
    PeriodTurnover t;
    t.load(m_conn, r.kcg, r.data1, r.data2, byVoucherDate);
    return t;
}

namespace {

// A position is kept in a whole-number column of the return: a value past
// its range is refused, never stored as something else.
void checkFitsTheReturn(const QString& kod, const QString& formula, qint64 value)
{
    if (value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min())
        throw DdvError(QStringLiteral("Позиција %1 (%2): износот %3 е преголем за пријавата").arg(kod, formula).arg(value));
}

} // namespace

// Computes a single position and returns it without storing anything.
qint64 Ddv04Returns::positionValue(int id, const QString& kod, const QString& formula, bool byVoucherDate)
{
    const PeriodTurnover t = turnover(readReturn(id), byVoucherDate);
    qint64 value = 0;
    try {
        value = ddvFormulaValue(core::decimal_formula(formula), t);
    } catch (const AopError& e) {
        throw DdvError(QStringLiteral("Позиција %1 (%2): %3").arg(kod, formula, e.text()));
    }
    // A code without a column in the return is never stored there, so its value is not held to the
    // column's range.
    if (!ddvField(kod).isEmpty())
        checkFitsTheReturn(kod, formula, value);
    return value;
}

// Recomputes and stores all positions at once. Returns false, with nothing written, when the
// return already carries a nalog.
bool Ddv04Returns::recalculateAll(int id, bool byVoucherDate)
{
    const ReturnRow r = readReturn(id);
    QHash<QString, QString> formulas;
    {
        data::ResultSet rs = m_conn.query(
            data::Sql("select kod, formula from obrazcik1 where knig=? and obrazec=?", {r.knig, QLatin1String(Ddv04Form)}));
        while (rs.next())
            formulas.insert(rs.text(0), rs.text(1));
    }
    const PeriodTurnover t = turnover(r, byVoucherDate);

    // Every position first: a formula that stops leaves the return as it was.
    QHash<QString, qint64> values;
    for (const QString& kod : ddvCodes()) {
        // A code with no formula gives 0, which replaces whatever the return held in that field.
        const QString formula = formulas.value(kod);
        qint64 v = 0;
        if (!formula.isEmpty()) {
            try {
                v = ddvFormulaValue(core::decimal_formula(formula), t);
            } catch (const AopError& e) {
                throw DdvError(QStringLiteral("Позиција %1 (%2): %3").arg(kod, formula, e.text()));
            }
        }
        values.insert(ddvField(kod), v);
    }
    const DdvSums sums = ddvSums([&](const QString& f) { return values.value(f); });
    // The four totals override any value that a formula for these codes gave above.
    values.insert(QStringLiteral("pole20"), sums.pole20);
    values.insert(QStringLiteral("pole29"), sums.pole29);
    values.insert(QStringLiteral("pole30"), sums.pole30);
    values.insert(QStringLiteral("pole31"), sums.pole31);
    // Checked only after the totals are in, because a sum can pass the limit although each part
    // fits: two parts of 1500000000 make 3000000000.
    for (const QString& kod : ddvCodes())
        checkFitsTheReturn(kod, formulas.value(kod), values.value(ddvField(kod)));

    const data::WriteRule rule = m_rule();
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        // The row stays locked until the transaction ends, so no other workstation can set nalog
        // between this test and the update.
        const QVariant nalog = c.scalar(data::Sql("select nalog from obrazcik0 where idobrazcik0=? for update", {id}));
        if (!nalog.toString().isEmpty())
            return false;
        QStringList sets;
        QVariantList args;
        for (const QString& kod : ddvCodes()) {
            // Field and value are added in the same pass so that each "?" meets its own value; the
            // id follows last, for the where clause.
            const QString field = ddvField(kod);
            sets << field + QStringLiteral("=?");
            args << values.value(field);
        }
        args << id;
        c.exec(data::Sql(QStringLiteral("update obrazcik0 set ") + sets.join(u',') + QStringLiteral(" where idobrazcik0=?"),
                         args));
        return true;
    });
}

} // namespace kovra::statutory
