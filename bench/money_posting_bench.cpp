// Posting 50 bank statements with 10,000 lines in all into one voucher
// (preview, balance check per statement, the posting service's transaction),
// against inserting the same journal lines with plain 500-row INSERTs, the
// figure bench/ledger_posting_bench gives for plain inserts. The best of 5
// runs of each; every run starts from an empty journal.
// Usage: KOVRA_BENCH_PORT=<loopback port> money_posting_bench
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock money_posting_bench
#include "bench_server.h"
#include "data/sql.h"
#include "money/statement_posting.h"

#include <QCoreApplication>

#include <cstdio>

using namespace kovra;
using core::Currency;

namespace {

constexpr int Statements = 50;
constexpr int LinesPerStatement = 200;
// The seeded ak2 row, the statement heads and their lines all carry this account and have to agree
// on it.
const QString kAccount = QStringLiteral("300000000012345");

// grupak must equal the group of the seeded konta rows, and knig, client and godina the seeded
// aktivni row.
data::Session session()
{
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.grupaf = 1;
    s.grupak = QStringLiteral("1");
    s.userId = QStringLiteral("op");
    s.rights.set(QStringLiteral("f01"), true);
    return s;
}

// Supplies the reference rows for the posting: the accounts 1010, 1200 and 2200, and the journal
// group '10', which the ak2 row names again and the voucher number 10-0001 starts with.
void seed(data::Connection& c)
{
    c.exec(QStringLiteral("insert into knig (knig) values (1)"));
    c.exec(QStringLiteral("insert into aktivni (knig, client, godina) values (1, 1, 2025)"));
    c.exec(QStringLiteral("insert into gkniga3 (knig, podgrupa_kn, grupa_kn) values (1, '10', 1)"));
    c.exec(QStringLiteral("insert into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime) values "
                          "(1, '1', '1#1', '1010', '1#1#1010', 'Жиро сметка'), (1, '1', '1#1', '1200', '1#1#1200', 'Купувачи'),"
                          " (1, '1', '1#1', '2200', '1#1#2200', 'Добавувачи')"));
    c.exec("insert into ak2 (knig, vidkn, id, red, zadolz, konto, grnal) values (1,'IZV','+',1,?,'1010','10')",
           {kAccount});
}

// Builds the input in memory, outside the timing. A line's debit is added to the head's credit and
// a credit to its debit, so head and lines mirror each other and the balance check per statement
// finds them equal.
money::StatementSet statements()
{
    money::StatementSet set;
    for (int s = 1; s <= Statements; ++s) {
        // The modulus keeps the dates in March 2025: statement 27 gets the 28th and statement 28
        // the 1st again.
        money::StatementHead h{kAccount, QDate(2025, 3, 1).addDays(s % 28), s, {}, {}, {}};
        for (int i = 1; i <= LinesPerStatement; ++i) {
            money::StatementEntry e;
            e.smetka = kAccount;
            e.izvod = s;
            e.red = i;
            e.data = h.data;
            e.firma = 1 + (s * LinesPerStatement + i) % 5000;
            const Currency amount = Currency::fromUnits(100 + i * 7 % 5000);
            if (i % 3 == 0) {
                e.konto = QStringLiteral("2200");
                e.dolguva = amount;
                h.pobaruva += amount;
            } else {
                e.konto = QStringLiteral("1200");
                e.pobaruva = amount;
                h.dolguva += amount;
            }
            e.cel_doznaka = QStringLiteral("плаќање по фактура %1").arg(i);
            set.lines.push_back(e);
        }
        // The head is stored after the inner loop because its totals are complete only then.
        set.heads.push_back(h);
    }
    return set;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_bench_statement_posting"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    seed(c);
    const money::StatementSet set = statements();
    money::PostingChoices choices;
    choices.od = QDate(2025, 1, 1);
    choices.doo = QDate(2025, 12, 31);
    choices.cel = true;
    money::StatementPosting posting(c, session());

    int lines = 0;
    const double postMs = bench::best(5, [&] {
        // The deletes are inside the timed block, so clearing the previous run counts in the
        // posting time. The plain side clears gkniga in its timing too.
        c.exec(QStringLiteral("delete from gkniga"));
        c.exec(QStringLiteral("delete from gkniga2"));
        lines = posting.post(QStringLiteral("10-0001"), set, choices).lines;
    });

    // Taken once outside the timing, so the plain inserts write the same journal lines without
    // paying for their preparation.
    const ledger::Preview preview = posting.preview(set, choices);
    const QString kcg = session().kcg();
    const QString kcgpn = kcg + QStringLiteral("#10#10-0001");
    const double plainMs = bench::best(5, [&] {
        c.exec(QStringLiteral("delete from gkniga"));
        // Five columns are constants in the row text and the other eleven are placeholders; the
        // value list below must follow this column order.
        static const char* const head = "INSERT INTO gkniga (knig, client, godina, podgrupa_kn, nalog, kcg, kcgpn, red,"
                                        " konto, firma, data, opis, zabeleska, dolguva, pobaruva, dokbroj1) VALUES ";
        bench::BatchInsert insert(c, head);
        // Starts again in each run, so lines are numbered 10, 20, 30 and so on every time.
        int red = 0;
        for (const auto& l : preview)
            insert.add(data::Sql("(1,1,2025,'10','10-0001',?,?,?,?,?,?,?,?,?,?,?)",
                                 {kcg, kcgpn, ++red * 10, l.konto, l.firma, l.data, l.opis, l.zabeleska,
                                  QVariant::fromValue(l.dolguva), QVariant::fromValue(l.pobaruva), l.dokbroj1}));
        insert.finish();
    });
    std::printf("%d statements, %d journal lines into one voucher: posting best of 5 %.0f ms; "
                "plain 500-row INSERTs of the same lines %.0f ms; ratio %.1f\n",
                Statements, lines, postMs, plainMs, postMs / plainMs);
    // Expects 50 * 201 = 10,050 lines: the 200 of each statement and one more per statement. Any
    // other count from the last posting run makes the program return 1.
    return lines == Statements * (LinesPerStatement + 1) ? 0 : 1;
}
