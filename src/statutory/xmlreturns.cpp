/*
 * Holds the steps that XML returns have in common, from choosing a folder to showing the saved
 * file. A return takes its root from returnRoot, its folder from clientFolder and its document
 * from newReturn, then closes its content with appendSignatories. Writing the file is left to the
 * caller, and afterSave is meant to run once it exists. The functions keep no state of their own;
 * two of them read settings at each call.
 */
#include "statutory/xmlreturns.h"

#include "books/finalaccounts.h"
#include "core/errors.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "office/desktop.h"
#include "office/filenames.h"
#include "ui/effects.h"

#include <QDir>
#include <QStatusBar>

namespace kovra::statutory {

QString returnRoot(ReturnFolder folder)
{
    switch (folder) {
    case ReturnFolder::AnnualAccounts:
        return core::paths::settingFolder(QStringLiteral("folders.statutory"), QStringLiteral("Zavrsni"));
    case ReturnFolder::VatReturns:
        return core::paths::settingFolder(QStringLiteral("folders.vat_returns"), QStringLiteral("UJP_obrzci"));
    case ReturnFolder::Epdd:
        return core::paths::settingFolder(QStringLiteral("folders.epdd"), QStringLiteral("e-pdd"));
    case ReturnFolder::Kipo:
        return core::paths::settingFolder(QStringLiteral("folders.kipo"), QStringLiteral("Obrzazci"));
    }
    // Reached only by a value outside the enumeration; the result is then an empty path.
    return {};
}

// With root R, prefix "KIPO " and year 2025 the file lands in "R/KIPO 2025/" plus the client's
// folder. Each level goes through pathUnder separately, the client's one measured against the
// year's folder.
QString clientFolder(const QString& root, int godina, int client, const QString& clientName, const QString& yearPrefix)
{
    const QString year = office::pathUnder(root, yearPrefix + QString::number(godina));
    const QString folder = office::pathUnder(year, books::clientFolderName(client, clientName));
    // mkpath also succeeds when the folder is already there, so a second return for the same
    // client and year reuses it. A returned path therefore exists.
    if (!QDir().mkpath(folder))
        throw core::FileError(QStringLiteral("Папката не може да се создаде"), folder);
    return folder;
}

// "A B C" gives "A B". The second trim drops further blanks when the last two words are separated
// by several.
QString tekst1(const QString& fullName)
{
    const QString t = fullName.trimmed();
    const qsizetype blank = t.lastIndexOf(u' ');
    return blank < 0 ? t : t.left(blank).trimmed();
}

// "A B C" gives "C". Trimming first matters: a trailing blank would otherwise be the last one
// found and leave the surname empty.
QString tekst2(const QString& fullName)
{
    const QString t = fullName.trimmed();
    const qsizetype blank = t.lastIndexOf(u' ');
    return blank < 0 ? t : t.mid(blank + 1);
}

// The letters are removed after transliteration, as the match is on Latin capitals.
QString taxNumber(const QString& cl_edb) { return core::mb_en2(cl_edb).remove(QStringLiteral("MK")); }

QString returnEmail(const QString& email)
{
    const QString e = email.trimmed();
    if (e.contains(u'@'))
        return e;
    return core::Settings::instance().value(QStringLiteral("taxforms.placeholder_email"), QStringLiteral("nema@nema.mk")).trimmed();
}

QString fillingDate(const QDateTime& now)
{
    // For 5 March 2025 at 14:07:09 the text is "05-03-2025 14:07:09" and then "05/03/2025
    // 14:07:09"; the colons are not touched.
    QString text = now.date().toString(QStringLiteral("dd-MM-yyyy"));
    if (now.time() != QTime(0, 0))
        text += u' ' + now.time().toString(QStringLiteral("HH:mm:ss"));
    return text.replace(u'-', u'/').replace(u'.', u'/');
}

// The root is passed by value, but a QDomElement is a handle to its node, so the elements land in
// the caller's document. They are appended in the order of the table.
void appendSignatories(QDomElement root, const Signatories& s, const QDateTime& now, const SignatoryBlock& block)
{
    const QString date = fillingDate(now);
    const std::pair<const char*, QString> elements[] = {
        {"sostavuvac_ime", tekst1(s.kontakt)},
        {"sostavuvac_prezime", tekst2(s.kontakt)},
        {"sostavuvac_edb", s.embg1},
        {"popolnuvac_svojstvo", QStringLiteral("сметководител")},
        {"datumpopolnuvanje", date},
        {"odgovoren_ime", tekst1(s.upravitel)},
        {"odgovoren_prezime", tekst2(s.upravitel)},
        {"odgovoren_edb", s.embg2},
        {"odgovoren_svojstvo", QStringLiteral("управител")},
        {"datumpriem", date},
        {"pecat", block.pecat},
        {"zabeleska", QStringLiteral("!--nema--")},
    };
    for (const auto& [name, text] : elements) {
        const QLatin1String element(name);
        // Without dates both elements are left out altogether, whereas an empty seal still gets
        // its element.
        if (!block.dates && (element == QLatin1String("datumpopolnuvanje") || element == QLatin1String("datumpriem")))
            continue;
        office::appendElement(root, element, text);
    }
}

office::XmlDocument newReturn(office::XmlDeclaration declaration)
{
    return office::XmlDocument(office::XmlEncoding::Utf8, false, declaration);
}

void afterSave(const QString& path, const AfterSave& steps)
{
    if (steps.clipboard)
        ui::effects().setClipboardText(path);
    // The suffix is joined directly to the path, so it has to bring its own leading blank.
    if (steps.statusBar)
        steps.statusBar->showMessage(path + steps.statusSuffix);
    office::Desktop::instance().showInFolder(path);
}

} // namespace kovra::statutory
