/*
 * Checks how a gross amount splits into base and VAT, and how Dm1Findok fills in, stores and
 * refuses financial documents. The split is tested on its own; the other tests work on a database
 * that the fixture seeds with document classes, two VAT rates and one partner. The fixture hands
 * over the scope and the current class, then calls setUpFindok, then opens the class list and the
 * date list. Tests append to the module's datasets, read the fields it completes, and count stored
 * rows in dok1 to confirm the post.
 */
#include "ledger/journal/findok.h"
#include "ledger/ledger3_fixture.h"

using namespace kovra;
using namespace kovra::ledger;

namespace {

TEST(SplitVat, BaseRoundedHalfToEvenAndVatTheRest)
{
    // At 18 percent, 100 / 1.18 = 84.75, so the base is 85 and the VAT 15. At rate 0, 2.5 goes to
    // 2 but 3.5 to 4, which tells half-to-even from half-up. The VAT is whole as well: 100.4 at
    // rate 0 gives 100 and 0, with the 0.4 in neither part.
    struct { const char* vkup; int rate; qint64 osn, ddv; } cases[] = {
        {"118", 18, 100, 18}, {"100", 18, 85, 15}, {"105", 5, 100, 5}, {"0", 18, 0, 0},
        {"-118", 18, -100, -18}, {"2.5", 0, 2, 0}, {"3.5", 0, 4, 0}, {"100.4", 0, 100, 0},
    };
    for (const auto& c : cases) {
        const VatSplit s = splitVat(core::Currency::fromString(c.vkup), core::Currency::fromUnits(c.rate));
        EXPECT_EQ(s.osn, c.osn) << c.vkup;
        EXPECT_EQ(s.ddv, c.ddv) << c.vkup;
    }
}

class FindokTest : public test::PostingTestBase {
protected:
    void SetUp() override
    {
        PostingTestBase::SetUp();
        // Two classes belong in the financial list; prd, with vid 1, is there to be filtered out.
        exec("INSERT INTO dok (dok, dok_opis, vid, red) VALUES ('fzad', 'Задолжување', 8, 1), ('fodo', 'Одобрение', 9, 2),"
             " ('prd', 'Приемница', 1, 3)");
        // Rate 1 is applied to vkup1 and rate 2 to vkup2, so the split tests depend on these two
        // rows.
        exec("INSERT INTO ddvtarifi (ddvt, ddvp) VALUES (1, 18), (2, 5)");
        scenario.partner(55, QStringLiteral("Купувач"));
        f.scope = scope();
        // New rows of the by-date list take this class into their dok field.
        f.dok_fin = QStringLiteral("fzad");
        f.setUpFindok(conn());
        f.Qdok_fin.open();
        f.openFin1();
    }
    void TearDown() override
    {
        for (data::Query* q : {&f.Qfin2, &f.Qfin1, &f.Qfindir, &f.Qfir_del, &f.Qdok_fin})
            q->close();
    }
    Dm1Findok f;
};

TEST_F(FindokTest, KindListHoldsTheFinancialClassesOnly)
{
    EXPECT_EQ(f.Qdok_fin.recordCount(), 2);
}

TEST_F(FindokTest, DocumentsByDateCarryDateAndDescriptionAndSplitVat)
{
    auto& q = f.Qfin2;
    q.append();
    EXPECT_EQ(q.fieldByName("mag")->asString(), QStringLiteral("FF"));
    EXPECT_EQ(q.fieldByName("dok")->asString(), QStringLiteral("fzad"));
    EXPECT_EQ(q.fieldByName("kcg")->asString(), QStringLiteral("1001#7#2024"));
    EXPECT_EQ(q.fieldByName("user_id")->asString(), QStringLiteral("op1"));
    EXPECT_EQ(q.fieldByName("data")->asDate(), QDate::currentDate());   // nothing carried yet, no dates listed
    q.fieldByName("data")->setAsDate(QDate(2024, 4, 2));
    q.fieldByName("opis")->setAsString("Камата");
    q.fieldByName("firma")->setAsInteger(55);
    EXPECT_EQ(q.fieldByName("cfirma")->asString(), QStringLiteral("1001#1#55"));
    EXPECT_EQ(q.fieldByName("fir_ime")->asString(), QStringLiteral("Купувач"));
    // Setting the gross amount fills base and VAT at once, before the post.
    q.fieldByName("vkup1")->setAsFloat(100);
    EXPECT_EQ(q.fieldByName("osn1")->asFloat(), 85.0);
    EXPECT_EQ(q.fieldByName("ddv1")->asFloat(), 15.0);
    q.fieldByName("vkup2")->setAsFloat(105);
    EXPECT_EQ(q.fieldByName("osn2")->asFloat(), 100.0);
    EXPECT_EQ(q.fieldByName("ddv2")->asFloat(), 5.0);
    q.fieldByName("dolguva_f")->setAsFloat(205);
    q.post();

    // The new day joined the date list and the list stands on it.
    EXPECT_EQ(f.Qfin1.recordCount(), 1);
    EXPECT_EQ(f.Qfin1.fieldByName("data")->asDate(), QDate(2024, 4, 2));
    EXPECT_EQ(f.prendata2, QDate(2024, 4, 2));
    EXPECT_EQ(f.prenopis2, QStringLiteral("Камата"));

    f.Qfin2.append();
    EXPECT_EQ(f.Qfin2.fieldByName("data")->asDate(), QDate(2024, 4, 2));
    EXPECT_EQ(f.Qfin2.fieldByName("opis")->asString(), QStringLiteral("Камата"));
    f.Qfin2.fieldByName("dolguva_f")->setAsFloat(10);
    f.Qfin2.post();
    // The day's row sums its documents: two of them, 205 + 10 = 215.
    EXPECT_EQ(f.Qfin1.fieldByName("kolku")->asInteger(), 2);
    EXPECT_EQ(f.Qfin1.fieldByName("dolguva_f")->asFloat(), 215.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dok1 WHERE mag='FF' AND dok='fzad' AND data='2024-04-02'"), 2);

    f.Qfin2.append();
    f.Qfin2.fieldByName("data")->setAsDate(QDate(2024, 5, 9));
    f.Qfin2.post();
    EXPECT_EQ(f.Qfin1.recordCount(), 2);
    EXPECT_EQ(f.Qfin1.fieldByName("data")->asDate(), QDate(2024, 5, 9));
    // The date list now stands on 9 May, so the document list shows that day's single row, not the
    // two of 2 April.
    EXPECT_EQ(f.Qfin2.recordCount(), 1);
}

TEST_F(FindokTest, DocumentsOnAPartnersCardNeedThePartnerAndTheLiveServer)
{
    // Partner 0 means none is chosen: the append is refused and the dataset falls back to Browse.
    f.openFindir(0, "fodo");
    f.Qfindir.append();
    EXPECT_TRUE(f.Qfindir.lastOperationAborted());
    EXPECT_EQ(f.Qfindir.state(), data::DatasetState::Browse);

    // A valid partner this time, so the refusal can only come from the server flag.
    f.liveServer = false;
    f.openFindir(55, "fodo");
    f.Qfindir.append();
    EXPECT_TRUE(f.Qfindir.lastOperationAborted());

    f.liveServer = true;
    f.Qfindir.append();
    ASSERT_FALSE(f.Qfindir.lastOperationAborted());
    EXPECT_EQ(f.Qfindir.fieldByName("mag")->asString(), QStringLiteral("mf"));
    EXPECT_EQ(f.Qfindir.fieldByName("dok")->asString(), QStringLiteral("fodo"));
    EXPECT_EQ(f.Qfindir.fieldByName("cfirma")->asString(), QStringLiteral("1001#1#55"));
    f.Qfindir.fieldByName("pobaruva_f")->setAsFloat(40);
    f.Qfindir.post();
    EXPECT_EQ(count("SELECT COUNT(*) FROM dok1 WHERE mag='mf' AND firma=55 AND pobaruva_f=40"), 1);
}

TEST_F(FindokTest, DeliveryPointCodesAreStoredInKeyForm)
{
    EXPECT_FALSE(f.hasDeliveryPoints("1001#1#55"));
    f.Qfir_del.setParam("cfirma", "1001#1#55");
    f.Qfir_del.open();
    f.Qfir_del.append();
    f.Qfir_del.fieldByName("cfirma")->setAsString("1001#1#55");
    // The leading space goes, and the Cyrillic letters become Latin capitals as soon as the field
    // is set.
    f.Qfir_del.fieldByName("firdel")->setAsString(" шк1");
    EXPECT_EQ(f.Qfir_del.fieldByName("firdel")->asString(), QStringLiteral("SK1"));
    f.Qfir_del.post();
    EXPECT_TRUE(f.hasDeliveryPoints("1001#1#55"));
}

} // namespace
