/*
 * Runs the two analytic summaries of the ledger window, Button6 per account and Button7 per
 * account and partner, and checks their datasets, grids, previews and workbooks. A test writes
 * journal rows straight into gkniga with put(), sets the client's options and the window's
 * filters, then clicks, so the report reads the data at the click. Radio buttons pick the output:
 * RadioButton3 the grid, RadioButton1 the preview, RadioButton2 the workbook. Results are read
 * back from the datasets of Dm1Analytic, from the last preview kept by Tf_reps, or from the file
 * handed to the desktop.
 */
#include "core/currency.h"
#include "ledger/reports/analytic.h"
#include "ledger/window/finansii.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "ledger/ledger_journal_fixture.h"
#include "office/sheet_reader.h"
#include "report/preview.h"

#include <QFile>

namespace kovra::test {
namespace {

using ledger::Tf_finansii;

// One journal line of the fixture, written as stored.
struct Line {
    // The one field without a default, so a line can be as short as {"1200"}. The rest are
    // positional: to set a currency, the amounts, partner and unit before it must be written out
    // too.
    const char* konto;
    // Amounts are decimal text that money() parses, so no double takes part in building the test
    // data.
    const char* dolguva = "0";
    const char* pobaruva = "0";
    // 0 means no partner; put() then binds a null string as cfirma instead of a key.
    int firma = 0;
    const char* edin = "";
    const char* svaluta = "EUR";
    const char* doleur = "0";
    const char* pobeur = "0";
};

const QDate Mar14(2025, 3, 14);

// Holds the report objects beside the window that is given references to them. Their order of
// creation and release matters, see SetUp and TearDown.
class AnalyticTest : public JournalTest {
protected:
    void SetUp() override
    {
        // Must come first, because db() and dm used below belong to the base fixture.
        JournalTest::SetUp();
        reports = std::make_unique<ledger::Dm1Reports>(db());
        // Takes the Dm1Reports made one line above, so these two cannot be swapped.
        analytic = std::make_unique<ledger::Dm1Analytic>(db(), *reports);
        reps = std::make_unique<ledger::Tf_reps>();
        win = std::make_unique<Tf_finansii>(*dm);
        win->attachReports(*reports, *reps);
        win->attachAnalytic(*analytic);
        win->Label5Click();                       // the whole of 2025
        win->RadioButton3->setChecked(true);      // interactive: rows without a preview
    }
    void TearDown() override
    {
        // Released in reverse order of creation: the window was handed references to the three
        // report objects, and analytic one to reports. The base fixture goes last because all of
        // them were built on its database or its dm.
        win.reset();
        reps.reset();
        analytic.reset();
        reports.reset();
        JournalTest::TearDown();
    }

    // Adds lines to the journal and clears nothing, so a second call in the same test builds on
    // the first. Voucher, date and month are the same for all lines, so the reports can tell them
    // apart only by account, partner, currency, unit and amounts.
    void put(const QList<Line>& lines)
    {
        // The stored keys are built from the short values: account 1200 becomes ckonto
        // "1#000#1200" and partner 5 becomes cfirma "1#1#5". A line whose keys did not match its
        // codes would not join to the account or partner it names.
        for (const Line& l : lines)
            db().exec(data::Sql("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, konto, ckonto, firma,"
                                " cfirma, data, mes, dolguva, pobaruva, svaluta, doleur, pobeur, edin)"
                                " values (1, 1, 2025, '1#1#2025', '1#1#2025#10#10-0001', '10-0001', ?, ?, ?, ?, ?,"
                                " 3, ?, ?, ?, ?, ?, ?)",
                                {QLatin1String(l.konto), QStringLiteral("1#000#") + QLatin1String(l.konto), l.firma,
                                 l.firma ? QStringLiteral("1#1#%1").arg(l.firma) : QString(), Mar14, money(l.dolguva),
                                 money(l.pobaruva), QLatin1String(l.svaluta), money(l.doleur), money(l.pobeur),
                                 QLatin1String(l.edin)}));
    }
    // Wraps the amount as a Currency inside the QVariant, so it is bound with that type and not as
    // text.
    static QVariant money(const char* text) { return QVariant::fromValue(core::Currency::fromString(QLatin1String(text))); }

    // The rows of a dataset as "field|field|..." with the amounts to two places.
    static QStringList rows(data::Dataset& ds, std::initializer_list<const char*> fields)
    {
        // Walks the dataset from first to eof and leaves the cursor past the last row, so a test
        // that cares about the current row must position it again. An empty dataset gives an empty
        // list.
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList r;
            for (const char* f : fields) {
                const data::Field* fld = ds.fieldByName(QLatin1String(f));
                // Only Currency fields get two fixed decimals, so 150 reads "150.00"; a partner
                // number stays "5".
                r << (fld->dataType() == data::FieldType::Currency ? fld->asCurrency().toString(2) : fld->asString());
            }
            out << r.join(u'|');
        }
        return out;
    }
    // Gives an empty string while there is no preview, so a comparison fails cleanly instead of
    // following a null pointer.
    QString previewName() { return reps->lastPreview() ? reps->lastPreview()->objectName() : QString(); }
    // Follows lastPreview() without a check. Tests assert previewName() first, and that assertion
    // ends the test when no preview was made.
    const report::PreparedReport& pages() { return reps->lastPreview()->report(); }
    QString previewText()
    {
        // Joins the texts of all pages, so a check does not depend on where the page breaks fall.
        QString all;
        for (int i = 0; i < pages().pageCount(); ++i)
            all += pages().pageText(i).join(u'\n') + u'\n';
        return all;
    }
    // The colours of the printed texts that read exactly `text`, top down.
    QList<QRgb> coloursOf(const QString& text)
    {
        QList<QRgb> out;
        for (int p = 0; p < pages().pageCount(); ++p) {
            // The result of find() is narrowed below to items whose whole text equals the search
            // text, so "-20,00" inside a longer amount would not count.
            std::vector<const report::PreparedItem*> items = pages().find(p, text);
            // Sorts by height on the page; stable, so items on the same line keep the order in
            // which they were found. With pages taken in turn, the first colour belongs to the
            // topmost match of the report.
            std::stable_sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->y < b->y; });
            for (const report::PreparedItem* item : items)
                if (pages().pages[size_t(p)].textOf(*item) == text)
                    out << pages().styleOf(*item).color;
        }
        return out;
    }

    std::unique_ptr<ledger::Dm1Reports> reports;
    std::unique_ptr<ledger::Dm1Analytic> analytic;
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<Tf_finansii> win;
};

// Account 1200 has 100 in unit A and 50 in unit B. Without the unit box they merge into one row of
// 150, with it they stay two rows, and the currency form merges them again even though the box is
// ticked. The balance is debit less credit, so 2200 with 150 in credit shows -150.00.
TEST_F(AnalyticTest, UnitGroupingSplitsTheDenarFormButNeverTheCurrencyForm)
{
    put({{"1200", "100", "0", 5, "A"}, {"1200", "50", "0", 5, "B"}, {"2200", "0", "150", 7, "A"}});
    struct Case {
        const char* what;
        bool byUnit;
        bool withCurrency;
        const char* grid;
        QStringList expected;   // konto|svaluta|edin|dolguva|pobaruva|saldo
    };
    const QList<Case> cases{
        {"per account", false, false, "DBGrid22", {"1200|EUR|B|150.00|0.00|150.00", "2200|EUR|A|0.00|150.00|-150.00"}},
        {"per account and unit", true, false, "DBGrid22",
         {"1200|EUR|A|100.00|0.00|100.00", "1200|EUR|B|50.00|0.00|50.00", "2200|EUR|A|0.00|150.00|-150.00"}},
        {"currency form with the unit box ticked: per account and currency only", true, true, "DBGrid23",
         {"1200|EUR|B|150.00|0.00|150.00", "1200|USD||0.00|0.00|0.00", "2200|EUR|A|0.00|150.00|-150.00"}},
    };
    for (const Case& c : cases) {
        // A single line with a currency amount of 1 is enough to switch the report to its currency
        // form. The journal is not emptied between cases, so the currency case has to stay last or
        // the denar cases would see this line too.
        if (c.withCurrency)
            put({{"1200", "0", "0", 5, "", "USD", "1"}});
        win->CheckBox2->setChecked(c.byUnit);
        win->Button6Click();
        // The cast gives both branches of the conditional one type, so a single reference can
        // stand for either query.
        data::Dataset& shown = c.withCurrency ? static_cast<data::Dataset&>(analytic->QDEVknan) : analytic->Qknan;
        EXPECT_EQ(rows(shown, {"konto", "svaluta", "edin", "dolguva", "pobaruva", "saldo"}), c.expected) << c.what;
        auto* grid = win->findChild<ui::DBGrid*>(QLatin1String(c.grid));
        // isVisibleTo() asks whether the grid would show if the window did, so the window itself
        // need not be on screen.
        EXPECT_TRUE(grid->isVisibleTo(win.get())) << c.what;
        EXPECT_EQ(grid->height(), 272) << c.what;
    }
    // Account 1200 belongs to synthetic account 120 and class 1; the row also carries the
    // account's name from the chart.
    EXPECT_EQ(rows(analytic->QDEVknan, {"sint", "gr", "konto_ime2"}).first(),
              QStringLiteral("120|1|Купувачи во земјата"));
}

// Partner 5 has lines in EUR and USD, which the currency form keeps as two rows. The line without
// a partner comes first in both orders.
TEST_F(AnalyticTest, APartnerInTwoCurrenciesGivesTwoRowsInTheOrderOfTheClient)
{
    put({{"1200", "6150", "0", 5, "", "EUR", "100"},
         {"1200", "5000", "0", 5, "", "USD", "90"},
         {"1200", "615", "0", 7, "", "EUR", "10"},
         {"1200", "1", "0", 0}});
    // The two zbirno values run against the partner numbers, so sorting by name (7, 5) and by
    // number (5, 7) give different lists and neither can pass for the other.
    db().exec(QStringLiteral("update firmi set zbirno='ZZZ' where firma=5"));
    db().exec(QStringLiteral("update firmi set zbirno='AAA' where firma=7"));
    const QStringList byName{"1200|0|EUR|1.00|0.00", "1200|7|EUR|615.00|10.00", "1200|5|EUR|6150.00|100.00",
                             "1200|5|USD|5000.00|90.00"};
    const QStringList byNumber{"1200|0|EUR|1.00|0.00", "1200|5|EUR|6150.00|100.00", "1200|5|USD|5000.00|90.00",
                               "1200|7|EUR|615.00|10.00"};
    // With fl11 at 0 the rows follow zbirno, with 1 the partner number. The option is written to
    // the database before the click that has to use it.
    for (const auto& [fl11, expected] : {std::pair{0, byName}, std::pair{1, byNumber}}) {
        setOne(clients, "fl11", fl11);
        win->Button7Click();
        EXPECT_EQ(rows(analytic->QDEVknanfir, {"konto", "firma", "svaluta", "dolguva", "doleur"}), expected)
            << "fl11 " << fl11;
    }
    EXPECT_TRUE(win->DBGrid25->isVisibleTo(win.get()));

    // The denar-only option overrides the currency amounts in the journal: partner 5 becomes one
    // row of 6150 + 5000 = 11150.00, shown in the other grid from the other query.
    setOne(clients, "denonly", 1);
    win->Button7Click();
    EXPECT_EQ(rows(analytic->Qknanfir, {"konto", "firma", "fir_ime", "dolguva"}),
              (QStringList{"1200|0||1.00", "1200|5|Алфа ДОО|11150.00", "1200|7|Бета ДООЕЛ|615.00"}));
    EXPECT_TRUE(win->DBGrid24->isVisibleTo(win.get()));
}

// Both filter values contain an apostrophe, which would end a text literal if the value were
// pasted into the statement.
TEST_F(AnalyticTest, UnitAndRegionAreBoundValues)
{
    put({{"1200", "5", "0", 5, "A'1"}, {"1200", "3", "0", 7, "B"}});
    // The doubled apostrophe is SQL escaping; the stored region holds one, as typed into Edit10
    // below.
    db().exec(QStringLiteral("update firmi set fir_reon='Север''о' where firma=7"));
    setOne(clients, "po_edinici", 1);
    struct Case {
        const char* edin;
        const char* reon;
        QStringList expected;   // konto|firma|dolguva
    };
    // An empty box sets no filter. The unit alone leaves partner 5, the region alone partner 7,
    // and both together leave nothing because a line must satisfy the two at once.
    for (const Case& c : {Case{"A'1", "", {"1200|5|5.00"}}, Case{"", "Север'о", {"1200|7|3.00"}},
                          Case{"A'1", "Север'о", {}}}) {
        win->Edit7->setText(QString::fromUtf8(c.edin));
        win->Edit10->setText(QString::fromUtf8(c.reon));
        win->Button7Click();
        EXPECT_EQ(rows(analytic->Qknanfir, {"konto", "firma", "dolguva"}), c.expected) << c.edin << " " << c.reon;
    }
}

// Follows the current account and partner in both directions: from the window into the report,
// where they choose the row the grid opens on, and from a clicked row back into the ledger part,
// where the card takes them from.
TEST_F(AnalyticTest, GridClicksMakeTheRowCurrentAndADoubleClickOpensTheCard)
{
    put({{"1200", "5", "0", 5}, {"1200", "3", "0", 7}, {"2200", "0", "8", 7}});
    // The card a double click opened: the grid the interactive output shows, with its first row.
    auto openedCard = [this](const char* gridName) {
        auto* grid = win->findChild<ui::DBGrid*>(QLatin1String(gridName));
        data::Dataset* rows = grid && grid->isVisibleTo(win.get()) ? grid->dataset() : nullptr;
        // An empty string stands for every way of not having a card: no such grid, a hidden grid,
        // no dataset or no rows.
        if (!rows || rows->isEmpty())
            return QString();
        rows->first();
        // The partner is added only if the dataset has such a field; findField() is the lookup
        // that can be tested for that.
        return rows->fieldByName("konto")->asString() +
               (rows->findField("firma") ? "|" + rows->fieldByName("firma")->asString() : QString());
    };

    // Set before the click, so the report must open on 1200 and partner 7. That is its second row,
    // which a freshly opened query would not stand on.
    win->postavi_konto(QStringLiteral("1200"));
    win->postavi_firma(7);
    win->Button7Click();
    EXPECT_EQ(win->DBGrid24->geometry(), QRect(305, 3, 950, 272));
    EXPECT_EQ(analytic->Qknanfir.fieldByName("firma")->asInteger(), 7);   // on the window's account and partner

    // A single click only makes the row current: the ledger part moves to 2200 and partner 7,
    // while the grid stays open for the next step.
    analytic->Qknanfir.last();
    win->analyticGridClick(win->DBGrid24);
    EXPECT_EQ(dm->ledgerPart().currentKonto(), QStringLiteral("2200"));
    EXPECT_EQ(dm->ledgerPart().currentFirma(), 7);
    // The double click has to pick up the new row by itself, as no single click comes before it
    // here.
    analytic->Qknanfir.first();
    win->analyticGridDblClick(win->DBGrid24);
    EXPECT_EQ(dm->ledgerPart().currentKonto(), QStringLiteral("1200"));
    EXPECT_EQ(dm->ledgerPart().currentFirma(), 5);
    EXPECT_FALSE(win->DBGrid24->isVisibleTo(win.get()));
    EXPECT_EQ(openedCard("DBGrid21"), QStringLiteral("1200|5"));   // the account-and-partner card

    // The double click above left 1200 as the current account, so the account summary must open on
    // it.
    win->Button6Click();
    EXPECT_EQ(win->DBGrid22->geometry(), QRect(462, 3, 794, 272));
    EXPECT_EQ(analytic->Qknan.fieldByName("konto")->asString(), QStringLiteral("1200"));
    analytic->Qknan.last();
    win->analyticGridDblClick(win->DBGrid22);
    EXPECT_EQ(dm->ledgerPart().currentKonto(), QStringLiteral("2200"));
    EXPECT_EQ(openedCard("DBGrid18"), QStringLiteral("2200|7"));   // the account card
}

// EUR 100 and USD 90 fall in the same class, where adding them up regardless of currency would
// give 190. Both currency layouts go through the same checks.
TEST_F(AnalyticTest, AGroupWithTwoCurrenciesPrintsOneCurrencySumEach)
{
    put({{"1200", "6150", "0", 5, "", "EUR", "100"},
         {"1201", "5000", "0", 5, "", "USD", "90"},
         {"2200", "0", "11150", 7},
         {"1000", "0", "20", 0}});
    win->RadioButton1->setChecked(true);
    for (const char* layout : {"frxRQknan2", "frxQknanfir2"}) {
        // Wrapped in QByteArray to compare the characters; two plain char pointers would be
        // compared by address.
        QByteArray(layout) == "frxRQknan2" ? win->Button6Click() : win->Button7Click();
        ASSERT_EQ(previewName(), QStringLiteral("Preview_") + QLatin1String(layout));
        const QString text = previewText();
        // "190,00" also contains "90,00", so this check alone would accept a mixed sum; the next
        // one rules it out.
        EXPECT_TRUE(text.contains(QStringLiteral("90,00"))) << layout << qPrintable(text);
        EXPECT_FALSE(text.contains(QStringLiteral("190,00"))) << layout << qPrintable(text);
        // Blue: a code other than EUR and a cash account in overdraft, in
        // their rows; never a supplier in credit or a footer. A footer prints
        // only the currencies of its rows: USD under the row, its synthetic
        // account (account and partner layout: its account), class and total.
        const QRgb blue = qRgb(0, 0, 255);
        struct Colours {
            const char* text;
            // How often the text must be printed; a negative number leaves the count unchecked.
            int printed;
            bool firstBlue;
        };
        const int usd = QByteArray(layout) == "frxRQknan2" ? 4 : 3;
        for (const Colours& c : {Colours{"USD", usd, true}, Colours{"-20,00", 2, true}, Colours{"-11.150,00", -1, false},
                                 Colours{"EUR", -1, false}}) {
            const QList<QRgb> colours = coloursOf(QLatin1String(c.text));
            ASSERT_FALSE(colours.isEmpty()) << layout << " " << c.text;
            if (c.printed >= 0) {
                EXPECT_EQ(colours.size(), c.printed) << layout << " " << c.text;
            }
            EXPECT_EQ(colours.first() == blue, c.firstBlue) << layout << " " << c.text;
            // Together with the check on the first match this says that only the topmost one, the
            // row, is blue: "-20,00" is printed twice and coloured once.
            EXPECT_EQ(colours.count(blue), c.firstBlue ? 1 : 0) << layout << " " << c.text;
        }
    }
}

// The only account, 1200, sorts before the lower bound "3" when codes are compared as text, so
// nothing is selected. The grid must still appear, and the report must still print its total line.
TEST_F(AnalyticTest, AnEmptySelectionShowsAnEmptyGridAndReport)
{
    put({{"1200", "100", "0", 5}});
    win->odkonto->setText(QStringLiteral("3"));
    win->Button7Click();
    EXPECT_EQ(analytic->Qknanfir.recordCount(), 0);
    EXPECT_TRUE(win->DBGrid24->isVisibleTo(win.get()));
    EXPECT_EQ(win->DBGrid24->height(), 272);
    win->RadioButton1->setChecked(true);
    win->Button6Click();
    ASSERT_EQ(previewName(), QStringLiteral("Preview_frxRQknan"));
    EXPECT_TRUE(previewText().contains(QStringLiteral("Вкупно:")));
    EXPECT_FALSE(previewText().contains(QStringLiteral("1200")));
}

// 1200 and 1201 share synthetic account 120 and class 1, so the subtotal and the class total both
// come to 100 + 50 = 150,00.
TEST_F(AnalyticTest, TheDenarSummaryByAccountPrintsItsGroupsAndTotals)
{
    put({{"1200", "100", "0", 5, "A"}, {"1201", "50", "0", 5, "B"}, {"2200", "0", "150", 7, "A"}});
    // Two standard texts are stored so the choice shows: the summary by account prints the one
    // with key 22 and must not print the one with key 21.
    db().exec(QStringLiteral("insert into standardi (knig, client, kluc, oznaka1, oznaka2) values"
                             " (1, 1, 21, 'ОБ-21', ''), (1, 1, 22, 'ОБ-22', 'втор ред')"));
    win->RadioButton1->setChecked(true);
    win->Button6Click();
    ASSERT_EQ(previewName(), QStringLiteral("Preview_frxRQknan"));
    const QString text = previewText();
    EXPECT_FALSE(text.contains(QStringLiteral("ОБ-21")));
    for (const char* expected : {"Кумулатив по аналитички конта", "Клиент ДООЕЛ", "ОБ-22", "Вкупно за група: 1",
                                 "Меѓузбир: 120", "Вкупно:", "150,00", "Купувачи во земјата"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << qPrintable(text);
}

TEST_F(AnalyticTest, WorkbooksHaveTheirHeadingsInRowTwoAndCodesAsText)
{
    put({{"1200", "6150", "0", 5, "A", "USD", "100"}, {"2200", "0", "6150", 7, "A"}});
    win->RadioButton2->setChecked(true);
    win->Button7Click();
    // Asserted before first() is called, which must not be done on an empty list.
    ASSERT_EQ(uiScope->desktop().opened.size(), 1);
    const QString path = uiScope->desktop().opened.first().toLocalFile();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Kovra_Analitiki_Firmi.xlsx")));
    office::SheetReader r = office::SheetReader::open(path);
    // Row 1 stays empty, headings stand in row 2 and data starts in row 3.
    EXPECT_EQ(r.value(1, 1), QVariant());
    const QStringList headings{"Конто", "Фирма", "Име на фирма", "Долгува", "Побарува", "Салдо", "Дев.",
                               "Долгува дев", "Побарува дев", "Салдо дев", "Дел.един"};
    for (int c = 0; c < headings.size(); ++c)
        EXPECT_EQ(r.value(2, c + 1), QVariant(headings[c])) << c + 1;
    // The account code must come back as text, while the partner number and the amounts come back
    // as doubles, hence 5.0 and not 5.
    const QVariantList row{QStringLiteral("1200"), 5.0, QStringLiteral("Алфа ДОО"), 6150.0, 0.0, 6150.0,
                           QStringLiteral("USD"), 100.0, 0.0, 100.0, QStringLiteral("A")};
    for (int c = 0; c < row.size(); ++c)
        EXPECT_EQ(r.value(3, c + 1), row[c]) << c + 1;
    QFile::remove(path);

    win->Button6Click();
    // The list of opened files keeps growing, so the second workbook is the last entry and not the
    // first.
    ASSERT_EQ(uiScope->desktop().opened.size(), 2);
    const QString path2 = uiScope->desktop().opened.last().toLocalFile();
    EXPECT_TRUE(path2.endsWith(QStringLiteral("/Kovra_Analitiki.xlsx")));
    office::SheetReader r2 = office::SheetReader::open(path2);
    EXPECT_EQ(r2.value(2, 1), QVariant(QStringLiteral("Име на конто")));
    EXPECT_EQ(r2.value(2, 10), QVariant(QStringLiteral("Дел.един")));
    EXPECT_EQ(r2.value(3, 1), QVariant(QStringLiteral("Купувачи во земјата")));
    EXPECT_EQ(r2.value(3, 2), QVariant(QStringLiteral("1200")));
    // Row 4 is the second data row, account 2200, whose line took the default currency.
    EXPECT_EQ(r2.value(4, 6), QVariant(QStringLiteral("EUR")));
    QFile::remove(path2);
}

} // namespace
} // namespace kovra::test
