/*
 * Exchanges stock and orders with a web shop through files and a separate connector program. On
 * the way out, the current row of Qweb_task names the file, its form and the warehouses;
 * stockItems adds up their stock, webStockFile turns it into CSV or JSON, and the run's time is
 * noted once the file is written. On the way in, startOrdersPoll asks the connector for orders,
 * pollOrders looks for the file and readOrders parses it into MOrders1 and Morders2. The mode
 * `send` decides how much goes out, and `ordersvotek` blocks a new request while read orders are
 * waiting.
 */
#include "sales/webshop.h"

#include "core/codepage.h"
#include "core/errors.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "goods/reports/dm1_goods_reports.h"
#include "office/desktop.h"
#include "office/workbook.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

namespace kovra::sales {

using core::Currency;
using data::F;
using data::FieldType;
using data::Sql;

namespace {

const QString Connector = QStringLiteral("web.connector");
const QString Web5 = QStringLiteral("web5");

QString fieldText(const data::Dataset& ds, const char* name) { return F(ds, name)->asString(); }

QString wholeNumber(Currency c) { return QString::number(c.roundToUnits()); }

// A Currency is taken over exactly; a value of another type, such as an integer column, goes
// through its text.
Currency amountOf(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    return Currency::fromString(v.toString());
}

} // namespace

// ---------------------------------------------------------------- file forms

QString webCsvText(const QString& text)
{
    // The pair \r\n is replaced first so that it leaves one blank, not two. Commas have to go
    // because the fields are written without quotes, and one left in would shift the columns after
    // it.
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    out.replace(QStringLiteral(","), QStringLiteral("  "));
    return out;
}

QString webJsonText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the source characters means an added backslash is not escaped again, as could
    // happen with replacements made one after another.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\b': out += QStringLiteral("\\b"); break;
        case '\f': out += QStringLiteral("\\f"); break;
        default:
            // JSON allows no raw control characters inside a string. Those without a short form
            // get four hex digits, code 31 becoming 001f; Cyrillic letters pass unchanged.
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString webQuantity(Currency q)
{
    // 2.5000 becomes 2.5, and 10.0000 becomes 10: the decimal point stops the loop, so the zero of
    // the 10 itself stays.
    QString t = q.toString(4);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    return t == u"-0" ? QStringLiteral("0") : t;
}

QString webCsvHeader()
{
    // The names follow the order in which webStockFile fills its columns: item, stock, prices,
    // barkod, vozilo, opis, then the quantities per warehouse. A column moved here must be moved
    // there too.
    return QStringLiteral("_sku,_stock,_regular_price,_sale_price,meta:ced_cwsm_wholesale_price,Cena3,Cena4,meta:_Cena5,"
                          "meta:_wpm_gtin_code,meta:_dopolnitelno,meta:_ime,meta:_m3,meta:_m5,meta:_m6,meta:_m7,meta:_m8,"
                          "meta:_p1,meta:_p2");
}

QString webJsonLine(const QString& itemno, Currency qty)
{
    // Reservations can push the stock below 0; a quantity of -3 is sent as 0. The CSV form does
    // not do this and shows the negative number.
    const Currency q = qty > Currency() ? qty : Currency();
    return QStringLiteral("{\"sku\":\"") + webJsonText(itemno) + QStringLiteral("\", \"qty\":") + webQuantity(q)
           + QStringLiteral("},");
}

QString webJsonEnd()
{
    // The item lines all end in a comma, which JSON forbids before the closing bracket, so a
    // filler element with a blank sku ends the array. With it, a list without items is still
    // valid.
    return QStringLiteral("{\"sku\":\" \", \"qty\": 0}]");
}

QByteArray webStockFile(const std::vector<WebStockItem>& items, bool api)
{
    QString out;
    out.reserve(int(items.size()) * 96 + 256);
    if (api) {
        out += QStringLiteral("[\n");
        for (const WebStockItem& it : items)
            out += webJsonLine(it.itemno, it.kvlez) + u'\n';
        out += webJsonEnd() + u'\n';
        return out.toUtf8();
    }
    out += webCsvHeader() + u'\n';
    for (const WebStockItem& it : items) {
        QStringList cols{webCsvText(it.itemno), webQuantity(it.kvlez)};
        for (const QString& p : it.prices)
            cols << p;
        cols << webCsvText(it.barkod) << webCsvText(it.vozilo) << webCsvText(it.opis);
        // A warehouse with quantity 0 gets an empty column rather than none, so the columns after
        // it keep their places.
        for (const Currency k : it.kol)
            cols << (k == Currency() ? QString() : webQuantity(k));
        out += cols.join(u',') + QStringLiteral(",,,,,,\n");
    }
    return out.toUtf8();
}

void writeWholeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and puts it in place of the target on commit. A program
    // reading the path finds the old content or the complete new one, and a failed write leaves
    // the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw core::FileError(QStringLiteral("Фајлот не може да се запише"), path);
}

// ---------------------------------------------------------------- daily run

bool webTaskDue(const WebTaskTimes& task, const QDateTime& now)
{
    if (!task.aktiven || task.imefajl.trimmed().isEmpty() || !task.vocas.isValid())
        return false;
    // With vocas 14:00 and a last run yesterday, the task is due from 14:00 today until lasttime
    // is set. A run by hand at 13:00 does not replace the one at 14:00, because 13:00 lies before
    // the trigger.
    const QDateTime trigger(now.date(), task.vocas);
    return now >= trigger && (!task.lasttime.isValid() || task.lasttime < trigger);
}

// ---------------------------------------------------------------- orders file

WebOrdersFile parseWebOrders(const QString& text, const QString& fileName, const QDateTime& now,
                             const std::function<bool(qint64)>& takenOver)
{
    WebOrdersFile out;
    const QStringList lines = text.split(u'\n');
    // An "id" line opens an order and its buyer part, "start" closes that part, and item lines
    // follow until the next "id". Lines before the first "id" are passed over.
    enum { None, Buyer, Items } state = None;
    bool skipping = false;
    WebOrder order;
    WebOrderItem item;
    // Builds the error for the caller to throw; one unreadable id, qty or price abandons the whole
    // file. Line numbers count from 1.
    const auto bad = [&](int lineNo, const QString& key) {
        return core::FileError(QStringLiteral("Вредноста на \"%1\" не се чита, ред %2").arg(key).arg(lineNo), fileName);
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString& raw = lines[i];
        // The first colon divides key and value, so a value may hold further colons, as a time or
        // a web address does.
        const qsizetype colon = raw.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = raw.left(colon).trimmed().toLower();
        // Trimming also takes off the \r that Windows line ends leave after the split.
        const QString value = raw.mid(colon + 1).trimmed();
        if (key == u"id") {
            bool ok = false;
            const qint64 id = value.toLongLong(&ok);
            if (!ok)
                throw bad(i + 1, key);
            order = WebOrder{};
            order.id = id;
            // This time stands when the order has no "data" line or its date cannot be read.
            order.data = now;
            // All lines of an order already taken over are ignored until the next "id" clears the
            // flag.
            skipping = takenOver && takenOver(id);
            state = Buyer;
            continue;
        }
        if (skipping || state == None)
            continue;
        if (state == Buyer) {
            if (key == u"ime")
                order.ime = core::en_mb(value).toUpper();
            else if (key == u"adresa")
                order.adresa = value;
            else if (key == u"mesto")
                order.mesto = value;
            else if (key == u"tel")
                order.tel = value;
            else if (key == u"email")
                order.email = value;
            else if (key == u"note")
                order.note = value;
            else if (key == u"data") {
                const QDate d = QDate::fromString(value, QStringLiteral("dd-MM-yyyy"));
                // An invalid QTime beside a valid date makes Qt set midnight.
                if (d.isValid())
                    order.data = QDateTime(d, QTime());
            } else if (key == u"start") {
                // The order is stored here and not at its "id", so one without a "start" line is
                // dropped. Its items find it again by the id.
                out.orders.push_back(order);
                state = Items;
            }
            continue;
        }
        if (key == u"sku") {
            // "sku" begins an item and "price" stores it, so "qty" must come between the two. An
            // item without a price line is not stored, and a quantity after the price no longer
            // reaches the stored copy.
            item = WebOrderItem{};
            item.id = order.id;
            item.itemno = core::mb_en2(value);
        } else if (key == u"qty" || key == u"price") {
            bool ok = false;
            const Currency v = Currency::fromString(value, &ok);
            if (!ok)
                throw bad(i + 1, key);
            if (key == u"qty") {
                item.qty = v;
            } else {
                item.price = v;
                out.items.push_back(item);
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------- exchange

WebShop::WebShop(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm1GoodsReports& reports)
    : m_conn(conn), m_shell(shell), m_reports(reports)
{
    Qweb_task.setObjectName(QStringLiteral("Qweb_task"));
    Qweb_task.setConnection(&conn);
    Qweb_task.setSql(QStringList{QStringLiteral("select * from web_task"),
                                 QStringLiteral("where (kn_cli=:kn_cli) and (comp_id=:comp_id)"),
                                 QStringLiteral("order by vocas")});
    Qweb_task.setUpdatingTable(QStringLiteral("web_task"));
    Qweb_task.setKeyFields(QStringLiteral("idweb_task"));
    // The workstation's own settings: no right beyond the session's.
    Qweb_task.setWriteRule(
        [this] { return data::WriteRule(m_shell.writingSession(), data::Right::none(), data::WriteScope::Any); });
    // Defaults for a new task: active, CSV form, and the seven warehouses as empty text, which
    // taskWarehouses and stockItems read as unused places.
    Qweb_task.onNewRecord = [this](data::Dataset& ds) {
        const data::Session s = m_shell.scope();
        F(ds, "kn_cli")->setAsString(s.kn_cli());
        F(ds, "comp_id")->setAsString(s.compId);
        F(ds, "aktiven")->setAsInteger(1);
        F(ds, "api")->setAsInteger(0);
        F(ds, "imefajl")->setAsString(core::paths::tempFile(QStringLiteral("zaliha.csv")));
        for (const char* m : {"mag", "mag2", "mag3", "mag4", "mag5", "mag6", "mag7"})
            F(ds, m)->setAsString(QString());
    };

    MOrders1.setObjectName(QStringLiteral("MOrders1"));
    // The text sizes here and in Morders2 are repeated as the left() cuts in readOrders; change
    // both together.
    MOrders1.addFieldDef(QStringLiteral("id"), FieldType::LargeInt);
    MOrders1.addFieldDef(QStringLiteral("ime"), FieldType::String, 50);
    MOrders1.addFieldDef(QStringLiteral("adresa"), FieldType::String, 50);
    MOrders1.addFieldDef(QStringLiteral("mesto"), FieldType::String, 30);
    MOrders1.addFieldDef(QStringLiteral("tel"), FieldType::String, 30);
    MOrders1.addFieldDef(QStringLiteral("email"), FieldType::String, 30);
    MOrders1.addFieldDef(QStringLiteral("note"), FieldType::String, 250);
    MOrders1.addFieldDef(QStringLiteral("data"), FieldType::DateTime);
    MOrders1.addIndex(QStringLiteral("id"), QStringLiteral("id"));
    MOrders1.createTable();
    MOrders1.setIndexName(QStringLiteral("id"));

    Morders2.setObjectName(QStringLiteral("Morders2"));
    Morders2.addFieldDef(QStringLiteral("id"), FieldType::LargeInt);
    Morders2.addFieldDef(QStringLiteral("itemno"), FieldType::String, 20);
    Morders2.addFieldDef(QStringLiteral("imeart"), FieldType::String, 50);
    Morders2.addFieldDef(QStringLiteral("qty"), FieldType::Currency);
    Morders2.addFieldDef(QStringLiteral("price"), FieldType::Currency);
    Morders2.addFieldDef(QStringLiteral("zaliha"), FieldType::Currency);
    Morders2.addFieldDef(QStringLiteral("usluga"), FieldType::Integer);
    Morders2.addIndex(QStringLiteral("id"), QStringLiteral("id"));
    Morders2.createTable();
    // The index on id keeps the items of one order together, and the same id links them to their
    // row in MOrders1.
    Morders2.setIndexName(QStringLiteral("id"));
}

void WebShop::openTasks()
{
    const data::Session s = m_shell.scope();
    Qweb_task.close();
    Qweb_task.setParam(QStringLiteral("kn_cli"), s.kn_cli());
    Qweb_task.setParam(QStringLiteral("comp_id"), s.compId);
    Qweb_task.open();
}

void WebShop::addTask(const QString& mag)
{
    if (!Qweb_task.isActive())
        openTasks();
    Qweb_task.append();
    // A new task has no lasttime, so a time already past today would make it due at once. At 10:15
    // the task is set to 11:15.
    F(Qweb_task, "vocas")->setValue(m_shell.clock().time().addSecs(3600));
    F(Qweb_task, "mag")->setAsString(mag);
    Qweb_task.post();
}

QStringList WebShop::taskWarehouses() const
{
    // Unused places stay in the list as empty texts: stockItems uses the position as the index of
    // the warehouse's quantity column, and leaving one out would shift the later ones.
    QStringList mags;
    for (const char* m : {"mag", "mag2", "mag3", "mag4", "mag5", "mag6", "mag7"})
        mags << fieldText(Qweb_task, m).trimmed();
    return mags;
}

WebShop::ClientFlags WebShop::clientFlags() const
{
    const data::Session s = m_shell.scope();
    auto rs = m_conn.query(Sql("select rezerv, rediabc from clients where (knig=?) and (client=?)", {s.knig, s.client}));
    ClientFlags f;
    // A client without a row keeps the struct's defaults; a null column reads as 0 and so as off.
    if (rs.next()) {
        f.reservations = rs.value(0).toInt() == 1;
        f.bySummaryName = rs.value(1).toInt() == 1;
    }
    return f;
}

void WebShop::setLastTime()
{
    // webTaskDue compares against this time. The callers set it after the file is written, so a
    // failed write leaves the task due.
    Qweb_task.edit();
    F(Qweb_task, "lasttime")->setAsDateTime(m_shell.clock());
    Qweb_task.post();
}

std::optional<std::vector<WebStockItem>> WebShop::stockItems()
{
    // Without a task the result is an empty list; std::nullopt means that `progress` stopped the
    // run. writeStockFile relies on the difference and writes nothing after a stop.
    std::vector<WebStockItem> items;
    if (!data::hasRows(Qweb_task))
        return items;
    const data::Session s = m_shell.scope();
    const QString kcg = s.kcg();
    const QStringList mags = taskWarehouses();
    const ClientFlags flags = clientFlags();
    const bool reservations = flags.reservations;
    m_reports.setVlezizlezOrder(flags.bySummaryName);
    const QDate today = m_shell.clock().date();
    // Maps the upper-case item code to its position in `items`. Positions stay valid when the
    // vector grows, while pointers to its elements would not.
    QHash<QString, size_t> index;
    data::Query& q = m_reports.Qvlezizlez;
    for (int p = 0; p < int(mags.size()); ++p) {
        if (progress && !progress(p, int(mags.size())))
            return std::nullopt;
        const QString& mag = mags[p];
        if (mag.isEmpty())
            continue;
        QHash<QString, Currency> reserved;
        if (reservations) {
            // Quantities promised by reserving documents that are valid today or later. Once
            // valuta2 has passed, a reservation stops reducing the stock without having to be
            // cancelled.
            auto rs = m_conn.query(Sql("select l.itemno, cast(coalesce(sum(l.kol0),0) as decimal(18,4))"
                                       " from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)"
                                       " where (h.kcg=?) and (h.mag=?) and ((h.rezerv=1) or (k.rez=1)) and (h.valuta2>=?)"
                                       " group by l.itemno",
                                       {kcg, mag, today}));
            while (rs.next())
                reserved.insert(rs.text(0).toUpper(), rs.amount(1));
        }
        // This query belongs to the reports object and is reused for each warehouse, so whatever
        // it held before is gone after a run. It is asked for the session's whole year, not for
        // the time up to today.
        q.close();
        q.setParam(QStringLiteral("kcg"), kcg);
        q.setParam(QStringLiteral("mag"), mag);
        q.setParam(QStringLiteral("kn_pgr"), s.kn_pgr());
        q.setParam(QStringLiteral("d1"), QDate(s.godina, 1, 1));
        q.setParam(QStringLiteral("d2"), QDate(s.godina, 12, 31));
        q.open();
        // Column positions are looked up once after opening, which spares a search by name for
        // every row.
        const auto col = [&q](const char* name) { return q.fieldByName(QLatin1String(name))->index(); };
        const int cItem = col("itemno"), cVl = col("kol_vl"), cIz = col("kol_iz"), cOpis = col("opis_item"),
                  cEm = col("em"), cBar = col("barkod"), cVoz = col("vozilo");
        const int cCena[6] = {col("cena0"), col("cena1"), col("cena2"), col("cena3"), col("cena4"), col("cena5")};
        const int rows = q.recordCount();
        for (int r = 0; r < rows; ++r) {
            const QString itemno = q.valueAt(r, cItem).toString();
            const QString key = itemno.toUpper();
            // With 20 received, 12 issued and 3 reserved, 5 are left for the shop. An item without
            // reservations finds no entry in the hash and loses nothing.
            Currency stock = amountOf(q.valueAt(r, cVl)) - amountOf(q.valueAt(r, cIz));
            stock -= reserved.value(key);
            auto it = index.find(key);
            // The first warehouse that lists the item supplies its texts and prices; later ones
            // add their quantities and nothing else.
            if (it == index.end()) {
                WebStockItem w;
                w.itemno = itemno;
                w.opis = q.valueAt(r, cOpis).toString();
                w.em = q.valueAt(r, cEm).toString();
                for (int c = 0; c < 6; ++c)
                    w.prices[size_t(c)] = wholeNumber(amountOf(q.valueAt(r, cCena[c])));
                w.barkod = q.valueAt(r, cBar).toString();
                w.vozilo = q.valueAt(r, cVoz).toString();
                it = index.insert(key, items.size());
                items.push_back(std::move(w));
            }
            // The reference is taken after the push_back above, which may have moved the elements.
            WebStockItem& w = items[*it];
            w.kvlez += stock;
            w.kol[size_t(p)] += stock;
        }
        q.close();
    }
    return items;
}

bool WebShop::writeStockFile()
{
    if (!data::hasRows(Qweb_task))
        return false;
    const QString path = fieldText(Qweb_task, "imefajl").trimmed();
    if (path.isEmpty())
        return false;
    // A stopped run leaves both the old file and lasttime untouched.
    const std::optional<std::vector<WebStockItem>> items = stockItems();
    if (!items)
        return false;
    writeWholeFile(path, webStockFile(*items, F(Qweb_task, "api")->asInteger() == 1));
    setLastTime();
    // The workbook comes last, so an error while making it does not undo the written file or make
    // the task due again.
    if (excel)
        writeWorkbook(*items, taskWarehouses());
    return true;
}

void WebShop::writeWorkbook(const std::vector<WebStockItem>& items, const QStringList& mags)
{
    if (status)
        status(QStringLiteral("Експорт во ексцел фајл"));
    office::Workbook book;
    office::Sheet& sh = book.sheet();
    const double widths[] = {12, 50, 5, 10};
    for (int c = 0; c < 4; ++c)
        sh.setColumnWidth(c + 1, widths[c]);
    sh.cell(1, 2).setValue(QStringLiteral("Состојба во магацини ") + mags.join(u' '));
    sh.cell(1, 1).setBold();
    const char* titles[] = {"Код", "Опис на артиклот", "ем", "Количина"};
    for (int c = 0; c < 4; ++c)
        sh.cell(4, c + 1).setValue(ui::Dialogs::tr(QString::fromUtf8(titles[c]))).setBold();
    int row = 5;
    for (const WebStockItem& it : items) {
        sh.setValue(row, 1, it.itemno);
        sh.setValue(row, 2, it.opis);
        sh.setValue(row, 3, it.em);
        // Written as a number, so the sheet can calculate with it.
        sh.setValue(row, 4, it.kvlez.toDouble());
        ++row;
    }
    const QString path = book.saveToTemp(QStringLiteral("Kovra_MagSostojba.xlsx"));
    if (status)
        status(path);
}

bool WebShop::writeChangedFile(const data::MemTable& queue)
{
    if (!data::hasRows(Qweb_task))
        return false;
    const QString path = fieldText(Qweb_task, "imefajl").trimmed();
    if (path.isEmpty())
        return false;
    // Upper case on both sides makes the comparison with the stock rows independent of case.
    QSet<QString> mags;
    for (const QString& m : taskWarehouses())
        if (!m.isEmpty())
            mags.insert(m.toUpper());
    const QString kcg = m_shell.scope().kcg();
    QString out;
    if (F(Qweb_task, "api")->asInteger() == 1)
        out += QStringLiteral("[\n");
    const int cItem = queue.fieldByName(QStringLiteral("itemno"))->index();
    for (int r = 0; r < queue.recordCount(); ++r) {
        const QString itemno = queue.valueAt(r, cItem).toString();
        // The key joins client-year and item, so one query brings the item's stock in all
        // warehouses, and those outside the task are dropped below. A warehouse with no stock is
        // filtered out, so its reservations do not reduce the others.
        auto rs = m_conn.query(Sql("select mag, kolicina, rezerv from zaliha where (kcgi=?) and (kolicina<>0)",
                                   {kcg + u'#' + itemno}));
        // Stocks of 7 and 4 with reservations of 2 and 1 give 8. An item with no matching row is
        // still written, with 0, so that the shop learns it has run out.
        Currency qty;
        while (rs.next())
            if (mags.contains(rs.text(0).toUpper()))
                qty += rs.amount(1) - rs.amount(2);
        out += webJsonLine(itemno, qty) + u'\n';
    }
    out += webJsonEnd() + u'\n';
    writeWholeFile(path, out.toUtf8());
    setLastTime();
    return true;
}

QString WebShop::connectorPath()
{
    return core::Settings::instance().value(Connector).trimmed();
}

QString WebShop::ordersFile()
{
    return QDir(core::paths::workDir()).filePath(QStringLiteral("web_orders.txt"));
}

void WebShop::runConnector(const QString& command, const QString& file, bool wait, int timeoutMs)
{
    const QString program = connectorPath();
    if (program.isEmpty())
        throw core::FileError(
            QStringLiteral("Програмата за врска со web продавницата не е поставена (поставка web.connector)"));
    const QString path = QDir(core::paths::workDir()).filePath(file);
    // The arguments are the shop's name, a one-letter command and the full path of the file.
    // Callers learn what the connector did by looking for the file it leaves.
    office::Desktop::instance().startProgram(program, {Web5, command, path},
                                             wait ? office::Desktop::Wait::Yes : office::Desktop::Wait::No, timeoutMs);
}

void WebShop::sendStock(const data::MemTable* queue)
{
    // Pause returns before the connector is started. Automatic writes just the items in `queue`,
    // so a caller without a queue that needs fresh stock must switch to WholeStock first, as
    // dailyTick does.
    switch (send) {
    case Send::Pause:
        return;
    case Send::WholeStock:
        writeStockFile();
        break;
    case Send::Automatic:
        if (queue)
            writeChangedFile(*queue);
        break;
    }
    runConnector(QStringLiteral("S"), QStringLiteral("input_file.txt"), false);
}

void WebShop::readShopStock(int timeoutMs)
{
    // The wait is needed because the stock list is looked for right after this call.
    runConnector(QStringLiteral("L"), QStringLiteral("output_file.txt"), true, timeoutMs);
    const QString lager = QDir(core::paths::workDir()).filePath(QStringLiteral("web_lager.txt"));
    if (!QFileInfo::exists(lager))
        throw core::FileError(QStringLiteral("Програмата за врска не ја остави залихата на продавницата"), lager);
    office::Desktop::instance().openFile(lager);
}

void WebShop::requestOrders()
{
    // Does not wait for the answer; pollOrders looks for the file later.
    runConnector(QStringLiteral("R"), QStringLiteral("web_orders.txt"), false);
}

bool WebShop::startOrdersPoll()
{
    // Orders already read are still in the two tables, and a new answer would make readOrders
    // empty them.
    if (ordersvotek)
        return false;
    requestOrders();
    pollCount = 1;
    return true;
}

bool WebShop::pollOrders(const QString& proformaKind, const QString& mag)
{
    bool goOn = true;
    if (QFileInfo::exists(ordersFile())) {
        goOn = false;
        readOrders(proformaKind, mag);
    }
    // The count starts at 1, so without a file the first four calls return true and the fifth,
    // raising it to 6, returns false. A file that is found ends the polling at once.
    ++pollCount;
    return goOn && pollCount <= 5;
}

bool WebShop::readOrders(const QString& proformaKind, const QString& mag)
{
    const QString path = ordersFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw core::FileError(QStringLiteral("Фајлот со нарачки не може да се прочита"), path);
    const QByteArray bytes = file.readAll();
    file.close();
    QString text;
    {
        // UTF-8 when it reads as such, else the Windows Cyrillic code page.
        QStringDecoder utf8(QStringDecoder::Utf8);
        // decode() does its work when the result is converted to a QString, so hasError() can be
        // asked only after this assignment.
        text = utf8.decode(bytes);
        if (utf8.hasError())
            text = core::fromCodepage(bytes, core::Codepage::Cp1251);
    }
    const data::Session s = m_shell.scope();
    const QString kcg = s.kcg();
    // An order counts as taken over when a document of this kind has its number in orderno, order
    // 1207 as "ID:1207". Code that turns orders into documents must write the same form, or the
    // order is offered again.
    const WebOrdersFile read = parseWebOrders(text, path, m_shell.clock(), [&](qint64 id) {
        return m_conn
            .query(Sql("select 1 from dok1 where (kcg=?) and (orderno=?) and (dok=?) limit 1",
                       {kcg, QStringLiteral("ID:") + QString::number(id), proformaKind}))
            .next();
    });

    // Parsing is finished by now, so an unreadable file has already thrown and the orders read
    // earlier are still in the tables.
    MOrders1.close();
    MOrders1.emptyTable();
    MOrders1.open();
    Morders2.close();
    Morders2.emptyTable();
    Morders2.open();
    for (const WebOrder& o : read.orders) {
        MOrders1.append();
        F(MOrders1, "id")->setAsLargeInt(o.id);
        F(MOrders1, "ime")->setAsString(o.ime.left(50));
        F(MOrders1, "adresa")->setAsString(o.adresa.left(50));
        F(MOrders1, "mesto")->setAsString(o.mesto.left(30));
        F(MOrders1, "tel")->setAsString(o.tel.left(30));
        F(MOrders1, "email")->setAsString(o.email.left(30));
        F(MOrders1, "note")->setAsString(o.note.left(250));
        F(MOrders1, "data")->setAsDateTime(o.data);
        MOrders1.post();
    }
    for (const WebOrderItem& it : read.items) {
        QString name;
        int usluga = 0;
        {
            // An item unknown to parts stays in the list, with an empty name and as goods.
            auto rs = m_conn.query(Sql("select opis_item, usluga from parts where citemno=?", {s.citemno(it.itemno)}));
            if (rs.next()) {
                name = rs.text(0);
                usluga = rs.value(1).toInt();
            }
        }
        Currency zaliha;
        {
            // Free stock in the one warehouse `mag`; without a stock row it is 0.
            auto rs = m_conn.query(Sql("select kolicina, rezerv from zaliha where kcgmi=?", {s.kcgmi(mag, it.itemno)}));
            if (rs.next())
                zaliha = rs.amount(0) - rs.amount(1);
        }
        Morders2.append();
        F(Morders2, "id")->setAsLargeInt(it.id);
        F(Morders2, "itemno")->setAsString(it.itemno.left(20));
        F(Morders2, "imeart")->setAsString(name.left(50));
        F(Morders2, "qty")->setValue(QVariant::fromValue(it.qty));
        F(Morders2, "price")->setValue(QVariant::fromValue(it.price));
        F(Morders2, "zaliha")->setValue(QVariant::fromValue(zaliha));
        F(Morders2, "usluga")->setAsInteger(usluga);
        Morders2.post();
    }
    // Deleted only after all rows are stored, so an error before this keeps the file for another
    // try. It has to go, because pollOrders takes its presence as the answer to the next request.
    if (!QFile::remove(path))
        throw core::FileError(QStringLiteral("Фајлот со нарачки не може да се избрише"), path);
    // A file holding nothing but orders already taken over ends here, and `ordersvotek` does not
    // block the next request.
    if (MOrders1.isEmpty())
        return false;
    MOrders1.first();
    ordersvotek = true;
    return true;
}

bool WebShop::dailyTick()
{
    const QDateTime now = m_shell.clock();
    // stockItems sums the session's year, so a session on another year would send that year's
    // stock as today's.
    if (m_shell.scope().godina != now.date().year())
        return false;
    if (!Qweb_task.isActive())
        openTasks();
    if (Qweb_task.isEmpty())
        return false;
    // The loop moves the cursor because writeStockFile and setLastTime work on the current row;
    // the user's row is found again by this key afterwards.
    const QVariant current = F(Qweb_task, "idweb_task")->value();
    for (Qweb_task.first(); !Qweb_task.eof(); Qweb_task.next()) {
        WebTaskTimes t;
        t.aktiven = F(Qweb_task, "aktiven")->asInteger() == 1;
        t.imefajl = fieldText(Qweb_task, "imefajl");
        t.vocas = F(Qweb_task, "vocas")->asTime();
        // An empty lasttime becomes an invalid one, which webTaskDue reads as not run yet.
        t.lasttime = F(Qweb_task, "lasttime")->isNull() ? QDateTime() : F(Qweb_task, "lasttime")->asDateTime();
        if (!webTaskDue(t, now))
            continue;
        if (F(Qweb_task, "api")->asInteger() == 1) {
            // During a pause the task keeps its old lasttime and so stays due until sending is
            // resumed.
            if (send != Send::Pause) {
                // There is no queue here, and Automatic would write nothing without one.
                // Afterwards the mode is Automatic, even if it was WholeStock before.
                send = Send::WholeStock;
                sendStock(nullptr);
                send = Send::Automatic;
            }
        } else {
            // A CSV task ends with the written file; the connector is not started for it.
            writeStockFile();
        }
    }
    Qweb_task.locate(QStringLiteral("idweb_task"), current);
    // True tells that the tasks were gone through, even when none of them was due.
    return true;
}

void WebShop::stockRebuilt(const data::MemTable& queue)
{
    // How much goes out depends on `send`: the queued items under Automatic, the whole stock under
    // WholeStock, nothing during a pause.
    if (webapi)
        sendStock(&queue);
}

} // namespace kovra::sales
