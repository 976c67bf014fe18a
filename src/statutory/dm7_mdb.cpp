// DM7's datasets of the monthly profit-tax advances and their rules.

#include "statutory/dm7_statutory.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "shell/dm1shell.h"

namespace kovra::statutory {

using data::Dataset;
using data::F;
using data::FieldType;

namespace {

// Keeps a client's monthly profit-tax advances for a year, together with last year's figures, the
// monthly percentages and the posting accounts. Changing the yearly obligation or its number of
// months derives the monthly obligation, whose change asks the owner for a recalculation through
// recalculationWanted. Changing a row's month computes its advance at once from year(), which
// gathers its figures from the open datasets. mdb_sredikoloni instead ends pending edits,
// recalculates through the connection and reads the rows again. openMdb has to run first, as these
// steps work on the datasets it opens.
void scope(Dataset& ds, const data::Session& s, int godina)
{
    F(ds, "knig")->setAsInteger(s.knig);
    F(ds, "client")->setAsInteger(s.client);
    F(ds, "godina")->setAsInteger(godina);
}

const char* const WholeDenars = "#,##0";

} // namespace

void Dm7Statutory::setupAdvances()
{
    Qmdbpr.setObjectName(QStringLiteral("Qmdbpr"));
    Qmdbpr.setSql(QStringLiteral("select * from mdbpr where (knig=:knig) and (godina=:godina) order by mesec"));
    Qmdbpr.setUpdatingTable(QStringLiteral("mdbpr"));
    Qmdbpr.setKeyFields(QStringLiteral("idmdbpr"));
    Qmdbpr.setWriteRule([this] { return tenantWriteRule(); });
    Qmdbpr.addDataField(QStringLiteral("procent"), FieldType::Currency)->setDisplayFormat(QStringLiteral("#0.00"));
    Qmdbpr.addCalculatedField(QStringLiteral("procent2"), FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0.00"));
    // Qmdb2 and Qmdb2r show this calculated value through a lookup on mesec, so a change to it
    // also shows in the advance rows.
    Qmdbpr.onCalcFields = [](Dataset& ds) { F(ds, "procent2")->setAsCurrency(mdbProcent2(F(ds, "procent")->asCurrency())); };
    Qmdbpr.onNewRecord = [this](Dataset& ds) {
        const data::Session s = session();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "godina")->setAsInteger(s.godina);
        F(ds, "mesec")->setAsInteger(ds.recordCount());   // the new row is counted: listed + 1
        F(ds, "procent")->setAsCurrency(core::Currency());
    };

    // The callback is optional: with none set, the change stays in the row and nothing is
    // recalculated.
    const auto wanted = [this](data::Field&) {
        if (recalculationWanted)
            recalculationWanted();
    };
    // Both datasets read mdb1 with the same statement and differ only in the year they are given:
    // Qmdb1 the session's, Qmdb12 the one before. Last year's mesobvrska also enters year(), so a
    // change in either asks for a recalculation.
    for (data::Query* q : {&Qmdb1, &Qmdb12}) {
        q->setSql(QStringLiteral("select * from mdb1 where (knig=:knig) and (client=:client) and (godina=:godina)"));
        q->setUpdatingTable(QStringLiteral("mdb1"));
        q->setKeyFields(QStringLiteral("idmdb1"));
        q->setWriteRule([this] { return writeRule(); });
        for (const char* name : {"godisnaobvrska", "mesobvrska", "pretakontacija", "sumpresmetano", "sumiskoristeno",
                                 "sumneiskoristeno", "sumplateno"})
            q->addDataField(QLatin1String(name), FieldType::Currency)->setDisplayFormat(QLatin1String(WholeDenars));
        q->fieldByName(QStringLiteral("mesobvrska"))->onChange = wanted;
    }
    Qmdb1.setObjectName(QStringLiteral("Qmdb1"));
    Qmdb12.setObjectName(QStringLiteral("Qmdb12"));
    Qmdb1.onNewRecord = [this](Dataset& ds) {
        scope(ds, session(), session().godina);
        F(ds, "zameseci")->setAsInteger(12);
    };
    Qmdb12.onNewRecord = [this](Dataset& ds) {
        // The row must carry the year Qmdb12 is filtered by. In a session for 2024 it is stored
        // under 2023.
        scope(ds, session(), session().godina - 1);
        F(ds, "zameseci")->setAsInteger(12);
    };
    // The monthly obligation follows the yearly one and its months.
    const auto obligation = [](data::Field& f) {
        Dataset& ds = *f.dataset();
        const auto m = mdbMonthlyObligation(F(ds, "godisnaobvrska")->asCurrency().roundToUnits(), F(ds, "zameseci")->asInteger());
        // When no monthly amount can be derived, the existing one stays as it is instead of being
        // cleared.
        if (m)
            data::putChanged(ds, "mesobvrska", core::Currency::fromUnits(*m));
    };
    Qmdb1.fieldByName(QStringLiteral("godisnaobvrska"))->onChange = obligation;
    Qmdb1.addDataField(QStringLiteral("zameseci"), FieldType::Integer)->onChange = obligation;
    Qmdb1.fieldByName(QStringLiteral("pretakontacija"))->onChange = wanted;

    Qmdb2.setObjectName(QStringLiteral("Qmdb2"));
    Qmdb2.setSql(QStringLiteral("select * from mdb2 where (knig=:knig) and (client=:client) and (godina=:godina) order by mesec, idmdb2"));
    Qmdb2.setUpdatingTable(QStringLiteral("mdb2"));
    Qmdb2.setKeyFields(QStringLiteral("idmdb2"));
    Qmdb2.setWriteRule([this] { return writeRule(); });
    // The two datasets share amounts and lookup, so the read-only list shows them in the same
    // format as the editable one. The lookup finds procent2 by month in Qmdbpr, which has to be
    // open for it.
    for (data::Query* q : {&Qmdb2, &Qmdb2r}) {
        for (const char* name : {"presmetano", "plateno", "iskoristeno", "subiskor", "subneiskor"})
            q->addDataField(QLatin1String(name), FieldType::Currency)->setDisplayFormat(QLatin1String(WholeDenars));
        q->addLookupField(QStringLiteral("procent2"), FieldType::Currency, 0, QStringLiteral("mesec"), &Qmdbpr,
                          QStringLiteral("mesec"), QStringLiteral("procent2"))
            ->setDisplayFormat(QStringLiteral("#,##0.00"));
    }
    Qmdb2.onNewRecord = [this](Dataset& ds) {
        scope(ds, session(), session().godina);
        F(ds, "mesec")->setAsInteger(ds.recordCount());   // the new row is counted: listed + 1
    };
    // Runs for a typed month and also for the one proposed on a new row, so a new row gets its
    // advance straight away. scope has filled the row's keys by then.
    Qmdb2.addDataField(QStringLiteral("mesec"), FieldType::Integer)->onChange = [this](data::Field&) { mdb_presmetano(); };
    // Removing a month can change the running figures of those that remain, so the owner is asked
    // to recalculate.
    Qmdb2.afterDelete = [this](Dataset&) {
        if (recalculationWanted)
            recalculationWanted();
    };

    Qmdb2r.setObjectName(QStringLiteral("Qmdb2r"));
    // Lists the months up to a given one: with mesec 4, January to April. Qmdb2r is not registered
    // with the activation below and openMdb does not open it, so whoever opens it has to supply
    // all four parameters.
    Qmdb2r.setSql(QStringLiteral("select * from mdb2 where (knig=:knig) and (client=:client) and (godina=:godina)"
                                 " and (mesec<=:mesec) order by mesec, idmdb2"));
    Qmdb2r.setReadOnly(true);
    Qmdb2r.addCalculatedField(QStringLiteral("cmesec"), FieldType::String, 20);
    Qmdb2r.onCalcFields = [this](Dataset& ds) {
        const int m = F(ds, "mesec")->asInteger();
        const QStringList names = monthNames ? monthNames() : QStringList();
        // Month 3 takes names.at(2). A month outside 1 to 12, a short list or no monthNames
        // callback gives an empty name instead of an index out of range.
        F(ds, "cmesec")->setAsString(m >= 1 && m <= 12 && m <= names.size() ? names.at(m - 1) : QString());
    };

    // A switch of client or year reads the new one's rows.
    const auto clientYear = [](int back) {
        // The offset is fixed when the dataset is registered and the year is taken at each switch:
        // moving to 2025 gives Qmdb1 2025 and, with an offset of 1, Qmdb12 2024.
        return [back](data::Query& q, const data::Session& s) {
            q.setParam(QStringLiteral("knig"), s.knig);
            q.setParam(QStringLiteral("client"), s.client);
            q.setParam(QStringLiteral("godina"), s.godina - back);
        };
    };
    m_shell.activation.followDataset(&Qmdb1, clientYear(0));
    m_shell.activation.followDataset(&Qmdb12, clientYear(1));
    m_shell.activation.followDataset(&Qmdb2, clientYear(0));
    m_shell.activation.followDataset(&Qmdbpr, [](data::Query& q, const data::Session& s) {
        q.setParam(QStringLiteral("knig"), s.knig);
        q.setParam(QStringLiteral("godina"), s.godina);
    });
    m_shell.activation.followDataset(&Qmdb_konta, [](data::Query& q, const data::Session& s) { q.setParam(QStringLiteral("knig"), s.knig); });

    Qmdb_konta.setObjectName(QStringLiteral("Qmdb_konta"));
    Qmdb_konta.setSql(QStringLiteral("select * from obrazcik1 where (knig=:knig) and (obrazec='MDB')"));
    Qmdb_konta.setUpdatingTable(QStringLiteral("obrazcik1"));
    Qmdb_konta.setKeyFields(QStringLiteral("idobrazcik1"));
    Qmdb_konta.setWriteRule([this] { return tenantWriteRule(); });
    Qmdb_konta.onNewRecord = [this](Dataset& ds) {
        F(ds, "knig")->setAsInteger(session().knig);
        // Has to match the 'MDB' in the query's filter. With another value the row would not be
        // found again, and openMdb would append a further one at each opening.
        F(ds, "obrazec")->setAsString(QLatin1String(MdbForm));
        F(ds, "konto_dolguva")->setAsString(QStringLiteral("8100"));
        F(ds, "konto_pobaruva")->setAsString(QStringLiteral("23301"));
    };
}

data::Session Dm7Statutory::session() const { return m_shell.scope(); }

// Used for rows that belong to one client and year. The rule is built from the current activation
// at each call, so it should not be kept across a switch of session.
data::WriteRule Dm7Statutory::writeRule() const
{
    return data::WriteRule(m_shell.activation.current(), data::Right("f01"), data::WriteScope::Year);
}

// Needs the same right f01 but is not tied to the year. It serves tables kept per knig and shared
// by its clients: percentages, posting accounts and interest rates.
data::WriteRule Dm7Statutory::tenantWriteRule() const
{
    return data::WriteRule(m_shell.activation.current(), data::Right("f01"), data::WriteScope::Any);
}

MonthlyAdvances Dm7Statutory::advances()
{
    // The function captures this object, so the returned MonthlyAdvances must not outlive it.
    return MonthlyAdvances(m_conn, [this] { return writeRule(); });
}

QString Dm7Statutory::clientVid() const
{
    const data::Session s = session();
    return m_conn.scalar(data::Sql("select vid from clients where knig=? and client=? limit 1", {s.knig, s.client})).toString();
}

void Dm7Statutory::openMdb()
{
    const data::Session s = session();
    // The percentages open before Qmdb2, whose procent2 is looked up in them.
    data::reopen(Qmdbpr, {{"knig", s.knig}, {"godina", s.godina}});
    data::reopen(Qmdb1, {{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}});
    data::reopen(Qmdb12, {{"knig", s.knig}, {"client", s.client}, {"godina", s.godina - 1}});
    data::reopen(Qmdb2, {{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}});
    data::reopen(Qmdb_konta, {{"knig", s.knig}});
    // A knig without an accounts row gets one with the defaults from onNewRecord. The first
    // opening can therefore write to the database, under tenantWriteRule.
    if (Qmdb_konta.isEmpty()) {
        Qmdb_konta.append();
        Qmdb_konta.post();
    }
}

// Takes the amounts from the current rows of the open datasets and rounds them to whole units;
// only the client's vid is read from the database.
MdbYear Dm7Statutory::year() const
{
    MdbYear y;
    y.mesobvrska = data::amount(Qmdb1, "mesobvrska").roundToUnits();
    y.mesobvrskaLani = data::amount(Qmdb12, "mesobvrska").roundToUnits();
    y.pretakontacija = data::amount(Qmdb1, "pretakontacija").roundToUnits();
    y.withoutRevaluation = mdbWithoutRevaluation(clientVid());
    // With Qmdbpr closed the percentages stay empty. The rows are read by index, so the dataset's
    // current row does not move while the user is working in it.
    if (Qmdbpr.isActive()) {
        const int mesec = Qmdbpr.fieldByName(QStringLiteral("mesec"))->index();
        const int procent = Qmdbpr.fieldByName(QStringLiteral("procent"))->index();
        for (int row = 0; row < Qmdbpr.rowCount(); ++row)
            y.procent.insert(Qmdbpr.valueAt(row, mesec).toInt(), Qmdbpr.currencyAt(row, procent));
    }
    return y;
}

void Dm7Statutory::mdb_presmetano()
{
    Dataset& q = Qmdb2;
    // The result is written into the row being edited, so outside an edit there is nothing to do.
    if (!data::editing(q))
        return;
    MdbMonth m;
    m.mesec = F(q, "mesec")->asInteger();
    m.presmetano = F(q, "presmetano")->asCurrency().roundToUnits();
    m.nalog = F(q, "nalog")->asString();
    const qint64 advance = mdbAdvance(m, year());
    // The comparison is in whole units: a stored 1500.40 counts as 1500, so an advance of 1500
    // leaves the field untouched.
    if (advance != m.presmetano)
        F(q, "presmetano")->setAsCurrency(core::Currency::fromUnits(advance));
}

void Dm7Statutory::mdb_sredikoloni()
{
    // Pending edits have to be finished first, because the recalculation works through the
    // connection and would not see values still held in a row.
    for (data::Query* q : {&Qmdb1, &Qmdb12, &Qmdb2})
        if (q->isActive())
            q->checkBrowseMode();
    const int current = Qmdb2.isActive() ? Qmdb2.recNo() : 0;
    Qmdb2.disableControls();
    // The guard also runs when the recalculation throws, so the controls are not left disabled.
    // The position is kept by row number: row 5 is restored if at least five rows remain,
    // otherwise the cursor stays where the refresh put it.
    const auto restore = qScopeGuard([&] {
        if (current > 0 && current <= Qmdb2.recordCount())
            Qmdb2.setRecNo(current);
        Qmdb2.enableControls();
    });
    advances().recalculate(session(), clientVid());
    // The recalculation bypasses the datasets, so this year's header and months are read again to
    // show its results.
    for (data::Query* q : {&Qmdb1, &Qmdb2})
        if (q->isActive())
            q->refresh();
}

} // namespace kovra::statutory
