// The retail tab's loyalty-card panel: the bill's card with its kind and
// holder, the card's turnover, the search by number, name or phone with its
// result list, putting a card on the bill (its kind's discount prices every
// line again) and taking it off.

#include "retail/f_vi_retail.h"

#include "data/fields.h"
#include "goods/cards/dm6_cards.h"
#include "goods/cards/f_loyalcart.h"
#include "retail/dm1_retail.h"
#include "retail/dm6_retail.h"
#include "shell/glaven0.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>

namespace kovra::retail {

using data::F;
using data::hasRows;
using data::text;

namespace {

// The result list's columns.
const ui::ColumnSpec kCardColumns[] = {
    {"vid_kart", "Вид", 45},     {"broj_kart", "Број", 50},   {"barkod", "Баркод", 110}, {"izdadena", "Издад.", 75},
    {"vaznost", "Важи", 75},     {"promet", "Промет", 70},    {"kupuvac", "Купувач", 180}, {"adresa", "Адреса", 150},
    {"mesto", "Место", 100},     {"tel", "Тел", 90},
};

// The panel's mouse: a press goes to `pressed` (it starts a drag), a move
// with the left button held goes to `moved`.
class PanelMouse : public QObject {
public:
    // The filter is a child of the panel and is deleted with it, which is why buildCard can create
    // it without keeping the pointer.
    PanelMouse(QWidget* panel, std::function<void(QMouseEvent*)> pressed, std::function<void(QMouseEvent*)> moved)
        : QObject(panel), m_panel(panel), m_pressed(std::move(pressed)), m_moved(std::move(moved))
    {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != m_panel)
            return false;
        if (e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            ui::guard([&] { m_pressed(me); });
            // A handled press or drag ends here and does not reach the panel's own handlers. Other
            // events pass on unchanged.
            return true;
        }
        // For a move, Qt reports the held buttons in buttons(), while button() is empty, so the
        // left button has to be looked up in the former.
        if (e->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton)) {
            auto* me = static_cast<QMouseEvent*>(e);
            ui::guard([&] { m_moved(me); });
            return true;
        }
        return false;
    }

private:
    QWidget* m_panel;
    std::function<void(QMouseEvent*)> m_pressed;
    std::function<void(QMouseEvent*)> m_moved;
};

// The widget cut to a rectangle with corners of `radius`.
void makeRounded(QWidget* w, int radius)
{
    // The mask is a fixed shape taken from the present size and does not follow a resize.
    // Label326Click therefore sets the geometry first and cuts the corners afterwards.
    QPainterPath path;
    path.addRoundedRect(QRectF(w->rect()), radius, radius);
    w->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace

// Builds three things: the opener in the button row, the card panel and the result list. The panel
// and the list are children of the page but not in its layout, so they float over the bill and
// keep the place given to them. The last step ties the panel to the bill's dataset, so moving to
// another bill also changes the card shown.
void RetailTab::buildCard()
{
    QWidget* page = subPages[kSubPos];
    Dm6Retail& d = m_dm6;

    auto* opener = create<ui::ClickLabel>("Label326", QStringLiteral("Loyality card"));
    opener->setCursor(Qt::PointingHandCursor);
    opener->setStyleSheet(QStringLiteral("QLabel { color: #1a4f8b; font-weight: bold; text-decoration: underline; }"));
    connect(opener, &ui::ClickLabel::clicked, this, [this] { ui::guard([this] { Label326Click(); }); });
    Label326 = opener;
    qobject_cast<QBoxLayout*>(posButtons->layout())->addWidget(Label326);

    Panel10 = create<QFrame>("Panel10");
    Panel10->setParent(page);
    Panel10->setFrameShape(QFrame::StyledPanel);
    Panel10->setAutoFillBackground(true);
    Panel10->setStyleSheet(QStringLiteral("QFrame#Panel10 { background: #fdf3d8; border: 2px solid #c99a2e; }"));
    Panel10->setGeometry(520, 40, 430, kCardPanelHeight);
    Panel10->setCursor(Qt::SizeAllCursor);
    new PanelMouse(Panel10, [this](QMouseEvent* e) { Panel10MouseDown(e); }, [this](QMouseEvent* e) {
        const QPoint now = e->globalPosition().toPoint();
        // The panel moves by the distance since the last event, and the grab point then moves
        // along. With the grab at (600, 300), the mouse at (610, 295) takes a panel at (520, 40)
        // to (530, 35). Global coordinates are needed because positions relative to the panel
        // would shift as it moves.
        Panel10->move(Panel10->pos() + now - m_cardGrab);
        m_cardGrab = now;
    });

    auto value = [this](const char* name, data::DataSource* src, const char* field) {
        ui::DBText* t = boundText(name, src, field);
        // Moved into the panel so that the text is hidden, shown and dragged together with it.
        t->setParent(Panel10);
        return t;
    };
    DBTextCardKind = value("DBTextCardKind", &d.DQkarticka_broj1, "opis_kart");
    DBTextCardRule = value("DBTextCardRule", &d.DQkarticka_broj1, "kriterium");
    DBTextCardDiscount = value("DBTextCardDiscount", &d.DQkarticka_broj1, "popust");
    DBTextHolder = value("DBTextHolder", &d.DQkarticka_broj1, "kupuvac");
    DBTextPlace = value("DBTextPlace", &d.DQkarticka_broj1, "mesto");
    DBTextAddress = value("DBTextAddress", &d.DQkarticka_broj1, "adresa");
    DBTextPhone = value("DBTextPhone", &d.DQkarticka_broj1, "tel");
    DBTextTurnover = value("DBTextTurnover", &d.DQkart_real, "realizacija");
    QFont strong = DBTextCardKind->font();
    strong.setBold(true);
    for (ui::DBText* t : {DBTextCardKind, DBTextHolder, DBTextTurnover})
        t->setFont(strong);
    DBTextTurnover->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* closer = create<ui::ClickLabel>("Label329", QStringLiteral("X"));
    closer->setParent(Panel10);
    closer->setCursor(Qt::PointingHandCursor);
    closer->setStyleSheet(QStringLiteral("QLabel { color: #8b1a1a; font-weight: bold; }"));
    connect(closer, &ui::ClickLabel::clicked, this, [this] { ui::guard([this] { Label329Click(); }); });
    Label329 = closer;

    Edit48 = create<QLineEdit>("Edit48");
    Edit48->setParent(Panel10);
    // The search box appears through Button188. Entering it clears the old text, Enter is turned
    // into a Tab, and the search itself runs when focus leaves, so leaving with the mouse searches
    // too.
    Edit48->setVisible(false);
    ui::onEnter(Edit48, [this] { Edit48Enter(); });
    ui::onExit(Edit48, [this] { Edit48Exit(); });
    ui::onKeyDown(Edit48, [this](QKeyEvent* e) { return Edit48KeyPress(e); });
    Button188 = create<QPushButton>("Button188", QStringLiteral("?"));
    Button188->setToolTip(QStringLiteral("Барај картичка по број, име, тел"));
    ui::onClick(Button188, [this] { Button188Click(); });
    Button189 = create<QPushButton>("Button189", QStringLiteral("+1"));
    ui::onClick(Button189, [this] { Button189Click(); });
    Button190 = create<QPushButton>("Button190", QStringLiteral("X0"));
    Button190->setToolTip(QStringLiteral("Поништи продажба на лојална картичка"));
    ui::onClick(Button190, [this] { Button190Click(); });
    for (QPushButton* b : {Button188, Button189, Button190}) {
        b->setParent(Panel10);
        b->setMaximumWidth(40);
    }

    auto* grid = new QGridLayout(Panel10);
    grid->setContentsMargins(14, 8, 14, 8);
    auto caption = [this](const char* t) { return new QLabel(QString::fromUtf8(t), Panel10); };
    grid->addWidget(DBTextCardKind, 0, 0, 1, 3);
    grid->addWidget(Label329, 0, 3, Qt::AlignRight);
    grid->addWidget(caption("Критериум"), 1, 0);
    grid->addWidget(DBTextCardRule, 1, 1);
    grid->addWidget(caption("Попуст %"), 1, 2);
    grid->addWidget(DBTextCardDiscount, 1, 3);
    grid->addWidget(DBTextHolder, 2, 0, 1, 4);
    grid->addWidget(DBTextAddress, 3, 0, 1, 2);
    grid->addWidget(DBTextPlace, 3, 2, 1, 2);
    grid->addWidget(caption("Тел"), 4, 0);
    grid->addWidget(DBTextPhone, 4, 1);
    grid->addWidget(caption("Промет"), 4, 2);
    grid->addWidget(DBTextTurnover, 4, 3);
    auto* commands = new QHBoxLayout;
    commands->addWidget(Edit48, 1);
    commands->addWidget(Button188);
    commands->addStretch();
    commands->addWidget(Button189);
    commands->addWidget(Button190);
    grid->addLayout(commands, 5, 0, 1, 4);
    Panel10->setVisible(false);

    DBGrid115 = create<ui::DBGrid>("DBGrid115");
    DBGrid115->setParent(page);
    DBGrid115->setDataSource(&m_dm6.cards().DQkart_poime);
    DBGrid115->addColumns(kCardColumns);
    DBGrid115->columnsChanged();
    DBGrid115->setReadOnly(true);
    DBGrid115->onCellClick = [this](int) { DBGrid115CellClick(); };
    DBGrid115->onTitleClick = [this](int) { DBGrid115TitleClick(); };
    DBGrid115->setGeometry(0, 40, 900, kCardListHeight);
    // Shown by Edit48Exit when a search gives rows to choose from; a click on a row or on a title
    // hides it again.
    DBGrid115->setVisible(false);

    // The card's part of the panel follows the bill.
    data::Query& bills = m_retail.Qdok3;
    // These three signals share one signature and can go through one loop; currentChanged carries
    // an int and is connected separately. Closing counts too, since billCard then gives an empty
    // card and the panel must drop the old one.
    for (auto signal : {&data::Dataset::opened, &data::Dataset::rowsReset, &data::Dataset::closed})
        connect(&bills, signal, this, [this] { ui::guard([this] { followBillCard(); }); });
    connect(&bills, &data::Dataset::currentChanged, this, [this](int) { ui::guard([this] { followBillCard(); }); });
}

std::pair<QString, int> RetailTab::billCard() const
{
    const data::Query& bill = m_retail.Qdok3;
    // No current bill gives the same pair as a bill whose card was taken off, so callers need one
    // test for "no card".
    if (!hasRows(bill))
        return {QString(), 0};
    return {text(bill, "vid_kart"), F(bill, "broj_kart")->asInteger()};
}

void RetailTab::followBillCard(bool force)
{
    const std::pair<QString, int> card = billCard();
    // One change of bill can raise several signals, so a card already shown is not loaded again. A
    // real card is still reloaded if its query has been closed, while an empty card needs no open
    // query. With force the query is reopened even for the same pair.
    if (!force && card == m_cardShown && (card.first.isEmpty() || m_dm6.Qkarticka_broj1.isActive()))
        return;
    m_cardShown = card;
    m_dm6.openBillCard(card.first, card.second);
}

void RetailTab::Label326Click()
{
    // isHidden reads the panel's own state, whereas isVisible would also be false when a parent is
    // hidden, and the toggle would then go the wrong way.
    if (Panel10->isHidden()) {
        // Over the bill's right part, below the bills on hold.
        const QWidget* page = subPages[kSubPos];
        // Each opening puts the panel back in its place, whatever drag came before. With the width
        // of 430 from buildCard, x is the page width less kItemBoxWidth less 454; on a narrower
        // page that would be negative, so it stops at 0.
        Panel10->setGeometry(std::max(0, page->width() - kItemBoxWidth - Panel10->width() - 24), 160, Panel10->width(),
                             kCardPanelHeight);
        Panel10->setVisible(true);
        Panel10->raise();
        CheckBox7->setChecked(true);
        // setChecked emits no signal when the box is already ticked; the direct call makes the
        // handler run in that case as well.
        CheckBox7Click();
        makeRounded(Panel10, kCardCorner);
        followBillCard();
        const auto [vid, broj] = billCard();
        // A bill without a card has nothing to show, so the search box opens at once.
        if (vid.isEmpty() && broj == 0)
            Button188Click();
    } else {
        Panel10->setVisible(false);
    }
    // Runs on closing as well as on opening, and a bill without a card passes an empty kind and 0.
    const auto [vid, broj] = billCard();
    realizacija_karticka(vid, broj);
}

void RetailTab::Label329Click()
{
    Panel10->setVisible(false);
    focusGrid();
}

void RetailTab::Button188Click()
{
    // Shown before it is given focus, so that it can take it at once; gaining focus runs
    // Edit48Enter, which empties it.
    Edit48->setVisible(true);
    Edit48->setFocus();
}

void RetailTab::Button189Click()
{
    if (!shell::Glaven0)
        return;
    // The command is found by its object name, so renaming that action leaves this button doing
    // nothing.
    if (auto* register_ = shell::Glaven0->findChild<QAction*>(QStringLiteral("KartickiLojalnost1")))
        register_->trigger();
}

void RetailTab::Button190Click()
{
    data::Query& bill = m_retail.Qdok3;
    if (!m_retail.editBill())
        return;
    // Card and discount are cleared in one edit, so the bill is not saved with a discount whose
    // card is gone. If the edit or the save is refused, the panel stays open.
    F(bill, "vid_kart")->setAsString(QString());
    F(bill, "broj_kart")->setAsInteger(0);
    F(bill, "grabat")->setAsInteger(0);
    if (!m_retail.saveBill())
        return;
    followBillCard();
    Panel10->setVisible(false);
    // Comes after the save, as in putCard, so that it works with the bill's new discount already
    // stored.
    DBEdit35Exit();
    focusGrid();
}

// Emptied on entry, so leaving without typing searches nothing and does not repeat the last
// search.
void RetailTab::Edit48Enter() { Edit48->clear(); }

void RetailTab::Edit48Exit()
{
    Edit48->setVisible(false);
    const QString typed = Edit48->text();
    if (typed.isEmpty())
        return;
    goods::Dm6Cards& cards = m_dm6.cards();
    const bool listed = cards.baraj_kupuvac(typed);
    // The search has several endings. A single card found is left in vid_kart and broj_kart and
    // goes straight on the bill. Otherwise a false result ends quietly, an empty list gives a
    // message, and a list with rows is shown for the operator to choose from.
    if (!cards.vid_kart.isEmpty() && cards.broj_kart > 0) {
        putCard(cards.vid_kart, cards.broj_kart);
        return;
    }
    if (!listed)
        return;
    if (cards.Qkart_poime.isEmpty()) {
        ui::dialogs().message(goods::kNoChoiceText);
        return;
    }
    DBGrid115->resize(DBGrid115->width(), kCardListHeight);
    DBGrid115->setVisible(true);
    DBGrid115->raise();
}

bool RetailTab::Edit48KeyPress(QKeyEvent* e)
{
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    const bool back = e->modifiers() & Qt::ShiftModifier;
    // Enter moves forward and Shift+Enter back, as Tab and Shift+Tab would; the move of focus is
    // what starts Edit48Exit. The event may live on the stack because sendEvent delivers it before
    // returning.
    QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::sendEvent(Edit48, &tab);
    return true;
}

void RetailTab::DBGrid115CellClick()
{
    const data::Query& list = m_dm6.cards().Qkart_poime;
    if (!hasRows(list))
        return;
    // Both values are copied before putCard starts saving, so they do not depend on the list's
    // current row during that work.
    const QString vid = text(list, "vid_kart");
    const int broj = F(list, "broj_kart")->asInteger();
    putCard(vid, broj);
    DBGrid115->setVisible(false);
}

// A way to close the list without choosing a card.
void RetailTab::DBGrid115TitleClick() { DBGrid115->setVisible(false); }

void RetailTab::Panel10MouseDown(QMouseEvent* e) { m_cardGrab = e->globalPosition().toPoint(); }

// Works in two saves. The card is stored first, because its discount can be read only after
// followBillCard has loaded it; the discount is then stored in a second edit. The result tells
// whether a discount was applied, not whether the card was put: a discount of 5 sets grabat to 5
// and gives true, while 0 leaves grabat alone and gives false.
bool RetailTab::putCard(const QString& vid_kart, int broj_kart)
{
    data::Query& bill = m_retail.Qdok3;
    if (!m_retail.editBill())
        return false;
    F(bill, "vid_kart")->setAsString(vid_kart);
    F(bill, "broj_kart")->setAsInteger(broj_kart);
    if (!m_retail.saveBill())
        return false;
    // Forced, because putting the same card again leaves the pair unchanged and the query would
    // otherwise not be reopened before its discount is read.
    followBillCard(true);
    bool applied = false;
    if (const int popust = m_dm6.cardDiscount(); popust > 0) {
        if (!m_retail.editBill())
            return false;
        F(bill, "grabat")->setAsInteger(popust);
        // If this save is refused, the card from the first save stays on the bill and the turnover
        // is not reopened.
        if (!m_retail.saveBill())
            return false;
        DBEdit35Exit();
        focusGrid();
        applied = true;
    }
    const auto [vid, broj] = billCard();
    realizacija_karticka(vid, broj);
    return applied;
}

} // namespace kovra::retail
