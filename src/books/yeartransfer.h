#pragma once
// The year-end transfer of the ledger: the previous year's balances become
// the opening voucher "00-0001" of the session year. Receivables and
// payables of partners go per open invoice (the one-partner open-items
// walk), everything else as one balance line per account, partner, currency
// (and unit). No window: the transfer form reports what these return.

#include "core/currency.h"
#include "core/errors.h"
#include "data/guard.h"
#include "data/session.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kovra::books {

class Dm1Books;

// A refused or stopped operation; text() is the operator's message and
// nothing was written.
class TransferError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

struct BalanceRow {
    QString konto;
    int firma = 0;
    QString svaluta;
    core::Currency dolguva, pobaruva, saldo, devsaldo;
    QString edin;
};

struct TransferOptions {
    bool onlyBalances = false;   // "Само салда, без отворени ставки"
    bool complete = false;       // "Дополни го незавршениот пренос"
    bool without4and7 = true;    // "Без 4 и 7"
    bool byUnits = false;        // "По деловни единици"
};

struct TestResult {
    bool openingExists = false;
    qint64 difference = 0;   // whole denars
    bool class4 = false;
    bool class7 = false;
};

struct TransferResult {
    bool created = false;    // the header was made by this transfer
    int lines = 0;           // lines written
    qint64 difference = 0;   // of every line of the voucher, whole denars
    bool class4 = false;
    bool class7 = false;
    bool currency = false;   // the voucher is marked a currency voucher
};

enum class DeleteOutcome { Missing, Locked, Deleted };

class YearTransfer {
public:
    static const QString Opening;   // "00-0001"
    static const QString Subgroup;  // "00"

    // `session`: the operator's session of the year the voucher is made in.
    YearTransfer(Dm1Books& dm, const data::Session& session);

    int year() const { return m_session.godina; }
    QDate lineDate() const { return m_from ? m_from->date : QDate(year(), 1, 1); }
    QDate cutOff() const { return m_from ? m_from->date : QDate(year() - 1, 12, 31); }
    // The client-year carried: tenant#client#(Y - 1), or the bankruptcy
    // source's year.
    QString sourceKcg() const { return m_from ? m_from->kcg : m_session.kcgOf(year() - 1); }

    // The bankruptcy transfer: the balances of client `sourceClient` of the
    // session year up to `date` become the session client's "00-0001",
    // header and lines dated `date` (balance lines only, no units).
    void fromClient(int sourceClient, const QDate& date);
    // Why `sourceText` and `date` cannot be a bankruptcy source: a number
    // naming another client of the tenant active in the session year, and a
    // real date; empty when they can.
    static QString sourceRefusal(data::Connection& conn, const data::Session& session, const QString& sourceText,
                                 const QDate& date);
    QString openingKey() const;

    // The balances as Qknanfir groups them now, read one account at a time
    // (status is told each account).
    std::vector<BalanceRow> balances();

    // "Тест": whether the opening voucher exists (not asked with `complete`),
    // else the sum of the whole-denar balances and the classes 4 and 7.
    TestResult test(bool complete);

    // "Изврши го преносот", in one transaction: nothing of a failed run
    // stays (with `complete` the voucher stays as it was).
    TransferResult transfer(const TransferOptions& options);

    // "Избриши го првиот налог": header and lines in one transaction, only
    // with the whole-document permission and never of a locked voucher.
    DeleteOutcome removeOpening(bool wholeDocument);

    // "Отклучи го налогот": true when the voucher was locked and is no more.
    bool unlock();

    // Progress of the reading and the planning, before any write: the
    // account whose balances are read, then the account and partner of the
    // balance row being carried, with the steps done of all. It may throw
    // to stop the run.
    std::function<void(const QString& text, int done, int total)> status;
    // Lines per INSERT round; progress is told between rounds.
    int roundSize = 2000;
    // Called after each round of lines written, inside the transaction.
    std::function<void(int written, int total)> linesWritten;

private:
    struct PlannedLine;
    std::vector<PlannedLine> plan(const TransferOptions& options);
    data::Session openingSession() const;
    data::WriteRule writeRule() const;
    void guard(data::Connection& c, const data::WriteRule& rule) const;

    struct Source {
        QString kcg;
        QDate date;
    };

    Dm1Books& m_dm;
    data::Session m_session;
    std::optional<Source> m_from;
};

} // namespace kovra::books
