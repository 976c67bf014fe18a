/*
 * Stores posting schemes in three tables: ak0 has the kinds, ak2 their account rows and ak3 their
 * description parts, tied together by knig and vidkn. Reads go straight to the connection; writes
 * pass through guarded(), which opens a transaction and checks the write rule before the unit
 * runs. The larger writes are built from the smaller ones, so guarded() is entered again inside a
 * running unit and depends on runTransaction accepting that.
 */
#include "ledger/posting/scheme.h"

#include "core/errors.h"
#include "core/settings.h"
#include "core/text.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"

namespace kovra::ledger {

namespace {

// Reads by position: the indexes follow the column list of the SELECT in rows(), and the two must
// change together.
SchemeRow readRow(data::ResultSet& rs)
{
    SchemeRow r;
    r.idak2 = rs.value(0).toInt();
    r.red = rs.value(1).toInt();
    r.konto = rs.text(2);
    r.k14 = rs.text(3);
    r.dod1 = rs.text(4);
    r.dod2 = rs.text(5);
    r.firma = rs.text(6);
    r.dolguva = rs.text(7);
    r.pobaruva = rs.text(8);
    r.id = rs.text(9);
    r.mag2 = rs.text(10);
    r.zadolz = rs.text(11);
    r.grnal = rs.text(12);
    return r;
}

} // namespace

SchemeStore::SchemeStore(data::Connection& conn, int knig) : m_conn(conn), m_knig(knig) {}

SchemeStore::SchemeStore(data::Connection& conn, const data::Session& session)
    : m_conn(conn), m_knig(session.knig), m_session(session)
{
}

data::WriteRule SchemeStore::writeRule(const data::Session& session)
{
    return data::WriteRule(session, data::Right("f10").orAll({"f00"}).orAll({"f01"}), data::WriteScope::Any);
}

// The return type is deduced from the body, so this definition has to stay above its first use.
// The guard runs in the same transaction as the unit, and a refusal comes before the unit's first
// statement.
template <class Unit>
auto SchemeStore::guarded(Unit&& unit)
{
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, writeRule(m_session));
        return unit();
    });
}

int SchemeStore::templateTenant()
{
    bool ok = false;
    const int v = core::Settings::instance().value(QStringLiteral("ledger.template_tenant"), QStringLiteral("1001")).toInt(&ok);
    return ok ? v : 1001;
}

// k14 gets a different conversion from the formula columns; the run compares it with fixed codes
// such as "K0" and "T1". Columns not named here pass through unchanged.
SchemeRow SchemeStore::normalised(SchemeRow r)
{
    r.konto = r.konto.trimmed();
    r.k14 = core::mb_en2(r.k14);
    r.dod1 = core::mb_en(r.dod1);
    r.dod2 = core::mb_en(r.dod2);
    r.firma = core::mb_en(r.firma);
    r.dolguva = core::mb_en(r.dolguva);
    r.pobaruva = core::mb_en(r.pobaruva);
    return r;
}

std::vector<SchemeRow> SchemeStore::rows(const QString& vidkn)
{
    std::vector<SchemeRow> out;
    // idak2 settles the order of rows that share a red, so a run makes its lines in a fixed
    // sequence.
    auto rs = m_conn.query(data::Sql("SELECT idak2, red, konto, k14, dod1, dod2, firma, dolguva, pobaruva, id,"
                                     " mag2, zadolz, grnal FROM ak2 WHERE knig=? AND vidkn=? ORDER BY red, idak2",
                                     {m_knig, vidkn}));
    while (rs.next())
        out.push_back(readRow(rs));
    return out;
}

std::optional<Scheme> SchemeStore::load(const QString& vidkn)
{
    Scheme s;
    {
        auto rs = m_conn.query(data::Sql("SELECT vidkn, opiskn FROM ak0 WHERE knig=? AND vidkn=?", {m_knig, vidkn}));
        if (!rs.next())
            return std::nullopt;
        s.knig = m_knig;
        // The stored code, not the caller's spelling, selects the rows below.
        s.vidkn = rs.text(0);
        s.opiskn = rs.text(1);
        // Reads the result to its end before the next query goes out on the same connection.
        while (rs.next()) {
        }
    }
    s.rows = rows(s.vidkn);
    auto rs = m_conn.query(data::Sql("SELECT idak3, red, opis, vidopis FROM ak3 WHERE knig=? AND vidkn=?"
                                     " ORDER BY red, idak3", {m_knig, s.vidkn}));
    while (rs.next())
        s.descriptions.push_back({rs.value(0).toInt(), rs.value(1).toInt(), rs.text(2), rs.text(3)});
    return s;
}

QString SchemeStore::addKind(const QString& vidkn, const QString& opiskn)
{
    const QString code = core::mb_en2(vidkn);
    try {
        guarded([&] {
            m_conn.exec(data::Sql("INSERT INTO ak0 (knig, vidkn, opiskn) VALUES (?,?,?)", {m_knig, code, opiskn}));
        });
    } catch (const data::DbError& e) {
        // The duplicate test is left to the database key instead of a query beforehand; other
        // database errors pass on unchanged.
        if (e.isDuplicateKey())
            throw core::KovraError(QStringLiteral("Видот на книжење %1 веќе постои").arg(code));
        throw;
    }
    return code;
}

void SchemeStore::deleteKind(const QString& vidkn)
{
    // One transaction, so a failure part way leaves the kind whole. vidkn is used as given and is
    // not brought to key form here.
    guarded([&] {
        m_conn.exec(data::Sql("DELETE FROM ak2 WHERE knig=? AND vidkn=?", {m_knig, vidkn}));
        m_conn.exec(data::Sql("DELETE FROM ak3 WHERE knig=? AND vidkn=?", {m_knig, vidkn}));
        m_conn.exec(data::Sql("DELETE FROM ak0 WHERE knig=? AND vidkn=?", {m_knig, vidkn}));
    });
}

int SchemeStore::nextRed(const char* table, const QString& vidkn)
{
    // The table name goes into the statement as text, so pass only a literal; the values are
    // bound. Three existing rows give 15, whatever red numbers they carry.
    const QByteArray sql = QByteArray("SELECT COUNT(*) FROM ") + table + " WHERE knig=? AND vidkn=?";
    return 5 * m_conn.scalar(data::Sql(sql, {m_knig, vidkn})).toInt();
}

int SchemeStore::addRow(const QString& vidkn, SchemeRow row)
{
    // The caller's red and idak2 are ignored: the number comes from nextRed() in the same
    // transaction as the insert, and the id from the database.
    row = normalised(std::move(row));
    return guarded([&] {
        const int red = nextRed("ak2", vidkn);
        m_conn.exec(data::Sql(
            "INSERT INTO ak2 (knig, vidkn, red, konto, k14, dod1, dod2, firma, dolguva, pobaruva, id, mag2, zadolz, grnal)"
            " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {m_knig, vidkn, red, row.konto, row.k14, row.dod1, row.dod2, row.firma, row.dolguva, row.pobaruva, row.id,
             row.mag2, row.zadolz, row.grnal}));
        return int(m_conn.lastInsertId());
    });
}

int SchemeStore::addDescription(const QString& vidkn, DescriptionRow row)
{
    return guarded([&] {
        const int red = nextRed("ak3", vidkn);
        m_conn.exec(data::Sql("INSERT INTO ak3 (knig, vidkn, red, opis, vidopis) VALUES (?,?,?,?,?)",
                              {m_knig, vidkn, red, row.opis, row.vidopis}));
        return int(m_conn.lastInsertId());
    });
}

bool SchemeStore::addInvoiceTemplate(const QString& vidkn, const QString& warehouse, int direction)
{
    if (m_conn.scalar(data::Sql("SELECT COUNT(*) FROM ak3 WHERE knig=? AND vidkn=?",
                                {m_knig, vidkn})).toInt() > 0)
        return false;
    // One outer unit, so the three parts are stored together or not at all; they get red 0, 5 and
    // 10. Each text is a label, and the run puts the value chosen by vidopis after it.
    guarded([&] {
        addDescription(vidkn, {0, 0, QStringLiteral("Ф-ра "), QStringLiteral("FAKTURA")});
        addDescription(vidkn, {0, 0, warehouse.startsWith(u'M') ? QStringLiteral("прод.") : QStringLiteral("маг."),
                               QStringLiteral("MAG")});
        addDescription(vidkn, {0, 0,
                               direction == 1   ? QStringLiteral("При.")
                               : direction == 2 ? QStringLiteral("Испр.")
                                                : QString(),
                               QStringLiteral("BROJ")});
    });
    return true;
}

bool SchemeStore::copyFromTemplate(data::Connection& source, int templateKnig, const QString& templateVidkn,
                                   const QString& targetVidkn)
{
    const QString target = targetVidkn.trimmed().toUpper();
    if (target.isEmpty())
        return false;
    // Made without a session, so the template can only be read through it. It is loaded before the
    // transaction opens.
    SchemeStore from(source, templateKnig);
    const auto tmpl = from.load(templateVidkn);
    if (!tmpl)
        return false;
    return guarded([&] {
        // The kind's lock row: a copy of the same kind elsewhere waits, then
        // finds it made.
        data::lockRow(m_conn, QStringLiteral("ak0:%1:").arg(m_knig) + core::mb_en2(target));
        if (m_conn.scalar(data::Sql("SELECT COUNT(*) FROM ak0 WHERE knig=? AND vidkn=?", {m_knig, core::mb_en2(target)}))
                .toInt()
            > 0)
            return false;
        const QString code = addKind(target, tmpl->opiskn);
        for (const auto& r : tmpl->rows) {
            const int id = addRow(code, r);
            // addRow() numbers by count, so rows inserted as 0, 5, 10 get their template numbers
            // back here, say 0, 20, 30. This keeps gaps and repeated numbers as they were.
            m_conn.exec(data::Sql("UPDATE ak2 SET red=? WHERE idak2=?", {r.red, id}));
        }
        for (const auto& d : tmpl->descriptions) {
            const int id = addDescription(code, d);
            m_conn.exec(data::Sql("UPDATE ak3 SET red=? WHERE idak3=?", {d.red, id}));
        }
        return true;
    });
}

} // namespace kovra::ledger
