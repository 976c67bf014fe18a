/*
 * Checks how Dm1Cards opens the four kinds of ledger card, without a window. A test writes lines
 * with put(), adjusts the context or session if needed and calls open(), which passes them to
 * openCard(). The returned CardForm tells which dataset, layout, grid and text key were chosen;
 * the rows are read from that dataset or from the named query of Dm1Cards.
 */
#include "core/currency.h"
#include "core/text.h"
#include "ledger/reports/cards.h"
#include "ledger/reports/trialbalance.h"
#include "ledger/reports/cards_fixture.h"
#include "ledger/ledger_journal_fixture.h"

namespace kovra::test {
namespace {

using core::Currency;
using ledger::CardKind;
using ledger::CardSelection;

using Line = CardLine;

const QDate Jan1(2025, 1, 1);
const QDate Feb3(2025, 2, 3);
const QDate Mar14(2025, 3, 14);

// Keeps its own session and report context, which open() passes to every card, so a test changes
// the period, year or language just by editing these members before the call.
class CardsTest : public JournalTest {
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        reports = std::make_unique<ledger::Dm1Reports>(db());
        cards = std::make_unique<ledger::Dm1Cards>(db(), *reports);
        session = dm->ledgerSession();
        // The year, its first and last day and the year's key belong together; moving to another
        // year means replacing all four.
        ctx = {Godina, QDate(Godina, 1, 1), QDate(Godina, 12, 31), QStringLiteral("1#1#2025")};
    }
    void TearDown() override
    {
        // Released before reports, which it was built on.
        cards.reset();
        reports.reset();
        JournalTest::TearDown();
    }

    void put(const QList<Line>& lines) { putCardLines(db(), lines); }

    // Only konto and firma are needed for most cards; firma 0 leaves the partner key empty. With
    // range set, the accounts come from the bounds in the filter and konto is ignored.
    ledger::CardForm open(CardKind kind, const QString& konto, int firma, bool denonly = false,
                          const ledger::ReportFilter& filter = {}, bool range = false)
    {
        CardSelection sel{konto, firma, firma ? session.cfirma(firma) : QString(), range};
        return cards->openCard(kind, session, ctx, filter, sel, denonly);
    }

    // The rows of a dataset, each the named fields joined by '|'.
    static QStringList rows(data::Dataset& ds, const QStringList& fields)
    {
        // Amounts are not formatted here, and the cursor is left past the last row.
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList r;
            for (const QString& f : fields)
                r << ds.fieldByName(f)->asString();
            out << r.join(u'|');
        }
        return out;
    }

    std::unique_ptr<ledger::Dm1Reports> reports;
    std::unique_ptr<ledger::Dm1Cards> cards;
    data::Session session;
    ledger::ReportContext ctx;
};

// A card opens in its currency form when its lines carry a currency amount, unless the client
// wants denars only. The choice then settles dataset, text key, layout and grid together.
TEST_F(CardsTest, CurrencyDecisionPicksDatasetKeyLayoutAndGrid)
{
    db().exec(QStringLiteral("insert into standardi (knig, client, kluc, oznaka1, oznaka2) values"
                             " (1, 1, 14, 'К-14', ''), (1, 1, 15, 'К-15', ''), (1, 1, 17, 'К-17', '')"));
    struct Case {
        CardKind kind;
        bool currencyLast;   // the last line carries a currency amount
        bool denonly;
        const char* dataset;
        int kluc;
        const char* layout;
        const char* grid;
        bool currency;
    };
    // The partner card is the exception: it uses the same dataset and grid in both forms and
    // changes only key and layout. The all-years card has key 0 and no grid.
    const Case cases[] = {
        {CardKind::Account, false, false, "Qknkartan", 14, "frxRQknkartan", "DBGrid18", false},
        {CardKind::Account, true, false, "QDEVknkartan", 15, "frxRQknkartan2", "DBGrid19", true},
        {CardKind::Account, true, true, "Qknkartan", 14, "frxRQknkartan", "DBGrid18", false},
        {CardKind::Partner, false, false, "Qknkartf", 16, "frxRQknkartf", "DBGrid17", false},
        {CardKind::Partner, true, false, "Qknkartf", 17, "frxRQknkartf2", "DBGrid17", true},
        {CardKind::AccountPartner, true, false, "QDEVknkartanf", 13, "frxRQknkartanf2", "DBGrid20", true},
        {CardKind::AccountPartner, true, true, "Qknkartanf", 12, "frxRQknkartanf", "DBGrid21", false},
        {CardKind::AllYears, true, false, "Qknfirgoddev", 0, "frxRQknfirgoddev", "", true},
        {CardKind::AllYears, true, true, "Qknfirgod", 0, "frxRQknfirgod", "", false},
    };
    for (const Case& c : cases) {
        // The cases share one database, so the lines of the case before must go or the count of 3
        // would not hold.
        db().exec(QStringLiteral("delete from gkniga"));
        // The currency amount, if there is one, sits on the last line and is less than one unit,
        // so a check of the first line only, or one cut to whole units, would miss it.
        put({{"10-0001", "1200", Feb3, "100", "0", 5},
             {"10-0002", "1200", Mar14, "50", "0", 5},
             {"10-0003", "1200", QDate(2025, 12, 30), "30", "0", 5, "", "", c.currencyLast ? "0.5" : "0"}});
        const ledger::CardForm f = open(c.kind, QStringLiteral("1200"), 5, c.denonly);
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(f.dataset->objectName(), QLatin1String(c.dataset));
        EXPECT_EQ(f.kluc, c.kluc);
        EXPECT_EQ(f.layout, QLatin1String(c.layout));
        EXPECT_EQ(f.grid, QLatin1String(c.grid));
        EXPECT_EQ(f.currency, c.currency);
        EXPECT_EQ(f.dataset->recordCount(), 3);
        EXPECT_EQ(f.dataset->fieldByName("nalog")->asString(), QStringLiteral("10-0001"));   // back on the first row
        // Limited to two of the keys for which a text was stored above.
        if (c.kluc == 15 || c.kluc == 17) {
            EXPECT_EQ(reports->standardText("oznaka1"), QStringLiteral("К-%1").arg(c.kluc));
        }
    }
}

// Two vouchers bear the same date, January 1, but only 00-0001 gets month 0; the voucher number
// decides, not the date.
TEST_F(CardsTest, OpeningVoucherIsMonthZeroAndALaterPeriodLeavesItOut)
{
    put({{"00-0001", "1200", Jan1, "500", "0", 5},
         {"10-0001", "1200", Jan1, "20", "0", 5},
         {"10-0002", "1200", Mar14, "0", "70", 5}});
    open(CardKind::Account, QStringLiteral("1200"), 0);
    EXPECT_EQ(rows(cards->Qknkartan, {"nalog", "mm"}),
              (QStringList{"00-0001|0", "10-0001|1", "10-0002|3"}));

    // From February 1 on, both January vouchers drop out, the opening one included, although its
    // month is shown as 0.
    ctx.i_oddata = QDate(Godina, 2, 1);
    open(CardKind::Partner, QString(), 5);
    EXPECT_EQ(rows(cards->Qknkartf, {"nalog", "mm"}), QStringList{"10-0002|3"});
}

// The note about the invoice goes on the line that settles a debt: a credit in class 1, even
// without a link, or a debit in class 2, but only with a link. Other classes keep their plain
// description.
TEST_F(CardsTest, InvoiceReferenceRule)
{
    const Currency zero, ten = Currency::fromString(QStringLiteral("10"));
    const QString base = QStringLiteral("Уплата"), ref = QStringLiteral("Уплата  > ф-ра: 7");
    struct Case {
        QChar klasa;
        Currency debit, credit;
        const char* vvrska;
        bool referenced;
    };
    const Case cases[] = {
        {u'1', zero, ten, "", true},    // receivable paid without a link
        {u'1', ten, zero, "7", false},  // receivable debit
        {u'2', ten, zero, "", false},   // payable paid without a link
        {u'2', ten, zero, "7", true},
        {u'2', zero, ten, "7", false},
        {u'4', ten, ten, "7", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ledger::invoiceReference(base, ref, c.klasa, c.debit, c.credit, QLatin1String(c.vvrska)),
                  c.referenced ? ref : base)
            << c.klasa.toLatin1() << c.vvrska;

    put({{"10-0001", "1200", Feb3, "0", "100", 5, "Уплата"},
         {"10-0002", "2200", Feb3, "40", "0", 5, "Плаќање"},
         {"10-0003", "2200", Mar14, "60", "0", 5, "Плаќање", "12/25"}});
    open(CardKind::Partner, QString(), 5);
    // Without a link the note ends at the colon, with no blank after it.
    EXPECT_EQ(rows(cards->Qknkartf, {"opis2"}),
              (QStringList{"Уплата  > ф-ра:", "Плаќање", "Плаќање  > ф-ра: 12/25"}));
    // The account card puts the note into opis itself and writes one blank before the sign, where
    // the partner card's opis2 has two.
    open(CardKind::Account, QStringLiteral("2200"), 0);
    EXPECT_EQ(rows(cards->Qknkartan, {"opis"}), (QStringList{"Плаќање", "Плаќање > ф-ра: 12/25"}));
}

// Codes are compared as text, so "12" lies between "1" and "2", which it would not as a number.
TEST_F(CardsTest, RangeSwitchPastYearAndTransliteratedNames)
{
    scenario.chart("000", {{"1", QStringLiteral("Класа")}, {"12", QStringLiteral("Побарувања")},
                           {"2", QStringLiteral("Обврски")}, {"3", QStringLiteral("Залихи")}});
    // The last line belongs to 2024 and to an account inside the range, so it would show up in the
    // first card if the year were not part of the selection.
    put({{"10-0001", "1", Feb3, "1"}, {"10-0001", "12", Feb3, "2"}, {"10-0001", "2", Feb3, "3"},
         {"10-0001", "3", Feb3, "4"}, {"10-0009", "12", QDate(2024, 5, 5), "9", "0", 0, "", "", "0", "0", "", "", 2024}});
    ledger::ReportFilter range;
    range.odkonto = QStringLiteral("1");
    range.dokonto = QStringLiteral("2");
    // Account 3 is passed but must not appear, because the range switch puts the bounds in its
    // place.
    open(CardKind::Account, QStringLiteral("3"), 0, false, range, true);
    EXPECT_EQ(rows(cards->Qknkartan, {"konto", "konto_ime2"}),
              (QStringList{"1|Класа", "12|Побарувања", "2|Обврски"}));

    ctx = {2024, QDate(2024, 1, 1), QDate(2024, 12, 31), QStringLiteral("1#1#2024")};
    // Language 2 gives the account name in transliteration; the expected text is made with the
    // same function, mb_en().
    session.lng = 2;
    open(CardKind::Account, QStringLiteral("12"), 0);
    EXPECT_EQ(rows(cards->Qknkartan, {"nalog", "konto_ime2"}),
              QStringList{QStringLiteral("10-0009|") + core::mb_en(QStringLiteral("Побарувања"))});
}

// Unit "A'B" carries an apostrophe, and unit "A" is its beginning: the filter must take the whole
// value and match it exactly.
TEST_F(CardsTest, UnitAndRegionAreBoundTexts)
{
    db().exec(QStringLiteral("update firmi set fir_reon='Север' where firma=5"));
    put({{"10-0001", "1200", Feb3, "1", "0", 5, "", "", "0", "0", "A'B"},
         {"10-0002", "1200", Feb3, "2", "0", 7, "", "", "0", "0", "A"},
         {"10-0003", "1200", Feb3, "4", "0", 7, "", "", "0", "0", "A'B"}});
    ledger::ReportFilter unit;
    unit.edin = QStringLiteral("A'B");
    open(CardKind::Account, QStringLiteral("1200"), 0, false, unit);
    EXPECT_EQ(rows(cards->Qknkartan, {"nalog"}), (QStringList{"10-0001", "10-0003"}));

    ledger::ReportFilter region;
    region.reon = QStringLiteral("Север");
    open(CardKind::Account, QStringLiteral("1200"), 0, false, region);
    EXPECT_EQ(rows(cards->Qknkartan, {"nalog"}), QStringList{"10-0001"});
    open(CardKind::Partner, QString(), 7, false, region);   // the partner card takes no region
    EXPECT_EQ(rows(cards->Qknkartf, {"nalog"}), (QStringList{"10-0002", "10-0003"}));
}

TEST_F(CardsTest, LinesShowTheirPartnersNameFromTheRegister)
{
    // Partner 9 is not in the register and a line without partner has none:
    // both show no name, as an outer join gave.
    put({{"10-0001", "1200", Feb3, "1", "0", 7},
         {"10-0002", "1200", Feb3, "2", "0", 9},
         {"10-0003", "1200", Feb3, "3", "0", 0},
         {"10-0004", "1200", Mar14, "4", "0", 5, "", "", "0", "0.5"},
         {"10-0005", "1200", Mar14, "5", "0", 7}});
    // Denar only at first, then the currency form, so the names are checked in both queries. The
    // currency amount is on the credit side of the fourth of five lines, and that is enough to
    // open the currency form.
    open(CardKind::Account, QStringLiteral("1200"), 0, true);
    EXPECT_EQ(rows(cards->Qknkartan, {"nalog", "fir_ime"}),
              (QStringList{"10-0001|Бета ДООЕЛ", "10-0002|", "10-0003|", "10-0004|Алфа ДОО", "10-0005|Бета ДООЕЛ"}));
    open(CardKind::Account, QStringLiteral("1200"), 0);
    EXPECT_EQ(rows(cards->QDEVknkartan, {"nalog", "fir_ime"}),
              (QStringList{"10-0001|Бета ДООЕЛ", "10-0002|", "10-0003|", "10-0004|Алфа ДОО", "10-0005|Бета ДООЕЛ"}));
    for (bool denonly : {true, false}) {
        const ledger::CardForm f = open(CardKind::AccountPartner, QStringLiteral("1200"), 5, denonly);
        EXPECT_EQ(f.currency, !denonly);
        EXPECT_EQ(rows(*f.dataset, {"nalog", "fir_ime"}), QStringList{"10-0004|Алфа ДОО"});
    }
}

// The context still covers 2025 alone, yet the 2024 lines must come too. The last two lines each
// differ in one key, partner or account, and must stay out.
TEST_F(CardsTest, AllYearsCardReadsEveryYearOfTheAccountAndPartner)
{
    put({{"00-0001", "1200", QDate(2024, 1, 1), "10", "0", 5, "ПС", "", "0", "0", "", "", 2024},
         {"10-0001", "1200", QDate(2024, 6, 1), "0", "4", 5, " Уплата ", "", "0", "0", "", "", 2024},
         {"00-0001", "1200", Jan1, "6", "0", 5, "ПС"},
         {"10-0001", "1200", Feb3, "0", "6", 7, "друга фирма"},
         {"10-0002", "2200", Feb3, "0", "6", 5, "друго конто"}});
    const ledger::CardForm f = open(CardKind::AllYears, QStringLiteral("1200"), 5);
    EXPECT_FALSE(f.currency);
    // The description is trimmed before the note is added: " Уплата " becomes "Уплата  > ф-ра:".
    EXPECT_EQ(rows(*f.dataset, {"godina", "nalog", "mm", "opis2"}),
              (QStringList{"2024|00-0001|0|ПС", "2024|10-0001|6|Уплата  > ф-ра:", "2025|00-0001|0|ПС"}));
}

} // namespace
} // namespace kovra::test
