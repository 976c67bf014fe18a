/*
 * Decodes the transfer file and parses it row by row into vouchers and their lines, without
 * touching the database. The reader keeps a current voucher, and column fields go to that
 * voucher's last line, so the order of rows decides where a value lands. Each column value is
 * converted twice: first as its type letter says, then to the kind of the column that receives it.
 * The first error throws, so the caller gets either the complete result or none.
 */
#include "books/journal_transfer.h"

#include "core/codepage.h"
#include "core/errors.h"
#include "core/formats.h"
#include "core/text.h"
#include "ledger/masters/lookups.h"

namespace kovra::books {

namespace {

enum class Kind { Text, Integer, Date, Amount };

struct Column {
    const char* name;
    Kind kind;
};

// The single list of accepted line columns, used by both the parser and transferColumns(). A name
// added here also needs its own branch in assign(), where the last alternative of a kind takes
// whatever the earlier ones did not match.
constexpr Column Columns[] = {
    {"data", Kind::Date},        {"dval", Kind::Integer},       {"firma", Kind::Integer},
    {"zabeleska", Kind::Text},   {"svaluta", Kind::Text},       {"opis", Kind::Text},
    {"dolguva", Kind::Amount},   {"pobaruva", Kind::Amount},    {"doleur", Kind::Amount},
    {"pobeur", Kind::Amount},    {"kurs", Kind::Amount},        {"cozp", Kind::Text},
    {"kod_doks", Kind::Text},    {"arhivskibroj", Kind::Integer}, {"vvrska", Kind::Text},
};

const Column* findColumn(const QString& name)
{
    for (const Column& c : Columns)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

bool hasCyrillic(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

// A date in the workstation's short form, day and month also with one digit.
QDate readDate(const QString& value)
{
    // The exact form is tried first. With dd.MM.yyyy, "5.3.2024" fails there and is then read as
    // d.M.yyyy. A text that fits neither gives an invalid date, which the callers refuse.
    const QString text = value.trimmed();
    QString format = core::formatSettings().shortDateFormat;
    QDate d = QDate::fromString(text, format);
    if (!d.isValid()) {
        format.replace(QStringLiteral("dd"), QStringLiteral("d")).replace(QStringLiteral("MM"), QStringLiteral("M"));
        d = QDate::fromString(text, format);
    }
    return d;
}

class Reader {
public:
    Reader(const QString& source) : m_source(source) {}

    TransferFile read(const QString& text)
    {
        const QStringList rows = text.split(u'\n');
        for (qsizetype i = 0; i < rows.size(); ++i) {
            m_line = int(i) + 1;
            QString row = rows[i];
            // The split leaves the carriage return of a Windows line end on the row, where it
            // would become part of the value.
            if (row.endsWith(u'\r'))
                row.chop(1);
            field(row);
        }
        // The result is moved out, so one Reader serves one read.
        return std::move(m_file);
    }

private:
    [[noreturn]] void refuse(const QString& why) const
    {
        throw core::FileError(QStringLiteral("%1, ред %2: %3").arg(m_source).arg(m_line).arg(why));
    }

    void field(const QString& row)
    {
        const qsizetype p = row.indexOf(u':');
        // Rows without a colon, blank ones among them, are passed over but still counted, so the
        // row numbers in messages match the file.
        if (p < 0)
            return;
        const QString name = row.left(p).toLower();
        const QChar type = p + 1 < row.size() ? row[p + 1] : QChar();
        // Skips the colon, the type letter and the second colon: in "dolguva:f:1250,50" the first
        // colon is at 7, the letter at 8 and the value starts at 10. A row that ends earlier gives
        // an empty value.
        const QString value = row.mid(p + 3);
        if (name == u"nalog") {
            voucher(value);
        } else if (name == u"data_kn") {
            const QDate d = readDate(value);
            if (!d.isValid())
                refuse(QStringLiteral("„%1“ не е датум").arg(value));
            current().dataKn = d;
        } else if (name == u"f_devizi") {
            // The type letter is not consulted here. A text that is not a number reads as 0 and
            // still counts as given, so the importer will write it.
            current().fDevizi = value.trimmed().toInt();
        } else if (name == u"konto") {
            TransferVoucher& v = current();
            ledger::PreviewLine l;
            l.konto = core::mb_en2(value);
            l.exactAmounts = true;
            v.lines.push_back(l);
            v.lineStarts.push_back(m_line);
            ++m_file.lines;
        } else if (const Column* c = findColumn(name)) {
            column(*c, type, value);
        } else {
            refuse(QStringLiteral("непознато поле „%1“").arg(row.left(p)));
        }
        // voucher() has already moved m_current, so a "nalog" row counts for the voucher it
        // selects, not for the one before.
        if (m_current >= 0)
            m_file.vouchers[size_t(m_current)].lastFileLine = m_line;
    }

    // The returned reference points into the vector and holds only until another voucher is added;
    // that is why the reader remembers an index between rows.
    TransferVoucher& current()
    {
        if (m_current < 0)
            refuse(QStringLiteral("полето е пред првиот налог"));
        return m_file.vouchers[size_t(m_current)];
    }

    void voucher(const QString& value)
    {
        const QString key = core::mb_en2(value);
        const qsizetype dash = key.indexOf(u'-');
        // The empty test comes first because key[0] is read next. isDigit() also accepts digits of
        // other scripts, so the bound at '9' keeps the group calculation below within 0 to 9.
        if (key.isEmpty() || !key[0].isDigit() || key[0].unicode() > u'9')
            refuse(QStringLiteral("налогот „%1“ нема група").arg(value));
        // The subgroup must have 1 to 5 characters; a missing dash gives -1 and is refused here as
        // well.
        if (dash <= 0 || dash > 5)
            refuse(QStringLiteral("погрешен број на налог „%1“").arg(value));
        const QString number = core::mb_en2(key.mid(dash + 1, 14));
        const QString nnalog = ledger::vodeckinuli(number);
        if (number.isEmpty() || nnalog.size() > 6)
            refuse(QStringLiteral("погрешен број на налог „%1“").arg(value));
        const QString podgrupa = key.left(dash);
        // Numbers are compared in the form vodeckinuli() gives them, so spellings it brings to the
        // same form select one voucher.
        for (size_t i = 0; i < m_file.vouchers.size(); ++i)
            if (m_file.vouchers[i].podgrupa == podgrupa && m_file.vouchers[i].nnalog == nnalog) {
                // Columns that follow go to this voucher's last line until a new "konto" starts
                // another, so returning to a voucher can still change a line read earlier.
                m_current = int(i);
                return;
            }
        TransferVoucher v;
        v.fileLine = m_line;
        // For "10-5" the subgroup is "10" and the group is 1, the value of its first digit.
        v.grupa = key[0].unicode() - u'0';
        v.podgrupa = podgrupa;
        v.nnalog = nnalog;
        m_file.vouchers.push_back(std::move(v));
        m_current = int(m_file.vouchers.size()) - 1;
    }

    // A value as its type letter read it.
    struct Value {
        QChar type;
        QString text;
        int number = 0;
        core::Currency amount;
        QDate date;
    };

    void column(const Column& c, QChar type, const QString& value)
    {
        TransferVoucher& v = current();
        // The check protects lines.back() below, which needs at least one line.
        if (v.lines.empty())
            refuse(QStringLiteral("полето „%1“ е пред првото конто на налогот").arg(QLatin1String(c.name)));
        // An unknown letter, or an empty integer or decimal, sets nothing.
        Value read{type, value};
        // Type "s" has no branch that converts it: its raw text goes on to assign(), even when
        // empty. An empty "s" therefore clears a text column but is refused for an integer one,
        // where an empty "i" is skipped.
        if (type == u'd') {
            read.date = readDate(value);
            if (!read.date.isValid())
                refuse(QStringLiteral("„%1“ не е датум").arg(value));
            read.text = core::dateText(read.date);
        } else if (type == u'i') {
            if (value.isEmpty())
                return;
            read.number = value.trimmed().toInt();
            // The text form is kept beside the number so that a text column can take an integer,
            // and a refusal can quote it.
            read.text = QString::number(read.number);
        } else if (type == u'f') {
            if (value.isEmpty())
                return;
            bool ok = false;
            read.amount = core::Currency::fromString(value, &ok);
            if (!ok)
                refuse(QStringLiteral("„%1“ не е број").arg(value));
            read.text = read.amount.toString(2);
        } else if (type != u's') {
            return;
        }
        assign(v.lines.back(), c, read);
    }

    // The value into the column, converted to the column's kind as a field
    // takes a value of another type; one that does not convert refuses.
    void assign(ledger::PreviewLine& l, const Column& c, const Value& v)
    {
        const QString name = QLatin1String(c.name);
        switch (c.kind) {
        case Kind::Text: {
            QString* target = name == u"zabeleska" ? &l.zabeleska
                              : name == u"svaluta" ? &l.svaluta
                              : name == u"opis"    ? &l.opis
                              : name == u"cozp"    ? &l.cozp
                              : name == u"kod_doks" ? &l.kod_doks
                                                    : &l.vvrska;
            *target = v.text;
            return;
        }
        case Kind::Integer: {
            // A date never converts to an integer, so ok starts false for it. For "s" toInt() sets
            // ok, and the other two types always convert: a decimal 12.50 is rounded to whole
            // units and becomes 12, halves going to even.
            bool ok = v.type != u'd';
            const int n = v.type == u'i'   ? v.number
                          : v.type == u'f' ? int(v.amount.roundToUnits())
                          : v.type == u's' ? v.text.trimmed().toInt(&ok)
                                           : 0;
            if (!ok)
                refuse(QStringLiteral("„%1“ не е цел број").arg(v.text));
            (name == u"dval" ? l.dval : name == u"firma" ? l.firma : l.arhivskibroj) = n;
            return;
        }
        case Kind::Date: {
            // Integers and decimals yield an invalid date and are refused; text is read by the
            // same rule as a "d" value.
            const QDate d = v.type == u'd' ? v.date : v.type == u's' ? readDate(v.text) : QDate();
            if (!d.isValid())
                refuse(QStringLiteral("„%1“ не е датум").arg(v.text));
            l.data = d;
            return;
        }
        case Kind::Amount: {
            // As with integers, a date is refused. An integer 15 becomes the amount 15 in whole
            // units, and text has to parse as a decimal.
            bool ok = v.type != u'd';
            const core::Currency a = v.type == u'f'   ? v.amount
                                     : v.type == u'i' ? core::Currency::fromUnits(v.number)
                                     : v.type == u's' ? core::Currency::fromString(v.text, &ok)
                                                      : core::Currency();
            if (!ok)
                refuse(QStringLiteral("„%1“ не е број").arg(v.text));
            (name == u"dolguva"    ? l.dolguva
             : name == u"pobaruva" ? l.pobaruva
             : name == u"doleur"   ? l.doleur
             : name == u"pobeur"   ? l.pobeur
                                   : l.kurs) = a;
            return;
        }
        }
    }

    QString m_source;
    int m_line = 0;
    int m_current = -1;
    TransferFile m_file;
};

} // namespace

const QStringList& transferColumns()
{
    // Built on the first call and kept for the program's run, so the returned reference stays
    // valid.
    static const QStringList names = [] {
        QStringList out;
        for (const Column& c : Columns)
            out << QLatin1String(c.name);
        return out;
    }();
    return names;
}

QString transferText(const QByteArray& bytes, const QString& source)
{
    try {
        const QString utf8 = core::fromCodepage(bytes, core::Codepage::Utf8);
        // UTF-8 is tried first because CP1251 assigns a character to almost any byte, so Cyrillic
        // saved as UTF-8 would decode without an error into wrong letters. Plain ASCII passes this
        // test and reads the same in both encodings.
        if (hasCyrillic(utf8))
            throw core::FileError(QStringLiteral("%1: датотеката е запишана во UTF-8, а се очекува ANSI (CP1251)").arg(source));
    } catch (const core::EncodingError&) {
    }
    try {
        return core::fromCodepage(bytes, core::Codepage::Cp1251);
    } catch (const core::EncodingError& e) {
        throw core::FileError(QStringLiteral("%1: %2").arg(source, e.text()));
    }
}

TransferFile readTransfer(const QString& text, const QString& source) { return Reader(source).read(text); }

TransferFile readTransfer(const QByteArray& bytes, const QString& source)
{
    // Decoding comes before parsing, so an encoding error names the source without a row number.
    return readTransfer(transferText(bytes, source), source);
}

} // namespace kovra::books
