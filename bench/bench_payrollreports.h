#pragma once
// The desk of a payroll-reports benchmark: a temp folder, a recording
// desktop, the report form and DM2 with its payroll-reports part, the
// session on the bench's workstation and the payroll `vrska` of `year` open
// as the payroll window has it.

#include "../tests/support/recording_desktop.h"
#include "ledger/reports/reps.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/dm2_payrollreports.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QTemporaryDir>

namespace kovra::bench {

struct PayrollReportsDesk {
    QTemporaryDir temp;
    test::RecordingDesktop desktop;
    ledger::Tf_reps reps;
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll payroll;
    payrollreports::Dm2PayrollReports dm;

    PayrollReportsDesk(data::Connection& c, int year, const QString& vrska) : payroll(c, shell, clients), dm(c, shell, payroll)
    {
        qputenv("KOVRA_TEMPDIR", temp.path().toUtf8());
        office::Desktop::setInstance(&desktop);
        ledger::f_reps = &reps;
        shell.openQcomp(QStringLiteral("benchws"), QStringLiteral("1"));
        (void)shell.activation.reopenDatasets(shell.session());
        clients.Qclients.open();
        clients.Qclients.locate(QStringLiteral("client"), 1);
        for (data::Query* q : {&payroll.Qpl_rab, &payroll.Qpl_edin, &payroll.Qpl_god})
            q->open();
        payroll.Qpl_god.locate(QStringLiteral("godina"), year);
        payroll.Qplata1.open();
        payroll.Qplata1.locate(QStringLiteral("vrska"), vrska);
        payroll.Qplata2.open();
    }
    ~PayrollReportsDesk()
    {
        office::Desktop::setInstance(nullptr);
        ledger::f_reps = nullptr;
    }
};

} // namespace kovra::bench
