/*
 * Builds the monthly return as semicolon-separated text and saves it in code page 1251. The line
 * methods format their values and pass them to add, which checks each line and appends it to
 * m_lines; bytes and save then write the lines in the order they were added, so callers set the
 * order of the records. m_rules, when set, switches employee to other field values and a different
 * seniority line.
 */
#include "payroll/mpin_txt.h"

#include "core/codepage.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "office/filenames.h"
#include "payroll/grossnet.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace kovra::payroll {

using core::Currency;

namespace {

QString who(const MpinRow& r)
{
    // Both names go in one arg call, so a percent sign in the first name is not taken for a
    // placeholder.
    return QStringLiteral("вработен %1 %2 %3").arg(r.sifra).arg(r.ime, r.prezime).trimmed();
}

} // namespace

QString MpinTextWriter::plain(Currency v)
{
    // Four places, then trailing zeros go: 1250.5000 becomes 1250.5 and 1250.0000 becomes 1250.
    // The check for a point keeps the zeros of a number without decimals.
    QString s = v.toString(4);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s == u"-0" ? QStringLiteral("0") : s;
}

QString MpinTextWriter::whole(Currency v)
{
    // Zero or less leaves the field empty; decimals are kept. Where a zero has to appear, plain is
    // called directly.
    return v > Currency() ? plain(v) : QString();
}

QString MpinTextWriter::rate(Currency v)
{
    return v > Currency() ? plain(v) : QString();
}

QString MpinTextWriter::taxNumber(const QString& cl_edb)
{
    // Each "MK" and blank is removed wherever it stands, after mb_en2 has converted the text.
    return core::mb_en2(cl_edb).remove(QStringLiteral("MK")).remove(u' ');
}

QString MpinTextWriter::collectiveFileName(const QString& taxNumber, int godina, const QString& mes,
                                           const QString& obligation, const QString& vid)
{
    // For example MPI3_4000_2024_03_101_110.txt. The month is text, so a leading zero has to come
    // from the caller.
    return QStringLiteral("MPI3_%1_%2_%3_%4_%5.txt").arg(taxNumber).arg(godina).arg(mes, obligation, vid);
}

QString MpinTextWriter::returnsFolder()
{
    const QString base = core::Settings::instance().value(QStringLiteral("folders.mpin_returns")).trimmed();
    // An unset or blank setting falls back to a folder under the work directory.
    return base.isEmpty() ? QDir(core::paths::workDir()).filePath(QStringLiteral("MPPP-prijavi")) : base;
}

QString MpinTextWriter::folder(const QString& taxNumber, int godina)
{
    return office::pathUnder(office::pathUnder(returnsFolder(), taxNumber), QString::number(godina));
}

void MpinTextWriter::add(const QStringList& fields, const QString& whose)
{
    // The format has no quoting: a semicolon would shift every later field, and a line break would
    // split the record.
    for (const QString& f : fields)
        if (f.contains(u';') || f.contains(u'\n') || f.contains(u'\r'))
            throw MpinError(QStringLiteral("Текстот „%1“ (%2) содржи „;“ или нов ред: датотеката не е креирана.")
                                .arg(f.simplified(), whose));
    // The last field is closed by a semicolon too.
    const QString line = fields.join(u';') + u';';
    // A trial conversion whose result is dropped. Failing here lets the message name the record
    // concerned, and the line is not yet in m_lines.
    try {
        (void)core::toCodepage(line, core::Codepage::Cp1251);
    } catch (const core::EncodingError& e) {
        throw MpinError(QStringLiteral("%1 (%2): датотеката не е креирана.").arg(QString::fromUtf8(e.what()), whose));
    }
    m_lines << line;
}

void MpinTextWriter::monthLine(const MonthParams& m)
{
    QStringList f{plain(m.mpp), plain(m.dosl), rate(m.pnz), plain(m.casovi), rate(m.zdrv), rate(m.nevrb), rate(m.zzdrv),
                  QStringLiteral("1")};
    // Both branches add nine fields, 17 in all, so pdan keeps its place. The limit is written with
    // the exemption added: 80000 and 8000 give 88000.
    if (m.pdd1 > Currency())
        f << rate(m.granica1 + m.dosl) << QString() << QString() << QString() << plain(m.pdan) << plain(m.pdd1)
          << QString() << QString() << QString();
    else
        f << QString() << QString() << QString() << QString() << plain(m.pdan) << QString() << QString() << QString()
          << QString();
    add(f, QStringLiteral("месечни параметри"));
}

void MpinTextWriter::returnLine(const QString& mes, int godina, const QString& obligation, const QString& vid)
{
    add({mes, QString::number(godina), obligation, vid, QStringLiteral("1")}, QStringLiteral("пријава"));
}

void MpinTextWriter::payerLine(const MpinPayer& p)
{
    // Fifteen fields by position; mesto fills two of them, and the empty ones hold their places.
    add({p.edb, p.mb, p.ime, QString(), p.tel1, p.tel2, p.adresa, QString(), p.mesto, p.mesto, p.opst, p.post,
         p.kontakt, p.tel3, p.email},
        QStringLiteral("исплатувач ") + p.ime);
}

void MpinTextWriter::employee(const MpinRow& r)
{
    // Leaves before the counter moves, so skipped rows make no gaps in the numbering.
    if (r.sifra <= 0)
        return;
    const QString number = QString::number(++m_number);
    const QString pez = r.fp ? QStringLiteral("5002") : r.pez;
    const QString edin = r.edin.isEmpty() ? QStringLiteral("001") : r.edin;
    // The seven leading fields, shared with the second line below so that both carry the same
    // number.
    const QStringList person{number, r.mbroj, core::mb_en2(r.prezime), core::mb_en2(r.ime), edin, pez, r.opstina};
    const QString zero = QStringLiteral("0.00");
    const bool agent = m_rules && m_rules->agent;
    // The payroll window writes the other income's code as a number.
    const QString sif_drug = m_rules ? QString::number(r.sif_drug.trimmed().toInt()) : r.sif_drug;
    // 46 fields counting the seven of person. The reader can tell them apart only by position, so
    // an unused one is written empty rather than left out.
    QStringList f = person;
    f << (r.st_den > 0 ? QString::number(r.st_den) : QString()) << whole(r.cas_r) << whole(r.cas_pr)
      << whole(r.cas_ne) << whole(r.plata_ef) << whole(r.nad_cas) << GrossNet::boled_proc_kod(r.nad_proc)
      << whole(r.nad_iznos) << QString() << whole(r.plata_vkup) << whole(r.pio1) << whole(r.pio2)
      << whole(r.zdrav1) << whole(r.zdrav2) << whole(r.dzdrav1) << whole(r.dzdrav2) << whole(r.nevrab1)
      << whole(r.nevrab2) << whole(r.persdan) << r.sif_staz << r.sif_oslpd << QString() << QString() << QString()
      << QString() << zero << zero << zero << sif_drug << plain(r.cas_drug) << whole(r.osn_drug)
      << (agent ? m_rules->email : QString()) << r.pocet << r.prest << r.sif_prom << r.brpri.left(1)
      << whole(r.plata_ef + r.nad_iznos) << (agent ? QString() : whole(r.zaisplata)) << r.transakciona;
    add(f, who(r));
    // seniorityLine decides for itself whether a line is due; returning here keeps the row from
    // also getting the one below.
    if (m_rules) {
        seniorityLine(r, person);
        return;
    }
    // The empty degree is tested separately because "123" contains the empty string.
    if (r.benst.isEmpty() || !QStringLiteral("123").contains(r.benst))
        return;
    const QString days = r.st_den > 0 ? QString::number(r.st_den) : QString();
    QStringList b = person;
    // Fills fields 8 to 26, so that the code lands in field 27. With 36 to 42 blank as well, this
    // line has 46 fields like the first.
    for (int i = 8; i <= 26; ++i)
        b << QString();
    b << QStringLiteral("2911") << QString() << r.benst << QStringLiteral("1") << days << days << whole(r.plata_vkup)
      << whole(r.benstaz) << zero;
    for (int i = 36; i <= 42; ++i)
        b << QString();
    b << r.brpri << QString() << QString() << r.transakciona;
    add(b, who(r));
}

void MpinTextWriter::seniorityLine(const MpinRow& r, const QStringList& person)
{
    // Needs m_rules to be set, which employee checks before calling. No line is written for an
    // unknown degree, for obligation 201, or when the two seniority amounts together are not above
    // zero.
    const QString code = seniorityCode(r.benst);
    if (code.isEmpty() || m_rules->obligation.trimmed() == u"201" || r.benstaz + r.benstaz2 <= Currency())
        return;
    // A start or leaving day that does not read as a day gives the month's
    // first or last one.
    const auto day = [](const QString& text, int otherwise) {
        // toInt gives 0 for empty or non-numeric text, which selects the fallback; "05" is written
        // as 5.
        const int d = text.trimmed().toInt();
        return QString::number(d > 0 ? d : otherwise);
    };
    // The second line keeps the names and the unit as stored.
    QStringList b{person[0], r.mbroj, r.prezime, r.ime, r.edin, person[5], r.opstina};
    for (int i = 8; i <= 26; ++i)
        b << QString();
    // Field 27 onward, in the same positions as the other seniority line, but with real start and
    // leaving days and benstaz2 in field 35.
    b << code << QString() << r.benst << day(r.pocet, 1) << day(r.prest, m_rules->denovi)
      << (r.st_den > 0 ? QString::number(r.st_den) : QString()) << whole(r.plata_vkup) << whole(r.benstaz)
      << whole(r.benstaz2);
    for (int i = 36; i <= 42; ++i)
        b << QString();
    b << r.brpri.left(1) << QString() << QString() << r.transakciona;
    add(b, who(r));
}

QString MpinTextWriter::payerKind(const QString& vid, const QString& obligation)
{
    // Two obligations override the kind: 201 gives 210 and 242 gives 150. For the others vid is
    // returned as it came, blanks included.
    const QString o = obligation.trimmed();
    if (o == u"201")
        return QStringLiteral("210");
    if (o == u"242")
        return QStringLiteral("150");
    return vid;
}

bool MpinTextWriter::agentCase(const QString& obligation, const QString& vid)
{
    const QString o = obligation.trimmed();
    // Both conditions must hold: 505 with kind 310 qualifies, 505 with another kind does not.
    return (o == u"505" || o == u"509") && vid.trimmed() == u"310";
}

QString MpinTextWriter::seniorityCode(const QString& degree)
{
    // Several degrees share a code. The empty result for an unlisted degree is what makes
    // seniorityLine write nothing.
    const QString d = degree.trimmed();
    if (d == u"1" || d == u"3" || d == u"6")
        return QStringLiteral("2911");
    if (d == u"2")
        return QStringLiteral("122");
    if (d == u"4")
        return QStringLiteral("5811");
    if (d == u"5")
        return QStringLiteral("8039");
    return {};
}

QByteArray MpinTextWriter::bytes() const
{
    QByteArray out;
    // Every line ends in CR LF, the last one included. The same conversion was already tried in
    // add.
    for (const QString& line : m_lines)
        out += core::toCodepage(line, core::Codepage::Cp1251) + "\r\n";
    return out;
}

void saveReturnFile(const QString& path, const QByteArray& data)
{
    const QString dir = QFileInfo(path).absolutePath();
    // Creates missing parent folders too, and succeeds when the folder is already there.
    if (!QDir().mkpath(dir))
        throw core::FileError(QStringLiteral("Папката не може да се креира"), dir);
    // QSaveFile writes to a temporary file and replaces the target on commit. The checks run in
    // order, so a short write never reaches commit and an existing return stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw core::FileError(QStringLiteral("Датотеката не може да се запише: %1").arg(file.errorString()), path);
}

void MpinTextWriter::save(const QString& path) const
{
    // The bytes are complete before the target is opened, so a conversion error leaves the disk
    // untouched.
    saveReturnFile(path, bytes());
}

} // namespace kovra::payroll
