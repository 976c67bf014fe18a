// Issue lines on Qizlez2: the item choice and its default price from each
// source, the lot taken only when it is the one lot at one price, the
// figures shown beside a line, and the line guard at entry and at the write.

#include "sales_lines_fixture.h"

#include "data/transaction.h"

#include <functional>

namespace kovra::sales::testing {
namespace {

const QString kGroupMismatch = QStringLiteral("Разлика во ценовната група на документот и купувачот!");

class IssueItemTest : public IssueLinesTest {
public:
    void lastPrice(bool on) { sales.poslednaCenaIz = on; }
};

struct PriceCase {
    const char* name;
    const char* dok;
    const char* header;
    std::function<void(IssueItemTest&)> before;
    const char* itemno;
    QList<Value> expected;
    QStringList messages;
};

TEST_F(IssueItemTest, DefaultPriceComesFromTheFirstSourceThatHasOne)
{
    const PriceCase cases[] = {
        {"price group of another buyer: the message, the document's group", "isk", "firma=15, cfirma='1#1#15', cg2='2'",
         {}, "A1", {{"cena0", "120"}, {"cena02", "120"}, {"cena01", "101.6949"}, {"ddvp", "18"}}, {kGroupMismatch}},
        {"no price group: nothing", "isk", "cg2='-1'", {}, "A1", {{"cena0", "0"}, {"cena02", "0"}, {"cena01", "0"}}, {}},
        {"export: no VAT, the price is the net price in currency", "izvoz", "cg2='1'", {}, "A1",
         {{"ddvp", "0"}, {"cena01", "110"}, {"cena0", "110"}, {"cena02", "110"}}, {}},
        {"tender line: its net price and discount", "isk", "firma=15, cfirma='1#1#15', cg2='3', orderno='T1'",
         [](IssueItemTest& t) {
             t.seed("tend", 1, QStringLiteral("firma=15, orderno='T1'"),
                    {{{"itemno", "A1"}, {"cena02", "89.68"}, {"cena01", "80"}, {"rabatp2", "5"}}});
         },
         "A1", {{"cena01", "80"}, {"rabatp2", "5"}, {"cena02", "89.68"}, {"cena0", "0"}}, {}},
        {"the buyer's last price over his group's", "isk", "firma=15, cfirma='1#1#15', cg2='3'",
         [](IssueItemTest& t) {
             t.lastPrice(true);
             t.seed("isk", 7, QStringLiteral("firma=15"), {{{"itemno", "A1"}, {"cena2", "95"}, {"kol_iz", "1"}}});
         },
         "A1", {{"cena0", "95"}, {"cena02", "95"}}, {}},
        {"sales history when nothing else gives a price", "isk", "firma=15, cfirma='1#1#15', cg2='-1'",
         [](IssueItemTest& t) {
             t.lastPrice(false);
             t.seed("isk", 8, QStringLiteral("firma=15"), {{{"itemno", "B2"}, {"cena2", "77"}, {"kol_iz", "1"}}});
         },
         "B2", {{"cena0", "77"}, {"cena02", "77"}}, {kGroupMismatch}},
        {"an unknown item: no name, no prices", "isk", "cg2='1'", {}, "ZZ", {{"cena0", "0"}, {"cena02", "0"}},
         {QStringLiteral("Таков артикал не постои ZZ")}},
    };
    int broj = 100;
    for (const PriceCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            c.before(*this);
        openIssue(QLatin1String(c.dok), QLatin1String(c.header), ++broj);
        const qsizetype shown = messages().size();
        newLine({{"kol0", "1"}});
        line("itemno")->setAsString(QLatin1String(c.itemno));
        for (const Value& v : c.expected)
            EXPECT_EQ(amount(v.field), QLatin1String(v.value)) << v.field;
        EXPECT_EQ(messages().mid(shown), c.messages);
        if (QLatin1String(c.itemno) == u"ZZ")
            EXPECT_EQ(line("opis_item")->asString(), QString());
        else
            EXPECT_FALSE(line("opis_item")->asString().isEmpty());
        goods.Qizlez2.cancel();
    }
}

TEST_F(IssueItemTest, LotIsTakenOnlyWhenOneLotAtOnePriceIsInStock)
{
    db().exec(QStringLiteral("update mag set f_lot=1 where mag='M1'"));
    db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt) values (?,1,'C3',?,'Клупа',1)",
                        {Knig, QStringLiteral("1#1#C3")}));
    seed("prd", 1, {},
         {{{"itemno", "A1"}, {"lot", "L1"}, {"ec", "E1"}, {"kol0", "5"}, {"kol_vl", "5"}, {"cena_m1", "10"}},
          {{"itemno", "B2"}, {"lot", "L1"}, {"kol0", "5"}, {"kol_vl", "5"}, {"cena_m1", "10"}},
          {{"itemno", "B2"}, {"lot", "L2"}, {"kol0", "3"}, {"kol_vl", "3"}, {"cena_m1", "10"}},
          {{"itemno", "C3"}, {"lot", "L1"}, {"kol0", "5"}, {"kol_vl", "5"}, {"cena_m1", "10"}},
          {{"itemno", "C3"}, {"lot", "L1"}, {"kol0", "2"}, {"kol_vl", "2"}, {"cena_m1", "12"}}});
    openIssue(QStringLiteral("isk"), QStringLiteral("cg2='1'"));
    for (auto [itemno, lot, ec] : {std::tuple{"A1", "L1", "E1"}, {"B2", "", ""}, {"C3", "", ""}}) {
        SCOPED_TRACE(itemno);
        newLine();
        line("itemno")->setAsString(QLatin1String(itemno));
        EXPECT_EQ(line("lot")->asString(), QLatin1String(lot));
        EXPECT_EQ(line("ec")->asString(), QLatin1String(ec));
        goods.Qizlez2.cancel();
    }
}

TEST_F(IssueItemTest, ShownDescriptionUnitWeightAndVolume)
{
    openIssue(QStringLiteral("izvoz"), QStringLiteral("cg2='1'"));
    newLine({{"kol0", "10"}});
    line("itemno")->setAsString(QStringLiteral("A1"));
    put({{"lot", "L1"}});
    // Latin documents keep the inner blanks: an empty description leaves two
    EXPECT_EQ(line("opis2")->asString(), QStringLiteral("Chair  L1"));
    EXPECT_EQ(line("em2")->asString(), QStringLiteral("pcs"));
    // no volume or weight on the item: one thousandth and one unit a piece; no gross weight
    EXPECT_EQ(amount("m3"), "0.01");
    EXPECT_EQ(amount("t3"), "10");
    EXPECT_EQ(amount("tb3"), "0");
    goods.Qizlez2.cancel();

    openIssue(QStringLiteral("isk"), QStringLiteral("cg2='1'"), 2);
    newLine({{"kol0", "1"}});
    line("itemno")->setAsString(QStringLiteral("A1"));
    put({{"opis", "црн"}, {"lot", "L1"}});
    EXPECT_EQ(line("opis2")->asString(), QStringLiteral("Стол црн  [L1]"));
    EXPECT_EQ(line("em2")->asString(), QStringLiteral("бр."));
    goods.Qizlez2.cancel();
}

TEST_F(IssueItemTest, ConsistencyIndicatorCountsWholeUnitsOff)
{
    struct Case {
        const char* dok;
        QList<Value> values;
        int expected;
    };
    const Case cases[] = {
        {"isk", {{"kol0", "3"}, {"cena01", "10"}, {"iznos01", "30"}, {"cena02", "10"}, {"iznos02", "33"}}, 4},
        {"isk", {{"kol0", "3"}, {"ddvp", "18"}, {"cena01", "10"}, {"iznos01", "30.4"}, {"cena02", "11.8"}, {"iznos02", "35.4"}}, 0},
        {"povK", {{"kol0", "1"}, {"cena01", "250000"}, {"iznos01", "250000"}, {"cena02", "250024"}, {"iznos02", "250000"}}, 2},
        {"is2k", {{"kol0", "3"}, {"cena01", "10"}, {"iznos01", "30"}, {"cena02", "10"}, {"iznos02", "33"}}, 0},
        {"isk", {{"kol0", "0"}, {"cena02", "10"}, {"iznos02", "33"}}, 0},
    };
    int broj = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(broj);
        openIssue(QLatin1String(c.dok), {}, ++broj);
        newLine(c.values);
        EXPECT_EQ(line("test_razlika")->asInteger(), c.expected);
        goods.Qizlez2.cancel();
    }
}

// The line guard decides on the session (the year's lock as the list of
// active clients shows it, the operator's rights as read at login) and the
// client's options, read once for a client; a change this workstation makes
// to them is seen at the next line, as is another operator's session.
class IssueLineGuardTest : public IssueLinesTest {
protected:
    void SetUp() override
    {
        IssueLinesTest::SetUp();
        scenario.user(QStringLiteral("u2"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        scenario.user(QStringLiteral("u3"), QStringLiteral("Гледач"), {QStringLiteral("r02")});
        goods.guardStatus = [this](const QString& s) { status = s; };
    }
    // The issue `broj` current again after the session changed.
    void reopenOn(int broj)
    {
        openKind(QStringLiteral("isk"));
        ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), broj));
        for (data::Query* q : {&goods.Qizlez1, &goods.Qizlez2})
            if (!q->isActive())
                q->open();
    }
    qint64 linesOf(data::Connection& c, int broj)
    {
        return c.scalar(data::Sql("select count(*) from dok2 where dokbroj1=?",
                                  {goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), broj)}))
            .toLongLong();
    }
    QString status;
};

struct GuardCase {
    const char* name;
    const char* header;
    std::function<void()> change;
    bool refused;
    QString status;
};

TEST_F(IssueLineGuardTest, NewLineFollowsChangesMadeOnThisWorkstation)
{
    auto lockYear = [this](int zk) {
        db().exec(data::Sql("update aktivni set zk=?", {zk}));
        clients.Qaktivni.close();
        clients.Qaktivni.open();
    };
    const GuardCase cases[] = {
        {"nothing changed", "", [] {}, false, {}},
        {"the year locked", "", [&] { lockYear(1); }, true, goods::kStatusYearLocked},
        {"the right taken, logged in again", "",
         [this] {
             db().exec(QStringLiteral("update users set f02=0 where user_id='u1'"));
             activate();
         },
         true, goods::kStatusNoRight},
        {"documents given to their operators, this one another's", "user_id='u2'",
         [this] { db().exec(QStringLiteral("update clients set fl5=1")); }, true, goods::kStatusOtherOperator},
    };
    int broj = 0;
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        openIssue(QStringLiteral("isk"), QLatin1String(c.header), ++broj);
        newLine();   // the client's options read for the guard
        goods.Qizlez2.cancel();
        c.change();
        status.clear();
        goods.Qizlez2.append();
        EXPECT_EQ(goods.Qizlez2.lastOperationAborted(), c.refused);
        EXPECT_EQ(status, c.status);
        goods.Qizlez2.cancel();
        lockYear(0);
        db().exec(QStringLiteral("update users set f02=1 where user_id='u1'"));
        db().exec(QStringLiteral("update clients set fl5=0"));
    }

    // Another operator logs in on the same document: his own rights count.
    openIssue(QStringLiteral("isk"), {}, ++broj);
    newLine();
    goods.Qizlez2.cancel();
    db().exec(QStringLiteral("update comp set user_id='u3' where comp_id='ws1'"));
    reopenOn(broj);
    status.clear();
    goods.Qizlez2.append();
    EXPECT_TRUE(goods.Qizlez2.lastOperationAborted());
    EXPECT_EQ(status, goods::kStatusNoRight);
}

// What changes after the lines were entered stops their write: a year
// locked by another workstation, the operator's right gone from his session,
// documents given to their operators; nothing of them is written and they
// stay to be written later.
TEST_F(IssueLineGuardTest, WriteChecksTheGuardAgainInItsTransaction)
{
    auto other = test::newConnection();
    const GuardCase cases[] = {
        {"the year locked elsewhere", "", [&] { other->exec(QStringLiteral("update aktivni set zk=1")); }, true,
         data::Refused::messageFor(data::Refusal::YearLocked)},
        {"the right gone from the session", "",
         [&] {
             other->exec(QStringLiteral("update users set f02=0 where user_id='u1'"));
             activate();
         },
         true, data::Refused::messageFor(data::Refusal::NoRight)},
        {"documents given to their operators, this one another's", "user_id='u2'",
         [&] { other->exec(QStringLiteral("update clients set fl5=1")); }, true, goods::kStatusOtherOperator},
        {"documents given to their operators, this one his own", "",
         [&] { other->exec(QStringLiteral("update clients set fl5=1")); }, false, {}},
        {"nothing changed", "", [] {}, false, {}},
    };
    int broj = 0;
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        openIssue(QStringLiteral("isk"), QLatin1String(c.header), ++broj);
        newLine({{"itemno", "B2"}, {"kol0", "1"}});
        goods.Qizlez2.post();   // kept until the 26th save
        c.change();
        QString refused;
        try {
            sales.applyIssueLines();
        } catch (const core::KovraError& e) {
            refused = e.text();
        }
        EXPECT_EQ(refused, c.status);
        EXPECT_EQ(linesOf(*other, broj), c.refused ? 0 : 1);
        EXPECT_EQ(goods.Qizlez2.updatesPending(), c.refused);
        goods.Qizlez2.cancelUpdates();
        other->exec(QStringLiteral("update aktivni set zk=0"));
        other->exec(QStringLiteral("update users set f02=1 where user_id='u1'"));
        other->exec(QStringLiteral("update clients set fl5=0"));
        activate();
    }

    // The write waits for the year another workstation is locking.
    openIssue(QStringLiteral("isk"), {}, ++broj);
    newLine({{"itemno", "B2"}, {"kol0", "1"}});
    goods.Qizlez2.post();
    other->exec(QStringLiteral("start transaction"));
    other->exec(QStringLiteral("update aktivni set zk=1"));
    db().exec(QStringLiteral("set session innodb_lock_wait_timeout=1"));
    EXPECT_THROW(sales.applyIssueLines(), data::ConflictError);
    other->exec(QStringLiteral("rollback"));
    db().exec(QStringLiteral("set session innodb_lock_wait_timeout=default"));
    EXPECT_EQ(linesOf(*other, broj), 0);
    goods.Qizlez2.cancelUpdates();
}

// Leaving the lines stores them with the header's totals and the stock
// they move, one unit under one read of the year's lock: another
// workstation locking the year between the lines and the rebuild waits for
// all of them; locked before, the year refuses all of them and the lines
// stay pending.
TEST_F(IssueLineGuardTest, LeavingTheLinesStoresThemWithTheirStockOrNothing)
{
    auto other = test::newConnection();
    other->exec(QStringLiteral("set session innodb_lock_wait_timeout=1"));
    const auto stock = [&other] {
        return other->scalar(QStringLiteral("select cast(coalesce(sum(kolicina), 0) as signed) from zaliha where itemno='B2'"))
            .toLongLong();
    };
    openIssue(QStringLiteral("isk"), {}, 1);
    newLine({{"itemno", "B2"}, {"kol0", "2"}});
    goods.Qizlez2.post();
    bool between = false;
    goods.stockStatus = [&](const QString& text) {
        if (text.isEmpty() || between)
            return;
        between = true;   // the lines and totals written, the rebuild next
        EXPECT_THROW(other->exec(QStringLiteral("update aktivni set zk=1")), data::DbError);
    };
    sales.leaveIssueLines();
    EXPECT_TRUE(between);
    EXPECT_EQ(linesOf(*other, 1), 1);
    EXPECT_EQ(stock(), -2);
    goods.stockStatus = {};

    openIssue(QStringLiteral("isk"), {}, 2);
    newLine({{"itemno", "B2"}, {"kol0", "3"}});
    goods.Qizlez2.post();
    other->exec(QStringLiteral("update aktivni set zk=1"));
    EXPECT_THROW(sales.leaveIssueLines(), data::Refused);
    EXPECT_EQ(linesOf(*other, 2), 0);
    EXPECT_EQ(stock(), -2);
    EXPECT_TRUE(goods.Qizlez2.updatesPending());
    goods.Qizlez2.cancelUpdates();
    other->exec(QStringLiteral("update aktivni set zk=0"));
}

// Lines pending when the warehouse or kind list moves are saved their
// owner's way, under the header's lock: a document posted meanwhile refuses
// them, and they stay pending.
TEST_F(IssueLineGuardTest, LinesPendingWhenTheKindListMovesAreWrittenUnderTheHeadersLock)
{
    openIssue(QStringLiteral("isk"));
    newLine({{"itemno", "B2"}, {"kol0", "1"}});
    goods.Qizlez2.post();   // kept until the 26th save
    auto other = test::newConnection();
    other->exec(data::Sql("update dok1 set nalog='10-0001' where dokbroj1=?",
                          {goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 1)}));
    QString refused;
    try {
        goods.Qdok_iz.locate(QStringLiteral("dok"), QStringLiteral("is2k"));
    } catch (const core::KovraError& e) {
        refused = e.text();
    }
    EXPECT_EQ(refused, goods::kStatusPosted);
    EXPECT_EQ(linesOf(*other, 1), 0);
    EXPECT_TRUE(goods.Qizlez2.updatesPending());
    goods.Qizlez2.cancelUpdates();
}

} // namespace
} // namespace kovra::sales::testing
