// Dataset layer timings against a MariaDB server.
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock bench_data [rows]
#include "bench_server.h"
#include "core/currency.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/session.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/rowstore.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <unistd.h>
#include <mysql.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace kovra::data;

namespace {

// Resident memory: the row store maps its larger chunks itself, which the
// heap's own figures leave out.
size_t heapInUse()
{
    // Field 1 of statm is the total size and field 2 the resident size, both in pages. A file that
    // can't be opened or parsed leaves the result at 0.
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// What a plain loop does to turn the server's text into values.
int rawInt(const char* p, unsigned long n)
{
    // from_chars needs no terminating zero and stops at the first non-digit. Text without a
    // leading number, or out of int's range, leaves v at 0.
    int v = 0;
    std::from_chars(p, p + n, v);
    return v;
}

int rawDigits(const char* p, int n)
{
    // Reads exactly n characters and checks none of them, so callers test the length first. "05"
    // gives 0, then 0 * 10 + 5 = 5.
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

QDate rawDate(const char* p, unsigned long n)
{
    // Offsets follow YYYY-MM-DD: year at 0, month at 5, day at 8. Text longer than 10 is accepted,
    // so the date part of a DATETIME can be read from the same pointer; shorter text gives a null
    // date.
    return n >= 10 ? QDate(rawDigits(p, 4), rawDigits(p + 5, 2), rawDigits(p + 8, 2)) : QDate();
}

QTime rawTime(const char* p, unsigned long n)
{
    // Offsets follow HH:MM:SS. For a DATETIME the caller passes a pointer already moved past the
    // date and the space.
    return n >= 8 ? QTime(rawDigits(p, 2), rawDigits(p + 3, 2), rawDigits(p + 6, 2)) : QTime();
}

// Folds every value read into a few numbers, so that none of the reads is
// left out and both loops can be seen to have read the same.
struct Checksum {
    // 64 bits are needed here: the ids of 1,000,000 rows alone add up to 500,000,500,000.
    qint64 ints = 0;
    qint64 text = 0;
    qint64 days = 0;
    kovra::core::Currency amounts;
    void add(int a, int b, int c, const QString& s1, const QString& s2, const QDate& d, kovra::core::Currency m1,
             kovra::core::Currency m2, const QString& s3, const QDateTime& dt)
    {
        ints += a + b + c;
        // Taking one character makes the text itself be read, not just its size. s1 must not be
        // empty; the name column always starts with "Partner".
        text += s1.size() + s2.size() + s3.size() + s1.at(0).unicode();
        days += d.toJulianDay() + dt.date().toJulianDay() + dt.time().second();
        amounts += m1 + m2;
    }
    bool operator==(const Checksum& o) const
    {
        return ints == o.ints && text == o.text && days == o.days && amounts == o.amounts;
    }
};

// A server-side prepared statement whose result columns the client library
// hands over as text, as the row store keeps them.
struct Prepared {
    // The destructor releases both handles, so a Prepared is not to be copied: two copies would
    // free the same statement.
    MYSQL_STMT* stmt;
    MYSQL_RES* meta;
    // Each bind holds raw pointers into buffers, lengths and nulls, so those vectors keep their
    // size once the constructor has run.
    std::vector<MYSQL_BIND> out;
    std::vector<std::vector<char>> buffers;
    std::vector<unsigned long> lengths;
    std::vector<my_bool> nulls;

    Prepared(MYSQL* m, const char* sql) : stmt(mysql_stmt_init(m))
    {
        if (mysql_stmt_prepare(stmt, sql, (unsigned long)std::strlen(sql)) != 0)
            std::fprintf(stderr, "prepare: %s\n", mysql_stmt_error(stmt));
        meta = mysql_stmt_result_metadata(stmt);
        const unsigned n = mysql_num_fields(meta);
        out.assign(n, MYSQL_BIND{});
        // The widest column read here is VARCHAR(60), at most 240 bytes at four bytes a character,
        // so 256 holds it. A wider column needs a larger buffer, since a truncated value makes the
        // fetch return non-zero and ends the loop in run().
        buffers.assign(n, std::vector<char>(256));
        lengths.assign(n, 0);
        nulls.assign(n, 0);
        for (unsigned i = 0; i < n; ++i) {
            out[i].buffer_type = MYSQL_TYPE_STRING;
            out[i].buffer = buffers[i].data();
            out[i].buffer_length = 256;
            out[i].length = &lengths[i];
            out[i].is_null = &nulls[i];
        }
    }
    ~Prepared()
    {
        // The metadata is a result of its own, which closing the statement does not free.
        mysql_free_result(meta);
        mysql_stmt_close(stmt);
    }
    // Runs it and returns the bytes of every value fetched.
    size_t run()
    {
        size_t bytes = 0;
        // The result is not stored on the client, so rows arrive as they are fetched. Reading up
        // to the last one leaves the connection free for the next command.
        if (mysql_stmt_execute(stmt) != 0 || mysql_stmt_bind_result(stmt, out.data()) != 0)
            std::fprintf(stderr, "execute: %s\n", mysql_stmt_error(stmt));
        while (mysql_stmt_fetch(stmt) == 0)
            for (size_t i = 0; i < out.size(); ++i)
                bytes += nulls[i] ? 0 : lengths[i];
        return bytes;
    }
};

} // namespace

// Timings go to stdout, and mismatches between the ways of reading go to stderr. The sections
// share one connection and run in turn, each using up its results before the next begins.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    ConnectionParams p;
    // The test socket is the fallback only when the bench variable is not set at all; one set to
    // an empty string still wins and ends the run with code 2.
    p.socket = qEnvironmentVariable("KOVRA_BENCH_SOCKET", qEnvironmentVariable("KOVRA_TEST_SOCKET"));
    p.user = QStringLiteral("root");
    if (p.socket.isEmpty()) {
        std::fprintf(stderr, "set KOVRA_BENCH_SOCKET to the server's socket\n");
        return 2;
    }
    {
        // This connection names no database, because kovra_bench may not exist until the statement
        // has run.
        Connection admin(p);
        admin.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS kovra_bench"));
    }
    p.database = QStringLiteral("kovra_bench");
    Connection c(p);
    c.open();
    // The Query objects below are built without being handed a connection, so the main one is set
    // before the first of them.
    Connection::setMain(&c);

    // A run that stopped early leaves its tables behind, since the database is dropped only at the
    // end.
    c.exec(QStringLiteral("DROP TABLE IF EXISTS b10"));
    // The column order matters: the plain loop and the Query loop both address these ten columns
    // by position.
    c.exec(QStringLiteral("CREATE TABLE b10 (id INT PRIMARY KEY, knig INT, client INT, name VARCHAR(40), opis VARCHAR(60), "
                          "data DATE, iznos DECIMAL(18,4), kol DECIMAL(18,4), konto VARCHAR(10), tmst DATETIME) ENGINE=InnoDB"));
    // QString::arg does not treat %% as an escape, so the pairs are turned into single modulo
    // signs afterwards. Row 8, for example, gets iznos 8 * 1.25 = 10.0000, kol 8 / 7 = 1.1429 and
    // the date 2024-01-09.
    c.exec(QStringLiteral("INSERT INTO b10 SELECT seq, 7, seq %% 50, CONCAT('Partner ', seq), CONCAT('Line of voucher ', seq %% 997), "
                          "'2024-01-01' + INTERVAL (seq %% 365) DAY, seq * 1.25, seq %% 1000 / 7, CONCAT('12', seq %% 100), "
                          "'2024-05-06 10:11:12' FROM seq_1_to_%1").arg(rows).replace(QStringLiteral("%%"), QStringLiteral("%")));

    // 1. Plain Connector/C fetch loop, each cell read into the typed value
    //    a caller works with (integers, amounts, dates, text).
    size_t rawBytes = 0;
    Checksum rawSum;
    // Leaves its byte count and checksum in rawBytes and rawSum, the reference for the later
    // loops, so it has to run before they are compared.
    auto plainTyped = [&] {
        QElapsedTimer t;
        t.start();
        MYSQL* m = c.handle();
        mysql_query(m, "SELECT * FROM b10");
        // use_result streams the rows instead of buffering them, so all of them must be fetched
        // before the connection can take another statement.
        MYSQL_RES* res = mysql_use_result(m);
        size_t bytes = 0;
        Checksum sum;
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            // The lengths belong to the current row only and are asked for again after each fetch.
            unsigned long* len = mysql_fetch_lengths(res);
            for (unsigned i = 0; i < 10; ++i)
                bytes += row[i] ? len[i] : 0;
            // No cell is checked for null because the INSERT fills every column. The DATETIME is
            // 19 bytes: the date is read from the start, and skipping 11 leaves the 8 bytes of the
            // time.
            sum.add(rawInt(row[0], len[0]), rawInt(row[1], len[1]), rawInt(row[2], len[2]),
                    QString::fromUtf8(row[3], qsizetype(len[3])), QString::fromUtf8(row[4], qsizetype(len[4])),
                    rawDate(row[5], len[5]), decodeCurrency({row[6], len[6]}), decodeCurrency({row[7], len[7]}),
                    QString::fromUtf8(row[8], qsizetype(len[8])),
                    QDateTime(rawDate(row[9], len[9]), rawTime(row[9] + 11, len[9] - 11)));
        }
        mysql_free_result(res);
        rawBytes = bytes;
        rawSum = sum;
        return seconds(t);
    };
    // 2. The same through a Query: opened, then every row visited with the
    //    cursor and every field read typed, through fields taken once.
    //    The two taken in turns, KOVRA_BENCH_ROUNDS times (3): each round's
    //    ratio, and their median, as the machine's load moves.
    const int asked = qEnvironmentVariableIntValue("KOVRA_BENCH_ROUNDS");
    const int rounds = asked > 0 ? asked : 3;
    const QString loadBefore = kovra::bench::loadAverage();
    std::vector<double> ratios;
    double raw = 0;
    double viaQuery = 0;
    double opened = 0;
    double readTyped = 0;
    size_t queryHeap = 0;
    for (int round = 0; round < rounds; ++round) {
        raw = plainTyped();
        // A new Query each round starts from nothing, and its rows are gone before the next plain
        // loop runs.
        Query q;
        q.setSql(QStringLiteral("SELECT * FROM b10"));
        const size_t before = heapInUse();
        QElapsedTimer t;
        t.start();
        q.open();
        opened = seconds(t);
        // This is the growth of the whole process during open(), not of the row store alone. It is
        // measured after opened is taken but while t still runs, so viaQuery slightly exceeds
        // opened plus readTyped.
        queryHeap = heapInUse() - before;
        QElapsedTimer loop;
        loop.start();
        if (q.recordCount() != rows)
            std::fprintf(stderr, "row count mismatch\n");
        // The pointers are taken once and stay valid as the cursor moves; each read gives the
        // value of the current row.
        Field* f[10];
        for (int i = 0; i < 10; ++i)
            f[i] = q.field(i);
        Checksum sum;
        for (q.first(); !q.eof(); q.next())
            sum.add(f[0]->asInteger(), f[1]->asInteger(), f[2]->asInteger(), f[3]->asString(), f[4]->asString(),
                    f[5]->asDate(), f[6]->asCurrency(), f[7]->asCurrency(), f[8]->asString(), f[9]->asDateTime());
        viaQuery = seconds(t);
        readTyped = seconds(loop);
        if (!(sum == rawSum))
            std::fprintf(stderr, "typed values differ from the plain loop's\n");
        // The ratios of all rounds are kept for the median, while raw, viaQuery, opened and
        // readTyped hold only the last round's figures when the summary is printed.
        ratios.push_back(viaQuery / raw);
        std::printf("round %d: Connector/C loop %.3f s, Query %.3f s (%.2fx: open %.3f s, reads %.3f s)\n", round + 1,
                    raw, viaQuery, viaQuery / raw, opened, readTyped);
    }
    // The fetch without reading the cells.
    double rawUntyped = 0;
    {
        QElapsedTimer t;
        t.start();
        MYSQL* m = c.handle();
        mysql_query(m, "SELECT * FROM b10");
        MYSQL_RES* res = mysql_use_result(m);
        size_t bytes = 0;
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            unsigned long* len = mysql_fetch_lengths(res);
            for (unsigned i = 0; i < 10; ++i)
                bytes += row[i] ? len[i] : 0;
        }
        mysql_free_result(res);
        rawUntyped = seconds(t);
        // Equal byte counts show that this loop fetched the same data as the typed one.
        if (bytes != rawBytes)
            std::fprintf(stderr, "byte count mismatch\n");
    }
    double byName = 0;
    {
        // Opened before the timer starts, so byName covers only the reads and can be set against
        // readTyped.
        Query q;
        q.setSql(QStringLiteral("SELECT * FROM b10"));
        q.open();
        // The same reads by name on every row, as F(q, "name") does.
        QElapsedTimer t;
        t.start();
        Checksum named;
        for (q.first(); !q.eof(); q.next())
            named.add(F(q, "id")->asInteger(), F(q, "knig")->asInteger(), F(q, "client")->asInteger(),
                      F(q, "name")->asString(), F(q, "opis")->asString(), F(q, "data")->asDate(),
                      F(q, "iznos")->asCurrency(), F(q, "kol")->asCurrency(), F(q, "konto")->asString(),
                      F(q, "tmst")->asDateTime());
        byName = seconds(t);
        if (!(named == rawSum))
            std::fprintf(stderr, "typed values by name differ from the plain loop's\n");
        // Every amount of the fetched rows read exactly and summed.
        t.restart();
        // The column index is found once, and currencyAt then takes row numbers without moving the
        // cursor. For 1,000,000 rows the sum should be 1.25 * 500,000,500,000 = 625,000,625,000.
        const int iznos = q.fieldByName(QStringLiteral("iznos"))->index();
        kovra::core::Currency total;
        for (int r = 0; r < q.rowCount(); ++r)
            total += q.currencyAt(r, iznos);
        std::printf("sum of %d DECIMAL(18,4) amounts through currencyAt: %.3f s (%s)\n", rows, seconds(t),
                    qPrintable(total.toString(4)));
    }
    // 2b. The same rows through a server-side prepared statement (binary
    // protocol, values handed over as text).
    double viaPrepared = 0;
    {
        QElapsedTimer t;
        t.start();
        // Preparing is part of the measured time; closing the statement is not, as it happens at
        // the end of the block.
        Prepared all(c.handle(), "SELECT * FROM b10");
        all.run();
        viaPrepared = seconds(t);
    }
    std::printf("fetch %d rows x 10 columns, every cell read typed, last round: Connector/C loop %.3f s, Query %.3f s"
                " (%.2fx: open %.3f s, reads through fields taken once %.3f s; reads by name on every row %.3f s)\n",
                rows, raw, viaQuery, viaQuery / raw, opened, readTyped, byName);
    std::printf("Query against the Connector/C loop, %d rounds in turns: median %.2fx; load average before %s, after %s\n",
                rounds, kovra::bench::median(ratios), qPrintable(loadBefore), qPrintable(kovra::bench::loadAverage()));
    std::printf("fetch only: Connector/C loop %.3f s, Query open %.3f s (%.2fx), prepared statement %.3f s (%.2fx)\n",
                rawUntyped, opened, opened / rawUntyped, viaPrepared, viaPrepared / rawUntyped);
    std::printf("memory: raw data %.1f MB, Query rows %.1f MB (%.2fx, %.1f bytes/row over %.1f raw)\n", rawBytes / 1e6,
                queryHeap / 1e6, double(queryHeap) / double(rawBytes), double(queryHeap) / rows, double(rawBytes) / rows);

    // 2c. Lookups by key: the value bound into the text (Connection::query
    // with Sql), the same text sent by a plain Connector/C loop, and a
    // server-side prepared statement.
    {
        // Ids run from 1 to rows, so with this cap every lookup finds exactly one row.
        const int lookups = std::min(rows, 20000);
        QElapsedTimer t;
        t.start();
        for (int i = 1; i <= lookups; ++i) {
            ResultSet rs = c.query("SELECT * FROM b10 WHERE id=?", {i});
            while (rs.next()) {
            }
        }
        const double bound = seconds(t);
        t.restart();
        for (int i = 1; i <= lookups; ++i) {
            const QByteArray sql = "SELECT * FROM b10 WHERE id=" + QByteArray::number(i);
            mysql_real_query(c.handle(), sql.constData(), (unsigned long)sql.size());
            MYSQL_RES* res = mysql_use_result(c.handle());
            // The empty loop fetches up to the end, which an unbuffered result needs before the
            // next query.
            while (mysql_fetch_row(res)) {
            }
            mysql_free_result(res);
        }
        const double plain = seconds(t);
        // Prepared once, before the timer restarts, so the figure covers executing and fetching
        // only.
        Prepared one(c.handle(), "SELECT * FROM b10 WHERE id=?");
        int id = 0;
        MYSQL_BIND in{};
        in.buffer_type = MYSQL_TYPE_LONG;
        // The bind keeps the address of id and its value is read at each execute. That is why the
        // loop below counts with id itself and binds only once.
        in.buffer = &id;
        mysql_stmt_bind_param(one.stmt, &in);
        t.restart();
        for (id = 1; id <= lookups; ++id)
            one.run();
        const double prepared = seconds(t);
        // Seconds per lookup times 1e6: 0.5 s for 20,000 lookups prints as 25.0 us.
        std::printf("%d lookups by key, us each: bound into the text %.1f (plain Connector/C %.1f), prepared statement %.1f\n",
                    lookups, bound / lookups * 1e6, plain / lookups * 1e6, prepared / lookups * 1e6);
    }

    // 3. Cached append + post, applied in batches.
    {
        const int n = std::min(rows, 100000);
        c.exec(QStringLiteral("DROP TABLE IF EXISTS bins"));
        c.exec(QStringLiteral("CREATE TABLE bins (id INT AUTO_INCREMENT PRIMARY KEY, kcg VARCHAR(18), konto VARCHAR(10), "
                              "opis VARCHAR(60), dolguva DECIMAL(18,4) NOT NULL DEFAULT 0, data DATE) ENGINE=InnoDB"));
        Query q;
        // AUTO_INCREMENT ids start at 1, so this matches no row and opens an empty set with the
        // table's columns.
        q.setSql(QStringLiteral("SELECT * FROM bins WHERE id < 0"));
        q.setWriteRule([] { return WriteRule(Session(), Right::none(), WriteScope::Any); });
        // Set before opening, so that posts stay in the client until applyUpdates; the posts
        // figure below therefore leaves out the writing to the server.
        q.setCachedUpdates(true);
        q.open();
        QElapsedTimer t;
        t.start();
        // Paired with enableControls after the apply; both calls fall within the total time.
        q.disableControls();
        for (int i = 0; i < n; ++i) {
            q.append();
            // Fields are looked up by name on every row, so that cost is part of the posting time.
            // The id is left unset for the server to number.
            q.fieldByName(QStringLiteral("kcg"))->setAsString(QStringLiteral("7#1#2024"));
            q.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("120"));
            q.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Line %1").arg(i));
            q.fieldByName(QStringLiteral("dolguva"))->setAsCurrency(kovra::core::Currency::fromRaw(qint64(i) * 5000));
            q.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2024, 1, 1).addDays(i % 365));
            q.post();
        }
        const double posted = seconds(t);
        q.applyUpdates();
        q.enableControls();
        const double total = seconds(t);
        std::printf("append+post %d rows (cached): posts %.3f s, with apply %.3f s = %.0f rows/s\n", n, posted, total, n / total);
    }

    // 4. Memory table appends and one GROUP BY over them.
    {
        MemTable m;
        m.addFieldDef(QStringLiteral("konto"), FieldType::String, 10);
        m.addFieldDef(QStringLiteral("firma"), FieldType::Integer);
        m.addFieldDef(QStringLiteral("dolguva"), FieldType::Currency);
        m.addFieldDef(QStringLiteral("pobaruva"), FieldType::Currency);
        m.createTable();
        // Fields are fetched after createTable, once, and reused for every appended row.
        Field* konto = m.fieldByName(QStringLiteral("konto"));
        Field* firma = m.fieldByName(QStringLiteral("firma"));
        Field* dol = m.fieldByName(QStringLiteral("dolguva"));
        Field* pob = m.fieldByName(QStringLiteral("pobaruva"));
        // Four accounts taken in turn give four groups, of 250,000 lines each at 1,000,000 rows.
        const QString kontos[] = {QStringLiteral("120"), QStringLiteral("220"), QStringLiteral("100"), QStringLiteral("400")};
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < rows; ++i) {
            m.append();
            konto->setAsString(kontos[i % 4]);
            firma->setAsInteger(i % 1000);
            dol->setAsCurrency(kovra::core::Currency::fromUnits(i % 7));
            pob->setAsCurrency(kovra::core::Currency::fromUnits(i % 3));
            m.post();
        }
        const double appended = seconds(t);
        MemDatabase db;
        // The database gets a pointer to m, so m must outlive it and the query; being declared
        // first, it is destroyed last.
        db.addTable(QStringLiteral("Mtemp"), &m);
        MemQuery q;
        q.setDatabase(&db);
        q.setSql(QStringLiteral("select konto, count(*) as n, sum(dolguva) as d, sum(pobaruva) as p from Mtemp group by konto"));
        t.restart();
        q.open();
        const double grouped = seconds(t);
        std::printf("memory table: %d appends %.3f s; GROUP BY over them %.3f s (%d groups)\n", rows, appended, grouped, q.recordCount());
    }
    c.exec(QStringLiteral("DROP DATABASE kovra_bench"));
    return 0;
}
