#pragma once
// Bank statements read from the banks' files: the statement tables in memory
// (headers, lines, the open items of the current line) and the statement
// scheme's datasets (rules, the client's bank accounts, treasury postings,
// official accounts, payment codes).

#include "data/guard.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/session.h"

#include <QSet>

#include <functional>
#include <optional>

namespace kovra::money {

class StatementTables {
public:
    StatementTables();
    StatementTables(const StatementTables&) = delete;
    StatementTables& operator=(const StatementTables&) = delete;

    // Headers, by izvod: smetka, data, izvod, prethodna, dolguva, pobaruva,
    // sostojba, nalog, knizen.
    data::MemTable Mizvod1;
    // Lines, by data and red; izvod is the number of the header the line was
    // read under. crni is calculated: 1 when smetka2 is an official account.
    data::MemTable Mizvod2;
    // Open items of the current line, by red.
    data::MemTable Mraspored;

    // The official accounts the crni flag is taken from, trimmed.
    void setOfficialAccounts(const QSet<QString>& accounts);
    bool isOfficialAccount(const QString& account) const;

    // An import starts from empty tables.
    void emptyAll();

private:
    QSet<QString> m_official;
};

// The rule every write of the statement scheme and the official accounts
// passes (data/guard.h): the statements' right (f10, f00 or f01), no year.
data::WriteRule statementWriteRule(const data::Session& s);
// Why the session may not write scheme rows or official accounts, on the
// session alone (for a change before it starts). None when it may.
std::optional<data::Refusal> schemeWriteRefusal(const data::Session& s);

// The statement scheme of the session's tenant and client. Its rows and the
// official accounts are inserted, edited and deleted only when
// schemeWriteRefusal allows it (a refused change is dropped silently before
// it starts), and written under statementWriteRule.
class StatementScheme {
public:
    // The session is asked for when rows are made, when the datasets open,
    // before every change and for every write: the session the rows are
    // typed in, with the operator's rights (the session hub's).
    StatementScheme(data::Connection& conn, std::function<data::Session()> session);
    StatementScheme(const StatementScheme&) = delete;
    StatementScheme& operator=(const StatementScheme&) = delete;

    data::Query Qak2;          // rules: ak2 IZV "*", by vidkn, mag2
    data::Query Qakban;        // the client's bank accounts: ak2 IZV "+" of the client, by mag2
    data::Query Qakt;          // treasury postings: ak2 TRZ "T", by konto
    data::Query Qcrnismetki;   // official accounts of the tenant, by smetka
    data::Query Qbanki_sifri;  // payment codes, read only, by sifra

    // Closes and opens the five datasets on the session.
    void reopen();
    void close();
    // The official accounts of the open Qcrnismetki, trimmed.
    QSet<QString> officialAccounts() const;

private:
    std::function<data::Session()> m_session;
};

} // namespace kovra::money
