// The windows "Договор за дело" and "ПДД-ГИ/ОЗП" headless: a kind made with
// "+1" and a payment typed into the grid worked out, the month box refused
// when it is no month, the partner search's "Не постои избор", a partner
// taken by number and one chosen from the hit list in both windows, the two
// listings and the two prints of the other recipients with their texts, and
// the total of the rows.

#include "annual_fixture.h"

#include "data/fields.h"
#include "ledger/dm1_ledger.h"
#include "ledger/reports/reps.h"
#include "payrollreports/f_dogdelo.h"
#include "payrollreports/f_pddgiozp.h"
#include "payrollreports/returnprints.h"
#include "report/prepared.h"

namespace kovra::test {
namespace {

using namespace payrollreports;
using data::F;

// The texts of a page are joined with blanks and the pages with line breaks, so that one
// contains() searches the whole print whatever page a text landed on.
QString text(const report::PreparedReport& r)
{
    QStringList pages;
    for (int p = 0; p < r.pageCount(); ++p)
        pages << r.pageText(p).join(u' ');
    return pages.join(u'\n');
}

class ReturnWindowsTest : public AnnualReturnTest {
protected:
    void SetUp() override
    {
        AnnualReturnTest::SetUp();
        // The global f_reps must point to a living form while the windows exist, so it is set
        // before they are made and cleared again in TearDown.
        reps = std::make_unique<ledger::Tf_reps>();
        ledger::f_reps = reps.get();
        contracts = std::make_unique<Tf_dogdelo>(dm, ledger);
        other = std::make_unique<Tf_pddgiozp>(dm, ledger);
        // Fixes "today" at 10 February 2024, so that whatever dm.contracts derives from the
        // current date is the same on every run.
        dm.contracts.today = [] { return QDate(2024, 2, 10); };
    }

    void TearDown() override
    {
        // Teardown runs against the order of SetUp: the windows go first because they were built
        // on dm and ledger, and f_reps is cleared before its form is destroyed, so the global
        // never points to a dead object.
        contracts.reset();
        other.reset();
        ledger::f_reps = nullptr;
        reps.reset();
        AnnualReturnTest::TearDown();
    }

    // Declared before the windows that are constructed from it; members are destroyed in reverse
    // order, so the ledger outlives them even if TearDown did not reset them.
    ledger::Dm1Ledger ledger{shell};
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<Tf_dogdelo> contracts;
    std::unique_ptr<Tf_pddgiozp> other;
};

TEST_F(ReturnWindowsTest, ContractsWindow)
{
    contracts->otvori();
    click(contracts->Button1);
    data::Query& kinds = dm.contracts.Qdog_delo1;
    ASSERT_EQ(kinds.recordCount(), 1);
    EXPECT_EQ(F(kinds, "kod")->asString(), "08");
    EXPECT_EQ(gridTitles(contracts->DBGrid1).mid(8, 4), (QStringList{"ППИО", "ПЗО", "Персонален", "Исплатено"}));

    data::Query& q = dm.contracts.Qdog_delo2;
    q.append();
    F(q, "imeprez")->setAsString(QStringLiteral("Петар Петровски"));
    F(q, "embg")->setAsString(QStringLiteral("0101970450001"));
    // Only the net payment is typed; posting the row works out the rest. For 9000 the tax is 1000
    // and the gross 10000, that is, the tax is a tenth of the gross and not of the net.
    F(q, "isplateno")->setAsCurrency(core::Currency::fromUnits(9000));
    q.post();
    EXPECT_EQ(F(q, "persdan")->asCurrency().roundToUnits(), 1000);
    EXPECT_EQ(F(q, "bruto")->asCurrency().roundToUnits(), 10000);

    // A typed search that finds nobody.
    q.edit();
    F(q, "baraj")->setAsString(QStringLiteral("нема таков"));
    // The expected message is registered before the step that raises it, since the dialog comes up
    // inside DBGrid1ColExit().
    dialogs().expectMessage(QStringLiteral("Не постои избор"));
    // The handler is called directly, so the search column has to be made the current one first,
    // as it would be when the user leaves that cell.
    contracts->DBGrid1->setSelectedColumn(contracts->DBGrid1->columnOf(QStringLiteral("baraj")));
    contracts->DBGrid1ColExit();
    // A search without a hit also empties the search cell, so the text typed does not stay in the
    // row.
    EXPECT_EQ(F(q, "baraj")->asString(), QString());

    const QString listing = text(prepareContractPrint(ContractPrint::Listing, dm.contracts, QStringLiteral("2")));
    EXPECT_TRUE(listing.contains(QStringLiteral("МЕСЕЧЕН ИЗВЕШТАЈ"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("за месец 2")));
    EXPECT_TRUE(listing.contains(QStringLiteral("Петар Петровски")));
    EXPECT_TRUE(listing.contains(QStringLiteral("Договор на дело")));
    const QString perEmployee = text(prepareContractPrint(ContractPrint::PerEmployee, dm.contracts, QStringLiteral("2")));
    // Amounts are printed with a dot between thousands: these are the net 9000 and the tax 1000
    // worked out above.
    EXPECT_TRUE(perEmployee.contains(QStringLiteral("9.000"))) << perEmployee.toStdString();
    EXPECT_TRUE(perEmployee.contains(QStringLiteral("1.000")));

    contracts->Edit1->setText(QStringLiteral("13"));
    dialogs().expectMessage(QStringLiteral("Месецот"));
    click(contracts->Button3);
}

// The search column of both windows: a partner number goes straight to the
// row; several hits open the list, and the one clicked becomes the ledger's
// current partner and the row's payee.
TEST_F(ReturnWindowsTest, PartnerSearchOfBothWindows)
{
    // Both names begin with "Мар", so that text gives two hits while the number 6 gives exactly
    // one partner. The fir_edb of the partner is what has to arrive in the row's embg.
    Scenario(db(), shell.scope())
        .partner(5, QStringLiteral("Марко Петровски"), {{"fir_edb", "1505975450012"}})
        .partner(6, QStringLiteral("Марија Николовска"), {{"fir_edb", "2303980455018"}});
    contracts->otvori();
    click(contracts->Button1);
    other->otvori();
    // Without this tick the window refuses new rows, and the append() in the loop below would have
    // no effect.
    other->CheckBox1->setChecked(true);
    // What differs between the two windows is gathered here, so that the same steps run on both.
    // The queries are held by reference because they belong to dm.
    struct Window {
        const char* name;
        data::Query& rows;
        ui::DBGrid* grid;
        ui::DBGrid* list;
        std::function<void()> leave;
    };
    const Window windows[] = {
        {"Договор за дело", dm.contracts.Qdog_delo2, contracts->DBGrid1, contracts->DBGrid7, [this] { contracts->DBGrid1ColExit(); }},
        {"ПДД-ГИ/ОЗП", dm.other.Qpdd_giozp, other->DBGrid1, other->DBGrid7, [this] { other->DBGrid1ColExit(); }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        w.rows.append();
        w.rows.post();
        const auto search = [&](const QString& typed) {
            data::putPosted(w.rows, "baraj", typed);
            w.grid->setSelectedColumn(w.grid->columnOf(QStringLiteral("baraj")));
            w.leave();
        };
        search(QStringLiteral("6"));
        EXPECT_EQ(data::number(w.rows, "sfirma"), 6);
        EXPECT_EQ(data::text(w.rows, "embg"), "2303980455018");
        EXPECT_FALSE(w.list->isVisible());

        // The search goes on in the row that already holds partner 6, so the checks after the
        // click also show that a new choice replaces the earlier payee.
        search(QStringLiteral("мар"));
        EXPECT_EQ(data::text(w.rows, "baraj"), QString());
        ASSERT_TRUE(w.list->isVisible());
        const QStringList hits = gridRows(w.list);
        ASSERT_EQ(hits.size(), 2);
        // The order of the hits is not assumed. gridRows() gives each row as its cells joined with
        // "|", so a row starting with "5|" is partner 5.
        const int row = hits.at(0).startsWith(QStringLiteral("5|")) ? 0 : 1;
        clickCell(w.list, row, 0);
        EXPECT_FALSE(w.list->isVisible());
        EXPECT_EQ(data::number(w.rows, "sfirma"), 5);
        EXPECT_EQ(data::text(w.rows, "imeprez"), "Марко Петровски");
        EXPECT_EQ(ledger.currentFirma(), 5);
        // Looks at the table itself and not at the open query: the choice has to be stored
        // already.
        EXPECT_EQ(db().scalar(data::Sql("select count(*) from pdd_gi where sfirma=5 and embg='1505975450012'")).toInt(),
                  1);
        // Both windows keep their rows in pdd_gi, so a row left over from the first pass would
        // make the count above 2 in the second.
        w.rows.remove();
    }
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(ReturnWindowsTest, OtherRecipientsWindow)
{
    other->otvori();
    data::Query& q = dm.other.Qpdd_giozp;
    // Tried before the box is ticked: the append has to be turned down without leaving the query
    // in insert state.
    q.append();
    EXPECT_NE(q.state(), data::DatasetState::Insert);   // "Може промени" not ticked
    other->CheckBox1->setChecked(true);
    for (const auto& [embg, ime, kod, bruto] : {std::tuple{"1111970450011", "Трајко Трајков", "501", 1500},
                                                {"1212970450012", "Анета Анева", "502", 2500}}) {
        q.append();
        F(q, "embg")->setAsString(QString::fromUtf8(embg));
        F(q, "imeprez")->setAsString(QString::fromUtf8(ime));
        F(q, "kod")->setAsString(QString::fromUtf8(kod));
        F(q, "bruto")->setAsCurrency(core::Currency::fromUnits(bruto));
        q.post();
    }
    // The total is worked out when the label is clicked: 1500 + 2500 = 4000.
    other->Label4Click();
    EXPECT_EQ(other->Label4->text(), "4.000");

    const QString overview = text(prepareOtherIncomePrint(OtherIncomePrint::Overview, dm.other, {}));
    EXPECT_TRUE(overview.contains(QStringLiteral("Трајко Трајков")) && overview.contains(QStringLiteral("Анета Анева")))
        << overview.toStdString();
    // The last argument picks the recipient by personal number, so the other one must not appear;
    // the overview above gets an empty argument and lists both.
    const QString one = text(prepareOtherIncomePrint(OtherIncomePrint::Certificates, dm.other, QStringLiteral("1212970450012")));
    EXPECT_TRUE(one.contains(QStringLiteral("Анета Анева")));
    EXPECT_FALSE(one.contains(QStringLiteral("Трајко")));
    EXPECT_TRUE(one.contains(QStringLiteral("2.500")));
}

} // namespace
} // namespace kovra::test
