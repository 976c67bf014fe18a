// The offers tab on the material-records window built headless: the delivery
// flags toggled by a click, a previous price taken into the order, the
// renumbering's message, deleting lines from the lines grid's menu, the
// controls around the line and the document, and the web-shop exchange with
// its orders panel.

#include "data/fields.h"
#include "goods/f_vi.h"
#include "goods/finance/dm1_matfin.h"
#include "ledger/openitems/dm1_openitems.h"
#include "offers_fixture.h"
#include "sales/f_vi_offers.h"
#include "sales/linetextpanel.h"
#include "sales/webshop.h"
#include "sales/webshop_page.h"
#include "core/paths.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ui/dbgrid.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

namespace kovra::sales::testing {
namespace {

using core::Currency;

class OffersTabUiTest : public OffersFixture {
protected:
    void SetUp() override
    {
        OffersFixture::SetUp();
        // The description given here comes back in the archive link's text, "01.03.2025 Порачка
        // 5".
        db().exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red) values ('pord', 'Порачка', 6, 7)"));
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (1, 18)"));
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt) values"
                            " (?,1,'A1','1#1#A1','Стол','бр.',1), (?,1,'B2','1#1#B2','Маса','бр.',1)",
                            {Knig, Knig}));
        scenario.partner(12, QStringLiteral("Фирма 12"));
        // The user holds f02 but not f00, and the renumbering test relies on that: the missing
        // right is what makes it refuse.
        login(QStringLiteral("u1"), {QStringLiteral("f02")});
        // A fixed clock keeps the results independent of the day and hour the tests run.
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
        vi = std::make_unique<goods::Tf_vi>(shell, clients, ledger, goods, matfin);
        vi->attachItems(items);
        // The window must exist first, since the tab is built on it and later deleted by it.
        tab = new OffersTab(*vi, offers, sales, goods, items, shell, ledger);
        vi->PG1->setCurrentIndex(goods::Tf_vi::PageOrders);
    }
    void TearDown() override
    {
        // The tab dies with the window, so its query is closed while the tab still exists. After
        // the reset the tab pointer must not be used.
        tab->work().Qpon1.close();
        vi.reset();
        OffersFixture::TearDown();
    }
    // Order `broj` of kind `dok` to partner 12 with lines of A1 and B2, opened.
    void order(const QString& dok, int broj)
    {
        document(M1, dok, broj, QDate(2025, 3, 1), {{QStringLiteral("A1"), "2"}, {QStringLiteral("B2"), "1"}});
        // The partner is stored twice, as a number and as the session's key for it, and both are
        // written before the chain is opened so that the header read there has them.
        db().exec(data::Sql("update dok1 set firma=12, cfirma=? where dokbroj1=?", {session().cfirma(12), key(dok, broj)}));
        openChain(dok);
        tab->CheckBox20->setChecked(true);
        // A failed ASSERT leaves this helper only, not the test that called it, so later failures
        // in a test may have their cause here.
        ASSERT_TRUE(offers.Qprof.locate(QStringLiteral("broj"), broj));
        ASSERT_EQ(offers.Qprof2.recordCount(), 2);
    }
    qint64 lines(const QString& dokbroj1)
    {
        return db().scalar(data::Sql("select count(*) from dok2 where dokbroj1=?", {dokbroj1})).toLongLong();
    }

    // The order of these members counts: matfin holds on to openitems and the window uses matfin.
    // Members are destroyed in reverse, so the window goes before what it uses.
    ledger::Dm1OpenItems openitems{test::db()};
    goods::Dm1MatFin matfin{test::db(), shell, openitems};
    std::unique_ptr<goods::Tf_vi> vi;
    OffersTab* tab = nullptr;   // owned by vi
};

TEST_F(OffersTabUiTest, AClickOnADeliveryFlagTogglesItAndGoesToTheFirstDeliveryDate)
{
    order(QStringLiteral("pord"), 1);
    offers.Qprof2.first();
    // Three deliveries with a pair of flags each. The column numbers must follow the order of the
    // grid's columns; inserting a column before them shifts the whole table.
    const struct {
        int col;
        const char* field;
    } flags[] = {{23, "conf_p1"}, {24, "rec_p1"}, {27, "conf_p2"}, {28, "rec_p2"}, {31, "conf_p3"}, {32, "rec_p3"}};
    for (const auto& f : flags) {
        SCOPED_TRACE(f.field);
        tab->DBGrid64CellClick(f.col);
        EXPECT_EQ(data::number(offers.Qprof2, f.field), 1);
        // The selection goes to column 22 even from the flags of the second and third delivery.
        EXPECT_EQ(tab->DBGrid64->selectedColumn(), 22);
        // The second click takes the flag back, which tells a toggle from a plain set and leaves
        // the line clean for the next flag.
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
    // An earlier offer to the same partner is the source of the previous price; B2 stands in it at
    // 236.
    document(M1, QStringLiteral("pon"), 1, QDate(2025, 2, 1), {{QStringLiteral("B2"), "1"}});
    db().exec(data::Sql("update dok1 set firma=12, cfirma=? where dokbroj1=?",
                        {session().cfirma(12), key(QStringLiteral("pon"), 1)}));
    db().exec(data::Sql("update dok2 set cena2=236 where dokbroj1=?", {key(QStringLiteral("pon"), 1)}));
    order(QStringLiteral("pon"), 2);
    // Called after the order is open and stands on partner 12, so that the list of previous prices
    // is made for this order.
    tab->work().refreshPreviousPrices();
    ASSERT_TRUE(tab->work().Qpon1.locate(QStringLiteral("itemno"), QStringLiteral("B2")));
    tab->DBGrid66DblClick();
    // The double click changes the line in the dataset; without this call the table would still
    // hold the old price.
    offers.applyOfferLines();
    // Still two lines: B2 was already in the order, so its line is repriced and no third one is
    // added.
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
    // Number 40 is free and the box is ticked, so neither of these explains the refusal; the
    // user's missing right does.
    tab->Edit93->setText(QStringLiteral("40"));
    tab->Label522Click();
    EXPECT_TRUE(shown("Промената нема да се изврши, неправилни параметри"));
    // The box is emptied after a refusal too, so the number has to be typed again for another try.
    EXPECT_TRUE(tab->Edit93->text().isEmpty());
    EXPECT_EQ(headerNumber(), 12);
    EXPECT_EQ(lines(key(QStringLiteral("pon"), 12)), 2);
}

TEST_F(OffersTabUiTest, TheSearchColumnPutsTheItemFoundIntoTheLine)
{
    order(QStringLiteral("pon"), 1);
    offers.Qprof2.first();
    // The item typed replaces the one on the current line; no line is added for it.
    tab->searchLine(QStringLiteral("B2"));
    EXPECT_EQ(data::text(offers.Qprof2, "itemno"), QStringLiteral("B2"));
    // An unknown item gives a message and leaves the line as it was, with B2 from the step before.
    tab->searchLine(QStringLiteral("НЕМА-ТАКОВ"));
    EXPECT_TRUE(shown("Нема избор"));
    EXPECT_EQ(data::text(offers.Qprof2, "itemno"), QStringLiteral("B2"));
}

TEST_F(OffersTabUiTest, DeletingSelectedLinesWithoutThePermissionDeletesTheCurrentOneOnly)
{
    order(QStringLiteral("pon"), 1);
    // Without this permission the selection must not count, although both lines are selected
    // below.
    shell.setWholeDocument(false);
    tab->DBGrid64->setMultiSelect(true);
    tab->DBGrid64->selectAllRows();
    tab->N25Click();
    // One of the two lines is left: the current one was deleted and the other survived.
    EXPECT_EQ(lines(key(QStringLiteral("pon"), 1)), 1);
}

// ---------------------------------------------------------------- around the line and the document

TEST_F(OffersTabUiTest, TheArchiveLinkNamesTheShownDocument)
{
    // No document of this kind is stored yet, so the chain opens empty and the link must stay
    // unset.
    openChain(QStringLiteral("pord"));
    EXPECT_FALSE(tab->archiveLink().isSet());   // no document shown
    order(QStringLiteral("pord"), 5);
    const books::DocLink link = tab->archiveLink();
    const QString k = key(QStringLiteral("pord"), 5);
    EXPECT_EQ(link.poteklo, QStringLiteral("MAT3"));
    EXPECT_EQ(link.poteklo2, QStringLiteral("MT3"));
    EXPECT_EQ(link.vrska, k);
    // The group is the key without its last part: a key of the form x#y#5 gives x#y, which
    // documents differing only in that part share.
    EXPECT_EQ(link.grupa, k.left(k.lastIndexOf(u'#')));
    EXPECT_EQ(link.firma, 12);
    EXPECT_EQ(link.opis1, QStringLiteral("Ponudi-Profakturi: "));
    // The text is put together from the document's date, the description of its kind and its
    // number.
    EXPECT_EQ(link.opis2, QStringLiteral("01.03.2025 Порачка 5"));
    EXPECT_EQ(link.opis3, QStringLiteral("Фирма 12"));
}

TEST_F(OffersTabUiTest, TheLineTextFollowsTheCurrentLineAndIsSaved)
{
    order(QStringLiteral("pon"), 1);
    offers.Qprof2.first();
    tab->Button282Click();
    ASSERT_FALSE(tab->Panel19->isHidden());
    tab->Panel19->memo->setPlainText(QStringLiteral("Со монтажа,\nво два дела"));
    // The memo has to be written back before the line changes, because moving to another line
    // fills it with that line's text.
    tab->Panel19->writeBack();
    // Remembered now, so that the check at the end reads the same line whichever item came first.
    const QString item = data::text(offers.Qprof2, "itemno");
    offers.Qprof2.next();
    // The second line has no text of its own, so an empty memo shows that the first line's text
    // does not linger.
    EXPECT_TRUE(tab->Panel19->memo->toPlainText().isEmpty());
    offers.Qprof2.first();
    EXPECT_EQ(tab->Panel19->memo->toPlainText(), QStringLiteral("Со монтажа,\nво два дела"));
    tab->Label_panel19Click();
    EXPECT_TRUE(tab->Panel19->isHidden());
    offers.applyOfferLines();   // as leaving the lines grid does
    EXPECT_EQ(db().scalar(data::Sql("select descrplus from dok2 where dokbroj1=? and itemno=?",
                                    {key(QStringLiteral("pon"), 1), item}))
                  .toString(),
              QStringLiteral("Со монтажа,\nво два дела"));
}

TEST_F(OffersTabUiTest, TheOperatorPickedFromTheListIsResponsibleForTheDocument)
{
    scenario.user(QStringLiteral("u2"), QStringLiteral("Втор оператор"), {QStringLiteral("f02")});
    order(QStringLiteral("pon"), 1);
    // The list of operators is read again here, after u2 was added; an older reading would not
    // contain the new user.
    shell.reopenOperators(true, {});
    tab->DBText152Click();
    ASSERT_FALSE(tab->DBLookupListBox4->isHidden());
    ASSERT_TRUE(shell.Qusers.locate(QStringLiteral("user_id"), QStringLiteral("u2")));
    // The pick is written to the header at once: the table is read next with no separate save
    // between.
    tab->DBLookupListBox4Click();
    EXPECT_TRUE(tab->DBLookupListBox4->isHidden());
    EXPECT_EQ(db().scalar(data::Sql("select kmc_id from dok1 where dokbroj1=?", {key(QStringLiteral("pon"), 1)}))
                  .toString(),
              QStringLiteral("u2"));
    // The name shown must follow the stored id, so it is compared with the picked row of the
    // operators' list.
    EXPECT_EQ(data::text(offers.Qprof1, "kmc_ime"), data::text(shell.Qusers, "user_ime"));
}

// Service jobs are searched by reference and device in the workstation's
// shop only; a pick moves the list to the job.
TEST_F(OffersTabUiTest, TheServiceSearchKeepsToTheShopAndMovesTheList)
{
    const QString P1 = QStringLiteral("P1");
    warehouse(P1);
    db().exec(data::Sql("update comp set prod_mp=? where comp_id='ws1'", {P1}));
    const struct {
        QString mag;
        int broj;
        const char* mzr;
        // Job 3 lies in M1, outside the workstation's shop, but matches "laptop", "r-1" and "HP".
        // It must be missing from each result, and for "HP" that leaves nothing.
        const char* datafak;
    } jobs[] = {{P1, 1, "R-11", "LAPTOP ACER"}, {P1, 2, "R-12", "PRINTER"}, {M1, 3, "R-13", "LAPTOP HP"}};
    for (const auto& j : jobs) {
        document(j.mag, QStringLiteral("srvs"), j.broj, QDate(2025, 3, 1), {});
        db().exec(data::Sql("update dok1 set mzr=?, datafak=?, vozac='Клиент' where dokbroj1=?",
                            {QLatin1String(j.mzr), QLatin1String(j.datafak), key(QStringLiteral("srvs"), j.broj, j.mag)}));
    }
    openChain(QStringLiteral("srvs"));
    const struct {
        const char* typed;
        QList<qint64> found;
    } cases[] = {{"laptop", {1}}, {"r-1", {1, 2}}, {"#PRINTER", {2}}, {"HP", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The grid and the messages of the case before are cleared, or they would decide the
        // checks below.
        tab->DBGrid150->hide();
        ui->dialogs().clearShown();
        tab->showServiceSearch(QString::fromUtf8(c.typed));
        QList<qint64> found;
        data::Query& q = tab->work().Qnajservis;
        // Rows are read by their index, and a query that was not opened counts as having none.
        for (int r = 0; q.isActive() && r < q.recordCount(); ++r)
            found << q.valueAt(r, q.fieldByName(QStringLiteral("broj"))->index()).toLongLong();
        EXPECT_EQ(found, c.found);
        // The two outcomes exclude each other: either the grid shows with the jobs found or the
        // message tells that there is no choice.
        EXPECT_EQ(tab->DBGrid150->isHidden(), c.found.isEmpty());
        EXPECT_EQ(shown("Не постои избор"), c.found.isEmpty());
    }
    // One job matches, so the click below can only pick number 2.
    tab->showServiceSearch(QStringLiteral("R-12"));
    tab->DBGrid150CellClick();
    EXPECT_TRUE(tab->DBGrid150->isHidden());
    EXPECT_EQ(data::number(offers.Qprof, "broj"), 2);
}

// ---------------------------------------------------------------- web shop

class OffersWebTest : public OffersTabUiTest {
protected:
    void SetUp() override
    {
        OffersTabUiTest::SetUp();
        ASSERT_TRUE(work.isValid());
        // The work folder is set before the web shop is attached, so the files exchanged with the
        // connector land in the temporary folder, which is removed with the test object.
        core::paths::setWorkDir(work.path());
        tab->attachWebShop(reports);
        shop = tab->webShop();
        ASSERT_NE(shop, nullptr);
    }
    void TearDown() override
    {
        shop->Qweb_task.close();
        reports.Qvlezizlez.close();
        // An environment variable belongs to the whole process and would otherwise reach the tests
        // that run later.
        qunsetenv("KOVRA_WEB_CONNECTOR");
        OffersTabUiTest::TearDown();
    }
    QString path(const char* name) { return QDir(work.path()).filePath(QLatin1String(name)); }
    void writeFile(const QString& file, const QByteArray& bytes)
    {
        // The file is closed when f goes out of scope, so the bytes are on disk when the helper
        // returns.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The connector program (the desktop records its starts; the test
    // answers a request for orders with `orders`).
    void fakeConnector(const QByteArray& orders)
    {
        answer = orders;
        const QString script = path("connector.sh");
        // The script does nothing; it has to exist and be executable so that the variable points
        // to a real program.
        writeFile(script, QByteArray("#!/bin/sh\nexit 0\n"));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("KOVRA_WEB_CONNECTOR", script.toUtf8());
    }
    // The command letter of the connector's last start ("" when none).
    QString lastCommand()
    {
        const auto& started = ui->desktop().started;
        // The arguments hold the command letter at index 1 and the file at index 2. A start with
        // fewer than three counts as none.
        return started.isEmpty() || started.last().arguments.size() < 3 ? QString() : started.last().arguments[1];
    }
    // With api 0 the task runs daily, with 1 it works in API mode; aktiven 0 switches it off. The
    // row belongs to the session's client and workstation, so log in before calling this.
    void task(int api, int aktiven = 1)
    {
        db().exec(data::Sql("insert into web_task (kn_cli, comp_id, vocas, mag, imefajl, api, aktiven)"
                            " values (?,?,?,?,?,?,?)",
                            {session().kn_cli(), session().compId, QTime(9, 0), M1, path("zaliha.json"), api, aktiven}));
    }
    // The orders read through the connector as the orders request reads them.
    void readOrders()
    {
        // The request starts the connector with "R" and the name of the answer file, then leaves a
        // timer waiting for that file. The answer is written in between, and the timer's handler
        // is called by hand, so no time passes. Finding the file stops the timer. Call
        // fakeConnector() first: it sets both the program and the answer.
        tab->webTasks->requestWebOrders();
        ASSERT_TRUE(tab->webTasks->Timer15->isActive());
        ASSERT_EQ(lastCommand(), QStringLiteral("R"));
        ASSERT_EQ(ui->desktop().started.last().arguments[2], WebShop::ordersFile());
        writeFile(WebShop::ordersFile(), answer);
        tab->webTasks->Timer15Timer();
        EXPECT_FALSE(tab->webTasks->Timer15->isActive());
    }
    QStringList listed(ui::DBGrid* grid, const char* field)
    {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->valueAt(r, QLatin1String(field)).toString();
        return out;
    }
    qint64 ordersOf(const QString& id)
    {
        return db().scalar(data::Sql("select count(*) from dok1 where dok='pork' and orderno=?", {id})).toLongLong();
    }

    QTemporaryDir work;
    QByteArray answer;
    goods::Dm1GoodsReports reports{test::db(), shell, openitems};
    WebShop* shop = nullptr;
};

TEST_F(OffersWebTest, TheTaskPageSitsInTheWebSubTab)
{
    EXPECT_EQ(tab->PageControl6->widget(OffersTab::kSubWeb), tab->webPage);
    EXPECT_TRUE(tab->webPage->isAncestorOf(tab->webTasks));
    // The panel with the orders hangs on the window's own page, not in the web sub-tab.
    EXPECT_EQ(tab->PanelWebOrders->parentWidget(), vi->t_komercija);
    EXPECT_TRUE(tab->PanelWebOrders->isHidden());
}

// Two orders from the connector are listed; each take-over makes its order
// document and leaves the panel, which closes after the last.
TEST_F(OffersWebTest, TheOrdersPanelTakesOverItsOrdersOneByOne)
{
    // One piece of A1 in stock with none reserved, against the two that order 501 asks for; this
    // is what colours the quantity.
    db().exec(data::Sql("insert into zaliha (knig, client, godina, kcg, mag, itemno, kcgmi, kolicina, rezerv)"
                        " values (?,?,?,?,?,'A1',?,1,0)",
                        {Knig, Client, Godina, kcg(), M1, kcg() + u'#' + M1 + QStringLiteral("#A1")}));
    openChain(QStringLiteral("pork"));
    // A line with "id:" begins an order and "start:" begins an item. The second order gives no
    // address or place, so those are optional.
    fakeConnector("id:501\nime:Ana Petrovska\nadresa:Ulica 1\nmesto:Skopje\nstart:\nsku:A1\nqty:2\nprice:118\n"
                  "id:502\nime:Marko\nstart:\nsku:B2\nqty:1\nprice:59\n");
    readOrders();
    // The answer file is removed once it is read, so it cannot be taken for the answer to a later
    // request.
    EXPECT_FALSE(QFileInfo::exists(WebShop::ordersFile()));
    ASSERT_FALSE(tab->PanelWebOrders->isHidden());
    EXPECT_TRUE(vi->ordersvotek);
    EXPECT_EQ(listed(tab->PanelWebOrders->GridOrders, "id"), (QStringList{"501", "502"}));
    // The items grid shows the items of the current order, 501, and not those of both.
    EXPECT_EQ(listed(tab->PanelWebOrders->GridItems, "itemno"), QStringList{"A1"});
    // Two ordered, one in stock: the quantity is red.
    ui::CellStyle style;
    // The drawing hook is called directly, since nothing is painted here; it changes the style
    // passed in.
    tab->PanelWebOrders->GridItems->onDrawCell(0, tab->PanelWebOrders->GridItems->columnOf(QStringLiteral("qty")), style);
    EXPECT_EQ(style.foreground, QColor(Qt::red));

    tab->PanelWebOrders->ButtonTakeOver->click();
    ASSERT_EQ(ordersOf(QStringLiteral("ID:501")), 1);
    const QString k = db().scalar(QStringLiteral("select dokbroj1 from dok1 where orderno='ID:501'")).toString();
    const struct {
        const char* column;
        int units;
    } figures[] = {{"kol0", 2}, {"cena02", 118}, {"iznos02", 236}, {"cena01", 100}};
    for (const auto& f : figures) {
        SCOPED_TRACE(f.column);
        const QString v = db().scalar(data::Sql(QStringLiteral("select %1 from dok2 where dokbroj1=? and itemno='A1'")
                                                    .arg(QLatin1String(f.column)),
                                                {k}))
                              .toString();
        EXPECT_EQ(Currency::fromString(v), Currency::fromUnits(f.units));
    }
    // The chain moves to the new document, so the operator sees the order just made.
    EXPECT_EQ(data::text(offers.Qprof1, "orderno"), QStringLiteral("ID:501"));
    // The other order stays on the panel with its own items.
    EXPECT_FALSE(tab->PanelWebOrders->isHidden());
    // The flag stays set while an order is waiting on the panel and is cleared with the last one,
    // in the window and in the shop alike.
    EXPECT_TRUE(vi->ordersvotek);
    EXPECT_EQ(listed(tab->PanelWebOrders->GridOrders, "id"), QStringList{"502"});
    EXPECT_EQ(listed(tab->PanelWebOrders->GridItems, "itemno"), QStringList{"B2"});

    tab->PanelWebOrders->ButtonTakeOver->click();
    EXPECT_EQ(ordersOf(QStringLiteral("ID:502")), 1);
    EXPECT_TRUE(tab->PanelWebOrders->isHidden());
    EXPECT_FALSE(vi->ordersvotek);
    EXPECT_FALSE(shop->ordersvotek);

    // Read again, the orders taken over are not listed.
    readOrders();
    EXPECT_TRUE(tab->PanelWebOrders->isHidden());
    EXPECT_EQ(ordersOf(QStringLiteral("ID:501")), 1);
}

TEST_F(OffersWebTest, ARefusedTakeOverKeepsTheOrderOnThePanel)
{
    // Replaces the login made in SetUp, which would have been allowed to write.
    login(QStringLiteral("u3"), {});   // no right to write documents or partners
    openChain(QStringLiteral("pork"));
    fakeConnector("id:601\nime:Nov Kupuvac\nstart:\nsku:A1\nqty:1\nprice:118\n");
    readOrders();
    ASSERT_FALSE(tab->PanelWebOrders->isHidden());
    tab->PanelWebOrders->ButtonTakeOver->click();
    EXPECT_EQ(ordersOf(QStringLiteral("ID:601")), 0);
    EXPECT_FALSE(ui->dialogs().messages().isEmpty());
    // The order leaves the panel only when its document was made, so after a refusal it can be
    // taken over again.
    EXPECT_EQ(listed(tab->PanelWebOrders->GridOrders, "id"), QStringList{"601"});
    EXPECT_FALSE(tab->PanelWebOrders->isHidden());
}

// Each activation of a client-year stops the timers and chooses again: the
// daily run, API mode (sending after every stock rebuild) or neither.
TEST_F(OffersWebTest, EachActivationChoosesTheDailyRunOrApiMode)
{
    openChain(QStringLiteral("pork"));
    // The connector needs no orders here; it has to be present for the sending further down.
    fakeConnector({});
    task(0);
    activate();
    EXPECT_TRUE(tab->webTasks->Timer11->isActive());
    EXPECT_FALSE(vi->webapi);

    // Changing the row has no effect by itself: the mode is chosen at an activation, so one
    // follows each change.
    db().exec(QStringLiteral("update web_task set api=1"));
    activate();
    EXPECT_FALSE(tab->webTasks->Timer11->isActive());
    EXPECT_TRUE(vi->webapi);
    EXPECT_FALSE(tab->webTasks->PanelApi->isHidden());
    // A stock rebuild sends the queued items.
    goods.dodaj_nesred(M1, QStringLiteral("A1"), 1);
    goods.sredi_nesred();
    EXPECT_TRUE(QFile(path("zaliha.json")).exists());
    EXPECT_EQ(lastCommand(), QStringLiteral("S"));

    db().exec(QStringLiteral("update web_task set aktiven=0"));
    activate();
    EXPECT_FALSE(tab->webTasks->Timer11->isActive());
    EXPECT_FALSE(vi->webapi);
}

TEST_F(OffersWebTest, ImportOrdersSaysTheImportFormIsMissingOnlyWithTasksAndThePermission)
{
    openChain(QStringLiteral("pork"));
    // Messages pile up during the test and are not cleared, so the two checks that expect none
    // must come before the one that expects the message.
    const auto said = [this] {
        for (const QString& m : ui->dialogs().messages())
            if (m.contains(QStringLiteral("увоз на нарачки")))
                return true;
        return false;
    };
    shell.setWholeDocument(true);
    tab->webTasks->Label472Click();
    EXPECT_FALSE(said());   // no task
    task(0);
    // The task was inserted by SQL, so the shop has to read its tasks again before it knows of
    // one. From here on, the permission alone decides.
    shop->openTasks();
    shell.setWholeDocument(false);
    tab->webTasks->Label472Click();
    EXPECT_FALSE(said());
    shell.setWholeDocument(true);
    tab->webTasks->Label472Click();
    EXPECT_TRUE(said());
}

} // namespace
} // namespace kovra::sales::testing
