#pragma once
// The server a benchmark runs against: KOVRA_BENCH_SOCKET, or
// KOVRA_BENCH_HOST (127.0.0.1) and KOVRA_BENCH_PORT over loopback, as root;
// KOVRA_BENCH_COMPRESS=0 turns the compressed protocol off, to tell its cost.
#include "data/connection.h"
#include "data/schema.h"
#include "data/session.h"
#include "data/sql.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace kovra::bench {

// The machine's load average over 1, 5 and 15 minutes, to note beside a
// figure ("?" where it cannot be read).
inline QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QStringLiteral("?");
}

// The median of `values` (0 when there are none).
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// False, with a message on stderr, when neither socket nor port is set.
inline bool serverParams(data::ConnectionParams& p)
{
    p.user = QStringLiteral("root");
    p.socket = qEnvironmentVariable("KOVRA_BENCH_SOCKET");
    p.compress = qEnvironmentVariable("KOVRA_BENCH_COMPRESS") != QStringLiteral("0");
    if (!p.socket.isEmpty())
        return true;
    p.host = qEnvironmentVariable("KOVRA_BENCH_HOST", QStringLiteral("127.0.0.1"));
    p.port = qEnvironmentVariableIntValue("KOVRA_BENCH_PORT");
    if (p.port != 0)
        return true;
    std::fprintf(stderr, "set KOVRA_BENCH_PORT (loopback) or KOVRA_BENCH_SOCKET\n");
    return false;
}

// Rows sent as multi-row INSERTs of `batch` rows each: add() each row's
// "(...)" with its values, finish() the last batch.
class BatchInsert {
public:
    BatchInsert(data::Connection& c, const char* head, int batch = 500) : m_c(c), m_head(head), m_sql(head), m_batch(batch) {}
    void add(const data::Sql& row)
    {
        if (m_n > 0)
            m_sql += data::Sql(",");
        m_sql += row;
        if (++m_n == m_batch)
            finish();
    }
    void finish()
    {
        if (m_n > 0)
            m_c.exec(m_sql);
        m_sql = data::Sql(m_head);
        m_n = 0;
    }

private:
    data::Connection& m_c;
    const char* m_head;
    data::Sql m_sql;
    int m_batch;
    int m_n = 0;
};

// Points `p` at the database `name`, dropped and made again empty unless
// `reuse` keeps what an earlier run left there.
inline void freshDatabase(data::ConnectionParams& p, const QString& name, bool reuse = false)
{
    if (!reuse) {
        data::Connection admin(p);
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
        admin.exec(QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" CHARACTER SET utf8mb4"));
    }
    p.database = name;
}

// The main connection on the database `name` (fresh unless `reuse`) with
// the whole schema applied; null, with a message, when no server is set.
// The session the benches write under: tenant 1, client 1, year 2025, item
// group 1, operator "bench" with `rights`.
inline data::Session benchSession(std::initializer_list<const char*> rights)
{
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.grupap = 1;
    s.userId = QStringLiteral("bench");
    for (const char* r : rights)
        s.rights.set(QString::fromLatin1(r), true);
    return s;
}

inline std::unique_ptr<data::Connection> schemaDatabase(const QString& name, bool reuse = false)
{
    data::ConnectionParams p;
    if (!serverParams(p))
        return nullptr;
    freshDatabase(p, name, reuse);
    auto c = std::make_unique<data::Connection>(p);
    c->open();
    data::Connection::setMain(c.get());
    data::SchemaRunner(*c).apply();
    return c;
}

// Processor time of this process in milliseconds, to tell our own work
// from waiting for the server.
inline double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The fastest of `runs` runs of `work`, in milliseconds.
inline double best(int runs, const std::function<void()>& work)
{
    double fastest = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        fastest = std::min(fastest, double(t.nsecsElapsed()) / 1e6);
    }
    return fastest;
}

// The rows of `table` written as plain INSERTs of the same values into a
// copy of the table (`<table>_plain`, the auto-increment column left to the
// server), each way in one transaction, best of 3: one statement a row, and
// 500 rows a statement. The yardstick of a path that writes those rows
// through its rules.
struct PlainInserts {
    int rows = 0;
    double perRowMs = 0;
    double multiRowMs = 0;
};

inline PlainInserts plainInserts(data::Connection& c, const QString& table)
{
    const QString copy = table + QStringLiteral("_plain");
    c.exec(QStringLiteral("DROP TABLE IF EXISTS ") + copy);
    c.exec(QStringLiteral("CREATE TABLE ") + copy + QStringLiteral(" LIKE ") + table);
    QStringList names;
    std::vector<int> kept;
    std::vector<QVariantList> rows;
    {
        auto rs = c.query(QStringLiteral("select * from ") + table);
        for (int i = 0; i < rs.columnCount(); ++i)
            if (!rs.columns()[size_t(i)].isAutoIncrement()) {
                names << rs.columns()[size_t(i)].name;
                kept.push_back(i);
            }
        while (rs.next()) {
            QVariantList row;
            for (int i : kept)
                row << rs.value(i);
            rows.push_back(std::move(row));
        }
    }
    const QByteArray head = QStringLiteral("insert into %1 (%2) values ").arg(copy, names.join(u',')).toUtf8();
    QByteArray marks = "(";
    for (int i = 0; i < names.size(); ++i)
        marks += i == 0 ? "?" : ",?";
    marks += ")";
    PlainInserts out;
    out.rows = int(rows.size());
    auto inOneTransaction = [&c, &copy](const std::function<void()>& work) {
        c.exec(QStringLiteral("delete from ") + copy);
        c.begin();
        work();
        c.commit();
    };
    out.perRowMs = best(3, [&] {
        inOneTransaction([&] {
            for (const QVariantList& row : rows)
                c.exec(data::Sql(head + marks, row));
        });
    });
    out.multiRowMs = best(3, [&] {
        inOneTransaction([&] {
            data::Sql sql(head);
            int n = 0;
            for (const QVariantList& row : rows) {
                sql += data::Sql(n == 0 ? marks : "," + marks, row);
                if (++n == 500) {
                    c.exec(sql);
                    sql = data::Sql(head);
                    n = 0;
                }
            }
            if (n > 0)
                c.exec(sql);
        });
    });
    c.exec(QStringLiteral("DROP TABLE ") + copy);
    return out;
}

// Prints the rows of an EXPLAIN statement, one line each.
inline void printRows(data::Connection& c, const data::Sql& explain)
{
    auto r = c.query(explain);
    while (r.next()) {
        QStringList cols;
        for (int i = 0; i < r.columnCount(); ++i)
            cols << r.text(i);
        std::printf("  %s\n", qPrintable(cols.join(QStringLiteral(" | "))));
    }
}

} // namespace kovra::bench
