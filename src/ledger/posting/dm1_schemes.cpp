/*
 * Holds the datasets behind the scheme editor: kinds in Qak0, scheme and description rows in Qak2
 * and Qak3 as details of the current kind, the document list, and two in-memory tables for the
 * letters and the preview. The constructor gives the queries their SQL and rules; setUpSchemes
 * binds them to a connection and opens them; openKinds and openDocuments refill the document list.
 * Session activations replace scope and liveServer, which parameters, new-row defaults and write
 * checks read. Edits pass through the before-handlers to guardWrite, and field changes through
 * normalise.
 */
#include "ledger/posting/dm1_schemes.h"

#include "core/text.h"
#include "data/guard.h"
#include "data/sql.h"
#include "shell/dm1shell.h"

namespace kovra::ledger {

using data::Dataset;
using data::Field;
using data::FieldType;

namespace {

// A rule that puts its field into a normal form: write only when it differs,
// so the change handler that runs again on the new value stops.
void normalise(Field& f, const QString& value)
{
    if (f.asString() != value)
        f.setAsString(value);
}

} // namespace

// The hub keeps hold of Qak0, QList, this object and the shell, so they must outlive its calls.
// Qak2 and Qak3 are not registered here: they hang on the current row of Qak0 through DQak0.
void Dm1Schemes::followSession(shell::Dm1Shell& shell)
{
    using data::Query;
    using data::Session;
    data::SessionHub& hub = shell.activation;
    hub.followDataset(&Qak0, [](Query& q, const Session& s) { q.setParam(QStringLiteral("knig"), s.knig); });
    hub.followDataset(&QList, [](Query& q, const Session& s) { q.setParam(QStringLiteral("kcg"), s.kcg()); });
    // scope and liveServer are copies taken at activation: a change in the shell reaches
    // guardWrite and writeSession only with the next activation, unless a caller sets the members.
    hub.onActivation([this, &shell](const Session& s, bool) {
        scope = PostingScope::fromSession(s);
        liveServer = shell.liveServer();
    });
}

// Qmag, Qmag_dok and Msema0 are references to datasets this object does not own, so their owners
// must outlive it. The body opens no query itself; that waits for the connection in setUpSchemes.
Dm1Schemes::Dm1Schemes(shell::Dm1Shell& shell, WarehouseLists warehouses)
    : Qmag(warehouses.Qmag), Qmag_dok(warehouses.Qmag_dok), Msema0(shell.Msema0),
      m_postavigrupa(std::move(warehouses.postavigrupa))
{
    Qak0.setObjectName(QStringLiteral("Qak0"));
    Qak0.setSql(QStringList{"select * from ak0", "where knig=:knig", "order by vidkn"});
    Qak2.setObjectName(QStringLiteral("Qak2"));
    Qak2.setSql(QStringList{"select * from ak2", "where (knig=:knig) and (vidkn=:vidkn)", "order by red"});
    Qak2.setMasterSource(&DQak0);
    Qak3.setObjectName(QStringLiteral("Qak3"));
    Qak3.setSql(QStringList{"select * from ak3", "where (knig=:knig) and (vidkn=:vidkn)", "order by red"});
    Qak3.setMasterSource(&DQak0);

    QList.setObjectName(QStringLiteral("QList"));
    // The last condition drops documents whose dokbroj1 is empty or null, since a comparison with
    // null is not true in SQL.
    QList.setSql(QStringList{"select iddok1, dokbroj1, broj, cbroj, data, faktura, mag2, vogotovo from dok1",
                             "where (kcg=:kcg) and (mag=:mag) and (dok=:dok) and (dokbroj1>'')", "order by broj"});
    QList.setReadOnly(true);

    // The rule is built from scope when the query asks for it, not now, so a later change of
    // tenant or rights takes effect without setting the rule again.
    for (data::Query* q : std::initializer_list<data::Query*>{&Qak0, &Qak2, &Qak3})
        q->setWriteRule([this] { return SchemeStore::writeRule(writeSession()); });
    Qak0.onNewRecord = [this](Dataset& ds) { Qak0NewRecord(ds); };
    Qak0.beforeInsert = [this](Dataset& ds) { guardWrite(ds); };
    Qak0.beforeEdit = [this](Dataset& ds) { guardWrite(ds); };
    Qak0.beforeDelete = [this](Dataset& ds) { Qak0BeforeDelete(ds); };
    Qak0.addDataField(QStringLiteral("vidkn"), FieldType::String, 10)->onChange = [this](Field& f) {
        Qak0vidknChange(f);
    };
    for (data::Query* q : {&Qak2, &Qak3}) {
        q->onNewRecord = [this](Dataset& ds) { rowNewRecord(ds); };
        // The rows are counted before the insert so that the new one is not included; rowNewRecord
        // turns the count into its red. Qak2 and Qak3 share the counter, which each insert sets
        // anew.
        q->beforeInsert = [this](Dataset& ds) {
            guardWrite(ds);
            m_rowsBefore = ds.recordCount();
        };
        q->beforeEdit = [this](Dataset& ds) { guardWrite(ds); };
        q->beforeDelete = [this](Dataset& ds) { guardWrite(ds); };
    }
    Qak2.addDataField(QStringLiteral("konto"), FieldType::String, 10)->onChange = [this](Field& f) { Qak2kontoChange(f); };
    Qak2.addDataField(QStringLiteral("k14"), FieldType::String, 10)->onChange = [this](Field& f) { Qak2k14Change(f); };
    for (const char* name : {"dod1", "dod2", "firma"})
        Qak2.addDataField(QLatin1String(name), FieldType::String, 10)->onChange = [this](Field& f) {
            Qak2KeyboardChange(f);
        };
    // In a scheme row these two hold formula text over the letters, which formulaAmount evaluates,
    // so they are strings here and currency in Mknizi.
    for (const char* name : {"dolguva", "pobaruva"})
        Qak2.addDataField(QLatin1String(name), FieldType::String, 20)->onChange = [this](Field& f) {
            Qak2KeyboardChange(f);
        };

    Mknizi.setObjectName(QStringLiteral("Mknizi"));
    Mknizi.addFieldDef(QStringLiteral("nalog"), FieldType::String, 12);
    Mknizi.addFieldDef(QStringLiteral("konto"), FieldType::String, 10);
    Mknizi.addFieldDef(QStringLiteral("konto_ime"), FieldType::String, 120);
    Mknizi.addFieldDef(QStringLiteral("firma"), FieldType::Integer);
    Mknizi.addFieldDef(QStringLiteral("firma_ime"), FieldType::String, 120);
    Mknizi.addFieldDef(QStringLiteral("data"), FieldType::Date);
    Mknizi.addFieldDef(QStringLiteral("opis"), FieldType::String, 60);
    Mknizi.addFieldDef(QStringLiteral("dolguva"), FieldType::Currency);
    Mknizi.addFieldDef(QStringLiteral("pobaruva"), FieldType::Currency);
    Mknizi.addFieldDef(QStringLiteral("red"), FieldType::Integer);
    Mknizi.addFieldDef(QStringLiteral("dokbroj1"), FieldType::String, 45);
    Mknizi.createTable();
    // Comes last, so that an activation finds the queries with their SQL and handlers in place.
    followSession(shell);
}

// scope must be set before this call, because knig is taken from it here and not only from the
// hub. The kinds are opened before their detail rows, whose vidkn comes from the current kind.
void Dm1Schemes::setUpSchemes(data::Connection& conn)
{
    m_conn = &conn;
    for (data::Query* q : std::initializer_list<data::Query*>{&Qak0, &Qak2, &Qak3, &QList})
        q->setConnection(&conn);
    for (data::Query* q : std::initializer_list<data::Query*>{&Qak0, &Qak2, &Qak3})
        q->setParam(QStringLiteral("knig"), scope.knig);
    Qak0.close();
    Qak0.open();
    Qak2.open();
    Qak3.open();
    // The warehouse list is shared with the goods part, so an open one is left as it stands.
    if (!Qmag.isActive())
        Qmag.open();
    m_letters = loadVariables(conn, {1, 2});
    showVariables(nullptr);
}

// The order matters: the callback reopens the kinds first, and openDocuments then reads dok from
// their current row.
void Dm1Schemes::openKinds(int vid)
{
    m_postavigrupa(vid);
    openDocuments();
}

// Reads the current rows of Qmag and Qmag_dok, so it has to run again when either moves. With no
// row in one of them the parameter becomes an empty string instead of a read from a missing row.
void Dm1Schemes::openDocuments()
{
    QList.close();
    QList.setParam(QStringLiteral("kcg"), scope.kcg());
    QList.setParam(QStringLiteral("mag"), Qmag.isEmpty() ? QString() : Qmag.fieldByName(QStringLiteral("mag"))->asString());
    QList.setParam(QStringLiteral("dok"),
                   Qmag_dok.isEmpty() ? QString() : Qmag_dok.fieldByName(QStringLiteral("dok"))->asString());
    QList.open();
}

void Dm1Schemes::showVariables(const SourceDocument* doc)
{
    Msema0.disableControls();
    Msema0.emptyTable();
    // The amounts go into a separate table and m_letters stays without them, so one document's
    // figures cannot leak into the next call.
    const VariableTable vars = doc ? withAmounts(m_letters, *doc) : m_letters;
    for (const auto& v : vars.rows()) {
        Msema0.append();
        Msema0.fieldByName(QStringLiteral("vid"))->setAsInteger(v.vid);
        Msema0.fieldByName(QStringLiteral("znak"))->setAsString(v.znak);
        Msema0.fieldByName(QStringLiteral("opis"))->setAsString(v.opis);
        Msema0.fieldByName(QStringLiteral("pole"))->setAsString(v.pole);
        Msema0.fieldByName(QStringLiteral("iznos"))->setAsCurrency(v.iznos.value_or(core::Currency()));
        Msema0.post();
    }
    Msema0.first();
    Msema0.enableControls();
}

void Dm1Schemes::showPreview(const Preview& preview)
{
    // The preview of any module may come before the scheme window set the
    // part up: the names are then read on the program's connection.
    data::Connection& conn = m_conn ? *m_conn : data::Connection::main();
    // Reads a whole group into a hash with one query, so the loop below needs no query per line.
    // An account missing from the group simply shows an empty name.
    auto names = [&conn](const char* sql, const QString& group) {
        QHash<QString, QString> out;
        auto rs = conn.query(data::Sql(sql, {group}));
        while (rs.next())
            out.insert(rs.text(0), rs.text(1));
        return out;
    };
    const auto accounts = names("select konto, konto_ime from konta where kn_kgr=?", scope.kn_kgr);
    const auto partners = names("select firma, fir_ime from firmi where kn_fgr=?", scope.kn_fgr);
    Mknizi.disableControls();
    Mknizi.emptyTable();
    for (const auto& l : preview) {
        Mknizi.append();
        Mknizi.fieldByName(QStringLiteral("nalog"))->setAsString(l.nalog);
        Mknizi.fieldByName(QStringLiteral("konto"))->setAsString(l.konto);
        Mknizi.fieldByName(QStringLiteral("konto_ime"))->setAsString(accounts.value(l.konto));
        Mknizi.fieldByName(QStringLiteral("firma"))->setAsInteger(l.firma);
        // A line without a partner carries firma 0 and keeps firma_ime unset. The hash is keyed by
        // text, hence the conversion of the number.
        if (l.firma > 0)
            Mknizi.fieldByName(QStringLiteral("firma_ime"))->setAsString(partners.value(QString::number(l.firma)));
        Mknizi.fieldByName(QStringLiteral("data"))->setAsDate(l.data);
        Mknizi.fieldByName(QStringLiteral("opis"))->setAsString(l.opis);
        Mknizi.fieldByName(QStringLiteral("dolguva"))->setAsCurrency(l.dolguva);
        Mknizi.fieldByName(QStringLiteral("pobaruva"))->setAsCurrency(l.pobaruva);
        Mknizi.fieldByName(QStringLiteral("red"))->setAsInteger(l.red);
        Mknizi.fieldByName(QStringLiteral("dokbroj1"))->setAsString(l.dokbroj1);
        Mknizi.post();
    }
    Mknizi.first();
    Mknizi.enableControls();
}

data::Session Dm1Schemes::writeSession() const { return scope.session(QString()); }

// Called from the before-handlers, so without a live server the insert, edit or delete is dropped
// with no message to the user.
void Dm1Schemes::guardWrite(Dataset& ds) const
{
    if (!liveServer)
        ds.abortSilently();
}

void Dm1Schemes::Qak0NewRecord(Dataset& ds)
{
    ds.fieldByName(QStringLiteral("knig"))->setAsInteger(scope.knig);
}

// Only checks that writing is allowed. The dependent rows are removed in KindQuery::writeDelete,
// inside the same transaction as the kind.
void Dm1Schemes::Qak0BeforeDelete(Dataset& ds)
{
    guardWrite(ds);
}

// The two statements on ak2 and ak3 go straight to the connection, so the delete handlers and
// write rules of Qak2 and Qak3 do not run for them. An exception on the way skips the commit.
void Dm1Schemes::KindQuery::writeDelete(int storeIndex)
{
    data::Connection& c = connection();
    data::Transaction tx(c);
    // The kind's rows go with it, so no scheme row outlives its kind; the
    // kind's own delete passes the write rule first.
    const QVariant knig = fieldByName(QStringLiteral("knig"))->value();
    // Both keys are copied before the delete, so the statements after it do not depend on what the
    // fields show by then.
    const QVariant vidkn = fieldByName(QStringLiteral("vidkn"))->value();
    data::Query::writeDelete(storeIndex);
    c.exec(data::Sql("delete from ak2 where (knig=?) and (vidkn=?)", {knig, vidkn}));
    c.exec(data::Sql("delete from ak3 where (knig=?) and (vidkn=?)", {knig, vidkn}));
    tx.commit();
}

void Dm1Schemes::Qak0vidknChange(Field& f)
{
    normalise(f, core::mb_en2(f.asString()));
}

void Dm1Schemes::rowNewRecord(Dataset& ds)
{
    ds.fieldByName(QStringLiteral("knig"))->setAsInteger(scope.knig);
    ds.fieldByName(QStringLiteral("vidkn"))->setAsString(Qak0.fieldByName(QStringLiteral("vidkn"))->asString());
    // The number comes from the row count: the first row gets 0, and a row added to three existing
    // ones gets 15. The steps of five leave room to place a row between two others, as the queries
    // order by red.
    ds.fieldByName(QStringLiteral("red"))->setAsInteger(5 * m_rowsBefore);
}

void Dm1Schemes::Qak2kontoChange(Field& f)
{
    normalise(f, f.asString().trimmed());
}

void Dm1Schemes::Qak2k14Change(Field& f)
{
    normalise(f, core::mb_en2(f.asString()));
}

// Serves dod1, dod2, firma, dolguva and pobaruva. They go through mb_en, while vidkn and k14 go
// through mb_en2, so the two handlers are not interchangeable.
void Dm1Schemes::Qak2KeyboardChange(Field& f)
{
    normalise(f, core::mb_en(f.asString()));
}

} // namespace kovra::ledger
