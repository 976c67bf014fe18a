/*
 * Builds a chain of firms whose debts are set off against each other, starting from a partner in
 * one balance list and ending with a partner from the other. Button1Click fills the lists of
 * receivables (120) and payables (220); the chosen model decides which list supplies the start and
 * which the end. Button2Click starts the chain, Button3Click and Button4Click deal with the links
 * between, and Button5Click sets the end. The links and their invoices live in chain, while this
 * form reads the partners' open invoices, hands them over and shows the resulting amounts.
 */
#include "money/f_multikomp.h"

#include "core/formats.h"
#include "data/fields.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/openitems/openitems.h"
#include "money/obligations.h"
#include "report/report.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/preview.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QButtonGroup>
#include <QCoreApplication>

namespace kovra::money {

Tf_multikomp* f_multikomp = nullptr;

using core::Currency;
using data::Dataset;
using data::F;
using data::hasRows;

namespace {

// The colours the start and end rows take from the list of their invoices.
const QColor kReceivablesColour(0xd8, 0xf0, 0xd8);
const QColor kPayablesColour(0xf8, 0xec, 0xc8);

} // namespace

Tf_multikomp::Tf_multikomp(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
                           ledger::Dm1OpenItems& openitems, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_clients(clients), m_ledger(ledger), m_openitems(openitems)
{
    setObjectName(QStringLiteral("f_multikomp"));
    setCaption(QStringLiteral("Мултилатерална компензација"));

    RadioButton1 = create<QRadioButton>("RadioButton1", QStringLiteral("Модел Побарува (120)"));
    RadioButton2 = create<QRadioButton>("RadioButton2", QStringLiteral("Модел Долгува (220)"));
    RadioButton1->setChecked(true);
    // Radio buttons with the same parent exclude each other by default. Separate groups keep the
    // choice of order from clearing the choice of model.
    auto* models = new QButtonGroup(this);
    models->addButton(RadioButton1);
    models->addButton(RadioButton2);
    RadioButton3 = create<QRadioButton>("RadioButton3", QStringLiteral("По износ"));
    RadioButton4 = create<QRadioButton>("RadioButton4", QStringLiteral("По фирма"));
    RadioButton3->setChecked(true);
    auto* orders = new QButtonGroup(this);
    orders->addButton(RadioButton3);
    orders->addButton(RadioButton4);
    Button1 = create<QPushButton>("Button1", QStringLiteral("Освежи"));

    // Both candidate lists are built alike and differ in source, balance column and colour. The
    // draw handler copies the colour, because it runs long after this constructor has returned.
    // Column 3, counted from 0, is the balance.
    auto candidateGrid = [&](const char* name, data::DataSource* source, const char* saldo, const QString& title,
                             const QColor& colour) {
        auto* g = create<ui::DBGrid>(name);
        g->setDataSource(source);
        g->setReadOnly(true);
        g->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 50);
        g->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Име на фирмата"), 170);
        g->addColumn(QStringLiteral("fir_mesto"), QStringLiteral("Место"), 80);
        g->addColumn(QLatin1String(saldo), title, 95).setFormat(QStringLiteral("#,##0"));
        g->onDrawCell = [colour](int, int col, ui::CellStyle& s) {
            if (col == 3)
                s.background = colour;
        };
        g->onCellClick = [this](int) { showHint(); };
        return g;
    };
    DBGrid1 = candidateGrid("DBGrid1", &openitems.DQMQftsum120, "saldo120", QStringLiteral("Побаруваме 1200"),
                            kReceivablesColour);
    DBGrid2 = candidateGrid("DBGrid2", &openitems.DQMQftsum220, "saldo220", QStringLiteral("Обврска 2200"),
                            kPayablesColour);
    // A double click does what the list is for in the chosen model. Under Claims a receivables row
    // starts the chain and a payables row ends it; under Obligations it is the other way round.
    DBGrid1->onDblClick = [this] { ui::guard([this] { chosenModel() == CompensationModel::Claims ? Button2Click() : Button5Click(); }); };
    DBGrid2->onDblClick = [this] { ui::guard([this] { chosenModel() == CompensationModel::Claims ? Button5Click() : Button2Click(); }); };
    Label1 = create<QLabel>("Label1", QStringLiteral("Наши побарувања 1200"));
    Label2 = create<QLabel>("Label2", QStringLiteral("Наши обврски 2200"));
    Label3 = ui::asCommand(create<ui::ClickLabel>("Label3", QStringLiteral("0")), {}, [this] { showHint(); });

    Button2 = create<QPushButton>("Button2", QStringLiteral("1,2 >"));
    Button2->setToolTip(QStringLiteral("Активирај ја фирмата од левата табела"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("2 >"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("+1"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("< 9"));
    Button5->setToolTip(QStringLiteral("Затвори ја компензацијата со десната фирма"));

    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&chain.DQkompf1);
    DBGrid3->addColumn(QStringLiteral("red"), QStringLiteral("#"), 25).setReadOnly(true);
    DBGrid3->addColumn(QStringLiteral("ime_firma"), QStringLiteral("Фирма"), 190);
    DBGrid3->addColumn(QStringLiteral("mesto"), QStringLiteral("Место"), 90);
    DBGrid3->addColumn(QStringLiteral("iznos"), QStringLiteral("Износ"), 90).setFormat(QStringLiteral("#,##0")).setReadOnly(true);
    DBGrid3->addColumn(QStringLiteral("iznos2"), QStringLiteral("Изн. комп."), 90).setFormat(QStringLiteral("#,##0")).setReadOnly(true);
    // The start row (S) and the end row (E) take the colour of the list their partner came from,
    // so the colours swap with the model. Other rows keep the default background.
    DBGrid3->onDrawCell = [this](int row, int, ui::CellStyle& s) {
        const Dataset& q = chain.Qkompf1;
        const QString status = q.valueAt(row, F(q, "status")->index()).toString();
        const bool claims = chosenModel() == CompensationModel::Claims;
        if (status == QLatin1String("S"))
            s.background = claims ? kReceivablesColour : kPayablesColour;
        else if (status == QLatin1String("E"))
            s.background = claims ? kPayablesColour : kReceivablesColour;
    };
    DBGrid3->onCellClick = [this](int) { chain.postavi_Mkompf2(); };
    // Moving through the links by keyboard has to change the invoices too, not just a click. The
    // reaction is held back while the chain is rearranging its own rows, and while a row is being
    // edited or inserted, when the current link is not settled.
    connect(&chain.Qkompf1, &Dataset::currentChanged, this, [this](int) {
        if (!chain.busy() && chain.Qkompf1.state() == data::DatasetState::Browse)
            chain.postavi_Mkompf2();
    });

    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&chain.DMkompf2);
    DBGrid4->addColumn(QStringLiteral("faktura"), QStringLiteral("Фактура"), 120);
    DBGrid4->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 75).setFormat(QStringLiteral("dd-MM-yy"));
    DBGrid4->addColumn(QStringLiteral("iznos"), QStringLiteral("Износ"), 90).setFormat(QStringLiteral("#,##0"));
    DBGrid4->addColumn(QStringLiteral("iznos2"), QStringLiteral("Изн. комп."), 90).setFormat(QStringLiteral("#,##0")).setReadOnly(true);
    // The compensated amount turns blue when it differs from the invoice's own, for example 6,000
    // out of 10,000. A fully compensated invoice stays in the normal colour.
    DBGrid4->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        const Dataset& t = chain.Mkompf2;
        if (col == 3 && t.currencyAt(row, F(t, "iznos2")->index()) != t.currencyAt(row, F(t, "iznos")->index()))
            s.foreground = Qt::blue;
    };
    // Changed, removed and reloaded rows each refresh the two amounts, so code that alters the
    // chain through its dataset need not do so itself.
    connect(&chain.Qkompf1, &Dataset::rowChanged, this, [this](int) { showAmounts(); });
    connect(&chain.Qkompf1, &Dataset::rowRemoved, this, [this](int) { showAmounts(); });
    connect(&chain.Qkompf1, &Dataset::rowsReset, this, [this] { showAmounts(); });

    Label4 = ui::asCommand(create<ui::ClickLabel>("Label4", QStringLiteral("0")), {}, [this] { normaliziraj(); });
    Label5 = ui::asCommand(create<ui::ClickLabel>("Label5", QStringLiteral("0")), {}, [this] { normaliziraj(); });
    Button6 = create<QPushButton>("Button6", QStringLiteral("Печати мулти компензација"));
    Label6 = ui::asCommand(create<ui::ClickLabel>("Label6", QStringLiteral("ресет")), {}, [this] { Label6Click(); });

    connect(Button1, &QPushButton::clicked, this, [this] { ui::guard([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { ui::guard([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { ui::guard([this] { Button3Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { ui::guard([this] { Button4Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { ui::guard([this] { Button5Click(); }); });
    connect(Button6, &QPushButton::clicked, this, [this] { ui::guard([this] { Button6Click(); }); });
    for (QRadioButton* r : {RadioButton1, RadioButton2})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // One change of model makes both buttons emit toggled, one going off and one coming
            // on. Reacting to the latter alone runs postavi_ekran once.
            if (on)
                ui::guard([this] { postavi_ekran(); });
        });

    // ---- layout
    ui::Box form = ui::Box::vertical(this);
    ui::Box top = form.row();
    top.add(RadioButton1).add(RadioButton2).spacing(20).add(RadioButton3).add(RadioButton4).add(Button1).stretch();
    top.add(new QLabel(QStringLiteral("Износ 120:220"), this)).add(Label3);
    auto* lists = new QWidget(this);
    m_lists = new QHBoxLayout(lists);
    m_lists->setContentsMargins(0, 0, 0, 0);
    // Label and grid share one panel, so placeLists can move a whole list by moving a single
    // widget.
    auto listPanel = [&](QLabel* label, ui::DBGrid* grid) {
        auto* w = new QWidget(lists);
        ui::Box b = ui::Box::vertical(w);
        b.layout()->setContentsMargins(0, 0, 0, 0);
        b.add(label).add(grid, 1);
        return w;
    };
    m_left120 = listPanel(Label1, DBGrid1);
    m_right220 = listPanel(Label2, DBGrid2);
    m_lists->addWidget(m_left120, 1);
    m_lists->addWidget(m_right220, 1);
    form.add(lists, 1);
    ui::Box commands = form.row();
    commands.add(Button2).add(Button3).add(Button4).add(Button5).stretch();
    commands.add(new QLabel(QStringLiteral("Износ на компензацијата"), this)).add(Label4).spacing(12).add(Label5);
    ui::Box chainRow = form.row(1);
    chainRow.add(DBGrid3, 3);
    chainRow.add(DBGrid4, 2);
    ui::Box bottom = form.row();
    bottom.add(Button6).stretch().add(Label6);
    resize(1100, 680);
}

// Only RadioButton2 is asked, so Claims is the answer whenever it is not checked.
CompensationModel Tf_multikomp::chosenModel() const
{
    return RadioButton2->isChecked() ? CompensationModel::Obligations : CompensationModel::Claims;
}

void Tf_multikomp::otvori()
{
    showNormal();
    raise();
}

void Tf_multikomp::FormClose()
{
    // Edits still open are brought to an end, the invoices before the links they belong to. The
    // chain itself is not emptied here; Label6Click does that.
    chain.Mkompf2.checkBrowseMode();
    chain.Qkompf1.checkBrowseMode();
}

// ---------------------------------------------------------------- candidates

void Tf_multikomp::Button1Click()
{
    // Both lists show balances as of 31 December of the session's year: 2024 gives 31.12.2024.
    const data::Session session = m_shell.scope();
    const QDate state(session.godina, 12, 31);
    const auto order = RadioButton4->isChecked() ? ledger::Dm1OpenItems::CandidateOrder::ByName
                                                 : ledger::Dm1OpenItems::CandidateOrder::ByAmount;
    // The progress text is dropped. The callback only keeps the window painted, and without user
    // input, so the button cannot be pressed again during the run.
    auto status = [](const QString&) { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    m_openitems.QMFtemp1.close();
    // One pass for each side: the partner balances are folded for that side, then its list gets
    // the chosen order and is opened. The order is set before open, so the list comes up sorted
    // and its first row is the one showHint reads.
    for (const bool receivables : {true, false}) {
        BalanceSettings s;
        s.side = receivables ? PartnerSide::Customers : PartnerSide::Suppliers;
        s.stateDate = state;
        foldPartnerBalances(m_openitems, session, s, status);
        data::MemQuery& list = receivables ? m_openitems.QMQftsum120 : m_openitems.QMQftsum220;
        m_openitems.setCandidateOrder(list, order);
        list.open();
    }
    m_openitems.QMFtemp1.close();
    showHint();
}

// Shows how much the two current partners could set off, which is the smaller balance: 12,000
// receivable and 7,500 payable give 7,500. A list without rows counts as zero.
void Tf_multikomp::showHint()
{
    auto saldo = [](const data::MemQuery& q, const char* f) {
        return hasRows(q) ? Currency::fromDouble(F(q, f)->asFloat()) : Currency();
    };
    const Currency v = std::min(saldo(m_openitems.QMQftsum120, "saldo120"), saldo(m_openitems.QMQftsum220, "saldo220"));
    Label3->setText(core::formatFloat(QStringLiteral("#,##0"), CompensationChain::whole(v)));
}

// Returns the firm's number, name and place from the current row of the chosen list, or nullopt
// when it has no rows. Callers stop on nullopt and leave the chain as it was.
std::optional<Tf_multikomp::Candidate> Tf_multikomp::current(bool receivables) const
{
    const data::MemQuery& q = receivables ? m_openitems.QMQftsum120 : m_openitems.QMQftsum220;
    if (!hasRows(q))
        return std::nullopt;
    return Candidate{F(q, "firma")->asInteger(), F(q, "fir_ime")->asString(), F(q, "fir_mesto")->asString()};
}

// Has the open invoices of one partner worked out, for one side only. m_receivablesSide must be
// set beforehand, as openInvoices does: it switches on either customers or suppliers, never both.
// The state date and the last invoice date are both 31 December of the session's year.
void Tf_multikomp::postavi_zafirma(int firma)
{
    const data::Session session = m_shell.scope();
    ledger::Lookups(m_openitems.connection(), session, m_ledger).postavi_firma(firma);
    m_openitems.QMFtemp1.close();
    ledger::OpenItemsSettings s;
    s.partner = firma;
    s.customers = m_receivablesSide;
    s.suppliers = !m_receivablesSide;
    s.stateDate = QDate(session.godina, 12, 31);
    s.invoicesUpTo = s.stateDate;
    ledger::OpenItems(m_openitems, session).kup120220(s);
}

// Turns the partner's open items into the list of invoices a link takes. If they cannot be worked
// out, the user gets the message and the caller an empty list, with which it still goes on to set
// the link.
std::vector<LinkInvoice> Tf_multikomp::openInvoices(int firma, bool receivables)
{
    m_receivablesSide = receivables;
    std::vector<LinkInvoice> out;
    try {
        postavi_zafirma(firma);
    } catch (const ledger::OpenItemsError& e) {
        ui::dialogs().message(e.text());
        return out;
    }
    const data::MemTable& t = m_openitems.MFtemp;
    const char* saldo = receivables ? "saldo120" : "saldo220";
    // The table has separate columns for the two sides, so balance, invoice number and date must
    // all be picked by the same flag. The indexes are looked up once, before the loop.
    const int cSaldo = F(t, saldo)->index(), cFak = F(t, receivables ? "faktura120" : "faktura220")->index(),
              cDt = F(t, receivables ? "dt1" : "dt2")->index();
    for (int r = 0; r < t.rowCount(); ++r) {
        const Currency v = t.currencyAt(r, cSaldo);
        // Only invoices with something left to settle count: of balances 5,000, 0 and -300 just
        // the first is taken.
        if (v > Currency())
            out.push_back({t.valueAt(r, cFak).toString(), t.valueAt(r, cDt).toDate(), v});
    }
    return out;
}

// ---------------------------------------------------------------- the chain

void Tf_multikomp::Button2Click()
{
    // The start comes from the receivables under Claims and from the payables under Obligations.
    // The same flag then selects the side whose invoices are read.
    const bool claims = chosenModel() == CompensationModel::Claims;
    const std::optional<Candidate> partner = current(claims);
    if (!partner)
        return;
    const data::Session session = m_shell.scope();
    QString name, place;
    // A lookup of two fields gives a list with the name at 0 and the place at 1. If the clients
    // are not open or the client is not found, both texts stay empty and the chain starts all the
    // same.
    const QVariant client = m_clients.Qclients.isActive()
                                ? m_clients.Qclients.lookup(QStringLiteral("client"), session.client,
                                                            QStringLiteral("cl_ime;cl_mesto"))
                                : QVariant();
    if (client.isValid()) {
        name = client.toList().value(0).toString();
        place = client.toList().value(1).toString();
    }
    // The callback may be unset or give no valid date; 1 January of the session's year is then
    // used, 01.01.2024 for 2024.
    const QDate from = ledgerPeriodFrom ? ledgerPeriodFrom() : QDate();
    chain.handDate = from.isValid() ? from : QDate(session.godina, 1, 1);
    const std::vector<LinkInvoice> invoices = openInvoices(partner->firma, claims);
    chain.start(name, place, invoices, partner->ime, partner->mesto);
    showAmounts();
}

// Puts the current partner of the starting list in second place by name and town only. Unlike
// Button2Click it reads no invoices.
void Tf_multikomp::Button3Click()
{
    const std::optional<Candidate> partner = current(chosenModel() == CompensationModel::Claims);
    if (!partner)
        return;
    chain.setSecond(partner->ime, partner->mesto);
    showAmounts();
}

void Tf_multikomp::Button4Click()
{
    // addMiddle answers with a text when it refuses the link, and the text is shown as it is. On
    // success it returns nothing and the focus moves to the chain's grid, where the firm and town
    // can be typed.
    if (const std::optional<QString> refusal = chain.addMiddle()) {
        ui::dialogs().message(*refusal);
        return;
    }
    DBGrid3->setFocus();
}

// Closes the chain with a partner from the list opposite to the starting one, hence the negated
// flag both for the partner and for the invoices. Under Claims these are the payables.
void Tf_multikomp::Button5Click()
{
    const bool claims = chosenModel() == CompensationModel::Claims;
    const std::optional<Candidate> partner = current(!claims);
    if (!partner)
        return;
    const std::vector<LinkInvoice> invoices = openInvoices(partner->firma, !claims);
    chain.setEnd(partner->ime, partner->mesto, invoices);
    showAmounts();
}

void Tf_multikomp::normaliziraj()
{
    chain.normaliziraj();
    showAmounts();
}

// The chain learns of the new model before showAmounts reads the figures from it. The lists change
// places in between, to match the new roles.
void Tf_multikomp::postavi_ekran()
{
    const CompensationModel m = chosenModel();
    chain.setModel(m);
    placeLists();
    showAmounts();
}

// Keeps the starting list on the left in either model, which the tooltips of Button2 and Button5
// rely on. Both panels are taken out first because addWidget appends at the end. removeWidget does
// not delete them: they remain children of the same container.
void Tf_multikomp::placeLists()
{
    const bool claims = chosenModel() == CompensationModel::Claims;
    m_lists->removeWidget(m_left120);
    m_lists->removeWidget(m_right220);
    m_lists->addWidget(claims ? m_left120 : m_right220, 1);
    m_lists->addWidget(claims ? m_right220 : m_left120, 1);
}

// Both figures are read from the chain each time and nothing is cached here. Commands that alter
// the chain directly therefore call this afterwards.
void Tf_multikomp::showAmounts()
{
    Label4->setText(core::formatFloat(QStringLiteral("#,##0"), chain.amount()));
    Label5->setText(core::formatFloat(QStringLiteral("#,##0"), chain.largestCompensated()));
}

// The pages are built for the chosen model, and the labels are refreshed before the preview opens.
// The report is moved into the preview, so pages must not be used after that call.
void Tf_multikomp::Button6Click()
{
    report::PreparedReport pages = chain.statement(chosenModel());
    showAmounts();
    shell::openPreview(std::move(pages), QStringLiteral("frxMulticomp"));
}

// Empties the chain but leaves the candidate lists and their current rows alone. Label3 is set to
// 0 by hand and shows the pair's amount again after the next click on a candidate.
void Tf_multikomp::Label6Click()
{
    chain.reset();
    showAmounts();
    Label3->setText(QStringLiteral("0"));
}

} // namespace kovra::money
