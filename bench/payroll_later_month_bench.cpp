// Calculating a later payroll month and writing its XML calculation: 1,000
// employees with three periods each (two of effective work, one of
// compensation) go through NormalnaPlata2(0) (seniority, the "037"
// allowance period of those with seniority, the totals, gross to net), then
// the month's XML file is built and saved.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] payroll_later_month_bench [employees]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock payroll_later_month_bench ...
#include "bench_server.h"
#include "data/connection.h"
#include "data/sql.h"
#include "payroll/dm2_later.h"
#include "payroll/dm2_payroll.h"
#include "payroll/mpin_txt.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

namespace {

// Seeds a month whose periods already hold gross amounts and contributions but whose employee rows
// hold no totals, then times two steps of Dm2LaterPayroll. The first, NormalnaPlata2(0), fills in
// the employee rows and adds periods; the second builds the XML from the calculated month and
// saves it. The order matters, because the XML is meant to show the results of the calculation.
// Afterwards the tables are counted by SQL, and the run succeeds when every employee has a net
// above zero, however long it took.
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Each employee's three periods cover the month without a gap: days 1 to 14, 15 to 24 and 25 to
// 31, with 80, 56 and 32 hours, which add up to the 168 of the month. The employee's code is added
// to each gross. Employee 10 has 8,010 in the third period, of which 70 percent, 5,607, is
// brutopres, and 18.8 percent of that, 1,054.116, is pio.
void seed(data::Connection& c, int employees)
{
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, cl_edb, vid) values"
                          " (1, 1, 'Клиент', 'MK4030000000001', '110')"));
    c.exec(QStringLiteral("insert into aktivni (knig, client, godina) values (1, 1, 2025)"));
    c.exec(QStringLiteral("insert into users (knig, user_id, user_ime, f03) values (1, 'bench', 'Платар', 1)"));
    c.exec(QStringLiteral("insert into comp (comp_id, knig, client, godina, user_id, kcg) values "
                          "('benchws', 1, 1, 2025, 'bench', '1#1#2025')"));
    // The rates 18.8, 7.5, 1.2 and 0.5 must agree with the factors 0.188, 0.075, 0.012 and 0.005
    // in the period insert below, or the stored contributions would contradict the month's
    // parameters.
    c.exec(QStringLiteral("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, o_pnz, zdrv, o_zdrv, "
                          "nevrb, o_nevrb, zzdrv, o_zzdrv, pdan, granica1, pdd1, dosl) values "
                          "(2025, '03', '2025-03', 31, 168, 60000, 18.8, 50, 7.5, 50, 1.2, 50, 0.5, 50, 10, 100000, "
                          "18, 10000)"));
    // The percentages repeat in the seeded periods: 100 for '001' and 70 for '125'. The '037' kind
    // is listed here although no seeded period uses it, because the calculation makes such periods
    // itself.
    c.exec(QStringLiteral("insert into pln_tiprabcas (knig, stip, tiprcas, opis, vocas, procent, vostaz) values"
                          " (1,'1','001','Редовна работа',1,100,1), (1,'1','037','Минат труд',0,100,0),"
                          " (1,'2','125','Боледување',1,70,1)"));
    // Start dates run from 1990-01-01 to at most 8,999 days later, in 2014, so everybody began
    // well before the calculated month. godini adds 0 to 6 years: employee 7 gets 0 and employee 8
    // gets 1.
    c.exec(QStringLiteral("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, mbroj, datapoc,"
                          " godini) select 1, 1, '1#1', seq, concat('1#1#', seq), concat('Име', seq), 'Презиме',"
                          " lpad(seq, 13, '0'), date_add('1990-01-01', interval (seq * 37) mod 9000 day), seq mod 7"
                          " from seq_1_to_%1")
               .arg(employees));
    c.exec(QStringLiteral("insert into platan1 (knig, client, godina, mes, godmes, kcg, vrska, kn_cli, obvrska, cenabod)"
                          " values (1, 1, 2025, '03', '2025-03', '1#1#2025', '1#1#2025#03', '1#1', '101', 1)"));
    // These rows carry keys but no net, so a net found at the end must come from the calculation.
    // The vrska2 built here has to equal the one in the periods, which is how an employee's three
    // periods find his row.
    c.exec(QStringLiteral("insert into platan2 (knig, client, godina, vrska, sifra, csifra, vrska2) select 1, 1, 2025,"
                          " '1#1#2025#03', seq, concat('1#1#', seq), concat('1#1#2025#03#', seq) from seq_1_to_%1")
               .arg(employees));
    // Two effective-work periods and one compensation period each, with
    // their contributions as the period rules store them.
    c.exec(QStringLiteral(
        "insert into platan3 (knig, client, godina, vrska, vrska2, sifra, stip, tiprcas, sifdviz, vidstaz, den1, den2,"
        " denovi, casovi, bruto, brutopres, pio, fzo, vrab, pvrd) select 1, 1, 2025, '1#1#2025#03',"
        " concat('1#1#2025#03#', s.seq), s.seq, k.stip, k.tiprcas, '1', '0050', k.d1, k.d2, k.d2 - k.d1 + 1, k.cas,"
        " k.bruto + s.seq, (k.bruto + s.seq) * k.proc / 100, (k.bruto + s.seq) * k.proc * 0.188 / 100,"
        " (k.bruto + s.seq) * k.proc * 0.075 / 100, (k.bruto + s.seq) * k.proc * 0.012 / 100,"
        " (k.bruto + s.seq) * k.proc * 0.005 / 100 from seq_1_to_%1 s cross join"
        " (select '1' stip, '001' tiprcas, 1 d1, 14 d2, 80 cas, 20000 bruto, 100 proc union all"
        "  select '1', '001', 15, 24, 56, 14000, 100 union all select '2', '125', 25, 31, 32, 8000, 70) k")
               .arg(employees));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int employees = argc > 1 ? std::atoi(argv[1]) : 1000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_payroll_later_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    seed(c, employees);
    // Holds the XML file and removes it at the end of main; its size is read before that.
    QTemporaryDir out;

    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll dm{c, shell, clients};
    // Works on top of dm, which must therefore exist before it and outlive it.
    payroll::Dm2LaterPayroll later{c, shell, clients, dm};
    shell.openQcomp(QStringLiteral("benchws"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    clients.Qclients.open();
    clients.Qclients.locate(QStringLiteral("client"), 1);
    for (data::Query* q : {&dm.Qpl_rab, &dm.Qpl_edin, &dm.Qpl_god})
        q->open();
    // The year list has to stand on the year of the seeded header before the later payroll's own
    // queries are opened.
    dm.Qpl_god.locate(QStringLiteral("godina"), 2025);
    // The activation steps may have opened some of these, hence the test before opening.
    for (data::Query* q : {&later.Qplatan1, &later.Qpln_mpar, &later.Qplatan2, &later.Qplatan3ef})
        if (!q->isActive())
            q->open();

    QElapsedTimer t;
    t.start();
    // Runs over all employees of the month in one call. The timer covers this call alone, as the
    // queries are already open.
    later.NormalnaPlata2(0);
    const double calcMs = ms(t);
    t.restart();
    // The file as Kreiraj_XML builds and saves it (without the desktop's
    // folder window).
    const QString path = out.filePath(QStringLiteral("mpin.xml"));
    // Builds the text and writes it in one expression, so the XML time includes both the reading
    // of the month and the disk.
    payroll::saveReturnFile(path, later.mpinXml());
    const double xmlMs = ms(t);
    // The seed stores only '001' and '125' periods, so each '037' row counted here was added
    // during the run. The number is printed but not checked.
    const qint64 allowances = c.scalar(QStringLiteral("select count(*) from platan3 where tiprcas='037'")).toLongLong();
    const qint64 netted = c.scalar(QStringLiteral("select count(*) from platan2 where neto > 0")).toLongLong();
    // The size is taken from the saved file, not from the text in memory, so a file that was not
    // written would show as 0 bytes.
    std::printf("%d employees x 3 periods: NormalnaPlata2(0) %.0f ms, XML %.0f ms (%lld bytes), together %.0f ms;"
                " \"037\" periods %lld, rows with a net %lld\n",
                employees, calcMs, xmlMs, qint64(QFileInfo(path).size()), calcMs + xmlMs, allowances, netted);
    return netted == employees ? 0 : 1;
}
