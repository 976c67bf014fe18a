/*
 * Runs the treasury window: lists are created for a sub-account, orders are added by form number,
 * recipients are filled from the partner register, and the list is written out as a treasury file.
 * The form acts on the current rows of the list and order datasets in the money module, so what a
 * handler changes depends on where their cursors stand. The order buttons share one path, in which
 * a row is added, preset fields are filled and the row is posted; recipient picks edit the current
 * row and post it. Saving through Tris_snimi comes later, on leaving the grid, after list-wide
 * changes, before the file is written and on closing. The access right and the visible buttons are
 * set on opening and again on activation.
 */
#include "money/f_tris.h"

#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "data/fields.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/firmi.h"
#include "ledger/masters/lookups.h"
#include "money/dm2_money.h"
#include "money/rights.h"
#include "money/treasury_format.h"
#include "office/desktop.h"
#include "office/filenames.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::money {

// Null until assigned from outside; building a form does not set it.
Tf_tris* f_tris = nullptr;

using data::Dataset;
using data::F;
using data::hasRows;

namespace {

// Takes the value from the current row, so callers that walk the dataset copy what they need
// beforehand.
QString str(const Dataset& ds, const char* field)
{
    return F(ds, field)->asString();
}

// Short local name for the recipient that the 76, 91, 92 and 93 buttons fill in.
const QString& FzmName = TreasuryFzmName;


} // namespace

// Creates and binds the widgets without opening the modules' datasets, which otvori does. The
// modules are held by reference and used in later callbacks, so they must live longer than the
// form.
Tf_tris::Tf_tris(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
                 ledger::Dm1OpenItems& openitems, Dm2Money& dm, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_clients(clients), m_ledger(ledger), m_openitems(openitems), m_dm(dm)
{
    setObjectName(QStringLiteral("f_tris"));
    setCaption(QStringLiteral("Трезор"));

    // ---- sub-accounts
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&dm.DQtris_podsm);
    DBGrid1->setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("podsmetka"), QStringLiteral("Подсметка"), 130);
    DBGrid1->addColumn(QStringLiteral("benstaz"), QStringLiteral("бен."), 35);
    DBGrid6 = create<ui::DBGrid>("DBGrid6");
    // The same data source as DBGrid1, so the two grids share a cursor and show the same
    // sub-account as current. This one can be edited and also shows the account and the name.
    DBGrid6->setDataSource(&dm.DQtris_podsm);
    DBGrid6->addColumn(QStringLiteral("smetka"), QStringLiteral("Сметка"), 120);
    DBGrid6->addColumn(QStringLiteral("podsmetka"), QStringLiteral("Подсметка"), 120);
    DBGrid6->addColumn(QStringLiteral("benstaz"), QStringLiteral("бен."), 35);
    DBGrid6->addColumn(QStringLiteral("podsm_ime"), QStringLiteral("Име на подсметка"), 160);
    DBGrid6->hide();
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Измени подсметки"));
    // Swaps the read-only and the editable grid, so only one shows at a time. DBGrid6 was hidden
    // above to suit the box's unticked start.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        DBGrid6->setVisible(on);
        DBGrid1->setVisible(!on);
    });

    // ---- lists
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&dm.DQtris_trans1);
    DBGrid3->setReadOnly(true);
    DBGrid3->addColumn(QStringLiteral("broj"), QStringLiteral("#"), 35);
    DBGrid3->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 70).setFormat(QStringLiteral("dd-MM-yy"));
    DBGrid3->addColumn(QStringLiteral("cikl"), QStringLiteral("Цикл"), 35);
    DBGrid3->addColumn(QStringLiteral("vkupno"), QStringLiteral("Вкупно"), 90).setFormat(QStringLiteral("#,##0"));
    DBGrid3->addColumn(QStringLiteral("godmes"), QStringLiteral("Плата за"), 70);
    DBNavigator1 = create<ui::DBNavigator>("DBNavigator1");
    DBNavigator1->setDataSource(&dm.DQtris_trans1);
    DBNavigator1->setVisibleButtons({ui::DBNavigator::First, ui::DBNavigator::Prior, ui::DBNavigator::Next,
                                     ui::DBNavigator::Last, ui::DBNavigator::Delete});
    auto listEdit = [&](const char* name, const char* field) {
        // The four list fields behave alike: leaving one posts the list row and runs the save. The
        // exit callback captures only this, because the helper and its locals are gone once the
        // constructor ends.
        auto* e = create<ui::DBEdit>(name);
        e->setDataSource(&dm.DQtris_trans1);
        e->setDataField(QLatin1String(field));
        e->setPostOnExit(true);
        e->onExit = [this] { Tris_snimi(); };
        return e;
    };
    DBEdit1 = listEdit("DBEdit1", "data");
    DBEdit2 = listEdit("DBEdit2", "cikl");
    DBEdit3 = listEdit("DBEdit3", "valuta");
    DBEdit4 = listEdit("DBEdit4", "godmes");
    DBLookupComboBox1 = create<ui::DBLookupComboBox>("DBLookupComboBox1");
    DBLookupComboBox1->setDataSource(&dm.DQtris_trans1);
    DBLookupComboBox1->setDataField(QStringLiteral("ovl"));
    DBLookupComboBox1->setListSource(&clients.DQovlasteni);
    DBLookupComboBox1->setKeyField(QStringLiteral("ovl"));
    DBLookupComboBox1->setListField(QStringLiteral("imeiprezime"));
    DBLookupComboBox1->setToolTip(QStringLiteral("Овластените лица се дефинираат во Клиенти"));
    DBCheckBox1 = create<ui::DBCheckBox>("DBCheckBox1", QStringLiteral("Без дата и валута"));
    DBCheckBox1->setDataSource(&dm.DQtris_trans1);
    DBCheckBox1->setDataField(QStringLiteral("bezdata"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Нов"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("?"));
    // A small table filled by Button5Click from payMonths, so the month list can be shown in a
    // grid. The fields have to be defined before createTable builds it.
    Mmeseci.setObjectName(QStringLiteral("Mmeseci2"));
    Mmeseci.addFieldDef(QStringLiteral("godmes"), data::FieldType::String, 10);
    Mmeseci.addFieldDef(QStringLiteral("kroz"), data::FieldType::String, 3);
    Mmeseci.addFieldDef(QStringLiteral("obvrska"), data::FieldType::String, 3);
    Mmeseci.addFieldDef(QStringLiteral("vrska"), data::FieldType::String, 32);
    Mmeseci.createTable();
    DBGrid5 = create<ui::DBGrid>("DBGrid5");
    DBGrid5->setDataSource(&DMmeseci);
    DBGrid5->setReadOnly(true);
    DBGrid5->addColumn(QStringLiteral("godmes"), QStringLiteral("Месец"), 70);
    DBGrid5->addColumn(QStringLiteral("kroz"), QStringLiteral("/"), 30);
    DBGrid5->addColumn(QStringLiteral("obvrska"), QStringLiteral("Обв."), 40);
    DBGrid5->setFixedHeight(252);
    DBGrid5->hide();

    // ---- orders
    auto formButton = [&](QPushButton*& b, const char* name, const char* caption, const QString& hint,
                          void (Tf_tris::*handler)()) {
        // The button member is passed by reference and assigned here, while the handler is copied
        // into the click callback, which runs long after this helper has ended. Captions go
        // through QLatin1String, so they must stay plain Latin text such as the form numbers;
        // hints come as QString and can be Cyrillic.
        b = create<QPushButton>(name, QLatin1String(caption));
        b->setToolTip(hint);
        connect(b, &QPushButton::clicked, this, [this, handler] { ui::guard([&] { (this->*handler)(); }); });
    };
    formButton(Button1, "Button1", "60", {}, &Tf_tris::Button1Click);
    formButton(Button2, "Button2", "62", {}, &Tf_tris::Button2Click);
    formButton(Button3, "Button3", "70", {}, &Tf_tris::Button3Click);
    formButton(Button12, "Button12", "76", {}, &Tf_tris::Button12Click);
    formButton(Button18, "Button18", "80", {}, &Tf_tris::Button18Click);
    formButton(Button13, "Button13", "90", QStringLiteral("– плаќање кон трансакциски сметки надвор од системот на ФЗО "),
               &Tf_tris::Button13Click);
    formButton(Button14, "Button14", "91", QStringLiteral("плаќање во рамките на системот на ФЗО – помеѓу 2 ЈЗУ "),
               &Tf_tris::Button14Click);
    formButton(Button17, "Button17", "92",
               QStringLiteral("збирно плаќање кон трансакциски сметки – се користи за исплата на плата"),
               &Tf_tris::Button17Click);
    formButton(Button15, "Button15", "93",
               QStringLiteral("и пренасочување на средствка – во ФЗО и надвор од системот на ФЗО "),
               &Tf_tris::Button15Click);
    formButton(Button16, "Button16", "94", QStringLiteral("подигнување на готовина "), &Tf_tris::Button16Click);

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&dm.DQtris_trans2);
    DBGrid2->addColumn(QStringLiteral("obrazec"), QStringLiteral("Обр."), 35);
    DBGrid2->addColumn(QStringLiteral("podsmetka"), QStringLiteral("Подсметка"), 110);
    DBGrid2->addColumn(QStringLiteral("konto"), QStringLiteral("Расх.конто"), 60);
    DBGrid2->addColumn(QStringLiteral("programa"), QStringLiteral("прг"), 30);
    DBGrid2->addColumn(QStringLiteral("cel"), QStringLiteral("Цел на дознака"), 160);
    DBGrid2->addColumn(QStringLiteral("baraj"), QStringLiteral("барај"), 60);
    DBGrid2->addColumn(QStringLiteral("pr_naziv"), QStringLiteral("Име на примачот"), 160);
    DBGrid2->addColumn(QStringLiteral("pr_smet"), QStringLiteral("Сметка на примачот"), 110);
    DBGrid2->addColumn(QStringLiteral("pr_podsm"), QStringLiteral("Подсметка"), 110);
    DBGrid2->addColumn(QStringLiteral("pr_konto"), QStringLiteral("Прих.конто"), 60);
    DBGrid2->addColumn(QStringLiteral("pr_prog"), QStringLiteral("прг"), 30);
    DBGrid2->addColumn(QStringLiteral("povbroj"), QStringLiteral("Повикување број"), 110);
    DBGrid2->addColumn(QStringLiteral("nacin"), QStringLiteral("2"), 20);
    DBGrid2->addColumn(QStringLiteral("edb"), QStringLiteral("Даночен број"), 100);
    DBGrid2->addColumn(QStringLiteral("iznos"), QStringLiteral("Износ"), 90).setFormat(QStringLiteral("#,##0"));
    DBGrid2->addColumn(QStringLiteral("valuta2"), QStringLiteral("Валута"), 70).setFormat(QStringLiteral("dd-MM-yy"));
    DBGrid2->onColExit = [this] { DBGrid2ColExit(); };
    // Posts the order still being edited before saving, so the last cell typed is not left out.
    DBGrid2->onExit = [this] {
        if (data::editing(m_dm.Qtris_trans2))
            m_dm.Qtris_trans2.post();
        Tris_snimi();
    };
    DBEdit5 = create<ui::DBEdit>("DBEdit5");
    DBEdit5->setDataSource(&dm.DQtris_trans2);
    DBEdit5->setDataField(QStringLiteral("firma"));
    DBLookupComboBox2 = create<ui::DBLookupComboBox>("DBLookupComboBox2");
    DBLookupComboBox2->setDataSource(&dm.DQtris_trans2);
    DBLookupComboBox2->setDataField(QStringLiteral("konto"));
    // The list behind this box, like the one behind DBLookupComboBox3, is opened in otvori. The
    // box shows kkime but stores konto in the order.
    DBLookupComboBox2->setListSource(&dm.DQtris_rk);
    DBLookupComboBox2->setKeyField(QStringLiteral("konto"));
    DBLookupComboBox2->setListField(QStringLiteral("kkime"));
    DBLookupComboBox3 = create<ui::DBLookupComboBox>("DBLookupComboBox3");
    DBLookupComboBox3->setDataSource(&dm.DQtris_trans2);
    DBLookupComboBox3->setDataField(QStringLiteral("pr_konto"));
    DBLookupComboBox3->setListSource(&dm.DQtris_pk);
    DBLookupComboBox3->setKeyField(QStringLiteral("konto"));
    DBLookupComboBox3->setListField(QStringLiteral("kkime"));
    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    DBGrid7->setDataSource(&ledger.DQnajfir);
    DBGrid7->setReadOnly(true);
    DBGrid7->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 50);
    DBGrid7->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Име на фирмата"), 220);
    DBGrid7->addColumn(QStringLiteral("fir_mesto"), QStringLiteral("Место"), 100);
    DBGrid7->hide();
    // Completes a search that found several partners. Izbrana_firma hides the grid itself; the
    // focus returns to the orders even when there was nothing to pick.
    DBGrid7->onCellClick = [this](int) {
        if (hasRows(m_ledger.Qnajfir))
            Izbrana_firma(F(m_ledger.Qnajfir, "firma")->asInteger());
        DBGrid2->setFocus();
    };
    DBGrid7->onTitleClick = [this](int) { DBGrid7->hide(); };
    auto command = [&](const char* name, const char* caption, const QString& hint, void (Tf_tris::*handler)()) {
        // These captions contain Cyrillic, so they are decoded as UTF-8, unlike the form-number
        // buttons above.
        return ui::asCommand(create<ui::ClickLabel>(name, QString::fromUtf8(caption)), hint,
                             [this, handler] { (this->*handler)(); });
    };
    Label11 = command("Label11", ">>валута", QStringLiteral("Ја пренесува валутата на сите редови"), &Tf_tris::Label11Click);
    Label9 = command("Label9", "Валута", {}, &Tf_tris::Label9Click);
    Label21 = command("Label21", ">>р.конто", {}, &Tf_tris::Label21Click);
    Label5 = command("Label5", "Бриши листа !!!", {}, &Tf_tris::Label5Click);
    Label19 = command("Label19", "Додели на фирма", {}, &Tf_tris::Label19Click);

    // ---- the file
    DBEdit6 = create<ui::DBEdit>("DBEdit6");
    // Edits the client's own record, not the list. The value goes into the file name and the file,
    // so a change here also applies to files made later from other lists.
    DBEdit6->setDataSource(&clients.DQclients);
    DBEdit6->setDataField(QStringLiteral("cl_trisznak"));
    DBEdit6->setPostOnExit(true);
    Button8 = create<QPushButton>("Button8", QStringLiteral("Креирај фајл"));
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("TXT"));
    Edit1 = create<QLineEdit>("Edit1");
    Button10 = create<QPushButton>("Button10", QStringLiteral("Folder"));
    StatusBar1 = create<QLabel>("StatusBar1");

    connect(Button4, &QPushButton::clicked, this, [this] { ui::guard([this] { Button4Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { ui::guard([this] { Button5Click(); }); });
    DBGrid5->onCellClick = [this](int) { DBGrid5CellClick(); };
    DBGrid5->onTitleClick = [this](int) { DBGrid5->hide(); };
    connect(Button8, &QPushButton::clicked, this, [this] { ui::guard([this] { Button8Click(); }); });
    connect(Button10, &QPushButton::clicked, this, [this] { ui::guard([this] { Button10Click(); }); });

    // ---- layout
    ui::Box form = ui::Box::vertical(this);
    ui::Box top = form.row();
    ui::Box subs = top.column();
    subs.add(CheckBox1);
    subs.add(DBGrid1, 1);
    subs.add(DBGrid6, 1);
    ui::Box lists = top.column(1);
    lists.add(DBGrid3, 1);
    lists.add(DBNavigator1);
    ui::Box listFields = top.column();
    listFields.fields()
        .add(QStringLiteral("Дата"), DBEdit1)
        .add(QStringLiteral("Цикл"), DBEdit2)
        .add(QStringLiteral("Валута"), DBEdit3)
        .add(QStringLiteral("Плата за"), {DBEdit4, Button5})
        .add(QStringLiteral("Потпишува"), DBLookupComboBox1);
    listFields.add(DBCheckBox1);
    listFields.add(Button4);
    top.add(DBGrid5);
    ui::Box fileBox = top.column();
    fileBox.fields()
        .add(QStringLiteral("Трезорски знак"), DBEdit6)
        .add(QStringLiteral("Папка"), Edit1);
    fileBox.add(CheckBox2);
    fileBox.add(Button8);
    fileBox.add(Button10);
    ui::Flow orders = form.flow();
    for (QWidget* w : std::initializer_list<QWidget*>{Button1, Button2, Button3, Button12, Button18, Button13, Button14,
                                                      Button17, Button15, Button16, Label11, Label9, Label21, Label5,
                                                      Label19})
        orders.add(w);
    ui::Box middle = form.row(1);
    middle.add(DBGrid2, 1);
    middle.add(DBGrid7);
    ui::Box bottom = form.row();
    bottom.labelled(QStringLiteral("Фирма"), DBEdit5);
    bottom.labelled(QStringLiteral("Расх.конто"), DBLookupComboBox2, 1);
    bottom.labelled(QStringLiteral("Прих.конто"), DBLookupComboBox3, 1);
    createListTools(form);
    form.add(StatusBar1);
    resize(1300, 720);
}

// ---------------------------------------------------------------- opening

void Tf_tris::otvori()
{
    // The right is set before the lists are opened, so they open under the treasury right and not
    // one left by another form.
    m_dm.useRight(treasuryRight());
    m_dm.openLists();
    // The two konto lists are opened once and stay open; a second call of otvori does not read
    // them again.
    for (data::Query* q : {&m_dm.Qtris_rk, &m_dm.Qtris_pk})
        if (!q->isActive())
            q->open();
    if (!m_clients.Qovlasteni.isActive())
        m_clients.Qovlasteni.open();
    // The default folder goes in only when the box is empty, so a folder typed earlier survives
    // reopening the form.
    if (Edit1->text().isEmpty())
        Edit1->setText(QDir::toNativeSeparators(defaultTreasuryFolder()));
    showSystemButtons();
    showNormal();
    raise();
}

void Tf_tris::FormActivate()
{
    // Another form working with the money module, such as the payment plan, sets its own right.
    // Coming back to this window therefore has to claim the treasury right again, and the buttons
    // are checked again as well.
    m_dm.useRight(treasuryRight());
    showSystemButtons();
}

void Tf_tris::FormClose()
{
    Tris_snimi();
}

void Tf_tris::showSystemButtons()
{
    // The two groups exclude each other: 60, 62 and 70 show when fzm is false, 76 and 90 to 94
    // when it is true. Button18, form 80, is in neither group and stays visible in both cases.
    const bool fzm = m_dm.fzm();
    for (QPushButton* b : {Button1, Button2, Button3})
        b->setVisible(!fzm);
    for (QPushButton* b : {Button12, Button13, Button14, Button17, Button15, Button16})
        b->setVisible(fzm);
}

void Tf_tris::Tris_snimi()
{
    m_dm.Tris_snimi();
}

// ---------------------------------------------------------------- lists

void Tf_tris::Button4Click()
{
    const QString godmes = m_dm.latestPayMonth();
    m_dm.vidismetka();
    // The clock is read once and the same day goes to nextCycle and newList. Two readings around
    // midnight could number the cycle for one day and date the list with the next.
    const QDate day = today();
    m_dm.newList(day, {m_dm.nextCycle(day), godmes, true});
}

void Tf_tris::Button5Click()
{
    // The button works as a switch: a second click closes the month list without choosing.
    if (DBGrid5->isVisible()) {
        DBGrid5->hide();
        return;
    }
    // Emptied and filled again at each opening, so months from an earlier look neither repeat nor
    // linger.
    Mmeseci.emptyTable();
    for (const PayMonth& m : m_dm.payMonths()) {
        Mmeseci.append();
        F(Mmeseci, "godmes")->setAsString(m.godmes);
        F(Mmeseci, "kroz")->setAsString(m.kroz);
        F(Mmeseci, "obvrska")->setAsString(m.obvrska);
        F(Mmeseci, "vrska")->setAsString(m.vrska);
        Mmeseci.post();
    }
    DBGrid5->show();
}

void Tf_tris::DBGrid5CellClick()
{
    if (hasRows(Mmeseci) && hasRows(m_dm.Qtris_trans1)) {
        m_dm.Qtris_trans1.edit();
        // A refused edit is reported by this flag, so it is checked before the field is set;
        // writing without an open edit must not happen.
        if (!m_dm.Qtris_trans1.lastOperationAborted()) {
            // The month and its kroz part are joined without a separator. By the widths given to
            // Mmeseci, that is at most 10 + 3 = 13 characters.
            F(m_dm.Qtris_trans1, "godmes")->setAsString(str(Mmeseci, "godmes") + str(Mmeseci, "kroz"));
            m_dm.Qtris_trans1.post();
            Tris_snimi();
        }
    }
    DBGrid5->hide();
}

// ---------------------------------------------------------------- orders

bool Tf_tris::addOrder(const QString& obrazec, bool payerRule)
{
    // On false there is no new row, and the caller must neither fill nor post. Only the 94 button
    // passes payerRule itself, as false; the others take the default.
    return m_dm.addOrder(obrazec, payerRule);
}

void Tf_tris::fillOrder(std::initializer_list<std::pair<const char*, QString>> values)
{
    // Needs a row already being added or edited. Values are passed as text, so codes such as 00
    // and 000 are handed over with their zeros.
    for (const auto& [field, value] : values)
        F(m_dm.Qtris_trans2, field)->setAsString(value);
}

void Tf_tris::postOrder()
{
    // Ends the insert that addOrder or addFormOrder began and returns to the grid, so typing can
    // go on in the new order. Nothing is saved here; that happens when the grid is left.
    m_dm.Qtris_trans2.post();
    DBGrid2->setFocus();
}

void Tf_tris::Button1Click()
{
    // Forms 60, 62 and 70 get their starting values inside addFormOrder, so there is nothing to
    // fill here. Posting is tied to its result, because after a refusal no row is waiting to be
    // posted.
    if (m_dm.addFormOrder(Dm2Money::OrderForm::F60))
        postOrder();
}

void Tf_tris::Button2Click()
{
    if (m_dm.addFormOrder(Dm2Money::OrderForm::F62))
        postOrder();
}

void Tf_tris::Button3Click()
{
    if (m_dm.addFormOrder(Dm2Money::OrderForm::F70))
        postOrder();
}

void Tf_tris::Button12Click()
{
    if (!addOrder(QStringLiteral("76")))
        return;
    // The recipient of form 76 is fixed, so name and account are constants, and only the edb value
    // is taken from the client.
    fillOrder({{"pr_naziv", FzmName},
               {"pr_smet", TreasuryBudgetAccount},
               {"edb", m_clients.clientText(QStringLiteral("cl_edb"))}});
    postOrder();
}

void Tf_tris::Button18Click()
{
    if (!addOrder(QStringLiteral("80")))
        return;
    // Only the recipient's sub-account, konto and programme are preset. The name is left for the
    // partner search, whose two ways of filling an order both have a special step for form 80.
    fillOrder({{"pr_podsm", QStringLiteral("630010001988921")},
               {"pr_konto", QStringLiteral("000000")},
               {"pr_prog", QStringLiteral("00")}});
    postOrder();
}

void Tf_tris::Button13Click()
{
    // No presets: name and account are left to be typed or filled by the partner search.
    if (addOrder(QStringLiteral("90")))
        postOrder();
}

void Tf_tris::Button14Click()
{
    if (!addOrder(QStringLiteral("91")))
        return;
    // The name is fixed and edb is the client's own, but no account is preset, unlike form 76.
    fillOrder({{"pr_naziv", FzmName}, {"edb", m_clients.clientText(QStringLiteral("cl_edb"))}});
    postOrder();
}

void Tf_tris::Button17Click()
{
    if (!addOrder(QStringLiteral("92")))
        return;
    fillOrder({{"pr_naziv", FzmName}});
    postOrder();
}

void Tf_tris::Button15Click()
{
    if (!addOrder(QStringLiteral("93")))
        return;
    fillOrder({{"pr_naziv", FzmName}});
    postOrder();
}

void Tf_tris::Button16Click()
{
    if (!addOrder(QStringLiteral("94"), false))
        return;
    // Account, sub-account and codes are the same for every cash order, so the order is nearly
    // complete before the person is added below.
    fillOrder({{"pr_smet", TreasuryBudgetAccount},
               {"pr_podsm", QStringLiteral("660000000079812")},
               {"pr_konto", QStringLiteral("000000")},
               {"povbroj", QStringLiteral("000")},
               {"pr_prog", QStringLiteral("00")},
               {"programa", QStringLiteral("00")}});
    // The cash is drawn by the client's authorised person number 1.
    if (const auto person = m_dm.cashier(); person) {
        // Added only when cashier finds someone. Otherwise this step sets neither name nor edb,
        // and the order is still posted for the user to complete.
        fillOrder({{"edb", person->mbroj}, {"pr_naziv", core::en_mb(person->name)}});
    }
    postOrder();
}

// ---------------------------------------------------------------- recipients

void Tf_tris::DBGrid2ColExit()
{
    Dataset& o = m_dm.Qtris_trans2;
    // The callback runs for whichever column is left, so leaving one other than baraj, or having
    // no orders, ends here.
    if (DBGrid2->columnOf(QStringLiteral("baraj")) != DBGrid2->selectedColumn() || !hasRows(o))
        return;
    const QString key = core::mb_en2(str(o, "baraj"));
    if (key.isEmpty())
        return;
    if (!data::startEdit(o))
        return;
    // The key is already copied, so the search text is removed and posted before the lookup. The
    // steps that fill the recipient then begin an edit of their own on a posted row.
    F(o, "baraj")->setAsString(QString());
    o.post();
    const int activ = ledger::yearListValue(&m_shell, QStringLiteral("activ")).toInt();
    const ledger::PartnerHit hit =
        ledger::partnerHit(ledger::Lookups(m_dm.connection(), m_shell.scope(), m_ledger).barajFirma(key, activ), m_ledger);
    switch (hit.kind) {
    // One partner was settled on. Reached by number, it only supplies the recipient's data;
    // reached otherwise, it also becomes the order's partner through Izbrana_firma.
    case ledger::PartnerHit::Taken:
        if (hit.byNumber)
            recipientByNumber();
        else
            Izbrana_firma(hit.firma);
        return;
    // Several partners fit, so nothing is written yet. The order is completed by the click in
    // DBGrid7, and a click on its title gives up the choice.
    case ledger::PartnerHit::Choice:
        DBGrid7->setFixedHeight(629);
        DBGrid7->show();
        DBGrid7->setFocus();
        return;
    case ledger::PartnerHit::None:
        ui::dialogs().message(QStringLiteral("Не постои избор"));
        return;
    // Nothing to report and nothing to change; the search field has already been cleared.
    case ledger::PartnerHit::Blank:
        return;
    }
}

// A partner number typed: the recipient straight from the partner, the
// order's own partner left as it is.
void Tf_tris::recipientByNumber()
{
    Dataset& o = m_dm.Qtris_trans2;
    // Reads the partner already held by Qfirmi and does not open it, so this may only be called
    // right after a lookup that has loaded the partner.
    const Dataset& p = m_ledger.Qfirmi;
    if (!data::startEdit(o))
        return;
    const QString obrazec = str(o, "obrazec");
    F(o, "pr_naziv")->setAsString(str(p, "fir_ime"));
    F(o, "pr_smet")->setAsString(str(p, "fir_smetka1"));
    F(o, "edb")->setAsString(str(p, "fir_edb"));
    // For form 70 the accounts shift by one place: if the partner's fir_smetka1 is A, pr_smet
    // becomes the treasury account and A goes to pr_podsm. This must follow the general assignment
    // above, which put A into pr_smet.
    if (obrazec == QLatin1String("70")) {
        F(o, "pr_smet")->setAsString(m_dm.treasuryAccount());
        F(o, "pr_podsm")->setAsString(str(p, "fir_smetka1"));
    } else if (!str(p, "fir_smetka2").isEmpty()) {
        // On the other forms the second account is copied only when the partner has one, so a
        // sub-account preset by the order button is not blanked.
        F(o, "pr_podsm")->setAsString(str(p, "fir_smetka2"));
    }
    if (obrazec == QLatin1String("80")) {
        // Form 80 carries address and town inside the name, as in Name, Address, Town, and takes
        // its povbroj from the partner's fir_dep2.
        F(o, "pr_naziv")->setAsString(str(p, "fir_ime") + QStringLiteral(", ") + str(p, "fir_adresa")
                                      + QStringLiteral(", ") + str(p, "fir_mesto"));
        F(o, "povbroj")->setAsString(str(p, "fir_dep2"));
    }
    o.post();
}

void Tf_tris::Izbrana_firma(int firma)
{
    // Opened before anything is read, since p below refers to this same dataset. The pick list is
    // hidden next, whether or not the partner is found.
    m_ledger.openQfirmi(m_shell.scope().cfirma(firma));
    DBGrid7->hide();
    Dataset& o = m_dm.Qtris_trans2;
    const Dataset& p = m_ledger.Qfirmi;
    if (!hasRows(p) || !data::startEdit(o))
        return;
    // A number of zero or below is not written, so the order keeps the partner it had.
    if (firma > 0)
        F(o, "firma")->setAsInteger(firma);
    const QString fullName = str(p, "fir_ime") + QStringLiteral(", ") + str(p, "fir_adresa") + QStringLiteral(", ")
                             + str(p, "fir_mesto");
    F(o, "pr_naziv")->setAsString(fullName);
    F(o, "pr_smet")->setAsString(str(p, "fir_smetka1"));
    F(o, "pr_konto")->setAsString(str(p, "prkonto"));
    F(o, "edb")->setAsString(str(p, "fir_edb"));
    // The partner's own form number, if set, replaces the order's. This has to come before the
    // tests below, which read obrazec back from the row: an order begun as 60 for a partner marked
    // 70 becomes 70 and gets the treasury account and shifted sub-account.
    if (!str(p, "obrazec").isEmpty())
        F(o, "obrazec")->setAsString(str(p, "obrazec"));
    if (str(o, "obrazec") == QLatin1String("70")) {
        F(o, "pr_smet")->setAsString(m_dm.treasuryAccount());
        F(o, "pr_podsm")->setAsString(str(p, "fir_smetka1"));
    }
    // Only an empty expense konto is filled from the partner; one already entered for this order
    // stays.
    if (str(o, "konto").isEmpty() && !str(p, "raskonto").isEmpty())
        F(o, "konto")->setAsString(str(p, "raskonto"));
    if (str(o, "pr_konto").isEmpty())
        F(o, "pr_konto")->setAsString(str(p, "prkonto"));
    if (str(o, "obrazec") == QLatin1String("80")) {
        F(o, "pr_naziv")->setAsString(fullName);
        // Form 80 also needs the partner's fir_dep2 as its reference, which the other forms do not
        // get here.
        F(o, "povbroj")->setAsString(str(p, "fir_dep2"));
    }
    o.post();
}

// ---------------------------------------------------------------- list tools

void Tf_tris::everyOrder(const std::function<void(Dataset&)>& change)
{
    Dataset& o = m_dm.Qtris_trans2;
    // An edit under way is posted before the walk, because moving to other rows must not depend on
    // a half-typed one.
    if (data::editing(o))
        o.post();
    data::eachRow(o, [&](Dataset& row) {
        // A refused row is left unchanged and reported to eachRow as false. Rows already handled
        // keep their change, since each one is posted separately.
        if (!data::startEdit(row))
            return false;
        change(row);
        row.post();
        return true;
    });
    // One save after the whole walk instead of one per row.
    Tris_snimi();
}

void Tf_tris::Label11Click()
{
    if (!hasRows(m_dm.Qtris_trans2))
        return;
    // Copied before the walk: everyOrder moves the cursor, so reading the current row inside the
    // callback would give each row its own date back. The copy replaces valuta2 in the orders even
    // where one is filled in.
    const QVariant valuta2 = F(m_dm.Qtris_trans2, "valuta2")->value();
    everyOrder([&](Dataset& row) { F(row, "valuta2")->setValue(valuta2); });
}

void Tf_tris::Label9Click()
{
    if (!hasRows(m_dm.Qtris_trans1))
        return;
    // Takes the date from the list itself, where Label11Click takes it from the current order, so
    // the position among the orders makes no difference.
    const QVariant valuta = F(m_dm.Qtris_trans1, "valuta")->value();
    everyOrder([&](Dataset& row) { F(row, "valuta2")->setValue(valuta); });
}

void Tf_tris::Label21Click()
{
    if (!hasRows(m_dm.Qtris_trans2))
        return;
    // Both values are taken from the current order before the cursor starts to move.
    const QString konto = str(m_dm.Qtris_trans2, "konto");
    const QString programa = str(m_dm.Qtris_trans2, "programa");
    everyOrder([&](Dataset& row) {
        // The two fields are tested separately and only blanks are filled: an order with its own
        // konto but no programa keeps the former and receives the latter.
        if (str(row, "konto").isEmpty())
            F(row, "konto")->setAsString(konto);
        if (str(row, "programa").isEmpty())
            F(row, "programa")->setAsString(programa);
    });
}

void Tf_tris::Label5Click()
{
    m_dm.deleteListOrders();
}

void Tf_tris::Label19Click()
{
    const Dataset& o = m_dm.Qtris_trans2;
    // The target is the order's own partner number. An order filled by recipientByNumber, which
    // does not set that number, can only be used here if it already had one.
    if (!hasRows(o) || F(o, "firma")->asInteger() <= 0)
        return;
    ledger::PartnerRegister reg(m_dm.connection(), m_shell.scope());
    reg.setEditGate(true);
    std::optional<ledger::Partner> p = reg.partner(F(o, "firma")->asInteger());
    if (!p)
        return;
    // Pairs of partner column and order column. Most names differ between the two sides, and the
    // order's cel is stored as the partner's contact.
    const std::pair<const char*, const char*> columns[] = {{"fir_smetka1", "pr_smet"}, {"fir_smetka2", "pr_podsm"},
                                                           {"fir_edb", "edb"},         {"programa", "programa"},
                                                           {"raskonto", "konto"},      {"contact", "cel"}};
    // The register wins over the order: a partner column is filled only when empty. With
    // fir_smetka1 present and fir_edb blank, the account stays as it was and the edb is taken
    // over.
    for (const auto& [partnerColumn, orderColumn] : columns)
        if (p->value(QLatin1String(partnerColumn)).toString().isEmpty())
            p->insert(QLatin1String(partnerColumn), str(o, orderColumn));
    reg.save(*p);
}

// ---------------------------------------------------------------- the file

QString Tf_tris::folder() const
{
    // A box holding only spaces counts as empty and leads to the default folder. Typed paths are
    // turned to forward slashes, the form Qt works with, while otvori shows the folder in the
    // system's own form.
    const QString typed = Edit1->text().trimmed();
    return typed.isEmpty() ? defaultTreasuryFolder() : QDir::fromNativeSeparators(typed);
}

QString Tf_tris::filePath() const
{
    const Dataset& l = m_dm.Qtris_trans1;
    // Without a current list there is no date or cycle to name a file by, and the empty path tells
    // Button10Click to do nothing.
    if (!hasRows(l))
        return {};
    // The name depends on date, cycle, the client's sign and the TXT box, so two lists with the
    // same date and cycle lead to the same path, and changing the box changes which file is meant.
    const QString name = treasuryFileName(F(l, "data")->asDate(), F(l, "cikl")->asInteger(),
                                          m_clients.clientText(QStringLiteral("cl_trisznak")), CheckBox2->isChecked());
    return office::pathUnder(folder(), name);
}

void Tf_tris::Button8Click()
{
    // The file is written from the list, so the order being typed is posted and the list saved
    // first; otherwise the last change could be missing from it.
    if (data::editing(m_dm.Qtris_trans2))
        m_dm.Qtris_trans2.post();
    Tris_snimi();
    if (!hasRows(m_dm.Qtris_trans1))
        return;
    const QString path = filePath();
    // Creates missing parent folders too and is content when the folder exists. Its result is not
    // looked at here; a file that does not appear is reported further down.
    QDir().mkpath(folder());
    try {
        const TreasuryFile file =
            m_dm.writeTreasuryFile(path, m_clients.clientText(QStringLiteral("cl_trisznak")),
                                   treasurySystem(m_clients.clientText(QStringLiteral("cl_tristrz"))));
        QStringList notes;
        // Records are expected to be 299 long. Others are noted as index and length, counted from
        // zero: lengths 299, 301 give the note 1-301. The note only informs and does not stop the
        // file.
        for (int i = 0; i < file.recordLengths.size(); ++i)
            if (file.recordLengths.at(i) != 299)
                notes << QStringLiteral("%1-%2").arg(i).arg(file.recordLengths.at(i));
        // With every record at 299 the joined text is empty, which also wipes the notes of the
        // previous file.
        StatusBar1->setText(notes.join(u' '));
    } catch (const TreasuryFileError& e) {
        // Cleared so that notes on an earlier file do not stand beside this error.
        StatusBar1->setText(QString());
        ui::dialogs().message(e.text());
        return;
    }
    // Success is announced only once the file is really found on disk, even though writing raised
    // no error.
    if (!QFileInfo::exists(path)) {
        ui::dialogs().message(QStringLiteral("Проблем во креирањето на фајлот"));
        return;
    }
    ui::dialogs().message(QStringLiteral("Успешно креиран фајл ") + QDir::toNativeSeparators(path));
    office::Desktop::instance().showInFolder(path);
}

void Tf_tris::Button10Click()
{
    // The path is worked out again from the current list and fields, not remembered from the last
    // writing, so it can point to a file that has not been created yet.
    const QString path = filePath();
    if (!path.isEmpty())
        office::Desktop::instance().showInFolder(path);
}

} // namespace kovra::money
