/*
 * Builds the monthly XML return of contract payments and saves it to disk. writeContractReturn
 * drives the path: it checks the month text, reads the client, derives the dates, reads the
 * grouped rows and builds the whole document in memory before it touches the folder. Amounts are
 * rounded to whole units while the rows are read, so the row elements and the totals work from the
 * same integers and agree with each other. The elements appear in the order of the append calls,
 * so moving a call changes the file.
 */
#include "payrollreports/mi_din.h"

#include "core/errors.h"
#include "core/formats.h"
#include "data/fields.h"
#include "office/textfiles.h"
#include "office/xml.h"
#include "payrollreports/dm2_contracts.h"
#include "payrollreports/dm2_payrollreports.h"

#include <QDir>

namespace kovra::payrollreports {

using data::F;

namespace {

QString slashDate(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

QString number(qint64 n) { return QString::number(n); }

// One block of totals. broj counts return rows, which are already groups of payments, not single
// payments.
struct Totals {
    qint64 broj = 0, pio = 0, zdrav = 0, persdan = 0, isplateno = 0;
    void add(const ContractReturnRow& r)
    {
        ++broj;
        pio += r.pio;
        zdrav += r.zdrav;
        persdan += r.persdan;
        isplateno += r.isplateno;
    }
};

} // namespace

// Blanks around the number are accepted, so " 7 " gives 7, while "", "0", "13" and "7a" throw. The
// message quotes the text as typed, before trimming.
int contractMonth(const QString& text)
{
    bool ok = false;
    const int month = text.trimmed().toInt(&ok);
    if (!ok || month < 1 || month > 12)
        throw core::KovraError(QStringLiteral("Месецот треба да е број од 1 до 12: \"%1\"").arg(text));
    return month;
}

MonthlyReturnDates monthlyReturnDates(int godina, int month)
{
    MonthlyReturnDates d;
    d.od = QDate(godina, month, 1);
    // A month has 28 to 31 days, so 35 days after the first always falls early in the following
    // month: 1 January leads to 5 February, and 1 December to 5 January of the next year.
    const QDate later = d.od.addDays(35);
    const QDate next(later.year(), later.month(), 1);
    // The day before the next month's first is this month's last day, leap years included. For
    // February 2024, next is 1 March, so the period ends on 29 February and the deadline is 20
    // March.
    d.doDate = next.addDays(-1);
    d.rok = QDate(next.year(), next.month(), 20);
    return d;
}

QList<ContractReturnRow> readContractReturnRows(Dm2Contracts& dm, int month)
{
    // Has to run before the loop: the month is passed only here, and the rows walked below are not
    // checked against it.
    dm.openMonth(month);
    QList<ContractReturnRow> rows;
    data::Query& q = dm.Qdog_delo4;
    for (q.first(); !q.eof(); q.next()) {
        ContractReturnRow r;
        // Trimmed because buildContractReturn compares the code exactly with "1", "2" and "3"; a
        // padded code would miss its type's totals.
        r.viddog = F(q, "viddog")->asString().trimmed();
        r.embg = F(q, "embg")->asString();
        r.imeprez = F(q, "imeprez")->asString();
        r.status = F(q, "status")->asString();
        // Kept as text, since it is only printed and never summed; the four amounts below stay
        // integers for Totals.
        r.ptrosok = number(F(q, "ptrosok")->asCurrency().roundToUnits());
        r.pio = F(q, "pio")->asCurrency().roundToUnits();
        r.zdrav = F(q, "zdrav")->asCurrency().roundToUnits();
        r.persdan = F(q, "persdan")->asCurrency().roundToUnits();
        r.isplateno = F(q, "isplateno")->asCurrency().roundToUnits();
        rows << r;
    }
    q.close();
    return rows;
}

QByteArray buildContractReturn(const ReturnClient& client, const MonthlyReturnDates& dates,
                               const QList<ContractReturnRow>& rows, const QDateTime& now, const QDate& today)
{
    const QString popolnuvanje = slashDate(today);
    const auto [kontaktIme, kontaktPrezime] = splitAtLastBlank(client.kontakt);
    const auto [upravitelIme, upravitelPrezime] = splitAtLastBlank(client.upravitel);

    office::XmlDocument doc(office::XmlEncoding::Utf8);
    QDomElement root = doc.createRoot(QStringLiteral("mi_d_in"));
    const auto add = [&root](const QString& name, const QString& text) { office::appendElement(root, name, text); };
    add(QStringLiteral("ujp_prijava_broj"), QStringLiteral(" "));
    add(QStringLiteral("datumpriem"), core::dateTimeText(now));
    add(QStringLiteral("edb"), taxNumber(client.cl_edb));
    add(QStringLiteral("naziv"), client.cl_ime);
    add(QStringLiteral("telefon"), client.cl_tel1);
    add(QStringLiteral("email"), client.email);
    add(QStringLiteral("datumod"), slashDate(dates.od));
    add(QStringLiteral("datumdo"), slashDate(dates.doDate));
    add(QStringLiteral("rok_podnesuvanje"), slashDate(dates.rok));
    add(QStringLiteral("ispravka_na_prijava"), QStringLiteral("false"));
    add(QStringLiteral("ujp_prijava_broj_ispravka"), QString());

    const auto addTotals = [&add](const QString& prefix, const Totals& t) {
        add(prefix + QStringLiteral("_broj"), number(t.broj));
        add(prefix + QStringLiteral("_ppio"), number(t.pio));
        add(prefix + QStringLiteral("_pzo"), number(t.zdrav));
        add(prefix + QStringLiteral("_pdd"), number(t.persdan));
        add(prefix + QStringLiteral("_isplaten_neto"), number(t.isplateno));
    };
    // Each type code with the prefix of its five total elements. A type without rows still gets
    // its elements, with zeros. Rows of another code enter only the vkupno block: codes 1, 1, 2
    // and 4 give counts of 2, 1 and 0, and 4 in vkupno.
    const std::pair<const char*, const char*> types[] = {{"1", "dogovor_delo"}, {"2", "avtorski_dogovor"}, {"3", "drug_dogovor"}};
    Totals all;
    for (const auto& [viddog, prefix] : types) {
        Totals t;
        for (const ContractReturnRow& r : rows)
            if (r.viddog == QLatin1String(viddog))
                t.add(r);
        addTotals(QLatin1String(prefix), t);
    }
    for (const ContractReturnRow& r : rows)
        all.add(r);
    addTotals(QStringLiteral("vkupno"), all);

    int n = 0;
    for (const ContractReturnRow& r : rows) {
        QDomElement row = office::appendElement(root, QStringLiteral("mi_d_in_dynamic"));
        // id counts from 1 and rowname from 0, so the third row has id 3 and rowname 2.
        row.setAttribute(QStringLiteral("id"), n + 1);
        // Captures n by value and is made anew for each row, so it has to stay inside the loop to
        // see the current number.
        const auto child = [&row, n](const char* name, const char* col, const QString& text) {
            QDomElement e = office::appendElement(row, QLatin1String(name), text);
            e.setAttribute(QStringLiteral("rowname"), n);
            e.setAttribute(QStringLiteral("colname"), QLatin1String(col));
        };
        child("vid_dogovor", "L1", r.viddog);
        child("embg_obvrznik", "L2", r.embg);
        child("naziv_obvrznik", "L3", r.imeprez);
        child("iznos_ppio", "L4", number(r.pio));
        child("iznos_pzo", "L5", number(r.zdrav));
        child("iznos_pdd", "L6", number(r.persdan));
        // The portal's form names the last four columns alike.
        child("iznos_platen_neto", "L6", number(r.isplateno));
        child("status", "L6", r.status);
        child("trosok_avtorsko_delo", "L6", r.ptrosok);
        ++n;
    }

    add(QStringLiteral("sostavuvac_ime"), kontaktIme);
    add(QStringLiteral("sostavuvac_prezime"), kontaktPrezime);
    add(QStringLiteral("sostavuvac_edb"), client.embg1);
    add(QStringLiteral("sostavuvac_svojstvo"), QStringLiteral("сметководител"));
    add(QStringLiteral("datumpopolnuvanje"), popolnuvanje);
    add(QStringLiteral("odgovoren_ime"), upravitelIme);
    add(QStringLiteral("odgovoren_prezime"), upravitelPrezime);
    add(QStringLiteral("odgovoren_edb"), client.embg2);
    add(QStringLiteral("odgovoren_svojstvo"), QStringLiteral("одговорен"));
    add(QStringLiteral("datumpriem"), popolnuvanje);
    add(QStringLiteral("pecat"), QStringLiteral("!--elektronski potpisana--"));
    add(QStringLiteral("zabeleska"), QStringLiteral("!--nema--"));
    return doc.toBytes(2);
}

QString writeContractReturn(Dm2PayrollReports& dm, const QString& monthText, const QDateTime& now)
{
    // Checked first, so a wrong month stops the command before the database is read.
    const int month = contractMonth(monthText);
    const ReturnClient client = readReturnClient(dm);
    const QByteArray xml = buildContractReturn(client, monthlyReturnDates(client.godina, month),
                                               readContractReturnRows(dm.contracts, month), now, now.date());
    const QString folder = clientYearFolder(QStringLiteral("folders.mi_din"), QStringLiteral("mi-din"), client);
    // mkpath also succeeds when the folder already exists, so a repeated run passes. By now the
    // document is complete, and a failed read has left no folder behind.
    if (!QDir().mkpath(folder))
        throw core::FileError(QStringLiteral("Папката не може да се создаде"), folder);
    // The month has no leading zero: March gives mi_din_3.xml. A second run for the same client,
    // year and month goes to the same path.
    const QString path = QDir(folder).filePath(QStringLiteral("mi_din_") + QString::number(month) + QStringLiteral(".xml"));
    office::saveBytes(path, xml);
    return path;
}

} // namespace kovra::payrollreports
