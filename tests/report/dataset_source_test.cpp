/*
 * Binds an in-memory table to a report and checks that a grouped list reads its rows and totals
 * them, that reading leaves the table's cursor alone, and that a closed table counts as having no
 * rows.
 */
#include "data/memtable.h"
#include "report/dataset_source.h"
#include "report/list_builder.h"
#include "report_fixtures.h"

using namespace kovra::report;
using namespace kovra::report::testing;
using kovra::data::FieldType;
using kovra::data::MemTable;

TEST(ReportDatasetSource, ListReportReadsAMemoryTableWithoutMovingItsCursor)
{
    MemTable table;
    table.addFieldDef("gr", FieldType::String, 1);
    table.addFieldDef("konto", FieldType::String, 10);
    table.addFieldDef("ime", FieldType::String, 120);
    table.addFieldDef("iznos", FieldType::Float);
    table.createTable();
    const struct { const char* gr; const char* konto; const char* ime; double iznos; } rows[] = {
        {"1", "1000", "Каса", 10}, {"1", "1010", "Жиро сметка", 2.5}, {"2", "2200", "Добавувачи", 4}};
    for (const auto& r : rows) {
        table.append();
        table.fieldByName("gr")->setAsString(r.gr);
        table.fieldByName("konto")->setAsString(r.konto);
        table.fieldByName("ime")->setAsString(QString::fromUtf8(r.ime));
        table.fieldByName("iznos")->setAsFloat(r.iznos);
        table.post();
    }
    // The middle of three rows: a cursor left at the start or run to the end would both show in
    // the check below.
    table.setRecNo(2);

    Report report(ListReportBuilder(QStringLiteral("Конта"), "Mpregled")
                      .column({"konto", QStringLiteral("Конто"), 20})
                      .column({"ime", QStringLiteral("Име"), 60})
                      .column({"iznos", QStringLiteral("Износ"), 30, "#,##0.00", true})
                      .groupBy("gr")
                      .build());
    bindDataset(report, "Mpregled", table);
    const QStringList lines = report.prepare().pageText(0);
    // Rows come in order of gr, so each group forms one run: 10 + 2.50 = 12.50, then 4.00, and
    // 16.50 in all.
    EXPECT_TRUE(containsInOrder(lines, {"1000", QStringLiteral("Каса"), "10,00", "1010", "2,50", QStringLiteral("Вкупно 1"), "12,50",
                                        "2200", "4,00", QStringLiteral("Вкупно 2"), "4,00", QStringLiteral("Вкупно"), "16,50"}));
    EXPECT_EQ(table.recNo(), 2);

    // The closed table prints no band and no error, while the summary still appears with a count
    // of 0.
    table.close();
    Report empty(Layout::fromXml(R"(<report><data dataset="t"><band><text>[t."konto"]</text></band></data>
        <summary><text>[COUNT()] rows</text></summary></report>)"));
    bindDataset(empty, "t", table);
    EXPECT_EQ(empty.prepare().pageText(0), QStringList {"0 rows"});
}
