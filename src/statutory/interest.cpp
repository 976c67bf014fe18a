/*
 * Calculates interest on overdue amounts and keeps the results as numbered lists, with a header in
 * kamati1 and its items in kamati2. A period is turned into a sum of days times rate, and that sum
 * is applied to the base amount and rounded according to the list's currency. Items can be derived
 * from ledger card lines or from open receivables, and addItems then stores them with their
 * interest. Changes run in a transaction that checks a write rule first; those that touch items
 * also lock the header before the items and refresh its totals last, unless the list itself is
 * deleted. Reference rates live in kam_stapki, and the surcharge is added only when they are read
 * for a calculation.
 */
#include "statutory/interest.h"

#include "core/errors.h"
#include "core/settings.h"
#include "data/connection.h"
#include "data/fields.h"
#include "ledger/openitems/openitems.h"
#include "shell/channelconnect.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"

#include <algorithm>

namespace kovra::statutory {

using core::Currency;
using data::Sql;

namespace {

using Wide = __int128;

// n / d rounded half to even (d > 0).
qint64 halfEven(Wide n, Wide d)
{
    // Division truncates toward zero, so a negative remainder is shifted to make q the floor and r
    // non-negative. For -7 / 2 this turns q=-3, r=-1 into q=-4, r=1, and the test below then works
    // for both signs.
    Wide q = n / d;
    Wide r = n % d;
    if (r < 0) {
        r += d;
        --q;
    }
    // Comparing 2*r with d avoids fractions. On an exact tie only an odd q moves up: 5/2 stays 2,
    // while 7/2 goes from 3 to 4.
    if (2 * r > d || (2 * r == d && (q & 1) != 0))
        ++q;
    return qint64(q);
}

// Serves as the end date of the last rate, which has no successor to end it.
const QDate FarEnd(2200, 1, 1);

QVariant money(Currency c) { return QVariant::fromValue(c); }

} // namespace

Currency penaltyRate(int vid, Currency stapka)
{
    if (vid == 1)
        return stapka + Currency::fromUnits(10);
    if (vid == 2)
        return stapka + Currency::fromUnits(8);
    return stapka;
}

// Turns a yearly percentage into a fraction per day, so 36.5 gives about 0.001. The year counts
// 365 days even when it is a leap year, as in itemInterest.
double dailyRate(Currency stapka2) { return stapka2.toDouble() / 365.0 / 100.0; }

QDate nextSlice(const QDate& start)
{
    // 29 February does not exist in the following year and would give an invalid date, so
    // 29.02.2024 leads to 28.02.2025. Later slices then keep to the 28th.
    const int day = start.month() == 2 && start.day() == 29 ? 28 : start.day();
    return QDate(start.year() + 1, start.month(), day);
}

// Adds up days times rate from a up to b, with b itself not charged. The rates must be sorted by
// date, because the starting one is found by binary search. With a change on 5 January, the span
// from 1 to 11 January gives 4 days at the old rate and 6 at the new one.
Currency interestSlice(QDate a, const QDate& b, const std::vector<InterestRate>& rates)
{
    if (rates.empty())
        return Currency();
    // The rate in force at a, or the first one when every rate is later.
    const auto after = std::upper_bound(rates.begin(), rates.end(), a,
                                        [](const QDate& d, const InterestRate& r) { return d < r.data; });
    std::size_t i = after == rates.begin() ? 0 : std::size_t(after - rates.begin()) - 1;
    const QDate last = b.addDays(-1);
    Currency sum;
    for (; i < rates.size() && rates[i].data <= last; ++i) {
        const QDate e = i + 1 < rates.size() ? rates[i + 1].data : FarEnd;
        // A change that falls on b or later does not split the span, so the piece ends at b. A
        // change on or before the last charged day ends it there, and a moves up so that the next
        // rate continues without a gap or an overlap.
        const QDate d = e <= last ? e : b;
        sum += Currency::fromUnits(a.daysTo(d)) * rates[i].stapka2;
        a = d;
    }
    return sum;
}

// Walks the period in steps of one year and adds the slices, without charging interest on
// interest. From 15.03.2022 to 20.06.2024 there are two full slices and a last one from
// 15.03.2024. A period of exactly one year is a single slice, and an invalid, empty or reversed
// period gives zero.
Currency interestRateDays(const QDate& from, const QDate& to, const std::vector<InterestRate>& rates)
{
    if (!from.isValid() || !to.isValid() || to <= from)
        return Currency();
    Currency sum;
    QDate start = from;
    for (;;) {
        const QDate next = nextSlice(start);
        if (next >= to)
            return sum + interestSlice(start, to, rates);
        sum += interestSlice(start, next, rates);
        start = next;
    }
}

// Interest is base times rate-days divided by 36500, that is 365 days times 100 percent. A base of
// 10000 over 30 days at 12 has 360 rate-days and gives 98.63, which becomes 99 in denars.
Currency itemInterest(Currency osnovica, Currency rateDays, const QString& valuta)
{
    // Both raw values carry the factor Scale, so their product carries it twice and may not fit 64
    // bits. Dividing by Scale once leaves a raw amount; the denar branch divides once more to
    // round straight to whole units, which avoids rounding twice.
    const Wide n = Wide(osnovica.raw()) * rateDays.raw();
    const Wide d = Wide(36500) * Currency::Scale;
    if (valuta == DenarCurrency)
        return Currency::fromUnits(halfEven(n, d * Currency::Scale));
    return Currency::fromRaw(halfEven(n, d));
}

int interestDays(const QDate& data2, const QDate& data3)
{
    // The distance is absolute, so swapped dates give the same count, and a missing date counts as
    // zero days.
    if (!data2.isValid() || !data3.isValid())
        return 0;
    return int(std::abs(data2.daysTo(data3)));
}

// The result already includes the surcharge, so it must not pass through penaltyRate again. It
// keeps the date order of referenceRates, which interestSlice depends on.
std::vector<InterestRate> readRates(data::Connection& c, int knig, int vid)
{
    std::vector<InterestRate> rates;
    for (const ReferenceRate& r : InterestLists::referenceRates(c, knig, vid))
        rates.push_back({r.data, penaltyRate(vid, r.stapka)});
    return rates;
}

bool overdue(const InterestItem& item)
{
    // The comparisons are strict: an item due on the closing day itself, or one with a zero or
    // negative base, does not count.
    return item.data2.isValid() && item.data3.isValid() && item.data3 > item.data2 && item.osnovica > Currency();
}

// Turns a card into one item for each stretch in which the balance stayed the same, ending the day
// before the next line. A debt of 1000 with valuta 31.03 and a payment of 400 on 10.05 give an
// item of 1000 from 31.03 to 09.05, and 600 carries on with the valuta of the payment line. The
// lines must come in date order.
std::vector<InterestItem> cardItems(const std::vector<CardLine>& lines, const QString& konto, const QDate& data3)
{
    std::vector<InterestItem> out;
    if (lines.empty())
        return out;
    // Accounts starting with 2 grow on the pobaruva side, all others on the dolguva side, so a
    // positive balance means an open debt for both.
    const bool credit = konto.startsWith(u'2');
    Currency balance;
    QDate a = lines.front().data;
    QDate b = lines.front().valuta;
    QString t;
    const int firstYear = lines.front().godina;
    const auto add = [&](const QDate& upTo) {
        InterestItem item{t.left(15), QStringLiteral("салдо"), a, b, upTo, balance};
        if (overdue(item))
            out.push_back(item);
    };
    for (const CardLine& l : lines) {
        // Order 00-0001 of 1 January counts only in the first year of the card. In later years the
        // running balance already holds the earlier lines, and adding a carried-over amount would
        // count it twice.
        if (l.godina > firstYear && l.nalog == u"00-0001" && l.data == QDate(l.data.year(), 1, 1))
            continue;
        // The old balance is closed before the line changes it. Negative balances and stretches
        // that end before the due date reach add() too, where overdue() drops them.
        if (balance != Currency()) {
            add(l.data.addDays(-1));
            a = l.data;
        }
        balance += credit ? l.pobaruva - l.dolguva : l.dolguva - l.pobaruva;
        t = l.opis;
        b = l.valuta;
    }
    if (balance > Currency())
        add(data3);
    return out;
}

// The rules are kept as functions and called at the start of each write, so the rule of that
// moment applies. The first covers the lists, the second the rate table.
InterestLists::InterestLists(data::Connection& conn, std::function<data::WriteRule()> rule,
                             std::function<data::WriteRule()> tenantRule)
    : m_conn(conn), m_rule(std::move(rule)), m_tenantRule(std::move(tenantRule))
{
}

namespace {

// Reads by position, so the order here must match ListColumns exactly.
InterestList readList(data::ResultSet& rs)
{
    InterestList l;
    l.id = rs.value(0).toInt();
    l.broj = rs.value(1).toInt();
    l.firma = rs.value(2).toInt();
    l.cfirma = rs.text(3);
    l.valuta = rs.text(4);
    l.vid = rs.value(5).toInt();
    l.knig = rs.value(6).toInt();
    l.data3 = rs.date(7);
    return l;
}

const char* const ListColumns = "select idkamati1, broj, firma, cfirma, valuta, vid, knig, data3 from kamati1 where kcg=? and broj=?";

} // namespace

std::optional<InterestList> InterestLists::list(const data::Session& s, int broj)
{
    data::ResultSet rs = m_conn.query(Sql(ListColumns, {s.kcg(), broj}));
    if (!rs.next())
        return std::nullopt;
    return readList(rs);
}

// Holds the header row until the transaction ends, so two writers of one list take turns. It has
// to be called inside a transaction, before the items are read or changed.
std::optional<InterestList> InterestLists::lockList(data::Connection& c, const data::Session& s, int broj)
{
    data::ResultSet rs = c.query(Sql(QByteArray(ListColumns) + " for update", {s.kcg(), broj}));
    if (!rs.next())
        return std::nullopt;
    return readList(rs);
}

int InterestLists::newList(const data::Session& s, const QDate& today)
{
    // The number is claimed in the same transaction as the insert, separately for each kcg. A new
    // list starts with vid 1, in denars, and closes today.
    const data::WriteRule rule = m_rule();
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        const int broj = int(data::claimNumber(c, QStringLiteral("kamati1:") + s.kcg(),
                                               Sql("select max(broj) from kamati1 where kcg=?", {s.kcg()})));
        c.exec(Sql("insert into kamati1 (kcg, broj, data, data3, knig, vid, valuta) values (?, ?, ?, ?, ?, 1, ?)",
                   {s.kcg(), broj, today, today, s.knig, DenarCurrency}));
        return broj;
    });
}

void InterestLists::setPartner(const data::Session& s, int broj, int firma)
{
    const data::WriteRule rule = m_rule();
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        // The partner key joins the group and the number, so group A and firma 12 give A#12. If
        // firmi has no such key, the update clears the name and town of the former partner. The
        // inner block releases the result set before the connection is used again.
        const QString cfirma = s.kn_fgr() + u'#' + QString::number(firma);
        QString ime, mesto;
        {
            data::ResultSet rs = c.query(Sql("select fir_ime, fir_mesto from firmi where cfirma=?", {cfirma}));
            if (rs.next()) {
                ime = rs.text(0);
                mesto = rs.text(1);
            }
        }
        c.exec(Sql("update kamati1 set firma=?, cfirma=?, fir_ime=?, fir_mesto=? where kcg=? and broj=?",
                   {firma, cfirma, ime, mesto, s.kcg(), broj}));
    });
}

Currency InterestLists::interest(const InterestList& list, const std::vector<InterestRate>& rates, const QDate& data2,
                                 const QDate& data3, Currency osnovica)
{
    return itemInterest(osnovica, interestRateDays(data2, data3, rates), list.valuta);
}

// Both sums are taken afresh from the items instead of being adjusted, so a repeated call does no
// harm. It has to follow the item changes in the same transaction; coalesce makes an empty list
// total 0, not null.
void InterestLists::writeTotals(data::Connection& c, const QString& kcg, int broj)
{
    c.exec(Sql("update kamati1 h set zbirosn=(select coalesce(sum(osnovica),0) from kamati2 i where i.kcg=h.kcg and i.broj=h.broj),"
               " zbirkam=(select coalesce(sum(kamata),0) from kamati2 i where i.kcg=h.kcg and i.broj=h.broj)"
               " where h.kcg=? and h.broj=?",
               {kcg, broj}));
}

// Recalculates the interest of every item with the current rates, which are loaded once for the
// whole list. With upTo each item also gets that closing date; without it the stored dates stay.
// The bases are not changed, and the totals are left to the caller.
void InterestLists::recompute(data::Connection& c, const InterestList& l, std::optional<QDate> upTo, int* count)
{
    const std::vector<InterestRate> rates = readRates(c, l.knig, l.vid);
    struct Row {
        int id;
        QDate data2, data3;
        Currency osnovica;
    };
    std::vector<Row> rows;
    data::ResultSet rs = c.query(Sql("select i.idkamati2, i.data2, i.data3, i.osnovica from kamati2 i join kamati1 h on"
                                     " h.kcg=i.kcg and h.broj=i.broj where h.idkamati1=? order by i.idkamati2 for update",
                                     {l.id}));
    while (rs.next())
        rows.push_back({rs.value(0).toInt(), rs.date(1), rs.date(2), rs.amount(3)});
    for (Row& r : rows) {
        if (upTo)
            r.data3 = *upTo;
        c.exec(Sql("update kamati2 set data3=?, kamata=? where idkamati2=?",
                   {r.data3, money(interest(l, rates, r.data2, r.data3, r.osnovica)), r.id}));
    }
    if (count)
        *count = int(rows.size());
}

void InterestLists::setCurrency(const data::Session& s, int broj, const QString& valuta)
{
    const data::WriteRule rule = m_rule();
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        std::optional<InterestList> l = lockList(c, s, broj);
        if (!l)
            return;
        c.exec(Sql("update kamati1 set valuta=? where idkamati1=?", {valuta, l->id}));
        // The copy in memory must change as well, because recompute takes the rounding from it:
        // whole units for denars, finer amounts otherwise. The bases are not converted.
        l->valuta = valuta;
        recompute(c, *l, std::nullopt, nullptr);
        writeTotals(c, s.kcg(), broj);
    });
}

int InterestLists::recalculate(const data::Session& s, int broj, std::optional<QDate> upTo)
{
    const data::WriteRule rule = m_rule();
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        const std::optional<InterestList> l = lockList(c, s, broj);
        int n = 0;
        if (!l)
            return n;
        recompute(c, *l, upTo, &n);
        writeTotals(c, s.kcg(), broj);
        return n;
    });
}

// Returns how many items were stored, which is 0 when the list does not exist. With onlyOverdue
// set, items that fail overdue() are skipped and not counted.
int InterestLists::addItems(const data::Session& s, int broj, const std::vector<InterestItem>& items, bool onlyOverdue)
{
    const data::WriteRule rule = m_rule();
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        const std::optional<InterestList> l = lockList(c, s, broj);
        int n = 0;
        if (!l)
            return n;
        const std::vector<InterestRate> rates = readRates(c, l->knig, l->vid);
        // Written in batches of rows: a card fill may add thousands.
        const char* const head = "insert into kamati2 (kcg, broj, faktura, plakjanje, data1, data2, data3, osnovica, kamata) values ";
        Sql batch(head);
        int inBatch = 0;
        // An invalid date is stored as null.
        const auto date = [](const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); };
        for (const InterestItem& item : items) {
            if (onlyOverdue && !overdue(item))
                continue;
            // The base is rounded before the interest is taken, so the stored interest matches the
            // stored base and a later recompute starts from the same number.
            const Currency base = item.osnovica.roundTo(4);
            batch += Sql(inBatch == 0 ? "(?, ?, ?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         {s.kcg(), broj, item.faktura.left(15), item.plakjanje.left(15), date(item.data1), date(item.data2),
                          date(item.data3), money(base), money(interest(*l, rates, item.data2, item.data3, base))});
            ++n;
            // A full batch is sent and a fresh statement begun, so 2500 items go out as 1000, 1000
            // and 500. The check after the loop sends the remainder and avoids an insert with no
            // rows.
            if (++inBatch == 1000) {
                c.exec(batch);
                batch = Sql(head);
                inBatch = 0;
            }
        }
        if (inBatch > 0)
            c.exec(batch);
        writeTotals(c, s.kcg(), broj);
        return n;
    });
}

void InterestLists::deleteItems(const data::Session& s, int broj) { dropItems(s, broj, false); }

void InterestLists::deleteList(const data::Session& s, int broj) { dropItems(s, broj, true); }

// Items go before the header they belong to. When the header stays, its totals are written again
// and become zero; when the list is not found, nothing is deleted.
void InterestLists::dropItems(const data::Session& s, int broj, bool withList)
{
    const data::WriteRule rule = m_rule();
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        if (!lockList(c, s, broj))
            return;
        c.exec(Sql("delete from kamati2 where kcg=? and broj=?", {s.kcg(), broj}));
        if (withList)
            c.exec(Sql("delete from kamati1 where kcg=? and broj=?", {s.kcg(), broj}));
        else
            writeTotals(c, s.kcg(), broj);
    });
}

std::vector<InterestItem> InterestLists::items(const data::Session& s, int broj)
{
    std::vector<InterestItem> out;
    data::ResultSet rs = m_conn.query(Sql("select faktura, data1, plakjanje, data2, data3, osnovica from kamati2"
                                          " where kcg=? and broj=? order by idkamati2",
                                          {s.kcg(), broj}));
    // The struct takes plakjanje before data1 while the query selects them the other way round,
    // hence column 2 ahead of column 1.
    while (rs.next())
        out.push_back({rs.text(0), rs.text(2), rs.date(1), rs.date(3), rs.date(4), rs.amount(5)});
    return out;
}

int InterestLists::itemCount(const data::Session& s, int broj)
{
    return m_conn.scalar(Sql("select count(*) from kamati2 where kcg=? and broj=?", {s.kcg(), broj})).toInt();
}

// The order by year, date and id is what cardItems needs for its running balance. Progress is
// reported after every 5000 lines, and only when a callback is set.
std::vector<CardLine> InterestLists::cardLines(const data::Session& s, const QString& cfirma, const QString& konto,
                                               int fromYear)
{
    std::vector<CardLine> out;
    data::ResultSet rs = m_conn.query(Sql("select nalog, godina, data, valuta, opis, dolguva, pobaruva from gkniga"
                                          " where knig=? and client=? and cfirma=? and konto=? and godina>=?"
                                          " order by godina, data, idgkniga",
                                          {s.knig, s.client, cfirma, konto, fromYear}));
    int n = 0;
    while (rs.next()) {
        out.push_back({rs.text(0), rs.value(1).toInt(), rs.date(2), rs.date(3), rs.text(4), rs.amount(5), rs.amount(6)});
        if (progress && ++n % 5000 == 0)
            progress(QStringLiteral("Картица: %1 ставки").arg(n));
    }
    return out;
}

// Undated rates are left out because the calculation searches by date. The id settles the order of
// equal dates, so from that date on the rate with the higher id applies.
std::vector<ReferenceRate> InterestLists::referenceRates(data::Connection& c, int knig, int vid)
{
    std::vector<ReferenceRate> out;
    data::ResultSet rs = c.query(Sql("select data, stapka from kam_stapki where knig=? and vid=? and data is not null"
                                     " order by data, idkam_stapki",
                                     {knig, vid}));
    while (rs.next())
        out.push_back({rs.date(0), rs.amount(1)});
    return out;
}

std::vector<ReferenceRate> InterestLists::referenceRates(int knig, int vid) { return referenceRates(m_conn, knig, vid); }

// Adds only dates that are not there yet and never changes a stored rate. Accepted dates join the
// present ones, so a date repeated in the input is inserted once: with 01.01 stored, an input of
// 01.01, 01.07 and 01.07 returns 1.
int InterestLists::mergeRates(const data::Session& s, int vid, const std::vector<ReferenceRate>& rates)
{
    const data::WriteRule rule = m_tenantRule();
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        std::vector<QDate> present;
        data::ResultSet rs = c.query(Sql("select data from kam_stapki where knig=? and vid=? for update", {s.knig, vid}));
        while (rs.next())
            present.push_back(rs.date(0));
        int n = 0;
        for (const ReferenceRate& r : rates) {
            if (!r.data.isValid() || std::find(present.begin(), present.end(), r.data) != present.end())
                continue;
            c.exec(Sql("insert into kam_stapki (knig, vid, data, stapka) values (?, ?, ?, ?)",
                       {s.knig, vid, r.data, money(r.stapka.roundTo(4))}));
            present.push_back(r.data);
            ++n;
        }
        return n;
    });
}

bool InterestLists::deleteRates(const data::Session& s, int vid)
{
    // Rates of kind 1 cannot be deleted here, and the refusal comes before any transaction starts.
    // For other kinds the result is true even if there was nothing to delete.
    if (vid == 1)
        return false;
    const data::WriteRule rule = m_tenantRule();
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        c.exec(Sql("delete from kam_stapki where knig=? and vid=?", {s.knig, vid}));
    });
    return true;
}

// Gives no source when the account is not configured. A knig or vid setting that is missing or not
// a number falls back to 1001 and 1.
std::optional<PrescribedRatesSource> prescribedRatesSource()
{
    const QString prefix = QStringLiteral("statutory.rates");
    data::ConnectionParams p = shell::accountFromSettings(prefix, QString(), 3306, QStringLiteral("kovra"));
    if (!shell::accountConfigured(p))
        return std::nullopt;
    const core::Settings& settings = core::Settings::instance();
    PrescribedRatesSource source;
    source.account = std::make_shared<data::ConnectionParams>(p);
    bool ok = false;
    const int knig = settings.value(prefix + QStringLiteral(".knig")).toInt(&ok);
    source.knig = ok ? knig : 1001;
    const int vid = settings.value(prefix + QStringLiteral(".vid")).toInt(&ok);
    source.vid = ok ? vid : 1;
    return source;
}

// Reads over a connection of its own, apart from the one the lists use. The rates come back
// without surcharge, in the form mergeRates stores.
std::vector<ReferenceRate> prescribedRates(const PrescribedRatesSource& source)
{
    data::Connection central(*source.account);
    central.open();
    std::vector<ReferenceRate> rates = InterestLists::referenceRates(central, source.knig, source.vid);
    central.close();
    return rates;
}

// The engine leaves its result in dm.QMFtemp1, which is read after kup120220 and closed again at
// the end. The names shift by one: dt1 becomes data1 of the item, and the row's data1 becomes
// data2, from which interest runs. Rows without that date or without a positive balance are
// dropped, but items not yet due at data3 can remain.
std::vector<InterestItem> openReceivables(ledger::Dm1OpenItems& dm, const data::Session& s, int firma, const QDate& data3)
{
    ledger::OpenItemsSettings settings;
    settings.partner = firma;
    settings.customers = true;
    settings.suppliers = false;
    settings.stateDate = data3;
    settings.komp = false;
    settings.dospevanje = 0;
    ledger::OpenItems engine(dm, s);
    engine.kup120220(settings);
    std::vector<InterestItem> out;
    data::MemQuery& rows = dm.QMFtemp1;
    rows.close();
    rows.open();
    for (rows.first(); !rows.eof(); rows.next()) {
        InterestItem item{data::text(rows, "faktura120"), QString(), data::F(rows, "dt1")->asDate(),
                          data::F(rows, "data1")->asDate(), data3, data::amount(rows, "saldo120")};
        if (item.osnovica > Currency() && item.data2.isValid())
            out.push_back(item);
    }
    rows.close();
    return out;
}

} // namespace kovra::statutory
