// Prepares and exports a 10,000-row, 8-column list report with two group
// levels; reports time and the memory the prepared pages hold.
#include "report/exports.h"
#include "report/list_builder.h"
#include "report/report.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

using namespace kovra::report;

namespace {

std::shared_ptr<MemorySource> rows(int count)
{
    static const QStringList names {QStringLiteral("Каса"), QStringLiteral("Жиро сметка Стопанска банка"),
                                    QStringLiteral("Купувачи во земјата"), QStringLiteral("Добавувачи од странство")};
    auto source = std::make_shared<MemorySource>(QStringList {"gr", "sint", "konto", "ime", "data", "dolguva", "pobaruva", "saldo"});
    for (int i = 0; i < count; ++i) {
        const int konto = 1000 + i / 20;
        const double debit = (i * 37 % 1000) * 1.25, credit = (i * 53 % 700) * 0.75;
        source->appendRow({QString::number(konto / 1000), QString::number(konto / 10), QString::number(konto),
                           names[i % names.size()] + u' ' + QString::number(i), QDate(2024, 1, 1).addDays(i % 365),
                           debit, credit, debit - credit});
    }
    return source;
}

Report listReport(int count)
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
    report.bind("rows", rows(count));
    return report;
}

size_t textBytes(const PreparedReport& r)
{
    size_t bytes = 0;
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
    return double(m.uordblks + m.hblkhd);
}

// Memory held by the prepared pages alone, per page and per item, against their text.
void preparedMemory(benchmark::State& state)
{
    const Report report = listReport(int(state.range(0)));
    double held = 0;
    PreparedReport prepared;
    for (auto _ : state) {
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

long maxRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void prepare(benchmark::State& state)
{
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
        const PreparedReport prepared = report.prepare();
        exportPdf(prepared, dir.filePath("list.pdf"));
    }
    state.counters["pdf_KB"] = double(QFileInfo(dir.filePath("list.pdf")).size()) / 1024;
    state.counters["maxrss_MB"] = double(maxRssKb()) / 1024;
}

} // namespace

BENCHMARK(prepare)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(preparedMemory)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(prepareAndPdf)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
