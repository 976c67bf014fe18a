/*
 * Builds journal lines from cash entries and hands them to the ledger's posting service. On the
 * counter account a receipt is a credit and a payment a debit, while the cash side takes the
 * opposite. In a foreign-currency book each entry is converted at the rate of its own date, and a
 * missing rate throws out of the whole preview. The caller keeps the preview until the transfer,
 * and its lines and source keys must stay together.
 */
#include "money/cashposting.h"

#include "core/formats.h"
#include "ledger/journal/journallines.h"

#include <map>

namespace kovra::money {

using core::Currency;
using ledger::PreviewLine;

namespace {

Currency whole(Currency amount)
{
    return Currency::fromUnits(amount.roundToUnits());
}

const QString FormatMessage = QStringLiteral("Невалиден формат на налог, пример: 10-0005");

} // namespace

CashPosting::CashPosting(CashBook& book, RateLookup rate, QStringList monthNames)
    : m_book(book), m_rate(std::move(rate)), m_monthNames(std::move(monthNames))
{
}

Currency CashPosting::rateOn(const QDate& day) const
{
    const Currency r = m_rate(m_book.dev(), day);
    // A rate of exactly 1 is refused along with zero and negative ones, so callers never convert
    // with a result of 1 or less.
    if (r <= Currency::fromUnits(1))
        throw MoneyError(QStringLiteral("Нема курс за %1 на %2").arg(m_book.dev(), core::dateText(day)));
    return r;
}

QString CashPosting::reference(const Entry& e) const
{
    // The receipt number wins: an entry is described as a payment only when tem1 is below 1.
    return e.tem1 < 1 ? QStringLiteral("Каса исплати ") + QString::number(e.tem2)
                      : QStringLiteral("Каса прими ") + QString::number(e.tem1);
}

CashPreview CashPosting::byAccount(int sheetId) const
{
    const Sheet s = m_book.sheetById(sheetId);
    const QString key = m_book.documentKey(s);
    const bool foreign = !m_book.isDenarBook();
    CashPreview out;
    out.sourceKeys << key;

    // Per unit: what the counter lines carry, and the entries' own sums.
    struct Unit {
        Currency dolguva, pobaruva, doleur, pobeur;   // of the counter lines
        Currency vlez, izlez;                         // of every entry
    };
    std::map<QString, Unit> units;
    Currency doleur, pobeur;
    for (const Entry& e : m_book.entries(sheetId)) {
        // Taken before the skip below, so a unit whose entries have no account still gets a cash
        // line.
        Unit& u = units[e.edin];
        u.vlez += e.vlez;
        u.izlez += e.izlez;
        const Currency v = whole(e.vlez);
        const Currency i = whole(e.izlez);
        // Tests the rounded amounts, so an entry of 0.40 gives no counter line. Skipping here also
        // means such an entry needs no rate.
        if (e.konto.isEmpty() || (v == Currency() && i == Currency()))
            continue;
        PreviewLine l;
        l.nalog = s.nalog;
        l.data = e.data;
        l.konto = e.konto;
        l.firma = e.firma;
        l.opis = e.opis;
        l.edin = e.edin;
        l.zabeleska = reference(e);
        l.dokbroj1 = key;
        if (foreign) {
            const Currency rate = rateOn(e.data);
            l.svaluta = m_book.dev();
            l.kurs = rate;
            l.doleur = i;
            l.pobeur = v;
            l.dolguva = ledger::toDenars(rate, i);
            l.pobaruva = ledger::toDenars(rate, v);
        } else {
            l.dolguva = i;
            l.pobaruva = v;
        }
        u.dolguva += l.dolguva;
        u.pobaruva += l.pobaruva;
        u.doleur += l.doleur;
        u.pobeur += l.pobeur;
        doleur += l.doleur;
        pobeur += l.pobeur;
        out.lines.push_back(l);
    }

    const bool inCurrency = doleur != Currency() || pobeur != Currency();
    const QDate first(m_book.session().godina, s.mes, 1);
    // The map is ordered by unit, so the cash lines follow the counter lines in a stable order.
    for (const auto& [edin, u] : units) {
        PreviewLine l;
        l.nalog = s.nalog;
        l.data = first;
        l.konto = m_book.cashAccount();
        // Months count from 1 and the list from 0: March, mes 3, reads index 2. An index outside
        // the list gives an empty description.
        l.opis = m_monthNames.value(s.mes - 1);
        l.edin = edin;
        l.dokbroj1 = key;
        if (!inCurrency) {
            l.dolguva = whole(u.vlez);
            l.pobaruva = whole(u.izlez);
        } else {
            // Each unit's cash line mirrors that unit's counter lines, so the
            // voucher balances in denars and in currency.
            l.svaluta = m_book.dev();
            // This rate is only shown on the line; the denars below are sums already converted
            // entry by entry. Receipts of 100 at 60 and 100 at 62 give 200 in currency and 12200
            // denars, whatever the rate of the first. The first of the month still needs a valid
            // rate, or the preview is refused.
            l.kurs = rateOn(first);
            l.doleur = u.pobeur;
            l.pobeur = u.doleur;
            l.dolguva = u.pobaruva;
            l.pobaruva = u.dolguva;
        }
        out.lines.push_back(l);
    }
    return out;
}

CashPreview CashPosting::byKind(int sheetId)
{
    // This call writes voucher numbers to the month's sheets, which is why building this preview
    // is not const.
    const std::vector<Sheet> month = m_book.monthUnderVoucher(sheetId);
    const bool foreign = !m_book.isDenarBook();
    CashPreview out;

    // Searches the lines of the whole month, so sheets share lines. A counter line is kept apart
    // per firma, while the cash side matches on the account alone. The pointer is good only until
    // the next line is appended.
    auto find = [&out](const QString& konto, int firma, bool counterSide) -> PreviewLine* {
        for (PreviewLine& l : out.lines)
            if (l.konto == konto && (!counterSide || l.firma == firma))
                return &l;
        return nullptr;
    };
    enum class Side { Debit, Credit };
    for (const Sheet& s : month) {
        const QString key = m_book.documentKey(s);
        out.sourceKeys << key;
        const std::vector<Entry> entries = m_book.entries(s.id);
        std::vector<CostKind> kinds;
        std::vector<Currency> rates;
        for (const Entry& e : entries) {
            // An unknown kind yields empty accounts, so its amounts gather on lines with an empty
            // konto instead of being dropped.
            kinds.push_back(m_book.kind(e.vid_tros).value_or(CostKind{}));
            const bool counts = whole(e.vlez) != Currency() || whole(e.izlez) != Currency();
            // A zero stands in where no rate is needed, keeping kinds and rates at the same index
            // as the entries. Entries that round to zero therefore cannot cause a refusal for a
            // missing rate.
            rates.push_back(foreign && counts ? rateOn(e.data) : Currency());
        }
        // Adds one amount to the matching line or opens a new one. The entry that opens a line
        // gives it its date, description, unit, document key and rate; later entries add only
        // amounts.
        auto add = [&](size_t k, const QString& konto, int firma, bool counterSide, Side side, Currency amount) {
            const Entry& e = entries[k];
            PreviewLine* l = find(konto, firma, counterSide);
            if (!l) {
                PreviewLine n;
                n.nalog = s.nalog;
                n.data = e.data;
                n.konto = konto;
                n.firma = firma;
                n.opis = e.opis;
                n.edin = e.edin;
                n.dokbroj1 = key;
                if (counterSide)
                    n.zabeleska = reference(e);
                if (foreign) {
                    n.svaluta = m_book.dev();
                    n.kurs = rates[k];
                }
                out.lines.push_back(n);
                // Taken after the append, which may move the vector's storage.
                l = &out.lines.back();
            }
            // Uses this entry's own rate, not the kurs of the line it joins, so a merged line's
            // denars need not equal its kurs times its currency amount.
            const Currency denars = foreign ? ledger::toDenars(rates[k], amount) : amount;
            if (side == Side::Debit) {
                l->dolguva += denars;
                if (foreign)
                    l->doleur += amount;
            } else {
                l->pobaruva += denars;
                if (foreign)
                    l->pobeur += amount;
            }
        };
        // Each amount is added twice, once per side: a receipt of 500 debits konto1 here and
        // credits konto2 in the third pass, and a payment does the reverse. The order of the four
        // passes sets the line order within a sheet, cash side first, and decides which entry
        // opens a shared line.
        for (size_t k = 0; k < entries.size(); ++k)
            if (const Currency v = whole(entries[k].vlez); v != Currency())
                add(k, kinds[k].konto1, 0, false, Side::Debit, v);
        for (size_t k = 0; k < entries.size(); ++k)
            if (const Currency i = whole(entries[k].izlez); i != Currency())
                add(k, kinds[k].konto2, 0, false, Side::Credit, i);
        for (size_t k = 0; k < entries.size(); ++k)
            if (const Currency v = whole(entries[k].vlez); v != Currency())
                add(k, kinds[k].konto2, entries[k].firma, true, Side::Credit, v);
        for (size_t k = 0; k < entries.size(); ++k)
            if (const Currency i = whole(entries[k].izlez); i != Currency())
                add(k, kinds[k].konto1, entries[k].firma, true, Side::Debit, i);
    }
    return out;
}

ledger::PostingResult CashPosting::transfer(const QString& nalog, const CashPreview& preview, int current)
{
    if (!ledger::VoucherNumber::parse(nalog))
        throw ledger::PostingError(ledger::PostingError::Reason::BadVoucherNumber, FormatMessage);
    ledger::PostingService service(m_book.connection(), ledger::PostingScope::fromSession(m_book.session()));
    ledger::PostingService::Options options;
    // An index outside the preview, as with an empty one, leaves the voucher date at the option's
    // default.
    if (current >= 0 && current < int(preview.lines.size()))
        options.voucherDate = preview.lines[size_t(current)].data;
    // Passed separately because the lines cannot name every sheet: a merged line carries only the
    // key of the sheet that opened it, and a sheet without amounts has no line at all.
    options.sourceKeys = preview.sourceKeys;
    return service.postIntoVoucher(nalog, preview.lines, options);
}

} // namespace kovra::money
