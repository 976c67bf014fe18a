// The papers that travel with an issue: the dispatch note in both forms, the
// loading list, the food and fish documents, the waste forms and the serial
// numbers' workbook, each read back from its print record, its pages or its
// file; and their buttons on the outgoing tab's "Документи".

#include "core/paths.h"
#include "data/schema.h"
#include "invoice_fixture.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "outgoing_fixture.h"
#include "sales/accompanying.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kovra::sales::testing {
namespace {

// ---------------------------------------------------------------- the lists

AccompanyingLine marked(const QString& opis2, const char* kol0 = "1", int zivotinsko = 1)
{
    // Builds a line whose value, weight and volume follow from the quantity: 2.5 units give 2.5 ×
    // 1234.5 = 3086.25, a weight of 3.125 and a volume of 0.0025.
    AccompanyingLine l;
    l.opis2 = opis2;
    l.zivotinsko = zivotinsko;
    l.kol0 = core::Currency::fromString(QLatin1String(kol0));
    l.cena02 = core::Currency::fromString(QStringLiteral("1234.5"));
    l.iznos02 = l.kol0 * l.cena02;
    l.t3 = l.kol0 * core::Currency::fromString(QStringLiteral("1.25"));
    l.m3 = l.kol0 * core::Currency::fromString(QStringLiteral("0.001"));
    return l;
}

QStringList entries(const QString& list)
{
    // Splitting "a\r\nb\r\n" leaves an empty part after the last break, which is dropped below. An
    // empty list splits into one empty part and so ends as no entries.
    QStringList e = list.split(QStringLiteral("\r\n"));
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and needs a void
    // function.
    EXPECT_TRUE(list.isEmpty() || e.last().isEmpty()) << "every entry ends in a line break";
    e.removeLast();
    return e;
}

TEST(AccompanyingLists, FoodSplitsTheMarkedLinesNineNineAndTheRest)
{
    std::vector<AccompanyingLine> lines;
    // Twenty marked lines fill two lists of nine and leave two for the third.
    for (int i = 1; i <= 20; ++i) {
        lines.push_back(marked(QStringLiteral("Производ %1").arg(i)));
        if (i == 5)   // a line not of animal origin counts nowhere
            lines.push_back(marked(QStringLiteral("Кеса"), "7", 0));
    }
    const AnimalOriginLists food = foodLists(lines);
    EXPECT_EQ(food.count, 20);
    QStringList first, second;
    for (int i = 1; i <= 9; ++i)
        first << QStringLiteral("Производ %1").arg(i);
    for (int i = 10; i <= 18; ++i)
        second << QStringLiteral("Производ %1").arg(i);
    EXPECT_EQ(entries(food.lists[0]), first);
    EXPECT_EQ(entries(food.lists[1]), second);
    EXPECT_EQ(entries(food.lists[2]), (QStringList{QStringLiteral("Производ 19"), QStringLiteral("Производ 20")}));
    EXPECT_TRUE(food.lists[3].isEmpty());
    // 20 × 1.25 = 25 and 20 × 0.001 = 0.02. The unmarked line's 7 units would have added 8.75 to
    // the weight.
    EXPECT_EQ(food.opis5, QStringLiteral("25 kg,    0,02 dm3 "));
}

TEST(AccompanyingLists, FishKeepsFourParallelListsWithoutTheSplit)
{
    std::vector<AccompanyingLine> lines;
    // Eleven marked lines are more than the nine at which the food lists break, so a split would
    // show.
    for (int i = 1; i <= 11; ++i)
        lines.push_back(marked(QStringLiteral("Пастрмка %1").arg(i), "2.5"));
    lines.push_back(marked(QStringLiteral("Мраз"), "3", 0));
    lines.push_back(marked(QStringLiteral("Крап со долго име што не собира во триесет и шест знаци")));
    const AnimalOriginLists fish = fishLists(lines);
    EXPECT_EQ(fish.count, 12);
    const QStringList names = entries(fish.lists[0]);
    // Fatal, since first() and last() below need a list that is not empty.
    ASSERT_EQ(names.size(), 12);
    EXPECT_EQ(names.first(), QStringLiteral("Пастрмка 1"));
    EXPECT_EQ(names.last(), QStringLiteral("Крап со долго име што не собира во т"));   // 36 characters
    EXPECT_EQ(entries(fish.lists[1]).first(), QStringLiteral("2,5"));
    EXPECT_EQ(entries(fish.lists[2]).first(), QStringLiteral("1.234,50"));
    // 2.5 × 1234.50 = 3086.25 for the first line; the last one has quantity 1, so its value equals
    // its price.
    EXPECT_EQ(entries(fish.lists[3]).first(), QStringLiteral("3.086,25"));
    EXPECT_EQ(entries(fish.lists[3]).last(), QStringLiteral("1.234,50"));
    // Entry n of each list belongs to the same line, so a list of another length would set values
    // beside the wrong fish.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(entries(fish.lists[i]).size(), 12);
    // The quantities add up to 11 × 2.5 + 1 = 28.5, which gives 28.5 × 1.25 = 35.625 and 28.5 ×
    // 0.001 = 0.0285.
    EXPECT_EQ(fish.opis5, QStringLiteral("35,625 kg,    0,0285 dm3 "));
}

TEST(AccompanyingLists, NoMarkedLinesGiveZeroTotalsAndEmptyLists)
{
    const AnimalOriginLists food = foodLists({marked(QStringLiteral("Кеса"), "4", 0)});
    EXPECT_EQ(food.count, 0);
    // With nothing marked the totals are still written, as bare zeros without decimals.
    EXPECT_EQ(food.opis5, QStringLiteral("0 kg,    0 dm3 "));
    for (const QString& l : food.lists)
        EXPECT_TRUE(l.isEmpty());
}

TEST(AccompanyingLists, LayoutsByKindAndTheWorkbookName)
{
    // The document's kind alone picks the layout, once for the note's own form and once for the
    // note on the invoice form.
    EXPECT_EQ(dispatchNoteLayout(QStringLiteral("isk")), QStringLiteral("frxRQizlez3"));
    EXPECT_EQ(dispatchNoteLayout(QStringLiteral("izvoz")), QStringLiteral("frxRQizlez3i"));
    EXPECT_EQ(dispatchOnInvoiceLayout(QStringLiteral("isk")), QStringLiteral("frxRFaktura1"));
    EXPECT_EQ(dispatchOnInvoiceLayout(QStringLiteral("izvoz")), QStringLiteral("frxRinvoice"));
    // The blank at the end of the number must not reach the file name.
    EXPECT_EQ(reelWorkbookName(QStringLiteral("00007-25M ")), QStringLiteral("Kovra_Export_00007-25M.xlsx"));
}

// ---------------------------------------------------------------- the prints

class AccompanyingTest : public InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        db().exec(QStringLiteral("update clients set cl_tel1='02 3111 222', email='info@primer.mk', "
                                 "dozvola='Дозвола 11-123'"));
        // A1 gets a weight and a volume of its own while B2 below gets only a waste code, so the
        // loading list can show both the item's figures and the fallback.
        db().exec(QStringLiteral("update parts set tezina=1.5, dm3=20, iso='15 01 01' where itemno='A1'"));
        db().exec(QStringLiteral("update parts set iso='15 01 02' where itemno='B2'"));
        scenario.partner(57, QStringLiteral("Превозник Брз"));
        // Every field of partner 57 differs from the client's, so a printed value tells whose
        // record it was taken from.
        db().exec(QStringLiteral("update firmi set fir_adresa='ул. Борска 3', fir_mesto='Куманово', "
                                 "fir_edb='4017999000111', email='brz@prevoz.mk', dogovor='Дог. 5/2025', "
                                 "fir_tel1='031 400 400' where firma=57"));
    }
    // A new object for each call, but over the same Mtemp: a print's record must be checked before
    // the next print fills it again.
    AccompanyingPrints prints() { return AccompanyingPrints(goods, session(), reps->Mtemp); }
    int mtemp(const char* field) { return reps->Mtemp.fieldByName(QLatin1String(field))->asInteger(); }
    // The usual invoice (a chair, two pieces, and a table, three) with the
    // header assignments `set`.
    void usual(const QString& set = {}, const QString& dok = QStringLiteral("isk")) { usualInvoice(set, dok); }
};

TEST_F(AccompanyingTest, DispatchNoteShowsTheBuyerAndThePricesAsTicked)
{
    usual();
    struct Case {
        bool buyer, prices;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(QStringLiteral("buyer %1, prices %2").arg(c.buyer).arg(c.prices).toStdString());
        const AccompanyingPrints::Print p = prints().dispatchNote(c.buyer, c.prices);
        EXPECT_EQ(p.layout, QStringLiteral("frxRQizlez3"));
        // In this print record rabat1 carries the buyer's tick and rabat2 the prices' tick; the
        // pages checked below have to follow them.
        EXPECT_EQ(mtemp("rabat1"), c.buyer ? 1 : 0);
        EXPECT_EQ(mtemp("rabat2"), c.prices ? 1 : 0);
        const QString all = text(p.pages);
        EXPECT_TRUE(all.contains(QStringLiteral("ИСПРАТНИЦА")));
        EXPECT_TRUE(all.contains(QStringLiteral("Трговија Пример ДООЕЛ")));
        // The goods are listed whatever is ticked; only the buyer's block and the price columns
        // come and go.
        EXPECT_TRUE(all.contains(QStringLiteral("Маса")));
        EXPECT_EQ(all.contains(QStringLiteral("Купувач")), c.buyer);
        EXPECT_EQ(all.contains(QStringLiteral("ул. Илинденска 5")), c.buyer);
        // 3 × 250,50 with 18 % VAT
        EXPECT_EQ(all.contains(QStringLiteral("886,77")), c.prices) << qPrintable(all);
        EXPECT_EQ(all.contains(QStringLiteral("Цена со ДДВ")), c.prices);
    }
}

TEST_F(AccompanyingTest, ExportDispatchNoteIsTheEnglishOneInTheDocumentsCurrency)
{
    seedIssue(QStringLiteral("izvoz"), 1, 7, {{"A1", "2", "40"}}, QStringLiteral("svaluta='EUR'"));
    openSeeded(QStringLiteral("izvoz"), 1);
    // The buyer is left out here, which is why "Customer" must be absent below, while the prices
    // stay in: 2 × 40 = 80,00 EUR.
    const AccompanyingPrints::Print p = prints().dispatchNote(false, true);
    EXPECT_EQ(p.layout, QStringLiteral("frxRQizlez3i"));
    const QString all = text(p.pages);
    EXPECT_TRUE(all.contains(QStringLiteral("DISPATCH NOTE"))) << qPrintable(all);
    EXPECT_TRUE(all.contains(QStringLiteral("Chair")));
    EXPECT_TRUE(all.contains(QStringLiteral("80,00 EUR")));
    EXPECT_FALSE(all.contains(QStringLiteral("Customer")));
}

TEST_F(AccompanyingTest, DispatchNoteOnTheInvoiceLayoutHidesTheNumberAndWithoutPricesTheValues)
{
    // The article number in poclen has to reappear in the exemption sentence that opis5 is checked
    // for.
    usual(QStringLiteral("fl6=1, poclen='23'"));
    for (bool prices : {true, false}) {
        SCOPED_TRACE(prices ? "prices" : "no prices");
        const AccompanyingPrints::Print p = prints().dispatchNoteOnInvoice(prices);
        EXPECT_EQ(p.layout, QStringLiteral("frxRFaktura1"));
        // isp is 1 with and without prices, as both are dispatch notes. izn20 works the other way
        // round from the tick: 1 hides the values.
        EXPECT_EQ(mtemp("isp"), 1);
        EXPECT_EQ(mtemp("izn20"), prices ? 0 : 1);
        EXPECT_EQ(record("opis5"), QStringLiteral("Ослободено од ДДВ по член 23 од Законот за ДДВ."));
        EXPECT_EQ(record("ovlastenolice"), QStringLiteral("Петар Петровски"));
        const QString all = text(p.pages);
        // The layout is the invoice's own, so the invoice number has to be suppressed for a
        // dispatch note.
        EXPECT_FALSE(all.contains(QStringLiteral("Фактура бр."))) << qPrintable(all);
        EXPECT_TRUE(all.contains(QStringLiteral("Маса")));
        EXPECT_EQ(all.contains(QStringLiteral("Вредност со ДДВ")), prices);
        EXPECT_EQ(all.contains(QStringLiteral("886,77")), prices);
    }
}

TEST_F(AccompanyingTest, ExportDispatchNoteOnTheInvoiceLayoutIsAConsignment)
{
    // The document below names person 4, so this name must be printed and not the one the note in
    // the previous test carries.
    db().exec(QStringLiteral("insert into ovlasteni (knig, client, ovl, imeiprezime) values (1, 1, 4, 'Ana Aneva')"));
    seedIssue(QStringLiteral("izvoz"), 1, 7, {{"A1", "2", "40"}, {"B2", "1", "10", "0", "25", "20"}},
              QStringLiteral("svaluta='EUR', ovl='4'"));
    openSeeded(QStringLiteral("izvoz"), 1);
    const AccompanyingPrints::Print p = prints().dispatchNoteOnInvoice(false);
    EXPECT_EQ(p.layout, QStringLiteral("frxRinvoice"));
    EXPECT_EQ(record("opis12"), QStringLiteral("CONSIGNMENT"));
    EXPECT_EQ(mtemp("rabat1"), 1);   // the table's discount on its list price
    EXPECT_EQ(mtemp("izn20"), 1);
    EXPECT_EQ(record("ovlastenolice"), QStringLiteral("Ana Aneva"));   // the document's authorised person
    const QString all = text(p.pages);
    // The consignment goes by the document's own number, 1, and not by its invoice number, 7,
    // which must not show at all.
    EXPECT_TRUE(all.contains(QStringLiteral("CONSIGNMENT 00001-25M"))) << qPrintable(all);
    EXPECT_FALSE(all.contains(QStringLiteral("00007-25M")));
    // Without prices both summary rows disappear as well, not only the amounts in the lines.
    EXPECT_FALSE(all.contains(QStringLiteral("TOTAL")));
    EXPECT_FALSE(all.contains(QStringLiteral("Sub total")));
}

TEST_F(AccompanyingTest, SecondPartnerTakesTheNameAndAddressBlock)
{
    // kasa2 holds the second partner's number. Only a value above zero names a partner; 0 and -1
    // both fall back to the client.
    struct Case {
        const char* what;
        int kasa2;
        const char* name;
        const char* address;
    };
    const Case cases[] = {
        {"no second partner: the client", 0, "Трговија Пример ДООЕЛ", "ул. Партизанска 12, Скопје"},
        {"a negative number: the client", -1, "Трговија Пример ДООЕЛ", "ул. Партизанска 12, Скопје"},
        {"partner 57", 57, "Превозник Брз", "ул. Борска 3, Куманово"},
    };
    // One document serves all the cases; only its kasa2 changes from case to case.
    const QString key = seedIssue(QStringLiteral("isk"), 1, 7, {{"A1", "2", "1000"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(data::Sql("update dok1 set kasa2=? where dokbroj1=?", {c.kasa2, key}));
        // kasa2 was changed by SQL, so the document is opened again and Qizlez1 reread; otherwise
        // the prints could still work with the previous case's partner.
        openSeeded(QStringLiteral("isk"), 1);
        goods.Qizlez1.refresh();

        const AccompanyingPrints::Print list = prints().loadingList();
        EXPECT_EQ(list.layout, QStringLiteral("frxRTovaren"));
        EXPECT_EQ(record("opis11"), QString::fromUtf8(c.name));
        EXPECT_EQ(record("opis1"), QString::fromUtf8(c.address));
        EXPECT_TRUE(text(list.pages).contains(QString::fromUtf8(c.name)));

        // Only the record matters here, so the pages are dropped. The waste form takes more from
        // the chosen party than the loading list: e-mail, telephone and town as well.
        prints().waste();
        EXPECT_EQ(record("opis11"), QString::fromUtf8(c.name));
        EXPECT_EQ(record("opis1"), QString::fromUtf8(c.address));
        EXPECT_EQ(record("opis3"), QString::fromLatin1(c.kasa2 > 0 ? "brz@prevoz.mk" : "info@primer.mk"));
        // The same field holds a partner's contract but the client's permit, so the two cases
        // differ in kind and not just in owner.
        EXPECT_EQ(record("opis12"), QString::fromUtf8(c.kasa2 > 0 ? "Дог. 5/2025" : "Дозвола 11-123"));
        EXPECT_EQ(record("opis4"), QString::fromUtf8(c.kasa2 > 0 ? "031 400 400" : "02 3111 222"));
        EXPECT_EQ(record("opis7"), QString::fromUtf8(c.kasa2 > 0 ? "Куманово" : "Скопје"));

        // Food and fish: the consignor is the client; with a second partner
        // the receiver is the document's buyer (15).
        for (int fish = 0; fish < 2; ++fish) {
            // The conditional is there for its calls alone: both documents fill the record by the
            // same rules and share the checks below.
            fish ? prints().fish() : prints().animalOrigin();
            EXPECT_EQ(record("opis2"), QStringLiteral("Трговија Пример ДООЕЛ"));
            // A second partner does not become the receiver here. It only switches the receiver
            // from the client to the buyer, while the consignor in opis2 stays the same.
            EXPECT_EQ(record("opis11"), c.kasa2 > 0 ? QStringLiteral("Купувач") : QStringLiteral("Трговија Пример ДООЕЛ"));
            // opis3 held the e-mail address in the waste form; in these documents it is the
            // receiver's number, so it must follow the same switch as the name.
            EXPECT_EQ(record("opis3"), c.kasa2 > 0 ? QStringLiteral("4002999777888") : QStringLiteral("MK4030999123456"));
            EXPECT_EQ(record("opis1"),
                      c.kasa2 > 0 ? QStringLiteral("ул. Илинденска 5, Битола") : QStringLiteral("ул. Партизанска 12, Скопје"));
        }
    }
}

TEST_F(AccompanyingTest, LoadingListPrintsTheLinesWeightAndVolume)
{
    // Ten pieces of B2, which has neither weight nor volume, make the fallback visible in the
    // totals.
    seedIssue(QStringLiteral("isk"), 1, 7, {{"A1", "2", "1000"}, {"B2", "10", "250.5"}});
    openSeeded(QStringLiteral("isk"), 1);
    const QString all = text(prints().loadingList().pages);
    // A1: 2 × 1,5 kg and 2 × 20 dm3; B2 without either: one unit a piece
    EXPECT_TRUE(all.contains(QStringLiteral("3,000")));
    // 2 × 20 dm3 are 40 dm3, printed in cubic metres as 0,040.
    EXPECT_TRUE(all.contains(QStringLiteral("0,040")));
    // Total weight: 3 for A1 plus 10 × 1 for B2 is 13. The volume goes the same way: 0.040 + 10 ×
    // 0.001 = 0.050.
    EXPECT_TRUE(all.contains(QStringLiteral("13,000"))) << qPrintable(all);
    EXPECT_TRUE(all.contains(QStringLiteral("0,050")));
    EXPECT_TRUE(all.contains(QStringLiteral("Купувач")));
}

TEST_F(AccompanyingTest, FoodDocumentReadsTheMarkedLinesOfTheIssue)
{
    // Twenty lines of one item and a last line of another, which stays unmarked and must not
    // appear in the document.
    QList<Line> lines;
    for (int i = 0; i < 20; ++i)
        lines << Line{"A1", "2", "100"};
    lines << Line{"B2", "1", "50"};
    const QString key = seedIssue(QStringLiteral("isk"), 1, 7, lines);
    const int first = db().scalar(data::Sql("select min(iddok2) from dok2 where dokbroj1=?", {key})).toInt();
    // The line's own text makes twenty lines of the same item distinguishable, so the check can
    // tell which list each went to. Padding to two digits gives L01 and not L1.
    db().exec(data::Sql("update dok2 set zivotinsko=1, opis=concat('L', lpad(iddok2 - ? + 1, 2, '0')) where dokbroj1=?"
                        " and itemno='A1'",
                        {first, key}));
    // Opened only after the update, so that the document is read with its marks and texts.
    openSeeded(QStringLiteral("isk"), 1);
    const AccompanyingPrints::Print p = prints().animalOrigin();
    EXPECT_EQ(p.layout, QStringLiteral("frxRzivotinsko"));
    EXPECT_EQ(entries(record("bigopis1")).size(), 9);
    // An entry is the item's name followed by the line's own text.
    EXPECT_EQ(entries(record("bigopis1")).first(), QStringLiteral("Стол L01"));
    EXPECT_EQ(entries(record("bigopis2")).first(), QStringLiteral("Стол L10"));
    EXPECT_EQ(entries(record("bigopis3")), (QStringList{QStringLiteral("Стол L19"), QStringLiteral("Стол L20")}));
    // 20 lines of 2 pieces are 40 pieces, and 40 × 1.5 = 60 for the weight.
    EXPECT_EQ(record("opis5"), QStringLiteral("60 kg,    0,8 dm3 "));
    const QString all = text(p.pages);
    EXPECT_TRUE(all.contains(QStringLiteral("Стол L20")));
    EXPECT_FALSE(all.contains(QStringLiteral("Маса")));
}

TEST_F(AccompanyingTest, WasteListsAnItemOnceOnConsecutiveLinesAndAgainAfterAnother)
{
    // A1 stands twice in a row and once more after B2. Only a repeat of the line just before is
    // folded, so three names are expected and not two.
    seedIssue(QStringLiteral("isk"), 1, 7, {{"A1", "600", "1"}, {"A1", "634", "1"}, {"B2", "1", "1"}, {"A1", "1", "1"}});
    openSeeded(QStringLiteral("isk"), 1);
    const AccompanyingPrints::Print p = prints().waste();
    EXPECT_EQ(p.layout, QStringLiteral("frxRotpTransp"));
    EXPECT_EQ(record("bigopis1"), QStringLiteral("Стол, Маса, Стол"));
    // The codes are folded in step with the names, so the third code still belongs to the third
    // name.
    EXPECT_EQ(record("opis6"), QStringLiteral("15 01 01, 15 01 02, 15 01 01"));
    // 600 + 634 + 1 + 1 = 1236: folding the names does not drop any quantity. The sum is over a
    // thousand to show the separator.
    EXPECT_EQ(record("opis5"), QStringLiteral("<b>1.236</b> бр."));
    // The total prints in bold, without the tags.
    ASSERT_EQ(p.pages.pageCount(), 2);
    for (int page = 0; page < 2; ++page) {
        const auto found = p.pages.find(page, QStringLiteral("Количина"));
        ASSERT_EQ(found.size(), 1u);
        // plainText() gives what the reader sees, without the tags; textOf() keeps them, which
        // proves that the bold reached the page.
        EXPECT_EQ(p.pages.pages[page].plainText(*found.front()), QStringLiteral("Количина: 1.236 бр."));
        EXPECT_TRUE(p.pages.pages[page].textOf(*found.front()).contains(QStringLiteral("<b>1.236</b>")));
    }
}

TEST_F(AccompanyingTest, SerialWorkbookWritesEveryRowAndTheItemOnlyWhereThereIsAQuantity)
{
    const QString key = seedIssue(QStringLiteral("isk"), 1, 7, {{"A1", "2", "100"}, {"B2", "1", "50"}});
    // The workbook's description joins this text with the line's own: "Paper reel" and "80g"
    // become "Paper reel 80g".
    db().exec(QStringLiteral("update parts set descr_item='Paper reel' where itemno='A1'"));
    db().exec(data::Sql("update dok2 set opis='80g' where dokbroj1=? and itemno='A1'", {key}));
    // Serial numbers hang on a line and not on an item, so the ids of both lines are needed to
    // attach them.
    const int a1 = db().scalar(data::Sql("select iddok2 from dok2 where dokbroj1=? and itemno='A1'", {key})).toInt();
    const int b2 = db().scalar(data::Sql("select iddok2 from dok2 where dokbroj1=? and itemno='B2'", {key})).toInt();
    // SN2 goes in before SN1 on purpose: the sheet is expected to list SN1 first, so insertion
    // order cannot pass by chance. SN1 has quantity 0 and SN9 gets no roll.
    db().exec(data::Sql("insert into sbroevi (dokbroj1, iddok2, sbroj, koliz) values (?,?,'SN2',1), (?,?,'SN1',0),"
                        " (?,?,'SN9',3)",
                        {key, a1, key, a1, key, b2}));
    // SN2 exists for two clients. A lookup by serial number alone could return the other client's
    // roll or double the row.
    db().exec(QStringLiteral("insert into proizv_pm (knig, client, serialno, barcode1, barcode2) values"
                             " (1, 1, 'SN1', '2500012010901', '411250850125006000'),"
                             " (1, 2, 'SN2', 'other client', 'other client'),"
                             " (1, 1, 'SN2', '2500012020901', '411250850125006001')"));

    // The file is only saved, not opened, since the test reads it back itself.
    const QString path = reelWorkbook(db(), session(), key)
                             .saveToTemp(reelWorkbookName(QStringLiteral("00007/25")), office::Workbook::Open::No);
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(core::paths::tempDir()).absolutePath());
    // A slash cannot stand in a file name, so the one in the invoice number becomes an underscore.
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Kovra_Export_00007_25.xlsx"));
    office::SheetReader r = office::SheetReader::open(path);
    r.selectSheet(1);
    // The headings are in row 4 and the serial numbers start in row 5, one row each.
    EXPECT_EQ(r.text(4, 1), QStringLiteral("Item No"));
    EXPECT_EQ(r.text(4, 5), QStringLiteral("Reel number"));
    EXPECT_EQ(r.text(4, 6), QStringLiteral("Reel data"));
    // Serial rows of quantity 0 keep everything but the item code.
    EXPECT_TRUE(r.isEmpty(5, 1));
    EXPECT_EQ(r.text(5, 2), QStringLiteral("Paper reel 80g"));
    // A zero quantity is written as a number; only the item code is left blank in such a row.
    EXPECT_EQ(r.number(5, 3), 0);
    EXPECT_EQ(r.text(5, 4), QStringLiteral("SN1"));
    EXPECT_EQ(r.text(5, 5), QStringLiteral("2500012010901"));
    EXPECT_EQ(r.text(5, 6), QStringLiteral("411250850125006000"));
    EXPECT_EQ(r.text(6, 1), QStringLiteral("A1"));
    EXPECT_EQ(r.text(6, 4), QStringLiteral("SN2"));
    EXPECT_EQ(r.text(6, 5), QStringLiteral("2500012020901"));   // the client's own roll
    // A serial number without a roll: empty reel columns.
    EXPECT_EQ(r.text(7, 1), QStringLiteral("B2"));
    // B2 was given no description in this test; its row is written all the same.
    EXPECT_EQ(r.text(7, 2), QStringLiteral(""));
    EXPECT_EQ(r.number(7, 3), 3);
    EXPECT_TRUE(r.isEmpty(7, 5));
    // Three serial numbers make rows 5 to 7, so row 8 must be empty; a doubled SN2 would push a
    // row into it.
    EXPECT_TRUE(r.isEmpty(8, 4));
    QFile::remove(path);
}

TEST_F(AccompanyingTest, UpgradeGivesAnOlderInstallationsRollsTheirCodes)
{
    // Takes the table back to the state before the upgrade, without the index and the two code
    // columns.
    db().exec(QStringLiteral("alter table proizv_pm drop index proizv_pm_serialno, drop column barcode1, "
                             "drop column barcode2"));
    const QString file = QStringLiteral("upgrade/0003_reel_codes.sql");
    // With its entry gone from schema_version the file counts as not yet applied, and the runner
    // takes it up again.
    db().exec(data::Sql("delete from schema_version where file=?", {file}));
    // apply() returns the files it has run. Exactly one is expected, so those still recorded were
    // left alone.
    EXPECT_EQ(data::SchemaRunner(db()).apply(), QStringList{file});
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from information_schema.columns where table_schema=database()"
                                         " and table_name='proizv_pm' and column_name in ('barcode1','barcode2')"))
                  .toInt(),
              2);
}

// ---------------------------------------------------------------- the tab

class AccompanyingTabTest : public OutgoingTabTest {
protected:
    void SetUp() override
    {
        OutgoingTabTest::SetUp();
        ledger::f_reps = new ledger::Tf_reps;
        // The header and its line are tied together by this key, so both inserts below use the
        // same one.
        const QString key = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 1);
        // Document 1 with invoice number 00007/25, from which the reel workbook's file name is
        // later derived.
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, cbroj, data,"
                            " firma, cfirma, nfakt, faktura, user_id) values (?,?,?,?,?,?,'isk',1,?,'00001-25M',"
                            "'2025-03-10',56,?,7,'00007/25','u1')",
                            {Knig, Client, Godina, kcg(), M1, goods::cmag(Knig, Client, M1), key, session().cfirma(56)}));
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, cena01)"
                            " values (?,?,?,?,?,'isk','A1','1#1#A1',2,100)",
                            {key, Knig, Client, Godina, M1}));
        // Opened after the inserts, so that the list already contains the document.
        openKind(QStringLiteral("isk"));
        // The buttons act on the list's current row, so the seeded document has to be selected.
        EXPECT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 1));
    }
    void TearDown() override
    {
        // The reports object was made after the base class's setup, so it goes before the base
        // class takes its part down; the null leaves no dangling pointer for a later test.
        delete ledger::f_reps;
        ledger::f_reps = nullptr;
        OutgoingTabTest::TearDown();
    }
};

TEST_F(AccompanyingTabTest, DispatchNoteButtonShowsItWithBothBoxesTicked)
{
    // Both boxes must be ticked from the start, before anything is pressed.
    EXPECT_TRUE(tab->CBfirma->isChecked());
    EXPECT_TRUE(tab->CBceni->isChecked());
    EXPECT_EQ(tab->Button122->parentWidget(), tab->subTabs[OutgoingTab::kSubDocuments]);
    // Unticked just before the press: rabat2 has to turn 0 while rabat1 stays 1, which shows that
    // each box reaches its own field.
    tab->CBceni->setChecked(false);
    tab->Button122Click();
    ASSERT_NE(ledger::f_reps->lastPreview(), nullptr);
    EXPECT_EQ(ledger::f_reps->lastPreview()->objectName(), QStringLiteral("Preview_frxRQizlez3"));
    EXPECT_EQ(ledger::f_reps->Mtemp.fieldByName(QStringLiteral("rabat1"))->asInteger(), 1);
    EXPECT_EQ(ledger::f_reps->Mtemp.fieldByName(QStringLiteral("rabat2"))->asInteger(), 0);

    // The second button reads the same boxes. Prices are still unticked, so izn20, the flag that
    // hides the values, must be 1.
    tab->Button21Click();
    EXPECT_EQ(ledger::f_reps->lastPreview()->objectName(), QStringLiteral("Preview_frxRFaktura1"));
    EXPECT_EQ(ledger::f_reps->Mtemp.fieldByName(QStringLiteral("izn20"))->asInteger(), 1);
}

TEST_F(AccompanyingTabTest, ReelWorkbookIsSavedInTheTempFolderAndOpened)
{
    tab->Label500Click();
    // The click returns nothing to the test, so the saved file's path is taken from the status
    // bar.
    const QString path = vi->StatusBar1->currentMessage();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Kovra_Export_00007_25.xlsx"));
    EXPECT_TRUE(QFileInfo::exists(path));
    // Fatal, because first() is called on the list next. The fixture's desktop keeps what it was
    // asked to open, as URLs, hence toLocalFile() for the comparison.
    ASSERT_EQ(uiScope->desktop().opened.size(), 1);
    EXPECT_EQ(uiScope->desktop().opened.first().toLocalFile(), path);
    QFile::remove(path);
}

} // namespace
} // namespace kovra::sales::testing
