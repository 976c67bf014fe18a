// The outgoing tab's side lists: the documents whose header amount is off
// its lines, the other documents with the same note, and the sub-tab arrows.

#include "data/fields.h"
#include "outgoing_fixture.h"

#include <QStatusBar>

namespace kovra::sales::testing {
namespace {

class OutgoingSideTest : public OutgoingTabTest {
protected:
    // Issue `broj` of kind isk in M1 with header amount `dolguva_f`, one line
    // of `iznos2` and the header assignments `set`.
    QString issue(int broj, const char* dolguva_f, const char* iznos2, const QString& set = {})
    {
        const QString key = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, user_id,"
                            " dolguva_f, firma, cfirma) values (?,?,?,?,?,?,'isk',?,?,'2025-03-10','u1',?,56,?)",
                            {Knig, Client, Godina, kcg(), M1, goods::cmag(Knig, Client, M1), broj, key,
                             QLatin1String(dolguva_f), shell.scope().cfirma(56)}));
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, iznos2)"
                            " values (?,?,?,?,?,'isk','A1',?)",
                            {key, Knig, Client, Godina, M1, QLatin1String(iznos2)}));
        if (!set.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set), {key}));
        return key;
    }
};

TEST_F(OutgoingSideTest, HeaderAmountsOffTheirLinesByMoreThanAHundred)
{
    issue(1, "1100", "1000");       // exactly 100 apart: in order
    issue(2, "1000", "1101");       // 101 apart
    issue(3, "5000.60", "4000");    // header above its lines
    data::Query& q = sales.Qtestiz2;
    data::reopen(q, {{"kcg", kcg()}, {"mag_iz", M1}, {"dok_iz", QStringLiteral("isk")}});
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows << QStringLiteral("%1 %2 %3").arg(data::text(q, "broj"), data::text(q, "fir_ime"),
                                               data::text(q, "razlika"));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("2 Купувач -101"), QStringLiteral("3 Купувач 1001")}));

    // A row clicked makes its document current and hides the list.
    openKind(QStringLiteral("isk"));
    tab->DBGrid144->show();
    q.last();
    tab->DBGrid144CellClick();
    EXPECT_EQ(data::text(goods.QList_iz, "broj"), u"3");
    EXPECT_TRUE(tab->DBGrid144->isHidden());
}

TEST_F(OutgoingSideTest, DocumentsWithTheSameNote)
{
    issue(1, "0", "0", QStringLiteral("datafak='SK-1234-AB'"));
    issue(2, "0", "0", QStringLiteral("datafak='SK-9999-ZZ'"));
    issue(3, "0", "0");
    issue(4, "0", "0", QStringLiteral("datafak='SK-1234-AB'"));
    openKind(QStringLiteral("isk"));

    // Without a note nothing happens.
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 3));
    tab->Label48Click();
    EXPECT_TRUE(tab->DBGrid142->isHidden());
    EXPECT_TRUE(vi->StatusBar1->currentMessage().isEmpty());

    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 4));
    tab->Label48Click();
    ASSERT_FALSE(tab->DBGrid142->isHidden());
    EXPECT_EQ(vi->StatusBar1->currentMessage(), u"Оваа забелешка ја има претходно во овој магацин/продавница");
    ASSERT_EQ(tab->Qzabel2.rowCount(), 1);
    EXPECT_EQ(data::text(tab->Qzabel2, "broj"), u"1");
    tab->DBGrid142CellClick();
    EXPECT_EQ(data::text(goods.QList_iz, "broj"), u"1");
    EXPECT_TRUE(tab->DBGrid142->isHidden());
}

TEST_F(OutgoingSideTest, ArrowsToTheFirstAndLastVisibleSubTab)
{
    QTabWidget* pages = tab->PageControl1;
    // The last page hidden: the arrow passes over it.
    pages->setTabVisible(pages->count() - 1, false);
    int last = -1;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->isTabVisible(i))
            last = i;
    ASSERT_GT(last, 0);
    tab->Button225Click();
    EXPECT_EQ(pages->currentIndex(), last);
    tab->Button226Click();
    EXPECT_EQ(pages->currentIndex(), 0);
}

} // namespace
} // namespace kovra::sales::testing
