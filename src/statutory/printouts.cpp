/*
 * Fills the print data of three statutory forms, lays each out from its XML layout and shows it.
 * The decision and the statement go through the report form's shared record Mtemp and its
 * prepare(), so that record has to be set up first. The VAT return binds rows of its own and needs
 * the shared form only for the preview. The print functions add session and filing data and pass
 * the prepared pages to showPreview().
 */
#include "statutory/printouts.h"

#include "data/fields.h"
#include "ledger/reports/reps.h"
#include "report/datasource.h"
#include "report/report.h"
#include "statutory/dm3_statutory.h"

namespace kovra::statutory {

using data::F;

namespace {

// The name picks the layout file: "frxRodluka" is looked up as statutory/frxRodluka.xml.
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
    // Posted before prepare(), so that the report reads a finished row and not one still being
    // edited.
    m.post();
    report::Report rep = load(QStringLiteral("frxRodluka"));
    reps.prepare(rep, QStringLiteral("frxRodluka"), title(client, godina));
    return rep.prepare();
}

report::PreparedReport prepareIzjava(const QString& client, int godina)
{
    ledger::Tf_reps& reps = *ledger::f_reps;
    // Mtemp is shared with the decision, whose row could otherwise still be in it when the
    // statement is laid out.
    reps.Mtemp.emptyTable();
    report::Report rep = load(QStringLiteral("frxRIzjava"));
    reps.prepare(rep, QStringLiteral("frxRIzjava"), title(client, godina));
    return rep.prepare();
}

report::PreparedReport prepareDdv04(const data::Dataset& ret, const data::Dataset& client)
{
    // One row each: what the form prints of the return and of the client.
    auto row = [](const data::Dataset& ds, const QStringList& fields) {
        // A dataset without rows still yields each listed field, with a null value, so the layout
        // finds the names it asks for.
        auto out = std::make_shared<report::ScratchRow>();
        for (const QString& f : fields)
            out->set(f, data::hasRows(ds) ? ds.fieldByName(f)->value() : QVariant());
        return out;
    };
    QStringList positions{QStringLiteral("no"), QStringLiteral("data1"), QStringLiteral("data2"),
                          QStringLiteral("zapovrat"), QStringLiteral("otstapuvanje")};
    // Two digits with a leading zero: 1 gives pole01, 32 gives pole32.
    for (int i = 1; i <= 32; ++i)
        positions << QStringLiteral("pole%1").arg(i, 2, 10, QLatin1Char('0'));
    report::Report rep = load(QStringLiteral("frxRDDV04"));
    rep.bind(QStringLiteral("Qddv04A"), row(ret, positions));
    rep.bind(QStringLiteral("Qclients"),
             row(client, {QStringLiteral("cl_ime"), QStringLiteral("cl_edb"), QStringLiteral("email"),
                          QStringLiteral("cl_tel1"), QStringLiteral("cl_adresa"), QStringLiteral("cl_mesto")}));
    return rep.prepare();
}

void printDdv04(const data::Dataset& ret, const data::Dataset& client)
{
    ledger::f_reps->showPreview(prepareDdv04(ret, client), QStringLiteral("frxRDDV04"));
}

void printOdluka(const Decision& d, Dm3Statutory& dm)
{
    const data::Session s = dm.session();
    // Without a header row or a valid date the text stays empty; 5 March 2024 prints as
    // 05-03-2024.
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
