// The loyalty card at the till: a card put on the bill with its kind's
// discount and taken off again, expired and discountless cards, the card's
// turnover over the years, the panel's opening, and the search with its
// result list.

#include "goods/cards/dm6_cards.h"
#include "goods/cards/f_loyalcart.h"
#include "retail_bill_fixture.h"
#include "shell/glaven0.h"

#include <QTest>

namespace kovra::retail::testing {
namespace {

// Drives the loyalty card controls of the retail tab and checks what ends up on the bill and in
// the widgets. SetUp adds card kinds and cards to the data BillTest prepares. A test then opens a
// day, often with one line of 99.99 on bill 1, and gives the bill a card through putCard, a
// scanned barcode, the search box or the result list. Results are read back with SQL, so only
// posted values count, and from the holder dataset in dm6. The current record of retail.Qdok3 is
// the shared state: card kind, card number and the discount grabat sit on it.
class CardTest : public BillTest {
protected:
    // The base SetUp comes first because the statements here work on the database it prepares.
    // Kind A takes 5 percent off and kind Z nothing, which gives both outcomes of putCard. The
    // holders of cards 17 and 18 share the stem Петров, so one search text can match two cards.
    void SetUp() override
    {
        BillTest::SetUp();
        db().exec(QStringLiteral("update clients set ima_kart=1"));
        clientFlags(0, 0);
        db().exec(data::Sql("insert into karticka_vid (knig, client, red, vid_kart, opis_kart, popust, kriterium) values"
                            " (?,?,1,'A','Златна',5,1000), (?,?,2,'Z','Без попуст',0,0)",
                            {Knig, Client, Knig, Client}));
        card("A", 17, QStringLiteral("Марија Петрова"), QDate(2025, 12, 31), QStringLiteral("9990017"),
             QStringLiteral("070111222"));
        card("A", 18, QStringLiteral("Марко Петров"), QDate(2025, 12, 31));
        // Valid until today: already expired at 10:00 today.
        card("A", 19, QStringLiteral("Стојан Илиев"), QDate(2025, 3, 15));
        card("Z", 5, QStringLiteral("Ана Ристова"), QDate(2025, 12, 31));
    }
    // The panel and the search leave these datasets open, so they are closed while the base
    // fixture is still up.
    void TearDown() override
    {
        for (data::Query* q : {&dm6.Qkarticka_broj1, &dm6.Qkart_real, &cards.Qkart_poime, &cards.Qkart_bar})
            q->close();
        BillTest::TearDown();
    }
    // The holder key in zbirno is built from the same name, town and telephone that go into the
    // row. The town stands twice, in the SQL text and in the key's arguments, and both have to
    // change together.
    void card(const char* vid, int broj, const QString& kupuvac, const QDate& vaznost, const QString& barkod = {},
              const QString& tel = {})
    {
        db().exec(data::Sql("insert into karticka_broj (knig, client, vid_kart, broj_kart, barkod, izdadena, vaznost,"
                            " vazecka, kupuvac, mesto, tel, zbirno) values (?,?,?,?,?,?,?,1,?,'Скопје',?,?)",
                            {Knig, Client, QLatin1String(vid), broj, barkod, QDate(2024, 1, 10), vaznost, kupuvac,
                             tel, goods::cardHolderKey(kupuvac, QString(), QStringLiteral("Скопје"), tel, QString())}));
    }
    // The day with its bill 1 holding one line of 99.99.
    void billOf9999(int bills = 1)
    {
        openDay(bills);
        sell(QStringLiteral("D0"));
        lines().post();
        // A failed ASSERT in a helper only returns from the helper; the calling test runs on with
        // a wrong price.
        ASSERT_EQ(amount("cena3"), QStringLiteral("99.99"));
    }
    // Kind, number and discount as one text, for example A/17/5. A bill without a card reads /0/0
    // because concat_ws keeps an empty kind; a NULL kind would be skipped and give 0/0.
    QString storedCard(int pblok = 1)
    {
        return db()
            .scalar(data::Sql("select concat_ws('/', vid_kart, broj_kart, round(grabat)) from dok3 where dokbroj2=?",
                              {bill(pblok)}))
            .toString();
    }
    // The item filter picks the sold line and leaves out a blank entry line of the same bill.
    QString lineCena3()
    {
        return plain(db().scalar(data::Sql("select cena3 from dok2 where dokbroj2=? and itemno='D0'", {bill(1)}))
                         .value<core::Currency>());
    }
    // An empty result stands for two states: the dataset is closed, or it is open and found no
    // card to show.
    QString holder()
    {
        const data::Query& q = dm6.Qkarticka_broj1;
        return q.isActive() && !q.isEmpty() ? q.fieldByName(QStringLiteral("kupuvac"))->asString() : QString();
    }
};

TEST_F(CardTest, KindDiscountPricesTheBillAndX0TakesItOff)
{
    billOf9999();
    tab->Label326Click();
    EXPECT_TRUE(tab->putCard(QStringLiteral("A"), 17));
    EXPECT_EQ(storedCard(), QStringLiteral("A/17/5"));
    EXPECT_EQ(lineCena3(), QStringLiteral("95"));   // 94.9905 in whole denars
    EXPECT_EQ(holder(), QStringLiteral("Марија Петрова"));
    EXPECT_EQ(tab->DBTextHolder->text(), QStringLiteral("Марија Петрова"));
    EXPECT_EQ(tab->DBTextCardKind->text(), QStringLiteral("Златна"));

    // Taking the card off clears kind, number and discount and reprices the line. The price comes
    // back as 100 and not 99.99, since repricing rounds to whole denars.
    tab->Button190Click();
    EXPECT_EQ(storedCard(), QStringLiteral("/0/0"));
    EXPECT_EQ(lineCena3(), QStringLiteral("100"));
    // isHidden() tells whether the widget itself was hidden, so the check also works when no
    // parent window is on screen.
    EXPECT_TRUE(tab->Panel10->isHidden());
    EXPECT_EQ(holder(), QString());
}

// A card's barcode typed into the entry grid's first column: a card without
// a discount stays on the bill and the text goes on to the item search; a
// card with one prices the bill and ends the lookup.
TEST_F(CardTest, CardBarcodeScannedIntoTheEntryGrid)
{
    // SetUp gives the Z card no barcode, so it gets one here to be scannable.
    db().exec(QStringLiteral("update karticka_broj set barkod='9990005' where vid_kart='Z' and broj_kart=5"));
    billOf9999();
    // Types a text into the search column of a fresh entry line and presses Enter, which starts
    // the lookup.
    auto scan = [this](const QString& typed) {
        newLine();
        tab->DBGrid30->setSelectedColumn(RetailTab::kColSearch);
        line("baraj")->setAsString(typed);
        QTest::keyClick(tab->DBGrid30, Qt::Key_Return);
    };
    scan(QStringLiteral("9990005"));
    EXPECT_EQ(storedCard(), QStringLiteral("Z/5/0"));
    // The message comes from the item search, which got the text after the card was put and found
    // no such item.
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("Нема избор")});
    EXPECT_FALSE(tab->Panel10->isHidden());
    EXPECT_TRUE(tab->CheckBox7->isChecked());

    dialogs().clearShown();
    scan(QStringLiteral("9990017"));
    EXPECT_EQ(storedCard(), QStringLiteral("A/17/5"));
    EXPECT_EQ(lineCena3(), QStringLiteral("95"));
    EXPECT_TRUE(dialogs().messages().isEmpty());
    // Only the D0 line has an item; the lines added for the two scans stay blank.
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok2 where itemno<>''")), 1);
}

// putCard returns false here although the card is stored: the result tells whether the card's own
// discount was applied. The expired card also shows no holder, while the valid card of kind Z
// does.
TEST_F(CardTest, ExpiredOrDiscountlessCardStaysOnTheBillWithoutItsDiscount)
{
    struct Case {
        const char* name;
        const char* vid;
        int broj;
        const char* stored;
        const char* cena3;
        const char* holder;
    };
    const Case cases[] = {
        {"valid until today", "A", 19, "A/19/3", "97", ""},
        {"kind without discount", "Z", 5, "Z/5/3", "97", "Ана Ристова"},
    };
    billOf9999();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A bill discount typed before stays as it was.
        retail.Qdok3.edit();
        header("grabat")->setAsInteger(3);
        retail.Qdok3.post();
        // 3 percent off 99.99 is 96.9903, in whole denars 97. The line has this price before the
        // card is put, and it must still have it afterwards.
        retail.repriceBillDiscount();
        EXPECT_FALSE(tab->putCard(QLatin1String(c.vid), c.broj));
        EXPECT_EQ(storedCard(), QLatin1String(c.stored));
        EXPECT_EQ(lineCena3(), QLatin1String(c.cena3));
        EXPECT_EQ(holder(), QString::fromUtf8(c.holder));
    }
}

// Moving between bills is all the test does after putCard; the holder has to change with the
// current record, without a call to reopen the dataset.
TEST_F(CardTest, CardDatasetFollowsTheBill)
{
    billOf9999(2);
    tab->putCard(QStringLiteral("A"), 17);
    ASSERT_TRUE(retail.Qdok3.locate(QStringLiteral("pblok"), 2));
    EXPECT_EQ(holder(), QString());
    ASSERT_TRUE(retail.Qdok3.locate(QStringLiteral("pblok"), 1));
    EXPECT_EQ(holder(), QStringLiteral("Марија Петрова"));
}

TEST_F(CardTest, TurnoverCountsTheCardsBillsOfEveryYear)
{
    // Writes a finished bill straight into dok3. Its kcg ends in the bill's own year, so a sum
    // limited to the session's kcg would miss the one of 2024.
    auto pastBill = [this](int godina, const char* dokbroj2, int broj_kart, const char* vkupno2) {
        db().exec(data::Sql("insert into dok3 (knig, client, godina, kcg, mag, kasa2, data, broj, dokbroj1, pblok,"
                            " dokbroj2, vid, vid_kart, broj_kart, vkupno2) values (?,?,?,?,?,1,?,1,'x',1,?,'1','A',?,?)",
                            {Knig, Client, godina, QStringLiteral("1#1#%1").arg(godina), P1, QDate(godina, 6, 1),
                             QLatin1String(dokbroj2), broj_kart, QLatin1String(vkupno2)}));
    };
    pastBill(2024, "old-1", 17, "1000");
    pastBill(2025, "new-1", 17, "500");
    pastBill(2025, "new-2", 18, "700");   // another card
    openDay();
    retail.Qdok3.edit();
    header("vid_kart")->setAsString(QStringLiteral("A"));
    header("broj_kart")->setAsInteger(17);
    retail.Qdok3.post();
    tab->Label326Click();
    ASSERT_TRUE(dm6.Qkart_real.isActive());
    // 1000 of 2024 plus 500 of 2025; the 700 belongs to card 18, and the open bill has sold
    // nothing yet.
    EXPECT_EQ(plain(dm6.Qkart_real.fieldByName(QStringLiteral("realizacija"))->asCurrency()), QStringLiteral("1500"));
}

TEST_F(CardTest, OpeningThePanelTicksDiscountsAndAsksForACardOnlyWithoutOne)
{
    openDay(2);
    db().exec(data::Sql("update dok3 set vid_kart='A', broj_kart=17 where dokbroj2=?", {bill(1)}));
    // The card was written with SQL past the dataset, which shows it only after a refresh.
    retail.Qdok3.refresh();
    for (const int pblok : {1, 2}) {
        const bool withCard = pblok == 1;
        SCOPED_TRACE(withCard ? "bill with a card" : "bill without a card");
        ASSERT_TRUE(retail.Qdok3.locate(QStringLiteral("pblok"), pblok));
        // Both widgets start in a known state, so what is checked below is the work of the click.
        tab->CheckBox7->setChecked(false);
        tab->Edit48->setVisible(false);
        tab->Label326Click();
        EXPECT_FALSE(tab->Panel10->isHidden());
        EXPECT_EQ(tab->Panel10->height(), RetailTab::kCardPanelHeight);
        EXPECT_FALSE(tab->Panel10->mask().isEmpty());
        EXPECT_TRUE(tab->CheckBox7->isChecked());
        EXPECT_EQ(tab->Edit48->isHidden(), withCard);
        EXPECT_EQ(holder(), withCard ? QStringLiteral("Марија Петрова") : QString());
        // The same label closes the open panel.
        tab->Label326Click();
        EXPECT_TRUE(tab->Panel10->isHidden());
    }
}

// Latin "petr" matches both Cyrillic holders, Петрова and Петров, and the order of the words does
// not matter: "Петров Марко" finds Марко Петров. A single hit is put on the bill at once, several
// are only listed.
TEST_F(CardTest, SearchPutsTheOneCardFoundOrListsTheCandidates)
{
    struct Case {
        const char* typed;
        const char* stored;      // the bill's card afterwards
        int listed;              // rows in the result list shown; 0: no list
        bool noChoice;           // "Нема избор !"
    };
    const Case cases[] = {
        {"9990017", "A/17/5", 0, false},     // barcode
        {"070111222", "A/17/5", 0, false},   // telephone
        {"petr", "/0/0", 2, false},          // two holders
        {"Петров Марко", "A/18/5", 0, false},
        {"nikoj", "/0/0", 0, true},
    };
    billOf9999();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The previous case may have left its card and discount on the bill; without this reset
        // /0/0 could not be expected.
        retail.Qdok3.edit();
        header("vid_kart")->setAsString(QString());
        header("broj_kart")->setAsInteger(0);
        header("grabat")->setAsInteger(0);
        retail.Qdok3.post();
        dialogs().clearShown();
        tab->Button188Click();
        EXPECT_FALSE(tab->Edit48->isHidden());
        tab->Edit48->setText(QString::fromUtf8(c.typed));
        tab->Edit48Exit();
        EXPECT_TRUE(tab->Edit48->isHidden());
        EXPECT_EQ(storedCard(), QLatin1String(c.stored));
        EXPECT_EQ(!tab->DBGrid115->isHidden(), c.listed > 0);
        if (c.listed > 0)
            EXPECT_EQ(cards.Qkart_poime.recordCount(), c.listed);
        EXPECT_EQ(dialogs().messages(), c.noChoice ? QStringList{goods::kNoChoiceText} : QStringList{});
        // Hides the list left by "petr", so that the next case starts without one.
        tab->DBGrid115->setVisible(false);
    }
}

TEST_F(CardTest, ResultListRowPutsItsCardATitleClickHidesIt)
{
    billOf9999();
    tab->Edit48->setText(QStringLiteral("petr"));
    tab->Edit48Exit();
    ASSERT_FALSE(tab->DBGrid115->isHidden());
    EXPECT_EQ(tab->DBGrid115->height(), RetailTab::kCardListHeight);
    // Rows count from 0, so this is the second candidate, card 18.
    test::clickCell(tab->DBGrid115, 1, 1);
    EXPECT_TRUE(tab->DBGrid115->isHidden());
    EXPECT_EQ(storedCard(), QStringLiteral("A/18/5"));
    EXPECT_EQ(lineCena3(), QStringLiteral("95"));

    tab->Edit48->setText(QStringLiteral("petr"));
    tab->Edit48Exit();
    ASSERT_FALSE(tab->DBGrid115->isHidden());
    // A click on the title closes the list without choosing: the card from the first pick stays.
    tab->DBGrid115TitleClick();
    EXPECT_TRUE(tab->DBGrid115->isHidden());
    EXPECT_EQ(storedCard(), QStringLiteral("A/18/5"));
}

// As the operator does it: the panel opened on a bill without a card puts
// the focus into the search box; Enter leaves it for the next control and
// the card typed is put on the bill; Shift+Enter goes back.
TEST_F(CardTest, SearchBoxTypedAndLeftWithEnter)
{
    billOf9999();
    vi->PG1->setCurrentIndex(goods::Tf_vi::PageRetail);
    // Focus goes only to a visible widget in an active window, so the page is chosen and the
    // window shown before the panel opens.
    test::showActive(vi.get());
    tab->Label326Click();
    test::processEvents();
    ASSERT_TRUE(tab->Edit48->hasFocus());
    test::typeInto(tab->Edit48, QStringLiteral("070111222"));
    test::pressKey(tab->Edit48, Qt::Key_Return);
    EXPECT_FALSE(tab->Edit48->hasFocus());
    EXPECT_TRUE(tab->Edit48->isHidden());
    EXPECT_EQ(storedCard(), QStringLiteral("A/17/5"));

    tab->Button188Click();
    test::processEvents();
    ASSERT_TRUE(tab->Edit48->hasFocus());
    EXPECT_EQ(tab->Edit48->text(), QString());   // emptied on entry
    test::pressKey(tab->Edit48, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_FALSE(tab->Edit48->hasFocus());
    // Leaving the box empty must not take the card off the bill.
    EXPECT_EQ(storedCard(), QStringLiteral("A/17/5"));
}

// The button is given no window. Creating TGlaven0 is enough for the second click to reach the
// menu entry, whose action counts the openings.
TEST_F(CardTest, PlusOneOpensTheCardRegisterOfTheMainWindow)
{
    tab->Button189Click();   // no main window: nothing to open
    shell::TGlaven0 main;
    int opened = 0;
    main.addMenuItem(main.Tabeli1, "KartickiLojalnost1", QStringLiteral("Картички за лојалност"), [&] { ++opened; });
    tab->Button189Click();
    EXPECT_EQ(opened, 1);
}

TEST_F(CardTest, PressOnThePanelDragsIt)
{
    openDay();
    tab->Label326Click();
    tab->Edit48->setVisible(false);
    const QPoint start = tab->Panel10->pos();
    // The local position stays at (5, 5) and only the global one changes, so the panel has to work
    // out its shift from global coordinates: 130-100 and 120-100 give (30, 20).
    auto mouse = [this](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(5, 5), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(tab->Panel10, &e);
    };
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {130, 120}, Qt::LeftButton);
    EXPECT_EQ(tab->Panel10->pos(), start + QPoint(30, 20));
    mouse(QEvent::MouseButtonRelease, {130, 120}, Qt::NoButton);
    // After the release a further move must leave the panel where it was dropped.
    mouse(QEvent::MouseMove, {200, 200}, Qt::NoButton);
    EXPECT_EQ(tab->Panel10->pos(), start + QPoint(30, 20));
}

} // namespace
} // namespace kovra::retail::testing
