// The tab "МДБ" of the tax-office forms window: the monthly profit-tax
// advances of the session's client and year, their posting and payment
// orders; and the VAT return's payment order of the tab "ДДВ-04".

#include "statutory/f_obrazci.h"

#include "core/errors.h"
#include "data/fields.h"
#include "ledger/posting/scheme.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "statutory/pp50.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QPointer>

namespace kovra::statutory {

using data::F;

// Runs the monthly profit-tax advances, from percentages and months to posting and payment orders.
// The controls are made once without data; openMdb binds them to the DM7 datasets whenever the tab
// becomes current, and closeMdb closes those datasets. Changes to the months end in
// mdb_sredikoloni, either directly through Image8Click or through the window's one-shot timer.
// Posting takes two steps that share m_mdbEntry: Button13Click builds and shows the entry,
// Button14Click writes it. The payment orders are made from the current VAT return or the current
// month.
void Tf_obrazci::buildMdbTab()
{
    auto* page = PageControl1->findChild<QWidget*>(QStringLiteral("TabSheet3"));
    delete page->layout();
    // The datasets' sources exist once DM7 does: the controls are bound as
    // the tab opens (openMdb).
    auto edit = [this](const char* name) {
        auto* e = create<ui::DBEdit>(name);
        e->setAlignment(Qt::AlignRight);
        ui::fitText(e, QStringLiteral("99.999.999"));
        return e;
    };
    DBEdit54 = edit("DBEdit54");
    DBEdit55 = edit("DBEdit55");
    DBEdit56 = edit("DBEdit56");
    DBEdit57 = edit("DBEdit57");
    DBEdit58 = edit("DBEdit58");
    DBTextSumPresmetano = create<ui::DBText>("DBTextSumPresmetano");
    DBTextSumPlateno = create<ui::DBText>("DBTextSumPlateno");
    DBTextSumNeiskoristeno = create<ui::DBText>("DBTextSumNeiskoristeno");
    DBGrid12 = create<ui::DBGrid>("DBGrid12");
    DBGrid12->addColumns({{"mesec", "мес", 36}, {"procent", "% рев", 60, false, "#0.00"}, {"procent2", "%", 70, true, "#,##0.00"}});
    DBGrid12->setMaximumWidth(200);
    DBGrid12->onDblClick = [this] { ui::guard([this] { DBGrid12DblClick(); }); };
    DBGrid13 = create<ui::DBGrid>("DBGrid13");
    DBGrid13->addColumns({{"mesec", "мес", 36},
                          {"procent2", "%", 60, true, "#,##0.00"},
                          {"presmetano", "Пресметано", 90, false, "#,##0"},
                          {"plateno", "Платено", 90, false, "#,##0"},
                          {"iskoristeno", "Искористено", 90, false, "#,##0"},
                          {"subneiskor", "субт.неиск.", 90, true, "#,##0"},
                          {"nalog", "Налог", 80}});
    // Leaving the months grid runs the same recalculation as the "⟳" command, so amounts typed
    // there reach the computed columns without a further click.
    DBGrid13->onExit = [this] { ui::guard([this] { Image8Click(); }); };
    DBEdit62 = create<ui::DBEdit>("DBEdit62");
    DBEdit63 = create<ui::DBEdit>("DBEdit63");
    DBEdit64 = create<ui::DBEdit>("DBEdit64");
    DBGrid14 = create<ui::DBGrid>("DBGrid14");
    DBGrid14->addColumns({{"nalog", "Налог", 70},
                          {"data", "Дата", 80},
                          {"konto", "Конто", 60},
                          {"opis", "Опис", 130},
                          {"dolguva", "Долгува", 90, true, "#,##0"},
                          {"pobaruva", "Побарува", 90, true, "#,##0"}});
    DBGrid14->setReadOnly(true);
    Button9 = create<QPushButton>("Button9", QStringLiteral("+1"));
    Button13 = create<QPushButton>("Button13", QStringLiteral("Контирај"));
    Button14 = create<QPushButton>("Button14", QStringLiteral("Спроведи"));
    // Stays off until Button13Click has built an entry that mayPost accepts.
    Button14->setEnabled(false);
    Button17 = create<QPushButton>("Button17", QStringLiteral("МДБ Образец"));
    const auto command = [this](const char* name, const QString& text, const QString& hint, std::function<void()> click) {
        // The inner lambda keeps its own copy of click, because the parameter is gone by the time
        // the label is clicked.
        return ui::asCommand(create<ui::ClickLabel>(name, text), hint, [click] { ui::guard(click); });
    };
    Label125 = command("Label125", QStringLiteral("Месечна ревалоризација"), QStringLiteral("Ги превзема коефициентите ако некој ги внел"),
                       [this] { Label125Click(); });
    Label135 = command("Label135", QStringLiteral("Налог"), QStringLiteral("Превземи налог од ДДВ-04"), [this] { Label135Click(); });
    // The argument is the mode: 1 prints the order, 2 sends it by e-mail.
    Label127 = command("Label127", QStringLiteral("ПП50"), QStringLiteral("Печати образец ПП50"), [this] { pp50_mdb(1); });
    Label128 = command("Label128", QStringLiteral("@"), QStringLiteral("ПП50 на меил"), [this] { pp50_mdb(2); });
    Image7 = command("Image7", QStringLiteral("▶ сите месеци"), QStringLiteral("Активирај ги сите месеци"), [this] { Image7Click(); });
    Image8 = command("Image8", QStringLiteral("⟳"), QStringLiteral("Освежи ја целата пресметка"), [this] { Image8Click(); });

    ui::Box tab = ui::Box::vertical(page);
    tab.add(new QLabel(QStringLiteral("<b>МЕСЕЧЕН ДАНОЧЕН БИЛАНС</b> — Пресметка на месечна аконтација на данок на добивка")));
    ui::Box body = tab.row(1);
    ui::Box year = body.column();
    ui::Fields fy = year.fields();
    fy.add(QStringLiteral("Тековна година: Годишна обврска"), DBEdit54);
    fy.add(QStringLiteral("Месеци"), DBEdit55);
    fy.add(QStringLiteral("Месечна обврска"), DBEdit56);
    fy.add(QStringLiteral("Остаток за пребивање"), DBEdit57);
    fy.add(QStringLiteral("Претходна година: Месечна обврска"), DBEdit58);
    year.row().add(Label125).stretch();
    year.add(DBGrid12, 1);
    ui::Box months = body.column(1);
    months.row().add(Button9).add(Image7).add(Image8).stretch().add(Label127).spacing(8).add(Label128);
    months.add(DBGrid13, 1);
    for (ui::DBText* t : {DBTextSumPresmetano, DBTextSumPlateno, DBTextSumNeiskoristeno}) {
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The width is reserved for a nine-digit negative total, so the row keeps its places as
        // the sums grow.
        t->setMinimumWidth(t->fontMetrics().horizontalAdvance(QStringLiteral("-999.999.999")));
    }
    months.row().add(new QLabel(QStringLiteral("<b>Вкупно:</b>"))).labelled(QStringLiteral("Пресметано"), DBTextSumPresmetano)
        .spacing(16).labelled(QStringLiteral("Платено"), DBTextSumPlateno).spacing(16)
        .labelled(QStringLiteral("Неискористено"), DBTextSumNeiskoristeno).stretch();
    ui::Box posting = months.row();
    posting.add(Label135).add(DBEdit62).spacing(12).labelled(QStringLiteral("Конто долгува"), DBEdit63)
        .labelled(QStringLiteral("Конто побарува"), DBEdit64).stretch().add(Button13).add(Button14).add(Button17);
    months.add(DBGrid14);
    DBGrid14->setFixedHeight(110);

    ui::onClick(Button9, [this] { Button9Click(); });
    ui::onClick(Button13, [this] { Button13Click(); });
    ui::onClick(Button14, [this] { Button14Click(); });
    ui::onClick(Button17, [this] { Button17Click(); });
    // The signal comes for every tab, so the page itself is compared. Comparing the widget and not
    // an index keeps this right if the tabs are reordered.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this, page](int) {
        if (PageControl1->currentWidget() == page)
            ui::guard([this] { openMdb(); });
    });
}

// Null when the window was given no function for the module, so callers test the result before
// using it.
Dm7Statutory* Tf_obrazci::mdb() { return m_dm7 ? &m_dm7() : nullptr; }

void Tf_obrazci::openMdb()
{
    Dm7Statutory* dm = mdb();
    if (!dm)
        return;
    // The data module outlives the window.
    dm->recalculationWanted = [w = QPointer<Tf_obrazci>(this)] {
        // The QPointer turns null when the window is destroyed, so a late call from the module
        // does nothing.
        if (w)
            w->startTimer1();
    };
    dm->monthNames = monthNames;
    // A function set from outside is kept; the default is filled in only once. It asks for the
    // module again at each call and tests Qmdb2, since the timer may fire after closeMdb has
    // closed the tables.
    if (!recalculateAdvances)
        recalculateAdvances = [this] {
            if (Dm7Statutory* d = mdb(); d && d->Qmdb2.isActive())
                d->mdb_sredikoloni();
        };
    // Each box with its source and field. DBEdit56 and DBEdit58 show the same field, mesobvrska,
    // but from different datasets: Qmdb1 for the current year and Qmdb12 for the previous one.
    const std::pair<ui::DBEdit*, std::pair<data::DataSource*, const char*>> edits[] = {
        {DBEdit54, {&dm->DQmdb1, "godisnaobvrska"}}, {DBEdit55, {&dm->DQmdb1, "zameseci"}},
        {DBEdit56, {&dm->DQmdb1, "mesobvrska"}},     {DBEdit57, {&dm->DQmdb1, "pretakontacija"}},
        {DBEdit58, {&dm->DQmdb12, "mesobvrska"}},    {DBEdit62, {&dm->DQmdb2, "nalog"}},
        {DBEdit63, {&dm->DQmdb_konta, "konto_dolguva"}}, {DBEdit64, {&dm->DQmdb_konta, "konto_pobaruva"}}};
    for (const auto& [e, source] : edits) {
        e->setDataSource(source.first);
        e->setDataField(QLatin1String(source.second));
    }
    // Entering a year's box of a client without its row makes the row;
    // leaving a box saves its row.
    for (auto [e, q] : {std::pair{DBEdit54, &dm->Qmdb1}, {DBEdit58, &dm->Qmdb12}}) {
        e->onEnter = [q] {
            if (q->isActive() && q->isEmpty()) {
                // The empty row is stored first and then reopened for editing, so the typed amount
                // changes an existing row. The isEmpty test keeps a second entry into the box from
                // adding another row.
                q->append();
                q->post();
                q->edit();
            }
        };
    }
    for (auto [e, q] : {std::pair{DBEdit54, &dm->Qmdb1}, {DBEdit55, &dm->Qmdb1}, {DBEdit56, &dm->Qmdb1}, {DBEdit57, &dm->Qmdb1},
                        {DBEdit58, &dm->Qmdb12}, {DBEdit62, &dm->Qmdb2}, {DBEdit63, &dm->Qmdb_konta}, {DBEdit64, &dm->Qmdb_konta}})
        e->onExit = [q] {
            // The handlers stay attached after closeMdb, so a box may be left while its dataset is
            // closed.
            if (q->isActive())
                q->checkBrowseMode();
        };
    for (auto [t, field] : {std::pair{DBTextSumPresmetano, "sumpresmetano"}, {DBTextSumPlateno, "sumplateno"},
                            {DBTextSumNeiskoristeno, "sumneiskoristeno"}}) {
        // The totals are fields of the year's row in Qmdb1; the window does no adding up of its
        // own.
        t->setDataSource(&dm->DQmdb1);
        t->setDataField(QLatin1String(field));
    }
    DBGrid12->setDataSource(&dm->DQmdbpr);
    DBGrid13->setDataSource(&dm->DQmdb2);
    // Opened only after the callbacks and controls are bound, so a recalculation requested while
    // the rows load already finds its way to the timer.
    dm->openMdb();
    m_mdbOpened = true;
}

void Tf_obrazci::closeMdb()
{
    // Without this test, closing a window whose tab was never shown would still ask for the
    // module. Clearing the flag makes a second call do nothing.
    if (!m_mdbOpened)
        return;
    m_mdbOpened = false;
    if (Dm7Statutory* dm = mdb())
        for (data::Query* q : {&dm->Qmdb2, &dm->Qmdb1, &dm->Qmdb12, &dm->Qmdbpr, &dm->Qmdb_konta})
            q->close();
}

void Tf_obrazci::Button9Click()
{
    Dm7Statutory* dm = mdb();
    if (!dm || !dm->Qmdb2.isActive())
        return;
    dm->Qmdb2.append();
    // The row is posted at once and no field is set here. Focus then moves to the grid, where the
    // operator fills it in, and leaving the grid recalculates.
    dm->Qmdb2.post();
    DBGrid13->setFocus();
}

void Tf_obrazci::DBGrid12DblClick()
{
    Dm7Statutory* dm = mdb();
    if (!dm || !data::hasRows(dm->Qmdbpr))
        return;
    // The percentage row's own month decides which month is asked for: a double click on the row
    // with mesec 3 passes 3, and the recalculation follows.
    dm->advances().ensureMonth(dm->session(), data::number(dm->Qmdbpr, "mesec"));
    Image8Click();
}

void Tf_obrazci::Image7Click()
{
    Dm7Statutory* dm = mdb();
    if (!dm)
        return;
    dm->advances().activateAll(dm->session());
    Image8Click();
}

void Tf_obrazci::Image8Click()
{
    Dm7Statutory* dm = mdb();
    // Also reached from the grid's exit and from the commands that add months, so a missing module
    // or closed table is passed over quietly.
    if (dm && dm->Qmdb2.isActive())
        dm->mdb_sredikoloni();
}

void Tf_obrazci::Label125Click()
{
    Dm7Statutory* dm = mdb();
    if (!dm)
        return;
    // The percentages come from the template tenant. They are not written through Qmdbpr, hence
    // the refresh before the grid can show them; the returned count goes to the status bar.
    const int added = dm->advances().takePercentages(dm->session(), ledger::SchemeStore::templateTenant());
    dm->Qmdbpr.refresh();
    status(QStringLiteral("Превземени месеци: %1").arg(added));
}

void Tf_obrazci::Label135Click()
{
    Dm7Statutory* dm = mdb();
    if (!dm || !data::hasRows(dm->Qmdb2) || !data::hasRows(m_dm5.Qddv04A))
        return;
    // Copies the voucher of the VAT return current in the first tab into the current month,
    // replacing any voucher already there. Both datasets need a row.
    data::putPosted(dm->Qmdb2, "nalog", data::text(m_dm5.Qddv04A, "nalog"));
}

void Tf_obrazci::Button13Click()
{
    // The previous entry is dropped before anything can fail. Every early return below then leaves
    // the button off and nothing to post, so an entry built for another month cannot be written by
    // mistake.
    Button14->setEnabled(false);
    m_mdbEntry.clear();
    Dm7Statutory* dm = mdb();
    if (!dm || !data::hasRows(dm->Qmdb2))
        return;
    // The entry is built from the month's id, not from the values in the grid, so an unsaved edit
    // has to be stored first or it would be missing from the entry.
    dm->Qmdb2.checkBrowseMode();
    try {
        m_mdbEntry = dm->advances().entry(dm->session(), data::number(dm->Qmdb2, "idmdb2"),
                                          data::text(dm->Qmdb_konta, "konto_dolguva"),
                                          data::text(dm->Qmdb_konta, "konto_pobaruva"));
    } catch (const core::KovraError& e) {
        ui::dialogs().warning(e.text());
        return;
    }
    // The entry is shown whether or not it may be posted; only the button depends on mayPost.
    if (showEntry)
        showEntry(m_mdbEntry);
    Button14->setEnabled(MonthlyAdvances::mayPost(m_mdbEntry));
}

void Tf_obrazci::Button14Click()
{
    // Besides passing mayPost, the entry needs a voucher number on its first line; without one the
    // click ends with no message.
    if (!MonthlyAdvances::mayPost(m_mdbEntry) || m_mdbEntry.front().dokbroj1.isEmpty())
        return;
    // Made anew at each click, so the posting scope follows the session as it is now.
    ledger::PostingService service(m_dm5.Qddv04A.connection(), ledger::PostingScope::fromSession(m_dm5.session()));
    try {
        MonthlyAdvances::post(m_mdbEntry, service);
    } catch (const core::KovraError& e) {
        ui::dialogs().warning(e.text());
        return;
    }
    // Turned off only after success, so the same entry is not written twice by a second click.
    // After a failure the button stays on and the operator can try again.
    Button14->setEnabled(false);
    if (showLedger)
        showLedger();
}

void Tf_obrazci::Button17Click()
{
    Dm7Statutory* dm = mdb();
    if (!dm || !data::hasRows(dm->Qmdb2))
        return;
    const data::Session s = dm->session();
    data::reopen(dm->Qmdb2r, {{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}, {"mesec", data::number(dm->Qmdb2, "mesec")}});
    // Closes the report's dataset on every way out, also when printing throws. The print function
    // must therefore have finished reading it when it returns.
    const auto close = qScopeGuard([dm] { dm->Qmdb2r.close(); });
    if (printMdbForm)
        printMdbForm();
}

void Tf_obrazci::pp50(int mode)
{
    const data::Query& a = m_dm5.Qddv04A;
    if (!data::hasRows(a) || !data::hasRows(m_clients.Qclients))
        return;
    try {
        const Pp50Payer p = pp50Payer(m_clients.Qclients);
        // The order takes the return's number, its period from data1 to data2, and pole31 as the
        // amount.
        const Pp50Order o = pp50Vat(p, data::number(a, "no"), F(a, "data1")->asDate(), F(a, "data2")->asDate(),
                                    F(a, "pole31")->asLargeInt());
        // Any mode other than 1 sends mail. Both branches of the conditional must have the same
        // type, so the mail result is cast to void and dropped.
        mode == 1 ? printPp50(o) : (void)mailPp50(o, p, data::text(m_shell.Qcomp, "user_ime"));
    } catch (const core::KovraError& e) {
        ui::dialogs().warning(e.text());
    }
}

void Tf_obrazci::pp50_mdb(int mode)
{
    Dm7Statutory* dm = mdb();
    if (!dm || !data::hasRows(dm->Qmdb2) || !data::hasRows(m_clients.Qclients))
        return;
    try {
        const Pp50Payer p = pp50Payer(m_clients.Qclients);
        // The amount is the month's plateno, not presmetano, rounded to whole units. An edit of it
        // still pending in the grid is not posted here first.
        const Pp50Order o = pp50Advance(p, dm->session().godina, data::number(dm->Qmdb2, "mesec"),
                                        data::amount(dm->Qmdb2, "plateno").roundToUnits());
        mode == 1 ? printPp50(o) : (void)mailPp50(o, p, data::text(m_shell.Qcomp, "user_ime"));
    } catch (const core::KovraError& e) {
        ui::dialogs().warning(e.text());
    }
}

} // namespace kovra::statutory
