// The retail tab on the window and the one write check of the retail rules.

#include "retail_fixture.h"

#include "goods/dm1_goods.h"

#include <QLabel>

namespace kovra::retail::testing {
namespace {

class RetailDay : public RetailTest {
protected:
    // The boxes as the operator fills them, then "Активирај продажба".
    void activate(const QString& date, const QString& shift = QStringLiteral("1"))
    {
        vi->ME7->setText(date);
        vi->Edit9->setText(shift);
        tab->Button43Click();
        awaitNextBill();
    }
    void sessionShop(const QString& shop, int till)
    {
        db().exec(data::Sql("update comp set prod_mp=?, kasa2=? where comp_id='ws1'", {shop, till}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    }
    qint64 days() { return count(QStringLiteral("select count(*) from dok1 where dok='DP'")); }
    QString dayColumns(const char* columns, const QString& where = QStringLiteral("1"))
    {
        return db().scalar(QStringLiteral("select group_concat(concat_ws('|', %1) order by broj separator ';')"
                                          " from dok1 where dok='DP' and %2")
                               .arg(QLatin1String(columns), where))
            .toString();
    }
    QString bills(const QString& dokbroj1)
    {
        return db().scalar(data::Sql("select group_concat(concat_ws('|', pblok, dokbroj2, mag, kasa2) order by pblok"
                                     " separator ';') from dok3 where dokbroj1=?",
                                     {dokbroj1}))
            .toString();
    }
    // A day of the shop written by another till or an earlier session.
    void earlierDay(qint64 broj, const char* cbroj, QDate date, int till, int shift = 1)
    {
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, cbroj, data,"
                            " smena, kasa2) values (?,?,?,?,'P1','DP',?,?,?,?,?,?)",
                            {Knig, Client, Godina, kcg(), broj, dayKey(broj), QLatin1String(cbroj), date, shift,
                             till}));
    }
    void bill(qint64 dayBroj, int pblok, const char* vkupno2 = "0", const char* platil = "0", int lines = 0)
    {
        const QString key = dayKey(dayBroj) + u'#' + QString::number(pblok);
        db().exec(data::Sql("insert into dok3 (knig, client, godina, kcg, mag, kasa2, broj, dokbroj1, pblok,"
                            " dokbroj2, vid, vkupno2, platil, platviza, firma, cfirma) values"
                            " (?,?,?,?,'P1',1,?,?,?,?,'1',?,?,50,56,'1#1#56')",
                            {Knig, Client, Godina, kcg(), dayBroj, dayKey(dayBroj), pblok, key,
                             QLatin1String(vkupno2), QLatin1String(platil)}));
        for (int i = 0; i < lines; ++i)
            db().exec(data::Sql("insert into dok2 (dokbroj1, dokbroj2, mag, dok, itemno) values (?,?,'P1','DP','A1')",
                                {dayKey(dayBroj), key}));
    }
    QString dayKey(qint64 broj) { return kcg() + QStringLiteral("#P1#DP#") + QString::number(broj); }
};

TEST_F(RetailDay, TabFillsTheRetailPageWithDayBarAndSubPages)
{
    ASSERT_EQ(tab->subPages.size(), 3u);
    EXPECT_EQ(tab->PageControl5->tabText(RetailTab::kSubPos), QStringLiteral("Малопродажба"));
    EXPECT_EQ(tab->PageControl5->tabText(RetailTab::kSubCharges), QStringLiteral("Директно задолжување"));
    EXPECT_EQ(tab->PageControl5->tabText(RetailTab::kSubReviews), QStringLiteral("Прегледи"));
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

namespace kovra::retail::testing {
namespace {

// The first day of a shop takes internal number 2 (one past the empty
// list's 1) and the till's first displayed number; its first bill is
// numbered 1 under the day's key, and the marks reach "A 19".
TEST_F(RetailDay, FirstDayOfAShopIsNumberTwoWithItsFirstBill)
{
    QStringList marks;
    QObject::connect(vi->StatusBar1, &QStatusBar::messageChanged, [&](const QString& m) {
        if (m.startsWith(QLatin1String("A ")))
            marks << m;
    });
    activate(QStringLiteral("15-03-25"));
    EXPECT_EQ(dayColumns("broj, cbroj, mag, cmag, magdok, kasa2, smena, data, imaopis, user_id"),
              QStringLiteral("2|00001-25|P1|1#1#P1|P1#DP|1|1|2025-03-15|1|u1"));
    EXPECT_EQ(bills(dayKey(2)), QStringLiteral("1|%1#1|P1|1").arg(dayKey(2)));
    EXPECT_FALSE(tab->Button43->isEnabled());
    EXPECT_TRUE(dialogs().messages().isEmpty());
    EXPECT_EQ(marks.first(), QStringLiteral("A 1"));
    EXPECT_EQ(marks.last(), QStringLiteral("A 19"));
    EXPECT_FALSE(marks.contains(QStringLiteral("A 5")));
    // The outgoing lists now stand on the shop's sales days.
    EXPECT_EQ(goods.Qmag_iz.fieldByName(QStringLiteral("mag"))->asString(), QStringLiteral("P1"));
    EXPECT_EQ(goods.Qdok_iz.fieldByName(QStringLiteral("dok"))->asString(), QStringLiteral("DP"));
}

// The same choice again opens the same day, and its empty last bill is
// current again instead of a new number.
TEST_F(RetailDay, SameChoiceTwiceReopensTheDayAndReusesItsEmptyBill)
{
    activate(QStringLiteral("15-03-25"), QStringLiteral("2"));
    tab->Button43->setEnabled(true);
    activate(QStringLiteral("15-03-25"), QStringLiteral("2"));
    EXPECT_EQ(days(), 1);
    EXPECT_EQ(bills(dayKey(2)), QStringLiteral("1|%1#1|P1|1").arg(dayKey(2)));
    EXPECT_EQ(retail.Qdok3.fieldByName(QStringLiteral("pblok"))->asInteger(), 1);
    // Another shift is another day.
    activate(QStringLiteral("15-03-25"), QStringLiteral("3"));
    EXPECT_EQ(dayColumns("broj, cbroj, smena"), QStringLiteral("2|00001-25|2;4|00002-25|3"));
}

// Internal numbers start past the shop's highest day and bill numbers (all
// tills), while the displayed number runs on from this till's last day.
TEST_F(RetailDay, NewDayNumbersRunPastDaysAndBillsOfTheShop)
{
    earlierDay(10, "00007-25", QDate(2025, 3, 14), 1);
    bill(10, 1, "100");
    earlierDay(8, "00031-25", QDate(2025, 3, 14), 2);
    activate(QStringLiteral("15-03-25"));
    EXPECT_EQ(dayColumns("broj, cbroj, kasa2", QStringLiteral("data='2025-03-15'")), QStringLiteral("12|00008-25|1"));
}

// Refused input creates nothing; the tail still checks the price group.
TEST_F(RetailDay, RefusedChoicesCreateNothing)
{
    struct Case {
        const char* name;
        const char* date;
        const char* shift;
        QString shop;
        int till;
        bool previousYear;
        QStringList messages;
    };
    const QString bad = Dm1Retail::kBadInput;
    const Case cases[] = {
        {"shift 0", "15-03-25", "0", P1, 1, false, {bad}},
        {"shift 4", "15-03-25", "4", P1, 1, false, {bad}},
        {"shift as text", "15-03-25", "x", P1, 1, false, {bad}},
        {"tomorrow", "16-03-25", "1", P1, 1, false, {bad}},
        {"not a date", "31-02-25", "1", P1, 1, false, {bad}},
        // The tail's price-group check runs after refused input too: M1 is
        // no shop and has no price group.
        {"shop not P", "15-03-25", "1", QStringLiteral("M1"), 1, false, {bad, Dm1Retail::kBadPriceGroup}},
        {"till 0", "15-03-25", "1", P1, 0, false, {bad}},
        {"other year", "15-03-24", "1", P1, 1, false, {Dm1Retail::kOtherYear}},
        {"other year, previous year ticked", "15-03-24", "1", P1, 1, true, {bad}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sessionShop(c.shop, c.till);
        tab->CheckPrevYear->setChecked(c.previousYear);
        dialogs().clearShown();
        activate(QLatin1String(c.date), QLatin1String(c.shift));
        EXPECT_EQ(dialogs().messages(), c.messages);
        EXPECT_EQ(days(), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from dok3")), 0);
        EXPECT_TRUE(tab->Button43->isEnabled());
    }
}

// A price group outside 1..5 is reported; the day is open all the same.
TEST_F(RetailDay, ShopPriceGroupOutsideOneToFiveIsReported)
{
    for (int group : {0, 6}) {
        SCOPED_TRACE(group);
        db().exec(data::Sql("update mag set cgrupa=? where mag='P1'", {group}));
        dialogs().clearShown();
        activate(QStringLiteral("15-03-25"));
        EXPECT_EQ(dialogs().messages(), QStringList{Dm1Retail::kBadPriceGroup});
        EXPECT_EQ(days(), 1);
    }
}

// A locked year or a view-only session opens no new day; the status bar
// tells why.
TEST_F(RetailDay, LockedYearOrViewOnlyCreatesNoDay)
{
    QStringList shown;
    QObject::connect(vi->StatusBar1, &QStatusBar::messageChanged, [&](const QString& m) { shown << m; });
    for (bool viewOnly : {false, true}) {
        SCOPED_TRACE(viewOnly);
        db().exec(data::Sql("update aktivni set zk=?", {viewOnly ? 0 : 1}));
        clients.Qaktivni.close();
        clients.Qaktivni.open();
        shell.samodagleda = viewOnly;
        shown.clear();
        activate(QStringLiteral("15-03-25"));
        EXPECT_EQ(days(), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from dok3")), 0);
        EXPECT_TRUE(shown.contains(QStringLiteral("Годината е заклучена !")));
    }
}

// Another till writes the key this activation is about to take and commits
// while this one waits: the activation moves on to the next number.
TEST_F(RetailDay, TwoTillsActivatingAtOnceGetDistinctKeys)
{
    auto other = test::newConnection();
    other->begin();
    other->exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, cbroj, data, smena,"
                          " kasa2) values (?,?,?,?,'P1','DP',2,?,'00001-25','2025-03-15',1,2)",
                          {Knig, Client, Godina, kcg(), dayKey(2)}));
    test::commitOnceWaiting(*other, db(), [&] { activate(QStringLiteral("15-03-25")); });
    EXPECT_EQ(dayColumns("broj, kasa2"), QStringLiteral("2|2;3|1"));
    EXPECT_EQ(retail.QPdata.fieldByName(QStringLiteral("dokbroj1"))->asString(), dayKey(3));
}

// When every candidate key is taken elsewhere the operator is told and
// nothing is created.
TEST_F(RetailDay, NoFreeNumberAmongTheCandidatesCreatesNothing)
{
    // Keys of the shop held by rows the shop's lists do not show.
    for (int broj = 2; broj < 2 + Dm1Retail::kDayCandidates; ++broj)
        db().exec(data::Sql("insert into dok1 (kcg, mag, dok, broj, dokbroj1) values ('x', 'P1', 'DP', ?, ?)",
                            {broj, dayKey(broj)}));
    activate(QStringLiteral("15-03-25"));
    EXPECT_EQ(dialogs().messages(), QStringList{Dm1Retail::kNoFreeNumber});
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok1 where kcg<>'x'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok3")), 0);
    // One more free key and the same activation succeeds.
    db().exec(data::Sql("delete from dok1 where dokbroj1=?", {dayKey(1 + Dm1Retail::kDayCandidates)}));
    dialogs().clearShown();
    activate(QStringLiteral("15-03-25"));
    EXPECT_EQ(dayColumns("broj", QStringLiteral("kcg<>'x'")), QString::number(1 + Dm1Retail::kDayCandidates));
}

// "Нова F7": an unused last bill (no total, one line, nothing paid) is
// current again with its card part and partner cleared; a used one gets
// the next number.
TEST_F(RetailDay, NextBillReusesAnUnusedLastBillOrNumbersOn)
{
    struct Case {
        const char* name;
        const char* vkupno2;
        const char* platil;
        int lines;
        int expected;
    };
    const Case cases[] = {
        {"unused", "0", "0", 1, 5},
        {"with a total", "120", "0", 1, 6},
        {"paid", "0", "100", 0, 6},
        {"two lines", "0", "0", 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("delete from dok3"));
        db().exec(QStringLiteral("delete from dok2"));
        db().exec(QStringLiteral("delete from dok1"));
        earlierDay(20, "00003-25", QDate(2025, 3, 15), 1);
        for (int pblok = 1; pblok <= 5; ++pblok)
            bill(20, pblok, pblok == 5 ? c.vkupno2 : "300", pblok == 5 ? c.platil : "300", pblok == 5 ? c.lines : 1);
        tab->Button43->setEnabled(true);
        activate(QStringLiteral("15-03-25"));
        EXPECT_EQ(days(), 1);
        EXPECT_EQ(retail.Qdok3.fieldByName(QStringLiteral("pblok"))->asInteger(), c.expected);
        EXPECT_EQ(count(QStringLiteral("select max(pblok) from dok3")), c.expected);
        if (c.expected == 5) {
            EXPECT_EQ(db().scalar(QStringLiteral("select concat_ws('|', round(platviza), firma) from dok3 where pblok=5"))
                          .toString(),
                      QStringLiteral("0|0"));
        }
    }
}

// "Претходни продажби" is logged and shows the two lists low; a title
// click toggles a list's height, a day click fills the boxes.
TEST_F(RetailDay, PreviousDaysListsAndTheirControls)
{
    db().exec(QStringLiteral("update users set f00=1 where user_id='u1'"));
    earlierDay(2, "00001-25", QDate(2025, 3, 13), 1, 2);
    activate(QStringLiteral("15-03-25"));
    EXPECT_FALSE(tab->ButtonPrevDays->isEnabled());
    tab->LabelRetailClick();
    ASSERT_TRUE(tab->ButtonPrevDays->isEnabled());
    EXPECT_FALSE(tab->DBEditTill->isReadOnly());
    tab->ButtonPrevDaysClick();
    EXPECT_EQ(db().scalar(QStringLiteral("select concat_ws('|', aktivnost, opis) from log_file")).toString(),
              QStringLiteral("Malopr., Aktiv. Prethodni |P1 15-03-2025"));
    EXPECT_FALSE(tab->GridDays->isHidden());
    EXPECT_EQ(tab->GridDays->maximumHeight(), RetailTab::kListLow);
    tab->GridDays->onTitleClick(0);
    tab->GridDayBills->onTitleClick(0);
    EXPECT_EQ(tab->GridDays->maximumHeight(), RetailTab::kDaysHigh);
    EXPECT_EQ(tab->GridDayBills->maximumHeight(), RetailTab::kBillsHigh);
    tab->GridDays->onTitleClick(0);
    EXPECT_EQ(tab->GridDays->maximumHeight(), RetailTab::kListLow);

    retail.QPdata.first();
    tab->Button43->setEnabled(false);
    tab->GridDaysCellClick();
    EXPECT_EQ(vi->ME7->text(), QStringLiteral("13-03-2025"));
    EXPECT_EQ(vi->Edit9->text(), QStringLiteral("2"));
    EXPECT_TRUE(tab->Button43->isEnabled());

    // The label again locks the choice and hides the lists.
    tab->LabelRetailClick();
    EXPECT_FALSE(tab->ButtonPrevDays->isEnabled());
    EXPECT_TRUE(tab->GridDays->isHidden());
}

// An operator without the fiscal administration right only enables the
// activation again.
TEST_F(RetailDay, RetailLabelLeavesTheChoiceLockedForOtherOperators)
{
    tab->LabelRetailClick();
    EXPECT_FALSE(tab->ButtonPrevDays->isEnabled());
    EXPECT_TRUE(tab->DBEditTill->isReadOnly());
    EXPECT_TRUE(tab->Button43->isEnabled());
}

// ---------------------------------------------------------------- dnpr

class DailyTurnover : public RetailTest {
protected:
    void SetUp() override
    {
        RetailTest::SetUp();
        retail.Qdnpr.setParam(QStringLiteral("kcg"), kcg());
        retail.Qdnpr.setParam(QStringLiteral("mag"), P1);
        retail.Qdnpr.open();
    }
    data::Field* f(const char* name) { return retail.Qdnpr.fieldByName(QLatin1String(name)); }
    void amount(const char* name, int v) { f(name)->setAsCurrency(core::Currency::fromUnits(v)); }
    qint64 units(const char* name) { return f(name)->asCurrency().roundToUnits(); }
};

TEST_F(DailyTurnover, TurnoversSplitIntoBaseAndVatAndAddUp)
{
    retail.Qdnpr.append();
    amount("vkup1", 1180);
    amount("vkup2", 1050);
    amount("vkup5", 1100);
    amount("osn0", 200);
    EXPECT_EQ(units("osn1"), 1000);
    EXPECT_EQ(units("ddv1"), 180);
    EXPECT_EQ(units("osn2"), 1000);
    EXPECT_EQ(units("ddv2"), 50);
    EXPECT_EQ(units("osn5"), 1000);
    EXPECT_EQ(units("ddv5"), 100);
    EXPECT_EQ(units("pobaruva_m1"), 3530);
    // Halves of the base go to the even neighbour: 59/1.18 = 50.0 exactly,
    // 1.5 of 1.18 (177/1.18 = 150) and 6.5 (767/1.18).
    amount("vkup1", 767);
    EXPECT_EQ(units("osn1"), 650);
    EXPECT_EQ(units("ddv1"), 117);
    retail.Qdnpr.post();
    EXPECT_EQ(db().scalar(QStringLiteral("select concat_ws('|', round(vkup01), round(vkup02), round(vkup05), round(ddv01),"
                                         " round(ddv02), round(ddv05), round(pobaruva_m1), vogotovo)"
                                         " from dok1 where dok='dnpr'"))
                  .toString(),
              QStringLiteral("767|1050|1100|117|50|100|3117|0"));
}

TEST_F(DailyTurnover, FirstAndNextReportAndTheirKeys)
{
    retail.Qdnpr.append();
    EXPECT_EQ(f("data")->asDate(), QDate(2025, 3, 15));
    EXPECT_EQ(f("broj")->asInteger(), 1);
    EXPECT_EQ(f("smena")->asInteger(), 1);
    EXPECT_EQ(f("dokbroj1")->asString(), kcg() + QStringLiteral("#P1#dnpr#1-1"));
    EXPECT_EQ(f("magdok")->asString(), QStringLiteral("P1#dnpr"));
    EXPECT_EQ(f("cmag")->asString(), QStringLiteral("1#1#P1"));
    f("data")->setAsDate(QDate(2025, 3, 20));
    retail.Qdnpr.post();
    EXPECT_EQ(db().scalar(QStringLiteral("select cbroj from dok1 where dok='dnpr'")).toString(), QStringLiteral("1"));

    retail.Qdnpr.append();
    EXPECT_EQ(f("data")->asDate(), QDate(2025, 3, 21));
    EXPECT_EQ(f("broj")->asInteger(), 2);
    struct Key {
        int broj;
        int till;
        int smena;
        const char* tail;
    };
    for (const Key k : {Key{7, 2, 1, "#P1#dnpr#7-1#2"}, Key{7, 0, 1, "#P1#dnpr#7-1"}, Key{7, 0, 5, "#P1#dnpr#7-5"}}) {
        f("broj")->setAsInteger(k.broj);
        f("kasa2")->setAsInteger(k.till);
        f("smena")->setAsInteger(k.smena);
        EXPECT_EQ(f("dokbroj1")->asString(), kcg() + QLatin1String(k.tail));
    }
    retail.Qdnpr.post();
    EXPECT_EQ(db().scalar(QStringLiteral("select concat_ws('|', cbroj, vogotovo) from dok1 where broj=7")).toString(),
              QStringLiteral("7|1"));
}

TEST_F(DailyTurnover, LockedYearRefusesANewReport)
{
    db().exec(QStringLiteral("update aktivni set zk=1"));
    clients.Qaktivni.close();
    clients.Qaktivni.open();
    retail.Qdnpr.append();
    EXPECT_TRUE(retail.Qdnpr.lastOperationAborted());
    EXPECT_EQ(vi->StatusBar1->currentMessage(), QStringLiteral("Годината е заклучена !"));
}

} // namespace
} // namespace kovra::retail::testing
