/*
 * Folds a text into its search form letter by letter, using two strings paired by position, and
 * trims the result.
 */
#include "shell/searchkey.h"

namespace kovra::shell {

QString searchKey(const QString& text)
{
    static const QString cyr = QStringLiteral(
        "АБЦДЕФГХИЈКЛМНОПЉРСТУВЊЏЅЗШЌЃЖЧабцдефгхијклмнопљрстувњџѕзшќѓжч");
    // Must stay as long as `cyr`, with each letter at the same index as its Cyrillic partner.
    // Several share one letter: both С and Ш give S.
    static const QString lat = QStringLiteral(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZSKGZcabcdefghijklmnopqrstuvwxyzskgzc");
    QString out = text;
    for (QChar& c : out) {
        const int i = cyr.indexOf(c);
        if (i >= 0)
            c = lat.at(i);
        // Runs after the table step because that step can yield lower case: Ч becomes c there and
        // C here.
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return out.trimmed();
}

} // namespace kovra::shell
