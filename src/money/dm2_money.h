#pragma once
// Money's part of the second data module: the payment lists that the
// treasury window and the payment plan share. The client's payer accounts
// (tris_podsm), the lists of the client and year (tris_trans1, cached) with
// the current list's orders (tris_trans2, cached), the payees of payroll
// obligations (tris_prid), the expense and revenue accounts the orders pick
// from and the payee search. The rules of the orders (keys, value date,
// bank code, program code, the partner fill, totals, guards and the points
// where cached changes are saved) run as the datasets' events, so every
// window that edits these rows gets them.

#include "core/currency.h"
#include "money/bankfiles.h"
#include "money/treasury_format.h"
#include "data/datamodule.h"
#include "data/guard.h"
#include "data/query.h"

#include <QDate>

#include <functional>
#include <optional>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
} // namespace kovra::shell
namespace kovra::ledger {
class Dm1Ledger;
}
namespace kovra::payroll {
class Dm2Payroll;
}

namespace kovra::money {

// The treasury's accounts the rules fill in.
inline const QString TreasuryBudgetAccount = QStringLiteral("100000000063095");
inline const QString TreasuryFzmAccount = QStringLiteral("100000000066005");
// The recipient names the order presets write.
inline const QString TreasuryFzmName = QStringLiteral("Budzet na FZOM - Trezorska smetka");
inline const QString TreasuryBudgetName = QStringLiteral("Budzet na RM - Trezorska smetka");

// The next working day after a list's date: Friday + 3, Saturday + 2, else + 1.
QDate valueDate(const QDate& data);

// A payroll month of the pay-month list.
struct PayMonth {
    QString godmes, kroz, obvrska, vrska;
};

// The employee who draws cash (the client's authorised person number 1).
struct Cashier {
    QString mbroj;
    QString name;   // ime + " " + prezime as stored
};

class Dm2Money {
public:
    Dm2Money(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
             payroll::Dm2Payroll& payroll);
    Dm2Money(const Dm2Money&) = delete;
    Dm2Money& operator=(const Dm2Money&) = delete;

    data::Query Qtris_podsm;    // the client's payer accounts
    data::DataSource DQtris_podsm{&Qtris_podsm};
    data::Query Qtris_trans1;   // payment lists of the client and year, by broj; cached
    data::DataSource DQtris_trans1{&Qtris_trans1};
    data::Query Qtris_trans2;   // orders of the current list; cached
    data::DataSource DQtris_trans2{&Qtris_trans2};
    data::Query Qtris_prd;      // payees of payroll obligations
    data::DataSource DQtris_prd{&Qtris_prd};
    data::Query Qtris_rk;       // expense accounts (class 4, six characters)
    data::DataSource DQtris_rk{&Qtris_rk};
    data::Query Qtris_pk;       // revenue accounts (class 7, six characters)
    data::DataSource DQtris_pk{&Qtris_pk};
    data::Query Qtris_spec;     // the short order sheet of a list (openOrderSheet)
    data::DataSource DQtris_spec{&Qtris_spec};
    data::Query Qnajfirrab;     // payee search: partners with an account, active employees
    data::DataSource DQnajfirrab{&Qnajfirrab};

    // The operator's right the writes name: the treasury's (f09) while the
    // treasury window edits, the ledger's (f01) in the payment plan.
    void useRight(const data::Right& right) { m_right = right; }

    // The client keeps its orders in the health fund's system (cl_tristrz "FZM").
    bool fzm() const;
    // The payer's treasury account: FZM or the budget's.
    QString treasuryAccount() const;

    // Opens the payer accounts, the lists (on the last one) and its orders.
    void openLists();
    // Saves the pending changes of the lists, then of the orders.
    void Tris_snimi();
    // Totals of the current list: the positive amounts summed and counted
    // into vkupno and stavki; the orders' position kept.
    void Qtris_trans2total();
    // "Бриши листа !!!": every order of the current list deleted and the
    // list's totals set to 0, in one transaction; the orders read again.
    void deleteListOrders();
    // The client's own bank accounts (cl_smetka1..3) as payer accounts,
    // each added once; the payer accounts then stand on the first row.
    void ensurePayerAccounts();
    // The payer account rule (vidismetka): an empty treasury account of the
    // current payer account is filled and posted.
    void vidismetka();

    // An order of `obrazec` appended to the current list with way of payment
    // "2" (the payer account rule first when `payerRule`); left in insert
    // for the caller to fill and post. False when the rules refused it.
    bool addOrder(const QString& obrazec, bool payerRule = true);
    // The order-form buttons other tools press as well, with their presets:
    // "60"; "62" ("92" for an FZM client); "70" ("76" for an FZM client) to
    // the budget's treasury account with the client's tax number.
    enum class OrderForm { F60, F62, F70 };
    bool addFormOrder(OrderForm form);

    // The orders one tool or transfer adds are saved together. While a batch
    // is open no post saves the orders on its own and the list's totals
    // wait; commit() works out the totals and writes the list and its orders
    // in one transaction. A batch ended without commit() (a refusal, an
    // error) takes every change made in it back out of the list.
    class OrderBatch {
    public:
        explicit OrderBatch(Dm2Money& dm);
        ~OrderBatch();
        OrderBatch(const OrderBatch&) = delete;
        OrderBatch& operator=(const OrderBatch&) = delete;
        void commit();

    private:
        Dm2Money& m_dm;
        bool m_open = true;
    };

    // A new list numbered after the last one (1 for the first of the year),
    // dated `today`, with `cikl`, and saved at once. The payment plan's
    // lists have cycle 1; the treasury's count the lists of the day.
    struct NewList {
        int cikl = 1;
        QString godmes;
        bool copySignatory = false;   // ovl and bezdata from the last list
    };
    void newList(const QDate& today, const NewList& what);
    // The cycle of a new list dated `day`: the cycle of the last list (by
    // number) of that day + 1, else 1.
    int nextCycle(const QDate& day);
    // The pay month a new treasury list belongs to: godmes + kroz of the
    // latest active payroll of this or the previous year (empty without one).
    QString latestPayMonth();
    // The client's active payrolls of this and the previous year, by
    // godmes, obvrska, kroz.
    QList<PayMonth> payMonths();
    // The authorised person number 1 as an employee (rabmesto = sifra).
    std::optional<Cashier> cashier();

    // Writes the current list as the treasury's file at `path`: built whole
    // first (a refusal, TreasuryFileError, writes and removes nothing), then
    // saved, then the list's orders under 1 removed and the rest saved.
    TreasuryFile writeTreasuryFile(const QString& path, const QString& sign, const QString& system);

    // The current list as the bank files read it: the payer account of the
    // current sub-account row, the list's date, the lines in order of entry;
    // `cl_edb` the client's tax number as stored.
    BankRun bankRun(const QString& cl_edb);
    // "Креирај ПП30 налог за банка": the files of the payer's bank built whole
    // first (a refusal, BankFileError, writes and stores nothing); then the
    // bank's template filled, the ways of payment the bank changes stored
    // and saved, and the text files saved into the temp folder. Returns the
    // paths written.
    QStringList writeBankFiles(const QString& cl_edb, const QString& templatePath);

    data::Connection& connection() const { return m_conn; }

    // The short order sheet of the current list: orders of the
    // collective pay forms 62 and 92 above 0 grouped by form, group text,
    // account, program and bank with their count `nn` and sum, then every
    // other order above 0 on a row of its own (count 1, its purpose as the
    // text), each part in the order of entry.
    void openOrderSheet();

    // Payee search over the words of `key` (already a search key): every
    // word in zbirno, partners of the group with an account and active
    // employees of the client. True when something was found.
    bool najfirrab(const QString& key);

    // Puts a partner's data into the current order in edit; the order keeps
    // its edit state (the caller posts). Only for a partner above 0 on an
    // order of form "60".
    void partnerRule(int firma);

    // The status bar of the material-records window (the payroll part's hook).
    void status(const QString& text);

private:
    void setUpPayers();
    void setUpLists();
    void setUpOrders();
    void setUpLookups();
    data::WriteRule rule(data::WriteScope scope) const;
    std::optional<data::Refusal> refusal() const;
    // The lines' guard: backup silent, cycle 0 silent (`checkCycle`), a
    // locked year or view-only session with the status text.
    void guard(data::Dataset& ds, bool checkCycle);
    void applyLists();
    void applyOrders();
    void ordersAfterPost();

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    payroll::Dm2Payroll& m_payroll;
    data::Right m_right{"f09"};
    int m_posts = 0;
    bool m_batch = false;
    QString m_deletedList;
    bool m_inTotals = false;
};

} // namespace kovra::money
