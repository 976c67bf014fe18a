/*
 * Keeps the pdd_gi rows with gioz 1 in step with the current kind of payment and writes them in
 * batches. Qpdd_givid leads: a scroll there reopens Qpdd_gi1 for the new vid, after applyRows has
 * written what was pending for the old one. Posted and deleted rows wait in the dataset's cache
 * while rowPosted counts them in m_changes; applyRows empties the cache and resets the count.
 * Field handlers fill a row from the employee's number or work out property income. The summing
 * views read the database, so rows still in the cache are missing from them until applied.
 */
#include "payrollreports/dm2_payrollreports.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "payroll/dm2_payroll.h"
#include "ledger/masters/lookups.h"
#include "payrollreports/annualreturn.h"
#include "payrollreports/returnrows.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

namespace kovra::payrollreports {

using core::Currency;
using data::Dataset;
using data::F;
using data::Field;
using data::FieldType;
using data::Sql;

namespace {

// Used both to define the currency fields and to zero them in a new row, so a name added here gets
// both.
constexpr const char* Amounts[] = {"bruto", "odbitoci", "danos", "persdan", "neto"};

} // namespace

Dm2PayrollReports::Dm2PayrollReports(data::Connection& conn, shell::Dm1Shell& shell, payroll::Dm2Payroll& payroll)
    : payslips(conn, shell), lists(conn), contracts(conn, shell, payroll), other(conn, shell), m_conn(conn),
      m_shell(shell), m_payroll(payroll)
{
    for (data::Query* q : {&Qpddgikod1, &Qpdd_givid, &Qpdd_gi1, &Qpdd_gi2, &Qpdd_gi3, &Qpdd_gipd})
        q->setConnection(&conn);
    setUpCodes();
    setUpKinds();
    setUpRows();
    setUpViews();
}

data::Session Dm2PayrollReports::session() const { return m_shell.activation.current(); }

// The return is payroll's work of the year: the payroll right.
data::WriteRule Dm2PayrollReports::writeRule() const { return returnWriteRule(session()); }

QString Dm2PayrollReports::currentVid() const { return data::text(Qpdd_givid, "vid"); }

QString Dm2PayrollReports::currentKod() const { return data::text(Qpdd_givid, "kod"); }

bool Dm2PayrollReports::locateKod(const QString& kod)
{
    if (!Qpdd_givid.isActive())
        return false;
    // Stays on the current kind when it already has the code. Several kinds may share one kod, and
    // a locate could jump to another of them and so change the rows shown.
    if (currentKod() == kod)
        return true;
    return Qpdd_givid.locate(QStringLiteral("kod"), kod);
}

void Dm2PayrollReports::reopenAll()
{
    // Pending rows are written while their kind is still current; reading the kinds again may move
    // to another vid.
    applyRows();
    // The codes are opened before the kinds because the lookup field opis2 takes its text from
    // them.
    Qpddgikod1.close();
    Qpddgikod1.open();
    Qpdd_givid.close();
    Qpdd_givid.setParam(QStringLiteral("knig"), session().knig);
    Qpdd_givid.open();
    // Needed for the first opening: afterScroll reopens the rows only if they are already active.
    reopenRows();
}

void Dm2PayrollReports::reopenRows()
{
    applyRows();
    Qpdd_gi1.close();
    Qpdd_gi1.setParam(QStringLiteral("kcg"), session().kcg());
    // Read only now, when Qpdd_givid already stands on the kind whose rows are wanted.
    Qpdd_gi1.setParam(QStringLiteral("vid"), currentVid());
    Qpdd_gi1.open();
}

void Dm2PayrollReports::applyRows()
{
    if (Qpdd_gi1.isActive()) {
        // The row in edit is posted first, so that it joins the cache and is written with the
        // others. That post fires rowPosted, which may call this method again and write
        // everything, hence updatesPending is asked only after it.
        if (data::editing(Qpdd_gi1))
            Qpdd_gi1.post();
        if (Qpdd_gi1.updatesPending())
            Qpdd_gi1.applyUpdates();
    }
    m_changes = 0;
}

// ---------------------------------------------------------------- codes and kinds

void Dm2PayrollReports::setUpCodes()
{
    Qpddgikod1.setObjectName(QStringLiteral("Qpddgikod1"));
    Qpddgikod1.setSql(QStringList{QStringLiteral("select * from pddgikod"), QStringLiteral("where gioz=1"),
                                  QStringLiteral("order by red")});
    Qpddgikod1.setReadOnly(true);
}

void Dm2PayrollReports::setUpKinds()
{
    Qpdd_givid.setObjectName(QStringLiteral("Qpdd_givid"));
    // Selects the kinds shared by all clients of a knig. onNewRecord below sets the same three
    // columns, otherwise a new kind would vanish at the next reading.
    Qpdd_givid.setSql(QStringList{QStringLiteral("select * from pdd_givid"),
                                  QStringLiteral("where (knig=:knig) and (kcg='') and ((client=0) or (client is null))"),
                                  QStringLiteral("order by vid")});
    Qpdd_givid.setUpdatingTable(QStringLiteral("pdd_givid"));
    Qpdd_givid.setKeyFields(QStringLiteral("idpdd_givid"));
    Qpdd_givid.setWriteRule([this] { return writeRule(); });
    Qpdd_givid.addDataField(QStringLiteral("vid"), FieldType::String, 5);
    Qpdd_givid.addDataField(QStringLiteral("opis"), FieldType::String, 45);
    Qpdd_givid.addDataField(QStringLiteral("kod"), FieldType::String, 8);
    Qpdd_givid.addLookupField(QStringLiteral("opis2"), FieldType::String, 180, QStringLiteral("kod"), &Qpddgikod1,
                              QStringLiteral("kod"), QStringLiteral("opis"));
    ledger::guardChanges(Qpdd_givid, [this] { return mayChange(); });
    Qpdd_givid.onNewRecord = [this](Dataset& ds) {
        F(ds, "knig")->setAsInteger(session().knig);
        F(ds, "client")->setAsInteger(0);
        F(ds, "kcg")->setAsString(QString());
    };
    // The rows follow the current kind; what is pending is written first.
    Qpdd_givid.afterScroll = [this](Dataset&) {
        if (Qpdd_gi1.isActive())
            reopenRows();
        // Called after the rows are reopened, so the listener already finds those of the new kind.
        if (onKindChanged)
            onKindChanged();
    };
    m_shell.activation.followDataset(&Qpdd_givid, [](data::Query& q, const data::Session& s) {
        q.setParam(QStringLiteral("knig"), s.knig);
    });
}

// ---------------------------------------------------------------- rows

void Dm2PayrollReports::setUpRows()
{
    data::Query& q = Qpdd_gi1;
    setUpReturnRows(q, "Qpdd_gi1",
                    {QStringLiteral("select * from pdd_gi"), QStringLiteral("where (kcg=:kcg) and (gioz=1) and (vid=:vid)"),
                     QStringLiteral("order by idpdd_gi")},
                    [this] { return writeRule(); });
    // From here on a post only reaches the cache; applyRows is what writes to the database.
    q.setCachedUpdates(true);
    for (const char* f : Amounts)
        q.addDataField(QLatin1String(f), FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0"));
    q.addDataField(QStringLiteral("srab"), FieldType::Integer);
    q.addDataField(QStringLiteral("procent"), FieldType::Integer);
    for (const auto& [f, size] : {std::pair{"godmes", 10}, {"baraj", 20}, {"embg", 18}, {"imeprez", 40}})
        q.addDataField(QLatin1String(f), FieldType::String, size);
    ledger::guardChanges(q, [this] { return m_shell.liveServer() && mayChange(); });
    q.onNewRecord = [this](Dataset& ds) {
        seedReturnRow(ds, session(), 1);
        // The new row takes the vid of the current kind, matching the query's :vid, so it is still
        // there when the rows are read again.
        F(ds, "vid")->setAsString(currentVid());
        for (const char* f : Amounts)
            F(ds, f)->setAsCurrency(Currency());
        F(ds, "procent")->setAsInteger(0);
        F(ds, "sfirma")->setAsInteger(0);
        for (const char* f : {"embg", "imeprez", "baraj", "godmes"})
            F(ds, f)->setAsString(QString());
    };
    q.afterPost = [this](Dataset&) { rowPosted(); };
    q.afterDelete = [this](Dataset&) { rowPosted(); };
    // Covers a close that does not come through reopenRows. After reopenRows has applied the rows
    // itself, this second call finds nothing left to write.
    q.beforeClose = [this](Dataset&) { applyRows(); };
    // The handlers hang on the field objects, so these lines must come after the fields have been
    // added.
    F(q, "srab")->onChange = [this](Field& f) { employeeChanged(f); };
    F(q, "neto")->onChange = [this](Field& f) { propertyChanged(f); };
    F(q, "procent")->onChange = [this](Field& f) { propertyChanged(f); };
    m_shell.activation.followDataset(&q, [this](data::Query& rows, const data::Session& s) {
        rows.setParam(QStringLiteral("kcg"), s.kcg());
        rows.setParam(QStringLiteral("vid"), currentVid());
    });

    Mmeseci.setObjectName(QStringLiteral("Mmeseci"));
    Mmeseci.addFieldDef(QStringLiteral("godmes"), FieldType::String, 10);
    Mmeseci.addFieldDef(QStringLiteral("kroz"), FieldType::String, 3);
    Mmeseci.addFieldDef(QStringLiteral("obvrska"), FieldType::String, 3);
    Mmeseci.addFieldDef(QStringLiteral("dane"), FieldType::Integer);
    Mmeseci.addFieldDef(QStringLiteral("vrska"), FieldType::String, 32);
    Mmeseci.addFieldDef(QStringLiteral("vid_pl"), FieldType::String, 20);
    Mmeseci.createTable();
}

// Every 26th change, or every change with the client's immediate-apply
// option, is written at once.
void Dm2PayrollReports::rowPosted()
{
    // Deletes count like posts. With 25 changes waiting, the next one makes the count 26 and
    // writes them all, after which applyRows starts again from 0.
    if (++m_changes > 25 || m_payroll.clients().clientFlag(QStringLiteral("fl12")) == 1)
        applyRows();
}

// An employee's number fills the personal number and the name; an unknown
// number changes nothing.
void Dm2PayrollReports::employeeChanged(Field& f)
{
    const int sifra = f.asInteger();
    // Zero means no employee is chosen; the name and personal number already in the row stay as
    // they are.
    if (sifra <= 0)
        return;
    // The key is the client's kn_cli, a # and the number, so number 15 looks for a csifra ending
    // in #15 and cannot find another client's employee.
    data::ResultSet rs = m_conn.query(
        Sql("select mbroj, concat(ime,' ',prezime) from pl_rab where csifra=?", {session().kn_cli() + u'#' + QString::number(sifra)}));
    if (!rs.next())
        return;
    Dataset& ds = *f.dataset();
    F(ds, "embg")->setAsString(rs.text(0));
    // Cut to the 40 characters that the imeprez field holds.
    F(ds, "imeprez")->setAsString(rs.text(1).left(40));
}

// Property income: a net or a percentage typed into its column works out
// the row from them.
void Dm2PayrollReports::propertyChanged(Field& f)
{
    if (!data::isSelected(f) || !isPropertyCode(currentKod()))
        return;
    Dataset& ds = *f.dataset();
    // The net is rounded to whole units before the calculation. The three fields written below
    // have no change handler, so setting them does not start this method again; danos is left
    // untouched.
    const PropertyIncome p = propertyIncome(F(ds, "neto")->asCurrency().roundToUnits(), F(ds, "procent")->asInteger());
    F(ds, "persdan")->setAsCurrency(Currency::fromUnits(p.persdan));
    F(ds, "bruto")->setAsCurrency(Currency::fromUnits(p.bruto));
    F(ds, "odbitoci")->setAsCurrency(Currency::fromUnits(p.odbitoci));
}

// ---------------------------------------------------------------- views

void Dm2PayrollReports::setUpViews()
{
    // Per person and code between two personal numbers; the order is set
    // by the print.
    Qpdd_gi2.setObjectName(QStringLiteral("Qpdd_gi2"));
    // Groups by the kind's code, not by the kind: 1000 under one vid and 500 under another with
    // the same kod give one row of 1500 for the person. A row whose vid has no shared kind drops
    // out through the inner join.
    Qpdd_gi2.setSql(QStringList{
        QStringLiteral("select a.embg, max(a.imeprez) as imeprez, b.kod, max(c.opis) as opis, sum(a.bruto) as bruto,"
                       " sum(a.odbitoci) as odbitoci, sum(a.danos) as danos, sum(a.persdan) as persdan, sum(a.neto) as neto"
                       " from pdd_gi a"),
        QStringLiteral("join pdd_givid b on (b.knig=a.knig) and (b.kcg='') and (b.vid=a.vid)"),
        QStringLiteral("left outer join pddgikod c on (c.gioz=1) and (c.kod=b.kod)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.gioz=1) and (a.bruto>0) and (a.embg>=:embg1) and (a.embg<=:embg2)"),
        QStringLiteral("group by a.embg, b.kod"), QStringLiteral("order by b.kod,a.embg")});
    Qpdd_gi2.setReadOnly(true);

    Qpdd_gi3.setObjectName(QStringLiteral("Qpdd_gi3"));
    // broj counts rows, not persons: two payments to one person in the same godmes and kod count
    // as 2.
    Qpdd_gi3.setSql(QStringList{
        QStringLiteral("select a.godmes, b.kod, count(*) as broj, sum(a.bruto) as bruto, sum(a.odbitoci) as odbitoci,"
                       " sum(a.danos) as danos, sum(a.persdan) as persdan, sum(a.neto) as neto from pdd_gi a"),
        QStringLiteral("join pdd_givid b on (b.knig=a.knig) and (b.kcg='') and (b.vid=a.vid)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.gioz=1) and (a.bruto>0)"), QStringLiteral("group by a.godmes, b.kod"),
        QStringLiteral("order by a.godmes, b.kod")});
    Qpdd_gi3.setReadOnly(true);

    Qpdd_gipd.setObjectName(QStringLiteral("Qpdd_gipd"));
    // Picks the kind by its vid '02', not by its code, and has no condition on bruto, unlike the
    // two views above. The left join keeps rows without a matching employee, gathered under a null
    // opstina.
    Qpdd_gipd.setSql(QStringList{
        QStringLiteral("select b.opstina, count(*) as broj, sum(a.bruto) as bruto, sum(a.persdan) as persdan,"
                       " sum(a.neto) as neto from pdd_gi a"),
        QStringLiteral("left outer join pl_rab b on (b.knig=a.knig) and (b.client=a.client) and (b.sifra=a.srab)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.gioz=1) and (a.vid='02')"), QStringLiteral("group by b.opstina"),
        QStringLiteral("order by b.opstina")});
    Qpdd_gipd.setReadOnly(true);
}

} // namespace kovra::payrollreports
