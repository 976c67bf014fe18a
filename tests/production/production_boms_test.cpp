// Bills of materials: heads and lines under the change switch, copying,
// flattening one level, unit prices and the where-used list.

#include "production/boms.h"
#include "production_fixture.h"

namespace kovra::test {
namespace {

using core::Currency;
using production::BomLine;
using production::BomRefused;
using production::Boms;
using production::BomSwitches;

// Amounts are given as text so that decimals reach Currency exactly, without passing through a
// double.
Currency c(const char* v) { return Currency::fromString(QString::fromLatin1(v)); }

class BomsTest : public ProductionTestBase {
protected:
    void SetUp() override
    {
        ProductionTestBase::SetUp();
        // Both permissions are on by default; the tests of refusals switch off one at a time.
        m_switches.mozePromeni = true;
        m_switches.wholeDocument = true;
        item(QStringLiteral("GP"), QStringLiteral("Орман"), "бр.");
        item(QStringLiteral("P"), QStringLiteral("Полупроизвод"), "бр.");
        item(QStringLiteral("A"), QStringLiteral("Лепак"), "кг", "100");
        item(QStringLiteral("B"), QStringLiteral("Шраф"), "бр.", "40");
    }

    // Made anew for each call, so a switch or session field changed by a test applies from the
    // next call on.
    Boms boms() { return Boms(db(), m_session, m_switches); }

    // Makes a bill through the same methods the tests examine, so it needs the change switch on.
    // `batch` is the quantity of the product that the lines are meant for.
    qint64 bill(const char* product, const char* batch, std::initializer_list<std::pair<const char*, const char*>> lines)
    {
        const qint64 id = boms().addHead(QString::fromLatin1(product), {}, c(batch));
        for (const auto& [component, kol2] : lines) {
            BomLine l;
            l.itemno2 = QString::fromLatin1(component);
            l.kol2 = c(kol2);
            boms().saveLine(id, l);
        }
        return id;
    }

    // Reads the lines back from the database and sorts them, so the checks do not depend on the
    // order in which they are stored.
    QString linesOf(qint64 id)
    {
        QStringList out;
        for (const BomLine& l : boms().lines(id))
            out << l.itemno2 + u' ' + l.kol2.toString(4);
        out.sort();
        return out.join(u", ");
    }

    BomSwitches m_switches;
};

TEST_F(BomsTest, FlatteningExpandsOneLevelAndGroupsComponents)
{
    // The half-product P is made in batches of 2 from 3 of A, so the 4 pieces used here need 4 * 3
    // / 2 = 6 of A. The two lines of B become one of 5 + 3 = 8.
    const qint64 gp = bill("GP", "1", {{"P", "4"}, {"B", "5"}, {"B", "3"}});
    const qint64 p = bill("P", "2", {{"A", "3"}});
    QStringList skipped;
    QStringList shown;
    boms().flattenAll([&](const QString& item, int, int) { shown << item; }, &skipped);
    EXPECT_EQ(linesOf(gp), QStringLiteral("A 6.0000, B 8.0000"));
    EXPECT_EQ(linesOf(p), QStringLiteral("A 3.0000"));
    EXPECT_TRUE(skipped.isEmpty());
    EXPECT_EQ(shown.first(), QStringLiteral("GP"));

    // A second run must change nothing: no component left in GP has a bill of its own, and the
    // quantities must not be multiplied again.
    boms().flattenAll();
    EXPECT_EQ(linesOf(gp), QStringLiteral("A 6.0000, B 8.0000"));
    EXPECT_EQ(linesOf(p), QStringLiteral("A 3.0000"));
}

TEST_F(BomsTest, FlatteningIsRefusedOrSkipsWhatItCannotDo)
{
    const qint64 gp = bill("GP", "1", {{"P", "4"}});
    // With a batch of 0 the quantity per piece of P cannot be worked out. The bill skipped is
    // therefore GP, which uses P, and it keeps its line unexpanded.
    const qint64 p = bill("P", "0", {{"A", "3"}});
    QStringList skipped;
    boms().flattenAll({}, &skipped);
    EXPECT_EQ(skipped, QStringList{QStringLiteral("GP")});
    EXPECT_EQ(linesOf(gp), QStringLiteral("P 4.0000"));
    EXPECT_EQ(linesOf(p), QStringLiteral("A 3.0000"));

    m_switches.wholeDocument = false;
    try {
        boms().flattenAll();
        FAIL() << "flattened without the whole-document permission";
    } catch (const BomRefused& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Потребна е дозвола за бришење на цел документ"));
    }
    // Each permission is restored before the next is taken away, so every refusal has a single
    // cause and its own text.
    m_switches.wholeDocument = true;
    m_session.viewOnly = true;
    try {
        boms().flattenAll();
        FAIL() << "flattened in a view-only session";
    } catch (const BomRefused& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Годината е заклучена !"));
    }
    m_session.viewOnly = false;
    m_switches.mozePromeni = false;
    EXPECT_THROW(boms().flattenAll(), BomRefused);
    // The refusals come before any change: the line of P is still there after all three.
    EXPECT_EQ(linesOf(gp), QStringLiteral("P 4.0000"));
}

TEST_F(BomsTest, UnitPriceFromWarehousePrices)
{
    // The price is the value of the lines divided by the batch: (2 * 100 + 5 * 40) / 10 = 40.
    const qint64 gp = bill("GP", "10", {{"A", "2"}, {"B", "5"}});
    const qint64 p = bill("P", "0", {{"A", "1"}});
    EXPECT_EQ(boms().unitPrice(gp), c("40"));
    EXPECT_EQ(text("select cena from sostav1 where idsostav1=?", {gp}), QStringLiteral("40"));
    // A batch of 0 would mean a division by zero, so the price is refused.
    EXPECT_THROW(boms().unitPrice(p), BomRefused);

    // Clears the price stored by the single call above, so the 40 found below can only come from
    // unitPriceAll().
    db().exec("update sostav1 set cena=0", {});
    QStringList skipped;
    QList<int> done;
    boms().unitPriceAll([&](const QString&, int n, int) { done << n; }, &skipped);
    EXPECT_EQ(text("select cena from sostav1 where idsostav1=?", {gp}), QStringLiteral("40"));
    EXPECT_EQ(skipped, QStringList{QStringLiteral("P")});
    // The progress counts skipped bills too: it ends at 2 although one price was worked out.
    EXPECT_EQ(done.last(), 2);
}

TEST_F(BomsTest, CopyOnlyIntoAnEmptyBill)
{
    const qint64 gp = bill("GP", "1", {{"A", "2"}, {"B", "5"}});
    const qint64 p = bill("P", "1", {});
    // The result is the number of lines copied. The empty last argument asks for the bill without
    // a version.
    EXPECT_EQ(boms().copyInto(p, QStringLiteral("GP"), {}), 2);
    EXPECT_EQ(linesOf(p), QStringLiteral("A 2.0000, B 5.0000"));
    try {
        // A target with lines is refused as a whole: nothing is added to it or replaced.
        boms().copyInto(gp, QStringLiteral("P"), {});
        FAIL() << "copied into a bill with lines";
    } catch (const BomRefused& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Составницата не е празна !"));
    }
    EXPECT_EQ(linesOf(gp), QStringLiteral("A 2.0000, B 5.0000"));
}

TEST_F(BomsTest, ChangesNeedTheSwitchAndDeletingAHeadTakesItsLines)
{
    const qint64 gp = bill("GP", "1", {{"A", "2"}, {"B", "5"}});
    m_switches.mozePromeni = false;
    EXPECT_THROW(boms().removeHead(gp), BomRefused);
    EXPECT_THROW(boms().addHead(QStringLiteral("P")), BomRefused);
    EXPECT_EQ(text("select concat_ws('|', (select count(*) from sostav1), (select count(*) from sostav2))"),
              QStringLiteral("1|2"));
    m_switches.mozePromeni = true;
    // Even with the change switch on, a session that is not on the live server may not delete.
    m_session.liveServer = false;
    EXPECT_THROW(boms().removeHead(gp), BomRefused);
    m_session.liveServer = true;
    boms().removeHead(gp);
    EXPECT_EQ(text("select concat_ws('|', (select count(*) from sostav1), (select count(*) from sostav2))"),
              QStringLiteral("0|0"));

    try {
        boms().addHead(QStringLiteral("NEMA"));
        FAIL() << "a head for an unknown item";
    } catch (const BomRefused& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Таков артикал не постои NEMA"));
    }
    // The codes are typed in Cyrillic small letters and stored as Latin capitals, "GP" and "V1".
    // With no batch given the head gets 1.
    const qint64 head = boms().addHead(QStringLiteral("гп"), QStringLiteral("в1"));
    EXPECT_EQ(text("select concat_ws('|', itemno1, citemno1, verz, kn_pgr, kol1) from sostav1 where idsostav1=?",
                   {head}),
              QStringLiteral("GP|1#1#GP|V1|1#1|1.0000"));
}

TEST_F(BomsTest, WhereUsed)
{
    bill("GP", "1", {{"A", "2"}});
    bill("P", "2", {{"A", "3"}});
    const auto uses = boms().whereUsed(QStringLiteral("a"));
    ASSERT_EQ(uses.size(), 2);
    // The uses come ordered by product, GP before P, and the small "a" finds the item A.
    EXPECT_EQ(uses[1].itemno1, QStringLiteral("P"));
    EXPECT_EQ(uses[1].kol2, c("3"));
    // B exists as an item but is in no bill, which gives an empty list and not an error.
    EXPECT_TRUE(boms().whereUsed(QStringLiteral("B")).isEmpty());
}

} // namespace
} // namespace kovra::test
