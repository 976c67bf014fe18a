/*
 * Maintains fixed asset cards in osn_maticna and their movements in osn_promet, along with the
 * groups that supply rates and the places that hold quantities. A movement write through
 * saveMovement, deleteMovement or repairAll checks the write rule, locks the asset's card, changes
 * osn_promet and then rebuilds the totals on the card from the movements, all in one transaction.
 * The card lock makes writers of one asset take turns, so the sums cannot miss each other's rows.
 * Methods that are handed a Connection open no transaction themselves and rely on the caller's.
 * The session's knig and client confine reads and writes to one set of books.
 */
#include "hr_assets/fixedassets.h"

#include "core/formats.h"
#include "core/text.h"
#include "data/connection.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "hr_assets/assetmath.h"
#include "ledger/posting/scheme.h"

namespace kovra::hr_assets {

using core::Currency;
using data::Sql;

namespace {

// The order is a contract with movementFrom, which reads by position. A column added or moved here
// must be moved there as well.
const char* const MovementColumns =
    "idosn_promet, kod, data, dok, mesto1, kol1, mesto2, kol2, nabavna, ispravka, osnovica, procent, nalog, broj, opis";


const int MovementColumnCount = 15;

// A new card's check finds no row of a code nobody has yet, so it locks
// nothing: another workstation saving the same code meanwhile is met by the
// unique key, and the unit runs again to refuse the code as taken.
const data::RetryRule CodeTaken{12, {QStringLiteral("osn_maticna_code")}};

// assetFrom reads these by position, and AssetColumnCount must equal their number, because the
// joined read finds the first movement column at that offset.
const char* const AssetColumns =
    "idosn_maticna, kod, nkod, grupa, aktivno, inv_broj, os_opis, opis1, opis2, opis3, opis4, zbirno, nabaven,"
    " data_nab, kolicina, kol_otp, kol_ott, nazaliha, nabavna, ispravka, knvrednost, stapka, rezidualna, zabeleska";

// Expects the columns of AssetColumns starting at position 0, so a joined query must put the
// asset's columns first.
Asset assetFrom(const data::ResultSet& rs)
{
    Asset a;
    a.id = rs.value(0).toLongLong();
    a.kod = rs.text(1);
    a.nkod = rs.value(2).toInt();
    a.grupa = rs.text(3);
    a.aktivno = rs.value(4).toInt();
    a.inv_broj = rs.text(5);
    a.os_opis = rs.text(6);
    a.opis1 = rs.text(7);
    a.opis2 = rs.text(8);
    a.opis3 = rs.text(9);
    a.opis4 = rs.text(10);
    a.zbirno = rs.text(11);
    a.nabaven = rs.text(12);
    a.data_nab = rs.date(13);
    a.kolicina = rs.value(14).toInt();
    a.kol_otp = rs.value(15).toInt();
    a.kol_ott = rs.value(16).toInt();
    a.nazaliha = rs.value(17).toInt();
    a.nabavna = rs.amount(18);
    a.ispravka = rs.amount(19);
    a.knvrednost = rs.amount(20);
    a.stapka = rs.amount(21);
    a.rezidualna = rs.amount(22);
    a.zabeleska = rs.text(23);
    return a;
}

// Also the index of the movement id in the joined read: the asset fills 0 to 23, so idosn_promet
// lands at 24.
const int AssetColumnCount = 24;

// A column list with every column taken from table alias `t`.
QByteArray columnsOf(const char* columns, const char* t)
{
    // Splitting on commas works only for plain column names; an expression with a comma inside
    // would be torn apart. For example "kod, data" with alias "m" becomes "m.kod, m.data".
    QByteArray out;
    for (const QByteArray& c : QByteArray(columns).split(',')) {
        if (!out.isEmpty())
            out += ", ";
        out += t + QByteArray(".") + c.trimmed();
    }
    return out;
}

QVariant amount(Currency c) { return QVariant::fromValue(c); }

// Cuts silently: text longer than n loses its tail without an error, and shorter text comes back
// whole.
QString left(const QString& s, int n) { return s.left(n); }

// A quantity without a place goes to the default place.
void placeDefaults(Movement& m)
{
    // Each side is judged by its own quantity, so a movement with kol1=3, kol2=0 and both places
    // blank gets "000" in mesto1 only.
    if (m.kol1 != 0 && m.mesto1.trimmed().isEmpty())
        m.mesto1 = QStringLiteral("000");
    if (m.kol2 != 0 && m.mesto2.trimmed().isEmpty())
        m.mesto2 = QStringLiteral("000");
}

const QString NoCode = QStringLiteral("Нема код на основното средство");

} // namespace

// Reads 15 consecutive columns in the order of MovementColumns, starting at first. With first=24,
// as in the joined read, the id comes from 24 and opis from 38.
Movement movementFrom(const data::ResultSet& rs, int first)
{
    Movement m;
    m.id = rs.value(first).toLongLong();
    m.kod = rs.text(first + 1);
    m.data = rs.date(first + 2);
    m.dok = rs.text(first + 3);
    m.mesto1 = rs.text(first + 4);
    m.kol1 = rs.value(first + 5).toInt();
    m.mesto2 = rs.text(first + 6);
    m.kol2 = rs.value(first + 7).toInt();
    m.nabavna = rs.amount(first + 8);
    m.ispravka = rs.amount(first + 9);
    m.osnovica = rs.amount(first + 10);
    m.procent = rs.amount(first + 11);
    m.nalog = rs.text(first + 12);
    m.broj = rs.text(first + 13);
    m.opis = rs.text(first + 14);
    return m;
}

FixedAssets::FixedAssets(data::Connection& conn, data::Session session) : m_conn(conn), m_session(std::move(session)) {}

// Turns unreadable input into an AssetError, so callers never receive an invalid QDate from here.
QDate FixedAssets::runDate(const QString& text)
{
    const QDate d = core::parseDate(text.trimmed());
    if (!d.isValid())
        throw AssetError(QStringLiteral("Невалиден датум !"));
    return d;
}

Currency FixedAssets::rate(const QString& text)
{
    bool ok = false;
    const Currency c = Currency::fromString(text, &ok);
    // Blank text is refused separately, so an empty field cannot pass as a rate whatever
    // fromString reports for it.
    if (!ok || text.trimmed().isEmpty())
        throw AssetError(QStringLiteral("Невалиден број: ") + text.trimmed());
    return c;
}

// Asset codes, movement kinds, group codes and place codes pass through here before they are
// saved, so that stored values compare equal. Trimming comes after the conversion, and text of
// blanks ends up empty, which the savers of cards, groups and places then refuse.
QString FixedAssets::normalisedCode(const QString& kod)
{
    return core::mb_en2(kod).trimmed();
}

// Takes the leading digits of the code as a number: "12A3" gives 12, "A12" gives 0 and "123456789"
// gives 12345678. The limit of eight digits keeps the result within an int, and the test against
// 128 shuts out digits of other scripts, which isDigit also accepts.
int FixedAssets::nkod(const QString& kod)
{
    int n = 0;
    for (int i = 0; i < kod.size() && i < 8 && kod.at(i).isDigit() && kod.at(i).unicode() < 128; ++i)
        n = n * 10 + kod.at(i).digitValue();
    return n;
}

// Joins the five description fields into one text, which activeAssets can sort by. It has to be
// rebuilt whenever one of them changes, as saveAsset does on each save. The cut to 100 comes last,
// so long early fields push out the later ones.
QString FixedAssets::zbirno(const Asset& a)
{
    return left(core::mb_en2(a.os_opis + u' ' + a.opis1 + u' ' + a.opis2 + u' ' + a.opis3 + u' ' + a.opis4), 100);
}

// Year scope suits assets, movements and places. Groups are shared by all clients of a knig, so
// their writers build a rule with scope Any instead.
data::WriteRule FixedAssets::writeRule() const
{
    return data::WriteRule(m_session, data::Right("f04"), data::WriteScope::Year);
}

// Has to run inside the transaction that does the write and before its first change. If nalog does
// not parse as a voucher number, the rule is checked without a voucher and only the general right
// and scope count.
void FixedAssets::guard(data::Connection& c, const QString& nalog) const
{
    data::WriteRule rule = writeRule();
    // Rows of a voucher follow its lock: a locked voucher's depreciation
    // is not rewritten behind the ledger.
    if (const auto v = ledger::VoucherNumber::parse(nalog))
        rule.voucher(m_session.kcg() + u'#' + v->podgrupa_kn + u'#' + v->nalog);
    data::guardWrite(c, rule);
}

// With forUpdate the row stays locked until the surrounding transaction ends, so that form is of
// use only inside one. An unknown code gives nullopt and not an error.
std::optional<Asset> FixedAssets::readAsset(data::Connection& c, const QString& kod, bool forUpdate)
{
    auto rs = c.query(Sql(QByteArray("SELECT ") + AssetColumns + " FROM osn_maticna WHERE knig=? AND client=? AND kod=?"
                              + (forUpdate ? " FOR UPDATE" : ""),
                          {m_session.knig, m_session.client, kod}));
    std::optional<Asset> a;
    while (rs.next())
        a = assetFrom(rs);
    return a;
}

// Takes the code exactly as given, without normalisedCode, and locks nothing; a caller about to
// change the asset needs lockAsset inside its transaction.
std::optional<Asset> FixedAssets::asset(const QString& kod)
{
    return readAsset(m_conn, kod, false);
}

std::optional<Asset> FixedAssets::lockAsset(data::Connection& c, const QString& kod)
{
    return readAsset(c, kod, true);
}

// Starts from a movement id: the code is looked up first, then the write rule is checked for
// nalog, and only then is the card locked. The guard uses the voucher number passed in, not the
// one stored on the row. An id outside this knig and client gives nullopt before any check.
std::optional<Asset> FixedAssets::lockAssetOfMovement(data::Connection& c, qint64 movementId, const QString& nalog)
{
    const QVariant kod = c.scalar(Sql("SELECT kod FROM osn_promet WHERE idosn_promet=? AND knig=? AND client=?",
                                      {movementId, m_session.knig, m_session.client}));
    if (!kod.isValid())
        return std::nullopt;
    guard(c, nalog);
    return lockAsset(c, kod.toString());
}

std::optional<FixedAssets::LockedAsset> FixedAssets::lockAssetWithMovements(data::Connection& c, const QString& kod)
{
    // One read takes the asset row and its movements (the movements' rows
    // locked with it).
    auto rs = c.query(Sql("SELECT " + columnsOf(AssetColumns, "m") + ", " + columnsOf(MovementColumns, "p")
                              + " FROM osn_maticna m LEFT JOIN osn_promet p"
                                " ON p.knig=m.knig AND p.client=m.client AND p.kod=m.kod"
                                " WHERE m.knig=? AND m.client=? AND m.kod=?"
                                " ORDER BY p.data, p.dok, p.idosn_promet FOR UPDATE",
                          {m_session.knig, m_session.client, kod}));
    std::optional<LockedAsset> out;
    while (rs.next()) {
        if (!out)
            out = LockedAsset{assetFrom(rs), {}};
        // The left join returns an asset without movements as one row whose movement columns are
        // null. Without this test such an asset would seem to have one empty movement with id 0.
        if (!rs.value(AssetColumnCount).isNull())
            out->moves.push_back(movementFrom(rs, AssetColumnCount));
    }
    return out;
}

// The order by date, kind and id matches lockAssetWithMovements, so both reads list an asset's
// movements in the same sequence.
std::vector<Movement> FixedAssets::readMovements(data::Connection& c, const QString& kod)
{
    auto rs = c.query(Sql(QByteArray("SELECT ") + MovementColumns
                              + " FROM osn_promet WHERE knig=? AND client=? AND kod=? ORDER BY data, dok, idosn_promet",
                          {m_session.knig, m_session.client, kod}));
    std::vector<Movement> out;
    while (rs.next())
        out.push_back(movementFrom(rs));
    return out;
}

std::vector<Movement> FixedAssets::movements(const QString& kod)
{
    return readMovements(m_conn, kod);
}

// Only prepares a card in memory; its id decides later whether saveAsset inserts or updates. The
// rate is preset from the group, and an unknown group leaves it at the default Currency value.
std::optional<Asset> FixedAssets::newAsset(const QString& grupa, bool mayAddNew)
{
    if (!mayAddNew)
        return std::nullopt;
    Asset a;
    a.grupa = grupa;
    a.stapka = m_conn.scalar(Sql("SELECT stapka FROM osn_grupi WHERE knig=? AND grupa=?", {m_session.knig, grupa}))
                   .value<Currency>();
    return a;
}

// COALESCE turns the null maximum of an empty table into 0. The number is read without a lock, so
// two workstations may see the same one, and the check in saveAsset settles who gets the code.
int FixedAssets::lastNumber()
{
    return m_conn.scalar(Sql("SELECT COALESCE(MAX(nkod),0) FROM osn_maticna WHERE knig=? AND client=?",
                             {m_session.knig, m_session.client}))
        .toInt();
}

// Inserts when a.id is 0 and updates otherwise, returning the id in both cases. The totals
// nabavna, ispravka, knvrednost, kol_otp, kol_ott and nazaliha are left out on purpose of both
// statements, because they belong to recomputeTotals.
qint64 FixedAssets::saveAsset(Asset a)
{
    a.kod = normalisedCode(a.kod);
    if (a.kod.isEmpty())
        throw AssetError(NoCode);
    a.nkod = nkod(a.kod);
    a.zbirno = zbirno(a);
    return data::runTransaction(m_conn, [&](data::Connection& c) -> qint64 {
        guard(c);
        const QVariant other = c.scalar(Sql("SELECT idosn_maticna FROM osn_maticna WHERE knig=? AND client=? AND kod=?"
                                            " FOR UPDATE",
                                            {m_session.knig, m_session.client, a.kod}));
        // A card may keep its own code, so only a row with a different id is a clash. For a new
        // card a.id is 0, which makes any row found a clash.
        if (other.isValid() && other.toLongLong() != a.id)
            throw AssetError(QStringLiteral("Веќе постои основно средство со код ") + a.kod);
        // Both statements below bind this list by position, so its 17 entries must keep the column
        // order of the INSERT after knig and client, and of the SET list. An invalid date is
        // stored as NULL.
        const QVariantList values{a.kod,
                                  a.nkod,
                                  a.grupa,
                                  a.aktivno,
                                  left(a.inv_broj, 15),
                                  left(a.os_opis, 45),
                                  left(a.opis1, 45),
                                  left(a.opis2, 45),
                                  left(a.opis3, 45),
                                  left(a.opis4, 45),
                                  a.zbirno,
                                  left(a.nabaven, 45),
                                  a.data_nab.isValid() ? QVariant(a.data_nab) : QVariant(),
                                  a.kolicina,
                                  amount(a.stapka.roundTo(4)),
                                  amount(money(units(a.rezidualna))),
                                  left(a.zabeleska, 250)};
        if (a.id == 0) {
            QVariantList all{m_session.knig, m_session.client};
            all.append(values);
            c.exec(Sql("INSERT INTO osn_maticna (knig, client, kod, nkod, grupa, aktivno, inv_broj, os_opis, opis1,"
                       " opis2, opis3, opis4, zbirno, nabaven, data_nab, kolicina, stapka, rezidualna, zabeleska)"
                       " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       all));
            return qint64(c.lastInsertId());
        }
        // Serves two ends: it proves that the id belongs to this knig and client, since the UPDATE
        // filters by id alone, and it keeps the previous code, which is gone once the UPDATE has
        // run but is needed to find the movements.
        const QVariant oldKod = c.scalar(Sql("SELECT kod FROM osn_maticna WHERE idosn_maticna=? AND knig=? AND client=?"
                                             " FOR UPDATE",
                                             {a.id, m_session.knig, m_session.client}));
        if (!oldKod.isValid())
            throw AssetError(NoCode);
        QVariantList all = values;
        all << a.id;
        c.exec(Sql("UPDATE osn_maticna SET kod=?, nkod=?, grupa=?, aktivno=?, inv_broj=?, os_opis=?, opis1=?, opis2=?,"
                   " opis3=?, opis4=?, zbirno=?, nabaven=?, data_nab=?, kolicina=?, stapka=?, rezidualna=?, zabeleska=?"
                   " WHERE idosn_maticna=?",
                   all));
        // A changed code takes the asset's movements with it.
        if (oldKod.toString() != a.kod)
            c.exec(Sql("UPDATE osn_promet SET kod=? WHERE knig=? AND client=? AND kod=?",
                       {a.kod, m_session.knig, m_session.client, oldKod}));
        return a.id;
    }, CodeTaken);
}

// The code is stored as given and the card's existence is not checked yet; saveMovement does that
// under the lock.
Movement FixedAssets::newMovement(const QString& kod)
{
    if (kod.trimmed().isEmpty())
        throw AssetError(NoCode);
    Movement m;
    m.kod = kod;
    return m;
}

// Writes all rows with a single statement. With keepIds, a row whose id exists is overwritten in
// place and a row with id 0 gets NULL, so the database assigns an id. The caller still has to call
// recomputeTotals.
void FixedAssets::insertMovements(data::Connection& c, const std::vector<Movement>& rows, bool keepIds)
{
    // Without rows the statement would end after VALUES and fail as bad SQL.
    if (rows.empty())
        return;
    Sql sql(keepIds ? "INSERT INTO osn_promet (idosn_promet, " : "INSERT INTO osn_promet (");
    sql += Sql("knig, client, kod, data, dok, mesto1, kol1, mesto2, kol2, nabavna, ispravka,"
               " osnovica, procent, nalog, broj, opis) VALUES ");
    for (size_t i = 0; i < rows.size(); ++i) {
        const Movement& m = rows[i];
        sql += Sql(i == 0 ? "(" : ",(");
        if (keepIds)
            sql += Sql("?,", {m.id != 0 ? QVariant(m.id) : QVariant()});
        sql += Sql("?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                   {m_session.knig, m_session.client, m.kod, m.data.isValid() ? QVariant(m.data) : QVariant(),
                    left(m.dok, 5), left(m.mesto1, 5), m.kol1, left(m.mesto2, 5), m.kol2, amount(m.nabavna),
                    amount(m.ispravka), amount(m.osnovica), amount(m.procent.roundTo(4)), left(m.nalog, 10),
                    left(m.broj, 12), left(m.opis, 45)});
    }
    // knig, client and kod are missing from this list, so a rewritten row stays with the asset it
    // already belongs to.
    if (keepIds)
        sql += Sql(" ON DUPLICATE KEY UPDATE data=VALUES(data), dok=VALUES(dok), mesto1=VALUES(mesto1),"
                   " kol1=VALUES(kol1), mesto2=VALUES(mesto2), kol2=VALUES(kol2), nabavna=VALUES(nabavna),"
                   " ispravka=VALUES(ispravka), osnovica=VALUES(osnovica), procent=VALUES(procent),"
                   " nalog=VALUES(nalog), broj=VALUES(broj), opis=VALUES(opis)");
    c.exec(sql);
}

// The moves should come from a read under the asset's lock, or ids may be stale. With three old
// rows and two new ones, two are rewritten and the third is deleted; with one old and three new,
// one is rewritten and the others are added. Empty rows simply delete the old ones. The date and
// kind of the new rows are not checked against d and dok, and totals are left to the caller.
void FixedAssets::replaceKindOfDate(data::Connection& c, const std::vector<Movement>& moves, const QString& dok,
                                    const QDate& d, std::vector<Movement> rows)
{
    // The rows of that kind and date take over the ids of the old ones in
    // order, so a rerun rewrites them in place; old rows left over go.
    std::vector<qint64> old;
    for (const Movement& m : moves)
        if (m.data == d && m.dok.compare(dok, Qt::CaseInsensitive) == 0)
            old.push_back(m.id);
    const size_t kept = std::min(old.size(), rows.size());
    for (size_t i = 0; i < kept; ++i)
        rows[i].id = old[i];
    insertMovements(c, rows, true);
    // An empty IN list is not valid SQL, so the DELETE is built only when old rows are left over.
    if (old.size() > kept) {
        Sql del("DELETE FROM osn_promet WHERE idosn_promet IN (");
        for (size_t i = kept; i < old.size(); ++i)
            del += Sql(i == kept ? "?" : ",?", {old[i]});
        del += Sql(")");
        c.exec(del);
    }
}

// One row per statement, so the connection's last insert id is this movement's. No other insert
// may come between the two calls.
qint64 FixedAssets::insertMovement(data::Connection& c, const Movement& m)
{
    insertMovements(c, {m});
    return qint64(c.lastInsertId());
}

// Leaves kod alone, so a movement cannot change its asset this way; only a renamed card moves its
// rows. The filter on knig and client means a foreign id changes nothing.
void FixedAssets::updateMovement(data::Connection& c, const Movement& m)
{
    c.exec(Sql("UPDATE osn_promet SET data=?, dok=?, mesto1=?, kol1=?, mesto2=?, kol2=?, nabavna=?, ispravka=?,"
               " osnovica=?, procent=?, nalog=?, broj=?, opis=? WHERE idosn_promet=? AND knig=? AND client=?",
               {m.data.isValid() ? QVariant(m.data) : QVariant(), left(m.dok, 5), left(m.mesto1, 5), m.kol1,
                left(m.mesto2, 5), m.kol2, amount(m.nabavna), amount(m.ispravka), amount(m.osnovica),
                amount(m.procent.roundTo(4)), left(m.nalog, 10), left(m.broj, 12), left(m.opis, 45), m.id,
                m_session.knig, m_session.client}));
}

// The inner SELECT has no GROUP BY, so it returns one row even without movements, and COALESCE
// then sets the totals to zero. Take an NAB row with nabavna 1000 and kol1 5, and an OTP row with
// ispravka 300 and kol2 2: knvrednost becomes 700, kol_otp 2 and nazaliha 3. Call it after the
// movement changes and in the same transaction.
void FixedAssets::recomputeTotals(data::Connection& c, const QString& kod)
{
    c.exec(Sql("UPDATE osn_maticna m,"
               " (SELECT COALESCE(SUM(nabavna),0) AS n, COALESCE(SUM(ispravka),0) AS i,"
               "  COALESCE(SUM(CASE WHEN dok='OTP' THEN kol2 ELSE 0 END),0) AS otp,"
               "  COALESCE(SUM(CASE WHEN dok='OTT' THEN kol2 ELSE 0 END),0) AS ott,"
               "  COALESCE(SUM(kol1-kol2),0) AS zal"
               "  FROM osn_promet WHERE knig=:knig AND client=:client AND kod=:kod) t"
               " SET m.nabavna=t.n, m.ispravka=t.i, m.knvrednost=t.n-t.i, m.kol_otp=t.otp, m.kol_ott=t.ott,"
               " m.nazaliha=t.zal"
               " WHERE m.knig=:knig AND m.client=:client AND m.kod=:kod")
               .bind("knig", m_session.knig)
               .bind("client", m_session.client)
               .bind("kod", kod));
}

qint64 FixedAssets::saveMovement(Movement m)
{
    if (m.kod.trimmed().isEmpty())
        throw AssetError(NoCode);
    placeDefaults(m);
    // recomputeTotals picks out quantities by the exact kinds OTP and OTT, so the kind is
    // normalised before it is stored.
    m.dok = normalisedCode(m.dok);
    return data::runTransaction(m_conn, [&](data::Connection& c) -> qint64 {
        guard(c, m.nalog);
        // Besides taking the lock, this refuses a movement whose code has no card.
        if (!lockAsset(c, m.kod))
            throw AssetError(NoCode);
        qint64 id = m.id;
        if (id == 0)
            id = insertMovement(c, m);
        else
            updateMovement(c, m);
        recomputeTotals(c, m.kod);
        return id;
    });
}

// The row is read first because its code and voucher number are needed for the guard and the
// totals, and both vanish with it. A missing id is no error: the unit ends without a change.
void FixedAssets::deleteMovement(qint64 id)
{
    data::runTransaction(m_conn, [&](data::Connection& c) {
        auto rs = c.query(Sql("SELECT kod, nalog FROM osn_promet WHERE idosn_promet=? AND knig=? AND client=?",
                              {id, m_session.knig, m_session.client}));
        QString kod, nalog;
        bool found = false;
        while (rs.next()) {
            kod = rs.text(0);
            nalog = rs.text(1);
            found = true;
        }
        if (!found)
            return;
        guard(c, nalog);
        lockAsset(c, kod);
        c.exec(Sql("DELETE FROM osn_promet WHERE idosn_promet=?", {id}));
        recomputeTotals(c, kod);
    });
}

// The caller states through wholeDocument whether the user holds that permission; without it
// nothing is touched. An unknown code ends quietly.
void FixedAssets::deleteAsset(const QString& kod, bool wholeDocument)
{
    if (!wholeDocument)
        throw AssetError(QStringLiteral("Потребна е дозвола за бришење на цел документ"));
    data::runTransaction(m_conn, [&](data::Connection& c) {
        guard(c);
        if (!lockAsset(c, kod))
            return;
        // Movements and card go in one transaction, so a failure between the two statements leaves
        // both in place.
        c.exec(Sql("DELETE FROM osn_promet WHERE knig=? AND client=? AND kod=?", {m_session.knig, m_session.client, kod}));
        c.exec(Sql("DELETE FROM osn_maticna WHERE knig=? AND client=? AND kod=?", {m_session.knig, m_session.client, kod}));
    });
}

// Inserts or overwrites by the group's unique key, so saving an existing code replaces its
// description, rate and accounts. A new rate does not reach existing cards; applyGroupRate does
// that.
void FixedAssets::saveGroup(Group g)
{
    g.grupa = normalisedCode(g.grupa);
    if (g.grupa.isEmpty())
        throw AssetError(QStringLiteral("Нема код на групата"));
    data::RetryRule retry;
    // Names the unique key on which two workstations saving the same new code can collide.
    retry.raceKeys << QStringLiteral("osn_grupi_code");
    data::runTransaction(
        m_conn,
        [&](data::Connection& c) {
            data::guardWrite(c, data::WriteRule(m_session, data::Right("f04"), data::WriteScope::Any));
            c.exec(Sql("INSERT INTO osn_grupi (knig, grupa, grupa_opis, stapka, konto, konto_d, kontonab)"
                       " VALUES (?,?,?,?,?,?,?) ON DUPLICATE KEY UPDATE grupa_opis=VALUES(grupa_opis),"
                       " stapka=VALUES(stapka), konto=VALUES(konto), konto_d=VALUES(konto_d), kontonab=VALUES(kontonab)",
                       {m_session.knig, left(g.grupa, 5), left(g.grupa_opis, 80), amount(g.stapka.roundTo(4)),
                        left(g.konto.trimmed(), 10), left(g.konto_d.trimmed(), 10), left(g.kontonab.trimmed(), 10)}));
        },
        retry);
}

// Saving an existing place code only renames it. Places are kept per client, unlike groups, which
// is why the year-scoped guard applies here.
void FixedAssets::savePlace(const QString& mesto, const QString& ime_mesto)
{
    const QString code = normalisedCode(mesto);
    if (code.isEmpty())
        throw AssetError(QStringLiteral("Нема код на местото"));
    data::RetryRule retry;
    retry.raceKeys << QStringLiteral("osn_mesto_code");
    data::runTransaction(
        m_conn,
        [&](data::Connection& c) {
            guard(c);
            c.exec(Sql("INSERT INTO osn_mesto (knig, client, mesto, ime_mesto) VALUES (?,?,?,?)"
                       " ON DUPLICATE KEY UPDATE ime_mesto=VALUES(ime_mesto)",
                       {m_session.knig, m_session.client, left(code, 5), left(ime_mesto, 20)}));
        },
        retry);
}

// Adds only the groups this knig lacks and returns how many: if the template has A, B and C and B
// exists here, A and C are added and the result is 2. Existing rates and descriptions stay as they
// are, and the account columns are not copied.
int FixedAssets::copyPredefinedGroups()
{
    const int source = ledger::SchemeStore::templateTenant();
    // The template's own knig has nothing to copy from itself.
    if (source == m_session.knig)
        return 0;
    data::RetryRule retry;
    retry.raceKeys << QStringLiteral("osn_grupi_code");
    return data::runTransaction(
        m_conn,
        [&](data::Connection& c) {
            // The groups are the tenant's, not the year's.
            data::guardWrite(c, data::WriteRule(m_session, data::Right("f04"), data::WriteScope::Any));
            return int(c.exec(Sql("INSERT INTO osn_grupi (knig, grupa, grupa_opis, stapka)"
                                  " SELECT :knig, t.grupa, t.grupa_opis, t.stapka FROM osn_grupi t"
                                  " WHERE t.knig=:source AND NOT EXISTS"
                                  " (SELECT 1 FROM osn_grupi x WHERE x.knig=:knig AND x.grupa=t.grupa)"
                                  " ORDER BY t.grupa")
                                  .bind("knig", m_session.knig)
                                  .bind("source", source)));
        },
        retry);
}

// The join drops assets whose group has no row in osn_grupi, so the batch methods that walk this
// list pass them over. No lock is taken, so an asset may change or disappear before its turn.
std::vector<FixedAssets::Listed> FixedAssets::activeAssets()
{
    // Anything but 1 in rediabc, a missing client row included, means ordering by code within the
    // group.
    const bool byName = m_conn.scalar(Sql("SELECT rediabc FROM clients WHERE knig=? AND client=?",
                                          {m_session.knig, m_session.client}))
                            .toInt()
                        == 1;
    auto rs = m_conn.query(Sql(byName ? "SELECT m.grupa, m.kod FROM osn_maticna m"
                                        " JOIN osn_grupi g ON g.knig=m.knig AND g.grupa=m.grupa"
                                        " WHERE m.knig=? AND m.client=? AND m.aktivno=1 ORDER BY g.grupa, m.zbirno, m.kod"
                                      : "SELECT m.grupa, m.kod FROM osn_maticna m"
                                        " JOIN osn_grupi g ON g.knig=m.knig AND g.grupa=m.grupa"
                                        " WHERE m.knig=? AND m.client=? AND m.aktivno=1 ORDER BY g.grupa, m.kod",
                               {m_session.knig, m_session.client}));
    std::vector<Listed> out;
    while (rs.next())
        out.push_back({rs.text(0), rs.text(1)});
    return out;
}

// Overwrites rates set by hand on the active cards of the group. Cards that already match are
// filtered out, so the result counts real changes.
int FixedAssets::applyGroupRate(const QString& grupa)
{
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        guard(c);
        return int(c.exec(Sql("UPDATE osn_maticna m JOIN osn_grupi g ON g.knig=m.knig AND g.grupa=m.grupa"
                              " SET m.stapka=g.stapka"
                              " WHERE m.knig=? AND m.client=? AND m.grupa=? AND m.aktivno=1 AND m.stapka<>g.stapka",
                              {m_session.knig, m_session.client, grupa})));
    });
}

// Touches only cards whose rate is 0, so rates already set survive. Each asset has its own
// transaction: after a failure the earlier ones stay saved, and a new run picks up the rest.
int FixedAssets::fillMissingRates(const Progress& progress)
{
    int changed = 0;
    for (const Listed& l : activeAssets()) {
        if (progress)
            progress(l.grupa + u' ' + l.kod);
        changed += data::runTransaction(m_conn, [&](data::Connection& c) {
            guard(c);
            return int(c.exec(Sql("UPDATE osn_maticna m JOIN osn_grupi g ON g.knig=m.knig AND g.grupa=m.grupa"
                                  " SET m.stapka=g.stapka WHERE m.knig=? AND m.client=? AND m.kod=? AND m.stapka=0",
                                  {m_session.knig, m_session.client, l.kod})));
        });
    }
    return changed;
}

// The callback edits a copy of each movement and returns true to have it stored; the result counts
// stored movements, not assets. It sees the card as locked, before totals are rebuilt. Assets
// commit one by one, so an error midway keeps the finished ones.
int FixedAssets::repairAll(const std::function<bool(Movement&, const Asset&)>& change, const Progress& progress)
{
    int changed = 0;
    for (const Listed& l : activeAssets()) {
        if (progress)
            progress(l.grupa + u' ' + l.kod);
        changed += data::runTransaction(m_conn, [&](data::Connection& c) {
            guard(c);
            const auto a = lockAsset(c, l.kod);
            // The list was read before this transaction, so the asset may have been deleted or
            // renamed since.
            if (!a)
                return 0;
            // Counted inside the unit, so a rerun would start again from zero and not count rows
            // twice.
            int n = 0;
            for (Movement m : readMovements(c, l.kod))
                if (change(m, *a)) {
                    placeDefaults(m);
                    updateMovement(c, m);
                    ++n;
                }
            // Runs even when no movement changed, so each pass also corrects card totals that had
            // drifted from their movements.
            recomputeTotals(c, l.kod);
            return n;
        });
    }
    return changed;
}

// Accepting every movement unchanged still has an effect: repairAll fills in default places,
// updateMovement applies the field cuts and rounding, and the totals are rebuilt.
int FixedAssets::resaveMovements(const Progress& progress)
{
    return repairAll([](Movement&, const Asset&) { return true; }, progress);
}

// A write-off with a positive nabavna is turned into an acquisition, while one with zero or a
// negative value is left alone. For a card with kolicina 5 the row gets kol1 5, and with kolicina
// 0 it gets 1.
int FixedAssets::writeOffsToAcquisitions()
{
    return repairAll(
        [](Movement& m, const Asset& a) {
            if ((m.dok != u"OTT" && m.dok != u"OTP") || m.nabavna <= Currency())
                return false;
            m.dok = QStringLiteral("NAB");
            m.kol1 = a.kolicina < 2 ? 1 : a.kolicina;
            m.mesto1 = QStringLiteral("000");
            // Clearing kol2 matters for the totals: nazaliha sums kol1-kol2, so a leftover
            // quantity would still reduce the stock.
            m.kol2 = 0;
            return true;
        },
        {});
}

// An NAB row with no place and kol1 0 becomes place "000" with quantity 1, which raises nazaliha
// by one. Rows that already have both are reported as unchanged and not rewritten.
int FixedAssets::acquisitionPlaces()
{
    return repairAll(
        [](Movement& m, const Asset&) {
            if (m.dok != u"NAB")
                return false;
            bool changed = false;
            // The place is filled even when kol1 is 0, a case that placeDefaults would skip.
            if (m.mesto1.trimmed().isEmpty()) {
                m.mesto1 = QStringLiteral("000");
                changed = true;
            }
            if (m.kol1 == 0) {
                m.kol1 = 1;
                changed = true;
            }
            return changed;
        },
        {});
}

} // namespace kovra::hr_assets
