// The text helpers of the statement readers.

#include "money/statement_text.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

TEST(StatementText, FieldsOfASeparatedText)
{
    struct Case {
        const char* text;
        int n;
        const char* delodstring;
        const char* del_od_string;
    };
    const Case cases[] = {
        {"1~300000~", 1, "1", "1"},
        {"1~300000~", 2, "300000", "300000"},
        {"1~300000~", 3, "", ""},
        {"a~ b ~ref", 3, "", "ref"},           // the last field without a closing separator
        {"a~ b ~ref", 2, " b ", "b"},          // delodstring keeps the blanks
        {"a~b", 5, "", "b"},                   // past the last separator: the rest stays
        {"no separator", 1, "", "no separator"},
        {"", 1, "", ""},
        {"~~x~", 2, "", ""},                   // an empty field between two separators
        {"~~x~", 3, "x", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.n));
        EXPECT_EQ(money::delodstring(QString::fromUtf8(c.text), u'~', c.n), QString::fromUtf8(c.delodstring));
        EXPECT_EQ(money::del_od_string(QString::fromUtf8(c.text), u'~', c.n), QString::fromUtf8(c.del_od_string));
    }
}

TEST(StatementText, DigitsOfAText)
{
    struct Case {
        const char* text;
        int number;
        const char* numstring;
    };
    const Case cases[] = {
        {"Извод бр. 17", 17, ".17"},
        {"Izvod 0042/2024", 422024, "00422024"},   // every digit, in order
        {"-1.234,56", 123456, "1.234,56"},
        {"", 0, ""},
        {"без број", 0, ""},
        {"99999999999", 0, "99999999999"},     // beyond an int
        {"٣", 0, ""},                           // only the ASCII digits count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(money::stringvoint(QString::fromUtf8(c.text)), c.number);
        EXPECT_EQ(money::stringvonumstring(QString::fromUtf8(c.text)), QString::fromUtf8(c.numstring));
    }
}

} // namespace
