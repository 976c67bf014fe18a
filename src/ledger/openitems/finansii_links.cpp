// The ledger window's open-items panel (payments closed against a partner's
// open invoices) and its line operations (insert, move, copy, paste,
// merge, delete). The rules are in ledger/journal/paymentsplit.h and
// ledger/journal/lineops.h; this file wires the controls to them.

#include "data/fields.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/window/finansii.h"
#include "ledger/masters/konta120220.h"
#include "ledger/journal/lineops.h"
#include "ledger/masters/pickgrid.h"

#include "core/formats.h"
#include "shell/dm1shell.h"
#include "shell/f_notify.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QItemSelectionModel>
#include <QPlainTextEdit>

namespace kovra::ledger {

using core::Currency;
using data::Dataset;

namespace {

using data::F;

QString money(Currency v) { return core::formatFloat(QStringLiteral("#,##0.00"), v); }

} // namespace

// DBGrid3, Menu_nalog and N19 are used here but not created here, so they must exist before this
// runs. The panel and button-row layouts, in turn, need the controls made here.
void Tf_finansii::buildLinkControls()
{
    setUpQotvoreni(Qotvoreni);
    Qotvoreni.setConnection(&m_dm->connection());
    setUpQbezvv(Qbezvv);
    Qbezvv.setConnection(&m_dm->connection());

    DBGrid5 = create<ui::DBGrid>("DBGrid5");
    DBGrid5->setDataSource(&DQotvoreni);
    DBGrid5->setReadOnly(true);
    DBGrid5->setMultiSelect(true);
    DBGrid5->addColumn(QStringLiteral("vvrska"), QStringLiteral("Затворање"), 80);
    DBGrid5->addColumn(QStringLiteral("saldo"), QStringLiteral("Салдо ден"), 90).setFormat(QStringLiteral("#,##0.00"));
    DBGrid5->addColumn(QStringLiteral("saldodev"), QStringLiteral("Салдо dev"), 80).setFormat(QStringLiteral("#,##0.00"));
    DBGrid5->addColumn(QStringLiteral("svaluta"), QString(), 36);
    DBGrid5->setFixedWidth(300);
    // The column argument is ignored, so every cell of a EUR row gets the same background.
    DBGrid5->onDrawCell = [this](int row, int, ui::CellStyle& s) {
        if (DBGrid5->valueAt(row, QStringLiteral("svaluta")).toString() == QLatin1String("EUR"))
            s.background = QColor(0xFF, 0x80, 0x00);
    };
    DBGrid5->onCellClick = [this](int) { ui::guard([this] { DBGrid5CellClick(); }); };
    // A double click applies the current link only, while the split through the labels takes all
    // selected links. izvrsi_selekcija1 returns early when no link is open, so the focus is set
    // here as well.
    DBGrid5->onDblClick = [this] {
        ui::guard([this] {
            izvrsi_selekcija1();
            DBGrid3->setFocus();
        });
    };

    // The two labels do double duty: DBGrid5CellClick writes the selected totals into them, and a
    // click on either one starts the split.
    Label10 = linkButton(this, "Label10", QStringLiteral("-"));
    Label16 = linkButton(this, "Label16", QStringLiteral("-"));
    for (QPushButton* l : {Label10, Label16}) {
        l->setToolTip(QStringLiteral("Селектираните износи ги распределува во посебни ставки"));
        ui::onClick(l, [this] { raspredeli_selekcija1(); });
    }
    Button31 = create<QPushButton>("Button31", QStringLiteral("неповрзани"));
    ui::onClick(Button31, [this] { Button31Click(); });
    Button32 = create<QPushButton>("Button32", QStringLiteral("платен аванс"));
    Button32->hide();
    ui::onClick(Button32, [this] { Button32Click(); });

    DBGrid14 = create<ui::DBGrid>("DBGrid14");
    DBGrid14->setDataSource(&DQbezvv);
    DBGrid14->setReadOnly(true);
    // The grid stays hidden until Button31Click shows it as a popup; a click on a column title
    // closes it again.
    DBGrid14->hide();
    DBGrid14->addColumn(QStringLiteral("nalog"), QStringLiteral("Налог"), 70);
    DBGrid14->addColumn(QStringLiteral("konto"), QStringLiteral("Конто"), 50);
    DBGrid14->addColumn(QStringLiteral("konto_ime"), QStringLiteral("Име на конто"), 140);
    DBGrid14->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Фирма"), 150);
    DBGrid14->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 76).setFormat(QStringLiteral("dd.MM.yyyy"));
    DBGrid14->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 170);
    DBGrid14->addColumn(QStringLiteral("dolguva"), QStringLiteral("Долгува"), 90).setFormat(QStringLiteral("#,##0.00"));
    DBGrid14->addColumn(QStringLiteral("pobaruva"), QStringLiteral("Побарува"), 90).setFormat(QStringLiteral("#,##0.00"));
    DBGrid14->onTitleClick = [this](int) { DBGrid14->hide(); };
    // A pick leads to the payment's line.
    DBGrid14->onDblClick = [this] {
        ui::guard([this] {
            const Dataset& b = Qbezvv;
            if (b.isEmpty())
                return;
            DBGrid14->hide();
            // The line has to become current first, because postavi_vvrska reads account and
            // partner from the current line.
            postavi_vo_nalog(F(b, "nalog")->asString(), F(b, "podgrupa_kn")->asString(), F(b, "idgkniga")->asInteger());
            postavi_vvrska();
        });
    };

    // Takes the handler as a member pointer, so that one helper serves all five narrow buttons.
    auto button = [this](const char* name, const char* text, const char* hint, void (Tf_finansii::*click)()) {
        auto* b = create<QPushButton>(name, QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(hint));
        b->setMaximumWidth(34);
        ui::onClick(b, [this, click] { (this->*click)(); });
        return b;
    };
    Button11 = button("Button11", "1+", "Додај ред после селектираниот", &Tf_finansii::Button11Click);
    Button26 = button("Button26", "+1", "Вметни ред пред селектираниот", &Tf_finansii::Button26Click);
    Button27 = button("Button27", "^", "Го поместува селектираниот ред 1 нагоре", &Tf_finansii::Button27Click);
    Button28 = button("Button28", "v", "Го поместува селектираниот ред 1 надолу", &Tf_finansii::Button28Click);
    Button29 = button("Button29", "><", "Редослед на внесување", &Tf_finansii::Button29Click);

    Menu_red1 = new QMenu(this);
    Menu_red1->setObjectName(QStringLiteral("Menu_red1"));
    auto item = [this](QMenu* menu, const char* name, const char* text, void (Tf_finansii::*click)()) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, click] { ui::guard([this, click] { (this->*click)(); }); });
        return a;
    };
    N18 = Menu_red1->addAction(QStringLiteral("Дозволена манипулација со цел налог"));
    N18->setObjectName(QStringLiteral("N18"));
    N18->setCheckable(true);
    // N18 goes through the same handler as N19, since both stand for the one whole-document
    // permission. Qt flips the check mark by itself on a click; Menu_red1Popup sets it from the
    // real state at each opening.
    connect(N18, &QAction::triggered, this, [this] { ui::guard([this] { N19Click(); }); });
    N1 = item(Menu_red1, "N1", "Вметни празен ред", &Tf_finansii::Button26Click);
    Menu_red1->addSeparator();
    COPY1 = item(Menu_red1, "COPY1", "COPY - селектирани редови", &Tf_finansii::COPY1Click);
    N23 = item(Menu_red1, "N23", "PASTE - копирани редови", &Tf_finansii::N23Click);
    Menu_red1->addSeparator();
    N16 = item(Menu_red1, "N16", "Селектирај ги сите редови", &Tf_finansii::N16Click);
    N21 = item(Menu_red1, "N21", "Селектирај редови од документ", &Tf_finansii::N21Click);
    N22 = item(Menu_red1, "N22", "Селектирај редови од опис", &Tf_finansii::N22Click);
    N6 = item(Menu_red1, "N6", "DELETE селектирани редови", &Tf_finansii::N6Click);
    Menu_red1->addSeparator();
    N25 = item(Menu_red1, "N25", "Собери износи за едно конто во 1 ред", &Tf_finansii::N25Click);
    N25->setToolTip(QStringLiteral("Повеќе редови од едно конто независно од фирма или девиза ги собира во еден ред"));
    DBGrid3->setContextMenuPolicy(Qt::CustomContextMenu);
    // The items are enabled or disabled before the menu shows, so they match the document as it is
    // at that moment. A scroll area reports the position in viewport coordinates, hence the
    // mapping from viewport().
    connect(DBGrid3, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ui::guard([this] { Menu_red1Popup(); });
        Menu_red1->popup(DBGrid3->viewport()->mapToGlobal(at));
    });

    N15 = item(Menu_nalog, "N15", "Copy налог", &Tf_finansii::N15Click);
    N20 = item(Menu_nalog, "N20", "Paste налог (во тековниот)", &Tf_finansii::N20Click);
    // Stays disabled until N15Click has remembered a document.
    N20->setEnabled(false);

    Label25 = linkButton(this, "Label25", QStringLiteral("К"));
    Label25->setToolTip(QStringLiteral("Копирај ставки од друг налог"));
    ui::onClick(Label25, [this] { Label25Click(); });
    Edit6 = create<QLineEdit>("Edit6");
    Edit6->setMaximumWidth(90);
    Edit6->hide();
    ui::onExit(Edit6, [this] { Edit6Exit(); });
    // Enter only moves the focus away, which triggers the exit handler. Both ways of finishing
    // thus go through Edit6Exit once, with no second copy of the logic here.
    connect(Edit6, &QLineEdit::returnPressed, this, [this] { DBGrid3->setFocus(); });
    // Comes last because it sets N18 and Label25, which must have been created by then.
    wholeDocumentChanged(m_dm->wholeDocument());
}

// Only arranges controls that already exist, so buildLinkControls has to run first.
QWidget* Tf_finansii::linkPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel5"));
    ui::Box col = ui::Box::vertical(panel);
    col.layout()->setContentsMargins(0, 0, 0, 0);
    col.add(DBGrid5, 1);
    ui::Box sums = col.row();
    sums.add(Label10).add(Label16).stretch();
    ui::Box buttons = col.row();
    buttons.add(Button31).add(Button32).stretch();
    return panel;
}

QWidget* Tf_finansii::lineButtons()
{
    auto* w = new QWidget(this);
    ui::Box row = ui::Box::horizontal(w);
    row.layout()->setContentsMargins(0, 0, 0, 0);
    row.add(Button11).add(Button26).add(Button27).add(Button28).add(Button29).spacing(8).add(Label25).add(Edit6);
    return w;
}

// Brings everything that depends on the permission into line in one place. setChecked does not
// emit triggered, so N18's handler is not started again. With multiple selection off, selectLines
// does nothing.
void Tf_finansii::wholeDocumentChanged(bool on)
{
    N19->setChecked(on);
    N18->setChecked(on);
    Label25->setEnabled(on);
    DBGrid3->setMultiSelect(on);
}

// ------------------------------------------------------------ open items

void Tf_finansii::postavi_vvrska()
{
    // Runs after each line operation and must stay cheap: it leaves at once if no line is loaded,
    // or during a batch, when the current line is only passing through.
    const Dataset& q = m_dm->Qgkniga;
    if (!q.isActive() || q.isEmpty() || m_dm->inBatch())
        return;
    if (!m_pairsRead) {
        // The tenant's pairs, read once while the window is active.
        m_receivable.clear();
        m_payable.clear();
        for (const AccountPair& p : AccountPairs(m_dm->connection(), m_dm->ledgerSession()).pairs()) {
            // Empty halves of a pair are skipped; otherwise a line without an account would count
            // as paired.
            if (!p.k120.isEmpty())
                m_receivable.insert(p.k120);
            if (!p.k220.isEmpty())
                m_payable.insert(p.k220);
        }
        // Set only after both sets are complete. If reading the pairs throws, the next call clears
        // the sets and reads them again.
        m_pairsRead = true;
    }
    const QString konto = F(q, "konto")->asString();
    const int firma = F(q, "firma")->asInteger();
    const bool receivable = m_receivable.contains(konto);
    const bool paired = receivable || m_payable.contains(konto);
    // isHidden tells whether the grid itself was hidden, so the links are also read while its
    // window is not yet on screen. A hidden grid costs no query.
    if (!DBGrid5->isHidden() && !konto.isEmpty() && firma > 0) {
        // For an account outside the pairs the query stays closed and the grid is disabled; the
        // selection methods below test isActive and do nothing in that state.
        Qotvoreni.close();
        if (paired) {
            Qotvoreni.setParam(QStringLiteral("kcg"), m_dm->comp("kcg"));
            Qotvoreni.setParam(QStringLiteral("konto"), konto);
            Qotvoreni.setParam(QStringLiteral("firma"), firma);
            Qotvoreni.open();
        }
        DBGrid5->setEnabled(paired);
    }
    // Offered for a credit on a receivable account, and only if it rounds to at least one whole
    // unit: a credit of 0.30 leaves the button hidden.
    Button32->setVisible(receivable && F(q, "pobaruva")->asCurrency().roundToUnits() > 0);
}

// Adds up the whole selection anew at each click, so deselecting a row needs no subtraction. Links
// of 600 and -150 show as 450.00.
void Tf_finansii::DBGrid5CellClick()
{
    if (!Qotvoreni.isActive())
        return;
    Currency saldo, saldodev;
    const int cSaldo = F(Qotvoreni, "saldo")->index(), cDev = F(Qotvoreni, "saldodev")->index();
    for (int row : DBGrid5->selectedRows()) {
        saldo += Qotvoreni.currencyAt(row, cSaldo);
        saldodev += Qotvoreni.currencyAt(row, cDev);
    }
    Label10->setText(money(saldo));
    Label16->setText(money(saldodev));
}

void Tf_finansii::izvrsi_selekcija1()
{
    if (!Qotvoreni.isActive() || Qotvoreni.isEmpty())
        return;
    // The values are copied out before the operation, because lineOperation ends in
    // postavi_vvrska, which closes and may reopen Qotvoreni.
    const OpenLink item{F(Qotvoreni, "vvrska")->asString(), F(Qotvoreni, "svaluta")->asString(),
                        F(Qotvoreni, "valuta")->asDate(), F(Qotvoreni, "saldo")->asCurrency(),
                        F(Qotvoreni, "saldodev")->asCurrency()};
    lineOperation([&] { return LineOperations(*m_dm).applyOpenItem(item); });
}

void Tf_finansii::raspredeli_selekcija1()
{
    if (!Qotvoreni.isActive())
        return;
    std::vector<OpenLink> items;
    const int cLink = F(Qotvoreni, "vvrska")->index(), cCur = F(Qotvoreni, "svaluta")->index(),
              cDue = F(Qotvoreni, "valuta")->index(), cSaldo = F(Qotvoreni, "saldo")->index(),
              cDev = F(Qotvoreni, "saldodev")->index();
    // Each selected link is copied with its due date and both balances, so that the split no
    // longer depends on the grid or the query.
    for (int row : DBGrid5->selectedRows())
        items.push_back({Qotvoreni.valueAt(row, cLink).toString(), Qotvoreni.valueAt(row, cCur).toString(),
                         Qotvoreni.valueAt(row, cDue).toDate(), Qotvoreni.currencyAt(row, cSaldo),
                         Qotvoreni.currencyAt(row, cDev)});
    // The totals belong to a selection that the refresh after the split makes obsolete; they are
    // reset even if the split is refused.
    Label10->setText(QStringLiteral("-"));
    Label16->setText(QStringLiteral("-"));
    try {
        lineOperation([&] { return LineOperations(*m_dm).splitCurrentLine(items); });
    } catch (const SplitRefused& e) {
        ui::dialogs().message(e.text());
    }
}

// Works as a switch: a second click hides the list. Each opening closes the query and runs it
// again, so payments linked in the meantime drop out.
void Tf_finansii::Button31Click()
{
    if (DBGrid14->isVisible()) {
        DBGrid14->hide();
        return;
    }
    Qbezvv.close();
    Qbezvv.setParam(QStringLiteral("knig"), m_dm->compInt("knig"));
    Qbezvv.setParam(QStringLiteral("kcg"), m_dm->comp("kcg"));
    Qbezvv.open();
    if (Qbezvv.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Нема неповрзани плаќања!"));
        return;
    }
    const QPoint at = DBGrid3->mapTo(this, QPoint(0, 0));
    // Starts at the left edge of DBGrid3 and takes the remaining width up to 900: with the grid at
    // x = 310, a window 1280 wide gives 900 and one 1000 wide gives 690.
    showPopup(DBGrid14, QRect(at.x(), 8, std::min(width() - at.x(), 900), 246), false);
}

void Tf_finansii::Button32Click()
{
    // The notification form is optional; without it the click does nothing.
    if (!shell::f_notify)
        return;
    const Dataset& q = m_dm->Qgkniga;
    shell::f_notify->open();
    shell::f_notify->Edit1->setText(QStringLiteral("Платен аванс"));
    // The text is built from the current line. postavi_vvrska shows the button only for a credit
    // on a receivable account, so pobaruva is the amount received in advance.
    shell::f_notify->Memo1->setPlainText(
        QStringLiteral("На ") + F(q, "data")->displayText() + QStringLiteral(" извршено е авансно плаќање од фирма ")
        + F(q, "fir_ime")->asString() + QStringLiteral(" во износ од ") + money(F(q, "pobaruva")->asCurrency())
        + QStringLiteral(" денари.   ") + F(q, "zabeleska")->asString()
        + QStringLiteral(" Доколку имаме понуда кон нив, треба да се направи фактура! Поздрав"));
}

// ------------------------------------------------------------ line operations

void Tf_finansii::lineOperation(const std::function<bool()>& op)
{
    // The common frame of the line operations: a refusal becomes a message, and the links are
    // refreshed and the focus returned after success and refusal alike. The result of op is not
    // used. Exceptions other than JournalRefused pass through and skip the refresh.
    try {
        op();
    } catch (const JournalRefused& e) {
        ui::dialogs().message(e.text());
    }
    postavi_vvrska();
    DBGrid3->setFocus();
}

// Returns idgkniga values rather than row numbers, because row numbers shift when lines are moved,
// inserted or deleted. The list is empty if the lines are not open.
QList<int> Tf_finansii::selectedLineIds() const
{
    const Dataset& q = m_dm->Qgkniga;
    QList<int> ids;
    if (!q.isActive())
        return ids;
    const int col = F(q, "idgkniga")->index();
    for (int row : DBGrid3->selectedRows())
        ids << q.valueAt(row, col).toInt();
    return ids;
}

void Tf_finansii::Button11Click() { lineOperation([this] { return LineOperations(*m_dm).insertAfter(); }); }

void Tf_finansii::Button26Click() { lineOperation([this] { return LineOperations(*m_dm).insertBefore(); }); }

void Tf_finansii::Button27Click() { moveLines(-1); }

void Tf_finansii::Button28Click() { moveLines(+1); }

void Tf_finansii::moveLines(int step)
{
    // Several selected lines move as a block while the whole-document
    // permission is on; else the current line alone.
    const QList<int> ids = m_dm->wholeDocument() ? selectedLineIds() : QList<int>{};
    const int current = m_dm->Qgkniga.isEmpty() ? 0 : F(m_dm->Qgkniga, "idgkniga")->asInteger();
    // A block needs at least two selected lines. With one or none selected the current line moves,
    // even if the selected line is a different one.
    const QList<int> moved = ids.size() > 1 ? ids : QList<int>{current};
    lineOperation([&] {
        LineOperations ops(*m_dm);
        return step < 0 ? ops.moveUp(moved) : ops.moveDown(moved);
    });
    // The block is found again by its ids at the new position, so that repeated clicks keep moving
    // the same lines.
    if (ids.size() > 1)
        selectLines(ids);
}

// Replaces the selection by the rows whose idgkniga is in ids, across all columns. Ids that are no
// longer loaded are passed over, and an empty list clears the selection.
void Tf_finansii::selectLines(const QList<int>& ids)
{
    if (!DBGrid3->multiSelect())
        return;
    const Dataset& q = m_dm->Qgkniga;
    const int col = F(q, "idgkniga")->index();
    QItemSelection selection;
    for (int row = 0; row < q.rowCount(); ++row)
        if (ids.contains(q.valueAt(row, col).toInt()))
            selection.select(DBGrid3->model()->index(row, 0),
                             DBGrid3->model()->index(row, DBGrid3->model()->columnCount() - 1));
    DBGrid3->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void Tf_finansii::Button29Click()
{
    // Restoring the order concerns the document as a whole, not one line, so it needs the
    // whole-document permission; without it only the status bar says so.
    if (!m_dm->wholeDocument()) {
        StatusBar1->showMessage(QStringLiteral("Потребна е дозвола за корекција на цел документ"));
        return;
    }
    lineOperation([this] { return LineOperations(*m_dm).restoreOrder(); });
}

// Remembers the ids of the lines, not their contents, together with the number of the document
// they come from. Copying with nothing selected empties the list, which disables N23 at the next
// opening of the menu.
void Tf_finansii::COPY1Click()
{
    copy_red = selectedLineIds();
    copy_nalog = m_dm->Qgkniga2.isEmpty() ? QString() : F(m_dm->Qgkniga2, "nalog")->asString();
    StatusBar1->showMessage(QStringLiteral("Копирани ") + QString::number(copy_red.size()) + QStringLiteral(" редови"));
}

// copy_red is not cleared here, unlike kcgpn_copy after N20Click.
void Tf_finansii::N23Click() { lineOperation([this] { return LineOperations(*m_dm).paste(copy_red); }); }

void Tf_finansii::N15Click()
{
    const QString kcgpn = m_dm->Qgkniga2.isEmpty() ? QString() : F(m_dm->Qgkniga2, "kcgpn")->asString();
    // Choosing the same document a second time cancels the copy and disables N20 again; with no
    // document open the key is empty as well.
    kcgpn_copy = kcgpn_copy == kcgpn ? QString() : kcgpn;
    N20->setEnabled(!kcgpn_copy.isEmpty());
}

void Tf_finansii::N20Click()
{
    if (kcgpn_copy.isEmpty())
        return;
    kopirajodnalog(kcgpn_copy);
    // The remembered document serves for one paste. It is dropped after a refusal too, since
    // lineOperation has already turned that into a message and returned normally.
    kcgpn_copy.clear();
    N20->setEnabled(false);
}

void Tf_finansii::kopirajodnalog(const QString& kcgpn)
{
    lineOperation([&] { return LineOperations(*m_dm).kopirajodnalog(kcgpn); });
}

void Tf_finansii::Label25Click()
{
    // The preset text shows the expected form, group and number joined by a dash. The field must
    // take the focus, because the copying starts when it is left.
    Edit6->setText(QStringLiteral("00-0000"));
    Edit6->show();
    Edit6->setFocus();
}

void Tf_finansii::Edit6Exit()
{
    const QString text = Edit6->text();
    Edit6->hide();
    // Text without a dash cancels the copying; the field is hidden either way.
    const int dash = int(text.indexOf(u'-'));
    if (dash < 0)
        return;
    // Builds the document key from the company key, the part before the dash and the full number:
    // with kcg 5, the entry 10-0025 gives 5#10#10-0025.
    kopirajodnalog(m_dm->comp("kcg") + u'#' + text.left(dash) + u'#' + text);
}

void Tf_finansii::N16Click()
{
    // DBGrid3 allows several selected rows only under the whole-document permission, so N19Click
    // is called first if that is off.
    if (!m_dm->wholeDocument())
        N19Click();
    DBGrid3->selectAllRows();
}

// Selects the loaded lines whose field equals that of the current line, compared as whole,
// case-sensitive text. An empty value selects nothing, as it would otherwise gather unrelated
// lines. If the permission is still off after N19Click, selectLines leaves the selection as it
// was.
void Tf_finansii::selectLinesLike(const char* field)
{
    const Dataset& q = m_dm->Qgkniga;
    if (!q.isActive() || q.isEmpty())
        return;
    const QString value = F(q, field)->asString();
    if (value.isEmpty())
        return;
    if (!m_dm->wholeDocument())
        N19Click();
    const int col = F(q, field)->index();
    QList<int> ids;
    const int idCol = F(q, "idgkniga")->index();
    for (int row = 0; row < q.rowCount(); ++row)
        if (q.valueAt(row, col).toString() == value)
            ids << q.valueAt(row, idCol).toInt();
    selectLines(ids);
}

void Tf_finansii::N21Click() { selectLinesLike("dokbroj1"); }

void Tf_finansii::N22Click() { selectLinesLike("opis"); }

void Tf_finansii::N6Click()
{
    const Dataset& q = m_dm->Qgkniga;
    if (q.isEmpty())
        return;
    // The check mark of N18 stands for the permission here: with it the whole selection is
    // removed, without it the current line alone. The ids are collected before the operation
    // changes the rows.
    const QList<int> ids = N18->isChecked() ? selectedLineIds() : QList<int>{F(q, "idgkniga")->asInteger()};
    lineOperation([&] { return LineOperations(*m_dm).removeLines(ids); });
}

void Tf_finansii::N25Click() { lineOperation([this] { return LineOperations(*m_dm).merge(); }); }

void Tf_finansii::Menu_red1Popup()
{
    const Dataset& h = m_dm->Qgkniga2;
    N18->setChecked(m_dm->wholeDocument());
    // A document counts as unlocked only if its header is loaded and zk is 0; with no header,
    // inserting and deleting are both disabled.
    const bool unlocked = h.isActive() && !h.isEmpty() && F(h, "zk")->asInteger() == 0;
    N1->setEnabled(unlocked);
    // Deleting asks for more than inserting: the client option gkpored must also be 1.
    N6->setEnabled(unlocked && m_dm->clientOption("gkpored") == 1);
    N23->setEnabled(!copy_red.isEmpty());
}

} // namespace kovra::ledger
