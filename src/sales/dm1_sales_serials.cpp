// Serial numbers of issue lines: the rules of QizlezSB (the sbroevi rows of
// the current issue line), their write cadence under the header's lock, the
// count against the issued quantity, the stock warnings, the pick from the
// serial stock and the repair of their directions.

#include "sales/dm1_sales.h"

#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <QScopedValueRollback>

namespace kovra::sales {

using core::Currency;
using data::Dataset;
using data::Field;
using data::FieldType;
using data::Query;
using data::editing;
using data::F;
using data::hasRows;
using data::text;

namespace {

// This one goes with a refused insert; the two below merely inform.
const QString kTooManySerials = QStringLiteral("Бројот на сериски броеви ја надминува излезната количина");
const QString kSerialNotInStock = QStringLiteral("Овој сериски број не е на залиха");
const QString kSerialUnknown = QStringLiteral("Овој сериски број не е внесен или нема на залиха");

// Lets a return be measured by its size: a line of -3 pieces takes up to three numbers.
Currency absolute(Currency c)
{
    return c < Currency() ? -c : c;
}

} // namespace

// Ties QizlezSB to the current issue line and installs its rules. The handlers keep a reference to
// the line query inside m_goods, so that query must outlive them.
void Dm1Sales::setUpSerials()
{
    Query& sb = QizlezSB;
    Query& lines = m_goods.Qizlez2;
    sb.setObjectName(QStringLiteral("QizlezSB"));
    sb.setConnection(&m_conn);
    sb.setSql(QStringList{"select * from sbroevi", "where iddok2=:iddok2", "order by sbroj"});
    sb.setUpdatingTable(QStringLiteral("sbroevi"));
    sb.setKeyFields(QStringLiteral("idsbroevi"));
    // A posted row stays in memory until applyIssueSerials writes it, which is why the handlers
    // below decide when that happens.
    sb.setCachedUpdates(true);
    sb.setMasterSource(&m_goods.DQizlez2);
    sb.addDataField(QStringLiteral("sbroj"), FieldType::String, 35)->onChange = [this](Field& f) {
        serialNumberChanged(f);
    };
    sb.onNewRecord = [&lines](Dataset& ds) { goods::serialRowOfLine(ds, lines); };
    sb.beforeInsert = [this, &lines](Dataset& ds) {
        if (m_goods.DaliMatIzlez() || !hasRows(lines))
            ds.abortSilently();
        // Example for the limit below: with kol_iz 3 and kol_sb 3 a fourth number is refused. An
        // item with sbkol above 0 is not held to it.
        const QString citemno = F(lines, "citemno")->asString();
        // A number per piece: no more numbers than the line issues.
        if (m_goods.sbkol(citemno) <= 0
            && absolute(F(lines, "kol_iz")->asCurrency()) <= Currency::fromUnits(qAbs(F(lines, "kol_sb")->asLargeInt()))) {
            ui::dialogs().message(kTooManySerials);
            ds.abortSilently();
        }
        // The rows hang on iddok2, so a line without a key or an item cannot own any;
        // issueLineReadyForSerials gets the key beforehand.
        if (F(lines, "iddok2")->isNull() || F(lines, "itemno")->asString().isEmpty())
            ds.abortSilently();
    };
    for (Dataset::Event* e : {&sb.beforeEdit, &sb.beforeDelete})
        *e = [this](Dataset& ds) {
            if (m_goods.DaliMatIzlez())
                ds.abortSilently();
        };
    sb.beforePost = [&lines](Dataset& ds) { goods::serialDirections(ds, lines); };
    sb.afterPost = [this](Dataset&) {
        // Posts are written in batches: the counter passes 25 on the 26th post, which writes all
        // pending rows and starts again from 0. With flag fl12 at 1 every post is written at once.
        if (++mpoSB > 25 || m_clients.clientFlag(QStringLiteral("fl12")) == 1) {
            mpoSB = 0;
            applyIssueSerials();
        }
        m_goods.QizlezSB_total(QizlezSB);
    };
    sb.afterDelete = [this](Dataset&) {
        // Written before the stock is read again, so the balances can count the removed number as
        // free.
        applyIssueSerials();
        m_goods.QizlezSB_total(QizlezSB);
        refreshSerialStock(false);
    };
    // Every write of the rows takes the header's lock, also when the line
    // moves or the rows close; the rule is that write's.
    sb.setWriteRule([this] { return issueRowsRule(m_goods.Qizlez2.paramByName(QStringLiteral("dokbroj1")).value().toString()); });
    // Up to 25 posted rows may still be waiting in memory, and closing without this would lose
    // them.
    sb.beforeClose = [this](Dataset&) { applyIssueSerials(); };
    sb.applyBeforeMasterMove = [this](Query&) { applyIssueSerials(); };
}

void Dm1Sales::serialNumberChanged(Field& f)
{
    if (goods::serialNumberKey(f, m_shell.scope().kn_cli()))
        return;   // the handler ran again on the key
    const QString sbroj = f.asString();
    const Query& lines = m_goods.Qizlez2;
    // The stock is checked for lines that issue goods. On a return, with kol_iz at or below zero,
    // a number missing from the stock is no surprise.
    if (notestsb || sbroj.isEmpty() || !hasRows(lines) || F(lines, "kol_iz")->asCurrency() <= Currency())
        return;
    // Warnings only: the number is kept.
    data::MemTable& stock = m_goods.Mvi_sb;
    // The test is as fresh as the last filling of Mvi_sb by refreshSerialStock; a table not yet
    // open counts as number unknown.
    if (!stock.isActive() || !stock.locate(QStringLiteral("sbroj"), sbroj))
        ui::dialogs().message(kSerialUnknown);
    else if (F(stock, "kol")->asCurrency() < Currency::fromUnits(1))
        ui::dialogs().message(kSerialNotInStock);
}

// Writes the pending rows in one transaction; with nothing pending it does nothing, so events can
// call it freely.
void Dm1Sales::applyIssueSerials()
{
    if (!QizlezSB.isActive() || !QizlezSB.updatesPending())
        return;
    // Taken from the line query's parameter, which names the document whose lines are loaded, and
    // not from the header's current row.
    const QString dokbroj1 = m_goods.Qizlez2.paramByName(QStringLiteral("dokbroj1")).value().toString();
    data::runTransaction(m_conn, [&](data::Connection& c) {
        // The lock comes before the rows, so two bookings on the same document write one after the
        // other.
        lockIssueHeader(c, dokbroj1);
        QizlezSB.applyUpdates();
    });
}

// Brings the current line to the state serial rows need: posted, stored with its iddok2, and
// QizlezSB open on that key. False means there is no line or it still has no key.
bool Dm1Sales::issueLineReadyForSerials()
{
    Query& lines = m_goods.Qizlez2;
    if (!hasRows(lines))
        return false;
    if (editing(lines))
        lines.post();
    if (F(lines, "iddok2")->isNull())
        applyIssueLines();
    const QVariant iddok2 = F(lines, "iddok2")->value();
    // The rows follow the key the line took; else the next move of the
    // line would write them itself.
    if (QizlezSB.paramByName(QStringLiteral("iddok2")).value() != iddok2 || !QizlezSB.isActive()) {
        // Closing comes before the new parameter, because beforeClose writes the rows still
        // pending for the old key.
        QizlezSB.close();
        QizlezSB.setParam(QStringLiteral("iddok2"), iddok2);
        QizlezSB.open();
    }
    return !F(lines, "iddok2")->isNull();
}

// Fills Mvi_sb with the item's serial balances from 1 January of the working year to the
// document's date. With bySign a negative quantity reads mag2: kol0 of -2 lists the second
// warehouse's numbers, kol0 of 2 those of mag.
void Dm1Sales::refreshSerialStock(bool bySign)
{
    const Query& lines = m_goods.Qizlez2;
    const Query& header = m_goods.Qizlez1;
    if (!hasRows(lines) || !hasRows(header))
        return;
    const bool fromSecond = bySign && F(lines, "kol0")->asCurrency() < Currency();
    const QString mag = text(header, fromSecond ? "mag2" : "mag");
    m_goods.serialBalances(F(lines, "itemno")->asString(), mag, QDate(m_shell.scope().godina, 1, 1),
                           F(header, "data")->asDate());
    m_goods.Mvi_sb.first();
}

// Adds a number to the current line and writes it at once, without waiting for the batch. False
// covers a line that is not ready, a number already on it and a refused row.
bool Dm1Sales::addIssueSerial(const QString& sbroj, qint64 koliz)
{
    if (!issueLineReadyForSerials())
        return false;
    // Looks among the rows of the current line, not those of the other lines.
    if (QizlezSB.locate(QStringLiteral("sbroj"), sbroj))
        return false;
    QizlezSB.append();
    if (QizlezSB.lastOperationAborted())
        return false;
    F(QizlezSB, "sbroj")->setAsString(sbroj);
    F(QizlezSB, "koliz")->setAsLargeInt(koliz);
    QizlezSB.post();
    if (QizlezSB.lastOperationAborted()) {
        QizlezSB.cancel();
        return false;
    }
    applyIssueSerials();
    return true;
}

void Dm1Sales::takeStockSerial()
{
    data::MemTable& stock = m_goods.Mvi_sb;
    if (!hasRows(stock))
        return;
    // Read before the list is refilled.
    const QString sbroj = F(stock, "sbroj")->asString();
    const qint64 kol = F(stock, "kol")->asCurrency().roundToUnits();
    addIssueSerial(sbroj, kol);
    // Runs whether or not the number was accepted, so the list shows the stock as it now stands.
    refreshSerialStock(true);
}

// Takes a number found elsewhere than in the shown list. The issuing warehouse's balances are
// loaded first to learn its quantity; a number missing there goes in with koliz 0. At the end the
// list is filled again by the line's sign.
void Dm1Sales::takeFoundSerial(const QString& sbroj)
{
    if (!issueLineReadyForSerials() || QizlezSB.locate(QStringLiteral("sbroj"), sbroj))
        return;
    applyIssueLines();
    refreshSerialStock(false);
    qint64 koliz = 0;
    data::MemTable& stock = m_goods.Mvi_sb;
    if (stock.isActive() && stock.locate(QStringLiteral("sbroj"), sbroj))
        koliz = F(stock, "kol")->asCurrency().roundToUnits();
    addIssueSerial(sbroj, koliz);
    refreshSerialStock(true);
}

// Sets the directions of serial rows whose sbi is 0 from the signs of their line's quantities:
// kol_iz 5 gives sbi 1, kol_iz -2 gives -1. It covers the documents in the outgoing list.
void Dm1Sales::repairIssueSerials(const std::function<void(const QString&)>& progress)
{
    if (QizlezSB.isActive()) {
        // The update below works on the stored rows, so what is still in memory is posted and
        // written first.
        QizlezSB.checkBrowseMode();
        applyIssueSerials();
    }
    const Query& list = m_goods.QList_iz;
    if (hasRows(list)) {
        const int key = F(list, "dokbroj1")->index();
        const int number = F(list, "broj")->index();
        // Values are read by row number without moving the list, so header and lines do not follow
        // along. Each document has its own transaction, and those already repaired stay so if a
        // later one fails.
        for (int r = 0; r < list.rowCount(); ++r) {
            if (progress)
                progress(list.valueAt(r, number).toString());
            const QString dokbroj1 = list.valueAt(r, key).toString();
            data::runTransaction(m_conn, [&](data::Connection& c) {
                data::guardWrite(c, issueWriteRule());
                c.exec(data::Sql("update sbroevi s join dok2 l on (l.iddok2=s.iddok2) set s.sbv=sign(l.kol_vl),"
                                 " s.sbi=sign(l.kol_iz) where (s.dokbroj1=?) and (s.sbi=0)",
                                 {dokbroj1}));
            });
        }
    }
    // The rows were changed by SQL behind the dataset's back, so it has to read them again.
    if (QizlezSB.isActive())
        QizlezSB.refresh();
}

} // namespace kovra::sales
