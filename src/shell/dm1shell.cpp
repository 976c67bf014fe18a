/*
 * Sets up the workstation's session record Qcomp with the small lists around it and keeps its
 * composed keys in step. The constructor gives the datasets their SQL, fields and hooks; opening
 * Qcomp then attaches change handlers to its fields. A changed tenant, client, year or group runs
 * its handler, which rewrites the "#"-joined keys built from that field and may set further fields
 * whose handlers run in turn. The reference lists are loaded on the first permitted connect, after
 * attach() has hooked the connection. Exchange rates come from a replaceable source, chosen by the
 * current client's k_lista, so setClientLists() has to run before that choice can follow a client.
 */
#include "shell/dm1shell.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/transaction.h"
#include "shell/f_conn2.h"
#include "shell/glaven0.h"
#include "shell/session.h"

namespace kovra::shell {

using data::Dataset;
using data::DbError;
using data::Field;
using data::FieldType;

namespace {

// The lists as the money and transport parts define them, read straight
// from their tables.
class TableExchangeRates : public ExchangeRateSource {
public:
    TableExchangeRates()
    {
        Qknbm2.setObjectName(QStringLiteral("Qknbm2"));
        Qknbm2.setSql(QStringList{QStringLiteral("select sreden from knbm1"),
                                  QStringLiteral("where (oznaka=:oznaka) and (datum=:d1)")});
        Qknbm2.setReadOnly(true);
        Qkursna1.setObjectName(QStringLiteral("Qkursna1"));
        // An aggregate without "group by" returns one row even when no rate matches, and its data
        // column is then null. Callers therefore have to test for null as well as for an empty
        // result.
        Qkursna1.setSql(QStringList{QStringLiteral("select knig,dev,max(data) as data from kursnalista A"),
                                    QStringLiteral("where (knig=:knig) and (dev=:dev) and (data<=:data)")});
        Qkursna1.setReadOnly(true);
        Qkursna2.setObjectName(QStringLiteral("Qkursna2"));
        Qkursna2.setSql(QStringList{QStringLiteral("select kurs from kursnalista A"),
                                    QStringLiteral("where (knig=:knig) and (dev=:dev) and (data=:data)")});
        Qkursna2.setReadOnly(true);
    }

    // Matches the exact date only; an earlier rate is not used. A missing row gives the default
    // Currency, which vratikurs takes as "no rate" before it turns to the tenant's own list.
    core::Currency nationalRate(const QString& oznaka, const QDate& date) override
    {
        Qknbm2.close();
        Qknbm2.setParam(QStringLiteral("oznaka"), oznaka);
        Qknbm2.setParam(QStringLiteral("d1"), date);
        Qknbm2.open();
        return Qknbm2.isEmpty() ? core::Currency() : Qknbm2.fieldByName(QStringLiteral("sreden"))->asCurrency();
    }

    // Finds the latest rate on or before the date in two steps: first the day, then the rate of
    // that day. With rates on 1 and 10 March, a request for 5 March gets the one of 1 March; a
    // request for 28 February gets the default Currency.
    core::Currency ownRate(int knig, const QString& dev, const QDate& date) override
    {
        Qkursna1.close();
        Qkursna1.setParam(QStringLiteral("knig"), knig);
        Qkursna1.setParam(QStringLiteral("dev"), dev);
        Qkursna1.setParam(QStringLiteral("data"), date);
        Qkursna1.open();
        if (Qkursna1.isEmpty() || Qkursna1.fieldByName(QStringLiteral("data"))->isNull())
            return {};
        // The rate needs its own query: selected beside max(data), kurs would not be tied to the
        // row that holds the latest date.
        Qkursna2.close();
        Qkursna2.setParam(QStringLiteral("knig"), knig);
        Qkursna2.setParam(QStringLiteral("dev"), dev);
        Qkursna2.setParam(QStringLiteral("data"), Qkursna1.fieldByName(QStringLiteral("data"))->asDate());
        Qkursna2.open();
        return Qkursna2.isEmpty() ? core::Currency() : Qkursna2.fieldByName(QStringLiteral("kurs"))->asCurrency();
    }

private:
    data::Query Qknbm2;
    data::Query Qkursna1;
    data::Query Qkursna2;
};

// For lists that are only shown or looked up: no updating table and no key fields are set, so a
// list that must be written, such as Qkngrupakon, is set up by hand instead.
void readOnlyList(data::Query& q, const char* name, const QStringList& sql)
{
    q.setObjectName(QLatin1String(name));
    q.setSql(sql);
    q.setReadOnly(true);
}

} // namespace

// The log and the notes receive callbacks rather than values, so they ask for the scope and the
// clock when they need them and follow a later change of session. Rates come from the tables until
// setExchangeRates puts another source in place.
Dm1Shell::Dm1Shell()
    : log(data::Connection::main(), [this] { return scope(); }, [this] { return clock(); }),
      notes(data::Connection::main(), [this] { return scope(); }),
      m_rates(std::make_unique<TableExchangeRates>())
{
    Qcomp.setObjectName(QStringLiteral("Qcomp"));
    Qcomp.setSql(QStringList{QStringLiteral("select * from comp"),
                             QStringLiteral("where (comp_id=:comp_id) and (knig=:knig)")});
    Qcomp.setUpdatingTable(QStringLiteral("comp"));
    Qcomp.setKeyFields(QStringLiteral("idcomp"));
    Qcomp.setCachedUpdates(true);
    // Session-record changes reach the server on the 126th post; session
    // start and end apply them explicitly.
    Qcomp.setApplyEvery(126);
    // The workstation's own bookkeeping: which tenant, client, year and
    // operator it works with.
    Qcomp.setWriteRule([this] { return bookkeepingRule(); });
    // These four are not columns of comp. QcompCalcFields derives them from the row, so they are
    // never part of what is saved.
    Qcomp.addCalculatedField(QStringLiteral("cg2"), FieldType::String, 4);
    Qcomp.addCalculatedField(QStringLiteral("tekgod"), FieldType::Integer);
    Qcomp.addCalculatedField(QStringLiteral("kcg_pret"), FieldType::String, 18);
    Qcomp.addCalculatedField(QStringLiteral("lani"), FieldType::Integer);
    // A lookup names its key in Qcomp, the list, the key in that list and the column to show: here
    // the row's lng finds the Qlang row with the same lng and shows its lang.
    Qcomp.addLookupField(QStringLiteral("lang"), FieldType::String, 3, QStringLiteral("lng"), &Qlang,
                         QStringLiteral("lng"), QStringLiteral("lang"));
    Qcomp.addLookupField(QStringLiteral("opis_vidknig"), FieldType::String, 45, QStringLiteral("vid_knig"), &Qkvif_vid,
                         QStringLiteral("vid_knig"), QStringLiteral("opis"));
    Qcomp.addLookupField(QStringLiteral("descr_vidknig"), FieldType::String, 45, QStringLiteral("vid_knig"),
                         &Qkvif_vid, QStringLiteral("vid_knig"), QStringLiteral("descr"));
    Qcomp.onCalcFields = [this](Dataset& ds) { QcompCalcFields(ds); };
    Qcomp.afterOpen = [this](Dataset& ds) { QcompAfterOpen(ds); };
    DQcomp.setObjectName(QStringLiteral("DQcomp"));
    DQcomp.setDataset(&Qcomp);

    readOnlyList(Qknig, "Qknig", {QStringLiteral("select * from knig"), QStringLiteral("where knig=:knig")});
    Qnat.setObjectName(QStringLiteral("Qnat"));
    Qnat.setSql(QStringList{QStringLiteral("insert into natrapnik"),
                            QStringLiteral("(comp_id,comp_name,user_name,knig)"),
                            QStringLiteral("values (:comp_id,:comp_name,:user_name,:knig)")});
    readOnlyList(Qgod, "Qgod", {QStringLiteral("select * from godini"), QStringLiteral("order by godina desc")});
    readOnlyList(Qddvt, "Qddvt", {QStringLiteral("select * from ddvtarifi"), QStringLiteral("order by ddvt")});
    // The :vid parameter has to be set before this list is opened; MyConn1AfterConnect sets it to
    // 1.
    readOnlyList(Qdok, "Qdok", {QStringLiteral("select * from dok"), QStringLiteral("where vid=:vid"),
                                QStringLiteral("order by red")});
    readOnlyList(Qlang, "Qlang", {QStringLiteral("select * from lang"), QStringLiteral("order by lng")});
    readOnlyList(Qkvif_vid, "Qkvif_vid", {QStringLiteral("select * from kvif_vid"), QStringLiteral("order by vid_knig")});
    readOnlyList(Qopstini, "Qopstini", {QStringLiteral("select * from opstini"), QStringLiteral("order by opstina_kod")});
    // The municipality as the look-up lists show it: " code | name".
    Qopstini.addCalculatedField(QStringLiteral("ime_opstina2"), FieldType::String, 60);
    // Example: opstina_kod 101 with the name Centar is shown as " 101 | Centar", leading blank
    // included.
    Qopstini.onCalcFields = [](Dataset& ds) {
        ds.fieldByName(QStringLiteral("ime_opstina2"))
            ->setAsString(u' ' + ds.fieldByName(QStringLiteral("opstina_kod"))->asString() + QStringLiteral(" | ")
                          + ds.fieldByName(QStringLiteral("ime_opstina"))->asString());
    };
    readOnlyList(Qsema0, "Qsema0", {QStringLiteral("select * from sema0"), QStringLiteral("where pole>''"),
                                    QStringLiteral("order by vid,znak")});
    Qkngrupakon.setObjectName(QStringLiteral("Qkngrupakon"));
    Qkngrupakon.setSql(QStringList{QStringLiteral("select * from kngrupakon"),
                                   QStringLiteral("where (knig=:knig) and (godina=:godina)")});
    Qkngrupakon.setUpdatingTable(QStringLiteral("kngrupakon"));
    Qkngrupakon.setKeyFields(QStringLiteral("idkngrupakon"));
    // The tenant's chart group of a year is made, from the year before, by
    // the session record as a workstation first picks that year: part of
    // setting up the session, for whoever picks it.
    Qkngrupakon.setWriteRule([this] { return bookkeepingRule(); });
    // Reads the same table as Qkngrupakon through a second dataset, so the previous year's row can
    // be fetched while the session year's result stays open.
    readOnlyList(Qkngrupakon_lani, "Qkngrupakon_lani",
                 {QStringLiteral("select * from kngrupakon"), QStringLiteral("where (knig=:knig) and (godina=:lani)")});
    readOnlyList(Qserv_time, "Qserv_time", {QStringLiteral("Select Now() as sega")});
    readOnlyList(Qverzii, "Qverzii", {QStringLiteral("select * from verzii"), QStringLiteral("order by verzija")});

    Mserveri.setObjectName(QStringLiteral("Mserveri"));
    Mserveri.addFieldDef(QStringLiteral("server"), FieldType::Integer);
    Mserveri.addFieldDef(QStringLiteral("imeserver"), FieldType::String, 20);
    Mserveri.addFieldDef(QStringLiteral("ip"), FieldType::String, 20);
    Mserveri.addFieldDef(QStringLiteral("dns"), FieldType::String, 30);
    Mserveri.addFieldDef(QStringLiteral("port"), FieldType::Integer);
    Mserveri.addFieldDef(QStringLiteral("bip"), FieldType::String, 30);
    Mserveri.addFieldDef(QStringLiteral("bport"), FieldType::Integer);
    Mserveri.createTable();

    // Working copy in memory of part of sema0. fillMsema0 fills vid, znak, opis and pole under the
    // same names, so a field renamed here has to be renamed there too.
    Msema0.setObjectName(QStringLiteral("Msema0"));
    Msema0.addFieldDef(QStringLiteral("vid"), FieldType::Integer);
    Msema0.addFieldDef(QStringLiteral("znak"), FieldType::String, 10);
    Msema0.addFieldDef(QStringLiteral("opis"), FieldType::String, 80);
    Msema0.addFieldDef(QStringLiteral("pole"), FieldType::String, 30);
    // The amounts of the scheme editor's test document.
    Msema0.addFieldDef(QStringLiteral("iznos"), FieldType::Currency);
    Msema0.createTable();

    setUpOperators();
    // Both lookups find the operator by user_id; fport shows the operator's pogon column under
    // another name.
    Qcomp.addLookupField(QStringLiteral("user_ime"), FieldType::String, 35, QStringLiteral("user_id"), &Qusers,
                         QStringLiteral("user_id"), QStringLiteral("user_ime"));
    Qcomp.addLookupField(QStringLiteral("fport"), FieldType::String, 5, QStringLiteral("user_id"), &Qusers,
                         QStringLiteral("user_id"), QStringLiteral("pogon"));
}

Dm1Shell::~Dm1Shell() = default;

// The two lists are borrowed, not owned, and must outlive their use here. Until this call
// QcompclientChange sets grkplus and gr_pl to blank, and vratikurs works as if k_lista were 0.
void Dm1Shell::setClientLists(data::Dataset& clients, data::Dataset& active)
{
    m_clients = &clients;
    m_active = &active;
    Qcomp.addLookupField(QStringLiteral("cl_ime"), FieldType::String, 45, QStringLiteral("client"), &clients,
                         QStringLiteral("client"), QStringLiteral("cl_ime"));
    // The session's cl_ime2 shows the client's ime2 column, not a column of the same name.
    Qcomp.addLookupField(QStringLiteral("cl_ime2"), FieldType::String, 40, QStringLiteral("client"), &clients,
                         QStringLiteral("client"), QStringLiteral("ime2"));
    Qcomp.addLookupField(QStringLiteral("obrazec"), FieldType::String, 3, QStringLiteral("client"), &clients,
                         QStringLiteral("client"), QStringLiteral("obrazec"));
}

// Closing first makes the list read the server again; last() then leaves it on the final row in
// verzija order.
void Dm1Shell::reopenVersions()
{
    Qverzii.close();
    Qverzii.open();
    Qverzii.last();
}

// Listeners are told only of a real change, and after the value is stored, so one that sets the
// same value again ends here instead of looping.
void Dm1Shell::setWholeDocument(bool on)
{
    if (m_wholeDocument == on)
        return;
    m_wholeDocument = on;
    wholeDocumentChanged(on);
}

// Takes ownership and destroys the previous source, so a reference obtained earlier from
// exchangeRates() must not be kept across this call. The source must not be null, as
// exchangeRates() dereferences it.
void Dm1Shell::setExchangeRates(std::unique_ptr<ExchangeRateSource> source) { m_rates = std::move(source); }

ExchangeRateSource& Dm1Shell::exchangeRates() { return *m_rates; }

// Both hooks capture this object, so it has to live as long as the connection can call them.
void Dm1Shell::attach(data::Connection& conn)
{
    conn.afterConnect = [this](data::Connection& c) { MyConn1AfterConnect(c); };
    conn.onError = [this](const DbError& e) { MyConn1Error(e); };
}

// ---------------------------------------------------------------- connection

void Dm1Shell::MyConn1AfterConnect(data::Connection&)
{
    // mozekonekcija is a one-time permission: it is cleared at the end of this method, so a later
    // reconnect returns here and leaves the open lists and their current rows alone until the flag
    // is set again.
    if (!Glaven0 || !Glaven0->mozekonekcija)
        return;
    // Cleared before the lists are opened: from here on an error, even one from the queries below,
    // no longer ends the program through MyConn1Error.
    prvakonn = false;
    for (data::Query* q : {&Qgod, &Qddvt, &Qdok, &Qlang, &Qkvif_vid, &Qopstini}) {
        q->close();
        // Has to happen between close and open, because the query runs with the parameter values
        // it has when it is opened.
        if (q == &Qdok)
            q->setParam(QStringLiteral("vid"), 1);
        q->open();
    }
    fillMsema0();
    if (F_conn2)
        F_conn2->Timer1->start();
    Glaven0->showChannelMark();
    Glaven0->mozekonekcija = false;
}

void Dm1Shell::MyConn1Error(const DbError&)
{
    // Only a failure before the first successful connect is fatal. Later errors pass through here
    // without any action.
    if (!prvakonn)
        return;
    showMessage(QStringLiteral("Konekcijata ne e vospostavena... 1.proverete go internetot 2.Vlezete uste ednas i "
                               "zemete nova verzija 3.Ako pak nema konekcija javete se vo Lorven"));
    terminateProgram();
}

// ------------------------------------------------------------ session record

void Dm1Shell::openQcomp(const QString& comp_id, const QString& knig)
{
    // Closed first so that the new workstation and tenant take effect. Opening also runs
    // QcompAfterOpen, without which field changes would not update the keys.
    Qcomp.close();
    Qcomp.setParam(QStringLiteral("comp_id"), comp_id);
    Qcomp.setParam(QStringLiteral("knig"), knig);
    Qcomp.open();
}

void Dm1Shell::QcompCalcFields(Dataset& ds)
{
    const Field* god = ds.fieldByName(QStringLiteral("godina"));
    const int godina = god->asInteger();
    // The last two digits of the year with a dash: 2024 gives "-24".
    ds.fieldByName(QStringLiteral("cg2"))->setAsString(QStringLiteral("-") + god->asString().mid(2, 2));
    ds.fieldByName(QStringLiteral("tekgod"))->setAsInteger(godina == clock().date().year() ? 1 : 0);
    // The same form as kcg, one year back: tenant 7, client 12 and year 2024 give "7#12#2023", the
    // key under which the previous year's kcg was built.
    ds.fieldByName(QStringLiteral("kcg_pret"))
        ->setAsString(text(QStringLiteral("KNIG")) + u'#' + text(QStringLiteral("client")) + u'#'
                      + QString::number(godina - 1));
    ds.fieldByName(QStringLiteral("lani"))->setAsInteger(godina - 1);
}

// Runs on each opening; the handlers are assigned, not added, so reopening does not make them run
// twice. The composed keys get no handler here, so writing a key does not start another round.
void Dm1Shell::QcompAfterOpen(Dataset& ds)
{
    // The returned handler keeps its own copy of the method pointer, so it stays valid after this
    // helper is gone.
    auto on = [&](const char* name, void (Dm1Shell::*handler)(Field&)) {
        ds.fieldByName(QLatin1String(name))->onChange = [this, handler](Field& f) { (this->*handler)(f); };
    };
    on("KNIG", &Dm1Shell::QcompKNIGChange);
    on("client", &Dm1Shell::QcompclientChange);
    on("godina", &Dm1Shell::QcompgodinaChange);
    on("grupak", &Dm1Shell::QcompgrupakChange);
    on("grkplus", &Dm1Shell::QcompgrkplusChange);
    on("grupaf", &Dm1Shell::QcompgrupafChange);
    on("grupap", &Dm1Shell::QcompgrupapChange);
    on("podgrupa_kn", &Dm1Shell::Qcomppodgrupa_knChange);
    on("gr_pl", &Dm1Shell::Qcompgr_plChange);
    on("user_id", &Dm1Shell::Qcompuser_idChange);
    on("prod_mp", &Dm1Shell::Qcompprod_mpChange);
    on("dev", &Dm1Shell::QcompdevChange);
    on("f_osnkol", &Dm1Shell::Qcompf_osnkolChange);
    on("vid_knig", &Dm1Shell::Qcompvid_knigChange);
}

QString Dm1Shell::text(const QString& field) const
{
    return Qcomp.fieldByName(field)->asString();
}

// Expects Qcomp to be in an edit or insert already, which holds while a field's change handler
// runs.
void Dm1Shell::setKey(const QString& field, const QString& value)
{
    Qcomp.fieldByName(field)->setAsString(value);
}

// Tenant 7, client 12 and year 2024 give "7#12#2024". The separator keeps numbers apart that would
// otherwise run together: "1#12" and "11#2" differ, while "112" would stand for both.
void Dm1Shell::rebuild_kcg()
{
    setKey(QStringLiteral("kcg"), text(QStringLiteral("KNIG")) + u'#' + text(QStringLiteral("client")) + u'#'
                                      + text(QStringLiteral("godina")));
}

// kcg with the voucher subgroup appended: subgroup 3 gives "7#12#2024#3". It has to be rebuilt for
// any of its four parts, hence the calls from the tenant, client, year and subgroup handlers.
void Dm1Shell::rebuild_kcgp()
{
    setKey(QStringLiteral("kcgp"), text(QStringLiteral("KNIG")) + u'#' + text(QStringLiteral("client")) + u'#'
                                       + text(QStringLiteral("godina")) + u'#' + text(QStringLiteral("podgrupa_kn")));
}

void Dm1Shell::rebuild_kn_cli()
{
    setKey(QStringLiteral("kn_cli"), text(QStringLiteral("KNIG")) + u'#' + text(QStringLiteral("client")));
}

void Dm1Shell::rebuild_kn_user()
{
    setKey(QStringLiteral("kn_user"), text(QStringLiteral("KNIG")) + u'#' + text(QStringLiteral("user_id")));
}

void Dm1Shell::rebuild_kn_kgr()
{
    // The client's chart suffix follows the group directly: 7#001NP.
    setKey(QStringLiteral("kn_kgr"), text(QStringLiteral("KNIG")) + u'#' + text(QStringLiteral("grupak"))
                                         + text(QStringLiteral("grkplus")));
}

void Dm1Shell::rebuild_kn_fgr()
{
    setKey(QStringLiteral("kn_fgr"), text(QStringLiteral("KNIG")) + u'#' + text(QStringLiteral("grupaf")));
}

void Dm1Shell::rebuild_kn_pgr()
{
    setKey(QStringLiteral("kn_pgr"), text(QStringLiteral("KNIG")) + u'#' + text(QStringLiteral("grupap")));
}

void Dm1Shell::rebuild_kn_cli_pl()
{
    setKey(QStringLiteral("kn_cli_pl"), text(QStringLiteral("KNIG")) + u'#' + text(QStringLiteral("gr_pl")));
}

void Dm1Shell::QcompKNIGChange(Field&)
{
    rebuild_kcgp();
    rebuild_kcg();
    rebuild_kn_cli();
    rebuild_kn_user();
    rebuild_kn_kgr();
    rebuild_kn_fgr();
    rebuild_kn_pgr();
}

// Reads the current rows of the client lists and does not search for the client, so those lists
// must already stand on the new client when the session's client is set.
void Dm1Shell::QcompclientChange(Field&)
{
    rebuild_kcgp();
    rebuild_kcg();
    rebuild_kn_cli();
    auto current = [](const Dataset* ds, const char* field) { return ds ? data::text(*ds, field) : QString(); };
    // The suffix joins the client's part and the active year's part: "N" and "P" give "NP".
    // Setting it runs QcompgrkplusChange, which rebuilds kn_kgr. A list that was not supplied adds
    // nothing.
    Qcomp.fieldByName(QStringLiteral("grkplus"))
        ->setAsString(current(m_clients, "grkplus") + current(m_active, "grkplus2"));
    Qcomp.fieldByName(QStringLiteral("gr_pl"))->setAsString(current(m_clients, "gr_pl"));
    rebuild_kn_cli_pl();
}

void Dm1Shell::QcompgodinaChange(Field&)
{
    // The callback is optional. Qgod's current row decides the colour, and a closed or empty year
    // list counts as not current.
    if (yearLabelColour) {
        const bool current = Qgod.isActive() && !Qgod.isEmpty()
            && Qgod.fieldByName(QStringLiteral("godina"))->asInteger() == clock().date().year();
        yearLabelColour(current);
    }
    rebuild_kcgp();
    rebuild_kcg();
    // Must come before grupak is read: it leaves Qkngrupakon on the row of the new year, creating
    // that row if needed. Setting grupak afterwards rebuilds kn_kgr through its own handler.
    ensureKngrupakon();
    Qcomp.fieldByName(QStringLiteral("grupak"))
        ->setAsString(Qkngrupakon.fieldByName(QStringLiteral("grupak"))->asString());
}

// The tenant's chart group for the session year; a year without one takes
// the previous year's group, or "000".
void Dm1Shell::ensureKngrupakon()
{
    const int knig = Qcomp.fieldByName(QStringLiteral("KNIG"))->asInteger();
    const int godina = Qcomp.fieldByName(QStringLiteral("godina"))->asInteger();
    // Used twice: for the first search, and again to fetch the row that another workstation
    // inserted in the meantime.
    auto reopen = [&] {
        Qkngrupakon.close();
        Qkngrupakon.setParam(QStringLiteral("knig"), knig);
        Qkngrupakon.setParam(QStringLiteral("godina"), godina);
        Qkngrupakon.open();
    };
    reopen();
    if (!Qkngrupakon.isEmpty())
        return;
    // Looks back one year only. For 2025 without a row, group "002" of 2024 is carried over; if
    // 2024 has no row either, the result is "000", even when 2023 had a group.
    Qkngrupakon_lani.close();
    Qkngrupakon_lani.setParam(QStringLiteral("knig"), knig);
    Qkngrupakon_lani.setParam(QStringLiteral("lani"), godina - 1);
    Qkngrupakon_lani.open();
    const QString grupak = Qkngrupakon_lani.isEmpty()
        ? QStringLiteral("000")
        : Qkngrupakon_lani.fieldByName(QStringLiteral("grupak"))->asString();
    Qkngrupakon_lani.close();
    try {
        Qkngrupakon.append();
        Qkngrupakon.fieldByName(QStringLiteral("knig"))->setAsInteger(knig);
        Qkngrupakon.fieldByName(QStringLiteral("godina"))->setAsInteger(godina);
        Qkngrupakon.fieldByName(QStringLiteral("grupak"))->setAsString(grupak);
        Qkngrupakon.post();
    } catch (const DbError& e) {
        // Another workstation created the row first: use that one.
        if (!e.isDuplicateKey())
            throw;
        // The refused row has to be dropped before the dataset is read again. This path relies on
        // the table having a unique key; errors other than a duplicate go on to the caller.
        Qkngrupakon.cancel();
        reopen();
    }
}

void Dm1Shell::QcompgrupakChange(Field&) { rebuild_kn_kgr(); }

void Dm1Shell::QcompgrkplusChange(Field&) { rebuild_kn_kgr(); }

void Dm1Shell::QcompgrupafChange(Field&) { rebuild_kn_fgr(); }

void Dm1Shell::QcompgrupapChange(Field&) { rebuild_kn_pgr(); }

void Dm1Shell::Qcomppodgrupa_knChange(Field&) { rebuild_kcgp(); }

void Dm1Shell::Qcompgr_plChange(Field&) { rebuild_kn_cli_pl(); }

// Moves the operator list to the session's operator, so that code reading its current row sees the
// same person. A closed list is left alone, and kn_user is rebuilt either way.
void Dm1Shell::Qcompuser_idChange(Field& f)
{
    if (Qusers.isActive())
        Qusers.locate(QStringLiteral("user_id"), f.asString());
    rebuild_kn_user();
}

void Dm1Shell::Qcompprod_mpChange(Field& f)
{
    const QString key = core::mb_en2(f.asString());
    // Assigning the converted text can enter this handler again; the comparison ends that once
    // mb_en2 leaves the text as it is.
    if (f.asString() != key)
        f.setAsString(key);
    prodMpChanged(f.asString());
}

void Dm1Shell::QcompdevChange(Field&) { devChanged(); }

void Dm1Shell::Qcompf_osnkolChange(Field&) { osnkolChanged(); }

void Dm1Shell::Qcompvid_knigChange(Field&) { vidKnigChanged(); }

void Dm1Shell::recordRefusedConnection(const QString& compId, const QString& compName, const QString& userName,
                                       const QVariant& knig)
{
    Qnat.setParam(QStringLiteral("comp_id"), compId);
    Qnat.setParam(QStringLiteral("comp_name"), compName);
    Qnat.setParam(QStringLiteral("user_name"), userName);
    Qnat.setParam(QStringLiteral("knig"), knig);
    // The permission check and the insert share one transaction, so nothing is written when the
    // rule refuses. The parameters are set beforehand and do not change inside, so the body can be
    // run again as it stands.
    data::runTransaction(Qnat.connection(), [&](data::Connection& c) {
        data::guardWrite(c, bookkeepingRule());
        Qnat.execSQL();
    });
}

void Dm1Shell::takeMonth(int mes)
{
    // Posts only when put reports true. As Qcomp caches its updates, the month normally waits
    // locally for the next apply.
    if (data::put(Qcomp, "mes", mes))
        Qcomp.post();
}

void Dm1Shell::closeSessionRecord()
{
    // Without a row, or when the edit cannot be started, the record is left as it is.
    if (!data::hasRows(Qcomp) || !data::startEdit(Qcomp))
        return;
    Qcomp.fieldByName(QStringLiteral("activ"))->setAsInteger(0);
    Qcomp.fieldByName(QStringLiteral("knig0"))->setAsInteger(0);
    // Only language 1 is reset to 0; another value, such as 2, stays for the next session.
    if (Qcomp.fieldByName(QStringLiteral("lng"))->asInteger() == 1)
        Qcomp.fieldByName(QStringLiteral("lng"))->setAsInteger(0);
    Qcomp.post();
    // The post alone would leave the change in the local cache, far from the 126 posts that
    // trigger an apply, and the server would still show the workstation as active. The commit
    // follows the apply, as it closes what was sent.
    Qcomp.applyUpdates();
    Qcomp.commitUpdates();
}

// ------------------------------------------------------------------- lists

void Dm1Shell::fillMserveri(const QList<ChannelRow>& rows)
{
    // The given rows replace the earlier content rather than add to it, so an empty list leaves an
    // empty table.
    Mserveri.emptyTable();
    for (const ChannelRow& r : rows) {
        Mserveri.append();
        Mserveri.fieldByName(QStringLiteral("server"))->setAsInteger(r.server);
        Mserveri.fieldByName(QStringLiteral("imeserver"))->setAsString(r.imeserver);
        Mserveri.fieldByName(QStringLiteral("ip"))->setAsString(r.ip);
        Mserveri.fieldByName(QStringLiteral("dns"))->setAsString(r.dns);
        Mserveri.fieldByName(QStringLiteral("port"))->setAsInteger(r.port);
        Mserveri.fieldByName(QStringLiteral("bip"))->setAsString(r.bip);
        Mserveri.fieldByName(QStringLiteral("bport"))->setAsInteger(r.bport);
        Mserveri.post();
    }
}

void Dm1Shell::fillMsema0()
{
    // Emptied first, since a repeated fill would otherwise double the rows.
    Msema0.emptyTable();
    Qsema0.close();
    Qsema0.open();
    for (Qsema0.first(); !Qsema0.eof(); Qsema0.next()) {
        const int vid = Qsema0.fieldByName(QStringLiteral("vid"))->asInteger();
        // Rows of other kinds are passed over: of vid 1, 2 and 3 the first two are copied.
        if (vid != 1 && vid != 2)
            continue;
        Msema0.append();
        // iznos is not in this list, so a freshly filled row has no amount yet.
        for (const char* name : {"vid", "znak", "opis", "pole"})
            Msema0.fieldByName(QLatin1String(name))->setValue(Qsema0.fieldByName(QLatin1String(name))->value());
        Msema0.post();
    }
    Qsema0.close();
}

QDateTime Dm1Shell::serverTime()
{
    // Without the close, an already open query could keep the earlier answer; reopening makes the
    // server evaluate Now() again. The result is the server's time, not the workstation's.
    Qserv_time.close();
    Qserv_time.open();
    return Qserv_time.fieldByName(QStringLiteral("sega"))->asDateTime();
}

// A result equal to the default Currency means that no rate was found, so callers must check it
// before dividing by it.
core::Currency Dm1Shell::vratikurs(const QString& currency, const QDate& date)
{
    // No currency named: no list has a rate for it.
    if (currency.trimmed().isEmpty())
        return {};
    // A missing, closed or empty client list counts as k_lista 0, which tries the national list
    // first.
    Dataset* clients = m_clients;
    const int k_lista = (clients && clients->isActive() && !clients->isEmpty())
        ? clients->fieldByName(QStringLiteral("k_lista"))->asInteger()
        : 0;
    // With k_lista 0 the national rate of that exact day wins, and the tenant's own list is the
    // fallback. If the national list has nothing for 5 May and the own list was last set on 3 May,
    // the rate of 3 May is returned. Any other k_lista goes straight to the own list.
    if (k_lista == 0) {
        const core::Currency rate = m_rates->nationalRate(currency, date);
        if (rate != core::Currency())
            return rate;
    }
    // Without a session record the own list is searched for tenant 0.
    const int knig = Qcomp.isActive() && !Qcomp.isEmpty() ? Qcomp.fieldByName(QStringLiteral("KNIG"))->asInteger() : 0;
    return m_rates->ownRate(knig, currency, date);
}

} // namespace kovra::shell
