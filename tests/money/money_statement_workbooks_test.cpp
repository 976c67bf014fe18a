// The statement readers of workbooks and the courier list: a committed .xls
// of three statements, the other layouts as small .xlsx files written here.

#include "core/text.h"
#include "money/statement_import.h"
#include "office/workbook.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kovra;
using data::Dataset;

namespace {

// Reads the row on which the dataset currently stands, as do S() and amount(). A test therefore
// has to locate() or step to a row before it asks for a field.
QVariant V(const Dataset& ds, const char* name) { return ds.fieldByName(QLatin1String(name))->value(); }
QString S(const Dataset& ds, const char* name) { return ds.fieldByName(QLatin1String(name))->asString(); }
// Rounds to whole units before the comparison, so the assertions using it say nothing about a
// fraction that may still be in the stored amount.
qint64 amount(const Dataset& ds, const char* name) { return ds.fieldByName(QLatin1String(name))->asCurrency().roundToUnits(); }

const QString kAccount = QStringLiteral("300000000012345");

struct Put {
    int row;
    int col;
    QVariant value;
};

class StatementWorkbooks : public ::testing::Test {
protected:
    // Writes the cells in list order into sheet 1, so a later Put for the same row and column
    // replaces an earlier one. The test of the wrong amount depends on this when it appends its
    // text to a finished statement.
    void workbook(const QString& name, const QList<Put>& cells)
    {
        office::Workbook wb;
        office::Sheet& s = wb.sheet(1);
        for (const Put& p : cells)
            s.cell(p.row, p.col) = p.value;
        wb.saveAs(dir.filePath(name));
    }
    // KOVRA_SOURCE_DIR must name the source root when the tests run; unset, it reads as an empty
    // text and the copy fails. The fatal assertion leaves just this helper, so the calling test
    // runs on and fails again at its own checks.
    void copyFixture(const QString& name)
    {
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/tests/money/fixtures/") + name,
                                dir.filePath(name)));
    }
    // Reads the whole directory, so the files a test has put there so far are its entire input.
    // The fixture object is new for each test, and with it the directory and the tables.
    int run() { return import.run(dir.path()); }
    // The lines of one statement number, in red order.
    QList<int> redsOf(int izvod)
    {
        // The walk uses the dataset's own cursor and leaves it behind the last row. Callers have
        // to locate() a line again before they read its fields.
        QList<int> out;
        for (tables.Mizvod2.first(); !tables.Mizvod2.eof(); tables.Mizvod2.next())
            if (V(tables.Mizvod2, "izvod").toInt() == izvod)
                out << V(tables.Mizvod2, "red").toInt();
        return out;
    }

    QTemporaryDir dir;
    money::StatementTables tables;
    // Declared after the tables because it is constructed with them, and members are initialised
    // in the order of their declaration.
    money::StatementImport import{tables};
};

// ------------------------------------------------------------ КАПИТАЛ БАНКА (.xls)

TEST_F(StatementWorkbooks, AnAccountCardOfThreeStatementNumbersGivesThreeHeadersWithTheirOwnSums)
{
    copyFixture(QStringLiteral("kartica za period od 01.03.2026.xls"));
    // A treasury workbook of a later pattern stays unread.
    workbook(QStringLiteral("izvod1.xls"), {{1, 1, QStringLiteral("Извод на промет и состојба на сметка")}});
    // The answer is 0 although one of the two workbooks is left aside, so an unread file of
    // another pattern does not count as an error.
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(import.bankCaption, QStringLiteral("КАПИТАЛ БАНКА"));
    EXPECT_EQ(import.accountCaption, kAccount);
    struct Header {
        int izvod;
        QDate data;
        qint64 dolguva;   // received
        qint64 pobaruva;  // paid out
        // The line numbers expected under this header, compared in table order and not just as a
        // set.
        QList<int> reds;
    };
    // The red numbers run on through the whole import and do not restart with each statement: 11
    // has 1 and 2, 12 has 3, 13 has 4 and 5. A line can therefore be found by red alone, which the
    // checks after the loop make use of.
    const Header expected[] = {
        {11, QDate(2026, 3, 2), 1500, 400, {1, 2}},   // 1500.5 to the even 1500
        {12, QDate(2026, 3, 3), 2502, 0, {3}},        // 2501.5 to the even 2502
        {13, QDate(2026, 3, 4), 700, 250, {4, 5}},
    };
    ASSERT_EQ(tables.Mizvod1.recordCount(), 3);
    for (const Header& h : expected) {
        SCOPED_TRACE(h.izvod);
        // Moves the header cursor to the statement under test; the field checks that follow read
        // this row.
        ASSERT_TRUE(tables.Mizvod1.locate(QStringLiteral("izvod"), h.izvod));
        EXPECT_EQ(S(tables.Mizvod1, "smetka"), kAccount);
        EXPECT_EQ(V(tables.Mizvod1, "data").toDate(), h.data);
        EXPECT_EQ(amount(tables.Mizvod1, "dolguva"), h.dolguva);
        EXPECT_EQ(amount(tables.Mizvod1, "pobaruva"), h.pobaruva);
        EXPECT_EQ(redsOf(h.izvod), h.reds);
    }
    // Red 3 is the single line of statement 12, so its fields can be checked without naming the
    // statement.
    ASSERT_TRUE(tables.Mizvod2.locate(QStringLiteral("red"), 3));
    EXPECT_EQ(S(tables.Mizvod2, "smetka2"), QStringLiteral("210000000022222"));
    EXPECT_EQ(S(tables.Mizvod2, "opis1"), QStringLiteral("Даб Транспорт ДОО"));
    EXPECT_EQ(S(tables.Mizvod2, "cel_doznaka"), QStringLiteral("Превоз"));
    EXPECT_EQ(S(tables.Mizvod2, "zadolz"), QStringLiteral("ZA123456 77"));
    // This card yields no payment code for the line, and the field has to stay empty instead of
    // taking over a neighbouring text.
    EXPECT_EQ(S(tables.Mizvod2, "sifra"), QString());
    ASSERT_TRUE(tables.Mizvod2.locate(QStringLiteral("red"), 5));
    EXPECT_EQ(S(tables.Mizvod2, "povikuvanje"), QStringLiteral("PV1"));
    // A line and its header use opposite sides. The 250 paid out stands in the line's dolguva but
    // in the pobaruva of header 13; the fee line of Прокредит Банка below behaves in the same way.
    EXPECT_EQ(amount(tables.Mizvod2, "dolguva"), 250);
}

// ------------------------------------------------------------ Прокредит Банка

// A statement of either layout, with the total row's fee.
QList<Put> prokredit(bool second, double fee)
{
    // The two layouts hold the same statement in different places. In the second the heading cells
    // move to column 9, the list starts in row 11 instead of 12, and account and name share one
    // cell, so the columns behind them lie one further left: the received amount is in 5, not 6.
    const int c = second ? 9 : 1;   // column of the heading cells
    // The number is written with leading zeros, so the reader has to turn 00042 into 42. Both
    // headings sit in one cell together with their caption.
    QList<Put> cells{
        {6, c, QStringLiteral("Извод број: 00042")},
        {7, c, QStringLiteral("Датум на извод: 05.03.2026")},
    };
    if (second) {
        // Row 4 is where the layouts differ first: here column 1 names the bank and the account
        // stands in column 9, while the first layout has the account in column 1.
        cells << Put{4, 1, QStringLiteral("Банка:         Прокредит Банка А.Д.")}
              << Put{4, 9, QStringLiteral("Трансакциска сметка: ") + kAccount};
        const int r = 11;
        // The first line receives 1200 and carries a code, a purpose and a reference. The second
        // pays 300 and leaves those cells unwritten, so a reader has to cope with missing cells.
        cells << Put{r, 1, 1} << Put{r, 2, QStringLiteral("210000000099887    Бор Трговија ДООЕЛ")}
              << Put{r, 4, 0} << Put{r, 5, 1200} << Put{r, 7, QStringLiteral("110")}
              << Put{r, 8, QStringLiteral("Фактура 7")} << Put{r, 10, QStringLiteral("REF7")};
        cells << Put{r + 1, 1, 2} << Put{r + 1, 2, QStringLiteral("210000000011111    Липа Градба ДОО")}
              << Put{r + 1, 4, 300} << Put{r + 1, 5, 0};
        // The fee is written even when it is 0. The cell is then present with a zero, which
        // differs from a total row without a fee cell.
        cells << Put{r + 2, 2, QStringLiteral("Вкупно:")} << Put{r + 2, 6, fee};
    } else {
        cells << Put{4, 1, QStringLiteral("Трансакциска сметка: ") + kAccount};
        // The lines fall on rows 12 and 13, and the 300 paid out stands at row 13, column 5. The
        // test of the wrong amount overwrites exactly that cell, so moving the rows would break
        // it.
        const int r = 12;
        cells << Put{r, 1, 1} << Put{r, 2, QStringLiteral("210000000099887")} << Put{r, 3, QStringLiteral("Бор Трговија ДООЕЛ")}
              << Put{r, 5, 0} << Put{r, 6, 1200} << Put{r, 8, QStringLiteral("110")}
              << Put{r, 9, QStringLiteral("Фактура 7")} << Put{r, 11, QStringLiteral("REF7")};
        cells << Put{r + 1, 1, 2} << Put{r + 1, 2, QStringLiteral("210000000011111")} << Put{r + 1, 3, QStringLiteral("Липа Градба ДОО")}
              << Put{r + 1, 5, 300} << Put{r + 1, 6, 0};
        cells << Put{r + 2, 2, QStringLiteral("Вкупно:")} << Put{r + 2, 7, fee};
    }
    return cells;
}

TEST_F(StatementWorkbooks, ProkreditLayoutsReadTheirOwnFilesWithTheFeeLineOnlyAboveZero)
{
    struct Case {
        const char* file;
        bool second;
        double fee;
        qint64 feeLine;   // 0: none
    };
    // The fee is rounded before it is decided whether a line is due. 45.5 becomes 46, giving three
    // lines and 300 + 46 = 346 paid out; 0.4 becomes 0 and gives no line, the same as a fee of 0.
    // The file names also vary in prefix and extension, and each of them has to be recognised.
    const Case cases[] = {
        {"380100.xls", false, 45.5, 46},
        {"ban___380200.xls", false, 0, 0},
        {"ban __380300.xlsx", true, 30, 30},
        {"380400.xls", true, 0.4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Empties the directory between cases, since run() would otherwise find the file of the
        // previous case too. removeRecursively() deletes the directory itself, so it must be made
        // again before the next workbook is saved.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        workbook(QString::fromLatin1(c.file), prokredit(c.second, c.fee));
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(import.bankCaption, QStringLiteral("Прокредит Банка"));
        // The tables are shared by all four cases, so a count of 1 also requires that the header
        // of the previous case has not stayed behind.
        ASSERT_EQ(tables.Mizvod1.recordCount(), 1);   // the other layout's reader left it alone
        EXPECT_EQ(V(tables.Mizvod1, "izvod").toInt(), 42);
        EXPECT_EQ(S(tables.Mizvod1, "smetka"), kAccount);
        EXPECT_EQ(V(tables.Mizvod1, "data").toDate(), QDate(2026, 3, 5));
        EXPECT_EQ(amount(tables.Mizvod1, "dolguva"), 1200);
        EXPECT_EQ(amount(tables.Mizvod1, "pobaruva"), 300 + c.feeLine);
        EXPECT_EQ(tables.Mizvod2.recordCount(), c.feeLine ? 3 : 2);
        // These expectations are the same for both layouts. For the second one they prove that the
        // joined cell was split into the account and a name without the blanks between them.
        ASSERT_TRUE(tables.Mizvod2.locate(QStringLiteral("red"), 1));
        EXPECT_EQ(S(tables.Mizvod2, "smetka2"), QStringLiteral("210000000099887"));
        EXPECT_EQ(S(tables.Mizvod2, "opis1"), QStringLiteral("Бор Трговија ДООЕЛ"));
        EXPECT_EQ(S(tables.Mizvod2, "sifra"), QStringLiteral("110"));
        EXPECT_EQ(S(tables.Mizvod2, "cel_doznaka"), QStringLiteral("Фактура 7"));
        EXPECT_EQ(S(tables.Mizvod2, "povikuvanje"), QStringLiteral("REF7"));
        // The single reference cell fills two fields, povikuvanje and zadolz.
        EXPECT_EQ(S(tables.Mizvod2, "zadolz"), QStringLiteral("REF7"));
        // The fee line follows the two real ones as red 3. It has a caption where the others have
        // an account, a code of its own and the date of the statement.
        if (c.feeLine) {
            ASSERT_TRUE(tables.Mizvod2.locate(QStringLiteral("red"), 3));
            EXPECT_EQ(S(tables.Mizvod2, "smetka2"), QStringLiteral("Провизија"));
            EXPECT_EQ(S(tables.Mizvod2, "sifra"), QStringLiteral("666"));
            EXPECT_EQ(amount(tables.Mizvod2, "dolguva"), c.feeLine);
            EXPECT_EQ(V(tables.Mizvod2, "data").toDate(), QDate(2026, 3, 5));
        }
    }
}

// ------------------------------------------------------------ УНИ Банка

TEST_F(StatementWorkbooks, UniReadsItsHeadingSentence)
{
    // Number, account and day all have to come out of the one sentence in row 5. In the list,
    // column 14 is paid out and column 17 received. The blanks around the first account must be
    // gone in smetka2, and the second line leaves the cells for code, party and purpose unwritten.
    workbook(QStringLiteral("ISA0001MKD.xls"),
             {{1, 1, QStringLiteral("Печатено на 06.03.2026")},
              {5, 3, QStringLiteral("  ИЗВОД БР. 17 ЗА ПРОМЕНИТЕ НА СМЕТКАТА ") + kAccount
                         + QStringLiteral(" НА ДЕН 06.03.2026 ")},
              {15, 2, 1}, {15, 5, QStringLiteral(" 210000000099887 ")}, {15, 10, QStringLiteral("290")},
              {15, 14, 0}, {15, 17, 880}, {15, 24, QStringLiteral("P-15")}, {15, 30, QStringLiteral("Бор Трговија")},
              {15, 31, QStringLiteral("Услуги")},
              {16, 2, 2}, {16, 5, QStringLiteral("210000000011111")}, {16, 14, 120.5}, {16, 17, 0}});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(import.bankCaption, QStringLiteral("УНИ Банка"));
    ASSERT_EQ(tables.Mizvod1.recordCount(), 1);
    EXPECT_EQ(S(tables.Mizvod1, "smetka"), kAccount);
    EXPECT_EQ(V(tables.Mizvod1, "izvod").toInt(), 17);
    EXPECT_EQ(V(tables.Mizvod1, "data").toDate(), QDate(2026, 3, 6));
    EXPECT_EQ(amount(tables.Mizvod1, "dolguva"), 880);
    EXPECT_EQ(amount(tables.Mizvod1, "pobaruva"), 120);   // 120.5 to the even 120
    ASSERT_TRUE(tables.Mizvod2.locate(QStringLiteral("red"), 1));
    EXPECT_EQ(S(tables.Mizvod2, "smetka2"), QStringLiteral("210000000099887"));
    EXPECT_EQ(S(tables.Mizvod2, "sifra"), QStringLiteral("290"));
    EXPECT_EQ(S(tables.Mizvod2, "opis1"), QStringLiteral("Бор Трговија"));
    EXPECT_EQ(S(tables.Mizvod2, "cel_doznaka"), QStringLiteral("Услуги"));
    EXPECT_EQ(S(tables.Mizvod2, "zadolz"), QStringLiteral("P-15"));
}

// ------------------------------------------------------------ Трезор

TEST_F(StatementWorkbooks, TreasuryTakesBudgetItemsAndSearchesTheCounterParty)
{
    // The reader compares the reference with this account: a budget item is taken into konto when
    // the own account stands before it, as in rows 6 to 8.
    const QString own = QStringLiteral("100000000063095");
    // The figures of the heading agree with the lines: 5000 brought forward, plus 1000 received,
    // less 400 paid, gives the 5600 of column 10. The number is padded with blanks on both sides
    // and has to come out as 9.
    QList<Put> cells{{1, 1, QStringLiteral("Извод на промет и состојба на сметка")},
                     {2, 1, QStringLiteral("Број:    9     ")},
                     {4, 2, own},
                     {4, 6, QDate(2026, 3, 9)},
                     {4, 7, 5000},
                     {4, 10, 5600}};
    // Adds one row to the captured list, so every call has to come before the workbook is saved.
    // Empty arguments are still written as cells.
    auto line = [&cells](int row, const QString& counter, double in, double out, const QString& party,
                         const QString& povik, const QString& zadolz) {
        cells << Put{row, 1, counter} << Put{row, 4, QStringLiteral("Име ") + QString::number(row)} << Put{row, 5, QStringLiteral("101")}
              << Put{row, 6, in} << Put{row, 7, out} << Put{row, 8, party} << Put{row, 9, povik} << Put{row, 11, zadolz}
              << Put{row, 12, QStringLiteral("Цел")};
    };
    // Received money: the item 423111 comes from the reference in column 9. There is no party
    // name, so no partner is searched and povikuvanje keeps the reference.
    line(6, QStringLiteral(" 210000000099887 "), 1000, 0, {}, own + QStringLiteral("  423111"), {});
    // Paid money: the item comes from column 11 instead, and the party name is both searched and
    // stored as povikuvanje.
    line(7, QStringLiteral("210000000011111"), 0, 400, QStringLiteral("Липа Градба"), {}, own + QStringLiteral("  464900"));
    line(8, QStringLiteral("210000000022222"), 0, 0, QStringLiteral("Непознат"), {}, own + QStringLiteral("  413000"));
    // The reference begins with another account, so its 423111 must not become this line's konto.
    line(9, QStringLiteral("210000000033333"), 0, 0, {}, QStringLiteral("300000000099999  423111"), {});
    // rows 10 and 11 empty: the list reads on
    line(12, QStringLiteral("210000000044444"), 0, 0, {}, {}, {});
    // rows 13 to 15 empty: the list ends
    line(16, QStringLiteral("210000000055555"), 0, 0, {}, {}, {});
    workbook(QStringLiteral("izvod 9.xls"), cells);
    // Records the names handed to the search. The callback answers 31 for the one known party and
    // 0 for a name it does not know, and 0 is what the line then holds as firma.
    QStringList searched;
    import.partnerSearch = [&searched](const QString& name) {
        searched << name;
        return name == QStringLiteral("Липа Градба") ? 31 : 0;
    };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(import.bankCaption, QStringLiteral("Трезор"));
    ASSERT_EQ(tables.Mizvod1.recordCount(), 1);
    EXPECT_EQ(V(tables.Mizvod1, "izvod").toInt(), 9);
    EXPECT_EQ(amount(tables.Mizvod1, "prethodna"), 5000);
    EXPECT_EQ(amount(tables.Mizvod1, "sostojba"), 5600);
    EXPECT_EQ(amount(tables.Mizvod1, "dolguva"), 1000);
    EXPECT_EQ(amount(tables.Mizvod1, "pobaruva"), 400);
    // Compares the whole list, so the search must run once per named party, in row order, and not
    // at all for the rows with an empty party.
    EXPECT_EQ(searched, (QStringList{QStringLiteral("Липа Градба"), QStringLiteral("Непознат")}));
    struct Line {
        int red;
        QString smetka2;
        int firma;
        QString konto;
        QString povikuvanje;
    };
    const Line expected[] = {
        {1, QStringLiteral("210000000099887"), 0, QStringLiteral("423111"), own + QStringLiteral("  423111")},
        {2, QStringLiteral("210000000011111"), 31, QStringLiteral("464900"), QStringLiteral("Липа Градба")},
        {3, QStringLiteral("210000000022222"), 0, QStringLiteral("413000"), QStringLiteral("Непознат")},
        {4, QStringLiteral("210000000033333"), 0, QString(), QStringLiteral("300000000099999  423111")},
        {5, QStringLiteral("210000000044444"), 0, QString(), QString()},
    };
    // The five lines are rows 6 to 9 and row 12. Red counts lines and not rows, so row 12 becomes
    // red 5; row 16 lies behind three empty rows and is not reached.
    EXPECT_EQ(tables.Mizvod2.recordCount(), 5);
    for (const Line& l : expected) {
        SCOPED_TRACE(l.red);
        ASSERT_TRUE(tables.Mizvod2.locate(QStringLiteral("red"), l.red));
        EXPECT_EQ(S(tables.Mizvod2, "smetka2"), l.smetka2);
        EXPECT_EQ(V(tables.Mizvod2, "firma").toInt(), l.firma);
        EXPECT_EQ(S(tables.Mizvod2, "konto"), l.konto);
        EXPECT_EQ(S(tables.Mizvod2, "povikuvanje"), l.povikuvanje);
    }
}

// ------------------------------------------------------------ a cell that is no number

TEST_F(StatementWorkbooks, AnAmountThatIsNoNumberNamesFileRowAndFieldAndKeepsNothing)
{
    QList<Put> cells = prokredit(false, 0);
    // Replaces the 300 of the second line, because workbook() writes this later cell over the
    // earlier one. The first line in row 12 stays valid and is read before the error.
    cells << Put{13, 5, QStringLiteral("триста")};
    workbook(QStringLiteral("380500.xls"), cells);
    try {
        run();
        // A non-fatal failure, so the two checks on the tables still run when no error was thrown.
        ADD_FAILURE() << "no error";
    } catch (const money::StatementFileError& e) {
        EXPECT_EQ(e.file, QStringLiteral("380500.xls"));
        EXPECT_EQ(e.line, 13);
        // The field is named after the column of the line table, where money paid out is dolguva.
        EXPECT_EQ(e.field, QStringLiteral("dolguva"));
    }
    // An import is all or nothing: the valid line of row 12 and the header must not remain when
    // row 13 fails.
    EXPECT_TRUE(tables.Mizvod1.isEmpty());
    EXPECT_TRUE(tables.Mizvod2.isEmpty());
}

// ------------------------------------------------------------ Карго

QList<Put> courierList(const QString& day, const QList<std::pair<QString, double>>& parcels)
{
    QList<Put> cells{{2, 3, QStringLiteral(" IZVE[TAJ ")}, {6, 3, QStringLiteral("Datum: ") + day}};
    // The parcels start in row 22, and row - 21 numbers them from 1. The amount stands in column
    // 13.
    int row = 22;
    for (const auto& [sender, amount] : parcels) {
        // The place is written with blanks around it, and the expected texts have it without them.
        cells << Put{row, 3, row - 21} << Put{row, 5, sender} << Put{row, 6, QStringLiteral(" Skopje ")}
              << Put{row, 8, QStringLiteral("ul. 1")} << Put{row, 13, amount};
        ++row;
    }
    return cells;
}

TEST_F(StatementWorkbooks, CourierListsJoinTheirDaysStatementOnceEach)
{
    // A statement of 10 March with two lines.
    workbook(QStringLiteral("380600.xls"), prokredit(false, 0));
    import.run(dir.path());
    // Moves just the header to 10 March so that it matches the day of the first courier list. The
    // statement was written for 5 March.
    tables.Mizvod1.edit();
    tables.Mizvod1.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2026, 3, 10));
    tables.Mizvod1.post();
    // From here on the directory holds courier workbooks alone, both for importKargo() and for the
    // last run().
    QDir(dir.path()).remove(QStringLiteral("380600.xls"));

    // One list for the day that has a statement and one for a day without. The senders test the
    // cut of the name: both "Marko Petrov - kupuvac" and "Ana-2" are reduced to their first word.
    workbook(QStringLiteral("kargo1.xlsx"), courierList(QStringLiteral("10.03.2026"),
                                                       {{QStringLiteral("Marko Petrov - kupuvac"), 1500},
                                                        {QStringLiteral("Ana-2"), 99.5}}));
    workbook(QStringLiteral("kargo2.xlsx"), courierList(QStringLiteral("11.03.2026"), {{QStringLiteral("Ivo"), 70}}));
    workbook(QStringLiteral("kargo2 kopija.xlsx"), courierList(QStringLiteral("11.03.2026"), {{QStringLiteral("Ivo"), 70}}));
    // The answer counts parcels, not files: two from the first list, one from the second, none
    // from the copy.
    EXPECT_EQ(import.importKargo(dir.path(), 2), 3);   // the copy is the same list
    // The second argument differs from the call before, and still the lists count as read.
    EXPECT_EQ(import.importKargo(dir.path(), 5), 0);   // read already

    ASSERT_EQ(tables.Mizvod1.recordCount(), 2);
    ASSERT_TRUE(tables.Mizvod1.locate(QStringLiteral("izvod"), 42));
    EXPECT_EQ(amount(tables.Mizvod1, "dolguva"), 1200);   // totals unchanged
    // 11 March has no statement, so a header numbered 1000 is made for it.
    ASSERT_TRUE(tables.Mizvod1.locate(QStringLiteral("izvod"), 1000));
    EXPECT_EQ(V(tables.Mizvod1, "data").toDate(), QDate(2026, 3, 11));
    EXPECT_EQ(S(tables.Mizvod1, "smetka"), kAccount);   // the account caption

    struct Line {
        int red;
        int izvod;
        QString opis1;
        qint64 pobaruva;
    };
    // The parcels continue the numbering after the two lines of statement 42. The expected texts
    // go through the same en_mb() conversion, so this test fixes how the text is composed and not
    // how single letters are converted.
    const Line expected[] = {
        {3, 42, core::en_mb(QStringLiteral("Marko Skopje ul. 1")), 1500},
        {4, 42, core::en_mb(QStringLiteral("Ana Skopje ul. 1")), 100},   // 99.5 to the even 100
        {5, 1000, core::en_mb(QStringLiteral("Ivo Skopje ul. 1")), 70},
    };
    EXPECT_EQ(tables.Mizvod2.recordCount(), 5);
    for (const Line& l : expected) {
        SCOPED_TRACE(l.red);
        ASSERT_TRUE(tables.Mizvod2.locate(QStringLiteral("red"), l.red));
        EXPECT_EQ(V(tables.Mizvod2, "izvod").toInt(), l.izvod);
        EXPECT_EQ(S(tables.Mizvod2, "opis1"), l.opis1);
        EXPECT_EQ(amount(tables.Mizvod2, "pobaruva"), l.pobaruva);
        EXPECT_EQ(S(tables.Mizvod2, "konto"), QStringLiteral("1205"));
    }

    // A new import forgets the lists it read.
    import.run(dir.path());
    EXPECT_EQ(import.importKargo(dir.path(), 0), 3);
}

} // namespace
