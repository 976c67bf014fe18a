// The point of sale: the till operator's road through one bill. The keys
// and the Enter walk of the entry grid, what a typed code becomes (a card,
// a scale's weight, an item), closing the bill with or without a receipt,
// bills on hold, prices and discounts, the item box and the seller.

#include "retail/f_vi_retail.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/cards/dm6_cards.h"
#include "goods/items/dm1_items.h"
#include "goods/items/items.h"
#include "ledger/masters/lookups.h"
#include "retail/dm1_retail.h"
#include "retail/dm6_retail.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QScopeGuard>

#include <array>

namespace kovra::retail {

using core::Currency;
using data::editing;
using data::F;
using data::hasRows;
using data::number;
using data::text;

namespace {

const QString kNothingFound = QStringLiteral("Нема избор");
const QString kChooseItem = QStringLiteral("Прво изберете артикал !");
// The column where Shift+Enter lands when it steps back to the line above.
constexpr int kLastColumn = 9;
// Cap on the growing step of the sliding picture, in pixels for each tick of Timer4.
constexpr int kSlideMaxStep = 30;
constexpr int kMostRequestedHigh = 166;

// Qt reports the main Enter as Key_Return and the one on the keypad as Key_Enter, so both are
// accepted.
bool isEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

QPushButton* pictureButton(QPushButton* b, const QString& hint)
{
    b->setToolTip(hint);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    return b;
}

} // namespace

// Extends a page that already has its grid, totals, close buttons and button strip, so those must
// be built first. Widgets come first, then timers and events, and the last two calls set the
// starting state of the price and colour columns.
void RetailTab::buildPos()
{
    Dm1Retail& r = m_retail;
    QWidget* page = subPages[kSubPos];
    auto* box = qobject_cast<QBoxLayout*>(page->layout());

    auto dbText = [this](const char* name, data::DataSource* src, const char* field, int width = 70) {
        ui::DBText* t = boundText(name, src, field);
        t->setMinimumWidth(width);
        return t;
    };
    auto edit = [this](const char* name, data::DataSource* src, const char* field, int width) {
        auto* e = create<ui::DBEdit>(name);
        e->setDataSource(src);
        e->setDataField(QLatin1String(field));
        e->setPostOnExit(true);
        e->setMaximumWidth(width);
        return e;
    };
    auto check = [this, &r](const char* name, const char* caption, const char* field) {
        auto* c = create<ui::DBCheckBox>(name, QString::fromUtf8(caption));
        c->setDataSource(&r.DQdok3);
        c->setDataField(QLatin1String(field));
        c->setValues(QStringLiteral("1"), QStringLiteral("0"));
        return c;
    };

    // Payment, marks and the seller, above the grid.
    DBEdit49 = edit("DBEdit49", &r.DQdok3, "platviza", 100);
    Image15 = pictureButton(create<QPushButton>("Image15", QStringLiteral("= картичка")), QStringLiteral("Целата сметка на картичка"));
    DBEdit35 = edit("DBEdit35", &r.DQdok3, "grabat", 50);
    // Starts disabled; CheckBox7Click switches it together with the discount and price columns.
    DBEdit35->setEnabled(false);
    DBText146 = dbText("DBText146", &r.DQdok3, "popust", 50);
    DBCheckBox11 = check("DBCheckBox11", "Фискална", "fisk");
    // The fiscal mark is locked against the operator until Button114Click steps back to a bill and
    // unlocks it.
    DBCheckBox11->setLocked(true);
    DBCheckBox12 = check("DBCheckBox12", "Во готово", "vogotovo");
    DBCheckBox13 = check("DBCheckBox13", "Кредитна картичка", "nakarticka");
    DBCheckBox23 = check("DBCheckBox23", "На чекање F4", "onwait");
    DBCheckBox27 = check("DBCheckBox27", "На блокче", "nablok");
    DBCheckBox27->setToolTip(QStringLiteral("Кога отпосле се внесува промет направен со блокче, се селектира "
                                            "На-блокче и се затвара со Ф7"));
    DBCheckBox18 = check("DBCheckBox18", "Опис+", "imaopis");
    DBEdit64 = edit("DBEdit64", &r.DQdok3, "masa", 50);
    Image17 = pictureButton(create<QPushButton>("Image17", QStringLiteral("На чекање")), QStringLiteral("Сметката се става на чекање"));
    DBLookupListBox1 = create<ui::DBLookupComboBox>("DBLookupListBox1");
    // Two sources are involved: the names offered come from the sellers' list, while the chosen
    // user_id is written into the current bill.
    DBLookupListBox1->setListSource(&r.DQprodavac);
    DBLookupListBox1->setKeyField(QStringLiteral("user_id"));
    DBLookupListBox1->setListField(QStringLiteral("user_ime"));
    DBLookupListBox1->setDataSource(&r.DQdok3);
    DBLookupListBox1->setDataField(QStringLiteral("user_id"));
    DBLookupListBox1->setMinimumWidth(140);
    auto* payment = new QWidget(page);
    payment->setObjectName(QStringLiteral("billPayment"));
    ui::Box pay = ui::Box::vertical(payment);
    pay.row()
        .labelled(QStringLiteral("Картичка"), DBEdit49)
        .add(Image15)
        .spacing(12)
        .labelled(QStringLiteral("Рабат"), DBEdit35)
        .add(DBText146)
        .add(new QLabel(QStringLiteral("%"), payment))
        .stretch()
        .labelled(QStringLiteral("Продавач"), DBLookupListBox1);
    pay.row()
        .add(DBCheckBox11)
        .add(DBCheckBox12)
        .add(DBCheckBox13)
        .add(DBCheckBox27)
        .add(DBCheckBox18)
        .spacing(12)
        .add(DBCheckBox23)
        .add(DBEdit64)
        .add(Image17)
        .stretch();
    // Inserting at the grid's own index pushes the grid down by one, which puts the payment rows
    // directly above it.
    box->insertWidget(box->indexOf(DBGrid30), payment);

    // The bill's commands beside the close buttons.
    CheckBox7 = create<QCheckBox>("CheckBox7", QStringLiteral("Може рабат"));
    BitBtn5 = create<QPushButton>("BitBtn5", QStringLiteral("Бриши цела сметка"));
    Label534 = pictureButton(create<QPushButton>("Label534", QStringLiteral("Најбарани")), QString());
    Label496 = pictureButton(create<QPushButton>("Label496", QStringLiteral("*")), QString());
    auto* strip = qobject_cast<QBoxLayout*>(posButtons->layout());
    // The position is read once and counted up by hand. With Button114 at 3, the four widgets go
    // in at 4, 5, 6 and 7, so their order here is the order on screen.
    const int after114 = strip->indexOf(Button114) + 1;
    strip->insertWidget(after114, BitBtn5);
    strip->insertWidget(after114 + 1, CheckBox7);
    strip->insertWidget(after114 + 2, Label496);
    strip->insertWidget(after114 + 3, Label534);

    // The item box on the right: the search, the found item with its
    // prices, what it fits and its OEM numbers.
    Edit12 = create<QLineEdit>("Edit12");
    Edit12->setPlaceholderText(QStringLiteral("Барај артикал"));
    data::DataSource* item = &m_goods.DQparts;
    DBText70 = dbText("DBText70", item, "opis_item", 200);
    DBText70->setWordWrap(true);
    QFont itemFont = DBText70->font();
    itemFont.setBold(true);
    DBText70->setFont(itemFont);
    DBText71 = dbText("DBText71", item, "itemno");
    DBText72 = dbText("DBText72", item, "cena1");
    DBText72->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Button55 = create<QPushButton>("Button55", QStringLiteral("Пренеси артикал"));
    Button66 = create<QPushButton>("Button66", QStringLiteral("OEM други"));
    Button66->setToolTip(QStringLiteral("Прикажи други акртикли со исти ОЕМ броеви"));
    Image27 = pictureButton(create<QPushButton>("Image27", QStringLiteral("Бои")), QStringLiteral("Бои и величини на залиха"));
    Image9 = pictureButton(create<QPushButton>("Image9", QStringLiteral("Инфо")), QStringLiteral("Продажни информации за артикал"));
    DBText147 = dbText("DBText147", &r.DQpblok, "icolor", 40);
    DBText148 = dbText("DBText148", &r.DQpblok, "isize", 40);
    Label336 = create<QLabel>("Label336", QStringLiteral("-"));

    Panel6 = new QWidget(page);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    ui::Box prices = ui::Box::vertical(Panel6);
    // Pointers to the member fields, so the loop can store each new widget in its own named
    // member.
    const std::array<ui::DBText**, 5> priceTexts = {&DBText117, &DBText118, &DBText119, &DBText120, &DBText121};
    const std::array<QPushButton**, 5> groupButtons = {&Button285, &Button286, &Button287, &Button288, &Button289};
    // The widget names and the price field follow from the group number: 1 gives DBText117, cena1
    // and Button285, and 5 gives DBText121, cena5 and Button289.
    for (int cg = 1; cg <= 5; ++cg) {
        const QByteArray name = "DBText" + QByteArray::number(116 + cg);
        const QByteArray field = "cena" + QByteArray::number(cg);
        ui::DBText* t = dbText(name.constData(), item, field.constData(), 80);
        t->setCursor(Qt::PointingHandCursor);
        t->setFrameShape(QFrame::StyledPanel);
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *priceTexts[size_t(cg - 1)] = t;
        const QByteArray button = "Button" + QByteArray::number(284 + cg);
        QPushButton* b = create<QPushButton>(button.constData(), QString::number(cg));
        b->setToolTip(QStringLiteral("Земи цени од ценовна група за сите артикли од продажбата"));
        b->setMaximumWidth(28);
        *groupButtons[size_t(cg - 1)] = b;
        prices.row().add(b).add(t, 1);
        // The button reprices the lines of the whole bill from this group. A click on the price
        // beside it arrives through eventFilter and sets the current line alone.
        ui::onClick(b, [this, cg] { postavi_ceni_dp(cg); });
        t->installEventFilter(this);
    }
    Panel6->setVisible(false);

    DBMemo2 = dbText("DBMemo2", item, "pasuva", 200);
    DBMemo2->setWordWrap(true);
    DBEdit37 = dbText("DBEdit37", item, "vozilo", 120);
    DBGrid43 = create<ui::DBGrid>("DBGrid43");
    DBGrid43->setDataSource(&m_items.DQoem);
    DBGrid43->setReadOnly(true);
    DBGrid43->addColumn(QStringLiteral("oem"), QStringLiteral("OEM броеви"), 140);
    DBGrid43->setFixedHeight(90);

    auto* side = new QWidget(page);
    side->setObjectName(QStringLiteral("itemBox"));
    side->setFixedWidth(kItemBoxWidth);
    ui::Box itemBox = ui::Box::vertical(side);
    itemBox.add(Edit12).add(DBText71).add(DBText70);
    itemBox.row().labelled(QStringLiteral("Цена"), DBText72, 1);
    itemBox.row().add(Button55).add(Button66);
    itemBox.row().add(Image27).add(Image9).stretch();
    itemBox.add(Panel6);
    itemBox.row()
        .labelled(QStringLiteral("Боја"), DBText147)
        .labelled(QStringLiteral("Велич."), DBText148)
        .labelled(QStringLiteral("На залиха:"), Label336)
        .stretch();
    itemBox.add(DBMemo2).add(DBEdit37).add(DBGrid43).stretch();

    // The bill on the left, the item box beside it.
    auto* body = new QWidget(page);
    body->setObjectName(QStringLiteral("posBody"));
    auto* bodyBox = new QHBoxLayout(body);
    bodyBox->setContentsMargins(0, 0, 0, 0);
    auto* billColumn = new QWidget(body);
    auto* billBox = new QVBoxLayout(billColumn);
    billBox->setContentsMargins(0, 0, 0, 0);
    // Moves the existing blocks from the page's layout into the left column, in this order. Each
    // name must belong to a direct child of the page, because the result is used untested. The
    // grid alone gets stretch and takes the spare height.
    for (const char* name : {"billTotals", "billPayment", "DBGrid30", "lineStock"}) {
        QWidget* w = page->findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        box->removeWidget(w);
        w->setParent(billColumn);
        billBox->addWidget(w, w == DBGrid30 ? 1 : 0);
    }
    bodyBox->addWidget(billColumn, 1);
    bodyBox->addWidget(side);
    box->addWidget(body, 1);

    // The most-requested items, in front when shown.
    DBGrid154 = create<ui::DBGrid>("DBGrid154");
    // Kept out of the layouts so that it can lie over the bill; Label534Click places it and raises
    // it.
    DBGrid154->setParent(page);
    DBGrid154->setDataSource(&r.DQnajbarani);
    DBGrid154->setReadOnly(true);
    DBGrid154->addColumn(QStringLiteral("opis_item"), QStringLiteral("Најбарани артикли"), 200);
    DBGrid154->addColumn(QStringLiteral("cena1"), QStringLiteral("Цена"), 70).setFormat(QStringLiteral("#,##0.00"));
    DBGrid154->addColumn(QStringLiteral("kolicina"), QStringLiteral("Залиха"), 60).setFormat(QStringLiteral("#,##0"));
    DBGrid154->setVisible(false);

    // The tab's picture: starts the activation, slides after every bill.
    Image5 = pictureButton(create<QPushButton>("Image5", QStringLiteral("►")), QStringLiteral("Активирај продажба"));
    Image5->setParent(page);
    Image5->setGeometry(kSlideHome, 2, 32, 24);

    // Handlers run inside ui::guard, as the click handlers do. The single flag separates the
    // one-shot delays from Timer4, which keeps ticking until its handler stops it.
    auto timer = [this](const char* name, int ms, bool single, void (RetailTab::*handler)()) {
        auto* t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(ms);
        t->setSingleShot(single);
        connect(t, &QTimer::timeout, this, [this, handler] { ui::guard([this, handler] { (this->*handler)(); }); });
        return t;
    };
    Timer2 = timer("Timer2", kNewLineDelay, true, &RetailTab::Timer2Timer);
    Timer3 = timer("Timer3", kNextBillDelay, true, &RetailTab::nov_fisk);
    Timer4 = timer("Timer4", kSlideTick, false, &RetailTab::Timer4Timer);
    Timer5 = timer("Timer5", kNextBillDelay, true, &RetailTab::Timer5Timer);
    Timer6 = timer("Timer6", kNextBillDelay, true, &RetailTab::Timer6Timer);

    // Events.
    DBGrid30->onKeyDown = [this](QKeyEvent* e) { return DBGrid30KeyPress(e); };
    DBGrid30->onKeyUp = [this](QKeyEvent* e) { DBGrid30KeyUp(e); };
    // The grid already has a handler for entering a column. It is kept and called first, so the
    // new rule adds to it instead of replacing it.
    const auto colEnter = DBGrid30->onColEnter;
    DBGrid30->onColEnter = [this, colEnter] {
        colEnter();
        DBGrid30ColEnter();
    };
    DBGrid30->onColExit = [this] { DBGrid30ColExit(); };
    DBGrid30->onExit = [this] { DBGrid30Exit(); };
    DBGrid30->onEnter = [this] { DBGrid30Enter(); };
    DBGrid30->onCellClick = [this](int) { DBGrid30CellClick(); };
    // The two close buttons are watched so that the function keys work while they have the focus,
    // the hold box for the pointer, and Edit12 for Enter. The casts give the braced list one
    // element type.
    for (QWidget* w : {static_cast<QWidget*>(Button41), static_cast<QWidget*>(Button42),
                       static_cast<QWidget*>(DBCheckBox23), static_cast<QWidget*>(Edit12)})
        w->installEventFilter(this);
    Button42->setEnabled(true);
    Button42->setToolTip(QStringLiteral("Затворање на сметката со фискална сметка"));
    ui::onClick(Button42, [this] { Button42Click(); });
    ui::onClick(Button114, [this] { Button114Click(); });
    ui::onClick(BitBtn5, [this] { BitBtn5Click(); });
    ui::onClick(Image15, [this] { Image15Click(); });
    ui::onClick(Image17, [this] { Image17Click(); });
    ui::onClick(Button55, [this] { Button55Click(); });
    ui::onClick(Button66, [this] { Button66Click(); });
    ui::onClick(Image27, [this] { Image27Click(); });
    ui::onClick(Image9, [this] { Image9Click(); });
    ui::onClick(Label496, [this] { Label496Click(); });
    ui::onClick(Label534, [this] { Label534Click(); });
    ui::onClick(Image5, [this] { Image5Click(); });
    connect(CheckBox7, &QCheckBox::clicked, this, [this] { ui::guard([this] { CheckBox7Click(); }); });
    // Ticking a mark saves the bill and hands the focus to the next mark, so the boxes can be gone
    // through in a row.
    DBCheckBox11->onClick = [this] { markClicked(DBCheckBox12); };
    DBCheckBox12->onClick = [this] {
        markClicked(DBCheckBox13);
        focusGrid(DBGrid30->selectedColumn());
    };
    DBCheckBox13->onClick = [this] {
        markClicked(DBEdit49);
        DBEdit49->setFocus();
    };
    DBCheckBox27->onClick = [this] { markClicked(DBCheckBox18); };
    DBCheckBox18->onClick = [this] {
        markClicked(DBCheckBox23);
        if (m_retail.descriptionShown)
            m_retail.descriptionShown(number(m_retail.Qdok3, "imaopis") == 1);
    };
    DBCheckBox23->onClick = [this] { DBCheckBox23Click(); };
    DBEdit34->onExit = [this] { focusGrid(DBGrid30->selectedColumn()); };
    DBEdit49->onExit = [this] { focusGrid(DBGrid30->selectedColumn()); };
    DBEdit35->onExit = [this] { DBEdit35Exit(); };
    DBEdit64->onExit = [this] { DBEdit64Exit(); };
    DBEdit64->onKeyDown = [this](QKeyEvent* e) {
        if (e->key() != Qt::Key_F4)
            return false;
        focusGrid(DBGrid30->selectedColumn());
        return true;
    };
    DBEdit81->onExit = [this] { DBEdit81Exit(); };
    DBEdit81->onKeyDown = [this](QKeyEvent* e) {
        if (!isEnter(e))
            return false;
        // Moving the focus to the grid also leaves the field, so DBEdit81Exit asks for the same
        // quantity column.
        focusGrid(kColQuantity);
        return true;
    };
    DBLookupListBox1->onChange = [this] { DBLookupListBox1Click(); };
    connect(Edit12, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { Edit12Exit(); }); });
    DBGrid85->onCellClick = [this](int) { DBGrid85CellClick(); };
    DBGrid154->onCellClick = [this](int) { DBGrid154CellClick(); };
    DBGrid154->onTitleClick = [this](int) { DBGrid154->setVisible(false); };
    DBGrid43->onTitleClick = [this](int) { Button66Click(); };

    // A pick of the shared lists: into the bill, or only shown.
    m_goods.pickRoutes.item[kPickIntoBill] = [this] {
        // The picked item is the current row of Qparts. An empty code or a refused takeItem leaves
        // before anything is saved or the focus moves.
        const QString itemno = text(m_goods.Qparts, "itemno");
        if (itemno.isEmpty() || !m_retail.takeItem(itemno))
            return;
        m_retail.saveLine();
        focusGrid(m_clients.clientFlag(QStringLiteral("colorsize")) == 1 ? kColColour : kColQuantity);
    };
    // Picks marked as show-only refresh the stock display and leave the bill as it is.
    m_goods.pickRoutes.item[kPickShowOnly] = [this] { m_vi.prikzaliha_pb(); };
    // The partner counterpart: the pick goes into the bill first, and then the balance is opened
    // for that new partner.
    m_goods.pickRoutes.partner[kPickIntoBill] = [this] {
        if (!hasRows(m_ledger.Qfirmi))
            return;
        m_retail.setBillPartner(m_ledger.currentFirma());
        postavi_dok3fin();
        DBEdit32->setFocus();
    };
    // The data module asks for a line through this callback. The timer puts the work off until the
    // present event is finished, and Timer2Timer then reads the waiting code.
    r.newLineWanted = [this] { Timer2->start(); };
    // Read-only columns shaded, editable ones white.
    DBGrid30->onDrawCell = [this](int, int col, ui::CellStyle& style) {
        if (DBGrid30->column(col).readOnly)
            style.background = QColor(0xee, 0xee, 0xee);
    };
    // Run once by hand to match the columns, the discount field and the price panel to the
    // unticked box.
    CheckBox7Click();
    showColourColumns();
}

bool RetailTab::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Records whether the pointer is on the hold box. Timer5Timer acts only while this is true, so
    // leaving the box before the delay ends cancels the hold. The events themselves pass on.
    if (watched == DBCheckBox23) {
        switch (type) {
        case QEvent::Enter:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            holdPointer = true;
            break;
        case QEvent::Leave:
            holdPointer = false;
            break;
        default:
            break;
        }
        return false;
    }
    // Enter moves the focus along the chain, and losing the focus makes the line edit report
    // editingFinished, which runs Edit12Exit. Returning true keeps the key from the edit, which
    // would otherwise report it a second time.
    if (watched == Edit12 && type == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event))) {
        const bool back = static_cast<QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier;
        if (QWidget* next = back ? Edit12->previousInFocusChain() : Edit12->nextInFocusChain())
            next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    // Sends key releases on the close buttons through the same table as the grid, so F7 or F8
    // works there too. The button still gets the event.
    if ((watched == Button41 || watched == Button42) && type == QEvent::KeyRelease) {
        ui::guard([&] { DBGrid30KeyUp(static_cast<QKeyEvent*>(event)); });
        return false;
    }
    // The position in the array gives the price group: a release on DBText119, third in the list,
    // sets price 3. The event goes on to the base class.
    if (type == QEvent::MouseButtonRelease) {
        const std::array<ui::DBText*, 5> priceTexts = {DBText117, DBText118, DBText119, DBText120, DBText121};
        for (int cg = 1; cg <= 5; ++cg)
            if (watched == priceTexts[size_t(cg - 1)])
                ui::guard([&] { priceClick(cg); });
    }
    return QObject::eventFilter(watched, event);
}

// ------------------------------------------------------------------ keys

void RetailTab::DBGrid30KeyUp(QKeyEvent* e)
{
    // Handles the release of a key, not its press. Besides the grid, the two close buttons send
    // their releases here through eventFilter.
    switch (e->key()) {
    case Qt::Key_Plus:
        // Just the plus on the keypad counts, so one typed on the main keys changes nothing. It
        // adds a whole unit: 2.5 becomes 3.5.
        if (e->modifiers() & Qt::KeypadModifier && hasRows(m_retail.Qpblok)) {
            data::Query& lines = m_retail.Qpblok;
            if (!m_retail.editLine())
                return;
            const data::FieldSelection typed(lines, QStringLiteral("kol0"));
            F(lines, "kol0")->setAsCurrency(F(lines, "kol0")->asCurrency() + Currency::fromUnits(1));
            m_retail.saveLine();
        }
        break;
    case Qt::Key_F2:
        // The field is given the focus only when its box is on screen.
        if (boxSale->isVisible())
            DBEdit81->setFocus();
        break;
    case Qt::Key_F4:
        DBEdit64->setFocus();
        break;
    case Qt::Key_F5:
        Button231Click();
        break;
    case Qt::Key_F6:
        Button215Click();
        break;
    case Qt::Key_F7:
        Button41Click();
        e->accept();
        break;
    case Qt::Key_F8:
        Button42Click();
        break;
    case Qt::Key_F9:
        DBEdit34->setFocus();
        break;
    default:
        break;
    }
}

// Enter walks through the editable columns and at the end goes to the next line, adding one after
// the last; Shift+Enter walks back. True means the key is used up here, false leaves other keys to
// the grid.
bool RetailTab::DBGrid30KeyPress(QKeyEvent* e)
{
    if (!isEnter(e))
        return false;
    data::Query& lines = m_retail.Qpblok;
    const int col = DBGrid30->selectedColumn();
    // Backwards goes one column at a time. From column 0 it climbs to the line above and enters it
    // at its last column; on the first line it stays.
    if (e->modifiers() & Qt::ShiftModifier) {
        if (col > 0) {
            walkTo(col - 1);
        } else if (lines.isActive() && lines.currentRow() > 0) {
            lines.prior();
            walkTo(kLastColumn);
        }
        return true;
    }
    // The walk ends at the quantity unless prices may be changed, when it goes on to the price.
    // From that column onwards Enter leaves the line.
    const int walkLimit = CheckBox7->isChecked() ? kColPrice : kColQuantity;
    if (col < walkLimit) {
        // Hidden and read-only columns are skipped. If none is left the cell stays where it is,
        // and the key still counts as used.
        for (int c = col + 1; c <= kColPrice; ++c) {
            const ui::GridColumn& column = DBGrid30->column(c);
            if (column.visible && !column.readOnly) {
                walkTo(c);
                return true;
            }
        }
        return true;
    }
    if (!lines.isActive())
        return true;
    // walkTo runs the rules for leaving the cell. If one of them has already moved on, for example
    // by opening a new line, a second step here would skip past it.
    if (!walkTo(kColSearch))
        return true;
    // Rows count from 0: of 3 lines, row 2 is the last and a new line is added, while row 1 is
    // saved and the cursor goes to row 2. A line that cannot be saved keeps the cursor.
    if (lines.currentRow() >= lines.rowCount() - 1)
        appendLine();
    else if (m_retail.saveLine())
        lines.next();
    DBGrid30->setSelectedColumn(kColSearch);
    return true;
}

// Leaves the present cell by its rules and goes to the given column, unless those rules moved the
// grid themselves. Returns true when the requested column was set.
bool RetailTab::walkTo(int col)
{
    // The text in the open editor must reach the dataset first, because DBGrid30ColExit reads the
    // typed code from there.
    DBGrid30->commit();
    const data::Query& lines = m_retail.Qpblok;
    // Row, row count and column are noted before the exit rules run; a difference in any of them
    // afterwards means a rule has moved on.
    const int row = lines.currentRow();
    const int rows = lines.isActive() ? lines.rowCount() : 0;
    const int left = DBGrid30->selectedColumn();
    DBGrid30ColExit();
    // A rule that moved on by itself (a new line, another column) decides.
    const bool movedOn =
        DBGrid30->selectedColumn() != left || lines.currentRow() != row || (lines.isActive() ? lines.rowCount() : 0) != rows;
    if (!movedOn)
        DBGrid30->setSelectedColumn(col);
    // Called by hand for whichever column the grid ended in, so the entry rule also checks a
    // column chosen by the exit rules.
    if (DBGrid30->onColEnter)
        DBGrid30->onColEnter();
    return !movedOn;
}

// ------------------------------------------------------------------ entering an item

void RetailTab::DBGrid30ColExit()
{
    // Runs when a cell is left: a typed code is looked up, the item code is brought in line with
    // baraj, the line is saved and its colour stock shown. Without lines it ends early.
    data::Query& lines = m_retail.Qpblok;
    m_vi.nesreduvaj = false;
    // Once the new bill has a total, stepping back to the one before is switched off.
    if (Button114->isEnabled() && m_retail.billHasTotal())
        Button114->setEnabled(false);
    if (!hasRows(lines))
        return;
    const int col = DBGrid30->selectedColumn();
    const QString baraj = F(lines, "baraj")->asString().trimmed();
    bool colourFound = false;
    // A search starts only from the search column and for text that differs from the line's item
    // code, so walking over a finished line again does not repeat it.
    if (col == kColSearch && !baraj.isEmpty() && baraj != F(lines, "itemno")->asString()) {
        // DBGrid30Exit skips its save while this is set, since a search may open a list that takes
        // the focus from the grid. The next exit from a cell clears it.
        m_vi.nesreduvaj = true;
        // True means a card or a scale code has been dealt with completely. The line may be
        // another one by now, so nothing below may touch it.
        const auto finished = lookUpTyped(baraj);
        if (finished)
            return;
        // Read after the lookup, which sets m_lastSearch and may fill nicolor.
        colourFound = m_lastSearch == goods::ColourSizeBarcodeWithSize && !m_items.nicolor.isEmpty();
    }
    // Read again because the search may have rewritten the field, for instance by putting the
    // line's own code back when nothing was found.
    const QString found = F(lines, "baraj")->asString().trimmed();
    if (!found.isEmpty() && found != F(lines, "itemno")->asString() && m_retail.editLine())
        F(lines, "itemno")->setAsString(found);
    if (!found.isEmpty())
        m_retail.saveLine();
    // A barcode that names item, colour and size leaves nothing to choose, so the next line is
    // opened at once.
    if (colourFound)
        appendLine();
    showLineColourStock();
}

// Tries the typed text as a customer card. False lets lookUpTyped go on with its other readings:
// cards are switched off, not exactly one card matches, or putCard did not apply it.
bool RetailTab::cardScanned(const QString& typed)
{
    if (m_clients.clientFlag(QStringLiteral("ima_kart")) != 1)
        return false;
    data::Query& cards = m_dm6.cards().Qkart_bar;
    const data::Session s = m_shell.scope();
    data::reopen(cards, {{"knig", s.knig}, {"client", s.client}, {"barkod", typed}});
    if (cards.recordCount() != 1)
        return false;
    // Taken before putCard, so the test below is about the panel as the operator had it.
    const bool hidden = Panel10->isHidden();
    const bool applied = putCard(text(cards, "vid_kart"), number(cards, "broj_kart"));
    if (hidden)
        Label326Click();
    return applied;
}

// Tries the text as a card, then as a scale's barcode, then as an item. True means the entry is
// finished; after an item search it returns false and DBGrid30ColExit completes the line.
bool RetailTab::lookUpTyped(const QString& typed)
{
    // Clears the result of an earlier search, so a card or scale code leaves no old value behind.
    m_lastSearch = -1;
    if (cardScanned(typed))
        return true;
    if (weightBarcode(typed))
        return true;
    const int activ = ledger::yearListValue(&m_shell, QStringLiteral("activ")).toInt();
    m_lastSearch = m_items.barajPart(m_retail.Qpblok.fieldByName(QStringLiteral("mag"))->asString(), typed, activ,
                                     m_retail.searchPriceGroup());
    itemSearchResult(m_lastSearch);
    return false;
}

bool RetailTab::weightBarcode(const QString& typed)
{
    const std::optional<goods::ScaleBarcode> scale = goods::scaleBarcode(typed);
    // The item code must read as a number above zero. Text that is not a number converts to 0 and
    // is turned down here as well.
    if (!scale || scale->itemno.toInt() <= 0)
        return false;
    m_goods.postaviPart(scale->itemno);
    // After the request the current item is compared with the wanted code; if it is another one,
    // the text goes on to the ordinary search.
    if (text(m_goods.Qparts, "itemno") != scale->itemno)
        return false;
    data::Query& lines = m_retail.Qpblok;
    if (!m_retail.takeItem(scale->itemno))
        return false;
    {
        const data::FieldSelection typedQuantity(lines, QStringLiteral("kol0"));
        F(lines, "kol0")->setAsCurrency(scale->kol);
    }
    // The code was recognised and the item taken, so the answer is true even when the save fails.
    // False would start a second search for the same text.
    if (!m_retail.saveLine())
        return true;
    appendLine();
    return true;
}

// Acts on the result of barajPart: one item goes into the line, several open a list for picking,
// and none gives a message and returns to the search column.
void RetailTab::itemSearchResult(int found)
{
    data::Query& lines = m_retail.Qpblok;
    // Puts the line's present item code back in place of the typed text, so the two fields agree
    // again and the text is not searched a second time.
    auto restoreTyped = [&] {
        if (m_retail.editLine())
            F(lines, "baraj")->setAsString(F(lines, "itemno")->asString());
    };
    switch (found) {
    case goods::ExactCode:
    case goods::ItemBarcode:
    case goods::SerialNumber:
    case goods::OneItem:
    case goods::ColourSizeBarcode:
    case goods::ColourSizeBarcodeWithSize: {
        const QString itemno = text(m_goods.Qparts, "itemno");
        if (!m_retail.takeItem(itemno))
            return;
        const bool colours = m_clients.clientFlag(QStringLiteral("colorsize")) == 1;
        // After an item the cursor skips to what is still to be entered: the colour for shops that
        // use colours and sizes, otherwise the quantity.
        DBGrid30->setSelectedColumn(colours ? kColColour : kColQuantity);
        if (found == goods::ColourSizeBarcodeWithSize && !m_items.nicolor.isEmpty()) {
            m_vi.StatusBar1->showMessage(QStringLiteral("Боја:") + m_items.nicolor + QStringLiteral("  Величина:")
                                         + m_items.nisize);
            // Colour and size from the barcode are written after takeItem has put the item into
            // the line. The save follows in DBGrid30ColExit.
            F(lines, "icolor")->setAsString(m_items.nicolor);
            F(lines, "isize")->setAsString(m_items.nisize);
            Label336->setText(QString::number(
                Colorsize_zaliha(F(lines, "mag")->asString(), itemno, m_items.nisize, m_items.nicolor)));
        }
        return;
    }
    case goods::SeveralByOem:
        restoreTyped();
        // Tells the shared list where the pick belongs before it opens; the route set in buildPos
        // then puts the chosen item into the bill.
        m_goods.kadebaraj = kPickIntoBill;
        m_vi.showAlternatives(&m_items.DQoemdrugi);
        return;
    case goods::NothingFound:
        break;
    default:
        // The typed text is taken out before the word list opens, so the line is in order even if
        // nothing is picked. An empty list falls through to the message.
        restoreTyped();
        if (m_vi.showWordHits(kPickIntoBill))
            return;
        break;
    }
    // Nothing: the line keeps its own item.
    ui::dialogs().message(kNothingFound);
    restoreTyped();
    m_retail.saveLine();
    DBGrid30->setSelectedColumn(kColSearch);
}

void RetailTab::showLineColourStock()
{
    const data::Query& lines = m_retail.Qpblok;
    const int col = DBGrid30->selectedColumn();
    // The stock by colour is asked for only in shops that use colours, on a line with an item, and
    // from the search, colour or size column. Elsewhere the label keeps its last value.
    if (m_clients.clientFlag(QStringLiteral("colorsize")) != 1 || !hasRows(lines) || text(lines, "itemno").isEmpty()
        || (col != kColSearch && col != kColColour && col != kColSize))
        return;
    Label336->setText(QString::number(Colorsize_zaliha(text(lines, "mag"), text(lines, "itemno"), text(lines, "isize"),
                                                       text(lines, "icolor"))));
}

// A line without an item lets the cursor stand in the search column alone, so a quantity or price
// cannot be entered before the item.
void RetailTab::DBGrid30ColEnter()
{
    const data::Query& lines = m_retail.Qpblok;
    if (DBGrid30->selectedColumn() != kColSearch && hasRows(lines) && text(lines, "itemno").isEmpty())
        DBGrid30->setSelectedColumn(kColSearch);
}

void RetailTab::DBGrid30Exit()
{
    // No save while a search is under way: the focus may have gone to a list of hits, and the line
    // is still waiting for its item.
    if (m_vi.nesreduvaj || !m_retail.Qpblok.isActive())
        return;
    m_retail.saveLine();
}

void RetailTab::DBGrid30Enter()
{
    // Entering the grid with no open bill starts one, the same way as the activation button.
    if (!m_retail.Qpblok.isActive())
        Button43Click();
}

void RetailTab::DBGrid30CellClick()
{
    if (!m_retail.Qpblok.isActive()) {
        Button43Click();
        return;
    }
    // The item box follows the clicked line. The stock panel is recalculated only if it is open.
    m_goods.postaviPart(text(m_retail.Qpblok, "itemno"));
    if (m_vi.Panel3->isVisible())
        m_vi.panel3_podesi2(0, 9999999);
}

void RetailTab::Timer2Timer()
{
    data::Query& lines = m_retail.Qpblok;
    // A reference to the field in the data module, so clearing it below also clears the request
    // there.
    QString& waiting = m_retail.novitemno;
    if (!lines.isActive() || waiting.isEmpty())
        return;
    // The code is copied and the request cleared before the append, so one request cannot add two
    // lines. The copy is needed because waiting refers to the field just emptied.
    const QString itemno = waiting;
    waiting.clear();
    lines.append();
    // An append that was called off has no new line to fill, and taking the item then would change
    // the line that was current before.
    if (lines.lastOperationAborted() || !m_retail.takeItem(itemno))
        return;
    m_retail.saveLine();
    DBGrid30->setSelectedColumn(m_clients.clientFlag(QStringLiteral("colorsize")) == 1 ? kColColour : kColQuantity);
}

// Saves the present line first and adds none if that fails, so the cursor stays on the line that
// needs correcting.
void RetailTab::appendLine()
{
    data::Query& lines = m_retail.Qpblok;
    if (!m_retail.saveLine())
        return;
    lines.append();
    DBGrid30->setSelectedColumn(kColSearch);
}

void RetailTab::focusGrid(int col)
{
    DBGrid30->setFocus();
    DBGrid30->setSelectedColumn(col);
    const QModelIndex at = DBGrid30->currentIndex();
    // The cell is opened for typing at once, but only in a visible grid and with a valid current
    // cell.
    if (at.isValid() && DBGrid30->isVisible())
        DBGrid30->edit(at);
    // After edit() the focus may be in the cell's editor, and the cursor then goes to the start of
    // the text. If the focus widget is no line edit, nothing happens.
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        editor->setCursorPosition(0);
}

// ------------------------------------------------------------------ closing a bill

void RetailTab::Button41Click()
{
    // Closes without a receipt: the line is saved, the closing time stamped and the stock queued.
    // The bill stays current until Timer3 fires and nov_fisk moves on, so the steps below can
    // still read it.
    Panel10->hide();
    m_retail.saveLine();
    m_retail.stampClosed();
    dodaj_nesred_DP();
    // The slide starts again from the smallest step, whatever the last one reached.
    slideStep = 1;
    Timer4->start();
    Timer3->start();
    Button114->setEnabled(false);
    realizacija_karticka(text(m_retail.Qdok3, "vid_kart"), number(m_retail.Qdok3, "broj_kart"));
    m_vi.Label335->setText(QStringLiteral("-"));
    Label336->setText(QStringLiteral("-"));
    Image16->setVisible(m_retail.sellingUnderOtherDate());
    if (DBGrid154->isVisible()) {
        // The queued stock is worked off before the list is opened again, so its stock column
        // takes in this bill.
        m_goods.sredi_nesred();
        refreshMostRequested();
    }
}

void RetailTab::Button42Click()
{
    Dm1Retail& r = m_retail;
    // Stock checking is off while the bill goes to the register. The guard switches it on again on
    // each way out, including an early return or an exception.
    r.bez_kontrola = true;
    const auto stockCheckOn = qScopeGuard([&r] { r.bez_kontrola = false; });
    if (r.Qpblok.isActive()) {
        r.saveLine();
        // The lines are saved and read again so that the receipt is built from what is stored.
        r.Qpblok.refresh();
    }
    // Nothing has been marked or closed at this point, so after a refusal the bill stays open and
    // can be tried again.
    if (!smetka_na_fisk())
        return;
    dodaj_nesred_DP();
    m_goods.sredi_nesred();
    r.markFiscal();
    refreshOnHold();
    Button41Click();
    // Must come after Button41Click, which disables the button. After a fiscal close the operator
    // may still step back.
    Button114->setEnabled(true);
}

void RetailTab::Timer4Timer()
{
    // The step grows by one each tick up to its cap, so the picture gathers speed: it stands 1, 3,
    // 6 and then 10 pixels from its start.
    Image5->move(Image5->x() + slideStep, Image5->y());
    slideStep = std::min(slideStep + 1, kSlideMaxStep);
    if (Image5->x() < kSlideEnd)
        return;
    // At the end the timer is stopped and the picture goes home, ready for the next bill, and the
    // grid gets the focus in the search column.
    Timer4->stop();
    Image5->move(kSlideHome, Image5->y());
    focusGrid(kColSearch);
}

void RetailTab::dodaj_nesred_DP()
{
    data::Query& lines = m_retail.Qpblok;
    if (!lines.isActive())
        return;
    // Queueing the stock works on the bill's lines, so the grid is detached meanwhile; the guard
    // attaches it again even if an exception is thrown.
    lines.disableControls();
    const auto restore = qScopeGuard([&lines] { lines.enableControls(); });
    m_retail.queueBillStock();
}

// ------------------------------------------------------------------ bills on hold

void RetailTab::refreshOnHold()
{
    if (m_retail.Qonwait.isActive())
        m_retail.Qonwait.refresh();
}

// The tick is not acted on at once: Timer5 waits, and its handler checks that the pointer is still
// on the box.
void RetailTab::DBCheckBox23Click() { Timer5->start(); }

void RetailTab::DBEdit64Exit()
{
    // holdBill tells whether the bill was put on hold. If it was not, the change in the field is
    // still saved and the list of waiting bills stays as it is.
    if (m_retail.holdBill())
        refreshOnHold();
    else
        m_retail.saveBill();
    // Set by hand because the pointer need not be on the box after typing; without it Timer5Timer
    // would return at once.
    holdPointer = true;
    Timer5->start();
}

void RetailTab::Image17Click()
{
    DBEdit64Exit();
    dodaj_nesred_DP();
}

void RetailTab::Timer5Timer()
{
    // The pointer has left the box since the click, so neither the save nor the close is carried
    // out.
    if (!holdPointer)
        return;
    m_retail.saveLine();
    m_retail.saveBill();
    refreshOnHold();
    // A bill on hold is closed like a finished one, which brings up the next bill. If the mark was
    // taken off, the bill is just saved and stays current.
    if (number(m_retail.Qdok3, "onwait") == 1)
        Button41Click();
}

void RetailTab::DBGrid85CellClick() { Timer6->start(); }

// A click in the list of waiting bills ends up here after a short delay. Without a valid bill
// number, or if the bill cannot be taken up, the current one stays.
void RetailTab::Timer6Timer()
{
    const int pblok = number(m_retail.Qonwait, "pblok");
    if (pblok <= 0 || !m_retail.takeUpBill(pblok))
        return;
    focusGrid(kColSearch);
}

// ------------------------------------------------------------------ prices and discounts

void RetailTab::CheckBox7Click()
{
    // One tick governs the bill discount, the discount and price columns, the price panel and
    // CheckBox114. It also lengthens the Enter walk, because DBGrid30KeyPress reads the same box.
    const bool on = CheckBox7->isChecked();
    DBEdit35->setEnabled(on);
    for (int col : {kColDiscount, kColPrice})
        DBGrid30->column(col).setReadOnly(!on);
    // The grid has to be told of the change, and the repaint renews the shading that onDrawCell
    // derives from the read-only state.
    DBGrid30->columnsChanged();
    DBGrid30->viewport()->update();
    Panel6->setVisible(on);
    CheckBox114->setVisible(on);
}

void RetailTab::postavi_ceni_dp(int cg) { m_retail.priceLinesFromGroup(cg); }

void RetailTab::priceClick(int cg)
{
    // False means the line could not take the price, and the operator is asked to choose an item
    // first.
    if (!m_retail.priceLineFromItem(cg))
        ui::dialogs().message(kChooseItem);
}

void RetailTab::Label496Click() { m_retail.repriceZeroLines(); }

void RetailTab::DBEdit35Exit() { m_retail.repriceBillDiscount(); }

// ------------------------------------------------------------------ adding an item without its code

void RetailTab::Button55Click()
{
    data::Query& lines = m_retail.Qpblok;
    const QString itemno = text(m_goods.Qparts, "itemno");
    if (!lines.isActive() || itemno.isEmpty())
        return;
    // A line that already has an item is left alone and a new one added. An empty line is filled,
    // so no blank line remains in between.
    if (!text(lines, "itemno").isEmpty())
        appendLine();
    if (!m_retail.takeItem(itemno))
        return;
    m_retail.saveLine();
    focusGrid(kColSearch);
}

void RetailTab::refreshMostRequested() { m_retail.openMostRequested(); }

void RetailTab::Label534Click()
{
    // The same command opens and closes the list. On opening, the queued stock is worked off
    // first, so the quantities shown are current.
    if (DBGrid154->isVisible()) {
        DBGrid154->setVisible(false);
        return;
    }
    m_goods.sredi_nesred();
    refreshMostRequested();
    DBGrid154->setGeometry(DBGrid30->x(), DBGrid30->y(), 340, kMostRequestedHigh);
    DBGrid154->setVisible(true);
    DBGrid154->raise();
}

void RetailTab::DBGrid154CellClick()
{
    const QString itemno = text(m_retail.Qnajbarani, "itemno");
    if (itemno.isEmpty())
        return;
    m_items.Qpsr_inc(text(m_retail.Qnajbarani, "citemno"));
    // Makes the clicked item the current one in Qparts, which is where Button55Click reads the
    // code it puts into the bill.
    m_goods.postaviPart(itemno);
    Button55Click();
}

// ------------------------------------------------------------------ the item box

void RetailTab::Edit12Exit()
{
    const QString typed = Edit12->text().trimmed();
    if (typed.isEmpty())
        return;
    // The box also accepts a partner's short code, tried before the items. A hit puts the partner
    // into the bill and ends the search.
    if (baraj_firkod(typed) == 1) {
        m_retail.setBillPartner(m_ledger.currentFirma());
        postavi_dok3fin();
        return;
    }
    const int activ = ledger::yearListValue(&m_shell, QStringLiteral("activ")).toInt();
    const QString shop = text(m_shell.Qcomp, "prod_mp");
    const int found = m_items.barajPart(shop, typed, activ, m_retail.searchPriceGroup());
    switch (found) {
    case goods::NothingFound:
        ui::dialogs().message(kNothingFound);
        return;
    case goods::ExactCode:
    case goods::ItemBarcode:
    case goods::SerialNumber:
    case goods::OneItem:
    case goods::ColourSizeBarcode:
    case goods::ColourSizeBarcodeWithSize:
        // The found item is only shown with its stock; it reaches the bill when Button55 is
        // pressed.
        m_vi.prikzaliha_pb();
        if (found == goods::ColourSizeBarcodeWithSize && !m_items.nicolor.isEmpty()) {
            m_vi.StatusBar1->showMessage(QStringLiteral("Боја:") + m_items.nicolor + QStringLiteral("  Величина:")
                                         + m_items.nisize);
            m_vi.panel9_podesi(m_vi.Panel9->isVisible() ? QString() : shop);
            // Points the colour and size panel at the scanned variant: the row by colour, the
            // column by the size index plus one, so index 2 selects column 3.
            m_goods.Qzaliha_cs3.locate(QStringLiteral("icolor"), m_items.nicolor);
            m_vi.DBGrid103->setSelectedColumn(m_items.nidx + 1);
        }
        return;
    case goods::SeveralByOem:
        m_goods.kadebaraj = kPickShowOnly;
        m_vi.showAlternatives(&m_items.DQoemdrugi);
        return;
    default:
        if (!m_vi.showWordHits(kPickShowOnly, false))
            ui::dialogs().message(kNothingFound);
        return;
    }
}

// ------------------------------------------------------------------ payment, marks, seller

void RetailTab::markClicked(QWidget* next)
{
    // Posts only when the bill is in edit. The focus then goes to the next widget, unless that one
    // is missing or disabled.
    if (editing(m_retail.Qdok3))
        m_retail.saveBill();
    if (next && next->isEnabled())
        next->setFocus();
}

void RetailTab::Image15Click()
{
    m_retail.payAllByCard();
    // The command took the focus, so it goes back to the cell where the operator was.
    focusGrid(DBGrid30->selectedColumn());
}

void RetailTab::DBLookupListBox1Click()
{
    m_retail.setSeller(text(m_retail.Qdok3, "user_id"));
}

void RetailTab::DBEdit81Exit() { focusGrid(kColQuantity); }

// ------------------------------------------------------------------ other commands

void RetailTab::Button114Click()
{
    // Stepping back to a closed bill needs administrator rights or f_afis. Others get no message;
    // the click has no effect.
    const data::Rights rights = m_shell.session().rights;
    if (!rights.isAdministrator() && !rights.has(QStringLiteral("f_afis")))
        return;
    m_retail.stepBack();
    Button114->setEnabled(false);
    // The fiscal mark can be changed by hand after stepping back, which is the one place in this
    // code where it is unlocked.
    DBCheckBox11->setLocked(false);
}

void RetailTab::BitBtn5Click()
{
    // The lines go first, then the queued stock is worked off, and the emptied bill is closed so
    // that the next one comes up.
    m_retail.deleteLines();
    m_goods.sredi_nesred();
    Button41Click();
}

void RetailTab::Image27Click() { m_vi.panel9_podesi(text(m_shell.Qcomp, "prod_mp")); }

void RetailTab::Image9Click() { m_vi.panel3_podesi(); }

void RetailTab::Button66Click()
{
    // Picks from this list are for viewing, so the route is set to show-only before the list
    // opens.
    m_goods.kadebaraj = kPickShowOnly;
    m_vi.prikazi_oemdrugi(text(m_shell.Qcomp, "prod_mp"));
}

void RetailTab::Image5Click() { Button43Click(); }

// Colour and size columns appear only for clients with the colorsize flag at 1. The Enter walk
// skips hidden columns, so it needs no separate rule.
void RetailTab::showColourColumns()
{
    const bool colours = m_clients.clientFlag(QStringLiteral("colorsize")) == 1;
    for (int col : {kColColour, kColSize})
        DBGrid30->column(col).setVisible(colours);
    DBGrid30->columnsChanged();
}

int RetailTab::Colorsize_zaliha(const QString& mag, const QString& itemno, const QString& isize, const QString& icolor)
{
    return m_retail.colourSizeStock(mag, itemno, isize, icolor);
}

} // namespace kovra::retail
