#pragma once
// The bookkeeper's review of imported statements: the name searches of a
// payer's name, and the writes to the statement scheme and the official
// accounts that the review makes ("Шеми", "пополни", "Стави во Службени
// сметки"). Every write runs in a transaction that passes the statements'
// rule first (statementWriteRule: the rights f10, f00 or f01, a live
// session); a refusal is data::Refused and nothing is written.

#include "data/connection.h"
#include "data/query.h"
#include "data/session.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace kovra::money {

class StatementReview {
public:
    StatementReview(data::Connection& conn, const data::Session& session);

    // The texts the name search tries for a payer's name, in order: the
    // whole name without its legal-form word, its first word, its first two
    // words (a name without a blank is tried whole twice; one of two words
    // whole for the last). Empty when nothing is left.
    static QStringList nameSearches(const QString& opis1);

    // "пополни": the treasury rows of 425790 and 723219 where missing.
    int fillTreasury();
    // "Шеми", treasury: a row for every account of `konta` beginning with 4
    // (2200/1981) or 7 (1220/2981) that has none.
    int addTreasuryRows(const QStringList& konta);
    // "Шеми", the client's bank accounts: the six account fields (cl_smetka1..3,
    // cl_dep1..3) that begin with a digit 1 to 9 and have no row, as
    // rows at positions 0..5 on 1000..1005 in subgroup 10.
    int registerBankAccounts(const QStringList& clientAccounts);
    // "Шеми", another bank: a rule per payment code that has none; codes
    // 843 and 840 with the line's `zadolz`. Lines as (sifra, zadolz).
    int addCodeRules(const std::vector<std::pair<QString, QString>>& lines);
    // "Додели ги сметките на фирмите": each line's counter account into its
    // partner's first empty account field (fir_smetka1, fir_smetka2,
    // fir_dep1, fir_dep2) unless one holds it already, through the partner
    // register (its rights; a refused save stops there). Ordinary partners
    // take official accounts too; employee partners are looked at only when
    // a line of a partner above 50000 has an ordinary account, and take
    // only ordinary ones. Returns the partners changed.
    struct CounterAccount {
        int firma = 0;
        QString smetka2;
        bool official = false;
    };
    int assignAccounts(const std::vector<CounterAccount>& lines);

    // Qnajopis: up to 20 ledger lines of the client-year with a partner on a
    // 12… (receiving) or 22… (paying) account whose description holds
    // `reference`, trimmed (closed when it is empty); their voucher, account,
    // partner and its name, date, description and amounts.
    void openReferences(data::Query& Qnajopis, const QString& reference, bool receiving) const;
    // The partner of the only such ledger line; 0 when there is none or more
    // than one.
    int referencePartner(const QString& reference, bool receiving) const;

    // "Стави во Службени сметки": the account among the tenant's official
    // accounts; false when it was there already.
    bool addOfficialAccount(const QString& smetka);

private:
    bool insertTreasuryRow(data::Connection& c, const QString& konto);

    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::money
