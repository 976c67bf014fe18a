/*
 * Changes the lines of the open voucher in the dataset Qgkniga: links payments to open items,
 * splits, inserts, moves, copies, merges, deletes and rewrites lines. Each operation hands its
 * work to runBatch, which stores what was pending, collects the new changes in a batch and applies
 * them together, or cancels them when the work throws. The work moves the dataset's cursor, so
 * operations find their line again afterwards by id or line number. Order is kept in the column
 * `red` in steps of ten. The flag flagprengg marks renumbering, and the pren* values are set
 * before an append so that a new line takes them over.
 */
#include "ledger/journal/lineops.h"

#include "data/fields.h"
#include "data/sql.h"
#include "ledger/masters/konta120220.h"

#include <QMultiHash>
#include <QSet>

#include <algorithm>

namespace kovra::ledger {

using core::Currency;
using data::Dataset;
using data::DatasetState;
using data::Field;
using data::Query;

namespace {

using data::F;
using data::amount;
using data::editing;
using data::startEdit;

// The columns a copied line takes over; the new-line rules fill the rest
// (number, keys, document).
const char* const kCopied =
    "konto, firma, data, dval, mes, jgr, jpgr, cozp, edin, valuta, opis, zabeleska, svaluta, kurs, doleur, pobeur, "
    "dolguva, pobaruva, vvrska";

// Sets the flag for the duration of an operation and clears it after.
struct FlagScope {
    // Scopes must not be nested: the end of an inner one clears the flag rather than putting its
    // earlier value back, and so ends the outer one too. Operations that open a scope inside their
    // work therefore call runBatch with `renumbering` false. The destructor also clears the flag
    // when the work throws.
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
    bool& flag;
};

} // namespace

LineOperations::LineOperations(Dm1Journal& dm) : m_dm(dm) {}

// Asked by runBatch before anything is touched, and by the copy operations before they query. It
// looks at the state held here; the locking read of year and voucher comes when the lines are
// applied.
bool LineOperations::mayChange() const
{
    return m_dm.liveServer() && !m_dm.yearLocked() && !m_dm.DaliGkniga() && m_dm.Qgkniga.isActive();
}

// Decides in splitCurrentLine whether the new parts are numbered in right after the split line or
// stay at the end, where they carry its dokbroj1 instead.
bool LineOperations::keepsOrder() const { return m_dm.clientOption("gkpored") == 1; }

// A header that is not open, or has no row, counts as a voucher without currency.
bool LineOperations::currencyVoucher() const
{
    const Query& h = m_dm.Qgkniga2;
    return h.isActive() && !h.isEmpty() && F(h, "f_devizi")->asInteger() == 1;
}

// With no line to read, the result is a default PaymentLine. An empty konto is never looked up in
// the pairs, so both account flags are then false and applyOpenItem refuses the line.
PaymentLine LineOperations::currentPayment() const
{
    const Query& q = m_dm.Qgkniga;
    PaymentLine p;
    if (!q.isActive() || q.isEmpty())
        return p;
    p.konto = F(q, "konto")->asString();
    p.vvrska = F(q, "vvrska")->asString();
    p.dolguva = amount(q, "dolguva");
    p.pobaruva = amount(q, "pobaruva");
    p.doleur = amount(q, "doleur");
    p.pobeur = amount(q, "pobeur");
    const AccountPairs pairs(m_dm.connection(), m_dm.ledgerSession());
    p.receivableAccount = !p.konto.isEmpty() && pairs.receivable(p.konto).has_value();
    p.payableAccount = !p.konto.isEmpty() && pairs.payable(p.konto).has_value();
    return p;
}

// Ids in the order of the rows, read without moving the cursor. valueAt counts rows from 0, while
// recNo and setRecNo count from 1; the conversions by one further down come from this.
QList<int> LineOperations::lineIds() const
{
    const Query& q = m_dm.Qgkniga;
    QList<int> ids;
    const int col = F(q, "idgkniga")->index();
    for (int r = 0; r < q.rowCount(); ++r)
        ids << q.valueAt(r, col).toInt();
    return ids;
}

// An id of 0 finds nothing and leaves the cursor alone, so callers can pass the 0 they remembered
// for an empty dataset.
bool LineOperations::locateLine(int idgkniga)
{
    return idgkniga > 0 && m_dm.Qgkniga.locate(QStringLiteral("idgkniga"), idgkniga);
}

// Returns false only when changes are not allowed; work that found nothing to change still gives
// true. The callers' refresh and relocation depend on this result.
bool LineOperations::runBatch(const std::function<void()>& work, bool renumbering)
{
    if (!mayChange())
        return false;
    Query& q = m_dm.Qgkniga;
    if (editing(q))
        q.post();
    // What was typed before is stored first: the batch holds this
    // operation's changes only.
    m_dm.applyLines();
    // The header's pending changes go out before the batch as well, so the cancelUpdates in the
    // error path below cannot discard something typed earlier.
    Dm1Journal::applyCommit(m_dm.Qgkniga2);
    m_dm.beginBatch();
    try {
        if (renumbering) {
            FlagScope flag(m_dm.flagprengg);
            work();
        } else {
            work();
        }
        // Work may leave its last row in edit mode; it is posted while the batch is still open, so
        // it belongs to the same set of changes.
        if (editing(q))
            q.post();
    } catch (...) {
        // The batch is closed first, then the open edit and all unapplied changes of lines and
        // header are dropped. Without that, the next operation's opening applyLines would store
        // half of this one. The exception goes on to the caller.
        m_dm.endBatch();
        if (editing(q))
            q.cancel();
        q.cancelUpdates();
        m_dm.Qgkniga2.cancelUpdates();
        throw;
    }
    m_dm.endBatch();
    // One transaction after the locking read of year and voucher; a lock
    // set meanwhile drops the whole batch (JournalRefused).
    m_dm.applyLines();
    m_dm.Qgkniga_total();
    Dm1Journal::applyCommit(m_dm.Qgkniga2);
    return true;
}

// ------------------------------------------------------------ open items

bool LineOperations::applyOpenItem(const OpenLink& item)
{
    const PaymentLine line = currentPayment();
    if (!line.receivableAccount && !line.payableAccount)
        return false;
    // Worked out before the batch starts, from the current line's values; the work below only
    // writes the result.
    const AppliedItem a = ledger::applyOpenItem(line, item, currencyVoucher());
    return runBatch(
        [&] {
            Query& q = m_dm.Qgkniga;
            if (!startEdit(q))
                return;
            F(q, "vvrska")->setAsString(a.vvrska);
            F(q, "svaluta")->setAsString(a.svaluta);
            // An amount that is not set leaves its column as it is, while a set zero is written.
            if (a.pobeur)
                F(q, "pobeur")->setAsCurrency(*a.pobeur);
            if (a.pobaruva)
                F(q, "pobaruva")->setAsCurrency(*a.pobaruva);
            if (a.doleur)
                F(q, "doleur")->setAsCurrency(*a.doleur);
            if (a.dolguva)
                F(q, "dolguva")->setAsCurrency(*a.dolguva);
            q.post();
        },
        false);
}

bool LineOperations::splitCurrentLine(const std::vector<OpenLink>& items)
{
    const PaymentSplit split = splitPayment(currentPayment(), items, currencyVoucher());
    if (split.parts.empty())
        return false;
    Query& q = m_dm.Qgkniga;
    // Taken before the batch because each append moves the cursor to the new line, where these
    // values could no longer be read from the split one.
    const QString dokbroj1 = F(q, "dokbroj1")->asString();
    const QString konto = F(q, "konto")->asString();
    const int firma = F(q, "firma")->asInteger();
    const bool inserting = keepsOrder();
    int firstId = 0;
    // Writes one part into the current row and posts it. `credit` picks the side, pobeur and
    // pobaruva or else doleur and dolguva; the columns of the other side are not touched.
    auto write = [&](const LinePart& part) {
        F(q, "vvrska")->setAsString(part.vvrska);
        F(q, "svaluta")->setAsString(part.svaluta);
        if (split.writesCurrency)
            F(q, split.credit ? "pobeur" : "doleur")->setAsCurrency(part.amountCur);
        F(q, split.credit ? "pobaruva" : "dolguva")->setAsCurrency(part.amount);
        q.post();
    };
    const bool done = runBatch(
        [&] {
            firstId = F(q, "idgkniga")->asInteger();   // stored by now, so it has its id
            const int splitRow = q.recNo() - 1;
            // Counted before the first append, so the new parts occupy the rows from `count` on.
            const int count = q.rowCount();
            if (!startEdit(q))
                return;
            // The first part overwrites the split line itself, which keeps its id; only the
            // remaining parts become new lines.
            write(split.parts.front());
            for (size_t k = 1; k < split.parts.size(); ++k) {
                q.append();
                if (!inserting)
                    F(q, "dokbroj1")->setAsString(dokbroj1);
                F(q, "konto")->setAsString(konto);
                F(q, "firma")->setAsInteger(firma);
                write(split.parts[k]);
            }
            // Example: the third of five lines (splitRow 2, count 5) is split into three parts.
            // The two new ones are rows 5 and 6, the order becomes 0, 1, 2, 5, 6, 3, 4, and the
            // lines are numbered 10 to 70.
            if (inserting) {
                // The new lines right after the split line, in their order.
                QList<int> rows;
                for (int r = 0; r <= splitRow; ++r)
                    rows << r;
                for (int r = count; r < q.rowCount(); ++r)
                    rows << r;
                for (int r = splitRow + 1; r < count; ++r)
                    rows << r;
                // Raised only for the numbering; the appends above run without it.
                FlagScope flag(m_dm.flagprengg);
                writeRowOrder(rows);
            }
        },
        false);
    if (done) {
        if (inserting)
            q.refresh();
        locateLine(firstId);
    }
    return done;
}

// ------------------------------------------------------------ order of lines

void LineOperations::renumber()
{
    Query& q = m_dm.Qgkniga;
    // The loop walks the cursor to the end, and callers still need the selected line, so its
    // position is put back. Changing numbers here does not add or remove rows.
    const int at = q.recNo();
    int n = 0;
    for (q.first(); !q.eof(); q.next()) {
        ++n;
        // Lines that already have their number are not edited and so add no change to the batch.
        // With 10, 20, 25, 30 only the last two are written, as 30 and 40.
        if (F(q, "red")->asInteger() != 10 * n && startEdit(q)) {
            F(q, "red")->setAsInteger(10 * n);
            q.post();
        }
    }
    q.setRecNo(at);
}

// `rows` holds row positions counted from 0 in the wanted order. Working by position also reaches
// lines appended in the same batch, which have no stored id yet. The rows must stay in place while
// the numbers are written.
void LineOperations::writeRowOrder(const QList<int>& rows)
{
    Query& q = m_dm.Qgkniga;
    for (int i = 0; i < rows.size(); ++i) {
        q.setRecNo(rows[i] + 1);
        if (F(q, "red")->asInteger() == 10 * (i + 1) || !startEdit(q))
            continue;
        F(q, "red")->setAsInteger(10 * (i + 1));
        q.post();
    }
}

// The same numbering by id. An id that is not found is skipped but still uses up its number, which
// leaves a gap and does not disturb the order.
void LineOperations::writeOrder(const QList<int>& order)
{
    Query& q = m_dm.Qgkniga;
    for (int i = 0; i < order.size(); ++i) {
        if (!locateLine(order[i]) || F(q, "red")->asInteger() == 10 * (i + 1) || !startEdit(q))
            continue;
        F(q, "red")->setAsInteger(10 * (i + 1));
        q.post();
    }
}

bool LineOperations::insertAfter() { return insertLine(false); }

bool LineOperations::insertBefore() { return insertLine(true); }

bool LineOperations::insertLine(bool before)
{
    Query& q = m_dm.Qgkniga;
    if (!q.isActive() || q.isEmpty())
        return false;
    // Kept outside the work because the new line is found by this number after the refresh; its id
    // is not known here.
    int red = 0;
    const bool done = runBatch(
        [&] {
            {
                FlagScope flag(m_dm.flagprengg);
                // Brings all lines to multiples of ten first, so a number halfway between two
                // neighbours is free.
                renumber();
            }
            const int r = F(q, "red")->asInteger();
            if (before) {
                const int row = q.recNo();
                // `row` counts from 1 and valueAt from 0, so row - 2 is the line above the
                // selected one.
                const int above = row > 1 ? q.valueAt(row - 2, F(q, "red")->index()).toInt() : 0;
                red = (r + above + 1) / 2;   // 15 between 10 and 20, 5 before the first line
            } else {
                red = r + 5;
            }
            // The new line takes over the selected line's date, text and currency.
            m_dm.prendata = QDateTime(F(q, "data")->asDate(), QTime(0, 0));
            m_dm.prenopis = F(q, "opis")->asString();
            m_dm.prensvaluta = F(q, "svaluta")->asString();
            m_dm.prenmes = F(q, "mes")->asInteger();
            m_dm.prenkurs = amount(q, "kurs");
            m_dm.prenzabeleska = F(q, "zabeleska")->asString();
            q.append();
            F(q, "red")->setAsInteger(red);
            q.post();
        },
        false);
    if (done) {
        q.refresh();
        q.locate(QStringLiteral("red"), red);
    }
    return done;
}

namespace {

// The order after moving `ids` one place towards the start (step -1) or the
// end (+1), taking them from the leading side; the first that cannot move
// stops the rest.
QList<int> moved(QList<int> order, const QList<int>& ids, int step)
{
    QList<int> positions;
    for (int id : ids)
        if (order.contains(id))
            positions << int(order.indexOf(id));
    // Sorting makes the order in which `ids` were selected irrelevant. The side being moved
    // towards must go first: moving B and C of A B C D down swaps C with D, then B with D, giving
    // A D B C. The other way round, B would be swapped past C and then moved a second time.
    std::sort(positions.begin(), positions.end());
    if (step > 0)
        std::reverse(positions.begin(), positions.end());
    for (int pos : positions) {
        const int to = pos + step;
        // With the first and third lines selected, moving up changes nothing: the first is already
        // at the edge and the third is not moved closer to it.
        if (to < 0 || to >= order.size())
            break;
        order.swapItemsAt(pos, to);
    }
    return order;
}

} // namespace

bool LineOperations::moveUp(const QList<int>& ids)
{
    Query& q = m_dm.Qgkniga;
    const int current = q.isEmpty() ? 0 : F(q, "idgkniga")->asInteger();
    // lineIds is read inside the work, when runBatch has already stored pending lines, so a line
    // typed just before has its id and takes part in the move.
    const bool done = runBatch([&] { writeOrder(moved(lineIds(), ids, -1)); }, true);
    if (done) {
        q.refresh();
        locateLine(current);
    }
    return done;
}

bool LineOperations::moveDown(const QList<int>& ids)
{
    Query& q = m_dm.Qgkniga;
    const int current = q.isEmpty() ? 0 : F(q, "idgkniga")->asInteger();
    const bool done = runBatch([&] { writeOrder(moved(lineIds(), ids, +1)); }, true);
    if (done) {
        q.refresh();
        locateLine(current);
    }
    return done;
}

// Sets `red` to 0, so that a sort by red and then idgkniga, as in kopirajodnalog, falls back to
// the ids.
bool LineOperations::restoreOrder()
{
    Query& q = m_dm.Qgkniga;
    const bool done = runBatch(
        [&] {
            for (q.first(); !q.eof(); q.next()) {
                if (F(q, "red")->asInteger() == 0 || !startEdit(q))
                    continue;
                F(q, "red")->setAsInteger(0);
                q.post();
            }
        },
        true);
    if (done)
        q.refresh();
    return done;
}

// ------------------------------------------------------------ copies

void LineOperations::appendCopy(const QVariantMap& row)
{
    Query& q = m_dm.Qgkniga;
    q.append();
    // The split needs exactly a comma and one space between the names in kCopied, also where its
    // string literal continues on the next line; otherwise fieldByName gets a wrong name.
    for (const QString& c : QString::fromLatin1(kCopied).split(QStringLiteral(", "))) {
        const QVariant v = row.value(c);
        Field* f = q.fieldByName(c);
        // A source line stored without a date keeps the date the new line took.
        if (c == QLatin1String("data") && v.isNull())
            continue;
        // Denar amounts are stored in whole units, so 12.30 is copied as 12; the other currency
        // columns keep their decimals. A null amount becomes zero.
        if (c == QLatin1String("dolguva") || c == QLatin1String("pobaruva"))
            f->setAsCurrency(Currency::fromUnits(v.value<Currency>().roundToUnits()));
        else if (f->dataType() == data::FieldType::Currency)
            f->setAsCurrency(v.value<Currency>());
        else
            f->setValue(v);
    }
    q.post();
}

bool LineOperations::pasteRows(const QList<QVariantMap>& rows)
{
    Query& q = m_dm.Qgkniga;
    const bool done = runBatch(
        [&] {
            for (const QVariantMap& row : rows)
                appendCopy(row);
            // The line rules run once more on the first line.
            if (!q.isEmpty()) {
                q.first();
                if (startEdit(q))
                    q.post();
            }
        },
        true);
    if (done)
        q.refresh();
    return done;
}

namespace {

// Keyed by column name, which is how appendCopy looks the values up. All rows are in memory before
// any line is written.
QList<QVariantMap> readRows(data::ResultSet& rs)
{
    QList<QVariantMap> rows;
    while (rs.next()) {
        QVariantMap row;
        for (int i = 0; i < rs.columnCount(); ++i)
            row.insert(rs.columns()[size_t(i)].name, rs.value(i));
        rows << row;
    }
    return rows;
}

} // namespace

bool LineOperations::paste(const QList<int>& ids)
{
    if (!mayChange())
        return false;
    const data::Session s = m_dm.ledgerSession();
    QList<QVariantMap> rows;
    // One query per id keeps the order of `ids`, and an id given twice is copied twice. Only the
    // constant column list is put into the SQL text; the values are bound.
    for (int id : ids) {
        // Lines of another tenant or client, or deleted meanwhile, are skipped.
        auto rs = m_dm.connection().query(
            data::Sql(QStringLiteral("select %1 from gkniga where (idgkniga=?) and (knig=?) and (client=?)")
                          .arg(QLatin1String(kCopied)),
                      {id, s.knig, s.client}));
        rows << readRows(rs);
    }
    return pasteRows(rows);
}

bool LineOperations::kopirajodnalog(const QString& kcgpn)
{
    if (!mayChange())
        return false;
    const data::Session s = m_dm.ledgerSession();
    // Read completely before the batch begins, so copying the open voucher into itself does not
    // pick up the lines being added.
    auto rs = m_dm.connection().query(
        data::Sql(QStringLiteral("select %1 from gkniga a where (a.kcgpn=?) and (a.knig=?) order by red,idgkniga")
                      .arg(QLatin1String(kCopied)),
                  {kcgpn, s.knig}));
    return pasteRows(readRows(rs));
}

// ------------------------------------------------------------ merge, delete

bool LineOperations::merge()
{
    Query& q = m_dm.Qgkniga;
    if (!q.isActive() || q.isEmpty())
        return false;
    const QString konto = F(q, "konto")->asString();
    const int cKonto = F(q, "konto")->index(), cDoleur = F(q, "doleur")->index(), cPobeur = F(q, "pobeur")->index(),
              cDolguva = F(q, "dolguva")->index(), cPobaruva = F(q, "pobaruva")->index();
    Currency sum;
    for (int r = 0; r < q.rowCount(); ++r) {
        if (q.valueAt(r, cKonto).toString() != konto)
            continue;
        // One line of this account with a currency amount stops the merge before anything has
        // changed, since only the denar balance is carried over.
        if (q.currencyAt(r, cDoleur) + q.currencyAt(r, cPobeur) != Currency())
            return false;
        // Balance of the account, debit less credit: 500 in dolguva and 700 in pobaruva give -200,
        // which ends as 200 in pobaruva of the kept line.
        sum += q.currencyAt(r, cDolguva) - q.currencyAt(r, cPobaruva);
    }
    const qint64 s = sum.roundToUnits();
    int keep = 0;
    const bool done = runBatch(
        [&] {
            keep = F(q, "idgkniga")->asInteger();   // stored by now, so it has its id
            q.first();
            // The cursor advances only when nothing was removed; after a removal the following row
            // has taken the place, and a further step would skip it.
            while (!q.eof()) {
                if (F(q, "konto")->asString() == konto && F(q, "idgkniga")->asInteger() != keep)
                    q.remove();
                else
                    q.next();
            }
            locateLine(keep);
            if (!startEdit(q))
                return;
            // One side gets the balance and the other is cleared. A balance of 0 leaves both at
            // zero, and the line itself stays.
            F(q, "dolguva")->setAsCurrency(s >= 1 ? Currency::fromUnits(s) : Currency());
            F(q, "pobaruva")->setAsCurrency(s >= 1 ? Currency() : Currency::fromUnits(-s));
            q.post();
        },
        false);
    if (done) {
        q.refresh();
        locateLine(keep);
    }
    return done;
}

// Ids no longer in the voucher are passed over, and the result is still true.
bool LineOperations::removeLines(const QList<int>& ids)
{
    Query& q = m_dm.Qgkniga;
    return runBatch(
        [&] {
            for (int id : ids)
                if (locateLine(id))
                    q.remove();
        },
        false);
}

bool LineOperations::rewrite(const std::function<LineChanges()>& plan, bool afterTheirLines)
{
    Query& q = m_dm.Qgkniga;
    const int current = q.isEmpty() ? 0 : F(q, "idgkniga")->asInteger();
    const bool done = runBatch(
        [&] {
            // The plan is made inside the batch, so it sees the lines after pending edits were
            // stored. Removals come before additions, which makes the row count below the start of
            // the new lines.
            const LineChanges changes = plan();
            for (int id : changes.removed)
                if (locateLine(id))
                    q.remove();
            const int kept = q.rowCount();
            for (const NewLine& line : changes.added) {
                if (afterTheirLines && locateLine(line.after)) {
                    // The new line takes over its line's date, text, month, rate and currency.
                    m_dm.prendata = QDateTime(F(q, "data")->asDate(), QTime(0, 0));
                    m_dm.prenopis = F(q, "opis")->asString();
                    m_dm.prensvaluta = F(q, "svaluta")->asString();
                    m_dm.prenmes = F(q, "mes")->asInteger();
                    m_dm.prenkurs = amount(q, "kurs");
                    m_dm.prenzabeleska = F(q, "zabeleska")->asString();
                }
                q.append();
                // Set after the append, so values given by the plan win over those the new line
                // took over.
                for (const auto& [name, value] : line.values) {
                    Field* f = q.fieldByName(name);
                    if (f->dataType() == data::FieldType::Currency)
                        f->setAsCurrency(value.value<Currency>());
                    else
                        f->setValue(value);
                }
                q.post();
            }
            if (!afterTheirLines || changes.added.empty())
                return;
            // Every kept line, followed by the new lines that stand after it.
            const int cId = F(q, "idgkniga")->index();
            QList<int> rows;
            QList<int> atEnd;
            QSet<int> keptIds;
            // Only lines that survived the removals can be followed; a new line whose `after` is
            // not among them goes to the end. Example: kept ids 7, 8, 9 are rows 0 to 2, and new
            // rows 3, 4, 5 follow 8, 8 and 99. The order becomes 0, 1, 3, 4, 2, 5.
            for (int r = 0; r < kept; ++r)
                keptIds.insert(q.valueAt(r, cId).toInt());
            QMultiHash<int, int> after;
            for (size_t k = 0; k < changes.added.size(); ++k) {
                const int row = kept + int(k);
                if (keptIds.contains(changes.added[k].after))
                    after.insert(changes.added[k].after, row);
                else
                    atEnd << row;
            }
            for (int r = 0; r < kept; ++r) {
                rows << r;
                QList<int> mine = after.values(q.valueAt(r, cId).toInt());
                // QMultiHash returns the values of one key latest first; sorting restores the
                // order of the plan.
                std::sort(mine.begin(), mine.end());
                rows << mine;
            }
            rows << atEnd;
            writeRowOrder(rows);
        },
        true);
    if (done) {
        q.refresh();
        locateLine(current);
    }
    return done;
}

// For edits that leave the order alone, hence no refresh. `edit` may move the cursor and leave its
// last row unposted: runBatch posts it, and the line selected before is selected again.
bool LineOperations::editLines(const std::function<void()>& edit)
{
    Query& q = m_dm.Qgkniga;
    const int current = q.isEmpty() ? 0 : F(q, "idgkniga")->asInteger();
    const bool done = runBatch(edit, false);
    if (done)
        locateLine(current);
    return done;
}

} // namespace kovra::ledger
