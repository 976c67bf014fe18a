#pragma once
// The journal's part of the main data module DM1: voucher subgroups
// (Qgkniga3), voucher headers (Qgkniga2) and their lines (Qgkniga), and the
// rules every writer of the journal passes through: defaults, guards,
// header totals, dates forced into the business year, currency conversion,
// open-item links, archive numbers, batching of cached changes and the
// history of visited vouchers.

#include "core/currency.h"
#include "data/connection.h"
#include "data/memtable.h"
#include "data/query.h"
#include "ledger/dm1_ledger.h"
#include "ledger/journal/journallines.h"
#include "ledger/session.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <array>
#include <functional>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
}

namespace kovra::ledger {

// What the journal rules show in the ledger window. Without a window the
// texts are only kept (lastStatus) and the rest does nothing.
class JournalView {
public:
    virtual ~JournalView() = default;
    virtual void statusText(const QString& text) = 0;
    // The header dataset opened or moved: number box, currency part.
    virtual void headerShown() = 0;
    // f_devizi of the header changed.
    virtual void devizi_vidlivost() = 0;
    virtual void postavi_bckfor() = 0;
    // An earlier invoice with the same link was found (Qotv2 has rows).
    virtual void showEarlierInvoice() = 0;
    // The lines dataset moved to another line.
    virtual void lineScrolled() = 0;
    // The income-type code of the line changed.
    virtual void cozpChanged(const QString& code) = 0;
};

class Dm1Journal {
public:
    // The session record, operator and client lists of the shell's parts;
    // the voucher groups and subgroups are the client part's datasets,
    // which the activation fills, with the journal's rules added.
    Dm1Journal(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients, Dm1Ledger& ledger);
    virtual ~Dm1Journal();
    Dm1Journal(const Dm1Journal&) = delete;
    Dm1Journal& operator=(const Dm1Journal&) = delete;

    // ---- datasets
    data::MemTable& Mkngr;         // voucher groups 0..9 of the tenant
    data::DataSource DMkngr{&Mkngr};
    data::Query& Qgkniga3;         // subgroups of the current group
    data::DataSource DQgkniga3{&Qgkniga3};
    data::Query Qkolkunalozi;      // vouchers per subgroup in the client-year
    data::Query Qgkniga2;          // headers of the current subgroup
    data::DataSource DQgkniga2{&Qgkniga2};
    data::Query Qgkniga;           // lines of the current header
    data::DataSource DQgkniga{&Qgkniga};
    data::Query Qgkniga22;         // one header by key
    data::Query Qmaxgkred;
    data::Query Qgktest;           // vouchers whose lines do not balance
    data::DataSource DQgktest{&Qgktest};
    data::Query Qgktest2;          // headers whose totals differ from their lines
    data::DataSource DQgktest2{&Qgktest2};
    data::Query Qgktest3;          // line sums of one voucher
    data::Query Qfirlook;          // partner names of the partner group
    data::Query Qotv2;             // earlier invoices with the same link
    data::DataSource DQotv2{&Qotv2};
    data::Query Qnajopis;          // lines found by description
    data::DataSource DQnajopis{&Qnajopis};
    data::Query Qnajiznos;         // lines found by amount
    data::DataSource DQnajiznos{&Qnajiznos};
    data::Query Qizvsal;           // balance of a bank account
    data::Query Qknfirgod;         // a supplier's lines on a payable account
    data::Query Qgknaf;            // lines of one invoice in its voucher
    data::MemTable Mnalozi;        // visited vouchers
    data::DataSource DMnalozi{&Mnalozi};

    // ---- state
    enum Counter { PostHeaders = 0, PostLines = 1 };
    std::array<int, 2> mpo{};
    bool flagkontiraj = false;
    bool flagprengg = false;
    bool doz1 = false;
    int maxred = 0;
    bool moze_scroll_nalog = true;

    QDateTime prendata;
    QString prenopis;
    QString prensvaluta;
    int prenmes = 0;
    core::Currency prenkurs;
    QString prenzabeleska;
    QString prenedin;
    int prenfirma = 0;
    QString prencfirma;
    qint64 prenpobaruva = 0;
    QString prenkonto;

    JournalView* view = nullptr;
    QString lastStatus;
    // The workstation's clock (tests set another).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    // ---- public methods
    void Qgkniga_total();
    bool DaliGkniga();
    QDate encodedate2(int year, int month, int day) const;
    void postavi_fin_levodesno();
    void postavi_vvrska();
    void postavi_vo_arhiva();
    void gkniga_postavi_kurs();

    // Fills Mkngr with groups 0..9 and opens the journal datasets on the
    // session record (client activation).
    void openJournal();
    // Apply, then commit, the pending changes of a cached dataset.
    static void applyCommit(data::Query& q);
    // While paused, moves between vouchers are not recorded in the history
    // (the arrows record the voucher they reach once, at the end).
    void pauseHistory() { ++m_historyPause; }
    void resumeHistory() { --m_historyPause; }
    // Apply, then commit, the pending line changes through the journal's
    // write rule (JournalLines::writeRule: the finance right, the year and
    // the voucher read with shared locks) and the accounts of the lines with
    // amounts; a lock set meanwhile (or a right taken away) drops them, an
    // account deleted meanwhile keeps them waiting, and either throws
    // JournalRefused with its message. The kept line sums stay good (an
    // apply changes no amount).
    void applyLines();
    // While a batch is open, posted and deleted lines stay in the cache
    // until the operation that opened it applies them all at once
    // (ledger/journal/lineops.h: all or nothing).
    void beginBatch() { ++m_batch; }
    void endBatch() { --m_batch; }
    bool inBatch() const { return m_batch > 0; }
    // Resets the post counters (at login).
    void resetCounters() { mpo = {}; }

    // Deletes the current header with all its lines in one transaction after
    // the header guards; the list is read again. False when refused.
    bool deleteVoucher();
    // Re-reads the headers and positions on `nalog` (false when missing).
    bool locateVoucher(const QString& nalog);
    // The number proposal of "Нов налог": the next number of the session
    // subgroup, or the last one when it is empty (then `lastEmpty`).
    int nextVoucherNumber(bool* lastEmpty);
    // Opens voucher `nnalog` of the session subgroup, creating it when
    // missing. `proposed` marks a number taken as "max + 1": when another
    // workstation took it meanwhile the next free one is used. Returns the
    // voucher's nnalog, or empty when refused.
    QString openOrCreateVoucher(const QString& nnalog, bool proposed);

    // Header repair: when the header totals and the line sums differ in
    // whole units, the line sums go into the header; returns the number of
    // repairs made (0, 1 or 2).
    int repairHeaderTotals(const std::function<void(const QString&)>& message);

    // ---- session record
    QString comp(const char* field) const;
    int compInt(const char* field) const;
    int godina() const { return compInt("godina"); }
    // The session record as it stands, with the operator's rights as the
    // activation took them: the keys of the writes the operator starts now.
    data::Session ledgerSession() const;
    // The session the journal's datasets were opened in (the shell's last
    // activation): pending lines and headers are written under it, also
    // while a switch has moved the session record on.
    data::Session writeSession() const;

    // ---- what the guards read
    bool liveServer() const;
    bool yearLocked() const;          // Qaktivni.zk or view-only session
    bool hasRight(const char* column) const;
    int clientOption(const char* column) const;
    // A column of the current client as text (name, address, account).
    QString clientText(const char* column) const;
    bool wholeDocument() const;

    // The line rules for this session (ledger/journal/journallines.h).
    JournalLines lineRules() const;
    // The lines dataset holds a new line typed with neither an account nor
    // an amount: a post drops it (JournalLines::isBlank). The empty lines a
    // line operation puts between others (a batch) are kept for filling in.
    bool newLineBlank() const;

    data::Connection& connection() const { return m_conn; }
    shell::Dm1Shell& shellPart() const { return m_shell; }
    Dm1Ledger& ledgerPart() const { return m_ledger; }

protected:
    void status(const QString& text);

private:
    void setUpSubgroups();
    void setUpHeaders();
    void setUpLines();
    void setUpLists();

    // Guards; abort silently (after the status text where the rules give one).
    bool headerChangeAllowed(bool forDelete);
    void guardHeaderChange(data::Dataset& ds, bool forDelete);
    void guardLineChange(data::Dataset& ds);
    void afterLinePost(data::Dataset& ds);
    void newLine(data::Dataset& ds);
    void beforeLinePost(data::Dataset& ds);
    void convertCurrency(const char* from, const char* to);
    void amountChanged(data::Field& f);
    // A line rule's refusal: the message, and the operation given up.
    void refuse(data::Dataset& ds, const JournalRefused& e);
    // As the lines (or the headers, `headers`) close or the headers follow
    // another session record (a switch of client, year or subgroup): the
    // pending lines through applyLines, then the headers; what the rules
    // refuse cannot wait in a closed dataset and is dropped, the operator
    // told why.
    void applyBeforeClose(bool headers);
    // The voucher the lines dataset holds (its parameter), which its pending
    // lines belong to.
    QString linesVoucher();

    int maxVoucherNumber();
    // The highest stored line number of the open voucher (Qmaxgkred); the
    // value read is kept for the new lines of one apply batch.
    int storedMaxRed();

    // The voucher's line sums, kept as lines are posted and deleted, so that
    // the header totals need not add up every line after each post.
    using Amounts = std::array<core::Currency, 4>;
    struct LineSums {
        Amounts sums{};
        void add(const Amounts& amounts, int sign);
    };
    Amounts lineAmounts(bool stored) const;
    void recountLineSums();
    bool lineSumsCurrent() const;

    LineSums m_sums;
    quint64 m_sumsVersion = 0;          // Qgkniga.dataVersion() the sums describe; 0: none
    bool m_sumsFollowPost = false;      // set between before and after post/delete
    bool m_sumsFollowAppend = false;    // set between before insert and the new record
    Amounts m_sumsOld{};                // the amounts the posted or deleted line had
    QSet<QString> m_pendingAccounts;    // chart keys of the cached lines with amounts
    QString m_redVoucher;               // voucher of m_redStored
    int m_redStored = 0;
    bool m_redKnown = false;

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    Dm1Ledger& m_ledger;
    int m_historyPause = 0;
    int m_batch = 0;
};

} // namespace kovra::ledger
