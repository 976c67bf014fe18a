/*
 * Checks that the workstation id is eight capital hexadecimal digits and repeats on a second call,
 * and that host and user names are not empty.
 */
#include "core/workstation.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace kovra::core;

TEST(Workstation, Identity)
{
    const QString id = workstation::id();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(workstation::id(), id);
    EXPECT_FALSE(workstation::hostName().isEmpty());
    EXPECT_FALSE(workstation::userName().isEmpty());
}
