/*
 * Checks the client register and the list of active clients below the main window: creating
 * clients, the rules on their fields, the guards on editing, carrying clients from one year to the
 * next, and the CSV export. Most tests seed rows through the scenario, open both lists, set the
 * switches that the guards read, and then call a command or edit the dataset. A command works on
 * the row where the register stands, so tests locate a client first. Outcomes are mostly counted
 * in the database through a fresh connection, which also shows that a refused command left nothing
 * behind.
 */
#include "shell_clients_fixture.h"

#include "core/text.h"
#include "office/textfiles.h"

#include <QFile>

using namespace kovra;
using namespace kovra::test;

namespace {

using ClientRegisterTest = ClientsTest;

// Opens a new connection for each query, so the result shows committed rows and not what the lists
// hold in memory.
qlonglong rows(const QString& sql) { return newConnection()->scalar(sql).toLongLong(); }

} // namespace

TEST_F(ClientRegisterTest, NewClientMakesItsRowYearRowAndGeneralProductGroup)
{
    openLists();
    // An empty text asks for the next number, and the flag stands for the goods right that also
    // makes the product group. The result is empty when no client is made.
    const std::optional<int> first = clients->novKlient(QString(), true);
    ASSERT_EQ(first, 1);
    // The new client gets partner and product groups of its own, numbered like the client.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM clients WHERE knig=7 AND client=1 AND grupaf=1 AND grupap=1 AND gr_pl='1'"), 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM aktivni WHERE knig=7 AND godina=2025 AND client=1"), 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM grupaproizv WHERE knig=7 AND grupap=1 AND grp='000' "
                   "AND grupa_opis='Општа група' AND cgrp='7#1#000'"),
              1);
    // The session started with client 0 and moves to the new client, together with the partner key
    // derived from it.
    EXPECT_EQ(comp("client"), 1);
    EXPECT_EQ(compText("kn_fgr"), QStringLiteral("7#1"));
    EXPECT_EQ(initialPartnerRuns, 1);

    EXPECT_EQ(clients->novKlient(QString(), true), 2);
    // A typed number already in use stops the command silently.
    EXPECT_EQ(clients->novKlient(QStringLiteral("2"), true), std::nullopt);
    // A typed number may leave a gap: 40 is accepted while the highest so far is 2.
    EXPECT_EQ(clients->novKlient(QStringLiteral("40"), false), 40);
    // Clients 1, 2 and 40 make three. The refused second use of number 2 must add neither a client
    // nor a year row.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM clients WHERE knig=7"), 3);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM aktivni WHERE knig=7 AND godina=2025"), 3);
    // Without the goods right no product group is made.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM grupaproizv WHERE grupap=40"), 0);
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(ClientRegisterTest, NewClientNumberTakenMeanwhileMovesOn)
{
    openLists();
    // Another workstation is storing client 1 when this one asks for the
    // next number: this one waits for it and takes 2.
    auto other = newConnection();
    // The transaction stays open, so the row for client 1 is held by the other connection but not
    // yet committed.
    other->begin();
    other->exec(QStringLiteral("INSERT INTO clients (knig, client, cl_ime) VALUES (7, 1, 'Друг')"));
    std::optional<int> number;
    // The new client is requested while that row is pending, and the other side commits once this
    // connection waits for it. Committing earlier would let the command simply see client 1 and
    // never meet the collision.
    commitOnceWaiting(*other, clients->Qclients.connection(),
                      [&] { number = clients->novKlient(QString(), false); });
    EXPECT_EQ(number, 2);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM clients WHERE knig=7"), 2);
}

TEST_F(ClientRegisterTest, FieldRulesKeepDerivedColumns)
{
    scenario.client(3, QStringLiteral("Стара"));
    openLists();
    clients->mozePromeni = true;
    QStringList named;
    // Records the partner group with the name, so the check below proves both what was announced
    // and that it happened once.
    clients->clientNamed.subscribe([&](int grupaf, const QString& name) { named << QString::number(grupaf) + u'=' + name; });
    data::Query& q = clients->Qclients;
    q.edit();
    q.fieldByName(QStringLiteral("cl_ime"))->setAsString(QStringLiteral("Трговија Жито"));
    // These two flags exclude each other and the later one wins: setting staznamin to 1 puts
    // stazdop back to 0.
    q.fieldByName(QStringLiteral("stazdop"))->setAsInteger(1);
    q.fieldByName(QStringLiteral("staznamin"))->setAsInteger(1);
    q.post();
    // The search name is derived from the typed name by the same conversion that the search box
    // uses.
    EXPECT_EQ(q.fieldByName(QStringLiteral("cl_ime2"))->asString(), core::mb_en2(QStringLiteral("Трговија Жито")));
    EXPECT_EQ(named, QStringList{QStringLiteral("3=Трговија Жито")});
    EXPECT_EQ(q.fieldByName(QStringLiteral("stazdop"))->asInteger(), 0);
    EXPECT_EQ(q.fieldByName(QStringLiteral("staznamin"))->asInteger(), 1);
    // Setting it to 0 changes nothing else.
    q.edit();
    // Clearing a flag must not switch its counterpart on, so stazdop stays 0 after both are set to
    // 0.
    q.fieldByName(QStringLiteral("stazvodop"))->setAsInteger(0);
    q.fieldByName(QStringLiteral("staznamin"))->setAsInteger(0);
    q.post();
    EXPECT_EQ(q.fieldByName(QStringLiteral("stazdop"))->asInteger(), 0);
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("trdn2"))->asFloat(), 1.0);
}

TEST_F(ClientRegisterTest, GuardsRefuseSilently)
{
    scenario.client(3, QStringLiteral("Фирма"));
    openLists();
    data::Query& q = clients->Qclients;
    // The first three flags are the situation and the last two the expected outcome. Deleting has
    // no column because it follows the rule for inserting.
    struct Case {
        const char* what;
        bool live, inRegister, tick;
        bool edits, inserts;
    };
    // Without the live server everything is refused, even with the tick. Outside the register an
    // edit passes without a tick but an insert does not. Inside the register nothing passes until
    // the tick is set. The permitted case must stay last, because it really deletes the only
    // client.
    const Case cases[] = {
        {"other window, no tick", true, false, false, true, false},
        {"register without tick", true, true, false, false, false},
        {"backup server", false, false, true, false, false},
        {"register with tick", true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clients->liveServer = [&] { return c.live; };
        clients->registerInCharge = c.inRegister;
        clients->mozePromeni = c.tick;
        q.edit();
        // The outcome is read straight after the operation, before cancel. The cancel then brings
        // the dataset back to browsing for the next attempt.
        EXPECT_EQ(!q.lastOperationAborted(), c.edits);
        q.cancel();
        q.append();
        EXPECT_EQ(!q.lastOperationAborted(), c.inserts);
        q.cancel();
        q.remove();
        EXPECT_EQ(!q.lastOperationAborted(), c.inserts);
    }
    // The refused cases changed nothing and the appended rows were cancelled, so zero here comes
    // from the one delete that was allowed.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM clients"), 0);
}

TEST_F(ClientRegisterTest, NewClientNeedsASessionThatMayWrite)
{
    openLists();
    // Each condition is tried alone: first a read-only session on the live server, then a writable
    // session without it. Either is enough to refuse.
    dm->samodagleda = true;
    EXPECT_EQ(clients->novKlient(QString(), false), std::nullopt);
    dm->samodagleda = false;
    clients->liveServer = [] { return false; };
    // Typing a free number does not get round the server check.
    EXPECT_EQ(clients->novKlient(QStringLiteral("5"), false), std::nullopt);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM clients"), 0);
    EXPECT_EQ(initialPartnerRuns, 0);
}

// The session carries the lock of its client's year, for the write check.
TEST_F(ClientRegisterTest, SessionScopeCarriesTheYearLockOfItsClient)
{
    scenario.client(3, QStringLiteral("Заклучена")).client(4, QStringLiteral("Отворена"));
    scenario.active(3, 2025, {{"zk", 1}}).active(4, 2025);
    openLists();
    for (const auto& [client, locked] : {std::pair{3, true}, std::pair{4, false}}) {
        dm->Qcomp.edit();
        // Only the session row changes here and no activation runs, so the scope has to find the
        // lock for the client now in that row.
        dm->Qcomp.fieldByName(QStringLiteral("client"))->setAsInteger(client);
        dm->Qcomp.post();
        EXPECT_EQ(dm->scope().yearLocked, locked) << client;
    }
}

TEST_F(ClientRegisterTest, ActivationCopiesLastYearAndSkipsActiveAndMasked)
{
    scenario.client(1, QStringLiteral("Прва"));
    scenario.client(2, QStringLiteral("Втора"), {{"maskiran", 1}});
    // The row for 2024 holds the values to be copied. Client 2 has no earlier row at all.
    scenario.active(1, 2024, {{"knigovoditel", QStringLiteral("Ана")}, {"grkplus2", "NP"}, {"mdb", 1}});
    openLists();
    // The command activates the client on which the register stands.
    clients->Qclients.locate(QStringLiteral("client"), 1);
    EXPECT_TRUE(clients->aktivirajKlient());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM aktivni WHERE godina=2025 AND client=1 AND knigovoditel='Ана' "
                   "AND grkplus2='NP' AND mdb=1"),
              1);
    EXPECT_EQ(clients->kadesum, 2);
    // The client now has its row for 2025, so a repeat is refused and makes no duplicate.
    EXPECT_FALSE(clients->aktivirajKlient());

    clients->Qclients.locate(QStringLiteral("client"), 2);
    EXPECT_FALSE(clients->aktivirajKlient());
    // With the active list's filter on, a masked client is refused. Lifting the filter lets the
    // same call succeed, even with no earlier year to copy from.
    clients->Qaktivni.setFiltered(false);
    EXPECT_TRUE(clients->aktivirajKlient());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM aktivni WHERE godina=2025"), 2);
}

TEST_F(ClientRegisterTest, ActiveListRefusesChangesUnlessItsWindowIsInCharge)
{
    scenario.client(1, QStringLiteral("Прва"));
    scenario.active(1, 2025);
    openLists();
    // With kadesum at 1 the list is for looking only, and the edit is stopped before any field can
    // be set. At 2 the same edit goes through.
    clients->kadesum = 1;
    clients->Qaktivni.edit();
    EXPECT_TRUE(clients->Qaktivni.lastOperationAborted());
    clients->kadesum = 2;
    clients->Qaktivni.edit();
    // Typed in small Cyrillic letters, the suffix is stored as Latin capitals, NP.
    clients->Qaktivni.fieldByName(QStringLiteral("grkplus2"))->setAsString(QStringLiteral("нп"));
    clients->Qaktivni.post();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM aktivni WHERE grkplus2='NP'"), 1);
}

TEST_F(ClientRegisterTest, PreviousYearCarryOverSkipsInactiveClients)
{
    scenario.client(1, QStringLiteral("Прва"));
    scenario.client(2, QStringLiteral("Втора"), {{"activ", 0}});
    scenario.client(3, QStringLiteral("Трета"));
    scenario.active(1, 2024, {{"knigovoditel", QStringLiteral("Ана")}});
    scenario.active(2, 2024, {{"knigovoditel", QStringLiteral("Бојан")}});
    scenario.active(3, 2024);
    scenario.active(3, 2025);
    openLists();
    // Of the three clients from 2024, number 2 is skipped as inactive and number 3 already has its
    // row for 2025. Only client 1 is carried over, so the result is 1 and the year ends with
    // clients 1 and 3.
    EXPECT_EQ(clients->aktivirajOdPrethodna(), 1);
    EXPECT_EQ(newConnection()->scalar(QStringLiteral("SELECT GROUP_CONCAT(client ORDER BY client) FROM aktivni "
                                                     "WHERE godina=2025")).toString(),
              QStringLiteral("1,3"));
}

TEST_F(ClientRegisterTest, DuplicatesRemovedAndBookkeepersCarriedDown)
{
    for (int c : {1, 2, 3, 4})
        scenario.client(c, QStringLiteral("Фирма %1").arg(c));
    scenario.client(5, QStringLiteral("Петта"));
    scenario.active(1, 2025);
    scenario.active(2, 2025, {{"knigovoditel", QStringLiteral("Ана")}});
    scenario.active(3, 2025);
    // Client 5 gets three rows for the same year, so two of them are surplus and the removal must
    // report 2.
    scenario.active(5, 2025);
    scenario.active(5, 2025);
    scenario.active(5, 2025, {{"knigovoditel", QStringLiteral("Бојан")}});
    openLists();
    // Puts the active list into the state in which it accepts changes, which both commands below
    // work under.
    clients->kadesum = 2;
    EXPECT_EQ(clients->otstraniDvojni(), 2);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM aktivni WHERE client=5"), 1);
    clients->prenesiKnigovoditel();
    const QString list = newConnection()
                             ->scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(client,':',knigovoditel) ORDER BY "
                                                     "client) FROM aktivni WHERE godina=2025"))
                             .toString();
    // Names are carried from row to row in client order. Client 1 has nobody before it and stays
    // empty, and client 3 takes the name from client 2. Client 5 ends with that name too, although
    // one of its three rows held another. Client 4 has no row for the year and does not appear.
    EXPECT_EQ(list, QStringLiteral("1:,2:Ана,3:Ана,5:Ана"));
}

TEST_F(ClientRegisterTest, CsvExportKeepsColumnsOfNamesWithCommaAndQuote)
{
    scenario.client(1, QStringLiteral("Трговија, \"Жито\" ДОО"),
                    {{"cl_mesto", QStringLiteral("  Скопје ")}, {"upravitel", QStringLiteral("Ана")}});
    scenario.client(2, QStringLiteral("Втора"));
    openLists();
    const QString path = workDir.filePath(QStringLiteral("Clienti.csv"));
    shell::exportClientsCsv(clients->Qclients, path);
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // Lines must end in carriage return and line feed.
    EXPECT_TRUE(raw.readAll().contains("\r\n"));

    // The file is read back with quoting on, so a comma inside quotes does not split a field.
    office::DelimitedFormat format;
    format.delimiter = u',';
    format.quoting = true;
    const QList<QStringList> back = office::readDelimitedFile(path, format);
    // One heading line and two clients.
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0], shell::clientExportColumns());
    // The first client's name contains a comma. Written without quotes it would split that row
    // into 21 fields and shift every later column.
    for (const QStringList& r : back)
        EXPECT_EQ(r.size(), 20);
    EXPECT_EQ(back[1][0], QStringLiteral("1"));
    EXPECT_EQ(back[1][1], QStringLiteral("Трговија, \"Жито\" ДОО"));
    // The town was stored with spaces around it, and the export trims them.
    EXPECT_EQ(back[1][2], QStringLiteral("Скопје"));
    EXPECT_EQ(back[1][16], QStringLiteral("Ана"));
    EXPECT_EQ(back[2][1], QStringLiteral("Втора"));
}

TEST_F(ClientRegisterTest, BootstrapMakesTheFirstClientOnce)
{
    // Works on the database alone, with no lists opened. The fixture has no year 2026, so that row
    // must be made as well.
    EXPECT_EQ(shell::bootstrapFirstClient(db(), 7, 2026, QStringLiteral("Биро Прво")), 1);
    // A repeated call returns the existing client's number and ignores the new name. The counts
    // below show that nothing was renamed or added twice.
    EXPECT_EQ(shell::bootstrapFirstClient(db(), 7, 2026, QStringLiteral("Друго име")), 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM clients WHERE knig=7 AND cl_ime='Биро Прво'"), 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM clients WHERE knig=7"), 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM aktivni WHERE knig=7 AND godina=2026 AND client=1"), 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM godini WHERE godina=2026"), 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM grupaproizv WHERE cgrp='7#1#000'"), 1);
}
