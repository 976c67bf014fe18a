// The offer and order header: numbering ("Нова" and the number box), the
// new header's defaults and field rules, calculated fields, the closed test,
// saving as the list moves, and deleting a whole document.

#include "goods/document.h"
#include "goods/numbering.h"
#include "offers_fixture.h"

namespace kovra::sales::testing {
namespace {

using core::Currency;

// Adds a second warehouse, two operators holding f02 and a fixed clock to the offers chain. The
// callbacks it installs record guard texts and pauses in its own members, so a test can check a
// refusal or a wait. The setup only writes tables; a test sees its rows and session settings once
// openChain has run.
class OffersTest : public OffersFixture {
protected:
    // One value serves as the second warehouse, as u1's warehouse group and as the workstation's
    // shop. The SQL in SetUp spells it out as a literal, so a change here must be made there too.
    static inline const QString P1 = QStringLiteral("P1");

    void SetUp() override
    {
        OffersFixture::SetUp();
        warehouse(P1);
        // Price group 4 differs from the partner's 2 and from the 3 and 5 that single tests set,
        // so the group found in a header tells which source it was taken from.
        db().exec(data::Sql("update mag set cgrupa=4 where mag=?", {P1}));
        for (const char* user : {"u1", "u2"})
            scenario.user(QLatin1String(user), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        // u1's warehouse group is P1 (the group's warehouses are those he sees).
        db().exec(QStringLiteral("update users set grm2='P1' where user_id='u1'"));
        // There is no condition on purpose of the data: every warehouse, M1 as well as P1, joins
        // u1's group, so the offers of both can appear in his lists.
        db().exec(QStringLiteral("update mag set grm2='P1'"));
        db().exec(QStringLiteral("update comp set user_id='u1', prod_mp='P1' where comp_id='ws1'"));
        // A fixed day makes the date defaults exact: a new header and a confirmation must both
        // carry 2025-06-10, and a rate looked up for today needs a row of that day.
        shell.clock = [] { return QDateTime(QDate(2025, 6, 10), QTime(10, 0)); };
        goods.guardStatus = [this](const QString& s) { status = s; };
        // The wait before a number is proposed is recorded instead of slept, which keeps the tests
        // quick and lets them check its length.
        offers.pause = [this](int ms) { waits << ms; };
        db().exec(data::Sql(
            "insert into firmi (kn_fgr, firma, cfirma, fir_ime, cgrupa, email, fir_tel1, fir_tel2, fir_adresa, fir_mesto)"
            " values ('1#1', 12, '1#1#12', 'Фирма 12', 2, 'f12@example.mk', '070111', '', 'Илинденска 5', 'Битола')"));
    }
    // A stored offer of operator `user` with lines of the items given (empty: a line without an item).
    void offer(const QString& dok, int broj, const QString& user, const QStringList& items, const QString& mag = M1)
    {
        // An empty list of items stores a header with no lines, while a list holding one blank
        // item stores a header with one line. The numbering rules treat these two documents
        // differently.
        QList<Line> lines;
        for (const QString& i : items)
            lines.append({i, "1"});
        document(mag, dok, broj, QDate(2025, 3, 1), lines);
        // The owner is written afterwards by document key, because document() is given no
        // operator. Numbering depends on the owner when the last document has just one line
        // without an item.
        db().exec(data::Sql("update dok1 set user_id=? where dokbroj1=?", {user, goods::dokbroj1(kcg(), mag, dok, broj)}));
    }
    data::Field* header(const char* name) { return offers.Qprof1.fieldByName(QLatin1String(name)); }
    qint64 listNumber() { return offers.Qprof.fieldByName(QStringLiteral("broj"))->asLargeInt(); }
    qint64 documents() { return count("select count(*) from dok1"); }
    // Reads the table itself, so a value still held in the header's cache does not show. That is
    // how the tests tell a posted header from a written one. The column name is spliced into the
    // SQL because a name can't be bound; the key is bound.
    QString stored(const char* column, const QString& key)
    {
        return db()
            .scalar(data::Sql(QStringLiteral("select %1 from dok1 where dokbroj1=?").arg(QLatin1String(column)), {key}))
            .toString();
    }
    // Messages pile up over the whole test, so a test that asks more than once must clear them
    // before the next proposal.
    bool warned() { return ui->dialogs().messages().contains(QStringLiteral("Внимавајте, последниот документ е празен и не се зафаќа нов !")); }
    // A new header of the current kind numbered `broj`, in insert state.
    void newHeader(qint64 broj)
    {
        // Needs an open chain, the switch for new documents and an operator with the right,
        // otherwise the append is aborted. A failed assertion here leaves only this helper, not
        // the calling test. The row stays in insert state until the caller cancels or saves it.
        offers.Qprof1.append();
        ASSERT_FALSE(offers.Qprof1.lastOperationAborted());
        header("broj")->setAsLargeInt(broj);
    }

    QString status;
    QList<int> waits;
};

// The kind picked goes into the session record; a service job's list keeps
// to the workstation's shop, the other kinds' lists show every warehouse.
TEST_F(OffersTest, TheKindFollowsTheSessionAndAServiceListItsShop)
{
    // Each kind gets number 1 in M1 and number 2 in P1. The offers list must therefore show two
    // rows, and the service list only number 2.
    offer("srvs", 1, "u1", {"A1"}, M1);
    offer("srvs", 2, "u1", {"A1"}, P1);
    offer("pon", 1, "u1", {"A1"}, M1);
    offer("pon", 2, "u1", {"A1"}, P1);
    openChain(QStringLiteral("pon"));
    EXPECT_EQ(offers.Qprof.recordCount(), 2);
    // Moving to another kind is the whole trigger: the session record, the list and the header
    // must follow with no further open call from the test.
    ASSERT_TRUE(offers.Qdok_prof.locate(QStringLiteral("dok"), QStringLiteral("srvs")));
    EXPECT_EQ(shell.Qcomp.fieldByName(QStringLiteral("dok_prof"))->asString(), QStringLiteral("srvs"));
    ASSERT_TRUE(offers.Qprof.isActive());
    EXPECT_EQ(offers.Qprof.recordCount(), 1);
    EXPECT_EQ(offers.Qprof.fieldByName(QStringLiteral("mag"))->asString(), P1);
    EXPECT_TRUE(offers.Qprof1.isActive());
    EXPECT_EQ(offers.Qprof1.fieldByName(QStringLiteral("dokbroj1"))->asString(),
              goods::dokbroj1(kcg(), P1, QStringLiteral("srvs"), 2));
}

// ---------------------------------------------------------------- numbering

TEST_F(OffersTest, NewProposesTheNextNumberOrTheEmptyLastDocument)
{
    struct Case {
        const char* what;
        const char* dok;
        std::function<void()> seed;
        qint64 proposed;
        bool warned;
    };
    // A last document without lines is offered again whoever owns it, one with a single itemless
    // line only to its owner, and a service job never. Otherwise the number after the highest one
    // is taken: with 4 in P1 and 9 in M1 a service job gets 5, since its list leaves out M1, while
    // offers numbered 4 and 6 in the two warehouses give 7.
    const Case cases[] = {
        {"an empty list", "pon", [] {}, 1, false},
        {"last document without lines, another operator's", "pon",
         [this] {
             offer("pon", 3, "u1", {"A1"});
             offer("pon", 4, "u2", {});
         },
         4, true},
        {"own last document with one line without an item", "pon", [this] { offer("pon", 4, "u1", {""}); }, 4, true},
        {"another operator's last document with one empty line", "pon", [this] { offer("pon", 4, "u2", {""}); }, 5, false},
        {"last document with an item", "pon", [this] { offer("pon", 4, "u1", {"A1"}); }, 5, false},
        {"a service job's empty last document", "srvs", [this] { offer("srvs", 4, "u1", {}, P1); }, 5, false},
        {"a service job's list keeps to the workstation's shop", "srvs",
         [this] {
             offer("srvs", 4, "u1", {"A1"}, P1);
             offer("srvs", 9, "u1", {"A1"}, M1);
         },
         5, false},
        {"numbers run over the kind's warehouses", "pon",
         [this] {
             offer("pon", 4, "u1", {"A1"});
             offer("pon", 6, "u1", {"A1"}, P1);
         },
         7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases reuse the same numbers, so the rows of the case before must be gone before the
        // next seed runs.
        db().exec(QStringLiteral("delete from dok2"));
        db().exec(QStringLiteral("delete from dok1"));
        c.seed();
        openChain(QLatin1String(c.dok));
        // Cleared after the chain is opened, so that the message and the pause checked below can
        // come only from the proposal.
        ui->dialogs().clearShown();
        waits.clear();
        const Dm1Offers::Proposal p = offers.proposeOfferNumber();
        EXPECT_EQ(p.broj, c.proposed);
        EXPECT_EQ(p.lastEmpty, c.warned);
        EXPECT_EQ(warned(), c.warned);
        // An unfiltered list pauses exactly once, for 100 to 199 ms. The range is checked rather
        // than a value, so the length may vary within it.
        ASSERT_EQ(waits.size(), 1);
        EXPECT_GE(waits[0], 100);
        EXPECT_LT(waits[0], 200);
    }
}

// A filtered list proposes after the kind's highest number, the rows it
// hides counted, without the wait.
TEST_F(OffersTest, AFilteredListProposesAfterTheKindsHighestNumber)
{
    offer("pon", 1, "u1", {"A1"});
    offer("pon", 2, "u1", {"A1"});
    offer("pon", 3, "u2", {});
    openChain(QStringLiteral("pon"));
    // Only number 1 stays visible. Counting the visible rows alone would propose 2, but the hidden
    // number 3 is the highest and has no lines, so 3 is proposed again with the warning.
    offers.Qprof.setFilter([](const data::Dataset& ds) { return ds.fieldByName(QStringLiteral("broj"))->asInteger() == 1; });
    offers.Qprof.setFiltered(true);
    const Dm1Offers::Proposal p = offers.proposeOfferNumber();
    EXPECT_EQ(p.broj, 3);
    EXPECT_TRUE(warned());
    EXPECT_TRUE(waits.isEmpty());
    // Number 3 gets a line with an item behind the open list's back. The next proposal must be 4
    // without reopening the list, so it has to look at the stored lines at the time of the call.
    db().exec(QStringLiteral("insert into dok2 (dokbroj1, itemno) select dokbroj1, 'A1' from dok1 where broj=3"));
    EXPECT_EQ(offers.proposeOfferNumber().broj, 4);
}

TEST_F(OffersTest, NumberBoxCreatesOnlyAMissingNumber)
{
    offer("pon", 3, "u2", {"A1"});
    openChain(QStringLiteral("pon"));
    struct Case {
        const char* typed;
        qint64 current;
        qint64 documents;
        bool created;
    };
    // The cases run in order on one open list and build on each other. Typing 0, -3 or abc leaves
    // the list on 3; 3 is only found; the first 5 creates a second document and the next 5 merely
    // opens it.
    const Case cases[] = {
        {"0", 3, 1, false}, {"", 3, 1, false}, {"-3", 3, 1, false}, {"abc", 3, 1, false},
        {"3", 3, 1, false}, {"5", 5, 2, true},  {"5", 5, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(offers.openOffer(QLatin1String(c.typed), false), c.created);
        EXPECT_EQ(listNumber(), c.current);
        EXPECT_EQ(documents(), c.documents);
    }
    // Without "Може нов" a missing number creates nothing.
    goods.profSwitches.mozeNov = false;
    // The refusal also leaves the list where it was, on number 5, rather than on an empty or
    // half-made header.
    EXPECT_FALSE(offers.openOffer(QStringLiteral("8"), false));
    EXPECT_EQ(documents(), 2);
    EXPECT_EQ(listNumber(), 5);
}

TEST_F(OffersTest, NewHeaderHasItsDefaultsAndIsInEuro)
{
    db().exec(QStringLiteral("update mag set cgrupa=3 where mag='P1'"));
    // The rate is dated on the fixed clock's day because the header's default date picks it; a
    // rate of another day would not prove which date was used.
    scenario.middleRate(QStringLiteral("EUR"), QDate(2025, 6, 10), 61.5);
    struct Case {
        const char* dok;
        QString mag;
    };
    // Without a partner the price group is the second warehouse's (the
    // operator's group P1).
    for (const Case& c : {Case{"pon", M1}, Case{"srvs", P1}}) {
        SCOPED_TRACE(c.dok);
        openChain(QLatin1String(c.dok));
        // The true argument marks the number as proposed, not typed. Both kinds are opened with M1
        // as outgoing warehouse, yet the service job must land in P1, the workstation's shop. The
        // header must reach the table within this call: the checks below read the table, and no
        // update may be left pending.
        ASSERT_TRUE(offers.openOffer(QStringLiteral("1"), true));
        const QString key = goods::dokbroj1(kcg(), c.mag, QLatin1String(c.dok), 1);
        EXPECT_EQ(offers.Qprof1.fieldByName(QStringLiteral("dokbroj1"))->asString(), key);
        EXPECT_EQ(stored("cbroj", key), QStringLiteral("00001-25M"));
        EXPECT_EQ(stored("mag", key), c.mag);
        EXPECT_EQ(stored("cmag", key), goods::cmag(Knig, Client, c.mag));
        EXPECT_EQ(stored("mag2", key), P1);
        EXPECT_EQ(stored("cg2", key), QStringLiteral("3"));
        EXPECT_EQ(stored("svaluta", key), QStringLiteral("EUR"));
        EXPECT_EQ(stored("symbol", key), QStringLiteral("€"));
        EXPECT_EQ(Currency::fromString(stored("kurs", key)), Currency::fromString(QStringLiteral("61.5")));
        EXPECT_EQ(stored("data", key), QStringLiteral("2025-06-10"));
        EXPECT_EQ(stored("valuta2", key), QStringLiteral("2025-06-10"));
        EXPECT_EQ(stored("dval", key), QStringLiteral("0"));
        EXPECT_EQ(stored("user_id", key), QStringLiteral("u1"));
        EXPECT_EQ(stored("kmc_id", key), QStringLiteral("u1"));
        EXPECT_EQ(listNumber(), 1);
        EXPECT_FALSE(offers.Qprof1.updatesPending());
    }
}

// Another workstation takes number 1 of the kind, in another warehouse,
// and has not committed: this one waits on the kind's numbering lock; the
// number proposed moves on to 2, the number typed is only opened.
TEST_F(OffersTest, ANumberTakenMeanwhileMovesOnOrIsOpened)
{
    for (const bool proposed : {true, false}) {
        SCOPED_TRACE(proposed ? "proposed" : "typed");
        db().exec(QStringLiteral("delete from dok1"));
        openChain(QStringLiteral("pon"));
        auto other = test::newConnection();
        other->begin();
        // The claim is made inside the other connection's open transaction, so its lock lasts
        // until that transaction ends. Number 1 is still free at this point, hence not taken.
        ASSERT_FALSE(goods::claimKindNumber(*other, kcg(), QStringLiteral("pon"), 1, false).taken);
        other->exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1) values (?,?,?,?,?,?,?,?)",
                              {Knig, Client, Godina, kcg(), P1, QStringLiteral("pon"), 1,
                               goods::dokbroj1(kcg(), P1, QStringLiteral("pon"), 1)}));
        bool created = false;
        // The other connection commits only once this call is waiting, so the call must look at
        // the number again after it gets the lock. A decision made before the wait would use 1
        // twice.
        test::commitOnceWaiting(*other, db(), [&] { created = offers.openOffer(QStringLiteral("1"), proposed); });
        EXPECT_EQ(created, proposed);
        EXPECT_EQ(db().scalar(QStringLiteral("select group_concat(broj order by broj) from dok1")).toString(),
                  proposed ? QStringLiteral("1,2") : QStringLiteral("1"));
        if (proposed) {
            EXPECT_EQ(listNumber(), 2);
        }
    }
}

TEST_F(OffersTest, InsertsAndEditsNeedTheirSwitchesAndTheRight)
{
    offer("pon", 1, "u1", {"A1"});
    openChain(QStringLiteral("pon"));
    // The first switch allows new documents and the second allows changes. Each is turned off
    // alone, so the aborted append and the aborted edit each have a single cause.
    goods.profSwitches = {false, true};
    offers.Qprof1.append();
    EXPECT_TRUE(offers.Qprof1.lastOperationAborted());
    goods.profSwitches = {true, false};
    offers.Qprof1.edit();
    EXPECT_TRUE(offers.Qprof1.lastOperationAborted());
    scenario.user(QStringLiteral("u3"), QStringLiteral("Без право"));
    db().exec(QStringLiteral("update comp set user_id='u3' where comp_id='ws1'"));
    // The session has to be opened again before the new operator counts. Both switches are then
    // turned on, leaving the missing right as the only reason for the refusals.
    openChain(QStringLiteral("pon"));
    goods.profSwitches = {true, true};
    offers.Qprof1.edit();
    EXPECT_TRUE(offers.Qprof1.lastOperationAborted());
    EXPECT_EQ(status, goods::kStatusNoRight);
    offers.Qprof1.append();
    EXPECT_TRUE(offers.Qprof1.lastOperationAborted());
}

// ---------------------------------------------------------------- field rules

TEST_F(OffersTest, DateValidityAndRate)
{
    scenario.middleRate(QStringLiteral("EUR"), QDate(2025, 3, 15), 61.6);
    scenario.middleRate(QStringLiteral("USD"), QDate(2025, 3, 15), 55.1);
    openChain(QStringLiteral("pon"));
    newHeader(1);
    // Currency and days of validity are set before the date, so the date change itself has to
    // bring in the rate and the due date.
    header("svaluta")->setAsString(QStringLiteral("EUR"));
    header("dval")->setAsInteger(10);
    // A date typed in 2024 keeps its day and month but moves to 2025. Ten days on, the due date is
    // 25 March, and the rate is the one of 15 March 2025, not of the date typed.
    header("data")->setAsDate(QDate(2024, 3, 15));
    EXPECT_EQ(header("data")->asDate(), QDate(2025, 3, 15));
    EXPECT_EQ(header("valuta2")->asDate(), QDate(2025, 3, 25));
    EXPECT_EQ(header("kurs")->asCurrency(), Currency::fromString(QStringLiteral("61.6")));
    EXPECT_TRUE(header("dfak")->isNull()) << "the date does not confirm";
    header("svaluta")->setAsString(QStringLiteral("USD"));
    EXPECT_EQ(header("kurs")->asCurrency(), Currency::fromString(QStringLiteral("55.1")));
    // The same rule from the other side: with the date already in place, changing the days moves
    // the due date, and 1 June plus 30 days is 1 July.
    header("data")->setAsDate(QDate(2025, 6, 1));
    header("dval")->setAsInteger(30);
    EXPECT_EQ(header("valuta2")->asDate(), QDate(2025, 7, 1));
    // Closing the header writes an edit still in progress, so the unfinished row is dropped before
    // teardown closes the queries.
    offers.Qprof1.cancel();
}

TEST_F(OffersTest, PartnerRulesOfOffersAndServiceJobs)
{
    for (const char* dok : {"pon", "srvs"}) {
        SCOPED_TRACE(dok);
        const bool service = QLatin1String(dok) == u"srvs";
        openChain(QLatin1String(dok));
        newHeader(1);
        // One assignment fills the partner's key, name and price group and moves the ledger's
        // partner query to him. A service job also copies his name and contact details, and mzr is
        // the name in Latin capitals.
        header("firma")->setAsInteger(12);
        EXPECT_EQ(header("cfirma")->asString(), QStringLiteral("1#1#12"));
        EXPECT_EQ(header("fir_ime")->asString(), QStringLiteral("Фирма 12"));
        EXPECT_EQ(header("cg2")->asString(), QStringLiteral("2"));
        EXPECT_EQ(ledger.Qfirmi.fieldByName(QStringLiteral("firma"))->asInteger(), 12);
        EXPECT_EQ(header("vozac")->asString(), service ? QStringLiteral("Фирма 12") : QString());
        EXPECT_EQ(header("vozilo")->asString(), service ? QStringLiteral("f12@example.mk") : QString());
        EXPECT_EQ(header("opis")->asString(), service ? QStringLiteral("070111  Илинденска 5 Битола") : QString());
        EXPECT_EQ(header("mzr")->asString(), service ? QStringLiteral("FIRMA 12") : QString());
        // Back to no partner: a service job's price group follows it, an
        // offer's stays; a client named already keeps his details.
        header("cg2")->setAsString(QStringLiteral("3"));
        header("vozac")->setAsString(QStringLiteral("Петар"));
        header("firma")->setAsInteger(0);
        EXPECT_EQ(header("cg2")->asString(), service ? QStringLiteral("0") : QStringLiteral("3"));
        EXPECT_EQ(header("vozac")->asString(), QStringLiteral("Петар"));
        EXPECT_EQ(header("mzr")->asString(), service ? QStringLiteral("PETAR") : QString());
        offers.Qprof1.cancel();
    }
}

TEST_F(OffersTest, WarehouseAndTextRules)
{
    db().exec(QStringLiteral("update mag set cgrupa=5 where mag='M1'"));
    for (const char* dok : {"pon", "srvs"}) {
        SCOPED_TRACE(dok);
        const bool service = QLatin1String(dok) == u"srvs";
        openChain(QLatin1String(dok));
        newHeader(1);
        // Typed in Cyrillic, in lower case and with spaces around it, the code must be trimmed,
        // turned into Latin and capitalised before the lookup; cmag is then built from the cleaned
        // code.
        header("mag")->setAsString(QStringLiteral(" м1 "));
        EXPECT_EQ(header("mag")->asString(), M1);
        EXPECT_EQ(header("cmag")->asString(), goods::cmag(Knig, Client, M1));
        header("mag2")->setAsString(QStringLiteral("м1"));
        EXPECT_EQ(header("mag2")->asString(), M1);
        EXPECT_EQ(header("cg2")->asString(), QStringLiteral("5")) << "no partner: the warehouse's group";
        header("orderno")->setAsString(QStringLiteral("рн-5"));
        EXPECT_EQ(header("orderno")->asString(), QStringLiteral("RN-5"));
        // Unlike orderno, which is normalised for both kinds, this text is changed only on a
        // service job. An offer keeps it exactly as typed, spaces included.
        header("datafak")->setAsString(QStringLiteral(" лаптоп "));
        EXPECT_EQ(header("datafak")->asString(), service ? QStringLiteral("LAPTOP") : QStringLiteral(" лаптоп "));
        header("user_id")->setAsString(QStringLiteral("u2"));
        EXPECT_EQ(header("kmc_id")->asString(), QStringLiteral("u2"));
        offers.Qprof1.cancel();
    }
}

TEST_F(OffersTest, FlagsCallTheirFollowers)
{
    // A1 stands on two lines so that the reservation check can show each item queued once per
    // warehouse: three lines give two entries.
    offer("pon", 1, "u1", {"A1", "B2", "A1"});
    openChain(QStringLiteral("pon"));
    int recalcs = 0, workOrders = 0;
    offers.linesToRecalc.subscribe([&] { ++recalcs; });
    offers.workOrdersRefresh = [&] { ++workOrders; };
    // Emptied first, so that the rows read below come from the reservation flag alone.
    goods.stock.Mnesred.emptyTable();
    offers.Qprof1.edit();
    header("fl6")->setAsInteger(1);
    EXPECT_EQ(recalcs, 1);
    header("rezerv")->setAsInteger(1);
    QStringList queued;
    for (goods.stock.Mnesred.first(); !goods.stock.Mnesred.eof(); goods.stock.Mnesred.next())
        queued << goods.stock.Mnesred.fieldByName(QStringLiteral("mag"))->asString() + u'/' +
                      goods.stock.Mnesred.fieldByName(QStringLiteral("itemno"))->asString();
    // Sorted because the order in which items are queued is not part of the rule.
    queued.sort();
    EXPECT_EQ(queued, (QStringList{QStringLiteral("M1/A1"), QStringLiteral("M1/B2")}));
    header("plan_broj")->setAsInteger(4);
    header("rn_vid")->setAsString(QStringLiteral("P"));
    EXPECT_EQ(workOrders, 2);
    offers.Qprof1.cancel();
}

TEST_F(OffersTest, CalculatedFields)
{
    offer("pon", 1, "u1", {"A1"});
    // The parts are uneven so that a missing one shows in the total: vkup03 is 1 + 2.5 + 3 + 4 =
    // 10.50, osn03 is 100 + 1 + 1 + 1.25 = 103.25, and ostatok is 90.5 - 40 = 50.50.
    db().exec(QStringLiteral("update dok1 set data='2025-06-01', dval=30, vkup00=1, vkup01=2.5, vkup02=3, vkup05=4,"
                             " ddv1=1, ddv2=2, ddv5=3, ddv01=0.1, ddv02=0.2, ddv05=0.3, osn0=100, osn1=1, osn2=1,"
                             " osn5=1.25, vkup3=90.5, iznosdev=40"));
    openChain(QStringLiteral("pon"));
    auto money = [this](const char* name) { return header(name)->asCurrency().toString(2); };
    EXPECT_EQ(money("vkup03"), QStringLiteral("10.50"));
    EXPECT_EQ(money("ddv3"), QStringLiteral("6.00"));
    EXPECT_EQ(money("ddv03"), QStringLiteral("0.60"));
    EXPECT_EQ(money("osn03"), QStringLiteral("103.25"));
    EXPECT_EQ(money("osn012"), QStringLiteral("103.25"));
    EXPECT_EQ(money("rab5"), QStringLiteral("9.50"));
    EXPECT_EQ(money("ostatok"), QStringLiteral("50.50"));
    EXPECT_EQ(header("ddvaluta")->asDate(), QDate(2025, 7, 1));
}

// ---------------------------------------------------------------- closed state and saving

TEST_F(OffersTest, ConfirmationStampsTheDateAndClosesTheDocument)
{
    offer("pon", 1, "u1", {"A1"});
    openChain(QStringLiteral("pon"));
    // True means the document is closed to changes, so an unconfirmed offer must give false while
    // changes are switched on.
    EXPECT_FALSE(goods.DaliMatProf());
    offers.Qprof1.edit();
    // The stamp is the clock's day, 10 June, not the document's own date of 1 March. It is set in
    // the header at once and reaches the table with the Qprofapdate call below.
    header("fl5")->setAsInteger(1);
    EXPECT_EQ(header("dfak")->asDate(), QDate(2025, 6, 10));
    offers.Qprofapdate();
    const QString key = goods::dokbroj1(kcg(), M1, QStringLiteral("pon"), 1);
    EXPECT_EQ(stored("fl5", key), QStringLiteral("1"));
    EXPECT_EQ(stored("dfak", key), QStringLiteral("2025-06-10"));
    EXPECT_TRUE(goods.DaliMatProf());

    // Ready (fl4) closes too; both off and "Може промени" decide again.
    db().exec(QStringLiteral("update dok1 set fl5=0, fl4=1"));
    // The flags were changed in the table directly, so the chain is opened again to load them. The
    // switch further down is read at each call and needs no reopening.
    openChain(QStringLiteral("pon"));
    EXPECT_TRUE(goods.DaliMatProf());
    db().exec(QStringLiteral("update dok1 set fl4=0"));
    openChain(QStringLiteral("pon"));
    EXPECT_FALSE(goods.DaliMatProf());
    goods.profSwitches.mozePromeni = false;
    EXPECT_TRUE(goods.DaliMatProf());
}

TEST_F(OffersTest, ListMovesWriteThePendingHeaderAndFollowTheRow)
{
    offer("pon", 1, "u1", {"A1"});
    offer("pon", 2, "u1", {"A1"});
    // Only number 2 has a partner, so finding partner 12 after the move proves that the ledger
    // followed the list.
    db().exec(QStringLiteral("update dok1 set firma=12 where broj=2"));
    openChain(QStringLiteral("pon"));
    ASSERT_TRUE(offers.Qprof.locate(QStringLiteral("broj"), 1));
    QList<qint64> shown;
    // Subscribed after the list stands on number 1, so the only number reported is that of the
    // move to 2.
    offers.numberShown.subscribe([&](qint64 broj) { shown << broj; });
    offers.Qprof1.edit();
    header("opis")->setAsString(QStringLiteral("изменет"));
    offers.Qprof1.post();
    const QString first = goods::dokbroj1(kcg(), M1, QStringLiteral("pon"), 1);
    EXPECT_NE(stored("opis", first), QStringLiteral("изменет")) << "kept in the cache";
    // Leaving the row is what writes the posted header. Without that step the change would be lost
    // when the header of number 2 is loaded.
    ASSERT_TRUE(offers.Qprof.locate(QStringLiteral("broj"), 2));
    EXPECT_EQ(stored("opis", first), QStringLiteral("изменет"));
    EXPECT_EQ(shown, QList<qint64>{2});
    EXPECT_EQ(ledger.Qfirmi.fieldByName(QStringLiteral("firma"))->asInteger(), 12);

    offers.Qprof1.edit();
    header("opis")->setAsString(QStringLiteral("затворен"));
    // The header is still in edit state and was never posted, yet closing it must save the text.
    offers.Qprof1.close();
    EXPECT_EQ(stored("opis", goods::dokbroj1(kcg(), M1, QStringLiteral("pon"), 2)), QStringLiteral("затворен"));
}

// ---------------------------------------------------------------- deleting

class OffersDeleteTest : public OffersTest {
protected:
    // Gives each line a size row and offer 1 a link row. Offer 1 thus has 1 header, 2 lines, 2
    // sizes and 1 link, 6 rows in all, and offer 2 has 1 + 1 + 1 = 3. Whole-document mode is on
    // because deletion is refused without it.
    void SetUp() override
    {
        OffersTest::SetUp();
        offer("pon", 1, "u1", {"A1", "B2"});
        offer("pon", 2, "u1", {"A1"});
        db().exec(QStringLiteral("insert into sizeskol (dokbroj1, iddok2, vi, icolor)"
                                 " select dokbroj1, iddok2, 1, 'RED' from dok2 where dok='pon'"));
        db().exec(data::Sql("insert into dok_link (dokbroj1) values (?)", {key(1)}));
        shell.setWholeDocument(true);
        openChain(QStringLiteral("pon"));
        ASSERT_TRUE(offers.Qprof.locate(QStringLiteral("broj"), 1));
    }
    // Hides the fixture's key with its kind and warehouse arguments, so tests of this class pass
    // just a number and get an offer of M1.
    QString key(int broj) { return goods::dokbroj1(kcg(), M1, QStringLiteral("pon"), broj); }
    qint64 rowsOf(int broj)
    {
        qint64 n = 0;
        for (const char* table : {"dok1", "dok2", "sizeskol", "dok_link"})
            n += db().scalar(data::Sql(QStringLiteral("select count(*) from %1 where dokbroj1=?").arg(QLatin1String(table)),
                                       {key(broj)}))
                     .toLongLong();
        return n;
    }
};

TEST_F(OffersDeleteTest, RefusalsKeepTheDocument)
{
    const qint64 before = rowsOf(1);
    ASSERT_EQ(before, 6);
    shell.setWholeDocument(false);
    EXPECT_FALSE(offers.deleteOffer());
    EXPECT_EQ(status, goods::kStatusWholeDocument);
    shell.setWholeDocument(true);
    goods.profSwitches.mozePromeni = false;
    EXPECT_FALSE(offers.deleteOffer());
    // Turned on again so that the confirmation set next is the only thing left to refuse the
    // deletion. The chain is then reopened to load that flag, and the list put back on offer 1.
    goods.profSwitches.mozePromeni = true;
    db().exec(data::Sql("update dok1 set fl5=1 where dokbroj1=?", {key(1)}));
    openChain(QStringLiteral("pon"));
    ASSERT_TRUE(offers.Qprof.locate(QStringLiteral("broj"), 1));
    EXPECT_FALSE(offers.deleteOffer());
    EXPECT_EQ(rowsOf(1), before);
    EXPECT_EQ(listNumber(), 1);
}

TEST_F(OffersDeleteTest, AnEmptyListDeletesNothing)
{
    db().exec(QStringLiteral("insert into dok1 (kcg, dok, dokbroj1) values ('1#1#2025', 'pon', '')"));
    openChain(QStringLiteral("porac"));
    // Headers and lines are counted over all kinds, so a deletion that strayed to another document
    // would show as well.
    const qint64 all = count("select count(*) from dok1") + count("select count(*) from dok2");
    EXPECT_FALSE(offers.deleteOffer());
    EXPECT_EQ(count("select count(*) from dok1") + count("select count(*) from dok2"), all);
}

TEST_F(OffersDeleteTest, RemovesEveryRowOfTheDocument)
{
    ASSERT_TRUE(offers.deleteOffer());
    EXPECT_EQ(rowsOf(1), 0);
    // The neighbour of the same kind and warehouse keeps its three rows, which shows that each
    // delete is bound to the document's key. The list then moves on to it with the header open.
    EXPECT_EQ(rowsOf(2), 3);
    EXPECT_EQ(listNumber(), 2);
    EXPECT_TRUE(offers.Qprof1.isActive());
}

TEST_F(OffersDeleteTest, AFailureBetweenTheStatementsLeavesEveryRow)
{
    const qint64 before = rowsOf(1);
    for (const char* table : {"sizeskol", "dok_link"}) {
        SCOPED_TRACE(table);
        // The trigger makes one delete statement fail, first on the sizes and then on the links.
        // Whatever was deleted before it must come back, so the statements have to share one
        // transaction.
        db().exec(QStringLiteral("create trigger fails_here before delete on %1 for each row"
                                 " signal sqlstate '45000' set message_text='injected'")
                      .arg(QLatin1String(table)));
        // The error must reach the caller and not turn into a plain false. List and header stay on
        // offer 1, so the chain remains usable and the second round can start from the same state.
        EXPECT_THROW(offers.deleteOffer(), data::DbError);
        // Dropped in each round because the next one creates a trigger of the same name.
        db().exec(QStringLiteral("drop trigger fails_here"));
        EXPECT_EQ(rowsOf(1), before);
        EXPECT_EQ(listNumber(), 1);
        EXPECT_TRUE(offers.Qprof1.isActive());
    }
}

} // namespace
} // namespace kovra::sales::testing
