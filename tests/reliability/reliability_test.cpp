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
};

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
        for (const QString& name : scenarios)
            if (!reliability::findScenario(name))
                return {{}, {QStringLiteral("no scenario ") + name}, {}};
        reliability::prepareWorkplace(db(), *reliability::findScenario(scenarios.first()));
        std::vector<std::unique_ptr<QProcess>> workers;
        for (int i = 0; i < kWorkers; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::SeparateChannels);
            p->setProperty("scenario", scenarios[i % scenarios.size()]);
            p->start(QStringLiteral(KOVRA_RELIABILITY_WORKER),
                     {scenarios[i % scenarios.size()], QString::number(count), dbName()});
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
            for (const QString& line : QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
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

} // namespace
