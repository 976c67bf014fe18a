/*
 * Carries the balances of a source client-year into the session year's opening voucher, and also
 * tests, deletes or unlocks that voucher. balances() reads the source account by account, test()
 * adds those rows up, and plan() turns them into voucher lines, splitting a partner's balance into
 * open invoices where these agree with it. transfer() runs plan() before its transaction opens,
 * then inside it takes the locks, makes or checks the header, appends the lines and recomputes the
 * totals. The source is held in m_from, which sourceKcg(), cutOff() and lineDate() consult, so
 * fromClient() has to be called before any reading.
 */
#include "books/yeartransfer.h"

#include "books/dm1_books.h"
#include "core/formats.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/journal/journallines.h"
#include "ledger/masters/konta120220.h"
#include "ledger/openitems/openitems.h"
#include "ledger/journal/posting.h"
#include "ledger/session.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace kovra::books {

using core::Currency;

// The part after the dash, "0001", is what transfer() hands to insertHeader(), and the part before
// it equals Subgroup, so the two constants have to change together.
const QString YearTransfer::Opening = QStringLiteral("00-0001");
const QString YearTransfer::Subgroup = QStringLiteral("00");

namespace {

bool classOf(const QString& konto, QChar c) { return konto.startsWith(c); }
bool class4or7(const QString& konto) { return classOf(konto, u'4') || classOf(konto, u'7'); }

// One open item of the walk as the transfer reads it back from MFtemp.
struct OpenItem {
    QString konto;
    QString faktura;
    // In a per-invoice line saldo120 and saldo220 become dolguva and pobaruva, while dolzi120 and
    // dolzi220 become the currency amounts doleur and pobeur.
    Currency saldo120, saldo220, dolzi120, dolzi220;
    // May be invalid when the item has no due date; plan() then writes 0 days to pay.
    QDate due;
    QDate doc;
};

// The separator keeps account and partner apart: without it account 120 with partner 15 and
// account 1201 with partner 5 would both give "12015".
QString lineKey(const QString& konto, int firma) { return konto + u'\x1f' + QString::number(firma); }
QString lineKey(const QString& konto, int firma, const QString& opis)
{
    return lineKey(konto, firma) + u'\x1f' + opis;
}

} // namespace

// A line together with how it was made: perInvoice decides which of the two lineKey() forms
// transfer() compares when it completes an existing voucher.
struct YearTransfer::PlannedLine {
    ledger::PreviewLine line;
    bool perInvoice = false;
};

// `dm` is kept by reference and has to outlive this object; the session is copied, so later
// changes to the caller's session do not reach it.
YearTransfer::YearTransfer(Dm1Books& dm, const data::Session& session) : m_dm(dm), m_session(session) {}

// The key takes the session year, not the one before it: tenant 3, source client 12 and year 2025
// give "3#12#2025". The client is not checked here, so sourceRefusal() is to be asked first, and
// no other method clears m_from afterwards.
void YearTransfer::fromClient(int sourceClient, const QDate& date)
{
    m_from = Source{QString::number(m_session.knig) + u'#' + QString::number(sourceClient) + u'#'
                        + QString::number(year()),
                    date};
}

QString YearTransfer::sourceRefusal(data::Connection& conn, const data::Session& session, const QString& sourceText,
                                    const QDate& date)
{
    bool numeric = false;
    const int client = sourceText.trimmed().toInt(&numeric);
    // Text that is not an int, such as "12a" or a number too large for one, leaves `numeric`
    // false, and the || then answers without running the query.
    if (!numeric || client <= 0
        || !conn.scalar(data::Sql("select client from clients where (knig=?) and (client=?)", {session.knig, client}))
                .isValid())
        return QStringLiteral("Не постои клиент ") + sourceText.trimmed();
    if (client == session.client)
        return QStringLiteral("Изворниот клиент е тековниот клиент");
    if (!conn.scalar(data::Sql("select client from aktivni where (knig=?) and (client=?) and (godina=?)",
                               {session.knig, client, session.godina}))
             .isValid())
        return QStringLiteral("Клиентот ") + QString::number(client) + QStringLiteral(" не е активен во ")
               + QString::number(session.godina);
    if (!date.isValid())
        return QStringLiteral("Погрешна преодна дата");
    return {};
}

// The opening voucher belongs to group 0, subgroup "00", whatever subgroup the operator has open.
// Keys and journal rules use this copy; the write guard and the activity log keep m_session.
data::Session YearTransfer::openingSession() const
{
    data::Session s = m_session;
    s.grupa_kn = 0;
    s.podgrupa_kn = Subgroup;
    return s;
}

QString YearTransfer::openingKey() const { return openingSession().kcgp() + u'#' + Opening; }

// The guard of the transfer's writes, first in their transaction: the
// finance right f01, in a year that may be written (read under a shared lock
// until the transaction ends), and the vouchers `rule` names. A refusal is
// the transfer's error with the guard's text.
void YearTransfer::guard(data::Connection& c, const data::WriteRule& rule) const
{
    try {
        data::guardWrite(c, rule);
    } catch (const data::Refused& e) {
        throw TransferError(e.text());
    }
}

// Names no voucher, only the right and the year, so transfer() has to look at the opening
// voucher's own lock (zk) itself.
data::WriteRule YearTransfer::writeRule() const
{
    return data::WriteRule(m_session, data::Right("f01"), data::WriteScope::Year);
}

// One statement over the whole year held the window for as long as the
// server summed every line of it: each account is read by a statement of its
// own (the rows and their order are the same), and the window is told
// between them. The accounts are found one after another as the least above
// the one before, each a single look into the journal's account index (a
// DISTINCT read every line of the year).
std::vector<BalanceRow> YearTransfer::balances()
{
    const QString kcg = sourceKcg();
    data::Connection& conn = m_dm.connection();
    QStringList accounts;
    // min() over no rows gives NULL, which ends the loop, at once for a year without lines. The
    // comparison is strictly greater, so each step moves on to a new account.
    for (QVariant next = conn.scalar(data::Sql("select min(konto) from gkniga where kcg=?", {kcg})); !next.isNull();
         next = conn.scalar(data::Sql("select min(konto) from gkniga where kcg=? and konto>?", {kcg, accounts.last()})))
        accounts << next.toString();
    // The query object belongs to the shared data module, and its grouping is whatever
    // groupByUnits() last set; plan() sets it, test() takes it as it is.
    data::Query& q = m_dm.Qknanfir;
    std::vector<BalanceRow> rows;
    for (qsizetype a = 0; a < accounts.size(); ++a) {
        if (status)
            status(accounts[a], int(a), int(accounts.size()));
        q.close();
        q.setParam(QStringLiteral("kcg"), kcg);
        q.setParam(QStringLiteral("konto"), accounts[a]);
        q.setParam(QStringLiteral("d2"), cutOff());
        q.open();
        // The column indexes are looked up once per opened account rather than once per row.
        const int cKonto = q.fieldByName(QStringLiteral("konto"))->index(),
                  cFirma = q.fieldByName(QStringLiteral("firma"))->index(),
                  cVal = q.fieldByName(QStringLiteral("svaluta"))->index(),
                  cD = q.fieldByName(QStringLiteral("dolguva"))->index(),
                  cP = q.fieldByName(QStringLiteral("pobaruva"))->index(),
                  cS = q.fieldByName(QStringLiteral("saldo"))->index(),
                  cDev = q.fieldByName(QStringLiteral("devsaldo"))->index(),
                  cEdin = q.fieldByName(QStringLiteral("edin"))->index();
        for (int r = 0; r < q.rowCount(); ++r) {
            BalanceRow& b = rows.emplace_back();
            b.konto = q.valueAt(r, cKonto).toString();
            b.firma = q.valueAt(r, cFirma).toInt();
            b.svaluta = q.valueAt(r, cVal).toString();
            b.dolguva = q.currencyAt(r, cD);
            b.pobaruva = q.currencyAt(r, cP);
            b.saldo = q.currencyAt(r, cS);
            b.devsaldo = q.currencyAt(r, cDev);
            b.edin = q.valueAt(r, cEdin).toString();
        }
    }
    q.close();
    return rows;
}

// With `complete` the voucher is expected to exist, so the question is not asked and the balances
// are summed in either case.
TestResult YearTransfer::test(bool complete)
{
    TestResult t;
    if (!complete) {
        t.openingExists =
            m_dm.connection().scalar(data::Sql("select idgkniga2 from gkniga2 where kcgpn=?", {openingKey()})).isValid();
        // The sums stay 0 and false here: they were not computed, which is different from a year
        // that balances.
        if (t.openingExists)
            return t;
    }
    for (const BalanceRow& b : balances()) {
        // Each balance is rounded before it is added, so 10.40 and 10.40 give 20, not 21.
        // transfer() rounds only the finished sum, and its difference can therefore be a little
        // different from this one.
        t.difference += b.saldo.roundToUnits();
        t.class4 = t.class4 || classOf(b.konto, u'4');
        t.class7 = t.class7 || classOf(b.konto, u'7');
    }
    return t;
}

// Writes nothing to the journal: it returns the lines in the order of the balance rows, and
// transfer() decides which of them are appended. After fromClient() the caller has to set
// onlyBalances, because the walk below reads the session client's own previous year.
std::vector<YearTransfer::PlannedLine> YearTransfer::plan(const TransferOptions& o)
{
    // Has to come before balances(), since the grouping decides whether a row stands for one unit
    // or for all of them.
    m_dm.groupByUnits(o.byUnits);
    const std::vector<BalanceRow> rows = balances();

    // The previous year's session: the walk reads that client-year.
    data::Session source = m_session;
    source.godina = year() - 1;
    ledger::OpenItems walker(m_dm.openitems(), source);
    QSet<QString> paired;
    // Accounts from either side of a pair qualify for the per-invoice split. Empty sides are left
    // out so that the set holds real accounts only.
    for (const ledger::AccountPair& p : ledger::AccountPairs(m_dm.connection(), m_session).pairs()) {
        if (!p.k120.isEmpty())
            paired.insert(p.k120);
        if (!p.k220.isEmpty())
            paired.insert(p.k220);
    }

    // A partner's items of one currency cover all its accounts: walked once.
    QHash<QString, std::vector<OpenItem>> walked;
    // Returns the partner's items in one currency, walking them at the first request and answering
    // from `walked` afterwards. The reference points into the hash and may be invalidated by the
    // next insert, so the caller finishes with it inside its own balance row.
    auto itemsOf = [&](int firma, const QString& svaluta) -> const std::vector<OpenItem>& {
        const QString key = QString::number(firma) + u'\x1f' + svaluta;
        auto it = walked.find(key);
        if (it != walked.end())
            return *it;
        ledger::OpenItemsSettings s;
        s.partner = firma;
        s.stateDate = cutOff();
        ledger::PartnerWalkOptions walk;
        walk.spread = walker.options().spread;
        walk.payableCurrencyRest = true;
        walk.linksOfBlockOnly = true;
        walk.onlyCurrency = svaluta;
        walker.kup120220a(s, walk);
        // The items are copied out of MFtemp, so a cached result does not depend on what a later
        // walk leaves in that table.
        std::vector<OpenItem> items;
        data::MemTable& t = m_dm.openitems().MFtemp;
        auto col = [&t](const char* f) { return t.fieldByName(QLatin1String(f))->index(); };
        const int cK = col("konto120"), cF = col("faktura120"), cS1 = col("saldo120"), cS2 = col("saldo220"),
                  cD1 = col("dolzi120"), cD2 = col("dolzi220"), cDue = col("data1"), cDoc = col("dt1");
        for (int r = 0; r < t.rowCount(); ++r)
            items.push_back({t.valueAt(r, cK).toString(), t.valueAt(r, cF).toString(), t.currencyAt(r, cS1),
                             t.currencyAt(r, cS2), t.currencyAt(r, cD1), t.currencyAt(r, cD2),
                             t.valueAt(r, cDue).toDate(), t.valueAt(r, cDoc).toDate()});
        return *walked.insert(key, std::move(items));
    };

    const QDate D = lineDate();
    const QString balanceText = QStringLiteral("Прен. салдо ") + QString::number(year() - 1);
    std::vector<PlannedLine> out;
    for (size_t i = 0; i < rows.size(); ++i) {
        const BalanceRow& b = rows[i];
        if (status)
            status(b.konto + u' ' + QString::number(b.firma), int(i), int(rows.size()));
        const QString edin = o.byUnits ? b.edin : QString();
        const bool skip = o.without4and7 && class4or7(b.konto);
        // Only a row with a partner, on a paired account of class 1 or 2, is tried per invoice;
        // the others go straight to a single balance line.
        const bool candidate = !o.onlyBalances && b.firma > 0 && (classOf(b.konto, u'1') || classOf(b.konto, u'2'))
            && paired.contains(b.konto);
        if (candidate) {
            std::vector<const OpenItem*> mine;
            qint64 sum = 0;
            for (const OpenItem& it : itemsOf(b.firma, b.svaluta))
                if (it.konto == b.konto) {
                    mine.push_back(&it);
                    sum += it.saldo120.roundToUnits() - it.saldo220.roundToUnits();
                }
            // The items must agree with the balance to less than 5 whole denars. Receivables of
            // 100 and 250 against a payable of 48 give 302: a balance of 304 is split into these
            // three items, while 310 is 8 away and falls through to one balance line. A balance
            // below 5 without items gives no line.
            if (std::abs(sum - b.saldo.roundToUnits()) < 5) {
                if (skip)
                    continue;
                for (const OpenItem* it : mine) {
                    PlannedLine p;
                    p.perInvoice = true;
                    ledger::PreviewLine& l = p.line;
                    l.konto = b.konto;
                    l.firma = b.firma;
                    // With D at 1 January 2025, an item due on 31 January gets dval 30 and one due
                    // on 20 December 2024 gets -12.
                    l.data = D;
                    // The journal reads the due date as date + days to pay.
                    l.dval = it->due.isValid() ? int(D.daysTo(it->due)) : 0;
                    l.opis = it->faktura;
                    l.zabeleska = core::dateText(it->doc);
                    // Invoice lines carry whole denars, the same rounding as in the comparison
                    // above; the currency amounts are taken unrounded.
                    l.dolguva = Currency::fromUnits(it->saldo120.roundToUnits());
                    l.pobaruva = Currency::fromUnits(it->saldo220.roundToUnits());
                    l.doleur = it->dolzi120;
                    l.pobeur = it->dolzi220;
                    l.svaluta = b.svaluta;
                    l.edin = edin;
                    out.push_back(std::move(p));
                }
                continue;
            }
        }
        if (skip)
            continue;
        PlannedLine p;
        ledger::PreviewLine& l = p.line;
        l.konto = b.konto;
        l.firma = b.firma;
        l.data = D;
        l.opis = balanceText;
        // The sign picks the side: a saldo of -250 becomes pobaruva 250. A zero saldo leaves both
        // sides at 0 but the line is still made, as devsaldo may not be zero.
        if (b.saldo > Currency())
            l.dolguva = b.saldo;
        else if (b.saldo < Currency())
            l.pobaruva = -b.saldo;
        // The currency balance chooses its side by its own sign, independently of the denar
        // balance.
        if (b.devsaldo > Currency())
            l.doleur = b.devsaldo;
        else if (b.devsaldo < Currency())
            l.pobeur = -b.devsaldo;
        l.svaluta = b.svaluta;
        l.edin = edin;
        out.push_back(std::move(p));
    }
    return out;
}

TransferResult YearTransfer::transfer(const TransferOptions& o)
{
    // Planning walks the previous year at length: a session that may not
    // write is told so before it starts.
    if (const auto why = data::writeRefusal(m_session, writeRule().right(), writeRule().scope()))
        throw TransferError(data::Refused::messageFor(*why));
    // Done outside the transaction, so no lock is held during the long walk. What may change
    // meanwhile, the voucher's existence and its lock, is read again inside.
    const std::vector<PlannedLine> planned = plan(o);

    const data::Session session = openingSession();
    const QString kcgpn = openingKey();
    const QDate D = lineDate();
    data::Connection& conn = m_dm.connection();
    return data::runTransaction(
        conn,
        [&](data::Connection& c) {
            TransferResult r;
            // The posting's lock order: the year row (shared, by the guard),
            // the opening subgroup's series row (the header is made once),
            // the header, read under that row: its lock is the voucher's.
            guard(c, writeRule());
            ledger::JournalLines rules(c, session);
            if (!c.scalar(data::Sql("select idgkniga3 from gkniga3 where knig=? and podgrupa_kn=? limit 1",
                                    {session.knig, Subgroup}))
                     .isValid())
                throw TransferError(QStringLiteral("Поради некоја причина првиот налог НЕ е формиран !!!"));
            data::lockRow(c, ledger::voucherSeries(session.kcgp()));
            // A missing header gives an invalid value, whose toInt() is 0, so it passes the lock
            // test and is then told apart by isValid(). A locked voucher is refused in both modes.
            const QVariant zk = c.scalar(data::Sql("select zk from gkniga2 where kcgpn=? for update", {kcgpn}));
            if (zk.toInt() == 1)
                throw TransferError(QStringLiteral("Налогот е заклучен !"));
            const bool exists = zk.isValid();
            if (o.complete && !exists)
                throw TransferError(QStringLiteral("Не постои првиот налог"));
            if (!o.complete && exists)
                throw TransferError(QStringLiteral("Постои налог 00-0001, потребно е да се избрише "));
            ledger::logActivity(c, m_session, QStringLiteral("Godisen prenos"),
                                QStringLiteral("Finansii Od ") + QString::number(year() - 1));
            if (!exists) {
                // section() takes the text after the first dash of "00-0001", so the header gets
                // number "0001".
                rules.insertHeader(Opening.section(u'-', 1), D);
                r.created = true;
            }

            QSet<QString> present;
            if (o.complete) {
                auto rs = c.query(data::Sql("select konto, firma, opis from gkniga where kcgpn=?", {kcgpn}));
                while (rs.next()) {
                    // Both key forms are stored for each existing line. A planned balance line is
                    // left out when its account and partner occur at all, an invoice line only
                    // when the same opis occurs too, so a missing invoice of a partner already
                    // present is still added.
                    present.insert(lineKey(rs.text(0), rs.value(1).toInt()));
                    present.insert(lineKey(rs.text(0), rs.value(1).toInt(), rs.text(2)));
                }
            }
            std::vector<ledger::PreviewLine> lines;
            for (const PlannedLine& p : planned) {
                const ledger::PreviewLine& l = p.line;
                if (o.complete
                    && present.contains(p.perInvoice ? lineKey(l.konto, l.firma, l.opis) : lineKey(l.konto, l.firma)))
                    continue;
                lines.push_back(l);
            }

            const ledger::VoucherHead head{Opening, Subgroup, kcgpn, session.kn_kgr(), session.kn_fgr(), D};
            const int total = int(lines.size());
            // The header is held exclusively: the voucher's end is read once.
            ledger::JournalLines::VoucherEnd end = rules.voucherEnd(kcgpn);
            // std::max keeps the step at 1 or more, as a roundSize of 0 would never end the loop.
            // With 4500 lines and the default 2000 the rounds are 2000, 2000 and 500.
            for (int from = 0; from < total; from += std::max(roundSize, 1)) {
                const int n = std::min(std::max(roundSize, 1), total - from);
                rules.appendLines(head, std::vector<ledger::PreviewLine>(lines.begin() + from, lines.begin() + from + n),
                                  end);
                if (linesWritten)
                    linesWritten(from + n, total);
            }
            r.lines = total;

            // The totals are computed first as for a denar voucher, because the header's doleur
            // and pobeur read next decide whether it is a currency one; if either is non-zero in
            // whole units, they are computed again with the currency flag.
            rules.updateHeaderTotals(kcgpn, false);
            {
                auto h = c.query(data::Sql("select doleur, pobeur from gkniga2 where kcgpn=?", {kcgpn}));
                while (h.next())
                    r.currency = r.currency || h.amount(0).roundToUnits() != 0 || h.amount(1).roundToUnits() != 0;
            }
            if (r.currency)
                rules.updateHeaderTotals(kcgpn, true);
            // Read from the stored lines, not from `lines`, so a completed voucher is judged with
            // the lines it already had. The coalesce calls turn the NULLs of a voucher without
            // lines into 0.
            auto sums = c.query(data::Sql(
                "select coalesce(sum(dolguva-pobaruva),0), coalesce(max(konto like '4%'),0), coalesce(max(konto like '7%'),0)"
                " from gkniga where kcgpn=?",
                {kcgpn}));
            if (sums.next()) {
                r.difference = sums.amount(0).roundToUnits();
                r.class4 = sums.value(1).toInt() == 1;
                r.class7 = sums.value(2).toInt() == 1;
            }
            return r;
        });
}

// A missing or locked voucher is an ordinary outcome returned to the caller; other refusals of the
// journal come out as TransferError.
DeleteOutcome YearTransfer::removeOpening(bool wholeDocument)
{
    if (!wholeDocument)
        throw TransferError(QStringLiteral("Потребна е дозвола за бришење на цел документ"));
    const QString kcgpn = openingKey();
    return data::runTransaction(m_dm.connection(), [&](data::Connection& c) {
        // The journal's own delete: the header is taken by the guard's read
        // of its lock.
        try {
            if (!ledger::JournalLines(c, openingSession()).removeVoucher(kcgpn))
                return DeleteOutcome::Missing;
        } catch (const ledger::JournalRefused& e) {
            if (e.reason() == ledger::JournalRefused::Reason::VoucherLocked)
                return DeleteOutcome::Locked;
            throw TransferError(e.text());
        }
        // Reached only after a real removal, so the activity log gets no entry for the Missing and
        // Locked outcomes.
        ledger::logActivity(c, m_session, QStringLiteral("Brisenje na prv nalog"),
                            QStringLiteral("Finansii - godisen prenos "));
        return DeleteOutcome::Deleted;
    });
}

// Returns what unlockVoucher() answers, and a refusal by the journal becomes TransferError as in
// the other operations.
bool YearTransfer::unlock()
{
    const QString kcgpn = openingKey();
    return data::runTransaction(m_dm.connection(), [&](data::Connection& c) {
        // The voucher's own lock is what this write clears: the rule names
        // the year alone.
        try {
            return ledger::JournalLines(c, openingSession()).unlockVoucher(kcgpn);
        } catch (const ledger::JournalRefused& e) {
            throw TransferError(e.text());
        }
    });
}

} // namespace kovra::books
