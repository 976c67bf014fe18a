// An offer sold at the till: its lines into the current bill through the
// bill line's rules at the offer's prices, the offer pointed at the bill,
// all or nothing; the offers tab's choice, its button and the service job's
// "Во малопродажба" opening the day first when none is open.

#include "retail_bill_fixture.h"

#include "data/fields.h"
#include "retail/offerbill.h"
#include "sales/dm1_offers.h"
#include "sales/f_vi_offers.h"

namespace kovra::retail::testing {
namespace {

class OfferSale : public BillTest {
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        db().exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red) values ('srvs', 'Сервисен налог', 6, 20)"));
        goods.profSwitches = {true, true};
        offers.useClientsAndItems(clients, items);
    }
    void TearDown() override
    {
        for (data::Query* q : {&offers.Qprof2, &offers.Qprof1, &offers.Qprof, &offers.Qdok_prof})
            q->close();
        BillTest::TearDown();
    }
    QString offerKey(const QString& dok, int broj) { return goods::dokbroj1(kcg(), P1, dok, broj); }
    // Offer `broj` of kind `dok` in P1 with lines (item, quantity, price
    // with VAT; an empty item is a text line), opened as the offers tab
    // opens it.
    void offer(const QString& dok, int broj, const QList<std::array<const char*, 3>>& lines, const QString& set = {})
    {
        const QString key = offerKey(dok, broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, user_id)"
                            " values (?,?,?,?,?,?,?,?,?,'2025-03-01','u1')",
                            {Knig, Client, Godina, kcg(), P1, goods::cmag(Knig, Client, P1), dok, broj, key}));
        if (!set.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set), {key}));
        for (const auto& [itemno, kol0, cena02] : lines)
            db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, opis, kol0,"
                                " cena02, iznos02) values (?,?,?,?,?,?,?,?,'текст',?,?,?)",
                                {key, Knig, Client, Godina, P1, dok, QLatin1String(itemno),
                                 *itemno ? session().citemno(QLatin1String(itemno)) : QString(), QLatin1String(kol0),
                                 QLatin1String(cena02),
                                 (core::Currency::fromString(QLatin1String(kol0))
                                  * core::Currency::fromString(QLatin1String(cena02)))
                                     .toString(4)}));
        openOffer(dok, broj);
    }
    void openOffer(const QString& dok, int broj)
    {
        for (data::Query* q : {&offers.Qprof2, &offers.Qprof1, &offers.Qprof, &offers.Qdok_prof})
            q->close();
        db().exec(data::Sql("update comp set dok_prof=? where comp_id='ws1'", {dok}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        offers.Qdok_prof.open();
        ASSERT_TRUE(offers.Qdok_prof.locate(QStringLiteral("dok"), dok));
        offers.Qprof.open();
        ASSERT_TRUE(offers.Qprof.locate(QStringLiteral("broj"), broj));
        offers.Qprof1.open();
        offers.Qprof2.open();
    }
    QString offerField(const QString& dok, int broj, const char* field)
    {
        return db().scalar(data::Sql(QStringLiteral("select %1 from dok1 where dokbroj1=?").arg(QLatin1String(field)),
                                     {offerKey(dok, broj)}))
            .toString();
    }
    // The stored lines of a bill: item, quantity, price, amount.
    QStringList billLines(const QString& dokbroj2)
    {
        QStringList out;
        auto q = db().query(data::Sql("select itemno, kol0, cena3, iznos3 from dok2 where dokbroj2=? order by iddok2",
                                      {dokbroj2}));
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.text(0), plain(q.amount(1)), plain(q.amount(2)), plain(q.amount(3)));
        return out;
    }

    sales::Dm1Offers offers{test::db(), shell, goods};
};

TEST_F(OfferSale, LinesGoIntoTheBillAtTheOfferPricesAndTheOfferPointsAtIt)
{
    openDay();
    ASSERT_EQ(retail.nextBill(), 1);   // the bill with its blank line
    offer(QStringLiteral("prof"), 3, {{"A1", "2", "50"}, {"", "1", "0"}, {"B2", "1.5", "120"}});
    const OfferBill sale = offerIntoBill(retail, offers, goods);
    ASSERT_TRUE(sale.refusal.isEmpty()) << sale.refusal.toStdString();
    EXPECT_EQ(sale.pblok, 1);
    EXPECT_EQ(sale.lines, 2);
    // The blank line is filled, the text line has no place on a bill.
    EXPECT_EQ(billLines(bill(1)), (QStringList{QStringLiteral("A1 2 50 100"), QStringLiteral("B2 1.5 120 180")}));
    EXPECT_EQ(stored("vkupno2"), u"280");
    EXPECT_EQ(offerField(QStringLiteral("prof"), 3, "nfakt"), u"1");
    EXPECT_EQ(offerField(QStringLiteral("prof"), 3, "ECD"), u"DP#15-03-2025");
    // The shop's item rules ran on each line: the list price of the shop's
    // group 1 stands beside the sold price.
    QStringList listed;
    auto q = db().query(data::Sql("select iznos2 from dok2 where dokbroj2=? order by iddok2", {bill(1)}));
    while (q.next())
        listed << plain(q.amount(0));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("90"), QStringLiteral("177")}));

    // Sold again (an offer kept as a basket): the lines once more.
    openOffer(QStringLiteral("prof"), 3);
    EXPECT_EQ(offerIntoBill(retail, offers, goods).lines, 2);
    EXPECT_EQ(billLines(bill(1)).size(), 4);
    EXPECT_EQ(stored("vkupno2"), u"560");
}

TEST_F(OfferSale, AFailedLinkLeavesNoLineOnTheBill)
{
    openDay();
    ASSERT_EQ(retail.nextBill(), 1);
    offer(QStringLiteral("prof"), 3, {{"A1", "2", "50"}, {"B2", "1", "118"}});
    db().exec(QStringLiteral("create trigger dok1_link_fails before update on dok1 for each row"
                             " if new.ECD <> old.ECD then signal sqlstate '45000' set message_text='injected'; end if"));
    EXPECT_THROW(offerIntoBill(retail, offers, goods), data::DbError);
    db().exec(QStringLiteral("drop trigger dok1_link_fails"));
    // Only the bill's blank line, as before.
    EXPECT_EQ(billLines(bill(1)), QStringList{QStringLiteral(" 1 0 0")});
    EXPECT_EQ(offerField(QStringLiteral("prof"), 3, "ECD"), u"");
    EXPECT_EQ(offerField(QStringLiteral("prof"), 3, "nfakt"), u"0");
    EXPECT_EQ(retail.Qpblok.recordCount(), 1);
    // The sale goes through once the write does.
    EXPECT_EQ(offerIntoBill(retail, offers, goods).lines, 2);
    EXPECT_EQ(billLines(bill(1)).size(), 2);
}

TEST_F(OfferSale, RefusedWithoutABillOrWithoutTheRightToSell)
{
    offer(QStringLiteral("prof"), 3, {{"A1", "2", "50"}});
    EXPECT_EQ(offerIntoBill(retail, offers, goods).refusal, kNoBillOpen);
    openDay();
    ASSERT_EQ(retail.nextBill(), 1);
    lockYear(true);
    const OfferBill sale = offerIntoBill(retail, offers, goods);
    EXPECT_EQ(sale.pblok, 0);
    lockYear(false);
    EXPECT_EQ(billLines(bill(1)), QStringList{QStringLiteral(" 1 0 0")});
    EXPECT_EQ(offerField(QStringLiteral("prof"), 3, "ECD"), u"");
}

// The offers tab on the window: its choice "Малопродажба" and the service
// job's "Во малопродажба" activate the day of the workstation's shop when
// none is open and sell into its first bill.
class OfferSaleOnTheWindow : public OfferSale {
protected:
    void SetUp() override
    {
        OfferSale::SetUp();
        offersTab = new sales::OffersTab(*vi, offers, sales, goods, items, shell, ledger);
        tab->installOffers(*offersTab);
        vi->ME7->setText(QStringLiteral("15-03-25"));
        vi->Edit9->setText(QStringLiteral("1"));
    }
    QString firstBill()
    {
        return db().scalar(QStringLiteral("select dokbroj2 from dok3 where pblok=1 order by iddok3 limit 1")).toString();
    }
    sales::OffersTab* offersTab = nullptr;   // owned by vi
};

TEST_F(OfferSaleOnTheWindow, TheRetailChoiceOpensTheDayAndSells)
{
    offer(QStringLiteral("prof"), 3, {{"A1", "2", "50"}});
    ASSERT_TRUE(offersTab->RadioButton50->isEnabled());
    offersTab->RadioButton50->setChecked(true);
    offersTab->Button104Click();
    EXPECT_EQ(vi->PG1->currentWidget(), vi->t_malop);
    EXPECT_EQ(billLines(firstBill()), QStringList{QStringLiteral("A1 2 50 100")});
    EXPECT_EQ(offerField(QStringLiteral("prof"), 3, "ECD"), u"DP#15-03-2025");
    EXPECT_FALSE(tab->Timer3->isActive());
    // "Понуда во Малопродажба" sells it again into the same bill.
    openOffer(QStringLiteral("prof"), 3);
    offersTab->Button192Click();
    EXPECT_EQ(billLines(firstBill()).size(), 2);
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().messages().join(u'|').toStdString();
}

TEST_F(OfferSaleOnTheWindow, AServiceJobIsSoldOnceOnly)
{
    offer(QStringLiteral("srvs"), 1, {{"B2", "1", "150"}});
    offersTab->Button273Click();
    EXPECT_EQ(billLines(firstBill()), QStringList{QStringLiteral("B2 1 150 150")});
    EXPECT_EQ(offerField(QStringLiteral("srvs"), 1, "ECD"), u"DP#15-03-2025");
    openOffer(QStringLiteral("srvs"), 1);
    offersTab->Button273Click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("Веке има формиран документ од овој")});
    EXPECT_EQ(billLines(firstBill()).size(), 1);
}

} // namespace
} // namespace kovra::retail::testing
