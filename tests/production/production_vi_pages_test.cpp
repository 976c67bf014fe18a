// The production pages of the material-records window: the receipts tab's
// "Производство" on an order's receipt (its requisitions listed, raw
// materials pulled from the bills, "Рекалк"), the outgoing tab's page and
// the Admin page's batch steps as the operator presses them.

#include "receipts_page_fixture.h"

#include "data/fields.h"
#include "goods/prices/documentpass.h"
#include "production/batches.h"
#include "production/f_vi_production.h"
#include "production/generators.h"

#include <QDateTime>

namespace kovra::sales::testing {
namespace {

using core::Currency;
using production::ProductionPages;

class ProductionPagesTest : public ReceiptsPageTest {
protected:
    void SetUp() override
    {
        ReceiptsPageTest::SetUp();
        productionWarehouses();
        db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, cena1) values"
                            " (1,1,'1#1','ORM','1#1#ORM','Орман','бр.',0), (1,1,'1#1','MAS','1#1#MAS','Маса','бр.',0),"
                            " (1,1,'1#1','PL','1#1#PL','Плоча иверица','м2',450),"
                            " (1,1,'1#1','SR','1#1#SR','Шарка','бр.',12.5)",
                            {}));
        db().exec(QStringLiteral("insert into sostav1 (knig, grupap, kn_pgr, itemno1, citemno1, verz, kol1) values"
                                 " (1,1,'1#1','ORM','1#1#ORM','',1), (1,1,'1#1','MAS','1#1#MAS','',1)"));
        db().exec(QStringLiteral("insert into sostav2 (citemno1, verz, itemno2, citemno2, kol2, rezerva, cel, mag) values"
                                 " ('1#1#ORM','','PL','1#1#PL',3.2,5,0,'M1'), ('1#1#ORM','','SR','1#1#SR',4,0,1,'M1'),"
                                 " ('1#1#MAS','','PL','1#1#PL',1.5,5,0,'M1')"));
        pages = new ProductionPages(*vi, tab, goods, sales, shell);
        receipt = productionReceipt(QStringLiteral("12-25S"), {{"ORM", 6}, {"MAS", 4}});
        // The incoming tab on the goods warehouse's receipts from production.
        showReceipt(receipt);
    }
    ProductionPages* pages = nullptr;   // owned by vi
    QString receipt;
};

TEST_F(ProductionPagesTest, PullOnTheReceiptsPageListsTheOrdersRequisitions)
{
    ASSERT_EQ(data::text(goods.Qvlez1, "dokbroj1"), receipt);
    ASSERT_EQ(ProductionPages::of(*vi), pages);
    EXPECT_FALSE(pages->Button11->isEnabled());
    // Without "Може промени" the pull is refused.
    pages->CheckBox47->setChecked(false);
    pages->CheckBox47Click();
    ASSERT_TRUE(pages->Button11->isEnabled());
    vi->CheckBox3->setChecked(false);
    pages->Button11Click();
    EXPECT_EQ(dialogs().messages(), QStringList{production::kUnlockDocument});
    EXPECT_FALSE(pages->Button11->isEnabled());

    vi->CheckBox3->setChecked(true);
    pages->Button11Click();
    EXPECT_EQ(dialogs().messages().size(), 1);
    // One requisition of M1: the board for both products, the hinges in whole units.
    EXPECT_EQ(test::gridRows(pages->DBGrid23).size(), 1);
    const QString req = db().scalar("select dokbroj1 from dok1 where dok='trbp' and orderno='12-25S'", {}).toString();
    auto rs = db().query(data::Sql("select itemno, itemno2, kol0, pobaruva_m1 from dok2 where dokbroj1=? order by iddok2", {req}));
    QStringList got;
    while (rs.next())
        got << rs.text(0) + u' ' + rs.text(1) + u' ' + rs.amount(2).toString(3) + u' ' + rs.amount(3).toString(2);
    EXPECT_EQ(got, (QStringList{"PL MAS 6.300 2835.00", "PL ORM 20.160 9072.00", "SR ORM 24.000 300.00"}));
    EXPECT_EQ(pages->Label93->text(), QStringLiteral("12.207,00"));
    // "Рекалк" priced the receipt from them.
    EXPECT_EQ(db().scalar("select group_concat(iznos01 order by iddok2) from dok2 where dokbroj1=?", {receipt}).toString(),
              QStringLiteral("9372.0000,2835.0000"));

    if (const QByteArray shot = qgetenv("KOVRA_SHOT_DIR"); !shot.isEmpty()) {
        vi->PageControl2->setCurrentIndex(1);
        vi->resize(1280, 800);
        test::processEvents();
        EXPECT_TRUE(vi->grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("/f_vi_production.png")));
    }
}

// "Повлечи" writes the bill onto the open requisition through the issue's
// line rules, with the stock check off while it runs: in a warehouse that
// refuses short issues and keeps lots, the board's line is split over its
// lots in stock (oldest first, at their prices) and the hinges, of which
// there is none, keep their quantity. A failure leaves the requisition as it
// was and the flags down.
TEST_F(ProductionPagesTest, QuickPullGoesThroughTheIssueLineRules)
{
    db().exec(QStringLiteral("update mag set kontrola2=1, f_lot=1 where mag='M1'"));
    const QString lots = goods::dokbroj1(kcg(), M1, QStringLiteral("prd"), 1);
    db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data)"
                        " values (1,1,2025,?,'M1',?,'prd',1,?,'2025-03-01')",
                        {kcg(), goods::cmag(Knig, Client, M1), lots}));
    db().exec(data::Sql("insert into dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, citemno, lot, kol0, kol_vl,"
                        " cena_m1) values (1,1,2025,'M1','prd',?,'PL','1#1#PL','L1',4,4,400),"
                        " (1,1,2025,'M1','prd',?,'PL','1#1#PL','L2',5,5,420)",
                        {lots, lots}));
    const QString req = goods::dokbroj1(kcg(), M1, QStringLiteral("trbp"), 1);
    db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, user_id, orderno)"
                        " values (1,1,2025,?,'M1',?,'trbp',1,?,'2025-03-10','u1','12-25S')",
                        {kcg(), goods::cmag(Knig, Client, M1), req}));
    goods.Qmag_iz.close();
    goods.lociraj_dokument(req);
    ASSERT_EQ(data::text(goods.Qizlez1, "dokbroj1"), req);

    pages->Edit82->setText(QStringLiteral("ORM"));
    pages->Edit84->setText(QStringLiteral("2"));
    pages->Button278Click();
    EXPECT_FALSE(goods.dok_avtomatski);
    EXPECT_FALSE(goods.bez_proverka_zaliha);
    auto stored = [&] {
        QStringList got;
        auto rs = db().query(data::Sql("select itemno, lot, itemno2, kol0, cena_m1 from dok2 where dokbroj1=? order by iddok2",
                                       {req}));
        while (rs.next())
            got << QStringList{rs.text(0), rs.text(1), rs.text(2), rs.amount(3).toString(2), rs.amount(4).toString(2)}.join(u' ');
        return got;
    };
    const QStringList pulled = stored();
    EXPECT_EQ(pulled, (QStringList{"PL L1 ORM 4.00 400.00", "PL L2 ORM 2.40 420.00", "SR  ORM 8.00 12.50"}));

    db().exec(QStringLiteral("create trigger prod_test_fail before insert on dok2 for each row"
                             " begin if new.dok='trbp' then signal sqlstate '45000' set message_text='injected'; end if; end"));
    EXPECT_ANY_THROW(pages->Button278Click());
    db().exec(QStringLiteral("drop trigger prod_test_fail"));
    EXPECT_FALSE(goods.dok_avtomatski);
    EXPECT_FALSE(goods.bez_proverka_zaliha);
    EXPECT_EQ(stored(), pulled);
}

TEST_F(ProductionPagesTest, BatchStepsStopOnABadMonthAndUntickWhenDone)
{
    pages->Edit41->setText(QStringLiteral("0"));
    EXPECT_FALSE(pages->step1());
    EXPECT_EQ(dialogs().messages(), QStringList{production::kBadMonth});
    EXPECT_TRUE(pages->CheckBox42->isChecked());

    // Step 2 of March for M2: nothing negative there, an empty receipt of order 3/25G.
    pages->Edit41->setText(QStringLiteral("3"));
    EXPECT_TRUE(pages->step2());
    EXPECT_FALSE(pages->CheckBox43->isChecked());
    EXPECT_EQ(db().scalar("select count(*) from dok1 where dok='prp' and orderno='3/25G'", {}).toInt(), 1);
    // A combination repeats no step that is done.
    pages->Button173Click();
    EXPECT_EQ(db().scalar("select count(*) from dok1 where dok='prp' and orderno='3/25G'", {}).toInt(), 1);

    // The periodic order follows the end date as typed.
    pages->ME14->setText(QStringLiteral("20-03-2025"));
    EXPECT_EQ(pages->Edit54->text(), QStringLiteral("20-03-2025"));
}

} // namespace
} // namespace kovra::sales::testing
