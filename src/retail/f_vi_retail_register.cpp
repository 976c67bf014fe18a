// The fiscal register outside the bills: the cash invoice of an outgoing
// document (the sub-tab "Фискален" of the outgoing tab), the balancing
// amounts of the page "Прегледи", and the register's reports and service
// operations from both places, with the COM test.

#include "retail/f_vi_retail.h"

#include "data/fields.h"
#include "data/guard.h"
#include "devices/dispatch.h"
#include "devices/kinds.h"
#include "devices/transport.h"
#include "goods/dm1_goods.h"
#include "retail/dm1_retail.h"
#include "retail/fiscal.h"
#include "sales/dm1_sales.h"
#include "sales/f_vi_outgoing.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>

namespace kovra::retail {

using core::Currency;
using data::F;
using data::hasRows;
using data::text;

namespace {

// The kinds of outgoing documents that go to the register.
bool cashInvoiceKind(const QString& dok)
{
    static const QStringList kinds{QStringLiteral("isk"), QStringLiteral("povK"), QStringLiteral("DP"),
                                   QStringLiteral("is2k"), QStringLiteral("fnod"), QStringLiteral("avf")};
    // The comparison is case-sensitive and nothing is trimmed, so "povK" matches while "povk" does
    // not.
    return kinds.contains(dok);
}

// A short-report date typed as ddMMyy: six digits forming a real date.
std::optional<QDate> shortReportDate(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.size() != 6)
        return std::nullopt;
    // The digits are checked one by one because toInt returns 0 for text it cannot read: without
    // this, "0103ab" would pass as 1 March 2000.
    for (QChar c : t)
        if (!c.isDigit())
            return std::nullopt;
    // The two-digit year always lands in 2000 to 2099. For "050324" the pieces are day 05, month
    // 03 and year 24, giving 5 March 2024.
    const QDate d(2000 + t.mid(4, 2).toInt(), t.mid(2, 2).toInt(), t.left(2).toInt());
    // Six digits can still name no day: "310224" asks for 31 February, which QDate reports as
    // invalid.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// Starts a request with only its kind set; the other fields keep their defaults. Callers whose
// report needs more fill in amount, from and to, or now before passing it to registerReport.
devices::ReportRequest requestOf(devices::RegisterReport what)
{
    devices::ReportRequest r;
    r.what = what;
    return r;
}

} // namespace

// ------------------------------------------------------------------ the page "Прегледи"

void RetailTab::buildRegister()
{
    QWidget* page = subPages[kSubReviews];
    // The page must already carry a box layout, since both group boxes are added to it at the end
    // of this method.
    auto* box = qobject_cast<QBoxLayout*>(page->layout());

    auto amountBox = [this](const char* name) {
        auto* e = create<QLineEdit>(name, QStringLiteral("0"));
        e->setMaximumWidth(90);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    // The handler is a pointer to a member function, and its result is dropped here. That lets one
    // helper serve handlers returning FiscalDone as well as those returning void, such as
    // Button250Click.
    auto button = [this](const char* name, const char* caption, auto handler) {
        auto* b = create<QPushButton>(name, QString::fromUtf8(caption));
        ui::onClick(b, [this, handler] { (this->*handler)(); });
        return b;
    };
    Edit51 = amountBox("Edit51");
    Edit52 = amountBox("Edit52");
    Edit53 = amountBox("Edit53");
    Edit87 = amountBox("Edit87");
    Button209 = button("Button209", "Пушти низ фискален износ за порамнување", &RetailTab::Button209Click);
    Button209->setToolTip(QStringLiteral("Директно пуштање на промет низ фискален принтер"));
    auto* balancing = new QGroupBox(QStringLiteral("Износ за порамнување"), page);
    auto* bg = new QGridLayout(balancing);
    // The order here only sets the columns on screen. Button209Click pairs the same four boxes
    // with their rates again, so a box given another rate has to be changed in both places.
    const std::pair<const char*, QLineEdit*> rates[] = {{"0 %", Edit51}, {"5 %", Edit52}, {"18 %", Edit53}, {"10 %", Edit87}};
    int col = 0;
    for (const auto& [caption, edit] : rates) {
        bg->addWidget(new QLabel(QString::fromUtf8(caption), balancing), 0, col);
        bg->addWidget(edit, 1, col);
        ++col;
    }
    // After the four rates col is 4, so the button stands right of the last box, in the row of the
    // edits, and column 5 takes the spare width.
    bg->addWidget(Button209, 1, col);
    bg->setColumnStretch(col + 1, 1);

    CheckBox79 = create<QCheckBox>("CheckBox79", QStringLiteral("Може нулирање на каса"));
    ui::onClick(CheckBox79, [this] { CheckBox79Click(); });
    Button51 = button("Button51", "Дневен финансиски извештај со Нулирање !!!", &RetailTab::Button51Click);
    // Starts disabled to match the unticked CheckBox79; from then on CheckBox79Click keeps the two
    // in step.
    Button51->setEnabled(false);
    Button52 = button("Button52", "Контролен финансиски извештај", &RetailTab::Button52Click);
    Edit13 = amountBox("Edit13");
    Button53 = button("Button53", "Службени пари", &RetailTab::Button53Click);
    Edit59 = create<QLineEdit>("Edit59");
    Edit60 = create<QLineEdit>("Edit60");
    for (QLineEdit* e : {Edit59, Edit60}) {
        e->setMaximumWidth(70);
        e->setPlaceholderText(QStringLiteral("ddMMyy"));
    }
    // Runs the same handler as Button110 of the outgoing tab. That handler reads Edit27 and
    // Edit28, not the two boxes beside this button, which is why their text is copied over at the
    // end of this method.
    Button216 = button("Button216", "Скратен фин. ddMMyy", &RetailTab::Button110Click);
    Button217 = button("Button217", "Подеси време", &RetailTab::Button217Click);
    Button250 = button("Button250", "Тест COM", &RetailTab::Button250Click);
    Button250->setToolTip(QStringLiteral("Тест на сериска порта за фискален принтер"));
    DBText159 = boundText("DBText159", &m_shell.DQcomp, "vidfisk");
    DBText160 = boundText("DBText160", &m_shell.DQcomp, "port");
    ListBox2 = create<QListWidget>("ListBox2");
    ListBox2->setMaximumHeight(90);
    ListBox2->setMaximumWidth(160);
    // These three stay hidden until Button250Click shows them, and it switches them together.
    for (QWidget* w : std::initializer_list<QWidget*>{DBText159, DBText160, ListBox2})
        w->setVisible(false);

    auto* reports = new QGroupBox(QStringLiteral("Фискален принтер"), page);
    auto* rg = new QGridLayout(reports);
    rg->addWidget(CheckBox79, 0, 0);
    rg->addWidget(Button51, 0, 1, 1, 2);
    rg->addWidget(Button52, 0, 3, 1, 2);
    rg->addWidget(Edit13, 1, 0, Qt::AlignRight);
    rg->addWidget(Button53, 1, 1);
    rg->addWidget(Edit59, 1, 2);
    rg->addWidget(Edit60, 1, 3);
    rg->addWidget(Button216, 1, 4);
    rg->addWidget(Button217, 2, 0);
    rg->addWidget(Button250, 2, 1);
    rg->addWidget(DBText159, 2, 2);
    rg->addWidget(DBText160, 2, 3);
    rg->addWidget(ListBox2, 2, 4);
    rg->setColumnStretch(5, 1);

    box->addWidget(balancing);
    box->addWidget(reports);
    box->addStretch(1);

    // The register's own boxes, also when the outgoing tab is not there:
    // the sub-tab "Фискален" shows them (installOutgoing).
    Edit11 = create<QLineEdit>("Edit11", QStringLiteral("0"));
    Edit27 = create<QLineEdit>("Edit27");
    Edit28 = create<QLineEdit>("Edit28");
    for (QLineEdit* e : {Edit11, Edit27, Edit28}) {
        e->setMaximumWidth(80);
        e->setVisible(false);
    }
    // The copy goes one way: typing in Edit59 or Edit60 overwrites Edit27 or Edit28, but a date
    // typed in the outgoing tab does not come back here. Edit13 has no such link; Button53Click
    // copies it at the moment of the click.
    connect(Edit59, &QLineEdit::textChanged, Edit27, &QLineEdit::setText);
    connect(Edit60, &QLineEdit::textChanged, Edit28, &QLineEdit::setText);
}

// Adds the sub-tab and wires it to the sales data. buildRegister must have run before, because
// Edit11, Edit27 and Edit28 are created there and only moved here. The reference is kept as a
// plain pointer, so the outgoing tab has to outlive its use in this class.
void RetailTab::installOutgoing(sales::OutgoingTab& out)
{
    m_outgoing = &out;
    auto* page = new QWidget(out.PageControl1);
    page->setObjectName(QStringLiteral("TabFiscal"));
    out.PageControl1->addTab(page, QStringLiteral("Фискален"));
    out.subTabs.push_back(page);

    auto button = [this, page](const char* name, const char* caption, auto handler) {
        auto* b = create<QPushButton>(name, QString::fromUtf8(caption));
        b->setParent(page);
        ui::onClick(b, [this, handler] { (this->*handler)(); });
        return b;
    };
    DBEdit68 = create<ui::DBEdit>("DBEdit68");
    DBEdit68->setParent(page);
    DBEdit68->setDataSource(&m_goods.DQizlez1);
    DBEdit68->setDataField(QStringLiteral("tros6"));
    DBEdit68->setPostOnExit(true);
    DBEdit68->setMaximumWidth(100);
    DBEdit68->onExit = [this] { DBEdit68Exit(); };
    DBTextPlatgot = boundText("DBTextPlatgot", &m_goods.DQizlez1, "platgot");
    DBTextPlatgot->setParent(page);
    Image20 = button("Image20", "= картичка", &RetailTab::Image20Click);
    Image20->setToolTip(QStringLiteral("Целиот износ на картичка"));
    Button47 = button("Button47", "На фискален", &RetailTab::Button47Click);
    Button48 = button("Button48", "Дневен финансиски извештај со Нулирање", &RetailTab::Button48Click);
    Button49 = button("Button49", "Контролен финансиски извештај", &RetailTab::Button49Click);
    Button50 = button("Button50", "Службени пари", &RetailTab::Button50Click);
    Button110 = button("Button110", "Скратен фин. ddMMyy", &RetailTab::Button110Click);
    // setVisible has to follow setParent: these boxes were hidden when created, Qt also hides a
    // widget that changes its parent, and a layout does not show a widget that was hidden
    // explicitly.
    for (QLineEdit* e : {Edit11, Edit27, Edit28}) {
        e->setParent(page);
        e->setVisible(true);
    }

    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Фискален принтер"), page), 0, 0);
    grid->addWidget(Image20, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Картичка"), page), 0, 2);
    grid->addWidget(DBEdit68, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Во готово"), page), 0, 4);
    grid->addWidget(DBTextPlatgot, 0, 5);
    grid->addWidget(Button47, 0, 6);
    grid->addWidget(Button48, 1, 0, 1, 3);
    grid->addWidget(Button49, 1, 3, 1, 3);
    grid->addWidget(Edit11, 2, 0);
    grid->addWidget(Button50, 2, 1);
    grid->addWidget(Edit27, 2, 2);
    grid->addWidget(Edit28, 2, 3);
    grid->addWidget(Button110, 2, 4, 1, 2);
    grid->setColumnStretch(7, 1);
    grid->setRowStretch(3, 1);

    // Button47 and "Фискална" follow the document kind and the workstation.
    for (data::Dataset* ds : std::initializer_list<data::Dataset*>{&m_goods.Qdok_iz, &m_shell.Qcomp}) {
        // These three signals share one slot form, while currentChanged carries a row number and
        // is connected separately. Passing this as context ends the connections together with the
        // tab.
        for (auto signal : {&data::Dataset::opened, &data::Dataset::rowsReset, &data::Dataset::closed})
            connect(ds, signal, this, [this] { ui::guard([this] { fiscalVisibility(); }); });
        connect(ds, &data::Dataset::currentChanged, this, [this](int) { ui::guard([this] { fiscalVisibility(); }); });
    }
    // The signals report only later changes, so the state for the data already open is set once
    // here.
    fiscalVisibility();
}

// Shows Button47 and the outgoing tab's DBCheckBox16 only when the current document kind is one
// for the register and the workstation row names a register kind in vidfisk. Both rows are tested
// with hasRows before their fields are read, and a blank vidfisk counts as no register.
void RetailTab::fiscalVisibility()
{
    if (!m_outgoing || !Button47)
        return;
    const bool shown = hasRows(m_goods.Qdok_iz) && cashInvoiceKind(text(m_goods.Qdok_iz, "dok"))
        && hasRows(m_shell.Qcomp) && !text(m_shell.Qcomp, "vidfisk").trimmed().isEmpty();
    Button47->setVisible(shown);
    m_outgoing->DBCheckBox16->setVisible(shown);
}

// ------------------------------------------------------------------ cash invoice

void RetailTab::Image20Click()
{
    data::Query& h = m_goods.Qizlez1;
    if (!hasRows(h) || !data::startEdit(h))
        return;
    // The amount is rounded exactly as in Button47Click, so there dolguva minus tros6 comes to 0
    // and nothing is left to pay in cash.
    F(h, "tros6")->setAsLargeInt(F(h, "dolguva_f")->asCurrency().roundToUnits());
    m_sales.Qizapdate();
    if (m_outgoing)
        m_outgoing->DBGrid10->setFocus();
}

void RetailTab::DBEdit68Exit()
{
    if (m_outgoing)
        m_outgoing->DBGrid10->setFocus();
}

// Registers the current document as a cash invoice. Checks come first and give Refused with
// nothing sent; a job with no receipts or a bill that did not go out gives NothingSent; only a
// sent bill gives Sent and marks the document.
FiscalDone RetailTab::Button47Click()
{
    data::Query& h = m_goods.Qizlez1;
    data::Query& lines = m_goods.Qizlez2;
    if (!m_outgoing || !hasRows(h) || !m_outgoing->CheckBox1->isChecked())
        return FiscalDone::Refused;
    // A document with anything in nalog is refused without a message, like the checks just before
    // and after this one.
    if (!text(h, "nalog").trimmed().isEmpty())
        return FiscalDone::Refused;
    // The rights come from the current activation and are put into this local session, on which
    // the write check for the issuing right is then made.
    data::Session s = m_shell.scope();
    s.rights = m_shell.activation.current().rights;
    if (data::writeRefusal(s, sales::Dm1Sales::issueRight(), data::WriteScope::Year))
        return FiscalDone::Refused;
    const qint64 dolguva = F(h, "dolguva_f")->asCurrency().roundToUnits();
    const qint64 tros6 = F(h, "tros6")->asLargeInt();
    // The limit is tested on the part not paid by card: with 5000 due and 3000 on card, 2000 is
    // tested. The absolute value makes a negative document count by its size.
    if (stop_fiskalna(std::abs(dolguva - tros6))) {
        ui::dialogs().message(kCashLimit + u' ' + QString::number(dolguva));
        return FiscalDone::Refused;
    }
    if (F(h, "fisk")->asInteger() == 1) {
        ui::dialogs().message(kAlreadySent);
        return FiscalDone::Refused;
    }
    const QString kind = text(m_shell.Qcomp, "vidfisk").trimmed();
    const int port = fiscal::port(F(m_shell.Qcomp, "port")->asInteger(), text(m_shell.Qcomp, "fport"));

    // A line still being edited is posted first, so that the loop reads its final values and does
    // not move off an open edit.
    if (data::editing(lines))
        lines.post();
    std::vector<fiscal::DocumentLine> docLines;
    if (lines.isActive()) {
        // The loop moves the cursor of the dataset the screen shows. Controls are disabled so they
        // do not follow it, and the bookmark brings the user back to the same line; both must be
        // undone before leaving this block.
        lines.disableControls();
        const auto here = lines.bookmark();
        for (lines.first(); !lines.eof(); lines.next()) {
            fiscal::DocumentLine l;
            l.iznos02 = F(lines, "iznos02")->asCurrency();
            l.opis_item = text(lines, "opis_item");
            l.opis = text(lines, "opis");
            l.ddvt = F(lines, "ddvt")->asInteger();
            // A line without an item number keeps the default mk of DocumentLine instead of the
            // value in the dataset.
            if (!text(lines, "itemno").trimmed().isEmpty())
                l.mk = F(lines, "mk")->asInteger();
            l.kol0 = F(lines, "kol0")->asCurrency();
            l.cena02 = F(lines, "cena02")->asCurrency();
            docLines.push_back(l);
        }
        if (lines.bookmarkValid(here))
            lines.gotoBookmark(here);
        lines.enableControls();
    }
    const int pob = F(m_goods.Qdok_iz, "pob")->asInteger();
    const bool outsideVat = m_clients.clientFlag(QStringLiteral("neddv")) == 1;
    const fiscal::Receipts receipts = fiscal::buildCashInvoice(kind, docLines, pob, outsideVat);
    // The dispatcher is asked before anything is sent whether this register kind takes that many
    // regular and void lines. A non-empty answer is the reason, shown to the user as it stands.
    if (const QString why = devices::FiscalDispatch::refusal(kind, receipts.regularLines, receipts.voidLines);
        !why.isEmpty()) {
        ui::dialogs().message(why);
        return FiscalDone::Refused;
    }
    if (receipts.regular.empty() && receipts.storno.empty()) {
        ui::dialogs().message(kNothingToRegister);
        return FiscalDone::NothingSent;
    }

    devices::FiscalJob job;
    job.kind = kind;
    job.port = port;
    job.bill = text(h, "dokbroj1");
    job.regular = receipts.regular;
    job.storno = receipts.storno;
    // With 1250 due and 1000 on card, card is 1000 and cash 250. If the card amount exceeds the
    // total, max holds cash at 0 rather than below it. Without a positive card amount both fields
    // keep their defaults.
    if (tros6 > 0) {
        job.card = Currency::fromUnits(tros6);
        job.cash = Currency::fromUnits(std::max<qint64>(dolguva - tros6, 0));
    }
    job.context = devices::ReceiptContext::fromSettings();
    job.context.shift = m_vi.Edit9->text();
    job.context.billTotal = dolguva;
    if (kind == u"DS")
        job.writers = QStringLiteral("D12");
    // Problems and success are read separately: a job may report problems and still have its bill
    // sent, so the messages are shown before billSent decides the result.
    const devices::FiscalOutcome outcome = dispatch().send(job);
    if (!outcome.problems.isEmpty())
        ui::dialogs().message(outcome.problems.join(u'\n'));
    if (!outcome.billSent())
        return FiscalDone::NothingSent;
    // The mark is set only after the bill has gone out, so a failed sending leaves the document
    // open for another try. Once fisk is 1, the check near the top of this method refuses it.
    if (data::startEdit(h)) {
        F(h, "fisk")->setAsInteger(1);
        m_sales.Qizapdate();
    }
    return FiscalDone::Sent;
}

// ------------------------------------------------------------------ balancing amounts

FiscalDone RetailTab::Button209Click()
{
    // Sends typed amounts per tax rate with no document behind them, so there is no bill number,
    // card split or sent mark. The amounts become receipts in buildBalancing and then take the
    // same way through dispatch as a cash invoice.
    const QString kind = text(m_shell.Qcomp, "vidfisk").trimmed();
    const int port = fiscal::port(F(m_shell.Qcomp, "port")->asInteger(), text(m_shell.Qcomp, "fport"));
    fiscal::Balancing amounts;
    const std::pair<QLineEdit*, qint64*> boxes[] = {
        {Edit51, &amounts.rate0}, {Edit52, &amounts.rate5}, {Edit53, &amounts.rate18}, {Edit87, &amounts.rate10}};
    // All four boxes must hold whole numbers before anything goes further. The first one that does
    // not gets the focus, and the typed amounts stay as they are.
    for (const auto& [edit, amount] : boxes) {
        const auto n = fiscal::wholeNumber(edit->text());
        if (!n) {
            ui::dialogs().message(kNotWholeNumber);
            edit->setFocus();
            return FiscalDone::Refused;
        }
        *amount = *n;
    }
    // The limit applies to the four amounts added together, not to each rate: 3000 at 5 % and 4000
    // at 18 % are tested as 7000.
    if (stop_fiskalna(std::abs(amounts.sum()))) {
        ui::dialogs().message(kCashLimit);
        return FiscalDone::Refused;
    }
    // For this kind the method ends without a message and before the boxes are reset.
    if (kind == u"VI")
        return FiscalDone::NothingSent;
    const bool outsideVat = m_clients.clientFlag(QStringLiteral("neddv")) == 1;
    const fiscal::Receipts receipts = fiscal::buildBalancing(kind, amounts, outsideVat);
    FiscalDone done = FiscalDone::NothingSent;
    if (!receipts.regular.empty() || !receipts.storno.empty()) {
        devices::FiscalJob job;
        job.kind = kind;
        job.port = port;
        job.regular = receipts.regular;
        job.storno = receipts.storno;
        job.context = devices::ReceiptContext::fromSettings();
        job.context.shift = m_vi.Edit9->text();
        job.context.billTotal = amounts.sum();
        if (kind == u"DS")
            job.writers = QStringLiteral("D12");
        const devices::FiscalOutcome outcome = dispatch().send(job);
        if (!outcome.problems.isEmpty())
            ui::dialogs().message(outcome.problems.join(u'\n'));
        if (outcome.billSent())
            done = FiscalDone::Sent;
    }
    // Reached after the attempt whatever its outcome, also when there was no receipt to send. With
    // the boxes back at 0, a second click does not repeat the amounts.
    for (QLineEdit* e : {Edit51, Edit52, Edit53, Edit87})
        e->setText(QStringLiteral("0"));
    return done;
}

// ------------------------------------------------------------------ the register's reports

devices::FiscalDispatch RetailTab::dispatch()
{
    // A new dispatcher is built for each call and used at once. Its status callback holds this, so
    // a dispatcher must not be kept beyond the life of the tab; m_fiscalLibrary must be set by
    // then.
    devices::FiscalDispatch d(*m_fiscalLibrary);
    d.status = [this](const QString& t) { m_vi.StatusBar1->showMessage(t); };
    return d;
}

// The common end of the report buttons: it takes register kind and port from the workstation row,
// sends the request and shows any problems. The callers have already checked what the user typed.
FiscalDone RetailTab::registerReport(const devices::ReportRequest& request)
{
    const QString kind = text(m_shell.Qcomp, "vidfisk").trimmed();
    const int compPort = F(m_shell.Qcomp, "port")->asInteger();
    // Setting the clock uses the workstation's port alone, with 0 read as 1, so 0 gives 1 and 3
    // stays 3. Other requests let fiscal::port decide from port and fport together.
    const int port = request.what == devices::RegisterReport::Clock ? (compPort == 0 ? 1 : compPort)
                                                                     : fiscal::port(compPort, text(m_shell.Qcomp, "fport"));
    const devices::FiscalOutcome outcome = dispatch().sendReport(kind, port, request);
    if (!outcome.problems.isEmpty())
        ui::dialogs().message(outcome.problems.join(u'\n'));
    return outcome.regularSent ? FiscalDone::Sent : FiscalDone::NothingSent;
}

FiscalDone RetailTab::Button48Click() { return registerReport(requestOf(devices::RegisterReport::Daily)); }

FiscalDone RetailTab::Button49Click() { return registerReport(requestOf(devices::RegisterReport::Control)); }

// Reads the amount from Edit11, also when the click came from the page "Прегледи", since
// Button53Click copies its own box there first.
FiscalDone RetailTab::Button50Click()
{
    const auto n = fiscal::wholeNumber(Edit11->text());
    if (!n) {
        ui::dialogs().message(kNotWholeNumber);
        return FiscalDone::Refused;
    }
    devices::ReportRequest r = requestOf(devices::RegisterReport::ServiceMoney);
    r.amount = *n;
    return registerReport(r);
}

// Serves the buttons of both places through Edit27 and Edit28. Registers driven by the library
// leave quietly before the dates are looked at; for the others both dates must be valid, or
// nothing is sent.
FiscalDone RetailTab::Button110Click()
{
    const QString kind = text(m_shell.Qcomp, "vidfisk").trimmed();
    if (devices::drivenByLibrary(kind))
        return FiscalDone::NothingSent;
    const auto from = shortReportDate(Edit27->text());
    const auto to = shortReportDate(Edit28->text());
    if (!from || !to) {
        ui::dialogs().message(kBadShortDates);
        return FiscalDone::Refused;
    }
    devices::ReportRequest r = requestOf(devices::RegisterReport::ShortReport);
    r.from = *from;
    r.to = *to;
    return registerReport(r);
}

FiscalDone RetailTab::Button217Click()
{
    devices::ReportRequest r = requestOf(devices::RegisterReport::Clock);
    r.now = m_shell.clock();
    return registerReport(r);
}

void RetailTab::Button250Click()
{
    // The list's own hidden state decides for all three widgets, so each click turns them on or
    // off together. isHidden tells whether the widget itself was hidden, whereas isVisible would
    // also depend on its parents.
    const bool show = ListBox2->isHidden();
    for (QWidget* w : std::initializer_list<QWidget*>{DBText159, DBText160, ListBox2})
        w->setVisible(show);
    ListBox2->clear();
    // If serialPorts is set, its names replace those found on the machine. The list is filled anew
    // at each click, so a port plugged in meanwhile appears the next time it is shown.
    ListBox2->addItems(serialPorts ? serialPorts() : devices::serialPortNames());
}

FiscalDone RetailTab::Button51Click()
{
    // Tested here as well as through the disabled button, because the method can also be called
    // directly.
    if (!CheckBox79->isChecked())
        return FiscalDone::Refused;
    const FiscalDone done = Button48Click();
    // The permission holds for one report: the tick is removed whether or not the report was sent.
    // setChecked does not emit clicked, so the handler is called by hand to disable Button51
    // again.
    CheckBox79->setChecked(false);
    CheckBox79Click();
    return done;
}

void RetailTab::CheckBox79Click() { Button51->setEnabled(CheckBox79->isChecked()); }

FiscalDone RetailTab::Button52Click() { return Button49Click(); }

FiscalDone RetailTab::Button53Click()
{
    // Button50Click reads only Edit11, so the amount is placed there first, replacing what the
    // outgoing tab showed. Checking for a whole number is left to that method.
    Edit11->setText(Edit13->text());
    return Button50Click();
}

} // namespace kovra::retail
