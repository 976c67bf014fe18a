/*
 * Converts two kinds of sales file into OutsideSale records: a semicolon-separated UTF-8 export
 * with many sales, and a comma-separated Cp1251 receipt with one. Both pass through readDelimited
 * and field(), then through converters that either throw a FileError naming the source and line or
 * fall back to 0. cashShifts() sums the export's records by shift for posting. The remaining
 * functions recognise receipt names, give the folders and move files.
 */
#include "sales/outsidesales.h"

#include "core/codepage.h"
#include "core/errors.h"
#include "core/paths.h"
#include "office/textfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>
#include <tuple>

namespace kovra::sales {

using core::Currency;

namespace {

// Exactly ten characters long, the length isFuelExport() compares; a change here must change that
// length too.
const QString kFuelHead = QStringLiteral("id;Пиштол;");
const QString kCard = QStringLiteral("картичка");

// Field `n` (1-based) of a record; empty past its end.
QString field(const QStringList& r, int n) { return n <= r.size() ? r.at(n - 1).trimmed() : QString(); }

// Empty text or a value such as "12.5" gives 0, so a damaged optional number does not stop the
// reading.
qint64 wholeOrZero(const QString& text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? v : 0;
}

core::FileError lineError(const QString& source, int line, const QString& what)
{
    return core::FileError(QStringLiteral("%1: ред %2: %3").arg(source).arg(line).arg(what));
}

// Used where a missing value must stop the import: empty text is refused along with text that is
// not a number.
Currency decimal(const QString& text, const QString& source, int line, const char* what)
{
    bool ok = false;
    const Currency v = Currency::fromString(text, &ok);
    if (!ok || text.isEmpty())
        throw lineError(source, line, QStringLiteral("%1 не е број (%2)").arg(QString::fromUtf8(what), text));
    return v;
}

Currency decimalOrZero(const QString& text)
{
    bool ok = false;
    const Currency v = Currency::fromString(text, &ok);
    return ok ? v : Currency();
}

// Positions count from 0. Non-digits, or an impossible value such as month 13, give an invalid
// QDate, which the callers test.
QDate dateAt(const QString& text, int yearAt, int monthAt, int dayAt, int yearLen)
{
    bool y = false, m = false, d = false;
    const int year = text.mid(yearAt, yearLen).toInt(&y);
    const int month = text.mid(monthAt, 2).toInt(&m);
    const int day = text.mid(dayAt, 2).toInt(&d);
    return y && m && d ? QDate(year, month, day) : QDate();
}

} // namespace

bool isFuelExport(const QString& firstLine) { return firstLine.left(10) == kFuelHead; }

std::vector<OutsideSale> readFuelExport(const QByteArray& bytes, const QString& source, QDate importDate)
{
    office::DelimitedFormat format;
    format.delimiter = QLatin1Char(';');
    format.codepage = core::Codepage::Utf8;
    const QList<QStringList> records = office::readDelimited(bytes, format, source);
    std::vector<OutsideSale> out;
    // An empty or unrecognised file gives an empty list, not an error.
    if (records.isEmpty() || !isFuelExport(records.first().join(QLatin1Char(';'))))
        return out;
    for (int i = 1; i < records.size(); ++i) {
        const QStringList& r = records.at(i);
        const int line = i + 1;
        // Characters 1-2 day, 4-5 month, 7-10 year of the date and time.
        const QString when = field(r, 14);
        const QDate data = dateAt(when, 6, 3, 0, 4);
        if (!data.isValid())
            throw lineError(source, line, QStringLiteral("датумот не е датум (%1)").arg(when));
        OutsideSale s;
        // The amounts are checked before the date filter, so an unreadable price stops the whole
        // import even on a row of another day.
        s.prava_cena = decimal(field(r, 7), source, line, "цената").roundTo(2);
        s.cena = decimal(field(r, 8), source, line, "продажната цена").roundTo(2);
        s.suma = decimal(field(r, 12), source, line, "износот").roundToUnits();
        // Only rows of the import date are kept.
        if (data != importDate)
            continue;
        s.id = wholeOrZero(field(r, 1));
        // Apostrophes are dropped so that the code is the bare item number.
        s.itemno = field(r, 5).remove(QLatin1Char('\''));
        s.kol = decimalOrZero(field(r, 6));
        s.smena = int(wholeOrZero(field(r, 15)));
        s.tip = int(wholeOrZero(field(r, 16)));
        s.fir_ime = field(r, 20).left(35);
        s.firma = wholeOrZero(field(r, 21));
        s.opis1 = field(r, 22).left(25);
        s.opis2 = (field(r, 23) + QLatin1Char(' ') + field(r, 24)).trimmed().left(25);
        // A card sale counts with its whole rounded amount; for another payment nakarticka keeps
        // its default.
        if (field(r, 25) == kCard)
            s.nakarticka = s.suma;
        out.push_back(s);
    }
    return out;
}

std::vector<ShiftSales> cashShifts(const std::vector<OutsideSale>& sales)
{
    // shift -> (item, price charged, list price) -> quantity
    std::map<int, std::map<std::tuple<QString, Currency, Currency>, Currency>> sums;
    std::map<int, qint64> cards;
    for (const OutsideSale& s : sales) {
        // Partner sales enter neither the quantities nor the card sum, and a shift that has
        // nothing else is absent from the result.
        if (s.tip == kPartnerSale)
            continue;
        // Quantities of 10 and 5 of one item at the same two prices become one line of 15; a
        // different charged or list price starts another line.
        sums[s.smena][{s.itemno, s.cena, s.prava_cena}] += s.kol;
        cards[s.smena] += s.nakarticka;
    }
    std::vector<ShiftSales> out;
    // The maps give the shifts in ascending order and the lines by item, then by price charged,
    // then by list price.
    for (const auto& [smena, lines] : sums) {
        ShiftSales shift;
        shift.smena = smena;
        shift.card = cards[smena];
        // The key holds the charged price before the list price, while the line takes the list
        // price first, hence index 2 before 1.
        for (const auto& [key, kol] : lines)
            shift.lines.push_back({std::get<0>(key), std::get<2>(key), std::get<1>(key), kol});
        out.push_back(shift);
    }
    return out;
}

// The payment code is trimmed before the lookup: " 7" gives "003", and an unlisted code gives "-".
QString receiptItemCode(const QString& payment)
{
    static const std::map<QString, QString> codes{{QStringLiteral("4"), QStringLiteral("001")},
                                                  {QStringLiteral("7"), QStringLiteral("003")},
                                                  {QStringLiteral("3"), QStringLiteral("004")},
                                                  {QStringLiteral("9"), QStringLiteral("005")}};
    const auto it = codes.find(payment.trimmed());
    return it == codes.end() ? QStringLiteral("-") : it->second;
}

bool isReceiptFileName(const QString& name)
{
    // Allows one dot and no folder separators: "s01.dat" and "S01.DAT" match, "s01.bak.dat" does
    // not.
    static const QRegularExpression plain(QStringLiteral("^[sS][A-Za-z0-9_-]*\\.[dD][aA][tT]$"));
    return plain.match(name).hasMatch();
}

std::optional<OutsideSale> readReceipt(const QByteArray& bytes, const QString& fileName, bool itemFromPayment)
{
    office::DelimitedFormat format;
    format.delimiter = QLatin1Char(',');
    format.codepage = core::Codepage::Cp1251;
    const QList<QStringList> records = office::readDelimited(bytes, format, fileName);
    // An empty file returns nothing, while a bad date, price or quantity throws.
    if (records.isEmpty())
        return std::nullopt;
    // Records after the first are ignored.
    const QStringList& r = records.first();
    OutsideSale s;
    s.id = wholeOrZero(field(r, 1));
    // Characters 1-4 year, 5-6 month, 7-8 day.
    s.data = dateAt(field(r, 3), 0, 4, 6, 4);
    if (!s.data.isValid())
        throw lineError(fileName, 1, QStringLiteral("датумот не е датум (%1)").arg(field(r, 3)));
    // Field 4 is either the item itself or a payment code to be translated. In the second case the
    // sale also keeps field 5 and the file name.
    s.itemno = itemFromPayment ? receiptItemCode(field(r, 4)) : field(r, 4);
    if (itemFromPayment) {
        s.opis1 = field(r, 5).remove(QLatin1Char('"')).left(25);
        s.fir_ime = fileName;
    }
    // The price is not rounded here; only the product is, to whole units: 61.50 * 10 gives 615.
    s.cena = decimal(field(r, 6), fileName, 1, "цената");
    s.prava_cena = s.cena;
    s.kol = decimal(field(r, 7), fileName, 1, "количината");
    s.suma = (s.cena * s.kol).roundToUnits();
    s.smena = int(wholeOrZero(field(r, 9)));
    return s;
}

QString fuelExportPath() { return QDir(core::paths::importDir()).filePath(QStringLiteral("export.csv")); }

QString fuelMarkerPath() { return QDir(core::paths::importDir()).filePath(QStringLiteral("istifirmi.txt")); }

// A blank setting gives an empty string and not the work folder itself, so callers can tell that
// no folder is set.
QString receiptFolder(const QString& localpath)
{
    return localpath.trimmed().isEmpty() ? QString() : QDir(core::paths::workDir()).filePath(localpath.trimmed());
}

QString receiptInvoiceFolder()
{
    return core::paths::settingFolder(QStringLiteral("sales.receipt_invoices"), QStringLiteral("export"));
}

QString receiptInvoiceBackFolder()
{
    return core::paths::settingFolder(QStringLiteral("sales.receipt_invoices_back"),
                                      QStringLiteral("export/back"));
}

bool moveReplacing(const QString& from, const QString& to)
{
    if (!QFileInfo::exists(from))
        return false;
    QDir().mkpath(QFileInfo(to).absolutePath());
    // The old target is removed first because QFile::rename and QFile::copy do not overwrite an
    // existing file.
    if (QFileInfo::exists(to) && !QFile::remove(to))
        return false;
    // If renaming fails, the file is copied and the source deleted. False can therefore also mean
    // that the copy is in place but the source could not be removed.
    return QFile::rename(from, to) || (QFile::copy(from, to) && QFile::remove(from));
}

} // namespace kovra::sales
