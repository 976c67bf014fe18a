/*
 * Builds the XML return in memory and works out the folder and file name it belongs under. The
 * header carries totals summed over the employees, then comes a block per employee, holding its
 * periods grouped by kind. One table of element names and member pointers drives both the totals
 * and the employee blocks, so the two keep the same order and the same fields. Element texts pass
 * through a small writer that refuses unsuitable characters with an MpinError, which leaves the
 * caller with no document at all.
 */
#include "payroll/mpin_xml.h"

#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "office/filenames.h"

#include <QDir>
#include <QXmlStreamWriter>

namespace kovra::payroll {

using core::Currency;

namespace {

// Elements are written one per line; a text XML cannot carry, or one that
// would break that layout, is refused naming where it stands.
class Writer {
public:
    explicit Writer(QString* out) : m_w(out)
    {
        m_w.setAutoFormatting(true);
        m_w.setAutoFormattingIndent(2);
    }
    void start(const QString& name) { m_w.writeStartElement(name); }
    void end() { m_w.writeEndElement(); }
    void attribute(const QString& name, const QString& value) { m_w.writeAttribute(name, value); }
    void text(const QString& name, const QString& value)
    {
        // Tabs and line breaks are control characters too, so they are refused although XML could
        // hold them. The whole value is checked before its element is started. Attributes do not
        // pass this check; the ones written here are constants.
        for (const QChar ch : value)
            if (ch.category() == QChar::Other_Control || ch.isNonCharacter())
                throw MpinError(QStringLiteral("Текстот „%1“ во %2 (%3) содржи знак што XML не го пренесува:"
                                               " датотеката не е креирана.")
                                    .arg(value.simplified(), name, m_who));
        // An empty value still gets its element, in the self-closing form, so the element's place
        // in the layout is kept.
        if (value.isEmpty())
            m_w.writeEmptyElement(name);
        else
            m_w.writeTextElement(name, value);
    }
    void amount(const QString& name, Currency v) { text(name, MpinTextWriter::plain(v)); }
    void number(const QString& name, qint64 v) { text(name, QString::number(v)); }
    // The name stays in force for later messages until it is set again; before the first employee
    // the payer is named.
    void who(const QString& w) { m_who = w; }

private:
    QXmlStreamWriter m_w;
    QString m_who = QStringLiteral("исплатувач");
};

// The pointer to member lets one loop read the same field from every employee.
struct Sum {
    const char* element;
    Currency MpinXmlEmployee::* field;
};

// The employee totals, in the order of the header's sums and of each
// employee's block (the employee's element names end in "Vrab").
const Sum Sums[] = {{"BrutoIznosVk", &MpinXmlEmployee::bruto},
                    {"ZadPIOIznosVk", &MpinXmlEmployee::pio},
                    {"DopPIOIznosVk", &MpinXmlEmployee::dpio},
                    {"ZadFZOIznosVk", &MpinXmlEmployee::fzo},
                    {"DopFZOIznosVk", &MpinXmlEmployee::dfzo},
                    {"ZadPovredaRabIznosVk", &MpinXmlEmployee::pvrd},
                    {"DopPovredaRabIznosVk", &MpinXmlEmployee::dpovrd},
                    {"ZadVrabotuvanjeIznosVk", &MpinXmlEmployee::vrab},
                    {"DopVrabotuvanjeIznosVk", &MpinXmlEmployee::dvrab},
                    {"ZadBenefStazIznosVk", &MpinXmlEmployee::bens},
                    {"DopBenefStazIznosVk", &MpinXmlEmployee::dbens},
                    {"PersonalenDanokIznosVk", &MpinXmlEmployee::pdn},
                    {"NetoIznosVk", &MpinXmlEmployee::neto},
                    {"EfektivnoNetoIznosVk", &MpinXmlEmployee::netoefekt},
                    {"DanocnoOslobIznosVk", &MpinXmlEmployee::oslob}};

// Whether a period goes into the file: effective work and another payer
// need a change code, a kind of service and a type; compensation the last
// two only.
bool qualifies(const MpinXmlPeriod& p)
{
    const bool filled = !p.vidstaz.isEmpty() && !p.tiprcas.isEmpty();
    // Only "2" is let off the change code. A "1" row with vidstaz and tiprcas but an empty sifdviz
    // stays out of the file.
    return p.stip == u"2" ? filled : filled && !p.sifdviz.isEmpty();
}

// "5.03.2024": the day without a leading zero, the month as stored.
QString date(int day, const MpinXmlHeader& h)
{
    return QStringLiteral("%1.%2.%3").arg(day).arg(h.mes).arg(h.godina);
}

// Writes one period in a fixed element order. The contract number and the two dates are left out
// when absent, while other empty texts are written as empty elements. A period of kind "3" goes
// without the health office, relief and authority elements.
void period(Writer& w, const MpinXmlHeader& h, const QString& pez, const MpinXmlPeriod& p, int number)
{
    const bool paid = p.stip != u"3";
    w.start(QStringLiteral("MpinCalculationStDetail"));
    w.number(QStringLiteral("RedenBroj"), number);
    w.text(QStringLiteral("SifraRabotenOdnos"), p.vidstaz);
    if (!p.brojdogovor.isEmpty())
        w.text(QStringLiteral("BrojDogovor"), p.brojdogovor);
    if (p.den1 > 0)
        w.text(QStringLiteral("DatumPocetok"), date(p.den1, h));
    if (p.den2 > 0)
        w.text(QStringLiteral("DatumZavrsuvanje"), date(p.den2, h));
    // Days count only when the type carries the working-time mark; otherwise 0 is written, not an
    // absent element.
    w.number(QStringLiteral("DenoviStaz"), p.denovi >= 1 && p.vocas ? p.denovi : 0);
    w.text(QStringLiteral("SifraTipRabotenCas"), p.tiprcas);
    w.text(QStringLiteral("SifraDvizenje"), p.sifdviz);
    if (paid) {
        w.text(QStringLiteral("SifraPodracnoZdravstvo"), pez);
        w.text(QStringLiteral("SifraOsloboduvanje"), p.sif_osl);
        w.text(QStringLiteral("NadlezenOrganEdb"), p.edborgan);
    }
    // Hours follow the same mark, and less than one whole hour is written as 0. The gross is
    // written whatever the mark says.
    w.amount(QStringLiteral("BrojCasovi"), p.casovi >= Currency::fromUnits(1) && p.vocas ? p.casovi : Currency());
    w.amount(QStringLiteral("BrutoIznos"), p.bruto);
    w.end();
}

} // namespace

QByteArray MpinXml::bytes(const MpinXmlHeader& h, const QList<MpinXmlEmployee>& employees)
{
    QString body;
    Writer w(&body);
    const QString edb = MpinTextWriter::taxNumber(h.cl_edb).trimmed();
    w.start(QStringLiteral("MpinCalculation"));
    // Attributes have to follow the start of their element directly, before any child is written.
    w.attribute(QStringLiteral("xsi:noNamespaceSchemaLocation"), QStringLiteral("schema.xsd"));
    w.attribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    w.text(QStringLiteral("EdbIsplatitel"), edb);
    w.text(QStringLiteral("SifraVidObvrznik"), h.vid);
    w.text(QStringLiteral("VoImeNaObvrznikEdb"), edb);
    w.text(QStringLiteral("SifraVidObvrska"), h.obvrska);
    w.text(QStringLiteral("MesecPridonesi"), h.mes);
    w.number(QStringLiteral("GodinaPridonesi"), h.godina);
    w.number(QStringLiteral("BrojVraboteni"), employees.size());
    // The header stands before the employee blocks, so the totals are summed in a pass of their
    // own. They take in each employee's figures whether or not any of its periods qualifies.
    for (const Sum& s : Sums) {
        Currency total;
        for (const MpinXmlEmployee& e : employees)
            total += e.*s.field;
        w.amount(QLatin1String(s.element), total);
    }
    w.text(QStringLiteral("Zabeleska"), QString());
    int number = 0;
    for (const MpinXmlEmployee& e : employees) {
        // Set before the block's first element, so a refused text is reported under this employee
        // and not the one before.
        w.who(e.who);
        w.start(QStringLiteral("MpinCalculationSt"));
        w.number(QStringLiteral("RedenBroj"), ++number);
        w.text(QStringLiteral("VrabotenEmbg"), e.mbroj);
        w.text(QStringLiteral("SifraOpstina"), e.opstina);
        w.text(QStringLiteral("TransakciskaSmetka"), e.transakciona);
        w.number(QStringLiteral("DenoviStazVkVrab"), e.st_den);
        // The table's name gets the suffix here: "BrutoIznosVk" becomes "BrutoIznosVkVrab".
        for (const Sum& s : Sums)
            w.amount(QLatin1String(s.element) + QStringLiteral("Vrab"), e.*s.field);
        w.amount(QStringLiteral("RabotniCasoviVkVrab"), e.casovi + e.casbol + e.casdrug);
        int detail = 0;
        // Three passes order the periods by kind and keep the list's order within a kind. The
        // number runs on across the kinds and starts again for the next employee; a period that
        // does not qualify uses up no number.
        for (const char* stip : {"1", "2", "3"})
            for (const MpinXmlPeriod& p : e.periods)
                if (p.stip == QLatin1String(stip) && qualifies(p))
                    period(w, h, e.pez, p, ++detail);
        w.end();
    }
    w.end();
    if (!body.startsWith(u'\n'))
        body.prepend(u'\n');
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + body.toUtf8() + '\n';
}

QString MpinXml::shortName(const QString& cl_ime)
{
    // The 20 characters are counted after the conversion to Latin, and the trim comes last so that
    // a cut next to a space leaves none at the end.
    return core::mb_en2(cl_ime).left(20).trimmed();
}

QString MpinXml::folder(int sessionYear, int client, const QString& cl_ime)
{
    // A setting that is missing or only spaces falls back to the default folder.
    QString base = core::Settings::instance().value(QStringLiteral("folders.mpin_xml")).trimmed();
    if (base.isEmpty())
        base = QDir(core::paths::workDir()).filePath(QStringLiteral("MPIN_XML"));
    return office::pathUnder(office::pathUnder(base, QString::number(sessionYear)),
                             QStringLiteral("%1 - %2").arg(client).arg(shortName(cl_ime)));
}

QString MpinXml::fileName(const QString& cl_ime, int godina, const QString& mes, const QString& obvrska)
{
    // For the short name ABC this gives "ABC_2026_05_101.xml" before the name is made fit for the
    // file system.
    return office::safeFileName(QStringLiteral("%1_%2_%3_%4.xml").arg(shortName(cl_ime)).arg(godina).arg(mes, obvrska));
}

} // namespace kovra::payroll
