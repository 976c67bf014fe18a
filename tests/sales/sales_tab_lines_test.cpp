// The outgoing tab's lines grid: the weighing-scale barcode typed into the
// search column, the totals check when the grid is left, the colouring of
// lines, the shop price on "ед.м." and the lot column.

#include "data/fields.h"
#include "goods/items/dm1_items.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/f_vi.h"
#include "ledger/openitems/dm1_openitems.h"
#include "sales/f_vi_outgoing.h"
#include "sales_lines_fixture.h"

#include <QTest>

namespace kovra::sales::testing {
namespace {

// The issue lines' items and kinds with the material-records window and its
// outgoing tab built headless over them, "Може промени" ticked.
class LinesGridTest : public IssueLinesTest {
protected:
    // The base fixture is set up first, because the window and its tab are built over the datasets
    // and helpers it prepares. The tab comes after attachItems and is then made the current page,
    // so each test starts on an open outgoing page with editing allowed.
    void SetUp() override
    {
        IssueLinesTest::SetUp();
        // Set before the window exists, so that code asking the shell for the time gets the same
        // moment, 15 March 2025 at 10:00, on every run.
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
        vi = std::make_unique<goods::Tf_vi>(shell, clients, ledger, goods, matfin);
        vi->attachItems(items);
        tab = new OutgoingTab(*vi, sales, goods, items, shell, clients, ledger);
        vi->PG1->setCurrentIndex(goods::Tf_vi::PageOutgoing);
        tab->CheckBox1->setChecked(true);
        goods.izlezSwitches = {true, true};
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, since it was built on references
        // to the shell and the datasets. The tab goes with it, so the raw pointer must not be used
        // after this line.
        vi.reset();
        IssueLinesTest::TearDown();
    }
    ui::DBGrid* grid() { return tab->DBGrid10; }
    // The grid's cursor into `col` of the current line, as a click moves it.
    void moveTo(int col)
    {
        // The row comes from the dataset's cursor, not from the view, so the move stays on the
        // line being edited even after a line was added. The change of current column is what sets
        // off the tab's column handling, which is why tests type first and move afterwards.
        grid()->setCurrentIndex(grid()->model()->index(goods.Qizlez2.currentRow(), col));
    }
    QString stored(const QString& sql, const QVariantList& params)
    {
        // Reads the database itself rather than Qizlez2, so a change still held in the dataset
        // does not show up here.
        return db().scalar(data::Sql(sql, params)).toString();
    }
    // Tests that run a table of cases pass their own running number as broj, so each case gets its
    // own document.
    QString key(const QString& dok, int broj = 1) { return goods::dokbroj1(kcg(), M1, dok, broj); }

    // C++ builds members in the order they are declared, so openitems must stand before matfin,
    // which takes it as an argument. The window is declared after all three and is therefore also
    // destroyed before them.
    ledger::Dm1OpenItems openitems{test::db()};
    goods::Dm1MatFin matfin{test::db(), shell, openitems};
    goods::Dm1Items items{test::db(), shell, clients, ledger, goods};
    std::unique_ptr<goods::Tf_vi> vi;
    OutgoingTab* tab = nullptr;   // owned by vi
};

// The code is typed into column 0 and acted on when that column is left. A recognised code fills
// the line, appends an empty one and starts Timer14, which then brings the cursor back to column 0
// for the next scan. A refused code leaves a single line without an item and starts no timer.
TEST_F(LinesGridTest, AScaleBarcodeGivesTheItemAndItsWeightThenANewLine)
{
    // The item number is stored as 12 without leading zeros, while the barcode carries it as
    // 00012, so the lookup has to compare the number and not the digits as text.
    db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt, cena0) values"
                        " (?,1,'12',?,'Сирење',1,400)",
                        {Knig, QStringLiteral("1#1#12")}));
    struct Case {
        const char* typed;
        const char* itemno;    // the scanned line's item; empty: nothing written
        const char* kol0;
        const char* message;
    };
    // The first code splits as 22, 00012, 12345, 5: item 12, then 12345 thousandths giving a
    // quantity of 12.345, and a last digit that enters neither value. The other rows each break
    // one condition: the length, an existing item, digits in the item part.
    const Case cases[] = {
        {"2200012123455", "12", "12.345", ""},
        {"2200012123", "", "0", "Нема избор"},       // ten characters: no scale code
        {"2299999000105", "", "0", "Нема избор"},    // no item 99999
        {"22000A2123455", "", "0", "Нема избор"},    // the item part is no number
    };
    int broj = 0;
    for (const Case& c : cases) {
        // A new document for each code keeps the row counts below exact, as no line from an
        // earlier case can be among them.
        openIssue(QStringLiteral("isk"), {}, ++broj);
        ui->dialogs().clearShown();
        newLine();
        moveTo(0);
        type("baraj", QString::fromUtf8(c.typed));
        // Leaving the search column triggers the lookup; typing alone does not write the item.
        moveTo(1);
        const bool scanned = *c.itemno != 0;
        EXPECT_EQ(messages(), scanned ? QStringList() : QStringList{QString::fromUtf8(c.message)}) << c.typed;
        const data::Query& q = goods.Qizlez2;
        // Stops the test before row 0 is read when there is no row at all.
        ASSERT_GE(q.rowCount(), 1) << c.typed;
        // Values are read by row number because after a good scan the dataset's cursor is already
        // on row 1, so reading the current line would give the new, empty one.
        EXPECT_EQ(q.valueAt(0, line("itemno")->index()).toString(), QString::fromUtf8(c.itemno)) << c.typed;
        EXPECT_EQ(q.currencyAt(0, line("kol0")->index()), core::Currency::fromString(QLatin1String(c.kol0))) << c.typed;
        EXPECT_EQ(q.rowCount(), scanned ? 2 : 1) << c.typed;
        if (!scanned) {
            EXPECT_FALSE(tab->Timer14->isActive()) << c.typed;
            continue;
        }
        EXPECT_EQ(q.valueAt(0, line("baraj")->index()).toString(), QString()) << "the scanned text is no search left";
        EXPECT_EQ(q.currentRow(), 1) << "the cursor on the new line";
        EXPECT_TRUE(tab->Timer14->isActive());
        // The move above left the grid in column 1, so finding it in column 0 shows that the timer
        // did its work. The macro keeps the event loop running while it waits, up to 1000 ms,
        // which the timer needs in order to fire.
        QTRY_COMPARE_WITH_TIMEOUT(grid()->selectedColumn(), 0, 1000);
        EXPECT_EQ(q.currentRow(), 1);
        // The timer must stop itself after one tick, or it would keep pulling the operator back to
        // the search column.
        EXPECT_FALSE(tab->Timer14->isActive());
        // Drops the empty line the scan appended, so it is not left pending when the next document
        // is opened.
        goods.Qizlez2.cancel();
    }
}

// The search text outlives the lookup: it stays while the cursor sits on the item column and is
// cleared when the cursor leaves that column too. The item found must survive the clearing.
TEST_F(LinesGridTest, EnterInTheSearchColumnFindsTheItemAndASearchLeftBehindIsEmptied)
{
    openIssue(QStringLiteral("isk"));
    newLine();
    moveTo(0);
    type("baraj", QStringLiteral("B2"));
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(grid()->selectedColumn(), 1) << "Enter moves on to the item";
    EXPECT_EQ(line("itemno")->asString(), QStringLiteral("B2"));
    EXPECT_EQ(line("baraj")->asString(), QStringLiteral("B2")) << "kept until another column is left";
    EXPECT_TRUE(messages().isEmpty());
    moveTo(9);
    EXPECT_EQ(line("baraj")->asString(), QString());
    EXPECT_EQ(line("itemno")->asString(), QStringLiteral("B2"));
}

TEST_F(LinesGridTest, LeavingTheGridChecksTheHeaderAmountAgainstTheLines)
{
    // The kind islon has to exist in dok before it is given to the warehouse and used for a
    // document.
    db().exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red, mat, dol, pob) values"
                             " ('islon', 'Лон', 2, 30, 1, 0, 1)"));
    kinds(M1, {"islon"});
    struct Case {
        const char* what;
        const char* dok;
        const char* header;      // dok1 assignments
        const char* message;     // the warning, empty for none
        const char* after;       // the header's dolguva_f afterwards
    };
    // The lines of every case add up to 237 with VAT. A header of 238 differs by exactly 1 and
    // passes; 238.01 and 235.99 differ by 1.01 in either direction and are reported, with the
    // header left as it was. The rows with a nalog keep their amount, while the last one has none,
    // so its 250 is replaced by 237.
    const Case cases[] = {
        {"apart by exactly 1: passes", "isk", "dolguva_f=238, nalog='10-0001'", "", "238"},
        {"apart by 1.01: warned after the retries", "isk", "dolguva_f=238.01, nalog='10-0001'",
         "Внимание!!! Вкупниот збир не е точен.238,01 237", "238.01"},
        {"below by 1.01: warned", "isk", "dolguva_f=235.99, nalog='10-0001'",
         "Внимание!!! Вкупниот збир не е точен.235,99 237", "235.99"},
        {"islon is never checked", "islon", "dolguva_f=999, nalog='10-0001'", "", "999"},
        {"a document that may change is totalled again", "isk", "dolguva_f=250", "", "237"},
    };
    int broj = 0;
    for (const Case& c : cases) {
        const QString dok = QLatin1String(c.dok);
        openIssue(dok, QString::fromUtf8(c.header), ++broj);
        // The two lines use different VAT rates, 100 / 1.18 = 84.7458 and 137 / 1.05 = 130.4762.
        // The net amounts add up to 215.222, so the 237 in the warning can come only from the
        // amounts with VAT.
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, kol_iz,"
                            " ddvp, cena0, cena01, iznos01, cena02, iznos02, cena2, iznos2) values"
                            " (?,?,?,?,?,?,'A1','1#1#A1',1,1,18,100,84.7458,84.7458,100,100,100,100),"
                            " (?,?,?,?,?,?,'B2','1#1#B2',1,1,5,137,130.4762,130.4762,137,137,137,137)",
                            {key(dok, broj), Knig, Client, Godina, M1, dok, key(dok, broj), Knig, Client, Godina, M1, dok}));
        // The lines were inserted past the dataset, so it must be read again before the exit
        // handler can total them.
        goods.Qizlez2.refresh();
        ui->dialogs().clearShown();
        tab->DBGrid10Exit();
        EXPECT_EQ(messages(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList()) << c.what;
        // Both sides are turned into amounts before comparing, so the number of decimals the
        // database returns makes no difference.
        EXPECT_EQ(core::Currency::fromString(stored(QStringLiteral("select dolguva_f from dok1 where dokbroj1=?"), {key(dok, broj)})),
                  core::Currency::fromString(QLatin1String(c.after)))
            << c.what;
    }
}

// What the line rules tell reaches the tab: the item's default price beside
// the lines, the stock text in the status bar, and a quantity the warehouse
// refuses brings the grid back to "Количина".
TEST_F(LinesGridTest, TheLineRulesTextsReachTheTab)
{
    // The first half runs with kontrola1 on and kontrola2 off, which warns and accepts; the second
    // half swaps them, which refuses. The stock is 5 in both.
    db().exec(QStringLiteral("update mag set kontrola1=1, kontrola2=0 where mag='M1'"));
    db().exec(QStringLiteral("update parts set cena0=250 where itemno='A1'"));
    stock("A1", "5");
    openIssue(QStringLiteral("isk"), QStringLiteral("cg2='0'"));
    newLine();
    moveTo(1);
    type("itemno", QStringLiteral("A1"));
    EXPECT_EQ(tab->Label225->text(), QStringLiteral("250,00"));
    // A warning warehouse: the text, the quantity kept.
    moveTo(13);
    // 6 is more than the 5 in stock, yet the quantity stays and the cursor does not move; the
    // status bar text is the one visible sign.
    type("kol0", QStringLiteral("6"));
    EXPECT_EQ(vi->StatusBar1->currentMessage(), QStringLiteral("На залиха 5"));
    EXPECT_EQ(line("kol0")->asCurrency(), core::Currency::fromString(QStringLiteral("6")));
    EXPECT_EQ(grid()->selectedColumn(), 13);
    // A refusing warehouse: the quantity cut, the grid on "Количина".
    goods.Qizlez2.cancel();
    db().exec(QStringLiteral("update mag set kontrola1=0, kontrola2=1 where mag='M1'"));
    // The flags were changed directly in the database, so the warehouse dataset must be read again
    // or the line rules would still see the warning settings.
    goods.Qmag_iz.refresh();
    newLine();
    moveTo(1);
    type("itemno", QStringLiteral("A1"));
    // The quantity is typed while the grid stands on column 13, so that the jump to column 9 can
    // be seen. Starting on column 9 would prove nothing.
    moveTo(13);
    type("kol0", QStringLiteral("7"));
    // The refused 7 becomes zero; it is not lowered to the 5 that are in stock.
    EXPECT_EQ(line("kol0")->asCurrency(), core::Currency());
    EXPECT_EQ(grid()->selectedColumn(), 9);
}

// The same exit handler runs twice over the same pending line. With nesreduvaj set it leaves the
// database alone; with the flag cleared it writes the line.
TEST_F(LinesGridTest, LeavingTheGridForAChoiceListWritesNothing)
{
    openIssue(QStringLiteral("isk"));
    newLine({{"itemno", "A1"}, {"kol0", "1"}, {"cena02", "100"}});
    // Posting ends the edit but keeps the line in the dataset: the count of 0 below shows that
    // nothing has reached dok2 yet. Writing it is left to the grid's exit.
    goods.Qizlez2.post();
    vi->nesreduvaj = true;
    tab->DBGrid10Exit();
    EXPECT_EQ(stored(QStringLiteral("select count(*) from dok2 where dokbroj1=?"), {key(QStringLiteral("isk"))}), "0");
    vi->nesreduvaj = false;
    tab->DBGrid10Exit();
    EXPECT_EQ(stored(QStringLiteral("select count(*) from dok2 where dokbroj1=?"), {key(QStringLiteral("isk"))}), "1");
}

// Each case stores one line and asks the draw handler for the colours of one cell, so no painting
// is needed. Columns 10 and 11 compare prices with the warehouse price, while the yellow check on
// stored values also reaches other columns.
TEST_F(LinesGridTest, ColouringOfTheWarehousePriceColumns)
{
    struct Case {
        const char* what;
        const char* mag2;
        QList<Value> values;
        int col;
        QColor foreground;   // invalid: the grid's
        QColor background;
        const char* dok = "pren";   // the consistency of stored values is shown on isk
    };
    // A default QColor is invalid, which here stands for a cell whose colour the handler did not
    // touch.
    const QColor none;
    // The limits are strict: 59.99 against 60 turns blue, 60 does not. For the shop P1 the
    // warehouse price is first raised by VAT, 100 * 1.18 = 118, so 117.99 is below and 118 is not.
    // The yellow row has a price of 118 with a quantity of 1 but an amount of 100, and the same
    // values on a pren document stay plain.
    const Case cases[] = {
        {"a service", "", {{"itemno", "S1"}, {"kol0", "1"}, {"cena01", "30"}}, 11, Qt::darkGreen, none},
        {"no warehouse price, a quantity", "", {{"itemno", "A1"}, {"kol0", "2"}, {"cena01", "90"}}, 10, Qt::red, Qt::white},
        {"no warehouse price, no quantity", "", {{"itemno", "A1"}, {"cena01", "90"}}, 11, none, none},
        {"sold below the warehouse price", "", {{"itemno", "A1"}, {"kol0", "1"}, {"cena_m1", "60"}, {"cena01", "59.99"}},
         11, Qt::blue, Qt::white},
        {"sold at the warehouse price", "", {{"itemno", "A1"}, {"kol0", "1"}, {"cena_m1", "60"}, {"cena01", "60"}}, 11, none,
         none},
        {"only columns 10 and 11", "", {{"itemno", "A1"}, {"kol0", "1"}, {"cena_m1", "60"}, {"cena01", "50"}}, 9, none, none},
        {"moved below the price into a warehouse", "M2", {{"itemno", "A1"}, {"kol0", "1"}, {"cena_m1", "60"}, {"cena_m2", "59"}},
         10, Qt::blue, Qt::white},
        {"a shop's price with VAT below", "P1",
         {{"itemno", "A1"}, {"kol0", "1"}, {"cena_m1", "100"}, {"ddvp", "18"}, {"cena_m2", "117.99"}}, 11, Qt::blue, Qt::white},
        {"a shop's price with VAT at it", "P1",
         {{"itemno", "A1"}, {"kol0", "1"}, {"cena_m1", "100"}, {"ddvp", "18"}, {"cena_m2", "118"}}, 11, none, none},
        {"stored values far from their rules: every cell", "",
         {{"itemno", "A1"}, {"kol0", "1"}, {"cena_m1", "60"}, {"ddvp", "18"}, {"cena01", "100"}, {"iznos01", "100"},
          {"cena02", "118"}, {"iznos02", "100"}},
         3, none, Qt::yellow, "isk"},
        {"far from their rules on another kind", "",
         {{"itemno", "A1"}, {"kol0", "1"}, {"cena_m1", "60"}, {"ddvp", "18"}, {"cena01", "100"}, {"iznos01", "100"},
          {"cena02", "118"}, {"iznos02", "100"}},
         3, none, none},
    };
    int broj = 0;
    for (const Case& c : cases) {
        ++broj;
        const QString dok = QLatin1String(c.dok);
        openIssue(dok, QStringLiteral("mag2='%1'").arg(QLatin1String(c.mag2)), broj);
        // The two lists run in parallel, column name and value at the same position. The last
        // fixed entry, citemno, starts empty because it depends on the item of the case.
        QStringList cols{"dokbroj1", "knig", "client", "godina", "mag", "dok", "citemno"};
        QVariantList values{key(dok, broj), Knig, Client, Godina, M1, dok, QString()};
        for (const Value& v : c.values) {
            cols << QLatin1String(v.field);
            values << QString::fromUtf8(v.value);
            // Position 6 is citemno, so adding a column before it in the fixed list means changing
            // this index as well.
            if (QLatin1String(v.field) == u"itemno")
                values[6] = QStringLiteral("1#1#") + QString::fromUtf8(v.value);
        }
        // Builds as many question marks as there are columns. A case with itemno and cena01 gives
        // 7 + 2 = 9 of each.
        db().exec(data::Sql(QStringLiteral("insert into dok2 (%1) values (%2)")
                                .arg(cols.join(u','), QStringList(cols.size(), QStringLiteral("?")).join(u',')),
                            values));
        goods.Qizlez2.refresh();
        ASSERT_EQ(goods.Qizlez2.rowCount(), 1) << c.what;
        // The style starts fresh for every case, so a colour set for the previous cell cannot pass
        // for this one's.
        ui::CellStyle style;
        tab->DBGrid10DrawColumnCell(0, c.col, style);
        EXPECT_EQ(style.foreground, c.foreground) << c.what;
        EXPECT_EQ(style.background, c.background) << c.what;
    }
}

// A double click on column 10 sets cena_m2 to the warehouse price plus VAT, raised to the next
// whole number. An excess below 0.01 is ignored, so that a net price rounded to four decimals does
// not cost a whole unit.
TEST_F(LinesGridTest, DoubleClickOnTheUnitRoundsAShopsPriceWithVatUp)
{
    struct Case {
        const char* mag2;
        const char* cena_m1;
        const char* ddvp;
        const char* cena_m2;   // afterwards
    };
    // 84.7542 and 84.7543 lie on either side of the limit: with 18 % they give an excess of
    // 0.009956, which is dropped, and 0.010074, which rounds up to 101.
    const Case cases[] = {
        {"P1", "100", "18", "118"},
        {"P1", "100.01", "18", "119"},       // 118.0118
        {"P1", "84.7458", "18", "100"},      // 100.000044: below 0.01 dropped
        {"P1", "84.7542", "18", "100"},      // 100.009956
        {"P1", "84.7543", "18", "101"},      // 100.010074
        {"P1", "10.5", "0", "11"},
        {"M2", "100", "18", "7"},            // not a shop: unchanged
        {"P1", "0", "18", "7"},              // no warehouse price: unchanged
    };
    int broj = 0;
    for (const Case& c : cases) {
        ++broj;
        openIssue(QStringLiteral("isk"), QStringLiteral("mag2='%1'").arg(QLatin1String(c.mag2)), broj);
        // cena_m2 starts at 7, a value no calculation in the table yields, so a 7 afterwards means
        // the line was not priced.
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, cena_m1,"
                            " ddvp, cena_m2) values (?,?,?,?,?,'isk','A1','1#1#A1',1,?,?,7)",
                            {key(QStringLiteral("isk"), broj), Knig, Client, Godina, M1, QLatin1String(c.cena_m1),
                             QLatin1String(c.ddvp)}));
        goods.Qizlez2.refresh();
        moveTo(10);
        grid()->onDblClick();
        EXPECT_EQ(amount("cena_m2"), QLatin1String(c.cena_m2)) << c.mag2 << ' ' << c.cena_m1;
        moveTo(9);
        grid()->onDblClick();   // another column edits; it prices nothing
        EXPECT_EQ(amount("cena_m2"), QLatin1String(c.cena_m2)) << c.mag2 << ' ' << c.cena_m1;
    }
}

TEST_F(LinesGridTest, TheLotColumnTakesTheOnlyLotAndItsPriceWithoutAPost)
{
    // Turns on lot keeping for the warehouse; the lot cases below rely on it.
    db().exec(data::Sql("update mag set f_lot=1 where mag=?", {M1}));
    struct Case {
        const char* what;
        QStringList lots;      // lots received, 10 each at 50 + their index
        const char* lineLot;
        const char* lot;       // the line's lot afterwards
        const char* cena_m1;
    };
    const Case cases[] = {
        {"one lot: taken", {"L7"}, "", "L7", "50"},
        {"two lots: left to the operator", {"L7", "L8"}, "", "", "0"},
        {"the line has a lot: kept", {"L7"}, "L9", "L9", "0"},
    };
    int broj = 0;
    for (const Case& c : cases) {
        ++broj;
        // Each case receives its goods again as prd number 1, so the previous receipt must go
        // first. Otherwise lots from an earlier case would still be in stock and "the only lot"
        // would no longer hold.
        db().exec(QStringLiteral("delete from dok2 where dok='prd'"));
        db().exec(QStringLiteral("delete from dok1 where dok='prd'"));
        QList<QList<Value>> received;
        // constData() points into these byte arrays, so both lists must outlive the seed() call
        // that reads the received lines.
        QList<QByteArray> prices;
        for (int i = 0; i < c.lots.size(); ++i)
            prices << QByteArray::number(50 + i);
        QList<QByteArray> names;
        for (const QString& l : c.lots)
            names << l.toUtf8();
        for (int i = 0; i < c.lots.size(); ++i)
            received.append(QList<Value>{{"itemno", "A1"}, {"lot", names[i].constData()}, {"kol_vl", "10"},
                                         {"kol0", "10"}, {"cena_m1", prices[i].constData()}});
        seed("prd", 1, {}, received);
        openIssue(QStringLiteral("isk"), {}, broj);
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, lot)"
                            " values (?,?,?,?,?,'isk','A1','1#1#A1',1,?)",
                            {key(QStringLiteral("isk"), broj), Knig, Client, Godina, M1, QLatin1String(c.lineLot)}));
        goods.Qizlez2.refresh();
        // Two moves make sure the column really changes to 5. From the second case on the cursor
        // may still be in column 5, and moving there again would be no change.
        moveTo(4);
        moveTo(5);
        EXPECT_EQ(line("lot")->asString(), QLatin1String(c.lot)) << c.what;
        EXPECT_EQ(amount("cena_m1"), QLatin1String(c.cena_m1)) << c.what;
        // The lot and its price are set in the dataset's current line alone; the stored row still
        // has the lot it was inserted with.
        EXPECT_EQ(stored(QStringLiteral("select lot from dok2 where dokbroj1=?"), {key(QStringLiteral("isk"), broj)}),
                  QLatin1String(c.lineLot))
            << c.what << ": nothing posted";
        // The lot page is brought up in every case, including those where no lot is filled in.
        EXPECT_EQ(tab->PageControl1->currentIndex(), OutgoingTab::kSubLot) << c.what;
        // Throws away the unposted lot and price before the next document is opened.
        goods.Qizlez2.cancel();
    }
}

// A header change does not recalculate the lines at once. Qizapdate starts Timer1, and its tick
// decides from the document's state at that moment whether to rewrite the prices, then stops the
// timer.
TEST_F(LinesGridTest, AHeaderVatFlagOrDiscountRedoesTheLinesOnceAfterTheTick)
{
    kinds(M1, {"DP"});
    struct Case {
        const char* what;
        const char* dok;
        const char* header;     // dok1 assignments besides the change
        const char* change;     // the header field set to 1 (grabat: to 10)
        bool postedBeforeTick;  // another workstation posts the document meanwhile
        // In the order the lines are inserted. With 10 % off the document the first is 118 * 0.9 =
        // 106.2 and the second 118 * 0.9 * 0.95 = 100.89. The third and fourth keep 118, as their
        // own discount fields shut the document discount out.
        const char* cena02[4];  // the lines' price with VAT after the tick
    };
    // Every line: cena01 = iznos01 = 100 at 18 %, cena02 = iznos02 = 118;
    // the second line has a 5 % second discount, the third a 5 % first one,
    // the fourth a 100 % second discount (counted as none).
    const Case cases[] = {
        {"exempt: the VAT factor goes", "isk", "", "fl6", false, {"100", "95", "100", "100"}},
        {"a 10 % document discount: G 0.9 and 0.855, none with H", "isk", "", "grabat", false,
         {"106.2", "100.89", "118", "118"}},
        {"exempt with a 10 % discount", "isk", "grabat=10", "fl6", false, {"90", "85.5", "100", "100"}},
        {"posted before the tick: it stays", "isk", "", "fl6", true, {"118", "118", "118", "118"}},
        {"a DP document stays", "DP", "", "fl6", false, {"118", "118", "118", "118"}},
    };
    int broj = 0;
    for (const Case& c : cases) {
        const QString dok = QLatin1String(c.dok);
        openIssue(dok, QString::fromUtf8(c.header), ++broj);
        const QString k = key(dok, broj);
        // The four lines differ in rabatp and rabatp2 alone, so any difference between their
        // prices after the tick comes from those two fields.
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, kol_iz,"
                            " ddvp, rabatp, rabatp2, cena01, iznos01, cena02, iznos02) values"
                            " (?,?,?,?,?,?,'A1','1#1#A1',1,1,18,0,0,100,100,118,118),"
                            " (?,?,?,?,?,?,'A1','1#1#A1',1,1,18,0,5,100,100,118,118),"
                            " (?,?,?,?,?,?,'A1','1#1#A1',1,1,18,5,0,100,100,118,118),"
                            " (?,?,?,?,?,?,'A1','1#1#A1',1,1,18,0,100,100,100,118,118)",
                            {k, Knig, Client, Godina, M1, dok, k, Knig, Client, Godina, M1, dok, k, Knig, Client, Godina,
                             M1, dok, k, Knig, Client, Godina, M1, dok}));
        goods.Qizlez2.refresh();
        // Reads the stored prices, not the dataset's, ordered by iddok2 so that they line up with
        // the four expected values.
        auto prices = [&] {
            QStringList p;
            data::ResultSet rs = db().query(data::Sql("select cena02 from dok2 where dokbroj1=? order by iddok2", {k}));
            while (rs.next()) {
                QString t = rs.amount(0).toString(4);
                // Trims 106.2000 to 106.2 and 100.0000 to 100. The test for a decimal point ends
                // the loop once the point itself is gone, so the zeros of 100 are kept.
                while (t.contains(u'.') && (t.endsWith(u'0') || t.endsWith(u'.')))
                    t.chop(1);
                p << t;
            }
            return p;
        };
        // The header change as the operator makes it: written, no line
        // touched until the timer's tick.
        data::Query& h = goods.Qizlez1;
        ASSERT_TRUE(data::startEdit(h)) << c.what;
        const bool discount = QLatin1String(c.change) == u"grabat";
        h.fieldByName(QLatin1String(c.change))->setAsString(discount ? QStringLiteral("10") : QStringLiteral("1"));
        h.post();
        tab->Qizapdate();
        EXPECT_EQ(prices(), (QStringList{"118", "118", "118", "118"})) << c.what;
        // The timer starts for every case, also for DP; whether the lines stay as they are is
        // settled in the tick.
        EXPECT_TRUE(tab->Timer1->isActive()) << c.what;
        if (c.postedBeforeTick) {
            // The nalog is written past the dataset, as another workstation would do it, and the
            // refresh brings it into the header before the tick looks at it.
            db().exec(data::Sql("update dok1 set nalog='10-0001' where dokbroj1=?", {k}));
            h.refresh();
        }
        // The handler is called directly, so the test neither waits for the interval nor depends
        // on it.
        tab->Timer1Timer();
        EXPECT_FALSE(tab->Timer1->isActive()) << c.what;
        EXPECT_EQ(prices(), (QStringList{c.cena02[0], c.cena02[1], c.cena02[2], c.cena02[3]})) << c.what;
    }
}

} // namespace
} // namespace kovra::sales::testing
