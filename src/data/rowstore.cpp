/*
 * Packs rows of cells into large memory chunks and converts between the cells' bytes and typed
 * values. encode() builds a row in memory from alloc(); rows are not freed one by one, so a row
 * pointer holds until reset() or the destructor. encodeValue() writes the text form that
 * decodeValue() and the typed decoders read back, while convertValue() turns a caller's value or
 * typed text into the type of a field. Null exists only as a bit in the row, so isNull() has to be
 * asked before decoding. reset() sets the column count by which every row is laid out and read.
 */
#include "data/rowstore.h"

#include "core/formats.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace kovra::data {

namespace {
constexpr size_t kChunk = 1 << 20;
// A store that has filled this much takes its further chunks whole huge
// pages at a time: a fresh page costs a fault each (tens of microseconds on
// a busy virtual machine), and a huge page stands for 512 of them.
constexpr size_t kHugeFrom = 4 << 20;
constexpr size_t kHugePage = 2 << 20;
constexpr size_t kHugeChunk = 2 * kHugePage;
// What reset() keeps for the next rows: a dataset opened again (a card for
// another account, a refresh) writes into pages it has touched already.
constexpr size_t kKeptBytes = 32 << 20;
constexpr size_t kKeptRows = 1 << 18;

// The `mapped` flag of the result tells freeChunk() how to release the memory. A failed mmap falls
// through to new[], so the huge path is only a preference.
RowStore::Chunk newChunk(size_t size, bool huge)
{
#ifdef __linux__
    if (huge) {
        // Aligned to a huge page: map one more and give back the ends.
        const size_t span = size + kHugePage;
        void* m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m != MAP_FAILED) {
            const auto base = reinterpret_cast<std::uintptr_t>(m);
            // Rounds up to the next huge page boundary. For a 4 MB chunk 6 MB are mapped; if base
            // lies 1 MB past a boundary, `at` is base + 1 MB, 1 MB is given back in front and 1 MB
            // behind.
            const std::uintptr_t at = (base + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
            if (at > base)
                munmap(m, at - base);
            if (const size_t tail = base + span - (at + size))
                munmap(reinterpret_cast<void*>(at + size), tail);
            // Only advice to the kernel, so its result is not checked: the memory works with small
            // pages too.
            madvise(reinterpret_cast<void*>(at), size, MADV_HUGEPAGE);
            return {reinterpret_cast<char*>(at), size, true};
        }
    }
#else
    (void)huge;
#endif
    return {new char[size], size, false};
}

// After the trimming in newChunk() exactly c.size bytes from c.p are still mapped, so one munmap
// releases them.
void freeChunk(const RowStore::Chunk& c)
{
#ifdef __linux__
    if (c.mapped) {
        munmap(c.p, c.size);
        return;
    }
#endif
    delete[] c.p;
}

// Offsets in a row can lie at odd addresses, since rows are packed without padding. Copying
// through memcpy avoids the unaligned access that a cast pointer would make.
template <class T> void put(char* p, T v) { std::memcpy(p, &v, sizeof v); }
template <class T> T get(const char* p) { T v; std::memcpy(&v, p, sizeof v); return v; }

// Reads exactly n digits at pos. *ok is only ever set to false, so one flag can gather the outcome
// of several calls, provided the caller starts it as true.
int digits(std::string_view s, size_t pos, size_t n, bool* ok)
{
    int v = 0;
    if (pos + n > s.size()) { *ok = false; return 0; }
    for (size_t i = pos; i < pos + n; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') { *ok = false; return 0; }
        v = v * 10 + (c - '0');
    }
    return v;
}

// Reads by position: year at 0, month at 5, day at 8. The separators are not looked at and text
// after the day is ignored, which lets decodeDateTime() pass its whole text.
QDate parseIsoDate(std::string_view s)
{
    bool ok = true;
    const int y = digits(s, 0, 4, &ok), m = digits(s, 5, 2, &ok), d = digits(s, 8, 2, &ok);
    if (!ok)
        return {};
    return QDate(y, m, d);   // 0000-00-00 gives an invalid date
}

QTime parseIsoTime(std::string_view s)
{
    bool ok = true;
    const int h = digits(s, 0, 2, &ok), mi = digits(s, 3, 2, &ok), se = digits(s, 6, 2, &ok);
    if (!ok)
        return {};
    int ms = 0;
    if (s.size() > 9 && s[8] == '.') {
        // The first decimal counts 100 ms, the next 10, the third 1: ".5" gives 500 and ".123456"
        // gives 123, the rest being dropped.
        int scale = 100;
        for (size_t i = 9; i < s.size() && i < 12; ++i, scale /= 10)
            ms += (s[i] - '0') * scale;
    }
    return QTime(h, mi, se, ms);
}

template <class T> T parseInt(std::string_view s)
{
    T v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped first.
    while (b < e && *b == ' ')
        ++b;
    if (b < e && *b == '+')
        ++b;
    auto r = std::from_chars(b, e, v);
    // Reached when the text does not start with a whole number (".5") or exceeds T. Read again as
    // a double; where that finds no number either, d stays 0 and so does the result.
    if (r.ec != std::errc()) {
        double d = 0;
        std::from_chars(b, e, d);
        return T(std::nearbyint(d));
    }
    // from_chars stops at the point without an error, so "12.7" arrives here with v = 12 and is
    // read again to round to 13. Halves go to the even number in the default rounding mode: "2.5"
    // gives 2.
    if (r.ptr < e && *r.ptr == '.') {   // a decimal value read as integer
        double d = 0;
        std::from_chars(b, e, d);
        return T(std::nearbyint(d));
    }
    return v;
}

double parseDouble(std::string_view s)
{
    double d = 0;
    const char* b = s.data();
    if (!s.empty() && *b == '+')
        ++b;
    std::from_chars(b, s.data() + s.size(), d);
    return d;
}

// Any other spelling: more whole digits, more decimals, an exponent. Exact
// where the text is plain decimal; beyond the range throws KovraError.
core::Currency parseCurrencySlow(std::string_view s)
{
    bool ok = false;
    const core::Currency c = core::Currency::fromString(QString::fromLatin1(s.data(), qsizetype(s.size())), &ok);
    return ok ? c : core::Currency::fromDouble(parseDouble(s));
}

core::Currency parseCurrency(std::string_view s)
{
    // "-123.4567" with up to 14 whole digits (every DECIMAL(18,4)): exact
    // and quick; anything else takes the slow path.
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        neg = s[i++] == '-';
    qint64 units = 0;
    size_t start = i;
    // The limit of 14 digits keeps `units` far from overflow. A 15th digit is left unread, which
    // the check of i against the size below turns into the slow path.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 14)
        units = units * 10 + (s[i++] - '0');
    qint64 frac = 0;
    int fd = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && fd < 4) {
            frac = frac * 10 + (s[i++] - '0');
            ++fd;
        }
    }
    // Anything left over, such as a fifth decimal, an exponent or a blank, means the quick reading
    // is incomplete. Empty text leaves nothing over and gives zero.
    if (i != s.size())
        return parseCurrencySlow(s);
    // Pads the decimals to four places: "12.5" has frac 5 and fd 1, so three rounds make it 5000,
    // and raw becomes 12 * Scale + 5000.
    while (fd++ < 4)
        frac *= 10;
    const qint64 raw = units * core::Currency::Scale + frac;
    return core::Currency::fromRaw(neg ? -raw : raw);
}

// std::to_chars without a precision writes the shortest text that reads back as the same double,
// so a value survives being stored. That text is at most 24 characters, within the buffer.
void appendDouble(std::string& out, double d)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, r.ptr);
}

template <class T> void appendInt(std::string& out, T v)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Writes four decimals whatever the value, the form that parseCurrency() reads on its quick path.
void appendCurrency(std::string& out, core::Currency c)
{
    qint64 raw = c.raw();
    // The sign is written apart because the whole part can lose it: for -0.5 the division below
    // gives 0, and the text must still be "-0.5000".
    if (raw < 0) {
        out.push_back('-');
        raw = -raw;
    }
    appendInt(out, raw / core::Currency::Scale);
    char frac[6] = {'.', '0', '0', '0', '0', 0};
    qint64 f = raw % core::Currency::Scale;
    // Fills the decimals from the right, so leading zeros stay: f = 50 gives ".0050".
    for (int k = 4; k >= 1; --k) {
        frac[k] = char('0' + f % 10);
        f /= 10;
    }
    out.append(frac, 5);
}

QString currencyText(core::Currency c)
{
    // Shortest exact text: "12.5", "3".
    std::string s;
    appendCurrency(s, c);
    // appendCurrency() always leaves a point, which stops this loop before the whole digits:
    // "100.0000" becomes "100." and then "100".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// Leaves *ok alone on success, so the caller sets it to true first. Empty text counts as false
// here, not as null.
bool boolFromText(const QString& t, bool* ok)
{
    const QString s = t.trimmed().toLower();
    if (s == u"1" || s == u"true" || s == u"t" || s == u"y" || s == u"yes" || s == u"да")
        return true;
    if (s == u"0" || s == u"false" || s == u"f" || s == u"n" || s == u"no" || s == u"не" || s.isEmpty())
        return false;
    *ok = false;
    return false;
}

} // namespace

// ------------------------------------------------------------------ RowStore

RowStore::~RowStore()
{
    for (const Chunk& c : m_chunks)
        freeChunk(c);
}

// Makes the store empty for rows of `columns` cells. Every row pointer handed out before is void
// afterwards, as the kept chunks are written over from their start.
void RowStore::reset(int columns)
{
    size_t keep = 0;
    // Keeps the leading chunks as long as their sum stays within kKeptBytes. With chunks of 1, 1,
    // 1, 1 and then 4 MB each, the first eleven (32 MB) stay and the rest are freed.
    for (size_t bytes = 0; keep < m_chunks.size() && bytes + m_chunks[keep].size <= kKeptBytes; ++keep)
        bytes += m_chunks[keep].size;
    for (size_t i = keep; i < m_chunks.size(); ++i)
        freeChunk(m_chunks[i]);
    m_chunks.resize(keep);
    // The kept chunks are taken again in order by alloc(), which counts them into m_arenaBytes
    // only as it reaches them.
    m_next = 0;
    m_cur = nullptr;
    m_left = 0;
    m_arenaBytes = 0;
    rows.clear();
    // clear() keeps the capacity, so after a very large result it is given back explicitly.
    if (rows.capacity() > kKeptRows)
        rows.shrink_to_fit();
    originals.clear();
    m_columns = columns;
}

// Hands out n bytes, unaligned, from the current chunk. When they do not fit, the rest of that
// chunk stays unused and the next one is begun, so a row never spans two chunks.
char* RowStore::alloc(size_t n)
{
    if (n > m_left) {
        // A kept chunk too small for this row is not dropped: the new one goes in before it, and
        // m_next then points at the small one again for later rows. Inserting moves only the
        // descriptors, not the memory that rows point into.
        if (m_next == m_chunks.size() || m_chunks[m_next].size < n) {
            const bool huge = m_arenaBytes >= kHugeFrom;
            // A row larger than the usual chunk gets one of its own size. Huge chunks are rounded
            // up to whole huge pages: a row of 5 MB takes 6 MB.
            const size_t size =
                huge ? (std::max(kHugeChunk, n) + kHugePage - 1) / kHugePage * kHugePage : std::max(kChunk, n);
            m_chunks.insert(m_chunks.begin() + std::ptrdiff_t(m_next), newChunk(size, huge));
        }
        const Chunk& c = m_chunks[m_next++];
        m_cur = c.p;
        m_left = c.size;
        m_arenaBytes += c.size;
    }
    char* p = m_cur;
    m_cur += n;
    m_left -= n;
    return p;
}

// Layout: [wide flag][null bits][n+1 offsets, u16 or u32][values].
const char* RowStore::encode(const Cell* cells)
{
    const int n = m_columns;
    size_t payload = 0;
    for (int i = 0; i < n; ++i)
        payload += cells[i].null ? 0 : cells[i].len;
    const size_t bits = size_t(n + 7) / 8;
    // Offsets go up to the payload size itself, so 65535 bytes still fit 16 bits and 65536 need
    // the wide form.
    const bool wide = payload > 0xFFFF;
    const size_t offSize = wide ? 4 : 2;
    // One offset more than there are columns, so the end of the last cell is stored like the
    // others. Three columns in the narrow form take 1 + 1 + 2 * 4 = 10 bytes before the values.
    const size_t head = 1 + bits + offSize * size_t(n + 1);
    char* row = alloc(head + payload);
    row[0] = wide ? 1 : 0;
    std::memset(row + 1, 0, bits);
    char* off = row + 1 + bits;
    char* data = row + head;
    quint32 pos = 0;
    for (int i = 0; i < n; ++i) {
        if (wide) put<quint32>(off + 4 * i, pos); else put<quint16>(off + 2 * i, quint16(pos));
        // A null cell gets its offset too but adds no bytes, so it looks like an empty text except
        // for its bit. Column 10 is bit 2 of the second null byte.
        if (cells[i].null) {
            row[1 + i / 8] |= char(1 << (i % 8));
        } else if (cells[i].len) {
            std::memcpy(data + pos, cells[i].p, cells[i].len);
            pos += cells[i].len;
        }
    }
    if (wide) put<quint32>(off + 4 * n, pos); else put<quint16>(off + 2 * n, quint16(pos));
    return row;
}

// A missing row reads as null in every column.
bool RowStore::isNull(const char* row, int col) const
{
    return !row || (row[1 + col / 8] & (1 << (col % 8)));
}

// Returns a view into the row, without copying; it lasts as long as the row does. Null and empty
// cells both give an empty view.
std::string_view RowStore::bytes(const char* row, int col) const
{
    if (!row)
        return {};
    const int n = m_columns;
    const size_t bits = size_t(n + 7) / 8;
    const char* off = row + 1 + bits;
    // A cell's length is the next offset minus its own. The column count must be the one the row
    // was encoded with, since it decides where the offsets and the values begin.
    quint32 a, b;
    size_t head;
    if (row[0]) {
        a = get<quint32>(off + 4 * col);
        b = get<quint32>(off + 4 * (col + 1));
        head = 1 + bits + 4 * size_t(n + 1);
    } else {
        a = get<quint16>(off + 2 * col);
        b = get<quint16>(off + 2 * (col + 1));
        head = 1 + bits + 2 * size_t(n + 1);
    }
    return std::string_view(row + head + a, b - a);
}

// ------------------------------------------------------------ value coding

bool isNumericType(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::LargeInt || t == FieldType::Float || t == FieldType::Currency;
}

bool isTextType(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

// Returns false when the cell is to be stored as null, which includes invalid dates and times and
// a double that is infinite or not a number. Empty text returns true with `out` empty, so it stays
// distinct from null. `out` is cleared first and can serve as one buffer for many cells.
bool encodeValue(FieldType type, const QVariant& v, std::string& out)
{
    out.clear();
    if (!v.isValid() || v.isNull())
        return false;
    switch (type) {
    case FieldType::Integer: appendInt(out, v.toInt()); break;
    case FieldType::LargeInt: appendInt(out, v.toLongLong()); break;
    case FieldType::Boolean: out.push_back(v.toBool() ? '1' : '0'); break;
    case FieldType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return false;
        appendDouble(out, d);
        break;
    }
    case FieldType::Currency:
        // A Currency is written from its raw units, without a detour through double; other types
        // are converted through a double.
        if (v.metaType() == QMetaType::fromType<core::Currency>())
            appendCurrency(out, v.value<core::Currency>());
        else
            appendCurrency(out, core::Currency::fromDouble(v.toDouble()));
        break;
    case FieldType::Date: {
        const QDate d = v.toDate();
        if (!d.isValid())
            return false;
        int y = 0, m = 0, day = 0;
        d.getDate(&y, &m, &day);
        // The digits written by hand below assume a year of exactly four digits; other years are
        // left to Qt.
        if (y < 1 || y > 9999) {
            out = d.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
            break;
        }
        // Written by hand: the formatted text costs more than the rest of a row.
        const char text[10] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                               char('0' + y % 10), '-', char('0' + m / 10), char('0' + m % 10), '-',
                               char('0' + day / 10), char('0' + day % 10)};
        out.assign(text, sizeof text);
        break;
    }
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return false;
        // Milliseconds are written only when there are some, so a value in whole seconds keeps its
        // short spelling. parseIsoTime() reads both forms.
        out = dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                           : QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        break;
    }
    case FieldType::Time: {
        const QTime t = v.toTime();
        if (!t.isValid())
            return false;
        out = t.toString(QStringLiteral("HH:mm:ss")).toStdString();
        break;
    }
    case FieldType::Blob: {
        const QByteArray b = v.toByteArray();
        out.assign(b.constData(), size_t(b.size()));
        break;
    }
    case FieldType::String: case FieldType::Memo: {
        const QByteArray b = v.toString().toUtf8();
        out.assign(b.constData(), size_t(b.size()));
        break;
    }
    }
    return true;
}

// Expects the bytes of a cell that is not null: the empty bytes of a null cell would come out as
// 0, false or an empty text.
QVariant decodeValue(FieldType type, std::string_view s)
{
    switch (type) {
    case FieldType::Integer: return decodeInt(s);
    case FieldType::LargeInt: return qlonglong(decodeLargeInt(s));
    case FieldType::Boolean: return !s.empty() && s != "0";
    case FieldType::Float: return parseDouble(s);
    case FieldType::Currency: return QVariant::fromValue(parseCurrency(s));
    case FieldType::Date: return parseIsoDate(s);
    case FieldType::DateTime: return decodeDateTime(s);
    case FieldType::Time: return parseIsoTime(s);
    case FieldType::Blob: return QByteArray(s.data(), qsizetype(s.size()));
    // Text types leave the switch for the UTF-8 conversion at the end.
    case FieldType::String: case FieldType::Memo: break;
    }
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

core::Currency decodeCurrency(std::string_view s) { return parseCurrency(s); }
int decodeInt(std::string_view s) { return parseInt<int>(s); }
qint64 decodeLargeInt(std::string_view s) { return parseInt<qint64>(s); }
double decodeDouble(std::string_view s) { return parseDouble(s); }
QDate decodeDate(std::string_view s) { return parseIsoDate(s); }

QDateTime decodeDateTime(std::string_view s)
{
    const QDate d = parseIsoDate(s);
    if (!d.isValid())
        return QDateTime();
    // The time starts at position 11, after the ten characters of the date and one separator of
    // any kind. A text holding only the date gives midnight.
    return QDateTime(d, s.size() > 11 ? parseIsoTime(s.substr(11)) : QTime(0, 0));
}
QString currencyToText(core::Currency c) { return currencyText(c); }

// Null input, and blank text for numbers, dates and times, give a null value with *ok still true;
// *ok turns false only when a value cannot be converted.
QVariant convertValue(FieldType type, const QVariant& v, bool* ok)
{
    *ok = true;
    if (!v.isValid() || v.isNull())
        return {};
    const bool isText = v.typeId() == QMetaType::QString;
    const bool isCurrency = v.metaType() == QMetaType::fromType<core::Currency>();
    switch (type) {
    case FieldType::String: case FieldType::Memo:
        switch (v.typeId()) {
        // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 shows as 0.3.
        case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
        case QMetaType::QDate: return core::dateText(v.toDate());
        case QMetaType::QDateTime: return core::dateTimeText(v.toDateTime());
        case QMetaType::QTime: return core::timeText(v.toTime());
        case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        default:
            // Currency is a registered type without a fixed QMetaType case label, so it is told
            // apart by the flag taken above.
            if (isCurrency)
                return currencyText(v.value<core::Currency>());
            return v.toString();
        }
    case FieldType::Integer: case FieldType::LargeInt: {
        qint64 r = 0;
        if (isText) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return {};
            r = t.toLongLong(ok);
            // Text that is no plain whole number gets a second try as a decimal number, rounded to
            // a whole one; parseNumber() sets *ok anew.
            if (!*ok) {
                const double d = core::parseNumber(t, ok);
                r = qint64(std::nearbyint(d));
            }
        } else if (isCurrency) {
            r = v.value<core::Currency>().roundToUnits();
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            r = qint64(std::nearbyint(v.toDouble()));   // half to even, as Delphi's Round
        } else {
            r = v.toLongLong(ok);
        }
        if (!*ok)
            return {};
        if (type == FieldType::Integer)
            return int(r);
        return qlonglong(r);
    }
    case FieldType::Float: {
        if (isText) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return {};
            return core::parseNumber(t, ok);
        }
        if (isCurrency)
            return v.value<core::Currency>().toDouble();
        const double d = v.toDouble(ok);
        return d;
    }
    case FieldType::Currency: {
        core::Currency c;
        if (isCurrency) {
            c = v.value<core::Currency>();
        } else if (isText) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return {};
            // Goes from text to Currency directly, not by way of the Float case.
            c = core::parseAmount(t, ok);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            // Whole numbers are taken as units, so large ones do not pass through a double, which
            // is exact only up to 2^53.
            c = core::Currency::fromUnits(v.toLongLong());
        } else {
            c = core::Currency::fromDouble(v.toDouble(ok));
        }
        return QVariant::fromValue(c);
    }
    case FieldType::Boolean:
        if (isText)
            return boolFromText(v.toString(), ok);
        return v.toBool();
    case FieldType::Date:
        if (isText) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return {};
            // The program's own date spelling is tried first, then ISO. Taking ten characters for
            // ISO lets a text with a time behind the date pass as well.
            QDate d = core::parseDate(t);
            if (!d.isValid())
                d = QDate::fromString(t.left(10), Qt::ISODate);
            *ok = d.isValid();
            return d;
        }
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date();
        // A double is taken as a Delphi date-time, a count of days with the time as its fraction;
        // only the date part is kept here.
        if (v.typeId() == QMetaType::Double)
            return core::fromDelphiDateTime(v.toDouble()).date();
        *ok = v.canConvert<QDate>();
        return v.toDate();
    case FieldType::DateTime:
        if (isText) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return {};
            // Tried from the most exact spelling down: day first with seconds, then ISO, then a
            // date alone, which becomes midnight.
            QDateTime dt = QDateTime::fromString(t, QStringLiteral("dd-MM-yyyy H:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime::fromString(t, Qt::ISODate);
            if (!dt.isValid()) {
                const QDate d = core::parseDate(t);
                if (d.isValid())
                    dt = QDateTime(d, QTime(0, 0));
            }
            *ok = dt.isValid();
            return dt;
        }
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        if (v.typeId() == QMetaType::Double)
            return core::fromDelphiDateTime(v.toDouble());
        *ok = v.canConvert<QDateTime>();
        return v.toDateTime();
    case FieldType::Time:
        if (isText) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return {};
            // Seconds may be left out: "9:05" fails the first format and is read by the second as
            // 9:05:00.
            QTime tm = QTime::fromString(t, QStringLiteral("H:mm:ss"));
            if (!tm.isValid())
                tm = QTime::fromString(t, QStringLiteral("H:mm"));
            *ok = tm.isValid();
            return tm;
        }
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().time();
        *ok = v.canConvert<QTime>();
        return v.toTime();
    case FieldType::Blob:
        // Text becomes its UTF-8 bytes, the same encoding that encodeValue() uses for text
        // columns.
        if (isText)
            return v.toString().toUtf8();
        return v.toByteArray();
    }
    return v;
}

} // namespace kovra::data
