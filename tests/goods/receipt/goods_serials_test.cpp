// Serial numbers of incoming lines on the real server: the limit against
// the line quantity, counting by quantity, the key the number is stored
// as, the duplicate count, the write cadence under the header's lock and
// the two repairs of the serial sub-tab.

#include "core/errors.h"
#include "data/editcontext.h"
#include "goods/items/dm1_items.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/f_vi.h"
#include "goods/goods_fixture.h"
#include "ledger/openitems/dm1_openitems.h"
#include "support/ui_harness.h"

namespace kovra::goods::testing {
namespace {

using core::Currency;

// Compared as a whole with the recorded messages, so the wording has to match the program's
// exactly.
const QString kTooMany = QStringLiteral("Бројот на сериски броеви ја надминува влезната количина");

// Fixture with an incoming prd document open in M1. Lines and serials are entered through the
// datasets as if typed into the grids; serial rows wait in QvlezSB until a full batch or
// applyIncomingSerials writes them to sbroevi.
class SerialsTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        warehouse(QStringLiteral("M1"));
        kinds(QStringLiteral("M1"), {"prd"}, 1);
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (1, 18)"));
        // The two items differ in sbkol. With 0 each serial number stands for one piece and the
        // line quantity is the limit; with 1 each serial has its own quantity, and these add up to
        // the line's.
        for (auto [itemno, sbkol] : {std::pair{"PC", 0}, {"KABEL", 1}})
            db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt, sbkol)"
                                " values (?,1,?,?,'Артикал',1,?)",
                                {Knig, QLatin1String(itemno), QStringLiteral("1#1#") + QLatin1String(itemno), sbkol}));
        // Set before Qclients is opened, so the loaded row already has the flag.
        db().exec(QStringLiteral("update clients set ima_sb=1"));
        clients.Qclients.setParam(QStringLiteral("knig"), Knig);
        clients.Qclients.open();
        ASSERT_TRUE(clients.Qclients.locate(QStringLiteral("client"), Client));
        scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        goods.vlezSwitches = {true, true};
        // The workstation's user, warehouse and kind must be in the table before openQcomp reads
        // them.
        db().exec(data::Sql("update comp set user_id='u1', mag_vl='M1', dok_vl='prd' where comp_id='ws1'"));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        ASSERT_TRUE(goods.QMag_vl.locate(QStringLiteral("mag"), QStringLiteral("M1")));
        ASSERT_TRUE(goods.Qdok_vl.locate(QStringLiteral("dok"), QStringLiteral("prd")));
        goods.openIncoming(QString::number(goods.offerIncomingNumber().broj), true);
        ASSERT_TRUE(goods.Qvlez2.isActive());
    }
    void TearDown() override
    {
        // Closed from the inside out: the serial queries first, then the lines, the header and the
        // lists.
        for (data::Query* q : {&goods.Qsb_test1, &goods.QvlezSB, &goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl,
                               &goods.Qdok_vl, &goods.Qparts, &clients.Qclients})
            q->close();
        ui.reset();
        GoodsTest::TearDown();
    }
    // A line of `itemno` with quantity `kol0`, saved and ready for serials.
    void line(const char* itemno, const char* kol0)
    {
        data::Dataset& l = goods.Qvlez2;
        l.append();
        for (auto [name, value] : {std::pair{"itemno", itemno}, {"kol0", kol0}}) {
            // The field is made the selected one before its value is set, as when the operator
            // types in that cell. The item goes in before the quantity.
            data::setSelectedField(l, QLatin1String(name));
            l.fieldByName(QLatin1String(name))->setValueFromControl(QString::fromLatin1(value));
        }
        l.post();
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(goods.lineReadyForDetails());
        // Opened once and left open, so a second line uses the same dataset.
        if (!goods.QvlezSB.isActive())
            goods.QvlezSB.open();
    }
    // A serial row typed into the grid; whether it was taken.
    bool serial(const QString& sbroj, int kolvl = 1)
    {
        data::Dataset& sb = goods.QvlezSB;
        sb.append();
        // At the limit the new row is refused as soon as it is appended, so no field may be
        // written after that.
        if (sb.lastOperationAborted())
            return false;
        sb.fieldByName(QStringLiteral("sbroj"))->setValueFromControl(sbroj);
        sb.fieldByName(QStringLiteral("kolvl"))->setValueFromControl(kolvl);
        sb.post();
        return true;
    }
    QVariant lineValue(const char* name) { return goods.Qvlez2.fieldByName(QLatin1String(name))->value(); }

    std::unique_ptr<test::UiScope> ui;
};

TEST_F(SerialsTest, SerialsStopAtTheLineQuantity)
{
    struct Case {
        const char* kol0;
        int taken;
    };
    // A number is accepted while the count is below the quantity. With 3.5 the fourth still fits,
    // because 3 is less than 3.5, and the fifth is refused.
    for (const Case& c : {Case{"3", 3}, Case{"3.5", 4}}) {
        SCOPED_TRACE(c.kol0);
        // Cleared for each case, as exactly one message is expected per line.
        ui->dialogs().clearShown();
        line("PC", c.kol0);
        int taken = 0;
        // The bound of 10 ends the loop even if the limit never takes effect.
        while (taken < 10 && serial(QStringLiteral("SN%1").arg(taken)))
            ++taken;
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(ui->dialogs().messages(), QStringList{kTooMany});
        EXPECT_EQ(lineValue("kol_sb").toInt(), c.taken);
    }
}

TEST_F(SerialsTest, QuantitySerialsSumIntoTheLine)
{
    // The line starts at 1 and ends at 5 + 7 + 2 = 14. The serials replace its quantity instead of
    // being held back by it, so no message appears.
    line("KABEL", "1");
    for (int kolvl : {5, 7, 2})
        ASSERT_TRUE(serial(QStringLiteral("R%1").arg(kolvl), kolvl));
    EXPECT_EQ(lineValue("kol_sb").toInt(), 14);
    EXPECT_EQ(goods.Qvlez2.fieldByName(QStringLiteral("kol0"))->asCurrency(), Currency::fromUnits(14));
    EXPECT_TRUE(ui->dialogs().messages().isEmpty());
}

TEST_F(SerialsTest, NumberIsStoredAsItsKeyAndCountedOnOtherIncomingLines)
{
    line("PC", "2");
    // Outer spaces are dropped and the Cyrillic letters become Latin capitals, so both ways of
    // typing the number meet in one key.
    ASSERT_TRUE(serial(QStringLiteral(" жито 12 ")));
    EXPECT_EQ(goods.QvlezSB.fieldByName(QStringLiteral("sbroj"))->asString(), QStringLiteral("ZITO 12"));
    EXPECT_EQ(goods.QvlezSB.fieldByName(QStringLiteral("csbroj"))->asString(), QStringLiteral("1#1#ZITO 12"));
    // Remembered before the second line becomes current, to find the way back later.
    const qint64 first = lineValue("iddok2").toLongLong();
    line("PC", "2");
    ASSERT_TRUE(serial(QStringLiteral("ZITO 12")));   // the same number typed in Latin
    // The duplicates are counted from the table, so the waiting rows have to be written first.
    goods.applyIncomingSerials();
    // A row of an outgoing line with the same number is not counted.
    db().exec(data::Sql("insert into sbroevi (iddok2, sbroj, csbroj, sbv, sbi) values (999, 'ZITO 12', '1#1#ZITO 12', 0, 1)"));
    ASSERT_TRUE(goods.Qvlez2.locate(QStringLiteral("iddok2"), first));
    goods.openSerialDuplicates();
    ASSERT_FALSE(goods.Qsb_test1.isEmpty());
    // Two incoming rows share the key, as the count below confirms. The line's own row is left
    // out, which gives 1.
    EXPECT_EQ(goods.Qsb_test1.fieldByName(QStringLiteral("kolku1"))->asInteger(), 1);
    EXPECT_EQ(count("select count(*) from sbroevi where (sbv=1) and (csbroj='1#1#ZITO 12')"), 2);
}

TEST_F(SerialsTest, RowsAreWrittenInBatchesUnderTheHeadersLock)
{
    line("KABEL", "1");
    for (int i = 1; i <= 25; ++i)
        ASSERT_TRUE(serial(QStringLiteral("B%1").arg(i)));
    // 25 rows are still only in the dataset; the 26th sends the whole batch, itself included.
    EXPECT_EQ(count("select count(*) from sbroevi"), 0);
    ASSERT_TRUE(serial(QStringLiteral("B26")));
    EXPECT_EQ(count("select count(*) from sbroevi"), 26);

    // A document posted meanwhile refuses the rows; they stay pending.
    ASSERT_TRUE(serial(QStringLiteral("B27")));
    db().exec(data::Sql("update dok1 set nalog='10-0001'"));
    EXPECT_THROW(goods.applyIncomingSerials(), core::KovraError);
    // The refusal must not lose the typed row. Once nalog is cleared, the same row goes in without
    // being entered again and makes 27.
    EXPECT_TRUE(goods.QvlezSB.updatesPending());
    EXPECT_EQ(count("select count(*) from sbroevi"), 26);
    db().exec(data::Sql("update dok1 set nalog=''"));
    goods.applyIncomingSerials();
    EXPECT_EQ(count("select count(*) from sbroevi where sbv=1"), 27);
}

TEST_F(SerialsTest, GuaranteeAndSignsRepaired)
{
    line("KABEL", "1");
    for (const char* s : {"G1", "G2", "G3"})
        ASSERT_TRUE(serial(QLatin1String(s)));
    // Only the first row gets 24 months; transferGuarantee has to carry it to the other two.
    goods.QvlezSB.first();
    goods.QvlezSB.edit();
    goods.QvlezSB.fieldByName(QStringLiteral("garancija"))->setAsInteger(24);
    goods.QvlezSB.post();
    goods.transferGuarantee();
    goods.applyIncomingSerials();
    EXPECT_EQ(count("select count(*) from sbroevi where garancija=24"), 3);

    // Turns the three incoming rows into outgoing ones behind the dataset's back, to give the
    // repair something to do.
    db().exec(QStringLiteral("update sbroevi set sbv=0, sbi=1"));
    QStringList shown;
    goods.resaveSerials([&shown](const QString& broj) { shown << broj; });
    // The callback receives the document number once, although three serial rows were repaired.
    EXPECT_EQ(shown, QStringList{QStringLiteral("1")});
    EXPECT_EQ(count("select count(*) from sbroevi where (sbv=1) and (sbi=0)"), 3);
    // The open dataset must show the repaired sign as well, not just the table.
    EXPECT_EQ(goods.QvlezSB.fieldByName(QStringLiteral("sbv"))->asInteger(), 1);
}


TEST_F(SerialsTest, SerialTabMakesTheCountTheQuantityAndListsTheNumber)
{
    line("PC", "5");
    for (const char* s : {"A-1", "A-2"})
        ASSERT_TRUE(serial(QLatin1String(s)));
    goods.applyIncomingSerials();
    // Each object is built after those it is given, and the window last, so it is also the first
    // to be destroyed.
    ledger::Dm1OpenItems openitems{test::db()};
    Dm1MatFin matfin{test::db(), shell, openitems};
    Dm1Items items{test::db(), shell, clients, ledger, goods};
    Tf_vi w(shell, clients, ledger, goods, matfin);
    w.attachItems(items);
    // The window must really be shown, because isVisible below is false for a child of a hidden
    // window.
    test::showActive(&w);
    // The second click lists the movements of the current serial row, so A-1 is made current
    // first.
    ASSERT_TRUE(goods.QvlezSB.locate(QStringLiteral("sbroj"), QStringLiteral("A-1")));

    // Two serials were entered for a quantity of 5, and the click sets the quantity to 2.
    w.DBText88Click();
    EXPECT_EQ(goods.Qvlez2.fieldByName(QStringLiteral("kol0"))->asCurrency(), Currency::fromUnits(2));
    w.DBText161Click();
    EXPECT_TRUE(w.DBGrid59->isVisible());
    ASSERT_EQ(items.Qbaraj_sb.rowCount(), 1);
    EXPECT_EQ(items.Qbaraj_sb.fieldByName(QStringLiteral("sbroj"))->asString(), QStringLiteral("A-1"));
}

} // namespace
} // namespace kovra::goods::testing
