/*
 * Connects the tax windows to the rest of the program. Form creators are registered first; once
 * the windows exist, install places the tab pages on the sheets of f_obrazci and fills in the
 * callbacks through which windows and pages reach the ledger, the payroll, the document store and
 * the main window. Most callbacks look up their data when called, so they follow the current
 * state. They hold this module, the pages or the main window by pointer or reference, so those
 * must live as long as the callbacks can run.
 */
#include "statutory/module.h"

#include "shell/clients.h"

#include "books/archive_module.h"
#include "books/f_kupdob.h"
#include "books/partneroverviews.h"
#include "statutory/annual.h"
#include "statutory/ddv04goods.h"
#include "ledger/posting/dm1_schemes.h"
#include "ledger/window/finansii.h"
#include "ledger/masters/f_konta.h"
#include "shell/glaven0.h"
#include "statutory/dm3_statutory.h"
#include "statutory/dm5_statutory.h"
#include "statutory/dm7_statutory.h"
#include "statutory/mdbprint.h"
#include "statutory/f_obrazci.h"
#include "statutory/f_pwbi.h"
#include "statutory/f_xml.h"
#include "statutory/dm6_statutory.h"
#include "statutory/epddpage.h"
#include "statutory/profittaxxml.h"
#include "statutory/f_epdd_kn.h"
#include "statutory/interestpage.h"
#include "statutory/requestspage.h"
#include "statutory/bipage.h"
#include "data/fields.h"
#include "ui/layout.h"

#include <QApplication>
#include <QLayout>

namespace kovra::statutory {

// The data modules arrive as functions that are only stored here; each is called when a form is
// created or a callback needs it.
StatutoryModule::StatutoryModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Schemes& schemes,
                                 goods::Dm1GoodsReports& goodsReports, std::function<Dm3Statutory&()> dm3, std::function<Dm5Statutory&()> dm5,
                                 std::function<Dm7Statutory&()> dm7, EpddSources epdd, InterestSources interest,
                                 std::function<payroll::Dm7Payroll&()> payroll)
    : m_shell(shell), m_clients(clients), m_schemes(schemes), m_goodsReports(goodsReports), m_dm3(std::move(dm3)), m_dm5(std::move(dm5)),
      m_dm7(std::move(dm7)), m_epdd(std::move(epdd)), m_interest(interest),
      m_payroll(std::move(payroll))
{
}

void StatutoryModule::declareForms(shell::FormList& forms)
{
    forms.add(70, [this](ui::FormOwner& owner) { owner.create(f_xml, "f_xml", m_dm3(), m_shell, m_clients); });
    // m_dm5 is called when the form is created, while m_dm7 is handed on as a function for the
    // window to call itself.
    forms.add(79, [this](ui::FormOwner& owner) {
        owner.create(f_obrazci, "f_obrazci", m_dm5(), m_dm7, m_shell, m_clients);
    });
    // The older analysis files' window; the export window that opens it in
    // service mode is not built yet.
    forms.add(79, [this](ui::FormOwner& owner) { owner.create(f_pwbi, "f_pwbi", data::Connection::main(), m_shell); });
    // Without dm6 the posting window is not declared. installEpdd makes the same test, so the
    // callback that uses f_epdd_kn is not set in that case either.
    if (m_epdd.dm6)
        forms.add(79, [this](ui::FormOwner& owner) {
            owner.create(f_epdd_kn, "f_epdd_kn", data::Connection::main(), m_schemes);
        });
}

// The e-PDD tab on the tax-forms window's page, bound to the other areas.
void StatutoryModule::installEpdd(shell::TGlaven0& main)
{
    if (!m_epdd.dm6 || !f_obrazci)
        return;
    // Sheets are found by object name. If the name in the form changes, the lookup gives null and
    // the tab is left out without a message.
    QWidget* sheet = f_obrazci->findChild<QWidget*>(QStringLiteral("TabSheet2"));
    if (!sheet)
        return;
    auto* page = new EpddPage(data::Connection::main(), m_epdd.dm6(), m_shell, sheet);
    // Index 0 puts the page ahead of what the sheet already holds, and the stretch of 1 gives it
    // the spare room. A sheet without a box layout skips this step.
    if (auto* box = qobject_cast<QBoxLayout*>(sheet->layout()))
        box->insertWidget(0, page, 1);
    // The treasury's own command is the tab's.
    f_obrazci->LabelTrezor->hide();
    f_obrazci->epddActivate = [page] { page->windowActivated(); };
    f_obrazci->epddClose = [page] { page->windowClosed(); };
    m_epdd.dm6().defaultAccount = [this] {
        data::DataSource& accounts = m_epdd.accounts();
        return accounts.dataset() ? data::text(*accounts.dataset(), "podsmetka") : QString();
    };
    page->bindAccounts = [this](ui::DBGrid* grid6, ui::DBGrid* grid7) {
        grid6->setDataSource(&m_epdd.accounts());
        grid7->setDataSource(&m_epdd.accounts());
    };
    // A null query tells the page that no payroll months are open; otherwise it gets the lines
    // together with the vrska of the current month.
    page->payroll = [this]() -> std::pair<data::Query*, QString> {
        data::Query& months = m_epdd.payrollMonths();
        if (!months.isActive())
            return {nullptr, QString()};
        return {&m_epdd.payrollLines(), data::text(months, "vrska")};
    };
    // The list is set before the window is shown, so it does not appear with the previous one.
    // showNormal brings it back if it was minimised.
    page->openPosting = [](const ledger::EpddList& list, int podprih_kod) {
        f_epdd_kn->setList(list, podprih_kod);
        f_epdd_kn->showNormal();
        f_epdd_kn->show();
    };
    page->showDocuments = [&main](const QString& kcgpn, int broj) {
        books::DocLink link;
        link.poteklo = QStringLiteral("EPDD");
        link.poteklo2 = QStringLiteral("EPDD");
        link.vrska = kcgpn;
        link.grupa = kcgpn;
        link.firma = 0;
        link.opis1 = QStringLiteral("EPDD: %1").arg(broj);
        books::setLink(main, link);
        books::showDocumentStore(main);
    };
    // The tab follows the main window's own treasury button: a missing or hidden button means no
    // treasury here.
    page->treasuryVisible = [&main] {
        const QPushButton* b = main.moduleButton(QStringLiteral("b_tris"));
        return b && b->isVisible();
    };
    // Clicking the main window's button runs whatever is connected to it, so the treasury opens
    // the same way from both places.
    page->openTreasury = [&main] {
        if (QPushButton* b = main.moduleButton(QStringLiteral("b_tris")))
            b->click();
    };
    page->manager = [this] { return data::text(m_clients.Qclients, "upravitel"); };
    // This source is optional; the page gets null when none was supplied.
    page->holidayAllowances = [this]() -> data::Query* {
        return m_epdd.holidayAllowances ? &m_epdd.holidayAllowances() : nullptr;
    };
    // Does nothing without a client row. The file is written first, so the memo and the steps
    // after saving work from the finished text and path.
    page->xmlFile = [this, page] {
        const data::Query& c = m_clients.Qclients;
        if (!c.isActive() || c.isEmpty())
            return;
        const EpddTab::XmlWritten written = page->tab().writeXml(xmlClient(c));
        f_obrazci->Memo1->setPlainText(written.text);
        afterSave(written.path, {.clipboard = true, .statusBar = f_obrazci->StatusBar1, .statusSuffix = CopyHint});
    };
    // A long run would otherwise hold back the repainting of the status bar. User input is left
    // out, so a click cannot start another command in the middle of the run.
    page->tab().progress = [](const QString& text) {
        f_obrazci->StatusBar1->showMessage(text);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

// The interest-list tab on its page of the tax-forms window.
void StatutoryModule::installInterest()
{
    // Unlike installEpdd, this and the two methods below use f_obrazci without a test, so the
    // window has to be created before install runs.
    QWidget* sheet = f_obrazci->findChild<QWidget*>(QStringLiteral("TabSheet6"));
    if (!sheet)
        return;
    auto* page = new InterestPage(data::Connection::main(), m_dm7(), m_shell, sheet);
    if (auto* box = qobject_cast<QBoxLayout*>(sheet->layout()))
        box->insertWidget(0, page, 1);
    // Both sources are read from m_interest at each call, not copied into the page.
    page->ledger = [this] { return m_interest.ledger; };
    page->openItems = [this] { return m_interest.openItems; };
    page->status = [](const QString& text) {
        f_obrazci->StatusBar1->showMessage(text);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    f_obrazci->openInterestLists = [page] { page->open(); };
}

// The other requests' tab on its page.
void StatutoryModule::installRequests()
{
    QWidget* sheet = f_obrazci->findChild<QWidget*>(QStringLiteral("TabSheet4"));
    if (!sheet)
        return;
    auto* page = new RequestsPage(data::Connection::main(), m_shell, sheet);
    if (auto* box = qobject_cast<QBoxLayout*>(sheet->layout()))
        box->insertWidget(0, page, 1);
}

// The analysis files' tab on its page.
void StatutoryModule::installBi()
{
    QWidget* sheet = f_obrazci->findChild<QWidget*>(QStringLiteral("TabSheet5"));
    // The page needs the payroll function, so without one the sheet gets no page.
    if (!sheet || !m_payroll)
        return;
    auto* page = new BiPage(data::Connection::main(), m_shell, m_payroll, sheet);
    if (auto* box = qobject_cast<QBoxLayout*>(sheet->layout()))
        box->insertWidget(0, page, 1);
    page->status = [](const QString& text) {
        f_obrazci->StatusBar1->showMessage(text);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    page->today = [] { return f_obrazci->today(); };
    // Takes the current state of the box in the accounts window, and counts as false while that
    // window does not exist.
    page->analyticOnly = [] { return ledger::f_konta && ledger::f_konta->CheckBox2->isChecked(); };
}

void StatutoryModule::install(shell::TGlaven0& main)
{
    installEpdd(main);
    installInterest();
    installRequests();
    installBi();
    // The closing entry of a return is shown in the posting preview.
    f_obrazci->DBGrid22->setDataSource(&m_schemes.DMknizi);
    f_obrazci->showEntry = [this](const ledger::Preview& p) { m_schemes.showPreview(p); };
    f_obrazci->goodsInvoices = [this](bool issued, const QString& kcg, const QDate& d1, const QDate& d2) {
        return issued ? ddvIssuedGoodsRows(m_goodsReports, kcg, d1, d2) : ddvReceivedGoodsRows(m_goodsReports, kcg, d1, d2);
    };
    // The names are fetched from the main window at each call.
    f_obrazci->monthNames = [&main] { return main.mmesec; };
    // The monthly advance's entry in the same posting preview; its form.
    f_obrazci->DBGrid14->setDataSource(&m_schemes.DMknizi);
    // Calls the free function of the same name; the data module is asked for only when printing.
    f_obrazci->printMdbForm = [this] { printMdbForm(m_dm7()); };
    // The profit-tax returns' period: the ledger window's period boxes.
    f_xml->ledgerPeriod = []() -> std::pair<QString, QString> {
        // Without the ledger window the period is a pair of empty texts.
        if (!ledger::f_finansii)
            return {};
        return {ledger::f_finansii->ME1->text(), ledger::f_finansii->ME2->text()};
    };
    f_obrazci->showLedger = [] {
        if (ledger::f_finansii) {
            ledger::f_finansii->showNormal();
            ledger::f_finansii->show();
        }
    };
    f_obrazci->treasuryVisible = [&main] {
        const QPushButton* b = main.moduleButton(QStringLiteral("b_tris"));
        return b && b->isVisible();
    };
    // The return's documents: the store's link fields of the main window,
    // then the store.
    f_obrazci->showDocuments = [&main](const QString& vrska, const QString& opis2) {
        books::DocLink link;
        link.poteklo = QStringLiteral("FOB1");
        link.poteklo2 = QStringLiteral("FOB");
        link.vrska = vrska;
        link.firma = 0;
        link.opis1 = QStringLiteral("DDV Prijava:");
        link.opis2 = opis2;
        books::setLink(main, link);
        books::showDocumentStore(main);
    };
    // The annual accounts' documents, in the same store.
    f_xml->showDocuments = [&main](const books::DocLink& link) {
        books::setLink(main, link);
        books::showDocumentStore(main);
    };
    // The partner overviews window is optional: without it neither the openers nor the year-end
    // source is set here.
    if (books::f_kupdob) {
        books::f_kupdob->setTaxFormsOpener([] { showF_obrazci(); });
        books::f_kupdob->setStatementsOpener([] { showF_xml(); });
        // The annual accounts' year end is the overviews window's
        // "За книжења до дата"; a box that does not read stops the
        // calculation before it reads anything.
        m_dm3().yearEnd = [] {
            try {
                return books::requireDateBox(books::f_kupdob->ME1->text(), QStringLiteral("За книжења до дата"));
            } catch (const books::OverviewInputError& e) {
                // The input error is turned into the annual accounts' own error type with its text
                // kept, so code that handles AnnualError also receives a wrongly typed date.
                throw AnnualError(e.text());
            }
        };
    }
}

} // namespace kovra::statutory
