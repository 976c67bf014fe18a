/*
 * Works out the first month of a pay history and builds two kinds of personnel report: the monthly
 * lists and the personal-record form. For a monthly list one enum value selects the layout, the
 * title and the SQL condition, so the three switches have to cover the same values. Both report
 * builders go the same way: load the layout, fill and post a header row in the caller's `reps`,
 * let `reps` prepare the report, bind the data and prepare the result. Building a report therefore
 * changes state that `reps` holds.
 */
#include "hr_assets/personalfile.h"

#include "data/fields.h"
#include "data/sql.h"
#include "ledger/reports/reps.h"
#include "report/report.h"

#include <QFileInfo>

namespace kovra::hr_assets {

namespace {

// The record form's values, by section.
const QStringList& recordFields()
{
    // The names serve both as the selected columns of pl_rab and as the field names given to the
    // form, so values and names stay matched by position. They are joined into the SQL as they
    // stand, so an entry has to be a real column name.
    static const QStringList fields{
        "ime",       "prezime",     "imetatko",     "prezimerg",    "mestorg",      "datarg",       "mbroj",
        "broj_lk",   "izdadena_lk", "nacionalnost", "drzavjanstvo", "pol",          "krvna_grupa",  "bracna_sos",
        "clenovi_sem", "clenovi_osig", "stanbena_sostojba", "verska", "stepensp",   "st_obraz",     "zanimanje",
        "nasoka",    "stranski_jazici", "skolo_primen", "edin",     "rabotno_mesto", "datumvofirma", "data_prvo",
        "podogovor", "adresa",      "mesto",        "opstina",      "tel1",         "tel2",         "email"};
    return fields;
}

} // namespace

QString historyFrom(const QString& godmes, int n)
{
    // The text is read by position: four characters for the year, two from index 5 for the month.
    // A part that is not a number counts as 0.
    const int year = godmes.left(4).toInt();
    const int month = godmes.mid(5, 2).toInt();
    // Months are counted through as year * 12 + month, and an `n` below 1 counts as 1. For
    // "2024-03" and 12: 24291 - 12 + 1 = 24280, which is 2023 * 12 + 4, so "2023-04".
    const int a = year * 12 + month - std::max(n, 1) + 1;
    int y = a / 12, m = a % 12;
    // December is a multiple of 12 and lands on month 0 of the following year. "2024-03" with 4
    // gives 24288, so year 2024 and month 0, corrected to "2023-12".
    if (m == 0) {
        m = 12;
        --y;
    }
    return QStringLiteral("%1-%2").arg(y).arg(m, 2, 10, QLatin1Char('0'));
}

QString monthlyLayout(MonthlyList list)
{
    // prepareMonthlyList uses the name twice: as the file name under hr_assets/ and as the report
    // name handed to `reps`.
    switch (list) {
    case MonthlyList::FixedTerm:
        return QStringLiteral("frxRQk2opred");
    case MonthlyList::Started:
        return QStringLiteral("frxRQk2pocet");
    case MonthlyList::Left:
        return QStringLiteral("frxRQk2prest");
    case MonthlyList::SickLeave:
        return QStringLiteral("frxRQk2bolfir");
    }
    return {};
}

QString monthlyTitle(MonthlyList list)
{
    switch (list) {
    case MonthlyList::FixedTerm:
        return QStringLiteral("Листа на вработени на ОПРЕДЕЛЕНО време во тековниот месец");
    case MonthlyList::Started:
        return QStringLiteral("Листа на ПРИМЕНИ вработени во тековниот месец");
    case MonthlyList::Left:
        return QStringLiteral("Листа на ОДЈАВЕНИ вработени во тековниот месец");
    case MonthlyList::SickLeave:
        return QStringLiteral("Листа на БОЛЕДУВАЊА во тековниот месец");
    }
    return {};
}

std::shared_ptr<report::MemorySource> monthlyRows(data::Connection& conn, const data::Session& session,
                                                  const QString& vrska, MonthlyList list, const QDate& today)
{
    // Each list's own condition on the payroll line, fixed text.
    const char* condition = "";
    // A list kind without a case here would keep the empty condition and show the payroll's lines
    // unfiltered.
    switch (list) {
    case MonthlyList::FixedTerm:
        condition = " and (r.st_opredeleno=1)";
        break;
    case MonthlyList::Started:
        // A null or '00' fails the comparison, a value such as '05' passes it.
        condition = " and (p.pocet>'00')";
        break;
    case MonthlyList::Left:
        condition = " and (p.prest>'00')";
        break;
    case MonthlyList::SickLeave:
        // The outer parentheses keep the `or` inside this condition; without them the second half
        // would bypass the payroll filter.
        condition = " and ((p.nad_cas>0) or ((p.cas_drug>0) and (p.osn_drug>0) and (substring(p.sif_drug,1,1)='1')))";
        break;
    }
    // The order has to match the select below: values are copied by position, and indexes 6
    // (datarg) and 9 (opdata2) are read again for the two computed columns.
    const QStringList fields{"edin",     "sifra",   "ime",      "prezime",  "mbroj",    "rabotno_mesto", "datarg",
                             "godstaz",  "messtaz", "opdata2",  "pocet",    "prest",    "izjasnuvanje",  "nad_cas",
                             "nad_proc", "nad_iznos", "cas_drug", "sif_drug", "osn_drug"};
    auto rows = std::make_shared<report::MemorySource>(fields + QStringList{"vozrast", "denop2"});
    // The inner join drops a payroll line whose employee is not in pl_rab for this knig and
    // client.
    data::ResultSet rs = conn.query(data::Sql(
        QStringLiteral("select p.edin, p.sifra, r.ime, r.prezime, r.mbroj, r.rabotno_mesto, r.datarg, p.godstaz,"
                       " p.messtaz, r.opdata2, p.pocet, p.prest, r.izjasnuvanje, p.nad_cas, p.nad_proc, p.nad_iznos,"
                       " p.cas_drug, p.sif_drug, p.osn_drug from plata2 p join pl_rab r on (r.knig=?) and"
                       " (r.client=?) and (r.sifra=p.sifra) where (p.vrska=?)%1 order by p.edin, p.sifra, p.brpri")
            .arg(QLatin1String(condition)),
        {session.knig, session.client, vrska}));
    while (rs.next()) {
        QVariantList v;
        for (int i = 0; i < fields.size(); ++i)
            v << rs.value(i);
        const QDate born = rs.value(6).toDate();
        // A missing birth date, or one in 1900 or earlier, gives 0.
        v << (born.isValid() && born.year() > 1900 ? QVariant(int(born.daysTo(today) / 365)) : QVariant(0));
        const QDate end = rs.value(9).toDate();
        // An end date already past gives a negative number: 5 March seen on 10 March is -5.
        v << (end.isValid() && end > QDate(1900, 1, 1) ? int(today.daysTo(end)) : 0);
        rows->appendRow(v);
    }
    return rows;
}

report::PreparedReport prepareMonthlyList(data::Connection& conn, ledger::Tf_reps& reps, const data::Session& session,
                                          const QString& vrska, MonthlyList list, const QDate& today)
{
    const QString name = monthlyLayout(list);
    report::Report rep =
        report::Report::fromFile(report::Layout::filePath(QStringLiteral("hr_assets/") + name + QStringLiteral(".xml")));
    reps.newHeaderRow();
    data::F(reps.Mtemp, "opis1")->setAsString(monthlyTitle(list));
    data::F(reps.Mtemp, "opis2")->setAsString(vrska);
    reps.Mtemp.post();
    ledger::ReportTitle title;
    title.klient = session.clientName;
    title.godina = session.godina;
    reps.prepare(rep, name, title);
    rep.bind(QStringLiteral("Qkadro2"), monthlyRows(conn, session, vrska, list, today));
    return rep.prepare();
}

report::PreparedReport preparePersonalRecord(data::Connection& conn, ledger::Tf_reps& reps,
                                             const data::Session& session, int sifra, bool filled,
                                             const QString& photoPath)
{
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("hr_assets/frxRformular1.xml")));
    reps.newHeaderRow();
    data::F(reps.Mtemp, "ima")->setAsInteger(filled ? 1 : 0);
    // The path is written only for a filled form whose photo is an existing file; otherwise opis1
    // stays as the new header row left it.
    if (filled && !photoPath.isEmpty() && QFileInfo(photoPath).isFile())
        data::F(reps.Mtemp, "opis1")->setAsString(photoPath);
    reps.Mtemp.post();
    ledger::ReportTitle title;
    title.klient = session.clientName;
    title.godina = session.godina;
    reps.prepare(rep, QStringLiteral("frxRformular1"), title);

    auto client = std::make_shared<report::ScratchRow>();
    {
        data::ResultSet rs = conn.query(data::Sql("select cl_ime, cl_mesto from clients where (knig=?) and (client=?)",
                                                  {session.knig, session.client}));
        // Both names are set even when the client is not found, then with null values.
        const bool found = rs.next();
        client->set(QStringLiteral("cl_ime"), found ? rs.value(0) : QVariant());
        client->set(QStringLiteral("cl_mesto"), found ? rs.value(1) : QVariant());
        while (rs.next()) {
        }
    }
    rep.bind(QStringLiteral("clients"), client);
    auto employee = std::make_shared<report::ScratchRow>();
    {
        data::ResultSet rs = conn.query(data::Sql(
            QStringLiteral("select %1 from pl_rab where (knig=?) and (client=?) and (sifra=?)").arg(recordFields().join(u',')),
            {session.knig, session.client, sifra}));
        // `filled` is tested first, so a blank form reads no row and its fields are set to null.
        const bool found = filled && rs.next();
        for (int i = 0; i < recordFields().size(); ++i)
            employee->set(recordFields()[i], found ? rs.value(i) : QVariant());
        // For a blank form the employee's row is still unread here; the loop uses it up.
        while (rs.next()) {
        }
    }
    rep.bind(QStringLiteral("rab"), employee);
    return rep.prepare();
}

} // namespace kovra::hr_assets
