/*
 * Builds and saves the yearly return in three forms, a summary text, a detail text and an XML
 * document, and reads a detail text back in. writeReturnFiles calls applyRows, reads the client
 * and the codes with their persons, passes them to buildReturnFiles, which uses neither database
 * nor disk, and saves the bytes. The texts carry transliterated names, the XML the names as
 * stored. importDetailFile goes the other way, turning detail lines into rows for the current
 * kind.
 */
#include "payrollreports/annualfiles.h"

#include "core/codepage.h"
#include "core/errors.h"
#include "core/paths.h"
#include "core/text.h"
#include "data/connection.h"
#include "data/importedfiles.h"
#include "data/sql.h"
#include "office/filenames.h"
#include "office/textfiles.h"
#include "office/xml.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/annualreturn.h"
#include "payrollreports/dm2_payrollreports.h"
#include "shell/clients.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kovra::payrollreports {

using data::Sql;

namespace {

// Widths of total1 to total6 in a summary record: the number of persons, then the five sums in the
// order of DetailLine::amounts.
constexpr int SumarWidths[] = {5, 12, 12, 10, 12, 12};

// A text padded with blanks to `width`; a longer one is written whole.
QString textField(const QString& text, int width) { return text.leftJustified(width, u' '); }

// Transliterated, the leading blank of a split's second part kept.
QString mbEnPart(const QString& part)
{
    const QString t = core::mb_en(part);
    return part.startsWith(u' ') && !t.isEmpty() ? u' ' + t : t;
}

QByteArray line(const QString& text) { return core::toCodepage(text, core::Codepage::Cp1251) + "\r\n"; }

} // namespace

// MK is removed after the transliteration, wherever it stands in the text.
QString taxNumber(const QString& cl_edb) { return core::mb_en2(cl_edb).remove(QStringLiteral("MK")); }

std::pair<QString, QString> splitAtLastBlank(const QString& text)
{
    // "A B 12" gives "A B" and " 12", the blank staying with the second part. A text without a
    // blank comes back whole as both parts, so a one-word name fills first and last name alike.
    const QString t = text.trimmed();
    const qsizetype p = t.lastIndexOf(u' ');
    if (p < 0)
        return {t, t};
    return {t.left(p), t.mid(p)};
}

QString returnDate(const QDate& date) { return date.toString(QStringLiteral("dd/MM/yyyy")); }

ReturnClient readReturnClient(Dm2PayrollReports& dm)
{
    const shell::Dm1Clients& c = dm.payroll().clients();
    ReturnClient r;
    r.client = dm.session().client;
    r.godina = dm.session().godina;
    r.cl_edb = c.clientText(QStringLiteral("cl_edb"));
    r.cl_ime = c.clientText(QStringLiteral("cl_ime"));
    r.cl_adresa = c.clientText(QStringLiteral("cl_adresa"));
    r.cl_mesto = c.clientText(QStringLiteral("cl_mesto"));
    r.kontakt = c.clientText(QStringLiteral("kontakt"));
    r.embg1 = c.clientText(QStringLiteral("embg1"));
    r.upravitel = c.clientText(QStringLiteral("upravitel"));
    r.embg2 = c.clientText(QStringLiteral("embg2"));
    r.tel3 = c.clientText(QStringLiteral("tel3"));
    r.cl_tel1 = c.clientText(QStringLiteral("cl_tel1"));
    r.cl_tel2 = c.clientText(QStringLiteral("cl_tel2"));
    r.email = c.clientText(QStringLiteral("email"));
    return r;
}

// The codes are read out completely and the first result set is closed before the persons of each
// are queried. Codes without persons stay in the list, because the XML writes their totals too.
QList<ReturnCode> readReturnCodes(data::Connection& c, const data::Session& s)
{
    QList<ReturnCode> codes;
    {
        data::ResultSet rs = c.query(
            Sql("select kod, inp1, inp2, inp3, inp4, inp5, inp6, inp7 from pddgikod where gioz=1 order by red, kod"));
        while (rs.next()) {
            ReturnCode code;
            code.kod = rs.text(0);
            for (int i = 0; i < 7; ++i)
                code.inp[i] = rs.text(1 + i).trimmed();
            codes << code;
        }
    }
    for (ReturnCode& code : codes) {
        // One line per embg: several kinds vid with the same kod are added together, and max picks
        // one name where the rows differ. The kinds come from the rows with an empty kcg, the
        // payments from the session's kcg.
        data::ResultSet rs = c.query(
            Sql("select a.embg, max(a.imeprez), sum(a.bruto), sum(a.odbitoci), sum(a.danos), sum(a.persdan), sum(a.neto)"
                " from pdd_gi a join pdd_givid b on (b.knig=a.knig) and (b.kcg='') and (b.vid=a.vid)"
                " where (a.kcg=?) and (a.gioz=1) and (a.bruto>0) and (b.kod=?) group by a.embg order by a.embg",
                {s.kcg(), code.kod}));
        while (rs.next()) {
            DetailLine p;
            p.embg = rs.text(0);
            p.imeprez = rs.text(1);
            // Rounded per person, before anything is added up, so that the totals in the summary
            // equal the sum of the detail lines.
            for (int i = 0; i < 5; ++i)
                p.amounts[i] = rs.amount(2 + i).roundToUnits();
            code.persons << p;
        }
    }
    return codes;
}

ReturnFiles buildReturnFiles(const ReturnClient& client, const QList<ReturnCode>& codes, const QDate& date)
{
    const QString edb = taxNumber(client.cl_edb);
    const QString datum = returnDate(date);
    const auto [street, number] = splitAtLastBlank(client.cl_adresa);
    const auto [kontaktIme, kontaktPrezime] = splitAtLastBlank(client.kontakt);
    const auto [upravitelIme, upravitelPrezime] = splitAtLastBlank(client.upravitel);

    ReturnFiles files;
    files.sumar += line(textField(edb, 13));
    files.sumar += line(textField(core::mb_en(client.cl_ime), 60));
    files.sumar += line(QString::number(client.godina));
    files.sumar += line(textField(core::mb_en(street), 25));
    files.sumar += line(textField(mbEnPart(number), 10));
    // The client has one place, so it fills this line and the next, as it fills opstina and
    // naseleno_mesto in the XML.
    files.sumar += line(textField(core::mb_en(client.cl_mesto), 30));
    files.sumar += line(textField(core::mb_en(client.cl_mesto), 30));
    files.sumar += line(textField(core::mb_en(client.kontakt), 15));
    files.sumar += line(textField(core::mb_en(client.tel3), 15));
    files.sumar += line(textField(client.email, 60));

    office::XmlDocument doc(office::XmlEncoding::Utf8, false, office::XmlDeclaration::None);
    QDomElement root = doc.createRoot(QStringLiteral("pdd_gi_2012"));
    const auto add = [&root](const char* name, const QString& text) { office::appendElement(root, QLatin1String(name), text); };
    add("datumpriem", datum);
    add("ujp_prijava_broj", QString());
    add("edb", edb);
    add("naziv", client.cl_ime);
    add("broj_ulica", number);
    add("ulica_broj", street);
    add("opstina", client.cl_mesto);
    add("naseleno_mesto", client.cl_mesto);
    add("telefon", client.cl_tel1);
    add("telefaks", client.cl_tel2);
    add("eposta", client.email);
    add("godina", QString::number(client.godina));

    for (const ReturnCode& code : codes) {
        // totals[0] counts the persons and totals[1] to totals[5] add up their amounts. In the
        // loop after the summary record, inp[k] names the element that takes totals[k - 1], so
        // inp[1] takes the count; inp[0] is kept for the person elements.
        std::array<qint64, 6> totals{};
        totals[0] = code.persons.size();
        for (const DetailLine& p : code.persons)
            for (int i = 0; i < 5; ++i)
                totals[1 + i] += p.amounts[i];
        if (totals[0] > 0) {
            office::FixedWidthFormat f;
            f.fields << office::FixedField{QStringLiteral("kod"), int(code.kod.size())};
            // Zero-padded and right-aligned: 3 persons give 00003, a sum of 12500 gives
            // 000000012500.
            for (int i = 0; i < 6; ++i)
                f.fields << office::FixedField{QStringLiteral("total%1").arg(i + 1), SumarWidths[i],
                                               office::FixedField::Align::Right, QLatin1Char('0')};
            office::FixedWidthWriter w(f);
            QStringList values{code.kod};
            for (int i = 0; i < 6; ++i) {
                // Throws before anything is saved, as writeReturnFiles writes the files only after
                // the build is complete.
                if (totals[i] < 0)
                    throw core::KovraError(QStringLiteral("Код %1: негативен збир не може да се запише").arg(code.kod));
                values << QString::number(totals[i]);
            }
            w.writeRecord(values);
            files.sumar += w.bytes();
        }
        // The code's totals, also of a code without persons.
        for (int k = 1; k < 7; ++k)
            if (!code.inp[k].isEmpty())
                office::appendElement(root, QStringLiteral("input") + code.inp[k], QString::number(totals[k - 1]));
    }

    // A second pass, so that the XML has the totals of all codes ahead of the first person.
    for (const ReturnCode& code : codes) {
        if (code.persons.isEmpty())
            continue;
        office::FixedWidthWriter lines(detailFormat(code.kod));
        // A copy is transliterated for the text; code.persons keeps the stored names for the XML.
        QList<DetailLine> named = code.persons;
        for (DetailLine& p : named)
            p.imeprez = core::mb_en(p.imeprez);
        writeDetailLines(lines, code.kod, named);
        files.poed += lines.bytes();
        int n = 0;
        for (const DetailLine& p : code.persons) {
            if (code.inp[0].isEmpty())
                break;
            QDomElement person = office::appendElement(root, code.inp[0]);
            // id counts from 1, rowname from 0: the first person has id 1 and rowname 0.
            person.setAttribute(QStringLiteral("id"), n + 1);
            const auto child = [&person, n](int i, const QString& text) {
                QDomElement e = office::appendElement(person, QStringLiteral("input%1").arg(i), text);
                e.setAttribute(QStringLiteral("rowname"), n);
                e.setAttribute(QStringLiteral("colname"), QStringLiteral("I%1").arg(i));
            };
            child(1, p.embg);
            child(2, p.imeprez);
            // An amount is written only where its total has an element too: for i = 0, inp[2]
            // names the total of the first amount, and the person's own goes to input3.
            for (int i = 0; i < 5; ++i)
                if (!code.inp[2 + i].isEmpty())
                    child(3 + i, QString::number(p.amounts[i]));
            ++n;
        }
    }

    add("sostavuvac_ime", kontaktIme);
    add("sostavuvac_prezime", kontaktPrezime);
    add("sostavuvac_datum", datum);
    add("sostavuvac_edb", client.embg1);
    add("sostavuvac_svojstvo", QStringLiteral("сметководител"));
    add("odgovoren_ime", upravitelIme);
    add("odgovoren_prezime", upravitelPrezime);
    add("datumpriem", datum);
    add("odgovoren_edb", client.embg2);
    add("pecat", QStringLiteral("!--elektronski potpisana--"));
    add("odgovoren_svojstvo", QStringLiteral("управител"));
    add("zabeleska", QStringLiteral("!--nema--"));
    files.xml = doc.toBytes(2);
    return files;
}

QString returnFolder(const ReturnClient& client)
{
    return clientYearFolder(QStringLiteral("folders.pdd_gi"), QStringLiteral("pdd-gi"), client);
}

// Client 15 in 2024 gets the folder "15 - " plus the name, under 2024 in the base folder. The trim
// after the cut to 20 characters removes a blank left at the end.
QString clientYearFolder(const QString& key, const QString& defaultName, const ReturnClient& client)
{
    const QString base = core::paths::settingFolder(key, defaultName);
    const QString name = QString::number(client.client) + QStringLiteral(" - ") + core::mb_en2(client.cl_ime).left(20).trimmed();
    return office::pathUnder(QDir(base).filePath(QString::number(client.godina)), name);
}

QString writeReturnFiles(Dm2PayrollReports& dm, const QDate& today)
{
    // The codes are read by SQL from the database, so edits still held in the datasets must be
    // sent first or the files would miss them.
    dm.applyRows();
    const ReturnClient client = readReturnClient(dm);
    const ReturnFiles files = buildReturnFiles(client, readReturnCodes(dm.connection(), dm.session()), today);
    const QString folder = returnFolder(client);
    if (!QDir().mkpath(folder))
        throw core::FileError(QStringLiteral("Папката не може да се создаде"), folder);
    const QDir dir(folder);
    office::saveBytes(dir.filePath(QStringLiteral("gi_sumar.txt")), files.sumar);
    office::saveBytes(dir.filePath(QStringLiteral("gi_poed.txt")), files.poed);
    const QString xml = dir.filePath(QStringLiteral("pddgi.xml"));
    office::saveBytes(xml, files.xml);
    return xml;
}

QString detailImportPath()
{
    const QString dir = QDir(core::paths::importDir()).filePath(QStringLiteral("Plata"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("gi_poed.txt"));
}

int importDetailFile(AnnualReturn& ret, Dm2PayrollReports& dm, const QString& path)
{
    // Returns 0 before the file is touched when changes are not allowed or no code is current.
    if (!dm.mayChange() || dm.currentKod().isEmpty())
        return 0;
    QFile f(path);
    if (!f.exists())
        throw core::KovraError(QStringLiteral("Не постои фајл ") + path);
    if (!f.open(QIODevice::ReadOnly))
        throw core::FileError(QStringLiteral("Фајлот не може да се прочита"), path);
    const QByteArray bytes = f.readAll();
    const QList<DetailLine> lines = readDetailFile(bytes, dm.currentKod(), path);
    QList<ReturnRow> rows;
    for (const DetailLine& l : lines) {
        ReturnRow r;
        r.vid = dm.currentVid();
        r.embg = l.embg;
        r.imeprez = l.imeprez;
        // The amounts stand in the order of the sums in readReturnCodes: bruto, odbitoci, danos,
        // persdan, neto.
        r.bruto = l.amounts[0];
        r.odbitoci = l.amounts[1];
        r.danos = l.amounts[2];
        r.persdan = l.amounts[3];
        r.neto = l.amounts[4];
        rows << r;
    }
    // The bytes that were parsed also describe the import, under a key that ends in the kind, so
    // each vid has its own. writeRows gets it together with the rows.
    const data::ImportedFile seen =
        data::yearImport(dm.session(), QStringLiteral("payrollreports.gi_poed.") + dm.currentVid(), bytes,
                          QFileInfo(path).fileName());
    ret.writeRows(rows, {}, {}, &seen);
    return int(rows.size());
}

} // namespace kovra::payrollreports
