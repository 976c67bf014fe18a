// Saving issue lines and their stock check on the real server: the quantity
// rule against the stock cache (warn, refuse, tolerance, reservations,
// automatic cut), what a save writes per kind, and when the lines reach the
// server.

#include "sales_lines_fixture.h"

#include "data/transaction.h"
#include "goods/dm1_goods.h"

#include <functional>
#include <stdexcept>

namespace kovra::sales::testing {
namespace {

// The helpers write straight to the tables through db(), past the datasets under test, so they
// must run before the issue that is to see their rows is opened.
class IssueStockTest : public IssueLinesTest {
public:
    // A reserving order of buyer 15 with lines of A1.
    void reservation(std::initializer_list<const char*> quantities)
    {
        const QString key = goods::dokbroj1(kcg(), M1, QStringLiteral("porac"), 1);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, valuta2, firma)"
                            " values (1,1,2025,?,'M1','porac',1,?,'2025-03-01','2025-12-31',15)",
                            {kcg(), key}));
        // One line per quantity: {"3", "2"} reserves 5 in two lines, so the rule has to add up the
        // order's lines to find the buyer's own share.
        for (const char* kol0 : quantities)
            db().exec(data::Sql("insert into dok2 (dokbroj1, mag, dok, itemno, kol0) values (?,'M1','porac','A1',?)",
                                {key, QLatin1String(kol0)}));
    }

    // kontrola1 = 1 makes the warehouse warn and keep the typed quantity, kontrola2 = 1 makes it
    // refuse. The tests use one or the other.
    void control(int kontrola1, int kontrola2)
    {
        db().exec(data::Sql("update mag set kontrola1=?, kontrola2=? where mag='M1'", {kontrola1, kontrola2}));
        // An open Qmag_iz would still hold the old flags; once closed it has to read the row
        // again.
        goods.Qmag_iz.close();
    }
    // The connection is a parameter so that a test can count through a second one, which does not
    // see uncommitted lines of the first.
    qint64 storedLines(data::Connection& c) { return c.scalar(QStringLiteral("select count(*) from dok2")).toLongLong(); }
};

// A null status means that no status text may appear, and an empty messages list that no message
// may. kept is the quantity left in the line after the rule has run.
struct StockCase {
    const char* name;
    int kontrola1, kontrola2;
    std::function<void(IssueStockTest&)> before;
    const char* header;
    bool automatic;
    const char* kol0;
    const char* kept;
    QStringList messages;
    const char* status;
};

TEST_F(IssueStockTest, QuantityRuleWarnsOrCutsToTheFreeStock)
{
    QStringList status;
    sales.lineStatus = [&status](const QString& s) { status << s; };
    // Reservations: of 10 in stock 8 are reserved, 3 + 2 = 5 of them by buyer 15 himself, so 10 -
    // (8 - 5) = 7 are free to him and 8 only warns. Tolerance: 5.0005 + 0.001 = 5.0015 still
    // covers 5.001. A refused quantity typed by hand drops to 0, while an automatic one is cut to
    // what is there, 6 to 4.
    const StockCase cases[] = {
        {"a warning warehouse keeps the quantity", 1, 0, [](IssueStockTest& t) { t.stock("A1", "5"); }, "", false, "6",
         "6", {QStringLiteral("На залиха има само 5 од шифра A1")}, "На залиха 5"},
        {"no cache row in a refusing warehouse: nothing left", 0, 1, {}, "", false, "3", "0",
         {QStringLiteral("Немате количина на залиха за A1")}, "На залиха 0,001"},
        {"within the tolerance of 0.001", 0, 1, [](IssueStockTest& t) { t.stock("A1", "5.0005"); }, "", false,
         "5.001", "5.001", {}, nullptr},
        {"others' reservations taken off, the buyer's own left", 1, 0,
         [](IssueStockTest& t) {
             t.clientOption("rezerv", 1);
             t.stock("A1", "10", "8");
             t.reservation({"3", "2"});
         },
         "firma=15, cfirma='1#1#15', cg2='3'", false, "8", "8", {QStringLiteral("На залиха има само 7 од шифра A1")},
         "На залиха 7"},
        {"an automatic issue is cut to the stock without a message", 0, 1,
         [](IssueStockTest& t) {
             t.stock("A1", "4");
             t.seed("prd", 1, {}, {{{"itemno", "A1"}, {"kol0", "4"}, {"kol_vl", "4"}}});
         },
         "", true, "6", "4", {}, "На залиха 4"},
    };
    int broj = 0;
    for (const StockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cache is emptied per row because the second one depends on A1 having no cache row at
        // all.
        db().exec(QStringLiteral("delete from zaliha"));
        control(c.kontrola1, c.kontrola2);
        // Rows without a setup hold an empty std::function, and calling that would throw.
        if (c.before)
            c.before(*this);
        openIssue(QStringLiteral("isk"), QLatin1String(c.header), ++broj);
        newLine({{"opis", "ред"}});
        line("itemno")->setAsString(QStringLiteral("A1"));
        // Counted after the item is set, so that only messages raised by the quantity are
        // compared; status is cleared here for the same reason.
        const qsizetype shown = messages().size();
        status.clear();
        autoizlez = c.automatic;
        // An automatic quantity is put into the field by code, not typed, with autoizlez raised
        // just around it so that later rows are checked as manual entry again.
        if (c.automatic)
            put({{"kol0", c.kol0}});
        else
            type("kol0", QLatin1String(c.kol0));
        autoizlez = false;
        EXPECT_EQ(amount("kol0"), QLatin1String(c.kept));
        EXPECT_EQ(messages().mid(shown), c.messages);
        EXPECT_EQ(status, c.status ? QStringList{QString::fromUtf8(c.status)} : QStringList{});
        // The cut is silent, so the requested quantity is kept in the description: 6 asked and 4
        // kept turns "ред" into "ред (6)".
        if (c.automatic)
            EXPECT_EQ(line("opis")->asString(), QStringLiteral("ред (6)"));
        goods.Qizlez2.cancel();
    }
}

// While a generation of documents runs (goods::AutomaticDocuments) the edit
// guard passes without "Може промени" and the stock check is off; both flags
// come down again however the generation ends.
TEST_F(IssueStockTest, AGenerationSkipsTheStockCheckAndLowersItsFlagsAfterwards)
{
    control(0, 1);
    openIssue(QStringLiteral("isk"));
    // Enters 3 of A1, which has no cache row, and returns the quantity the rule left. The line is
    // cancelled so that the lambda can be called again on the same document.
    auto shortLine = [&] {
        newLine({{"opis", "ред"}});
        line("itemno")->setAsString(QStringLiteral("A1"));
        type("kol0", QStringLiteral("3"));
        const QString kept = amount("kol0");
        goods.Qizlez2.cancel();
        return kept;
    };
    // The baseline: without a generation the refusing warehouse cuts 3 to 0, so the 3 expected
    // below can only come from the skipped check.
    EXPECT_EQ(shortLine(), QStringLiteral("0"));
    // With both editing switches off, a new line inside the scope below can only get past the
    // guard through the generation's flag.
    goods.izlezSwitches = {false, false};
    {
        // The flags are tied to this object's lifetime: they come down at the closing brace,
        // before the checks that follow.
        const goods::AutomaticDocuments generation(goods);
        EXPECT_EQ(shortLine(), QStringLiteral("3"));
    }
    EXPECT_FALSE(goods.dok_avtomatski);
    EXPECT_FALSE(goods.bez_proverka_zaliha);
    // The switches are still off, so with the flag lowered the guard must abort this append.
    goods.Qizlez2.append();
    EXPECT_TRUE(goods.Qizlez2.lastOperationAborted());
    // Leaves the scope by an exception: the flags are seen raised inside, and unwinding must
    // destroy the object and lower them before the handler is entered.
    try {
        const goods::AutomaticDocuments generation(goods);
        EXPECT_TRUE(goods.dok_avtomatski && goods.bez_proverka_zaliha);
        throw std::runtime_error("stopped");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(goods.dok_avtomatski);
    EXPECT_FALSE(goods.bez_proverka_zaliha);
}

// A line with a lot is checked against the lot's balance too.
TEST_F(IssueStockTest, LotLineIsCheckedAgainstItsLot)
{
    control(1, 0);
    // control() has just closed Qmag_iz, so its next opening reads this flag along with the rule.
    db().exec(QStringLiteral("update mag set f_lot=1 where mag='M1'"));
    // 100 of the item are plenty for 3, so a warning can only come from the lot, which received 2.
    stock("A1", "100");
    seed("prd", 1, {}, {{{"itemno", "A1"}, {"lot", "L1"}, {"kol0", "2"}, {"kol_vl", "2"}, {"cena_m1", "10"}}});
    openIssue(QStringLiteral("isk"));
    newLine();
    line("itemno")->setAsString(QStringLiteral("A1"));
    // Setting the item also fills in the lot. Without L1 in the line the lot's balance would not
    // be what is tested, hence the assert.
    ASSERT_EQ(line("lot")->asString(), QStringLiteral("L1"));
    const qsizetype shown = messages().size();
    type("kol0", QStringLiteral("3"));
    EXPECT_EQ(messages().mid(shown), QStringList{QStringLiteral("На залиха има само 2 од шифра A1 за лот L1")});
    EXPECT_EQ(amount("kol0"), "3");
}

// A refused quantity is written at once, cut, with the header.
TEST_F(IssueStockTest, RefusedQuantityIsWrittenCut)
{
    control(0, 1);
    stock("A1", "2");
    openIssue(QStringLiteral("isk"));
    newLine();
    line("itemno")->setAsString(QStringLiteral("A1"));
    // Stock is 2 and 3 is typed: the whole quantity is refused and becomes 0, it is not lowered to
    // 2.
    type("kol0", QStringLiteral("3"));
    // The line has already been stored and is open again for correction; the second connection
    // below proves that the row is visible outside this session.
    EXPECT_EQ(goods.Qizlez2.state(), data::DatasetState::Edit);
    auto other = test::newConnection();
    EXPECT_EQ(other->scalar(QStringLiteral("select count(*) from dok2 where (itemno='A1') and (kol0=0)")).toInt(), 1);
}

// Two workstations issue the last of an item: the one that writes second is
// decided by the stock and reservations as they are when its lines are
// written, not by what it read when the quantity was typed.
TEST_F(IssueStockTest, WriteDecidesOnTheStockOfItsOwnTransaction)
{
    auto other = test::newConnection();
    const QString ours = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 1);
    const QString theirs = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 2);
    // The order may share number 1 with our issue because the kind is part of the key.
    const QString order = goods::dokbroj1(kcg(), M1, QStringLiteral("porac"), 1);
    // What the other workstation writes and commits meanwhile.
    const auto issues = [&](const char* kol) {
        // Only a header and a line are inserted; the helper itself does not touch zaliha.
        other->exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data)"
                              " values (?,?,?,?,?,'isk',2,?,'2025-03-10')",
                              {Knig, Client, Godina, kcg(), M1, theirs}));
        other->exec(data::Sql("insert into dok2 (dokbroj1, mag, dok, itemno, kol0, kol_iz) values (?,?,'isk','A1',?,?)",
                              {theirs, M1, QLatin1String(kol), QLatin1String(kol)}));
    };
    const auto reserves = [&](int firma, const char* kol) {
        other->exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, valuta2, firma,"
                              " rezerv) values (?,?,?,?,?,'porac',1,?,'2025-03-01','2099-12-31',?,1)",
                              {Knig, Client, Godina, kcg(), M1, order, firma}));
        other->exec(data::Sql("insert into dok2 (dokbroj1, mag, dok, itemno, kol0) values (?,?,'porac','A1',?)",
                              {order, M1, QLatin1String(kol)}));
    };
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        const char* refusal;   // none: written
    };
    // The buyer wants all 5. After 3 are issued or reserved for buyer 16, 5 - 3 = 2 remain and the
    // write is refused; 3 reserved for buyer 15 do not count against him, so his 5 go through.
    const Case cases[] = {
        {"the last 5 issued: refused, nothing of it written", [&] { issues("5"); }, "Немате количина на залиха за A1"},
        {"3 issued: refused with what is left", [&] { issues("3"); }, "На залиха има само 2 од шифра A1"},
        {"3 reserved for another buyer", [&] { reserves(16, "3"); }, "На залиха има само 2 од шифра A1"},
        {"3 reserved for this buyer: his own", [&] { reserves(15, "3"); }, nullptr},
        {"nothing meanwhile: written", [] {}, nullptr},
    };
    control(0, 1);
    clientOption("rezerv", 1);
    // The receipt and the cache row agree on 5, so typing 5 passes and a refusal can only come
    // from the write.
    seed("prd", 1, {}, {{{"itemno", "A1"}, {"kol0", "5"}, {"kol_vl", "5"}}});
    stock("A1", "5");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openIssue(QStringLiteral("isk"), QStringLiteral("firma=15, cfirma='1#1#15', cg2='3'"));
        newLine();
        line("itemno")->setAsString(QStringLiteral("A1"));
        const qsizetype shown = messages().size();
        type("kol0", QStringLiteral("5"));
        // An assert, since a message at this point would mean that the quantity was already
        // stopped when typed and the write below would prove nothing.
        ASSERT_EQ(messages().size(), shown) << "the cache allows 5 when typed";
        // Has to run between typing and post: this is the gap in which the value read earlier goes
        // stale.
        c.meanwhile();
        QString refused;
        try {
            goods.Qizlez2.post();
        } catch (const core::KovraError& e) {
            refused = e.text();
        }
        EXPECT_EQ(refused, c.refusal ? QString::fromUtf8(c.refusal) : QString());
        // Read through the other connection, so a line that was sent but not committed would not
        // pass for a written one.
        EXPECT_EQ(other->scalar(data::Sql("select count(*) from dok2 where dokbroj1=?", {ours})).toInt(), c.refusal ? 0 : 1);
        EXPECT_EQ(goods.Qizlez2.updatesPending(), c.refusal != nullptr) << "a refused line stays to be corrected";
        // The rows reuse the same document numbers, so pending changes are dropped and both
        // datasets closed, to be read anew by the next openIssue. A refused line would otherwise
        // still be pending there.
        for (data::Query* q : {&goods.Qizlez2, &goods.Qizlez1}) {
            q->cancelUpdates();
            q->close();
        }
        // Removes all three documents, whichever of them the row created; the receipt stays, so
        // the next row starts from 5 again.
        other->exec(data::Sql("delete from dok2 where dokbroj1 in (?,?,?)", {ours, theirs, order}));
        other->exec(data::Sql("delete from dok1 where dokbroj1 in (?,?,?)", {ours, theirs, order}));
    }
}

// A lot line in a refusing warehouse: the write decides on the lot's balance
// as it is then, under the item's lock, as it does on the item's stock.
TEST_F(IssueStockTest, WriteDecidesOnTheLotsBalanceOfItsOwnTransaction)
{
    auto other = test::newConnection();
    const QString ours = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 1);
    const QString theirs = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 2);
    struct Case {
        const char* name;
        const char* lot;   // the other workstation issues 1 or 2 of it meanwhile
        const char* kol;
        const char* refusal;   // none: written
    };
    // Lot L1 holds 2 and the line takes 2. One issued meanwhile leaves 2 - 1 = 1 and refuses the
    // line, two leave nothing; one taken from L2 does not touch L1, so the line is written.
    const Case cases[] = {
        {"half of the lot issued: refused with what is left", "L1", "1", "На залиха има само 1 од шифра A1 за лот L1"},
        {"the whole lot issued", "L1", "2", "Немате колчина на залиха"},
        {"another lot issued: written", "L2", "1", nullptr},
    };
    control(0, 1);
    db().exec(QStringLiteral("update mag set f_lot=1 where mag='M1'"));
    seed("prd", 1, {},
         {{{"itemno", "A1"}, {"lot", "L1"}, {"kol0", "2"}, {"kol_vl", "2"}, {"cena_m1", "10"}},
          {{"itemno", "A1"}, {"lot", "L2"}, {"kol0", "10"}, {"kol_vl", "10"}, {"cena_m1", "10"}}});
    // The item total is 2 + 10 = 12, so even after 2 are issued 10 remain: the item's stock alone
    // would let the line through.
    stock("A1", "12");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openIssue(QStringLiteral("isk"));
        newLine();
        line("itemno")->setAsString(QStringLiteral("A1"));
        // The lot is set explicitly, so the row does not depend on which of the two lots the item
        // brings in.
        put({{"lot", "L1"}});
        const qsizetype shown = messages().size();
        type("kol0", QStringLiteral("2"));
        ASSERT_EQ(messages().size(), shown) << "the lot has 2 when typed";
        other->exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data)"
                              " values (?,?,?,?,?,'isk',2,?,'2025-03-10')",
                              {Knig, Client, Godina, kcg(), M1, theirs}));
        other->exec(data::Sql("insert into dok2 (dokbroj1, mag, dok, itemno, lot, kol0, kol_iz) values (?,?,'isk','A1',?,?,?)",
                              {theirs, M1, QLatin1String(c.lot), QLatin1String(c.kol), QLatin1String(c.kol)}));
        QString refused;
        try {
            goods.Qizlez2.post();
        } catch (const core::KovraError& e) {
            refused = e.text();
        }
        EXPECT_EQ(refused, c.refusal ? QString::fromUtf8(c.refusal) : QString());
        EXPECT_EQ(other->scalar(data::Sql("select count(*) from dok2 where dokbroj1=?", {ours})).toInt(), c.refusal ? 0 : 1);
        EXPECT_EQ(goods.Qizlez2.updatesPending(), c.refusal != nullptr);
        for (data::Query* q : {&goods.Qizlez2, &goods.Qizlez1}) {
            q->cancelUpdates();
            q->close();
        }
        other->exec(data::Sql("delete from dok2 where dokbroj1 in (?,?)", {ours, theirs}));
        other->exec(data::Sql("delete from dok1 where dokbroj1 in (?,?)", {ours, theirs}));
    }
}

// The write waits for the cache row another workstation holds, and goes on
// with what that one wrote once it is committed.
TEST_F(IssueStockTest, WriteTakesTheItemsCacheRowLock)
{
    control(0, 1);
    seed("prd", 1, {}, {{{"itemno", "A1"}, {"kol0", "5"}, {"kol_vl", "5"}}});
    stock("A1", "5");
    openIssue(QStringLiteral("isk"));
    newLine();
    line("itemno")->setAsString(QStringLiteral("A1"));
    type("kol0", QStringLiteral("5"));
    auto other = test::newConnection();
    other->exec(QStringLiteral("start transaction"));
    // The locking read keeps A1's cache row until the rollback below, which is what the post has
    // to run into.
    other->scalar(QStringLiteral("select kolicina from zaliha where itemno='A1' for update"));
    // Shortens the wait to one second, for this session only. The timeout is how the test sees
    // that the post waits for the lock: it surfaces as ConflictError.
    db().exec(QStringLiteral("set session innodb_lock_wait_timeout=1"));
    EXPECT_THROW(goods.Qizlez2.post(), data::ConflictError);
    EXPECT_EQ(other->scalar(QStringLiteral("select count(*) from dok2 where dok='isk'")).toInt(), 0);
    other->exec(QStringLiteral("rollback"));
    // Back to the server's default, so that later statements on this connection wait as usual.
    db().exec(QStringLiteral("set session innodb_lock_wait_timeout=default"));
    goods.Qizlez2.cancelUpdates();
}

// One row: the line's values as entered and the fields that post() must have derived from them.
struct SaveCase {
    const char* name;
    const char* dok;
    const char* header;
    const char* itemno;
    QList<Value> values;
    QList<Value> expected;
};

TEST_F(IssueStockTest, SaveWritesDenarAmountsVatAndValuesByKind)
{
    // Reverse charge: 118 is the net amount, so the VAT of 118 * 0.18 = 21.24 goes to prenddv and
    // izn_ddv stays 0. Export: 100.4 is within 1 of 100 and becomes 100, then 100 * 61.5 = 6150
    // denars; the discount is 200 - 180 = 20, already in denars and not multiplied by kurs again.
    // Sale: 212.4 / 1.18 = 180 net, VAT 32.4, discount 236 - 212.4 = 23.6, value 2 * 40 = 80.
    // Transfer: 2 * 25 = 50 for the shop, 2 * 10 = 20 for the issuer.
    const SaveCase cases[] = {
        {"retail report: VAT in whole denars", "DP", "", "A1",
         {{"kol0", "1"}, {"ddvp", "18"}, {"cena02", "118"}, {"iznos02", "118"}},
         {{"izn_ddv3", "18"}, {"izn_ddv", "18"}, {"iznos3", "118"}, {"iznos2", "118"}, {"iznos1", "100"}}},
        {"export: the gross amount off by less than 1 is the net one", "izvoz", "kurs=61.5", "A1",
         {{"kol0", "1"}, {"ddvp", "0"}, {"cena01", "100"}, {"iznos01", "100"}, {"cena02", "100.4"}, {"iznos02", "100.4"}},
         {{"iznos02", "100"}, {"cena1", "6150"}, {"iznos1", "6150"}, {"iznos2", "6150"}, {"izn_ddv", "0"}}},
        {"export discount in denars, converted once", "izvoz", "kurs=2, grabat=10", "A1",
         {{"kol0", "1"}, {"cena01", "100"}, {"iznos01", "100"}, {"cena02", "90"}, {"iznos02", "90"}},
         {{"iznos1", "200"}, {"iznos2", "180"}, {"izn_rab", "20"}}},
        {"reverse charge: VAT transferred", "isk", "fl2=1", "A1",
         {{"kol0", "1"}, {"ddvp", "18"}, {"cena02", "118"}, {"iznos02", "118"}},
         {{"iznos1", "118"}, {"izn_ddv", "0"}, {"prenddv", "21.24"}}},
        {"a sale: movement, value, VAT, discount", "isk", "", "A1",
         {{"kol0", "2"}, {"ddvp", "18"}, {"cena0", "118"}, {"rabatp", "10"}, {"cena02", "106.2"}, {"iznos02", "212.4"},
          {"cena_m1", "40"}},
         {{"kol_iz", "2"}, {"kol_vl", "0"}, {"pobaruva_m1", "80"}, {"iznos1", "180"}, {"izn_ddv", "32.4"},
          {"izn_rab", "23.6"}}},
        {"a service has no warehouse price", "isk", "", "S1", {{"kol0", "1"}, {"cena_m1", "30"}},
         {{"cena_m1", "0"}, {"pobaruva_m1", "0"}}},
        {"a transfer into a shop at the issuing value: its receiving price kept", "pprm2", "mag2='P1'", "A1",
         {{"kol0", "2"}, {"cena_m1", "10"}, {"cena_m2", "25"}},
         {{"cena_m2", "25"}, {"dolguva_m2", "50"}, {"pobaruva_m1", "20"}, {"cena2", "10"}, {"iznos2", "0"},
          {"cena1", "8.4746"}}},
    };
    int broj = 0;
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        openIssue(QLatin1String(c.dok), QLatin1String(c.header), ++broj);
        newLine({{"itemno", c.itemno}});
        // Put in after the item, so the row's values replace whatever the item filled in.
        put(c.values);
        goods.Qizlez2.post();
        // Read back from the line itself: the save leaves its derived values in the dataset.
        for (const Value& v : c.expected)
            EXPECT_EQ(amount(v.field), QLatin1String(v.value)) << v.field;
    }
}

TEST_F(IssueStockTest, StockControlledLinesReachTheServerAtOnceOthersEvery26th)
{
    auto other = test::newConnection();
    openIssue(QStringLiteral("isk"));
    // These lines are posted before control() is called here. Posting alone keeps them on the
    // client: after 25 the other connection sees none, and the 26th post sends the whole batch.
    for (int i = 1; i <= 26; ++i) {
        newLine({{"itemno", "B2"}, {"kol0", "1"}});
        goods.Qizlez2.post();
        if (i == 25)
            EXPECT_EQ(storedLines(*other), 0);
    }
    EXPECT_EQ(storedLines(*other), 26);

    // With a stock rule set, a single post must arrive at once: 26 + 1 = 27. The stock of 100
    // keeps the rule itself from interfering.
    control(1, 0);
    stock("A1", "100");
    openIssue(QStringLiteral("isk"), {}, 2);
    newLine({{"itemno", "A1"}, {"kol0", "1"}});
    goods.Qizlez2.post();
    EXPECT_EQ(storedLines(*other), 27);
}

} // namespace
} // namespace kovra::sales::testing
