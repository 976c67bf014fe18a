// The hand-over window's checks: the signature code's age, a payroll of an
// older month, and a renewed code copied only while young enough, readable
// by the owner only.

#include "payroll/f_mpin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovra::payroll {
namespace {

// A fixed day handed to the functions in place of the clock, so the ages below do not change with
// the day the tests run.
const QDate Today(2026, 12, 17);

TEST(MpinHandOver, TheCodesAgeAndAnOlderMonth)
{
    const QDate thisMonth(2026, 12, 1);
    struct Case {
        const char* name;
        std::optional<QDate> code;
        QDate month;
        QStringList contains;   // one part of each line expected
    };
    // The ages fit months of 30 days and a limit of 60: 1,800 days are 60 months and expired,
    // 1,700 are 56 full months, which leaves 4. A payroll of the previous month draws no remark,
    // one from three months back does.
    const Case cases[] = {
        {"expired", Today.addDays(-1800), thisMonth, {"истечен"}},
        {"four months", Today.addDays(-1700), thisMonth, {"истекува за 4 месеци"}},
        {"young", Today.addDays(-10), thisMonth, {}},
        {"no code", std::nullopt, thisMonth, {"Не постои фајл со КОД"}},
        {"last month", Today.addDays(-10), QDate(2026, 11, 1), {}},
        {"three months back", Today.addDays(-10), QDate(2026, 9, 1), {"постар месец"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = mpinFindings(QStringLiteral("101"), c.code, c.month, Today);
        // Has to stop the test when the counts differ, because the loop reads both lists by the
        // same index. For the cases with nothing expected it is the whole check.
        ASSERT_EQ(lines.size(), c.contains.size()) << lines.join(u'|').toStdString();
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].contains(c.contains[i])) << lines[i].toStdString();
    }
    EXPECT_EQ(mpinFindings(QString(), Today.addDays(-10), thisMonth, Today),
              QStringList{QStringLiteral("-> Неопходна е обврска, обично 101 !")});
}

TEST(MpinHandOver, ARenewedCodeIsCopiedOwnerOnlyWhileYoung)
{
    QTemporaryDir usb, firm;
    // Makes the .loz and .pfx pair with the same age but returns the .loz path alone; the copy has
    // to find the other file beside it. The age is carried by the modification time.
    const auto code = [&](int daysOld) {
        for (const char* ext : {".loz", ".pfx"}) {
            QFile f(usb.filePath(QStringLiteral("4030999100011") + QLatin1String(ext)));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("code");
            f.flush();   // a write still buffered at close would stamp the file with today
            f.setFileTime(QDateTime(Today.addDays(-daysOld), QTime(12, 0)), QFileDevice::FileModificationTime);
        }
        return usb.filePath(QStringLiteral("4030999100011.loz"));
    };
    const QString folder = firm.filePath(QStringLiteral("4030999100011/kod"));
    // 49 months of 30 days is just too old, 48 is still copied. This limit is tighter than the one
    // for expiry. A refusal must not even create the folder.
    QStringList lines = copySignatureCode(code(49 * 30), folder, QStringLiteral("4030999100011"), Today);
    EXPECT_EQ(lines.last(), QStringLiteral("-> Кодот ви е стар, нема да се копира !"));
    EXPECT_FALSE(QDir(folder).exists());

    lines = copySignatureCode(code(48 * 30), folder, QStringLiteral("4030999100011"), Today);
    // The first line is left out of the comparison; the two after it confirm one file each.
    EXPECT_EQ(lines.mid(1), (QStringList{QStringLiteral("Успешно копиран LOZ fajl"),
                                         QStringLiteral("Успешно копиран PFX fajl")}));
    for (const char* name : {"/4030999100011.loz", "/4030999100011.pfx"}) {
        // Masks out the owner's bits, so any right of the group or of others makes the result
        // differ from none.
        const QFile::Permissions p = QFile::permissions(folder + QLatin1String(name));
        EXPECT_EQ(p & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), QFile::Permissions())
            << name;
        EXPECT_TRUE(p & QFile::ReadOwner);
    }
    // The folder is checked as well as the files: others may neither list nor enter it.
    EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup), QFile::Permissions());
}

} // namespace
} // namespace kovra::payroll
