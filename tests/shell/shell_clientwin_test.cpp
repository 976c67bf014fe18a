/*
 * Drives the client register window and the active-clients window through simulated clicks and
 * typing, then checks what came of it. Both windows work on the shared data module dm and the
 * datasets in clients, so a locate() in a test decides which row a later click acts on. Checks of
 * stored data read the database through a new connection, apart from those datasets. SetUp seeds
 * tenant 7 with clients 1, 3, 4 and 5 and their rows for 2024 and 2025, and the expected counts
 * depend on that seed. Scripted answers stand in for the colour, file and message dialogs.
 */
#include "shell_clients_fixture.h"

#include "core/codepage.h"
#include "core/text.h"
#include "report/exports.h"
#include "report/prepared.h"
#include "shell/f_aktivni.h"
#include "shell/f_clients.h"
#include "support/ui_harness.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>

using namespace kovra;
using namespace kovra::test;
using shell::Agreement;

namespace {

// A new connection does the read, so a check sees what reached the database and not what a
// window's dataset still holds in its buffer. toLongLong() turns a NULL into 0.
qlonglong scalar(const QString& sql) { return newConnection()->scalar(sql).toLongLong(); }
QString text(const QString& sql) { return newConnection()->scalar(sql).toString(); }

// Client 1 is the bookkeeping office itself, client 3 an ordinary client with full details, client
// 4 is masked and client 5 has activ 0. For 2025 just 1 and 3 have a row, which leaves 4 and 5
// free for the activation and carry-over tests.
class ClientWindowTest : public ClientsTest {
protected:
    void SetUp() override
    {
        ClientsTest::SetUp();
        // The agreement layouts are read from the source tree, so KOVRA_SOURCE_DIR has to be set
        // for the test run. Without it the path shrinks to /reports.
        core::Settings::instance().setValue(QStringLiteral("reports.dir"),
                                            qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/reports"));
        scenario.client(1, QStringLiteral("Сметководствено биро Ковра"),
                        {{"cl_mesto", QStringLiteral("Скопје")}, {"cl_mb", "7001234"},
                         {"upravitel", QStringLiteral("Ана Петрова")}, {"fl12", 1}});
        scenario.client(3, QStringLiteral("Бетон Градба ДООЕЛ"),
                        {{"cl_mesto", QStringLiteral("Битола")}, {"cl_adresa", QStringLiteral("Широк Сокак 5")},
                         {"cl_mb", "6543210"}, {"upravitel", QStringLiteral("Горан Ѓорѓиев")},
                         {"cl_tel1", "047 222 333"}, {"embg1", "0101990450001"}, {"embg2", "0202985450002"},
                         {"kontakt", QStringLiteral("Марија Стојанова")}});
        scenario.client(4, QStringLiteral("Жито Лук АД"), {{"maskiran", 1}});
        scenario.client(5, QStringLiteral("Шарпланинец ДОО"), {{"activ", 0}});
        scenario.active(1, 2025);
        // These amounts come back formatted: 12500 is expected as 12.500 and 30000 as 30.000, both
        // in the grid and in the agreement for bookkeeping services.
        scenario.active(3, 2025, {{"knigovoditel", QStringLiteral("Марија")}, {"mesiznos", 12500}, {"godiznos", 30000}});
        // Client 5 has a row for 2024 but none for 2025. Its three values differ from those of
        // client 3, so the activation test can tell that they were copied from this row.
        scenario.active(5, 2024, {{"knigovoditel", QStringLiteral("Петар")}, {"grkplus2", "B"}, {"mdb", 1}});
        scenario.active(3, 2024, {{"knigovoditel", QStringLiteral("Марија")}});
        // The clients are prepared after the seeding, so the datasets open on the rows above. The
        // session gets f00, f01 and f02, and a test that needs fewer rights sets them itself.
        glaven0->prepareClients(QStringLiteral("A"), rights({"f00", "f01", "f02"}), QString(), 0);
        ui = std::make_unique<UiScope>();
    }

    void TearDown() override
    {
        // The dialog script goes first, while the objects of the base fixture still exist.
        ui.reset();
        ClientsTest::TearDown();
    }

    ScriptedDialogs& dialogs() { return ui->dialogs(); }

    std::unique_ptr<UiScope> ui;
};

// ------------------------------------------------------------ client register

TEST_F(ClientWindowTest, RegisterSavesOnlyWithTheTickAndMakesNewClients)
{
    shell::Tf_clients w(*dm, *clients);
    showActive(&w);
    // kadesum is 2 while one of these two windows is in charge and falls back to 1 when the
    // active-clients window closes.
    EXPECT_EQ(clients->kadesum, 2);
    ASSERT_TRUE(clients->Qclients.locate(QStringLiteral("client"), 3));
    ui::DBEdit* place = w.edit(QStringLiteral("cl_mesto"));
    ASSERT_NE(place, nullptr);

    // Without "Може промени" the register refuses the edit silently.
    place->selectAll();
    typeInto(place, QStringLiteral("Прилеп"));
    leave(place);
    EXPECT_EQ(text("SELECT cl_mesto FROM clients WHERE knig=7 AND client=3"), QStringLiteral("Битола"));

    click(w.CheckBox1);
    EXPECT_TRUE(clients->mozePromeni);
    ui::DBEdit* name = w.edit(QStringLiteral("cl_ime"));
    focus(name);
    name->selectAll();
    typeInto(name, QStringLiteral("Бетон Нова"));
    leave(name);
    EXPECT_EQ(text("SELECT cl_ime FROM clients WHERE knig=7 AND client=3"), QStringLiteral("Бетон Нова"));
    // The test never types into cl_ime2: saving the name also stores its mb_en2() conversion
    // there.
    EXPECT_EQ(text("SELECT cl_ime2 FROM clients WHERE knig=7 AND client=3"), core::mb_en2(QStringLiteral("Бетон Нова")));

    // "нов" takes the next number; the title shows the box for a typed one.
    click(w.Button1);
    // The highest seeded number is 5, so the new client gets 6. One click has to write three
    // tables: the client with its group fields, its active row for 2025 and the group '000' in
    // grupaproizv.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM clients WHERE knig=7 AND client=6 AND grupaf=6 AND gr_pl='6'"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM aktivni WHERE knig=7 AND godina=2025 AND client=6"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM grupaproizv WHERE knig=7 AND grupap=6 AND grp='000'"), 1);
    EXPECT_EQ(comp("client"), 6);
    EXPECT_EQ(QApplication::focusWidget(), w.edit(QStringLiteral("cl_ime")));
    EXPECT_FALSE(w.Edit1->isVisibleTo(&w));
    // Clicking the title does two things at once: it shows the number box and makes the grid's
    // first column editable. The box is hidden again once a typed number has been used, as the
    // check after 40 shows.
    w.Label1Click();
    EXPECT_TRUE(w.Edit1->isVisibleTo(&w));
    EXPECT_FALSE(w.DBGrid1->column(0).readOnly);
    typeInto(w.Edit1, QStringLiteral("40"));
    click(w.Button1);
    EXPECT_EQ(comp("client"), 40);
    EXPECT_FALSE(w.Edit1->isVisibleTo(&w));
    // A typed number already in use stops silently.
    w.Label1Click();
    typeInto(w.Edit1, QStringLiteral("3"));
    click(w.Button1);
    // Four seeded clients plus the new numbers 6 and 40 make 6. The refused number 3 must leave
    // this count alone, since client 3 exists already.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM clients WHERE knig=7"), 6);
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

TEST_F(ClientWindowTest, EveryOptionFlagIsABoxOnItsColumn)
{
    shell::Tf_clients w(*dm, *clients);
    showActive(&w);
    ASSERT_TRUE(clients->Qclients.locate(QStringLiteral("client"), 3));
    // Walks the option table and not a fixed list, so an option added to clientOptions() without a
    // box, or with a box bound to another column, fails here and names the column.
    for (const shell::ClientOption& opt : shell::clientOptions()) {
        ui::DBCheckBox* box = w.option(opt.column);
        ASSERT_NE(box, nullptr) << opt.column.toStdString();
        ASSERT_NE(box->field(), nullptr) << opt.column.toStdString();
        // The field name is lowered first because the database may report the column in another
        // case than the table of options uses.
        EXPECT_EQ(box->field()->name().toLower(), opt.column);
    }
    // The column shown twice has a box in both sections.
    EXPECT_NE(w.findChild<ui::DBCheckBox*>(QStringLiteral("DBCheckBox_nocalc2")), nullptr);

    ui::DBCheckBox* neddv = w.option(QStringLiteral("neddv"));
    // The settings page has to be the current one before the toggles, since Qt gives no keyboard
    // focus to a widget on a hidden page.
    w.PageControl1->setCurrentIndex(2);
    // A click on the box itself (its row is wider than box and caption).
    auto toggle = [&] {
        focus(neddv);
        neddv->click();
        leave(neddv);
    };
    // The first toggle runs without the edit tick and must leave neddv at 0. After the tick, the
    // same steps take it to 1 and then back to 0.
    toggle();
    EXPECT_EQ(scalar("SELECT neddv FROM clients WHERE knig=7 AND client=3"), 0);
    click(w.CheckBox1);
    toggle();
    EXPECT_EQ(scalar("SELECT neddv FROM clients WHERE knig=7 AND client=3"), 1);
    toggle();
    EXPECT_EQ(scalar("SELECT neddv FROM clients WHERE knig=7 AND client=3"), 0);
}

TEST_F(ClientWindowTest, ActiveColumnColourLogoAndKeyboardConversion)
{
    shell::Tf_clients w(*dm, *clients);
    showActive(&w);
    // Works out the grid row of client 3 once and also leaves the dataset standing on it, which
    // the later button clicks rely on.
    const int row3 = [&] {
        clients->Qclients.locate(QStringLiteral("client"), 3);
        return clients->Qclients.currentRow();
    }();
    // Column 2 holds activ. Without the edit tick the click changes nothing, and with it each
    // click flips the value, here 1 to 0 and back to 1.
    clickCell(w.DBGrid1, row3, 2);
    EXPECT_EQ(scalar("SELECT activ FROM clients WHERE knig=7 AND client=3"), 1);
    click(w.CheckBox1);
    clickCell(w.DBGrid1, row3, 2);
    EXPECT_EQ(scalar("SELECT activ FROM clients WHERE knig=7 AND client=3"), 0);
    // After a flip the selection moves on to column 3, and a new click on column 2 has to flip the
    // value again.
    EXPECT_EQ(w.DBGrid1->selectedColumn(), 3);
    clickCell(w.DBGrid1, row3, 2);
    EXPECT_EQ(scalar("SELECT activ FROM clients WHERE knig=7 AND client=3"), 1);

    // The answers are used in order: the first click on Button5 gets a colour, the second a
    // cancelled dialog. The cancelled one must keep the stored colour.
    dialogs().expectColor(QColor(0x10, 0x20, 0x30)).expectColor(std::nullopt);
    click(w.Button5);
    // Red in the low byte, as the register always kept it.
    EXPECT_EQ(scalar("SELECT pozadina FROM clients WHERE knig=7 AND client=3"), 0x302010);
    click(w.Button5);
    EXPECT_EQ(scalar("SELECT pozadina FROM clients WHERE knig=7 AND client=3"), 0x302010);
    click(w.Button4);
    EXPECT_EQ(scalar("SELECT pozadina FROM clients WHERE knig=7 AND client=3"), 0);

    // An empty path stands for a cancelled file dialog, and the second click must therefore keep
    // the logo chosen by the first.
    dialogs().expectOpenFile(QStringLiteral("/srv/slike/logo.png")).expectOpenFile(QString());
    click(w.Button6);
    EXPECT_EQ(text("SELECT logo FROM clients WHERE knig=7 AND client=3"), QStringLiteral("/srv/slike/logo.png"));
    click(w.Button6);
    EXPECT_EQ(text("SELECT logo FROM clients WHERE knig=7 AND client=3"), QStringLiteral("/srv/slike/logo.png"));

    // This update goes past the dataset, so Qclients has to be refreshed and put back on client 3
    // before Button2 converts the Latin text of its current row.
    db().exec(QStringLiteral("UPDATE clients SET cl_ime='Trgovija', cl_mesto='Skopje' WHERE client=3"));
    clients->Qclients.refresh();
    clients->Qclients.locate(QStringLiteral("client"), 3);
    click(w.Button2);
    EXPECT_EQ(text("SELECT cl_ime FROM clients WHERE knig=7 AND client=3"), core::en_mb(QStringLiteral("Trgovija")));
    EXPECT_EQ(text("SELECT cl_mesto FROM clients WHERE knig=7 AND client=3"), core::en_mb(QStringLiteral("Skopje")));
    // No scripted answer may be left over: a dialog that failed to open would show up here.
    EXPECT_EQ(dialogs().pending(), 0);
}

TEST_F(ClientWindowTest, ExportAuthorisedPersonsAndClosing)
{
    shell::Tf_clients w(*dm, *clients);
    showActive(&w);
    click(w.Button7);
    QFile f(shell::Tf_clients::exportPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The export is a Windows-1251 file, so it has to be decoded before the Cyrillic names can be
    // compared.
    const QString content = core::fromCodepage(f.readAll(), core::Codepage::Cp1251);
    const QStringList lines = content.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.value(0), shell::clientExportColumns().join(u','));
    // One header line and four clients. The masked client 4 and the inactive client 5 are exported
    // too. SkipEmptyParts drops the empty piece after a final line break.
    EXPECT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines.value(2).startsWith(QStringLiteral("3,Бетон Градба ДООЕЛ,Битола,")));

    ASSERT_TRUE(clients->Qclients.locate(QStringLiteral("client"), 3));
    w.PageControl1->setCurrentIndex(3);
    w.DBNavigator2->click(ui::DBNavigator::Insert);
    // The test fills in neither tenant nor client. The query below finds the row under knig 7 and
    // client 3, so both were taken from the register's current client.
    clients->Qovlasteni.fieldByName(QStringLiteral("ovl"))->setAsInteger(1);
    clients->Qovlasteni.fieldByName(QStringLiteral("imeiprezime"))->setAsString(QStringLiteral("Весна Ристова"));
    clients->Qovlasteni.fieldByName(QStringLiteral("rabmesto"))->setAsString(QStringLiteral("Благајник"));
    w.DBNavigator2->click(ui::DBNavigator::Post);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ovlasteni WHERE knig=7 AND client=3 AND imeiprezime='Весна Ристова'"), 1);
    EXPECT_EQ(gridRows(w.DBGrid2), QStringList{QStringLiteral("1|Весна Ристова|Благајник")});

    // Closing returns to the session's client and its "save at once" flag.
    glaven0->ap1 = false;
    w.close();
    EXPECT_FALSE(clients->registerInCharge);
    EXPECT_EQ(clients->Qclients.fieldByName(QStringLiteral("client"))->asInteger(), 1);
    EXPECT_TRUE(glaven0->ap1);
}

TEST_F(ClientWindowTest, MenuItemsNeedTheAdministratorRight)
{
    shell::Tf_clients register_(*dm, *clients);
    shell::Tf_aktivni active(*dm, *clients);
    register_.installMenuItems(*glaven0);
    active.installMenuItems(*glaven0);
    // Looks an item up by its object name in the menus under MainMenu1, since the windows add
    // their items there at run time and the test holds no pointer to them.
    auto menuItem = [this](const QString& name) -> QAction* {
        for (QMenu* menu : glaven0->MainMenu1->findChildren<QMenu*>())
            for (QAction* a : menu->actions())
                if (a->objectName() == name)
                    return a;
        return nullptr;
    };
    QAction* item = menuItem(QStringLiteral("Klienti1"));
    QAction* item2 = menuItem(QStringLiteral("AktivniKlienti1"));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item2, nullptr);
    // f00 is missing here, which is the right both items ask for. Each trigger uses up one of the
    // two messages queued below.
    glaven0->prava = rights({"f01"});
    dialogs().expectMessage(QStringLiteral("Nemate administratorski prava"))
        .expectMessage(QStringLiteral("Nemate administratorski prava"));
    item->trigger();
    item2->trigger();
    EXPECT_FALSE(register_.isVisible());
    EXPECT_FALSE(active.isVisible());
}

// --------------------------------------------------------------- active clients

TEST_F(ClientWindowTest, ActivationLockAndMarkColumns)
{
    shell::Tf_aktivni w(*dm, *clients);
    showActive(&w);
    EXPECT_EQ(clients->kadesum, 2);
    EXPECT_EQ(gridTitles(w.DBGrid1), (QStringList{QStringLiteral("Клиент"), QStringLiteral("Име на клиентот"),
                                                 QStringLiteral("Овлестен книговодител"), QStringLiteral("Kon+"),
                                                 QStringLiteral("МДБ"), QStringLiteral("Месечно"),
                                                 QStringLiteral("Годишно")}));
    click(w.CheckBox1);
    EXPECT_TRUE(w.DBGrid1->column(shell::Tf_aktivni::ColZk).visible);
    // With the tick the grid has eight cells in a row instead of the seven titled above, the extra
    // one being the zk column.
    EXPECT_EQ(gridRows(w.DBGrid1).value(1).toStdString(), "3|Бетон Градба ДООЕЛ|Марија||0|0|12.500|30.000");

    // A double click in the client list activates; again does nothing.
    ASSERT_TRUE(clients->Qclients.locate(QStringLiteral("client"), 5));
    doubleClickCell(w.DBGrid2, clients->Qclients.currentRow(), 1);
    // Knigovoditel, grkplus2 and mdb are copied from the client's row of 2024. A plain insert
    // would leave them at their defaults and the count would be 0.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM aktivni WHERE knig=7 AND godina=2025 AND client=5 "
                     "AND knigovoditel='Петар' AND grkplus2='B' AND mdb=1"),
              1);
    click(w.Button1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM aktivni WHERE knig=7 AND godina=2025 AND client=5"), 1);
    // The masked client stays out while masked clients are hidden.
    ASSERT_TRUE(clients->Qclients.locate(QStringLiteral("client"), 4));
    click(w.Button1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM aktivni WHERE knig=7 AND godina=2025 AND client=4"), 0);

    ASSERT_TRUE(clients->Qaktivni.locate(QStringLiteral("client"), 3));
    const int row = clients->Qaktivni.currentRow();
    clickCell(w.DBGrid1, row, shell::Tf_aktivni::ColZk);
    EXPECT_EQ(scalar("SELECT zk FROM aktivni WHERE knig=7 AND godina=2025 AND client=3"), 1);
    // As in the register, a click on a mark column flips the mark and then moves the selection on,
    // here to ColKonPlus.
    EXPECT_EQ(w.DBGrid1->selectedColumn(), int(shell::Tf_aktivni::ColKonPlus));
    clickCell(w.DBGrid1, row, shell::Tf_aktivni::ColMdb);
    EXPECT_EQ(scalar("SELECT mdb FROM aktivni WHERE knig=7 AND godina=2025 AND client=3"), 1);
    clickCell(w.DBGrid1, row, shell::Tf_aktivni::ColZk);
    EXPECT_EQ(scalar("SELECT zk FROM aktivni WHERE knig=7 AND godina=2025 AND client=3"), 0);

    // Duplicates go; the bookkeeper fills down.
    scenario.active(3, 2025);
    scenario.active(3, 2025);
    clients->Qaktivni.refresh();
    click(w.Button5);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM aktivni WHERE knig=7 AND godina=2025 AND client=3"), 1);
    click(w.Button4);
    // Client 1 stands first and has no bookkeeper above it to take over, so it stays empty. Client
    // 5 keeps the name it already had. An empty string and a NULL both compare equal to QString().
    EXPECT_EQ(text("SELECT knigovoditel FROM aktivni WHERE knig=7 AND godina=2025 AND client=1"), QString());
    EXPECT_EQ(text("SELECT knigovoditel FROM aktivni WHERE knig=7 AND godina=2025 AND client=5"), QStringLiteral("Петар"));

    // After closing, the main window is in charge again: no changes here.
    w.close();
    EXPECT_EQ(clients->kadesum, 1);
    clients->Qaktivni.locate(QStringLiteral("client"), 3);
    // The handler is called directly because the window is closed and can't be clicked. With
    // kadesum at 1 it must leave zk alone, even though the tick was set earlier.
    w.DBGrid1CellClick(shell::Tf_aktivni::ColZk);
    EXPECT_EQ(scalar("SELECT zk FROM aktivni WHERE knig=7 AND godina=2025 AND client=3"), 0);
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

TEST_F(ClientWindowTest, CarryOverSkipsClientsInactiveInTheRegister)
{
    // The masked client needs a row in the year before, since the carry-over to 2025 works from
    // the rows of 2024.
    scenario.active(4, 2024);
    shell::Tf_aktivni w(*dm, *clients);
    showActive(&w);
    db().exec(QStringLiteral("UPDATE clients SET activ=0 WHERE client=5"));
    clients->Qclients.refresh();
    click(w.Button3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM aktivni WHERE knig=7 AND godina=2025 AND client=5"), 0);
    // The carry-over shows masked clients too, and takes them.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM aktivni WHERE knig=7 AND godina=2025 AND client=4"), 1);
}

TEST_F(ClientWindowTest, AgreementsHoldTheClientTheOfficeAndTheYear)
{
    shell::Tf_aktivni w(*dm, *clients);
    showActive(&w);
    // Both dates differ from today's, so their appearance in the bookkeeping agreement proves that
    // it prints the typed dates.
    w.MaskEdit1->setText(QStringLiteral("15/01/2025"));
    w.MaskEdit2->setText(QStringLiteral("01/02/2025"));
    struct Case {
        Agreement kind;
        QStringList expected;
    };
    // Each case lists what its form adds to the common text. The bookkeeping agreement takes the
    // second personal number, embg2, while the AVRM form takes embg1 and joins town and address
    // into one line.
    const Case cases[] = {
        {Agreement::ObrabotkaPodatoci, {QStringLiteral("6543210"), QStringLiteral("Горан Ѓорѓиев"), QStringLiteral("10-03-2025")}},
        {Agreement::OvlastuvanjeObrabotka, {QStringLiteral("Горан Ѓорѓиев"), QStringLiteral("Битола")}},
        {Agreement::SmetkovodstveniUslugi,
         {QStringLiteral("15/01/2025"), QStringLiteral("01/02/2025"), QStringLiteral("0202985450002"),
          QStringLiteral("12.500 денари"), QStringLiteral("30.000 денари")}},
        {Agreement::OvlastuvanjeAvrm,
         {QStringLiteral("Битола, Широк Сокак 5"), QStringLiteral("047 222 333"), QStringLiteral("Марија Стојанова"),
          QStringLiteral("0101990450001")}},
    };
    ASSERT_TRUE(clients->Qaktivni.locate(QStringLiteral("client"), 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(shell::agreementLayout(c.kind).toStdString());
        const report::PreparedReport pages = w.prepareAgreement(c.kind);
        // A fatal check, because pageText(0) below needs the page to exist.
        ASSERT_EQ(pages.pages.size(), 1u);
        const QString page = pages.pageText(0).join(u'\n');
        EXPECT_TRUE(page.contains(QStringLiteral("Бетон Градба ДООЕЛ"))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("2025 година"))) << page.toStdString();
        // 7001234 is the office's own cl_mb. The AVRM form is exempt from this check but must
        // still name the office.
        if (c.kind != Agreement::OvlastuvanjeAvrm) {
            EXPECT_TRUE(page.contains(QStringLiteral("7001234"))) << page.toStdString();
        }
        EXPECT_TRUE(page.contains(QStringLiteral("Сметководствено биро Ковра"))) << page.toStdString();
        for (const QString& e : c.expected)
            EXPECT_TRUE(page.contains(e)) << e.toStdString() << "\n" << page.toStdString();
        // The pictures are saved just when KOVRA_SHOT is set. The layout name goes in before the
        // ending, so shot.png becomes shot_ plus the layout name plus .png and the four forms
        // don't overwrite each other.
        if (const QString shot = qEnvironmentVariable("KOVRA_SHOT"); !shot.isEmpty()) {
            EXPECT_EQ(report::exportImages(pages, QString(shot).replace(QStringLiteral(".png"), u'_' + shell::agreementLayout(c.kind) + QStringLiteral(".png")), QStringLiteral("png"), 80).size(), 1);
        }
    }
}

TEST_F(ClientWindowTest, AgreementRowsFollowTheOneClientBox)
{
    shell::Tf_aktivni w(*dm, *clients);
    showActive(&w);
    // On the office's own row the data-processing agreement has nobody to print.
    ASSERT_TRUE(clients->Qaktivni.locate(QStringLiteral("client"), 1));
    w.prepareAgreement(Agreement::ObrabotkaPodatoci);
    // Client 1 is the office, and this agreement leaves it out. With no rows, Button6 must not
    // open a preview. The bookkeeping agreement does print for the same row.
    EXPECT_EQ(w.printRows().rowCount(), 0);
    click(w.Button6);
    EXPECT_EQ(w.preview(), nullptr);
    w.prepareAgreement(Agreement::SmetkovodstveniUslugi);
    EXPECT_EQ(w.printRows().rowCount(), 1);

    click(w.CheckBox2);
    const report::PreparedReport all = w.prepareAgreement(Agreement::OvlastuvanjeObrabotka);
    // After the click the rows come from the whole year's list. Clients 1 and 3 are active and the
    // office is left out, so one row remains.
    EXPECT_EQ(w.printRows().rowCount(), 1);
    EXPECT_EQ(all.pages.size(), 1u);
    // The dataset is closed while client 4 is unmasked and activated behind its back, and opening
    // it again brings in the new row.
    clients->Qaktivni.setFiltered(false);
    clients->Qaktivni.close();
    db().exec(QStringLiteral("UPDATE clients SET maskiran=0 WHERE client=4"));
    scenario.active(4, 2025);
    clients->Qaktivni.open();
    // One page per client: the office is the other party, not a client here.
    const report::PreparedReport two = w.prepareAgreement(Agreement::ObrabotkaPodatoci);
    EXPECT_EQ(two.pages.size(), 2u);
    EXPECT_TRUE(two.pageText(1).join(u'\n').contains(QStringLiteral("Жито Лук АД")));
    // The AVRM form counts the office as a client too: clients 1, 3 and 4 give three pages,
    // against two for the agreement above.
    EXPECT_EQ(w.prepareAgreement(Agreement::OvlastuvanjeAvrm).pages.size(), 3u);

    click(w.Button9);
    ASSERT_NE(w.preview(), nullptr);
    EXPECT_EQ(w.preview()->report().pages.size(), 3u);
    w.preview()->close();
    // Events have to run between closing and the check, since Qt deletes a window that goes away
    // on close from the event loop.
    processEvents();
    EXPECT_EQ(w.preview(), nullptr);
}

// The two windows as an operator sees them, with a Cyrillic client list.
// With KOVRA_SHOT=file.png (under a real or virtual display) each is saved;
// run one test at a time with --gtest_filter.
TEST_F(ClientWindowTest, RegisterWindowShowsTheClients)
{
    shell::Tf_clients w(*dm, *clients);
    showActive(&w);
    ASSERT_TRUE(clients->Qclients.locate(QStringLiteral("client"), 3));
    processEvents();
    // The third cell is activ, here 1 for client 3.
    EXPECT_EQ(gridRows(w.DBGrid1).value(1), QStringLiteral("3|Бетон Градба ДООЕЛ|1||0"));
    EXPECT_EQ(w.edit(QStringLiteral("cl_adresa"))->text(), QStringLiteral("Широк Сокак 5"));
    if (const QString shot = qEnvironmentVariable("KOVRA_SHOT"); !shot.isEmpty()) {
        EXPECT_TRUE(w.grab().save(shot));
        // The settings page beside it.
        w.PageControl1->setCurrentIndex(2);
        processEvents();
        EXPECT_TRUE(w.grab().save(QString(shot).replace(QStringLiteral(".png"), QStringLiteral("_settings.png"))));
    }
}

TEST_F(ClientWindowTest, ActiveClientsWindowShowsTheYear)
{
    shell::Tf_aktivni w(*dm, *clients);
    showActive(&w);
    click(w.CheckBox1);
    w.setDatesToday();
    // The date is written out in full, so the test depends on today being held at 10 March 2025.
    // The first agreement expects the same day in the form 10-03-2025.
    EXPECT_EQ(w.MaskEdit1->text(), QStringLiteral("10/03/2025"));
    processEvents();
    if (const QString shot = qEnvironmentVariable("KOVRA_SHOT"); !shot.isEmpty()) {
        EXPECT_TRUE(w.grab().save(shot));
    }
}

} // namespace
