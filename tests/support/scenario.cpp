/*
 * Writes a test's starting rows and carries the scope from one chained call to the next in the
 * members. Rows take one of two routes: plain ones go through insert() with the scope values
 * filled in, while accounts, partners, account pairs and operators go through their ledger or
 * shell services, which receive the scope as a Session. The scope is not checked before use: a
 * number not yet set goes out as 0, so the tenant comes first, then the client and year, then
 * whatever hangs on them. A refusal reported by the chart or the partner register becomes an
 * exception, so a test does not go on with half its data.
 */
#include "support/scenario.h"

#include "data/schema.h"
#include "ledger/masters/konta.h"
#include "ledger/masters/konta120220.h"
#include "ledger/posting/scheme.h"
#include "shell/operators.h"
#include "shell/tenant.h"
#include "core/text.h"

#include <QFile>

#include <stdexcept>

namespace kovra::test {

// The connection is kept by reference and must outlive the scenario.
Scenario::Scenario(data::Connection& conn) : m_conn(conn) {}

// Takes over the scope values without writing a row. The rights of `scope` are not taken:
// session() sets its own.
Scenario::Scenario(data::Connection& conn, const data::Session& scope)
    : m_conn(conn),
      m_knig(scope.knig),
      m_client(scope.client),
      m_godina(scope.godina),
      m_grupaf(scope.grupaf),
      m_grupap(scope.grupap),
      m_grupak(scope.grupak),
      m_grkplus(scope.grkplus)
{
}

void Scenario::insert(const char* table, const QVariantMap& row)
{
    QByteArray cols;
    QVariantList vals;
    // Names and values are gathered in one pass, so the n-th column and the n-th bound value
    // belong together. Names become part of the statement text through identifier(); values are
    // only bound.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        cols += (cols.isEmpty() ? "" : ",") + data::Connection::identifier(it.key());
        vals << it.value();
    }
    m_conn.exec(data::Sql("INSERT INTO " + data::Connection::identifier(QString::fromLatin1(table)) + " (" + cols
                          + ") VALUES (:vals)")
                    .bindList("vals", vals));
}

// Built anew for each service call, so it shows the scope as it stands at that moment; a service
// object made earlier does not follow later changes.
data::Session Scenario::session() const
{
    data::Session s;
    s.knig = m_knig;
    s.client = m_client;
    s.godina = m_godina;
    s.grupaf = m_grupaf;
    s.grupak = m_grupak;
    s.grkplus = m_grkplus;
    s.rights.set(QStringLiteral("f00"), true);
    s.rights.set(QStringLiteral("f01"), true);
    return s;
}

Scenario& Scenario::tenant(int knig, const QString& password, const QString& descr)
{
    // Only the tenant changes here: a client, year or chart group set earlier stays in the scope,
    // so a second tenant needs its own calls for them.
    m_knig = knig;
    insert("knig", {{QStringLiteral("knig"), knig},
                    {QStringLiteral("pwd"), password.isEmpty() ? QString() : shell::hashTenantPassword(password)},
                    {QStringLiteral("descr"), descr}});
    return *this;
}

Scenario& Scenario::client(int client, const QString& name, const QVariantMap& columns)
{
    QVariantMap row{{QStringLiteral("knig"), m_knig},
                    {QStringLiteral("client"), client},
                    {QStringLiteral("cl_ime"), name},
                    {QStringLiteral("cl_ime2"), core::mb_en2(name)},
                    {QStringLiteral("grupaf"), client},
                    {QStringLiteral("grupap"), client},
                    {QStringLiteral("gr_pl"), QString::number(client)}};
    // Merged over the defaults, so a key in `columns` replaces the value above.
    row.insert(columns);
    insert("clients", row);
    m_client = client;
    // The groups are read back from the merged row, not from the argument, so overrides reach the
    // scope too. For client 7 with `grupaf` 3 in `columns`, the row and m_grupaf hold 3 while
    // m_grupap stays 7. Without a `grkplus` the suffix of an earlier client is cleared.
    m_grupaf = row.value(QStringLiteral("grupaf")).toInt();
    m_grupap = row.value(QStringLiteral("grupap")).toInt();
    m_grkplus = row.value(QStringLiteral("grkplus")).toString();
    return *this;
}

Scenario& Scenario::year(int godina, bool active)
{
    // Year rows carry no tenant, so two tenants of one test can name the same year; a plain
    // insert() would fail on the second call.
    m_conn.exec("INSERT INTO godini (godina, activ) VALUES (?, ?) ON DUPLICATE KEY UPDATE activ = VALUES(activ)",
                {godina, active ? 1 : 0});
    m_godina = godina;
    return *this;
}

// Client and year come from the arguments and leave the scope alone, so other years can be made
// active without moving the later calls to them. Only the tenant is taken from the scope.
Scenario& Scenario::active(int client, int godina, const QVariantMap& columns)
{
    QVariantMap row{{QStringLiteral("knig"), m_knig}, {QStringLiteral("godina"), godina},
                    {QStringLiteral("client"), client}};
    row.insert(columns);
    insert("aktivni", row);
    return *this;
}

// Needs the tenant and the year set before, as both go into the row; the group then becomes the
// one session() passes on.
Scenario& Scenario::chartGroup(const QString& grupak)
{
    insert("kngrupakon",
           {{QStringLiteral("knig"), m_knig}, {QStringLiteral("godina"), m_godina}, {QStringLiteral("grupak"), grupak}});
    m_grupak = grupak;
    return *this;
}

Scenario& Scenario::chart(const QString& grupak, const QList<ChartAccount>& accounts)
{
    // Must come before session(), which copies the group into the chart's scope. The client's
    // suffix travels the same way, so client() has to be called earlier if the chart should carry
    // one. No `kngrupakon` row is written here; that is left to chartGroup().
    m_grupak = grupak;
    ledger::ChartOfAccounts chart(m_conn, session());
    for (const ChartAccount& c : accounts) {
        ledger::Account a;
        a.konto = c.konto;
        a.konto_ime = c.name;
        a.kzd = c.kzd;
        a.kzp = c.kzp;
        // The first refused account ends the call, and the accounts after it are not tried.
        if (!chart.insertAccount(a))
            throw std::logic_error("the chart refused an account");
    }
    return *this;
}

// The partner group comes from the scope through session(), so client() goes first. `columns` is
// copied, then the number and name are put in from the arguments.
Scenario& Scenario::partner(int firma, const QString& name, const ledger::Partner& columns)
{
    ledger::PartnerRegister partners(m_conn, session());
    partners.setEditGate(true);
    ledger::Partner p = columns;
    p.insert(QStringLiteral("firma"), firma);
    p.insert(QStringLiteral("fir_ime"), name);
    if (!partners.save(p))
        throw std::logic_error("the partner register refused a partner");
    return *this;
}

Scenario& Scenario::accountPair(const QString& k120, const QString& k220, const QVariantMap& columns)
{
    static const QStringList kColumns = {QStringLiteral("den"), QStringLiteral("dev"), QStringLiteral("kod_doks1"),
                                         QStringLiteral("kod_doks2")};
    // Checked before anything is written: only these four keys are read below, so a misspelt one
    // would otherwise be dropped without a word. Keys left out give 0 or an empty text.
    for (const QString& c : columns.keys())
        if (!kColumns.contains(c))
            throw std::invalid_argument("accountPair: unknown column");
    ledger::AccountPair pair;
    pair.k120 = k120;
    pair.k220 = k220;
    pair.den = columns.value(QStringLiteral("den")).toInt();
    pair.dev = columns.value(QStringLiteral("dev")).toInt();
    pair.kod_doks1 = columns.value(QStringLiteral("kod_doks1")).toString();
    pair.kod_doks2 = columns.value(QStringLiteral("kod_doks2")).toString();
    ledger::AccountPairs(m_conn, session()).insert(pair);
    return *this;
}

Scenario& Scenario::user(const QString& userId, const QString& name, const QStringList& rights)
{
    // The acting session is made by hand with just the tenant and the right `f00`, rather than
    // taken from session(). The operator is added first, then the rights are switched on one by
    // one for that user id.
    data::Session administrator;
    administrator.knig = m_knig;
    administrator.rights.set(QStringLiteral("f00"), true);
    shell::Operators operators(m_conn, m_knig);
    operators.addOperator(administrator, userId, name);
    for (const QString& right : rights)
        operators.setRight(administrator, userId, right, true);
    return *this;
}

Scenario& Scenario::voucherSubgroup(int grupa_kn, const QString& podgrupa_kn, const QString& opis)
{
    insert("gkniga3", {{QStringLiteral("knig"), m_knig},
                       {QStringLiteral("grupa_kn"), grupa_kn},
                       {QStringLiteral("podgrupa_kn"), podgrupa_kn},
                       {QStringLiteral("opis_podgr"), opis}});
    return *this;
}

Scenario& Scenario::workstation(const QString& compId, const QVariantMap& columns)
{
    QVariantMap row{{QStringLiteral("comp_id"), compId}, {QStringLiteral("knig"), m_knig}};
    // A year or client of 0 counts as not set, and its column is left out of the statement instead
    // of being written as 0. `columns` is merged last and so wins over both.
    if (m_godina)
        row.insert(QStringLiteral("godina"), m_godina);
    if (m_client)
        row.insert(QStringLiteral("client"), m_client);
    row.insert(columns);
    insert("comp", row);
    return *this;
}

Scenario& Scenario::language(int lng, const QString& description, const QString& code)
{
    insert("lang", {{QStringLiteral("lng"), lng}, {QStringLiteral("lang_desc"), description},
                    {QStringLiteral("lang"), code}});
    return *this;
}

Scenario& Scenario::goodsKinds()
{
    QFile file(data::SchemaRunner::defaultDir() + QStringLiteral("/03_goods_kinds.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the goods kinds of the schema cannot be read");
    // The file is split because the connection sends one statement at a time; they run in file
    // order.
    for (const QString& statement : data::SchemaRunner::splitStatements(QString::fromUtf8(file.readAll())))
        m_conn.exec(statement);
    return *this;
}

Scenario& Scenario::warehouse(const QString& mag, const QStringList& kinds)
{
    // The keys as goods/document.h makes them (cmag: tenant#client#warehouse,
    // magdok: warehouse#kind); this library does not link the goods module.
    const QString client = QStringLiteral("%1#%2#").arg(m_knig).arg(m_client);
    // With tenant 1, client 2 and warehouse "M01" the prefix is "1#2#" and `cmag` is "1#2#M01". A
    // kind "PR" below gives `magdok` "M01#PR", which holds neither tenant nor client; those stand
    // in their own columns.
    insert("mag", {{QStringLiteral("knig"), m_knig},
                   {QStringLiteral("client"), m_client},
                   {QStringLiteral("mag"), mag},
                   {QStringLiteral("cmag"), client + mag},
                   {QStringLiteral("vid"), mag.left(1)},
                   {QStringLiteral("f_brzo"), 1}});
    for (const QString& dok : kinds)
        insert("mag_dok", {{QStringLiteral("knig"), m_knig},
                           {QStringLiteral("client"), m_client},
                           {QStringLiteral("mag"), mag},
                           {QStringLiteral("dok"), dok},
                           {QStringLiteral("magdok"), mag + u'#' + dok}});
    return *this;
}

// Tariffs have no tenant column, so one call serves every tenant of the test. The percent is
// handed over as text.
Scenario& Scenario::vatTariff(int ddvt, const QString& ddvp)
{
    insert("ddvtarifi", {{QStringLiteral("ddvt"), ddvt}, {QStringLiteral("ddvp"), ddvp}});
    return *this;
}

Scenario& Scenario::item(const QString& itemno, const QString& name, int ddvt, const QString& cena0)
{
    // The key is built on the item group, not the client: tenant 1, group 4 and item "A7" give
    // "1#4#A7", so clients that share a group share the item. The number is appended after the
    // arg() calls, so a "%1" inside it is not taken for a placeholder.
    insert("parts", {{QStringLiteral("knig"), m_knig},
                     {QStringLiteral("grupap"), m_grupap},
                     {QStringLiteral("itemno"), itemno},
                     {QStringLiteral("citemno"), QStringLiteral("%1#%2#").arg(m_knig).arg(m_grupap) + itemno},
                     {QStringLiteral("opis_item"), name},
                     {QStringLiteral("ddvt"), ddvt},
                     {QStringLiteral("cena0"), cena0}});
    return *this;
}

// No tenant goes into this row, unlike tenantRate(), which writes the scope's tenant into a table
// of its own.
Scenario& Scenario::middleRate(const QString& currency, QDate day, double rate)
{
    insert("knbm1", {{QStringLiteral("oznaka"), currency}, {QStringLiteral("datum"), day},
                     {QStringLiteral("sreden"), rate}});
    return *this;
}

Scenario& Scenario::tenantRate(const QString& currency, QDate day, double rate)
{
    insert("kursnalista", {{QStringLiteral("knig"), m_knig}, {QStringLiteral("dev"), currency},
                           {QStringLiteral("data"), day}, {QStringLiteral("kurs"), rate}});
    return *this;
}

void addReceiptScheme(data::Connection& conn, int knig, const QString& vidkn, const QString& invoiceMag)
{
    // The letter's row has no tenant column, so it may be there from a call for another tenant;
    // the count keeps it from being added twice.
    if (conn.scalar(QStringLiteral("select count(*) from sema0 where vid=1 and znak='A'")).toInt() == 0)
        conn.exec(QStringLiteral("insert into sema0 (vid, znak, opis, pole) values (1, 'A', 'вкупно', 'vkup3')"));
    data::Session tenant;
    tenant.knig = knig;
    tenant.rights.set(QStringLiteral("f01"), true);
    ledger::SchemeStore store(conn, tenant);
    // The kind is added before the rows and the template that name it. Both rows use letter A, one
    // in `dolguva` and one in `pobaruva`, so they draw on the same document amount.
    store.addKind(vidkn, QStringLiteral("Приемници"));
    ledger::SchemeRow stock;
    stock.k14 = QStringLiteral("K0");
    stock.dolguva = QStringLiteral("A");
    store.addRow(vidkn, stock);
    ledger::SchemeRow supplier;
    supplier.konto = QStringLiteral("2200");
    supplier.firma = QStringLiteral("F");
    supplier.pobaruva = QStringLiteral("A");
    store.addRow(vidkn, supplier);
    if (!invoiceMag.isEmpty())
        store.addInvoiceTemplate(vidkn, invoiceMag, 1);
}

} // namespace kovra::test
