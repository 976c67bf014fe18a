#pragma once
// Bank statements into the journal: the preview of a period's statements
// (a bank line per statement, a line per statement line, the treasury's
// additional lines, payments split over the partners' open items), its
// posting into one voucher, the vouchers the statements lie in, and the
// removal of a statement from its voucher. Everything goes through the
// ledger's posting service.

#include "core/currency.h"
#include "data/connection.h"
#include "data/session.h"
#include "ledger/journal/paymentsplit.h"
#include "ledger/journal/posting.h"
#include "money/statements.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace kovra::money {

struct StatementHead {
    QString smetka;
    QDate data;
    int izvod = 0;
    core::Currency dolguva;    // received
    core::Currency pobaruva;   // paid out
    QString nalog;             // the voucher it lies in, empty when not posted
};

struct StatementEntry {
    QString smetka;
    int izvod = 0;
    int red = 0;
    QDate data;
    QString konto;
    int firma = 0;
    QString cel_doznaka;
    QString povikuvanje;
    QString zadolz;
    core::Currency dolguva;    // paid out
    core::Currency pobaruva;   // received
};

// The headers and lines of the statement tables, every line (the tables'
// filter is left as it was).
struct StatementSet {
    std::vector<StatementHead> heads;
    std::vector<StatementEntry> lines;
    static StatementSet of(StatementTables& tables);
};

struct PostingChoices {
    QDate od;
    QDate doo;
    bool cel = false;         // the purpose into the note
    bool povik = false;       // the references into the note
    bool openItems = false;   // payments split over the partners' open items
    bool treasury = false;    // the bank caption is "Трезор"
};

// A statement whose lines do not add up to its header.
class StatementUnbalanced : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

class StatementPosting {
public:
    StatementPosting(data::Connection& conn, const data::Session& session);

    // kcg + "#izv#" + account + "#" + number.
    QString statementKey(const QString& smetka, int izvod) const;

    // The client's bank-account row of the account (ak2 IZV "+"): its
    // ledger account ("1000" without a row) and voucher subgroup ("10"
    // without a row or with none given).
    QString bankAccountOf(const QString& smetka) const;
    QString subgroupOf(const QString& smetka) const;

    // "последен" / "следен": the last voucher of the account's subgroup, or
    // the number after it ("-0001" for the first); empty when the
    // subgroup is not one of the tenant's.
    QString lastVoucher(const QString& smetka) const;
    QString nextVoucher(const QString& smetka) const;

    // The lines of every unposted statement dated within the period, in
    // the order of the statement numbers. A statement whose lines differ
    // from its header's totals throws StatementUnbalanced naming it and the
    // difference. Lines with no amount are left out.
    ledger::Preview preview(const StatementSet& set, const PostingChoices& choices);
    // The keys of the statements the last preview covers.
    const QStringList& previewKeys() const { return m_keys; }

    // The preview into voucher `nalog` (created, dated the period's end,
    // when missing), one transaction. Throws StatementUnbalanced or
    // ledger::PostingError; nothing is written then.
    ledger::PostingResult post(const QString& nalog, const StatementSet& set, const PostingChoices& choices);

    // The voucher each statement lies in (its first line's), by key.
    QHash<QString, QString> vouchersOf(const std::vector<StatementHead>& heads) const;

    // The statement out of its voucher (ledger::PostingService::removeDocument).
    QString remove(const QString& smetka, int izvod);

    // The open items of a partner on an account (the ledger's Qotvoreni),
    // in due-date order.
    std::vector<ledger::OpenLink> openItems(const QString& konto, int firma) const;

private:
    void splitOverOpenItems(ledger::Preview& out, size_t from);
    // konto and grnal of the account's bank-account row, empty without one.
    QStringList bankRow(const QString& smetka) const;
    // The account's subgroup and its highest voucher number, when the
    // subgroup is one of the tenant's.
    std::optional<std::pair<QString, QString>> lastOfSubgroup(const QString& smetka) const;

    data::Connection& m_conn;
    data::Session m_session;
    QStringList m_keys;
    // Open items the preview has taken so far, per account and partner.
    QHash<QString, std::vector<ledger::OpenLink>> m_items;
    QHash<QString, int> m_pairKinds;   // account -> 1 receivable, 2 payable, 0 neither
};

} // namespace kovra::money
