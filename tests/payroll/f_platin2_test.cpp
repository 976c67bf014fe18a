// The later payroll window, headless, on a month of four employees: the
// road a new user takes (a period added, the month refreshed, the XML file
// written, its error report followed, the month posted into its voucher),
// the calendar's hours, the time chart and the grid's colours.

#include "core/settings.h"
#include "data/fields.h"
#include "payroll/f_platin2.h"
#include "shell/operators.h"
#include "later_fixture.h"
#include "support/scenario.h"
#include "support/ui_harness.h"
#include "ui/commandlabel.h"
#include "ui/timechart.h"

#include <QTemporaryDir>

namespace kovra::payroll::testing {
namespace {

class LaterWindowTest : public LaterPayroll {
protected:
    void SetUp() override
    {
        LaterPayroll::SetUp();
        core::Settings::instance().setValue(QStringLiteral("folders.mpin_xml"), dir.path());
        // The operator posts too, into the client's chart "1".
        data::Session administrator;
        administrator.knig = Knig;
        administrator.rights.set(QStringLiteral("f00"), true);
        shell::Operators(db(), Knig).setRight(administrator, QStringLiteral("op1"), QStringLiteral("f01"), true);
        db().exec(QStringLiteral("update comp set grupak='1' where comp_id='ws1'"));
        shell.openQcomp(QStringLiteral("ws1"), QString::number(Knig));
        (void)shell.activation.reopenDatasets(shell.session());
        shell.activation.runActivationSteps(false);
        for (data::Query* q : {&dm.Qpl_rab, &dm.Qpl_edin, &dm.Qpl_god})
            if (!q->isActive())
                q->open();
        dm.Qpl_god.locate(QStringLiteral("godina"), Godina);
        if (!later.Qplatan1.isActive())
            later.Qplatan1.open();
        db().exec(QStringLiteral("update clients set cl_ime='Клиент', cl_edb='4030012345678' where client=7"));
        clients.Qclients.refresh();
        clients.Qclients.locate(QStringLiteral("client"), Client);
        for (int sifra : {3, 4, 5, 6})
            employee(sifra, {{"bod", 400}, {"mbroj", QStringLiteral("010199045500%1").arg(sifra)}});
        laterMonth(QStringLiteral("06"));
        for (int sifra : {3, 4, 5, 6})
            laterRow(sifra);
        db().exec(QStringLiteral("update platan1 set nalog='10-0001', dataispl='2012-07-05', obvrska='101'"));
        later.Qplatan1.refresh();
        for (data::Query* q : {&later.Qpln_mpar, &later.Qplatan2, &later.Qplatan3ef, &later.Qplatan3nad,
                               &later.Qplatan3drorg})
            if (!q->isActive())
                q->open();
        QList<test::ChartAccount> accounts;
        for (const char* k : {"4200", "2400", "2340", "2341", "2342", "2343", "2344", "2200"})
            accounts.append({QString::fromLatin1(k), QStringLiteral("-")});
        const data::Session s = shell.session();
        test::Scenario(db(), s).voucherSubgroup(1, "10", "Плати").chart(QStringLiteral("1"), accounts);
        const std::pair<const char*, const char*> schemes[] = {{"BT", "4200"}, {"NT", "2400"}, {"PD", "2340"},
                                                                {"PI", "2341"}, {"ZD", "2342"}, {"DZ", "2343"},
                                                                {"VR", "2344"}};
        int red = 1;
        for (const auto& [code, konto] : schemes)
            db().exec(data::Sql("insert into ak2 (knig, vidkn, red, konto, mag2) values (?, 'DOOEL', ?, ?, ?)",
                                {Knig, red++, QLatin1String(konto), QLatin1String(code)}));
        window = std::make_unique<Tf_platin2>(db(), shell, dm, later);
        test::showActive(window.get());
    }
    void TearDown() override
    {
        window.reset();
        core::Settings::instance().setValue(QStringLiteral("folders.mpin_xml"), QString());
        for (data::Query* q : {&later.Qpraznici, &later.Qpl_odbn1})
            q->close();
        LaterPayroll::TearDown();
    }
    void page(const char* caption)
    {
        for (int i = 0; i < window->PageControl2->count(); ++i)
            if (window->PageControl2->tabText(i) == QString::fromUtf8(caption))
                window->PageControl2->setCurrentIndex(i);
    }
    void at(int sifra) { ASSERT_TRUE(later.Qplatan2.locate(QStringLiteral("sifra"), sifra)); }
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
        test::click(window->Button1);
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan3 where stip='1'")), 4);
    test::click(window->Button3);
    EXPECT_GT(count(QStringLiteral("select sum(neto) from platan2")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan2 where neto>0")), 4);

    // The XML file, then its error report followed to a line and an employee.
    test::click(window->Button4);
    EXPECT_TRUE(window->LinkPortal->isVisible());
    page("Грешки");
    ASSERT_GT(window->RichText->document()->blockCount(), 40);
    window->MemoPaste->setPlainText(QStringLiteral("ERROR\nMESSAGE: 0101990455004 x\nLINE NUMBER: 999\n"));
    test::focus(window->MemoPaste);
    test::leave(window->MemoPaste);
    ASSERT_EQ(window->Mgreski->rowCount(), 2);
    window->errorClick(0);
    EXPECT_TRUE(window->RichDetail->toPlainText().contains(QStringLiteral("0101990455004")));
    EXPECT_EQ(later.Qplatan2.fieldByName(QStringLiteral("sifra"))->asInteger(), 4);
    window->errorClick(1);
    EXPECT_TRUE(window->StatusBar1->currentMessage().contains(QStringLiteral("999")));

    // Posted into the voucher of the month.
    page("Контирање");
    test::click(window->ButtonPost);
    EXPECT_EQ(window->LabelBalance->text(), QStringLiteral("0"));
    EXPECT_GE(window->GridPreview->rowCount(), 2);
    test::click(window->ButtonTransfer);
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga where nalog='10-0001' and dokbroj1='1#7#2012#06#P'")),
              window->GridPreview->rowCount());
}

TEST_F(LaterWindowTest, ChartCalendarAndColours)
{
    at(3);
    test::click(window->Button1);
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
    EXPECT_TRUE(window->DBGrid1->column(Tf_platin2::ColDogNeto).visible);
    EXPECT_FALSE(window->DBGrid1->column(Tf_platin2::ColIsplata).visible);
    EXPECT_TRUE(window->LinkCalc->isVisibleTo(window.get()));
}

} // namespace
} // namespace kovra::payroll::testing
