// "Кадровска евиденција 2" headless: birth dates from personal numbers, the
// pay history over N months, a note due in 30 days, the search, the photo
// and the monthly lists of a payroll.

#include "hr_fixture.h"

#include "data/fields.h"
#include "hr_assets/f_kadrovska2.h"
#include "hr_assets/personalfile.h"
#include "ledger/reports/reps.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/ui_harness.h"

#include <QImage>

using namespace kovra;
using hr_assets::Tf_kadrovska2;
using test::db;

namespace {

// The span includes the last month itself, so 12 months up to 2024-03 begin in 2023-04 and not in
// 2023-03. A count of 0 gives the same start as 1, and 13 months back from January cross a whole
// year.
TEST(HrPersonalFile, HistoryFrom)
{
    const struct {
        const char* godmes;
        int n;
        const char* from;
    } cases[] = {{"2024-03", 12, "2023-04"}, {"2024-03", 4, "2023-12"}, {"2024-03", 1, "2024-03"},
                 {"2024-12", 12, "2024-01"}, {"2024-01", 13, "2023-01"}, {"2024-03", 0, "2024-03"}};
    for (const auto& c : cases)
        EXPECT_EQ(hr_assets::historyFrom(QString::fromLatin1(c.godmes), c.n), QString::fromLatin1(c.from))
            << c.godmes << " " << c.n;
}

class HrPersonalFileTest : public test::HrTestBase {
protected:
    void SetUp() override
    {
        HrTestBase::SetUp();
        test::Scenario(db(), session())
            .user(QStringLiteral("op1"), QStringLiteral("Кадровик"), {"f07", "f03"})
            .workstation(QStringLiteral("HRWS"), {{"knig", Knig}, {"client", Client}, {"godina", Godina},
                                                 {"user_id", "op1"}});
        // The personal number opens with day, month and the last three digits of the year: 0101985
        // is 1 January 1985 and 1502005 is 15 February 2005. Employee 22 also carries 1899-12-31
        // as the birth date, which has to count as not filled in.
        employee(21, {{"mbroj", "0101985450001"}, {"edin", "001"}});
        employee(22, {{"mbroj", "1502005450002"}, {"edin", "001"}, {"prezime", "Стојанова"}, {"st_opredeleno", 1},
                      {"opdata2", QDate(2024, 4, 30)}, {"datarg", QDate(1899, 12, 31)}});
        // Has both a personal number and a real birth date that disagree, to show that an existing
        // date is kept.
        employee(23, {{"mbroj", "0101985450003"}, {"datarg", QDate(1970, 5, 5)}});
        employee(24, {{"aktiven", 0}});
        // Thirteen payrolls of kind 1 to March 2024, one of kind 2.
        for (int i = 0; i < 13; ++i) {
            const QDate m = QDate(2023, 3, 1).addMonths(i);
            const QString godmes = m.toString(QStringLiteral("yyyy-MM"));
            const QString vrska = QStringLiteral("V") + godmes;
            db().exec(data::Sql("insert into plata1 (knig,client,godina,godmes,mes,kroz,vrska,obvrska,vid_pl,aktiven)"
                                " values (1,1,?,?,?,'1',?,'01',1,1)",
                                {m.year(), godmes, m.month(), vrska}));
            // Only employee 21 is paid in these months, with amounts from 30000 in March 2023 to
            // 30012 in March 2024. Thirteen rows are one more than the longest history asked for,
            // so a missing lower limit would show up in the count.
            db().exec(data::Sql("insert into plata2 (knig,client,godina,vrska,godmes,sifra,csifra,edin,zaisplata)"
                                " values (1,1,?,?,?,21,?,'001',?)",
                                {m.year(), vrska, godmes, session().kn_cli() + "#21", 30000 + i}));
        }
        db().exec("insert into plata1 (knig,client,godina,godmes,mes,kroz,vrska,obvrska,vid_pl,aktiven)"
                  " values (1,1,2024,'2024-02',2,'2','X2024-02','02',2,1)",
                  {});
        // A filled pocet and an empty prest put employee 22 among those who started in March 2024
        // and keep him out of those who left.
        db().exec(data::Sql("insert into plata2 (knig,client,godina,vrska,godmes,sifra,csifra,edin,pocet,prest)"
                            " values (1,1,2024,'V2024-03','2024-03',22,?,'001','05','')",
                            {session().kn_cli() + "#22"}));
        // Pins today to 20 March 2024, so that the dates and day counts of a new note do not
        // depend on the day the tests run.
        shell.clock = [] { return QDateTime(QDate(2024, 3, 20), QTime(10, 0)); };
        shell.openQcomp(QStringLiteral("HRWS"), QString::number(Knig));
        (void)shell.activation.reopenDatasets(shell.session());
        shell.activation.runActivationSteps(false);
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        reps = std::make_unique<ledger::Tf_reps>();
        form = std::make_unique<Tf_kadrovska2>(shell, pay, db());
        form->otvori();
        test::showActive(form.get());
    }
    // The windows go before the UI scope that was set up ahead of them, the reverse of the order
    // in SetUp.
    void TearDown() override
    {
        form.reset();
        reps.reset();
        ui.reset();
    }
    int current() const { return form->currentEmployee(); }
    // Reads the table and not the form's dataset, so only a stored date counts. A null comes back
    // as an invalid QDate.
    QDate datarg(int sifra) const
    {
        return db().scalar(data::Sql("select datarg from pl_rab where sifra=?", {sifra})).toDate();
    }

    // Declaration order matters: clients is built from shell, and pay from both, so neither can
    // move above what it uses.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll pay{db(), shell, clients};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<Tf_kadrovska2> form;
};

TEST_F(HrPersonalFileTest, BirthDatesFromPersonalNumbers)
{
    EXPECT_EQ(form->windowTitle(), "Кадровска евиденција 2");
    // Employees 21 and 22 are filled; 23 already has a date and 24 has no personal number to take
    // one from. The second run below returns 0 because nothing is left to fill.
    EXPECT_EQ(form->birthDates(), 2);
    EXPECT_EQ(datarg(21), QDate(1985, 1, 1));
    EXPECT_EQ(datarg(22), QDate(2005, 2, 15));
    EXPECT_EQ(datarg(23), QDate(1970, 5, 5));
    EXPECT_FALSE(datarg(24).isValid());
    EXPECT_EQ(form->birthDates(), 0);
}

TEST_F(HrPersonalFileTest, PayHistoryOfNMonths)
{
    // The last payroll month is March 2024 (kind 2's February is before it).
    ASSERT_TRUE(pay.Qpl_rab.locate(QStringLiteral("sifra"), 21));
    form->RadioMpin->setChecked(true);
    form->PageControl1->setCurrentIndex(2);
    ASSERT_TRUE(form->Qmeseci.locate(QStringLiteral("vrska"), QStringLiteral("V2024-03")));
    form->pickMonth();
    // The box holds the month 2024-03 with a 1 appended. In the picked payroll kroz and vid_pl are
    // both 1, so this check does not tell which of them is used.
    EXPECT_EQ(form->EditMonth->text(), "2024-031");
    // The first element fixes the tuple type for the braced ones after it. Each row count equals
    // the number of months because employee 21 has one pay row a month: 4 months give December to
    // March.
    for (const auto& [n, rows, first] : {std::tuple{"12", 12, "2023-04"}, {"4", 4, "2023-12"}, {"1", 1, "2024-03"}}) {
        form->EditMonths->setText(QString::fromLatin1(n));
        form->Promeni_MPIN();
        EXPECT_EQ(form->Qprosek.recordCount(), rows) << n;
        form->Qprosek.first();
        EXPECT_EQ(data::F(form->Qprosek, "godmes")->asString(), QString::fromLatin1(first)) << n;
    }
    // Another window active: the history stays as it was.
    form->EditMonths->setText(QStringLiteral("12"));
    // The last pass left one row. Were the history rebuilt while this widget is active, the 12
    // typed above would give twelve rows instead.
    QWidget other;
    test::showActive(&other);
    form->Promeni_MPIN();
    EXPECT_EQ(form->Qprosek.recordCount(), 1);
}

TEST_F(HrPersonalFileTest, NoteDueInThirtyDaysAndSearch)
{
    form->baraj(QStringLiteral("1502005450002"));
    EXPECT_EQ(current(), 22);
    EXPECT_FALSE(form->DBGridBaraj->isVisible());
    // A search without a match reports it and leaves the current employee alone, so the note made
    // below still belongs to 22.
    form->baraj(QStringLiteral("99999999"));
    EXPECT_TRUE(ui->dialogs().messages().contains("Нема избор по шифра, матичен број или трансакциска ! "));
    EXPECT_EQ(current(), 22);

    form->newNote();
    data::ResultSet rs = db().query("select opis, data_poc, data_kraj, csifra from reminder", {});
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toString(), "Боледување");
    EXPECT_EQ(rs.value(1).toDate(), QDate(2024, 3, 20));
    // Thirty days from 20 March: 11 to the end of the month and 19 in April.
    EXPECT_EQ(rs.value(2).toDate(), QDate(2024, 4, 19));
    EXPECT_EQ(rs.value(3).toString(), session().kn_cli() + "#22");
    EXPECT_EQ(form->Qreminder5.recordCount(), 1);
    EXPECT_EQ(data::F(form->Qreminder5, "denovi")->asInteger(), 30);
}

TEST_F(HrPersonalFileTest, PhotoOnlyFromAPicture)
{
    const QString folder = archiveRoot() + "/sliki vraboteni";
    QDir().mkpath(folder);
    QImage img(35, 50, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(folder + "/ana.png"));
    // The name ends in .png but the bytes are text, so a check of the extension alone would accept
    // it.
    QFile text(folder + "/notes.png");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    ASSERT_TRUE(pay.Qpl_rab.locate(QStringLiteral("sifra"), 21));
    ui->dialogs().expectOpenFile(folder + "/ana.png");
    form->choosePhoto();
    // Only the file name is stored, without the folder under the archive root.
    EXPECT_EQ(db().scalar("select slikicka from pl_rab where sifra=21", {}).toString(), "ana.png");
    EXPECT_TRUE(form->Image1->isVisible());
    EXPECT_FALSE(form->Image1->pixmap().isNull());

    ui->dialogs().expectOpenFile(folder + "/notes.png");
    form->choosePhoto();
    // The refused file leaves the earlier photo name in the row.
    EXPECT_EQ(db().scalar("select slikicka from pl_rab where sifra=21", {}).toString(), "ana.png");

    // Moving to an employee without a photo hides it.
    ASSERT_TRUE(pay.Qpl_rab.locate(QStringLiteral("sifra"), 22));
    EXPECT_FALSE(form->Image1->isVisible());
}

TEST_F(HrPersonalFileTest, MonthlyLists)
{
    const QDate today(2024, 3, 20);
    auto fixed = hr_assets::monthlyRows(db(), session(), "V2024-03", hr_assets::MonthlyList::FixedTerm, today);
    ASSERT_EQ(fixed->rowCount(), 1);
    EXPECT_EQ(fixed->value(0, 1).toInt(), 22);
    // From 20 March to opdata2, 30 April, are 11 + 30 = 41 days. The date is passed in as today,
    // so the shell's clock plays no part here.
    EXPECT_EQ(fixed->value(0, fixed->fieldNames().indexOf("denop2")).toInt(), 41);
    EXPECT_EQ(hr_assets::monthlyRows(db(), session(), "V2024-03", hr_assets::MonthlyList::Started, today)->rowCount(), 1);
    EXPECT_EQ(hr_assets::monthlyRows(db(), session(), "V2024-03", hr_assets::MonthlyList::Left, today)->rowCount(), 0);
    // The February payroll has a row for employee 21 only, and that row has no pocet, so nobody
    // started in it.
    EXPECT_EQ(hr_assets::monthlyRows(db(), session(), "V2024-02", hr_assets::MonthlyList::Started, today)->rowCount(), 0);

    // With this choice the list appears in the window's own grid, and the window moves to the
    // employee listed, number 22.
    form->RadioInteractive->setChecked(true);
    form->EditVrska->setText(QStringLiteral("V2024-03"));
    form->monthlyList(hr_assets::MonthlyList::Started);
    EXPECT_TRUE(form->DBGridList->isVisible());
    EXPECT_EQ(form->Qkadro2.recordCount(), 1);
    EXPECT_EQ(current(), 22);
}

} // namespace
