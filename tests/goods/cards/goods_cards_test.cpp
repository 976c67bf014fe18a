// Loyalty cards: the kinds and cards of the session's client, a new card's
// number, the card lookup of the point of sale, the validity transfer, the
// card list's import and export, the turnover analysis, and the card form
// driven headless.

#include "goods/cards/dm6_cards.h"
#include "goods/cards/f_loyalcart.h"
#include "goods/goods_fixture.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "support/ui_harness.h"

#include <QTemporaryDir>

#include <array>

using namespace kovra;
using namespace kovra::goods;
using namespace kovra::goods::testing;

namespace {

// Fixture for the card module and its form. Cards hang on the kind that Qkart_vida0 stands on, so
// tests add a kind with kind() first and then its cards with card(), in the order in which the
// numbers are expected.
class CardsTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        // The temporary folder is set before any export, so written files land in the scratch
        // directory and vanish with it.
        qputenv("KOVRA_TEMPDIR", (scratch.path() + QStringLiteral("/temp")).toUtf8());
        // A fixed day makes the issue date of new cards and the analysis period predictable.
        shell.clock = [] { return QDateTime(QDate(2025, 6, 10), QTime(9, 30)); };
        ui = std::make_unique<test::UiScope>();
        // Messages are recorded instead of shown, so a headless run does not wait for a click and
        // tests can read the last text.
        ui->dialogs().recordMessages();
    }
    void TearDown() override
    {
        // The form goes first because it works on the queries of cards. The queries are closed
        // next, while the database of the base fixture still exists, and the base is torn down
        // last.
        w.reset();
        for (data::Query* q : {&cards.Qkart_broja1, &cards.Qkart_vida0, &cards.Qkarticka_vid, &cards.Qlc_an2,
                               &cards.Qlc_an1, &cards.Qkart_poime, &cards.Qkart_bar})
            q->close();
        ui.reset();
        // The variable belongs to the whole process and would otherwise reach the tests that run
        // afterwards.
        qunsetenv("KOVRA_TEMPDIR");
        GoodsTest::TearDown();
    }
    // A kind added the way the "Видови" grid adds one.
    void kind(const QString& vid, const QString& opis, QDate vaznost, int red = 1)
    {
        // The first kind of a test opens the list; later calls go on with the open one.
        if (!cards.Qkarticka_vid.isActive())
            cards.openKinds();
        data::Query& q = cards.Qkarticka_vid;
        // The book and client are not set here although the stored row has both; filling them in
        // is the module's part, and the first test below counts on it.
        q.append();
        q.fieldByName("red")->setAsInteger(red);
        q.fieldByName("vid_kart")->setAsString(vid);
        q.fieldByName("opis_kart")->setAsString(opis);
        q.fieldByName("vaznost")->setAsDate(vaznost);
        q.post();
        // Reading the kinds again makes the new one available for cards. The list then stands on
        // the kind with the lowest red, so adding SR with red 2 leaves ZL with red 1 as the kind
        // that card() fills.
        cards.openKinds();
    }
    // A card of the kind shown, with its holder as typed into the grid.
    void card(const QString& kupuvac, const QString& barkod = {}, const QString& tel = {}, int vazecka = 1)
    {
        // A failed assertion leaves this helper but not the calling test, which would go on with a
        // card missing.
        ASSERT_TRUE(cards.addCard());
        data::Query& q = cards.Qkart_broja1;
        // addCard() has already given the card its number and validity; the row is opened again
        // just for the holder's data. The texts take the path of a typed value, as they would from
        // the grid.
        q.edit();
        q.fieldByName("kupuvac")->setValueFromControl(kupuvac);
        q.fieldByName("barkod")->setValueFromControl(barkod);
        q.fieldByName("tel")->setValueFromControl(tel);
        q.fieldByName("vazecka")->setAsInteger(vazecka);
        q.post();
    }
    // Kind and number in one text, so a single comparison covers both. When no card is set it
    // reads "/0".
    QString found() { return cards.vid_kart + u'/' + QString::number(cards.broj_kart); }
    QString temp() { return scratch.path() + QStringLiteral("/temp"); }

    QTemporaryDir scratch;
    // Built together with the fixture object, before SetUp() runs, so it already holds the shell
    // when the clock is replaced there.
    Dm6Cards cards{db(), shell};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<Tf_loyalcart> w;
};

TEST_F(CardsTest, NewCardsTakeTheNextNumberTodayAndTheKindsValidity)
{
    kind(QStringLiteral("ZL"), QStringLiteral("Златна"), QDate(2026, 12, 31));
    // Checks that the new kind was stored under the session's book and client.
    EXPECT_EQ(count("select count(*) from karticka_vid where knig=1 and client=1 and vid_kart='ZL'"), 1);
    ASSERT_TRUE(cards.addCard());
    const data::Query& q = cards.Qkart_broja1;
    EXPECT_EQ(q.fieldByName("broj_kart")->asInteger(), 1);
    EXPECT_EQ(q.fieldByName("izdadena")->asDate(), QDate(2025, 6, 10));
    EXPECT_EQ(q.fieldByName("vaznost")->asDate(), QDate(2026, 12, 31));
    EXPECT_EQ(q.fieldByName("vazecka")->asInteger(), 1);

    // Another workstation takes the next number between this card's start
    // and its save: the card moves on to the one after.
    cards.Qkart_broja1.append();
    // The number is proposed when the row is started, not reserved: card 2 is not in the table
    // yet, which leaves room for the insert below.
    EXPECT_EQ(cards.Qkart_broja1.fieldByName("broj_kart")->asInteger(), 2);
    db().exec(QStringLiteral("insert into karticka_broj (knig, client, vid_kart, broj_kart) values (1,1,'ZL',2)"));
    cards.Qkart_broja1.post();
    // Posting must check the number again. Keeping the proposed 2 would give two cards of one kind
    // the same number.
    EXPECT_EQ(cards.Qkart_broja1.fieldByName("broj_kart")->asInteger(), 3);
    // Card 1, the other workstation's card 2 and this one as card 3.
    EXPECT_EQ(count("select count(*) from karticka_broj where vid_kart='ZL'"), 3);

    // Numbers run per kind.
    kind(QStringLiteral("SR"), QStringLiteral("Сребрена"), QDate(2025, 12, 31), 2);
    // The kinds list still stands on ZL, so it has to be moved before the card is added.
    cards.Qkart_vida0.locate(QStringLiteral("vid_kart"), QStringLiteral("SR"));
    ASSERT_TRUE(cards.addCard());
    EXPECT_EQ(cards.Qkart_broja1.fieldByName("broj_kart")->asInteger(), 1);
}

TEST_F(CardsTest, LookupByBarcodeThenByTheHoldersWords)
{
    kind(QStringLiteral("ZL"), QStringLiteral("Златна"), QDate(2026, 12, 31));
    // The cards are numbered 1 to 5 in this order, and the expected results below rely on it.
    card(QStringLiteral("Петар Петровски"), QStringLiteral("2000001"));
    card(QStringLiteral("Марија Петровска"), QStringLiteral("2000002"), QStringLiteral("070111"));
    // Two cards printed with one barcode.
    card(QStringLiteral("Јана Јанева"), QStringLiteral("070111"));
    card(QStringLiteral("Ивана Иванова"), QStringLiteral("070111"));
    card(QStringLiteral("Петар Стојанов"), QString(), QString(), 0);   // a free card

    // The field listed is the function's result: true once the search went on to the holder's
    // words, false when a barcode settled it or there was nothing to search for. The field
    // candidates is compared when the list is shown without a card set, so its value in the other
    // rows has no effect.
    struct Case {
        const char* typed;
        const char* found;
        bool listed;
        int candidates;
    } cases[] = {
        {"2000002", "ZL/2", false, 0},              // one card's barcode
        {"petar petrovski", "ZL/1", true, 1},      // the holder's words, typed in Latin
        {"ПЕТРОВ", "/0", true, 2},                  // two holders: nothing set, both listed
        {"070111", "ZL/2", true, 1},                // a shared barcode: the holder's telephone decides
        {"Стојанов", "/0", true, 0},                // a free card is not offered
        {"   ", "/0", false, 0},                    // blanks only: nothing looked up
        {"50%", "/0", true, 0},                     // a pattern character is a character
    };
    // The cases share one module, so the order tests something too: "ПЕТРОВ" comes after a hit on
    // ZL/1 and must end at "/0", which means that each search clears the previous card.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const bool listed = cards.baraj_kupuvac(QString::fromUtf8(c.typed));
        EXPECT_EQ(found(), QString::fromUtf8(c.found));
        EXPECT_EQ(listed, c.listed);
        if (listed && cards.broj_kart == 0) {
            EXPECT_EQ(cards.Qkart_poime.recordCount(), c.candidates);
        }
    }
}

TEST_F(CardsTest, ValidityTransferFollowsTheFilter)
{
    kind(QStringLiteral("ZL"), QStringLiteral("Златна"), QDate(2025, 12, 31));
    card(QStringLiteral("Прв"));
    card(QStringLiteral("Втор"), QString(), QString(), 0);
    // The filter limits the grid, and the transfer follows the grid: the free card is out of sight
    // and must keep its date.
    cards.setCardFilter(Dm6Cards::CardFilter::Active);
    EXPECT_EQ(cards.Qkart_broja1.recordCount(), 1);
    ASSERT_TRUE(cards.transferValidity(QDate(2027, 1, 31)));
    EXPECT_EQ(count("select count(*) from karticka_broj where vaznost='2027-01-31'"), 1);
    // The free card still has the validity it took from its kind when it was added.
    EXPECT_EQ(count("select count(*) from karticka_broj where vazecka=0 and vaznost='2025-12-31'"), 1);

    // From the form: a date box that holds no date changes no card.
    w = std::make_unique<Tf_loyalcart>(shell, cards);
    // February has no 31st day. Such a text must lead to a message that quotes it, not to a
    // neighbouring date.
    w->Edit2->setText(QStringLiteral("31-02-2027"));
    w->Button2->click();
    EXPECT_TRUE(ui->dialogs().messages().last().contains(QStringLiteral("31-02-2027")));
    EXPECT_EQ(count("select count(*) from karticka_broj where vaznost='2027-01-31'"), 1);
    // This button lifts the limit to cards in use, so the next transfer reaches both cards.
    w->RadioButton1->click();
    // Day and month may be typed without a leading zero; the text is read as 1 March 2027.
    w->Edit2->setText(QStringLiteral("1-3-2027"));
    w->Button2->click();
    EXPECT_EQ(count("select count(*) from karticka_broj where vaznost='2027-03-01'"), 2);
}

TEST_F(CardsTest, ImportMatchesCardsByNumberAndStopsAtAnEmptyBarcode)
{
    kind(QStringLiteral("ZL"), QStringLiteral("Златна"), QDate(2026, 12, 31));
    kind(QStringLiteral("SR"), QStringLiteral("Сребрена"), QDate(2025, 12, 31), 2);
    card(QStringLiteral("Стар"));   // ZL 1, with an address the import keeps
    db().exec(QStringLiteral("update karticka_broj set adresa='Улица 1'"));
    // The address was written past the query, so its row is read again before the import works on
    // the same card.
    cards.Qkart_broja1.refresh();

    office::Workbook wb;
    office::Sheet& s = wb.sheet(1);
    auto row = [&s](int r, int broj, const char* ime, const char* tel, const QVariant& date, const char* vid,
                    const char* barkod) {
        // Columns 1 to 8 are number, holder, telephone, mail, place, date, kind and barcode. There
        // is none for the address, which is why the import has to leave it as it is.
        s.setValue(r, 1, broj);
        s.setValue(r, 2, QString::fromUtf8(ime));
        s.setValue(r, 3, QString::fromUtf8(tel));
        s.setValue(r, 4, QStringLiteral("x@y.mk"));
        s.setValue(r, 5, QStringLiteral("Битола"));
        s.setValue(r, 6, date);
        s.setValue(r, 7, QString::fromUtf8(vid));
        s.setValue(r, 8, QString::fromUtf8(barkod));
    };
    // Row 1 holds headings; the cards start in row 2.
    s.setValue(1, 1, QStringLiteral("Број"));
    // Row 2 meets the existing ZL 1 and row 3 brings a new card. Row 4 has no barcode and ends the
    // reading, so row 5 must not arrive although it is complete.
    row(2, 1, "Ана Анова", "070", QDate(1990, 5, 1), "ZL", "3001");
    row(3, 7, "Бобан Бобев", "071", QVariant(), "SR", "3007");
    row(4, 8, "Нема баркод", "072", QVariant(), "SR", "");
    row(5, 9, "По празен ред", "073", QVariant(), "SR", "3009");
    const QString path = scratch.path() + QStringLiteral("/Loyalti Card List.xlsx");
    wb.saveAs(path);

    // The second pass imports the same file again: two rows are handled once more, but they match
    // by kind and number, so the table stays at two cards.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const CardImport done = cards.importCards(path);
        EXPECT_EQ(done.rows, 2);
        EXPECT_TRUE(done.missingKind.isEmpty());
        EXPECT_EQ(count("select count(*) from karticka_broj"), 2);
    }
    EXPECT_EQ(db().scalar(QStringLiteral("select concat(kupuvac,'|',adresa,'|',tel,'|',barkod,'|',data_r)"
                                         " from karticka_broj where vid_kart='ZL' and broj_kart=1"))
                  .toString(),
              QStringLiteral("Ана Анова|Улица 1|070|3001|1990-05-01"));
    // A new card takes the row's number and the kind's validity.
    EXPECT_EQ(db().scalar(QStringLiteral("select concat(vaznost,'|',vazecka) from karticka_broj"
                                         " where vid_kart='SR' and broj_kart=7"))
                  .toString(),
              QStringLiteral("2025-12-31|1"));
    // The new card has the sheet's number 7, not the next free one, and it exists once after two
    // passes.
    EXPECT_EQ(count("select count(*) from karticka_broj where kupuvac like 'Бобан%'"), 1);

    // A kind the client lacks stops the import; rows before it stay.
    row(3, 7, "Бобан Бобев", "071", QVariant(), "XX", "3007");
    row(2, 2, "Втора Ана", "070", QVariant(), "ZL", "3002");
    wb.saveAs(path);
    const CardImport stopped = cards.importCards(path);
    // Row 2 now brings a new card, ZL 2, and is stored before row 3 stops at the unknown kind XX.
    // That makes one row handled and three cards in the table.
    EXPECT_EQ(stopped.rows, 1);
    EXPECT_EQ(stopped.missingKind, QStringLiteral("XX"));
    EXPECT_EQ(count("select count(*) from karticka_broj"), 3);
}

TEST_F(CardsTest, ExportReadsBackWithTheKindAndItsCards)
{
    kind(QStringLiteral("ZL"), QStringLiteral("Златна"), QDate(2026, 12, 31));
    // The leading zeros matter: the barcode has to be written as text, since a number cell would
    // give back 31.
    card(QStringLiteral("Ана Анова"), QStringLiteral("0031"));
    const QString path = cards.exportCards({});
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Loyality cartd list 2.xlsx"));
    // The finished file is also handed to the desktop once to be opened.
    EXPECT_EQ(ui->desktop().opened.size(), 1);
    office::SheetReader r = office::SheetReader::open(path);
    EXPECT_EQ(r.text(1, 1), QStringLiteral("Листа на картички за лојалност"));
    EXPECT_EQ(r.text(2, 1), QStringLiteral("Златна"));
    EXPECT_EQ(r.text(4, 2), QStringLiteral("Баркод"));
    EXPECT_EQ(r.value(5, 1).toDouble(), 1.0);
    EXPECT_EQ(r.text(5, 2), QStringLiteral("0031"));
    EXPECT_EQ(r.date(5, 3), QDate(2025, 6, 10));
    EXPECT_EQ(r.text(5, 6), QStringLiteral("Ана Анова"));
    // The empty cell below the first card shows that the list ends there.
    EXPECT_TRUE(r.isEmpty(6, 1));
}

TEST_F(CardsTest, AnalysisCountsPaidLinesOfBillsWithACard)
{
    kind(QStringLiteral("ZL"), QStringLiteral("Златна"), QDate(2026, 12, 31));
    card(QStringLiteral("Ана"));
    card(QStringLiteral("Бобан"));
    // The lines below refer to this article by its citemno, and its name appears in the list of a
    // card's lines.
    db().exec(QStringLiteral("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item)"
                             " values (1,1,'1#1','A1','1#1#A1','Леб')"));
    // bill key, date, kind, card; lines (iznos3, cena3, staracena, kol0)
    auto bill = [this](const char* key, QDate data, const char* vid, int broj,
                       std::initializer_list<std::array<const char*, 4>> lines) {
        // The card is noted on the bill's header, while amounts and prices are on the lines; the
        // key in dokbroj2 joins the two.
        db().exec(data::Sql("insert into dok3 (knig, client, godina, mag, data, pblok, dokbroj2, vid_kart, broj_kart)"
                            " values (1,1,2025,'P1',?,1,?,?,?)",
                            {data, QLatin1String(key), QLatin1String(vid), broj}));
        for (const auto& l : lines)
            db().exec(data::Sql("insert into dok2 (dokbroj2, knig, client, godina, itemno, citemno, iznos3, cena3,"
                                " staracena, kol0) values (?,1,1,2025,'A1','1#1#A1',?,?,?,?)",
                                {QLatin1String(key), QLatin1String(l[0]), QLatin1String(l[1]), QLatin1String(l[2]),
                                 QLatin1String(l[3])}));
    };
    // The second line has an amount of 0 and must not count. Its price difference would otherwise
    // add 10 to the discount.
    bill("b1", QDate(2025, 3, 1), "ZL", 1, {{"180", "90", "100", "2"}, {"0", "50", "60", "1"}});
    bill("b2", QDate(2025, 4, 1), "ZL", 1, {{"45.5", "45.5", "50", "1"}});
    bill("b3", QDate(2025, 4, 2), "ZL", 2, {{"1000", "1000", "1000", "1"}});
    bill("b4", QDate(2025, 4, 3), "", 0, {{"500", "400", "500", "1"}});        // no card
    bill("b5", QDate(2023, 4, 3), "ZL", 1, {{"700", "700", "800", "1"}});      // before the period

    w = std::make_unique<Tf_loyalcart>(shell, cards);
    w->showCards();
    // The form proposes two calendar years, from the start of 2024 to the end of 2025, which
    // leaves bill b5 of 2023 out.
    EXPECT_EQ(w->Edit3->text(), QStringLiteral("01.01.24"));
    EXPECT_EQ(w->Edit4->text(), QStringLiteral("31.12.25"));
    w->Button5->click();
    // Card 1 has 180 + 45.50 = 225.50 in turnover. Its discount is the old price less the price
    // paid, times the quantity: (100 - 90) x 2 + (50 - 45.50) x 1 = 24.50. Card 2 paid the full
    // price, so its discount is 0.
    EXPECT_EQ(test::gridRows(w->DBGrid4),
              (QStringList{QStringLiteral("1||Ана|225,50|24,50||||"), QStringLiteral("2||Бобан|1.000,00|0,00||||")}));
    EXPECT_EQ(cards.realizacija, core::Currency::fromString(QStringLiteral("1225.5")));
    EXPECT_EQ(cards.popust, core::Currency::fromString(QStringLiteral("24.5")));
    // The labels show whole amounts with a point between the thousands. Halves go up here: 1,225.5
    // becomes 1.226 and 24.5 becomes 25, where rounding to even would give 24.
    EXPECT_EQ(w->Label10->text(), QStringLiteral("1.226"));
    EXPECT_EQ(w->Label11->text(), QStringLiteral("25"));
    // The lines of the card the list stands on, paid lines only.
    EXPECT_EQ(cards.Qlc_an2.recordCount(), 2);
    cards.Qlc_an1.locate(QStringLiteral("broj_kart"), 2);
    // The list of lines follows the card chosen in Qlc_an1 without being opened again.
    EXPECT_EQ(cards.Qlc_an2.recordCount(), 1);
    EXPECT_EQ(cards.Qlc_an2.fieldByName("opis_item")->asString(), QStringLiteral("Леб"));
}

TEST_F(CardsTest, SearchBoxShowsTheCandidatesOrSaysThereAreNone)
{
    kind(QStringLiteral("ZL"), QStringLiteral("Златна"), QDate(2026, 12, 31));
    card(QStringLiteral("Петар Петровски"), QStringLiteral("2000001"));
    card(QStringLiteral("Марија Петровска"));
    w = std::make_unique<Tf_loyalcart>(shell, cards);
    w->showCards();
    // A child widget counts as visible when its window is shown, so the checks on DBGrid7 need the
    // form on screen.
    test::showActive(w.get());

    w->Edit1->setText(QStringLiteral("петров"));
    // Setting the text does not move the focus, so the handler for leaving the box is called
    // directly.
    w->Edit1Exit();
    EXPECT_TRUE(w->DBGrid7->isVisible());
    // The word is part of both holders' names, so the form leaves the choice to the user.
    EXPECT_EQ(test::gridRows(w->DBGrid7).size(), 2);
    // A pick puts the cards grid on the card and hides the list.
    cards.Qkart_poime.locate(QStringLiteral("broj_kart"), 2);
    w->DBGrid7CellClick();
    EXPECT_FALSE(w->DBGrid7->isVisible());
    EXPECT_EQ(cards.Qkart_broja1.fieldByName("broj_kart")->asInteger(), 2);

    w->Edit1->setText(QStringLiteral("2000001"));
    w->Edit1Exit();
    // One card has this barcode, so the grid goes straight to it, away from card 2 picked before.
    EXPECT_EQ(cards.Qkart_broja1.fieldByName("broj_kart")->asInteger(), 1);

    w->Edit1->setText(QStringLiteral("никој"));
    w->Edit1Exit();
    // A search without a match gives the message and leaves the grid on card 1, the card that the
    // click below changes.
    EXPECT_EQ(ui->dialogs().messages().last(), kNoChoiceText);

    // The "Акт" column switches a card between in use and free.
    w->DBGrid2CellClick(w->DBGrid2->columnOf(QStringLiteral("vazecka")));
    // Here count() fetches the column's value, not a number of rows: 0 means that card 1 is now
    // free.
    EXPECT_EQ(count("select vazecka from karticka_broj where broj_kart=1"), 0);
}

} // namespace
