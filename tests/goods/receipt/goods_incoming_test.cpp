// The incoming header: numbering and creating a document, its guards, the
// field rules of Qvlez1, and deleting a whole document.

#include "data/transaction.h"
#include "goods/receipt/incoming.h"
#include "goods/goods_fixture.h"
#include "support/ui_harness.h"


namespace kovra::goods::testing {
namespace {

const QString M1 = QStringLiteral("M1");
const QString Prd = QStringLiteral("prd");

// The fixture has one warehouse with one document kind, two operators with the goods right and a
// fixed clock. Tests either go through openIncoming and edit, as the operator does, or call
// createHeader and the guard functions directly.
class IncomingTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        warehouse(M1);
        kinds(M1, {"prd"}, 1);
        // Two operators are needed because the number offer looks at the operator's own documents.
        for (const char* user : {"u1", "u2"})
            scenario.user(QLatin1String(user), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        // Login comes after the warehouse, kind and users exist, because activate loads the lists
        // from them.
        logIn(QStringLiteral("u1"));
        // The clock is set to a leap day in a year other than the session's, so every new header
        // also exercises the move of the date into 2025.
        shell.clock = [] { return QDateTime(QDate(2024, 2, 29), QTime(10, 0)); };
        goods.vlezSwitches = {true, true};
        // The status is held in a member of the fixture, so the tests can read the last text a
        // guard reported.
        goods.guardStatus = [this](const QString& s) { status = s; };
    }
    void TearDown() override
    {
        for (data::Query* q : {&goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl, &goods.Qdupfak, &goods.Qdok_vl})
            q->close();
        ui.reset();
        GoodsTest::TearDown();
    }
    // Changes the operator of the same workstation. The row is written first, then read again, and
    // activate rebuilds what depends on the operator.
    void logIn(const QString& userId)
    {
        db().exec(data::Sql("update comp set user_id=?, mag_vl=?, dok_vl=? where comp_id='ws1'", {userId, M1, Prd}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
    }
    QString key(int broj) { return dokbroj1(kcg(), M1, Prd, broj); }
    QString header(const char* name) { return goods.Qvlez1.fieldByName(QLatin1String(name))->asString(); }
    qint64 listBroj() { return goods.QList_vl.fieldByName(QStringLiteral("broj"))->asLargeInt(); }
    // Written directly, because the documents made by the fixture's helper need an owner before
    // the number offer can tell them apart.
    void setUser(int broj, const QString& userId)
    {
        db().exec(data::Sql("update dok1 set user_id=? where dokbroj1=?", {userId, key(broj)}));
    }
    // A complete header for calls to createHeader that do not go through the goods object. The
    // keys have to agree with the session, and a test that wants another case changes its copy.
    NewHeader newHeader()
    {
        NewHeader h;
        h.knig = Knig;
        h.client = Client;
        h.godina = Godina;
        h.kcg = kcg();
        h.mag = M1;
        h.dok = Prd;
        h.userId = QStringLiteral("u1");
        h.now = QDateTime(QDate(2025, 5, 1), QTime(9, 0));
        return h;
    }
    // The change runs between edit and Qvlapdate, so the field rules apply and the header is
    // stored at once. Use it just where editing is allowed, as a refused edit is reported as a
    // failure and the change is skipped.
    void edit(const std::function<void()>& change)
    {
        goods.Qvlez1.edit();
        ASSERT_FALSE(goods.Qvlez1.lastOperationAborted());
        change();
        goods.Qvlapdate();
    }

    std::unique_ptr<test::UiScope> ui;
    QString status;
};

// The offer proposes a number, and openIncoming creates the document from it. The rest compares
// the defaults: keys built from warehouse and kind, the display number 00001-25, dates moved into
// the session year and the operator in both user columns.
TEST_F(IncomingTest, NewNumberCreatesTheHeaderWithItsDefaults)
{
    const NumberOffer first = goods.offerIncomingNumber();
    EXPECT_EQ(first.broj, 1);
    EXPECT_FALSE(first.ownEmpty);
    goods.openIncoming(QString::number(first.broj), true);

    ASSERT_EQ(count("select count(*) from dok1"), 1);
    EXPECT_EQ(listBroj(), 1);
    EXPECT_EQ(header("dokbroj1"), key(1));
    EXPECT_EQ(header("cbroj"), QStringLiteral("00001-25"));
    // 29 February of the clock's year is 28 February in the session year
    EXPECT_EQ(goods.Qvlez1.fieldByName(QStringLiteral("data"))->asDate(), QDate(2025, 2, 28));
    EXPECT_EQ(goods.Qvlez1.fieldByName(QStringLiteral("dfak"))->asDate(), QDate(2025, 2, 28));
    EXPECT_EQ(header("magdok"), magdok(M1, Prd));
    EXPECT_EQ(header("cmag"), cmag(Knig, Client, M1));
    EXPECT_EQ(header("user_id"), QStringLiteral("u1"));
    EXPECT_EQ(header("kmc_id"), QStringLiteral("u1"));
    EXPECT_EQ(header("imarabat"), QStringLiteral("1"));
}

TEST_F(IncomingTest, NumberOfferAndTheNumberBox)
{
    // The operator's own last document has a single line without an item;
    // another operator's document follows it.
    document(M1, Prd, 1, QDate(2025, 3, 1), {{QStringLiteral("A1"), "1"}});
    // A line with an empty item does not count as content, so this document is treated as empty.
    document(M1, Prd, 2, QDate(2025, 3, 1), {{QString(), "1"}});
    document(M1, Prd, 3, QDate(2025, 3, 1), {{QStringLiteral("A1"), "1"}, {QStringLiteral("A2"), "1"}});
    setUser(1, QStringLiteral("u1"));
    setUser(2, QStringLiteral("u1"));
    setUser(3, QStringLiteral("u2"));
    const NumberOffer again = goods.offerIncomingNumber();
    // Document 3 is newer but belongs to u2. For u1 the last own document is 2 and it is empty, so
    // it is offered again, with a message, and no new number is used up.
    EXPECT_TRUE(again.ownEmpty);
    EXPECT_EQ(again.broj, 2);
    EXPECT_EQ(listBroj(), 2);
    EXPECT_EQ(ui->dialogs().messages(),
              QStringList{QStringLiteral("Внимавајте, последниот документ е празен и не се зафаќа нов !")});

    // Another operator's own list: no empty document of theirs, so the last + 1.
    logIn(QStringLiteral("u2"));
    // The last document of u2 has items, so the offer is the highest number plus one: 3 + 1 = 4.
    EXPECT_EQ(goods.offerIncomingNumber().broj, 4);

    // The cases run in order against the same tables, so current and documents include what the
    // earlier cases did. Inserting or moving one changes the expectations after it.
    struct Case {
        const char* typed;
        bool mozeNov;
        bool proposed;
        qint64 current;   // the list's document afterwards
        qint64 documents;
    };
    // The count goes from 3 to 4 when 9 is created, and to 5 when the proposed 3 turns out to be
    // taken and becomes 9 + 1 = 10. A typed 3 would have opened document 3.
    const Case cases[] = {
        {"0", true, false, 3, 3},     // "0" and less do nothing
        {"", true, false, 3, 3},
        {"9", false, false, 3, 3},    // "Може нов" off: nothing created, the current one stays
        {"1", true, false, 1, 3},     // a typed number that exists opens it
        {"9", true, false, 9, 4},     // a typed new number creates it
        {"3", true, true, 10, 5},     // a proposed number taken meanwhile moves on
        {"abc", true, false, 10, 5},  // text names no document: it says so, nothing is created
        {"12x", true, false, 10, 5},
    };
    // Opens the existing document 3, which gives the first cases a known current document to leave
    // untouched.
    goods.openIncoming(QStringLiteral("3"), false);
    for (const Case& c : cases) {
        goods.vlezSwitches.mozeNov = c.mozeNov;
        goods.openIncoming(QLatin1String(c.typed), c.proposed);
        EXPECT_EQ(listBroj(), c.current) << c.typed;
        EXPECT_EQ(count("select count(*) from dok1"), c.documents) << c.typed;
    }
    // Two messages, for "abc" and "12x". Zero and empty input are passed over silently.
    EXPECT_EQ(ui->dialogs().messages().count(QStringLiteral("Бројот на документот мора да биде цел број поголем од 0 !")), 2);
    // Text that fails to convert must not slip through as number 0.
    EXPECT_EQ(count("select count(*) from dok1 where broj=0"), 0);
}

TEST_F(IncomingTest, TwoWorkstationsNumberingAtOnceMakeTwoDocuments)
{
    // The other workstation has created number 1 and not committed yet: this
    // one waits for it on the lock and moves on to 2.
    auto other = test::newConnection();
    other->begin();
    // The transaction stays open, so number 1 is taken but not yet visible to the second
    // connection as a committed row.
    createHeader(*other, shell.session(), GuardedTab::Incoming, newHeader(), 1, true);
    CreatedHeader mine;
    // The helper commits the first transaction once the second connection is waiting, which makes
    // the clash certain and not a matter of timing.
    test::commitOnceWaiting(*other, db(), [&] {
        mine = createHeader(db(), shell.session(), GuardedTab::Incoming, newHeader(), 1, true);
    });
    EXPECT_TRUE(mine.created);
    // The number was passed as proposed, so after the wait the second call finds 1 taken and goes
    // on to 2.
    EXPECT_EQ(mine.broj, 2);
    EXPECT_EQ(count("select count(distinct broj) from dok1"), 2);
}

// A header is made by an operator with the goods right (an issue also by
// the issue desk's r02 with r10), in a year not locked: as the server holds
// it, another workstation may have locked it after this one loaded its lists.
TEST_F(IncomingTest, CreatingAHeaderNeedsTheRightAndAnOpenYear)
{
    // An empty refusal means that the header must be created. The tab is part of the case because
    // the same pair of rights is enough for an issue and not for a receipt.
    const struct Case {
        const char* what;
        QStringList rights;
        GuardedTab tab;
        bool locked;
        std::optional<data::Refusal> refusal;
    } cases[] = {
        {"the goods right", {QStringLiteral("f02")}, GuardedTab::Incoming, false, std::nullopt},
        {"no right", {}, GuardedTab::Incoming, false, data::Refusal::NoRight},
        {"the issue desk on a receipt", {QStringLiteral("r02"), QStringLiteral("r10")}, GuardedTab::Incoming, false,
         data::Refusal::NoRight},
        {"the issue desk on an issue", {QStringLiteral("r02"), QStringLiteral("r10")}, GuardedTab::Outgoing, false,
         std::nullopt},
        {"the year locked elsewhere", {QStringLiteral("f02")}, GuardedTab::Incoming, true, data::Refusal::YearLocked},
    };
    // Every attempt gets a number of its own, so a refusal cannot come from a number already in
    // use.
    qint64 broj = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The session is copied, so the rights can be replaced without touching the shell. Its
        // yearLocked stays false throughout, which means that the YearLocked refusal has to come
        // from the server.
        data::Session s = shell.session();
        ASSERT_FALSE(s.yearLocked);
        s.rights = data::Rights();
        for (const QString& r : c.rights)
            s.rights.set(r, true);
        // The lock is set or cleared in each round, so no case depends on the one before it.
        test::newConnection()->exec(data::Sql("update aktivni set zk=?", {c.locked ? 1 : 0}));
        const qint64 before = count("select count(*) from dok1");
        std::optional<data::Refusal> refusal;
        try {
            createHeader(db(), s, c.tab, newHeader(), ++broj, false);
        } catch (const data::Refused& e) {
            refusal = e.reason();
        }
        EXPECT_EQ(refusal, c.refusal);
        // The row count is checked beside the reason, so a refusal that still left a header behind
        // would be noticed.
        EXPECT_EQ(count("select count(*) from dok1"), before + (c.refusal ? 0 : 1));
    }
}

// Day and month are kept and the year is replaced. 29 February has no counterpart in 2025 and
// becomes the 28th, and a date already in that year is unchanged.
TEST_F(IncomingTest, DateMovesIntoTheSessionYear)
{
    const struct {
        QDate in;
        QDate out;
    } cases[] = {
        {QDate(2024, 2, 29), QDate(2025, 2, 28)},
        {QDate(2026, 12, 31), QDate(2025, 12, 31)},
        {QDate(2025, 7, 4), QDate(2025, 7, 4)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(intoYear(c.in, 2025), c.out) << c.in.toString(Qt::ISODate).toStdString();
}

// The guards are plain functions over a state, so no document is needed. Each case changes a few
// fields of a state that passes all three guards.
TEST_F(IncomingTest, HeaderGuardsDecideInTheirOrder)
{
    HeaderGuardState base;
    base.mozeNov = true;
    base.mozePromeni = true;
    base.wholeDocument = true;
    base.sessionUser = QStringLiteral("u1");
    struct Case {
        const char* what;
        std::function<void(HeaderGuardState&)> set;
        bool insertRefused;
        bool editRefused;
        bool deleteRefused;
        // A single text covers two guards: the delete guard's status counts when the edit guard
        // gives none, as with the missing whole-document permission.
        QString status;   // of the edit guard, else of the delete guard
    };
    // The cases with two conditions fix the order. The backup server refuses even with doz1 set
    // and gives no text. With doz1 a posted header can be edited even in a locked year, yet adding
    // and deleting stay refused. Another operator's document is refused if ownDocumentsOnly is on
    // and mayEditOthers is off.
    const Case cases[] = {
        {"plain", [](HeaderGuardState&) {}, false, false, false, {}},
        {"backup server", [](HeaderGuardState& s) { s.liveServer = false; s.doz1 = true; }, true, true, true, {}},
        {"program writes a posted header", [](HeaderGuardState& s) { s.doz1 = true; s.nalog = QStringLiteral("10-0001"); s.yearLockedOrViewOnly = true; },
         true, false, true, kStatusYearLocked},
        {"posted", [](HeaderGuardState& s) { s.nalog = QStringLiteral(" 10-0001"); }, false, true, false, {}},
        {"changes off", [](HeaderGuardState& s) { s.mozePromeni = false; s.mozeNov = false; s.yearLockedOrViewOnly = true; },
         true, true, true, kStatusYearLocked},
        {"year locked", [](HeaderGuardState& s) { s.yearLockedOrViewOnly = true; }, true, true, true, kStatusYearLocked},
        {"other operator, own documents only",
         [](HeaderGuardState& s) { s.headerUser = QStringLiteral("u2"); s.ownDocumentsOnly = true; }, false, true, false,
         kStatusOtherOperator},
        {"other operator, administrator",
         [](HeaderGuardState& s) { s.headerUser = QStringLiteral("u2"); s.ownDocumentsOnly = true; s.mayEditOthers = true; },
         false, false, false, {}},
        {"other operator, fl5 off", [](HeaderGuardState& s) { s.headerUser = QStringLiteral("u2"); }, false, false, false, {}},
        {"no whole-document permission", [](HeaderGuardState& s) { s.wholeDocument = false; }, false, false, true,
         kStatusWholeDocument},
        {"document guard refuses", [](HeaderGuardState& s) { s.documentLocked = true; }, false, false, true, {}},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so nothing set by one carries over to the next.
        HeaderGuardState s = base;
        c.set(s);
        const GuardVerdict edit = headerEditGuard(s);
        const GuardVerdict del = headerDeleteGuard(s);
        EXPECT_EQ(headerInsertGuard(s).refused, c.insertRefused) << c.what;
        EXPECT_EQ(edit.refused, c.editRefused) << c.what;
        EXPECT_EQ(del.refused, c.deleteRefused) << c.what;
        EXPECT_EQ(edit.status.isEmpty() ? del.status : edit.status, c.status) << c.what;
    }
}

TEST_F(IncomingTest, PostedHeaderRefusesEditsButTakesAVoucherNumber)
{
    goods.openIncoming(QStringLiteral("1"), false);
    db().exec(data::Sql("update dok1 set nalog='10-0001' where dokbroj1=?", {key(1)}));
    // The voucher number was written behind the loaded header, so the document is opened again for
    // the guard to see it.
    goods.openIncoming(QStringLiteral("1"), false);
    goods.Qvlez1.edit();
    EXPECT_TRUE(goods.Qvlez1.lastOperationAborted());
    // entering the voucher box sets doz1
    goods.doz1 = true;
    edit([&] { goods.Qvlez1.fieldByName(QStringLiteral("nalog"))->setAsString(QStringLiteral("10-0002")); });
    // The permission covers a single store: saving the header clears doz1, and the next edit of
    // the posted document would meet the guard again.
    EXPECT_FALSE(goods.doz1);
    EXPECT_EQ(db().scalar(data::Sql("select nalog from dok1 where dokbroj1=?", {key(1)})).toString(),
              QStringLiteral("10-0002"));
}

TEST_F(IncomingTest, FieldRulesOfTheHeader)
{
    // The two partners differ in the copied columns, so the header's plice and konto5 can be
    // traced to partner 5.
    db().exec(data::Sql("insert into firmi (kn_fgr, firma, cfirma, fir_ime, plice, konto5) values"
                        " ('1#1', 5, '1#1#5', 'Добавувач', 1, '2200'), ('1#1', 6, '1#1#6', 'Друг', 0, '')"));
    goods.openIncoming(QStringLiteral("1"), false);
    auto f = [this](const char* name) { return goods.Qvlez1.fieldByName(QLatin1String(name)); };
    // The date is set before the number of days. The typed 2023 date becomes 10 June 2025, the
    // invoice date follows it, and 15 days later gives 25 June as valuta2.
    edit([&] {
        f("data")->setAsDate(QDate(2023, 6, 10));
        f("dval")->setAsInteger(15);
        f("firma")->setAsInteger(5);
        f("orderno")->setAsString(QStringLiteral("пор1"));
        f("pobaruva_f")->setAsCurrency(core::Currency::fromString(QStringLiteral("100.60")));
        f("vogotovo")->setAsInteger(1);
    });
    EXPECT_EQ(f("data")->asDate(), QDate(2025, 6, 10));
    EXPECT_EQ(f("dfak")->asDate(), QDate(2025, 6, 10));
    EXPECT_EQ(f("valuta2")->asDate(), QDate(2025, 6, 25));
    EXPECT_EQ(header("cfirma"), QStringLiteral("1#1#5"));
    EXPECT_EQ(header("fir_ime"), QStringLiteral("Добавувач"));
    EXPECT_EQ(header("plice"), QStringLiteral("1"));
    EXPECT_EQ(header("konto5"), QStringLiteral("2200"));
    // The order number is stored in its converted form, and the same text is kept in prenlot,
    // where the lines take their first lot from.
    EXPECT_EQ(header("orderno"), goods.prenlot);
    EXPECT_NE(header("orderno"), QStringLiteral("пор1"));
    // The amount 100.60 arrives in dolguva_f rounded to the whole unit, 101.
    EXPECT_EQ(f("dolguva_f")->asCurrency(), core::Currency::fromUnits(101));

    // Changing the partner asks; No keeps the old one.
    ui->dialogs().expectQuestion(ui::Answer::No, QStringLiteral("Изменувате постоечка фирма 5 во 6"));
    // The No answer puts the old number back into the field within the same edit, so the store
    // that follows keeps partner 5.
    edit([&] { f("firma")->setAsInteger(6); });
    EXPECT_EQ(f("firma")->asInteger(), 5);
}

TEST_F(IncomingTest, DuplicateInvoiceWarnsAndVoucherFollowsTheInvoice)
{
    db().exec(data::Sql("insert into firmi (kn_fgr, firma, cfirma, fir_ime) values ('1#1', 5, '1#1#5', 'Добавувач')"));
    document(M1, Prd, 1, QDate(2025, 3, 1), {});
    // The first document gets the same partner and invoice number that are typed into the second
    // one below.
    db().exec(data::Sql("update dok1 set firma=5, faktura='F-7' where dokbroj1=?", {key(1)}));
    goods.openIncoming(QStringLiteral("2"), false);
    bool listed = false;
    goods.duplicateInvoice.subscribe([&] { listed = true; });
    auto f = [this](const char* name) { return goods.Qvlez1.fieldByName(QLatin1String(name)); };
    edit([&] {
        f("firma")->setAsInteger(5);
        f("faktura")->setAsString(QStringLiteral("F-7"));
    });
    EXPECT_TRUE(listed);
    // One row: the earlier document is listed and the one being edited is not counted as its own
    // duplicate.
    EXPECT_EQ(goods.Qdupfak.recordCount(), 1);
    EXPECT_TRUE(ui->dialogs().messages().contains(QStringLiteral("Оваа фактура претходно е веќе книжена во овој магацин/продавница")));
    // The duplicate is a warning and not a refusal, so the typed number stays and the description
    // is built from it.
    EXPECT_EQ(header("faktura"), QStringLiteral("F-7"));
    EXPECT_EQ(header("opis"), QStringLiteral("Влезна ф-ра бр.F-7"));

    edit([&] { f("nalog")->setAsString(QStringLiteral("10-0003")); });
    // The voucher number was entered on document 2 but is read here from document 1: it passes to
    // the other document with the same invoice.
    EXPECT_EQ(db().scalar(data::Sql("select nalog from dok1 where dokbroj1=?", {key(1)})).toString(),
              QStringLiteral("10-0003"));
    EXPECT_EQ(status, QStringLiteral("Налог"));
}

// Document 1 gets rows in all six tables that rowsOf counts, document 2 a header and a line. The
// second document shows whether a delete reaches too far.
class IncomingDeleteTest : public IncomingTest {
protected:
    void SetUp() override
    {
        IncomingTest::SetUp();
        // The colour and sizes on this line produce the sizeskol rows, which the failing trigger
        // test needs in order to fire.
        document(M1, Prd, 1, QDate(2025, 3, 1), {{QStringLiteral("A1"), "2", "1", QStringLiteral("RED"), {1, 1}}});
        document(M1, Prd, 2, QDate(2025, 3, 2), {{QStringLiteral("A1"), "1"}});
        for (const char* table : {"sbroevi", "dok_link", "uvoz2"})
            db().exec(data::Sql(QStringLiteral("insert into %1 (dokbroj1) values (?)").arg(QLatin1String(table)), {key(1)}));
        // The number exists already, so this opens document 1 and makes it the current one for
        // deleteIncoming.
        goods.openIncoming(QStringLiteral("1"), false);
    }
    // Adds up the document's rows over the six tables. A sum of 0 means that nothing is left in
    // any of them, since counts cannot cancel each other out.
    qint64 rowsOf(int broj)
    {
        qint64 n = 0;
        for (const char* table : {"dok1", "dok2", "sbroevi", "dok_link", "sizeskol", "uvoz2"})
            n += db().scalar(data::Sql(QStringLiteral("select count(*) from %1 where dokbroj1=?").arg(QLatin1String(table)),
                                       {key(broj)}))
                     .toLongLong();
        return n;
    }
};

TEST_F(IncomingDeleteTest, NeedsTheWholeDocumentPermission)
{
    const qint64 before = rowsOf(1);
    EXPECT_FALSE(goods.deleteIncoming());
    // The permission is off unless a test turns it on. The refusal comes back as false with a
    // status text, not as an exception.
    EXPECT_EQ(status, kStatusWholeDocument);
    EXPECT_EQ(rowsOf(1), before);
}

TEST_F(IncomingDeleteTest, RemovesEveryRowOfTheDocumentAndLogsIt)
{
    shell.setWholeDocument(true);
    ASSERT_TRUE(goods.deleteIncoming());
    EXPECT_EQ(rowsOf(1), 0);
    // Two rows are the header and the single line of document 2, both untouched.
    EXPECT_EQ(rowsOf(2), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select opis from log_file where aktivnost='Brisenje na vlezen dokument'")).toString(),
              QStringLiteral("M1 Приемница 1   0.00"));
    // With document 1 gone, the list has to stand on the document that remains.
    EXPECT_EQ(listBroj(), 2);
}

TEST_F(IncomingDeleteTest, AFailureMidwayLeavesTheWholeDocument)
{
    shell.setWholeDocument(true);
    const qint64 before = rowsOf(1);
    // The trigger makes the server reject the delete from sizeskol, which fails the operation
    // partway through the tables.
    db().exec(QStringLiteral("create trigger sizeskol_fails before delete on sizeskol for each row"
                             " signal sqlstate '45000' set message_text='injected'"));
    EXPECT_THROW(goods.deleteIncoming(), data::DbError);
    // Removed before the checks, so a failing expectation cannot leave the trigger in the
    // database.
    db().exec(QStringLiteral("drop trigger sizeskol_fails"));
    EXPECT_EQ(rowsOf(1), before);
    // The log entry belongs to the same unit as the deletes, so a delete that was rolled back must
    // not be recorded as done.
    EXPECT_EQ(count("select count(*) from log_file where aktivnost='Brisenje na vlezen dokument'"), 0);
    EXPECT_EQ(listBroj(), 1);
}

} // namespace
} // namespace kovra::goods::testing
