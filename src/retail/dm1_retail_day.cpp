// The sales day of a shop and till: its activation, the numbering of its
// bills, and the daily turnover report of shops without a till.

#include "retail/dm1_retail.h"

#include "core/errors.h"
#include "core/formats.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "goods/documents.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace kovra::retail {

namespace {

using data::F;
using data::startEdit;
using data::hasRows;
using data::editing;

// The date box: "dd-MM-yy", or a date with a four-digit year.
QDate dayDate(const QString& text)
{
    // For "5-3-24" the part after the second dash is "24", two characters long. Qt reads a
    // two-digit year as 19xx, giving 1924, and the added hundred years make it 2024. Text that
    // does not parse gives a null date, which callers have to test.
    const QString t = text.trimmed();
    if (t.section(u'-', 2).size() == 2) {
        const QDate d = QDate::fromString(t, QStringLiteral("d-M-yy"));
        return d.isValid() ? d.addYears(100) : QDate();
    }
    return core::parseDate(t);
}

// A whole amount divided by a rate given in hundredths (118 for 1.18),
// halves to the even neighbour.
qint64 wholeBase(qint64 amount, qint64 rateHundredths)
{
    // An amount of 100 at 118 gives 10000 / 118 = 84 with remainder 88; twice 88 exceeds 118, so
    // the result is 85. With 1000 the remainder is 54, twice that is 108, and 847 stays.
    const qint64 num = amount * 100;
    qint64 q = num / rateHundredths;
    const qint64 r = num % rateHundredths;
    // In C++ the remainder takes the sign of the amount, so its size is compared and the
    // correction goes away from zero: -100 at 118 gives -85.
    const qint64 twice = 2 * (r < 0 ? -r : r);
    if (twice > rateHundredths || (twice == rateHundredths && (q % 2) != 0))
        q += num < 0 ? -1 : 1;
    return q;
}

// The numbering series of a shop's "DP" documents, its sales days: the
// series every writer of the shop's document keys of that kind locks.
QString daySeries(const QString& kcg, const QString& shop)
{
    // The till is not part of the name, so the tills of one shop wait for each other. A different
    // text here would lock a different series and let two writers take the same number.
    return QStringLiteral("dok1:") + kcg + u':' + shop + QStringLiteral(":DP");
}

// The series of a sales day's bills.
QString billSeries(const QString& day) { return QStringLiteral("dok3:") + day; }

} // namespace

void Dm1Retail::initDay()
{
    // Prepares the queries and hangs the rules of new rows and changed fields on them. The
    // parameters of QPdata are left to activateDay, which sets them before opening it.
    for (data::Query* q : {&QPdata, &Qmpdok1, &Qdok3Nmax, &Qdnpr, &Qdnprmax})
        q->setConnection(&m_conn);
    QPdata.setObjectName(QStringLiteral("QPdata"));
    Qmpdok1.setObjectName(QStringLiteral("Qmpdok1"));
    Qdok3Nmax.setObjectName(QStringLiteral("Qdok3Nmax"));
    Qdnpr.setObjectName(QStringLiteral("Qdnpr"));
    Qdnprmax.setObjectName(QStringLiteral("Qdnprmax"));

    // The days of the session's shop and till, by date and number.
    QPdata.setSql(QStringList{"select a.*, u.user_ime from dok1 a",
                              "left outer join users u on (u.knig=a.knig) and (u.user_id=a.user_id)",
                              "where (a.kcg=:kcg) and (a.mag=:mag) and (a.kasa2=:kasa2) and (a.dok='DP')"
                              " and (a.dokbroj1>'')",
                              "order by a.data, a.broj"});
    // QPdata also selects the user's name from a joined table, so the table and key its changes go
    // to are named.
    QPdata.setUpdatingTable(QStringLiteral("dok1"));
    QPdata.setKeyFields(QStringLiteral("iddok1"));
    Qmpdok1.setSql(QStringLiteral("select * from dok1 where dokbroj1=:dokbroj1"));
    Qmpdok1.setUpdatingTable(QStringLiteral("dok1"));
    Qmpdok1.setKeyFields(QStringLiteral("iddok1"));
    // A day header appended here takes the client, the workstation's shop
    // and till and the retail page's date and shift; the shift box must hold
    // a number.
    Qmpdok1.onNewRecord = [this](data::Dataset& ds) {
        const data::Session s = m_shell.scope();
        const DayChoice boxes = dayBoxes ? dayBoxes() : DayChoice{};
        bool numeric = false;
        const int shift = boxes.shift.trimmed().toInt(&numeric);
        // The shift is checked before the first field is written, so bad text such as "2a" stops
        // the new header before it is filled.
        if (!numeric)
            throw core::KovraError(QStringLiteral("'%1' is not a valid integer value").arg(boxes.shift));
        const QString shop = F(m_shell.Qcomp, "prod_mp")->asString().trimmed();
        F(ds, "knig")->setAsInteger(m_clients.clientFlag(QStringLiteral("knig")));
        F(ds, "client")->setAsInteger(m_clients.clientFlag(QStringLiteral("client")));
        F(ds, "godina")->setAsInteger(s.godina);
        F(ds, "mag")->setAsString(shop);
        // cmag is built from the knig and client just written to the row, so those two must come
        // first.
        F(ds, "cmag")->setAsString(goods::cmag(F(ds, "knig")->asInteger(), F(ds, "client")->asInteger(), shop));
        F(ds, "dok")->setAsString(QStringLiteral("DP"));
        F(ds, "vreme")->setAsDateTime(m_shell.clock());
        F(ds, "kasa2")->setAsInteger(F(m_shell.Qcomp, "kasa2")->asInteger());
        F(ds, "data")->setAsDate(dayDate(boxes.date));
        F(ds, "smena")->setAsInteger(shift);
        F(ds, "kcg")->setAsString(s.kcg());
        F(ds, "magdok")->setAsString(goods::magdok(shop, QStringLiteral("DP")));
        F(ds, "user_id")->setAsString(s.userId);
        F(ds, "imaopis")->setAsInteger(1);
    };
    // The key is put together from kcg, mag and dok as they stand in the row, so broj has to be
    // set after them. The new-record handler fills those three and leaves broj to its caller.
    Qmpdok1.addDataField(QStringLiteral("broj"), data::FieldType::Integer)->onChange = [this](data::Field& f) {
        data::Dataset& ds = *f.dataset();
        F(ds, "dokbroj1")->setAsString(goods::dokbroj1(F(ds, "kcg")->asString(), F(ds, "mag")->asString(),
                                                       F(ds, "dok")->asString(), f.asInteger()));
        F(ds, "cbroj")->setAsString(core::nulinapred(f.asInteger(), 5) + goods::cg2(m_shell.scope().godina));
    };
    // With no bills the maximum would be null; coalesce turns it into 0. The maximum runs over the
    // shop's rows of the kcg, not over one day or till.
    Qdok3Nmax.setSql(QStringLiteral("select coalesce(max(broj), 0) as broj from dok3 where (kcg=:kcg) and (mag=:mag)"));
    Qdok3Nmax.setReadOnly(true);

    Qdnpr.setSql(QStringList{"select * from dok1", "where (kcg=:kcg) and (mag=:mag) and (dok='dnpr') and (dokbroj1>'')",
                             "order by data, kasa2"});
    Qdnpr.setUpdatingTable(QStringLiteral("dok1"));
    Qdnpr.setKeyFields(QStringLiteral("iddok1"));
    // There is no coalesce here on purpose of the null test in the new-record handler: an
    // aggregate returns one row even for a shop without reports, and a null broj in it marks that
    // case.
    Qdnprmax.setSql(QStringList{"select max(broj) as broj, max(data) as data from dok1",
                                "where (kcg=:kcg) and (mag=:mag) and (dok='dnpr') and (dokbroj1>'')"});
    Qdnprmax.setReadOnly(true);
    for (data::Query* q : {&QPdata, &Qmpdok1, &Qdnpr})
        q->setWriteRule([this] { return writeRule(); });

    // A new report follows the shop's last one: the day after its latest
    // date and the number after its highest; the first one today and 1.
    Qdnpr.onNewRecord = [this](data::Dataset& ds) {
        const data::Session s = m_shell.scope();
        // The shop is the one the open report list was asked for, taken from its parameter, and
        // not the workstation's own shop.
        const QString shop = Qdnpr.paramByName(QStringLiteral("mag")).value().toString();
        Qdnprmax.close();
        Qdnprmax.setParam(QStringLiteral("kcg"), s.kcg());
        Qdnprmax.setParam(QStringLiteral("mag"), shop);
        Qdnprmax.open();
        const bool earlier = !F(Qdnprmax, "broj")->isNull();
        const QDate today = m_shell.clock().date();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "godina")->setAsInteger(s.godina);
        F(ds, "kcg")->setAsString(s.kcg());
        F(ds, "user_id")->setAsString(s.userId);
        F(ds, "mag")->setAsString(shop);
        F(ds, "cmag")->setAsString(goods::cmag(s.knig, s.client, shop));
        F(ds, "dok")->setAsString(QStringLiteral("dnpr"));
        F(ds, "magdok")->setAsString(goods::magdok(shop, QStringLiteral("dnpr")));
        F(ds, "vreme")->setAsDateTime(m_shell.clock());
        // Date and number are separate maxima. With a latest date of 31 January and a highest
        // number of 31, the new report gets 1 February and 32.
        F(ds, "data")->setAsDate(earlier ? F(Qdnprmax, "data")->asDate().addDays(1) : today);
        // Writing smena and then broj runs Qdnpr_bks, which builds the key from mag and dok too.
        // These must therefore be filled already, and broj comes last so that the final key holds
        // the full set.
        F(ds, "smena")->setAsInteger(1);
        F(ds, "broj")->setAsLargeInt(earlier ? F(Qdnprmax, "broj")->asLargeInt() + 1 : 1);
        Qdnprmax.close();
    };
    // These three fields are the changeable parts of the report's key, so a change in one of them
    // rebuilds it.
    for (const char* key : {"broj", "kasa2", "smena"})
        Qdnpr.addDataField(QLatin1String(key), data::FieldType::Integer)->onChange = [this](data::Field&) {
            Qdnpr_bks();
        };
    // The VAT split of a turnover on whole denars, then the total.
    struct Split {
        const char* turnover;
        const char* base;
        const char* vat;
        qint64 rate;   // hundredths
    };
    static constexpr Split kSplits[] = {
        {"vkup1", "osn1", "ddv1", 118}, {"vkup2", "osn2", "ddv2", 105}, {"vkup5", "osn5", "ddv5", 110}};
    // Each part is rounded to whole units before adding, so the total equals the sum of the whole
    // amounts. osn0 has no split and enters the sum directly.
    auto total = [this] {
        qint64 sum = 0;
        for (const char* f : {"vkup1", "vkup2", "osn0", "vkup5"})
            sum += F(Qdnpr, f)->asCurrency().roundToUnits();
        F(Qdnpr, "pobaruva_m1")->setAsCurrency(core::Currency::fromUnits(sum));
    };
    for (const Split& sp : kSplits)
        Qdnpr.addDataField(QLatin1String(sp.turnover), data::FieldType::Currency)->onChange =
            [this, sp, total](data::Field& f) {
                const qint64 gross = f.asCurrency().roundToUnits();
                // A turnover of 1180 at 118 gives base 1000 and VAT 180; 1000 gives 847 and 153.
                // The VAT is the difference and is not rounded by itself, so base and VAT add up
                // to the turnover.
                const qint64 base = wholeBase(gross, sp.rate);
                F(Qdnpr, sp.base)->setAsCurrency(core::Currency::fromUnits(base));
                F(Qdnpr, sp.vat)->setAsCurrency(core::Currency::fromUnits(gross - base));
                total();
            };
    Qdnpr.addDataField(QStringLiteral("osn0"), data::FieldType::Currency)->onChange = [total](data::Field&) {
        total();
    };
    // The copies are made at the post, so they follow the last values of the row however often
    // those changed during editing. vogotovo becomes 1 for shift 5 and 0 for other shifts.
    Qdnpr.beforePost = [](data::Dataset& ds) {
        F(ds, "cbroj")->setAsString(F(ds, "broj")->asString());
        for (auto [copy, from] : {std::pair{"vkup01", "vkup1"}, std::pair{"vkup02", "vkup2"},
                                  std::pair{"vkup05", "vkup5"}, std::pair{"ddv01", "ddv1"},
                                  std::pair{"ddv02", "ddv2"}, std::pair{"ddv05", "ddv5"}})
            F(ds, copy)->setAsCurrency(F(ds, from)->asCurrency());
        F(ds, "vogotovo")->setAsInteger(F(ds, "smena")->asInteger() == 5 ? 1 : 0);
    };
    for (auto* event : {&Qdnpr.beforeInsert, &Qdnpr.beforeEdit, &Qdnpr.beforeDelete})
        *event = [this](data::Dataset& ds) {
            if (!mayWrite())
                ds.abortSilently();
        };
}

void Dm1Retail::Qdnpr_bks()
{
    // The fields' change handlers can call this when the row is not being edited; the key is then
    // left alone.
    if (!editing(Qdnpr))
        return;
    // For report 12 of shift 1 the key ends in "#dnpr#12-1", and with till 2 in "#dnpr#12-1#2". A
    // null till and till 0 give the same key.
    QString key = m_shell.scope().kcg() + u'#' + F(Qdnpr, "mag")->asString() + u'#' + F(Qdnpr, "dok")->asString() +
                  u'#' + F(Qdnpr, "broj")->asString() + u'-' + F(Qdnpr, "smena")->asString();
    // Till 0 is no till: tills are numbered from 1.
    const data::Field* till = F(Qdnpr, "kasa2");
    if (!till->isNull() && till->asInteger() != 0)
        key += u'#' + till->asString();
    F(Qdnpr, "dokbroj1")->setAsString(key);
}

void Dm1Retail::mark(const char* text)
{
    // Does nothing while no status handler is set, so the steps below can report without testing
    // for one.
    if (status)
        status(QString::fromLatin1(text));
}

int Dm1Retail::shopPriceGroup()
{
    const QString shop = F(m_shell.Qcomp, "prod_mp")->asString();
    const QVariant group = m_conn.scalar(data::Sql("select cgrupa from mag where (knig=?) and (client=?) and (mag=?)",
                                                   {m_shell.scope().knig, m_shell.scope().client, shop}));
    // A missing shop row counts as group 0, and so does a number outside 1 to 5: 3 stays 3, while
    // 6 becomes 0.
    const int g = group.isValid() ? group.toInt() : 0;
    return g >= 1 && g <= 5 ? g : 0;
}

bool Dm1Retail::sellingUnderOtherDate()
{
    if (!hasRows(QPdata))
        return false;
    const QDate day = F(QPdata, "data")->asDate();
    // One day of difference is allowed in both directions, so a day of the 10th can still be sold
    // on during the 11th; on the 12th the difference is 2 and the answer is true. A day without a
    // valid date gives false.
    return day.isValid() && std::abs(day.daysTo(m_shell.clock().date())) > 1;
}

qint64 Dm1Retail::nextListNumber(const QString& shop)
{
    // Locating the warehouse and the kind makes them the session's
    // outgoing ones and reopens the document list on them; a shop without
    // the kind leaves the list on its former kind.
    data::Query& mags = m_goods.Qmag_iz;
    data::Query& kinds = m_goods.Qdok_iz;
    data::Query& list = m_goods.QList_iz;
    // Besides returning a number this moves the current rows of the shared goods datasets, which
    // stay where they are put afterwards.
    if (!mags.isActive())
        mags.open();
    if (mags.locate(QStringLiteral("mag"), shop)) {
        if (!kinds.isActive())
            kinds.open();
        kinds.locate(QStringLiteral("dok"), QStringLiteral("DP"));
    }
    if (list.isActive())
        list.refresh();
    else
        list.open();
    if (list.isEmpty())
        return 1;
    // The number comes from the last row in the list's own order. It is read without a lock, so
    // activateDay uses it as a lower bound and checks the keys again inside its transaction.
    list.last();
    return F(list, "broj")->asLargeInt() + 1;
}

Dm1Retail::DayOpening Dm1Retail::activateDay(const DayChoice& choice)
{
    // Opens the day of the given date and shift for this shop and till, or creates it when there
    // is none. Both ways then meet at the end, where the header and the bills are opened. The flag
    // is cleared first, so it is also reset when the input is turned down.
    bez_kontrola = false;
    const data::Session s = m_shell.scope();
    const QString shop = F(m_shell.Qcomp, "prod_mp")->asString().trimmed();
    const int till = F(m_shell.Qcomp, "kasa2")->asInteger();
    bool numeric = false;
    int shift = choice.shift.trimmed().toInt(&numeric);
    // Text that is no number becomes shift 0, which the range test below turns into BadInput,
    // instead of the exception the new-record handler of Qmpdok1 throws.
    if (!numeric)
        shift = 0;
    const QDate date = dayDate(choice.date);
    DayOpening r;
    // This answer is given before a query is touched. An unreadable date passes by here and is
    // caught by the next test.
    if (date.isValid() && date.year() != s.godina && !choice.previousYear) {
        r.outcome = DayOutcome::OtherYear;
        r.message = kOtherYear;
        return r;
    }
    mark("A 1");
    // Validity is tested explicitly because a null date would not be found later than today. The
    // shift must be 1 to 3, the shop code must start with P and the till must be at least 1.
    if (!date.isValid() || date.year() != s.godina || shift < 1 || shift > 3 || !shop.startsWith(u'P') ||
        date > m_shell.clock().date() || till < 1) {
        r.outcome = DayOutcome::BadInput;
        r.message = kBadInput;
        return r;
    }

    mark("A 2");
    // The list is closed and opened again so that the search below runs on the days of this
    // workstation's shop and till.
    QPdata.close();
    QPdata.setParam(QStringLiteral("kcg"), s.kcg());
    QPdata.setParam(QStringLiteral("mag"), shop);
    QPdata.setParam(QStringLiteral("kasa2"), till);
    QPdata.open();
    mark("A 3");
    // A day with the same date and shift is taken up again, so activating twice does not make a
    // second one. This way needs no mayWrite test here, as no header is written.
    const bool found = QPdata.locate(QStringLiteral("data;smena"), QVariantList{date, shift});
    if (found) {
        r.dokbroj1 = F(QPdata, "dokbroj1")->asString();
    } else {
        mark("A 4");
        const qint64 a = nextListNumber(shop);
        mark("A 6");
        Qdok3Nmax.close();
        Qdok3Nmax.setParam(QStringLiteral("kcg"), s.kcg());
        Qdok3Nmax.setParam(QStringLiteral("mag"), shop);
        Qdok3Nmax.open();
        mark("A 7");
        const qint64 j = F(Qdok3Nmax, "broj")->asLargeInt();
        Qdok3Nmax.close();
        mark("A 8");
        // With a = 8 from the list and j = 5 from the bills, b is 9. Both were read before the
        // lock, so b serves only as the floor for the numbers tried below.
        const qint64 b = std::max(j, a) + 1;
        mark("A 9");
        mark("A 10");
        mark("A 11");
        // Tested only when a day has to be created. The outcome is Refused and no message is set
        // here.
        if (!mayWrite()) {
            r.outcome = DayOutcome::Refused;
            return r;
        }
        // The time is taken once outside the transaction, so a repeated run writes the same one.
        const QDateTime now = m_shell.clock();
        r.dokbroj1 = data::runTransaction(
            m_conn,
            [&](data::Connection& c) -> QString {
                goods::Documents docs(c, writeRule());
                data::guardWrite(c, docs.rule());
                const data::Session& w = docs.rule().session();
                // The shop's sales days take their numbers on the series of
                // its "DP" documents: a second till activating meanwhile waits
                // here and then reads what this one wrote.
                data::lockRow(c, daySeries(s.kcg(), shop));
                // The bills' maximum is read again after the lock, since another till may have
                // added to it after the first reading.
                const qint64 bills =
                    c.scalar("select coalesce(max(broj), 0) from dok3 where (kcg=?) and (mag=?)", {s.kcg(), shop})
                        .toLongLong();
                // The till's displayed number runs on from its last day's.
                const QString last = c.scalar("select cbroj from dok1 where (kcg=?) and (mag=?) and (kasa2=?)"
                                              " and (dok='DP') and (dokbroj1>'') order by data desc, broj desc limit 1",
                                              {s.kcg(), shop, till})
                                         .toString();
                // From a text such as "00012-24" the part before the dash gives 12, so the new day
                // shows 13. No earlier day, or text that is no number, gives 0 and the till starts
                // at 1. The last day is the one with the latest date, not the highest number.
                const qint64 o = last.section(u'-', 0, 0).trimmed().toLongLong();
                const QString cbroj = core::nulinapred(o + 1, 5) + goods::cg2(s.godina);
                // The candidates' keys another row holds (one written past
                // the shop's lists, say) are skipped.
                const qint64 first = std::max(bills + 1, b);
                QVariantList keys;
                for (int k = 0; k < kDayCandidates; ++k)
                    keys << goods::dokbroj1(s.kcg(), shop, QStringLiteral("DP"), first + k);
                // The taken keys are fetched in one query for the whole range, and its result set
                // is closed before the insert.
                QSet<QString> taken;
                {
                    data::ResultSet rs =
                        c.query(data::Sql("select dokbroj1 from dok1 where dokbroj1 in (:keys)").bindList("keys", keys));
                    while (rs.next())
                        taken.insert(rs.text(0));
                }
                // The first free candidate is used. broj and the key both come from first + k and
                // have to stay in step, because the key contains the number.
                for (int k = 0; k < kDayCandidates; ++k) {
                    const QString key = keys[k].toString();
                    if (taken.contains(key))
                        continue;
                    docs.insertHeader({{"knig", s.knig},
                                       {"client", s.client},
                                       {"godina", s.godina},
                                       {"kcg", s.kcg()},
                                       {"mag", shop},
                                       {"cmag", goods::cmag(s.knig, s.client, shop)},
                                       {"dok", QStringLiteral("DP")},
                                       {"magdok", goods::magdok(shop, QStringLiteral("DP"))},
                                       {"broj", first + k},
                                       {"dokbroj1", key},
                                       {"cbroj", cbroj},
                                       {"data", date},
                                       {"smena", shift},
                                       {"kasa2", till},
                                       {"vreme", now},
                                       {"user_id", w.userId},
                                       {"imaopis", 1}});
                    return key;
                }
                // Each candidate was taken: nothing has been inserted, and the empty key becomes
                // NoFreeNumber outside.
                return QString();
            },
            // A key written by a workstation that does not number on the
            // series: the unit runs again and skips it.
            {.raceKeys = {QStringLiteral("dok1_key_once")}});
        if (r.dokbroj1.isEmpty()) {
            r.outcome = DayOutcome::NoFreeNumber;
            r.message = kNoFreeNumber;
            return r;
        }
        r.created = true;
        mark("A 12");
        // The header was written past QPdata, so the list is read again and placed on the new row.
        // nextBill takes its day from that current row.
        QPdata.refresh();
        mark("A 13");
        QPdata.locate(QStringLiteral("dokbroj1"), r.dokbroj1);
        mark("A 14");
    }
    // From here a found day and a created one are treated alike, by their key.
    Qmpdok1.close();
    Qmpdok1.setParam(QStringLiteral("dokbroj1"), r.dokbroj1);
    Qmpdok1.open();
    openDayBills();
    return r;
}

void Dm1Retail::openDayBills()
{
    mark("A 15");
    // An open dataset is refreshed and a closed one opened, so this works for the first activation
    // and for a later one. The bills come before their lines.
    if (!Qdok3.isActive())
        Qdok3.open();
    else
        Qdok3.refresh();
    // The day's bills on hold, shown in front of the point of sale.
    if (!Qonwait.isActive())
        Qonwait.open();
    else
        Qonwait.refresh();
    mark("A 16");
    if (!Qpblok.isActive())
        Qpblok.open();
    else
        Qpblok.refresh();
    mark("A 17");
    // The colour and size lines are read only for clients with this flag set to 1, and are closed
    // and opened anew instead of refreshed.
    if (m_clients.clientFlag(QStringLiteral("colorsize")) == 1) {
        Qpblok_cs.close();
        Qpblok_cs.open();
    }
}

int Dm1Retail::nextBill()
{
    // Returns the number of the bill now current, or 0 when there is no day, no right to write or
    // no bill. An unused last bill is taken up again before a new number is spent.
    if (!hasRows(QPdata) || !mayWrite())
        return 0;
    const QString day = F(QPdata, "dokbroj1")->asString();
    if (!Qdok3.isActive())
        Qdok3.open();
    // A bill still being edited is saved before the numbering starts, so that its amounts count
    // when the last bill is judged used or not.
    if (editing(Qdok3))
        Qdok3.post();
    data::runTransaction(
        m_conn,
        [&](data::Connection& c) {
            data::guardWrite(c, writeRule());
            // The unit can run again after a key clash; a row appended by the previous run may
            // then still be open and has to be dropped before the next attempt.
            if (editing(Qdok3))
                Qdok3.cancel();
            // The day's bills are numbered one workstation at a time; the
            // last bill is then read as committed, and locked since an
            // unused one is taken up again.
            data::lockRow(c, billSeries(day));
            struct LastBill {
                QVariant id;
                int pblok = 0;
                bool used = false;
            } last;
            {
                data::ResultSet rs = c.query(
                    "select a.iddok3, a.pblok, a.vkupno2, a.platil,"
                    " (select count(*) from dok2 b where b.dokbroj2=a.dokbroj2 and b.dokbroj2<>'')"
                    " from dok3 a where (a.dokbroj1=?) and (a.vid='1') order by a.pblok desc limit 1 for update",
                    {day});
                if (rs.next()) {
                    last.id = rs.value(0);
                    last.pblok = rs.value(1).toInt();
                    // One line does not make a bill used, because an empty bill is given a blank
                    // line further down. Amounts of 0 with one line mean unused; a second line, a
                    // total or a payment means used.
                    last.used = rs.amount(2) != core::Currency() || rs.value(4).toLongLong() > 1 ||
                                rs.amount(3) != core::Currency();
                }
            }
            // Brings the list up to what was read under the lock, so that the bill can be located
            // by its id.
            Qdok3.refresh();
            int number = 1;
            // A pblok of 0 stands for a day without bills and leaves the number at 1. If bill 7 is
            // the last and is used, the next is 8.
            if (last.pblok != 0) {
                if (!last.used) {
                    Qdok3.locate(QStringLiteral("iddok3"), last.id);
                    if (!startEdit(Qdok3))
                        return;
                    // The taken-up bill loses the card amount and partner that may be left on it,
                    // as neither is part of the test for use.
                    F(Qdok3, "platviza")->setAsCurrency(core::Currency());
                    F(Qdok3, "firma")->setAsInteger(0);
                    Qdok3.post();
                    return;
                }
                number = last.pblok + 1;
            }
            Qdok3.append();
            F(Qdok3, "pblok")->setAsInteger(number);
            Qdok3.post();
        },
        {.raceKeys = {QStringLiteral("dok3_bill_once")}});
    // A bill without lines gets its blank line, so that typing can start.
    if (!Qpblok.isActive())
        Qpblok.open();
    if (Qpblok.isEmpty()) {
        Qpblok.append();
        // The post is made only if the append has really left a row in editing.
        if (editing(Qpblok))
            Qpblok.post();
    }
    m_goods.sredi_nesred();
    return hasRows(Qdok3) ? F(Qdok3, "pblok")->asInteger() : 0;
}

} // namespace kovra::retail
