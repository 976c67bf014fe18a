/*
 * Carries last year's closing state into the session's year: the financial balances as an opening
 * voucher, the warehouse stock as stocktakings dated 1 January, plus the open claims and the cash
 * balance. A further page takes balances and stock from another client at a chosen date. The
 * window keeps no transfer logic: its handlers build a YearTransfer, OpeningStock or CarryOver for
 * the current session, run it and write the outcome to the memo boxes or a dialog. On the finance,
 * stock, claims and cash pages a test must pass before the run button is enabled, and the run
 * disables it again. Handlers that carry, delete or unlock go on only when CheckBox1 is ticked,
 * and a session year other than the clock's year also needs CheckBox5 for the tests.
 */
#include "books/f_gpren.h"

#include "books/carryover.h"
#include "books/dm1_books.h"
#include "books/openingstock.h"
#include "books/yeartransfer.h"
#include "core/formats.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/window/finansii.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ledger/journal/findok.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/layout.h"
#include "ui/progress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStyle>

#include <algorithm>
#include <memory>

namespace kovra::books {

using data::FieldType;

Tf_gpren* f_gpren = nullptr;

namespace {

// The bulk-posting flag for the length of a run, lowered however it ends.
class BulkPosting {
public:
    // The flag is set and cleared outright, not counted or restored, so two of these must not
    // overlap on one journal: the inner one would lower the flag while the outer run still needs
    // it.
    explicit BulkPosting(ledger::Dm1Journal& j) : m_j(j) { m_j.flagprengg = true; }
    ~BulkPosting() { m_j.flagprengg = false; }
    BulkPosting(const BulkPosting&) = delete;
    BulkPosting& operator=(const BulkPosting&) = delete;

private:
    // Held by reference, so the journal must outlive the run it guards.
    ledger::Dm1Journal& m_j;
};

// A button that disables itself however its handler ends.
class DisableOnExit {
public:
    // Creating the guard leaves the button as it is; the destructor does the disabling. Declared
    // as the first guard of a handler, it also covers the early returns, such as a missing
    // approval, so a refused press uses up the earlier test too.
    explicit DisableOnExit(QPushButton* b) : m_b(b) {}
    ~DisableOnExit() { m_b->setEnabled(false); }
    DisableOnExit(const DisableOnExit&) = delete;
    DisableOnExit& operator=(const DisableOnExit&) = delete;

private:
    QPushButton* m_b;
};

// The goods import flag for the length of a run, lowered however it ends.
class ImportFlag {
public:
    // As with the bulk flag, the value is not counted: one run at a time may hold it. The handlers
    // open an inner block around it so that the flag is down again before the closing
    // finishStock() of a completed run.
    explicit ImportFlag(goods::Dm1Goods& g) : m_g(g) { m_g.flagimport = true; }
    ~ImportFlag() { m_g.flagimport = false; }
    ImportFlag(const ImportFlag&) = delete;
    ImportFlag& operator=(const ImportFlag&) = delete;

private:
    goods::Dm1Goods& m_g;
};

// Shown when a writing command is pressed without CheckBox1 ticked. The finance commands write it
// to Memo1, the stock commands to Memo2.
const QString kNeedApproval = QStringLiteral("Треба да се одобрат промени");
const QString kAmount = QStringLiteral("#,##0.00");
// Text of the TransferError thrown when the user cancels the progress box; the handlers' catch
// blocks print it like any other refusal.
const QString kStopped = QStringLiteral("Преносот е прекинат");
const QString kSteps = QStringLiteral("%1 од %2");

} // namespace

// Builds the controls of all five pages once; the texts and amounts that depend on the client and
// year come later, in prepare(). The references are kept, so the modules passed in must outlive
// the window.
Tf_gpren::Tf_gpren(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Journal& journal,
                   goods::Dm1Goods& goods, Dm1Books& books, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_clients(clients), m_journal(journal), m_goods(goods), m_books(books)
{
    setObjectName(QStringLiteral("f_gpren"));
    setCaption(QStringLiteral("Годишен пренос"));

    Label1 = create<QLabel>("Label1",
                            QStringLiteral("Годишен пренос на финансиски и материјални состојби од претходна година"));
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    Label1->setFont(big);
    Label2 = create<QLabel>("Label2");
    Label2->setFont(big);
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Може промени"));
    CheckBox5 = create<QCheckBox>("CheckBox5", QStringLiteral("Дозволи пренос за МИНАТА година (Opasno !!!)"));
    CheckBox5->setToolTip(QStringLiteral("Овозможува годишен пренос за минати години, потенцијално опасно"));
    PageControl1 = create<QTabWidget>("PageControl1");
    TabSheet1 = create<QWidget>("TabSheet1");
    TabSheet2 = create<QWidget>("TabSheet2");
    TabSheet3 = create<QWidget>("TabSheet3");
    TabSheet4 = create<QWidget>("TabSheet4");
    TabSheet5 = create<QWidget>("TabSheet5");

    BitBtn3 = create<QPushButton>("BitBtn3", QStringLiteral("Тест"));
    BitBtn2 = create<QPushButton>("BitBtn2", QStringLiteral("Изврши го преносот"));
    BitBtn1 = create<QPushButton>("BitBtn1", QStringLiteral("Избриши го првиот налог"));
    Button1 = create<QPushButton>("Button1", QStringLiteral("Отклучи го налогот"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Отвори финансии"));
    // These three are opened by results, not by the user: BitBtn3Click enables BitBtn2 when no
    // opening voucher stands in the way and BitBtn1 when one exists, and BitBtn1Click enables
    // Button1 when that voucher turns out to be locked.
    BitBtn2->setEnabled(false);
    BitBtn1->setEnabled(false);
    Button1->setEnabled(false);
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Само салда, без отворени ставки"));
    CheckBox6 = create<QCheckBox>("CheckBox6", QStringLiteral("Дополни го незавршениот пренос"));
    CheckBox7 = create<QCheckBox>("CheckBox7", QStringLiteral("Без 4 и 7"));
    // Ticked from the start, so a run leaves without4and7 set unless the user clears the box. Both
    // the yearly transfer and the transfer from another client read it.
    CheckBox7->setChecked(true);
    CheckBox8 = create<QCheckBox>("CheckBox8", QStringLiteral("По деловни единици"));
    Label3 = create<QLabel>("Label3", QStringLiteral("Начин на затворање на 120-220"));
    DBCheckBox5 = create<ui::DBCheckBox>("DBCheckBox5", QStringLiteral("Хронолошки"));
    DBCheckBox1 = create<ui::DBCheckBox>("DBCheckBox1", QStringLiteral("Распредели Преплата (-)"));
    // Both boxes edit the current client's own record, not an option of this run, so a changed
    // choice stays with the client.
    for (ui::DBCheckBox* b : {DBCheckBox5, DBCheckBox1}) {
        b->setDataSource(&clients.DQclients);
        // A click is saved at once rather than waiting for the record to be left. The state check
        // skips the post when the dataset is only browsing and has nothing pending.
        b->onClick = [this] {
            if (m_clients.Qclients.state() != data::DatasetState::Browse)
                m_clients.Qclients.post();
        };
    }
    DBCheckBox5->setDataField(QStringLiteral("hrono"));
    DBCheckBox1->setDataField(QStringLiteral("fl19"));
    Memo1 = create<QPlainTextEdit>("Memo1");
    Memo1->setReadOnly(true);
    StatusBar1 = create<QLabel>("StatusBar1");
    ME1 = create<QLineEdit>("ME1");
    // The mask admits digits only. Button6Click and Button7Click turn the text back into a date
    // with core::parseDate, so the mask and the text that prepare() writes with core::dateText
    // have to stay in step with that parser.
    ME1->setInputMask(QStringLiteral("99-99-9999"));

    // One row per warehouse offered for transfer, held in memory only. lanski is last year's stock
    // value, tekoven the value already carried, test the trial amount, and dali the mark, 1 for
    // chosen and 0 for not. The stock page and the transfer from another client both work from
    // these marks.
    Mmag.setObjectName(QStringLiteral("Mmag"));
    Mmag.addFieldDef(QStringLiteral("mag"), FieldType::String, 8);
    Mmag.addFieldDef(QStringLiteral("mag_opis"), FieldType::String, 30);
    Mmag.addFieldDef(QStringLiteral("lanski"), FieldType::Currency);
    Mmag.addFieldDef(QStringLiteral("tekoven"), FieldType::Currency);
    Mmag.addFieldDef(QStringLiteral("test"), FieldType::Currency);
    Mmag.addFieldDef(QStringLiteral("dali"), FieldType::Integer);
    Mmag.createTable();

    // The handlers run inside ui::guard, which is where an exception goes when a handler rethrows
    // it or doesn't catch it.
    connect(BitBtn3, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn3Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn2Click(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn1Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guard([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { ui::guard([this] { Button2Click(); }); });

    ui::Box form = ui::Box::vertical(this);
    form.add(Label1);
    form.add(Label2);
    form.row().add(CheckBox1).spacing(24).add(CheckBox5).stretch();
    form.add(PageControl1, 1);
    form.add(StatusBar1);

    // This page has to stay the first one added: prepare() shows or hides it by tab index 0.
    ui::Box fin = ui::Box::page(PageControl1, TabSheet1, QStringLiteral("Финансии"), Qt::Horizontal);
    ui::Box left = fin.column();
    left.add(BitBtn3).add(BitBtn2).add(BitBtn1).add(Button1).spacing(12).add(Button2).spacing(12);
    left.add(CheckBox2).add(CheckBox6).add(CheckBox7).add(CheckBox8).spacing(12);
    left.add(Label3).add(DBCheckBox5).add(DBCheckBox1).stretch();
    fin.add(Memo1, 1);
    // Both builders come after the controls above, because buildOtherPages() places ME1, which is
    // created in this constructor.
    buildStockPage();
    buildOtherPages();
    resize(820, 520);
}

Tf_gpren::~Tf_gpren() = default;

// Makes a fresh YearTransfer for the session as it is now. Without a progress box the callbacks
// stay unset, which is what the short commands, delete and unlock, use. With one, the callbacks
// keep the bare pointer, so the box must outlive the returned object; callers therefore create the
// box first.
YearTransfer Tf_gpren::transfer(ui::Progress* progress) const
{
    YearTransfer t(m_books, m_shell.session());
    if (!progress)
        return t;
    // The rows of a large year come by the thousand a second: the status line
    // and the box follow every 50 ms, and the program's events are handled
    // each time. The box is application-modal: the lines are written in one
    // transaction on the program's connection, and no window may start
    // anything meanwhile. Its cancel stops the run with nothing written.
    auto shown = std::make_shared<QElapsedTimer>();
    // The timer is shared so that copies of this callback keep one common rhythm. It is not valid
    // before the first call, so that call always gets through. After an update at 0 ms, calls at
    // 20 and 49 ms return at once and one at 50 ms updates again. A cancel is noticed only on a
    // call that gets through.
    t.status = [this, progress, shown](const QString& text, int done, int total) {
        if (shown->isValid() && shown->elapsed() < 50)
            return;
        // Restarted before the box is stepped, so the time spent handling events counts towards
        // the next 50 ms.
        shown->start();
        StatusBar1->setText(text);
        if (!progress->step(done, total))
            throw TransferError(kStopped);
    };
    // The rounds are told inside the transaction: whatever the events start
    // meanwhile may not write into it.
    t.linesWritten = [this, progress](int written, int total) {
        // Must be alive around step(), because that is the call that lets events run while the
        // transaction is open. Unlike the status callback, this one isn't throttled: each report
        // steps the box and can stop the run.
        const data::EventsInsideUnit handling(m_books.connection());
        if (!progress->step(written, total))
            throw TransferError(kStopped);
    };
    return t;
}

void Tf_gpren::add(const QString& line) { Memo1->appendPlainText(line); }

// Sets the window up for the session's client and year: heading, empty memos, a new warehouse list
// and the clock's date in ME1. The amounts start at zero and are filled by BitBtn7Click.
void Tf_gpren::prepare()
{
    const data::Session s = m_shell.session();
    Label2->setText(s.clientName + QStringLiteral("   ") + QString::number(s.godina));
    // The finance page is visible only to users holding the right f01; the other pages are not
    // restricted here.
    PageControl1->setTabVisible(0, s.rights.has(QStringLiteral("f01")));
    Memo1->clear();
    Memo2->clear();
    Memo3->clear();
    Mmag.emptyTable();
    data::Query& mag = m_goods.Qmag;
    if (mag.isActive()) {
        // Walks the shared warehouse query and leaves its cursor at the end. A row is taken when
        // activ is 1 and its code doesn't begin with a capital U, so an active code like U05 is
        // left out. If the query isn't open, the list stays empty.
        for (mag.first(); !mag.eof(); mag.next()) {
            const QString code = mag.fieldByName(QStringLiteral("mag"))->asString();
            if (mag.fieldByName(QStringLiteral("activ"))->asInteger() != 1 || code.startsWith(u'U'))
                continue;
            Mmag.append();
            Mmag.fieldByName(QStringLiteral("mag"))->setAsString(code);
            Mmag.fieldByName(QStringLiteral("mag_opis"))->setAsString(mag.fieldByName(QStringLiteral("mag_opis"))->asString());
            // Nothing is marked at first, so a stock run touches no warehouse until the user has
            // chosen some.
            Mmag.fieldByName(QStringLiteral("dali"))->setAsInteger(0);
            for (const char* f : {"lanski", "tekoven", "test"})
                Mmag.fieldByName(QLatin1String(f))->setAsCurrency(core::Currency());
            Mmag.post();
        }
    }
    ME1->setText(core::dateText(m_shell.clock().date()));
}

// Points the journal at group 0 and the opening subgroup before a finance command works on the
// voucher. Each session value is changed only when the matching row was found, so the session
// doesn't name a group the journal isn't standing on. The subgroup is looked up second, once the
// group has been selected.
void Tf_gpren::selectOpeningSubgroup()
{
    if (m_journal.Mkngr.locate(QStringLiteral("grupa"), 0))
        m_shell.setSessionValue("grupa_kn", 0);
    if (m_journal.Qgkniga3.isActive() && m_journal.Qgkniga3.locate(QStringLiteral("podgrupa_kn"), YearTransfer::Subgroup))
        m_shell.setSessionValue("podgrupa_kn", YearTransfer::Subgroup);
}

// The dry run of the finance page. Its result decides the next step: an existing opening voucher
// enables the delete button, otherwise the transfer button is enabled and the difference and open
// accounts of classes 4 and 7 are told as warnings that don't block it.
void Tf_gpren::BitBtn3Click()
{
    // The years are compared for inequality: with the clock in 2025, a session in 2024 is refused
    // unless CheckBox5 is ticked, and so is one in 2026.
    const int year = m_shell.session().godina;
    if (year != m_shell.clock().date().year() && !CheckBox5->isChecked()) {
        ui::dialogs().message(QStringLiteral("Се обидувате да пренесете податоци во Мината година без одобрување !!!"));
        return;
    }
    if (!CheckBox1->isChecked())
        return;
    Memo1->clear();
    selectOpeningSubgroup();
    TestResult t;
    try {
        // The box lives only inside the try block, so it is gone before any result or refusal is
        // written to the memo.
        ui::Progress progress(this, BitBtn3->text(), kSteps, Qt::ApplicationModal);
        // CheckBox6 is passed to the test here and again to the run in BitBtn2Click; changing it
        // in between means the test answered a different question.
        t = transfer(&progress).test(CheckBox6->isChecked());
    } catch (const TransferError& e) {
        add(e.text());
        StatusBar1->clear();
        return;
    }
    StatusBar1->clear();
    if (t.openingExists) {
        add(QStringLiteral("Постои налог 00-0001, потребно е да се избрише "));
        BitBtn1->setEnabled(true);
        return;
    }
    add(QStringLiteral("Финансиската разлика од претходната година е ") + QString::number(t.difference));
    if (t.class4)
        add(QStringLiteral("Постојат отворени конта на 4 класа"));
    if (t.class7)
        add(QStringLiteral("Постојат отворени конта на 7 класа"));
    BitBtn2->setEnabled(true);
}

void Tf_gpren::BitBtn2Click()
{
    // When the finance window exists, its voucher number is preset to the opening voucher. This
    // happens before the approval check, so it takes place even when the run is refused.
    if (ledger::f_finansii)
        ledger::f_finansii->Edit1->setText(YearTransfer::Opening);
    // However the run ends, a new one needs a new test.
    const DisableOnExit disable(BitBtn2);
    if (!CheckBox1->isChecked()) {
        add(kNeedApproval);
        return;
    }
    Memo1->clear();
    selectOpeningSubgroup();
    // The options are read once, before the box appears, and stay fixed for the whole run.
    TransferOptions o;
    o.onlyBalances = CheckBox2->isChecked();
    o.complete = CheckBox6->isChecked();
    o.without4and7 = CheckBox7->isChecked();
    o.byUnits = CheckBox8->isChecked();
    TransferResult r;
    {
        // The inner block ends both the bulk flag and the progress box before locateVoucher()
        // below reads the voucher back. Being declared first, the flag is lowered last, after the
        // box has closed.
        const BulkPosting bulk(m_journal);
        ui::Progress progress(this, BitBtn2->text(), kSteps, Qt::ApplicationModal);
        try {
            // A TransferError, including the user's cancel, ends here with its text in the memo.
            // The success lines further down are reached only when the transfer returned normally.
            r = transfer(&progress).transfer(o);
        } catch (const TransferError& e) {
            add(e.text());
            StatusBar1->clear();
            return;
        } catch (const core::KovraError& e) {
            add(e.text());
            StatusBar1->clear();
            // Other program errors are noted in the memo and then passed on to ui::guard, whereas
            // a TransferError counts as an ordinary refusal and stops above.
            throw;
        }
        // Written and committed: the window's events are handled once more
        // before the journal reads the voucher back (a cancel comes too late).
        progress.step(r.lines, r.lines);
    }
    StatusBar1->clear();
    if (r.created)
        add(QStringLiteral("Првиот налог е формиран"));
    // Done whether or not the voucher was newly created, since a completed earlier transfer also
    // changes what the journal should show.
    m_journal.locateVoucher(YearTransfer::Opening);
    if (r.difference != 0)
        add(QStringLiteral("Финансиската разлика на пренесена состојба ") + QString::number(r.difference));
    if (r.class4)
        add(QStringLiteral("Постојат отворени конта на 4 класа"));
    if (r.class7)
        add(QStringLiteral("Постојат отворени конта на 7 класа"));
    add(QStringLiteral("Преносот е успешен !!!"));
}

// Deletes the opening voucher so that the transfer can be made again. A locked voucher leads
// through three presses: this button reports Locked and enables Button1, Button1Click unlocks, and
// this button, left enabled in that case, is pressed once more.
void Tf_gpren::BitBtn1Click()
{
    if (!CheckBox1->isChecked()) {
        add(kNeedApproval);
        return;
    }
    Memo1->clear();
    selectOpeningSubgroup();
    DeleteOutcome outcome;
    try {
        // The right to delete whole documents is handed over for removeOpening() to judge; a
        // TransferError from it is shown and closes the button until the next test.
        outcome = transfer().removeOpening(m_shell.wholeDocument());
    } catch (const TransferError& e) {
        add(e.text());
        BitBtn1->setEnabled(false);
        return;
    }
    // Missing writes no line at all; the other outcomes first confirm that the voucher was there.
    if (outcome != DeleteOutcome::Missing)
        add(QStringLiteral("Постои налог 00-0001"));
    if (outcome == DeleteOutcome::Locked) {
        add(QStringLiteral("Налогот е заклучен !?"));
        Button1->setEnabled(true);
        return;
    }
    if (outcome == DeleteOutcome::Deleted) {
        add(QStringLiteral("Налогот е Избришан"));
        // Repeats the search after the deletion so that the journal stops showing the removed
        // voucher.
        m_journal.locateVoucher(YearTransfer::Opening);
    }
    BitBtn1->setEnabled(false);
}

// Unlocks the opening voucher found locked by BitBtn1Click. The button is spent after one press,
// even without approval; another delete attempt that meets the lock enables it again.
void Tf_gpren::Button1Click()
{
    const DisableOnExit disable(Button1);
    if (!CheckBox1->isChecked())
        return;
    if (transfer().unlock()) {
        add(QStringLiteral("Налогот е Отклучен"));
        m_journal.locateVoucher(YearTransfer::Opening);
    }
}

void Tf_gpren::Button2Click()
{
    if (ledger::f_finansii)
        ledger::f_finansii->showFromMainWindow();
}

// ---- the pages of the stock, the claims, the cash and the bankruptcy

void Tf_gpren::buildStockPage()
{
    BitBtn4 = create<QPushButton>("BitBtn4", QStringLiteral("Тест"));
    BitBtn6 = create<QPushButton>("BitBtn6", QStringLiteral("Изврши го преносот"));
    BitBtn5 = create<QPushButton>("BitBtn5", QStringLiteral("Избриши ги пописите"));
    BitBtn7 = create<QPushButton>("BitBtn7", QStringLiteral("Освежи"));
    // BitBtn4Click opens one of the two: the transfer when no marked warehouse has a stocktaking
    // for 1 January, the deletion when at least one has.
    BitBtn6->setEnabled(false);
    BitBtn5->setEnabled(false);
    // The commands' column is as wide as its longest caption with the
    // button's margins on both sides: the grid beside it, which would take
    // every pixel, never narrows it into the captions.
    int commandWidth = 0;
    // The first loop finds the widest need and the second gives it to all four buttons. With a
    // caption of 120 pixels and a button margin of 6, the width is 120 + 4 * 6 = 144.
    for (QPushButton* b : {BitBtn4, BitBtn6, BitBtn5, BitBtn7})
        commandWidth = std::max(commandWidth, b->fontMetrics().horizontalAdvance(b->text())
                                                  + 4 * b->style()->pixelMetric(QStyle::PM_ButtonMargin));
    for (QPushButton* b : {BitBtn4, BitBtn6, BitBtn5, BitBtn7})
        b->setMinimumWidth(commandWidth);
    RadioButton1 = create<QRadioButton>("RadioButton1", QStringLiteral("кол>0"));
    RadioButton2 = create<QRadioButton>("RadioButton2", QStringLiteral("кол<>0"));
    // The choice reaches the run through RadioButton2 alone, as nonZero in stockOptions(); this
    // default therefore means nonZero is false.
    RadioButton1->setChecked(true);
    CheckBox4 = create<QCheckBox>("CheckBox4", QStringLiteral("Малопрод. цени"));
    CheckBox4->setChecked(true);
    CheckBox3 = create<QCheckBox>("CheckBox3");
    CheckBox3->setToolTip(QStringLiteral("Означи ги сите магацини"));
    Label7 = ui::asCommand(create<ui::ClickLabel>("Label7", QStringLiteral("Тест")),
                           QStringLiteral("Износ што би се пренел, без запишување"),
                           [this] { Label7Click(); });
    Label8 = ui::asCommand(create<ui::ClickLabel>("Label8", QStringLiteral("?")),
                           QStringLiteral("Ланска состојба на магацинот по артикли"), [this] { Label8Click(); });

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&DMmag);
    DBGrid1->addColumn(QStringLiteral("mag"), QStringLiteral("Магацин"), 70);
    DBGrid1->addColumn(QStringLiteral("mag_opis"), QStringLiteral("Опис"), 190);
    // The titles hold Cyrillic and must be decoded as UTF-8, while the field names are plain ASCII
    // and can go through QLatin1String.
    for (auto [field, title] : {std::pair{"lanski", "Ланска состојба"}, std::pair{"tekoven", "Пренесена"},
                                std::pair{"test", "Тест износ"}})
        DBGrid1->addColumn(QLatin1String(field), QString::fromUtf8(title), 115)
            .setFormat(kAmount)
            .setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DBGrid1->addColumn(QStringLiteral("dali"), QStringLiteral(">"), 30);
    DBGrid1->setReadOnly(true);
    DBGrid1->setCopyOnShiftClick(true);
    // The order matters: onDrawCell picks image 0, the cancel icon, for an unmarked row and image
    // 1, the apply icon, for a marked one.
    DBGrid1->setImageList({style()->standardIcon(QStyle::SP_DialogCancelButton),
                           style()->standardIcon(QStyle::SP_DialogApplyButton)});
    DBGrid1->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col == DBGrid1->columnOf(QStringLiteral("dali")))
            s.image = DBGrid1->valueAt(row, QStringLiteral("dali")).toInt() == 1 ? 1 : 0;
    };
    DBGrid1->onCellClick = [this](int col) { DBGrid1CellClick(col); };

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    // The article list of last year's stock. It stays hidden until Label8Click opens its query,
    // and a click on a column title hides it again.
    DBGrid2->setDataSource(&m_books.DQzaliha2);
    DBGrid2->addColumn(QStringLiteral("itemno"), QStringLiteral("Артикал"), 90);
    DBGrid2->addColumn(QStringLiteral("kol"), QStringLiteral("Количина"), 90).setFormat(QStringLiteral("#,##0.0000"));
    DBGrid2->addColumn(QStringLiteral("saldo"), QStringLiteral("Салдо"), 110).setFormat(kAmount);
    DBGrid2->addColumn(QStringLiteral("data"), QStringLiteral("Датум"), 80);
    DBGrid2->addColumn(QStringLiteral("usluga"), QStringLiteral("Услуга"), 45);
    DBGrid2->addColumn(QStringLiteral("lot"), QStringLiteral("Лот"), 70);
    DBGrid2->addColumn(QStringLiteral("ec"), QStringLiteral("ЕК"), 55);
    DBGrid2->setReadOnly(true);
    DBGrid2->setCopyOnShiftClick(true);
    DBGrid2->setMinimumHeight(120);
    DBGrid2->onTitleClick = [this](int) { DBGrid2->hide(); };
    DBGrid2->hide();
    Memo2 = create<QPlainTextEdit>("Memo2");
    Memo2->setReadOnly(true);

    connect(BitBtn4, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn4Click(); }); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn6Click(); }); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn5Click(); }); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn7Click(); }); });
    // clicked is sent for the user's own clicks but not for setChecked(), so setting the box from
    // code would leave the warehouse marks alone.
    connect(CheckBox3, &QCheckBox::clicked, this, [this] { ui::guard([this] { CheckBox3Click(); }); });

    ui::Box page = ui::Box::page(PageControl1, TabSheet2, QStringLiteral("Материјално"), Qt::Horizontal);
    ui::Box left = page.column();
    left.add(BitBtn4).add(BitBtn6).add(BitBtn5).add(BitBtn7).spacing(12);
    left.add(RadioButton1).add(RadioButton2).add(CheckBox4).spacing(12);
    left.row().add(Label7).spacing(16).add(Label8).stretch();
    left.stretch();
    ui::Box right = page.column(1);
    right.row().add(CheckBox3).stretch();
    right.add(DBGrid1, 2);
    right.add(DBGrid2, 2);
    right.add(Memo2, 1);
}

// Builds the claims, cash and bankruptcy pages. It relies on ME1 already existing from the
// constructor.
void Tf_gpren::buildOtherPages()
{
    Button3 = create<QPushButton>("Button3", QStringLiteral("Тест"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Изврши пренос"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("Избриши"));
    // Button3Click enables one of these two, depending on whether the claims have been carried
    // already.
    Button4->setEnabled(false);
    Button5->setEnabled(false);
    Memo3 = create<QPlainTextEdit>("Memo3");
    Memo3->setReadOnly(true);
    BitBtn8 = create<QPushButton>("BitBtn8", QStringLiteral("Тест"));
    BitBtn9 = create<QPushButton>("BitBtn9", QStringLiteral("Изврши го преносот"));
    BitBtn9->setEnabled(false);
    Label9 = create<QLabel>("Label9", QStringLiteral("Пренос на финансии и материјално во случај на стечајна постапка"));
    Edit1 = create<QLineEdit>("Edit1", QStringLiteral("0"));
    Edit1->setMaximumWidth(90);
    ME1->setMaximumWidth(110);
    // This button and the next one start enabled, unlike the other run buttons: their handlers
    // check the approval, the client number and the date themselves.
    Button6 = create<QPushButton>("Button6", QStringLiteral("Пренеси финансии во налог 00-0001"));
    Button7 = create<QPushButton>("Button7", QStringLiteral("Пренеси ги означените магацини"));

    connect(Button3, &QPushButton::clicked, this, [this] { ui::guard([this] { Button3Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { ui::guard([this] { Button4Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { ui::guard([this] { Button5Click(); }); });
    connect(BitBtn8, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn8Click(); }); });
    connect(BitBtn9, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtn9Click(); }); });
    connect(Button6, &QPushButton::clicked, this, [this] { ui::guard([this] { Button6Click(); }); });
    connect(Button7, &QPushButton::clicked, this, [this] { ui::guard([this] { Button7Click(); }); });

    ui::Box claims = ui::Box::page(PageControl1, TabSheet3, QStringLiteral("Останати финансии"), Qt::Horizontal);
    claims.column().add(Button3).add(Button4).add(Button5).stretch();
    claims.add(Memo3, 1);
    ui::Box cash = ui::Box::page(PageControl1, TabSheet4, QStringLiteral("Благајна"));
    cash.row().add(BitBtn8).add(BitBtn9).stretch();
    cash.stretch();
    ui::Box ban = ui::Box::page(PageControl1, TabSheet5, QStringLiteral("Стечаен пренос"));
    ban.add(Label9);
    ban.row().labelled(QStringLiteral("Од клиент број"), Edit1).spacing(24).labelled(QStringLiteral("Преодна дата"), ME1).stretch();
    ban.row().add(Button6).add(Button7).stretch();
    ban.stretch();
}

// Makes an OpeningStock for the current session and ties it to this window. Its callbacks hold
// this window's pointer, so the object must not outlive the window; the handlers use it as a
// local.
OpeningStock Tf_gpren::openingStock() const
{
    OpeningStock st(m_books, m_shell.session());
    // The cast is needed because this method is const while showStatus() changes the label.
    st.status = [this](const QString& text) { const_cast<Tf_gpren*>(this)->showStatus(text); };
    st.serials = [this](const QString& kcg, const QString& itemno, const QString& mag, const QDate& d1,
                        const QDate& d2) {
        // serialBalances() leaves its answer in the shared table Mvi_sb. The rows are copied into
        // a vector of serial number and quantity, so a later call that refills the table can't
        // change a result already handed out. Reading by row index leaves the table's cursor where
        // it was.
        m_goods.serialBalances(kcg, itemno, mag, d1, d2);
        std::vector<std::pair<QString, core::Currency>> out;
        data::MemTable& t = m_goods.Mvi_sb;
        const int cS = t.fieldByName(QStringLiteral("sbroj"))->index(), cK = t.fieldByName(QStringLiteral("kol"))->index();
        for (int r = 0; r < t.rowCount(); ++r)
            out.emplace_back(t.valueAt(r, cS).toString(), t.currencyAt(r, cK));
        return out;
    };
    return st;
}

// Makes the object behind the claims and cash pages. Like openingStock() it reports through
// showStatus(), but it needs no serial numbers.
CarryOver Tf_gpren::carryOver() const
{
    CarryOver co(m_books, m_shell.session());
    co.status = [this](const QString& text) { const_cast<Tf_gpren*>(this)->showStatus(text); };
    return co;
}

StockOptions Tf_gpren::stockOptions() const
{
    StockOptions o;
    o.nonZero = RadioButton2->isChecked();
    o.retailPrices = CheckBox4->isChecked();
    return o;
}

// Handles pending events so that the text appears during a long run. Other handlers of the program
// may therefore run before this returns, and callers shouldn't rely on shared cursors staying put
// across it.
void Tf_gpren::showStatus(const QString& text)
{
    StatusBar1->setText(text);
    QCoreApplication::processEvents();
}

// Returns true when the command must stop, after telling the user why. The past-year permission in
// CheckBox5 lifts the refusal; the current year passes without it.
bool Tf_gpren::pastYearRefused()
{
    if (m_shell.session().godina != m_shell.clock().date().year() && !CheckBox5->isChecked()) {
        ui::dialogs().message(QStringLiteral("Се обидувате да пренесете податоци во Мината година без одобрување !!!"));
        return true;
    }
    return false;
}

// Returns a copy of the marked codes in list order. A run loops over that copy, so marks changed
// while it is going don't alter which warehouses it handles. Rows are read by index, which keeps
// the user's current row.
QStringList Tf_gpren::markedWarehouses()
{
    QStringList out;
    const int cMag = Mmag.fieldByName(QStringLiteral("mag"))->index(),
              cDali = Mmag.fieldByName(QStringLiteral("dali"))->index();
    for (int r = 0; r < Mmag.rowCount(); ++r)
        if (Mmag.valueAt(r, cDali).toInt() == 1)
            out << Mmag.valueAt(r, cMag).toString();
    return out;
}

// Prints the outcome of one warehouse, if it has a message, and hands each affected warehouse and
// article to dodaj_nesred. Those entries are dealt with later, together, by sredi_nesred in
// finishStock().
void Tf_gpren::report(const WarehouseResult& r)
{
    const QString message = outcomeMessage(r);
    if (!message.isEmpty())
        Memo2->appendPlainText(message);
    for (const goods::StockPlace& p : r.places)
        m_goods.dodaj_nesred(p.mag, p.itemno, 1);
}

// Closes every stock run: the places gathered with dodaj_nesred are processed and the amounts in
// the warehouse list are reloaded. It is also called when a run fails, because warehouses finished
// before the failure have already changed.
void Tf_gpren::finishStock()
{
    showStatus(QStringLiteral("Средување на залихи..."));
    m_goods.sredi_nesred();
    showStatus(QStringLiteral("Готово"));
    BitBtn7Click();
}

// Checks the marked warehouses for an existing stocktaking on 1 January of the session's year. One
// hit is enough to hold back the whole transfer: with 01, 02 and 03 marked and a stocktaking for
// 02, the memo names 02 and only the delete button is enabled.
void Tf_gpren::BitBtn4Click()
{
    if (pastYearRefused())
        return;
    Memo2->clear();
    if (!CheckBox1->isChecked())
        return;
    data::Query& q = m_books.Qpopis2;
    // BitBtn7Click uses the same query, so it is closed before the parameters are set and again
    // once the answer is known.
    q.close();
    q.setParam(QStringLiteral("kcg"), m_shell.session().kcg());
    q.setParam(QStringLiteral("data"), QDate(m_shell.session().godina, 1, 1));
    q.open();
    bool exists = false;
    for (const QString& mag : markedWarehouses())
        if (q.locate(QStringLiteral("mag"), mag)) {
            Memo2->appendPlainText(QStringLiteral("Постои попис за ") + mag);
            exists = true;
        }
    q.close();
    if (exists) {
        BitBtn5->setEnabled(true);
        return;
    }
    BitBtn6->setEnabled(true);
    Memo2->appendPlainText(QStringLiteral("Може да се спроведе преносот."));
}

void Tf_gpren::BitBtn6Click()
{
    const DisableOnExit disable(BitBtn6);
    if (!CheckBox1->isChecked()) {
        Memo2->appendPlainText(kNeedApproval);
        return;
    }
    // The object and the options are prepared once and serve all marked warehouses, so the whole
    // run uses the same quantity rule and prices.
    OpeningStock st = openingStock();
    const StockOptions o = stockOptions();
    {
        const ImportFlag flag(m_goods);
        try {
            for (const QString& mag : markedWarehouses())
                report(st.carry(mag, o));
        } catch (...) {
            // What was written stays whole: its stock follows.
            finishStock();
            throw;
        }
    }
    // Reached only when all marked warehouses went through; the import flag has been lowered by
    // the end of the block above.
    finishStock();
}

void Tf_gpren::BitBtn5Click()
{
    const DisableOnExit disable(BitBtn5);
    if (!CheckBox1->isChecked()) {
        Memo2->appendPlainText(kNeedApproval);
        return;
    }
    // The deletion removes whole stocktakings, so it needs the right to delete whole documents on
    // top of the approval.
    if (!m_shell.wholeDocument()) {
        Memo2->appendPlainText(QStringLiteral("Потребна е дозвола за бришење на цел документ"));
        return;
    }
    OpeningStock st = openingStock();
    try {
        for (const QString& mag : markedWarehouses()) {
            bool found = false;
            // remove() returns the places whose stock the deleted lines had touched; they are
            // queued in the same way as after a transfer.
            for (const goods::StockPlace& p : st.remove(mag, found))
                m_goods.dodaj_nesred(p.mag, p.itemno, 1);
        }
    } catch (...) {
        // Warehouses handled before the failure stay deleted, so their stock is put in order
        // before the error goes on to ui::guard.
        finishStock();
        throw;
    }
    finishStock();
}

// Reloads two amounts for each warehouse. For a session in 2025, tekoven comes from the
// stocktakings dated 1 January 2025 and lanski from the stock under the 2024 key, so after a full
// transfer the two columns can be compared.
void Tf_gpren::BitBtn7Click()
{
    const data::Session s = m_shell.session();
    data::Query& popis = m_books.Qpopis2;
    popis.close();
    popis.setParam(QStringLiteral("kcg"), s.kcg());
    popis.setParam(QStringLiteral("data"), QDate(s.godina, 1, 1));
    popis.open();
    data::Query& last = m_books.Qzaliha2_mag;
    last.close();
    last.setParam(QStringLiteral("kcg"), s.kcgOf(s.godina - 1));
    last.open();
    // A warehouse without a row in the query counts as zero; a found value is rounded to four
    // decimals.
    auto valueOf = [](data::Query& q, const QString& mag) {
        return q.locate(QStringLiteral("mag"), mag) ? q.fieldByName(QStringLiteral("saldo"))->asCurrency().roundTo(4)
                                                    : core::Currency();
    };
    for (Mmag.first(); !Mmag.eof(); Mmag.next()) {
        const QString mag = Mmag.fieldByName(QStringLiteral("mag"))->asString();
        Mmag.edit();
        Mmag.fieldByName(QStringLiteral("lanski"))->setAsCurrency(valueOf(last, mag));
        Mmag.fieldByName(QStringLiteral("tekoven"))->setAsCurrency(valueOf(popis, mag));
        Mmag.post();
    }
    // The loop leaves the cursor past the end, so the first row is made current again; Label8Click
    // reads the current row.
    Mmag.first();
    popis.close();
    last.close();
}

// Works out what a transfer would carry and puts it in the test column without a test or an
// approval. Unmarked warehouses get zero, which also clears amounts left from an earlier trial.
void Tf_gpren::Label7Click()
{
    OpeningStock st = openingStock();
    const StockOptions o = stockOptions();
    // The marks are collected before the loop, which then moves the table's cursor and edits its
    // rows.
    const QStringList marked = markedWarehouses();
    {
        const ImportFlag flag(m_goods);
        for (Mmag.first(); !Mmag.eof(); Mmag.next()) {
            const QString mag = Mmag.fieldByName(QStringLiteral("mag"))->asString();
            bool hasStock = false;
            const core::Currency value = marked.contains(mag) ? st.testValue(mag, o, &hasStock) : core::Currency();
            Mmag.edit();
            Mmag.fieldByName(QStringLiteral("test"))->setAsCurrency(value);
            Mmag.post();
            if (hasStock)
                Memo2->appendPlainText(mag + QStringLiteral(" пописот не е спроведен !"));
        }
        Mmag.first();
    }
    // A trial withdraws the permission given by an earlier test; BitBtn4Click has to be run again
    // before the transfer.
    BitBtn6->setEnabled(false);
    finishStock();
}

// Switches the article list on and off. isHidden() tells whether the list itself was hidden,
// regardless of whether its page is on screen at the moment.
void Tf_gpren::Label8Click()
{
    if (!DBGrid2->isHidden()) {
        DBGrid2->hide();
        return;
    }
    const data::Session s = m_shell.session();
    // The client's rediabc flag chooses the order of the rows, so it is applied before the query
    // is opened.
    m_books.setStockOrder(m_clients.clientFlag(QStringLiteral("rediabc")) == 1);
    data::Query& q = m_books.Qzaliha2;
    q.setParam(QStringLiteral("kcg"), s.kcgOf(s.godina - 1));
    // The list follows the current row, not the marks. With no warehouses an empty code is passed
    // instead of reading a field of an empty table.
    q.setParam(QStringLiteral("mag"), Mmag.isEmpty() ? QString() : Mmag.fieldByName(QStringLiteral("mag"))->asString());
    q.open();
    DBGrid2->show();
    DBGrid2->raise();
}

// Gives every warehouse the state of the box, overwriting the marks set one by one, and returns to
// the first row.
void Tf_gpren::CheckBox3Click()
{
    const int mark = CheckBox3->isChecked() ? 1 : 0;
    for (Mmag.first(); !Mmag.eof(); Mmag.next()) {
        Mmag.edit();
        Mmag.fieldByName(QStringLiteral("dali"))->setAsInteger(mark);
        Mmag.post();
    }
    Mmag.first();
}

// A click toggles the mark only in the dali column; clicks elsewhere just select. The table's
// current row is the one changed.
void Tf_gpren::DBGrid1CellClick(int col)
{
    if (col != DBGrid1->columnOf(QStringLiteral("dali")) || Mmag.isEmpty())
        return;
    Mmag.edit();
    data::Field* dali = Mmag.fieldByName(QStringLiteral("dali"));
    dali->setAsInteger(dali->asInteger() == 1 ? 0 : 1);
    Mmag.post();
    DBGrid1->setSelectedColumn(0);
}

// The test of the claims page: claims already carried enable the deletion, otherwise the transfer
// is enabled.
void Tf_gpren::Button3Click()
{
    if (pastYearRefused() || !CheckBox1->isChecked())
        return;
    Memo3->clear();
    if (carryOver().claimsCarried()) {
        Button5->setEnabled(true);
        Memo3->appendPlainText(QStringLiteral("Постои налог пренос на финансии, треба да се избришат"));
        return;
    }
    Button4->setEnabled(true);
    Memo3->appendPlainText(QStringLiteral("Преносот може да се изврши"));
}

void Tf_gpren::Button4Click()
{
    const DisableOnExit disable(Button4);
    // The claims are written through the findok window, so without it nothing is done and no
    // message appears.
    if (!CheckBox1->isChecked() || !findok)
        return;
    try {
        carryOver().carryClaims(*findok);
    } catch (const TransferError& e) {
        Memo3->appendPlainText(e.text());
        return;
    }
    Memo3->appendPlainText(QStringLiteral("Преносот е извршен"));
}

void Tf_gpren::Button5Click()
{
    const DisableOnExit disable(Button5);
    if (!CheckBox1->isChecked() || !findok)
        return;
    // No TransferError is caught here: an error skips the success line and goes to ui::guard.
    carryOver().removeClaims(*findok);
    Memo3->appendPlainText(QStringLiteral("Преносот е избришан"));
}

// Checks only the year and whether the cash balance was carried before. The approval is asked for
// later, in BitBtn9Click.
void Tf_gpren::BitBtn8Click()
{
    if (pastYearRefused())
        return;
    if (carryOver().cashCarried()) {
        ui::dialogs().message(QStringLiteral("Салдото на благајната е веќе пренесено"));
        return;
    }
    BitBtn9->setEnabled(true);
}

void Tf_gpren::BitBtn9Click()
{
    const DisableOnExit disable(BitBtn9);
    if (!CheckBox1->isChecked())
        return;
    try {
        carryOver().carryCash();
    } catch (const TransferError& e) {
        // The session's currency is set to DEN after a refusal just as after success below, so
        // either way the user goes on in denars.
        m_shell.setSessionValue("dev", QStringLiteral("DEN"));
        ui::dialogs().message(e.text());
        return;
    }
    m_shell.setSessionValue("dev", QStringLiteral("DEN"));
}

// Carries the balances of another client, as of the date in ME1, into this client's opening
// voucher. Test and transfer happen in one press, and the messages go to Memo1 on the finance page
// although the button sits on the bankruptcy page.
void Tf_gpren::Button6Click()
{
    const QDate T = core::parseDate(ME1->text());
    if (ledger::f_finansii)
        ledger::f_finansii->Edit1->setText(YearTransfer::Opening);
    if (!CheckBox1->isChecked()) {
        add(kNeedApproval);
        return;
    }
    Memo1->clear();
    const data::Session s = m_shell.session();
    // An empty text means the client number and the date are acceptable. The check comes before
    // the number is converted with toInt(), which would turn unreadable text into 0.
    const QString refusal = YearTransfer::sourceRefusal(m_books.connection(), s, Edit1->text(), T);
    if (!refusal.isEmpty()) {
        add(refusal);
        return;
    }
    selectOpeningSubgroup();
    TransferResult r;
    {
        ui::Progress progress(this, Button6->text(), kSteps, Qt::ApplicationModal);
        YearTransfer t = transfer(&progress);
        // The source must be set before test() and transfer(), and both must use this same object;
        // a new one from transfer() would read the session's own client again.
        t.fromClient(Edit1->text().trimmed().toInt(), T);
        try {
            // An existing opening voucher is never added to here: the test is asked without
            // completion, and the user has to delete the voucher first.
            if (t.test(false).openingExists) {
                add(QStringLiteral("Постои налог 00-0001, потребно е да се избрише "));
                StatusBar1->clear();
                return;
            }
            TransferOptions o;
            // Only balances are carried from another client, whatever CheckBox2 says. CheckBox6
            // and CheckBox8 aren't read either, so those options keep their defaults.
            o.onlyBalances = true;
            o.without4and7 = CheckBox7->isChecked();
            // Raised after the test, so it covers the writing alone, and lowered when the try
            // block is left, before the journal looks up the voucher.
            const BulkPosting bulk(m_journal);
            r = t.transfer(o);
        } catch (const TransferError& e) {
            add(e.text());
            StatusBar1->clear();
            return;
        }
    }
    StatusBar1->clear();
    add(QStringLiteral("Првиот налог е формиран"));
    m_journal.locateVoucher(YearTransfer::Opening);
    if (r.difference != 0)
        add(QStringLiteral("Финансиската разлика на пренесена состојба ") + QString::number(r.difference));
    if (r.class4)
        add(QStringLiteral("Постојат отворени конта на 4 класа"));
    if (r.class7)
        add(QStringLiteral("Постојат отворени конта на 7 класа"));
    add(QStringLiteral("Преносот е успешен !!!"));
}

// Carries the stock of the marked warehouses from another client as of the date in ME1. The marks
// are those set on the stock page, and the messages appear there too, in Memo2.
void Tf_gpren::Button7Click()
{
    const QDate T = core::parseDate(ME1->text());
    if (!CheckBox1->isChecked()) {
        Memo2->appendPlainText(kNeedApproval);
        return;
    }
    const data::Session s = m_shell.session();
    const QString refusal = YearTransfer::sourceRefusal(m_books.connection(), s, Edit1->text(), T);
    if (!refusal.isEmpty()) {
        Memo2->appendPlainText(refusal);
        return;
    }
    // The source key joins the session's knig, the client number and the session's year.
    // Converting the number drops spaces and leading zeros: with knig 1, client text 0012 and year
    // 2025 it becomes 1#12#2025. The year is the session's own, not the previous one.
    const QString source = QString::number(s.knig) + u'#' + QString::number(Edit1->text().trimmed().toInt()) + u'#'
                           + QString::number(s.godina);
    OpeningStock st = openingStock();
    const StockOptions o = stockOptions();
    {
        const ImportFlag flag(m_goods);
        try {
            // The same steps as in BitBtn6Click, with carryFrom() in place of carry(): each
            // warehouse is reported as it finishes, so a later failure still leaves the earlier
            // ones queued for finishStock().
            for (const QString& mag : markedWarehouses())
                report(st.carryFrom(source, T, mag, o));
        } catch (...) {
            finishStock();
            throw;
        }
    }
    finishStock();
}

} // namespace kovra::books
