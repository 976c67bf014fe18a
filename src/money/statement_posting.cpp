/*
 * Turns imported statements into ledger lines and posts them into a voucher. StatementSet::of
 * copies the tables into plain rows, and preview() takes the unposted statements of the period,
 * checks that each one balances and writes its bank line followed by its counter lines. post()
 * builds that preview afresh and hands it to the PostingService. A statement is recognised in the
 * ledger by the text from statementKey, which vouchersOf and remove use to find it again. The keys
 * and open balances gathered by preview() are members that splitOverOpenItems and post() share, so
 * each preview replaces those of the one before.
 */
#include "money/statement_posting.h"

#include "data/query.h"
#include "data/sql.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/masters/konta120220.h"
#include "ledger/masters/lookups.h"
#include "ledger/journal/vouchernumbers.h"

#include <algorithm>

namespace kovra::money {

using core::Currency;
using data::Dataset;

namespace {

int col(const Dataset& ds, const char* name) { return ds.fieldByName(QLatin1String(name))->index(); }

// Reads every row of `ds`, with its filter off while reading.
template <class Row>
void readAll(Dataset& ds, std::vector<Row>& out, const std::function<Row(const Dataset&, int)>& row)
{
    // A filter would hide rows from the loop, and statements would then be checked against only
    // part of their lines. It is switched back on only if it was on before.
    const bool filtered = ds.filtered();
    if (filtered)
        ds.setFiltered(false);
    for (int r = 0; r < ds.rowCount(); ++r)
        out.push_back(row(ds, r));
    if (filtered)
        ds.setFiltered(true);
}

struct TreasuryRow {
    QString dolguva, dod1, pobaruva, dod2;
};

} // namespace

StatementSet StatementSet::of(StatementTables& tables)
{
    StatementSet set;
    const Dataset& h = tables.Mizvod1;
    // The column positions are looked up once, before the loop, and not again for every row.
    const int hS = col(h, "smetka"), hD = col(h, "data"), hI = col(h, "izvod"), hDo = col(h, "dolguva"),
              hPo = col(h, "pobaruva"), hN = col(h, "nalog");
    readAll<StatementHead>(tables.Mizvod1, set.heads, [&](const Dataset& ds, int r) {
        return StatementHead{ds.valueAt(r, hS).toString(), ds.valueAt(r, hD).toDate(), ds.valueAt(r, hI).toInt(),
                             ds.currencyAt(r, hDo), ds.currencyAt(r, hPo), ds.valueAt(r, hN).toString()};
    });
    const Dataset& l = tables.Mizvod2;
    const int lS = col(l, "smetka"), lI = col(l, "izvod"), lR = col(l, "red"), lD = col(l, "data"), lK = col(l, "konto"),
              lF = col(l, "firma"), lC = col(l, "cel_doznaka"), lP = col(l, "povikuvanje"), lZ = col(l, "zadolz"),
              lDo = col(l, "dolguva"), lPo = col(l, "pobaruva");
    readAll<StatementEntry>(tables.Mizvod2, set.lines, [&](const Dataset& ds, int r) {
        return StatementEntry{ds.valueAt(r, lS).toString(), ds.valueAt(r, lI).toInt(),      ds.valueAt(r, lR).toInt(),
                              ds.valueAt(r, lD).toDate(),   ds.valueAt(r, lK).toString(),   ds.valueAt(r, lF).toInt(),
                              ds.valueAt(r, lC).toString(), ds.valueAt(r, lP).toString(),   ds.valueAt(r, lZ).toString(),
                              ds.currencyAt(r, lDo),        ds.currencyAt(r, lPo)};
    });
    return set;
}

StatementPosting::StatementPosting(data::Connection& conn, const data::Session& session)
    : m_conn(conn), m_session(session)
{
}

QString StatementPosting::statementKey(const QString& smetka, int izvod) const
{
    // Preview lines carry this text in dokbroj1, and the lookups and removal compare against it. A
    // change of its form would cut the link to statements already posted. Statement 45 of account
    // 300123 gives the session's kcg followed by "#izv#300123#45".
    return m_session.kcg() + QStringLiteral("#izv#") + smetka.trimmed() + u'#' + QString::number(izvod);
}

QStringList StatementPosting::bankRow(const QString& smetka) const
{
    auto rs = m_conn.query(data::Sql("select konto, grnal from ak2 where knig=? and vidkn='IZV' and id='+'"
                                     " and red=? and zadolz=? order by mag2, idak2 limit 1",
                                     {m_session.knig, m_session.client, smetka.trimmed()}));
    // The list has two entries even when no row is found, so the callers can read at(0) and at(1)
    // without a check and put in their defaults for blank values.
    QStringList row{QString(), QString()};
    if (rs.next())
        row = {rs.text(0).trimmed(), rs.text(1).trimmed()};
    while (rs.next()) {
    }
    return row;
}

QString StatementPosting::bankAccountOf(const QString& smetka) const
{
    const QString konto = bankRow(smetka).at(0);
    return konto.isEmpty() ? QStringLiteral("1000") : konto;
}

QString StatementPosting::subgroupOf(const QString& smetka) const
{
    const QString grnal = bankRow(smetka).at(1);
    return grnal.isEmpty() ? QStringLiteral("10") : grnal;
}

std::optional<std::pair<QString, QString>> StatementPosting::lastOfSubgroup(const QString& smetka) const
{
    // No value means that the book has no such subgroup. A subgroup that exists but has no voucher
    // yet gives a pair with an empty number, which lastVoucher and nextVoucher treat differently.
    const QString podgrupa = subgroupOf(smetka);
    if (!m_conn.scalar(data::Sql("select 1 from gkniga3 where knig=? and podgrupa_kn=? limit 1", {m_session.knig, podgrupa}))
             .isValid())
        return std::nullopt;
    return std::pair{podgrupa, ledger::lastVoucherNumber(m_conn, m_session.kcg() + u'#' + podgrupa)};
}

QString StatementPosting::lastVoucher(const QString& smetka) const
{
    const auto last = lastOfSubgroup(smetka);
    return !last || last->second.isEmpty() ? QString() : last->first + u'-' + last->second;
}

QString StatementPosting::nextVoucher(const QString& smetka) const
{
    const auto last = lastOfSubgroup(smetka);
    if (!last)
        return {};
    // An empty last number converts to 0, so the first voucher of a subgroup gets number 1. After
    // "0041" the number is 42, before vodeckinuli formats it.
    return last->first + u'-' + ledger::vodeckinuli(QString::number(last->second.toInt() + 1));
}

std::vector<ledger::OpenLink> StatementPosting::openItems(const QString& konto, int firma) const
{
    data::Query q;
    q.setConnection(&m_conn);
    ledger::setUpQotvoreni(q);
    q.setParam(QStringLiteral("kcg"), m_session.kcg());
    q.setParam(QStringLiteral("konto"), konto);
    q.setParam(QStringLiteral("firma"), firma);
    q.open();
    std::vector<ledger::OpenLink> items;
    const int cL = col(q, "vvrska"), cC = col(q, "svaluta"), cD = col(q, "valuta"), cS = col(q, "saldo"),
              cE = col(q, "saldodev");
    for (int r = 0; r < q.rowCount(); ++r)
        items.push_back({q.valueAt(r, cL).toString(), q.valueAt(r, cC).toString(), q.valueAt(r, cD).toDate(),
                         q.currencyAt(r, cS), q.currencyAt(r, cE)});
    return items;
}

// The lines from `from` on that have a partner on a receivable or payable
// account of the pairs, each split over the partner's open items that the
// preview has not taken yet: the first part stays on the line with its
// link, the others follow it as new lines of the same account, partner and
// statement.
void StatementPosting::splitOverOpenItems(ledger::Preview& out, size_t from)
{
    const ledger::AccountPairs pairs(m_conn, m_session);
    for (size_t i = from; i < out.size(); ++i) {
        // A copy, not a reference: the insertion further down can move the vector's storage, and
        // out[i] itself is overwritten while the original line is still needed.
        const ledger::PreviewLine line = out[i];
        if (line.firma <= 0 || line.konto.isEmpty() || !line.vvrska.isEmpty())
            continue;
        auto kind = m_pairKinds.find(line.konto);
        // Bit 1 stands for a receivable account and bit 2 for a payable one. The answer is kept
        // per konto until the next preview.
        if (kind == m_pairKinds.end())
            kind = m_pairKinds.insert(line.konto, (pairs.receivable(line.konto) ? 1 : 0) | (pairs.payable(line.konto) ? 2 : 0));
        if (kind.value() == 0)
            continue;
        // The open items are read once per account and partner and then kept with their reduced
        // balances. A second line of the same partner therefore sees only what the earlier lines
        // have left open.
        const QString itemsKey = line.konto + u'#' + QString::number(line.firma);
        auto items = m_items.find(itemsKey);
        if (items == m_items.end())
            items = m_items.insert(itemsKey, openItems(line.konto, line.firma));

        ledger::PaymentLine payment;
        payment.konto = line.konto;
        payment.dolguva = line.dolguva;
        payment.pobaruva = line.pobaruva;
        payment.receivableAccount = (kind.value() & 1) != 0;
        payment.payableAccount = (kind.value() & 2) != 0;
        // Only a receipt on a receivable account looks for positive balances; every other line
        // that gets this far looks for negative ones.
        const bool credit = payment.receivableAccount && line.pobaruva > Currency();
        // Only the items the payment can close: a receivable's debit
        // balances, a payable's credit balances.
        std::vector<ledger::OpenLink> open;
        for (const auto& item : items.value())
            if (credit ? item.saldo > Currency() : item.saldo < Currency())
                open.push_back(item);
        const ledger::PaymentSplit split = ledger::splitPayment(payment, open, false);
        std::vector<ledger::LinePart> parts;
        for (const auto& p : split.parts)
            if (p.amount != Currency())
                parts.push_back(p);
        // Without a usable part the line stays in the preview as it was, with no link.
        if (parts.empty())
            continue;
        std::vector<ledger::PreviewLine> written;
        for (const auto& p : parts) {
            ledger::PreviewLine l = line;
            l.vvrska = p.vvrska;
            l.svaluta = p.svaluta;
            // The side comes from the split and not from the original line, and the other side is
            // cleared so that a part has one amount.
            l.dolguva = split.credit ? Currency() : p.amount;
            l.pobaruva = split.credit ? p.amount : Currency();
            written.push_back(l);
            // The part is taken off the cached balance, which moves towards zero from either side:
            // a balance of 500 with a credit part of 300 leaves 200, and one of -500 with a debit
            // part of 300 leaves -200. A part without a link belongs to no item and changes none.
            for (auto& item : items.value())
                if (!p.vvrska.isEmpty() && item.vvrska == p.vvrska && item.svaluta == p.svaluta)
                    item.saldo += split.credit ? -p.amount : p.amount;
        }
        out[i] = written.front();
        out.insert(out.begin() + std::ptrdiff_t(i) + 1, written.begin() + 1, written.end());
        // Skips the lines just inserted. With three parts i grows by two, and the loop's own step
        // then reaches the next original line; otherwise a part left without a link would be split
        // again.
        i += written.size() - 1;
    }
}

ledger::Preview StatementPosting::preview(const StatementSet& set, const PostingChoices& choices)
{
    // Open balances were reduced by the preview before, so they are dropped and read again;
    // keeping them would make items look paid that are still open.
    m_keys.clear();
    m_items.clear();
    m_pairKinds.clear();
    QHash<QString, TreasuryRow> treasury;
    if (choices.treasury) {
        auto rs = m_conn.query(data::Sql("select konto, dolguva, dod1, pobaruva, dod2 from ak2 where knig=? and"
                                         " vidkn='TRZ' and id='T' order by konto, idak2",
                                         {m_session.knig}));
        while (rs.next())
            if (!treasury.contains(rs.text(0).trimmed()))
                treasury.insert(rs.text(0).trimmed(), {rs.text(1).trimmed(), rs.text(2).trimmed(), rs.text(3).trimmed(),
                                                       rs.text(4).trimmed()});
    }

    std::vector<const StatementHead*> heads;
    // A statement with a voucher number is already posted and is left out. Both ends of the period
    // are included.
    for (const auto& h : set.heads)
        if (h.nalog.trimmed().isEmpty() && h.data >= choices.od && h.data <= choices.doo)
            heads.push_back(&h);
    // The sort is stable, so statements with the same number on different accounts keep their
    // order in the table.
    std::stable_sort(heads.begin(), heads.end(), [](auto* a, auto* b) { return a->izvod < b->izvod; });

    QHash<QString, QString> bankAccounts;
    ledger::Preview out;
    for (const StatementHead* h : heads) {
        std::vector<const StatementEntry*> lines;
        for (const auto& l : set.lines)
            if (l.izvod == h->izvod && l.smetka == h->smetka)
                lines.push_back(&l);
        std::stable_sort(lines.begin(), lines.end(), [](auto* a, auto* b) { return a->red < b->red; });
        // Header and lines show opposite sides of the same movement: a header dolguva of 1000 is
        // balanced by lines with a pobaruva of 1000, as 1000 + (0 - 1000) = 0. Any other result
        // stops the whole preview, including the statements already worked through, before
        // anything is posted.
        Currency difference = h->dolguva - h->pobaruva;
        for (const auto* l : lines)
            difference += l->dolguva - l->pobaruva;
        if (difference != Currency())
            throw StatementUnbalanced(QStringLiteral("Извод %1 (сметка %2): ставките не одговараат на вкупниот промет "
                                                     "на изводот, разлика %3. Ништо не е пренесено.")
                                          .arg(h->izvod)
                                          .arg(h->smetka.trimmed(), difference.toString(0)));

        const QString key = statementKey(h->smetka, h->izvod);
        const QString opis = QStringLiteral("Извод ") + QString::number(h->izvod);
        // The key is noted even if the statement produces no lines, and post() hands the full list
        // on as source keys.
        m_keys << key;
        auto bank = bankAccounts.find(h->smetka);
        if (bank == bankAccounts.end())
            bank = bankAccounts.insert(h->smetka, bankAccountOf(h->smetka));
        // A statement without turnover gets no bank line, just as lines with two zero amounts are
        // skipped below.
        if (h->dolguva != Currency() || h->pobaruva != Currency()) {
            ledger::PreviewLine b;
            b.konto = bank.value();
            b.opis = opis;
            b.data = h->data;
            b.dokbroj1 = key;
            b.dolguva = h->dolguva;
            b.pobaruva = h->pobaruva;
            out.push_back(b);
        }
        for (const auto* l : lines) {
            if (l->dolguva == Currency() && l->pobaruva == Currency())
                continue;
            // Marks where the lines of this entry begin, so that the split below covers them and
            // leaves earlier entries and the bank line alone.
            const size_t from = out.size();
            ledger::PreviewLine p;
            p.konto = l->konto;
            p.firma = l->firma;
            p.opis = opis;
            if (choices.cel)
                p.zabeleska = l->cel_doznaka.trimmed();
            // Added after the purpose if both choices are on; the trim removes the blanks left by
            // empty parts.
            if (choices.povik)
                p.zabeleska = (p.zabeleska + u' ' + l->povikuvanje + u' ' + l->zadolz).trimmed();
            p.data = l->data;
            p.dokbroj1 = key;
            p.dolguva = l->dolguva;
            p.pobaruva = l->pobaruva;
            out.push_back(p);

            const auto row = treasury.constFind(l->konto.trimmed());
            if (choices.treasury && l->firma > 0 && !l->konto.trimmed().isEmpty() && row != treasury.constEnd()
                && ((l->dolguva > Currency() && !row->dolguva.isEmpty())
                    || (l->pobaruva > Currency() && !row->pobaruva.isEmpty()))) {
                // The treasury adds two lines that cancel each other, so the statement stays
                // balanced. For a payment of 500, the first puts 500 in dolguva on the row's
                // dolguva account and the second puts 500 in pobaruva on its dod1 account. Both
                // are copies of the entry's line and keep its partner, note and key.
                ledger::PreviewLine first = p, second = p;
                first.dolguva = first.pobaruva = second.dolguva = second.pobaruva = Currency();
                if (l->dolguva != Currency()) {
                    first.konto = row->dolguva;
                    first.dolguva = l->dolguva;
                    second.konto = row->dod1;
                    second.pobaruva = l->dolguva;
                }
                if (l->pobaruva != Currency()) {
                    first.konto = row->pobaruva;
                    first.pobaruva = l->pobaruva;
                    second.konto = row->dod2;
                    second.dolguva = l->pobaruva;
                }
                out.push_back(first);
                out.push_back(second);
            }
            // This comes after the treasury pair, so those two lines are split as well if their
            // accounts are receivable or payable.
            if (choices.openItems && l->firma > 0)
                splitOverOpenItems(out, from);
        }
    }
    return out;
}

ledger::PostingResult StatementPosting::post(const QString& nalog, const StatementSet& set, const PostingChoices& choices)
{
    // The number is checked first, so a malformed one is refused before any statement is read or
    // worked out.
    if (!ledger::VoucherNumber::parse(nalog))
        throw ledger::PostingError(ledger::PostingError::Reason::BadVoucherNumber,
                                   QStringLiteral("Невалиден формат на налог, пример: 10-0005"));
    // This has to run before m_keys is read below, because preview() is what fills it.
    const ledger::Preview lines = preview(set, choices);
    ledger::PostingService service(m_conn, ledger::PostingScope::fromSession(m_session));
    ledger::PostingService::Options options;
    // The voucher takes the last day of the chosen period as its date, while its lines keep the
    // dates of the statement.
    options.voucherDate = choices.doo;
    options.sourceKeys = m_keys;
    return service.postIntoVoucher(nalog, lines, options);
}

QHash<QString, QString> StatementPosting::vouchersOf(const std::vector<StatementHead>& heads) const
{
    QList<QVariant> keys;
    for (const auto& h : heads)
        if (h.izvod > 0)
            keys << statementKey(h.smetka, h.izvod);
    QHash<QString, QString> out;
    // Without keys the query would have an empty "in" list, so it is not sent.
    if (keys.isEmpty())
        return out;
    // The voucher is read from the ledger row with the lowest idgkniga for each key, so a
    // statement gives one result however many lines it was posted with. A statement that is not in
    // the ledger is absent from the map.
    auto rs = m_conn.query(data::Sql("select g.dokbroj1, g.nalog from gkniga g join (select min(idgkniga) id from gkniga"
                                     " where kcg=:kcg and dokbroj1 in (:keys) group by dokbroj1) f on g.idgkniga=f.id")
                               .bind("kcg", m_session.kcg())
                               .bindList("keys", keys));
    while (rs.next())
        out.insert(rs.text(0), rs.text(1));
    return out;
}

QString StatementPosting::remove(const QString& smetka, int izvod)
{
    ledger::PostingService service(m_conn, ledger::PostingScope::fromSession(m_session));
    // The same key that preview() wrote into dokbroj1 selects the rows to remove, so account and
    // number must be those the statement was posted under.
    return service.removeDocument(statementKey(smetka, izvod));
}

} // namespace kovra::money
