#include "workstation.h"

#include "core/text.h"
#include "data/editcontext.h"
#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "ledger/firmi.h"
#include "ledger/journallines.h"
#include "ledger/posting.h"
#include "money/cashbook.h"
#include "sales/dm1_sales.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/operators.h"
#include "ui/dialogs.h"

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

// A dialog in the middle of a save is a save that did not go as the
// operator meant: the operation fails with its text.
class FailingDialogs : public ui::Dialogs {
protected:
    void showMessage(ui::DialogKind, const QString& text) override { fail(text); }
    ui::Answer ask(ui::DialogKind, const QString& text, ui::Answers, ui::Answer) override { fail(text); }
    std::optional<QString> askText(const QString& caption, const QString&, const QString&) override { fail(caption); }
    QString chooseFile(bool, const QString& caption, const QString&, const QString&) override { fail(caption); }
    QString chooseFolder(const QString& caption, const QString&) override { fail(caption); }
    std::optional<QColor> chooseColor(const QColor&, const QString& caption) override { fail(caption); }

private:
    [[noreturn]] static void fail(const QString& text)
    {
        throw std::runtime_error("the workstation asked: " + text.toStdString());
    }
};

// The material-records window's data as one workstation has it: its own
// operator and session record (made on its first save, as the administrator
// and the login make them) on the worker's connection, the incoming and
// outgoing tabs on the warehouse and kinds of kGoodsWarehouse.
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
    data::Connection::setMain(&conn);
    ui::Dialogs::install(std::make_unique<FailingDialogs>());
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString user = QString::number(QCoreApplication::applicationPid(), 36);   // an operator code has 1 to 5 characters
    const QString comp = QStringLiteral("ws") + pid;
    const shell::OperatorRights administrator({{QStringLiteral("f00"), 1}});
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
    d->shell.activation.reopenDatasets(d->shell.scope());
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
        {"receipts", receipt},
        {"issues", issue},
    };
    return all;
}

} // namespace kovra::test::reliability
