// The web shop's exchange: the stock file (CSV and JSON against golden
// files), the changed-items file, the daily run on a fake clock, and the
// orders file dropped by a small fake connector program.

#include "goods/goods_fixture.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/openitems/dm1_openitems.h"
#include "office/desktop.h"
#include "sales/webshop.h"
#include "sales/webshop_page.h"
#include "ui/dbgrid.h"
#include "support/recording_desktop.h"

#include "core/errors.h"
#include "core/paths.h"
#include "data/fields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QTimer>
#include <QTemporaryDir>
#include <QThread>

namespace kovra::sales::testing {
namespace {

using core::Currency;
using goods::testing::GoodsTest;

// Reads without newline translation, so comparisons are byte for byte. A file that is missing or
// cannot be opened gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper but not the
// calling test, which runs on with the failure recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Needs KOVRA_SOURCE_DIR to name the root of the source tree, so the test does not depend on the
// directory it is started from.
QByteArray golden(const char* name)
{
    return fileBytes(qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/tests/sales/golden/")
                     + QLatin1String(name));
}

TEST(WebShopForms, TextsQuantitiesAndJsonLines)
{
    // A comma would split the CSV field, so it is replaced by two spaces, which with the blank
    // after it makes three. A CR LF pair becomes one space, as a single LF does.
    EXPECT_EQ(webCsvText(QStringLiteral("Стол, дрвен\r\nбел\nx")), QStringLiteral("Стол   дрвен бел x"));
    // Quote and backslash get a backslash in front, the tab has its short form, and the other
    // control character is written with four hex digits.
    EXPECT_EQ(webJsonText(QStringLiteral("A\"1\\2\t\x01")), QStringLiteral("A\\\"1\\\\2\\t\\u0001"));
    const struct {
        const char* q;
        const char* text;
    } quantities[] = {{"4", "4"}, {"-2", "-2"}, {"1.5", "1.5"}, {"0.0001", "0.0001"}, {"0", "0"}, {"1000", "1000"}};
    // The text has no trailing zeros, no point after a whole number and no thousands separator, so
    // that it can stand as a JSON number.
    for (const auto& c : quantities)
        EXPECT_EQ(webQuantity(Currency::fromString(QLatin1String(c.q))), QLatin1String(c.text)) << c.q;
    // A negative quantity is sent as 0. The line ends with a comma even if no other item follows,
    // so the writer of the file has to close the array with an entry of its own.
    EXPECT_EQ(webJsonLine(QStringLiteral("A\"B"), Currency::fromString(QStringLiteral("-3"))),
              QStringLiteral("{\"sku\":\"A\\\"B\", \"qty\":0},"));
    EXPECT_EQ(webJsonLine(QStringLiteral("A1"), Currency::fromString(QStringLiteral("2.5"))),
              QStringLiteral("{\"sku\":\"A1\", \"qty\":2.5},"));
}

// A task is due when it is active, has a file name, the trigger has passed today and its last run
// was before today's trigger. Comparing dates alone would be wrong: a run at 8:00 does not count
// for a trigger at 9:00, so at 9:10 the task is due.
TEST(WebShopDailyRun, OnceADayAfterTheTrigger)
{
    const QDate today(2025, 6, 10);
    const QTime trigger(9, 0);
    const QDateTime before(today, QTime(8, 59)), after(today, QTime(9, 10));
    const struct {
        const char* name;
        bool aktiven;
        const char* file;
        // An invalid time stands for a task that has never run.
        QDateTime lasttime;
        QDateTime now;
        bool due;
    } cases[] = {
        {"before the trigger", true, "z.csv", QDateTime(today.addDays(-1), QTime(9, 5)), before, false},
        {"after the trigger, run yesterday", true, "z.csv", QDateTime(today.addDays(-1), QTime(9, 5)), after, true},
        {"already run today", true, "z.csv", QDateTime(today, QTime(9, 1)), after, false},
        {"run today before the trigger", true, "z.csv", QDateTime(today, QTime(8, 0)), after, true},
        {"new task, never run", true, "z.csv", QDateTime(), after, true},
        {"new task before its trigger", true, "z.csv", QDateTime(), before, false},
        {"inactive", false, "z.csv", QDateTime(), after, false},
        {"no file", true, " ", QDateTime(), after, false},
    };
    for (const auto& c : cases) {
        WebTaskTimes t;
        t.aktiven = c.aktiven;
        t.imefajl = QLatin1String(c.file);
        t.vocas = trigger;
        t.lasttime = c.lasttime;
        EXPECT_EQ(webTaskDue(t, c.now), c.due) << c.name;
    }
}

// The word start ends the head of an order and opens its items. A line without a colon is passed
// over, but a number that cannot be read stops the whole file.
TEST(WebShopOrdersFile, LinesWithoutColonSkippedAndBadNumbersStop)
{
    const QString text = QStringLiteral(
        "id:7\nime:Petar\nadresa:Ulica 1\ndata:05-06-2025\nstart:\nsku:a1\nqty:2\nprice:118\n"
        "a line without a colon\n"
        "id:8\nime:x\nstart:\nsku:b\nqty:1\nprice:5\n");
    const QDateTime now(QDate(2025, 6, 10), QTime(10, 0));
    // The callback answers whether an order was taken over before. It says yes to 8, so that order
    // and its item b are both left out.
    const WebOrdersFile read = parseWebOrders(text, QStringLiteral("web_orders.txt"), now, [](qint64 id) { return id == 8; });
    ASSERT_EQ(read.orders.size(), 1u);
    EXPECT_EQ(read.orders[0].id, 7);
    // The Latin name comes back in Cyrillic capitals.
    EXPECT_EQ(read.orders[0].ime, QStringLiteral("ПЕТАР"));
    // Day comes before month: 05-06-2025 is 5 June, not 6 May.
    EXPECT_EQ(read.orders[0].data.date(), QDate(2025, 6, 5));
    ASSERT_EQ(read.items.size(), 1u);
    EXPECT_EQ(read.items[0].itemno, QStringLiteral("A1"));
    EXPECT_EQ(read.items[0].qty, Currency::fromUnits(2));
    EXPECT_EQ(read.items[0].price, Currency::fromUnits(118));

    // The bad numbers are an id with a letter after it, a quantity in words and an empty price.
    // The last shows that an empty value is an error and is not read as 0.
    for (const char* bad : {"id:7x\n", "id:7\nstart:\nsku:a\nqty:two\n", "id:7\nstart:\nsku:a\nqty:1\nprice:\n"}) {
        try {
            parseWebOrders(QLatin1String(bad), QStringLiteral("/w/web_orders.txt"), now, {});
            ADD_FAILURE() << bad;
        } catch (const core::FileError& e) {
            // The message has to lead the user to the place, so it carries both the path of the
            // file and a row.
            EXPECT_TRUE(e.text().contains(QStringLiteral("/w/web_orders.txt"))) << qPrintable(e.text());
            EXPECT_TRUE(e.text().contains(QStringLiteral("ред"))) << qPrintable(e.text());
        }
    }
}

// The tests run on a fake clock that starts at 10:00 on 10 June 2025 and write into a temporary
// work directory. Time passes only when a test assigns to now.
class WebShopTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        ASSERT_TRUE(work.isValid());
        // Files that the shop names itself, such as input_file.txt and the orders file, are then
        // kept apart for each test.
        core::paths::setWorkDir(work.path());
        // The function reads the member at each call, so a later change of now is seen by the shop
        // at once.
        shell.clock = [this] { return now; };
        // The comma in the description of A and the missing barcode of B are there for the CSV
        // file.
        item("A", "Стол, дрвен", "100.4", "8");
        item("B", "Маса", "50.5", "");
    }
    void TearDown() override
    {
        // The members are destroyed only after TearDown has ended, so their datasets are closed by
        // hand before the base fixture finishes.
        shop.Qweb_task.close();
        reports.Qvlezizlez.close();
        // The variable belongs to the process, so a connector left set would change how the next
        // test runs.
        qunsetenv("KOVRA_WEB_CONNECTOR");
        GoodsTest::TearDown();
    }
    void item(const QString& itemno, const QString& opis, const char* cena0, const QString& barkod)
    {
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em, cena0, cena1, barkod, vozilo)"
                            " values (?,?,?,?,?,?,?,?,?,?)",
                            {Knig, 1, itemno, session().citemno(itemno), opis, QStringLiteral("бр."),
                             QString::fromLatin1(cena0), QStringLiteral("90"), barkod, QStringLiteral("доп")}));
    }
    // Item A: in 10, out 3, 1 carried from 1 to 2, 2 reserved to tomorrow
    // and 5 whose reservation ended yesterday; item B: 2 out of nothing.
    void stock()
    {
        document("1", "prd", 1, QDate(2025, 1, 5), {{"A", "10"}});
        document("1", "isk", 1, QDate(2025, 2, 5), {{"A", "3"}, {"B", "2"}});
        document("1", "pren", 2, QDate(2025, 3, 5), {{"A", "1"}}, QStringLiteral("2"));
        document("1", "porac", 1, QDate(2025, 6, 1), {{"A", "2"}});
        document("1", "porac", 2, QDate(2025, 6, 1), {{"A", "5"}});
        // valuta2 is the last day of the reservation. Both dates are reckoned from now, so stock()
        // has to run before a test moves the clock to another day.
        db().exec(data::Sql("update dok1 set valuta2=? where dok='porac' and broj=1", {now.date().addDays(1)}));
        db().exec(data::Sql("update dok1 set valuta2=? where dok='porac' and broj=2", {now.date().addDays(-1)}));
        db().exec(data::Sql("update clients set rezerv=1 where knig=? and client=?", {Knig, Client}));
    }
    // A task of warehouses 1 and 2 writing `file`; made current.
    void task(const QString& file, int api = 0, const QDateTime& lasttime = {})
    {
        // The trigger is 9:00, one hour before the clock's start, so a new task is due at once
        // unless the test moves the clock back. An invalid lasttime is stored as null, which means
        // never run.
        db().exec(data::Sql("insert into web_task (kn_cli, comp_id, vocas, mag, mag2, imefajl, api, lasttime)"
                            " values (?,?,?,?,?,?,?,?)",
                            {session().kn_cli(), session().compId, QTime(9, 0), QStringLiteral("1"), QStringLiteral("2"),
                             file, api, lasttime.isValid() ? QVariant(lasttime) : QVariant()}));
        // The row was inserted past the dataset, so the tasks are opened again to make it appear
        // there.
        shop.openTasks();
        shop.Qweb_task.last();
    }
    // Has no condition, so it suits a table with a single task.
    QVariant lasttime() { return db().scalar(QStringLiteral("select lasttime from web_task")); }
    QString path(const char* name) { return QDir(work.path()).filePath(QLatin1String(name)); }
    // A connector program: asked for orders, it leaves the orders file named
    // by its third argument.
    void fakeConnector(const QByteArray& orders)
    {
        writeFile(path("orders.src"), orders);
        const QString script = path("connector.sh");
        // The script answers just the request for orders, marked R, and does nothing for other
        // calls. It copies to a .part file and then renames it, so the poll cannot meet a
        // half-written orders file. The source stays in place, and a second request works as well.
        writeFile(script, QByteArray("#!/bin/sh\n[ \"$2\" = R ] && cp \"") + path("orders.src").toUtf8()
                              + QByteArray("\" \"$3.part\" && mv \"$3.part\" \"$3\"\nexit 0\n"));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("KOVRA_WEB_CONNECTOR", script.toUtf8());
    }
    // The connector runs as a process of its own, so its file turns up some time later. Waits up
    // to 200 times 25 ms, which is 5 seconds, and then reports whether the file is there.
    bool waitFor(const QString& file)
    {
        for (int i = 0; i < 200 && !QFileInfo::exists(file); ++i)
            QThread::msleep(25);
        return QFileInfo::exists(file);
    }

    QDateTime now{QDate(2025, 6, 10), QTime(10, 0)};
    QTemporaryDir work;
    // The order of these three matters: reports is built on openitems and shop on reports, and
    // they are destroyed in reverse.
    ledger::Dm1OpenItems openitems{test::db()};
    goods::Dm1GoodsReports reports{test::db(), shell, openitems};
    WebShop shop{test::db(), shell, reports};
};

TEST_F(WebShopTest, StockFileTakesReservationsOutAndMatchesTheGoldenFiles)
{
    stock();
    task(path("zaliha.csv"));
    const std::vector<WebStockItem> items = shop.stockItems().value();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].itemno, QStringLiteral("A"));
    // Warehouse 1 has 10 - 3 - 1 = 6 pieces, less the 2 still reserved, which leaves 4. The 5
    // whose reservation ended yesterday are free again. With the 1 in warehouse 2 the total is 5.
    EXPECT_EQ(items[0].kol[0], Currency::fromUnits(4));
    EXPECT_EQ(items[0].kol[1], Currency::fromUnits(1));
    EXPECT_EQ(items[0].kvlez, Currency::fromUnits(5));
    // The stock list keeps the negative quantity. It is the JSON line that turns it into 0.
    EXPECT_EQ(items[1].kvlez, Currency::fromUnits(-2));

    ASSERT_TRUE(shop.writeStockFile());
    const QByteArray csv = fileBytes(path("zaliha.csv"));
    EXPECT_EQ(csv, golden("web_stock.csv")) << csv.toStdString();
    EXPECT_EQ(csv.count('\n'), 1 + 2);   // the header and one line per item
    EXPECT_EQ(lasttime().toDateTime(), now);

    // The api flag decides the format, not the file name: the same zaliha.csv is now written as
    // JSON.
    db().exec(QStringLiteral("update web_task set api=1"));
    shop.openTasks();
    ASSERT_TRUE(shop.writeStockFile());
    const QByteArray json = fileBytes(path("zaliha.csv"));
    EXPECT_EQ(json, golden("web_stock.json")) << json.toStdString();
    // The opening bracket, two items and the closing entry with a blank sku.
    EXPECT_EQ(json.count('\n'), 1 + 2 + 1);
}

// Without a file name the task must not count as run, so its earlier time has to survive.
TEST_F(WebShopTest, TaskWithoutFileNameWritesNothingAndKeepsItsLastTime)
{
    stock();
    const QDateTime earlier(QDate(2025, 6, 1), QTime(9, 30));
    task(QString(), 0, earlier);
    EXPECT_FALSE(shop.writeStockFile());
    EXPECT_EQ(lasttime().toDateTime(), earlier);
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(WebShopTest, ChangedItemsFileHasOneLinePerQueuedItem)
{
    stock();
    // This first rebuild runs before the subscription below, so it writes no file.
    goods.dodaj_nesred(QStringLiteral("2"), QStringLiteral("A"), 1);
    goods.sredi_nesred();
    // The rebuild hands its queue on before emptying it.
    task(path("changed.json"), 1);
    QByteArray written;
    goods.stock.queueRebuilt.subscribe([&](const data::MemTable& queue) {
        // A failed ASSERT here leaves just the callback. written then stays empty, and the
        // comparison at the end fails too.
        ASSERT_TRUE(shop.writeChangedFile(queue));
        written = fileBytes(path("changed.json"));
    });
    goods.dodaj_nesred(QStringLiteral("1"), QStringLiteral("A"), 1);
    goods.dodaj_nesred(QStringLiteral("1"), QStringLiteral("B"), 1);
    // Both entries are queued for warehouse 1, yet A is sent with its quantity over both
    // warehouses of the task, 4 + 1 = 5. The blank sku at the end closes the array after the comma
    // of the last item.
    goods.sredi_nesred();
    // A: 6 in warehouse 1 less 2 reserved, and 1 in 2; B: -2 in 1, sent as 0.
    EXPECT_EQ(written, QByteArray("[\n{\"sku\":\"A\", \"qty\":5},\n{\"sku\":\"B\", \"qty\":0},\n{\"sku\":\" \", \"qty\": 0}]\n"));
}

TEST_F(WebShopTest, DailyRunWritesDueTasksOnceAndPausedApiTasksSendNothing)
{
    stock();
    test::RecordingDesktop desktop;
    // While this is in scope, programs are recorded and not started, so the connector's path need
    // not exist.
    office::ScopedDesktop scoped(desktop);
    qputenv("KOVRA_WEB_CONNECTOR", "/opt/shop/connector");
    task(path("zaliha.csv"));

    now = QDateTime(now.date(), QTime(8, 0));
    // True means that the daily run goes on, even if no task was due at this tick.
    EXPECT_TRUE(shop.dailyTick());
    EXPECT_FALSE(QFileInfo::exists(path("zaliha.csv")));   // before the trigger
    now = QDateTime(now.date(), QTime(9, 5));
    EXPECT_TRUE(shop.dailyTick());
    EXPECT_TRUE(QFileInfo::exists(path("zaliha.csv")));
    // With the file removed, a second run at 9:15 would show itself by writing it again.
    QFile::remove(path("zaliha.csv"));
    now = QDateTime(now.date(), QTime(9, 15));
    EXPECT_TRUE(shop.dailyTick());
    EXPECT_FALSE(QFileInfo::exists(path("zaliha.csv")));   // already run today

    // An API task while paused: no file, no connector, its lasttime kept.
    db().exec(QStringLiteral("delete from web_task"));
    // This task has never run and its trigger has passed, so the pause is the one thing that holds
    // it back.
    task(path("api.json"), 1);
    shop.send = WebShop::Send::Pause;
    EXPECT_TRUE(shop.dailyTick());
    EXPECT_FALSE(QFileInfo::exists(path("api.json")));
    EXPECT_TRUE(desktop.started.isEmpty());
    // The time has to stay empty, or the task would count as run today and would not be sent once
    // the pause ends.
    EXPECT_TRUE(lasttime().isNull());
    // Not paused: the whole stock, the connector told to send, back to automatic.
    shop.send = WebShop::Send::Automatic;
    EXPECT_TRUE(shop.dailyTick());
    EXPECT_TRUE(QFileInfo::exists(path("api.json")));
    ASSERT_EQ(desktop.started.size(), 1);
    EXPECT_EQ(desktop.started[0].program, QStringLiteral("/opt/shop/connector"));
    EXPECT_EQ(desktop.started[0].arguments,
              (QStringList{QStringLiteral("web5"), QStringLiteral("S"), path("input_file.txt")}));
    EXPECT_EQ(shop.send, WebShop::Send::Automatic);

    // Another year than the clock's stops the run.
    now = QDateTime(QDate(2026, 1, 2), QTime(10, 0));
    EXPECT_FALSE(shop.dailyTick());
}

TEST_F(WebShopTest, NewTaskTakesTheDefaultsAndRunsAtTheFirstTickAfterItsTrigger)
{
    stock();
    shop.openTasks();
    shop.addTask(QStringLiteral("1"));
    const auto rs = [&](const char* col) {
        return db().scalar(QStringLiteral("select %1 from web_task").arg(QLatin1String(col)));
    };
    EXPECT_EQ(rs("kn_cli").toString(), session().kn_cli());
    EXPECT_EQ(rs("comp_id").toString(), QStringLiteral("ws1"));
    EXPECT_EQ(rs("vocas").toTime(), QTime(11, 0));
    EXPECT_EQ(rs("mag").toString(), QStringLiteral("1"));
    // Only the name is compared, since the folder is part of the default. The file is therefore
    // removed before the ticks and again at the end.
    EXPECT_EQ(QFileInfo(rs("imefajl").toString()).fileName(), QStringLiteral("zaliha.csv"));
    EXPECT_TRUE(rs("lasttime").isNull());

    const QString file = rs("imefajl").toString();
    QFile::remove(file);
    now = QDateTime(now.date(), QTime(10, 50));
    shop.dailyTick();
    EXPECT_FALSE(QFileInfo::exists(file));
    // The trigger minute itself already counts: at 11:00 sharp the task is due.
    now = QDateTime(now.date(), QTime(11, 0));
    shop.dailyTick();
    EXPECT_TRUE(QFileInfo::exists(file));
    QFile::remove(file);
}

// A variable that is not set and a path that leads nowhere both end in a FileError, so the caller
// gets a message and not a silent false.
TEST_F(WebShopTest, MissingConnectorIsReported)
{
    task(path("zaliha.csv"), 1);
    EXPECT_THROW(shop.requestOrders(), core::FileError);   // not set
    qputenv("KOVRA_WEB_CONNECTOR", path("no-such-program").toUtf8());
    EXPECT_THROW(shop.requestOrders(), core::FileError);   // not there
}

TEST_F(WebShopTest, OrdersFromTheConnectorSkipOrdersTakenOverBefore)
{
    stock();
    goods.dodaj_nesred(QStringLiteral("1"), QStringLiteral("A"), 1);
    goods.sredi_nesred();
    // Order 41 was taken over into a pro-forma invoice already.
    document("1", "prof", 1, now.date(), {});
    // The order's id in orderno, written as ID:41, is what marks the order as taken over. Order 41
    // and its line are then left out of both tables.
    db().exec(QStringLiteral("update dok1 set orderno='ID:41' where dok='prof'"));
    fakeConnector(QByteArray("id:41\nime:Old\nstart:\nsku:A\nqty:1\nprice:5\n"
                             "id:42\nime:Marko\nadresa:Ulica 2\nmesto:Skopje\ntel:070\nemail:m@x.mk\nnote:brzo\n"
                             "data:09-06-2025\nstart:\nsku:a\nqty:7\nprice:118\n"));
    task(path("zaliha.csv"), 1);
    ASSERT_TRUE(shop.startOrdersPoll());
    EXPECT_EQ(shop.pollCount, 1);
    // Polling before the file is there would just count a tick and ask for more, so the test waits
    // for the connector first.
    ASSERT_TRUE(waitFor(WebShop::ordersFile()));
    // False tells the caller to stop polling. Here it means that the orders were read; ordersvotek
    // tells this apart from giving up.
    EXPECT_FALSE(shop.pollOrders(QStringLiteral("prof"), QStringLiteral("1")));
    EXPECT_TRUE(shop.ordersvotek);
    // The file is removed once read, so the same orders are not loaded twice.
    EXPECT_FALSE(QFileInfo::exists(WebShop::ordersFile()));
    ASSERT_EQ(shop.MOrders1.recordCount(), 1);
    EXPECT_EQ(data::F(shop.MOrders1, "id")->asLargeInt(), 42);
    EXPECT_EQ(data::F(shop.MOrders1, "ime")->asString(), QStringLiteral("МАРКО"));
    EXPECT_EQ(data::F(shop.MOrders1, "data")->asDateTime().date(), QDate(2025, 6, 9));
    ASSERT_EQ(shop.Morders2.recordCount(), 1);
    shop.Morders2.first();
    // The lower-case sku of the order finds item A and takes its description from the parts table.
    EXPECT_EQ(data::F(shop.Morders2, "itemno")->asString(), QStringLiteral("A"));
    EXPECT_EQ(data::F(shop.Morders2, "imeart")->asString(), QStringLiteral("Стол, дрвен"));
    EXPECT_EQ(data::F(shop.Morders2, "qty")->asCurrency(), Currency::fromUnits(7));
    // The stock shown is that of warehouse 1 alone, 6 - 2 = 4. The ordered 7 is kept although it
    // is more than that.
    EXPECT_EQ(data::F(shop.Morders2, "zaliha")->asCurrency(), Currency::fromUnits(4));
    // While shown, another request is refused.
    EXPECT_FALSE(shop.startOrdersPoll());
    shop.ordersClosed();
    EXPECT_TRUE(shop.startOrdersPoll());
    // Waits for the second connector to finish its file before the temporary directory is removed.
    EXPECT_TRUE(waitFor(WebShop::ordersFile()));
}

// Order 42 is complete and comes before the bad id, so an import order by order would have taken
// it. The file stays in place because nothing was read from it.
TEST_F(WebShopTest, OrderWithABadIdTakesNothingAndKeepsTheFile)
{
    writeFile(WebShop::ordersFile(), QByteArray("id:42\nime:A\nstart:\nsku:A\nqty:1\nprice:1\nid:4x\n"));
    try {
        shop.readOrders(QStringLiteral("prof"), QStringLiteral("1"));
        ADD_FAILURE() << "read";
    } catch (const core::FileError& e) {
        // The seventh line of the file is id:4x, after the six lines of order 42.
        EXPECT_TRUE(e.text().contains(QStringLiteral("ред 7"))) << qPrintable(e.text());
    }
    EXPECT_TRUE(QFileInfo::exists(WebShop::ordersFile()));
    EXPECT_EQ(shop.MOrders1.recordCount(), 0);
    EXPECT_FALSE(shop.ordersvotek);
    // The poll gives up after five ticks without a file.
    QFile::remove(WebShop::ordersFile());
    // Starts from the count that startOrdersPoll leaves behind. Four calls ask for another tick
    // and the fifth answers false, so the loop counts 4.
    shop.pollCount = 1;
    int ticks = 0;
    while (shop.pollOrders(QStringLiteral("prof"), QStringLiteral("1")))
        ++ticks;
    EXPECT_EQ(ticks, 4);
}

TEST_F(WebShopTest, OpeningChoosesApiModeOrTheDailyRunAndACheckCellToggles)
{
    WebTasksPage page(shop);
    task(path("zaliha.csv"), 1);
    // The orders are empty because the page just needs a connector that exists. API mode takes
    // both: a task with api set and a connector.
    fakeConnector({});
    page.start();
    EXPECT_TRUE(shop.webapi);
    EXPECT_FALSE(page.PanelApi->isHidden());
    EXPECT_FALSE(page.Timer11->isActive());

    qunsetenv("KOVRA_WEB_CONNECTOR");   // no connector: the daily run instead
    page.start();
    EXPECT_FALSE(shop.webapi);
    EXPECT_TRUE(page.PanelApi->isHidden());
    EXPECT_TRUE(page.Timer11->isActive());
    page.stop();
    EXPECT_FALSE(page.Timer11->isActive());

    // With no active task there is nothing to run, so the timer is not started even though the
    // daily mode is chosen.
    db().exec(QStringLiteral("update web_task set aktiven=0"));
    page.start();
    EXPECT_FALSE(page.Timer11->isActive());

    // The API check cell: 1 becomes 0, posted.
    page.DBGrid145->onCellClick(page.DBGrid145->columnOf(QStringLiteral("api")));
    // Read from the database and not from the grid, so the test sees that the change was posted
    // without leaving the row.
    EXPECT_EQ(db().scalar(QStringLiteral("select api from web_task")).toInt(), 0);
    page.DBGrid145->onCellClick(page.DBGrid145->columnOf(QStringLiteral("api")));
    EXPECT_EQ(db().scalar(QStringLiteral("select api from web_task")).toInt(), 1);
}

} // namespace
} // namespace kovra::sales::testing
