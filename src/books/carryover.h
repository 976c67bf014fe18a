#pragma once
// Balances kept outside the general ledger carried into the session year:
// each partner's direct claims and obligations of the previous year (the
// goods financial documents and the deferred retail bills) become financial
// documents `fin` / `fi2n` dated 1 January through the ledger's financial
// documents (Dm1Findok); the previous year's cash-book balance per currency,
// partner and cost kind becomes January's "Пренесено салдо" lines through
// the cash book's one write path (money::CashBook). Each run is one
// transaction. No window: the transfer form reports what these return.

#include "core/currency.h"
#include "data/session.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace kovra::ledger {
class Dm1Findok;
}

namespace kovra::books {

class Dm1Books;

struct PartnerBalance {
    int firma = 0;
    QString name;
    qint64 sum = 0;   // claims less obligations, whole denars
};

struct CashBalance {
    QString dev;
    int firma = 0;
    QString vid_tros;
    core::Currency saldo;
};

class CarryOver {
public:
    static const QString ClaimsKind;        // "fin": family 0 (blwh 0)
    static const QString CashClaimsKind;    // "fi2n": family 1
    static const QString CarriedText;       // "Пренесено салдо"
    // Partners whose balance is this close to 0 (whole denars) are not carried.
    static constexpr qint64 Threshold = 50;

    // `session`: the year written (Y).
    CarryOver(Dm1Books& dm, const data::Session& session);

    QDate openingDate() const { return QDate(m_session.godina, 1, 1); }
    QString sourceKcg() const { return m_session.kcgOf(m_session.godina - 1); }

    // ---- claims and obligations
    // Per partner of family `blwh` (Qfinpreg): Σ (claim − obligation), each
    // amount in whole denars; the deferred retail bills count in family 0.
    std::vector<PartnerBalance> partnerBalances(int blwh);
    // Documents of either kind dated 1 January exist (the test refuses).
    bool claimsCarried();
    // Both families as documents dated 1 January, one per partner beyond
    // the threshold, in one transaction; refused (nothing written) when
    // claimsCarried(). How many documents were written.
    int carryClaims(ledger::Dm1Findok& findok);
    // The documents of both kinds dated 1 January deleted, in one
    // transaction; how many.
    int removeClaims(ledger::Dm1Findok& findok);

    // ---- cash book
    // The previous year's balances per currency, partner and cost kind
    // (lines without a partner as partner 0), not zero.
    std::vector<CashBalance> cashBalances();
    // January already holds carried lines dated 1 January.
    bool cashCarried();
    // The January lines of every currency's book, in one transaction; the
    // books' month sheets made first. How many lines.
    int carryCash();

    // Progress: the partner or currency being written.
    std::function<void(const QString&)> status;
    // Called inside the claims transaction after each document.
    std::function<void(int written)> documentWritten;

private:
    void chooseKind(ledger::Dm1Findok& findok, const QString& kind);

    Dm1Books& m_dm;
    data::Session m_session;
};

} // namespace kovra::books
