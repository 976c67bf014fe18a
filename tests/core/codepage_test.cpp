/*
 * Converts text to CP1251, CP866 and UTF-8 and back, and checks that content a codepage cannot
 * represent raises EncodingError unless replacement is requested through the third argument.
 */
#include "core/codepage.h"
#include "core/errors.h"

#include <gtest/gtest.h>

using namespace kovra::core;

TEST(Codepage, MacedonianRoundTripInCp1251)
{
    const QString text = QStringLiteral("ЃЌЅЉЊЏѓќѕљњџ Скопје, Охрид 123");
    const QByteArray bytes = toCodepage(text, Codepage::Cp1251);
    // Both sizes agree because these letters take one byte in CP1251 and one UTF-16 unit in
    // QString.
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(bytes.left(6), QByteArray("\x81\x8D\xBD\x8A\x8C\x8F"));
    EXPECT_EQ(fromCodepage(bytes, Codepage::Cp1251), text);
}

TEST(Codepage, RussianRoundTripInCp866)
{
    const QString text = QStringLiteral("Съешь же ещё этих мягких французских булок, ЁЖ");
    const QByteArray bytes = toCodepage(text, Codepage::Cp866);
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(bytes.at(0), '\x91'); // С
    EXPECT_EQ(fromCodepage(bytes, Codepage::Cp866), text);
}

TEST(Codepage, Utf8PassesThrough)
{
    const QString text = QStringLiteral("Ѓ € ✓");
    EXPECT_EQ(toCodepage(text, Codepage::Utf8), text.toUtf8());
    EXPECT_EQ(fromCodepage(text.toUtf8(), Codepage::Utf8), text);
    // The byte 0xFF cannot occur in valid UTF-8.
    EXPECT_THROW(fromCodepage(QByteArray("a\xFF"), Codepage::Utf8), EncodingError);
}

TEST(Codepage, RefusesWhatTheCodepageCannotCarry)
{
    const QString text = QStringLiteral("Цена 5€ нето");
    // EXPECT_THROW would not give access to the message, which must name the character, its code
    // point and the codepage.
    try {
        toCodepage(text, Codepage::Cp866);
        FAIL() << "no error";
    } catch (const EncodingError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("€"))) << e.what();
        EXPECT_TRUE(e.text().contains(QStringLiteral("U+20AC"))) << e.what();
        EXPECT_TRUE(e.text().contains(QStringLiteral("CP866"))) << e.what();
    }
    EXPECT_THROW(toCodepage(QStringLiteral("Ѓ"), Codepage::Cp866), EncodingError);
    EXPECT_THROW(toCodepage(QStringLiteral("a😀"), Codepage::Cp1251), EncodingError);
    EXPECT_EQ(fromCodepage(toCodepage(text, Codepage::Cp866, true), Codepage::Cp866),
              QStringLiteral("Цена 5? нето"));
    // The emoji is two UTF-16 units but one character, so it becomes one question mark, not two.
    EXPECT_EQ(toCodepage(QStringLiteral("a😀b"), Codepage::Cp1251, true), QByteArray("a?b"));
}

TEST(Codepage, RefusesUndefinedBytes)
{
    // 0x98 has no character in CP1251.
    EXPECT_THROW(fromCodepage(QByteArray("ab\x98"), Codepage::Cp1251), EncodingError);
    // The literal is split because "\x98c" would be read as one longer hex escape.
    EXPECT_EQ(fromCodepage(QByteArray("ab\x98" "c"), Codepage::Cp1251, true), QStringLiteral("ab\uFFFDc"));
}
