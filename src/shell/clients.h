#pragma once
// The shell's client part of the main data module DM1: the client register
// `Qclients` with its field rules and guards, the clients active per year
// `Qaktivni`, the authorised persons and the product groups a new client
// starts with.

#include "core/signal.h"
#include "data/datamodule.h"
#include "data/guard.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/session.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace kovra::shell {

class Dm1Shell;

// The 20 columns of the client list export, in file order.
const QStringList& clientExportColumns();

// Writes the listed clients to a comma-separated file in the workstation's
// code page, CR LF line ends, header line first. Values that hold a comma,
// quote or line break are quoted, so every row keeps its columns.
void exportClientsCsv(data::Dataset& clients, const QString& path);

class Dm1Clients {
public:
    explicit Dm1Clients(Dm1Shell& shell);
    virtual ~Dm1Clients();
    Dm1Clients(const Dm1Clients&) = delete;
    Dm1Clients& operator=(const Dm1Clients&) = delete;

    data::Query Qclients;       // clients of the tenant (the operator's groups)
    data::DataSource DQclients;
    data::Query Qclients2;      // all clients of the tenant by number
    data::Query Qaktivni;       // active clients of the session year
    data::DataSource DQaktivni;
    data::Query Qaktivni2;      // client numbers active in the session year
    data::Query Qlanski;        // active clients of the previous year
    data::Query Qovlasteni;     // authorised persons of the current client
    data::DataSource DQovlasteni;
    data::Query Qgrupaproizv;   // product groups of the current client's item group
    // Voucher groups 0..9 of the tenant and the subgroups of the session's
    // group: the activation makes them; the journal adds its rules.
    data::MemTable Mkngr;
    data::Query Qgkniga3;

    // What the client register announces to the partner register, which
    // builds on it: partner 1 of a partner group stands for the client firm
    // and takes the client's name while its own is empty (partner group
    // group, client name); "Активирај иницијални фирми" wants partners 0 and 1
    // of the session's group; the register window opens and allows changes
    // in the partner list while it is shown.
    core::Signal<int, const QString&> clientNamed;
    core::Signal<> initialPartnersWanted;
    core::Signal<> registerOpening;

    // The main window's edit owner (kadesum: 1 main window, 2 the client or
    // active-client window, 8 the warehouse window is in charge).
    int kadesum = 1;
    // Live server (false on the backup copy); the main form supplies it.
    std::function<bool()> liveServer = [] { return true; };

    // The client register's "Може промени" box, and whether the register is
    // the window editing (edits from other windows need no tick).
    bool mozePromeni = false;
    bool registerInCharge = false;


    // The operator's client groups (users.grcl2, blank-separated codes);
    // blank lists every client. Applies to Qclients and Qaktivni.
    void setClientGroups(const QString& grcl2);
    // Name pattern of the active-clients list ("%" + key + "%").
    void setNamePattern(const QString& key);

    // ---- active clients per year
    // "Активирај клиент во тековна година" for the current row of Qclients.
    // False when nothing was added (already active, masked and hidden).
    bool aktivirajKlient();
    // "Aktiviraj gi site aktivni klienti": every listed client with activ 1.
    int aktivirajSiteAktivni();
    // "Aktiviraj gi site klienti od prethodna godina".
    int aktivirajOdPrethodna();
    // "Пренеси книговодител": empty bookkeepers take the one above.
    void prenesiKnigovoditel();
    // "Отстрани двојни клиенти": one row per client number remains.
    int otstraniDvojni();

    // ---- client register
    // "нов": the next number (or the typed one) and the row (addClient), the
    // session's client, its year activation, initial partners and product
    // group "000". Nothing when a typed number is already used; returns the
    // new number.
    std::optional<int> novKlient(const QString& typedNumber, bool mayChangeGoods);
    // Product group "000" "Општа група" of the current client's item group.
    void ensureGeneralProductGroup();
    // "*": rebuilds cl_ime2 of every listed client.
    void rebuildSearchNames();

    // The client row's value, or 0/empty when no client is current.
    int clientFlag(const QString& column) const;
    QString clientText(const QString& column) const;

private:
    void QclientsNewRecord(data::Dataset& ds);
    void QclientsBeforeEdit(data::Dataset& ds);
    void QclientsBeforeInsertDelete(data::Dataset& ds);
    void QclientsAfterOpen(data::Dataset& ds);
    void QaktivniGuard(data::Dataset& ds);
    void QaktivniNewRecord(data::Dataset& ds);
    void QaktivniAfterOpen(data::Dataset& ds);
    void appendActive(int client, const data::Dataset* lani);
    int sessionInt(const char* field) const;
    // An administrator's change of the tenant's client data.
    data::WriteRule administratorRule() const;

    Dm1Shell& m_shell;
};

// A new client row of the session's tenant, numbered in the transaction
// runner under the tenant's series lock row ("clients:" + knig): the typed
// number (nothing when it is in use) or the highest + 1, so a deleted last
// number is given again; a deadlock or a lock wait runs it again
// (data::ConflictError when every attempt lost).
// Its partner and item groups and payroll group are the number. Nothing when
// the session may not write; the write passes data::guardWrite: an
// administrator's (f00), beyond any year.
std::optional<int> addClient(data::Connection& conn, const data::Session& session, std::optional<int> typed = {});

// The first client of a new installation: client 1 with the given name
// (or the tenant's existing first client), its active row in `godina`, the
// year in the year list, and product group "000" of its item group. One
// transaction; safe to run again. Returns the client number.
int bootstrapFirstClient(data::Connection& conn, int knig, int godina, const QString& cl_ime);

} // namespace kovra::shell
