// Tf_vi: page "Контирање". Documents of each warehouse and kind per voucher
// number, their assignment to a voucher and its release, the month run
// that posts every warehouse's documents of a month, and the operations
// that open, detach or remove a document's lines in the ledger (also from
// the incoming tab's sub-tab "Книжење").

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"

#include "core/formats.h"
#include "data/guard.h"
#include "data/sql.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/posting/f_auto2.h"
#include "ledger/window/finansii.h"
#include "ledger/masters/pickgrid.h"
#include "ledger/journal/posting.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QApplication>
#include <QBoxLayout>
#include <QScopeGuard>
#include <QStyle>

#include <algorithm>
#include <limits>

namespace kovra::goods {

using data::F;
using data::hasRows;
using data::text;

namespace {

// The collapsed height of the two lists on the left. expandPostingGrid compares a grid's maximum
// height with this value to tell collapsed from expanded, so both grids must start with exactly
// this fixed height.
constexpr int kGridHeight = 186;
// The cap for the expanded warehouse list. At 18 pixels a row plus 23, 29 rows need 545 and fit,
// while 30 rows would need 563 and are cut to 551.
constexpr int kWarehouseGridMax = 551;
constexpr int kPostingSubTab = 4;   // the incoming tab's "Книжење"

const QString kNoVoucher = QStringLiteral("Овој налог не постои !");
const QString kRemoveHint = QStringLiteral("Отстрани го документот од Финансии !!!");

// Each list of the tab is made here, so all of them are read-only: documents change through the
// buttons, not by typing in a cell.
ui::DBGrid* postingGrid(ui::Form* form, const char* name, data::DataSource* source)
{
    auto* g = form->create<ui::DBGrid>(name);
    g->setDataSource(source);
    g->setReadOnly(true);
    g->setCopyOnShiftClick(true);
    return g;
}

// The id of the document's first line in voucher `nalog`, 0 when none.
int firstLine(data::Connection& conn, const QString& kcg, const QString& nalog, const QString& dokbroj1)
{
    // The lowest id counts as the first line. openOwnVoucher hands the result to the ledger window
    // as the line to go to.
    return conn.scalar(data::Sql("select idgkniga from gkniga where (kcg=?) and (nalog=?) and (dokbroj1=?)"
                                 " order by idgkniga limit 1",
                                 {kcg, nalog, dokbroj1}))
        .toInt();
}

// "последен" / "следен": the kind's subgroup's last or next voucher into `box`.
void subgroupVoucherInto(Dm1Goods& goods, QLineEdit* box, Dm1Goods::VoucherPick pick)
{
    // The subgroup comes from the current row of the kinds list, so the user has to stand on the
    // right kind before clicking either link.
    const QString grnal = text(goods.Qmag_dok5, "grnal").trimmed();
    if (grnal.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Не постои дефинирана група на налози"));
        return;
    }
    QString nalog;
    // The box is overwritten only when a voucher was really obtained. With any other outcome the
    // number already in it stays.
    if (goods.subgroupVoucher(grnal, pick, &nalog) == Dm1Goods::VoucherFromGroup::Written)
        box->setText(nalog);
}

} // namespace

// Creates the grids and buttons of the tab, connects them and lays them out. Edit5, the date and
// number boxes, the radio buttons, PG1, PageControl2, PanelKontPreview, BitBtn3, Button20 and
// BitBtn4 are only connected or placed here, so they must exist before this runs.
void Tf_vi::buildPostingTab()
{
    DBGrid18 = postingGrid(this, "DBGrid18", &m_goods.DQmag5);
    DBGrid18->addColumn(QStringLiteral("mag"), QStringLiteral("Маг."), 45);
    DBGrid18->addColumn(QStringLiteral("mag_opis"), QStringLiteral("Магацин"), 150);
    DBGrid18->onTitleClick = [this](int) { DBGrid18TitleClick(); };

    DBGrid19 = postingGrid(this, "DBGrid19", &m_goods.DQmag_dok5);
    DBGrid19->addColumn(QStringLiteral("dok_opis"), QStringLiteral("Документ"), 140);
    DBGrid19->addColumn(QStringLiteral("grnal"), QStringLiteral("Нал."), 35);
    DBGrid19->addColumn(QStringLiteral("kolkun"), QStringLiteral("Неконт."), 50);
    DBGrid19->onTitleClick = [this](int) { DBGrid19TitleClick(); };

    DBGrid20 = postingGrid(this, "DBGrid20", &m_goods.DQknizdok1);
    DBGrid20->addColumn(QStringLiteral("nalog"), QStringLiteral("Налог"), 80);
    DBGrid20->addColumn(QStringLiteral("kolku"), QStringLiteral("Док."), 45);
    DBGrid20->onCellClick = [this](int) { DBGrid20CellClick(); };
    DBGrid20->onDblClick = [this] { DBGrid20DblClick(); };

    DBGrid21 = postingGrid(this, "DBGrid21", &m_goods.DQknizdok2);
    DBGrid21->addColumns({{"broj", "Број", 50},
                          {"data", "Дата", 75},
                          {"faktura", "Фактура", 95},
                          {"fir_ime", "Фирма", 110},
                          {"mag2", "Маг.2", 40},
                          {"dolguva_m1", "Долг. маг.", 85, false, "#,##0.00"},
                          {"pobaruva_m1", "Побар. маг.", 85, false, "#,##0.00"},
                          {"dolguva_f", "Долг. фин.", 85, false, "#,##0.00"},
                          {"pobaruva_f", "Побар. фин.", 85, false, "#,##0.00"},
                          {"nalog", "Налог", 70}});
    DBGrid21->onCellClick = [this](int) { DBGrid21CellClick(); };
    DBGrid21->onDblClick = [this] { DBGrid21DblClick(); };
    // Only the faktura cell gets a colour, and withoutInvoice decides it. The kind and nfakt are
    // read by field name from the same row, although the grid has no column for either, so the
    // query has to keep delivering them.
    DBGrid21->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (DBGrid21->column(col).field != u"faktura")
            return;
        const QString dok = DBGrid21->valueAt(row, QStringLiteral("dok")).toString();
        if (withoutInvoice(dok, DBGrid21->valueAt(row, QStringLiteral("faktura")).toString(),
                           DBGrid21->valueAt(row, QStringLiteral("nfakt")).toInt()))
            s.background = Qt::green;
    };

    // The month list is a pop-up: it stays out of the layout, starts hidden and is placed by hand
    // in Label473Click. Its parent is the page, so those coordinates count from the page's corner.
    DBGrid146 = postingGrid(this, "DBGrid146", &m_goods.DMmes);
    DBGrid146->setParent(TabSheet5);
    DBGrid146->addColumn(QStringLiteral("cmes"), QStringLiteral("Месец"), 100);
    DBGrid146->onCellClick = [this](int) { DBGrid146CellClick(); };
    DBGrid146->hide();

    // The button is passed as a reference to the member, so the field itself is filled. The inner
    // lambda copies the method pointer because it outlives this call, while `b` is used only
    // during it.
    auto button = [this](QPushButton*& b, const char* name, const char* caption, void (Tf_vi::*click)()) {
        b = create<QPushButton>(name, QString::fromUtf8(caption));
        ui::onClick(b, [this, click] { (this->*click)(); });
    };
    auto link = [this](QPushButton*& b, const char* name, const char* caption, void (Tf_vi::*click)()) {
        b = ledger::linkButton(this, name, QString::fromUtf8(caption));
        ui::onClick(b, [this, click] { (this->*click)(); });
    };
    button(Button17, "Button17", "Спроведи налог во неконтирани документи", &Tf_vi::Button17Click);
    button(Button18, "Button18", "Ослободи налог", &Tf_vi::Button18Click);
    button(Image32, "Image32", "", &Tf_vi::Image32Click);
    Image32->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    Image32->setToolTip(QStringLiteral(
        "ВНИМАВАЈТЕ, ги раскнижува СИТЕ документи од СИТЕ магацини во соодветните налози за избраниот месец."));
    button(Button37, "Button37", "X", &Tf_vi::Button37Click);
    Button37->setToolTip(kRemoveHint);
    // Nothing is chosen yet. A click on a row of DBGrid21 enables the button and Button37Click
    // disables it again, so each removal needs a fresh click on a document.
    Button37->setEnabled(false);
    button(Button34, "Button34", "Шеми за книжење", &Tf_vi::Button34Click);
    button(Button35, "Button35", "Финансии", &Tf_vi::Button35Click);
    link(Label84k, "Label84k", "последен", &Tf_vi::Label84kClick);
    link(Label85k, "Label85k", "следен", &Tf_vi::Label85kClick);
    link(Label473, "Label473", "мес", &Tf_vi::Label473Click);
    link(Label498, "Label498", "Од дата", &Tf_vi::Label498Click);
    // The caption is set here only when the form has not given one already; the same goes for
    // CheckBox109.
    if (CheckBox40->text().isEmpty())
        CheckBox40->setText(QStringLiteral("Не за док. без фактура"));
    if (CheckBox109->text().isEmpty())
        CheckBox109->setText(QStringLiteral("Фикс. дата"));
    connect(Edit5, &QLineEdit::textChanged, this, [this] { Edit5Change(); });
    // textChanged does not fire for text that is already in the box, so the handler is called once
    // by hand to give BitBtn3 its starting state.
    Edit5Change();
    // clicked is emitted for the user's own clicks and not for setChecked. The month run can
    // therefore flip these buttons without triggering a reload, and it calls postingSide itself.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    // The lists are loaded when the page is first opened, not with the form. Once Qmag_dok5 is
    // active, coming back to the page keeps the lists and their current rows.
    connect(PG1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == PagePosting && !m_goods.Qmag_dok5.isActive())
            m_goods.postingSide(RadioButton2->isChecked() ? 2 : 1);
    });

    // The page: lists on the left, the voucher's fields and commands on the
    // right, the preview below.
    ui::Box page = ui::Box::vertical(TabSheet5);
    ui::Box top = page.row();
    ui::Box lists = top.column();
    lists.row().add(RadioButton1).add(RadioButton2).stretch();
    for (ui::DBGrid* g : {DBGrid18, DBGrid19})
        g->setFixedHeight(kGridHeight);
    lists.add(DBGrid18).add(DBGrid19);
    top.add(DBGrid20);
    DBGrid20->setFixedWidth(150);
    ui::Box right = top.column(1);
    right.add(DBGrid21, 1);
    ui::Box voucher = right.row();
    voucher.labelled(QStringLiteral("Налог"), Edit5).add(Label84k).add(Label85k).add(Button37).stretch();
    ui::Box period = right.row();
    period.add(Label498).add(ME4).labelled(QStringLiteral("До дата"), ME3).add(Label473);
    period.labelled(QStringLiteral("Од број"), Edit7).labelled(QStringLiteral("До број"), Edit8).stretch();
    right.row().add(CheckBox40).add(CheckBox109).add(CheckBox83).stretch();
    right.row().add(Button17).add(Button18).add(Image32).stretch().add(Button34).add(Button35);
    right.row().add(BitBtn3).add(Button20).add(BitBtn4).stretch();
    page.add(PanelKontPreview, 1);

    // The incoming tab's sub-tab "Книжење": the current document's lines.
    button(Button15, "Button15", "Отвори финан.", &Tf_vi::Button15Click);
    link(Label448, "Label448", "Ставки фин", &Tf_vi::Label448Click);
    Label448->setToolTip(QStringLiteral("Отвори поврзан документ во Финансии "));
    link(Label449, "Label449", "Ослободи !!!", &Tf_vi::Label449Click);
    Label449->setToolTip(QStringLiteral("Ослободи поврзан документ во Финансии "));
    button(Button38, "Button38", "X", &Tf_vi::Button38Click);
    Button38->setToolTip(kRemoveHint);
    QWidget* sub = PageControl2->widget(kPostingSubTab);
    auto* strip = new QWidget(sub);
    ui::Box::horizontal(strip).add(Button15).add(Label448).add(Label449).add(Button38).stretch();
    // A widget can hold only one layout, so a new one is made only when the sub-tab has none.
    if (!sub->layout())
        new QVBoxLayout(sub);
    // In a box layout the strip goes to index 0, above whatever is there. Other layouts have no
    // such insert, so there it is simply added.
    if (auto* box = qobject_cast<QBoxLayout*>(sub->layout()))
        box->insertWidget(0, strip);
    else
        sub->layout()->addWidget(strip);
}

// ---------------------------------------------------------------- fields

std::optional<AssignmentRange> Tf_vi::postingRange()
{
    // Reads the period and number limits that both assigning and releasing use. ME4 holds the
    // first day and ME3 the last. If either does not parse, the user is told and the caller gets
    // nullopt, on which it must stop without touching any document.
    AssignmentRange r;
    r.from = core::parseDate(ME4->text().trimmed());
    r.to = core::parseDate(ME3->text().trimmed());
    if (!r.from.isValid() || !r.to.isValid()) {
        postingNotice(QStringLiteral("Невалиден датум !"));
        return std::nullopt;
    }
    // The number texts are parsed by the same rule as for the preview: an empty box or one that is
    // not a whole number gives 0. Only the two numbers are taken over; the flag passed as true is
    // not.
    const PostingRange numbers = PostingRange::fromTexts(true, Edit7->text(), Edit8->text());
    r.fromNumber = numbers.from;
    r.toNumber = numbers.to;
    r.withInvoiceOnly = CheckBox40->isChecked();
    return r;
}

// Outside the month run this is an ordinary dialog. While nesopiraj is set a dialog would halt the
// run at each problem, so the text goes to the status bar and the log. Image32Click then reads the
// status bar to learn why a step failed.
void Tf_vi::postingNotice(const QString& message)
{
    if (!nesopiraj) {
        ui::dialogs().message(message);
        return;
    }
    StatusBar1->showMessage(message);
    m_shell.log.Log_insert(QStringLiteral("Контирање"), message);
}

void Tf_vi::Edit5Change() { BitBtn3->setEnabled(!Edit5->text().isEmpty()); }

void Tf_vi::RadioButton1Click() { m_goods.postingSide(1); }

void Tf_vi::RadioButton2Click() { m_goods.postingSide(2); }

// The first day of the session's year, whatever year the box held before.
void Tf_vi::Label498Click() { ME4->setText(core::dateText(QDate(m_shell.scope().godina, 1, 1))); }

void Tf_vi::Label473Click()
{
    // The link works as a toggle: a second click closes the list without changing the dates.
    if (DBGrid146->isVisible()) {
        DBGrid146->hide();
        return;
    }
    // Without the main window there are no month names to pass, so an empty list is handed over.
    m_goods.fillMonths(shell::Glaven0 ? shell::Glaven0->mmesec : QStringList());
    DBGrid146->setGeometry(1104, 325, 120, 220);
    DBGrid146->show();
    DBGrid146->raise();
}

void Tf_vi::DBGrid146CellClick()
{
    if (!hasRows(m_goods.Mmes))
        return;
    // The month is taken in the session's year. Month 2 of 2024, for example, puts 29.02 in ME3
    // and 01.02 in ME4, because daysInMonth knows leap years.
    const QDate first(m_shell.scope().godina, F(m_goods.Mmes, "mes")->asInteger(), 1);
    ME3->setText(core::dateText(QDate(first.year(), first.month(), first.daysInMonth())));
    ME4->setText(core::dateText(first));
    DBGrid146->hide();
}

void Tf_vi::expandPostingGrid(ui::DBGrid* grid, int maxHeight)
{
    // setFixedHeight sets the minimum and the maximum height alike, so the maximum shows the
    // present state. Any value other than kGridHeight means expanded, and this click folds the
    // grid back.
    if (grid->maximumHeight() != kGridHeight) {
        grid->setFixedHeight(kGridHeight);
        return;
    }
    const data::Dataset* ds = grid->dataset();
    const int rows = ds && ds->isActive() ? ds->rowCount() : 0;
    // The height follows the row count within the two bounds: 20 rows give 18 * 20 + 23 = 383,
    // while 5 rows give 113 and are lifted to 186. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp does not allow.
    grid->setFixedHeight(std::clamp(18 * rows + 23, kGridHeight, std::max(kGridHeight, maxHeight)));
    // The layout does not make room beforehand, so the expanded grid is brought above its
    // neighbours.
    grid->raise();
}

void Tf_vi::DBGrid18TitleClick() { expandPostingGrid(DBGrid18, kWarehouseGridMax); }

// The kinds list gets no cap of its own and grows with its rows.
void Tf_vi::DBGrid19TitleClick() { expandPostingGrid(DBGrid19, std::numeric_limits<int>::max()); }

void Tf_vi::DBGrid20CellClick()
{
    const QString nalog = text(m_goods.Qknizdok1, "nalog");
    // The clicked voucher becomes the one that assigning and releasing work on. A row without a
    // voucher number leaves the box as it is.
    if (!nalog.isEmpty())
        Edit5->setText(nalog);
}

void Tf_vi::DBGrid20DblClick() { openOwnVoucher(text(m_goods.Qknizdok1, "nalog"), QString()); }

void Tf_vi::DBGrid21CellClick()
{
    if (!hasRows(m_goods.Qknizdok2))
        return;
    // When a preview is open, it is moved to a line of the clicked document, so both grids show
    // the same document.
    if (m_goods.Mknizi.isActive())
        m_goods.Mknizi.locate(QStringLiteral("dokbroj1"), text(m_goods.Qknizdok2, "dokbroj1"));
    Button37->setEnabled(true);
}

void Tf_vi::DBGrid21DblClick()
{
    const data::Query& docs = m_goods.Qknizdok2;
    if (!hasRows(docs))
        return;
    // Opens the document itself in its own tab. The side comes from the radio buttons, with the
    // same 1 and 2 that postingSide takes.
    postavi_dokument(RadioButton2->isChecked() ? 2 : 1, text(docs, "mag"), text(docs, "dok"),
                     F(docs, "iddok1")->asInteger(), 0);
}

void Tf_vi::Label84kClick() { subgroupVoucherInto(m_goods, Edit5, Dm1Goods::VoucherPick::Last); }

void Tf_vi::Label85kClick() { subgroupVoucherInto(m_goods, Edit5, Dm1Goods::VoucherPick::Next); }

// ---------------------------------------------------------------- assigning

void Tf_vi::Button17Click()
{
    // Gives the voucher in Edit5 to the unposted documents of the current warehouse and kind
    // within postingRange. The month run calls this too, so every message here has to respect
    // nesopiraj.
    const data::Query& kinds = m_goods.Qmag_dok5;
    if (!hasRows(kinds))
        return;
    const QString mag = text(kinds, "mag");
    const QString dok = text(kinds, "dok");
    const QString nalog = Edit5->text().trimmed();
    // The hook is optional and runs only for DP, ahead of the range check and of any change to the
    // documents.
    if (dok == u"DP" && outgoingMayChange)
        outgoingMayChange();
    const auto range = postingRange();
    if (!range)
        return;
    VoucherAssignment assignment(m_goods.connection(), m_goods.writer());
    try {
        // A retail day report is assigned with its totals as its lines give them.
        if (dok == u"DP" && voucherNumberUsable(nalog))
            for (const QString& key : assignment.assignable(mag, dok, *range))
                m_goods.retailDayTotals(key);
        const auto r = assignment.assign(mag, dok, nalog, *range);
        // Finding nothing to assign is normal in a month run, where documents may already carry
        // their voucher, so it is mentioned only when the user pressed the button.
        if (r.outcome == VoucherAssignment::Outcome::NoUnposted && !nesopiraj)
            ui::dialogs().message(QStringLiteral("Нема неконтирани документи !"));
    } catch (const data::Refused& e) {
        // A silent refusal carries nothing for the user and is dropped.
        if (!e.silent())
            postingNotice(e.text());
    }
    // The lists are reloaded even after a refusal, so they show what the database holds. The
    // voucher is passed along, unlike after a release.
    m_goods.refreshPostingLists(nalog);
}

void Tf_vi::Button18Click()
{
    // The reverse of Button17Click: takes the voucher in Edit5 off the documents of the current
    // warehouse and kind, limited by the same dates and numbers.
    const data::Query& kinds = m_goods.Qmag_dok5;
    if (!hasRows(kinds))
        return;
    const auto range = postingRange();
    if (!range)
        return;
    VoucherAssignment assignment(m_goods.connection(), m_goods.writer());
    try {
        const auto r = assignment.release(text(kinds, "mag"), text(kinds, "dok"), Edit5->text().trimmed(), *range);
        // This outcome is a normal return, not an exception, so it has its own message.
        if (r.outcome == VoucherAssignment::Outcome::NoSuchVoucher)
            postingNotice(QStringLiteral("Нема таков налог во оваа група на документи !"));
    } catch (const data::Refused& e) {
        if (!e.silent())
            postingNotice(e.text());
    }
    m_goods.refreshPostingLists(QString());
}

void Tf_vi::Image32Click()
{
    // Raised for the whole run so that the handlers called below do not stop at dialogs. The scope
    // guard lowers it on every way out, including the early return and an exception; left set, it
    // would silence the page's later messages.
    nesopiraj = true;
    const auto lower = qScopeGuard([this] { nesopiraj = false; });
    const QDate to = core::parseDate(ME3->text().trimmed());
    if (!to.isValid()) {
        postingNotice(QStringLiteral("Невалиден датум !"));
        return;
    }
    // The end date is written back to ME3 because Button17Click reads its range from the boxes at
    // every step. ME4 is left alone, so the start of the range stays as the user set it.
    const QDate end = monthRunEnd(to, CheckBox109->isChecked());
    ME3->setText(core::dateText(end));
    VoucherAssignment assignment(m_goods.connection(), m_goods.writer());
    // The plan is drawn up once, before anything is changed, so the steps' own assignments do not
    // alter the list being walked.
    const auto plan = assignment.monthRunPlan(end);
    int posted = 0;
    QStringList left;
    // Each step operates the page as a user would. Button17Click takes the warehouse and kind from
    // the current row of Qmag_dok5 and the voucher from Edit5, so these must be in place before it
    // is called.
    for (const auto& step : plan) {
        (step.vid == 1 ? RadioButton1 : RadioButton2)->setChecked(true);
        m_goods.postingSide(step.vid);
        m_goods.Qmag5.locate(QStringLiteral("mag"), step.mag);
        m_goods.Qmag_dok5.locate(QStringLiteral("dok"), step.dok);
        Edit5->setText(step.nalog);
        const QString what = step.mag + u' ' + step.dok + u' ' + step.nalog;
        StatusBar1->showMessage(what);
        // Lets the window repaint between steps. User input is held back, because a click in the
        // middle of a step could move the lists or the voucher that the following calls read.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The step's name must be gone before the work starts. Otherwise it could be read below as
        // the outcome of a step that left no message.
        StatusBar1->clearMessage();
        Button17Click();
        BitBtn3Click();
        Button20Click();
        // The preview and the write leave their outcome in the status bar.
        if (BitBtn4->isEnabled()) {
            BitBtn4Click();
            // Success is recognised by how the status text begins. Whoever rewords the message of
            // the write must change this test too, or posted vouchers would be counted as left
            // over.
            if (StatusBar1->currentMessage().startsWith(QStringLiteral("Пренесени се"))) {
                ++posted;
                continue;
            }
        }
        // For a step that was not posted, the last message serves as the reason. With no message,
        // only the warehouse, kind and voucher are listed.
        const QString why = StatusBar1->currentMessage();
        left << (why.isEmpty() ? what : what + QStringLiteral(": ") + why);
    }
    // Each leftover gets its own log entry, since the status bar text below is replaced by the
    // next message.
    for (const QString& l : left)
        m_shell.log.Log_insert(QStringLiteral("Контирање"), QStringLiteral("Не е раскнижено: ") + l);
    StatusBar1->showMessage(left.isEmpty() ? QStringLiteral("Раскнижени налози: %1").arg(posted)
                                           : QStringLiteral("Раскнижени налози: %1, нераскнижени: %2")
                                                 .arg(posted)
                                                 .arg(left.join(QStringLiteral(", "))));
}

// ---------------------------------------------------------------- the ledger

void Tf_vi::brisi_dokbroj_fin(const QString& dokbroj1)
{
    // An empty key means there is no current document, so nothing is asked of the ledger.
    if (dokbroj1.isEmpty())
        return;
    ledger::PostingService service(m_goods.connection(), m_goods.postingScope());
    try {
        // "Ok" appears only when removeDocument reports something back; an empty result leaves the
        // status bar unchanged.
        if (!service.removeDocument(dokbroj1).isEmpty())
            StatusBar1->showMessage(QStringLiteral("Ok"));
    } catch (const ledger::PostingError& e) {
        ui::dialogs().message(e.text());
    }
    // An open journal may still show the removed lines, so it is reloaded. This also happens after
    // an error.
    if (m_goods.journal && m_goods.journal->Qgkniga.isActive())
        m_goods.journal->Qgkniga.refresh();
}

void Tf_vi::openLinkedVoucher(const QString& dokbroj1)
{
    // The voucher is looked up in the ledger by the document's key. Button15Click and
    // Button16Click instead trust the nalog field stored with the document.
    const QString nalog = ledger::PostingService(m_goods.connection(), m_goods.postingScope()).postedElsewhere(dokbroj1, QString());
    if (!nalog.isEmpty())
        openOwnVoucher(nalog, dokbroj1);
}

void Tf_vi::releaseLinkedVoucher(const QString& dokbroj1)
{
    const QString nalog = ledger::PostingService(m_goods.connection(), m_goods.postingScope()).postedElsewhere(dokbroj1, QString());
    // The tests run from left to right, so postavi_nalog is called only with a voucher number and
    // a journal present. Any result other than 3 is treated as no such voucher.
    if (nalog.isEmpty() || !m_goods.journal || postavi_nalog(nalog) != 3) {
        ui::dialogs().message(kNoVoucher);
    } else {
        try {
            detachDocumentLines(*m_goods.journal, dokbroj1);
        } catch (const ledger::JournalRefused& e) {
            ui::dialogs().message(e.text());
        }
    }
    StatusBar1->showMessage(QStringLiteral("Ослободено"));
}

void Tf_vi::openOwnVoucher(const QString& nalog, const QString& dokbroj1)
{
    if (!ledger::f_finansii)
        return;
    ledger::Tf_finansii& f = *ledger::f_finansii;
    // The ledger window is restored before the voucher is checked, so it is visible even when the
    // message below appears.
    f.showNormal();
    if (nalog.isEmpty() || postavi_nalog(nalog) != 3) {
        ui::dialogs().message(kNoVoucher);
        return;
    }
    const int line = dokbroj1.isEmpty() ? 0 : firstLine(m_goods.connection(), m_shell.scope().kcg(), nalog, dokbroj1);
    // The part before the first dash is passed as the voucher's group: "10-0123" gives "10".
    f.postavi_vo_nalog(nalog, nalog.section(u'-', 0, 0), line);
    f.show();
    f.raise();
}

void Tf_vi::Button37Click()
{
    brisi_dokbroj_fin(text(m_goods.Qknizdok2, "dokbroj1"));
    Button37->setEnabled(false);
}

// The handlers from here to Button16Click come in pairs: one reads the current row of Qvlez1 for
// incoming documents, its twin that of Qizlez1 for outgoing ones. The shared work sits in the
// methods above, so a change there affects both tabs.
void Tf_vi::Button38Click() { brisi_dokbroj_fin(text(m_goods.Qvlez1, "dokbroj1")); }

void Tf_vi::Button39Click() { brisi_dokbroj_fin(text(m_goods.Qizlez1, "dokbroj1")); }

void Tf_vi::Label448Click() { openLinkedVoucher(text(m_goods.Qvlez1, "dokbroj1")); }

void Tf_vi::Label450Click() { openLinkedVoucher(text(m_goods.Qizlez1, "dokbroj1")); }

void Tf_vi::Label449Click() { releaseLinkedVoucher(text(m_goods.Qvlez1, "dokbroj1")); }

void Tf_vi::Label451Click() { releaseLinkedVoucher(text(m_goods.Qizlez1, "dokbroj1")); }

void Tf_vi::Button15Click() { openOwnVoucher(text(m_goods.Qvlez1, "nalog"), text(m_goods.Qvlez1, "dokbroj1")); }

void Tf_vi::Button16Click() { openOwnVoucher(text(m_goods.Qizlez1, "nalog"), text(m_goods.Qizlez1, "dokbroj1")); }

void Tf_vi::Button34Click()
{
    const data::Session s = m_shell.scope();
    // Without the f10 right or administrator rights, the click does nothing and gives no message.
    if (!s.rights.has(QStringLiteral("f10")) && !s.rights.isAdministrator())
        return;
    // The scheme window is of use only to a tenant that keeps a ledger. Anything but 1 in
    // f_gkniga, a missing row included, counts as not keeping one.
    const bool keepsLedger =
        m_goods.connection().scalar(data::Sql("select f_gkniga from knig where knig=?", {s.knig})).toInt() == 1;
    if (!keepsLedger) {
        ui::dialogs().message(QStringLiteral("Nemate knigovodstvena evidencija"));
        return;
    }
    if (ledger::Tf_auto2* w = ledger::showF_auto2())
        w->showNormal();
}

void Tf_vi::Button35Click()
{
    if (!ledger::f_finansii)
        return;
    ledger::f_finansii->showNormal();
    ledger::f_finansii->show();
    ledger::f_finansii->raise();
}

} // namespace kovra::goods
