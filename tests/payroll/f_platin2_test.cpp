// The later payroll window, headless, on a month of four employees: the
// road a new user takes (a period added, the month refreshed, the XML file
// written, its error report followed, the month posted into its voucher),
// the calendar's hours, the time chart and the grid's colours, the month's
// cumulative review and list by unit, the allowances view, the type tables,
// the deletion of chosen employee rows and the client's net option.

#include "core/settings.h"
#include "data/sql.h"
#include "data/fields.h"
#include "ledger/dm1_ledger.h"
#include "payroll/f_platin2.h"
#include "payroll/f_plnova2.h"
#include "payroll/f_plodbitocin.h"
#include "shell/operators.h"
#include "later_fixture.h"
#include "support/scenario.h"
#include "support/ui_harness.h"
#include "ui/commandlabel.h"
#include "ui/timechart.h"

#include <QTemporaryDir>

namespace kovra::payroll::testing {
namespace {

// Works the later payroll window Tf_platin2 as a user would, by clicks, focus changes and page
// switches, and checks the outcome in the tables and in the widgets. SetUp prepares the rights,
// the chart of accounts, the posting schemes and June 2012 with employees 3 to 6, and builds the
// window last. Most tests first add periods with Button1, since the refresh on Button3, the file,
// the posting and the reports work from those periods. Master and detail queries are shared by the
// window and the tests, so moving the current employee or payroll changes what the next click acts
// on.
class LaterWindowTest : public LaterPayroll {
protected:
    void SetUp() override
    {
        LaterPayroll::SetUp();
        // The XML file goes into a temporary folder that disappears with the fixture. TearDown
        // clears the setting again because it is shared by the process.
        core::Settings::instance().setValue(QStringLiteral("folders.mpin_xml"), dir.path());
        // The operator posts too, into the client's chart "1".
        data::Session administrator;
        // Rights are granted by a session that holds f00 itself, so a separate administrator
        // session is made up to give op1 the right f01.
        administrator.knig = Knig;
        administrator.rights.set(QStringLiteral("f00"), true);
        shell::Operators(db(), Knig).setRight(administrator, QStringLiteral("op1"), QStringLiteral("f01"), true);
        db().exec(QStringLiteral("update comp set grupak='1' where comp_id='ws1'"));
        // The workstation is opened after the right and the chart group are stored, and the
        // activation that follows brings them into the shell's session and datasets.
        shell.openQcomp(QStringLiteral("ws1"), QString::number(Knig));
        (void)shell.activation.reopenDatasets(shell.session());
        shell.activation.runActivationSteps(false);
        // Activation may already have opened some of these queries, so only the closed ones are
        // opened.
        for (data::Query* q : {&dm.Qpl_rab, &dm.Qpl_edin, &dm.Qpl_god})
            if (!q->isActive())
                q->open();
        dm.Qpl_god.locate(QStringLiteral("godina"), Godina);
        if (!later.Qplatan1.isActive())
            later.Qplatan1.open();
        db().exec(QStringLiteral("update clients set cl_ime='Клиент', cl_edb='4030012345678' where client=7"));
        clients.Qclients.refresh();
        clients.Qclients.locate(QStringLiteral("client"), Client);
        // The last digit of mbroj repeats the employee's code, so 0101990455004 belongs to
        // employee 4. The error report and the search on "Додатоци" find people by this number.
        for (int sifra : {3, 4, 5, 6})
            employee(sifra, {{"bod", 400}, {"mbroj", QStringLiteral("010199045500%1").arg(sifra)}});
        laterMonth(QStringLiteral("06"));
        for (int sifra : {3, 4, 5, 6})
            laterRow(sifra);
        // The voucher number 10-0001 falls in subgroup 10, which is created below, and is where
        // the month is posted.
        db().exec(QStringLiteral("update platan1 set nalog='10-0001', dataispl='2012-07-05', obvrska='101'"));
        later.Qplatan1.refresh();
        // The detail queries are opened after the payroll is refreshed, so they start on the June
        // rows.
        for (data::Query* q : {&later.Qpln_mpar, &later.Qplatan2, &later.Qplatan3ef, &later.Qplatan3nad,
                               &later.Qplatan3drorg})
            if (!q->isActive())
                q->open();
        QList<test::ChartAccount> accounts;
        for (const char* k : {"4200", "2400", "2340", "2341", "2342", "2343", "2344", "2200"})
            accounts.append({QString::fromLatin1(k), QStringLiteral("-")});
        const data::Session s = shell.session();
        test::Scenario(db(), s).voucherSubgroup(1, "10", "Плати").chart(QStringLiteral("1"), accounts);
        // Pairs a posting code with its account. Every account named here is also in the chart
        // above, so that the month's lines can be posted.
        const std::pair<const char*, const char*> schemes[] = {{"BT", "4200"}, {"NT", "2400"}, {"PD", "2340"},
                                                                {"PI", "2341"}, {"ZD", "2342"}, {"DZ", "2343"},
                                                                {"VR", "2344"}};
        int red = 1;
        // The lines are numbered through red from 1 to 7, in the order of the list.
        for (const auto& [code, konto] : schemes)
            db().exec(data::Sql("insert into ak2 (knig, vidkn, red, konto, mag2) values (?, 'DOOEL', ?, ?, ?)",
                                {Knig, red++, QLatin1String(konto), QLatin1String(code)}));
        window = std::make_unique<Tf_platin2>(db(), shell, dm, later);
        // The window is really shown, because the tests move the focus and check isVisible, which
        // is false inside a hidden window.
        test::showActive(window.get());
    }
    void TearDown() override
    {
        // The window goes before its queries are closed and before the base fixture takes down the
        // modules it refers to.
        window.reset();
        core::Settings::instance().setValue(QStringLiteral("folders.mpin_xml"), QString());
        for (data::Query* q : {&later.Qpraznici, &later.Qpl_odbn1})
            q->close();
        LaterPayroll::TearDown();
    }
    // Finds a page by its caption instead of its position. A caption that matches no tab leaves
    // the current page as it was.
    void page(const char* caption)
    {
        for (int i = 0; i < window->PageControl2->count(); ++i)
            if (window->PageControl2->tabText(i) == QString::fromUtf8(caption))
                window->PageControl2->setCurrentIndex(i);
    }
    // An ASSERT inside a helper leaves only the helper. If the employee is missing, the failure is
    // recorded but the calling test goes on.
    void at(int sifra) { ASSERT_TRUE(later.Qplatan2.locate(QStringLiteral("sifra"), sifra)); }
    // Changes the current period in Qplatan3ef, so it must follow the click that added the period.
    // Both days are set within one edit and posted together.
    void setPeriod(int den1, int den2)
    {
        data::Dataset& ef = later.Qplatan3ef;
        ef.edit();
        P(later.Qplatan3ef, "den1")->setAsInteger(den1);
        P(later.Qplatan3ef, "den2")->setAsInteger(den2);
        ef.post();
    }

    test::UiScope ui;
    QTemporaryDir dir;
    std::unique_ptr<Tf_platin2> window;
};

TEST_F(LaterWindowTest, TheRoadOfAMonth)
{
    // Every employee gets a period with "+1" and the month is refreshed.
    for (int sifra : {3, 4, 5, 6}) {
        at(sifra);
        // Button1 adds the period to the current employee, hence the locate before every click.
        test::click(window->Button1);
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan3 where stip='1'")), 4);
    // Net pay is worked out from the periods, so the refresh comes after all four exist. The sum
    // alone could hide an employee left at 0, so the rows above 0 are counted too.
    test::click(window->Button3);
    EXPECT_GT(count(QStringLiteral("select sum(neto) from platan2")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan2 where neto>0")), 4);

    // The XML file, then its error report followed to a line and an employee.
    test::click(window->Button4);
    EXPECT_TRUE(window->LinkPortal->isVisible());
    page("Грешки");
    ASSERT_GT(window->RichText->document()->blockCount(), 40);
    // The pasted report holds one message with an employee's number and one line number, which are
    // two separate errors in the list.
    window->MemoPaste->setPlainText(QStringLiteral("ERROR\nMESSAGE: 0101990455004 x\nLINE NUMBER: 999\n"));
    test::focus(window->MemoPaste);
    // The text is read when the box loses the focus, so it must gain the focus first and then lose
    // it.
    test::leave(window->MemoPaste);
    ASSERT_EQ(window->Mgreski->rowCount(), 2);
    // The first error carries a personal number, which makes employee 4 current. The second
    // carries only a line number, which is named in the status bar.
    window->errorClick(0);
    EXPECT_TRUE(window->RichDetail->toPlainText().contains(QStringLiteral("0101990455004")));
    EXPECT_EQ(later.Qplatan2.fieldByName(QStringLiteral("sifra"))->asInteger(), 4);
    window->errorClick(1);
    EXPECT_TRUE(window->StatusBar1->currentMessage().contains(QStringLiteral("999")));

    // Posted into the voucher of the month.
    page("Контирање");
    // This button only builds the preview, whose debit and credit must cancel out to 0. Nothing is
    // checked in gkniga until the transfer.
    test::click(window->ButtonPost);
    EXPECT_EQ(window->LabelBalance->text(), QStringLiteral("0"));
    EXPECT_GE(window->GridPreview->rowCount(), 2);
    test::click(window->ButtonTransfer);
    // The document key joins the book, client, year and month with a closing P, and every preview
    // line must have become one row of the voucher.
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga where nalog='10-0001' and dokbroj1='1#7#2012#06#P'")),
              window->GridPreview->rowCount());
}

// "Одбитоци": the employee's deductions of the month with their total, the
// rows of this year and the last, the loan's remainder, the client's loans
// not paid off, and a double click that opens the deductions window on one.
TEST_F(LaterWindowTest, NextMonthFormedAndDeletedThroughTheMonthWindow)
{
    // July's parameters are June's with the month and the number of days changed. They must exist
    // before Button5 forms the new payroll.
    MonthParams july = juneMonth();
    july.mes = QStringLiteral("07");
    july.denovi = 31;
    params(july);
    for (int sifra : {3, 4, 5, 6}) {
        at(sifra);
        test::click(window->Button1);
    }
    const auto months = std::make_unique<Tf_plnova2>(later);
    // The payroll window reaches the month window through this global pointer, so it has to be set
    // before Button5 is clicked.
    f_plnova2 = months.get();
    // Declared after the window it points to, so it runs first on the way out, including after a
    // failed ASSERT, and the global does not keep a destroyed window.
    const auto forget = qScopeGuard([] { f_plnova2 = nullptr; });

    // "Нова пресметка": July from June, shown in the window.
    test::click(window->Button5);
    EXPECT_EQ(H("vrska")->asString(), QStringLiteral("1#7#2012#07"));
    EXPECT_EQ(later.Qplatan2.rowCount(), 4);
    // The copied periods have to end on day 31, the length of July and not of June. The count of 4
    // shows that each employee's period came along.
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan3 where vrska='1#7#2012#07' and den2=31")), 4);
    // Forming July also sets zakl2 on June, the payroll it was made from.
    EXPECT_EQ(count(QStringLiteral("select zakl2 from platan1 where vrska='1#7#2012#06'")), 1);
    // The month window does the work without being shown; it becomes visible only through the link
    // below.
    EXPECT_FALSE(months->isVisible());

    // "Манипулации" shows it filled from the current month.
    emit window->LinkMonths->clicked();
    EXPECT_TRUE(months->isVisible());
    // Edit2 takes the current month, which is now July, and Edit5 proposes the one after it.
    EXPECT_EQ(months->Edit2->text(), QStringLiteral("07"));
    EXPECT_EQ(months->Edit5->text(), QStringLiteral("08"));
    months->close();

    // "Бриши пресметка !!!": confirmed; without the permission it says so
    // here, with it July goes.
    ui.dialogs().expectQuestion(ui::Answer::Yes);
    test::click(window->Button6);
    // Answering Yes is not enough without the whole-document permission: the refusal goes to the
    // status bar and July is still in the table.
    EXPECT_EQ(window->StatusBar1->currentMessage(), QStringLiteral("Потребна е дозвола за бришење на цел документ"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan1 where vrska='1#7#2012#07'")), 1);
    shell.setWholeDocument(true);
    ui.dialogs().expectQuestion(ui::Answer::Yes);
    test::click(window->Button6);
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan1 where vrska='1#7#2012#07'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan2 where vrska='1#7#2012#07'")), 0);
    // After the deletion the window stands on June again, so the next action has a payroll to work
    // on.
    EXPECT_EQ(H("vrska")->asString(), QStringLiteral("1#7#2012#06"));
}

TEST_F(LaterWindowTest, DeductionsPageAndItsDoubleClick)
{
    at(3);
    // Both keys are taken from the current rows, so the rows inserted below join the payroll and
    // the employee the window is showing.
    const QString vrska = later.Qplatan1.fieldByName(QStringLiteral("vrska"))->asString();
    const QString csifra = later.Qplatan2.fieldByName(QStringLiteral("csifra"))->asString();
    const QString old = QStringLiteral("old");
    // Two payrolls of last year: December is active and November is not, which lets the lists show
    // whether they look at aktiven.
    db().exec(data::Sql("insert into platan1 (knig, client, godina, mes, kroz, vrska, aktiven) values"
                        " (?,?,?,'12','',?,1), (?,?,?,'11','',?,0)",
                        {Knig, Client, Godina - 1, old, Knig, Client, Godina - 1, QStringLiteral("off")}));
    db().exec(data::Sql("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime) values (?,1,?,5,?,'Банка')",
                        {Knig, shell.session().kn_fgr(), shell.session().cfirma(5)}));
    // Each payroll gets its own deduction heading. Its key vrska2 is the payroll's key with "#1"
    // added, and the employee lines use the same key.
    for (const QString& v : {vrska, old, QStringLiteral("off")})
        db().exec(data::Sql("insert into pl_odbitok1 (knig, client, vrska, broj, vrska2, opis, narati, kcbf, cfirma)"
                            " values (?,?,?,1,?,'Кредит',1,'K5',?)",
                            {Knig, Client, v, v + QStringLiteral("#1"), shell.session().cfirma(5)}));
    // The debt of 12000 is entered once, with the December line, while all three months withhold
    // an instalment of 1000.
    const struct {
        QString vrska;
        int godina;
        const char* mes;
        int obvrska;
    } rows[] = {{vrska, Godina, "06", 0}, {old, Godina - 1, "12", 12000}, {QStringLiteral("off"), Godina - 1, "11", 0}};
    for (const auto& r : rows)
        db().exec(data::Sql("insert into pl_odbitok2 (knig, client, godina, mes, vrska, vrska2, sifra, csifra, kcbf,"
                            " partija, obvrska, rata, iznos) values (?,?,?,?,?,?,3,?,'K5','P-1',?,1000,1000)",
                            {Knig, Client, r.godina, QLatin1String(r.mes), r.vrska, r.vrska + QStringLiteral("#1"),
                             csifra, r.obvrska}));
    // Closed and opened again because the deductions were inserted behind these two queries.
    for (data::Query* q : {&later.Qpl_odbn1, &later.Qpl_odbn2}) {
        q->close();
        q->open();
    }

    page("Одбитоци");
    EXPECT_EQ(test::gridRows(window->DBGridOdbn1).size(), 1);
    // The total covers the current payroll alone, one instalment of 1000, shown with a dot for
    // thousands and a comma for decimals.
    EXPECT_EQ(window->DBTextOdbn2->text(), QStringLiteral("1.000,00"));
    // The inactive payroll's row is not listed; both active ones are.
    EXPECT_EQ(test::gridRows(window->DBGridOdbitslob).size(), 2);
    // One loan: 12,000 owed, 3 × 1,000 withheld over every month.
    ASSERT_EQ(test::gridRows(window->DBGridOdbitRati).size(), 1);
    EXPECT_EQ(later.Qpl_odbit_rati.fieldByName(QStringLiteral("ostatok"))->asString(), QStringLiteral("9000"));
    ASSERT_EQ(test::gridRows(window->DBGridOst).size(), 1);
    // This list of loans takes off two instalments, 12000 - 2 × 1000, and the one above takes off
    // three. The two remainders are separate sums and need not agree.
    EXPECT_EQ(later.Qpl_ost.fieldByName(QStringLiteral("ostatok"))->asString(), QStringLiteral("10000"));

    ledger::Dm1Ledger ledger{shell};
    Tf_plodbitocin deductions(shell, ledger, dm, later);
    // The double click opens the window behind this global. It is cleared straight afterwards
    // because the window is a local of this test.
    f_plodbitocin = &deductions;
    window->DBGridOdbn1->onDblClick();
    f_plodbitocin = nullptr;
    EXPECT_TRUE(deductions.isVisible());
    // The deductions window has to open on the deduction that was clicked, number 1, with the same
    // employee among its lines.
    EXPECT_EQ(deductions.Edit1->text(), QStringLiteral("1"));
    EXPECT_EQ(later.Qpl_odbitokn2.fieldByName(QStringLiteral("csifra"))->asString(), csifra);
    // The window opened these queries on the way. They are closed here so that the next test
    // starts without them.
    for (data::Query* q : {&later.Qpl_odbitslob, &later.Qpl_odbit_rati, &later.Qpl_ost, &later.Qpl_odbitokn1,
                           &later.Qpl_odbitokn2, &later.Qpl_odbn2})
        q->close();
}

TEST_F(LaterWindowTest, ChartCalendarAndColours)
{
    at(3);
    test::click(window->Button1);
    // The two periods, 1 to 15 and 15 to 30, both contain day 15. The chart is expected to draw
    // two lanes and the employee's row to have ok2 at 1.
    setPeriod(1, 15);
    test::click(window->Button1);
    setPeriod(15, 30);
    page("Граф");
    window->gantogram();
    EXPECT_EQ(window->Chart1->laneCount(), 2);
    EXPECT_EQ(count(QStringLiteral("select ok2 from platan2 where sifra=3")), 1);

    // June 2012 starts on a Friday: the 10th has 6 working days before and
    // on it, 15 from it to the end.
    window->MonthCalendar1->setSelectedDate(QDate(2012, 6, 10));
    EXPECT_EQ(window->LabelOdPocetok->text(), QStringLiteral("48"));
    EXPECT_EQ(window->LabelDoKraj->text(), QStringLiteral("120"));

    // Agreed pay shows its columns and links.
    window->CheckBox2->setChecked(true);
    // One column takes the place of the other: the agreed net appears and the payout column goes.
    EXPECT_TRUE(window->DBGrid1->column(Tf_platin2::ColDogNeto).visible);
    EXPECT_FALSE(window->DBGrid1->column(Tf_platin2::ColIsplata).visible);
    EXPECT_TRUE(window->LinkCalc->isVisibleTo(window.get()));
}

TEST_F(LaterWindowTest, CumulativeReviewAndListByUnit)
{
    for (int sifra : {3, 4, 5, 6}) {
        at(sifra);
        test::click(window->Button1);
    }
    at(5);
    // Employee 5 alone also gets an allowance, type 125, so the review must count 4 people for
    // type 001 and 1 for type 125.
    test::click(window->Button8);
    test::click(window->Button3);
    const QString vrska = later.Qplatan1.fieldByName(QStringLiteral("vrska"))->asString();
    // Employee 4 owes creditor 17 1,000 and employee 6 owes it 500.
    db().exec(data::Sql("insert into pl_odbitok1 (vrska, vrska2, broj, firma) values (?, ?, 1, 17)",
                        {vrska, vrska + QStringLiteral("#1")}));
    for (const auto& [sifra, iznos] : {std::pair{4, 1000}, std::pair{6, 500}})
        db().exec(data::Sql("insert into pl_odbitok2 (vrska, vrska2, sifra, csifra, iznos) values (?,?,?,?,?)",
                            {vrska, vrska + QStringLiteral("#1"), sifra, QStringLiteral("1#7#%1").arg(sifra), iznos}));

    // Building the review also fills Qkumulativn1 to Qkumulativn3, so they are read after this
    // call.
    const report::PreparedReport review = window->cumulativeReport();
    data::Query& totals = later.Qkumulativn1;
    EXPECT_EQ(totals.fieldByName(QStringLiteral("kolku"))->asInteger(), 4);
    EXPECT_EQ(totals.fieldByName(QStringLiteral("bruto"))->asCurrency(),
              Currency::fromUnits(count(QStringLiteral("select round(sum(bruto)) from platan2"))));
    data::Query& types = later.Qkumulativn2;
    ASSERT_TRUE(types.locate(QStringLiteral("tiprcas"), QStringLiteral("001")));
    EXPECT_EQ(types.fieldByName(QStringLiteral("kolku"))->asInteger(), 4);
    EXPECT_EQ(types.fieldByName(QStringLiteral("opis"))->asString(), QStringLiteral("Тип 001"));
    ASSERT_TRUE(types.locate(QStringLiteral("tiprcas"), QStringLiteral("125")));
    EXPECT_EQ(types.fieldByName(QStringLiteral("kolku"))->asInteger(), 1);
    EXPECT_EQ(types.fieldByName(QStringLiteral("vid"))->asString(), QStringLiteral("Надоместок на плата"));
    ASSERT_EQ(later.Qkumulativn3.rowCount(), 1);
    EXPECT_EQ(later.Qkumulativn3.fieldByName(QStringLiteral("iznos"))->asCurrency(), C("1500"));
    ASSERT_GE(review.pageCount(), 1);
    const QString text = review.pageText(0).join(u'\n');
    for (const char* part : {"Ефективна работа", "Тип 001", "Надоместок на плата", "Одбитоци по доверител", "1.500"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;

    // The list goes by business unit, then code; the grid keeps its order.
    db().exec(QStringLiteral("insert into edinici (knig, client, kn_cli, edin, opis_edin) values"
                             " (1,7,'1#7','01','Продавница'), (1,7,'1#7','02','Магацин')"));
    // Employees 3 and 4 go to unit 02 and employees 5 and 6 to 01. The order by unit, 5, 6, 3, 4,
    // thus differs from the order by code.
    db().exec(QStringLiteral("update pl_rab set edin=if(sifra in (3,4),'02','01')"));
    const report::PreparedReport list = window->listReport();
    QList<int> order;
    const int listCode = later.Qlistan1.fieldByName(QStringLiteral("sifra"))->index();
    // Reads by row number through valueAt, which leaves the current row of the list where it is.
    for (int row = 0; row < later.Qlistan1.rowCount(); ++row)
        order << later.Qlistan1.valueAt(row, listCode).toInt();
    EXPECT_EQ(order, (QList<int>{5, 6, 3, 4}));
    const QString listed = list.pageText(0).join(u'\n');
    // The units follow their codes and not their names: by the alphabet "Магацин" would come
    // before "Продавница".
    EXPECT_LT(listed.indexOf(QStringLiteral("Продавница")), listed.indexOf(QStringLiteral("Магацин")));
    later.Qplatan2.first();
    EXPECT_EQ(R("sifra")->asInteger(), 3);

    // A unit clicked on "Прегледи" filters the rows; the whole refresh
    // switches the filter off first.
    page("Прегледи");
    // The units and the employees' new unit codes were written by SQL, so both queries are
    // refreshed before the click relies on them.
    dm.Qpl_edin.refresh();
    later.Qplatan2.refresh();
    ASSERT_TRUE(dm.Qpl_edin.locate(QStringLiteral("edin"), QStringLiteral("02")));
    // The click both chooses unit 02 and ticks the filter box, leaving employees 3 and 4.
    test::clickCell(window->DBGrid14, dm.Qpl_edin.currentRow(), 1);
    EXPECT_TRUE(window->CheckBox3->isChecked());
    EXPECT_EQ(test::gridRows(window->DBGrid1).size(), 2);
    EXPECT_EQ(later.Qplatan2.rowCount(), 2);
    // The refresh must cover the whole month, so it unticks the filter itself and all four rows
    // return.
    test::click(window->Button3);
    EXPECT_FALSE(window->CheckBox3->isChecked());
    EXPECT_EQ(later.Qplatan2.rowCount(), 4);
}

TEST_F(LaterWindowTest, DeletingChosenEmployeeRows)
{
    for (int sifra : {3, 4, 5, 6}) {
        at(sifra);
        test::click(window->Button1);
    }
    // Lists the codes still in the dataset, in row order; an empty text means that no employee row
    // is left.
    const auto left = [&] {
        QStringList codes;
        const int code = R("sifra")->index();
        for (int row = 0; row < later.Qplatan2.rowCount(); ++row)
            codes << later.Qplatan2.valueAt(row, code).toString();
        return codes.join(u',');
    };
    // Without the permission a selection of several rows is not possible:
    // the current row alone goes, with its periods.
    at(4);
    // The click with Ctrl tries to add the third row, employee 5, to the selection. It may move
    // the current row, so employee 4 is located again before the deletion.
    test::clickCell(window->DBGrid1, 2, 0, Qt::ControlModifier);
    at(4);
    window->deleteSelectedRows();
    EXPECT_EQ(left(), QStringLiteral("3,5,6"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan3 where sifra=4")), 0);

    // Locked deductions keep every row.
    db().exec(QStringLiteral("update platan1 set zakl=1"));
    later.Qplatan1.refresh();
    window->deleteSelectedRows();
    EXPECT_EQ(left(), QStringLiteral("3,5,6"));
    db().exec(QStringLiteral("update platan1 set zakl=0"));
    later.Qplatan1.refresh();

    // "Селектирај ги сите редови" switches the permission on and keeps the
    // current row; the chosen rows then go together.
    at(5);
    // Three rows are left at this point, 3, 5 and 6, and all of them must be selected while
    // employee 5 remains current.
    window->selectAllRows();
    EXPECT_TRUE(shell.wholeDocument());
    EXPECT_TRUE(window->ActionWhole->isChecked());
    EXPECT_EQ(R("sifra")->asInteger(), 5);
    EXPECT_EQ(window->DBGrid1->selectedRows().size(), 3);
    window->deleteSelectedRows();
    EXPECT_EQ(left(), QString());
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan2")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan3")), 0);
    // Taking the permission back also returns the grid to choosing a single row.
    shell.setWholeDocument(false);
    EXPECT_FALSE(window->DBGrid1->multiSelect());
}

TEST_F(LaterWindowTest, TypeTablesAndAllowancesView)
{
    page("Табели");
    // Reads the flag from the table of book 1, so a click counts only when its change was stored.
    // The pair stip and tiprcas names the type.
    const auto flag = [&](const char* stip, const char* tiprcas, const char* column) {
        return count(QStringLiteral("select %1 from pln_tiprabcas where knig=1 and stip='%2' and tiprcas='%3'")
                         .arg(QLatin1String(column), QLatin1String(stip), QLatin1String(tiprcas)));
    };
    struct Case {
        ui::DBGrid* grid;
        data::Query* types;
        const char* stip;
        const char* tiprcas;
        const char* column;
        qint64 after;
    };
    // The first two cases click the same cell, so the flag has to go to 0 and back to 1. The
    // others check that each grid writes to its own stip: 1, 2 or 3.
    const Case cases[] = {
        {window->DBGrid11, &later.Qpln_rabcas, "1", "005", "vocas", 0},
        {window->DBGrid11, &later.Qpln_rabcas, "1", "005", "vocas", 1},
        {window->DBGrid11, &later.Qpln_rabcas, "1", "010", "vostaz", 0},
        {window->DBGrid12, &later.Qpln_nadom, "2", "125", "vostaz", 0},
        {window->DBGrid13, &later.Qpln_drug, "3", "140", "vocas", 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.types->locate(QStringLiteral("tiprcas"), QLatin1String(c.tiprcas))) << c.tiprcas;
        test::clickCell(c.grid, c.types->currentRow(), c.grid->columnOf(QLatin1String(c.column)));
        EXPECT_EQ(flag(c.stip, c.tiprcas, c.column), c.after) << c.stip << c.tiprcas << c.column;
    }
    // After a click on a flag the selection does not stay there: it moves to cf1 in the first grid
    // and to column 0 in the third.
    EXPECT_EQ(window->DBGrid11->selectedColumn(), window->DBGrid11->columnOf(QStringLiteral("cf1")));
    EXPECT_EQ(window->DBGrid13->selectedColumn(), 0);
    // Another payer counts no service.
    EXPECT_FALSE(window->DBGrid13->column(window->DBGrid13->columnOf(QStringLiteral("vostaz"))).visible);
    // The column is hidden in this grid, so the flag cannot be clicked and is turned by a direct
    // call. The call itself works for this kind as well.
    later.flipTypeFlag(PeriodKind::OtherPayer, QStringLiteral("vostaz"));
    EXPECT_EQ(flag("3", "140", "vostaz"), 1);

    // "Додатоци": the employees found by the page's own search get a period
    // of the chosen type; a second pick finds the one made.
    page("Додатоци");
    // The type chosen here is the one the picked employee receives, so it is set before the
    // search.
    ASSERT_TRUE(later.Qpln_rc2.locate(QStringLiteral("tiprcas"), QStringLiteral("005")));
    for (int round = 0; round < 2; ++round) {
        window->Edit2->setText(QStringLiteral("0101990455005"));
        test::focus(window->Edit2);
        // The search runs when the box loses the focus, and its result appears in DBGrid5.
        test::leave(window->Edit2);
        ASSERT_TRUE(window->DBGrid5->isVisible());
        window->searchPick();
    }
    // Two picks of the same person with the same type leave one period, because the second finds
    // the first instead of adding another.
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan3 where tiprcas='005' and sifra=5 and stip='1'")), 1);
    EXPECT_EQ(later.Qplatan3ef2.fieldByName(QStringLiteral("prezime"))->asString(), QStringLiteral("Презиме"));

    // The caption "вид час" of an employee's effective work opens the view
    // on that period's type and on the period itself.
    page("Параметри");
    at(3);
    test::click(window->Button1);
    // The number of the new period is kept, because the check must show that the view stands on
    // this very row and not just on some period of type 001.
    const int period = P(later.Qplatan3ef, "idplatan3")->asInteger();
    window->DBGrid2->onTitleClick(window->DBGrid2->columnOf(QStringLiteral("tiprcas")));
    EXPECT_EQ(window->PageControl2->tabText(window->PageControl2->currentIndex()), QStringLiteral("Додатоци"));
    EXPECT_EQ(later.Qpln_rc2.fieldByName(QStringLiteral("tiprcas"))->asString(), QStringLiteral("001"));
    EXPECT_EQ(P(later.Qplatan3ef2, "idplatan3")->asInteger(), period);
}

TEST_F(LaterWindowTest, NetPerEmployeeIsTheClientsOption)
{
    page("Контирање");
    // The box has to start unticked, so that the click below is a real change to 1.
    ASSERT_FALSE(window->CheckPerEmployee->isChecked());
    test::click(window->CheckPerEmployee);
    EXPECT_EQ(count(QStringLiteral("select rab_fir from clients where client=7")), 1);
    EXPECT_TRUE(window->CheckPerEmployee->isChecked());
    // A view-only session changes nothing and the box shows what is stored.
    shell.samodagleda = true;
    (void)shell.activation.reopenDatasets(shell.session());
    ui.dialogs().expectMessage();
    test::click(window->CheckPerEmployee);
    EXPECT_EQ(count(QStringLiteral("select rab_fir from clients where client=7")), 1);
    // The click would have unticked the box. Since nothing was stored, the box must go back to the
    // 1 still in the table.
    EXPECT_TRUE(window->CheckPerEmployee->isChecked());
}

} // namespace
} // namespace kovra::payroll::testing
