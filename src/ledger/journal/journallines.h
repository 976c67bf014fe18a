#pragma once
// The rules of a journal line (`gkniga`), in one place that every writer of
// the journal goes through: the line entry's dataset events, the voucher
// windows and the posting service. Nothing here shows a window; a refused
// line throws JournalRefused with the operator's message.
//
// Every write of the journal passes the write guard (data/guard.h) with the
// journal's rule (writeRule: the finance right f01, the business year, the
// voucher). Locks and the accounts a line names are read from the server at
// write time, inside the transaction that writes (lockForWrite,
// lockAccounts), never from rows read earlier.

#include "core/currency.h"
#include "core/errors.h"
#include "data/connection.h"
#include "data/session.h"
#include "data/sql.h"
#include "ledger/journal/vouchernumbers.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <vector>

namespace kovra::data {
class Refused;
class WriteRule;
}

namespace kovra::ledger {

struct PreviewLine;

// Amounts of journal lines a writer added or removed.
struct LineTotals {
    core::Currency dolguva;
    core::Currency pobaruva;
    core::Currency doleur;
    core::Currency pobeur;
    bool currency = false;   // a line with a currency amount among them
};

// The voucher a batch of lines goes into, as its locked header row holds it.
struct VoucherHead {
    QString nalog;
    QString podgrupa_kn;
    QString kcgpn;
    QString kn_kgr;
    QString kn_fgr;
    QDate data_kn;
};

// A date moved into `year` keeping month and day (29-02 becomes 28-02 in a
// year that is not a leap year); an invalid date gives 1 January.
QDate dateInYear(const QDate& date, int year);

// Currency to whole denars: the product of rate and amount (both at four
// decimals), rounded half away from zero; negative amounts mirror positive ones.
core::Currency toDenars(core::Currency kurs, core::Currency amount);

// The open-item link a description gives: its key form without the invoice
// words ("Фактура 123" gives "123").
QString linkFromDescription(const QString& opis);

class JournalRefused : public core::KovraError {
public:
    enum class Reason { NoAccount, UnknownAccount, NoDate, VoucherLocked, YearLocked, NotAllowed };
    JournalRefused(Reason reason, const QString& message) : core::KovraError(message), m_reason(reason) {}
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

class JournalLines {
public:
    JournalLines(data::Connection& conn, const data::Session& session);
    // The client's open-items option when the caller has it at hand
    // (otherwise read once from the client's row).
    void setKeepsOpenItems(bool on) { m_openItems = on; }

    // The link rule for a line: a client that keeps open items links a
    // receivable debit or a payable credit by its description; a client that
    // keeps none has no links. Empty optional: the line keeps its link.
    std::optional<QString> linkFor(const QString& konto, core::Currency debitSide, core::Currency creditSide,
                                   const QString& opis);

    // An amount needs an account ("Немате конто"); whole units count, as
    // the operator sees them.
    static void requireAccount(const QString& konto, core::Currency amount);
    // Every stored line is dated ("Ставката нема датум: пополнете „Дата“",
    // NoDate).
    static void requireDate(const QDate& data);
    // A line with neither an account nor an amount says nothing: it is
    // dropped, never stored.
    static bool isBlank(const QString& konto, std::initializer_list<core::Currency> amounts);
    // The accounts of `chartKeys` (kn_kgr#konto) as the chart holds them now,
    // a plain read: JournalRefused (UnknownAccount, "Непостоечко конто") for
    // one that is not in the chart. Typed lines are checked so as they are
    // posted; the write checks them again under lock (lockAccounts).
    void checkAccounts(const QSet<QString>& chartKeys);

    // The rule of a write into voucher `kcgpn` (none: the year alone) of
    // `session`: the finance right f01 and the business year, the voucher
    // shared with the other writers of its lines, or taken (`exclusive`) by
    // a writer that then changes its header.
    static data::WriteRule writeRule(const data::Session& session, const QString& kcgpn = {}, bool exclusive = false);
    // The guard's refusal as the journal's (NotAllowed: no right, a backup
    // server).
    static JournalRefused refusedBy(const data::Refused& e);

    // Inside the transaction that writes: the write guard with the rule of
    // voucher `kcgpn` (the year and the voucher read with shared locking
    // reads), then the accounts of `chartKeys` (lockAccounts). Throws
    // JournalRefused when the session may not write, the year or voucher is
    // locked or an account is missing (deleted by another workstation).
    void lockForWrite(const QString& kcgpn, const QSet<QString>& chartKeys = {});
    // The client-year row alone, read with a shared lock to the end of the
    // transaction (the write guard without a voucher). Writers of the
    // year's vouchers go on side by side; the workstation that locks the
    // year waits for them. JournalRefused when the year is locked.
    void lockYear();
    // Inside the transaction that writes: the chart rows of `chartKeys`
    // (kn_kgr#konto) read with a shared lock, so an account is not deleted
    // until the lines that name it are stored. JournalRefused
    // (UnknownAccount, "Непостоечко конто") for one that is not in the chart.
    void lockAccounts(const QSet<QString>& chartKeys);
    // The same as a condition that a writing statement reads (and so
    // share-locks) itself: every account of `chartKeys` is in the chart.
    static data::Sql accountsCondition(const QSet<QString>& chartKeys);

    // The next archive number (nextArchiveNumber) of document kind `kind`
    // for the session's client and year, registered with the document's date, description and
    // partner and the time it was received; numbered under a lock, retried when another workstation took
    // the same number.
    int takeArchiveNumber(const QString& kind, const QDateTime& received, const QDate& data, const QString& opis,
                          int firma);
    // Adds the register row of number `number` of kind `kind` again when the
    // register has none (under the sequence's lock); true when it added one.
    bool registerArchiveNumber(const QString& kind, int number, const QDateTime& received, const QDate& data,
                               const QString& opis, int firma);

    // Appends `lines` after every line the voucher keeps (numbered in steps
    // of ten), each through the rules: an amount needs an account, an empty
    // link follows the link rule, keys, dates moved into the year, the archive
    // kind of a line with an archive number. In INSERT batches, inside the
    // caller's transaction, under the voucher's header lock; returns the
    // amounts written.
    LineTotals appendLines(const VoucherHead& head, const std::vector<PreviewLine>& lines);
    // Where a voucher's next line goes: its highest line number and how many
    // lines it keeps.
    struct VoucherEnd {
        int maxRed = 0;
        int count = 0;
    };
    VoucherEnd voucherEnd(const QString& kcgpn);
    // The same for a caller that holds the voucher's header exclusively and
    // appends in rounds: `end` is read once before them (voucherEnd) and
    // moved past each round's lines, so no round counts the voucher again.
    LineTotals appendLines(const VoucherHead& head, const std::vector<PreviewLine>& lines, VoucherEnd& end);
    // The lines of documents `keys` in voucher `nalog`, removed before they
    // are posted again; returns the amounts removed.
    LineTotals removeDocumentLines(const QString& nalog, const QList<QVariant>& keys);
    // The header totals from all its lines; `currency` marks it a currency voucher.
    void updateHeaderTotals(const QString& kcgpn, bool currency);
    // The header totals moved by the lines one writer added and removed, so
    // that writers of other lines of the voucher keep theirs; the caller
    // holds the header's row lock. Added currency lines mark it a currency
    // voucher.
    void changeHeaderTotals(const QString& kcgpn, const LineTotals& added, const LineTotals& removed);

    // Inside the transaction that writes: voucher `kcgpn` with all its
    // lines, under the write guard with the header taken (JournalRefused for
    // a locked year or voucher, or no right). False when there is no such
    // voucher.
    bool removeVoucher(const QString& kcgpn);
    // Inside the transaction that writes: the lock of voucher `kcgpn` taken
    // off (the year's rule: a locked voucher can always be unlocked). False
    // when it was not locked.
    bool unlockVoucher(const QString& kcgpn);

    // Creates voucher header `nnalog` of the session's subgroup, dated
    // `dataKn` moved into the year. The caller holds the subgroup's series
    // lock row (voucherSeries), so no other workstation makes the header
    // meanwhile.
    void insertHeader(const QString& nnalog, const QDate& dataKn);

    // "Нов налог": opens voucher `nnalog` of the session's subgroup, creating
    // it (dated `dataKn`) when missing, in the transaction runner, under the
    // subgroup's series lock row. A number `proposed` as max + 1 that another
    // workstation took meanwhile moves on to the next one (the subgroup's
    // highest number + 1, so a deleted last voucher's number is taken
    // again); a typed number made elsewhere meanwhile is opened. A locked
    // year, or a locked voucher of that number, refuses (JournalRefused).
    // Returns the voucher's nnalog.
    QString openOrCreateVoucher(const QString& nnalog, bool proposed, const QDate& dataKn);

    // The archive document kind the account pairs propose for a line.
    QString archiveKind(const QString& konto, core::Currency debit, core::Currency credit);

    const data::Session& session() const { return m_session; }

private:
    void loadPairs();
    bool keepsOpenItems();
    void readAccounts(const QSet<QString>& chartKeys, bool lock);

    data::Connection& m_conn;
    data::Session m_session;
    std::optional<bool> m_openItems;
    bool m_pairsLoaded = false;
    QHash<QString, QString> m_receivable;   // account -> archive kind on the debit side
    QHash<QString, QString> m_payable;      // account -> archive kind on the credit side
};

// The archive register's one numbering: the highest number + 1 (1 when
// none) among the entries of the client and year, over every kind when the
// client counts all kinds in one sequence (clients.farhmax = 1), else over
// the entries of `kind`. Inside a transaction the sequence's lock row
// ("arhiva:" + knig#client#year, + ":" + kind per kind) is held to its end:
// call it in the transaction that inserts the entry. Outside one it only
// tells what the next number would be now.
int nextArchiveNumber(data::Connection& c, int knig, int client, int godina, const QString& kind);
// The lock row of that sequence: "arhiva:" + knig#client#year, + ":" + kind
// when the client numbers each kind apart (an empty kind: the client-year's
// row, which every kind's row follows in the lock order).
QString archiveSeries(data::Connection& c, int knig, int client, int godina, const QString& kind);

} // namespace kovra::ledger
