/*
 * Runs the payment-plan window, where supplier obligations, unpaid invoices, searched payees and
 * payroll rows become lines of the current payment list, which then goes out as bank files or a
 * workbook. The form keeps little state of its own: handlers read and move the cursors of datasets
 * in the money, open-items, ledger and payroll modules, so one click decides what the next one
 * works on. Lines are written in one pattern: append or start an edit, set fields, post. Posting
 * and Tris_snimi are separate steps, and several handlers only post, leaving the save to a grid
 * exit, the refresh label or closing. otvori has to run first, since it opens the lists that lines
 * are appended to.
 */
#include "money/f_plakjanje.h"

#include "core/formats.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/schema.h"
#include "ledger/dm1_ledger.h"
#include "ledger/openitems/dm1_openitems.h"
#include "money/bankfiles.h"
#include "money/dm2_money.h"
#include "money/obligations.h"
#include "money/rights.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "office/desktop.h"
#include "office/workbook.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QCoreApplication>
#include <QDir>

namespace kovra::money {

// Starts null and is not set by the constructor, so whoever builds the form has to assign it
// before others use it.
Tf_plakjanje* f_plakjanje = nullptr;

using core::Currency;
using data::Dataset;
using data::F;
using data::hasRows;

namespace {

// Reads from the row the cursor stands on at the moment of the call, so a value needed after the
// cursor moves must be copied first.
QString str(const Dataset& ds, const char* field)
{
    return F(ds, field)->asString();
}


// Drops the fraction by going through a whole number of units. The iznos columns are formatted
// without decimals, so a fraction left in a line would count in the amount but not show in the
// grid.
Currency whole(Currency v)
{
    return Currency::fromUnits(v.roundToUnits());
}

} // namespace

// Builds the widgets and ties them to the modules' data sources, but opens no dataset; that is
// left to otvori. The modules are kept as references and used by callbacks later, so they have to
// outlive the form.
Tf_plakjanje::Tf_plakjanje(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
                           ledger::Dm1OpenItems& openitems, payroll::Dm2Payroll& payroll, Dm2Money& dm,
                           QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_clients(clients), m_ledger(ledger), m_openitems(openitems),
      m_payroll(payroll), m_dm(dm)
{
    setObjectName(QStringLiteral("f_plakjanje"));
    setCaption(QStringLiteral("Плаќање"));
    Label1 = create<QLabel>("Label1", QStringLiteral("План за плаќање"));
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    Label1->setFont(big);

    // ---- payer accounts
    auto payerGrid = [&](const char* name) {
        // Both payer grids are built here so their columns stay the same. They share one data
        // source and therefore one cursor: a row chosen in either grid is the current payer
        // account for both.
        auto* g = create<ui::DBGrid>(name);
        g->setDataSource(&dm.DQtris_podsm);
        g->addColumn(QStringLiteral("smetka"), QStringLiteral("Сметка"), 120);
        g->addColumn(QStringLiteral("podsmetka"), QStringLiteral("Подсметка"), 120);
        return g;
    };
    DBGrid4 = payerGrid("DBGrid4");
    DBGrid4->setReadOnly(true);
    DBGrid4->setFixedHeight(180);
    DBGrid10 = payerGrid("DBGrid10");
    DBGrid10->setFixedHeight(180);
    // The toggled signal fires only on a change, so the starting state has to be set by hand to
    // agree with the unchecked CheckBox2.
    DBGrid10->hide();
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Сметки"));
    // Keeps exactly one of the two payer grids visible: the read-only one normally, the editable
    // one while the box is ticked.
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        DBGrid10->setVisible(on);
        DBGrid4->setVisible(!on);
    });
    // Choosing an account folds the grid to 40 pixels. The title click below opens it to 180
    // again, or folds it if it has any height other than 40.
    DBGrid4->onCellClick = [this](int) { DBGrid4->setFixedHeight(40); };
    DBGrid4->onTitleClick = [this](int) { DBGrid4->setFixedHeight(DBGrid4->height() == 40 ? 180 : 40); };

    // ---- lists
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&dm.DQtris_trans1);
    DBGrid1->setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("broj"), QStringLiteral("#"), 35);
    DBGrid1->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 70).setFormat(QStringLiteral("dd-MM-yy"));
    DBGrid1->addColumn(QStringLiteral("vkupno"), QStringLiteral("Вкупно"), 90).setFormat(QStringLiteral("#,##0"));
    DBGrid1->setFixedHeight(180);
    // The grid starts at 180 but unfolds to 567: the first title click goes from 180 to 40, the
    // second from 40 to 567, and 180 does not come back.
    DBGrid1->onTitleClick = [this](int) { DBGrid1->setFixedHeight(DBGrid1->height() == 40 ? 567 : 40); };
    DBGrid1->onExit = [this] { Tris_snimi(); };
    DBNavigator1 = create<ui::DBNavigator>("DBNavigator1");
    DBNavigator1->setDataSource(&dm.DQtris_trans1);
    // Movement buttons only. On this form new lists come from Button3, which also supplies the
    // date and the starting values.
    DBNavigator1->setVisibleButtons({ui::DBNavigator::First, ui::DBNavigator::Prior, ui::DBNavigator::Next,
                                     ui::DBNavigator::Last});
    DBText1 = create<ui::DBText>("DBText1");
    DBText1->setDataSource(&dm.DQtris_trans1);
    DBText1->setDataField(QStringLiteral("broj"));
    DBEdit1 = create<ui::DBEdit>("DBEdit1");
    DBEdit1->setDataSource(&dm.DQtris_trans1);
    DBEdit1->setDataField(QStringLiteral("data"));
    // Leaving the date field posts the list row, and the exit callback below runs the save, so a
    // changed date does not wait for the form to close.
    DBEdit1->setPostOnExit(true);
    DBEdit1->onExit = [this] { Tris_snimi(); };
    DBText2 = create<ui::DBText>("DBText2");
    DBText2->setDataSource(&dm.DQtris_trans1);
    DBText2->setDataField(QStringLiteral("vkupno"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Нов"));
    Label5 = ui::asCommand(create<ui::ClickLabel>("Label5", QStringLiteral("Бриши листа !!!")), {},
                           [this] { Label5Click(); });
    Label6 = ui::asCommand(create<ui::ClickLabel>("Label6", QStringLiteral("освежи")), {}, [this] { Label6Click(); });

    // ---- lines
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&dm.DQtris_trans2);
    // This column serves as a search box. DBGrid2ColExit takes the text out, blanks the field and
    // searches with it, so nothing typed here is meant to stay in the line.
    DBGrid2->addColumn(QStringLiteral("baraj"), QStringLiteral("барај"), 70);
    DBGrid2->addColumn(QStringLiteral("pr_naziv"), QStringLiteral("Име на примачот"), 200);
    DBGrid2->addColumn(QStringLiteral("pr_smet"), QStringLiteral("Сметка на примачот"), 130);
    DBGrid2->addColumn(QStringLiteral("iznos"), QStringLiteral("Износ"), 90).setFormat(QStringLiteral("#,##0"));
    DBGrid2->addColumn(QStringLiteral("cel"), QStringLiteral("Цел на дознака"), 180);
    DBGrid2->addColumn(QStringLiteral("cel2"), QStringLiteral("Пов. одобрение"), 100);
    DBGrid2->addColumn(QStringLiteral("nacin"), QStringLiteral("123"), 30);
    DBGrid2->addColumn(QStringLiteral("obrazec"), QStringLiteral("обр."), 35);
    DBGrid2->addColumn(QStringLiteral("konto"), QStringLiteral("Цел"), 40);
    DBGrid2->onColExit = [this] { DBGrid2ColExit(); };
    // Brings the lower grids to the partner of the clicked line. Lines without a positive partner
    // number, such as those from employeeLine, which sets none, leave the invoices and obligations
    // as they were.
    DBGrid2->onCellClick = [this](int) {
        if (hasRows(m_dm.Qtris_trans2) && F(m_dm.Qtris_trans2, "firma")->asInteger() > 0) {
            const int firma = F(m_dm.Qtris_trans2, "firma")->asInteger();
            postavi_zafirma(firma);
            moveObligationsTo(firma);
        }
    };
    // A line still being edited is posted before the save, so that what was typed last is part of
    // what Tris_snimi works on.
    DBGrid2->onExit = [this] {
        if (data::editing(m_dm.Qtris_trans2))
            m_dm.Qtris_trans2.post();
        Tris_snimi();
    };

    // ---- obligations and invoices
    Button1 = create<QPushButton>("Button1", QStringLiteral("Освежи"));
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&openitems.DQMQftsum1);
    DBGrid3->setReadOnly(true);
    DBGrid3->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 50);
    DBGrid3->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Име на фирмата"), 200);
    DBGrid3->addColumn(QStringLiteral("fir_mesto"), QStringLiteral("Место"), 90);
    DBGrid3->addColumn(QStringLiteral("saldo220"), QStringLiteral("Обврска"), 100).setFormat(QStringLiteral("#,##0.00"));
    // The opposite direction to the click on a line: the chosen firm's invoices are loaded and the
    // line cursor goes to that firm's line if there is one. A firm without a line is no error, so
    // the result of locate is not used.
    DBGrid3->onCellClick = [this](int) {
        Dataset& q = m_openitems.QMQftsum1;
        if (!hasRows(q))
            return;
        const int firma = F(q, "firma")->asInteger();
        postavi_zafirma(firma);
        if (m_dm.Qtris_trans2.isActive())
            m_dm.Qtris_trans2.locate(QStringLiteral("firma"), firma);
    };
    DBGrid5 = create<ui::DBGrid>("DBGrid5");
    DBGrid5->setDataSource(&openitems.DQMFtemp1);
    DBGrid5->setReadOnly(true);
    // The selected rows feed both the sum shown in Label7 and the line that Label7Click writes. A
    // double click ignores the selection and takes the current invoice alone.
    DBGrid5->setMultiSelect(true);
    DBGrid5->addColumn(QStringLiteral("faktura220"), QStringLiteral("Влезна фактура"), 110);
    DBGrid5->addColumn(QStringLiteral("data2"), QStringLiteral("Доспева"), 75).setFormat(QStringLiteral("dd-MM-yy"));
    DBGrid5->addColumn(QStringLiteral("den2"), QStringLiteral("ден."), 40);
    DBGrid5->addColumn(QStringLiteral("saldo220"), QStringLiteral("Обврска"), 100).setFormat(QStringLiteral("#,##0.00"));
    DBGrid5->onCellClick = [this](int) { DBGrid5CellClick(); };
    DBGrid5->onDblClick = [this] { DBGrid5DblClick(); };
    // Both a display and a button: it shows the sum of the selected invoices, and a click on it
    // writes them into a line. The dash stands for no sum taken yet for this partner.
    Label7 = ui::asCommand(create<ui::ClickLabel>("Label7", QStringLiteral("-")), {}, [this] { Label7Click(); });
    // The number passed is the label's position in the arrays of showPartnerAccounts and
    // accountLabelClick, so the order 11, 12, 13, 14 must be the same in all three places.
    Label11 = ui::asCommand(create<ui::ClickLabel>("Label11"), {}, [this] { accountLabelClick(0); });
    Label12 = ui::asCommand(create<ui::ClickLabel>("Label12"), {}, [this] { accountLabelClick(1); });
    Label13 = ui::asCommand(create<ui::ClickLabel>("Label13"), {}, [this] { accountLabelClick(2); });
    Label14 = ui::asCommand(create<ui::ClickLabel>("Label14"), {}, [this] { accountLabelClick(3); });

    // ---- pick lists
    DBGrid6 = create<ui::DBGrid>("DBGrid6");
    DBGrid6->setDataSource(&dm.DQnajfirrab);
    DBGrid6->setReadOnly(true);
    DBGrid6->addColumn(QStringLiteral("fr"), QStringLiteral("fr"), 25);
    DBGrid6->addColumn(QStringLiteral("rab"), QStringLiteral("Работ."), 45);
    DBGrid6->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 45);
    DBGrid6->addColumn(QStringLiteral("ime"), QStringLiteral("Име на фирма или вработен"), 200);
    DBGrid6->addColumn(QStringLiteral("edb"), QStringLiteral("edb"), 100);
    DBGrid6->addColumn(QStringLiteral("smetka1"), QStringLiteral("Трансакциона сметка"), 130);
    DBGrid6->addColumn(QStringLiteral("opstina"), QStringLiteral("opstina"), 50);
    DBGrid6->hide();
    DBGrid6->onCellClick = [this](int) { DBGrid6CellClick(); };
    DBGrid6->onTitleClick = [this](int) { DBGrid6->hide(); };
    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    DBGrid7->setDataSource(&ledger.DQnajfir);
    DBGrid7->setReadOnly(true);
    DBGrid7->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 50);
    DBGrid7->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Име на фирмата"), 200);
    DBGrid7->addColumn(QStringLiteral("fir_mesto"), QStringLiteral("Место"), 90);
    DBGrid7->onCellClick = [this](int) { DBGrid7CellClick(); };
    DBGrid7->onTitleClick = [this](int) { DBGrid7->hide(); };

    // ---- payments to employees
    Button4 = create<QPushButton>("Button4", QStringLiteral("Аванс од Плата"));
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Од пресметаната плата"));
    // Read only while CheckBox1 is off. The starting 0 is a valid number but adds no payments,
    // because Button4Click skips amounts that are not above zero.
    Edit1 = create<QLineEdit>("Edit1", QStringLiteral("0"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("Превземи Регрес"));
    Button5->hide();
    Button2 = create<QPushButton>("Button2", QStringLiteral("Креирај ПП30 налог за банка"));
    // The hint takes its list from bankPrefixes, so it follows the banks known there without being
    // edited here.
    Button2->setToolTip(QStringLiteral("Налози за банките со сметки што почнуваат со ") +
                        bankPrefixes().join(QStringLiteral(", ")));
    Label9 = ui::asCommand(create<ui::ClickLabel>("Label9", QStringLiteral("Excel fajl")), {}, [this] { Label9Click(); });
    StatusBar1 = create<QLabel>("StatusBar1");

    connect(Button1, &QPushButton::clicked, this, [this] { ui::guard([this] { Button1Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { ui::guard([this] { Button3Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { ui::guard([this] { Button2Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { ui::guard([this] { Button4Click(); }); });
    // Calling an empty std::function throws, so the click does nothing until another form has
    // supplied allowanceLines.
    connect(Button5, &QPushButton::clicked, this, [this] {
        ui::guard([this] {
            if (allowanceLines)
                prevzemiRegres(allowanceLines());
        });
    });

    // ---- layout
    ui::Box form = ui::Box::vertical(this);
    form.add(Label1);
    ui::Box top = form.row();
    ui::Box payers = top.column();
    payers.add(CheckBox2);
    payers.add(DBGrid4);
    payers.add(DBGrid10);
    ui::Box lists = top.column();
    lists.add(DBGrid1);
    lists.add(DBNavigator1);
    ui::Box listFields = top.column();
    listFields.fields()
        .add(QStringLiteral("Плаќање број"), DBText1)
        .add(QStringLiteral("Дата"), DBEdit1)
        .add(QStringLiteral("Вкупно"), DBText2);
    listFields.add(Button3);
    listFields.add(Label5);
    listFields.add(Label6);
    listFields.add(Button2);
    listFields.add(Label9);
    ui::Box employees = top.column();
    employees.add(Button4);
    employees.add(CheckBox1);
    employees.add(Edit1);
    employees.add(Button5);
    top.add(DBGrid7, 1);
    ui::Box middle = form.row(1);
    ui::Box lines = middle.column(3);
    lines.add(new QLabel(QStringLiteral("Поединечни плаќања"), this));
    lines.add(DBGrid2, 1);
    middle.add(DBGrid6);
    ui::Box bottom = form.row(1);
    ui::Box obligations = bottom.column(2);
    ui::Box head = obligations.row();
    head.add(new QLabel(QStringLiteral("Вкупна обврска по фирми"), this));
    head.add(Button1);
    obligations.add(DBGrid3, 1);
    ui::Box invoices = bottom.column(1);
    invoices.add(DBGrid5, 1);
    invoices.add(Label7);
    ui::Box accounts = bottom.column();
    for (QWidget* w : std::initializer_list<QWidget*>{Label11, Label12, Label13, Label14})
        accounts.add(w);
    accounts.stretch();
    form.add(StatusBar1);
    resize(1300, 720);
}

// ---------------------------------------------------------------- opening and saving

void Tf_plakjanje::otvori()
{
    // The right is chosen before any list is opened. The treasury form calls useRight on a
    // Dm2Money with its own right, so it has to be set on every opening, not once at construction.
    m_dm.useRight(paymentPlanRight());
    // The payer accounts come before the lists, because the lists are opened for an account.
    m_dm.ensurePayerAccounts();
    m_dm.openLists();
    Button1Click();
    // The form may already exist behind others or minimised. showNormal restores it and raise puts
    // it on top.
    showNormal();
    raise();
}

void Tf_plakjanje::Tris_snimi()
{
    m_dm.Tris_snimi();
}

void Tf_plakjanje::FormClose()
{
    // The last chance to save lines that were posted without a save, such as those written by
    // Label7Click, the salary advance and the holiday allowance.
    Tris_snimi();
}

// Gives the konto value of lines made from invoices. Payees taken from the search grid get 200
// directly, and employee lines get 171, whatever naturalPersons says.
QString Tf_plakjanje::purposeCode() const
{
    return naturalPersons ? QStringLiteral("930") : QStringLiteral("200");
}

// ---------------------------------------------------------------- obligations

void Tf_plakjanje::Button1Click()
{
    // The refresh reports its progress through the callback, which puts the text into the status
    // label while the work is still running.
    refreshPayables(m_openitems, m_shell.scope(), naturalPersons, [this](const QString& t) {
        StatusBar1->setText(t);
        // Without this the label would not repaint until the refresh ended. User input is held
        // back, so a click cannot start another handler while the obligations are half rebuilt.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

void Tf_plakjanje::postavi_zafirma(int firma)
{
    // The answer is a refusal text, empty on success. After a refusal the old sum and account
    // labels stay, since the lines below are not reached.
    const QString refused =
        openPayableInvoices(m_openitems, m_ledger, m_dm.connection(), m_shell.scope(), firma, naturalPersons);
    if (!refused.isEmpty()) {
        ui::dialogs().message(refused);
        return;
    }
    // A sum shown for the previous partner has no meaning for the new invoices, so it goes back to
    // the dash.
    Label7->setText(QStringLiteral("-"));
    showPartnerAccounts();
}

// Moves only the cursor of the obligations and loads nothing. A partner who is not among them is
// simply not found, and an obligations dataset that is not open is left alone.
void Tf_plakjanje::moveObligationsTo(int firma)
{
    if (m_openitems.QMQftsum1.isActive())
        m_openitems.QMQftsum1.locate(QStringLiteral("firma"), firma);
}

// Reads whichever partner Qfirmi currently holds, so that partner must be opened first. With no
// partner all four labels are blanked, which keeps the previous partner's accounts from being
// offered.
void Tf_plakjanje::showPartnerAccounts()
{
    const Dataset& p = m_ledger.Qfirmi;
    const bool has = hasRows(p);
    const char* columns[] = {"fir_smetka1", "fir_dep1", "fir_smetka2", "fir_dep2"};
    ui::ClickLabel* labels[] = {Label11, Label12, Label13, Label14};
    for (int i = 0; i < 4; ++i)
        labels[i]->setText(has ? str(p, columns[i]) : QString());
}

// The label's text is itself the value written, so an empty label blanks pr_smet in the current
// line. The index must be 0 to 3, as it is used on the array without a check.
void Tf_plakjanje::accountLabelClick(int i)
{
    const ui::ClickLabel* labels[] = {Label11, Label12, Label13, Label14};
    Dataset& l = m_dm.Qtris_trans2;
    if (!hasRows(l) || !data::startEdit(l))
        return;
    F(l, "pr_smet")->setAsString(labels[i]->text());
    l.post();
}

// ---------------------------------------------------------------- invoices into lines

void Tf_plakjanje::DBGrid5CellClick()
{
    // Sums the whole selection again at every click instead of adding to the last figure, so
    // taking an invoice out of the selection is also reflected. The cents are shown here; rounding
    // waits until a line is written.
    Label7->setText(core::formatFloat(QStringLiteral("#,##0.00"),
                                      selectedInvoices(m_openitems.QMFtemp1, DBGrid5->selectedRows()).sum));
}

// On true the dataset is left in the middle of an insert and the caller has to fill the fields and
// post. On false there is no new row to write to.
bool Tf_plakjanje::appendLine()
{
    Dataset& l = m_dm.Qtris_trans2;
    if (!l.isActive())
        return false;
    l.append();
    // A refusal arrives as a flag, not as an exception, so it has to be read straight after the
    // append.
    return !l.lastOperationAborted();
}

// Starts a line tied to a partner and leaves it unposted. The 60 is only a starting value: both
// callers set obrazec to 01 before they post.
bool Tf_plakjanje::appendPartnerLine(int firma)
{
    if (!appendLine())
        return false;
    F(m_dm.Qtris_trans2, "obrazec")->setAsString(QStringLiteral("60"));
    F(m_dm.Qtris_trans2, "firma")->setAsInteger(firma);
    return true;
}

void Tf_plakjanje::DBGrid5DblClick()
{
    const Dataset& q = m_openitems.QMFtemp1;
    // Always appends, without looking for an existing line, so double-clicking the same invoice
    // twice gives two lines. The append is tried only when there is a current invoice.
    if (!hasRows(q) || !appendPartnerLine(F(q, "firma")->asInteger()))
        return;
    Dataset& l = m_dm.Qtris_trans2;
    F(l, "iznos")->setAsCurrency(whole(F(q, "saldo220")->asCurrency()));
    F(l, "cel")->setAsString(QStringLiteral("Po f-ra ") + str(q, "faktura220"));
    F(l, "cel2")->setAsString(QStringLiteral("0"));
    F(l, "obrazec")->setAsString(QStringLiteral("01"));
    F(l, "konto")->setAsString(purposeCode());
    l.post();
    // Saved at once, while Label7Click leaves its line posted until a later save.
    Tris_snimi();
}

void Tf_plakjanje::Label7Click()
{
    const Dataset& q = m_openitems.QMFtemp1;
    const QList<int> rows = DBGrid5->selectedRows();
    if (!hasRows(q) || rows.isEmpty())
        return;
    const int firma = F(q, "firma")->asInteger();
    Dataset& l = m_dm.Qtris_trans2;
    // Only the current line is compared, not the whole list. If it belongs to the same partner it
    // is rewritten, otherwise a new line is added even when that partner has one further up or
    // down.
    if (hasRows(l) && F(l, "firma")->asInteger() == firma) {
        if (!data::startEdit(l))
            return;
    } else if (!appendPartnerLine(firma)) {
        return;
    }
    const SelectedInvoices selected = selectedInvoices(q, rows);
    // The amount replaces the line's former one and is not added to it. Invoices of 100.40 and
    // 200.40 are first summed to 300.80 and then made whole, so rounding happens once per payment,
    // not once per invoice.
    F(l, "iznos")->setAsCurrency(whole(selected.sum));
    F(l, "cel")->setAsString(QStringLiteral("Po f-ri ") + selected.numbers);
    F(l, "cel2")->setAsString(QStringLiteral("0"));
    F(l, "obrazec")->setAsString(QStringLiteral("01"));
    F(l, "konto")->setAsString(purposeCode());
    l.post();
}

// ---------------------------------------------------------------- payee search and picks

void Tf_plakjanje::DBGrid2ColExit()
{
    Dataset& l = m_dm.Qtris_trans2;
    // The callback comes for whichever column is left, so the others are turned away here, as is
    // an empty list.
    if (DBGrid2->columnOf(QStringLiteral("baraj")) != DBGrid2->selectedColumn() || !hasRows(l))
        return;
    const QString key = core::mb_en2(str(l, "baraj"));
    if (key.isEmpty())
        return;
    if (!data::startEdit(l))
        return;
    // The search text is already copied into key, so the field can be cleared and posted first.
    // That way the line carries no search text, whether or not something is found.
    F(l, "baraj")->setAsString(QString());
    l.post();
    if (!m_dm.najfirrab(key)) {
        ui::dialogs().message(QStringLiteral("Нема избор"));
        return;
    }
    DBGrid6->setFixedHeight(508);
    DBGrid6->show();
    DBGrid6->raise();
    DBGrid6->setFocus();
}

// The search result mixes partners and employees. A positive firma makes the row a partner, even
// if rab is set too; only otherwise does a positive rab make it an employee.
void Tf_plakjanje::DBGrid6CellClick()
{
    const Dataset& s = m_dm.Qnajfirrab;
    Dataset& l = m_dm.Qtris_trans2;
    if (hasRows(s) && hasRows(l)) {
        const int firma = F(s, "firma")->asInteger();
        const int rab = F(s, "rab")->asInteger();
        if (firma > 0) {
            // p refers to the same dataset that is reopened here, so the fields read below belong
            // to the chosen partner. The order matters: read earlier, they would be those of the
            // previous one.
            m_ledger.openQfirmi(m_shell.scope().cfirma(firma));
            const Dataset& p = m_ledger.Qfirmi;
            if (hasRows(p) && data::startEdit(l)) {
                F(l, "firma")->setAsInteger(firma);
                F(l, "pr_naziv")->setAsString(str(p, "fir_ime"));
                F(l, "pr_smet")->setAsString(str(p, "fir_smetka1"));
                F(l, "cel2")->setAsString(QStringLiteral("0"));
                F(l, "obrazec")->setAsString(QStringLiteral("01"));
                F(l, "konto")->setAsString(QStringLiteral("200"));
                l.post();
                postavi_zafirma(firma);
                moveObligationsTo(firma);
            }
        } else if (rab > 0 && data::startEdit(l)) {
            // An employee's name and account come straight from the search row, with no second
            // lookup, and no invoices are loaded.
            F(l, "pr_naziv")->setAsString(str(s, "ime"));
            F(l, "pr_smet")->setAsString(str(s, "smetka1"));
            F(l, "cel2")->setAsString(QStringLiteral("0"));
            F(l, "obrazec")->setAsString(QStringLiteral("01"));
            F(l, "konto")->setAsString(QStringLiteral("200"));
            l.post();
        }
    }
    // The focus is moved before the grid is hidden; hiding a widget that has the focus would let
    // Qt pass it to whichever widget comes next.
    DBGrid2->setFocus();
    DBGrid6->hide();
}

// Unlike the pick from the search grid, this one changes only partner, name and account in the
// line. The invoices are loaded for the chosen partner even when there is no line to fill.
void Tf_plakjanje::DBGrid7CellClick()
{
    const Dataset& s = m_ledger.Qnajfir;
    if (!hasRows(s))
        return;
    const int firma = F(s, "firma")->asInteger();
    m_ledger.openQfirmi(m_shell.scope().cfirma(firma));
    DBGrid7->hide();
    Dataset& l = m_dm.Qtris_trans2;
    const Dataset& p = m_ledger.Qfirmi;
    if (hasRows(p) && hasRows(l) && data::startEdit(l)) {
        F(l, "firma")->setAsInteger(firma);
        F(l, "pr_naziv")->setAsString(str(p, "fir_ime"));
        F(l, "pr_smet")->setAsString(str(p, "fir_smetka1"));
        l.post();
    }
    DBGrid2->setFocus();
    postavi_zafirma(firma);
    moveObligationsTo(firma);
}

// ---------------------------------------------------------------- lists

void Tf_plakjanje::Button3Click()
{
    // Lists made here have the fixed cycle 1 and no pay month, where the treasury form works out
    // both. The date comes through today, which can be replaced.
    m_dm.newList(today(), {1, {}, false});
}

void Tf_plakjanje::Label5Click()
{
    m_dm.deleteListOrders();
}

void Tf_plakjanje::Label6Click()
{
    // Saving comes before reopening, so that the reread lists contain what has just been entered.
    Tris_snimi();
    m_dm.openLists();
}

// ---------------------------------------------------------------- bank files

void Tf_plakjanje::Button2Click()
{
    if (!hasRows(m_dm.Qtris_trans1))
        return;
    QStringList paths;
    // Only BankFileError is turned into a message here; other exceptions pass on to the ui::guard
    // around the button. After an error nothing is shown in a folder.
    try {
        paths = m_dm.writeBankFiles(m_clients.clientText(QStringLiteral("cl_edb")),
                                    QDir(data::templatesDir()).filePath(QStringLiteral("UNI plakjanje.xlsx")));
    } catch (const BankFileError& e) {
        ui::dialogs().message(e.text());
        return;
    }
    // One list can give several files, so each is shown in turn.
    for (const QString& path : paths)
        office::Desktop::instance().showInFolder(path);
}

void Tf_plakjanje::Label9Click()
{
    if (!hasRows(m_dm.Qtris_trans1))
        return;
    // The line being typed is posted and saved before bankRun gathers the list, so the workbook
    // does not miss it.
    if (data::editing(m_dm.Qtris_trans2))
        m_dm.Qtris_trans2.post();
    Tris_snimi();
    neutralWorkbook(m_dm.bankRun(m_clients.clientText(QStringLiteral("cl_edb"))))
        .saveToTemp(QStringLiteral("Plakjanje.xlsx"));
}

// ---------------------------------------------------------------- employees

void Tf_plakjanje::employeeLine(const QString& name, int sifra, Currency amount, const QString& cel,
                                const QString& cel2)
{
    // A refused line is dropped without a message, and the callers' loops go on to the next
    // person.
    if (!appendLine())
        return;
    Dataset& l = m_dm.Qtris_trans2;
    F(l, "obrazec")->setAsString(QStringLiteral("60"));
    F(l, "pr_naziv")->setAsString(name);
    // The account is looked up by employee number. With Qpl_rab closed the result is an empty
    // QVariant, which becomes an empty account, so both callers open it beforehand.
    const QVariant account = m_payroll.Qpl_rab.isActive()
                                 ? m_payroll.Qpl_rab.lookup(QStringLiteral("sifra"), sifra, QStringLiteral("transakciona"))
                                 : QVariant();
    F(l, "pr_smet")->setAsString(account.toString());
    F(l, "cel")->setAsString(cel);
    F(l, "cel2")->setAsString(cel2);
    // Written as passed in. Button4Click rounds its computed amounts itself, and the allowances
    // come with the net amount they were given.
    F(l, "iznos")->setAsCurrency(amount);
    // Replaces the 60 set at the start, so the posted line carries 01.
    F(l, "obrazec")->setAsString(QStringLiteral("01"));
    F(l, "konto")->setAsString(QStringLiteral("171"));
    l.post();
}

void Tf_plakjanje::Button4Click()
{
    Dataset& header = m_payroll.Qplata1;
    if (!header.isActive()) {
        ui::dialogs().message(QStringLiteral("Прво влези во Плата и избери месец"));
        return;
    }
    Currency fixed;
    if (!CheckBox1->isChecked()) {
        bool ok = false;
        // Parsed before any query is opened or line added, so a bad entry leaves the list
        // untouched. 1500 is accepted, while an empty box or 1500.50 is refused; -5 does parse,
        // but the test in the loop then skips everyone.
        const qint64 n = Edit1->text().trimmed().toLongLong(&ok);
        if (!ok) {
            ui::dialogs().message(
                QStringLiteral("Износ за аванс: \"%1\" не е цел број. Не е додадено ниедно плаќање.").arg(Edit1->text()));
            return;
        }
        fixed = Currency::fromUnits(n);
    }
    if (!hasRows(header))
        return;
    if (!m_payroll.Qpl_rab.isActive())
        m_payroll.Qpl_rab.open();
    data::Query& q = m_payroll.Qplata12;
    // The query is closed, given the chosen month's vrska and opened again, so its rows are those
    // of that month.
    q.close();
    q.setParam(QStringLiteral("vrska"), str(header, "vrska"));
    q.open();
    const QString cel2 = QStringLiteral("Avans od ") + str(header, "godmes");
    for (q.first(); !q.eof(); q.next()) {
        // With the box ticked each person gets their own zaisplata made whole, otherwise everyone
        // gets the same typed amount. Results of zero or below make no line.
        const Currency amount = CheckBox1->isChecked() ? whole(F(q, "zaisplata")->asCurrency()) : fixed;
        if (amount > Currency())
            employeeLine(str(q, "imeprez"), F(q, "sifra")->asInteger(), amount, QStringLiteral("Avans od plata"), cel2);
    }
}

void Tf_plakjanje::prevzemiRegres(const QList<AllowanceLine>& lines)
{
    // employeeLine finds accounts in this table and writes an empty account when it is closed, so
    // it is opened before the first line.
    if (!m_payroll.Qpl_rab.isActive())
        m_payroll.Qpl_rab.open();
    // Built once for the whole run: with godina 2024 each line gets REGRES 2024.
    const QString cel2 = QStringLiteral("REGRES ") + QString::number(m_shell.scope().godina);
    for (const AllowanceLine& a : lines)
        if (a.neto > Currency())
            employeeLine(a.imeprez, a.srab, a.neto, QStringLiteral("REGRES ZA GODISEN ODMOR"), cel2);
}

} // namespace kovra::money
