/*
 * Reads a pasted error report into locations, then shows what stands at a line of the XML.
 * parseMpinErrors yields identity numbers or line numbers; a number goes straight to mpinLine,
 * while findMpinLine can turn a text into one. The XML is matched line by line with plain text
 * markers, not parsed, so each element is expected on its own line.
 */
#include "payroll/mpin_errors.h"

namespace kovra::payroll {

namespace {

const QLatin1String kMessage("MESSAGE: ");
const QLatin1String kLineNumber("LINE NUMBER:");
const QLatin1String kEmployee("<VrabotenEmbg>");
const QLatin1String kPeriodOpen("<MpinCalculationStDetail>");
const QLatin1String kPeriodClose("</MpinCalculationStDetail>");

// The 13 characters that follow the marker, or nothing when the line lacks it.
std::optional<QString> afterMarker(const QString& line, QLatin1String marker)
{
    const qsizetype at = line.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    // Shorter than 13 near the end of the line, which is why allDigits checks the length too.
    return line.mid(at + marker.size(), 13);
}

bool allDigits(const QString& s)
{
    if (s.size() != 13)
        return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString elementName(const QString& trimmed)
{
    const qsizetype close = trimmed.indexOf(u'>');
    if (close <= 0)
        return {};
    // Skips the first character, taken to be '<': "<A>5</A>" gives "A", and "<A/>" gives "A" once
    // the slash is dropped.
    QString name = trimmed.mid(1, close - 1);
    if (name.endsWith(u'/'))   // an empty element
        name.chop(1);
    return name;
}

} // namespace

std::vector<MpinErrorLocation> parseMpinErrors(const QString& report)
{
    std::vector<MpinErrorLocation> out;
    for (const QString& raw : report.split(u'\n')) {
        const QString line = raw.trimmed();
        if (const auto emb = afterMarker(line, kMessage); emb && allDigits(*emb))
            out.push_back({0, *emb});
        if (const auto number = afterMarker(line, kLineNumber)) {
            bool ok = false;
            // The whole 13-character slice must read as a number, so other text inside it makes
            // the line yield no location.
            const int n = number->trimmed().toInt(&ok);
            if (ok && n > 0)
                out.push_back({n, {}});
        }
    }
    return out;
}

QString mpinValue(const QString& line)
{
    const qsizetype open = line.indexOf(u'>');
    if (open < 0)
        return {};
    const qsizetype close = line.indexOf(u'<', open + 1);
    // Without a following '<' the length -1 takes the rest of the line.
    return line.mid(open + 1, close < 0 ? -1 : close - open - 1);
}

std::optional<MpinLineView> mpinLine(const QStringList& lines, int n)
{
    if (n <= 0 || n >= lines.size())
        return std::nullopt;
    int e = -1, d = -1;
    // Keeps the last employee and the last period opening up to and including line n. A closing
    // marker clears d, so a line between periods, or the closing line itself, shows no period.
    for (int i = 0; i <= n; ++i) {
        const QString t = lines[i].trimmed();
        if (t.contains(kEmployee))
            e = i;
        if (t.contains(kPeriodOpen))
            d = i;
        else if (t.contains(kPeriodClose))
            d = -1;
    }
    MpinLineView v;
    v.line = n;
    v.value = mpinValue(lines[n]);
    if (e > 0)
        v.emb = mpinValue(lines[e]);
    // Runs past n to the closing marker or the end of the lines, so the whole period is listed and
    // only line n is marked current.
    if (e > 0 && d >= 0)
        for (int i = d + 1; i < lines.size(); ++i) {
            const QString t = lines[i].trimmed();
            if (t.contains(kPeriodClose))
                break;
            v.period.push_back({elementName(t), mpinValue(t), i == n});
        }
    return v;
}

int findMpinLine(const QStringList& lines, const QString& text, int from)
{
    // Every line contains the empty text, so without this an empty search would hit at once.
    if (text.isEmpty())
        return -1;
    for (int i = std::max(from, 0); i < lines.size(); ++i)
        if (lines[i].contains(text))
            return i;
    return -1;
}

} // namespace kovra::payroll
