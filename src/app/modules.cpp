#include "app/modules.h"

#include "app/datamodules.h"
#include "books/archive_module.h"
#include "books/module.h"
#include "goods/cards/cards_module.h"
#include "goods/f_vi.h"
#include "goods/finance/finance_module.h"
#include "goods/module.h"
#include "goods/registers/registers.h"
#include "goods/registers/registers_module.h"
#include "hr_assets/module.h"
#include "production/module.h"
#include "ledger/module.h"
#include "money/f_plakjanje.h"
#include "money/f_tris.h"
#include "money/module.h"
#include "money/periphery_module.h"
#include "money/treasury_payroll.h"
#include "money/obligations_module.h"
#include "payroll/module.h"
#include "payroll/f_plati.h"
#include "payrollreports/f_dogdelo.h"
#include "payrollreports/f_pddgi.h"
#include "payrollreports/module.h"
#include "retail/module.h"
#include "sales/f_vi_offers.h"
#include "sales/module.h"
#include "shell/module.h"
#include "shell/notes_module.h"
#include "statutory/dm6_statutory.h"
#include "statutory/f_obrazci.h"
#include "statutory/module.h"
#include "stockreports/module.h"

namespace kovra::app {

std::vector<std::shared_ptr<shell::Module>> programModules(TDM1& dm)
{
    return {
        std::make_shared<shell::ShellModule>(dm.shell, dm.clients),
        std::make_shared<ledger::LedgerModule>(dm.shell, dm.clients, dm.ledger, dm.journal, dm.schemes,
                                               dm.reports, dm.analytic),
        std::make_shared<goods::GoodsModule>(dm.shell, dm.clients, dm.ledger, dm.goods, dm.items, dm.matfin,
                                              dm.schemes),
        std::make_shared<goods::OtherFinanceModule>(dm.shell, dm.clients, dm.ledger, dm.goods, dm.findok, dm.openitems,
                                                    dm.goodsfinance),
        std::make_shared<goods::GoodsRegistersModule>(dm.goodsregisters, dm.clients,
                                                      []() -> goods::Dm3Tariffs& { return DM3->tariffs; }),
        std::make_shared<sales::SalesModule>(dm.shell, dm.clients, dm.ledger, dm.goods, dm.items, dm.sales,
                                             &dm.goodsreports),
        // The offers tab before the retail tab, which connects its sale at the till.
        std::make_shared<sales::OffersModule>(dm.offers, dm.sales, dm.goods, dm.items, dm.shell, dm.ledger,
                                              &dm.goodsreports),
        // DM6 is made at its place among the windows, before the tab is installed.
        std::make_shared<retail::RetailModule>(dm.shell, dm.clients, dm.ledger, dm.goods, dm.items, dm.sales,
                                               dm.retail, []() -> retail::Dm6Retail& { return DM6->retail; },
                                               dm.goodsreports),
        // DM2 is made at its place among the windows, before the employee window.
        std::make_shared<payroll::PayrollModule>(dm.shell, dm.ledger, []() -> payroll::Dm2Payroll& { return DM2->payroll; },
                                                 []() -> payroll::Dm2LaterPayroll& { return DM2->later; },
                                                 [] {
                                                     goods::f_edin->show();
                                                     goods::f_edin->raise();
                                                 },
                                                 [](const QString& text) {
                                                     if (goods::f_vi)
                                                         goods::f_vi->StatusBar1->showMessage(text);
                                                 }),
        // The annual return per employee, opened by the payroll window's
        // "ПДД-ГИ". Its kind "02" shows the payments window's "Превземи Регрес", which
        // takes the kind's allowances.
        std::make_shared<payrollreports::PayrollReportsModule>(
            dm.ledger, []() -> payrollreports::Dm2PayrollReports& { return DM2->reports; },
            [] {
                using payrollreports::f_pddgi;
                money::f_plakjanje->allowanceLines = [] {
                    QList<money::AllowanceLine> lines;
                    for (const payrollreports::Tf_pddgi::PaidAllowance& a : f_pddgi->allowanceLines())
                        lines << money::AllowanceLine{a.neto, a.imeprez, a.srab};
                    return lines;
                };
                f_pddgi->allowanceKindShown = [](bool shown) { money::f_plakjanje->Button5->setVisible(shown); };
                // The payroll window's "ПДД-ГИ".
                payroll::f_plati->onAnnualReturn = [] { payrollreports::openAnnualReturn(); };
                // "Пренеси во ТРИС" of the service contracts: the treasury's open list.
                payrollreports::f_dogdelo->treasury = []() -> money::Dm2Money& { return DM2->money; };
                payrollreports::f_dogdelo->showTreasury = [] {
                    money::f_tris->showNormal();
                    money::f_tris->raise();
                };
            }),
        // DM3 is made at its place among the windows, before the money windows.
        std::make_shared<money::MoneyModule>(
            dm.shell, dm.ledger, dm.schemes, []() -> money::Dm3Money& { return DM3->money; },
            money::PaymentListParts{&dm.clients, &dm.openitems, []() -> money::Dm2Money& { return DM2->money; },
                                    []() -> payroll::Dm2Payroll& { return DM2->payroll; },
                                    []() -> money::EpddReturnView {
                                        statutory::Dm6Statutory& e = DM6->statutory;
                                        if (!e.Qepdd1.isActive())
                                            return {};
                                        e.openTaxByMunicipality();
                                        return {&e.Qepdd1, &e.Qepdd2, &e.Qepdd_opst};
                                    },
                                    [] {
                                        statutory::f_obrazci->showNormal();
                                        statutory::f_obrazci->show();
                                        statutory::f_obrazci->raise();
                                    }}),
        // DM6 is made at its place among the windows, before the income and expense book.
        std::make_shared<books::BooksModule>(
            dm.shell, dm.clients, dm.journal, dm.goods, dm.books,
            books::IncomeBookParts{&dm.ledger, &dm.goodsregisters, []() -> books::Dm6Books& { return DM6->books; },
                                  &dm.goodsinvoices, &dm.findok,
                                  books::OverviewParts{&dm.ledger, &dm.reports,
                                                       []() -> money::Dm4Rates& { return DM4->money; },
                                                       []() -> money::Dm2Money& { return DM2->money; },
                                                       {}, &dm.goodsreports, &dm.analytic}}),
        std::make_shared<books::ArchiveModule>(dm.shell, dm.clients, dm.ledger, dm.journal, dm.goods,
                                               []() -> books::Dm2Archive& { return DM2->archive; },
                                               []() -> payroll::Dm2Payroll& { return DM2->payroll; }),
        // DM6 is made at its place among the windows, before the card form.
        std::make_shared<goods::CardsModule>(dm.shell, dm.clients, []() -> goods::Dm6Cards& { return DM6->cards; }),
        // DM7 is made at its place among the windows, before the notes window.
        std::make_shared<shell::NotesModule>(dm.shell, []() -> shell::Dm7Notes& { return DM7->notes; }),
        // DM4 and DM6 are made at their places among the windows, before the
        // rate chart and the fee calculator.
        std::make_shared<money::MoneyPeripheryModule>(dm.shell, dm.clients, dm.ledger, dm.openitems,
                                                      []() -> money::Dm4Rates& { return DM4->money; },
                                                      []() -> money::Dm6Money& { return DM6->money; }),
        // The recurring obligations, after the outgoing tab they open from.
        std::make_shared<money::ObligationsModule>(dm.shell, dm.sales, dm.goods, dm.findok),
        // The stock reviews read the sales (minimum stock) and books (the
        // client's letterhead) parts.
        std::make_shared<stockreports::StockReportsModule>(
            dm.shell, dm.goods, dm.goodsreports, dm.stockreports, dm.items,
            stockreports::AnalysisParts{&dm.goodsinvoices, &dm.ledger,
                                        []() -> stockreports::Dm3StockReports& { return DM3->stockreports; },
                                        []() -> books::Dm6Books& { return DM6->books; }, &dm.sales},
            stockreports::MaintenanceParts{&dm.sales, &dm.clients}),
        // DM3 is made at its place among the windows, before the annual-accounts window.
        // DM5 and DM7 are made at their places among the windows, the tax-office
        // forms window between them.
        std::make_shared<statutory::StatutoryModule>(dm.shell, dm.clients, dm.schemes, dm.goodsreports,
                                                     []() -> statutory::Dm3Statutory& { return DM3->statutory; },
                                                     []() -> statutory::Dm5Statutory& { return DM5->statutory; },
                                                     []() -> statutory::Dm7Statutory& { return DM7->statutory; },
                                                     statutory::EpddSources{
                                                         []() -> statutory::Dm6Statutory& { return DM6->statutory; },
                                                         []() -> data::Query& { return DM2->payroll.Qplata1; },
                                                         []() -> data::Query& { return DM2->payroll.Qplata12; },
                                                         []() -> data::DataSource& { return DM2->money.DQtris_podsm; },
                                                         []() -> data::Query& { return DM2->payroll.Qregres2; }},
                                                     statutory::InterestSources{&dm.ledger, &dm.openitems},
                                                     []() -> payroll::Dm7Payroll& { return DM7->payroll; }),
        // DM3 is made at its place among the windows, before the first
        // activation; DM7 at its place, before the safety window.
        std::make_shared<hr_assets::HrAssetsModule>(dm.shell, dm.schemes, []() -> hr_assets::Dm3Assets& { return DM3->assets; },
                                                   []() -> hr_assets::Dm2Hr& { return DM2->hr; }, dm.ledger,
                                                   []() -> hr_assets::Dm7Safety& { return DM7->safety; }),
        // DM3 and DM6 are made at their places among the windows, before the production windows.
        std::make_shared<production::ProductionModule>(
            dm.shell, dm.clients, dm.goods, dm.sales, dm.items, dm.ledger, dm.production,
            []() -> production::Dm3Production& { return DM3->production; },
            []() -> books::Dm6Books& { return DM6->books; }, &dm.offers, &dm.retail, &dm.stockreports),
    };
}

} // namespace kovra::app
