#pragma once
// What every XML return of the statutory windows shares: the document, the
// client folder the file lands in, the person's name split into first name
// and surname, the tax number as the tax office reads it, the signatories
// that close a tax-office return, and what the operator sees once the file
// is saved.

#include "office/xml.h"

#include <QDateTime>
#include <QString>

class QPlainTextEdit;
class QStatusBar;

namespace kovra::statutory {

// The root folders of the returns, each a setting with its default under
// the working folder.
enum class ReturnFolder {
    AnnualAccounts,   // folders.statutory, "Zavrsni": annual accounts, profit tax
    VatReturns,       // folders.vat_returns, "UJP_obrzci"
    Epdd,             // folders.epdd, "e-pdd"
    Kipo,             // folders.kipo, "Obrzazci"
};
QString returnRoot(ReturnFolder folder);

// root/year/"client - name part" (books::clientFolderName), created with its parents; the name part
// is made a plain file name and the folder checked to stay under the root. `yearPrefix` goes
// before the year in the year's folder name ("KIPO 2025").
QString clientFolder(const QString& root, int godina, int client, const QString& clientName,
                     const QString& yearPrefix = {});

// A full name's first name (before the last blank) and surname (after
// it); a one-word name is both.
QString tekst1(const QString& fullName);
QString tekst2(const QString& fullName);

// The client's tax number transliterated, the letters MK removed.
QString taxNumber(const QString& cl_edb);

// The client's e-mail as a return names it: trimmed when it holds an "@",
// otherwise the address of the setting `taxforms.placeholder_email`.
QString returnEmail(const QString& email);

// The date of filling: "dd/MM/yyyy", with a blank and the time when it is
// not midnight.
QString fillingDate(const QDateTime& now);

// The people named at the end of a tax-office return.
struct Signatories {
    QString kontakt;     // who prepares it
    QString embg1;
    QString upravitel;   // the manager
    QString embg2;
};
// The block's dates (filling and receipt) and the seal's text; the VAT
// return writes neither date and an empty seal.
struct SignatoryBlock {
    bool dates = true;
    QString pecat = QStringLiteral("!---elektronski potpisana---");
};
void appendSignatories(QDomElement root, const Signatories& s, const QDateTime& now,
                       const SignatoryBlock& block = SignatoryBlock{});

// A new return document: UTF-8, version 1.0 with the declaration chosen.
office::XmlDocument newReturn(office::XmlDeclaration declaration = office::XmlDeclaration::WithEncoding);

// After a return is saved: the path on the clipboard and in the status bar
// when asked, then the file shown in its folder.
struct AfterSave {
    bool clipboard = false;
    QStatusBar* statusBar = nullptr;
    QString statusSuffix;   // after the path in the status bar
};
void afterSave(const QString& path, const AfterSave& steps);
// The status bar's text after the path of a file the operator uploads.
inline const QString CopyHint = QStringLiteral(" може да го ископирате во ИЗБЕРИ");

} // namespace kovra::statutory
