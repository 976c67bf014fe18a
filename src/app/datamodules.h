#pragma once
// The program's data modules. Each holds the parts that subsystems declare
// beside their code, as members built in order, each given the earlier parts
// it reads: DM1->shell.Qcomp, DM1->ledger.Qfirmi, DM1->journal.Qgkniga.

#include "books/dm1_books.h"
#include "books/dm2_archive.h"
#include "books/dm6_books.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "ledger/reports/analytic.h"
#include "goods/dm1_goods.h"
#include "goods/finance/dm1_goods_finance.h"
#include "goods/reports/dm1_goods_invoices.h"
#include "goods/reports/dm1_goods_reports.h"
#include "goods/items/dm1_items.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/registers/dm1_registers.h"
#include "goods/registers/dm3_tariffs.h"
#include "goods/cards/dm6_cards.h"
#include "hr_assets/dm2_hr.h"
#include "hr_assets/dm3_assets.h"
#include "hr_assets/safety.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/dm1_ledger.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/posting/dm1_schemes.h"
#include "ledger/journal/findok.h"
#include "ledger/reports/trialbalance.h"
#include "money/dm2_money.h"
#include "money/dm3_money.h"
#include "money/dm4_rates.h"
#include "money/dm6_money.h"
#include "payroll/dm2_later.h"
#include "payroll/dm2_payroll.h"
#include "payroll/dm7_payroll.h"
#include "payrollreports/dm2_payrollreports.h"
#include "production/dm1_production.h"
#include "production/dm3_production.h"
#include "production/dm6_textile.h"
#include "retail/dm1_retail.h"
#include "retail/dm6_retail.h"
#include "sales/dm1_offers.h"
#include "sales/dm1_sales.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/dm7shell.h"
#include "shell/notes.h"
#include "statutory/dm3_statutory.h"
#include "statutory/dm5_statutory.h"
#include "statutory/dm6_statutory.h"
#include "statutory/dm7_statutory.h"
#include "stockreports/dm1_stockreports.h"
#include "stockreports/dm3_stockreports.h"

namespace kovra::app {

// DM1: the main data module. The shell's session record and client lists
// come first; the ledger's parts read them. The goods part comes before the
// posting schemes, which work on its warehouses and allowed kinds; the
// sales part puts the issue rules on the goods part's outgoing chain, the
// offers part keeps the offers-and-orders chain; the retail part reads both.
class TDM1 : public data::DataModule {
    Q_OBJECT
public:
    TDM1();
    ~TDM1() override;

    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    ledger::Dm1Journal journal{data::Connection::main(), shell, clients, ledger};
    goods::Dm1Goods goods{data::Connection::main(), shell, clients, ledger};
    goods::Dm1Items items{data::Connection::main(), shell, clients, ledger, goods};
    sales::Dm1Sales sales{data::Connection::main(), shell, clients, ledger, goods};
    sales::Dm1Offers offers{data::Connection::main(), shell, goods};
    retail::Dm1Retail retail{data::Connection::main(), shell, clients, ledger, goods, sales};
    ledger::Dm1Schemes schemes{shell, goods.warehouseLists()};
    ledger::Dm1Findok findok{shell};
    ledger::Dm1Reports reports{data::Connection::main()};
    ledger::Dm1Analytic analytic{data::Connection::main(), reports};
    ledger::Dm1OpenItems openitems{data::Connection::main()};
    books::Dm1Books books{data::Connection::main(), openitems, shell};
    goods::Dm1MatFin matfin{data::Connection::main(), shell, openitems};
    goods::Dm1GoodsRegisters goodsregisters{data::Connection::main(), shell};
    goods::Dm1GoodsInvoices goodsinvoices{data::Connection::main(), shell};
    goods::Dm1GoodsReports goodsreports{data::Connection::main(), shell, openitems};
    goods::Dm1GoodsFinance goodsfinance{data::Connection::main(), shell, findok, openitems, goods, goodsreports};
    production::Dm1Production production{data::Connection::main(), shell};   // bills of materials, kinds, units
    stockreports::Dm1StockReports stockreports{data::Connection::main(), shell, goods, goodsreports};   // stock reviews
};

// DM2: payroll and the payment lists. Its parts read DM1's session record and
// current client.
class TDM2 : public data::DataModule {
    Q_OBJECT
public:
    TDM2(shell::Dm1Shell& shell, shell::Dm1Clients& clients);

    payroll::Dm2Payroll payroll;
    books::Dm2Archive archive;
    money::Dm2Money money;   // payment lists; reads DM1's current partner
    payroll::Dm2LaterPayroll later;   // the later payroll; reads payroll's years, employees and flags
    hr_assets::Dm2Hr hr;              // the HR records; follows payroll's employees
    payrollreports::Dm2PayrollReports reports;   // the annual return per employee; reads payroll's sums
};

// DM3: the cash book, currencies and the own rate list; the customs tariffs;
// the annual accounts; the fixed-asset register; production's work orders and code tables.
class TDM3 : public data::DataModule {
    Q_OBJECT
public:
    explicit TDM3(shell::Dm1Shell& shell);

    money::Dm3Money money;
    goods::Dm3Tariffs tariffs;
    statutory::Dm3Statutory statutory;   // the annual accounts
    hr_assets::Dm3Assets assets;         // the fixed-asset register
    production::Dm3Production production;   // work orders and production's code tables
    stockreports::Dm3StockReports stockreports;   // the top list's partner items
};

// DM4: the exchange-rate chart's rates (transport joins it later).
class TDM4 : public data::DataModule {
    Q_OBJECT
public:
    TDM4();

    money::Dm4Rates money;
};

// DM5: the VAT return. Its part reads DM1's session record and moves DM1's
// item query.
class TDM5 : public data::DataModule {
    Q_OBJECT
public:
    TDM5(shell::Dm1Shell& shell, data::Query& parts);

    statutory::Dm5Statutory statutory;
};

// DM6: retail, the books, the loyalty cards, the advance income-tax
// calculations and the textile data of the work orders. Its parts read DM1's
// session record; the textile part follows DM3's current work order.
class TDM6 : public data::DataModule {
    Q_OBJECT
public:
    TDM6(shell::Dm1Shell& shell, production::Dm3Production& production);

    goods::Dm6Cards cards;   // before retail, which reads the card lookups
    retail::Dm6Retail retail;
    books::Dm6Books books;
    money::Dm6Money money;   // the accounting-fee calculator
    statutory::Dm6Statutory statutory;   // the advance income-tax calculations
    production::Dm6Textile textile;      // the work orders' textile header and designs, a plan's orders
};

// DM7: the activity log, as the session record stands; the interest-list
// kinds of the tax-office forms; the safety-at-work register, which follows
// DM1's current partner; the payroll's flat rows for the analysis exports.
class TDM7 : public data::DataModule {
    Q_OBJECT
public:
    explicit TDM7(shell::Dm1Shell& session);

    shell::Dm7Shell shell;
    shell::Dm7Notes notes;   // the office's periodic activities per client
    statutory::Dm7Statutory statutory;   // the interest-list kinds
    hr_assets::Dm7Safety safety;         // safety at work of the partner firms
    payroll::Dm7Payroll payroll;         // payroll rows and employees for the analysis exports
};

extern TDM1* DM1;
extern TDM2* DM2;
extern TDM3* DM3;
extern TDM4* DM4;
extern TDM5* DM5;
extern TDM6* DM6;
extern TDM7* DM7;

} // namespace kovra::app
