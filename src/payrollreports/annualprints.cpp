/*
 * Turns a print kind into a filled report: prepareAnnualPrint returns it prepared, and
 * showAnnualPrint passes that result to the preview of the shared form ledger::f_reps. Pending
 * rows are written first, then the header row in reps.Mtemp is filled, the layout loaded, its
 * query opened and bound, and the title prepared before the report itself. The header row and the
 * queries belong to shared objects, so each run overwrites what the previous print left in them.
 */
#include "payrollreports/annualprints.h"

#include "data/fields.h"
#include "ledger/reports/reps.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/dm2_payrollreports.h"
#include "report/dataset_source.h"

#include <QDate>

namespace kovra::payrollreports {

using data::F;

QString layoutName(AnnualPrint print)
{
    switch (print) {
    case AnnualPrint::Overview:
        return QStringLiteral("frxRQpdd_gi3");
    case AnnualPrint::Certificates:
        return QStringLiteral("frxRQpdd_gi2");
    case AnnualPrint::Decision:
        return QStringLiteral("frxRRegres2");
    }
    return {};
}

report::PreparedReport prepareAnnualPrint(AnnualPrint print, Dm2PayrollReports& dm, const QString& embg,
                                          const QString& decisionDate)
{
    dm.applyRows();
    const data::Session s = dm.session();
    ledger::Tf_reps& reps = *ledger::f_reps;
    // The new header row has to exist before opis1 is set in it further down.
    reps.newHeaderRow();
    const QString name = layoutName(print);
    report::Report rep(report::Layout::load(report::Layout::filePath(QStringLiteral("payrollreports/") + name + QStringLiteral(".xml"))));
    if (print == AnnualPrint::Decision) {
        F(reps.Mtemp, "opis1")->setAsString(decisionDate);
        data::Query& q = dm.payroll().Qregres2;
        data::reopen(q, {{"kcg", s.kcg()}});
        report::bindDataset(rep, QStringLiteral("Qregres2"), q);
    } else {
        const QString format = QStringLiteral("dd-MM-yyyy");
        F(reps.Mtemp, "opis1")->setAsString(QDate(s.godina, 1, 1).toString(format) + QStringLiteral(" до ")
                                           + QDate(s.godina, 12, 31).toString(format));
        data::Query& q = dm.Qpdd_gi2;
        q.close();
        // The query is closed before its text changes. Rows come by code and then person for the
        // overview, by person and then code for the certificates.
        q.replaceOrderBy(print == AnnualPrint::Overview ? QStringLiteral("order by b.kod,a.embg")
                                                        : QStringLiteral("order by a.embg,b.kod"));
        // A given embg narrows only the certificates; the overview ignores it.
        const bool one = print == AnnualPrint::Certificates && !embg.isEmpty();
        q.setParam(QStringLiteral("kcg"), s.kcg());
        q.setParam(QStringLiteral("embg1"), one ? embg : QString());
        // With one person both parameters get the same embg; otherwise the upper one is "zzzz",
        // which sorts after any embg made of digits.
        q.setParam(QStringLiteral("embg2"), one ? embg : QStringLiteral("zzzz"));
        q.open();
        report::bindDataset(rep, QStringLiteral("Qpdd_gi2"), q);
    }
    ledger::ReportTitle title;
    title.klient = s.clientName;
    title.godina = s.godina;
    reps.prepare(rep, name, title);
    return rep.prepare();
}

void showAnnualPrint(AnnualPrint print, Dm2PayrollReports& dm, const QString& embg, const QString& decisionDate)
{
    ledger::f_reps->showPreview(prepareAnnualPrint(print, dm, embg, decisionDate), layoutName(print));
}

} // namespace kovra::payrollreports
