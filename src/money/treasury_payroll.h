#pragma once
// A budget client's payroll paid through the treasury: the orders of the
// current payment list made from the first-generation payroll of the list's
// pay month (contributions and income tax per program and municipality, net
// pay with the allowances, interest on late contributions, deductions and
// union dues), the client's payees of these obligations, the payroll's folio
// number carried into the purposes, and the transfer of the e-PDD return.
// Every transfer saves its orders together: a transfer stopped on the way
// leaves none of its orders in the list.

#include "data/dataset.h"
#include "data/session.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kovra::shell {
class Dm1Clients;
}

namespace kovra::money {

class Dm2Money;

// The current e-PDD return as the tax-forms window holds it: its header
// (folio, povikuva, zabeleska), its payee lines and its tax per municipality
// (opstina, pdd), read fresh. No header when the returns are not open.
struct EpddReturnView {
    const data::Dataset* header = nullptr;
    const data::Dataset* lines = nullptr;
    const data::Dataset* taxByMunicipality = nullptr;
};

// The boxes of "Пренос од плата".
struct PayrollTransferBoxes {
    bool netAndContributions = true;   // "Нето и придонеси"
    bool interest = false;             // "Камати"
    bool deductions = false;           // "Одбитоци"
};

// The texts the program gives the payee codes: 1..5 the contributions, 11..16
// the unions, 21..24 the interest; a municipality code the income tax
// ("Перс. данок " + the code).
QString payeeText(int code, const QString& cl_mesto);

class PayrollTransfers {
public:
    PayrollTransfers(Dm2Money& dm, shell::Dm1Clients& clients, const data::Session& session);

    // What the operator is told and asked, and the payroll window shown when
    // the payroll has no folio number.
    std::function<void(const QString&)> message;
    std::function<bool(const QString&)> confirm;
    std::function<void()> showPayroll;
    // Progress of the net pay orders, every 100 employees; empty at the end.
    std::function<void(const QString&)> status;
    // The workstation's clock: new orders are paid on the 15th of its month.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // "Пренос од плата": the ticked transfers in their order into the
    // current list.
    void fromPayroll(const PayrollTransferBoxes& boxes);
    // "folio": the payroll's folio number over the first characters of every
    // order's purpose.
    void folio();
    // "одб.->фирми": a payee row for every code the list's payroll needs,
    // each with a partner (a new one filled from the contribution reference
    // when the row has none). False (with the message) without a pay month.
    bool ensurePayees();
    // "Пренос од Е-ПДД": an order per payee of the current e-PDD return with
    // a net amount (net and VAT to the payee's account), then one budget
    // order per municipality with its tax, paid on the 15th of this month.
    void fromEpdd();
    // The e-PDD return the transfer reads, and the tax-forms window shown
    // when the return has no folio number.
    std::function<EpddReturnView()> epddReturn;
    std::function<void()> showTaxForms;

private:
    struct Payroll;
    bool payroll(Payroll& p, bool needMonth);
    bool askAgain(const Payroll& p);
    void contributions(const Payroll& p);
    void netPay(const Payroll& p);
    void interest(const Payroll& p);
    void deductions(const Payroll& p);
    void say(const QString& text) const;

    Dm2Money& m_dm;
    shell::Dm1Clients& m_clients;
    data::Session m_session;
};

} // namespace kovra::money
