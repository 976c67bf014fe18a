// The issue header: the number rule and invoice texts, the field rules and
// calculated fields of Qizlez1, its guards, and deleting a whole document.

#include "data/transaction.h"
#include "goods/receipt/incoming.h"
#include "sales/issueheader.h"
#include "sales_fixture.h"
#include "support/ui_harness.h"

namespace kovra::sales::testing {
namespace {

using core::Currency;

// Drives the outgoing header dataset goods.Qizlez1 as an operator would and checks what its field
// rules, post rules and guards leave in the record and in dok1. A test first sets the client,
// warehouse or lock switches, then calls openKind() so that the session reads them, and only then
// adds or edits a header. Posting keeps a header in the cache; applying the updates or moving to
// another row of goods.QList_iz writes it. The later tests delete whole documents through
// sales.deleteIssue() and count the rows left in six tables.
Currency money(const char* v)
{
    return Currency::fromString(QLatin1String(v));
}

// Logs in operator u1 on 10 June 2025 with two partners and scripted dialogs. Questions are
// answered through `ui`, and guard texts arrive in `status`, so tests can check both without a
// window.
class IssueHeaderTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        ui = std::make_unique<test::UiScope>();
        for (const char* user : {"u1", "u2"})
            scenario.user(QLatin1String(user), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        // adm differs from u1 and u2 only by the right f00, which is what lets him edit another
        // operator's document in the guard test.
        scenario.user(QStringLiteral("adm"), QStringLiteral("Администратор"), {QStringLiteral("f00"), QStringLiteral("f02")});
        // This changes only the stored row. The session takes u1 over when openKind() or logIn()
        // opens the comp record again.
        db().exec(QStringLiteral("update comp set user_id='u1' where comp_id='ws1'"));
        shell.clock = [] { return QDateTime(QDate(2025, 6, 10), QTime(10, 0)); };
        goods.izlezSwitches = {true, true};
        goods.guardStatus = [this](const QString& s) { status = s; };
        // The partners share plice 1 and price group 2 but differ in days to payment: 0 for 12 and
        // 30 for 15. A dval of 30 can therefore only have come from partner 15.
        for (int firma : {12, 15})
            partner(firma, 1, 2, firma == 15 ? 30 : 0);
    }
    void TearDown() override
    {
        // Ended by hand because, as a member, it would otherwise outlive the base TearDown and go
        // only with the fixture object.
        ui.reset();
        SalesTest::TearDown();
    }
    void partner(int firma, int plice, int cgrupa, int dval)
    {
        // cfirma is the key the header's partner rule must arrive at: partner 12 is stored as
        // 1#1#12.
        db().exec(data::Sql("insert into firmi (kn_fgr, firma, cfirma, fir_ime, plice, cgrupa, dval) values (?,?,?,?,?,?,?)",
                            {QStringLiteral("1#1"), firma, QStringLiteral("1#1#%1").arg(firma),
                             QStringLiteral("Фирма %1").arg(firma), plice, cgrupa, dval}));
    }
    // A saved header of the current kind, current in the list.
    void savedHeader(qint64 broj, const std::function<void()>& fill = {})
    {
        newHeader(broj);
        if (fill)
            fill();
        // post() only moves the row into the dataset's cache; applyUpdates() writes it to dok1,
        // where stored() and the reopened list can find it.
        goods.Qizlez1.post();
        goods.Qizlez1.applyUpdates();
        reopenOn(broj);
    }
    // The chain reopened on document `broj`.
    void reopenOn(qint64 broj)
    {
        goods.QList_iz.close();
        goods.QList_iz.open();
        // A failed ASSERT leaves only this helper and the calling test runs on, so the first
        // failure reported is the one to look at.
        ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), broj));
        goods.Qizlez1.open();
    }
    // The year's lock (aktivni.zk) as the session reads it.
    void lockYear(bool locked)
    {
        // Opening Qaktivni again is part of the change: the session reads the lock from that
        // dataset's current row and would otherwise go on with the old value.
        db().exec(data::Sql("update aktivni set zk=?", {locked ? 1 : 0}));
        clients.Qaktivni.close();
        clients.Qaktivni.open();
    }
    QString key(qint64 broj, const char* dok = "isk") { return goods::dokbroj1(kcg(), M1, QLatin1String(dok), broj); }
    // Reads the database and not the dataset, so it shows whether a change was really written.
    // key() is called with its default kind, which limits this helper to isk documents.
    QString stored(const char* column, qint64 broj)
    {
        return db().scalar(data::Sql(QStringLiteral("select %1 from dok1 where dokbroj1=?").arg(QLatin1String(column)),
                                     {key(broj)}))
            .toString();
    }
    // Repeats the start of a session for another operator: the comp row, the session record, the
    // activation with his rights, then the year's lock. The outgoing chain is not opened again
    // here, so the guard test calls openKind() afterwards.
    void logIn(const QString& userId)
    {
        db().exec(data::Sql("update comp set user_id=? where comp_id='ws1'", {userId}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        clients.Qaktivni.close();
        clients.Qaktivni.open();
    }

    std::unique_ptr<test::UiScope> ui;
    // Holds the last text the guards reported. It is not emptied by itself, so a test that expects
    // no text must clear it just before the operation.
    QString status;
};

// The number a new header takes decides its key, its printed number, its
// description and, when invoices follow document numbers, its invoice texts.
TEST_F(IssueHeaderTest, NumberRuleKeysAndTexts)
{
    struct Case {
        const char* dok;
        int fl22;
        int faktmag;
        qint64 broj;
        const char* cbroj;
        const char* faktura;
        const char* afaktura;
        const char* opis;
    };
    // cbroj is the number in five digits, the year in two and the M that the fixture gives M1 as
    // znak: 12 gives 00012-25M. Invoice texts appear only with fl22 on. isk then gets 00012-25,
    // is2k adds G and povK adds S; faktmag puts the M before that S. avf fills afaktura instead of
    // faktura. With fl22 off the description is the kind's name and the number, so "Испратница 2
    // 12" is document 12 of the kind "Испратница 2".
    const Case cases[] = {
        {"isk", 0, 0, 7, "00007-25M", "", "", "Испратница 7"},
        {"isk", 1, 0, 12, "00012-25M", "00012-25", "", "Фактура бр.00012-25"},
        {"is2k", 1, 0, 12, "00012-25M", "00012-25G", "", "Фактура бр.00012-25G"},
        {"povK", 1, 0, 12, "00012-25M", "00012-25S", "", "Фактура бр.00012-25S"},
        {"povK", 1, 1, 12, "00012-25M", "00012-25MS", "", "Фактура бр.00012-25MS"},
        {"is2k", 0, 1, 12, "00012-25M", "", "", "Испратница 2 12"},
        {"avf", 1, 0, 3, "00003-25M", "", "00003-25AF", "Авансна фактура бр.00003-25AF"},
        {"avf", 0, 0, 3, "00003-25M", "", "", "Авансна фактура 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 fl22=%2 faktmag=%3").arg(QLatin1String(c.dok)).arg(c.fl22).arg(c.faktmag).toStdString());
        db().exec(data::Sql("update clients set fl22=?, faktmag=?", {c.fl22, c.faktmag}));
        // Opened after the switches are stored, because the session is read again here and the
        // number rule must see the values of this case.
        openKind(QLatin1String(c.dok));
        newHeader(c.broj);
        EXPECT_EQ(text("dokbroj1"), QStringLiteral("1#1#2025#M1#%1#%2").arg(QLatin1String(c.dok)).arg(c.broj));
        EXPECT_EQ(text("cbroj"), QLatin1String(c.cbroj));
        // The expected texts may hold Cyrillic, which QLatin1String would break into single bytes;
        // the plain ASCII columns can use it.
        EXPECT_EQ(text("faktura"), QString::fromUtf8(c.faktura));
        EXPECT_EQ(text("afaktura"), QString::fromUtf8(c.afaktura));
        EXPECT_EQ(text("opis"), QString::fromUtf8(c.opis));
        // Drops the unsaved header before the next case closes the chain. Nothing reaches dok1, so
        // is2k and povK can use number 12 twice without a key conflict.
        goods.Qizlez1.cancel();
    }
}

TEST_F(IssueHeaderTest, NewHeaderDefaults)
{
    db().exec(QStringLiteral("update clients set denval=20"));
    // Only izvoz gets f2, and it is the one kind below that expects a currency, its symbol and
    // imarabat.
    db().exec(QStringLiteral("update mag_dok set f2=1 where dok='izvoz'"));
    struct Case {
        const char* dok;
        const char* svaluta;
        const char* symbol;
        int imarabat;
        int avansna;
    };
    for (const Case& c : {Case{"isk", "", "", 0, 0}, Case{"izvoz", "EUR", "€", 1, 0}, Case{"avf", "", "", 0, 1}}) {
        SCOPED_TRACE(c.dok);
        openKind(QLatin1String(c.dok));
        newHeader(5);
        EXPECT_EQ(header("knig")->asInteger(), Knig);
        EXPECT_EQ(header("client")->asInteger(), Client);
        EXPECT_EQ(header("godina")->asInteger(), Godina);
        EXPECT_EQ(text("kcg"), kcg());
        EXPECT_EQ(text("mag"), M1);
        EXPECT_EQ(text("cmag"), QStringLiteral("1#1#M1"));
        EXPECT_EQ(text("dok"), QLatin1String(c.dok));
        EXPECT_EQ(text("magdok"), goods::magdok(M1, QLatin1String(c.dok)));
        EXPECT_EQ(text("user_id"), QStringLiteral("u1"));
        EXPECT_EQ(text("kmc_id"), QStringLiteral("u1"));
        EXPECT_EQ(header("data")->asDate(), QDate(2025, 6, 10));
        EXPECT_EQ(header("dfak")->asDate(), QDate(2025, 6, 10));
        // The client's denval of 20 days counted from 10 June.
        EXPECT_EQ(header("valuta2")->asDate(), QDate(2025, 6, 30));
        EXPECT_EQ(header("dval")->asInteger(), 20);
        EXPECT_EQ(text("svaluta"), QString::fromUtf8(c.svaluta));
        EXPECT_EQ(text("symbol"), QString::fromUtf8(c.symbol));
        EXPECT_EQ(header("imarabat")->asInteger(), c.imarabat);
        EXPECT_EQ(header("avansna")->asInteger(), c.avansna);
        goods.Qizlez1.cancel();
    }
}

// A date of another year keeps its day and month in the session's year; the
// invoice date and the due date follow.
TEST_F(IssueHeaderTest, DateMovesIntoTheBusinessYear)
{
    openKind(QStringLiteral("isk"));
    newHeader(1);
    // Set before the dates so that each date change computes the due date from 10 days and not
    // from the default.
    header("dval")->setAsInteger(10);
    // 29 February 2024 has no counterpart in 2025 and becomes the 28th. Only the document and
    // invoice dates are held in the business year: 31 December plus 10 days is due on 10 January
    // 2026.
    const std::pair<QDate, QDate> cases[] = {
        {QDate(2024, 2, 29), QDate(2025, 2, 28)},
        {QDate(2023, 12, 31), QDate(2025, 12, 31)},
        {QDate(2025, 3, 4), QDate(2025, 3, 4)},
    };
    for (const auto& [typed, kept] : cases) {
        header("data")->setAsDate(typed);
        EXPECT_EQ(header("data")->asDate(), kept);
        EXPECT_EQ(header("dfak")->asDate(), kept);
        EXPECT_EQ(header("valuta2")->asDate(), kept.addDays(10));
    }
}

TEST_F(IssueHeaderTest, PartnerChangeAsksOnceAndNoRestores)
{
    openKind(QStringLiteral("isk"));
    // A header without a partner holds 0, and leaving 0 is a first choice, not a change that needs
    // confirming.
    savedHeader(1, [&] { header("firma")->setAsInteger(12); });
    EXPECT_TRUE(ui->dialogs().questions().isEmpty()) << "0 → 12 asks nothing";
    EXPECT_EQ(stored("cfirma", 1), QStringLiteral("1#1#12"));

    goods.Qizlez1.edit();
    // The answer has to be queued before the assignment, since the question is asked inside the
    // field's change rule.
    ui->dialogs().expectQuestion(ui::Answer::No, QStringLiteral("фирма 12 во 15"));
    header("firma")->setAsInteger(15);
    // After No the rule puts 12 back into the same field. The count of one shows that this
    // restoring does not ask again, and the empty log that a refused change leaves no trace.
    EXPECT_EQ(ui->dialogs().questions().size(), 1);
    EXPECT_EQ(header("firma")->asInteger(), 12);
    EXPECT_EQ(text("cfirma"), QStringLiteral("1#1#12"));
    EXPECT_EQ(count("select count(*) from log_file"), 0);

    ui->dialogs().expectQuestion(ui::Answer::Ok, QStringLiteral("фирма 12 во 15"));
    header("firma")->setAsInteger(15);
    EXPECT_EQ(text("cfirma"), QStringLiteral("1#1#15"));
    EXPECT_EQ(text("fir_ime"), QStringLiteral("Фирма 15"));
    // plice2 and cg2 are copied from the partner's plice and cgrupa, so a confirmed change brings
    // the prices' basis along with the name.
    EXPECT_EQ(header("plice2")->asInteger(), 1);
    EXPECT_EQ(text("cg2"), QStringLiteral("2"));
    EXPECT_EQ(header("dval")->asInteger(), 30) << "the partner's own days to payment";
    // The log text is compared exactly, including the two spaces before "od".
    EXPECT_EQ(db().scalar(QStringLiteral("select opis from log_file where aktivnost='Promena na firma na izlezen dokument'"))
                  .toString(),
              QStringLiteral("M1 Испратница 1  od 12 vo 15"));

    // With the whole-document permission the change is not questioned.
    shell.setWholeDocument(true);
    header("firma")->setAsInteger(12);
    // Still the two questions from before: the whole-document permission lets the change through
    // without a third.
    EXPECT_EQ(ui->dialogs().questions().size(), 2);
    EXPECT_EQ(text("cfirma"), QStringLiteral("1#1#12"));
}

TEST_F(IssueHeaderTest, WarehouseDeliveryPointAndPaymentRules)
{
    db().exec(QStringLiteral("update mag set cgrupa=4 where mag='M1'"));
    db().exec(QStringLiteral("insert into fir_del (cfirma, firdel, firdel_opis) values ('1#1#12', 'SK1', 'Скопје центар')"));
    openKind(QStringLiteral("isk"));
    newHeader(1);
    // With no partner on the header cg2 can only come from the warehouse, whose cgrupa was set to
    // 4 above.
    header("mag2")->setAsString(M1);
    EXPECT_EQ(text("cmag2"), QStringLiteral("1#1#M1"));
    EXPECT_EQ(text("cg2"), QStringLiteral("4")) << "no partner: the receiving warehouse's price group";

    header("firma")->setAsInteger(12);
    // The code is trimmed, raised to capitals and turned from Cyrillic into Latin letters before
    // the lookup: " ск1 " becomes SK1. The delivery point is stored under cfirma 1#1#12, so the
    // partner must be set first.
    header("firdel")->setAsString(QStringLiteral(" ск1 "));
    EXPECT_EQ(text("firdel"), QStringLiteral("SK1"));
    EXPECT_EQ(text("firdel_opis"), QStringLiteral("Скопје центар"));
    // An unknown code is kept, but the description is emptied so that the previous delivery
    // point's name does not stay beside it.
    header("firdel")->setAsString(QStringLiteral("X"));
    EXPECT_EQ(text("firdel_opis"), QString());

    // The amount owed alone does not count as paid. Setting fisk marks the document as cash and
    // fills pobaruva_f with the amount in whole units; 1000.50 lies midway between 1000 and 1001
    // and goes to the even one.
    header("dolguva_f")->setAsCurrency(money("1000.50"));
    EXPECT_EQ(header("pobaruva_f")->asCurrency(), Currency());
    header("fisk")->setAsInteger(1);
    EXPECT_EQ(header("vogotovo")->asInteger(), 1);
    EXPECT_EQ(header("pobaruva_f")->asCurrency(), money("1000")) << "half to even";
    header("orderno")->setAsString(QStringLiteral("рн-5"));
    EXPECT_EQ(text("orderno"), QStringLiteral("RN-5"));
}

TEST_F(IssueHeaderTest, BeforePostExportAmountAndReturnDescription)
{
    openKind(QStringLiteral("izvoz"));
    newHeader(4);
    header("kurs")->setAsCurrency(money("61.5"));
    header("iznosdev")->setAsCurrency(money("100.45"));
    // A null partner is legal while editing; the rule before post turns it into 0.
    header("firma")->clear();
    goods.Qizlez1.post();
    EXPECT_EQ(header("dolguva_f")->asCurrency(), money("6178")) << "100.45 x 61.5 = 6177.675";
    EXPECT_EQ(header("firma")->asInteger(), 0);
    goods.Qizlez1.cancel();

    openKind(QStringLiteral("povK"));
    newHeader(9);
    // For a return the typed description does not survive: post writes the kind's name and the
    // number over it.
    header("opis")->setAsString(QStringLiteral("друго"));
    goods.Qizlez1.post();
    EXPECT_EQ(text("opis"), QStringLiteral("Поврат кон добавувач 9"));
}

TEST_F(IssueHeaderTest, VoucherGoesToTheInvoicesOtherDocuments)
{
    db().exec(QStringLiteral("update clients set fl22=1"));
    openKind(QStringLiteral("isk"));
    savedHeader(1, [&] { header("firma")->setAsInteger(12); });
    savedHeader(2, [&] { header("firma")->setAsInteger(12); });
    // A second document of the same invoice, and one of another partner.
    db().exec(data::Sql("update dok1 set faktura=? where dokbroj1=?", {QStringLiteral("00001-25"), key(2)}));
    savedHeader(3, [&] { header("firma")->setAsInteger(15); });
    db().exec(data::Sql("update dok1 set faktura=? where dokbroj1=?", {QStringLiteral("00001-25"), key(3)}));

    // savedHeader() left the list on document 3, so the chain must go back to 1 before the edit.
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 1));
    goods.Qizlez1.edit();
    header("nalog")->setAsString(QStringLiteral(" 10-0007"));
    EXPECT_EQ(text("nalog"), QStringLiteral("10-0007"));
    EXPECT_EQ(status, QStringLiteral("Налог"));
    // Document 2 has the voucher although header 1 is neither posted nor applied: the field's
    // change rule writes the other documents at once. Anyone cancelling the header afterwards must
    // reckon with that.
    EXPECT_EQ(stored("nalog", 2), QStringLiteral("10-0007"));
    EXPECT_EQ(stored("nalog", 3), QString());
}

TEST_F(IssueHeaderTest, CalculatedFields)
{
    openKind(QStringLiteral("isk"));
    savedHeader(1, [&] {
        header("dval")->setAsInteger(15);
        header("dolguva_f")->setAsCurrency(money("1000.60"));
        header("tros6")->setAsInteger(1200);
    });
    // platgot is dolguva_f less tros6, but not below zero: 1000.60 less 1200 gives 0. With tros6
    // at 200 further down, 800.60 is rounded to 801.
    EXPECT_EQ(header("platgot")->asInteger(), 0);
    EXPECT_EQ(header("ddvaluta")->asDate(), QDate(2025, 6, 25));
    // The four rates' columns are given different values so that a missed one shows in the sum:
    // vkup03 is 1 + 2.5 + 3 + 4 = 10.5, and osn03 is 1 + 1 + 1 + 1.25 = 4.25.
    db().exec(data::Sql("update dok1 set tros6=200, vkup00=1, vkup01=2.5, vkup02=3, vkup05=4, ddv1=1, ddv2=2, ddv5=3,"
                        " ddv01=0.1, ddv02=0.2, ddv05=0.3, osn0=1, osn1=1, osn2=1, osn5=1.25 where dokbroj1=?",
                        {key(1)}));
    reopenOn(1);
    EXPECT_EQ(header("platgot")->asInteger(), 801);
    EXPECT_EQ(header("vkup03")->asCurrency(), money("10.5"));
    EXPECT_EQ(header("ddv3")->asCurrency(), money("6"));
    EXPECT_EQ(header("ddv03")->asCurrency(), money("0.6"));
    EXPECT_EQ(header("osn03")->asCurrency(), money("4.25"));
}

// Moving off a document writes its pending header; the list's row then
// makes its partner current, clears the carried lot and calls the hooks.
TEST_F(IssueHeaderTest, ListScrollWritesThePendingHeaderAndFollowsTheRow)
{
    openKind(QStringLiteral("isk"));
    savedHeader(1, [&] { header("firma")->setAsInteger(12); });
    savedHeader(2, [&] { header("firma")->setAsInteger(15); });
    // Moves to document 1 before the hooks are connected, so the two lists below record only the
    // later move to document 2.
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 1));
    QList<qint64> shown;
    QList<int> limits;
    sales.numberShown.subscribe([&](qint64 broj) { shown << broj; });
    sales.creditLimitCheck = [&](int firma) { limits << firma; };
    goods.prenlot = QStringLiteral("L7");
    goods.Qizlez1.edit();
    header("opis")->setAsString(QStringLiteral("изменет"));
    goods.Qizlez1.post();
    EXPECT_NE(stored("opis", 1), QStringLiteral("изменет")) << "kept in the cache";

    // This move is what applies the cached header of document 1. The single entries in `shown` and
    // `limits` also prove that the hooks run once for one move.
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 2));
    EXPECT_EQ(stored("opis", 1), QStringLiteral("изменет"));
    EXPECT_EQ(shown, QList<qint64>{2});
    EXPECT_EQ(limits, QList<int>{15});
    EXPECT_EQ(goods.prenlot, QString());
    EXPECT_EQ(ledger.Qfirmi.fieldByName(QStringLiteral("firma"))->asInteger(), 15);
    EXPECT_EQ(text("broj"), QStringLiteral("2"));
}

// ---------------------------------------------------------------- guards

TEST_F(IssueHeaderTest, GuardsRefuseWithTheirTextsAndChangeNothing)
{
    openKind(QStringLiteral("isk"));
    savedHeader(1, [&] { header("firma")->setAsInteger(12); });
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool editRefused;
        QString text;
    };
    // Each case names the state to arrange, whether edit() is refused and the text expected. A
    // posted document is refused without a text. Another operator's document is refused only under
    // fl5, and not for adm.
    const Case cases[] = {
        {"locked year", [&] { lockYear(true); }, true,
         goods::kStatusYearLocked},
        {"posted", [&] { db().exec(QStringLiteral("update dok1 set nalog='10-0001'")); }, true, QString()},
        {"another operator's under fl5",
         [&] {
             db().exec(QStringLiteral("update clients set fl5=1"));
             logIn(QStringLiteral("u2"));
         },
         true, goods::kStatusOtherOperator},
        {"another operator's, administrator",
         [&] {
             db().exec(QStringLiteral("update clients set fl5=1"));
             logIn(QStringLiteral("adm"));
         },
         false, QString()},
        {"another operator's without fl5", [&] { logIn(QStringLiteral("u2")); }, false, QString()},
    };
    // Every round first undoes what the former one arranged: voucher, fl5, operator and lock.
    // openKind() must come after arrange(), since the guards judge by the session and rows that
    // were read, not by later SQL.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("update dok1 set nalog=''"));
        db().exec(QStringLiteral("update clients set fl5=0"));
        logIn(QStringLiteral("u1"));
        lockYear(false);
        c.arrange();
        openKind(QStringLiteral("isk"));
        status.clear();
        goods.Qizlez1.edit();
        EXPECT_EQ(goods.Qizlez1.lastOperationAborted(), c.editRefused);
        EXPECT_EQ(status, c.text);
        // An edit that was let through leaves the header in edit state and has to be cancelled
        // before the chain is closed again.
        if (!c.editRefused)
            goods.Qizlez1.cancel();
        EXPECT_EQ(stored("firma", 1), QStringLiteral("12"));
    }

    // Inserting: a locked year is refused with its text, "Може нов" off silently.
    logIn(QStringLiteral("u1"));
    lockYear(true);
    openKind(QStringLiteral("isk"));
    status.clear();
    // append() is called directly because newHeader() asserts that the insert was not aborted.
    goods.Qizlez1.append();
    EXPECT_TRUE(goods.Qizlez1.lastOperationAborted());
    EXPECT_EQ(status, goods::kStatusYearLocked);
    lockYear(false);
    openKind(QStringLiteral("isk"));
    // Set after openKind() with the lock off, so this switch alone can be the cause of the second
    // refusal.
    goods.izlezSwitches.mozeNov = false;
    status.clear();
    goods.Qizlez1.append();
    EXPECT_TRUE(goods.Qizlez1.lastOperationAborted());
    EXPECT_EQ(status, QString());
}

TEST_F(IssueHeaderTest, ProgramWritesPassTheEditGuard)
{
    openKind(QStringLiteral("isk"));
    savedHeader(1);
    db().exec(QStringLiteral("update dok1 set nalog='10-0001'"));
    openKind(QStringLiteral("isk"));
    // The document carries a voucher, the same state that the guard test sees refused. While doz2
    // is on, the edit guard lets the program's own writes through; it stays on until the caller
    // turns it off.
    sales.doz2 = true;
    goods.Qizlez1.edit();
    EXPECT_FALSE(goods.Qizlez1.lastOperationAborted());
    goods.Qizlez1.cancel();
    sales.doz2 = false;
}

TEST_F(IssueHeaderTest, DocumentKeyIsUniqueOverNonEmptyKeys)
{
    document(M1, QStringLiteral("isk"), 1, QDate(2025, 3, 1), {});
    EXPECT_THROW(document(M1, QStringLiteral("isk"), 1, QDate(2025, 3, 2), {}), data::DbError);
    EXPECT_EQ(count("select count(*) from dok1"), 1);
    // Rows without a document key may repeat, so uniqueness has to leave out the empty string; a
    // plain unique rule would reject the second insert.
    for (int i = 0; i < 2; ++i)
        db().exec(QStringLiteral("insert into dok1 (kcg, dok, dokbroj1) values ('1#1#2025', 'fzad', '')"));
    EXPECT_EQ(count("select count(*) from dok1 where dokbroj1=''"), 2);
}

// ---------------------------------------------------------------- deleting

class IssueDeleteTest : public IssueHeaderTest {
protected:
    // Gives document 1 one row in each of the six tables: the header, one line, its size entry,
    // and one row each in sbroevi, dok_link and dok_tros. Document 2 has only a header and a line
    // and serves as the neighbour that must stay. The invoice and amount are set for the log text.
    void SetUp() override
    {
        IssueHeaderTest::SetUp();
        document(M1, QStringLiteral("isk"), 1, QDate(2025, 3, 1), {{QStringLiteral("A1"), "2", "1", QStringLiteral("RED"), {1, 1}}});
        document(M1, QStringLiteral("isk"), 2, QDate(2025, 3, 2), {{QStringLiteral("A1"), "1"}});
        db().exec(data::Sql("update dok1 set faktura='00001-25', dolguva_f=1234.5 where dokbroj1=?", {key(1)}));
        for (const char* table : {"sbroevi", "dok_link", "dok_tros"})
            db().exec(data::Sql(QStringLiteral("insert into %1 (dokbroj1) values (?)").arg(QLatin1String(table)), {key(1)}));
        openKind(QStringLiteral("isk"));
        ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 1));
    }
    qint64 rowsOf(int broj)
    {
        qint64 n = 0;
        // A table that gains rows by document key has to be added here too, or rows left behind in
        // it would go unnoticed.
        for (const char* table : {"dok1", "dok2", "sbroevi", "dok_link", "sizeskol", "dok_tros"})
            n += db().scalar(data::Sql(QStringLiteral("select count(*) from %1 where dokbroj1=?").arg(QLatin1String(table)),
                                       {key(broj)}))
                     .toLongLong();
        return n;
    }
    qint64 listBroj() { return goods.QList_iz.fieldByName(QStringLiteral("broj"))->asLargeInt(); }
};

TEST_F(IssueDeleteTest, RefusalsKeepTheDocument)
{
    const qint64 before = rowsOf(1);
    EXPECT_EQ(before, 6);
    // The whole-document permission is off at this point, and the refusal comes with its own text.
    EXPECT_FALSE(sales.deleteIssue());
    EXPECT_EQ(status, goods::kStatusWholeDocument);

    // With the permission a posted document still stops at the document guard.
    shell.setWholeDocument(true);
    db().exec(data::Sql("update dok1 set nalog='10-0001' where dokbroj1=?", {key(1)}));
    openKind(QStringLiteral("isk"));
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 1));
    status.clear();
    EXPECT_FALSE(sales.deleteIssue());
    EXPECT_EQ(rowsOf(1), before);

    // Removes the voucher again, so that the year's lock is the only thing left to stop the
    // deletion.
    db().exec(QStringLiteral("update dok1 set nalog=''"));
    lockYear(true);
    openKind(QStringLiteral("isk"));
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 1));
    EXPECT_FALSE(sales.deleteIssue());
    EXPECT_EQ(status, goods::kStatusYearLocked);
    EXPECT_EQ(rowsOf(1), before);
}

TEST_F(IssueDeleteTest, RemovesEveryRowOfTheDocumentAndLogsIt)
{
    shell.setWholeDocument(true);
    ASSERT_TRUE(sales.deleteIssue());
    EXPECT_EQ(rowsOf(1), 0);
    // The header and line of document 2 are untouched.
    EXPECT_EQ(rowsOf(2), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select opis from log_file where aktivnost='Brisenje na izlezen dokument'")).toString(),
              QStringLiteral("M1 Испратница 1 00001-25  1234.50"));
    // The list does not stay on the vanished row: it stands on the remaining document with the
    // header dataset open.
    EXPECT_EQ(listBroj(), 2);
    EXPECT_TRUE(goods.Qizlez1.isActive());
}

TEST_F(IssueDeleteTest, ATransferDeletedQueuesEachWarehouseByItsOwnCache)
{
    shell.setWholeDocument(true);
    warehouse(QStringLiteral("P2"), 1);
    db().exec(data::Sql("update mag set f_brzo=0 where mag=?", {M1}));
    document(M1, QStringLiteral("isk"), 3, QDate(2025, 3, 3), {{QStringLiteral("A1"), "1"}}, QStringLiteral("P2"));
    openKind(QStringLiteral("isk"));
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 3));
    // Empties the queue after the set-up, so whatever is found below was put there by the
    // deletion.
    goods.stock.Mnesred.emptyTable();
    ASSERT_TRUE(sales.deleteIssue());
    QStringList queued;
    for (goods.stock.Mnesred.first(); !goods.stock.Mnesred.eof(); goods.stock.Mnesred.next())
        queued << goods.stock.Mnesred.fieldByName(QStringLiteral("mag"))->asString();
    // The transfer concerns both warehouses, but M1 has f_brzo 0 and is passed over; only the
    // receiving P2 is queued.
    EXPECT_EQ(queued, QStringList{QStringLiteral("P2")});
}

TEST_F(IssueDeleteTest, AFailureBetweenTheStatementsLeavesEveryRow)
{
    shell.setWholeDocument(true);
    const qint64 before = rowsOf(1);
    // Two different tables are made to fail so that the break falls at two points of the deletion.
    // The trigger raises an error on the first row deleted there, and the rows removed from other
    // tables by then must come back.
    for (const char* table : {"sizeskol", "dok_tros"}) {
        SCOPED_TRACE(table);
        db().exec(QStringLiteral("create trigger fails_here before delete on %1 for each row"
                                 " signal sqlstate '45000' set message_text='injected'")
                      .arg(QLatin1String(table)));
        EXPECT_THROW(sales.deleteIssue(), data::DbError);
        // Dropped inside the loop because the next round creates a trigger of the same name.
        db().exec(QStringLiteral("drop trigger fails_here"));
        EXPECT_EQ(rowsOf(1), before);
        // The log entry belongs to the same unit of work as the deletes, so a failed deletion must
        // not be recorded as done.
        EXPECT_EQ(count("select count(*) from log_file where aktivnost='Brisenje na izlezen dokument'"), 0);
        EXPECT_EQ(listBroj(), 1);
        EXPECT_TRUE(goods.Qizlez1.isActive());
    }
}

} // namespace
} // namespace kovra::sales::testing
