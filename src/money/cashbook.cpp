/*
 * Keeps a client's cash book for one currency and year, and adds rows to the registers it draws
 * on. A book is a set of sheets, where day 0 marks the month's own sheet, and entries belong to a
 * sheet through year, currency, month and day, not through its id. Saving or removing an entry
 * runs in one transaction in a fixed order: write guard, book lock, sheet row, posted check,
 * entry, sheet totals. An opening balance changes only when its sheet is recalculated, which
 * recalculate does for one sheet and renumberYear for the unposted sheets of the year.
 */
#include "money/cashbook.h"

#include "core/text.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/journal/journallines.h"
#include "ledger/session.h"
#include "money/rights.h"

namespace kovra::money {

using core::Currency;
using data::Connection;
using data::Sql;

namespace {

// The sheet columns in the order readSheet takes them.
const char* const SheetColumns = "idbl_mesec, godina, dev, mes, den, data1, prethodna, vlez, izlez, sostojba, nalog";

// Values are taken by position, so a column added to SheetColumns in the middle shifts every index
// after it; the two must change together. The caller has to have moved the result set onto a row
// first.
Sheet readSheet(const data::ResultSet& rs)
{
    Sheet s;
    s.id = rs.value(0).toInt();
    s.godina = rs.value(1).toInt();
    s.dev = rs.text(2);
    s.mes = rs.value(3).toInt();
    s.den = rs.value(4).toInt();
    s.data1 = rs.value(5).toDate();
    s.prethodna = rs.amount(6);
    s.vlez = rs.amount(7);
    s.izlez = rs.amount(8);
    s.sostojba = rs.amount(9);
    s.nalog = rs.text(10);
    return s;
}

// readEntry takes these 15 columns by position, 0 to 14, so a change here needs the same change
// there.
const char* const EntryColumns =
    "idbl_dnevnik, mes, den, data, tem1, tem2, opis, vlez, izlez, firma, baraj, vid_tros, konto, edin, user_id";

Entry readEntry(const data::ResultSet& rs)
{
    Entry e;
    e.id = rs.value(0).toInt();
    e.mes = rs.value(1).toInt();
    e.den = rs.value(2).toInt();
    // A NULL date becomes an invalid QDate, and dateValue turns that back into NULL on saving, so
    // an entry without a date survives a round trip.
    e.data = rs.isNull(3) ? QDate() : rs.value(3).toDate();
    e.tem1 = rs.value(4).toInt();
    e.tem2 = rs.value(5).toInt();
    e.opis = rs.text(6);
    e.vlez = rs.amount(7);
    e.izlez = rs.amount(8);
    e.firma = rs.value(9).toInt();
    e.baraj = rs.text(10);
    e.vid_tros = rs.text(11);
    e.konto = rs.text(12);
    e.edin = rs.text(13);
    e.user_id = rs.text(14);
    return e;
}

QVariant dateValue(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

bool roundsToZero(Currency amount)
{
    // Numbering works on whole units: an amount of 0.30 counts as zero here and gets no number,
    // although it is stored and summed.
    return amount.roundToUnits() == 0;
}

} // namespace

QString normalisedCode(const QString& code)
{
    // addCurrency and addKind store their codes in this form, so a code used for a lookup has to
    // be in it too.
    return core::mb_en2(code).trimmed();
}

// ---------------------------------------------------------------- registers

data::WriteRule registerWriteRule(const data::Session& session)
{
    return data::WriteRule(session, registerRight(), data::WriteScope::Any);
}

MoneyRegisters::MoneyRegisters(Connection& conn, data::Session session) : m_conn(conn), m_session(std::move(session)) {}

int MoneyRegisters::insert(const Sql& statement)
{
    // The guard runs inside the transaction, ahead of the insert, so a refused user leaves nothing
    // behind. LAST_INSERT_ID belongs to the connection, so inserts from other workstations cannot
    // change the id returned. After an ignored insert the value is not the id of the existing row,
    // and ensureDenar therefore drops it.
    return data::runTransaction(m_conn, [&](Connection& c) {
        data::guardWrite(c, registerWriteRule(m_session));
        c.exec(statement);
        return c.scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toInt();
    });
}

void MoneyRegisters::ensureDenar()
{
    // The unique code key makes a second workstation's insert a no-op.
    insert(Sql("INSERT IGNORE INTO devizi (knig, dev) VALUES (?, 'DEN')", {m_session.knig}));
}

int MoneyRegisters::addCurrency(const QString& dev)
{
    return insert(Sql("INSERT INTO devizi (knig, dev) VALUES (?, ?)", {m_session.knig, normalisedCode(dev)}));
}

int MoneyRegisters::addKind(const QString& vid_tros, const QString& opis_tros, const QString& konto1,
                            const QString& konto2, int vi)
{
    return insert(Sql("INSERT INTO bl_vidtros (knig, vid_tros, opis_tros, konto1, konto2, vi) VALUES (?,?,?,?,?,?)",
                      {m_session.knig, normalisedCode(vid_tros), opis_tros, konto1, konto2, vi}));
}

int MoneyRegisters::addRate(const QString& dev, const QDate& data, Currency kurs)
{
    // dev goes in as given, so the caller has to pass the code in its stored form.
    return insert(Sql("INSERT INTO kursnalista (knig, dev, data, kurs, godina) VALUES (?,?,?,?,?)",
                      {m_session.knig, dev, data, QVariant::fromValue(kurs), m_session.godina}));
}

// ---------------------------------------------------------------- the book

CashBook::CashBook(Connection& conn, data::Session session, QString dev)
    : m_conn(conn), m_session(std::move(session)), m_dev(std::move(dev))
{
}

QString CashBook::documentKey(const Sheet& s) const
{
    // The key ends in currency, month and day, for example "#DEN#3#0" for the March sheet and
    // "#DEN#3#5" for the fifth of March.
    return m_session.kcg() + u'#' + s.dev + u'#' + QString::number(s.mes) + u'#' + QString::number(s.den);
}

QString CashBook::cashAccount() const
{
    // The test is on the beginning of the code, so a code such as "DEN2" also counts as a denar
    // book. Any other code, an empty one included, gets 1050.
    return m_dev.startsWith(QLatin1String("DEN")) ? QStringLiteral("1020") : QStringLiteral("1050");
}

bool CashBook::mayChangeEntries(const Sheet& s) const
{
    // The answer rests on the sheet as the caller last read it. It may have been posted since, so
    // saveEntry and removeEntry check again under the row lock.
    return !s.posted() && data::mayWrite(m_session, cashRight(), data::WriteScope::Year);
}

void CashBook::guardBook(Connection& c, const data::Right& right) const
{
    // Must come first in a transaction, ahead of lockBook, because the year is read here and the
    // lock order puts it before the book's lock row. The voucher methods pass voucherRight() in
    // place of the right for entries.
    data::guardWrite(c, data::WriteRule(m_session, right, data::WriteScope::Year));
}

void CashBook::guardUnposted(Connection& c, int sheetId) const
{
    // The year was read by guardBook, before the book's lock row; the sheet
    // comes after it in the lock order.
    try {
        data::guardWrite(c, data::WriteRule(m_session, cashRight(), data::WriteScope::Any)
                                .unposted("bl_mesec", "idbl_mesec", sheetId));
    } catch (const data::Refused& e) {
        // A posted sheet is reported as a MoneyError with an empty text, as deleteSheet does too.
        // Other refusals go on unchanged, with their own reason.
        if (e.reason() == data::Refusal::Posted)
            throw MoneyError(QString());
        throw;
    }
}

void CashBook::ensureMonthSheets()
{
    // Without a currency no book is chosen, so there is nothing to create.
    if (m_dev.isEmpty())
        return;
    // Adds what is missing and leaves existing sheets alone, so it can be called repeatedly.
    // daySheet inserts without taking the book lock, so a duplicate can still turn up here;
    // raceKeys names the key on which that would happen.
    data::runTransaction(
        m_conn,
        [&](Connection& c) {
            guardBook(c);
            lockBook(c);
            // A month counts as present as soon as it has any sheet, a day sheet included.
            auto rs = c.query("SELECT DISTINCT mes FROM bl_mesec WHERE knig=? AND client=? AND godina=? AND dev=?",
                              {m_session.knig, m_session.client, m_session.godina, m_dev});
            QSet<int> have;
            while (rs.next())
                have.insert(rs.value(0).toInt());
            for (int mes = 1; mes <= 12; ++mes)
                if (!have.contains(mes))
                    c.exec("INSERT INTO bl_mesec (knig, client, godina, dev, mes, den, data1) VALUES (?,?,?,?,?,0,?)",
                           {m_session.knig, m_session.client, m_session.godina, m_dev, mes,
                            QDate(m_session.godina, mes, 1)});
        },
        {.raceKeys = {QStringLiteral("bl_mesec_sheet")}});
}

std::optional<Sheet> CashBook::sheet(int mes, int den) const
{
    auto rs = m_conn.query(Sql(QByteArray("SELECT ") + SheetColumns +
                                   " FROM bl_mesec WHERE knig=? AND client=? AND godina=? AND dev=? AND mes=? AND den=?",
                               {m_session.knig, m_session.client, m_session.godina, m_dev, mes, den}));
    if (!rs.next())
        return std::nullopt;
    return readSheet(rs);
}

// Finds a sheet of the client by id in any year or currency. lockedSheet is narrower: it also
// requires this book's year and currency.
Sheet CashBook::sheetById(int id) const
{
    auto rs = m_conn.query(Sql(QByteArray("SELECT ") + SheetColumns + " FROM bl_mesec WHERE idbl_mesec=? AND knig=? AND client=?",
                               {id, m_session.knig, m_session.client}));
    if (!rs.next())
        throw MoneyError(QStringLiteral("Листот на благајната не постои"));
    return readSheet(rs);
}

std::vector<Sheet> CashBook::sheets() const
{
    return sheetsIn(m_conn);
}

std::vector<Sheet> CashBook::sheetsIn(Connection& c) const
{
    std::vector<Sheet> out;
    // The order matters to renumberYear, which carries numbers and balances forward: within a
    // month, day 0 comes before the day sheets.
    auto rs = c.query(Sql(QByteArray("SELECT ") + SheetColumns +
                                   " FROM bl_mesec WHERE knig=? AND client=? AND godina=? AND dev=? ORDER BY mes, den",
                               {m_session.knig, m_session.client, m_session.godina, m_dev}));
    while (rs.next())
        out.push_back(readSheet(rs));
    return out;
}

Sheet CashBook::daySheet(int mes, int den)
{
    // Day 0 passes and means the month's own sheet. The upper limit follows the calendar, so day
    // 29 in February is accepted in leap years only, and day 31 in April is refused.
    if (den < 0 || mes < 1 || mes > 12 || den > QDate(m_session.godina, mes, 1).daysInMonth())
        throw MoneyError(QStringLiteral("Месецот нема ден %1").arg(den));
    // An existing sheet is returned without a transaction or a write check, so users who may only
    // read can open it.
    if (auto s = sheet(mes, den))
        return *s;
    try {
        data::runTransaction(m_conn, [&](Connection& c) {
            guardBook(c);
            c.exec("INSERT INTO bl_mesec (knig, client, godina, dev, mes, den, data1) VALUES (?,?,?,?,?,?,?)",
                   {m_session.knig, m_session.client, m_session.godina, m_dev, mes, den, QDate(m_session.godina, mes, 1)});
        });
    } catch (const data::DbError& e) {
        // Another workstation added the same day meanwhile: that sheet is it.
        if (!e.isDuplicateKey())
            throw;
    }
    // Read back in both cases, so the caller gets the stored id and balances, whichever
    // workstation made the row. The value is taken without a test because the insert, or the
    // duplicate key, shows that the row was there.
    return *sheet(mes, den);
}

std::vector<Entry> CashBook::entries(int sheetId) const
{
    // Entries hold no sheet id, so the sheet is read first for its year, currency, month and day.
    const Sheet s = sheetById(sheetId);
    std::vector<Entry> out;
    // The same order as in recalculateIn, so a list shown from here runs in the order in which
    // numbers are given. Entries without a date come first, as MySQL sorts NULL lowest.
    auto rs = m_conn.query(Sql(QByteArray("SELECT ") + EntryColumns +
                                   " FROM bl_dnevnik WHERE knig=? AND client=? AND godina=? AND dev=? AND mes=? AND den=?"
                                   " ORDER BY data, idbl_dnevnik",
                               {m_session.knig, m_session.client, s.godina, s.dev, s.mes, s.den}));
    while (rs.next())
        out.push_back(readEntry(rs));
    return out;
}

Entry CashBook::entry(int id) const
{
    auto rs = m_conn.query(Sql(QByteArray("SELECT ") + EntryColumns + " FROM bl_dnevnik WHERE idbl_dnevnik=? AND knig=? AND client=?",
                               {id, m_session.knig, m_session.client}));
    if (!rs.next())
        throw MoneyError(QStringLiteral("Ставката не постои"));
    return readEntry(rs);
}

std::optional<CostKind> CashBook::kind(const QString& vid_tros) const
{
    if (vid_tros.isEmpty())
        return std::nullopt;
    // Should a code exist more than once, the row with the lowest id wins, so the answer does not
    // vary between calls.
    auto rs = m_conn.query("SELECT vid_tros, opis_tros, konto1, konto2, vi FROM bl_vidtros WHERE knig=? AND vid_tros=?"
                           " ORDER BY idbl_vidtros LIMIT 1",
                           {m_session.knig, vid_tros});
    if (!rs.next())
        return std::nullopt;
    return CostKind{rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.value(4).toInt()};
}

void CashBook::kindChanged(Entry& e) const
{
    // An empty or unknown kind leaves the account that is already in the entry.
    if (const auto k = kind(e.vid_tros))
        e.konto = k->entryAccount();
}

QString CashBook::bookSeries() const
{
    // The text names one lock row per book. For register 1, client 25, year 2024 and denars it is
    // "bl_dnevnik:1#25#2024#DEN", so work in another currency or year does not wait for this one.
    return QStringLiteral("bl_dnevnik:") + QString::number(m_session.knig) + u'#' + QString::number(m_session.client)
           + u'#' + QString::number(m_session.godina) + u'#' + m_dev;
}

void CashBook::lockBook(Connection& c) const
{
    // Every writer of the book's numbers, sheets and totals takes the book's
    // lock row first, then the sheet it writes, then that sheet's entries:
    // the numbers of both sides (max + 1 of the sheets up to the entry's,
    // read as committed) and the balances carried from sheet to sheet then
    // change one workstation at a time.
    data::lockRow(c, bookSeries());
}

Sheet CashBook::lockedSheet(Connection& c, int sheetId) const
{
    // FOR UPDATE holds the row until the transaction ends and returns its current content. Callers
    // therefore go on with this sheet and not with one they read before the lock.
    auto rs = c.query(Sql(QByteArray("SELECT ") + SheetColumns +
                              " FROM bl_mesec WHERE idbl_mesec=? AND knig=? AND client=? AND godina=? AND dev=? FOR UPDATE",
                          {sheetId, m_session.knig, m_session.client, m_session.godina, m_dev}));
    if (!rs.next())
        throw MoneyError(QStringLiteral("Листот на благајната не постои"));
    return readSheet(rs);
}

void CashBook::updateTotals(Connection& c, const Sheet& s) const
{
    // The sums are read as committed (the book's lock row keeps the sheet's
    // entries still), not inside the UPDATE: an UPDATE over a join locks
    // every entry row it reads, other books' unsaved ones included.
    QVariant vlez, izlez;
    {
        // A sheet without entries has NULL sums; COALESCE makes them 0. The braces end the result
        // set before the UPDATE starts on the same connection.
        auto rs = c.query("SELECT COALESCE(SUM(vlez),0), COALESCE(SUM(izlez),0) FROM bl_dnevnik"
                          " WHERE knig=? AND client=? AND godina=? AND dev=? AND mes=? AND den=?",
                          {m_session.knig, m_session.client, s.godina, s.dev, s.mes, s.den});
        rs.next();
        vlez = QVariant::fromValue(rs.amount(0));
        izlez = QVariant::fromValue(rs.amount(1));
    }
    // The opening balance is taken as it stands: with prethodna 1000, vlez 500 and izlez 200 the
    // sheet closes at 1300. Later sheets are not touched, so their prethodna stays as it was until
    // they are recalculated.
    c.exec("UPDATE bl_mesec SET vlez=?, izlez=?, sostojba=prethodna+?-? WHERE idbl_mesec=?",
           {vlez, izlez, vlez, izlez, s.id});
}

int CashBook::saveEntry(Entry& e, bool autocalc)
{
    // This read only finds the id; the transaction below reads the sheet again under lock. Sheets
    // are not created here, so the caller needs daySheet or ensureMonthSheets first.
    const std::optional<Sheet> found = sheet(e.mes, e.den);
    if (!found)
        throw MoneyError(QStringLiteral("Листот на благајната не постои"));

    // Field rules.
    if (e.data.isValid() && e.data.year() != m_session.godina)
        e.data = ledger::dateInYear(e.data, m_session.godina);
    e.konto = core::mb_en2(e.konto);
    // Denar amounts are kept in whole units, except in entries marked as carried, which keep four
    // decimals like other currencies: 12.34567 becomes 12.3457. Rounding comes before the
    // comparison with the stored amounts, so a difference that rounds away does not count as a
    // change.
    if (isDenarBook() && !e.carried) {
        e.vlez = Currency::fromUnits(e.vlez.roundToUnits());
        e.izlez = Currency::fromUnits(e.izlez.roundToUnits());
    } else {
        e.vlez = e.vlez.roundTo(4);
        e.izlez = e.izlez.roundTo(4);
    }
    // An author already in the entry is kept, so a later edit by someone else does not replace it.
    if (e.user_id.isEmpty())
        e.user_id = m_session.userId;

    Entry stored = e;
    data::runTransaction(m_conn, [&](Connection& c) {
        // The body works on its own copy. Should it run again or fail, `e` still has its old id
        // and numbers; it receives the result only once the transaction is through.
        Entry r = e;
        guardBook(c);
        lockBook(c);
        const Sheet s = lockedSheet(c, found->id);
        guardUnposted(c, s.id);
        Currency oldVlez, oldIzlez;
        bool isNew = r.id == 0;
        if (!isNew) {
            // The stored amounts show later whether a side has changed. The row is locked after
            // the sheet, in keeping with the book's lock order.
            auto rs = c.query("SELECT vlez, izlez, mes, den FROM bl_dnevnik WHERE idbl_dnevnik=? AND knig=? AND client=?"
                              " AND godina=? AND dev=? FOR UPDATE",
                              {r.id, m_session.knig, m_session.client, m_session.godina, m_dev});
            if (!rs.next())
                throw MoneyError(QStringLiteral("Ставката не постои"));
            oldVlez = rs.amount(0);
            oldIzlez = rs.amount(1);
            // An entry cannot be moved to another day or month by saving it: only the totals of
            // sheet `s` are refreshed, and the sheet it left would keep the old amount.
            if (rs.value(2).toInt() != s.mes || rs.value(3).toInt() != s.den)
                throw MoneyError(QStringLiteral("Ставката не е од овој лист"));
        }
        if (autocalc) {
            // A new entry has nothing to compare with, so an amount other than zero counts as a
            // change. With unchanged amounts the numbers stay as given, even ones typed by hand.
            const bool vlezChanged = isNew ? r.vlez != Currency() : r.vlez != oldVlez;
            const bool izlezChanged = isNew ? r.izlez != Currency() : r.izlez != oldIzlez;
            if (vlezChanged || izlezChanged) {
                // Year, month and day are folded into one number that sorts like a date: 5 March
                // 2024 is 2024*500 + 3*40 + 5 = 1012125, and 29 February is 1012109. The largest
                // value within a year adds 511, still below the 540 at which the next January
                // starts. The bound includes this sheet, so the next number follows the ones
                // already on it.
                auto mx = c.query("SELECT COALESCE(MAX(tem1),0), COALESCE(MAX(tem2),0) FROM bl_dnevnik"
                                  " WHERE knig=? AND client=? AND godina=? AND dev=? AND godina*500+mes*40+den<=?",
                                  {m_session.knig, m_session.client, m_session.godina, m_dev, s.gmd()});
                mx.next();
                const int max1 = mx.value(0).toInt();
                const int max2 = mx.value(1).toInt();
                // A side gets a number when an amount appears and loses it when the amount rounds
                // to zero. Going from 100 to 150 keeps the number. With a highest tem1 of 7, a new
                // vlez of 100 becomes number 8; gaps further down are not filled.
                if (vlezChanged) {
                    if (r.tem1 == 0 && !roundsToZero(r.vlez))
                        r.tem1 = max1 + 1;
                    else if (r.tem1 != 0 && roundsToZero(r.vlez))
                        r.tem1 = 0;
                }
                if (izlezChanged) {
                    if (r.tem2 == 0 && !roundsToZero(r.izlez))
                        r.tem2 = max2 + 1;
                    else if (r.tem2 != 0 && roundsToZero(r.izlez))
                        r.tem2 = 0;
                }
            }
        }
        // These 14 values follow the column order of both statements below: the INSERT puts six
        // key values in front, the UPDATE puts the id behind. opis and baraj are cut to 45 and 15
        // characters.
        const QVariantList values{dateValue(r.data), r.tem1, r.tem2, r.opis.left(45), QVariant::fromValue(r.vlez),
                                  QVariant::fromValue(r.izlez), r.firma, m_session.cfirma(r.firma), r.baraj.left(15),
                                  r.vid_tros, r.konto, m_session.ckonto(r.konto), r.edin, r.user_id};
        if (isNew) {
            QVariantList row{m_session.knig, m_session.client, m_session.godina, m_dev, s.mes, s.den};
            row.append(values);
            c.exec("INSERT INTO bl_dnevnik (knig, client, godina, dev, mes, den, data, tem1, tem2, opis, vlez, izlez,"
                   " firma, cfirma, baraj, vid_tros, konto, ckonto, edin, user_id)"
                   " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                   row);
            r.id = c.scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toInt();
        } else {
            QVariantList row = values;
            row.append(r.id);
            c.exec("UPDATE bl_dnevnik SET data=?, tem1=?, tem2=?, opis=?, vlez=?, izlez=?, firma=?, cfirma=?, baraj=?,"
                   " vid_tros=?, konto=?, ckonto=?, edin=?, user_id=? WHERE idbl_dnevnik=?",
                   row);
        }
        // Runs after the row is written, so that the sums include it, and in the same transaction,
        // so that entry and totals are saved together or not at all.
        updateTotals(c, s);
        stored = r;
    });
    e = stored;
    return e.id;
}

void CashBook::removeEntry(int id)
{
    // Throws if the entry is already gone. It is read for its month and day, which lead to the
    // sheet.
    const Entry e = entry(id);
    const std::optional<Sheet> found = sheet(e.mes, e.den);
    if (!found)
        throw MoneyError(QStringLiteral("Листот на благајната не постои"));
    data::runTransaction(m_conn, [&](Connection& c) {
        guardBook(c);
        lockBook(c);
        const Sheet s = lockedSheet(c, found->id);
        guardUnposted(c, s.id);
        // The full book key is repeated, so an id from another currency or year, or an entry no
        // longer on this sheet, deletes nothing. The numbers of the remaining entries are not
        // closed up.
        c.exec("DELETE FROM bl_dnevnik WHERE idbl_dnevnik=? AND knig=? AND client=? AND godina=? AND dev=? AND mes=? AND den=?",
               {id, m_session.knig, m_session.client, m_session.godina, m_dev, s.mes, s.den});
        updateTotals(c, s);
    });
}

// Numbers the unnumbered entries of a sheet and works out its balances from the entries
// themselves. The caller must already hold the book's lock row. A posted sheet is left exactly as
// it is.
void CashBook::recalculateIn(Connection& c, const Sheet& s) const
{
    if (s.posted())
        return;
    int max1 = 0;
    int max2 = 0;
    {
        // Strictly before this sheet and within its year, so the numbers start again at 1 each
        // year.
        auto mx = c.query("SELECT COALESCE(MAX(tem1),0), COALESCE(MAX(tem2),0) FROM bl_dnevnik"
                          " WHERE knig=? AND client=? AND godina=? AND dev=? AND godina*500+mes*40+den<?",
                          {m_session.knig, m_session.client, s.godina, s.dev, s.gmd()});
        mx.next();
        max1 = mx.value(0).toInt();
        max2 = mx.value(1).toInt();
    }
    // There is no condition on the year here, unlike in the query above: the opening balance
    // carries over from all earlier years of the same currency.
    const Currency saldo = c.scalar("SELECT COALESCE(SUM(vlez-izlez),0) FROM bl_dnevnik"
                                    " WHERE knig=? AND client=? AND dev=? AND godina*500+mes*40+den<?",
                                    {m_session.knig, m_session.client, s.dev, s.gmd()})
                               .value<Currency>();

    struct Change {
        int id, tem1, tem2;
    };
    std::vector<Change> changes;
    Currency vlez, izlez;
    {
        auto rs = c.query("SELECT idbl_dnevnik, tem1, tem2, vlez, izlez FROM bl_dnevnik"
                          " WHERE knig=? AND client=? AND godina=? AND dev=? AND mes=? AND den=? ORDER BY data, idbl_dnevnik",
                          {m_session.knig, m_session.client, s.godina, s.dev, s.mes, s.den});
        while (rs.next()) {
            int tem1 = rs.value(1).toInt();
            int tem2 = rs.value(2).toInt();
            const Currency v = rs.amount(3);
            const Currency i = rs.amount(4);
            vlez += v;
            izlez += i;
            const int before1 = tem1, before2 = tem2;
            // An entry that already has a number keeps it. If the highest earlier tem1 is 4, two
            // unnumbered vlez entries get 5 and 6 in list order. Amounts of zero or below get no
            // number.
            if (v > Currency() && tem1 == 0) {
                tem1 = ++max1;
                tem2 = 0;
            }
            if (i > Currency() && tem2 == 0) {
                tem2 = ++max2;
                tem1 = 0;
            }
            // Collected for later, because the result set is still being read; entries whose
            // numbers stay the same cause no write.
            if (tem1 != before1 || tem2 != before2)
                changes.push_back({rs.value(0).toInt(), tem1, tem2});
        }
    }
    // The new numbers in a few statements, not one per entry.
    constexpr size_t Chunk = 500;
    // With 1200 changes this sends three statements, for 500, 500 and 200 rows; with none it sends
    // nothing.
    for (size_t from = 0; from < changes.size(); from += Chunk) {
        QByteArray text("UPDATE bl_dnevnik d JOIN (");
        QVariantList values;
        const size_t to = std::min(changes.size(), from + Chunk);
        for (size_t k = from; k < to; ++k) {
            // The first SELECT names the columns of the derived table and the others follow by
            // position. Only placeholders go into the text, three per entry, in the order in which
            // the values are appended.
            text += k == from ? "SELECT ? AS id, ? AS t1, ? AS t2" : " UNION ALL SELECT ?, ?, ?";
            values << changes[k].id << changes[k].tem1 << changes[k].tem2;
        }
        text += ") v ON d.idbl_dnevnik=v.id SET d.tem1=v.t1, d.tem2=v.t2";
        c.exec(Sql(text, values));
    }
    // Unlike updateTotals, this also replaces prethodna. An opening balance of 1000 with vlez 500
    // and izlez 200 is stored with a closing balance of 1300.
    c.exec("UPDATE bl_mesec SET prethodna=?, vlez=?, izlez=?, sostojba=? WHERE idbl_mesec=?",
           {QVariant::fromValue(saldo), QVariant::fromValue(vlez), QVariant::fromValue(izlez),
            QVariant::fromValue(saldo + vlez - izlez), s.id});
}

void CashBook::recalculate(int sheetId)
{
    // Affects this one sheet. If its closing balance changes, later sheets show that only after
    // they are recalculated as well.
    data::runTransaction(m_conn, [&](Connection& c) {
        guardBook(c);
        lockBook(c);
        recalculateIn(c, lockedSheet(c, sheetId));
    });
}

void CashBook::renumberYear()
{
    data::runTransaction(m_conn, [&](Connection& c) {
        guardBook(c);
        lockBook(c);
        std::vector<Sheet> open;
        // Posted sheets keep their numbers, and those still count towards the maximum from which
        // later sheets continue.
        for (const Sheet& s : sheetsIn(c))
            if (!s.posted())
                open.push_back(s);
        // Sheets must be handled in order and one at a time: recalculateIn looks for the highest
        // number before its sheet, so earlier sheets need their new numbers by then. With entries
        // 1 to 3 on the first sheet, the second starts at 4.
        for (const Sheet& s : open) {
            // recalculateIn numbers only what stands at 0, so old numbers have to be cleared
            // first.
            c.exec("UPDATE bl_dnevnik SET tem1=0, tem2=0 WHERE knig=? AND client=? AND godina=? AND dev=? AND mes=? AND den=?",
                   {m_session.knig, m_session.client, s.godina, s.dev, s.mes, s.den});
            recalculateIn(c, s);
        }
    });
    // Runs in a transaction of its own once the renumbering is committed; if it fails, the new
    // numbers stay.
    ensureMonthSheets();
}

void CashBook::setVoucher(int sheetId, const QString& nalog)
{
    data::runTransaction(m_conn, [&](Connection& c) {
        guardBook(c, voucherRight());
        // The voucher number is trimmed and cut to 12 characters. An id outside this client and
        // year changes no row and raises no error.
        c.exec("UPDATE bl_mesec SET nalog=? WHERE idbl_mesec=? AND knig=? AND client=? AND godina=?",
               {nalog.trimmed().left(12), sheetId, m_session.knig, m_session.client, m_session.godina});
    });
}

void CashBook::removeVoucher(int sheetId)
{
    data::runTransaction(m_conn, [&](Connection& c) {
        guardBook(c, voucherRight());
        lockBook(c);
        const Sheet s = lockedSheet(c, sheetId);
        // Clears the voucher from the sheets of the month that share it. If the sheet has 10-0005,
        // a day sheet with 10-0006 keeps its own.
        c.exec("UPDATE bl_mesec SET nalog='' WHERE knig=? AND client=? AND godina=? AND dev=? AND mes=? AND nalog=?",
               {m_session.knig, m_session.client, s.godina, s.dev, s.mes, s.nalog});
    });
}

// Puts the whole month under the voucher of the given sheet and returns the month's sheets. A
// sheet without a voucher is refused before anything is changed.
std::vector<Sheet> CashBook::monthUnderVoucher(int sheetId)
{
    const Sheet current = sheetById(sheetId);
    if (current.nalog.isEmpty())
        throw MoneyError(QStringLiteral("Невалиден формат на налог, пример: 10-0005"));
    std::vector<Sheet> month;
    data::runTransaction(m_conn, [&](Connection& c) {
        // Emptied at the start of the body, so that a second run would not list sheets twice.
        month.clear();
        guardBook(c);
        lockBook(c);
        const Sheet s = lockedSheet(c, sheetId);
        // The voucher comes from the locked sheet, not from the earlier read, and replaces a
        // different one on the month's other sheets.
        c.exec("UPDATE bl_mesec SET nalog=? WHERE knig=? AND client=? AND godina=? AND dev=? AND mes=? AND nalog<>?",
               {s.nalog, m_session.knig, m_session.client, s.godina, s.dev, s.mes, s.nalog});
        // Read after the UPDATE and in the same transaction, so the returned sheets already show
        // the common voucher.
        auto rs = c.query(Sql(QByteArray("SELECT ") + SheetColumns +
                                  " FROM bl_mesec WHERE knig=? AND client=? AND godina=? AND dev=? AND mes=? ORDER BY den",
                              {m_session.knig, m_session.client, s.godina, s.dev, s.mes}));
        while (rs.next())
            month.push_back(readSheet(rs));
    });
    return month;
}

void CashBook::deleteSheet(int sheetId, bool wholeDocument)
{
    // The caller works out the permission and passes it in; without it nothing is read or logged.
    if (!wholeDocument)
        throw MoneyError(QStringLiteral("Потребна е дозвола за бришење на цел документ"));
    bool posted = false;
    data::runTransaction(m_conn, [&](Connection& c) {
        guardBook(c);
        lockBook(c);
        const Sheet s = lockedSheet(c, sheetId);
        ledger::logActivity(c, m_session, QStringLiteral("Brisenje na dnevnik na blagajna za "),
                            s.dev + u' ' + QString::number(s.mes) + u' ' + QString::number(s.den));
        // For a posted sheet the body returns without an error, so the transaction commits and the
        // log line of the attempt stays. Throwing in here would roll it back, which is why the
        // error is raised after the transaction.
        posted = s.posted();
        if (posted)
            return;
        // Entries are found through the sheet's year, currency, month and day, and go before the
        // sheet itself. Balances of later sheets are not recalculated here.
        c.exec("DELETE FROM bl_dnevnik WHERE knig=? AND client=? AND godina=? AND dev=? AND mes=? AND den=?",
               {m_session.knig, m_session.client, s.godina, s.dev, s.mes, s.den});
        c.exec("DELETE FROM bl_mesec WHERE idbl_mesec=?", {s.id});
    });
    if (posted)
        throw MoneyError(QString());
}

} // namespace kovra::money
