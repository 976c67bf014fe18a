// The payment lists' write entry points in the write guard's table: DM2's
// money part as the treasury window (the treasury right) and the payment
// plan (the ledger right) write through it.

#include "write_entries.h"

#include "ledger/dm1_ledger.h"
#include "money/dm2_money.h"
#include "money/rights.h"
#include "money/treasury_tools.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kovra;
using Write = std::function<void()>;

namespace {

// The members are built in the order they stand and destroyed in reverse. Each later part takes
// references to earlier ones: clients and ledger need shell, payroll needs clients, and money
// needs all four. Moving a member up would hand its constructor an object that does not exist yet.
struct PaymentDesk {
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    payroll::Dm2Payroll payroll{test::db(), shell, clients};
    money::Dm2Money money{test::db(), shell, clients, ledger, payroll};
    QTemporaryDir dir;

    PaymentDesk()
    {
        // A desk is built for each arranged case on the shared test database, so the base rows go
        // in only while tenant 7 is missing; a second pass would insert them twice.
        if (test::db().scalar("select count(*) from knig where knig=7", {}).toInt() == 0)
            test::Scenario(test::db())
                .tenant(7)
                .client(1, QStringLiteral("Клиент"), {{"cl_smetka1", "300000000011111"}})
                .year(2024)
                .user(QStringLiteral("ana"), QStringLiteral("Ана"))
                .workstation(QStringLiteral("ws1"), {{"user_id", "ana"}, {"kcg", "7#1#2024"}});
        // This stays outside the check above: the rows may be there already, but the shell is new
        // with each desk and has no workstation open.
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("7"));
    }

    // The operator's session activated as the write runs, the lists open.
    void activate(const data::Session& s)
    {
        (void)shell.activation.reopenDatasets(s);
        // Client 1 is made the current row before the lists open, since the rows arranged below
        // all belong to it.
        clients.Qclients.open();
        clients.Qclients.locate(QStringLiteral("client"), 1);
        money.openLists();
    }
};

// Gives the desk for one entry. With plan set, the money part works under the payment plan's right
// before anything is opened; otherwise it keeps the right it was constructed with, which the f09
// entries use.
std::shared_ptr<PaymentDesk> desk(test::WriteCase& c, bool plan = false)
{
    auto d = std::make_shared<PaymentDesk>();
    if (plan)
        d->money.useRight(money::paymentPlanRight());
    // The case shares ownership, so the desk and its temporary directory outlast the arranging
    // function.
    c.kept.push_back(d);
    return d;
}

// A saved list of cycle 1 with orders of the given amounts.
void listWithOrders(std::initializer_list<int> amounts)
{
    // The rows go in by plain SQL, past the datasets whose writes are being checked. The key vrska
    // is kcg with the list number broj added: 7#1#2024 and 1 give 7#1#2024#1, and the orders carry
    // the same key to belong to this list.
    test::db().exec(QStringLiteral("insert into tris_trans1 (knig, client, godina, kcg, broj, vrska, data, valuta, cikl)"
                                   " values (7, 1, 2024, '7#1#2024', 1, '7#1#2024#1', '2024-03-15', '2024-03-18', 1)"));
    // An empty list of amounts leaves the loop unrun, so the list is saved without orders; {10,
    // 20} gives two orders under the one list.
    for (int iznos : amounts)
        test::db().exec("insert into tris_trans2 (knig, client, godina, vrska, broj, obrazec, iznos) values"
                        " (7, 1, 2024, '7#1#2024#1', 1, '60', ?)",
                        {iznos});
}

const QStringList Lists{QStringLiteral("tris_trans1"), QStringLiteral("tris_trans2")};

} // namespace

TEST(WriteGuardTable, PaymentLists)
{
    // Each entry has two stages. The outer function arranges rows and the desk, and the function
    // it returns is the write itself. That one holds the case by reference and reads c.session
    // only when it runs, so the case must outlive it and activate has to stay inside it.
    test::checkWriteEntries({
        {"Dm2Money::Qtris_trans2 post, Tris_snimi", "f09", true, false, Lists,
         [](test::WriteCase& c) -> Write {
             listWithOrders({});
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 data::Query& o = d->money.Qtris_trans2;
                 o.append();
                 // When the append is turned away there is no new row to fill, so the write ends
                 // before it touches a field or calls Tris_snimi.
                 if (o.lastOperationAborted())
                     return;
                 o.fieldByName(QStringLiteral("iznos"))->setAsCurrency(core::Currency::fromUnits(10));
                 o.post();
                 d->money.Tris_snimi();
             };
         }},
        {"Dm2Money::newList, the payment plan", "f01", true, false, Lists,
         [](test::WriteCase& c) -> Write {
             // No list is arranged here, because making one is the write itself.
             auto d = desk(c, true);
             return [d, &c] {
                 d->activate(c.session);
                 d->money.newList(QDate(2024, 3, 15), {1, {}, false});
             };
         }},
        {"Dm2Money::deleteListOrders", "f09", true, false, Lists,
         [](test::WriteCase& c) -> Write {
             listWithOrders({10, 20});
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 d->money.deleteListOrders();
             };
         }},
        {"Dm2Money::Qtris_trans1 delete", "f09", true, false, Lists,
         [](test::WriteCase& c) -> Write {
             listWithOrders({10});
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // The list to delete is the current row, so the dataset is put on its first row
                 // before remove.
                 d->money.Qtris_trans1.first();
                 d->money.Qtris_trans1.remove();
             };
         }},
        {"Dm2Money::writeTreasuryFile, orders under 1 removed", "f09", true, false, Lists,
         [](test::WriteCase& c) -> Write {
             // The amounts fall on both sides of the limit of 1: the order of 10 stays for the
             // file, and the order of 0 is the one to be removed, which makes writing the file a
             // write to the database too.
             listWithOrders({10, 0});
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 d->money.writeTreasuryFile(d->dir.filePath(QStringLiteral("N150324.1")), QStringLiteral("1"),
                                            QStringLiteral("TRZ"));
             };
         }},
        {"Dm2Money::writeBankFiles, the bank's way of payment stored", "f01", true, false, Lists,
         [](test::WriteCase& c) -> Write {
             listWithOrders({});
             // This order is put in by hand because listWithOrders sets neither pr_smet nor nacin
             // and uses form 60. Its pr_smet and the payer account below both begin with 200,
             // while the client's own cl_smetka1 begins with 300.
             test::db().exec(QStringLiteral("insert into tris_trans2 (knig, client, godina, vrska, broj, obrazec, iznos,"
                                            " pr_smet, nacin) values (7, 1, 2024, '7#1#2024#1', 1, '01', 10,"
                                            " '200000000000777', '2')"));
             test::db().exec(QStringLiteral("insert into tris_podsm (knig, client, kn_cli, podsmetka) values"
                                            " (7, 1, '7#1', '200000000011111')"));
             auto d = desk(c, true);
             return [d, &c] {
                 // The bank files go to the desk's own directory. The variable belongs to the
                 // whole process, so the guard clears it however the write ends, by return or by
                 // exception; later entries would otherwise inherit a path that is gone with its
                 // desk.
                 qputenv("KOVRA_TEMPDIR", d->dir.path().toUtf8());
                 const auto restore = qScopeGuard([] { qunsetenv("KOVRA_TEMPDIR"); });
                 d->activate(c.session);
                 d->money.writeBankFiles(QString(), QString());
             };
         }},
        {"ListTools::split, one batch of orders", "f09", true, false, Lists,
         [](test::WriteCase& c) -> Write {
             listWithOrders({10, 20});
             // Two payer accounts are arranged, 1 and 2, and the second argument of split below
             // matches the second of them. The two orders add up to 30, so neither their number
             // nor their sum reaches the 50 passed to split.
             test::db().exec(QStringLiteral("insert into tris_podsm (knig, client, kn_cli, podsmetka) values"
                                            " (7, 1, '7#1', '1'), (7, 1, '7#1', '2')"));
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // The tools object is made within the write, so it gets the session the table has
                 // set for this run and not the one from arranging.
                 money::ListTools(d->money, c.session).split(QStringLiteral("50"), QStringLiteral("2"), false, {});
             };
         }},
        {"Dm2Money::ensurePayerAccounts", "f09", false, false, {QStringLiteral("tris_podsm")},
         [](test::WriteCase& c) -> Write {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 d->money.ensurePayerAccounts();
             };
         }},
        {"Tf_kupdob::Button16Click, the tax-office forms' payer accounts", "f01", false, false,
         {QStringLiteral("tris_podsm")},
         [](test::WriteCase& c) -> Write {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // The same call as in the entry before, but the right is switched first, so f01
                 // is what counts here in place of f09. It is switched after activate, unlike the
                 // plan's right in desk.
                 d->money.useRight(money::taxFormsRight());
                 d->money.ensurePayerAccounts();
             };
         }},
    });
}
