#pragma once
// The open-items engine: from the journal lines of the session's client and
// year to the open invoices of every partner on the receivable and payable
// accounts of the tenant's account pairs, with remainders of partly paid
// invoices and overpayments, written into DM1's memory tables (MFtemp,
// Misp3). No window: the overview form's controls come in as one settings
// value. Amounts are exact (core::Currency). See docs/ledger.md.

#include "core/currency.h"
#include "core/errors.h"
#include "data/session.h"
#include "ledger/openitems/dm1_openitems.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kovra::ledger {

// A run refused before it started (a date box that holds no date); nothing
// of any output was changed.
class OpenItemsError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

// What the overview form's controls say.
struct OpenItemsSettings {
    bool currencyPart = false;         // "Девизен дел" (else "Денарски дел")
    std::optional<int> partner;        // "Една фирма" (the current partner); none: "Сите фирми"
    bool customers = true;             // "Купувачи": the pairs' receivable accounts
    bool suppliers = true;             // "Добавувачи": the pairs' payable accounts
    bool naturalPersons = false;       // "Физички лица"
    QDate stateDate;                   // "Состојба до"
    QDate invoicesUpTo;                // "Фактури  до" (payables with natural persons)
    QString unit;                      // the ledger window's business unit box
    bool komp = false;                 // compensation proposal output
    bool foldAccounts = false;         // fold 12.. and 22.. accounts (the proposal sets it for its run)
    int dospevanje = 0;                // non-zero: ageing output into Misp3

    // One partner's list (kup120220a): which accounts its statement reads.
    enum class PartnerAccounts { All, Only12And22, Only12 };
    PartnerAccounts partnerAccounts = PartnerAccounts::All;
    // Partner balances (predkalk2): only accounts 12.. and 22.. ("12#,22#"),
    // and ordered by partner first ("Усогласување на салда").
    bool only12And22 = false;
    bool pofirmi = false;
};

// What the year-end transfer asks more of the one-partner list; the
// defaults give the statement of open items as it has always been. The
// client-year read is the session's: the transfer passes a session of the
// year it carries.
struct PartnerWalkOptions {
    bool spread = false;                // overpayments spread over the open items (fl19)
    bool payableCurrencyRest = false;   // a payable invoice stays open on a currency rest too
    bool linksOfBlockOnly = false;      // link balances of the block's currency only, in either part
    std::optional<QString> onlyCurrency;   // keep only the items of this currency
};

// The client's options the engine reads (clients row).
struct OpenItemsOptions {
    bool byLink = false;       // f_otvoreni = 1 and hrono not 1
    bool spread = false;       // fl19
    bool byUnits = false;      // po_edinici
};

class OpenItems {
public:
    OpenItems(Dm1OpenItems& dm, const data::Session& session);

    // The client's options as stored (read at the first run unless set).
    void setOptions(const OpenItemsOptions& o) { m_options = o; }
    const OpenItemsOptions& options();

    // Progress, one text per partner group ("StatusBar1").
    std::function<void(const QString&)> status;

    // Empties MFtemp and opens Qkum12 over the journal.
    void predkalk(const OpenItemsSettings& s);
    // predkalk's checks and statement, read straight into the walk (Qkum12
    // is left closed), then MFtemp (two-sided list or compensation proposal)
    // or, with dospevanje, Misp3. A refused run (OpenItemsError) leaves both
    // tables as they were; a run writes its whole output or none.
    void kup120220(const OpenItemsSettings& s);
    // One partner's open items with denar and currency amounts side by side,
    // one MFtemp row per item (MFtemp is emptied first).
    void kup120220a(const OpenItemsSettings& s, const PartnerWalkOptions& walk = {});
    // Empties MFtemp and opens Qkum15, the partner balances per account and
    // currency.
    void predkalk2(const OpenItemsSettings& s);

    // The accounts of the pairs a run takes, in the pairs' order.
    QStringList pairAccounts(const OpenItemsSettings& s);

private:
    struct Line;
    struct Item;
    struct WalkLine;
    struct WalkRows;
    // The rows of an opened statement; d and p the chosen part's amounts.
    std::vector<Line> readLines(const data::Query& q, bool currencyPart) const;
    // The statement of all partners read straight from the server into
    // compact lines, with each line's partner key.
    void streamLines(data::ResultSet& rs, bool currencyPart, WalkRows& rows) const;
    void checkDates(const OpenItemsSettings& s) const;
    // predkalk's checks and resets, and its statement (the partner items of
    // the pairs' `accounts`, by unit when `byUnit`).
    QStringList beginRun(const OpenItemsSettings& s, QStringList& accounts, bool& byUnit);
    void setAccountParams(data::Query& q, const QStringList& accounts);
    // The run's values: client-year, partner range, state date, unit, accounts.
    std::vector<std::pair<QString, QVariant>> runValues(const OpenItemsSettings& s, const QStringList& accounts,
                                                        bool byUnit) const;
    void bindRun(data::Query& q, const OpenItemsSettings& s, const QStringList& accounts, bool byUnit);
    void linkBalances(const QStringList& accounts, int firma, const QDate& d2);

    Dm1OpenItems& m_dm;
    data::Session m_session;
    std::optional<OpenItemsOptions> m_options;
};

} // namespace kovra::ledger
