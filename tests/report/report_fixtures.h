/*
 * Helpers shared by the report tests: printers that make failed comparisons of Qt strings
 * readable, an ordered search through printed lines, and ready data to bind to a report. A test
 * usually binds the data, prepares the report and hands the text of its pages to containsInOrder.
 * InvoiceData holds its sources as members and binds them by address, so the object should stay
 * alive and in place while the report is being prepared.
 */
#pragma once
#include "report/datasource.h"
#include "report/layout.h"
#include "report/report.h"

#include <QDate>
#include <gtest/gtest.h>

// GoogleTest finds PrintTo through the namespace of the argument's type, so these overloads must
// sit where Qt's own types live. The macro pair opens that namespace when Qt was built inside one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(QStringView s, std::ostream* os) { *os << '"' << s.toString().toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '{' << l.join(u" | ").toStdString() << '}'; }
QT_END_NAMESPACE

namespace kovra::report::testing {

// Finds expected lines in order (each a substring of some later line).
inline ::testing::AssertionResult containsInOrder(const QStringList& lines, const QStringList& expected)
{
    // The position moves forward across all expected texts and steps past each match, so one line
    // satisfies one expectation. Looking for "a" and then "b" in the single line "a b" fails, and
    // a text listed twice needs two lines.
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
    // Page breaks leave no mark in the result, so an ordered search can run from one page into the
    // next.
    QStringList lines;
    for (int p = 0; p < r.pageCount(); ++p)
        lines += r.pageText(p);
    return lines;
}

// Ledger-like rows: class, synthetic account, account, partner, amount.
inline std::shared_ptr<MemorySource> ledgerRows()
{
    // Rows are sorted by gr and then sint, which keeps groups contiguous. The sums of iznos are 30
    // for 100, 5 for 101 and 7.5 for 200, or 42.5 in all.
    auto rows = std::make_shared<MemorySource>(QStringList {"gr", "sint", "konto", "ime", "iznos"});
    rows->appendRow({"1", "100", "1000", QStringLiteral("Каса Скопје"), 10.0});
    rows->appendRow({"1", "100", "1001", QStringLiteral("Благајна"), 20.0});
    rows->appendRow({"1", "101", "1010", QStringLiteral("Жиро сметка"), 5.0});
    rows->appendRow({"2", "200", "2000", QStringLiteral("Добавувачи Битола"), 7.5});
    return rows;
}

// Data for the sample invoice layout (reports/samples/invoice.xml).
struct InvoiceData {
    ScratchRow client, buyer, doc;
    // appendRow below passes its values by position, so a change of column order here must be
    // repeated there.
    MemorySource lines {{"red", "itemno", "opis2", "em", "kol0", "cena1", "ddvp", "osnova", "izn_ddv", "iznos2"}};
    MemorySource serials {{"red", "sbroj", "garancija"}};

    explicit InvoiceData(int lineCount = 6)
    {
        client.set("cl_ime", QStringLiteral("Ковра Трговија ДООЕЛ"));
        client.set("cl_adresa", QStringLiteral("ул. Македонија бр. 12"));
        client.set("cl_mesto", QStringLiteral("Скопје"));
        client.set("cl_edb", "4030999123456");
        client.set("cl_smetka1", "300000000012345");
        buyer.set("fir_ime", QStringLiteral("Прилеп Маркет ДОО"));
        buyer.set("fir_adresa", QStringLiteral("ул. Гоце Делчев 5"));
        buyer.set("fir_post", "7500");
        buyer.set("fir_mesto", QStringLiteral("Прилеп"));
        buyer.set("fir_edb", "4021005123987");
        doc.set("faktura", "0125/24");
        doc.set("dfak", QDate(2024, 3, 7));
        doc.set("ddvaluta", QDate(2024, 4, 6));
        doc.set("dval", 30);
        static const QStringList items {QStringLiteral("Лаптоп 15.6\" со торба и глушец"), QStringLiteral("Хартија А4, 80 г/м², кутија 5 пакети"),
                                        QStringLiteral("Тонер за ласерски печатач"), QStringLiteral("Услуга: инсталација и обука")};
        for (int i = 0; i < lineCount; ++i) {
            // The fourth line shows all three cycles: i = 3 gives quantity 4, price 1000 + 37.5 =
            // 1037.5 and VAT 5, so base 4150, tax 207.5 and total 4357.5. The 5% rate falls on the
            // service because the item list also has four entries.
            const double qty = 1 + i % 4, price = 1000.0 * (i % 3 + 1) + 12.5 * i, vat = i % 4 == 3 ? 5 : 18;
            const double base = qty * price, tax = base * vat / 100;
            lines.appendRow({i + 1, QStringLiteral("A%1").arg(100 + i, 4, 10, QLatin1Char('0')), items[i % items.size()],
                             i % 4 == 3 ? QStringLiteral("час") : QStringLiteral("пар"), qty, price, vat, base, tax, base + tax});
        }
        // Both rows carry red 1, the number of the first invoice line.
        serials.appendRow({1, "SN-884120", QStringLiteral("24 месеци")});
        serials.appendRow({1, "SN-884121", QStringLiteral("24 месеци")});
    }

    void bind(Report& report, const QString& note = {})
    {
        report.bind("client", &client);
        report.bind("buyer", &buyer);
        report.bind("doc", &doc);
        report.bind("lines", &lines);
        report.bind("serials", &serials);
        report.setVariable("note", note);
    }
};

inline QString samplePath(const QString& name)
{
    // With KOVRA_SOURCE_DIR unset the path starts at /reports/samples, so the variable has to be
    // set before the tests run.
    return qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/reports/samples/") + name;
}

} // namespace kovra::report::testing
