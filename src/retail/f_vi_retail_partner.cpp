// The partner panel of the point-of-sale page: the bill's partner chosen by
// short code or search, the partner's balance of deferred bills, the mark
// "Ќе се фактурира", the bill confirmation in one or two copies with the
// choice how the bill is closed, the overviews of deferred bills, and the
// bill turned into an outgoing invoice.

#include "retail/f_vi_retail.h"

#include "data/fields.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "ledger/reports/reps.h"
#include "report/dataset_source.h"
#include "retail/dm1_retail.h"
#include "retail/posmetkopotvrda.h"
#include "sales/dm1_sales.h"
#include "sales/invoiceprint.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/translation.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QMouseEvent>

namespace kovra::retail {

using data::F;
using data::hasRows;
using data::text;

namespace {

// A press on the panel starts a drag, a move with the button held moves it;
// a click into the search box empties it.
class PanelEvents : public QObject {
public:
    // The parent given here owns the filter object, so nobody has to delete it.
    PanelEvents(QObject* parent, std::function<bool(QObject*, QEvent*)> handler)
        : QObject(parent), m_handler(std::move(handler))
    {
    }

protected:
    // The handler's answer is returned unchanged: true stops the event, false lets the watched
    // widget handle it too.
    bool eventFilter(QObject* watched, QEvent* e) override { return m_handler(watched, e); }

private:
    std::function<bool(QObject*, QEvent*)> m_handler;
};

} // namespace

// Needs the sub-pages and posButtons to exist already. The opener goes into the button strip,
// while the panel is built hidden over the page and shown by showPartnerPanel.
void RetailTab::buildPartner()
{
    QWidget* page = subPages[kSubPos];
    Dm1Retail& r = m_retail;

    auto* opener = create<ui::ClickLabel>("Label143", QStringLiteral("Сметкопотврда"));
    opener->setCursor(Qt::PointingHandCursor);
    opener->setStyleSheet(QStringLiteral("QLabel { color: #1a4f8b; font-weight: bold; text-decoration: underline; }"));
    connect(opener, &ui::ClickLabel::clicked, this, [this] { ui::guard([this] { Label143Click(); }); });
    Label143 = opener;
    qobject_cast<QBoxLayout*>(posButtons->layout())->addWidget(Label143);

    Panel1 = create<QFrame>("Panel1");
    // The panel is a child of the page but is not put into its layout, so its position is free and
    // a drag can move it.
    Panel1->setParent(page);
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setAutoFillBackground(true);
    Panel1->setStyleSheet(QStringLiteral("QFrame#Panel1 { background: #e6f0e0; border: 2px solid #5d8a4a; }"));
    Panel1->setGeometry(40, 40, kPartnerPanelWidth, kPartnerPanelHeight);
    Panel1->setCursor(Qt::SizeAllCursor);

    // Each of these edits works on the current bill through DQdok3 and posts on exit, so leaving
    // the field is what stores the value.
    auto edit = [this](const char* name, const char* field, int width) {
        auto* e = create<ui::DBEdit>(name);
        e->setParent(Panel1);
        e->setDataSource(&m_retail.DQdok3);
        e->setDataField(QLatin1String(field));
        e->setPostOnExit(true);
        e->setMaximumWidth(width);
        return e;
    };
    // Takes a member function pointer, so one helper wires the five commands; the handler is
    // copied into the click lambda and outlives this call.
    auto button = [this](const char* name, const char* caption, void (RetailTab::*handler)()) {
        auto* b = create<QPushButton>(name, QString::fromUtf8(caption));
        b->setParent(Panel1);
        ui::onClick(b, [this, handler] { (this->*handler)(); });
        return b;
    };
    DBEdit31 = edit("DBEdit31", "firma", 70);
    DBText65 = boundText("DBText65", &r.DQdok3, "fir_ime");
    DBEdit32 = edit("DBEdit32", "opis1", 260);
    DBEdit33 = edit("DBEdit33", "opis2", 260);
    // The balance comes from Qdok3fin2, which follows the bill's partner only when postavi_dok3fin
    // opens it again.
    DBText89 = boundText("DBText89", &r.DQdok3fin2, "saldo");
    DBText89->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (ui::DBText* t : {DBText65, DBText89})
        t->setParent(Panel1);
    Edit10 = create<QLineEdit>("Edit10");
    Edit10->setParent(Panel1);
    Edit10->setPlaceholderText(QStringLiteral("барај фирма"));
    Edit10->setMaximumWidth(140);
    // The search runs on leaving the field. Enter does not search by itself: Edit10KeyPress turns
    // it into a Tab, and the loss of focus brings the text to Edit10Exit.
    ui::onExit(Edit10, [this] { Edit10Exit(); });
    ui::onKeyDown(Edit10, [this](QKeyEvent* e) { return Edit10KeyPress(e); });
    DBCheckBox14 = create<ui::DBCheckBox>("DBCheckBox14", QStringLiteral("Ќе се фактурира"));
    DBCheckBox14->setParent(Panel1);
    DBCheckBox14->setDataSource(&r.DQdok3);
    DBCheckBox14->setDataField(QStringLiteral("odlozeno"));
    DBCheckBox14->setValues(QStringLiteral("1"), QStringLiteral("0"));
    DBCheckBox14->onClick = [this] { DBCheckBox14Click(); };
    Button46 = button("Button46", "Сметка", &RetailTab::Button46Click);
    Button129 = button("Button129", "Сметка x2", &RetailTab::Button129Click);
    Button65 = button("Button65", "Преглед", &RetailTab::Button65Click);
    Button67 = button("Button67", "Картица", &RetailTab::Button67Click);
    Button277 = button("Button277", "Во фактура", &RetailTab::Button277Click);
    Button277->setToolTip(QStringLiteral("Сметката ја носи во фактура и ја брише сметката"));
    auto* closer = create<ui::ClickLabel>("Label144", QStringLiteral("X"));
    closer->setParent(Panel1);
    closer->setCursor(Qt::PointingHandCursor);
    closer->setStyleSheet(QStringLiteral("QLabel { color: #8b1a1a; font-weight: bold; }"));
    connect(closer, &ui::ClickLabel::clicked, this, [this] { Panel1->setVisible(false); });

    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    auto caption = [this](const char* t) { return new QLabel(QString::fromUtf8(t), Panel1); };
    grid->addWidget(caption("Фирма"), 0, 0);
    grid->addWidget(DBEdit31, 0, 1);
    grid->addWidget(DBText65, 0, 2, 1, 3);
    grid->addWidget(Edit10, 0, 5);
    grid->addWidget(closer, 0, 6, Qt::AlignRight);
    grid->addWidget(caption("Опис"), 1, 0);
    grid->addWidget(DBEdit32, 1, 1, 1, 2);
    grid->addWidget(DBEdit33, 1, 3, 1, 2);
    grid->addWidget(caption("Обврска"), 1, 5);
    grid->addWidget(DBText89, 1, 6);
    grid->addWidget(DBCheckBox14, 2, 0, 1, 2);
    auto* commands = new QHBoxLayout;
    for (QPushButton* b : {Button46, Button129, Button65, Button67, Button277})
        commands->addWidget(b);
    grid->addLayout(commands, 2, 2, 1, 5);
    Panel1->setVisible(false);

    auto* events = new PanelEvents(this, [this](QObject* watched, QEvent* e) {
        // Clears the old search text but returns false, so the line edit still receives the click
        // and places its cursor.
        if (watched == Edit10 && e->type() == QEvent::MouseButtonPress) {
            Edit10->clear();
            return false;
        }
        if (watched != Panel1)
            return false;
        if (e->type() == QEvent::MouseButtonPress) {
            Panel1MouseDown(static_cast<QMouseEvent*>(e));
            return true;
        }
        // A move event carries no single pressed button, so the held ones are read from buttons().
        // Moves without the left button fall through.
        if (e->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton)) {
            const QPoint now = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
            // Global positions are used because the panel moves under the pointer, which shifts
            // local ones. Grabbed at (500, 300) and now at (510, 305), a panel at (40, 40) goes to
            // (50, 45).
            Panel1->move(Panel1->pos() + now - m_partnerGrab);
            // The grab point advances with the pointer, so the next move adds just the new
            // distance and not the whole drag again.
            m_partnerGrab = now;
            return true;
        }
        return false;
    });
    Panel1->installEventFilter(events);
    Edit10->installEventFilter(events);

    // The question is held in a replaceable function that closeAsChosen calls; if it is empty, the
    // bill is left open.
    closeChoice = [this] { return Tf_posmetkopotvrda::ask(&m_vi); };
}

void RetailTab::showPartnerPanel()
{
    // The width stays as it is and the height goes back to the constant. raise() is needed because
    // the panel overlaps the other widgets of the page.
    Panel1->resize(Panel1->width(), kPartnerPanelHeight);
    Panel1->setVisible(true);
    Panel1->raise();
}

void RetailTab::Label143Click() { showPartnerPanel(); }

// Keeps the global position of the press, from which the event filter measures the first move.
void RetailTab::Panel1MouseDown(QMouseEvent* e) { m_partnerGrab = e->globalPosition().toPoint(); }

// Opens the balance for the bill's partner and brings up the panel, so a call from the item search
// or a partner pick shows it too. Without a bill the partner is 0.
void RetailTab::postavi_dok3fin()
{
    const data::Session s = m_shell.scope();
    const int firma = hasRows(m_retail.Qdok3) ? F(m_retail.Qdok3, "firma")->asInteger() : 0;
    // The query takes a range of partners, and giving both ends the same number narrows it to one:
    // partner 25 is asked as 25 to 25. layOutBalances opens the same query with a wide range.
    data::reopen(m_retail.Qdok3fin2, {{"knig", s.knig},
                                      {"client", s.client},
                                      {"mag", text(m_shell.Qcomp, "prod_mp")},
                                      {"f1", firma},
                                      {"f2", firma}});
    // The format is set after the reopen, once the field can be looked up; a result without saldo
    // is passed over.
    if (data::Field* saldo = m_retail.Qdok3fin2.findField(QStringLiteral("saldo")))
        saldo->setDisplayFormat(QStringLiteral("#,##0.00"));
    showPartnerPanel();
}

// Enter becomes Tab and Shift+Enter becomes Backtab, so both leave the field and start the search
// in Edit10Exit. Other keys return false and are typed as usual.
bool RetailTab::Edit10KeyPress(QKeyEvent* e)
{
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    const bool back = e->modifiers() & Qt::ShiftModifier;
    QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the event may live on the stack.
    QApplication::sendEvent(Edit10, &tab);
    return true;
}

// A result of 1 from baraj_firkod puts the partner into the bill at once; other text goes to the
// wider search. An empty field skips both and just refreshes the balance.
void RetailTab::Edit10Exit()
{
    const QString typed = Edit10->text().trimmed();
    if (!typed.isEmpty()) {
        if (baraj_firkod(typed) == 1) {
            m_retail.setBillPartner(m_ledger.currentFirma());
        } else {
            // A partner's number typed only makes it current: the bill
            // keeps its partner. Hits are listed for a pick into the bill.
            ledger::pickPartnerHit(
                ledger::searchPartner(m_shell, m_ledger, typed), m_ledger, [](int) {},
                [this] {
                    // Set before the list opens, because the later pick is routed by this value to
                    // the handler that buildPos registers for the bill.
                    m_goods.kadebaraj = kPickIntoBill;
                    m_vi.showPartnerList();
                },
                ledger::OneHit::Listed);
        }
    }
    // Runs after each outcome, also when a list was opened. In that case the bill still has its
    // old partner, and the pick handler calls this again.
    postavi_dok3fin();
}

// Posts the bill if it is being edited and passes the focus to the button that prints the
// confirmation.
void RetailTab::DBCheckBox14Click() { markClicked(Button46); }

// ------------------------------------------------------------------ prints

namespace {

// The bill's partner as the layouts read it ("firmi").
void bindPartner(report::Report& rep, data::Connection& conn, const QString& cfirma)
{
    rep.bind(QStringLiteral("firmi"), sales::invoiceBuyer(conn, cfirma));
}

} // namespace

// Loads the named layout and fills in what the retail prints share: client, logo, year and shop.
// The callers bind their own datasets to the returned report before preparing it.
report::Report RetailTab::retailLayout(const QString& name)
{
    report::Report rep(report::Layout::load(report::Layout::filePath(QStringLiteral("retail/") + name + QStringLiteral(".xml"))));
    // Translation is optional: without the main window or its translation object, the layout keeps
    // its own texts.
    if (shell::Glaven0 && shell::Glaven0->translation)
        rep.setTranslator(shell::Glaven0->translation->izberi_jazik3(name));
    const sales::InvoiceClient client = sales::invoiceClient(m_goods.connection(), m_shell.scope());
    rep.bind(QStringLiteral("clients"), client.row);
    rep.setVariable(QStringLiteral("logo"), client.s("logo").trimmed());
    rep.setVariable(QStringLiteral("dataprint"), client.i("dataprint"));
    rep.setVariable(QStringLiteral("godina"), m_shell.scope().godina);
    const QString shop = text(m_shell.Qcomp, "prod_mp");
    rep.setVariable(QStringLiteral("prodavnica"), shop);
    rep.setVariable(QStringLiteral("prodavnica_ime"),
                    m_goods.connection()
                        .scalar(data::Sql("select mag_opis from mag where (knig=?) and (client=?) and (mag=?)",
                                          {m_shell.scope().knig, m_shell.scope().client, shop}))
                        .toString());
    return rep;
}

// Needs ledger::f_reps, which is dereferenced without a test; Button46Click checks it first. The
// header row must be filled and posted before the layout reads it.
report::PreparedReport RetailTab::layOutSmetka()
{
    Dm1Retail& r = m_retail;
    ledger::Tf_reps& reps = *ledger::f_reps;
    m_vi.postavi_firma(F(r.Qdok3, "firma")->asInteger());
    const sales::InvoiceClient client = sales::invoiceClient(m_goods.connection(), m_shell.scope());
    const bool deferred = F(r.Qdok3, "odlozeno")->asInteger() == 1;
    reps.newHeaderRow();
    F(reps.Mtemp, "ima")->setAsInteger(sales::pictureExists(client.s("logo").trimmed()) ? 1 : 0);
    // odlozeno decides both texts: 1 gives the dispatch title with the note that an invoice
    // follows, any other value gives the confirmation title with paid in cash.
    F(reps.Mtemp, "opis4")->setAsString(deferred ? kTitleDispatch : kTitleConfirmation);
    F(reps.Mtemp, "opis3")->setAsString(deferred ? kToBeInvoiced : kPaidInCash);
    reps.Mtemp.post();

    report::Report rep = retailLayout(QStringLiteral("frxRsmetka"));
    report::bindDataset(rep, QStringLiteral("Mtemp"), reps.Mtemp);
    report::bindDataset(rep, QStringLiteral("Qdok3"), r.Qdok3);
    report::bindDataset(rep, QStringLiteral("Qpblok"), r.Qpblok);
    bindPartner(rep, m_goods.connection(), text(r.Qdok3, "cfirma"));
    rep.setVariable(QStringLiteral("operator"),
                    m_goods.connection()
                        .scalar(data::Sql("select user_ime from users where (knig=?) and (user_id=?)",
                                          {m_shell.scope().knig, m_shell.scope().userId}))
                        .toString());
    return rep.prepare();
}

// Works like layOutSmetka but prints lines from Qpbsmet2, opened by the bill's number. That is why
// Button129Click saves a line in edit first and turns away a bill without a number.
report::PreparedReport RetailTab::layOutSmet2()
{
    Dm1Retail& r = m_retail;
    ledger::Tf_reps& reps = *ledger::f_reps;
    data::reopen(r.Qpbsmet2, {{"dokbroj2", text(r.Qdok3, "dokbroj2")}});
    m_vi.postavi_firma(F(r.Qdok3, "firma")->asInteger());
    reps.newHeaderRow();
    F(reps.Mtemp, "opis3")->setAsString(F(r.Qdok3, "odlozeno")->asInteger() == 1 ? kNotPaidToBeInvoiced : kPaidInCash);
    reps.Mtemp.post();

    report::Report rep = retailLayout(QStringLiteral("frxRsmet2"));
    report::bindDataset(rep, QStringLiteral("Mtemp"), reps.Mtemp);
    report::bindDataset(rep, QStringLiteral("Qdok3"), r.Qdok3);
    report::bindDataset(rep, QStringLiteral("Qpbsmet2"), r.Qpbsmet2);
    bindPartner(rep, m_goods.connection(), text(r.Qdok3, "cfirma"));
    report::PreparedReport pages = rep.prepare();
    // The second copy: the same pages again.
    const std::vector<report::PreparedPage> copy = pages.pages;
    // The pages are inserted from a separate copy, since a vector must not insert a range of its
    // own elements. Pages 1, 2 become 1, 2, 1, 2.
    pages.pages.insert(pages.pages.end(), copy.begin(), copy.end());
    return pages;
}

report::PreparedReport RetailTab::layOutBalances()
{
    const data::Session s = m_shell.scope();
    // The same query as the panel's balance, opened here for partners 1 to 999999. The next
    // postavi_dok3fin narrows it to the bill's partner again.
    data::reopen(m_retail.Qdok3fin2, {{"knig", s.knig},
                                      {"client", s.client},
                                      {"mag", text(m_shell.Qcomp, "prod_mp")},
                                      {"f1", 1},
                                      {"f2", 999999}});
    report::Report rep = retailLayout(QStringLiteral("frxRQdok3fin2"));
    rep.setVariable(QStringLiteral("klient"), m_clients.clientText(QStringLiteral("cl_ime")));
    report::bindDataset(rep, QStringLiteral("Qdok3fin2"), m_retail.Qdok3fin2);
    return rep.prepare();
}

// Lists the deferred bills of the current bill's partner. Without a bill the partner number is 0
// and the card is opened for that.
report::PreparedReport RetailTab::layOutPartnerCard()
{
    const data::Session s = m_shell.scope();
    const int firma = hasRows(m_retail.Qdok3) ? F(m_retail.Qdok3, "firma")->asInteger() : 0;
    m_vi.postavi_firma(firma);
    data::reopen(m_retail.Qdok3fin1,
                 {{"knig", s.knig}, {"client", s.client}, {"mag", text(m_shell.Qcomp, "prod_mp")}, {"firma", firma}});
    report::Report rep = retailLayout(QStringLiteral("frxRQdok3f1"));
    rep.setVariable(QStringLiteral("klient"), m_clients.clientText(QStringLiteral("cl_ime")));
    report::bindDataset(rep, QStringLiteral("Qdok3fin1"), m_retail.Qdok3fin1);
    // The buyer is taken from the partner list that postavi_firma was asked to position; if that
    // list is not open, an empty code is passed.
    bindPartner(rep, m_goods.connection(), m_ledger.Qfirmi.isActive() ? text(m_ledger.Qfirmi, "cfirma") : QString());
    return rep.prepare();
}

// The pages are taken by value and moved on, so the caller gives them up. Without the report form
// nothing is shown.
void RetailTab::showReport(report::PreparedReport pages, const QString& name)
{
    if (ledger::f_reps)
        ledger::f_reps->showPreview(std::move(pages), name);
}

void RetailTab::closeAsChosen()
{
    // Without a fiscal receipt the bill closes as with Button41, with one as with Button42. Any
    // other answer leaves it open.
    switch (closeChoice ? closeChoice() : Tf_posmetkopotvrda::kLeaveOpen) {
    case Tf_posmetkopotvrda::kNoFiscal:
        Button41Click();
        break;
    case Tf_posmetkopotvrda::kFiscal:
        Button42Click();
        break;
    default:
        break;
    }
}

void RetailTab::Button46Click()
{
    if (!ledger::f_reps || !hasRows(m_retail.Qdok3))
        return;
    // The print is laid out from the current bill, so it comes before the question that may close
    // that bill.
    showReport(layOutSmetka(), QStringLiteral("frxRsmetka"));
    closeAsChosen();
}

void RetailTab::Button129Click()
{
    if (!ledger::f_reps || !hasRows(m_retail.Qdok3) || text(m_retail.Qdok3, "dokbroj2").isEmpty())
        return;
    // A line still being typed is posted first, because the print reads its lines through a newly
    // opened query and not from the grid's dataset.
    if (data::editing(m_retail.Qpblok))
        m_retail.saveLine();
    showReport(layOutSmet2(), QStringLiteral("frxRsmet2"));
    closeAsChosen();
}

void RetailTab::Button65Click()
{
    if (ledger::f_reps)
        showReport(layOutBalances(), QStringLiteral("frxRQdok3fin2"));
}

void RetailTab::Button67Click()
{
    if (ledger::f_reps)
        showReport(layOutPartnerCard(), QStringLiteral("frxRQdok3f1"));
}

void RetailTab::Button277Click()
{
    Panel1->setVisible(false);
    // The reason against the transfer is asked before anything is changed. billToInvoice can still
    // refuse on its own, so its result is tested as well.
    if (const QString why = m_retail.billToInvoiceRefusal(); !why.isEmpty()) {
        ui::dialogs().message(why);
        return;
    }
    const BillInvoice made = m_retail.billToInvoice();
    if (!made.refusal.isEmpty()) {
        ui::dialogs().message(made.refusal);
        return;
    }
    // No invoice was made and no reason was given, so the bill stays current and nothing is
    // closed.
    if (made.iddok1 == 0)
        return;
    // The emptied bill: the next one is current, the invoice is shown.
    Button41Click();
    // The callback is optional and runs last, after the close has been started, so the invoice is
    // brought up over a till already on its way to the next bill.
    if (invoiceShown)
        invoiceShown();
}

} // namespace kovra::retail
