/*
 * Works out which invoices are still open by setting payments against them in statement order, and
 * writes the result as rows of in-memory tables. A walk checks the dates, runs a ledger statement,
 * cuts its rows into groups by currency, partner and account, turns each group into items, sorts
 * these by due date and fills a table. Groups are runs of neighbouring rows, so the walks depend
 * on the statements' order by clauses. The two predkalk methods stop at an opened query. Queries
 * and tables belong to the shared data module, so a run replaces what an earlier one left in those
 * it uses.
 */
#include "ledger/openitems/openitems.h"

#include "data/fields.h"
#include "data/sql.h"
#include "ledger/masters/konta120220.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::ledger {

using core::Currency;
using data::Dataset;
using data::Field;
using data::Query;

namespace {

using data::F;

// Exactly 0.50 of a unit in raw scale. The comparisons that use it are strict, so a remainder of
// exactly 0.50 falls on the paid side and 0.51 stays open.
const Currency kHalf = Currency::fromRaw(Currency::Scale / 2);
const QString kOverpaid = QStringLiteral("Преплата/Аванс");
// Marks an item of which a payment or overpayment has already taken a share; the amount beside it
// is what remains.
const QString kRest = QStringLiteral("ост");
// Marks an item that a compensation proposal takes in part, as opposed to one it uses up whole.
const QString kPart = QStringLiteral("дел");
const QString kDenarBlock = QStringLiteral("ден  ");

Currency smaller(Currency a, Currency b) { return a <= b ? a : b; }

// Gives the position of a column so that row loops look each name up once per query and then read
// by index.
int columnOf(const Dataset& ds, const char* name) { return F(ds, name)->index(); }

// The account list as bound values: one placeholder per account, named by
// position (":k0,:k1,..."); the statement's text never holds an account.
QString accountPlaceholders(int count)
{
    // The numbering starts at 0 and must match the names that setAccountParams and runValues bind:
    // three accounts give ":k0,:k1,:k2", and the third value is bound as k2.
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral(":k") + QString::number(i);
    return names.join(u',');
}

// The pairs' accounts as the statements take them; none: no rows.
QString accountsLine(int count)
{
    // An empty list inside "in ()" is not valid SQL, so no accounts turns the whole condition into
    // false. Two accounts give "(konto in (:k0,:k1))". The caller supplies the "and" on either
    // side.
    return count == 0 ? QStringLiteral("   false")
                      : QStringLiteral("   (konto in (") + accountPlaceholders(count) + QStringLiteral("))");
}

QString naturalPersonsLine(bool naturalPersons)
{
    // A partner whose plice is null counts as not a natural person, which a bare plice=0 would
    // miss because null compares as unknown. Both texts end in "and", so another condition has to
    // follow.
    return naturalPersons ? QStringLiteral(" (b.plice=1) and") : QStringLiteral(" ((b.plice=0) or (b.plice is null)) and");
}

// The statement's columns read by the walks, by position.
struct Columns {
    // Holds for one opened dataset only, since the positions follow that statement's select list;
    // the statement must supply all eleven names.
    int konto, firma, dolguva, pobaruva, doleur, pobeur, opis, data, valuta, svaluta, vvrska;
    Columns(const Dataset& ds)
        : konto(columnOf(ds, "konto")), firma(columnOf(ds, "firma")), dolguva(columnOf(ds, "dolguva")),
          pobaruva(columnOf(ds, "pobaruva")), doleur(columnOf(ds, "doleur")), pobeur(columnOf(ds, "pobeur")),
          opis(columnOf(ds, "opis")), data(columnOf(ds, "data")), valuta(columnOf(ds, "valuta")),
          svaluta(columnOf(ds, "svaluta")), vvrska(columnOf(ds, "vvrska"))
    {
    }
};

} // namespace

// One statement row as the walk reads it: d and p are the amounts of the
// chosen part (denars or currency); de and pe the currency amounts where
// both are carried.
struct OpenItems::Line {
    int firma = 0;
    QString konto;
    QString konto12;
    QString svaluta;
    QString vvrska;
    QString opis;
    QDate data;
    QDate valuta;
    Currency d, p, de, pe;
};

// One open amount of a group. A positive amount is still owed, a negative one is an overpayment,
// and the side (receivable or payable) is known from the list that holds the item, not from the
// item itself.
struct OpenItems::Item {
    Currency amount;
    Currency amount2;   // currency amount (one-partner list)
    QDate due;
    QDate doc;
    QString text;
    QString marker;
    QString konto;
};

namespace {

// The partner columns the two-sided list shows.
struct Partner {
    QString ime, mesto, adresa, zbirno, reon;
};

// A partner key as the server compares it (utf8mb4_general_ci): case and
// trailing spaces aside.
QString keyOfPartner(const QString& cfirma)
{
    // Applied both to the ledger's keys and to those the partner table returns, so "Ab1 " and
    // "AB1" meet under the same hash key. Changing it on one side alone would lose partners.
    QString k = cfirma.toCaseFolded();
    while (k.endsWith(u' '))
        k.chop(1);
    return k;
}

// The partners of the statement's lines (natural persons or the others), read
// once per key in chunks of bound keys rather than joined to every line. As
// the join did: a line whose partner is missing or of the other kind goes,
// and a key with several partner rows gives the line once per row, in the
// rows' order. `partnerOf` gets each remaining line's partner.
template <class Rows>
std::vector<Partner> joinPartners(data::Connection& conn, Rows& read, bool naturalPersons, std::vector<int>& partnerOf)
{
    constexpr qsizetype Chunk = 2000;
    const QStringList& keys = read.keys;
    auto& lines = read.lines;
    std::vector<Partner> partners;
    // Indexed by the key's place in read.keys, and holding positions in partners. A key that finds
    // no partner keeps an empty list, which later drops its lines.
    std::vector<std::vector<int>> rowsOf(size_t(keys.size()));
    for (qsizetype from = 0; from < keys.size(); from += Chunk) {
        // The last chunk is cut at the end of the list: 4500 keys go as 2000, 2000 and 500. A key
        // lies in one chunk, so the order by within a chunk is enough to keep its rows in idfirmi
        // order.
        const QVariantList chunk(keys.begin() + from, keys.begin() + std::min(keys.size(), from + Chunk));
        auto rs = conn.query(data::Sql(QStringLiteral("select b.cfirma, b.fir_ime, b.fir_mesto, b.fir_adresa, b.zbirno,"
                                                      " b.fir_reon from firmi b where")
                                       + naturalPersonsLine(naturalPersons)
                                       + QStringLiteral(" (b.cfirma in (:keys)) order by b.idfirmi"))
                                 .bindList("keys", chunk));
        while (rs.next()) {
            // The server's collation can match keys that case folding keeps apart, for instance by
            // accents, so a returned row may have no entry here and is left out.
            const int k = read.keyIndex.value(keyOfPartner(rs.text(0)), -1);
            if (k < 0)
                continue;
            rowsOf[size_t(k)].push_back(int(partners.size()));
            partners.push_back({rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(5)});
        }
    }
    // partnerOf runs parallel to lines, and each entry is a position in the returned partners.
    // Both have to be changed together.
    partnerOf.assign(lines.size(), 0);
    bool oneEach = true;
    for (size_t i = 0; i < lines.size() && oneEach; ++i) {
        // The usual case is one partner row per line, and then the lines stay where they are. The
        // first line with no row or several ends this pass, and the lists are rebuilt below.
        const std::vector<int>& rows = rowsOf[size_t(lines[i].key)];
        oneEach = rows.size() == 1;
        if (oneEach)
            partnerOf[i] = rows.front();
    }
    if (oneEach)
        return partners;
    // Copying a line here is cheap and keeps its text valid, because the text pointer leads into
    // the arena of the rows and not into the line.
    std::remove_reference_t<decltype(lines)> joined;
    partnerOf.clear();
    for (size_t i = 0; i < lines.size(); ++i)
        for (int row : rowsOf[size_t(lines[i].key)]) {
            // A key with partner rows 4 and 7 puts the line in twice, side by side, with 4 and 7
            // in partnerOf; a key with no rows puts in nothing. The statement's order is kept, as
            // grouping needs it.
            joined.push_back(lines[i]);
            partnerOf.push_back(row);
        }
    lines = std::move(joined);
    return partners;
}

// A text column whose value repeats from row to row (account, currency,
// partner key): converted when its bytes change, shared otherwise.
class RepeatedText {
public:
    explicit RepeatedText(int column) : m_column(column) {}
    // Takes the current row's value; true when it differs from the last row's.
    bool read(const data::ResultSet& rs)
    {
        // A null pointer means SQL null. It is kept apart from an empty text, so a change from one
        // to the other counts as a new value.
        const char* p = rs.rawData(m_column);
        const std::string_view bytes = p ? std::string_view(p, rs.rawLength(m_column)) : std::string_view();
        // m_started makes the first row count as changed even when it is null, as the initial
        // state would otherwise match it. Accounts 1200, 1200, 2200 give true, false, true.
        if (m_started && (p == nullptr) == m_null && bytes == m_bytes)
            return false;
        m_started = true;
        m_null = p == nullptr;
        // An own copy of the bytes, so that the next comparison does not depend on the previous
        // row's buffer.
        m_bytes.assign(bytes);
        m_value = rs.text(m_column);
        return true;
    }
    const QString& value() const { return m_value; }

private:
    int m_column;
    bool m_started = false;
    bool m_null = true;
    std::string m_bytes;
    QString m_value;
};

// The ordering by due date as the overviews have always shown it: an
// exchange sort, so that items with equal due dates keep the places this
// sort gives them.
template <class Item> void exchangeSort(std::vector<Item>& items)
{
    // Swapping distant items means equal dates do not simply keep their input order, so a stable
    // sort would give a different list. An item without a due date comes first, since an invalid
    // QDate compares below valid ones. The condition a + 1 < n also covers an empty list, where n
    // - 1 would wrap around.
    const size_t n = items.size();
    for (size_t a = 0; a + 1 < n; ++a)
        for (size_t b = a + 1; b < n; ++b)
            if (items[b].due < items[a].due)
                std::swap(items[a], items[b]);
}

// Negative items (overpayments) spread over the positive ones in list
// order; items that come to exactly 0 go.
template <class Item> void spreadNegatives(std::vector<Item>& items)
{
    // Run after the sort, so the items due first absorb an overpayment first. With -100, 60 and
    // 70, r starts at 100: the 60 falls to 0, the 70 gives up 40 and stays at 30, and the -100
    // rises to 0. If the positive items do not suffice, the rest of the negative one stays in the
    // list.
    for (Item& a : items) {
        if (a.amount >= Currency())
            continue;
        Currency r = -a.amount;
        for (Item& b : items) {
            if (b.amount <= Currency())
                continue;
            const Currency m = smaller(r, b.amount);
            r -= m;
            b.amount -= m;
            a.amount += m;
            if (b.amount > kHalf)
                b.marker = kRest;
        }
    }
    // Removal waits until both loops are done, because erasing inside them would invalidate the
    // references a and b.
    std::erase_if(items, [](const Item& i) { return i.amount == Currency(); });
}

} // namespace

// One statement row as the walk of all partners keeps it. There are
// hundreds of thousands, and on some machines fresh memory costs more than
// the walk, so it is small: accounts and currency are indexes into the
// run's texts, dates are days, the description and link bytes are kept
// once in an arena, and the lines are never moved (a deque).
struct OpenItems::WalkLine {
    Currency d, p;   // the chosen part's amounts
    int firma = 0;
    int key = 0;                 // WalkRows::keys
    int konto = 0, svaluta = 0;  // WalkRows::texts
    qint32 data = 0, valuta = 0; // WalkRows::day
    const char* text = nullptr;  // opis, then vvrska
    quint16 opisLength = 0, vvrskaLength = 0;
    bool opisNull = false;
    bool linked = false;         // the link is more than blanks
};

// The rows of the statement of all partners, read straight from the server.
struct OpenItems::WalkRows {
    std::deque<WalkLine> lines;
    QStringList texts;
    // Grows in step with texts. It stays -1 for a text that has not been read as an account, such
    // as a currency.
    std::vector<int> folded;   // per text, the folded account's text (konto12)
    QHash<QString, int> textIndex;
    // Releases its memory as a whole when the rows go, so the text pointers of the lines are valid
    // just as long as this object lives.
    std::pmr::monotonic_buffer_resource bytes;
    // The partner keys: each distinct key once (as the server sent it first);
    // `keyIndex` by keyOfPartner.
    QStringList keys;
    // Folded key to position in keys. The text in keys itself stays unfolded, since it is what
    // gets bound in the partner query.
    QHash<QString, int> keyIndex;

    // Stands for a missing date, so that a line needs only four bytes for each date and date() can
    // give back an invalid QDate.
    static constexpr qint32 NoDay = std::numeric_limits<qint32>::min();
    static qint32 day(const QDate& d) { return d.isValid() ? qint32(d.toJulianDay()) : NoDay; }
    static QDate date(qint32 day) { return day == NoDay ? QDate() : QDate::fromJulianDay(day); }

    int text(const QString& t)
    {
        // Accounts, folded accounts and currencies share this one list, so equal texts have equal
        // numbers and groups can be compared by integer.
        auto it = textIndex.constFind(t);
        if (it == textIndex.constEnd()) {
            it = textIndex.insert(t, int(texts.size()));
            texts << t;
            folded.push_back(-1);
        }
        return *it;
    }
    int key(const QString& cfirma)
    {
        const QString k = keyOfPartner(cfirma);
        auto it = keyIndex.constFind(k);
        if (it == keyIndex.constEnd()) {
            it = keyIndex.insert(k, int(keys.size()));
            keys << cfirma;
        }
        return *it;
    }
    QString opis(const WalkLine& l) const
    {
        // The length limits the read to the description, because the link's bytes follow directly
        // with no terminator between them.
        return l.opisNull ? QString() : QString::fromUtf8(l.text, qsizetype(l.opisLength));
    }
    bool carries(const WalkLine& l, const QByteArray& link) const
    {
        // Compares UTF-8 bytes, so the caller converts a link once and no line has to build a
        // string for the test. The match is exact, including case and blanks.
        return std::string_view(l.text + l.opisLength, l.vvrskaLength) == std::string_view(link.data(), size_t(link.size()));
    }
};

void OpenItems::streamLines(data::ResultSet& rs, bool currencyPart, WalkRows& rows) const
{
    // Positions are resolved once before the loop. currencyPart settles here which pair of amount
    // columns fills d and p, so the walk itself need not know which part it is handling.
    auto column = [&rs](const char* name) { return rs.columnIndex(QLatin1String(name)); };
    const int cFirma = column("firma"), cOpis = column("opis"), cVvrska = column("vvrska"), cData = column("data"),
              cValuta = column("valuta"), cDol = column(currencyPart ? "doleur" : "dolguva"),
              cPob = column(currencyPart ? "pobeur" : "pobaruva");
    RepeatedText konto(column("konto")), svaluta(column("svaluta")), cfirma(column("cfirma"));
    // These carry the last numbers from row to row, and are renewed only when the matching
    // RepeatedText reports a change. The statement's order makes such changes rare for the
    // currency and the account.
    int kontoAt = 0, svalutaAt = 0, key = 0;
    while (rs.next()) {
        WalkLine& l = rows.lines.emplace_back();
        l.firma = rs.value(cFirma).toInt();
        if (konto.read(rs)) {
            kontoAt = rows.text(konto.value());
            // Done before folded is indexed, because text() may append to folded and move its
            // storage. Folding runs once per change of account instead of once per row.
            const int f = rows.text(m_dm.foldedAccount(konto.value()));
            rows.folded[size_t(kontoAt)] = f;
        }
        l.konto = kontoAt;
        if (svaluta.read(rs))
            svalutaAt = rows.text(svaluta.value());
        l.svaluta = svalutaAt;
        if (cfirma.read(rs))
            key = rows.key(cfirma.value());
        l.key = key;
        l.opisNull = rs.isNull(cOpis);
        l.opisLength = quint16(rs.rawLength(cOpis));   // 60 and 20 characters at most
        l.vvrskaLength = quint16(rs.rawLength(cVvrska));
        // Both texts go into one block, description first, so one pointer and two lengths describe
        // them. With both empty nothing is allocated and the pointer stays null.
        if (l.opisLength + l.vvrskaLength > 0) {
            char* t = static_cast<char*>(rows.bytes.allocate(size_t(l.opisLength + l.vvrskaLength), 1));
            if (l.opisLength > 0)
                std::memcpy(t, rs.rawData(cOpis), l.opisLength);
            if (l.vvrskaLength > 0)
                std::memcpy(t + l.opisLength, rs.rawData(cVvrska), l.vvrskaLength);
            l.text = t;
        }
        // A link of blanks counts as no link, so such a line takes part in the payment pool. The
        // length test comes first to spare rows with no link the conversion to text.
        l.linked = l.vvrskaLength > 0 && !rs.text(cVvrska).trimmed().isEmpty();
        l.data = WalkRows::day(rs.date(cData));
        l.valuta = WalkRows::day(rs.date(cValuta));
        l.d = rs.amount(cDol);
        l.p = rs.amount(cPob);
    }
}

OpenItems::OpenItems(Dm1OpenItems& dm, const data::Session& session) : m_dm(dm), m_session(session) {}

std::vector<OpenItems::Line> OpenItems::readLines(const Query& q, bool currencyPart) const
{
    const Columns c(q);
    const int n = q.rowCount();
    // A negative row count is treated as no rows; converted to size_t it would ask for an enormous
    // vector.
    std::vector<Line> lines(size_t(std::max(n, 0)));
    for (int r = 0; r < n; ++r) {
        Line& l = lines[size_t(r)];
        l.firma = q.valueAt(r, c.firma).toInt();
        l.konto = q.valueAt(r, c.konto).toString();
        l.konto12 = m_dm.foldedAccount(l.konto);
        l.svaluta = q.valueAt(r, c.svaluta).toString();
        l.vvrska = q.valueAt(r, c.vvrska).toString();
        l.opis = q.valueAt(r, c.opis).toString();
        l.data = q.valueAt(r, c.data).toDate();
        l.valuta = q.valueAt(r, c.valuta).toDate();
        l.de = q.currencyAt(r, c.doleur);
        l.pe = q.currencyAt(r, c.pobeur);
        l.d = currencyPart ? l.de : q.currencyAt(r, c.dolguva);
        l.p = currencyPart ? l.pe : q.currencyAt(r, c.pobaruva);
    }
    return lines;
}

// The dates of a link's item: from the first of the group's lines that
// carries the link and passes `invoice`; none: the state date, and the link
// key stays the text.
template <class Lines, class Pred>
void linkDates(const Lines& lines, size_t begin, size_t end, const QString& link, Pred invoice, QDate& due, QDate& doc)
{
    // Leaves due and doc untouched when nothing matches, so the caller must set its defaults
    // beforehand. Lines are in date order within an account, so the first match is the earliest.
    for (size_t i = begin; i < end; ++i) {
        if (lines[i].vvrska == link && invoice(lines[i])) {
            due = lines[i].valuta;
            doc = lines[i].data;
            return;
        }
    }
}

const OpenItemsOptions& OpenItems::options()
{
    // Read once and kept for the life of the object; a later change in clients does not reach it.
    // Without a row for this client the defaults of OpenItemsOptions stand.
    if (!m_options) {
        auto rs = m_dm.connection().query(
            data::Sql("select f_otvoreni, hrono, fl19, po_edinici from clients where (knig=?) and (client=?)",
                      {m_session.knig, m_session.client}));
        OpenItemsOptions o;
        if (rs.next()) {
            // Matching by link needs f_otvoreni to be 1 and hrono to be anything other than 1. A
            // null reads as 0, so a null hrono does not switch it off.
            o.byLink = rs.value(0).toInt() == 1 && rs.value(1).toInt() != 1;
            o.spread = rs.value(2).toInt() == 1;
            o.byUnits = rs.value(3).toInt() == 1;
        }
        m_options = o;
    }
    return *m_options;
}

void OpenItems::checkDates(const OpenItemsSettings& s) const
{
    // Called before any table is emptied, so a rejected date leaves the previous result in place.
    if (!s.stateDate.isValid())
        throw OpenItemsError(QStringLiteral("Внесете валиден датум за состојба (Состојба до)"));
    // Asked for only with natural persons, because the walk of all partners compares payables with
    // this date only for them.
    if (s.naturalPersons && !s.invoicesUpTo.isValid())
        throw OpenItemsError(QStringLiteral("Внесете валиден датум во „Фактури до“"));
}

QStringList OpenItems::pairAccounts(const OpenItemsSettings& s)
{
    QStringList accounts;
    for (const AccountPair& p : AccountPairs(m_dm.connection(), m_session).pairs()) {
        // A pair belongs to the denar part when den is 1 and to the currency part when dev is 1;
        // with both set it serves either run.
        if (!((!s.currencyPart && p.den == 1) || (s.currencyPart && p.dev == 1)))
            continue;
        // With neither customers nor suppliers chosen the list stays empty, which accountsLine
        // turns into a statement without rows.
        if (!p.k120.isEmpty() && s.customers)
            accounts << p.k120;
        if (!p.k220.isEmpty() && s.suppliers)
            accounts << p.k220;
    }
    return accounts;
}

void OpenItems::setAccountParams(Query& q, const QStringList& accounts)
{
    for (int i = 0; i < accounts.size(); ++i)
        q.setParam(QStringLiteral("k") + QString::number(i), accounts[i]);
}

std::vector<std::pair<QString, QVariant>> OpenItems::runValues(const OpenItemsSettings& s, const QStringList& accounts,
                                                               bool byUnit) const
{
    // One partner narrows the range to a single number: partner 57 binds f1 and f2 both to 57.
    // Without one, the range runs from 1 to 999999999, so the same statement text serves both
    // cases.
    std::vector<std::pair<QString, QVariant>> v{{QStringLiteral("kcg"), m_session.kcg()},
                                                {QStringLiteral("f1"), s.partner ? *s.partner : 1},
                                                {QStringLiteral("f2"), s.partner ? *s.partner : 999999999},
                                                {QStringLiteral("d2"), s.stateDate}};
    // Bound only when the statement has the matching condition; byUnit must therefore be the same
    // value that built the text.
    if (byUnit)
        v.emplace_back(QStringLiteral("edin"), s.unit);
    for (int i = 0; i < accounts.size(); ++i)
        v.emplace_back(QStringLiteral("k") + QString::number(i), accounts[i]);
    return v;
}

void OpenItems::bindRun(Query& q, const OpenItemsSettings& s, const QStringList& accounts, bool byUnit)
{
    for (const auto& [name, value] : runValues(s, accounts, byUnit))
        q.setParam(name, value);
}

QStringList OpenItems::beginRun(const OpenItemsSettings& s, QStringList& accounts, bool& byUnit)
{
    // The date check has to come first, since the lines after it already change the data module.
    // accounts and byUnit go back to the caller, who needs the same values for binding.
    checkDates(s);
    m_dm.currencyPart = s.currencyPart;
    m_dm.komp = s.foldAccounts;
    m_dm.MFtemp.emptyTable();

    // Units restrict the run only if the client keeps them and the user has entered one; an empty
    // unit means the whole ledger.
    byUnit = options().byUnits && !s.unit.isEmpty();
    accounts = pairAccounts(s);
    // The lines alone, in the order of gkniga_items; their partners are read
    // once each (joinPartners), not joined to every line.
    QStringList sql;
    // In the denar part each row gets the same constant as its currency, so the walk sees one
    // single block whatever currencies the entries carry. The currency part keeps each row's own
    // and forms a block for each.
    sql << (s.currencyPart ? QStringLiteral("select a.konto, a.firma, a.cfirma, a.dolguva, a.pobaruva, a.opis, "
                                            "a.data,a.valuta,a.svaluta, ")
                           : QStringLiteral("select a.konto, a.firma, a.cfirma, a.dolguva, a.pobaruva, a.opis, "
                                            "a.data,a.valuta, 'ден  ' as svaluta, "))
        << QStringLiteral("a.doleur,a.pobeur,a.vvrska from gkniga a")
        << QStringLiteral("where (a.kcg=:kcg) and (a.firma>=:f1) and (a.firma<=:f2) and (a.data<=:d2) and");
    if (byUnit)
        sql << QStringLiteral("(a.edin=:edin) and");
    sql << accountsLine(int(accounts.size()));
    // The walk relies on this order: currency blocks first, then partners, then accounts, which
    // puts a partner's 1.. accounts before the 2.. ones. The date comes last, so payments within
    // an account cover its oldest entries first.
    sql << QStringLiteral("order by svaluta,a.firma, a.konto, a.data");
    return sql;
}

void OpenItems::predkalk(const OpenItemsSettings& s)
{
    QStringList accounts;
    bool byUnit = false;
    // Leaves the lines open in Qkum12 without turning them into items. Closing the query before
    // setting the text, then binding, then opening is the order to keep.
    const QStringList sql = beginRun(s, accounts, byUnit);
    Query& q = m_dm.Qkum12;
    q.close();
    q.setSql(sql);
    bindRun(q, s, accounts, byUnit);
    q.open();
}

void OpenItems::linkBalances(const QStringList& accounts, int firma, const QDate& d2)
{
    Query& q = m_dm.Qkum13;
    q.close();
    // Sums debit less credit per link and currency up to the date, dp1 in denars and dp2 in
    // currency, and drops links that are settled in both. The accounts must not be empty, as the
    // list would become "in ()"; both callers pass at least one. Links of '*' are excluded, so
    // with matching by link such lines reach neither the pool nor a balance.
    q.setSql(QStringList{
        QStringLiteral("select vvrska,svaluta,sum(dolguva-pobaruva) as dp1,sum(doleur-pobeur) as dp2 from gkniga"),
        QStringLiteral("where (kcg=:kcg) and (konto in (") + accountPlaceholders(int(accounts.size()))
            + QStringLiteral(")) and (firma=:kojafirma) and (data<=:d2) and (vvrska>'') and (vvrska<>'*')"),
        QStringLiteral("group by vvrska,svaluta"),
        QStringLiteral("having (sum(dolguva-pobaruva)<>0) or (sum(doleur-pobeur)<>0)"),
        QStringLiteral("order by vvrska,svaluta")});
    q.setParam(QStringLiteral("kcg"), m_session.kcg());
    q.setParam(QStringLiteral("kojafirma"), firma);
    q.setParam(QStringLiteral("d2"), d2);
    setAccountParams(q, accounts);
    q.open();
}

void OpenItems::kup120220(const OpenItemsSettings& s)
{
    QStringList accounts;
    bool byUnit = false;
    const QStringList sql = beginRun(s, accounts, byUnit);
    const bool byLink = options().byLink;
    const bool spread = options().spread;
    // The statement read straight into the walk's lines, without a dataset
    // in between: the walk goes over each group twice and returns to a
    // group's first line for every link.
    m_dm.Qkum12.close();
    // Must outlive the walk, because lines, texts and descriptions all refer into it. The result
    // set below ends with its own block, before joinPartners queries the same connection.
    WalkRows rows;
    {
        data::Sql statement(sql.join(u'\n'));
        for (const auto& [name, value] : runValues(s, accounts, byUnit))
            statement.bind(name.toLatin1(), value);
        data::ResultSet rs = m_dm.connection().query(statement);
        streamLines(rs, s.currencyPart, rows);
    }
    std::vector<int> partnerOf;
    const std::vector<Partner> partners = joinPartners(m_dm.connection(), rows, s.naturalPersons, partnerOf);
    const std::deque<WalkLine>& lines = rows.lines;
    auto text = [&rows](int at) -> const QString& { return rows.texts[at]; };
    auto konto12 = [&rows](const WalkLine& l) { return rows.folded[size_t(l.konto)]; };

    const QDate today = m_dm.today();

    // One side of a group: the open items its lines leave.
    auto walkSide = [&](size_t begin, size_t end, bool payable, int block, std::vector<Item>& items) {
        // The two sides differ in which column is the invoice: a receivable is invoiced in d and
        // paid in p, a payable the other way round. pay and inv hide this, so the rest of the walk
        // serves both.
        const WalkLine& first = lines[begin];
        const QString& firstKonto = text(first.konto);
        QDate lastPayment = today;
        Currency pool;
        auto takesPart = [&](const WalkLine& l) { return !byLink || !l.linked; };
        // The first pass gathers everything paid before any invoice is judged, so a payment also
        // covers invoices that come after it. An invoice of -40 raises the pool by 40. lastPayment
        // ends as the date of the last line with a positive payment, or stays today.
        for (size_t i = begin; i < end; ++i) {
            const WalkLine& l = lines[i];
            if (!takesPart(l))
                continue;
            const Currency pay = payable ? l.d : l.p;
            const Currency inv = payable ? l.p : l.d;
            pool += pay;
            if (pay > Currency())
                lastPayment = WalkRows::date(l.data);
            if (inv < Currency())
                pool -= inv;   // a negative invoice counts as a payment
        }
        for (size_t i = begin; i < end; ++i) {
            const WalkLine& l = lines[i];
            const Currency inv = payable ? l.p : l.d;
            if (!takesPart(l) || inv <= Currency())
                continue;
            const QDate due = WalkRows::date(l.valuta), doc = WalkRows::date(l.data);
            if (pool == Currency()) {
                items.push_back({inv, {}, due, doc, rows.opis(l), QString(), firstKonto});
                continue;
            }
            // Invoices of 100 and 200 with 150 paid: the first takes 100 and disappears, the
            // second takes 50 and stays open at 150, marked as a rest. With 99.60 paid on 100,
            // nothing is listed and the pool is 0. A pool of -30 before an invoice of 100 makes m
            // -30, so the item becomes 130.
            const Currency m = smaller(pool, inv);
            pool -= m;
            if (m + kHalf < inv)   // a remainder of half a unit or less counts as paid
                items.push_back({inv - m, {}, due, doc, rows.opis(l), kRest, firstKonto});
        }
        // What the invoices could not use up is listed as a negative item, which spreadNegatives
        // can later set against others.
        if (pool > Currency())
            items.push_back({-pool, {}, lastPayment, lastPayment, kOverpaid, QString(), firstKonto});

        if (!byLink)
            return;
        // A group is held together by its folded account and may span several real ones. The
        // balances are summed over the real accounts, so each is collected once.
        QStringList accounts;
        for (size_t i = begin; i < end; ++i)
            if (!accounts.contains(text(lines[i].konto)))
                accounts << text(lines[i].konto);
        linkBalances(accounts, first.firma, s.stateDate);
        Query& k = m_dm.Qkum13;
        const int cLink = columnOf(k, "vvrska"), cCur = columnOf(k, "svaluta"),
                  cAmount = columnOf(k, s.currencyPart ? "dp2" : "dp1");
        for (int r = 0; r < k.rowCount(); ++r) {
            const QString link = k.valueAt(r, cLink).toString();
            const QString cur = k.valueAt(r, cCur).toString();
            // Applies in the currency part only. In the denar part the block's currency is a
            // constant that the ledger rows need not carry, so a link used in two currencies gives
            // two items there.
            if (s.currencyPart && cur.trimmed() != text(block).trimmed())
                continue;
            const Currency dp12 = k.currencyAt(r, cAmount);
            // The balance is debit less credit, so it is turned round for payables to make an
            // amount still owed positive on both sides. The dates are defaults until a matching
            // invoice line is found.
            Item item{payable ? -dp12 : dp12, {}, s.stateDate, s.stateDate, link, QString(), firstKonto};
            const QByteArray linkBytes = link.toUtf8();
            for (size_t i = begin; i < end; ++i) {
                const WalkLine& l = lines[i];
                if (rows.carries(l, linkBytes) && (payable ? l.p : l.d) != Currency()) {
                    item.due = WalkRows::date(l.valuta);
                    item.doc = WalkRows::date(l.data);
                    break;
                }
            }
            items.push_back(item);
        }
    };

    // Output built in memory first: a run that fails leaves the tables as
    // they were.
    struct Out120 {
        int firma;
        QString ime, mesto, adresa, zbirno, reon, svaluta;
        std::vector<Item> rec, pay;
    };
    std::vector<Out120> out;

    size_t i = 0;
    const size_t total = lines.size();
    // The start line belongs to the group it is asked about, so the result lies beyond from and
    // the loops below move forward.
    auto groupEnd = [&](size_t from, int firma, int cur, int folded) {
        size_t e = from;
        while (e < total && lines[e].firma == firma && lines[e].svaluta == cur && konto12(lines[e]) == folded)
            ++e;
        return e;
    };
    while (i < total) {
        const int block = lines[i].svaluta;
        while (i < total && lines[i].svaluta == block) {
            const WalkLine& first = lines[i];
            const Partner& b = partners[size_t(partnerOf[i])];
            Out120 o{first.firma, b.ime, b.mesto, b.adresa, b.zbirno, b.reon, text(block), {}, {}};
            if (status)
                status(QString::number(first.firma) + QStringLiteral("  ") + o.ime);
            const QString& firstKonto = text(first.konto);
            // An empty account gives a null character, which is neither side, so its lines are
            // skipped like those of other accounts.
            const QChar side = firstKonto.isEmpty() ? QChar() : firstKonto.at(0);
            if (side != u'1' && side != u'2') {
                // Neither receivable nor payable: passed over.
                i = groupEnd(i, first.firma, block, konto12(first));
                continue;
            }
            if (side == u'1') {
                const size_t e = groupEnd(i, first.firma, block, konto12(first));
                walkSide(i, e, false, block, o.rec);
                i = e;
            }
            // Joins a payable group to the receivable one only when it follows directly. For
            // separate groups 1200, 1210 and 2200, the first output holds 1200 alone and the
            // second holds 1210 with 2200. A partner that starts with a 2.. account comes here
            // with an empty receivable list.
            if (i < total && text(lines[i].konto).startsWith(u'2') && lines[i].svaluta == block
                && lines[i].firma == o.firma) {
                const size_t e = groupEnd(i, o.firma, block, konto12(lines[i]));
                walkSide(i, e, true, block, o.pay);
                i = e;
            }
            exchangeSort(o.rec);
            exchangeSort(o.pay);
            // After the sort, so that overpayments go to the earliest due items; each side is
            // balanced within itself and never against the other.
            if (spread) {
                spreadNegatives(o.rec);
                spreadNegatives(o.pay);
            }
            out.push_back(std::move(o));
        }
    }

    // ---- output
    data::MemTable& t = s.dospevanje != 0 ? m_dm.Misp3 : m_dm.MFtemp;
    m_dm.stateDate = s.stateDate;
    m_dm.Misp3.emptyTable();
    // Keeps attached controls from following each appended row; enableControls at the end must
    // match it.
    t.disableControls();
    auto put = [&t](const char* f, const QVariant& v) { t.fieldByName(QLatin1String(f))->setValue(v); };
    auto putAmount = [&t](const char* f, Currency v) { t.fieldByName(QLatin1String(f))->setAsCurrency(v); };
    auto english = [&](const QString& marker) {
        if (!s.currencyPart)
            return marker;
        if (marker == kPart)
            return QStringLiteral("part");
        if (marker == kRest)
            return QStringLiteral("rest");
        return marker;
    };
    for (const Out120& o : out) {
        if (s.dospevanje != 0) {
            auto ageing = [&](const std::vector<Item>& items, bool payable) {
                for (const Item& it : items) {
                    // Link balances can be 0 in the chosen part, because linkBalances keeps a link
                    // when either of its two sums is not 0.
                    if (it.amount == Currency())
                        continue;
                    if (payable && s.naturalPersons && it.doc > s.invoicesUpTo)
                        continue;
                    t.append();
                    put("opis", payable ? QStringLiteral("2200-обврски") : QStringLiteral("120-побарувања"));
                    put("kupdob", payable ? QStringLiteral("2200") : QStringLiteral("1200"));
                    // Payables keep a positive amount in iznosfak and carry their direction here,
                    // so a net figure needs amount times koef.
                    put("koef", payable ? -1 : 1);
                    put("firma", o.firma);
                    put("imefirma", o.ime);
                    put("mestofirma", o.mesto);
                    put("fir_reon", o.reon);
                    put("faktura", it.text);
                    put("datafak", it.doc);
                    put("valuta", it.due);
                    putAmount("iznosfak", it.amount);
                    put("svaluta", s.currencyPart ? o.svaluta : QStringLiteral("ден"));
                    t.post();
                }
            };
            ageing(o.rec, false);
            ageing(o.pay, true);
            continue;
        }
        auto head = [&] {
            t.append();
            put("firma", o.firma);
            put("fir_ime", o.ime);
            put("fir_mesto", o.mesto);
            put("fir_adresa", o.adresa);
            put("zbirno", o.zbirno);
            put("svaluta", o.svaluta);
        };
        // The two sides are printed next to each other without belonging together: three
        // receivables and one payable give three rows, of which the last two have an empty payable
        // half.
        const size_t rows = std::max(o.rec.size(), o.pay.size());
        if (!s.komp) {
            for (size_t r = 0; r < rows; ++r) {
                head();
                if (r < o.rec.size()) {
                    const Item& it = o.rec[r];
                    put("faktura120", it.text);
                    putAmount("saldo120", it.amount);
                    put("data1", it.due);
                    put("dt1", it.doc);
                    put("del1", it.marker);
                    put("kkonto1", it.konto);
                }
                // Too late a payable is left blank instead of moving the next one up, so the row
                // is posted with its head and whatever the receivable side has.
                if (r < o.pay.size() && !(s.naturalPersons && o.pay[r].doc > s.invoicesUpTo)) {
                    const Item& it = o.pay[r];
                    put("faktura220", it.text);
                    putAmount("saldo220", it.amount);
                    put("data2", it.due);
                    put("dt2", it.doc);
                    put("del2", it.marker);
                    put("kkonto2", it.konto);
                }
                t.post();
            }
            continue;
        }
        // Compensation proposal: K, the smaller of what each side owes.
        Currency t120, t220;
        for (const Item& it : o.rec)
            if (it.amount >= Currency())
                t120 += it.amount;
        for (const Item& it : o.pay)
            if (it.amount >= Currency())
                t220 += it.amount;
        const Currency k = t220 <= t120 ? t220 : t120;
        if (k <= Currency())
            continue;
        // Each side is used up to k on its own. Receivables of 100 and 50 against a payable of 120
        // give k = 120: the first row takes 100 and 120, the second takes the remaining 20 of the
        // 50, marked as a part.
        Currency r1 = k, r2 = k;
        const QString n = QStringLiteral(" ") + QString::number(o.firma);
        for (size_t r = 0; r < rows && (r1 > Currency() || r2 > Currency()); ++r) {
            head();
            putAmount("dolzi220", k);
            // A fixed account number followed by the partner's, such as "1200 57" for partner 57;
            // the account the item really came from goes to kkonto1.
            put("konto120", (s.currencyPart ? QStringLiteral("1210") : QStringLiteral("1200")) + n);
            put("konto220", (s.currencyPart ? QStringLiteral("2210") : QStringLiteral("2200")) + n);
            if (r < o.rec.size() && r1 > Currency()) {
                const Item& it = o.rec[r];
                const Currency m = smaller(r1, it.amount);
                put("faktura120", it.text);
                putAmount("saldo120", m);
                put("data1", it.due);
                put("dt1", it.doc);
                put("kkonto1", it.konto);
                // An item taken whole keeps the marker it already had, so an earlier rest still
                // shows; otherwise the part marker replaces it.
                put("del1", english(m == it.amount ? it.marker : kPart));
                r1 -= m;
            }
            if (r < o.pay.size() && r2 > Currency()) {
                const Item& it = o.pay[r];
                const Currency m = smaller(r2, it.amount);
                put("faktura220", it.text);
                putAmount("saldo220", m);
                put("data2", it.due);
                put("dt2", it.doc);
                put("kkonto2", it.konto);
                put("del2", english(m == it.amount ? it.marker : kPart));
                r2 -= m;
            }
            t.post();
        }
    }
    t.first();
    t.enableControls();
}

void OpenItems::kup120220a(const OpenItemsSettings& s, const PartnerWalkOptions& walk)
{
    checkDates(s);
    if (!s.partner)
        throw OpenItemsError(QStringLiteral("Изберете фирма"));
    m_dm.currencyPart = s.currencyPart;
    const bool byLink = options().byLink;
    const int firma = *s.partner;

    Query& q = m_dm.Qkum14;
    q.close();
    // An optional narrowing of the accounts; All adds no condition beyond the 1.. and 2.. accounts
    // of the main text.
    QString third;
    switch (s.partnerAccounts) {
    case OpenItemsSettings::PartnerAccounts::All: break;
    case OpenItemsSettings::PartnerAccounts::Only12And22:
        third = QStringLiteral("and (substring(konto,1,2) in ('12','22'))");
        break;
    case OpenItemsSettings::PartnerAccounts::Only12: third = QStringLiteral("and (substring(konto,1,2)='12')"); break;
    }
    q.setSql(QStringList{QStringLiteral("select firma,konto, dolguva, pobaruva, opis, data,valuta,doleur,pobeur,"
                                        "vvrska,svaluta from gkniga "),
                         QStringLiteral("where  (kcg=:kcg)  and (firma=:firma) and (data<=:d2) and "
                                        "(substring(konto,1,1) in ('1','2'))"),
                         third, QStringLiteral("order by svaluta,konto, data")});
    q.setParam(QStringLiteral("kcg"), m_session.kcg());
    q.setParam(QStringLiteral("firma"), firma);
    q.setParam(QStringLiteral("d2"), s.stateDate);
    q.open();

    // Takes in the accounts of all pairs, whether for denars or currency, customers or suppliers.
    // It decides where a block begins and does not filter the lines after that point.
    QSet<QString> paired;
    for (const AccountPair& p : AccountPairs(m_dm.connection(), m_session).pairs()) {
        if (!p.k120.isEmpty())
            paired.insert(p.k120);
        if (!p.k220.isEmpty())
            paired.insert(p.k220);
    }

    // Reads denars into d and p whatever the chosen part, since this list shows both amounts and
    // takes the currency ones from de and pe.
    const std::vector<Line> lines = readLines(q, false);

    const QDate today = m_dm.today();
    QHash<QString, QString> accountNames;
    auto accountName = [&](const QString& konto) {
        // The name is queried once per account and then reused, as an account may appear under
        // several currencies.
        auto it = accountNames.find(konto);
        if (it == accountNames.end())
            it = accountNames.insert(
                konto, m_dm.connection()
                           .scalar(data::Sql("select konto_ime from konta where ckonto=?", {m_session.ckonto(konto)}))
                           .toString());
        return *it;
    };

    auto walkSide = [&](size_t begin, size_t end, bool payable, const QString& block, std::vector<Item>& items) {
        const Line& first = lines[begin];
        auto takesPart = [&](const Line& l) { return !byLink || l.vvrska.trimmed().isEmpty(); };
        // Two pools run side by side, S in denars and S2 in currency, and each covers only its own
        // amounts. A negative invoice raises its pool, as in the walk of all partners.
        Currency S, S2;
        for (size_t i = begin; i < end; ++i) {
            const Line& l = lines[i];
            if (!takesPart(l))
                continue;
            S += payable ? l.d : l.p;
            S2 += payable ? l.de : l.pe;
            const Currency inv = payable ? l.p : l.d, inv2 = payable ? l.pe : l.de;
            if (inv < Currency())
                S -= inv;
            if (inv2 < Currency())
                S2 -= inv2;
        }
        for (size_t i = begin; i < end; ++i) {
            const Line& l = lines[i];
            const Currency inv = payable ? l.p : l.d, inv2 = payable ? l.pe : l.de;
            if (!takesPart(l) || !(inv > Currency() || inv2 > Currency()))
                continue;
            // The test takes both pools into account, since a payment may exist in one of them
            // alone. An invoice that passes is listed in full and without a marker.
            const bool nothingPaid = payable ? (S == Currency() && S2 == Currency()) : S + S2 == Currency();
            if (nothingPaid) {
                items.push_back({inv, inv2, l.valuta, l.data, l.opis, QString(), first.konto});
                continue;
            }
            const Currency m = smaller(S, inv);
            S -= m;
            const Currency m2 = smaller(S2, inv2);
            S2 -= m2;
            // The denar remainder decides. If an invoice of 100 is paid in full in denars but only
            // 4 of its 10 in currency are covered, it is listed only for a payable with
            // payableCurrencyRest, with amounts 0 and 6.
            if (m + kHalf < inv || (payable && walk.payableCurrencyRest && m2 + kHalf < inv2))
                items.push_back({inv - m, inv2 - m2, l.valuta, l.data, l.opis, kRest, first.konto});
        }
        const bool overpaid = payable ? S + S2 > Currency() : (S > Currency() || S2 > Currency());
        // Dated today, unlike the walk of all partners, which uses the date of the last payment.
        if (overpaid)
            items.push_back({-S, -S2, today, today, QStringLiteral("Преплата"), QString(), first.konto});
        if (!byLink)
            return;
        // A group here is one exact account, so its first line names the only one to sum.
        linkBalances({first.konto}, firma, s.stateDate);
        Query& k = m_dm.Qkum13;
        const int cLink = columnOf(k, "vvrska"), cCur = columnOf(k, "svaluta"), cDp1 = columnOf(k, "dp1"),
                  cDp2 = columnOf(k, "dp2");
        for (int r = 0; r < k.rowCount(); ++r) {
            const QString link = k.valueAt(r, cLink).toString();
            // Without this filter the links of other currencies on the same account are listed
            // too, and would appear again under each block in which the account occurs.
            if ((s.currencyPart || walk.linksOfBlockOnly) && k.valueAt(r, cCur).toString().trimmed() != block.trimmed())
                continue;
            const Currency dp1 = k.currencyAt(r, cDp1), dp2 = k.currencyAt(r, cDp2);
            Item item{payable ? -dp1 : dp1, payable ? -dp2 : dp2, s.stateDate, s.stateDate, link, QString(),
                      first.konto};
            // The lambda says which line counts as the link's invoice: for a payable one in the
            // group's currency with a credit in either amount, for a receivable one whose two
            // debit amounts do not sum to 0.
            linkDates(
                lines, begin, end, link,
                [&](const Line& l) {
                    return payable ? l.svaluta == first.svaluta && (l.p != Currency() || l.pe != Currency())
                                   : l.d + l.de != Currency();
                },
                item.due, item.doc);
            items.push_back(item);
        }
    };

    struct Out {
        QString block;
        bool payable;
        QString konto;
        std::vector<Item> items;
    };
    std::vector<Out> out;
    size_t i = 0;
    const size_t total = lines.size();
    auto groupEnd = [&](size_t from) {
        size_t e = from;
        while (e < total && lines[e].svaluta == lines[from].svaluta && lines[e].konto == lines[from].konto)
            ++e;
        return e;
    };
    while (i < total) {
        // Lines before the block's first paired account are passed over.
        while (i < total && !paired.contains(lines[i].konto))
            ++i;
        if (i >= total)
            break;
        const QString block = lines[i].svaluta;
        while (i < total && lines[i].svaluta == block) {
            const QString konto = lines[i].konto;
            if (status)
                status(konto);
            // Each account gets an output entry of its own here, and sides are not paired up. A
            // line is handled by one of the two branches, so i always moves on.
            if (!konto.startsWith(u'2')) {   // the statement reads accounts 1.. and 2.. only
                const size_t e = groupEnd(i);
                Out o{block, false, konto, {}};
                walkSide(i, e, false, block, o.items);
                exchangeSort(o.items);
                if (walk.spread)
                    spreadNegatives(o.items);
                out.push_back(std::move(o));
                i = e;
            }
            if (i < total && lines[i].konto.startsWith(u'2') && lines[i].svaluta == block) {
                const size_t e = groupEnd(i);
                Out o{block, true, lines[i].konto, {}};
                walkSide(i, e, true, block, o.items);
                exchangeSort(o.items);
                if (walk.spread)
                    spreadNegatives(o.items);
                out.push_back(std::move(o));
                i = e;
            }
        }
    }

    data::MemTable& t = m_dm.MFtemp;
    m_dm.stateDate = s.stateDate;
    // Emptied only once the walk is complete, so an error during the reading leaves the earlier
    // rows standing.
    t.emptyTable();
    t.disableControls();
    auto put = [&t](const char* f, const QVariant& v) { t.fieldByName(QLatin1String(f))->setValue(v); };
    for (const Out& o : out) {
        // Compared exactly, blanks included, so the caller has to pass the currency as the ledger
        // stores it.
        if (walk.onlyCurrency && o.block != *walk.onlyCurrency)
            continue;
        const QString name = accountName(o.konto);
        for (const Item& it : o.items) {
            t.append();
            put("firma", firma);
            put("svaluta", o.block);
            put("faktura120", it.text);
            // The side shows only in which amount columns are filled. Text, dates, marker and
            // account go to the columns ending in 1 or 120 for payables as well, and data2 holds
            // the state date instead of a due date.
            F(t, o.payable ? "saldo220" : "saldo120")->setAsCurrency(it.amount);
            F(t, o.payable ? "dolzi220" : "dolzi120")->setAsCurrency(it.amount2);
            put("data1", it.due);
            put("dt1", it.doc);
            put("del1", it.marker);
            put("konto120", it.konto);
            put("zbirno", name);
            put("data2", s.stateDate);
            t.post();
        }
    }
    t.first();
    t.enableControls();
}

void OpenItems::predkalk2(const OpenItemsSettings& s)
{
    // Needs no walk: the server sums debit less credit per currency, partner and account, so a
    // positive saldo is owed by the partner and a negative one to them.
    checkDates(s);
    m_dm.MFtemp.emptyTable();
    const bool byUnit = options().byUnits && !s.unit.isEmpty();
    const QStringList accounts = pairAccounts(s);
    QStringList sql;
    sql << QStringLiteral("select a.konto,a.firma, b.fir_ime, b.fir_mesto,b.fir_adresa,b.zbirno, b.reon,b.vid,"
                          "a.svaluta,b.fir_smetka1,b.fir_dep1, b.fir_smetka2, b.fir_dep2, "
                          "sum(a.dolguva-a.pobaruva) as saldo,sum(a.doleur-pobeur) as saldo2 from gkniga a")
        << QStringLiteral("join firmi b on (b.cfirma=a.cfirma)")
        << QStringLiteral("where (a.kcg=:kcg) and (a.firma>=:f1) and (a.firma<=:f2) and (a.data<=:d2) and");
    if (s.only12And22)
        sql << QStringLiteral(" (substring(a.konto,1,2) in ('12','22')) and");
    // The order of the pieces matters: the lines before and this one end in "and", accountsLine
    // closes the chain, and the unit condition therefore brings its own "and" in front.
    sql << naturalPersonsLine(s.naturalPersons);
    sql << accountsLine(int(accounts.size()));
    if (byUnit)
        sql << QStringLiteral("   and (a.edin=:edin)");
    sql << QStringLiteral("group by a.svaluta,a.firma,a.konto");
    // By partner first, a partner's currencies stand together; otherwise the currencies form the
    // outer blocks, as in the walk's statement.
    sql << (s.pofirmi ? QStringLiteral("order by a.firma, svaluta") : QStringLiteral("order by svaluta,a.firma, a.konto"));

    Query& q = m_dm.Qkum15;
    q.close();
    q.setSql(sql);
    bindRun(q, s, accounts, byUnit);
    q.open();
}

} // namespace kovra::ledger
