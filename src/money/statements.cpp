/*
 * Builds the memory tables that bank statements are read into, and the queries on ak2, crnismetki
 * and banki_sifri behind the statement scheme. The two constructors do most of the work: they hang
 * handlers on fields and datasets that run later, when a row is typed, calculated or written.
 * StatementScheme asks its session callback anew at each of those moments, while the rows on show
 * follow a changed tenant or client only after reopen. The classes meet in the official accounts:
 * officialAccounts gathers them in the trimmed form that setOfficialAccounts needs, and the crni
 * flag of a line is looked up there.
 */
#include "money/statements.h"

#include "data/fields.h"
#include "money/rights.h"

#include <tuple>

namespace kovra::money {

using data::Dataset;
using data::Field;
using data::FieldType;
using data::Query;

namespace {

using data::F;

using FieldList = std::initializer_list<std::tuple<const char*, FieldType, int>>;

// Makes the table; text longer than its field is stored cut to the width.
void makeTable(data::MemTable& t, const char* name, FieldList fields)
{
    t.setObjectName(QLatin1String(name));
    for (const auto& [field, type, size] : fields)
        t.addFieldDef(QLatin1String(field), type, size);
    t.createTable();
    // The kind test passes over calculated fields added before the call. The assignment replaces
    // any onChange a text field had, so a handler of one's own has to be set after makeTable and
    // must then keep the width itself.
    for (int i = 0; i < t.fieldCount(); ++i)
        if (t.field(i)->dataType() == FieldType::String && t.field(i)->kind() == data::FieldKind::Data)
            t.field(i)->onChange = [](Field& f) {
                // The length test also ends any repetition: should setAsString fire onChange
                // again, the text already fits. In opis1, 70 wide, a text of 80 characters keeps
                // its first 70.
                if (f.asString().size() > f.size())
                    f.setAsString(f.asString().left(f.size()));
            };
}

} // namespace

// Takes the same right and scope as schemeWriteRefusal. Change the two together, or a change let
// through at its start could be refused when it is written.
data::WriteRule statementWriteRule(const data::Session& s)
{
    return data::WriteRule(s, statementRight(), data::WriteScope::Any);
}

std::optional<data::Refusal> schemeWriteRefusal(const data::Session& s)
{
    return data::writeRefusal(s, statementRight(), data::WriteScope::Any);
}

// The calculation handler of Mizvod2 captures this, so the object must not be copied: a copied
// handler would go on reading the accounts of the first object.
StatementTables::StatementTables()
{
    const FieldType S = FieldType::String, I = FieldType::Integer, D = FieldType::Date, C = FieldType::Currency;
    const int none = 0;
    makeTable(Mizvod1, "Mizvod1",
           {{"smetka", S, 18}, {"data", D, none}, {"izvod", I, none}, {"prethodna", C, none}, {"dolguva", C, none}, {"pobaruva", C, none},
            {"sostojba", C, none}, {"nalog", S, 10}, {"knizen", I, none}});
    Mizvod1.addIndex(QStringLiteral("izvod"), QStringLiteral("izvod"));
    Mizvod1.setIndexName(QStringLiteral("izvod"));
    F(Mizvod1, "data")->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    for (const char* c : {"prethodna", "dolguva", "pobaruva", "sostojba"})
        F(Mizvod1, c)->setDisplayFormat(QStringLiteral("#,##0"));

    // Added ahead of makeTable because that call ends by creating the table.
    Mizvod2.addCalculatedField(QStringLiteral("crni"), I);
    makeTable(Mizvod2, "Mizvod2",
           {{"smetka", S, 18}, {"opis1", S, 70}, {"smetka2", S, 18}, {"dolguva", C, none}, {"pobaruva", C, none}, {"firma", I, none},
            {"fir_ime", S, 40}, {"cel_doznaka", S, 40}, {"povikuvanje", S, 40}, {"izvod", I, none}, {"data", D, none},
            {"red", I, none}, {"baraj", S, 80}, {"sifra", S, 3}, {"konto", S, 10}, {"zadolz", S, 24}});
    // Lines sort by date and then by red, not by izvod: lines of two statements with the same date
    // are mixed by their red.
    Mizvod2.addIndex(QStringLiteral("data"), QStringLiteral("data;red"));
    Mizvod2.setIndexName(QStringLiteral("data"));
    for (const char* c : {"dolguva", "pobaruva"})
        F(Mizvod2, c)->setDisplayFormat(QStringLiteral("#,###"));
    Mizvod2.onCalcFields = [this](Dataset& ds) {
        F(ds, "crni")->setAsInteger(isOfficialAccount(F(ds, "smetka2")->asString()) ? 1 : 0);
    };

    makeTable(Mraspored, "Mraspored", {{"red", I, none}, {"vvrska", S, 20}, {"saldo", I, none}, {"iznos", I, none}});
    Mraspored.addIndex(QStringLiteral("red"), QStringLiteral("red"));
    Mraspored.setIndexName(QStringLiteral("red"));
}

// The accounts must arrive trimmed. isOfficialAccount trims only the account it is asked about, so
// an entry with a trailing space would never match.
void StatementTables::setOfficialAccounts(const QSet<QString>& accounts) { m_official = accounts; }

bool StatementTables::isOfficialAccount(const QString& account) const
{
    // A blank account is never official, even if the set holds an empty entry, which
    // officialAccounts yields for a row with a blank smetka.
    const QString a = account.trimmed();
    return !a.isEmpty() && m_official.contains(a);
}

void StatementTables::emptyAll()
{
    Mizvod2.emptyTable();
    Mizvod1.emptyTable();
    Mraspored.emptyTable();
}

// The handlers set here capture this and call m_session later, so the callback has to stay usable
// as long as the datasets are.
StatementScheme::StatementScheme(data::Connection& conn, std::function<data::Session()> session)
    : m_session(std::move(session))
{
    for (Query* q : {&Qak2, &Qakban, &Qakt, &Qcrnismetki, &Qbanki_sifri})
        q->setConnection(&conn);
    Qak2.setObjectName(QStringLiteral("Qak2"));
    Qakban.setObjectName(QStringLiteral("Qakban"));
    Qakt.setObjectName(QStringLiteral("Qakt"));
    // Three views of one table, written back by the same key. The pair vidkn and id keeps them
    // apart: IZV with * for rules, IZV with + for bank accounts, TRZ with T for treasury postings.
    for (Query* q : {&Qak2, &Qakban, &Qakt}) {
        q->setUpdatingTable(QStringLiteral("ak2"));
        q->setKeyFields(QStringLiteral("idak2"));
    }
    Qak2.setSql(QStringList{QStringLiteral("select * from ak2"),
                            QStringLiteral("where (knig=:knig) and (vidkn='IZV') and (id='*')"),
                            QStringLiteral("order by vidkn, mag2")});
    Qakban.setSql(QStringList{QStringLiteral("select * from ak2"),
                              QStringLiteral("where (knig=:knig) and (vidkn='IZV') and (id='+') and (red=:client)"),
                              QStringLiteral("order by mag2")});
    Qakt.setSql(QStringList{QStringLiteral("select * from ak2"),
                            QStringLiteral("where (knig=:knig) and (vidkn='TRZ') and (id='T')"),
                            QStringLiteral("order by konto")});
    // knig, vidkn and id repeat the conditions of the select above. A new row with other values
    // would be stored but be gone from Qak2 after the next reopen.
    Qak2.onNewRecord = [this](Dataset& ds) {
        for (const char* c : {"konto", "k14", "dod1", "dod2", "firma", "dolguva", "pobaruva", "mag2", "zadolz", "grnal"})
            F(ds, c)->setAsString(QString());
        F(ds, "knig")->setAsInteger(m_session().knig);
        F(ds, "vidkn")->setAsString(QStringLiteral("IZV"));
        F(ds, "id")->setAsString(QStringLiteral("*"));
    };
    Qak2.addDataField(QStringLiteral("zadolz"), FieldType::String, 24)->onChange = [](Field& f) {
        const QString t = f.asString().trimmed();
        // Writes back only when trimming changed something, so the handler does not keep setting
        // off itself.
        if (t != f.asString())
            f.setAsString(t);
    };
    Qakban.onNewRecord = [this](Dataset& ds) {
        // One copy of the session serves both knig and client, so the two belong together. In
        // these rows red holds the client number, which the select compares with :client.
        const data::Session s = m_session();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "vidkn")->setAsString(QStringLiteral("IZV"));
        F(ds, "id")->setAsString(QStringLiteral("+"));
        F(ds, "red")->setAsInteger(s.client);
        F(ds, "grnal")->setAsString(QStringLiteral("10"));
    };
    Qakt.onNewRecord = [this](Dataset& ds) {
        F(ds, "knig")->setAsInteger(m_session().knig);
        F(ds, "vidkn")->setAsString(QStringLiteral("TRZ"));
        F(ds, "id")->setAsString(QStringLiteral("T"));
    };

    Qcrnismetki.setObjectName(QStringLiteral("Qcrnismetki"));
    Qcrnismetki.setUpdatingTable(QStringLiteral("crnismetki"));
    Qcrnismetki.setKeyFields(QStringLiteral("idcrnismetki"));
    Qcrnismetki.setSql(QStringList{QStringLiteral("select * from crnismetki"), QStringLiteral("where (knig=:knig)"),
                                   QStringLiteral("order by smetka")});
    Qcrnismetki.onNewRecord = [this](Dataset& ds) { F(ds, "knig")->setAsInteger(m_session().knig); };

    // A change the session may not make is dropped silently before it
    // starts; the rows are written under the statements' rule.
    auto schemeGuard = [this](Dataset& d) {
        // Asks for the session at the time of the change, so a right gained or lost since the
        // constructor ran counts at once.
        if (schemeWriteRefusal(m_session()))
            d.abortSilently();
    };
    // Qbanki_sifri is left out: it is read only and needs neither guard nor write rule.
    for (Query* q : {&Qak2, &Qakban, &Qakt, &Qcrnismetki}) {
        q->beforeInsert = q->beforeEdit = q->beforeDelete = schemeGuard;
        q->setWriteRule([this] { return statementWriteRule(m_session()); });
    }

    Qbanki_sifri.setObjectName(QStringLiteral("Qbanki_sifri"));
    Qbanki_sifri.setReadOnly(true);
    Qbanki_sifri.setSql(QStringList{QStringLiteral("select * from banki_sifri"), QStringLiteral("order by sifra")});
}

void StatementScheme::close()
{
    for (Query* q : {&Qak2, &Qakban, &Qakt, &Qcrnismetki, &Qbanki_sifri})
        q->close();
}

void StatementScheme::reopen()
{
    // The datasets are closed first, then given their parameters, then opened, so that each select
    // runs with the new values. Qbanki_sifri has no parameters and is only opened again.
    close();
    const data::Session s = m_session();
    for (Query* q : {&Qak2, &Qakban, &Qakt, &Qcrnismetki})
        q->setParam(QStringLiteral("knig"), s.knig);
    Qakban.setParam(QStringLiteral("client"), s.client);
    for (Query* q : {&Qak2, &Qakban, &Qakt, &Qcrnismetki, &Qbanki_sifri})
        q->open();
}

QSet<QString> StatementScheme::officialAccounts() const
{
    QSet<QString> set;
    // The column is looked up once and the rows are read by number. Accounts that differ only in
    // outer spaces fall together into one entry.
    const int col = F(Qcrnismetki, "smetka")->index();
    for (int row = 0; row < Qcrnismetki.rowCount(); ++row)
        set.insert(Qcrnismetki.valueAt(row, col).toString().trimmed());
    return set;
}

} // namespace kovra::money
