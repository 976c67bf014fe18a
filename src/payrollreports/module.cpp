/*
 * Connects the payroll reports to the windows that start them. declareForms registers three report
 * windows; install needs the windows to exist already, builds the report objects and hangs them on
 * the callbacks of f_plati and, if present, f_platin2. The module owns those objects while the
 * callbacks hold only references or this, so the module has to outlive any call from the windows.
 * The two functions at the end just open a window if it was created.
 */
#include "payrollreports/module.h"

#include "payrollreports/audit_export.h"
#include "payrollreports/dm2_payrollreports.h"
#include "payrollreports/f1_form.h"
#include "payrollreports/payroll_workbooks.h"
#include "payrollreports/f_dogdelo.h"
#include "payrollreports/f_pddgi.h"
#include "payrollreports/f_pddgiozp.h"
#include "payrollreports/paycard.h"
#include "payrollreports/payroll_lists.h"
#include "payrollreports/trud1.h"
#include "payrollreports/payslips.h"
#include "data/fields.h"
#include "payroll/dm2_payroll.h"
#include "payroll/f_plati.h"
#include "payroll/f_platin2.h"
#include "payrollreports/laterpayslips.h"
#include "books/archive_module.h"
#include "ledger/window/finansii.h"
#include "ui/dialogs.h"

#include <QCoreApplication>
#include <QPushButton>

namespace kovra::payrollreports {

PayrollReportsModule::PayrollReportsModule(ledger::Dm1Ledger& ledger, std::function<Dm2PayrollReports&()> dm2,
                                           std::function<void()> linkPayments)
    : m_ledger(ledger), m_dm2(std::move(dm2)), m_linkPayments(std::move(linkPayments))
{
}

// m_dm2() is called inside the lambdas, when a form is created, so declaring the forms does not
// need the data module yet.
void PayrollReportsModule::declareForms(shell::FormList& forms)
{
    // Right after DM2 (place 40), with the payroll windows that open it.
    forms.add(41, [this](ui::FormOwner& owner) { owner.create(f_pddgi, "f_pddgi", m_dm2(), m_ledger); });
    forms.add(41, [this](ui::FormOwner& owner) { owner.create(f_dogdelo, "f_dogdelo", m_dm2(), m_ledger); });
    forms.add(41, [this](ui::FormOwner& owner) { owner.create(f_pddgiozp, "f_pddgiozp", m_dm2(), m_ledger); });
}

// Defined here because the header only forward-declares the report classes, and unique_ptr needs
// their complete types to delete them.
PayrollReportsModule::~PayrollReportsModule() = default;

void PayrollReportsModule::install(shell::TGlaven0&)
{
    // This link and the ledger button come before the f_plati test, so they are set up even
    // without the payroll window.
    if (m_linkPayments)
        m_linkPayments();
    installOtherIncomeButton();
    using payroll::f_plati;
    // Without the payroll window nothing below is built, and the callbacks of f_platin2 stay unset
    // too.
    if (!f_plati)
        return;
    Dm2PayrollReports& dm = m_dm2();
    m_payslips = std::make_unique<Payslips>(dm.payslips, dm.payroll());
    m_payCard = std::make_unique<PayCard>(dm.payslips, dm.payroll());
    Payslips& slips = *m_payslips;
    payroll::Dm2Payroll& pay = dm.payroll();
    // Evaluated at each call, so it follows the check box and the current unit row; unticked, it
    // gives an empty string.
    slips.unitFilter = [&pay] {
        return f_plati->CheckBox18->isChecked() ? data::text(pay.Qpl_edin, "edin") : QString();
    };
    slips.status = [](const QString& text) { f_plati->StatusBar1->showMessage(text); };
    f_plati->onPayslip = [&slips](int sifra, int kade) {
        // kade is cast straight to the enum, so the numbers the window passes must match the
        // PayslipMode values. The same holds for the other casts from int in this method. Outcomes
        // other than the two tested below show no message.
        const Payslips::Result r = slips.Isp_Listi(sifra, PayslipMode(kade));
        if (r.outcome == Payslips::Outcome::NoAddress)
            ui::Dialogs::instance().message(QStringLiteral("Вработениот нема важечка е-пошта: исплатното ливче не е испратено."));
        else if (r.outcome == Payslips::Outcome::Failed)
            ui::Dialogs::instance().warning(QStringLiteral("Исплатното ливче не е испратено: ") + r.error);
    };
    f_plati->onMailAll = [&slips](const QString& from, const QString& to) { slips.mailAll(from, to); };
    f_plati->onPdfAll = [&slips] { slips.pdfAll(); };
    f_plati->onServiceContracts = [] { openServiceContracts(); };
    f_plati->onPayCard = [this](int print, const QString& months) { m_payCard->show(PayCardPrint(print), months); };
    m_lists = std::make_unique<PayrollLists>(dm.lists, dm.payslips, pay);
    // Copied from the payslips, so it must come after slips.unitFilter is assigned above.
    m_lists->unitFilter = slips.unitFilter;
    f_plati->onPayrollList = [this](int list, bool excel) { m_lists->show(PayrollList(list), excel); };
    m_trud1 = std::make_unique<Trud1>(dm.lists, pay);
    m_trud1->status = slips.status;
    f_plati->onTrud1 = [this](bool extended) { m_trud1->Button13Click(extended); };
    // nullptr where the second F1Form, made below for f_platin2, gets the later payroll.
    m_f1 = std::make_unique<F1Form>(dm, nullptr);
    f_plati->onF1 = [this](int variant, const QString& box) { m_f1->run(F1Variant(variant), box); };
    m_workbooks = std::make_unique<PayrollWorkbooks>(dm);
    f_plati->onWorkbook = [this](int which) {
        payroll::f_plati->StatusBar1->showMessage(m_workbooks->write(PayrollWorkbook(which)));
    };
    m_audit = std::make_unique<AuditExport>(dm);
    // The export runs long: the status bar follows it and the windows repaint.
    m_audit->status = [](const QString& text) {
        payroll::f_plati->StatusBar1->showMessage(text);
        // Leaving out user input lets the windows repaint without a click starting another command
        // in the middle of the export.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    f_plati->onAuditExport = [this] { m_audit->Label81Click(); };
    f_plati->onAnnex6 = [this](const QString& box) { m_audit->Button28Click(box); };
    if (payroll::f_platin2) {
        m_laterF1 = std::make_unique<F1Form>(dm, &payroll::f_platin2->later());
        payroll::f_platin2->onF1 = [this](const QString& box) { m_laterF1->run(F1Variant::D, box); };
        payroll::f_platin2->onAnnex6 = [this](const QString& box) {
            // The same AuditExport serves both windows; the second argument hands it the later
            // payroll.
            m_audit->Button28Click(box, &payroll::f_platin2->later());
        };
        m_laterPayslips = std::make_unique<LaterPayslips>(dm.payslips, pay, payroll::f_platin2->later());
        payroll::f_platin2->onPayslip = [this](int sifra, int kade) { m_laterPayslips->Isp_Listin2(sifra, kade); };
    }
}

// The ledger window's "ги/озп", beside its income-type code.
void PayrollReportsModule::installOtherIncomeButton()
{
    // Both windows are needed: one carries the button, the other is what it opens.
    if (!ledger::f_finansii || !f_pddgiozp)
        return;
    auto* b = new QPushButton(QStringLiteral("ги/озп"));
    b->setObjectName(QStringLiteral("ButtonGiozp"));
    b->setToolTip(QStringLiteral("ПДД-ГИ/ОЗП: исплатени приходи на други лица"));
    // On failure the button has found no place in the window, so it is deleted here.
    if (!books::placeBeside(ledger::f_finansii->Button35, b)) {
        delete b;
        return;
    }
    // With b as context object, the connection ends together with the button.
    QObject::connect(b, &QPushButton::clicked, b, [] { ui::guard([] { f_pddgiozp->otvori(); }); });
}

void openServiceContracts()
{
    if (f_dogdelo)
        f_dogdelo->otvori();
}

void openAnnualReturn()
{
    if (f_pddgi)
        f_pddgi->otvori();
}

} // namespace kovra::payrollreports
