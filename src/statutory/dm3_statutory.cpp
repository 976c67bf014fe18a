/*
 * Sets up the datasets behind the annual accounts and builds the engine that evaluates their
 * formulas. Definitions (Qxml00), formula rows (Qxml01), stored results (Qxml02) and the in-memory
 * first calculation (Mxml0) are tied together by one text key, aopisp, through which lookup fields
 * and the engine find a position. The constructor only configures the persistent queries, so the
 * caller must set their parameters and open them before lookups or formulas give values. New rows
 * take their keys from the session, and the first calculation is discarded when the client-year
 * changes.
 */
#include "statutory/dm3_statutory.h"

#include "data/fields.h"
#include "data/guard.h"
#include "shell/dm1shell.h"

namespace kovra::statutory {

using data::Dataset;
using data::F;
using data::FieldType;

// Takes references to the connection and the shell, and its handlers capture `this`, so both must
// outlive the object, and the object must outlive its use by the shell's activation.
Dm3Statutory::Dm3Statutory(data::Connection& conn, shell::Dm1Shell& shell)
    : balances(&conn), m_conn(conn), m_shell(shell)
{
    Qxml00.setObjectName(QStringLiteral("Qxml00"));
    // The key aopisp joins number and suffix: aop 51 with isp "a" gives "51a". The other selects
    // build it the same way, and the key stored in Mxml0 has to match it or the lookups find
    // nothing.
    Qxml00.setSql(QStringList{QStringLiteral("select a.*, concat(a.aop, a.isp) as aopisp from xml00 a"),
                              QStringLiteral("where (a.obrazec=:obrazec) and (a.godina=:godina)"),
                              QStringLiteral("order by a.aop, a.isp")});
    Qxml00.setReadOnly(true);

    Qxml01.setObjectName(QStringLiteral("Qxml01"));
    // The inner join drops a formula row whose position has no definition for the same form and
    // year. Columns taken from xml00 are for display; saving goes to xml01 only.
    Qxml01.setSql(QStringList{
        QStringLiteral("select a.*, b.vid, b.opis, b.caop, b.nivo, b.formula as formula0, b.formula3,"),
        QStringLiteral(" concat(a.aop, a.isp) as aopisp from xml01 a"),
        QStringLiteral("inner join xml00 b on (b.obrazec=a.obrazec) and (b.godina=a.godina) and (b.aop=a.aop) and (b.isp=a.isp)"),
        QStringLiteral("where (a.knig=:knig) and (a.obrazec=:obrazec) and (a.godina=:godina)"),
        QStringLiteral("order by a.aop, a.isp, a.idxml01")});
    Qxml01.setUpdatingTable(QStringLiteral("xml01"));
    Qxml01.setKeyFields(QStringLiteral("idxml01"));
    Qxml01.setWriteRule([this] { return writeRule(); });
    // The first calculation is shown beside each formula row by lookup and is not stored in xml01,
    // so it disappears when Mxml0 is emptied.
    Qxml01.addLookupField(QStringLiteral("tekovna2"), FieldType::LargeInt, 0, QStringLiteral("aopisp"), &Mxml0,
                          QStringLiteral("aopisp"), QStringLiteral("tekovna"));
    Qxml01.addLookupField(QStringLiteral("minata2"), FieldType::LargeInt, 0, QStringLiteral("aopisp"), &Mxml0,
                          QStringLiteral("aopisp"), QStringLiteral("minata"));
    Qxml01.addLookupField(QStringLiteral("presmetka"), FieldType::String, 200, QStringLiteral("aopisp"), &Mxml0,
                          QStringLiteral("aopisp"), QStringLiteral("presmetka"));
    // The formula of the same position in the rows of Qxml01L, which must be opened with its own
    // year for this to show anything.
    Qxml01.addLookupField(QStringLiteral("formula_lani"), FieldType::String, 150, QStringLiteral("aopisp"), &Qxml01L,
                          QStringLiteral("aopisp"), QStringLiteral("formula2"));
    // A new formula row: the session's tenant and year, the client's form
    // set, the position of the current definition.
    Qxml01.onNewRecord = [this](Dataset& ds) {
        const data::Session s = session();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "godina")->setAsInteger(s.godina);
        // The form comes from the parameter Qxml00 was opened with and not from the session, and
        // the position from its current row. Qxml00 must therefore be open and standing on the
        // wanted definition before a row is added.
        F(ds, "obrazec")->setAsInteger(Qxml00.paramByName(QStringLiteral("obrazec")).asInteger());
        F(ds, "aop")->setAsInteger(data::number(Qxml00, "aop"));
        F(ds, "isp")->setAsString(data::text(Qxml00, "isp"));
        F(ds, "nnula")->setAsInteger(data::number(Qxml00, "nnula"));
    };

    Qxml01L.setObjectName(QStringLiteral("Qxml01L"));
    // The year has a parameter name of its own, :lani, so it is set apart from the :godina of
    // Qxml01.
    Qxml01L.setSql(QStringList{QStringLiteral("select a.*, concat(a.aop, a.isp) as aopisp from xml01 a"),
                               QStringLiteral("where (a.knig=:knig) and (a.obrazec=:obrazec) and (a.godina=:lani)"),
                               QStringLiteral("order by a.aop, a.isp, a.idxml01")});
    Qxml01L.setReadOnly(true);

    Qxml02.setObjectName(QStringLiteral("Qxml02"));
    Qxml02.setSql(QStringList{QStringLiteral("select a.*, concat(a.aop, a.isp) as aopisp from xml02 a"),
                              QStringLiteral("where (a.kcg=:kcg)"), QStringLiteral("order by a.aop, a.isp, a.idxml02")});
    Qxml02.setUpdatingTable(QStringLiteral("xml02"));
    Qxml02.setKeyFields(QStringLiteral("idxml02"));
    // Edits are held in the dataset until they are applied, so Qxml02a and other readers of xml02
    // do not see them before that.
    Qxml02.setCachedUpdates(true);
    Qxml02.setWriteRule([this] { return writeRule(); });
    // Puts the first calculation next to the stored figures: tekovna0 and minata0 come from Mxml0
    // and are never written to xml02.
    for (const auto& [name, from] : {std::pair{"tekovna0", "tekovna"}, {"minata0", "minata"}})
        Qxml02.addLookupField(QLatin1String(name), FieldType::LargeInt, 0, QStringLiteral("aopisp"), &Mxml0,
                              QStringLiteral("aopisp"), QLatin1String(from));
    // Formula and nnula come from the formula rows, the descriptive columns below from the
    // definitions. Both datasets have to be open for the form and year of the rows shown here,
    // otherwise these fields stay empty.
    Qxml02.addLookupField(QStringLiteral("formula"), FieldType::String, 150, QStringLiteral("aopisp"), &Qxml01,
                          QStringLiteral("aopisp"), QStringLiteral("formula2"));
    Qxml02.addLookupField(QStringLiteral("nnula"), FieldType::Integer, 0, QStringLiteral("aopisp"), &Qxml01,
                          QStringLiteral("aopisp"), QStringLiteral("nnula"));
    for (const auto& [name, type, size] : {std::tuple{"caop", FieldType::String, 3}, {"opis", FieldType::String, 150},
                                           {"nivo", FieldType::Integer, 0}, {"vid", FieldType::String, 3}})
        Qxml02.addLookupField(QLatin1String(name), type, size, QStringLiteral("aopisp"), &Qxml00, QStringLiteral("aopisp"),
                              QLatin1String(name));
    Qxml02.onNewRecord = [this](Dataset& ds) {
        const data::Session s = session();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "godina")->setAsInteger(s.godina);
        F(ds, "kcg")->setAsString(s.kcg());
        // The position is taken from the current row of Qxml00, so whoever adds rows for several
        // positions must move Qxml00 first.
        F(ds, "aop")->setAsInteger(data::number(Qxml00, "aop"));
        F(ds, "isp")->setAsString(data::text(Qxml00, "isp"));
    };

    // A separate reading of the stored results for the engine's final figures. It holds what was
    // in the database when it was last opened, so it must be reopened after xml02 changes.
    Qxml02a.setObjectName(QStringLiteral("Qxml02a"));
    Qxml02a.setSql(QStringLiteral("select aop, isp, tekovna3, minata3, concat(aop, isp) as aopisp from xml02 where (kcg=:kcg)"
                                  " order by aop, isp, idxml02"));
    Qxml02a.setReadOnly(true);
    Qxml02b.setObjectName(QStringLiteral("Qxml02b"));
    // The parameter is :kcg2, which lets another client-year be read while Qxml02a stays on its
    // own.
    Qxml02b.setSql(QStringLiteral("select aop, isp, tekovna3, concat(aop, isp) as aopisp from xml02 where (kcg=:kcg2)"
                                  " order by aop, isp, idxml02"));
    Qxml02b.setReadOnly(true);

    Qxml03.setObjectName(QStringLiteral("Qxml03"));
    Qxml03.setSql(QStringLiteral("select * from xml03 where (kcg=:kcg)"));
    Qxml03.setUpdatingTable(QStringLiteral("xml03"));
    Qxml03.setKeyFields(QStringLiteral("idxml03"));
    Qxml03.setWriteRule([this] { return writeRule(); });
    // Pairs each of the four activity codes with its description: dejnost2, for example, is looked
    // up as kod in Qxml_dejnosti and shown as opisdejn2.
    for (int i = 0; i <= 3; ++i)
        Qxml03.addLookupField(QStringLiteral("opisdejn%1").arg(i), FieldType::String, 200, QStringLiteral("dejnost%1").arg(i),
                              &Qxml_dejnosti, QStringLiteral("kod"), QStringLiteral("opis"));
    Qxml03.onNewRecord = [this](Dataset& ds) {
        const data::Session s = session();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "godina")->setAsInteger(s.godina);
        F(ds, "kcg")->setAsString(s.kcg());
    };

    // A switch of client or year applies pending values under the session
    // they were typed in and reads the new client-year's rows.
    shell.activation.followDataset(&Qxml02, [](data::Query& q, const data::Session& s) { q.setParam(QStringLiteral("kcg"), s.kcg()); });
    shell.activation.onActivation([this](const data::Session& s, bool) {
        // firstKcg names the client-year whose first calculation Mxml0 holds. On a switch to
        // another one the table is emptied, because the engine would otherwise read the former
        // client's figures under the same position keys. Activating the same client-year again
        // keeps the calculation.
        if (firstKcg != s.kcg()) {
            Mxml0.emptyTable();
            firstKcg.clear();
        }
    });
    shell.activation.followDataset(&Qxml03, [](data::Query& q, const data::Session& s) { q.setParam(QStringLiteral("kcg"), s.kcg()); });

    Qxml_dejnosti.setObjectName(QStringLiteral("Qxml_dejnosti"));
    Qxml_dejnosti.setSql(QStringLiteral("select * from xml_dejnosti order by kod"));
    Qxml_dejnosti.setReadOnly(true);
    Qxml_drustva.setObjectName(QStringLiteral("Qxml_drustva"));
    Qxml_drustva.setSql(QStringLiteral("select * from xml_drustva order by obrazec"));
    Qxml_drustva.setReadOnly(true);

    Mxml0.setObjectName(QStringLiteral("Mxml0"));
    Mxml0.addFieldDef(QStringLiteral("aop"), FieldType::Integer);
    Mxml0.addFieldDef(QStringLiteral("tekovna"), FieldType::LargeInt);
    Mxml0.addFieldDef(QStringLiteral("minata"), FieldType::LargeInt);
    Mxml0.addFieldDef(QStringLiteral("presmetka"), FieldType::String, 200);
    Mxml0.addFieldDef(QStringLiteral("isp"), FieldType::String, 5);
    // Room for an isp of 5 characters and an aop of up to 9 digits.
    Mxml0.addFieldDef(QStringLiteral("aopisp"), FieldType::String, 14);
    // The lookups of Qxml01 and Qxml02 and those of engine() all search this column.
    Mxml0.addIndex(QStringLiteral("byAopisp"), QStringLiteral("aopisp"));
    Mxml0.createTable();
    Mxml0.onNewRecord = [](Dataset& ds) {
        F(ds, "tekovna")->setAsLargeInt(0);
        F(ds, "minata")->setAsLargeInt(0);
    };
    // The key is derived at each post, so code that fills the table sets only aop and isp and
    // cannot leave the key out of step with them.
    Mxml0.beforePost = [](Dataset& ds) {
        F(ds, "aopisp")->setAsString(aopisp(F(ds, "aop")->asInteger(), F(ds, "isp")->asString()));
    };

    Mzlist.setObjectName(QStringLiteral("Mzlist"));
    Mzlist.addFieldDef(QStringLiteral("sint"), FieldType::String, 5);
    for (const char* name : {"dolguva", "pobaruva", "saldo", "dolguva0", "pobaruva0", "saldo0", "fi", "tekovna", "minata"})
        Mzlist.addFieldDef(QLatin1String(name), FieldType::LargeInt);
    Mzlist.addIndex(QStringLiteral("bySint"), QStringLiteral("sint"));
    Mzlist.createTable();
    Mzlist.setIndexName(QStringLiteral("bySint"));
    // Lets through only rows with fi = 1. New rows start with fi = 0, so a row has to be marked
    // before it passes the filter.
    Mzlist.setFilterText(QStringLiteral("fi=1"));
    Mzlist.onNewRecord = [](Dataset& ds) {
        // saldo and saldo0 are left out because beforePost computes them.
        for (const char* name : {"dolguva", "pobaruva", "dolguva0", "pobaruva0", "fi"})
            F(ds, name)->setAsLargeInt(0);
    };
    // Both balances are recomputed at each post, and a value set by hand is overwritten. With
    // dolguva 300 and pobaruva 500 the saldo is -200: the sign tells the side.
    Mzlist.beforePost = [](Dataset& ds) {
        F(ds, "saldo")->setAsLargeInt(F(ds, "dolguva")->asLargeInt() - F(ds, "pobaruva")->asLargeInt());
        F(ds, "saldo0")->setAsLargeInt(F(ds, "dolguva0")->asLargeInt() - F(ds, "pobaruva0")->asLargeInt());
    };
    setupProfitTax();
    setupNotes();
}

// Keys of new rows and query parameters come from the shell's scope, while the write rules are
// built from activation.current().
data::Session Dm3Statutory::session() const { return m_shell.scope(); }

// Built anew at each call, and the datasets hold a lambda instead of a finished rule, so a save is
// checked against the session active at that moment.
data::WriteRule Dm3Statutory::writeRule() const
{
    return data::WriteRule(m_shell.activation.current(), data::Right("f01"), data::WriteScope::Year);
}

// The date from yearEnd is used when that function is set and returns a valid date; in other cases
// the year closes on 31 December, for example 31.12.2025 for a session of 2025.
QDate Dm3Statutory::d2() const
{
    if (yearEnd) {
        const QDate d = yearEnd();
        if (d.isValid())
            return d;
    }
    return QDate(session().godina, 12, 31);
}

// Gives the engine three readers instead of copied figures, so it sees the datasets as they are
// when a formula is evaluated. `pending` is captured as a pointer and must outlive the engine
// returned. The datasets must stay open as well.
AopEngine Dm3Statutory::engine(const QHash<QString, AopResult>* pending) const
{
    PositionValues v;
    v.firstCalculation = [this, pending](int aop, const QString& isp) -> std::optional<qint64> {
        const QString key = aopisp(aop, isp);
        // Results passed in by the caller win over Mxml0, so a formula can refer to a position
        // calculated in the same run and not yet stored in the table.
        if (pending) {
            auto it = pending->constFind(key);
            if (it != pending->cend())
                return it->value;
        }
        const QVariant t = Mxml0.lookup(QStringLiteral("aopisp"), key, QStringLiteral("tekovna"));
        // A position that is not found gives no value, which the engine can tell from a calculated
        // 0.
        return t.isNull() ? std::nullopt : std::optional<qint64>(t.toLongLong());
    };
    v.finalCurrent = [this](int aop, const QString& isp) -> std::optional<qint64> {
        const QVariant t = Qxml02a.lookup(QStringLiteral("aopisp"), aopisp(aop, isp), QStringLiteral("tekovna3"));
        return t.isNull() ? std::nullopt : std::optional<qint64>(t.toLongLong());
    };
    // The previous year's figure is the minata3 column of the same client-year's row; the earlier
    // client-year itself is not read here.
    v.finalPrevious = [this](int aop, const QString& isp) -> std::optional<qint64> {
        const QVariant t = Qxml02a.lookup(QStringLiteral("aopisp"), aopisp(aop, isp), QStringLiteral("minata3"));
        return t.isNull() ? std::nullopt : std::optional<qint64>(t.toLongLong());
    };
    return AopEngine(balances, std::move(v));
}

} // namespace kovra::statutory
