#include "statutory/printouts.h"

#include "data/fields.h"
#include "ledger/reports/reps.h"
#include "report/report.h"
#include "statutory/dm3_statutory.h"

namespace kovra::statutory {

using data::F;

namespace {

report::Report load(const QString& name)
{
    return report::Report(report::Layout::load(report::Layout::filePath(QStringLiteral("statutory/") + name + QStringLiteral(".xml"))));
}

ledger::ReportTitle title(const QString& client, int godina)
{
    ledger::ReportTitle t;
    t.klient = client;
    t.godina = godina;
    return t;
}

} // namespace

report::PreparedReport prepareOdluka(const Decision& d, const QString& filingDate, const QString& client, int godina)
{
    ledger::Tf_reps& reps = *ledger::f_reps;
    reps.newHeaderRow();
    data::MemTable& m = reps.Mtemp;
    F(m, "izn1")->setAsLargeInt(d.prihodi);
    F(m, "izn2")->setAsLargeInt(d.rashodi);
    F(m, "izn3")->setAsLargeInt(d.rezultat);
    F(m, "izn4")->setAsLargeInt(d.danok);
    F(m, "izn5")->setAsLargeInt(d.neto);
    F(m, "opis1")->setAsString(d.opis1);
    F(m, "opis3")->setAsString(d.opis3);
    F(m, "opis4")->setAsString(d.opis4);
    F(m, "celarhivski")->setAsString(filingDate);
    m.post();
    report::Report rep = load(QStringLiteral("frxRodluka"));
    reps.prepare(rep, QStringLiteral("frxRodluka"), title(client, godina));
    return rep.prepare();
}

report::PreparedReport prepareIzjava(const QString& client, int godina)
{
    ledger::Tf_reps& reps = *ledger::f_reps;
    reps.Mtemp.emptyTable();
    report::Report rep = load(QStringLiteral("frxRIzjava"));
    reps.prepare(rep, QStringLiteral("frxRIzjava"), title(client, godina));
    return rep.prepare();
}

void printOdluka(const Decision& d, Dm3Statutory& dm)
{
    const data::Session s = dm.session();
    const QDate filed = data::hasRows(dm.Qxml03) ? F(dm.Qxml03, "data")->asDate() : QDate();
    const QString date = filed.isValid() ? filed.toString(QStringLiteral("dd-MM-yyyy")) : QString();
    ledger::f_reps->showPreview(prepareOdluka(d, date, s.clientName, s.godina), QStringLiteral("frxRodluka"));
}

void printIzjava(Dm3Statutory& dm)
{
    const data::Session s = dm.session();
    ledger::f_reps->showPreview(prepareIzjava(s.clientName, s.godina), QStringLiteral("frxRIzjava"));
}

} // namespace kovra::statutory
