/*
 * Proposes compensations between a partner's receivables and payables, posts them as journal lines
 * and lists those already posted. compensationProposal lets the open-items engine fill QMFtemp1,
 * and postCompensations reads that table again, groups its rows by partner and rewrites the open
 * voucher with the resulting lines. The proposal therefore has to run first, and its rows must
 * still be in the table when posting starts. postedCompensations stands apart and only runs a
 * query over a period.
 */
#include "books/compensation.h"

#include "books/dm1_books.h"
#include "data/fields.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/journal/lineops.h"
#include "ledger/openitems/dm1_openitems.h"

#include <vector>

namespace kovra::books {

using core::Currency;
using data::F;

int compensationProposal(ledger::Dm1OpenItems& dm, const data::Session& session, const PageChoices& c,
                         const std::function<void(const QString&)>& status)
{
    ledger::OpenItemsSettings s = engineSettings(c, true, false, false);
    s.foldAccounts = true;
    runEngine(dm, session, s, status);
    // Stays open after the return, so the caller can show the proposed rows it has just counted.
    dm.QMFtemp1.open();
    return dm.QMFtemp1.recordCount();
}

QString compensationMessage(CompensationPosting result)
{
    switch (result) {
    case CompensationPosting::Posted: return {};
    case CompensationPosting::NoPermission: return QStringLiteral("Потребна е дозвола за манипулации на цел документ");
    case CompensationPosting::NoProposal: return QStringLiteral("Изработете ги компензациите");
    case CompensationPosting::Refused: return QStringLiteral("Налогот не може да се менува");
    }
    return {};
}

namespace {

// One side of one compensation row.
struct Side {
    QString konto;
    QString document;
    QString mark;
    Currency amount;
    QString currency;
};

struct PartnerRows {
    int firma = 0;
    std::vector<Side> receivable, payable;
};

std::vector<PartnerRows> readRows(data::Dataset& rows)
{
    std::vector<PartnerRows> partners;
    // Groups neighbouring rows by partner in one pass. One row can yield a receivable, a payable
    // or both, and both then share the row's currency.
    for (rows.first(); !rows.eof(); rows.next()) {
        const int firma = F(rows, "firma")->asInteger();
        if (partners.empty() || partners.back().firma != firma)
            partners.push_back(PartnerRows{firma, {}, {}});
        const QString currency = F(rows, "svaluta")->asString();
        const Currency r = F(rows, "saldo120")->asCurrency();
        const Currency p = F(rows, "saldo220")->asCurrency();
        // A side read as a whole number of 0 books nothing.
        if (r.roundToUnits() != 0)
            partners.back().receivable.push_back(Side{F(rows, "kkonto1")->asString(), F(rows, "faktura120")->asString(),
                                                      F(rows, "del1")->asString(), r, currency});
        if (p.roundToUnits() != 0)
            partners.back().payable.push_back(Side{F(rows, "kkonto2")->asString(), F(rows, "faktura220")->asString(),
                                                   F(rows, "del2")->asString(), p, currency});
    }
    return partners;
}

// `credit` is true for a receivable and false for a payable, so each line reduces the item it
// refers to through `vvrska`.
ledger::NewLine compensationLine(int firma, const Side& s, const QDate& date, bool credit, bool currencyPart)
{
    ledger::NewLine n;
    n.values = {{QStringLiteral("konto"), s.konto},
                {QStringLiteral("firma"), firma},
                {QStringLiteral("data"), date},
                {QStringLiteral("dval"), 0},
                {QStringLiteral("opis"), QStringLiteral("Компензација")},
                {QStringLiteral("vvrska"), s.document},
                {QStringLiteral("zabeleska"), s.mark}};
    // With the currency part, the amount goes unrounded into `pobeur` or `doleur` under the row's
    // own currency. Otherwise it is booked in whole units: 1500.70 becomes 1501 in `pobaruva` or
    // `dolguva`.
    if (currencyPart) {
        n.values.append({QStringLiteral("svaluta"), s.currency});
        n.values.append({credit ? QStringLiteral("pobeur") : QStringLiteral("doleur"), QVariant::fromValue(s.amount)});
    } else {
        n.values.append({QStringLiteral("svaluta"), QStringLiteral("EUR")});
        n.values.append({credit ? QStringLiteral("pobaruva") : QStringLiteral("dolguva"),
                         QVariant::fromValue(Currency::fromUnits(s.amount.roundToUnits()))});
    }
    return n;
}

} // namespace

CompensationPosting postCompensations(ledger::Dm1Journal& journal, ledger::Dm1OpenItems& dm, const QDate& date,
                                      bool proposalRows)
{
    // Tested before the proposal table is touched, so a refusal leaves the caller's open rows as
    // they were.
    if (!journal.wholeDocument())
        return CompensationPosting::NoPermission;
    // Closed and opened again to read the rows as they are now, from the first one on.
    dm.QMFtemp1.close();
    dm.QMFtemp1.open();
    // Only a proposal's rows carry the statement's account headings.
    const bool proposal = proposalRows && !dm.QMFtemp1.isEmpty() && !F(dm.QMFtemp1, "konto120")->asString().isEmpty();
    // Only the first row is examined: an empty table, an empty `konto120` there or a caller that
    // passes false for `proposalRows` all end here.
    if (!proposal) {
        dm.QMFtemp1.close();
        return CompensationPosting::NoProposal;
    }
    const std::vector<PartnerRows> partners = readRows(dm.QMFtemp1);
    dm.QMFtemp1.close();

    ledger::LineChanges changes;
    for (const PartnerRows& p : partners) {
        // A partner's receivables are all credited before the payables are debited, so the voucher
        // shows the lines partner by partner.
        for (const Side& s : p.receivable)
            changes.added.push_back(compensationLine(p.firma, s, date, true, dm.currencyPart));
        for (const Side& s : p.payable)
            changes.added.push_back(compensationLine(p.firma, s, date, false, dm.currencyPart));
    }
    ledger::LineOperations ops(journal);
    if (!ops.rewrite([&] { return changes; }, false))
        return CompensationPosting::Refused;
    // Reached only after the lines were accepted. The journal may have no view, in which case the
    // progress text is dropped.
    journal.repairHeaderTotals([&journal](const QString& text) {
        if (journal.view)
            journal.view->statusText(text);
    });
    return CompensationPosting::Posted;
}

// Leaves Qfin_komp open on the rows of the period, so the caller can display what was counted.
int postedCompensations(Dm1Books& books, const data::Session& session, const QDate& from, const QDate& to)
{
    data::Query& q = books.Qfin_komp;
    q.close();
    q.setParam(QStringLiteral("kcg"), session.kcg());
    q.setParam(QStringLiteral("d1"), from);
    q.setParam(QStringLiteral("d2"), to);
    q.open();
    return q.recordCount();
}

} // namespace kovra::books
