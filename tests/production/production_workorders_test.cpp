// Work orders: numbering and keys, the change guard, material and labour
// lines with the order's totals, and deleting an order.

#include "data/guard.h"
#include "production/workorders.h"
#include "production_fixture.h"

#include <thread>

namespace kovra::test {
namespace {

using core::Currency;
using production::ChangeSwitches;
using production::GuardAnswer;
using production::MaterialLine;
using production::OrderRefused;
using production::WorkOrders;

// Amounts are given as decimal text, so 0.1 or 12.5 reaches Currency as written and not through a
// binary fraction.
Currency c(const char* v) { return Currency::fromString(QString::fromLatin1(v)); }

// The tests call WorkOrders and then read the tables with plain SQL, so what they check is what
// was stored and not what an object remembers. Where a situation must arise behind the back of
// WorkOrders, the rows are changed directly with db().exec.
class WorkOrdersTest : public ProductionTestBase {
protected:
    void SetUp() override
    {
        ProductionTestBase::SetUp();
        // Creating and changing are both allowed to begin with, so a refusal in a test comes from
        // the one condition that the test sets. The permission to delete a whole document is left
        // as it is by default.
        m_switches.mozeNov = true;
        m_switches.mozePromeni = true;
        // These prices come back in the expected sums: GP1's 2500 as the price of an order, PL's
        // 300 and LEP's 45 as the prices of material lines.
        item(QStringLiteral("GP1"), QStringLiteral("Маса"), "бр.", "0", "2500");
        item(QStringLiteral("PL"), QStringLiteral("Плоча"), "ком", "300");
        item(QStringLiteral("LEP"), QStringLiteral("Лепак"), "кг", "0", "45");
    }

    // Makes an order of GP1 and returns its key, the corderno by which the other calls and the
    // queries find it. Material and labour quantities are multiplied by plankol, so the default of
    // 100 turns a norm of 0.1 into 10.
    QString order(const char* plankol = "100", const char* vid = "S")
    {
        production::NewOrder o;
        o.rn_vid = QString::fromLatin1(vid);
        o.itemno = QStringLiteral("GP1");
        o.plankol = c(plankol);
        return orders().create(o);
    }

    // Built anew at every call from the present session and switches, so a right or a switch
    // changed in the middle of a test applies from the next orders() on.
    WorkOrders orders() { return WorkOrders(db(), m_session, m_switches); }

    ChangeSwitches m_switches;
};

TEST_F(WorkOrdersTest, NewOrderTakesTheNextNumberOfItsKindAndItsKeys)
{
    // The highest number of kind S in 2025 is 6. The other two rows would give 41 or 91 if the
    // numbering ignored the kind or the year.
    db().exec("insert into rn_nalog (knig, client, godina, rn_vid, norderno, orderno) values"
              " (1,1,2025,'S',6,'6-25S'), (1,1,2025,'RN',40,'40-25RN'), (1,1,2024,'S',90,'90-24S')",
              {});
    // The kind typed in lower case is stored as S, and the key is built of knig, client, year and
    // order number: 1, 1, 2025 and 7-25S.
    const QString key = order("100", "s");
    EXPECT_EQ(key, QStringLiteral("1#1#2025#7-25S"));
    // The offered value is the quantity times the item's price, 100 × 2500 = 250000, and a new
    // order starts with a markup of 10 percent.
    EXPECT_EQ(text("select concat_ws('|', norderno, orderno, orderno2, rn_vid, citemno, user_id, aktiven, cena,"
                   " ponudeno, proc_plus) from rn_nalog where corderno=?",
                   {key}),
              QStringLiteral("7|7-25S|7-25S|S|1#1#GP1|op1|1|2500.0000|250000|10"));

    production::NewOrder versioned;
    versioned.rn_vid = QStringLiteral("S");
    versioned.itemno = QStringLiteral("GP1");
    versioned.verz = QStringLiteral("v2");
    EXPECT_THROW(orders().create(versioned), OrderRefused);   // no bill of GP1 in version V2
    db().exec("insert into sostav1 (kn_pgr, itemno1, citemno1, verz) values ('1#1','GP1','1#1#GP1','V2')", {});
    // The order refused just before used up no number: after 7 comes 8.
    EXPECT_EQ(orders().create(versioned), QStringLiteral("1#1#2025#8-25S"));

    m_switches.mozeNov = false;
    EXPECT_THROW(order(), OrderRefused);
    // Three rows inserted and two orders created; the two refused attempts left nothing behind.
    EXPECT_EQ(text("select count(*) from rn_nalog"), QStringLiteral("5"));
}

// Two workstations number orders of one kind and year at once: the second
// waits for the first's number and takes the next.
TEST_F(WorkOrdersTest, TwoWorkstationsNeverTakeTheSameNumber)
{
    // The first order must still be uncommitted when the second asks for its number. A numbering
    // that did not wait could not see that row and would hand out 1 again.
    auto other = newConnection();
    other->begin();
    production::NewOrder o;
    o.rn_vid = QStringLiteral("S");
    const QString first = WorkOrders(*other, m_session, m_switches).create(o);
    QString second;
    commitOnceWaiting(*other, db(), [&] { second = orders().create(o); });
    EXPECT_EQ(first, QStringLiteral("1#1#2025#1-25S"));
    EXPECT_EQ(second, QStringLiteral("1#1#2025#2-25S"));
}

TEST_F(WorkOrdersTest, ChangeGuardAsATable)
{
    // The guard is called directly with the order's author and state, so no order needs to be
    // stored for these cases.
    struct Case {
        const char* name;
        QStringList rights;
        // With fl5 set, an order of another operator is refused unless the session has f00;
        // without it the author does not matter.
        bool fl5;
        const char* author;
        // Only the two together close an order; spremen alone still lets it be changed.
        bool spremen, pusten;
        // otkluceno stands in for a missing promeni and for nothing else: the right and the closed
        // state are still checked. A session that is not on the live server is refused even with
        // promeni set.
        bool live, otkluceno, promeni;
        bool refuse;
        // Empty for a permitted change, but also for the refusals by the switch and by the server,
        // so an empty message does not mean that the change may go on.
        const char* message;
    };
    const Case cases[] = {
        {"own order", {"f06"}, false, "op1", false, false, true, false, true, false, ""},
        {"no switch", {"f06"}, false, "op1", false, false, true, false, false, true, ""},
        {"state boxes override the switch", {"f06"}, false, "op1", false, false, true, true, false, false, ""},
        {"backup server", {"f06"}, false, "op1", false, false, false, false, true, true, ""},
        {"no right", {"f02"}, false, "op1", false, false, true, false, true, true, "Немате овластвување за промени"},
        {"override keeps the right", {"f02"}, false, "op1", false, false, true, true, true, true,
         "Немате овластвување за промени"},
        {"r06 without f06", {"r06"}, false, "op1", false, false, true, false, true, false, ""},
        {"other operator", {"f06"}, true, "op2", false, false, true, false, true, true, "Документот е од друг оператор"},
        {"other operator without fl5", {"f06"}, false, "op2", false, false, true, false, true, false, ""},
        {"administrator with fl5", {"f06", "f00"}, true, "op2", false, false, true, false, true, false, ""},
        {"ready only", {"f06"}, false, "op1", true, false, true, false, true, false, ""},
        {"ready and released", {"f06"}, false, "op1", true, true, true, false, true, true, "Nalogot e spremen i isporacan"},
        {"closed for the administrator", {"f06", "f00"}, true, "op2", true, true, true, false, true, true,
         "Nalogot e spremen i isporacan"},
        {"override keeps the closed order", {"f06"}, false, "op1", true, true, true, true, false, true,
         "Nalogot e spremen i isporacan"},
    };
    for (const Case& k : cases) {
        data::Session s = session(k.rights);
        s.liveServer = k.live;
        ChangeSwitches sw;
        sw.mozePromeni = k.promeni;
        sw.otkluceno = k.otkluceno;
        const GuardAnswer a =
            production::daliNal(s, sw, k.fl5, {QString::fromLatin1(k.author), k.spremen, k.pusten});
        EXPECT_EQ(a.refuse, k.refuse) << k.name;
        EXPECT_EQ(a.message, QString::fromUtf8(k.message)) << k.name;
    }
}

// The guard runs on the order as it stands in the writing transaction: an
// order closed or a year locked after the window loaded it refuses the write.
TEST_F(WorkOrdersTest, WritesAskTheGuardOnTheStoredOrder)
{
    const QString key = order();
    db().exec("update rn_nalog set spremen=1, pusten=1 where corderno=?", {key});
    // Caught by hand because the text of the refusal is checked too; FAIL reports the case where
    // nothing was thrown.
    try {
        orders().setCostsAndMarkup(key, 100, 10);
        FAIL() << "a closed order was changed";
    } catch (const OrderRefused& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Nalogot e spremen i isporacan"));
    }
    // Reopens the order, leaving it only ready, so that the next refusal can come from nothing but
    // the locked year. That one is a data::Refused and not an OrderRefused.
    db().exec("update rn_nalog set pusten=0 where corderno=?", {key});
    db().exec("update aktivni set zk=1 where knig=1 and client=1 and godina=2025", {});
    EXPECT_THROW(orders().setCostsAndMarkup(key, 100, 10), data::Refused);
    db().exec("update aktivni set zk=0 where knig=1 and client=1 and godina=2025", {});
    // The flag is read from the client's row, and the order is then given to op2 to make it
    // another operator's. The right f00 set below lifts this refusal.
    db().exec("update clients set fl5=1 where knig=1 and client=1", {});
    db().exec("update rn_nalog set user_id='op2' where corderno=?", {key});
    EXPECT_THROW(orders().setCostsAndMarkup(key, 100, 10), OrderRefused);
    m_session.rights.set(QStringLiteral("f00"), true);
    orders().setCostsAndMarkup(key, 100, 10);
    EXPECT_EQ(text("select vr_trosok from rn_nalog where corderno=?", {key}), QStringLiteral("100"));
    m_session.liveServer = false;
    EXPECT_THROW(orders().setCostsAndMarkup(key, 200, 10), std::exception);
    // Still the 100 of the permitted write: the refused 200 was not stored.
    EXPECT_EQ(text("select vr_trosok from rn_nalog where corderno=?", {key}), QStringLiteral("100"));
}

TEST_F(WorkOrdersTest, MaterialLinesKeepQuantitiesCoverageAndTotals)
{
    const QString key = order("100");
    db().exec("insert into zaliha (knig, client, godina, mag, itemno, kolicina, kcgmi) values"
              " (1,1,2025,'M1','PL',3,'1#1#2025#M1#PL'), (1,1,2025,'M1','LEP',50,'1#1#2025#M1#LEP')",
              {});
    // A line with a norm of 0, put in directly. It makes the next line number 40 and holds the
    // order's coverage at 0 until it is deleted below.
    db().exec("insert into rn_sostav (knig, client, godina, corderno, red, kol1, kol) values (1,1,2025,?,30,0,0)",
              {key});

    MaterialLine pl;
    pl.itemno2 = QStringLiteral("пл");   // typed in Cyrillic: stored as its code
    pl.mag = QStringLiteral("m1");
    pl.kol1 = c("0.1");
    pl.trebuvano = c("1");
    const qint64 id = orders().saveMaterial(key, pl);
    // The quantity is the norm times the order's, 0.1 × 100 = 10, and the amount 10 × 300 = 3000.
    // The line also takes over the 3 pieces in stock, and the warehouse typed as m1 is stored as
    // M1.
    EXPECT_EQ(text("select concat_ws('|', red, itemno2, citemno2, mag, kcgmi, cel, kol, cena, iznos, zaliha, status)"
                   " from rn_sostav where idrn_sostav=?",
                   {id}),
              QStringLiteral("40|PL|1#1#PL|M1|1#1#2025#M1#PL|1|10.0000|300.0000|3000.0000|3.0000|1"));

    MaterialLine lep;
    lep.itemno2 = QStringLiteral("LEP");
    lep.mag = QStringLiteral("M1");
    lep.kol1 = c("0.2");
    orders().saveMaterial(key, lep);
    // 3,000 + 20 × 45; the line without a norm covers nothing, so the order 0.
    EXPECT_EQ(text("select concat_ws('|', vr_materijal, zagotovi, vr_plus) from rn_nalog where corderno=?", {key}),
              QStringLiteral("3900|0.0000|390"));
    db().exec("delete from rn_sostav where red=30", {});
    db().exec("update zaliha set kolicina=39 where itemno='PL'", {});
    // With its id set the line is saved over the stored one; without it a second PL line would be
    // added, and the count of 2 below would not hold.
    pl.id = id;
    orders().saveMaterial(key, pl);
    // PL: (39 + 1) / 0.1 = 400, at most 100; LEP: 50 / 0.2 = 250, at most 100.
    EXPECT_EQ(text("select zagotovi from rn_nalog where corderno=?", {key}), QStringLiteral("100"));
    db().exec("update zaliha set kolicina=3 where itemno='PL'", {});
    // The stock was changed in the table only, so the line is saved again to have the coverage
    // worked out anew: (3 + 1) / 0.1 = 40. The order takes the lowest coverage among its lines,
    // here 40 against LEP's 100.
    orders().saveMaterial(key, pl);
    EXPECT_EQ(text("select zagotovi from rn_nalog where corderno=?", {key}), QStringLiteral("40"));

    MaterialLine unknown;
    unknown.itemno2 = QStringLiteral("NEMA");
    EXPECT_THROW(orders().saveMaterial(key, unknown), OrderRefused);
    EXPECT_EQ(text("select count(*) from rn_sostav where corderno=?", {key}), QStringLiteral("2"));

    // Removing a line also recalculates the order: without PL's 3000 only LEP's 20 × 45 = 900
    // remains.
    orders().removeMaterial(key, id);
    EXPECT_EQ(text("select vr_materijal from rn_nalog where corderno=?", {key}), QStringLiteral("900"));
}

TEST_F(WorkOrdersTest, LabourMarkupAndAgreedValue)
{
    // A fractional quantity on purpose: labour counts it as 10 whole pieces, so the line comes to
    // 1.5 × 300 × 10 = 4500 and not 4725.
    const QString key = order("10.5");
    db().exec("insert into rn_kodraka (knig, client, kn_cli, kod, kck, r_opis, cena) values"
              " (1,1,'1#1','RR','1#1#RR','Рачна работа',300)",
              {});
    production::LabourLine l;
    l.kod = QStringLiteral("rr");
    l.casvkup = c("1.5");
    orders().saveLabour(key, l);
    EXPECT_EQ(text("select concat_ws('|', kck, cena, iznos) from rn_raka where corderno=?", {key}),
              QStringLiteral("1#1#RR|300.0000|4500.0000"));
    EXPECT_EQ(text("select concat_ws('|', vr_raka, vr_plus) from rn_nalog where corderno=?", {key}),
              QStringLiteral("4500|450"));

    l.kod = QStringLiteral("XX");
    EXPECT_THROW(orders().saveLabour(key, l), OrderRefused);
    EXPECT_EQ(text("select count(*) from rn_raka"), QStringLiteral("1"));

    // Gives a markup that is not whole: 12345 + 4500 = 16845, of which 10 percent is 1684.5,
    // stored as 1684.
    db().exec("update rn_nalog set vr_materijal=12345 where corderno=?", {key});
    orders().setCostsAndMarkup(key, 0, 10);
    EXPECT_EQ(text("select vr_plus from rn_nalog where corderno=?", {key}), QStringLiteral("1684"));
    orders().setMarkup(key, 2000);
    orders().setCostsAndMarkup(key, 700, 0);   // 0 % keeps the markup typed by hand
    EXPECT_EQ(text("select vr_plus from rn_nalog where corderno=?", {key}), QStringLiteral("2000"));

    // The agreed value uses the full quantity, 1000 × 12.5 = 12500, while the labour is
    // recalculated for 12 pieces.
    orders().setPriceAndQuantity(key, c("1000"), c("12.5"));
    EXPECT_EQ(text("select concat_ws('|', ponudeno, vr_raka) from rn_nalog where corderno=?", {key}),
              QStringLiteral("12500|5400"));   // 1.5 × 300 × 12
}

TEST_F(WorkOrdersTest, DeletingAnOrderNeedsTheWholeDocumentPermissionAndTakesItsLines)
{
    const QString key = order();
    MaterialLine pl;
    pl.itemno2 = QStringLiteral("PL");
    pl.mag = QStringLiteral("M1");
    orders().saveMaterial(key, pl);
    // A row in a further table that hangs on the order by corderno; it must go together with the
    // order and its material lines.
    db().exec("insert into tex_nalog (knig, client, godina, corderno, nsize) values (1,1,2025,?,3)", {key});
    try {
        orders().remove(key);
        FAIL() << "deleted without the permission";
    } catch (const OrderRefused& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Потребна е дозвола за бришење на цел документ"));
    }
    // The refusal comes before anything is deleted, so the material line is still there.
    EXPECT_EQ(text("select count(*) from rn_sostav"), QStringLiteral("1"));
    m_switches.wholeDocument = true;
    orders().remove(key);
    EXPECT_EQ(text("select concat_ws('|', (select count(*) from rn_nalog), (select count(*) from rn_sostav),"
                   " (select count(*) from tex_nalog))"),
              QStringLiteral("0|0|0"));
}

} // namespace
} // namespace kovra::test
