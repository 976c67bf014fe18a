// The work-order desk: numbers and plans, lines from bills and
// requisitions, coverage, reservations and purchase orders, the order
// page's currency mark, sub-orders and file links.

#include "production/orderdesk.h"
#include "production/ordermaterials.h"
#include "production/rules.h"
#include "production_fixture.h"

namespace kovra::test {
namespace {

using core::Currency;
using production::ChangeSwitches;
using production::NumberBoxResult;
using production::OrderDesk;
using production::OrderMaterials;
using production::OrderRefused;

// The text goes through fromString rather than a floating literal, so figures such as "10.6" reach
// the code under test as the exact decimals written here. Latin-1 decoding is enough for digits;
// Cyrillic text in this file uses QStringLiteral.
Currency c(const char* v) { return Currency::fromString(QString::fromLatin1(v)); }

// Passed to reserve and orderFromSuppliers. Its first part, MKD, is what the reservation test
// expects back in the header's svaluta.
const production::CurrencyMark Denars{QStringLiteral("MKD"), QStringLiteral("ден")};

// Runs OrderDesk and OrderMaterials against the test database and compares stored rows as joined
// text. Most tests make an order with order(), add bills, lines, stock or issues by direct insert,
// call the desk or materials, then read back through lines(), documents() or text(). Order numbers
// and codes such as 1-25S are written out in the tests, so the sequence in which orders are
// created within a test matters.
class DeskTest : public ProductionTestBase {
protected:
    void SetUp() override
    {
        ProductionTestBase::SetUp();
        // Both rights start on. A test that checks a refusal turns one off itself, after the rows
        // it needs exist.
        m_switches.mozeNov = true;
        m_switches.mozePromeni = true;
        item(QStringLiteral("GP"), QStringLiteral("Маса"), "бр.");
        item(QStringLiteral("GP2"), QStringLiteral("Стол"), "бр.");
        item(QStringLiteral("PL"), QStringLiteral("Плоча"), "кг", "100");
        // The 40 is the price the refresh test expects on a LEP line whose own cena is 0.
        item(QStringLiteral("LEP"), QStringLiteral("Лепак"), "кг", "40");
        item(QStringLiteral("SR"), QStringLiteral("Шраф"), "бр.", "2");
    }

    // A new object is built on each call, so a test may change m_switches or m_session between two
    // calls and the next call works with the new values.
    OrderDesk desk() { return OrderDesk(db(), m_session, m_switches); }
    OrderMaterials materials() { return OrderMaterials(db(), m_session, m_switches); }

    // Creates an order of kind S through WorkOrders and returns its corderno, the key the other
    // helpers take. The first one in an otherwise empty rn_nalog gets number 1 and code 1-25S,
    // which the issue() calls rely on.
    QString order(const char* plankol, const char* itemno = "GP")
    {
        production::NewOrder o;
        o.rn_vid = QStringLiteral("S");
        o.itemno = QString::fromLatin1(itemno);
        o.plankol = c(plankol);
        return production::WorkOrders(db(), m_session, m_switches).create(o);
    }

    // A material line as the refresh finds it.
    void line(const QString& key, const char* itemno, const char* mag, const char* kol1, const char* rezerva,
              int cel, const char* kol = "0", int red = 10)
    {
        // cena is fixed at 1, so a line's amount equals its quantity unless a test changes the
        // price. kcgmi is built as book, client, year, warehouse and item, the same form stock()
        // writes; the two must stay alike for a line to find its stock.
        db().exec(data::Sql("insert into rn_sostav (knig, client, godina, corderno, red, itemno2, citemno2, mag,"
                            " kcgmi, kol1, rezerva, cel, kol, cena) values (1,1,2025,?,?,?,?,?,?,?,?,?,?,1)",
                            {key, red, QString::fromLatin1(itemno), QStringLiteral("1#1#") + QLatin1String(itemno),
                             QString::fromLatin1(mag),
                             QStringLiteral("1#1#2025#%1#%2").arg(QLatin1String(mag), QLatin1String(itemno)),
                             QString::fromLatin1(kol1), QString::fromLatin1(rezerva), cel, QString::fromLatin1(kol)}));
    }

    // Inserts a new row on each call. To change a quantity already there, update zaliha as the
    // reservation test does.
    static void stock(const char* mag, const char* itemno, const char* kol)
    {
        db().exec(data::Sql("insert into zaliha (knig, client, godina, mag, itemno, kolicina, kcgmi) values"
                            " (1,1,2025,?,?,?,?)",
                            {QString::fromLatin1(mag), QString::fromLatin1(itemno), QString::fromLatin1(kol),
                             QStringLiteral("1#1#2025#%1#%2").arg(QLatin1String(mag), QLatin1String(itemno))}));
    }

    // An issue to production of `kol` of `itemno` from `mag` for order code
    // `code`, made for product `product`, worth `value`.
    static void issue(const char* code, const char* product, const char* mag, const char* itemno, const char* kol,
                      const char* value, const char* dok = "trbp")
    {
        // The counter runs on through the whole process and is not reset per test, which keeps
        // dokbroj1 distinct among issues. For that reason no test should expect a particular
        // number on an issue.
        static int n = 0;
        const QString key = QStringLiteral("1#1#2025#%1#%2#%3").arg(QLatin1String(mag), QLatin1String(dok)).arg(++n);
        // The header carries the order's code and the line below carries the product in itemno2.
        // An issue belongs to an order's product when both match, which is what the requisition
        // test separates.
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, orderno) values"
                            " (1,1,2025,'1#1#2025',?,?,?,?,?)",
                            {QString::fromLatin1(mag), QString::fromLatin1(dok), n, key, QString::fromLatin1(code)}));
        db().exec(data::Sql("insert into dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, itemno2, kol0,"
                            " pobaruva_m1) values (1,1,2025,?,?,?,?,?,?,?)",
                            {QString::fromLatin1(mag), QString::fromLatin1(dok), key, QString::fromLatin1(itemno),
                             QString::fromLatin1(product), QString::fromLatin1(kol), QString::fromLatin1(value)}));
    }

    // Joins the order's lines into one string, sorted by red and then by insertion. The column
    // list is pasted into the SQL, so pass literals only. concat_ws leaves out NULL columns
    // together with their separator, so a NULL shows up as a missing field. An order without lines
    // gives an empty string.
    static QString lines(const QString& key, const char* columns)
    {
        return db()
            .scalar(data::Sql("select group_concat(concat_ws('|', " + QByteArray(columns) +
                                  ") order by red, idrn_sostav separator ' ; ') from rn_sostav where corderno=?",
                              {key}))
            .toString();
    }

    // Headers, lines and summed quantities of the order documents of a kind.
    static QString documents(const char* dok)
    {
        // coalesce keeps the third field when there are no lines; without it concat_ws would drop
        // the NULL sum. "2|3|12.0000" reads as two headers, three lines and 12 in all.
        return text("select concat_ws('|', (select count(*) from dok1 where dok=?),"
                    " (select count(*) from dok2 where dok=?), (select coalesce(sum(kol0),0) from dok2 where dok=?))",
                    {QString::fromLatin1(dok), QString::fromLatin1(dok), QString::fromLatin1(dok)});
    }

    ChangeSwitches m_switches;
};

TEST_F(DeskTest, NumbersComeFromTheKindAndABoxWithoutANumberDoesNothing)
{
    // Numbering is separate for each kind: after one S order the next S number is 2, while RN
    // still starts at 1.
    EXPECT_EQ(desk().proposedNumber(QStringLiteral("S")), 1);
    const QString first = order("1");
    EXPECT_EQ(desk().proposedNumber(QStringLiteral("S")), 2);
    EXPECT_EQ(desk().proposedNumber(QStringLiteral("RN")), 1);

    // None of these is a whole number above zero. "2x" must not be read as 2, or it would create
    // an order. The count below shows that the single order made above is still alone.
    for (const char* typed : {"A", "", "0", "-3", "2x"})
        EXPECT_EQ(desk().numberBox(QStringLiteral("S"), QString::fromLatin1(typed), 1, 0).outcome,
                  NumberBoxResult::Nothing)
            << typed;
    EXPECT_EQ(text("select count(*) from rn_nalog"), QStringLiteral("1"));

    // Surrounding spaces are ignored, and an existing number opens its order instead of making a
    // second one.
    const NumberBoxResult found = desk().numberBox(QStringLiteral("S"), QStringLiteral(" 1 "), 0, 0);
    EXPECT_EQ(found.outcome, NumberBoxResult::Found);
    EXPECT_EQ(found.corderno, first);

    // The typed number is used even though the next free one is 2. The code is built from number,
    // two-digit year and kind, giving 7-25S, and the last argument becomes plan_broj.
    const NumberBoxResult made = desk().numberBox(QStringLiteral("S"), QStringLiteral("7"), 1, 3);
    EXPECT_EQ(made.outcome, NumberBoxResult::Created);
    EXPECT_EQ(text("select concat_ws('|', norderno, orderno, plan_broj) from rn_nalog where corderno=?",
                   {made.corderno}),
              QStringLiteral("7|7-25S|3"));

    // Without the right to create, an unused number gives Nothing rather than an exception. The
    // two rows are orders 1 and 7.
    m_switches.mozeNov = false;
    EXPECT_EQ(desk().numberBox(QStringLiteral("S"), QStringLiteral("9"), 1, 0).outcome, NumberBoxResult::Nothing);
    EXPECT_EQ(text("select count(*) from rn_nalog"), QStringLiteral("2"));
}

TEST_F(DeskTest, PlansNumberThemselvesAndTheirOrdersFollowTheKind)
{
    // An order outside any plan: it pushes the order number on to 5 but leaves the plan number to
    // start at 1.
    db().exec("insert into rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno) values"
              " (1,1,2025,'S',4,'4-25S','1#1#2025#4-25S')",
              {});
    QString key;
    // newPlan returns the plan's number and hands back the key of the plan's first order through
    // the pointer, which may be left out, as in the later calls.
    EXPECT_EQ(desk().newPlan(QStringLiteral("S"), &key), 1);
    EXPECT_EQ(text("select concat_ws('|', norderno, plan_broj) from rn_nalog where corderno=?", {key}),
              QStringLiteral("5|1"));
    const QString second = desk().newOrderInPlan(QStringLiteral("S"), 1);
    EXPECT_EQ(text("select concat_ws('|', norderno, plan_broj) from rn_nalog where corderno=?", {second}),
              QStringLiteral("6|1"));
    EXPECT_EQ(desk().newPlan(QStringLiteral("S")), 2);

    // Two workstations opening plans at once get two plans.
    auto other = newConnection();
    // Plan 3 is taken inside a transaction that is still open when the second newPlan begins. If
    // the second did not wait for it, both would see 2 as the last plan and return 3.
    other->begin();
    const int mine = OrderDesk(*other, m_session, m_switches).newPlan(QStringLiteral("S"));
    int theirs = 0;
    commitOnceWaiting(*other, db(), [&] { theirs = desk().newPlan(QStringLiteral("S")); });
    EXPECT_EQ(mine, 3);
    EXPECT_EQ(theirs, 4);

    // A product another order of the plan has leaves the row as it was.
    desk().setProduct(key, QStringLiteral("GP"));
    // The plan already has GP on its first order, and "gp" counts as the same product: the
    // comparison ignores case.
    EXPECT_FALSE(desk().setPlanProduct(second, QStringLiteral("gp")));
    EXPECT_TRUE(desk().setPlanProduct(second, QStringLiteral("GP2")));
    EXPECT_EQ(text("select itemno from rn_nalog where corderno=?", {second}), QStringLiteral("GP2"));
}

TEST_F(DeskTest, PlanGridTogglesAndTheCurrencyMarkCycle)
{
    const QString key = order("10");
    // Starts from a value that is neither 0 nor 1. The first toggle brings it to 1, the next one
    // to 0.
    db().exec("update rn_nalog set aktiven=2 where corderno=?", {key});
    EXPECT_EQ(desk().toggle(key, QStringLiteral("aktiven")), 1);
    EXPECT_EQ(desk().toggle(key, QStringLiteral("aktiven")), 0);
    EXPECT_EQ(desk().toggle(key, QStringLiteral("spremen")), 1);
    // toggle takes a column name, so a column that is not a flag, such as the planned quantity,
    // has to be refused.
    EXPECT_THROW(desk().toggle(key, QStringLiteral("plankol")), core::KovraError);

    QStringList marks;
    // Three steps are needed to show the return: after eur comes ден again.
    for (int i = 0; i < 3; ++i)
        marks << desk().cycleCurrency(key);
    EXPECT_EQ(marks.join(u','), QStringLiteral("ден,eur,ден"));
    // A currency outside the two marks is left alone, so cycling cannot overwrite an order kept in
    // USD.
    db().exec("update rn_nalog set vald='USD' where corderno=?", {key});
    EXPECT_EQ(desk().cycleCurrency(key), QStringLiteral("USD"));

    m_switches.mozePromeni = false;
    EXPECT_THROW(desk().toggle(key, QStringLiteral("pusten")), OrderRefused);
    EXPECT_EQ(text("select pusten from rn_nalog where corderno=?", {key}), QStringLiteral("0"));
}

TEST_F(DeskTest, SubOrdersAndFileLinks)
{
    // A sub-order needs a main order in glavennalog, a number in podnalog and the right to create.
    // The test supplies these one by one; while one is missing, addSubOrder returns an empty key
    // and does not throw.
    const QString key = order("5");
    EXPECT_TRUE(desk().addSubOrder(key).isEmpty());   // no main order
    desk().saveGeneral(key, {{"glavennalog", QStringLiteral("G-1")}, {"orderno2", QStringLiteral("M77")}});
    EXPECT_TRUE(desk().addSubOrder(key).isEmpty());   // no numbered sub-order
    desk().saveGeneral(key, {{"podnalog", 1}});
    desk().setPartner(key, 12);
    m_switches.mozeNov = false;
    EXPECT_TRUE(desk().addSubOrder(key).isEmpty());
    m_switches.mozeNov = true;
    // The sub-order takes the next order number, 2, copies the main order, orderno2 and partner
    // 12, and raises podnalog from 1 to 2.
    const QString sub = desk().addSubOrder(key);
    EXPECT_EQ(text("select concat_ws('|', norderno, glavennalog, orderno2, podnalog, firma) from rn_nalog"
                   " where corderno=?",
                   {sub}),
              QStringLiteral("2|G-1|M77|2|12"));
    // saveGeneral takes column names from its caller and rejects those outside the general page,
    // here user_id.
    EXPECT_THROW(desk().saveGeneral(key, {{"user_id", QStringLiteral("x")}}), core::KovraError);

    // Four paths with /d/a.pdf twice give three links. The return value counts new links, so
    // linking b.pdf again gives 0.
    EXPECT_EQ(desk().linkFiles(key, {QStringLiteral("/d/a.pdf"), QStringLiteral("/d/b.pdf"),
                                     QStringLiteral("/d/c.png"), QStringLiteral("/d/a.pdf")}),
              3);
    EXPECT_EQ(desk().linkFiles(key, {QStringLiteral("/d/b.pdf")}), 0);
    EXPECT_EQ(text("select count(*) from dok_link where dokbroj1=?", {key}), QStringLiteral("3"));
}

TEST_F(DeskTest, LinesFromTheBillOfMaterialsOnce)
{
    // fromBom reports a missing bill as a message and adds no lines; an empty string means it
    // succeeded.
    const QString key = order("10");
    EXPECT_EQ(materials().fromBom(key), QStringLiteral("Нема дефинирана составница за GP"));
    EXPECT_EQ(text("select count(*) from rn_sostav"), QStringLiteral("0"));

    // kol1 is the batch the bill's quantities are meant for: 2 for GP, 0 for GP2.
    db().exec("insert into sostav1 (kn_pgr, itemno1, citemno1, verz, kol1) values ('1#1','GP','1#1#GP','',2),"
              " ('1#1','GP2','1#1#GP2','',0)",
              {});
    // PL is listed twice for GP. The first row wins, with its warehouse M2 and 3 / 2 = 1.5 per
    // piece; the row with 9 is passed over. SR gives 8 / 2 = 4.
    db().exec("insert into sostav2 (citemno1, itemno2, citemno2, kol2, rezerva, cel, mag) values"
              " ('1#1#GP','PL','1#1#PL',3,5,0,'M2'), ('1#1#GP','SR','1#1#SR',8,0,1,'M1'),"
              " ('1#1#GP','PL','1#1#PL',9,0,0,'M1'), ('1#1#GP2','LEP','1#1#LEP',3,0,0,'M1')",
              {});
    EXPECT_EQ(materials().fromBom(key), QString());
    // The second run must add nothing, since the components are on the order already.
    EXPECT_EQ(materials().fromBom(key), QString());
    EXPECT_EQ(lines(key, "itemno2, mag, kol1, rezerva, cel"),
              QStringLiteral("PL|M2|1.5000|5.0000|0 ; SR|M1|4.0000|0.0000|1"));

    const QString other = order("2", "GP2");
    materials().fromBom(other);
    EXPECT_EQ(lines(other, "itemno2, kol1"), QStringLiteral("LEP|3.0000"));   // batch 0: the quantity itself

    m_switches.mozePromeni = false;
    // The lines are removed first, so that zero lines afterwards proves the refused call wrote
    // nothing.
    db().exec("delete from rn_sostav where corderno=?", {other});
    EXPECT_THROW(materials().fromBom(other), OrderRefused);
    EXPECT_EQ(text("select count(*) from rn_sostav where corderno=?", {other}), QStringLiteral("0"));
}

TEST_F(DeskTest, LinesFromIssuedRequisitionsOfThisProductOnly)
{
    // The planned 6 pieces are the divisor for the norm: 12 / 6 = 2 from M1 and 6 / 6 = 1 from M2.
    // Prices come from value over quantity, 1200 / 12 = 100 and 660 / 6 = 110, so one material
    // issued from two warehouses stays on two lines.
    const QString key = order("6");
    issue("1-25S", "GP", "M1", "PL", "12", "1200");
    issue("1-25S", "GP", "M2", "PL", "6", "660");
    issue("1-25S", "GP2", "M1", "LEP", "4", "160");   // another product of the same order
    issue("9-25S", "GP", "M1", "SR", "4", "8");       // another order
    EXPECT_EQ(materials().fromRequisitions(key), 2);
    const QString expected = QStringLiteral("PL|M1|2.0000|12.0000|100.0000 ; PL|M2|1.0000|6.0000|110.0000");
    EXPECT_EQ(lines(key, "itemno2, mag, kol1, kol, cena"), expected);
    // A repeated run must not add the issued quantities a second time.
    materials().fromRequisitions(key);
    EXPECT_EQ(lines(key, "itemno2, mag, kol1, kol, cena"), expected);
    // 1200 + 660; the issues for GP2 and for order 9-25S stay out.
    EXPECT_EQ(text("select vr_materijal from rn_nalog where corderno=?", {key}), QStringLiteral("1860"));

    // Nothing planned: the norm stays, quantity and price follow the issues.
    const QString open = order("0", "GP2");
    db().exec("update rn_nalog set orderno2='M9' where corderno=?", {open});
    issue("M9", "GP2", "M1", "LEP", "5", "200");
    materials().fromRequisitions(open);
    EXPECT_EQ(lines(open, "itemno2, kol1, kol, cena"), QStringLiteral("LEP|1.0000|5.0000|40.0000"));
}

TEST_F(DeskTest, RefreshOfCoverageAsATable)
{
    struct Case {
        const char* name;
        const char* plankol;
        const char* kol1;
        const char* rezerva;
        int cel;
        const char* kol;
        const char* expected;
    };
    // Quantity is norm times plan plus the rezerva percent: 0.3 * 10 = 3, with 5 % 3.15. With cel
    // set it goes up to 4, yet 2.04 comes down to 2, so a very small excess does not cost a whole
    // unit. A norm of 0 leaves the stored quantity as the basis.
    const Case cases[] = {
        {"whole units", "10", "0.3", "5", 1, "0", "4.0000"},
        {"as computed", "10", "0.3", "5", 0, "0", "3.1500"},
        {"no norm keeps the quantity", "10", "0", "5", 0, "2.5", "2.5000"},
        {"no norm, whole units", "10", "0", "0", 1, "2.04", "2.0000"},
    };
    for (const Case& k : cases) {
        const QString key = order(k.plankol);
        line(key, "PL", "M1", k.kol1, k.rezerva, k.cel, k.kol);
        materials().refresh(key);
        EXPECT_EQ(lines(key, "kol"), QString::fromLatin1(k.expected)) << k.name;
    }

    // The four cases above used numbers 1 to 4. Adding or removing a case changes this order's
    // code, and the issues below would then no longer belong to it.
    const QString key = order("10");   // 5-25S
    line(key, "PL", "M1", "1", "0", 0, "0", 10);
    // A line without an item: the refresh removes it, so it is absent from the expected text.
    line(key, "", "M1", "1", "0", 0, "0", 20);
    line(key, "LEP", "M2", "0.5", "0", 0, "0", 30);
    stock("M1", "PL", "7");
    issue("5-25S", "GP", "M1", "PL", "2", "200");
    issue("5-25S", "GP", "M2", "PL", "9", "900");   // another warehouse: not this line's
    // A price of 0 is filled from the item, 40 for LEP. PL keeps its own price of 1 although the
    // item has 100.
    db().exec("update rn_sostav set cena=0 where itemno2='LEP'", {});
    int lastDone = 0, lastAll = 0;
    materials().refresh(key, [&](int done, int all) {
        lastDone = done;
        lastAll = all;
    });
    EXPECT_EQ(lastDone, lastAll);
    // PL needs 1 * 10 = 10, and its trebuvano is 2 because the 9 from M2 are not counted. LEP
    // needs 0.5 * 10 = 5, worth 5 * 40 = 200.
    EXPECT_EQ(lines(key, "itemno2, kol, trebuvano, zaliha, cena, iznos, status"),
              QStringLiteral("PL|10.0000|2.0000|7.0000|1.0000|10.0000|2 ; LEP|5.0000|0.0000|0.0000|40.0000|200.0000|1"));
    // The order's material value is the sum of the line amounts, 10 + 200.
    EXPECT_EQ(text("select concat_ws('|', vr_materijal, zagotovi) from rn_nalog where corderno=?", {key}),
              QStringLiteral("210|0.0000"));
}

TEST_F(DeskTest, ReservationsTakeWhatTheStockHoldsOncePerWarehouse)
{
    const QString key = order("1");
    // The norm is 0, so the quantities given here stand whatever the order's plan is.
    line(key, "PL", "M1", "0", "0", 0, "10", 10);
    line(key, "LEP", "M1", "0", "0", 0, "10", 20);
    line(key, "SR", "M2", "0", "0", 0, "5", 30);
    // Leaves 10 - 4 = 6 of PL still needed, of which the stock of 3 covers half. SR needs 5 and M2
    // holds 8, so there the need is the limit.
    issue("1-25S", "GP", "M1", "PL", "4", "400");
    stock("M1", "PL", "3");
    stock("M2", "SR", "8");
    // LEP has no stock: nothing to reserve.
    EXPECT_EQ(materials().reserve(key, Denars), 2);
    // One rez document per warehouse, each carrying the order's code and rezerv 1.
    EXPECT_EQ(text("select group_concat(concat_ws('|', h.broj, h.mag, h.orderno, h.rezerv, h.svaluta, l.itemno, l.kol0)"
                   " order by h.broj separator ' ; ') from dok1 h join dok2 l on l.dokbroj1=h.dokbroj1"
                   " where h.dok='rez'"),
              QStringLiteral("1|M1|1-25S|1|MKD|PL|3.0000 ; 2|M2|1-25S|1|MKD|SR|5.0000"));
    EXPECT_EQ(lines(key, "itemno2, rezerv"), QStringLiteral("PL|3.0000 ; LEP|0.0000 ; SR|5.0000"));

    stock("M1", "LEP", "4");
    // PL's stock now exceeds the need, so an unchanged PL line shows that an earlier reservation
    // is not topped up. The total becomes 3 + 5 + 4 = 12.
    db().exec("update zaliha set kolicina=50 where itemno='PL'", {});
    materials().reserve(key, Denars);
    // LEP joins the order's reservation of M1; PL is reserved already.
    EXPECT_EQ(documents("rez"), QStringLiteral("2|3|12.0000"));
    materials().reserve(key, Denars);
    EXPECT_EQ(documents("rez"), QStringLiteral("2|3|12.0000"));

    // The operator's right is still asked: without the materials right the
    // documents are not written and the order is as it was.
    m_session.rights.set(QStringLiteral("f02"), false);
    // A line with stock behind it, so that the call has something to reserve and really meets the
    // missing right.
    line(key, "GP2", "M1", "0", "0", 0, "1", 40);
    stock("M1", "GP2", "1");
    EXPECT_THROW(materials().reserve(key, Denars), std::exception);
    EXPECT_EQ(documents("rez"), QStringLiteral("2|3|12.0000"));
}

TEST_F(DeskTest, PurchaseOrdersOnePerSupplierInItsPackages)
{
    const QString key = order("1");
    db().exec("update rn_nalog set orderno2='' where corderno=?", {key});   // the code is then orderno
    line(key, "PL", "M1", "0", "0", 0, "10.6", 10);
    line(key, "LEP", "M2", "0", "0", 0, "10.3", 20);
    line(key, "SR", "M1", "0", "0", 0, "12", 30);
    line(key, "GP2", "M1", "0", "0", 0, "3", 40);   // no supplier
    // red ranks an item's suppliers and pe is the package size, 0 meaning none. PL's first row has
    // no partner, and the code does not fall through to supplier 21 in the second row, so PL is
    // left out for now.
    db().exec("insert into supply (knig, itemno, citemno, firma, fcode, pe, red) values"
              " (1,'PL','1#1#PL',0,'X',0,0), (1,'PL','1#1#PL',21,'PL-21',5,1), (1,'LEP','1#1#LEP',21,'L-21',5,0),"
              " (1,'SR','1#1#SR',22,'S-22',0,0)",
              {});
    EXPECT_EQ(materials().orderFromSuppliers(key, Denars), 2);
    // PL's first supplier row has no partner: it gets no line.
    EXPECT_EQ(text("select group_concat(concat_ws('|', h.firma, h.mag, h.orderno, h.rezerv, l.itemno, l.model1, l.kol0)"
                   " order by h.broj, l.iddok2 separator ' ; ') from dok1 h join dok2 l on l.dokbroj1=h.dokbroj1"
                   " where h.dok='pord'"),
              QStringLiteral("21|M2|1-25S|0|LEP|L-21|10.3000 ; 22|M1|1-25S|0|SR|S-22|12.0000"));

    // Supplier 21 now comes first for PL.
    db().exec("delete from supply where firma=0", {});
    EXPECT_EQ(materials().orderFromSuppliers(key, Denars), 1);
    // PL (10.6 in packages of 5) joins supplier 21's order, made in M2.
    EXPECT_EQ(text("select group_concat(concat_ws('|', h.mag, l.itemno, l.kol0) order by l.iddok2 separator ' ; ')"
                   " from dok1 h join dok2 l on l.dokbroj1=h.dokbroj1 where h.firma=21"),
              QStringLiteral("M2|LEP|10.3000 ; M2|PL|15.0000"));
    // poracano on the order's lines records what was ordered, packages included: 15 for PL
    // although 10.6 is needed. GP2, without a supplier, stays at 0.
    EXPECT_EQ(lines(key, "itemno2, poracano"),
              QStringLiteral("PL|15.0000 ; LEP|10.3000 ; SR|12.0000 ; GP2|0.0000"));
    const QString once = documents("pord");
    // Ordered lines are not ordered again, so a repeated call leaves headers, lines and total as
    // they were.
    materials().orderFromSuppliers(key, Denars);
    EXPECT_EQ(documents("pord"), once);
}

// Checks the pure calculation rules with plain values, so it needs neither the fixture nor the
// database.
TEST(DeskRules, PackagesRedRowsAndTheKindsList)
{
    struct Pack {
        const char* shortage;
        const char* pe;
        const char* expected;
    };
    // 10.6 / 5 = 2.12 goes up to 3 packages, 15, and 7 / 2.5 = 2.8 to 3, 7.5. An exact 15 stays.
    // At 10.3 / 5 = 2.06 the excess is small enough that the shortage itself is ordered, not a
    // multiple of 5. A package of 0 must not be divided by and returns the shortage.
    for (const Pack& p : {Pack{"10.3", "5", "10.3000"}, Pack{"10.6", "5", "15.0000"}, Pack{"12.4", "5", "15.0000"},
                          Pack{"12", "0", "12.0000"}, Pack{"15", "5", "15.0000"}, Pack{"7", "2.5", "7.5000"}})
        EXPECT_EQ(production::packedQuantity(c(p.shortage), c(p.pe)).toString(4), QString::fromLatin1(p.expected))
            << p.shortage << " by " << p.pe;

    // A small gap is tolerated: 9.4 against 10 counts as short, 9.6 does not.
    EXPECT_TRUE(production::coverageShort(c("9.4"), c("10")));
    EXPECT_FALSE(production::coverageShort(c("9.6"), c("10")));

    // What is still needed, 10 - 4 = 6, is capped by the stock of 3. No stock gives 0, and so does
    // 3 needed with 4 already issued, where the difference would be negative.
    EXPECT_EQ(production::reservable(c("10"), c("4"), c("3")), c("3"));
    EXPECT_EQ(production::reservable(c("10"), c("4"), c("0")), Currency());
    EXPECT_EQ(production::reservable(c("3"), c("4"), c("9")), Currency());

    // The current height decides the direction: from 41 the list opens to a height that depends on
    // the number of kinds, and from 95 it goes back to 41.
    EXPECT_EQ(production::kindsListHeight(41, 3), 93);
    EXPECT_EQ(production::kindsListHeight(41, 4), 95);
    EXPECT_EQ(production::kindsListHeight(95, 4), 41);
}

} // namespace
} // namespace kovra::test
