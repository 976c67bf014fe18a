// The farm buy-off: the net and gross of a note by its income kind's rates,
// the tax kept in the header, scaling the lines, the client's kind, the
// notes into e-PDD returns and the buy-off's prints.

#include "goods/buyoff/buyoff.h"
#include "goods/buyoff/buyoff_print.h"
#include "../goods_receipt_fixture.h"

#include "data/guard.h"

namespace kovra::goods::testing {
namespace {

using ledger::IncomeKind;
using Given = ledger::EpddLineInput::Given;

// Builds an income kind in memory, so the rules can be checked without a database. The rate is
// given in whole per cent; the deduction and the second rate are parsed from text and may hold
// decimals. The defaults of 0 for procent1 and granica1 stand for a kind without a limit, where
// one rate covers the whole base.
IncomeKind kind(int procent, const char* poslob, const char* procent1 = "0", qint64 granica1 = 0)
{
    IncomeKind k;
    k.podprih_kodc = QStringLiteral("S4.2.");
    k.procent = core::Currency::fromUnits(procent);
    k.poslob = core::Currency::fromString(QLatin1String(poslob));
    k.procent1 = core::Currency::fromString(QLatin1String(procent1));
    k.granica1 = granica1;
    return k;
}

TEST(BuyOffRules, ConversionsBetweenGrossAndNet)
{
    // Each row holds two separate conversions, because rounding to whole units keeps them from
    // being exact inverses. With 10 % and a deduction of 60 %, a gross of 10,000 leaves a base of
    // 4,000, a tax of 400 and a net of 9,600; a net of 10,000 is divided by 0.96 and gives
    // 10,416.67, rounded to 10,417. Above the limit, 3,000 pays 100 on the first 1,000 and 400 on
    // the other 2,000, which leaves 2,500.
    const struct {
        IncomeKind kind;
        qint64 gross, net;      // b2n(gross) = net
        qint64 netIn, grossOut; // n2b(netIn) = grossOut
    } cases[] = {
        {kind(10, "60"), 10000, 9600, 10000, 10417},
        {kind(10, "0"), 1000, 900, 900, 1000},
        {kind(10, "0"), 5, 4, 4, 4},                       // 4.5 halves to even; 4 / 0.9 = 4.44
        // Above the limit of 1,000 the base beyond it is taxed at 20 %.
        {kind(10, "0", "20", 1000), 3000, 2500, 2500, 3000},
        {kind(10, "0", "20", 1000), 1000, 900, 900, 1000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ledger::epdd_b2n(c.kind, c.gross), c.net) << c.gross;
        EXPECT_EQ(ledger::epdd_n2b(c.kind, c.netIn), c.grossOut) << c.netIn;
    }
    // The exempt part of the gross is not taxed.
    EXPECT_EQ(ledger::epdd_b2n(kind(10, "0"), 1000, 400), 940);
    // The way back takes the exempt 400 off the net before dividing: 540 / 0.9 = 600, and 600 +
    // 400 = 1,000. Dividing the whole 940 would give 1,044.
    EXPECT_EQ(ledger::epdd_n2b(kind(10, "0"), 940, 400), 1000);
    // Nothing for no kind or an amount of 0 or less.
    EXPECT_EQ(ledger::epdd_b2n(std::nullopt, 1000), 0);
    EXPECT_EQ(ledger::epdd_n2b(kind(10, "60"), 0), 0);
    EXPECT_EQ(ledger::epdd_b2n(kind(10, "60"), -10), 0);
}

TEST(BuyOffRules, AmountsOfANoteInBothViewsKeepTheSign)
{
    // The same total is read twice: as a gross, from which the tax is taken, and as a net, to
    // which it is added. Hence one total of 10,000 gives two taxes, 400 and 417.
    const BuyOffAmounts plus = buyOffAmounts(kind(10, "60"), 10000);
    EXPECT_EQ((std::vector<qint64>{plus.grossGross, plus.grossNet, plus.grossTax}), (std::vector<qint64>{10000, 9600, 400}));
    EXPECT_EQ((std::vector<qint64>{plus.netNet, plus.netGross, plus.netTax}), (std::vector<qint64>{10000, 10417, 417}));
    // The conversions give 0 for a negative amount, so the sign has to be handled outside them. A
    // note of -10,000 must mirror the positive one exactly, rounding included.
    const BuyOffAmounts minus = buyOffAmounts(kind(10, "60"), -10000);
    EXPECT_EQ((std::vector<qint64>{minus.grossNet, minus.grossTax, minus.netGross, minus.netTax}),
              (std::vector<qint64>{-9600, -400, -10417, -417}));
    // An unknown code: the whole total is tax in the gross view, its
    // negative in the net view.
    const BuyOffAmounts unknown = buyOffAmounts(std::nullopt, 500);
    // Without a kind both conversions return 0, and each tax is a gross less a net: 500 - 0 in the
    // gross view, 0 - 500 in the net view.
    EXPECT_EQ(unknown.grossTax, 500);
    EXPECT_EQ(unknown.netTax, -500);
}

TEST(BuyOffRules, KindsAppleYearsAndRegisterCaption)
{
    EXPECT_EQ(buyOffCode(1), QStringLiteral("S4.1."));
    EXPECT_EQ(buyOffCode(3), QStringLiteral("S11.1."));
    EXPECT_EQ(buyOffCode(0), QStringLiteral("S4.2."));
    EXPECT_EQ(buyOffRegisterCaption(QStringLiteral("S11.1.")), QStringLiteral("корисен цврст отпад"));
    // A code that has no caption of its own gives an empty text rather than an error.
    EXPECT_EQ(buyOffRegisterCaption(QStringLiteral("S3.3.")), QString());
    // The pair of years turns over between 30 June and 1 July: with 2025 given, the last day of
    // June still belongs to 2024/2025.
    EXPECT_EQ(appleYears(2025, QDate(2025, 6, 30)), std::make_pair(2024, 2025));
    EXPECT_EQ(appleYears(2025, QDate(2025, 7, 1)), std::make_pair(2025, 2026));
}

// Fixture for buy-off notes, the receipts whose dok is 'otkb'. It registers one income kind and
// makes it the current one, so a total of 10,000 has a tax of 400 as gross and 417 as net in the
// tests below.
class BuyOffTest : public ReceiptTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: the statements below need its database and change its
        // user u1.
        ReceiptTest::SetUp();
        // Income 10 %, standard deduction 60 %, no limit.
        db().exec(QStringLiteral("insert into podprihodi (prihod_kodc, podprih_kod, podprih_kodc, procent, procent1,"
                                 " granica1, poslob) values ('S4', 142, 'S4.2.', 10, 0, 0, 60)"));
        // e-PDD returns are the bookkeeping's: the operator has its right too.
        db().exec(QStringLiteral("update users set f01=1 where user_id='u1'"));
        // Must equal the podprih_kodc inserted above. With a code that has no row, the whole total
        // would count as tax.
        goods.otkupKod = QStringLiteral("S4.2.");
        // The clock is fixed because a new return takes its dates from it; the period transfer
        // below expects 2025-03-15.
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
    }
    // Stores a note with one line of article A1 and the given total. The total is set on the
    // header and is not worked out from the line. The text in more continues the same list of
    // assignments, so it has to begin with a comma.
    QString note(int broj, const char* vkup3, QDate data = QDate(2025, 3, 1), const QString& more = {})
    {
        // The partner's key as typing the partner leaves it.
        return receipt(QStringLiteral("M1"), QStringLiteral("otkb"), {{"A1", {{"kol0", "1"}}}},
                       QStringLiteral("vkup3=%1, cfirma=(select cfirma from firmi where firma=55)%2")
                           .arg(QLatin1String(vkup3), more),
                       broj, data);
    }
    // Reads one header column as a whole number; a fraction would be cut off. The column name is
    // put into the statement's text, since a name cannot be bound as a value, while broj is bound.
    qint64 header(const char* column, int broj = 1)
    {
        return stored(QStringLiteral("select %1 from dok1 where dok='otkb' and broj=?").arg(QLatin1String(column)), {broj})
            .toDouble();
    }
};

TEST_F(BuyOffTest, TheGrossViewsTaxIsKeptInTheHeader)
{
    note(1, "10000");
    open(QStringLiteral("M1"), QStringLiteral("otkb"));
    const BuyOffAmounts& a = goods.osvezi_otkup();
    EXPECT_EQ(a.grossTax, 400);
    EXPECT_EQ(header("tros7"), 400);
    // Refreshing the view writes two header columns: the tax into tros7 and the net that remains
    // into pobaruva_f.
    EXPECT_EQ(header("pobaruva_f"), 9600);
    // The net view's tax stored by its click; the same value again writes nothing.
    EXPECT_TRUE(goods.storeBuyOffTax(a.netTax));
    EXPECT_EQ(header("tros7"), 417);
    // The result tells whether something was written, so false here means that the stored value
    // was already 417.
    EXPECT_FALSE(goods.storeBuyOffTax(417));
}

TEST_F(BuyOffTest, APostedNoteOrAnotherKindStoresNothing)
{
    note(1, "10000", QDate(2025, 3, 1), QStringLiteral(", nalog='0001'"));
    open(QStringLiteral("M1"), QStringLiteral("otkb"));
    // With a voucher number in nalog the amounts are still worked out for display; it is the
    // storing that is held back, both in the refresh and in a direct call.
    EXPECT_EQ(goods.osvezi_otkup().grossTax, 400);
    EXPECT_EQ(header("tros7"), 0);
    EXPECT_FALSE(goods.storeBuyOffTax(400));

    clearReceipts();
    receipt(QStringLiteral("M1"), QStringLiteral("prd"), {{"A1", {{"kol0", "1"}}}}, QStringLiteral("vkup3=10000"));
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    goods.osvezi_otkup();
    // The same total on a receipt of kind prd: the refresh runs, yet tros7 keeps its 0.
    EXPECT_EQ(stored(QStringLiteral("select tros7 from dok1 where dok='prd'")), QStringLiteral("0"));
}

TEST_F(BuyOffTest, TakingThePersonalTaxOffScalesEveryLine)
{
    // Both price and amount pairs are filled on two unequal lines, so that scaling by a factor can
    // be told from taking the tax off one line.
    const std::vector<ReceiptLine> lines{
        {"A1", {{"kol0", "1"}, {"cena02", "6000"}, {"iznos02", "6000"}, {"cena01", "6000"}, {"iznos01", "6000"}}},
        {"A3", {{"kol0", "1"}, {"cena02", "4000"}, {"iznos02", "4000"}, {"cena01", "4000"}, {"iznos01", "4000"}}}};
    receipt(QStringLiteral("M1"), QStringLiteral("otkb"), lines, QStringLiteral("vkup3=10000, osn0=10000"));
    open(QStringLiteral("M1"), QStringLiteral("otkb"));
    goods.scaleBuyOff(true);
    // The factor is net over gross, 9,600 / 10,000 = 0.96, so 6,000 becomes 5,760 and 4,000
    // becomes 3,840. Together they give the new header total of 9,600.
    EXPECT_EQ(stored(QStringLiteral("select group_concat(iznos02 order by iddok2) from dok2")),
              QStringLiteral("5760.0000,3840.0000"));
    EXPECT_EQ(header("vkup3"), 9600);
    // The tax of the scaled note: 9,600 gross is 9,216 net.
    EXPECT_EQ(header("tros7"), 384);
}

TEST_F(BuyOffTest, ChoosingAKindKeepsItForTheClient)
{
    clientFlags(0, 0);   // the client's row open, as after the login
    // The number is what the client's row keeps, and the code derived from it is what the session
    // uses. The choice does not depend on a registered kind: S11.1. has no row here.
    goods.chooseBuyOffKind(3);
    EXPECT_EQ(goods.otkupKod, QStringLiteral("S11.1."));
    EXPECT_EQ(stored(QStringLiteral("select vidotkup from clients where client=1")), QStringLiteral("3"));
}

TEST_F(BuyOffTest, NotesOfAPeriodGoIntoOneNewReturnOnce)
{
    // A second partner shows that one return takes lines of several partners: note 2 is moved to
    // partner 56 below.
    scenario.partner(56, QStringLiteral("Одгледувач"));
    note(1, "10000");
    note(2, "5000", QDate(2025, 3, 2));
    note(3, "0", QDate(2025, 3, 3));
    note(4, "2500", QDate(2025, 3, 4));
    note(5, "7000", QDate(2025, 5, 1));   // outside the period
    db().exec(QStringLiteral("update dok1 set firma=56 where broj=2"));
    open(QStringLiteral("M1"), QStringLiteral("otkb"));
    goods.epddTarget = EpddTarget::New;

    // Notes 1, 2 and 4 become lines. Note 3 has a total of 0 and note 5 is dated in May, so
    // neither is declared.
    const auto r = goods.buyOffPeriodToEpdd(QDate(2025, 3, 1), QDate(2025, 3, 31));
    EXPECT_EQ(r.lines, 3);
    EXPECT_EQ(stored(QStringLiteral("select count(*) from epdd1")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("select group_concat(concat(firma,':',opis,':',round(bruto),':',round(neto),':',round(pdd),':',"
                                    "prihod_kodc,':',podprih_kod) order by idepdd2) from epdd2")),
              QStringLiteral("55:Откуп 1:10000:9600:400:S4:142,56:Откуп 2:5000:4800:200:S4:142,"
                             "55:Откуп 4:2500:2400:100:S4:142"));
    // The notes' totals are declared as gross, so the lines must add up to the notes up to number
    // 4: 10,000 + 5,000 + 0 + 2,500 = 17,500.
    EXPECT_EQ(stored(QStringLiteral("select sum(bruto) from epdd2")).toDouble(),
              stored(QStringLiteral("select sum(vkup3) from dok1 where broj<5")).toDouble());
    // The header carries the sums of its lines, the first note's description as its remark and the
    // clock's day as both dates, not the dates of the notes.
    EXPECT_EQ(stored(QStringLiteral("select concat(round(bruto),':',round(neto),':',round(pdd),':',zabeleska,':',dataod,':',datado)"
                                    " from epdd1")),
              QStringLiteral("17500:16800:700:Откуп 1:2025-03-15:2025-03-15"));
    // Creating a return moves the target on from New, so a further transfer does not open another
    // one.
    EXPECT_EQ(goods.epddTarget, EpddTarget::Current);

    // A second run declares nothing twice and says which notes it skipped.
    const auto again = goods.buyOffPeriodToEpdd(QDate(2025, 3, 1), QDate(2025, 3, 31));
    EXPECT_EQ(again.lines, 0);
    // Note 3 is absent here as well: skipped lists notes already declared, not notes without an
    // amount.
    EXPECT_EQ(again.skipped, (std::vector<qint64>{1, 2, 4}));
    EXPECT_EQ(stored(QStringLiteral("select count(*) from epdd2")), QStringLiteral("3"));
}

TEST_F(BuyOffTest, OneNoteAsNetOrGrossIntoTheChosenReturn)
{
    note(1, "10000");
    open(QStringLiteral("M1"), QStringLiteral("otkb"));
    goods.epddTarget = EpddTarget::New;
    // Given::Net reads the total as what the partner receives, so the line's gross becomes 10,417;
    // Given::Gross below leaves a net of 9,600.
    ASSERT_TRUE(goods.buyOffToEpdd(Given::Net));
    // Last has to find the return just made; a second row in epdd1 would mean that it opened a new
    // one.
    goods.epddTarget = EpddTarget::Last;
    ASSERT_TRUE(goods.buyOffToEpdd(Given::Gross));
    EXPECT_EQ(stored(QStringLiteral("select count(*) from epdd1")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("select group_concat(concat(round(neto),'/',round(bruto)) order by idepdd2) from epdd2")),
              QStringLiteral("10000/10417,9600/10000"));

    // A return with a voucher takes no more lines.
    db().exec(QStringLiteral("update epdd1 set nalog='0007'"));
    EXPECT_THROW(goods.buyOffToEpdd(Given::Gross), data::Refused);
    // The refusal must come without a trace: the two earlier lines stay and no third is added.
    EXPECT_EQ(stored(QStringLiteral("select count(*) from epdd2")), QStringLiteral("2"));
}

TEST_F(BuyOffTest, AnOperatorWithoutTheFinanceRightWritesNoReturn)
{
    db().exec(QStringLiteral("update users set f01=0 where user_id='u1'"));
    note(1, "10000");
    open(QStringLiteral("M1"), QStringLiteral("otkb"));
    EXPECT_THROW(goods.buyOffPeriodToEpdd(QDate(2025, 3, 1), QDate(2025, 3, 31)), data::Refused);
    // A new return needs a header before its lines, so an empty epdd1 shows that the refusal
    // leaves no header behind either.
    EXPECT_EQ(stored(QStringLiteral("select count(*) from epdd1")), QStringLiteral("0"));
}

TEST_F(BuyOffTest, EveryLayoutRendersOnANote)
{
    // The rows are completed before open(), so that the queries handed to the prints already read
    // these values.
    db().exec(QStringLiteral("update firmi set fir_edb='1234567890123', fir_mesto='Струга' where firma=55"));
    note(1, "10000", QDate(2025, 3, 1), QStringLiteral(", tros7=400, pobaruva_f=9600"));
    db().exec(QStringLiteral("update dok2 set iznos02=10000, kol0=50"));
    open(QStringLiteral("M1"), QStringLiteral("otkb"));
    // The layouts take the partner's data from Qfirmi, which therefore has to stand on partner 55
    // before printing.
    goods.postavi_firma(55);
    BuyOffPrint p;
    p.klient = QStringLiteral("Клиент");
    p.opis1 = buyOffGoodsText(goods.Qvlez2);
    // Each article name is followed by a comma and a blank, the last one included.
    EXPECT_EQ(p.opis1, QStringLiteral("Брашно, "));
    for (const char* layout : {"frxRotk_izj", "frxRotk_bel"}) {
        const auto pages = printBuyOffNote(QLatin1String(layout), goods.Qvlez1, goods.Qvlez2, ledger.Qfirmi, p);
        EXPECT_FALSE(pages.find(0, QStringLiteral("Брашно")).empty()) << layout;
        EXPECT_FALSE(pages.find(0, QStringLiteral("1234567890123")).empty()) << layout;
    }
    // For the apple layout color1 and color2 carry the two years, printed as one pair.
    p.color1 = 2024;
    p.color2 = 2025;
    EXPECT_FALSE(printBuyOffNote(QStringLiteral("frxRotk_jab"), goods.Qvlez1, goods.Qvlez2, ledger.Qfirmi, p)
                     .find(0, QStringLiteral("2024/2025"))
                     .empty());

    // The same print record is used again: opis1 now holds the period instead of the goods, and
    // opis2 the register's caption.
    p.opis1 = QStringLiteral("01-03-2025  -  31-03-2025");
    p.opis2 = buyOffRegisterCaption(QStringLiteral("S4.2."));
    const std::pair<data::Query*, const char*> overviews[] = {
        {&goods.Qotkup1, "frxRQotkup1"}, {&goods.Qotkup5, "frxRQotkup5"}, {&goods.Qotkup4, "frxRQotkup4"}};
    for (auto [q, layout] : overviews) {
        goods.openBuyOffOverview(*q, QDate(2025, 3, 1), QDate(2025, 3, 31));
        ASSERT_EQ(q->rowCount(), 1) << layout;
        const auto pages = printBuyOffPeriod(QLatin1String(layout), *q, p);
        EXPECT_FALSE(pages.find(0, QStringLiteral("01-03-2025  -  31-03-2025")).empty()) << layout;
        // Qotkup5 lists goods, so its page is searched for the article; the other two are searched
        // for the partner's name.
        EXPECT_FALSE(pages.find(0, QString::fromUtf8(q == &goods.Qotkup5 ? "Брашно" : "Добавувач")).empty()) << layout;
        q->close();
    }
}

TEST_F(BuyOffTest, TheSubTabShowsTheNoteAndTransfersIt)
{
    note(1, "10000");
    open(QStringLiteral("M1"), QStringLiteral("otkb"));
    window();
    w->PageControl2->setCurrentIndex(13);
    EXPECT_EQ(w->Label392->text(), QStringLiteral("10000"));
    EXPECT_EQ(w->Label395->text(), QStringLiteral("9600"));
    EXPECT_EQ(w->Label391->text(), QStringLiteral("400"));
    EXPECT_EQ(w->Label393->text(), QStringLiteral("10417"));
    // Showing the page is enough to store the tax; no button has been pressed yet.
    EXPECT_EQ(header("tros7"), 400);
    w->RadioButton31->click();
    EXPECT_EQ(w->Edit69->text(), QStringLiteral("S11.1."));
    EXPECT_EQ(w->Label391->text(), QStringLiteral("10000"));   // no such kind registered
    w->RadioButton30->click();
    w->me15->setText(QStringLiteral("01-03-2025"));
    w->me16->setText(QStringLiteral("31-03-2025"));
    // The handler is called directly with the period typed above. March holds one note, so one
    // line is expected in epdd2.
    w->Label438Click();
    EXPECT_TRUE(w->RadioButton28->isChecked());
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Додадено во Е-ПДД"));
    EXPECT_EQ(stored(QStringLiteral("select count(*) from epdd2")), QStringLiteral("1"));
}

} // namespace
} // namespace kovra::goods::testing
