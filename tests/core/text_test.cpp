/*
 * Checks the conversions between Macedonian Cyrillic and Latin text, and small helpers that pad,
 * strip, cut or rewrite numbers held as text. The reversible keyboard mapping is tried on the
 * whole alphabet in both directions, while the other conversions are run through one table of
 * function pointers.
 */
#include "core/text.h"

#include <gtest/gtest.h>

using namespace kovra::core;

namespace {

// 31 capitals followed by the same 31 small letters, each at the position of its counterpart in
// the Latin string expected below.
const QString kCyrillic = QStringLiteral("АБЦДЕФГХИЈКЛМНОПЉРСТУВЊЏЅЗШЌЃЖЧабцдефгхијклмнопљрстувњџѕзшќѓжч");

} // namespace

TEST(Transliteration, KeyboardLayoutRoundTripsTheWholeAlphabet)
{
    const QString latin = mb_en(kCyrillic);
    // Five letters per case have no Latin letter left and take punctuation, such as Ш for [ and ш
    // for {. Each sign is used once, which makes the way back exact.
    EXPECT_EQ(latin, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ[]\\@^abcdefghijklmnopqrstuvwxyz{}|`~"));
    EXPECT_EQ(en_mb(latin), kCyrillic);
}

TEST(Transliteration, Cases)
{
    struct Case { QString (*fn)(const QString&); QString in; QString out; };
    // mb_en2 trims, turns to capitals and folds to plain letters, so Шишко and sisko both give
    // SISKO and cannot be turned back. normaliziraj_en replaces the punctuation of the keyboard
    // mapping with base letters and a double quote with a space.
    const Case cases[] = {
        {mb_en2, QStringLiteral("жито "), QStringLiteral("ZITO")},
        {mb_en2, QStringLiteral("Шишко"), QStringLiteral("SISKO")},
        {mb_en2, QStringLiteral("sisko"), QStringLiteral("SISKO")},
        {mb_en2, QStringLiteral(" Чаша 12 "), QStringLiteral("CASA 12")},
        {mb_en2, kCyrillic, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZSKGZCABCDEFGHIJKLMNOPQRSTUVWXYZSKGZC")},
        {mb_en, QStringLiteral("Шпајз"), QStringLiteral("[pajz")},
        {mb_en, QStringLiteral("  Ѓорѓи 5 "), QStringLiteral("\\or|i 5")},
        {en_mb, QStringLiteral("[kola"), QStringLiteral("Школа")},
        {en_mb, QStringLiteral(" Qubov "), QStringLiteral("Љубов")},
        {en_mb, QStringLiteral("`ito"), QStringLiteral("жито")},
        {normaliziraj_en, QStringLiteral("[pajz"), QStringLiteral("Spajz")},
        {normaliziraj_en, QStringLiteral("\\@^[]{}|`~\"x"), QStringLiteral("GZCSKskgzc x")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.in), c.out) << c.in.toStdString();
}

TEST(NumberText, nulinapred)
{
    EXPECT_EQ(nulinapred(7, 4), QStringLiteral("0007"));
    EXPECT_EQ(nulinapred(12345, 4), QStringLiteral("12345"));
    // The width is capped at 14 characters, while a number longer than its width, as above, is
    // never cut.
    EXPECT_EQ(nulinapred(5, 20), QStringLiteral("00000000000005"));
    EXPECT_EQ(nulinapred(42, 2), QStringLiteral("42"));
}

TEST(NumberText, beznuliAndKeys)
{
    // Leading zeros and spaces go even when mixed; zeros after the first other digit stay, and
    // text of zeros alone becomes empty.
    EXPECT_EQ(beznuli(QStringLiteral(" 00 120 ")), QStringLiteral("120"));
    EXPECT_EQ(beznuli(QStringLiteral("000")), QString());
    EXPECT_EQ(beznuli(QStringLiteral("1020")), QStringLiteral("1020"));
    // Cuts from the last # onward; text without one comes back whole.
    EXPECT_EQ(bez_posledna_taraba(QStringLiteral("7#12#2024")), QStringLiteral("7#12"));
    EXPECT_EQ(bez_posledna_taraba(QStringLiteral("7122024")), QStringLiteral("7122024"));
}

TEST(NumberText, decimal_formula)
{
    EXPECT_EQ(decimal_formula(QStringLiteral("1,5*2,25"), u','), QStringLiteral("1.5*2.25"));
    // With a point as the decimal sign there is nothing to replace, so the comma stays.
    EXPECT_EQ(decimal_formula(QStringLiteral("1,5"), u'.'), QStringLiteral("1,5"));
}

TEST(NumberText, DecToRom)
{
    // Zero and negative numbers have no Roman form and give empty text.
    EXPECT_EQ(DecToRom(0), QString());
    EXPECT_EQ(DecToRom(-3), QString());
    EXPECT_EQ(DecToRom(1994), QStringLiteral("MCMXCIV"));
    EXPECT_EQ(DecToRom(2024), QStringLiteral("MMXXIV"));
    EXPECT_EQ(DecToRom(49), QStringLiteral("XLIX"));
}
