// The ledger window's open-items panel and line operations, driven headless.

#include "data/sql.h"
#include "ledger/window/finansii.h"
#include "ledger/ledger_journal_fixture.h"
#include "support/qt_print.h"

#include <QItemSelectionModel>

namespace kovra::test {
namespace {

using core::Currency;
using ledger::Tf_finansii;

// Calls the window's handlers directly in place of mouse and keyboard, then looks at the widgets,
// the datasets and the stored rows. Two open invoices of partner 5 are there from the start.
class WindowOpenItemsTest : public JournalTest {
protected:
    void SetUp() override
    {
        // The base comes first: it makes the data module the window is built on.
        JournalTest::SetUp();
        win = std::make_unique<Tf_finansii>(*dm);
        // The tests ask isVisible(), which is true only for a widget whose window is shown.
        win->show();
        // Invoices F1 (600) and F2 (700) of partner 5 in another voucher.
        db().exec(QStringLiteral(
            "insert into gkniga (knig,client,godina,kcg,kcgpn,nalog,konto,firma,cfirma,data,valuta,opis,vvrska,"
            "dolguva,svaluta) values "
            "(1,1,2025,'1#1#2025','1#1#2025#11#11-0001','11-0001','1200',5,'1#1#5','2025-02-01','2025-03-01',"
            "'Фактура F1','F1',600,'MKD'),"
            "(1,1,2025,'1#1#2025','1#1#2025#11#11-0001','11-0001','1200',5,'1#1#5','2025-02-02','2025-03-02',"
            "'Фактура F2','F2',700,'MKD')"));
        // Opened after the invoices are in, so the tests type their lines into a voucher of their
        // own and F1 and F2 remain items of another one.
        newVoucher("0001");
        kcgpn = dm->Qgkniga2.fieldByName("kcgpn")->asString();
    }
    void TearDown() override
    {
        // The window holds a reference to the data module, so it has to go before the base takes
        // the module down.
        win.reset();
        JournalTest::TearDown();
    }

    // The operator moves off the line and back onto it.
    void revisit()
    {
        // The position is kept because first() and last() move the current record; the moves are
        // what makes the window react as it would to the operator.
        const int at = dm->Qgkniga.recNo();
        dm->Qgkniga.first();
        dm->Qgkniga.last();
        dm->Qgkniga.setRecNo(at);
    }

    // Selects each row over its full width and replaces the earlier selection, so a call never
    // adds to the rows of the call before.
    void selectRows(ui::DBGrid* grid, const QList<int>& rows)
    {
        QItemSelection s;
        for (int r : rows)
            s.select(grid->model()->index(r, 0), grid->model()->index(r, grid->model()->columnCount() - 1));
        grid->selectionModel()->select(s, QItemSelectionModel::ClearAndSelect);
    }

    // Reads the database and not the dataset, so it shows what was really written. Only the test's
    // own voucher is read; lines with an equal red follow by id.
    QStringList stored()
    {
        QStringList rows;
        auto rs = db().query(data::Sql("select opis, vvrska, pobaruva from gkniga where kcgpn=? order by red, idgkniga",
                                       {kcgpn}));
        while (rs.next())
            rows << rs.text(0) + u'|' + rs.text(1) + u'|' + rs.value(2).value<Currency>().toString(2);
        return rows;
    }

    std::unique_ptr<Tf_finansii> win;
    QString kcgpn;
};

TEST_F(WindowOpenItemsTest, PanelFollowsTheLineAndSplitsTheSelectedItems)
{
    line("1000", 1000, 0, QStringLiteral("Банка"));
    revisit();
    EXPECT_FALSE(win->Qotvoreni.isActive() && !win->Qotvoreni.isEmpty());   // no partner, no account pair
    line("1200", 0, 1000, QStringLiteral("Уплата"), 5);
    revisit();
    ASSERT_TRUE(win->Qotvoreni.isActive());
    ASSERT_EQ(win->Qotvoreni.recordCount(), 2);
    EXPECT_TRUE(win->Button32->isVisibleTo(win.get()));   // a customer's payment: "платен аванс"
    selectRows(win->DBGrid5, {0, 1});
    // Selecting through the model does not raise a click, so the handler that sums the selection
    // is called by hand: 600 and 700 make 1.300,00.
    win->DBGrid5CellClick();
    EXPECT_EQ(win->Label10->text(), "1.300,00");
    // The payment of 1000 is used up in item order: F1 takes its full 600 and F2 the remaining 400
    // of its 700. The one line becomes two that still add up to 1000, both with the original text.
    win->raspredeli_selekcija1();
    EXPECT_EQ(win->Label10->text(), "-");
    EXPECT_EQ(stored(), (QStringList{"Банка||0.00", "Уплата|F1|600.00", "Уплата|F2|400.00"}));
    // The line now carries a link: a second split is refused.
    dm->Qgkniga.locate(QStringLiteral("vvrska"), QStringLiteral("F1"));
    // Forgets earlier messages, so the comparison below sees only the refusal.
    dialogs().clearShown();
    selectRows(win->DBGrid5, {0});
    win->raspredeli_selekcija1();
    EXPECT_EQ(dialogs().messages(), QStringList{"Веќе постои поставена врска со плаќање"});
}

// The credit is already typed, so choosing F1 must not overwrite it: the line keeps 250 although
// F1 is open for 600, and only the link is filled.
TEST_F(WindowOpenItemsTest, DoubleClickOnATypedCreditSetsTheLinkOnly)
{
    line("1200", 0, 250, QStringLiteral("Уплата"), 5);
    revisit();
    ASSERT_EQ(win->Qotvoreni.recordCount(), 2);
    win->Qotvoreni.first();
    win->izvrsi_selekcija1();
    EXPECT_EQ(stored(), QStringList{"Уплата|F1|250.00"});
}

// The button works as a switch. With nothing to show it gives a message and the grid stays hidden;
// with one unlinked payment the first click opens the grid and the next closes it.
TEST_F(WindowOpenItemsTest, UnlinkedPayments)
{
    win->Button31Click();
    EXPECT_EQ(dialogs().messages(), QStringList{"Нема неповрзани плаќања!"});
    EXPECT_FALSE(win->DBGrid14->isVisible());
    line("1200", 0, 300, QStringLiteral("Уплата"), 5);
    // The payment has to be in the database before the button's query looks for it.
    dm->applyLines();
    win->Button31Click();
    EXPECT_TRUE(win->DBGrid14->isVisible());
    EXPECT_EQ(win->Qbezvv.recordCount(), 1);
    win->Button31Click();
    EXPECT_FALSE(win->DBGrid14->isVisible());
}

// The first click remembers the voucher's key and enables N20; a second click on the same voucher
// forgets it and disables N20 again. The key and the menu state must change together.
TEST_F(WindowOpenItemsTest, VoucherMarkToggles)
{
    win->N15Click();
    EXPECT_EQ(win->kcgpn_copy, kcgpn);
    EXPECT_TRUE(win->N20->isEnabled());
    win->N15Click();
    EXPECT_TRUE(win->kcgpn_copy.isEmpty());
    EXPECT_FALSE(win->N20->isEnabled());
}

TEST_F(WindowOpenItemsTest, AMovedBlockStaysSelected)
{
    setOne(clients, "gkpored", 1);
    for (const char* o : {"A", "B", "C", "D"})
        line("4000", 10, 0, QString::fromLatin1(o));
    dm->applyLines();
    dm->Qgkniga.refresh();
    allowWholeDocument();
    win->wholeDocumentChanged(true);
    // Without multiple selection the grid could not hold the block of two rows that the move
    // needs.
    ASSERT_TRUE(win->DBGrid3->multiSelect());
    // Rows count from 0, so this is B and C. The move puts them above A, and the selection has to
    // follow them to rows 0 and 1, so that another click would move the same block.
    selectRows(win->DBGrid3, {1, 2});
    win->Button27Click();
    QStringList order;
    for (int r = 0; r < dm->Qgkniga.rowCount(); ++r)
        order << dm->Qgkniga.valueAt(r, dm->Qgkniga.fieldByName("opis")->index()).toString();
    EXPECT_EQ(order, (QStringList{"B", "C", "A", "D"}));
    EXPECT_EQ(win->DBGrid3->selectedRows(), (QList<int>{0, 1}));
}

} // namespace
} // namespace kovra::test
