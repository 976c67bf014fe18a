// Labels and declarations of an issue's pieces, and the files linked to an
// issue on the outgoing tab, on the real server.

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "outgoing_fixture.h"
#include "sales/issuelabels.h"
#include "sales_lines_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kovra::sales::testing {
namespace {

// The tests share one path: issueWith() writes an issue, a fill function turns its lines into rows
// of goods.Mdeklaracii, and rows() reads that table back as text.
class IssueLabelsTest : public IssueLinesTest {
protected:
    // The issue opened with `set` on its header and the lines (item,
    // quantity, cena02, cena_m2) written under it.
    void issueWith(const QString& set)
    {
        // The header has to exist first, because the lines below hang on its dokbroj1 key.
        openIssue(QStringLiteral("isk"), set);
        const QString key = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 1);
        struct L {
            const char *itemno, *kol0, *cena02, *cena_m2;
        };
        // Whole, fractional, zero and negative quantities in turn. The return repeats A1's prices,
        // so a label printed for it by mistake would show only in the number of rows, not in their
        // text.
        for (const L& l : {L{"A1", "3", "118.40", "80.60"}, L{"B2", "2.4", "52.40", "40.20"},
                           L{"S1", "0", "30", "30"}, L{"A1", "-2", "118.40", "80.60"}})
            db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0,"
                                " kol_iz, cena02, cena_m2) values (?,?,?,?,?,'isk',?,?,?,?,?,?)",
                                {key, Knig, Client, Godina, M1, QLatin1String(l.itemno),
                                 QStringLiteral("1#1#") + QLatin1String(l.itemno), QLatin1String(l.kol0),
                                 QLatin1String(l.kol0), QLatin1String(l.cena02), QLatin1String(l.cena_m2)}));
        // The lines went in by plain SQL, so Qizlez2 must read them again before it is handed to
        // issueLabelLines().
        goods.Qizlez2.refresh();
    }
    // The table's rows, one text each: item, price, producer.
    QStringList rows()
    {
        // An empty column still gets its separator: a label without a producer ends in a space,
        // and one without a price as well ends in two.
        QStringList out;
        data::MemTable& m = goods.Mdeklaracii;
        for (m.first(); !m.eof(); m.next())
            out << QStringList{data::text(m, "itemno"), data::text(m, "cena"), data::text(m, "proizvoditel")}.join(u' ');
        return out;
    }
};

TEST_F(IssueLabelsTest, APieceALabelPricedFromTheLineOrTheReceivingShop)
{
    // The producer is stored on the item as a partner code, while the declaration below prints a
    // name.
    db().exec(data::Sql("update parts set cproizv=? where itemno='A1'", {shell.session().cfirma(15)}));
    const QString a3 = QStringLiteral("A1 118 "), b2 = QStringLiteral("B2 52 ");
    issueWith({});
    ASSERT_FALSE(issueIntoShop(goods.Qizlez1));
    // Collected once and used for three fills. The table holds 5 rows after the last one, not 15,
    // so each fill replaces the rows before it.
    const auto lines = issueLabelLines(db(), goods.Qizlez1, goods.Qizlez2);
    fillIssueLabels(goods.Mdeklaracii, lines, true, false);
    // 3 pieces: three labels; 2.4: two; none for 0 or a return.
    EXPECT_EQ(rows(), (QStringList{a3, a3, a3, b2, b2}));
    fillIssueLabels(goods.Mdeklaracii, lines, false, false);
    EXPECT_EQ(rows().first(), QStringLiteral("A1  "));

    // Declarations: the receiving price and the producer.
    fillIssueDeclarations(goods.Mdeklaracii, lines);
    // Prices are rounded to whole denars: 80.60 from cena_m2 becomes 81, where the labels above
    // show 118.40 from cena02 as 118.
    EXPECT_EQ(rows().first(), QStringLiteral("A1 81 Купувач"));
    EXPECT_EQ(rows().size(), 5);
}

TEST_F(IssueLabelsTest, ATransferIntoAShopShowsTheShopsPrice)
{
    // A shop in mag2 is what makes issueIntoShop() true. The labels then use cena_m2, so B2 shows
    // 40 from 40.20 instead of 52 from 52.40.
    issueWith(QStringLiteral("mag2='P1'"));
    ASSERT_TRUE(issueIntoShop(goods.Qizlez1));
    fillIssueLabels(goods.Mdeklaracii, issueLabelLines(db(), goods.Qizlez1, goods.Qizlez2), true, true);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("A1 81 "), QStringLiteral("A1 81 "), QStringLiteral("A1 81 "),
                                   QStringLiteral("B2 40 "), QStringLiteral("B2 40 ")}));
    EXPECT_EQ(issueLabelLayout(true), QStringLiteral("sales/frxRQdekl5x13ct"));
    EXPECT_EQ(issueLabelLayout(false), QStringLiteral("goods/frxRQdekl_5x13"));
}

class OutgoingLinksTest : public OutgoingTabTest {};

TEST_F(OutgoingLinksTest, ALinkReplacedOrAddedReachesTheDesktopWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Cyrillic letters and spaces in both folder and file names show whether the path survives
    // storing and opening without being cut or re-encoded.
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("скен договори"));
    ASSERT_TRUE(QDir().mkpath(folder));
    auto file = [&folder](const char* name) {
        const QString path = QDir(folder).filePath(QString::fromUtf8(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4\n");
        return path;
    };
    const QString first = file("договор 1.pdf"), second = file("испратница 2.pdf");
    const QString key = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 1);
    db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, user_id)"
                        " values (?,?,?,?,?,?,'isk',1,?,'2025-03-10','u1')",
                        {Knig, Client, Godina, kcg(), M1, goods::cmag(Knig, Client, M1), key}));
    // SetUp() opened the kind before this header was inserted, so it is opened again or locate()
    // would not find number 1.
    openKind(QStringLiteral("isk"));
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 1));
    // The kind views keep the sub-tab hidden; shown, it follows the header.
    tab->PageControl1->setTabVisible(OutgoingTab::kSubLinks, true);
    tab->PageControl1->setCurrentIndex(OutgoingTab::kSubLinks);
    ASSERT_TRUE(goods.Qizlez_link.isActive());
    // Reads the table itself rather than the tab's dataset, so a link counts only once it is
    // written. Two entries would mean that a replacement was added as a new row.
    auto links = [this, &key] {
        QStringList out;
        auto rs = db().query(data::Sql("select link from dok_link where dokbroj1=? order by iddok_link", {key}));
        while (rs.next())
            out << rs.text(0);
        return out;
    };

    // "Може промени": the issue is open for changes.
    tab->CheckBox1->setChecked(true);
    // Ticked from the start, so the first file goes in as a new link without a further click.
    ASSERT_TRUE(tab->CheckBox11->isChecked());
    // The answer has to be queued before the click, which asks for the file while it runs. The
    // final pending() of 0 shows that both answers were used.
    dialogs().expectOpenFile(first);
    test::click(tab->Button71);
    EXPECT_EQ(links(), QStringList{QDir::toNativeSeparators(first)});
    // "Нов линк" unticked: the current row takes the other file.
    tab->CheckBox11->setChecked(false);
    dialogs().expectOpenFile(second);
    test::click(tab->Button71);
    EXPECT_EQ(links(), QStringList{QDir::toNativeSeparators(second)});

    test::RecordingDesktop& desktop = uiScope->desktop();
    test::click(tab->Button73);
    test::click(tab->Button72);
    // The link is stored with native separators, yet the desktop gets the same path as a proper
    // local file URL.
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(second)});
    EXPECT_EQ(desktop.shown, QStringList{second});
    EXPECT_TRUE(desktop.started.isEmpty());
    EXPECT_EQ(dialogs().pending(), 0);
}

} // namespace
} // namespace kovra::sales::testing
