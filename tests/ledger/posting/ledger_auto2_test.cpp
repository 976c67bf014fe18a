/*
 * Drives the posting-scheme window from a seeded goods receipt to a preview of ledger lines. The
 * document's amounts are bound to letters, the formulas of the scheme rows are worked out from
 * them, and the resulting lines appear with their totals. Other tests edit the scheme tables
 * through their datasets, where codes are normalised and a deleted kind takes its rows along, or
 * fill them from templates. The fixture builds the data parts first, then the scheme module, then
 * the window, and takes the last two down in reverse.
 */
#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "ledger/posting/f_auto2.h"
#include "ledger/ledger3_fixture.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/ui_harness.h"

using namespace kovra;
using namespace kovra::ledger;

namespace {

// The parts are plain members and are built in the order they are declared, each taking references
// to those above it, so that order must stay. The module and the window are pointers because they
// can be made only after the receipt is seeded and the datasets are open.
class Auto2Test : public test::PostingTestBase {
protected:
    void SetUp() override
    {
        PostingTestBase::SetUp();
        seedReceipt();
        uiScope = std::make_unique<test::UiScope>();
        uiScope->dialogs().recordMessages();
        data::Session s;
        s.knig = Knig;
        s.client = Client;
        s.godina = Godina;
        s.rights.set(QStringLiteral("f02"), true);   // the kinds of the warehouses
        (void)shellPart.activation.reopenDatasets(s);   // the warehouses the goods part lists
        dm = std::make_unique<Dm1Schemes>(shellPart, goodsPart.warehouseLists());
        dm->scope = scope();
        dm->setUpSchemes(conn());
        f = std::make_unique<Tf_auto2>(*dm);
        // Called by hand in place of waiting for the timer. The tests rely on what it leaves
        // behind: the document, its kind and the letter amounts.
        f->Timer1Timer();
    }
    void TearDown() override
    {
        // The window refers to the module and the module to the shell part, so they go in this
        // order and before the members themselves.
        f.reset();
        dm.reset();
        uiScope.reset();
    }
    test::ScriptedDialogs& dialogs() { return uiScope->dialogs(); }
    std::unique_ptr<test::UiScope> uiScope;
    shell::Dm1Shell shellPart;   // owns the letters table the schemes fill
    shell::Dm1Clients clientsPart{shellPart};
    Dm1Ledger ledgerPart{shellPart};
    goods::Dm1Goods goodsPart{test::db(), shellPart, clientsPart, ledgerPart};   // warehouses and allowed kinds
    std::unique_ptr<Dm1Schemes> dm;
    std::unique_ptr<Tf_auto2> f;
};

TEST_F(Auto2Test, TestRunOnTheDocumentShowsThePreviewAndTotals)
{
    EXPECT_EQ(f->direction(), 1);
    EXPECT_EQ(dm->Qak0.fieldByName("vidkn")->asString(), QStringLiteral("PRIEM"));
    // The letters stand for the receipt's amounts, A for 1000 and B for 180. konvertirajf2 only
    // puts the numbers in place of the letters, and Calculate works out the result: 7/2 is 3.5,
    // which rounds to 4 at 0 decimals.
    ASSERT_TRUE(dm->Msema0.locate("znak", "A"));
    EXPECT_EQ(dm->Msema0.fieldByName("iznos")->asFloat(), 1000.0);
    EXPECT_EQ(f->konvertirajf2("A+B", 1), QStringLiteral("1000+180"));
    EXPECT_EQ(Tf_auto2::Calculate("7/2", 0), QStringLiteral("4"));

    // Three scheme rows give three lines. Debit and credit both come to 1180, which is 1000 and
    // 180, so the difference shown is 0,00.
    f->Button1Click();
    EXPECT_EQ(dm->Mknizi.recordCount(), 3);
    EXPECT_EQ(f->DBGrid7->model()->rowCount(), 3);
    EXPECT_EQ(f->Label16->text(), QStringLiteral("1.180,00"));
    EXPECT_EQ(f->Label17->text(), QStringLiteral("1.180,00"));
    EXPECT_EQ(f->Label15->text(), QStringLiteral("0,00"));
    dm->Mknizi.last();
    EXPECT_EQ(dm->Mknizi.fieldByName("firma_ime")->asString(), QStringLiteral("Добавувач"));

    // The preview and the scheme rows follow each other by their order number.
    dm->Qak2.first();
    // The preview stands on its last line while the scheme was moved to its first row; the click
    // has to bring the scheme to the row with the same order number, 10.
    f->DBGrid7CellClick();
    EXPECT_EQ(dm->Qak2.fieldByName("red")->asInteger(), 10);
}

TEST_F(Auto2Test, DivisionByZeroIsReportedAndLeavesThePreview)
{
    // A good run first, so there is a preview that the failing run could damage.
    f->Button1Click();
    dm->Qak2.last();
    dm->Qak2.edit();
    // C is 1180 and X is zero for this document. The message quotes the formula with its numbers
    // filled in, hence 1180/ and not C/.
    dm->Qak2.fieldByName("pobaruva")->setAsString("C/X");
    dm->Qak2.post();
    f->Button1Click();
    const QStringList messages = dialogs().messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("1180/")) << messages[0].toStdString();
    // Table, preview list and total all still show the first run: a failed calculation must not
    // leave half of a new preview.
    EXPECT_EQ(dm->Mknizi.recordCount(), 3);
    EXPECT_EQ(f->preview().size(), 3u);
    EXPECT_EQ(f->Label16->text(), QStringLiteral("1.180,00"));
}

TEST_F(Auto2Test, SchemeRowsGetTheirRulesThroughTheDatasets)
{
    // A new row takes the kind being shown and the last order number plus 5, so 10 is followed by
    // 15 and there is room to insert rows between.
    dm->Qak2.append();
    EXPECT_EQ(dm->Qak2.fieldByName("red")->asInteger(), 15);
    EXPECT_EQ(dm->Qak2.fieldByName("vidkn")->asString(), QStringLiteral("PRIEM"));
    // Posting cleans what was typed: spaces round the account go, the Cyrillic к1 becomes Latin
    // K1, and in the formula Аш becomes A{, the letter ш having { as its sign. The count below
    // finds the row only if all of this was stored.
    dm->Qak2.fieldByName("konto")->setAsString(" 4000 ");
    dm->Qak2.fieldByName("k14")->setAsString("к1");
    dm->Qak2.fieldByName("dolguva")->setAsString("Аш");
    dm->Qak2.post();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak2 WHERE konto='4000' AND k14='K1' AND dolguva='A{' AND red=15"), 1);

    dm->Qak0.append();
    dm->Qak0.fieldByName("vidkn")->setAsString("излез");
    dm->Qak0.post();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak0 WHERE vidkn='IZLEZ' AND knig=1001"), 1);

    ASSERT_TRUE(dm->Qak0.locate("vidkn", "PRIEM"));
    // Deleting the kind also empties its scheme rows and descriptions; the kind added above has
    // neither, so both tables end up with no rows.
    dm->Qak0.remove();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak2"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak3"), 0);

    // With liveServer off the delete is called off without an exception, so the test asks the
    // dataset whether it was aborted and then checks that the row is still there.
    dm->liveServer = false;
    dm->Qak0.first();
    dm->Qak0.remove();
    EXPECT_TRUE(dm->Qak0.lastOperationAborted());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak0"), 1);
}

TEST_F(Auto2Test, AKindWhoseDeleteFailsKeepsItsRows)
{
    // A second kind, so that the later delete has a neighbour to spare and a next kind to show.
    SchemeStore(conn(), writer()).addKind("izlez", "Излез");
    dm->Qak0.refresh();
    const int descriptions = count("SELECT COUNT(*) FROM ak3 WHERE vidkn='PRIEM'");
    ASSERT_GT(descriptions, 0);
    // Makes the server refuse the delete of the kind itself. Its rows in ak2 and ak3 must then
    // survive too, which needs all the deletes in one transaction.
    exec("CREATE TRIGGER ak0_kept BEFORE DELETE ON ak0 FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='kept'");
    ASSERT_TRUE(dm->Qak0.locate("vidkn", "PRIEM"));
    EXPECT_THROW(dm->Qak0.remove(), data::DbError);
    exec("DROP TRIGGER ak0_kept");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak2 WHERE vidkn='PRIEM'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak3 WHERE vidkn='PRIEM'"), descriptions);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak0"), 2);
    // A transaction left open here would take in whatever is written next on this connection.
    EXPECT_FALSE(conn().inTransaction());

    // Deleted, the kind takes only its own rows; the grids show the next kind's.
    exec("INSERT INTO ak2 (knig, vidkn, red, konto) VALUES (1001, 'IZLEZ', 0, '7000')");
    ASSERT_TRUE(dm->Qak0.locate("vidkn", "PRIEM"));
    dm->Qak0.remove();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak2 WHERE vidkn='PRIEM'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak3 WHERE vidkn='PRIEM'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak2 WHERE vidkn='IZLEZ'"), 1);
    // After the delete the kind grid stands on IZLEZ, and the detail rows have to be read again
    // for it; its single row 7000 proves they are not the deleted kind's.
    EXPECT_EQ(dm->Qak0.fieldByName("vidkn")->asString(), QStringLiteral("IZLEZ"));
    ASSERT_EQ(dm->Qak2.recordCount(), 1);
    EXPECT_EQ(dm->Qak2.fieldByName("konto")->asString(), QStringLiteral("7000"));
}

TEST_F(Auto2Test, TemplatesAndTheKindOfADocumentKind)
{
    // Each label adds one ready-made description, PLT and RNAL, to the current kind, which then
    // has five.
    f->Label2Click();
    f->Label18Click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak3 WHERE vidopis IN ('PLT','RNAL')"), 2);
    EXPECT_EQ(dm->Qak3.recordCount(), 5);

    // Blanked first, so the count below can come only from the double click, which writes the
    // current kind into the document kind. The grid click before it picks up the changed row.
    exec("UPDATE mag_dok SET vidkn=''");
    f->DBGrid1CellClick();
    f->DBGrid3DblClick();
    EXPECT_EQ(count("SELECT COUNT(*) FROM mag_dok WHERE vidkn='PRIEM'"), 1);

    // The answers are used in the order queued: the kind to copy, then the name of the copy. The
    // name is stored in capitals and the three scheme rows come along.
    dialogs().expectInput(QStringLiteral("PRIEM")).expectInput(QStringLiteral("copy"));
    f->Button2Click();   // the template tenant is this one here
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak0 WHERE vidkn='COPY'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak2 WHERE vidkn='COPY'"), 3);
}

} // namespace

namespace {

TEST_F(Auto2Test, ImportCostsOfTheTestDocument)
{
    // Turns the seeded receipt into an import with one cost of 100 plus 18 tax, 118 in all. The
    // document kind is changed in both dok and dok1, and the cost row has to carry the key of the
    // same document.
    exec("UPDATE dok1 SET tros1=100");
    exec("UPDATE dok SET dok='uvoz'");
    exec("UPDATE dok1 SET dok='uvoz'");
    exec("INSERT INTO uvoz2 (dokbroj1, vid, faktros, firma, iznos1, iznos2, ddv) VALUES"
         " ('1001#7#2024#M1#prd#5', 2, 'S-1', 9, 100, 118, 18)");
    // The document is taken up again before the costs are posted, since the tables were changed
    // after the fixture loaded it. The first line credits 2200 with the full 118, and the second
    // is on 1302.
    f->postavi_dok2();
    f->Uvozni_trosoci();
    ASSERT_EQ(f->preview().size(), 2u);
    EXPECT_EQ(f->preview()[0].konto, QStringLiteral("2200"));
    EXPECT_EQ(f->preview()[0].pobaruva.toDouble(), 118.0);
    EXPECT_EQ(f->preview()[1].konto, QStringLiteral("1302"));
    EXPECT_EQ(dm->Mknizi.recordCount(), 2);
}

} // namespace
