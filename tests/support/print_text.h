#pragma once
// What a print says: the text of prepared pages, and of a PDF file.

#include "report/prepared.h"

#include <QProcess>
#include <QString>

namespace kovra::test {

// Every page's text, a page a line.
inline QString allText(const report::PreparedReport& r)
{
    QStringList out;
    for (int p = 0; p < r.pageCount(); ++p)
        out << r.pageText(p).join(u' ');
    return out.join(u'\n');
}

// The text of a PDF file as pdftotext reads it, white space simplified;
// empty when the tool does not finish.
inline QString pdfText(const QString& path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000))
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
}

} // namespace kovra::test
