#include "workstation.h"

#include "core/text.h"
#include "data/editcontext.h"
#include "goods/dm1_goods.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/firmi.h"
#include "ledger/journal/journallines.h"
#include "ledger/journal/posting.h"
#include "money/cashbook.h"
#include "sales/dm1_sales.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/operators.h"
#include "statutory/annual.h"
#include "statutory/dm3_statutory.h"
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

// The accounts the postings name, in the workers' chart.
void addPostingAccounts(data::Connection& conn)
{
    Scenario(conn, workerSession())
        .chart(QString(), {{QStringLiteral("1000"), QStringLiteral("Жиро сметка")},
                           {QStringLiteral("7400"), QStringLiteral("Приходи од продажба")}});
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
        (void)shellPart.activation.reopenDatasets(shellPart.session());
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

// The material-records window's data as one workstation has it: its own
// operator and session record (made on its first save, as the administrator
// and the login make them) on the worker's connection, the incoming and
// outgoing tabs on the warehouse and kinds of kGoodsWarehouse. Dialogs are
// the worker's: one shown fails the operation.
struct Desk {
    explicit Desk(data::Connection& conn) : goods(conn, shell, clients, ledger), sales(conn, shell, clients, ledger, goods) {}
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods;
    sales::Dm1Sales sales;
};

Desk& desk(data::Connection& conn, const data::Session& session)
{
    // Kept to the end of the process and never torn down: the connection it
    // writes through ends before static objects do.
    static Desk* d = nullptr;
    if (d)
        return *d;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString user = QString::number(QCoreApplication::applicationPid(), 36);   // an operator code has 1 to 5 characters
    const QString comp = QStringLiteral("ws") + pid;
    data::Session administrator;
    administrator.knig = session.knig;
    administrator.rights.set(QStringLiteral("f00"), true);
    shell::Operators operators(conn, session.knig);
    operators.addOperator(administrator, user, QStringLiteral("Оператор ") + pid);
    operators.setRight(administrator, user, QStringLiteral("f02"), true);
    const QString mag = QString::fromLatin1(kGoodsWarehouse);
    conn.exec(data::Sql("insert into comp (comp_id, knig, client, godina, grupap, grupaf, kcg, user_id, mag_vl, dok_vl,"
                        " mag_iz, dok_iz) values (?,?,?,?,?,?,?,?,?,'prd',?,'isk')",
                        {comp, session.knig, session.client, session.godina, session.client, session.client,
                         session.kcg(), user, mag, mag}));
    d = new Desk(conn);
    d->shell.openQcomp(comp, QString::number(session.knig));
    (void)d->shell.activation.reopenDatasets(d->shell.session());   // with the operator's rights, as a login
    d->shell.activation.runActivationSteps(false);
    d->goods.vlezSwitches = {true, true};
    d->goods.izlezSwitches = {true, true};
    return *d;
}

// Typed into the column of `name` of the lines `q`, as the grid types it.
void type(data::Query& q, const char* name, const QString& v)
{
    data::setSelectedField(q, QLatin1String(name));
    q.fieldByName(QLatin1String(name))->setValueFromControl(v);
}

void openAll(std::initializer_list<data::Query*> chain)
{
    for (data::Query* q : chain)
        if (!q->isActive())
            q->open();
}

// The lines of kGoodsItems typed into `lines`, each of quantity `kol0`.
void typeLines(data::Query& lines, const QString& kol0)
{
    int n = 0;
    for (const char* itemno : kGoodsItems) {
        lines.append();
        type(lines, "itemno", QString::fromLatin1(itemno));
        type(lines, "kol0", kol0);
        type(lines, "cena01", QStringLiteral("%1.50").arg(10 + n++));
        lines.post();
    }
}

// "Нов" on the incoming tab, the proposed number taken, two lines typed and
// the document left (its lines written, the stock rebuilt): its number.
QString receipt(data::Connection& conn, const data::Session& session)
{
    Desk& d = desk(conn, session);
    goods::Dm1Goods& g = d.goods;
    openAll({&g.QMag_vl, &g.Qdok_vl});
    const qint64 offered = g.offerIncomingNumber().broj;
    g.openIncoming(QString::number(offered), true);
    openAll({&g.QList_vl, &g.Qvlez1, &g.Qvlez2});
    const QString key = g.Qvlez1.fieldByName(QStringLiteral("dokbroj1"))->asString();
    if (key.isEmpty() || g.Qvlez1.fieldByName(QStringLiteral("user_id"))->asString() != d.shell.scope().userId
        || !g.Qvlez2.isEmpty())
        throw std::runtime_error("no new receipt was opened");
    typeLines(g.Qvlez2, QStringLiteral("5"));
    g.applyIncomingLines();
    g.Qvlapdate();
    g.sredi_nesred();
    return g.Qvlez1.fieldByName(QStringLiteral("broj"))->asString();
}

// "Нов" on the outgoing tab, two lines typed, "Фактура" (the next invoice
// number) and the lines left (written with the totals, the stock rebuilt):
// the invoice number.
QString issue(data::Connection& conn, const data::Session& session)
{
    Desk& d = desk(conn, session);
    goods::Dm1Goods& g = d.goods;
    openAll({&g.Qmag_iz, &g.Qdok_iz, &g.QList_iz, &g.Qizlez1});
    if (!d.sales.openIssue(QString::number(d.sales.offerIssueNumber().broj), true))
        throw std::runtime_error("no new issue was opened");
    openAll({&g.Qizlez1, &g.Qizlez2});
    if (!g.Qizlez2.isEmpty())
        throw std::runtime_error("the new issue has lines");
    typeLines(g.Qizlez2, QStringLiteral("2"));
    d.sales.applyIssueLines();
    const qint64 nfakt = d.sales.nextInvoice();
    if (nfakt <= 0)
        throw std::runtime_error("the issue got no invoice number");
    d.sales.leaveIssueLines();
    return QString::number(nfakt);
}

// The goods scenarios' rows: the installed kinds, the warehouse, a VAT
// tariff and the two items.
void addGoodsMasters(data::Connection& conn)
{
    data::Session scope;   // the client's, its item group its number
    scope.knig = kKnig;
    scope.client = kClient;
    scope.godina = kYear;
    scope.grupap = kClient;
    Scenario(conn, scope)
        .goodsKinds()
        .warehouse(QString::fromLatin1(kGoodsWarehouse), {QStringLiteral("prd"), QStringLiteral("isk")})
        .vatTariff(1, QStringLiteral("18"))
        .item(QString::fromLatin1(kGoodsItems[0]), QStringLiteral("Брашно"))
        .item(QString::fromLatin1(kGoodsItems[1]), QStringLiteral("Шеќер"));
}

// The annual-accounts window's data as one workstation has it: its own
// operator with the finance right and its session record on the worker's
// connection, as desk() makes them.
struct AnnualDesk {
    explicit AnnualDesk(data::Connection& conn) : statutory(conn, shell), accounts(conn, statutory) {}
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    statutory::Dm3Statutory statutory;
    statutory::AnnualAccounts accounts;
};

AnnualDesk& annualDesk(data::Connection& conn, const data::Session& session)
{
    static AnnualDesk* d = nullptr;   // kept to the end of the process, as desk()'s
    if (d)
        return *d;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString user = QString::number(QCoreApplication::applicationPid(), 36);
    const QString comp = QStringLiteral("ws") + pid;
    data::Session administrator;
    administrator.knig = session.knig;
    administrator.rights.set(QStringLiteral("f00"), true);
    shell::Operators operators(conn, session.knig);
    operators.addOperator(administrator, user, QStringLiteral("Оператор ") + pid);
    operators.setRight(administrator, user, QStringLiteral("f01"), true);
    conn.exec(data::Sql("insert into comp (comp_id, knig, client, godina, grupaf, grupak, kcg, user_id) values"
                        " (?,?,?,?,?,'1',?,?)",
                        {comp, session.knig, session.client, session.godina, session.client, session.kcg(), user}));
    d = new AnnualDesk(conn);
    d->shell.openQcomp(comp, QString::number(session.knig));
    (void)d->shell.activation.reopenDatasets(d->shell.session());
    return *d;
}

// "Прв рефреш" of the client's 450 set: the first calculation's values of
// the two base positions and their total, "201=… 223=… 250=…".
QString prepareAnnualAccounts(data::Connection& conn, const data::Session& session)
{
    AnnualDesk& d = annualDesk(conn, session);
    d.accounts.prvRefresh(450);
    QStringList values;
    for (int aop : {201, 223, 250})
        values << QStringLiteral("%1=%2").arg(aop).arg(
            d.statutory.Mxml0
                .lookup(QStringLiteral("aopisp"), statutory::Dm3Statutory::aopisp(aop, QString()),
                        QStringLiteral("tekovna"))
                .toLongLong());
    return values.join(u' ');
}

// The client on form set 450 with a small journal and a small 450 set:
// 201 from account group 120, 223 from 74 (a second variant of it with no
// formula), 250 their total, and a position without a registry code.
void addAnnualAccounts(data::Connection& conn)
{
    conn.exec(data::Sql("update clients set obrazec='450' where knig=? and client=?", {kKnig, kClient}));
    const QString kcg = QStringLiteral("%1#%2#%3").arg(kKnig).arg(kClient).arg(kYear);
    const struct {
        const char* nalog;
        QDate data;
        const char* konto;
        int dolguva, pobaruva;
    } lines[] = {{"00-0001", QDate(kYear, 1, 1), "1200", 1000, 0},
                 {"10-0001", QDate(kYear, 3, 15), "1200", 500, 0},
                 {"10-0001", QDate(kYear, 3, 15), "7400", 0, 500},
                 {"10-0002", QDate(kYear, 4, 20), "1000", 200, 0},
                 {"10-0002", QDate(kYear, 4, 20), "1200", 0, 200}};
    for (const auto& l : lines)
        conn.exec(data::Sql("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, konto, data, dolguva, pobaruva)"
                            " values (?,?,?,?,?,?,?,?,?,?)",
                            {kKnig, kClient, kYear, kcg, kcg + u'#' + QLatin1String(l.nalog), QLatin1String(l.nalog),
                             QLatin1String(l.konto), l.data, l.dolguva, l.pobaruva}));
    const struct {
        int aop;
        const char* caop;
        int nivo;
        const char* formula;
        const char* isp;
    } positions[] = {{201, "201", 1, "120,12", ""}, {223, "223", 1, "74Y", ""}, {223, "223", 1, "", "isp"},
                     {250, "250", 2, "201+223", ""}, {299, "", 1, "1", ""}};
    for (const auto& p : positions)
        conn.exec(data::Sql("insert into xml00 (obrazec, godina, vid, aop, nivo, opis, formula, caop, nnula, isp)"
                            " values (450, ?, '37', ?, ?, 'Позиција', ?, ?, 0, ?)",
                            {kYear, p.aop, p.nivo, QLatin1String(p.formula), QLatin1String(p.caop),
                             QLatin1String(p.isp)}));
}

} // namespace

const std::vector<ScenarioDef>& scenarios()
{
    static const std::vector<ScenarioDef> all = {
        {"partners", newPartner},
        {"clients", newClient},
        {"vouchers", newVoucher},
        {"voucher10", {}, addLineEntryMasters, openLineEntry},
        {"postings", postIntoOneVoucher, addPostingAccounts},
        {"postings-apart", postIntoOwnVoucher, addPostingAccounts},
        {"same-document", postSameDocuments, addPostingAccounts},
        {"cash-receipts", cashReceipt, addCashSheets},
        {"receipts", receipt, addGoodsMasters},
        {"issues", issue, addGoodsMasters},
        {"annual-accounts", prepareAnnualAccounts, addAnnualAccounts},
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
