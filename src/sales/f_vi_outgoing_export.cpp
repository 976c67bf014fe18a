// The outgoing tab's "Извоз" and "Шпед" sub-tabs. The texts and workbooks
// are sales/exportdocs.h, the lines' customs tariffs and the posting of the
// lines after a new rate Dm1Sales's (dm1_sales_export.cpp).

#include "sales/f_vi_outgoing_export.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "ledger/reports/reps.h"
#include "office/workbook.h"
#include "sales/accompanying.h"
#include "sales/dm1_sales.h"
#include "sales/exportdocs.h"
#include "sales/f_vi_outgoing.h"
#include "shell/dm1shell.h"
#include "ui/layout.h"

#include <QBoxLayout>
#include <QStatusBar>

namespace kovra::sales {

using data::F;
using data::hasRows;
using data::text;

namespace {

// Shown in the status bar before either workbook is built, then replaced by what saveToTemp
// returns, so the user sees the wait and then the outcome.
const QString kExporting = QStringLiteral("Експорт во ексцел фајл");

} // namespace

// The tab is passed to QObject as parent, so Qt deletes this object together with it. The modules
// are kept as references and must outlive it. Both build steps put controls on m_tab.subTabs and
// PageControl1, so the tab has to have created its pages before this constructor runs.
OutgoingExport::OutgoingExport(goods::Tf_vi& vi, OutgoingTab& tab, Dm1Sales& sales, goods::Dm1Goods& goods,
                               shell::Dm1Shell& shell)
    : QObject(&tab), m_vi(vi), m_tab(tab), m_sales(sales), m_goods(goods), m_shell(shell)
{
    setObjectName(QStringLiteral("OutgoingExport"));
    buildExport();
    buildForwarding();
}

// ---------------------------------------------------------------- building

ui::DBEdit* OutgoingExport::headerBox(const char* name, const char* field, int width)
{
    // The box edits one field of the outgoing header through DQizlez1, and leaving it calls
    // Qizapdate. onExit holds a single handler, so a caller that assigns its own replaces this one
    // and has to call Qizapdate itself.
    auto* e = m_tab.create<ui::DBEdit>(name);
    e->setDataSource(&m_goods.DQizlez1);
    e->setDataField(QLatin1String(field));
    e->setFixedWidth(width);
    e->onExit = [this] { m_sales.Qizapdate(); };
    return e;
}

// Same binding and exit handler as headerBox, but with no fixed width, so the layout decides the
// memo's size.
ui::DBMemo* OutgoingExport::headerMemo(const char* name, const char* field)
{
    auto* m = m_tab.create<ui::DBMemo>(name);
    m->setDataSource(&m_goods.DQizlez1);
    m->setDataField(QLatin1String(field));
    m->onExit = [this] { m_sales.Qizapdate(); };
    return m;
}

// Makes a clickable label that runs a member function of this object. Captions and hints are read
// as UTF-8, which the Cyrillic hints and the € and £ captions need; a null hint becomes an empty
// string.
QLabel* OutgoingExport::command(const char* name, const char* caption, const char* hint,
                                void (OutgoingExport::*click)())
{
    return ui::asCommand(m_tab.create<ui::ClickLabel>(name, QString::fromUtf8(caption)),
                         hint ? QString::fromUtf8(hint) : QString(), [this, click] { (this->*click)(); });
}

void OutgoingExport::buildExport()
{
    DBEdit27 = headerBox("DBEdit27", "kurs", 80);
    // Replaces the plain exit handler set by headerBox, because a change of rate also concerns the
    // lines already entered.
    DBEdit27->onExit = [this] { DBEdit27Exit(); };
    DBEdit28 = headerBox("DBEdit28", "svaluta", 45);
    DBEdit38 = headerBox("DBEdit38", "symbol", 30);
    DBText_iznosdev = m_tab.create<ui::DBText>("DBText_iznosdev");
    DBText_iznosdev->setDataSource(&m_goods.DQizlez1);
    DBText_iznosdev->setDataField(QStringLiteral("iznosdev"));
    DBText_iznosdev->setMinimumWidth(100);
    DBText_iznosdev->setFrameShape(QFrame::StyledPanel);
    DBEdit_sm12iz = headerBox("DBEdit_sm12iz", "sm12", 110);
    DBEdit_invovid = headerBox("DBEdit_invovid", "invovid", 30);
    // DBMemo3 is bound to the same field as DBMemo5 on the forwarding sub-tab, and DBMemo4 to the
    // same as DBMemo6. A text edited on one sub-tab is therefore the text of the other as well.
    DBMemo3 = headerMemo("DBMemo3", "opis5");
    DBMemo4 = headerMemo("DBMemo4", "opis6");
    Label154 = command("Label154", "EUR", nullptr, &OutgoingExport::Label154Click);
    Label155 = command("Label155", "USD", nullptr, &OutgoingExport::Label155Click);
    Label156 = command("Label156", "GBP", nullptr, &OutgoingExport::Label156Click);
    // The symbol labels share the handlers of the code labels, so a click on either sets both the
    // code and the symbol.
    Label157 = command("Label157", "€", nullptr, &OutgoingExport::Label154Click);
    Label158 = command("Label158", "$", nullptr, &OutgoingExport::Label155Click);
    Label159 = command("Label159", "£", nullptr, &OutgoingExport::Label156Click);
    Label377 = command("Label377", "Packing", "Пакинг листа", &OutgoingExport::Label377Click);
    Label380 = command("Label380", "Cust.No.>", "Царински тарифни броеви на ставките во текстот",
                       &OutgoingExport::Label380Click);
    Label483 = command("Label483", "Trs/CMR>", "Шаблон за транспорт во текстот", &OutgoingExport::Label483Click);
    Label456 = command("Label456", "PM2excel", "Сериските броеви со податоците за ролните во Excel",
                       &OutgoingExport::Label456Click);
    Label519 = command("Label519", "Pck2Exc", "Пакувањата на ставките во Excel", &OutgoingExport::Label519Click);

    QWidget* page = m_tab.subTabs[size_t(OutgoingTab::kSubExport)];
    auto* rows = new QVBoxLayout;
    ui::Box box(rows);
    box.row()
        .labelled(QStringLiteral("Курс"), DBEdit27)
        .labelled(QStringLiteral("Валута"), DBEdit28)
        .add(Label154)
        .add(Label155)
        .add(Label156)
        .labelled(QStringLiteral("Симбол"), DBEdit38)
        .add(Label157)
        .add(Label158)
        .add(Label159)
        .labelled(QStringLiteral("Вредност (дев)"), DBText_iznosdev)
        .labelled(QStringLiteral("Сметка 012"), DBEdit_sm12iz)
        .labelled(QStringLiteral("Јазик за извозна фактура E, D, I"), DBEdit_invovid)
        .stretch();
    box.row().add(DBMemo3, 1).add(DBMemo4, 1);
    box.row().add(Label377).add(Label380).add(Label483).add(Label456).add(Label519).stretch();
    // On a page that already has a box layout the rows go in before its last item: with 3 items
    // they are inserted at index 2. An empty layout gives -1, which max raises to 0. A page
    // without a layout gets a new vertical one.
    if (auto* column = qobject_cast<QBoxLayout*>(page->layout()))
        column->insertLayout(std::max(0, column->count() - 1), rows);
    else
        ui::Box::vertical(page).layout()->addLayout(rows);
    m_tab.PageControl1->setTabVisible(OutgoingTab::kSubExport, true);
}

void OutgoingExport::buildForwarding()
{
    constexpr int kForwarding = goods::outgoingpage::Forwarding;
    DBMemo5 = headerMemo("DBMemo5", "opis5");
    DBMemo6 = headerMemo("DBMemo6", "opis6");
    DBEdit_porackakup = headerBox("DBEdit_porackakup", "porackakup", 110);
    DBEdit_opis2 = headerBox("DBEdit_opis2", "opis2", 200);
    DBEdit_lot = headerBox("DBEdit_lot", "lot", 90);
    DBEdit_ECD = headerBox("DBEdit_ECD", "ECD", 90);
    DBEdit_poporacka = headerBox("DBEdit_poporacka", "poporacka", 110);
    DBEdit_mzr = headerBox("DBEdit_mzr", "mzr", 90);
    ui::Box page = ui::Box::vertical(m_tab.subTabs[size_t(kForwarding)]);
    page.row()
        .labelled(QStringLiteral("Наш знак"), DBEdit_porackakup)
        .labelled(QStringLiteral("Испраќач"), DBEdit_opis2)
        .labelled(QStringLiteral("Паритет"), DBEdit_lot)
        .labelled(QStringLiteral("Увоз-Изв."), DBEdit_ECD)
        .labelled(QStringLiteral("Вид прев."), DBEdit_poporacka)
        .labelled(QStringLiteral("Тежина"), DBEdit_mzr)
        .stretch();
    ui::Box memos = page.row(1);
    memos.column(1).add(new QLabel(QStringLiteral("Опис на робата"))).add(DBMemo5, 1);
    memos.column(1).add(new QLabel(QStringLiteral("Прилози"))).add(DBMemo6, 1);
    m_tab.PageControl1->setTabText(kForwarding, QStringLiteral("Шпед"));
    m_tab.PageControl1->setTabToolTip(kForwarding, QStringLiteral("Шпедитерски дополнувања"));
    m_tab.PageControl1->setTabVisible(kForwarding, true);
}

// ---------------------------------------------------------------- header

bool OutgoingExport::writeHeader(const std::function<void(data::Query&)>& change)
{
    data::Query& h = m_goods.Qizlez1;
    // The row check comes first, so startEdit is not tried without a header. On false the change
    // has not run and nothing is written.
    if (!hasRows(h) || !data::startEdit(h))
        return false;
    change(h);
    // Hands the change on at once, as leaving a box does. The true that follows means the change
    // was made and Qizapdate called; it says nothing about how that call ended.
    m_sales.Qizapdate();
    return true;
}

// Both fields are set in one edit and go out with one Qizapdate, so code and symbol stay in step.
// Without a header row the click has no effect.
void OutgoingExport::setCurrency(const QString& svaluta, const QString& symbol)
{
    writeHeader([&](data::Query& h) {
        F(h, "svaluta")->setAsString(svaluta);
        F(h, "symbol")->setAsString(symbol);
    });
}

void OutgoingExport::Label154Click() { setCurrency(QStringLiteral("EUR"), currencySymbol(QStringLiteral("EUR"))); }

void OutgoingExport::Label155Click() { setCurrency(QStringLiteral("USD"), currencySymbol(QStringLiteral("USD"))); }

void OutgoingExport::Label156Click() { setCurrency(QStringLiteral("GBP"), currencySymbol(QStringLiteral("GBP"))); }

// The header goes out first, even when there are no lines, so the new rate is handed on before
// repostIssueLines works with it. The second Qizapdate follows the reposting. There is no test for
// a changed rate: every exit from the box with lines present reposts them.
void OutgoingExport::DBEdit27Exit()
{
    m_sales.Qizapdate();
    if (!hasRows(m_goods.Qizlez1) || !hasRows(m_goods.Qizlez2))
        return;
    m_sales.repostIssueLines();
    m_sales.Qizapdate();
}

// The tariffs are collected before the header is put into edit. withCustomsTariffs is given the
// present text of opis5 along with them, and its result becomes the whole field.
void OutgoingExport::Label380Click()
{
    const QStringList tariffs = m_sales.customsTariffs();
    writeHeader([&](data::Query& h) { F(h, "opis5")->setAsString(withCustomsTariffs(text(h, "opis5"), tariffs)); });
}

// Unlike the tariffs command, this does not read the present text: the template overwrites all of
// opis5.
void OutgoingExport::Label483Click()
{
    writeHeader([](data::Query& h) { F(h, "opis5")->setAsString(transportTemplate()); });
}

// ---------------------------------------------------------------- prints and workbooks

bool OutgoingExport::issueRead()
{
    // Common first step of the prints and workbooks. False means there is no header and the caller
    // stops; true does not promise that there are any lines.
    if (!hasRows(m_goods.Qizlez1))
        return false;
    m_sales.Qizapdate();
    data::Query& lines = m_goods.Qizlez2;
    // Lines already open may hold edits, so these are applied before output; closed ones are
    // opened, as the callers read from this query.
    if (lines.isActive())
        m_sales.applyIssueLines();
    else
        lines.open();
    return true;
}

void OutgoingExport::Label377Click()
{
    // Testing f_reps first means that without the report window nothing is saved or opened either.
    // It is needed twice below: for its Mtemp table, which the print is given to work with, and
    // for the preview.
    if (!ledger::f_reps || !issueRead())
        return;
    m_vi.postavi_firma(F(m_goods.Qizlez1, "firma")->asInteger());
    AccompanyingPrints prints(m_goods, m_shell.activation.current(), ledger::f_reps->Mtemp);
    AccompanyingPrints::Print print = prints.packingList();
    ledger::f_reps->showPreview(std::move(print.pages), print.layout);
}

void OutgoingExport::Label456Click()
{
    if (!issueRead())
        return;
    m_vi.StatusBar1->showMessage(kExporting);
    // The document is looked up by dokbroj1, while the file name is made from faktura.
    const office::Workbook wb = reelWorkbook(m_goods.connection(), m_shell.activation.current(),
                                             text(m_goods.Qizlez1, "dokbroj1"), ReelCodes::ReelData);
    m_vi.StatusBar1->showMessage(wb.saveToTemp(reelWorkbookName(text(m_goods.Qizlez1, "faktura"))));
}

void OutgoingExport::Label519Click()
{
    if (!issueRead())
        return;
    m_vi.StatusBar1->showMessage(kExporting);
    data::Query& lines = m_goods.Qizlez2;
    // packingWorkbook works on the same query object the tab uses and may move its current row, so
    // the position is kept here and put back afterwards.
    const int at = lines.currentRow();
    const office::Workbook wb = packingWorkbook(m_goods.connection(), lines);
    // Skips the restore when there was no current row or the row is gone: position 4 is restored
    // among 5 rows, but not among 4.
    if (at >= 0 && at < lines.rowCount())
        lines.setCurrentRow(at);
    m_vi.StatusBar1->showMessage(wb.saveToTemp(packingWorkbookName(text(m_goods.Qizlez1, "faktura"))));
}

} // namespace kovra::sales
