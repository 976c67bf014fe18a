/*
 * Tests the ledger cards through the window: its buttons and labels open a card as preview, grid,
 * workbook or mailed PDF. Lines go into gkniga first, current() then sets the window's account and
 * partner, and the click that follows reads both. Previews are compared as lines of text, while
 * workbooks and PDFs are read back from disk and removed afterwards.
 */
#include "ledger/reports/cards_fixture.h"
#include "core/formats.h"
#include "core/paths.h"
#include "ledger/reports/cards.h"
#include "ledger/window/finansii.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "ledger/ledger_journal_fixture.h"
#include "office/sheet_reader.h"
#include "shell/f_mail.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace kovra::test {
namespace {

using ledger::Tf_finansii;
using Line = CardLine;

const QDate Jan1(2025, 1, 1);
const QDate Feb3(2025, 2, 3);
const QDate Feb20(2025, 2, 20);

// Starts with preview output, which most tests here read; those about grids or workbooks switch
// the radio button before they click.
class CardWindowTest : public JournalTest {
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        reports = std::make_unique<ledger::Dm1Reports>(db());
        reps = std::make_unique<ledger::Tf_reps>();
        win = std::make_unique<Tf_finansii>(*dm);
        win->attachReports(*reports, *reps);
        win->Label5Click();   // the whole of 2025
        win->RadioButton1->setChecked(true);
    }
    void TearDown() override
    {
        // The mail window is reached through a global pointer and not owned by the fixture, so it
        // is deleted here. Deleting a null pointer does nothing, so tests that open no mail are
        // fine.
        delete shell::f_mail;
        // The window goes before the two report objects it was given references to.
        win.reset();
        reps.reset();
        reports.reset();
        JournalTest::TearDown();
    }

    void put(const QList<Line>& lines) { putCardLines(db(), lines); }
    // Sets what a user would have chosen in the window; partner 0 stands for none.
    void current(const QString& konto, int firma)
    {
        win->postavi_konto(konto);
        win->postavi_firma(firma);
    }
    QString previewName() { return reps->lastPreview() ? reps->lastPreview()->objectName() : QString(); }
    QStringList previewLines()
    {
        QStringList all;
        // Needs an existing preview, so callers assert previewName() beforehand.
        const report::PreparedReport& p = reps->lastPreview()->report();
        for (int i = 0; i < p.pageCount(); ++i)
            all += p.pageText(i);
        return all;
    }
    // The lines hold `expected` in this order, other lines between them.
    static ::testing::AssertionResult inOrder(const QStringList& lines, const QStringList& expected)
    {
        // The position only moves forward and steps past every match, so each expected text uses
        // up a line of its own: "100,00" listed twice needs two such lines. Lines are trimmed and
        // compared whole, so "50,00" does not match "150,00".
        int at = 0;
        for (const QString& e : expected) {
            while (at < lines.size() && lines[at].trimmed() != e)
                ++at;
            if (at == lines.size())
                return ::testing::AssertionFailure() << "missing in order: " << qPrintable(e) << "\n"
                                                     << qPrintable(lines.join(u'\n'));
            ++at;
        }
        return ::testing::AssertionSuccess();
    }
    static bool has(const QStringList& lines, const QString& start)
    {
        // Compares only the start of a line, so "Меѓузбир:" finds the subtotal of any month.
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
    }

    std::unique_ptr<ledger::Dm1Reports> reports;
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<Tf_finansii> win;
};

// The partner is set to 5, yet the line of partner 7 is expected too: the account card goes by the
// account alone.
TEST_F(CardWindowTest, MonthGroupsStartWithTheOpeningVoucherAndFollowThePeriodAndFl23)
{
    put({{"00-0001", "1200", Jan1, "100", "0", 5},
         {"10-0001", "1200", Feb3, "50", "0", 5},
         {"10-0002", "1200", Feb20, "0", "30", 7}});
    current(QStringLiteral("1200"), 5);
    struct Case {
        int fl23;
        QDate from;
        QStringList expected;
        bool subtotals;
    };
    // The running balance goes 100, then 100 + 50 = 150, then 150 - 30 = 120. The subtotal of
    // month 2 covers that month only: 50 debit, 30 credit, 20 balance. With fl23 at 1 the
    // subtotals go and the running balance stays.
    const Case cases[] = {
        {0, Jan1,
         {"00-0001", "100,00", "100,00", "Меѓузбир: 0", "100,00", "10-0001", "50,00", "150,00", "10-0002", "30,00",
          "120,00", "Меѓузбир: 2", "50,00", "30,00", "20,00", "Вкупно:", "150,00", "30,00", "120,00"},
         true},
        {1, Jan1, {"00-0001", "100,00", "10-0001", "150,00", "10-0002", "120,00", "Вкупно:"}, false},
        // A period after the opening voucher starts the balance at 0.
        {0, QDate(2025, 2, 1), {"10-0001", "50,00", "50,00", "10-0002", "30,00", "20,00", "Меѓузбир: 2"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fl23);
        setOne(clients, "fl23", c.fl23);
        // Overwrites just the start of the period; its end stays at the end of 2025 from SetUp.
        win->ME1->setText(core::dateText(c.from));
        win->Button3Click();
        ASSERT_EQ(previewName(), QStringLiteral("Preview_frxRQknkartan"));
        const QStringList lines = previewLines();
        EXPECT_TRUE(inOrder(lines, c.expected));
        EXPECT_EQ(has(lines, QStringLiteral("Меѓузбир:")), c.subtotals);
        EXPECT_EQ(has(lines, QStringLiteral("00-0001")), c.from == Jan1);
    }
}

// Each year starts its balance anew from its own opening voucher. 2024 ends at 10 - 4 = 6, and
// 2025 opens with 6 and ends at 7; carrying the old balance over would count the 6 twice.
TEST_F(CardWindowTest, AllYearsCardClosesEveryYearWithItsOwnState)
{
    put({{"00-0001", "1200", QDate(2024, 1, 1), "10", "0", 5, "", "", "0", "0", "", "", 2024},
         {"10-0001", "1200", QDate(2024, 5, 5), "0", "4", 5, "", "", "0", "0", "", "", 2024},
         {"00-0001", "1200", Jan1, "6", "0", 5},
         {"10-0002", "1200", Feb3, "1", "0", 5},
         {"10-0003", "1200", Feb3, "99", "0", 7}});
    current(QStringLiteral("1200"), 5);
    win->Label40Click();
    ASSERT_EQ(previewName(), QStringLiteral("Preview_frxRQknfirgod"));
    EXPECT_TRUE(inOrder(previewLines(), {"2024", "00-0001", "10", "10", "10-0001", "4", "6", "Состојба: 2024", "10", "4",
                                         "6", "2025", "00-0001", "6", "6", "10-0002", "1", "7", "Состојба: 2025", "7",
                                         "0", "7"}));
    EXPECT_FALSE(has(previewLines(), QStringLiteral("10-0003")));
}

// No call to current() here, so the window has no partner. The request must stop at the message,
// before any report is made.
TEST_F(CardWindowTest, PartnerCardWithoutAPartnerAsksForOne)
{
    put({{"10-0001", "1200", Feb3, "50", "0", 5}});
    win->Button4Click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Изберете фирма")});
    EXPECT_EQ(reps->lastPreview(), nullptr);
}

// "1000" and "1200" sort between "1" and "2" as text, while "2200" sorts after "2" and is left
// out.
TEST_F(CardWindowTest, RangeSwitchTakesEveryAccountBetweenAsTextAndPreviewsInsteadOfTheGrid)
{
    put({{"10-0001", "1000", Feb3, "1"}, {"10-0001", "1200", Feb3, "2"}, {"10-0001", "2200", Feb3, "3"}});
    current(QStringLiteral("1000"), 0);
    win->odkonto->setText(QStringLiteral("1"));
    win->dokonto->setText(QStringLiteral("2"));
    win->CheckBox5->setChecked(true);
    // Grid output is chosen on purpose: the click must switch the window back to preview, because
    // a card over several accounts is not shown in the grid.
    win->RadioButton3->setChecked(true);
    win->Button3Click();
    EXPECT_TRUE(win->RadioButton1->isChecked());
    EXPECT_TRUE(win->DBGrid18->isHidden());
    ASSERT_EQ(previewName(), QStringLiteral("Preview_frxRQknkartan"));
    const QStringList lines = previewLines();
    EXPECT_TRUE(inOrder(lines, {"1000", "Жиро сметка", "1200", "Купувачи во земјата"}));
    // Looks for a whole line equal to the code, not for the digits inside some other text.
    EXPECT_FALSE(lines.contains(QStringLiteral("2200")));
}

TEST_F(CardWindowTest, InteractiveCardStandsOnTheCurrentLineAndItsDoubleClickGoesThere)
{
    // Entered through the fixture's voucher helpers and not with put(), because this test needs
    // the lines loaded in dm->Qgkniga, where one of them can be current.
    newVoucher(QStringLiteral("0001"));
    line(QStringLiteral("1200"), 100, 0, QStringLiteral("Прва"), 5);
    line(QStringLiteral("1200"), 20, 0, QStringLiteral("Втора"), 5);
    line(QStringLiteral("2200"), 0, 120, QStringLiteral("Трета"), 7);
    dm->applyLines();
    data::Query& lines = dm->Qgkniga;
    // Stands on the second line, so a card that simply opened on its first row would fail.
    lines.locate(QStringLiteral("opis"), QStringLiteral("Втора"));
    const int second = lines.fieldByName("idgkniga")->asInteger();
    current(QStringLiteral("1200"), 5);
    win->RadioButton3->setChecked(true);
    win->Button3Click();
    ASSERT_FALSE(win->DBGrid18->isHidden());
    EXPECT_EQ(win->DBGrid18->geometry(), QRect(346, 4, 908, 271));
    data::Query& card = win->cards().Qknkartan;
    ASSERT_EQ(card.recordCount(), 2);
    // Two unset ids would both read 0 and pass for equal, so the id is first shown to be a real
    // one.
    EXPECT_NE(second, 0);
    EXPECT_EQ(card.fieldByName("idgkniga")->asInteger(), second);

    card.first();
    // Moves the journal away from the expected line, so only the double click can bring it to
    // "Прва".
    lines.locate(QStringLiteral("opis"), QStringLiteral("Трета"));
    win->DBGrid18->onDblClick();
    EXPECT_TRUE(win->DBGrid18->isHidden());
    EXPECT_EQ(lines.fieldByName("opis")->asString(), QStringLiteral("Прва"));
}

// The double click opens a card that fits the row: without a partner the account card, with one
// the card of account and partner.
TEST_F(CardWindowTest, TrialBalanceRowOpensTheAccountCardOrTheAccountAndPartnerCard)
{
    put({{"10-0001", "1200", Feb3, "50", "0", 5}, {"10-0001", "1000", Feb3, "0", "50"}});
    win->RadioButton3->setChecked(true);
    struct Case {
        // Pointers to members let both cases share one body: this one picks the button to click,
        // card the grid that must open.
        void (Tf_finansii::*trialBalance)();
        const char* konto;
        int firma;
        ui::DBGrid* Tf_finansii::*card;
    };
    const Case cases[] = {
        {&Tf_finansii::Button12Click, "1200", 0, &Tf_finansii::DBGrid18},
        {&Tf_finansii::Button25Click, "1200", 5, &Tf_finansii::DBGrid21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firma);
        (win.get()->*c.trialBalance)();
        data::MemTable& rows = reps->Mpregled2;
        // The double click works on the current row, so the wanted one is located first.
        ASSERT_TRUE(rows.locate(QStringLiteral("konto"), QString::fromLatin1(c.konto))) << rows.recordCount();
        EXPECT_EQ(rows.fieldByName("firma")->asInteger(), c.firma);
        win->DBGrid26DblClick();
        EXPECT_TRUE(win->DBGrid26->isHidden());
        ui::DBGrid* card = win.get()->*c.card;
        ASSERT_FALSE(card->isHidden());
        EXPECT_EQ(card->dataset()->recordCount(), 1);
        // Closes the card, so the next case starts with none open.
        card->hide();
    }
}

// The text of a PDF.
QString pdfText(const QString& path)
{
    // Needs the pdftotext program on the search path; the last argument "-" sends the text to
    // standard output.
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Also false when the program could not be started. The empty text then returned fails the
    // checks for texts that must be there.
    if (!pdftotext.waitForFinished(30000))
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// The first half sends the card of unit A, the second asks again while the file still exists.
TEST_F(CardWindowTest, CardByMailSendsTheDenarCardOfTheUnitAndPreparesTheMessage)
{
    // With contact empty, the greeting has nothing before its comma: "Здраво ,".
    db().exec(QStringLiteral("update firmi set email='alfa@example.com', contact='' where firma=5"));
    db().exec(QStringLiteral("update clients set cl_ime='Клиент ДООЕЛ', cl_adresa='Улица 1', cl_mesto='Скопје'"
                             " where knig=1"));
    setOne(clients, "po_edinici", 1);
    // The first line has a currency amount, which would normally bring up the currency form; the
    // check that "dev" is absent shows that the mailed card stays in denars. The other two lines
    // differ in unit or partner and must be missing.
    put({{"10-0001", "1200", Feb3, "100", "0", 5, "Фактура А", "", "5", "0", "A"},
         {"10-0002", "1200", Feb3, "70", "0", 5, "Фактура Б", "", "0", "0", "B"},
         {"10-0003", "1200", Feb3, "60", "0", 7, "Туѓа", "", "0", "0", "A"}});
    current(QStringLiteral("1200"), 5);
    win->Edit7->setText(QStringLiteral("A"));
    win->Edit10->setText(QStringLiteral("Север"));
    const QString path = core::paths::tempFile(QStringLiteral("Finansiska karticka.pdf"));
    // A file left from an earlier run would bring up the question about replacing it, which this
    // first click does not expect.
    QFile::remove(path);

    win->Label263Click();
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Фактура А"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Алфа ДОО")));
    for (const char* absent : {"Фактура Б", "Туѓа", "dev"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;

    ASSERT_NE(shell::f_mail, nullptr);
    const shell::Tf_mail& mail = *shell::f_mail;
    EXPECT_TRUE(mail.isVisible());
    // Not modal, so the click returns and the test can read the window's fields.
    EXPECT_FALSE(mail.isModal());
    EXPECT_EQ(mail.Edit1->text(), QStringLiteral("alfa@example.com"));
    EXPECT_EQ(mail.Edit4->text(), QString());
    EXPECT_EQ(mail.Edit2->text(), QStringLiteral("Finansiska karticka na pobaruvanja и обврски"));
    EXPECT_EQ(mail.Edit3->text(), QDir::toNativeSeparators(path));
    EXPECT_EQ(mail.Memo1->toPlainText().split(u'\n'),
              (QStringList{QStringLiteral("Здраво ,"), QString(),
                           QStringLiteral("Во прилог е Финанската картичка на побарувања и обврски со Клиент ДООЕЛ."),
                           QStringLiteral("Ве молиме усогласете ги состојбите и ако имате разлики во однос на нашата "
                                          "евиденција пратете ваша или јавете се."),
                           QStringLiteral("Ако имате доспеани неплатени обврски, пожелно е веднаш да го платете "
                                          "доспеаниот износ."),
                           QStringLiteral("Благодариме,"), QStringLiteral("Поздрав, Оператор"),
                           QStringLiteral("Клиент ДООЕЛ"), QStringLiteral("Улица 1"), QStringLiteral("Скопје")}));

    // The file is there: "No" keeps it and prepares no mail.
    mail.Edit1->clear();
    // Another unit makes a rewritten file visible: it would contain "Фактура Б" in place of
    // "Фактура А".
    win->Edit7->setText(QStringLiteral("B"));
    // The answer has to be lined up before the click, because the question comes up while the
    // click is still running.
    dialogs().expectQuestion(ui::Answer::No, QStringLiteral("Finansiska karticka.pdf"));
    win->Label263Click();
    EXPECT_TRUE(pdfText(path).contains(QStringLiteral("Фактура А")));
    // The address was cleared above, so text here would mean the message had been filled in again.
    EXPECT_EQ(mail.Edit1->text(), QString());
    QFile::remove(path);
}

// Account and partner, each with code and name, take rows 1 and 2, the headings stand in row 4 and
// the lines start in row 5.
TEST_F(CardWindowTest, AccountAndPartnerWorkbookHasItsTitleRowsHeadingsAndLines)
{
    put({{"10-0001", "1200", Feb3, "100", "0", 5, "Фактура", "IF-1", "12.5", "0", "A"}});
    current(QStringLiteral("1200"), 5);
    win->RadioButton2->setChecked(true);
    win->Button5Click();
    ASSERT_EQ(uiScope->desktop().opened.size(), 1);
    const QString path = uiScope->desktop().opened.first().toLocalFile();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Kovra_Kartica_Firma_Konto.xlsx")));
    office::SheetReader r = office::SheetReader::open(path);
    struct Cell {
        int row, col;
        QVariant value;
    };
    // Account and voucher codes are expected as text, the partner number and the amounts as
    // doubles. Only chosen cells are checked, some at either end of the row, so a shifted column
    // shows up.
    const Cell cells[] = {
        {1, 1, QStringLiteral("1200")}, {1, 2, QStringLiteral("Купувачи во земјата")},
        {2, 1, 5.0},                    {2, 2, QStringLiteral("Алфа ДОО")},
        {4, 1, QStringLiteral("Налог")}, {4, 6, QStringLiteral("Затворање")},
        {4, 10, QStringLiteral("Курс")}, {4, 14, QStringLiteral("Един")},
        {5, 1, QStringLiteral("10-0001")}, {5, 5, QStringLiteral("Фактура")},
        {5, 6, QStringLiteral("IF-1")},  {5, 8, 100.0},
        {5, 11, QStringLiteral("EUR")},  {5, 12, 12.5},
        {5, 14, QStringLiteral("A")},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(r.value(c.row, c.col), c.value) << c.row << "," << c.col;
    QFile::remove(path);
}

} // namespace
} // namespace kovra::test
