// The offers tab's sub-tabs "Минимални" (the order warehouse's items below
// their minimum), "Набавки" (what the partner delivered, into the order)
// and "Сервис" (a service job's reception data, prints and closing).

#include "sales/f_vi_offers.h"

#include "core/text.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "ledger/reports/reps.h"
#include "sales/dm1_offers.h"
#include "sales/minimumprint.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "ui/dialogs.h"
#include "ui/doubleclick.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QEvent>
#include <QMouseEvent>

namespace kovra::sales {

using data::hasRows;
using data::text;

namespace {

// Builds three sub-tabs of the offers tab and handles their clicks. The minimum and purchase lists
// come from the MinimumStock object, which adds chosen rows to the order lines in Qprof2; those
// handlers first make sure a header row exists and that Qprof2 is open. The service fields edit
// the header in Qprof1 directly, and Qprofapdate saves it when a field is left and before a
// reception print or a search. buildService must run before the handlers, because it creates both
// the MinimumStock object and the widgets they use.
constexpr int kStockColumn = 20;   // the order lines grid's "Залиха"

// A search box emptied by a click into it.
class ClearedOnClick : public QObject {
public:
    // The box becomes the filter's parent, so Qt deletes the two together and the bare new in
    // buildService needs no owner.
    explicit ClearedOnClick(QLineEdit* box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Reacts to the mouse release only, so entering the box with the Tab key keeps its text.
        // The cast holds because the constructor installs the filter on a QLineEdit and nothing
        // else.
        if (event->type() == QEvent::MouseButtonRelease)
            static_cast<QLineEdit*>(watched)->clear();
        // False lets the event go on to the box, which still places its cursor as usual.
        return false;
    }
};

} // namespace

void OffersTab::buildService()
{
    // Takes the handler as a member pointer and copies it into the click lambda, since the
    // helper's argument does not outlive the call.
    auto button = [this](const char* name, const char* caption, void (OffersTab::*click)()) {
        auto* b = create<QPushButton>(name, QString::fromUtf8(caption));
        ui::onClick(b, [this, click] { (this->*click)(); });
        return b;
    };

    // "Минимални"
    minimum = std::make_unique<MinimumStock>(data::Connection::main(), m_shell);
    {
        auto* page = new QWidget(PageControl6);
        // The index returned by addTab is stored, as the position depends on the order in which
        // the sub-tabs are built.
        kSubMinimum = PageControl6->addTab(page, QStringLiteral("Минимални"));
        Button134 = button("Button134", "Рефреш", &OffersTab::Button134Click);
        Button136 = button("Button136", "Печати", &OffersTab::Button136Click);
        Button137 = button("Button137", "Сите", &OffersTab::Button137Click);
        DBGrid77 = create<ui::DBGrid>("DBGrid77");
        DBGrid77->setDataSource(&minimum->DQminimalna);
        DBGrid77->setReadOnly(true);
        DBGrid77->addColumns({{"grp", "Група", 50},
                              {"itemno", "Артикал", 90},
                              {"opis_item", "Опис на артиклот", 260},
                              {"em", "ем", 35},
                              {"minkol", "Миним.", 70},
                              {"kolicina", "Залиха", 70}});
        DBGrid77->onCellClick = [this](int) { ui::guard([this] { DBGrid77CellClick(); }); };
        DBGrid77->onDblClick = [this] { ui::guard([this] { DBGrid77DblClick(); }); };
        ui::Box box = ui::Box::vertical(page);
        box.row().add(Button134).add(Button136).add(Button137).stretch();
        box.add(DBGrid77, 1);
    }
    // "Набавки"
    {
        auto* page = new QWidget(PageControl6);
        kSubPurchases = PageControl6->addTab(page, QStringLiteral("Набавки"));
        Button145 = button("Button145", "Освежи", &OffersTab::Button145Click);
        Button146 = button("Button146", "Пренеси селекција", &OffersTab::Button146Click);
        DBGrid80 = create<ui::DBGrid>("DBGrid80");
        DBGrid80->setDataSource(&minimum->DQnabaveno);
        DBGrid80->setReadOnly(true);
        // Button146 passes this grid's selectedRows() on, so several deliveries can be taken into
        // the order at once.
        DBGrid80->setMultiSelect(true);
        DBGrid80->addColumns({{"itemno", "Код", 80},
                              {"opis_item", "Артикал", 220},
                              {"em", "ем", 35},
                              {"kol0", "Количина", 70},
                              {"cena02", "Цена", 70},
                              {"data", "Дата", 75},
                              {"kolicina", "Залиха", 70},
                              {"rezerv", "Резерв", 70},
                              {"minkol", "Миним.", 60}});
        DBGrid80->onCellClick = [this](int) { ui::guard([this] { DBGrid80CellClick(); }); };
        DBGrid80->onDblClick = [this] { ui::guard([this] { DBGrid80DblClick(); }); };
        ui::Box box = ui::Box::vertical(page);
        box.row()
            .add(new QLabel(QStringLiteral("Претходни набавки од фирма"), page))
            .add(Button145)
            .add(Button146)
            .stretch();
        box.add(DBGrid80, 1);
    }
    // "Сервис"
    {
        auto* page = new QWidget(PageControl6);
        kSubService = PageControl6->addTab(page, QStringLiteral("Сервис"));
        // Binds an edit to one header field by name. Leaving the edit saves the header, so there
        // is no separate save button; a field added without this helper needs its own save.
        auto edit = [this](const char* name, const char* field, int width) {
            auto* e = create<ui::DBEdit>(name);
            e->setDataSource(&m_offers.DQprof1);
            e->setDataField(QLatin1String(field));
            e->setFixedWidth(width);
            e->onExit = [this] { Qprofapdate(); };
            return e;
        };
        ui::DBEdit* client = edit("DBEdit82", "vozac", 200);
        ui::DBEdit* details = edit("DBMemo6", "opis", 200);
        ui::DBEdit* more = edit("DBEdit85", "vozilo", 200);
        ui::DBEdit* device = edit("DBEdit86", "datafak", 200);
        ui::DBEdit* left = edit("DBMemo7", "opis2", 200);
        ui::DBEdit* fault = edit("DBMemo8", "opis5", 260);
        ui::DBEdit* remark = edit("DBMemo9", "opis6", 260);
        ui::DBEdit* finished = edit("DBEdit87", "dfak", 80);
        auto* guarantee = create<ui::DBCheckBox>("DBCheckBox_fl1", QStringLiteral("Во гарантен период"));
        guarantee->setDataSource(&m_offers.DQprof1);
        guarantee->setDataField(QStringLiteral("fl1"));
        // The check box saves on the click itself. Qt emits clicked for the operator's action but
        // not for setChecked, so a state set by code does not trigger a save here.
        connect(guarantee, &QCheckBox::clicked, this, [this] { ui::guard([this] { Qprofapdate(); }); });
        Button270 = button("Button270", "Потврда за Прием", &OffersTab::Button270Click);
        Button276 = button("Button276", "Прием и спец.", &OffersTab::Button276Click);
        // Has no caption, so the tooltip is its only explanation. Its state is read when a
        // reception document is printed and passed to reception().
        CheckBoxStorage = create<QCheckBox>("CheckBoxStorage", QString());
        CheckBoxStorage->setChecked(true);
        CheckBoxStorage->setToolTip(QStringLiteral("Со известување за чување"));
        Button271 = button("Button271", "Завршена услуга", &OffersTab::Button271Click);
        Button272 = button("Button272", "Во фактура", &OffersTab::Button272Click);
        Button273 = button("Button273", "Во малопродажба", &OffersTab::Button273Click);
        Label501 = create<QLabel>("Label501", QStringLiteral("Завршен"));
        Label501->setToolTip(QStringLiteral("Двоен клик го брише датумот"));
        // The label beside the date field doubles as the command that clears the finishing date.
        ui::onDoubleClick(Label501, [this] { ui::guard([this] { Label501DblClick(); }); });
        Edit80 = create<QLineEdit>("Edit80");
        Edit80->setFixedWidth(120);
        Edit80->setPlaceholderText(QStringLiteral("барај"));
        new ClearedOnClick(Edit80);
        // editingFinished comes on Enter and also when the focus leaves. If the focus leaves after
        // Enter, Edit80Exit finds the box already cleared, so it saves the header without a second
        // search.
        connect(Edit80, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { Edit80Exit(); }); });
        ui::Box box = ui::Box::vertical(page);
        box.flow()
            .labelled(new QLabel(QStringLiteral("Клиент"), page), client)
            .add(details)
            .add(more)
            .labelled(new QLabel(QStringLiteral("Возило уред предмети за сервис"), page), device)
            .add(left);
        box.flow()
            .labelled(new QLabel(QStringLiteral("Опис на дефектот"), page), fault)
            .labelled(new QLabel(QStringLiteral("Забелешка на сервисерот"), page), remark)
            .add(guarantee)
            .labelled(Label501, finished);
        box.flow()
            .add(Button270)
            .add(Button276)
            .add(CheckBoxStorage)
            .add(Button271)
            .add(Button272)
            .add(Button273)
            .add(Edit80);
    }
}

// ---------------------------------------------------------------- "Минимални"

void OffersTab::Button134Click()
{
    ui::guard([this] {
        // Without a header row the warehouse code is an empty string, and warehouse() decides what
        // is listed. Qmag, if open, is moved to the code before the list is loaded.
        const QString mag = hasRows(m_offers.Qprof1) ? text(m_offers.Qprof1, "mag").trimmed() : QString();
        if (m_goods.Qmag.isActive())
            m_goods.Qmag.locate(QStringLiteral("mag"), mag);
        minimum->postavi_minimalna(minimum->warehouse(mag));
    });
}

void OffersTab::Button136Click()
{
    ui::guard([this] {
        // The list is loaded only when it is not open yet; one already on screen is printed as it
        // stands, without a refresh.
        if (!minimum->Qminimalna.isActive())
            Button134Click();
        shell::openPreview(minimumStockReport(minimum->Qminimalna, m_shell.session(),
                                              text(m_offers.Qprof1, "mag").trimmed()),
                           QStringLiteral("frxRminimalna"));
    });
}

// Adds the whole minimum list to the order: the flag true stands for all rows, where the double
// click passes false. The lines are applied first, then the header is saved. Without a header row
// nothing happens.
void OffersTab::Button137Click()
{
    ui::guard([this] {
        if (!hasRows(m_offers.Qprof1))
            return;
        if (!m_offers.Qprof2.isActive())
            m_offers.Qprof2.open();
        minimum->addListed(m_offers.Qprof2, true);
        m_offers.applyOfferLines();
        Qprofapdate();
    });
}

void OffersTab::DBGrid77CellClick()
{
    // A first click on the still unloaded grid loads the list. The rows are checked again
    // afterwards, because the load may bring none.
    if (!minimum->Qminimalna.isActive())
        Button134Click();
    if (hasRows(minimum->Qminimalna))
        m_goods.postaviPart(text(minimum->Qminimalna, "itemno"));
}

// The one-row counterpart of Button137Click. It applies the lines in the same way but does not
// save the header.
void OffersTab::DBGrid77DblClick()
{
    if (!hasRows(m_offers.Qprof1))
        return;
    if (!m_offers.Qprof2.isActive())
        m_offers.Qprof2.open();
    minimum->addListed(m_offers.Qprof2, false);
    m_offers.applyOfferLines();
}

// ---------------------------------------------------------------- "Набавки"

void OffersTab::Button145Click()
{
    ui::guard([this] {
        // The partner is the ledger's current one, not the number stored in the header; with no
        // partner row 0 is passed. The warehouse does come from the header.
        const int firma = hasRows(m_ledger.Qfirmi) ? data::number(m_ledger.Qfirmi, "firma") : 0;
        minimum->refreshPurchases(firma, text(m_offers.Qprof1, "mag").trimmed());
    });
}

void OffersTab::Button146Click()
{
    ui::guard([this] {
        if (!hasRows(m_offers.Qprof1))
            return;
        if (!m_offers.Qprof2.isActive())
            m_offers.Qprof2.open();
        // The row numbers refer to the purchase list as it stands, so the selection is read right
        // at the call. An empty selection goes on as an empty list.
        minimum->addPurchases(m_offers.Qprof2, DBGrid80->selectedRows());
    });
}

// Unlike the minimum grid, this one does not load itself: until "Освежи" has brought rows, a click
// does nothing.
void OffersTab::DBGrid80CellClick()
{
    if (hasRows(minimum->Qnabaveno))
        m_goods.postaviPart(text(minimum->Qnabaveno, "itemno"));
}

void OffersTab::DBGrid80DblClick()
{
    if (!hasRows(minimum->Qnabaveno) || !hasRows(m_offers.Qprof1))
        return;
    if (!m_offers.Qprof2.isActive())
        m_offers.Qprof2.open();
    // Sets the lines grid to the stock column before the row is added.
    DBGrid64->setSelectedColumn(kStockColumn);
    // The current row is wrapped in a one-element list to share the button's path: with the cursor
    // on row 4, addPurchases receives {4}.
    minimum->addPurchases(m_offers.Qprof2, {minimum->Qnabaveno.currentRow()});
}

// ---------------------------------------------------------------- "Сервис"

void OffersTab::showReception(OfferPrinter::Reception kind)
{
    // Saved before anything is read, so the print carries the latest edits. The save happens even
    // if the checks below then stop the print.
    Qprofapdate();
    if (!hasRows(m_offers.Qprof1) || !ledger::f_reps)
        return;
    m_goods.postavi_firma(data::number(m_offers.Qprof1, "firma"));
    // Takes Mtemp from the report form, which is why f_reps has to be checked before this point.
    OfferPrinter printer(m_offers, m_goods, m_shell.activation.current(), ledger::f_reps->Mtemp);
    printer.shop = text(m_shell.Qcomp, "prod_mp");
    // Only Confirmation gets the first layout. Any other kind falls to the second, so a new
    // reception kind needs its own case here.
    const QString layout =
        kind == OfferPrinter::Reception::Confirmation ? QStringLiteral("frxRrn_servis3") : QStringLiteral("frxRrn_servis2");
    ledger::f_reps->showPreview(printer.reception(kind, CheckBoxStorage->isChecked()), layout);
}

void OffersTab::Button270Click()
{
    ui::guard([this] { showReception(OfferPrinter::Reception::Confirmation); });
}

void OffersTab::Button276Click()
{
    ui::guard([this] { showReception(OfferPrinter::Reception::WithItemList); });
}

// The job is finished first, then previewed through pecati_prof, which saves the header again
// before printing. An exception while finishing skips the print.
void OffersTab::Button271Click()
{
    ui::guard([this] {
        if (!hasRows(m_offers.Qprof1))
            return;
        m_work->finishServiceJob();
        pecati_prof(int(OfferPrintMode::Preview));
    });
}

// Uses the same path as Button104, so a change there also changes how a service job is invoiced.
void OffersTab::Button272Click()
{
    Button104Click();
}

// Goes on to Button192Click only when ECD is blank. The value is trimmed, so a field holding just
// spaces counts as blank, while any other content brings the message and stops.
void OffersTab::Button273Click()
{
    ui::guard([this] {
        if (!hasRows(m_offers.Qprof1))
            return;
        // A job already formed into a document (or sold) is not sold again.
        if (!text(m_offers.Qprof1, "ECD").trimmed().isEmpty()) {
            ui::dialogs().message(QStringLiteral("Веке има формиран документ од овој"));
            return;
        }
        Button192Click();
    });
}

// Has no guard of its own; the double-click connection in buildService supplies it.
void OffersTab::Label501DblClick()
{
    m_work->clearServiceFinished();
}

void OffersTab::Edit80Exit()
{
    // The current job's edits are saved before the search can move to another one.
    Qprofapdate();
    // The search key (Latin capitals) of the typed text finds the jobs.
    if (!core::mb_en2(Edit80->text()).trimmed().isEmpty())
        showServiceSearch(Edit80->text());
    // Runs whether or not a search was made, leaving the box empty for the next one.
    Edit80->clear();
}

} // namespace kovra::sales
