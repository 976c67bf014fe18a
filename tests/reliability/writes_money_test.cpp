// The money module's write entry points in the write guard's table: the cash
// book's and the registers' services, the statements' review, and the
// datasets of the money data module and of the statement scheme that the
// operator writes through (posts, deletes, and a close that saves the entry
// still being typed).

#include "write_entries.h"

#include "money/cashbook.h"
#include "money/cashposting.h"
#include "money/dm3_money.h"
#include "money/dm6_money.h"
#include "money/feecalc.h"
#include "money/obligationruns.h"
#include "money/statement_review.h"
#include "money/statements.h"
#include "money/takeover.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace kovra;
using test::WriteCase;
using Write = std::function<void()>;

namespace {

// The one register every book here is opened on; desk() also writes it as the workstation's dev,
// so the services and the data module work on the same cash book.
const QString Den = QStringLiteral("DEN");

// Builds an unsaved entry in memory. The year is fixed at 2024, the same year as in the voucher
// key of sheetInVoucher.
money::Entry receipt(int mes, int den, int vlez)
{
    money::Entry e;
    e.mes = mes;
    e.den = den;
    // Day 0 stands for the month's own sheet and is no calendar day, so the date falls back to the
    // first: receipt(3, 0, 100) is dated 2024-03-01, while its den stays 0.
    e.data = QDate(2024, mes, den > 0 ? den : 1);
    e.vlez = core::Currency::fromUnits(vlez);
    e.opis = QStringLiteral("уплата");
    return e;
}

// The arranging book: the case's session with the cash-book right, whatever
// right the entry itself names.
money::CashBook arrangingBook(const WriteCase& c)
{
    // A copy, so the added right stays with the setup. Set on c.session it would still be there
    // when the write runs, and the case would no longer test the rights its row names.
    data::Session s = c.session;
    s.rights.set(QStringLiteral("f05"), true);
    money::CashBook b(test::db(), s, Den);
    b.ensureMonthSheets();
    return b;
}

// Day 0 gives the month's sheet, a higher number that day's sheet. Asking for a day that has none
// yet creates it, so setups also call this just to have the sheet there.
int sheetOf(const WriteCase& c, int mes, int den = 0)
{
    money::CashBook b = arrangingBook(c);
    return b.daySheet(mes, den).id;
}

// An entry of March saved by the arranging book; `numbered` false leaves its
// receipt number for a recalculation to give.
int savedEntry(const WriteCase& c, bool numbered = true)
{
    money::Entry e = receipt(3, 0, 100);
    // Saving fills in the id of the entry passed to it, which is why e is a named variable and its
    // id is read only afterwards.
    arrangingBook(c).saveEntry(e, numbered);
    return e.id;
}

// The book the write makes, on the case's session as the write runs.
money::CashBook bookOf(const WriteCase& c)
{
    // No right is added here, unlike in arrangingBook. It has to be called inside the returned
    // write, not in the setup, so that it takes the session as it stands at that moment.
    return money::CashBook(test::db(), c.session, Den);
}

// The money data module on a workstation of the case's tenant, client and
// year. Its rows are written with the session hub's session: the write
// activates the case's session as it runs.
struct Desk {
    // Must stay declared before dm, which is constructed with it: members are built in this order
    // and destroyed in reverse, so the shell outlives the data module.
    shell::Dm1Shell shell;
    money::Dm3Money dm{test::db(), shell};

    void activate(const data::Session& s) { (void)shell.activation.reopenDatasets(s); }
};

// Gives a case its own shell and money data module. Call it in the setup, since it may insert the
// workstation row, and do the activation in the write.
std::shared_ptr<Desk> desk(WriteCase& c)
{
    // The workstation row may already be there, as desk() runs for many entries and feeDesk()
    // calls it too; the count keeps it from being inserted twice.
    if (test::db().scalar(QStringLiteral("select count(*) from comp where comp_id='WGUARD'")).toInt() == 0)
        test::Scenario(test::db(), c.session)
            .workstation(QStringLiteral("WGUARD"), {{"user_id", c.session.userId}, {"dev", Den}});
    auto d = std::make_shared<Desk>();
    d->shell.openQcomp(QStringLiteral("WGUARD"), QString::number(c.session.knig));
    // The case holds a share as well as the write's lambda, so the datasets are not destroyed as
    // soon as the lambda is.
    c.kept.push_back(d);
    return d;
}

// Wraps the number as Currency, so that a money field is handed a currency value and not a bare
// double.
QVariant amount(double value)
{
    return QVariant::fromValue(core::Currency::fromDouble(value));
}

// The fee calculator's data module on the workstation of `desk`, its lists
// open on the case's session as the write runs.
struct FeeDesk {
    // Same order rule as in Desk: the data module is constructed with the shell and must be
    // destroyed before it.
    shell::Dm1Shell shell;
    money::Dm6Money dm{test::db(), shell};
};

// desk() is called only for the workstation row it makes sure of; the Desk it returns is not used
// further, though c.kept still holds it. The fee module then gets a shell of its own on the same
// workstation.
std::shared_ptr<FeeDesk> feeDesk(WriteCase& c)
{
    (void)desk(c);
    auto d = std::make_shared<FeeDesk>();
    d->shell.openQcomp(QStringLiteral("WGUARD"), QString::number(c.session.knig));
    c.kept.push_back(d);
    return d;
}

// A fee kind "mes" charged 12 times a year, on the case's tenant and client.
void feeRow(const WriteCase& c, const char* kol, const char* koef)
{
    // The three inserts hang together on the kind 'mes': its description, its price of 100 for the
    // tenant, and the client's quantity and coefficient. Only the last two vary, so each caller
    // picks values that its write will really change.
    test::db().exec(QStringLiteral("insert into knig_calc0 (vid, opis, red) values ('mes', 'Месечно', 1)"));
    test::db().exec("insert into knig_calc1 (knig, vid, cena, vogodina) values (?, 'mes', 100, 12)", {c.session.knig});
    test::db().exec("insert into knig_calc2 (knig, client, vid, kol, dali, koef) values (?, ?, 'mes', ?, 1, ?)",
                    {c.session.knig, c.session.client, QString::fromLatin1(kol), QString::fromLatin1(koef)});
}

// Typed into `q` as the grids type it: a change the dataset's guard refuses
// before it starts leaves the write there.
void typeRow(data::Dataset& q, bool append, const std::vector<std::pair<const char*, QVariant>>& values)
{
    // An edit works on the row the dataset stands on, so the caller has to position it first; an
    // append needs no position.
    if (append)
        q.append();
    else
        q.edit();
    // Without this return the loop would set fields on a dataset that never entered insert or
    // edit, and the case would fail on that instead of showing the refusal.
    if (q.lastOperationAborted())
        return;
    for (const auto& [field, value] : values)
        q.fieldByName(QLatin1String(field))->setValue(value);
    // Nothing typed reaches the table before this call, so a write that got past the check above
    // is decided here.
    q.post();
}

// Moves to the first row before removing, so it suits datasets where that row is the one meant.
// Where the current row matters, call remove() directly, as the Qbl_mesec case does.
void deleteRow(data::Dataset& q)
{
    q.first();
    q.remove();
}

// The statement scheme on the case's session, read as each write runs.
std::shared_ptr<money::StatementScheme> scheme(WriteCase& c)
{
    // The callback holds a reference to the case, not a copy of its session. A session changed
    // after the setup is therefore the one the scheme sees, but the case must stay in place as
    // long as the scheme is used.
    auto s = std::make_shared<money::StatementScheme>(test::db(), [&c] { return c.session; });
    c.kept.push_back(s);
    return s;
}

// The client's chart and voucher subgroup for the cash book's postings,
// made once per entry.
void postingMasters(const WriteCase& c)
{
    // Client rows of tenant 7 serve as the mark that the masters exist, so a repeated call inserts
    // nothing. The 7 is the same tenant as in the scenario below and in the voucher key of
    // sheetInVoucher.
    if (test::db().scalar(QStringLiteral("select count(*) from clients where knig=7")).toInt() > 0)
        return;
    data::Session s = c.session;
    // Set on the copy, to agree with the scenario: client 1 and the chart "1", which holds the two
    // accounts the posting uses.
    s.grupaf = 1;
    s.grupak = QStringLiteral("1");
    test::Scenario(test::db(), s)
        .tenant(7)
        .client(1, QStringLiteral("Клиент"), {{"grupaf", 1}})
        .voucherSubgroup(1, "10", "Благајна")
        .chart(QStringLiteral("1"), {{QStringLiteral("1020"), QStringLiteral("Благајна")},
                                     {QStringLiteral("2200"), QStringLiteral("Добавувачи")}});
}

// March's sheet in voucher 10-0001, its entry transferred there: the write
// transfers the sheet again, replacing its lines.
int sheetInVoucher(WriteCase& c)
{
    // Here the case's own session is changed, not a copy, because the write itself must later run
    // for client 1 and chart "1" as well.
    c.session.grupaf = 1;
    c.session.grupak = QStringLiteral("1");
    postingMasters(c);
    data::Session poster = c.session;
    // The setup both keeps the cash book and posts to a voucher, so it needs f05 and f01 together;
    // the case's row names only f01, hence the separate session.
    poster.rights.set(QStringLiteral("f05"), true);
    poster.rights.set(QStringLiteral("f01"), true);
    money::CashBook book(test::db(), poster, Den);
    book.ensureMonthSheets();
    const int sheet = book.daySheet(3, 0).id;
    // An empty nalog means the sheet has not been put in a voucher yet. On a later call the entry,
    // the voucher number and the first transfer are already there and are not made again.
    if (book.sheet(3, 0)->nalog.isEmpty()) {
        money::Entry first = receipt(3, 0, 100);
        // The entry needs an account for the transfer by account; 2200 is one of the two that
        // postingMasters puts in the chart.
        first.konto = QStringLiteral("2200");
        book.saveEntry(first, true);
        // The sheet gets its voucher number before the transfer, and the transfer is given that
        // same number.
        book.setVoucher(sheet, QStringLiteral("10-0001"));
        // The posting takes a list of twelve texts, one for each month; here they are all the same
        // word, since the case does not depend on them.
        money::CashPosting p(book, {}, QStringList(12, QStringLiteral("месец")));
        p.transfer(QStringLiteral("10-0001"), p.byAccount(sheet));
    }
    // Set outside the block above, so it is filled whether or not the transfer was just made. Its
    // parts follow the fixtures: tenant 7, client 1, year 2024, subgroup 10, voucher 10-0001.
    c.voucher = QStringLiteral("7#1#2024#10#10-0001");
    return sheet;
}

const char* const CashRights = "f05";
// Has no f05, so the setups of the voucher cases cannot use the case's own session for the cash
// book and go through arrangingBook.
const char* const VoucherRights = "f01 f00";
const char* const RegisterRights = "f05 f01";
const char* const StatementRights = "f10 f00 f01";

} // namespace

TEST(WriteGuardTable, Money)
{
    // Both the sheets and their entries are listed for every cash-book case, also where the write
    // is aimed at one of them.
    const QStringList book{QStringLiteral("bl_mesec"), QStringLiteral("bl_dnevnik")};
    // In each row the outer lambda does the setup and returns the write. Whatever must exist
    // beforehand belongs in the outer one, and only the operation under test in the inner one. Ids
    // are captured by value, since the setup's locals are gone by then.
    test::checkWriteEntries({
        // ---- the cash book
        {"CashBook::ensureMonthSheets", CashRights, true, false, book,
         [](WriteCase& c) -> Write { return [&c] { bookOf(c).ensureMonthSheets(); }; }},
        {"CashBook::daySheet", CashRights, true, false, book,
         [](WriteCase& c) -> Write {
             arrangingBook(c);
             // The setup makes only the month sheets, so day 5 is still missing and asking for it
             // has to write.
             return [&c] { bookOf(c).daySheet(3, 5); };
         }},
        {"CashBook::saveEntry, a new entry", CashRights, true, false, book,
         [](WriteCase& c) -> Write {
             arrangingBook(c);
             return [&c] {
                 // Built inside the write, so it has no id from an earlier save and is taken as a
                 // new entry.
                 money::Entry e = receipt(3, 0, 40);
                 bookOf(c).saveEntry(e, true);
             };
         }},
        {"CashBook::saveEntry, a changed entry", CashRights, true, false, book,
         [](WriteCase& c) -> Write {
             const int id = savedEntry(c);
             return [&c, id] {
                 money::CashBook b = bookOf(c);
                 // Read back by id and changed from 100 to 7, so the save updates the stored entry
                 // and does not add one.
                 money::Entry e = b.entry(id);
                 e.vlez = core::Currency::fromUnits(7);
                 b.saveEntry(e, true);
             };
         }},
        {"CashBook::removeEntry", CashRights, true, false, book,
         [](WriteCase& c) -> Write {
             const int id = savedEntry(c);
             return [&c, id] { bookOf(c).removeEntry(id); };
         }},
        {"CashBook::recalculate", CashRights, true, false, book,
         [](WriteCase& c) -> Write {
             savedEntry(c, false);
             const int sheet = sheetOf(c, 3);
             return [&c, sheet] { bookOf(c).recalculate(sheet); };
         }},
        {"CashBook::renumberYear", CashRights, true, false, book,
         [](WriteCase& c) -> Write {
             savedEntry(c, false);
             return [&c] { bookOf(c).renumberYear(); };
         }},
        {"CashBook::setVoucher", VoucherRights, true, false, book,
         [](WriteCase& c) -> Write {
             const int sheet = sheetOf(c, 3);
             return [&c, sheet] { bookOf(c).setVoucher(sheet, QStringLiteral("10-0001")); };
         }},
        {"CashBook::removeVoucher", VoucherRights, true, false, book,
         [](WriteCase& c) -> Write {
             const int sheet = sheetOf(c, 3);
             // The number is put in with plain SQL, so the setup does not depend on setVoucher,
             // which is a guarded entry itself.
             test::db().exec("update bl_mesec set nalog='10-0001' where idbl_mesec=?", {sheet});
             return [&c, sheet] { bookOf(c).removeVoucher(sheet); };
         }},
        {"CashBook::monthUnderVoucher", CashRights, true, false, book,
         [](WriteCase& c) -> Write {
             // The id is not needed; the call makes a day sheet, so that March has one beside the
             // month's sheet when the write runs.
             sheetOf(c, 3, 5);
             const int sheet = sheetOf(c, 3);
             test::db().exec("update bl_mesec set nalog='10-0001' where idbl_mesec=?", {sheet});
             return [&c, sheet] { bookOf(c).monthUnderVoucher(sheet); };
         }},
        {"CashBook::deleteSheet", CashRights, true, false, book,
         [](WriteCase& c) -> Write {
             const int sheet = sheetOf(c, 3, 5);
             return [&c, sheet] { bookOf(c).deleteSheet(sheet, true); };
         }},

        // ---- the tenant's registers
        {"CashPosting::transfer", "f01", true, true, {QStringLiteral("gkniga"), QStringLiteral("gkniga2")},
         [](WriteCase& c) -> Write {
             // The first transfer is done in the setup, so the write runs against a voucher that
             // already has lines.
             const int sheet = sheetInVoucher(c);
             return [&c, sheet] {
                 money::CashBook b = bookOf(c);
                 money::CashPosting p(b, {}, QStringList(12, QStringLiteral("месец")));
                 p.transfer(QStringLiteral("10-0001"), p.byAccount(sheet));
             };
         }},
        {"MoneyRegisters::ensureDenar", RegisterRights, false, false, {QStringLiteral("devizi")},
         [](WriteCase& c) -> Write { return [&c] { money::MoneyRegisters(test::db(), c.session).ensureDenar(); }; }},
        {"MoneyRegisters::addCurrency", RegisterRights, false, false, {QStringLiteral("devizi")},
         [](WriteCase& c) -> Write {
             return [&c] { money::MoneyRegisters(test::db(), c.session).addCurrency(QStringLiteral("EUR")); };
         }},
        {"MoneyRegisters::addKind", RegisterRights, false, false, {QStringLiteral("bl_vidtros")},
         [](WriteCase& c) -> Write {
             return [&c] {
                 money::MoneyRegisters(test::db(), c.session)
                     .addKind(QStringLiteral("P"), QStringLiteral("Прием"), QStringLiteral("1020"), QStringLiteral("7400"), 1);
             };
         }},
        {"MoneyRegisters::addRate", RegisterRights, false, false, {QStringLiteral("kursnalista")},
         [](WriteCase& c) -> Write {
             return [&c] {
                 money::MoneyRegisters(test::db(), c.session)
                     .addRate(QStringLiteral("EUR"), QDate(2024, 3, 1), core::Currency::fromDouble(61.5));
             };
         }},

        // ---- the money data module
        {"Dm3Money::Qdevizi post", RegisterRights, false, false, {QStringLiteral("devizi")},
         [](WriteCase& c) -> Write {
             auto d = desk(c);
             return [&c, d] {
                 // Activation belongs in the write: the desk was opened in the setup, and its
                 // datasets must be reopened on the session the case has now.
                 d->activate(c.session);
                 d->dm.Qdevizi.open();
                 typeRow(d->dm.Qdevizi, true, {{"dev", QStringLiteral("еур")}});
             };
         }},
        {"Dm3Money::Qbl_vidtros post", RegisterRights, false, false, {QStringLiteral("bl_vidtros")},
         [](WriteCase& c) -> Write {
             auto d = desk(c);
             return [&c, d] {
                 d->activate(c.session);
                 d->dm.Qbl_vidtros.open();
                 typeRow(d->dm.Qbl_vidtros, true, {{"vid_tros", QStringLiteral("P")}, {"opis_tros", QStringLiteral("Прием")}});
             };
         }},
        {"Dm3Money::Qbl_vidtros delete", RegisterRights, false, false, {QStringLiteral("bl_vidtros")},
         [](WriteCase& c) -> Write {
             // Adds a kind through the service, so that deleteRow finds a row to remove.
             money::MoneyRegisters(test::db(), c.session)
                 .addKind(QStringLiteral("I"), QStringLiteral("Исплата"), QStringLiteral("4100"), QStringLiteral("1020"), 2);
             auto d = desk(c);
             return [&c, d] {
                 d->activate(c.session);
                 d->dm.Qbl_vidtros.open();
                 deleteRow(d->dm.Qbl_vidtros);
             };
         }},
        {"Dm3Money::Qkursnalista post", RegisterRights, false, false, {QStringLiteral("kursnalista")},
         [](WriteCase& c) -> Write {
             money::MoneyRegisters(test::db(), c.session).ensureDenar();
             auto d = desk(c);
             return [&c, d] {
                 d->activate(c.session);
                 // The typed rate gives a date and a value but no currency, so the currencies are
                 // opened first, with the denar from the setup among them.
                 d->dm.Qdevizi.open();
                 d->dm.Qkursnalista.open();
                 typeRow(d->dm.Qkursnalista, true, {{"data", QDate(2024, 3, 1)}, {"kurs", amount(61.5)}});
             };
         }},
        {"Dm3Money::Qbl_mesec post, the voucher box", VoucherRights, true, false, book,
         [](WriteCase& c) -> Write {
             sheetOf(c, 3);
             auto d = desk(c);
             return [&c, d] {
                 d->activate(c.session);
                 d->dm.reopenBook(3, 0);
                 typeRow(d->dm.Qbl_mesec, false, {{"nalog", QStringLiteral("10-0001")}});
             };
         }},
        {"Dm3Money::Qbl_mesec delete", CashRights, true, false, book,
         [](WriteCase& c) -> Write {
             sheetOf(c, 3, 5);
             auto d = desk(c);
             // The shell's counterpart of the true passed to deleteSheet above; it is set in the
             // setup, before the delete is tried.
             d->shell.setWholeDocument(true);
             return [&c, d] {
                 d->activate(c.session);
                 d->dm.reopenBook(3, 5);
                 // Not deleteRow, which would first move to the first row and could leave the day
                 // 5 sheet that reopenBook was asked for.
                 d->dm.Qbl_mesec.remove();
             };
         }},
        {"Dm3Money::Qbl_dnevnik post, a new entry", CashRights, true, false, book,
         [](WriteCase& c) -> Write {
             sheetOf(c, 3);
             auto d = desk(c);
             return [&c, d] {
                 d->activate(c.session);
                 d->dm.reopenBook(3, 0);
                 typeRow(d->dm.Qbl_dnevnik, true, {{"vlez", amount(25)}});
             };
         }},
        {"Dm3Money::Qbl_dnevnik post, a changed entry", CashRights, true, false, book,
         [](WriteCase& c) -> Write {
             savedEntry(c);
             auto d = desk(c);
             return [&c, d] {
                 d->activate(c.session);
                 d->dm.reopenBook(3, 0);
                 // typeRow edits the current row, so the cursor is put on the saved entry first;
                 // its 100 then becomes 77.
                 d->dm.Qbl_dnevnik.first();
                 typeRow(d->dm.Qbl_dnevnik, false, {{"vlez", amount(77)}});
             };
         }},
        {"Dm3Money::Qbl_dnevnik delete", CashRights, true, false, book,
         [](WriteCase& c) -> Write {
             savedEntry(c);
             auto d = desk(c);
             return [&c, d] {
                 d->activate(c.session);
                 d->dm.reopenBook(3, 0);
                 deleteRow(d->dm.Qbl_dnevnik);
             };
         }},
        {"Dm3Money: the sheets closed with an entry being typed", CashRights, true, false, book,
         [](WriteCase& c) -> Write {
             sheetOf(c, 3);
             auto d = desk(c);
             return [&c, d] {
                 d->activate(c.session);
                 d->dm.reopenBook(3, 0);
                 data::Dataset& e = d->dm.Qbl_dnevnik;
                 // typeRow is not used because it ends with a post; here the row must stay
                 // unposted until the book is reopened.
                 e.append();
                 if (e.lastOperationAborted())
                     return;
                 e.fieldByName(QStringLiteral("vlez"))->setAsCurrency(core::Currency::fromUnits(25));
                 // Reopening the same sheet closes the entries while the new row is still in
                 // insert, and that close is the write being tested.
                 d->dm.reopenBook(3, 0);
             };
         }},

        // ---- the bank statements
        {"StatementReview::registerBankAccounts", StatementRights, false, false, {QStringLiteral("ak2")},
         [](WriteCase& c) -> Write {
             return [&c] { money::StatementReview(test::db(), c.session).registerBankAccounts({QStringLiteral("300000000012345")}); };
         }},
        {"StatementReview::addCodeRules", StatementRights, false, false, {QStringLiteral("ak2")},
         [](WriteCase& c) -> Write {
             return [&c] { money::StatementReview(test::db(), c.session).addCodeRules({{QStringLiteral("930"), QString()}}); };
         }},
        {"StatementReview::addTreasuryRows", StatementRights, false, false, {QStringLiteral("ak2")},
         [](WriteCase& c) -> Write {
             return [&c] { money::StatementReview(test::db(), c.session).addTreasuryRows({QStringLiteral("425790")}); };
         }},
        {"StatementReview::fillTreasury", StatementRights, false, false, {QStringLiteral("ak2")},
         [](WriteCase& c) -> Write { return [&c] { money::StatementReview(test::db(), c.session).fillTreasury(); }; }},
        {"StatementReview::addOfficialAccount", StatementRights, false, false, {QStringLiteral("crnismetki")},
         [](WriteCase& c) -> Write {
             return [&c] { money::StatementReview(test::db(), c.session).addOfficialAccount(QStringLiteral("100000000063095")); };
         }},
        {"StatementScheme::Qak2 post", StatementRights, false, false, {QStringLiteral("ak2")},
         [](WriteCase& c) -> Write {
             auto s = scheme(c);
             // No activation is needed as with the desk: the scheme asks its callback for the
             // session. c is reached through that callback, so only s is captured.
             return [s] {
                 s->reopen();
                 typeRow(s->Qak2, true, {{"mag2", QStringLiteral("930")}, {"dolguva", QStringLiteral("1200")}});
             };
         }},
        {"StatementScheme::Qak2 delete", StatementRights, false, false, {QStringLiteral("ak2")},
         [](WriteCase& c) -> Write {
             // A ready row for the delete, put in with plain SQL under the case's tenant, so the
             // setup does not go through the guarded dataset.
             test::db().exec("insert into ak2 (knig, vidkn, id, mag2) values (?, 'IZV', '*', '930')", {c.session.knig});
             auto s = scheme(c);
             return [s] {
                 s->reopen();
                 deleteRow(s->Qak2);
             };
         }},
        {"StatementScheme::Qakban post", StatementRights, false, false, {QStringLiteral("ak2")},
         [](WriteCase& c) -> Write {
             auto s = scheme(c);
             return [s] {
                 s->reopen();
                 // Qak2, Qakban and Qakt are separate datasets over one table, which is why all
                 // three cases expect ak2.
                 typeRow(s->Qakban, true, {{"zadolz", QStringLiteral("300000000012345")}, {"konto", QStringLiteral("1000")}});
             };
         }},
        {"StatementScheme::Qakt post", StatementRights, false, false, {QStringLiteral("ak2")},
         [](WriteCase& c) -> Write {
             auto s = scheme(c);
             return [s] {
                 s->reopen();
                 typeRow(s->Qakt, true, {{"konto", QStringLiteral("425790")}});
             };
         }},
        {"StatementScheme::Qcrnismetki post", StatementRights, false, false, {QStringLiteral("crnismetki")},
         [](WriteCase& c) -> Write {
             auto s = scheme(c);
             return [s] {
                 s->reopen();
                 typeRow(s->Qcrnismetki, true, {{"smetka", QStringLiteral("100000000063095")}});
             };
         }},
        // ---- a client of another tenant taken over as a partner
        {"ClientTakeover::addPartner", "f00 f01 f02 f03 f07", false, false, {QStringLiteral("firmi")},
         [](WriteCase& c) -> Write {
             // Set on the case's session during the setup, so the takeover runs with a client and
             // a chart chosen.
             c.session.grupaf = 1;
             c.session.grupak = QStringLiteral("1");
             return [&c] {
                 money::ClientTakeover(test::db(), c.session)
                     .addPartner(money::ClientRow{{QStringLiteral("cl_ime"), QStringLiteral("Delta")},
                                                 {QStringLiteral("cl_edb"), QStringLiteral("4030001234567")}});
             };
         }},
        {"ClientTakeover::addObligation", "f02", false, false, {QStringLiteral("obvrski")},
         [](WriteCase& c) -> Write {
             return [&c] {
                 money::ClientTakeover(test::db(), c.session)
                     .addObligation(5, 3001, core::Currency::fromUnits(850), 1);
             };
         }},
        // ---- the accounting-fee calculator
        {"FeeCalculator::ensureRows", "f00", false, false, {QStringLiteral("knig_calc1"), QStringLiteral("knig_calc2")},
         [](WriteCase& c) -> Write {
             // Only the kind is inserted, without feeRow, because the rows of knig_calc1 and
             // knig_calc2 are what ensureRows has to add.
             test::db().exec(QStringLiteral("insert into knig_calc0 (vid, opis, red) values ('mat', 'Материјално', 1)"));
             auto d = feeDesk(c);
             return [&c, d] { money::FeeCalculator(d->dm, c.session).ensureRows(); };
         }},
        {"FeeCalculator::recalculate", "f00", false, false, {QStringLiteral("knig_calc2")},
         [](WriteCase& c) -> Write {
             // The quantity starts at 0 and the period is the whole of 2024, so the recalculated
             // quantity can differ from the stored one.
             feeRow(c, "0", "1");
             auto d = feeDesk(c);
             return [&c, d] { money::FeeCalculator(d->dm, c.session).recalculate(QDate(2024, 1, 1), QDate(2024, 12, 31)); };
         }},
        {"FeeCalculator::zeroQuantities", "f00", false, false, {QStringLiteral("knig_calc2")},
         [](WriteCase& c) -> Write {
             // A quantity of 5 gives the zeroing something to change; with 0 the row would already
             // be as wanted.
             feeRow(c, "5", "1");
             auto d = feeDesk(c);
             return [&c, d] { money::FeeCalculator(d->dm, c.session).zeroQuantities(); };
         }},
        {"FeeCalculator::resetCoefficients", "f00", false, false, {QStringLiteral("knig_calc2")},
         [](WriteCase& c) -> Write {
             // The coefficient is 2, not the 1 of the other fee cases, so that the reset has a
             // value to change.
             feeRow(c, "5", "2");
             auto d = feeDesk(c);
             return [&c, d] { money::FeeCalculator(d->dm, c.session).resetCoefficients(); };
         }},
        {"Dm6Money::Qknig_calc2 post", "f00", false, false, {QStringLiteral("knig_calc2")},
         [](WriteCase& c) -> Write {
             feeRow(c, "5", "1");
             auto d = feeDesk(c);
             return [&c, d] {
                 (void)d->shell.activation.reopenDatasets(c.session);
                 d->dm.openCalculator();
                 // Edits the row made by feeRow, from 5 to 7. The calculator has to be opened
                 // first, on the session activated just above.
                 typeRow(d->dm.Qknig_calc2, false, {{"kol", amount(7)}});
             };
         }},
        {"Obligations::add", "f02", false, false, {QStringLiteral("obvrski")},
         [](WriteCase& c) -> Write {
             return [&c] {
                 money::Obligations(test::db(), c.session).add(5, {{QStringLiteral("iznos1"), 100}});
             };
         }},
        {"Obligations::save", "f02", false, false, {QStringLiteral("obvrski")},
         [](WriteCase& c) -> Write {
             // The client column is filled from grupaf here, whereas feeRow fills the one in
             // knig_calc2 from the session's client.
             test::db().exec("insert into obvrski (knig, client, firma, mesec) values (?,?,5,1)",
                             {c.session.knig, c.session.grupaf});
             // Read straight after the insert, before another insert on the connection can replace
             // it.
             const qint64 id = test::db().lastInsertId();
             // The month goes from 1 to 2, so the save has a real difference to write.
             return [&c, id] { money::Obligations(test::db(), c.session).save(id, {{QStringLiteral("mesec"), 2}}); };
         }},
    });
}
