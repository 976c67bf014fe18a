/*
 * Writes and reads one fixed-width text layout, defined once in detailFormat so that both
 * directions agree on it. The writer turns each person into a list of eight texts in field order,
 * and the reader takes the same eight back and converts the last five to numbers. Reading builds
 * its whole result before returning, so a bad amount yields an exception and no partial list.
 */
#include "payrollreports/detailfile.h"

#include "core/errors.h"

namespace kovra::payrollreports {

namespace {

// Names, widths and DetailLine::amounts share one order and are used by the same index, so they
// have to change together.
constexpr const char* AmountNames[] = {"bruto", "odbitoci", "danos", "persdan", "neto"};
constexpr int AmountWidths[] = {10, 10, 7, 10, 10};

office::FixedField amountField(int i)
{
    return {QLatin1String(AmountNames[i]), AmountWidths[i], office::FixedField::Align::Right, QLatin1Char('0')};
}

} // namespace

// The first field is as wide as the code itself, so the line length depends on it: code "08" gives
// 2 + 13 + 40 + 47 = 102 characters.
office::FixedWidthFormat detailFormat(const QString& kod)
{
    office::FixedWidthFormat f;
    f.fields << office::FixedField{QStringLiteral("kod"), int(kod.size())}
             << office::FixedField{QStringLiteral("embg"), 13}
             << office::FixedField{QStringLiteral("imeprez"), 40, office::FixedField::Align::Left, QLatin1Char(' '), true};
    for (int i = 0; i < 5; ++i)
        f.fields << amountField(i);
    return f;
}

void writeDetailLines(office::FixedWidthWriter& out, const QString& kod, const QList<DetailLine>& persons)
{
    for (const DetailLine& p : persons) {
        QStringList values{kod, p.embg, p.imeprez};
        for (int i = 0; i < 5; ++i) {
            // Amounts are padded with zeros on the left, which would leave a minus sign in the
            // middle of the digits, so a negative amount is stopped here.
            if (p.amounts[i] < 0)
                throw core::KovraError(QStringLiteral("Код %1, %2 (%3): негативен износ %4 (%5) не може да се запише")
                                           .arg(kod, p.embg, p.imeprez, QString::number(p.amounts[i]),
                                                QLatin1String(AmountNames[i])));
            values << QString::number(p.amounts[i]);
        }
        out.writeRecord(values);
    }
}

QList<DetailLine> readDetailFile(const QByteArray& data, const QString& kod, const QString& sourceName)
{
    office::FixedWidthFormat format = detailFormat(kod);
    // The reader asks about every line in order: the kept lines' numbers
    // name a bad amount.
    int lineNo = 0;
    QList<int> kept;
    format.skipLine = [&](const QString& line) {
        ++lineNo;
        const bool skip = line.trimmed().isEmpty() || !line.startsWith(kod);
        if (!skip)
            kept << lineNo;
        return skip;
    };
    const QList<QStringList> records = office::readFixedWidth(data, format, sourceName);
    QList<DetailLine> lines;
    for (qsizetype r = 0; r < records.size(); ++r) {
        const QStringList& v = records.at(r);
        DetailLine l;
        l.embg = v.at(1);
        l.imeprez = v.at(2);
        for (int i = 0; i < 5; ++i) {
            bool ok = false;
            // Fields 0 to 2 are the code, the number and the name; the amounts begin at 3. Leading
            // zeros don't matter: "0000012500" becomes 12500.
            l.amounts[i] = v.at(3 + i).toLongLong(&ok);
            if (!ok)
                throw core::FileError(QStringLiteral("%1: line %2: %3 \"%4\" is not a whole number")
                                          .arg(sourceName)
                                          .arg(kept.value(int(r)))
                                          .arg(QLatin1String(AmountNames[i]), v.at(3 + i)));
        }
        lines << l;
    }
    return lines;
}

} // namespace kovra::payrollreports
