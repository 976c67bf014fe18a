/*
 * Builds and runs the tab where one client-year's default-interest lists are edited, filled,
 * recomputed, printed and mailed. The controls are bound to the datasets of Dm7Statutory, so the
 * current row of Qkamati1 decides which list, items and rates are on show. A command on a list
 * first posts pending edits with settle(), then writes through InterestLists, and finally reads
 * the datasets again with reload(), which finds the list by its number. Commands on the rate table
 * write for the kind of the current header and refresh with followList() alone. open() has to run
 * before the other commands find a list, since settle() returns false while Qkamati1 is closed.
 */
#include "statutory/interestpage.h"

#include "core/paths.h"
#include "core/settings.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "ledger/reports/reps.h"
#include "office/desktop.h"
#include "shell/channelconnect.h"
#include "shell/dm1shell.h"
#include "statutory/dm7_statutory.h"
#include "statutory/interestprint.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QKeyEvent>
#include <QLabel>
#include <QUrl>

namespace kovra::statutory {

using data::F;

namespace {

// A box's text as a whole number; anything else counts as 0.
int wholeNumber(const QString& text)
{
    // toInt() fails on an empty box, on "12a" and on a number too large for int, and each of these
    // gives 0. The callers read that 0 differently: no such list for Edit24, kind 0 for Edit25, no
    // years back for Edit27.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

const QString InvalidDate = QStringLiteral("Невалиден датум !");

} // namespace

// Creates the controls with their handlers first and lays them out at the end. The local factories
// take `dm` by reference because they run only inside the constructor; the handlers they store
// live longer, so those capture `this` and reach the data through m_dm.
InterestPage::InterestPage(data::Connection& conn, Dm7Statutory& dm, shell::Dm1Shell& shell, QWidget* parent)
    : QWidget(parent), m_conn(conn), m_dm(dm), m_shell(shell)
{
    setObjectName(QStringLiteral("InterestPage"));
    auto edit = [this, &dm](const char* name, const char* field) {
        auto* e = new ui::DBEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setDataSource(&dm.DQkamati1);
        e->setDataField(QLatin1String(field));
        // A header field is saved as the operator leaves it.
        e->onExit = [this] {
            ui::guard([this] { settle(); });
        };
        return e;
    };
    auto text = [this, &dm](const char* name, const char* field) {
        auto* t = new ui::DBText(this);
        t->setObjectName(QLatin1String(name));
        t->setDataSource(&dm.DQkamati1);
        t->setDataField(QLatin1String(field));
        return t;
    };
    // These boxes are not bound to a dataset: they hold parameters of the commands, are read when
    // a command runs and are not saved with the list.
    auto box = [this](const char* name, const QString& value) {
        auto* e = new QLineEdit(value, this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto button = [this](const char* name, const QString& caption, std::function<void()> click) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        ui::onClick(b, std::move(click));
        return b;
    };
    auto check = [this](const char* name, const QString& caption, bool on) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(QLatin1String(name));
        c->setChecked(on);
        return c;
    };
    // Shows vid_opis but stores vid. Both combo boxes are built on the same field of the list
    // header, so a choice in either one changes the kind of the list as well as the rate table
    // shown.
    auto kind = [this, &dm](const char* name, data::DataSource* source) {
        auto* k = new ui::DBLookupComboBox(this);
        k->setObjectName(QLatin1String(name));
        k->setDataSource(source);
        k->setDataField(QStringLiteral("vid"));
        k->setListSource(&dm.DMkam_vid);
        k->setKeyField(QStringLiteral("vid"));
        k->setListField(QStringLiteral("vid_opis"));
        // A new kind is saved at once; the rates grid follows it.
        k->onChange = [this] {
            ui::guard([this] {
                // The header is posted before followList() so that the rates are looked up for a
                // kind that is already stored.
                settle();
                m_dm.followList();
            });
        };
        return k;
    };

    DBEdit71 = edit("DBEdit71", "data");
    DBEdit72 = edit("DBEdit72", "firma");
    DBEdit73 = edit("DBEdit73", "opis");
    DBEdit74 = edit("DBEdit74", "data3");
    DBEdit75 = edit("DBEdit75", "valuta");
    // The currency changes only through the three labels beside it, because setCurrency() also
    // recomputes every item: denar lists round to whole denars, other currencies to four decimals.
    DBEdit75->setReadOnly(true);
    DBText16 = text("DBText16", "broj");
    DBText17 = text("DBText17", "fir_ime");
    DBText18 = text("DBText18", "zbirosn");
    DBText19 = text("DBText19", "zbirkam");
    Edit23 = box("Edit23", QString());
    Edit24 = box("Edit24", QStringLiteral("0"));
    Edit25 = box("Edit25", QStringLiteral("1"));
    Edit26 = box("Edit26", QStringLiteral("1200"));
    Edit27 = box("Edit27", QStringLiteral("0"));
    for (QLineEdit* e : {Edit24, Edit25, Edit26, Edit27})
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    CheckBox3 = check("CheckBox3", QStringLiteral("Наслов - Лого"), true);
    CheckBox7 = check("CheckBox7", QStringLiteral("Печат и потпис"), true);
    CheckBox10 = check("CheckBox10", QStringLiteral("Mail and Send"), false);
    DBLookupComboBox4 = kind("DBLookupComboBox4", &dm.DQkamati1);
    DBLookupComboBox5 = kind("DBLookupComboBox5", &dm.DQkamati1);
    // The search starts when the box is left, not on a key. Leaving it empty does nothing.
    ui::onExit(Edit23, [this] { ui::guard([this] { searchPartner(); }); });

    Button26 = button("Button26", QStringLiteral("Нов"), [this] { ui::guard([this] { Button26Click(); }); });
    // Toggles the list of lists. DBGrid17 is created further down, which is fine because the
    // handler runs only on a click, after construction.
    BitBtn2 = button("BitBtn2", QStringLiteral("..."), [this] {
        DBGrid17->setVisible(!DBGrid17->isVisible());
        DBGrid17->raise();
    });
    BitBtn2->setToolTip(QStringLiteral("Листа на сите документи"));
    Button27 = button("Button27", QStringLiteral("Печати каматна листа"), [this] { ui::guard([this] { Button27Click(); }); });
    Label198 = ui::commandLabel(this, "Label198", QStringLiteral("€"), {}, [this] { currencyClick(QStringLiteral("EUR")); });
    Label199 = ui::commandLabel(this, "Label199", QStringLiteral("$"), {}, [this] { currencyClick(QStringLiteral("USD")); });
    Label200 = ui::commandLabel(this, "Label200", QStringLiteral("Д"), {}, [this] { currencyClick(DenarCurrency); });
    const QString recalcHint = QStringLiteral("Ги поставува крајните датуми за пресметка до Дата за пресметка");
    Label197 = ui::commandLabel(this, "Label197", QStringLiteral("Рекалкулирај до датата"), recalcHint, [this] { Label197Click(); });
    Label209 = ui::commandLabel(this, "Label209", QStringLiteral("Рекалк"), recalcHint, [this] { Label209Click(); });
    Label201 = ui::commandLabel(this, "Label201", QStringLiteral("Бриши листа"), QStringLiteral("Ја брише целата листа, неповратно."),
                                [this] { Label201Click(); });
    Label202 = ui::commandLabel(this, "Label202", QStringLiteral("Превземи од број"), QStringLiteral("Превземање на претходна пресметка"),
                                [this] { Label202Click(); });
    Label206 = ui::commandLabel(this, "Label206", QStringLiteral("Пополни од отворени ставки 1200"),
                                QStringLiteral("За фирмата ги пренесува отворените ставки со дата на доспевање."),
                                [this] { Label206Click(); });
    Label212 = ui::commandLabel(this, "Label212", QStringLiteral("Пополни со салда од картица"),
                                QStringLiteral("За фирмата ги пренесува салдата од картицте низ претходни години"),
                                [this] { Label212Click(); });
    Label203 = ui::commandLabel(this, "Label203", QStringLiteral("Бриши стапки"), {}, [this] { Label203Click(); });
    Label204 = ui::commandLabel(this, "Label204", QStringLiteral("Превземи од вид"), {}, [this] { Label204Click(); });
    Label205 = ui::commandLabel(this, "Label205", QStringLiteral("Превземи пропишани стапки  "), {}, [this] { Label205Click(); });
    Label208 = ui::commandLabel(this, "Label208", QStringLiteral("НБРМ"), {}, [this] { Label208Click(); });

    DBGrid19 = new ui::DBGrid(this);
    DBGrid19->setObjectName(QStringLiteral("DBGrid19"));
    DBGrid19->setDataSource(&dm.DQkamati2);
    // The columns flagged true, the days and the interest, are derived from the dates, the base
    // and the rates; the others are the operator's input.
    DBGrid19->addColumns({{"faktura", "Фактура број", 110},
                          {"data1", "Дата фактура", 80},
                          {"plakjanje", "Опис плаќање", 110},
                          {"data2", "Доспеаност", 80},
                          {"data3", "Дата камата", 80},
                          {"denovi", "Денови", 50, true},
                          {"osnovica", "Основица за кам", 100, false, "#,##0.00"},
                          {"kamata", "Пресметана камата", 100, true, "#,##0.00"}});
    // Leaving the grid saves the current item (and its interest).
    DBGrid19->onExit = [this] {
        ui::guard([this] {
            data::Query& items = m_dm.Qkamati2;
            // An untouched row is put into edit state too, so that leaving the grid runs the same
            // post for it as for a changed one. With no rows there is nothing to edit, and only a
            // row already being entered is posted.
            if (data::hasRows(items) && !data::editing(items))
                items.edit();
            if (data::editing(items))
                items.post();
        });
    };

    DBGrid17 = new ui::DBGrid(this);
    DBGrid17->setObjectName(QStringLiteral("DBGrid17"));
    // Shares its data source with the header fields, so the row selected here is the list the page
    // works on. The click handlers therefore only have to hide the grid.
    DBGrid17->setDataSource(&dm.DQkamati1);
    DBGrid17->setReadOnly(true);
    DBGrid17->addColumns({{"broj", "Број", 45}, {"data", "Дата", 80}, {"fir_ime", "Фирма", 220}, {"opis", "Опис", 220}});
    DBGrid17->setMinimumHeight(495);
    DBGrid17->hide();
    DBGrid17->onCellClick = [this](int) { DBGrid17->hide(); };
    DBGrid17->onTitleClick = [this](int) { DBGrid17->hide(); };
    // Only Ctrl+Delete is taken, and it removes the current list through deleteList(), which asks
    // first. For other keys false is returned.
    DBGrid17->onKeyDown = [this](QKeyEvent* e) {
        if (e->key() != Qt::Key_Delete || !(e->modifiers() & Qt::ControlModifier))
            return false;
        ui::guard([this] { deleteList(); });
        return true;
    };

    DBGrid18 = new ui::DBGrid(this);
    DBGrid18->setObjectName(QStringLiteral("DBGrid18"));
    DBGrid18->setReadOnly(true);
    DBGrid18->setMinimumHeight(495);
    DBGrid18->hide();
    // The grid shows the ledger module's search result, so the partner is read from Qnajfir and
    // not from this page's data. The hook may be unset or return null, in which case the click
    // only closes the grid. A click on a title closes it without choosing anybody.
    DBGrid18->onCellClick = [this](int) {
        ui::guard([this] {
            ledger::Dm1Ledger* l = ledger ? ledger() : nullptr;
            if (l && data::hasRows(l->Qnajfir))
                pickPartner(data::number(l->Qnajfir, "firma"));
        });
        DBGrid18->hide();
        DBEdit73->setFocus();
    };
    DBGrid18->onTitleClick = [this](int) { DBGrid18->hide(); };

    DBGrid16 = new ui::DBGrid(this);
    DBGrid16->setObjectName(QStringLiteral("DBGrid16"));
    DBGrid16->setDataSource(&dm.DQkam_stapki);
    DBGrid16->addColumns({{"data", "Дата", 80}, {"stapka", "Референтна", 80}, {"stapka2", "Затезна=Р+%", 90, true}});

    DBNavigator2 = new ui::DBNavigator(this);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->setDataSource(&dm.DQkamati1);
    // Movement only: lists are created by Button26Click() and removed by deleteList(), so that
    // numbering and the deletion of items stay with InterestLists.
    DBNavigator2->setVisibleButtons({ui::DBNavigator::First, ui::DBNavigator::Prior, ui::DBNavigator::Next, ui::DBNavigator::Last});

    auto* heading = new QLabel(QStringLiteral("    Каматни листи"), this);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);

    ui::Box page = ui::Box::vertical(this);
    page.row().add(heading).add(DBNavigator2).add(Button26).add(BitBtn2).labelled(QStringLiteral("Број"), DBText16).stretch();
    page.row()
        .labelled(QStringLiteral("Дата"), DBEdit71)
        .labelled(QStringLiteral("Фирма"), DBEdit72)
        .add(Edit23)
        .add(DBText17, 1)
        .labelled(QStringLiteral("Вид"), DBLookupComboBox4);
    page.row()
        .labelled(QStringLiteral("Забелешка"), DBEdit73, 1)
        .labelled(QStringLiteral("Дата пресм."), DBEdit74)
        .labelled(QStringLiteral("Валута"), DBEdit75)
        .add(Label198)
        .add(Label199)
        .add(Label200);
    page.row()
        .add(Label197)
        .add(Label209)
        .add(Label201)
        .add(Label202)
        .add(Edit24)
        .add(Label206)
        .add(Label212)
        .add(Edit26)
        .labelled(QStringLiteral("год -"), Edit27)
        .stretch();
    page.add(DBGrid17);
    page.add(DBGrid18);
    // The items take three parts of the width and the rates column one. The two pop-up grids sit
    // above this row and take part in the layout only while they are visible.
    ui::Box body = page.row(1);
    body.add(DBGrid19, 3);
    ui::Box rates = body.column(1);
    rates.add(DBLookupComboBox5);
    rates.add(DBGrid16, 1);
    rates.row().add(Label203).add(Label204).add(Edit25).stretch();
    rates.row().add(Label205).add(Label208).stretch();
    page.row()
        .labelled(QStringLiteral("Вкупно основица"), DBText18)
        .labelled(QStringLiteral("Вкупно камата"), DBText19)
        .stretch()
        .add(CheckBox3)
        .add(CheckBox7)
        .add(CheckBox10)
        .add(Button27);
}

// The status hook is optional; without it the text is dropped.
void InterestPage::say(const QString& text)
{
    if (status)
        status(text);
}

// Commands call this before InterestLists works on the list, because the service reads stored rows
// and would miss a value still being typed. The header goes first and the items after it. The
// result is false when the lists are closed or there are none, and callers then stop.
bool InterestPage::settle()
{
    if (!m_dm.Qkamati1.isActive())
        return false;
    if (data::editing(m_dm.Qkamati1))
        m_dm.Qkamati1.post();
    if (data::editing(m_dm.Qkamati2))
        m_dm.Qkamati2.post();
    return data::hasRows(m_dm.Qkamati1);
}

// refresh() can move the current row, so the list is found again by number; 0 skips that for a
// caller that positions itself. followList() comes last because the items and rates must belong to
// the row finally chosen.
void InterestPage::reload(int broj)
{
    m_dm.Qkamati1.refresh();
    if (broj > 0)
        m_dm.Qkamati1.locate(QStringLiteral("broj"), broj);
    m_dm.followList();
}

// Does nothing when the lists are already open, so returning to the tab keeps the current list.
void InterestPage::open()
{
    if (m_dm.Qkamati1.isActive())
        return;
    m_dm.openInterest();
    if (m_dm.Qkamati1.isEmpty())
        Button26Click();
    m_dm.Qkamati1.last();
    // Needed before the check below: whether the rate table is empty must be judged for the kind
    // of the list just made current.
    m_dm.followList();
    const std::optional<InterestList> l = m_dm.currentHeader();
    // Quiet, because the operator has not asked for the rates: a missing or unreachable source
    // must not raise a dialog merely on showing the tab.
    if (l && l->vid == 1 && m_dm.Qkam_stapki.isEmpty())
        Label205Click(true);
}

// The result of settle() is ignored on purpose: a client-year without lists must still get its
// first one. When the datasets are closed they are opened after the insert, and reload() then
// makes the new number current.
void InterestPage::Button26Click()
{
    if (m_dm.Qkamati1.isActive())
        settle();
    const int broj = m_dm.interestLists().newList(m_dm.session(), today());
    if (!m_dm.Qkamati1.isActive())
        m_dm.openInterest();
    reload(broj);
}

void InterestPage::currencyClick(const QString& valuta)
{
    ui::guard([this, &valuta] {
        if (!settle())
            return;
        // Taken before the write, since reload() needs the number to return to the same list after
        // the refresh.
        const int broj = m_dm.currentList();
        m_dm.interestLists().setCurrency(m_dm.session(), broj, valuta);
        reload(broj);
    });
}

// Gives every item the list's calculation date as its interest date and recomputes it. settle()
// has to come first so that a date just typed in the header is the one read here. A missing date
// is refused before anything is written.
void InterestPage::Label197Click()
{
    if (!settle())
        return;
    const QDate upTo = F(m_dm.Qkamati1, "data3")->asDate();
    if (!upTo.isValid()) {
        ui::dialogs().message(InvalidDate);
        return;
    }
    const int broj = m_dm.currentList();
    m_dm.interestLists().recalculate(m_dm.session(), broj, upTo);
    reload(broj);
}

// Recomputes without a date, so each item keeps its own interest date. For example, a base of
// 36500 over 100 days within one slice, kind 1 at a reference rate of 5, bears 36500 × 100 × 15 /
// 36500 = 1500 denars.
void InterestPage::Label209Click()
{
    if (!settle())
        return;
    const int broj = m_dm.currentList();
    m_dm.interestLists().recalculate(m_dm.session(), broj);
    reload(broj);
}

// Empties the list but leaves its header, with totals of 0; deleteList() is the command that
// removes the header too.
void InterestPage::Label201Click()
{
    if (!settle())
        return;
    const int broj = m_dm.currentList();
    m_dm.interestLists().deleteItems(m_dm.session(), broj);
    reload(broj);
}

void InterestPage::deleteList()
{
    if (!settle())
        return;
    const int broj = m_dm.currentList();
    if (!ui::dialogs().confirm(QStringLiteral("Да се избрише каматната листа број %1 со сите ставки ?").arg(broj)))
        return;
    m_dm.interestLists().deleteList(m_dm.session(), broj);
    // The deleted number cannot be located, so 0 is passed. last() then moves the row after
    // reload() has already followed it, which is why followList() is called once more.
    reload(0);
    m_dm.Qkamati1.last();
    m_dm.followList();
}

// Counts the stored items of the current list. The fill commands call it only once they have
// something to add, so the operator is not asked in vain.
bool InterestPage::mayAdd()
{
    if (m_dm.interestLists().itemCount(m_dm.session(), m_dm.currentList()) == 0)
        return true;
    return ui::dialogs().confirm(QStringLiteral("Листата веќе има ставки. Да се додадат уште ставки ?"));
}

void InterestPage::added(int count)
{
    reload(m_dm.currentList());
    say(QStringLiteral("Додадени ставки: %1").arg(count));
}

// Copies the items of another list of the same client-year into the current one. Each keeps its
// dates and base, while the interest is computed anew for the current list, so a source of another
// kind or currency can give other amounts.
void InterestPage::Label202Click()
{
    if (!settle())
        return;
    const int from = wholeNumber(Edit24->text());
    InterestLists lists = m_dm.interestLists();
    const data::Session s = m_dm.session();
    // The default "0" and unreadable text stop at the first test, without a query.
    if (from <= 0 || !lists.list(s, from)) {
        ui::dialogs().message(QStringLiteral("Не постои каматна листа број %1").arg(from));
        return;
    }
    const std::vector<InterestItem> items = lists.items(s, from);
    if (items.empty() || !mayAdd())
        return;
    // False: a copy takes every item, including those that bear no interest.
    added(lists.addItems(s, m_dm.currentList(), items, false));
}

// Fills the list with the partner's open items as they stand at the calculation date. Without a
// partner or the open-items hook it ends silently; a missing date is reported, because it is both
// the cut-off and the end of the interest period.
void InterestPage::Label206Click()
{
    if (!settle())
        return;
    const std::optional<InterestList> l = m_dm.currentHeader();
    ledger::Dm1OpenItems* dm = openItems ? openItems() : nullptr;
    if (!l || l->firma <= 0 || !dm)
        return;
    if (!l->data3.isValid()) {
        ui::dialogs().message(InvalidDate);
        return;
    }
    const data::Session s = m_dm.session();
    const std::vector<InterestItem> items = openReceivables(*dm, s, l->firma, l->data3);
    if (items.empty() || !mayAdd())
        return;
    // No overdue filter here: openReceivables() has already left out bases of 0 or less and rows
    // without a due date, and an item not yet due would bear 0.
    added(m_dm.interestLists().addItems(s, l->broj, items, false));
}

// Turns the running balance of one account into items. On account 1200 a debit of 1000 followed by
// a credit of 400 gives an item of 1000 for the days between the two lines and one of 600 up to
// data3.
void InterestPage::Label212Click()
{
    if (!settle())
        return;
    const std::optional<InterestList> l = m_dm.currentHeader();
    const QString konto = Edit26->text().trimmed();
    if (!l || l->firma <= 0 || konto.isEmpty())
        return;
    if (!l->data3.isValid()) {
        ui::dialogs().message(InvalidDate);
        return;
    }
    const data::Session s = m_dm.session();
    InterestLists lists = m_dm.interestLists();
    // Set before the card is read, so that progress reaches the status bar. The object is local,
    // so the hook does not outlive the page.
    lists.progress = [this](const QString& t) { say(t); };
    // Years back are counted from the session's year: with 2 in the box and year 2024 the card is
    // read from 2022 on. An empty box reads from the session's year.
    const std::vector<CardLine> lines = lists.cardLines(s, l->cfirma, konto, s.godina - wholeNumber(Edit27->text()));
    const std::vector<InterestItem> items = cardItems(lines, konto, l->data3);
    if (items.empty() || !mayAdd())
        return;
    // True: periods that end on or before their due date are left out, so the count reported can
    // be smaller than the number of items built.
    added(lists.addItems(s, l->broj, items, true));
}

// Works on the tenant's table for the kind of the current list, so other lists of that kind are
// affected too. Kind 1 is refused by deleteRates(). Interest already stored is not recomputed
// here; that takes one of the recalculation commands.
void InterestPage::Label203Click()
{
    const std::optional<InterestList> l = m_dm.currentHeader();
    if (!l)
        return;
    if (!m_dm.interestLists().deleteRates(m_dm.session(), l->vid)) {
        ui::dialogs().message(QStringLiteral("Не треба да ги бришете основните стапки !"));
        return;
    }
    m_dm.followList();
}

// Copies reference rates, not penalty rates, so each kind applies its own addition: a reference of
// 5 copied from kind 1, where it means 15, gives 13 in kind 2. Only dates the target lacks are
// added, so repeating the command reports 0.
void InterestPage::Label204Click()
{
    const std::optional<InterestList> l = m_dm.currentHeader();
    if (!l)
        return;
    InterestLists lists = m_dm.interestLists();
    const int n = lists.mergeRates(m_dm.session(), l->vid, lists.referenceRates(l->knig, wholeNumber(Edit25->text())));
    m_dm.followList();
    say(QStringLiteral("Додадени стапки: %1").arg(n));
}

// Merges the rates from the configured database into the kind of the current list, whatever kind
// they have at the source. `quiet` changes only where problems are told, not what is written.
void InterestPage::Label205Click(bool quiet)
{
    const std::optional<InterestList> l = m_dm.currentHeader();
    if (!l)
        return;
    const std::optional<PrescribedRatesSource> source = prescribedRatesSource();
    if (!source) {
        const QString text = QStringLiteral("Не е поставена врската до базата со пропишаните стапки (statutory.rates)");
        quiet ? say(text) : ui::dialogs().message(text);
        return;
    }
    std::vector<ReferenceRate> rates;
    // Covers only the reading of the outside database. An error while merging into the tenant's
    // own table is not caught here and goes to the caller.
    try {
        rates = prescribedRates(*source);
    } catch (const data::DbError& e) {
        const QString text = shell::connectionErrorText(e.text());
        quiet ? say(text) : ui::dialogs().message(text);
        return;
    }
    const int n = m_dm.interestLists().mergeRates(m_dm.session(), l->vid, rates);
    m_dm.followList();
    say(QStringLiteral("Додадени стапки: %1").arg(n));
}

void InterestPage::Label208Click()
{
    // Trimmed, so a setting of blanks counts as not set and is told in the status bar.
    const QString url = core::Settings::instance().value(QStringLiteral("statutory.nbrm_url")).trimmed();
    if (url.isEmpty()) {
        say(QStringLiteral("Адресата на одлуката за референтната стапка не е поставена (statutory.nbrm_url)"));
        return;
    }
    office::Desktop::instance().openUrl(QUrl(url));
}

void InterestPage::searchPartner()
{
    // The text is taken and the box cleared before anything else, so the next time the box is left
    // the same search does not run again.
    const QString typed = Edit23->text().trimmed();
    Edit23->clear();
    ledger::Dm1Ledger* l = ledger ? ledger() : nullptr;
    if (typed.isEmpty() || !l || !settle())
        return;
    const ledger::SearchOutcome out = ledger::searchPartner(m_shell, *l, typed);
    // The source is set at every search because it comes from the hook's object; the columns are
    // defined only the first time, or they would be added again.
    DBGrid18->setDataSource(&l->DQnajfir);
    if (DBGrid18->columnCountDefined() == 0)
        DBGrid18->addColumns({{"firma", "Фирма", 55},
                              {"fir_ime", "Име на фирмата", 240},
                              {"fir_mesto", "Место", 100},
                              {"fir_edb", "Даночен број", 110},
                              {"fir_adresa", "Адреса", 160}});
    // The outcome decides between the two callbacks: one assigns the partner directly, the other
    // opens the grid, where a click leads to the same pickPartner().
    ledger::pickPartnerHit(
        out, *l, [this](int firma) { pickPartner(firma); },
        [this] {
            DBGrid18->show();
            DBGrid18->raise();
            DBGrid18->setFocus();
        },
        ledger::OneHit::Listed);
}

// Common end of both ways of choosing a partner. setPartner() writes the partner's name and town
// along with the number, and the reload brings them to the page.
void InterestPage::pickPartner(int firma)
{
    if (!settle())
        return;
    const int broj = m_dm.currentList();
    m_dm.interestLists().setPartner(m_dm.session(), broj, firma);
    reload(broj);
}

// Posts pending edits first, so that the pages show what is on the screen. The same prepared pages
// serve the preview and the mail. An empty result means there was no list or only a preview.
QString InterestPage::Button27Click()
{
    if (!settle())
        return {};
    const data::Session s = m_dm.session();
    const InterestPrintChoices choices{CheckBox3->isChecked(), CheckBox7->isChecked()};
    const report::PreparedReport pages = prepareInterestList(m_conn, s, m_dm.Qkamati1, m_dm.Qkamati2, choices);
    if (!CheckBox10->isChecked()) {
        ledger::f_reps->showPreview(pages, QStringLiteral("frxRKam_lista"));
        return {};
    }
    const std::optional<InterestList> l = m_dm.currentHeader();
    // The list's number and the year go into the file name, which ties the PDF to its list.
    const QString path = core::paths::tempFile(interestPdfName(l->broj, s.godina));
    const QString user =
        m_conn.scalar(data::Sql("select user_ime from users where knig=? and user_id=?", {s.knig, s.userId})).toString();
    return mailInterestList(pages, interestMail(m_conn, s, l->cfirma, l->data3, user, path));
}

} // namespace kovra::statutory
