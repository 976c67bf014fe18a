// The ledger window's "Оди на материјалниот документ" as the goods module
// fills it: a line of a goods voucher opens the material-records window on
// the line's receipt or issue.

#include "goods/f_vi.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/goods_fixture.h"
#include "goods/module.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/journal/voucherlookup.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/window/finansii.h"
#include "support/ui_harness.h"

namespace kovra::goods::testing {
namespace {

// Joins the journal, the ledger window and the material-records window, and counts in opened how
// often the ledger asks for a document to be shown.
class LedgerDocumentTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator(QStringLiteral("op"), {QStringLiteral("f01")});
        uiScope = std::make_unique<test::UiScope>();
        uiScope->dialogs().recordMessages();
        scenario.voucherSubgroup(1, QStringLiteral("10"));
        for (const char* mag : {"M1", "M2"}) {
            warehouse(QLatin1String(mag));
            kinds(QLatin1String(mag), {"prd", "isk"});
        }
        // Two receipts in M1 and an issue in M2. The voucher refers to receipt 2, so a window that
        // merely opens on the first receipt would fail.
        document(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1), {});
        document(QStringLiteral("M1"), QStringLiteral("prd"), 2, QDate(2025, 3, 2), {});
        document(QStringLiteral("M2"), QStringLiteral("isk"), 1, QDate(2025, 3, 3), {});
        // The goods voucher 10-0001: a line of each document and one of none.
        db().exec(QStringLiteral("insert into gkniga2 (knig, client, godina, podgrupa_kn, nnalog, nalog, kcg, kcgp, kcgpn)"
                                 " values (1, 1, 2025, '10', '0001', '10-0001', '1#1#2025', '1#1#2025#10',"
                                 " '1#1#2025#10#10-0001')"));
        const QString lines[] = {key("M1", "prd", 2), QString(), key("M2", "isk", 1)};
        for (int red = 0; red < 3; ++red)
            db().exec(data::Sql("insert into gkniga (knig, client, godina, podgrupa_kn, nalog, kcg, kcgpn, red, konto,"
                                " data, mes, dolguva, dokbroj1) values (1, 1, 2025, '10', '10-0001', '1#1#2025',"
                                " '1#1#2025#10#10-0001', ?, '1200', '2025-03-01', 3, 100, ?)",
                                {red + 1, lines[red]}));
        activate();
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
        journal.openJournal();
        // A failed ASSERT leaves SetUp at this point. Google Test then skips the test body but
        // still runs TearDown, where resetting the empty pointers does nothing.
        ASSERT_EQ(ledger::postavi_nalog(journal, QStringLiteral("10-0001")), 3);
        vi = std::make_unique<Tf_vi>(shell, clients, ledger, goods, matfin);
        fin = std::make_unique<ledger::Tf_finansii>(journal);
        // The callback reads vi only when a document is opened, so vi has to live as long as fin
        // can still be clicked.
        showLedgerDocuments(*fin, *vi, [this] {
            ++opened;
            test::showActive(vi.get());
        });
    }
    void TearDown() override
    {
        // The reverse of the order in SetUp: fin was connected to vi and therefore goes first.
        fin.reset();
        vi.reset();
        // These queries belong to the goods module of the base fixture, so they are closed before
        // its TearDown runs.
        for (data::Query* q : {&goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl, &goods.Qizlez2, &goods.Qizlez1,
                               &goods.QList_iz, &goods.Qdok_vl, &goods.Qdok_iz})
            q->close();
        uiScope.reset();
        GoodsTest::TearDown();
    }
    QString key(const char* mag, const char* dok, int broj)
    {
        // Gives the same key the documents carry, for instance 1#1#2025#M1#prd#2: client key,
        // warehouse, kind and number.
        return dokbroj1(kcg(), QLatin1String(mag), QLatin1String(dok), broj);
    }
    static QString text(const data::Query& q, const char* field)
    {
        // A closed or empty query gives an empty string, so a header that was not opened fails the
        // comparison instead of being read without a row.
        return q.isActive() && !q.isEmpty() ? q.fieldByName(QLatin1String(field))->asString() : QString();
    }

    // Members are built in the order they are declared, and matfin takes openitems, so openitems
    // has to stand before it.
    ledger::Dm1OpenItems openitems{test::db()};
    Dm1MatFin matfin{test::db(), shell, openitems};
    ledger::Dm1Journal journal{test::db(), shell, clients, ledger};
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<Tf_vi> vi;
    std::unique_ptr<ledger::Tf_finansii> fin;
    int opened = 0;
};

// A line with a document key enables the menu item and the picture and opens the page that fits
// its kind; a line without one does neither. That line comes last, after two documents have
// already been opened.
TEST_F(LedgerDocumentTest, ALineOfAGoodsVoucherOpensItsDocument)
{
    struct Case {
        int red;
        int page;              // the material-records tab shown, -1: not opened
        const char* document;  // the header shown there
    } cases[] = {
        {1, Tf_vi::PageIncoming, "1#1#2025#M1#prd#2"},
        {3, Tf_vi::PageOutgoing, "1#1#2025#M2#isk#1"},
        {2, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.red);
        // Hides the window and clears the counter for each case, so that a document opened for the
        // previous line cannot pass as this one's.
        vi->hide();
        opened = 0;
        // The signal is sent by hand because the menu is never opened; the item's state is set
        // just before the menu shows.
        ASSERT_TRUE(journal.Qgkniga.locate(QStringLiteral("red"), c.red));
        // The lines menu's item and the picture follow the line.
        emit fin->Menu_red1->aboutToShow();
        EXPECT_EQ(fin->N8->isEnabled(), c.page >= 0);
        EXPECT_EQ(fin->Image6->isVisibleTo(fin.get()), c.page >= 0);
        if (c.page < 0) {
            fin->Image6Click();   // the picture's own click: still nothing
            EXPECT_EQ(opened, 0);
            EXPECT_FALSE(vi->isVisible());
            continue;
        }
        fin->N8->trigger();
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE(vi->isVisible());
        EXPECT_EQ(vi->PG1->currentIndex(), c.page);
        // Receipts and issues have separate header queries, so the page decides which one is
        // compared.
        const data::Query& header = c.page == Tf_vi::PageIncoming ? goods.Qvlez1 : goods.Qizlez1;
        EXPECT_EQ(text(header, "dokbroj1"), QLatin1String(c.document));
    }
    // No case may end in a message, not even the click on the line without a document.
    EXPECT_TRUE(uiScope->dialogs().texts().isEmpty()) << uiScope->dialogs().texts().join(u'|').toStdString();
}

} // namespace
} // namespace kovra::goods::testing
