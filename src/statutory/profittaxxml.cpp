/*
 * Builds the two profit-tax returns as XML and saves them. The caller fills a ProfitTaxFiling,
 * with the client from xmlClient() and the period from returnPeriodDate(), passes it to
 * dbDocument() or dbVpDocument(), and hands the result to writeProfitTaxXml(). Both builders
 * append their elements in a fixed sequence and write boxes without data as empty elements, so
 * moving an add() line changes the layout of the file.
 */
#include "statutory/profittaxxml.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/query.h"

#include <QDate>
#include <QDir>

namespace kovra::statutory {

std::optional<QString> returnPeriodDate(const QString& box)
{
    // Dots and slashes become dashes first, so 31.12.24, 31/12/24 and 31-12-24 all parse.
    const QDate d = QDate::fromString(box.trimmed().replace(u'.', u'-').replace(u'/', u'-'), QStringLiteral("dd-MM-yy"));
    // Qt reads a two-digit year as 19yy, so 24 comes back as 1924; below, 2000 + 1924 % 100 turns
    // it into 2024.
    if (!d.isValid())
        return std::nullopt;
    // The two-digit year of the box is of this century.
    return QDate(2000 + d.year() % 100, d.month(), d.day()).toString(QStringLiteral("dd/MM/yyyy"));
}

DdvXmlClient xmlClient(const data::Query& c)
{
    DdvXmlClient client;
    client.client = data::number(c, "client");
    client.cl_edb = data::text(c, "cl_edb");
    client.cl_ime = data::text(c, "cl_ime");
    client.cl_adresa = data::text(c, "cl_adresa");
    client.cl_mesto = data::text(c, "cl_mesto");
    client.cl_tel1 = data::text(c, "cl_tel1");
    client.email = data::text(c, "email");
    client.cl_mb = data::text(c, "cl_mb");
    client.tel3 = data::text(c, "tel3");
    // Filled by position: kontakt goes with embg1 and upravitel with embg2, and
    // appendSignatories() receives the list in this order.
    client.signatories = {data::text(c, "kontakt"), data::text(c, "embg1"), data::text(c, "upravitel"),
                          data::text(c, "embg2")};
    return client;
}

// The day stays 28 in a leap year too: 2023 gives 28/02/2024.
QString profitTaxDeadline(int godina) { return QStringLiteral("28/02/%1").arg(godina + 1); }

namespace {

QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

QString nameAndAddress(const DdvXmlClient& c)
{
    return core::mb_en2(c.cl_ime + u' ' + c.cl_adresa + u' ' + c.cl_mesto);
}

} // namespace

office::XmlDocument dbDocument(const ProfitTaxFiling& f, const QHash<int, qint64>& amounts)
{
    office::XmlDocument doc = newReturn();
    QDomElement root = doc.createRoot(QStringLiteral("danocen_bilans_db2019"));
    const auto add = [&root](const QString& name, const QString& text = {}) { office::appendElement(root, name, text); };
    const auto input = [&](int n) {
        const auto it = amounts.constFind(n);
        add(QStringLiteral("input%1").arg(n, 2, 10, QLatin1Char('0')), it == amounts.cend() ? QString() : QString::number(*it));
    };
    add(QStringLiteral("ujp_prijava_broj"));
    add(QStringLiteral("datumpriem"));
    add(QStringLiteral("zastitni_drustva"), flag(false));
    add(QStringLiteral("tirz"), flag(false));
    add(QStringLiteral("kazneno_popravni"), flag(false));
    add(QStringLiteral("edb"), taxNumber(f.client.cl_edb));
    add(QStringLiteral("naziv_adresa"), nameAndAddress(f.client));
    add(QStringLiteral("telefon"), f.client.cl_tel1);
    add(QStringLiteral("email"), f.client.email);
    add(QStringLiteral("datum_od"), f.datumOd);
    add(QStringLiteral("datum_do"), f.datumDo);
    add(QStringLiteral("deadline"), profitTaxDeadline(f.godina));
    add(QStringLiteral("ispravka_na_prijava"), flag(false));
    add(QStringLiteral("ujp_prijava_broj_ispravka"));
    // The lines are written in two runs because znak_za_doplata stands between input58 and
    // input59.
    for (int n = 1; n <= 58; ++n)
        input(n);
    add(QStringLiteral("znak_za_doplata"), flag(false));
    for (int n = 59; n <= 70; ++n)
        input(n);
    appendSignatories(root, f.client.signatories, f.now);
    return doc;
}

office::XmlDocument dbVpDocument(const ProfitTaxFiling& f, const QString& activity, const DbVpBoxes& b)
{
    office::XmlDocument doc = newReturn();
    QDomElement root = doc.createRoot(QStringLiteral("db_vp_2012"));
    const auto add = [&root](const QString& name, const QString& text = {}) { office::appendElement(root, name, text); };
    // The element is named embg but receives the tax number, the same value dbDocument() writes as
    // edb.
    add(QStringLiteral("embg"), taxNumber(f.client.cl_edb));
    add(QStringLiteral("ime_prezime_adrr"), nameAndAddress(f.client));
    add(QStringLiteral("telefon"), f.client.cl_tel1);
    add(QStringLiteral("e_posta"), f.client.email);
    add(QStringLiteral("ujp_prijava_broj"));
    add(QStringLiteral("dan_period_od"), f.datumOd);
    add(QStringLiteral("dan_period_do"), f.datumDo);
    add(QStringLiteral("rok"), profitTaxDeadline(f.godina));
    add(QStringLiteral("ispravka"), flag(false));
    add(QStringLiteral("vrab_invalid_ch"), flag(false));
    // The text is cut by position: "123456  Trade" gives the code "123456" here and "Trade" in
    // naziv_dejnost, which skips the two characters between and keeps at most 100. An empty text
    // gives two empty elements.
    add(QStringLiteral("nace_prv"), activity.left(6));
    add(QStringLiteral("nace_vtor"));
    add(QStringLiteral("naziv_dejnost"), activity.mid(8, 100));
    // The company form read from the name in Latin capitals.
    const QString name = core::mb_en2(f.client.cl_ime).toUpper();
    // Exactly one of dooel_ch, doo_ch and javno_trg_drustvo comes out true: DOOEL outranks JTD,
    // and a name with neither counts as doo.
    const bool dooel = name.contains(QLatin1String("DOOEL"));
    const bool jtd = name.contains(QLatin1String("JTD"));
    add(QStringLiteral("dooel_ch"), flag(dooel));
    add(QStringLiteral("doo_ch"), flag(!dooel && !jtd));
    add(QStringLiteral("akcion_ch"), flag(false));
    add(QStringLiteral("javno_trg_drustvo"), flag(jtd && !dooel));
    add(QStringLiteral("komand_ch"), flag(false));
    add(QStringLiteral("komand_akcii_ch"), flag(false));
    add(QStringLiteral("drugo_ch"), flag(false));
    add(QStringLiteral("drugo_teks"));
    add(QStringLiteral("godina"), b.godina);
    add(QStringLiteral("vk_prihod"), b.vkPrihod);
    add(QStringLiteral("prih_rab"), b.prihRab);
    add(QStringLiteral("fin_prihod"), b.finPrihod);
    add(QStringLiteral("udel"), b.udel);
    add(QStringLiteral("prop_stapka"), b.propStapka);
    add(QStringLiteral("god_danok"), b.godDanok);
    add(QStringLiteral("akontacii"), b.akontacii);
    appendSignatories(root, f.client.signatories, f.now);
    return doc;
}

QString writeProfitTaxXml(const office::XmlDocument& doc, const ProfitTaxFiling& f, const QString& fileName)
{
    // The folder is derived from the year, client number and client name, so pass the same filing
    // the document was built from.
    const QString folder = clientFolder(returnRoot(ReturnFolder::AnnualAccounts), f.godina, f.client.client, f.client.cl_ime);
    const QString path = QDir(folder).filePath(fileName);
    doc.save(path);
    return path;
}

} // namespace kovra::statutory
