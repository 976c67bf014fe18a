// The panels about the current item: its documents by year, purchase
// prices with VAT, shop stock, serial-number balances and the items
// sharing its OEM numbers.

#include "goods/goods_receipt_fixture.h"
#include "office/http.h"
#include "support/ui_harness.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QSemaphore>
#include <QTimer>

namespace kovra::goods::testing {
namespace {

// Fixture for the item panels. Each test starts with A1 as the current item, writes rows straight
// into the tables, calls a method of goods or of the window w, and then reads the result back from
// a dataset or a widget.
class PanelsTest : public ReceiptTest {
protected:
    void SetUp() override
    {
        ReceiptTest::SetUp();
        goods.postaviPart(QStringLiteral("A1"));
    }
    // Reads by row number through valueAt, so the caller does not have to move the current row.
    // Row order is kept, which means that comparing the list also checks the sorting; an empty
    // dataset gives an empty list.
    QStringList column(const data::Dataset& ds, const char* name)
    {
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.valueAt(r, ds.fieldByName(QLatin1String(name))->index()).toString();
        return out;
    }
    // A sale of item A1 to partner 55 in `year`, priced `cena2`.
    void sale(int year, const char* cena2)
    {
        // For 2025 the key is 1#1#2025. The prefix is fixed text and not built from Knig and
        // Client, so the two must stay in step.
        const QString key = kcgOf(year);
        // The year also serves as the document number, so sales of different years get different
        // keys. Calling sale twice for one year would repeat the key.
        const QString dokbroj = dokbroj1(key, QStringLiteral("M1"), QStringLiteral("isk"), year);
        // The document is dated 1 May of its year, and year is bound twice, as godina and as broj.
        // The warehouse, the kind and partner 55 are literals and take no placeholder.
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, firma)"
                            " values (?,?,?,?,'M1','isk',?,?,?,55)",
                            {Knig, Client, year, key, year, dokbroj, QDate(year, 5, 1)}));
        // The line is tied to its header by the same dokbroj1; its price is what the tests
        // recognise the year by.
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol_iz, cena2)"
                            " values (?,?,?,?,'M1','isk','A1','1#1#A1',1,?)",
                            {dokbroj, Knig, Client, year, QString::fromLatin1(cena2)}));
    }
    static QString kcgOf(int year) { return QStringLiteral("1#1#%1").arg(year); }
};

TEST_F(PanelsTest, TheDocumentsPanelFollowsTheOperatorAndTheYear)
{
    sale(2025, "30");
    sale(2024, "20");
    sale(2023, "10");
    window();
    w->panel3_podesi();
    // isHidden tells whether the panel itself was hidden. isVisible would also depend on the
    // parent window being on screen.
    ASSERT_TRUE(!w->Panel3->isHidden());
    EXPECT_EQ(column(goods.Qprodazbi, "cena2"), QStringList{QStringLiteral("30")});
    EXPECT_EQ(w->Label253->text(), QStringLiteral("2024"));
    EXPECT_EQ(w->Label254->text(), QStringLiteral("2026"));

    // "Претходна година" twice: two years back.
    w->Label253Click();
    // Each click counts from the year the last one left: 2025, 2024, 2023. Only the sale priced 10
    // remains, and the labels move along to 2022 and 2024.
    w->Label253Click();
    EXPECT_EQ(column(goods.Qprodazbi, "cena2"), QStringList{QStringLiteral("10")});
    EXPECT_EQ(w->Label253->text(), QStringLiteral("2022"));
    EXPECT_EQ(w->Label254->text(), QStringLiteral("2024"));

    // An operator with f_mag1: nothing, not even hiding the open panel.
    db().exec(QStringLiteral("update users set f_mag1=1 where user_id='u1'"));
    // The right was changed in the table, so the form is opened again and the next assertion makes
    // sure that the session has it. Without that check the rest could run with the old rights.
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    ASSERT_TRUE(shell.session().rights.has(QStringLiteral("f_mag1")));
    w->panel3_podesi();
    EXPECT_TRUE(!w->Panel3->isHidden());
    // The panel is hidden by hand to try the other direction: with the right set, the call must
    // not open a closed panel either.
    w->Panel3->setVisible(false);
    w->panel3_podesi();
    EXPECT_FALSE(!w->Panel3->isHidden());
}

TEST_F(PanelsTest, PurchasePriceWithVatOfAnImportComesFromItsWarehousePrice)
{
    // A2 gets a tariff of its own, so the two import cases cannot both pass with one fixed rate.
    db().exec(QStringLiteral("update parts set ddvt=5 where itemno='A2'"));
    struct Case {
        const char* dok;
        const char* itemno;
        const char* expected;
    };
    // All three receipts carry cena2 90 and cena_m1 100. The import takes 100 and adds VAT: 118.00
    // for A1 at 18 % and 105.00 for A2 at 5 %. The prd receipt keeps its 90.00.
    const Case cases[] = {{"uvoz", "A1", "118.00"}, {"uvoz", "A2", "105.00"}, {"prd", "A1", "90.00"}};
    int broj = 0;
    // All receipts are written before the first check, numbered 1 to 3. A1 therefore has both an
    // uvoz and a prd document, and the check has to tell them apart by kind.
    for (const Case& c : cases)
        receipt(QStringLiteral("M1"), QLatin1String(c.dok),
                {{c.itemno, {{"kol_vl", "1"}, {"cena2", "90"}, {"cena_m1", "100"}}}}, {}, ++broj);
    for (const Case& c : cases) {
        // The item is not an argument of itemDocuments, so it must be made current first.
        goods.postaviPart(QLatin1String(c.itemno));
        goods.itemDocuments(1, 9999999, Godina);
        bool found = false;
        for (int r = 0; r < goods.Qnabavna.rowCount(); ++r) {
            // fieldByName reads from the current row, so the row has to be set before the kind and
            // the price are looked at.
            goods.Qnabavna.setCurrentRow(r);
            if (goods.Qnabavna.fieldByName(QStringLiteral("dok"))->asString() != QLatin1String(c.dok))
                continue;
            found = true;
            EXPECT_EQ(goods.Qnabavna.fieldByName(QStringLiteral("cena2"))->asCurrency().toString(2),
                      QLatin1String(c.expected))
                << c.dok << c.itemno;
        }
        // With no matching row the loop above compares nothing; this keeps a missing document from
        // passing unnoticed.
        EXPECT_TRUE(found) << c.dok << c.itemno;
    }
}

TEST_F(PanelsTest, ShopStockShowsNoNegativeQuantity)
{
    // The shop P1 is assigned to the workstation before the form is opened, and the stock rows
    // below are written for that same shop.
    db().exec(QStringLiteral("update comp set prod_mp='P1' where comp_id='ws1'"));
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    // A1 is chosen again after open, so the panel does not depend on which item opening leaves
    // current.
    goods.postaviPart(QStringLiteral("A1"));
    window();
    // A stock of -3 shows as 0, and 1234.6 is rounded to 1235 and shown with a dot between the
    // thousands.
    for (auto [stock, shown] : {std::pair{"-3", "0"}, {"1234.6", "1.235"}, {"", "0"}}) {
        db().exec(QStringLiteral("delete from zaliha"));
        // Text without a first character writes no row at all, so that case stands for an item
        // with no stock record.
        if (*stock)
            db().exec(data::Sql("insert into zaliha (knig, client, godina, mag, itemno, kolicina, kcgmi)"
                                " values (1,1,2025,'P1','A1',?,'1#1#2025#P1#A1')",
                                {QString::fromLatin1(stock)}));
        w->prikzaliha_pb();
        EXPECT_EQ(w->Label335->text(), QLatin1String(shown)) << stock;
    }
}

TEST_F(PanelsTest, SerialBalancesLeaveOutNumbersWhoseMovementsCancel)
{
    // S1 received and issued; S2 received; S3 moved in from M2 by an issue
    // there and out again here; S4 moved in only.
    auto serials = [&](const char* mag, const char* dok, int broj, const char* mag2,
                       std::initializer_list<std::tuple<const char*, int, int>> rows) {
        // The document has one line of A1. The mag2 text sets the other warehouse on the header,
        // which is what makes an issue a transfer.
        const QString key = receipt(QLatin1String(mag), QLatin1String(dok), {{"A1", {{"kol0", "1"}}}},
                                    QStringLiteral("mag2='%1'").arg(QLatin1String(mag2)), broj);
        // The serial rows need the number of their line. The document has just one, so the lookup
        // by key is unambiguous.
        const qint64 line = db().scalar(data::Sql("select iddok2 from dok2 where dokbroj1=?", {key})).toLongLong();
        for (auto [sbroj, sbv, sbi] : rows)
            db().exec(data::Sql("insert into sbroevi (dokbroj1, iddok2, sbroj, sbv, sbi, kolvl, koliz, klasa)"
                                " values (?,?,?,?,?,?,?,2)",
                                {key, line, QLatin1String(sbroj), sbv, sbi, sbv, sbi}));
    };
    // M2 and its isk kind must exist before the third document is written there.
    warehouse(QStringLiteral("M2"));
    kinds(QStringLiteral("M2"), {"isk"});
    serials("M1", "prd", 1, "", {{"S1", 1, 0}, {"S2", 1, 0}});
    serials("M1", "isk", 2, "", {{"S1", 0, 1}, {"S3", 0, 1}});
    // For M1 an issue from M2 counts as incoming because mag2 names M1, although the row has sbi
    // 1. S3 comes to 1 - 1 = 0 and drops out, while S4 stays at 1.
    serials("M2", "isk", 3, "M1", {{"S3", 0, 1}, {"S4", 0, 1}});

    db().exec(QStringLiteral("update clients set ima_sb=0"));
    // The flag was changed in the table only, so the client is loaded again before the balances
    // look at it.
    reloadClient();
    goods.serialBalances(QStringLiteral("A1"), QStringLiteral("M1"), QDate(2025, 1, 1), QDate(2025, 12, 31));
    EXPECT_EQ(goods.Mvi_sb.rowCount(), 0) << "a client without serial numbers";

    db().exec(QStringLiteral("update clients set ima_sb=1"));
    reloadClient();
    goods.serialBalances(QStringLiteral("A1"), QStringLiteral("M1"), QDate(2025, 1, 1), QDate(2025, 12, 31));
    // The same documents now give the two open numbers, in this order, each with a balance of 1
    // and the class stored on its serial row.
    EXPECT_EQ(column(goods.Mvi_sb, "sbroj"), (QStringList{QStringLiteral("S2"), QStringLiteral("S4")}));
    EXPECT_EQ(column(goods.Mvi_sb, "kv"), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_EQ(column(goods.Mvi_sb, "klasa"), (QStringList{QStringLiteral("2"), QStringLiteral("2")}));
}

TEST_F(PanelsTest, AlternativesShareAStoredOemNumber)
{
    // A1's numbers: one shared with A2, one with a quote (bound, not
    // quoted into the statement), one empty that adds nothing.
    for (auto [itemno, oem] : {std::pair{"A1", "OE-1"}, {"A1", "O'2"}, {"A1", ""}, {"A2", "OE-1"}, {"A3", "O'2"},
                               {"A3", ""}})
        db().exec(data::Sql("insert into oem (knig, itemno, citemno, oem, coem) values (1,?,?,?,?)",
                            {QLatin1String(itemno), QStringLiteral("1#1#") + QLatin1String(itemno),
                             QLatin1String(oem), QStringLiteral("1#") + QLatin1String(oem)}));
    db().exec(QStringLiteral("insert into parts (knig, itemno, citemno, opis_item) values (1,'A4','1#1#A4','Друго')"));
    // A4 has the bare key 1#, which A1 and A3 also have. If such keys were matched, A4 would turn
    // up in the list of A1.
    db().exec(QStringLiteral("insert into oem (knig, itemno, citemno, oem, coem) values (1,'A4','1#1#A4','','1#')"));
    window();
    w->prikazi_oemdrugi(QStringLiteral("M1"));
    ASSERT_TRUE(!w->DBGrid44->isHidden());
    // Sorted here so that the check does not rest on the order of the query. A1 itself belongs to
    // the list; A2 comes in through OE-1 and A3 through O'2.
    QStringList items = column(goods.Qoemdrugi, "itemno");
    items.sort();
    EXPECT_EQ(items, (QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")}));
    // The method works as a switch: a second call closes the grid.
    w->prikazi_oemdrugi(QStringLiteral("M1"));
    EXPECT_FALSE(!w->DBGrid44->isHidden());

    // Only an empty number: the list has nothing.
    goods.postaviPart(QStringLiteral("A4"));
    w->prikazi_oemdrugi(QStringLiteral("M1"));
    EXPECT_EQ(goods.Qoemdrugi.rowCount(), 0);
    // Closes the grid again, so that the last case starts from a hidden one and would show it if
    // the call did anything.
    w->prikazi_oemdrugi(QStringLiteral("M1"));

    // No number at all: nothing happens.
    db().exec(QStringLiteral("delete from oem where itemno='A4'"));
    w->prikazi_oemdrugi(QStringLiteral("M1"));
    EXPECT_FALSE(!w->DBGrid44->isHidden());
}

// Answers "http://pic/ok" with a picture once the test lets it; anything
// else is missing.
class HeldPictures : public office::HttpClient {
public:
    // Answers at once; only get waits for the semaphore.
    office::HttpResponse head(const QUrl& url) override { return {url.path() == u"/ok" ? 200 : 404, {}, {}}; }
    office::HttpResponse get(const QUrl& url) override
    {
        // Blocks the calling thread until the test releases one permit. The permit comes from the
        // window's thread, so a get made on that thread would never return. Each get uses up one
        // permit.
        release.acquire();
        if (url.path() != u"/ok")
            return {404, {}, {}};
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        // The buffer has to be open for writing before save; the encoded bytes then land directly
        // in png.
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return {200, png, {}};
    }
    // Starts without permits, so the first get waits.
    QSemaphore release;
};

TEST_F(PanelsTest, ThePictureArrivesWithoutHoldingTheWindow)
{
    HeldPictures pictures;
    // Locals are destroyed in reverse order, so scoped goes before the pictures it was given.
    office::ScopedHttpClient scoped(pictures);
    window();
    w->show();
    w->Panel9->show();   // the colour/size panel holds the picture
    // Each answer turns the picture over: shown for a picture, hidden for a
    // missing one.
    auto answer = [&](const char* url) {
        db().exec(data::Sql("update parts set url=? where itemno='A1'", {QLatin1String(url)}));
        // The address was written to the table, so the item's row is read again before the picture
        // is asked for.
        goods.Qparts.refresh();
        // The wait below ends when this state flips. Answers must therefore alternate between
        // picture and missing; two of the same kind in a row would wait until the time limit.
        const bool before = w->WebImage1->isHidden();
        w->Prikazi_slika1();
        // The request is held: the window goes on as it was.
        EXPECT_EQ(w->WebImage1->isHidden(), before) << url;
        // Released only after the check above, so the answer cannot arrive before it.
        pictures.release.release();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (w->WebImage1->isHidden() != before)
                loop.quit();
        });
        poll.start(5);
        // Ends the wait after 20 seconds if nothing changes; the old state is then returned and
        // the caller's check fails. The loop is the receiver, so an unused timer goes away with
        // it.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        return !w->WebImage1->isHidden();
    };
    {
        // Ticking the box must not run its handler here, as a request started by it would compete
        // for the permits. The blocker ends with this block, so the later unticking does reach the
        // handler.
        QSignalBlocker quiet(w->CheckBox6);
        w->CheckBox6->setChecked(true);
    }
    EXPECT_TRUE(answer("http://pic/ok"));
    // The picture sent is 8 pixels high, so this height is not taken from it.
    EXPECT_EQ(w->WebImage1->height(), 132);
    EXPECT_FALSE(answer("http://pic/missing"));
    EXPECT_TRUE(answer("http://pic/ok"));

    // Unticked, or no address: hidden at once, nothing asked.
    w->CheckBox6->setChecked(false);
    // Checked without running an event loop, so the hiding has to happen within the click itself.
    EXPECT_TRUE(w->WebImage1->isHidden());
    EXPECT_EQ(pictures.release.available(), 0);
}

} // namespace
} // namespace kovra::goods::testing
