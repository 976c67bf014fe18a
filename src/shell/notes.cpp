/*
 * Keeps a client's recurring activities, their execution history and the terms worked out from
 * both. Groups and activities are rows of notes_act at levels 1 and 2, executions are rows of
 * notes_real, and the three lists are chained as master and detail. recalc_termini computes last
 * execution and due date per activity into the in-memory table Mtermin, from which the lists and
 * the tree look them up by the "kind#activity" key. Changes pass the notes' write rule; posts and
 * deletes then rebuild the tree or recompute the terms. The lists must be open before groups or
 * activities can be added or copied.
 */
#include "shell/notes.h"

#include "data/fields.h"
#include "data/transaction.h"
#include "shell/dm1shell.h"

#include <algorithm>

namespace kovra::shell {

using data::Dataset;
using data::F;
using data::FieldType;
using data::hasRows;
using data::Query;
using data::Session;

namespace {

// The notes belong to the right that shows them.
const data::Right NotesRight("f01");

// The day is held inside the month: day 31 in February 2023 gives the 28th, and day 0 gives the
// 1st.
QDate dateIn(int year, int month, int day)
{
    const QDate first(year, month, 1);
    return QDate(year, month, std::clamp(day, 1, first.daysInMonth()));
}

// Kind 5 and activity 12 give "5#12". The same text is stored in an activity's vidno and is the
// lookup key into Mtermin.
QString vidnoOf(int vid, int actno)
{
    return QString::number(vid) + u'#' + QString::number(actno);
}

// The starting set: (kind, activity).
constexpr std::pair<int, int> InitialPairs[] = {{1, 1}, {2, 4}, {2, 5}, {3, 7}, {3, 11}, {4, 6}, {5, 10}, {5, 12}};

} // namespace

// The position is the meaning: entry 0 is kind 1, the daily one, and dueMoment branches on the
// same numbers. Reordering the list would rename groups without changing how their terms are
// computed.
const QStringList& periodKinds()
{
    static const QStringList kinds{QStringLiteral("Дневни активности"), QStringLiteral("Неделни активности"),
                                   QStringLiteral("Месечни активности"), QStringLiteral("Тромесечни активности"),
                                   QStringLiteral("Годишни активности")};
    return kinds;
}

// An activity's number is its position plus one, and InitialPairs refers to it: {4, 6} puts the
// sixth entry, the VAT return, into the quarterly group. New entries belong at the end, or those
// pairs would point to other activities.
const QStringList& predefinedActivities()
{
    static const QStringList acts{
        QStringLiteral("Изводи"),         QStringLiteral("Девизни изводи"),
        QStringLiteral("Фискален извештај"), QStringLiteral("Барање на фактури"),
        QStringLiteral("Евидентирање на фактури"), QStringLiteral("ДДВ Пријава"),
        QStringLiteral("Плата"),          QStringLiteral("Кирија"),
        QStringLiteral("Договор на дело"), QStringLiteral("Регрес"),
        QStringLiteral("Аконтација на данок од добивка"), QStringLiteral("Завршна сметка")};
    return acts;
}

// Counts calendar days and time of day, not elapsed time, so a change to summer time does not
// shorten a day. From 1 March 00:00 to 3 March 15:30 is 2; a span of minus 36 hours is -1.
int wholeDays(const QDateTime& from, const QDateTime& to)
{
    constexpr qint64 dayMs = 86400000;
    const qint64 ms = from.date().daysTo(to.date()) * dayMs
                      + (to.time().msecsSinceStartOfDay() - from.time().msecsSinceStartOfDay());
    return int(ms / dayMs);   // truncates toward zero
}

// The due moment within the current period, which may already lie in the past. Kinds 1 to 3 keep
// the time of day of `now`, the longer ones fall at midnight. A start day below 1 counts as 1.
QDateTime dueMoment(int vid, int startm, int startd, const QDateTime& now)
{
    const QDate today = now.date();
    const int d = std::max(startd, 1);
    switch (vid) {
    case 1:
        return today.dayOfWeek() == Qt::Sunday ? now.addDays(1) : now;
    case 2: {
        // Sunday 1 .. Saturday 7, and weekday d counted from Monday.
        const int w = today.dayOfWeek() % 7 + 1;
        // On a Wednesday w is 4, so d = 5 gives 5 - 4 + 1 = 2 days, Friday. On a Friday d = 1
        // gives -4, the Monday before. A Sunday counts towards the week that follows it, and d
        // above 6 means Saturday.
        return now.addDays(std::min(d, 6) - w + 1);
    }
    case 3:
        // Start day 31 on 10 April is cut to 30 and gives 20 days, so the term stays in the month.
        return now.addDays(std::min(d, today.daysInMonth()) - today.day());
    case 4: {
        // The integer division finds the quarter's first month and startm picks the month within
        // it: in August that is 7 / 3 * 3 + 1 = 7, and startm 2 gives month 8.
        const int q = (today.month() - 1) / 3 * 3 + 1 + std::clamp(startm, 1, 3) - 1;
        return QDateTime(dateIn(today.year(), q, d), QTime(0, 0));
    }
    default:
        // Here startm is the month of the year. Kinds outside 1 to 4 all end up here, not just the
        // yearly one.
        return QDateTime(dateIn(today.year(), std::clamp(startm, 1, 12), d), QTime(0, 0));
    }
}

void NotesGroupQuery::writeDelete(int storeIndex)
{
    // The dependent rows go first, while the group's row is still there to supply their key, and
    // the base class then deletes the group itself. deleteWith must be set before a group is
    // deleted.
    data::runTransaction(connection(), [&](data::Connection& c) {
        deleteWith(c);
        data::Query::writeDelete(storeIndex);
    });
}

Dm7Notes::Dm7Notes(data::Connection& conn, Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    // Qnotes_act1 has a type of its own, so it is cast to let the list hold one pointer type.
    for (Query* q : {static_cast<Query*>(&Qnotes_act1), &Qnotes_act2, &Qnotes_act, &Qnotes_real, &Qnotes_last,
                     &Qnotes_act0})
        q->setConnection(&conn);

    Mtermin.setObjectName(QStringLiteral("Mtermin"));
    Mtermin.addFieldDef(QStringLiteral("vidno"), FieldType::String, 5);
    Mtermin.addFieldDef(QStringLiteral("dospeva"), FieldType::DateTime);
    Mtermin.addFieldDef(QStringLiteral("posledna"), FieldType::DateTime);
    Mtermin.addFieldDef(QStringLiteral("ost2"), FieldType::Integer);
    // ost is ost2 without negative values: a last execution on 10 May with a term on 7 May gives
    // ost2 -3 and ost 0.
    Mtermin.addCalculatedField(QStringLiteral("ost"), FieldType::Integer);
    Mtermin.onCalcFields = [](Dataset& ds) {
        F(ds, "ost")->setAsInteger(std::max(F(ds, "ost2")->asInteger(), 0));
    };
    Mtermin.addIndex(QStringLiteral("byVidno"), QStringLiteral("vidno"));
    Mtermin.createTable();
    Mtermin.setIndexName(QStringLiteral("byVidno"));

    setUpGroups();
    setUpActivities();
    setUpTree();
    setUpHistory();
    // A detail closes with its master: while the window shows the lists,
    // the activities open again with their group and the history with its
    // activity.
    QObject::connect(&DQnotes_act1, &data::DataSource::opened, &Qnotes_act2, [this] {
        // The flag keeps closeLists in force: without it, a master that opens later would bring
        // its details back although the window no longer shows them.
        if (m_listsOpen && !Qnotes_act2.isActive())
            Qnotes_act2.open();
    });
    QObject::connect(&DQnotes_act2, &data::DataSource::opened, &Qnotes_real, [this] {
        if (m_listsOpen && !Qnotes_real.isActive())
            Qnotes_real.open();
    });
}

data::WriteRule Dm7Notes::writeRule() const
{
    // Built from the session at the time of the call. The queries hold a callback to this method,
    // so a change of operator or client applies to their next write.
    return data::WriteRule(m_shell.activation.current(), NotesRight, data::WriteScope::Any);
}

void Dm7Notes::guardChange(Dataset& ds)
{
    // A backup server, a view-only session or an operator without the
    // right: no change, silently (the window offers none).
    if (!mayChange())
        ds.abortSilently();
}

void Dm7Notes::bindClient(Query& q)
{
    // Used for the group list and the tree, which thereby show the same client. The activities and
    // the history are not bound here, because they follow their master row.
    m_shell.activation.followDataset(&q, [](Query& query, const Session& s) {
        query.setParam(QStringLiteral("knig"), s.knig);
        query.setParam(QStringLiteral("client"), s.client);
    });
}

void Dm7Notes::rebuildTree()
{
    if (treeChanged)
        treeChanged();
}

// The groups' and activities' editable lists of `notes_act`: one client's
// rows of a level, every change through the notes' write rule.
void Dm7Notes::setUpActivityTable(Query& q, const QString& name, const QString& where, const QString& order)
{
    q.setObjectName(name);
    q.setSql(QStringList{QStringLiteral("select * from notes_act"), where, order});
    q.setUpdatingTable(QStringLiteral("notes_act"));
    q.setKeyFields(QStringLiteral("idnotes_act"));
    q.setWriteRule([this] { return writeRule(); });
    // Inserts are not guarded here: the activities need a further check for their master row, so
    // each list sets its own beforeInsert.
    q.beforeEdit = [this](Dataset& ds) { guardChange(ds); };
    q.beforeDelete = [this](Dataset& ds) { guardChange(ds); };
}

void Dm7Notes::setUpGroups()
{
    Query& q = Qnotes_act1;
    setUpActivityTable(q, QStringLiteral("Qnotes_act1"),
                       QStringLiteral("where (knig=:knig) and (client=:client) and (nivo=1)"),
                       QStringLiteral("order by vid"));
    bindClient(q);
    q.beforeInsert = [this](Dataset& ds) { guardChange(ds); };
    // A group carries no term, so its start fields are 0 and its vidno is empty, a key that
    // recalc_termini does not take from an activity.
    q.onNewRecord = [this](Dataset& ds) {
        const Session s = m_shell.activation.current();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "nivo")->setAsInteger(1);
        F(ds, "startm")->setAsInteger(0);
        F(ds, "startd")->setAsInteger(0);
        F(ds, "vidno")->setAsString(QString());
    };
    // In a group row vid and actno are the same number. Setting actno alone is therefore enough to
    // add a group, and its activities find it through vid.
    q.addDataField(QStringLiteral("actno"), FieldType::Integer)->onChange = [](data::Field& f) {
        data::Field* vid = F(*f.dataset(), "vid");
        if (vid->isNull() || vid->asInteger() != f.asInteger())
            vid->setAsInteger(f.asInteger());
    };
    // A group goes with its activities, in the transaction of its delete;
    // their executions stay.
    Qnotes_act1.deleteWith = [this](data::Connection& c) {
        // This statement goes straight to the connection and not through a dataset, so the write
        // rule has to be checked here.
        data::guardWrite(c, writeRule());
        const Dataset& g = Qnotes_act1;
        c.exec("delete from notes_act where (knig=?) and (client=?) and (nivo=2) and (vid=?)",
               {F(g, "knig")->asInteger(), F(g, "client")->asInteger(), F(g, "vid")->asInteger()});
    };
    q.afterPost = [this](Dataset&) { rebuildTree(); };
    q.afterDelete = [this](Dataset&) {
        // The activities were deleted in the database behind this dataset's back, so it would go
        // on showing them without a refresh.
        if (Qnotes_act2.isActive())
            Qnotes_act2.refresh();
        rebuildTree();
    };
}

void Dm7Notes::setUpActivities()
{
    Query& q = Qnotes_act2;
    setUpActivityTable(q, QStringLiteral("Qnotes_act2"),
                       QStringLiteral("where (knig=:knig) and (client=:client) and (nivo=2) and (vid=:vid)"),
                       QStringLiteral("order by actno"));
    q.setMasterSource(&DQnotes_act1);
    q.beforeInsert = [this](Dataset& ds) {
        guardChange(ds);
        if (!hasRows(Qnotes_act1))   // an activity belongs to a group
            ds.abortSilently();
    };
    // The key comes from the current group row. An activity is thus added to whichever group the
    // list stands on, and callers must locate the group first.
    q.onNewRecord = [this](Dataset& ds) {
        const Dataset& g = Qnotes_act1;
        F(ds, "knig")->setAsInteger(F(g, "knig")->asInteger());
        F(ds, "client")->setAsInteger(F(g, "client")->asInteger());
        F(ds, "vid")->setAsInteger(F(g, "vid")->asInteger());
        F(ds, "nivo")->setAsInteger(2);
        F(ds, "startm")->setAsInteger(1);
        F(ds, "startd")->setAsInteger(1);
    };
    // Runs when either part of the key changes, so the order of setting vid and actno does not
    // matter: kind 3 and activity 7 end as "3#7".
    auto vidno = [](data::Field& f) {
        Dataset& ds = *f.dataset();
        const QString v = vidnoOf(F(ds, "vid")->asInteger(), F(ds, "actno")->asInteger());
        if (F(ds, "vidno")->asString() != v)
            F(ds, "vidno")->setAsString(v);
    };
    q.addDataField(QStringLiteral("vid"), FieldType::Integer)->onChange = vidno;
    q.addDataField(QStringLiteral("actno"), FieldType::Integer)->onChange = vidno;
    const QString key = QStringLiteral("vidno");
    // These four fields are not stored in notes_act. They show what recalc_termini last put into
    // Mtermin for the same key.
    q.addLookupField(QStringLiteral("dospeva"), FieldType::DateTime, 0, key, &Mtermin, key, QStringLiteral("dospeva"));
    q.addLookupField(QStringLiteral("posledna"), FieldType::DateTime, 0, key, &Mtermin, key, QStringLiteral("posledna"));
    q.addLookupField(QStringLiteral("ost2"), FieldType::Integer, 0, key, &Mtermin, key, QStringLiteral("ost2"));
    q.addLookupField(QStringLiteral("ost"), FieldType::Integer, 0, key, &Mtermin, key, QStringLiteral("ost"));
    q.afterPost = [this](Dataset&) { rebuildTree(); };
    q.afterDelete = [this](Dataset&) { rebuildTree(); };
}

void Dm7Notes::setUpTree()
{
    const QString key = QStringLiteral("vidno");
    for (Query* q : {&Qnotes_act, &Qnotes_act0}) {
        // Sorting by nivo before actno puts a group's row ahead of its activities, for example
        // 3/1/3, then 3/2/7 and 3/2/11. copyFromClient relies on this, as it adds an activity only
        // when its group is already there.
        q->setSql(QStringList{QStringLiteral("select * from notes_act"),
                              QStringLiteral("where (knig=:knig) and (client=:client) "),
                              QStringLiteral("order by vid,nivo,actno")});
        q->setReadOnly(true);
    }
    Qnotes_act.setObjectName(QStringLiteral("Qnotes_act"));
    Qnotes_act.setKeyFields(QStringLiteral("idnotes_act"));
    Qnotes_act.addLookupField(QStringLiteral("dospeva"), FieldType::DateTime, 0, key, &Mtermin, key,
                              QStringLiteral("dospeva"));
    Qnotes_act.addLookupField(QStringLiteral("ost2"), FieldType::Integer, 0, key, &Mtermin, key,
                              QStringLiteral("ost2"));
    bindClient(Qnotes_act);
    // Not bound to the session's client: copyFromClient sets its parameters to the client that is
    // copied from.
    Qnotes_act0.setObjectName(QStringLiteral("Qnotes_act0"));
}

void Dm7Notes::setUpHistory()
{
    Query& q = Qnotes_real;
    q.setObjectName(QStringLiteral("Qnotes_real"));
    // The newest 30 executions of the current activity. plusOne looks for today's entry in this
    // loaded list, not in the whole table.
    q.setSql(QStringList{
        QStringLiteral("select * from notes_real"),
        QStringLiteral("where (knig=:knig) and (client=:client) and (vid=:vid) and (actno=:actno)"),
        QStringLiteral("order by data desc"), QStringLiteral("limit 30")});
    q.setUpdatingTable(QStringLiteral("notes_real"));
    q.setKeyFields(QStringLiteral("idnotes_real"));
    q.setWriteRule([this] { return writeRule(); });
    q.setMasterSource(&DQnotes_act2);
    q.beforeInsert = [this](Dataset& ds) {
        guardChange(ds);
        if (!hasRows(Qnotes_act2))   // an execution belongs to an activity
            ds.abortSilently();
    };
    q.beforeEdit = [this](Dataset& ds) { guardChange(ds); };
    q.beforeDelete = [this](Dataset& ds) { guardChange(ds); };
    q.onNewRecord = [this](Dataset& ds) {
        const Dataset& a = Qnotes_act2;
        for (const char* name : {"knig", "client", "vid", "actno"})
            F(ds, name)->setAsInteger(F(a, name)->asInteger());
        F(ds, "data")->setAsDate(m_shell.clock().date());
        F(ds, "user_id")->setAsString(m_shell.activation.current().userId);
        F(ds, "prip")->setAsInteger(0);
        // A new execution starts as not finished, and Qnotes_last reads only rows with kraj 1. The
        // activity's last date therefore does not move until this flag is set.
        F(ds, "kraj")->setAsInteger(0);
        F(ds, "zabeleska")->setAsString(QString());
    };
    q.addLookupField(QStringLiteral("user_ime"), FieldType::String, 30, QStringLiteral("user_id"), &m_shell.Qusers,
                     QStringLiteral("user_id"), QStringLiteral("user_ime"));
    // A changed date or flag can move the activity's last execution, so the terms are worked out
    // again.
    q.afterPost = [this](Dataset&) { recalc_termini(); };
    q.afterDelete = [this](Dataset&) { recalc_termini(); };

    Qnotes_last.setObjectName(QStringLiteral("Qnotes_last"));
    Qnotes_last.setSql(QStringList{
        QStringLiteral("select data from notes_real"),
        QStringLiteral("where (knig=:knig) and (client=:client) and (vid=:vid) and (actno=:actno) and (kraj=1)"),
        QStringLiteral("order by data desc"), QStringLiteral("limit 1")});
    Qnotes_last.setReadOnly(true);
}

void Dm7Notes::openLists()
{
    // Set before the first open, so that opening the groups can bring up the activities and these
    // the history. The checks further down open whatever that chain left closed.
    m_listsOpen = true;
    const Session s = m_shell.activation.current();
    for (Query* q : {static_cast<Query*>(&Qnotes_act1), &Qnotes_act}) {
        q->close();
        q->setParam(QStringLiteral("knig"), s.knig);
        q->setParam(QStringLiteral("client"), s.client);
        q->open();
    }
    if (!Qnotes_act2.isActive())
        Qnotes_act2.open();
    if (!Qnotes_real.isActive())
        Qnotes_real.open();
    // Comes last because it does no more than empty Mtermin when the tree query is closed.
    recalc_termini();
}

void Dm7Notes::closeLists()
{
    // Cleared first, and the details close before their masters, so the handlers of the
    // constructor do not open anything again.
    m_listsOpen = false;
    Qnotes_real.close();
    Qnotes_act2.close();
    Qnotes_act1.close();
    Qnotes_act.close();
}

void Dm7Notes::recalc_termini()
{
    const QDateTime now = m_shell.clock();
    // Stands in for an activity that has no finished execution: 1 January of last year, which
    // makes the day count large instead of empty.
    const QDateTime never(QDate(now.date().year() - 1, 1, 1), QTime(0, 0));
    // Emptied before the check, so closed lists leave no old terms behind.
    Mtermin.emptyTable();
    if (!Qnotes_act.isActive())
        return;
    Qnotes_act.refresh();
    data::eachRow(Qnotes_act, [&](Dataset& a) {
        if (F(a, "nivo")->asInteger() != 2)
            return;
        const int vid = F(a, "vid")->asInteger();
        const int actno = F(a, "actno")->asInteger();
        data::reopen(Qnotes_last, {{"knig", F(a, "knig")->asInteger()},
                                   {"client", F(a, "client")->asInteger()},
                                   {"vid", vid},
                                   {"actno", actno}});
        const QDate last = hasRows(Qnotes_last) ? F(Qnotes_last, "data")->asDate() : QDate();
        const QDateTime posledna = last.isValid() ? QDateTime(last, QTime(0, 0)) : never;
        const QDateTime dospeva =
            dueMoment(vid, F(a, "startm")->asInteger(), F(a, "startd")->asInteger(), now);
        Mtermin.append();
        F(Mtermin, "vidno")->setAsString(F(a, "vidno")->asString());
        F(Mtermin, "dospeva")->setAsDateTime(dospeva);
        F(Mtermin, "posledna")->setAsDateTime(posledna);
        // Days from the last finished execution to the term: 20 April to 20 May gives 30. Without
        // one, a term on 20 May 2024 counts from 1 January 2023 and gives 505.
        F(Mtermin, "ost2")->setAsInteger(wholeDays(posledna, dospeva));
        Mtermin.post();
    });
    Qnotes_last.close();
    // The first refresh fetched changed rows, this one lets the lookup fields pick up the new
    // terms. The activities are refreshed only while browsing, so a row being edited is left
    // alone.
    Qnotes_act.refresh();
    if (Qnotes_act2.isActive() && Qnotes_act2.state() == data::DatasetState::Browse)
        Qnotes_act2.refresh();
}

// Adds today's execution of the current activity, at most once a day. False means that there is no
// activity, the history is closed, today is already listed or the change was refused.
bool Dm7Notes::plusOne()
{
    if (!hasRows(Qnotes_act2) || !Qnotes_real.isActive())
        return false;
    const QDate today = m_shell.clock().date();
    if (Qnotes_real.lookup(QStringLiteral("data"), today, QStringLiteral("data")).isValid())
        return false;
    Qnotes_real.append();
    if (Qnotes_real.lastOperationAborted())
        return false;
    F(Qnotes_real, "prip")->setAsInteger(1);
    Qnotes_real.post();
    if (Qnotes_real.lastOperationAborted()) {
        // A refused post leaves the new row pending; cancelling returns the list to browsing.
        Qnotes_real.cancel();
        return false;
    }
    Qnotes_real.refresh();
    return true;
}

void Dm7Notes::toggle(const char* field)
{
    if (!hasRows(Qnotes_real) || !data::startEdit(Qnotes_real))
        return;
    data::Field* f = F(Qnotes_real, field);
    // Any value other than 1 becomes 1. The post then recomputes the terms through afterPost.
    f->setAsInteger(f->asInteger() == 1 ? 0 : 1);
    Qnotes_real.post();
}

bool Dm7Notes::hasGroups()
{
    return Qnotes_act1.isActive() && !Qnotes_act1.isEmpty();
}

void Dm7Notes::appendGroup(int kind)
{
    Query& g = Qnotes_act1;
    g.append();
    if (g.lastOperationAborted())
        return;
    // Only actno is set, as its change handler fills vid. The description is the period's name,
    // and a kind outside the list would give an empty one.
    F(g, "actno")->setAsInteger(kind);
    F(g, "opis")->setAsString(periodKinds().value(kind - 1));
    g.post();
}

void Dm7Notes::appendActivity(int actno, const QString& opis, int startm, int startd)
{
    Query& a = Qnotes_act2;
    a.append();
    if (a.lastOperationAborted())
        return;
    F(a, "actno")->setAsInteger(actno);
    F(a, "opis")->setAsString(opis);
    F(a, "startm")->setAsInteger(startm);
    F(a, "startd")->setAsInteger(startd);
    a.post();
}

void Dm7Notes::addGroup(int kind)
{
    if (kind < 1 || kind > periodKinds().size() || !Qnotes_act1.isActive())
        return;
    // locate also moves the list to a group that exists already, so either way the group ends up
    // current and is not added twice.
    if (!Qnotes_act1.locate(QStringLiteral("vid"), kind))
        appendGroup(kind);
}

void Dm7Notes::addActivity(int actno)
{
    if (actno < 1 || actno > predefinedActivities().size() || !hasRows(Qnotes_act1) || !Qnotes_act2.isActive())
        return;
    // The search covers the current group only, so the same activity number may also exist in
    // another group.
    if (!Qnotes_act2.locate(QStringLiteral("actno"), actno))
        appendActivity(actno, predefinedActivities().at(actno - 1), 1, 1);
}

bool Dm7Notes::mayChange() const
{
    return data::mayWrite(m_shell.activation.current(), NotesRight, data::WriteScope::Any);
}

bool Dm7Notes::activateInitial()
{
    // Only for a client without groups, so the starting set does not mix with the client's own
    // entries.
    if (!Qnotes_act1.isActive() || hasGroups() || !mayChange())
        return false;
    // All the rows or none.
    try {
        data::Transaction tx(m_conn);
        for (const auto& [kind, actno] : InitialPairs) {
            addGroup(kind);
            // The activity goes into the current group, so it is added only when the list really
            // stands on the right one. A kind that comes twice, such as 2 with activities 4 and 5,
            // gets a single group.
            if (Qnotes_act1.locate(QStringLiteral("vid"), kind))
                addActivity(actno);
        }
        tx.commit();
    } catch (...) {
        // The transaction object is already gone when this runs. Cancelling drops half-entered
        // rows, and the refresh makes the list match the table again.
        Qnotes_act1.cancel();
        Qnotes_act2.cancel();
        Qnotes_act1.refresh();
        throw;
    }
    return true;
}

bool Dm7Notes::copyFromClient(const QString& typed)
{
    if (!Qnotes_act1.isActive() || hasGroups() || !mayChange())
        return false;
    bool ok = false;
    int source = typed.trimmed().toInt(&ok);
    // Text that is not a number is taken as client 0.
    if (!ok)
        source = 0;
    // The tenant's own client only: the tenant is the session's.
    data::reopen(Qnotes_act0, {{"knig", m_shell.activation.current().knig}, {"client", source}});
    bool copied = false;
    try {
        data::Transaction tx(m_conn);
        data::eachRow(Qnotes_act0, [&](Dataset& src) {
            const int vid = F(src, "vid")->asInteger();
            const int actno = F(src, "actno")->asInteger();
            if (F(src, "nivo")->asInteger() == 1) {
                // A group's actno equals its vid, so the source's actno is searched among the vid
                // values here.
                if (!Qnotes_act1.locate(QStringLiteral("vid"), actno)) {
                    Query& g = Qnotes_act1;
                    g.append();
                    F(g, "actno")->setAsInteger(actno);
                    F(g, "opis")->setAsString(F(src, "opis")->asString());
                    g.post();
                    copied = true;
                }
                return;
            }
            // The order of the two searches matters: locating the group brings up its activities,
            // and the second search then looks among those. An activity whose group is missing, or
            // that is already there, is skipped.
            if (!Qnotes_act1.locate(QStringLiteral("vid"), vid)
                || Qnotes_act2.locate(QStringLiteral("actno"), actno))
                return;
            // Description and start fields are copied, executions are not, so the copied
            // activities begin without a history.
            appendActivity(actno, F(src, "opis")->asString(), F(src, "startm")->asInteger(),
                           F(src, "startd")->asInteger());
            copied = true;
        });
        tx.commit();
    } catch (...) {
        Qnotes_act1.cancel();
        Qnotes_act2.cancel();
        Qnotes_act1.refresh();
        throw;
    }
    Qnotes_act0.close();
    // False also when the source client had no rows to copy, in which case nothing was changed.
    return copied;
}

} // namespace kovra::shell
