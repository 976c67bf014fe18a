// Prepares and exports a 10,000-row, 8-column list report with two group
// levels; reports time and the memory the prepared pages hold.
//
// `report_bench --pdf-memory [runs]` exports 10,000 and 100,000 rows to PDF,
// page by page and through prepared pages, each run in a process of its
// own, and prints time, processor time and peak RSS per run and the
// 100,000-row peak over the 10,000-row one. Its rows are computed from the
// row number, so the peak is the engine's and the PDF writer's, not the
// data's.
#include "report/exports.h"
#include "report/list_builder.h"
#include "report/report.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <cstdio>
#include <sys/resource.h>

using namespace kovra::report;

namespace {

// Measures how long a list report takes to prepare and export, and how much memory that needs.
// Without a mode argument, main() hands over to the benchmark library, which runs prepare,
// preparedMemory and prepareAndPdf on rows held in memory. With --pdf-memory, pdfMemory() starts
// this same program again with --pdf-child for each measurement and parses the single line that
// pdfChild() prints. The order of the names below is the column index shared by rows() and
// GeneratedRows::value(), so all three must change together.
const QStringList kFields {"gr", "sint", "konto", "ime", "data", "dolguva", "pobaruva", "saldo"};

std::shared_ptr<MemorySource> rows(int count)
{
    static const QStringList names {QStringLiteral("Каса"), QStringLiteral("Жиро сметка Стопанска банка"),
                                    QStringLiteral("Купувачи во земјата"), QStringLiteral("Добавувачи од странство")};
    auto source = std::make_shared<MemorySource>(kFields);
    for (int i = 0; i < count; ++i) {
        // Twenty rows share a konto, 200 a sint and 20,000 a gr. Since konto never falls as i
        // grows, the rows arrive already ordered by both group levels. 10,000 rows give 50 sint
        // groups in one gr, and 100,000 rows give five gr values.
        const int konto = 1000 + i / 20;
        // Row 25 gets debit 925 * 1.25 = 1156.25, credit 625 * 0.75 = 468.75 and a balance of
        // 687.50. The values depend only on i, so repeated runs lay out the same text.
        const double debit = (i * 37 % 1000) * 1.25, credit = (i * 53 % 700) * 0.75;
        source->appendRow({QString::number(konto / 1000), QString::number(konto / 10), QString::number(konto),
                           names[i % names.size()] + u' ' + QString::number(i), QDate(2024, 1, 1).addDays(i % 365),
                           debit, credit, debit - credit});
    }
    return source;
}

// The rows of rows() computed on demand: nothing held per row.
class GeneratedRows : public ReportDataSource {
public:
    explicit GeneratedRows(int count) : count_(count) {}
    QStringList fieldNames() const override { return kFields; }
    int rowCount() const override { return count_; }
    // The formulas must stay equal to those in rows(), or the two sources would produce different
    // reports. field is a position in kFields, and the default branch serves the last one, saldo.
    QVariant value(int i, int field) const override
    {
        static const QStringList names {QStringLiteral("Каса"), QStringLiteral("Жиро сметка Стопанска банка"),
                                        QStringLiteral("Купувачи во земјата"), QStringLiteral("Добавувачи од странство")};
        const int konto = 1000 + i / 20;
        const double debit = (i * 37 % 1000) * 1.25, credit = (i * 53 % 700) * 0.75;
        switch (field) {
        case 0: return QString::number(konto / 1000);
        case 1: return QString::number(konto / 10);
        case 2: return QString::number(konto);
        case 3: return QString(names[i % names.size()] + u' ' + QString::number(i));
        case 4: return QDate(2024, 1, 1).addDays(i % 365);
        case 5: return debit;
        case 6: return credit;
        default: return debit - credit;
        }
    }

private:
    int count_;
};

// With no source given, count rows are built in memory. With one given, count is not used and the
// source's own rowCount() decides the length.
Report listReport(int count, std::shared_ptr<const ReportDataSource> source = {})
{
    Report report(ListReportBuilder(QStringLiteral("Картица на конта"), "rows")
                      .column({"gr", QStringLiteral("Кл."), 8})
                      .column({"sint", QStringLiteral("Синт."), 12})
                      .column({"konto", QStringLiteral("Конто"), 14})
                      .column({"ime", QStringLiteral("Опис"), 60})
                      .column({"data", QStringLiteral("Датум"), 20, "dd.mm.yyyy"})
                      .column({"dolguva", QStringLiteral("Долгува"), 25, "#,##0.00", true})
                      .column({"pobaruva", QStringLiteral("Побарува"), 25, "#,##0.00", true})
                      .column({"saldo", QStringLiteral("Салдо"), 25, "#,##0.00", true})
                      .groupBy("gr", QStringLiteral("Класа [rows.\"gr\"]"))
                      .groupBy("sint", QStringLiteral("Синтетика [rows.\"sint\"]"))
                      .build());
    // The bound name must be the one passed to the builder and used inside the group captions,
    // here "rows".
    report.bind("rows", source ? std::move(source) : rows(count));
    return report;
}

size_t textBytes(const PreparedReport& r)
{
    size_t bytes = 0;
    // Lengths are counted in UTF-16 units of two bytes each, so an item of 10 characters from the
    // basic plane adds 20.
    for (const PreparedPage& p : r.pages)
        for (const PreparedItem& i : p.items)
            bytes += size_t(i.length) * 2;
    return bytes;
}

size_t itemCount(const PreparedReport& r)
{
    size_t n = 0;
    for (const PreparedPage& p : r.pages)
        n += p.items.size();
    return n;
}

// Heap bytes in use now; the difference around prepare() is what the pages hold.
double heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    // Large blocks that malloc maps directly are counted in hblkhd and not in uordblks, so both
    // are needed to see big page buffers.
    return double(m.uordblks + m.hblkhd);
}

// Memory held by the prepared pages alone, per page and per item, against their text.
void preparedMemory(benchmark::State& state)
{
    const Report report = listReport(int(state.range(0)));
    double held = 0;
    PreparedReport prepared;
    for (auto _ : state) {
        // The pages of an earlier iteration are freed before the first reading. Otherwise their
        // release during the assignment would be subtracted from what the new pages hold.
        prepared = PreparedReport();
        const double before = heapBytes();
        prepared = report.prepare();
        held = heapBytes() - before;
    }
    const double pages = prepared.pageCount();
    const double text = double(textBytes(prepared));
    state.counters["pages"] = pages;
    state.counters["held_MB"] = held / 1e6;
    state.counters["held_KB_per_page"] = held / 1e3 / pages;
    state.counters["text_KB_per_page"] = text / 1e3 / pages;
    state.counters["held_per_text"] = held / text;
    state.counters["bytes_per_item"] = held / double(itemCount(prepared));
}

// This is the high-water mark of the whole process and never falls, so a benchmark that runs later
// also reports the peak of earlier ones. On Linux the unit is kilobytes.
long maxRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void prepare(benchmark::State& state)
{
    // The rows are built before the loop, so the timing covers prepare() and not the making of the
    // data.
    const Report report = listReport(int(state.range(0)));
    PreparedReport prepared;
    for (auto _ : state)
        prepared = report.prepare();
    state.counters["pages"] = prepared.pageCount();
    state.counters["items"] = double(itemCount(prepared));
    state.counters["text_MB"] = double(textBytes(prepared)) / 1e6;
    state.counters["maxrss_MB"] = double(maxRssKb()) / 1024;
}

void prepareAndPdf(benchmark::State& state)
{
    const Report report = listReport(int(state.range(0)));
    QTemporaryDir dir;
    for (auto _ : state) {
        // Preparing and exporting are timed as one step. Each iteration overwrites list.pdf, so
        // the size reported afterwards is that of the last export.
        const PreparedReport prepared = report.prepare();
        exportPdf(prepared, dir.filePath("list.pdf"));
    }
    state.counters["pdf_KB"] = double(QFileInfo(dir.filePath("list.pdf")).size()) / 1024;
    state.counters["maxrss_MB"] = double(maxRssKb()) / 1024;
}

// One export in this process: "<pages> <seconds> <processor seconds of the
// whole process> <peak RSS KB>" on stdout.
int pdfChild(int count, bool streamed)
{
    const Report report = listReport(count, std::make_shared<GeneratedRows>(count));
    QTemporaryDir dir;
    const QString path = dir.filePath("list.pdf");
    int pages = 0;
    QElapsedTimer timer;
    timer.start();
    if (streamed) {
        // The last call leaves the final page count in pages, as no prepared report exists here to
        // ask for it.
        exportPdf(report, path, [&](int done, int) {
            pages = done;
            return true;
        });
    } else {
        const PreparedReport prepared = report.prepare();
        pages = prepared.pageCount();
        exportPdf(prepared, path);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // User and system time count from process start, so this includes application start-up, while
    // seconds covers only the export.
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                       + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // pdfMemory() splits this line at spaces and expects exactly four fields. Any other output on
    // stdout would make it report a failed child.
    std::printf("%d %.3f %.3f %ld\n", pages, seconds, cpu, maxRssKb());
    return 0;
}

int pdfMemory(int runs)
{
    std::printf("%-9s %8s %6s %8s %8s %10s\n", "path", "rows", "pages", "seconds", "cpu_s", "peak_MB");
    for (const char* mode : {"streamed", "prepared"}) {
        std::vector<double> peaks[2];
        for (int run = 0; run < runs; ++run) {
            // k is 0 for 10,000 rows and 1 for 100,000, so peaks[k][run] keeps the two sizes of
            // one run paired for the ratio below.
            int k = 0;
            for (int count : {10000, 100000}) {
                QProcess child;
                child.start(QCoreApplication::applicationFilePath(), {"--pdf-child", QString::number(count), mode});
                // Waits without a time limit, since a 100,000-row export may outlast the default
                // of 30 seconds.
                child.waitForFinished(-1);
                const QStringList out = QString::fromLatin1(child.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
                // A child that never started leaves no output, so the field count catches it as
                // well as a bad exit code.
                if (child.exitCode() != 0 || out.size() != 4) {
                    std::fprintf(stderr, "child failed: %s\n", child.readAllStandardError().constData());
                    return 1;
                }
                const double peakMb = out[3].toDouble() / 1024;
                peaks[k++].push_back(peakMb);
                std::printf("%-9s %8d %6d %8s %8s %10.1f\n", mode, count, out[0].toInt(), qPrintable(out[1]),
                            qPrintable(out[2]), peakMb);
                // Shows each row as soon as its child ends, even when stdout is a pipe and would
                // be buffered.
                std::fflush(stdout);
            }
        }
        // Peaks of 60 MB and 90 MB in the same run print as 1.50x. A ratio near 1 means the peak
        // hardly depends on the row count.
        for (int run = 0; run < runs; ++run)
            std::printf("%s run %d: peak of 100,000 rows / 10,000 rows = %.2fx\n", mode, run + 1, peaks[1][size_t(run)] / peaks[0][size_t(run)]);
    }
    return 0;
}

} // namespace

// The iteration counts are fixed, so the library does not repeat these long runs until its own
// minimum time is reached.
BENCHMARK(prepare)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(preparedMemory)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(prepareAndPdf)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // A platform chosen by the caller is kept. The variable has to be set before the application
    // object is built, and child processes inherit it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Both private modes are handled before the benchmark library sees the arguments. Any fourth
    // argument other than "streamed" selects the prepared path.
    if (args.size() >= 4 && args[1] == u"--pdf-child")
        return pdfChild(args[2].toInt(), args[3] == u"streamed");
    if (args.size() >= 2 && args[1] == u"--pdf-memory")
        return pdfMemory(args.size() >= 3 ? args[2].toInt() : 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
