// What the goods tabs show for the kind, warehouse, header, client and
// operator of their current document.

#include "goods/kindviews.h"
#include "goods_fixture.h"
#include "support/ui_harness.h"
#include "ui/dbgrid.h"

#include <QLabel>
#include <QTabWidget>

namespace kovra::goods::testing {
namespace {

// A column the view does not mention counts as not shown. An EXPECT_FALSE through this helper
// therefore holds both for a column switched off and for one left out of the map.
bool shown(const KindView& v, int column)
{
    const auto it = v.columns.find(column);
    return it != v.columns.end() && it->second;
}

// Works like shown(), but for controls looked up by name; a name missing from the view counts as
// hidden.
bool control(const KindView& v, const char* name)
{
    const auto it = v.visible.find(QLatin1String(name));
    return it != v.visible.end() && it->second;
}

// The smallest input for one kind: the warehouse has vid "M", and everything not passed keeps its
// default. Tests of a shop overwrite warehouseVid with "P". headerDok is not filled from dok, so a
// test that depends on it sets it too.
KindViewInputs kind(const char* dok, std::map<QString, int> flags = {})
{
    KindViewInputs in;
    in.dok = QLatin1String(dok);
    in.flags = std::move(flags);
    in.warehouseVid = QStringLiteral("M");
    return in;
}

// The search knows nothing of the # between the kinds, so "k#p" is found across it, and it is
// case-sensitive, so "povk" is not found in "povK". An empty text must give false, although
// QString::contains would answer true for it.
TEST(KindViews, OccursWithinIsATextSearch)
{
    EXPECT_TRUE(occursWithin(QStringLiteral("is"), "isk#povK"));
    EXPECT_TRUE(occursWithin(QStringLiteral("k#p"), "isk#povK"));
    EXPECT_FALSE(occursWithin(QStringLiteral("povk"), "isk#povK"));
    EXPECT_FALSE(occursWithin(QString(), "isk#povK")) << "no kind is in no list";
}

// Each row lists only the columns it is about; the others are not checked. Variants are built in
// pairs that differ in one input where possible, so the changed column can be put down to that
// input.
TEST(KindViews, IncomingColumns)
{
    struct Case {
        const char* what;
        KindViewInputs in;
        std::map<int, bool> expected;
    };
    KindViewInputs shopFink = kind("fink");
    shopFink.warehouseVid = QStringLiteral("P");
    KindViewInputs noPrices = kind("prd", {{QStringLiteral("f1"), 1}, {QStringLiteral("f5"), 1}, {QStringLiteral("f10"), 1}});
    // Set together with the flags f1, f5 and f10 to show which wins: columns 11, 13 and 19 stay
    // hidden, while 20 is still shown. The next variant drops f10, and column 20 goes as well.
    noPrices.f_mag1 = true;
    KindViewInputs noPricesNoF10 = kind("prd", {{QStringLiteral("f5"), 1}});
    noPricesNoF10.f_mag1 = true;
    KindViewInputs discounts = kind("prd", {{QStringLiteral("f2"), 1}});
    discounts.imarabat = 1;
    // Copied with flag f2 still on, so imarabat alone decides columns 11, 12 and 15. The krcen row
    // shows column 15 without either of them.
    KindViewInputs discountsOff = discounts;
    discountsOff.imarabat = 0;
    KindViewInputs lots = kind("prd");
    lots.f_lot = 1;
    const Case cases[] = {
        {"fink in a shop: shop amount, no quantity", shopFink, {{9, false}, {10, false}, {23, true}, {14, false}}},
        {"fink elsewhere: amount without VAT", kind("fink"), {{9, false}, {10, false}, {23, false}, {14, true}}},
        {"f_mag1 hides prices, f10 keeps the retail one", noPrices, {{11, false}, {13, false}, {19, false}, {20, true}, {30, true}}},
        {"f_mag1 without f10", noPricesNoF10, {{20, false}}},
        {"discount box ticked", discounts, {{11, true}, {12, true}, {15, true}}},
        {"discount box cleared", discountsOff, {{11, false}, {12, false}, {15, false}}},
        {"price levelling keeps the second discount", kind("krcen"), {{15, true}}},
        {"lots", lots, {{5, true}, {28, true}, {29, true}}},
        {"production", kind("prp"), {{24, true}, {25, true}, {9, true}}},
    };
    for (const Case& c : cases) {
        const KindView v = incomingView(c.in);
        for (const auto& [col, on] : c.expected)
            EXPECT_EQ(shown(v, col), on) << c.what << ", column " << col;
    }
}

TEST(KindViews, IncomingHeaderAndSubTabs)
{
    KindView v = incomingView(kind("otkb"));
    // operator[] needs a view that is not const and adds an empty caption when the key is missing,
    // so a missing Label8 fails the comparison instead of throwing.
    EXPECT_EQ(v.captions[QStringLiteral("Label8")], QStringLiteral("Изјава"));
    EXPECT_TRUE(control(v, "DBEdit4"));
    EXPECT_FALSE(control(v, "DBEdit5")) << "a buy-off has no invoice date";
    EXPECT_TRUE(v.pages[13]);

    v = incomingView(kind("uvoz"));
    EXPECT_EQ(v.currentPage, 3);
    EXPECT_EQ(v.titles[13], QStringLiteral("Цена дев."));
    EXPECT_TRUE(control(v, "DBEdit67"));
    EXPECT_EQ(incomingView(kind("prd")).titles[13], QStringLiteral("Цена без ддв"));

    KindViewInputs shop = kind("popis");
    shop.warehouseVid = QStringLiteral("P");
    // The header's kind is set beside the kind of the list. With both at popis, the vid of the
    // warehouse picks the label: Label250 for "P", Label317 for "M".
    shop.headerDok = QStringLiteral("popis");
    EXPECT_TRUE(control(incomingView(shop), "Label250"));
    EXPECT_FALSE(control(incomingView(shop), "Label317"));
    shop.warehouseVid = QStringLiteral("M");
    EXPECT_TRUE(control(incomingView(shop), "Label317"));
}

// Invoice kind 7 opens the Forwarding page for isk whether it comes from the warehouse or from the
// client. The export row has the same 7 and must still land on its own page, so the kind of
// document goes before the invoice kind.
TEST(KindViews, OutgoingSubTabsAndPartCodes)
{
    struct Case {
        const char* what;
        KindViewInputs in;
        int shpedShown;
        int current;
    };
    KindViewInputs bySite = kind("isk");
    bySite.faktura_vid2 = 7;
    KindViewInputs byClient = kind("isk");
    byClient.faktura_vid = 7;
    KindViewInputs export_ = kind("izvoz");
    export_.faktura_vid2 = 7;
    const Case cases[] = {
        {"isk, warehouse invoice kind 7", bySite, 1, outgoingpage::Forwarding},
        {"isk, client invoice kind 7", byClient, 1, outgoingpage::Forwarding},
        {"isk otherwise", kind("isk"), 0, -1},
        {"export: its own sub-tab", export_, 0, outgoingpage::Export},
        {"transfer to production", kind("trbp"), 0, outgoingpage::Production},
    };
    for (const Case& c : cases) {
        const KindView v = outgoingView(c.in);
        // A page absent from the map is read as 0, the same as a page switched off, since the
        // table only asks whether Forwarding is shown.
        EXPECT_EQ(v.pages.count(outgoingpage::Forwarding) ? int(v.pages.at(outgoingpage::Forwarding)) : 0,
                  c.shpedShown)
            << c.what;
        // The invoice's pages are the tab's own to show.
        for (int kept : {outgoingpage::Invoice, outgoingpage::Documents, outgoingpage::Cumulative})
            EXPECT_EQ(v.pages.count(kept), 0u) << c.what << ", page " << kept;
        // -1 stands for no page chosen, as in the plain isk row.
        EXPECT_EQ(v.currentPage, c.current) << c.what;
    }
    // "is" is part of "isk": an invoice kind.
    const KindView part = outgoingView(kind("is"));
    EXPECT_TRUE(control(part, "DBEdit48"));
    EXPECT_TRUE(control(part, "Label39"));

    KindViewInputs warehousePrices = kind("isk");
    // A member of its own here, whereas the incoming view takes f10 from the flags map.
    warehousePrices.f10 = true;
    EXPECT_TRUE(shown(outgoingView(warehousePrices), 11));
    EXPECT_FALSE(shown(outgoingView(kind("isk")), 11));
    EXPECT_EQ(outgoingView(kind("izvoz")).titles[15], QStringLiteral("Цена девизи"));
    KindViewInputs reserving = kind("isk");
    reserving.rezerv = 1;
    EXPECT_TRUE(outgoingView(reserving).pages[outgoingpage::Reservations]);
    // at() throws when the key is missing, so the view has to name Button143 and disable it;
    // leaving it out is not enough.
    EXPECT_FALSE(outgoingView(kind("isMP")).enabled.at(QStringLiteral("Button143")));
}

TEST(KindViews, OrdersRetailAndFinancialEntries)
{
    KindView v = ordersView(QStringLiteral("poen"), false, false, 11);
    EXPECT_EQ(v.currentPage, 2);
    EXPECT_EQ(v.titles[8], QStringLiteral("Цена девизи"));
    EXPECT_FALSE(shown(v, 6));
    EXPECT_TRUE(shown(v, 8));
    v = ordersView(QStringLiteral("srvs"), false, false, 11);
    EXPECT_EQ(v.currentPage, 11);
    EXPECT_FALSE(shown(v, 6));
    EXPECT_TRUE(shown(v, 12));
    // Here only the second argument differs from the calls above: column 3 is hidden while columns
    // 4 and 14 stay shown.
    v = ordersView(QStringLiteral("pord"), true, false, 11);
    EXPECT_FALSE(shown(v, 3)) << "Сокри кол1";
    EXPECT_TRUE(shown(v, 14));
    EXPECT_TRUE(shown(v, 4));
    EXPECT_EQ(ordersView(QStringLiteral("tend"), false, false, 11).captions.at(QStringLiteral("Label237")),
              QStringLiteral("Тендер бр."));

    EXPECT_TRUE(shown(retailBillView(1), 2));
    EXPECT_FALSE(shown(retailBillView(0), 2));
    EXPECT_FALSE(shown(financialEntryView(9), 7));
    EXPECT_TRUE(shown(financialEntryView(8), 7));
}

class KindViewApplyTest : public test::UiTest {};

// The window holds just a grid, a page control and one label, while the otkb view also names
// controls such as DBEdit4. Names without a widget must be passed over. The children belong to the
// window and are deleted with it.
TEST_F(KindViewApplyTest, AppliedByNameToTheControlsThatExist)
{
    QWidget window;
    auto* grid = new ui::DBGrid(&window);
    grid->setObjectName(QStringLiteral("DBGrid6"));
    // The widths all differ, column 2 getting 42 and column 3 getting 43, so the equal widths
    // checked at the end can only come from applying the view.
    for (int i = 0; i < 32; ++i)
        grid->addColumn(QStringLiteral("c%1").arg(i), {}, 40 + i);
    auto* pages = new QTabWidget(&window);
    pages->setObjectName(QStringLiteral("PageControl2"));
    // Fourteen pages, because the view addresses them by index up to 13.
    for (int i = 0; i < 14; ++i)
        pages->addTab(new QWidget, QString::number(i));
    auto* label = new QLabel(&window);
    label->setObjectName(QStringLiteral("Label8"));

    KindViewInputs in = kind("otkb");
    in.imaopis = 1;
    applyKindView(&window, QStringLiteral("DBGrid6"), QStringLiteral("PageControl2"), incomingView(in));
    EXPECT_EQ(label->text(), QStringLiteral("Изјава"));
    EXPECT_TRUE(pages->isTabVisible(13));
    EXPECT_FALSE(pages->isTabVisible(12));
    EXPECT_TRUE(grid->column(3).visible);
    EXPECT_EQ(grid->column(3).width, grid->column(2).width);
    EXPECT_FALSE(grid->column(6).visible);
}

using DataModuleViewTest = GoodsTest;

TEST_F(DataModuleViewTest, IncomingViewReadsTheCurrentListsAndClearsCarriedDiscounts)
{
    warehouse(QStringLiteral("P1"));
    db().exec(data::Sql("update mag set vid='P' where mag='P1'"));
    db().exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (?,?,?,?,?)",
                        {Knig, Client, QStringLiteral("P1"), QStringLiteral("fink"), QStringLiteral("P1#fink")}));
    // Called after the rows are seeded, so that the data module finds the shop and its one kind,
    // fink.
    activate();
    goods.prenrabat = core::Currency::fromString(QStringLiteral("5"));
    int announced = 0;
    // Subscribed only after activate(), so earlier announcements are not counted. Opening the
    // kinds and calling vidlivost3 both come later, hence at least one is expected and not exactly
    // one.
    goods.viewChanged.subscribe([&announced](KindViewTab tab, const KindView&) {
        if (tab == KindViewTab::Incoming)
            ++announced;
    });
    goods.Qdok_vl.open();
    const KindView v = goods.vidlivost3();
    EXPECT_TRUE(shown(v, 23)) << "fink in a shop";
    EXPECT_FALSE(shown(v, 9));
    // The discount of 5 set above must not be carried over to the document now shown; vidlivost3
    // resets it to zero as a side effect of working out the view.
    EXPECT_EQ(goods.prenrabat, core::Currency());
    EXPECT_GE(announced, 1);
    goods.Qdok_vl.close();
}

} // namespace
} // namespace kovra::goods::testing
