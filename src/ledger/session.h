#pragma once
// What the ledger masters need of the session record: the tenant, client and
// year, the groups that build the partner and chart keys, the operator's
// rights and the activity log. The shell's session record fills it.

#include <QString>
#include <functional>

namespace kovra::data {
class Connection;
class Dataset;
}
namespace kovra::shell {
class OperatorRights;
}

namespace kovra::ledger {

// The operator's columns of `users` that the ledger masters read.
struct Rights {
    bool f00 = false;   // administrator
    bool f01 = false;   // finance
    bool r01 = false;   // finance, view only
    bool f02 = false;   // materials
    bool f03 = false;   // payroll
    bool r03 = false;   // payroll, view only
    bool f07 = false;   // HR
    bool collection = false;   // terms-collection mode of an administrator
};

// The ledger's rights from the operator's rights as the shell read them.
Rights rightsFrom(const shell::OperatorRights& operatorRights);

struct LedgerSession {
    int knig = 0;
    int client = 0;
    int godina = 0;
    int lng = 0;
    int grupaf = 0;
    QString grupak;     // chart group of the tenant for the year
    QString grkplus;    // chart suffix of the client and year
    QString userId;
    QString clientName; // name and place of the client: partner 1 of a group
    QString clientPlace;
    Rights rights;

    // Writes one row of the activity log (aktivnost, opis) on the same
    // connection, so it commits or rolls back with the step it records.
    std::function<void(const QString&, const QString&)> logInsert;

    QString kn_fgr() const { return QString::number(knig) + u'#' + QString::number(grupaf); }
    QString kn_kgr() const { return QString::number(knig) + u'#' + grupak + grkplus; }
    QString kn_cli() const { return QString::number(knig) + u'#' + QString::number(client); }
    QString kcg() const { return kcgOf(godina); }
    QString kcgOf(int year) const
    {
        return QString::number(knig) + u'#' + QString::number(client) + u'#' + QString::number(year);
    }
};

// The scope columns of the session record (DM1.Qcomp) on its current row;
// rights, client name and log come from their own owners.
LedgerSession sessionFromQcomp(const data::Dataset& Qcomp);

// The session as the program stands: the scope of DM1.Qcomp, the rights of
// the operator logged in there (read from `users` on `conn`), the client's
// name and place when the client list is linked, and the activity log of
// Dm7Shell. Without DM1 the scope is empty and nobody has rights.
LedgerSession currentSession(data::Connection& conn);

} // namespace kovra::ledger
