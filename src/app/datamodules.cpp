#include "app/datamodules.h"

#include "data/connection.h"
#include "ledger/finansii.h"
#include "ledger/firmi.h"
#include "ledger/session.h"
#include "shell/glaven0.h"

namespace kovra::app {

TDM1* DM1 = nullptr;
TDM7* DM7 = nullptr;

namespace {

QString kcgOf(const data::SessionScope& s) { return s.extra.value(QStringLiteral("kcg")).toString(); }

bool onLiveServer() { return !shell::Glaven0 || shell::Glaven0->aktuelnakonekcija; }

} // namespace

TDM1::TDM1()
    : shell::Dm1Clients(static_cast<shell::Dm1Shell&>(*this)),
      ledger::Dm1Ledger(&data::Connection::main()),
      ledger::Dm1Journal(data::Connection::main(), *this, *this),
      ledger::Dm1Schemes(static_cast<shell::Dm1Shell&>(*this))
{
    data::Connection& conn = data::Connection::main();
    shell::setDm1(this);
    shell::setDm1Clients(this);
    ledger::setDm1Ledger(this);
    ledger::setDm1Schemes(this);
    attach(conn);

    // ---- shell: the session record's operator list, the client lists
    Dm1Shell::Links shellLinks = Dm1Shell::links();
    shellLinks.Qusers = &Qusers;
    setLinks(shellLinks);
    Dm1Clients::registerSessionDatasets(*this);
    // The activation makes the voucher groups and subgroups in the journal's own datasets.
    Dm1Clients::Mkngr = &(this->Dm1Journal::Mkngr);
    Dm1Clients::Qgkniga3 = &(this->Dm1Journal::Qgkniga3);
    partners.nameClientPartner = [](const QString& kn_fgr, const QString& cl_ime) {
        data::Connection& c = data::Connection::main();
        c.exec(QStringLiteral("update firmi set fir_ime=") + c.literal(cl_ime.left(120))
               + QStringLiteral(" where (kn_fgr=") + c.literal(kn_fgr)
               + QStringLiteral(") and (firma=1) and (coalesce(fir_ime,'')='')"));
    };
    partners.initialPartners = [] {
        data::Connection& c = data::Connection::main();
        ledger::PartnerRegister(c, ledger::currentSession(c)).initialPartners();
    };

    // The current partner and account follow the client.
    Dm1Ledger::registerSessionDatasets(*this);

    // ---- journal: the session's client, year and operator, the main
    // window's switches and the activity log on the same connection
    ledger::JournalLinks& jl = Dm1Journal::links;
    jl.Qclients = &Qclients;
    jl.Qaktivni = &Qaktivni;
    jl.Qusers = &Qusers;
    jl.aktuelnakonekcija = [] { return onLiveServer(); };
    jl.celDokument = [] { return shell::Glaven0 && shell::Glaven0->wholeDocument(); };
    jl.setCelDokument = [](bool on) {
        if (shell::Glaven0)
            shell::Glaven0->setWholeDocument(on);
    };
    jl.logInsert = [](const QString& aktivnost, const QString& opis) {
        if (shell::Dm7Shell* log = shell::Dm7Shell::instance())
            log->Log_insert(aktivnost, opis);
    };
    Dm1Journal::clock = [this] { return Dm1Shell::clock(); };
    ledger::Tf_finansii::setJournal(this);

    // ---- schemes and financial documents: their lists follow the session
    setUpFindok(conn);
    using data::Query;
    using data::SessionScope;
    registerSessionDataset(&Qak0, [](Query& q, const SessionScope& s) { q.setParam(QStringLiteral("knig"), s.knig); });
    for (Query* q : {&Qmag, &Qmag_dok})
        registerSessionDataset(q, [](Query& q, const SessionScope& s) {
            q.setParam(QStringLiteral("knig"), s.knig);
            q.setParam(QStringLiteral("client"), s.client);
        });
    for (Query* q : {static_cast<Query*>(&QList), &Qfin1, &Qfin2, &Qfindir})
        registerSessionDataset(q, [](Query& q, const SessionScope& s) { q.setParam(QStringLiteral("kcg"), kcgOf(s)); });

    // The main window, created just before, shows the session record and
    // the client lists.
    if (shell::Glaven0)
        shell::Glaven0->attachSession(*this);
}

TDM1::~TDM1()
{
    data::Connection& conn = data::Connection::main();
    conn.afterConnect = nullptr;
    conn.onError = nullptr;
    ledger::Tf_finansii::setJournal(nullptr);
    ledger::setDm1Schemes(nullptr);
    ledger::setDm1Ledger(nullptr);
    shell::setDm1Clients(nullptr);
    shell::setDm1(nullptr);
}

void TDM1::followSession()
{
    data::Connection& conn = data::Connection::main();
    const ledger::PostingScope scope = ledger::PostingScope::fromSession(ledger::currentSession(conn));
    Dm1Schemes::scope = scope;
    Dm1Findok::scope = scope;
    Dm1Schemes::liveServer = onLiveServer();
    Dm1Findok::liveServer = onLiveServer();
}

TDM7::TDM7()
    : shell::Dm7Shell(data::Connection::main(), [] { return shell::hasDm1() ? shell::dm1().sessionView() : shell::SessionView{}; })
{
    setInstance(this);
}

TDM7::~TDM7()
{
    if (instance() == this)
        setInstance(nullptr);
}

} // namespace kovra::app
