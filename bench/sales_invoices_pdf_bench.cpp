// "Печати и PDF за сите фактури од купувачот" on the outgoing tab: the
// buyer's invoices found through the document search, each made current,
// printed to the default printer (none on a bench machine: the first print
// fails, is reported at the end, and the PDFs go on) and written as a PDF into the temp folder, with the progress box,
// as the tab's menu runs it. 200 invoices of 10 lines unless told.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] sales_invoices_pdf_bench [invoices] [lines]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock sales_invoices_pdf_bench ...
#include "bench_server.h"
#include "core/paths.h"
#include "core/text.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "goods/f_vi.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/items/dm1_items.h"
#include "ledger/dm1_ledger.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/reports/reps.h"
#include "sales/dm1_sales.h"
#include "sales/f_vi_outgoing.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStatusBar>

#include <cstdio>

using namespace kovra;

namespace {

// Each line's item number is taken modulo this, so every line refers to an item that was inserted.
constexpr int Items = 200;

// Used for the parts and for the invoice lines, so the codes agree: item 12 is "IT0012".
QString item(int i) { return QStringLiteral("IT%1").arg(i, 4, 10, QLatin1Char('0')); }

// The first three fields of /proc/loadavg, such as "0.52 0.58 0.59", or "?" where that file can't
// be opened, as on a system without it. It is printed before and after so that a run on a busy
// machine can be told from a quiet one.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QStringLiteral("?");
}

// Invoice 7 is "00007-25M". The headers store this text and main() looks for the PDFs under it, so
// both sides of the final count depend on this one format.
QString faktura(int n) { return QStringLiteral("%1-25M").arg(n, 5, 10, QLatin1Char('0')); }

// Invoices 1..n of M1 "isk" for buyer 56, their lines at 18 % and the totals.
void seed(data::Connection& c, int invoices, int lines)
{
    test::Scenario scenario(c);
    scenario.tenant(1).client(1, QStringLiteral("Трговија Пример")).year(2025).active(1, 2025);
    scenario.workstation(QStringLiteral("ws1"), {{QStringLiteral("grupap"), 1},
                                                 {QStringLiteral("grupaf"), 1},
                                                 {QStringLiteral("kcg"), QStringLiteral("1#1#2025")},
                                                 {QStringLiteral("user_id"), QStringLiteral("u1")},
                                                 {QStringLiteral("mag_iz"), QStringLiteral("M1")},
                                                 {QStringLiteral("dok_iz"), QStringLiteral("isk")}});
    scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
    scenario.warehouse(QStringLiteral("M1"), {QStringLiteral("isk")});
    scenario.partner(56, QStringLiteral("Купувач Скопје"));
    // zbirno holds the partner's name passed through mb_en2(), so the name here must stay the same
    // as the one given to partner() above.
    c.exec(data::Sql("update firmi set zbirno=? where firma=56", {core::mb_en2(QStringLiteral("Купувач Скопје"))}));
    c.exec(QStringLiteral("update mag set znak='M'"));
    c.exec(QStringLiteral("update clients set faktura_vid=1, cl_ime='Трговија Пример', cl_mesto='Скопје'"));
    c.exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18)"));
    bench::BatchInsert parts(c, "insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt) values ");
    for (int i = 0; i < Items; ++i)
        parts.add(data::Sql("(1,1,?,?,?,'бр.',1)", {item(i), QStringLiteral("1#1#") + item(i), QStringLiteral("Артикал %1").arg(i)}));
    parts.finish();
    // Headers and lines go into two batches filled side by side: one header an invoice, then its
    // lines.
    bench::BatchInsert headers(c, "insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, cbroj, data,"
                                  " dfak, dval, valuta2, user_id, firma, cfirma, nfakt, faktura) values ");
    bench::BatchInsert rows(c, "insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, cena01,"
                               " cena1, iznos01, iznos1, ddvp, izn_ddv, cena02, iznos02, iznos2) values ");
    for (int d = 1; d <= invoices; ++d) {
        const QString key = goods::dokbroj1(QStringLiteral("1#1#2025"), QStringLiteral("M1"), QStringLiteral("isk"), d);
        headers.add(data::Sql("(1,1,2025,'1#1#2025','M1','1#1#M1','isk',?,?,?,'2025-03-10','2025-03-10',15,'2025-03-25',"
                              "'u1',56,'1#1#56',?,?)",
                              {d, key, faktura(d), d, faktura(d)}));
        for (int i = 0; i < lines; ++i) {
            // Invoices take items in runs: with 10 lines, invoice 1 has items 10 to 19, and
            // invoice 20 wraps round to items 0 to 9.
            const QString code = item((d * lines + i) % Items);
            // Quantities cycle from 1 to 7. A quantity of 3 gives 37.50 net, 6.75 VAT and 44.25 in
            // all; 12.5, 2.25 and 14.75 are exact in binary, so no rounding differences build up.
            const int kol = 1 + i % 7;
            rows.add(data::Sql("(?,1,1,2025,'M1','isk',?,?,?,12.5,12.5,?,?,18,?,14.75,?,?)",
                               {key, code, QStringLiteral("1#1#") + code, kol, 12.5 * kol, 12.5 * kol, 2.25 * kol,
                                14.75 * kol, 14.75 * kol}));
        }
    }
    // Both batches have to be finished before the update below, which reads the lines and writes
    // to the headers.
    headers.finish();
    rows.finish();
    // The header totals are summed from the stored lines, so they agree whatever the counts asked
    // for. An invoice of 10 lines has a total quantity of 34: 425.00 net, 76.50 VAT and 501.50 to
    // pay.
    c.exec(QStringLiteral("update dok1 h join (select dokbroj1, sum(iznos1) o, sum(izn_ddv) v, sum(iznos2) s from dok2"
                          " group by dokbroj1) t on (t.dokbroj1=h.dokbroj1)"
                          " set h.osn1=t.o, h.ddv1=t.v, h.vkup1=t.s, h.dolguva_f=t.s"));
}

// Messages are printed (a machine without a printer gets the print's
// failure once, at the end); a question or chooser ends the run.
class NoDialogs : public ui::Dialogs {
    // Being noreturn, it lets the overrides below that must give back a value end in a call to it
    // without a return statement.
    [[noreturn]] static void stop(const QString& what)
    {
        std::fprintf(stderr, "unexpected dialog: %s\n", qPrintable(what));
        std::exit(1);
    }

protected:
    // The one dialog that lets the run go on, as a message needs no answer.
    void showMessage(ui::DialogKind, const QString& text) override { std::printf("message: %s\n", qPrintable(text)); }
    ui::Answer ask(ui::DialogKind, const QString& text, ui::Answers, ui::Answer) override { stop(text); }
    std::optional<QString> askText(const QString& caption, const QString&, const QString&) override { stop(caption); }
    QString chooseFile(bool, const QString& caption, const QString&, const QString&) override { stop(caption); }
    QString chooseFolder(const QString& caption, const QString&) override { stop(caption); }
    std::optional<QColor> chooseColor(const QColor&, const QString& caption) override { stop(caption); }
};

} // namespace

// Exits with 2 without a database, with 1 when the invoices did not open, a question came up or a
// PDF is missing, and with 0 when every PDF is there.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Installed before any module or window exists, so whatever they ask comes here and an
    // unattended run doesn't wait for a click.
    ui::Dialogs::install(std::make_unique<NoDialogs>());
    // At least 1, because the results are divided by the number of invoices; text that is not a
    // number becomes 0 in atoi() and so 1 here.
    const int invoices = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int lines = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_sales_invoices_pdf_bench"));
    if (!conn)
        return 2;
    seed(*conn, invoices, lines);

    // Later modules are given references to earlier ones, so the order of these lines matters, and
    // they are destroyed in reverse.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    ledger::Dm1OpenItems openitems{*conn};
    goods::Dm1Goods goods{*conn, shell, clients, ledger};
    goods::Dm1MatFin matfin{*conn, shell, openitems};
    goods::Dm1Items items{*conn, shell, clients, ledger, goods};
    sales::Dm1Sales sales{*conn, shell, clients, ledger, goods};
    // A fixed time, five days after the invoices' date and ten before they fall due, so that what
    // reads this clock gets the same answer on any day the bench is run. It is set before the
    // workstation is opened.
    shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    // Reasons returned for datasets that did not reopen are printed and the run goes on; the row
    // count further down catches a list that is not complete.
    for (const QString& why : shell.activation.reopenDatasets(shell.session()))
        std::fprintf(stderr, "%s\n", qPrintable(why));
    shell.activation.runActivationSteps(false);
    // Closing first makes open() run the query again, whatever state the activation steps left it
    // in.
    clients.Qaktivni.close();
    clients.Qaktivni.open();
    // A global that the report code is reached through. It is made before the window and deleted
    // by hand at the end of main().
    ledger::f_reps = new ledger::Tf_reps;
    goods::Tf_vi vi{shell, clients, ledger, goods, matfin};
    vi.attachItems(items);
    auto* tab = new sales::OutgoingTab(vi, sales, goods, items, shell, clients, ledger);
    vi.resize(1366, 768);
    vi.show();
    vi.PG1->setCurrentIndex(goods::Tf_vi::PageOutgoing);
    for (data::Query* q : {&goods.Qmag_iz, &goods.Qdok_iz, &goods.QList_iz, &goods.Qizlez1, &goods.Qizlez2})
        if (!q->isActive())
            q->open();
    // Puts the list on its first invoice. The header and lines queries are then looked at once
    // more and opened if they are closed after the move.
    goods.QList_iz.first();
    for (data::Query* q : {&goods.Qizlez1, &goods.Qizlez2})
        if (!q->isActive())
            q->open();
    // The figures are given an invoice, so a list that is short or too long would make them wrong.
    if (goods.QList_iz.rowCount() != invoices) {
        std::fprintf(stderr, "the invoices did not open: %d of %d\n", goods.QList_iz.rowCount(), invoices);
        return 1;
    }
    const QDir temp(core::paths::tempDir());
    // Removes just the files this run would write, by their exact names. It runs before the timing
    // because a PDF left from an earlier run would be counted as written by this one, and again
    // after the count.
    auto clean = [&] {
        for (int d = 1; d <= invoices; ++d)
            QFile::remove(temp.filePath(QStringLiteral("Faktura %1.pdf").arg(faktura(d))));
    };
    clean();
    int shown = 0;
    // Qt also sends this signal with an empty text when a message is cleared; those are skipped,
    // so the count is of messages shown.
    QObject::connect(vi.StatusBar1, &QStatusBar::messageChanged, &vi, [&shown](const QString& m) {
        if (!m.isEmpty())
            ++shown;
    });

    // The server's count of client statements, less the one that reads it.
    const auto statements = [&conn] {
        // The figure is for the whole server, so the statements of other clients count too, and it
        // holds only while the server is otherwise idle. The second column is the value.
        auto rs = conn->query(QStringLiteral("show global status like 'Questions'"));
        return rs.next() ? rs.value(1).toLongLong() : 0;
    };
    // Statements, load and CPU are read before the clock starts, so reading them is not timed.
    const qint64 statements0 = statements();
    const QString loadBefore = loadAverage();
    const double cpu0 = bench::cpuMs();
    QElapsedTimer t;
    t.start();
    // The menu's handler is called directly, and everything it does before returning is timed.
    tab->PDF1Click();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const double cpu = bench::cpuMs() - cpu0;
    // The closing read counts itself: starting at 1000 with 50 statements sent, it sees 1051, and
    // 1051 - 1000 - 1 leaves 50.
    const qint64 sent = statements() - statements0 - 1;
    int written = 0;
    // Checks that each expected file exists, not what is in it.
    for (int d = 1; d <= invoices; ++d)
        written += QFile::exists(temp.filePath(QStringLiteral("Faktura %1.pdf").arg(faktura(d)))) ? 1 : 0;
    std::printf("%d invoices of %d lines printed and written as PDF in %.0f ms (%.1f ms an invoice; client CPU %.0f ms;"
                " %.1f statements an invoice); %d PDFs, %d invoices shown\n",
                invoices, lines, ms, ms / invoices, cpu, double(sent) / invoices, written, shown);
    std::printf("load average before: %s, after: %s\n", qPrintable(loadBefore), qPrintable(loadAverage()));
    clean();
    // Deleted and set to null while the window and the modules are still there, so no dangling
    // pointer is left for their destructors.
    delete ledger::f_reps;
    ledger::f_reps = nullptr;
    return written == invoices ? 0 : 1;
}
