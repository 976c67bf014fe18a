// The journal's balances (gkniga_saldo) against the lines they sum: a random
// journal posted, posted again, cut and deleted from one and from eight
// connections, the reports that read the balances against the same reports
// read from the lines, and the check and rebuild of the balances.
#include "data/schema.h"
#include "data/transaction.h"
#include "data/triggerswitch.h"
#include "ledger/journal/balances.h"
#include "ledger/journal/journallines.h"
#include "ledger/ledger3_fixture.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"

#include <QMap>

#include <functional>
#include <random>
#include <thread>

namespace kovra::test {
namespace {

using core::Currency;
using ledger::PostingService;
using ledger::Preview;
using ledger::PreviewLine;

// The client-year these tests write under. deleteVoucher() appends the voucher to it, so "10-0001"
// becomes "1001#7#2024#10#10-0001". The raw SQL below repeats the value as a literal, so the two
// must change together.
const QString Kcg = QStringLiteral("1001#7#2024");
// Six accounts for many random lines, so documents meet in the same balance keys instead of each
// having keys of its own.
const QStringList Accounts{"1000", "1200", "1300", "2200", "4190", "6600"};
// "00-0001" is the voucher that linesGrouped() marks with 1 in the last part of its key, to match
// otvoranje in the balances. It stands last, so an index of i % 3 leaves it out and i % 4 takes it
// in.
const QStringList Vouchers{"10-0001", "10-0002", "20-0001", "00-0001"};

// The key of a balance as text, and its four sums.
using Sums = QMap<QString, QString>;

// The four sums and the number of lines.
QString sumsText(data::ResultSet& rs, int from)
{
    QStringList v;
    for (int i = from; i < from + 4; ++i)
        v << rs.amount(i).toString(4);
    // The count is compared along with the sums, so a key whose amounts are right still differs
    // when a line of zeros was counted twice or not at all.
    v << rs.text(from + 4);
    return v.join(u' ');
}

// The lines summed and counted per balance key, and the balances summed
// over their slots, leaving out keys of no line whose sums are all zero.
Sums linesGrouped(data::Connection& c)
{
    Sums out;
    // A line of account 1200 in EUR, dated 2024-05-02 with mes 5, gets the key
    // "1001#7#2024|1200|EUR|202405|5|0". A line without a date takes 0 as its month, because
    // concat_ws leaves out null arguments and the parts after it would move up one place.
    auto rs = c.query(QStringLiteral(
        "select concat_ws('|', kcg, upper(konto), upper(svaluta), coalesce(extract(year_month from data), 0), mes,"
        " nalog = '00-0001') as k, sum(dolguva), sum(pobaruva), sum(doleur), sum(pobeur), count(*) from gkniga"
        " group by k"));
    while (rs.next())
        out.insert(rs.text(0), sumsText(rs, 1));
    return out;
}

Sums balancesGrouped(data::Connection& c)
{
    Sums out;
    // The key has its parts in the same order as in linesGrouped(), so the two maps compare
    // directly. A row with no lines and zero sums is dropped, since the lines give no such key. A
    // row with no lines but an amount left over is kept and makes the comparison fail.
    auto rs = c.query(QStringLiteral(
        "select concat_ws('|', kcg, upper(konto), upper(svaluta), ym, mes, otvoranje) as k, sum(dolguva),"
        " sum(pobaruva), sum(doleur), sum(pobeur), sum(stavki) from gkniga_saldo group by k"
        " having sum(stavki) <> 0 or sum(dolguva) <> 0 or sum(pobaruva) <> 0 or sum(doleur) <> 0 or sum(pobeur) <> 0"));
    while (rs.next())
        out.insert(rs.text(0), sumsText(rs, 1));
    return out;
}

class BalancesTest : public PostingTestBase {
protected:
    void SetUp() override
    {
        PostingTestBase::SetUp();
        // Vouchers holds 00-0001, whose subgroup 00 is added here on top of what the base fixture
        // sets up.
        scenario.voucherSubgroup(0, "00", "Почетна");
    }

    // A balanced document of two to four lines in random accounts, dated in
    // a random month, some in currency.
    Preview document(std::mt19937& rnd, const QString& key)
    {
        const int n = 2 + int(rnd() % 3);
        // Days stop at 28, so the date is valid in every month.
        const QDate date(Godina, 1 + int(rnd() % 12), 1 + int(rnd() % 28));
        Preview p;
        Currency total;
        for (int i = 0; i < n; ++i) {
            PreviewLine l;
            l.konto = Accounts[int(rnd() % Accounts.size())];
            l.firma = rnd() % 2 ? 55 : 0;
            l.data = date;
            // The tests find a document by dokbroj1: posting again under the same key replaces its
            // lines, and removeDocument() is given this key.
            l.dokbroj1 = key;
            l.opis = key;
            // The lines before the last are debits and the last credits their total: with n = 3,
            // debits of 500 and 700 are closed by a credit of 1200.
            if (i + 1 < n) {
                l.dolguva = Currency::fromUnits(qint64(1 + rnd() % 100000));
                total += l.dolguva;
            } else {
                l.pobaruva = total;
            }
            // Currency is drawn per line, so one document can touch keys in different currencies.
            // Dividing by 61 gives amounts with decimals, 100 becoming about 1.6393, and the side
            // that is zero stays zero.
            if (rnd() % 4 == 0) {
                l.svaluta = rnd() % 2 ? QStringLiteral("EUR") : QStringLiteral("USD");
                l.doleur = Currency::fromRaw(l.dolguva.raw() / 61);
                l.pobeur = Currency::fromRaw(l.pobaruva.raw() / 61);
            }
            p.push_back(l);
        }
        return p;
    }

    void expectBalancesEqualLines(const std::string& step)
    {
        // Whole maps are compared, over all client-years, so a key missing on either side fails
        // just as a wrong sum or count does.
        EXPECT_EQ(balancesGrouped(conn()), linesGrouped(conn())) << "after " << step;
    }

    // Deletes voucher `nalog` with all its lines, as the journal does.
    void deleteVoucher(data::Connection& c, const QString& nalog)
    {
        ledger::JournalLines journal(c, writer());
        // The callback ignores its connection argument because journal is already bound to the
        // same connection, c.
        data::runTransaction(c, [&](data::Connection&) { journal.removeVoucher(Kcg + QStringLiteral("#") +
                                                                             nalog.section(u'-', 0, 0) +
                                                                             QStringLiteral("#") + nalog); });
    }

    data::Session reportSession() const
    {
        data::Session s = writer();
        s.client = Client;
        s.godina = Godina;
        s.grupak = QStringLiteral("1");
        s.grupaf = 1;
        return s;
    }
};

TEST_F(BalancesTest, EveryWriteOfARandomJournalKeepsTheBalancesEqualToTheLines)
{
    std::mt19937 rnd(20261215);
    PostingService service(conn(), scope());
    QStringList posted;
    for (int step = 0; step < 60; ++step) {
        // Values 0 to 4 post, 5 and 6 post again, 7 removes a document, 8 updates lines, 9 deletes
        // a voucher and 10 fails a posting. While posted is empty, anything but 10 becomes a
        // posting, so the branches that pick from the list never divide by a size of zero.
        const int op = int(rnd() % 11);
        std::string what;
        if (op == 10) {
            // Written and then failed: nothing of it stays, and the next
            // writes on the connection keep the balances through the
            // triggers again.
            service.setStageHook([](PostingService::Stage st) {
                // The hook throws once the lines are written, so the rollback has rows to undo,
                // which a posting refused before its first write would not give it.
                if (st == PostingService::Stage::LinesWritten)
                    throw core::KovraError(QStringLiteral("прекин"));
            });
            EXPECT_THROW(service.postIntoVoucher(Vouchers[int(rnd() % Vouchers.size())],
                                                 document(rnd, QStringLiteral("failed#%1").arg(step))),
                         core::KovraError);
            // With the hook left in place, the postings of later steps would throw too.
            service.setStageHook({});
            // mes % 12 + 1 goes to the next month and from 12 back to 1, so each updated line
            // leaves one balance key for another and both must change.
            exec(QStringLiteral("update gkniga set pobaruva = pobaruva + 3, mes = mes % 12 + 1 order by idgkniga limit 2"));
            what = "a posting that failed";
        } else if (op < 5 || posted.isEmpty()) {
            const QString key = QStringLiteral("doc#%1").arg(step);
            service.postIntoVoucher(Vouchers[int(rnd() % Vouchers.size())], document(rnd, key));
            posted << key;
            what = "a posting";
        } else if (op < 7) {
            // Posted again: the document's earlier lines are replaced.
            const QString key = posted[int(rnd() % posted.size())];
            // Deleting a voucher takes its documents' lines but leaves their keys in posted. Such
            // a key finds no nalog here and nothing is posted, while the comparison at the end of
            // the step still runs.
            const QString nalog = conn().scalar(data::Sql("select nalog from gkniga where dokbroj1 = ? limit 1", {key})).toString();
            if (!nalog.isEmpty())
                service.postIntoVoucher(nalog, document(rnd, key));
            what = "a posting again";
        } else if (op < 8) {
            // takeAt() also drops the key from the list, so a removed document is not picked for
            // posting again.
            service.removeDocument(posted.takeAt(int(rnd() % posted.size())));
            what = "a document removed";
        } else if (op < 9) {
            // A line moved to another account, month and amount, and one
            // whose description alone changes.
            exec(QStringLiteral("update gkniga set konto = '4190', data = data + interval 40 day, dolguva = dolguva + 7"
                                " where dolguva <> 0 order by idgkniga limit 1"));
            // opis and red are in neither the balance key nor the sums, so this update must leave
            // the balances as they were.
            exec(QStringLiteral("update gkniga set opis = 'описот', red = red + 1 order by idgkniga desc limit 1"));
            what = "lines updated";
        } else {
            // The voucher is picked without asking whether it has lines, so deleting an empty one
            // can be among the steps.
            deleteVoucher(conn(), Vouchers[int(rnd() % Vouchers.size())]);
            what = "a voucher deleted";
        }
        expectBalancesEqualLines(what + " at step " + std::to_string(step));
        // A wrong balance would go on failing the comparisons after it; stopping here leaves the
        // step that caused it as the one reported.
        if (HasFailure())
            return;
    }
    // Two empty tables would also be equal, so some lines must be left at the end for the
    // comparison to mean anything.
    EXPECT_GT(count(QStringLiteral("select count(*) from gkniga")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga where dokbroj1 like 'failed#%'")), 0);
    // checkBalances() must come to the same verdict as this test's own two queries.
    EXPECT_TRUE(ledger::checkBalances(conn(), Kcg).empty());
}

// The triggers are off only around a bulk writer's own statements: after a
// statement that failed, and after a transaction that was rolled back under
// the switch, the connection's next line is summed by its trigger again.
TEST_F(BalancesTest, TheTriggersAreOnAgainAfterEveryWayOutOfABulkWrite)
{
    const auto switchedOff = [&] {
        // The switch is a user variable of the database session, so it has to be read on the
        // connection that set it. Any value but null counts as off.
        return conn().scalar(QStringLiteral("select @gkniga_saldo_off is not null")).toInt() == 1;
    };
    const auto lineWritten = [&] {
        // The line goes in by plain SQL, past the journal's writers, so it is left to the insert
        // trigger to bring its 11 into the balances.
        exec(QStringLiteral("insert into gkniga (kcg, konto, data, mes, dolguva) values ('1001#7#2024', '1000',"
                            " '2024-05-02', 5, 11)"));
    };
    struct Case {
        const char* name;
        std::function<void()> failure;   // under the switch, inside a transaction
    };
    // The first failure repeats an idgkniga within one insert. The second ends the transaction on
    // the connection and then throws 1213 with state 40001, MySQL's codes for a deadlock, so the
    // switch is undone when the transaction is already gone.
    const Case cases[] = {
        {"a statement that failed", [&] {
             exec(QStringLiteral("insert into gkniga (idgkniga, kcg, konto, mes, dolguva) values"
                                 " (900001, '1001#7#2024', '1000', 5, 7), (900001, '1001#7#2024', '1200', 5, 7)"));
         }},
        {"a transaction rolled back as after a deadlock",
         [&] {
             conn().abortTransaction(QStringLiteral("deadlock"), true);
             throw data::DbError(1213, QStringLiteral("40001"), QStringLiteral("deadlock"));
         }},
    };
    data::RetryRule once;
    // One attempt, so the deadlock error comes out to EXPECT_ANY_THROW instead of the callback
    // being run again.
    once.attempts = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ANY_THROW(data::runTransaction(
            conn(),
            [&](data::Connection& t) {
                // The switch is tied to this object's scope: the exception from c.failure()
                // destroys it on the way out of the callback, before runTransaction() can handle
                // the error.
                const data::TriggersOff off(t, ledger::BalanceTriggersOff);
                // Shows that the triggers really were off inside the callback; without this, the
                // check after the transaction could pass with nothing ever switched.
                EXPECT_TRUE(switchedOff());
                c.failure();
            },
            once));
        EXPECT_FALSE(switchedOff());
        // Were the triggers still off, this 11 would be in gkniga and missing from gkniga_saldo.
        lineWritten();
        expectBalancesEqualLines(c.name);
    }
    // Lines deleted under the switch by the journal's own writers keep the
    // balances, and the switch is off afterwards.
    PostingService service(conn(), scope());
    std::mt19937 rnd(5);
    service.postIntoVoucher(Vouchers[0], document(rnd, QStringLiteral("d")));
    // The second posting under the same key replaces the first one's lines, so the posting both
    // deletes and inserts.
    service.postIntoVoucher(Vouchers[0], document(rnd, QStringLiteral("d")));
    EXPECT_FALSE(switchedOff());
    deleteVoucher(conn(), Vouchers[0]);
    EXPECT_FALSE(switchedOff());
    lineWritten();
    expectBalancesEqualLines("the voucher deleted");
    // One line from each of the two failure cases and one from just above. The document went with
    // its voucher, and the failed insert left nothing.
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga")), 3);
}

TEST_F(BalancesTest, EightConnectionsPostingIntoTheSameAccountsAtOnce)
{
    constexpr int Workers = 8;
    constexpr int PerWorker = 15;
    std::vector<std::unique_ptr<data::Connection>> conns;
    for (int i = 0; i < Workers; ++i)
        conns.push_back(newConnection());
    // One slot per worker, so the threads write without a lock and the main thread reads after the
    // joins. The error is kept as text because an exception leaving a thread function would end
    // the process.
    std::vector<QString> errors(Workers);
    std::vector<std::thread> threads;
    for (int w = 0; w < Workers; ++w)
        threads.emplace_back([&, w] {
            std::mt19937 rnd(1000 + w);
            PostingService service(*conns[size_t(w)], scope());
            try {
                for (int i = 0; i < PerWorker; ++i) {
                    const QString key = QStringLiteral("w%1#%2").arg(w).arg(i);
                    // The workers go through the first three vouchers in the same order, so they
                    // keep meeting in the same vouchers and accounts.
                    service.postIntoVoucher(Vouchers[i % 3], document(rnd, key));
                    if (i % 5 == 4)
                        service.postIntoVoucher(Vouchers[i % 3], document(rnd, key));
                    // i = 6 and 13 remove documents 5 and 12. The ones posted twice are 4, 9 and
                    // 14, so no removed document is among them.
                    if (i % 7 == 6)
                        service.removeDocument(QStringLiteral("w%1#%2").arg(w).arg(i - 1));
                }
            } catch (const std::exception& e) {
                errors[size_t(w)] = QString::fromUtf8(e.what());
            }
        });
    for (auto& t : threads)
        t.join();
    for (int w = 0; w < Workers; ++w)
        EXPECT_TRUE(errors[size_t(w)].isEmpty()) << "workstation " << w << ": " << errors[size_t(w)].toStdString();
    // Of its 15 documents each worker has removed two, and those posted twice still have one key
    // each: 13 are left, and 8 x 13 = 104.
    EXPECT_EQ(count(QStringLiteral("select count(distinct dokbroj1) from gkniga")), Workers * (PerWorker - 2));
    expectBalancesEqualLines("eight workstations");
}

TEST_F(BalancesTest, ReportsReadFromTheBalancesEqualThoseReadFromTheLines)
{
    std::mt19937 rnd(7);
    PostingService service(conn(), scope());
    for (int i = 0; i < 40; ++i)
        service.postIntoVoucher(Vouchers[int(rnd() % Vouchers.size())], document(rnd, QStringLiteral("d%1").arg(i)));
    // An account whose lines are all gone has no row; one whose lines sum to
    // nothing has its row of zeros.
    scenario.chart("1", {{"0500", "Празна"}, {"0600", "Нула"}});
    {
        Preview gone = document(rnd, QStringLiteral("gone"));
        // This is the one line ever posted to 0500, so the removal leaves the account with none,
        // and a row of zeros left in the balances must not bring it into the reports.
        gone[0].konto = QStringLiteral("0500");
        service.postIntoVoucher(Vouchers[0], gone);
        service.removeDocument(QStringLiteral("gone"));
        Preview zero = document(rnd, QStringLiteral("zero"));
        for (PreviewLine& l : zero)
            l.dolguva = l.pobaruva = l.doleur = l.pobeur = Currency();
        zero[0].konto = QStringLiteral("0600");
        service.postIntoVoucher(Vouchers[1], zero);
    }
    // A line of another client-year in the same accounts stays out.
    exec(QStringLiteral("insert into gkniga (kcg, konto, data, mes, dolguva) values ('1001#7#2023', '1000',"
                        " '2024-03-01', 3, 999)"));

    ledger::Dm1Reports reports(conn());
    ledger::Tf_reps reps;
    const data::Session s = reportSession();
    // The report is flattened to text, so its result outlives the reopening of the same query for
    // the second run: first eight values of the class summary, then a row per account.
    auto trial = [&](ledger::TrialBalanceKind kind, const ledger::ReportContext& ctx, const ledger::ReportFilter& f) {
        data::Query& q = reports.openTrialBalance(kind, s, ctx, f);
        const ledger::ClassSummary summary = ledger::fillTrialBalance(q, kind, reps.Mpregled2, 0);
        QStringList out;
        for (int i = 1; i <= 8; ++i)
            out << QString::number(summary.izn[size_t(i)]);
        for (reps.Mpregled2.first(); !reps.Mpregled2.eof(); reps.Mpregled2.next()) {
            QStringList r{reps.Mpregled2.fieldByName("konto")->asString()};
            for (const char* f : {"dol1", "pob1", "dol2", "pob2", "dol3", "pob3"})
                r << reps.Mpregled2.fieldByName(QLatin1String(f))->asCurrency().toString(4);
            out << r.join(u'|');
        }
        return out;
    };
    auto synthetic = [&](const ledger::ReportContext& ctx, const ledger::ReportFilter& f) {
        reports.openSynthetic(s, ctx, f);
        QStringList out;
        // The rows of both datasets go into one list, Qknsin's first, and their order counts in
        // the comparison.
        for (data::Dataset* ds : std::initializer_list<data::Dataset*>{&reports.Qknsin, &reports.QDEVknsin})
            for (ds->first(); !ds->eof(); ds->next()) {
                QStringList r{ds->fieldByName("sint")->asString(), ds->fieldByName("svaluta")->asString()};
                for (const char* f : {"dolguva", "pobaruva", "saldo", "doleur", "pobeur", "saldo2"})
                    r << ds->fieldByName(QLatin1String(f))->asCurrency().toString(4);
                out << r.join(u'|');
            }
        return out;
    };

    // Takes a class and a period but no filter, so the account range and VAT months of a case have
    // no effect on this report.
    auto levels = [&](QChar klasa, const QDate& from, const QDate& to) {
        reports.openClassLevels(s, klasa, from, to);
        QStringList out;
        for (reports.Qprihtros.first(); !reports.Qprihtros.eof(); reports.Qprihtros.next()) {
            QStringList r{reports.Qprihtros.fieldByName("skonto")->asString()};
            for (const char* f : {"dolguva", "pobaruva", "saldo"})
                r << reports.Qprihtros.fieldByName(QLatin1String(f))->asCurrency().toString(4);
            out << r.join(u'|');
        }
        return out;
    };

    struct Case {
        const char* name;
        QDate from, to;
        QString k1, k2;
        int mes1, mes2;
        bool balances;   // whether the balances answer it
    };
    // The posting takes the VAT month from the voucher's date (the day the
    // test runs); the lines' dates are spread over the year.
    const int vat = conn().scalar(QStringLiteral("select max(mes) from gkniga where kcg='1001#7#2024'")).toInt();
    // The balances are kept by month, so they can answer periods that start on a first and end on
    // a last day, such as 1 to 29 February 2024. From 10 March to 20 June the outer months are
    // cut, and the days are known from the lines alone. The range "0" to "99999999" takes in the
    // accounts used here.
    const Case cases[] = {
        {"the whole year", QDate(2024, 1, 1), QDate(2024, 12, 31), "0", "99999999", 1, 12, true},
        {"March to May", QDate(2024, 3, 1), QDate(2024, 5, 31), "0", "99999999", 1, 12, true},
        {"the vouchers' VAT month, an account range", QDate(2024, 1, 1), QDate(2024, 12, 31), "1200", "2200", vat, vat,
         true},
        {"one month", QDate(2024, 2, 1), QDate(2024, 2, 29), "0", "99999999", 1, 12, true},
        {"a period inside months", QDate(2024, 3, 10), QDate(2024, 6, 20), "0", "99999999", 1, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ledger::ReportContext ctx{Godina, c.from, c.to, Kcg};
        ledger::ReportFilter f;
        f.odkonto = c.k1;
        f.dokonto = c.k2;
        f.mes1 = c.mes1;
        f.mes2 = c.mes2;
        EXPECT_EQ(ledger::balancesServe(ctx, f), c.balances);
        for (auto kind : {ledger::TrialBalanceKind::Accounts, ledger::TrialBalanceKind::Synthetic}) {
            // The flag permits the balances but does not force them: it is set in the last case
            // too, and there the lines are read all the same.
            reports.readBalances = true;
            const QStringList fromBalances = trial(kind, ctx, f);
            // Equal figures would not tell which table was read, so the SQL text is looked at. The
            // two queries are tested together, whichever of them this kind opened.
            EXPECT_EQ(reports.Qknbb.sql().join(u' ').contains(QLatin1String("gkniga_saldo")) ||
                          reports.Qknbbs.sql().join(u' ').contains(QLatin1String("gkniga_saldo")),
                      c.balances);
            reports.readBalances = false;
            EXPECT_EQ(fromBalances, trial(kind, ctx, f));
            // Eight entries belong to the class summary, so more than eight means at least one
            // account row; two empty reports would be equal as well.
            EXPECT_GT(fromBalances.size(), 8);
        }
        reports.readBalances = true;
        const QStringList fromBalances = synthetic(ctx, f);
        reports.readBalances = false;
        EXPECT_EQ(fromBalances, synthetic(ctx, f));
        EXPECT_FALSE(fromBalances.isEmpty());
        // Every account level of a class, the empty account's too.
        for (const QChar klasa : {u'0', u'1'}) {
            reports.readBalances = true;
            const QStringList levelsFromBalances = levels(klasa, c.from, c.to);
            EXPECT_EQ(reports.Qprihtros.sql().join(u' ').contains(QLatin1String("gkniga_saldo")), c.balances);
            reports.readBalances = false;
            EXPECT_EQ(levelsFromBalances, levels(klasa, c.from, c.to));
            // In class 0 this test uses 0500, left without lines, and 0600, whose zero line has
            // one random date, so a short period may find nothing there. Class 1 must have rows.
            if (klasa == u'1') {
                EXPECT_FALSE(levelsFromBalances.isEmpty());
            }
        }
    }
    // A unit asked for reads the lines.
    ledger::ReportFilter unit;
    unit.edin = QStringLiteral("01");
    // The dates are those of the whole-year case, which the balances do answer, so here it is edin
    // that turns them down.
    EXPECT_FALSE(ledger::balancesServe({Godina, QDate(2024, 1, 1), QDate(2024, 12, 31), Kcg}, unit));
}

TEST_F(BalancesTest, TheCheckReportsADifferenceAndTheRebuildClearsIt)
{
    std::mt19937 rnd(3);
    PostingService service(conn(), scope());
    for (int i = 0; i < 10; ++i)
        service.postIntoVoucher(Vouchers[i % 2], document(rnd, QStringLiteral("d%1").arg(i)));
    exec(QStringLiteral("insert into gkniga (kcg, konto, data, mes, dolguva) values ('1001#7#2023', '1000',"
                        " '2023-03-01', 3, 999)"));
    // The differences counted below must come from the damage done next, so there must be none
    // before it.
    ASSERT_TRUE(ledger::checkBalances(conn()).empty());

    // A balance changed by hand, and a key the balances lost.
    exec(QStringLiteral("update gkniga_saldo set pobeur = pobeur + 0.5 where kcg = '1001#7#2024'"
                        " order by konto, svaluta, ym limit 1"));
    exec(QStringLiteral("delete from gkniga_saldo where kcg = '1001#7#2023'"));
    const auto diffs = ledger::checkBalances(conn());
    // An assertion, because the entries are indexed below. They are expected in key order, 2023
    // before 2024.
    ASSERT_EQ(diffs.size(), 2u);
    EXPECT_EQ(diffs[0].kcg, QStringLiteral("1001#7#2023"));
    EXPECT_EQ(diffs[0].konto, QStringLiteral("1000"));
    EXPECT_EQ(diffs[0].ym, 202303);
    // Index 0 is dolguva and index 3 is pobeur. The deleted row counts as zero, so 999 in the
    // lines stands against 0 in the balances.
    EXPECT_EQ(diffs[0].lines[0], Currency::fromUnits(999));
    EXPECT_EQ(diffs[0].balances[0], Currency());
    EXPECT_EQ(diffs[1].kcg, Kcg);
    // The random amounts are not known here, so the difference is checked instead: the balances
    // are ahead by the 0.5 added by hand.
    EXPECT_EQ(diffs[1].balances[3] - diffs[1].lines[3], Currency::fromString(QStringLiteral("0.5")));
    EXPECT_EQ(ledger::checkBalances(conn(), Kcg).size(), 1u);

    // One client-year summed afresh clears its own difference only.
    EXPECT_EQ(ledger::rebuildBalances(conn(), Kcg), 1);
    EXPECT_TRUE(ledger::checkBalances(conn(), Kcg).empty());
    EXPECT_EQ(ledger::checkBalances(conn()).size(), 1u);
    // The result counts the client-years summed, not the differences: 2023 alone was still wrong,
    // yet both are rebuilt.
    EXPECT_EQ(ledger::rebuildBalances(conn()), 2);
    EXPECT_TRUE(ledger::checkBalances(conn()).empty());
    EXPECT_EQ(balancesGrouped(conn()), linesGrouped(conn()));
    // The rebuilt rows go on being kept by the lines' writes.
    service.postIntoVoucher(Vouchers[0], document(rnd, QStringLiteral("after")));
    EXPECT_TRUE(ledger::checkBalances(conn()).empty());
}

TEST_F(BalancesTest, TheUpgradeMakesTheBalancesOfAnOlderJournal)
{
    std::mt19937 rnd(11);
    PostingService service(conn(), scope());
    // i % 4 also posts into 00-0001, so the upgrade has to get the opening flag right as well.
    for (int i = 0; i < 8; ++i)
        service.postIntoVoucher(Vouchers[i % 4], document(rnd, QStringLiteral("d%1").arg(i)));
    // Taken before the table is dropped: the upgrade must arrive at these same sums from the lines
    // already in the journal.
    const Sums lines = linesGrouped(conn());
    // An installation from before the balances: no table, no triggers.
    for (const char* t : {"gkniga_saldo_insert", "gkniga_saldo_update", "gkniga_saldo_delete"})
        exec(QStringLiteral("drop trigger %1").arg(QLatin1String(t)));
    exec(QStringLiteral("drop table gkniga_saldo"));
    const QStringList files{QStringLiteral("upgrade/0002_journal_balances.sql"),
                            QStringLiteral("upgrade/0006_journal_balance_batches.sql")};
    // With their rows gone from schema_version, the runner takes these two files as not yet
    // applied.
    conn().exec(data::Sql("delete from schema_version where file in (:f)").bindList("f", {files[0], files[1]}));
    // apply() returns the files it ran, so this also fails if another file was still pending or
    // the order was different.
    EXPECT_EQ(data::SchemaRunner(conn()).apply(), files);
    EXPECT_EQ(balancesGrouped(conn()), lines);
    // The triggers are back: a posting keeps the balances, and so does a
    // line written outside the journal's writers.
    service.postIntoVoucher(Vouchers[0], document(rnd, QStringLiteral("after")));
    exec(QStringLiteral("update gkniga set dolguva = dolguva + 1 order by idgkniga limit 1"));
    EXPECT_EQ(balancesGrouped(conn()), linesGrouped(conn()));
}

} // namespace
} // namespace kovra::test
