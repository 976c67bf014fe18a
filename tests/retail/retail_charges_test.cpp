// The sales days' guards, date rule and delete, and the direct charges with
// their partner entry on the page "Директно задолжување".

#include "retail_fixture.h"

#include "data/sql.h"
#include "ledger/dm1_ledger.h"

#include <QSet>

namespace kovra::retail::testing {
namespace {

using data::Sql;

class ChargesTest : public RetailTest {
protected:
    // The key is put together from the current kcg, shop, document type and day number: in a
    // session of 2023 day 1 is 1#1#2023#P1#DP#1.
    QString dayKey(int broj) { return kcg() + QStringLiteral("#P1#DP#") + QString::number(broj); }
    // A sales day of the shop and till 1.
    void day(int broj, QDate d, int smena = 1)
    {
        db().exec(Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, smena, kasa2,"
                      " user_id) values (?,?,?,?,?,?,'DP',?,?,?,?,1,'u1')",
                      {Knig, Client, Godina, kcg(), P1, goods::cmag(Knig, Client, P1), broj, dayKey(broj), d, smena}));
    }
    // A bill of day `broj` numbered `pblok`, a line per item with a colour row each.
    void bill(int broj, int pblok, QStringList itemnos)
    {
        const QString key = dayKey(broj);
        // A bill's key is its day's key with the bill number added, so dokbroj1 finds everything
        // of a day and dokbroj2 a single bill.
        const QString key2 = key + u'#' + QString::number(pblok);
        db().exec(Sql("insert into dok3 (knig, client, godina, kcg, mag, kasa2, broj, dokbroj1, pblok, dokbroj2, vid)"
                      " values (?,?,?,?,?,1,?,?,?,?,'1')",
                      {Knig, Client, Godina, kcg(), P1, broj, key, pblok, key2}));
        for (const QString& itemno : itemnos) {
            db().exec(Sql("insert into dok2 (knig, client, godina, mag, dok, dokbroj1, dokbroj2, itemno, citemno, kol0,"
                          " kol_iz) values (?,?,?,?,'DP',?,?,?,?,1,1)",
                          {Knig, Client, Godina, P1, key, key2, itemno, QStringLiteral("1#1#") + itemno}));
            // The id has to be read right after the line's insert and on the same connection; the
            // colour row below refers to the line by it.
            const qint64 id = db().scalar(QStringLiteral("select last_insert_id()")).toLongLong();
            db().exec(Sql("insert into sizeskol (dokbroj1, iddok2, citemno, vi, icolor, k1) values (?,?,?,-1,'C1',1)",
                          {key, id, QStringLiteral("1#1#") + itemno}));
        }
    }
    // The statement must have exactly one placeholder, which takes the key.
    int count(const char* sql, const QString& key)
    {
        return db().scalar(Sql(QByteArray(sql), {key})).toInt();
    }
    // The parameters match what day() writes: the session's kcg, shop P1, till 1. Call it after
    // the rows are inserted or the session year has changed, as the list is read on opening.
    void openDays()
    {
        retail.QPdata.close();
        retail.QPdata.setParam(QStringLiteral("kcg"), kcg());
        retail.QPdata.setParam(QStringLiteral("mag"), P1);
        retail.QPdata.setParam(QStringLiteral("kasa2"), 1);
        retail.QPdata.open();
    }
    // Writes the lock and rereads Qaktivni, so this session knows of it at once. With zk 0 the
    // year is open again.
    void lockYear(int zk)
    {
        db().exec(Sql("update aktivni set zk=? where knig=? and client=? and godina=?", {zk, Knig, Client, Godina}));
        clients.Qaktivni.close();
        clients.Qaktivni.open();
    }
    // Shop and item pairs such as P1#A1 that wait in the queue. As a set it hides order and
    // repeats.
    QSet<QString> queued()
    {
        QSet<QString> out;
        data::MemTable& q = goods.stock.Mnesred;
        for (int r = 0; r < q.rowCount(); ++r)
            out << q.valueAt(r, q.fieldByName(QStringLiteral("magitemno"))->index()).toString();
        return out;
    }
    // What the window's status bar shows.
    QString status() { return vi->StatusBar1->currentMessage(); }
};

TEST_F(ChargesTest, DeletingADayTakesItsBillsLinesAndColourRows)
{
    day(1, QDate(2025, 3, 14));
    day(2, QDate(2025, 3, 15));
    // Day 1 gets three bills with four lines, A1 sold on two of them; B2 is also sold on day 2,
    // which must stay whole.
    bill(1, 1, {"A1", "B2"});
    bill(1, 2, {"A1"});
    bill(1, 3, {"K12"});
    bill(2, 1, {"B2"});
    openDays();
    ASSERT_TRUE(retail.QPdata.locate(QStringLiteral("broj"), 1));
    retail.QPdata.remove();
    // An aborted operation is reported by this flag and not by an exception, so it has to be asked
    // after the call.
    ASSERT_FALSE(retail.QPdata.lastOperationAborted());

    for (const char* sql : {"select count(*) from dok1 where dokbroj1=?", "select count(*) from dok3 where dokbroj1=?",
                            "select count(*) from dok2 where dokbroj1=?", "select count(*) from sizeskol where dokbroj1=?"})
        EXPECT_EQ(count(sql, dayKey(1)), 0) << sql;
    // The other day keeps its bill, line and colour row.
    EXPECT_EQ(count("select count(*) from dok3 where dokbroj1=?", dayKey(2)), 1);
    EXPECT_EQ(count("select count(*) from dok2 where dokbroj1=?", dayKey(2)), 1);
    EXPECT_EQ(count("select count(*) from sizeskol where dokbroj1=?", dayKey(2)), 1);
    EXPECT_EQ(retail.QPdata.recordCount(), 1);
    // The deleted lines put their items into the queue: four lines, but three pairs, since A1
    // occurs twice.
    EXPECT_EQ(queued(), (QSet<QString>{"P1#A1", "P1#B2", "P1#K12"}));
    EXPECT_TRUE(status().isEmpty());
}

// The day's bill and line open with unsaved edits: they go with the day,
// and nothing writes them back after it.
TEST_F(ChargesTest, DeletingTheOpenDayDropsItsUnsavedBillAndLine)
{
    day(1, QDate(2025, 3, 14));
    bill(1, 1, {"A1"});
    openDays();
    // Bill and line follow the day that QPdata stands on, so they are opened after it, from the
    // outside in.
    retail.Qdok3.open();
    retail.Qpblok.open();
    ASSERT_EQ(retail.Qpblok.recordCount(), 1);
    retail.Qdok3.edit();
    retail.Qdok3.fieldByName(QStringLiteral("platil"))->setAsInteger(100);
    retail.Qpblok.edit();
    retail.Qpblok.fieldByName(QStringLiteral("kol0"))->setAsInteger(3);
    // Neither edit has been posted, so both datasets are still in edit state when their day is
    // removed.
    retail.QPdata.remove();
    ASSERT_FALSE(retail.QPdata.lastOperationAborted());
    for (const char* sql : {"select count(*) from dok1 where dokbroj1=?", "select count(*) from dok3 where dokbroj1=?",
                            "select count(*) from dok2 where dokbroj1=?"})
        EXPECT_EQ(count(sql, dayKey(1)), 0) << sql;
    EXPECT_EQ(retail.QPdata.recordCount(), 0);
}

// Every refusal leaves the day, its bill and line as they were; a backup
// server says nothing.
TEST_F(ChargesTest, RefusedDayChangesChangeNothing)
{
    day(1, QDate(2025, 3, 14));
    bill(1, 1, {"A1"});
    // Each case switches on one guard through `set` and names the status text expected. View-only
    // work shows the same text as a locked year.
    struct Case {
        const char* name;
        std::function<void()> set;
        QString status;
    };
    const Case cases[] = {
        {"locked year", [this] { lockYear(1); }, QStringLiteral("Годината е заклучена !")},
        {"view-only", [this] { shell.samodagleda = true; }, QStringLiteral("Годината е заклучена !")},
        {"backup server", [this] { shell.liveServer = [] { return false; }; }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is opened before the guard is set, so the guard has to act on a dataset already
        // in use.
        openDays();
        c.set();
        // New, change and delete go through the same checks. The status bar is emptied before each
        // of them, so a text seen afterwards belongs to that action, and the dataset must be back
        // in browse state.
        for (auto action : {&data::Dataset::append, &data::Dataset::edit, &data::Dataset::remove}) {
            vi->StatusBar1->clearMessage();
            (retail.QPdata.*action)();
            EXPECT_TRUE(retail.QPdata.lastOperationAborted());
            EXPECT_EQ(retail.QPdata.state(), data::DatasetState::Browse);
            EXPECT_EQ(status(), c.status);
        }
        EXPECT_EQ(retail.QPdata.recordCount(), 1);
        for (const char* sql : {"select count(*) from dok1 where dokbroj1=?", "select count(*) from dok3 where dokbroj1=?",
                                "select count(*) from dok2 where dokbroj1=?",
                                "select count(*) from sizeskol where dokbroj1=?"})
            EXPECT_EQ(count(sql, dayKey(1)), 1) << sql;
        EXPECT_TRUE(queued().isEmpty());
        // All three guards are lifted again, otherwise the next case would be refused for the
        // wrong reason.
        lockYear(0);
        shell.samodagleda = false;
        shell.liveServer = [] { return true; };
    }
}

// The year locked on another workstation after this one read it: the delete
// reads the lock in its transaction and refuses there.
TEST_F(ChargesTest, DayDeleteRereadsTheYearLockInItsTransaction)
{
    day(1, QDate(2025, 3, 14));
    bill(1, 1, {"A1", "B2"});
    openDays();
    // The second connection plays the other workstation. Qaktivni is not reopened here, unlike in
    // lockYear, so this session's copy still shows the year open.
    test::newConnection()->exec(
        Sql("update aktivni set zk=1 where knig=? and client=? and godina=?", {Knig, Client, Godina}));
    retail.QPdata.remove();
    EXPECT_TRUE(retail.QPdata.lastOperationAborted());
    EXPECT_EQ(status(), QStringLiteral("Годината е заклучена !"));
    EXPECT_EQ(count("select count(*) from dok1 where dokbroj1=?", dayKey(1)), 1);
    EXPECT_EQ(count("select count(*) from dok2 where dokbroj1=?", dayKey(1)), 2);
    EXPECT_EQ(retail.QPdata.recordCount(), 1);
    // A refused delete must not leave items in the queue either.
    EXPECT_TRUE(queued().isEmpty());
}

// A date of another year is moved into the session year, on a sales day and
// on a direct charge alike.
TEST_F(ChargesTest, DatesOfAnotherYearMoveIntoTheSessionYear)
{
    // The session is moved to 2023 in steps that build on each other: the year must exist, the row
    // in comp must name it before openQcomp reads it, and Qaktivni is reopened last. The ASSERT
    // stops the test if the switch failed, because the keys below would be wrong.
    scenario.year(2023).active(Client, 2023);
    db().exec(QStringLiteral("update comp set godina=2023, kcg='1#1#2023' where comp_id='ws1'"));
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    activate();
    clients.Qaktivni.close();
    clients.Qaktivni.open();
    ASSERT_EQ(kcg(), QStringLiteral("1#1#2023"));
    // day() is of no use here, as it writes Godina and not the new session year.
    db().exec(Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, smena, kasa2)"
                  " values (?,?,2023,?,?,'DP',1,?,'2023-01-10',1,1)",
                  {Knig, Client, kcg(), P1, dayKey(1)}));
    openDays();
    retail.Qdok3b.open();
    struct Case {
        QDate typed, stored;
    };
    // Only the year is replaced; day and month stay, even when the date typed lies before the
    // session year: 31.12.2022 becomes 31.12.2023, not 1.1.2023. 29 February does not exist in
    // 2023 and becomes the 28th.
    const Case cases[] = {
        {QDate(2024, 3, 15), QDate(2023, 3, 15)},
        {QDate(2024, 2, 29), QDate(2023, 2, 28)},
        {QDate(2022, 12, 31), QDate(2023, 12, 31)},
        {QDate(2023, 6, 5), QDate(2023, 6, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toString(Qt::ISODate).toStdString());
        retail.QPdata.edit();
        retail.QPdata.fieldByName(QStringLiteral("data"))->setValueFromControl(c.typed);
        retail.QPdata.post();
        EXPECT_EQ(db().scalar(Sql("select data from dok1 where dokbroj1=?", {dayKey(1)})).toDate(), c.stored);
        // Each case adds a charge of its own, while the sales day is one row changed again and
        // again.
        retail.Qdok3b.append();
        retail.Qdok3b.fieldByName(QStringLiteral("data"))->setValueFromControl(c.typed);
        retail.Qdok3b.post();
        EXPECT_EQ(retail.Qdok3b.fieldByName(QStringLiteral("data"))->asDate(), c.stored);
    }
    QList<QDate> stored;
    {
        // Reads the four charges back in the order they were added, to compare the table and not
        // just the field.
        auto rs = db().query(Sql("select data from dok3 where vid='2' and kcg=? order by iddok3", {kcg()}));
        while (rs.next())
            stored << rs.date(0);
    }
    EXPECT_EQ(stored, (QList<QDate>{QDate(2023, 3, 15), QDate(2023, 2, 28), QDate(2023, 12, 31), QDate(2023, 6, 5)}));
}

// Shows the charges page with one charge of partner 57 in row 0 and works its grid by mouse.
// Partners 57 and 58 share the first name Петар, so a search for it is ambiguous, while 56 alone
// has the short code MP7. The charge is inserted before Qdok3b opens, and the window is shown
// last, with the right page already chosen, so that clicks and focus work.
class ChargesPageTest : public ChargesTest {
protected:
    void SetUp() override
    {
        ChargesTest::SetUp();
        scenario.partner(56, QStringLiteral("Марко Петров"), {{QStringLiteral("kod"), QStringLiteral("MP7")}});
        scenario.partner(57, QStringLiteral("Петар Трајков"));
        scenario.partner(58, QStringLiteral("Петар Стојанов"));
        // A charge of partner 57 already there.
        db().exec(Sql("insert into dok3 (knig, client, godina, kcg, mag, vid, data, firma, cfirma, vkupno2, odlozeno)"
                      " values (?,?,?,?,?,'2','2025-02-01',57,'1#1#57',500,1)",
                      {Knig, Client, Godina, kcg(), P1}));
        retail.Qdok3b.open();
        vi->PG1->setCurrentIndex(goods::Tf_vi::PageRetail);
        tab->PageControl5->setCurrentIndex(RetailTab::kSubCharges);
        test::showActive(vi.get());
    }
    data::Field* charge(const char* name) { return retail.Qdok3b.fieldByName(QLatin1String(name)); }
    // The search text typed into "Барај лице" of row `row`, the column then left for column `to`.
    void search(int row, const QString& typed, int to = 1)
    {
        test::clickCell(tab->DBGrid42, row, 0);
        charge("opis1")->setValueFromControl(typed);
        test::clickCell(tab->DBGrid42, row, to);
    }
    // Reads the current charge from the table by its id. The column name becomes part of the
    // statement, so pass only literal names.
    QVariant stored(const char* column)
    {
        return db().scalar(Sql(QByteArray("select ") + column + " from dok3 where iddok3=?",
                               {charge("iddok3")->asLargeInt()}));
    }
};

TEST_F(ChargesPageTest, NewChargeTakesItsDefaultsAndThePartnerName)
{
    // The titles also fix the column numbers used in the clicks: 0 is the search text, 2 the name,
    // 3 the date and 4 the shop.
    EXPECT_EQ(test::gridTitles(tab->DBGrid42),
              (QStringList{"Барај лице", "#", "Име на лицето", "Дата", "Продавн.", "Долг", "Платил"}));
    retail.Qdok3b.append();
    EXPECT_EQ(charge("kcg")->asString(), kcg());
    EXPECT_EQ(charge("vid")->asString(), QStringLiteral("2"));
    EXPECT_EQ(charge("data")->asDate(), QDate(2025, 3, 15));
    EXPECT_EQ(charge("mag")->asString(), P1);
    EXPECT_EQ(charge("odlozeno")->asInteger(), 1);
    // Setting the partner number fills the key and the name and makes the partner current in the
    // ledger, all before the post.
    charge("firma")->setValueFromControl(58);
    EXPECT_EQ(charge("cfirma")->asString(), QStringLiteral("1#1#58"));
    EXPECT_EQ(charge("fir_ime")->asString(), QStringLiteral("Петар Стојанов"));
    EXPECT_EQ(ledger.currentFirma(), 58);
    charge("vkupno2")->setValueFromControl(1200);
    retail.Qdok3b.post();
    EXPECT_EQ(stored("cfirma").toString(), QStringLiteral("1#1#58"));
    EXPECT_EQ(stored("odlozeno").toInt(), 1);
    EXPECT_EQ(stored("vid").toString(), QStringLiteral("2"));
}

TEST_F(ChargesPageTest, ShortCodeSetsThePartnerAtOnceAndLeavingAnotherColumnClearsTheText)
{
    search(0, QStringLiteral("MP7"));
    EXPECT_EQ(charge("firma")->asInteger(), 56);
    EXPECT_EQ(stored("firma").toInt(), 56);
    EXPECT_EQ(stored("cfirma").toString(), QStringLiteral("1#1#56"));
    EXPECT_EQ(stored("opis1").toString(), QStringLiteral("MP7"));
    EXPECT_EQ(tab->DBGrid42->cellText(0, 2), QStringLiteral("Марко Петров"));
    EXPECT_EQ(ledger.currentFirma(), 56);
    // The search left the cursor in column 1. Leaving that column empties the search text, but the
    // partner found stays.
    test::clickCell(tab->DBGrid42, 0, 3);
    EXPECT_EQ(stored("opis1").toString(), QString());
    EXPECT_EQ(stored("firma").toInt(), 56);
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

// The search ignores case: "петар" finds both partners named Петар. With two hits the choice is
// left to the operator and the charge is not touched yet.
TEST_F(ChargesPageTest, SharedNameOpensThePartnerListAndThePickGoesIntoTheCharge)
{
    search(0, QStringLiteral("петар"));
    ASSERT_TRUE(vi->DBGrid7->isVisibleTo(vi.get()));
    EXPECT_EQ(goods.kadebaraj, 5);
    EXPECT_EQ(ledger.Qnajfir.recordCount(), 2);
    EXPECT_EQ(stored("firma").toInt(), 57);   // nothing written before the pick
    ASSERT_TRUE(ledger.Qnajfir.locate(QStringLiteral("firma"), 58));
    // The handler takes the partner on which Qnajfir stands, so the row is located first.
    vi->DBGrid7CellClick();
    EXPECT_FALSE(vi->DBGrid7->isVisibleTo(vi.get()));
    EXPECT_EQ(stored("firma").toInt(), 58);
    EXPECT_EQ(charge("fir_ime")->asString(), QStringLiteral("Петар Стојанов"));
    EXPECT_EQ(QApplication::focusWidget(), tab->DBGrid42);
}

// Texts that leave the charge as it was: an unknown code and name, and a
// partner's number (the search only makes it current).
TEST_F(ChargesPageTest, SearchesThatFindNoPartnerLeaveTheRow)
{
    struct Case {
        QString typed;
        bool message;
    };
    for (const Case& c : {Case{QStringLiteral("нема такво"), true}, Case{QStringLiteral("999"), true},
                          Case{QStringLiteral("58"), false}}) {
        SCOPED_TRACE(c.typed.toStdString());
        dialogs().clearShown();
        search(0, c.typed);
        EXPECT_EQ(dialogs().messages(), c.message ? QStringList{QStringLiteral("Не постои избор")} : QStringList{});
        EXPECT_FALSE(vi->DBGrid7->isVisibleTo(vi.get()));
        EXPECT_EQ(stored("firma").toInt(), 57);
        // The current partner goes back to the row's.
        EXPECT_EQ(ledger.currentFirma(), 57);
        // Leaves the column once more, which empties the search text before the next case.
        test::clickCell(tab->DBGrid42, 0, 3);
    }
}

TEST_F(ChargesPageTest, CellClickFollowsTheRowsPartnerAndShiftClickCopiesTheGrid)
{
    // Makes another partner current first; otherwise the change to 57 by the click could not be
    // seen.
    ledger.openQfirmi(QStringLiteral("1#1#56"));
    test::clickCell(tab->DBGrid42, 0, 4);
    EXPECT_EQ(ledger.currentFirma(), 57);
    test::clickCell(tab->DBGrid42, 0, 4, Qt::ShiftModifier);
    // The copy starts with the titles, a tab after each one and a carriage return at the end of
    // the row.
    EXPECT_TRUE(uiScope->effects().clipboard.startsWith(
        QStringLiteral("Барај лице\t#\tИме на лицето\tДата\tПродавн.\tДолг\tПлатил\t\r")));
    EXPECT_TRUE(uiScope->effects().clipboard.contains(QStringLiteral("Петар Трајков")));
}

TEST_F(ChargesPageTest, LockedYearRefusesNewAndChangedCharges)
{
    lockYear(1);
    retail.Qdok3b.append();
    EXPECT_TRUE(retail.Qdok3b.lastOperationAborted());
    // In an open year this code would set partner 56, so the unchanged 57 shows the refusal.
    search(0, QStringLiteral("MP7"));
    EXPECT_EQ(stored("firma").toInt(), 57);
    EXPECT_EQ(status(), QStringLiteral("Годината е заклучена !"));
    EXPECT_EQ(db().scalar(Sql("select count(*) from dok3 where vid='2'")).toInt(), 1);
}

} // namespace
} // namespace kovra::retail::testing
