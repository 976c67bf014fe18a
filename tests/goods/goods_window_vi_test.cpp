// The material-records window: its tabs by operator, activation, tab
// changes, closing and the help-desk location.

#include "data/editcontext.h"
#include "goods/items/dm1_items.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/f_vi.h"
#include "ledger/openitems/dm1_openitems.h"
#include "goods_fixture.h"
#include "shell/glaven_adapt.h"
#include "support/ui_harness.h"

#include <QApplication>
#include <QKeyEvent>

namespace kovra::goods::testing {
namespace {

// The date is the end of the month before today, held inside the session's year: January gives 31
// January instead of last December, and a session of an earlier year gives its 31 December.
TEST(PostingToDate, OnActivation)
{
    struct Case {
        int year;
        QDate today;
        QDate expected;
    };
    const Case cases[] = {
        {2025, QDate(2025, 1, 15), QDate(2025, 1, 31)},    // January: not December of last year
        {2025, QDate(2025, 3, 15), QDate(2025, 2, 28)},
        {2024, QDate(2024, 3, 1), QDate(2024, 2, 29)},
        {2024, QDate(2025, 6, 10), QDate(2024, 12, 31)},   // an earlier session year
        {2025, QDate(2025, 12, 31), QDate(2025, 11, 30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(postingToDate(c.year, c.today), c.expected) << c.today.toString(Qt::ISODate).toStdString();
}

// Opens the window over two documents: receipt 1 of M1 with one line, A1, from partner 55, and
// issue 1 of M2 without lines, for partner 56. The tests call the window's handlers directly and
// check the widgets, the datasets and the database.
class ViWindowTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        uiScope = std::make_unique<test::UiScope>();
        // Messages are recorded, so a test can compare or count them through messages(). The list
        // grows during a test, so tests with several cases compare with the count taken before.
        uiScope->dialogs().recordMessages();
        scenario.partner(55, QStringLiteral("Добавувач"));
        scenario.partner(56, QStringLiteral("Купувач"));
        for (const char* mag : {"M1", "M2"}) {
            warehouse(QLatin1String(mag));
            for (const char* dok : {"prd", "isk"})
                db().exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (?,?,?,?,?)",
                                    {Knig, Client, QLatin1String(mag), QLatin1String(dok),
                                     magdok(QLatin1String(mag), QLatin1String(dok))}));
        }
        document(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1), {{QStringLiteral("A1"), "2"}});
        document(QStringLiteral("M2"), QStringLiteral("isk"), 1, QDate(2025, 3, 2), {});
        db().exec(data::Sql("update dok1 set firma=55, faktura='F-1' where dok='prd'"));
        db().exec(data::Sql("update dok1 set firma=56 where dok='isk'"));
        activate();
        // The clock is fixed before the window is built; the expected dates of the activation
        // test, 28-02-2025 and 15-03-2025, follow from this day.
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
        w = std::make_unique<Tf_vi>(shell, clients, ledger, goods, matfin);
    }
    void TearDown() override
    {
        // The window goes first, while the queries its grids show still exist. Only then are the
        // queries closed and the UI scope released.
        w.reset();
        for (data::Query* q : {&goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl, &goods.Qizlez2, &goods.Qizlez1,
                               &goods.QList_iz, &goods.Qdok_vl, &goods.Qdok_iz})
            q->close();
        // The handler is static and one test puts in a lambda that holds a local by reference, so
        // it must not outlive that test.
        ui::Form::helpRequest = nullptr;
        uiScope.reset();
        GoodsTest::TearDown();
    }
    // The number is fixed at 1, so this names the two documents made in SetUp; later ones need
    // dokbroj1 with their own number.
    QString key(const char* mag, const char* dok) { return dokbroj1(kcg(), QLatin1String(mag), QLatin1String(dok), 1); }
    QString faktura()
    {
        // Reads the table, not the dataset, and so tells a saved invoice number from an edit that
        // is still pending.
        return db().scalar(data::Sql("select faktura from dok1 where dokbroj1=?", {key("M1", "prd")})).toString();
    }
    // The order of these members matters: matfin is built on openitems and the window on matfin,
    // and they are destroyed in reverse.
    ledger::Dm1OpenItems openitems{test::db()};
    Dm1MatFin matfin{test::db(), shell, openitems};
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<Tf_vi> w;
};

TEST_F(ViWindowTest, TwelveTabsAtFixedIndicesAndTheOperatorsWhoSeeThem)
{
    const QStringList captions{"Влез",     "Излез",  "Малопродажба", "Прегледи", "Контирање", "Останати финансии",
                               "Порачки-понуди ", "Сервис", "Реверси", "Тест Мат-Фин", "Анализа", "Admin"};
    // A wrong count stops the test here, since the loops below index captions and tabs up to 11.
    ASSERT_EQ(w->PG1->count(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(w->PG1->tabText(i), captions[i]) << i;

    struct Case {
        QStringList rights;
        int fl1;
        // The characters follow the order of captions. For example, 111101100111 hides indices 4,
        // 7 and 8, that is posting, service and returnable loans.
        QString visible;   // one mark per tab: 1 shown
        int fl3 = 1;       // the client keeps orders and offers
    };
    // The pairs show single effects: adding f01 to f02 opens index 4, and an fl1 of 0 hides retail
    // at index 2. The last case leaves only index 6, which the check after the loop depends on.
    const Case cases[] = {
        {{"f02"}, 1, "111101100111"},
        {{"f02", "f01"}, 1, "111111100111"},
        {{"f00"}, 0, "110111100111"},
        {{"r10"}, 1, "001000000000"},   // the client switch alone does not show orders
        {{"r10", "f02"}, 1, "111100100000"},
        {{"r10", "r02"}, 1, "011000100000"},
        {{"r02", "r10", "r12", "bezzaliha", "f_mag1"}, 1, "000000100000"},
    };
    for (const Case& c : cases) {
        shell::AdaptContext ctx;
        for (const QString& r : c.rights)
            ctx.rights.set(r, true);
        // Columns other than fl1 and fl3 answer 0, so every other client option counts as switched
        // off.
        ctx.client = [&c](const QString& column) {
            return column == QLatin1String("fl1") ? c.fl1 : column == QLatin1String("fl3") ? c.fl3 : 0;
        };
        shell::applyAdaptation(ctx, {w.get()});
        QString seen;
        for (int i = 0; i < 12; ++i)
            seen += w->PG1->isTabVisible(i) ? u'1' : u'0';
        EXPECT_EQ(seen, c.visible) << c.rights.join(u'+').toStdString();
    }
    // The last case is still applied here. With one visible tab left, the window must have moved
    // to it by itself.
    EXPECT_EQ(w->PG1->currentIndex(), Tf_vi::PageOrders) << "the retail-only operator starts on orders";
}

TEST_F(ViWindowTest, ActivationSetsTheDateBoxesAndTabChangesMakeTheDocumentsPartnerCurrent)
{
    test::showActive(w.get());
    // ME3 takes the end of the month before the clock's 15 March, as postingToDate computes it,
    // while me11 and me12 span the year from its first day up to today.
    EXPECT_EQ(w->ME3->text(), QStringLiteral("28-02-2025"));
    EXPECT_EQ(w->me11->text(), QStringLiteral("01-01-2025"));
    EXPECT_EQ(w->me12->text(), QStringLiteral("15-03-2025"));
    EXPECT_EQ(w->ME7->text(), QStringLiteral("15-03-2025"));
    EXPECT_EQ(w->Edit9->text(), QStringLiteral("1"));

    // The key alone picks the tab: an isk document opens the outgoing page, a prd document the
    // incoming one. Going there and back makes both jumps real tab changes, each of which must
    // bring its document's partner.
    w->lociraj_dokument(key("M2", "isk"));
    EXPECT_EQ(w->PG1->currentIndex(), Tf_vi::PageOutgoing);
    EXPECT_EQ(ledger.currentFirma(), 56);
    w->lociraj_dokument(key("M1", "prd"));
    EXPECT_EQ(w->PG1->currentIndex(), Tf_vi::PageIncoming);
    EXPECT_EQ(ledger.currentFirma(), 55);
    EXPECT_EQ(w->DBText7->text(), QStringLiteral("Добавувач"));

    // The item lookup's mark on the incoming tab.
    EXPECT_EQ(w->postaviItemno(QStringLiteral("NEMA"), 0), 1);
    // An unknown code answers 1 and shows the mark; an empty code answers 2 and takes it away
    // again.
    EXPECT_FALSE(w->Shape4->isHidden());
    EXPECT_EQ(w->postaviItemno(QString(), 0), 2);
    EXPECT_TRUE(w->Shape4->isHidden());

    // The incoming switches are the guard's.
    w->CheckBox3->setChecked(true);
    EXPECT_TRUE(goods.vlezSwitches.mozePromeni);
    w->PG1->setCurrentIndex(Tf_vi::PageAdmin);
    EXPECT_FALSE(w->Edit23->isHidden());
}

TEST_F(ViWindowTest, ClosingSavesTheOpenDocumentExceptOnABackupServer)
{
    test::showActive(w.get());
    w->lociraj_dokument(key("M1", "prd"));
    ASSERT_FALSE(goods.Qvlez1.isEmpty());
    // Ticked before the edit, because this box sets mozePromeni, the switch that lets an incoming
    // document be changed.
    w->CheckBox3->setChecked(true);
    goods.Qvlez1.edit();
    goods.Qvlez1.fieldByName(QStringLiteral("faktura"))->setAsString(QStringLiteral("F-2"));
    // The post leaves the change pending in the dataset; the table still holds F-1 until the
    // window saves on closing.
    goods.Qvlez1.post();

    // As a backup server the close must write nothing, yet the edit is kept: the table says F-1
    // and the dataset still has updates pending.
    shell.liveServer = [] { return false; };
    w->close();
    EXPECT_EQ(faktura(), QStringLiteral("F-1"));
    EXPECT_TRUE(goods.Qvlez1.updatesPending());

    shell.liveServer = [] { return true; };
    // The window is shown again so that it can be closed a second time. The same pending edit, not
    // a new one, is what reaches the table as F-2.
    test::showActive(w.get());
    w->close();
    EXPECT_EQ(faktura(), QStringLiteral("F-2"));
}

TEST_F(ViWindowTest, ShiftF1TellsTheTabAndItsDocument)
{
    QString location;
    // Replaces the real help request, so that the test gets the location text. TearDown removes
    // the handler because it refers to a local.
    ui::Form::helpRequest = [&location](ui::Form& f) { location = f.helpLocation(); };
    test::showActive(w.get());
    w->lociraj_dokument(key("M1", "prd"));
    w->m_helpdesk();
    // The text goes from the tab to the warehouse and kind, then the number, date and invoice, and
    // last the current line's item. A tab without a document gives its caption line alone, as the
    // analysis tab shows below.
    EXPECT_EQ(location, QStringLiteral("Materijalno: Влез\nM1 Приемница\n1 01-03-2025 F-1\nA1 "));

    w->PG1->setCurrentIndex(Tf_vi::PageAnalysis);
    w->m_helpdesk();
    EXPECT_EQ(location, QStringLiteral("Materijalno: Анализа\n"));
}

TEST_F(ViWindowTest, QuickPartnerSearchListsHitsOrSaysThereAreNone)
{
    test::showActive(w.get());
    // The click on the partner's name opens the search box; leaving the box runs the search.
    w->DBText7Click();
    EXPECT_FALSE(w->Edit23->isHidden());
    w->Edit23->setText(QStringLiteral("нема такво"));
    w->Edit23Exit();
    // The box closes even when the search finds nobody; the message is then the only answer.
    EXPECT_TRUE(w->Edit23->isHidden());
    EXPECT_EQ(uiScope->dialogs().messages(), QStringList{QStringLiteral("Не постои избор")});

    w->DBText7Click();
    w->Edit23->setText(QStringLiteral("Куп"));
    w->Edit23Exit();
    // kadebaraj notes where the search was started. The hits wait in DBGrid7 until a row is
    // clicked, and that click makes partner 56 current and hides the grid.
    EXPECT_EQ(goods.kadebaraj, 61);
    EXPECT_FALSE(w->DBGrid7->isHidden());
    EXPECT_EQ(w->DBGrid7->height(), 583);
    w->DBGrid7CellClick();
    EXPECT_TRUE(w->DBGrid7->isHidden());
    EXPECT_EQ(ledger.currentFirma(), 56);
}

TEST_F(ViWindowTest, ItemHitsGoWhereTheSearchCameFrom)
{
    // The search words are stored in zbirno in capital Latin letters, parted by #. The Cyrillic
    // болт typed below must match BOLT in both items.
    for (const char* code : {"B1", "B2"})
        db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, zbirno)"
                            " values (1,1,'1#1',?,?,'Болт',?)",
                            {QLatin1String(code), QStringLiteral("1#1#") + QLatin1String(code),
                             QStringLiteral("BOLT#") + QLatin1String(code) + QStringLiteral("##")}));
    Dm1Items items{db(), shell, clients, ledger, goods};
    w->attachItems(items);
    QString routed;
    // A route for the test's own number. With kadebaraj at 99 the picked item must arrive here and
    // in no other place of the window.
    goods.pickRoutes.item[99] = [&] { routed = goods.Qparts.fieldByName(QStringLiteral("itemno"))->asString(); };
    goods.kadebaraj = 99;
    // Both B1 and B2 match the word, so the search answers that there are several and leaves the
    // choice to the list.
    ASSERT_EQ(items.barajPart(QStringLiteral("M1"), QStringLiteral("болт"), 1, {}), SeveralByWords);
    w->showItemList();
    EXPECT_EQ(w->DBGrid8->model()->rowCount(), 2);
    // The click takes the row the query stands on, so the query is moved to the second hit; a
    // handler that took the first would deliver B1.
    items.Qnajpart.locate(QStringLiteral("itemno"), QStringLiteral("B2"));
    w->DBGrid8CellClick();
    EXPECT_FALSE(w->DBGrid8->isVisible());
    EXPECT_EQ(routed, QStringLiteral("B2"));
    // Picking an item also raises its searchrate, here to 1.
    EXPECT_EQ(count("select searchrate from parts where itemno='B2'"), 1);
    // Closed while items, the owner of the query, and the window that shows it both still exist.
    items.Qnajpart.close();
    goods.Qparts.close();
}

TEST_F(ViWindowTest, NewDocumentSwitchesAndButton)
{
    // The workstation's own warehouse and kind decide what the new-document button makes. The
    // settings are activated again because they were changed after SetUp.
    db().exec(data::Sql("update comp set mag_vl='M1', dok_vl='prd' where comp_id='ws1'"));
    activate();
    EXPECT_FALSE(w->Button1->isEnabled());
    // Making new documents includes changing them, so ticking CheckBox2 ticks CheckBox3 too. At
    // the end of the test the reverse holds: clearing CheckBox3 clears CheckBox2 and disables the
    // button.
    w->CheckBox2->setChecked(true);
    EXPECT_TRUE(w->CheckBox3->isChecked());
    EXPECT_TRUE(w->Button1->isEnabled());
    w->Button1Click();
    // Receipt 1 exists already, so the next number is 2.
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("2"));
    EXPECT_EQ(count("select count(*) from dok1 where dok='prd'"), 2);
    // a number typed by hand that exists opens that document
    w->Edit1->setText(QStringLiteral("1"));
    w->Edit1Exit();
    EXPECT_EQ(goods.QList_vl.fieldByName(QStringLiteral("broj"))->asInteger(), 1);
    // The count is still 2: the number typed by hand moved the list to the existing document and
    // made no third one.
    EXPECT_EQ(count("select count(*) from dok1 where dok='prd'"), 2);
    w->CheckBox3->setChecked(false);
    EXPECT_FALSE(w->CheckBox2->isChecked());
    EXPECT_FALSE(w->Button1->isEnabled());
}


// Adds what the incoming page needs: an operator with the right f02, the supplier's full key on
// the receipt, the receipt opened and its changes allowed.
class ViIncomingPageTest : public ViWindowTest {
protected:
    void SetUp() override
    {
        ViWindowTest::SetUp();
        scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        // The workstation is given its user before openQcomp reads it again. Showing the window
        // and opening the document must follow, as they work with the session opened here.
        db().exec(data::Sql("update comp set user_id='u1' where comp_id='ws1'"));
        db().exec(data::Sql("update dok1 set cfirma=? where firma=55", {session().cfirma(55)}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        test::showActive(w.get());
        w->lociraj_dokument(key("M1", "prd"));
        w->CheckBox3->setChecked(true);
    }
    // Four decimals, so that a computed price such as 76.2712 is compared with its rounding.
    QString line(const char* name) { return goods.Qvlez2.fieldByName(QLatin1String(name))->asCurrency().toString(4); }
};

TEST_F(ViIncomingPageTest, LinesGridHasItsColumnsAtTheirIndices)
{
    // The positions are fixed because other code goes by number: the tests below move to column 0
    // to search and draw column 16 for the VAT rate, and a column put in between would shift them.
    ASSERT_EQ(w->DBGrid6->columnCountDefined(), 32);
    const std::pair<int, const char*> fields[] = {{0, "baraj"},   {1, "itemno"},  {3, "opis"},     {9, "kol0"},
                                                  {13, "cena01"}, {16, "ddvp"},   {18, "iznos02"}, {20, "cena3"},
                                                  {23, "iznos3"}, {29, "rok_traenje"}, {31, "prazlika"}};
    for (auto [index, field] : fields)
        EXPECT_EQ(w->DBGrid6->column(index).field, QLatin1String(field)) << index;
    // The kind view of the document: the colour columns never, the description with imaopis.
    for (int hidden : {3, 6, 7, 8, 23})
        EXPECT_FALSE(w->DBGrid6->column(hidden).visible) << hidden;
    EXPECT_TRUE(w->DBGrid6->column(9).visible);
    goods.Qvlez1.edit();
    // The description column must appear as soon as the field changes, before any post. It takes
    // its width from its neighbour, column 2, and the edit is then cancelled to leave the document
    // as it was.
    goods.Qvlez1.fieldByName(QStringLiteral("imaopis"))->setAsInteger(1);
    EXPECT_TRUE(w->DBGrid6->column(3).visible);
    EXPECT_EQ(w->DBGrid6->column(3).width, w->DBGrid6->column(2).width);
    goods.Qvlez1.cancel();

    // Moving the list brings the next document's lines into the grid.
    document(QStringLiteral("M1"), QStringLiteral("prd"), 2, QDate(2025, 3, 5),
             {{QStringLiteral("C1"), "1"}, {QStringLiteral("C2"), "4"}});
    // Document 2 was written straight to the tables, so the list has to be refreshed before locate
    // can find it.
    goods.QList_vl.refresh();
    ASSERT_TRUE(goods.QList_vl.locate(QStringLiteral("broj"), 2));
    ASSERT_TRUE(goods.Qvlez2.isActive());
    EXPECT_EQ(w->DBGrid6->model()->rowCount(), 2);

    // Entering a column selects its field for the line's price rules.
    w->DBGrid6->setCurrentIndex(w->DBGrid6->model()->index(0, 13));
    EXPECT_EQ(data::selectedField(goods.Qvlez2), QStringLiteral("cena01"));
    w->DBGrid6->setCurrentIndex(w->DBGrid6->model()->index(0, 9));
    EXPECT_EQ(data::selectedField(goods.Qvlez2), QStringLiteral("kol0"));
}

TEST_F(ViIncomingPageTest, DiscountAndVatSwitchPriceTheLinesOneSecondLater)
{
    // Written past the window, so the price rules have not run: cena0 is 100 and cena02 is still 0
    // until the timer prices the line.
    db().exec(data::Sql("update dok2 set cena0=100, kol0=2, ddvp=18 where dokbroj1=?", {key("M1", "prd")}));
    goods.Qvlez2.refresh();
    goods.Qvlez1.edit();
    goods.Qvlez1.fieldByName(QStringLiteral("grabat"))->setAsCurrency(core::Currency::fromUnits(10));
    // Posting the header starts the timer instead of pricing at once. The discount uses Timer9 and
    // the fl2 switch Timer8, so each is checked separately.
    goods.Qvlez1.post();
    // One shot after a second; nothing changed before it fires.
    ASSERT_TRUE(w->Timer9->isActive());
    EXPECT_TRUE(w->Timer9->isSingleShot());
    EXPECT_EQ(w->Timer9->interval(), 1000);
    EXPECT_FALSE(w->Timer8->isActive());
    EXPECT_EQ(line("cena02"), QStringLiteral("0.0000"));
    // Restarted with 0 so that the next processEvents fires it without a second's wait. The
    // interval was checked before this, as the restart changes it.
    w->Timer9->start(0);
    QApplication::processEvents();
    EXPECT_FALSE(w->Timer9->isActive());
    // With 10 % off, 100 becomes 90, and without the 18 % VAT that is 90 / 1.18 = 76.2712.
    EXPECT_EQ(line("cena02"), QStringLiteral("90.0000"));
    EXPECT_EQ(line("cena01"), QStringLiteral("76.2712"));

    goods.Qvlez1.edit();
    goods.Qvlez1.fieldByName(QStringLiteral("fl2"))->setAsInteger(1);
    goods.Qvlez1.post();
    ASSERT_TRUE(w->Timer8->isActive());
    EXPECT_EQ(w->Timer8->interval(), 1000);
    w->Timer8->start(0);
    // The second pricing starts from the cena01 left by the first: 76.2712 × 0.9 = 68.6441.
    QApplication::processEvents();
    // cena01 × (1 − 10 %) without VAT
    EXPECT_EQ(line("cena02"), QStringLiteral("68.6441"));
}

TEST_F(ViIncomingPageTest, SupplierPurchasesThisYearAndLastYear)
{
    w->postavi_firma(55);   // the document's supplier
    // Image19 lists last year's purchases. There are none yet, so the grid stays hidden and the
    // status bar says so.
    w->Image19Click();
    EXPECT_TRUE(w->DBGrid73->isHidden());
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Нема ништо !"));

    document(QStringLiteral("M1"), QStringLiteral("prd"), 7, QDate(2024, 5, 1), {{QStringLiteral("B1"), "3"}}, {},
             QStringLiteral("1#1#2024"));
    // The list goes by the partner's full key, so the 2024 receipt gets the one of partner 55.
    // Receipt 8 below is not given it and must stay out.
    db().exec(data::Sql("update dok1 set cfirma=? where broj=7", {session().cfirma(55)}));
    // Another partner's receipt is not listed.
    document(QStringLiteral("M1"), QStringLiteral("prd"), 8, QDate(2024, 6, 1), {{QStringLiteral("B2"), "1"}}, {},
             QStringLiteral("1#1#2024"));
    w->Image19Click();
    ASSERT_FALSE(w->DBGrid73->isHidden());
    EXPECT_EQ(w->DBGrid73->geometry(), QRect(320, 3, 917, 310));
    ASSERT_EQ(goods.Qmat_vi.recordCount(), 1);
    EXPECT_EQ(goods.Qmat_vi.fieldByName(QStringLiteral("itemno"))->asString(), QStringLiteral("B1"));

    // Image13 does the same for the session's year and finds the receipt from SetUp, with item A1.
    w->Image13Click();
    ASSERT_EQ(goods.Qmat_vi.recordCount(), 1);
    EXPECT_EQ(goods.Qmat_vi.fieldByName(QStringLiteral("itemno"))->asString(), QStringLiteral("A1"));
    // Moves away to the outgoing tab first, so that the click on the grid has to bring back both
    // the incoming tab and the document.
    w->lociraj_dokument(key("M2", "isk"));
    w->DBGrid73CellClick();
    EXPECT_EQ(w->PG1->currentIndex(), Tf_vi::PageIncoming);
    EXPECT_EQ(goods.Qvlez1.fieldByName(QStringLiteral("dokbroj1"))->asString(), key("M1", "prd"));
}

TEST_F(ViIncomingPageTest, PartnerAndDocumentSearchBoxes)
{
    // The receipt is left without a partner, so the 56 read from the table afterwards can come
    // only from the search.
    db().exec(data::Sql("update dok1 set firma=0, cfirma='' where dok='prd'"));
    goods.Qvlez1.refresh();
    w->Edit2->setText(QStringLiteral("Куп"));
    // One partner matches, so it is written to the document straight away, without a list, and the
    // box is emptied.
    w->Edit2Exit();
    EXPECT_TRUE(w->Edit2->text().isEmpty());
    EXPECT_EQ(db().scalar(data::Sql("select firma from dok1 where dok='prd'")).toInt(), 56);

    w->Edit2->setText(QStringLiteral("нема такво"));
    w->Edit2Exit();
    EXPECT_EQ(uiScope->dialogs().messages(), QStringList{QStringLiteral("Не постои избор")});

    w->Edit16->setText(QStringLiteral("F-1"));
    w->Edit16Exit();
    EXPECT_TRUE(w->Edit16->text().isEmpty());
    ASSERT_FALSE(w->DBGrid4->isHidden());
    // A document hit, unlike the partner above, is listed even when it is the only one; the click
    // on it opens the document.
    EXPECT_EQ(goods.Qnajdok.recordCount(), 1);
    w->DBGrid4CellClick();
    EXPECT_TRUE(w->DBGrid4->isHidden());
    EXPECT_EQ(goods.QList_vl.fieldByName(QStringLiteral("broj"))->asInteger(), 1);

    // A pattern sign is text, not a wildcard.
    w->Edit16->setText(QStringLiteral("F%"));
    w->Edit16Exit();
    // Taken as a wildcard, F% would find F-1 and add no message. The second message shows that it
    // found none.
    EXPECT_EQ(uiScope->dialogs().messages().size(), 2);
}

TEST_F(ViIncomingPageTest, PartnerAccountK5)
{
    // Two accounts begin with 22 and also share the word for suppliers, so both kinds of search
    // give several hits there; плати occurs in one name only.
    scenario.chart(session().grupak, {{"2200", QStringLiteral("Добавувачи во земјата")},
                                      {"2201", QStringLiteral("Добавувачи во странство")},
                                      {"2400", QStringLiteral("Обврски за плати")}});
    auto konto5 = [&] {
        return db().scalar(data::Sql("select konto5 from dok1 where dokbroj1=?", {key("M1", "prd")})).toString();
    };
    struct Case {
        const char* typed;
        const char* stored;   // konto5 afterwards, when written
        bool listed;
        bool message;
    };
    const Case cases[] = {
        {"2400", "2400", false, false},   // an account of the chart is kept
        {"плати", "2400", false, false},  // the search's one hit is written
        {"22", nullptr, true, false},     // a short text lists the accounts it begins
        {"добавувачи", nullptr, true, false},
        {"9999", nullptr, false, true},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty account, a hidden list and a fresh message count, so that
        // a result of the case before cannot pass for its own.
        db().exec(data::Sql("update dok1 set konto5='' where dokbroj1=?", {key("M1", "prd")}));
        goods.Qvlez1.refresh();
        const qsizetype messages = uiScope->dialogs().messages().size();
        w->DBGrid114->hide();
        w->DBEdit67->setText(QString::fromUtf8(c.typed));
        w->DBEdit67Exit();
        EXPECT_EQ(w->DBGrid114->isHidden(), !c.listed) << c.typed;
        EXPECT_EQ(uiScope->dialogs().messages().size() > messages, c.message) << c.typed;
        // The cases with a null stored value check only the list and the message, not the account
        // itself.
        if (c.stored) {
            EXPECT_EQ(konto5(), QLatin1String(c.stored)) << c.typed;
        }
    }
}

TEST_F(ViIncomingPageTest, VoucherFromTheKindsSubgroup)
{
    // Subgroups 10 and 25 exist, in groups 1 and 2. The 35 used in a case below is deliberately
    // not defined.
    scenario.voucherSubgroup(1, QStringLiteral("10")).voucherSubgroup(2, QStringLiteral("25"));
    // Writes a voucher with the keys the numbering looks it up by: for 25 and 0007 the number is
    // 25-0007, and the year comes from the third part of kcgOf.
    auto voucher = [&](const char* podgrupa, const char* nnalog, const QString& kcgOf) {
        const QString sub = QLatin1String(podgrupa);
        const QString nalog = sub + u'-' + QLatin1String(nnalog);
        db().exec(data::Sql("insert into gkniga2 (knig, client, godina, podgrupa_kn, nnalog, nalog, kcg, kcgp, kcgpn)"
                            " values (1,1,?,?,?,?,?,?,?)",
                            {kcgOf.section(u'#', 2).toInt(), sub, QLatin1String(nnalog), nalog, kcgOf,
                             kcgOf + u'#' + sub, kcgOf + u'#' + sub + u'#' + nalog}));
    };
    voucher("10", "0009", QStringLiteral("1#1#2024"));   // last year's: not this year's subgroup
    voucher("25", "0003", kcg());
    voucher("25", "0007", kcg());
    auto nalog = [&] {
        return db().scalar(data::Sql("select nalog from dok1 where dokbroj1=?", {key("M1", "prd")})).toString();
    };
    struct Case {
        const char* grnal;
        const char* before;   // the header's voucher (a posted document when set)
        bool next;
        // An empty text means that no voucher is written and the header keeps what it had in
        // before.
        const char* after;
        bool message = false;
    };
    // Subgroup 25 holds 0003 and 0007 this year, so its last is 25-0007 and its next 25-0008.
    // Subgroup 10 has a voucher only in 2024, so this year's numbering starts at 10-0001.
    const Case cases[] = {
        {"", "", true, "", true},
        {"10", "", true, "10-0001"},           // a subgroup without vouchers in the year
        {"10", "", false, ""},                 // ... has no last one: nothing written
        {"25", "", false, "25-0007"},
        {"25", "", true, "25-0008"},
        {"25", "10-0001", true, "25-0008"},    // a posted document takes it too
        {"35", "", true, ""},                  // no such subgroup in group 3
        {"X1", "", true, ""},
    };
    for (const Case& c : cases) {
        const QString what = QLatin1String(c.grnal) + (c.next ? QStringLiteral(" следен") : QStringLiteral(" последен"));
        db().exec(data::Sql("update mag_dok set grnal=? where mag='M1' and dok='prd'", {QLatin1String(c.grnal)}));
        db().exec(data::Sql("update dok1 set nalog=? where dokbroj1=?", {QLatin1String(c.before), key("M1", "prd")}));
        // The kind's subgroup was changed in the table, so the kinds are read again before the
        // document is opened; otherwise the case would run with the previous subgroup.
        goods.Qdok_vl.refresh();
        w->lociraj_dokument(key("M1", "prd"));
        goods.Qvlez1.refresh();
        const qsizetype messages = uiScope->dialogs().messages().size();
        // Label85 asks for the next voucher number, Label84 for the last one used.
        c.next ? w->Label85Click() : w->Label84Click();
        EXPECT_EQ(nalog(), QString::fromLatin1(*c.after ? c.after : c.before)) << qPrintable(what);
        EXPECT_EQ(uiScope->dialogs().messages().size() > messages, c.message) << qPrintable(what);
        if (c.message) {
            EXPECT_EQ(uiScope->dialogs().messages().last(), QStringLiteral("Не постои дефинирана група на налози"));
        }
        if (*c.after) {
            EXPECT_EQ(shell.Qcomp.fieldByName(QStringLiteral("podgrupa_kn"))->asString(), QLatin1String(c.grnal));
            // The group is the first digit of the subgroup: 25 belongs to group 2.
            EXPECT_EQ(shell.Qcomp.fieldByName(QStringLiteral("grupa_kn"))->asInteger(), QString(QLatin1Char(c.grnal[0])).toInt());
        }
        // Written, the voucher box has the focus (and past the edit guard).
        if (*c.after) {
            EXPECT_EQ(QApplication::focusWidget(), w->DBEdit6) << qPrintable(what);
            EXPECT_TRUE(goods.doz1) << qPrintable(what);
            // Moves the focus off the voucher box, so that the next case proves a new move to it
            // and not the one left from here.
            w->DBEdit1->setFocus();
        }
    }
}

TEST_F(ViIncomingPageTest, TenderListOfThePartnerGivesTheOrderNumber)
{
    // The list takes tenders of the document's partner from both years, provided they are open and
    // have an order number. Of the five rows only T-1 and T-2 qualify.
    struct Tender {
        const char* kcgOf;
        int firma;
        const char* orderno;
        int fl6;
    };
    const Tender tenders[] = {
        {"1#1#2025", 55, "T-2", 0}, {"1#1#2024", 55, "T-1", 0},
        {"1#1#2025", 56, "T-9", 0},   // another partner's
        {"1#1#2025", 55, "T-3", 1},   // closed
        {"1#1#2025", 55, "", 0},
    };
    // The number also serves as the day in February, so it runs from 10 to 14 and keeps both the
    // keys and the dates distinct.
    int broj = 10;
    for (const Tender& t : tenders) {
        const QString kcgOf = QLatin1String(t.kcgOf);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, firma, orderno, fl6)"
                            " values (1,1,?,?,'M1','tend',?,?,?,?,?,?)",
                            {kcgOf.section(u'#', 2).toInt(), kcgOf, broj,
                             dokbroj1(kcgOf, QStringLiteral("M1"), QStringLiteral("tend"), broj),
                             QDate(kcgOf.section(u'#', 2).toInt(), 2, broj), t.firma, QLatin1String(t.orderno), t.fl6}));
        ++broj;
    }
    w->Label13Click();
    ASSERT_TRUE(w->DBGrid138->isVisible());
    EXPECT_EQ(w->DBGrid138->height(), 152);
    ASSERT_EQ(goods.Qdok_t2.recordCount(), 2);
    EXPECT_EQ(goods.Qdok_t2.fieldByName(QStringLiteral("orderno"))->asString(), QStringLiteral("T-1"));
    // T-1 of 2024 comes first, so the test goes to the last row; a click that ignored the position
    // would write T-1.
    goods.Qdok_t2.last();
    w->DBGrid138CellClick();
    EXPECT_EQ(db().scalar(data::Sql("select orderno from dok1 where dokbroj1=?", {key("M1", "prd")})).toString(),
              QStringLiteral("T-2"));
    EXPECT_EQ(w->PageControl2->currentIndex(), 12);
    w->Label13Click();
    // The label works both ways: the first click opened the list and this one leaves it closed.
    EXPECT_FALSE(w->DBGrid138->isVisible());
}

// Adds the item data the search column works on. B1 has a barcode and serial numbers, B2 has sizes
// and a colour barcode, and the two share the OEM number OE2 and the word BOLT, so each way of
// searching has something to find.
class ViLinesTest : public ViIncomingPageTest {
protected:
    void SetUp() override
    {
        ViIncomingPageTest::SetUp();
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18)"));
        // Closed so that the VAT rates are read again with the two rows just added.
        shell.Qddvt.close();
        // Every item made here has tariff 1, which is 18 %. The values in more are the barcode,
        // the size range and the serial-number mark, in that order.
        auto part = [&](const char* code, const char* name, const char* zbirno, const QVariantList& more) {
            db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, zbirno, ddvt,"
                                " barkod, vidsize, imasb) values (1,1,'1#1',?,?,?,?,1,?,?,?)",
                                QVariantList{QLatin1String(code), QStringLiteral("1#1#") + QLatin1String(code),
                                             QString::fromUtf8(name), QLatin1String(zbirno)}
                                    + more));
        };
        part("A1", "Артикал", "ARTIKAL#A1##", {QString(), QString(), 0});
        part("B1", "Болт", "BOLT#B1##", {QStringLiteral("5310001"), QString(), 1});
        part("B2", "Болт долг", "BOLT#DOLG#B2##", {QString(), QStringLiteral("S1"), 0});
        db().exec(QStringLiteral("insert into sizes1 (vidsize, descr) values ('S1','Облека')"));
        db().exec(QStringLiteral("insert into sizes2 (vidsize, isize, red) values ('S1','L',4)"));
        db().exec(QStringLiteral("insert into barcod_cs (citemno, icolor, isize, kn_pgr, barcod)"
                                 " values ('1#1#B2','01','L','1#1','777004')"));
        for (const char* code : {"B1", "B2"})
            db().exec(data::Sql("insert into oem (knig, kn_pgr, itemno, citemno, oem, coem)"
                                " values (1,'1#1',?,?,'OE2','1#1#OE2')",
                                {QLatin1String(code), QStringLiteral("1#1#") + QLatin1String(code)}));
        // The extra warehouse of the operator gives the word list its column M2. The operators are
        // opened again because the row has changed.
        db().exec(QStringLiteral("update users set magplus='M2' where user_id='u1'"));
        shell.reopenOperators(true, QString());
        w->attachItems(items);
    }
    // The queries are closed before the base class takes the window down. items is a member, so it
    // still exists when the window goes.
    void TearDown() override
    {
        for (data::Query* q : {&items.Qnajpart, &items.Qoemdrugi, &items.Qnajbarkod, &items.Qnajbarcod_cs,
                               &goods.Qvlez_cs, &goods.Qparts})
            q->close();
        ViIncomingPageTest::TearDown();
    }
    // The operator moves to column `col` of the current line.
    void moveTo(int col)
    {
        // Stays on the current line and changes only the column. This is what triggers the handler
        // for leaving the old column, and so the search.
        w->DBGrid6->setCurrentIndex(w->DBGrid6->model()->index(goods.Qvlez2.currentRow(), col));
    }
    QString lineText(const char* field) { return goods.Qvlez2.fieldByName(QLatin1String(field))->asString(); }
    // The base class is set up before the items are attached, since the window they attach to is
    // created there.
    Dm1Items items{db(), shell, clients, ledger, goods};
};

TEST_F(ViLinesTest, SearchColumnWritesTheFoundItemOrListsTheHits)
{
    struct Case {
        const char* typed;
        int colorsize;
        const char* itemno;   // the line's item afterwards
        const char* message;  // shown, or none
        bool wordList;        // DBGrid8 shown
        int subTab;           // PageControl2 afterwards, -1: as it was
        bool oemList = false; // DBGrid44 shown with the search's candidates
    };
    const Case cases[] = {
        {"B2", 0, "B2", nullptr, false, -1},                // exact code
        {"5310001", 0, "B1", nullptr, false, -1},           // item barcode
        {"болт", 0, "A1", nullptr, true, -1},               // two items by the word: their list
        {"OE2", 0, "A1", nullptr, false, -1, true},         // two items of one OEM number: the line waits
        {"жжж", 0, "A1", "Нема избор", false, -1},
        {"777004", 0, "B2", nullptr, false, -1},            // colour/size barcode, no colour records
        {"777004", 1, "B2", nullptr, false, 9},             // with them: "Бои и велич."
    };
    for (const Case& c : cases) {
        // The first flag turns on colour records, the second serial numbers. applyIncomingLines
        // then brings the lines in step with the changed flags.
        clientFlags(c.colorsize, 0);
        goods.applyIncomingLines();
        // The line goes back to A1 for each case, so an expected A1 afterwards means that the
        // search left the line alone.
        db().exec(data::Sql("update dok2 set itemno='A1', baraj='' where dokbroj1=?", {key("M1", "prd")}));
        goods.Qvlez2.refresh();
        w->DBGrid8->hide();
        w->DBGrid44->hide();
        w->PageControl2->setCurrentIndex(0);
        goods.kadebaraj = 0;
        const qsizetype messages = uiScope->dialogs().messages().size();
        // The cursor must stand in the search column before the text is typed; only then does the
        // move to column 9 count as leaving it.
        moveTo(0);
        goods.Qvlez2.edit();
        goods.Qvlez2.fieldByName(QStringLiteral("baraj"))->setAsString(QString::fromUtf8(c.typed));
        goods.Qvlez2.post();
        moveTo(9);
        // Set on every search, also on one that finds nothing or only lists hits.
        EXPECT_TRUE(w->nesreduvaj) << c.typed;
        EXPECT_EQ(lineText("itemno"), QLatin1String(c.itemno)) << c.typed;
        if (c.message) {
            ASSERT_EQ(uiScope->dialogs().messages().size(), messages + 1) << c.typed;
            EXPECT_EQ(uiScope->dialogs().messages().last(), QString::fromUtf8(c.message)) << c.typed;
        } else {
            EXPECT_EQ(uiScope->dialogs().messages().size(), messages) << c.typed;
        }
        EXPECT_EQ(w->DBGrid8->isVisible(), c.wordList) << c.typed;
        EXPECT_EQ(w->DBGrid44->isVisible(), c.oemList) << c.typed;
        if (c.oemList) {
            // The OEM grid must show the candidates of this search, the two items B1 and B2 that
            // share OE2.
            EXPECT_EQ(w->DBGrid44->dataSource(), &items.DQoemdrugi) << c.typed;
            EXPECT_EQ(items.Qoemdrugi.rowCount(), 2) << c.typed;
        }
        if (c.wordList) {
            // Records that the list was opened from the line, so that the pick goes back there.
            EXPECT_EQ(goods.kadebaraj, 1) << c.typed;
            EXPECT_EQ(w->DBGrid8->column(6).title, QStringLiteral("M2")) << c.typed;
        }
        // Only a colour barcode at a client with colour records switches the page below the lines;
        // the same barcode without them just writes B2.
        EXPECT_EQ(w->PageControl2->currentIndex(), c.subTab < 0 ? 0 : c.subTab) << c.typed;
    }
    // The scanned colour: said in the status bar, its row added to the line once.
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Боја:01  Величина:L"));
    ASSERT_TRUE(goods.Qvlez_cs.isActive());
    EXPECT_TRUE(goods.Qvlez_cs.locate(QStringLiteral("icolor"), QStringLiteral("01")));

    // Leaving another column empties the search text; the next column exit
    // clears the search mark.
    goods.Qvlez2.edit();
    goods.Qvlez2.fieldByName(QStringLiteral("baraj"))->setAsString(QStringLiteral("B1"));
    goods.Qvlez2.post();
    // Column 9 is left here, not the search column, so B1 is not looked up: the text is dropped
    // and the item stays B2.
    moveTo(11);
    EXPECT_FALSE(w->nesreduvaj);
    EXPECT_EQ(lineText("baraj"), QString());
    EXPECT_EQ(lineText("itemno"), QStringLiteral("B2"));
}

TEST_F(ViLinesTest, EnterInTheSearchColumnGoesToTheItemAndTheLineCarriesItsDiscount)
{
    // Written past the price rules; the discount must show up in goods.prenrabat once the item is
    // entered.
    db().exec(data::Sql("update dok2 set rabatp=7.5 where dokbroj1=?", {key("M1", "prd")}));
    goods.Qvlez2.refresh();
    moveTo(0);
    goods.Qvlez2.edit();
    goods.Qvlez2.fieldByName(QStringLiteral("baraj"))->setAsString(QStringLiteral("B2"));
    goods.Qvlez2.post();
    // Enter leaves the search column as a column move does: the item is entered.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // True means the window has handled the key itself, so the grid does not also act on it. The
    // cursor goes to column 1, the item code.
    EXPECT_TRUE(w->DBGrid6KeyDown(&enter));
    EXPECT_EQ(w->DBGrid6->selectedColumn(), 1);
    EXPECT_EQ(lineText("itemno"), QStringLiteral("B2"));
    EXPECT_EQ(goods.prenrabat, core::Currency::fromString(QStringLiteral("7.5")));
    QKeyEvent elsewhere(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_FALSE(w->DBGrid6KeyDown(&elsewhere));   // in the item column Enter is the grid's

    // A serial item's column exit shows "Сериски бр." when the client keeps them.
    clientFlags(0, 1);
    goods.Qvlez2.edit();
    goods.Qvlez2.fieldByName(QStringLiteral("itemno"))->setAsString(QStringLiteral("B1"));
    goods.Qvlez2.post();
    // Goes into the item column and out again, because the serial-number page opens on leaving it.
    // B1 is used as the one item marked as having serial numbers.
    moveTo(1);
    moveTo(9);
    EXPECT_EQ(w->PageControl2->currentIndex(), 5);
}

TEST_F(ViLinesTest, DrawingMarksLinesOffTheirRulesAndAVatOffTheTariff)
{
    // Two of 100 without VAT; the item's tariff says 18 %.
    struct Case {
        const char* ddvp;
        const char* cena02;
        const char* iznos02;
        bool lineYellow;
        bool vatMarked;
    };
    // The total should be 2 × cena02: 236 with 18 % VAT and 200 with none. A total of 202 is still
    // accepted, while 203 colours the line. A rate of 0 against the tariff's 18 marks the VAT cell
    // in each of the last three cases.
    const Case cases[] = {
        {"18", "118", "236", false, false},
        {"0", "100", "200", false, true},
        {"0", "100", "202", false, true},   // 2 + 2 off: within the line's tolerance
        {"0", "100", "203", true, true},    // 3 + 3 off
    };
    for (const Case& c : cases) {
        db().exec(data::Sql("update dok2 set itemno='B1', citemno='1#1#B1', kol0=2, cena01=100, iznos01=200,"
                            " cena02=?, iznos02=?, ddvp=? where dokbroj1=?",
                            {QLatin1String(c.cena02), QLatin1String(c.iznos02), QLatin1String(c.ddvp),
                             key("M1", "prd")}));
        goods.Qvlez2.refresh();
        ui::CellStyle line, vat;
        w->DBGrid6DrawCell(0, 9, line);
        // Column 16 holds the VAT rate; column 9, the quantity, stands for the other cells of the
        // line.
        w->DBGrid6DrawCell(0, 16, vat);
        EXPECT_EQ(line.background == QColor(Qt::yellow), c.lineYellow) << c.iznos02;
        // The VAT cell turns yellow for either reason, its own mark or the line's, but its red
        // text appears only when the rate differs from the tariff.
        EXPECT_EQ(vat.background == QColor(Qt::yellow), c.vatMarked || c.lineYellow) << c.iznos02;
        EXPECT_EQ(vat.foreground == QColor(Qt::red), c.vatMarked) << c.iznos02;
    }
}

TEST_F(ViLinesTest, LinesMenuDeletesTheSelectedLinesOnlyWithThePermission)
{
    document(QStringLiteral("M1"), QStringLiteral("prd"), 2, QDate(2025, 3, 5),
             {{QStringLiteral("C1"), "1"}, {QStringLiteral("C2"), "2"}, {QStringLiteral("C3"), "3"}});
    goods.QList_vl.refresh();
    ASSERT_TRUE(goods.QList_vl.locate(QStringLiteral("broj"), 2));
    const QString doc2 = dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 2);
    // Reads the lines from the table in the order they were added, so the checks see what is
    // really deleted and not just what the grid shows.
    auto lines = [&] {
        QStringList codes;
        auto rs = db().query(data::Sql("select itemno from dok2 where dokbroj1=? order by iddok2", {doc2}));
        while (rs.next())
            codes << rs.value(0).toString();
        return codes.join(u',');
    };
    // The test needs the permission to be off at the start, otherwise the single deletion below
    // would prove nothing.
    ASSERT_FALSE(shell.wholeDocument());
    w->menu_v1Popup();
    EXPECT_FALSE(w->BrisiDok1->isEnabled());
    EXPECT_FALSE(w->DBGrid6->multiSelect());
    // Without the permission only the current line goes, whatever rows are asked for.
    goods.Qvlez2.setCurrentRow(1);
    // Three rows are asked for, but the current row is index 1, so only C2 goes and the count
    // returned is 1.
    EXPECT_EQ(goods.deleteIncomingLines({0, 1, 2}), 1);
    EXPECT_EQ(lines(), QStringLiteral("C1,C3"));

    // "Селектирај ги сите редови" turns the permission on; the lines grid
    // selects several rows, the document's delete item is offered.
    w->SelektAll2Click();
    EXPECT_TRUE(shell.wholeDocument());
    EXPECT_TRUE(w->Dozvola2->isChecked());
    EXPECT_TRUE(w->DBGrid6->multiSelect());
    // C2 is already gone, so selecting all gives the two rows left, C1 and C3.
    EXPECT_EQ(w->DBGrid6->selectedRows(), (QList<int>{0, 1}));
    w->menu_v1Popup();
    EXPECT_TRUE(w->BrisiDok1->isEnabled());

    // A posted document keeps its lines.
    db().exec(data::Sql("update dok1 set nalog='10-0001' where dokbroj1=?", {doc2}));
    goods.Qvlez1.refresh();
    w->SelektAll2Click();
    ASSERT_EQ(w->DBGrid6->selectedRows().size(), 2);
    // With a voucher number on the header the delete is refused, although the rows are selected
    // and the permission is on.
    w->BrisiRedovi2Click();
    EXPECT_EQ(lines(), QStringLiteral("C1,C3"));
    db().exec(data::Sql("update dok1 set nalog='' where dokbroj1=?", {doc2}));
    goods.Qvlez1.refresh();
    // The voucher is cleared and the header read again, then the rows are selected anew before the
    // delete that now succeeds.
    w->SelektAll2Click();
    w->BrisiRedovi2Click();
    EXPECT_EQ(lines(), QString());

    // Turns the one shared permission off again; the menu items and the grid's multiple selection
    // must follow it.
    w->DozvolaClick();
    EXPECT_FALSE(shell.wholeDocument());
    EXPECT_FALSE(w->DBGrid6->multiSelect());
    EXPECT_FALSE(w->Dozvola1->isChecked());
}

TEST_F(ViLinesTest, DocumentMenuCopiesAndPastesAndTheCodeBoxFindsALine)
{
    // "Сите документи од добавувачот": the current partner's receipts.
    w->postavi_firma(55);
    w->SiteDok1Click();
    ASSERT_FALSE(w->DBGrid4->isHidden());
    ASSERT_EQ(goods.Qnajdok.recordCount(), 1);
    EXPECT_EQ(goods.Qnajdok.fieldByName(QStringLiteral("broj"))->asInteger(), 1);
    w->DBGrid4->hide();

    w->menu_v1Popup();
    // Paste is offered only when a document has been copied, and so far none has.
    EXPECT_FALSE(w->Paste1->isEnabled());
    w->Copy1Click();
    // Copying keeps only the document's key. The lines are read when they are pasted, and the
    // paste empties the key, so a second paste needs a new copy.
    EXPECT_EQ(w->kopidokbroj1, key("M1", "prd"));
    // "Нов документ" ticks "Може нов" and makes the next document.
    db().exec(data::Sql("update comp set mag_vl='M1', dok_vl='prd' where comp_id='ws1'"));
    activate();
    w->NovDok1Click();
    EXPECT_TRUE(w->CheckBox2->isChecked());
    EXPECT_EQ(goods.QList_vl.fieldByName(QStringLiteral("broj"))->asInteger(), 2);
    w->menu_v1Popup();
    EXPECT_TRUE(w->Paste1->isEnabled());
    w->Paste1Click();
    EXPECT_TRUE(w->kopidokbroj1.isEmpty());
    // The copied line A1 must be in document 2, the new one that is current during the paste.
    EXPECT_EQ(count("select count(*) from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1) where b.broj=2 and a.itemno='A1'"), 1);
    // On a backup server nothing is pasted.
    w->Copy1Click();
    // A key has just been copied again, so the server's state alone is what disables the paste
    // here.
    shell.liveServer = [] { return false; };
    w->menu_v1Popup();
    EXPECT_FALSE(w->Paste1->isEnabled());
    shell.liveServer = [] { return true; };

    document(QStringLiteral("M1"), QStringLiteral("prd"), 3, QDate(2025, 3, 5),
             {{QStringLiteral("C1"), "1"}, {QStringLiteral("D7"), "2"}, {QStringLiteral("D8"), "3"}});
    goods.QList_vl.refresh();
    ASSERT_TRUE(goods.QList_vl.locate(QStringLiteral("broj"), 3));
    w->Edit_itemno->setText(QStringLiteral("d"));
    w->Edit_itemnoChange();
    // The box searches while typing: a small d is enough to reach D7, the first code that begins
    // with it, and the longer D8 moves on to the next line.
    EXPECT_EQ(lineText("itemno"), QStringLiteral("D7"));
    w->Edit_itemno->setText(QStringLiteral("D8"));
    w->Edit_itemnoChange();
    EXPECT_EQ(lineText("itemno"), QStringLiteral("D8"));
}

} // namespace
} // namespace kovra::goods::testing
