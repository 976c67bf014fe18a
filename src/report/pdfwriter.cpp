/*
 * Turns prepared pages into a PDF 1.4 byte stream on a QIODevice. Each page's items become
 * operators in one content string, which is compressed and written as soon as the page ends, so
 * pages don't pile up in memory. Fonts have to wait for finish(), because the glyphs to embed are
 * known only after the last page. Text is taken from a cache of laid-out texts, else placed from
 * steps learnt earlier, else shaped by Qt, and what is laid out marks its glyphs in the font.
 * Object offsets noted along the way become the cross-reference table, so finish() comes once,
 * after the last addPage().
 */
#include "report/pdfwriter.h"

#include "report/render.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QIODevice>
#include <QPageSize>
#include <QRawFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>
#include <zlib.h>

namespace kovra::report {

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;
// Layout works in pixels of the measuring device and pages in millimetres; this factor takes every
// laid-out position and size from one to the other.
constexpr double kMmPerPx = 25.4 / kMeasureDpi;
// Laid-out texts kept for reuse, by a hash of the text and its style; a
// text that lands on a taken slot replaces the one there.
constexpr size_t kTextSlots = 8192;

// ---- numbers and bytes

void appendNumber(std::string& out, double v, int decimals = 2)
{
    // Works in fixed point, so the output never has an exponent, which PDF does not accept.
    // `decimals` must be 0 to 4, the entries of this table. For 12.5 with two decimals, scaled is
    // 1250, the whole part 12 and the fraction 50, which gives "12.5".
    static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
    const long long scaled = std::llround(v * kScale[decimals]);
    // Values that round to zero end here, so -0.004 gives "0" and not a lone minus sign with a
    // zero.
    if (scaled == 0) {
        out += '0';
        return;
    }
    long long whole = scaled;
    if (whole < 0) {
        out += '-';
        whole = -whole;
    }
    long long unit = static_cast<long long>(kScale[decimals]);
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, whole / unit);
    out.append(buffer, end);
    long long fraction = whole % unit;
    if (fraction == 0)
        return;
    out += '.';
    // Digits come from the highest place down and stop once the rest is zero. For 1.05 the
    // fraction is 5: tenths give 0, hundredths give 5. Trailing zeros are thus never written.
    while (unit > 1) {
        unit /= 10;
        out += char('0' + fraction / unit);
        fraction %= unit;
        if (fraction == 0)
            break;
    }
}

void appendInt(std::string& out, long long v)
{
    // 24 characters are enough for any 64-bit value, which takes at most 19 digits and a sign, so
    // the error code can be ignored.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, end);
}

// Writes the low 16 bits as four digits. The fixed width matters: glyph codes and UTF-16 units
// stand side by side in hex strings without separators.
void appendHex4(std::string& out, unsigned v)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[(v >> 12) & 15];
    out += kDigits[(v >> 8) & 15];
    out += kDigits[(v >> 4) & 15];
    out += kDigits[v & 15];
}

// `op` picks the target: "rg" sets the fill colour, "RG" the stroke colour. Components go from
// 0..255 to 0..1, so 128 is written as 0.502; the alpha part is ignored.
void appendColor(std::string& out, QRgb rgb, const char* op)
{
    appendNumber(out, qRed(rgb) / 255.0, 3);
    out += ' ';
    appendNumber(out, qGreen(rgb) / 255.0, 3);
    out += ' ';
    appendNumber(out, qBlue(rgb) / 255.0, 3);
    out += ' ';
    out += op;
    out += '\n';
}

// A PDF text string: UTF-16BE with its byte order mark, as hex.
std::string textString(const QString& text)
{
    std::string out = "<FEFF";
    for (QChar c : text)
        appendHex4(out, c.unicode());
    out += '>';
    return out;
}

// Reads a big-endian value, as font tables store them. A read past the end gives 0, so callers can
// probe short or absent tables without checking first; `at` must not be negative.
quint16 u16(const QByteArray& table, int at)
{
    if (at + 2 > table.size())
        return 0;
    return quint16((uchar(table[at]) << 8) | uchar(table[at + 1]));
}

qint16 s16(const QByteArray& table, int at) { return qint16(u16(table, at)); }

quint32 u32(const QByteArray& table, int at)
{
    return (quint32(u16(table, at)) << 16) | u16(table, at + 2);
}

// Overwrites two bytes in place without a range check. subset() may use it on head because the
// PdfFont constructor has refused a head shorter than 54 bytes.
void put16(QByteArray& table, int at, quint16 v)
{
    table[at] = char(v >> 8);
    table[at + 1] = char(v & 0xff);
}

void append16(QByteArray& out, quint16 v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xff));
}

void append32(QByteArray& out, quint32 v)
{
    append16(out, quint16(v >> 16));
    append16(out, quint16(v & 0xffff));
}

// Sums the table as big-endian 32-bit words, wrapping on overflow, as the font's table directory
// wants it. A short last word is filled up with zeros: the bytes 00 00 00 01 02 give 1 +
// 0x02000000.
quint32 tableChecksum(const QByteArray& table)
{
    quint32 sum = 0;
    const int n = int(table.size());
    for (int i = 0; i < n; i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < n ? uchar(table[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

// ---- fonts

// One face as it goes into the file: its tables as read, the glyphs the
// pages used, and the text each of them stands for.
struct PdfFont {
    QString name; // PostScript-like, without spaces
    bool italic = false;
    // Tables the font lacks are left empty. The first group checked in the constructor is
    // required; the others are optional and are dropped from the subset when empty. post is read
    // for the italic angle and is not embedded.
    QByteArray head, hhea, maxp, hmtx, loca, glyf, cvt, fpgm, prep, os2, post;
    int unitsPerEm = 1000;
    int glyphCount = 0;
    std::vector<int> widths; // per glyph, in thousandths of the em, as written to W
    // By glyph id, like `unicode`. Marks gather while pages are laid out, and subset() adds the
    // parts of composite glyphs.
    std::vector<bool> used;
    // Stays empty for a glyph whose text isn't known, such as a part of a composite; such glyphs
    // get no entry in the ToUnicode map.
    std::vector<QString> unicode;

    explicit PdfFont(const QRawFont& raw)
    {
        head = raw.fontTable("head");
        hhea = raw.fontTable("hhea");
        maxp = raw.fontTable("maxp");
        hmtx = raw.fontTable("hmtx");
        loca = raw.fontTable("loca");
        glyf = raw.fontTable("glyf");
        cvt = raw.fontTable("cvt ");
        fpgm = raw.fontTable("fpgm");
        prep = raw.fontTable("prep");
        os2 = raw.fontTable("OS/2");
        post = raw.fontTable("post");
        // The minimum sizes cover the fixed offsets read from these tables here and in glyphSpan()
        // and subset(). Fonts with CFF outlines have no glyf table and are refused here as well.
        if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || glyf.isEmpty() || loca.isEmpty())
            throw ReportError(QStringLiteral("the font %1 %2 has no TrueType outlines and cannot be embedded in a PDF")
                                  .arg(raw.familyName(), raw.styleName()));
        // The lower bound keeps the divisions by unitsPerEm from dividing by zero when the field
        // is empty.
        unitsPerEm = std::max<int>(16, u16(head, 18));
        glyphCount = u16(maxp, 4);
        // hmtx holds this many full entries of four bytes. Glyphs beyond them share the last
        // advance, which is why `advance` lives outside the loop and keeps its value.
        const int metrics = std::max<int>(1, u16(hhea, 34));
        widths.resize(size_t(glyphCount));
        int advance = 0;
        for (int g = 0; g < glyphCount; ++g) {
            if (g < metrics)
                advance = u16(hmtx, g * 4);
            // With 2048 units to the em, an advance of 1229 becomes 600. appendGlyphs() moves its
            // pen by these rounded widths, the same ones a reader finds in W, so both agree on
            // where each glyph ends.
            widths[size_t(g)] = int(std::lround(advance * 1000.0 / unitsPerEm));
        }
        used.assign(size_t(glyphCount), false);
        unicode.resize(size_t(glyphCount));
        // Glyph 0 is the font's missing-glyph shape, which a TrueType font is expected to have, so
        // it is kept even if no page shows it.
        used[0] = true;
        italic = raw.style() != QFont::StyleNormal;
        // The name is written bare into PDF name objects, so anything but ASCII letters, digits
        // and hyphens is left out: "Some Face" with "Extra Bold" becomes "SomeFace-ExtraBold".
        for (QChar c : raw.familyName() + u'-' + raw.styleName())
            if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')
                name += c;
    }

    int width(quint32 glyph) const { return glyph < quint32(glyphCount) ? widths[glyph] : 0; }

    // Offsets of a glyph's outline in glyf, from loca.
    std::pair<quint32, quint32> glyphSpan(int g) const
    {
        // The format field in head decides how loca is read. Short entries hold half the offset in
        // 16 bits, so a stored 300 means byte 600; long entries hold the offset itself. Entry g +
        // 1 is where glyph g ends.
        if (s16(head, 50) == 0)
            return {quint32(u16(loca, g * 2)) * 2, quint32(u16(loca, g * 2 + 2)) * 2};
        return {u32(loca, g * 4), u32(loca, g * 4 + 4)};
    }

    // The parts of a composite glyph.
    void addComponents(int g, std::vector<int>& pending)
    {
        auto [from, to] = glyphSpan(g);
        // Ten bytes of header come before the outline, starting with the contour count, and a
        // negative count marks a composite. Empty, truncated and simple glyphs have no parts to
        // add.
        if (to <= from + 10 || to > quint32(glyf.size()) || s16(glyf, int(from)) >= 0)
            return;
        int at = int(from) + 10;
        for (;;) {
            if (at + 4 > int(to))
                return;
            const quint16 flags = u16(glyf, at);
            const quint16 part = u16(glyf, at + 2);
            // Marking a part before it is queued means it is queued once at most, so shared parts
            // cost nothing more and parts that refer to each other cannot loop.
            if (part < glyphCount && !used[part]) {
                used[part] = true;
                pending.push_back(part);
            }
            // Steps over a record of varying length: flags and glyph id, then offsets as words
            // (0x1) or bytes, then a scale of one, two or four 16-bit values. Flags 0x21 give 4 +
            // 4 = 8 bytes and say, through 0x20, that another record follows.
            at += 4 + ((flags & 0x1) ? 4 : 2);
            if (flags & 0x8) at += 2;
            else if (flags & 0x40) at += 4;
            else if (flags & 0x80) at += 8;
            if (!(flags & 0x20))
                return;
        }
    }

    // A TrueType file with every glyph id kept and the unused glyphs empty.
    QByteArray subset()
    {
        std::vector<int> pending;
        for (int g = 0; g < glyphCount; ++g)
            if (used[size_t(g)])
                pending.push_back(g);
        // Parts may be composites themselves, so newly found ones go back on the list until
        // nothing is left to open. This changes `used`, which is why writeFont() calls subset()
        // before it writes the widths.
        while (!pending.empty()) {
            const int g = pending.back();
            pending.pop_back();
            addComponents(g, pending);
        }
        QByteArray newGlyf;
        QByteArray newLoca;
        for (int g = 0; g < glyphCount; ++g) {
            // The offset is noted for unused glyphs too. Their entry then equals the next one,
            // which means an empty outline, and the glyph ids written in the pages stay right.
            append32(newLoca, quint32(newGlyf.size()));
            if (!used[size_t(g)])
                continue;
            auto [from, to] = glyphSpan(g);
            if (to > from && to <= quint32(glyf.size())) {
                newGlyf.append(glyf.constData() + from, qsizetype(to - from));
                while (newGlyf.size() % 4)
                    newGlyf.append('\0');
            }
        }
        // loca has one entry more than there are glyphs, since the last glyph needs an end as
        // well.
        append32(newLoca, quint32(newGlyf.size()));
        QByteArray newHead = head;
        // Bytes 8 to 11 hold a checksum adjustment for the source file, which no longer fits the
        // rebuilt one. The checksum of head is also defined with this field at zero.
        put16(newHead, 8, 0);
        put16(newHead, 10, 0);
        put16(newHead, 50, 1); // long offsets

        // The directory has to be sorted by tag in byte order, where capitals come before small
        // letters; a table added here must go in its sorted place. Each tag is exactly four
        // characters, hence the space in "cvt ".
        std::vector<std::pair<const char*, const QByteArray*>> tables {
            {"OS/2", &os2}, {"cvt ", &cvt}, {"fpgm", &fpgm}, {"glyf", &newGlyf}, {"head", &newHead},
            {"hhea", &hhea}, {"hmtx", &hmtx}, {"loca", &newLoca}, {"maxp", &maxp}, {"prep", &prep}};
        // Empty tables must go before the count is taken, as the header fields and the first
        // offset depend on it.
        std::erase_if(tables, [](const auto& t) { return t.second->isEmpty(); });
        const int count = int(tables.size());
        // Finds the largest power of two not above the count, for the header's binary search
        // fields. Ten tables give power 8 and log2 3, so the fields written are 128, 3 and 32.
        int power = 1, log2 = 0;
        while (power * 2 <= count) {
            power *= 2;
            ++log2;
        }
        QByteArray file;
        append32(file, 0x00010000);
        append16(file, quint16(count));
        append16(file, quint16(power * 16));
        append16(file, quint16(log2));
        append16(file, quint16(count * 16 - power * 16));
        // The tables start after a 12-byte header and 16 bytes of directory per table, so at byte
        // 172 for ten tables.
        quint32 offset = quint32(12 + 16 * count);
        for (const auto& [tag, data] : tables) {
            file.append(tag, 4);
            append32(file, tableChecksum(*data));
            append32(file, offset);
            append32(file, quint32(data->size()));
            // Rounds up to a multiple of four, as the padding in the next loop does; the two must
            // stay in step or the offsets point to the wrong bytes. The directory itself keeps the
            // unpadded length.
            offset += quint32((data->size() + 3) & ~3);
        }
        for (const auto& [tag, data] : tables) {
            file.append(*data);
            while (file.size() % 4)
                file.append('\0');
        }
        return file;
    }
};

// ---- laid-out text

// One glyph run ready for the page: its font and size, where it starts
// relative to the text's origin (mm, baseline), and the operand of its
// one TJ (a span of LaidText::glyphs).
struct Run {
    // An index into Impl::fonts, which is also the number in the /F resource name.
    int font = 0;
    float size = 0; // mm
    float x = 0, y = 0;
    // Byte offsets into the operand text, not glyph counts.
    quint32 glyphsFrom = 0, glyphsTo = 0;
    float underlineY = 0, underlineWidth = 0, underlineLength = 0; // underlineLength 0: none
};

// Rich text has a single Line that covers the whole document, with `natural` left at 0.
struct Line {
    float natural = 0; // width the line's text takes
    float bottom = 0;  // from the text's top to below this line
    quint32 runsFrom = 0, runsTo = 0;
};

// A text laid out for its box. Flat, so that a cache slot is refilled
// without allocating once its buffers have grown.
struct LaidText {
    std::vector<Line> lines;
    std::vector<Run> runs;
    std::string glyphs;
    bool rich = false;
    void clear()
    {
        lines.clear();
        runs.clear();
        glyphs.clear();
        rich = false;
    }
};

// A slot of the laid-out text cache: texts that recur (headings, names,
// totals) are laid out once.
struct CachedText {
    bool valid = false;
    size_t hash = 0;
    QString text;
    // The report's font index, unlike Run::font, which counts the embedded faces.
    int font = 0;
    int flags = 0;
    int width = 0; // 0.01 mm; only where the text wraps or is rich
    bool rich = false;
    LaidText laid;
};

// What the shaper did with a font's single-line texts of Latin and
// Cyrillic letters, digits and punctuation, learnt from texts it laid out:
// each character's glyph, the step from a character to the next for each
// pair seen, and each character's advance at the end of a line. A text made
// only of pairs seen is then placed from these steps, where the shaper
// would place it, without shaping it again.
constexpr char16_t kLearntChars = 0x0530; // below: Basic Latin to Cyrillic

struct LearntFont {
    bool ready = false;
    // The one face the entry was learnt from. Lines that the shaper set in another face, such as a
    // fallback font, are not learnt into it.
    QRawFont raw;
    int pdfFont = 0;
    // In pixels of the measuring device, like the steps and advances below.
    double ascent = 0, descent = 0;
    std::vector<quint32> glyph = std::vector<quint32>(kLearntChars); // 0: not seen
    // An advance is kept apart from the steps because a step already holds the kerning with the
    // next character; -1 means not seen.
    std::vector<double> lastAdvance = std::vector<double>(kLearntChars, -1);
    std::unordered_map<quint32, double> steps; // (first << 16 | second) -> step
};

// `smooth` is part of the key because interpolation is an entry of the image object itself: the
// same pixels drawn both sharp and smooth need two objects.
struct ImageKey {
    size_t pixels = 0;
    bool smooth = false;
    auto operator<=>(const ImageKey&) const = default;
};

// ---- the output

class Sink {
public:
    // The device is held by reference and has to outlive the sink. Nothing is flushed on
    // destruction, so the last bytes reach the device through the flush at the end of finish().
    explicit Sink(QIODevice& device) : device_(device) { buffer_.reserve(1 << 20); }

    void write(const char* data, size_t size)
    {
        buffer_.append(data, size);
        // Counts bytes handed in, whether or not they have left the buffer, so offset() is the
        // position in the finished file as long as the output consists of this sink's bytes.
        offset_ += qint64(size);
        if (buffer_.size() >= (1u << 20))
            flush();
    }
    void write(const std::string& s) { write(s.data(), s.size()); }
    void write(const QByteArray& s) { write(s.constData(), size_t(s.size())); }
    void write(const char* s) { write(s, std::strlen(s)); }
    qint64 offset() const { return offset_; }

    void flush()
    {
        if (buffer_.empty())
            return;
        // A short write counts as a failure too, since the offsets already noted would no longer
        // match the file.
        if (device_.write(buffer_.data(), qint64(buffer_.size())) != qint64(buffer_.size()))
            throw ReportError(QStringLiteral("cannot write the PDF file: %1").arg(device_.errorString()));
        buffer_.clear();
    }

private:
    QIODevice& device_;
    std::string buffer_;
    qint64 offset_ = 0;
};

// What the page's graphics state holds, so that operators are written only
// when something changes.
struct GraphicsState {
    // Black is what a PDF page starts with, so black text needs no colour operator. Line width and
    // font start at -1, which no real value equals, and so are written at first use.
    QRgb fill = 0xff000000;
    QRgb stroke = 0xff000000;
    double lineWidth = -1;
    int font = -1;
    float size = 0;
};

} // namespace

struct PdfWriter::Impl {
    Sink out;
    QString title;
    // Slot 0 is the free entry that begins the cross-reference table. Objects 1 to 3 have fixed
    // numbers so that pages can name their parent and resources long before finish() writes them.
    std::vector<qint64> offsets {0, 0, 0, 0}; // by object number; 1 catalog, 2 page tree, 3 resources
    std::vector<int> pages;
    std::vector<PdfFont> fonts;
    // Two levels of lookup: a QRawFont leads straight to its font, and a new one, such as the same
    // face at another size, is matched by its face description so that the face is embedded once.
    QHash<QString, int> fontsByFace;
    QHash<QRawFont, int> fontsByRaw;
    std::vector<QFont> qtFonts; // by the report's font index, for the measuring device
    // Saves hashing the pixels again when the same QImage, or an unchanged copy of it, is drawn
    // once more.
    QHash<qint64, size_t> imagesByCacheKey; // QImage::cacheKey() -> hash of the pixels
    std::map<ImageKey, int> images;         // -> object
    std::vector<CachedText> texts = std::vector<CachedText>(kTextSlots);
    std::vector<LearntFont> learnt; // by the report's font index
    std::vector<quint32> glyphIds;     // scratch
    // Shared by addRun() and layOutLearnt(); each clears it before filling it, so nothing in it
    // lasts from one run to the next.
    std::vector<double> xs;            // scratch
    std::string content;
    // Output of the last compress() call, overwritten by the next one.
    std::vector<unsigned char> packed;
    z_stream zip {};
    GraphicsState state;

    Impl(QIODevice& device, const QString& t) : out(device), title(t)
    {
        if (deflateInit(&zip, Z_BEST_SPEED) != Z_OK)
            throw ReportError(QStringLiteral("cannot start compressing the PDF"));
        // The comment line holds four bytes above 127, the customary sign to other programs that
        // the file is binary.
        out.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    }
    ~Impl() { deflateEnd(&zip); }

    // Reserves a number so that other objects can refer to it before it is written. Each number
    // taken must later go through beginObject(), or its cross-reference entry keeps offset 0.
    int newObject()
    {
        offsets.push_back(0);
        return int(offsets.size() - 1);
    }

    void beginObject(int number)
    {
        // The offset has to be that of the object number itself, so it is taken before anything of
        // the object is written. Objects can't be nested; endObject() comes before the next call.
        offsets[size_t(number)] = out.offset();
        std::string head;
        appendInt(head, number);
        head += " 0 obj\n";
        out.write(head);
    }

    void endObject() { out.write("\nendobj\n"); }

    const unsigned char* compress(const void* data, size_t size, size_t& packedSize, int level)
    {
        // One zlib stream serves the whole file. It is reset before the level changes, so that
        // there is no earlier data for deflateParams() to flush.
        deflateReset(&zip);
        deflateParams(&zip, level, Z_DEFAULT_STRATEGY);
        // With this much room, a single deflate() call with Z_FINISH is able to finish, so any
        // other result is an error. The returned pointer is valid until the next call.
        packed.resize(deflateBound(&zip, uLong(size)));
        zip.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        zip.avail_in = uInt(size);
        zip.next_out = packed.data();
        zip.avail_out = uInt(packed.size());
        if (deflate(&zip, Z_FINISH) != Z_STREAM_END)
            throw ReportError(QStringLiteral("cannot compress the PDF"));
        packedSize = packed.size() - zip.avail_out;
        return packed.data();
    }

    // A compressed stream object; `dictionary` holds the entries besides
    // the filter and the length.
    void writeStream(int number, const std::string& dictionary, const void* data, size_t size, int level = Z_BEST_SPEED)
    {
        size_t packedSize = 0;
        // Compressing comes first so that the length is known and can stand in the dictionary
        // directly, without an object of its own.
        const unsigned char* bytes = compress(data, size, packedSize, level);
        beginObject(number);
        std::string head = "<< " + dictionary + " /Filter /FlateDecode /Length ";
        appendInt(head, qint64(packedSize));
        head += " >>\nstream\n";
        out.write(head);
        out.write(reinterpret_cast<const char*>(bytes), packedSize);
        out.write("\nendstream");
        endObject();
    }

    // ---- fonts

    const QFont& qtFont(const PreparedReport& tables, int index)
    {
        // Fonts are converted once and kept by index, so successive pages must come with the same
        // font list, or one that has only grown at its end.
        while (qtFonts.size() < tables.fonts.size())
            qtFonts.emplace_back(report::qtFont(tables.fonts[qtFonts.size()]), measureDevice());
        return qtFonts.at(size_t(index));
    }

    int fontOf(const QRawFont& raw)
    {
        if (auto it = fontsByRaw.constFind(raw); it != fontsByRaw.constEnd())
            return *it;
        // The size is left out on purpose: one embedded face serves all sizes, as the size is
        // given by the Tf operator in the page.
        const QString face = raw.familyName() + u'|' + raw.styleName() + u'|' + QString::number(raw.weight()) + u'|'
            + QString::number(int(raw.style()));
        int index = fontsByFace.value(face, -1);
        if (index < 0) {
            // May throw for a font that can't be embedded; nothing has been entered in the lookups
            // by then. It may also move the elements of `fonts`, so references to them don't
            // survive a call to fontOf().
            fonts.emplace_back(raw);
            index = int(fonts.size() - 1);
            fontsByFace.insert(face, index);
        }
        fontsByRaw.insert(raw, index);
        return index;
    }

    // Marks the run's glyphs used and learns the text of new ones: a glyph
    // that is the font's glyph of a character of the line stands for that
    // character; any other (a ligature) for the characters up to the one
    // whose glyph comes next. The line may hold text of other runs too.
    void noteGlyphs(PdfFont& font, const QRawFont& raw, const QList<quint32>& glyphs, QStringView text)
    {
        // Most runs reuse glyphs already known, and this check spares them the character lookups
        // below.
        bool fresh = false;
        for (quint32 g : glyphs)
            if (g < quint32(font.glyphCount) && !font.used[g])
                fresh = true;
        if (!fresh)
            return;
        std::vector<quint32> charGlyph;
        std::vector<QStringView> chars;
        for (qsizetype i = 0; i < text.size();) {
            // A surrogate pair is one character with one glyph, so both units are passed together
            // and stay together in `chars`.
            const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
            quint32 glyph = 0;
            int count = 1;
            raw.glyphIndexesForChars(text.data() + i, int(n), &glyph, &count);
            charGlyph.push_back(glyph);
            chars.push_back(text.mid(i, n));
            i += n;
        }
        size_t c = 0;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const quint32 g = glyphs[i];
            QString meaning;
            // The search starts at the cursor `c` and so moves forward through the line.
            // Characters belonging to other runs are skipped on the way to the glyph.
            const auto own = std::find(charGlyph.begin() + qsizetype(c), charGlyph.end(), g);
            if (own != charGlyph.end()) {
                c = size_t(own - charGlyph.begin());
                meaning = chars[c++].toString();
            } else {
                // For "fix" set with an "fi" ligature, the first glyph belongs to no character and
                // the next one is that of "x". The loop takes "f" and "i" and stops at "x", so the
                // ligature stands for "fi". Without a next glyph it takes the rest of the line.
                const quint32 next = i + 1 < glyphs.size() ? glyphs[i + 1] : 0;
                while (c < charGlyph.size() && (next == 0 || charGlyph[c] != next))
                    meaning += chars[c++];
            }
            // The first meaning found for a glyph stays. The cursor has been moved for known
            // glyphs as well, or the meanings of later ones would shift.
            if (g < quint32(font.glyphCount) && !font.used[g]) {
                font.used[g] = true;
                font.unicode[g] = meaning;
            }
        }
    }

    // The glyphs of a run as one TJ operand. The pen after each glyph is
    // where the font's width puts it; where the layout placed the next
    // glyph elsewhere (kerning) by more than rounding, the run carries the
    // difference. Returns the pen after the last glyph.
    double appendGlyphs(std::string& tj, const PdfFont& font, const quint32* glyphs, const double* xs, qsizetype count, double size)
    {
        // `count` must be at least 1, and `xs` and `size` share one unit. Example: at size 10 with
        // a width of 600, glyph 1 at 0 leaves the pen at 6. If glyph 2 was placed at 5.5, adjust
        // is 50 and the operand reads [<0001>50<0002>], since positive numbers in TJ move back to
        // the left.
        double pen = xs[0];
        tj += "[<";
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0) {
                const long adjust = std::lround((pen - xs[i]) * 1000.0 / size);
                // Differences of one thousandth are left alone, which keeps the strings short.
                // They don't add up: the pen keeps the error, and the next glyph is compared with
                // its own absolute position again.
                if (adjust > 1 || adjust < -1) {
                    tj += '>';
                    appendInt(tj, adjust);
                    tj += '<';
                    pen -= adjust * size / 1000.0;
                }
            }
            appendHex4(tj, glyphs[i]);
            pen += font.width(glyphs[i]) * size / 1000.0;
        }
        tj += ">]";
        return pen;
    }

    void addRun(LaidText& laid, const QGlyphRun& glyphRun, QStringView text, QPointF origin)
    {
        const QRawFont raw = glyphRun.rawFont();
        const QList<quint32> glyphs = glyphRun.glyphIndexes();
        const QList<QPointF> positions = glyphRun.positions();
        // An empty run has no first position to read below, and would give an empty operand.
        if (glyphs.isEmpty())
            return;
        Run run;
        run.font = fontOf(raw);
        // Taken after fontOf(), which may have added a font and moved the others.
        PdfFont& font = fonts[size_t(run.font)];
        noteGlyphs(font, raw, glyphs, text);
        run.size = float(raw.pixelSize() * kMmPerPx);
        // Run positions are relative to their layout; `origin` adds the place of that layout in
        // the document and is zero for plain text.
        run.x = float((positions[0].x() + origin.x()) * kMmPerPx);
        run.y = float((positions[0].y() + origin.y()) * kMmPerPx);
        xs.clear();
        for (const QPointF& p : positions)
            xs.push_back(p.x());
        run.glyphsFrom = quint32(laid.glyphs.size());
        const double pen = appendGlyphs(laid.glyphs, font, glyphs.constData(), xs.data(), glyphs.size(), raw.pixelSize());
        run.glyphsTo = quint32(laid.glyphs.size());
        if (glyphRun.underline()) {
            // Kept as a distance from the text's top, since underlines are drawn apart from the
            // glyphs. The line is at least one measuring pixel thick.
            run.underlineY = float((positions[0].y() + origin.y() + raw.underlinePosition()) * kMmPerPx);
            run.underlineWidth = float(std::max(raw.lineThickness(), 1.0) * kMmPerPx);
            run.underlineLength = float((pen - positions[0].x()) * kMmPerPx);
        }
        laid.runs.push_back(run);
    }

    static bool learnable(QChar c)
    {
        const char16_t u = c.unicode();
        // Leaves out control characters, combining diacritical marks and the soft hyphen, for
        // which one visible glyph with a step of its own can't be relied on. The upper bound also
        // keeps characters within the LearntFont arrays.
        return u >= 0x20 && u < kLearntChars && !(u >= 0x7f && u < 0xa0) && !(u >= 0x300 && u < 0x370) && u != 0xad;
    }

    // Learns from a single line the shaper laid out, when it gave each
    // character the font's own glyph for it.
    void learn(LearntFont& known, const QTextLine& line, QStringView text)
    {
        if (text.isEmpty())
            return;
        for (QChar c : text)
            if (!learnable(c))
                return;
        const QList<QGlyphRun> runs = line.glyphRuns();
        // More than one run means that part of the text got another font or format, so there is no
        // single face to learn from.
        if (runs.size() != 1)
            return;
        const QList<quint32> glyphs = runs[0].glyphIndexes();
        const QList<QPointF> positions = runs[0].positions();
        // A different count shows that the shaper joined or split characters, and the glyphs can't
        // be matched to them by index.
        if (glyphs.size() != text.size())
            return;
        const QRawFont raw = runs[0].rawFont();
        if (known.ready && raw != known.raw)
            return;
        glyphIds.resize(size_t(text.size()));
        int count = int(text.size());
        if (!raw.glyphIndexesForChars(text.data(), int(text.size()), glyphIds.data(), &count) || count != text.size())
            return;
        // An equal count isn't enough: the shaper may have substituted a glyph, left one missing
        // or raised one off the baseline. Any of these rejects the whole line before anything has
        // been stored.
        for (qsizetype i = 0; i < text.size(); ++i)
            if (glyphIds[size_t(i)] != glyphs[i] || glyphs[i] == 0 || positions[i].y() != positions[0].y())
                return;
        if (!known.ready) {
            known.ready = true;
            known.raw = raw;
            known.pdfFont = fontOf(raw);
            known.ascent = line.ascent();
            known.descent = line.descent();
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            known.glyph[c] = glyphs[i];
            // Distance between the two starting points, so kerning between this pair is included.
            // The key keeps the order of the characters, as "AV" and "VA" may differ.
            if (i + 1 < text.size())
                known.steps[quint32(c) << 16 | text[i + 1].unicode()] = positions[i + 1].x() - positions[i].x();
        }
        // What the line's width adds after the start of its last glyph.
        known.lastAdvance[text.back().unicode()] = line.naturalTextWidth() - positions.back().x();
    }

    // The text placed from what was learnt; false when it holds something
    // not seen yet.
    bool layOutLearnt(LaidText& laid, const LearntFont& known, QStringView text)
    {
        if (!known.ready || text.isEmpty())
            return false;
        xs.clear();
        glyphIds.clear();
        double x = 0;
        // Goes through the whole text before writing to `laid`, so a character or pair not seen
        // yet leaves it untouched. With a step of 5 from "1" to "2" and a last advance of 6 for
        // "2", the text "12" gets glyphs at 0 and 5 and a width of 11.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c >= kLearntChars || known.glyph[c] == 0)
                return false;
            glyphIds.push_back(known.glyph[c]);
            xs.push_back(x);
            if (i + 1 < text.size()) {
                const auto step = known.steps.find(quint32(c) << 16 | text[i + 1].unicode());
                if (step == known.steps.end())
                    return false;
                x += step->second;
            } else if (known.lastAdvance[c] < 0) {
                return false;
            } else {
                x += known.lastAdvance[c];
            }
        }
        Run run;
        run.font = known.pdfFont;
        PdfFont& font = fonts[size_t(run.font)];
        for (qsizetype i = 0; i < text.size(); ++i)
            if (const quint32 g = glyphIds[size_t(i)]; !font.used[g]) {
                font.used[g] = true;
                // The character itself is the right meaning here, because learn() accepts nothing
                // but the font's own glyph for a character.
                font.unicode[g] = text[i];
            }
        run.size = float(known.raw.pixelSize() * kMmPerPx);
        // The baseline lies one ascent below the top, just where layOutPlain() puts its first
        // line; x stays 0.
        run.y = float(known.ascent * kMmPerPx);
        run.glyphsFrom = quint32(laid.glyphs.size());
        appendGlyphs(laid.glyphs, font, glyphIds.data(), xs.data(), text.size(), known.raw.pixelSize());
        run.glyphsTo = quint32(laid.glyphs.size());
        laid.runs.push_back(run);
        Line line;
        line.natural = float(x * kMmPerPx);
        line.bottom = float((known.ascent + known.descent) * kMmPerPx);
        line.runsFrom = quint32(laid.runs.size() - 1);
        line.runsTo = quint32(laid.runs.size());
        laid.lines.push_back(line);
        return true;
    }

    // Lines as the painter's drawText(rect, flags, text) makes them, at the
    // measuring resolution.
    void layOutPlain(LaidText& laid, LearntFont& known, const QString& source, const QFont& font, int flags, double widthMm)
    {
        QString text = source;
        // QTextLayout takes a single paragraph and breaks lines at this separator. It replaces one
        // character by one, so positions in the text stay the same.
        text.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(text, font, measureDevice());
        QTextOption option;
        const bool wrap = flags & Qt::TextWordWrap;
        option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
        // Trailing spaces then count in the natural width, which right and centre alignment are
        // worked out from.
        if (!wrap)
            option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(option);
        const double leading = QFontMetricsF(font, measureDevice()).leading();
        // Text that doesn't wrap gets a width far beyond any page, so its lines end at separators
        // alone.
        const double lineWidth = wrap ? std::max(0.0, widthMm / kMmPerPx) : double(0x01000000);
        double height = -leading;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(lineWidth);
            height = std::ceil(height + leading);
            line.setPosition(QPointF(0, height));
            height += line.ascent() + line.descent();
            Line out;
            out.natural = float(line.naturalTextWidth() * kMmPerPx);
            out.bottom = float(height * kMmPerPx);
            laid.lines.push_back(out);
        }
        layout.endLayout();
        // Glyph runs are collected in a second pass, once the layout is complete. Line i here is
        // laid.lines[i], so `laid` must come in empty.
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const QStringView lineText = QStringView(text).mid(line.textStart(), line.textLength());
            laid.lines[size_t(i)].runsFrom = quint32(laid.runs.size());
            for (const QGlyphRun& glyphRun : line.glyphRuns())
                addRun(laid, glyphRun, lineText, QPointF());
            laid.lines[size_t(i)].runsTo = quint32(laid.runs.size());
        }
        // Wrapped text is left out because its lines may end at any space, and several lines would
        // not fit the single-line form layOutLearnt() produces.
        if (!wrap && layout.lineCount() == 1)
            learn(known, layout.lineAt(0), text);
    }

    // Rich text through the same text document the preview draws.
    void layOutRich(LaidText& laid, const QString& markup, const QFont& font, int flags, double widthMm)
    {
        QTextDocument doc;
        setupRichText(doc, markup, font, widthMm / kMmPerPx, flags, measureDevice());
        laid.rich = true;
        Line all;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            QTextLayout* layout = block.layout();
            const QString text = block.text();
            // Each block has its own layout, placed within the document, so its runs need this
            // offset to share one origin.
            const QPointF origin = layout->position();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const QStringView lineText = QStringView(text).mid(line.textStart(), line.textLength());
                for (const QGlyphRun& glyphRun : line.glyphRuns())
                    addRun(laid, glyphRun, lineText, origin);
            }
        }
        // The document has already placed its lines, so one Line spans all the runs, and
        // drawText() adds no alignment offset of its own.
        all.bottom = float(doc.size().height() * kMmPerPx);
        all.runsTo = quint32(laid.runs.size());
        laid.lines.push_back(all);
    }

    const LaidText& laidOut(const PreparedReport& tables, const PreparedPage& page, const PreparedItem& item, double widthMm)
    {
        const ItemStyle& style = tables.styleOf(item);
        const bool rich = item.kind == PreparedItem::Kind::RichText;
        const QStringView text = page.textOf(item);
        // The width is part of the key just where it can change the result; a text that doesn't
        // wrap is thus shared by boxes of any width. Rounding to 0.01 mm makes 50.004 and 50 the
        // same.
        const int width = (rich || (style.flags & Qt::TextWordWrap)) ? int(std::lround(widthMm * 100)) : 0;
        const size_t hash = qHashMulti(0, text, style.font, style.flags, width, rich);
        CachedText& slot = texts[hash % kTextSlots];
        // The hash alone isn't proof of the same text, so each field and the text itself are
        // compared too.
        if (slot.valid && slot.hash == hash && slot.font == style.font && slot.flags == style.flags && slot.width == width
            && slot.rich == rich && slot.text == text)
            return slot.laid;
        // The slot stays invalid while it is refilled. If the layout throws, a later call then
        // won't take the half-filled slot for a finished text.
        slot.valid = false;
        slot.hash = hash;
        slot.text.resize(text.size()); // keeps the slot's buffer
        std::copy(text.begin(), text.end(), slot.text.begin());
        slot.font = style.font;
        slot.flags = style.flags;
        slot.width = width;
        slot.rich = rich;
        slot.laid.clear();
        if (rich) {
            layOutRich(slot.laid, slot.text, qtFont(tables, style.font), style.flags, widthMm);
        } else {
            // Growing the vector moves its elements, so the reference is taken afterwards.
            if (learnt.size() <= size_t(style.font))
                learnt.resize(size_t(style.font) + 1);
            LearntFont& known = learnt[size_t(style.font)];
            // Steps are learnt from unwrapped single lines, so wrapped text goes straight to the
            // shaper. An unwrapped text the steps can't place is shaped too, and layOutPlain() may
            // then learn from it.
            if ((style.flags & Qt::TextWordWrap) || !layOutLearnt(slot.laid, known, text)) {
                slot.laid.clear();
                layOutPlain(slot.laid, known, slot.text, qtFont(tables, style.font), style.flags, widthMm);
            }
        }
        slot.valid = true;
        // The reference points into the cache and holds until another text takes this slot, so a
        // caller uses it up before asking for the next text.
        return slot.laid;
    }

    // ---- page content

    void setFill(QRgb rgb)
    {
        // Alpha is masked out on both sides, since the operator can't carry it and a change in it
        // alone would write the same colour again.
        if ((rgb & 0xffffff) != (state.fill & 0xffffff)) {
            appendColor(content, rgb, "rg");
            state.fill = rgb;
        }
    }

    // `width` is in millimetres, as the page's matrix scales the pen along with the coordinates.
    void setStroke(QRgb rgb, double width)
    {
        if ((rgb & 0xffffff) != (state.stroke & 0xffffff)) {
            appendColor(content, rgb, "RG");
            state.stroke = rgb;
        }
        if (width != state.lineWidth) {
            appendNumber(content, width);
            content += " w\n";
            state.lineWidth = width;
        }
    }

    // `op` says what happens to the rectangle: "f" fills, "S" strokes, "B" does both, and "W n"
    // makes it the clip without painting.
    void appendRect(double x, double y, double w, double h, const char* op)
    {
        appendNumber(content, x);
        content += ' ';
        appendNumber(content, y);
        content += ' ';
        appendNumber(content, w);
        content += ' ';
        appendNumber(content, h);
        content += " re ";
        content += op;
        content += '\n';
    }

    void appendPoint(double x, double y, const char* op)
    {
        appendNumber(content, x);
        content += ' ';
        appendNumber(content, y);
        content += ' ';
        content += op;
        content += '\n';
    }

    void drawText(const PreparedReport& tables, const PreparedPage& page, const PreparedItem& item, const QRectF& r)
    {
        const ItemStyle& style = tables.styleOf(item);
        if (style.hasBackground()) {
            setFill(style.background);
            appendRect(r.x(), r.y(), r.width(), r.height(), "f");
        }
        const QRectF inner = r.adjusted(kTextPaddingX, kTextPaddingY, -kTextPaddingX, -kTextPaddingY);
        const LaidText& laid = laidOut(tables, page, item, inner.width());
        const bool clip = !(style.flags & Qt::TextDontClip);
        size_t shown = 0;
        double height = 0, widest = 0;
        // Counts the lines to show. The line that reaches the bottom edge is still included and
        // gets cut by the clip: with a height of 10 and lines ending at 4, 8, 12 and 16, three are
        // shown and `height` is 12. Alignment below uses this height, not that of the whole text.
        for (const Line& line : laid.lines) {
            ++shown;
            height = line.bottom;
            widest = std::max(widest, double(line.natural));
            if (!laid.rich && clip && height >= inner.height())
                break;
        }
        double yoff = 0;
        if (!laid.rich) {
            if (style.flags & Qt::AlignBottom)
                yoff = inner.height() - height;
            else if (style.flags & Qt::AlignVCenter)
                yoff = (inner.height() - height) / 2;
        }
        // The small tolerance absorbs float rounding, so that a text which just fits isn't wrapped
        // in needless clip operators. A negative yoff means the text starts above the box.
        const bool overflows = yoff < 0 || height > inner.height() + 1e-3 || widest > inner.width() + 1e-3;
        // Taken before "q", because "Q" brings back the colours, font and pen of that moment, and
        // the tracked state has to go back with them.
        const GraphicsState saved = state;
        const bool clipped = clip && overflows && shown > 0;
        if (clipped) {
            content += "q\n";
            appendRect(inner.x(), inner.y(), inner.width(), inner.height(), "W n");
        }
        bool inText = false;
        auto xoffOf = [&](const Line& line) {
            if (laid.rich)
                return 0.0;
            if (style.flags & Qt::AlignRight)
                return inner.width() - line.natural;
            if (style.flags & Qt::AlignHCenter)
                return (inner.width() - line.natural) / 2;
            return 0.0;
        };
        for (size_t i = 0; i < shown; ++i) {
            const Line& line = laid.lines[i];
            const double xoff = xoffOf(line);
            for (quint32 k = line.runsFrom; k < line.runsTo; ++k) {
                const Run& run = laid.runs[k];
                // The text object is opened at the first run, so a text without glyphs writes no
                // empty BT and ET pair. The colour is set just before it.
                if (!inText) {
                    setFill(style.color);
                    content += "BT\n";
                    inText = true;
                }
                if (run.font != state.font || run.size != state.size) {
                    content += "/F";
                    appendInt(content, run.font);
                    content += ' ';
                    appendNumber(content, run.size, 4);
                    content += " Tf\n";
                    state.font = run.font;
                    state.size = run.size;
                }
                // The page's matrix turns the y axis downwards, which would show glyphs upside
                // down; the -1 turns them back. Tm sets an absolute position, so runs don't depend
                // on one another.
                content += "1 0 0 -1 ";
                appendPoint(inner.x() + xoff + run.x, inner.y() + yoff + run.y, "Tm");
                content.append(laid.glyphs, run.glyphsFrom, run.glyphsTo - run.glyphsFrom);
                content += " TJ\n";
            }
        }
        if (inText)
            content += "ET\n";
        // Underlines need a pass of their own, because a path can't be painted inside a text
        // object.
        for (size_t i = 0; i < shown; ++i) {
            const Line& line = laid.lines[i];
            const double xoff = xoffOf(line);
            for (quint32 k = line.runsFrom; k < line.runsTo; ++k)
                if (const Run& run = laid.runs[k]; run.underlineLength > 0) {
                    setFill(style.color);
                    // underlineY is the middle of the stroke, so half its thickness is taken off
                    // to get the top edge.
                    appendRect(inner.x() + xoff + run.x, inner.y() + yoff + run.underlineY - run.underlineWidth / 2,
                               run.underlineLength, run.underlineWidth, "f");
                }
        }
        if (clipped) {
            content += "Q\n";
            state = saved;
        }
        // The frame comes after the clip is lifted; it runs along the outer box, which lies
        // outside the padded clip area.
        if ((style.frame & FrameAll) == FrameAll) {
            // The four sides with square caps cover what a closed rectangle does.
            setStroke(0xff000000, style.pen);
            appendRect(r.x(), r.y(), r.width(), r.height(), "S");
        } else if (style.frame) {
            // Single sides are gathered as separate pieces of one path, which the "S" after them
            // strokes in one go.
            setStroke(0xff000000, style.pen);
            if (style.frame & FrameLeft) {
                appendPoint(r.left(), r.top(), "m");
                appendPoint(r.left(), r.bottom(), "l");
            }
            if (style.frame & FrameTop) {
                appendPoint(r.left(), r.top(), "m");
                appendPoint(r.right(), r.top(), "l");
            }
            if (style.frame & FrameRight) {
                appendPoint(r.right(), r.top(), "m");
                appendPoint(r.right(), r.bottom(), "l");
            }
            if (style.frame & FrameBottom) {
                appendPoint(r.left(), r.bottom(), "m");
                appendPoint(r.right(), r.bottom(), "l");
            }
            content += "S\n";
        }
    }

    // The same picture comes as a new image on every page (a barcode drawn
    // again, a logo read again): images are told apart by their pixels.
    int imageObject(const QImage& source, bool smooth)
    {
        auto known = imagesByCacheKey.constFind(source.cacheKey());
        if (known == imagesByCacheKey.constEnd()) {
            // Size and format go into the hash first, so that equal bytes in another shape count
            // as another picture. Each row's hash then seeds the next.
            size_t hash = qHashMulti(0, source.width(), source.height(), int(source.format()));
            for (int y = 0; y < source.height(); ++y)
                hash = qHashBits(source.constScanLine(y), size_t(source.bytesPerLine()), hash);
            known = imagesByCacheKey.insert(source.cacheKey(), hash);
        }
        const ImageKey key {*known, smooth};
        // The image is written on first use and referred to afterwards. Both numbers are taken
        // outside any open object, as addPage() writes its own objects after the items.
        if (auto it = images.find(key); it != images.end())
            return it->second;
        const int number = newObject();
        images.emplace(key, number);
        const int width = source.width(), height = source.height();
        int mask = 0;
        if (source.hasAlphaChannel()) {
            const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
            std::vector<unsigned char> alpha;
            alpha.reserve(size_t(width) * size_t(height));
            // Many images have an alpha channel but no transparent pixel; those need no mask.
            bool opaque = true;
            for (int y = 0; y < height; ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
                for (int x = 0; x < width; ++x) {
                    alpha.push_back(uchar(qAlpha(line[x])));
                    opaque = opaque && qAlpha(line[x]) == 255;
                }
            }
            // The mask is a grey image of its own and is written in full before the picture, since
            // objects can't be nested.
            if (!opaque) {
                mask = newObject();
                std::string dict = "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 8 /Width ";
                appendInt(dict, width);
                dict += " /Height ";
                appendInt(dict, height);
                writeStream(mask, dict, alpha.data(), alpha.size(), Z_DEFAULT_COMPRESSION);
            }
        }
        const bool gray = source.isGrayscale();
        const QImage pixels = source.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        // QImage pads its rows to four bytes and PDF wants them without padding. A row of 5 pixels
        // takes 15 bytes in RGB of the 16 stored, so each is copied by this length and not by
        // bytesPerLine().
        const size_t rowBytes = size_t(width) * (gray ? 1 : 3);
        std::vector<unsigned char> data;
        data.reserve(rowBytes * size_t(height));
        for (int y = 0; y < height; ++y)
            data.insert(data.end(), pixels.constScanLine(y), pixels.constScanLine(y) + rowBytes);
        std::string dict = "/Type /XObject /Subtype /Image /BitsPerComponent 8 /ColorSpace ";
        dict += gray ? "/DeviceGray" : "/DeviceRGB";
        dict += " /Width ";
        appendInt(dict, width);
        dict += " /Height ";
        appendInt(dict, height);
        if (smooth)
            dict += " /Interpolate true";
        if (mask) {
            dict += " /SMask ";
            appendInt(dict, mask);
            dict += " 0 R";
        }
        writeStream(number, dict, data.data(), data.size(), Z_DEFAULT_COMPRESSION);
        return number;
    }

    void drawImage(const PreparedReport& tables, const PreparedItem& item, const QRectF& r)
    {
        const ItemStyle& style = tables.styleOf(item);
        const QImage& image = tables.images.at(item.ref);
        if (image.isNull() || r.width() <= 0 || r.height() <= 0)
            return;
        // With the aspect kept, the picture is fitted into the box from its top-left corner: 200
        // by 100 pixels in a box of 30 by 30 mm becomes 30 by 15 mm, with the free space below.
        QSizeF size = r.size();
        if (style.flags & ImageKeepAspect)
            size = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
        const int number = imageObject(image, !(style.flags & ImageSharp));
        // An image fills the unit square with its top at y = 1. In the page's downward axis the
        // height is therefore negated and the origin put at the bottom edge, so the top lands on
        // r.y(). "q" and "Q" keep this matrix from the items that follow.
        content += "q ";
        appendNumber(content, size.width());
        content += " 0 0 ";
        appendNumber(content, -size.height());
        content += ' ';
        appendNumber(content, r.x());
        content += ' ';
        appendNumber(content, r.y() + size.height());
        content += " cm /Im";
        appendInt(content, number);
        content += " Do Q\n";
    }

    void addPage(const PreparedReport& tables, const PreparedPage& page)
    {
        // The page size in whole points, used for both the matrix and the MediaBox so that the two
        // agree; 210 by 297 mm gives 595 by 842.
        const QSizeF points = QPageSize(page.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch).sizePoints();
        content.clear();
        // Each content stream starts with PDF's default state, so what the previous page had set
        // must be forgotten.
        state = GraphicsState();
        // Millimetres from the top-left corner, as the display list has them.
        content += "q ";
        // PDF counts from the bottom-left, so y is negated and moved up by the page height: on a
        // page 842 points high, 10 mm from the top comes out near 813.65. "2 J" sets square line
        // ends for the whole page, which the frame corners rely on.
        appendNumber(content, kPtPerMm, 4);
        content += " 0 0 ";
        appendNumber(content, -kPtPerMm, 4);
        content += " 0 ";
        appendNumber(content, points.height());
        content += " cm 2 J\n";
        // The order of the items is the order of painting, so later ones cover earlier ones.
        for (const PreparedItem& item : page.items) {
            const QRectF r = item.rect();
            const ItemStyle& style = tables.styleOf(item);
            switch (item.kind) {
            case PreparedItem::Kind::Text:
            case PreparedItem::Kind::RichText:
                drawText(tables, page, item, r);
                break;
            case PreparedItem::Kind::Line:
                setStroke(style.color, style.pen);
                appendPoint(r.left(), r.top(), "m");
                appendPoint(r.right(), r.bottom(), "l");
                content += "S\n";
                break;
            case PreparedItem::Kind::Rect:
                setStroke(style.color, style.pen);
                if (style.hasBackground()) {
                    setFill(style.background);
                    appendRect(r.x(), r.y(), r.width(), r.height(), "B");
                } else {
                    appendRect(r.x(), r.y(), r.width(), r.height(), "S");
                }
                break;
            case PreparedItem::Kind::Image:
                drawImage(tables, item, r);
                break;
            }
        }
        content += "Q\n";

        // The stream is finished before the page object begins, and the page then refers to it by
        // number.
        const int stream = newObject();
        writeStream(stream, std::string(), content.data(), content.size());
        const int number = newObject();
        beginObject(number);
        // Parent and resources are the fixed objects 2 and 3, written by finish(). All pages share
        // one resource dictionary, so a page needn't list the fonts it uses.
        std::string dict = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        appendNumber(dict, points.width());
        dict += ' ';
        appendNumber(dict, points.height());
        dict += "] /Resources 3 0 R /Contents ";
        appendInt(dict, stream);
        dict += " 0 R >>";
        out.write(dict);
        endObject();
        pages.push_back(number);
    }

    // ---- the end of the file

    int writeFont(int index)
    {
        PdfFont& font = fonts[size_t(index)];
        // Comes before the widths below, since it marks the parts of composite glyphs as used.
        const QByteArray file = font.subset();
        const int fileObject = newObject();
        std::string dict = "/Length1 ";
        // The length of the font file before compression; /Length, which writeStream() adds, is
        // the length after it.
        appendInt(dict, qint64(file.size()));
        writeStream(fileObject, dict, file.constData(), size_t(file.size()), Z_DEFAULT_COMPRESSION);

        // Subset names carry six capitals of their own.
        std::string name = "KV";
        // The index in base 26, lowest digit first, keeps the prefixes of different fonts apart:
        // font 27 gives "KVBBAA+".
        for (int i = 0, n = index; i < 4; ++i, n /= 26)
            name += char('A' + n % 26);
        name += '+';
        name += font.name.toStdString();

        // Font units become thousandths of the em, the unit of the descriptor's measures.
        const double scale = 1000.0 / font.unitsPerEm;
        const int descriptor = newObject();
        beginObject(descriptor);
        dict = "<< /Type /FontDescriptor /FontName /" + name + " /Flags ";
        // 4 marks the font as symbolic, so that its glyphs are not looked up through a standard
        // encoding; 64 marks it as italic.
        appendInt(dict, font.italic ? 4 + 64 : 4);
        dict += " /FontBBox [";
        for (int at : {36, 38, 40, 42}) {
            dict += ' ';
            appendInt(dict, std::lround(s16(font.head, at) * scale));
        }
        dict += " ] /ItalicAngle ";
        // The angle is a signed 16.16 fixed-point number: 0xFFF40000 is -12 degrees. Without a
        // post table the font counts as upright.
        appendNumber(dict, font.post.size() >= 8 ? qint32(u32(font.post, 4)) / 65536.0 : 0.0, 2);
        dict += " /Ascent ";
        appendInt(dict, std::lround(s16(font.hhea, 4) * scale));
        dict += " /Descent ";
        appendInt(dict, std::lround(s16(font.hhea, 6) * scale));
        dict += " /CapHeight ";
        // OS/2 holds the height of capitals from version 2 on, at byte 88. Older or shorter tables
        // fall back to the ascent.
        appendInt(dict, std::lround((font.os2.size() >= 90 && u16(font.os2, 0) >= 2 ? s16(font.os2, 88) : s16(font.hhea, 4)) * scale));
        dict += " /StemV 80 /FontFile2 ";
        appendInt(dict, fileObject);
        dict += " 0 R >>";
        out.write(dict);
        endObject();

        const int cidFont = newObject();
        beginObject(cidFont);
        dict = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name
            + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
        appendInt(dict, descriptor);
        // The identity map makes character codes, CIDs and glyph ids the same number, which holds
        // because subset() leaves the ids unchanged.
        dict += " 0 R /CIDToGIDMap /Identity /W [";
        // Neighbouring used glyphs share one entry: with 0, 5 and 6 used, W gets "0 [ w0 ]" and "5
        // [ w5 w6 ]". The inner loop moves `g` past the group.
        for (int g = 0; g < font.glyphCount;) {
            if (!font.used[size_t(g)]) {
                ++g;
                continue;
            }
            dict += '\n';
            appendInt(dict, g);
            dict += " [";
            for (; g < font.glyphCount && font.used[size_t(g)]; ++g) {
                dict += ' ';
                appendInt(dict, font.widths[size_t(g)]);
            }
            dict += " ]";
        }
        dict += "\n] >>";
        out.write(dict);
        endObject();

        // This map leads from glyph codes back to Unicode, which searching and copying text in the
        // PDF depend on. The code space is two bytes, as appendHex4() writes them.
        std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        std::vector<int> mapped;
        for (int g = 0; g < font.glyphCount; ++g)
            if (!font.unicode[size_t(g)].isEmpty())
                mapped.push_back(g);
        // A bfchar block may hold 100 entries at most, so 250 glyphs are written as blocks of 100,
        // 100 and 50.
        for (size_t i = 0; i < mapped.size(); i += 100) {
            const size_t n = std::min<size_t>(100, mapped.size() - i);
            appendInt(cmap, qint64(n));
            cmap += " beginbfchar\n";
            for (size_t k = i; k < i + n; ++k) {
                cmap += '<';
                appendHex4(cmap, unsigned(mapped[k]));
                cmap += "> <";
                // A glyph may stand for several UTF-16 units, as with a ligature or a surrogate
                // pair; they are written one after the other in one string.
                for (QChar c : font.unicode[size_t(mapped[k])])
                    appendHex4(cmap, c.unicode());
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        const int toUnicode = newObject();
        writeStream(toUnicode, std::string(), cmap.data(), cmap.size(), Z_DEFAULT_COMPRESSION);

        const int type0 = newObject();
        beginObject(type0);
        dict = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [";
        appendInt(dict, cidFont);
        dict += " 0 R] /ToUnicode ";
        appendInt(dict, toUnicode);
        dict += " 0 R >>";
        out.write(dict);
        endObject();
        // The page resources refer to this object; the others are reached through it.
        return type0;
    }

    void finish()
    {
        std::string resources = "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
        // Fonts go first, since the resource dictionary needs their object numbers. The index in
        // the name is the one the pages wrote after /F.
        for (size_t i = 0; i < fonts.size(); ++i) {
            const int number = writeFont(int(i));
            resources += " /F";
            appendInt(resources, qint64(i));
            resources += ' ';
            appendInt(resources, number);
            resources += " 0 R";
        }
        resources += " >> /XObject <<";
        // Images are named by their object number, as drawImage() wrote them, so name and
        // reference are the same.
        for (const auto& [key, number] : images) {
            resources += " /Im";
            appendInt(resources, number);
            resources += ' ';
            appendInt(resources, number);
            resources += " 0 R";
        }
        resources += " >> >>";
        beginObject(3);
        out.write(resources);
        endObject();

        beginObject(2);
        std::string tree = "<< /Type /Pages /Count ";
        appendInt(tree, qint64(pages.size()));
        tree += " /Kids [";
        // The order of addPage() calls is the order of the pages in the document.
        for (size_t i = 0; i < pages.size(); ++i) {
            tree += (i % 10 == 0) ? '\n' : ' ';
            appendInt(tree, pages[i]);
            tree += " 0 R";
        }
        tree += "\n] >>";
        out.write(tree);
        endObject();

        beginObject(1);
        out.write("<< /Type /Catalog /Pages 2 0 R >>");
        endObject();

        // The last new object. The table below takes its size from `offsets`, so a number reserved
        // after that would be missing from it.
        const int info = newObject();
        beginObject(info);
        // Taken in UTC to match the "Z" written after it.
        const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
        std::string dict = "<< /Title " + textString(title) + " /Creator " + textString(QStringLiteral("Kovra"))
            + " /CreationDate (D:" + now.toStdString() + "Z) >>";
        out.write(dict);
        endObject();

        // Noted before the table is written, because startxref must point to its first byte.
        const qint64 xref = out.offset();
        std::string table = "xref\n0 ";
        appendInt(table, qint64(offsets.size()));
        // Entry 0 heads the list of free objects and always has this form; the loop therefore
        // starts at 1.
        table += "\n0000000000 65535 f \n";
        for (size_t i = 1; i < offsets.size(); ++i) {
            char entry[24];
            // Readers find entries by arithmetic, so each must be exactly 20 bytes: ten digits, a
            // space, five digits, a space, "n", and the two characters of the line end.
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offsets[i]));
            table += entry;
        }
        table += "trailer\n<< /Size ";
        appendInt(table, qint64(offsets.size()));
        table += " /Root 1 0 R /Info ";
        appendInt(table, info);
        table += " 0 R >>\nstartxref\n";
        appendInt(table, xref);
        table += "\n%%EOF\n";
        out.write(table);
        // Sends what is still buffered; without it the end of the file would never reach the
        // device.
        out.flush();
    }
};

// The device is kept by reference and must stay open and alive until finish() has returned.
PdfWriter::PdfWriter(QIODevice& out, const QString& title) : d(std::make_unique<Impl>(out, title)) {}

// Defined here, where Impl is a complete type, as the owning pointer needs that to delete it.
PdfWriter::~PdfWriter() = default;

void PdfWriter::addPage(const PreparedReport& tables, const PreparedPage& page) { d->addPage(tables, page); }

int PdfWriter::pageCount() const { return int(d->pages.size()); }

// Ends the file, so no page may be added afterwards and a second call would append another set of
// closing objects.
void PdfWriter::finish() { d->finish(); }

} // namespace kovra::report
