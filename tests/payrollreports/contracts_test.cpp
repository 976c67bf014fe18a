// Service contracts: the payment calculation as the payments' rules run it
// (kind with and without contributions, the author contract's expenses,
// an unknown percentage refused), the kind's delete under the
// whole-document permission, the per-employee listing, the monthly return
// against a golden file with its dates, and the payment orders into the
// treasury's open list.

#include "annual_fixture.h"
#include "golden.h"

#include "core/errors.h"
#include "core/paths.h"
#include "money/dm2_money.h"
#include "office/xml.h"
#include "payrollreports/contract_orders.h"
#include "payrollreports/dm2_contracts.h"
#include "payrollreports/mi_din.h"
#include "ledger/dm1_ledger.h"

#include <QDir>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using namespace payrollreports;
using core::Currency;
using data::F;

// Runs the contract payments against a database: a test makes a kind current, posts payments under
// it and compares what was stored, listed or written out with exact whole amounts. kind() has to
// come before pay(), because a payment goes under the current kind. The fixture's c names the
// contracts part of dm, so the rows posted by the helpers are the ones the calls under test read.
// ContractOrdersTest adds an open treasury list, and the transfer turns the same payments into
// orders there.
qint64 units(const data::Dataset& ds, const char* f) { return F(ds, f)->asCurrency().roundToUnits(); }

// Fixes the date, sends written files to a temporary folder and collects the status texts, so that
// a result does not depend on the day or the machine of the run.
class ContractsTest : public AnnualReturnTest {
protected:
    void SetUp() override
    {
        AnnualReturnTest::SetUp();
        core::paths::setWorkDir(work.path());
        payroll.materialStatus = [this](const QString& s) { statusTexts << s; };
        c.today = [] { return QDate(2024, 2, 10); };
        // Comes last, when the work folder, the status hook and the fixed date are in place.
        c.reopenAll();
    }

    void TearDown() override
    {
        // Drops changes still pending in the order lists before the base fixture's own TearDown.
        // The isActive() test skips lists that were never opened; only ContractOrdersTest opens
        // them.
        for (data::Query* q : {&money.Qtris_trans2, &money.Qtris_trans1})
            if (q->isActive())
                q->cancelUpdates();
        AnnualReturnTest::TearDown();
    }

    // A kind of payment, current.
    QString kind(bool bezprid, const QString& opis = QStringLiteral("Хонорари"), const QString& kod = QStringLiteral("08"))
    {
        // addKind() leaves the new kind as the current row of Qdog_delo1, so the edit below lands
        // on it.
        const QString vid = c.addKind();
        data::Query& k = c.Qdog_delo1;
        k.edit();
        F(k, "opis")->setAsString(opis);
        F(k, "kod")->setAsString(kod);
        // 1 goes with contributions and 0 without them: for a net of 9000 the stored contributions
        // are 2410 and 977 under 1, and both zero under 0.
        F(k, "bezprid")->setAsInteger(bezprid ? 1 : 0);
        F(k, "konto")->setAsString(QStringLiteral("424110"));
        F(k, "programa")->setAsString(QStringLiteral("10"));
        k.post();
        return vid;
    }

    // Filled by position in the tests, so the order of the fields matters: {10000, 25, "2"} is the
    // net, the expense percentage and the contract type. A field put in the middle would shift the
    // values of the existing calls.
    struct Pay {
        qint64 net = 0;
        int ptrosok = 0;
        QString viddog = QStringLiteral("1");
        QDate data = QDate(2024, 2, 10);
        // 0 stands for no employee number. Such payments share one row of the per-employee
        // listing, whoever was paid.
        int srab = 0;
        QString embg = QStringLiteral("0101970450001");
        QString ime = QStringLiteral("Петар Петровски");
        int status = 9;
    };
    // A payment of the current kind, posted.
    void pay(const Pay& p)
    {
        data::Query& q = c.Qdog_delo2;
        q.append();
        F(q, "srab")->setAsInteger(p.srab);
        F(q, "embg")->setAsString(p.embg);
        F(q, "imeprez")->setAsString(p.ime);
        F(q, "smetka")->setAsString(QStringLiteral("300000000012345"));
        F(q, "opis")->setAsString(QStringLiteral("Хонорар ") + p.ime);
        // Set before the percentage, because a change of the type to "1" clears ptrosok.
        F(q, "viddog")->setAsString(p.viddog);
        F(q, "status")->setAsInteger(p.status);
        F(q, "data")->setAsDate(p.data);
        F(q, "ptrosok")->setAsCurrency(Currency::fromUnits(p.ptrosok));
        // The net is the amount entered. Contributions, tax and gross are worked back from it by
        // the dataset's rules, so none of them is set here.
        F(q, "isplateno")->setAsCurrency(Currency::fromUnits(p.net));
        q.post();
    }

    // pio|zdrav|persdan|odbitoci|bruto|danos of the stored payments, in order.
    static QStringList stored()
    {
        QStringList out;
        // Reads the table and not the dataset, so a value worked out but never written shows as a
        // difference. Net and percentage stand in front of the columns named above, and the order
        // by id is the order of posting.
        data::ResultSet rs = db().query(data::Sql(
            "select isplateno, ptrosok, pio, zdrav, persdan, odbitoci, bruto, danos from pdd_gi where gioz=3 order by idpdd_gi"));
        while (rs.next()) {
            QStringList cells;
            for (int i = 0; i < 8; ++i)
                cells << QString::number(rs.amount(i).roundToUnits());
            out << cells.join(u'|');
        }
        return out;
    }

    QTemporaryDir work;
    Dm2Contracts& c = dm.contracts;
    QStringList statusTexts;
    // Declared ahead of money, which is built from it: members are initialised in the order of
    // their declaration.
    ledger::Dm1Ledger ledger{shell};
    money::Dm2Money money{db(), shell, clients, ledger, payroll};
};

// Net 9000 over 0.9 gives taxable 10000 and tax 1000; 10000 over 0.747 gives gross 13387, of which
// 18 % is 2410 and 7.3 % is 977. With 25 % expenses only three quarters are charged: 10000 over
// 0.925 gives 10811 and tax 811, and the contributions 1801 and 731 are taken on 75 % of the gross
// 13343.
TEST_F(ContractsTest, PaymentsWorkedOutByTheirRules)
{
    kind(true);
    pay({9000});
    pay({10000, 25, QStringLiteral("2")});
    // net|% |pio|zdrav|tax|deductions|gross|taxable
    EXPECT_EQ(stored(), (QStringList{"9000|0|2410|977|1000|3387|13387|10000", "10000|25|1801|731|811|2532|13343|10811"}));

    // Contributions switched off for the kind: every payment worked out again.
    c.toggleBezprid();
    // The tax stays as it was, since it follows from the net alone; the gross falls to the taxable
    // amount, 13387 to 10000 and 13343 to 10811.
    EXPECT_EQ(stored(), (QStringList{"9000|0|0|0|1000|0|10000|10000", "10000|25|0|0|811|0|10811|10811"}));

    // An author contract made a service contract loses its expenses, and the
    // payment is worked out without them.
    data::Query& q = c.Qdog_delo2;
    ASSERT_TRUE(q.locate(QStringLiteral("viddog"), QStringLiteral("2")));
    q.edit();
    F(q, "viddog")->setAsString(QStringLiteral("1"));
    // Checked before the post: the change of type by itself clears the percentage and works out
    // the new tax, 10000 / 0.9 = 11111 less the net, so 1111.
    EXPECT_EQ(units(q, "ptrosok"), 0);
    EXPECT_EQ(units(q, "persdan"), 1111);
    q.post();
    EXPECT_EQ(stored().at(1), "10000|0|0|0|1111|0|11111|11111");
}

TEST_F(ContractsTest, UnknownExpensePercentRefused)
{
    kind(true);
    // Caught by hand and not with EXPECT_THROW, so that the text of the refusal can be compared
    // too.
    try {
        pay({10000, 40, QStringLiteral("2")});
        FAIL() << "40 % was posted";
    } catch (const core::KovraError& e) {
        EXPECT_EQ(e.text(), expensePercentText());
    }
    c.Qdog_delo2.cancel();
    EXPECT_TRUE(stored().isEmpty());
}

// A refusal is a false result and a status text, with no exception and nothing removed. The
// permitted delete takes the payments along with their kind.
TEST_F(ContractsTest, KindDeletedOnlyWithTheWholeDocumentPermission)
{
    kind(false);
    pay({9000});
    shell.setWholeDocument(false);
    EXPECT_FALSE(c.deleteKind());
    EXPECT_EQ(statusTexts, QStringList{"Потребна е дозвола за бришење на цел документ"});
    EXPECT_EQ(stored().size(), 1);
    shell.setWholeDocument(true);
    EXPECT_TRUE(c.deleteKind());
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from pdd_givid where kcg='1#1#2024'")).toInt(), 0);
}

TEST_F(ContractsTest, PerEmployeeListing)
{
    employee(3, QStringLiteral("0303975450003"), QStringLiteral("Сашо"));
    kind(false);
    pay({4000, 0, QStringLiteral("1"), QDate(2024, 2, 3), 3});
    pay({5000, 0, QStringLiteral("1"), QDate(2024, 2, 20), 3});
    pay({700, 0, QStringLiteral("1"), QDate(2024, 2, 4), 0, QStringLiteral("0101970450001"), QStringLiteral("Фирма А")});
    pay({300, 0, QStringLiteral("1"), QDate(2024, 2, 5), 0, QStringLiteral("0202970450002"), QStringLiteral("Фирма Б")});
    // 1 March lies outside the month asked for; counted in, it would raise the employee's sum from
    // 9000 to 9999.
    pay({999, 0, QStringLiteral("1"), QDate(2024, 3, 1), 3});
    c.fillEmployeeListing(2);
    data::MemTable& m = c.Mdog_delo;
    ASSERT_EQ(m.recordCount(), 2);
    m.first();
    // Фирма А and Фирма Б were both posted with srab 0 and fall into one row without a name: 700
    // and 300 make 1000, their taxes 78 and 33 make 111.
    EXPECT_EQ(F(m, "sifra")->asInteger(), 0);
    EXPECT_EQ(F(m, "ime")->asString(), QString());
    EXPECT_EQ(units(m, "isplateno"), 1000);
    EXPECT_EQ(units(m, "pd"), 111);
    m.next();
    EXPECT_EQ(F(m, "sifra")->asInteger(), 3);
    EXPECT_EQ(F(m, "ime")->asString(), "Сашо");
    EXPECT_EQ(units(m, "isplateno"), 9000);
    EXPECT_EQ(units(m, "pd"), 1000);
    // No payroll open with obligation "201": no pay of the month.
    EXPECT_EQ(units(m, "bruto"), 0);
}

// The period is the whole month and the deadline the 20th of the month after. The cases take in
// the 29 days of a leap February and a December whose deadline falls in the next year.
TEST(ContractReturn, DatesOfTheMonth)
{
    const auto text = [](int godina, int month) {
        const MonthlyReturnDates d = monthlyReturnDates(godina, month);
        return QStringList{d.od.toString("dd/MM/yyyy"), d.doDate.toString("dd/MM/yyyy"), d.rok.toString("dd/MM/yyyy")};
    };
    EXPECT_EQ(text(2024, 2), (QStringList{"01/02/2024", "29/02/2024", "20/03/2024"}));
    EXPECT_EQ(text(2024, 12), (QStringList{"01/12/2024", "31/12/2024", "20/01/2025"}));
    EXPECT_EQ(text(2023, 1), (QStringList{"01/01/2023", "31/01/2023", "20/02/2023"}));
    for (const char* bad : {"0", "13", "x", ""})
        EXPECT_THROW(contractMonth(QLatin1String(bad)), core::KovraError) << bad;
}

TEST_F(ContractsTest, MonthlyReturnAsTheGoldenFile)
{
    kind(true);
    pay({9000});
    // Paid twice in the month alike: one return row with the sums.
    pay({10000, 25, QStringLiteral("2"), QDate(2024, 2, 12), 0, QStringLiteral("0505980450005"), QStringLiteral("Ана Ристова")});
    pay({2000, 25, QStringLiteral("2"), QDate(2024, 2, 28), 0, QStringLiteral("0505980450005"), QStringLiteral("Ана Ристова")});
    // 29 February is the last day of the period and 1 March below the first day past it, so the
    // two guard the upper limit of the month.
    pay({3000, 0, QStringLiteral("3"), QDate(2024, 2, 29), 0, QStringLiteral("0606980450006"), QStringLiteral("Васко Ѓорѓиев"), 0});
    pay({5000, 0, QStringLiteral("1"), QDate(2024, 3, 1)});
    // The time is passed in fixed, which keeps the clock of the run out of the comparison with the
    // golden file.
    const QString path = writeContractReturn(dm, QStringLiteral("2"), QDateTime(QDate(2024, 3, 5), QTime(9, 30, 15)));
    EXPECT_EQ(QDir::cleanPath(path), QDir::cleanPath(work.path() + QStringLiteral("/mi-din/2024/1 - PRVA FIRMA/mi_din_2.xml")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") || xml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"))
        << xml.left(60).toStdString();
    // Both sides are brought to canonical form first, so the XML declaration is checked separately
    // on the raw bytes above.
    EXPECT_EQ(canonicalXml(xml), canonicalXml(golden("mi_din_2.xml")));

    // A month without payments: zeros and no row.
    const QByteArray empty = buildContractReturn(readReturnClient(dm), monthlyReturnDates(2024, 5), readContractReturnRows(c, 5),
                                                 QDateTime(QDate(2024, 6, 1), QTime(8, 0)), QDate(2024, 6, 1));
    // The totals have to be written as "0" and not left out: the text of a missing element is
    // empty and would fail the comparison below.
    const QDomDocument doc = office::readXml(empty, QStringLiteral("mi_din_5.xml"));
    EXPECT_TRUE(doc.elementsByTagName(QStringLiteral("mi_d_in_dynamic")).isEmpty());
    for (const char* e : {"vkupno_broj", "vkupno_ppio", "vkupno_isplaten_neto", "dogovor_delo_broj"})
        EXPECT_EQ(doc.documentElement().firstChildElement(QLatin1String(e)).text(), "0") << e;
}

// The revenue-recipient row of the client's municipality and a treasury list.
class ContractOrdersTest : public ContractsTest {
protected:
    void SetUp() override
    {
        ContractsTest::SetUp();
        // These rows are changed by SQL behind the open datasets. Qclients is therefore refreshed
        // and put back on the client, and the session's datasets are reopened afterwards.
        db().exec(data::Sql("update users set f09=1 where knig=1 and user_id='op1'"));
        db().exec(data::Sql("update clients set opst='22' where knig=1 and client=1"));
        clients.Qclients.refresh();
        clients.Qclients.locate(QStringLiteral("client"), Client);
        (void)shell.activation.reopenDatasets(shell.session());
        Scenario(db(), shell.session()).partner(40, QStringLiteral("Општина Битола"), {{"prkonto", "711115"}});
        money.openLists();
        // The transfer is given only money and no list, so a list with its podsmetka row has to be
        // there before a test calls it.
        money.newList(QDate(2024, 2, 20), {1, {}, false});
        money.Qtris_podsm.append();
        F(money.Qtris_podsm, "podsmetka")->setAsString(QStringLiteral("100000000063095"));
        money.Qtris_podsm.post();
    }

    // Ties the client's municipality 22 to partner 40, whose prkonto 711115 reappears on the tax
    // order. It is kept out of SetUp because one test needs the municipality to be unknown.
    void payee() { db().exec(data::Sql("insert into tris_prid (kn_cli, broj, opis, firma) values ('1#1', 22, 'Битола', 40)")); }

    // obrazec|iznos|pr_podsm|pr_konto|valuta2 of the list's orders.
    QStringList orders()
    {
        // pr_naziv and edb follow the columns named above. Sorting by obrazec and amount makes the
        // result independent of the order of writing.
        QStringList out;
        data::ResultSet rs = db().query(data::Sql(
            "select obrazec, iznos, pr_podsm, pr_konto, valuta2, pr_naziv, edb from tris_trans2 order by obrazec, iznos"));
        while (rs.next())
            out << QStringList{rs.text(0), QString::number(rs.amount(1).roundToUnits()), rs.text(2), rs.text(3),
                               rs.value(4).toDate().toString("dd.MM.yyyy"), rs.text(5), rs.text(6)}
                       .join(u'|');
        return out;
    }
};

TEST_F(ContractOrdersTest, PayeeOrdersAndOneTaxOrderReplacedOnASecondRun)
{
    payee();
    kind(false);
    pay({9000, 0, QStringLiteral("1"), QDate(2024, 2, 5)});
    pay({10000, 25, QStringLiteral("2"), QDate(2024, 2, 12), 0, QStringLiteral("0505980450005"), QStringLiteral("Ана Ристова")});
    pay({0, 0, QStringLiteral("1"), QDate(2024, 2, 18)});
    // The taxes 1000 and 811 go out as one order of 1811. The payment of zero gives no order of
    // its own, yet the tax order carries its date, 18.02.2024.
    const QStringList expected{
        "60|9000|||05.02.2024|Петар Петровски|0101970450001",
        "60|10000|||12.02.2024|Ана Ристова|0505980450005",
        "70|1811|8402201403|711115|18.02.2024|Budzet na RM - Trezorska smetka|МК4030999123456"};
    const ContractOrdersResult r = transferContractOrders(c, clients, money);
    // Counts the orders to payees only; the tax order is reported by the flag.
    EXPECT_EQ(r.orders, 2);
    EXPECT_TRUE(r.taxOrder);
    EXPECT_EQ(orders(), expected);
    EXPECT_EQ(units(money.Qtris_trans1, "vkupno"), 9000 + 10000 + 1811);
    // The second run has to replace the orders of the first; if it added to them, the list would
    // hold six lines and not three.
    transferContractOrders(c, clients, money);
    EXPECT_EQ(orders(), expected);
}

TEST_F(ContractOrdersTest, NoTaxNoTaxOrderAndAnUnknownMunicipalityWritesNothing)
{
    kind(false);
    pay({9000});
    // Without the municipality among the payees the tax cannot go anywhere.
    EXPECT_THROW(transferContractOrders(c, clients, money), core::KovraError);
    // The payee's order of 9000 needs no municipality, but it must not stay behind when the tax
    // order cannot be made.
    EXPECT_TRUE(orders().isEmpty());

    // A payment without tax needs no payee and gives no tax order.
    c.Qdog_delo2.edit();
    // The zero set by hand has to survive the post. If the rules worked the tax out again, 1000
    // would come back and the transfer would throw as above.
    F(c.Qdog_delo2, "persdan")->setAsCurrency(Currency());
    c.Qdog_delo2.post();
    const ContractOrdersResult r = transferContractOrders(c, clients, money);
    EXPECT_EQ(r.orders, 1);
    EXPECT_FALSE(r.taxOrder);
    EXPECT_EQ(orders().size(), 1);
}

} // namespace
} // namespace kovra::test
