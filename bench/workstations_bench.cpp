// Many workstations at once: for every path (a scenario of the reliability
// worker, tests/reliability/workstation.cpp) and every number of
// workstations, that many worker processes, each with its own connection,
// are started on a database emptied and filled again (the shared rows and
// the path's own), let go together once all are connected, and timed. One
// row per run: operations completed, lost (failed or never reported), values
// reported more than once (a number given twice), operations per second from
// the release to the end of the last operation, and the median and 95th
// percentile of one operation's time; below a row, the errors reported.
// Usage: KOVRA_BENCH_PORT=<port> [KOVRA_BENCH_HOST=127.0.0.1] workstations_bench
//            [--paths a,b,...] [--workers 1,8,16,32,50] [--ops 20]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock workstations_bench ...
// Over TCP the workers use the compressed protocol, as the program does.
#include "bench_server.h"
#include "reliability/workstation.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace kovra;
namespace reliability = kovra::test::reliability;

namespace {

const QStringList kDefaultPaths = {QStringLiteral("partners"),  QStringLiteral("clients"),
                                   QStringLiteral("vouchers"),  QStringLiteral("voucher10"),
                                   QStringLiteral("postings"),  QStringLiteral("postings-apart"),
                                   QStringLiteral("cash-receipts")};

// The worker's clock: the system's monotonic clock, in microseconds.
qint64 nowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Run {
    int completed = 0;
    int lost = 0;
    int repeated = 0;                  // "ok" values beyond the first of each
    double seconds = 0;                // from the release to the last operation's end
    std::vector<qint64> micros;        // each completed operation's time, sorted
    std::map<QString, int> errors;     // message -> times
};

// The nearest-rank percentile `p` of sorted times, in milliseconds.
double percentileMs(const std::vector<qint64>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    const size_t rank = std::clamp<size_t>(size_t(std::ceil(p * double(sorted.size()))), 1, sorted.size());
    return double(sorted[rank - 1]) / 1000.0;
}

// Reads one worker's lines into `run`; returns the end of its last operation.
qint64 collect(QProcess& proc, Run& run, QHash<QString, int>& seen)
{
    qint64 lastEnd = 0;
    for (const QByteArray& raw : proc.readAllStandardOutput().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(u' ');
        if (parts.size() == 4 && parts[0] == QLatin1String("ok")) {
            ++run.completed;
            if (++seen[parts[1]] > 1)
                ++run.repeated;
            run.micros.push_back(parts[2].toLongLong());
            lastEnd = std::max(lastEnd, parts[3].toLongLong());
        } else {
            // Digits (keys, numbers) blanked so that one cause counts once.
            QString message = line.startsWith(QLatin1String("error ")) ? line.mid(6) : line;
            message = message.left(150);
            for (QChar& c : message)
                if (c.isDigit())
                    c = u'#';
            ++run.errors[message];
        }
    }
    return lastEnd;
}

// `workers` workers of `path`, `ops` operations each, on the database of `p`.
Run runWorkers(const data::ConnectionParams& p, const QString& path, int workers, int ops)
{
    QStringList args{QStringLiteral("--timed")};
    if (!p.socket.isEmpty())
        args << QStringLiteral("--socket") << p.socket;
    else
        args << QStringLiteral("--host") << p.host << QStringLiteral("--port") << QString::number(p.port);
    args << path << QString::number(ops) << p.database;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    Run run;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < workers; ++i) {
        auto proc = std::make_unique<QProcess>();
        proc->setProcessEnvironment(env);
        proc->start(QStringLiteral(KOVRA_RELIABILITY_WORKER), args);
        procs.push_back(std::move(proc));
    }
    std::vector<bool> ready(procs.size(), false);
    for (size_t i = 0; i < procs.size(); ++i) {
        QProcess& proc = *procs[i];
        ready[i] = proc.waitForStarted() && proc.waitForReadyRead(120000) && proc.canReadLine()
            && proc.readLine().trimmed() == "ready";
        if (!ready[i])
            ++run.errors[QStringLiteral("a worker did not get ready: ")
                         + QString::fromUtf8(proc.readAllStandardOutput() + proc.readAllStandardError())
                               .simplified()
                               .left(150)];
    }
    const qint64 released = nowMicros();
    // Written at once: QProcess would otherwise send each "go" only when
    // that worker is waited on.
    for (size_t i = 0; i < procs.size(); ++i)
        if (ready[i]) {
            procs[i]->write("go\n");
            procs[i]->waitForBytesWritten();
        }

    QHash<QString, int> seen;
    qint64 lastEnd = released;
    for (auto& proc : procs) {
        if (!proc->waitForFinished(900000)) {
            ++run.errors[QStringLiteral("a worker did not finish in 15 minutes")];
            proc->kill();
            proc->waitForFinished();
        }
        lastEnd = std::max(lastEnd, collect(*proc, run, seen));
    }
    run.lost = workers * ops - run.completed;
    run.seconds = double(lastEnd - released) / 1e6;
    std::sort(run.micros.begin(), run.micros.end());
    return run;
}

// Room for `workers` processes: their pipes here, their connections there.
void makeRoom(data::Connection& c, int workers)
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < rlim_t(8 * workers + 64))
        std::fprintf(stderr, "warning: %llu open files allowed, %d workers may need %d\n",
                     (unsigned long long)files.rlim_cur, workers, 8 * workers + 64);
    const int needed = workers + 20;
    if (c.scalar("select @@max_connections").toInt() < needed) {
        c.exec(data::Sql("set global max_connections=?", {needed}));
        std::printf("max_connections raised to %d\n", needed);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList paths = kDefaultPaths;
    QList<int> counts = {1, 8, 16, 32, 50};
    int ops = 20;
    const QStringList args = app.arguments().mid(1);
    bool usage = args.size() % 2 != 0;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--paths")) {
            paths = args[i + 1].split(u',', Qt::SkipEmptyParts);
        } else if (args[i] == QLatin1String("--workers")) {
            counts.clear();
            for (const QString& n : args[i + 1].split(u',', Qt::SkipEmptyParts))
                counts << n.toInt();
        } else if (args[i] == QLatin1String("--ops")) {
            ops = args[i + 1].toInt();
        } else {
            usage = true;
        }
    }
    if (usage || ops < 1 || counts.isEmpty() || *std::min_element(counts.begin(), counts.end()) < 1) {
        std::fprintf(stderr, "usage: workstations_bench [--paths a,b,...] [--workers 1,8,16,32,50] [--ops 20]\n");
        return 2;
    }
    for (const QString& path : paths)
        if (!reliability::findScenario(path)) {
            QStringList known;
            for (const auto& s : reliability::scenarios())
                known << QString::fromLatin1(s.name);
            std::fprintf(stderr, "no path %s; the worker knows %s\n", qPrintable(path), qPrintable(known.join(u',')));
            return 2;
        }

    data::ConnectionParams p;
    if (!bench::serverParams(p))
        return 2;
    bench::freshDatabase(p, QStringLiteral("kovra_workstations_bench"));
    data::Connection c(p);
    c.open();
    data::Connection::setMain(&c);
    data::SchemaRunner(c).apply();
    makeRoom(c, *std::max_element(counts.begin(), counts.end()));

    std::printf("%s, %d operations per workstation\n\n",
                p.socket.isEmpty() ? "loopback TCP, compressed protocol" : "unix socket", ops);
    std::printf("| path | workstations | completed | lost | repeated | ops/s | median ms | p95 ms |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
    std::fflush(stdout);
    QStringList errors;
    QElapsedTimer total;
    total.start();
    for (const QString& path : paths) {
        const reliability::ScenarioDef& scenario = *reliability::findScenario(path);
        for (const int workers : counts) {
            test::wipeTables(c);
            reliability::prepareWorkplace(c, scenario);
            const Run run = runWorkers(p, path, workers, ops);
            std::printf("| %s | %d | %d | %d | %d | %.0f | %.1f | %.1f |\n", qPrintable(path), workers, run.completed,
                        run.lost, run.repeated, run.seconds > 0 ? run.completed / run.seconds : 0.0,
                        percentileMs(run.micros, 0.5), percentileMs(run.micros, 0.95));
            std::fflush(stdout);
            for (const auto& [message, times] : run.errors)
                errors << QStringLiteral("%1 at %2: %3× %4").arg(path).arg(workers).arg(times).arg(message);
        }
    }
    std::printf("\nwhole run %.0f s\n", double(total.elapsed()) / 1000);
    if (!errors.isEmpty())
        std::printf("errors (digits shown as #):\n  %s\n", qPrintable(errors.join(QStringLiteral("\n  "))));
    return 0;
}
