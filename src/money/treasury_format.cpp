/*
 * Writes treasury payment orders as fixed-width text: a header record followed by one record per
 * order. buildTreasuryFile formats the values with the small helpers, which pad but never cut, and
 * fixedRecord refuses a value that is still too long. A refusal is thrown as TreasuryFileError and
 * leaves no partial result. The bytes are only returned; the folder and file name come from
 * separate functions.
 */
#include "money/treasury_format.h"

#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "office/textfiles.h"

#include <QDir>

namespace kovra::money {

namespace {

constexpr int MaxZeros = 16;
constexpr int RecordLength = 299;

// Zeros in front of `digits` up to the width, at most 16 of them.
QString zerosBefore(const QString& digits, int width)
{
    // The lower bound matters when the digits are longer than the field: no zeros are added and
    // the text stays whole, so fixedRecord can refuse it. Seven digits in a field of six come back
    // as seven.
    const int zeros = std::clamp(width - int(digits.size()), 0, MaxZeros);
    return QString(zeros, u'0') + digits;
}

} // namespace

// Every value is checked against its field before the writer sees it, so
// that a refusal names the order (0: the header) and the field.
QByteArray fixedRecord(int order, const QList<FixedValue>& values)
{
    office::FixedWidthFormat format;
    QStringList texts;
    for (const FixedValue& v : values) {
        // The limit counts the characters of the finished text, after padding and any change of
        // alphabet by the caller.
        if (v.text.size() > v.width)
            throw TreasuryFileError(
                order == 0 ? QStringLiteral("Заглавие, поле %1: \"%2\" е подолго од %3 знаци. Фајлот не е креиран.")
                                 .arg(QLatin1String(v.field), v.text)
                                 .arg(v.width)
                           : QStringLiteral("Налог %1, поле %2: \"%3\" е подолго од %4 знаци. Фајлот не е креиран.")
                                 .arg(order)
                                 .arg(QLatin1String(v.field), v.text)
                                 .arg(v.width));
        format.fields.append(office::FixedField{QLatin1String(v.field), v.width});
        texts.append(v.text);
    }
    office::FixedWidthWriter writer(format);
    try {
        writer.writeRecord(texts);
    } catch (const core::KovraError& e) {
        // Errors of the writer are thrown again in the same form as the width refusal, so callers
        // see one type that names the header or the order.
        throw TreasuryFileError((order == 0 ? QStringLiteral("Заглавие: ") : QStringLiteral("Налог %1: ").arg(order))
                                + e.text() + QStringLiteral(". Фајлот не е креиран."));
    }
    return writer.bytes();
}

QString alfanum(const QString& text, int width)
{
    // leftJustified without its truncate argument only pads; a longer text keeps its full length
    // and is refused later.
    return text.leftJustified(width, u' ');
}

QString num_m(const QString& text, int width)
{
    // Empty text becomes a field of zeros: width 6 gives 000000.
    return zerosBefore(text.trimmed(), width);
}

QString num_c(int width, qint64 number)
{
    return zerosBefore(QString::number(number), width);
}

QString num_n(int width, core::Currency amount)
{
    const qint64 raw = amount.raw();
    const qint64 absRaw = raw < 0 ? -raw : raw;
    // Int(2 x |a| + 0.5) half denars.
    const qint64 halves = (2 * absRaw + core::Currency::Scale / 2) / core::Currency::Scale;
    const QString digits =
        QString::number(halves / 2) + (halves % 2 == 1 ? QStringLiteral(",50") : QStringLiteral(",00"));
    const QString sign = raw < 0 ? QStringLiteral("-") : QStringLiteral("+");
    // The sign takes the first place and the zeros go between it and the digits, so 12,50 at width
    // 19 is +000000000000012,50.
    return sign + zerosBefore(digits, width - 1);
}

QString cdata(const QDate& date)
{
    // Empty text means there is no usable date; buildTreasuryFile then leaves the valuta2 field
    // out altogether.
    if (!date.isValid() || date.year() < 2014)
        return {};
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QString cycleChar(int cikl)
{
    static const QString chars = QStringLiteral("123456789ABCDEFGHIJKLMNOPQRSTYVWXYZ");
    if (cikl <= 0)
        return QStringLiteral("1");
    // There are 35 characters: cycle 9 gives 9, cycle 10 gives A, and from 36 on the result is
    // empty.
    if (cikl > chars.size())
        return {};
    return chars.at(cikl - 1);
}

QString defaultTreasuryFolder()
{
    const QString set = core::Settings::instance().value(QStringLiteral("folders.treasury")).trimmed();
    return set.isEmpty() ? QDir(core::paths::workDir()).filePath(QStringLiteral("tris_txt")) : set;
}

QString treasurySystem(const QString& cl_tristrz)
{
    return cl_tristrz.isEmpty() ? QStringLiteral("TRZ") : cl_tristrz;
}

QString treasuryFileName(const QDate& data, int cikl, const QString& sign, bool txt)
{
    // For 5 March 2024 and cycle 10 the stem is N050324A. The sign then follows either as
    // _sign.TXT or as the extension itself.
    const QString stem = u'N' + data.toString(QStringLiteral("ddMMyy")) + cycleChar(cikl);
    return txt ? stem + u'_' + sign + QStringLiteral(".TXT") : stem + u'.' + sign;
}

TreasuryFile buildTreasuryFile(const TreasuryList& list, const QList<TreasuryOrder>& orders, const QString& smetka,
                               const QString& sign, const QString& system)
{
    TreasuryFile out;
    const bool fzm = system == QLatin1String("FZM");
    QByteArray body;
    for (int i = 0; i < orders.size(); ++i) {
        const TreasuryOrder& o = orders.at(i);
        // Orders below one whole unit are left out of records, count and total. Their positions in
        // the list, counted from 0, go into skipped.
        if (o.iznos < core::Currency::fromUnits(1)) {
            out.skipped.append(i);
            continue;
        }
        // Numbers run without gaps over the orders written. If the first order is skipped, the
        // second gets number 1, also in a refusal message.
        const int seq = out.count + 1;
        QList<FixedValue> values{
            {"vid", 1, QStringLiteral("2")},
            {"redenbroj", 6, num_c(6, seq)},
            {"smetka", 15, num_m(smetka, 15)},
            {"podsmetka", 15, alfanum(o.podsmetka, 15)},
            {"konto", 6, num_m(o.konto, 6)},
            {"programa", 2, num_m(o.programa, 2)},
            {"cel", 70, alfanum(core::mb_en(o.cel), 70)},
            {"sifra", 6, num_m(o.sifra, 6)},
            {"iznos", 19, num_n(19, o.iznos)},
            {"pr_smet", 18, alfanum(o.pr_smet, 18)},
            {"pr_naziv", 70, alfanum(core::mb_en(o.pr_naziv), 70)},
            {"pr_podsm", 15, alfanum(o.pr_podsm, 15)},
            {"pr_konto", 6, num_m(o.pr_konto, 6)},
            {"pr_prog", 2, num_m(o.pr_prog, 2)},
            {"povbroj", 24, alfanum(core::mb_en(o.povbroj), 24)},
            {"obrazec", 2, num_m(o.obrazec, 2)},
            {"nacin", 1, num_m(o.nacin, 1)},
            {"edb", 13, num_m(o.edb, 13)},
        };
        const QString valuta2 = cdata(o.valuta2);
        // The fields above add up to 291 characters, and valuta2 brings them to 299. An FZM
        // record, or one without a usable date, stays at 291.
        if (!fzm && !valuta2.isEmpty())
            values.append({"valuta2", 8, valuta2});
        const QByteArray rec = fixedRecord(seq, values);
        // Lengths leave out the last two bytes of each record, so a full one counts as 299.
        out.recordLengths.append(int(rec.size()) - 2);
        body += rec;
        out.count = seq;
        out.total += o.iznos;
    }
    // Width of the header before its filler. With a sign and a system of three characters each it
    // is 41, leaving 258 spaces; if it passes 299, the filler is empty and the header is longer.
    const int fixed = 1 + int(sign.size()) + int(system.size()) + 8 + 1 + 6 + 19;
    const QList<FixedValue> header{
        {"vid", 1, QStringLiteral("1")},
        {"cl_trisznak", int(sign.size()), sign},
        {"sistem", int(system.size()), system},
        {"valuta", 8, list.valuta.toString(QStringLiteral("yyyyMMdd"))},
        {"cikl", 1, cycleChar(list.cikl)},
        {"stavki", 6, num_c(6, out.count)},
        {"vkupno", 19, num_n(19, out.total)},
        {"filler", std::max(0, RecordLength - fixed), QString(std::max(0, RecordLength - fixed), u' ')},
    };
    // The header is built last because it carries the count and total of the loop, then goes in
    // front of both the bytes and the lengths. With no orders written it still comes out, with
    // zero for both.
    const QByteArray head = fixedRecord(0, header);
    out.recordLengths.prepend(int(head.size()) - 2);
    out.bytes = head + body;
    return out;
}

} // namespace kovra::money
