// Copies of documents into the current issue: a document's lines pasted,
// carried into a new invoice or from a transfer into a dispatch note, and
// the incoming tab's current receipt taken over. Each carry is one
// transaction: the lines, their colour rows and the header's totals are
// stored together or not at all.

#include "sales/dm1_sales.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/receipt/colorsize.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "sales/pricechain_iz.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <functional>

namespace kovra::sales {

using core::Currency;
using data::Dataset;
using data::F;
using data::FieldSelection;
using data::Query;
using data::Sql;
using data::editing;
using data::hasRows;
using data::text;

namespace {

// The line rules refused a carried line (their reason went to the status
// bar): the carry's transaction is rolled back.
struct CarryAborted {};

// Fills the select list of Qdok2copy. carriedLines finds the columns by name, so their order here
// is free, but a name it looks up must stay in the list.
const char* const kCarriedColumns =
    "iddok2, itemno, opis, descrplus, kol0, cena0, rabatp, cena01, iznos01, cena02, iznos02, cena3, cena1, cena_m1";

// Reads a whole dataset into plain values by row number, so the dataset's current row does not
// move. It works on anything that has these columns: the stored document, the memory copy or the
// open receipt. An inactive dataset gives an empty vector.
std::vector<Dm1Sales::CarriedLine> carriedLines(const Dataset& ds)
{
    std::vector<Dm1Sales::CarriedLine> out;
    if (!ds.isActive())
        return out;
    // Column positions are looked up by name once, before the loop, instead of for each row.
    auto at = [&ds](const char* name) { return F(ds, name)->index(); };
    const int iddok2 = at("iddok2"), itemno = at("itemno"), opis = at("opis"), descrplus = at("descrplus"),
              kol0 = at("kol0"), cena0 = at("cena0"), rabatp = at("rabatp"), cena01 = at("cena01"),
              iznos01 = at("iznos01"), cena02 = at("cena02"), iznos02 = at("iznos02"), cena3 = at("cena3"),
              cena1 = at("cena1"), cena_m1 = at("cena_m1");
    out.reserve(size_t(ds.rowCount()));
    // The values go into CarriedLine by position, so their order must match the order of its
    // members. itemno2 and verz are not filled here; carryLines reads them only for production.
    for (int r = 0; r < ds.rowCount(); ++r)
        out.push_back({ds.valueAt(r, iddok2).toLongLong(), ds.valueAt(r, itemno).toString(),
                       ds.valueAt(r, opis).toString(), ds.valueAt(r, descrplus).toString(), ds.currencyAt(r, kol0),
                       ds.currencyAt(r, cena0), ds.currencyAt(r, rabatp), ds.currencyAt(r, cena01),
                       ds.currencyAt(r, iznos01), ds.currencyAt(r, cena02), ds.currencyAt(r, iznos02),
                       ds.currencyAt(r, cena3), ds.currencyAt(r, cena1), ds.currencyAt(r, cena_m1)});
    return out;
}

// A refused append becomes CarryAborted, which leaves the transaction and makes carryUnit restore
// the issue and return 0.
void appendLine(Dataset& lines)
{
    lines.append();
    if (lines.lastOperationAborted())
        throw CarryAborted();
}

// Turns a refused post into the same abort as appendLine, so one bad line undoes the lines carried
// before it.
void postLine(Dataset& lines)
{
    lines.post();
    if (lines.lastOperationAborted())
        throw CarryAborted();
}

} // namespace

void Dm1Sales::setUpCopies()
{
    Qdok2copy.setObjectName(QStringLiteral("Qdok2copy"));
    Qdok2copy.setConnection(&m_conn);
    // Ordering by iddok2 fixes the order in which the lines are later appended to the issue.
    Qdok2copy.setSql(QStringList{QStringLiteral("select %1 from dok2").arg(QLatin1String(kCarriedColumns)),
                                 "where (knig=:knig) and (dokbroj1=:dokbroj1)", "order by iddok2"});
    Qdok2copy.setReadOnly(true);
    Mdok2copy.setObjectName(QStringLiteral("Mdok2copy"));
}

// The lines are returned as values and the query is closed, so the caller can write to the issue
// without holding it open.
std::vector<Dm1Sales::CarriedLine> Dm1Sales::documentLines(const QString& dokbroj1)
{
    if (dokbroj1.isEmpty())
        return {};
    data::reopen(Qdok2copy, {{"knig", m_shell.scope().knig}, {"dokbroj1", dokbroj1}});
    std::vector<CarriedLine> out = carriedLines(Qdok2copy);
    Qdok2copy.close();
    return out;
}

void Dm1Sales::copyToMemory(const QString& dokbroj1)
{
    // Closed before the key is checked: an empty dokbroj1 thus leaves no earlier copy behind, and
    // memoryCopyLines then returns nothing.
    Mdok2copy.close();
    if (dokbroj1.isEmpty())
        return;
    data::reopen(Qdok2copy, {{"knig", m_shell.scope().knig}, {"dokbroj1", dokbroj1}});
    Mdok2copy.copyFrom(Qdok2copy);
    Qdok2copy.close();
}

std::vector<Dm1Sales::CarriedLine> Dm1Sales::memoryCopyLines() { return carriedLines(Mdok2copy); }

// Appends the lines to the current issue through carryUnit; how decides which columns are copied
// and which rule runs. Returns the number of lines, or 0 when there was nothing to carry, no issue
// is open or a line was refused.
int Dm1Sales::carryLines(const std::vector<CarriedLine>& carried, Carry how,
                         const std::function<void(const QString&)>& shown)
{
    if (carried.empty())
        return 0;
    return carryUnit([&](data::Connection&) {
        Query& lines = m_goods.Qizlez2;
        // The transfer's and production's lines go in as typed into the
        // quantity column (its rule checks the stock and prices them);
        // otherwise no rule recomputes what is copied.
        const bool production = how == Carry::Production;
        const QString column = how == Carry::Transfer || production ? QStringLiteral("kol0") : QString();
        // Lots are distributed only for production lines, and only when the selected warehouse has
        // f_lot equal to 1.
        const bool lotsKept = production && data::number(m_goods.Qmag_iz, "f_lot") == 1;
        for (const CarriedLine& l : carried) {
            if (shown)
                shown(l.itemno);
            appendLine(lines);
            {
                // The selection lasts to the end of this block, so it still holds while the line
                // is posted.
                FieldSelection selected(lines, column);
                F(lines, "itemno")->setAsString(l.itemno);
                // A production line keeps what the item brought unless it has a text of its own.
                if (!production || !l.opis.isEmpty())
                    F(lines, "opis")->setAsString(l.opis);
                if (how == Carry::NewInvoice)
                    F(lines, "descrplus")->setAsString(l.descrplus);
                if (production) {
                    F(lines, "itemno2")->setAsString(l.itemno2);
                    F(lines, "verz")->setAsString(l.verz);
                }
                F(lines, "kol0")->setAsCurrency(l.kol0);
                // Production lines get no copied price. The others are written after kol0, so for
                // a transfer the carried prices replace what the quantity rule put there. A paste
                // zeroes cena0 and leaves rabatp unset but takes cena3: a line with cena0 10,
                // rabatp 5 and cena01 9.50 is pasted with cena0 0 and cena01 9.50, while a new
                // invoice keeps the 10 and the 5.
                if (!production) {
                    if (how == Carry::Paste) {
                        F(lines, "cena0")->setAsCurrency(Currency());
                    } else {
                        F(lines, "cena0")->setAsCurrency(l.cena0);
                        F(lines, "rabatp")->setAsCurrency(l.rabatp);
                    }
                    F(lines, "cena01")->setAsCurrency(l.cena01);
                    F(lines, "iznos01")->setAsCurrency(l.iznos01);
                    F(lines, "cena02")->setAsCurrency(l.cena02);
                    F(lines, "iznos02")->setAsCurrency(l.iznos02);
                    if (how == Carry::Paste)
                        F(lines, "cena3")->setAsCurrency(l.cena3);
                }
                postLine(lines);
            }
            // Done after the post and before the next append, while the line just entered is still
            // the current one.
            if (lotsKept) {
                refreshLineLots();
                distributeLots(Currency());
            }
        }
        return int(carried.size());
    });
}

// Appends the open receipt's lines to the issue. With priced set, the receipt's cena01 becomes
// cena_m1 and its cena1, raised by percent, becomes the line's cena01; otherwise cena_m1 is
// carried over and no price is entered here. The receipt is read once before the transaction, so a
// repeated attempt works from the same lines.
int Dm1Sales::takeReceiptLines(bool priced, Currency percent, const std::function<void(const QString&)>& shown)
{
    const std::vector<CarriedLine> receipt = carriedLines(m_goods.Qvlez2);
    if (receipt.empty())
        return 0;
    const bool colours = m_clients.clientFlag(QStringLiteral("colorsize")) == 1;
    const PriceFactor markup = PriceFactor::plus(percent);
    return carryUnit([&](data::Connection& c) {
        Query& lines = m_goods.Qizlez2;
        // Declared inside the unit, so an attempt repeated after a conflict starts with an empty
        // list.
        std::vector<std::pair<int, qint64>> taken;   // the new line's row, its receipt line
        for (const CarriedLine& l : receipt) {
            if (shown)
                shown(l.itemno);
            appendLine(lines);
            {
                FieldSelection quantityColumn(lines, QStringLiteral("kol0"));
                F(lines, "itemno")->setAsString(l.itemno);
                // Set before kol0, so the value is already in the line when the quantity rule
                // runs.
                F(lines, "cena_m1")->setAsCurrency(priced ? l.cena01 : l.cena_m1);
                F(lines, "kol0")->setAsCurrency(l.kol0);
            }
            if (priced) {
                // A selection of its own, after the quantity's has ended, enters the price as
                // typed into cena01.
                FieldSelection priceColumn(lines, QStringLiteral("cena01"));
                F(lines, "cena01")->setAsCurrency(markup.times(l.cena1));
            }
            postLine(lines);
            // The row position is the only link back to the new line, so positions must not change
            // before the colour loop uses them.
            taken.emplace_back(lines.currentRow(), l.iddok2);
        }
        if (!colours)
            return int(taken.size());
        // The colour rows hang on the stored lines.
        applyIssueLines();
        Query& rows = m_goods.Qizlez_cs;
        for (const auto& [row, source] : taken) {
            lines.setCurrentRow(row);
            // Opens the colour rows of the new line under its own iddok2; the query below reads
            // those of the receipt line it came from.
            data::reopen(rows, {{"iddok2", F(lines, "iddok2")->value()}});
            QStringList sizes;
            for (int k = 1; k <= goods::kSizePositions; ++k)
                sizes << QStringLiteral("k%1").arg(k);
            // icolor is column 0 and k1 onwards follow, so the index of a value equals its size
            // position: v[3] belongs to k3.
            auto rs = c.query(Sql(QStringLiteral("select icolor, %1 from sizeskol where iddok2=? order by idsizeskol")
                                      .arg(sizes.join(QStringLiteral(", "))),
                                  {source}));
            std::vector<QVariantList> colourRows;
            while (rs.next()) {
                QVariantList v;
                for (int i = 0; i <= goods::kSizePositions; ++i)
                    v << rs.value(i);
                colourRows.push_back(v);
            }
            for (const QVariantList& v : colourRows) {
                rows.append();
                if (rows.lastOperationAborted())
                    throw CarryAborted();
                F(rows, "icolor")->setAsString(v[0].toString());
                for (int k = 1; k <= goods::kSizePositions; ++k)
                    rows.fieldByName(sizes[k - 1])->setAsInteger(v[k].toInt());
                rows.post();
                if (rows.lastOperationAborted())
                    throw CarryAborted();
            }
        }
        return int(taken.size());
    });
}

// Runs append as one transaction on the current issue and returns its count. Without an issue, or
// after CarryAborted, the result is 0; any other error is passed on once the issue is restored.
int Dm1Sales::carryUnit(const std::function<int(data::Connection&)>& append)
{
    Query& h = m_goods.Qizlez1;
    Query& lines = m_goods.Qizlez2;
    if (!hasRows(h))
        return 0;
    if (!lines.isActive())
        lines.open();
    // What the operator left pending is written on its own first.
    if (editing(lines))
        lines.post();
    // Must come before the transaction: restoreIssue discards pending changes, so the operator's
    // own edits would be lost with a refused carry.
    applyIssueLines();
    Qizapdate();
    const QString dokbroj1 = text(h, "dokbroj1");
    int attempt = 0;
    int added = 0;
    // Puts the previous m_carriedItem back on every way out, exceptions included.
    const QScopedValueRollback<std::optional<QString>> carrying(m_carriedItem);
    try {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // A conflict runs the unit again from the document as stored.
            if (attempt++ > 0)
                restoreIssue();
            m_carriedItem = QString();
            // The client-year rows, then the header: a document posted
            // meanwhile refuses the whole carry before a line is appended.
            if (lockIssueHeader(c, dokbroj1).dokbroj1.isEmpty())
                throw CarryAborted();
            // Assigned, not added up, so a repeated attempt does not count its lines twice.
            added = append(c);
            if (editing(lines))
                lines.post();
            applyIssueLines();
            Qizapdate();
        });
    } catch (const CarryAborted&) {
        // The rollback undoes only the database; the datasets still hold the appended lines until
        // this call.
        restoreIssue();
        return 0;
    } catch (...) {
        restoreIssue();
        throw;
    }
    return added;
}

// Removes the given rows and returns how many went. Unless wholeDocument() holds, the list is
// ignored and only the current line is removed.
int Dm1Sales::deleteIssueLines(QList<int> rows)
{
    Query& lines = m_goods.Qizlez2;
    if (!hasRows(lines))
        return 0;
    if (editing(lines))
        lines.post();
    if (!m_shell.wholeDocument())
        rows = {lines.currentRow()};
    // From the last row up: the rows above keep their positions.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // unique drops only neighbouring duplicates, so it relies on the sort. Rows 2, 5, 5 become 5,
    // 2; removing 2 first would have moved row 5 to 4.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int deleted = 0;
    for (int row : rows) {
        if (row < 0 || row >= lines.rowCount())
            continue;
        lines.setCurrentRow(row);
        lines.remove();
        // A refused removal ends the loop; the lines removed before it stay removed and are
        // counted.
        if (lines.lastOperationAborted())
            break;
        ++deleted;
    }
    return deleted;
}

// Drops everything unsaved in the issue and reads it again. carryUnit and billInvoice call it
// after a rollback and before repeating an attempt. Changes are cancelled from the colour rows up
// to the header, then read again from the header down.
void Dm1Sales::restoreIssue()
{
    Query& h = m_goods.Qizlez1;
    Query& lines = m_goods.Qizlez2;
    Query& rows = m_goods.Qizlez_cs;
    for (Query* q : {&rows, &lines, &h}) {
        if (!q->isActive())
            continue;
        if (editing(*q))
            q->cancel();
        q->cancelUpdates();
    }
    // These describe the discarded lines and would otherwise influence the next edit.
    m_deletedIssueLines.clear();
    m_drawnItems.clear();
    m_drawnLots.clear();
    m_goods.forgetGuardReads();
    // Rows the rolled-back transaction had applied are read again as stored.
    if (h.isActive())
        h.refresh();
    if (lines.isActive())
        lines.refresh();
    if (rows.isActive())
        rows.refresh();
}

} // namespace kovra::sales
