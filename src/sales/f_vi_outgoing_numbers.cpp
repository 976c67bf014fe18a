// The outgoing tab's invoice numbers, voucher labels, posting link and
// prints, the check of a typed invoice number, and the sub-tab "Книжење"
// with the document's ledger side.

#include "sales/f_vi_outgoing.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "ledger/journal/posting.h"
#include "sales/dm1_sales.h"
#include "sales/outgoing_print.h"
#include "shell/clients.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "shell/translation.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"

namespace kovra::sales {

using data::hasRows;
using data::text;

namespace {

// The layouts' translators into the session language.
IssuePrints::Translators sessionLanguage()
{
    // The returned function reads shell::Glaven0 each time a print calls it, not when it is built,
    // so it uses the translation of that moment. Without Glaven0 or its translation it gives back
    // an empty translator.
    return [](const QString& name) -> goods::ReceiptPrints::ObjectTranslator {
        if (shell::Glaven0 && shell::Glaven0->translation)
            return shell::Glaven0->translation->izberi_jazik3(name);
        return {};
    };
}

} // namespace

// A null hint is allowed: QString::fromUtf8 turns a null pointer into a null string, so no test is
// needed here. The click is bound to this tab, so the label has to be one of the tab's own.
QLabel* OutgoingTab::commandLabel(const char* name, const char* caption, const char* hint, void (OutgoingTab::*click)())
{
    return ui::asCommand(create<ui::ClickLabel>(name, QString::fromUtf8(caption)), QString::fromUtf8(hint),
                         [this, click] { (this->*click)(); });
}

QPushButton* OutgoingTab::commandButton(const char* name, const char* caption, const char* hint,
                                        void (OutgoingTab::*click)())
{
    auto* b = create<QPushButton>(name, QString::fromUtf8(caption));
    if (hint)
        b->setToolTip(QString::fromUtf8(hint));
    // The slot has the tab as its context object, so Qt drops the connection when the tab is
    // destroyed. The handler runs inside ui::guard, unlike a direct call such as Button5Click from
    // Label46Click.
    connect(b, &QPushButton::clicked, this, [this, click] { ui::guard([this, click] { (this->*click)(); }); });
    return b;
}

// Builds the number commands and the sub-tab kSubBooking. numbersBar, the pages in subTabs and
// PageControl1 must already exist, since the widgets are placed into them here.
void OutgoingTab::buildNumbers()
{
    Label41 = commandLabel("Label41", "Фактура", "Следна фактура", &OutgoingTab::Label41Click);
    Label_fplus = commandLabel("Label_fplus", "(Ф+)", "Последна фактура од купувачот", &OutgoingTab::Label_fplusClick);
    Label_avans = commandLabel("Label_avans", "Авансна фак.", "Следна авансна фактура", &OutgoingTab::Label_avansClick);
    Label46 = commandLabel("Label46", "ПЛТ", nullptr, &OutgoingTab::Label46Click);
    Label_posleden = commandLabel("Label_posleden", "последен", "Последниот налог од групата на налози на документот",
                                  &OutgoingTab::Label_posledenClick);
    Label_sleden = commandLabel("Label_sleden", "следен", "Следниот налог од групата на налози на документот",
                                &OutgoingTab::Label_sledenClick);
    Label45 = commandLabel("Label45", "Книг. налог", nullptr, &OutgoingTab::Label45Click);
    Button8 = commandButton("Button8", "Печати документ", nullptr, &OutgoingTab::Button8Click);
    Button198 = commandButton("Button198", "и2", "Испратница по бои и величини", &OutgoingTab::Button198Click);
    Button5 = commandButton("Button5", "ПЛТ", nullptr, &OutgoingTab::Button5Click);
    ui::Box::horizontal(numbersBar)
        .add(Label41)
        .add(Label_fplus)
        .add(Label_avans)
        .add(Label46)
        .spacing(12)
        .add(Label45)
        .add(Label_posleden)
        .add(Label_sleden)
        .stretch()
        .add(Button8)
        .add(Button198)
        .add(Button5);

    // Leaving the invoice number box reaches this tab through a callback, which runs the check and
    // its message.
    invoiceNumberBoxLeft = [this] { checkInvoiceNumber(); };
    // A retail day report assigned to a voucher on the posting page is
    // changed there: the tab's "Може промени" is ticked.
    m_vi.outgoingMayChange = [this] { CheckBox1->setChecked(true); };

    // Sub-tab "Книжење": the document's posting preview and its ledger side.
    QWidget* page = subTabs[kSubBooking];
    DBGrid17 = create<ui::DBGrid>("DBGrid17");
    DBGrid17->setParent(page);
    DBGrid17->setDataSource(&m_goods.DMknizi);
    // The two amount columns show whole units with a thousands separator. Only the display is
    // shortened by the format; the data behind the grid keeps its value.
    const QString money = QStringLiteral("#,##0");
    DBGrid17->addColumn(QStringLiteral("nalog"), QStringLiteral("Налог"), 70);
    DBGrid17->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 55);
    DBGrid17->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 55);
    DBGrid17->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 75);
    DBGrid17->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 200);
    DBGrid17->addColumn(QStringLiteral("dolguva"), QStringLiteral("Долгува"), 90).setFormat(money);
    DBGrid17->addColumn(QStringLiteral("pobaruva"), QStringLiteral("Побарува"), 90).setFormat(money);
    DBGrid17->addColumn(QStringLiteral("zabeleska"), QStringLiteral("Забелешка"), 120);
    DBGrid17->setCopyOnShiftClick(true);
    // The grid only shows the preview; rows are not typed here, and the commands above it do the
    // work on the posting.
    DBGrid17->setReadOnly(true);
    Label74 = create<QLabel>("Label74");
    Label241 = commandLabel("Label241", "Тест", nullptr, &OutgoingTab::Label241Click);
    Label450 = commandLabel("Label450", "Ставки", "Отвори поврзан документ во Финансии ", &OutgoingTab::Label450Click);
    Label451 = commandLabel("Label451", "Ослоб", "Ослободи поврзан документ во Финансии ", &OutgoingTab::Label451Click);
    Button16 = commandButton("Button16", "фин", nullptr, &OutgoingTab::Button16Click);
    Button39 = commandButton("Button39", "X", "Отстрани го документот од Финансии !!!", &OutgoingTab::Button39Click);
    ui::Box booking = ui::Box::vertical(page);
    // The commands share one row, with Label74 pushed to its right end by the stretch; the grid
    // below takes the remaining height.
    booking.row().add(Label241).add(Label450).add(Label451).add(Button16).add(Button39).stretch().add(Label74);
    booking.add(DBGrid17, 1);
    PageControl1->setTabVisible(kSubBooking, true);
}

// ---------------------------------------------------------------- numbers

void OutgoingTab::Label41Click() { m_sales.nextInvoice(); }

void OutgoingTab::Label_fplusClick() { m_sales.joinLastInvoice(); }

void OutgoingTab::Label_avansClick() { m_sales.nextAdvanceInvoice(); }

// nextReceiptSheet returns a positive number only when it has given one. With zero or less nothing
// is printed, so a repeated click does not by itself bring up the preview.
void OutgoingTab::Label46Click()
{
    // A sheet number given now is printed at once.
    if (m_sales.nextReceiptSheet() > 0)
        Button5Click();
}

// m_sales decides whether the typed number is taken and supplies both texts; this method only
// shows them. A number that is free leaves the status bar and the focus as they are.
void OutgoingTab::checkInvoiceNumber()
{
    const Dm1Sales::InvoiceCheck check = m_sales.checkInvoiceNumber();
    if (!check.taken)
        return;
    m_vi.StatusBar1->showMessage(check.status);
    ui::dialogs().message(check.message);
    // The box is looked up by object name in the whole form. The focus is moved after the message
    // is closed, so the number can be corrected at once; if no such widget is found, only the
    // message appears.
    if (QWidget* box = m_vi.findChild<QWidget*>(QStringLiteral("DBEdit11")))
        box->setFocus();
}

// ---------------------------------------------------------------- voucher and posting

void OutgoingTab::voucherFromGroup(bool next)
{
    // One method serves both labels: true asks for the next voucher of the group and false for the
    // last one.
    const auto pick = next ? goods::Dm1Goods::VoucherPick::Next : goods::Dm1Goods::VoucherPick::Last;
    // NoGroup is the one outcome reported to the user. Any other outcome passes on to the voucher
    // box, which gets the focus.
    if (m_sales.voucherFromGroup(pick) == goods::Dm1Goods::VoucherFromGroup::NoGroup) {
        ui::dialogs().message(QStringLiteral("Не постои дефинирана група на налози"));
        return;
    }
    DBEdit15->setFocus();
}

void OutgoingTab::Label_posledenClick() { voucherFromGroup(false); }

void OutgoingTab::Label_sledenClick() { voucherFromGroup(true); }

// Puts the whole-number difference of the posting preview into Label74. It is computed when
// called, not kept up to date, so each command that rebuilds the preview must call it afterwards.
void OutgoingTab::showPreviewDifference()
{
    Label74->setText(QString::number(ledger::wholeDifference(m_goods.knizi())));
}

// The order matters: the voucher box is saved first, the header and lines are read again, then the
// preview is built from them and its difference shown.
void OutgoingTab::Label45Click()
{
    if (!hasRows(m_goods.Qizlez1))
        return;
    // As leaving the voucher box: saved, doz2 lowered.
    DBEdit15Exit();
    // The preview must start from the rows as stored after DBEdit15Exit. The lines are refreshed
    // only when open, as a closed set has nothing to bring up to date.
    m_goods.Qizlez1.refresh();
    if (m_goods.Qizlez2.isActive())
        m_goods.Qizlez2.refresh();
    PageControl1->setCurrentIndex(kSubBooking);
    m_vi.knigNalogIzlez();
    // The sub-tab is selected a second time so that it is the current one whatever knigNalogIzlez
    // did to the pages.
    PageControl1->setCurrentIndex(kSubBooking);
    showPreviewDifference();
}

void OutgoingTab::Label241Click()
{
    // The sub-tab is brought forward before the form's command runs, and the difference is read
    // last, when the command has finished with the preview.
    PageControl1->setCurrentIndex(kSubBooking);
    m_vi.Label241Click();
    showPreviewDifference();
}

void OutgoingTab::Label450Click() { m_vi.Label450Click(); }

void OutgoingTab::Label451Click() { m_vi.Label451Click(); }

void OutgoingTab::Button16Click() { m_vi.Button16Click(); }

void OutgoingTab::Button39Click() { m_vi.Button39Click(); }

// ---------------------------------------------------------------- prints

bool OutgoingTab::readyToPrint()
{
    // Shared start of Button8Click and Button5Click: false means there is no document and the
    // caller stops. Otherwise pending edits are written, the header and lines are read again, and
    // brisi_prazen_izlez runs before the print.
    if (!hasRows(m_goods.Qizlez1))
        return false;
    // Written before the refresh, so that the rows read back for the print contain what was just
    // typed.
    Qizapdate();
    m_goods.Qizlez1.refresh();
    data::Query& lines = m_goods.Qizlez2;
    // An open set is refreshed and a closed one opened, so either way the lines are loaded for the
    // header just read.
    if (lines.isActive())
        lines.refresh();
    else
        lines.open();
    brisi_prazen_izlez();
    return true;
}

void OutgoingTab::Button8Click()
{
    if (!readyToPrint())
        return;
    // The firm is set only for a document without a receiving warehouse. The value is trimmed
    // because a field of blanks counts as empty too.
    if (text(m_goods.Qizlez1, "mag2").trimmed().isEmpty())
        m_vi.postavi_firma(text(m_goods.Qizlez1, "firma").toInt());
    IssuePrints prints(m_goods, m_clients.clientText(QStringLiteral("cl_ime")), sessionLanguage());
    // The document type and the receiving warehouse together pick the layout, so two documents of
    // the same type can print on different ones.
    const QString name = IssuePrints::documentLayout(text(m_goods.Qizlez1, "dok"), text(m_goods.Qizlez1, "mag2"));
    shell::openPreview(prints.document(), name);
}

void OutgoingTab::Button5Click()
{
    if (!readyToPrint())
        return;
    const data::Query& h = m_goods.Qizlez1;
    // The type, the sheet number and cbroj are resolved into a record whose layout names the form
    // to print. An nplt that is empty becomes 0 through toLongLong.
    const IssuePrints::ReceiptSheet r =
        IssuePrints::receiptSheetRecord(text(h, "dok"), text(h, "nplt").toLongLong(), text(h, "cbroj"));
    IssuePrints prints(m_goods, m_clients.clientText(QStringLiteral("cl_ime")), sessionLanguage());
    shell::openPreview(prints.receiptSheet(), r.layout);
}

void OutgoingTab::Button198Click()
{
    // This print does not go through readyToPrint: it writes pending edits and opens the lines if
    // they are closed, but leaves lines already open as they are.
    if (!hasRows(m_goods.Qizlez1))
        return;
    Qizapdate();
    if (!m_goods.Qizlez2.isActive())
        m_goods.Qizlez2.open();
    IssuePrints prints(m_goods, m_clients.clientText(QStringLiteral("cl_ime")), sessionLanguage());
    shell::openPreview(prints.colourSizes(), QStringLiteral("frxRQIzlez2_cs"));
}

void OutgoingTab::Button77Click()
{
    if (!hasRows(m_goods.Qizlez1))
        return;
    brisi_prazen_izlez();
    // The firm is set for each picking order, whether or not mag2 is filled, which differs from
    // Button8Click.
    m_vi.postavi_firma(text(m_goods.Qizlez1, "firma").toInt());
    IssuePrints prints(m_goods, m_clients.clientText(QStringLiteral("cl_ime")), sessionLanguage());
    shell::openPreview(prints.pickingOrder(), QStringLiteral("frxRQizlez2p"));
}

} // namespace kovra::sales
