// The operators' datasets of DM1 and the rules on their fields.

#include "shell/dm1shell.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "shell/password.h"

namespace kovra::shell {

using data::Dataset;
using data::Field;

namespace {

// Named columns instead of an asterisk: both name lists are built from this text, so a column
// added here reaches Qusers2 and Qprodavac alike.
const char kUserColumns[] = "select idusers,knig,user_id,user_ime,grus2,grm2,pogon,r10 from users";

} // namespace

// Configures the four operator datasets but opens none; reopenOperators and reopenOperatorLists
// bind their parameters later. The two editable ones are checked twice: the before-events read the
// operator's rights afresh, and the write rule is a lambda, so it is built from the session at the
// moment it is asked for, not from the one at setup.
void Dm1Shell::setUpOperators()
{
    Qusers.setObjectName(QStringLiteral("Qusers"));
    // With ifuser 1 the group test no longer matters and the tenant's operators are all listed;
    // with 0 only rows whose grus2 equals the parameter remain.
    Qusers.setSql(QStringList{QStringLiteral("select * from users"),
                              QStringLiteral("where (knig=:knig) and (:ifuser or (grus2=:grus2))"),
                              QStringLiteral("order by user_id")});
    Qusers.setUpdatingTable(QStringLiteral("users"));
    Qusers.setKeyFields(QStringLiteral("idusers"));
    // Operators and their groups are the tenant's, beyond any year.
    auto administrator = [this] { return data::WriteRule(writingSession(), data::Right("f00"), data::WriteScope::Any); };
    Qusers.setWriteRule(administrator);
    DQusers.setObjectName(QStringLiteral("DQusers"));
    DQusers.setDataset(&Qusers);
    // Only an administrator changes operators; a view-only right never writes.
    auto guard = [this](Dataset&) { requireAdministrator(); };
    Qusers.beforeInsert = guard;
    Qusers.beforeEdit = guard;
    Qusers.beforeDelete = guard;
    Qusers.beforePost = guard;
    Qusers.onNewRecord = [this](Dataset& ds) {
        // The select filters on knig, so a new row needs the session's tenant to be found again at
        // the next opening.
        ds.fieldByName(QStringLiteral("knig"))->setAsInteger(scope().knig);
        // No built-in password: the operator sets one at the first login.
        ds.fieldByName(QStringLiteral("user_pwd"))->setAsString(QString());
    };
    Qusers.afterOpen = [this](Dataset& ds) {
        // Whatever is assigned as a password is kept only as its hash; a
        // blank one means "set at the next login".
        ds.fieldByName(QStringLiteral("user_pwd"))->onChange = [](Field& f) {
            const QString v = f.asString();
            // An empty or already hashed value stays as it is. This keeps a hash from being hashed
            // twice, and ends the nested call if the assignment below raises onChange again.
            if (v.isEmpty() || password::isHash(v))
                return;
            f.setAsString(core::mb_en2(v).isEmpty() ? QString() : password::hash(v));
        };
        // The validator looks at f00 of the same row, so f00 has to be set first: f_termini 1 on a
        // row with f00 0 throws, while 0 is accepted whatever f00 holds.
        ds.fieldByName(QStringLiteral("f_termini"))->onValidate = [&ds](Field& f) {
            if (f.asInteger() == 1 && ds.fieldByName(QStringLiteral("f00"))->asInteger() != 1)
                throw RightsError(QStringLiteral("Само администратор може да собира термини"));
        };
        // Keeps the same rule from the other side: when f00 goes from 1 to 0 on a row with
        // f_termini 1, f_termini is cleared too. The validator lets this through because it
        // refuses only the value 1.
        ds.fieldByName(QStringLiteral("f00"))->onChange = [&ds](Field& f) {
            Field* terms = ds.fieldByName(QStringLiteral("f_termini"));
            if (f.asInteger() != 1 && terms->asInteger() != 0)
                terms->setAsInteger(0);
        };
        // The callback is tested when the code changes, not when the handler is set, so it may be
        // installed after the dataset is opened.
        ds.fieldByName(QStringLiteral("user_id"))->onChange = [this](Field&) {
            if (operatorCodeChanged)
                operatorCodeChanged();
        };
    };

    QGrupausers.setObjectName(QStringLiteral("QGrupausers"));
    QGrupausers.setSql(QStringList{QStringLiteral("select * from grupausers"), QStringLiteral("where (knig=:knig)"),
                                   QStringLiteral("order by grupaus5")});
    QGrupausers.setUpdatingTable(QStringLiteral("grupausers"));
    QGrupausers.setKeyFields(QStringLiteral("idgrupausers"));
    QGrupausers.setWriteRule(administrator);
    QGrupausers.beforeInsert = guard;
    QGrupausers.beforeEdit = guard;
    QGrupausers.beforeDelete = guard;
    QGrupausers.beforePost = guard;
    QGrupausers.onNewRecord = [this](Dataset& ds) {
        ds.fieldByName(QStringLiteral("knig"))->setAsInteger(scope().knig);
    };
    DQGrupausers.setObjectName(QStringLiteral("DQGrupausers"));
    DQGrupausers.setDataset(&QGrupausers);

    // The lists of names carry no password column.
    Qusers2.setObjectName(QStringLiteral("Qusers2"));
    Qusers2.setSql(QStringList{QString::fromLatin1(kUserColumns),
                               QStringLiteral("where (knig=:knig) and (:ifuser or (grus2=:grus2))"),
                               QStringLiteral("order by user_ime")});
    Qusers2.setReadOnly(true);
    Qprodavac.setObjectName(QStringLiteral("Qprodavac"));
    // There is no ifuser here: the group is compared even when it is blank, unlike in Qusers2.
    Qprodavac.setSql(QStringList{QString::fromLatin1(kUserColumns),
                                 QStringLiteral("where (knig=:knig) and (grus2=:grus2) and (r10=1)"),
                                 QStringLiteral("order by user_id")});
    Qprodavac.setReadOnly(true);
}

// Copies the current row of Qcomp into a value that later changes of the record don't touch. When
// the record is closed or has no row, a default Session comes back, so callers must be ready for a
// blank operator code.
data::Session Dm1Shell::scope() const
{
    data::Session v;
    if (!Qcomp.isActive() || Qcomp.isEmpty())
        return v;
    auto f = [this](const char* name) { return Qcomp.fieldByName(QLatin1String(name)); };
    // For a field that may be absent from the dataset: it gives an empty text, where the lambda
    // above expects the field to exist.
    auto text = [&](const char* name) {
        const data::Field* field = Qcomp.findField(QLatin1String(name));
        return field ? field->asString() : QString();
    };
    v.knig = f("KNIG")->asInteger();
    v.client = f("client")->asInteger();
    v.godina = f("godina")->asInteger();
    v.userId = f("user_id")->asString();
    v.lng = f("lng")->asInteger();
    v.compId = f("comp_id")->asString();
    v.compName = f("comp_name")->asString();
    v.userName = f("user_name")->asString();
    v.grupaf = f("grupaf")->asInteger();
    v.grupap = f("grupap")->asInteger();
    v.grupak = f("grupak")->asString();
    v.grkplus = f("grkplus")->asString();
    v.grupa_kn = f("grupa_kn")->asInteger();
    v.podgrupa_kn = f("podgrupa_kn")->asString();
    v.gr_pl = f("gr_pl")->asString();
    v.clientName = text("cl_ime");
    v.liveServer = liveServer();
    v.viewOnly = samodagleda;
    // The lock is the client's zk in the list of active clients, where any non-zero value locks.
    // If that list is not set, not open or has no such field, yearLocked keeps its default.
    if (m_active && m_active->isActive() && m_active->findField(QStringLiteral("zk")))
        v.yearLocked = m_active->lookup(QStringLiteral("client"), v.client, QStringLiteral("zk")).toInt() != 0;
    return v;
}

data::Session Dm1Shell::session()
{
    data::Session s = scope();
    // Rights are looked up by tenant and operator code together; without a code nothing is queried
    // and the rights stay at their default.
    if (!s.userId.isEmpty())
        s.rights = Operators(Qusers.connection(), s.knig).rightsOf(s.userId);
    if (m_clients && m_clients->isActive() && m_clients->findField(QStringLiteral("cl_mesto")))
        s.clientPlace = m_clients->lookup(QStringLiteral("client"), s.client, QStringLiteral("cl_mesto")).toString();
    return s;
}

data::Session Dm1Shell::writingSession()
{
    // The announced session wins even when Qcomp has since moved to another client or year, so a
    // write is judged by the session its rows were entered in.
    if (activation.current().isOpen())
        return activation.current();
    data::Session s = scope();
    s.liveServer = liveServer();
    s.viewOnly = samodagleda;
    if (!s.userId.isEmpty())
        s.rights = actingRights();
    return s;
}

data::WriteRule Dm1Shell::bookkeepingRule()
{
    data::Session s = writingSession();
    // Only the live-server flag is overridden, which lets these rows be written on the backup
    // copy; the view-only flag stays as the session has it.
    s.liveServer = true;
    return data::WriteRule(s, data::Right::none(), data::WriteScope::Any);
}

void Dm1Shell::setSessionValue(const char* field, const QVariant& value)
{
    // An equal value is not posted again, so setting lng to 1 when it is 1 writes nothing. With no
    // row there is nothing to compare, and putPosted decides.
    if (data::hasRows(Qcomp) && data::F(Qcomp, field)->value() == value)
        return;
    data::putPosted(Qcomp, field, value);
}

OperatorRights Dm1Shell::actingRights()
{
    const data::Session s = scope();
    if (s.userId.isEmpty())
        return {};
    return Operators(Qusers.connection(), s.knig).rightsOf(s.userId);
}

// Called from the before-events of Qusers and QGrupausers; the exception leaves the event before
// the change is made.
void Dm1Shell::requireAdministrator()
{
    if (!actingRights().isAdministrator())
        throw RightsError(QStringLiteral("Немате овластување за промена"));
}

// Both datasets are closed before their parameters change and then opened with the new ones. The
// group is bound even when allOperators is true, but then has no effect.
void Dm1Shell::reopenOperators(bool allOperators, const QString& group)
{
    const int knig = scope().knig;
    QGrupausers.close();
    QGrupausers.setParam(QStringLiteral("knig"), knig);
    QGrupausers.open();
    Qusers.close();
    Qusers.setParam(QStringLiteral("knig"), knig);
    Qusers.setParam(QStringLiteral("ifuser"), allOperators ? 1 : 0);
    Qusers.setParam(QStringLiteral("grus2"), group);
    Qusers.open();
}

void Dm1Shell::reopenOperatorLists(const QString& userId)
{
    const int knig = scope().knig;
    // The group comes from the rows Qusers holds, so Qusers has to be open for the same tenant
    // first; call this after reopenOperators.
    const QString group = Qusers.lookup(QStringLiteral("user_id"), userId, QStringLiteral("grus2")).toString();
    Qusers2.close();
    Qusers2.setParam(QStringLiteral("knig"), knig);
    // An operator with a blank group, spaces included, sees the whole tenant's operators; one in
    // group "A" gets ifuser 0 and sees only "A".
    Qusers2.setParam(QStringLiteral("ifuser"), group.trimmed().isEmpty() ? 1 : 0);
    Qusers2.setParam(QStringLiteral("grus2"), group);
    Qusers2.open();
    Qprodavac.close();
    Qprodavac.setParam(QStringLiteral("knig"), knig);
    Qprodavac.setParam(QStringLiteral("grus2"), group);
    Qprodavac.open();
    Qprodavac.locate(QStringLiteral("user_id"), userId);
}

} // namespace kovra::shell
