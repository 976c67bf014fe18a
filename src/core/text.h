#pragma once
// Text helpers: keyboard-layout transliteration between the Macedonian
// Cyrillic and Latin layouts, the search-key form in which typed codes are
// stored and compared, and small number/key formatting.

#include <QString>

namespace kovra::core {

// Cyrillic letters to the Latin keyboard layout (Ш -> '['); trimmed, case kept.
QString mb_en(const QString& text);
// Latin keyboard layout back to Cyrillic ('[' -> Ш); ASCII letters left over
// are upper-cased; trimmed.
QString en_mb(const QString& text);
// Search key: Cyrillic to plain Latin letters, ASCII upper-cased, trimmed,
// so "Шишко" and "sisko" both give "SISKO".
QString mb_en2(const QString& text);
// mb_en output made readable: '[' -> S, '@' -> Z, ... and '"' -> blank.
QString normaliziraj_en(const QString& text);

// The number padded with at most 13 leading zeros to `width`; unchanged when
// it is already wider.
QString nulinapred(qint64 number, int width);
// Trimmed, then leading zeros and blanks removed.
QString beznuli(const QString& text);
// "7#12#2024" -> "7#12"; a text without '#' comes back unchanged.
QString bez_posledna_taraba(const QString& key);
// Typed numbers use '.' as the decimal separator: ',' becomes '.' when the
// workstation's locale writes decimals with a comma.
QString decimal_formula(const QString& text);
QString decimal_formula(const QString& text, QChar localeDecimalPoint);
// Roman numeral; empty for 0 and negative numbers.
QString DecToRom(int number);

} // namespace kovra::core
