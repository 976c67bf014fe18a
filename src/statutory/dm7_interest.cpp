// DM7's datasets of the default-interest lists and their rules: a header
// post writes the list, an item post computes the item's interest over its
// kind's rates and writes the list's totals in the same transaction, a
// deleted list takes its items with it.

#include "statutory/dm7_statutory.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "shell/dm1shell.h"

namespace kovra::statutory {

using data::Dataset;
using data::F;
using data::FieldType;
using data::Sql;

namespace {

// Keeps default-interest lists, their items and the rates of each kind in step. Moving to another
// list runs followList, which opens that list's items and the rates of its kind. Posting an item
// computes its interest from the header row and the stored rates, then writes the list's totals,
// so an item needs a current header. Choosing a partner fills the header through a chain of field
// changes, and the item dates push each other forward the same way.
const char* const Amount2 = "#,##0.00";

} // namespace

void Dm7Statutory::setupInterest()
{
    Qkamati1.setObjectName(QStringLiteral("Qkamati1"));
    Qkamati1.setSql(QStringLiteral("select * from kamati1 where (kcg=:kcg) order by broj"));
    Qkamati1.setUpdatingTable(QStringLiteral("kamati1"));
    Qkamati1.setKeyFields(QStringLiteral("idkamati1"));
    Qkamati1.setWriteRule([this] { return writeRule(); });
    for (const char* f : {"zbirosn", "zbirkam"})
        Qkamati1.addDataField(QLatin1String(f), FieldType::Currency)->setDisplayFormat(QLatin1String(Amount2));
    for (const char* f : {"data", "data3"})
        Qkamati1.addDataField(QLatin1String(f), FieldType::Date)->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    // Kind 1 is also what followList and a new rate fall back to when there is no list, so the
    // three defaults have to agree.
    Qkamati1.onNewRecord = [this](Dataset& ds) {
        const data::Session s = session();
        F(ds, "kcg")->setAsString(s.kcg());
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "vid")->setAsInteger(1);
        F(ds, "valuta")->setAsString(DenarCurrency);
    };
    // The partner's key of the session's group, then its name and town.
    Qkamati1.addDataField(QStringLiteral("firma"), FieldType::Integer)->onChange = [this](data::Field& f) {
        // Writing cfirma sets off its own change handler below, which fetches the name and town.
        // With kn_fgr() "7" and firma 15 the key becomes "7#15".
        F(*f.dataset(), "cfirma")->setAsString(session().kn_fgr() + u'#' + QString::number(f.asInteger()));
    };
    Qkamati1.addDataField(QStringLiteral("cfirma"), FieldType::String, 22)->onChange = [this](data::Field& f) {
        Dataset& ds = *f.dataset();
        // Both stay empty when no partner has the key, so an unknown number clears the previous
        // partner's name and town instead of leaving them beside the new key.
        QString ime, mesto;
        {
            data::ResultSet rs = m_conn.query(Sql("select fir_ime, fir_mesto from firmi where cfirma=?", {f.asString()}));
            if (rs.next()) {
                ime = rs.text(0);
                mesto = rs.text(1);
            }
        }
        F(ds, "fir_ime")->setAsString(ime);
        F(ds, "fir_mesto")->setAsString(mesto);
    };
    // A list's items go with it, in the delete's transaction.
    Qkamati1.beforeDelete = [this](Dataset& ds) {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // The statement below goes straight to the table and not through Qkamati2, so the
            // write rule is checked here by hand, inside the transaction and before anything is
            // removed.
            data::guardWrite(c, writeRule());
            c.exec(Sql("delete from kamati2 where kcg=? and broj=?", {data::text(ds, "kcg"), data::number(ds, "broj")}));
        });
    };
    Qkamati1.postUnit = [this](const std::function<void()>& post) {
        data::runTransaction(m_conn, [&](data::Connection&) { post(); });
    };
    // Items and rates depend on the header row, so each move to another list reads both again.
    Qkamati1.afterScroll = [this](Dataset&) { followList(); };
    m_shell.activation.followDataset(&Qkamati1, [](data::Query& q, const data::Session& s) {
        q.setParam(QStringLiteral("kcg"), s.kcg());
    });

    Qkamati2.setObjectName(QStringLiteral("Qkamati2"));
    Qkamati2.setSql(QStringLiteral("select * from kamati2 where (kcg=:kcg) and (broj=:broj) order by idkamati2"));
    Qkamati2.setUpdatingTable(QStringLiteral("kamati2"));
    Qkamati2.setKeyFields(QStringLiteral("idkamati2"));
    Qkamati2.setWriteRule([this] { return writeRule(); });
    for (const char* f : {"osnovica", "kamata"})
        Qkamati2.addDataField(QLatin1String(f), FieldType::Currency)->setDisplayFormat(QLatin1String(Amount2));
    Qkamati2.addCalculatedField(QStringLiteral("denovi"), FieldType::Integer);
    // Counts from the due date to the interest date, the same two dates beforePost hands to the
    // interest calculation. The value is calculated for display and not stored.
    Qkamati2.onCalcFields = [](Dataset& ds) {
        F(ds, "denovi")->setAsInteger(interestDays(F(ds, "data2")->asDate(), F(ds, "data3")->asDate()));
    };
    // The key comes from the list's row and not from the session, so the item belongs to the list
    // it is shown under.
    Qkamati2.onNewRecord = [this](Dataset& ds) {
        F(ds, "kcg")->setAsString(data::text(Qkamati1, "kcg"));
        F(ds, "broj")->setAsInteger(currentList());
        F(ds, "osnovica")->setAsCurrency(core::Currency());
        F(ds, "kamata")->setAsCurrency(core::Currency());
    };
    // A later invoice date moves the due date, a later due date the
    // interest date (a missing one counts as earlier).
    const auto follow = [](const char* later) {
        // An empty new date moves nothing, and neither does one on or before the later date. With
        // data1 set to 10 May and data2 at 5 May, data2 becomes 10 May; that write runs data2's
        // own handler, which moves data3 if it is missing or earlier than 10 May.
        return [later](data::Field& f) {
            Dataset& ds = *f.dataset();
            const QDate other = F(ds, later)->asDate();
            if (f.asDate().isValid() && (!other.isValid() || f.asDate() > other))
                F(ds, later)->setAsDate(f.asDate());
        };
    };
    Qkamati2.addDataField(QStringLiteral("data1"), FieldType::Date)->onChange = follow("data2");
    Qkamati2.addDataField(QStringLiteral("data2"), FieldType::Date)->onChange = follow("data3");
    Qkamati2.addDataField(QStringLiteral("data3"), FieldType::Date);
    for (const char* f : {"data1", "data2", "data3"})
        F(Qkamati2, f)->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    Qkamati2.beforePost = [this](Dataset& ds) {
        // Without a header there is neither a kind nor a set of rates to compute with. The post
        // has to end here, because the next statement dereferences the header.
        std::optional<InterestList> l = currentHeader();
        if (!l)
            ds.abortSilently();
        // Each post overwrites kamata, so a typed amount does not survive. The rates are read
        // through the connection for the header's knig and vid, not taken from the open
        // Qkam_stapki, and the base is rounded to four decimals first.
        F(ds, "kamata")->setAsCurrency(InterestLists::interest(*l, readRates(m_conn, l->knig, l->vid),
                                                               F(ds, "data2")->asDate(), F(ds, "data3")->asDate(),
                                                               F(ds, "osnovica")->asCurrency().roundTo(4)));
    };
    // An item and its list's totals are written in one transaction.
    Qkamati2.postUnit = [this](const std::function<void()>& post) {
        // The list's key is taken before the post, so the totals go to the list that was current
        // when the post began.
        const QString kcg = data::text(Qkamati1, "kcg");
        const int broj = currentList();
        data::runTransaction(m_conn, [&](data::Connection& c) {
            post();
            // A post can be given up without an exception, as beforePost does when there is no
            // header; the totals are then left alone.
            if (!Qkamati2.lastOperationAborted())
                InterestLists::writeTotals(c, kcg, broj);
        });
        // The totals were written directly to the table, so the header has to be read again to
        // show them. A header being edited is left as it is.
        if (!data::editing(Qkamati1))
            Qkamati1.refresh();
    };
    Qkamati2.afterDelete = [this](Dataset&) {
        const QString kcg = data::text(Qkamati1, "kcg");
        const int broj = currentList();
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // writeTotals does not pass through a dataset's write rule, so the rule is checked
            // again before the totals are written.
            data::guardWrite(c, writeRule());
            InterestLists::writeTotals(c, kcg, broj);
        });
        if (!data::editing(Qkamati1))
            Qkamati1.refresh();
    };

    Qkam_stapki.setObjectName(QStringLiteral("Qkam_stapki"));
    Qkam_stapki.setSql(QStringLiteral("select * from kam_stapki where (knig=:knig) and (vid=:vid) order by data"));
    Qkam_stapki.setUpdatingTable(QStringLiteral("kam_stapki"));
    Qkam_stapki.setKeyFields(QStringLiteral("idkam_stapki"));
    // Rates are kept per knig and kind, not per client or year, hence the tenant rule instead of
    // the one used for lists and items.
    Qkam_stapki.setWriteRule([this] { return tenantWriteRule(); });
    Qkam_stapki.addDataField(QStringLiteral("data"), FieldType::Date)->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    Qkam_stapki.addDataField(QStringLiteral("stapka"), FieldType::Currency)->setDisplayFormat(QStringLiteral("0.000%"));
    Qkam_stapki.addCalculatedField(QStringLiteral("stapka2"), FieldType::Currency)->setDisplayFormat(QStringLiteral("0.0000"));
    Qkam_stapki.addCalculatedField(QStringLiteral("dneven2"), FieldType::Float);
    // Only stapka is stored. The penalty rate follows from it and the row's kind, and the daily
    // rate from the penalty rate, so stapka2 has to be worked out first.
    Qkam_stapki.onCalcFields = [](Dataset& ds) {
        const core::Currency s2 = penaltyRate(F(ds, "vid")->asInteger(), F(ds, "stapka")->asCurrency());
        F(ds, "stapka2")->setAsCurrency(s2);
        F(ds, "dneven2")->setAsFloat(dailyRate(s2));
    };
    // A new rate takes the current list's knig and kind, the values Qkam_stapki is filtered by;
    // otherwise it would drop out of view at the next read.
    Qkam_stapki.onNewRecord = [this](Dataset& ds) {
        F(ds, "knig")->setAsInteger(data::hasRows(Qkamati1) ? data::number(Qkamati1, "knig") : session().knig);
        F(ds, "vid")->setAsInteger(data::hasRows(Qkamati1) ? data::number(Qkamati1, "vid") : 1);
        F(ds, "stapka")->setAsCurrency(core::Currency());
    };
    Qkam_stapki.postUnit = [this](const std::function<void()>& post) {
        data::runTransaction(m_conn, [&](data::Connection&) { post(); });
    };
}

int Dm7Statutory::currentList() const { return data::hasRows(Qkamati1) ? data::number(Qkamati1, "broj") : 0; }

// Copies the header from the dataset's current row, so callers can pass it on without touching the
// dataset. An empty result means there is no list.
std::optional<InterestList> Dm7Statutory::currentHeader()
{
    if (!data::hasRows(Qkamati1))
        return std::nullopt;
    InterestList l;
    l.id = data::number(Qkamati1, "idkamati1");
    l.broj = data::number(Qkamati1, "broj");
    l.firma = data::number(Qkamati1, "firma");
    l.cfirma = data::text(Qkamati1, "cfirma");
    l.valuta = data::text(Qkamati1, "valuta");
    l.vid = data::number(Qkamati1, "vid");
    l.knig = data::number(Qkamati1, "knig");
    l.data3 = F(Qkamati1, "data3")->asDate();
    return l;
}

void Dm7Statutory::followList()
{
    const std::optional<InterestList> l = currentHeader();
    // Without a list the items are asked for number 0, the same value currentList gives for none,
    // while the rates of kind 1 still open.
    data::reopen(Qkamati2, {{"kcg", l ? data::text(Qkamati1, "kcg") : session().kcg()}, {"broj", l ? l->broj : 0}});
    data::reopen(Qkam_stapki, {{"knig", l ? l->knig : session().knig}, {"vid", l ? l->vid : 1}});
}

void Dm7Statutory::openInterest()
{
    closeInterest();
    Qkamati1.setParam(QStringLiteral("kcg"), session().kcg());
    Qkamati1.open();
    // Called explicitly so that items and rates are opened even when the client has no list to
    // scroll to.
    followList();
}

void Dm7Statutory::closeInterest()
{
    for (data::Query* q : {&Qkamati2, &Qkamati1, &Qkam_stapki})
        q->close();
}

InterestLists Dm7Statutory::interestLists()
{
    // The rules are passed as functions, so each call builds one from the activation current at
    // that moment. They capture this object, which therefore has to outlive the returned
    // InterestLists.
    return InterestLists(m_conn, [this] { return writeRule(); }, [this] { return tenantWriteRule(); });
}

} // namespace kovra::statutory
