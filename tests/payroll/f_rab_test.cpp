// The employee window, headless: the code or search box and its result
// list, the flag cells, the filter and column switches, and what closing
// the window does to the payroll month that opened it.

#include "payroll/f_rab.h"
#include "payroll_fixture.h"
#include "support/ui_harness.h"

namespace kovra::payroll::testing {
namespace {

class EmployeeWindowTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        employee(3, {{"ime", "Petar"}, {"prezime", "Nikolovski"}, {"mbroj", "0101990450011"},
                     {"zbirno", "PETAR#NIKOLOVSKI#0101990450011"}, {"transakciona", "300000000123456"}});
        employee(12, {{"ime", "Ana"}, {"prezime", "Nikolovska"}, {"mbroj", "0202985455022"},
                      {"zbirno", "ANA#NIKOLOVSKA#0202985455022"}, {"datapoc", QDate(2001, 3, 1)}});
        employee(14, {{"ime", "Stojan"}, {"prezime", "Ristov"}, {"aktiven", 0}, {"mbroj", "123456789"},
                      {"zbirno", "STOJAN#RISTOV#123456789"}});
        window = std::make_unique<Tf_rab>(shell, dm);
        test::showActive(window.get());
    }
    void TearDown() override
    {
        window.reset();
        PayrollTest::TearDown();
    }
    int current() { return dm.Qpl_rab.fieldByName(QStringLiteral("sifra"))->asInteger(); }
    QVariant stored(int sifra, const char* column)
    {
        return db().scalar(data::Sql(QStringLiteral("select %1 from pl_rab where kn_cli='1#7' and sifra=?")
                                         .arg(QLatin1String(column)),
                                     {sifra}));
    }
    int rowOf(int sifra)
    {
        dm.Qpl_rab.locate(QStringLiteral("sifra"), sifra);
        return dm.Qpl_rab.currentRow();
    }
    void search(const QString& text)
    {
        window->Edit1->clear();
        test::typeInto(window->Edit1, text);
        test::leave(window->Edit1);
    }

    test::UiScope ui;
    std::unique_ptr<Tf_rab> window;
};

TEST_F(EmployeeWindowTest, CodeBoxMovesOrListsOrSaysNothingFound)
{
    struct Case {
        const char* text;
        int current;           // the employee moved to, 0: stays where it was
        int listed;            // rows of the shown result list, -1: the list is hidden
        bool nothing;          // "Нема избор ! "
    } cases[] = {
        {"ab12", 12, -1, false},       // digits among letters: the code
        {"3", 3, -1, false},
        {"nikolov", 0, 2, false},      // both Nikolovski and Nikolovska
        {"НИКОЛОВ 0202", 0, 1, false}, // Cyrillic letters and identity digits
        {"123456789", 0, 1, false},    // nine digits: a search, inactive employees too
        {"77", 0, -1, true},           // no such code, no such text
        {"qqq", 0, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dm.Qpl_rab.locate(QStringLiteral("sifra"), 14);
        if (c.nothing)
            ui.dialogs().expectMessage(QStringLiteral("Нема избор ! "));
        search(QString::fromUtf8(c.text));
        EXPECT_EQ(current(), c.current ? c.current : 14);
        EXPECT_EQ(window->DBGrid2->isVisible(), c.listed >= 0);
        if (c.listed >= 0) {
            EXPECT_EQ(dm.Qbaraj.rowCount(), c.listed);
            EXPECT_EQ(window->DBGrid2->height(), c.listed * 18 + 23);
        }
    }
}

TEST_F(EmployeeWindowTest, PickingAHitMovesToTheEmployee)
{
    search(QStringLiteral("nikolov"));
    ASSERT_TRUE(window->DBGrid2->isVisible());
    ASSERT_EQ(test::gridRows(window->DBGrid2).size(), 2);
    test::clickCell(window->DBGrid2, 0, 0, Qt::ShiftModifier);   // copies, picks nothing
    EXPECT_TRUE(ui.effects().clipboard.startsWith(QStringLiteral("Шифра\tИме\tПрезиме\t")));
    EXPECT_TRUE(window->DBGrid2->isVisible());
    test::clickCell(window->DBGrid2, 0, 1);   // ANA#NIKOLOVSKA sorts first
    EXPECT_FALSE(window->DBGrid2->isVisible());
    EXPECT_EQ(current(), 12);
}

TEST_F(EmployeeWindowTest, FlagCellsToggleAndMoveTheSelection)
{
    window->CheckBox1->setChecked(true);   // "мат" and "Нев" are extra columns
    window->CheckBox2->setChecked(true);
    struct Case {
        int col;
        const char* field;
        int next;
    } cases[] = {
        {Tf_rab::ColSopstvenik, "sopstvenik", Tf_rab::ColZ1}, {Tf_rab::ColZ1, "z1", Tf_rab::ColCasned},
        {Tf_rab::ColZ3, "z3", Tf_rab::ColZ1},                 {Tf_rab::ColUcinok, "ucinok", Tf_rab::ColUcinok - 1},
        {Tf_rab::ColNevrab, "nevrab", Tf_rab::ColNevrab - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        test::clickCell(window->DBGrid1, rowOf(12), c.col);
        EXPECT_EQ(stored(12, c.field).toInt(), 1);
        EXPECT_EQ(window->DBGrid1->selectedColumn(), c.next);
        test::clickCell(window->DBGrid1, rowOf(12), c.col);
        EXPECT_EQ(stored(12, c.field).toInt(), 0);
    }
    // Shift with the button copies the grid and leaves the flag alone.
    test::clickCell(window->DBGrid1, rowOf(12), Tf_rab::ColZ1, Qt::ShiftModifier);
    EXPECT_EQ(stored(12, "z1").toInt(), 0);
    EXPECT_TRUE(ui.effects().clipboard.startsWith(QStringLiteral("Шифра\tИме\t")));
    // Without "Може промени" nothing changes.
    window->CheckBox2->setChecked(false);
    test::clickCell(window->DBGrid1, rowOf(12), Tf_rab::ColZ1);
    EXPECT_EQ(stored(12, "z1").toInt(), 0);
}

TEST_F(EmployeeWindowTest, FilterColumnsAndDateSwitches)
{
    EXPECT_EQ(test::gridRows(window->DBGrid1).size(), 3);
    test::click(window->CheckBox3);   // active only
    EXPECT_EQ(test::gridRows(window->DBGrid1).size(), 2);

    const int shown = test::gridTitles(window->DBGrid1).size();
    test::click(window->CheckBox1);
    EXPECT_EQ(test::gridTitles(window->DBGrid1).size(), shown + 6 + 13);
    EXPECT_TRUE(test::gridTitles(window->DBGrid1).contains(QStringLiteral("за часови")));

    // "без дата" clears the start of seniority, only with "Може промени".
    dm.Qpl_rab.locate(QStringLiteral("sifra"), 12);
    test::click(window->Label3);
    EXPECT_TRUE(stored(12, "datapoc").isValid() && !stored(12, "datapoc").isNull());
    test::click(window->CheckBox2);
    test::click(window->Label3);
    EXPECT_TRUE(stored(12, "datapoc").isNull());

    // "*" selects every row and stays on the employee.
    test::click(window->Label5);
    EXPECT_EQ(window->DBGrid1->selectedRows().size(), 2);
    EXPECT_EQ(current(), 12);

    window->close();
    EXPECT_FALSE(dm.Qpl_rab.filtered());
}

// Employees added with "нов" while the payroll window waits for them land in
// its month when the window closes: a pay row each, or an
// additional-calculation row for a point-paid employee of a client that
// pays by points (whose rules then append its pay row); none in a month
// locked before or after they were added.
TEST_F(EmployeeWindowTest, NewEmployeesArePlacedInTheOpenMonthOnClosing)
{
    struct Case {
        const char* name;
        bool pointClient;
        bool lockBefore;   // the month locked before "нов"
        bool lockAfter;    // locked after, before closing
        int plata2;
        int plata5Only;    // additional-calculation rows without a pay row
    } cases[] = {
        {"open month", false, false, false, 2, 0},
        {"point client", true, false, false, 2, 0},
        {"locked before", false, true, false, 0, 0},
        {"locked after", false, false, true, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(data::Sql("update clients set pl_voneto=? where client=7", {c.pointClient ? 1 : 0}));
        clients.Qclients.refresh();
        clients.Qclients.locate(QStringLiteral("client"), Client);
        const QString mes = QStringLiteral("%1").arg(++n, 2, 10, QLatin1Char('0'));
        params([&] {
            MonthParams m = workedMonth();
            m.mes = mes;
            return m;
        }());
        month(mes, QString());
        dm.Qpl_mpar.refresh();
        auto lock = [&] {
            dm.Qplata1.edit();
            dm.Qplata1.fieldByName(QStringLiteral("zakl"))->setAsInteger(1);
            dm.Qplata1.post();
        };
        if (c.lockBefore)
            lock();

        window->mestoplata = 1;
        window->Mrab.emptyTable();
        test::showActive(window.get());
        window->CheckBox2->setChecked(true);
        for (const char* bod : {"0", "2.5"}) {
            test::click(window->Button1);
            dm.Qpl_rab.fieldByName(QStringLiteral("ime"))->setAsString(QStringLiteral("Нов"));
            dm.Qpl_rab.fieldByName(QStringLiteral("bod1"))->setAsCurrency(C(bod));
            dm.saveEmployee();
        }
        if (c.lockAfter)
            lock();
        window->close();

        const QString vrska = dm.Qplata1.fieldByName(QStringLiteral("vrska"))->asString();
        EXPECT_EQ(db().scalar(data::Sql("select count(*) from plata2 where vrska=?", {vrska})).toInt(), c.plata2);
        EXPECT_EQ(db().scalar(data::Sql("select count(*) from plata5 a where vrska=? and not exists"
                                        " (select 1 from plata2 b where b.vrska2=a.vrska2)",
                                        {vrska}))
                      .toInt(),
                  c.plata5Only);
        EXPECT_EQ(db().scalar(data::Sql("select count(*) from plata5 where vrska=? and"
                                        " (vrska2<>concat(vrska,'#',sifra,'#',brpri) or csifra<>concat('1#7#',sifra))",
                                        {vrska}))
                      .toInt(),
                  0);
        window->CheckBox2->setChecked(false);
    }
}

TEST_F(EmployeeWindowTest, HelpDeskLocationNamesTheEmployee)
{
    QString location;
    const auto saved = ui::Form::helpRequest;
    ui::Form::helpRequest = [&](ui::Form& f) { location = f.helpLocation(); };
    dm.Qpl_rab.locate(QStringLiteral("sifra"), 12);
    test::pressKey(window->DBGrid1, Qt::Key_F1, Qt::ShiftModifier);
    ui::Form::helpRequest = saved;
    EXPECT_EQ(location, QStringLiteral("Vraboteni: 12 Ana Nikolovska"));
}

} // namespace
} // namespace kovra::payroll::testing
