// The fiscal receipt of a bill: the line walk and its rules as a table, and
// the window's dispatch to a register (scripted, simulated over TCP, or a
// receipt file).

#include "core/settings.h"
#include "devices/line_driver.h"
#include "devices/simulated_register.h"
#include "retail/fiscal.h"
#include "retail_bill_fixture.h"
#include "support/recording_desktop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kovra;
using core::Currency;
using retail::fiscal::BillLine;

namespace {

Currency c(const char* text)
{
    return Currency::fromString(QString::fromLatin1(text));
}

BillLine bl(const char* iznos3, const QString& name, int ddvt = 1, std::optional<int> mk = 0, const char* kol0 = "1",
            const char* cena3 = "100", const char* staracena = "100", const char* rabatp = "0",
            const QString& itemno = QStringLiteral("A1"))
{
    return BillLine{c(iznos3), itemno, name, ddvt, mk, c(kol0), c(cena3), c(staracena), c(rabatp)};
}

struct ScriptedLibrary : devices::FiscalLibrary {
    devices::Answer regularAnswer = devices::Answer::ok();
    devices::Answer voidAnswer = devices::Answer::ok();
    QStringList calls;
    std::vector<devices::FiskStavki> regular, storno;
    devices::Answer Redovna_smetka(int port, Currency cash, Currency card, const devices::FiskStavki& a,
                                   const QString&) override
    {
        calls << QStringLiteral("R port %1 cash %2 card %3").arg(port).arg(cash.toString(0), card.toString(0));
        regular.push_back(a);
        return regularAnswer;
    }
    devices::Answer Storno_smetka(int port, const devices::FiskStavki& a, const QString&) override
    {
        calls << QStringLiteral("V port %1").arg(port);
        storno.push_back(a);
        return voidAnswer;
    }
    devices::Answer command(int, const QString&) override { return devices::Answer::ok(); }
    devices::LastReceipt lastReceipt(int) override { return {}; }
};

} // namespace

TEST(FiscalLines, WhichLinesGoWhere)
{
    const std::vector<BillLine> lines = {
        bl("100", QStringLiteral("Леб")),
        bl("-40", QStringLiteral("Сок"), 1, 0, "-2", "20", "20"),
        bl("0", QStringLiteral("Нула")),
        bl("50", QStringLiteral("Без шифра"), 1, 0, "1", "50", "50", "0", QStringLiteral("  ")),
        bl("50", QStringLiteral("   ")),
        bl("-10", QString(), 1, std::nullopt, "1", "10", "10", "0", QString()),
        bl("30", QStringLiteral("  Многу долго име на артикл 30 зн  ")),
    };
    const auto r = retail::fiscal::build(QStringLiteral("S"), lines, {}, false, false);
    ASSERT_EQ(r.regular.count(), 2);
    EXPECT_EQ(r.regular.texts[0], QStringLiteral("Леб"));
    EXPECT_EQ(r.regular.texts[1], QStringLiteral("Многу долго име на арт"));
    ASSERT_EQ(r.storno.count(), 2);
    EXPECT_EQ(r.storno.texts[0], QStringLiteral("Сок"));
    EXPECT_EQ(r.storno.qty[0], c("2"));
    EXPECT_EQ(r.storno.price[0], c("20"));
    EXPECT_EQ(r.storno.texts[1], QString());
    EXPECT_EQ(r.regularLines, 2);
    EXPECT_EQ(r.voidLines, 2);
}

TEST(FiscalLines, TaxCodesAndSecondTexts)
{
    struct Case {
        const char* kind;
        int ddvt;
        std::optional<int> mk;
        bool outside;
        qint32 tax;
        QString second;
    };
    const Case cases[] = {
        {"S", 1, 1, false, 192, QString()},         {"S5", 1, 1, false, 192, QStringLiteral("@")},
        {"S5", 2, 0, false, 193, QString()},        {"S6", 3, 1, false, 194, QStringLiteral("@")},
        {"S7", 0, 0, false, 195, QString()},        {"SY", 1, 0, true, 195, QString()},
        {"S", 2, 0, true, 195, QString()},          {"S5", 3, 1, true, 195, QStringLiteral("@")},
        {"SY55", 1, 1, false, 1, QStringLiteral("1")}, {"SY55", 3, 0, false, 3, QStringLiteral("0")},
        {"SY55", 0, std::nullopt, false, 3, QString()}, {"SY55", 2, 0, true, 4, QStringLiteral("0")},
        {"D12", 1, 1, false, 192, QString()},       {"D12", 0, 1, true, 195, QString()},
        {"DS", 2, 0, false, 66, QString()},         {"DS", 1, 0, true, 68, QString()},
        {"VD", 1, 1, false, 65, QStringLiteral("1")}, {"VD", 0, 0, false, 86, QStringLiteral("0")},
        {"VD", 3, 0, true, 67, QStringLiteral("0")},  {"VS", 1, 1, false, 192, QStringLiteral("1")},
        {"VS", 0, 0, false, 86, QStringLiteral("0")}, {"VI", 2, 0, true, 68, QStringLiteral("0")},
        {"VI", 3, 1, true, 195, QStringLiteral("1")},
    };
    for (const Case& k : cases) {
        const auto r = retail::fiscal::build(QString::fromLatin1(k.kind), {bl("10", QStringLiteral("X"), k.ddvt, k.mk)},
                                             {}, k.outside, false);
        ASSERT_EQ(r.regular.count(), 1) << k.kind;
        EXPECT_EQ(r.regular.tax[0], k.tax) << k.kind << " tariff " << k.ddvt << " outside " << k.outside;
        EXPECT_EQ(r.regular.second[0], k.second) << k.kind << " tariff " << k.ddvt;
    }
}

TEST(FiscalLines, PriceRule)
{
    struct Case {
        const char* kind;
        const char* iznos3;
        const char* cena3;
        const char* staracena;
        const char* rabatp;
        const char* grabat;
        bool billDiscount;
        const char* price;
        const char* discount;
    };
    const Case cases[] = {
        {"S", "1.35", "1.35", "1.50", "10", "0", false, "1.50", "10"},   // small price: old price and discount
        {"S", "45", "45", "50", "10", "0", false, "45", "0"},            // larger: the discounted price
        {"S", "45", "45", "50", "10", "0", true, "50", "10"},            // "Попуст на сметка": the combined discount
        {"S", "42.75", "42.75", "50", "10", "5", true, "50", "14.5"},
        {"S", "42.75", "42.75", "50", "10", "5", false, "42.75", "0"},
        {"S", "47.5", "47.5", "50", "0", "5", true, "50", "5"},
        {"SY55", "1.35", "1.35", "1.50", "10", "0", false, "1.35", "0"},   // SY55 has no small-price rule
        {"S", "1.245", "1.245", "1.245", "0", "0", false, "1.24", "0"},    // cents to the even neighbour
        {"S", "1.255", "1.255", "1.255", "0", "0", false, "1.26", "0"},
        {"S", "-1.35", "1.35", "1.50", "10", "0", false, "1.50", "10"},   // void lines: the small-price rule
        {"S", "-45", "45", "50", "10", "5", true, "45", "0"},             // ... and never the bill's box
    };
    for (const Case& k : cases) {
        const auto r = retail::fiscal::build(QString::fromLatin1(k.kind),
                                             {bl(k.iznos3, QStringLiteral("X"), 1, 0, "1", k.cena3, k.staracena, k.rabatp)},
                                             c(k.grabat), false, k.billDiscount);
        const devices::FiskStavki& a = r.regular.empty() ? r.storno : r.regular;
        ASSERT_EQ(a.count(), 1);
        EXPECT_EQ(a.price[0], c(k.price)) << k.kind << ' ' << k.iznos3 << ' ' << k.staracena << ' ' << k.grabat;
        EXPECT_EQ(a.discount[0], c(k.discount)) << k.kind << ' ' << k.iznos3 << ' ' << k.staracena << ' ' << k.grabat;
    }
}

TEST(FiscalLines, PaymentsPortAndCashLimit)
{
    struct Pay {
        const char* vkupno2;
        const char* platviza;
        const char* cash;
        const char* card;
    };
    for (const Pay& p : {Pay{"1000", "0", "0", "0"}, Pay{"1000", "300", "700", "300"}, Pay{"1000", "1200", "0", "1200"}}) {
        const auto got = retail::fiscal::payment(c(p.vkupno2), c(p.platviza));
        EXPECT_EQ(got.cash, c(p.cash)) << p.vkupno2 << ' ' << p.platviza;
        EXPECT_EQ(got.card, c(p.card)) << p.vkupno2 << ' ' << p.platviza;
    }
    struct Port {
        int comp;
        const char* own;
        int port;
    };
    for (const Port& p : {Port{0, "", 1}, Port{0, "3", 3}, Port{5, "3", 3}, Port{5, "x", 5}, Port{2, "0", 2},
                          Port{2, " 4 ", 4}, Port{0, "-2", 1}})
        EXPECT_EQ(retail::fiscal::port(p.comp, QString::fromLatin1(p.own)), p.port) << p.comp << " '" << p.own << "'";
    EXPECT_FALSE(retail::RetailTab::stop_fiskalna(61500));
    EXPECT_TRUE(retail::RetailTab::stop_fiskalna(61501));
}

namespace kovra::retail::testing {

class FiscalTest : public BillTest {
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        openDay();
        tab->setFiscalLibrary(&library);
    }
    void TearDown() override
    {
        for (const QString& key : touched)
            core::Settings::instance().setValue(key, QString());
        BillTest::TearDown();
    }
    void set(const QString& key, const QString& value)
    {
        core::Settings::instance().setValue(key, value);
        touched << key;
    }
    void kind(const char* vidfisk, int port = 1)
    {
        db().exec(data::Sql("update comp set vidfisk=?, port=? where comp_id='ws1'", {QLatin1String(vidfisk), port}));
        shell.Qcomp.refresh();
    }
    // The current bill's header as the till left it.
    void billHeader(const char* vkupno2, const char* platviza = "0", int fisk = 0, const char* grabat = "0")
    {
        db().exec(data::Sql("update dok3 set vkupno2=?, platviza=?, fisk=?, grabat=? where dokbroj2=?",
                            {QLatin1String(vkupno2), QLatin1String(platviza), fisk, QLatin1String(grabat), bill(1)}));
        reopenBill();
    }
    // A line of the current bill as saved: item, amount, quantity and
    // prices (seen once the bill is opened again).
    void seedLine(const char* itemno, const char* iznos3, const char* kol0 = "1", const char* cena3 = "100",
                  const char* staracena = "100", const char* rabatp = "0")
    {
        db().exec(data::Sql("insert into dok2 (dokbroj1, dokbroj2, knig, client, godina, mag, dok, itemno, citemno,"
                            " kol0, cena3, staracena, rabatp, iznos3) values (?,?,?,?,?,?,'DP',?,?,?,?,?,?,?)",
                            {day(), bill(1), Knig, Client, Godina, P1, QLatin1String(itemno),
                             QStringLiteral("1#1#") + QLatin1String(itemno), QLatin1String(kol0), QLatin1String(cena3),
                             QLatin1String(staracena), QLatin1String(rabatp), QLatin1String(iznos3)}));
    }
    void reopenBill()
    {
        retail.Qdok3.refresh();
        ASSERT_TRUE(retail.Qdok3.locate(QStringLiteral("pblok"), 1));
        retail.Qpblok.close();
        retail.Qpblok.open();
    }
    QStringList messages() { return dialogs().messages(); }

    ScriptedLibrary library;
    QStringList touched;
};

TEST_F(FiscalTest, CashLimitComesFirst)
{
    kind("S");
    seedLine("A1", "100");
    struct Case {
        const char* vkupno2;
        const char* platviza;
        int fisk;
        bool result;
        QString message;
        int calls;
    };
    const Case cases[] = {
        {"61500", "0", 0, true, QString(), 1},
        {"61501", "0", 0, false, RetailTab::kCashLimit, 0},
        {"61501", "0", 1, false, RetailTab::kCashLimit, 0},
        {"1000", "62600", 0, false, RetailTab::kCashLimit, 0},
        {"70000", "8500", 0, true, QString(), 1},
        {"100", "0", 1, true, RetailTab::kAlreadySent, 0},
    };
    for (const Case& k : cases) {
        billHeader(k.vkupno2, k.platviza, k.fisk);
        library.calls.clear();
        dialogs().clearShown();
        EXPECT_EQ(tab->smetka_na_fisk(), k.result) << k.vkupno2 << ' ' << k.platviza << ' ' << k.fisk;
        EXPECT_EQ(messages().value(0), k.message) << k.vkupno2 << ' ' << k.platviza << ' ' << k.fisk;
        EXPECT_EQ(library.calls.size(), k.calls) << k.vkupno2 << ' ' << k.platviza << ' ' << k.fisk;
    }
}

TEST_F(FiscalTest, RegularThenVoidReceiptOfOneBill)
{
    kind("S5", 4);
    db().exec(QStringLiteral("update parts set mk=1 where itemno='B2'"));
    seedLine("A1", "100", "2", "50", "50");
    seedLine("B2", "-40", "-1", "40", "40");
    seedLine("A1", "0", "0", "50", "50");
    billHeader("1000", "300");
    EXPECT_TRUE(tab->smetka_na_fisk());
    EXPECT_EQ(library.calls, (QStringList{QStringLiteral("R port 4 cash 700 card 300"), QStringLiteral("V port 4")}));
    ASSERT_EQ(library.regular.size(), 1u);
    EXPECT_EQ(library.regular[0].count(), 1);
    EXPECT_EQ(library.regular[0].texts[0], QStringLiteral("Леб"));
    EXPECT_EQ(library.regular[0].tax[0], 193);   // tariff 2
    EXPECT_EQ(library.regular[0].second[0], QString());
    EXPECT_EQ(library.regular[0].qty[0], c("2"));
    ASSERT_EQ(library.storno.size(), 1u);
    EXPECT_EQ(library.storno[0].texts[0], QStringLiteral("Сок"));
    EXPECT_EQ(library.storno[0].second[0], QStringLiteral("@"));
    EXPECT_EQ(library.storno[0].qty[0], c("1"));
    // The bill itself is not marked here: the caller does that.
    EXPECT_EQ(db().scalar(data::Sql("select fisk from dok3 where dokbroj2=?", {bill(1)})).toInt(), 0);
}

TEST_F(FiscalTest, BillDiscountBoxCountsOnlyWhileShown)
{
    kind("S");
    seedLine("A1", "42.75", "1", "42.75", "50", "10");
    billHeader("43", "0", 0, "5");
    struct Case {
        bool shown;
        bool ticked;
        const char* price;
        const char* discount;
    };
    for (const Case& k : {Case{false, true, "42.75", "0"}, Case{true, false, "42.75", "0"}, Case{true, true, "50", "14.5"}}) {
        tab->CheckBox114->setHidden(!k.shown);
        tab->CheckBox114->setChecked(k.ticked);
        library.regular.clear();
        EXPECT_TRUE(tab->smetka_na_fisk());
        ASSERT_EQ(library.regular.size(), 1u);
        EXPECT_EQ(library.regular[0].price[0], c(k.price)) << k.shown << k.ticked;
        EXPECT_EQ(library.regular[0].discount[0], c(k.discount)) << k.shown << k.ticked;
    }
}

TEST_F(FiscalTest, FailuresAreNeverSuccess)
{
    kind("S");
    seedLine("A1", "100");
    seedLine("B2", "-40");
    billHeader("100");

    library.regularAnswer = devices::Answer::refused(QStringLiteral("Нема хартија"));
    EXPECT_FALSE(tab->smetka_na_fisk());
    EXPECT_EQ(library.calls.size(), 1);
    EXPECT_TRUE(messages().value(0).contains(QStringLiteral("Нема хартија")));

    // The regular receipt printed, the void one did not: the bill counts as
    // sent, the operator is told and the log keeps it.
    library.calls.clear();
    dialogs().clearShown();
    library.regularAnswer = devices::Answer::ok();
    library.voidAnswer = devices::Answer::none(QStringLiteral("касата не одговори"));
    EXPECT_TRUE(tab->smetka_na_fisk());
    EXPECT_EQ(library.calls.size(), 2);
    EXPECT_TRUE(messages().value(0).contains(QStringLiteral("сторно"))) << qPrintable(messages().value(0));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from log_file where aktivnost like 'Фискална сметка%'")).toInt(), 1);

    // An unknown kind sends nothing and says so.
    library.calls.clear();
    dialogs().clearShown();
    kind("Q9");
    EXPECT_FALSE(tab->smetka_na_fisk());
    EXPECT_TRUE(library.calls.isEmpty());
    EXPECT_TRUE(messages().value(0).contains(QStringLiteral("\"Q9\""))) << qPrintable(messages().value(0));
}

TEST_F(FiscalTest, TooManyLinesAreRefusedBeforeAnythingIsSent)
{
    test::RecordingDesktop desktop;
    office::ScopedDesktop scoped(desktop);
    set(QStringLiteral("fiscal.program.D12"), QStringLiteral("/bin/true"));
    struct Case {
        const char* kind;
        int lines;
        bool sent;
    };
    const Case cases[] = {{"S", 201, true}, {"S", 202, false}, {"D12", 79, false}};
    billHeader("100");
    int seeded = 0;
    for (const Case& k : cases) {
        kind(k.kind);
        for (; seeded < k.lines; ++seeded)
            seedLine("A1", "-1", "-1", "1", "1");
        reopenBill();
        library.calls.clear();
        dialogs().clearShown();
        EXPECT_EQ(tab->smetka_na_fisk(), k.sent) << k.kind << ' ' << k.lines;
        EXPECT_EQ(!library.calls.isEmpty(), k.sent && QLatin1String(k.kind) == QLatin1String("S")) << k.kind;
        EXPECT_EQ(messages().isEmpty(), k.sent) << k.kind << ' ' << qPrintable(messages().value(0));
    }
    EXPECT_TRUE(desktop.started.isEmpty());
}

TEST_F(FiscalTest, SimulatedRegisterOverTcp)
{
    devices::SimulatedRegister reg;
    devices::SimulatedRegisterServer server(reg);
    set(QStringLiteral("fiscal.port.2"), server.address());
    set(QStringLiteral("fiscal.timeout"), QStringLiteral("500"));
    tab->setFiscalLibrary(nullptr);
    kind("S", 2);
    seedLine("A1", "100");
    seedLine("B2", "-40", "-1", "40", "40");
    billHeader("60");

    EXPECT_TRUE(tab->smetka_na_fisk());
    const auto got = reg.receipts();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, devices::protocol::Request::Kind::Regular);
    EXPECT_EQ(got[0].lines.texts[0], QStringLiteral("Леб"));
    EXPECT_EQ(got[1].kind, devices::protocol::Request::Kind::Void);
    EXPECT_EQ(got[1].lines.texts[0], QStringLiteral("Сок"));

    for (auto mode : {devices::SimulatedRegister::Mode::Refuse, devices::SimulatedRegister::Mode::Silent}) {
        reg.clear();
        reg.setMode(mode, QStringLiteral("Фискалната меморија е полна"));
        dialogs().clearShown();
        EXPECT_FALSE(tab->smetka_na_fisk());
        EXPECT_TRUE(reg.receipts().empty());
        EXPECT_EQ(reg.requestsSeen(), 1);   // no void receipt after a failed regular one
        EXPECT_TRUE(messages().value(0).contains(QStringLiteral("\"S\""))) << qPrintable(messages().value(0));
    }
}

// The late-answer register: it prints the receipt but answers after the
// wait. The bill stays open; sent again, the register is asked first and,
// while it does not say, nothing is printed; once it names the bill, the
// bill is marked and only the void receipt still owed is printed.
TEST_F(FiscalTest, LateAnswerRegisterPrintsOneReceiptAndTheBillIsMarked)
{
    devices::SimulatedRegister reg;
    devices::LineDriver driver([&reg](int, QString*) { return devices::simulatedLink(reg); }, 200);
    tab->setFiscalLibrary(&driver);
    kind("S");
    seedLine("A1", "100");
    seedLine("B2", "-40", "-1", "40", "40");
    billHeader("60");
    auto fisk = [this] { return db().scalar(data::Sql("select fisk from dok3 where dokbroj2=?", {bill(1)})).toInt(); };
    auto regularReceipts = [&reg] {
        return std::ranges::count_if(reg.receipts(), [](const devices::protocol::Request& r) {
            return r.kind == devices::protocol::Request::Kind::Regular;
        });
    };

    reg.setMode(devices::SimulatedRegister::Mode::PrintsAnswersLate, {}, 5000);
    tab->Button42Click();
    EXPECT_EQ(fisk(), 0);
    EXPECT_EQ(regularReceipts(), 1);
    EXPECT_TRUE(messages().value(0).contains(QStringLiteral("нема одговор"))) << qPrintable(messages().value(0));

    reg.setMode(devices::SimulatedRegister::Mode::Silent);
    dialogs().clearShown();
    tab->Button42Click();
    EXPECT_EQ(fisk(), 0);
    EXPECT_EQ(reg.receipts().size(), 1u);
    EXPECT_TRUE(messages().value(0).contains(QStringLiteral("ништо не е испратено"))) << qPrintable(messages().value(0));

    reg.setMode(devices::SimulatedRegister::Mode::Accept);
    dialogs().clearShown();
    tab->Button42Click();
    EXPECT_EQ(fisk(), 1);
    const auto got = reg.receipts();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(regularReceipts(), 1);
    EXPECT_EQ(got[1].kind, devices::protocol::Request::Kind::Void);
    EXPECT_EQ(got[1].bill, bill(1));
    EXPECT_TRUE(messages().value(0).contains(QStringLiteral("не се печати повторно"))) << qPrintable(messages().value(0));
}

TEST_F(FiscalTest, ReceiptFileOfAHandOverKind)
{
    QTemporaryDir dir;
    test::RecordingDesktop desktop;
    office::ScopedDesktop scoped(desktop);
    set(QStringLiteral("fiscal.folder"), dir.path());
    set(QStringLiteral("fiscal.program.VD"), QStringLiteral("/bin/true --vd"));
    db().exec(data::Sql("update clients set neddv=1 where client=?", {Client}));
    clients.Qclients.setParam(QStringLiteral("knig"), Knig);
    clients.Qclients.open();
    ASSERT_TRUE(clients.Qclients.locate(QStringLiteral("client"), Client));
    kind("VD");
    seedLine("A1", "100", "2", "50", "50");
    seedLine("B2", "100", "1", "100", "100");
    billHeader("200", "50");

    EXPECT_TRUE(tab->smetka_na_fisk());
    ASSERT_EQ(desktop.started.size(), 1);
    EXPECT_EQ(desktop.started[0].program, QStringLiteral("/bin/true"));
    EXPECT_EQ(desktop.started[0].arguments, QStringList{QStringLiteral("--vd")});
    QFile f(dir.path() + QStringLiteral("/Razvigorec.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Outside VAT the VD letters stay those of the tariffs; a card part ends with #K.
    EXPECT_EQ(f.readAll(), QByteArray("#F\r\n@\xcb\xe5\xe1;B;50.00;2.00;0;0\r\n@\xd1\xee\xea;A;100.00;1.00;0;0\r\n#K\r\n"));
    EXPECT_EQ(vi->StatusBar1->currentMessage(), QStringLiteral("Vardarec Razvigorec.txt"));
}

} // namespace kovra::retail::testing
