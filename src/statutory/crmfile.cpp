// The reader of the registry's previous-year values file, without the
// database: it takes the whole file's bytes and gives its positions.

#include "statutory/crmimport.h"

#include "core/codepage.h"

#include <QStringDecoder>
#include <QStringList>

#include <limits>

namespace kovra::statutory {

namespace {

// Compared as exact text, including the space after "АОП" and the single TABs. More text before or
// after it on the line does no harm, since readCrm uses contains().
const QString Header = QStringLiteral("АОП \tПретходна година систем\tПретходна година");

// Picks the encoding from the bytes: a UTF-8 mark decides at once, then a trial decode as UTF-8,
// and last CP1251. The trial tells them apart because "АОП" in CP1251 is C0 CE CF, and C0 never
// occurs in valid UTF-8.
QString decodeCrm(const QByteArray& bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return core::fromCodepage(bytes.mid(bom.size()), core::Codepage::Utf8);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return core::fromCodepage(bytes, core::Codepage::Cp1251);
}

} // namespace

// Example: "1.234.567" gives 1234567, "abc" gives nullopt, and so does 2147483648, one past the
// 32-bit limit, although the return type is wider.
std::optional<qint64> crmField(const QString& line, int n)
{
    const QStringList fields = line.split(u'\t');
    if (n < 1 || n > fields.size())
        return 0;
    QString text = fields[n - 1].trimmed();
    text.remove(u'.');
    text.remove(u',');
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return value;
}

std::vector<CrmValue> readCrm(const QByteArray& bytes, const QString& name)
{
    QString text;
    try {
        text = decodeCrm(bytes);
    } catch (const core::KovraError& e) {
        throw CrmFileError(QStringLiteral("%1: %2").arg(name, e.text()));
    }
    const QStringList lines = text.split(u'\n');
    std::vector<CrmValue> values;
    bool header = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also drops the CR that a CR LF file leaves at the end after the split on LF.
        const QString line = lines[i].trimmed();
        if (!header) {
            header = line.contains(Header);
            continue;
        }
        // A line end after the last row leaves an empty last element, so such a file normally ends
        // here.
        if (line.isEmpty())
            return values;
        const std::optional<qint64> aop = crmField(line, 1);
        const std::optional<qint64> value = crmField(line, 2);
        // One bad line refuses the whole file. The number shown counts from 1 over all lines, the
        // skipped ones before the header included.
        if (!aop || !value)
            throw CrmFileError(QStringLiteral("%1, ред %2: \"%3\" не е број").arg(name, QString::number(i + 1), line));
        // The cast to int loses nothing, because crmField has already held the position to 32
        // bits.
        values.push_back({int(*aop), *value});
    }
    if (!header)
        throw CrmFileError(QStringLiteral("%1: нема ред со заглавие \"АОП \" TAB \"Претходна година систем\" TAB"
                                          " \"Претходна година\"")
                               .arg(name));
    return values;
}

} // namespace kovra::statutory
