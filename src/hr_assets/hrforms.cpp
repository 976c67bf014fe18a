/*
 * Fills the personnel forms with data and adds annex rows to employment contracts. For a form, the
 * layout is loaded, a header row is written into the shared `reps.Mtemp` and posted, `reps`
 * prepares the report, and then the client and employee datasets are bound before the report runs.
 * Adding an annex is separate from printing: one transaction checks the employee, appends the row,
 * looks for a clashing date and completes the row. The reads are limited to the session's `knig`
 * and `client`.
 */
#include "hr_assets/hrforms.h"

#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "hr_assets/hrdecisions.h"
#include "ledger/reports/reps.h"
#include "payroll/hr_rows.h"
#include "report/datasource.h"
#include "report/report.h"

namespace kovra::hr_assets {

namespace {

// Turns an invalid date into a null variant, so report rows and query parameters get an empty
// value instead of an invalid date.
QVariant dateValue(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

// An annex on a date the employee already has: the unit is undone.
class SameDate : public std::runtime_error {
public:
    SameDate() : std::runtime_error("same date") {}
};

// Builds the one-row "clients" dataset. When no client row is found, the fields are still set,
// each to null, so the names the layout reads exist either way.
std::shared_ptr<report::ScratchRow> clientRow(data::Connection& conn, const data::Session& session)
{
    auto client = std::make_shared<report::ScratchRow>();
    const QStringList names{"cl_ime", "cl_mesto", "cl_adresa", "cl_mb", "cl_edb", "upravitel", "dataprint"};
    data::ResultSet rs = conn.query(data::Sql(
        QStringLiteral("select %1 from clients where (knig=?) and (client=?)").arg(names.join(u',')),
        {session.knig, session.client}));
    const bool found = rs.next();
    // The select list is joined from `names`, so column i belongs to `names[i]`; a new field needs
    // adding only to that list.
    for (int i = 0; i < names.size(); ++i)
        client->set(names[i], found ? rs.value(i) : QVariant());
    while (rs.next()) {
    }
    return client;
}

// The employees' master rows, in the order given (dataset "Qpl_rab5").
std::shared_ptr<report::MemorySource> employeeRows(data::Connection& conn, const data::Session& session,
                                                   const QList<int>& codes)
{
    // This list is both the dataset's columns and the select list, so its order ties each value to
    // its field.
    const QStringList fields{"sifra", "ime",          "prezime",      "adresa", "mesto", "mbroj",
                             "edin",  "rabotno_mesto", "datumvofirma", "podogovor"};
    auto rows = std::make_shared<report::MemorySource>(fields);
    // One query for each code keeps the caller's order, which a single query over the set would
    // not promise. A code without a master row is skipped, so the result can be shorter than
    // `codes`; a repeated code gives a repeated row.
    for (int sifra : codes) {
        data::ResultSet rs = conn.query(data::Sql(
            QStringLiteral("select %1 from pl_rab where (knig=?) and (client=?) and (sifra=?)").arg(fields.join(u',')),
            {session.knig, session.client, sifra}));
        if (!rs.next())
            continue;
        QVariantList v;
        for (int i = 0; i < fields.size(); ++i)
            v << rs.value(i);
        rows->appendRow(v);
        while (rs.next()) {
        }
    }
    return rows;
}

} // namespace

QString twoShiftHours()
{
    return QStringLiteral("Од понеделник до петок:\n"
                          "   прва смена од 8:00 до 15:00, втора смена 14:00 до 21:00\n"
                          "Сабота:\n"
                          "   прва смена од 8:00 до 13:00, втора смена 15:00 до 21:00");
}

// Work time and term are decided independently. An employee who is not found takes both else
// branches: full time with the default 40 hours, and an indefinite term with an empty `termEnd`.
ContractTerms contractTerms(data::Connection& conn, const data::Session& session, int sifra)
{
    ContractTerms t;
    data::ResultSet rs = conn.query(data::Sql(
        "select pola, round(casned), st_opredeleno, opdata2 from pl_rab where (knig=?) and (client=?) and (sifra=?)",
        {session.knig, session.client, sifra}));
    const bool found = rs.next();
    // `casned` is rounded in the query before it is tested. With `pola` 1, 19.6 becomes 20
    // part-time hours, while 0.4 becomes 0 and counts as full time, leaving `hours` at 40.
    if (found && rs.value(0).toInt() == 1 && rs.value(1).toInt() > 0) {
        t.workTime = QStringLiteral("скратено");
        t.hours = rs.value(1).toInt();
    } else {
        t.workTime = QStringLiteral("полно");
    }
    if (found && rs.value(2).toInt() == 1) {
        t.term = QStringLiteral("определено");
        t.termEnd = QStringLiteral(" кое завршува на ") + rs.value(3).toDate().toString(QStringLiteral("dd.MM.yyyy"));
    } else {
        t.term = QStringLiteral("неопределено");
    }
    while (rs.next()) {
    }
    return t;
}

// `daysTo` leaves out the starting day, hence the added one: 1 to 10 March is 9 + 1 = 10, and a
// single day gives 1. An invalid date on either side gives 0.
int inclusiveDays(const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid() || to < from)
        return 0;
    return int(from.daysTo(to)) + 1;
}

// The name serves twice in `prepareForm`: as the XML file's base name and as the report name given
// to `reps.prepare`.
QString formLayout(HrForm form)
{
    switch (form) {
    case HrForm::Contract:
        return QStringLiteral("frxQpl_rab5");
    case HrForm::Mobbing:
        return QStringLiteral("frxQpl_rab_mob");
    case HrForm::Covid:
        return QStringLiteral("frxRkovid");
    case HrForm::Consent:
        return QStringLiteral("frxRqpl_rab_obr");
    }
    return {};
}

report::PreparedReport prepareForm(data::Connection& conn, ledger::Tf_reps& reps, const data::Session& session,
                                   HrForm form, const QList<int>& codes, const FormInput& input)
{
    const QString name = formLayout(form);
    report::Report rep =
        report::Report::fromFile(report::Layout::filePath(QStringLiteral("hr_assets/") + name + QStringLiteral(".xml")));
    // The header row has to be opened before its fields are set and posted once they are complete;
    // `reps.prepare` comes after that.
    reps.newHeaderRow();
    data::F(reps.Mtemp, "opis2")->setAsString(input.calculation);
    // With no employees there is nobody to take terms from, so these header fields are not set.
    if (form == HrForm::Contract && !codes.isEmpty()) {
        // The first employee's terms are printed on every contract of the run.
        const ContractTerms t = contractTerms(conn, session, codes.first());
        data::F(reps.Mtemp, "opis3")->setAsString(t.workTime);
        data::F(reps.Mtemp, "izn1")->setAsLargeInt(t.hours);
        data::F(reps.Mtemp, "opis6")->setAsString(t.term);
        data::F(reps.Mtemp, "opis4")->setAsString(t.termEnd);
        data::F(reps.Mtemp, "bigopis1")->setAsString(input.workingHours);
    }
    // `opis3` carries the work time on a contract and the percentage here; the two forms never
    // meet in one run. " 70 " is printed as "70%".
    if (form == HrForm::Covid)
        data::F(reps.Mtemp, "opis3")->setAsString(input.percent.trimmed() + u'%');
    reps.Mtemp.post();
    ledger::ReportTitle title;
    title.klient = session.clientName;
    title.godina = session.godina;
    reps.prepare(rep, name, title);
    rep.bind(QStringLiteral("clients"), clientRow(conn, session));
    // Codes without a `pl_obrazec1` row for the session's year are dropped before the master rows
    // are read, and the remaining ones keep their order.
    if (form == HrForm::Covid) {
        QList<int> listed;
        for (int sifra : codes)
            if (conn.scalar(data::Sql("select count(*) from pl_obrazec1 where (knig=?) and (client=?) and (godina=?)"
                                      " and (sifra=?)",
                                      {session.knig, session.client, session.godina, sifra}))
                    .toInt()
                > 0)
                listed << sifra;
        auto rows = employeeRows(conn, session, listed);
        // Computed once, because every employee in the run gets the same period and day count.
        const int days = inclusiveDays(input.covidFrom, input.covidTo);
        // These columns are not part of the master row, so they are added to the dataset before
        // the loop sets them.
        for (const char* field : {"pocetok1", "kraj1", "denovi1"})
            rows->addField(QLatin1String(field));
        for (int i = 0; i < rows->rowCount(); ++i) {
            rows->setValue(i, QStringLiteral("pocetok1"), dateValue(input.covidFrom));
            rows->setValue(i, QStringLiteral("kraj1"), dateValue(input.covidTo));
            rows->setValue(i, QStringLiteral("denovi1"), days);
        }
        // This layout gets its employees under the dataset name "MGO"; the other forms use
        // "Qpl_rab5".
        rep.bind(QStringLiteral("MGO"), rows);
    } else {
        rep.bind(QStringLiteral("Qpl_rab5"), employeeRows(conn, session, codes));
    }
    return rep.prepare();
}

// Reports the outcome as a value. `NotListed` is returned before anything is written, while a
// clashing date is found only after the row exists and therefore has to leave by exception.
AnnexAdded addAnnex(data::Connection& conn, const data::Session& session, const AnnexInput& annex)
{
    try {
        return data::runTransaction(conn, [&](data::Connection& c) {
            const bool listed = c.scalar(data::Sql("select count(*) from pl_obrazec1 where (knig=?) and (client=?)"
                                                   " and (godina=?) and (sifra=?)",
                                                   {session.knig, session.client, session.godina, annex.sifra}))
                                    .toInt()
                > 0;
            if (!listed)
                return AnnexAdded::NotListed;
            payroll::HrRow row;
            row.sifra = annex.sifra;
            row.godina = session.godina;
            row.kind = kAnnexKind;
            row.data1 = annex.from;
            row.data2 = annex.to;
            row.denovi = annex.months;
            // The number's claim holds the annexes' lock row: the date is
            // checked after it, so two workstations never add one date twice.
            const int id = payroll::appendHrRow(c, session, row, QDate::currentDate());
            // The new row is already in the table and would match its own date, so its id is
            // excluded from the count.
            if (c.scalar(data::Sql("select count(*) from pl_obrazec2 where (knig=?) and (client=?) and (godina=?)"
                                   " and (sifra=?) and (kod_doks=?) and (data1=?) and (idpl_obrazec2<>?)",
                                   {session.knig, session.client, session.godina, annex.sifra, kAnnexKind,
                                    dateValue(annex.from), id}))
                    .toInt()
                > 0)
                throw SameDate();
            // The pay and working hours are not set in the appended `HrRow`, so they are written
            // here by id within the same transaction. The hours text is cut to 200 characters.
            c.exec(data::Sql("update pl_obrazec2 set netoplata=?, rabvreme=? where idpl_obrazec2=?",
                             {annex.netoplata, annex.rabvreme.left(200), id}));
            return AnnexAdded::Added;
        });
    } catch (const SameDate&) {
        // Caught outside `runTransaction`, so the exception has already passed through it and the
        // appended row is undone. Returning this value from inside the lambda would end the unit
        // normally and keep the row.
        return AnnexAdded::SameDate;
    }
}

} // namespace kovra::hr_assets
