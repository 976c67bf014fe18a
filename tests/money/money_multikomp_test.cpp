// Multilateral compensation: the chain's rules (cutting every link to the
// smallest, the refusals of "+1", reversing the chain for the other model),
// the window's candidate lists from the client's open items, and the printed
// statement.

#include "payment_lists_fixture.h"

#include "data/fields.h"
#include "data/sql.h"
#include "money/f_multikomp.h"
#include "money/multikomp.h"
#include "report/exports.h"
#include "report/prepared.h"
#include "support/ui_harness.h"

using namespace kovra;
using core::Currency;
using money::CompensationChain;
using money::CompensationModel;
using money::LinkInvoice;

namespace {

// Amounts in these tests are whole denars, not hundredths: den(30000) prints as 30.000,00.
Currency den(qint64 v) { return Currency::fromUnits(v); }

// Numbers the invoices from 1 behind the prefix and dates them from 1 February on, so the order in
// the list is also the order by date, which the cut relies on. The counter doubles as the day of
// the month, so a list can't be longer than February 2024 has days, 29.
std::vector<LinkInvoice> bills(std::initializer_list<qint64> amounts, const QString& prefix = QStringLiteral("F"))
{
    std::vector<LinkInvoice> out;
    int n = 0;
    for (qint64 a : amounts)
        out.push_back({prefix + QString::number(++n), QDate(2024, 2, n), den(a)});
    return out;
}

// "red status name" of every participant, in red order.
QStringList chainOf(const CompensationChain& c)
{
    QStringList out;
    // The two strings go into one arg() call, which fills both places in a single pass; a percent
    // sign inside a firm's name is then not taken for a placeholder.
    for (const auto& p : c.participants())
        out << QStringLiteral("%1 %2 %3").arg(p.red).arg(p.status, p.ime_firma);
    return out;
}

// Shows the compensated part of the invoices (iznos2), not their full amount. An invoice cut to
// nothing stays in the list, as "F3:0", so the tests can tell a cut from a removal.
QStringList compensated(const CompensationChain& c, int red)
{
    QStringList out;
    for (const auto& i : c.invoicesOf(red))
        out << QStringLiteral("%1:%2").arg(i.faktura).arg(i.iznos2.roundToUnits());
    return out;
}

// Start S with `first`, then B, C ... as middle participants, each with its
// invoices typed in.
void build(CompensationChain& c, const std::vector<std::pair<QString, std::vector<LinkInvoice>>>& chain,
           bool closeWithEnd)
{
    // start() creates participants 1 and 2 together but takes invoices for the first alone, so
    // those of the second are added right after. The chain passed in needs at least two entries;
    // with exactly two the loop below doesn't run and closeWithEnd has no effect.
    c.start(chain[0].first, QStringLiteral("Скопје"), chain[0].second, chain[1].first, QStringLiteral("Битола"));
    for (const auto& i : chain[1].second)
        c.addInvoice(2, i);
    for (size_t k = 2; k < chain.size(); ++k) {
        const bool last = k + 1 == chain.size();
        if (last && closeWithEnd) {
            c.setEnd(chain[k].first, QStringLiteral("Охрид"), chain[k].second);
            continue;
        }
        // A value returned by addMiddle() is the text of a refusal. ASSERT leaves build() but not
        // the test that called it, so after a failure here the caller goes on with a shorter
        // chain.
        ASSERT_FALSE(c.addMiddle().has_value());
        // The firm's name is written through the dataset, which has to stand on the participant
        // addMiddle() has just added; on another row this would rename an earlier participant.
        c.Qkompf1.edit();
        data::F(c.Qkompf1, "ime_firma")->setAsString(chain[k].first);
        c.Qkompf1.post();
        // The vector counts from 0 and red from 1, so chain[2] is participant 3.
        for (const auto& i : chain[k].second)
            c.addInvoice(int(k) + 1, i);
    }
}

// The links add up to 50.000, 30.000 and 42.000, so 30.000 is what all of them can settle. The
// first link takes F1 whole (20.000), 10.000 of F2's 25.000 and nothing of F3; the third takes
// 30.000 of its 40.000 and nothing of F2.
TEST(CompensationChainRules, EveryLinkIsCutToTheSmallestEarliestInvoicesFirst)
{
    CompensationChain c;
    build(c, {{QStringLiteral("Клиент"), bills({20000, 25000, 5000})},
              {QStringLiteral("Бета"), bills({30000})},
              {QStringLiteral("Гама"), bills({40000, 2000})}},
          true);
    // The common amount is already known before the chain is normalised; normaliziraj() then
    // spreads it over the invoices.
    EXPECT_EQ(c.amount(), den(30000));
    c.normaliziraj();
    EXPECT_EQ(compensated(c, 1), (QStringList{"F1:20000", "F2:10000", "F3:0"}));
    EXPECT_EQ(compensated(c, 2), (QStringList{"F1:30000"}));
    EXPECT_EQ(compensated(c, 3), (QStringList{"F1:30000", "F2:0"}));
    for (const auto& p : c.participants())
        EXPECT_EQ(p.iznos2, den(30000)) << p.red;
    // The cut touches iznos2 only: iznos still holds the full 50.000 of the first participant's
    // invoices.
    EXPECT_EQ(c.participants()[0].iznos, den(50000));
    EXPECT_EQ(c.largestCompensated(), den(30000));

    // A hand-typed invoice keeps its amount as the compensated part until
    // the chain is normalised again; its totals follow at once.
    c.Qkompf1.locate(QStringLiteral("red"), 2);
    // Mkompf2 has to be set up after the move to participant 2, so that the appended invoice is
    // counted to that participant, as the totals below show: 30.000 + 700.
    c.postavi_Mkompf2();
    c.Mkompf2.append();
    EXPECT_EQ(data::F(c.Mkompf2, "faktura")->asString(), QStringLiteral("фактури"));
    data::F(c.Mkompf2, "iznos")->setAsCurrency(den(700));
    c.Mkompf2.post();
    EXPECT_EQ(c.participants()[1].iznos, den(30700));
    EXPECT_EQ(c.participants()[1].iznos2, den(30700));
}

// The second link adds up to zero, yet zero is not taken as the smallest amount: that would cut
// every invoice to nothing. amount() reports zero and the invoices keep their full sums.
TEST(CompensationChainRules, AParticipantWithoutInvoicesLeavesTheChainUncut)
{
    CompensationChain c;
    build(c, {{QStringLiteral("Клиент"), bills({20000, 25000})}, {QStringLiteral("Бета"), {}},
              {QStringLiteral("Гама"), bills({1000})}},
          true);
    EXPECT_EQ(c.amount(), Currency());
    c.fillPrintRow(CompensationModel::Claims);
    EXPECT_EQ(compensated(c, 1), (QStringList{"F1:20000", "F2:25000"}));
    EXPECT_EQ(data::F(c.QMcmp_nas, "vkup1")->asCurrency(), den(45000));
    EXPECT_EQ(data::F(c.QMcmp_nas, "vkup2")->asCurrency(), Currency());
    // With no common amount the row prints 45.000, which is both the first link's sum and the
    // largest of 45.000, 0 and 1.000.
    EXPECT_EQ(data::F(c.QMcmp_nas, "iznos")->asCurrency(), den(45000));
}

TEST(CompensationChainRules, AmountsAreWholeDenarsHalvesToEven)
{
    CompensationChain c;
    // 1000.50 goes down to 1000 and 1001.50 up to 1002, both to the even neighbour, which makes
    // 2002. Rounding halves up would give 1001 + 1002 = 2003.
    c.start(QStringLiteral("Клиент"), {}, {{QStringLiteral("a"), {}, Currency::fromString("1000.50")},
                                          {QStringLiteral("b"), {}, Currency::fromString("1001.50")}},
            QStringLiteral("Бета"), {});
    EXPECT_EQ(c.participants()[0].iznos, den(1000 + 1002));
}

TEST(CompensationChainRules, PlusOneIsRefusedWithoutStartAfterTheEndAndBeyondEight)
{
    CompensationChain c;
    EXPECT_EQ(c.addMiddle(),
              std::optional<QString>(QStringLiteral("Прво активирај [1,2>] за прва фирма со која се прави компензацијата!")));
    EXPECT_EQ(c.participantCount(), 0);

    // The start already fills places 1 and 2, so the six calls below bring the chain to 8.
    c.start(QStringLiteral("Клиент"), {}, {}, QStringLiteral("Бета"), {});
    for (int red = 3; red <= 8; ++red)
        ASSERT_FALSE(c.addMiddle().has_value()) << red;
    // The message speaks of 9 firms although the chain stops growing at 8: the ninth place is kept
    // for the closing participant, which comes through setEnd() and not through "+1". The refused
    // call adds no row.
    EXPECT_EQ(c.addMiddle(),
              std::optional<QString>(QStringLiteral("Можат највеќе до 9 фирми да бидат во мултикомпензацијата!")));
    EXPECT_EQ(c.highestRed(), 8);
    // The end still closes the chain as the ninth.
    c.setEnd(QStringLiteral("Крај"), {}, bills({100}));
    EXPECT_EQ(c.highestRed(), 9);
    EXPECT_EQ(chainOf(c).last(), QStringLiteral("9 E Крај"));
    // The chain is now both full and closed, and the answer names the end, so the closed chain
    // takes precedence over the limit.
    EXPECT_EQ(c.addMiddle(), std::optional<QString>(QStringLiteral("Веќе ти е поставена крајната фирма за компензацијата!")));
    // A second end replaces the first.
    c.setEnd(QStringLiteral("Друг крај"), {}, {});
    EXPECT_EQ(chainOf(c).last(), QStringLiteral("9 E Друг крај"));
    // The replaced end takes its invoice of 100 with it; the new one starts with the empty list it
    // was given.
    EXPECT_TRUE(c.invoicesOf(9).empty());
}

// Each participant's invoices stand for its link to the next one, and the last link leads back to
// S. Reversing keeps S in place, turns the others round and moves the invoices with their links:
// those of participant 4 go to 1, of 3 to 2, of 2 to 3 and of 1 to 4.
TEST(CompensationChainRules, SwitchingTheModelReversesTheChainWithItsLinks)
{
    CompensationChain c;
    build(c, {{QStringLiteral("S"), bills({100}, QStringLiteral("s"))},
              {QStringLiteral("B"), bills({200}, QStringLiteral("b"))},
              {QStringLiteral("C"), bills({300}, QStringLiteral("c"))},
              {QStringLiteral("D"), bills({400}, QStringLiteral("d"))}},
          true);
    ASSERT_EQ(chainOf(c), (QStringList{"1 S S", "2 M B", "3 M C", "4 E D"}));
    c.setModel(CompensationModel::Claims);   // same model: nothing moves
    EXPECT_EQ(chainOf(c), (QStringList{"1 S S", "2 M B", "3 M C", "4 E D"}));

    c.setModel(CompensationModel::Obligations);
    EXPECT_EQ(c.pd, QStringLiteral("D"));
    // The status belongs to the place, not to the firm: B was a middle participant and now closes
    // the chain, while D changes from E to M.
    EXPECT_EQ(chainOf(c), (QStringList{"1 S S", "2 M D", "3 M C", "4 E B"}));
    // S owes D what D claimed from S; D owes C, C owes B, B owes S.
    EXPECT_EQ(compensated(c, 1), QStringList{"d1:400"});
    EXPECT_EQ(compensated(c, 2), QStringList{"c1:300"});
    EXPECT_EQ(compensated(c, 3), QStringList{"b1:200"});
    EXPECT_EQ(compensated(c, 4), QStringList{"s1:100"});
    // The totals move with the links too: D in second place carries the 300 of c1, no longer its
    // former 400.
    EXPECT_EQ(c.participants()[1].iznos, den(300));

    // Reversing twice gives back the first order and its invoices, so switching to and fro loses
    // nothing.
    c.setModel(CompensationModel::Claims);
    EXPECT_EQ(chainOf(c), (QStringList{"1 S S", "2 M B", "3 M C", "4 E D"}));
    EXPECT_EQ(compensated(c, 1), QStringList{"s1:100"});
}

// ---------------------------------------------------------------- the window

class MultiCompensation : public test::PaymentListsTest {
protected:
    // The client's city comes back as the mesto of participant 1 when a chain is started from the
    // window.
    QVariantMap clientColumns() const override { return {{"cl_mesto", QStringLiteral("Скопје")}}; }
    void SetUp() override
    {
        // The base class goes first because the scenario below already uses its session.
        PaymentListsTest::SetUp();
        test::Scenario(db(), shell.session())
            .chart(QStringLiteral("1"), {{QStringLiteral("1200"), QStringLiteral("Купувачи")},
                                         {QStringLiteral("2200"), QStringLiteral("Добавувачи")}})
            .accountPair("1200", "2200", {{"den", 1}, {"dev", 1}})
            .partner(5, QStringLiteral("Алфа ДОО"), {{"fir_mesto", QStringLiteral("Битола")}})
            .partner(7, QStringLiteral("Бета ДООЕЛ"), {{"fir_mesto", QStringLiteral("Охрид")}})
            .partner(9, QStringLiteral("Гама АД"), {{"fir_mesto", QStringLiteral("Прилеп")}});
        // The window is created inside the UI scope and released before it in TearDown(), so the
        // order of these steps matters.
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        form = std::make_unique<money::Tf_multikomp>(shell, clients, ledger, openitems);
    }
    void TearDown() override
    {
        // Left to the destructor, the window and the UI scope would outlive the base class's
        // TearDown(), since a fixture is destroyed only after it.
        form.reset();
        ui.reset();
        PaymentListsTest::TearDown();
    }
    // A customer's invoice (debit on 1200) or a supplier's (credit on 2200).
    void invoice(const char* konto, int firma, const char* opis, qint64 amount)
    {
        const bool customer = QLatin1String(konto).startsWith(u'1');
        // kcg is written out as text and must agree with the Knig, Client and Godina passed beside
        // it. m_lines moves both dates on by a day per invoice, so the order of the calls is the
        // order by date.
        db().exec(data::Sql("insert into gkniga (knig,client,godina,kcg,nalog,konto,firma,cfirma,data,valuta,opis,"
                            "dolguva,pobaruva,svaluta) values (?,?,?,?,'10-0001',?,?,?,?,?,?,?,?,'MKD')",
                            {Knig, Client, Godina, "1001#7#2024", QLatin1String(konto), firma,
                             shell.session().cfirma(firma), QDate(2024, 2, 1).addDays(m_lines),
                             QDate(2024, 3, 1).addDays(m_lines), QLatin1String(opis),
                             QVariant::fromValue(customer ? den(amount) : Currency()),
                             QVariant::fromValue(customer ? Currency() : den(amount))}));
        ++m_lines;
    }

    int m_lines = 0;
    ledger::Dm1OpenItems openitems{test::db()};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<money::Tf_multikomp> form;
};

// Partner 7 drops out of the customers with 199 while partner 5 stays among the suppliers with
// exactly 200, so the limit itself is included. The lists come ordered by falling amount until
// another order is chosen.
TEST_F(MultiCompensation, CandidateListsKeepPartnersOfAtLeast200InTheChosenOrder)
{
    invoice("1200", 5, "A1", 5000);
    invoice("1200", 7, "B1", 199);      // below 200: not a candidate
    invoice("1200", 9, "G1", 8000);
    invoice("2200", 7, "B2", 3000);
    invoice("2200", 5, "A2", 200);
    form->Button1Click();
    EXPECT_EQ(test::gridRows(form->DBGrid1), (QStringList{"9|Гама АД|Прилеп|8.000", "5|Алфа ДОО|Битола|5.000"}));
    EXPECT_EQ(test::gridRows(form->DBGrid2), (QStringList{"7|Бета ДООЕЛ|Охрид|3.000", "5|Алфа ДОО|Битола|200"}));
    // The label shows the smaller of the two selected candidates' amounts: here 8.000 and 3.000.
    EXPECT_EQ(form->Label3->text(), QStringLiteral("3.000"));

    // The choice of order takes effect when Button1 loads the lists again.
    form->RadioButton4->setChecked(true);
    form->Button1Click();
    EXPECT_EQ(test::gridRows(form->DBGrid1), (QStringList{"5|Алфа ДОО|Битола|5.000", "9|Гама АД|Прилеп|8.000"}));
    EXPECT_EQ(form->Label3->text(), QStringLiteral("200"));   // Алфа on both sides
    // Moving to Бета is enough to renew the label, without a reload: the smaller of 5.000 and
    // 3.000.
    test::clickCell(form->DBGrid2, 1, 0);
    EXPECT_EQ(form->Label3->text(), QStringLiteral("3.000"));
}

TEST_F(MultiCompensation, StartAndEndTakeThePartnersOpenInvoices)
{
    invoice("1200", 5, "A-1", 20000);
    invoice("1200", 5, "A-2", 25000);
    invoice("1200", 9, "G-1", 9000);
    invoice("2200", 7, "B-1", 12000);
    form->Button1Click();
    test::doubleClickCell(form->DBGrid1, 0, 0);   // Алфа, the largest claim
    EXPECT_EQ(chainOf(form->chain), (QStringList{"1 S Клиент", "2 M Алфа ДОО"}));
    EXPECT_EQ(compensated(form->chain, 1), (QStringList{"A-1:20000", "A-2:25000"}));
    EXPECT_EQ(form->chain.participants()[0].mesto, QStringLiteral("Скопје"));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("0"));

    // The new middle participant has no name yet but holds place 3, which is why Бета closes the
    // chain as the fourth.
    EXPECT_FALSE(form->chain.addMiddle().has_value());
    test::doubleClickCell(form->DBGrid2, 0, 0);    // Бета closes the chain
    EXPECT_EQ(chainOf(form->chain).last(), QStringLiteral("4 E Бета ДООЕЛ"));
    // The closing link carries the supplier's invoice: what the end claims from the client that
    // started the chain.
    EXPECT_EQ(compensated(form->chain, 4), QStringList{"B-1:12000"});

    form->Label6Click();
    EXPECT_EQ(form->chain.participantCount(), 0);
    EXPECT_EQ(form->Label3->text(), QStringLiteral("0"));
}

TEST_F(MultiCompensation, PlusOneRefusalIsShownAndTheChainStays)
{
    form->Button4Click();
    EXPECT_EQ(ui->dialogs().messages(),
              QStringList{QStringLiteral("Прво активирај [1,2>] за прва фирма со која се прави компензацијата!")});
    EXPECT_EQ(form->chain.participantCount(), 0);
}

TEST_F(MultiCompensation, FourParticipantsPrintOnTwoPagesWithTheModelsWords)
{
    CompensationChain& c = form->chain;
    build(c, {{QStringLiteral("Клиент ДОО"), bills({20000, 25000, 5000})},
              {QStringLiteral("Алфа ДОО"), bills({30000})},
              {QStringLiteral("Бета ДООЕЛ"), bills({42000})},
              {QStringLiteral("Гама АД"), bills({35000})}},
          true);
    // No normaliziraj() is called before this; the statement comes out cut to 30.000, the smallest
    // of 50.000, 30.000, 42.000 and 35.000. F1 and 10.000 of F2 fill that amount, which leaves F3
    // at zero.
    report::PreparedReport pages = c.statement(CompensationModel::Claims);
    ASSERT_EQ(pages.pageCount(), 2);
    const QString first = pages.pageText(0).join(u'\n');
    const QString second = pages.pageText(1).join(u'\n');
    EXPECT_TRUE(first.contains(QStringLiteral("ИЗЈАВА ЗА КОМПЕНЗАЦИЈА")));
    EXPECT_TRUE(first.contains(QStringLiteral("30.000,00")));
    EXPECT_TRUE(first.contains(QStringLiteral("побарува од")));
    EXPECT_TRUE(first.contains(QStringLiteral("доверителот")));
    EXPECT_FALSE(first.contains(QStringLiteral("должи на")));
    EXPECT_TRUE(first.contains(QStringLiteral("1 од 2")));
    EXPECT_TRUE(first.contains(QStringLiteral("Согласност за компензација")));
    EXPECT_TRUE(first.contains(QStringLiteral("Алфа ДОО Битола")));   // the first link's counterpart
    EXPECT_FALSE(first.contains(QStringLiteral("F3")));               // cut to 0: not printed
    EXPECT_TRUE(second.contains(QStringLiteral("Гама АД")));
    EXPECT_TRUE(second.contains(QStringLiteral("Клиент ДОО Скопје")));  // the last link closes on the client
    EXPECT_TRUE(second.contains(QStringLiteral("2 од 2")));
    EXPECT_EQ(data::F(c.QMcmp_nas, "fir4")->asString(), QStringLiteral("Клиент ДОО Скопје"));
    EXPECT_EQ(data::F(c.QMcmp_nas, "kolkufir")->asInteger(), 4);
    EXPECT_EQ(data::F(c.QMcmp_nas, "pd")->asString(), QStringLiteral("P"));
    // The PDF is written only when the environment variable names a directory; otherwise the test
    // leaves no file behind.
    if (const QByteArray shot = qgetenv("KOVRA_SHOT_DIR"); !shot.isEmpty()) {
        EXPECT_TRUE(report::exportPdf(pages, QString::fromLocal8Bit(shot) + QStringLiteral("/frxMulticomp.pdf")));
    }

    // The wording follows the model passed to statement(): nothing has switched the chain with
    // setModel() beforehand.
    report::PreparedReport owed = c.statement(CompensationModel::Obligations);
    const QString text = owed.pageText(0).join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("должи на")));
    EXPECT_TRUE(text.contains(QStringLiteral("должникот")));
    EXPECT_FALSE(text.contains(QStringLiteral("побарува од")));

    // Three participants fit on one page.
    c.removeParticipant(4);
    EXPECT_EQ(c.statement(CompensationModel::Claims).pageCount(), 1);
}

} // namespace
