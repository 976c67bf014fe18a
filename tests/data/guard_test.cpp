// The write check every guard and service makes.
#include "data/guard.h"

#include <gtest/gtest.h>

using namespace kovra::data;

namespace {

struct GuardCase {
    const char* name;
    bool liveServer;
    bool viewOnly;
    bool yearLocked;
    const char* rights;   // columns set to 1
    const char* right;    // the rule's right
    WriteScope scope;
    std::optional<Refusal> expected;
};

Session sessionOf(const GuardCase& c)
{
    Session s;
    s.liveServer = c.liveServer;
    s.viewOnly = c.viewOnly;
    s.yearLocked = c.yearLocked;
    for (const QString& r : QString::fromLatin1(c.rights).split(u' ', Qt::SkipEmptyParts))
        s.rights.set(r, true);
    return s;
}

TEST(WriteGuardTest, RefusesForTheFirstReasonThatHolds)
{
    const GuardCase cases[] = {
        {"live, rights held", true, false, false, "f01", "f01", WriteScope::Year, std::nullopt},
        {"no right named", true, false, false, "", "", WriteScope::Any, std::nullopt},
        {"backup server before everything", false, true, true, "", "f01", WriteScope::Year, Refusal::BackupServer},
        {"view-only session with the right", true, true, false, "f01", "f01", WriteScope::Any, Refusal::ViewOnly},
        {"locked year for year work", true, false, true, "f01", "f01", WriteScope::Year, Refusal::YearLocked},
        {"locked year does not stop other work", true, false, true, "f01", "f01", WriteScope::Any, std::nullopt},
        {"view-only right of the pair", true, false, false, "r01", "f01", WriteScope::Any, Refusal::NoRight},
        {"another module's right", true, false, false, "f02", "f01", WriteScope::Any, Refusal::NoRight},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Session s = sessionOf(c);
        const QString right = QString::fromLatin1(c.right);
        EXPECT_EQ(writeRefusal(s, right, c.scope), c.expected);
        EXPECT_EQ(mayWrite(s, right, c.scope), !c.expected);
        if (!c.expected) {
            EXPECT_NO_THROW(requireWrite(s, right, c.scope));
            continue;
        }
        try {
            requireWrite(s, right, c.scope);
            ADD_FAILURE() << "not refused";
        } catch (const Refused& e) {
            EXPECT_EQ(e.reason(), *c.expected);
            EXPECT_EQ(e.text(), Refused::messageFor(*c.expected));
            EXPECT_EQ(e.silent(), *c.expected == Refusal::BackupServer);
        }
    }
}

} // namespace
