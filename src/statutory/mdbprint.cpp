/*
 * Puts the current month's advance and percentage into a new header row of the shared report form,
 * binds the year and month datasets to the layout and prepares the form, which can then be shown
 * in the preview.
 */
#include "statutory/mdbprint.h"

#include "data/fields.h"
#include "ledger/reports/reps.h"
#include "report/dataset_source.h"
#include "report/report.h"
#include "statutory/dm7_statutory.h"

namespace kovra::statutory {

using data::F;

report::PreparedReport prepareMdbForm(Dm7Statutory& dm, const QString& client)
{
    // The report form must already exist, as the pointer is used without a test.
    ledger::Tf_reps& reps = *ledger::f_reps;
    const data::Session s = dm.session();
    reps.newHeaderRow();
    data::MemTable& m = reps.Mtemp;
    F(m, "opis1")->setAsString(QStringLiteral("%1м/%2").arg(data::number(dm.Qmdb2, "mesec")).arg(s.godina));
    F(m, "izn1")->setAsLargeInt(data::amount(dm.Qmdb2, "presmetano").roundToUnits());
    F(m, "opis2")->setAsString(data::hasRows(dm.Qmdb2) ? F(dm.Qmdb2, "procent2")->displayText() : QString());
    m.post();
    report::Report rep(report::Layout::load(report::Layout::filePath(QStringLiteral("statutory/frxRMDB.xml"))));
    // Both sources are local and bound by address, so the report has to be prepared before this
    // function returns.
    const report::DatasetSource year(dm.Qmdb1);
    const report::DatasetSource months(dm.Qmdb2r);
    rep.bind(QStringLiteral("Qmdb1"), &year);
    rep.bind(QStringLiteral("Qmdb2r"), &months);
    ledger::ReportTitle title;
    title.klient = client;
    title.godina = s.godina;
    reps.prepare(rep, QStringLiteral("frxRMDB"), title);
    return rep.prepare();
}

void printMdbForm(Dm7Statutory& dm)
{
    ledger::f_reps->showPreview(prepareMdbForm(dm, dm.session().clientName), QStringLiteral("frxRMDB"));
}

} // namespace kovra::statutory
