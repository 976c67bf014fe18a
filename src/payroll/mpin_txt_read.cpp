#include "payroll/mpin_txt_read.h"

#include "core/codepage.h"
#include "core/formats.h"

#include <algorithm>

namespace kovra::payroll {

using core::Currency;

// Walks past n - 1 separators, then needs one more to close the field. In "a;;c" field 1 is "a",
// field 2 is empty and reads "0", and field 3 reads "0" because no ";" follows it.
QString mpinField(const QString& line, int n)
{
    if (n < 1)
        return QStringLiteral("0");
    qsizetype from = 0;
    for (int i = 1; i < n; ++i) {
        from = line.indexOf(u';', from);
        if (from < 0)
            return QStringLiteral("0");
        ++from;
    }
    const qsizetype to = line.indexOf(u';', from);
    // A last field without its ";" reads as missing.
    if (to < 0)
        return QStringLiteral("0");
    const QString f = line.mid(from, to - from);
    return f.isEmpty() ? QStringLiteral("0") : f;
}

QString MpinFile::kroz() const
{
    if (obligation == u"103")
        return QStringLiteral("A");
    if (obligation == u"123")
        return QStringLiteral("B");
    return {};
}

namespace {

// One line with its place in the file. number() refuses text that does not parse, while count()
// and nonZero() take such text as 0 and false.
class Reader {
public:
    Reader(const QString& file, int line, const QString& text) : m_file(file), m_line(line), m_text(text) {}

    QString text(int n) const { return mpinField(m_text, n); }
    // A text field of at most `width` characters; "0" (empty) and "00"
    // read as none.
    QString code(int n, int width) const
    {
        // Trimmed before the width is measured, so padding spaces do not count against it.
        const QString t = text(n).trimmed();
        if (t.size() > width)
            fail(n, QStringLiteral("е подолго од %1 знаци").arg(width));
        return t == u"0" || t == u"00" ? QString() : t;
    }
    Currency number(int n) const
    {
        bool ok = false;
        const Currency v = core::parseAmount(text(n), &ok);
        if (!ok)
            fail(n, QStringLiteral("не е број"));
        return v;
    }
    // A count that reads 0 when it is not a number.
    Currency count(int n) const
    {
        bool ok = false;
        const Currency v = core::parseAmount(text(n), &ok);
        return ok ? v : Currency();
    }
    bool nonZero(int n) const
    {
        bool ok = false;
        const Currency v = core::parseAmount(text(n), &ok);
        return ok && v != Currency();
    }
    [[noreturn]] void fail(int n, const QString& why) const
    {
        // The field's text and the reason go in through one arg() call, so a "%5" inside the field
        // is not taken for a placeholder.
        throw MpinReadError(QStringLiteral("Датотеката %1, ред %2, поле %3 („%4“) %5: ништо не е вчитано.")
                                .arg(m_file)
                                .arg(m_line)
                                .arg(n)
                                .arg(text(n).left(40), why));
    }

private:
    QString m_file;
    int m_line;
    QString m_text;
};

bool digits(const QString& s)
{
    // Only ASCII digits pass, and an empty text fails.
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The person's fields and the seniority mark are read first because a seniority line stops there;
// its pay fields are neither read nor checked.
MpinFileLine employeeLine(const Reader& r, int number)
{
    MpinFileLine l;
    l.line = number;
    l.mbroj = r.code(2, 15);
    if (l.mbroj.isEmpty())
        r.fail(2, QStringLiteral("нема матичен број"));
    l.prezime = r.code(3, 20);
    l.ime = r.code(4, 20);
    l.edin = r.code(5, 10);
    l.pez = r.code(6, 8);
    l.opstina = r.code(7, 3);
    l.transakciona = r.code(46, 25);
    l.degree = r.code(29, 2);
    l.sif_oslpd = r.code(28, 3);
    l.seniority = r.nonZero(34) || r.nonZero(35);
    if (l.seniority)
        return l;
    l.st_den = r.number(8);
    l.cas_r = r.number(9);
    l.cas_pr = r.count(10);
    l.cas_ne = r.count(11);
    // A comparison of texts, not numbers: "0", which an empty field also gives, is not greater,
    // while "8" or "0.5" is. Fields 14 and 15 are ignored otherwise.
    if (r.text(13) > QLatin1String("0")) {
        l.nad_cas = r.number(13);
        if (r.text(14) != u"000")
            l.nad_vid = r.text(14);
        l.nad_iznos = r.number(15);
    }
    // The percentage follows from the overtime code, so "126" gives 80; a code outside the table
    // leaves nad_proc at 0.
    static const std::pair<const char*, int> percents[] = {{"128", 100}, {"127", 90}, {"126", 80}, {"125", 70}};
    for (const auto& [code, pct] : percents)
        if (l.nad_vid == QLatin1String(code))
            l.nad_proc = pct;
    l.sif_staz = r.code(27, 4);
    const QString drug = r.code(36, 3);
    if (!drug.isEmpty()) {
        bool ok = false;
        // Going through a number drops leading zeros: "045" is kept as "45", and "000", which
        // code() lets through, becomes none.
        const int v = drug.toInt(&ok);
        if (!ok)
            r.fail(36, QStringLiteral("не е број"));
        if (v != 0)
            l.sif_drug = QString::number(v);
    }
    l.cas_drug = r.number(37);
    l.osn_drug = r.number(38);
    l.pocet = r.code(40, 3);
    l.prest = r.code(41, 3);
    l.sif_prom = r.code(42, 2);
    l.plataef1 = r.number(44);
    l.zaisplata = r.number(45);
    l.plata_vkup = r.number(17);
    l.plata_ef = r.number(12);
    // The order of this array is the order of the file's fields: pio1 is field 18 and persdan
    // field 26.
    Currency* amounts[] = {&l.pio1,    &l.pio2,    &l.zdrav1,  &l.zdrav2, &l.dzdrav1,
                           &l.dzdrav2, &l.nevrab1, &l.nevrab2, &l.persdan};
    for (int i = 0; i < 9; ++i)
        *amounts[i] = r.number(18 + i);
    return l;
}

} // namespace

MpinFile readMpinFile(const QByteArray& bytes, const QString& name)
{
    MpinFile f;
    f.name = name;
    QString text;
    try {
        text = core::fromCodepage(bytes, core::Codepage::Cp1251);
    } catch (const core::EncodingError& e) {
        throw MpinReadError(QStringLiteral("Датотеката %1 не е во кодната страна CP1251 (%2): ништо не е вчитано.")
                                .arg(name, QString::fromUtf8(e.what())));
    }
    // Splitting at LF and then dropping a final CR accepts both kinds of line end.
    QStringList lines = text.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    if (lines.size() < 3)
        throw MpinReadError(QStringLiteral("Датотеката %1 нема ред на пријавата и ред на исплатувачот: ништо не е вчитано.")
                                .arg(name));
    // Cut by position, not by field: "05;2026;101;110;" gives "05", "2026" and "101".
    const QString& period = lines[1];
    f.mes = period.mid(0, 2);
    f.obligation = period.mid(8, 3);
    const QString year = period.mid(3, 4);
    const int mes = f.mes.toInt();
    // mid() returns a shorter piece near the end of a line, so the length test is needed: without
    // it "05;2026;10" would pass with the obligation "10".
    if (!digits(f.mes) || mes < 1 || mes > 12 || !digits(year) || !digits(f.obligation) || period.size() < 11)
        throw MpinReadError(QStringLiteral("Датотеката %1, ред 2: месецот, годината и обврската не се читаат "
                                           "(„%2“): ништо не е вчитано.")
                                .arg(name, period.left(40)));
    f.godina = year.toInt();
    for (int n = 1; n <= 15; ++n)
        f.payer << mpinField(lines[2], n);
    for (int i = 3; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(u'*'))
            break;
        if (line.trimmed().isEmpty())
            continue;
        // Skipped blank lines still count in i, so the number in a message matches the line in the
        // file.
        f.lines.push_back(employeeLine(Reader(name, i + 1, line), i + 1));
    }
    return f;
}

QStringList currentReturnFiles(QStringList names)
{
    names.sort();
    QStringList kept;
    QString reference;
    // Sorting puts names with the same key side by side, so walking from the end meets the latest
    // of each return first and one remembered key is enough. For a1, a2, b1 with keys a, a, b it
    // keeps b1 and a2 and skips a1; prepending restores the ascending order.
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        const QString key = it->left(34);
        if (!kept.isEmpty() && key == reference)
            continue;
        reference = key;
        kept.prepend(*it);
    }
    return kept;
}

} // namespace kovra::payroll
