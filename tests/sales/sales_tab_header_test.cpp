// The outgoing tab's header entry: the tab on the window, its sub-tabs,
// the editing switches, "Нов" and the number box, the header's saves, the
// partner and document searches and the removal of empty lines.

#include "outgoing_fixture.h"

namespace kovra::sales::testing {
namespace {

TEST_F(OutgoingTabTest, BuildsOnTheOutgoingPageWithItsSubTabsAtFixedIndices)
{
    EXPECT_TRUE(vi->TabSheet3->isAncestorOf(tab->headerArea));
    EXPECT_TRUE(vi->TabSheet3->isAncestorOf(tab->PageControl1));
    EXPECT_EQ(vi->findChild<QTabWidget*>(QStringLiteral("PageControl1")), tab->PageControl1);
    const QStringList captions{"Збирни вредности", "Производство", "Превземи", "Трошкови", "Книжење",
                               "Сериски бр.", "Фактура", "Документи", "Извоз", "Шпед", "Позиција", "Лот",
                               "Порачки", "Минимална", "Линкови", "Декларации", "Бои и велич.", "Резерв.",
                               "Набавки", "Податоци", "Тендер"};
    ASSERT_EQ(tab->PageControl1->count(), captions.size());
    ASSERT_EQ(tab->subTabs.size(), size_t(captions.size()));
    for (int i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(tab->PageControl1->tabText(i), captions[i]) << i;
        EXPECT_EQ(tab->PageControl1->widget(i), tab->subTabs[i]) << i;
    }
    EXPECT_EQ(tab->PageControl1->tabText(OutgoingTab::kSubBooking), "Книжење");
    EXPECT_EQ(tab->PageControl1->tabText(OutgoingTab::kSubSerials), "Сериски бр.");
    EXPECT_EQ(tab->PageControl1->tabText(OutgoingTab::kSubPosition), "Позиција");
    EXPECT_EQ(tab->PageControl1->tabText(OutgoingTab::kSubLot), "Лот");
    EXPECT_EQ(tab->PageControl1->tabText(OutgoingTab::kSubColourSize), "Бои и велич.");
    EXPECT_EQ(tab->PageControl1->tabText(OutgoingTab::kSubReservations), "Резерв.");
    EXPECT_EQ(tab->PageControl1->tabText(OutgoingTab::kSubTender), "Тендер");
}

} // namespace
} // namespace kovra::sales::testing
