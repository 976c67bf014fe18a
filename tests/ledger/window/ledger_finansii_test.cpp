/*
 * Runs the ledger window Tf_finansii by calling its handlers directly and checks the outcome in
 * three places: the window's controls, the datasets of dm, and the tables read through other().
 * The usual path is typeNumber() to open or create a voucher, line() to add rows to it, then one
 * click or exit handler. Datasets and tables can differ until a change is saved, so tests that
 * depend on stored rows call applyCommit first. The autofill tests extend the same fixture: they
 * book an earlier supplier invoice, start a new one and press Shift+Enter in the account column.
 */
#include "ledger/window/finansii.h"
#include "ledger/ledger_journal_fixture.h"

#include <QApplication>
#include <QKeyEvent>

namespace kovra::test {
namespace {

using ledger::Tf_finansii;

// Reads from the dataset's current row and dereferences the field at once, so the name must be a
// field the dataset really has.
QString S(const data::Dataset& ds, const char* f) { return ds.fieldByName(QLatin1String(f))->asString(); }
double D(const data::Dataset& ds, const char* f) { return ds.fieldByName(QLatin1String(f))->asFloat(); }

// Owns the window under test. It is built on the base fixture's dm, so the window has to be
// created after the base SetUp and destroyed before the base TearDown.
class FinansiiTest : public JournalTest {
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        win = std::make_unique<Tf_finansii>(*dm);
    }
    void TearDown() override
    {
        // The window goes first, while the dm it was built on is still there.
        win.reset();
        JournalTest::TearDown();
    }

    void typeNumber(const QString& text)
    {
        // In Qt setText() causes no focus change and no editingFinished, so the exit handler is
        // called by hand to act as the operator leaving the box.
        win->Edit1->setText(text);
        win->Edit1Exit();
    }
    // A balanced voucher of two lines.
    void balanced(const QString& nnalog, double amount)
    {
        // The number comes first because the lines go into whichever voucher is current. The same
        // amount is then put on the debit of 1000 and the credit of 7400, so the difference is
        // zero.
        typeNumber(nnalog);
        line(QStringLiteral("1000"), amount, 0);
        line(QStringLiteral("7400"), 0, amount);
    }
    int entries() { return dm->Mnalozi.recordCount(); }
    QString entry(int i)
    {
        // The rows are numbered in red from 0, so entry(0) is the oldest voucher in the history.
        return dm->Mnalozi.lookup(QStringLiteral("red"), i, QStringLiteral("nalog")).toString();
    }
    // The current row of Mnalozi is the position in the history, which need not be its last entry.
    QString currentEntry() { return S(dm->Mnalozi, "nalog"); }

    std::unique_ptr<Tf_finansii> win;
};

TEST_F(FinansiiTest, TheWindowIsTheLedgerWindow)
{
    EXPECT_EQ(win->objectName(), QStringLiteral("f_finansii"));
    EXPECT_EQ(win->caption(), QStringLiteral("Финансии"));
    EXPECT_EQ(win->DBGrid3->columnCountDefined(), 21);
    EXPECT_EQ(win->DBGrid3->column(ledger::ColDolguva).title, QStringLiteral("Долгува"));
    // findChild searches by object name through the whole tree below the window, so this checks
    // the names set on the widgets, not the members of the class.
    for (const char* name : {"Edit1", "DBEdit1", "Button1", "DBGrid3", "DBGrid2", "Image1", "StatusBar1", "N14"})
        EXPECT_NE(win->findChild<QObject*>(QLatin1String(name)), nullptr) << name;
}

// The full number is the subgroup, a dash and the number in four digits: subgroup 10 and number 1
// give 10-0001. The box shows only the part after the dash.
TEST_F(FinansiiTest, NewVoucherInAnEmptySubgroupIsNumberOne)
{
    win->Button1Click();
    EXPECT_EQ(win->Edit1->text(), QStringLiteral("0001"));
    EXPECT_EQ(S(dm->Qgkniga2, "nalog"), QStringLiteral("10-0001"));
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga2 where nalog='10-0001'")).toInt(), 1);
    EXPECT_TRUE(messages().isEmpty());
}

// A voucher counts as empty as long as none of its lines has an account. The line added here has
// only a description, so the second click warns and stays on 0001.
TEST_F(FinansiiTest, AnEmptyLastVoucherIsProposedAgainWithAWarning)
{
    win->Button1Click();
    dm->Qgkniga.append();
    dm->Qgkniga.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("без конто"));
    dm->Qgkniga.post();
    win->Button1Click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Внимавајте, последниот налог е празен и не се зафаќа нов !")});
    EXPECT_EQ(win->Edit1->text(), QStringLiteral("0001"));
    // Still one header: the refused click must not leave a second voucher behind.
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga2")).toInt(), 1);

    // Once it has a line with an account the next number is taken.
    dm->Qgkniga.first();
    // Filling in konto on the existing line is the only change before the next click, so it alone
    // is what moves the number on to 0002.
    dm->Qgkniga.edit();
    dm->Qgkniga.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("1000"));
    dm->Qgkniga.post();
    win->Button1Click();
    EXPECT_EQ(win->Edit1->text(), QStringLiteral("0002"));
    EXPECT_EQ(other(QStringLiteral("select group_concat(nalog order by nalog) from gkniga2")).toString(),
              QStringLiteral("10-0001,10-0002"));
}

// Spaces are trimmed, short numbers are filled with zeros to four places, longer ones stay as they
// are, and a Cyrillic letter becomes a Latin capital: "1ф" gives "001F".
TEST_F(FinansiiTest, TheNumberBoxOpensOrCreatesAPaddedNumber)
{
    struct Case { QString typed, shown; };
    // The 7 is typed twice on purpose. The second time it must open 0007 again, which is why four
    // entries leave three vouchers.
    for (const Case& c : {Case{"7", "0007"}, Case{" 12345 ", "12345"}, Case{"7", "0007"}, Case{"1ф", "001F"}}) {
        typeNumber(c.typed);
        EXPECT_EQ(win->Edit1->text(), c.shown);
        EXPECT_EQ(S(dm->Qgkniga2, "nalog"), QStringLiteral("10-") + c.shown);
    }
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga2")).toInt(), 3);
    // An empty box only shows the current number.
    typeNumber(QString());
    EXPECT_EQ(win->Edit1->text(), QStringLiteral("001F"));
}

TEST_F(FinansiiTest, ANumberTypedWhileTheSubgroupsDisagreeCreatesNothing)
{
    // Moves only the subgroup list to 11; the session record still holds the old subgroup. A
    // voucher created in this state could land in the wrong one, so the window has to refuse.
    dm->Qgkniga3.locate(QStringLiteral("podgrupa_kn"), QStringLiteral("11"));
    typeNumber(QStringLiteral("3"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                            "Неусогласеност на изборот на подгрупата, Кликнете на Подгрупа и обидете се уште еднаш!")});
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga2")).toInt(), 0);
    // Clicking the subgroup puts it into the session record; then it works.
    win->DBGrid1CellClick();
    typeNumber(QStringLiteral("3"));
    EXPECT_EQ(S(dm->Qgkniga2, "nalog"), QStringLiteral("11-0003"));
}

// The lock is a toggle reached from two places, a double click on the voucher grid and the picture
// Image1. Locking asks for equal debit and credit, and a refusal shows no message.
TEST_F(FinansiiTest, AVoucherLocksOnlyWhenBalanced)
{
    typeNumber(QStringLiteral("1"));
    line(QStringLiteral("1000"), 100, 0);
    line(QStringLiteral("7400"), 0, 99);
    // Debit 100 against credit 99, so zk has to stay 0.
    win->DBGrid2DblClick();
    EXPECT_EQ(other(QStringLiteral("select zk from gkniga2")).toInt(), 0);
    EXPECT_TRUE(messages().isEmpty());

    // The missing 1 on the credit side makes 99 + 1 = 100, and the same voucher can now be locked.
    line(QStringLiteral("7400"), 0, 1);
    win->Image1Click();
    EXPECT_EQ(other(QStringLiteral("select zk from gkniga2")).toInt(), 1);
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga")).toInt(), 3);
    // Locked: lines are refused.
    dm->Qgkniga.append();
    // The refusal shows as an aborted operation on the dataset, so it is asked for here instead of
    // being caught as an exception.
    EXPECT_TRUE(dm->Qgkniga.lastOperationAborted());
    // Unlocking always works.
    win->Image1Click();
    EXPECT_EQ(other(QStringLiteral("select zk from gkniga2")).toInt(), 0);
}

// The voucher typed last is the current one, so the deletion hits 10-0002 and everything of
// 10-0001 has to remain.
TEST_F(FinansiiTest, DeleteVoucherLogsAndRemovesTheLines)
{
    balanced(QStringLiteral("1"), 50);
    balanced(QStringLiteral("2"), 70);
    win->N14Click();   // disabled without the whole-document permission
    EXPECT_EQ(other(QStringLiteral("select count(*) from gkniga2")).toInt(), 2);
    // Switches on the whole-document permission; the same N14Click that did nothing above now
    // deletes.
    win->N19Click();
    ASSERT_TRUE(dm->wholeDocument());
    win->N14Click();
    EXPECT_EQ(loggedRows(), QStringList{QStringLiteral("Brisenje na knigovodstven nalog|10-0002")});
    // Lines and header are checked separately, because lines left without their header would not
    // show in gkniga2.
    EXPECT_EQ(other(QStringLiteral("select group_concat(distinct nalog) from gkniga")).toString(), QStringLiteral("10-0001"));
    EXPECT_EQ(other(QStringLiteral("select group_concat(nalog) from gkniga2")).toString(), QStringLiteral("10-0001"));
}

// Each jump adds an entry after the current one, and the two arrows only move the position. A jump
// made from the middle drops the entries ahead of it.
TEST_F(FinansiiTest, TheHistoryBehavesLikeABrowserHistory)
{
    for (const char* n : {"1", "2", "3", "4"})
        balanced(QLatin1String(n), 10);
    // Opened from the main window on voucher 1: a new history.
    win->postavi_vo_nalog(QStringLiteral("10-0001"), QStringLiteral("10"), 0);
    // Starts the history anew with the voucher the window already stands on, so the jump to
    // 10-0001 has to come before it.
    win->showFromMainWindow();
    ASSERT_EQ(entries(), 1);
    for (const char* n : {"10-0002", "10-0003"})
        win->postavi_vo_nalog(QLatin1String(n), QStringLiteral("10"), 0);
    ASSERT_EQ(entries(), 3);
    // The status bar shows position and length. The back picture Image3 appears only when there is
    // an earlier entry, the forward picture Image4 only when there is a later one.
    EXPECT_EQ(win->StatusBar1->currentMessage(), QStringLiteral("3/3"));
    EXPECT_TRUE(win->Image3->isVisibleTo(win.get()));
    EXPECT_FALSE(win->Image4->isVisibleTo(win.get()));

    // Two steps back lead from 3/3 to 1/3. The entries stay, since otherwise there would be
    // nothing to go forward to.
    win->Image3Click();
    win->Image3Click();
    EXPECT_EQ(S(dm->Qgkniga2, "nalog"), QStringLiteral("10-0001"));
    EXPECT_EQ(entries(), 3);
    EXPECT_EQ(win->StatusBar1->currentMessage(), QStringLiteral("1/3"));
    EXPECT_FALSE(win->Image3->isVisibleTo(win.get()));
    EXPECT_TRUE(win->Image4->isVisibleTo(win.get()));
    win->Image4Click();
    EXPECT_EQ(S(dm->Qgkniga2, "nalog"), QStringLiteral("10-0002"));
    win->Image3Click();

    // The position is 1 of 3 again. The jump drops 10-0002 and 10-0003 and adds 10-0004, so 1 + 1
    // gives 2 entries and the position 2/2.
    win->postavi_vo_nalog(QStringLiteral("10-0004"), QStringLiteral("10"), 0);
    ASSERT_EQ(entries(), 2);
    EXPECT_EQ(entry(0), QStringLiteral("10-0001"));
    EXPECT_EQ(entry(1), QStringLiteral("10-0004"));
    EXPECT_EQ(currentEntry(), QStringLiteral("10-0004"));
    EXPECT_EQ(win->StatusBar1->currentMessage(), QStringLiteral("2/2"));
}

// The third argument of postavi_vo_nalog is the id of a line to stand on; 0 asks for the voucher
// only.
TEST_F(FinansiiTest, GoingToAVoucherLineCrossesGroupsAndSubgroups)
{
    balanced(QStringLiteral("1"), 10);
    // Saves the lines first, because the next statement reads their ids from the table.
    ledger::Dm1Journal::applyCommit(dm->Qgkniga);
    // The highest id belongs to the line added last, the credit on 7400. Finding it proves that
    // the jump did not simply stop on the first line.
    const int second = other(QStringLiteral("select max(idgkniga) from gkniga")).toInt();
    // The header is written straight into the table. Its three keys build on each other: 1#1#2025,
    // then the subgroup #20, then the voucher #20-0005.
    db().exec(QStringLiteral("insert into gkniga2 (knig,client,godina,podgrupa_kn,nnalog,nalog,kcg,kcgp,kcgpn,data_kn) values"
                             " (1,1,2025,'20','0005','20-0005','1#1#2025','1#1#2025#20','1#1#2025#20#20-0005','2025-03-01')"));
    win->postavi_vo_nalog(QStringLiteral("20-0005"), QStringLiteral("20"), 0);
    // The jump has to change the session record as well: group 2 and subgroup 20, though the
    // window stood in subgroup 10.
    EXPECT_EQ(dm->compInt("grupa_kn"), 2);
    EXPECT_EQ(dm->comp("podgrupa_kn"), QStringLiteral("20"));
    EXPECT_EQ(S(dm->Qgkniga2, "nalog"), QStringLiteral("20-0005"));
    win->postavi_vo_nalog(QStringLiteral("10-0001"), QStringLiteral("10"), second);
    EXPECT_EQ(S(dm->Qgkniga2, "nalog"), QStringLiteral("10-0001"));
    EXPECT_EQ(dm->Qgkniga.fieldByName(QStringLiteral("idgkniga"))->asInteger(), second);
    // A voucher that is not there leaves the list where it was.
    win->postavi_vo_nalog(QStringLiteral("10-0099"), QStringLiteral("10"), 0);
    EXPECT_EQ(S(dm->Qgkniga2, "nalog"), QStringLiteral("10-0001"));
}

// A search for 100 takes amounts from 95 to 105, both ends included, on either side. Of the debits
// 95, 100 and 105 match while 94 and 106 do not, and the credit of 100 makes the fourth hit.
TEST_F(FinansiiTest, AmountSearchFindsNearbyNonZeroSides)
{
    typeNumber(QStringLiteral("1"));
    for (double a : {94.0, 95.0, 100.0, 105.0, 106.0})
        line(QStringLiteral("1000"), a, 0);
    line(QStringLiteral("7400"), 0, 100);
    ledger::Dm1Journal::applyCommit(dm->Qgkniga);
    win->Edit3->setText(QStringLiteral("100"));
    win->Edit3Exit();
    EXPECT_EQ(dm->Qnajiznos.recordCount(), 4);
    // isVisibleTo() tells whether the grid would be seen if the window were shown, so the test
    // need not put the window on screen.
    EXPECT_TRUE(win->DBGrid9->isVisibleTo(win.get()));
    // Negative, zero and empty input must not start a search. The query is closed before each try,
    // so an active one afterwards could only have been opened by the handler.
    for (const char* t : {"-100", "0", ""}) {
        win->Edit3Click();
        dm->Qnajiznos.close();
        win->Edit3->setText(QLatin1String(t));
        win->Edit3Exit();
        EXPECT_FALSE(dm->Qnajiznos.isActive()) << t;
    }
    win->Edit3->setText(QStringLiteral("5000"));
    win->Edit3Exit();
    EXPECT_EQ(messages().last(), QStringLiteral("Нема избор!"));
    // Description search: typed wildcards are plain characters.
    win->Edit2->setText(QStringLiteral("%"));
    win->Edit2Exit();
    EXPECT_EQ(messages().last(), QStringLiteral("Нема избор!"));
    win->Edit2->setText(QStringLiteral("пис"));
    win->Edit2Exit();
    EXPECT_EQ(dm->Qnajopis.recordCount(), 6);
    dm->Qnajopis.last();
    win->DBGrid8->onCellClick(0);
    // The journal and the hit list must stand on the same line id after the click.
    EXPECT_EQ(dm->Qgkniga.fieldByName(QStringLiteral("idgkniga"))->asInteger(),
              dm->Qnajopis.fieldByName(QStringLiteral("idgkniga"))->asInteger());
}

// Button30 and Button37 run two different checks, and each gives the same message when it finds
// nothing, hence the message twice.
TEST_F(FinansiiTest, UnbalancedAndDifferingVoucherLists)
{
    balanced(QStringLiteral("1"), 10);
    ledger::Dm1Journal::applyCommit(dm->Qgkniga);
    ledger::Dm1Journal::applyCommit(dm->Qgkniga2);
    win->Button30Click();
    win->Button37Click();
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Сите налози се во ред !"), QStringLiteral("Сите налози се во ред !")}));
    // The stored header now says 3 while the lines add up to 10, so exactly one voucher differs.
    db().exec(QStringLiteral("update gkniga2 set dolguva=3"));
    win->Button37Click();
    EXPECT_TRUE(win->DBGrid16->isVisibleTo(win.get()));
    EXPECT_EQ(dm->Qgktest2.recordCount(), 1);
    // A click recomputes the header from the lines.
    win->DBGrid16->onCellClick(0);
    ledger::Dm1Journal::applyCommit(dm->Qgkniga2);
    EXPECT_DOUBLE_EQ(other(QStringLiteral("select dolguva from gkniga2")).toDouble(), 10);
    // The repeated check finds no difference any more, and the grid of results has to disappear
    // again.
    win->Button37Click();
    EXPECT_FALSE(win->DBGrid16->isVisibleTo(win.get()));
}

// An incomplete account opens a list of candidates, and the cell keeps what was typed until one is
// picked. Here "12" becomes 1200, and the pick fills in the account's name too.
TEST_F(FinansiiTest, LeavingTheAccountColumnLooksTheAccountUp)
{
    typeNumber(QStringLiteral("1"));
    auto& q = dm->Qgkniga;
    q.append();
    q.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("12"));
    q.post();
    win->DBGrid3->setSelectedColumn(ledger::ColKonto);
    win->DBGrid3ColExit();
    EXPECT_TRUE(win->DBGrid6->isVisibleTo(win.get()));
    EXPECT_EQ(S(q, "konto"), QStringLiteral("12"));   // changes only on a pick
    win->DBGrid6Pick();
    EXPECT_EQ(S(q, "konto"), QStringLiteral("1200"));
    EXPECT_EQ(S(q, "konto_ime"), QStringLiteral("Купувачи во земјата"));

    // A required partner is asked for.
    setOne(clients, "gk_kf", 1);
    // The line has no partner yet, so leaving this column gives the message and moves the
    // selection to the search column ColBaraj1.
    win->DBGrid3->setSelectedColumn(ledger::ColFirma);
    win->DBGrid3ColExit();
    EXPECT_EQ(messages().last(), QStringLiteral("Задолжителна фирма за конто 1200"));
    EXPECT_EQ(win->DBGrid3->selectedColumn(), ledger::ColBaraj1);
    // A partner typed by name in the search column.
    q.edit();
    q.fieldByName(QStringLiteral("baraj1"))->setAsString(QStringLiteral("бета"));
    q.post();
    // No column is selected before this call: the previous exit already left the grid on
    // ColBaraj1. The name found there becomes partner 7, and the typed text is cleared.
    win->DBGrid3ColExit();
    EXPECT_EQ(q.fieldByName(QStringLiteral("firma"))->asInteger(), 7);
    EXPECT_TRUE(S(q, "baraj1").isEmpty());
}

// An expected ColData means that the handler leaves the selection alone, as for 1200; for 4000 it
// moves on to ColOpis.
TEST_F(FinansiiTest, TabbingThroughTheDateSkipsColumnsThatDoNotApply)
{
    typeNumber(QStringLiteral("1"));
    struct Case { QString konto; int next; };
    for (const Case& c : {Case{"1200", ledger::ColData}, Case{"4000", ledger::ColOpis}}) {
        line(c.konto, 10, 0);
        // No real key reaches the grid in this test, so the last key is set by hand for the
        // handler to see a Tab.
        win->lastGridKey = Qt::Key_Tab;
        win->DBGrid3->setSelectedColumn(ledger::ColData);
        win->DBGrid3ColExit();
        EXPECT_EQ(win->DBGrid3->selectedColumn(), c.next) << c.konto.toStdString();
    }
}

// Each call hands the paint handler a fresh CellStyle. A background that is still invalid
// afterwards therefore means the handler did not touch it.
TEST_F(FinansiiTest, LineColoursFlagSuspiciousCells)
{
    typeNumber(QStringLiteral("1"));
    line(QStringLiteral("4000"), 0, 20);   // credit forbidden on 4000
    line(QStringLiteral("1000"), 20, 0);
    auto style = [&](int row, int col) {
        ui::CellStyle s;
        win->DBGrid3DrawColumnCell(row, col, s);
        return s;
    };
    EXPECT_EQ(style(0, ledger::ColPobaruva).background, QColor(255, 130, 130));
    EXPECT_FALSE(style(0, ledger::ColDolguva).background.isValid());
    EXPECT_TRUE(style(1, ledger::ColKontoIme).font.bold());
    // The line added last is the current one, so these edits fall on row 1, the row asked about
    // below.
    dm->Qgkniga.edit();
    dm->Qgkniga.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2025, 4, 2));
    dm->Qgkniga.fieldByName(QStringLiteral("svaluta"))->setAsString(QStringLiteral("USD"));
    dm->Qgkniga.fieldByName(QStringLiteral("zabeleska"))->setAsString(QStringLiteral("kurs"));
    dm->Qgkniga.post();
    EXPECT_EQ(style(1, ledger::ColData).foreground, QColor(Qt::red));
    EXPECT_EQ(style(1, ledger::ColSvaluta).background, QColor(255, 128, 0));
}

// ------------------------------------------------------------ autofill

class AutofillTest : public FinansiiTest {
protected:
    // An earlier invoice of supplier 5, booked under one description.
    void earlier(const QString& nnalog, const QDate& date, const QList<QPair<QString, QPair<double, double>>>& lines)
    {
        // Opens or creates the voucher that the lines below are appended to; calling earlier()
        // with a new number books another invoice.
        typeNumber(nnalog);
        auto& q = dm->Qgkniga;
        for (const auto& [konto, amounts] : lines) {
            q.append();
            q.fieldByName(QStringLiteral("konto"))->setAsString(konto);
            // Only the payable accounts, those starting with 220, carry supplier 5. The other
            // lines get partner 0, so the supplier can be matched only through the payable line.
            q.fieldByName(QStringLiteral("firma"))->setAsInteger(konto.startsWith(QLatin1String("220")) ? 5 : 0);
            q.fieldByName(QStringLiteral("data"))->setAsDate(date);
            q.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Фактура ") + nnalog);
            // A zero is not written at all; the field stays as the append left it.
            if (amounts.first)
                q.fieldByName(QStringLiteral("dolguva"))->setAsFloat(amounts.first);
            if (amounts.second)
                q.fieldByName(QStringLiteral("pobaruva"))->setAsFloat(amounts.second);
            q.post();
        }
        // The earlier invoice has to be stored before the new one is entered, so that a search in
        // the table can find it.
        ledger::Dm1Journal::applyCommit(q);
    }
    // A new invoice's payable line, then Shift+Enter in the account column.
    void newInvoice(double amount)
    {
        typeNumber(QStringLiteral("50"));
        line(QStringLiteral("2200"), 0, amount, QStringLiteral("Фактура нова"), 5);
        win->DBGrid3->setSelectedColumn(ledger::ColKonto);
        // The event is built here and passed straight to the handler, without focus or an event
        // loop. The true it returns says that the key was used up.
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_TRUE(win->DBGrid3KeyDown(&e));
    }
    QString debits()
    {
        // Puts the voucher into one string, each line as account:debit/credit, such as
        // 2200:0/2360. valueAt reads by row number, so the current row and an insert in progress
        // are left as they are.
        QStringList out;
        auto& q = dm->Qgkniga;
        for (int r = 0; r < q.rowCount(); ++r) {
            const QString konto = q.valueAt(r, q.fieldByName(QStringLiteral("konto"))->index()).toString();
            const double d = q.valueAt(r, q.fieldByName(QStringLiteral("dolguva"))->index()).toDouble();
            const double p = q.valueAt(r, q.fieldByName(QStringLiteral("pobaruva"))->index()).toDouble();
            out << konto + u':' + QString::number(d) + u'/' + QString::number(p);
        }
        return out.join(u' ');
    }
};

// The new invoice of 2360 is twice the earlier 1180, so the VAT line comes out as 360 instead of
// 180 and the expense as 2000 instead of 1000. Together they equal the credit on 2200.
TEST_F(AutofillTest, VatAndExpenseFromLastMonthsInvoice)
{
    earlier(QStringLiteral("1"), QDate(2025, 2, 20),
            {{"1300", {180, 0}}, {"4000", {1000, 0}}, {"2200", {0, 1180}}});
    newInvoice(2360);
    EXPECT_EQ(debits(), QStringLiteral("2200:0/2360 1300:360/0 4000:2000/0 :0/0"));
    // The :0/0 at the end is a new line still being entered, ready for the operator to go on
    // typing.
    EXPECT_EQ(dm->Qgkniga.state(), data::DatasetState::Insert);
    EXPECT_EQ(dm->lastStatus.isEmpty(), true);
    // Names the account found for each search; nothing after the arrow means none was found. With
    // a VAT line present the expense account appears after 4, and the entry for 40 stays empty.
    EXPECT_EQ(win->StatusBar1->currentMessage(), QStringLiteral("130->1300 4->4000  40->"));
    EXPECT_EQ(S(dm->Qgkniga, "opis"), QStringLiteral("Фактура нова"));
}

// The earlier invoice has no 130 account, so the whole 700 goes to the expense account 4010. The
// status bar now shows it after 40, not after 4.
TEST_F(AutofillTest, AnInvoiceWithoutVatGivesOneLine)
{
    earlier(QStringLiteral("1"), QDate(2025, 3, 1), {{"4010", {500, 0}}, {"2200", {0, 500}}});
    newInvoice(700);
    EXPECT_EQ(debits(), QStringLiteral("2200:0/700 4010:700/0 :0/0"));
    EXPECT_EQ(win->StatusBar1->currentMessage(), QStringLiteral("130-> 4->  40->4010"));
}

// The earlier invoice has the same lines as in the first autofill test and only an older date, so
// nothing but its age can explain that no line is added. No blank line follows either.
TEST_F(AutofillTest, InvoicesOlderThan150DaysAreNotLookedAt)
{
    earlier(QStringLiteral("1"), QDate(2024, 10, 1),
            {{"1300", {180, 0}}, {"4000", {1000, 0}}, {"2200", {0, 1180}}});
    newInvoice(2360);
    EXPECT_EQ(debits(), QStringLiteral("2200:0/2360"));
    EXPECT_EQ(win->StatusBar1->currentMessage(), QStringLiteral("130-> 4->  40->"));
}

TEST_F(AutofillTest, AnEmptyNewLineUsesTheCarriedInvoice)
{
    earlier(QStringLiteral("1"), QDate(2025, 2, 20),
            {{"1300", {180, 0}}, {"4000", {1000, 0}}, {"2200", {0, 1180}}});
    typeNumber(QStringLiteral("50"));
    line(QStringLiteral("2200"), 0, 1180, QStringLiteral("Фактура нова"), 5);
    // The cursor stands on a blank new line here, not on the payable line, and the amounts must
    // still come from the invoice before it. The blank line is filled with the VAT, so no gap
    // remains in the result.
    dm->Qgkniga.append();
    win->DBGrid3->setSelectedColumn(ledger::ColKonto);
    // Key_Enter is the key on the numeric pad, while newInvoice() sends Key_Return; both have to
    // start the autofill.
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Enter, Qt::ShiftModifier);
    win->DBGrid3KeyDown(&e);
    EXPECT_EQ(debits(), QStringLiteral("2200:0/1180 1300:180/0 4000:1000/0 :0/0"));
}

// The caption of the check box doubles as the display: debit minus credit from the first line to
// the current one, 1500 at first and 1500 - 300 = 1200 at the end.
TEST_F(FinansiiTest, TheSubtotalRunsToTheCurrentLine)
{
    typeNumber(QStringLiteral("1"));
    line(QStringLiteral("1000"), 1500, 0);
    line(QStringLiteral("7400"), 0, 300);
    dm->Qgkniga.first();
    win->CheckBox6->setChecked(true);
    EXPECT_EQ(win->CheckBox6->text(), QStringLiteral("  1.500"));
    // Moving in the dataset is enough to renew the subtotal; no handler of the window is called
    // here.
    dm->Qgkniga.last();
    EXPECT_EQ(win->CheckBox6->text(), QStringLiteral("  1.200"));
    win->CheckBox6->setChecked(false);
    EXPECT_EQ(win->CheckBox6->text(), QStringLiteral(" Прикажи меѓузбир"));
}

TEST_F(FinansiiTest, LeavingTheGridRepairsTheHeader)
{
    balanced(QStringLiteral("1"), 25);
    ledger::Dm1Journal::applyCommit(dm->Qgkniga);
    ledger::Dm1Journal::applyCommit(dm->Qgkniga2);
    // Changes the credit total in the table only, so the header says 1 while the lines say 25.
    // locateVoucher then stands on that voucher before the grid is left.
    db().exec(QStringLiteral("update gkniga2 set pobaruva=1"));
    dm->locateVoucher(QStringLiteral("10-0001"));
    win->DBGrid3Exit();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Се појавува разлика во кумулативите, ги порамнувам.")});
    // No applyCommit comes before this check, so the handler itself has to store the corrected
    // total. The next line checks that the dataset shows it too.
    EXPECT_DOUBLE_EQ(other(QStringLiteral("select pobaruva from gkniga2")).toDouble(), 25);
    EXPECT_DOUBLE_EQ(D(dm->Qgkniga2, "pobaruva"), 25);
}

} // namespace
} // namespace kovra::test
