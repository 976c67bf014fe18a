// The offers tab on the material-records window built headless: the delivery
// flags toggled by a click, a previous price taken into the order, the
// renumbering's message, and deleting lines from the lines grid's menu.

#include "data/fields.h"
#include "goods/f_vi.h"
#include "goods/finance/dm1_matfin.h"
#include "ledger/openitems/dm1_openitems.h"
#include "offers_fixture.h"
#include "sales/f_vi_offers.h"

namespace kovra::sales::testing {
namespace {

using core::Currency;

class OffersTabUiTest : public OffersFixture {
protected:
    void SetUp() override
    {
        OffersFixture::SetUp();
        db().exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red) values ('pord', 'Порачка', 6, 7)"));
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (1, 18)"));
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt) values"
                            " (?,1,'A1','1#1#A1','Стол','бр.',1), (?,1,'B2','1#1#B2','Маса','бр.',1)",
                            {Knig, Knig}));
        scenario.partner(12, QStringLiteral("Фирма 12"));
        login(QStringLiteral("u1"), {QStringLiteral("f02")});
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
        vi = std::make_unique<goods::Tf_vi>(shell, clients, ledger, goods, matfin);
        vi->attachItems(items);
        tab = new OffersTab(*vi, offers, sales, goods, items, shell, ledger);
        vi->PG1->setCurrentIndex(goods::Tf_vi::PageOrders);
    }
    void TearDown() override
    {
        tab->work().Qpon1.close();
        vi.reset();
        OffersFixture::TearDown();
    }
    // Order `broj` of kind `dok` to partner 12 with lines of A1 and B2, opened.
    void order(const QString& dok, int broj)
    {
        document(M1, dok, broj, QDate(2025, 3, 1), {{QStringLiteral("A1"), "2"}, {QStringLiteral("B2"), "1"}});
        db().exec(data::Sql("update dok1 set firma=12, cfirma=? where dokbroj1=?", {session().cfirma(12), key(dok, broj)}));
        openChain(dok);
        tab->CheckBox20->setChecked(true);
        ASSERT_TRUE(offers.Qprof.locate(QStringLiteral("broj"), broj));
        ASSERT_EQ(offers.Qprof2.recordCount(), 2);
    }
    qint64 lines(const QString& dokbroj1)
    {
        return db().scalar(data::Sql("select count(*) from dok2 where dokbroj1=?", {dokbroj1})).toLongLong();
    }

    ledger::Dm1OpenItems openitems{test::db()};
    goods::Dm1MatFin matfin{test::db(), shell, openitems};
    std::unique_ptr<goods::Tf_vi> vi;
    OffersTab* tab = nullptr;   // owned by vi
};

TEST_F(OffersTabUiTest, AClickOnADeliveryFlagTogglesItAndGoesToTheFirstDeliveryDate)
{
    order(QStringLiteral("pord"), 1);
    offers.Qprof2.first();
    const struct {
        int col;
        const char* field;
    } flags[] = {{23, "conf_p1"}, {24, "rec_p1"}, {27, "conf_p2"}, {28, "rec_p2"}, {31, "conf_p3"}, {32, "rec_p3"}};
    for (const auto& f : flags) {
        SCOPED_TRACE(f.field);
        tab->DBGrid64CellClick(f.col);
        EXPECT_EQ(data::number(offers.Qprof2, f.field), 1);
        EXPECT_EQ(tab->DBGrid64->selectedColumn(), 22);
        tab->DBGrid64CellClick(f.col);
        EXPECT_EQ(data::number(offers.Qprof2, f.field), 0);
    }
    // Another column changes no flag.
    tab->DBGrid64CellClick(22);
    for (const auto& f : flags)
        EXPECT_EQ(data::number(offers.Qprof2, f.field), 0);
}

TEST_F(OffersTabUiTest, APreviousPriceOfAnItemInTheOrderRepricesThatLine)
{
    document(M1, QStringLiteral("pon"), 1, QDate(2025, 2, 1), {{QStringLiteral("B2"), "1"}});
    db().exec(data::Sql("update dok1 set firma=12, cfirma=? where dokbroj1=?",
                        {session().cfirma(12), key(QStringLiteral("pon"), 1)}));
    db().exec(data::Sql("update dok2 set cena2=236 where dokbroj1=?", {key(QStringLiteral("pon"), 1)}));
    order(QStringLiteral("pon"), 2);
    tab->work().refreshPreviousPrices();
    ASSERT_TRUE(tab->work().Qpon1.locate(QStringLiteral("itemno"), QStringLiteral("B2")));
    tab->DBGrid66DblClick();
    offers.applyOfferLines();
    EXPECT_EQ(lines(key(QStringLiteral("pon"), 2)), 2);
    const QString price = db().scalar(data::Sql("select cena02 from dok2 where dokbroj1=? and itemno='B2'",
                                                {key(QStringLiteral("pon"), 2)}))
                              .toString();
    EXPECT_EQ(Currency::fromString(price), Currency::fromUnits(236));
}

TEST_F(OffersTabUiTest, TheRenumberingTellsWhyItRefusesAndEmptiesItsBox)
{
    order(QStringLiteral("pon"), 12);
    tab->CheckBox21->setChecked(true);
    tab->Edit93->setText(QStringLiteral("40"));
    tab->Label522Click();
    EXPECT_TRUE(shown("Промената нема да се изврши, неправилни параметри"));
    EXPECT_TRUE(tab->Edit93->text().isEmpty());
    EXPECT_EQ(headerNumber(), 12);
    EXPECT_EQ(lines(key(QStringLiteral("pon"), 12)), 2);
}

TEST_F(OffersTabUiTest, TheSearchColumnPutsTheItemFoundIntoTheLine)
{
    order(QStringLiteral("pon"), 1);
    offers.Qprof2.first();
    tab->searchLine(QStringLiteral("B2"));
    EXPECT_EQ(data::text(offers.Qprof2, "itemno"), QStringLiteral("B2"));
    tab->searchLine(QStringLiteral("НЕМА-ТАКОВ"));
    EXPECT_TRUE(shown("Нема избор"));
    EXPECT_EQ(data::text(offers.Qprof2, "itemno"), QStringLiteral("B2"));
}

TEST_F(OffersTabUiTest, DeletingSelectedLinesWithoutThePermissionDeletesTheCurrentOneOnly)
{
    order(QStringLiteral("pon"), 1);
    shell.setWholeDocument(false);
    tab->DBGrid64->setMultiSelect(true);
    tab->DBGrid64->selectAllRows();
    tab->N25Click();
    EXPECT_EQ(lines(key(QStringLiteral("pon"), 1)), 1);
}

} // namespace
} // namespace kovra::sales::testing
