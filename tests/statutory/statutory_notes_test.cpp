// The notes to the annual accounts: the notes refresh (rows, heading
// captions, amounts of both years for the session's client-year), the
// rules of the note rows under the locks of notes 7-9, a changed formula
// recomputing its amounts, the recommended formulas and the take-over of
// another client's text notes.
//
// Account 120 stands at 50,000 in 2025 and 40,000 in 2024 (the fixture's
// 1200 lines and a 1209 line each year).

#include "money/dm3_money.h"
#include "statutory/notes.h"
#include "statutory_fixture.h"

using namespace kovra;
using test::db;

namespace {

// Template rows go in through SQL, notes.refresh() turns them into the client's rows, and each
// result can be read two ways: stored() asks the table, shown() asks the open dataset. Comparing
// both catches an amount that was saved but not redisplayed, or displayed but not saved.
class NotesTest : public test::StatutoryTestBase {
protected:
    void SetUp() override
    {
        StatutoryTestBase::SetUp();
        set450();
        // These two lines top up the fixture's own balances to round figures: 1,300.40 + 48,699.60
        // = 50,000 for 2025 and 800 + 39,200 = 40,000 for 2024. Changing either amount shifts
        // nearly all expected values below.
        line(Godina, "10-0003", QDate(2025, 5, 5), "1209", "48699.60", "0");
        line(Godina - 1, "10-0002", QDate(2024, 5, 5), "1209", "39200", "0");
        // The locks live in the money module, so it has to be attached before the note datasets
        // can consult them.
        dm.attachNotesLocks(money);
        money.setNotesLocks(true);   // the window is active
        note(7, 1, "A", "Нематеријални средства");
        note(7, 2, "V", "Состојба на 31.12.[T]", "120");
        note(8, 1, "A", "Недвижности, постројки и опрема");
        note(8, 2, "B", "Набавна вредност [T]");
        note(12, 1, "A", "Побарувања");
        note(12, 2, "V", "Побарувања [P]", "120");
        // Kind C must get no client row. It is the seventh template row, while the tests count six
        // in beleski1.
        note(13, 1, "C", "Ред без вид");
    }

    // Adds one template row. formula01 is the recommended formula for the first amount column;
    // leaving it out stores an empty one.
    static void note(int grp, int red, const char* vid, const char* opis, const char* formula01 = "")
    {
        db().exec(data::Sql("insert into beleski00 (grp, red, nkol, opis, xclr, vid, formula01) values (?, ?, 5, ?, ?, ?, ?)",
                            {grp, red, QString::fromUtf8(opis), 100 + red, QString::fromUtf8(vid), QString::fromUtf8(formula01)}));
    }
    // Plants a row in beleski1 before the refresh, as if the operator had already entered
    // formulas. QStringList::value() yields an empty string past the end of the list, so a short
    // list leaves the remaining columns empty.
    static void formulas(int grp, int red, const QStringList& f)
    {
        db().exec(data::Sql("insert into beleski1 (knig, grp, red, formula1, formula2, formula3, formula4, formula5)"
                            " values (1, ?, ?, ?, ?, ?, ?, ?)",
                            {grp, red, f.value(0), f.value(1), f.value(2), f.value(3), f.value(4)}));
    }
    // The column number is spliced into the text because SQL cannot bind a column name. An invalid
    // or null value converts to 0, so an expected 0 alone does not prove that the row exists.
    static qint64 stored(const QString& kcg, int grp, int red, int k)
    {
        return db().scalar(data::Sql(QStringLiteral("select iznos%1 from beleski2 where kcg=? and grp=? and red=?").arg(k),
                                     {kcg, grp, red}))
            .toLongLong();
    }
    static QString formula(int grp, int red, int k)
    {
        return db().scalar(data::Sql(QStringLiteral("select formula%1 from beleski1 where knig=1 and grp=? and red=?").arg(k),
                                     {grp, red}))
            .toString();
    }
    // Notes up to 9 are read through Qbeleski7, the later ones through Qbeleski10; the helpers
    // below pick the dataset here.
    data::Query& rows(int grp) { return grp <= 9 ? dm.Qbeleski7 : dm.Qbeleski10; }
    // A failed ASSERT leaves only this helper, not the calling test, which then carries on with
    // the cursor wherever it was.
    void go(int grp, int red) { ASSERT_TRUE(rows(grp).locate(QStringLiteral("grp;red"), QVariantList{grp, red})); }
    qint64 shown(int grp, int red, int k)
    {
        return rows(grp).lookup(QStringLiteral("grp;red"), QVariantList{grp, red}, QStringLiteral("iznos%1").arg(k)).toLongLong();
    }
    // A refused edit shows as a state other than Edit, not as an exception. The cancel ends an
    // allowed edit so that the next check starts from a browsing dataset.
    bool editable(int grp, int red)
    {
        go(grp, red);
        rows(grp).edit();
        const bool allowed = rows(grp).state() == data::DatasetState::Edit;
        rows(grp).cancel();
        return allowed;
    }

    money::Dm3Money money{db(), shell};
    statutory::AnnualNotes notes{db(), dm, accounts};
};

TEST_F(NotesTest, RefreshMakesTheRowsCaptionsAndAmountsAndLocksAgain)
{
    // One formula per amount column: 120 gives 50,000, 120*0.5 gives 25,000, the empty one 0, and
    // #120 reads the year before, 40,000.
    formulas(7, 2, {"120", "120*0.5", "", "#120"});
    formulas(8, 1, {"", "", "", "", "моја колона"});
    notes.refresh();

    EXPECT_EQ(count("select count(*) from beleski0 where knig=1 and client=1"), 1);
    // Kinds A, B and V only.
    EXPECT_EQ(count("select count(*) from beleski1 where knig=1"), 6);
    // On a heading row the formula columns hold column captions. Row 7/1 is new and gets all of
    // its captions; row 8/1 already existed, so its empty columns are filled and the operator's
    // own fifth one stays.
    EXPECT_EQ(formula(7, 1, 1), QStringLiteral("Патенти и лиценци"));
    EXPECT_EQ(formula(7, 1, 5), QStringLiteral("Средства во подготовка"));
    EXPECT_EQ(formula(8, 1, 1), QStringLiteral("Земјиште"));
    EXPECT_EQ(formula(8, 1, 5), QStringLiteral("моја колона"));    // note 8 has four kinds

    // The kind sets the prefix: A gets the note number, B three spaces, V six. [T] becomes the
    // session's year, 2025, and [P] the one before, 2024.
    struct Caption {
        int grp, red;
        const char* opis2;
    } captions[] = {
        {7, 1, "7. Нематеријални средства"},
        {8, 2, "   Набавна вредност 2025"},
        {7, 2, "      Состојба на 31.12.2025"},
        {12, 2, "      Побарувања 2024"},
    };
    for (const Caption& c : captions) {
        go(c.grp, c.red);
        EXPECT_EQ(data::F(rows(c.grp), "opis2")->asString(), QString::fromUtf8(c.opis2));
    }

    const QString kcg = QStringLiteral("1#1#2025");
    for (const auto& [k, value] : {std::pair{1, 50000}, {2, 25000}, {3, 0}, {4, 40000}}) {
        EXPECT_EQ(stored(kcg, 7, 2, k), value) << k;
        EXPECT_EQ(shown(7, 2, k), value) << k;
    }
    // All three locks must be closed once the refresh is over, although it has just written
    // heading rows of notes 7 and 8.
    EXPECT_TRUE(money.t7 && money.t8 && money.t9);
}

TEST_F(NotesTest, AFormulaChangeRecomputesTheAmountsOfBothYears)
{
    notes.refresh();
    // In note 12 one formula feeds both amounts: iznos1 for the current year and iznos2 for the
    // previous one, so 120*0.5 gives 25,000 and 20,000. The empty formula comes last so that it
    // has non-zero amounts to clear.
    struct Case {
        const char* formula;
        qint64 current, previous;
    } cases[] = {{"120", 50000, 40000}, {"120*0.5", 25000, 20000}, {"", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        go(12, 2);
        dm.Qbeleski10.edit();
        data::F(dm.Qbeleski10, "formula1")->setAsString(QString::fromUtf8(c.formula));
        dm.Qbeleski10.post();
        EXPECT_EQ(shown(12, 2, 1), c.current);
        EXPECT_EQ(shown(12, 2, 2), c.previous);
        EXPECT_EQ(stored(QStringLiteral("1#1#2025"), 12, 2, 1), c.current);
        EXPECT_EQ(stored(QStringLiteral("1#1#2025"), 12, 2, 2), c.previous);
        EXPECT_EQ(formula(12, 2, 1), QString::fromUtf8(c.formula));
    }
    // In note 7 each amount column has its own formula, so changing formula3 moves iznos3: 50,000
    // * 0.5 = 25,000.
    go(7, 2);
    dm.Qbeleski7.edit();
    data::F(dm.Qbeleski7, "formula3")->setAsString(QStringLiteral("120*0.5"));
    dm.Qbeleski7.post();
    EXPECT_EQ(stored(QStringLiteral("1#1#2025"), 7, 2, 3), 25000);
}

TEST_F(NotesTest, RowsAreNeverDeletedInsertedOnlyUnlockedHeadingsGuarded)
{
    notes.refresh();
    // Both datasets must ignore a delete and an append silently: the row count stays, and the
    // state never becomes Insert.
    for (data::Query* q : {&dm.Qbeleski7, &dm.Qbeleski10}) {
        const int before = q->recordCount();
        q->first();
        q->remove();
        EXPECT_EQ(q->recordCount(), before);
        q->append();
        EXPECT_NE(q->state(), data::DatasetState::Insert);
    }
    EXPECT_EQ(count("select count(*) from beleski1"), 6);

    EXPECT_FALSE(editable(7, 1));    // a heading of a locked note
    // The lock covers headings only; an amount row of a locked note stays open for editing.
    EXPECT_TRUE(editable(7, 2));
    EXPECT_TRUE(editable(12, 2));
    money.setNotesLocks(false);
    EXPECT_TRUE(editable(7, 1));
    EXPECT_FALSE(editable(12, 1));   // notes 10-20: headings never
}

TEST_F(NotesTest, TwoClientsAmountsAreKeptApart)
{
    // The formula is stored for knig 1, which both clients share, while amounts are keyed by knig,
    // client and year.
    formulas(12, 2, {"120"});
    notes.refresh();
    EXPECT_EQ(shown(12, 2, 1), 50000);

    test::Scenario(db()).client(2, QStringLiteral("Втор клиент"), {{"grupaf", 1}, {"obrazec", "450"}}).active(2, Godina);
    db().exec(QStringLiteral("update clients set obrazec='450', knig=1 where client=2"));
    // Moves the workstation to client 2. The steps depend on each other: the comp row changes
    // first, then the session is read again, and only then are the datasets reopened for the new
    // client-year.
    db().exec(QStringLiteral("update comp set client=2 where comp_id='XMLWS'"));
    shell.openQcomp(QStringLiteral("XMLWS"), QString::number(Knig));
    (void)shell.activation.reopenDatasets(shell.session());
    dm.openNotes();
    EXPECT_EQ(shown(12, 2, 1), 0);   // the formula is the tenant's, the amount not
    notes.refresh();
    EXPECT_EQ(shown(12, 2, 1), 0);
    EXPECT_EQ(stored(QStringLiteral("1#2#2025"), 12, 2, 1), 0);
    // The refresh done for client 2 must leave client 1's amount alone.
    EXPECT_EQ(stored(QStringLiteral("1#1#2025"), 12, 2, 1), 50000);
}

TEST_F(NotesTest, RecommendedFormulasAreTakenWhenNotEmpty)
{
    notes.refresh();
    go(7, 2);
    // Works on the current row of notes 7-9; the second argument is the column. An empty
    // recommendation is skipped, while a copied one also recomputes the amount, as the 50,000
    // below shows.
    notes.copyRecommended(true, 2);    // formula02 is empty
    EXPECT_EQ(formula(7, 2, 2), QString());
    notes.copyRecommended(true, 1);
    EXPECT_EQ(formula(7, 2, 1), QStringLiteral("120"));
    EXPECT_EQ(stored(QStringLiteral("1#1#2025"), 7, 2, 1), 50000);

    // Needs no positioning: row 12/2 takes its formula although the cursor was never put on it,
    // and both years are computed from it.
    notes.takeRecommended(false);
    EXPECT_EQ(formula(12, 2, 1), QStringLiteral("120"));
    EXPECT_EQ(stored(QStringLiteral("1#1#2025"), 12, 2, 2), 40000);
    EXPECT_EQ(formula(12, 1, 1), QString());   // a heading takes nothing
}

TEST_F(NotesTest, TextNotesAreTakenFromAnotherClient)
{
    db().exec(QStringLiteral("insert into beleski0 (knig, client, forma, osnovno, rizik6, procenki4)"
                             " values (1, 2, 'ДООЕЛ', 4, 'Ризик', 'Проценки')"));
    // Zero, text that is no number, an empty box and a client without a text row all return false
    // and leave client 1 without text.
    for (const char* other : {"0", "x", "", "3"})
        EXPECT_FALSE(notes.takeFromClient(QString::fromUtf8(other))) << other;
    EXPECT_EQ(count("select count(*) from beleski0 where client=1 and forma<>''"), 0);

    EXPECT_TRUE(notes.takeFromClient(QStringLiteral("2")));
    // Joining the four columns checks them in one comparison; in MySQL concat() returns null as
    // soon as one of them is null, so a column left null also fails.
    EXPECT_EQ(db().scalar(QStringLiteral("select concat(forma, osnovno, rizik6, procenki4) from beleski0 where knig=1 and client=1"))
                  .toString(),
              QStringLiteral("ДООЕЛ4РизикПроценки"));
    // Its own number copies the row onto itself.
    EXPECT_TRUE(notes.takeFromClient(QStringLiteral("1")));
    // Taking from oneself must not lose the text, as clearing the target before reading the source
    // would.
    EXPECT_EQ(count("select count(*) from beleski0 where knig=1 and client=1 and forma='ДООЕЛ'"), 1);
}

TEST(NotesFormula, PreviousYearMarksAccountOperandsOnly)
{
    // Account operands such as 120, 12D and 22 get the mark, the factors 0.5 and 1,5 do not, and
    // an operand already marked is not marked twice.
    struct Case {
        const char* formula;
        const char* previous;
    } cases[] = {
        {"120", "#120"},
        {"120*0.5", "#120*0.5"},
        {"(120-12D)/1,5", "(#120-#12D)/1,5"},
        {"#120+22", "#120+#22"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statutory::previousYearFormula(QString::fromUtf8(c.formula)), QString::fromUtf8(c.previous)) << c.formula;
}

} // namespace
