// The retail tab on the window and the one write check of the retail rules.

#include "retail_fixture.h"

#include <QLabel>

namespace kovra::retail::testing {
namespace {

using RetailDay = RetailTest;

TEST_F(RetailDay, TabFillsTheRetailPageWithDayBarAndSubPages)
{
    ASSERT_EQ(tab->subPages.size(), 2u);
    EXPECT_EQ(tab->PageControl5->tabText(RetailTab::kSubPos), QStringLiteral("Малопродажба"));
    EXPECT_EQ(tab->PageControl5->tabText(RetailTab::kSubCharges), QStringLiteral("Директно задолжување"));
    EXPECT_TRUE(vi->t_malop->isAncestorOf(tab->dayBar));
    EXPECT_TRUE(vi->t_malop->isAncestorOf(tab->PageControl5));
    // The window's day and shift boxes live in the day bar.
    EXPECT_TRUE(tab->dayBar->isAncestorOf(vi->ME7));
    EXPECT_TRUE(tab->dayBar->isAncestorOf(vi->Edit9));
    EXPECT_TRUE(tab->subPages[RetailTab::kSubPos]->isAncestorOf(tab->posButtons));
}

TEST_F(RetailDay, WriteCheckRefusesWithTheLockedYearTextExceptOnABackupServer)
{
    struct Case {
        const char* name;
        bool locked;
        bool viewOnly;
        bool live;
        bool allowed;
        QString status;
    };
    const QString locked = QStringLiteral("Годината е заклучена !");
    const Case cases[] = {
        {"open year", false, false, true, true, {}},
        {"locked year", true, false, true, false, locked},
        {"view-only session", false, true, true, false, locked},
        {"backup server", false, false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(data::Sql("update aktivni set zk=?", {c.locked ? 1 : 0}));
        clients.Qaktivni.close();
        clients.Qaktivni.open();
        shell.samodagleda = c.viewOnly;
        const bool live = c.live;
        shell.liveServer = [live] { return live; };
        QString shown;
        retail.status = [&](const QString& t) { shown = t; };
        EXPECT_EQ(retail.mayWrite(), c.allowed);
        EXPECT_EQ(shown, c.status);
    }
}

} // namespace
} // namespace kovra::retail::testing
