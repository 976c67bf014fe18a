/*
 * Turns the current calculation into a printable report. The single values a layout needs are
 * written to a header row in the Mtemp table of the shared reports object, the queries are bound
 * beside it, and the layout is loaded by name. The row must be filled and posted before the report
 * is prepared, and as the table is shared, each print starts a new header row.
 */
#include "statutory/epddprints.h"

#include "data/connection.h"
#include "data/fields.h"
#include "ledger/reports/reps.h"
#include "report/dataset_source.h"
#include "report/report.h"

namespace kovra::statutory {

using data::F;
using data::Sql;

namespace {

// Amounts are printed in whole units: 1000.40 is stored as 1000.
void setAmount(data::MemTable& m, const char* field, core::Currency v)
{
    F(m, field)->setAsLargeInt(v.roundToUnits());
}

// The payee of the current line onto the invoice's header row.
void invoiceRow(data::MemTable& m, Dm6Statutory& dm, bool second, const EpddPrintInput& input)
{
    const data::Query& l = dm.Qepdd2;
    const data::Query& h = dm.Qepdd1;
    data::Connection& conn = dm.Qepdd2.connection();
    const int firma = data::number(l, "firma");
    // Stays false both when the line has no firm number and when the number is not found in firmi,
    // so either case falls back to the payee's own data.
    bool partner = false;
    if (firma >= 1) {
        auto rs = conn.query(Sql("select fir_ime, fir_mesto, fir_adresa from firmi where kn_fgr=? and firma=?",
                                 {dm.session().kn_fgr(), firma}));
        if (rs.next()) {
            partner = true;
            F(m, "opis1")->setAsString(rs.text(0));
            F(m, "opis4")->setAsString(rs.text(1));
            F(m, "opis5")->setAsString(rs.text(2));
        }
    }
    if (!partner) {
        // The second invoice puts the manager's name where the first puts the payee's first name
        // and surname. With a firm found, both invoices show the firm instead.
        F(m, "opis1")->setAsString(second ? input.upravitel : data::text(l, "ime") + u' ' + data::text(l, "prezime"));
        F(m, "opis4")->setAsString(
            conn.scalar(Sql("select ime_opstina from opstini where opstina_kod=?", {data::number(l, "opstina")})).toString());
    }
    const QString embg = data::text(l, "embg");
    // The "MK " prefix is added only for lines whose isddv is 1.
    F(m, "opis2")->setAsString(data::number(l, "isddv") == 1 ? QStringLiteral("MK ") + embg : embg);
    F(m, "opis3")->setAsString(data::text(l, "transakciona"));
    // The date is left empty when there is no calculation, rather than read from a missing row.
    F(m, "color2")->setAsString(data::hasRows(h) ? F(h, "data")->asDate().toString(QStringLiteral("dd-MM-yyyy")) : QString());
    F(m, "color1")->setAsString(input.invoiceMark);
    F(m, "opis12")->setAsString(data::text(h, "zabeleska"));
    F(m, "opis11")->setAsString(data::text(l, "podrp_opis2"));
    const core::Currency neto = data::amount(l, "neto");
    const core::Currency bruto = data::amount(l, "bruto");
    const core::Currency ddv = data::amount(l, "ddv");
    setAmount(m, "izn1", neto);
    setAmount(m, "izn2", data::amount(l, "pdd"));
    setAmount(m, "izn3", bruto);
    setAmount(m, "izn4", ddv);
    // The sums are formed before rounding. With bruto 1000.40 and ddv 180.40, izn3 is 1000, izn4
    // is 180 and izn5 is 1181, from 1180.80.
    setAmount(m, "izn5", bruto + ddv);
    setAmount(m, "izn6", neto + ddv);
}

} // namespace

// One name serves as the layout's file name, the name given to the reports object and the name of
// the preview, so a new kind of print needs its case here and a layout file to match.
QString layoutName(EpddPrint print)
{
    switch (print) {
    case EpddPrint::Invoice:
        return QStringLiteral("frxRfaktepdd");
    case EpddPrint::Invoice2:
        return QStringLiteral("frxRfaktepdd2");
    case EpddPrint::Certificates:
        return QStringLiteral("frxRQepdd2");
    case EpddPrint::Overview:
        return QStringLiteral("frxRQepdd3");
    case EpddPrint::Decision:
        return QStringLiteral("frxRRegres2a");
    case EpddPrint::Yearly:
        return QStringLiteral("frxRQepddgod");
    }
    return {};
}

// The global reports object must exist before this is called, as it is used without a test. The
// result is a finished report; nothing is shown yet.
report::PreparedReport prepareEpddPrint(EpddPrint print, Dm6Statutory& dm, const EpddPrintInput& input)
{
    ledger::Tf_reps& reps = *ledger::f_reps;
    reps.newHeaderRow();
    data::MemTable& m = reps.Mtemp;
    const data::Query& h = dm.Qepdd1;
    switch (print) {
    case EpddPrint::Invoice:
    case EpddPrint::Invoice2:
        invoiceRow(m, dm, print == EpddPrint::Invoice2, input);
        break;
    case EpddPrint::Certificates:
    case EpddPrint::Overview:
        F(m, "color2")->setAsString(data::hasRows(h) ? F(h, "data")->asDate().toString(QStringLiteral("dd-MM-yyyy")) : QString());
        F(m, "opis12")->setAsString(data::text(h, "zabeleska"));
        break;
    case EpddPrint::Decision:
        F(m, "opis1")->setAsString(input.decisionDate);
        // The allowance query is optional. It is reopened for the session's client-year here and
        // bound further down under the same condition, so the two tests must stay alike.
        if (input.holidayAllowances)
            data::reopen(*input.holidayAllowances, {{"kcg", dm.session().kcg()}});
        break;
    case EpddPrint::Yearly:
        // The yearly query is reopened each time, so it follows the session's client and year
        // instead of the current calculation.
        data::reopen(dm.Qepddgod, {{"knig", dm.session().knig}, {"client", dm.session().client}, {"godina", dm.session().godina}});
        break;
    }
    m.post();
    const QString name = layoutName(print);
    // For the certificates this loads statutory/frxRQepdd2.xml.
    report::Report rep(report::Layout::load(report::Layout::filePath(QStringLiteral("statutory/") + name + QStringLiteral(".xml"))));
    // The header and line queries are bound for every kind of print, the yearly one and the
    // decision included.
    report::bindDataset(rep, QStringLiteral("Qepdd1"), dm.Qepdd1);
    report::bindDataset(rep, QStringLiteral("Qepdd2"), dm.Qepdd2);
    if (print == EpddPrint::Yearly)
        report::bindDataset(rep, QStringLiteral("Qepddgod"), dm.Qepddgod);
    if (print == EpddPrint::Decision && input.holidayAllowances)
        report::bindDataset(rep, QStringLiteral("Qregres2"), *input.holidayAllowances);
    ledger::ReportTitle title;
    title.klient = dm.session().clientName;
    title.godina = dm.session().godina;
    // The title has to be handed over before the report itself is prepared in the next step.
    reps.prepare(rep, name, title);
    return rep.prepare();
}

void showEpddPrint(EpddPrint print, Dm6Statutory& dm, const EpddPrintInput& input)
{
    ledger::f_reps->showPreview(prepareEpddPrint(print, dm, input), layoutName(print));
}

} // namespace kovra::statutory
