/*
 * Writes the source files of the analysis folders from ledger, sales, payroll and partner data:
 * ";"-separated CP1251 text, and workbooks in one export. The CSV exports take their folder from
 * biFolder and do not make or empty it themselves; ProveriFolder and ProveriFolderId do that and
 * leave a stamp of the session. Each CSV file goes through File, titles first and commit last.
 * Ordinary values pass as text through carried(), while the long ledger files are built by
 * EncodedLine straight in bytes. The session year and the year count in the options decide which
 * client-years the exports over several years read.
 */
#include "statutory/bifiles.h"

#include "core/errors.h"
#include "core/formats.h"
#include "core/paths.h"
#include "core/text.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/readahead.h"
#include "office/textfiles.h"
#include "office/workbook.h"
#include "payroll/dm7_payroll.h"
#include "statutory/dm7_statutory.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <charconv>

namespace kovra::statutory {

namespace {

// Month first: 12 March 2024 is "03-12-2024". EncodedLine::date puts the same form together by
// hand, so the two must change together.
const QString DateFormat = QStringLiteral("MM-dd-yyyy");
// Lines between two repeats of the status text while a file is written.
constexpr int StatusEvery = 20000;

QString dateValue(const QDate& d)
{
    return d.isValid() ? d.toString(DateFormat) : QString();
}

// An amount in the general form: no trailing zeros, the workstation's
// decimal separator.
QString amountValue(core::Currency amount)
{
    // With four decimals there is a point at which the removal of zeros stops: "100.0000" shrinks
    // to "100." and then to "100", and "12.5000" to "12.5". EncodedLine::amount must give the same
    // text.
    QString t = amount.toString(4);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    if (t == u"-0")
        t = QStringLiteral("0");
    return t.replace(u'.', core::formatSettings().decimalSeparator);
}

QString floatValue(double value)
{
    // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 is written as 0.3.
    return QString::number(value, 'g', 15).replace(u'.', core::formatSettings().decimalSeparator);
}

// What the file cannot carry: a ";" becomes ",", a line break or another
// control character a blank, a quote an apostrophe, a character outside
// CP1251 "?".
QString carried(const QString& value)
{
    // A first pass looks for a character that needs work; a value of plain ASCII without ";" or a
    // quote is returned as it is.
    bool plain = true;
    for (QChar c : value) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == u';' || u == u'"' || u >= 0x80) {
            plain = false;
            break;
        }
    }
    if (plain)
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\r' && i + 1 < value.size() && value.at(i + 1) == u'\n')
            continue;   // CR LF is one break
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += u' ';
        else if (c == u';')
            out += u',';
        else if (c == u'"')
            out += u'\'';
        else
            out += c;
    }
    // The trip through CP1251 and back is needed just for characters above ASCII; it leaves the
    // text as the file will really hold it.
    bool wide = false;
    for (QChar c : out)
        wide = wide || c.unicode() >= 0x80;
    if (wide)
        out = core::fromCodepage(core::toCodepage(out, core::Codepage::Cp1251, true), core::Codepage::Cp1251);
    return out;
}

QString latinText(const QString& text)
{
    return core::normaliziraj_en(core::mb_en(text));
}

// The text of a result's column as the files carry it.
class ColumnText {
public:
    // The kind of each column is settled once from the result's description, so rows need no
    // further type tests. An instance fits results with the same columns in the same order.
    explicit ColumnText(const data::ResultSet& rs)
    {
        for (const data::ColumnInfo& c : rs.columns()) {
            if (c.isCurrency())
                m_kind.push_back(Kind::Amount);
            else if (c.variantType() == QMetaType(QMetaType::QDate))
                m_kind.push_back(Kind::Date);
            else if (c.variantType() == QMetaType(QMetaType::Double))
                m_kind.push_back(Kind::Float);
            else
                m_kind.push_back(Kind::Text);
        }
    }
    QString operator()(const data::ResultSet& rs, int col) const
    {
        // NULL becomes an empty field for each kind, so that a missing amount is not read as 0.
        if (rs.isNull(col))
            return {};
        switch (m_kind[size_t(col)]) {
        case Kind::Amount:
            return amountValue(rs.amount(col));
        case Kind::Date:
            return dateValue(rs.date(col));
        case Kind::Float:
            return floatValue(rs.value(col).toDouble());
        case Kind::Text:
            break;
        }
        return rs.text(col);
    }

private:
    enum class Kind { Text, Amount, Date, Float };
    std::vector<Kind> m_kind;
};

// One line of a long file built straight in the file's bytes (CP1251):
// what the server sends as plain printable ASCII is copied as it comes,
// anything else goes the text way (carried, then encoded).
class EncodedLine {
public:
    EncodedLine()
    {
        // The separator is kept as one byte, the first of its encoded form, with a point when the
        // encoding gives nothing.
        const QByteArray sep = core::toCodepage(QString(core::formatSettings().decimalSeparator), core::Codepage::Cp1251, true);
        m_decimal = sep.isEmpty() ? '.' : sep.at(0);
        m_bytes.reserve(160);
    }
    // Has to run before the first field of each record; otherwise the new fields would be added to
    // the line before.
    void clear()
    {
        m_bytes.clear();
        m_first = true;
    }
    // A view into the line's own buffer: it must be used or copied before the line is cleared or
    // extended.
    QByteArrayView bytes() const { return m_bytes; }

    void text(const data::ResultSet& rs, int col)
    {
        // The separator comes before the NULL test, so an empty field still holds its place and
        // later columns do not shift.
        separate();
        if (rs.isNull(col))
            return;
        const QByteArrayView raw(rs.rawData(col), qsizetype(rs.rawLength(col)));
        // One byte that does not fit is enough to send the whole value through carried(); until
        // then nothing of it has been added, so no part is written twice.
        for (char c : raw) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u >= 0x7f || c == ';' || c == '"') {
                m_bytes += core::toCodepage(carried(rs.text(col)), core::Codepage::Cp1251, true);
                return;
            }
        }
        m_bytes += raw;
    }
    // A DATE column as "MM-dd-yyyy"; NULL or no real date empty.
    void date(const data::ResultSet& rs, int col)
    {
        separate();
        if (rs.isNull(col))
            return;
        // The server's text "2024-03-12" is rearranged to "03-12-2024" without building a date for
        // the output.
        const QByteArrayView raw(rs.rawData(col), qsizetype(rs.rawLength(col)));
        // A character that is no digit gives -1, which fails the date check below.
        auto digits = [&raw](int from, int n) {
            int v = 0;
            for (int i = from; i < from + n; ++i) {
                if (raw[i] < '0' || raw[i] > '9')
                    return -1;
                v = v * 10 + (raw[i] - '0');
            }
            return v;
        };
        // The length is tested first because the positions after it are read without a check of
        // their own. What fails, such as "0000-00-00", takes the slower way through dateValue.
        if (raw.size() != 10 || raw[4] != '-' || raw[7] != '-'
            || !QDate::isValid(digits(0, 4), digits(5, 2), digits(8, 2)) || digits(0, 4) == 0) {
            m_bytes += core::toCodepage(dateValue(rs.date(col)), core::Codepage::Cp1251, true);
            return;
        }
        m_bytes += raw.sliced(5, 2);
        m_bytes += '-';
        m_bytes += raw.sliced(8, 2);
        m_bytes += '-';
        m_bytes += raw.first(4);
    }
    // An amount in the general form: no trailing zeros, the workstation's
    // decimal separator.
    void amount(core::Currency value)
    {
        separate();
        // Works on the scaled whole number: -12.5 writes "-", then 12, and its fraction 5000 is
        // cut to "5". The sign goes out by itself because the whole part of -0.5 is 0 and could
        // not carry it.
        qint64 raw = value.raw();
        if (raw < 0) {
            m_bytes += '-';
            raw = -raw;
        }
        appendNumber(raw / core::Currency::Scale);
        qint64 fraction = raw % core::Currency::Scale;
        if (fraction == 0)
            return;
        char digits[4];
        int n = 4;
        for (int k = 3; k >= 0; --k) {
            digits[k] = char('0' + fraction % 10);
            fraction /= 10;
        }
        // Needs no lower bound: the fraction is not zero here, so at least one digit stops the
        // loop.
        while (digits[n - 1] == '0')
            --n;
        m_bytes += m_decimal;
        m_bytes.append(digits, n);
    }
    void number(qint64 value)
    {
        separate();
        appendNumber(value);
    }
    // One or more fields already in the file's bytes, joined by ";".
    void fields(QByteArrayView encoded)
    {
        // One separator is set for the whole run, however many fields it holds. The bytes are
        // taken unchecked, so the caller must have made them fit for the file.
        separate();
        m_bytes += encoded;
    }

private:
    void separate()
    {
        // A flag is used instead of a test for an empty buffer: when the first field is empty the
        // buffer is empty too, yet the second still needs its ";".
        if (!m_first)
            m_bytes += ';';
        m_first = false;
    }
    void appendNumber(qint64 value)
    {
        // The longest qint64 has 20 characters with its sign, so the buffer is large enough.
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, value);
        m_bytes.append(buf, qsizetype(r.ptr - buf));
    }

    QByteArray m_bytes;
    char m_decimal = '.';
    bool m_first = true;
};

// The counterpart of ColumnText for dataset fields, with the same forms for amounts, floats and
// dates; a DateTime loses its time of day.
QString fieldValue(const data::Field& f)
{
    if (f.isNull())
        return {};
    switch (f.dataType()) {
    case data::FieldType::Currency:
        return amountValue(f.asCurrency());
    case data::FieldType::Float:
        return floatValue(f.asFloat());
    case data::FieldType::Date:
    case data::FieldType::DateTime:
        return dateValue(f.asDate());
    default:
        return f.asString();
    }
}

// Half to even of a / b, both exact amounts.
qint64 dividedToUnits(core::Currency a, core::Currency b)
{
    // Both raw values have the same scale, which cancels out in the division. 128 bits keep the
    // doubled remainder from overflowing. `b` must not be zero.
    const __int128 n = a.raw(), d = b.raw();
    __int128 q = n / d;
    const __int128 r = n % d;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    const __int128 ad = d < 0 ? -d : d;
    // Division cuts toward zero, so rounding steps away from it. 5 / 2 is a tie at the even 2 and
    // stays; 7 / 2 is a tie at the odd 3 and becomes 4. The sign comes from the operands, because
    // for -3 / 4 the quotient is 0 and has none.
    if (twice > ad || (twice == ad && (q % 2) != 0))
        q += ((n < 0) != (d < 0)) ? -1 : 1;
    return qint64(q);
}

} // namespace

// One file of a folder: the header first; values made fit for the file,
// transliterated in Latin mode where asked; the old file replaced at the end.
class BiFiles::File {
public:
    // `shownName` changes what the status text says and not the name on disk. The titles are
    // written here, so an export without rows still gives a file with its header.
    File(BiFiles& owner, const QString& folder, const QString& name, const QStringList& titles,
         const QString& shownName = {})
        : m_owner(owner), m_name(shownName.isEmpty() ? name : shownName),
          m_writer(QDir(folder).filePath(name), office::DelimitedFormat{})
    {
        m_owner.say(QStringLiteral("Експорт na ") + m_name);
        m_writer.writeRecord(titles);
    }
    void line(QStringList values, bool latin = false)
    {
        // Transliteration comes before carried(), so whatever it produces is made fit for the file
        // as well.
        for (QString& v : values)
            v = carried(latin ? latinText(v) : v);
        m_writer.writeRecord(values);
        counted();
    }
    // A line already built in the file's bytes (EncodedLine).
    void line(QByteArrayView encoded)
    {
        // These bytes bypass carried(), which is why EncodedLine does its own checks on text
        // columns.
        m_writer.writeEncodedLine(encoded);
        counted();
    }
    void commit() { m_writer.commit(); }

private:
    void counted()
    {
        // The title line is one of the writer's records, hence the 1 taken off: at 20000 records
        // the status shows 19999.
        if (m_writer.records() % StatusEvery == 0)
            m_owner.say(QStringLiteral("Експорт na %1 %2").arg(m_name).arg(m_writer.records() - 1));
    }

public:

private:
    BiFiles& m_owner;
    QString m_name;
    office::DelimitedFileWriter m_writer;
};

// Fields count from 1: of "5;12;2024" the second is "12", and one past the end is empty. Splitting
// at each ";" suits the files written here, because carried() turns a ";" inside a value into a
// comma.
QString delim(const QString& line, int n)
{
    QStringView rest(line);
    for (int i = 1; i < n; ++i) {
        const qsizetype at = rest.indexOf(u';');
        if (at < 0)
            return {};
        rest = rest.mid(at + 1);
    }
    const qsizetype end = rest.indexOf(u';');
    return (end < 0 ? rest : rest.left(end)).toString();
}

// Text that is no whole number means one year, the session year alone.
int biYears(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 1;
}

core::Currency biRate(const QString& text)
{
    bool ok = false;
    const double value = core::parseNumber(text, &ok);
    const core::Currency rate = ok ? core::Currency::fromDouble(value) : core::Currency();
    // Tested after the conversion to Currency, so a rate too small for its four decimals, such as
    // 0.00001, is refused like 0. converted() divides by the rate.
    if (rate == core::Currency())
        throw core::KovraError(QStringLiteral("Курсот \"%1\" не е број различен од 0").arg(text));
    return rate;
}

QString biRoot()
{
    return core::paths::settingFolder(QStringLiteral("folders.analysis"), QStringLiteral("Analiza"));
}

// "M" is the folder of the ledger, sales and partner files, "P" that of the payroll files; another
// letter is an error and has no default folder.
QString biFolder(QChar kind)
{
    if (kind == u'M')
        return QDir(biRoot()).filePath(QStringLiteral("Source"));
    if (kind == u'P')
        return QDir(biRoot()).filePath(QStringLiteral("Source2"));
    throw core::KovraError(QStringLiteral("Problem so patekata"));
}

BiFiles::BiFiles(data::Connection& conn, data::Session session, BiOptions options)
    : m_conn(conn), m_session(std::move(session)), m_options(std::move(options))
{
}

// The session client's name, or its town, as its register row holds it.
QString BiFiles::clientText(bool town)
{
    data::ResultSet rs = m_conn.query("select cl_ime, cl_mesto from clients where knig=? and client=?",
                                      {m_session.knig, m_session.client});
    return rs.next() ? rs.text(town ? 1 : 0) : QString();
}

void BiFiles::say(const QString& text)
{
    if (status)
        status(text);
}

// Newest first: session year 2024 with a count of 3 gives 2024, 2023, 2022. A count of 0 or less
// gives an empty list.
QList<int> BiFiles::years() const
{
    QList<int> out;
    for (int k = 0; k < m_options.years; ++k)
        out << m_session.godina - k;
    return out;
}

// The result is a whole number with or without a currency. With one, the amount is divided by the
// rate in a single step, so it is rounded once and not before the division as well.
qint64 BiFiles::converted(core::Currency amount) const
{
    return m_options.currency ? dividedToUnits(amount, m_options.rate) : amount.roundToUnits();
}

namespace {

// The folder of the kind made; only a real folder of that name directly
// under the root is used (and emptied).
QDir madeFolder(QChar kind)
{
    const QString folder = biFolder(kind);
    const QString root = biRoot();
    if (!QDir().mkpath(folder))
        throw core::FileError(QStringLiteral("%1 cannot be created").arg(folder));
    const QFileInfo made(folder);
    // emptyFolder deletes what it finds in this folder, so a link that leads elsewhere has to stop
    // here. The root is resolved first and may itself be reached through a link; the folder must
    // then lie directly beneath it.
    if (made.isSymLink() || made.canonicalFilePath() != QDir(QFileInfo(root).canonicalFilePath()).filePath(made.fileName()))
        throw core::KovraError(QStringLiteral("Problem so patekata"));
    return QDir(made.canonicalFilePath());
}

// Every row of the partner window's list, with the fields of `columns` and
// its `activ`; the list is left on the row it was on, its controls as they were.
void walkPartners(data::Dataset& partners, const QStringList& columns,
                  const std::function<void(const std::vector<data::Field*>&, int activ)>& row)
{
    // The fields are looked up once and then read for whichever row is current. No row is left out
    // here: the callback gets `activ` and decides for itself.
    std::vector<data::Field*> fields;
    for (const QString& c : columns)
        fields.push_back(partners.fieldByName(c));
    const data::Field* activ = partners.fieldByName(QStringLiteral("activ"));
    const data::Dataset::Bookmark at = partners.bookmark();
    partners.disableControls();
    // The guard switches the controls back on even when the callback throws. On the normal way the
    // list has already returned to its row by then, so the window does not show the walk.
    const auto enable = qScopeGuard([&partners] { partners.enableControls(); });
    for (partners.first(); !partners.eof(); partners.next())
        row(fields, activ->asInteger());
    if (partners.bookmarkValid(at))
        partners.gotoBookmark(at);
}

// Its files deleted; sub-folders stay.
void emptyFolder(const QDir& dir)
{
    // Hidden and system files are included, so no file of an earlier export stays among the new
    // ones. The first file that cannot be deleted ends the work with an error.
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!QFile::remove(f.absoluteFilePath()))
            throw core::FileError(QStringLiteral("%1 cannot be deleted").arg(f.absoluteFilePath()));
    }
}

} // namespace

// Empties the folder on every call, unlike ProveriFolderId, which keeps it when the stamp fits.
// The stamp is written after the emptying, as it would be deleted otherwise.
void BiFiles::ProveriFolder(QChar kind)
{
    const QDir dir = madeFolder(kind);
    emptyFolder(dir);
    File stamp(*this, dir.path(), QStringLiteral("Id2.csv"), {"Knig", "Client", "Godina", "Ime_client", "Vreme", "Valuta"});
    // The last field is the currency code in brackets, such as "(EUR)", or empty when amounts are
    // not converted.
    stamp.line({QString::number(m_session.knig), QString::number(m_session.client), QString::number(m_session.godina),
                clientText(false), dateValue(today()),
                m_options.currency ? u'(' + m_options.currencyCode + u')' : QString()},
               latin());
    stamp.commit();
}

// Finansii.csv holds two kinds of line: the journal of each year, and per year the monthly sums of
// the year before. Both are encoded while they are read; the loop at the end adds the running
// number and writes them.
void BiFiles::export_fin_csv()
{
    const QString folder = biFolder(u'M');
    {
        File out(*this, folder, QStringLiteral("Finansii.csv"),
                 {"nalog", "konto", "firma", "data", "dval", "dolguva", "pobaruva", "svaluta", "doleur", "pobeur", "edin",
                  "godina", "rb"});
        // Every year's lines, then the year before each year per account,
        // partner and month, read ahead on connections of their own: the
        // server sorts the later years and sums the months while the earlier
        // lines are written.
        data::ReadAhead reads(m_conn.params());
        const QList<int> ys = years();
        for (int y : ys) {
            reads.add(data::Sql("select nalog, konto, firma, data, dval, dolguva, pobaruva, svaluta, doleur, pobeur, edin, godina"
                                " from gkniga where kcg=? order by godina, data, nalog, red, idgkniga",
                                {m_session.kcgOf(y)}),
                      // nalog, konto, firma, dval, svaluta, edin and godina are
                      // text or whole numbers, doleur and pobeur amounts.
                      [this, line = EncodedLine()](const data::ResultSet& rs, data::RecordBlock& block) mutable {
                          // Each statement's function owns its line, so reads that run side by
                          // side do not share a buffer.
                          line.clear();
                          // The positions follow the select list: 3 is the date, 5 and 6 the debit
                          // and credit in converted whole units, 8 and 9 the euro columns, which
                          // keep their decimals and are not converted.
                          for (int c = 0; c < 12; ++c) {
                              if (c == 3)
                                  line.date(rs, c);
                              else if (c == 5 || c == 6)
                                  line.number(converted(rs.amount(c)));
                              else if (c == 8 || c == 9)
                                  line.amount(rs.amount(c));
                              else
                                  line.text(rs, c);
                          }
                          block.bytes() += line.bytes();
                          block.end();
                      });
        }
        // Dated in the year itself: debit and credit in the 13th and 14th fields.
        for (int y : ys) {
            reads.add(data::Sql("select konto, firma, month(data), sum(dolguva), sum(pobaruva) from gkniga where kcg=?"
                                " group by konto, firma, month(data) order by konto, firma, month(data)",
                                {m_session.kcgOf(y - 1)}),
                      [this, y, line = EncodedLine()](const data::ResultSet& rs, data::RecordBlock& block) mutable {
                          line.clear();
                          // A fixed voucher number stands in the first field, since a monthly sum
                          // belongs to no single voucher.
                          line.fields("10-0001");
                          line.text(rs, 0);
                          line.text(rs, 1);
                          // March of 2023 is dated "03-01-2024" in the lines for 2024, so both
                          // years fall on the same calendar. A missing month counts as 0, which is
                          // no valid date and leaves the field empty.
                          line.fields(dateValue(QDate(y, rs.isNull(2) ? 0 : rs.text(2).toInt(), 1)).toLatin1());
                          // Fills the fields dval to pobeur; the ";" at the end adds an empty
                          // edin. The year then comes twelfth, where the journal lines have it.
                          line.fields("0;0;0;EUR;0;0;");
                          line.number(y);
                          line.number(converted(rs.amount(3)));
                          line.number(converted(rs.amount(4)));
                          block.bytes() += line.bytes();
                          block.end();
                      });
        }
        // The journal lines take their running number across the years here.
        const int numbered = int(ys.size());
        qint64 rb = 0;
        EncodedLine line;
        data::RecordBlock block;
        int statement = 0;
        while (reads.next(block, statement)) {
            for (qsizetype i = 0; i < block.count(); ++i) {
                if (statement < numbered) {
                    line.clear();
                    // The finished record goes in as one run of twelve fields, and the number
                    // follows as the thirteenth.
                    line.fields(block.record(i));
                    line.number(++rb);
                    out.line(line.bytes());
                } else {
                    // Monthly sums stay without a number: their thirteenth field already holds the
                    // debit.
                    out.line(block.record(i));
                }
            }
        }
        out.commit();
    }
    writeAccounts(folder);
    writeCalendar(folder);
    writeYears(folder);
    say(QStringLiteral("Ok"));
}

// The chart group's English names in the session language, read once (never
// while another result is being read).
void BiFiles::readEnglish()
{
    // The mark is set after the last row, so a read that fails is repeated at the next call. When
    // two rows have the same trimmed account, the first one stays.
    if (!m_englishRead) {
        data::ResultSet rs = m_conn.query("select konto, konto_descr from konta_eng where kn_kgr=? and lng=? order by konto",
                                          {m_session.kn_kgr(), m_session.lng});
        while (rs.next()) {
            const QString k = rs.text(0).trimmed();
            if (!m_english.contains(k))
                m_english.insert(k, rs.text(1));
        }
        m_englishRead = true;
    }
}

// The group's English name wins; without one the chart's own name is transliterated. The account
// is trimmed because the names are stored under trimmed keys.
QString BiFiles::anglisko_konto(const QString& konto, const QString& name)
{
    readEnglish();
    const QString english = m_english.value(konto.trimmed());
    QString out = english.isEmpty() ? latinText(name) : english;
    out.replace(u'\n', u' ').replace(u'\r', u' ');
    return out.trimmed();
}

// Writes two files: the accounts that occur in the session year's journal, and the chart's
// accounts of 1 to 3 characters whether they were used or not. `older` keeps the names as the
// chart has them, even in Latin mode.
void BiFiles::writeAccounts(const QString& folder, bool older)
{
    const QByteArray analytic = analyticOnly ? QByteArrayLiteral(" and konto_vid='A'") : QByteArray();
    // The older window counts any line, the tab only lines with an amount.
    const QByteArray lines = older ? QByteArray() : QByteArrayLiteral(" and (dolguva<>0 or pobaruva<>0)");
    const bool english = latin() && !older;
    // Fills the names before the query below is opened; anglisko_konto would otherwise start a
    // query of its own in the middle of reading that result.
    if (english)
        readEnglish();
    {
        File out(*this, folder, QStringLiteral("Konta.csv"), {"konto", "sintetika", "podklasa", "klasa", "konto_ime"});
        data::ResultSet rs = m_conn.query(data::Sql(
            QByteArrayLiteral("select konto, sintetika, podklasa, klasa, konto_ime from konta where kn_kgr=?") + analytic +
                " and trim(konto)<>'' and konto in (select distinct konto from gkniga where kcg=?" + lines + ") order by konto",
            {m_session.kn_kgr(), m_session.kcg()}));
        while (rs.next()) {
            QStringList v;
            for (int c = 0; c < 5; ++c)
                v << rs.text(c).trimmed();
            if (english)
                v[4] = anglisko_konto(v[0], v[4]);
            out.line(std::move(v));
        }
        out.commit();
    }
    // The name on disk has an underscore, the name in the status text has none.
    File out(*this, folder, QStringLiteral("Sub_Konta.csv"), {"konto", "konto_ime"}, QStringLiteral("SubKonta.csv"));
    data::ResultSet rs = m_conn.query(data::Sql(
        QByteArrayLiteral("select konto, konto_ime from konta where kn_kgr=?") + analytic +
            " and char_length(trim(konto)) between 1 and 3 order by konto",
        {m_session.kn_kgr()}));
    while (rs.next()) {
        const QString konto = rs.text(0).trimmed();
        const QString name = rs.text(1).trimmed();
        out.line({konto, english ? anglisko_konto(konto, name) : name});
    }
    out.commit();
}

void BiFiles::writeCalendar(const QString& folder)
{
    File out(*this, folder, QStringLiteral("Calendar.csv"), {"data", "godina", "mesec"});
    for (int y : years()) {
        // Runs until the date leaves the year, so leap years get their 366 lines without a special
        // case.
        for (QDate d(y, 1, 1); d.year() == y; d = d.addDays(1))
            out.line({dateValue(d), QString::number(y), QString::number(d.month())});
    }
    out.commit();
}

void BiFiles::writeYears(const QString& folder)
{
    File out(*this, folder, QStringLiteral("Godini.csv"), {"Godina"});
    for (int y : years())
        out.line({QString::number(y)});
    out.commit();
}

// Writes the sales lines of the chosen years, then the users and the warehouses of kind "P" that
// belong to them, and last the calendar and the years.
void BiFiles::export_mat_csv()
{
    const QString folder = biFolder(u'M');
    {
        File out(*this, folder, QStringLiteral("PromProd.csv"),
                 {"data", "godina", "mag", "kasa2", "smena", "pblok", "fisk", "vkupno2", "platgot", "platviza", "user_id",
                  "broj", "osn0", "vk1", "vk2", "vk5"});
        for (int y : years()) {
            data::ResultSet rs = m_conn.query(Dm7Statutory::promprodSql(m_session.kcgOf(y)));
            // Made anew for each year, because the kinds and the column positions below belong to
            // this one result.
            const ColumnText text(rs);
            const int vkupno2 = rs.columnIndex(QStringLiteral("vkupno2"));
            const int platviza = rs.columnIndex(QStringLiteral("platviza"));
            const QStringList names{"data", "godina", "mag", "kasa2", "smena", "pblok", "fisk", "vkupno2", "platgot",
                                    "platviza", "user_id", "broj", "osn0", "vk1", "vk2", "vk5"};
            std::vector<int> cols;
            // Columns are found by name, so their order in the statement does not matter. platgot
            // is not read but worked out, and -1 marks its place.
            for (const QString& n : names)
                cols.push_back(n == u"platgot" ? -1 : rs.columnIndex(n));
            while (rs.next()) {
                QStringList v;
                // platgot is vkupno2 less platviza: 1000 and 300 give 700. The subtraction is done
                // on exact amounts, before the text is made.
                for (int c : cols)
                    v << (c < 0 ? amountValue(rs.amount(vkupno2) - rs.amount(platviza)) : text(rs, c));
                out.line(std::move(v));
            }
        }
        out.commit();
    }
    {
        File out(*this, folder, QStringLiteral("users.csv"), {"user_id", "user_ime"});
        data::ResultSet rs = m_conn.query("select user_id, user_ime from users where knig=? order by user_id", {m_session.knig});
        while (rs.next())
            out.line({rs.text(0).trimmed(), rs.text(1).trimmed()});
        out.commit();
    }
    {
        File out(*this, folder, QStringLiteral("mag.csv"), {"mag", "mag_opis"});
        data::ResultSet rs = m_conn.query(
            "select mag, mag_opis from mag where knig=? and client=? and vid='P' order by red, mag",
            {m_session.knig, m_session.client});
        while (rs.next())
            out.line({rs.text(0).trimmed(), rs.text(1).trimmed()});
        out.commit();
    }
    writeCalendar(folder);
    writeYears(folder);
    say(QStringLiteral("Ok"));
}

void BiFiles::export_firmi_csv()
{
    const QString folder = biFolder(u'M');
    {
        // Read ahead of the partner query, so that no second query is needed while its rows are
        // being fetched.
        const QString town = clientText(true).trimmed();
        File out(*this, folder, QStringLiteral("Firmi.csv"),
                 {"Firma", "Ime_firma", "Mesto_firma", "Zemja", "Reon", "Vid", "Povrzana", "P_lice"});
        // Partners with a turnover line in the session year or the two before.
        data::ResultSet rs = m_conn.query(
            "select f.firma, min(f.fir_ime), min(f.fir_mesto), min(f.fir_zemja), min(f.fir_reon), min(f.vid),"
            " min(f.maticna), min(f.plice)"
            " from firmi f join (select distinct cfirma from gkniga where kcg in (?, ?, ?)"
            " and (dolguva<>0 or pobaruva<>0)) g on g.cfirma=f.cfirma"
            " group by f.firma order by f.firma",
            {m_session.kcgOf(m_session.godina), m_session.kcgOf(m_session.godina - 1), m_session.kcgOf(m_session.godina - 2)});
        while (rs.next()) {
            QStringList v{rs.text(0)};
            for (int c = 1; c < 8; ++c)
                v << rs.text(c).trimmed();
            // An empty country and one whose mb_en2 form begins with "MAK" get the same name, so
            // different spellings do not appear as different countries.
            if (v[3].isEmpty() || core::mb_en2(v[3]).left(3) == u"MAK")
                v[3] = QStringLiteral("Македонија");
            // A partner without a town is placed in the session client's own town.
            if (v[2].isEmpty())
                v[2] = town;
            // The defaults are set before this call, so in Latin mode they are transliterated like
            // the rest.
            out.line(std::move(v), latin());
        }
        out.commit();
    }
    writeOpstini(folder, true, latin());
    say(QStringLiteral("Ok"));
}

void BiFiles::writeOpstini(const QString& folder, bool coordinates, bool latinLines)
{
    QStringList titles{"Opstina", "Ime_opstina"};
    if (coordinates)
        titles << QStringLiteral("Latitude") << QStringLiteral("Longitude");
    File out(*this, folder, QStringLiteral("Opstini.csv"), titles);
    data::ResultSet rs = m_conn.query(QStringLiteral("select opstina_kod, ime_opstina, latitude, longitude from opstini order by opstina_kod"));
    const ColumnText text(rs);
    while (rs.next()) {
        QStringList v;
        // The number of titles decides how many columns are written: the query reads four, and
        // without coordinates the last two are left out.
        for (int c = 0; c < titles.size(); ++c)
            v << text(rs, c);
        out.line(std::move(v), latinLines);
    }
    out.commit();
}

void BiFiles::export_plati_csv(payroll::Dm7Payroll& payroll)
{
    const QString folder = biFolder(u'P');
    // These are the titles and the field names at once, so a new entry must be a field of the
    // payroll query. rb is the exception and is counted here.
    static const QStringList columns{
        "godina", "mes",  "sifra", "cas_r", "cas_pr", "cas_ne", "nad_proc", "plata_ef", "nad_iznos", "plata_vkup",
        "sif_drug", "cas_drug", "osn_drug", "pocet", "prest", "godmes", "rb", "data", "cas0", "cas1",
        "cas2", "cas3", "cas4", "cas5", "cas6", "cas7", "cas8", "cas10", "izn0", "izn1",
        "izn2", "izn3", "izn4", "izn5", "izn6", "izn7", "izn8", "izn10", "cmesec", "nad_cas"};
    {
        File out(*this, folder, QStringLiteral("Plati.csv"), columns);
        qint64 rb = 0;
        data::Query& q = payroll.Qplata_vkup2;
        for (int y : years()) {
            // The same query is opened again for each year, and its fields are looked up after
            // that. The counter stands outside the loop, so rb runs on across the years.
            payroll.openPayrollRows(m_session.kcgOf(y));
            std::vector<data::Field*> fields;
            for (const QString& c : columns)
                fields.push_back(c == u"rb" ? nullptr : q.fieldByName(c));
            for (q.first(); !q.eof(); q.next()) {
                QStringList v;
                for (data::Field* f : fields)
                    v << (f ? fieldValue(*f) : QString::number(++rb));
                out.line(std::move(v));
            }
        }
        q.close();
        out.commit();
    }
    writeYears(folder);
}

void BiFiles::export_vraboteni_csv(payroll::Dm7Payroll& payroll)
{
    const QString folder = biFolder(u'P');
    static const QStringList columns{"sifra",    "edin",      "opstina", "invalid",    "pola",        "aktiven",
                                     "pol",      "nacionalnost", "mesto", "stepensp",  "zanimanje",   "nasoka",
                                     "bracna_sos", "krvna_grupa", "starost", "imeprez"};
    static const QStringList sensitive{"nacionalnost", "krvna_grupa", "invalid", "bracna_sos"};
    {
        File out(*this, folder, QStringLiteral("Vraboteni.csv"), columns);
        data::Query& q = payroll.Qpl_rab;
        payroll.openEmployees(m_session.kcg(), m_session.kcgOf(m_session.godina - 1));
        std::vector<data::Field*> fields;
        // Without `sensitiveColumns` these four columns keep their title and place but stay empty,
        // so the layout of the file is the same in both cases.
        for (const QString& c : columns)
            fields.push_back(!sensitiveColumns && sensitive.contains(c) ? nullptr : q.fieldByName(c));
        for (q.first(); !q.eof(); q.next()) {
            QStringList v;
            for (data::Field* f : fields)
                v << (f ? fieldValue(*f) : QString());
            out.line(std::move(v));
        }
        q.close();
        out.commit();
    }
    writeOpstini(folder, false, latin());
    File out(*this, folder, QStringLiteral("Edinici.csv"), {"edin", "opis_edin"});
    data::ResultSet rs = m_conn.query("select edin, opis_edin from edinici where kn_cli=? order by edin", {m_session.kn_cli()});
    while (rs.next())
        out.line({rs.text(0), rs.text(1)}, latin());
    out.commit();
}

// Gives false when the folder's stamp already names this bookkeeper number, client and year, and
// then leaves the files alone. In the other case it empties the folder, stamps it and gives true,
// so the caller knows that the files must be written again.
bool BiFiles::ProveriFolderId()
{
    const QDir dir = madeFolder(u'M');
    const QString stamp = dir.filePath(QStringLiteral("id.csv"));
    if (QFileInfo::exists(stamp)) {
        QFile f(stamp);
        if (!f.open(QIODevice::ReadOnly))
            throw core::FileError(QStringLiteral("%1 cannot be read: %2").arg(stamp, f.errorString()));
        const QStringList stampLines = core::fromCodepage(f.readAll(), core::Codepage::Cp1251, true).split(u'\n');
        // The first line holds the titles, the second the values; trimming also removes the CR
        // that splitting at LF leaves behind.
        const QString values = stampLines.size() > 1 ? stampLines.at(1).trimmed() : QString();
        // An unreadable or missing field counts as 0, so a damaged stamp leads to a new export and
        // not to an error.
        auto number = [&values](int n) {
            bool ok = false;
            const int v = delim(values, n).trimmed().toInt(&ok);
            return ok ? v : 0;
        };
        if (number(1) == m_session.knig && number(2) == m_session.client && number(3) == m_session.godina)
            return false;
    }
    // The old stamp goes with the other files before the new one is written. If that write fails,
    // no matching stamp remains and the next call starts over.
    emptyFolder(dir);
    File out(*this, dir.path(), QStringLiteral("id.csv"), {"Knig", "Client", "Godina", "Ime_client", "Vreme"});
    out.line({QString::number(m_session.knig), QString::number(m_session.client), QString::number(m_session.godina),
              clientText(false), dateValue(today())});
    out.commit();
    return true;
}

// With `kind` 0 the partners marked active are written, with 1 those that have a journal line in
// the session year, active or not. The rows come from the partner window's list, so what that list
// leaves out is missing here too.
void BiFiles::exportPartners(data::Dataset& partners, int kind)
{
    const QString folder = biFolder(u'M');
    // Collected before the walk, so the test for each partner is a lookup in memory and not a
    // query.
    QSet<int> withLines;
    if (kind == 1) {
        data::ResultSet rs = m_conn.query("select distinct firma from gkniga where kcg=?", {m_session.kcg()});
        while (rs.next())
            withLines.insert(rs.text(0).toInt());
    }
    {
        const QString town = clientText(true);
        File out(*this, folder, QStringLiteral("Firmi.csv"),
                 {"Firma", "Ime_firma", "Mesto_firma", "Zemja", "Reon", "Vid", "Povrzana", "P_lice"});
        static const QStringList columns{"firma", "fir_ime", "fir_mesto", "fir_zemja", "fir_reon", "vid", "maticna", "plice"};
        walkPartners(partners, columns, [&](const std::vector<data::Field*>& fields, int activ) {
            const QString firma = fieldValue(*fields[0]).trimmed();
            if (firma.isEmpty() || (kind == 0 ? activ <= 0 : !withLines.contains(firma.toInt())))
                return;
            QStringList v;
            for (data::Field* f : fields)
                v << fieldValue(*f);
            // Trimmed for the test alone; a country that is kept is written as the register holds
            // it.
            const QString country = v[3].trimmed();
            if (country.isEmpty() || core::mb_en2(country).left(3) == u"MAK")
                v[3] = QStringLiteral("Македонија");
            if (v[2].trimmed().isEmpty())
                v[2] = town;
            out.line(std::move(v));
        });
        out.commit();
    }
    writeOpstini(folder, false, false);
    say(QStringLiteral("Ok"));
}

// The session year alone, with amounts in their own decimals and no conversion to a currency,
// unlike export_fin_csv. The lines carry neither the year nor a running number.
void BiFiles::exportLedger()
{
    const QString folder = biFolder(u'M');
    {
        File out(*this, folder, QStringLiteral("Finansii.csv"),
                 {"nalog", "konto", "firma", "data", "dval", "dolguva", "pobaruva", "svaluta", "doleur", "pobeur", "edin"});
        data::ResultSet rs = m_conn.query(
            "select nalog, konto, firma, data, dval, dolguva, pobaruva, svaluta, doleur, pobeur, edin"
            " from gkniga where kcg=? order by kcgpn, red, idgkniga",
            {m_session.kcg()});
        EncodedLine line;
        while (rs.next()) {
            line.clear();
            // Here the debit and credit columns 5 and 6 are written like the euro columns 8 and 9,
            // as exact amounts.
            for (int c = 0; c < 11; ++c) {
                if (c == 3)
                    line.date(rs, c);
                else if (c == 5 || c == 6 || c == 8 || c == 9)
                    line.amount(rs.amount(c));
                else
                    line.text(rs, c);
            }
            out.line(line.bytes());
        }
        out.commit();
    }
    writeAccounts(folder, true);
    File out(*this, folder, QStringLiteral("Kalendar.csv"), {"Data"});
    // One column for the session year's days, where writeCalendar adds the year and the month and
    // covers the chosen years.
    for (QDate d(m_session.godina, 1, 1); d.year() == m_session.godina; d = d.addDays(1))
        out.line({dateValue(d)});
    out.commit();
    say(QStringLiteral("Ok"));
}

// Makes the folder if needed but does not empty it, so the CSV files beside the two workbooks
// stay.
void BiFiles::export_firmi_xlsx(data::Dataset& partners)
{
    const QDir dir = madeFolder(u'M');
    say(QStringLiteral("Експорт na Firmi"));
    {
        office::Workbook book(QStringLiteral("Firmi"));
        office::Sheet& sheet = book.sheet(1);
        const double widths[] = {8, 25, 10, 15};
        for (int c = 0; c < 4; ++c)
            sheet.setColumnWidth(c + 1, widths[c]);
        static const QStringList titles{"Firma", "Ime_firma", "Reon", "Mesto_firma", "Opstina", "Vid", "Povrzana", "P_lice"};
        for (int c = 0; c < titles.size(); ++c)
            sheet.cell(1, c + 1).setValue(titles.at(c)).setBold();
        // Numbers as numbers, texts as they are; a NULL leaves its cell empty.
        static const QStringList columns{"firma", "fir_ime", "fir_reon", "fir_mesto", "opstina", "vid", "maticna", "plice"};
        // Runs parallel to `columns`: entry c says whether column c goes in as a number, so the
        // two lists must keep the same length and order.
        static const QList<bool> numeric{true, false, false, false, true, false, true, true};
        int row = 1;
        walkPartners(partners, columns, [&](const std::vector<data::Field*>& fields, int activ) {
            // The row is counted before the test for active partners, so the sheet's rows follow
            // the list's positions and an inactive partner leaves an empty row.
            ++row;
            if (activ <= 0)
                return;
            for (int c = 0; c < columns.size(); ++c) {
                const data::Field& f = *fields[size_t(c)];
                if (!f.isNull())
                    sheet.setValue(row, c + 1, numeric.at(c) ? QVariant(f.asInteger()) : QVariant(f.asString()));
            }
        });
        book.saveAs(dir.filePath(QStringLiteral("Firmi.xlsx")));
    }
    say(QStringLiteral("Експорт na Opstini"));
    office::Workbook book(QStringLiteral("Opstini"));
    office::Sheet& sheet = book.sheet(1);
    sheet.setColumnWidth(1, 8);
    sheet.setColumnWidth(2, 25);
    sheet.cell(1, 1).setValue(QStringLiteral("Opstina")).setBold();
    sheet.cell(1, 2).setValue(QStringLiteral("Ime_opstina")).setBold();
    data::ResultSet rs = m_conn.query(QStringLiteral("select opstina_kod, ime_opstina from opstini order by opstina_kod"));
    // Data starts in row 2, below the titles; the code goes in as a number and the name as text.
    for (int row = 2; rs.next(); ++row) {
        sheet.setValue(row, 1, rs.text(0).toInt());
        sheet.setValue(row, 2, rs.text(1));
    }
    book.saveAs(dir.filePath(QStringLiteral("Opstini.xlsx")));
    say(QStringLiteral("Ok"));
}

} // namespace kovra::statutory
