// The window "ПДД-ГИ" headless: the months grid's "Земи" toggle and the
// gathering it starts, the controls that follow the kind, the partner
// search of the rows grid, the red and green marks, a gathering that fails
// midway, and its three prints with the certificates as a PDF.

#include "annual_fixture.h"

#include "data/fields.h"
#include "ledger/dm1_ledger.h"
#include "ledger/reports/reps.h"
#include "payrollreports/annualprints.h"
#include "payrollreports/f_pddgi.h"
#include "report/exports.h"
#include "report/prepared.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using namespace payrollreports;

// Drives the window through its own buttons and grids and checks the effect in the database, the
// grids and the prints. Button1 loads the months, their ticks choose the payrolls, and Button4
// takes the ticked ones into pdd_gi rows, provided CheckBox2 is on; the prints then work from
// those rows. The fixture opens the window over three payrolls of two employees, with the date
// fixed. The current kind is shared state: it decides which rows and controls the window shows, so
// tests set it before they look.
class PddgiWindowTest : public AnnualReturnTest {
protected:
    void SetUp() override
    {
        AnnualReturnTest::SetUp();
        employee(1, QStringLiteral("1203985450011"), QStringLiteral("Ана"));
        employee(2, QStringLiteral("0507979450022"), QStringLiteral("Борис"));
        header(QStringLiteral("P2312"), 2023, QStringLiteral("12"));
        // The amounts hang together: 30000 - 8400 - 8788 leaves 12812, of which 10 % is the tax
        // 1281, and 30000 - 8400 - 1281 is the net 20319. The other pay rows follow the same sums,
        // so a changed amount needs the rest changed with it.
        pay(QStringLiteral("P2312"), 1, 30000, 8400, 8788, 1281, 20319);
        pay(QStringLiteral("P2312"), 2, 40000, 11200, 8788, 2001, 26799);
        header(QStringLiteral("P2403"), 2024, QStringLiteral("03"));
        pay(QStringLiteral("P2403"), 1, 30000, 8400, 8788, 1281, 20319);
        pay(QStringLiteral("P2403"), 2, 40000, 11200, 8788, 2001, 26799);
        // This month comes up unticked, so its amounts must not appear in the gathered sums.
        header(QStringLiteral("P2412"), 2024, QStringLiteral("12"));
        pay(QStringLiteral("P2412"), 1, 31000, 8680, 8788, 1353, 20967);
        reps = std::make_unique<ledger::Tf_reps>();
        ledger::f_reps = reps.get();
        window = std::make_unique<Tf_pddgi>(dm, ledger);
        // In place before otvori(), so that the date field reads 14-02-2025 on whatever day the
        // test runs.
        window->today = [] { return QDate(2025, 2, 14); };
        window->allowanceKindShown = [this](bool shown) { allowanceShown = shown; };
        window->otvori();
    }
    void TearDown() override
    {
        // The window goes first, while the objects it works with still exist. The global f_reps
        // only borrows the object that reps owns, so it is cleared before reps frees it.
        window.reset();
        ledger::f_reps = nullptr;
        reps.reset();
        AnnualReturnTest::TearDown();
    }

    // The months grid as "godmes|dane" lines.
    QStringList months()
    {
        // dane is the tick of the column "Земи": 1 takes the month, 0 leaves it out.
        QStringList out;
        data::eachRow(dm.Mmeseci, [&out](data::Dataset& m) {
            out << data::text(m, "godmes") + u'|' + QString::number(data::number(m, "dane"));
        });
        return out;
    }
    // Refreshes the months and gathers the ticked ones, as the operator does.
    void gather()
    {
        // The order matters: without CheckBox2 the gathering takes nothing, and Button4 stays
        // disabled until Button1 has loaded the months. The ticks are left as the refresh sets
        // them.
        window->CheckBox2->setChecked(true);
        click(window->Button1);
        click(window->Button4);
    }
    // Gives the row number that styleOf() needs, or -1 when the grid does not show the employee.
    int rowOf(int srab) const
    {
        for (int r = 0; r < dm.Qpdd_gi1.rowCount(); ++r)
            if (window->DBGrid2->valueAt(r, QStringLiteral("srab")).toInt() == srab)
                return r;
        return -1;
    }
    ui::CellStyle styleOf(int row, const char* field) const
    {
        // Calls the grid's drawing hook directly and returns what it set, so the marks can be
        // tested without painting. The style starts at its default, whose background is not a
        // valid colour; that is how an unmarked cell is told.
        ui::CellStyle style;
        window->DBGrid2->onDrawCell(row, window->DBGrid2->columnOf(QLatin1String(field)), style);
        return style;
    }
    static QString text(const report::PreparedReport& r)
    {
        // Cells are joined by a space and pages by a line break, so an expected text may run over
        // neighbouring cells but not from one page to the next.
        QStringList pages;
        for (int p = 0; p < r.pageCount(); ++p)
            pages << r.pageText(p).join(u' ');
        return pages.join(u'\n');
    }

    ledger::Dm1Ledger ledger{shell};
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<Tf_pddgi> window;
    // Empty until the window calls the hook, which tells "not called" apart from "called with
    // false".
    std::optional<bool> allowanceShown;
};

TEST_F(PddgiWindowTest, MonthsToggleAndGatherIntoTheCurrentKind)
{
    EXPECT_EQ(window->me1->text(), QStringLiteral("14-02-2025"));
    EXPECT_FALSE(window->Button4->isEnabled());
    click(window->Button1);
    EXPECT_TRUE(window->Button4->isEnabled());
    // December of the year before and March come ticked, December of the year itself does not.
    ASSERT_EQ(months(), (QStringList{"2023-12|1", "2024-03|1", "2024-12|0"}));

    // A click in "Земи" toggles the month; a click in another column does not.
    const int dane = window->DBGrid3->columnOf(QStringLiteral("dane"));
    // Row 2 goes from 0 to 1 and row 1 from 1 to 0, while row 0, clicked on its month, keeps its
    // 1.
    clickCell(window->DBGrid3, 2, dane);
    clickCell(window->DBGrid3, 1, dane);
    clickCell(window->DBGrid3, 0, window->DBGrid3->columnOf(QStringLiteral("godmes")));
    EXPECT_EQ(months(), (QStringList{"2023-12|1", "2024-03|0", "2024-12|1"}));
    // Puts the first state back, because the four rows expected below rest on December 2023 and
    // March being ticked.
    clickCell(window->DBGrid3, 1, dane);
    clickCell(window->DBGrid3, 2, dane);
    EXPECT_EQ(months(), (QStringList{"2023-12|1", "2024-03|1", "2024-12|0"}));

    // Without "Може промени" nothing is taken and the button stays.
    click(window->Button4);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(window->Button4->isEnabled());
    window->CheckBox2->setChecked(true);
    click(window->Button4);
    // Two ticked months with two employees each.
    EXPECT_EQ(rows().size(), 4);
    EXPECT_FALSE(window->Button4->isEnabled());
    EXPECT_EQ(window->StatusBar1->text(), QStringLiteral("Превземени редови: 4"));
    EXPECT_EQ(gridRows(window->DBGrid2).size(), 4);

    // A click in the kinds grid disables the gathering until the next refresh.
    click(window->Button1);
    clickCell(window->DBGrid1, 0, 0);
    EXPECT_FALSE(window->Button4->isEnabled());
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().messages().join(u'\n').toStdString();
}

TEST_F(PddgiWindowTest, ControlsFollowTheKind)
{
    const QList<QWidget*> allowance{window->Label2, window->Edit1, window->Button7,
                                    window->Button9, window->Label9, window->Label8};
    const auto procentShown = [this] {
        return window->DBGrid2->column(window->DBGrid2->columnOf(QStringLiteral("procent"))).visible;
    };
    struct Case {
        const char* kod;
        bool allowance, procent;
    };
    // "02" comes twice, the second time after kinds that hide its controls, so that showing them
    // again is tested as well.
    for (const Case& c : {Case{"02", true, false}, Case{"09", false, true}, Case{"01", false, false}, Case{"02", true, false}}) {
        SCOPED_TRACE(c.kod);
        // Emptied before the change of kind: if the hook is not called, the comparison fails and
        // cannot pass on the value of the case before.
        allowanceShown.reset();
        kind(QLatin1String(c.kod));
        // isVisibleTo() asks whether the widget would show if the window did, so the answer does
        // not depend on the window being on screen.
        for (QWidget* w : allowance)
            EXPECT_EQ(w->isVisibleTo(window.get()), c.allowance) << w->objectName().toStdString();
        EXPECT_EQ(allowanceShown, std::optional<bool>(c.allowance));
        EXPECT_EQ(procentShown(), c.procent);
    }
}

TEST_F(PddgiWindowTest, PartnerSearchFillsTheRow)
{
    Scenario(db(), shell.scope())
        .partner(5, QStringLiteral("Марко Петровски"), {{"fir_edb", "1505975450012"}})
        .partner(6, QStringLiteral("Марија Николовска"), {{"fir_edb", "2303980455018"}})
        .partner(7, QStringLiteral("Петар Јовановски"), {{"fir_edb", "0707970450027"}});
    window->CheckBox2->setChecked(true);
    kind(QStringLiteral("01"));
    data::Query& q = dm.Qpdd_gi1;
    // The search fills the current row, so an empty one is posted for it first.
    q.append();
    q.post();
    // Imitates leaving the search cell: the typed text is posted, baraj is made the selected
    // column, and then the exit handler is called.
    const auto leaveSearch = [&](const QString& typed) {
        data::putPosted(q, "baraj", typed);
        window->DBGrid2->setSelectedColumn(window->DBGrid2->columnOf(QStringLiteral("baraj")));
        window->DBGrid2ColExit();
    };
    struct Case {
        const char* typed;
        const char* embg;     // the row's afterwards
        const char* imeprez;
        bool noChoice, listShown;
    };
    // The cases run in this order on the same row. A number finds a partner by his number, letters
    // find him by part of the name in either case. "мар" hits Марко and Марија, so the list opens
    // and the row keeps Петар Јовановски from the case before.
    const Case cases[] = {
        {"никој", "", "", true, false},
        {"99", "", "", true, false},
        {"5", "1505975450012", "Марко Петровски", false, false},
        {"јовановски", "0707970450027", "Петар Јовановски", false, false},
        {"мар", "0707970450027", "Петар Јовановски", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs().clearShown();
        // Hidden again for the next case, so that a visible list can come only from the search
        // just made.
        window->DBGrid7->hide();
        leaveSearch(QString::fromUtf8(c.typed));
        EXPECT_EQ(data::text(q, "baraj"), QString());
        EXPECT_EQ(data::text(q, "embg"), QString::fromUtf8(c.embg));
        EXPECT_EQ(data::text(q, "imeprez"), QString::fromUtf8(c.imeprez));
        EXPECT_EQ(dialogs().messages(), c.noChoice ? QStringList{"Не постои избор"} : QStringList{});
        EXPECT_EQ(window->DBGrid7->isVisible(), c.listShown);
    }
    // The second of the two hits picked from the list.
    const QStringList hits = gridRows(window->DBGrid7);
    // Each line starts with the partner's number and then his name. The expected values below come
    // from the clicked line itself, so the order of the hits does not matter.
    ASSERT_EQ(hits.size(), 2);
    clickCell(window->DBGrid7, 1, 0);
    EXPECT_FALSE(window->DBGrid7->isVisible());
    EXPECT_EQ(data::text(q, "imeprez"), hits.at(1).section(u'|', 1, 1));
    EXPECT_EQ(QString::number(ledger.currentFirma()), hits.at(1).section(u'|', 0, 0));   // now the current partner
    // Writes the edits to the table before the count. The searches and the pick all worked on one
    // row, so just one has a personal number.
    dm.applyRows();
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from pdd_gi where embg<>'' and vid='01'")).toInt(), 1);
}

TEST_F(PddgiWindowTest, RedAndGreenMarks)
{
    // Inserts straight into the table, so that amounts which do not add up can be stored. The rows
    // are reopened below for the same reason.
    const auto row = [](const char* vid, int srab, qint64 bruto, qint64 odbitoci, qint64 persdan, qint64 neto) {
        insert(QStringLiteral("pdd_gi"), {{"knig", Knig}, {"client", Client}, {"godina", Godina}, {"kcg", "1#1#2024"},
                                          {"gioz", 1}, {"vid", vid}, {"srab", srab}, {"bruto", bruto},
                                          {"odbitoci", odbitoci}, {"persdan", persdan}, {"neto", neto}});
    };
    row("01", 1, 40000, 11200, 2001, 26799);   // gross is its parts
    row("01", 2, 40000, 11195, 2001, 26799);   // 5 denars off
    row("04", 1, 10111, 0, 1011, 9100);        // property: tax 10 %
    row("04", 2, 10111, 0, 1000, 9111);        // tax not 10 %
    row("04", 3, 10111, 0, 1011, 9000);        // gross is not net + tax
    const QColor red(0xff, 0x80, 0x80);
    const QColor green(0x80, 0xe0, 0x80);
    struct Case {
        const char* kod;
        int srab;
        bool red, green;
    };
    // Rows stored with vid "04" come up under kind "09". Red on godmes means that the gross is not
    // the sum of its parts: 9000 + 1011 is 10011, not 10111. Green on persdan means a tax other
    // than 10 % of the gross: 1000 where 1011 is due. Under "01" a tax of 2001 on 40000 gets no
    // mark.
    for (const Case& c : {Case{"01", 1, false, false}, Case{"01", 2, true, false}, Case{"09", 1, false, false},
                          Case{"09", 2, false, true}, Case{"09", 3, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.kod << ' ' << c.srab);
        kind(QLatin1String(c.kod));
        dm.reopenRows();
        const int r = rowOf(c.srab);
        // Stops the test when the row is not shown, as the drawing hook would otherwise be asked
        // about row -1.
        ASSERT_GE(r, 0);
        EXPECT_EQ(styleOf(r, "godmes").background == red, c.red);
        EXPECT_EQ(styleOf(r, "persdan").background == green, c.green);
        EXPECT_FALSE(styleOf(r, "imeprez").background.isValid());
    }
    // The double click repairs the red row.
    window->CheckBox2->setChecked(true);
    kind(QStringLiteral("01"));
    dm.Qpdd_gi1.locate(QStringLiteral("srab"), 2);
    // Acts on the current record, hence the locate() above; the handler is called directly.
    window->DBGrid2->onDblClick();
    EXPECT_FALSE(styleOf(rowOf(2), "godmes").background.isValid());
}

TEST_F(PddgiWindowTest, AGatheringThatFailsMidwayLeavesTheEarlierRows)
{
    gather();
    const QStringList before = rows();
    ASSERT_EQ(before.size(), 4);

    // The trigger lets the rows of Ана in and raises an error at those of Борис, so the run breaks
    // off with part of its work done.
    db().exec(QStringLiteral("create trigger pdd_gi_fails before insert on pdd_gi for each row"
                             " begin if new.srab=2 then signal sqlstate '45000' set message_text='disk full'; end if; end"));
    // Drops the trigger even when an assertion ends the test early; left behind, it would refuse
    // later inserts for employee 2.
    const auto drop = qScopeGuard([] { db().exec(QStringLiteral("drop trigger if exists pdd_gi_fails")); });
    // A second run first removes the months' rows, then fails on Борис.
    gather();
    // Removing the old rows and inserting the new ones have to stand or fall together; otherwise
    // the failed run would leave the months without their rows.
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(dialogs().messages().size(), 1);
    EXPECT_TRUE(dialogs().messages().value(0).contains(QStringLiteral("disk full"))) << dialogs().messages().value(0).toStdString();
    EXPECT_EQ(gridRows(window->DBGrid2).size(), 4);
}

TEST_F(PddgiWindowTest, PrintsAndTheCertificateAsPdf)
{
    gather();
    // Net 3000 over 0.9 is gross 3333 with tax 333. The row gives the overview a second kind to
    // total and Борис a second line on his certificate.
    insert(QStringLiteral("pdd_gi"), {{"knig", Knig}, {"client", Client}, {"godina", Godina}, {"kcg", "1#1#2024"},
                                      {"gioz", 1}, {"vid", "02"}, {"srab", 2}, {"embg", "0507979450022"},
                                      {"imeprez", "Борис Презиме"}, {"bruto", 3333}, {"persdan", 333}, {"neto", 3000}});
    // Differs from the date set at opening, so the decision below proves that it prints the text
    // of the field.
    window->me1->setText(QStringLiteral("20-06-2024"));

    const report::PreparedReport overview = prepareAnnualPrint(AnnualPrint::Overview, dm, {}, {});
    const QString o = text(overview);
    // Kind 01 adds up two months of both employees: gross 2 x (30000 + 40000) = 140000, tax 2 x
    // (1281 + 2001) = 6564. The 31000 of December 2024 is not in it.
    for (const char* part : {"Преглед на исплатени приходи", "01-01-2024 до 31-12-2024", "Ана Презиме",
                             "Борис Презиме", "Вкупно код 01: 140.000 39.200 35.152 6.564 94.236",
                             "Вкупно код 02: 3.333 0 0 333 3.000"})
        EXPECT_TRUE(o.contains(QString::fromUtf8(part))) << part << "\n" << o.toStdString();

    const report::PreparedReport all = prepareAnnualPrint(AnnualPrint::Certificates, dm, {}, {});
    // A certificate a person, by personal number: Борис first.
    EXPECT_EQ(all.pageCount(), 2);
    // His total is two months of 40000 and the 3333 of kind "02", which makes 83333; the dot
    // groups the thousands.
    const QString boris = all.pageText(0).join(u' ');
    for (const char* part : {"П Р Е С М Е Т К А", "01-01-2024 до 31-12-2024", "0507979450022", "Борис Презиме",
                             "02 Регрес за годишен одмор 3.333 0 0 333 3.000", "Вкупно: 83.333", "Одговорно лице"})
        EXPECT_TRUE(boris.contains(QString::fromUtf8(part))) << part << "\n" << boris.toStdString();

    // A personal number narrows the print to one person, where the empty text above gives them
    // all.
    const report::PreparedReport one = prepareAnnualPrint(AnnualPrint::Certificates, dm, QStringLiteral("1203985450011"), {});
    ASSERT_EQ(one.pageCount(), 1);
    EXPECT_TRUE(text(one).contains(QStringLiteral("Ана Презиме")));
    EXPECT_FALSE(text(one).contains(QStringLiteral("Борис")));

    // The decision totals the net of the "02" row, 3000, and not its gross 3333.
    const QString decision = text(prepareAnnualPrint(AnnualPrint::Decision, dm, {}, window->me1->text()));
    for (const char* part : {"Р Е Ш Е Н И Е", "20-06-2024", "0507979450022", "Борис Презиме", "Вкупно регрес: 3.000"})
        EXPECT_TRUE(decision.contains(QString::fromUtf8(part))) << part << "\n" << decision.toStdString();

    // The certificate as a PDF that a reader opens.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("uverenie.pdf"));
    ASSERT_TRUE(report::exportPdf(one, pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // pdftotext has to be installed: if it cannot be started, waitForFinished() returns false and
    // the test fails here.
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitCode(), 0);
    // Finding the name shows that the Cyrillic text can be read back out of the PDF, which the
    // file signature alone does not prove.
    EXPECT_TRUE(QString::fromUtf8(reader.readAllStandardOutput()).contains(QStringLiteral("Ана Презиме")));
}

} // namespace
} // namespace kovra::test
