#include "workstation.h"

#include "core/text.h"
#include "ledger/firmi.h"
#include "ledger/journallines.h"
#include "ledger/posting.h"
#include "money/cashbook.h"
#include "shell/clients.h"

#include <QCoreApplication>

namespace kovra::test::reliability {

data::Session workerSession()
{
    data::Session s;
    s.knig = kKnig;
    s.client = kClient;
    s.godina = kYear;
    s.grupaf = kClient;
    s.grupap = kClient;
    s.grupa_kn = 1;
    s.podgrupa_kn = QString::fromLatin1(kSubgroup);
    for (const char* right : {"f00", "f01", "f02"})
        s.rights.set(QString::fromLatin1(right), true);
    return s;
}

namespace {

// A new partner of the client's group, as "Нова фирма" makes it.
QString newPartner(data::Connection& conn, const data::Session& session)
{
    ledger::PartnerRegister reg(conn, session);
    reg.setEditGate(true);
    const ledger::PartnerResult r = reg.novaFirma();
    if (!r.ok)
        throw std::runtime_error("the register gave no number");
    return QString::number(r.firma);
}

// A new client of the tenant, as the client register's "нов" numbers it.
QString newClient(data::Connection& conn, const data::Session& session)
{
    const std::optional<int> client = shell::addClient(conn, session);
    if (!client)
        throw std::runtime_error("no client was added");
    return QString::number(*client);
}

// "Нов налог" with the proposed number: the next of the subgroup.
QString newVoucher(data::Connection& conn, const data::Session& session)
{
    const QString next = core::nulinapred(
        conn.scalar(data::Sql("select coalesce(max(nnalog),0)+1 from gkniga2 where kcgp=?", {session.kcgp()})).toInt(), 4);
    return ledger::JournalLines(conn, session).openOrCreateVoucher(next, true, QDate(kYear, 3, 1));
}

// A two-line document, its key `key`, posted into voucher `nalog`.
void post(data::Connection& conn, const data::Session& session, const QString& nalog, const QString& key)
{
    ledger::PreviewLine debit;
    debit.konto = QStringLiteral("1000");
    debit.dolguva = core::Currency::fromUnits(100);
    debit.dokbroj1 = key;
    debit.data = QDate(kYear, 3, 1);
    ledger::PreviewLine credit = debit;
    credit.konto = QStringLiteral("7400");
    credit.dolguva = {};
    credit.pobaruva = core::Currency::fromUnits(100);
    ledger::PostingService(conn, ledger::PostingScope::fromSession(session)).postIntoVoucher(nalog, {debit, credit});
}

// Documents of their own, every workstation into the same voucher.
QString postIntoOneVoucher(data::Connection& conn, const data::Session& session)
{
    static int n = 0;
    const QString key = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++n);
    post(conn, session, QStringLiteral("%1-0001").arg(QLatin1String(kSubgroup)), key);
    return key;
}

// The same documents from every workstation, each into a voucher of its own:
// the n-th operation of every workstation posts document "D<n>".
QString postSameDocuments(data::Connection& conn, const data::Session& session)
{
    static int n = 0;
    const QString key = QStringLiteral("D%1").arg(++n);
    post(conn, session,
         QStringLiteral("%1-%2").arg(QLatin1String(kSubgroup)).arg(QCoreApplication::applicationPid() % 9000 + 1000),
         key);
    return key;
}

// A cash receipt in March of the denar book (its month sheets are there):
// the receipt number it drew.
QString cashReceipt(data::Connection& conn, const data::Session& session)
{
    data::Session cashier = session;
    cashier.rights.set(QStringLiteral("f05"), true);
    money::Entry e;
    e.mes = 3;
    e.data = QDate(kYear, 3, 10);
    e.vlez = core::Currency::fromUnits(100);
    money::CashBook(conn, cashier, QStringLiteral("DEN")).saveEntry(e, true);
    return QString::number(e.tem1);
}

} // namespace

const std::vector<ScenarioDef>& scenarios()
{
    static const std::vector<ScenarioDef> all = {
        {"partners", newPartner},
        {"clients", newClient},
        {"vouchers", newVoucher},
        {"postings", postIntoOneVoucher},
        {"same-document", postSameDocuments},
        {"cash-receipts", cashReceipt},
    };
    return all;
}

} // namespace kovra::test::reliability
