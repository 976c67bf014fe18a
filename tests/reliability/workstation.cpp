#include "workstation.h"

#include "core/text.h"
#include "ledger/dm1_journal.h"
#include "ledger/dm1_ledger.h"
#include "ledger/firmi.h"
#include "ledger/journallines.h"
#include "ledger/posting.h"
#include "money/cashbook.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"

#include <QCoreApplication>

#include <memory>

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

// The number "Нов налог" proposes: the next of the subgroup `kcgp`.
QString proposedVoucher(data::Connection& conn, const QString& kcgp)
{
    return core::nulinapred(
        conn.scalar(data::Sql("select coalesce(max(nnalog),0)+1 from gkniga2 where kcgp=?", {kcgp})).toInt(), 4);
}

// "Нов налог" with the proposed number.
QString newVoucher(data::Connection& conn, const data::Session& session)
{
    return ledger::JournalLines(conn, session).openOrCreateVoucher(proposedVoucher(conn, session.kcgp()), true,
                                                                   QDate(kYear, 3, 1));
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

// The voucher of this workstation's own: numbered by its process.
QString ownVoucher()
{
    return QStringLiteral("%1-%2").arg(QLatin1String(kSubgroup)).arg(QCoreApplication::applicationPid() % 9000 + 1000);
}

// A document of this workstation's own, its key "<process>-<n>", posted
// into `nalog`.
QString postOwnDocument(data::Connection& conn, const data::Session& session, const QString& nalog)
{
    static int n = 0;
    const QString key = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++n);
    post(conn, session, nalog, key);
    return key;
}

// Documents of their own, every workstation into the same voucher.
QString postIntoOneVoucher(data::Connection& conn, const data::Session& session)
{
    return postOwnDocument(conn, session, QStringLiteral("%1-0001").arg(QLatin1String(kSubgroup)));
}

// Documents of their own, each workstation into a voucher of its own:
// postings of one client-year that share no voucher.
QString postIntoOwnVoucher(data::Connection& conn, const data::Session& session)
{
    return postOwnDocument(conn, session, ownVoucher());
}

// The same documents from every workstation, each into a voucher of its own:
// the n-th operation of every workstation posts document "D<n>".
QString postSameDocuments(data::Connection& conn, const data::Session& session)
{
    static int n = 0;
    const QString key = QStringLiteral("D%1").arg(++n);
    post(conn, session, ownVoucher(), key);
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

void addCashSheets(data::Connection& conn)
{
    data::Session cashier = workerSession();
    cashier.rights.set(QStringLiteral("f05"), true);
    money::CashBook(conn, cashier, QStringLiteral("DEN")).ensureMonthSheets();
}

// The line entry's chart group, accounts and operator.
constexpr const char* kChart = "000";
constexpr const char* kOperator = "op1";

void addLineEntryMasters(data::Connection& conn)
{
    Scenario(conn, workerSession())
        .chartGroup(QString::fromLatin1(kChart))
        .chart(QString::fromLatin1(kChart), {{QStringLiteral("1000"), QStringLiteral("Жиро сметка")},
                                             {QStringLiteral("7400"), QStringLiteral("Приходи од продажба")}})
        .user(QString::fromLatin1(kOperator), QStringLiteral("Оператор"), {QStringLiteral("f01")});
}

// The journal window's lists of one workstation, on its own session record,
// as the client's activation opens them.
struct LineEntry {
    shell::Dm1Shell shellPart;
    shell::Dm1Clients clientsPart{shellPart};
    ledger::Dm1Ledger ledgerPart;
    ledger::Dm1Journal journal;

    LineEntry(data::Connection& conn, const QString& compId)
        : ledgerPart(&conn), journal(conn, shellPart, clientsPart, ledgerPart)
    {
        shellPart.openQcomp(compId, QString::number(kKnig));
        shellPart.Qgod.open();
        shellPart.reopenOperators(true, QString());
        shellPart.Qusers.locate(QStringLiteral("user_id"), QString::fromLatin1(kOperator));
        clientsPart.setClientGroups(QString());
        clientsPart.setNamePattern(QString());
        clientsPart.Qclients.setParam(QStringLiteral("knig"), kKnig);
        clientsPart.Qclients.open();
        clientsPart.Qaktivni.setParam(QStringLiteral("knig"), kKnig);
        clientsPart.Qaktivni.setParam(QStringLiteral("godina"), kYear);
        clientsPart.Qaktivni.open();
        journal.openJournal();
    }

    // "Нов налог" with the proposed number and ten lines typed into it,
    // stored as the window stores them (every ninth line, and the rest when
    // the voucher is left). Returns the voucher's number.
    QString enterVoucher()
    {
        const QString nnalog =
            journal.openOrCreateVoucher(proposedVoucher(journal.connection(), journal.comp("kcgp")), true);
        if (nnalog.isEmpty())
            throw std::runtime_error(journal.lastStatus.toStdString());
        data::Query& lines = journal.Qgkniga;
        try {
            for (int i = 0; i < 10; ++i) {
                lines.append();
                lines.fieldByName(QStringLiteral("konto"))->setAsString(i % 2 == 0 ? QStringLiteral("1000")
                                                                                   : QStringLiteral("7400"));
                lines.fieldByName(QStringLiteral("data"))->setAsDate(QDate(kYear, 3, 1));
                lines.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Уплата %1").arg(i / 2 + 1));
                lines.fieldByName(i % 2 == 0 ? QStringLiteral("dolguva") : QStringLiteral("pobaruva"))
                    ->setAsCurrency(core::Currency::fromUnits(100 + i / 2));
                lines.post();
            }
            journal.applyLines();
            ledger::Dm1Journal::applyCommit(journal.Qgkniga2);
        } catch (...) {
            // What could not be stored is dropped: the next voucher starts clean.
            if (lines.state() == data::DatasetState::Edit || lines.state() == data::DatasetState::Insert)
                lines.cancel();
            lines.cancelUpdates();
            journal.Qgkniga2.cancelUpdates();
            throw;
        }
        return nnalog;
    }
};

Operation openLineEntry(data::Connection& conn, const data::Session& session)
{
    const QString compId = QStringLiteral("ws%1").arg(QCoreApplication::applicationPid());
    data::Session ws = session;
    ws.grupak = QString::fromLatin1(kChart);
    Scenario(conn, ws).workstation(
        compId, {{QStringLiteral("user_id"), QString::fromLatin1(kOperator)}, {QStringLiteral("lng"), 0},
                 {QStringLiteral("grupa_kn"), ws.grupa_kn}, {QStringLiteral("podgrupa_kn"), ws.podgrupa_kn},
                 {QStringLiteral("grupaf"), ws.grupaf}, {QStringLiteral("grupak"), ws.grupak},
                 {QStringLiteral("kcg"), ws.kcg()}, {QStringLiteral("kcgp"), ws.kcgp()},
                 {QStringLiteral("kn_kgr"), ws.kn_kgr()}, {QStringLiteral("kn_fgr"), ws.kn_fgr()},
                 {QStringLiteral("kn_cli"), ws.kn_cli()}});
    auto entry = std::make_shared<LineEntry>(conn, compId);
    return [entry](data::Connection&, const data::Session&) { return entry->enterVoucher(); };
}

} // namespace

const std::vector<ScenarioDef>& scenarios()
{
    static const std::vector<ScenarioDef> all = {
        {"partners", newPartner},
        {"clients", newClient},
        {"vouchers", newVoucher},
        {"voucher10", {}, addLineEntryMasters, openLineEntry},
        {"postings", postIntoOneVoucher},
        {"postings-apart", postIntoOwnVoucher},
        {"same-document", postSameDocuments},
        {"cash-receipts", cashReceipt, addCashSheets},
    };
    return all;
}

const ScenarioDef* findScenario(const QString& name)
{
    for (const ScenarioDef& s : scenarios())
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

void prepareWorkplace(data::Connection& conn, const ScenarioDef& scenario)
{
    Scenario(conn)
        .tenant(kKnig)
        .client(kClient, QStringLiteral("Прв клиент"))
        .year(kYear)
        .active(kClient, kYear)
        .voucherSubgroup(1, QString::fromLatin1(kSubgroup), QStringLiteral("Налози"));
    if (scenario.prepare)
        scenario.prepare(conn);
}

} // namespace kovra::test::reliability
