// The open-items engine over a small journal: what each partner still owes
// or is owed, item by item, in the two-sided list, the compensation
// proposal, the ageing table and the one-partner list; and the ageing rules.

#include "data/sql.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/openitems/openitems.h"
#include "support/qt_print.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <functional>

namespace kovra::test {
namespace {

using core::Currency;
using ledger::OpenItemsSettings;

// Takes month before day: D(2, 10) is 10 February 2025, which twoSided() prints as 10-02. The year
// comes last so that most calls can leave it out.
QDate D(int m, int d, int y = 2025) { return QDate(y, m, d); }

// One journal line, filled by position in the tests, so a new field belongs at the end; put in the
// middle it would shift the values of the calls below. An empty {} in the valuta place leaves an
// invalid date, which line() replaces with the document date.
struct LineSpec {
    int firma;
    QString konto;
    QDate data;
    double dolguva = 0;
    double pobaruva = 0;
    QString opis = {};
    QDate valuta = {};          // the document date when empty
    QString vvrska = {};
    QString svaluta = QStringLiteral("MKD");
    double doleur = 0;
    double pobeur = 0;
};

// Seeds one client with a small chart, three partners and an engine data module, and offers
// helpers to write journal lines and read the result back. The members are public because the case
// lambdas and linkedJournal() work through a plain OpenItemsTest reference.
class OpenItemsTest : public ::testing::Test {
public:
    void SetUp() override
    {
        wipeTables();
        // The pairs decide which accounts count as open items: 1200 stands on the receivable side
        // and 2200 on the payable side, while 1000 belongs to no pair. Partner 9 is the one with
        // plice set, which the natural-persons run below depends on.
        scenario.tenant(1)
            .client(1, QStringLiteral("Клиент ДООЕЛ"))
            .year(2025)
            .chartGroup("000")
            .chart("000", {{"1000", QStringLiteral("Жиро сметка")},
                           {"1200", QStringLiteral("Купувачи во земјата")},
                           {"1210", QStringLiteral("Купувачи во странство")},
                           {"2200", QStringLiteral("Добавувачи во земјата")}})
            .partner(5, QStringLiteral("Алфа ДОО"), {{"fir_mesto", QStringLiteral("Скопје")}})
            .partner(7, QStringLiteral("Бета ДООЕЛ"))
            .partner(9, QStringLiteral("Петре Петров"), {{"plice", 1}})
            .accountPair("1200", "2200", {{"den", 1}, {"dev", 1}})
            .accountPair("1210", "2210", {{"den", 1}, {"dev", 1}})
            .active(1, 2025);
        // These keys have to agree with the fixed (1,1,2025,'1#1#2025') that line() inserts;
        // otherwise the engine would look at another client and find nothing.
        session.knig = 1;
        session.client = 1;
        session.godina = 2025;
        session.grupaf = 1;
        session.grupak = QStringLiteral("000");
        dm = std::make_unique<ledger::Dm1OpenItems>(db());
        // A fixed clock, so an overpayment without a payment date gets 30-06 on whatever day the
        // tests run.
        dm->today = [] { return D(6, 30); };
        // Later than every journal date used here. Tests in which the state date shows up in the
        // result set their own.
        settings.stateDate = D(12, 31);
    }

    // Writes straight to gkniga, without the ledger window or its datasets. All lines land in the
    // same voucher 10-0001 and differ only by what the spec gives.
    void line(const LineSpec& l)
    {
        // Amounts go in as Currency and not as double, so 0.10 is stored as exactly 0.10; the case
        // with three payments of 0.10 depends on it.
        auto amount = [](double v) { return QVariant::fromValue(Currency::fromDouble(v)); };
        // The first five values are fixed, and the twelve placeholders follow the column order
        // from konto to pobeur. The value list has to keep that order, with konto ahead of firma,
        // unlike LineSpec.
        db().exec(data::Sql(QStringLiteral("insert into gkniga (knig,client,godina,kcg,nalog,konto,firma,cfirma,data,"
                                           "valuta,opis,vvrska,dolguva,pobaruva,svaluta,doleur,pobeur) values "
                                           "(1,1,2025,'1#1#2025','10-0001',?,?,?,?,?,?,?,?,?,?,?,?)"),
                            QVariantList{l.konto, l.firma, session.cfirma(l.firma), l.data,
                                         l.valuta.isValid() ? l.valuta : l.data, l.opis, l.vvrska, amount(l.dolguva),
                                         amount(l.pobaruva), l.svaluta, amount(l.doleur), amount(l.pobeur)}));
    }

    // Sets all three options in each call: leaving out hrono or fl19 puts it back to 0 and does
    // not keep an earlier value.
    void clientOptions(int f_otvoreni, int hrono = 0, int fl19 = 0)
    {
        db().exec("update clients set f_otvoreni=?, hrono=?, fl19=? where knig=1 and client=1",
                  {f_otvoreni, hrono, fl19});
    }

    // A new engine for each run. Its results outlive it because they lie in the tables of dm,
    // which the tests read afterwards.
    ledger::OpenItems engine() { return ledger::OpenItems(*dm, session); }

    // MFtemp's open-item columns, one text per row in table order.
    QStringList twoSided()
    {
        // A row reads firma|faktura120|saldo120|del1|data1, followed by the same four for the
        // payable side if there is one. For example 5|Ф-1|0.60|ост|10-02 is partner 5 with 0.60
        // left of Ф-1, due 10 February.
        QStringList rows;
        data::MemTable& t = dm->MFtemp;
        // The walk leaves the table past its last row, so a test that reads fields afterwards has
        // to call first() again.
        for (t.first(); !t.eof(); t.next()) {
            auto s = [&](const char* f) { return t.fieldByName(QLatin1String(f))->asString(); };
            // A null amount gives an empty text and not 0.00, so the expected rows can tell the
            // two apart.
            auto a = [&](const char* f) {
                return t.fieldByName(QLatin1String(f))->isNull() ? QString()
                                                                 : t.fieldByName(QLatin1String(f))->asCurrency().toString(2);
            };
            auto d = [&](const char* f) { return t.fieldByName(QLatin1String(f))->asDate().toString("dd-MM"); };
            // The receivable amount is shown only beside an item name. A row with payables alone
            // therefore starts with the partner and empty places, as in 7|||||ВФ-2, whatever
            // saldo120 holds.
            QString row = s("firma") + u'|' + s("faktura120") + u'|' + (s("faktura120").isEmpty() ? QString() : a("saldo120"))
                + u'|' + s("del1") + u'|' + d("data1");
            // The payable half is left off altogether when there is no item, so rows with
            // receivables alone end at data1.
            if (!s("faktura220").isEmpty())
                row += u'|' + s("faktura220") + u'|' + a("saldo220") + u'|' + s("del2") + u'|' + d("data2");
            rows << row;
        }
        return rows;
    }

    Scenario scenario{db()};
    data::Session session;
    std::unique_ptr<ledger::Dm1OpenItems> dm;
    OpenItemsSettings settings;
};

// One journal and the list it must give. The fixture is passed to given, so that the table of
// cases can be built first and each journal written only when its turn comes.
struct EngineCase {
    const char* name;
    std::function<void(OpenItemsTest&)> given;
    QStringList expected;   // MFtemp rows, as twoSided() shows them
};

TEST_F(OpenItemsTest, TwoSidedListOverASmallJournal)
{
    // Shared by the first two cases, which differ only in the payment and so enclose the tolerance
    // from both sides. The lambdas capture it by reference; it lives as long as the loop below.
    const LineSpec inv1000{5, "1200", D(1, 10), 1000, 0, QStringLiteral("Ф-1"), D(2, 10)};
    const std::vector<EngineCase> cases = {
        {"a remainder of 0.40 counts as paid",
         [&](OpenItemsTest& t) {
             // 1000 less 999.60 leaves 0.40, which is dropped: no row at all, not a row with a
             // small balance.
             t.line(inv1000);
             t.line({5, "1200", D(1, 20), 0, 999.60, QStringLiteral("Извод")});
         },
         {}},
        {"a remainder of 0.60 stays open",
         [&](OpenItemsTest& t) {
             // 1000 less 999.40 leaves 0.60, which is kept. The mark ост tells that the amount is
             // what remains after a part payment; an untouched invoice has an empty mark.
             t.line(inv1000);
             t.line({5, "1200", D(1, 20), 0, 999.40, QStringLiteral("Извод")});
         },
         {"5|Ф-1|0.60|ост|10-02"}},
        {"payments beyond the invoices: one overpayment on the last payment's date",
         [&](OpenItemsTest& t) {
             // 300 and 400 paid against 500 give -200. The date is 15-02, that of the second
             // payment, and not 10-02, on which the invoice was due.
             t.line({5, "1200", D(1, 10), 500, 0, QStringLiteral("Ф-2"), D(2, 10)});
             t.line({5, "1200", D(2, 1), 0, 300, QStringLiteral("Извод")});
             t.line({5, "1200", D(2, 15), 0, 400, QStringLiteral("Извод")});
         },
         {"5|Преплата/Аванс|-200.00||15-02"}},
        {"only negative debits as payments: the overpayment is dated today",
         [&](OpenItemsTest& t) {
             // A negative debit works as a payment: 100 less 300 gives -200. No line has a credit,
             // so there is no payment date to take and the fixed today, 30-06, is used.
             t.line({5, "1200", D(1, 10), 100, 0, QStringLiteral("Ф-3")});
             t.line({5, "1200", D(1, 12), -300, 0, QStringLiteral("Одобрение")});
         },
         {"5|Преплата/Аванс|-200.00||30-06"}},
        {"three payments of 0.10 use up 0.30 exactly: the next invoice is whole",
         [&](OpenItemsTest& t) {
             // Summed as doubles, three times 0.10 is slightly more than 0.30; the excess would
             // touch Ф-5 and could mark it ост. The empty mark in the expected row shows that
             // nothing was taken from it.
             t.line({5, "1200", D(1, 10), 0.30, 0, QStringLiteral("Ф-4")});
             t.line({5, "1200", D(1, 20), 50, 0, QStringLiteral("Ф-5")});
             for (int i = 0; i < 3; ++i)
                 t.line({5, "1200", D(2, 1 + i), 0, 0.10, QStringLiteral("Извод")});
         },
         {"5|Ф-5|50.00||20-01"}},
        {"a partner with 3 receivable and 1 payable items gives 3 rows",
         [&](OpenItemsTest& t) {
             // The two sides are laid next to each other by position, not by amount or date: the
             // first receivable shares its row with the only payable, and the row count is that of
             // the longer side.
             t.line({5, "1200", D(1, 10), 100, 0, QStringLiteral("Ф-6"), D(1, 20)});
             t.line({5, "1200", D(1, 11), 200, 0, QStringLiteral("Ф-7"), D(1, 21)});
             t.line({5, "1200", D(1, 12), 300, 0, QStringLiteral("Ф-8"), D(1, 22)});
             t.line({5, "2200", D(1, 15), 0, 400, QStringLiteral("ВФ-1"), D(2, 15)});
         },
         {"5|Ф-6|100.00||20-01|ВФ-1|400.00||15-02", "5|Ф-7|200.00||21-01", "5|Ф-8|300.00||22-01"}},
        {"a partner with payables only is walked by the payable side alone",
         [&](OpenItemsTest& t) {
             // On a payable account the credit is the invoice and the debit the payment: 400 less
             // 150 leaves 250.
             t.line({7, "2200", D(1, 15), 0, 400, QStringLiteral("ВФ-2"), D(2, 15)});
             t.line({7, "2200", D(1, 25), 150, 0, QStringLiteral("Извод")});
         },
         {"7|||||ВФ-2|250.00|ост|15-02"}},
        {"an account of neither side is passed over and the walk goes on",
         [&](OpenItemsTest& t) {
             // Partner 5 has only the line on 3100, so the walk meets it before partner 7 and must
             // step over it. The pair stays in the database for the cases after this one, which do
             // not use 3100.
             t.scenario.accountPair("3100", "", {{"den", 1}});
             t.line({5, "3100", D(1, 10), 70, 0, QStringLiteral("Залиха")});
             t.line({7, "1200", D(1, 10), 90, 0, QStringLiteral("Ф-9")});
         },
         {"7|Ф-9|90.00||10-01"}},
        {"a line whose partner is not in the register is left out",
         [&](OpenItemsTest& t) {
             // The scenario has no partner 11. His line yields no row and does not stop partner 7
             // from being listed.
             t.line({11, "1200", D(1, 10), 100, 0, QStringLiteral("Ф-12")});
             t.line({7, "1200", D(1, 10), 90, 0, QStringLiteral("Ф-13")});
         },
         {"7|Ф-13|90.00||10-01"}},
        {"items are ordered by due date",
         [&](OpenItemsTest& t) {
             // The later due date is entered first, on the earlier document date, so neither entry
             // order nor document order could give the expected rows.
             t.line({5, "1200", D(1, 10), 100, 0, QStringLiteral("Ф-10"), D(3, 1)});
             t.line({5, "1200", D(1, 11), 200, 0, QStringLiteral("Ф-11"), D(2, 1)});
         },
         {"5|Ф-11|200.00||01-02", "5|Ф-10|100.00||01-03"}},
    };
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the journal is cleared between cases. MFtemp is not, so each run also has to
        // replace the rows of the run before; settings and account pairs carry over.
        db().exec(QStringLiteral("delete from gkniga"));
        c.given(*this);
        engine().kup120220(settings);
        EXPECT_EQ(twoSided(), c.expected);
    }
}

// Invoices A (linked, 100) and B (linked, 200, paid by a linked 200), and C
// without a link (50) with an unlinked payment of 30.
void linkedJournal(OpenItemsTest& t)
{
    // A and B have both a text and a link. The expected lists show which one names the item: the
    // link when matching by link, the text when matching chronologically.
    t.line({5, "1200", D(1, 10), 100, 0, QStringLiteral("Ф-A"), D(2, 10), QStringLiteral("A")});
    t.line({5, "1200", D(1, 20), 200, 0, QStringLiteral("Ф-B"), D(2, 20), QStringLiteral("B")});
    t.line({5, "1200", D(1, 25), 50, 0, QStringLiteral("Ф-C"), D(2, 25)});
    // The empty braces skip the due date, which then becomes the payment's own date, to reach the
    // link place.
    t.line({5, "1200", D(2, 1), 0, 200, QStringLiteral("Извод B"), {}, QStringLiteral("B")});
    t.line({5, "1200", D(2, 2), 0, 30, QStringLiteral("Извод")});
}

// By link, the 200 linked to B clears B alone and A stays whole at 100. The unlinked 30 goes to
// the unlinked C, leaving 20 of its 50.
TEST_F(OpenItemsTest, MatchingByLinkOrChronologically)
{
    struct Case {
        const char* name;
        int f_otvoreni, hrono;
        QStringList expected;
    };
    // Chronologically the 230 paid is one sum: A takes 100, B the remaining 130 and keeps 70, and
    // C is untouched. The third case must equal the second, because hrono outweighs f_otvoreni.
    const std::vector<Case> cases = {
        {"by link: a linked payment counts against its invoice only", 1, 0,
         {"5|A|100.00||10-02", "5|Ф-C|20.00|ост|25-02"}},
        {"chronologically: payments used up in journal order", 0, 0, {"5|Ф-B|70.00|ост|20-02", "5|Ф-C|50.00||25-02"}},
        {"hrono: chronologically for now although the client links", 1, 1,
         {"5|Ф-B|70.00|ост|20-02", "5|Ф-C|50.00||25-02"}},
    };
    // Written once for all cases: only the client's options change, so any difference between the
    // lists comes from the matching rule.
    linkedJournal(*this);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clientOptions(c.f_otvoreni, c.hrono);
        engine().kup120220(settings);
        EXPECT_EQ(twoSided(), c.expected);
    }
}

// A payment whose link has no invoice becomes an item of its own with a negative balance. There is
// no invoice to give a name or due date, so the link names it.
TEST_F(OpenItemsTest, LinkWithoutInvoiceLineTakesStateDateAndKey)
{
    clientOptions(1);
    line({5, "1200", D(1, 10), 0, 80, QStringLiteral("Аванс"), {}, QStringLiteral("X-9")});
    // Differs from both the payment's date and the fixed today, so 31-03 in the result can only
    // come from here.
    settings.stateDate = D(3, 31);
    engine().kup120220(settings);
    EXPECT_EQ(twoSided(), QStringList{"5|X-9|-80.00||31-03"});
}

// With fl19 set, a payment without a link does not stay an overpayment next to open linked
// invoices. The 300 first covers I1 with 200, which vanishes from the list, and the other 100
// brings I2 from 500 to 400.
TEST_F(OpenItemsTest, OverpaymentSpreadOverOpenInvoices)
{
    clientOptions(1, 0, 1);
    line({5, "1200", D(1, 10), 200, 0, QStringLiteral("Ф-1"), D(2, 1), QStringLiteral("I1")});
    line({5, "1200", D(1, 11), 500, 0, QStringLiteral("Ф-2"), D(3, 1), QStringLiteral("I2")});
    line({5, "1200", D(1, 5), 0, 300, QStringLiteral("Извод")});
    engine().kup120220(settings);
    EXPECT_EQ(twoSided(), QStringList{"5|I2|400.00|ост|01-03"});
}

// A compensation can cover no more than the smaller side: 800 receivable against 500 payable gives
// 500. Ф-1 goes in with its whole 300 and Ф-2 with 200 of its 500, marked дел for a part; both
// sides then add up to 500.
TEST_F(OpenItemsTest, CompensationProposal)
{
    line({5, "1200", D(1, 10), 300, 0, QStringLiteral("Ф-1"), D(2, 1)});
    line({5, "1200", D(1, 11), 500, 0, QStringLiteral("Ф-2"), D(3, 1)});
    line({5, "2200", D(1, 12), 0, 500, QStringLiteral("ВФ-1"), D(2, 15)});
    settings.komp = true;
    engine().kup120220(settings);
    EXPECT_EQ(twoSided(), (QStringList{"5|Ф-1|300.00||01-02|ВФ-1|500.00||15-02", "5|Ф-2|200.00|дел|01-03"}));
    data::MemTable& t = dm->MFtemp;
    // twoSided() has left the table at its end; the fields below are those of the first row.
    t.first();
    EXPECT_EQ(t.fieldByName("dolzi220")->asCurrency(), Currency::fromUnits(500));
    // In this list the account column carries the partner number as well, separated by a space;
    // the one-partner list further down has the account alone.
    EXPECT_EQ(t.fieldByName("konto120")->asString(), "1200 5");
    EXPECT_EQ(t.fieldByName("konto220")->asString(), "2200 5");
}

// Folding treats 1200 and 1210 as one group: 300 and 200 receivable against 450 payable. Ф-1 goes
// in whole and L1 with the remaining 150, so that both sides make 450.
TEST_F(OpenItemsTest, FoldedAccountsKeepTheLinksOfEveryAccount)
{
    // 1210's linked invoice counts in the proposal although the group's
    // first account is 1200.
    clientOptions(1);
    line({5, "1200", D(1, 10), 300, 0, QStringLiteral("Ф-1"), D(2, 1)});
    line({5, "1210", D(1, 11), 200, 0, QStringLiteral("Ф-2"), D(3, 1), QStringLiteral("L1")});
    line({5, "2200", D(1, 12), 0, 450, QStringLiteral("ВФ-1"), D(2, 15)});
    settings.komp = true;
    settings.foldAccounts = true;
    engine().kup120220(settings);
    EXPECT_EQ(twoSided(), (QStringList{"5|Ф-1|300.00||01-02|ВФ-1|450.00||15-02", "5|L1|150.00|дел|01-03"}));
}

// Runs three choices over the same three lines. The settings carry over from one run to the next,
// so each block changes only what differs from the block before.
TEST_F(OpenItemsTest, PartChoicesAndTheirCurrencyTexts)
{
    line({5, "1200", D(1, 10), 100, 0, QStringLiteral("Ф-1"), D(2, 1)});
    line({5, "2200", D(1, 12), 0, 40, QStringLiteral("ВФ-1"), D(2, 15)});
    line({9, "1200", D(1, 10), 70, 0, QStringLiteral("Ф-лице"), D(2, 1)});

    // Without customers only the payable of partner 5 is left; the receivables of partners 5 and 9
    // both go.
    settings.customers = false;
    engine().kup120220(settings);
    EXPECT_EQ(twoSided(), QStringList{"5|||||ВФ-1|40.00||15-02"});
    dm->MFtemp.first();
    // The two-sided list pads the currency text with two spaces, while the ageing table below
    // holds it bare. The comparisons are exact, so the spaces matter.
    EXPECT_EQ(dm->MFtemp.fieldByName("svaluta")->asString(), "ден  ");

    settings.customers = true;
    // Turns the choice round: partner 9 alone is listed, and partner 5 drops out although
    // customers are wanted again.
    settings.naturalPersons = true;
    settings.invoicesUpTo = D(12, 31);
    engine().kup120220(settings);
    EXPECT_EQ(twoSided(), QStringList{"9|Ф-лице|70.00||01-02"});

    settings.naturalPersons = false;
    // This run is read from Misp3, with one row for each item of partner 5: the receivable first,
    // then the payable.
    settings.dospevanje = 1;
    engine().kup120220(settings);
    data::MemTable& m = dm->Misp3;
    ASSERT_EQ(m.recordCount(), 2);
    m.first();
    EXPECT_EQ(m.fieldByName("svaluta")->asString(), "ден");
    EXPECT_EQ(m.fieldByName("kupdob")->asString(), "1200");
    m.next();
    // The payable row carries -1, and its text is built from the account number.
    EXPECT_EQ(m.fieldByName("koef")->asInteger(), -1);
    EXPECT_EQ(m.fieldByName("opis")->asString(), "2200-обврски");
}

// The first run leaves one row as a witness. The second must throw before it empties MFtemp, so
// the operator keeps the last good list.
TEST_F(OpenItemsTest, ARunWithoutAValidDateChangesNothing)
{
    line({5, "1200", D(1, 10), 100, 0, QStringLiteral("Ф-1"), D(2, 1)});
    engine().kup120220(settings);
    ASSERT_EQ(dm->MFtemp.recordCount(), 1);
    settings.stateDate = QDate();
    EXPECT_THROW(engine().kup120220(settings), ledger::OpenItemsError);
    EXPECT_EQ(dm->MFtemp.recordCount(), 1);
}

// ---- ageing

TEST_F(OpenItemsTest, AgeingBucketsOnTheStateDate)
{
    struct Case {
        QDate valuta;
        QStringList filled;   // the ageing columns that hold the amount
    };
    // State date is 31 March. Due in 10 days falls in dosp6 and in 11 in dosp5; due that day or
    // earlier goes to dosp7. Items not overdue fill ndosp0, and one day late fills ndosp1. At 91
    // and 366 days ndosp4 is filled both times, together with ndosp6 or ndosp7, which divide it
    // further.
    const std::vector<Case> cases = {
        {D(4, 10), {"dosp6", "ndosp0"}},
        {D(4, 11), {"dosp5", "ndosp0"}},
        {D(3, 31), {"dosp7", "ndosp0"}},
        {D(3, 30), {"dosp7", "ndosp1"}},
        {D(3, 31).addDays(-91), {"dosp7", "ndosp4", "ndosp6"}},
        {D(3, 31).addDays(-366), {"dosp7", "ndosp4", "ndosp7"}},
    };
    // All fifteen columns are looked at, so an amount that lands in an extra column fails the case
    // too. The expected lists have to name their columns in this order.
    const QStringList buckets = {"dosp1", "dosp2", "dosp3", "dosp4", "dosp5", "dosp6", "dosp7", "ndosp0", "ndosp1",
                                 "ndosp2", "ndosp3", "ndosp4", "ndosp5", "ndosp6", "ndosp7"};
    // Set on the module directly because no engine runs here: the ageing columns are filled by the
    // table itself when a row is posted.
    dm->stateDate = D(3, 31);
    data::MemTable& m = dm->Misp3;
    auto filled = [&] {
        QStringList f;
        for (const QString& b : buckets)
            if (m.fieldByName(b)->asFloat() != 0)
                f << b;
        return f;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valuta.toString("dd-MM-yyyy").toStdString());
        m.emptyTable();
        m.append();
        m.fieldByName("datafak")->setAsDate(D(1, 1, 2024));
        m.fieldByName("valuta")->setAsDate(c.valuta);
        m.fieldByName("iznosfak")->setAsCurrency(Currency::fromUnits(1000));
        m.post();
        EXPECT_EQ(filled(), c.filled);
    }
    // Posted again after its due date moved: one overdue bucket only.
    m.edit();
    // 20 March is 11 days before the state date. The row comes from the last case with ndosp4 and
    // ndosp7 filled, so posting has to clear the old columns as well as fill the new one.
    m.fieldByName("valuta")->setAsDate(D(3, 20));
    m.post();
    EXPECT_EQ(filled(), (QStringList{"dosp7", "ndosp1"}));
    EXPECT_EQ(m.fieldByName("ndosp1")->asInteger(), 1000);
}

TEST_F(OpenItemsTest, AgeByCalendarYears)
{
    struct Case {
        QDate datafak;
        const char* bucket;
    };
    // The year of the invoice decides: 2025 goes to dosp5, and each year back moves one column
    // down. 2021 is four years back and goes to dosp1.
    const std::vector<Case> cases = {{D(5, 1, 2024), "dosp4"}, {D(5, 1, 2023), "dosp3"}, {D(5, 1, 2025), "dosp5"},
                                     {D(5, 1, 2021), "dosp1"}};
    data::MemTable& m = dm->Misp4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bucket);
        m.emptyTable();
        m.append();
        m.fieldByName("datafak")->setAsDate(c.datafak);
        m.fieldByName("iznosfak")->setAsCurrency(Currency::fromUnits(10));
        m.post();
        // Checked both ways: the named column must hold the amount and the other four must be
        // zero. qstrcmp compares the texts, since equal literals need not share an address.
        for (const char* b : {"dosp1", "dosp2", "dosp3", "dosp4", "dosp5"})
            EXPECT_EQ(m.fieldByName(b)->asFloat() != 0, qstrcmp(b, c.bucket) == 0) << b;
    }
}

// ---- one partner's list and the partner balances

TEST_F(OpenItemsTest, OnePartnerListCarriesBothAmounts)
{
    struct Case {
        const char* name;
        std::vector<LineSpec> lines;
        QStringList expected;   // faktura|saldo120|dolzi120|del1|konto120
    };
    // The denar and the currency balance are kept apart. In the second case the payment has 0
    // denars and 40 in currency, so 6150 stays whole while 100 less 40 leaves 60, enough for the
    // mark ост. In the third there is no invoice, and the 50 paid shows as -50 with 0.00 denars.
    const std::vector<Case> cases = {
        {"bank lines before the first paired account are passed over",
         {{5, "1000", D(1, 5), 0, 50, QStringLiteral("Банка"), {}, {}, QStringLiteral("EUR")},
          {5, "1200", D(1, 10), 500, 0, QStringLiteral("Ф-1"), {}, {}, QStringLiteral("EUR")}},
         {"Ф-1|500.00|0.00||1200"}},
        {"paid in currency only: the whole denar amount, the currency remainder",
         {{5, "1200", D(1, 10), 6150, 0, QStringLiteral("Ф-2"), {}, {}, QStringLiteral("EUR"), 100, 0},
          {5, "1200", D(1, 20), 0, 0, QStringLiteral("Извод"), {}, {}, QStringLiteral("EUR"), 0, 40}},
         {"Ф-2|6150.00|60.00|ост|1200"}},
        {"an overpayment in currency only",
         {{5, "1200", D(1, 20), 0, 0, QStringLiteral("Извод"), {}, {}, QStringLiteral("EUR"), 0, 50}},
         {"Преплата|0.00|-50.00||1200"}},
    };
    // kup120220a lists the one partner named here; the bank line in the first case carries the
    // same partner and is left out because of its account.
    settings.partner = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("delete from gkniga"));
        for (const LineSpec& l : c.lines)
            line(l);
        engine().kup120220a(settings);
        QStringList rows;
        data::MemTable& t = dm->MFtemp;
        for (t.first(); !t.eof(); t.next())
            rows << t.fieldByName("faktura120")->asString() + u'|' + t.fieldByName("saldo120")->asCurrency().toString(2)
                    + u'|' + t.fieldByName("dolzi120")->asCurrency().toString(2) + u'|'
                    + t.fieldByName("del1")->asString() + u'|' + t.fieldByName("konto120")->asString();
        EXPECT_EQ(rows, c.expected);
    }
    // These checks read the table as the last case left it, so they hold for the overpayment row.
    // In this list data2 carries the state date, where the two-sided list has the payable's due
    // date.
    dm->MFtemp.first();
    EXPECT_EQ(dm->MFtemp.fieldByName("zbirno")->asString(), QStringLiteral("Купувачи во земјата"));
    EXPECT_EQ(dm->MFtemp.fieldByName("data2")->asDate(), settings.stateDate);
}

// The lines are entered in neither order, so the result shows the sorting: by partner and then
// currency, or by currency and then partner.
TEST_F(OpenItemsTest, PartnerBalancesOrderedByPartnerOrCurrency)
{
    line({7, "1200", D(1, 10), 100, 0, QStringLiteral("Ф-1"), {}, {}, QStringLiteral("EUR")});
    line({5, "1200", D(1, 10), 300, 0, QStringLiteral("Ф-2"), {}, {}, QStringLiteral("MKD")});
    line({5, "1200", D(1, 11), 200, 0, QStringLiteral("Ф-3"), {}, {}, QStringLiteral("EUR")});
    auto order = [&] {
        QStringList rows;
        data::Query& q = dm->Qkum15;
        for (q.first(); !q.eof(); q.next())
            rows << q.fieldByName("firma")->asString() + u'/' + q.fieldByName("svaluta")->asString() + u'/'
                    + q.fieldByName("saldo")->asCurrency().toString(2);
        return rows;
    };
    settings.pofirmi = true;
    engine().predkalk2(settings);
    EXPECT_EQ(order(), (QStringList{"5/EUR/200.00", "5/MKD/300.00", "7/EUR/100.00"}));
    settings.pofirmi = false;
    engine().predkalk2(settings);
    EXPECT_EQ(order(), (QStringList{"5/EUR/200.00", "7/EUR/100.00", "5/MKD/300.00"}));
}

TEST_F(OpenItemsTest, ReadersOfTheOpenItems)
{
    line({5, "1200", D(1, 10), 100, 0, QStringLiteral("Ф-1"), D(2, 1)});
    line({5, "1200", D(1, 11), 50, 0, QStringLiteral("Ф-2"), D(2, 2)});
    line({5, "2200", D(1, 12), 0, 30, QStringLiteral("ВФ-1"), D(2, 15)});
    // The due dates in this journal lie before this date, so the days overdue come out positive.
    settings.stateDate = D(3, 1);
    engine().kup120220(settings);
    // Opened again after the run, so that the sum is taken over the new rows of MFtemp: 100 and 50
    // receivable less 30 payable make 120.
    dm->QMQftsum1.close();
    dm->QMQftsum1.open();
    ASSERT_EQ(dm->QMQftsum1.recordCount(), 1);
    EXPECT_EQ(dm->QMQftsum1.fieldByName("saldo12")->asCurrency(), Currency::fromUnits(120));
    dm->MFtemp.first();
    EXPECT_EQ(dm->MFtemp.fieldByName("denv1")->asInteger(), 28);   // 01-02 to 01-03
}

} // namespace
} // namespace kovra::test
