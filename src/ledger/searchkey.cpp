/*
 * Builds search keys by replacing each Cyrillic letter with the Latin one at the same index in a
 * second string.
 */
#include "ledger/searchkey.h"

namespace kovra::ledger {

namespace {
// Both strings must keep the same length and order. Ч maps to a small c, which the ASCII step in
// mbEn2 then raises to C.
const QString kCyrillic = QStringLiteral(
    "АБЦДЕФГХИЈКЛМНОПЉРСТУВЊЏЅЗШЌЃЖЧабцдефгхијклмнопљрстувњџѕзшќѓжч");
const QString kSearchKey = QStringLiteral(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZSKGZcabcdefghijklmnopqrstuvwxyzskgzc");
} // namespace

QString mbEn2(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const qsizetype i = kCyrillic.indexOf(c);
        if (i >= 0)
            c = kSearchKey.at(i);
        if (c.unicode() < 128)
            c = c.toUpper();
        out.append(c);
    }
    return out.trimmed();
}

} // namespace kovra::ledger
