/*
 * Tests how posting schemes are stored and copied, and how a stored document is posted with them
 * into a voucher. SchemeStore normalises and numbers the rows of a kind; the loaders read a
 * document, its letters, item accounts and import costs; postDocument brings these together and
 * writes the lines. The tests work on real tables and read them back, so they also show what a
 * repeated or refused posting leaves behind. The document key carries client and year, which must
 * agree with the scope of the service.
 */
#include "goods/posting/posting.h"
#include "ledger/posting/schemerun.h"
#include "ledger/ledger3_fixture.h"

#include "core/settings.h"

using namespace kovra;
using namespace kovra::ledger;

namespace {

class SchemeTest : public test::PostingTestBase {};

TEST_F(SchemeTest, RowsAreNormalisedAndNumberedByFives)
{
    SchemeStore s(conn(), writer());
    // Codes typed in Cyrillic are stored as Latin capitals, so ислон and islon are one kind and
    // the second is refused as a duplicate.
    EXPECT_EQ(s.addKind(QStringLiteral("ислон"), "Излез"), QStringLiteral("ISLON"));
    EXPECT_THROW(s.addKind("islon", "again"), core::KovraError);
    SchemeRow r;
    r.konto = " 2200 ";
    r.k14 = "к0";
    r.firma = "А";                  // Cyrillic А typed on the Macedonian layout is the key A
    r.dolguva = "(А+Б)*Шш";         // keys A, B, '[' and '{'
    // The same row goes in three times without a number of its own; the store gives 0, 5 and 10,
    // which leaves gaps for later rows.
    for (int i = 0; i < 3; ++i)
        s.addRow("ISLON", r);
    const auto rows = s.rows("ISLON");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].red, 0);
    EXPECT_EQ(rows[2].red, 10);
    EXPECT_EQ(rows[0].konto, QStringLiteral("2200"));
    EXPECT_EQ(rows[0].k14, QStringLiteral("K0"));
    EXPECT_EQ(rows[0].firma, QStringLiteral("A"));
    EXPECT_EQ(rows[0].dolguva, QStringLiteral("(A+B)*[{"));
    s.addDescription("ISLON", {0, 0, "x", "MAG"});
    // Deleting a kind must take its rows and descriptions along, or a kind created later under the
    // same code would inherit them.
    s.deleteKind("ISLON");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak2"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak3"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak0"), 0);
}

TEST_F(SchemeTest, InvoiceTemplateOnlyForAKindWithoutDescriptions)
{
    SchemeStore s(conn(), writer());
    s.addKind("A", "");
    s.addKind("B", "");
    EXPECT_TRUE(s.addInvoiceTemplate("A", "M1", 1));
    // The second call adds nothing, since it would mix a new template with descriptions that may
    // have been edited.
    EXPECT_FALSE(s.addInvoiceTemplate("A", "M1", 1));
    EXPECT_TRUE(s.addInvoiceTemplate("B", "P1", 2));
    const auto a = s.load("A")->descriptions;
    const auto b = s.load("B")->descriptions;
    ASSERT_EQ(a.size(), 3u);
    // The wording follows the arguments: M1 with 1 gives прод. and При., P1 with 2 gives маг. and
    // Испр.
    EXPECT_EQ(a[1].opis, QStringLiteral("прод."));
    EXPECT_EQ(a[2].opis, QStringLiteral("При."));
    EXPECT_EQ(b[1].opis, QStringLiteral("маг."));
    EXPECT_EQ(b[2].opis, QStringLiteral("Испр."));
    EXPECT_EQ(b[2].red, 10);
}

TEST_F(SchemeTest, TemplateTenantKindsAreCopiedOnceWithTheirOrder)
{
    const int tmpl = SchemeStore::templateTenant();
    EXPECT_EQ(tmpl, 1001);
    core::Settings::instance().setValue("ledger.template_tenant", "2002");
    EXPECT_EQ(SchemeStore::templateTenant(), 2002);
    // This store writes as tenant 2002, the template, while the one named mine below writes as the
    // fixture's own tenant.
    SchemeStore t(conn(), writer(2002));
    t.addKind("PRD", "Приемница");
    SchemeRow r;
    r.konto = "6600";
    r.dolguva = "A";
    t.addRow("PRD", r);
    t.addRow("PRD", r);
    // Moves the second row from 5 to 40, so that a copy which numbers rows afresh by fives would
    // be noticed.
    exec("UPDATE ak2 SET red=40 WHERE knig=2002 AND red=5");
    t.addDescription("PRD", {0, 0, "Ф-ра ", "FAKTURA"});

    SchemeStore mine(conn(), writer());
    // The target code is normalised too, so prd2 is found as PRD2 afterwards.
    EXPECT_TRUE(mine.copyFromTemplate(conn(), SchemeStore::templateTenant(), "PRD", "prd2"));
    const auto copied = mine.load("PRD2");
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->opiskn, QStringLiteral("Приемница"));
    ASSERT_EQ(copied->rows.size(), 2u);
    EXPECT_EQ(copied->rows[1].red, 40);
    EXPECT_EQ(copied->rows[1].dolguva, QStringLiteral("A"));
    EXPECT_EQ(copied->descriptions.size(), 1u);
    // A code the tenant already has is left alone.
    EXPECT_FALSE(mine.copyFromTemplate(conn(), 2002, "PRD", "PRD2"));
    // Two rows and not four: the refused copy added nothing to the kind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ak2 WHERE knig=1001"), 2);
    // The settings object is shared by the whole process, so the value has to be put back for the
    // tests that follow.
    core::Settings::instance().setValue("ledger.template_tenant", "1001");
}

TEST_F(SchemeTest, SeededReceiptPostedTwiceGivesTheSameLinesOnce)
{
    seedReceipt();
    PostingService service(conn(), scope());
    const QString key = QStringLiteral("1001#7#2024#M1#prd#5");
    // Reads the lines back in voucher order as text joined by bars, with the line number first so
    // that it can be cut off when two runs are compared.
    auto dump = [this] {
        QStringList out;
        auto rs = conn().query(QStringLiteral(
            "SELECT red, konto, firma, dolguva, pobaruva, opis, data, dval, zabeleska, dokbroj1 FROM gkniga ORDER BY red"));
        while (rs.next()) {
            QStringList f;
            for (int i = 0; i < rs.columnCount(); ++i)
                f << rs.value(i).toString();   // amounts without trailing zeros
            out << f.join(u'|');
        }
        return out;
    };
    const auto r1 = goods::postDocument(service, key, "10-0001", {});
    EXPECT_TRUE(r1.created);
    const QStringList first = dump();
    EXPECT_EQ(first, (QStringList{
        "10|6600|0|1000|0|Ф-ра 123 прод.M1 При.5 |2024-03-10|0||" + key,
        "20|1300|0|180|0|Ф-ра 123 прод.M1 При.5 |2024-03-08|0||" + key,
        "30|2200|55|0|1180|Фактура 123|2024-03-08|30| M1 5|" + key}));
    // The voucher number is written back to the document as well.
    EXPECT_EQ(scalar("SELECT nalog FROM dok1").toString(), QStringLiteral("10-0001"));
    const auto r2 = goods::postDocument(service, key, "10-0001", {});
    EXPECT_FALSE(r2.created);
    const QStringList second = dump();
    ASSERT_EQ(second.size(), 3);
    // section from field 1 on drops the line number, the one field that may differ between the
    // runs.
    for (int i = 0; i < 3; ++i)   // the same lines, numbered after the lines they replace
        EXPECT_EQ(second[i].section(u'|', 1), first[i].section(u'|', 1));
    // The total is 1000 + 180 of one posting, so the replaced lines no longer count in it.
    EXPECT_EQ(scalar("SELECT dolguva FROM gkniga2").toDouble(), 1180.0);
    EXPECT_EQ(loadVoucherDocuments(conn(), "1001#7#2024", "10-0001").size(), 1u);

    // A posted document may be posted again into its own voucher but not into a second one, which
    // would book it twice. The message names the voucher that holds it.
    try {
        goods::postDocument(service, key, "10-0002", {});
        FAIL();
    } catch (const PostingError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Документот е веќе раскнижен во налог 10-0001"));
    }
    // The scheme is looked up on every posting, so a kind without one fails even for a document
    // posted before.
    exec("UPDATE mag_dok SET vidkn='NEMA'");
    try {
        goods::postDocument(service, key, "10-0001", {});
        FAIL();
    } catch (const PostingError& e) {
        EXPECT_EQ(e.reason(), PostingError::Reason::NoScheme);
        EXPECT_EQ(e.text(), QStringLiteral("Нема дефинирано шема за книжење !"));
    }
}

TEST_F(SchemeTest, DocumentOfAnotherClientOrYearIsNotPosted)
{
    seedReceipt();
    const QString key = QStringLiteral("1001#7#2024#M1#prd#5");
    // Each pair differs from the key in one part, first the client and then the year, so both
    // checks are tested by themselves.
    for (const auto& [client, godina] : {std::pair{8, 2024}, std::pair{7, 2025}}) {
        PostingScope other = scope();
        other.client = client;
        other.godina = godina;
        PostingService service(conn(), other);
        try {
            goods::postDocument(service, key, "10-0001", {});
            FAIL() << client << ' ' << godina;
        } catch (const PostingError& e) {
            EXPECT_EQ(e.reason(), PostingError::Reason::NothingToPost);
        }
    }
    // Neither lines nor a voucher header may be left behind, and the document must not be marked
    // as posted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga2"), 0);
    EXPECT_EQ(scalar("SELECT nalog FROM dok1").toString(), QString());
}

TEST_F(SchemeTest, LoadersReadItemAccountsImportCostsAndLetters)
{
    seedReceipt();
    // The account of an item is read from the hazard column of parts. Item C has none there.
    exec("INSERT INTO parts (knig, citemno, hazard) VALUES (1001, '1001#1#A', '1400'), (1001, '1001#1#B', '1401'),"
         " (1001, '1001#1#C', '')");
    exec("INSERT INTO dok2 (dokbroj1, citemno, iznos1) VALUES ('1001#7#2024#M1#prd#5', '1001#1#A', 300),"
         " ('1001#7#2024#M1#prd#5', '1001#1#A', 200), ('1001#7#2024#M1#prd#5', '1001#1#B', 498),"
         " ('1001#7#2024#M1#prd#5', '1001#1#C', 2)");
    exec("INSERT INTO uvoz2 (dokbroj1, vid, faktros, firma, iznos1, iznoseur, taksa) VALUES"
         " ('1001#7#2024#M1#prd#5', 2, 'T-1', 9, 100, 1.5, 3), ('1001#7#2024#M1#prd#5', 1, '', 0, 0, 0, 0)");
    const auto items = loadItemAccounts(conn(), "1001#7#2024#M1#prd#5");
    // Amounts are summed by account: 300 + 200 gives 500 on 1400, and 1401 follows with its 498.
    // The 2 of item C belongs to no account and is left out.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].konto, QStringLiteral("1400"));
    EXPECT_EQ(items[0].iznos1, core::Currency::fromUnits(500));
    const auto costs = loadImportCosts(conn(), "1001#7#2024#M1#prd#5");
    // The second cost row has no invoice, partner or amounts and gives no cost.
    ASSERT_EQ(costs.size(), 1u);
    EXPECT_EQ(costs[0].faktros, QStringLiteral("T-1"));
    EXPECT_EQ(costs[0].taksa, 3);
    const VariableTable letters = loadVariables(conn(), {1, 2});
    ASSERT_EQ(letters.rows().size(), 4u);    // rows without a column are left out
    const auto docs = loadDocument(conn(), "1001#7#2024#M1#prd#5");
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].text("konto0"), QStringLiteral("6600"));
    EXPECT_EQ(docs[0].text("vidkn"), QStringLiteral("PRIEM"));
    EXPECT_EQ(docs[0].integer("vid"), 1);
    const VariableTable v = withAmounts(letters, docs[0]);
    EXPECT_EQ(konvertirajf2("A+B", v), QStringLiteral("1000+180"));   // the receipt letter A wins over the issue one
}

} // namespace
