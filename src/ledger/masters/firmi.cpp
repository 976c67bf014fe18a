/*
 * Keeps the partner rows of table firmi for one partner group, together with their units in
 * fir_del. The register's writes run through guarded, which puts the rights check and the work
 * into one transaction. Inserts, updates and grid posts all pass deriveColumns, so the composed
 * keys and the search text follow the columns they are built from. Other tables point to a partner
 * by its cfirma text, which is what remove counts and merge rewrites. The shared flag m_gate must
 * be open, besides the rights, for editing and deleting; initialPartners and merge open it
 * themselves.
 */
#include "ledger/masters/firmi.h"

#include "core/settings.h"
#include "core/text.h"
#include "data/dataset.h"
#include "data/guard.h"
#include "data/query.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "office/desktop.h"

#include <QUrlQuery>

namespace kovra::ledger {

using data::Connection;
using data::DbError;

// The columns a write may touch: insertRow and update skip any other key of the map. idfirmi is
// left out on purpose of that, so a map read with "select *" can be saved without rewriting its
// row id.
const QStringList& partnerColumns()
{
    static const QStringList cols = {
        "knig", "grupaf", "kn_fgr", "firma", "cfirma", "fir_ime", "fir_mesto", "opstina", "fir_post",
        "fir_adresa", "fir_zemja", "drz_sif", "fir_reon", "fir_tel1", "fir_tel2", "fir_edb", "fir_mb",
        "fir_smetka1", "fir_dep1", "fir_smetka2", "fir_dep2", "contact", "email", "odgovoren", "cgrupa",
        "grabat", "dval", "finlimit", "activ", "vid", "vidfakt", "plice", "neddv", "isddv", "kipo",
        "raskonto", "prkonto", "konto5", "obrazec", "programa", "maticna", "kod", "ckod", "dogovor", "rab",
        "rsifra", "rcsifra", "vozac", "gym_data", "zbirno", "searchrate", "kn_i5", "cl_i5", "fir_i5",
        "ko_i5", "pref", "reon"};
    return cols;
}

// An employee gets the number after the highest of the group, an ordinary partner the number after
// the highest ordinary one. With all = 50010, ordinary = 120 and employee = 50010, an employee
// gets 50011 and an ordinary partner 121, provided 121 is within kLastOrdinaryNumber. Past that
// limit the ordinary partner takes the employee's number instead. An empty group starts at 1.
int nextPartnerNumber(const NumberMaxima& m, bool employee)
{
    const int top = m.all.value_or(0) + 1;
    const int emp = std::max(top, m.employee.value_or(0) + 1);
    if (employee)
        return emp;
    const int n = m.ordinary.value_or(0) + 1;
    return n > kLastOrdinaryNumber ? emp : n;
}

// Joins seven columns with spaces, passes the text through mb_en2 and keeps it as the search text;
// a missing column adds an empty part. It needs the whole row, as a column left out of the map
// would vanish from the search text.
void partnerBeforePost(Partner& p)
{
    static const char* kSearchColumns[] = {"fir_ime", "fir_mesto", "fir_adresa", "fir_edb",
                                           "fir_smetka1", "fir_smetka2", "contact"};
    QStringList parts;
    for (const char* c : kSearchColumns)
        parts << p.value(QString::fromLatin1(c)).toString();
    // The column holds 100 characters; a long name must not refuse the save.
    p.insert(QStringLiteral("zbirno"), core::mb_en2(parts.join(u' ')).left(100));
    // Partner 0 carries no name. A map without firma reads as -1, so it is not mistaken for
    // partner 0.
    if (p.value(QStringLiteral("firma"), -1).toInt() == 0 && !p.value(QStringLiteral("fir_ime")).toString().isEmpty())
        p.insert(QStringLiteral("fir_ime"), QString());
}

namespace {

Partner readRow(const data::ResultSet& rs)
{
    Partner p;
    for (int i = 0; i < rs.columnCount(); ++i)
        p.insert(rs.columns()[size_t(i)].name, rs.value(i));
    return p;
}

QList<Partner> readRows(Connection& c, const data::Sql& sql)
{
    QList<Partner> out;
    auto rs = c.query(sql);
    while (rs.next())
        out << readRow(rs);
    return out;
}

std::optional<int> optInt(const QVariant& v)
{
    // max() over no rows yields SQL NULL; the empty optional lets nextPartnerNumber tell that case
    // and count from 0.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toInt();
}

// Numbering takes the group's series lock row; a number stored past it
// meanwhile (a partner saved with its number set) runs the unit again.
const data::RetryRule kNumbering{.raceKeys = {QStringLiteral("firmi_number")}};

// `unit` in the transaction runner after the write guard with `rule`.
template <class Unit>
auto guarded(Connection& conn, const data::WriteRule& rule, Unit&& unit, const data::RetryRule& retry = {})
{
    // The guard sits inside the transaction, so each run of the unit is checked again. As a retry
    // repeats the unit from its start, a unit must reset whatever it leaves in variables outside
    // itself, as remove does with the message and merge with the count.
    return data::runTransaction(conn, [&](Connection& c) {
        data::guardWrite(c, rule);
        return unit(c);
    }, retry);
}

} // namespace

PartnerRegister::PartnerRegister(Connection& conn, const data::Session& session)
    : m_conn(conn), m_session(session)
{
}

data::WriteRule PartnerRegister::changeRule() const
{
    // Each orAll set holds a single right, so any one of the five is enough.
    return data::WriteRule(m_session,
                           data::Right("f00").orAll({"f01"}).orAll({"f02"}).orAll({"f03"}).orAll({"f07"}),
                           data::WriteScope::Any);
}

data::WriteRule PartnerRegister::deleteRule() const
{
    // Also the rule for the units in fir_del and for merge, which asks for f00 on top of it.
    return data::WriteRule(m_session, data::Right("f01").orAll({"f02"}), data::WriteScope::Any);
}


bool PartnerRegister::mayChange() const
{
    // Takes right and scope from changeRule, so this early answer and the guard inside the
    // transaction cannot drift apart. m_gate is left out: nameClientPartner and the grid's
    // beforePost rely on the rights alone.
    const data::WriteRule rule = changeRule();
    return data::mayWrite(m_session, rule.right(), rule.scope());
}

bool PartnerRegister::mayEdit() const
{
    return m_gate && mayChange();
}

bool PartnerRegister::mayDelete() const
{
    const data::WriteRule rule = deleteRule();
    return m_gate && data::mayWrite(m_session, rule.right(), rule.scope());
}

QList<Partner> PartnerRegister::partners(bool activeOnly) const
{
    // m_employees picks one of two separate lists, rab = 1 or rab = 0; neither list includes the
    // other's rows.
    return readRows(m_conn, data::Sql(
        activeOnly ? "select * from firmi where (kn_fgr=?) and (rab=?) and (activ=1) order by firma"
                   : "select * from firmi where (kn_fgr=?) and (rab=?) order by firma",
        {groupKey(), m_employees ? 1 : 0}));
}

std::optional<Partner> PartnerRegister::partner(int firma) const
{
    // Does not look at rab, so a number is found whichever of the two lists the register is
    // showing.
    auto rows = readRows(m_conn, data::Sql("select * from firmi where (kn_fgr=?) and (firma=?)",
                                           {groupKey(), firma}));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

NumberMaxima PartnerRegister::maxima() const
{
    NumberMaxima m;
    m.all = optInt(m_conn.scalar(data::Sql("select max(firma) from firmi where (kn_fgr=?)", {groupKey()})));
    // Employees numbered below 50000 sit among the ordinary numbers and must count here, or a new
    // ordinary partner could be given a number already taken. With 120 (rab 0), 130 (rab 1) and
    // 50010 (rab 1) the maximum is 130, so 131 comes next.
    m.ordinary = optInt(m_conn.scalar(data::Sql(
        "select max(firma) from firmi where (kn_fgr=?) and ((rab=0) or ((rab=1) and (firma<50000)))",
        {groupKey()})));
    m.employee = optInt(m_conn.scalar(data::Sql(
        "select max(firma) from firmi where (kn_fgr=?) and (rab=1)", {groupKey()})));
    return m;
}

// Completes p with the columns that depend on others. p may hold just the columns being changed;
// stored is the row as it stands, or null for a new one. The composed keys are rebuilt when their
// source changed, the search text on every call.
void PartnerRegister::deriveColumns(Partner& p, const Partner* stored) const
{
    // A column missing from p never counts as changed; with no stored row, every column present
    // does.
    auto changed = [&](const char* col) {
        const QString c = QString::fromLatin1(col);
        return p.contains(c) && (!stored || stored->value(c) != p.value(c));
    };
    // update takes kn_fgr out of p before calling, so the stored row supplies it there; insertRow
    // sets it in p.
    const QString kn_fgr = p.value(QStringLiteral("kn_fgr"), stored ? stored->value(QStringLiteral("kn_fgr")) : QVariant())
                               .toString();
    // The group and the number joined by '#': kn_fgr "7" and firma 12 give "7#12".
    if (changed("firma"))
        p.insert(QStringLiteral("cfirma"), kn_fgr + u'#' + QString::number(p.value(QStringLiteral("firma")).toInt()));
    if (changed("kod"))
        p.insert(QStringLiteral("ckod"), kn_fgr + u'#' + p.value(QStringLiteral("kod")).toString());
    // Unlike the two keys above, this one starts with the session's kn_cli() and not the partner
    // group; a null rsifra leaves rcsifra alone.
    if (changed("rsifra") && !p.value(QStringLiteral("rsifra")).isNull())
        p.insert(QStringLiteral("rcsifra"), m_session.kn_cli() + u'#' + p.value(QStringLiteral("rsifra")).toString());
    // Runs on a changed code only, so a country name edited later by itself is kept. If the code
    // occurs more than once, the row with the lowest iddrzavi decides.
    if (changed("drz_sif")) {
        // A code the country list does not hold leaves the typed country name.
        const QVariant name = m_conn.scalar(data::Sql(
            "select ime_eng from drzavi where drz_sif=? order by iddrzavi limit 1",
            {p.value(QStringLiteral("drz_sif")).toString()}));
        if (name.isValid())
            p.insert(QStringLiteral("fir_zemja"), name.toString().left(25));
    }
    if (changed("vidfakt"))
        p.insert(QStringLiteral("vidfakt"), core::mb_en2(p.value(QStringLiteral("vidfakt")).toString()));
    // The search text reads the stored values of columns the caller left out.
    Partner whole = stored ? *stored : Partner{};
    // Lays the changes over the stored row: when p holds only a new fir_mesto, the stored name and
    // address still reach the search text.
    for (auto it = p.cbegin(); it != p.cend(); ++it)
        whole.insert(it.key(), it.value());
    partnerBeforePost(whole);
    p.insert(QStringLiteral("zbirno"), whole.value(QStringLiteral("zbirno")));
    // Carries the emptied name of partner 0 back into p, even when the caller did not send
    // fir_ime, so the write clears the column.
    if (whole.value(QStringLiteral("firma"), -1).toInt() == 0 && whole.contains(QStringLiteral("fir_ime")))
        p.insert(QStringLiteral("fir_ime"), whole.value(QStringLiteral("fir_ime")).toString());
}

void PartnerRegister::insertRow(Partner& p)
{
    // The session's keys replace whatever the caller put in the map, so a row cannot be inserted
    // under another group. They must be set before deriveColumns, which builds cfirma from kn_fgr.
    p.insert(QStringLiteral("knig"), m_session.knig);
    p.insert(QStringLiteral("grupaf"), m_session.grupaf);
    p.insert(QStringLiteral("kn_fgr"), groupKey());
    if (!p.contains(QStringLiteral("gym_data")))
        p.insert(QStringLiteral("gym_data"), QDate::currentDate());
    if (!p.contains(QStringLiteral("firma")))
        p.insert(QStringLiteral("firma"), -1);
    deriveColumns(p, nullptr);
    QByteArray cols;
    QVariantList vals;
    for (const QString& c : partnerColumns()) {
        // Columns the map lacks are left out of the statement and take the table's defaults.
        if (!p.contains(c))
            continue;
        cols += (cols.isEmpty() ? "" : ",") + Connection::identifier(c);
        vals << p.value(c);
    }
    m_conn.exec(data::Sql("insert into firmi (" + cols + ") values (:vals)").bindList("vals", vals));
    // Hands the new id back in the map; a later save of the same map then updates this row instead
    // of inserting another.
    p.insert(QStringLiteral("idfirmi"), qlonglong(m_conn.lastInsertId()));
}

PartnerResult PartnerRegister::novaFirma(const Partner& values)
{
    PartnerResult r;
    if (!mayEdit())
        return r;
    const int firma = guarded(m_conn, changeRule(), [&](Connection& c) {
        // The lock must come before maxima(): two workstations reading the same maxima would
        // otherwise both arrive at the same number.
        data::lockRow(c, numberSeries());
        const int n = nextPartnerNumber(maxima(), m_employees);
        if (n <= 0)
            return 0;
        // A fresh copy for each run, so a repeated unit does not start from columns derived for
        // the number it tried before.
        Partner p = values;
        p.insert(QStringLiteral("firma"), n);
        if (m_employees)
            p.insert(QStringLiteral("rab"), 1);
        insertRow(p);
        return n;
    }, kNumbering);
    // The unit returns 0 when no positive number could be formed, and that counts as failure.
    r.ok = firma > 0;
    r.firma = firma;
    return r;
}

// Makes sure the group has partner 0 and partner 1, the latter named after the client. Each is
// added only when absent, so calling it again is harmless to existing rows and reports ok with a
// count of 0. The gate it opens stays open after the call.
PartnerResult PartnerRegister::initialPartners()
{
    PartnerResult r;
    m_gate = true;
    if (!mayEdit())
        return r;
    // Two workstations making the same client's partners: the second finds
    // them on its next run.
    r.count = guarded(m_conn, changeRule(), [&](Connection& c) {
        qint64 added = 0;
        data::lockRow(c, numberSeries());
        // Presence is checked over the whole group, whatever the register shows.
        auto has = [&](int firma) {
            return c.scalar(data::Sql("select idfirmi from firmi where (kn_fgr=?) and (firma=?)", {groupKey(), firma}))
                .isValid();
        };
        if (!has(0)) {
            Partner p{{QStringLiteral("firma"), 0}, {QStringLiteral("vid"), QStringLiteral("*")}};
            insertRow(p);
            ++added;
        }
        if (!has(1)) {
            Partner p{{QStringLiteral("firma"), 1},
                      {QStringLiteral("vid"), QStringLiteral("S")},
                      {QStringLiteral("fir_ime"), m_session.clientName.left(120)},
                      {QStringLiteral("fir_mesto"), m_session.clientPlace.left(20)}};
            insertRow(p);
            ++added;
        }
        return added;
    }, kNumbering);
    r.ok = true;
    return r;
}

// A map with a positive idfirmi updates that row; without one it is inserted. It assigns no
// number, which is novaFirma's work: a new map without firma is stored with -1. False means the
// edit was refused or the id is not in this group.
bool PartnerRegister::save(Partner& p)
{
    if (!mayEdit())
        return false;
    const int id = p.value(QStringLiteral("idfirmi")).toInt();
    return guarded(m_conn, changeRule(), [&](Connection&) {
        if (id <= 0) {
            insertRow(p);
            return true;
        }
        // The lock keeps the row as read until the update is done, since deriveColumns decides by
        // comparison with it. The group condition keeps an id of another group from matching.
        auto stored = readRows(m_conn, data::Sql("select * from firmi where (idfirmi=?) and (kn_fgr=?) for update",
                                                 {id, groupKey()}));
        if (stored.isEmpty())
            return false;
        update(p, stored.first(), id);
        return true;
    });
}

void PartnerRegister::update(Partner& p, const Partner& stored, int id)
{
    // An existing row keeps its keys: dropped from p, they can neither be written nor feed the
    // derived columns.
    p.remove(QStringLiteral("knig"));
    p.remove(QStringLiteral("grupaf"));
    p.remove(QStringLiteral("kn_fgr"));
    deriveColumns(p, &stored);
    QByteArray set;
    QVariantList values;
    for (const QString& c : partnerColumns()) {
        if (!p.contains(c))
            continue;
        // The list cannot end up empty, because deriveColumns has put zbirno into p.
        set += (set.isEmpty() ? "" : ",") + Connection::identifier(c) + "=?";
        values << p.value(c);
    }
    // Appended last to match the final placeholder, the one in the where clause.
    values << id;
    m_conn.exec(data::Sql("update firmi set " + set + " where idfirmi=?", values));
}

// Finds the lowest-numbered other partner of the group with the same value. Rows numbered 0 or
// below never count as duplicates.
std::optional<DuplicateHit> PartnerRegister::duplicate(const char* column, int firma, const QString& value) const
{
    auto rs = m_conn.query(data::Sql("select firma, fir_ime from firmi where (kn_fgr=?) and (firma<>?) and (firma>0) and ("
                                         + Connection::identifier(QString::fromLatin1(column)) + "=?) order by firma limit 1",
                                     {groupKey(), firma, value}));
    if (!rs.next())
        return std::nullopt;
    return DuplicateHit{rs.value(0).toInt(), rs.text(1)};
}

std::optional<DuplicateHit> PartnerRegister::duplicateTaxNumber(int firma, const QString& fir_edb) const
{
    // Partners without a tax number would otherwise all be duplicates of one another.
    if (fir_edb.isEmpty())
        return std::nullopt;
    return duplicate("fir_edb", firma, fir_edb);
}

std::optional<DuplicateHit> PartnerRegister::duplicateRegistrationNumber(int firma, const QString& fir_mb) const
{
    // Texts of up to five characters are not compared: "12345" passes unchecked, "123456" is
    // looked up.
    if (fir_mb.size() <= 5)
        return std::nullopt;
    return duplicate("fir_mb", firma, fir_mb);
}

// Tests the value stored in the table, so what the user typed must be saved before the call. On a
// hit the returned text names the other partner, and with the gate open the column is emptied. An
// empty result means no duplicate or no such partner.
QString PartnerRegister::checkDuplicate(int firma, const char* column, const QString& text)
{
    auto p = partner(firma);
    if (!p)
        return {};
    const QString col = QString::fromLatin1(column);
    const QString value = p->value(col).toString();
    auto hit = col == QLatin1String("fir_edb") ? duplicateTaxNumber(firma, value)
                                               : duplicateRegistrationNumber(firma, value);
    if (!hit)
        return {};
    if (m_gate) {
        // Only the id and the one column are sent; save reads the rest of the row and rebuilds the
        // search text without the removed value.
        Partner change{{QStringLiteral("idfirmi"), p->value(QStringLiteral("idfirmi"))}, {col, QString()}};
        save(change);
    }
    return text + QString::number(hit->firma) + u' ' + hit->fir_ime;
}

QString PartnerRegister::checkTaxNumber(int firma)
{
    return checkDuplicate(firma, "fir_edb", QStringLiteral("Фирма со тој даночен број веке постои, "));
}

QString PartnerRegister::checkRegistrationNumber(int firma)
{
    return checkDuplicate(firma, "fir_mb", QStringLiteral("Фирма со тој матичен број веке постои, "));
}

// Counts the rows that hold this partner, table by table, over every table that has a cfirma
// column. A table added later with that column is therefore covered without a change here.
QList<PartnerReference> PartnerRegister::referencesOf(const QString& cfirma, int firma) const
{
    QList<PartnerReference> out;
    QStringList tables = m_conn.tablesWithColumn(QStringLiteral("cfirma"));
    // The partner's own row holds its cfirma and would block each delete; links within firmi are
    // counted below through maticna.
    tables.removeAll(QStringLiteral("firmi"));
    // Goods documents and journal lines first: their messages say which
    // turnover holds the partner.
    for (const char* first : {"gkniga", "dok1"}) {
        // dok1 is moved last and so ends ahead of gkniga. removeAll returns how many entries it
        // took out, so a table that was not in the list is not brought in.
        if (tables.removeAll(QString::fromLatin1(first)))
            tables.prepend(QString::fromLatin1(first));
    }
    for (const QString& t : tables) {
        const qint64 n = m_conn.scalar(data::Sql("select count(*) from " + Connection::identifier(t) + " where cfirma=?",
                                                 {cfirma}))
                             .toLongLong();
        if (n > 0)
            out << PartnerReference{t, n};
    }
    const qint64 children = m_conn.scalar(data::Sql(
        "select count(*) from firmi where (kn_fgr=?) and (maticna=?) and (firma<>?)", {groupKey(), firma, firma}))
                                .toLongLong();
    // Rows with maticna 0 are not taken as children of partner 0.
    if (firma > 0 && children > 0)
        out << PartnerReference{QStringLiteral("firmi"), children};
    return out;
}

QList<PartnerReference> PartnerRegister::references(int firma) const
{
    return referencesOf(partnerKey(firma), firma);
}

// Deletes a partner that nothing but its own units refers to. Partner 0 is refused outright. On a
// refusal because of references, message says what holds the partner; missing rights or an unknown
// number leave it empty.
PartnerResult PartnerRegister::remove(int firma)
{
    PartnerResult r;
    if (!mayDelete() || firma == 0)
        return r;
    r.ok = guarded(m_conn, deleteRule(), [&](Connection&) {
        // A repeated run must not keep the refusal of the run before it.
        r.message.clear();
        const QVariant id = m_conn.scalar(data::Sql(
            "select idfirmi from firmi where (kn_fgr=?) and (firma=?) for update", {groupKey(), firma}));
        if (!id.isValid())
            return false;
        // The first reference other than fir_del ends the unit, so the order set in referencesOf
        // decides which message the user sees.
        for (const PartnerReference& ref : referencesOf(partnerKey(firma), firma)) {
            // Business units belong to the partner and go with it.
            if (ref.table == QLatin1String("fir_del"))
                continue;
            if (ref.table == QLatin1String("dok1"))
                r.message = QStringLiteral("Фирмата има материјален промет !");
            else if (ref.table == QLatin1String("gkniga"))
                r.message = QStringLiteral("Фирмата има финансиски промет !");
            else if (ref.table == QLatin1String("firmi"))
                r.message = QStringLiteral("Фирмата е матична фирма на други фирми !");
            else
                r.message = QStringLiteral("Фирмата се користи во ") + ref.table + QStringLiteral(" !");
            return false;
        }
        m_conn.exec(data::Sql("delete from fir_del where cfirma=?", {partnerKey(firma)}));
        m_conn.exec(data::Sql("delete from firmi where idfirmi=?", {id}));
        return true;
    });
    if (r.ok)
        r.firma = firma;
    return r;
}

// Moves everything that refers to source over to target and deletes source, in one transaction, so
// a failure partway leaves no table half moved. count tells how many rows were moved, child
// partners included.
PartnerResult PartnerRegister::merge(int source, const QString& targetText)
{
    PartnerResult r;
    m_gate = true;
    bool isNumber = false;
    int target = targetText.trimmed().toInt(&isNumber);
    // Text that is not a number becomes 0 and is turned down by the range check below.
    if (!isNumber)
        target = 0;
    // The merge box is the administrator's, and the merge ends in a delete.
    if (!m_session.rights.has(QStringLiteral("f00")) || !mayDelete())
        return r;
    const QString from = partnerKey(source);
    const QString to = partnerKey(target);
    const QString invalid = QStringLiteral("Podatocite ne se celosni validni");
    if (source <= 0 || target <= 0 || source == target) {
        r.message = invalid;
        return r;
    }
    r.ok = guarded(m_conn, deleteRule(), [&](Connection&) {
        r.count = 0;
        int found = 0;
        {
            auto rs = m_conn.query(data::Sql(
                "select firma from firmi where (kn_fgr=?) and (firma in (?,?)) for update", {groupKey(), source, target}));
            while (rs.next())
                ++found;
        }
        // Source and target differ, so both exist only when two rows came back; the query also
        // locks them until the merge ends.
        if (found != 2) {
            r.message = invalid;
            return false;
        }
        QStringList tables = m_conn.tablesWithColumn(QStringLiteral("cfirma"));
        tables.removeAll(QStringLiteral("firmi"));
        for (const QString& t : tables) {
            const QByteArray table = Connection::identifier(t);
            // Tables that keep the plain number beside cfirma get both, or the two columns would
            // name different partners. fir_del is among them, so the source's units pass to the
            // target.
            if (m_conn.columnExists(t, QStringLiteral("firma")))
                r.count += qint64(m_conn.exec(data::Sql("update " + table + " set cfirma=?, firma=? where cfirma=?",
                                                        {to, target, from})));
            else
                r.count += qint64(m_conn.exec(data::Sql("update " + table + " set cfirma=? where cfirma=?", {to, from})));
        }
        // Child partners point to their parent by number in maticna, which the cfirma loop does
        // not reach.
        r.count += qint64(m_conn.exec(data::Sql(
            "update firmi set maticna=? where (kn_fgr=?) and (maticna=?) and (firma<>?)", {target, groupKey(), source, source})));
        // Comes after the moves, when no moved row refers to the source any longer.
        m_conn.exec(data::Sql("delete from firmi where (kn_fgr=?) and (firma=?)", {groupKey(), source}));
        logActivity(m_conn, m_session, QStringLiteral("Спојување на фирми ") + QString::number(source) + QStringLiteral(" во ")
                                    + QString::number(target),
                                QString::number(r.count) + QStringLiteral(" записи преместени"));
        return true;
    });
    if (r.ok)
        r.firma = target;
    return r;
}

// Fills the name of partner 1 only where it is empty, so a name already entered stays. True means
// the update was allowed and ran, not that a row changed. It works with the gate closed.
bool PartnerRegister::nameClientPartner(const QString& cl_ime)
{
    if (!mayChange())
        return false;
    return guarded(m_conn, changeRule(), [&](Connection& c) {
        c.exec(data::Sql("update firmi set fir_ime=? where (kn_fgr=?) and (firma=1) and (coalesce(fir_ime,'')='')",
                         {cl_ime.left(120), groupKey()}));
        return true;
    });
}

void PartnerRegister::raiseSearchRate(int firma)
{
    // The lookups' ranking: every operator's searches count, whatever his
    // rights over the partners.
    const data::WriteRule rule(m_session, data::Right::none(), data::WriteScope::Any);
    // Asked first so that a session without write access skips the count quietly and its search
    // goes on.
    if (data::mayWrite(m_session, rule.right(), rule.scope()))
        guarded(m_conn, rule, [&](Connection& c) {
            // The addition is done by the database, so two operators searching at once both count.
            c.exec(data::Sql("update firmi set searchrate=searchrate+1 where cfirma=?", {partnerKey(firma)}));
        });
}

// Recomputes the search text of the whole group, employees and others alike, and returns the
// number of rows handled, or 0 when refused. fir_ime is written too, because partnerBeforePost may
// have emptied it.
int PartnerRegister::rebuildSearchTexts()
{
    if (!mayEdit())
        return 0;
    return guarded(m_conn, changeRule(), [&](Connection&) {
        int n = 0;
        const auto rows = readRows(m_conn, data::Sql("select * from firmi where kn_fgr=? for update", {groupKey()}));
        for (Partner p : rows) {
            partnerBeforePost(p);
            m_conn.exec(data::Sql("update firmi set zbirno=?, fir_ime=? where idfirmi=?",
                                  {p.value(QStringLiteral("zbirno")), p.value(QStringLiteral("fir_ime")),
                                   p.value(QStringLiteral("idfirmi"))}));
            ++n;
        }
        return n;
    });
}

QUrl PartnerRegister::taxOfficeUrl(const QString& fir_edb)
{
    QUrl url(core::Settings::instance().value(QStringLiteral("ledger.tax_office_site"),
                                              QStringLiteral("https://e-ujp.ujp.gov.mk")));
    // Replaces any path in the configured site address, so the setting needs only scheme and host.
    url.setPath(QStringLiteral("/mk/prebaruvanje_pravni_lica/prikazi"));
    // Encoded beforehand because StrictMode takes the query as already encoded; a raw '&' in the
    // number would start another parameter.
    url.setQuery(QStringLiteral("edb=") + QString::fromLatin1(QUrl::toPercentEncoding(core::mb_en2(fir_edb))),
                 QUrl::StrictMode);
    return url;
}

bool PartnerRegister::openTaxOfficePage(int firma) const
{
    auto p = partner(firma);
    if (!p)
        return false;
    return office::Desktop::instance().openUrl(taxOfficeUrl(p->value(QStringLiteral("fir_edb")).toString()));
}

QList<QVariantMap> PartnerRegister::units(int firma) const
{
    return readRows(m_conn, data::Sql("select * from fir_del where cfirma=? order by firdel", {partnerKey(firma)}));
}

bool PartnerRegister::saveUnit(int firma, QVariantMap& unit)
{
    // Units need the delete right, not the change right, and a partner that exists in the group.
    if (!mayDelete() || !partner(firma))
        return false;
    const QString firdel = core::mb_en2(unit.value(QStringLiteral("firdel")).toString()).left(5);
    const QString opis = unit.value(QStringLiteral("firdel_opis")).toString().left(45);
    const int id = unit.value(QStringLiteral("idfir_del")).toInt();
    guarded(m_conn, deleteRule(), [&](Connection& c) {
        if (id > 0) {
            // The cfirma condition keeps the id of another partner's unit from being changed.
            c.exec(data::Sql("update fir_del set firdel=?, firdel_opis=? where (idfir_del=?) and (cfirma=?)",
                             {firdel, opis, id, partnerKey(firma)}));
        } else {
            c.exec(data::Sql("insert into fir_del (knig,grupaf,firma,cfirma,firdel,firdel_opis) values (?,?,?,?,?,?)",
                             {m_session.knig, m_session.grupaf, firma, partnerKey(firma), firdel, opis}));
            unit.insert(QStringLiteral("idfir_del"), qlonglong(c.lastInsertId()));
        }
    });
    // The code may have been altered by mb_en2 and the cut to five characters; the caller gets it
    // as stored.
    unit.insert(QStringLiteral("firdel"), firdel);
    return true;
}

bool PartnerRegister::removeUnit(int idfir_del)
{
    if (!mayDelete())
        return false;
    return guarded(m_conn, deleteRule(), [&](Connection& c) {
        // True only if a row went; a unit under another knig or grupaf is not matched.
        return c.exec(data::Sql("delete from fir_del where (idfir_del=?) and (knig=?) and (grupaf=?)",
                                {idfir_del, m_session.knig, m_session.grupaf}))
            > 0;
    });
}

// Puts a grid's dataset under the register's rules. reg is called at each event, so the dataset
// follows whichever register it returns then. Inserting and deleting in the grid are blocked,
// which leaves novaFirma and remove, with their lock and reference checks, to do it.
void bindPartnerRules(data::Query& ds, std::function<PartnerRegister&()> reg)
{
    ds.setWriteRule([reg] { return reg().changeRule(); });
    ds.beforeInsert = [](data::Dataset& d) { d.abortSilently(); };
    ds.beforeDelete = [](data::Dataset& d) { d.abortSilently(); };
    ds.beforeEdit = [reg](data::Dataset& d) {
        if (!reg().mayEdit())
            d.abortSilently();
    };
    ds.beforePost = [reg](data::Dataset& d) {
        const PartnerRegister& r = reg();
        if (!r.mayChange()) {
            d.abortSilently();
            return;
        }
        Partner row, stored;
        for (const QString& c : partnerColumns()) {
            // A query need not select all columns: those absent are left out of both maps and so
            // do not count as changed.
            const data::Field* f = d.findField(c);
            if (!f)
                continue;
            row.insert(c, f->value());
            stored.insert(c, f->oldValue());
        }
        r.deriveColumns(row, &stored);
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            data::Field* f = d.findField(it.key());
            // Only fields whose value differs are set, and derived columns the query did not
            // select are passed over.
            if (f && f->value() != it.value())
                f->setValue(it.value());
        }
    };
}

} // namespace kovra::ledger
