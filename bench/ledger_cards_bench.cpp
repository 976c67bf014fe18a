// Account and partner cards against the large journal of ledger_reports_bench
// (3,000,000 lines over 10 client-years; run that one first, its database
// kovra_reports_bench is reused). Adds once to the reported client-year an
// account with 50,000 lines and a partner with 2,000 lines, then times,
// best of five runs each:
//  - the account card of the 50,000-line account opened with its currency
//    test (no currency line, so the test reads every row);
//  - the partner card of the 2,000-line partner;
//  - the 50,000-line account card prepared as pages (frxRQknkartan), unless
//    KOVRA_BENCH_NO_PAGES=1.
// The account card's first open in the process is printed too: its rows go
// into memory no earlier open has touched.
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock ledger_cards_bench
//    or: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] ledger_cards_bench
#include "bench_server.h"
#include "data/connection.h"
#include "ledger/reports/cards.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "report/dataset_source.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace kovra;

namespace {

const QString BigAccount = QStringLiteral("9990");
constexpr int BigPartner = 5001;

using bench::best;

// The 50,000 lines of the big account and the 2,000 lines of the big partner
// (over ten accounts) in client 3, 2025.
void addCardLines(data::Connection& c, const QString& kcg)
{
    if (c.scalar(data::Sql("select count(*) from gkniga where kcg=? and konto=?", {kcg, BigAccount})).toInt() > 0)
        return;
    c.exec(data::Sql("insert into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime)"
                     " values (1, '000', '1#000', ?, concat('1#000#', ?), 'Голема сметка')",
                     {BigAccount, BigAccount}));
    c.exec(data::Sql("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime, fir_mesto)"
                     " values (1, 1, '1#1', ?, concat('1#1#', ?), 'Голема фирма', 'Скопје')",
                     {BigPartner, BigPartner}));
    const QString insert = QStringLiteral(
        "insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, red, konto, ckonto, firma, cfirma, data, mes,"
        " opis, dolguva, pobaruva, svaluta, doleur, pobeur)"
        " select 1, 3, 2025, ?, concat(?, '#20#', nalog), nalog, seq, konto, concat('1#000#', konto), firma,"
        " concat('1#1#', firma), data, month(data), concat('Ставка ', seq), if(seq mod 2 = 0, amount, 0),"
        " if(seq mod 2 = 1, amount, 0), '', 0, 0"
        " from (select seq, concat('20-', lpad(seq div 100, 4, '0')) as nalog, %1 as konto, %2 as firma,"
        "  date_add('2025-01-01', interval (seq mod 365) day) as data,"
        "  round(100 + (seq * 37) mod 100000 / 100, 2) as amount from seq_0_to_%3) x");
    c.exec(data::Sql(insert.arg(QStringLiteral("'9990'"), QStringLiteral("(seq * 13) mod 5000"), QStringLiteral("49999")),
                     {kcg, kcg}));
    c.exec(data::Sql(insert.arg(QStringLiteral("concat(seq mod 10, '200')"), QString::number(BigPartner),
                                QStringLiteral("1999")),
                     {kcg, kcg}));
    c.exec(QStringLiteral("analyze table gkniga"));
}

void explain(data::Connection& c, data::Query& q, const std::function<void(data::Sql&)>& bind)
{
    data::Sql sql(QStringLiteral("explain ") + q.sql().join(u' '));
    bind(sql);
    std::printf("EXPLAIN %s:\n", qPrintable(q.objectName()));
    bench::printRows(c, sql);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    data::ConnectionParams p;
    if (!bench::serverParams(p))
        return 2;
    p.database = QStringLiteral("kovra_reports_bench");
    data::Connection c(p);
    c.open();

    data::Session s;
    s.knig = 1;
    s.client = 3;
    s.godina = 2025;
    s.grupak = QStringLiteral("000");
    s.grupaf = 1;
    addCardLines(c, s.kcg());

    const ledger::ReportContext ctx{2025, QDate(2025, 1, 1), QDate(2025, 12, 31), s.kcg()};
    const ledger::ReportFilter filter;
    ledger::Dm1Reports reports(c);
    ledger::Dm1Cards cards(c, reports);
    ledger::Tf_reps reps;
    const int runs = 5;

    ledger::CardForm form;
    const ledger::CardSelection account{BigAccount, 0, QString(), false};
    const double firstMs =
        best(1, [&] { form = cards.openCard(ledger::CardKind::Account, s, ctx, filter, account, false); });
    std::printf("account card, first open: %.0f ms\n", firstMs);
    const double accountMs =
        best(runs, [&] { form = cards.openCard(ledger::CardKind::Account, s, ctx, filter, account, false); });
    std::printf("account card with its currency test: %.0f ms (%d lines, currency form %d)\n", accountMs,
                form.dataset->recordCount(), int(form.currency));

    auto period = [&](data::Sql& sql) -> data::Sql& {
        return sql.bind("kcg", s.kcg())
            .bind("d1", ctx.i_oddata)
            .bind("d2", ctx.i_dodata)
            .bind("mes1", filter.mes1)
            .bind("mes2", filter.mes2);
    };
    auto bindAccountCard = [&](data::Sql& sql) { period(sql).bind("k1", BigAccount).bind("k2", BigAccount); };
    // The same statement read through the connection alone: what the
    // server and the protocol take, before the dataset's rows and fields.
    int plainRows = 0;
    const double plainMs = best(runs, [&] {
        data::Sql sql(cards.Qknkartan.sql().join(u' '));
        bindAccountCard(sql);
        auto r = c.query(sql);
        plainRows = 0;
        while (r.next())
            ++plainRows;
    });
    std::printf("the account card's statement through the connection: %.0f ms (%d rows)\n", plainMs, plainRows);
    // The card's dataset opened again on the same values: the statement and
    // the rows into the dataset, without the names and the currency test.
    const double openMs = best(runs, [&] {
        cards.Qknkartan.close();
        cards.Qknkartan.open();
    });
    std::printf("the account card's dataset opened alone: %.0f ms\n", openMs);

    const ledger::CardSelection partner{QString(), BigPartner, s.cfirma(BigPartner), false};
    ledger::CardForm partnerForm;
    const double partnerMs =
        best(runs, [&] { partnerForm = cards.openCard(ledger::CardKind::Partner, s, ctx, filter, partner, false); });
    std::printf("partner card: %.0f ms (%d lines)\n", partnerMs, partnerForm.dataset->recordCount());

    if (qEnvironmentVariable("KOVRA_BENCH_NO_PAGES") != QStringLiteral("1")) {
        form = cards.openCard(ledger::CardKind::Account, s, ctx, filter, account, false);
        int pages = 0;
        const double pagesMs = best(3, [&] {
            reps.newHeaderRow();
            report::Report rep(ledger::Tf_reps::loadLayout(form.layout));
            report::bindDataset(rep, form.dataset->objectName(), *form.dataset);
            reps.prepare(rep, form.layout, ledger::ReportTitle{QStringLiteral("Клиент"), 2025});
            for (const char* v : {"fl23", "f_javni", "firma"})
                rep.setVariable(QLatin1String(v), 0);
            for (const char* v : {"fir_ime", "konto", "konto_ime", "smetka"})
                rep.setVariable(QLatin1String(v), QString());
            pages = rep.prepare().pageCount();
        });
        std::printf("account card prepared as pages: %.0f ms (%d pages)\n", pagesMs, pages);
    }

    explain(c, cards.Qknkartan, bindAccountCard);
    explain(c, cards.Qknkartf, [&](data::Sql& sql) { period(sql).bind("firma", BigPartner); });
    return 0;
}
