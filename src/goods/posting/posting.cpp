/*
 * Turns goods documents into ledger lines by the posting scheme of their kind and hands those
 * lines to the posting service. A preview is built for a whole voucher or for chosen documents,
 * may be condensed by the merge functions, is then checked, and only after that written. These
 * steps share one Preview: the merges and the check change it in place, and the check fills in
 * missing partners, so it belongs before the write. postDocument takes the short way, running the
 * scheme for one document and posting at once. The database is changed only by writePreview and
 * postDocument.
 */
#include "goods/posting/posting.h"

#include "goods/documents.h"
#include "ledger/posting/scheme.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

namespace kovra::goods {

using core::Currency;
using ledger::Preview;
using ledger::PreviewLine;

namespace {

// Seven letters long; mergeSide compares it with left(7) of a description, so a word of another
// length would need that number changed too.
const QString InvoiceWord = QStringLiteral("Фактура");

// Surrounding spaces are allowed, so " 12 " gives 12. Empty text, "12a" or a number too big for an
// int gives 0.
int wholeNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// The schemes of the kinds met so far; nothing for a kind the tenant lacks.
class SchemeCache {
public:
    SchemeCache(data::Connection& conn, int knig) : m_store(conn, knig) {}
    // A missing scheme is remembered as an empty optional, so its kind is not looked up again for
    // each document. The returned pointer stays valid as long as the cache lives, because std::map
    // does not move its entries when others are added.
    const ledger::Scheme* find(const QString& vidkn)
    {
        if (vidkn.isEmpty())
            return nullptr;
        auto it = m_cache.find(vidkn);
        if (it == m_cache.end())
            it = m_cache.emplace(vidkn, m_store.load(vidkn)).first;
        return it->second ? &*it->second : nullptr;
    }

private:
    ledger::SchemeStore m_store;
    std::map<QString, std::optional<ledger::Scheme>> m_cache;
};

// The lines of one document by `scheme`, corrected on their own, appended
// to `preview` with the colour counter `cl`.
void appendDocument(data::Connection& conn, const ledger::SourceDocument& doc, const ledger::Scheme& scheme,
                    const ledger::VariableTable& letters, ledger::RunOptions options, int cl, Preview& preview)
{
    const QString dokbroj1 = doc.text(QStringLiteral("dokbroj1"));
    ledger::RunInput in;
    in.doc = &doc;
    in.scheme = &scheme;
    // The letters are common to the whole run; the document's own amounts are added to them here,
    // for this document alone.
    in.variables = ledger::withAmounts(letters, doc);
    std::vector<ledger::ItemAccount> items;
    // Accounts by item are needed only by scheme rows marked "*", so the query is spared when no
    // row has the mark.
    if (std::any_of(scheme.rows.begin(), scheme.rows.end(), [](const auto& r) { return r.dod1 == u"*"; }))
        items = ledger::loadItemAccounts(conn, dokbroj1);
    in.items = items;
    if (doc.text(QStringLiteral("dok")) == u"uvoz")
        in.importCosts = ledger::loadImportCosts(conn, dokbroj1);
    // `options` is a copy, so the colour set here does not reach the caller's options.
    options.cl = cl;
    Preview one;
    // The scheme runs into an empty preview, which keeps its corrections away from the lines of
    // earlier documents.
    ledger::runScheme(one, in, options);
    preview.insert(preview.end(), one.begin(), one.end());
}

// Numbers the lines from 1 in their present order. Call it after lines have been removed, or the
// numbers will have gaps. mergeDocumentLines relies on them to find the first line of a group.
void numberLines(Preview& preview)
{
    int id = 0;
    for (auto& l : preview)
        l.mknizi_id = ++id;
}

// The distinct document keys in order of first appearance; lines without a key are left out.
QVariantList keysOf(const Preview& preview)
{
    QVariantList keys;
    QSet<QString> seen;
    for (const auto& l : preview)
        if (!l.dokbroj1.isEmpty() && !seen.contains(l.dokbroj1)) {
            seen.insert(l.dokbroj1);
            keys.append(l.dokbroj1);
        }
    return keys;
}

// Each side has to round to 0 on its own. A line with 10 on both sides balances but is not zero,
// and it stays.
bool isZero(const PreviewLine& l) { return l.dolguva.roundToUnits() == 0 && l.pobaruva.roundToUnits() == 0; }

// One side of "+12-22": the accounts beginning with `prefix`, on the debit
// (true) or the credit side.
void mergeSide(Preview& preview, const QString& prefix, bool debit)
{
    // The accounts are gathered first, since the passes below change the amounts. Only lines with
    // a partner and a description that begins with the invoice word take part.
    QStringList accounts;
    for (const auto& l : preview)
        if (l.konto.startsWith(prefix) && l.firma > 0 && l.opis.startsWith(InvoiceWord) && !accounts.contains(l.konto))
            accounts.append(l.konto);
    auto side = [debit](PreviewLine& l) -> Currency& { return debit ? l.dolguva : l.pobaruva; };
    auto other = [debit](const PreviewLine& l) { return debit ? l.pobaruva : l.dolguva; };
    auto currency = [debit](PreviewLine& l) -> Currency& { return debit ? l.doleur : l.pobeur; };
    for (const QString& konto : accounts) {
        // The group totals: lines of the account, partner and description
        // with nothing on the other side.
        QHash<QPair<int, QString>, std::pair<Currency, Currency>> totals;
        // The first pass only adds up. The totals must be complete before the second pass, which
        // overwrites the amounts they come from.
        for (auto& l : preview)
            if (l.konto == konto && l.firma > 0 && l.opis.startsWith(InvoiceWord) && other(l) == Currency()) {
                auto& t = totals[{l.firma, l.opis}];
                t.first += side(l);
                t.second += currency(l);
            }
        QHash<QPair<int, QString>, int> groupLine;
        for (int i = 0; i < int(preview.size()); ++i) {
            PreviewLine& l = preview[size_t(i)];
            const bool counts = l.konto == konto && l.firma > 0 && side(l).roundToUnits() != 0
                                && l.opis.left(7) == InvoiceWord;
            if (!counts)
                continue;
            const QPair<int, QString> key{l.firma, l.opis};
            // The first line of a group takes the total and the later ones are emptied. Debits of
            // 100 and 50 for the same account, partner and description become 150 and 0, and the
            // second line goes in the final erase.
            auto it = groupLine.find(key);
            if (it == groupLine.end()) {
                groupLine.insert(key, i);
                const auto& t = totals.value(key);
                side(l) = Currency::fromUnits(t.first.roundToUnits());
                // The foreign currency total stays exact on the debit side and is rounded to units
                // on the credit side.
                currency(l) = debit ? t.second : Currency::fromUnits(t.second.roundToUnits());
                continue;
            }
            PreviewLine& head = preview[size_t(*it)];
            // Notes of the emptied lines are kept on the first line. One whose text it already
            // contains is not added again.
            if (!l.zabeleska.isEmpty() && !head.zabeleska.contains(l.zabeleska))
                head.zabeleska += u' ' + l.zabeleska;
            side(l) = Currency();
            currency(l) = Currency();
        }
    }
    // This covers the whole preview, not only the merged groups: any line that rounds to zero on
    // both sides goes. The remaining lines keep their old numbers.
    std::erase_if(preview, isZero);
}

} // namespace

PostingRange PostingRange::fromTexts(bool limited, const QString& from, const QString& to)
{
    return {limited, wholeNumber(from), wholeNumber(to)};
}

VoucherPreview buildVoucherPreview(data::Connection& conn, const ledger::PostingScope& scope, const QString& nalog,
                                   const PostingRange& range, const ledger::RunOptions& base)
{
    VoucherPreview out;
    // A plain text comparison: an empty number or a bare "00-" yields an empty preview without a
    // query, while "00-1" already sorts after it and goes on.
    if (QString::compare(nalog, QStringLiteral("00-")) <= 0)
        return out;
    std::vector<ledger::SourceDocument> docs = ledger::loadVoucherDocuments(conn, scope.kcg(), nalog);
    // Sorted by warehouse as text, so "10" comes before "2", then by number as an integer. Ties
    // keep the order in which they were loaded. This order also decides the colours, the line
    // numbers and which missing schemes are reported together.
    std::stable_sort(docs.begin(), docs.end(), [](const auto& a, const auto& b) {
        const QString ma = a.text(QStringLiteral("mag"));
        const QString mb = b.text(QStringLiteral("mag"));
        if (ma != mb)
            return ma < mb;
        return a.integer(QStringLiteral("broj")) < b.integer(QStringLiteral("broj"));
    });
    SchemeCache schemes(conn, scope.knig);
    const ledger::VariableTable letters = ledger::loadVariables(conn, {1, 2});
    int cl = 1;
    QString skippedKind;
    bool skipping = false;
    for (const auto& doc : docs) {
        if (!range.takes(doc.integer(QStringLiteral("broj"))))
            continue;
        const QString vidkn = doc.text(QStringLiteral("vidkn"));
        // Documents in a row with the same missing scheme are reported once. With kinds A, A, B, A
        // and no scheme for A, the first and the fourth document are reported, because B ends the
        // run. Documents outside the range are passed over earlier and do not end it.
        if (skipping && vidkn == skippedKind)
            continue;
        skipping = false;
        const ledger::Scheme* scheme = schemes.find(vidkn);
        if (!scheme) {
            // A missing scheme does not stop the preview: the other documents are still shown, and
            // the caller finds the gaps in missingSchemes.
            out.missingSchemes.append(QStringLiteral("Нема дефинирано шема за книжење ! ") + doc.text(QStringLiteral("mag"))
                                      + QStringLiteral(" : ") + vidkn);
            skipping = true;
            skippedKind = vidkn;
            continue;
        }
        appendDocument(conn, doc, *scheme, letters, base, cl, out.lines);
        // The colour switches between 1 and 2 only after a document was added, so skipped
        // documents do not put two neighbours in the same colour.
        cl = cl == 1 ? 2 : 1;
    }
    out.difference = ledger::wholeDifference(out.lines);
    // Only lines that are exactly zero on both sides go here, whereas mergeSide also drops those
    // that merely round to zero. Numbering follows, so the ids run without gaps.
    std::erase_if(out.lines, [](const PreviewLine& l) { return l.dolguva == Currency() && l.pobaruva == Currency(); });
    numberLines(out.lines);
    return out;
}

Preview documentsPreview(data::Connection& conn, const ledger::PostingScope& scope, const QStringList& dokbroj1,
                         const ledger::RunOptions& base)
{
    Preview preview;
    SchemeCache schemes(conn, scope.knig);
    const ledger::VariableTable letters = ledger::loadVariables(conn, {1, 2});
    int cl = 1;
    // The documents keep the caller's order; nothing is sorted here.
    for (const QString& key : dokbroj1) {
        const auto docs = ledger::loadDocument(conn, key);
        // The key alone reaches any tenant's document: only the session's
        // client and year are taken.
        if (docs.empty() || docs.front().text(QStringLiteral("kcg")) != scope.kcg())
            continue;
        const ledger::Scheme* scheme = schemes.find(docs.front().text(QStringLiteral("vidkn")));
        // Unlike in buildVoucherPreview, one missing scheme ends the whole preview with an
        // exception, so the caller never gets a partial result.
        if (!scheme)
            throw ledger::PostingError(ledger::PostingError::Reason::NoScheme,
                                       QStringLiteral("Нема дефинирано шема за книжење !"));
        appendDocument(conn, docs.front(), *scheme, letters, base, cl, preview);
        cl = cl == 1 ? 2 : 1;
    }
    numberLines(preview);
    return preview;
}

// The invoice number must match exactly. The sorted keys can go straight to documentsPreview, and
// the fixed order gives the same preview each time.
QStringList invoiceDocuments(data::Connection& conn, const QString& kcg, const QString& dok, int firma,
                             const QString& faktura)
{
    QStringList out;
    auto rs = conn.query(data::Sql("SELECT dokbroj1 FROM dok1 WHERE kcg=? AND dok=? AND firma=? AND faktura=?"
                                   " ORDER BY dokbroj1",
                                   {kcg, dok, firma, faktura}));
    while (rs.next())
        out.append(rs.text(0));
    return out;
}

// Accounts beginning with 12 are merged on their debit side and those beginning with 22 on their
// credit side. Amounts on the opposite sides are not added together.
void mergeInvoiceLines(Preview& preview)
{
    mergeSide(preview, QStringLiteral("12"), true);
    mergeSide(preview, QStringLiteral("22"), false);
}

// Joins lines of the same kind, partner, invoice and account into one. Returns false when the
// preview's whole difference is no longer what it was; the merged lines are in place even then, so
// the caller has to decide what to do with them.
bool mergeDocumentLines(Preview& preview)
{
    const qint64 before = ledger::wholeDifference(preview);
    std::vector<size_t> order(preview.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorting an index list rather than the preview leaves the lines where they are. The head of
    // each group is then its lowest mknizi_id, wherever it stands in the vector.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return preview[a].mknizi_id < preview[b].mknizi_id; });
    using Key = std::tuple<QString, int, QString, QString>;
    std::map<Key, std::vector<size_t>> groups;
    for (size_t i : order) {
        const auto& l = preview[i];
        // Lines without firma2 belong to no invoice group and pass through unchanged.
        if (l.firma2 > 0)
            groups[{l.dok, l.firma2, l.faktura, l.konto}].push_back(i);
    }
    std::vector<bool> drop(preview.size(), false);
    for (const auto& [key, lines] : groups) {
        // A single line keeps its own description and its unrounded amounts.
        if (lines.size() < 2)
            continue;
        Currency d;
        Currency p;
        for (size_t i : lines) {
            d += preview[i].dolguva;
            p += preview[i].pobaruva;
        }
        PreviewLine& head = preview[lines.front()];
        head.opis = QStringLiteral("Збирно за ф-ра ") + head.faktura;
        // Debit and credit are summed separately and not set off: debits of 100 and 50 with a
        // credit of 30 give 150 and 30. Rounding comes once, after the sum, so the result can
        // differ from the sum of lines rounded one by one, which is why the difference is compared
        // at the end.
        head.dolguva = Currency::fromUnits(d.roundToUnits());
        head.pobaruva = Currency::fromUnits(p.roundToUnits());
        for (size_t k = 1; k < lines.size(); ++k)
            drop[lines[k]] = true;
    }
    Preview kept;
    // Dropped lines are marked first and left out only here, because the groups hold positions
    // that an earlier removal would shift.
    for (size_t i = 0; i < preview.size(); ++i)
        if (!drop[i])
            kept.push_back(std::move(preview[i]));
    preview = std::move(kept);
    return ledger::wholeDifference(preview) == before;
}

namespace {

// The groups of the preview by `key` whose debit and credit differ.
template <class Key, class MakeKey>
std::vector<Unbalanced> unbalanced(const Preview& preview, MakeKey makeKey)
{
    std::map<Key, Unbalanced> groups;
    for (const auto& l : preview) {
        Unbalanced& u = groups[makeKey(l)];
        // The descriptive fields are overwritten by each line, so a group shows those of its last
        // line, while the amounts add up over all of them.
        u.data = l.data;
        u.dokbroj1 = l.dokbroj1;
        u.firma4 = l.firma4;
        u.faktura3 = l.faktura3;
        u.dolguva += l.dolguva;
        u.pobaruva += l.pobaruva;
    }
    std::vector<Unbalanced> out;
    for (auto& [key, u] : groups)
        if (u.razlika() != Currency())
            out.push_back(u);
    return out;
}

} // namespace

std::vector<Unbalanced> unbalancedDocuments(const Preview& preview)
{
    // The date is part of the key, so a document whose lines carry two dates is judged as two
    // groups.
    return unbalanced<std::pair<QDate, QString>>(preview, [](const PreviewLine& l) { return std::pair{l.data, l.dokbroj1}; });
}

std::vector<Unbalanced> unbalancedInvoices(const Preview& preview)
{
    // Grouped by firma4 and faktura3, so several documents on one invoice can balance each other.
    return unbalanced<std::pair<int, QString>>(preview, [](const PreviewLine& l) { return std::pair{l.firma4, l.faktura3}; });
}

PreviewCheck checkPreview(data::Connection& conn, const ledger::PostingScope& scope, const QString& nalog,
                          Preview& preview)
{
    PreviewCheck check;
    const QVariantList keys = keysOf(preview);
    // Without keys the IN list would be empty, so the query is skipped. It stops at the first
    // document found in another voucher of the same client and year; one is enough to refuse.
    if (!keys.isEmpty()) {
        auto rs = conn.query(data::Sql("SELECT dokbroj1, nalog FROM gkniga WHERE kcg=:kcg AND nalog<>:nalog"
                                       " AND dokbroj1 IN (:keys) ORDER BY dokbroj1, nalog LIMIT 1")
                                 .bind("kcg", scope.kcg())
                                 .bind("nalog", nalog)
                                 .bindList("keys", keys));
        if (rs.next()) {
            check.passed = false;
            check.postedElsewhere = true;
            check.dokbroj1 = rs.text(0);
            check.message = QStringLiteral("Документот е веќе раскнижен во налог ") + rs.text(1);
        }
    }
    // Each line is rounded before it is added. The differences are only reported: a document that
    // does not balance leaves `passed` as it is.
    std::map<QString, qint64> differences;
    for (const auto& l : preview)
        differences[l.dokbroj1] += l.dolguva.roundToUnits() - l.pobaruva.roundToUnits();
    for (const QVariant& k : keys)
        if (const qint64 d = differences[k.toString()]; d != 0)
            check.differences.emplace_back(k.toString(), d);

    // Only accounts of lines without a partner are looked up, each of them once.
    QVariantList accounts;
    for (const auto& l : preview)
        if (l.firma == 0 && !l.konto.isEmpty() && !accounts.contains(l.konto))
            accounts.append(l.konto);
    if (!accounts.isEmpty()) {
        QSet<QString> byPartner;
        auto rs = conn.query(data::Sql("SELECT konto FROM konta WHERE kn_kgr=:kgr AND gk_kf=1 AND konto IN (:kontos)")
                                 .bind("kgr", scope.kn_kgr)
                                 .bindList("kontos", accounts));
        while (rs.next())
            byPartner.insert(rs.text(0));
        // Where the account has gk_kf = 1, a missing partner is taken from firma3, if there is
        // one. This changes the caller's preview, so the lines written later must be these.
        for (auto& l : preview)
            if (l.firma == 0 && byPartner.contains(l.konto) && l.firma3 > 0) {
                l.firma = l.firma3;
                ++check.partnersFilled;
            }
    }

    // Looked at only while nothing else has failed, so the message about another voucher is not
    // replaced. A line without an account matters only if it carries an amount, and the first such
    // line ends the search.
    if (check.passed)
        for (const auto& l : preview)
            if (l.konto.trimmed().isEmpty() && (l.dolguva != Currency() || l.pobaruva != Currency())) {
                check.passed = false;
                check.dokbroj1 = l.dokbroj1;
                check.message = QStringLiteral("Ставка без конто: документ ") + l.dokbroj1
                                + QStringLiteral(", ред од шемата ") + QString::number(l.red);
                break;
            }
    return check;
}

// The preview is taken by value, so the voucher number and the changed partners do not show up in
// the caller's copy.
ledger::PostingResult writePreview(ledger::PostingService& service, const QString& nalog, Preview preview,
                                   const WriteOptions& options)
{
    for (auto& l : preview) {
        l.nalog = nalog;
        // With this option the line is posted to the partner in maticna when it is set, and that
        // number is also added to the note: 45 adds " 45". Other lines keep their partner.
        if (options.superclient && l.maticna > 0) {
            l.firma = l.maticna;
            l.zabeleska += u' ' + QString::number(l.maticna);
        }
    }
    ledger::PostingService::Options o;
    o.voucherDate = options.voucherDate;
    o.leavePostedOut = options.complete;
    return service.postIntoVoucher(nalog, preview, o);
}

// Posts a single document without a preview on screen. checkPreview is not called on this way, so
// partners are not filled in from firma3 here.
ledger::PostingResult postDocument(ledger::PostingService& service, const QString& dokbroj1, const QString& nalog,
                                   const ledger::RunOptions& options)
{
    data::Connection& conn = service.connection();
    const ledger::VariableTable letters = ledger::loadVariables(conn, {1, 2});
    const auto loaded = ledger::loadForPosting(conn, service.scope().knig, dokbroj1, letters);
    // The key alone reaches any tenant's document: only the session's client and year post.
    if (loaded && loaded->doc.text(QStringLiteral("kcg")) != service.scope().kcg())
        throw ledger::PostingError(ledger::PostingError::Reason::NothingToPost,
                           QStringLiteral("Документот не е од овој клиент и година !"));
    // One message covers a document that was not found, a kind without a scheme and a scheme
    // without rows. The client check stands before it, so a document of another client gets its
    // own message.
    if (!loaded || !loaded->scheme || loaded->scheme->rows.empty())
        throw ledger::PostingError(ledger::PostingError::Reason::NoScheme, QStringLiteral("Нема дефинирано шема за книжење !"));
    Preview preview;
    const ledger::RunInput in = loaded->input();
    ledger::runScheme(preview, in, options);
    for (auto& l : preview)
        l.nalog = nalog;
    ledger::PostingService::Options po;
    // The voucher takes the document's own date, whereas writePreview gets the date from its
    // caller.
    po.voucherDate = loaded->doc.date(QStringLiteral("data"));
    // The document remembers its voucher in the same transaction, under the
    // posting's right.
    po.beforeCommit = [&conn, &dokbroj1, &nalog, &service] {
        const ledger::PostingScope& scope = service.scope();
        Documents(conn, data::WriteRule(scope.session(QString()), data::Right("f01"), data::WriteScope::Year))
            .linkVoucher(nalog, data::Sql("(dokbroj1=?) and (kcg=?)", {dokbroj1, scope.kcg()}));
    };
    return service.postIntoVoucher(nalog, preview, po);
}

} // namespace kovra::goods
