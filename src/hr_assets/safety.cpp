/*
 * Keeps a partner's safety-at-work data for employees, equipment and locations. The constructor
 * gives each kind the same four queries (subjects, plan, records, lines) under shared rules, and
 * the methods pick a set by kind. openLists comes first; from then on the lists reopen when the
 * partner list does, and the lines follow the current record. Change handlers pass values on: a
 * record's code brings its plan periods, a line's subject code its name and next due date.
 * Read-only queries over the same tables serve the search, the due list and the history.
 */
#include "hr_assets/safety.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/dm1_ledger.h"
#include "payroll/personalnumber.h"
#include "shell/dm1shell.h"

namespace kovra::hr_assets {

using data::Dataset;
using data::DatasetState;
using data::F;
using data::FieldType;
using data::hasRows;
using data::Query;
using data::Session;

namespace {

const data::Right SafetyRight("f_bezb");
// The upper limit of dates that stand for "no date": countsForPlanning accepts only later ones.
const QDate NoDate(1950, 1, 1);

// The enum's number is the stored `vid` and part of the text keys, so renumbering SafetyKind would
// cut existing rows off from their kind.
int vidOf(SafetyKind kind)
{
    return int(kind);
}

QString num(qint64 n)
{
    return QString::number(n);
}

// knig#client#firma#vid of a row of any of the four tables.
QString ownerKey(const Dataset& ds)
{
    // The order of the parts is fixed, because keys built on it are stored and joined on. knig 1,
    // client 2, firma 15 and vid 1 give "1#2#15#1".
    return num(F(ds, "knig")->asInteger()) + u'#' + num(F(ds, "client")->asInteger()) + u'#'
           + num(F(ds, "firma")->asInteger()) + u'#' + num(F(ds, "vid")->asInteger());
}

// Skips the write when the field already holds an equal value, so handlers that run at each post
// cause no needless change. A null field is written even when `v` is null too.
void setIfDiffers(data::Field* f, const QVariant& v)
{
    if (f->isNull() || f->value() != v)
        f->setValue(v);
}

// Runs `work` in one transaction; on a failure the lists it appended to
// drop what they hold unwritten and read their rows again.
template <class Work>
void allOrNothing(data::Connection& c, std::initializer_list<Query*> lists, Work work)
{
    // `tx` has left its scope uncommitted by the time the handler runs, so the refresh reads the
    // rows without the failed work. A row still being edited is cancelled first. The exception
    // goes on to the caller; a plain return from `work` commits what was done up to then.
    try {
        data::Transaction tx(c);
        work();
        tx.commit();
    } catch (...) {
        for (Query* q : lists) {
            if (data::editing(*q))
                q->cancel();
            if (q->isActive())
                q->refresh();
        }
        throw;
    }
}

} // namespace

QString recordMark(int broj, int godina, bool ownPerformance)
{
    // Number 7 of 2024 gives "7/24", and "7/24 друг" when someone else performed the activity. The
    // cut takes the third and fourth digit of a four-digit year.
    QString mark = num(broj) + u'/' + num(godina).mid(2, 2);
    if (!ownPerformance)
        mark += QStringLiteral(" друг");
    return mark;
}

// Zero years means the activity does not repeat; the result is then an invalid date, as it is for
// an invalid `done`.
QDate nextDueDate(const QDate& done, int years)
{
    if (!done.isValid() || years == 0)
        return {};
    const int year = done.year() + years;
    // The day is cut to the length of the target month: 29.02.2024 plus one year becomes
    // 28.02.2025 instead of a date that does not exist.
    const int day = std::min(done.day(), QDate(year, done.month(), 1).daysInMonth());
    return QDate(year, done.month(), day);
}

bool countsForPlanning(const QDate& sledno)
{
    return sledno.isValid() && sledno > NoDate;
}

// Text that is not a whole number gives one day. Zero and negative numbers pass through unchanged.
int horizonDays(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 1;
}

// The two numbers are period1 and period2 in years, between which sledna_aktivnost chooses. A
// "PZP" done on 10.05.2024 falls due in 2026, or in 2025 for an employee with zg_rizik set. A
// period of 0 sets no due date.
std::vector<PresetActivity> presetActivities(SafetyKind kind)
{
    switch (kind) {
    case SafetyKind::Employees:
        return {{"OBB", "Обука за безбедност", 0, 3}, {"PZP", "Периодичен здравствен преглед", 2, 1}};
    case SafetyKind::Equipment:
        return {{"IR", "Испитување за исправност за работа", 0, 0}};
    case SafetyKind::Locations:
        return {{"BUC", "Бучава", 0, 0},
                {"OSV", "Осветленост", 0, 0},
                {"MKV", "Микро клима Влажност (зимска)", 0, 0},
                {"MKT", "Микро клима Температура (зимска)", 0, 0},
                {"MKS", "Микро клима Струење (зимска)", 0, 0}};
    }
    return {};
}

// Deletes a record together with its lines in one transaction, so a failure cannot leave lines
// without their record. The lines are found by the record's text key, not by its id.
void SafetyRecordQuery::writeDelete(int storeIndex)
{
    const QString kcfvb = F(*this, "kcfvb")->asString();   // the row being deleted is current
    data::runTransaction(connection(), [&](data::Connection& c) {
        data::Query::writeDelete(storeIndex);   // passes the write guard first
        c.exec("delete from bezb_akt2 where kcfvb=?", {kcfvb});
    });
}

// The handlers set here capture `this` and references to the member lists, so the object has to
// stay at its address for as long as the queries are in use.
Dm7Safety::Dm7Safety(data::Connection& conn, shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger)
    : m_conn(conn), m_shell(shell), m_ledger(ledger)
{
    // The four names of a kind are in the order of `qs` below: subjects, plan, records, lines.
    const struct {
        SafetyLists* lists;
        SafetyKind kind;
        const char* names[4];
    } kinds[] = {
        {&rab, SafetyKind::Employees, {"Qbezb_rab", "Qbezb_planrab", "Qbezb_rabakt1", "Qbezb_rabakt2"}},
        {&mas, SafetyKind::Equipment, {"Qbezb_mas", "Qbezb_planmas", "Qbezb_masakt1", "Qbezb_masakt2"}},
        {&mesto, SafetyKind::Locations, {"Qbezb_mesto", "Qbezb_planmesto", "Qbezb_mestoakt1", "Qbezb_mestoakt2"}},
    };
    for (const auto& k : kinds) {
        Query* qs[] = {&k.lists->subjects, &k.lists->plan, &k.lists->records, &k.lists->lines};
        for (int i = 0; i < 4; ++i) {
            qs[i]->setConnection(&conn);
            qs[i]->setObjectName(QLatin1String(k.names[i]));
            // The rule is built anew at each call, so it follows the session that is current at
            // that moment.
            qs[i]->setWriteRule([this] { return writeRule(); });
        }
        setUpSubjects(*k.lists, k.kind);
        setUpPlan(*k.lists, k.kind);
        setUpRecords(*k.lists, k.kind);
        setUpLines(*k.lists, k.kind);
    }

    // The lists follow the current partner while they are open.
    auto follow = [this] {
        if (m_listsOpen)
            openLists();
    };
    // rab.subjects is only the receiver whose lifetime bounds these connections; the handler
    // reopens the lists of all three kinds.
    QObject::connect(&m_ledger.DQfirmi, &data::DataSource::opened, &rab.subjects, follow);
    QObject::connect(&m_ledger.DQfirmi, &data::DataSource::rowsReset, &rab.subjects, follow);

    for (Query* q : {&Qbaraj_bezbnaziv, &Qbezb_idni, &Qbezb_istorija}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    Qbaraj_bezbnaziv.setObjectName(QStringLiteral("Qbaraj_bezbnaziv"));

    // Gives one row per partner, kind, plan code and subject, taking the latest due date among the
    // lines marked zasledno. The limit applies to that latest date, so a newer check replaces an
    // older one: lines due 01.05.2024 and 01.05.2026 with a limit of 31.12.2024 give no row. The
    // two ids are the first entries of lists sorted by due date, latest first, and so name the
    // line that supplied the date.
    Qbezb_idni.setObjectName(QStringLiteral("Qbezb_idni"));
    // The lines are grouped with their records alone; the plan, subject and
    // partner, the same for a whole group, join the groups that are due.
    Qbezb_idni.setSql(QStringList{
        QStringLiteral("select g.firma, e.fir_ime, g.vid, g.kod, b.opis, g.sifra, d.naziv, e.zbirno, g.data, g.sledno,"
                       " g.idbezb_akt1, g.idbezb_akt2"),
        QStringLiteral("from (select a.firma, a.vid, a.kod, c.sifra, max(a.kcvk) as kcvk, max(c.kcvs) as kcvs,"
                       " max(a.cfirma) as cfirma, max(a.data) as data, max(c.sledno) as sledno,"),
        QStringLiteral(" cast(substring_index(group_concat(a.idbezb_akt1 order by c.sledno desc, c.idbezb_akt2 desc),"
                       " ',', 1) as signed) as idbezb_akt1,"),
        QStringLiteral(" cast(substring_index(group_concat(c.idbezb_akt2 order by c.sledno desc, c.idbezb_akt2 desc),"
                       " ',', 1) as signed) as idbezb_akt2"),
        QStringLiteral(" from bezb_akt1 a join bezb_akt2 c on (c.kcfvb=a.kcfvb)"),
        QStringLiteral(" where (a.knig=:knig) and (a.client=:client) and (a.firma>=:f1) and (a.firma<=:f2)"
                       " and (c.zasledno=1)"),
        QStringLiteral(" group by a.firma, a.vid, a.kod, c.sifra"),
        QStringLiteral(" having max(c.sledno)<=:krajna) g"),
        QStringLiteral("join bezb_plan b on (b.kcvk=g.kcvk)"),
        QStringLiteral("join bezb_vm d on (d.kcvs=g.kcvs)"),
        QStringLiteral("join firmi e on (e.cfirma=g.cfirma)"),
        QStringLiteral("where (d.aktiven=1)"),
        QStringLiteral("order by e.zbirno, g.firma, g.vid, g.kod, g.sledno, g.sifra")});
    Qbezb_idni.addCalculatedField(QStringLiteral("denovi"), FieldType::Integer);
    Qbezb_idni.onCalcFields = [this](Dataset& ds) {
        // Counted from the shell's clock: a check that fell due ten days ago shows -10.
        const QDate sledno = F(ds, "sledno")->asDate();
        F(ds, "denovi")->setAsInteger(int(m_shell.clock().date().daysTo(sledno)));
    };

    Qbezb_istorija.setObjectName(QStringLiteral("Qbezb_istorija"));
    // The left join keeps entries whose code is no longer in the plan; their description is then
    // null.
    Qbezb_istorija.setSql(QStringList{
        QStringLiteral("select a.otcena,a.zabeleska,a.sledno,a.zasledno,a.uvb,b.broj, b.oznaka,b.data,b.izveduvac,"
                       "b.kod,c.opis,a.idbezb_akt2,b.idbezb_akt1,b.vid from bezb_akt2 a"),
        QStringLiteral("join bezb_akt1 b on (b.kcfvb=a.kcfvb)"),
        QStringLiteral("left join bezb_plan c on (c.kcvk=b.kcvk)"),
        QStringLiteral("where (a.knig=:knig) and (a.client=:client) and (a.firma=:firma) and (a.vid=:vid)"
                       " and (a.sifra=:sifra)"),
        QStringLiteral("order by b.kod,b.data")});

    // The partners with due checks, held in memory and filled by firmList. The name's length of 30
    // matches the cut made there.
    Mbezb_fir.setObjectName(QStringLiteral("Mbezb_fir"));
    Mbezb_fir.addFieldDef(QStringLiteral("firma"), FieldType::Integer);
    Mbezb_fir.addFieldDef(QStringLiteral("fir_ime"), FieldType::String, 30);
    Mbezb_fir.createTable();
}

SafetyLists& Dm7Safety::lists(SafetyKind kind)
{
    switch (kind) {
    case SafetyKind::Employees:
        return rab;
    case SafetyKind::Equipment:
        return mas;
    case SafetyKind::Locations:
        break;
    }
    return mesto;
}

// The rule writes use and mayChange test the same session, right and scope. They have to stay
// alike, or the handlers would allow edits that the write then refuses.
data::WriteRule Dm7Safety::writeRule() const
{
    return data::WriteRule(m_shell.activation.current(), SafetyRight, data::WriteScope::Any);
}

bool Dm7Safety::mayChange() const
{
    return data::mayWrite(m_shell.activation.current(), SafetyRight, data::WriteScope::Any);
}

void Dm7Safety::guardChange(Dataset& ds)
{
    if (!mayChange())
        ds.abortSilently();
}

// A record with zakl = 1 refuses changes unless `doz1` is set. The test looks at the current
// record, so it serves the record itself and its lines alike.
void Dm7Safety::lockCheck(SafetyLists& l, Dataset& ds)
{
    guardChange(ds);
    if (!doz1 && hasRows(l.records) && F(l.records, "zakl")->asInteger() == 1)
        ds.abortSilently();
}

int Dm7Safety::currentFirma() const
{
    return m_ledger.currentFirma();
}

QString Dm7Safety::currentCfirma() const
{
    return hasRows(m_ledger.Qfirmi) ? F(m_ledger.Qfirmi, "cfirma")->asString() : QString();
}

// The client's own name and place as one text of at most 60 characters, or an empty text when the
// client's row is not found.
QString Dm7Safety::ownPerformer()
{
    const Session s = m_shell.activation.current();
    data::ResultSet rs = m_conn.query("select cl_ime, cl_mesto from clients where (knig=?) and (client=?)",
                                      {s.knig, s.client});
    return rs.next() ? (rs.text(0).trimmed() + u' ' + rs.text(1).trimmed()).left(60) : QString();
}

// The maximum over no rows is null and becomes 0, so callers that add 1 start a series at 1.
int Dm7Safety::maxNumber(const char* sql, const QVariantList& values)
{
    return m_conn.scalar(sql, values).toInt();
}

// A partner's rows of one kind of `table`, in `order`, each change guarded.
void Dm7Safety::setUpOwnerTable(Query& q, const QString& table, SafetyKind kind, const QString& order)
{
    q.setSql(QStringList{QStringLiteral("select * from ") + table,
                         QStringLiteral("where (knig=:knig) and (client=:client) and (firma=:firma) and (vid=%1)")
                             .arg(vidOf(kind)),
                         QStringLiteral("order by ") + order});
    q.setUpdatingTable(table);
    // The key column is named after its table: idbezb_vm, idbezb_plan.
    q.setKeyFields(QStringLiteral("id") + table);
    q.beforeInsert = [this](Dataset& ds) { guardChange(ds); };
    q.beforeEdit = [this](Dataset& ds) { guardChange(ds); };
    q.beforeDelete = [this](Dataset& ds) { guardChange(ds); };
}

void Dm7Safety::setUpSubjects(SafetyLists& l, SafetyKind kind)
{
    Query& q = l.subjects;
    setUpOwnerTable(q, QStringLiteral("bezb_vm"), kind, QStringLiteral("sifra"));
    q.onNewRecord = [this, kind](Dataset& ds) {
        const Session s = m_shell.activation.current();
        F(ds, "vid")->setAsInteger(vidOf(kind));
        F(ds, "aktiven")->setAsInteger(1);
        for (const char* name : {"naziv", "rmesto"})
            F(ds, name)->setAsString(QString());
        // A location row leaves these columns unset.
        if (kind != SafetyKind::Locations) {
            F(ds, "zg_rizik")->setAsInteger(0);
            F(ds, "gproizv")->setAsInteger(kind == SafetyKind::Equipment ? 2000 : 0);
            F(ds, "energija")->setAsString(kind == SafetyKind::Equipment ? QStringLiteral("Ел. енергија") : QString());
            for (const char* name : {"proizvoditel", "oznaka"})
                F(ds, name)->setAsString(QString());
        }
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "firma")->setAsInteger(currentFirma());
        // This code is a proposal shown while the row is being entered; beforePost checks it again
        // under the lock.
        F(ds, "sifra")->setAsInteger(
            maxNumber("select max(sifra) from bezb_vm where (knig=?) and (client=?) and (firma=?) and (vid=?)",
                      {s.knig, s.client, currentFirma(), vidOf(kind)})
            + 1);
    };
    // zbirno is the name passed through core::mb_en2. searchSubjects passes its words through the
    // same function, so both sides of the comparison have the same form.
    q.addDataField(QStringLiteral("naziv"), FieldType::String, 120)->onChange = [](data::Field& f) {
        setIfDiffers(F(*f.dataset(), "zbirno"), core::mb_en2(f.asString()).left(120));
    };
    // The code is taken under the partner's and kind's lock row: a code
    // another workstation took meanwhile gives way to the next free one
    // (a payroll code being imported is kept).
    q.beforePost = [this, kind](Dataset& ds) {
        // Only a new row has its code checked. If the row was offered 6 and another workstation
        // has stored 6 meanwhile, the count is 1 and the row moves to 7.
        if (ds.state() == DatasetState::Insert) {
            const QString owner = ownerKey(ds);
            data::lockRow(m_conn, QStringLiteral("bezb_vm:") + owner);
            const QString kcvs = owner + u'#' + num(F(ds, "sifra")->asInteger());
            if (!m_keepSubjectCode && m_conn.scalar("select count(*) from bezb_vm where kcvs=?", {kcvs}).toInt() > 0)
                F(ds, "sifra")->setAsInteger(
                    maxNumber("select max(sifra) from bezb_vm where (knig=?) and (client=?) and (firma=?) and (vid=?)",
                              {F(ds, "knig")->asInteger(), F(ds, "client")->asInteger(), F(ds, "firma")->asInteger(),
                               vidOf(kind)})
                    + 1);
        }
        // Set after the code is settled, since the code is the key's last part. Lines find their
        // subject by this key.
        setIfDiffers(F(ds, "kcvs"), ownerKey(ds) + u'#' + num(F(ds, "sifra")->asInteger()));
    };
    // An insert is posted in a transaction that names bezb_vm_kcvs as the key two workstations can
    // race for; other posts go straight through.
    q.postUnit = [this, &q](const std::function<void()>& post) {
        if (q.state() == DatasetState::Insert)
            data::runTransaction(m_conn, [&](data::Connection&) { post(); }, {.raceKeys = {QStringLiteral("bezb_vm_kcvs")}});
        else
            post();
    };
}

void Dm7Safety::setUpPlan(SafetyLists& l, SafetyKind kind)
{
    Query& q = l.plan;
    setUpOwnerTable(q, QStringLiteral("bezb_plan"), kind, QStringLiteral("kod"));
    q.onNewRecord = [this, kind](Dataset& ds) {
        const Session s = m_shell.activation.current();
        F(ds, "vid")->setAsInteger(vidOf(kind));
        F(ds, "period1")->setAsInteger(0);
        F(ds, "period2")->setAsInteger(0);
        F(ds, "opis")->setAsString(QString());
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "firma")->setAsInteger(currentFirma());
    };
    // Nothing further depends on the change here, so the result is ignored, unlike in the handler
    // of a record's kod.
    q.addDataField(QStringLiteral("kod"), FieldType::String, 6)->onChange = [](data::Field& f) { data::normalised(f); };
    // The key by which records join their plan row; it is rebuilt at each post so that it follows
    // a changed code.
    q.beforePost = [](Dataset& ds) { setIfDiffers(F(ds, "kcvk"), ownerKey(ds) + u'#' + F(ds, "kod")->asString()); };
}

// Runs when a record's code changes. Locating the code also moves the plan list to that row.
void Dm7Safety::takePlanRow(SafetyLists& l, SafetyKind)
{
    Dataset& r = l.records;
    const QString kod = F(r, "kod")->asString();
    setIfDiffers(F(r, "kcvk"), ownerKey(r) + u'#' + kod);
    // A code the plan does not hold gives no description and no period.
    const bool found = l.plan.isActive() && !kod.isEmpty() && l.plan.locate(QStringLiteral("kod"), kod);
    // These three come from the joined plan, not from the record's own table. They are filled by
    // hand so that the lines can compute due dates from the new code without the record being read
    // again.
    F(r, "opis")->setValue(found ? F(l.plan, "opis")->value() : QVariant(QString()));
    F(r, "period1")->setAsInteger(found ? F(l.plan, "period1")->asInteger() : 0);
    F(r, "period2")->setAsInteger(found ? F(l.plan, "period2")->asInteger() : 0);
}

void Dm7Safety::setUpRecords(SafetyLists& l, SafetyKind kind)
{
    Query& q = l.records;
    // Sorting by date and then id puts the newest record at the end, where openLists and
    // lastRecords go.
    q.setSql(QStringList{QStringLiteral("select a.*, b.opis, b.period1, b.period2 from bezb_akt1 a"),
                         QStringLiteral("left join bezb_plan b on (b.kcvk=a.kcvk)"),
                         QStringLiteral("where (a.knig=:knig) and (a.client=:client) and (a.firma=:firma) and (a.vid=%1)")
                             .arg(vidOf(kind)),
                         QStringLiteral("order by a.data, a.idbezb_akt1")});
    q.setUpdatingTable(QStringLiteral("bezb_akt1"));
    q.setKeyFields(QStringLiteral("idbezb_akt1"));
    q.beforeInsert = [this, &l](Dataset& ds) {
        guardChange(ds);
        // A new record needs both the list's `nov` flag and a chosen partner.
        if (!l.nov || currentFirma() <= 0)
            ds.abortSilently();
    };
    q.beforeEdit = [this, &l](Dataset& ds) { lockCheck(l, ds); };
    q.beforeDelete = [this, &l](Dataset& ds) { lockCheck(l, ds); };
    q.onNewRecord = [this, &l, kind](Dataset& ds) {
        const Session s = m_shell.activation.current();
        F(ds, "vid")->setAsInteger(vidOf(kind));
        F(ds, "izved0")->setAsInteger(1);
        F(ds, "zakl")->setAsInteger(0);
        F(ds, "faktura")->setAsString(QString());
        F(ds, "link1")->setAsString(QString());
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "godina")->setAsInteger(s.godina);
        F(ds, "firma")->setAsInteger(currentFirma());
        F(ds, "cfirma")->setAsString(currentCfirma());
        // Comes after godina and izved0, because the change handler of broj builds the mark from
        // both.
        F(ds, "broj")->setAsInteger(nextRecordNumber(kind));
        // Proposes the plan row the list stands on. It comes after knig, client, firma and vid,
        // from which the handler of kod builds the plan key.
        F(ds, "kod")->setAsString(data::text(l.plan, "kod"));
        F(ds, "data")->setAsDate(m_shell.clock().date());
        F(ds, "izveduvac")->setAsString(ownPerformer());
    };
    q.addDataField(QStringLiteral("broj"), FieldType::Integer)->onChange = [](data::Field& f) {
        Dataset& ds = *f.dataset();
        setIfDiffers(F(ds, "oznaka"), recordMark(f.asInteger(), F(ds, "godina")->asInteger(),
                                                 F(ds, "izved0")->asInteger() != 0));
    };
    q.addDataField(QStringLiteral("izved0"), FieldType::Integer)->onChange = [this](data::Field& f) {
        Dataset& ds = *f.dataset();
        const bool own = f.asInteger() != 0;
        setIfDiffers(F(ds, "oznaka"), recordMark(F(ds, "broj")->asInteger(), F(ds, "godina")->asInteger(), own));
        // Switching to another performer changes the mark but leaves the old name in izveduvac
        // until it is overwritten.
        if (own)
            setIfDiffers(F(ds, "izveduvac"), ownPerformer());
    };
    q.addDataField(QStringLiteral("kod"), FieldType::String, 6)->onChange = [this, &l, kind](data::Field& f) {
        if (data::normalised(f))
            return;   // the change runs again on the stored form
        takePlanRow(l, kind);
    };
    // The number is claimed under the series' lock row (tenant, client,
    // year, kind): a number another workstation took meanwhile gives way to
    // the next one, a number typed for this partner is kept.
    q.beforePost = [this, kind](Dataset& ds) {
        if (ds.state() == DatasetState::Insert) {
            // The series has no partner in it: records of one kind are numbered through all
            // partners of the client and year.
            const QVariantList series{F(ds, "knig")->asInteger(), F(ds, "client")->asInteger(),
                                      F(ds, "godina")->asInteger(), vidOf(kind)};
            data::lockRow(m_conn, QStringLiteral("bezb_akt1:") + num(series[0].toInt()) + u'#'
                                      + num(series[1].toInt()) + u'#' + num(series[2].toInt()) + u'#'
                                      + num(series[3].toInt()));
            if (!m_keepRecordNumber
                && m_conn
                           .scalar("select count(*) from bezb_akt1 where (knig=?) and (client=?) and (godina=?)"
                                   " and (vid=?) and (broj=?)",
                                   series + QVariantList{F(ds, "broj")->asInteger()})
                           .toInt()
                       > 0)
                F(ds, "broj")->setAsInteger(nextRecordNumber(kind));
        }
        // The key that ties the lines to the record, set once the number is final. Number 7 of
        // 2024 for the owner "1#2#15#1" gives "1#2#15#1#2024#7".
        setIfDiffers(F(ds, "kcfvb"), ownerKey(ds) + u'#' + num(F(ds, "godina")->asInteger()) + u'#'
                                         + num(F(ds, "broj")->asInteger()));
    };
    q.postUnit = [this, &q](const std::function<void()>& post) {
        if (q.state() == DatasetState::Insert)
            data::runTransaction(m_conn, [&](data::Connection&) { post(); },
                                 {.raceKeys = {QStringLiteral("bezb_akt1_kcfvb")}});
        else
            post();
    };
    // The lines follow the record.
    QObject::connect(&l.Drecords, &data::DataSource::opened, &l.lines, [this, &l] {
        if (m_listsOpen && !l.lines.isActive())
            l.lines.open();
    });
}

void Dm7Safety::setUpLines(SafetyLists& l, SafetyKind kind)
{
    Query& q = l.lines;
    q.setSql(QStringList{QStringLiteral("select a.*, b.naziv, b.zg_rizik from bezb_akt2 a"),
                         QStringLiteral("left join bezb_vm b on (b.kcvs=a.kcvs)"), QStringLiteral("where (a.kcfvb=:kcfvb)"),
                         QStringLiteral("order by a.idbezb_akt2")});
    q.setUpdatingTable(QStringLiteral("bezb_akt2"));
    q.setKeyFields(QStringLiteral("idbezb_akt2"));
    // The record's current row supplies :kcfvb, so moving between records changes the lines shown.
    q.setMasterSource(&l.Drecords);
    q.beforeInsert = [this, &l](Dataset& ds) {
        lockCheck(l, ds);
        // Before the record is posted its number, and with it the kcfvb copied into the line, can
        // still change.
        if (!hasRows(l.records) || l.records.state() != DatasetState::Browse)
            ds.abortSilently();   // a line belongs to a posted record
    };
    q.beforeEdit = [this, &l](Dataset& ds) { lockCheck(l, ds); };
    q.beforeDelete = [this, &l](Dataset& ds) { lockCheck(l, ds); };
    q.onNewRecord = [&l](Dataset& ds) {
        const Dataset& r = l.records;
        F(ds, "sifra")->setAsInteger(0);
        F(ds, "otcena")->setAsInteger(1);
        F(ds, "zasledno")->setAsInteger(0);
        F(ds, "zabeleska")->setAsString(QString());
        F(ds, "link2")->setAsString(QString());
        F(ds, "naziv")->setAsString(QString());
        // The owner columns are copied from the record, not from the session, so that a line
        // belongs where its record does.
        for (const char* name : {"knig", "client", "firma", "vid"})
            F(ds, name)->setAsInteger(F(r, name)->asInteger());
        F(ds, "kcfvb")->setAsString(F(r, "kcfvb")->asString());
    };
    q.addDataField(QStringLiteral("sifra"), FieldType::Integer)->onChange = [this, &l, kind](data::Field& f) {
        Dataset& ds = *f.dataset();
        const int sifra = f.asInteger();
        setIfDiffers(F(ds, "kcvs"), ownerKey(l.records) + u'#' + num(sifra));
        // A code not among the subjects, or a closed subject list, gives an empty row: the name is
        // emptied and zg_rizik set to 0.
        const QVariant found = l.subjects.isActive()
                                   ? l.subjects.lookup(QStringLiteral("sifra"), sifra, QStringLiteral("naziv;zg_rizik"))
                                   : QVariant();
        const QVariantList row = found.toList();
        F(ds, "naziv")->setValue(row.isEmpty() ? QVariant(QString()) : row.at(0));
        // Has to be set before sledna_aktivnost, which reads it to choose the period. For
        // equipment and locations it stays 0.
        F(ds, "zg_rizik")->setAsInteger(row.isEmpty() || kind != SafetyKind::Employees ? 0 : row.at(1).toInt());
        sledna_aktivnost(kind);
    };
    // Keeps the planning mark right for a date typed by hand as well.
    q.addDataField(QStringLiteral("sledno"), FieldType::Date)->onChange = [](data::Field& f) {
        setIfDiffers(F(*f.dataset(), "zasledno"), countsForPlanning(f.asDate()) ? 1 : 0);
    };
}

// Sets the current line's due date to the record's date plus the plan period. It does nothing
// unless the line is being edited or inserted, so a caller starts the edit first. For a record of
// 15.03.2024 with periods 2 and 1, an employee gets 15.03.2026, or 15.03.2025 with zg_rizik set.
void Dm7Safety::sledna_aktivnost(SafetyKind kind)
{
    SafetyLists& l = lists(kind);
    Dataset& line = l.lines;
    if (!hasRows(l.records) || !data::editing(line))
        return;
    const Dataset& r = l.records;
    const bool risk = kind == SafetyKind::Employees && F(line, "zg_rizik")->asInteger() != 0;
    const int years = F(r, risk ? "period2" : "period1")->asInteger();
    const QDate next = nextDueDate(F(r, "data")->asDate(), years);
    if (next.isValid())
        F(line, "sledno")->setAsDate(next);
    else
        F(line, "sledno")->clear();
    // A cleared date that was already empty sets no change: the mark still follows.
    setIfDiffers(F(line, "zasledno"), countsForPlanning(next) ? 1 : 0);
}

// Recomputes the due date of the current record's lines in one transaction. Dates typed by hand
// are overwritten, and with a period of 0 they are cleared.
void Dm7Safety::applyNextDates(SafetyKind kind)
{
    SafetyLists& l = lists(kind);
    if (!hasRows(l.lines))
        return;
    allOrNothing(m_conn, {&l.lines}, [&] {
        data::eachRow(l.lines, [&](Dataset& line) {
            if (!data::startEdit(line))
                return false;
            sledna_aktivnost(kind);
            line.post();
            return true;
        });
    });
}

// The next free number of the session year, counted over the client's partners: after 41 comes 42.
// It reserves nothing; the claim is made in the record's beforePost.
int Dm7Safety::nextRecordNumber(SafetyKind kind)
{
    const Session s = m_shell.activation.current();
    return maxNumber("select max(broj) from bezb_akt1 where (knig=?) and (client=?) and (godina=?) and (vid=?)",
                     {s.knig, s.client, s.godina, vidOf(kind)})
           + 1;
}

// Goes to the record with this number in the session year, or creates it when the partner has
// none. Returns false for a number below 1, a closed list, or an insert or post that was refused.
bool Dm7Safety::openRecordNumber(SafetyKind kind, int broj)
{
    SafetyLists& l = lists(kind);
    if (broj <= 0 || !l.records.isActive())
        return false;
    const int godina = m_shell.activation.current().godina;
    if (l.records.locate(QStringLiteral("godina;broj"), QVariantList{godina, broj}))
        return true;
    l.records.append();
    if (l.records.lastOperationAborted())
        return false;
    // Replaces the proposed number; the change handler renews the mark with it.
    F(l.records, "broj")->setAsInteger(broj);
    m_keepRecordNumber = true;
    // The guard also clears the flag when the post throws. Left set, it would make later new
    // records skip the check for a taken number.
    const auto reset = qScopeGuard([this] { m_keepRecordNumber = false; });
    l.records.post();
    return !l.records.lastOperationAborted() && l.records.state() == DatasetState::Browse;
}

// The new record is posted at once with its default values, because lines can be added only to a
// posted record.
bool Dm7Safety::newRecord(SafetyKind kind)
{
    SafetyLists& l = lists(kind);
    if (!l.records.isActive())
        return false;
    l.records.append();
    if (l.records.lastOperationAborted())
        return false;
    l.records.post();
    return !l.records.lastOperationAborted() && l.records.state() == DatasetState::Browse;
}

// Stores a subject with the next free code and an empty name, to be filled in afterwards.
bool Dm7Safety::newSubject(SafetyKind kind)
{
    SafetyLists& l = lists(kind);
    if (!l.subjects.isActive() || currentFirma() <= 0)
        return false;
    l.subjects.append();
    if (l.subjects.lastOperationAborted())
        return false;
    l.subjects.post();
    return !l.subjects.lastOperationAborted() && l.subjects.state() == DatasetState::Browse;
}

// Returns how many activities were added. Codes already in the plan keep their descriptions and
// periods, so a second run adds nothing.
int Dm7Safety::addPresets(SafetyKind kind)
{
    SafetyLists& l = lists(kind);
    if (!l.plan.isActive() || currentFirma() <= 0 || !mayChange())
        return 0;
    int added = 0;
    allOrNothing(m_conn, {&l.plan}, [&] {
        for (const PresetActivity& p : presetActivities(kind)) {
            if (l.plan.locate(QStringLiteral("kod"), QString::fromLatin1(p.kod)))
                continue;
            l.plan.append();
            // This return throws nothing, so the rows posted before it are still committed and
            // counted.
            if (l.plan.lastOperationAborted())
                return;
            F(l.plan, "kod")->setAsString(QString::fromLatin1(p.kod));
            F(l.plan, "opis")->setAsString(QString::fromUtf8(p.opis));
            F(l.plan, "period1")->setAsInteger(p.period1);
            F(l.plan, "period2")->setAsInteger(p.period2);
            l.plan.post();
            ++added;
        }
    });
    return added;
}

int Dm7Safety::takeOverActive(SafetyKind kind)
{
    SafetyLists& l = lists(kind);
    if (!hasRows(l.records) || !hasRows(l.subjects) || !l.lines.isActive())
        return 0;
    // The codes are gathered before any line is added, because setting a line's code looks into
    // the same subject list.
    std::vector<int> codes;
    data::eachRow(l.subjects, [&](Dataset& s) {
        if (F(s, "aktiven")->asInteger() == 1)
            codes.push_back(F(s, "sifra")->asInteger());
    });
    int added = 0;
    allOrNothing(m_conn, {&l.lines}, [&] {
        for (int sifra : codes) {
            // A subject that already has a line in this record is passed over, so the method can
            // be run again after new subjects were added.
            if (l.lines.locate(QStringLiteral("sifra"), sifra))
                continue;
            l.lines.append();
            if (l.lines.lastOperationAborted())
                return;   // a locked record takes no lines
            F(l.lines, "sifra")->setAsInteger(sifra);
            l.lines.post();
            ++added;
        }
    });
    return added;
}

// Adds the client's active payroll employees as subjects of the current partner and returns how
// many were new. Those whose code is already there are left untouched, even if their payroll data
// changed. `noDate` may be null; otherwise it receives the employees added without a birth date.
int Dm7Safety::importEmployees(std::vector<ImportNote>* noDate)
{
    SafetyLists& l = rab;
    if (!l.subjects.isActive() || currentFirma() <= 0 || !mayChange())
        return 0;
    const Session s = m_shell.activation.current();
    struct Employee {
        int sifra;
        QString naziv, rmesto, mbroj;
    };
    std::vector<Employee> employees;
    {
        // The employees are read completely first, so the result set is gone before the inserts
        // start on the same connection.
        data::ResultSet rs = m_conn.query("select sifra, ime, prezime, rabotno_mesto, mbroj from pl_rab"
                                          " where (knig=?) and (client=?) and (aktiven=1) order by sifra",
                                          {s.knig, s.client});
        while (rs.next())
            employees.push_back({rs.value(0).toInt(), rs.text(1).trimmed() + u' ' + rs.text(2).trimmed(), rs.text(3),
                                 rs.text(4).trimmed()});
    }
    int added = 0;
    // A subject has to keep the employee's payroll code, by which the next import recognises it.
    // Without the flag, beforePost could give it another code when that one is taken.
    m_keepSubjectCode = true;
    const auto reset = qScopeGuard([this] { m_keepSubjectCode = false; });
    allOrNothing(m_conn, {&l.subjects}, [&] {
        for (const Employee& e : employees) {
            if (l.subjects.locate(QStringLiteral("sifra"), e.sifra))
                continue;
            l.subjects.append();
            if (l.subjects.lastOperationAborted())
                return;
            F(l.subjects, "sifra")->setAsInteger(e.sifra);
            F(l.subjects, "naziv")->setAsString(e.naziv.left(120));
            F(l.subjects, "rmesto")->setAsString(e.rmesto.left(25));
            // The birth date is derived from the personal number. An empty number, or one that
            // yields no valid date, leaves the field unset, and the employee is still added.
            const QDate born = e.mbroj.isEmpty() ? QDate() : payroll::birthDate(e.mbroj);
            if (born.isValid())
                F(l.subjects, "data")->setAsDate(born);
            else if (noDate)
                noDate->push_back({e.sifra, e.naziv, e.mbroj});
            l.subjects.post();
            ++added;
        }
    });
    return added;
}

// Opens the search list and returns the number of hits. The text is split at blanks and each word
// has to occur in zbirno, in any order. An empty text sets no word condition and so lists the
// partner's subjects of that kind.
int Dm7Safety::searchSubjects(const QString& text, SafetyKind kind)
{
    const Session s = m_shell.activation.current();
    Query& q = Qbaraj_bezbnaziv;
    q.close();
    QStringList sql{QStringLiteral("select * from bezb_vm"),
                    QStringLiteral("where (knig=:knig) and (client=:client) and (firma=:firma) and (vid=:vid)")};
    const QStringList words = core::mb_en2(text).split(u' ', Qt::SkipEmptyParts);
    // Only the numbered placeholders enter the SQL text; the words are bound as values in the
    // second loop, which has to count the same way.
    for (int i = 0; i < words.size(); ++i)
        sql << QStringLiteral("and (zbirno like :w%1)").arg(i);
    sql << QStringLiteral("order BY zbirno");
    q.setSql(sql);
    q.setParam(QStringLiteral("knig"), s.knig);
    q.setParam(QStringLiteral("client"), s.client);
    q.setParam(QStringLiteral("firma"), currentFirma());
    q.setParam(QStringLiteral("vid"), vidOf(kind));
    for (int i = 0; i < words.size(); ++i)
        q.setParam(QStringLiteral("w%1").arg(i), data::containsPattern(words.at(i)));
    q.open();
    return q.recordCount();
}

// Returns a subject code and a hit count, where -1 means that the text was itself a known code.
// Text "12" with a subject 12 gives {12, -1}; a name found once gives its code and 1; five hits
// give {0, 5}, and the rows to choose from stay in Qbaraj_bezbnaziv.
Dm7Safety::SearchResult Dm7Safety::findSubject(const QString& text, SafetyKind kind)
{
    SafetyLists& l = lists(kind);
    const QString t = core::mb_en2(text).trimmed();
    bool isNumber = false;
    int n = t.toInt(&isNumber);
    if (!isNumber)
        n = 0;
    // Text that is not a number counts as code 0, which is looked up for equipment and locations
    // but not for employees.
    if ((kind != SafetyKind::Employees || n > 0) && l.subjects.isActive()
        && l.subjects.locate(QStringLiteral("sifra"), n))
        return {n, -1};
    const int hits = searchSubjects(t, kind);
    if (hits == 1)
        return {F(Qbaraj_bezbnaziv, "sifra")->asInteger(), 1};
    // Nothing found: an equipment or location line takes the subject the
    // list stands on; an employee line stays as it is. Several: the choice
    // decides.
    if (hits == 0 && kind != SafetyKind::Employees)
        return {data::number(l.subjects, "sifra"), 0};
    return {0, hits};
}

// Setting the code runs its change handler, which fills the name and the due date. A refused post
// is cancelled, so the line is not left half edited.
bool Dm7Safety::setLineSubject(SafetyKind kind, int sifra)
{
    SafetyLists& l = lists(kind);
    if (sifra <= 0 || !data::put(l.lines, "sifra", sifra))
        return false;
    F(l.lines, "baraj")->setAsString(QString());
    l.lines.post();
    if (l.lines.lastOperationAborted()) {
        l.lines.cancel();
        return false;
    }
    return true;
}

void Dm7Safety::toggleAssessment(SafetyKind kind)
{
    SafetyLists& l = lists(kind);
    // Anything other than 1 counts as not set and becomes 1.
    data::putPosted(l.lines, "otcena", data::number(l.lines, "otcena") == 1 ? 0 : 1);
}

void Dm7Safety::openLists()
{
    // Set before the reopening, because the handler that opens the lines tests it.
    m_listsOpen = true;
    const Session s = m_shell.activation.current();
    for (SafetyLists* l : {&rab, &mas, &mesto}) {
        // Closed first, so that the lines do not go on showing the previous partner's record while
        // the lists above them change.
        l->lines.close();
        for (Query* q : {&l->subjects, &l->plan, static_cast<Query*>(&l->records)})
            data::reopen(*q, {{"knig", s.knig}, {"client", s.client}, {"firma", currentFirma()}});
        l->records.last();
        // Opens the lines when the records' own handler has not already done so.
        if (!l->lines.isActive())
            l->lines.open();
    }
}

void Dm7Safety::closeLists()
{
    // Cleared first, so that a change of partner no longer reopens the lists. The lines close
    // before the records they depend on.
    m_listsOpen = false;
    for (SafetyLists* l : {&rab, &mas, &mesto})
        for (Query* q : {&l->lines, static_cast<Query*>(&l->records), &l->subjects, &l->plan})
            q->close();
}

void Dm7Safety::lastRecords()
{
    for (SafetyLists* l : {&rab, &mas, &mesto})
        if (l->records.isActive())
            l->records.last();
}

void Dm7Safety::dueList(int f1, int f2, const QDateTime& krajna)
{
    const Session s = m_shell.activation.current();
    data::reopen(Qbezb_idni, {{"knig", s.knig}, {"client", s.client}, {"f1", f1}, {"f2", f2}, {"krajna", krajna}});
}

// Lists each partner with checks due within `days` days once. The due list is sorted by partner,
// so comparing with the previous row is enough to drop repeats. Qbezb_idni stays open afterwards
// with the rows of all these partners.
void Dm7Safety::firmList(int days)
{
    Mbezb_fir.emptyTable();
    dueList(1, 999999, m_shell.clock().addDays(days));
    // No partner has this code, since the range asked for starts at 1; the first row is therefore
    // taken.
    int last = -1;
    data::eachRow(Qbezb_idni, [&](Dataset& d) {
        const int firma = F(d, "firma")->asInteger();
        if (firma == last)
            return;
        last = firma;
        Mbezb_fir.append();
        F(Mbezb_fir, "firma")->setAsInteger(firma);
        F(Mbezb_fir, "fir_ime")->setAsString(F(d, "fir_ime")->asString().left(30));
        Mbezb_fir.post();
    });
    Mbezb_fir.first();
}

// The history is read for the partner that is current at the call; a later change of partner does
// not renew it.
void Dm7Safety::history(SafetyKind kind, int sifra)
{
    const Session s = m_shell.activation.current();
    data::reopen(Qbezb_istorija, {{"knig", s.knig},
                                  {"client", s.client},
                                  {"firma", currentFirma()},
                                  {"vid", vidOf(kind)},
                                  {"sifra", sifra}});
}

} // namespace kovra::hr_assets
