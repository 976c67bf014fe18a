// DM3's datasets of the notes to the annual accounts and their rules: rows
// are never deleted, inserted only while the lock of note 7 is off, a
// heading row changes only while its note's lock is off (notes 10 to 20
// never), and a changed formula recomputes its amount for the session's
// client-year in the transaction of the row's save.

#include "statutory/dm3_statutory.h"
#include "statutory/notes.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "money/dm3_money.h"
#include "shell/dm1shell.h"

namespace kovra::statutory {

using data::Dataset;
using data::F;
using data::FieldType;
using data::Sql;

namespace {

// The note rows of :knig joined to their definitions, with the amounts of :kcg.
QStringList noteRowsSql(const char* groups)
{
    // `groups` is pasted into the statement as text, not bound, so it must be a fixed condition on
    // a.grp as in the two calls below. The statement takes :knig and :kcg, and both must be set
    // before it is opened.
    QStringList sql{QStringLiteral("select a.*, b.opis, b.nkol, b.vid, b.xclr,"),
                    QStringLiteral(" b.formula01, b.formula02, b.formula03, b.formula04, b.formula05,")};
    // A client-year with no stored amounts reads as 0 in each column. The last column takes no
    // comma because "from" follows it.
    for (int k = 1; k <= NoteColumns; ++k)
        sql << QStringLiteral(" coalesce(c.iznos%1, 0) as iznos%1").arg(k) + QLatin1String(k < NoteColumns ? "," : "");
    // The condition on c.kcg belongs in the join: moved to the where clause, it would drop the
    // note rows for which the client-year has no amounts yet.
    sql << QStringLiteral("from beleski1 a")
        << QStringLiteral("left join beleski00 b on (b.grp=a.grp) and (b.red=a.red)")
        << QStringLiteral("left join beleski2 c on (c.kcg=:kcg) and (c.grp=a.grp) and (c.red=a.red)")
        << QStringLiteral("where (a.knig=:knig) and %1").arg(QLatin1String(groups))
        << QStringLiteral("order by a.grp, a.red");
    return sql;
}

} // namespace

void Dm3Statutory::setupNotes()
{
    Qbeleski0.setObjectName(QStringLiteral("Qbeleski0"));
    Qbeleski0.setSql(QStringLiteral("select * from beleski0 where (knig=:knig) and (client=:client)"));
    Qbeleski0.setUpdatingTable(QStringLiteral("beleski0"));
    Qbeleski0.setKeyFields(QStringLiteral("idbeleski0"));
    // These rows belong to a client and not to a year, hence the rule without a year's scope.
    Qbeleski0.setWriteRule([this] { return clientWriteRule(); });
    Qbeleski0.onNewRecord = [this](Dataset& ds) {
        const data::Session s = session();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
    };
    Qbeleski01.setObjectName(QStringLiteral("Qbeleski01"));
    Qbeleski01.setSql(QStringLiteral("select * from beleski0 where (knig=:knig) and (client=:client)"));
    Qbeleski01.setReadOnly(true);

    Qbeleski00.setObjectName(QStringLiteral("Qbeleski00"));
    Qbeleski00.setSql(QStringLiteral("select * from beleski00 order by grp, red"));
    Qbeleski00.setReadOnly(true);

    Qbeleski7.setObjectName(QStringLiteral("Qbeleski7"));
    Qbeleski7.setSql(noteRowsSql("(a.grp between 7 and 9)"));
    Qbeleski10.setObjectName(QStringLiteral("Qbeleski10"));
    Qbeleski10.setSql(noteRowsSql("(a.grp between 10 and 20)"));
    for (data::Query* q : {&Qbeleski7, &Qbeleski10}) {
        // The select joins three tables, but the dataset's own save goes to beleski1 alone. The
        // iznos columns come from beleski2 and are saved by postUnit below.
        q->setUpdatingTable(QStringLiteral("beleski1"));
        q->setKeyFields(QStringLiteral("idbeleski1"));
        // The note rows are keyed by knig and shared by its clients, so they have another rule
        // than the amounts, which belong to one client-year and are guarded in saveNoteAmounts.
        q->setWriteRule([this] { return tenantWriteRule(); });
        q->addCalculatedField(QStringLiteral("opis2"), FieldType::String, 125);
        q->onCalcFields = [this](Dataset& ds) {
            F(ds, "opis2")->setAsString(noteCaption(F(ds, "opis")->asString(), F(ds, "vid")->asString(),
                                                    F(ds, "grp")->asInteger(), session().godina));
        };
        q->onNewRecord = [this](Dataset& ds) { F(ds, "knig")->setAsInteger(session().knig); };
        q->beforeDelete = [](Dataset& ds) { ds.abortSilently(); };
        // The row and the client-year's amounts are saved together.
        q->postUnit = [this, q](const std::function<void()>& post) {
            // Both writes run in one transaction, so a row's formula and the amounts computed from
            // it are not saved one without the other.
            data::runTransaction(m_conn, [&](data::Connection& c) {
                saveNoteAmounts(c, *q);
                post();
            });
        };
    }
    // Each formula column feeds the amount of the same number: a change of formula2 sets iznos2 at
    // once, before the row is saved. `k` is captured by value because the handlers run long after
    // the loop has ended.
    for (int k = 1; k <= NoteColumns; ++k)
        Qbeleski7.addDataField(QStringLiteral("formula%1").arg(k), FieldType::String, 180)->onChange = [this, k](data::Field& f) {
            f.dataset()->fieldByName(QStringLiteral("iznos%1").arg(k))
                ->setAsLargeInt(engine().parsiraj3(f.asString()));
        };
    // In notes 10 to 20 a single formula fills two amounts, so the change goes through b10recalc.
    Qbeleski10.addDataField(QStringLiteral("formula1"), FieldType::String, 180)->onChange = [this](data::Field&) {
        b10recalc();
    };

    // The same two parameters that openNotes sets, bound again from the new session when the
    // client or year changes.
    const auto bindNotes = [](data::Query& q, const data::Session& s) {
        q.setParam(QStringLiteral("knig"), s.knig);
        q.setParam(QStringLiteral("kcg"), s.kcg());
    };
    m_shell.activation.followDataset(&Qbeleski7, bindNotes);
    m_shell.activation.followDataset(&Qbeleski10, bindNotes);
    m_shell.activation.followDataset(&Qbeleski0, [](data::Query& q, const data::Session& s) {
        q.setParam(QStringLiteral("knig"), s.knig);
        q.setParam(QStringLiteral("client"), s.client);
    });
}

// Keeps only a pointer to `locks` and does not own it, so the object must live as long as the
// notes are in use.
void Dm3Statutory::attachNotesLocks(money::Dm3Money& locks)
{
    m_notesLocks = &locks;
    locks.guardNotes(Qbeleski7);
    locks.guardNotes(Qbeleski10);
}

// Same right as writeRule(), but with scope Any instead of Year, because a beleski0 row carries
// knig and client and no year.
data::WriteRule Dm3Statutory::clientWriteRule() const
{
    return data::WriteRule(m_shell.activation.current(), data::Right("f01"), data::WriteScope::Any);
}

// Evaluates the row's formula twice with one engine: as typed for iznos1, and as rewritten by
// previousYearFormula for iznos2. An amount typed into either column is overwritten when the
// formula changes.
void Dm3Statutory::b10recalc()
{
    const QString formula = F(Qbeleski10, "formula1")->asString();
    const AopEngine e = engine();
    F(Qbeleski10, "iznos1")->setAsLargeInt(e.parsiraj3(formula));
    F(Qbeleski10, "iznos2")->setAsLargeInt(e.parsiraj3(previousYearFormula(formula)));
}

// Writes the current row's amounts for the session's client-year on the transaction's connection
// `c`. The year's rule is checked here because the dataset's own rule covers only the shared note
// row.
void Dm3Statutory::saveNoteAmounts(data::Connection& c, Dataset& ds)
{
    data::guardWrite(c, writeRule());
    QVariantList values{session().kcg(), F(ds, "grp")->asInteger(), F(ds, "red")->asInteger()};
    for (int k = 1; k <= NoteColumns; ++k)
        values << ds.fieldByName(QStringLiteral("iznos%1").arg(k))->asLargeInt();
    // Eight placeholders are filled by three key values and NoteColumns amounts, so NoteColumns
    // has to be 5; another count needs this statement changed too. The update branch relies on a
    // unique key over kcg, grp and red; without it each save would add a row.
    c.exec(Sql("insert into beleski2 (kcg, grp, red, iznos1, iznos2, iznos3, iznos4, iznos5) values (?, ?, ?, ?, ?, ?, ?, ?)"
               " on duplicate key update iznos1=values(iznos1), iznos2=values(iznos2), iznos3=values(iznos3),"
               " iznos4=values(iznos4), iznos5=values(iznos5)",
               values));
}

void Dm3Statutory::openNotes()
{
    const data::Session s = session();
    data::reopen(Qbeleski0, {{"knig", s.knig}, {"client", s.client}});
    // The definitions take no parameters, so closing and opening is enough to read them afresh.
    Qbeleski00.close();
    Qbeleski00.open();
    data::reopen(Qbeleski7, {{"knig", s.knig}, {"kcg", s.kcg()}});
    data::reopen(Qbeleski10, {{"knig", s.knig}, {"kcg", s.kcg()}});
}

} // namespace kovra::statutory
