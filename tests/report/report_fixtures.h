#pragma once
#include "report/datasource.h"
#include "report/layout.h"
#include "report/report.h"

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '{' << l.join(u" | ").toStdString() << '}'; }
QT_END_NAMESPACE

namespace kovra::report::testing {

// Finds expected lines in order (each a substring of some later line).
inline ::testing::AssertionResult containsInOrder(const QStringList& lines, const QStringList& expected)
{
    int at = 0;
    for (const QString& e : expected) {
        while (at < lines.size() && !lines[at].contains(e))
            ++at;
        if (at == lines.size())
            return ::testing::AssertionFailure() << "missing \"" << e.toStdString() << "\" in order; lines: "
                                                 << lines.join(u" | ").toStdString();
        ++at;
    }
    return ::testing::AssertionSuccess();
}

inline QStringList allText(const PreparedReport& r)
{
    QStringList lines;
    for (int p = 0; p < r.pageCount(); ++p)
        lines += r.pageText(p);
    return lines;
}

// Ledger-like rows: class, synthetic account, account, partner, amount.
inline std::shared_ptr<MemorySource> ledgerRows()
{
    auto rows = std::make_shared<MemorySource>(QStringList {"gr", "sint", "konto", "ime", "iznos"});
    rows->appendRow({"1", "100", "1000", QStringLiteral("Каса Скопје"), 10.0});
    rows->appendRow({"1", "100", "1001", QStringLiteral("Благајна"), 20.0});
    rows->appendRow({"1", "101", "1010", QStringLiteral("Жиро сметка"), 5.0});
    rows->appendRow({"2", "200", "2000", QStringLiteral("Добавувачи Битола"), 7.5});
    return rows;
}

} // namespace kovra::report::testing
