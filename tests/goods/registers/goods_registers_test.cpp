/*
 * Drives the register windows and their datasets as an operator would and then reads the tables
 * back by SQL, so that the grid and the stored rows are both checked. The fixture signs in a goods
 * operator and holds the two data modules that the windows are built on. Dialog answers are queued
 * in the UI scope before the click that raises the dialog. Scope matters throughout: rows of
 * another client or another item group are planted beside the session's own and must stay out of
 * the result. Several tests change the session state first and call activate() before they touch a
 * register.
 */
#include "goods/registers/dm1_registers.h"
#include "goods/registers/dm3_tariffs.h"
#include "goods/registers/registers.h"
#include "goods/goods_fixture.h"
#include "support/ui_harness.h"

#include <QApplication>

using namespace kovra;
using namespace kovra::goods;
using namespace kovra::goods::testing;

namespace {

class RegistersTest : public GoodsTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because goodsOperator() and the tests work on the state it
        // prepares.
        GoodsTest::SetUp();
        goodsOperator();
        ui = std::make_unique<test::UiScope>();
    }
    void TearDown() override
    {
        // These datasets belong to objects that outlive TearDown: the modules are destroyed only
        // with the fixture object. They are closed here, while the base fixture has not yet been
        // torn down.
        for (data::Query* q : {&registers.Qedinici, &registers.Qbrendovi, &registers.Qcolors, &tariffs.Qcartarifi,
                               &clients.Qclients})
            q->close();
        ui.reset();
        GoodsTest::TearDown();
    }
    void colour(int client, const QString& icolor, const QString& name)
    {
        // A null icolor ends up as an empty string in the table and not as NULL; the "other="
        // expected in the numbering test depends on that.
        db().exec(data::Sql("insert into colors (knig, client, icolor, opis_color) values (?,?,?,?)",
                            {Knig, client, icolor, name}));
    }
    QString colours(int client = Client)
    {
        // Gives "name=code" pairs in idcolors order, so a test can compare the whole register with
        // one string. With no rows group_concat yields NULL, which toString() turns into an empty
        // string. A colour whose code were NULL would drop out of the list, as concat returns NULL
        // and group_concat skips it.
        return db().scalar(data::Sql("select group_concat(concat(opis_color, '=', icolor) order by idcolors)"
                                     " from colors where client=?", {client}))
            .toString();
    }
    void item(const QString& kn_pgr, const QString& itemno, const QString& ctarifa)
    {
        // citemno is the item group joined to the item number: "1#1" and "A1" give "1#1#A1".
        db().exec(data::Sql("insert into parts (knig, kn_pgr, itemno, citemno, ctarifa) values (?,?,?,?,?)",
                            {Knig, kn_pgr, itemno, kn_pgr + u'#' + itemno, ctarifa}));
    }
    // Switches the session to another user in the middle of a test. The user must exist and the
    // workstation row must point to it before openQcomp() opens that row again, and activate()
    // comes last so that it works from the new record.
    void logIn(const QString& userId, const QStringList& rights)
    {
        scenario.user(userId, QStringLiteral("Оператор"), rights);
        db().exec(data::Sql("update comp set user_id=? where comp_id=?", {userId, QStringLiteral("ws1")}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
    }
    // Types into a grid cell as an operator does: F2, the text, Enter.
    void typeCell(ui::DBGrid* grid, int row, int col, const QString& text)
    {
        test::clickCell(grid, row, col);
        test::pressKey(grid, Qt::Key_F2);
        // F2 moves the focus from the grid to the cell's editor. If the focus is still on the grid
        // no editor opened, and the assertion leaves this helper only: the calling test runs on
        // with the failure recorded.
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid);
        // Selecting all first makes the typed text replace what the cell held instead of being
        // added to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        test::typeInto(editor, text);
        test::pressKey(editor, Qt::Key_Return);
    }

    std::unique_ptr<test::UiScope> ui;
    // Both modules are built with the fixture object, before SetUp runs, so they take the database
    // and the shell but open no register there; the tests do that.
    Dm1GoodsRegisters registers{test::db(), shell};
    Dm3Tariffs tariffs{test::db(), shell};
};

TEST(ColourCodeNumber, CountsTheLeadingDigitsOfTheFirstEightCharacters)
{
    // Reading stops at the first character that is not a digit, so "12A" gives 12, while "A12" and
    // " 5" give 0. Of the nine digits in "123456789" the last is cut off by the limit of eight.
    const struct {
        const char* code;
        int number;
    } cases[] = {
        {"3", 3}, {"12A", 12}, {"", 0}, {"A12", 0}, {"007", 7}, {" 5", 0}, {"123456789", 12345678},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colourCodeNumber(QString::fromLatin1(c.code)), c.number) << c.code;
}

TEST_F(RegistersTest, NumberingGivesUncodedColoursTheNumbersAfterTheHighestCode)
{
    // Numbering starts one above the highest leading number among the client's codes: "3" and
    // "12A" give 12, so the empty one becomes 13. "ZZ" counts as 0 and is kept, so the empty codes
    // around it become 1 and 2, with no number spent on it.
    const struct {
        QStringList codes;   // in row order
        QString after;
    } cases[] = {
        {{"3", "12A", ""}, "c0=3,c1=12A,c2=13"},
        {{"", "", ""}, "c0=1,c1=2,c2=3"},
        {{"", "ZZ", ""}, "c0=1,c1=ZZ,c2=2"},
    };
    Tf_colors w(registers);
    test::showActive(&w);
    for (const auto& c : cases) {
        // The window stays open over the cases while its rows are replaced by SQL, so the click
        // must work on the table's present rows and reload the grid, which the row count below
        // confirms.
        db().exec(QStringLiteral("delete from colors"));
        for (int i = 0; i < c.codes.size(); ++i)
            colour(Client, c.codes[i], QStringLiteral("c%1").arg(i));
        colour(2, QString(), QStringLiteral("other"));
        test::click(w.Button1);
        EXPECT_EQ(colours(), c.after) << c.codes.join(u',').toStdString();
        EXPECT_EQ(colours(2), QStringLiteral("other=")) << "another client's colours stay as they are";
        EXPECT_EQ(test::gridRows(w.DBGrid1).size(), c.codes.size());
    }
    // The grid shows the numbers, and a Shift-click copies it.
    EXPECT_EQ(test::gridRows(w.DBGrid1).last(), QStringLiteral("2|c2"));
    test::clickCell(w.DBGrid1, 0, 0, Qt::ShiftModifier);
    // The copy starts with the column titles, ends every cell with a tab and every row with a
    // carriage return, and keeps the grid's row order: "ZZ" stands between 1 and 2.
    EXPECT_EQ(ui->effects().clipboard, QStringLiteral("Код\tБоја\t\r1\tc0\t\rZZ\tc1\t\r2\tc2\t\r"));
}

TEST_F(RegistersTest, DeletingEveryColourAsksFirst)
{
    colour(Client, QStringLiteral("1"), QStringLiteral("Црна"));
    colour(Client, QStringLiteral("2"), QStringLiteral("Бела"));
    colour(2, QStringLiteral("1"), QStringLiteral("other"));
    Tf_colors w(registers);
    test::showActive(&w);

    // The answer has to be queued before the click, because the question is asked while the click
    // is being handled. "No" must leave both colours in place.
    ui->dialogs().expectQuestion(ui::Answer::No, QStringLiteral("бои"));
    test::click(w.Button2);
    EXPECT_EQ(colours(), QStringLiteral("Црна=1,Бела=2"));

    ui->dialogs().expectQuestion(ui::Answer::Yes, QStringLiteral("бои"));
    test::click(w.Button2);
    // An empty result means that no colour of this client is left; the next line shows that the
    // deletion was limited to the client.
    EXPECT_EQ(colours(), QString());
    EXPECT_EQ(colours(2), QStringLiteral("other=1"));
    EXPECT_TRUE(test::gridRows(w.DBGrid1).isEmpty());
}

TEST_F(RegistersTest, TariffFillAddsTheItemsCodesOnce)
{
    // Two items share 8471 and must give one tariff row. The item without a code gives one row
    // too, with an empty code.
    item(QStringLiteral("1#1"), QStringLiteral("A1"), QStringLiteral("8471"));
    item(QStringLiteral("1#1"), QStringLiteral("A2"), QStringLiteral("8471"));
    item(QStringLiteral("1#1"), QStringLiteral("A3"), QStringLiteral("6403"));
    item(QStringLiteral("1#1"), QStringLiteral("A4"), QString());
    item(QStringLiteral("1#2"), QStringLiteral("B1"), QStringLiteral("9999"));   // another item group
    // This code is in the register before the fill, so its percentage must survive: a fill that
    // rewrote existing rows would turn 10.5 into 0.
    db().exec(data::Sql("insert into cartarifi (knig, ctarifa, cprocent, copis) values (?,?,?,?)",
                        {Knig, QStringLiteral("6403"), QStringLiteral("10.5"), QStringLiteral("Обувки")}));
    Tf_cartarifi w(tariffs);
    test::showActive(&w);
    // The brackets make the row with the empty code visible in the joined text. The percentages
    // come back with four decimals, 10.5 as 10.5000.
    const QString all = QStringLiteral("select group_concat(concat('[', ctarifa, ']', cprocent) order by ctarifa)"
                                       " from cartarifi where knig=1");

    test::click(w.Button1);
    EXPECT_EQ(db().scalar(all).toString(), QStringLiteral("[]0.0000,[6403]10.5000,[8471]0.0000"));
    EXPECT_EQ(test::gridRows(w.DBGrid1).size(), 3);
    test::click(w.Button1);
    EXPECT_EQ(db().scalar(all).toString(), QStringLiteral("[]0.0000,[6403]10.5000,[8471]0.0000"));
    // Called directly after two clicks, the fill finds every code of the group present and returns
    // 0.
    EXPECT_EQ(fillTariffsFromItems(db(), shell.session()), 0);
}

TEST_F(RegistersTest, UnitTypedInCyrillicWithBlanksIsStoredAsItsSearchKey)
{
    Tf_edin w(registers);
    test::showActive(&w);
    test::focus(w.DBGrid1);
    test::pressKey(w.DBGrid1, Qt::Key_Insert);
    // Column 1 is the description, kept as typed; column 0 is the code, where "  пог " loses its
    // blanks and becomes the Latin capitals "POG".
    typeCell(w.DBGrid1, 0, 1, QStringLiteral("Погон 1"));
    typeCell(w.DBGrid1, 0, 0, QStringLiteral("  пог "));
    // The typed row may still be pending in the dataset. Leaving edit mode posts it, so that the
    // SELECT, which reads the table itself, can find it.
    registers.Qedinici.checkBrowseMode();
    auto rs = db().query(QStringLiteral("select knig, client, kn_cli, edin, opis_edin, ecenabod from edinici"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), Knig);
    EXPECT_EQ(rs.value(1).toInt(), Client);
    EXPECT_EQ(rs.text(2), QStringLiteral("1#1"));
    EXPECT_EQ(rs.text(3), QStringLiteral("POG"));
    EXPECT_EQ(rs.text(4), QStringLiteral("Погон 1"));
    // Inserting and then editing two cells must produce a single row.
    EXPECT_FALSE(rs.next());
}

TEST_F(RegistersTest, BrandsAreAnAdministratorsRegisterOfTheItemGroup)
{
    logIn(QStringLiteral("u1"), {QStringLiteral("f02")});
    // showF_brendovi() takes no argument and works on the global pointer, so the test creates the
    // window itself. It deletes and clears the pointer at the end, so that no later code finds a
    // window whose module has gone.
    f_brendovi = new Tf_brendovi(registers);
    ui->dialogs().expectMessage(QStringLiteral("Nemate administratorski prava"));
    showF_brendovi();
    EXPECT_FALSE(f_brendovi->isVisible());
    registers.openRegister(registers.Qbrendovi);
    registers.Qbrendovi.append();
    // Hiding the window is not the only barrier: with right f02 the dataset aborts the append as
    // well, which protects callers that use it without the window.
    EXPECT_TRUE(registers.Qbrendovi.lastOperationAborted()) << "the dataset refuses it too";

    logIn(QStringLiteral("adm"), {QStringLiteral("f00")});
    showF_brendovi();
    EXPECT_TRUE(f_brendovi->isVisible());
    registers.Qbrendovi.append();
    registers.Qbrendovi.fieldByName(QStringLiteral("brend"))->setAsString(QStringLiteral(" најк "));
    registers.Qbrendovi.fieldByName(QStringLiteral("ime_brend"))->setAsString(QStringLiteral("Најк"));
    registers.Qbrendovi.post();
    auto rs = db().query(QStringLiteral("select knig, grupap, brend, red from brendovi"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), Knig);
    EXPECT_EQ(rs.value(1).toInt(), 1);
    EXPECT_EQ(rs.text(2), QStringLiteral("NAJK"));
    // The test sets only the brand and its name. The book, the item group and the order number 99
    // are filled in by the dataset for a new row.
    EXPECT_EQ(rs.value(3).toInt(), 99);
    delete f_brendovi;
    f_brendovi = nullptr;
}

TEST_F(RegistersTest, NewColourAndTariffTakeTheSessionsScope)
{
    registers.openRegister(registers.Qcolors);
    // Only the description is set, so book and client must come from the session. The tariff below
    // is checked for the book alone.
    registers.Qcolors.append();
    registers.Qcolors.fieldByName(QStringLiteral("opis_color"))->setAsString(QStringLiteral("Сина"));
    registers.Qcolors.post();
    tariffs.openRegister();
    tariffs.Qcartarifi.append();
    tariffs.Qcartarifi.fieldByName(QStringLiteral("ctarifa"))->setAsString(QStringLiteral("6403"));
    tariffs.Qcartarifi.post();
    EXPECT_EQ(count("select count(*) from colors where knig=1 and client=1 and opis_color='Сина'"), 1);
    EXPECT_EQ(count("select count(*) from cartarifi where knig=1 and ctarifa='6403'"), 1);
}

TEST_F(RegistersTest, ABackupServerSessionChangesNoRegister)
{
    // An empty code makes one check cover both buttons: numbering would turn "Сина=" into
    // "Сина=1", and deleting would leave nothing. In the same way the item's 8471 would add a
    // tariff row if the fill ran.
    colour(Client, QString(), QStringLiteral("Сина"));
    item(QStringLiteral("1#1"), QStringLiteral("A1"), QStringLiteral("8471"));
    // activate() must follow the change, so that the session is set up again with the server no
    // longer live.
    shell.liveServer = [] { return false; };
    activate();
    Tf_colors colorsWindow(registers);
    Tf_cartarifi tariffWindow(tariffs);
    test::showActive(&colorsWindow);
    test::click(colorsWindow.Button1);
    test::click(colorsWindow.Button2);   // no question either
    test::showActive(&tariffWindow);
    test::click(tariffWindow.Button1);
    registers.openRegister(registers.Qedinici);
    registers.Qedinici.append();
    EXPECT_TRUE(registers.Qedinici.lastOperationAborted());
    EXPECT_EQ(colours(), QStringLiteral("Сина="));
    EXPECT_EQ(count("select count(*) from cartarifi"), 0);
}

TEST_F(RegistersTest, ExportInvoiceDataStateAndLogo)
{
    db().exec(QStringLiteral("update clients set logo='/srv/logo/own.png', logo2='/srv/logo/export.png' where client=1"));
    clients.Qclients.setParam(QStringLiteral("knig"), Knig);
    clients.Qclients.open();
    // The window edits the row on which the client dataset stands, so the client has to be located
    // before the window is built.
    ASSERT_TRUE(clients.Qclients.locate(QStringLiteral("client"), Client));
    Tf_izvozna w(clients);
    test::showActive(&w);
    const QString logo2 = QStringLiteral("select logo2 from clients where client=1");

    test::click(w.Label4);
    // The click is checked twice, in the table and in the edit box, since a value shown but not
    // posted would pass only the second check.
    EXPECT_EQ(db().scalar(QStringLiteral("select zemja2 from clients where client=1")).toString(),
              QStringLiteral("Republic of North Macedonia"));
    EXPECT_EQ(w.edit(QStringLiteral("zemja2"))->text(), QStringLiteral("Republic of North Macedonia"));

    ui->dialogs().expectOpenFile(QString());   // cancelled
    test::click(w.Button1);
    // A cancelled file dialog must leave the stored path alone; choosing a file then replaces it
    // with the full path.
    EXPECT_EQ(db().scalar(logo2).toString(), QStringLiteral("/srv/logo/export.png"));
    ui->dialogs().expectOpenFile(QStringLiteral("/srv/logo/415x90.png"));
    test::click(w.Button1);
    EXPECT_EQ(db().scalar(logo2).toString(), QStringLiteral("/srv/logo/415x90.png"));

    // While the client register is in charge its "Може промени" decides.
    clients.registerInCharge = true;
    clients.mozePromeni = false;
    db().exec(QStringLiteral("update clients set zemja2='' where client=1"));
    // The country was emptied by SQL behind the dataset's back. Without the refresh the dataset
    // would still hold the old text.
    clients.Qclients.refresh();
    test::click(w.Label4);
    EXPECT_EQ(db().scalar(QStringLiteral("select zemja2 from clients where client=1")).toString(), QString());
    clients.registerInCharge = false;
}

TEST_F(RegistersTest, EveryRegisterWindowTranslatesItselfWhenActivated)
{
    QStringList translated;
    // The translator is shared by all forms and captures a local list by reference, so it must be
    // cleared before the test returns, or a later activation would write to a list that no longer
    // exists.
    ui::Form::translator = [&translated](ui::Form& f) { translated << f.objectName(); };
    Tf_brendovi brands(registers);
    Tf_edin units(registers);
    Tf_colors colourWindow(registers);
    Tf_cartarifi tariffWindow(tariffs);
    Tf_izvozna exportData(clients);
    for (ui::Form* f : std::initializer_list<ui::Form*>{&brands, &units, &colourWindow, &tariffWindow, &exportData}) {
        test::showActive(f);
        EXPECT_TRUE(translated.contains(f->objectName())) << f->objectName().toStdString();
        f->close();
    }
    ui::Form::translator = nullptr;
}

} // namespace
