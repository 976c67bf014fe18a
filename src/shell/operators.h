#pragma once
// Operators of a tenant (table `users`) and their rights. Writes go through
// here so that the administrator check, the password hashing and the fixed
// column lists are applied once for every window and tool. Every write runs
// in a transaction that passes data::guardWrite (data/guard.h) with the
// acting session: an administrator's (f00) change, or an operator's own
// password and name; operators are the tenant's, beyond any year. The lack
// of the right is a RightsError; the session's other refusals come as
// data::Refused.

#include "core/errors.h"
#include "data/guard.h"
#include "data/session.h"
#include "data/sql.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace kovra::data { class Connection; }

namespace kovra::shell {

// A change refused for lack of the right; changes nothing.
class RightsError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

// Every 0/1 right column of `users`, in the operators window's order.
const QStringList& rightColumns();
// The operator's data columns the operators window edits (no password).
const QStringList& operatorTextColumns();
// Right columns only an administrator may hold or grant: the administrator
// right itself and the terms-collection right.
bool isAdministratorOnly(const QString& column);
// Columns set to 1 narrow what the operator may see or do (salesperson only,
// without finance, no stock, receipts without prices, no composition changes).
bool isRestriction(const QString& column);

// The rights of one operator as read at login (or of nobody: all 0).
using OperatorRights = data::Rights;

struct OperatorRow {
    qint64 idusers = 0;
    QString userId;
    QString userIme;
    QHash<QString, QVariant> values;   // every other column but the password
    bool hasPassword = false;
};

class Operators {
public:
    Operators(data::Connection& conn, int knig);

    // Rights of an operator of this tenant; all 0 when there is no such operator.
    OperatorRights rightsOf(const QString& userId);
    // Qusers: the operators of the tenant, all or only those of one group.
    QList<OperatorRow> list(const QString& group = {}, bool allGroups = true);
    bool exists(const QString& userId);

    // The operators window's changes; each needs an administrator acting.
    // A new operator has no password and sets one at the first login.
    void addOperator(const data::Session& acting, const QString& userId, const QString& userIme);
    void setRight(const data::Session& acting, const QString& userId, const QString& column, bool on);
    void setField(const data::Session& acting, const QString& userId, const QString& column, const QVariant& value);
    // An administrator clears a password so that the operator sets a new one.
    void clearPassword(const data::Session& acting, const QString& userId);

    // Stores the hash of the typed password, and the operator's name: the
    // acting operator's own (also the first password at the login, the
    // session's operator being the one logging in), or any operator's for
    // an administrator.
    void setPassword(const data::Session& acting, const QString& userId, const QString& typed);
    void setName(const data::Session& acting, const QString& userId, const QString& userIme);
    QString storedHash(const QString& userId);

    // QGrupausers: operator groups of the tenant.
    struct Group { qint64 id = 0; QString grupaus5, cgrupaus5, opisGrupa; };
    QList<Group> groups();
    void addGroup(const data::Session& acting, const QString& grupaus5, const QString& opis);

private:
    // Runs `write` in a transaction that first passes the guard for `right`.
    void write(const data::Session& acting, const data::Right& right, const std::function<void(data::Connection&)>& work);
    void writeAsAdministrator(const data::Session& acting, const std::function<void(data::Connection&)>& work);
    // An operator's own row needs no right; another's is an administrator's.
    data::Right ownOrAdministrator(const data::Session& acting, const QString& userId) const;
    data::Sql whereUser(const QString& userId) const;

    data::Connection& m_conn;
    int m_knig;
};

// For a new installation: the first operator of a tenant, with every right
// and the given password. Refuses when the tenant already has that operator.
// No operator exists yet to act: the installing tool writes on the live
// server.
void createFirstAdministrator(data::Connection& conn, int knig, const QString& userId, const QString& userIme,
                              const QString& password);

} // namespace kovra::shell
