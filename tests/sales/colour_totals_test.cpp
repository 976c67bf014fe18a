// Colours and sizes of issue and order lines on the real server: the line's
// colour/size total taken as its quantity, and the note of a shop's order
// reaching only the delivering warehouse's salespeople.

#include "data/fields.h"
#include "outgoing_fixture.h"
#include "sales/issuelines.h"
#include "sales/ordermessage.h"
#include "sales_lines_fixture.h"
#include "shell/dm1shell.h"

namespace kovra::sales::testing {
namespace {

using ColourTotalTest = IssueLinesTest;

// All four texts go through one and the same line, so each case starts from the quantity the case
// before it left. Each result is checked twice, in the open row and in dok2.
TEST_F(ColourTotalTest, TheTotalBecomesTheQuantityAndTextThatIsNoNumberNought)
{
    openIssue(QStringLiteral("isk"));
    newLine({{"itemno", "A1"}});
    type("kol0", QStringLiteral("5"));
    // Posted with quantity 5 before the loop, so that each case edits a stored line.
    goods.Qizlez2.post();
    struct Case {
        const char* fa;
        const char* kol0;
    };
    // The order makes every case a real change: 5 becomes 12, then 0, 7 and 0 again. With "12a"
    // placed after "", a quantity left untouched would pass as nought.
    for (const Case& c : {Case{"12", "12"}, Case{"12a", "0"}, Case{" 7", "7"}, Case{"", "0"}}) {
        ASSERT_TRUE(data::startEdit(goods.Qizlez2));
        put({{"fa", c.fa}});
        goods.Qizlez2.post();
        ASSERT_TRUE(sales.quantityFromColourTotal()) << c.fa;
        EXPECT_EQ(amount("kol0"), QLatin1String(c.kol0)) << c.fa;
        // Read past the open dataset, to prove that the quantity reached the table. The statement
        // names only the kind, so the test must keep to one issue line. Going through Currency
        // makes the comparison independent of the decimals in the column's text.
        const core::Currency stored =
            core::Currency::fromString(db().scalar(QStringLiteral("select kol0 from dok2 where dok='isk'")).toString());
        EXPECT_EQ(quantityText(stored), QLatin1String(c.kol0)) << c.fa;
    }
}

using OrderMessageTest = IssueLinesTest;

TEST_F(OrderMessageTest, OnlyTheWarehousesSalespeopleGetTheNote)
{
    struct Operator {
        const char *id, *name, *grm2;
        int r10;
    };
    // Each operator who must be left out fails on one point only: m2 has the right warehouse but
    // r10 0, p1 has r10 1 but warehouse P1. Dropping either condition would therefore let a second
    // recipient in.
    for (const Operator& o : {Operator{"m1", "Магацинер", "M1", 1}, Operator{"m2", "Книговодител", "M1", 0},
                              Operator{"p1", "Продавач", "P1", 1}}) {
        scenario.user(QLatin1String(o.id), QString::fromUtf8(o.name));
        db().exec(data::Sql("update users set grm2=?, r10=? where user_id=?",
                            {QLatin1String(o.grm2), o.r10, QLatin1String(o.id)}));
    }
    shell::Notifications& notes = shell.notes;
    // The lists are opened after the updates, so that operators() carries the grm2 and r10 set
    // above.
    notes.openLists();
    const QList<shell::NoteOperator> to = orderMessageRecipients(notes.operators(), M1);
    ASSERT_EQ(to.size(), 1);
    EXPECT_EQ(to[0].userId, QStringLiteral("m1"));
    // Every name is followed by a comma and a space, the last one too. With nobody to send to, as
    // for M9, the bare opening words remain.
    EXPECT_EQ(orderMessageStatus(to), QStringLiteral("Пратена порака на Магацинер, "));
    EXPECT_EQ(orderMessageStatus(orderMessageRecipients(notes.operators(), QStringLiteral("M9"))),
              QStringLiteral("Пратена порака на "));

    // Only the subject is compared whole. Of the text, the greeting and the signature are fixed
    // here, with the shop's code and name in the signature and the line break as \n\r, in that
    // order.
    const OrderMessage m = orderMessage(QStringLiteral("P1"), QStringLiteral("Продавница Центар"));
    EXPECT_EQ(m.subject, QStringLiteral("Порачка на артикли од P1"));
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("Здраво Колеги. \n\rИмаме нарачка")));
    EXPECT_TRUE(m.text.endsWith(QStringLiteral("\n\r Поздрав, P1 Продавница Центар")));
    for (const shell::NoteOperator& o : to)
        notes.prati_poraka(o.userId, m.subject, m.text);
    auto rs = db().query(QStringLiteral("select user_id, subjekt, poraka from notification"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("m1"));
    EXPECT_EQ(rs.text(1), m.subject);
    EXPECT_EQ(rs.text(2), m.text);
    // One recipient gives one row; a second would mean that the note went to somebody else as
    // well.
    EXPECT_FALSE(rs.next());
}

class OutgoingColoursTest : public OutgoingTabTest {};

TEST_F(OutgoingColoursTest, TheGridShowsTheItemsSizesAndHidesWithoutASizeGroup)
{
    db().exec(QStringLiteral("insert into sizes1 (vidsize, descr) values ('EU', 'Чевли')"));
    // Nine sizes, position 1 to 9, named 36 to 44: position 3 is size 38. That is fewer than the
    // sixteen size columns of the grid, so both used and spare columns can be checked.
    for (int red = 1; red <= 9; ++red)
        db().exec(data::Sql("insert into sizes2 (vidsize, isize, red) values ('EU', ?, ?)", {QString::number(35 + red), red}));
    // CEVEL belongs to the size group EU and KAPA to none; the two lines below differ in nothing
    // but the item.
    for (auto [itemno, vidsize] : {std::pair{"CEVEL", "EU"}, {"KAPA", ""}})
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt, vidsize)"
                            " values (?,1,?,?,'Артикал',1,?)",
                            {Knig, QLatin1String(itemno), QStringLiteral("1#1#") + QLatin1String(itemno),
                             QLatin1String(vidsize)}));
    // Set before openClients(), so that the client opened there already keeps colours.
    db().exec(QStringLiteral("update clients set colorsize=1"));
    openClients();
    const QString key = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 1);
    db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, user_id)"
                        " values (?,?,?,?,?,?,'isk',1,?,'2025-03-10','u1')",
                        {Knig, Client, Godina, kcg(), M1, goods::cmag(Knig, Client, M1), key}));
    for (const char* itemno : {"CEVEL", "KAPA"})
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, fa)"
                            " values (?,?,?,?,?,'isk',?,?,1,'12')",
                            {key, Knig, Client, Godina, M1, QLatin1String(itemno), QStringLiteral("1#1#") + QLatin1String(itemno)}));
    openKind(QStringLiteral("isk"));
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 1));
    ASSERT_TRUE(goods.Qizlez2.isActive());
    goods.Qizlez2.first();
    tab->PageControl1->setCurrentIndex(OutgoingTab::kSubColourSize);
    EXPECT_FALSE(tab->DBGrid102->isHidden());
    // The size columns start at grid index 2, hence k + 1: k = 1 is column 2 with the title 36, k
    // = 9 is column 10 with 44, and k = 10 to 16 must be hidden.
    for (int k = 1; k <= 16; ++k) {
        const ui::GridColumn& c = tab->DBGrid102->column(k + 1);
        EXPECT_EQ(c.visible, k <= 9) << k;
        if (k <= 9) {
            EXPECT_EQ(c.title, QString::number(35 + k));
        }
    }
    EXPECT_EQ(tab->DBText130->text(), QStringLiteral("12"));

    // Moving to KAPA alone must hide the grid; the page isn't switched again.
    goods.Qizlez2.next();
    EXPECT_TRUE(tab->DBGrid102->isHidden());
}

} // namespace
} // namespace kovra::sales::testing
