// Orders formed into invoices, receipts, issues and transfers: the kinds
// chosen, the order's ten priced columns on the formed lines, the order's
// link, the refusals, the quantity cut to stock, and the one transaction.

#include "data/fields.h"
#include "forming_fixture.h"

namespace kovra::sales::testing {
namespace {

// Select list given to storedLines for both the formed issue and the order it came from. One
// comparison then covers the columns named here, and a column left out of the list goes unchecked
// by it.
const char* const kPriced = "kol0, cena0, rabatp, cena01, iznos01, rabatp2, cena02, iznos02";

// Follows one order through a cash invoice: lines, total, link, invoice number, partner, salesman
// and note, then a second attempt that must be refused.
TEST_F(FormingTest, CashInvoiceTakesTheOrdersPricedColumnsAndLinksTheOrder)
{
    // The same item stands twice with different discounts, so merged lines would show. Line one:
    // 100 less 10 % is 90, with 18 % on top 106.2, times 3 is 318.6. Line two: 118 times 2 is 236.
    order(QStringLiteral("prof"), 4,
          {{"A1", "3", "100", "10", "106.2", "318.6"}, {"A1", "2", "100", "0", "118", "236"}},
          QStringLiteral("kmc_id='u2'"));
    openOrder(QStringLiteral("prof"), 4);
    const OrderForming::Formed f = forming.formInvoice(OrderForming::Invoice::Cash);
    ASSERT_TRUE(f.refusal.isEmpty()) << f.refusal.toStdString();
    EXPECT_EQ(f.dok, u"is2k");
    EXPECT_EQ(f.broj, 1);
    const QString issue = goods::dokbroj1(kcg(), M1, QStringLiteral("is2k"), 1);
    // The order's own rows are the expected value, so line order and stored values must both
    // survive the forming.
    EXPECT_EQ(storedLines(issue, QLatin1String(kPriced)),
              storedLines(orderKey(QStringLiteral("prof"), 4), QLatin1String(kPriced)));
    // A literal check beside the comparison above, which two empty lists would also pass.
    EXPECT_EQ(storedLines(issue, QStringLiteral("cena02, iznos02")).first(), u"A1 106.2000 318.6000");
    // 318.6 + 236 = 554.6. Both sides go through Currency, so the number of decimals in the
    // database's sum does not matter.
    EXPECT_EQ(Currency::fromString(db().scalar(data::Sql("select sum(iznos02) from dok2 where dokbroj1=?", {issue})).toString()),
              Currency::fromString(QStringLiteral("554.6")));
    // The link is the formed kind and its number joined by '#'. The later refusal to form again
    // goes with this link.
    EXPECT_EQ(orderField(QStringLiteral("prof"), 4, "ECD"), u"is2k#1");
    EXPECT_EQ(orderField(QStringLiteral("prof"), 4, "rezerv"), u"0");
    EXPECT_EQ(orderField(QStringLiteral("prof"), 4, "nfakt"), issueField(QStringLiteral("is2k"), 1, "nfakt"));
    // Without this the equality above would also hold if both numbers had stayed 0.
    EXPECT_NE(orderField(QStringLiteral("prof"), 4, "nfakt"), u"0");
    EXPECT_EQ(issueField(QStringLiteral("is2k"), 1, "firma"), u"15");
    // The session's operator is u1, so u2 can only have come from the order.
    EXPECT_EQ(issueField(QStringLiteral("is2k"), 1, "kmc_id"), u"u2");
    EXPECT_EQ(issueField(QStringLiteral("is2k"), 1, "datafak"), u"По Профактура број 00004-25 од 01-03-2025");

    // Formed once: every forming refuses it again.
    openOrder(QStringLiteral("prof"), 4);
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // two lambdas have different types and the braced list has no common element type.
    for (auto form : {+[](OrderForming& o) { return o.formInvoice(OrderForming::Invoice::Dispatch); },
                      +[](OrderForming& o) { return o.formIssue(); }})
        EXPECT_EQ(form(forming).refusal, u"Веке има формиран документ од порачката");
    EXPECT_EQ(headers(QStringLiteral("is2k")), 1);
}

// The order's kind outweighs the caller's choice: Cash is asked for, yet a poen order gives izvoz.
// The order's salesman u2 is not carried over and the issue holds the session's u1.
TEST_F(FormingTest, CurrencyOfferFormsAnExportInvoiceWithoutNoteOrSalesman)
{
    order(QStringLiteral("poen"), 1, {{"A1", "2", "50", "0", "50", "100"}}, QStringLiteral("kmc_id='u2'"));
    openOrder(QStringLiteral("poen"), 1);
    const OrderForming::Formed f = forming.formInvoice(OrderForming::Invoice::Cash);
    // ASSERT rather than EXPECT, because f.broj is used below to find the document.
    ASSERT_EQ(f.dok, u"izvoz") << f.refusal.toStdString();
    EXPECT_EQ(issueField(QStringLiteral("izvoz"), f.broj, "datafak"), u"");
    EXPECT_EQ(issueField(QStringLiteral("izvoz"), f.broj, "kmc_id"), u"u1");
    EXPECT_EQ(orderField(QStringLiteral("poen"), 1, "ECD"), QStringLiteral("izvoz#%1").arg(f.broj));
}

// The advance number sits in the issue's anfakt but goes into the order's nfakt, the field that
// holds the ordinary invoice number in the cash case.
TEST_F(FormingTest, AdvanceInvoiceWritesTheAdvanceNumberIntoTheOrder)
{
    order(QStringLiteral("prof"), 1, {{"A1", "1", "100", "0", "118", "118"}});
    openOrder(QStringLiteral("prof"), 1);
    const OrderForming::Formed f = forming.formInvoice(OrderForming::Invoice::Advance);
    ASSERT_EQ(f.dok, u"avf") << f.refusal.toStdString();
    const QString anfakt = issueField(QStringLiteral("avf"), f.broj, "anfakt");
    EXPECT_NE(anfakt, u"0");
    EXPECT_EQ(orderField(QStringLiteral("prof"), 1, "nfakt"), anfakt);
}

// Two orders, each with its own reason to be refused: order 1 already has an invoice number though
// no link, order 2 has no warehouse. After the refusals there is no new header and the autoizlez
// flag is down.
TEST_F(FormingTest, RefusalsChangeNothing)
{
    order(QStringLiteral("prof"), 1, {{"A1", "1", "100", "0", "118", "118"}}, QStringLiteral("nfakt=7"));
    order(QStringLiteral("prof"), 2, {{"A1", "1", "100", "0", "118", "118"}}, QStringLiteral("mag=''"));
    openOrder(QStringLiteral("prof"), 1);
    EXPECT_EQ(forming.formInvoice(OrderForming::Invoice::Dispatch).refusal,
              u"Веќе е формирана фактура по оваа понуда !");
    openOrder(QStringLiteral("prof"), 2);
    EXPECT_EQ(forming.formInvoice(OrderForming::Invoice::Dispatch).refusal, u"Нема магацин во порачката");
    // The confirmed transfer checks the warehouse too, before it has any lines to look at.
    EXPECT_EQ(forming.formConfirmedTransfer().refusal, u"Нема магацин во порачката");
    EXPECT_EQ(headers(QStringLiteral("isk")), 0);
    EXPECT_FALSE(autoizlez);
}

// An order of another kind gives a third outcome, neither a document nor a refusal. An empty
// refusal therefore does not prove that something was formed; dok has to be looked at.
TEST_F(FormingTest, ReceiptOnlyFromSupplierOrders)
{
    order(QStringLiteral("rez"), 1, {{"A1", "4", "100", "0", "118", "472"}});
    openOrder(QStringLiteral("rez"), 1);
    const OrderForming::Formed none = forming.formReceipt();
    EXPECT_TRUE(none.dok.isEmpty());
    EXPECT_TRUE(none.refusal.isEmpty());
    EXPECT_EQ(headers(QStringLiteral("prd")), 0);

    // plan_broj gets a value of its own here, so that the check below can tell it was carried into
    // the receipt.
    order(QStringLiteral("pord"), 1, {{"A1", "4", "100", "0", "118", "472"}}, QStringLiteral("plan_broj=12"));
    openOrder(QStringLiteral("pord"), 1);
    const OrderForming::Formed f = forming.formReceipt();
    ASSERT_EQ(f.dok, u"prd") << f.refusal.toStdString();
    const QString receipt = goods::dokbroj1(kcg(), M1, QStringLiteral("prd"), f.broj);
    EXPECT_EQ(storedLines(receipt, QStringLiteral("kol0")), QStringList{QStringLiteral("A1 4.0000")});
    EXPECT_EQ(issueField(QStringLiteral("prd"), f.broj, "plan_broj"), u"12");
    EXPECT_EQ(issueField(QStringLiteral("prd"), f.broj, "firma"), u"15");
    EXPECT_EQ(orderField(QStringLiteral("pord"), 1, "ECD"), QStringLiteral("prd#%1").arg(f.broj));
}

// First the kind rule on its own, then the same rule through formIssue. The first letters of the
// two warehouses pick the kind: M to P gives isMP, M to M preMM, P to P prePP. For P to M the
// third argument decides between pprm2 and no kind, and a source starting with K gives an empty
// kind.
TEST_F(FormingTest, ShopOrderTransferKindFollowsTheWarehouses)
{
    EXPECT_EQ(transferKind(QStringLiteral("M1"), QStringLiteral("P1"), true), u"isMP");
    EXPECT_EQ(transferKind(QStringLiteral("M1"), QStringLiteral("M2"), true), u"preMM");
    EXPECT_EQ(transferKind(QStringLiteral("P1"), QStringLiteral("P2"), false), u"prePP");
    EXPECT_EQ(transferKind(QStringLiteral("P1"), QStringLiteral("M1"), true), u"pprm2");
    EXPECT_EQ(transferKind(QStringLiteral("P1"), QStringLiteral("M1"), false), u"");
    EXPECT_EQ(transferKind(QStringLiteral("K1"), QStringLiteral("P1"), true), u"");

    order(QStringLiteral("pormp"), 1, {{"A1", "2", "100", "0", "118", "236"}}, QStringLiteral("mag2='P1'"));
    openOrder(QStringLiteral("pormp"), 1);
    const OrderForming::Formed f = forming.formIssue();
    ASSERT_EQ(f.dok, u"isMP") << f.refusal.toStdString();
    EXPECT_EQ(issueField(QStringLiteral("isMP"), f.broj, "mag2"), u"P1");

    // Another first letter keeps the kind set on the outgoing tab.
    warehouse(QStringLiteral("K1"));
    // K1 is given isMP as well as isk, so isk below comes from the warehouse's letter and not from
    // isMP being unavailable there.
    kinds(QStringLiteral("K1"), {"isk", "isMP"});
    order(QStringLiteral("pormp"), 2, {{"A1", "2", "100", "0", "118", "236"}}, QStringLiteral("mag2='P1'"),
          QStringLiteral("K1"));
    openOrder(QStringLiteral("pormp"), 2);
    const OrderForming::Formed kept = forming.formIssue();
    EXPECT_EQ(kept.dok, u"isk") << kept.refusal.toStdString();
}

// A line is taken when it is confirmed, not yet taken and has a quantity. Of the five lines the
// first and last qualify, giving 2 and 4. The second has quantity 0, the third is unconfirmed and
// the fourth was taken earlier. The last two numbers of a line are its confirmed and taken marks.
TEST_F(FormingTest, ConfirmedTransferTakesOnlyConfirmedUntakenLines)
{
    order(QStringLiteral("pormp"), 1,
          {{"A1", "2", "100", "0", "118", "236", 1, 0},
           {"B2", "0", "50", "0", "52.5", "0", 1, 0},
           {"B2", "3", "50", "0", "52.5", "157.5", 0, 0},
           {"A1", "5", "100", "0", "118", "590", 1, 1},
           {"B2", "4", "50", "0", "52.5", "210", 1, 0}},
          QStringLiteral("mag2='M2'"));
    openOrder(QStringLiteral("pormp"), 1);
    const OrderForming::Formed f = forming.formConfirmedTransfer();
    ASSERT_EQ(f.dok, u"preMM") << f.refusal.toStdString();
    EXPECT_EQ(storedLines(goods::dokbroj1(kcg(), M1, QStringLiteral("preMM"), f.broj), QStringLiteral("kol0")),
              (QStringList{QStringLiteral("A1 2.0000"), QStringLiteral("B2 4.0000")}));
    // Taken lines get rec_p1=1. The zero and the unconfirmed line stay at 0, and the fourth keeps
    // the 1 it was seeded with.
    EXPECT_EQ(storedLines(orderKey(QStringLiteral("pormp"), 1), QStringLiteral("rec_p1")),
              (QStringList{QStringLiteral("A1 1"), QStringLiteral("B2 0"), QStringLiteral("B2 0"),
                           QStringLiteral("A1 1"), QStringLiteral("B2 1")}));
    EXPECT_EQ(orderField(QStringLiteral("pormp"), 1, "fl4"), u"1");
    EXPECT_EQ(orderField(QStringLiteral("pormp"), 1, "fl5"), u"1");

    openOrder(QStringLiteral("pormp"), 1);
    // The order still has an unconfirmed line of 3, yet it is refused as a whole: one order gives
    // one confirmed transfer.
    EXPECT_EQ(forming.formConfirmedTransfer().refusal, u"Веке има формиран документ од порачката");
    EXPECT_EQ(headers(QStringLiteral("preMM")), 1);
}

// The order asks for 10 and the warehouse has 6. The issue is still formed, with the quantity cut
// and nothing shown to the user.
TEST_F(FormingTest, RefusingWarehouseCutsTheQuantityToStockWithoutAMessage)
{
    db().exec(data::Sql("update mag set kontrola2=1 where mag=?", {M1}));
    // The receipt line and the stock figure are seeded with the same 6, so both sources agree on
    // what is available.
    seed("prd", 1, {}, {{{"itemno", "A1"}, {"kol0", "6"}, {"kol_vl", "6"}}});
    stock("A1", "6");
    order(QStringLiteral("prof"), 1, {{"A1", "10", "100", "0", "118", "1180"}});
    openOrder(QStringLiteral("prof"), 1);
    const OrderForming::Formed f = forming.formInvoice(OrderForming::Invoice::Dispatch);
    ASSERT_EQ(f.dok, u"isk") << f.refusal.toStdString();
    const QString issue = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), f.broj);
    // The price stays at 118 and the amount is worked out again for the cut quantity: 6 x 118 =
    // 708, not the order's 1180.
    EXPECT_EQ(storedLines(issue, QStringLiteral("kol0, cena02, iznos02")),
              QStringList{QStringLiteral("A1 6.0000 118.0000 708.0000")});
    // The ordered quantity survives at the end of the line's description, the trace of the cut
    // that replaces a message.
    EXPECT_TRUE(db().scalar(data::Sql("select opis from dok2 where dokbroj1=?", {issue})).toString().endsWith(u"(10)"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

// Makes the write of the link into the order fail, when the new document is already written, and
// checks that all of it is rolled back.
TEST_F(FormingTest, AFailureAfterTheLinesLeavesNeitherDocumentNorLink)
{
    order(QStringLiteral("prof"), 1, {{"A1", "3", "100", "10", "106.2", "318.6"}});
    openOrder(QStringLiteral("prof"), 1);
    // The condition on ECD lets other updates of dok1 pass, so the forming gets as far as the link
    // before it fails.
    db().exec(QStringLiteral("create trigger dok1_link_fails before update on dok1 for each row"
                             " if new.ECD <> old.ECD then signal sqlstate '45000' set message_text='injected'; end if"));
    EXPECT_THROW(forming.formInvoice(OrderForming::Invoice::Cash), data::DbError);
    // Dropped at once, or the retry at the end would fail in the same way.
    db().exec(QStringLiteral("drop trigger dok1_link_fails"));
    EXPECT_EQ(headers(QStringLiteral("is2k")), 0);
    // Lines are counted by kind and not through a header, so orphaned lines would be found too.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dok2 where dok='is2k'")).toLongLong(), 0);
    EXPECT_EQ(orderField(QStringLiteral("prof"), 1, "ECD"), u"");
    EXPECT_EQ(orderField(QStringLiteral("prof"), 1, "nfakt"), u"0");
    EXPECT_FALSE(autoizlez);
    // The order is formed once the write goes through.
    openOrder(QStringLiteral("prof"), 1);
    EXPECT_EQ(forming.formInvoice(OrderForming::Invoice::Cash).dok, u"is2k");
    // Number 1 again: the attempt that was rolled back used up no number.
    EXPECT_EQ(orderField(QStringLiteral("prof"), 1, "ECD"), u"is2k#1");
}

// Orders are seeded without lines, so the list has to work from the headers. Order 2 carries
// fl4=1, the mark a confirmed transfer leaves on its order. The return value is the number of
// orders listed.
TEST_F(FormingTest, UndeliveredShopOrdersOfTheOperatorsWarehouse)
{
    openKind(QStringLiteral("isk"));   // the session of operator u1
    db().exec(QStringLiteral("update users set grm2='M1' where user_id='u1'"));
    order(QStringLiteral("pormp"), 1, {});
    order(QStringLiteral("pormp"), 2, {}, QStringLiteral("fl4=1"));
    order(QStringLiteral("pormp"), 3, {}, QStringLiteral("mag2='P1'"));
    order(QStringLiteral("pormp"), 1, {}, {}, M2);
    EXPECT_EQ(forming.refreshUndelivered(), 2);
    EXPECT_EQ(forming.Qprof_neisp.fieldByName(QStringLiteral("broj"))->asLargeInt(), 1);
}

} // namespace
} // namespace kovra::sales::testing
