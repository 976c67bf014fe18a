/*
 * Reads the bank statement files of a folder into two tables, headers in Mizvod1 and lines in
 * Mizvod2. run tries name patterns in a fixed order and hands the matching files to readers. The
 * readers here test the opening lines leniently, return quietly when the layout is not theirs, and
 * otherwise decode strictly and pick fields by column or separator. The flag moze_izvod, cleared
 * once a line is stored, ends the run after the current pattern. Lines stored without a statement
 * number get one at the end from linkDatedLines. An error that leaves a reader makes run empty the
 * tables.
 */
#include "money/statement_import.h"

#include "core/codepage.h"
#include "core/paths.h"
#include "core/text.h"
#include "data/fields.h"
#include "money/statement_fields_p.h"
#include "money/statement_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

namespace kovra::money {

using data::Dataset;
using data::Field;
using detail::Fields;
using detail::kLargest;

namespace {

using data::F;

} // namespace

// The message opens with the file, line and field, and the same three stay as members. The field
// is empty when a whole line could not be decoded.
StatementFileError::StatementFileError(const QString& file_, int line_, const QString& field_, const QString& text)
    : core::KovraError(QStringLiteral("%1, ред %2, поле %3: %4").arg(file_).arg(line_).arg(field_, text))
    , file(file_)
    , line(line_)
    , field(field_)
{
}

// The expression is anchored, so the whole name has to match, without regard to case. A pattern
// ending in ".xls" is tried again with an x added: "380*.xls" also takes "380-1.xlsx".
bool matchesPattern(const QString& fileName, const QString& wildcard)
{
    auto matches = [&fileName](const QString& w) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(w),
                                    QRegularExpression::CaseInsensitiveOption);
        return re.match(fileName).hasMatch();
    };
    return matches(wildcard) || (wildcard.endsWith(QLatin1String(".xls")) && matches(wildcard + u'x'));
}

// Columns count from 1 and both ends are included: textAt(line, 4, 18) is mid(3, 15), fifteen
// characters. Past the end of a short line it yields less or nothing, so a text field comes out
// empty, while Fields::number throws on empty text.
QString textAt(const QString& line, int from, int to) { return line.mid(from - 1, to - from + 1); }

StatementImport::StatementImport(StatementTables& tables) : m_t(tables) {}

QString StatementImport::defaultFolder()
{
    return QDir(core::paths::importDir()).filePath(QStringLiteral("izvodi"));
}

StatementImport::FileLines StatementImport::readLines(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw core::FileError(QStringLiteral("Фајлот не може да се отвори"), path);
    FileLines out;
    out.path = path;
    const QByteArray all = f.readAll();
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        const qsizetype next = end < 0 ? all.size() : end + 1;
        if (end < 0)
            end = all.size();
        QByteArray line = all.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        out.raw << line;
        start = next;
    }
    // The byte order mark would otherwise shift the columns of the first line and spoil the
    // readers' test of its opening characters.
    if (!out.raw.isEmpty() && out.raw.first().startsWith("\xEF\xBB\xBF"))
        out.raw.first().remove(0, 3);
    return out;
}

// Lenient reading, for telling layouts apart: several readers look at the same *.txt files, and a
// file in another encoding must lead to a quiet return, not to an error that stops the import.
// Values to be stored go through decode.
QString StatementImport::peek(const FileLines& file, qsizetype n, bool utf8) const
{
    return core::fromCodepage(file.raw.at(n), utf8 ? core::Codepage::Utf8 : core::Codepage::Cp1251, true);
}

QString StatementImport::decode(const FileLines& file, qsizetype n, bool utf8) const
{
    // A line that is not valid in the layout's encoding (a Windows-1251 file
    // where UTF-8 belongs, say) stops the whole import: no name is taken in
    // with replacement characters.
    try {
        // A set flag means UTF-8 and a cleared one Windows-1251. Readers pass `ansi` here, so in
        // spite of its name a true `ansi` reads UTF-8.
        return core::fromCodepage(file.raw.at(n), utf8 ? core::Codepage::Utf8 : core::Codepage::Cp1251, false);
    } catch (const core::EncodingError& e) {
        throw StatementFileError(QFileInfo(file.path).fileName(), int(n) + 1, QString(),
                                 QStringLiteral("текстот не е во кодирањето %1 (%2)")
                                     .arg(utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1251"), e.text()));
    }
}

void StatementImport::appendHeader(const QString& file, int line, const Header& h)
{
    Dataset& t = m_t.Mizvod1;
    // The same statement twice (its file imported again under another name,
    // say) would post its lines twice: refused, naming it.
    const int hs = F(t, "smetka")->index(), hd = F(t, "data")->index(), hi = F(t, "izvod")->index();
    // Account, number and date must all agree, so the same number in another year passes. The
    // check runs before append, so a refused header leaves no half-filled row.
    for (int r = 0; r < t.rowCount(); ++r)
        if (t.valueAt(r, hs).toString() == h.smetka && t.valueAt(r, hi).toInt() == h.izvod
            && t.valueAt(r, hd).toDate() == h.data)
            throw StatementFileError(file, line, QStringLiteral("izvod"),
                                     QStringLiteral("изводот %1 од %2 на сметката %3 е веќе вчитан")
                                         .arg(h.izvod)
                                         .arg(h.data.toString(QStringLiteral("dd.MM.yyyy")), h.smetka));
    t.append();
    F(t, "smetka")->setAsString(h.smetka);
    F(t, "data")->setAsDate(h.data);
    F(t, "izvod")->setAsInteger(h.izvod);
    F(t, "prethodna")->setAsCurrency(core::Currency::fromUnits(h.prethodna));
    F(t, "dolguva")->setAsCurrency(core::Currency::fromUnits(h.dolguva));
    F(t, "pobaruva")->setAsCurrency(core::Currency::fromUnits(h.pobaruva));
    F(t, "sostojba")->setAsCurrency(core::Currency::fromUnits(h.sostojba));
    F(t, "nalog")->setAsString(QString());
    t.post();
}

// The fields are set in the order the line's rules expect: partner,
// account, name and counter account, amounts, date, purpose and payment
// code, the references, then red.
void StatementImport::appendLine(const QString& smetka, int izvod, const StatementLine& l)
{
    Dataset& t = m_t.Mizvod2;
    t.append();
    F(t, "firma")->setAsInteger(l.firma);
    F(t, "smetka")->setAsString(smetka);
    F(t, "izvod")->setAsInteger(izvod);
    F(t, "opis1")->setAsString(l.opis1);
    F(t, "smetka2")->setAsString(l.smetka2);
    F(t, "dolguva")->setAsCurrency(core::Currency::fromUnits(l.dolguva));
    F(t, "pobaruva")->setAsCurrency(core::Currency::fromUnits(l.pobaruva));
    F(t, "data")->setAsDate(l.data);
    F(t, "cel_doznaka")->setAsString(l.cel_doznaka);
    F(t, "sifra")->setAsString(l.sifra);
    F(t, "povikuvanje")->setAsString(l.povikuvanje);
    F(t, "zadolz")->setAsString(l.zadolz);
    // An empty konto is not written, so whatever the row holds in that field by now stays as it
    // is.
    if (!l.konto.isEmpty())
        F(t, "konto")->setAsString(l.konto);
    F(t, "red")->setAsInteger(l.red);
    t.post();
}

// Lines read without their header (the lines file of "*.300") take the
// header of their account and date.
int StatementImport::linkDatedLines()
{
    Dataset& lines = m_t.Mizvod2;
    const Dataset& headers = m_t.Mizvod1;
    const int hs = F(headers, "smetka")->index(), hd = F(headers, "data")->index(), hi = F(headers, "izvod")->index();
    // Two lookups built from the headers: account and date lead to the number, while account and
    // number tell that the header exists. If an account has two headers of one date, the later row
    // replaces the earlier one in the first lookup.
    QHash<QString, int> byAccountDate;
    QSet<QString> known;
    for (int r = 0; r < headers.rowCount(); ++r) {
        const QString account = headers.valueAt(r, hs).toString();
        byAccountDate.insert(account + u'#' + headers.valueAt(r, hd).toDate().toString(Qt::ISODate),
                             headers.valueAt(r, hi).toInt());
        known.insert(account + u'#' + QString::number(headers.valueAt(r, hi).toInt()));
    }
    int orphans = 0;
    lines.disableControls();
    for (lines.first(); !lines.eof(); lines.next()) {
        const QString account = F(lines, "smetka")->asString();
        // polni_komercijalna stores -1 for a number not known yet. Say account A has header 47 of
        // the line's date: the line gets 47, "A#47" is known, and it is not counted. Without such
        // a header it gets 0 and, unless a header of A is numbered 0, counts as an orphan.
        if (F(lines, "izvod")->asInteger() < 0 && data::startEdit(lines)) {
            const QString key = account + u'#' + F(lines, "data")->asDate().toString(Qt::ISODate);
            F(lines, "izvod")->setAsInteger(byAccountDate.value(key, 0));
            lines.post();
        }
        if (!known.contains(account + u'#' + QString::number(F(lines, "izvod")->asInteger())))
            ++orphans;
    }
    lines.first();
    lines.enableControls();
    return orphans;
}

namespace {

bool blank(const QString& line) { return line.trimmed().isEmpty(); }

QString starsToBlanks(QString text) { return text.replace(u'*', u' '); }

} // namespace

// Stores one whole statement, header first, so that a duplicate is refused before any of its lines
// is added. The header is a copy, and sums worked out here do not reach the reader's own.
void StatementImport::appendStatement(const QString& file, Header h, const QList<StatementLine>& lines)
{
    if (!h.totals) {
        h.dolguva = h.pobaruva = 0;
        for (const StatementLine& l : lines) {
            // The sides cross over: the header's dolguva is the sum of the lines' pobaruva. Lines
            // with pobaruva 100 and 50 and dolguva 30 give a header with dolguva 150 and pobaruva
            // 30.
            h.dolguva += l.pobaruva;
            h.pobaruva += l.dolguva;
        }
        // Amounts read by Fields::number are at most kLargest, so a qint64 sum could overflow only
        // after some nine million lines; one test after the loop is enough.
        if (h.dolguva > kLargest || h.pobaruva > kLargest)
            throw StatementFileError(file, 1, QStringLiteral("vkupno"), QStringLiteral("збирот е преголем"));
    }
    appendHeader(file, 1, h);
    for (const StatementLine& l : lines) {
        appendLine(h.smetka, h.izvod, l);
        moze_izvod = false;
    }
}

// ------------------------------------------------------------ Комерцијална банка

void StatementImport::polni_komercijalna(const QString& path)
{
    bankCaption = QStringLiteral("Комерцијална банка");
    const FileLines file = readLines(path);
    if (file.raw.isEmpty())
        return;
    QString first = peek(file, 0, ansi);
    // One pattern brings two kinds of file, told apart by the length of the first line: 107
    // characters for headers, 295 or 314 for lines. With another length or another opening the
    // file is passed over.
    const bool headerFile = first.size() == 107;
    const bool linesFile = first.size() == 295 || first.size() == 314;
    if (!first.startsWith(QLatin1String("000300")) || !(headerFile || linesFile))
        return;
    first = decode(file, 0, ansi);   // the layout's own file: read as it must be
    const QString account = textAt(first, 4, 18).trimmed();
    accountCaption = account;
    const QString name = QFileInfo(path).fileName();
    int red = 1;
    for (int n = 0; n < file.raw.size(); ++n) {
        const QString line = decode(file, n, ansi);
        if (blank(line))
            continue;
        const Fields at{name, n + 1};
        if (headerFile) {
            Header h;
            h.smetka = account;
            h.data = at.date("data", textAt(line, 27, 28), textAt(line, 24, 25), textAt(line, 19, 22));
            h.izvod = at.integer("izvod", textAt(line, 29, 31));
            h.prethodna = at.number("prethodna", textAt(line, 32, 47));
            h.pobaruva = at.number("pobaruva", textAt(line, 51, 66));
            h.dolguva = at.number("dolguva", textAt(line, 70, 85));
            h.sostojba = at.number("sostojba", textAt(line, 89, 104));
            // Header rows leave moze_izvod alone. Since run reads all files of a pattern before it
            // looks at the flag, the headers file and the lines file may come in either order.
            appendHeader(name, n + 1, h);
            continue;
        }
        // An amount of the lines file that cannot be read counts as 0.
        auto amount = [&](int from, int to) {
            try {
                return at.number("iznos", textAt(line, from, to));
            } catch (const StatementFileError&) {
                return qint64(0);
            }
        };
        StatementLine l;
        l.opis1 = textAt(line, 19, 88);
        l.smetka2 = textAt(line, 92, 106);
        l.dolguva = amount(107, 122);
        l.pobaruva = amount(126, 141);
        // Unlike the amounts, a date that cannot be read stops the import; linkDatedLines needs it
        // to find the header.
        l.data = at.date("data", textAt(line, 172, 173), textAt(line, 169, 170), textAt(line, 164, 167));
        l.cel_doznaka = textAt(line, 174, 243);
        l.sifra = textAt(line, 244, 246);
        l.povikuvanje = textAt(line, 247, 270);
        l.zadolz = textAt(line, 271, 294);
        l.red = red++;
        appendLine(account, -1, l);
        moze_izvod = false;
    }
}

// ------------------------------------------------------------ Стопанска банка

void StatementImport::polni_stopanska(const QString& path)
{
    bankCaption = QStringLiteral("Стопанска банка");
    const FileLines file = readLines(path);
    if (file.raw.isEmpty())
        return;
    // The test and the strict reading below both go through stringvonumstring, so the columns of
    // the first line count in its result, not in the raw line.
    QString first = stringvonumstring(peek(file, 0, ansi));
    if (!first.startsWith(QLatin1String("1200")) || first.size() != 81)
        return;
    first = stringvonumstring(decode(file, 0, ansi));   // the layout's own file: read as it must be
    const QString name = QFileInfo(path).fileName();
    const Fields head{name, 1};
    Header h;
    h.smetka = textAt(first, 2, 16).trimmed();
    h.data = head.date("data", textAt(first, 17, 18), textAt(first, 20, 21), textAt(first, 23, 26));
    h.izvod = head.integer("izvod", textAt(first, 27, 29));
    h.dolguva = head.number("dolguva", textAt(first, 36, 46));
    h.pobaruva = head.number("pobaruva", textAt(first, 50, 60));
    // The totals come from the first line, so appendStatement must not replace them with sums of
    // the lines.
    h.totals = true;
    accountCaption = h.smetka;
    QList<StatementLine> lines;
    int red = 2;
    for (int n = 1; n < file.raw.size(); ++n) {
        const QString line = decode(file, n, ansi);
        if (!line.startsWith(u'2'))
            continue;
        const Fields at{name, n + 1};
        StatementLine l;
        l.pobaruva = at.number("pobaruva", textAt(line, 6, 16));
        l.dolguva = at.number("dolguva", textAt(line, 20, 30));
        l.smetka2 = textAt(line, 34, 48);
        l.opis1 = core::en_mb(textAt(line, 49, 118));
        l.sifra = textAt(line, 157, 159);
        l.povikuvanje = textAt(line, 160, 183);
        l.zadolz = textAt(line, 184, 207);
        l.cel_doznaka = core::en_mb(textAt(line, 208, 277));
        l.data = at.date("data", textAt(line, 278, 279), textAt(line, 281, 282), textAt(line, 284, 287));
        l.red = red++;
        lines << l;
    }
    appendStatement(name, h, lines);
}

// ------------------------------------------------------------ the shared line layout

void StatementImport::polni_ohridska_nlb(const QString& path)
{
    const FileLines file = readLines(path);
    // The first three lines carry the number, the date and the account, so a shorter file cannot
    // be of this layout.
    if (file.raw.size() < 3)
        return;
    const QString name = QFileInfo(path).fileName();
    // run sets `bank` just before the call. For HALK the pattern is any *.txt, so the opening of
    // the account must prove the bank; files of the DpsStatement pattern are taken whatever their
    // account begins with.
    if (bank == QLatin1String("HALK") && !peek(file, 2, ansi).startsWith(QLatin1String("270-")))
        return;
    if (peek(file, 0, ansi).startsWith(u'{'))
        return;
    const QString third = decode(file, 2, ansi);
    Header h;
    h.izvod = stringvoint(decode(file, 0, ansi));
    const QString second = decode(file, 1, ansi);
    h.data = Fields{name, 2}.date("data", textAt(second, 1, 2), textAt(second, 4, 5), textAt(second, 7, 10));
    h.smetka = QString(third).remove(u'-').trimmed();
    accountCaption = h.smetka;
    // With the dashes gone, an account written 270-12 becomes 27012, and its first three digits
    // pick the caption. Another prefix leaves bankCaption as it was.
    const QString prefix = h.smetka.left(3);
    if (prefix == QLatin1String("530"))
        bankCaption = QStringLiteral("Охридска банка");
    else if (prefix == QLatin1String("210"))
        bankCaption = QStringLiteral("НЛБ Тутунска");
    else if (prefix == QLatin1String("250"))
        bankCaption = QStringLiteral("ШПАРКАСЕ");
    else if (prefix == QLatin1String("270"))
        bankCaption = QStringLiteral("ХАЛК БАНКА");
    // Chooses the encoding of the transaction lines only: a file with "Izvod_" in its name, in
    // exactly this case, has them read as Windows-1251 even when its first three lines are read as
    // UTF-8.
    const bool decodeLines = ansi && !name.contains(QLatin1String("Izvod_"));
    QList<StatementLine> lines;
    int red = 2;
    // Transactions start on the sixth line; the fourth and fifth are not read.
    for (int n = 5; n < file.raw.size(); ++n) {
        const QString line = decode(file, n, decodeLines);
        if (blank(line))
            continue;
        const Fields at{name, n + 1};
        StatementLine l;
        l.data = h.data;
        l.opis1 = textAt(line, 1, 70);
        l.smetka2 = textAt(line, 71, 87).remove(u'-');
        QString amount = textAt(line, 88, 107).trimmed();
        // One signed amount serves both sides. "-1.234,56" loses its minus here, wholeAmount cuts
        // ",56" and the dot, and 1234 goes to dolguva; without the minus it would go to pobaruva.
        const bool out = amount.startsWith(u'-');
        if (out)
            amount.remove(0, 1);
        const qint64 value = at.wholeAmount("iznos", amount);
        (out ? l.dolguva : l.pobaruva) = value;
        l.sifra = textAt(line, 108, 110);
        l.cel_doznaka = textAt(line, 114, 183);
        l.povikuvanje = textAt(line, 186, 209);
        l.zadolz = textAt(line, 210, 233);
        l.red = red++;
        lines << l;
    }
    appendStatement(name, h, lines);
}

// ------------------------------------------------------------ Силк банка

void StatementImport::polni_Silk(const QString& path)
{
    bankCaption = QStringLiteral("Силк банка");
    const FileLines file = readLines(path);
    if (file.raw.isEmpty())
        return;
    // This layout is read as Windows-1251 whatever `ansi` says. The test asks for both the opening
    // "1~" and 94 characters, because the pattern is a plain *.txt and brings files of other
    // layouts too.
    QString first = peek(file, 0, false);
    if (!first.startsWith(QLatin1String("1~")) || first.size() != 94)
        return;
    first = decode(file, 0, false);   // the layout's own file: read as it must be
    const QString name = QFileInfo(path).fileName();
    const Fields head{name, 1};
    auto field = [](const QString& line, int n) { return delodstring(line, u'~', n); };
    Header h;
    h.smetka = field(first, 2).trimmed();
    const QString date = field(first, 3);
    h.data = head.date("data", textAt(date, 1, 2), textAt(date, 4, 5), textAt(date, 7, 10));
    h.izvod = head.integer("izvod", field(first, 4));
    h.prethodna = head.number("prethodna", field(first, 5));
    h.pobaruva = head.number("pobaruva", field(first, 6));
    h.dolguva = head.number("dolguva", field(first, 7));
    h.sostojba = head.number("sostojba", field(first, 8));
    h.totals = true;
    accountCaption = h.smetka;
    QList<StatementLine> lines;
    int red = 2;
    for (int n = 1; n < file.raw.size(); ++n) {
        const QString line = decode(file, n, false);
        if (!line.startsWith(QLatin1String("2~")))
            continue;
        const Fields at{name, n + 1};
        StatementLine l;
        l.data = h.data;
        l.smetka2 = field(line, 2);
        l.opis1 = core::en_mb(field(line, 3));
        l.cel_doznaka = core::en_mb(field(line, 5));
        l.sifra = field(line, 6);
        l.dolguva = at.number("dolguva", field(line, 7));
        l.pobaruva = at.number("pobaruva", field(line, 8));
        l.povikuvanje = l.zadolz = field(line, 9).trimmed();
        l.red = red++;
        lines << l;
    }
    appendStatement(name, h, lines);
}

// ------------------------------------------------------------ ТТК банка

void StatementImport::polni_ttk(const QString& path)
{
    bankCaption = QStringLiteral("ТТК банка");
    const FileLines file = readLines(path);
    if (file.raw.isEmpty())
        return;
    QString first = peek(file, 0, false);
    if (!first.startsWith(u'1'))
        return;
    first = decode(file, 0, false);   // the layout's own file: read as it must be
    const QString name = QFileInfo(path).fileName();
    const Fields head{name, 1};
    Header h;
    h.smetka = textAt(first, 10, 24).trimmed();
    // The date is packed as year, month, day in columns 2 to 9, while Fields::date takes the day
    // first.
    h.data = head.date("data", textAt(first, 8, 9), textAt(first, 6, 7), textAt(first, 2, 5));
    h.izvod = head.integer("izvod", textAt(first, 108, 110));
    accountCaption = h.smetka;
    QList<StatementLine> lines;
    int red = 1;
    for (int n = 1; n < file.raw.size(); ++n) {
        const QString line = decode(file, n, false);
        if (!line.startsWith(u'2'))
            continue;
        const Fields at{name, n + 1};
        StatementLine l;
        l.data = h.data;
        l.smetka2 = textAt(line, 2, 16).trimmed();
        l.opis1 = starsToBlanks(textAt(line, 17, 76));
        l.dolguva = at.number("dolguva", textAt(line, 77, 90));
        l.pobaruva = at.number("pobaruva", textAt(line, 91, 104));
        l.sifra = textAt(line, 106, 108);
        l.cel_doznaka = core::en_mb(textAt(line, 109, 188));
        l.povikuvanje = textAt(line, 190, 213).trimmed();
        l.zadolz = textAt(line, 216, 239).trimmed();
        l.red = red++;
        lines << l;
    }
    appendStatement(name, h, lines);
}

// ------------------------------------------------------------ Стопанска банка Битола

void StatementImport::polni_StBt(const QString& path)
{
    const FileLines file = readLines(path);
    if (file.raw.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    QString first = peek(file, 0, false);
    auto field = [](const QString& line, int n) { return del_od_string(line, u'!', n); };
    // The third field must equal the first 15 characters of the file name, exactly and without
    // trimming; otherwise the file is passed over.
    if (field(first, 3) != name.left(15))
        return;
    first = decode(file, 0, false);   // the layout's own file: read as it must be
    const Fields head{name, 1};
    Header h;
    h.smetka = field(first, 3);
    h.izvod = head.integer("izvod", field(first, 2));
    const QString date = field(first, 1);   // month/day/year
    // section counts from 0: part 1 is the day, part 0 the month and part 2 the year.
    h.data = head.date("data", date.section(u'/', 1, 1), date.section(u'/', 0, 0), date.section(u'/', 2, 2));
    bankCaption = QStringLiteral("Стопанска банка Битола");
    accountCaption = h.smetka;
    QList<StatementLine> lines;
    int red = 0;
    for (int n = 1; n < file.raw.size(); ++n) {
        const QString line = decode(file, n, ansi);
        if (blank(line))
            continue;
        const Fields at{name, n + 1};
        StatementLine l;
        l.data = h.data;
        l.opis1 = field(line, 1);
        l.smetka2 = field(line, 2);
        // Both sides need a value: "0,00" becomes 0, but an empty field leaves no digits after the
        // cut and stops the import.
        l.dolguva = at.wholeAmount("dolguva", field(line, 4));
        l.pobaruva = at.wholeAmount("pobaruva", field(line, 5));
        l.sifra = field(line, 6);
        l.cel_doznaka = field(line, 7);
        l.povikuvanje = field(line, 8);
        l.zadolz = field(line, 9);
        l.red = red++;
        lines << l;
    }
    appendStatement(name, h, lines);
}

// ------------------------------------------------------------ Eurostandard

void StatementImport::polni_eurostandard(const QString& path)
{
    bankCaption = QStringLiteral("Eurostandard");
    const FileLines file = readLines(path);
    if (file.raw.isEmpty())
        return;
    QString first = stringvonumstring(peek(file, 0, ansi));
    if (!first.startsWith(u'1'))
        return;
    first = stringvonumstring(decode(file, 0, ansi));   // the layout's own file: read as it must be
    const QString name = QFileInfo(path).fileName();
    const Fields head{name, 1};
    Header h;
    h.smetka = textAt(first, 2, 16).trimmed();
    h.data = head.date("data", textAt(first, 23, 24), textAt(first, 21, 22), textAt(first, 17, 20));
    h.izvod = head.integer("izvod", textAt(first, 25, 27));
    accountCaption = h.smetka;
    QList<StatementLine> lines;
    int red = 1;
    for (int n = 1; n < file.raw.size(); ++n) {
        const QString line = decode(file, n, ansi);
        // The first character of the record gives the side, 2 for pobaruva and 3 for dolguva, and
        // both kinds keep the amount in the same columns. The other side keeps the value
        // StatementLine starts with.
        const bool in = line.startsWith(u'2');
        if (!in && !line.startsWith(u'3'))
            continue;
        const Fields at{name, n + 1};
        StatementLine l;
        l.data = h.data;
        l.cel_doznaka = core::en_mb(textAt(line, 122, 191));
        l.sifra = textAt(line, 195, 197);
        (in ? l.pobaruva : l.dolguva) = at.number("iznos", textAt(line, 198, 213));
        l.smetka2 = textAt(line, 220, 234).trimmed();
        l.opis1 = starsToBlanks(textAt(line, 235, 304));
        l.povikuvanje = textAt(line, 305, 328).trimmed();
        l.zadolz = textAt(line, 329, 346).trimmed();
        l.red = red++;
        lines << l;
    }
    appendStatement(name, h, lines);
}

// ------------------------------------------------------------ the import run

int StatementImport::run(const QString& folder)
{
    using Reader = std::function<void(const QString&)>;
    struct Pattern {
        const char* wildcard;
        Reader read;
    };
    auto prokredit = [this](const QString& p) {
        polni_prokredit(p);
        polni_prokredit_x(p);
    };
    // The order is the priority, since run stops after the first pattern that brought lines. The
    // two *.txt rows stand before 50*.txt and TTK_*.txt, so those files pass through the Silk and
    // HALK readers first and reach their own reader only when both have turned them down quietly.
    const QList<Pattern> patterns{
        {"*.300", [this](const QString& p) { polni_komercijalna(p); }},
        {"kartica za period od*.xls", [this](const QString& p) { polni_kapital(p); }},
        {"STB_Statement_200*.txt", [this](const QString& p) { polni_stopanska(p); }},
        {"DpsStatement*.txt", [this](const QString& p) { bank = QStringLiteral("ONS"); polni_ohridska_nlb(p); }},
        {"*.txt", [this](const QString& p) { polni_Silk(p); }},
        {"*.txt", [this](const QString& p) { bank = QStringLiteral("HALK"); polni_ohridska_nlb(p); }},
        {"ban___380*.xls", prokredit},
        {"ban __380*.xls", prokredit},
        {"380*.xls", prokredit},
        {"ISA*MKD.xls", [this](const QString& p) { polni_uni25(p); }},
        {"50*.txt", [this](const QString& p) { polni_StBt(p); }},
        {"TTK_*.txt", [this](const QString& p) { polni_ttk(p); }},
        {"Izvod*.dat", [this](const QString& p) { polni_eurostandard(p); }},
        {"izvod*.xls", [this](const QString& p) { polni_tris(p); }},
    };
    // The old statements go before anything is read, so a failed run leaves empty tables, not the
    // earlier contents.
    m_t.emptyAll();
    m_kargoRead.clear();
    moze_izvod = true;
    const QString captions[] = {bankCaption, accountCaption};
    const QDir dir(folder);
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    try {
        for (const Pattern& p : patterns) {
            // Asked between patterns, not between files: three *.300 files are all read even when
            // the first has already stored lines.
            if (!moze_izvod)
                break;
            for (const QString& f : files)
                if (matchesPattern(f, QString::fromLatin1(p.wildcard))) {
                    if (onFile)
                        onFile(dir.filePath(f));
                    p.read(dir.filePath(f));
                }
        }
        return linkDatedLines();
    } catch (...) {
        // One bad file undoes the whole run, including the files read before it; the captions go
        // back to their earlier values and the exception reaches the caller unchanged.
        m_t.emptyAll();
        m_kargoRead.clear();
        bankCaption = captions[0];
        accountCaption = captions[1];
        throw;
    }
}

} // namespace kovra::money
