// The purchasing pages of the offers and orders tab driven as the operator
// does: on a plan document the kind and the plan are picked from their
// lists, the plan's materials taken in, the supplier orders generated and
// listed ("Нарачки"), then on "Нарачки 2" the plan's orders using a line's
// item selected, their pieces summed into "Количина", the first delivery
// recorded and what is left worked out.

#include "core/formats.h"
#include "data/fields.h"
#include "goods/f_vi.h"
#include "goods/finance/dm1_matfin.h"
#include "ledger/openitems/dm1_openitems.h"
#include "production/dm3_production.h"
#include "production/f_nar_production.h"
#include "sales/f_vi_offers.h"
#include "sales/offers_fixture.h"

#include <QTest>

namespace kovra::sales::testing {
namespace {

using core::Currency;
using production::SupplyOrderPages;

// Fixture and test for turning a plan document into supplier orders and deliveries. SetUp seeds
// work orders, suppliers and document kinds, then opens plan document 5 in the window; the test
// clicks the real widgets and reads the results back from both the widgets and the database. The
// steps build on each other: the plan choice decides which materials are taken in, those lines
// feed the orders, and the current line decides which work orders are offered for delivery.
class SupplyWindowTest : public OffersFixture {
protected:
    void SetUp() override
    {
        OffersFixture::SetUp();
        db().exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red) values ('plpor', 'План порачка', 6, 8),"
                                 " ('pord', 'Порачка', 6, 7), ('poren', 'Order', 6, 9)"));
        kinds(M1, {"plpor", "pord", "poren"});
        // The 18 % rate must exist before orders are generated, as the domestic total checked
        // later includes it.
        db().exec(QStringLiteral("insert ignore into ddvtarifi (ddvt, ddvp) values (1, 18)"));
        db().exec(QStringLiteral("insert into rn_vidovi (knig, client, rn_vid, opis_vid) values (1,1,'K','Кошули'),"
                                 " (1,1,'S','Столарија')"));
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em) values"
                            " (?,1,'PL','1#1#PL','Поплин','м'), (?,1,'KO','1#1#KO','Копче','бр.')",
                            {Knig, Knig}));
        scenario.partner(21, QStringLiteral("Текстил Скопје")).partner(23, QStringLiteral("Stoff GmbH"));
        // The two suppliers differ in country code: 21 is expected to get a "pord" with VAT, 23 a
        // "poren" without it.
        db().exec(QStringLiteral("update firmi set drz_sif='807' where firma=21"));
        db().exec(QStringLiteral("update firmi set drz_sif='276' where firma=23"));
        // Two shirts orders of plan 3 and one of plan 4.
        workOrder(1, 3, "2025-04-10", {{"PL", "30"}, {"KO", "240"}});
        // Plan 3 needs 30 + 45 = 75 of PL and 240 of KO. If plan 4 leaked into the sum, PL would
        // come to 575.
        workOrder(2, 3, "2025-04-20", {{"PL", "45"}});
        workOrder(3, 4, "2025-05-02", {{"PL", "500"}});
        login(QStringLiteral("u1"), {QStringLiteral("f02")});
        // The clock is pinned to the plan document's own date, so the run does not depend on the
        // real day.
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
        document(M1, QStringLiteral("plpor"), 5, QDate(2025, 3, 15), {});
        vi = std::make_unique<goods::Tf_vi>(shell, clients, ledger, goods, matfin);
        vi->attachItems(items);
        tab = new OffersTab(*vi, offers, sales, goods, items, shell, ledger);
        pages = new SupplyOrderPages(*vi, *tab, offers, goods, dm3);
        offers.workOrdersRefresh = [this] { pages->osvezi_Qrn_nalit(); };
        vi->PG1->setCurrentIndex(goods::Tf_vi::PageOrders);
        openChain(QStringLiteral("plpor"));
        // A fatal failure here keeps the test body from running, so every step can rely on
        // document 5 being the current row.
        ASSERT_TRUE(offers.Qprof.locate(QStringLiteral("broj"), 5));
    }
    void TearDown() override
    {
        // Queries reached through pages and tab have to be closed before vi.reset(), which
        // destroys both objects along with the window.
        for (data::Query* q : std::initializer_list<data::Query*>{&pages->Qpor_lista, &dm3.Qrn_nalit, &dm3.Qrn_planovi,
                                                                   &dm3.Qrn_vid})
            q->close();
        tab->work().Qpon1.close();
        vi.reset();
        OffersFixture::TearDown();
    }
    // Adds one order header and its material lines, tied by the same key: number 2 becomes "2-25K"
    // with key "1#1#2025#2-25K". The year 2025 and kind K are fixed; lines are numbered 10, 20 and
    // so on.
    void workOrder(int norderno, int plan, const char* start, std::initializer_list<std::pair<const char*, const char*>> lines)
    {
        const QString orderno = QString::number(norderno) + QStringLiteral("-25K");
        const QString key = QStringLiteral("1#1#2025#") + orderno;
        db().exec(data::Sql("insert into rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, plan_broj,"
                            " data_start, opis1) values (1,1,2025,'K',?,?,?,?,?,?)",
                            {norderno, orderno, key, plan, QString::fromLatin1(start), QStringLiteral("Кошула ") + orderno}));
        int red = 0;
        for (const auto& [itemno, kol2] : lines)
            db().exec(data::Sql("insert into rn_sostav (knig, client, godina, corderno, red, itemno2, citemno2, kol2)"
                                " values (1,1,2025,?,?,?,?,?)",
                                {key, red += 10, QString::fromLatin1(itemno), QStringLiteral("1#1#") + QLatin1String(itemno),
                                 QString::fromLatin1(kol2)}));
    }
    static void clickLabel(QLabel* label) { QTest::mouseClick(label, Qt::LeftButton); }
    // Reads straight from the database, so a check passes only if the value was really written and
    // not just held in a widget or an edited row.
    QString stored(const char* sql) { return db().scalar(sql, {}).toString(); }

    // Declaration order matters: matfin is built on openitems, and members are destroyed in
    // reverse, so the window goes before the modules it was given.
    ledger::Dm1OpenItems openitems{test::db()};
    goods::Dm1MatFin matfin{test::db(), shell, openitems};
    production::Dm3Production dm3{test::db(), shell};
    std::unique_ptr<goods::Tf_vi> vi;
    OffersTab* tab = nullptr;              // owned by vi
    SupplyOrderPages* pages = nullptr;     // owned by tab
};

TEST_F(SupplyWindowTest, APlanIsPickedTakenInOrderedAndScheduled)
{
    // The plan document's kind shows both pages and not the service page.
    QTabWidget* sub = tab->PageControl6;
    for (QWidget* page : {pages->pageNarachki, pages->pageNarachki2})
        EXPECT_TRUE(sub->isTabVisible(sub->indexOf(page))) << sub->tabText(sub->indexOf(page)).toStdString();
    for (int i = 0; i < sub->count(); ++i)
        if (sub->tabText(i) == u"Сервис")
            EXPECT_FALSE(sub->isTabVisible(i));
    // A widget counts as visible only when its page is current and its window is shown, so both
    // must happen before the isVisible() checks.
    sub->setCurrentWidget(pages->pageNarachki);
    test::showActive(vi.get());

    // The kind, then the plan, from their lists.
    clickLabel(pages->Label311);
    ASSERT_TRUE(pages->DBGrid117->isVisible());
    // Both kinds are listed, K and S, although only K has work orders.
    EXPECT_EQ(test::gridRows(pages->DBGrid117).size(), 2);
    test::clickCell(pages->DBGrid117, 0, 0);
    EXPECT_FALSE(pages->DBGrid117->isVisible());
    EXPECT_EQ(data::text(offers.Qprof1, "rn_vid"), QStringLiteral("K"));
    clickLabel(pages->Label310);
    // Three orders give two rows, because orders 1 and 2 share plan 3.
    ASSERT_EQ(test::gridRows(pages->DBGrid118).size(), 2);   // plans 3 and 4
    test::clickCell(pages->DBGrid118, 0, 0);
    EXPECT_EQ(data::number(offers.Qprof1, "plan_broj"), 3);
    EXPECT_EQ(stored("select concat(rn_vid, plan_broj) from dok1 where dok='plpor'"), QStringLiteral("K3"));

    // "Превземи сировини": the plan's needs summed per material.
    test::click(pages->Button180);
    // The count is of distinct materials: plan 3 has three lines (PL, KO, PL), which merge into
    // two.
    EXPECT_EQ(vi->StatusBar1->currentMessage(), QStringLiteral("Превземени сировини: 2"));
    ASSERT_EQ(offers.Qprof2.recordCount(), 2);
    EXPECT_EQ(stored("select group_concat(concat(itemno, ' ', round(kol0)) order by itemno) from dok2 l join dok1 h"
                     " on h.dokbroj1=l.dokbroj1 where h.dok='plpor'"),
              QStringLiteral("KO 240,PL 75"));

    // Each line's supplier and quantity to order, as the grid sets them.
    for (const auto& [itemno, nb2, kol, price] :
         {std::tuple{"PL", 23, "75", "2.50"}, std::tuple{"KO", 21, "240", "0.40"}}) {
        // Editing acts on the current row, so each material is located first. Giving the two lines
        // different suppliers is what makes two orders come out below.
        ASSERT_TRUE(offers.Qprof2.locate(QStringLiteral("itemno"), QString::fromLatin1(itemno)));
        offers.Qprof2.edit();
        data::F(offers.Qprof2, "nb2")->setAsInteger(nb2);
        data::F(offers.Qprof2, "kol_por")->setAsCurrency(Currency::fromString(QString::fromLatin1(kol)));
        data::F(offers.Qprof2, "cena01")->setAsCurrency(Currency::fromString(QString::fromLatin1(price)));
        offers.Qprof2.post();
    }

    // "Генерирај нарачки", listed by "?".
    test::click(pages->Button181);
    EXPECT_TRUE(vi->StatusBar1->currentMessage().startsWith(QStringLiteral("Нарачки: 2 (нови 2)")))
        << vi->StatusBar1->currentMessage().toStdString();
    test::click(pages->Button185);
    ASSERT_TRUE(pages->DBGrid111->isVisible());
    EXPECT_EQ(test::gridRows(pages->DBGrid111).size(), 2);
    // Domestic: 240 × 0.40 = 96.00, with VAT 113.28, rounded to 113. Foreign: 75 × 2.50 = 187.50,
    // where the decimals stay.
    EXPECT_EQ(stored("select group_concat(concat(dok, ' ', firma, ' ', vkup3) order by dok) from dok1"
                     " where dok in ('pord','poren')"),
              QStringLiteral("pord 21 113.0000,poren 23 187.5000"));   // 96 + 18 % VAT in whole denars; abroad no VAT

    // Pictures are saved only when the variable names a folder; pending events are processed first
    // so the new size is laid out before the grab.
    if (const QByteArray shot = qgetenv("KOVRA_SHOT_DIR"); !shot.isEmpty()) {
        vi->resize(1400, 860);
        test::processEvents();
        EXPECT_TRUE(vi->grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("/f_nar_production.png")));
    }

    // "Нарачки 2": the plan's orders using the poplin, both selected.
    sub->setCurrentWidget(pages->pageNarachki2);
    // The order list follows the current plan line. Order 3 also uses PL but belongs to plan 4, so
    // two rows are expected.
    ASSERT_TRUE(offers.Qprof2.locate(QStringLiteral("itemno"), QStringLiteral("PL")));
    pages->osvezi_Qrn_nalit();
    ASSERT_EQ(test::gridRows(pages->DBGrid110).size(), 2);
    test::clickCell(pages->DBGrid110, 0, 0);
    // Ctrl adds the second row to the selection instead of replacing the first, giving 30 + 45.
    test::clickCell(pages->DBGrid110, 1, 0, Qt::ControlModifier);
    EXPECT_EQ(pages->Edit46->text(), QStringLiteral("75.00"));
    // A double click dates the delivery three days before the order starts.
    test::doubleClickCell(pages->DBGrid110, 1, 0);
    // The second row is order 2, starting 20 April; the first row would have given 7 April.
    EXPECT_EQ(pages->MaskEdit3->text(), core::dateText(QDate(2025, 4, 17)));

    // The typed 60 replaces the summed 75, leaving part of the need for a later delivery.
    pages->Edit46->setText(QStringLiteral("60"));
    test::click(pages->Button182);
    // The document number contains its kind, so the pattern keeps the query to the plan's own PL
    // line and out of other documents with that item.
    EXPECT_EQ(stored("select concat(round(kol_p1), ' ', data_p1) from dok2 where itemno='PL' and dokbroj1 like '%plpor%'"),
              QStringLiteral("60 2025-04-17"));
    // Had saving moved the current line to KO, only order 1 would be listed.
    EXPECT_EQ(test::gridRows(pages->DBGrid110).size(), 2);   // still the poplin's orders
    clickLabel(pages->Label314);
    // 75 less the 60 just recorded.
    EXPECT_EQ(pages->Edit46->text(), QStringLiteral("15.00"));
    if (const QByteArray shot = qgetenv("KOVRA_SHOT_DIR"); !shot.isEmpty()) {
        test::processEvents();
        EXPECT_TRUE(vi->grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("/f_nar_production2.png")));
    }

    // A quantity that is no number records nothing.
    pages->Edit46->setText(QStringLiteral("пет"));
    test::click(pages->Button183);
    EXPECT_TRUE(shown("Количината не е број: пет"));
    // The second delivery stays at 0, so the text was rejected before anything was written.
    EXPECT_EQ(stored("select concat(round(kol_p2)) from dok2 where itemno='PL' and dokbroj1 like '%plpor%'"), QStringLiteral("0"));
}

} // namespace
} // namespace kovra::sales::testing
