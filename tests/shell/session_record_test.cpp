/*
 * Exercises the session record, dm->Qcomp, in which the program keeps tenant, client, year,
 * operator and the key strings built from them. A test sets source fields, posts, and reads back
 * what the post derived. Client data comes from two in-memory tables that the tests position
 * themselves, and the year is judged against a fixed clock. Posts are held back from the server
 * for a while, so what has arrived there is read through a new connection.
 */
#include "shell_fixture.h"

#include "data/memtable.h"

using namespace kovra;
using namespace kovra::test;
using data::FieldType;

namespace {

// Gives the record tenant 7, year 2024 and client 12 to start from, with two clients that differ
// in suffix and group so that a change of client shows in the derived fields.
class SessionRecordTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The session's year 2024 last: the chart group and the record are of it.
        Scenario(db())
            .tenant(7)
            .year(2023)
            .year(2025)
            .year(2024)
            .chartGroup(QStringLiteral("001"))
            .workstation(QStringLiteral("0A1B2C3D"), {{"client", 12}, {"lng", 1}, {"activ", 1}, {"knig0", 7}});

        clients.addFieldDef(QStringLiteral("client"), FieldType::Integer);
        clients.addFieldDef(QStringLiteral("cl_ime"), FieldType::String, 45);
        clients.addFieldDef(QStringLiteral("ime2"), FieldType::String, 40);
        clients.addFieldDef(QStringLiteral("obrazec"), FieldType::String, 3);
        clients.addFieldDef(QStringLiteral("grkplus"), FieldType::String, 5);
        clients.addFieldDef(QStringLiteral("gr_pl"), FieldType::String, 5);
        clients.addFieldDef(QStringLiteral("k_lista"), FieldType::Integer);
        clients.createTable();
        // Client 12 has a chart suffix and 13 has none, which covers both forms of the chart key.
        addClient(12, QStringLiteral("Фирма 12"), QStringLiteral("NP"), QStringLiteral("P1"));
        addClient(13, QStringLiteral("Фирма 13"), QString(), QStringLiteral("P2"));
        aktivni.addFieldDef(QStringLiteral("client"), FieldType::Integer);
        aktivni.addFieldDef(QStringLiteral("grkplus2"), FieldType::String, 2);
        aktivni.createTable();
        aktivni.append();
        aktivni.fieldByName(QStringLiteral("client"))->setAsInteger(12);
        aktivni.fieldByName(QStringLiteral("grkplus2"))->setAsString(QString());
        aktivni.post();

        dm->setClientLists(clients, aktivni);
        // The clock's year equals the session's year 2024, which the current-year flag is compared
        // with.
        dm->clock = [] { return QDateTime(QDate(2024, 5, 10), QTime(9, 0)); };
        // Years and languages are opened before the record, which takes values from both.
        dm->Qgod.open();
        dm->Qlang.open();
        dm->openQcomp(QStringLiteral("0A1B2C3D"), QStringLiteral("7"));
    }

    void addClient(int client, const QString& name, const QString& grkplus, const QString& gr_pl)
    {
        clients.append();
        clients.fieldByName(QStringLiteral("client"))->setAsInteger(client);
        clients.fieldByName(QStringLiteral("cl_ime"))->setAsString(name);
        clients.fieldByName(QStringLiteral("grkplus"))->setAsString(grkplus);
        clients.fieldByName(QStringLiteral("gr_pl"))->setAsString(gr_pl);
        clients.fieldByName(QStringLiteral("k_lista"))->setAsInteger(0);
        clients.post();
    }

    // Returns the field as text; tests that need a number read it with asInteger().
    QString f(const char* name) { return dm->Qcomp.fieldByName(QLatin1String(name))->asString(); }

    void set(const char* name, const QVariant& value)
    {
        // Starts an edit only from Browse, so several set() calls in a row collect in one edit and
        // reach one post.
        if (dm->Qcomp.state() == data::DatasetState::Browse)
            dm->Qcomp.edit();
        dm->Qcomp.fieldByName(QLatin1String(name))->setValue(value);
    }

    data::MemTable clients;
    data::MemTable aktivni;
};

} // namespace

TEST_F(SessionRecordTest, KeyStringsFollowTheScope)
{
    ASSERT_EQ(dm->Qcomp.recordCount(), 1);
    clients.locate(QStringLiteral("client"), 12);
    set("KNIG", 7);
    set("client", 12);
    set("podgrupa_kn", QStringLiteral("10"));
    set("grupaf", 3);
    set("grupap", 4);
    set("user_id", QStringLiteral("ADM"));
    set("godina", 2024);
    // One post derives all the keys, with parts joined by "#": 7, 12 and 2024 give "7#12#2024",
    // and podgrupa_kn adds "#10" to it.
    dm->Qcomp.post();
    EXPECT_EQ(f("kcg"), QStringLiteral("7#12#2024"));
    EXPECT_EQ(f("kcgp"), QStringLiteral("7#12#2024#10"));
    EXPECT_EQ(f("kn_cli"), QStringLiteral("7#12"));
    EXPECT_EQ(f("kn_user"), QStringLiteral("7#ADM"));
    EXPECT_EQ(f("kn_fgr"), QStringLiteral("7#3"));
    EXPECT_EQ(f("kn_pgr"), QStringLiteral("7#4"));
    EXPECT_EQ(f("gr_pl"), QStringLiteral("P1"));
    EXPECT_EQ(f("kn_cli_pl"), QStringLiteral("7#P1"));
    EXPECT_EQ(f("cl_ime"), QStringLiteral("Фирма 12"));
    // Chart group 001 with the client's suffix NP: no "#" before the suffix.
    EXPECT_EQ(f("grkplus"), QStringLiteral("NP"));
    EXPECT_EQ(f("grupak"), QStringLiteral("001"));
    EXPECT_EQ(f("kn_kgr"), QStringLiteral("7#001NP"));

    clients.locate(QStringLiteral("client"), 13);
    set("client", 13);
    // The year was not set again, so 2024 is kept in the key. The empty suffix of client 13 leaves
    // "7#001", with no trace of NP from before.
    dm->Qcomp.post();
    EXPECT_EQ(f("kn_kgr"), QStringLiteral("7#001"));
    EXPECT_EQ(f("kcg"), QStringLiteral("7#13#2024"));
    EXPECT_EQ(f("kn_cli_pl"), QStringLiteral("7#P2"));
    EXPECT_EQ(f("cl_ime"), QStringLiteral("Фирма 13"));
}

TEST_F(SessionRecordTest, NewYearTakesThePreviousChartGroupOrTheDefault)
{
    set("godina", 2025);
    // No chart group is stored for 2025, so the post takes 001 from 2024 and also writes it to
    // kngrupakon for the new year.
    dm->Qcomp.post();
    EXPECT_EQ(f("grupak"), QStringLiteral("001"));
    EXPECT_EQ(count(QStringLiteral("SELECT grupak FROM kngrupakon WHERE knig = 7 AND godina = 2025")), 1);
    // A new connection sees the row too, so it is really on the server, and the text comparison
    // keeps the leading zeros.
    EXPECT_EQ(newConnection()->scalar(QStringLiteral("SELECT grupak FROM kngrupakon WHERE knig = 7 AND godina = 2025")).toString(),
              QStringLiteral("001"));
    set("godina", 2022);
    // 2022 lies before all years set up, so there is no earlier group to take and the default 000
    // applies.
    dm->Qcomp.post();
    EXPECT_EQ(f("grupak"), QStringLiteral("000"));
    EXPECT_TRUE(f("kn_kgr").startsWith(QStringLiteral("7#000")));
}

TEST_F(SessionRecordTest, CalculatedFields)
{
    set("godina", 2025);
    dm->Qcomp.post();
    // Built from the last two digits of the year: 2025 gives "-25". The previous year 2024 goes
    // into lani and into the key kcg_pret, while the current-year flag is 0 because the clock says
    // 2024.
    EXPECT_EQ(f("cg2"), QStringLiteral("-25"));
    EXPECT_EQ(dm->Qcomp.fieldByName(QStringLiteral("tekgod"))->asInteger(), 0);
    EXPECT_EQ(dm->Qcomp.fieldByName(QStringLiteral("lani"))->asInteger(), 2024);
    EXPECT_EQ(f("kcg_pret"), QStringLiteral("7#12#2024"));
    set("godina", 2024);
    dm->Qcomp.post();
    EXPECT_EQ(dm->Qcomp.fieldByName(QStringLiteral("tekgod"))->asInteger(), 1);
    EXPECT_EQ(f("cg2"), QStringLiteral("-24"));
}

TEST_F(SessionRecordTest, ShopCodeIsStoredAsASearchKey)
{
    set("prod_mp", QStringLiteral("пж1"));
    // The Cyrillic letters become Latin capitals, п to P and ж to Z, and the digit stays.
    dm->Qcomp.post();
    EXPECT_EQ(f("prod_mp"), QStringLiteral("PZ1"));
}

TEST_F(SessionRecordTest, SessionEndClosesTheRecordOnTheServer)
{
    struct Case { int lng; int kept; };
    // Language 2 survives the end of the session, while 1 and 0 both end as 0.
    for (const Case c : {Case{1, 0}, Case{2, 2}, Case{0, 0}}) {
        set("lng", c.lng);
        set("activ", 1);
        // Each round posts activ as 1 again, because the previous comp0() set it to 0.
        dm->Qcomp.post();
        glaven0->comp0();
        // Reads through a connection of its own, so values still held in the session's record
        // cannot pass for stored ones.
        auto other = newConnection();
        auto rs = other->query(QStringLiteral("SELECT activ, knig0, lng FROM comp"));
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.value(0).toInt(), 0);
        EXPECT_EQ(rs.value(1).toInt(), 0);
        EXPECT_EQ(rs.value(2).toInt(), c.kept) << c.lng;
    }
}

TEST_F(SessionRecordTest, ChangesReachTheServerOnThe126thPost)
{
    auto note = [&] {
        // Connects anew on each call, so neither the session's pending changes nor an older
        // snapshot can colour the result.
        return newConnection()->scalar(QStringLiteral("SELECT comp_note FROM comp")).toString();
    };
    // The first 125 posts leave the server's note empty and the 126th sends the latest value.
    // Counting then starts over, so "127" stays local. An extra post of Qcomp in SetUp would shift
    // these numbers.
    for (int i = 1; i <= 125; ++i) {
        set("comp_note", QString::number(i));
        dm->Qcomp.post();
    }
    EXPECT_EQ(note(), QString());
    set("comp_note", QStringLiteral("126"));
    dm->Qcomp.post();
    EXPECT_EQ(note(), QStringLiteral("126"));
    set("comp_note", QStringLiteral("127"));
    dm->Qcomp.post();
    EXPECT_EQ(note(), QStringLiteral("126"));
}

TEST_F(SessionRecordTest, LanguageLookup)
{
    Scenario(db()).language(2, QStringLiteral("English"), QStringLiteral("ENG"));
    // The list was opened in SetUp, before this language existed, so it is reopened to contain it.
    dm->Qlang.close();
    dm->Qlang.open();
    set("lng", 2);
    dm->Qcomp.post();
    EXPECT_EQ(f("lang"), QStringLiteral("ENG"));
}

TEST_F(SessionRecordTest, CashBookCurrencyTakesItsMonthAndOperatorIsLocated)
{
    data::MemTable months;
    months.addFieldDef(QStringLiteral("mes"), FieldType::Integer);
    months.createTable();
    months.append();
    months.fieldByName(QStringLiteral("mes"))->setAsInteger(4);
    months.post();
    // The cash book's month list gives the month when the currency changes.
    dm->devChanged.subscribe([&] { dm->takeMonth(months.fieldByName(QStringLiteral("mes"))->asInteger()); });
    // Leaves tenant 7 with exactly the two operators inserted next; the list is reopened
    // afterwards to load them.
    db().exec(QStringLiteral("DELETE FROM users WHERE knig=7"));
    db().exec(QStringLiteral("INSERT INTO users (knig, user_id, user_ime) VALUES (7, 'ADM', 'Оператор ADM'), "
                             "(7, 'MAR', 'Оператор MAR')"));
    dm->reopenOperators(true, QString());
    data::Query& users = dm->Qusers;

    set("dev", QStringLiteral("EUR"));
    // No post is called here: setting the currency raises devChanged, the subscriber hands over
    // month 4, and the record is already back in Browse with it.
    EXPECT_EQ(dm->Qcomp.state(), data::DatasetState::Browse);
    EXPECT_EQ(dm->Qcomp.fieldByName(QStringLiteral("mes"))->asInteger(), 4);

    // Moves the list to its start, so that standing on MAR afterwards is the work of the post,
    // which also takes the operator's name from there.
    users.first();
    set("user_id", QStringLiteral("MAR"));
    dm->Qcomp.post();
    EXPECT_EQ(users.fieldByName(QStringLiteral("user_id"))->asString(), QStringLiteral("MAR"));
    EXPECT_EQ(f("kn_user"), QStringLiteral("7#MAR"));
    EXPECT_EQ(f("user_ime"), QStringLiteral("Оператор MAR"));
}
