// The fiscal register outside the bills: the cash invoice of an outgoing
// document (its lines, payment, sign of the kind, the mark it leaves), the
// balancing amounts, and the register's reports from the page "Прегледи".

#include "devices/simulated_register.h"
#include "retail/fiscal.h"
#include "retail_bill_fixture.h"
#include "sales/f_vi_outgoing.h"

#include <QFile>

namespace kovra::retail::testing {
namespace {

using core::Currency;
using fiscal::DocumentLine;

// Checks how receipt lines are built from document lines and balancing amounts, and what the
// retail page does with them. The first two tests call the builders directly. The others run on
// RegisterTest, which prepares the page and, where needed, a stored outgoing document, then calls
// the page's click handlers. Results are read from the calls kept by RecordingLibrary or from what
// the register or its file received, from the messages shown and from the stored mark fisk. The
// register kind of workstation ws1 decides which path a click takes, so it is set before the
// click.
Currency c(const char* text) { return Currency::fromString(QLatin1String(text)); }

// The arguments stand in the order the tests vary them, while DocumentLine is filled by position
// in another order: amount, item, description, tariff, mk, quantity, price. A change to the member
// order of DocumentLine has to be followed here.
DocumentLine dl(const char* iznos02, const QString& item, const QString& opis = {}, const char* kol0 = "1",
                const char* cena02 = "100", int ddvt = 1, std::optional<int> mk = 0)
{
    return DocumentLine{c(iznos02), item, opis, ddvt, mk, c(kol0), c(cena02)};
}

TEST(CashInvoiceLines, TextsPricesAndSigns)
{
    // Each line is there for one rule: a text that is too long, two prices that end on half a
    // hundredth, a negative amount with a blank description, and a zero amount that must reach
    // neither receipt.
    const std::vector<DocumentLine> lines = {
        dl("236", QStringLiteral("Сервис на компјутер"), QStringLiteral("годишен договор")),
        dl("118.005", QStringLiteral("Сок"), {}, "1", "118.005"),
        dl("118.015", QStringLiteral("Сок"), {}, "1", "118.015"),
        dl("-236", QStringLiteral("Вода"), QStringLiteral(" "), "-2", "118"),
        dl("0", QStringLiteral("Нула")),
    };
    auto r = fiscal::buildCashInvoice(QStringLiteral("S"), lines, 1, false);
    ASSERT_EQ(r.regular.count(), 3);
    // Item and description are joined by a space and cut at 22 characters: the item takes 19, the
    // space makes 20, and two letters of the description still fit.
    EXPECT_EQ(r.regular.texts[0], QStringLiteral("Сервис на компјутер го"));
    // Halves go to the even hundredth: 118.005 becomes 118.00 and 118.015 becomes 118.02. Rounding
    // halves up would give 118.01 here.
    EXPECT_EQ(r.regular.price[1], c("118"));
    EXPECT_EQ(r.regular.price[2], c("118.02"));
    EXPECT_EQ(r.regular.discount[2], Currency());
    ASSERT_EQ(r.storno.count(), 1);
    // A description of blanks adds nothing to the text, not even the joining space.
    EXPECT_EQ(r.storno.texts[0], QStringLiteral("Вода"));
    // The void receipt carries the quantity without its sign, so -2 is sent as 2.
    EXPECT_EQ(r.storno.qty[0], c("2"));

    // The kind's sign turns them round; 0 sends none.
    r = fiscal::buildCashInvoice(QStringLiteral("S"), lines, -1, false);
    // With sign -1 the three positive lines become voids and the negative one becomes a regular
    // sale; the zero line still goes nowhere.
    EXPECT_EQ(r.regular.count(), 1);
    EXPECT_EQ(r.storno.count(), 3);
    r = fiscal::buildCashInvoice(QStringLiteral("S"), lines, 0, false);
    EXPECT_TRUE(r.regular.empty() && r.storno.empty());

    // A client outside VAT: family D keeps the tariff letters, S does not.
    const std::vector<DocumentLine> one = {dl("10", QStringLiteral("X"), {}, "1", "10", 2)};
    EXPECT_EQ(fiscal::buildCashInvoice(QStringLiteral("DS"), one, 1, true).regular.tax[0], 66);
    // 195 is the code that balancingTaxCode gives for 0% on kind S, so the line's own tariff 2 is
    // dropped for a client outside VAT.
    EXPECT_EQ(fiscal::buildCashInvoice(QStringLiteral("S"), one, 1, true).regular.tax[0], 195);
}

TEST(Balancing, LinesAndTaxCodes)
{
    // The four amounts stand in the order 0%, 5%, 18%, 10%, not by rising rate. A positive amount
    // becomes a regular line, a negative one a void line with the sign removed, and a zero makes
    // no line.
    auto r = fiscal::buildBalancing(QStringLiteral("S"), {100, 0, -50, 0}, false);
    ASSERT_EQ(r.regular.count(), 1);
    EXPECT_EQ(r.regular.texts[0], QStringLiteral("ПРОМЕТ 0%"));
    EXPECT_EQ(r.regular.price[0], c("100"));
    EXPECT_EQ(r.regular.qty[0], c("1"));
    EXPECT_EQ(r.regular.tax[0], 195);
    ASSERT_EQ(r.storno.count(), 1);
    EXPECT_EQ(r.storno.texts[0], QStringLiteral("СТОРНО 18%"));
    EXPECT_EQ(r.storno.price[0], c("50"));
    EXPECT_EQ(r.storno.tax[0], 192);

    r = fiscal::buildBalancing(QStringLiteral("VD"), {-1, 2, 3, -4}, false);
    EXPECT_EQ(r.regular.texts[0], QStringLiteral("ПРОМЕТ 5%"));
    EXPECT_EQ(r.regular.texts[1], QStringLiteral("ПРОМЕТ 18%"));
    EXPECT_EQ(r.storno.texts[0], QStringLiteral("СТОРНО 0%"));
    EXPECT_EQ(r.storno.texts[1], QStringLiteral("СТОРНО 10%"));
    EXPECT_EQ(r.regular.second[0], QStringLiteral("0"));

    struct Case {
        const char* kind;
        bool outside;
        qint32 r0, r5, r18, r10;
    };
    // The kinds fall into groups that share their codes. The V kinds differ from the D kinds only
    // at 0%, with 86 in place of 67. SY55 is listed with both values of the flag because there a
    // client outside VAT changes the 0% code from 3 to 4 and leaves the other rates alone.
    const Case cases[] = {{"S5", false, 195, 193, 192, 194}, {"SY", true, 195, 193, 192, 194},
                          {"D12", false, 67, 66, 65, 67},    {"DS", true, 67, 66, 65, 67},
                          {"VD", false, 86, 66, 65, 67},     {"VS", false, 86, 66, 65, 67},
                          {"SY55", false, 3, 2, 1, 3},       {"SY55", true, 4, 2, 1, 3}};
    for (const Case& k : cases) {
        const QString kind = QLatin1String(k.kind);
        EXPECT_EQ(fiscal::balancingTaxCode(kind, 0, k.outside), k.r0) << k.kind;
        EXPECT_EQ(fiscal::balancingTaxCode(kind, 5, k.outside), k.r5) << k.kind;
        EXPECT_EQ(fiscal::balancingTaxCode(kind, 18, k.outside), k.r18) << k.kind;
        EXPECT_EQ(fiscal::balancingTaxCode(kind, 10, k.outside), k.r10) << k.kind;
    }
    // Blanks around the number and a minus sign are accepted. The refused texts below are a letter
    // O among the digits, an empty text, a decimal fraction and a blank inside the number.
    EXPECT_EQ(fiscal::wholeNumber(QStringLiteral(" -50 ")), -50);
    for (const char* bad : {"1O0", "", "10.5", "1 000"})
        EXPECT_FALSE(fiscal::wholeNumber(QLatin1String(bad))) << bad;
}

// Stands in for the register library: it answers ok to each receipt and command and keeps what it
// was given, so a test can check the order of the calls as well as their content. The letters R, V
// and C tell a regular receipt, a void receipt and a plain command apart.
struct RecordingLibrary : devices::FiscalLibrary {
    QStringList calls;
    std::vector<devices::FiskStavki> regular, storno;
    devices::Answer Redovna_smetka(int port, Currency cash, Currency card, const devices::FiskStavki& a,
                                   const QString&) override
    {
        // The amounts are written without decimals, which is why the tests compare with texts such
        // as "cash 60000".
        calls << QStringLiteral("R port %1 cash %2 card %3").arg(port).arg(cash.toString(0), card.toString(0));
        regular.push_back(a);
        return devices::Answer::ok();
    }
    devices::Answer Storno_smetka(int port, const devices::FiskStavki& a, const QString&) override
    {
        calls << QStringLiteral("V port %1").arg(port);
        storno.push_back(a);
        return devices::Answer::ok();
    }
    devices::Answer command(int port, const QString& text) override
    {
        calls << QStringLiteral("C port %1 %2").arg(port).arg(text);
        return devices::Answer::ok();
    }
    devices::LastReceipt lastReceipt(int) override { return {}; }
};

class RegisterTest : public BillTest {
protected:
    // Partner 15 has to exist because document() stores its documents with firma 15. The kind is
    // set last, when the outgoing tab and the library are already installed on the page.
    void SetUp() override
    {
        BillTest::SetUp();
        kinds(P1, {"isk"});
        scenario.partner(15, QStringLiteral("Купувач"));
        outgoing = new sales::OutgoingTab(*vi, sales, goods, items, shell, clients, ledger);
        tab->installOutgoing(*outgoing);
        tab->setFiscalLibrary(&library);
        kind("S");
    }
    void TearDown() override
    {
        // The library is a member of this class and is destroyed before the members of the base
        // fixture, so the page must let go of the pointer first.
        tab->setFiscalLibrary(nullptr);
        // Closes the queries in the reverse of the order in which document() opens them, the line
        // query first and the shop query last.
        for (data::Query* q : {&goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz, &goods.Qdok_iz, &goods.Qmag_iz})
            q->close();
        // Settings are reached through one shared instance, so the values a test wrote through
        // set() are blanked here and do not carry over into the next test.
        for (const QString& key : touched)
            core::Settings::instance().setValue(key, QString());
        BillTest::TearDown();
    }
    void set(const QString& key, const QString& value)
    {
        core::Settings::instance().setValue(key, value);
        touched << key;
    }
    void kind(const char* vidfisk)
    {
        // Port 1 is stored along with the kind; it is the port seen in the recorded calls and the
        // one that the setting fiscal.port.1 belongs to. The refresh is needed because the row is
        // changed by SQL, behind the back of the open query.
        db().exec(data::Sql("update comp set vidfisk=?, port=1 where comp_id='ws1'", {QLatin1String(vidfisk)}));
        shell.Qcomp.refresh();
    }
    // An outgoing document 1 of the shop with `lines` (item, quantity,
    // price with VAT), its amount and card part, opened as the tab opens it.
    QString document(const char* dolguva, const char* tros6,
                     std::initializer_list<std::tuple<const char*, const char*, const char*>> lines)
    {
        const QString key = goods::dokbroj1(kcg(), P1, QStringLiteral("isk"), 1);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, firma,"
                            " dolguva_f, tros6) values (?,?,?,?,?,?,'isk',1,?,'2025-03-15',15,?,?)",
                            {Knig, Client, Godina, kcg(), P1, goods::cmag(Knig, Client, P1), key,
                             QLatin1String(dolguva), QLatin1String(tros6)}));
        for (const auto& [itemno, kol0, cena02] : lines) {
            // The amount is computed from quantity and price, so 500 at 140 is stored as 70000.
            // The document's total comes from the dolguva argument and is not derived from the
            // lines; a test has to keep the two in agreement.
            const Currency amount = c(kol0) * c(cena02);
            storedLine(key, QLatin1String(itemno),
                       {{QStringLiteral("kol0"), QLatin1String(kol0)},
                        {QStringLiteral("cena02"), QLatin1String(cena02)},
                        {QStringLiteral("iznos02"), amount.toString(4)},
                        {QStringLiteral("opis"), QString()}});
        }
        // The workstation row is pointed at the shop and the kind before the queries open. Then
        // each level is opened and placed on its row before the next one: shop, kind, document,
        // lines.
        db().exec(data::Sql("update comp set mag_iz=?, dok_iz='isk' where comp_id='ws1'", {P1}));
        shell.Qcomp.refresh();
        goods.Qmag_iz.open();
        // EXPECT is used here and below because an ASSERT returns without a value and cannot stand
        // in a function that returns the key.
        EXPECT_TRUE(goods.Qmag_iz.locate(QStringLiteral("mag"), P1));
        goods.Qdok_iz.open();
        EXPECT_TRUE(goods.Qdok_iz.locate(QStringLiteral("dok"), QStringLiteral("isk")));
        goods.QList_iz.open();
        EXPECT_TRUE(goods.QList_iz.locate(QStringLiteral("dokbroj1"), key));
        goods.Qizlez1.open();
        goods.Qizlez2.open();
        // The cash invoice is refused without a message while this box is clear, as
        // CashInvoiceRefusals shows, so a document starts with it checked.
        outgoing->CheckBox1->setChecked(true);
        return key;
    }
    // Reads the mark from the table and not from the open query, so it proves that the mark was
    // saved.
    int fisk(const QString& key) { return db().scalar(data::Sql("select fisk from dok1 where dokbroj1=?", {key})).toInt(); }
    QStringList messages() { return dialogs().messages(); }

    sales::OutgoingTab* outgoing = nullptr;   // owned by vi
    RecordingLibrary library;
    QStringList touched;
};

} // namespace

TEST_F(RegisterTest, CashInvoiceCardAndCashAndTheMark)
{
    // Of the total of 70000 the card part is 10000, so 60000 is sent as cash, which still passes
    // the cash limit.
    const QString key = document("70000", "10000", {{"B2", "500", "140"}});
    EXPECT_FALSE(tab->Button47->isHidden());
    EXPECT_EQ(tab->Button47Click(), FiscalDone::Sent);
    EXPECT_EQ(library.calls, QStringList{QStringLiteral("R port 1 cash 60000 card 10000")});
    ASSERT_EQ(library.regular.size(), 1u);
    EXPECT_EQ(library.regular[0].qty[0], c("500"));
    EXPECT_EQ(fisk(key), 1);
    // The first click left fisk at 1; the second is stopped by that mark and the library gets no
    // second call.
    EXPECT_EQ(tab->Button47Click(), FiscalDone::Refused);
    EXPECT_EQ(messages(), QStringList{RetailTab::kAlreadySent});
    EXPECT_EQ(library.calls.size(), 1);
}

TEST_F(RegisterTest, CashInvoiceRefusals)
{
    const QString key = document("70000", "0", {{"B2", "500", "140"}});
    EXPECT_EQ(tab->Button47Click(), FiscalDone::Refused);
    // With no card part the whole 70000 counts as cash and is over the limit; the message ends
    // with that amount.
    EXPECT_EQ(messages(), QStringList{RetailTab::kCashLimit + QStringLiteral(" 70000")});
    // "Може промени" clear, a posted document: silent.
    dialogs().clearShown();
    // Paying everything by card takes the cash limit out of play, so the refusals that follow can
    // come only from the cleared box and from the posting order.
    db().exec(data::Sql("update dok1 set tros6=70000 where dokbroj1=?", {key}));
    goods.Qizlez1.refresh();
    outgoing->CheckBox1->setChecked(false);
    EXPECT_EQ(tab->Button47Click(), FiscalDone::Refused);
    outgoing->CheckBox1->setChecked(true);
    db().exec(data::Sql("update dok1 set nalog='10-0001' where dokbroj1=?", {key}));
    goods.Qizlez1.refresh();
    EXPECT_EQ(tab->Button47Click(), FiscalDone::Refused);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(library.calls.isEmpty());
    EXPECT_EQ(fisk(key), 0);
}

// A kind whose sign is 0: no line qualifies, nothing goes, no mark.
TEST_F(RegisterTest, CashInvoiceWithoutLinesForTheRegister)
{
    // The sign of the kind is changed before document() opens the query of kinds, so the page
    // reads the 0.
    db().exec(QStringLiteral("update dok set pob=0 where dok='isk'"));
    const QString key = document("236", "0", {{"B2", "2", "118"}});
    EXPECT_EQ(tab->Button47Click(), FiscalDone::NothingSent);
    EXPECT_EQ(messages(), QStringList{RetailTab::kNothingToRegister});
    EXPECT_TRUE(library.calls.isEmpty());
    EXPECT_EQ(fisk(key), 0);
}

TEST_F(RegisterTest, CashInvoiceOfDsWritesTheD12File)
{
    kind("DS");
    set(QStringLiteral("fiscal.program.DS"), QStringLiteral("/bin/true"));
    set(QStringLiteral("fiscal.operator_password"), QStringLiteral("1234"));
    const QString key = document("236", "0", {{"B2", "2", "118"}});
    EXPECT_EQ(tab->Button47Click(), FiscalDone::Sent);
    QFile f(fiscalFolder.path() + QStringLiteral("/smetka.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The expected file is built from the same line as kind D12, which shows that DS shares that
    // format. The context is read from the settings after they were set, so both sides use the
    // same values.
    const auto receipts =
        fiscal::buildCashInvoice(QStringLiteral("D12"), {dl("236", QStringLiteral("Сок"), {}, "2", "118")}, 1, false);
    devices::ReceiptContext ctx = devices::ReceiptContext::fromSettings();
    EXPECT_EQ(f.readAll(), devices::David_redovna({}, {}, receipts.regular, ctx));
    ASSERT_EQ(uiScope->desktop().started.size(), 1);
    EXPECT_EQ(uiScope->desktop().started[0].program, QStringLiteral("/bin/true"));
    EXPECT_EQ(fisk(key), 1);
}

TEST_F(RegisterTest, BalancingAmounts)
{
    // Takes the amounts in the builder's order, 0%, 5%, 18%, 10%; the last of them belongs to
    // Edit87, not to a box next to Edit53.
    auto boxes = [this](const char* a0, const char* a5, const char* a18, const char* a10) {
        tab->Edit51->setText(QLatin1String(a0));
        tab->Edit52->setText(QLatin1String(a5));
        tab->Edit53->setText(QLatin1String(a18));
        tab->Edit87->setText(QLatin1String(a10));
    };
    boxes("100", "0", "-50", "0");
    EXPECT_EQ(tab->Button209Click(), FiscalDone::Sent);
    // Mixed signs make two receipts, the regular one first. Its cash and card are both sent as 0.
    // After a successful sending the boxes return to 0, so a second click cannot repeat the
    // amounts.
    EXPECT_EQ(library.calls, (QStringList{QStringLiteral("R port 1 cash 0 card 0"), QStringLiteral("V port 1")}));
    EXPECT_EQ(library.regular[0].texts[0], QStringLiteral("ПРОМЕТ 0%"));
    EXPECT_EQ(library.storno[0].texts[0], QStringLiteral("СТОРНО 18%"));
    EXPECT_EQ(library.storno[0].price[0], c("50"));
    for (QLineEdit* e : {tab->Edit51, tab->Edit52, tab->Edit53, tab->Edit87})
        EXPECT_EQ(e->text(), QStringLiteral("0"));

    library.calls.clear();
    // The limit is applied to the sum: 30000 and 40000 make 70000 on one receipt. With -40000 the
    // second amount moves to the void receipt and both are sent.
    boxes("0", "30000", "40000", "0");
    EXPECT_EQ(tab->Button209Click(), FiscalDone::Refused);
    EXPECT_EQ(messages(), QStringList{RetailTab::kCashLimit});
    EXPECT_TRUE(library.calls.isEmpty());
    boxes("0", "30000", "-40000", "0");
    EXPECT_EQ(tab->Button209Click(), FiscalDone::Sent);
    EXPECT_EQ(library.calls.size(), 2);

    library.calls.clear();
    dialogs().clearShown();
    boxes("1O0", "0", "0", "0");
    EXPECT_EQ(tab->Button209Click(), FiscalDone::Refused);
    EXPECT_EQ(messages(), QStringList{RetailTab::kNotWholeNumber});
    EXPECT_TRUE(library.calls.isEmpty());
    EXPECT_EQ(tab->Edit51->text(), QStringLiteral("1O0")) << "the typed text stays to be corrected";
}

// The daily report of "Прегледи" needs "Може нулирање на каса"; the box is
// clear and the button disabled after it. S and S5 go to the register.
TEST_F(RegisterTest, ReportsFromTheReviewsPage)
{
    // The register is declared before its server, so it is destroyed after it and the server does
    // not outlive what it serves.
    devices::SimulatedRegister reg;
    devices::SimulatedRegisterServer server(reg);
    set(QStringLiteral("fiscal.port.1"), server.address());
    set(QStringLiteral("fiscal.timeout"), QStringLiteral("2000"));
    // Without a library the page talks to the address in fiscal.port.1, which here is the
    // simulated register.
    tab->setFiscalLibrary(nullptr);

    EXPECT_FALSE(tab->Button51->isEnabled());
    // The handler checks the permission itself and does not rely on the disabled button, because
    // it can be called directly.
    EXPECT_EQ(tab->Button51Click(), FiscalDone::Refused);
    EXPECT_TRUE(reg.commands().isEmpty());
    // Setting the box from code emits no clicked signal, so the handler that enables the button is
    // called by hand.
    tab->CheckBox79->setChecked(true);
    tab->CheckBox79Click();
    EXPECT_TRUE(tab->Button51->isEnabled());
    EXPECT_EQ(tab->Button51Click(), FiscalDone::Sent);
    EXPECT_FALSE(tab->CheckBox79->isChecked());
    EXPECT_FALSE(tab->Button51->isEnabled());

    kind("S5");
    EXPECT_EQ(tab->Button52Click(), FiscalDone::Sent);
    // The amount typed here also appears in Edit11, and the dates typed below reach Edit27 in the
    // same way, so the paired boxes stay equal.
    tab->Edit13->setText(QStringLiteral("-300"));
    EXPECT_EQ(tab->Button53Click(), FiscalDone::Sent);
    EXPECT_EQ(tab->Edit11->text(), QStringLiteral("-300"));
    EXPECT_EQ(tab->Button217Click(), FiscalDone::Sent);
    EXPECT_EQ(reg.commands(), (QStringList{QStringLiteral("E"), QStringLiteral("E2"), QStringLiteral("F-300"),
                                           QStringLiteral("=15-03-25 10:00:00")}));
    // No short report for the library kinds.
    tab->Edit59->setText(QStringLiteral("010325"));
    tab->Edit60->setText(QStringLiteral("310325"));
    EXPECT_EQ(tab->Edit27->text(), QStringLiteral("010325"));
    EXPECT_EQ(tab->Button110Click(), FiscalDone::NothingSent);
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(RegisterTest, ShortReportAndServiceMoneyInputs)
{
    kind("SY55");
    set(QStringLiteral("fiscal.program.SY55"), QStringLiteral("/bin/true"));
    tab->Edit27->setText(QStringLiteral("010325"));
    // The dates are typed as day, month and year with two digits each; 31 February does not exist,
    // so the report is refused before anything is written.
    tab->Edit28->setText(QStringLiteral("310225"));
    EXPECT_EQ(tab->Button110Click(), FiscalDone::Refused);
    EXPECT_EQ(messages(), QStringList{RetailTab::kBadShortDates});
    tab->Edit28->setText(QStringLiteral("310325"));
    EXPECT_EQ(tab->Button110Click(), FiscalDone::Sent);
    QFile f(fiscalFolder.path() + QStringLiteral("/pf500.in"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[^0\t01-03-25\t31-03-25\t\r\n"));
    // An open QFile cannot be opened again, and the file has to be read anew after the next
    // report. That report replaces the old content and does not add to it.
    f.close();

    dialogs().clearShown();
    tab->Edit11->setText(QStringLiteral("5OO"));
    EXPECT_EQ(tab->Button50Click(), FiscalDone::Refused);
    EXPECT_EQ(messages(), QStringList{RetailTab::kNotWholeNumber});
    // The minus sign does not reach the file: -500 is written as 500.
    tab->Edit11->setText(QStringLiteral("-500"));
    EXPECT_EQ(tab->Button50Click(), FiscalDone::Sent);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("(F1\t500\t\r\n"));
}

TEST_F(RegisterTest, ComTestListsThePorts)
{
    // The list of ports is a replaceable function, so the test does not depend on the machine it
    // runs on. The button is a switch: the first click shows the list and the register kind, the
    // second hides them.
    tab->serialPorts = [] { return QStringList{QStringLiteral("COM1"), QStringLiteral("COM3")}; };
    EXPECT_TRUE(tab->ListBox2->isHidden());
    tab->Button250Click();
    EXPECT_FALSE(tab->ListBox2->isHidden());
    EXPECT_FALSE(tab->DBText159->isHidden());
    EXPECT_EQ(tab->ListBox2->count(), 2);
    EXPECT_EQ(tab->DBText159->text(), QStringLiteral("S"));
    tab->Button250Click();
    EXPECT_TRUE(tab->ListBox2->isHidden());
    EXPECT_TRUE(tab->DBText160->isHidden());
}

TEST_F(RegisterTest, CashInvoiceButtonFollowsKindAndDevice)
{
    document("100", "0", {{"B2", "1", "100"}});
    EXPECT_FALSE(tab->Button47->isHidden());
    EXPECT_FALSE(outgoing->DBCheckBox16->isHidden());
    // The open document stays as it is; the refresh inside kind() alone is enough to hide the
    // button and the box.
    kind("");
    EXPECT_TRUE(tab->Button47->isHidden());
    EXPECT_TRUE(outgoing->DBCheckBox16->isHidden());
}

} // namespace kovra::retail::testing
