#pragma once
// Chart of accounts of a chart group (`konta`), its names in other languages
// (`konta_eng`) and the chart operations of the chart window: copies between
// charts, the credit ban on expense accounts, accounts missing from the
// chart, re-coding of an account in the journal, export and import.

#include "data/connection.h"
#include "ledger/session.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kovra::data {
enum class WriteScope;
}

namespace kovra::ledger {

// Kind by the length of the number: "K" class (1), "P" sub-class (2),
// "S" synthetic (3), "A" analytic (more); empty for an empty number.
QString kontoVid(const QString& konto);
// 1 for accounts kept by partner: those whose first two characters (the
// whole number when shorter) occur in "12#22".
int kontoGkKf(const QString& konto);

struct Account {
    int idkonta = 0;          // 0 until stored
    int knig = 0;
    QString grupak;
    QString kn_kgr;
    QString konto;
    QString ckonto;
    QString konto_ime;
    QString konto_vid;
    QString klasa;
    QString podklasa;
    QString sintetika;
    QString zbirno;
    int gk_kf = 0;
    int kzd = 0;
    int kzp = 0;
};

// A change of the number: the key and the partner flag follow at once.
void accountKontoChanged(Account& a);
// Before every save: kind columns by length (left as they are for an empty
// number) and the search text.
void accountBeforePost(Account& a);

struct Translation {
    int idkonta_eng = 0;
    QString konto;
    QString ckonto;
    QString konto_descr;
};

// Outcome of an operation the operator may be refused.
struct ChartResult {
    bool ok = false;
    QString message;      // empty for a silent refusal or success
    qint64 count = 0;     // rows added, changed or moved
};

class ChartOfAccounts {
public:
    ChartOfAccounts(data::Connection& conn, const data::Session& session);

    QString chartKey() const { return m_session.kn_kgr(); }

    // The session's chart in number order; only analytic accounts when asked.
    QList<Account> accounts(bool analyticOnly = false) const;
    std::optional<Account> account(const QString& konto) const;
    // First account whose number begins with the text (the search boxes).
    std::optional<Account> firstStartingWith(const QString& prefix) const;

    // A new account with the session's chart key. Refused silently without
    // the finance right; a new row takes knig, grupak and kn_kgr.
    bool insertAccount(Account& a);
    // Saves a changed row (number, name, flags). Refused silently without
    // the finance right.
    bool updateAccount(Account& a);
    bool removeAccount(int idkonta);
    // The new-account box: appends the number when it is not empty and not
    // in the chart yet.
    bool addNumber(const QString& konto);
    // A flag column of the grid: 1 becomes 0, anything else 1.
    bool toggleFlag(int idkonta, const QString& flag);

    // Accounts of another chart that this chart lacks, with their names;
    // existing accounts are left as they are, so a second copy adds nothing.
    ChartResult copyFromChart(const QString& sourceChartKey);
    // "Земи од претходна група": chart key knig#group+suffix.
    ChartResult copyFromGroup(const QString& group, const QString& suffix);
    // "Земи предефиниран": chart key "999#" + the year's chart group.
    ChartResult copyPredefined(const QString& grupak);

    // Credit ban for expense accounts: rows without a number are deleted,
    // accounts longer than 3 beginning with "4" get kzp = 1.
    ChartResult creditBan();
    // Accounts booked in the session's journal with an amount and a number
    // of at least 2 characters that the chart lacks; added with the name "-".
    ChartResult insertMissingFromJournal();

    // Re-codes the account `source` to `target` in the journal of the
    // session's client: the session year, or every year from 2014 to
    // calendarYear. Refuses locked vouchers and locked years; one
    // transaction with its log row.
    ChartResult recode(const QString& source, const QString& target, bool allYears, int calendarYear);

    // May the tenant's chart group of the session year become `grupak`? The
    // chart key of every client follows it, so the change needs the
    // administrator and the finance right (refused silently without them)
    // and is refused with a message while the year has vouchers on the
    // present group. The same group is always fine.
    ChartResult checkGroupChange(const QString& grupak) const;

    // Deletes every account of the session's chart after `confirm` agreed;
    // a chart that journal lines or vouchers use is refused.
    ChartResult deleteChart(const std::function<bool(const QString&)>& confirm);

    // The chart as shown (all, or analytic only) into a workbook: widths 8,
    // 15, 8; headings in row 3; one account per row from row 4.
    void exportWorkbook(const QString& path, bool analyticOnly = false) const;

    // ---- names in the session language
    QList<Translation> translations() const;
    // Sets the name of the account in the session language, adding the row
    // when it is missing.
    bool setTranslation(const QString& konto, const QString& descr);
    ChartResult deleteTranslations();
    // First sheet from row 2 down to the first empty column A: account in A,
    // name in C. The file is read whole before anything is written, and all
    // rows go in one transaction.
    ChartResult importTranslations(const QString& path);

private:
    // On the session alone, before any work (a silent refusal).
    bool mayWrite() const;
    // Runs `unit` in the transaction runner after the write guard with the
    // chart's rule: the finance right f01, for data that outlives the years
    // (WriteScope::Any) or for the journal of the year. False, the guard's
    // message in `refusal`, when the guard refuses.
    bool guarded(data::WriteScope scope, const std::function<void(data::Connection&)>& unit, QString* refusal = nullptr);
    void storeNew(Account& a);
    void storeTranslation(const QString& konto, const QString& descr);
    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::ledger
