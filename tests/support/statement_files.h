#pragma once
// Bank statement files built from their layouts' positions, as a bank
// writes them: the fixed-width lines and the header and line records of the
// "*.300" layout.

#include <QString>

#include <initializer_list>

namespace kovra::test {

// A value at its positions (from 1, both ends included).
struct At {
    int from;
    int to;
    QString value;
};

// A fixed-width line of `width` characters: every value at its place, cut
// to its range, blanks elsewhere.
inline QString fixedLine(std::initializer_list<At> fields, int width)
{
    QString line(width, u' ');
    for (const At& f : fields)
        line.replace(f.from - 1, f.to - f.from + 1, f.value.leftJustified(f.to - f.from + 1, u' ', true));
    return line;
}

// A number right-aligned in zeros.
inline QString zeros(qint64 v, int width) { return QString::number(v).rightJustified(width, u'0'); }

// A statement header of the "*.300" layout: account, date "yyyy-MM-dd",
// number, paid out and received, on an opening balance of 100000.
inline QString komercijalnaHeader(const QString& account, int izvod, const QString& ymd, qint64 out, qint64 in)
{
    return fixedLine({{1, 3, QStringLiteral("000")}, {4, 18, account}, {19, 22, ymd.mid(0, 4)},
                      {24, 25, ymd.mid(5, 2)}, {27, 28, ymd.mid(8, 2)}, {29, 31, zeros(izvod, 3)},
                      {32, 47, zeros(100000, 16)}, {51, 66, zeros(out, 16)}, {70, 85, zeros(in, 16)},
                      {89, 104, zeros(100000 + in - out, 16)}},
                     107);
}

// A statement line of the "*.300" layout: the counter party's name and
// account, paid out, received (as written, to test unreadable amounts),
// date, payment code, purpose and the two references.
inline QString komercijalnaLine(const QString& account, const QString& name, qint64 out, const QString& in,
                                const QString& ymd, const QString& sifra,
                                const QString& counterAccount = QStringLiteral("210000000099887"),
                                const QString& purpose = QStringLiteral("Фактура 17"),
                                const QString& povikuvanje = QStringLiteral("POV-1"),
                                const QString& zadolz = QStringLiteral("ZAD-1"))
{
    return fixedLine({{1, 3, QStringLiteral("000")}, {4, 18, account}, {19, 88, name}, {92, 106, counterAccount},
                      {107, 122, zeros(out, 16)}, {126, 141, in}, {164, 167, ymd.mid(0, 4)},
                      {169, 170, ymd.mid(5, 2)}, {172, 173, ymd.mid(8, 2)}, {174, 243, purpose},
                      {244, 246, sifra}, {247, 270, povikuvanje}, {271, 294, zadolz}},
                     295);
}

} // namespace kovra::test
