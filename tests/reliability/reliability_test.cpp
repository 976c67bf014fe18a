// Eight workstations at once, each a process with its own connection
// (reliability_worker), running a scenario against the same client; the
// test then checks what each of them reported and what the tables hold.

#include "money/cashbook.h"
#include "support/qt_print.h"
#include "support/scenario.h"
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
    void SetUp() override
    {
        wipeTables();
        Scenario(db())
            .tenant(reliability::kKnig)
            .client(reliability::kClient, QStringLiteral("Прв клиент"))
            .year(reliability::kYear)
            .active(reliability::kClient, reliability::kYear)
            .voucherSubgroup(1, reliability::kSubgroup, QStringLiteral("Налози"));
    }

    // Starts the workers, lets them go together once all are connected, and
    // collects their lines.
    static Outcome run(const char* scenario, int count) { return run(QStringList{QLatin1String(scenario)}, count); }
    // The same with the workers taking the scenarios in turn.
    static Outcome run(const QStringList& scenarios, int count)
    {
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
        for (auto& p : workers)
            p->write("go\n");
        for (auto& p : workers) {
            if (!p->waitForFinished(600000) || p->exitStatus() != QProcess::NormalExit)
                out.errors << QStringLiteral("a worker did not finish");
            else if (p->exitCode() != 0)
                out.errors << QStringLiteral("a worker ended with %1").arg(p->exitCode());
            for (const QString& line : QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
                if (line.startsWith(QLatin1String("ok "))) {
                    out.values << line.mid(3);
                    out.of[p->property("scenario").toString()] << line.mid(3);
                } else
                    out.errors << line;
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
    data::Session cashier;
    cashier.knig = reliability::kKnig;
    cashier.client = reliability::kClient;
    cashier.godina = reliability::kYear;
    cashier.rights.set(QStringLiteral("f05"), true);
    money::CashBook(db(), cashier, QStringLiteral("DEN")).ensureMonthSheets();
    const Outcome out = run("cash-receipts", 10);
    EXPECT_EQ(out.errors, QStringList{});
    expectOneToN(out.values, kWorkers * 10);
    EXPECT_EQ(stored("select concat(vlez, ' ', sostojba) from bl_mesec where knig=? and mes=3"),
              QStringLiteral("8000.0000 8000.0000"));
}

} // namespace

namespace {

// Receipts and issues of one warehouse and its two items, saved as the
// incoming page and the outgoing tab save them.
class GoodsReliabilityTest : public ReliabilityTest {
protected:
    void SetUp() override
    {
        ReliabilityTest::SetUp();
        data::Session scope;   // the client's, its item group its number
        scope.knig = reliability::kKnig;
        scope.client = reliability::kClient;
        scope.godina = reliability::kYear;
        scope.grupap = reliability::kClient;
        Scenario(db(), scope)
            .goodsKinds()
            .warehouse(QString::fromLatin1(reliability::kGoodsWarehouse), {QStringLiteral("prd"), QStringLiteral("isk")})
            .vatTariff(1, QStringLiteral("18"))
            .item(QString::fromLatin1(reliability::kGoodsItems[0]), QStringLiteral("Брашно"))
            .item(QString::fromLatin1(reliability::kGoodsItems[1]), QStringLiteral("Шеќер"));
    }
};

TEST_F(GoodsReliabilityTest, EightWorkstationsSaveReceiptsAndInvoicedIssuesAndEverySaveHolds)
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
