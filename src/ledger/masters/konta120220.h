#pragma once
// The tenant's receivable and payable account pairs (`konta120220`): which
// accounts hold partners' receivables (k120) and payables (k220), whether
// they take part in the denar or the currency overviews, and the archive
// document kind proposed on each side.

#include "data/connection.h"
#include "ledger/session.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kovra::data {
class WriteRule;
}

namespace kovra::ledger {

struct AccountPair {
    int idkonta120220 = 0;
    int knig = 0;
    QString k120;
    QString k220;
    int den = 0;
    int dev = 0;
    QString kod_doks1;
    QString kod_doks2;
};

// The fill rule for one row: empty archive kinds of "12…" receivable and
// "22…" payable accounts by their flags; the currency kind wins.
void fillArchiveKinds(AccountPair& p);

class AccountPairs {
public:
    AccountPairs(data::Connection& conn, const data::Session& session);

    QList<AccountPair> pairs() const;
    // The administrator's list (f00), of the tenant, for every year; the
    // writes below run in the transaction runner after the write guard
    // (data::Refused when it refuses).
    static data::WriteRule writeRule(const data::Session& session);
    // A new row takes the session's tenant.
    void insert(AccountPair& p);
    void update(const AccountPair& p);
    void remove(int idkonta120220);
    // "Пополни кодови за архива" over every row of the tenant; rows changed.
    int fillArchiveKinds();

    // The first row whose k120 (k220) is exactly the account.
    std::optional<AccountPair> receivable(const QString& konto) const;
    std::optional<AccountPair> payable(const QString& konto) const;
    // Accounts of the rows with den = 1 (denar) or dev = 1 (currency), as the
    // open-items engine takes them.
    QStringList receivableAccounts(bool currency) const;
    QStringList payableAccounts(bool currency) const;

private:
    void guarded(const std::function<void(data::Connection&)>& unit);
    void store(const AccountPair& p);
    std::optional<AccountPair> first(const char* column, const QString& konto) const;
    QStringList accountsOf(const char* column, bool currency) const;
    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::ledger
