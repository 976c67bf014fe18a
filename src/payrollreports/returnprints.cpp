/*
 * Builds the prints of service contracts and of other recipients' income, and opens a tax form's
 * page. A prepare function posts pending edits, puts the period into the header row of f_reps,
 * loads the layout, fills and binds its dataset and renders it; the show functions hand that
 * result to the preview. Since Mtemp belongs to f_reps and not to one print, the header row is
 * renewed before the period is written. One layout name picks the XML file and is passed on to
 * f_reps.
 */
#include "payrollreports/returnprints.h"

#include "core/settings.h"
#include "data/fields.h"
#include "ledger/reports/reps.h"
#include "office/desktop.h"
#include "payrollreports/dm2_contracts.h"
#include "payrollreports/dm2_otherincome.h"
#include "payrollreports/mi_din.h"
#include "report/dataset_source.h"

#include <QDate>
#include <QUrl>

namespace kovra::payrollreports {

using data::F;

namespace {

report::Report loadLayout(const QString& name)
{
    return report::Report(
        report::Layout::load(report::Layout::filePath(QStringLiteral("payrollreports/") + name + QStringLiteral(".xml"))));
}

// Runs after the dataset is bound, since rep.prepare() reads its rows; the session supplies the
// client and year of the title.
report::PreparedReport finish(report::Report& rep, const QString& name, const data::Session& s)
{
    ledger::ReportTitle title;
    title.klient = s.clientName;
    title.godina = s.godina;
    ledger::f_reps->prepare(rep, name, title);
    return rep.prepare();
}

} // namespace

QString layoutName(ContractPrint print)
{
    return print == ContractPrint::Listing ? QStringLiteral("frxQdog_delo4") : QStringLiteral("frxRMdog_delo");
}

QString layoutName(OtherIncomePrint print)
{
    return print == OtherIncomePrint::Certificates ? QStringLiteral("frxRQpddz_gi2") : QStringLiteral("frxRQpddz_gi3");
}

report::PreparedReport prepareContractPrint(ContractPrint print, Dm2Contracts& dm, const QString& monthText)
{
    // Parsed first: a text that is no month number throws before an edit is posted or the header
    // row replaced.
    const int month = contractMonth(monthText);
    if (data::editing(dm.Qdog_delo2))
        dm.Qdog_delo2.post();
    ledger::Tf_reps& reps = *ledger::f_reps;
    reps.newHeaderRow();
    F(reps.Mtemp, "opis1")->setAsString(QStringLiteral("за месец ") + monthText.trimmed());
    const QString name = layoutName(print);
    report::Report rep = loadLayout(name);
    if (print == ContractPrint::Listing) {
        dm.openMonth(month);
        report::bindDataset(rep, QStringLiteral("Qdog_delo4"), dm.Qdog_delo4);
    } else {
        dm.fillEmployeeListing(month);
        report::bindDataset(rep, QStringLiteral("Mdog_delo"), dm.Mdog_delo);
    }
    return finish(rep, name, dm.session());
}

void showContractPrint(ContractPrint print, Dm2Contracts& dm, const QString& monthText)
{
    ledger::f_reps->showPreview(prepareContractPrint(print, dm, monthText), layoutName(print));
}

report::PreparedReport prepareOtherIncomePrint(OtherIncomePrint print, Dm2OtherIncome& dm, const QString& embg)
{
    dm.postRows();
    const data::Session s = dm.session();
    ledger::Tf_reps& reps = *ledger::f_reps;
    reps.newHeaderRow();
    const QString format = QStringLiteral("dd-MM-yyyy");
    F(reps.Mtemp, "opis1")->setAsString(QDate(s.godina, 1, 1).toString(format) + QStringLiteral(" до ")
                                       + QDate(s.godina, 12, 31).toString(format));
    const QString name = layoutName(print);
    report::Report rep = loadLayout(name);
    data::Query& q = dm.Qpddz_gi2;
    // Both prints share this query: it is closed, re-sorted and given new parameters before it
    // opens again, so nothing of the previous print carries over.
    q.close();
    q.replaceOrderBy(print == OtherIncomePrint::Overview ? QStringLiteral("order by a.kod,a.embg")
                                                         : QStringLiteral("order by a.embg,a.kod"));
    // Only certificates can be narrowed to one recipient; the overview ignores `embg`. For one
    // recipient both parameters hold the same number, otherwise the empty text and "zzzz", which
    // sorts after any number written in digits.
    const bool one = print == OtherIncomePrint::Certificates && !embg.isEmpty();
    q.setParam(QStringLiteral("kcg"), s.kcg());
    q.setParam(QStringLiteral("embg1"), one ? embg : QString());
    q.setParam(QStringLiteral("embg2"), one ? embg : QStringLiteral("zzzz"));
    q.open();
    report::bindDataset(rep, QStringLiteral("Qpddz_gi2"), q);
    return finish(rep, name, s);
}

void showOtherIncomePrint(OtherIncomePrint print, Dm2OtherIncome& dm, const QString& embg)
{
    ledger::f_reps->showPreview(prepareOtherIncomePrint(print, dm, embg), layoutName(print));
}

void openFormPage(const QString& key, const std::function<void(const QString&)>& status)
{
    const QString url = core::Settings::instance().value(key).trimmed();
    // A blank setting ends in a message naming the key, so `status` must hold a callable: calling
    // an empty std::function throws.
    if (url.isEmpty()) {
        status(QStringLiteral("Адресата на образецот не е поставена (") + key + u')');
        return;
    }
    office::Desktop::instance().openUrl(QUrl(url));
}

} // namespace kovra::payrollreports
