#pragma once
// The detail file of the annual return per employee, "gi_poed.txt": one
// fixed-width line per person of an income code, CP1251, CR LF:
//
//   kod (as stored) | embg 13 | name 40 | bruto 10 | odbitoci 10 | danos 7 | persdan 10 | neto 10
//
// Texts are padded with blanks, amounts with leading zeros. A name longer
// than 40 characters is cut (a longer line would shift every later column);
// any other value too wide, and a negative amount, is refused naming the
// code and the person.

#include "office/textfiles.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace kovra::payrollreports {

// A person of a code with the five amounts: bruto, odbitoci, danos,
// persdan, neto.
struct DetailLine {
    QString embg;
    QString imeprez;
    std::array<qint64, 5> amounts{};
};

// The line layout of code `kod`.
office::FixedWidthFormat detailFormat(const QString& kod);

// Appends the lines of code `kod` (names already transliterated).
void writeDetailLines(office::FixedWidthWriter& out, const QString& kod, const QList<DetailLine>& persons);

// The lines of code `kod` of a detail file; blank lines and other codes'
// lines are passed over. The file is checked whole first (encoding, width
// of every line of the code, every amount a whole number): a fault is a
// FileError naming `sourceName` and the line, and nothing is returned.
QList<DetailLine> readDetailFile(const QByteArray& data, const QString& kod, const QString& sourceName);

} // namespace kovra::payrollreports
