// The outgoing tab's take-overs: a marked source document, the linked
// client's document, the shops' orders, the warehouse's stock, the
// shrinkage allowance, the number transfer, and the summary sub-tab's
// history of the buyer.

#include "core/formats.h"
#include "data/fields.h"
#include "goods/document.h"
#include "goods/reports/dm1_goods_reports.h"
#include "outgoing_fixture.h"
#include "sales/f_vi_outgoing_exchange.h"
#include "ui/commandlabel.h"

#include <QStatusBar>

namespace kovra::sales::testing {
namespace {

using core::Currency;

// Documents are seeded by plain SQL, then reopen() reads them into the tab, and the tests call the
// click handlers directly and read the tables back. A seed after reopen() is not in the open list
// until the next one.
class TakeOverTest : public OutgoingTabTest {
protected:
    void SetUp() override
    {
        OutgoingTabTest::SetUp();
        // Pairs of tariff code and rate. Both items below get code 1, so 18, and kalo 5, the
        // percentage the shrinkage test reckons with.
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18), (5, 5)"));
        for (const char* item : {"A1", "B2"})
            db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt, kalo)"
                                " values (?,1,?,?,'Стока','кг',1,5)",
                                {Knig, QLatin1String(item), session().citemno(QLatin1String(item))}));
        exchange = new OutgoingExchange(*vi, *tab, sales, goods, shell, clients, &reports);
        tab->CheckBox1->setChecked(true);
    }
    // Header `broj` of `dok` in M1 for partner 56 dated `data` (dfak 5 days
    // later) with lines (item, quantity, price), under client-year `kcgOf`.
    QString seed(const QString& dok, int broj, QDate data, const QList<std::pair<const char*, const char*>>& lines,
                 const QString& kcgOf = {}, const QString& mag = M1)
    {
        // An empty kcgOf means the session's own key. The key has three parts split by #, so
        // "1#2#2025" gives client 2 and year 2025 in the header below, which is how documents of
        // other clients and years are made.
        const QString key = kcgOf.isEmpty() ? kcg() : kcgOf;
        const QString dokbroj = goods::dokbroj1(key, mag, dok, broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, dfak,"
                            " firma, cfirma, user_id, dval) values (?,?,?,?,?,?,?,?,?,?,?,56,?,'u1',20)",
                            {Knig, key.section(u'#', 1, 1).toInt(), key.section(u'#', 2, 2).toInt(), key, mag,
                             goods::cmag(Knig, Client, mag), dok, broj, dokbroj, data, data.addDays(5),
                             session().cfirma(56)}));
        // Amounts follow from the quantity at fixed prices of 10 and 11.8: quantity 4 gives
        // iznos01 40.0000 and iznos02 47.2000. An empty list leaves a header without lines, which
        // the tests use as a target to fill.
        for (const auto& [item, kol] : lines)
            db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, opis,"
                                " kol0, cena01, iznos01, cena02, iznos02) values (?,?,?,?,?,?,?,?,'ред',?,10,?,11.8,?)",
                                {dokbroj, Knig, Client, Godina, mag, dok, QLatin1String(item),
                                 session().citemno(QLatin1String(item)), QLatin1String(kol),
                                 (Currency::fromString(QLatin1String(kol)) * Currency::fromUnits(10)).toString(4),
                                 (Currency::fromString(QLatin1String(kol)) * Currency::fromString("11.8")).toString(4)}));
        return dokbroj;
    }
    // Leaves the last document current. A test that needs another one must locate it afterwards.
    void reopen(const QString& dok = QStringLiteral("isk"))
    {
        openKind(dok);
        goods.QList_iz.last();
    }
    qint64 count(const QString& sql) { return db().scalar(sql).toLongLong(); }
    // One text for all lines in order of iddok2, such as "A1 4.00 ред | B2 2.00 ред", so a single
    // comparison covers items, quantities, descriptions, order and count. No lines give an empty
    // text.
    QString lines(const QString& key)
    {
        QStringList out;
        auto rs = db().query(data::Sql("select itemno, kol0, opis from dok2 where dokbroj1=? order by iddok2", {key}));
        while (rs.next())
            out << rs.text(0) + u' ' + rs.amount(1).toString(2) + u' ' + rs.text(2);
        return out.join(QStringLiteral(" | "));
    }

    // exchange keeps being handed this object's address in SetUp(), so it is a member and not a
    // local there.
    goods::Dm1GoodsReports reports{test::db(), shell, openitems};
    OutgoingExchange* exchange = nullptr;
};

// Three take-overs in a row: into an empty last document, into a new one because the last now has
// lines, and one that must do nothing.
TEST_F(TakeOverTest, SourceIntoTheEmptyLastDocumentOrANewOne)
{
    const QString source = seed(QStringLiteral("isk"), 1, QDate(2025, 2, 3), {{"A1", "4"}, {"B2", "2"}});
    seed(QStringLiteral("isk"), 2, QDate(2025, 3, 1), {});
    reopen();
    // reopen() stops on the empty document 2, so the source has to be made current before it is
    // marked.
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 1));
    exchange->Label405Click();
    EXPECT_EQ(exchange->Label411->text(), source);
    EXPECT_FALSE(vi->CheckBox88->isHidden());
    exchange->Button244Click();
    // The empty last document (2) took it: no third document.
    const QString two = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok1")), 2);
    EXPECT_EQ(lines(two), QStringLiteral("A1 4.00 ред | B2 2.00 ред"));
    // The filled document takes the source's date too: it was seeded with 1 March and must now
    // show 3 February.
    EXPECT_EQ(db().scalar(data::Sql("select data from dok1 where dokbroj1=?", {two})).toDate(), QDate(2025, 2, 3));
    // The mark is off again, on the document filled.
    EXPECT_FALSE(exchange->Button244->isEnabled());
    EXPECT_EQ(exchange->Label411->text(), two);

    // A source of another year: the new document keeps its date, copies dfak.
    const QString old = seed(QStringLiteral("isk"), 9, QDate(2024, 12, 20), {{"A1", "1"}}, QStringLiteral("1#1#2024"));
    reopen();
    // The mark is set by hand, label and button, because the source belongs to 2024 and the tab is
    // opened on 2025.
    exchange->Label411->setText(old);
    exchange->Button244->setEnabled(true);
    exchange->Button244Click();
    const QString three = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 3);
    EXPECT_EQ(db().scalar(data::Sql("select data from dok1 where dokbroj1=?", {three})).toDate(), QDate(2025, 3, 15));
    // seed() sets dfak five days after the date, so 20 December becomes 25 December.
    EXPECT_EQ(db().scalar(data::Sql("select dfak from dok1 where dokbroj1=?", {three})).toDate(), QDate(2024, 12, 25));
    EXPECT_EQ(lines(three), QStringLiteral("A1 1.00 ред"));

    // Another tenant's key is ignored.
    reopen();
    // This key begins with 11 where the own one begins with 1, and it contains the own "1#1#2025"
    // as its tail. A search for the own key inside the text would accept it; the first part has to
    // be compared whole.
    exchange->Label411->setText(QStringLiteral("11#1#2025#M1#isk#1"));
    exchange->Button244->setEnabled(true);
    exchange->Button244Click();
    // Counted within the own key, as the 2024 source lies in dok1 as well.
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok1 where kcg='1#1#2025'")), 3);
}

TEST_F(TakeOverTest, TheIncomingTabTakesTheMarkedIssue)
{
    const QString source = seed(QStringLiteral("isk"), 1, QDate(2025, 2, 3), {{"A1", "4"}});
    reopen();
    exchange->Label405Click();
    // The incoming tab reaches the mark through this callback. It is checked for being set before
    // it is called, and calling it hands over the key and puts the label back to "-", so a source
    // is taken once.
    ASSERT_TRUE(vi->takeOutgoingSource);
    EXPECT_EQ(vi->takeOutgoingSource(), source);
    EXPECT_EQ(exchange->Label411->text(), QStringLiteral("-"));
}

TEST_F(TakeOverTest, TheIncomingPeriodPutsBothTabsOnTheYear)
{
    // All four fields start from a 2024 date, so one that the click leaves alone shows up.
    for (QLineEdit* e : {exchange->Edit_od, exchange->Edit_do, vi->MaskEdit5, vi->MaskEdit6})
        e->setText(QStringLiteral("01.05.2024"));
    auto* period = qobject_cast<ui::ClickLabel*>(vi->Label398);
    ASSERT_NE(period, nullptr);
    // The signal is emitted instead of calling a handler, so the connection to both tabs is tested
    // as well.
    emit period->clicked();
    const QString first = core::dateText(QDate(2025, 1, 1)), last = core::dateText(QDate(2025, 12, 31));
    EXPECT_EQ(vi->MaskEdit5->text(), first);
    EXPECT_EQ(vi->MaskEdit6->text(), last);
    EXPECT_EQ(exchange->Edit_od->text(), first);
    EXPECT_EQ(exchange->Edit_do->text(), last);
}

// Document 4 has one row in each of five tables, and number 6 is in use. The refused cases run
// first and must change nothing, since the successful transfer at the end needs document 4 intact.
TEST_F(TakeOverTest, NumberTransfer)
{
    const QString key = seed(QStringLiteral("isk"), 4, QDate(2025, 3, 1), {{"A1", "1"}});
    seed(QStringLiteral("isk"), 6, QDate(2025, 3, 1), {});
    db().exec(data::Sql("insert into dok_link (link, dokbroj1) values ('a.pdf', ?)", {key}));
    db().exec(data::Sql("insert into dok_tros (dokbroj1, vid_tros, iznos) values (?, 'T', 100)", {key}));
    db().exec(data::Sql("insert into sbroevi (dokbroj1, sbroj) values (?, 'SN1')", {key}));
    scenario.user(QStringLiteral("adm"), QStringLiteral("Администратор"), {QStringLiteral("f02"), QStringLiteral("f00")});
    // Switches the workstation's user in the table, then reopens. reopen() lands on document 6, so
    // document 4 is located again before each attempt.
    auto operatorIs = [this](const char* user) {
        db().exec(data::Sql("update comp set user_id=? where comp_id='ws1'", {QLatin1String(user)}));
        reopen();
        ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 4));
        tab->CheckBox4->setChecked(true);
    };
    struct Case {
        const char* what;
        const char* target;
        const char* user;
        const char* message;
    };
    // Each case has one reason to be refused: 7 is free, so there it is the user; adm may
    // transfer, so there it is the number, in use or not a number at all.
    for (const Case& c : {Case{"no administrator", "7", "u1", "Промената нема да се изврши, неправилни параметри"},
                          Case{"taken number", "6", "adm", "Документ со овој број веќе постои, преносот нема да се изврши"},
                          Case{"no number", "x", "adm", "Промената нема да се изврши, неправилни параметри"}}) {
        operatorIs(c.user);
        exchange->Edit_transfer->setText(QLatin1String(c.target));
        exchange->Label515Click();
        EXPECT_EQ(dialogs().messages().last(), QString::fromUtf8(c.message)) << c.what;
        // A refusal must leave the line under the old key and the header at 4, yet still empty the
        // input field.
        EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok2 where dokbroj1=?", {key})).toInt(), 1) << c.what;
        EXPECT_EQ(data::F(goods.Qizlez1, "broj")->asLargeInt(), 4) << c.what;
        EXPECT_TRUE(exchange->Edit_transfer->text().isEmpty());
    }
    operatorIs("adm");
    // A free number: the header and every row keyed by it move.
    exchange->Edit_transfer->setText(QStringLiteral("7"));
    exchange->Label515Click();
    const QString moved = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 7);
    // One row under the new key and none under the old in each table: a copy would fail the second
    // check, a forgotten table the first.
    for (const char* table : {"dok1", "dok2", "dok_link", "dok_tros", "sbroevi"}) {
        EXPECT_EQ(db().scalar(data::Sql(QStringLiteral("select count(*) from %1 where dokbroj1=?").arg(QLatin1String(table)),
                                        {moved})).toInt(), 1) << table;
        EXPECT_EQ(db().scalar(data::Sql(QStringLiteral("select count(*) from %1 where dokbroj1=?").arg(QLatin1String(table)),
                                        {key})).toInt(), 0) << table;
    }
    // The open header must show the new number too, not just the database.
    EXPECT_EQ(data::F(goods.Qizlez1, "broj")->asLargeInt(), 7);
    EXPECT_EQ(vi->StatusBar1->currentMessage(), QStringLiteral("Завршен трансфер"));
}

// M1 gets A1 in two ways, 40 by receipt and 20 by a transfer from M2, and each way makes its own
// line: 40 x 5 % = 2.00 and 20 x 5 % = 1.00. B2 arrives on 1 May, after the period ends on 31
// March, and must not appear.
TEST_F(TakeOverTest, ShrinkageOfThePeriodOneLinePerItemAndWay)
{
    kinds(M1, {"rshd"});
    db().exec(QStringLiteral("insert ignore into dok (dok, dok_opis, vid, mat, dol, pob) values"
                             " ('rshd', 'Расход', 2, 1, 0, 1), ('isMP', 'Испратница МП', 2, 1, 0, 1)"));
    document(M1, QStringLiteral("prd"), 1, QDate(2025, 2, 1), {{QStringLiteral("A1"), "40"}});
    document(QStringLiteral("M2"), QStringLiteral("isMP"), 1, QDate(2025, 2, 2), {{QStringLiteral("A1"), "20"}}, M1);
    document(M1, QStringLiteral("prd"), 2, QDate(2025, 5, 1), {{QStringLiteral("B2"), "100"}});
    reopen();
    const QString from = core::dateText(QDate(2025, 1, 1)), to = core::dateText(QDate(2025, 3, 31));
    exchange->Edit_od->setText(from);
    exchange->Edit_do->setText(to);
    // Without the whole-document permission nothing happens.
    exchange->Button284Click();
    // The count proves that the refused click left no empty header behind.
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok1 where dok='rshd'")), 0);
    shell.setWholeDocument(true);
    exchange->Button284Click();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().messages().join(u'|').toStdString();
    QString key;
    {
        auto rs = db().query(QStringLiteral("select dokbroj1, data, datafak, imaopis from dok1 where dok='rshd'"));
        ASSERT_TRUE(rs.next());
        key = rs.text(0);
        // The allowance is dated on the last day of the period, and datafak holds the period as
        // text.
        EXPECT_EQ(rs.value(1).toDate(), QDate(2025, 3, 31));
        EXPECT_EQ(rs.text(2), from + QStringLiteral(" до ") + to);
        EXPECT_EQ(rs.value(3).toInt(), 1);
    }
    EXPECT_EQ(lines(key), QStringLiteral("A1 2.00 40 x 5 % | A1 1.00 20 x 5 %"));
}

// A1 was issued 3 times without a receipt, so its balance is -3 and it must come over with the
// minus sign. B2 received 2 and issued 2, so its balance is zero and it gets no line.
TEST_F(TakeOverTest, StockTransferTakesNegativeBalances)
{
    db().exec(QStringLiteral("insert ignore into dok (dok, dok_opis, vid, mat, dol, pob) values ('prd', 'Приемница', 1, 1, 1, 0)"));
    document(M1, QStringLiteral("isk"), 1, QDate(2025, 2, 1), {{QStringLiteral("A1"), "3", "10"}});
    document(M1, QStringLiteral("prd"), 1, QDate(2025, 2, 1), {{QStringLiteral("B2"), "2", "10"}});
    document(M1, QStringLiteral("isk"), 2, QDate(2025, 2, 2), {{QStringLiteral("B2"), "2", "10"}});
    seed(QStringLiteral("isk"), 3, QDate(2025, 3, 1), {});
    reopen();
    // Document 3 has no lines, so what is found under its key afterwards came from the transfer.
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 3));
    shell.setWholeDocument(true);
    exchange->Button164Click();
    auto rs = db().query(data::Sql("select itemno, kol0 from dok2 where dokbroj1=?",
                                   {goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 3)}));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("A1"));
    EXPECT_EQ(rs.amount(1), Currency::fromUnits(-3));
    EXPECT_FALSE(rs.next());
}

// The source belongs to client 2, which client 1 names in client2. Voucher, date and lines are
// taken over, but the invoice number is not: 12 is already used here for partner 57, while the
// source is for partner 56. So nfakt stays 0 and a message says why.
TEST_F(TakeOverTest, LinkedClientsDocumentWithVoucherAndInvoice)
{
    scenario.client(2, QStringLiteral("Поврзан")).year(Godina).active(2, Godina);
    db().exec(QStringLiteral("update clients set client2=2, fl22=0 where knig=1 and client=1"));
    // Opened after the update, so that the link to client 2 is in the data read.
    openClients();
    const QString source = seed(QStringLiteral("isk"), 5, QDate(2025, 2, 10), {{"A1", "3"}}, QStringLiteral("1#2#2025"));
    db().exec(data::Sql("update dok1 set nalog='N-7', nfakt=12 where dokbroj1=?", {source}));
    // This client's invoice 12 already belongs to partner 57.
    seed(QStringLiteral("isk"), 1, QDate(2025, 2, 1), {});
    // Limited to the own key and number 1, so the source keeps partner 56.
    db().exec(QStringLiteral("update dok1 set nfakt=12, firma=57 where broj=1 and kcg='1#1#2025'"));
    seed(QStringLiteral("isk"), 2, QDate(2025, 3, 1), {});
    reopen();
    exchange->Edit_povrzanMag->setText(QStringLiteral("M1"));
    exchange->Edit_povrzan2->setText(QStringLiteral("5"));
    exchange->Button237Click();
    const QString two = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 2);
    {
        auto rs = db().query(data::Sql("select nalog, nfakt, data from dok1 where dokbroj1=?", {two}));
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.text(0), QStringLiteral("N-7"));
        EXPECT_EQ(rs.value(1).toInt(), 0);
        EXPECT_EQ(rs.value(2).toDate(), QDate(2025, 2, 10));
    }
    EXPECT_EQ(lines(two), QStringLiteral("A1 3.00 ред"));
    EXPECT_TRUE(dialogs().messages().last().startsWith(QStringLiteral("Оваа фактура е веќе доделена")));
    // With lines, the lines-only take-over refuses.
    exchange->Edit_povrzan1->setText(QStringLiteral("5"));
    // The document was filled just above, so this take-over must stop with its message.
    exchange->Button124Click();
    EXPECT_EQ(dialogs().messages().last(), QStringLiteral("Ima stavki vo dokumentot !"));
}

// Here client 1 is not linked to client 2, so the order of client 2 must stay out of the list, and
// out of the marking when the own order is taken.
TEST_F(TakeOverTest, ShopOrdersOfOwnClientOnlyWithoutALinkedClient)
{
    db().exec(QStringLiteral("insert ignore into dok (dok, dok_opis, vid, mat, dol, pob) values"
                             " ('pormp', 'Порачка продавница', 5, 0, 0, 0), ('isMP', 'Испратница МП', 2, 1, 0, 1)"));
    kinds(M1, {"isMP"});
    const QString own = seed(QStringLiteral("pormp"), 3, QDate(2025, 3, 2), {{"A1", "6"}});
    const QString other = seed(QStringLiteral("pormp"), 4, QDate(2025, 3, 2), {{"B2", "1"}}, QStringLiteral("1#2#2025"));
    // Both orders get the same flag and shop, which leaves the client as the one difference that
    // can keep the second out.
    db().exec(QStringLiteral("update dok1 set fl4=1, mag2='P1' where dok='pormp'"));
    reopen();
    ASSERT_TRUE(sales.openShopOrders());
    ASSERT_EQ(sales.Qprofnar2.rowCount(), 1);
    EXPECT_EQ(data::text(sales.Qprofnar2, "dokbroj1"), own);
    // Takes the order on the current row: fl5 becomes 1 on it, and an isMP document appears with
    // the shop in mag2, the order's number in datafak and the order's partner and lines.
    exchange->DBGrid151CellClick();
    EXPECT_EQ(db().scalar(data::Sql("select fl5 from dok1 where dokbroj1=?", {own})).toInt(), 1);
    EXPECT_EQ(db().scalar(data::Sql("select fl5 from dok1 where dokbroj1=?", {other})).toInt(), 0);
    QString key;
    {
        auto rs = db().query(QStringLiteral("select dokbroj1, datafak, mag2, firma from dok1 where dok='isMP'"));
        ASSERT_TRUE(rs.next());
        key = rs.text(0);
        EXPECT_EQ(rs.text(1), QStringLiteral("Порачка од P1 број 3"));
        EXPECT_EQ(rs.text(2), QStringLiteral("P1"));
        EXPECT_EQ(rs.value(3).toInt(), 56);
    }
    EXPECT_EQ(lines(key), QStringLiteral("A1 6.00 ред"));
}

// Document 1 has a delivery point in firdel and document 2 has no lines, so neither gives a sale
// to show and the first call returns false.
TEST_F(TakeOverTest, BuyersSalesHistory)
{
    const QString point = seed(QStringLiteral("isk"), 1, QDate(2025, 2, 1), {{"A1", "1"}});
    db().exec(data::Sql("update dok1 set firdel='D1' where dokbroj1=?", {point}));
    seed(QStringLiteral("isk"), 2, QDate(2025, 2, 2), {});
    reopen();
    // Only sales to a delivery point: nothing.
    EXPECT_FALSE(exchange->showBuyerSales(false));
    // Last year by its own key, not open in the session.
    seed(QStringLiteral("isk"), 7, QDate(2024, 6, 1), {{"B2", "2"}}, QStringLiteral("1#1#2024"));
    // The single row must be B2, which was sold in the 2024 document alone. A1, sold to the
    // delivery point, stays out here as well.
    EXPECT_TRUE(exchange->showBuyerSales(true));
    EXPECT_EQ(goods.Qmat_vi.rowCount(), 1);
    EXPECT_EQ(data::text(goods.Qmat_vi, "itemno"), QStringLiteral("B2"));
}

} // namespace
} // namespace kovra::sales::testing
