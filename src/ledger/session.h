#pragma once
// What the ledger masters need of the session record: the tenant, client and
// year, the groups that build the partner and chart keys, the operator's
// rights and the activity log. The shell's session record fills it.

#include <QString>
#include <functional>

namespace kovra::data {
class Dataset;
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
};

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

} // namespace kovra::ledger
