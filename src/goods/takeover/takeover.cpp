/*
 * Builds and checks document keys made of parts joined by "#", and turns import workbooks into
 * rows and priced lines. plt1Files lists the workbooks, readPlt1 checks two header cells and reads
 * the rows, and plt1Lines makes up to two lines from a row. contentHash works on the raw bytes,
 * apart from that path. The functions share no state, and a cell or file that cannot be read ends
 * in a core::FileError.
 */
#include "goods/takeover/takeover.h"

#include "core/errors.h"
#include "core/formats.h"
#include "core/paths.h"
#include "core/text.h"
#include "goods/document.h"
#include "office/sheet_reader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace kovra::goods {

using core::Currency;

bool ownDocumentKey(const QString& dokbroj1, const data::Session& s)
{
    const qsizetype hash = dokbroj1.indexOf(u'#');
    // A key without "#" gives -1 and one that begins with it gives 0; both fail the test, so a
    // bare "1001" is not accepted even for tenant 1001.
    return hash > 0 && QStringView(dokbroj1).left(hash) == QString::number(s.knig);
}

QString linkedDocumentKey(const data::Session& s, int client2, const QString& typedMag, const QString& dok,
                          const QString& typedBroj)
{
    // For tenant 1001, client 3 and year 2024 the key begins "1001#3#2024#", followed by the
    // warehouse, the kind and the number. A number typed as " 15 " ends the key as "15".
    return QString::number(s.knig) + u'#' + QString::number(client2) + u'#' + QString::number(s.godina) + u'#'
           + core::mb_en2(typedMag) + u'#' + dok + u'#' + typedBroj.trimmed();
}

// The price is multiplied before it is divided, so the four-decimal rounding comes last: T = 18
// gives 212400 / 1800 = 118, while 11800 / 1800 first would be 6.5556 and end at 118.0008.
std::vector<Plt1Line> plt1Lines(const Plt1Row& r)
{
    std::vector<Plt1Line> out;
    // The retail prices of the two items from their columns, each kept to
    // four decimals: T x 10000 x 1.18 / 1800 and S x 10000 x 1.05 / 500.
    if (r.n != Currency())
        out.push_back({QStringLiteral("1"), r.n, r.n + r.p, r.t * Currency::fromUnits(11800) / Currency::fromUnits(1800)});
    // S = 50 gives 525000 / 500 = 1050. The test is for non-zero, so a negative amount gives a
    // line too.
    if (r.m != Currency())
        out.push_back({QStringLiteral("2"), r.m, r.m + r.o, r.s * Currency::fromUnits(10500) / Currency::fromUnits(500)});
    return out;
}

namespace {

// A cell read as an amount: empty is 0; a cell that is no number names the
// file, the row and the column.
Currency amountAt(const office::SheetReader& sheet, const QString& file, int row, int col, const char* column)
{
    if (sheet.isEmpty(row, col))
        return {};
    auto fail = [&] {
        throw core::FileError(QStringLiteral("%1, ред %2, колона %3: \"%4\" не е број")
                                  .arg(file)
                                  .arg(row)
                                  .arg(QLatin1String(column), sheet.text(row, col)));
    };
    double v = 0;
    // The reader's own error is replaced by one that names the file, row and column. fail throws,
    // so v is not used after a failed read.
    try {
        v = sheet.number(row, col);
    } catch (const core::FileError&) {
        fail();
    }
    // NaN compares false with any limit, so it needs the isfinite test. Exactly 1e12 still passes.
    if (!std::isfinite(v) || std::fabs(v) > 1e12)
        fail();
    return Currency::fromDouble(v);
}

} // namespace

Plt1Workbook readPlt1(const QString& path)
{
    const QString file = QFileInfo(path).fileName();
    const office::SheetReader sheet = office::SheetReader::open(path);
    Plt1Workbook out;
    out.ofLayout = sheet.text(1, 1) == QStringLiteral("DOKRE") && sheet.text(1, 12) == QStringLiteral("RABAT");
    // The caller has to look at ofLayout: a workbook of another layout and one without rows both
    // come back with an empty list.
    if (!out.ofLayout)
        return out;
    // The first empty cell in column B ends the reading, so rows below a gap are not seen. An
    // error in any row discards the rows read before it, as the result is local.
    for (int row = 2; !sheet.text(row, 2).isEmpty(); ++row) {
        Plt1Row r;
        r.row = row;
        r.partner = sheet.text(row, 8);
        // A failed read leaves the date invalid, so the check below reports it together with dates
        // that were read but are not valid.
        try {
            r.data = sheet.date(row, 5);
        } catch (const core::FileError&) {
        }
        if (!r.data.isValid())
            throw core::FileError(QStringLiteral("%1, ред %2, колона E: \"%3\" не е датум")
                                      .arg(file)
                                      .arg(row)
                                      .arg(sheet.text(row, 5)));
        r.faktura = sheet.text(row, 7);
        if (r.faktura.isEmpty())
            r.faktura = core::dateText(r.data).left(5);
        r.m = amountAt(sheet, file, row, 13, "M");
        r.n = amountAt(sheet, file, row, 14, "N");
        r.o = amountAt(sheet, file, row, 15, "O");
        r.p = amountAt(sheet, file, row, 16, "P");
        r.s = amountAt(sheet, file, row, 19, "S");
        r.t = amountAt(sheet, file, row, 20, "T");
        out.rows << r;
    }
    return out;
}

QString plt1Folder()
{
    return core::paths::importDir();
}

QStringList plt1Files(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    // The name filters ignore case, so "A.XLS" is found as well. A folder that does not exist
    // gives an empty list.
    for (const QString& name : dir.entryList({QStringLiteral("*.xls"), QStringLiteral("*.xlsx")},
                                             QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase))
        out << dir.filePath(name);
    return out;
}

QString contentHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw core::FileError(QStringLiteral("Датотеката не може да се прочита"), path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return QString::fromLatin1(h.result().toHex());
}

} // namespace kovra::goods
