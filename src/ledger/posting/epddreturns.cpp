/*
 * Converts payee amounts between gross and net and keeps the advance tax returns in epdd1 and
 * their lines in epdd2. addLine takes the rates from incomeKind, works out the missing amount in
 * integer arithmetic, then inserts the line and recomputes the return's totals in one transaction.
 * create has to come first, since addLine refuses a number that has no return. Apart from
 * writeEpddTotals, which starts from the row id, the queries on returns are confined to the
 * session's knig, client and godina.
 */
#include "ledger/posting/epddreturns.h"
#include "ledger/posting/epddrules.h"

#include "core/errors.h"
#include "data/numbers.h"
#include "data/transaction.h"

namespace kovra::ledger {

using core::Currency;
using data::Sql;

namespace {

using Wide = __int128;

constexpr qint64 One4 = 10000;         // 1 as a fraction of four decimals
constexpr qint64 One8 = One4 * One4;   // 1 with eight decimals (a product of two)

// num / den rounded to the nearest integer, halves to even (den > 0).
qint64 roundedQuotient(Wide num, Wide den)
{
    // The sign is taken off first so that both sides of zero round alike: 5/2 gives 2, 7/2 gives 4
    // and -7/2 gives -4. Doubling the remainder finds an exact half without leaving integers.
    const bool negative = num < 0;
    if (negative)
        num = -num;
    Wide q = num / den;
    const Wide r2 = (num % den) * 2;
    if (r2 > den || (r2 == den && (q % 2) != 0))
        ++q;
    return qint64(negative ? -q : q);
}

// A percentage as a fraction of four decimals: the percent to two
// decimals, halves to even.
qint64 fraction4(Currency percent)
{
    // The raw value has four decimals: 10 percent is raw 100000 and becomes 1000, that is 0.1000.
    return roundedQuotient(percent.raw(), 100);
}

// The rates of a kind as exact fractions.
struct Rates {
    qint64 p4, p1_4, o4;     // rate, higher rate, deduction (1e-4)
    qint64 k8, k1_8;         // effective rates on the gross (1e-8)
    qint64 limit;            // granica1
};

Rates ratesOf(const IncomeKind& k)
{
    Rates r;
    r.p4 = fraction4(k.procent);
    r.p1_4 = fraction4(k.procent1);
    r.o4 = fraction4(k.poslob);
    // Only the gross less the deduction is taxed. With a rate of 10% and a deduction of 20%, 1000
    // * 8000 = 8000000, an effective 0.08 of the gross.
    r.k8 = r.p4 * (One4 - r.o4);
    r.k1_8 = r.p1_4 * (One4 - r.o4);
    r.limit = k.granica1;
    return r;
}

} // namespace

std::optional<IncomeKind> incomeKind(data::Connection& conn, const QString& podprih_kodc)
{
    // Where several rows share a sub-code, the one with the lowest podprih_kod wins.
    auto rs = conn.query(Sql("select podprih_kod, podprih_kodc, prihod_kodc, procent, procent1, granica1, poslob"
                             " from podprihodi where podprih_kodc=? order by podprih_kod limit 1",
                             {podprih_kodc}));
    if (!rs.next())
        return std::nullopt;
    IncomeKind k;
    k.podprih_kod = rs.value(0).toInt();
    k.podprih_kodc = rs.text(1);
    k.prihod_kodc = rs.text(2);
    k.procent = rs.amount(3);
    k.procent1 = rs.amount(4);
    k.granica1 = rs.value(5).toLongLong();
    k.poslob = rs.amount(6);
    return k;
}

qint64 epdd_b2n(const std::optional<IncomeKind>& kind, qint64 gross, qint64 exempt)
{
    if (!kind || gross <= 0)
        return 0;
    const Rates r = ratesOf(*kind);
    const Wide g = gross;
    // Tax falls on the gross above the exempt part: at an effective 8%, 10000 with 2000 exempt
    // leaves 10000 - 640 = 9360. An exempt part larger than the gross is cut to a taxed amount of
    // 0, so the net equals the gross.
    if (exempt != 0)
        return roundedQuotient(g * One8 - Wide(std::max<qint64>(gross - exempt, 0)) * r.k8, One8);
    // A deduction of 100% would make the divisor below zero, so it skips the limit.
    if (r.limit != 0 && r.o4 < One4) {
        // The gross whose taxable base is the limit.
        const qint64 threshold = roundedQuotient(Wide(r.limit) * One4, One4 - r.o4);
        // The higher rate is charged on the whole gross and the excess on the part below the limit
        // is given back. With rates of 10% and 18%, a 20% deduction and a limit of 80000, the
        // threshold is 100000, and a gross of 150000 gives 128400 + 6400 = 134800. At the
        // threshold both formulas give 92000, so the net does not jump.
        if (gross >= threshold)
            return roundedQuotient(g * (One8 - r.k1_8) + Wide(r.limit) * (r.p1_4 - r.p4) * One4, One8);
    }
    return roundedQuotient(g * (One8 - r.k8), One8);
}

qint64 epdd_n2b(const std::optional<IncomeKind>& kind, qint64 net, qint64 exempt)
{
    if (!kind || net <= 0)
        return 0;
    const Rates r = ratesOf(*kind);
    // At an effective rate of 100% no gross yields a positive net, and the divisors below would be
    // zero or negative.
    if (r.k8 >= One8)
        return 0;
    const Wide n = net;
    // Inverse of the exempt case in epdd_b2n: (9360 - 160) / 0.92 = 10000. A net inside the exempt
    // part bears no tax, and the maximum then returns the net itself, where the division alone
    // would fall below it.
    if (exempt != 0)
        return std::max(net, roundedQuotient(n * One8 - Wide(exempt) * r.k8, One8 - r.k8));
    // Inverse of the higher-rate case, chosen by the net at the limit: with the rates above the
    // threshold is 92000, and a net of 134800 gives (134800 - 6400) / 0.856 = 150000.
    if (r.limit != 0 && r.o4 < One4 && r.k1_8 < One8) {
        // The net the lower rate gives for the gross at the limit.
        const qint64 threshold = roundedQuotient(Wide(r.limit) * (One8 - r.k8), Wide(One4 - r.o4) * One4);
        if (net >= threshold)
            return roundedQuotient(n * One8 - Wide(r.limit) * (r.p1_4 - r.p4) * One4, One8 - r.k1_8);
    }
    return roundedQuotient(n * One8, One8 - r.k8);
}

qint64 epddVat(qint64 gross, int isddv)
{
    return roundedQuotient(Wide(gross) * isddv, 100);
}

int claimEpddNumber(data::Connection& c, const data::Session& s)
{
    // Each client-year has its own series key, so numbering in one does not hold up another.
    const QString series = QStringLiteral("epdd1:%1#%2#%3").arg(s.knig).arg(s.client).arg(s.godina);
    return int(data::claimNumber(
        c, series, Sql("select max(broj) from epdd1 where knig=? and client=? and godina=?", {s.knig, s.client, s.godina})));
}

void writeEpddTotals(data::Connection& c, const QVariant& idepdd1)
{
    // The sums are taken afresh from the lines, not added to the old totals, so a repeated call is
    // harmless; a return without lines gets zeros.
    c.exec(Sql("update epdd1 h set neto=(select coalesce(sum(l.neto),0) from epdd2 l where l.knig=h.knig and"
               " l.client=h.client and l.godina=h.godina and l.broj=h.broj), bruto=(select coalesce(sum(l.bruto),0)"
               " from epdd2 l where l.knig=h.knig and l.client=h.client and l.godina=h.godina and l.broj=h.broj),"
               " pdd=(select coalesce(sum(l.pdd),0) from epdd2 l where l.knig=h.knig and l.client=h.client and"
               " l.godina=h.godina and l.broj=h.broj) where h.idepdd1=?",
               {idepdd1}));
}

EpddReturns::EpddReturns(data::Connection& conn, data::Session session)
    : m_conn(conn), m_session(std::move(session))
{
}

data::WriteRule EpddReturns::writeRule(const data::Session& s)
{
    return data::WriteRule(s, data::Right("f01").orAll({"f00"}), data::WriteScope::Year);
}

int EpddReturns::create(const QString& zabeleska, const QDate& today)
{
    const data::Session& s = m_session;
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        // The guard comes before the claim, so a refused write takes no number, and the claim
        // shares the insert's transaction, so the number stays locked until the row is stored.
        data::guardWrite(c, writeRule(s));
        const int broj = claimEpddNumber(c, s);
        c.exec(Sql("insert into epdd1 (knig, client, godina, broj, data, dataod, datado, zabeleska) values (?,?,?,?,?,?,?,?)",
                   {s.knig, s.client, s.godina, broj, today, today, today, zabeleska.left(45)}));
        return broj;
    });
}

int EpddReturns::last() const
{
    // Reads without a lock, so a new return's number has to come from claimEpddNumber instead.
    return m_conn
        .scalar(Sql("select coalesce(max(broj),0) from epdd1 where knig=? and client=? and godina=?",
                    {m_session.knig, m_session.client, m_session.godina}))
        .toInt();
}

void EpddReturns::addLine(int broj, const EpddLineInput& line)
{
    const data::Session& s = m_session;
    const std::optional<IncomeKind> kind = incomeKind(m_conn, line.podprih_kodc);
    // A new line: nothing paid in advance, nothing exempt, no VAT.
    const qint64 avans = 0;
    const qint64 bezdan = 0;
    const int isddv = 0;
    qint64 neto = 0;
    qint64 bruto = 0;
    if (line.given == EpddLineInput::Given::Gross) {
        bruto = line.amount;
        neto = epdd_b2n(kind, bruto, bezdan) - avans;
    } else {
        neto = line.amount;
        bruto = epdd_n2b(kind, neto + avans, bezdan);
    }
    // The tax is the remainder, not a rounding of its own, so neto, avans and pdd add up to bruto:
    // 10000 at an effective 8% gives 9200 and 800.
    const qint64 pdd = bruto - neto - avans;
    const qint64 ddv = epddVat(bruto, isddv);
    data::runTransaction(m_conn, [&](data::Connection& c) {
        const QVariant id = c.scalar(Sql("select idepdd1 from epdd1 where knig=? and client=? and godina=? and broj=?",
                                         {s.knig, s.client, s.godina, broj}));
        if (!id.isValid())
            throw core::KovraError(QStringLiteral("Не постои Е-ПДД број %1").arg(broj));
        // The posted check needs the row id, hence the lookup first.
        data::guardWrite(c, writeRule(s).unposted("epdd1", "idepdd1", id));
        c.exec(Sql("insert into epdd2 (knig, client, godina, broj, firma, prihod_kodc, podprih_kod, podprih_kodc, opis,"
                   " avans, neto, bruto, bezdan, pdd, isddv, ddv) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                   {s.knig, s.client, s.godina, broj, line.firma, kind ? kind->prihod_kodc : QString(),
                    kind ? kind->podprih_kod : 0, line.podprih_kodc, line.opis.left(45),
                    QVariant::fromValue(Currency::fromUnits(avans)), QVariant::fromValue(Currency::fromUnits(neto)),
                    QVariant::fromValue(Currency::fromUnits(bruto)), QVariant::fromValue(Currency::fromUnits(bezdan)),
                    QVariant::fromValue(Currency::fromUnits(pdd)), isddv, QVariant::fromValue(Currency::fromUnits(ddv))}));
        // The return's totals follow its lines.
        writeEpddTotals(c, id);
    });
}

void EpddReturns::setPeriod(int broj, const QDate& from, const QDate& to)
{
    const data::Session& s = m_session;
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, writeRule(s));
        // A number that matches no return updates no row and raises no error, unlike addLine.
        c.exec(Sql("update epdd1 set dataod=?, datado=? where knig=? and client=? and godina=? and broj=?",
                   {from, to, s.knig, s.client, s.godina, broj}));
    });
}

bool EpddReturns::carried(int firma, const QString& opis) const
{
    // The match is exact, and addLine stores at most 45 characters of a description, so opis has
    // to be given in its stored form.
    return m_conn
               .scalar(Sql("select count(*) from epdd2 where knig=? and client=? and godina=? and firma=? and opis=?",
                           {m_session.knig, m_session.client, m_session.godina, firma, opis}))
               .toLongLong()
           > 0;
}

} // namespace kovra::ledger
