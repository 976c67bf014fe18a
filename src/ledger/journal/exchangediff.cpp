/*
 * Works out and books the denar differences that arise when foreign-currency lines carry different
 * rates. Each computation hands run() a plan that lists its own earlier lines for removal, then
 * collects corrections and balancing lines in a LineChanges; LineOperations::rewrite does the
 * storing. Differences are whole units, and the lines a computation adds keep debit and credit
 * equal among themselves. Progress is reported while the plan is still being collected, so a
 * cancel throws its result away before it is handed over.
 */
#include "ledger/journal/exchangediff.h"

#include "core/errors.h"
#include "data/fields.h"
#include "ledger/masters/konta120220.h"
#include "ledger/reports/analytic.h"

#include <QSet>

namespace kovra::ledger {

using core::Currency;
using data::F;
using data::Query;

// Multiplies before dividing, in 128 bits, because the product of two raw amounts can exceed 64
// bits. The raws carry one Scale each, so the extra Scale in the divisor brings the quotient down
// to whole units.
qint64 nearestUnits(Currency a, Currency b, Currency c)
{
    // Callers test the divisor first and treat zero as "no rate to compare with"; reaching this
    // throw ends the run with an error, since run() catches Cancelled alone.
    if (c == Currency())
        throw core::KovraError(QStringLiteral("nearestUnits: division by zero"));
    __int128 n = static_cast<__int128>(a.raw()) * b.raw();
    __int128 d = static_cast<__int128>(c.raw()) * Currency::Scale;
    // A positive divisor leaves the sign in n alone, which the rounding below depends on.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    __int128 q = n / d;
    const __int128 r = n % d;
    const __int128 twice = 2 * (r < 0 ? -r : r);
    // Taken from n, not q: for -0.7 the truncated q is 0 and has lost the sign, yet the result
    // must be -1.
    const int sign = n < 0 ? -1 : 1;
    // Division truncates toward zero, so rounding moves q away from zero. On an exact half it
    // moves only when q is odd: 2.5 stays 2, 3.5 becomes 4, -3.5 becomes -4.
    if (twice > d || (twice == d && q % 2 != 0))
        q += sign;
    return static_cast<qint64>(q);
}

// Matches by prefix, since the link may follow the marker. removeAll() repeats this list, so a new
// marker has to be added in both places.
bool isDifferenceMarker(const QString& dokbroj1)
{
    for (const char* m : {"kr1:", "kr2:", "kr3:", "kr4:"})
        if (dokbroj1.startsWith(QLatin1String(m)))
            return true;
    return false;
}

namespace {

// A line of the voucher as it stood before the run.
struct Line {
    // Key of the stored line; removals and the position of new lines refer to it.
    int id = 0;
    QString konto;
    int firma = 0;
    QDate data;
    QString opis;
    QString zabeleska;
    // Debit and credit in denars, then debit and credit in the currency svaluta.
    Currency dolguva, pobaruva, doleur, pobeur;
    QString svaluta;
    // The link that ties a payment to its invoice; lines without one are skipped by payments() and
    // advances().
    QString vvrska;
    QString dokbroj1;

    // Cut to the column's width, so a long remark cannot refuse the run.
    QString note() const { return (zabeleska + QStringLiteral(": к.р.")).left(60); }
};

// Copies the rows into plain values, looking up each column index once and reading by row number,
// so the plans work on a fixed picture of the voucher.
QList<Line> voucherLines(const Query& q)
{
    auto col = [&q](const char* name) { return F(q, name)->index(); };
    const int cId = col("idgkniga"), cKonto = col("konto"), cFirma = col("firma"), cData = col("data"),
              cOpis = col("opis"), cZab = col("zabeleska"), cDol = col("dolguva"), cPob = col("pobaruva"),
              cDolE = col("doleur"), cPobE = col("pobeur"), cVal = col("svaluta"), cVv = col("vvrska"),
              cDok = col("dokbroj1");
    QList<Line> lines;
    for (int r = 0; r < q.rowCount(); ++r) {
        Line l;
        l.id = q.valueAt(r, cId).toInt();
        l.konto = q.valueAt(r, cKonto).toString();
        l.firma = q.valueAt(r, cFirma).toInt();
        l.data = q.valueAt(r, cData).toDate();
        l.opis = q.valueAt(r, cOpis).toString();
        l.zabeleska = q.valueAt(r, cZab).toString();
        l.dolguva = q.currencyAt(r, cDol);
        l.pobaruva = q.currencyAt(r, cPob);
        l.doleur = q.currencyAt(r, cDolE);
        l.pobeur = q.currencyAt(r, cPobE);
        l.svaluta = q.valueAt(r, cVal).toString();
        l.vvrska = q.valueAt(r, cVv).toString();
        l.dokbroj1 = q.valueAt(r, cDok).toString();
        lines << l;
    }
    return lines;
}

// Splits the lines into those removed (their marker begins with one of
// `markers`) and those examined.
QList<Line> dropMarked(const QList<Line>& lines, std::initializer_list<const char*> markers, LineChanges& changes)
{
    // Keeps the voucher's order, which payments() needs to recognise neighbouring lines of one
    // item. Lines with markers not listed are kept: a payments() run does not remove "kr4:" lines.
    QList<Line> kept;
    for (const Line& l : lines) {
        bool marked = false;
        for (const char* m : markers)
            marked = marked || l.dokbroj1.startsWith(QLatin1String(m));
        if (marked)
            changes.removed << l.id;
        else
            kept << l;
    }
    return kept;
}

QSet<QString> asSet(const QStringList& l) { return QSet<QString>(l.begin(), l.end()); }

Currency units(qint64 v) { return Currency::fromUnits(v); }

} // namespace

ExchangeDifferences::ExchangeDifferences(Dm1Journal& dm, DifferenceAccounts accounts, bool afterTheirLines)
    : m_dm(dm), m_accounts(std::move(accounts)), m_afterTheirLines(afterTheirLines)
{
    Qvvrska.setObjectName(QStringLiteral("Qvvrska"));
    Qvvrska.setConnection(&dm.connection());
    Qvvrska.setReadOnly(true);
    // Sums the other lines of the same account, partner, link and currency up to and including the
    // payment's date. A line counts only with denars and currency on the same side, so a
    // denar-only correction does not distort the rate.
    Qvvrska.setSql(QStringList{
        QStringLiteral("select sum(dolguva) as dolguva,sum(pobaruva) as pobaruva,sum(doleur) as doleur,"
                       "sum(pobeur) as pobeur from gkniga "),
        QStringLiteral("where (kcg=:kcg) and (konto=:konto) and (firma=:firma) and (vvrska=:vvrska) and "
                       "(svaluta=:svaluta) and (data<=:data) and (idgkniga<>:idgkniga) and "
                       "(((doleur<>0) and (dolguva<>0)) or ((pobeur<>0) and (pobaruva<>0)))")});
    Qvvrska2.setObjectName(QStringLiteral("Qvvrska2"));
    Qvvrska2.setConnection(&dm.connection());
    Qvvrska2.setReadOnly(true);
    // The link is left out here on purpose of the sum: it is the partner's whole balance in one
    // currency, debit minus credit, strictly before the given date. An advance from a customer
    // therefore comes out negative, one to a supplier positive.
    Qvvrska2.setSql(QStringList{
        QStringLiteral("select sum(dolguva-pobaruva) as saldo,sum(doleur-pobeur) as saldodev from gkniga "),
        QStringLiteral("where (kcg=:kcg) and (konto=:konto) and (firma=:firma) and (svaluta=:svaluta) and "
                       "(data<:data) and (((doleur<>0) and (dolguva<>0)) or ((pobeur<>0) and (pobaruva<>0)))")});
}

void ExchangeDifferences::step(int done, int total) const
{
    // Without a progress callback a run cannot be cancelled.
    if (progress && !progress(done, total))
        throw Cancelled{};
}

bool ExchangeDifferences::run(const std::function<LineChanges()>& plan)
{
    // Cancelled is thrown inside the plan and passes through rewrite() to the catch here; other
    // exceptions go on to the caller.
    LineOperations ops(m_dm);
    try {
        if (!ops.rewrite(plan, m_afterTheirLines))
            return false;
    } catch (const Cancelled&) {
        return false;
    }
    // Reached only after a successful rewrite, because added and removed lines can change the sums
    // the header has to match.
    m_dm.repairHeaderTotals([this](const QString& text) {
        if (m_dm.view)
            m_dm.view->statusText(text);
    });
    return true;
}

namespace {

// A correction on the partner's account: `side` takes `diff` at rate `r`.
NewLine correction(const Line& l, const char* side, qint64 diff, Currency r, const QString& marker)
{
    NewLine n;
    n.after = l.id;
    // diff keeps its sign and stays on the side of the original line: -10 in pobaruva lowers the
    // partner's credit by 10 instead of debiting it. No currency amount is set, as the currency
    // balance is already right.
    n.values = {{QStringLiteral("konto"), l.konto},
                {QStringLiteral("firma"), l.firma},
                {QStringLiteral("data"), l.data},
                {QStringLiteral("svaluta"), l.svaluta},
                {QStringLiteral("opis"), QStringLiteral("курсна разлика ") + l.vvrska},
                {QStringLiteral("zabeleska"), l.note()},
                {QLatin1String(side), QVariant::fromValue(units(diff))},
                {QStringLiteral("kurs"), QVariant::fromValue(r)},
                {QStringLiteral("vvrska"), l.vvrska},
                {QStringLiteral("dokbroj1"), marker + l.vvrska}};
    return n;
}

// The balancing line of `value`: a gain (1 and above) credited to the
// positive account, anything else debited, negated, to the negative one.
NewLine balancing(const DifferenceAccounts& acc, qint64 value, int after, const QDate& data,
                         const QString& opis, const QString& zabeleska, const QString& marker)
{
    // Callers pass no zero, so below 1 means negative.
    const bool loss = value < 1;
    NewLine n;
    n.after = after;
    n.values = {{QStringLiteral("konto"), loss ? acc.negative : acc.positive},
                {QStringLiteral("data"), data},
                {QStringLiteral("svaluta"), QStringLiteral("EUR")},
                {QStringLiteral("opis"), opis}};
    // A null remark leaves the column out altogether; revaluation() uses this.
    if (!zabeleska.isNull())
        n.values.append({QStringLiteral("zabeleska"), zabeleska});
    n.values.append({loss ? QStringLiteral("dolguva") : QStringLiteral("pobaruva"),
                     QVariant::fromValue(units(loss ? -value : value))});
    n.values.append({QStringLiteral("dokbroj1"), marker});
    return n;
}

} // namespace

bool ExchangeDifferences::payments()
{
    return run([this] {
        LineChanges ch;
        const QList<Line> lines = dropMarked(voucherLines(m_dm.Qgkniga), {"kr1:", "kr2:"}, ch);
        const AccountPairs pairs(m_dm.connection(), m_dm.ledgerSession());
        const QSet<QString> receivable = asSet(pairs.receivableAccounts(true));
        const QSet<QString> payable = asSet(pairs.payableAccounts(true));
        const QString kcg = m_dm.comp("kcg");
        // q collects the results of negative corrections, f those of positive ones. For
        // receivables q is thus a gain and f a loss, for payables the reverse.
        qint64 q = 0, f = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            step(int(i), int(lines.size()));
            const Line& l = lines[i];
            // A statement item is a run of neighbouring lines with the same opis.
            if (i == 0 || lines[i - 1].opis != l.opis)
                q = f = 0;
            // Tests for nonzero, not positive, so negative payments are examined too. An account
            // found in both sets is treated as receivable.
            const bool receivablePayment = l.pobaruva != Currency() && l.pobeur != Currency() && receivable.contains(l.konto);
            const bool payablePayment = !receivablePayment && l.dolguva != Currency() && l.doleur != Currency()
                && payable.contains(l.konto);
            if (l.firma > 0 && !l.vvrska.isEmpty() && (receivablePayment || payablePayment)) {
                Qvvrska.close();
                Qvvrska.setParam(QStringLiteral("kcg"), kcg);
                Qvvrska.setParam(QStringLiteral("konto"), l.konto);
                Qvvrska.setParam(QStringLiteral("firma"), l.firma);
                Qvvrska.setParam(QStringLiteral("vvrska"), l.vvrska);
                Qvvrska.setParam(QStringLiteral("svaluta"), l.svaluta);
                Qvvrska.setParam(QStringLiteral("data"), l.data);
                Qvvrska.setParam(QStringLiteral("idgkniga"), l.id);
                Qvvrska.open();
                const Currency dol = data::amount(Qvvrska, "dolguva"), pob = data::amount(Qvvrska, "pobaruva"),
                               dolE = data::amount(Qvvrska, "doleur"), pobE = data::amount(Qvvrska, "pobeur");
                Qvvrska.close();
                // With no invoice side found there is no rate, and the payment stays as booked.
                // Example: an invoice of 100 EUR at 6150 denars, paid with 100 EUR booked at 6160,
                // gives 6150 - 6160 = -10; pobaruva takes -10 and q becomes 10, a gain.
                if (receivablePayment && dolE != Currency() && dol != Currency()) {
                    // The payment brought to the invoices' rate.
                    const qint64 diff = nearestUnits(l.pobeur, dol, dolE) - l.pobaruva.roundToUnits();
                    if (diff != 0) {
                        // The stored rate is a rounded quotient; diff was computed from the
                        // undivided amounts and does not depend on it.
                        ch.added.push_back(correction(l, "pobaruva", diff, dol / dolE, QStringLiteral("kr1:")));
                        if (diff < 0)
                            q -= diff;
                        else
                            f -= diff;
                    }
                } else if (payablePayment && pobE != Currency() && pob != Currency()) {
                    // Mirror case on the debit side: a positive diff raises the partner's debit,
                    // so its counterpart is a credit, and the sign goes into f unchanged.
                    const qint64 diff = nearestUnits(l.doleur, pob, pobE) - l.dolguva.roundToUnits();
                    if (diff != 0) {
                        ch.added.push_back(correction(l, "dolguva", diff, pob / pobE, QStringLiteral("kr1:")));
                        if (diff < 0)
                            q += diff;
                        else
                            f += diff;
                    }
                }
            }
            // The end of a statement item: its gains and losses balanced.
            if (i + 1 == lines.size() || lines[i + 1].opis != l.opis) {
                // Up to two lines per item. A sum can net to zero when receivable and payable
                // corrections meet: -10 on each gives q = 10 - 10 = 0, and both sides of the
                // voucher have already dropped equally.
                for (qint64 v : {q, f})
                    if (v != 0)
                        ch.added.push_back(balancing(m_accounts, v, l.id, l.data, QStringLiteral("Курсни разлики"),
                                                     l.note(), QStringLiteral("kr2:")));
                q = f = 0;
            }
        }
        return ch;
    });
}

bool ExchangeDifferences::advances()
{
    return run([this] {
        LineChanges ch;
        const QList<Line> lines = dropMarked(voucherLines(m_dm.Qgkniga), {"kr4:"}, ch);
        const AccountPairs pairs(m_dm.connection(), m_dm.ledgerSession());
        const QSet<QString> receivable = asSet(pairs.receivableAccounts(true));
        const QSet<QString> payable = asSet(pairs.payableAccounts(true));
        const QString kcg = m_dm.comp("kcg");
        int done = 0;
        for (const Line& l : lines) {
            step(done++, int(lines.size()));
            if (l.firma <= 0 || l.vvrska.isEmpty())
                continue;
            // Unlike payments(), this asks for positive denar amounts, so negative invoice lines
            // are passed over.
            const bool receivableInvoice = l.dolguva > Currency() && l.doleur > Currency() && receivable.contains(l.konto);
            const bool payableInvoice = !receivableInvoice && l.pobaruva > Currency() && l.pobeur != Currency()
                && payable.contains(l.konto);
            if (!receivableInvoice && !payableInvoice)
                continue;
            Qvvrska2.close();
            Qvvrska2.setParam(QStringLiteral("kcg"), kcg);
            Qvvrska2.setParam(QStringLiteral("konto"), l.konto);
            Qvvrska2.setParam(QStringLiteral("firma"), l.firma);
            Qvvrska2.setParam(QStringLiteral("svaluta"), l.svaluta);
            Qvvrska2.setParam(QStringLiteral("data"), l.data);
            Qvvrska2.open();
            const Currency saldo = data::amount(Qvvrska2, "saldo"), saldodev = data::amount(Qvvrska2, "saldodev");
            Qvvrska2.close();
            qint64 q = 0;
            // Both balances must be negative, which rules out a zero divisor and makes the rate
            // positive. With saldo -6150 and saldodev -100, an invoice of 100 EUR booked at 6160
            // gets diff -10: its debit falls by 10 and a loss of 10 is debited.
            if (receivableInvoice && saldo < Currency() && saldodev < Currency()) {
                // The customer had paid in advance: the invoice at the advance's rate.
                const qint64 diff = nearestUnits(l.doleur, saldo, saldodev) - l.dolguva.roundToUnits();
                if (diff != 0)
                    ch.added.push_back(correction(l, "dolguva", diff, saldo / saldodev, QStringLiteral("kr4:")));
                q += diff;
            } else if (payableInvoice && saldo > Currency() && saldodev > Currency()) {
                const qint64 diff = nearestUnits(l.pobeur, saldo, saldodev) - l.pobaruva.roundToUnits();
                if (diff != 0)
                    ch.added.push_back(correction(l, "pobaruva", diff, saldo / saldodev, QStringLiteral("kr4:")));
                // A higher credit to the supplier is a loss, hence the opposite sign to the
                // receivable case.
                q -= diff;
            }
            if (q != 0)
                ch.added.push_back(balancing(m_accounts, q, l.id, l.data, QStringLiteral("Курсни разлики"), l.note(),
                                             QStringLiteral("kr4:")));
        }
        return ch;
    });
}

bool ExchangeDifferences::revaluation(Dm1Analytic& analytic, const QDate& until, const RateLookup& rate)
{
    const Query& lines = m_dm.Qgkniga;
    // Taken before the run: the line the operator stands on, 0 when the voucher has none.
    const int current = lines.isActive() && !lines.isEmpty() ? F(lines, "idgkniga")->asInteger() : 0;
    return run([&] {
        LineChanges ch;
        (void)dropMarked(voucherLines(m_dm.Qgkniga), {"kr3:"}, ch);
        // A line about to be removed cannot serve as the position for new ones.
        const int after = ch.removed.contains(current) ? 0 : current;
        const data::Session s = m_dm.ledgerSession();
        // The voucher's own earlier revaluation is left out: its lines go now.
        Query& b = analytic.openRevaluation(s, QDate(m_dm.godina(), 1, 1), until, F(m_dm.Qgkniga2, "kcgpn")->asString());
        QString konto;
        qint64 q = 0;
        // Must run before konto changes, since the text names the account just finished. Rows of
        // one account have to be adjacent; otherwise it would get several balancing lines.
        auto closeAccount = [&] {
            if (q != 0)
                ch.added.push_back(balancing(m_accounts, q, after, until, QStringLiteral("Курсни разлики ") + konto,
                                             QString(), QStringLiteral("kr3:")));
            q = 0;
        };
        const int total = b.rowCount();
        for (b.first(); !b.eof(); b.next()) {
            step(b.recNo() - 1, total);
            const QString k = F(b, "konto")->asString();
            if (k != konto) {
                closeAccount();
                konto = k;
            }
            if (data::amount(b, "doleur") == Currency() && data::amount(b, "pobeur") == Currency())
                continue;
            const QString svaluta = F(b, "svaluta")->asString();
            // A currency with no rate on that date is left unrevalued.
            const Currency r = rate(svaluta, until);
            if (r <= Currency())
                continue;
            // Dividing by one unit makes this a plain rounded product. Example: a balance of 100
            // at 61.5 is 6150; booked at 6160, it gives diff -10, so the partner is credited 10
            // and the account's loss grows by 10.
            const qint64 diff = nearestUnits(data::amount(b, "saldo2"), r, Currency::fromUnits(1))
                - data::amount(b, "saldo").roundToUnits();
            if (diff == 0)
                continue;
            // Unlike correction(), the amount is always positive and the sign picks the side.
            NewLine n;
            n.after = after;
            n.values = {{QStringLiteral("konto"), k},
                        {QStringLiteral("firma"), F(b, "firma")->asInteger()},
                        {QStringLiteral("data"), until},
                        {QStringLiteral("svaluta"), svaluta},
                        {QStringLiteral("opis"), QStringLiteral("Курсни разлики")},
                        {diff >= 1 ? QStringLiteral("dolguva") : QStringLiteral("pobaruva"),
                         QVariant::fromValue(units(diff >= 1 ? diff : -diff))},
                        {QStringLiteral("kurs"), QVariant::fromValue(r)},
                        {QStringLiteral("dokbroj1"), QStringLiteral("kr3:")}};
            ch.added.push_back(n);
            q += diff;
        }
        // No change of account follows the last row, so its sum is closed here.
        closeAccount();
        b.close();
        return ch;
    });
}

bool ExchangeDifferences::removeAll()
{
    // Adds nothing and reports no steps, so progress cannot cancel it.
    return run([this] {
        LineChanges ch;
        (void)dropMarked(voucherLines(m_dm.Qgkniga), {"kr1:", "kr2:", "kr3:", "kr4:"}, ch);
        return ch;
    });
}

} // namespace kovra::ledger
