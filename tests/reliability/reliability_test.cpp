// Eight workstations at once, each a process with its own connection
// (reliability_worker), running a scenario against the same client; the
// test then checks what each of them reported and what the tables hold.

#include "support/testdb.h"
#include "workstation.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QProcess>

#include <memory>
#include <set>
#include <vector>

using namespace kovra;
using namespace kovra::test;

namespace {

constexpr int kWorkers = 8;

struct Outcome {
    QStringList values;                  // "ok" lines of every worker
    QStringList errors;                  // "error" lines, abnormal ends and exit codes
    QMap<QString, QStringList> of;       // the "ok" lines by scenario
    std::vector<QStringList> lines;      // each worker's "ok" and "error" lines in order
};

// A workstation: its scenario and its worker's options.
struct Station {
    QString scenario;
    QStringList options = {};
};

// The first refusal's message of the write guard for a locked year, and
// for a view-only operator: every refused write says it.
const QString kYearLocked = QStringLiteral("Годината е заклучена !");

class ReliabilityTest : public ::testing::Test {
protected:
    void SetUp() override { wipeTables(); }

    // Makes the rows the workers share and those of the scenario, starts the
    // workers, lets them go together once all are connected, and collects
    // their lines.
    static Outcome run(const char* scenario, int count) { return run(QStringList{QLatin1String(scenario)}, count); }
    // The same with the workers taking the scenarios in turn; the rows of the
    // first scenario serve them all.
    static Outcome run(const QStringList& scenarios, int count)
    {
        std::vector<Station> stations;
        for (int i = 0; i < kWorkers; ++i)
            stations.push_back({scenarios[i % scenarios.size()]});
        return run(stations, count);
    }
    static Outcome run(const std::vector<Station>& stations, int count)
    {
        for (const Station& s : stations)
            if (!reliability::findScenario(s.scenario))
                return {{}, {QStringLiteral("no scenario ") + s.scenario}, {}, {}};
        reliability::prepareWorkplace(db(), *reliability::findScenario(stations.front().scenario));
        std::vector<std::unique_ptr<QProcess>> workers;
        for (const Station& s : stations) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::SeparateChannels);
            p->setProperty("scenario", s.scenario);
            p->start(QStringLiteral(KOVRA_RELIABILITY_WORKER),
                     s.options + QStringList{s.scenario, QString::number(count), dbName()});
            workers.push_back(std::move(p));
        }
        Outcome out;
        for (auto& p : workers) {
            if (!p->waitForStarted() || !p->waitForReadyRead(120000) || !p->canReadLine()
                || p->readLine().trimmed() != "ready")
                out.errors << QStringLiteral("a worker did not connect: ") + QString::fromUtf8(p->readAllStandardError());
        }
        // Written at once: QProcess would otherwise send each "go" only when
        // that worker is waited on, and the workers would run one after another.
        for (auto& p : workers) {
            p->write("go\n");
            p->waitForBytesWritten();
        }
        for (auto& p : workers) {
            if (!p->waitForFinished(600000) || p->exitStatus() != QProcess::NormalExit)
                out.errors << QStringLiteral("a worker did not finish");
            else if (p->exitCode() != 0)
                out.errors << QStringLiteral("a worker ended with %1").arg(p->exitCode());
            out.lines.emplace_back();
            for (const QString& line : QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
                out.lines.back() << line;
                if (line.startsWith(QLatin1String("ok "))) {
                    out.values << line.mid(3);
                    out.of[p->property("scenario").toString()] << line.mid(3);
                } else {
                    out.errors << line;
                }
            }
        }
        return out;
    }

    // Eight workstations of `scenario`, the first of which sets the
    // scenario's lock (the client-year's unless it has its own) after its
    // `lockAfter`-th write, each making `count` writes. Every write after the
    // lock is refused, on the locking workstation and on the others: each
    // of them writes, is refused with `refusal`, and never writes again
    // (what it is told then may be the window's own notice, such as its
    // last document left empty by the refusal); at least one other
    // workstation met the lock. The values of the writes that held.
    static QStringList runLocking(const char* scenario, int lockAfter, int count, const QString& refusal = kYearLocked)
    {
        std::vector<Station> stations(kWorkers, Station{QLatin1String(scenario)});
        stations.front().options = {QStringLiteral("--lock-after"), QString::number(lockAfter)};
        const Outcome out = run(stations, count);
        QStringList written;
        int refusedElsewhere = 0;
        for (std::size_t w = 0; w < out.lines.size(); ++w) {
            bool locked = false;   // a write now is one that slipped through
            bool told = false;     // the refusal's message was given
            for (const QString& line : out.lines[w]) {
                if (line == QLatin1String("ok locked")) {
                    EXPECT_EQ(w, 0u) << "locked by a workstation that does not lock";
                    locked = true;
                } else if (line.startsWith(QLatin1String("ok "))) {
                    EXPECT_FALSE(locked) << "workstation " << w << " wrote after the lock: " << line.toStdString();
                    written << line.mid(3);
                } else {
                    EXPECT_TRUE(line.startsWith(QLatin1String("error "))) << line.toStdString();
                    if (!told) {
                        EXPECT_EQ(line, QStringLiteral("error ") + refusal) << "workstation " << w;
                    }
                    told = locked = true;
                    refusedElsewhere += w == 0 ? 0 : 1;
                }
            }
        }
        EXPECT_EQ(out.lines.front().count(QStringLiteral("ok locked")), 1);
        for (std::size_t w = 0; w < out.lines.size(); ++w)
            EXPECT_EQ(out.lines[w].size(), w == 0 ? count + 1 : count) << "workstation " << w;
        EXPECT_GT(refusedElsewhere, 0) << "every other workstation was done before the lock";
        return written;
    }

    // Four workstations of `scenario` and four more whose operator logged in
    // view-only, each making `count` writes: every write of a view-only one
    // is refused with `refusal`. The values of the others' writes.
    static QStringList runWithViewOnly(const char* scenario, int count, const QString& refusal = kYearLocked)
    {
        std::vector<Station> stations;
        for (int i = 0; i < kWorkers; ++i)
            stations.push_back(i % 2 == 0 ? Station{QLatin1String(scenario)}
                                          : Station{QLatin1String(scenario), {QStringLiteral("--view-only")}});
        const Outcome out = run(stations, count);
        QStringList written;
        for (std::size_t w = 0; w < out.lines.size(); ++w) {
            EXPECT_EQ(out.lines[w].size(), count) << "workstation " << w;
            for (const QString& line : out.lines[w]) {
                if (w % 2 == 0) {
                    EXPECT_TRUE(line.startsWith(QLatin1String("ok "))) << line.toStdString();
                    written << line.mid(3);
                } else {
                    EXPECT_EQ(line, QStringLiteral("error ") + refusal) << "view-only workstation " << w;
                }
            }
        }
        return written;
    }

    // Every value reported once, and they are 1..n.
    static void expectOneToN(const QStringList& values, int n)
    {
        std::set<int> numbers;
        for (const QString& v : values)
            numbers.insert(v.toInt());
        EXPECT_EQ(int(numbers.size()), values.size()) << "a number was given twice";
        ASSERT_EQ(int(numbers.size()), n);
        EXPECT_EQ(*numbers.begin(), 1);
        EXPECT_EQ(*numbers.rbegin(), n);
    }

    static QString stored(const char* sql)
    {
        return db().scalar(data::Sql(sql, {reliability::kKnig})).toString();
    }
    // The same over the values the workstations reported (`:values`), the
    // tenant as `:knig`.
    static QString storedOf(const char* sql, const QStringList& values)
    {
        if (values.isEmpty())
            return QStringLiteral("0");
        QVariantList list;
        for (const QString& v : values)
            list << v;
        return db().scalar(data::Sql(sql).bind("knig", reliability::kKnig).bindList("values", list)).toString();
    }

    // The stock cache of `itemno` in the goods warehouse, and what the
    // lines of its documents move (0 when nothing).
    static QString stockOf(const char* itemno, const char* mag = reliability::kGoodsWarehouse)
    {
        return db().scalar(data::Sql("select coalesce(sum(kolicina), 0) from zaliha where (knig=?) and (mag=?) and (itemno=?)",
                                     {reliability::kKnig, QLatin1String(mag), QLatin1String(itemno)}))
            .toString();
    }
    static QString linesOf(const char* itemno, const char* mag = reliability::kGoodsWarehouse)
    {
        return db().scalar(data::Sql("select coalesce(sum(l.kol_vl-l.kol_iz), 0) from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
                                     " where (h.knig=?) and (h.mag=?) and (l.itemno=?)",
                                     {reliability::kKnig, QLatin1String(mag), QLatin1String(itemno)}))
            .toString();
    }
};

TEST_F(ReliabilityTest, EightWorkstationsAddPartnersAndNoNumberRepeats)
{
    const Outcome out = run("partners", 25);
    EXPECT_EQ(out.errors, QStringList{});
    expectOneToN(out.values, kWorkers * 25);
    EXPECT_EQ(stored("select count(distinct firma) from firmi where knig=? and kn_fgr='1#1'"),
              QString::number(kWorkers * 25));
    EXPECT_EQ(stored("select count(*) from firmi where knig=?"), QString::number(kWorkers * 25));
}

TEST_F(ReliabilityTest, EightWorkstationsAddClientsAndNoNumberRepeats)
{
    // Client 1 is there already: the workers number from 2.
    const Outcome out = run("clients", 5);
    EXPECT_EQ(out.errors, QStringList{});
    QStringList shifted;
    for (const QString& v : out.values)
        shifted << QString::number(v.toInt() - 1);
    expectOneToN(shifted, kWorkers * 5);
    EXPECT_EQ(stored("select count(*) from clients where knig=?"), QString::number(kWorkers * 5 + 1));
}

TEST_F(ReliabilityTest, EightWorkstationsOpenNewVouchersAndNoNumberRepeats)
{
    const Outcome out = run("vouchers", 10);
    EXPECT_EQ(out.errors, QStringList{});
    expectOneToN(out.values, kWorkers * 10);
    EXPECT_EQ(stored("select count(distinct nnalog) from gkniga2 where knig=?"), QString::number(kWorkers * 10));
}

TEST_F(ReliabilityTest, EightWorkstationsEnterTenLineVouchersAndNoNumberRepeats)
{
    const Outcome out = run("voucher10", 5);
    EXPECT_EQ(out.errors, QStringList{});
    expectOneToN(out.values, kWorkers * 5);
    EXPECT_EQ(stored("select count(*) from gkniga where knig=?"), QString::number(kWorkers * 5 * 10));
    // Every voucher holds its own ten lines, numbered 10..100, and its header
    // the sums of them.
    EXPECT_EQ(stored("select count(*) from gkniga2 h where h.knig=? and not exists (select 1 from gkniga l"
                     " where l.kcgpn=h.kcgpn having count(*)=10 and count(distinct red)=10"
                     " and sum(dolguva)=510 and sum(pobaruva)=510 and h.dolguva=510 and h.pobaruva=510)"),
              QStringLiteral("0"));
}

TEST_F(ReliabilityTest, EightWorkstationsPostIntoVouchersOfTheirOwnAndEachStaysBalanced)
{
    const Outcome out = run("postings-apart", 10);
    EXPECT_EQ(out.errors, QStringList{});
    EXPECT_EQ(int(std::set<QString>(out.values.begin(), out.values.end()).size()), kWorkers * 10);
    EXPECT_EQ(stored("select count(*) from gkniga2 where knig=?"), QString::number(kWorkers));
    // Each voucher holds the ten documents of one workstation and their sums.
    EXPECT_EQ(stored("select count(*) from gkniga2 h where h.knig=? and not exists (select 1 from gkniga l"
                     " where l.kcgpn=h.kcgpn having count(*)=20 and count(distinct substring_index(dokbroj1,'-',1))=1"
                     " and sum(dolguva)=1000 and sum(pobaruva)=1000 and h.dolguva=1000 and h.pobaruva=1000)"),
              QStringLiteral("0"));
}

TEST_F(ReliabilityTest, EightWorkstationsPostIntoOneVoucherAndItStaysBalanced)
{
    const Outcome out = run("postings", 10);
    EXPECT_EQ(out.errors, QStringList{});
    EXPECT_EQ(out.values.size(), kWorkers * 10);
    EXPECT_EQ(stored("select count(*) from gkniga where knig=?"), QString::number(kWorkers * 10 * 2));
    EXPECT_EQ(stored("select count(*) from gkniga2 where knig=?"), QStringLiteral("1"));
    // The header holds the sums of its lines; debit equals credit.
    EXPECT_EQ(stored("select concat(h.dolguva, '/', h.pobaruva, ' ', sum(l.dolguva), '/', sum(l.pobaruva))"
                     " from gkniga2 h join gkniga l on l.kcgpn=h.kcgpn where h.knig=? group by h.kcgpn"),
              QStringLiteral("8000.0000/8000.0000 8000.0000/8000.0000"));
}

TEST_F(ReliabilityTest, ADocumentPostedFromEightWorkstationsEndsInOneVoucher)
{
    const int rounds = 20;
    const Outcome out = run("same-document", rounds);
    // Every workstation either posted a document or was told where it went.
    for (const QString& e : out.errors)
        EXPECT_TRUE(e.startsWith(QStringLiteral("error Документот е веќе раскнижен во налог"))
                    || e.startsWith(QLatin1String("a worker ended with")))
            << e.toStdString();
    EXPECT_EQ(out.values.size(), rounds);   // one workstation per document
    EXPECT_EQ(stored("select count(*) from (select dokbroj1 from gkniga where knig=? group by dokbroj1"
                     " having count(distinct nalog) > 1) twice"),
              QStringLiteral("0"));
    EXPECT_EQ(stored("select count(distinct dokbroj1) from gkniga where knig=?"), QString::number(rounds));
    EXPECT_EQ(stored("select sum(dolguva) - sum(pobaruva) from gkniga where knig=?"), QStringLiteral("0"));
}

TEST_F(ReliabilityTest, EightWorkstationsTakeCashReceiptNumbersAndNoneRepeats)
{
    const Outcome out = run("cash-receipts", 10);
    EXPECT_EQ(out.errors, QStringList{});
    expectOneToN(out.values, kWorkers * 10);
    EXPECT_EQ(stored("select concat(vlez, ' ', sostojba) from bl_mesec where knig=? and mes=3"),
              QStringLiteral("8000.0000 8000.0000"));
}

// "Прв рефреш" of one client-year on every workstation at once, three times
// each: the formula and value rows are made once, and every workstation's
// first calculation is what one alone would have: 201 = 1,300 (group 120),
// 223 = 500 (the credit of 74), 250 their sum.
TEST_F(ReliabilityTest, EightWorkstationsPrepareTheAnnualAccountsOfOneClientYearAtOnce)
{
    const Outcome out = run("annual-accounts", 3);
    EXPECT_EQ(out.errors, QStringList{});
    EXPECT_EQ(out.values, QStringList(kWorkers * 3, QStringLiteral("201=1300 223=500 250=1800")));
    EXPECT_EQ(stored("select count(*) from xml01 where knig=?"), QStringLiteral("4"));
    EXPECT_EQ(stored("select count(distinct aop, isp) from xml01 where knig=?"), QStringLiteral("4"));
    EXPECT_EQ(stored("select count(*) from xml02 where knig=?"), QStringLiteral("4"));
    EXPECT_EQ(stored("select count(distinct aop, isp) from xml02 where knig=?"), QStringLiteral("4"));
    EXPECT_EQ(stored("select count(*) from xml03 where knig=?"), QStringLiteral("1"));
    EXPECT_EQ(stored("select group_concat(formula2 order by aop, isp separator '|') from xml01 where knig=?"),
              QStringLiteral("120|74Y||201+223"));
}

// Receipts and issues of one warehouse and its two items, saved as the
// incoming page and the outgoing tab save them, four workstations each.
TEST_F(ReliabilityTest, EightWorkstationsSaveReceiptsAndInvoicedIssuesAndEverySaveHolds)
{
    const int rounds = 6;
    const int each = kWorkers / 2 * rounds;   // documents of each kind
    const Outcome out = run(QStringList{QStringLiteral("receipts"), QStringLiteral("issues")}, rounds);
    EXPECT_EQ(out.errors, QStringList{});
    // Receipt numbers and invoice numbers, each given once.
    expectOneToN(out.of.value(QStringLiteral("receipts")), each);
    expectOneToN(out.of.value(QStringLiteral("issues")), each);
    // What is stored is what was reported saved: each document with its
    // two lines, each issue with its invoice number, none twice.
    EXPECT_EQ(stored("select concat(count(*), ' ', count(distinct broj)) from dok1 where knig=? and dok='prd'"),
              QStringLiteral("%1 %1").arg(each));
    EXPECT_EQ(stored("select concat(count(*), ' ', count(distinct nfakt), ' ', min(nfakt)) from dok1"
                     " where knig=? and dok='isk'"),
              QStringLiteral("%1 %1 1").arg(each));
    EXPECT_EQ(stored("select count(*) from dok1 h where knig=?"
                     " and (select count(*) from dok2 l where l.dokbroj1=h.dokbroj1 and l.itemno<>'') <> 2"),
              QStringLiteral("0"));
    // The stock cache holds what the lines move: 5 in on every receipt, 2
    // out on every issue, for each item.
    const QString mag = QString::fromLatin1(reliability::kGoodsWarehouse);
    const QString expected = QString::number(each * (5 - 2));
    for (const char* itemno : reliability::kGoodsItems) {
        const QVariantList key{reliability::kKnig, mag, QLatin1String(itemno)};
        EXPECT_EQ(db().scalar(data::Sql("select sum(l.kol_vl-l.kol_iz) from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
                                        " where (h.knig=?) and (h.mag=?) and (l.itemno=?)",
                                        key))
                      .toString(),
                  expected)
            << itemno;
        EXPECT_EQ(db().scalar(data::Sql("select kolicina from zaliha where (knig=?) and (mag=?) and (itemno=?)", key))
                      .toString(),
                  expected)
            << itemno;
    }
}

// Every workstation types lines into the same receipt: each line written
// once, the document holds them all and the stock what they move.
TEST_F(ReliabilityTest, EightWorkstationsTypeLinesIntoOneReceipt)
{
    const int rounds = 6;
    const Outcome out = run("receipt-lines", rounds);
    EXPECT_EQ(out.errors, QStringList{});
    EXPECT_EQ(int(std::set<QString>(out.values.begin(), out.values.end()).size()), kWorkers * rounds);
    EXPECT_EQ(stored("select concat(count(*), ' ', count(distinct l.iddok2), ' ', sum(l.kol_vl)) from dok2 l"
                     " join dok1 h on (h.dokbroj1=l.dokbroj1) where h.knig=? and h.dok='prd' and h.broj=1"),
              QStringLiteral("%1 %1 %2.0000").arg(kWorkers * rounds).arg(kWorkers * rounds * 3));
    EXPECT_EQ(stored("select count(*) from dok1 where knig=?"), QStringLiteral("1"));
    EXPECT_EQ(stockOf(reliability::kGoodsItems[0]), QString::number(kWorkers * rounds * 3));
}

// The client-year locked from one workstation while the others type lines
// into the receipt, save receipts or invoice issues. A document's lines, its
// totals and the stock they move are one unit: every write a workstation was
// told held is stored whole, every one it was told was refused left nothing,
// and the stock is what the stored lines move.
TEST_F(ReliabilityTest, AYearLockedByOneWorkstationStopsTheGoodsWritesOfTheOthers)
{
    {
        SCOPED_TRACE("lines of one receipt");
        const QStringList written = runLocking("receipt-lines", 2, 6);
        EXPECT_EQ(storedOf("select count(*) from dok2 where knig=:knig and iddok2 in (:values)", written),
                  QString::number(written.size()));
        EXPECT_EQ(stored("select count(*) from dok2 where knig=?"), QString::number(written.size()));
        EXPECT_EQ(stockOf(reliability::kGoodsItems[0]), QString::number(written.size() * 3));
    }
    {
        SCOPED_TRACE("receipts");
        wipeTables();
        const QStringList written = runLocking("receipts", 2, 5);
        EXPECT_EQ(int(std::set<QString>(written.begin(), written.end()).size()), written.size());
        // Each receipt reported with its two lines; a receipt refused has
        // none (its header, numbered by "Нов" before the lock, stays empty).
        EXPECT_EQ(storedOf("select count(*) from dok1 h where h.knig=:knig and h.dok='prd' and h.broj in (:values)"
                           " and (select count(*) from dok2 l where l.dokbroj1=h.dokbroj1)=2",
                           written),
                  QString::number(written.size()));
        EXPECT_EQ(stored("select count(distinct l.dokbroj1) from dok2 l where l.knig=? and l.itemno<>''"),
                  QString::number(written.size()));
        for (const char* itemno : reliability::kGoodsItems)
            EXPECT_EQ(stockOf(itemno), linesOf(itemno)) << itemno;
    }
    {
        SCOPED_TRACE("invoiced issues");
        wipeTables();
        const QStringList written = runLocking("issues", 2, 5);
        // Invoice numbers are taken only by the writes that held.
        expectOneToN(written, written.size());
        EXPECT_EQ(storedOf("select count(*) from dok1 h where h.knig=:knig and h.dok='isk' and h.nfakt in (:values)"
                           " and (select count(*) from dok2 l where l.dokbroj1=h.dokbroj1)=2",
                           written),
                  QString::number(written.size()));
        // Leaving the lines and "Фактура" are two writes: a workstation the
        // lock stopped at its invoice keeps that document's lines, whole and
        // with their stock, uninvoiced; one stopped at the lines kept none.
        EXPECT_EQ(stored("select count(*) from dok1 h where h.knig=? and h.dok='isk'"
                         " and (select count(*) from dok2 l where l.dokbroj1=h.dokbroj1) not in (0, 2)"),
                  QStringLiteral("0"));
        EXPECT_LE(stored("select count(*) from dok1 h where h.knig=? and h.dok='isk' and h.nfakt=0"
                         " and exists (select 1 from dok2 l where l.dokbroj1=h.dokbroj1)")
                      .toInt(),
                  kWorkers);
        for (const char* itemno : reliability::kGoodsItems)
            EXPECT_EQ(stockOf(itemno), linesOf(itemno)) << itemno;
    }
}

// Operators logged in view-only beside operators who may write: the
// view-only ones are refused, take no number and write nothing. Four
// writing workstations make four writes each.
TEST_F(ReliabilityTest, ViewOnlyWorkstationsAreRefusedTheGoodsWrites)
{
    const int writes = kWorkers / 2 * 4;
    const struct {
        const char* scenario;
        bool numbered;   // each write a new document: its numbers 1..writes
        int documents;   // documents with lines
        int lines;
    } cases[] = {
        {"receipts", true, writes, writes * 2},
        {"issues", true, writes, writes * 2},
        {"receipt-lines", false, 1, writes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        wipeTables();
        const QStringList written = runWithViewOnly(c.scenario, 4);
        EXPECT_EQ(written.size(), writes);
        if (c.numbered)
            expectOneToN(written, writes);
        EXPECT_EQ(stored("select count(*) from dok1 h where knig=? and exists (select 1 from dok2 l"
                         " where l.dokbroj1=h.dokbroj1)"),
                  QString::number(c.documents));
        EXPECT_EQ(stored("select count(*) from dok2 where knig=? and itemno<>''"), QString::number(c.lines));
        for (const char* itemno : reliability::kGoodsItems)
            EXPECT_EQ(stockOf(itemno), linesOf(itemno)) << itemno;
    }
}

// The cash book's receipts with the year locked from one workstation, and
// beside view-only operators: numbers without a gap, the month's sheet the
// sum of what was written.
TEST_F(ReliabilityTest, TheCashBookRespectsAYearLockAndViewOnlyOperators)
{
    {
        SCOPED_TRACE("the year locked");
        const QStringList written = runLocking("cash-receipts", 2, 6);
        expectOneToN(written, written.size());
        EXPECT_EQ(stored("select concat(vlez) from bl_mesec where knig=? and mes=3"),
                  QStringLiteral("%1.0000").arg(written.size() * 100));
    }
    wipeTables();
    {
        SCOPED_TRACE("view-only operators");
        const QStringList written = runWithViewOnly("cash-receipts", 4);
        expectOneToN(written, kWorkers / 2 * 4);
        EXPECT_EQ(stored("select concat(vlez) from bl_mesec where knig=? and mes=3"), QStringLiteral("1600.0000"));
    }
}

// Rows added to the VAT book from every workstation: each takes the next
// number of the book's kind, none twice; a locked year stops them all; a
// view-only operator's book takes no new row.
TEST_F(ReliabilityTest, EightWorkstationsNumberTheVatBooksRows)
{
    {
        const Outcome out = run("vat-book", 6);
        EXPECT_EQ(out.errors, QStringList{});
        expectOneToN(out.values, kWorkers * 6);
        EXPECT_EQ(stored("select concat(count(*), ' ', count(distinct no), ' ', sum(iznos)) from kvif_dok"
                         " where knig=? and vid_knig='vfd'"),
                  QStringLiteral("48 48 5664.0000"));
    }
    wipeTables();
    {
        SCOPED_TRACE("the year locked");
        const QStringList written = runLocking("vat-book", 2, 6);
        expectOneToN(written, written.size());
        EXPECT_EQ(stored("select count(*) from kvif_dok where knig=?"), QString::number(written.size()));
    }
    wipeTables();
    {
        SCOPED_TRACE("view-only operators");
        const QStringList written = runWithViewOnly("vat-book", 4, QStringLiteral("the book took no new row"));
        expectOneToN(written, kWorkers / 2 * 4);
        EXPECT_EQ(stored("select count(*) from kvif_dok where knig=?"), QString::number(kWorkers / 2 * 4));
    }
}

// Files uploaded into one record of the document store from every
// workstation: each own file stored with its own place in the list, a name
// every workstation uploads stored once; view-only operators store nothing.
TEST_F(ReliabilityTest, EightWorkstationsUploadIntoOneRecordOfTheDocumentStore)
{
    const int rounds = 4;
    {
        const Outcome out = run("docstore", rounds);
        EXPECT_EQ(out.errors, QStringList{});
        const int files = kWorkers * rounds + rounds;   // the own ones and each shared name once
        EXPECT_EQ(int(std::set<QString>(out.values.begin(), out.values.end()).size()), kWorkers * rounds);
        EXPECT_EQ(stored("select concat(count(*), ' ', count(distinct red), ' ', min(red), ' ', max(red), ' ',"
                         " count(distinct imefajl)) from dokumenti where knig=?"),
                  QStringLiteral("%1 %1 1 %1 %1").arg(files));
    }
    wipeTables();
    {
        SCOPED_TRACE("view-only operators");
        const QStringList written = runWithViewOnly("docstore", rounds);
        EXPECT_EQ(written.size(), kWorkers / 2 * rounds);
        EXPECT_EQ(stored("select count(*) from dokumenti where knig=?"), QString::number(kWorkers / 2 * rounds + rounds));
    }
    db().exec("drop table if exists dokumenti", {});
}

// Every workstation a till of the same shop, each opening sales days and
// selling two bills a day: the days take numbers of the shop's series once
// each, every day holds its bills 1 and 2, and the shop's stock is what the
// opening receipt and the bills' lines move. A year locked from one till
// stops the others' sales; view-only operators sell nothing.
TEST_F(ReliabilityTest, EightTillsSellInOneShop)
{
    const char* shop = reliability::kShop;
    const char* item = reliability::kGoodsItems[0];
    const char* billsOfEveryDay = "select count(*) from dok1 h where h.knig=? and h.dok='DP' and"
                                  " (select concat(count(*), '/', min(pblok), '/', max(pblok)) from dok3 b"
                                  " where b.dokbroj1=h.dokbroj1) <> '2/1/2'";
    {
        const int days = 3;
        const Outcome out = run("retail", days);
        EXPECT_EQ(out.errors, QStringList{});
        EXPECT_EQ(int(std::set<QString>(out.values.begin(), out.values.end()).size()), kWorkers * days);
        EXPECT_EQ(stored("select concat(count(*), ' ', count(distinct broj)) from dok1 where knig=? and dok='DP'"),
                  QStringLiteral("%1 %1").arg(kWorkers * days));
        EXPECT_EQ(stored(billsOfEveryDay), QStringLiteral("0"));
        EXPECT_EQ(stockOf(item, shop), QString::number(1000 - kWorkers * days * 2 * 2));
        EXPECT_EQ(linesOf(item, shop), stockOf(item, shop));
    }
    wipeTables();
    {
        SCOPED_TRACE("the year locked");
        const QStringList written = runLocking("retail", 1, 3);
        EXPECT_EQ(int(std::set<QString>(written.begin(), written.end()).size()), written.size());
        EXPECT_EQ(storedOf("select count(*) from dok1 where knig=:knig and dok='DP' and broj in (:values)", written),
                  QString::number(written.size()));
        // A line and its bill's totals are one write: every bill totals
        // the lines it holds, refused or not.
        EXPECT_EQ(stored("select count(*) from dok3 b where b.knig=? and b.vkupno2 <>"
                         " (select round(coalesce(sum(l.iznos3), 0)) from dok2 l where l.dokbroj2=b.dokbroj2)"),
                  QStringLiteral("0"));
        EXPECT_EQ(linesOf(item, shop), stockOf(item, shop));
    }
    wipeTables();
    {
        SCOPED_TRACE("view-only operators");
        const QStringList written = runWithViewOnly("retail", 2);
        EXPECT_EQ(stored("select count(*) from dok1 where knig=? and dok='DP'"), QString::number(kWorkers / 2 * 2));
        EXPECT_EQ(stored(billsOfEveryDay), QStringLiteral("0"));
        EXPECT_EQ(stockOf(item, shop), QString::number(1000 - kWorkers / 2 * 2 * 2 * 2));
        EXPECT_EQ(written.size(), kWorkers / 2 * 2);
    }
}

// Pay rows of March typed on every workstation, each for an employee of its
// own: every row stored once. The month locked from one workstation ("зк")
// refuses the rows sent after it; view-only operators add none.
TEST_F(ReliabilityTest, EightWorkstationsTypePayRowsIntoOneMonth)
{
    const char* rows = "select concat(count(*), ' ', count(distinct sifra)) from plata2 where knig=?";
    {
        const Outcome out = run("payroll", 5);
        EXPECT_EQ(out.errors, QStringList{});
        EXPECT_EQ(int(std::set<QString>(out.values.begin(), out.values.end()).size()), kWorkers * 5);
        EXPECT_EQ(stored(rows), QStringLiteral("%1 %1").arg(kWorkers * 5));
    }
    wipeTables();
    {
        SCOPED_TRACE("the month locked");
        const QStringList written = runLocking("payroll", 2, 6, QStringLiteral("Платата е заклучена"));
        EXPECT_EQ(stored(rows), QStringLiteral("%1 %1").arg(written.size()));
        EXPECT_EQ(storedOf("select count(*) from plata2 where knig=:knig and sifra in (:values)", written),
                  QString::number(written.size()));
        // A pay row and its additional-calculation row are one write.
        EXPECT_EQ(stored("select count(*) from plata5 where knig=?"), QString::number(written.size()));
        EXPECT_EQ(stored("select zakl from plata1 where knig=?"), QStringLiteral("1"));
    }
    wipeTables();
    {
        SCOPED_TRACE("view-only operators");
        const QStringList written = runWithViewOnly("payroll", 3);
        EXPECT_EQ(written.size(), kWorkers / 2 * 3);
        EXPECT_EQ(stored(rows), QStringLiteral("%1 %1").arg(kWorkers / 2 * 3));
    }
}

// The same bank statements posted from six workstations while two more,
// logged in view-only, try too: each statement lies in one voucher once,
// the others are told where it went, the view-only ones are refused, and
// the journal stays balanced.
TEST_F(ReliabilityTest, ABankStatementPostedFromEightWorkstationsIsPostedOnce)
{
    const int rounds = 10;
    std::vector<Station> stations;
    for (int i = 0; i < kWorkers; ++i)
        stations.push_back(i < 6 ? Station{QStringLiteral("statements")}
                                 : Station{QStringLiteral("statements"), {QStringLiteral("--view-only")}});
    const Outcome out = run(stations, rounds);
    for (std::size_t w = 0; w < out.lines.size(); ++w) {
        for (const QString& line : out.lines[w]) {
            if (w >= 6) {
                EXPECT_EQ(line, QStringLiteral("error ") + kYearLocked) << "view-only workstation " << w;
            } else if (!line.startsWith(QLatin1String("ok "))) {
                EXPECT_TRUE(line.startsWith(QStringLiteral("error Документот е веќе раскнижен во налог")))
                    << line.toStdString();
            }
        }
    }
    EXPECT_EQ(int(std::set<QString>(out.values.begin(), out.values.end()).size()), rounds);
    EXPECT_EQ(out.values.size(), rounds);
    EXPECT_EQ(stored("select count(*) from (select dokbroj1 from gkniga where knig=? group by dokbroj1"
                     " having count(distinct nalog) > 1 or count(*) <> 2) twice"),
              QStringLiteral("0"));
    EXPECT_EQ(stored("select concat(count(distinct dokbroj1), ' ', sum(dolguva), ' ', sum(pobaruva)) from gkniga"
                     " where knig=?"),
              QStringLiteral("%1 %2.0000 %2.0000").arg(rounds).arg(rounds * 100));
    EXPECT_EQ(stored("select concat(sum(pobaruva)) from gkniga where knig=? and konto='1200' and firma=5"),
              QStringLiteral("%1.0000").arg(rounds * 100));
    // Each voucher's header holds the sums of its lines.
    EXPECT_EQ(stored("select count(*) from gkniga2 h where h.knig=? and (h.dolguva, h.pobaruva) <>"
                     " (select coalesce(sum(l.dolguva), 0), coalesce(sum(l.pobaruva), 0) from gkniga l"
                     " where l.kcgpn=h.kcgpn)"),
              QStringLiteral("0"));
}


// Work orders and plans of one kind made on every workstation at once: four
// make orders with "Нов налог", four make plans with "Нов план", whose first
// orders take numbers of the same series. No order or plan number is lost or
// given twice. A year locked from one workstation stops the others' orders;
// view-only operators make no order and no plan.
TEST_F(ReliabilityTest, EightWorkstationsNumberTheWorkOrdersAndPlansOfOneKind)
{
    const char* orders = "select concat(count(*), ' ', count(distinct norderno), ' ', min(norderno), ' ', max(norderno))"
                         " from rn_nalog where knig=? and rn_vid='RN'";
    {
        const int rounds = 6;
        const Outcome out = run(QStringList{QStringLiteral("work-orders"), QStringLiteral("plans")}, rounds);
        EXPECT_EQ(out.errors, QStringList{});
        const int each = kWorkers / 2 * rounds;
        EXPECT_EQ(stored(orders), QStringLiteral("%1 %1 1 %1").arg(each * 2));
        expectOneToN(out.of.value(QStringLiteral("plans")), each);
        const QStringList made = out.of.value(QStringLiteral("work-orders"));
        EXPECT_EQ(int(std::set<QString>(made.begin(), made.end()).size()), each);
        EXPECT_EQ(storedOf("select count(*) from rn_nalog where knig=:knig and plan_broj=0 and norderno in (:values)", made),
                  QString::number(each));
        EXPECT_EQ(stored("select concat(count(*), ' ', count(distinct plan_broj)) from rn_nalog where knig=? and plan_broj>0"),
                  QStringLiteral("%1 %1").arg(each));
    }
    wipeTables();
    {
        SCOPED_TRACE("the year locked");
        const QStringList written = runLocking("work-orders", 2, 6);
        expectOneToN(written, written.size());
        EXPECT_EQ(stored(orders), QStringLiteral("%1 %1 1 %1").arg(written.size()));
    }
    for (const char* scenario : {"work-orders", "plans"}) {
        SCOPED_TRACE(scenario);
        wipeTables();
        const QStringList written = runWithViewOnly(scenario, 4);
        expectOneToN(written, kWorkers / 2 * 4);
        EXPECT_EQ(stored(orders), QStringLiteral("%1 %1 1 %1").arg(kWorkers / 2 * 4));
    }
}

// Every workstation makes work orders of its own and reserves and orders
// their materials at once: the reservations and the purchase orders take
// numbers of their kinds once each, every order has one reservation of the
// stocked material and one purchase order of the bought one from its
// supplier, and its lines show what they hold. A year locked from one
// workstation stops the others; view-only operators write nothing.
TEST_F(ReliabilityTest, EightWorkstationsReserveAndOrderTheMaterialsOfTheirOwnWorkOrders)
{
    // The numbers of a kind's headers run from 1 without a gap or a repeat.
    const auto numbered = [](const char* dok) {
        return db()
            .scalar(data::Sql("select concat(count(*), ' ', count(distinct broj), ' ', coalesce(max(broj), 0))"
                              " from dok1 where knig=? and dok=?",
                              {reliability::kKnig, QLatin1String(dok)}))
            .toString();
    };
    // Orders whose documents are not the two they asked for.
    const char* otherDocuments =
        "select count(*) from rn_nalog n where n.knig=? and coalesce((select group_concat(concat_ws('|', h.dok, h.firma,"
        " l.itemno, l.kol0) order by h.dok separator ' ') from dok1 h join dok2 l on l.dokbroj1=h.dokbroj1"
        " where h.kcg=concat(n.knig, '#', n.client, '#', n.godina) and h.orderno=n.orderno2), '')"
        " <> 'pord|5|A2|10.0000 rez|0|A1|10.0000'";
    {
        const int rounds = 4;
        const int orders = kWorkers * rounds;
        const Outcome out = run("order-documents", rounds);
        EXPECT_EQ(out.errors, QStringList{});
        EXPECT_EQ(int(std::set<QString>(out.values.begin(), out.values.end()).size()), orders);
        for (const char* dok : {"rez", "pord"})
            EXPECT_EQ(numbered(dok), QStringLiteral("%1 %1 %1").arg(orders)) << dok;
        EXPECT_EQ(stored(otherDocuments), QStringLiteral("0"));
        EXPECT_EQ(stored("select concat(count(*), ' ', sum(rezerv), ' ', sum(poracano)) from rn_sostav where knig=?"),
                  QStringLiteral("%1 %2.0000 %2.0000").arg(orders * 2).arg(orders * 10));
        EXPECT_EQ(stored("select count(*) from rn_sostav where knig=? and rezerv + poracano <> 10"), QStringLiteral("0"));
    }
    wipeTables();
    {
        SCOPED_TRACE("the year locked");
        const QStringList written = runLocking("order-documents", 1, 4);
        for (const char* dok : {"rez", "pord"}) {
            const QStringList n = numbered(dok).split(u' ');
            EXPECT_TRUE(n.size() == 3 && n[0] == n[1] && n[1] == n[2]) << dok << ": " << n.join(u' ').toStdString();
        }
        EXPECT_EQ(storedOf("select count(*) from rn_nalog n where n.knig=:knig and n.orderno in (:values) and"
                           " (select count(*) from dok1 h where h.orderno=n.orderno2 and h.dok in ('rez', 'pord'))=2",
                           written),
                  QString::number(written.size()));
        // A document's header and its line are one write.
        EXPECT_EQ(stored("select count(*) from dok1 h where h.knig=? and (select count(*) from dok2 l"
                         " where l.dokbroj1=h.dokbroj1) <> 1"),
                  QStringLiteral("0"));
    }
    wipeTables();
    {
        SCOPED_TRACE("view-only operators");
        const QStringList written = runWithViewOnly("order-documents", 3);
        const int orders = kWorkers / 2 * 3;
        EXPECT_EQ(written.size(), orders);
        for (const char* dok : {"rez", "pord"})
            EXPECT_EQ(numbered(dok), QStringLiteral("%1 %1 %1").arg(orders)) << dok;
        EXPECT_EQ(stored(otherDocuments), QStringLiteral("0"));
    }
}

// Every workstation receives products from production on orders of its own
// and has their materials pulled from the bill twice: each order keeps one
// requisition, numbered once in the warehouse's series, with the bill's
// lines; the stock of the materials and the products is what the lines
// move, and each receipt is costed at what its materials cost. A year
// locked from one workstation leaves every order whole.
TEST_F(ReliabilityTest, EightWorkstationsPullMaterialsFromBillsAndEachOrderHasOneRequisition)
{
    // Orders whose requisition is not the one the bill asks for 10 products
    // (2 and 0.5 a piece, at 10.00 and 4.00) or whose receipt is not costed
    // at it (200 + 20 for 10 pieces).
    const char* wrongOrders =
        "select count(*) from dok1 r where r.knig=? and r.dok='prp' and ("
        " coalesce((select group_concat(concat_ws('|', l.itemno, l.kol_iz, l.pobaruva_m1) order by l.itemno separator ' ')"
        " from dok1 h join dok2 l on l.dokbroj1=h.dokbroj1 where h.dok='trbp' and h.orderno=r.orderno), '')"
        " <> 'A1|20.0000|200.0000 A2|5.0000|20.0000'"
        " or (select concat_ws('|', l.kol_vl, l.cena01, l.iznos01) from dok2 l where l.dokbroj1=r.dokbroj1)"
        " <> '10.0000|22.0000|220.0000')";
    const auto stockHolds = [this] {
        for (const char* itemno : reliability::kGoodsItems)
            EXPECT_EQ(stockOf(itemno), linesOf(itemno)) << itemno;
        EXPECT_EQ(stockOf("GP", "M2"), linesOf("GP", "M2"));
    };
    {
        const int rounds = 3;
        const int orders = kWorkers * rounds;
        const Outcome out = run("bom-requisitions", rounds);
        EXPECT_EQ(out.errors, QStringList{});
        // One requisition an order, each number once.
        EXPECT_EQ(int(std::set<QString>(out.values.begin(), out.values.end()).size()), orders);
        EXPECT_EQ(stored("select concat(count(*), ' ', count(distinct broj), ' ', count(distinct orderno)) from dok1"
                         " where knig=? and dok='trbp'"),
                  QStringLiteral("%1 %1 %1").arg(orders));
        EXPECT_EQ(stored(wrongOrders), QStringLiteral("0"));
        // 100,000 received less 20 and 5 an order.
        EXPECT_EQ(stockOf("A1"), QString::number(100000 - 20 * orders));
        EXPECT_EQ(stockOf("A2"), QString::number(100000 - 5 * orders));
        stockHolds();
    }
    wipeTables();
    {
        SCOPED_TRACE("the year locked");
        const QStringList written = runLocking("bom-requisitions", 1, 3);
        EXPECT_FALSE(written.isEmpty());
        // No requisition is left half written or twice for an order, and
        // each reported one is there.
        EXPECT_EQ(stored("select count(*) from dok1 h where h.knig=? and h.dok='trbp' and"
                         " (select count(*) from dok2 l where l.dokbroj1=h.dokbroj1) <> 2"),
                  QStringLiteral("0"));
        EXPECT_EQ(stored("select count(*) - count(distinct orderno) from dok1 where knig=? and dok='trbp'"),
                  QStringLiteral("0"));
        EXPECT_EQ(storedOf("select count(*) from dok1 where knig=:knig and dok='trbp' and broj in (:values)", written),
                  QString::number(written.size()));
        stockHolds();
    }
}

// The depreciation of one period run and posted from every workstation at
// once: each asset holds one depreciation row of the date, the journal its
// posting once (a credit and a debit line per group) in one voucher whose
// sums are the depreciation's, debit equal to credit. Posted into vouchers
// of their own, the first voucher keeps it and the others are told where it
// went; view-only operators neither depreciate nor post.
TEST_F(ReliabilityTest, ADepreciationPostedFromEightWorkstationsIsPostedOnce)
{
    const char* depreciation = "select concat(count(*), ' ', count(distinct kod)) from osn_promet"
                               " where knig=? and dok='AMO' and data='2025-03-31'";
    const auto postedOnce = [] {
        const QString charged = stored("select concat(sum(ispravka)) from osn_promet where knig=? and dok='AMO'");
        EXPECT_GT(charged.toDouble(), 0);
        EXPECT_EQ(stored("select concat(count(*), ' ', count(distinct nalog), ' ', sum(dolguva), ' ', sum(pobaruva))"
                         " from gkniga where knig=?"),
                  QStringLiteral("4 1 %1 %1").arg(charged));
        EXPECT_EQ(stored("select concat(sum(pobaruva)) from gkniga where knig=? and konto in ('1090', '1091')"), charged);
        EXPECT_EQ(stored("select count(*) from gkniga2 h where h.knig=? and (h.dolguva, h.pobaruva) <>"
                         " (select coalesce(sum(l.dolguva), 0), coalesce(sum(l.pobaruva), 0) from gkniga l"
                         " where l.kcgpn=h.kcgpn)"),
                  QStringLiteral("0"));
    };
    {
        const Outcome out = run("depreciation", 3);
        EXPECT_EQ(out.errors, QStringList{});
        EXPECT_EQ(stored(depreciation), QStringLiteral("5 5"));
        postedOnce();
        EXPECT_EQ(stored("select concat(nalog) from gkniga2 where knig=?"), QStringLiteral("10-0001"));
    }
    wipeTables();
    {
        SCOPED_TRACE("each into a voucher of its own");
        const Outcome out = run("depreciation-apart", 3);
        for (const QString& e : out.errors)
            EXPECT_TRUE(e.startsWith(QStringLiteral("error Документот е веќе раскнижен во налог"))
                        || e.startsWith(QLatin1String("a worker ended with")))
                << e.toStdString();
        ASSERT_FALSE(out.values.isEmpty());
        EXPECT_EQ(int(std::set<QString>(out.values.begin(), out.values.end()).size()), 1);
        EXPECT_EQ(stored(depreciation), QStringLiteral("5 5"));
        postedOnce();
        EXPECT_EQ(stored("select concat(nalog) from gkniga where knig=? limit 1"), out.values.front());
    }
    wipeTables();
    {
        SCOPED_TRACE("view-only operators");
        const QStringList written = runWithViewOnly("depreciation", 2);
        EXPECT_EQ(written.size(), kWorkers / 2 * 2);
        EXPECT_EQ(stored(depreciation), QStringLiteral("5 5"));
        postedOnce();
    }
}


// "Нова пријава" of the VAT return on every workstation at once: each return
// takes the client-year's next number once. A year locked from one
// workstation stops the others; view-only operators make none.
TEST_F(ReliabilityTest, EightWorkstationsNumberTheVatReturns)
{
    const char* returns = "select concat(count(*), ' ', count(distinct no), ' ', coalesce(max(no), 0)) from obrazcik0"
                          " where knig=? and obrazec='DDV-04'";
    {
        const Outcome out = run("vat-returns", 5);
        EXPECT_EQ(out.errors, QStringList{});
        expectOneToN(out.values, kWorkers * 5);
        EXPECT_EQ(stored(returns), QStringLiteral("%1 %1 %1").arg(kWorkers * 5));
    }
    wipeTables();
    {
        SCOPED_TRACE("the year locked");
        const QStringList written = runLocking("vat-returns", 2, 6);
        expectOneToN(written, written.size());
        EXPECT_EQ(stored(returns), QStringLiteral("%1 %1 %1").arg(written.size()));
    }
    wipeTables();
    {
        SCOPED_TRACE("view-only operators");
        const QStringList written = runWithViewOnly("vat-returns", 4);
        expectOneToN(written, kWorkers / 2 * 4);
        EXPECT_EQ(stored(returns), QStringLiteral("%1 %1 %1").arg(kWorkers / 2 * 4));
    }
}


// The closing entry of one VAT return posted from every workstation at once:
// its voucher holds the entry once (2300 closed, the debt on 2309) and the
// return names that voucher; view-only operators post nothing.
TEST_F(ReliabilityTest, AVatReturnPostedFromEightWorkstationsIsPostedOnce)
{
    const auto postedOnce = [] {
        EXPECT_EQ(stored("select group_concat(concat_ws('|', konto, dolguva, pobaruva) order by konto separator ' ')"
                         " from gkniga where knig=? and nalog='10-0001'"),
                  QStringLiteral("2300|1800.0000|0.0000 2309|0.0000|1800.0000"));
        EXPECT_EQ(stored("select count(*) from gkniga where knig=?"), QStringLiteral("4"));
        EXPECT_EQ(stored("select concat(count(*), ' ', dolguva, ' ', pobaruva) from gkniga2 where knig=?"),
                  QStringLiteral("1 1800.0000 1800.0000"));
        EXPECT_EQ(stored("select nalog from obrazcik0 where knig=?"), QStringLiteral("10-0001"));
    };
    {
        const Outcome out = run("vat-return-posting", 3);
        EXPECT_EQ(out.errors, QStringList{});
        EXPECT_EQ(out.values, QStringList(kWorkers * 3, QStringLiteral("10-0001")));
        postedOnce();
    }
    wipeTables();
    {
        SCOPED_TRACE("view-only operators");
        const QStringList written = runWithViewOnly("vat-return-posting", 2);
        EXPECT_EQ(written.size(), kWorkers / 2 * 2);
        postedOnce();
    }
}


// The annual leave of every employee carried out from every workstation at
// once, a start of its own in each round: each employee has one part of
// each start, reported by the workstation that added it, and its list row
// the days of its parts as used. View-only operators add no part.
TEST_F(ReliabilityTest, EightWorkstationsCarryOutTheAnnualLeaveOnce)
{
    const auto sum = [](const QStringList& values) {
        int total = 0;
        for (const QString& v : values)
            total += v.toInt();
        return total;
    };
    const char* parts = "select concat(count(*), ' ', count(distinct sifra, data1), ' ', sum(denovi)) from pl_obrazec2"
                        " where knig=? and kod_doks='0402-011'";
    const char* usedAsParts = "select count(*) from pl_obrazec1 o where o.knig=? and (o.isk_odmor > o.vkup_odmor or"
                              " o.isk_odmor <> (select coalesce(sum(p.denovi), 0) from pl_obrazec2 p"
                              " where p.knig=o.knig and p.sifra=o.sifra))";
    const int employees = reliability::kLeaveEmployees;
    {
        const int rounds = 4;
        const Outcome out = run("leave-parts", rounds);
        EXPECT_EQ(out.errors, QStringList{});
        EXPECT_EQ(sum(out.values), employees * rounds);
        EXPECT_EQ(stored(parts), QStringLiteral("%1 %1 %2").arg(employees * rounds).arg(employees * rounds * 2));
        EXPECT_EQ(stored(usedAsParts), QStringLiteral("0"));
    }
    wipeTables();
    {
        SCOPED_TRACE("view-only operators");
        const QStringList written = runWithViewOnly("leave-parts", 2);
        EXPECT_EQ(sum(written), employees * 2);
        EXPECT_EQ(stored(parts), QStringLiteral("%1 %1 %2").arg(employees * 2).arg(employees * 2 * 2));
        EXPECT_EQ(stored(usedAsParts), QStringLiteral("0"));
    }
}


// "Нов" of the asset window on every workstation at once: each card made
// takes a code of its own and the codes follow the five cards there without
// a gap; a workstation that came second is told the code is taken, or shows
// the card just made.
TEST_F(ReliabilityTest, EightWorkstationsNumberNewAssetCards)
{
    const Outcome out = run("asset-cards", 6);
    for (const QString& e : out.errors)
        EXPECT_TRUE(e.startsWith(QStringLiteral("error Веќе постои основно средство со код"))
                    || e == QLatin1String("error the card of another workstation was opened")
                    || e.startsWith(QLatin1String("a worker ended with")))
            << e.toStdString();
    EXPECT_FALSE(out.values.isEmpty());
    EXPECT_EQ(int(std::set<QString>(out.values.begin(), out.values.end()).size()), out.values.size());
    EXPECT_EQ(stored("select concat(count(*), ' ', count(distinct nkod), ' ', max(nkod)) from osn_maticna where knig=?"),
              QStringLiteral("%1 %1 %1").arg(5 + out.values.size()));
}


// The months of the profit-tax advances activated from every workstation
// at once: each month has one row, made by one workstation; rows added
// after the months listed take the months one after another, none twice;
// recalculations meanwhile make the year's row once and leave it the sums
// of the months. A year locked from one workstation stops the others.
TEST_F(ReliabilityTest, EightWorkstationsActivateTheMonthsOfTheProfitTaxAdvances)
{
    const char* months = "select concat(count(*), ' ', count(distinct mesec), ' ', coalesce(max(mesec), 0)) from mdb2"
                         " where knig=?";
    {
        const int rounds = 6;
        const Outcome out = run("advance-months", rounds);
        EXPECT_EQ(out.errors, QStringList{});
        for (int month = 1; month <= rounds; ++month)
            EXPECT_EQ(out.values.count(QStringLiteral("%1 made").arg(month)), 1) << month;
        EXPECT_EQ(stored(months), QStringLiteral("%1 %1 %1").arg(rounds));
    }
    wipeTables();
    {
        SCOPED_TRACE("rows added after the months listed");
        const Outcome out = run("advance-rows", 3);
        EXPECT_EQ(out.errors, QStringList{});
        expectOneToN(out.values, kWorkers * 3);
        EXPECT_EQ(stored(months), QStringLiteral("%1 %1 %1").arg(kWorkers * 3));
    }
    wipeTables();
    {
        SCOPED_TRACE("recalculated while rows are added");
        const Outcome out = run(QStringList{QStringLiteral("advance-recalc"), QStringLiteral("advance-rows")}, 3);
        EXPECT_EQ(out.errors, QStringList{});
        expectOneToN(out.of.value(QStringLiteral("advance-rows")), kWorkers / 2 * 3);
        // The year's row made once, holding the sums of the months as the
        // last recalculation left them.
        EXPECT_EQ(stored("select count(*) from mdb1 where knig=? and godina=2025"), QStringLiteral("1"));
        EXPECT_EQ(stored("select count(*) from mdb1 y where y.knig=? and y.godina=2025 and"
                         " (y.sumpresmetano, y.sumiskoristeno, y.sumplateno) <> (select coalesce(sum(m.presmetano), 0),"
                         " coalesce(sum(m.iskoristeno), 0), coalesce(sum(m.plateno), 0) from mdb2 m"
                         " where m.knig=y.knig and m.client=y.client and m.godina=y.godina)"),
                  QStringLiteral("0"));
        // January, once a recalculation saw it, takes last year's obligation.
        EXPECT_EQ(stored("select count(*) from mdb2 where knig=? and mesec=1 and presmetano not in (0, 10000)"),
                  QStringLiteral("0"));
    }
    wipeTables();
    {
        SCOPED_TRACE("the year locked");
        const QStringList written = runLocking("advance-rows", 1, 3);
        expectOneToN(written, written.size());
        EXPECT_EQ(stored(months), QStringLiteral("%1 %1 %1").arg(written.size()));
    }
}


// The March rows of the yearly return written from every workstation at
// once, each run replacing the month's rows: the kind holds them once.
TEST_F(ReliabilityTest, EightWorkstationsWriteTheMonthOfTheYearlyReturnOnce)
{
    const Outcome out = run("annual-return", 4);
    EXPECT_EQ(out.errors, QStringList{});
    EXPECT_EQ(stored("select concat(count(*), ' ', count(distinct srab), ' ', sum(bruto)) from pdd_gi"
                     " where knig=? and vid='1' and godmes='2025-03'"),
              QStringLiteral("5 5 150000.0000"));
}

} // namespace
