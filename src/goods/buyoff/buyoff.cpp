/*
 * Works out the codes and amounts of a buy-off and carries its notes into e-PDD returns. The table
 * of kinds feeds the lookups of code and caption. EpddTransfer runs each transfer inside
 * data::runTransaction: returnFor settles the return, then a line is added to it. The text from
 * buyOffLineText is both the line's description and what period looks for to find notes already
 * carried, so changing its wording would make old lines unrecognisable.
 */
#include "goods/buyoff/buyoff.h"

#include "data/transaction.h"

namespace kovra::goods {

const std::vector<BuyOffKind>& buyOffKinds()
{
    static const std::vector<BuyOffKind> kinds{
        {1, "S4.1.", "лековити билки и шумски  плодови"},
        {2, "S4.2.", "сопствени земјоделски производи"},
        {3, "S11.1.", "корисен цврст отпад"},
        {4, "S3.3.", "Авторски"},
    };
    return kinds;
}

QString buyOffCode(int vidotkup)
{
    for (const BuyOffKind& k : buyOffKinds())
        if (k.vidotkup == vidotkup)
            return QLatin1String(k.code);
    return QStringLiteral("S4.2.");
}

QString buyOffRegisterCaption(const QString& code)
{
    for (const BuyOffKind& k : buyOffKinds())
        if (k.vidotkup <= 3 && code == QLatin1String(k.code))
            return QString::fromUtf8(k.caption);
    return {};
}

// Each tax is the difference of gross and net, so the two always add up whatever the rounding. If
// epdd_n2b turned 900 into 1000, a total of 900 would give a net-view tax of 100, and -900 would
// give a gross of -1000 and a tax of -100.
BuyOffAmounts buyOffAmounts(const std::optional<ledger::IncomeKind>& kind, qint64 total)
{
    const qint64 sign = total < 0 ? -1 : 1;
    const qint64 magnitude = total < 0 ? -total : total;
    BuyOffAmounts a;
    a.total = total;
    a.netNet = total;
    a.netGross = sign * ledger::epdd_n2b(kind, magnitude);
    a.netTax = a.netGross - total;
    a.grossGross = total;
    a.grossNet = sign * ledger::epdd_b2n(kind, magnitude);
    a.grossTax = total - a.grossNet;
    return a;
}

// Only the month of today counts. With godina 2024, 30 June gives 2023 and 2024, and 1 July gives
// 2024 and 2025.
std::pair<int, int> appleYears(int godina, const QDate& today)
{
    if (today.month() <= 6)
        return {godina - 1, godina};
    return {godina, godina + 1};
}

QString buyOffLineText(qint64 broj)
{
    return QStringLiteral("Откуп ") + QString::number(broj);
}

EpddTransfer::EpddTransfer(data::Connection& conn, const data::Session& session, QString code, const QDate& today)
    : m_conn(conn), m_returns(conn, session), m_code(std::move(code)), m_today(today)
{
}

// New creates a return on every call. Current uses the given number when it is above 0 and
// otherwise falls back to the last return, as Last does. With no return to fall back on it throws.
int EpddTransfer::returnFor(const BuyOffNote& n, EpddTarget target, int current)
{
    switch (target) {
    case EpddTarget::New:
        return m_returns.create(buyOffLineText(n.broj), m_today);
    case EpddTarget::Last:
        break;
    case EpddTarget::Current:
        if (current > 0)
            return current;
        break;
    }
    const int last = m_returns.last();
    if (last <= 0)
        throw core::KovraError(QStringLiteral("Не постои Е-ПДД"));
    return last;
}

// Unlike period, this adds the line without asking whether the note was already carried and
// without looking at the sign of its total.
int EpddTransfer::note(const BuyOffNote& n, ledger::EpddLineInput::Given given, EpddTarget target, int current)
{
    return data::runTransaction(m_conn, [&](data::Connection&) {
        const int broj = returnFor(n, target, current);
        m_returns.addLine(broj, {n.firma, m_code, buyOffLineText(n.broj), given, n.vkup3});
        return broj;
    });
}

EpddTransfer::PeriodResult EpddTransfer::period(const std::vector<BuyOffNote>& notes, EpddTarget target, int current)
{
    return data::runTransaction(m_conn, [&](data::Connection&) {
        PeriodResult r;
        r.current = current;
        for (const BuyOffNote& n : notes) {
            // Notes with a zero or negative total are passed over without being listed in skipped.
            if (n.vkup3 <= 0)
                continue;
            // Asked before returnFor, so a run in which every note was already carried creates no
            // empty return.
            if (m_returns.carried(n.firma, buyOffLineText(n.broj))) {
                r.skipped.push_back(n.broj);
                continue;
            }
            // Only the first added line uses the target. With New and three notes, the first
            // creates a return, say 12, and the other two go into 12 through r.current; passing
            // the target each time would create three.
            const int broj = returnFor(n, r.lines == 0 ? target : EpddTarget::Current, r.current);
            m_returns.addLine(broj, {n.firma, m_code, buyOffLineText(n.broj), ledger::EpddLineInput::Given::Gross, n.vkup3});
            if (r.lines == 0)
                m_returns.setPeriod(broj, m_today, m_today);
            r.current = broj;
            ++r.lines;
        }
        return r;
    });
}

} // namespace kovra::goods
