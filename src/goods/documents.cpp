/*
 * Writes goods documents to the database: headers in dok1, lines in dok2 and the rows that hang on
 * them. Each operation runs in one transaction that passes guardWrite before its first statement,
 * so its changes are kept together or not at all. Creating and renumbering take turns on a number
 * series, which keeps two headers from getting the same number. The removing methods return the
 * warehouse and item pairs they touched, read before the rows are gone.
 */
#include "goods/documents.h"

#include "data/connection.h"
#include "data/insertbatch.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/receipt/incoming.h"
#include "goods/numbering.h"

namespace kovra::goods {

using data::Connection;
using data::Sql;

namespace {

// What hangs on a document by its key besides its lines.
const char* const kChildTables[] = {"sbroevi", "sizeskol", "dok_link", "uvoz2", "dok_tros"};

// A row's columns as the data layer's statements take them.
std::pair<QStringList, QVariantList> split(const Columns& row)
{
    // Both lists are filled in one pass, so the value at a position belongs to the column at the
    // same position.
    std::pair<QStringList, QVariantList> out;
    for (const auto& [column, value] : row) {
        out.first << QString::fromLatin1(column);
        out.second << value;
    }
    return out;
}

Sql insertRow(const char* table, const Columns& row)
{
    const auto [columns, values] = split(row);
    return data::insertRow(QString::fromLatin1(table), columns, values);
}

Sql updateRow(const char* table, const Columns& row, const char* keyColumn, const QVariant& key)
{
    const auto [columns, values] = split(row);
    return data::updateRows(QString::fromLatin1(table), columns, values, QString::fromLatin1(keyColumn), key);
}

// Columns are read by position: the select must give the warehouse first and the item second.
std::vector<StockPlace> stockPlaces(Connection& c, const Sql& select)
{
    std::vector<StockPlace> out;
    auto rs = c.query(select);
    while (rs.next())
        out.push_back({rs.text(0), rs.text(1)});
    return out;
}

} // namespace

Documents::Documents(Connection& conn, data::WriteRule rule) : m_conn(conn), m_rule(std::move(rule)) {}

// The common frame of the writers below: the rule is checked inside the transaction, then the unit
// runs and its result is passed on. A unit should work through the connection it is handed, so
// that its statements belong to that transaction.
template <class Unit>
auto Documents::guarded(Unit&& unit)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        data::guardWrite(c, m_rule);
        return unit(c);
    });
}

// Does not use guarded because it has to pass raceKeys to the transaction.
CreatedHeader Documents::create(const NewHeader& h, qint64 broj, bool proposed)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        data::guardWrite(c, m_rule);
        CreatedHeader out;
        const NumberClaim claim = claimNumber(c, h.kcg, h.mag, h.dok, broj, proposed);
        out.broj = claim.broj;
        // The number is already in use: the existing document's key goes back with created still
        // false, and nothing is written.
        if (claim.taken) {
            out.dokbroj1 = dokbroj1(h.kcg, h.mag, h.dok, broj);
            return out;
        }
        // Built from the claimed number rather than the requested one, so the key, the printed
        // number and the description agree with the stored broj.
        const HeaderKeys keys = headerKeys({h.kcg, h.godina, h.mag, h.magVid, h.znak, h.dok, h.dokOpis, out.broj});
        // A date given by the caller wins; otherwise today's date is moved into the document's
        // year. The same date fills data, dfak and valuta2, while vreme keeps the actual moment.
        const QDate data = h.data.isValid() ? h.data : intoYear(h.now.date(), h.godina);
        c.exec(insertRow("dok1", {{"knig", h.knig},
                                  {"client", h.client},
                                  {"godina", h.godina},
                                  {"kcg", h.kcg},
                                  {"mag", h.mag},
                                  {"dok", h.dok},
                                  {"broj", out.broj},
                                  {"dokbroj1", keys.dokbroj1},
                                  {"cbroj", keys.cbroj},
                                  {"opis", keys.opis},
                                  {"faktura", keys.hasFaktura ? keys.faktura : QString()},
                                  {"data", data},
                                  {"dfak", data},
                                  {"valuta2", data},
                                  {"vreme", h.now},
                                  {"cmag", cmag(h.knig, h.client, h.mag)},
                                  {"magdok", h.magdok},
                                  {"user_id", h.userId},
                                  {"kmc_id", h.userId},
                                  {"imarabat", h.imarabat},
                                  {"avansna", 0},
                                  {"kurs", QVariant::fromValue(h.kurs)}}));
        out.dokbroj1 = keys.dokbroj1;
        out.created = true;
        return out;
    },
    // A writer that does not take the series' turn (the retail day's
    // documents) may have stored the key meanwhile: the claim runs again.
    {.raceKeys = {kHeaderKey}});
}

// Stores the columns as they are given. No number is claimed and no key is built here, so the
// caller must supply both.
qint64 Documents::insertHeader(const Columns& row)
{
    return guarded([&](Connection& c) {
        c.exec(insertRow("dok1", row));
        // MySQL keeps this value per connection, so inserts made by other sessions do not disturb
        // it; it must be read before another insert on this one.
        return c.scalar(QStringLiteral("select last_insert_id()")).toLongLong();
    });
}

qint64 Documents::addLine(const Columns& row)
{
    return guarded([&](Connection& c) {
        c.exec(insertRow("dok2", row));
        return c.scalar(QStringLiteral("select last_insert_id()")).toLongLong();
    });
}

// Either all the lines are stored or none. No rows give no ids.
std::vector<qint64> Documents::addLines(const std::vector<Columns>& rows)
{
    return guarded([&](Connection& c) {
        std::vector<qint64> ids;
        ids.reserve(rows.size());
        // Consecutive lines naming the same columns go in multi-row
        // statements; each line keeps its own values and defaults.
        size_t i = 0;
        // Rows with columns A, A, B, A go out as three statements. The first row of a group
        // matches its own columns, so each round takes at least one row and the loop ends.
        while (i < rows.size()) {
            const QStringList columns = split(rows[i]).first;
            std::vector<QVariantList> values;
            for (; i < rows.size(); ++i) {
                auto [names, row] = split(rows[i]);
                // List comparison also looks at order, so the same columns named in another order
                // start a new statement.
                if (names != columns)
                    break;
                values.push_back(std::move(row));
            }
            const std::vector<qint64> got = data::insertRows(c, QStringLiteral("dok2"), columns, values);
            ids.insert(ids.end(), got.begin(), got.end());
        }
        return ids;
    });
}

// One transaction covers all the lines, so a failure at the last one also undoes the first. An
// iddok2 that matches no row changes nothing and raises no error.
void Documents::updateLines(const std::vector<std::pair<qint64, Columns>>& lines)
{
    guarded([&](Connection& c) {
        for (const auto& [iddok2, values] : lines)
            c.exec(updateRow("dok2", values, "iddok2", iddok2));
    });
}

// Touches the header alone. A new dokbroj1 passed in values would not reach the lines;
// renumberDocument is the method that carries a key change through.
void Documents::updateHeader(const QString& dokbroj1, const Columns& values)
{
    guarded([&](Connection& c) { c.exec(updateRow("dok1", values, "dokbroj1", dokbroj1)); });
}

std::vector<StockPlace> Documents::removeLine(qint64 iddok2)
{
    return guarded([&](Connection& c) {
        // Read before the delete, since the row cannot tell its place afterwards, and locked so
        // that no one changes it in between. A missing line gives an empty result.
        auto places = stockPlaces(c, Sql("select mag, itemno from dok2 where iddok2=? for update", {iddok2}));
        for (const char* table : {"sizeskol", "sbroevi"})
            c.exec(Sql(QByteArray("delete from ") + table + " where iddok2=?", {iddok2}));
        c.exec(Sql("delete from dok2 where iddok2=?", {iddok2}));
        return places;
    });
}

// Removes the lines that carry this dokbroj2 and leaves their headers. Three lines of one item in
// one warehouse give one place; lines without an item are deleted too but give none.
std::vector<StockPlace> Documents::removeBillLines(const QString& dokbroj2)
{
    return guarded([&](Connection& c) {
        auto places = stockPlaces(
            c, Sql("select distinct mag, itemno from dok2 where (dokbroj2=?) and (itemno<>'')", {dokbroj2}));
        // These deletes find their rows through dok2, so they have to run before the lines
        // themselves go.
        for (const char* table : {"sizeskol", "sbroevi"})
            c.exec(Sql(QByteArray("delete s from ") + table + " s join dok2 d on (d.iddok2=s.iddok2) where d.dokbroj2=?",
                       {dokbroj2}));
        c.exec(Sql("delete from dok2 where dokbroj2=?", {dokbroj2}));
        return places;
    });
}

// Fills positions just where both are still empty, so those already entered stay. If an item is
// listed twice, its first entry with a non-empty position wins, because the lines no longer match
// the second. Returns the number of lines changed over all the entries.
qint64 Documents::fillStoragePositions(int knig, int client, int godina, const QString& mag,
                                       const std::vector<StoragePosition>& positions)
{
    return guarded([&](Connection& c) {
        qint64 changed = 0;
        for (const StoragePosition& p : positions)
            changed += qint64(c.exec(Sql("update dok2 set poz1=?, poz2=? where (knig=?) and (client=?) and (godina=?)"
                                         " and (itemno=?) and (mag=?) and (poz1='') and (poz2='')",
                                         {p.poz1, p.poz2, knig, client, godina, p.itemno, mag})));
        return changed;
    });
}

// Finds the lines by the old citemno and writes itemno and citemno together, so the two stay in
// step. The change covers all the years and clients of the knig.
qint64 Documents::renameItem(int knig, const QString& oldCitemno, const QString& itemno, const QString& citemno)
{
    return guarded([&](Connection& c) {
        return qint64(c.exec(Sql("update dok2 set itemno=?, citemno=? where (knig=?) and (citemno=?) and (itemno>'')",
                                 {itemno, citemno, knig, oldCitemno})));
    });
}

// The condition is appended after "where ", so which must not be empty. Its parameters follow
// nalog, in the order of the placeholders.
qint64 Documents::linkVoucher(const QString& nalog, const Sql& which)
{
    return guarded([&](Connection& c) {
        return qint64(c.exec(Sql("update dok1 set nalog=? where ", {nalog}) + which));
    });
}

// Gives the voucher to the other documents with the same partner, kind and invoice; the one named
// by exceptIddok1 is left out.
qint64 Documents::spreadVoucher(const VoucherSpread& s)
{
    return linkVoucher(s.nalog, Sql("(kcg=?) and (dok=?) and (firma=?) and (faktura=?) and (iddok1<>?)",
                                    {s.kcg, s.dok, s.firma, s.faktura, s.exceptIddok1}));
}

void Documents::setArchiveNumber(qint64 iddok1, int number)
{
    guarded([&](Connection& c) { c.exec(Sql("update dok1 set arhivskibroj=? where iddok1=?", {number, iddok1})); });
}

// Reaches issues alone (vid 2) and leaves any archive number above zero as it is, so a repeated
// call does not overwrite earlier numbers.
qint64 Documents::spreadArchiveNumber(const ArchiveSpread& s)
{
    return guarded([&](Connection& c) {
        return qint64(c.exec(Sql("update dok1 a join dok k on (k.dok=a.dok) set a.arhivskibroj=? "
                                 "where (a.kcg=?) and (a.firma=?) and (k.vid=2) and (a.nfakt=?) and "
                                 "(a.arhivskibroj<=0) and (a.iddok1<>?)",
                                 {s.number, s.kcg, s.firma, s.nfakt, s.exceptIddok1})));
    });
}

// True means that this call changed the mark. Setting the same mark again matches no row and
// returns false.
bool Documents::markFiled(const QString& dokbroj1, int mark)
{
    return guarded([&](Connection& c) {
        return c.exec(Sql("update dok1 set arh2=? where (dokbroj1=?) and (arh2<>?)", {mark, dokbroj1, mark})) > 0;
    });
}

// Gives a receipt its sheet number once: a later call returns the number already held. A missing
// header gives 0.
qint64 Documents::claimReceiptSheet(const QString& dokbroj1)
{
    return guarded([&](Connection& c) -> qint64 {
        // A key never changes its client-year and warehouse: read plainly,
        // so the series' turn comes before the header's lock.
        QString kcg, mag;
        {
            // The inner block ends the result set before the next statement runs on the
            // connection.
            auto rs = c.query(Sql("select kcg, mag from dok1 where dokbroj1=?", {dokbroj1}));
            if (!rs.next())
                return 0;
            kcg = rs.text(0);
            mag = rs.text(1);
        }
        data::lockRow(c, receiptSheetSeries(kcg, mag));
        // Read after the series' turn is taken, because another session may have numbered this
        // sheet while this one waited.
        const qint64 held =
            c.scalar(Sql("select nplt from dok1 where dokbroj1=? for update", {dokbroj1})).toLongLong();
        if (held != 0)
            return held;
        // If receiptSheetsTaken yields 4, this sheet becomes 5. The series lock keeps two receipts
        // from reading the same 4.
        const qint64 n = c.scalar(receiptSheetsTaken(kcg, mag, dokbroj1)).toLongLong() + 1;
        c.exec(Sql("update dok1 set nplt=? where dokbroj1=?", {n, dokbroj1}));
        return n;
    });
}

// The right is checked before a transaction is opened. A blank new code changes nothing and
// returns 0; a longer one is cut to five characters, so ABCDEFG is stored as ABCDE, while the old
// code is compared whole.
qint64 Documents::changeOwner(const QString& oldCode, const QString& newCode)
{
    if (!m_rule.session().rights.collectionMode())
        throw core::KovraError(QStringLiteral("Немате овластување за промена"));
    if (newCode.trimmed().isEmpty())
        return 0;
    return guarded([&](Connection& c) {
        return qint64(c.exec(Sql("update dok1 set user_id=? where (knig=?) and (user_id=?)",
                                 {newCode.left(5), m_rule.session().knig, oldCode})));
    });
}

// Moves a document to another number in its own series. The outcome is Missing, Exists or Done,
// and the first two leave the data unchanged.
Documents::Renumbered Documents::renumberDocument(const QString& dokbroj1, qint64 broj)
{
    if (!m_rule.session().rights.isAdministrator())
        throw core::KovraError(QStringLiteral("Немате овластување за промена"));
    return guarded([&](Connection& c) {
        QString kcg, mag, dok;
        int godina = 0, knig = 0, client = 0;
        {
            auto head = c.query(Sql("select kcg, godina, mag, dok, knig, client from dok1 where dokbroj1=?", {dokbroj1}));
            if (!head.next())
                return Renumbered::Missing;
            kcg = head.text(0);
            mag = head.text(2);
            dok = head.text(3);
            godina = head.value(1).toInt();
            knig = head.value(4).toInt();
            client = head.value(5).toInt();
        }
        // The series' turn first: no new header takes the number meanwhile.
        data::lockRow(c, numberSeries(kcg, mag, dok));
        // The first read took no lock, so the header is looked up again: it may have been removed
        // or renumbered during the wait for the series.
        if (!c.query(Sql("select iddok1 from dok1 where dokbroj1=? for update", {dokbroj1})).next())
            return Renumbered::Missing;
        // Asking for the number the document already has finds the document itself and so returns
        // Exists.
        if (c.query(Sql("select iddok1 from dok1 where (kcg=?) and (mag=?) and (dok=?) and (broj=?)",
                        {kcg, mag, dok, broj}))
                .next())
            return Renumbered::Exists;
        const QString znak = c.scalar(Sql("select znak from mag where cmag=?", {cmag(knig, client, mag)})).toString();
        // Qualified because the parameter dokbroj1 hides the function of that name.
        const QString key = goods::dokbroj1(kcg, mag, dok, broj);
        c.exec(Sql("update dok1 set broj=?, cbroj=?, dokbroj1=? where dokbroj1=?",
                   {broj, cbroj(broj, cg2(godina), znak), key, dokbroj1}));
        c.exec(Sql("update dok2 set dokbroj1=? where dokbroj1=?", {key, dokbroj1}));
        // The child tables refer to the document by its key text, so each must take the new key in
        // this transaction or its rows would lose their document.
        for (const char* table : kChildTables)
            c.exec(data::updateRows(QString::fromLatin1(table), {QStringLiteral("dokbroj1")}, {key},
                                    QStringLiteral("dokbroj1"), dokbroj1));
        return Renumbered::Done;
    });
}

std::vector<StockPlace> Documents::remove(qint64 iddok1, const QString& dokbroj1)
{
    return guarded([&](Connection& c) {
        std::vector<StockPlace> places;
        // Stops here because an empty key would otherwise match every row stored without one.
        if (dokbroj1.isEmpty())
            return places;
        // The header first, then its lines, as every writer locks them.
        c.exec(Sql("delete from dok1 where (iddok1=?) and (dokbroj1=?)", {iddok1, dokbroj1}));
        places = stockPlaces(c, Sql("select distinct mag, itemno from dok2 where (dokbroj1=?) and (itemno<>'')"
                                    " for update",
                                    {dokbroj1}));
        // A line's own rows may lack the document's key.
        for (const char* table : {"sizeskol", "sbroevi"})
            c.exec(Sql(QByteArray("delete s from ") + table + " s join dok2 d on (d.iddok2=s.iddok2) where d.dokbroj1=?",
                       {dokbroj1}));
        c.exec(Sql("delete from dok2 where dokbroj1=?", {dokbroj1}));
        // sizeskol and sbroevi come up a second time here: the joined deletes took the rows tied
        // to a line, and this pass takes those that carry the document's key.
        for (const char* table : kChildTables)
            c.exec(Sql(QByteArray("delete from ") + table + " where dokbroj1=?", {dokbroj1}));
        return places;
    });
}

} // namespace kovra::goods
