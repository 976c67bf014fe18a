// The statement tables in memory and the statement scheme's new rows.

#include "money/statements.h"
#include "support/qt_print.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace kovra;
using data::Dataset;

namespace {

// Reads from the row the dataset stands on, so the caller has to place the cursor first.
QVariant V(const Dataset& ds, const char* name) { return ds.fieldByName(QLatin1String(name))->value(); }

TEST(StatementTables, TextIsCutToItsFieldAndOfficialAccountsAreFlagged)
{
    money::StatementTables t;
    // The official accounts are set before any line is entered. The flag `crni` depends on this
    // list: the first line's `smetka2` is on it and reads 1, the second line's is not and reads 0.
    t.setOfficialAccounts({QStringLiteral("100000000063095")});
    t.Mizvod2.append();
    // The limit counts characters, not bytes: 90 two-byte letters come back as 70 letters, where
    // 70 bytes of UTF-8 would hold 35.
    t.Mizvod2.fieldByName(QStringLiteral("opis1"))->setAsString(QString(90, u'Ж'));
    // The cut drops the end of the text without an error: "9301" is kept as "930".
    t.Mizvod2.fieldByName(QStringLiteral("sifra"))->setAsString(QStringLiteral("9301"));
    t.Mizvod2.fieldByName(QStringLiteral("smetka2"))->setAsString(QStringLiteral("100000000063095"));
    t.Mizvod2.post();
    t.Mizvod2.append();
    t.Mizvod2.fieldByName(QStringLiteral("smetka2"))->setAsString(QStringLiteral("300000000012345"));
    t.Mizvod2.post();
    // The checks read the current row, so the cursor goes back to the first line and then on to
    // the second.
    t.Mizvod2.first();
    EXPECT_EQ(V(t.Mizvod2, "opis1").toString(), QString(70, u'Ж'));
    EXPECT_EQ(V(t.Mizvod2, "sifra").toString(), QStringLiteral("930"));
    EXPECT_EQ(V(t.Mizvod2, "crni").toInt(), 1);
    t.Mizvod2.next();
    EXPECT_EQ(V(t.Mizvod2, "crni").toInt(), 0);

    // The header table gets a row too; without it the check after `emptyAll` would hold for
    // `Mizvod1` whatever the method did.
    t.Mizvod1.append();
    t.Mizvod1.fieldByName(QStringLiteral("izvod"))->setAsInteger(1);
    t.Mizvod1.post();
    t.emptyAll();
    EXPECT_TRUE(t.Mizvod1.isEmpty());
    EXPECT_TRUE(t.Mizvod2.isEmpty());
}

// Gives each test wiped tables and a hand-built session with a single right switched on, so that a
// test can vary the right and the view-only flag independently.
class StatementScheme : public ::testing::Test {
protected:
    static constexpr int Knig = 1001;
    static constexpr int Client = 7;
    void SetUp() override { test::wipeTables(); }
    // Static, so that a lambda without captures can call it as the session source of a scheme.
    static data::Session session(const char* right = "f10", bool viewOnly = false)
    {
        data::Session s;
        s.knig = Knig;
        s.client = Client;
        s.godina = 2024;
        s.rights.set(QString::fromLatin1(right), true);
        s.viewOnly = viewOnly;
        return s;
    }
};

TEST_F(StatementScheme, NewRowsOfTheSchemeGetTheirKindAndDefaults)
{
    // The codes go in as 930, then 843; the check at the end that 843 comes first therefore shows
    // the sorting of the list and not the order of insertion.
    test::db().exec(QStringLiteral("insert into banki_sifri (sifra, opis) values ('930','Пренос'),('843','Данок')"));
    money::StatementScheme scheme(test::db(), [] { return session(); });
    scheme.reopen();

    scheme.Qak2.append();
    // The blanks on both sides are part of the case: the stored value has to be the bare word.
    scheme.Qak2.fieldByName(QStringLiteral("zadolz"))->setAsString(QStringLiteral("  закуп  "));
    scheme.Qak2.post();
    scheme.Qakban.append();
    scheme.Qakban.fieldByName(QStringLiteral("zadolz"))->setAsString(QStringLiteral("300000000012345"));
    scheme.Qakban.post();
    // No field is filled in here, so what the row holds afterwards comes from the scheme's own
    // defaults.
    scheme.Qakt.append();
    scheme.Qakt.post();
    scheme.Qcrnismetki.append();
    scheme.Qcrnismetki.fieldByName(QStringLiteral("smetka"))->setAsString(QStringLiteral("100000000063095"));
    scheme.Qcrnismetki.post();
    for (data::Query* q : {&scheme.Qak2, &scheme.Qakban, &scheme.Qakt, &scheme.Qcrnismetki})
        q->applyUpdates();

    // Looks a row up by `id` alone, which is enough because the tables were wiped and each kind of
    // row is added once. The results are read by position: 0 `knig`, 1 `vidkn`, 2 `red`, 3 `mag2`,
    // 4 `zadolz`, 5 `grnal`.
    auto row = [](const char* id) {
        return test::db()
            .query(data::Sql("select knig, vidkn, red, mag2, zadolz, grnal from ak2 where id=?", {QString::fromLatin1(id)}));
    };
    {
        auto rs = row("*");
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.value(0).toInt(), Knig);
        EXPECT_EQ(rs.text(1), QStringLiteral("IZV"));
        EXPECT_EQ(rs.text(3), QString());          // not the table's default "1"
        EXPECT_EQ(rs.text(4), QStringLiteral("закуп"));
    }
    {
        auto rs = row("+");
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.text(1), QStringLiteral("IZV"));
        // In the "+" row `red` carries the client number, here 7.
        EXPECT_EQ(rs.value(2).toInt(), Client);
        EXPECT_EQ(rs.text(5), QStringLiteral("10"));
    }
    {
        auto rs = row("T");
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.text(1), QStringLiteral("TRZ"));
    }
    // Three rows now share the table `ak2`. After reading again, each of the three queries has to
    // find its own row and leave out the other two, hence a count of 1 for each.
    scheme.reopen();
    EXPECT_EQ(scheme.Qak2.recordCount(), 1);
    EXPECT_EQ(scheme.Qakban.recordCount(), 1);
    EXPECT_EQ(scheme.Qakt.recordCount(), 1);
    EXPECT_EQ(scheme.officialAccounts(), QSet<QString>{QStringLiteral("100000000063095")});
    EXPECT_EQ(V(scheme.Qbanki_sifri, "sifra").toString(), QStringLiteral("843"));
    EXPECT_EQ(scheme.Qbanki_sifri.recordCount(), 2);
}

TEST_F(StatementScheme, OnlyTheSchemeEditorChangesSchemeRowsAndOfficialAccounts)
{
    test::db().exec("insert into ak2 (knig, vidkn, id, mag2, dolguva) values (?, 'IZV', '*', '930', '1200')", {Knig});
    // The last case has the same right that lets the previous test write its rows, so there it is
    // the view-only flag that stops the changes. The third case is refused for its right, with the
    // flag off.
    const struct {
        const char* right;
        bool viewOnly;
        bool changes;   // scheme rows and official accounts change
    } cases[] = {
        {"f00", false, true}, {"f01", false, true}, {"f05", false, false}, {"f10", true, false},
    };
    for (const auto& c : cases) {
        const data::Session s = session(c.right, c.viewOnly);
        // The lambda holds a copy of the case's session, and a new scheme is made for each case,
        // so no case works with the rights of the one before.
        money::StatementScheme scheme(test::db(), [s] { return s; });
        scheme.reopen();
        // Folds the rows into one text that can be compared before and after: the starting rule
        // gives "*9301200", and the changed one "*9301201". Sorting by `id` keeps the row order
        // from making a difference.
        const QString before = test::db().scalar(QStringLiteral("select group_concat(concat(id, mag2, dolguva) order by id) from ak2")).toString();
        scheme.Qak2.edit();
        // A refusal is reported through the dataset and not by an exception, so it is asked for
        // after `edit` or `append`, before a field is touched.
        if (!scheme.Qak2.lastOperationAborted()) {
            scheme.Qak2.fieldByName(QStringLiteral("dolguva"))->setAsString(QStringLiteral("1201"));
            scheme.Qak2.post();
        }
        scheme.Qakt.append();
        if (!scheme.Qakt.lastOperationAborted()) {
            scheme.Qakt.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("425790"));
            scheme.Qakt.post();
        }
        scheme.Qcrnismetki.append();
        if (!scheme.Qcrnismetki.lastOperationAborted()) {
            scheme.Qcrnismetki.fieldByName(QStringLiteral("smetka"))->setAsString(QStringLiteral("100000000063095"));
            scheme.Qcrnismetki.post();
        }
        const QString after = test::db().scalar(QStringLiteral("select group_concat(concat(id, mag2, dolguva) order by id) from ak2")).toString();
        // In a refused case either the edited rule or a new "T" row getting through would make the
        // texts differ.
        EXPECT_EQ(after != before, c.changes) << c.right << c.viewOnly;
        EXPECT_EQ(test::db().scalar(QStringLiteral("select count(*) from crnismetki")).toInt() == 1, c.changes) << c.right;
        // Puts the starting state back for the next case. Otherwise the second case would write
        // 1201 over 1201 and see no change, and the official account would be counted twice.
        test::db().exec(QStringLiteral("update ak2 set dolguva='1200' where id='*'"));
        test::db().exec(QStringLiteral("delete from ak2 where id='T'"));
        test::db().exec(QStringLiteral("delete from crnismetki"));
    }
}

} // namespace
