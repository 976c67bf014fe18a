#pragma once
// The web shop's exchange. The program never talks to the shop: per client
// and workstation, the tasks of web_task write the stock of up to seven
// warehouses to a file (CSV, or JSON lines for the connector's API mode),
// and the shop's connector program (the installation setting
// "web.connector", an absolute path) sends it, reads the shop's stock or
// drops the shop's orders into "web_orders.txt" in the working folder,
// which the orders reader takes into MOrders1 and Morders2 for the offers
// tab's panel "WEB Нарачки".

#include "core/currency.h"
#include "core/signal.h"
#include "data/connection.h"
#include "data/memtable.h"
#include "data/query.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::goods { class Dm1GoodsReports; }

namespace kovra::sales {

// ---- The files' forms

// A text field of the stock CSV: every "," becomes two blanks, every line
// break one blank.
QString webCsvText(const QString& text);
// A JSON string's body: quotes, backslashes and control characters escaped.
QString webJsonText(const QString& text);
// A quantity as a plain decimal: "-2", "4", "1.5", at most four decimals.
QString webQuantity(core::Currency q);

// One item of the stock file (Mvlezizlez): total stock over the task's
// warehouses, stock per warehouse position, the prices as whole-number texts
// (cena0 then cena1..cena5), the barcode and the item's additional text.
struct WebStockItem {
    QString itemno;
    QString opis;
    QString em;
    std::array<QString, 6> prices;
    QString barkod;
    QString vozilo;
    core::Currency kvlez;
    std::array<core::Currency, 7> kol{};
};

// The CSV header line of the stock file (no line end).
QString webCsvHeader();
// The whole stock file: CSV (header and one line per item) or JSON lines.
QByteArray webStockFile(const std::vector<WebStockItem>& items, bool api);
// One JSON line of an item: {"sku":"A", "qty":4}, (negative quantities 0).
QString webJsonLine(const QString& itemno, core::Currency qty);
// The JSON file's last line.
QString webJsonEnd();

// Writes `bytes` to `path` whole or not at all (a temporary file renamed in
// place). Throws FileError naming the file when it cannot.
void writeWholeFile(const QString& path, const QByteArray& bytes);

// ---- The daily run

// One web_task row as the daily run reads it.
struct WebTaskTimes {
    bool aktiven = true;
    QString imefajl;
    QTime vocas;
    QDateTime lasttime;   // null: never run
};
// Whether the task runs at `now`: active, with a file, today's trigger
// passed and not yet run since it.
bool webTaskDue(const WebTaskTimes& task, const QDateTime& now);

// ---- The orders file

struct WebOrder {
    qint64 id = 0;
    QString ime, adresa, mesto, tel, email, note;
    QDateTime data;
};
struct WebOrderItem {
    qint64 id = 0;
    QString itemno;
    core::Currency qty;
    core::Currency price;
};
struct WebOrdersFile {
    std::vector<WebOrder> orders;
    std::vector<WebOrderItem> items;
};
// Reads the orders file's text. An order whose id `takenOver` answers true
// for is skipped with its lines. A line without ":" is skipped; an "id",
// "qty" or "price" that does not read throws FileError naming `fileName`
// and the line. `now` dates an order that names no date.
WebOrdersFile parseWebOrders(const QString& text, const QString& fileName, const QDateTime& now,
                             const std::function<bool(qint64)>& takenOver);

// ---- The exchange

class WebShop {
public:
    WebShop(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm1GoodsReports& reports);
    WebShop(const WebShop&) = delete;
    WebShop& operator=(const WebShop&) = delete;

    // The web tasks of the session's client on this workstation, by trigger
    // time. A new row takes the client and the workstation and the file
    // "zaliha.csv" in the temp folder.
    data::Query Qweb_task;
    data::DataSource DQweb_task{&Qweb_task};
    void openTasks();
    // "+1": a task triggered an hour from now for warehouse `mag`.
    void addTask(const QString& mag);

    // The web orders read (MOrders1: id, ime, adresa, mesto, tel, email,
    // note, data) and their items (Morders2: id, itemno, imeart, qty, price,
    // zaliha, usluga), indexed on id.
    data::MemTable MOrders1;
    data::DataSource DMOrders1{&MOrders1};
    data::MemTable Morders2;
    data::DataSource DMorders2{&Morders2};

    // How the send after a stock rebuild works ("Автоматски", "Цела
    // залиха", "Паузирај").
    enum class Send { Automatic, WholeStock, Pause };
    Send send = Send::Automatic;
    bool webapi = false;        // API mode, fixed when the material records open
    bool ordersvotek = false;   // orders shown; a new read waits for the panel to close
    bool excel = false;         // the stock run also builds the stock workbook

    // "RUN": the stock file of the current task, then its lasttime. A task
    // without a file name writes nothing. Whether a file was written.
    bool writeStockFile();
    // The stock lines of the current task's warehouses (what the file
    // holds); nothing when the progress hook stopped the run.
    std::optional<std::vector<WebStockItem>> stockItems();
    // The items of the stock-cache queue `queue` (Mnesred) with their cached
    // free stock over the current task's warehouses, as JSON lines; then
    // lasttime. Whether a file was written.
    bool writeChangedFile(const data::MemTable& queue);
    // "Прати состојба": the whole stock or the queued items written, then
    // the connector told to send; nothing while paused.
    void sendStock(const data::MemTable* queue);
    // "Прочитај web залиха": the connector asked for the shop's stock,
    // waited for (at most `timeoutMs`), then "web_lager.txt" opened.
    void readShopStock(int timeoutMs = 120000);
    // "Нарачки": the connector asked for the orders file.
    void requestOrders();
    // The web-orders request of the orders sub-tab: refused (false) while
    // orders are shown; else the connector asked and the poll started.
    bool startOrdersPoll();
    // One poll tick (Timer15): reads the file once it is there; the poll
    // stops then or after five ticks. Whether the poll goes on.
    bool pollOrders(const QString& proformaKind, const QString& mag);
    int pollCount = 0;
    // Reads "web_orders.txt" of the working folder into MOrders1/Morders2:
    // orders taken over before (a document of `proformaKind` with orderno
    // "ID:"+id) skipped, each item's free stock in warehouse `mag`. The file
    // is deleted after a complete read; one that does not read throws
    // FileError, takes nothing and stays. Whether any order was read (then
    // ordersvotek is set).
    bool readOrders(const QString& proformaKind, const QString& mag);
    // The panel closed.
    void ordersClosed() { ordersvotek = false; }

    // One tick of the daily run (Timer11): every due task runs (API tasks
    // send the whole stock unless paused). Returns false when the run must
    // stop: no task rows, or the session year is not the clock's year.
    bool dailyTick();
    // Called after every stock-cache rebuild (goods::StockCache::
    // queueRebuilt) while webapi is set.
    void stockRebuilt(const data::MemTable& queue);

    // The connector program's full path ("web.connector"); empty when not set.
    static QString connectorPath();
    // The orders file of the working folder.
    static QString ordersFile();

    // Status bar text (the workbook's export).
    std::function<void(const QString&)> status;
    // The stock run's progress, a step per warehouse: false stops the run
    // (no file written, lasttime kept).
    std::function<bool(int done, int total)> progress;

private:
    void setLastTime();
    void runConnector(const QString& command, const QString& file, bool wait, int timeoutMs = -1);
    void writeWorkbook(const std::vector<WebStockItem>& items, const QStringList& mags);
    QStringList taskWarehouses() const;
    // The client's reservations (clients.rezerv) and item order (rediabc).
    struct ClientFlags {
        bool reservations = false;
        bool bySummaryName = false;
    };
    ClientFlags clientFlags() const;

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    goods::Dm1GoodsReports& m_reports;
};

} // namespace kovra::sales
