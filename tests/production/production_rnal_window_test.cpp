// The work-order window driven as an operator would: the pages an operator
// sees, the kinds list, the two switches, numbering from "Нов" and the
// number box, a plan of orders with their lines and coverage, and the
// coverage print.

#include "data/fields.h"
#include "goods/goods_fixture.h"
#include "goods/items/dm1_items.h"
#include "production/orderdesk.h"
#include "production/orderprints.h"
#include "production/dm3_production.h"
#include "production/dm6_textile.h"
#include "production/f_lon.h"
#include "production/f_rnal.h"
#include "production/f_rnal_furniture.h"
#include "production/f_rnal_gantt.h"
#include "report/exports.h"
#include "support/ui_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kovra::production {
namespace {

// Checks the work-order screens from both ends: rows are put in by SQL, a form is opened with
// otvori() and worked through its widgets, and the outcome is read from the tables, the grids or
// the form's queries. The forms share the fixture's dm3, and rights come from the operator last
// set with goodsOperator(), so operator and seed rows must be in place before a form is opened.
// Quantities follow from a few seeded norms and stocks, so a changed seed number moves many
// expected strings. Tests that open a form close it themselves; TearDown then closes the shared
// queries.
class RnalWindowTest : public goods::testing::GoodsTest {
protected:
    // The base fixture goes first because the operator, the updates and the inserts need its
    // database and shell. Four kinds and six items are seeded here and the tests count on both
    // numbers: the kinds set the height of the opened kinds list, and the items are found by their
    // codes A0 to A5.
    void SetUp() override
    {
        GoodsTest::SetUp();
        ui = std::make_unique<test::UiScope>();
        goodsOperator(QStringLiteral("op"), {QStringLiteral("f06")});
        db().exec("update clients set f_proiz=1, rnal=1", {});
        db().exec("insert into rn_vidovi (knig, client, rn_vid, opis_vid) values (1,1,'S','Столарија'),"
                  " (1,1,'T','Тапацир'), (1,1,'M','Метал'), (1,1,'Z','Застакл.')",
                  {});
        // n makes both the code and the price: A0 costs 20, A1 35, and so on to A5 at 95. Only A0
        // and A3 are counted in pieces, the others in kilograms.
        int n = 0;
        for (const char* name : {"Маса трпезариска", "Плоча иверица 18мм", "Лепак за дрво", "Шраф 4x30", "Рабна лента",
                                 "Лак безбоен"}) {
            const QString code = QStringLiteral("A%1").arg(n);
            db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, cena0, activ)"
                                " values (1,1,'1#1',?,?,?,?,?,1)",
                                {code, QStringLiteral("1#1#") + code, QString::fromUtf8(name),
                                 n == 0 || n == 3 ? QStringLiteral("бр.") : QStringLiteral("кг"), 20 + 15 * n}));
            ++n;
        }
    }
    void TearDown() override
    {
        // These queries are members of dm3 and items, which live until the fixture object is
        // destroyed, after TearDown. They are closed here so that none is still open when the base
        // fixture takes down its part.
        for (data::Query* q : std::initializer_list<data::Query*>{&dm3.Qrn_vid, &dm3.Qrn_lista, &dm3.Qrn_nalog, &dm3.Qrn_sostav, &dm3.Qrn_raka,
                               &dm3.Qrn_kodraka, &items.Qnajpart})
            q->close();
        ui.reset();
        GoodsTest::TearDown();
    }

    // Gives one scalar as text, NULL included. Tests pack several rows into it with group_concat,
    // so a single comparison covers them; such a query needs an order by inside group_concat when
    // the rows differ.
    QString stored(const char* sql) { return db().scalar(sql, {}).toString(); }
    // Reads the current session again on each call, so a desk made after a change of operator
    // writes as the new one. The session goes into a member, not a local, so it still exists when
    // the returned desk is used.
    OrderDesk desk()
    {
        m_writer = shell.activation.current();
        return OrderDesk(db(), m_writer, dm3.switches);
    }
    // Empty until desk() has been called once; code that uses it directly must come after such a
    // call.
    data::Session m_writer;

    // Members are built in the order they are declared and after the base class, so the shell,
    // clients, ledger and goods handed over here already exist.
    goods::Dm1Items items{test::db(), shell, clients, ledger, goods};
    Dm3Production dm3{test::db(), shell};
    // Held by pointer because it must be made after the base SetUp and released before the base
    // TearDown, which a plain member could not do.
    std::unique_ptr<test::UiScope> ui;
};

// Hidden pages keep their place in the tab widget, so count() alone would not show what the
// operator sees. The titles come back in tab order, and the tests compare that order too.
QStringList visiblePages(QTabWidget* tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            out << tabs->tabText(i);
    return out;
}

TEST_F(RnalWindowTest, PagesKindsSwitchesAndNumbers)
{
    // An operator with only the r06 right gets a single page. The form lives in its own block, so
    // it is closed and destroyed before the operator changes and a second form is opened on the
    // same dm3.
    goodsOperator(QStringLiteral("srv"), {QStringLiteral("r06")});
    {
        Tf_rnal form(dm3, items, ledger);
        form.otvori();
        EXPECT_EQ(visiblePages(form.PageControl1), QStringList{QStringLiteral("Сервис")});
        form.close();
    }
    goodsOperator(QStringLiteral("op2"), {QStringLiteral("f06")});
    Tf_rnal form(dm3, items, ledger);
    form.otvori();
    test::showActive(&form);
    EXPECT_EQ(visiblePages(form.PageControl1).join(u','),
              QStringLiteral("План,Работни налози,Графика,Пресметка,Сервис,Мебел"));

    // The kinds list opens to 18 a kind + 23 and closes to 41.
    EXPECT_EQ(form.DBGrid56->height(), 41);
    // Closed, the list has room for one kind: 18 + 23 = 41. Opened, it has room for the four kinds
    // of SetUp: 4 * 18 + 23 = 95. A fifth kind in SetUp would change this number.
    form.kindsTitleClick();
    EXPECT_EQ(form.DBGrid56->height(), 95);
    form.kindsTitleClick();
    EXPECT_EQ(form.DBGrid56->height(), 41);

    // "Може нов" ticks "Може промени"; unticking that unticks both.
    EXPECT_FALSE(form.ButtonNov->isEnabled());
    // The two switches depend on each other in one direction each: making new orders implies
    // changing them, and losing the right to change takes away making new ones. The buttons must
    // follow at once, without the form being opened again.
    form.CheckBox4->setChecked(true);
    EXPECT_TRUE(form.CheckBox2->isChecked());
    EXPECT_TRUE(form.ButtonNov->isEnabled() && form.ButtonNovPlan->isEnabled());
    form.CheckBox2->setChecked(false);
    EXPECT_FALSE(form.CheckBox4->isChecked());
    EXPECT_FALSE(form.ButtonNovNalogPlan->isEnabled());

    // A letter in the number box creates nothing; "Нов" proposes 1 and makes it.
    form.chooseKind(QStringLiteral("S"));
    // The unticking above cleared both switches, so this one is set again; it brings "Може
    // промени" along and enables "Нов".
    form.CheckBox4->setChecked(true);
    form.PageControl1->setCurrentWidget(form.TabNalozi);
    test::typeInto(form.Edit17, QStringLiteral("A"));
    test::leave(form.Edit17);
    EXPECT_EQ(stored("select count(*) from rn_nalog"), QStringLiteral("0"));
    // The order code is number, two-digit year and kind: 1, 2025 and S give 1-25S. The key puts
    // book, client and year before it, giving 1#1#2025#1-25S, and this is the form in which orders
    // are passed around in these tests.
    test::click(form.ButtonNov);
    EXPECT_EQ(form.Edit17->text(), QStringLiteral("1"));
    EXPECT_EQ(stored("select group_concat(orderno) from rn_nalog"), QStringLiteral("1-25S"));
    EXPECT_EQ(form.currentOrder(), QStringLiteral("1#1#2025#1-25S"));

    // The product box offers the kind's products; leaving it saves the one chosen.
    form.CheckBox2->setChecked(true);
    // The product is written to the first order directly. The click that follows makes a second
    // order without a product, which is the one the product box then works on.
    desk().setProduct(form.currentOrder(), QStringLiteral("A0"));
    test::click(form.ButtonNov);
    test::focus(form.ComboProduct);
    // Six items exist but only A0 stands on an order of this kind, so the list has one entry. It
    // is a list of products in use, not a limit: A2 is not in it and is still accepted below, and
    // the small letter typed is stored as a capital.
    EXPECT_EQ(form.ComboProduct->count(), 1);
    EXPECT_EQ(form.ComboProduct->itemText(0), QStringLiteral("A0"));
    form.ComboProduct->setCurrentText(QStringLiteral("a2"));
    test::leave(form.ComboProduct);
    EXPECT_EQ(stored("select group_concat(itemno order by norderno) from rn_nalog"), QStringLiteral("A0,A2"));

    // A typed date that is no date is refused and the order keeps its own.
    ui->dialogs().expectMessage(QStringLiteral("Невалиден датум !"));
    form.EditKraj->setText(QStringLiteral("31.02.2025x"));
    form.generalExit("data_kraj", form.EditKraj);
    // Neither of the two orders has an end date, so the test for null gives 1 for each; a refused
    // date that was still written would turn one of them into 0.
    EXPECT_EQ(stored("select group_concat(data_kraj is null) from rn_nalog"), QStringLiteral("1,1"));
    form.close();
}

TEST_F(RnalWindowTest, PlanOfFiveOrdersWithLinesAndCoverage)
{
    // The norm of product A0. In sostav2, kol2 is the quantity for one piece, rezerva a percentage
    // on top, and cel asks for whole units. For 10 pieces A1 comes to 0.8 * 10 * 1.05 = 8.4 and A4
    // to 3.2 * 10 * 1.10 = 35.2.
    db().exec("insert into sostav1 (kn_pgr, itemno1, citemno1, kol1) values ('1#1','A0','1#1#A0',1)", {});
    db().exec("insert into sostav2 (citemno1, itemno2, citemno2, kol2, rezerva, cel, mag) values"
              " ('1#1#A0','A1','1#1#A1',0.8,5,0,'M1'), ('1#1#A0','A2','1#1#A2',0.15,0,0,'M1'),"
              " ('1#1#A0','A3','1#1#A3',16,0,1,'M1'), ('1#1#A0','A4','1#1#A4',3.2,10,0,'M1'),"
              " ('1#1#A0','A5','1#1#A5',0.25,0,0,'M1')",
              {});
    // The stocks are chosen so that A4 is the tight one: 35 on hand against 35.2 needed for the
    // first order. The other four materials are enough for its 10 pieces.
    db().exec("insert into zaliha (knig, client, godina, mag, itemno, kolicina, kcgmi) values"
              " (1,1,2025,'M1','A1',18,'1#1#2025#M1#A1'), (1,1,2025,'M1','A2',2,'1#1#2025#M1#A2'),"
              " (1,1,2025,'M1','A3',900,'1#1#2025#M1#A3'), (1,1,2025,'M1','A4',35,'1#1#2025#M1#A4'),"
              " (1,1,2025,'M1','A5',3,'1#1#2025#M1#A5')",
              {});
    db().exec("insert into rn_kodraka (knig, client, kn_cli, kod, kck, r_opis, cena) values"
              " (1,1,'1#1','KR','1#1#KR','Кроење',350), (1,1,'1#1','MN','1#1#MN','Монтажа',420)",
              {});
    Tf_rnal form(dm3, items, ledger);
    form.otvori();
    test::showActive(&form);
    form.chooseKind(QStringLiteral("S"));
    form.CheckBox4->setChecked(true);

    // A new plan comes with its first order, so four more clicks are enough for five orders.
    test::click(form.ButtonNovPlan);
    EXPECT_EQ(form.EditPlan->text(), QStringLiteral("1"));
    for (int i = 0; i < 4; ++i)
        test::click(form.ButtonNovNalogPlan);
    EXPECT_EQ(form.Qrn_plan.recordCount(), 5);
    EXPECT_EQ(stored("select group_concat(norderno order by norderno) from rn_nalog where plan_broj=1"),
              QStringLiteral("1,2,3,4,5"));

    // Taken after the form is open and used for all direct writes below; cfirma() builds the
    // partner key from it, so the partner rows match the client the orders belong to.
    const data::Session writer = shell.activation.current();
    const char* planned[] = {"10", "25", "8", "40", "15"};
    db().exec(data::Sql("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime, fir_mesto) values"
                        " (1,1,'1#1',101,?,'Хотел Езеро ДОО','Охрид'), (1,1,'1#1',102,?,'Мебел Центар','Битола')",
                        {writer.cfirma(101), writer.cfirma(102)}));
    int row = 0;
    // row picks the planned quantity, so the plan must not have more orders than planned has
    // entries. Partners alternate: 101 for orders 1, 3 and 5, and 102 for orders 2 and 4, which
    // puts both names into the prints checked later.
    for (form.Qrn_plan.first(); !form.Qrn_plan.eof(); form.Qrn_plan.next(), ++row) {
        const QString key = form.Qrn_plan.fieldByName(QStringLiteral("corderno"))->asString();
        OrderDesk(db(), writer, dm3.switches).setProduct(key, QStringLiteral("A0"));
        OrderDesk(db(), writer, dm3.switches).setPartner(key, 101 + row % 2);
        // At 4800 a piece, the first order's 10 pieces are worth 48000, the "48.000 ден" looked
        // for in the order print.
        dm3.workOrders().setPriceAndQuantity(key, core::Currency::fromUnits(4800),
                                             core::Currency::fromString(QString::fromLatin1(planned[row])));
    }
    // The "Акт" cell of the first row: 1 → 0.
    form.chooseKind(QStringLiteral("S"));
    // The click below acts on the row the query stands on, so the query is put on the first order
    // beforehand.
    form.Qrn_plan.first();
    form.planGridClick(14);
    EXPECT_EQ(stored("select aktiven from rn_nalog where norderno=1"), QStringLiteral("0"));

    // Lines and coverage of every order of the plan.
    test::click(form.ButtonPovleci);
    test::click(form.ButtonOsveziPlan);
    // Five orders with five materials each. The first order was just made inactive and still gets
    // its lines.
    EXPECT_EQ(stored("select count(*) from rn_sostav"), QStringLiteral("25"));
    // A4 covers 9 of the first order's 10: shown in red in the plan grid.
    EXPECT_EQ(stored("select group_concat(concat_ws(':', norderno, cast(zagotovi as signed), ima_norm)"
                     " order by norderno) from rn_nalog"),
              QStringLiteral("1:9:1,2:9:1,3:8:1,4:9:1,5:9:1"));
    form.Qrn_plan.first();
    form.showOrder(form.Qrn_plan.fieldByName(QStringLiteral("corderno"))->asString());
    // Takes over all operations of the catalogue, here the two put into rn_kodraka above.
    test::click(form.ButtonSite);
    EXPECT_EQ(stored("select count(*) from rn_raka where corderno='1#1#2025#1-25S'"), QStringLiteral("2"));
    EXPECT_EQ(test::gridRows(form.DBGrid2).size(), 5);
    // "цел" on a line of 8.4: whole units, 9.
    ASSERT_TRUE(dm3.Qrn_sostav.locate(QStringLiteral("itemno2"), QStringLiteral("A1")));
    form.celClick();
    EXPECT_EQ(stored("select concat_ws('|', cel, kol) from rn_sostav where corderno='1#1#2025#1-25S' and itemno2='A1'"),
              QStringLiteral("1|9.0000"));
    // The second click clears the flag and the quantity is worked out from the norm again, 10 *
    // 0.8 * 1.05 = 8.4. Rounding up to 9 therefore loses nothing.
    form.celClick();
    EXPECT_EQ(stored("select concat_ws('|', kol, zaliha, status) from rn_sostav where corderno='1#1#2025#1-25S'"
                     " and itemno2='A1'"),
              QStringLiteral("8.4000|18.0000|3"));
    // A line's norm typed under the grid: the quantity follows.
    ASSERT_TRUE(dm3.Qrn_sostav.locate(QStringLiteral("itemno2"), QStringLiteral("A2")));
    // Copies the current line into the boxes under the grid; lineExit() takes them back into that
    // same line, so the query must not move in between.
    form.lineToBoxes();
    EXPECT_EQ(form.EditNorma->text(), QStringLiteral("0.1500"));
    // A decimal comma is accepted as well as a point. With no reserve on A2 the new quantity is
    // 0.2 * 10 = 2.
    form.EditNorma->setText(QStringLiteral("0,2"));
    form.lineExit();
    EXPECT_EQ(stored("select concat_ws('|', kol1, kol) from rn_sostav where corderno='1#1#2025#1-25S' and itemno2='A2'"),
              QStringLiteral("0.2000|2.0000"));

    // Pictures are taken only when the variable names a directory, so a normal run skips this
    // block. Events are processed after each change of page so that the page is laid out and
    // painted before grab() reads it.
    if (const QByteArray shot = qgetenv("KOVRA_SHOT_DIR"); !shot.isEmpty()) {
        form.PageControl1->setCurrentWidget(form.TabPlan);
        test::processEvents();
        EXPECT_TRUE(form.grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("/f_rnal_plan.png")));
        form.PageControl1->setCurrentWidget(form.TabNalozi);
        form.PageControl2->setCurrentWidget(form.TabMaterijali);
        test::processEvents();
        EXPECT_TRUE(form.grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("/f_rnal.png")));
        form.PageControl2->setCurrentWidget(form.TabNalog);
        test::processEvents();
        EXPECT_TRUE(form.grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("/f_rnal_nalog.png")));
    }

    // The coverage print of the order as a PDF.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("obezbedenost.pdf"));
    report::Report rep = coverageReport(db(), writer, QStringLiteral("1#1#2025#4-25S"), false);
    ASSERT_TRUE(report::exportPdf(rep, pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    if (const QByteArray shot = qgetenv("KOVRA_SHOT_DIR"); !shot.isEmpty()) {
        // QFile::copy() does not overwrite, so without this the result of an earlier run would
        // stay in place.
        QFile::remove(QString::fromLocal8Bit(shot) + QStringLiteral("/frxRrn_nalogmat.pdf"));
        QFile::copy(pdf, QString::fromLocal8Bit(shot) + QStringLiteral("/frxRrn_nalogmat.pdf"));
    }

    // The order print, the period list and the main order's summary, as the
    // operator reads them.
    const QString first = QStringLiteral("1#1#2025#1-25S");
    // Puts the first order under main order G-7 as its part 1. The sub-order made next becomes the
    // sixth order, which is why 6-25S is expected in the main order's print.
    OrderDesk(db(), writer, dm3.switches).saveGeneral(first, {{"glavennalog", QStringLiteral("G-7")}, {"podnalog", 1},
                                                             {"objekt", QStringLiteral("Ресторан на кеј")}});
    OrderDesk(db(), writer, dm3.switches).addSubOrder(first);
    // Pairs a report with texts that must occur in it; name only tells in a failure which print
    // was meant. The 160 under the main order coverage is the first order's need of A3, 16 * 10.
    struct Print {
        const char* name;
        report::Report rep;
        QStringList texts;
    };
    Print prints[] = {
        {"order", orderReport(db(), writer, first),
         {"Работен налог бр. 1-25S", "Столарија", "A0  Маса трпезариска", "Хотел Езеро ДОО", "Ресторан на кеј",
          "Договорена вредност", "48.000 ден"}},
        {"period list", orderListReport(db(), writer, QStringLiteral("S"), QDate(2026, 1, 1), QDate(2026, 12, 31)),
         {"Листа на работни налози : Столарија", "4-25S", "Мебел Центар", "ТОТАЛ:"}},
        {"main order", mainOrderReport(db(), writer, first),
         {"Главен налог бр. G-7", "6-25S", "Плоча иверица 18мм", "Кроење"}},
        {"order without a main order", mainOrderReport(db(), writer, QStringLiteral("1#1#2025#3-25S")),
         {"Главен налог бр. ", "Вредност на материјал"}},
        {"main order coverage", mainCoverageReport(db(), writer, first),
         {"ОБЕЗБЕДЕНОСТ СО МАТЕРИЈАЛИ ЗА ГЛАВЕН НАЛОГ", "G-7", "Шраф 4x30", "160"}},
        {"plan coverage", planCoverageReport(db(), writer, QStringLiteral("S"), 1, true),
         {"План број 1", "A4 - Рабна лента", "Залиха 35", "2-25S", "A5 - Лак безбоен"}},
    };
    for (Print& p : prints) {
        const report::PreparedReport pages = p.rep.prepare();
        // The text of all pages is joined before searching, so a check does not depend on where a
        // page breaks. It also means that neither the place nor the order of the texts is tested.
        QString all;
        for (const report::PreparedPage& page : pages.pages)
            all += page.text;
        for (const QString& t : p.texts)
            EXPECT_TRUE(all.contains(t)) << p.name << ": " << t.toStdString();
    }
    form.close();
}

// Typing into the materials grid's "Барај" column searches the item for that
// line; the two labels of the order page open the product and the buyer.
TEST_F(RnalWindowTest, GridSearchFillsTheLineAndTheLabelsOpenProductAndBuyer)
{
    Tf_rnal form(dm3, items, ledger);
    int itemsWindowShown = 0;
    // Replaces the opening of the items window by a counter, so the label click can be checked
    // without a second window.
    form.openItemsWindow = [&] { ++itemsWindowShown; };
    form.otvori();
    test::showActive(&form);
    form.chooseKind(QStringLiteral("S"));
    form.CheckBox4->setChecked(true);
    form.PageControl1->setCurrentWidget(form.TabNalozi);
    test::click(form.ButtonNov);
    const QString order = form.currentOrder();
    const data::Session writer = shell.activation.current();
    db().exec(data::Sql("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime) values"
                        " (1,1,'1#1',101,?,'Хотел Езеро ДОО')",
                        {writer.cfirma(101)}));
    desk().setProduct(order, QStringLiteral("A0"));
    desk().setPartner(order, 101);
    // m_writer holds the session here only because desk() was called just above.
    OrderMaterials(db(), m_writer, dm3.switches).addItem(order, QStringLiteral("A1"));
    OrderMaterials(db(), m_writer, dm3.switches).addItem(order, QStringLiteral("A2"));
    // The product, the partner and the two lines were written past the form, so the order is shown
    // again to bring them into its boxes and grid.
    form.showOrder(order);
    form.PageControl2->setCurrentWidget(form.TabMaterijali);

    ui::DBGrid* grid = form.DBGrid2;
    const int baraj = grid->columnOf(QStringLiteral("baraj"));
    ASSERT_EQ(baraj, 0);
    // Finds the line in the query, puts the grid on the same row and types; the Tab leaves the
    // cell, which starts the search. An ASSERT inside a lambda leaves only the lambda, so after a
    // failed search the test itself goes on.
    auto typeIntoLine = [&](const char* itemno, const QString& text) {
        ASSERT_TRUE(dm3.Qrn_sostav.locate(QStringLiteral("itemno2"), QString::fromLatin1(itemno)));
        grid->setCurrentIndex(grid->model()->index(dm3.Qrn_sostav.currentRow(), baraj));
        test::typeInto(grid, text);
        test::pressKey(nullptr, Qt::Key_Tab);
    };
    // concat_ws leaves out a NULL together with its separator. The colon after each code thus
    // shows that baraj is an empty text and not NULL.
    const char* lines = "select group_concat(concat_ws(':', itemno2, baraj) order by red, idrn_sostav) from rn_sostav";
    // An exact code typed on the A2 line makes it A3; the text is not kept.
    typeIntoLine("A2", QStringLiteral("A3"));
    EXPECT_EQ(stored(lines), QStringLiteral("A1:,A3:"));
    EXPECT_TRUE(dm3.Qrn_sostav.fieldByName(QStringLiteral("baraj"))->asString().isEmpty());
    // An item the order already has, and a text that finds nothing, change no line.
    typeIntoLine("A3", QStringLiteral("A1"));
    // The status message read next belongs to this last search, the one without a hit; the refused
    // duplicate before it is checked only through the unchanged lines.
    typeIntoLine("A3", QStringLiteral("ZZZ"));
    EXPECT_EQ(form.StatusBar1->currentMessage(), QStringLiteral("Нема избор"));
    EXPECT_EQ(stored(lines), QStringLiteral("A1:,A3:"));

    // "За производство на": the product box gets the focus and the item is
    // current for the items window; "Купувач": the buyer is the ledger's partner.
    form.PageControl2->setCurrentWidget(form.TabNalog);
    form.productLabelClick();
    EXPECT_EQ(itemsWindowShown, 1);
    EXPECT_EQ(goods.Qparts.fieldByName(QStringLiteral("itemno"))->asString(), QStringLiteral("A0"));
    EXPECT_TRUE(form.Edit18->hasFocus());
    form.partnerLabelClick();
    EXPECT_EQ(ledger.currentFirma(), 101);
    form.close();
}

// The lohn window lists the kind's orders of every year by start; the list's
// current order stands in the number box.
TEST_F(RnalWindowTest, LohnWindowListsTheKindOverAllYears)
{
    // Two of the four rows must stay out of the list: 1-25T is of another kind and 4-25S belongs
    // to book 2. The other two are entered against their start dates, so the expected order comes
    // from sorting and not from insertion.
    db().exec("insert into rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, data_start) values"
              " (1,1,2025,'S',3,'3-25S','1#1#2025#3-25S','2025-03-01'), (1,1,2024,'S',9,'9-24S','1#1#2024#9-24S',"
              "'2024-11-05'), (1,1,2025,'T',1,'1-25T','1#1#2025#1-25T','2025-01-10'), (2,1,2025,'S',4,'4-25S',"
              "'2#1#2025#4-25S','2025-02-01')",
              {});
    Tf_lon form(dm3);
    form.otvori();
    form.chooseKind(QStringLiteral("S"));
    QStringList codes;
    // A grid row comes as one text with its cells parted by a bar; the first cell is the order
    // code.
    for (const QString& row : test::gridRows(form.DBGrid1))
        codes << row.section(u'|', 0, 0);
    EXPECT_EQ(codes.join(u','), QStringLiteral("9-24S,3-25S"));
    EXPECT_EQ(form.Qlon_lista.fieldByName(QStringLiteral("orderno"))->asString(), QStringLiteral("9-24S"));
    EXPECT_EQ(form.cobo1->text(), QStringLiteral("9"));
    // Only the query is moved, nothing is clicked, so the number box must be following the query
    // itself.
    form.Qlon_lista.next();
    EXPECT_EQ(form.cobo1->text(), QStringLiteral("3"));
    form.kindsTitleClick();
    EXPECT_EQ(form.DBGrid56->height(), 95);
    form.close();
}

// "Графика": a dozen active orders around today on their lanes, the
// scroll bars' period at their start positions; an inactive order, one
// without a quantity and one without a start are not drawn.
TEST_F(RnalWindowTest, GanttPageDrawsTheActiveOrdersOnLanes)
{
    const QDate today = QDate::currentDate();
    // Start and end of each order in days from today, so the picture stays the same whatever day
    // the test runs. Around day 0 the first four overlap, which is why the chart needs more than
    // one lane.
    const int spans[][2] = {{-8, 6}, {-5, 2}, {-3, 14}, {0, 4}, {3, 12}, {5, 9}, {7, 25}, {8, 11},
                            {12, 30}, {15, 19}, {20, 40}, {26, 33}};
    int n = 0;
    for (const auto& span : spans) {
        ++n;
        db().exec(data::Sql("insert into rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, itemno,"
                            " citemno, plankol, data_start, data_kraj, aktiven) values (1,1,2025,'S',?,?,?,?,?,?,?,?,1)",
                            {n, QStringLiteral("%1-25S").arg(n), QStringLiteral("1#1#2025#%1-25S").arg(n),
                             QStringLiteral("A%1").arg(n % 6), QStringLiteral("1#1#A%1").arg(n % 6), 10 * n,
                             today.addDays(span[0]), today.addDays(span[1])}));
    }
    // Each of these three breaks just one condition: 20 is inactive, 21 has a quantity of 0, and
    // 22 has no start. Its start is written as null in the SQL, hence five dates for three orders.
    db().exec(data::Sql("insert into rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, itemno, citemno,"
                        " plankol, data_start, data_kraj, aktiven) values"
                        " (1,1,2025,'S',20,'20-25S','1#1#2025#20-25S','A1','1#1#A1',5,?,?,0),"
                        " (1,1,2025,'S',21,'21-25S','1#1#2025#21-25S','A1','1#1#A1',0,?,?,1),"
                        " (1,1,2025,'S',22,'22-25S','1#1#2025#22-25S','A1','1#1#A1',5,null,?,1)",
                        {today, today.addDays(3), today, today.addDays(3), today.addDays(3)}));
    Tf_rnal form(dm3, items, ledger);
    form.otvori();
    form.resize(1200, 640);
    test::showActive(&form);
    form.chooseKind(QStringLiteral("S"));
    form.PageControl1->setCurrentWidget(form.TabGrafika);
    form.Grafika->Image1->click();

    EXPECT_EQ(form.Grafika->referenceDay(), today);
    QStringList drawn;
    int lanes = 0;
    // Only bars on lane 1 and above are counted as orders. The label begins with the order code,
    // so its first word is enough to tell which orders were drawn.
    for (const ui::TimeChart::Bar& b : form.Grafika->Chart1->bars())
        if (b.lane > 0) {
            drawn << b.label.section(u' ', 0, 0);
            lanes = std::max(lanes, b.lane);
        }
    EXPECT_EQ(drawn.size(), 12);
    EXPECT_FALSE(drawn.contains(QStringLiteral("20-25S")));
    EXPECT_FALSE(drawn.contains(QStringLiteral("21-25S")));
    EXPECT_FALSE(drawn.contains(QStringLiteral("22-25S")));
    EXPECT_GE(lanes, 3);
    // The start positions show today - 11.67 .. today + 58.33.
    EXPECT_EQ(form.Grafika->Chart1->first(), today.addDays(-12));
    EXPECT_EQ(form.Grafika->Chart1->last(), today.addDays(59));
    // Both scroll bars are moved before the period is read again; together they narrow it to the
    // 50 days from today - 20 to today + 30.
    form.Grafika->SB2->setValue(15);
    form.Grafika->sb1->setValue(30);
    EXPECT_EQ(form.Grafika->Chart1->first(), today.addDays(-20));
    EXPECT_EQ(form.Grafika->Chart1->last(), today.addDays(30));
    if (const QByteArray shot = qgetenv("KOVRA_SHOT_DIR"); !shot.isEmpty()) {
        test::processEvents();
        EXPECT_TRUE(form.grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("/f_rnal_grafika.png")));
    }
    form.close();
}

// "Мебел": the operations of the order from the catalogue, codes read in
// the scan box into the log and the time cards, "ресет", and the analysis.
TEST_F(RnalWindowTest, FurniturePageReadsCodesIntoTheLogAndTheAnalysis)
{
    db().exec("insert into rn_operacii (knig, client, operacija, opis) values (1,1,10,'Сечење'), (1,1,20,'Кантирање')",
              {});
    db().exec("insert into rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, objekt, data_start,"
              " aktiven) values (1,1,2025,'S',7,'7-25S','1#1#2025#7-25S','Кујна','2025-03-01',1)",
              {});
    Tf_rnal form(dm3, items, ledger);
    form.otvori();
    test::showActive(&form);
    form.chooseKind(QStringLiteral("S"));
    form.CheckBox2->setChecked(true);
    form.showOrder(QStringLiteral("1#1#2025#7-25S"));
    RnalFurniture& page = *form.Mebel;
    form.PageControl1->setCurrentWidget(form.TabMebel);
    EXPECT_TRUE(page.LabelNalog->text().contains(QStringLiteral("Кујна")));
    // Gives the order one row for each operation in the catalogue, here 10 and 20. The codes
    // scanned below name these operations.
    page.Button1->click();
    EXPECT_EQ(test::gridRows(page.DBGrid1).size(), 2);

    page.PageControl->setCurrentWidget(page.TabCekiranje);
    // A code is operation/order/mark, with mark 1 for the start and 2 for the end. The four cover
    // a good start, the same start again, a code without an operation, and an end for which no
    // start was read, which is accepted.
    for (const char* code : {"20/7-25S/1", "20/7-25S/1", "/7-25S/1", "10/7-25S/2"}) {
        page.EditBarkod->setText(QString::fromLatin1(code));
        QTest::keyClick(page.EditBarkod, Qt::Key_Return);
    }
    EXPECT_TRUE(page.EditBarkod->text().isEmpty());
    // Each log row becomes result:operation:mark, where pocetok and kraj are joined because only
    // one of them is filled. A refused code still leaves a row: "ima" for the repeated one, and
    // "No" with empty fields for the one that cannot be read.
    QStringList log;
    for (page.MRbar1.first(); !page.MRbar1.eof(); page.MRbar1.next())
        log << page.MRbar1.fieldByName(QStringLiteral("dobar"))->asString() + u':' +
                   page.MRbar1.fieldByName(QStringLiteral("operacija"))->asString() + u':' +
                   page.MRbar1.fieldByName(QStringLiteral("pocetok"))->asString() +
                   page.MRbar1.fieldByName(QStringLiteral("kraj"))->asString();
    EXPECT_EQ(log.join(u' '), QStringLiteral("Ok:20:POC ima:20:POC No:: Ok:10:KRAJ"));
    // Only the two codes logged as Ok make a time card.
    EXPECT_EQ(stored("select count(*) from tex_kartoni"), QStringLiteral("2"));
    // The reset clears the log on the page, not the readings: the analysis below still finds both
    // of them.
    page.ButtonResetClick();
    EXPECT_EQ(page.MRbar1.recordCount(), 0);

    page.PageControl->setCurrentWidget(page.TabAnaliza);
    page.ButtonOdClick();
    page.ButtonOsveziClick();
    ASSERT_EQ(page.MRNA1.recordCount(), 1);
    EXPECT_EQ(page.MRNA1.fieldByName(QStringLiteral("orderno"))->asString(), QStringLiteral("7-25S"));
    // The first digit after op is the place of the operation and the second is the mark. op21 is
    // the start of the second operation, 20, and op12 the end of the first, 10. In the grid each
    // operation takes two columns, so their titles stand at 3 and 5.
    EXPECT_EQ(page.MRNA1.fieldByName(QStringLiteral("op21"))->asString(), QDate::currentDate().toString(QStringLiteral("dd-MM")));
    EXPECT_FALSE(page.MRNA1.fieldByName(QStringLiteral("op12"))->asString().isEmpty());
    EXPECT_EQ(page.DBGrid3->column(3).title, QStringLiteral("Сечење"));
    EXPECT_EQ(page.DBGrid3->column(5).title, QStringLiteral("Кантирање"));
    EXPECT_EQ(test::gridRows(page.DBGrid4).size(), 2);

    // "Барај налог": a hit lists the order; choosing it makes it current.
    page.EditBaraj->setText(QStringLiteral("7-25"));
    QTest::keyClick(page.EditBaraj, Qt::Key_Return);
    EXPECT_TRUE(page.EditBaraj->text().isEmpty());
    ASSERT_TRUE(page.DBGrid5->isVisible());
    EXPECT_EQ(test::gridRows(page.DBGrid5).size(), 1);
    // Calls the grid's click handler directly with the first row; the choice hides the list again.
    page.DBGrid5->onCellClick(0);
    EXPECT_FALSE(page.DBGrid5->isVisible());
    EXPECT_EQ(form.currentOrder(), QStringLiteral("1#1#2025#7-25S"));
    ui->dialogs().expectMessage(QStringLiteral("Не постои избор"));
    page.EditBaraj->setText(QStringLiteral("nema-takov"));
    QTest::keyClick(page.EditBaraj, Qt::Key_Return);
    form.close();
}

// The textile part follows the current work order: its header and designs
// are the order's, read again when another order becomes current; a plan's
// orders come in their number order.
TEST_F(RnalWindowTest, TextileDataFollowsTheCurrentOrder)
{
    // Order 2 is entered before order 1, and design 2 before design 1, so the expected sequences
    // can only come from sorting. Order 3 is in plan 8 and must not show up in plan 7.
    db().exec("insert into rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, plan_broj) values"
              " (1,1,2025,'S',2,'2-25S','1#1#2025#2-25S',7), (1,1,2025,'S',1,'1-25S','1#1#2025#1-25S',7),"
              " (1,1,2025,'S',3,'3-25S','1#1#2025#3-25S',8)",
              {});
    db().exec("insert into tex_nalog (corderno, nsize) values ('1#1#2025#1-25S',4), ('1#1#2025#2-25S',2)", {});
    db().exec("insert into tex_dezeni (corderno, ndez, kol0, kol1) values ('1#1#2025#1-25S',2,5,5),"
              " ('1#1#2025#1-25S',1,9,4), ('1#1#2025#2-25S',1,3,3)",
              {});
    // Linked to the source of the order header only. The test never tells tex which order to read,
    // so what it shows after openOrder() must come through that link.
    Dm6Textile tex(db(), &dm3.DQrn_nalog);
    dm3.openOrder(QStringLiteral("1#1#2025#1-25S"));
    // Walks a whole dataset and joins design number and kol0, so the same check serves both design
    // queries.
    auto designs = [](data::Dataset& ds) {
        QStringList out;
        data::eachRow(ds, [&](data::Dataset& d) { out << data::text(d, "ndez") + u':' + data::text(d, "kol0"); });
        return out.join(u' ');
    };
    EXPECT_EQ(data::number(tex.Qtex_nalog, "nsize"), 4);
    EXPECT_EQ(designs(tex.Qtex_dezeni), QStringLiteral("1:9 2:5"));
    EXPECT_EQ(designs(tex.Qtex_dez2), QStringLiteral("1:9 2:5"));

    dm3.openOrder(QStringLiteral("1#1#2025#2-25S"));
    EXPECT_EQ(data::number(tex.Qtex_nalog, "nsize"), 2);
    EXPECT_EQ(designs(tex.Qtex_dezeni), QStringLiteral("1:3"));
    EXPECT_EQ(designs(tex.Qtex_dez2), QStringLiteral("1:3"));

    // With the header closed there is no current order, and the designs must close as well instead
    // of keeping those of the last one.
    dm3.Qrn_nalog.close();
    EXPECT_FALSE(tex.Qtex_dezeni.isActive());

    // The plan's orders are read by kind and plan number, so this works although no order is open.
    tex.openPlan(shell.activation.current(), QStringLiteral("S"), 7);
    QStringList orders;
    data::eachRow(tex.Qtex_preg2, [&](data::Dataset& d) { orders << data::text(d, "orderno"); });
    EXPECT_EQ(orders, (QStringList{"1-25S", "2-25S"}));
    // These queries belong to the local tex, out of TearDown's reach, so they are closed here.
    for (data::Query* q : {&tex.Qtex_nalog, &tex.Qtex_dezeni, &tex.Qtex_dez2, &tex.Qtex_preg2})
        q->close();
}

} // namespace
} // namespace kovra::production
