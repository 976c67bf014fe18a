#pragma once
// The golden files of the payroll-report tests (tests/payrollreports/golden/)
// and XML compared after canonicalisation: every element on its own line,
// indented alike, attributes in one order.

#include "office/xml.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace kovra::test {

inline QByteArray golden(const char* name)
{
    QFile f(qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/tests/payrollreports/golden/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

inline QString canonicalXml(const QByteArray& xml)
{
    return office::readXml(xml, QStringLiteral("golden.xml")).toString(1);
}

} // namespace kovra::test
