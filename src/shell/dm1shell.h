#pragma once
// The shell's part of the main data module DM1: the connection events, the
// session record `Qcomp` with its rules, the tenant row, refused attempts,
// the reference lists opened on connect, and the channel table.

#include "core/signal.h"
#include "data/connection.h"
#include "data/guard.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/session.h"
#include "shell/channels.h"
#include "shell/dm7shell.h"
#include "shell/notifications.h"
#include "shell/operators.h"
#include "shell/session_view.h"

#include <QDate>
#include <QDateTime>

#include <functional>
#include <memory>

namespace kovra::shell {

// Exchange rates as the lookup reads them: the national bank's middle rate of
// one exact date, and the tenant's own list. The money and transport parts
// own these lists; until they install theirs the shell reads the tables.
class ExchangeRateSource {
public:
    virtual ~ExchangeRateSource() = default;
    // `sreden` of that currency on exactly that date; 0 when none.
    virtual core::Currency nationalRate(const QString& oznaka, const QDate& date) = 0;
    // The tenant's rate of the latest date on or before `date`; 0 when none.
    virtual core::Currency ownRate(int knig, const QString& dev, const QDate& date) = 0;
};

class Dm1Shell {
public:
    Dm1Shell();
    virtual ~Dm1Shell();
    Dm1Shell(const Dm1Shell&) = delete;
    Dm1Shell& operator=(const Dm1Shell&) = delete;

    data::Query Qcomp;
    data::DataSource DQcomp;
    data::Query Qknig;
    data::Query Qnat;
    data::Query Qgod;
    data::Query Qddvt;
    data::Query Qdok;
    data::Query Qlang;
    data::Query Qkvif_vid;
    data::Query Qopstini;
    data::Query Qsema0;
    data::Query Qkngrupakon;
    data::Query Qkngrupakon_lani;
    data::Query Qserv_time;
    // The program's versions, oldest first (verzii, read only).
    data::Query Qverzii;
    data::DataSource DQverzii{&Qverzii};
    // Qverzii read again on the server connected now, on its newest row.
    void reopenVersions();
    data::MemTable Mserveri;
    data::MemTable Msema0;

    // ---- operators of the tenant (users, grupausers)
    // Qusers: the operators the workstation lists (all, or its group's);
    // writes need an administrator acting, a typed password is stored as its
    // hash, and the hash never reaches a control.
    data::Query Qusers;
    data::DataSource DQusers;
    data::Query QGrupausers;
    data::DataSource DQGrupausers;
    data::Query Qusers2;      // operators of the logged-in operator's group
    data::Query Qprodavac;    // salespeople of that group (r10 = 1)
    // Reopens Qusers and QGrupausers for the session's tenant: all operators,
    // or only those of `group`.
    void reopenOperators(bool allOperators, const QString& group);
    // Reopens Qusers2 and Qprodavac for the logged-in operator's group and
    // positions Qprodavac on the operator.
    void reopenOperatorLists(const QString& userId);
    // The session as the record stands now (empty when it is not open):
    // scope and keys, the live server, the view-only flag and the year lock,
    // without rights or the client's place.
    data::Session scope() const;
    // The same with the operator's rights read afresh from `users` and the
    // client's place from the client register.
    data::Session session();
    // Announces activations; parts and windows follow it.
    data::SessionHub activation;
    // The session the shell's own writes are checked against
    // (data/guard.h): the hub's current session, the one the rows were
    // entered in, once a client was activated. Before that (connection,
    // login) no session is active yet, and what the workstation knows
    // stands in: its session record as it stands, the live server and
    // the view-only flag, with the operator's rights read afresh.
    data::Session writingSession();
    // A value of the session record (Qcomp), posted at once when it
    // differs; nothing when the record refuses the edit.
    void setSessionValue(const char* field, const QVariant& value);
    // The rule of the workstation's own bookkeeping rows (its session record
    // in comp, a refused connection in natrapnik, the tenant's chart group
    // of a year it is the first to pick): no right, beyond any
    // year, kept on the server the workstation works with, its backup copy
    // too, since the login and the client choice go through them.
    data::WriteRule bookkeepingRule();
    // The activity log, written as the session record stands.
    Dm7Shell log;
    // Internal messages of the session's operator.
    Notifications notes;
    // Rights of the session's operator, read afresh.
    OperatorRights actingRights();
    // Runs when an operator's code changes in Qusers (the unread-message count).
    std::function<void()> operatorCodeChanged;

    // The operators window's code change (collection mode only): the
    // tenant's documents of one operator code re-pointed to another, in
    // every year; the operator row keeps its code. The goods module, owner
    // of the documents, supplies it.
    std::function<void(const data::Session& acting, const QString& oldCode, const QString& newCode)>
        changeDocumentOwner;

    // Live server (false on the channel's backup copy); the main window
    // supplies it.
    std::function<bool()> liveServer = [] { return true; };
    // "Дозволена манипулација со цел документ": the session-wide permission
    // to change or delete whole documents. Windows that show it follow the
    // announcement.
    bool wholeDocument() const { return m_wholeDocument; }
    void setWholeDocument(bool on);
    core::Signal<bool> wholeDocumentChanged;

    // A view-only session: nothing of the session's data may change.
    bool samodagleda = false;

    // True while the first connection of the connection dialog is in progress.
    bool prvakonn = false;

    // The client part's lists the session record reads: the client
    // register (grkplus, gr_pl, k_lista; lookups cl_ime, ime2, obrazec) and
    // the clients active in the year (grkplus2). Called once by that part.
    void setClientLists(data::Dataset& clients, data::Dataset& active);
    data::Dataset* clientList() const { return m_clients; }

    // Changes of the session record that later subsystems follow.
    core::Signal<const QString&> prodMpChanged;   // the salesperson's shop (mag)
    core::Signal<> devChanged;                    // the cash book gives its month (takeMonth)
    core::Signal<> osnkolChanged;                 // fixed-asset lists re-lay their columns
    core::Signal<> vidKnigChanged;                // VAT-book grid columns

    void setExchangeRates(std::unique_ptr<ExchangeRateSource> source);
    ExchangeRateSource& exchangeRates();

    // The workstation's clock (tests set another).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    // Installs MyConn1AfterConnect and MyConn1Error on the connection.
    void attach(data::Connection& conn);

    // ---- connection events
    void MyConn1AfterConnect(data::Connection& conn);
    void MyConn1Error(const data::DbError& error);

    // ---- session record
    void openQcomp(const QString& comp_id, const QString& knig);
    void QcompCalcFields(data::Dataset& ds);
    void QcompAfterOpen(data::Dataset& ds);
    void QcompKNIGChange(data::Field& f);
    void QcompclientChange(data::Field& f);
    void QcompgodinaChange(data::Field& f);
    void QcompgrupakChange(data::Field& f);
    void QcompgrkplusChange(data::Field& f);
    void QcompgrupafChange(data::Field& f);
    void QcompgrupapChange(data::Field& f);
    void Qcomppodgrupa_knChange(data::Field& f);
    void Qcompgr_plChange(data::Field& f);
    void Qcompuser_idChange(data::Field& f);
    void Qcompprod_mpChange(data::Field& f);
    void QcompdevChange(data::Field& f);
    void Qcompf_osnkolChange(data::Field& f);
    void Qcompvid_knigChange(data::Field& f);
    // Ends the session in the record: activ 0, knig0 0, language 1 becomes 0,
    // applied and committed at once.
    void closeSessionRecord();
    // The month of the session record (`mes`), posted at once.
    void takeMonth(int mes);

    // A connection refused for the tenant's password (natrapnik): the
    // workstation, computer and system user, and the tenant typed (null when
    // not a number). Written before any session is open, under the
    // bookkeeping rule.
    void recordRefusedConnection(const QString& compId, const QString& compName, const QString& userName,
                                 const QVariant& knig);

    // ---- reference lists and tables
    void fillMserveri(const QList<ChannelRow>& rows);
    void fillMsema0();
    QDateTime serverTime();
    // Exchange rate to the denar for the current client (0 when none).
    core::Currency vratikurs(const QString& currency, const QDate& date);

    // Called with the year-label colouring of the main window: true when the
    // selected business year is the workstation's calendar year.
    std::function<void(bool currentYear)> yearLabelColour;

private:
    void setUpOperators();
    void requireAdministrator();
    void setKey(const QString& field, const QString& value);
    QString text(const QString& field) const;
    void rebuild_kcg();
    void rebuild_kcgp();
    void rebuild_kn_cli();
    void rebuild_kn_user();
    void rebuild_kn_kgr();
    void rebuild_kn_fgr();
    void rebuild_kn_pgr();
    void rebuild_kn_cli_pl();
    void ensureKngrupakon();

    data::Dataset* m_clients = nullptr;
    bool m_wholeDocument = false;
    data::Dataset* m_active = nullptr;
    std::unique_ptr<ExchangeRateSource> m_rates;
};

} // namespace kovra::shell
