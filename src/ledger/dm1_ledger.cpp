#include "ledger/dm1_ledger.h"

#include "data/session.h"
#include "shell/dm1shell.h"
#include "data/dataset.h"

namespace kovra::ledger {

Dm1Ledger::Dm1Ledger(data::Connection* conn)
{
    Qfirmi.setObjectName(QStringLiteral("Qfirmi"));
    Qfirmi.setSql(QStringList{QStringLiteral("select * from firmi"), QStringLiteral("where (cfirma=:cfirma)")});
    Qfirmi.setUpdatingTable(QStringLiteral("firmi"));
    Qfirmi.setKeyFields(QStringLiteral("idfirmi"));
    // The current partner has no edit gate of its own: the register's
    // session and rights decide.
    bindPartnerRules(Qfirmi, [this]() -> PartnerRegister& {
        m_register.emplace(Qfirmi.connection(), writeSession ? writeSession() : data::Session{});
        m_register->setEditGate(true);
        return *m_register;
    });
    DQfirmi.setDataset(&Qfirmi);

    Qkonta.setObjectName(QStringLiteral("Qkonta"));
    Qkonta.setSql(QStringList{QStringLiteral("select * from konta"), QStringLiteral("where (ckonto=:ckonto)")});
    Qkonta.setReadOnly(true);
    // Bulk entry (a bank statement, postings) makes the same few accounts
    // current over and over; a line copies what it read seconds before it is
    // posted anyway, so an account read within the last second is not read
    // again unless this program changed the chart since.
    Qkonta.setResultReuse(1000, {QStringLiteral("konta")});
    DQkonta.setDataset(&Qkonta);

    Qnajfir.setObjectName(QStringLiteral("Qnajfir"));
    Qnajfir.setReadOnly(true);
    DQnajfir.setDataset(&Qnajfir);
    Qnajkon.setObjectName(QStringLiteral("Qnajkon"));
    Qnajkon.setReadOnly(true);
    DQnajkon.setDataset(&Qnajkon);

    setUpProgrammes();
    if (conn) {
        for (data::Query* q : {&Qfirmi, &Qkonta, &Qnajfir, &Qnajkon, &Qjavprog, &Qjavpprog})
            q->setConnection(conn);
    }
}

namespace {

// The key parameter stays when it belongs to `group` ("knig#group#..."),
// else it becomes the group's empty key, which no row has.
data::SessionHub::Binder keepWithin(const char* param, QString (data::Session::*groupKey)() const)
{
    return [param = QString::fromLatin1(param), groupKey](data::Query& q, const data::Session& s) {
        const QString prefix = (s.*groupKey)() + u'#';
        const data::Param* key = q.findParam(param);
        if (!key || !key->asString().startsWith(prefix))
            q.setParam(param, prefix);
    };
}

} // namespace

Dm1Ledger::Dm1Ledger(shell::Dm1Shell& shell) : Dm1Ledger(&data::Connection::main())
{
    writeSession = [&shell] { return shell.activation.current(); };
    followSession(shell.activation);
}

void Dm1Ledger::followSession(data::SessionHub& hub)
{
    hub.followDataset(&Qfirmi, keepWithin("cfirma", &data::Session::kn_fgr));
    hub.followDataset(&Qkonta, keepWithin("ckonto", &data::Session::kn_kgr));
}

void Dm1Ledger::openQfirmi(const QString& cfirma)
{
    Qfirmi.close();
    Qfirmi.setParam(QStringLiteral("cfirma"), cfirma);
    Qfirmi.open();
}

void Dm1Ledger::openQkonta(const QString& ckonto)
{
    Qkonta.close();
    Qkonta.setParam(QStringLiteral("ckonto"), ckonto);
    Qkonta.open();
}

int Dm1Ledger::currentFirma() const
{
    if (!Qfirmi.isActive() || Qfirmi.isEmpty())
        return 0;
    return Qfirmi.fieldByName(QStringLiteral("firma"))->asInteger();
}

QString Dm1Ledger::currentKonto() const
{
    if (!Qkonta.isActive() || Qkonta.isEmpty())
        return {};
    return Qkonta.fieldByName(QStringLiteral("konto"))->asString();
}

} // namespace kovra::ledger
