// The item and stock keys the session joins, in the forms the goods tables
// store (parts.citemno, zaliha.kcgm and zaliha.kcgmi).
#include "data/session.h"

#include <gtest/gtest.h>

using kovra::data::Session;

namespace {

TEST(SessionKeys, ItemAndStockKeys)
{
    Session s;
    s.knig = 3;
    s.client = 14;
    s.godina = 2025;
    s.grupaf = 2;   // the partner group: in no item key
    s.grupap = 7;
    struct Case {
        QString key;
        const char* expected;
    };
    const Case cases[] = {
        {s.citemno(QStringLiteral("A-1")), "3#7#A-1"},
        {s.citemno(QString()), "3#7#"},
        {s.kcgm(QStringLiteral("01")), "3#14#2025#01"},
        {s.kcgmi(QStringLiteral("01"), QStringLiteral("A-1")), "3#14#2025#01#A-1"},
        {s.kcgmi(QStringLiteral("01"), QStringLiteral("A#1")), "3#14#2025#01#A#1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, QString::fromLatin1(c.expected));
    // The year is the session's: another year is another warehouse key.
    s.godina = 2026;
    EXPECT_EQ(s.kcgmi(QStringLiteral("01"), QStringLiteral("A-1")), QStringLiteral("3#14#2026#01#A-1"));
}

} // namespace
