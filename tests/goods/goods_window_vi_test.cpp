// The material-records window: its tabs by operator, activation, tab
// changes, closing and the help-desk location.

#include "data/editcontext.h"
#include "goods/dm1_items.h"
#include "goods/dm1_matfin.h"
#include "goods/f_vi.h"
#include "ledger/dm1_openitems.h"
#include "goods_fixture.h"
#include "shell/glaven_adapt.h"
#include "support/ui_harness.h"

#include <QApplication>

namespace kovra::goods::testing {
namespace {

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

class ViWindowTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        uiScope = std::make_unique<test::UiScope>();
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
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
        w = std::make_unique<Tf_vi>(shell, clients, ledger, goods, matfin);
    }
    void TearDown() override
    {
        w.reset();
        for (data::Query* q : {&goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl, &goods.Qizlez2, &goods.Qizlez1,
                               &goods.QList_iz, &goods.Qdok_vl, &goods.Qdok_iz})
            q->close();
        ui::Form::helpRequest = nullptr;
        uiScope.reset();
        GoodsTest::TearDown();
    }
    QString key(const char* mag, const char* dok) { return dokbroj1(kcg(), QLatin1String(mag), QLatin1String(dok), 1); }
    QString faktura()
    {
        return db().scalar(data::Sql("select faktura from dok1 where dokbroj1=?", {key("M1", "prd")})).toString();
    }
    ledger::Dm1OpenItems openitems{test::db()};
    Dm1MatFin matfin{test::db(), shell, openitems};
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<Tf_vi> w;
};

TEST_F(ViWindowTest, TwelveTabsAtFixedIndicesAndTheOperatorsWhoSeeThem)
{
    const QStringList captions{"Влез",     "Излез",  "Малопродажба", "Прегледи", "Контирање", "Останати финансии",
                               "Порачки-понуди ", "Сервис", "Реверси", "Тест Мат-Фин", "Анализа", "Admin"};
    ASSERT_EQ(w->PG1->count(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(w->PG1->tabText(i), captions[i]) << i;

    struct Case {
        QStringList rights;
        int fl1;
        QString visible;   // one mark per tab: 1 shown
        int fl3 = 1;       // the client keeps orders and offers
    };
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
        ctx.client = [&c](const QString& column) {
            return column == QLatin1String("fl1") ? c.fl1 : column == QLatin1String("fl3") ? c.fl3 : 0;
        };
        shell::applyAdaptation(ctx, {w.get()});
        QString seen;
        for (int i = 0; i < 12; ++i)
            seen += w->PG1->isTabVisible(i) ? u'1' : u'0';
        EXPECT_EQ(seen, c.visible) << c.rights.join(u'+').toStdString();
    }
    EXPECT_EQ(w->PG1->currentIndex(), Tf_vi::PageOrders) << "the retail-only operator starts on orders";
}

TEST_F(ViWindowTest, ActivationSetsTheDateBoxesAndTabChangesMakeTheDocumentsPartnerCurrent)
{
    test::showActive(w.get());
    EXPECT_EQ(w->ME3->text(), QStringLiteral("28-02-2025"));
    EXPECT_EQ(w->me11->text(), QStringLiteral("01-01-2025"));
    EXPECT_EQ(w->me12->text(), QStringLiteral("15-03-2025"));
    EXPECT_EQ(w->ME7->text(), QStringLiteral("15-03-2025"));
    EXPECT_EQ(w->Edit9->text(), QStringLiteral("1"));

    w->lociraj_dokument(key("M2", "isk"));
    EXPECT_EQ(w->PG1->currentIndex(), Tf_vi::PageOutgoing);
    EXPECT_EQ(ledger.currentFirma(), 56);
    w->lociraj_dokument(key("M1", "prd"));
    EXPECT_EQ(w->PG1->currentIndex(), Tf_vi::PageIncoming);
    EXPECT_EQ(ledger.currentFirma(), 55);
    EXPECT_EQ(w->DBText7->text(), QStringLiteral("Добавувач"));

    // The item lookup's mark on the incoming tab.
    EXPECT_EQ(w->postaviItemno(QStringLiteral("NEMA"), 0), 1);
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
    w->CheckBox3->setChecked(true);
    goods.Qvlez1.edit();
    goods.Qvlez1.fieldByName(QStringLiteral("faktura"))->setAsString(QStringLiteral("F-2"));
    goods.Qvlez1.post();

    shell.liveServer = [] { return false; };
    w->close();
    EXPECT_EQ(faktura(), QStringLiteral("F-1"));
    EXPECT_TRUE(goods.Qvlez1.updatesPending());

    shell.liveServer = [] { return true; };
    test::showActive(w.get());
    w->close();
    EXPECT_EQ(faktura(), QStringLiteral("F-2"));
}

TEST_F(ViWindowTest, ShiftF1TellsTheTabAndItsDocument)
{
    QString location;
    ui::Form::helpRequest = [&location](ui::Form& f) { location = f.helpLocation(); };
    test::showActive(w.get());
    w->lociraj_dokument(key("M1", "prd"));
    w->m_helpdesk();
    EXPECT_EQ(location, QStringLiteral("Materijalno: Влез\nM1 Приемница\n1 01-03-2025 F-1\nA1 "));

    w->PG1->setCurrentIndex(Tf_vi::PageAnalysis);
    w->m_helpdesk();
    EXPECT_EQ(location, QStringLiteral("Materijalno: Анализа\n"));
}

TEST_F(ViWindowTest, QuickPartnerSearchListsHitsOrSaysThereAreNone)
{
    test::showActive(w.get());
    w->DBText7Click();
    EXPECT_FALSE(w->Edit23->isHidden());
    w->Edit23->setText(QStringLiteral("нема такво"));
    w->Edit23Exit();
    EXPECT_TRUE(w->Edit23->isHidden());
    EXPECT_EQ(uiScope->dialogs().messages(), QStringList{QStringLiteral("Не постои избор")});

    w->DBText7Click();
    w->Edit23->setText(QStringLiteral("Куп"));
    w->Edit23Exit();
    EXPECT_EQ(goods.kadebaraj, 61);
    EXPECT_FALSE(w->DBGrid7->isHidden());
    EXPECT_EQ(w->DBGrid7->height(), 583);
    w->DBGrid7CellClick();
    EXPECT_TRUE(w->DBGrid7->isHidden());
    EXPECT_EQ(ledger.currentFirma(), 56);
}

TEST_F(ViWindowTest, ItemHitsGoWhereTheSearchCameFrom)
{
    for (const char* code : {"B1", "B2"})
        db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, zbirno)"
                            " values (1,1,'1#1',?,?,'Болт',?)",
                            {QLatin1String(code), QStringLiteral("1#1#") + QLatin1String(code),
                             QStringLiteral("BOLT#") + QLatin1String(code) + QStringLiteral("##")}));
    Dm1Items items{db(), shell, clients, ledger, goods};
    w->attachItems(items);
    QString routed;
    goods.pickRoutes.item[99] = [&] { routed = goods.Qparts.fieldByName(QStringLiteral("itemno"))->asString(); };
    goods.kadebaraj = 99;
    ASSERT_EQ(items.barajPart(QStringLiteral("M1"), QStringLiteral("болт"), 1, {}), SeveralByWords);
    w->showItemList();
    EXPECT_EQ(w->DBGrid8->model()->rowCount(), 2);
    items.Qnajpart.locate(QStringLiteral("itemno"), QStringLiteral("B2"));
    w->DBGrid8CellClick();
    EXPECT_FALSE(w->DBGrid8->isVisible());
    EXPECT_EQ(routed, QStringLiteral("B2"));
    EXPECT_EQ(count("select searchrate from parts where itemno='B2'"), 1);
    items.Qnajpart.close();
    goods.Qparts.close();
}

TEST_F(ViWindowTest, NewDocumentSwitchesAndButton)
{
    db().exec(data::Sql("update comp set mag_vl='M1', dok_vl='prd' where comp_id='ws1'"));
    activate();
    EXPECT_FALSE(w->Button1->isEnabled());
    w->CheckBox2->setChecked(true);
    EXPECT_TRUE(w->CheckBox3->isChecked());
    EXPECT_TRUE(w->Button1->isEnabled());
    w->Button1Click();
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("2"));
    EXPECT_EQ(count("select count(*) from dok1 where dok='prd'"), 2);
    // a number typed by hand that exists opens that document
    w->Edit1->setText(QStringLiteral("1"));
    w->Edit1Exit();
    EXPECT_EQ(goods.QList_vl.fieldByName(QStringLiteral("broj"))->asInteger(), 1);
    EXPECT_EQ(count("select count(*) from dok1 where dok='prd'"), 2);
    w->CheckBox3->setChecked(false);
    EXPECT_FALSE(w->CheckBox2->isChecked());
    EXPECT_FALSE(w->Button1->isEnabled());
}


class ViIncomingPageTest : public ViWindowTest {
protected:
    void SetUp() override
    {
        ViWindowTest::SetUp();
        scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        db().exec(data::Sql("update comp set user_id='u1' where comp_id='ws1'"));
        db().exec(data::Sql("update dok1 set cfirma=? where firma=55", {session().cfirma(55)}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        test::showActive(w.get());
        w->lociraj_dokument(key("M1", "prd"));
        w->CheckBox3->setChecked(true);
    }
    QString line(const char* name) { return goods.Qvlez2.fieldByName(QLatin1String(name))->asCurrency().toString(4); }
};

TEST_F(ViIncomingPageTest, LinesGridHasItsColumnsAtTheirIndices)
{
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
    goods.Qvlez1.fieldByName(QStringLiteral("imaopis"))->setAsInteger(1);
    EXPECT_TRUE(w->DBGrid6->column(3).visible);
    EXPECT_EQ(w->DBGrid6->column(3).width, w->DBGrid6->column(2).width);
    goods.Qvlez1.cancel();

    // Moving the list brings the next document's lines into the grid.
    document(QStringLiteral("M1"), QStringLiteral("prd"), 2, QDate(2025, 3, 5),
             {{QStringLiteral("C1"), "1"}, {QStringLiteral("C2"), "4"}});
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
    db().exec(data::Sql("update dok2 set cena0=100, kol0=2, ddvp=18 where dokbroj1=?", {key("M1", "prd")}));
    goods.Qvlez2.refresh();
    goods.Qvlez1.edit();
    goods.Qvlez1.fieldByName(QStringLiteral("grabat"))->setAsCurrency(core::Currency::fromUnits(10));
    goods.Qvlez1.post();
    // One shot after a second; nothing changed before it fires.
    ASSERT_TRUE(w->Timer9->isActive());
    EXPECT_TRUE(w->Timer9->isSingleShot());
    EXPECT_EQ(w->Timer9->interval(), 1000);
    EXPECT_FALSE(w->Timer8->isActive());
    EXPECT_EQ(line("cena02"), QStringLiteral("0.0000"));
    w->Timer9->start(0);
    QApplication::processEvents();
    EXPECT_FALSE(w->Timer9->isActive());
    EXPECT_EQ(line("cena02"), QStringLiteral("90.0000"));
    EXPECT_EQ(line("cena01"), QStringLiteral("76.2712"));

    goods.Qvlez1.edit();
    goods.Qvlez1.fieldByName(QStringLiteral("fl2"))->setAsInteger(1);
    goods.Qvlez1.post();
    ASSERT_TRUE(w->Timer8->isActive());
    EXPECT_EQ(w->Timer8->interval(), 1000);
    w->Timer8->start(0);
    QApplication::processEvents();
    // cena01 × (1 − 10 %) without VAT
    EXPECT_EQ(line("cena02"), QStringLiteral("68.6441"));
}

TEST_F(ViIncomingPageTest, SupplierPurchasesThisYearAndLastYear)
{
    w->postavi_firma(55);   // the document's supplier
    w->Image19Click();
    EXPECT_TRUE(w->DBGrid73->isHidden());
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Нема ништо !"));

    document(QStringLiteral("M1"), QStringLiteral("prd"), 7, QDate(2024, 5, 1), {{QStringLiteral("B1"), "3"}}, {},
             QStringLiteral("1#1#2024"));
    db().exec(data::Sql("update dok1 set cfirma=? where broj=7", {session().cfirma(55)}));
    // Another partner's receipt is not listed.
    document(QStringLiteral("M1"), QStringLiteral("prd"), 8, QDate(2024, 6, 1), {{QStringLiteral("B2"), "1"}}, {},
             QStringLiteral("1#1#2024"));
    w->Image19Click();
    ASSERT_FALSE(w->DBGrid73->isHidden());
    EXPECT_EQ(w->DBGrid73->geometry(), QRect(320, 3, 917, 310));
    ASSERT_EQ(goods.Qmat_vi.recordCount(), 1);
    EXPECT_EQ(goods.Qmat_vi.fieldByName(QStringLiteral("itemno"))->asString(), QStringLiteral("B1"));

    w->Image13Click();
    ASSERT_EQ(goods.Qmat_vi.recordCount(), 1);
    EXPECT_EQ(goods.Qmat_vi.fieldByName(QStringLiteral("itemno"))->asString(), QStringLiteral("A1"));
    w->lociraj_dokument(key("M2", "isk"));
    w->DBGrid73CellClick();
    EXPECT_EQ(w->PG1->currentIndex(), Tf_vi::PageIncoming);
    EXPECT_EQ(goods.Qvlez1.fieldByName(QStringLiteral("dokbroj1"))->asString(), key("M1", "prd"));
}

TEST_F(ViIncomingPageTest, PartnerAndDocumentSearchBoxes)
{
    db().exec(data::Sql("update dok1 set firma=0, cfirma='' where dok='prd'"));
    goods.Qvlez1.refresh();
    w->Edit2->setText(QStringLiteral("Куп"));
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
    EXPECT_EQ(goods.Qnajdok.recordCount(), 1);
    w->DBGrid4CellClick();
    EXPECT_TRUE(w->DBGrid4->isHidden());
    EXPECT_EQ(goods.QList_vl.fieldByName(QStringLiteral("broj"))->asInteger(), 1);

    // A pattern sign is text, not a wildcard.
    w->Edit16->setText(QStringLiteral("F%"));
    w->Edit16Exit();
    EXPECT_EQ(uiScope->dialogs().messages().size(), 2);
}

TEST_F(ViIncomingPageTest, PartnerAccountK5)
{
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
        db().exec(data::Sql("update dok1 set konto5='' where dokbroj1=?", {key("M1", "prd")}));
        goods.Qvlez1.refresh();
        const qsizetype messages = uiScope->dialogs().messages().size();
        w->DBGrid114->hide();
        w->DBEdit67->setText(QString::fromUtf8(c.typed));
        w->DBEdit67Exit();
        EXPECT_EQ(w->DBGrid114->isHidden(), !c.listed) << c.typed;
        EXPECT_EQ(uiScope->dialogs().messages().size() > messages, c.message) << c.typed;
        if (c.stored) {
            EXPECT_EQ(konto5(), QLatin1String(c.stored)) << c.typed;
        }
    }
}

} // namespace
} // namespace kovra::goods::testing
