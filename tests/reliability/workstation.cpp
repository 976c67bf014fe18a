#include "workstation.h"

#include "books/dm6_books.h"
#include "books/docstore.h"
#include "core/text.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "data/schema.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "goods/prices/documentpass.h"
#include "goods/prices/f_vi_prices.h"
#include "hr_assets/annualleave.h"
#include "hr_assets/fixedassets.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/firmi.h"
#include "ledger/journal/journallines.h"
#include "ledger/journal/posting.h"
#include "money/cashbook.h"
#include "money/statement_posting.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/annualreturn.h"
#include "payrollreports/dm2_payrollreports.h"
#include "production/dm3_production.h"
#include "production/generators.h"
#include "production/orderdesk.h"
#include "production/ordermaterials.h"
#include "retail/dm1_retail.h"
#include "sales/dm1_sales.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/operators.h"
#include "statutory/annual.h"
#include "statutory/dm3_statutory.h"
#include "statutory/ddv04post.h"
#include "statutory/dm5_statutory.h"
#include "statutory/dm7_statutory.h"
#include "support/scenario.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <tuple>

namespace kovra::test::reliability {

namespace {
bool viewOnly = false;
} // namespace

void logInViewOnly()
{
    viewOnly = true;
}

data::Session workerSession()
{
    data::Session s;
    s.viewOnly = viewOnly;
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

// What a window's status bar would show of a refusal is the operation's error.
void statusIsError(const QString& status)
{
    if (!status.isEmpty())
        throw std::runtime_error(status.toStdString());
}

// The operator of this workstation, made as the administrator makes one,
// with `rights`: its code (1 to 5 characters), `code` or one of the
// workstation's process.
QString addOperator(data::Connection& conn, const data::Session& session, const QStringList& rights, QString code = {})
{
    const QString user = code.isEmpty() ? QString::number(QCoreApplication::applicationPid(), 36) : code;
    data::Session administrator;
    administrator.knig = session.knig;
    administrator.rights.set(QStringLiteral("f00"), true);
    shell::Operators operators(conn, session.knig);
    operators.addOperator(administrator, user,
                          QStringLiteral("Оператор %1").arg(QCoreApplication::applicationPid()));
    for (const QString& right : rights)
        operators.setRight(administrator, user, right, true);
    return user;
}

// The id of this workstation's session record.
QString ownRecord()
{
    return QStringLiteral("ws%1").arg(QCoreApplication::applicationPid());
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
    const QString user = addOperator(conn, session, {QStringLiteral("f02")});
    const QString comp = ownRecord();
    const QString mag = QString::fromLatin1(kGoodsWarehouse);
    conn.exec(data::Sql("insert into comp (comp_id, knig, client, godina, grupap, grupaf, kcg, user_id, mag_vl, dok_vl,"
                        " mag_iz, dok_iz) values (?,?,?,?,?,?,?,?,?,'prd',?,'isk')",
                        {comp, session.knig, session.client, session.godina, session.client, session.client,
                         session.kcg(), user, mag, mag}));
    d = new Desk(conn);
    d->shell.openQcomp(comp, QString::number(session.knig));
    d->shell.samodagleda = viewOnly;
    (void)d->shell.activation.reopenDatasets(d->shell.session());   // with the operator's rights, as a login
    d->goods.guardStatus = statusIsError;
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
// the page left (its lines written with the stock they move, one unit):
// its number.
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
    try {
        g.sredi_nesred();
    } catch (...) {
        // Refused: the next receipt starts clean.
        g.Qvlez2.cancelUpdates();
        throw;
    }
    return g.Qvlez1.fieldByName(QStringLiteral("broj"))->asString();
}

// "Нов" on the outgoing tab, two lines typed and left (written with the
// totals and the stock they move, one unit), then "Фактура" (the next
// invoice number): the invoice number.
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
    try {
        d.sales.leaveIssueLines();
    } catch (...) {
        g.Qizlez2.cancelUpdates();
        throw;
    }
    const qint64 nfakt = d.sales.nextInvoice();
    if (nfakt <= 0)
        throw std::runtime_error("the issue got no invoice number");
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

// Receipt 1 of kGoodsWarehouse, made before the workstations start: the
// document every workstation of "receipt-lines" types into.
void addSharedReceipt(data::Connection& conn)
{
    addGoodsMasters(conn);
    const QString kcg = workerSession().kcg();
    const QString mag = QString::fromLatin1(kGoodsWarehouse);
    conn.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, magdok, broj, dokbroj1, data)"
                        " values (?,?,?,?,?,?,'prd',?,1,?,?)",
                        {kKnig, kClient, kYear, kcg, mag, goods::cmag(kKnig, kClient, mag),
                         goods::magdok(mag, QStringLiteral("prd")), goods::dokbroj1(kcg, mag, QStringLiteral("prd"), 1),
                         QDate(kYear, 3, 1)}));
}

// Receipt 1 opened on the incoming tab by its number; each operation types
// one line of 3 pieces of the first item into it and leaves the page (the
// line written with the stock it moves, one unit): the line's id.
Operation openSharedReceipt(data::Connection& conn, const data::Session& session)
{
    Desk& d = desk(conn, session);
    goods::Dm1Goods& g = d.goods;
    openAll({&g.QMag_vl, &g.Qdok_vl});
    g.openIncoming(QStringLiteral("1"), false);
    openAll({&g.QList_vl, &g.Qvlez1, &g.Qvlez2});
    if (g.Qvlez1.fieldByName(QStringLiteral("broj"))->asInteger() != 1)
        throw std::runtime_error("receipt 1 was not opened");
    return [&g](data::Connection&, const data::Session&) {
        data::Query& lines = g.Qvlez2;
        lines.append();
        type(lines, "itemno", QString::fromLatin1(kGoodsItems[0]));
        type(lines, "kol0", QStringLiteral("3"));
        type(lines, "cena01", QStringLiteral("10.50"));
        lines.post();
        try {
            g.sredi_nesred();
        } catch (...) {
            lines.cancelUpdates();
            throw;
        }
        const QString id = lines.fieldByName(QStringLiteral("iddok2"))->asString();
        if (id.isEmpty() || id == QLatin1String("0"))
            throw std::runtime_error("the line was not written");
        return id;
    };
}


// A workstation's operator with `rights` and its session record on the
// worker's connection, with `columns` besides the session's: the record's
// id.
QString addOperatorAndRecord(data::Connection& conn, const data::Session& session, const QStringList& rights,
                             const QVariantMap& columns)
{
    const QString user = addOperator(conn, session, rights);
    const QString comp = ownRecord();
    QVariantMap record{{QStringLiteral("user_id"), user},
                       {QStringLiteral("lng"), 0},
                       {QStringLiteral("client"), session.client},
                       {QStringLiteral("godina"), session.godina},
                       {QStringLiteral("grupaf"), session.grupaf},
                       {QStringLiteral("grupap"), session.grupap},
                       {QStringLiteral("kcg"), session.kcg()},
                       {QStringLiteral("kn_cli"), session.kn_cli()},
                       {QStringLiteral("kn_fgr"), session.kn_fgr()}};
    record.insert(columns);
    Scenario(conn, session).workstation(comp, record);
    return comp;
}

// The window data of one workstation (`Desk` holds its `shell` and the parts
// it needs): its own operator with `rights` and its session record, opened
// and activated as a login does (view-only under --view-only).
template <class Desk>
std::shared_ptr<Desk> openDesk(data::Connection& conn, const data::Session& session, const QStringList& rights,
                               const QVariantMap& columns = {})
{
    const QString comp = addOperatorAndRecord(conn, session, rights, columns);
    auto d = std::make_shared<Desk>(conn);
    d->shell.openQcomp(comp, QString::number(session.knig));
    d->shell.samodagleda = viewOnly;
    (void)d->shell.activation.reopenDatasets(d->shell.session());
    return d;
}

// The VAT book's window on one workstation (book kind "vfd", every
// permission box ticked); each operation adds a row as the grid adds it:
// the row's number.
struct VatBookDesk {
    explicit VatBookDesk(data::Connection& conn) : books(conn, shell) {}
    shell::Dm1Shell shell;
    books::Dm6Books books;
};

Operation openVatBook(data::Connection& conn, const data::Session& session)
{
    auto d = openDesk<VatBookDesk>(conn, session, {QStringLiteral("f13")}, {{QStringLiteral("vid_knig"), QStringLiteral("vfd")}});
    books::Dm6Kvif& book = d->books.kvif;
    book.boxes = {true, true, true};
    book.openBook();
    return [d](data::Connection&, const data::Session&) {
        static int n = 0;
        data::Query& rows = d->books.kvif.Qkvif_dok;
        rows.append();
        if (rows.state() != data::DatasetState::Insert)
            throw std::runtime_error("the book took no new row");
        try {
            rows.fieldByName(QStringLiteral("data"))->setAsDate(QDate(kYear, 3, 5));
            rows.fieldByName(QStringLiteral("faktura"))
                ->setAsString(QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++n));
            rows.fieldByName(QStringLiteral("iznos"))->setAsCurrency(core::Currency::fromUnits(118));
            rows.post();
        } catch (...) {
            rows.cancel();
            throw;
        }
        return rows.fieldByName(QStringLiteral("no"))->asString();
    };
}

// The document store's table in the workers' database, emptied.
void addDocStore(data::Connection& conn)
{
    QFile f(QDir(data::SchemaRunner::defaultDir()).filePath(QStringLiteral("docstore/01_dokumenti.sql")));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("the store's schema file is missing");
    conn.exec(f.readAll());
    conn.exec(data::Sql("delete from dokumenti"));
}

// Files uploaded to one voucher's record of the store, as the store window
// uploads them: each operation a file of this workstation's own and one
// every workstation uploads under the same name. The own file's place in
// the record's list.
QString uploadToStore(data::Connection& conn, const data::Session& session)
{
    static int n = 0;
    static QTemporaryDir folder;
    ++n;
    QStringList paths;
    for (const QString& name : {QStringLiteral("%1-%2.pdf").arg(QCoreApplication::applicationPid()).arg(n),
                                QStringLiteral("zaednicki-%1.pdf").arg(n)}) {
        QFile f(folder.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write("%PDF-1.4 " + name.toUtf8()) < 0)
            throw std::runtime_error("the file could not be written");
        paths << f.fileName();
    }
    books::DocLink link;
    link.poteklo = QStringLiteral("FIN");
    link.poteklo2 = QStringLiteral("FIN");
    link.vrska = session.kcg() + QStringLiteral("#10#10-0001");
    link.grupa = session.kcg();
    books::DocStore store(conn, books::StoreScope{0, session.knig, session.client}, session);
    const books::DocStore::UploadResult r = store.upload(paths, link, false, QDateTime(QDate(kYear, 3, 1), QTime(10, 0)));
    if (r.uploaded < 1 || r.skipped.contains(QFileInfo(paths.front()).fileName()))
        throw std::runtime_error("the own file was not stored");
    return conn.scalar(data::Sql("select red from dokumenti where imefajl=?", {QFileInfo(paths.front()).fileName()}))
        .toString();
}

// The shop, its price group 1 and its stock checked against the stock
// cache, holding 1,000 pieces of the first item from an opening receipt (its
// line and its cache row).
void addShop(data::Connection& conn)
{
    data::Session scope = workerSession();
    const QString shop = QString::fromLatin1(kShop);
    const QString item = QString::fromLatin1(kGoodsItems[0]);
    Scenario(conn, scope)
        .goodsKinds()
        .warehouse(shop, {QStringLiteral("DP"), QStringLiteral("prd")})
        .vatTariff(1, QStringLiteral("18"))
        .item(item, QStringLiteral("Сок"));
    conn.exec(data::Sql("update mag set cgrupa=1, kontrola1=1 where (knig=?) and (mag=?)", {kKnig, shop}));
    conn.exec(data::Sql("update parts set cena1=118 where (knig=?) and (itemno=?)", {kKnig, item}));
    const QString kcg = scope.kcg();
    const QString key = goods::dokbroj1(kcg, shop, QStringLiteral("prd"), 1);
    conn.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, magdok, broj, dokbroj1, data)"
                        " values (?,?,?,?,?,?,'prd',?,1,?,?)",
                        {kKnig, kClient, kYear, kcg, shop, goods::cmag(kKnig, kClient, shop),
                         goods::magdok(shop, QStringLiteral("prd")), key, QDate(kYear, 1, 1)}));
    conn.exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, kol_vl)"
                        " values (?,?,?,?,?,'prd',?,?,1000,1000)",
                        {key, kKnig, kClient, kYear, shop, item, scope.citemno(item)}));
    conn.exec(data::Sql("insert into zaliha (knig, client, godina, mag, itemno, kcg, kcgm, kcgmi, kolicina)"
                        " values (?,?,?,?,?,?,?,?,1000)",
                        {kKnig, kClient, kYear, shop, item, kcg, kcg + u'#' + shop, kcg + u'#' + shop + u'#' + item}));
}

// The point of sale of one workstation: its own till of the shop.
struct TillDesk {
    explicit TillDesk(data::Connection& conn)
        : goods(conn, shell, clients, ledger), sales(conn, shell, clients, ledger, goods),
          retail(conn, shell, clients, ledger, goods, sales)
    {
    }
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods;
    sales::Dm1Sales sales;
    retail::Dm1Retail retail;
};

// Each operation opens the till's sales day of a new date in March and
// sells two bills of 2 pieces, each closed as the fiscal button closes it
// (the line saved, the stock rebuilt, the bill marked fiscalised): the
// day's number.
Operation openTill(data::Connection& conn, const data::Session& session)
{
    const QString comp = addOperatorAndRecord(
        conn, session, {QStringLiteral("f02"), QStringLiteral("r10")},
        {{QStringLiteral("prod_mp"), QString::fromLatin1(kShop)}, {QStringLiteral("kasa2"), QCoreApplication::applicationPid()}});
    auto d = std::make_shared<TillDesk>(conn);
    d->shell.clock = [] { return QDateTime(QDate(kYear, 12, 31), QTime(10, 0)); };
    d->shell.openQcomp(comp, QString::number(session.knig));
    d->shell.samodagleda = viewOnly;
    (void)d->shell.activation.reopenDatasets(d->shell.session());
    d->shell.activation.runActivationSteps(false);
    d->goods.guardStatus = statusIsError;
    // The status line shows the day's progress marks too: the refusal is
    // the last thing it shows.
    auto shown = std::make_shared<QString>();
    d->retail.status = [shown](const QString& text) { *shown = text; };
    return [d, shown](data::Connection& c, const data::Session&) {
        static int n = 0;
        retail::Dm1Retail& r = d->retail;
        const QDate date(kYear, 3, ++n);
        const retail::Dm1Retail::DayOpening day =
            r.activateDay({date.toString(QStringLiteral("dd-MM-yy")), QStringLiteral("1"), false});
        if (day.outcome != retail::Dm1Retail::DayOutcome::Opened)
            throw std::runtime_error((day.message.isEmpty() ? *shown : day.message).toStdString());
        for (int bill = 0; bill < 2; ++bill) {
            if (r.nextBill() <= 0)
                throw std::runtime_error("no bill was given");
            if (!r.editLine())
                throw std::runtime_error("the line could not be edited");
            r.Qpblok.fieldByName(QStringLiteral("itemno"))->setAsString(QString::fromLatin1(kGoodsItems[0]));
            r.Qpblok.fieldByName(QStringLiteral("kol0"))->setAsString(QStringLiteral("2"));
            if (!r.saveLine())
                throw std::runtime_error("the line was not saved");
            r.queueBillStock();
            d->goods.sredi_nesred();
            r.markFiscal();
        }
        return c.scalar(data::Sql("select broj from dok1 where dokbroj1=?", {day.dokbroj1})).toString();
    };
}

// The payroll of March: its parameters and header, made before the
// workstations start.
void addPayrollMonth(data::Connection& conn)
{
    const data::Session s = workerSession();
    conn.exec(data::Sql("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, o_pnz, zdrv, o_zdrv, nevrb,"
                        " o_nevrb, zzdrv, o_zzdrv, pdan, granica1, pdd1, dosl) values"
                        " (?,'03',?,31,176,30000,18,50,7.3,50,1.2,50,0.5,50,10,100000,10,7000)",
                        {kYear, QStringLiteral("%1-03").arg(kYear)}));
    conn.exec(data::Sql("insert into plata1 (knig, client, godina, mes, godmes, kcg, vrska, kn_cli, obvrska, datapresm)"
                        " values (?,?,?,'03',?,?,?,?,'101',?)",
                        {kKnig, kClient, kYear, QStringLiteral("%1-03").arg(kYear), s.kcg(), s.kcg() + QStringLiteral("#03"),
                         s.kn_cli(), QDate(kYear, 3, 31)}));
}

// The payroll window of one workstation on March, with employees of its
// own (codes from its process number, written before it starts).
struct PayrollDesk {
    explicit PayrollDesk(data::Connection& conn) : payroll(conn, shell, clients) {}
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll payroll;
};

std::shared_ptr<PayrollDesk> openPayrollDesk(data::Connection& conn, const data::Session& session, const QString& code = {})
{
    const QString user = addOperator(conn, session, {QStringLiteral("f03")}, code);
    const QString comp = code.isEmpty() ? ownRecord() : QStringLiteral("ws") + code;
    Scenario(conn, session).workstation(comp, {{QStringLiteral("user_id"), user}, {QStringLiteral("kcg"), session.kcg()}});
    auto d = std::make_shared<PayrollDesk>(conn);
    d->shell.openQcomp(comp, QString::number(session.knig));
    d->shell.samodagleda = viewOnly;
    (void)d->shell.activation.reopenDatasets(d->shell.session());
    payroll::Dm2Payroll& p = d->payroll;
    p.materialStatus = statusIsError;
    p.Qpl_rab.open();
    p.Qpl_god.open();
    p.Qpl_god.locate(QStringLiteral("godina"), kYear);
    p.Qplata1.open();
    if (!p.Qplata1.locate(QStringLiteral("mes"), QStringLiteral("03")))
        throw std::runtime_error("the month is not in the list");
    for (data::Query* q : {&p.Qpl_mpar, &p.Qplata2, &p.Qplata5, &p.Qpl_odbitok1, &p.Qpl_odbitok2})
        if (!q->isActive())
            q->open();
    return d;
}

// Each operation types a pay row of the workstation's next employee into
// March and sends the month's rows, as leaving the grid sends them: the
// employee's code.
Operation openPayroll(data::Connection& conn, const data::Session& session)
{
    constexpr int kEmployees = 20;
    const int first = QCoreApplication::applicationPid() * 100;
    for (int code = first + 1; code <= first + kEmployees; ++code)
        conn.exec(data::Sql("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime) values (?,?,?,?,?,?,?)",
                            {session.knig, session.client, session.kn_cli(), code,
                             session.kn_cli() + u'#' + QString::number(code), QStringLiteral("Име"),
                             QStringLiteral("Презиме %1").arg(code)}));
    auto d = openPayrollDesk(conn, session);
    return [d, first](data::Connection&, const data::Session&) {
        static int n = 0;
        data::Query& rows = d->payroll.Qplata2;
        rows.append();
        if (rows.state() != data::DatasetState::Insert)
            throw std::runtime_error("the month took no new row");   // refused without a word
        const int code = first + ++n;
        try {
            rows.fieldByName(QStringLiteral("sifra"))->setValue(code);
            rows.fieldByName(QStringLiteral("plata_vkup"))->setAsCurrency(core::Currency::fromUnits(20000));
            rows.post();
        } catch (...) {
            rows.cancel();
            throw;
        }
        d->payroll.applyMonthDetails();
        return QString::number(code);
    };
}

// The payroll window of a workstation of its own on March, whose "зк" the
// step returned ticks.
std::function<void()> openPayrollMonthLock(data::Connection& conn, const data::Session& session)
{
    auto d = openPayrollDesk(conn, session, QStringLiteral("zkpl"));
    return [d, &conn, kcg = session.kcg()] {
        data::putPosted(d->payroll.Qplata1, "zakl", 1);
        if (conn.scalar(data::Sql("select zakl from plata1 where (kcg=?) and (mes='03')", {kcg})).toInt() != 1)
            throw std::runtime_error("the month was not locked");
    };
}

// The bank account of the statements, and the accounts and partner their
// lines name.
constexpr const char* kBankAccount = "300000000012345";

void addStatementMasters(data::Connection& conn)
{
    addPostingAccounts(conn);
    Scenario(conn, workerSession())
        .chart(QString(), {{QStringLiteral("1200"), QStringLiteral("Купувачи")}})
        .partner(5, QStringLiteral("Бор Трговија"));
}

// The n-th operation of every workstation posts the same bank statement n
// (100 received from partner 5 on 1200, dated n March) through the
// statements' posting, into a voucher of the workstation's own: the
// statement's key.
QString postStatement(data::Connection& conn, const data::Session& session)
{
    static int n = 0;
    const QDate day(kYear, 3, ++n);
    const QString account = QString::fromLatin1(kBankAccount);
    money::StatementSet set;
    set.heads = {money::StatementHead{account, day, n, core::Currency::fromUnits(100), {}, {}}};
    money::StatementEntry line;
    line.smetka = account;
    line.izvod = n;
    line.red = 1;
    line.data = day;
    line.konto = QStringLiteral("1200");
    line.firma = 5;
    line.pobaruva = core::Currency::fromUnits(100);
    set.lines = {line};
    money::PostingChoices choices;
    choices.od = day;
    choices.doo = day;
    money::StatementPosting posting(conn, session);
    posting.post(ownVoucher(), set, choices);
    return posting.statementKey(account, n);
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
    const QString user = addOperator(conn, session, {QStringLiteral("f01")});
    const QString comp = ownRecord();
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

// The work orders' kind every production workstation numbers in, their
// product and its two materials in kGoodsWarehouse: the first in stock,
// the second bought from partner kSupplier.
constexpr const char* kOrderKind = "RN";
constexpr const char* kProduct = "GP";
constexpr int kSupplier = 5;

// The production scenarios' rows: the goods kinds, the warehouse allowing
// reservations and purchase orders, the product and its materials, the
// first material's stock and the second one's supplier.
void addProductionMasters(data::Connection& conn)
{
    const data::Session s = workerSession();
    const QString mag = QString::fromLatin1(kGoodsWarehouse);
    const QString stocked = QString::fromLatin1(kGoodsItems[0]);
    const QString bought = QString::fromLatin1(kGoodsItems[1]);
    Scenario(conn, s)
        .goodsKinds()
        .warehouse(mag, {QStringLiteral("rez"), QStringLiteral("pord")})
        .vatTariff(1, QStringLiteral("18"))
        .item(QString::fromLatin1(kProduct), QStringLiteral("Маса"))
        .item(stocked, QStringLiteral("Плоча"), 1, QStringLiteral("100"))
        .item(bought, QStringLiteral("Лепак"), 1, QStringLiteral("40"))
        .partner(kSupplier, QStringLiteral("Добавувач"));
    conn.exec(data::Sql("insert into zaliha (knig, client, godina, mag, itemno, kcg, kcgm, kcgmi, kolicina)"
                        " values (?,?,?,?,?,?,?,?,100000)",
                        {kKnig, kClient, kYear, mag, stocked, s.kcg(), s.kcg() + u'#' + mag, s.kcgmi(mag, stocked)}));
    conn.exec(data::Sql("insert into supply (knig, itemno, citemno, firma, fcode, pe) values (?,?,?,?,'L-5',0)",
                        {kKnig, bought, s.citemno(bought), kSupplier}));
}

// The work-order window's data on one workstation: its own operator with
// the production and materials rights and its session record, "Може нов"
// and "Може промени" ticked; its writes go through the desk's and the
// lines' services on the session the window reads, as the window's.
struct ProductionDesk {
    explicit ProductionDesk(data::Connection& conn) : conn(conn), production(conn, shell) {}
    data::Connection& conn;
    shell::Dm1Shell shell;
    production::Dm3Production production;
    data::Session writer;

    production::OrderDesk desk()
    {
        writer = shell.activation.current();
        return {conn, writer, production.switches};
    }
    production::OrderMaterials materials()
    {
        writer = shell.activation.current();
        return {conn, writer, production.switches};
    }
    production::WorkOrders orders()
    {
        writer = shell.activation.current();
        return {conn, writer, production.switches};
    }
};

std::shared_ptr<ProductionDesk> openProductionDesk(data::Connection& conn, const data::Session& session)
{
    auto d = openDesk<ProductionDesk>(conn, session, {QStringLiteral("f06"), QStringLiteral("f02")});
    d->production.switches.mozeNov = true;
    d->production.switches.mozePromeni = true;
    return d;
}

// "Нов налог" of the plan grid (outside any plan): the order's number.
Operation openWorkOrders(data::Connection& conn, const data::Session& session)
{
    auto d = openProductionDesk(conn, session);
    return [d](data::Connection& c, const data::Session&) {
        const QString corderno = d->desk().newOrderInPlan(QString::fromLatin1(kOrderKind), 0);
        return c.scalar(data::Sql("select norderno from rn_nalog where corderno=?", {corderno})).toString();
    };
}

// "Нов план": the plan's number (its first order numbered in the kind's
// series beside the orders of "work-orders").
Operation openPlans(data::Connection& conn, const data::Session& session)
{
    auto d = openProductionDesk(conn, session);
    return [d](data::Connection&, const data::Session&) {
        QString corderno;
        const int plan = d->desk().newPlan(QString::fromLatin1(kOrderKind), &corderno);
        if (plan <= 0 || corderno.isEmpty())
            throw std::runtime_error("no plan was made");
        return QString::number(plan);
    };
}

// A new order of 10 products with a line of each material in
// kGoodsWarehouse (a norm of 1), then "Направи резервација" (the stocked
// material) and "Направи порачки" (the bought one), each one document
// line, and "Направи резервација" again, which adds nothing: the order's
// code in the material records.
Operation openOrderDocuments(data::Connection& conn, const data::Session& session)
{
    auto d = openProductionDesk(conn, session);
    return [d](data::Connection& c, const data::Session&) {
        production::NewOrder o;
        o.rn_vid = QString::fromLatin1(kOrderKind);
        o.itemno = QString::fromLatin1(kProduct);
        o.plankol = core::Currency::fromUnits(10);
        const QString corderno = d->orders().create(o);
        for (const char* itemno : kGoodsItems) {
            production::MaterialLine line;
            line.itemno2 = QString::fromLatin1(itemno);
            line.mag = QString::fromLatin1(kGoodsWarehouse);
            d->orders().saveMaterial(corderno, line);
        }
        const production::CurrencyMark denars{QStringLiteral("MKD"), QStringLiteral("ден")};
        if (d->materials().reserve(corderno, denars) != 1)
            throw std::runtime_error("the reservation did not take one line");
        if (d->materials().orderFromSuppliers(corderno, denars) != 1)
            throw std::runtime_error("the purchase order did not take one line");
        if (d->materials().reserve(corderno, denars) != 0)
            throw std::runtime_error("a second reservation added lines");
        return c.scalar(data::Sql("select orderno from rn_nalog where corderno=?", {corderno})).toString();
    };
}

// The bill of kProduct for "bom-requisitions": 2 of the first material and
// 0.5 of the second a piece, issued from kGoodsWarehouse (which takes
// requisitions too) at 10.00 and 4.00 from a receipt of 100,000 each; the
// products are received from production in warehouse kProductWarehouse.
constexpr const char* kProductWarehouse = "M2";

void addBomMasters(data::Connection& conn)
{
    addGoodsMasters(conn);
    const data::Session s = workerSession();
    const QString mag = QString::fromLatin1(kGoodsWarehouse);
    Scenario(conn, s)
        .warehouse(QString::fromLatin1(kProductWarehouse), {QStringLiteral("prp")})
        .item(QString::fromLatin1(kProduct), QStringLiteral("Маса"));
    // The products are received at the cost of what their order issued.
    conn.exec(data::Sql("update mag set cgrupa=1 where knig=? and mag=?", {kKnig, QString::fromLatin1(kProductWarehouse)}));
    conn.exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (?,?,?,'trbp',?)",
                        {kKnig, kClient, mag, goods::magdok(mag, QStringLiteral("trbp"))}));
    const QString head = s.citemno(QString::fromLatin1(kProduct));
    conn.exec(data::Sql("insert into sostav1 (knig, grupap, kn_pgr, itemno1, citemno1, verz, kol1) values (?,?,?,?,?,'',1)",
                        {kKnig, kClient, QStringLiteral("%1#%2").arg(kKnig).arg(kClient), QString::fromLatin1(kProduct), head}));
    std::vector<goods::NewLine> stock;
    for (auto [itemno, kol2, cena] : {std::tuple{kGoodsItems[0], "2", "10"}, {kGoodsItems[1], "0.5", "4"}}) {
        conn.exec(data::Sql("insert into sostav2 (citemno1, verz, itemno2, citemno2, kol2, rezerva, cel, mag)"
                            " values (?,'',?,?,?,0,0,?)",
                            {head, QLatin1String(itemno), s.citemno(QLatin1String(itemno)), QLatin1String(kol2), mag}));
        goods::NewLine l;
        l.itemno = QLatin1String(itemno);
        l.price.kol0 = core::Currency::fromUnits(100000);
        l.price.cena01 = core::Currency::fromString(QLatin1String(cena));
        l.price.iznos01 = l.price.kol0 * l.price.cena01;
        l.price.cena02 = l.price.cena01;
        l.price.iznos02 = l.price.iznos01;
        stock.push_back(l);
    }
    data::Session writer = s;
    writer.rights.set(QStringLiteral("f02"), true);
    if (goods::createDocument(conn, writer, mag, QStringLiteral("prd"), QDateTime::currentDateTime(), QDate(kYear, 1, 2), stock)
            .dokbroj1.isEmpty())
        throw std::runtime_error("the materials' receipt was not made");
}

// A receipt from production of 10 products for an order of this
// workstation's own, then "Повлечи сировини од составници" twice (the second
// run forms the requisition again in place of the first): the requisition's
// number.
QString bomRequisition(data::Connection& conn, const data::Session& session)
{
    Desk& d = desk(conn, session);
    static int n = 0;
    const QString orderno = QStringLiteral("%1-%2").arg(ownRecord().toUpper()).arg(++n);
    goods::NewLine product;
    product.itemno = QString::fromLatin1(kProduct);
    product.price.kol0 = core::Currency::fromUnits(10);
    const goods::CreatedDocument receipt =
        goods::createDocument(conn, d.shell.session(), QString::fromLatin1(kProductWarehouse), QStringLiteral("prp"),
                              QDateTime::currentDateTime(), QDate(kYear, 3, 2), {product},
                              [&](data::Connection& c, goods::Documents&, const goods::CreatedDocument& made) {
                                  c.exec(data::Sql("update dok1 set orderno=? where dokbroj1=?", {orderno, made.dokbroj1}));
                              });
    if (receipt.dokbroj1.isEmpty())
        throw std::runtime_error("no receipt from production was made");
    goods::rebuildStock(d.goods, {{QString::fromLatin1(kProductWarehouse), QString::fromLatin1(kProduct)}});
    production::PullOptions options;
    options.mayChange = true;
    options.capAtStock = false;
    for (int run = 0; run < 2; ++run) {
        const production::Generated g = production::Generators(d.goods, d.sales).pullOrder(receipt.dokbroj1, options);
        if (!g.done())
            throw std::runtime_error(g.refusal.toStdString());
    }
    return conn.scalar(data::Sql("select group_concat(broj) from dok1 where dok='trbp' and orderno=?", {orderno})).toString();
}

// The depreciation's period, the voucher box of its run and the accounts
// its groups post to.
const QDate kDepreciationDate(kYear, 3, 31);
constexpr const char* kDepreciationVoucher = "10-0001";

data::Session assetSession()
{
    data::Session s = workerSession();
    s.rights.set(QStringLiteral("f04"), true);
    return s;
}

// Two groups posting to accounts of their own and five assets bought
// before the period, made through the register.
void addAssets(data::Connection& conn)
{
    Scenario(conn, workerSession())
        .chart(QString(), {{QStringLiteral("1090"), QStringLiteral("Исправка опрема")},
                           {QStringLiteral("1091"), QStringLiteral("Исправка возила")},
                           {QStringLiteral("4100"), QStringLiteral("Амортизација")}});
    conn.exec(data::Sql("insert into osn_dok (dok, opis_dok, red, mat) values ('NAB','Набавка',1,1),"
                        " ('AMO','Амортизација',2,0), ('REV','Ревалоризација',3,0), ('OTP','Отпис',4,1),"
                        " ('OTT','Оттуѓување',5,1), ('ABT','Амортизација на отпис',6,0)"));
    hr_assets::FixedAssets fa(conn, assetSession());
    fa.saveGroup({QStringLiteral("01"), QStringLiteral("Опрема"), core::Currency::fromUnits(20), QStringLiteral("1090"),
                  QStringLiteral("4100"), {}});
    fa.saveGroup({QStringLiteral("02"), QStringLiteral("Возила"), core::Currency::fromUnits(25), QStringLiteral("1091"),
                  QStringLiteral("4100"), {}});
    for (int n = 1; n <= 5; ++n) {
        hr_assets::Asset a = *fa.newAsset(n <= 3 ? QStringLiteral("01") : QStringLiteral("02"), true);
        a.kod = QString::number(n);
        a.os_opis = QStringLiteral("Средство %1").arg(n);
        fa.saveAsset(a);
        hr_assets::Movement m = fa.newMovement(a.kod);
        m.data = QDate(kYear - 1, n, 10);
        m.kol1 = 1;
        m.nabavna = core::Currency::fromUnits(100000 * n);
        fa.saveMovement(m);
    }
}

// "Нов" of the asset window as it numbers a card: the client's highest
// number + 1, opened; a code nobody has yet becomes a new asset of group
// 01. The code of the card made.
QString newAssetCard(data::Connection& conn, const data::Session&)
{
    hr_assets::FixedAssets fa(conn, assetSession());
    const QString kod = QString::number(fa.lastNumber() + 1);
    if (fa.asset(kod))
        throw std::runtime_error("the card of another workstation was opened");
    hr_assets::Asset a = *fa.newAsset(QStringLiteral("01"), true);
    a.kod = kod;
    fa.saveAsset(a);
    return kod;
}

// "Амортизација" of every asset to the period's date, "Контирај" and
// "Спроведи" into voucher `nalog`: the voucher.
QString depreciateAndPost(data::Connection& conn, const QString& nalog)
{
    hr_assets::FixedAssets fa(conn, assetSession());
    const QString box = QString::fromLatin1(kDepreciationVoucher);
    fa.depreciateAll(kDepreciationDate, box);
    const ledger::Preview preview = fa.postingPreview(kDepreciationDate, box);
    if (preview.empty())
        throw std::runtime_error("nothing to post");
    fa.transfer(preview, nalog, kDepreciationDate);
    return nalog;
}

// Into the voucher of the run's box, the same on every workstation.
QString postDepreciation(data::Connection& conn, const data::Session&)
{
    return depreciateAndPost(conn, QString::fromLatin1(kDepreciationVoucher));
}

// Into a voucher of the workstation's own.
QString postDepreciationApart(data::Connection& conn, const data::Session&)
{
    return depreciateAndPost(conn, ownVoucher());
}

// The VAT return window's data on one workstation: its own operator with
// the finance right and its session record.
struct VatReturnDesk {
    explicit VatReturnDesk(data::Connection& conn) : statutory(conn, shell, parts) {}
    shell::Dm1Shell shell;
    data::Query parts;
    statutory::Dm5Statutory statutory;
};

// "Нова пријава" of the DDV-04 returns: the return's number.
Operation openVatReturns(data::Connection& conn, const data::Session& session)
{
    auto d = openDesk<VatReturnDesk>(conn, session, {QStringLiteral("f01")});
    return [d](data::Connection&, const data::Session&) {
        return QString::number(d->statutory.returns().newReturn(d->statutory.session(), QDate(kYear, 12, 31)));
    };
}

// Return 1 of March with its voucher box "10-0001" and a VAT debt of
// 1,800 (position 31), the formula rows closing account 2300 (position 02)
// and naming the debt's accounts, and the March voucher 10-0002 whose
// sale credits 2300 with 1,800.
void addVatReturn(data::Connection& conn)
{
    const data::Session s = workerSession();
    Scenario(conn, s).chart(QString(), {{QStringLiteral("1200"), QStringLiteral("Купувачи")},
                                        {QStringLiteral("1309"), QStringLiteral("ДДВ побарување")},
                                        {QStringLiteral("2300"), QStringLiteral("ДДВ")},
                                        {QStringLiteral("2309"), QStringLiteral("ДДВ обврска")}});
    conn.exec(data::Sql("insert into obrazcik0 (knig, client, godina, obrazec, no, data1, data2, nalog, pole02, pole31)"
                        " values (?,?,?,'DDV-04',1,?,?,'10-0001',1800,1800)",
                        {kKnig, kClient, kYear, QDate(kYear, 3, 1), QDate(kYear, 3, 31)}));
    conn.exec(data::Sql("insert into obrazcik1 (knig, obrazec, kod, formula, konto_dolguva, konto_pobaruva) values"
                        " (?, 'DDV-04', '02', '2300p', '', ''), (?, 'DDV-04', '31', '', '1309', '2309')",
                        {kKnig, kKnig}));
    for (const auto& [konto, dolguva, pobaruva] : {std::tuple{"1200", 1800, 0}, std::tuple{"2300", 0, 1800}})
        conn.exec(data::Sql("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, konto, data, dolguva, pobaruva)"
                            " values (?,?,?,?,?,'10-0002',?,?,?,?)",
                            {kKnig, kClient, kYear, s.kcg(), s.kcgp() + QStringLiteral("#10-0002"),
                             QLatin1String(konto), QDate(kYear, 3, 15), dolguva, pobaruva}));
}

// "Контирај" and "Спроведи" of return 1: the voucher it went into.
Operation openVatReturnPosting(data::Connection& conn, const data::Session& session)
{
    auto d = openDesk<VatReturnDesk>(conn, session, {QStringLiteral("f01")});
    return [d](data::Connection& c, const data::Session& s) {
        const int id = c.scalar(data::Sql("select idobrazcik0 from obrazcik0 where knig=? and no=1", {s.knig})).toInt();
        statutory::Dm5Statutory& dm = d->statutory;
        statutory::Ddv04Posting posting(c, [&dm] { return dm.writeRule(); }, [&dm] { return dm.formulaWriteRule(); });
        const statutory::DdvEntry entry = posting.build(id);
        if (!entry.mayPost)
            throw std::runtime_error("the entry may not be posted");
        ledger::PostingService service(c, ledger::PostingScope::fromSession(dm.session()));
        posting.post(id, entry, service);
        return entry.preview.front().nalog;
    };
}

data::Session leaveSession()
{
    data::Session s = workerSession();
    s.rights.set(QStringLiteral("f07"), true);
    return s;
}

// The employees, active, in unit "000", with service from 2015, and the
// year's leave list with each of them on it.
void addLeaveList(data::Connection& conn)
{
    const data::Session s = leaveSession();
    hr_assets::AnnualLeave leave(conn, s);
    for (int sifra = 1; sifra <= kLeaveEmployees; ++sifra) {
        conn.exec(data::Sql("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, edin, aktiven,"
                            " st_otkaz, datapoc) values (?,?,?,?,?,?,?,'000',1,0,?)",
                            {s.knig, s.client, s.kn_cli(), sifra, s.kn_cli() + u'#' + QString::number(sifra),
                             QStringLiteral("Име"), QStringLiteral("Презиме %1").arg(sifra), QDate(2015, 1, 1)}));
        if (!leave.addToList(sifra, QDate(kYear, 1, 1)))
            throw std::runtime_error("the employee is not on the list");
    }
}

// The n-th operation of every workstation: "Спроведи годишни одмори" of two
// days for every employee from the n-th Monday of March: the parts added.
QString carryOutLeave(data::Connection& conn, const data::Session&)
{
    static int n = 0;
    hr_assets::Selection all;
    all.mode = hr_assets::Selection::Mode::All;
    return QString::number(hr_assets::AnnualLeave(conn, leaveSession()).carryOut(all, QDate(kYear, 3, 3).addDays(7 * n++), 2, false));
}

// The profit-tax advances' page on one workstation: its own operator with
// the finance right and its session record.
struct AdvancesDesk {
    explicit AdvancesDesk(data::Connection& conn) : statutory(conn, shell) {}
    shell::Dm1Shell shell;
    statutory::Dm7Statutory statutory;
};

std::shared_ptr<AdvancesDesk> openAdvancesDesk(data::Connection& conn, const data::Session& session)
{
    auto d = openDesk<AdvancesDesk>(conn, session, {QStringLiteral("f01")});
    return d;
}

// The n-th operation of every workstation activates month n of the
// advances: "n made" on the workstation that made its row, "n there" on
// the others.
Operation openAdvanceMonths(data::Connection& conn, const data::Session& session)
{
    auto d = openAdvancesDesk(conn, session);
    return [d](data::Connection&, const data::Session&) {
        static int n = 0;
        ++n;
        const bool made = d->statutory.advances().ensureMonth(d->statutory.session(), n);
        return QStringLiteral("%1 %2").arg(n).arg(made ? QStringLiteral("made") : QStringLiteral("there"));
    };
}

// A month row added after the months listed: its month.
Operation openAdvanceRows(data::Connection& conn, const data::Session& session)
{
    auto d = openAdvancesDesk(conn, session);
    return [d](data::Connection& c, const data::Session&) {
        const int id = d->statutory.advances().addMonth(d->statutory.session());
        return c.scalar(data::Sql("select mesec from mdb2 where idmdb2=?", {id})).toString();
    };
}

// Last year's monthly obligation of the advances, 10,000: January's base.
// This year's row is left to the first recalculation to make.
void addAdvanceYear(data::Connection& conn)
{
    conn.exec(data::Sql("insert into mdb1 (knig, client, godina, mesobvrska) values (?, ?, ?, 10000)",
                        {kKnig, kClient, kYear - 1}));
}

// The advances' full recalculation, which saves the year's totals on its
// row (made when missing): the totals as "calculated spent paid unspent".
Operation openAdvanceRecalculation(data::Connection& conn, const data::Session& session)
{
    auto d = openAdvancesDesk(conn, session);
    return [d](data::Connection&, const data::Session&) {
        const statutory::MdbTotals t = d->statutory.advances().recalculate(d->statutory.session(), QString());
        return QStringLiteral("%1 %2 %3 %4").arg(t.presmetano).arg(t.iskoristeno).arg(t.plateno).arg(t.neiskoristeno);
    };
}

// The yearly return's page on one workstation: its own operator with the
// payroll right and its session record.
struct AnnualReturnDesk {
    explicit AnnualReturnDesk(data::Connection& conn) : payroll(conn, shell, clients), reports(conn, shell, payroll) {}
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll payroll;
    payrollreports::Dm2PayrollReports reports;
};

// The March rows of five employees written into kind 1 as "Превземи од
// плата" writes what it gathered, the month's rows replaced: the rows
// written.
Operation openAnnualReturn(data::Connection& conn, const data::Session& session)
{
    auto d = openDesk<AnnualReturnDesk>(conn, session, {QStringLiteral("f03")});
    return [d](data::Connection&, const data::Session&) {
        const QString march = QStringLiteral("%1-03").arg(kYear);
        QList<payrollreports::ReturnRow> rows;
        for (int srab = 1; srab <= 5; ++srab)
            rows.append({QStringLiteral("1"), march, srab, {}, QStringLiteral("Вработен %1").arg(srab), 30000, 0, 0, 0, 21000});
        payrollreports::AnnualReturn(d->reports).writeRows(rows, QStringLiteral("1"), {march});
        return QString::number(rows.size());
    };
}

} // namespace

void lockTheYear(data::Connection& conn, const data::Session& session)
{
    // Only one workstation locks: its operator and session record are named once.
    const QString user = addOperator(conn, session, {QStringLiteral("f00")}, QStringLiteral("zk"));
    const QString comp = QStringLiteral("wszk");
    conn.exec(data::Sql("insert into comp (comp_id, knig, client, godina, grupaf, kcg, user_id) values (?,?,?,?,?,?,?)",
                        {comp, session.knig, session.client, session.godina, session.client, session.kcg(), user}));
    shell::Dm1Shell shellPart;
    shell::Dm1Clients clientsPart{shellPart};
    shellPart.openQcomp(comp, QString::number(session.knig));
    (void)shellPart.activation.reopenDatasets(shellPart.session());
    clientsPart.kadesum = 2;   // the administrator's client window is in charge
    data::Query& active = clientsPart.Qaktivni;
    active.setParam(QStringLiteral("knig"), session.knig);
    active.setParam(QStringLiteral("godina"), session.godina);
    active.open();
    if (!active.locate(QStringLiteral("client"), session.client))
        throw std::runtime_error("the client-year is not in the list");
    active.edit();
    active.fieldByName(QStringLiteral("zk"))->setAsInteger(1);
    active.post();
    if (conn.scalar(data::Sql("select zk from aktivni where (knig=?) and (client=?) and (godina=?)",
                              {session.knig, session.client, session.godina}))
            .toInt()
        != 1)
        throw std::runtime_error("the year was not locked");
}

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
        {"receipt-lines", {}, addSharedReceipt, openSharedReceipt},
        {"vat-book", {}, {}, openVatBook},
        {"docstore", uploadToStore, addDocStore},
        {"retail", {}, addShop, openTill},
        {"payroll", {}, addPayrollMonth, openPayroll, openPayrollMonthLock},
        {"statements", postStatement, addStatementMasters},
        {"annual-accounts", prepareAnnualAccounts, addAnnualAccounts},
        {"work-orders", {}, addProductionMasters, openWorkOrders},
        {"plans", {}, addProductionMasters, openPlans},
        {"order-documents", {}, addProductionMasters, openOrderDocuments},
        {"bom-requisitions", bomRequisition, addBomMasters},
        {"depreciation", postDepreciation, addAssets},
        {"depreciation-apart", postDepreciationApart, addAssets},
        {"asset-cards", newAssetCard, addAssets},
        {"vat-returns", {}, {}, openVatReturns},
        {"vat-return-posting", {}, addVatReturn, openVatReturnPosting},
        {"leave-parts", carryOutLeave, addLeaveList},
        {"advance-months", {}, {}, openAdvanceMonths},
        {"advance-rows", {}, {}, openAdvanceRows},
        {"advance-recalc", {}, addAdvanceYear, openAdvanceRecalculation},
        {"annual-return", {}, {}, openAnnualReturn},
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
