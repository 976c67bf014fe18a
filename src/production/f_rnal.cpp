/*
 * Builds the work-order window in code and carries out what the operator does in it, from choosing
 * a kind and a plan to an order's data, materials, labour, file links and prints. The handlers
 * share m_corderno, the open order, and m_kind; the plan number is kept in the session row. A
 * change normally goes through run(), which calls a desk() or materials() service, puts a refusal
 * in the status bar, then reloads the lists and shows the order again. So row lists are copied
 * before a loop and rows are located again after it. Searches store a target that the pick grids
 * later hand to takeItem and takePartner.
 */
#include "production/f_rnal.h"

#include "books/docstore.h"
#include "core/formats.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "goods/items/dm1_items.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/f_firmi.h"
#include "ledger/masters/lookups.h"
#include "office/desktop.h"
#include "production/orderprints.h"
#include "production/dm3_production.h"
#include "production/f_rnal_furniture.h"
#include "production/f_rnal_gantt.h"
#include "production/f_rnal_service.h"
#include "production/kindslist.h"
#include "production/rules.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QUrl>

namespace kovra::production {

// Starts as null and the constructor below does not set it, so code using it has to allow for a
// null pointer.
Tf_rnal* f_rnal = nullptr;

namespace {

const QString NoChoice = QStringLiteral("Нема избор");
const QString BadDate = QStringLiteral("Невалиден датум !");

// Pick targets of the item list and the partner list.
enum ItemTarget { ItemOfOrder = 1, ItemOfLine = 2, ItemOfPlanRow = 3 };
// The value is kept in m_partnerTarget between the search and the click in the pick list.
// PartnerOfOrder means m_corderno; PartnerOfPlanRow means the row Qrn_plan stands on.
enum PartnerTarget { PartnerOfOrder = 1, PartnerOfPlanRow = 2 };

// Several controls on one line after a label of their own.
QWidget* fieldRow(std::initializer_list<QWidget*> controls)
{
    // Adding a control to this layout makes row its parent, so the controls are shown, hidden and
    // destroyed together with row. The row itself has no parent until the caller puts it in a
    // layout.
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : controls)
        line->addWidget(w);
    return row;
}

// Reads a column as text without the caller having to check the dataset first. A closed or empty
// dataset gives an empty string, which is why the handlers below use isEmpty() on the result as
// their test for "no row here".
QString field(const data::Dataset& ds, const char* name)
{
    return ds.isActive() && !ds.isEmpty() ? ds.fieldByName(QLatin1String(name))->asString() : QString();
}

// Used for the queries that belong to the window itself. They only feed lists; changes to orders
// are made through the services and become visible when the queries are reopened.
void readOnly(std::initializer_list<data::Query*> qs, data::Connection& conn)
{
    for (data::Query* q : qs) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
}

} // namespace

// Creates the controls, wires them to the handlers, then lays them out. The order matters in
// places: a control has to exist before a lambda copies its pointer, and columnSets() at the end
// needs the columns of DBGrid2. No order is loaded here; that happens in FormShow through
// chooseKind.
Tf_rnal::Tf_rnal(Dm3Production& dm3, goods::Dm1Items& items, ledger::Dm1Ledger& ledger, QWidget* parent)
    : ui::Form(parent), m_dm3(dm3), m_items(items), m_ledger(ledger)
{
    setObjectName(QStringLiteral("f_rnal"));
    setCaption(QStringLiteral("Работен налог"));
    data::Connection& conn = data::Connection::main();
    readOnly({&Qrn_plan0, &Qrn_plan, &Qrn_link, &Qpodnalozi, &Qnajrnal2}, conn);
    // The searched columns are joined with '#', so a text cannot match across two neighbours:
    // orderno 12 and itemno 34 become 12#34, which does not contain 1234. The left join keeps
    // orders whose partner is not found, and coalesce gives those an empty name.
    Qnajrnal2.setSql(QStringList{
        "select n.*, f.fir_ime from rn_nalog n left join firmi f on (f.cfirma=n.cfirma)",
        "where (n.knig=:knig) and (n.client=:client) and (n.godina between :godina1 and :godina2)",
        "and (n.rn_vid=:rn_vid) and (concat_ws('#', n.orderno, n.itemno, n.glavennalog, n.orderno2, n.objekt,",
        "n.porackakup, n.opismodel, coalesce(f.zbirno, '')) like :pattern) order by n.data_start, n.orderno"});
    // One row for each plan number with the count of its orders. Rows with plan_broj or norderno
    // of zero are left out, so a plan appears here only once it has a numbered order.
    Qrn_plan0.setSql(QStringList{"select plan_broj, count(*) kolku from rn_nalog",
                                 "where (knig=:knig) and (client=:client) and (godina=:godina) and (rn_vid=:rn_vid)",
                                 "and (plan_broj>0) and (norderno>0) group by plan_broj order by plan_broj"});
    // Both joins are left joins, so a new plan row without an item or a partner still appears and
    // can be given them through Edit1 and Edit2.
    Qrn_plan.setSql(QStringList{"select n.*, p.opis_item, f.fir_ime from rn_nalog n",
                                "left join parts p on (p.citemno=n.citemno) left join firmi f on (f.cfirma=n.cfirma)",
                                "where (n.knig=:knig) and (n.client=:client) and (n.godina=:godina)",
                                "and (n.rn_vid=:rn_vid) and (n.plan_broj=:plan_broj) order by n.norderno"});
    Qrn_link.setSql(QStringLiteral("select * from dok_link where (dokbroj1=:corderno) order by iddok_link"));
    // The orders sharing one main order. The test glavennalog<>'' is needed because showOrder
    // passes the open order's own value: without it, an order with no main order would list all
    // the others that have none.
    Qpodnalozi.setSql(QStringList{"select * from rn_nalog where (knig=:knig) and (client=:client)",
                                  "and (godina=:godina) and (rn_vid=:rn_vid) and (glavennalog=:glavennalog)",
                                  "and (glavennalog<>'') order by podnalog"});

    DBGrid56 = create<ui::DBGrid>("DBGrid56");
    setUpKindsList(DBGrid56, dm3, [this](const QString& rn_vid) { chooseKind(rn_vid); });
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Може промени"));
    CheckBox4 = create<QCheckBox>("CheckBox4", QStringLiteral("Може нов"));
    StatusBar1 = create<QStatusBar>("StatusBar1");

    PageControl1 = create<QTabWidget>("PageControl1");
    TabPlan = create<QWidget>("TabPlan");
    TabNalozi = create<QWidget>("TabNalozi");
    TabGrafika = create<QWidget>("TabGrafika");
    TabPresmetka = create<QWidget>("TabPresmetka");
    TabServis = create<QWidget>("TabServis");
    TabMebel = create<QWidget>("TabMebel");
    PageControl2 = create<QTabWidget>("PageControl2");
    TabNalog = create<QWidget>("TabNalog");
    TabMaterijali = create<QWidget>("TabMaterijali");
    TabPregledi = create<QWidget>("TabPregledi");

    // ---- plans
    DBGrid6 = create<ui::DBGrid>("DBGrid6");
    DBGrid6->setDataSource(&DQrn_plan0);
    DBGrid6->setReadOnly(true);
    DBGrid6->addColumns({{"plan_broj", "План број", 80}, {"kolku", "#", 40}});
    // The plan goes into the session first, because reloadPlans takes the plan number from there
    // and not from the grid.
    DBGrid6->onCellClick = [this](int) {
        setSessionPlan(int(data::number(Qrn_plan0, "plan_broj")));
        reloadPlans();
    };
    DBGrid6->onTitleClick = [this](int) { DBGrid6->setFixedHeight(135); };
    DBGrid6->hide();
    ButtonPlans = create<QPushButton>("ButtonPlans", QStringLiteral("?"));
    ButtonPlans->setToolTip(QStringLiteral("Листа на сите документи"));
    // The list is reloaded before it is shown, so the counts are current. The button also hides
    // the list again, and a click on the grid's title only shrinks it from 430 to 135 pixels.
    ui::onClick(ButtonPlans, [this] {
        reloadPlans();
        DBGrid6->setFixedHeight(430);
        DBGrid6->setVisible(!DBGrid6->isVisible());
        DBGrid6->raise();
    });
    EditPlan = create<QLineEdit>("EditPlan");
    EditPlan->setMaximumWidth(70);
    ui::onExit(EditPlan, [this] {
        // Text that is not a whole number above zero is ignored and the session keeps its plan. A
        // valid number becomes the session's plan even if no order has it yet.
        bool ok = false;
        const int plan = EditPlan->text().trimmed().toInt(&ok);
        if (!ok || plan <= 0)
            return;
        setSessionPlan(plan);
        reloadPlans();
        // Typing an unused plan number starts that plan when new orders are allowed. With 7 typed
        // and no orders in plan 7, the session already holds 7 here, so novNalogPlanClick makes
        // the first order in it.
        if (Qrn_plan.isEmpty() && CheckBox4->isChecked())
            novNalogPlanClick();
    });
    ButtonNovPlan = create<QPushButton>("ButtonNovPlan", QStringLiteral("Нов план"));
    ButtonNovNalogPlan = create<QPushButton>("ButtonNovNalogPlan", QStringLiteral("Нов налог"));
    ButtonPovleci = create<QPushButton>("ButtonPovleci", QStringLiteral("Повлечи составници"));
    ButtonOsveziPlan = create<QPushButton>("ButtonOsveziPlan", QStringLiteral("Освежи состојба за обезбеденост"));
    ui::onClick(ButtonNovPlan, [this] { novPlanClick(); });
    ui::onClick(ButtonNovNalogPlan, [this] { novNalogPlanClick(); });
    // Runs one piece of work over the plan's orders, one run() per order, so an order that is
    // refused does not stop those after it. The order being worked on is passed as run()'s second
    // argument and becomes the open order, which leaves the last one open at the end.
    auto overPlan = [this](const std::function<void(const QString&)>& each) {
        // Taken as a list before the loop, because run() reopens Qrn_plan through reload() and
        // would move the cursor of a loop that walked the query directly.
        const QStringList orders = planOrders();
        int done = 0;
        for (const QString& o : orders) {
            StatusBar1->showMessage(QStringLiteral("%1 / %2").arg(++done).arg(orders.size()));
            run([&] { each(o); }, o);
        }
        StatusBar1->clearMessage();
    };
    // overPlan is a local of the constructor, so it is captured by value; a reference would dangle
    // by the time the button is clicked.
    ui::onClick(ButtonPovleci, [this, overPlan] {
        overPlan([this](const QString& o) {
            const QString msg = materials().fromBom(o);
            if (!msg.isEmpty())
                throw OrderRefused(msg);
        });
    });
    ui::onClick(ButtonOsveziPlan, [this, overPlan] { overPlan([this](const QString& o) { materials().refresh(o); }); });
    ButtonPecatiPlan1 = create<QPushButton>("ButtonPecatiPlan1", QStringLiteral("Обезбеденост 1 Налог"));
    ButtonPecatiPlanN = create<QPushButton>("ButtonPecatiPlanN", QStringLiteral("Обезбеденост N налози"));
    CheckPlanRefresh = create<QCheckBox>("CheckPlanRefresh", QStringLiteral("рефреш"));
    CheckPlanNedostatoci = create<QCheckBox>("CheckPlanNedostatoci", QStringLiteral("Недостатоци"));
    ui::onClick(ButtonPecatiPlan1, [this] { planPrint1Click(); });
    ui::onClick(ButtonPecatiPlanN, [this] { planPrintNClick(); });
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setPlaceholderText(QStringLiteral("артикал"));
    Edit2 = create<QLineEdit>("Edit2");
    Edit2->setPlaceholderText(QStringLiteral("фирма"));
    ui::onExit(Edit1, [this] { edit1Exit(); });
    ui::onExit(Edit2, [this] { edit2Exit(); });

    DBGrid5 = create<ui::DBGrid>("DBGrid5");
    DBGrid5->setDataSource(&DQrn_plan);
    DBGrid5->setReadOnly(true);
    DBGrid5->addColumns({{"norderno", "Налог број", 60},
                         {"godina", "год", 40},
                         {"rn_vid", "вид", 35},
                         {"itemno", "Артикал", 80},
                         {"verz", "верз.", 40},
                         {"opis_item", "Име на артиклот", 200},
                         {"plankol", "Количина", 70, false, QStringLiteral("#,##0.##")},
                         {"data_start", "Почеток", 80, false, QStringLiteral("dd.MM.yyyy")},
                         {"data_kraj", "Крај", 80, false, QStringLiteral("dd.MM.yyyy")},
                         {"isporacano", "Испор.", 55, false, QStringLiteral("#,##0.##")},
                         {"zagotovi", "За готови", 60, false, QStringLiteral("#,##0")},
                         ui::GridColumn{"ima_norm", "Сос", 35}.setYesNo(),
                         ui::GridColumn{"spremen", "Спр", 35}.setYesNo(),
                         ui::GridColumn{"pusten", "ВоП", 35}.setYesNo(),
                         ui::GridColumn{"aktiven", "Акт", 35}.setYesNo(),
                         {"status", " ", 20},
                         {"firma", "Фирма", 60},
                         {"fir_ime", "Име на фирмата (купувач)", 200}});
    // Marks the coverage figure in red when coverageShort finds it too low for the planned
    // quantity. The cell may hold a Currency or another type, so at() takes a Currency as it is
    // and converts anything else through its text.
    DBGrid5->onDrawCell = [this](int row, int col, ui::CellStyle& st) {
        auto at = [&](const char* name) {
            const QVariant v = DBGrid5->valueAt(row, QLatin1String(name));
            return v.metaType() == QMetaType::fromType<core::Currency>() ? v.value<core::Currency>()
                                                                         : core::Currency::fromString(v.toString());
        };
        // Column 10 is zagotovi, counted from 0 in the addColumns list above. Inserting or moving
        // a column there means changing this number and the ones in planGridClick.
        if (col == 10 && coverageShort(at("zagotovi"), at("plankol")))
            st.foreground = Qt::red;
    };
    DBGrid5->onCellClick = [this](int col) { planGridClick(col); };

    // ---- order page
    Edit17 = create<QLineEdit>("Edit17");
    Edit17->setMaximumWidth(70);
    // Return and leaving the box both end in edit17Exit, so the number box can be handled again
    // when focus moves on after Return.
    ui::onExit(Edit17, [this] { edit17Exit(); });
    connect(Edit17, &QLineEdit::returnPressed, this, [this] { edit17Exit(); });
    ButtonNov = create<QPushButton>("ButtonNov", QStringLiteral("Нов"));
    ui::onClick(ButtonNov, [this] { novClick(); });
    ButtonLista = create<QPushButton>("ButtonLista", QStringLiteral("?"));
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&dm3.DQrn_lista);
    DBGrid1->setReadOnly(true);
    DBGrid1->addColumns({{"orderno", "Р.Налог", 70},
                         {"itemno", "Артикал", 80},
                         {"zbirno", "Име на производот", 180},
                         {"firma", "Купувач", 60},
                         {"data_start", "Почеток", 80, false, QStringLiteral("dd.MM.yyyy")},
                         {"data_kraj", "Крај", 80, false, QStringLiteral("dd.MM.yyyy")},
                         {"plankol", "Количина", 60, false, QStringLiteral("#,##0.##")},
                         {"proizvedeno", "Произв.", 60, false, QStringLiteral("#,##0.##")},
                         ui::GridColumn{"spremen", "Сп", 30}.setYesNo(),
                         ui::GridColumn{"pusten", "Пр", 30}.setYesNo(),
                         ui::GridColumn{"aktiven", "Ак.", 30}.setYesNo(),
                         {"orderno2", "Од материјално", 90},
                         {"glavennalog", "Главен налог", 90},
                         {"podnalog", "#", 30}});
    DBGrid1->hide();
    DBGrid1->onTitleClick = [this](int) { DBGrid1->hide(); };
    DBGrid1->onCellClick = [this](int) {
        // The list lies over the order page, so it is hidden before the chosen order is shown.
        DBGrid1->hide();
        showOrder(field(m_dm3.Qrn_lista, "corderno"));
    };
    ui::onClick(ButtonLista, [this] {
        if (DBGrid1->isVisible()) {
            DBGrid1->hide();
            return;
        }
        // The list is read again on opening, so orders added or changed since the last reload are
        // in it.
        m_dm3.Qrn_lista.refresh();
        DBGrid1->setFixedHeight(565);
        DBGrid1->show();
        DBGrid1->raise();
    });

    ComboProduct = create<QComboBox>("ComboProduct");
    ComboProduct->setEditable(true);
    ComboProduct->setMinimumWidth(120);
    // The codes are loaded when the box is entered and not with each order, which spares showOrder
    // a query. showOrder only sets the text of the box.
    ui::onEnter(ComboProduct, [this] { productsEnter(); });
    ui::onExit(ComboProduct, [this] { productsExit(); });
    Edit18 = create<QLineEdit>("Edit18");
    Edit18->setPlaceholderText(QStringLiteral("За производство на"));
    ui::onExit(Edit18, [this] { edit18Exit(); });
    LabelProduct = ui::asCommand(create<ui::ClickLabel>("LabelProduct", QStringLiteral("За производство на")),
                                 QStringLiteral("Отвори го производот во матичните податоци"),
                                 [this] { productLabelClick(); });
    LabelPartner = ui::asCommand(create<ui::ClickLabel>("LabelPartner", QStringLiteral("Купувач")),
                                 QStringLiteral("Отвори го купувачот во регистарот на партнери"),
                                 [this] { partnerLabelClick(); });
    Edit19 = create<QLineEdit>("Edit19");
    Edit19->setPlaceholderText(QStringLiteral("Купувач"));
    ui::onExit(Edit19, [this] { edit19Exit(); });
    TextOrderno = create<ui::DBText>("TextOrderno");
    TextProduct = create<ui::DBText>("TextProduct");
    TextPartner = create<ui::DBText>("TextPartner");
    TextValues = create<ui::DBText>("TextValues");
    // These texts are bound to the open order's dataset and follow it by themselves, so showOrder
    // has no lines for them.
    const std::pair<ui::DBText*, const char*> texts[] = {
        {TextOrderno, "orderno"}, {TextProduct, "opis_item"}, {TextPartner, "fir_ime"}, {TextValues, "vkupno"}};
    for (const auto& [t, f] : texts) {
        t->setDataSource(&dm3.DQrn_nalog);
        t->setDataField(QLatin1String(f));
    }
    // Creates a box whose text is saved by generalExit to the given column. The column pointer is
    // kept for the life of the window, so it must be a string literal, as in the calls below.
    auto edit = [this](QLineEdit*& e, const char* name, const char* column) {
        // The member is set before the lambda is made, because the capture copies the pointer it
        // holds at that moment.
        e = create<QLineEdit>(name);
        ui::onExit(e, [this, e, column] { generalExit(column, e); });
    };
    edit(EditVerz, "EditVerz", "verz");
    EditPlankol = create<QLineEdit>("EditPlankol");
    // Quantity has its own handler since it is saved together with the price: setPriceAndQuantity
    // takes both, so the stored cena is passed back unchanged. Text that is no number, no open
    // order, changing switched off or an equal quantity all end without a write.
    ui::onExit(EditPlankol, [this] {
        bool ok = false;
        const Currency plankol = Currency::fromString(EditPlankol->text(), &ok);
        if (!ok || m_corderno.isEmpty() || !CheckBox2->isChecked() || plankol == data::amount(m_dm3.Qrn_nalog, "plankol"))
            return;
        run([&] {
            m_dm3.workOrders().setPriceAndQuantity(m_corderno, data::amount(m_dm3.Qrn_nalog, "cena"), plankol);
        });
    });
    edit(EditObjekt, "EditObjekt", "objekt");
    edit(EditStart, "EditStart", "data_start");
    edit(EditKraj, "EditKraj", "data_kraj");
    edit(EditIsp, "EditIsp", "data_isp");
    edit(EditOpis1, "EditOpis1", "opis1");
    edit(EditOpis2, "EditOpis2", "opis2");
    edit(EditGlavni, "EditGlavni", "glavennalog");
    edit(EditPodnalog, "EditPodnalog", "podnalog");
    edit(EditOrderno2, "EditOrderno2", "orderno2");
    // Creates a check box that saves 1 or 0 to one column of the order through saveGeneral.
    auto flag = [this](QCheckBox*& box, const char* name, const QString& caption, const char* column) {
        box = create<QCheckBox>(name, caption);
        // clicked is used and not toggled, because it comes from the operator alone. showOrder
        // calls setChecked on these boxes, and with toggled each newly shown order would start a
        // save.
        connect(box, &QCheckBox::clicked, this, [this, box, column](bool on) {
            // The last test compares the stored value with the new state: stored "1" and on are
            // equal, so nothing is written.
            if (m_corderno.isEmpty() || !CheckBox2->isChecked() || (field(m_dm3.Qrn_nalog, column) == u"1") == on)
                return;
            run([&] { desk().saveGeneral(m_corderno, {{QLatin1String(column), on ? 1 : 0}}); });
        });
    };
    flag(CheckAktiven, "CheckAktiven", QStringLiteral("Активен"), "aktiven");
    flag(CheckSpremen, "CheckSpremen", QStringLiteral("Спремен за активирање"), "spremen");
    flag(CheckPusten, "CheckPusten", QStringLiteral("Пуштен во производство"), "pusten");
    ButtonValuta = create<QPushButton>("ButtonValuta", QStringLiteral("ден/eur"));
    ui::onClick(ButtonValuta, [this] { valutaClick(); });

    DBGrid12 = create<ui::DBGrid>("DBGrid12");
    DBGrid12->setDataSource(&DQrn_link);
    DBGrid12->setReadOnly(true);
    DBGrid12->addColumns({{"link", "Линк", 360}, {"note", "Забелешка", 160}});
    DBGrid12->onDblClick = [this] { openClick(); };
    ButtonLink = create<QPushButton>("ButtonLink", QStringLiteral("Поврзи фајлови"));
    ButtonFolder = create<QPushButton>("ButtonFolder", QStringLiteral("Фолдер"));
    ButtonOpen = create<QPushButton>("ButtonOpen", QStringLiteral("Отвори фајл "));
    ui::onClick(ButtonLink, [this] { linkClick(); });
    ui::onClick(ButtonFolder, [this] { folderClick(); });
    ui::onClick(ButtonOpen, [this] { openClick(); });

    DBGrid10 = create<ui::DBGrid>("DBGrid10");
    DBGrid10->setDataSource(&DQpodnalozi);
    DBGrid10->setReadOnly(true);
    DBGrid10->addColumns({{"glavennalog", "Главен налог", 90}, {"podnalog", "#", 30}, {"orderno", "Налог", 80}});
    // Clicking a sub-order makes it the open order. showOrder then reopens this same query for the
    // new order and locates its row, so the selection stays on the clicked one.
    DBGrid10->onCellClick = [this](int) {
        if (!Qpodnalozi.isEmpty())
            showOrder(field(Qpodnalozi, "corderno"));
    };
    ButtonPlus1 = create<QPushButton>("ButtonPlus1", QStringLiteral("+1"));
    ui::onClick(ButtonPlus1, [this] { plus1Click(); });
    ButtonPecatiNalog = create<QPushButton>("ButtonPecatiNalog", QStringLiteral("Печати налог"));
    ui::onClick(ButtonPecatiNalog, [this] {
        if (m_corderno.isEmpty())
            return;
        report::Report rep = orderReport(data::Connection::main(), session(), m_corderno);
        showReport(session(), rep, QStringLiteral("frxRrn_nalog"));
    });
    ButtonRecalc = create<QPushButton>("ButtonRecalc", QStringLiteral("recalc"));
    ui::onClick(ButtonRecalc, [this] { recalcClick(); });
    ButtonZbiren = create<QPushButton>("ButtonZbiren", QStringLiteral("Збирен налог"));
    ui::onClick(ButtonZbiren, [this] {
        if (m_corderno.isEmpty())
            return;
        report::Report rep = mainOrderReport(data::Connection::main(), session(), m_corderno);
        showReport(session(), rep, QStringLiteral("frxRrn_nalgg"));
    });
    Edit7 = create<QLineEdit>("Edit7");
    Edit7->setPlaceholderText(QStringLiteral("Барај налог"));
    // Return and leaving the box both search. edit7Exit clears the box first, so the second call
    // finds no text and does nothing.
    ui::onExit(Edit7, [this] { edit7Exit(); });
    connect(Edit7, &QLineEdit::returnPressed, this, [this] { edit7Exit(); });
    DBGrid9 = create<ui::DBGrid>("DBGrid9");
    DBGrid9->setDataSource(&DQnajrnal2);
    DBGrid9->setReadOnly(true);
    DBGrid9->addColumns({{"orderno", "Работен налог", 80},
                         {"orderno2", "Во материјално", 90},
                         {"glavennalog", "Главен налог", 90},
                         {"podnalog", "#", 30},
                         ui::GridColumn{"aktiven", "Акт", 35}.setYesNo(),
                         {"objekt", "Објект", 140},
                         {"porackakup", "Порачка", 80},
                         {"fir_ime", "Купувач", 180}});
    DBGrid9->hide();
    DBGrid9->onTitleClick = [this](int) { DBGrid9->hide(); };
    DBGrid9->onCellClick = [this](int) {
        DBGrid9->hide();
        showOrder(field(Qnajrnal2, "corderno"));
    };

    ME1 = create<QLineEdit>("ME1");
    ME2 = create<QLineEdit>("ME2");
    ButtonOd = create<QPushButton>("ButtonOd", QStringLiteral("Од"));
    ButtonPregled = create<QPushButton>("ButtonPregled", QStringLiteral("Преглед на сите налози"));
    ui::onClick(ButtonOd, [this] { odClick(); });
    ui::onClick(ButtonPregled, [this] { pregledClick(); });

    // ---- materials and labour
    ButtonBom = create<QPushButton>("ButtonBom", QStringLiteral("Земи од составници"));
    ButtonBom->setToolTip(QStringLiteral("Земи ги составните артикли за готовиот производ"));
    ButtonTreb = create<QPushButton>("ButtonTreb", QStringLiteral("Повлечи од требовници"));
    ui::onClick(ButtonBom, [this] { bomClick(); });
    ui::onClick(ButtonTreb, [this] { trebClick(); });
    EditBaraj = create<QLineEdit>("EditBaraj");
    EditBaraj->setPlaceholderText(QStringLiteral("Барај"));
    ui::onExit(EditBaraj, [this] { barajExit(); });
    connect(EditBaraj, &QLineEdit::returnPressed, this, [this] { barajExit(); });
    RadioVrednost = create<QRadioButton>("RadioVrednost", QStringLiteral("Вредност"));
    RadioObezbedenost = create<QRadioButton>("RadioObezbedenost", QStringLiteral("Обезбеденост"));
    // Set before the connection below, at a time when DBGrid2 does not exist yet. The first call
    // of columnSets comes at the end of the constructor.
    RadioObezbedenost->setChecked(true);
    connect(RadioVrednost, &QRadioButton::toggled, this, [this] { columnSets(); });
    ButtonOsvezi = create<QPushButton>("ButtonOsvezi", QStringLiteral("Освежи состојба за обезбеденост"));
    ButtonRez = create<QPushButton>("ButtonRez", QStringLiteral("Направи резервација"));
    ButtonPor = create<QPushButton>("ButtonPor", QStringLiteral("Направи порачки"));
    ButtonPecati = create<QPushButton>("ButtonPecati", QStringLiteral("Обезбеденост 1"));
    CheckNedostatoci = create<QCheckBox>("CheckNedostatoci", QStringLiteral("Недостатоци"));
    CheckRefresh = create<QCheckBox>("CheckRefresh", QStringLiteral("рефреш"));
    ui::onClick(ButtonOsvezi, [this] { osveziClick(); });
    ui::onClick(ButtonRez, [this] { rezClick(); });
    ui::onClick(ButtonPor, [this] { porClick(); });
    ui::onClick(ButtonPecati, [this] { pecatiClick(); });
    ButtonGrupa = create<QPushButton>("ButtonGrupa", QStringLiteral("Обезбеденост група"));
    ui::onClick(ButtonGrupa, [this] { grupaClick(); });

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&dm3.DQrn_sostav);
    DBGrid2->addColumns({{"baraj", "Барај", 60},
                         {"itemno2", "Артикал", 80},
                         {"iso", "Тип на материјал", 70},
                         {"opis_item", "Име на материјалот", 200},
                         {"opis", "Дополнителен опис", 110},
                         {"kol1", "Норматив/1", 70, false, QStringLiteral("#,##0.####")},
                         {"rezerva", "+%", 40, false, QStringLiteral("#,##0.##")},
                         ui::GridColumn{"cel", "цел", 35}.setYesNo(),
                         {"kol", "Вк. кол.", 70, false, QStringLiteral("#,##0.####")},
                         {"mag", "маг.", 45},
                         {"em", "е.м.", 40},
                         {"cena", "Цена", 70, false, QStringLiteral("#,##0.00")},
                         {"iznos", "Износ", 80, false, QStringLiteral("#,##0.00")},
                         {"rezerv", "Резервирано", 70, false, QStringLiteral("#,##0.##")},
                         {"poracano", "Порачано", 70, false, QStringLiteral("#,##0.##")},
                         {"trebuvano", "Требувано", 70, false, QStringLiteral("#,##0.##")},
                         {"zaliha", "Залиха", 70, false, QStringLiteral("#,##0.##")},
                         {"zagotovi", "За готови", 60, false, QStringLiteral("#,##0")},
                         {"status", " ", 25},
                         {"note", "Забелешка", 120}});
    // Only "Барај" takes typing; every other change of a line goes through
    // the boxes below and the order's service.
    for (int col = 0; col < DBGrid2->columnCountDefined(); ++col)
        DBGrid2->column(col).setReadOnly(DBGrid2->column(col).field != u"baraj");
    // The read-only marks were set straight on the column objects, so the grid is told about them
    // afterwards.
    DBGrid2->columnsChanged();
    // A click on the "цел" column flips the flag, which saves the line and reloads the order. The
    // boxes are filled after that, so they show the line as it now stands.
    DBGrid2->onCellClick = [this](int col) {
        if (col == DBGrid2->columnOf(QStringLiteral("cel")))
            celClick();
        lineToBoxes();
    };
    DBGrid2->onColExit = [this] { materialColExit(); };
    EditNorma = create<QLineEdit>("EditNorma");
    EditRezerva = create<QLineEdit>("EditRezerva");
    EditMag = create<QLineEdit>("EditMag");
    // The three boxes describe the current line of DBGrid2 and are saved together by lineExit.
    // Return and leaving the box both call it; after a save the second call finds equal values and
    // stops.
    for (QLineEdit* e : {EditNorma, EditRezerva, EditMag}) {
        e->setMaximumWidth(90);
        ui::onExit(e, [this] { lineExit(); });
        connect(e, &QLineEdit::returnPressed, this, [this] { lineExit(); });
    }
    // Colours only the status cell: 3 is green, 2 yellow and 1 red. Any other value gets an
    // invalid QColor, meaning no fill of its own.
    DBGrid2->onDrawCell = [this](int row, int col, ui::CellStyle& st) {
        if (col != DBGrid2->columnOf(QStringLiteral("status")))
            return;
        const int status = DBGrid2->valueAt(row, QStringLiteral("status")).toInt();
        st.background = status == 3 ? QColor(0xc8, 0xe6, 0xc9) : status == 2 ? QColor(0xff, 0xf3, 0xb0)
                      : status == 1 ? QColor(0xff, 0xcd, 0xd2) : QColor();
    };
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&dm3.DQrn_raka);
    DBGrid3->setReadOnly(true);
    DBGrid3->addColumns({{"kod", "Код", 50},
                         {"r_opis", "Опис", 200},
                         {"casvkup", "Час/парче", 70, false, QStringLiteral("#,##0.####")},
                         {"cena", "Цена/час", 70, false, QStringLiteral("#,##0.00")},
                         {"iznos", "Износ вкуп.", 90, false, QStringLiteral("#,##0.00")}});
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&dm3.DQrn_kodraka);
    DBGrid4->setReadOnly(true);
    DBGrid4->addColumns({{"kod", "Листа на ресурси", 60}, {"r_opis", " ", 160}});
    // Picking a resource code moves the labour grid to the line with the same code, if the order
    // has one.
    DBGrid4->onCellClick = [this](int) { m_dm3.Qrn_raka.locate(QStringLiteral("kod"), field(m_dm3.Qrn_kodraka, "kod")); };
    DBGrid4->onDblClick = [this] {
        // The code is copied out before run(), whose reload may move the datasets. Without an open
        // order or a code the double click does nothing.
        const QString kod = field(m_dm3.Qrn_kodraka, "kod");
        if (!m_corderno.isEmpty() && !kod.isEmpty())
            run([&] { materials().addLabour(m_corderno, {kod}); });
    };
    ButtonSite = create<QPushButton>("ButtonSite", QStringLiteral("Активирај ги сите"));
    ui::onClick(ButtonSite, [this] { siteClick(); });

    // ---- pick lists
    DBGrid8 = create<ui::DBGrid>("DBGrid8");
    DBGrid8->setDataSource(&items.DQnajpart);
    DBGrid8->setReadOnly(true);
    DBGrid8->addColumns({{"itemno", "Шифра", 90},
                         {"opis_item", "Име на артиклот", 260},
                         {"grp", "Група", 60},
                         {"grupa_opis", "Име на групата", 160}});
    DBGrid8->onCellClick = [this](int) { itemPicked(); };
    DBGrid8->onTitleClick = [this](int) { DBGrid8->hide(); };
    DBGrid8->hide();
    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    DBGrid7->setDataSource(&ledger.DQnajfir);
    DBGrid7->setReadOnly(true);
    DBGrid7->addColumns({{"firma", "Фирма", 60}, {"fir_ime", "Име на фирмата", 260}, {"fir_mesto", "Место", 120}});
    DBGrid7->onCellClick = [this](int) { partnerPicked(); };
    DBGrid7->onTitleClick = [this](int) { DBGrid7->hide(); };
    DBGrid7->hide();

    // The two switches keep one rule: new orders may be made only while changes are allowed.
    // Turning this one off turns CheckBox4 off too, and turning CheckBox4 on turns this one on.
    // Both handlers also copy the state to m_dm3.switches, which the services are given.
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        m_dm3.switches.mozePromeni = on;
        if (!on)
            CheckBox4->setChecked(false);
    });
    connect(CheckBox4, &QCheckBox::toggled, this, [this](bool on) {
        m_dm3.switches.mozeNov = on;
        if (on)
            CheckBox2->setChecked(true);
        // The buttons follow the switch. A disabled button is only the first barrier, since
        // novClick also checks CheckBox4 itself.
        for (QPushButton* b : {ButtonNov, ButtonNovPlan, ButtonNovNalogPlan})
            b->setEnabled(on);
    });
    // Both switches start unticked and toggled is not emitted for that, so the buttons are
    // disabled by hand to match.
    for (QPushButton* b : {ButtonNov, ButtonNovPlan, ButtonNovNalogPlan})
        b->setEnabled(false);

    // ---- layout
    ui::Box form = ui::Box::vertical(this);
    form.row().add(DBGrid56, 1, Qt::AlignTop).add(CheckBox2, 0, Qt::AlignTop).add(CheckBox4, 0, Qt::AlignTop);
    form.add(PageControl1, 1);
    form.add(StatusBar1);
    ui::Box plan = ui::Box::page(PageControl1, TabPlan, QStringLiteral("План"));
    plan.row()
        .add(new QLabel(QStringLiteral("План за производство")))
        .labelled(QStringLiteral("План број"), EditPlan)
        .add(ButtonPlans)
        .add(ButtonNovPlan)
        .add(ButtonNovNalogPlan)
        .add(Edit1)
        .add(Edit2)
        .stretch()
        .add(ButtonPovleci)
        .add(ButtonOsveziPlan);
    plan.row().stretch().add(ButtonPecatiPlan1).add(ButtonPecatiPlanN).add(CheckPlanRefresh).add(CheckPlanNedostatoci);
    ui::Box planGrids = plan.row(1);
    planGrids.add(DBGrid6);
    planGrids.add(DBGrid5, 1);
    ui::Box nalozi = ui::Box::page(PageControl1, TabNalozi, QStringLiteral("Работни налози"));
    nalozi.add(PageControl2, 1);
    // The chart is given functions and not values, so it sees the session and kind as they are
    // when it asks, even after chooseKind has changed them.
    Grafika = new RnalGantt([this] { return session(); }, [this] { return m_kind; });
    Grafika->setObjectName(QStringLiteral("Grafika"));
    ui::Box::page(PageControl1, TabGrafika, QStringLiteral("Графика")).add(Grafika, 1);
    ui::Box::page(PageControl1, TabPresmetka, QStringLiteral("Пресметка"));
    // The functions are matched to the service page's hooks by position, so their order must stay
    // as it is. Several have the same type, and swapping two of those would still compile. The
    // page gets its writes through run(), desk() and materials(), and so shares the window's error
    // handling and reload.
    Servis = new RnalService(
        {[this] { return session(); }, [this] { return m_kind; }, [this] { return m_corderno; },
         [this] { return PageControl1->currentWidget() == TabServis; }, [this] { return CheckBox4->isChecked(); },
         [this](const std::function<void()>& work) { run(work); }, [this] { return desk(); },
         [this] { return materials(); },
         [this](const QString& typed) { numberBoxLeft(typed); },
         [this](const QString& corderno) {
             // The lists are reloaded before the order is shown, so one just made by the service
             // page is already in them.
             reload();
             showOrder(corderno);
         },
         [this](const QString& t) { StatusBar1->showMessage(t); }, [this] { partnerLabelClick(); },
         [this] { return m_dm3.shell().clock(); }},
        m_dm3, m_items, m_ledger);
    Servis->setObjectName(QStringLiteral("Servis"));
    ui::Box::page(PageControl1, TabServis, QStringLiteral("Сервис")).add(Servis, 1);
    // The service page brings its list of earlier records up to date only when its tab comes to
    // the front. The connection is made after Servis is created, because adding the first tabs
    // already emits currentChanged.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() == TabServis)
            Servis->vidi_prethodni();
    });
    // Like the service page, this one reads the session, kind, order and switches through
    // functions, so it needs no notice when they change. A new order is announced to it by
    // showOrder.
    Mebel = new RnalFurniture({[this] { return session(); }, [this] { return m_kind; }, [this] { return m_corderno; },
                               [this] { return m_dm3.switches; }, [this](const QString& t) { StatusBar1->showMessage(t); },
                               [this](const QString& corderno) { showOrder(corderno); }});
    Mebel->setObjectName(QStringLiteral("Mebel"));
    ui::Box::page(PageControl1, TabMebel, QStringLiteral("Мебел")).add(Mebel, 1);

    ui::Box nalog = ui::Box::page(PageControl2, TabNalog, QStringLiteral("Работен налог"));
    nalog.row().labelled(QStringLiteral("Налог број"), Edit17).add(ButtonNov).add(ButtonLista).add(TextOrderno)
        .add(Edit7).stretch().labelled(QStringLiteral("налог од мат."), EditOrderno2).add(ButtonPecatiNalog)
        .add(ButtonZbiren);
    nalog.add(DBGrid1);
    nalog.add(DBGrid9);
    ui::Box body = nalog.row(1);
    ui::Box general = body.column(3);
    general.add(new QLabel(QStringLiteral("Општи податоци за работен налог")));
    general.fields()
        .add(LabelProduct, fieldRow({ComboProduct, Edit18, TextProduct}))
        .add(QStringLiteral("Верзија"), EditVerz)
        .add(QStringLiteral("Планирана количина"), EditPlankol)
        .add(LabelPartner, fieldRow({Edit19, TextPartner}))
        .add(QStringLiteral("Објект"), EditObjekt)
        .add(QStringLiteral("Почетна дата"), {EditStart, new QLabel(QStringLiteral("Крајна дата")), EditKraj,
                                             new QLabel(QStringLiteral("Испорака")), EditIsp})
        .add(QStringLiteral("Забелешка за производството"), EditOpis1)
        .add(QStringLiteral("Забелешка за испораката"), EditOpis2)
        .add(QStringLiteral("Вкупно"), {TextValues, ButtonValuta})
        .add(QStringLiteral("Главен налог"), {EditGlavni, EditPodnalog, ButtonPlus1, ButtonRecalc});
    general.row().add(CheckAktiven).add(CheckSpremen).add(CheckPusten).stretch();
    general.add(new QLabel(QStringLiteral("Линкови до фајлови поврзани со работнот налог")));
    general.add(DBGrid12, 1);
    general.row().add(ButtonLink).add(ButtonFolder).add(ButtonOpen).stretch();
    body.add(DBGrid10, 1);
    ui::Box mat = ui::Box::page(PageControl2, TabMaterijali, QStringLiteral("Материјали и работна рака"));
    mat.row().add(ButtonBom).add(ButtonTreb).stretch().add(ButtonOsvezi).add(ButtonRez).add(ButtonPor);
    mat.row()
        .labelled(QStringLiteral("Барај"), EditBaraj, 1)
        .stretch()
        .add(RadioVrednost)
        .add(RadioObezbedenost)
        .add(ButtonPecati)
        .add(ButtonGrupa)
        .add(CheckRefresh)
        .add(CheckNedostatoci);
    mat.add(new QLabel(QStringLiteral("Потребни материјали за работниот налог")));
    mat.add(DBGrid2, 3);
    mat.row()
        .labelled(QStringLiteral("Норматив/1"), EditNorma)
        .labelled(QStringLiteral("+%"), EditRezerva)
        .labelled(QStringLiteral("маг."), EditMag)
        .stretch();
    mat.add(DBGrid8, 2);
    mat.add(new QLabel(QStringLiteral("Потребни ресурси, работна рака, машински часови")));
    ui::Box labour = mat.row(1);
    labour.add(DBGrid3, 3);
    ui::Box codes = labour.column(1);
    codes.add(DBGrid4, 1);
    codes.add(ButtonSite);
    ui::Box pregledi = ui::Box::page(PageControl2, TabPregledi, QStringLiteral("Прегледи"));
    pregledi.row().add(ButtonOd).add(ME1).add(ME2).add(ButtonPregled).stretch();
    pregledi.stretch();
    plan.add(DBGrid7);
    resize(1400, 860);
    // Brings the column view in line with the radio button that was checked before the grid
    // existed.
    columnSets();
}

// Asked from the shell at each use and not stored, so a change of year or client takes effect at
// the next query.
data::Session Tf_rnal::session() const { return m_dm3.shell().activation.current(); }

// Makes a short-lived service for one call. The session is read again into m_writer each time, and
// the switches are those in force at this moment, so call it inside the work given to run() and
// don't keep the result.
OrderDesk Tf_rnal::desk()
{
    m_writer = session();
    return OrderDesk(data::Connection::main(), m_writer, m_dm3.switches);
}

// The counterpart of desk() for materials and labour. It uses the same m_writer, so calling either
// one renews the session held there for both.
OrderMaterials Tf_rnal::materials()
{
    m_writer = session();
    return OrderMaterials(data::Connection::main(), m_writer, m_dm3.switches);
}

// Opens the window with the tabs the user's rights permit. A user with r06 but not f06 gets the
// service tab alone; any other combination sees all the tabs.
void Tf_rnal::otvori()
{
    const data::Session s = session();
    const bool serviceOnly = s.rights.has(QStringLiteral("r06")) && !s.rights.has(QStringLiteral("f06"));
    for (QWidget* page : {TabPlan, TabNalozi, TabGrafika, TabPresmetka, TabMebel})
        PageControl1->setTabVisible(PageControl1->indexOf(page), !serviceOnly);
    PageControl1->setTabVisible(PageControl1->indexOf(TabServis), true);
    // With the other tabs hidden, the service tab must also be the current one, or the page in
    // front could be a hidden tab's.
    if (serviceOnly)
        PageControl1->setCurrentWidget(TabServis);
    showNormal();
    show();
    raise();
    odClick();
}

// Runs work that is allowed even when "Може промени" is off, such as a refresh before a print.
// Only the switch in m_dm3 is raised; the check box stays as it is, so the boxes of the window
// remain locked.
void Tf_rnal::mayChange(const std::function<void()>& work)
{
    // The earlier value is kept and put back, not simply set to false, because the operator may
    // already have changes switched on. run() catches a refusal, so the restoring line is reached
    // in that case too.
    const bool was = m_dm3.switches.mozePromeni;
    m_dm3.switches.mozePromeni = true;
    run(work);
    m_dm3.switches.mozePromeni = was;
}

// A copy of the order keys in the plan grid. Callers loop over the copy because their work reopens
// Qrn_plan. The walk leaves the cursor at the end, so the current plan row is not kept.
QStringList Tf_rnal::planOrders()
{
    QStringList orders;
    for (Qrn_plan.first(); !Qrn_plan.eof(); Qrn_plan.next())
        orders << field(Qrn_plan, "corderno");
    return orders;
}

// Takes the requisitions again for the whole group of sub-orders, not just the open order. With no
// main order Qpodnalozi is empty and the loop has nothing to do.
void Tf_rnal::recalcClick()
{
    QStringList orders;
    // The keys are collected first, because each run() ends in showOrder, which reopens this
    // query.
    for (Qpodnalozi.first(); !Qpodnalozi.eof(); Qpodnalozi.next())
        orders << field(Qpodnalozi, "corderno");
    const QString at = m_corderno;
    for (const QString& o : orders)
        mayChange([&] { materials().fromRequisitions(o); });
    showOrder(at);
}

MaterialLine Tf_rnal::currentLine() const { return materialLineOf(m_dm3.Qrn_sostav); }

// Flips the "цел" flag of the current material line and saves the whole line through the service.
void Tf_rnal::celClick()
{
    const data::Query& l = m_dm3.Qrn_sostav;
    if (m_corderno.isEmpty() || !l.isActive() || l.isEmpty())
        return;
    MaterialLine line = currentLine();
    // The new value is the opposite of the stored one: anything but "1" becomes true.
    line.cel = field(l, "cel") != u"1";
    run([&] { m_dm3.workOrders().saveMaterial(m_corderno, line); });
    // run() has reloaded the order, so the line is found again by its id. The selection moves to
    // the quantity column, next to the flag just changed.
    m_dm3.Qrn_sostav.locate(QStringLiteral("idrn_sostav"), line.id);
    DBGrid2->setSelectedColumn(DBGrid2->columnOf(QStringLiteral("kol")));
}

// Fills the three boxes from the current line and empties them when there is none. Besides a click
// in the grid, showOrder and lineExit call it, so the boxes don't keep values of a line that is
// gone.
void Tf_rnal::lineToBoxes()
{
    const data::Query& l = m_dm3.Qrn_sostav;
    const bool has = l.isActive() && !l.isEmpty();
    EditNorma->setText(has ? data::amount(l, "kol1").toString(4) : QString());
    EditRezerva->setText(has ? data::amount(l, "rezerva").toString(2) : QString());
    EditMag->setText(has ? field(l, "mag") : QString());
}

// Saves the consumption, the percentage and the mag. box of the current line in one call. Nothing
// happens without an open order, without a line or while changes are off.
void Tf_rnal::lineExit()
{
    const data::Query& l = m_dm3.Qrn_sostav;
    if (m_corderno.isEmpty() || !l.isActive() || l.isEmpty() || !CheckBox2->isChecked())
        return;
    MaterialLine line = currentLine();
    bool okNorma = false, okRezerva = false;
    const Currency kol1 = Currency::fromString(EditNorma->text(), &okNorma);
    const Currency rezerva = Currency::fromString(EditRezerva->text(), &okRezerva);
    // If either number cannot be read, the stored values go back into the boxes and nothing is
    // saved, not even a valid change in the third box.
    if (!okNorma || !okRezerva) {
        lineToBoxes();
        return;
    }
    const QString mag = core::mb_en2(EditMag->text()).trimmed();
    // Leaving a box without a change must not save: the save would reload the order and move the
    // grid for nothing.
    if (kol1 == line.kol1 && rezerva == line.rezerva && mag == line.mag)
        return;
    line.kol1 = kol1;
    line.rezerva = rezerva;
    line.mag = mag;
    run([&] { m_dm3.workOrders().saveMaterial(m_corderno, line); });
    // run() filled the boxes for whichever line was current after its reload. The saved line is
    // located again first and only then are the boxes filled, so they belong to the selected row.
    m_dm3.Qrn_sostav.locate(QStringLiteral("idrn_sostav"), line.id);
    lineToBoxes();
}

// Offers the item codes already used by orders of this kind in the session's year. A code outside
// the list can still be typed, as the box is editable.
void Tf_rnal::productsEnter()
{
    const data::Session s = session();
    QStringList codes;
    auto rs = data::Connection::main().query(
        data::Sql("select distinct itemno from rn_nalog where (knig=?) and (client=?) and (godina=?) and (rn_vid=?)"
                  " and (itemno<>'') order by itemno",
                  {s.knig, s.client, s.godina, m_kind}));
    while (rs.next())
        codes << rs.text(0);
    // clear() also empties the text of the box, so the order's item is read beforehand and put
    // back at the end. Otherwise merely entering the box would lose it.
    const QString current = orderValue("itemno");
    ComboProduct->clear();
    ComboProduct->addItems(codes);
    ComboProduct->setCurrentText(current);
}

void Tf_rnal::productsExit()
{
    // The text is converted before it is compared, so a code that differs from the stored one only
    // in that conversion or in outer spaces is not saved again. An empty box leaves the item as it
    // is.
    const QString code = core::mb_en2(ComboProduct->currentText()).trimmed();
    if (m_corderno.isEmpty() || !CheckBox2->isChecked() || code.isEmpty() || code == orderValue("itemno"))
        return;
    run([&] { desk().setProduct(m_corderno, code); });
}

// Prints the coverage of all the orders under the open order's main order; an order without one
// has no group to print.
void Tf_rnal::grupaClick()
{
    if (m_corderno.isEmpty() || orderValue("glavennalog").isEmpty())
        return;
    if (CheckRefresh->isChecked()) {
        // Keys first, then the work, as in recalcClick: each refresh reopens Qpodnalozi.
        QStringList orders;
        for (Qpodnalozi.first(); !Qpodnalozi.eof(); Qpodnalozi.next())
            orders << field(Qpodnalozi, "corderno");
        const QString at = m_corderno;
        for (const QString& o : orders)
            mayChange([&] { materials().refresh(o); });
        // The group was worked through with this order open; it is shown once more so the report
        // and the window start from the same order.
        showOrder(at);
    }
    report::Report rep = mainCoverageReport(data::Connection::main(), session(), m_corderno);
    showReport(session(), rep, QStringLiteral("frxRrn_sostavg"));
}

// Prints the coverage of the row selected in the plan grid. That order is opened first, so the
// order page shows the one being printed.
void Tf_rnal::planPrint1Click()
{
    const QString corderno = field(Qrn_plan, "corderno");
    if (corderno.isEmpty())
        return;
    showOrder(corderno);
    for (const bool refresh : {CheckPlanRefresh->isChecked(), CheckRefresh->isChecked()})
        if (refresh)
            mayChange([&] { materials().refresh(corderno); });
    report::Report rep =
        coverageReport(data::Connection::main(), session(), corderno, CheckPlanNedostatoci->isChecked());
    showReport(session(), rep, QStringLiteral("frxRrn_nalogmat"));
}

// Prints the coverage of the session's whole plan. The report is asked for by kind and plan
// number, while the refresh before it goes through the orders in the grid.
void Tf_rnal::planPrintNClick()
{
    const int plan = sessionPlan();
    if (plan <= 0)
        return;
    // planOrders() is evaluated once before the first pass, so the reloads made by the work don't
    // affect the loop.
    if (CheckPlanRefresh->isChecked())
        for (const QString& o : planOrders())
            mayChange([&] { materials().refresh(o); });
    report::Report rep =
        planCoverageReport(data::Connection::main(), session(), m_kind, plan, CheckPlanNedostatoci->isChecked());
    showReport(session(), rep, QStringLiteral("frxRrn_mat2"));
}

// Sets the review period to the whole year of the session, for example 2023 gives 1 January to 31
// December 2023. otvori calls it, so dates typed earlier are replaced when the window is opened
// again.
void Tf_rnal::odClick()
{
    const int year = session().godina;
    ME1->setText(core::shortDateText(QDate(year, 1, 1)));
    ME2->setText(core::shortDateText(QDate(year, 12, 31)));
}

void Tf_rnal::pregledClick()
{
    const QDate from = core::parseDate(ME1->text());
    const QDate to = core::parseDate(ME2->text());
    // Both dates must be valid before the report is built; one bad date stops it with a message.
    // Their order is not checked here.
    if (!from.isValid() || !to.isValid()) {
        ui::dialogs().message(BadDate);
        return;
    }
    report::Report rep = orderListReport(data::Connection::main(), session(), m_kind, from, to);
    showReport(session(), rep, QStringLiteral("frxRQrn_lista2"));
}

// Looks for orders containing the typed text in any of the joined columns and opens the list of
// hits over the order page. The box is cleared even when nothing is found.
void Tf_rnal::edit7Exit()
{
    const QString text = core::mb_en2(Edit7->text()).trimmed();
    Edit7->clear();
    if (text.isEmpty())
        return;
    const data::Session s = session();
    // The query takes a range of years, but both ends are the session's year, so the search stays
    // within it. Typing 125 gives the pattern %125%, which matches the text anywhere.
    data::reopen(Qnajrnal2, {{"knig", s.knig},
                             {"client", s.client},
                             {"godina1", s.godina},
                             {"godina2", s.godina},
                             {"rn_vid", m_kind},
                             {"pattern", u'%' + text + u'%'}});
    if (Qnajrnal2.isEmpty()) {
        StatusBar1->showMessage(QStringLiteral("Не постои избор"));
        return;
    }
    DBGrid9->setFixedHeight(575);
    DBGrid9->show();
    DBGrid9->raise();
}

// Loads what depends on the session: the kinds, the starting kind with its orders, and the
// resource codes. The kinds are opened first because choosing a kind locates it among them.
void Tf_rnal::FormShow()
{
    data::reopen(m_dm3.Qrn_vid, {{"knig", session().knig}, {"client", session().client}});
    QString vid = m_dm3.shell().Qcomp.isActive() ? field(m_dm3.shell().Qcomp, "rn_vid") : QString();
    // The kind stored in the session row comes first; without one the first kind in the list is
    // used. If there are no kinds either, the empty value goes on to chooseKind, which then leaves
    // the session alone.
    if (vid.isEmpty())
        vid = field(m_dm3.Qrn_vid, "rn_vid");
    chooseKind(vid);
    data::reopen(m_dm3.Qrn_kodraka, {{"kn_cli", session().kn_cli()}});
}

// Runs whenever the window becomes active. The textile switch is on from here until FormClose
// takes it back.
void Tf_rnal::FormActivate()
{
    columnSets();
    m_dm3.switches.textileMozePromeni = true;
    translate();
}

void Tf_rnal::FormClose()
{
    // Unticking this box also unticks CheckBox4 through its handler, so the next opening starts
    // with changing and adding both off.
    CheckBox2->setChecked(false);
    m_dm3.switches.textileMozePromeni = false;
    // Only the window's own queries are closed. Those of m_dm3 and of the item and partner modules
    // are left to their owners.
    for (data::Query* q : {&Qrn_plan0, &Qrn_plan, &Qrn_link, &Qpodnalozi, &Qnajrnal2})
        q->close();
}

// The current plan is kept in the session row and not in the window. Zero stands for no plan, and
// is also the answer when that row cannot be read.
int Tf_rnal::sessionPlan() const
{
    const data::Query& comp = m_dm3.shell().Qcomp;
    return comp.isActive() && !comp.isEmpty() ? int(comp.fieldByName(QStringLiteral("plan_broj"))->asLargeInt()) : 0;
}

// Writes the plan to the session row, where reloadPlans and sessionPlan find it, so call this
// before them. With no active session row only the box changes.
void Tf_rnal::setSessionPlan(int plan)
{
    if (m_dm3.shell().Qcomp.isActive())
        m_dm3.shell().setSessionValue("plan_broj", plan);
    EditPlan->setText(QString::number(plan));
}

// Switches the whole window to another kind: the session, the kinds grid, the list of orders, the
// plans and the open order. m_kind is set first because the queries below use it as a parameter.
void Tf_rnal::chooseKind(const QString& rn_vid)
{
    m_kind = rn_vid;
    // The kind is stored so that FormShow can start with it next time. An empty kind is not
    // written, which keeps the last real choice.
    if (m_dm3.shell().Qcomp.isActive() && !rn_vid.isEmpty())
        m_dm3.shell().setSessionValue("rn_vid", rn_vid);
    if (!rn_vid.isEmpty())
        m_dm3.Qrn_vid.locate(QStringLiteral("rn_vid"), rn_vid);
    const data::Session s = session();
    data::reopen(m_dm3.Qrn_lista, {{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}, {"rn_vid", m_kind}});
    reloadPlans();
    // The last order in the list is opened. When the kind has no orders, field() gives an empty
    // key and showOrder empties the boxes.
    m_dm3.Qrn_lista.last();
    showOrder(field(m_dm3.Qrn_lista, "corderno"));
}

void Tf_rnal::kindsTitleClick() { kindsListTitleClick(DBGrid56, m_dm3); }

// Reads the list of plans and the orders of the session's plan again. Since the plan number comes
// from the session, a number merely typed into EditPlan has no effect until setSessionPlan has
// stored it.
void Tf_rnal::reloadPlans()
{
    const data::Session s = session();
    data::reopen(Qrn_plan0, {{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}, {"rn_vid", m_kind}});
    const int plan = sessionPlan();
    EditPlan->setText(plan > 0 ? QString::number(plan) : QString());
    // The selected order is noted before reopening, which would lose the position, and located
    // afterwards. After a change of plan it is normally not among the new rows.
    const QString at = field(Qrn_plan, "corderno");
    data::reopen(Qrn_plan, {{"knig", s.knig},
                            {"client", s.client},
                            {"godina", s.godina},
                            {"rn_vid", m_kind},
                            {"plan_broj", plan}});
    if (!at.isEmpty())
        Qrn_plan.locate(QStringLiteral("corderno"), at);
    if (plan > 0)
        Qrn_plan0.locate(QStringLiteral("plan_broj"), plan);
}

// Reads from the open order's dataset, so the result belongs to the order last given to showOrder
// and is empty when none is open.
QString Tf_rnal::orderValue(const char* name) const { return field(m_dm3.Qrn_nalog, name); }

// Makes an order the current one and fills the page from the database. An empty key is allowed:
// the boxes and flags are then cleared. It does not save anything, so text not yet saved by its
// box is overwritten.
void Tf_rnal::showOrder(const QString& corderno)
{
    // Set before anything else, since the service page's showOrder takes no argument and reads the
    // key back through its hook.
    m_corderno = corderno;
    m_dm3.openOrder(corderno);
    Mebel->showOrder(corderno);
    Servis->showOrder();
    const data::Session s = session();
    data::reopen(Qrn_link, {{"corderno", corderno}});
    // Reopened after openOrder, because the main order is taken from the order just loaded. The
    // previous order's value would list the wrong group.
    data::reopen(Qpodnalozi, {{"knig", s.knig},
                              {"client", s.client},
                              {"godina", s.godina},
                              {"rn_vid", m_kind},
                              {"glavennalog", orderValue("glavennalog")}});
    Qpodnalozi.locate(QStringLiteral("corderno"), corderno);
    Edit17->setText(orderValue("norderno"));
    // Gives an empty text for a missing date and for no order, so a cleared date shows as an empty
    // box. generalExit reads an empty box the same way, as no date.
    auto dateOf = [this](const char* name) {
        const QDateTime d = m_dm3.Qrn_nalog.isActive() && !m_dm3.Qrn_nalog.isEmpty()
                                ? m_dm3.Qrn_nalog.fieldByName(QLatin1String(name))->asDateTime()
                                : QDateTime();
        return d.isValid() ? core::shortDateText(d.date()) : QString();
    };
    EditVerz->setText(orderValue("verz"));
    EditPlankol->setText(m_dm3.Qrn_nalog.isActive() && !m_dm3.Qrn_nalog.isEmpty()
                             ? data::amount(m_dm3.Qrn_nalog, "plankol").toString(2)
                             : QString());
    EditObjekt->setText(orderValue("objekt"));
    EditStart->setText(dateOf("data_start"));
    EditKraj->setText(dateOf("data_kraj"));
    EditIsp->setText(dateOf("data_isp"));
    EditOpis1->setText(orderValue("opis1"));
    EditOpis2->setText(orderValue("opis2"));
    EditGlavni->setText(orderValue("glavennalog"));
    EditPodnalog->setText(orderValue("podnalog"));
    EditOrderno2->setText(orderValue("orderno2"));
    // setChecked does not emit clicked, so filling the three boxes here does not save anything.
    CheckAktiven->setChecked(orderValue("aktiven") == u"1");
    CheckSpremen->setChecked(orderValue("spremen") == u"1");
    CheckPusten->setChecked(orderValue("pusten") == u"1");
    // The button shows the order's own currency mark, or its general caption when the order has
    // none.
    ButtonValuta->setText(orderValue("vald").isEmpty() ? QStringLiteral("ден/eur") : orderValue("vald"));
    ComboProduct->setCurrentText(orderValue("itemno"));
    lineToBoxes();
}

// The common path for changes. The work runs at once, so lambdas may capture locals by reference
// and hand results out through them; if it throws, such a result keeps the value the caller gave
// it, which is how callers notice a refusal. `then` names the order to show afterwards, and when
// empty the open one stays.
void Tf_rnal::run(const std::function<void()>& work, const QString& then)
{
    try {
        work();
    } catch (const core::KovraError& e) {
        if (!e.text().isEmpty())
            StatusBar1->showMessage(e.text());
    }
    // Done after a failure as well: the boxes may hold text that was refused, and showing the
    // order again puts the stored values back.
    reload();
    showOrder(then.isEmpty() ? m_corderno : then);
}

// Refreshes the order list and the plan page but not the open order, so callers follow it with
// showOrder.
void Tf_rnal::reload()
{
    m_dm3.Qrn_lista.refresh();
    reloadPlans();
}

void Tf_rnal::novClick()
{
    if (!CheckBox4->isChecked())
        return;
    // The proposed number is put in the box and handled as if it had been typed, so creating an
    // order has one path, through numberBox. The focus returns to the box so the operator can type
    // another number.
    Edit17->setText(QString::number(desk().proposedNumber(m_kind)));
    edit17Exit();
    Edit17->setFocus();
}

void Tf_rnal::edit17Exit() { numberBoxLeft(Edit17->text()); }

// Shared by the order page and the service page, which passes the text of its own box. The service
// receives the kind, the text, the open order's number (0 without one) and the session's plan, and
// decides what the text means.
void Tf_rnal::numberBoxLeft(const QString& typed)
{
    NumberBoxResult r;
    run([&] { r = desk().numberBox(m_kind, typed, int(orderValue("norderno").toInt()), sessionPlan()); });
    // run() has already shown the earlier order again, so the order the service answered with is
    // opened here. With Nothing the earlier one stays.
    if (r.outcome != NumberBoxResult::Nothing)
        showOrder(r.corderno);
}

// Adds an order to the session's plan and selects it in the plan grid. `made` stays empty when the
// service refuses, and then the window is left on the order that was open.
void Tf_rnal::novNalogPlanClick()
{
    QString made;
    run([&] { made = desk().newOrderInPlan(m_kind, sessionPlan()); });
    if (!made.isEmpty()) {
        showOrder(made);
        reloadPlans();
        // reloadPlans returns to the row that was selected before, so the new order has to be
        // located after it.
        Qrn_plan.locate(QStringLiteral("corderno"), made);
        DBGrid5->setFocus();
    }
}

// Starts a new plan with its first order. The service returns the plan number and hands the
// order's key back through `made`; a plan of 0 means nothing was made.
void Tf_rnal::novPlanClick()
{
    QString made;
    int plan = 0;
    run([&] { plan = desk().newPlan(m_kind, &made); });
    if (plan > 0) {
        // The session must have the new plan before reloadPlans runs, otherwise the grid would
        // show the old plan and the new order could not be located in it.
        setSessionPlan(plan);
        reloadPlans();
        showOrder(made);
        Qrn_plan.locate(QStringLiteral("corderno"), made);
        DBGrid5->setFocus();
    }
}

// One click does one of two things: in a flag column it switches that flag of the row, elsewhere
// it opens the order.
void Tf_rnal::planGridClick(int col)
{
    const QString corderno = field(Qrn_plan, "corderno");
    if (corderno.isEmpty())
        return;
    const char* flags[] = {nullptr, "spremen", "pusten", "aktiven"};
    // Columns count from 0 in the order given to addColumns, so 12, 13 and 14 are spremen, pusten
    // and aktiven. A click in column 13 gives 2, and flags[2] is "pusten".
    const int which = col == 12 ? 1 : col == 13 ? 2 : col == 14 ? 3 : 0;
    if (which != 0)
        run([&] { desk().toggle(corderno, QLatin1String(flags[which])); }, corderno);
    else
        showOrder(corderno);
    // Both branches may leave the plan query on another row, so the clicked one is selected again.
    Qrn_plan.locate(QStringLiteral("corderno"), corderno);
}

// Opens the item pick list and remembers what the choice is for, since it comes later as a click
// handled by itemPicked.
void Tf_rnal::openItemPick(int target)
{
    m_itemTarget = target;
    // An item for a material line is picked on the materials page, where DBGrid2 and the pick list
    // are laid out, so that page is brought to the front.
    if (target == ItemOfLine) {
        PageControl1->setCurrentWidget(TabNalozi);
        PageControl2->setCurrentWidget(TabMaterijali);
    }
    DBGrid8->setFixedHeight(607);
    DBGrid8->show();
    DBGrid8->raise();
}

// Searches items by the typed text and either hands an exact hit to `exact` or opens the pick list
// for `target`. The hits are in m_items.Qnajpart, which the pick list shows.
void Tf_rnal::searchItem(const QString& text, int target, const std::function<void(const QString&)>& exact)
{
    const int found = m_items.barajPart(QString(), text, 0, QString());
    if (found == goods::NothingFound) {
        StatusBar1->showMessage(NoChoice);
        return;
    }
    // An empty `exact` sends even an exact hit to the pick list. The plan row search uses this, so
    // there the operator confirms the item with a click.
    if ((found == goods::ExactCode || found == goods::ItemBarcode) && exact) {
        exact(core::mb_en2(text).trimmed());
        return;
    }
    openItemPick(target);
}

// The second half of openItemPick. The list is hidden even when it has no row to take, and the
// code goes to the target remembered at the search.
void Tf_rnal::itemPicked()
{
    DBGrid8->hide();
    const QString code = field(m_items.Qnajpart, "itemno");
    if (code.isEmpty())
        return;
    takeItem(code, m_itemTarget);
}

void Tf_rnal::takeItem(const QString& itemno, int target)
{
    // A plan row is found through Qrn_plan, so it needs no open order; the other two targets write
    // to m_corderno and do.
    if (m_corderno.isEmpty() && target != ItemOfPlanRow)
        return;
    if (target == ItemOfOrder) {
        run([&] { desk().setProduct(m_corderno, itemno); });
    } else if (target == ItemOfLine) {
        // The line id is read and reset in one step, so it serves a single pick. If it stayed, the
        // next item added from "Барај" could go to this line again.
        const qint64 into = std::exchange(m_lineTarget, 0);
        run([&] { materials().addItem(m_corderno, itemno, into); });
        DBGrid2->setFocus();
    } else if (target == ItemOfPlanRow) {
        // The row's key is read before run() and passed as its second argument, so the changed
        // plan row becomes the open order.
        const QString row = field(Qrn_plan, "corderno");
        if (!row.isEmpty())
            run([&] { desk().setPlanProduct(row, itemno); }, row);
    }
}

// Searches partners and leaves the outcome to pickPartnerHit: its first function takes a partner
// number directly, its second opens the pick list and notes the target for partnerPicked.
void Tf_rnal::searchPartner(const QString& text, int target)
{
    const ledger::SearchOutcome out = ledger::searchPartner(m_dm3.shell(), m_ledger, text);
    ledger::pickPartnerHit(
        out, m_ledger, [this, target](int firma) { takePartner(firma, target); },
        [this, target] {
            m_partnerTarget = target;
            DBGrid7->setFixedHeight(583);
            DBGrid7->show();
            DBGrid7->raise();
        });
}

// A number of 0 or less means there was no row to take, so the click only closes the list.
void Tf_rnal::partnerPicked()
{
    DBGrid7->hide();
    const int firma = int(data::number(m_ledger.Qnajfir, "firma"));
    if (firma > 0)
        takePartner(firma, m_partnerTarget);
}

void Tf_rnal::takePartner(int firma, int target)
{
    // The order to change depends on the target, not on what is open: the plan page writes to its
    // selected row even if another order is shown. The focus then returns to the page the search
    // came from.
    const QString row = target == PartnerOfPlanRow ? field(Qrn_plan, "corderno") : m_corderno;
    if (row.isEmpty())
        return;
    run([&] { desk().setPartner(row, firma); }, row);
    if (target == PartnerOfPlanRow)
        DBGrid5->setFocus();
    else
        TextPartner->setFocus();
}

// Gives the selected plan row an item. The text is copied and the box cleared before searching, so
// when focus moves again the same search does not start twice. edit2Exit does the same for the
// partner.
void Tf_rnal::edit1Exit()
{
    const QString text = Edit1->text().trimmed();
    Edit1->clear();
    if (!text.isEmpty())
        searchItem(text, ItemOfPlanRow, {});
}

void Tf_rnal::edit2Exit()
{
    const QString text = Edit2->text().trimmed();
    Edit2->clear();
    if (!text.isEmpty())
        searchPartner(text, PartnerOfPlanRow);
}

// Unlike edit1Exit this passes an `exact` function, so a fully typed code is put on the open order
// without opening the list.
void Tf_rnal::edit18Exit()
{
    const QString text = Edit18->text().trimmed();
    Edit18->clear();
    if (!text.isEmpty())
        searchItem(text, ItemOfOrder, [this](const QString& code) { takeItem(code, ItemOfOrder); });
}

// Shows the order's item in the item records. The module is moved to the item first and the window
// opened after, through openItemsWindow, which may be unset.
void Tf_rnal::productLabelClick()
{
    Edit18->show();
    Edit18->setFocus();
    const QString itemno = orderValue("itemno");
    if (!itemno.isEmpty())
        m_items.openItem(itemno);
    if (openItemsWindow)
        openItemsWindow();
}

void Tf_rnal::partnerLabelClick()
{
    // A missing or unreadable partner gives 0, and then the register is not moved to another
    // record.
    const int firma = orderValue("firma").toInt();
    if (firma > 0)
        ledger::Lookups(data::Connection::main(), session(), m_ledger).postavi_firma(firma);
    if (ledger::f_firmi)
        ledger::showF_firmi()->showNormal();
}

void Tf_rnal::edit19Exit()
{
    const QString text = Edit19->text().trimmed();
    Edit19->clear();
    if (!text.isEmpty())
        searchPartner(text, PartnerOfOrder);
}

// Saves one box to one column when the box is left. Dates and podnalog are converted first, other
// columns are saved as trimmed text, and an unchanged value ends without a write so that passing
// through the boxes does not reload the order.
void Tf_rnal::generalExit(const char* column, QLineEdit* edit)
{
    if (m_corderno.isEmpty() || !CheckBox2->isChecked())
        return;
    const QString name = QLatin1String(column);
    QVariant value = edit->text().trimmed();
    if (name.startsWith(u"data_")) {
        if (edit->text().trimmed().isEmpty()) {
            // An empty date box means the date is removed, so a null value of the date type is
            // sent and not an empty text.
            value = QVariant(QMetaType::fromType<QDateTime>());
        } else {
            const QDate d = core::parseDate(edit->text());
            if (!d.isValid()) {
                StatusBar1->showMessage(BadDate);
                ui::dialogs().message(BadDate);
                return;
            }
            value = QDateTime(d, QTime(0, 0));
        }
        // Dates are compared as date-times, with midnight for the typed one. An empty box on an
        // order that has no date is caught by the second test, since both sides are then without a
        // value.
        const QDateTime was = m_dm3.Qrn_nalog.fieldByName(name)->asDateTime();
        if (was == value.toDateTime() || (!was.isValid() && value.isNull()))
            return;
    } else if (name == u"podnalog") {
        // The number is converted before the comparison below, so 03 becomes 3 and equals a stored
        // 3. Text that is not a whole number is not saved.
        bool ok = false;
        value = edit->text().trimmed().toInt(&ok);
        if (!ok)
            return;
    }
    if (!name.startsWith(u"data_") && orderValue(column) == value.toString())
        return;
    run([&] { desk().saveGeneral(m_corderno, {{name, value}}); });
}

void Tf_rnal::valutaClick()
{
    if (!m_corderno.isEmpty())
        run([this] { desk().cycleCurrency(m_corderno); });
}

// Kept apart from the dialog so files can be linked from a list of paths alone. An empty list, as
// after a cancelled dialog, does nothing.
void Tf_rnal::linkFiles(const QStringList& paths)
{
    if (!m_corderno.isEmpty() && !paths.isEmpty())
        run([&] { desk().linkFiles(m_corderno, paths); });
}

void Tf_rnal::linkClick()
{
    if (m_corderno.isEmpty())
        return;
    // The dialog starts in the folder of the link selected in the grid, as an order's files are
    // often kept together.
    const QString start = QFileInfo(currentLink()).absolutePath();
    linkFiles(QFileDialog::getOpenFileNames(this, QStringLiteral("Поврзи фајлови"), start));
}

QString Tf_rnal::currentLink() const { return field(Qrn_link, "link"); }

void Tf_rnal::folderClick()
{
    const QString link = currentLink();
    if (!link.isEmpty())
        office::Desktop::instance().showInFolder(link);
}

void Tf_rnal::openClick()
{
    const QString link = currentLink();
    if (link.isEmpty())
        return;
    // Opened directly only if the file exists and opensDirectly accepts its kind. In other cases,
    // a missing file included, its folder is shown.
    if (QFileInfo::exists(link) && books::opensDirectly(link))
        office::Desktop::instance().openFile(link);
    else
        office::Desktop::instance().showInFolder(link);
}

void Tf_rnal::plus1Click()
{
    if (m_corderno.isEmpty())
        return;
    QString made;
    // The open order is passed as the starting point and the key of the new sub-order comes back
    // in `made`. If the service refuses, `made` stays empty and the open order remains.
    run([&] { made = desk().addSubOrder(m_corderno); });
    if (!made.isEmpty())
        showOrder(made);
}

void Tf_rnal::bomClick()
{
    if (m_corderno.isEmpty())
        return;
    QString message;
    run([&] { message = materials().fromBom(m_corderno); });
    // Shown only after run() has finished, so the service's message is the last text in the status
    // bar. An empty message means there is nothing to report.
    if (!message.isEmpty())
        StatusBar1->showMessage(message);
}

void Tf_rnal::trebClick()
{
    if (!m_corderno.isEmpty())
        run([this] { materials().fromRequisitions(m_corderno); });
}

// Handles text typed into the "Барај" column of a material line: takes it out of the row, then
// searches for the item that is to go on that line.
void Tf_rnal::materialColExit()
{
    data::Query& l = m_dm3.Qrn_sostav;
    if (!l.isActive() || l.isEmpty())
        return;
    const QString typed = field(l, "baraj").trimmed();
    if (typed.isEmpty())
        return;
    // The typed text only lives in the grid: it is cleared whichever column
    // is left, and the line's item changes through the order's service.
    if (l.state() == data::DatasetState::Browse)
        l.edit();
    l.fieldByName(QStringLiteral("baraj"))->setAsString(QString());
    l.post();
    // A search starts only when the "Барај" column is the selected one and an order is open;
    // otherwise clearing the text was all there was to do.
    if (DBGrid2->selectedColumn() != DBGrid2->columnOf(QStringLiteral("baraj")) || m_corderno.isEmpty())
        return;
    // The id is noted before the search because the pick may come later, from a click in the list,
    // when the grid could be on another line. takeItem uses it and resets it.
    m_lineTarget = l.fieldByName(QStringLiteral("idrn_sostav"))->asLargeInt();
    searchItem(typed, ItemOfLine, [this](const QString& code) { takeItem(code, ItemOfLine); });
}

void Tf_rnal::barajExit()
{
    const QString text = EditBaraj->text().trimmed();
    EditBaraj->clear();
    // Zero means no particular line. It is set here so that an item found from this box does not
    // land on a line remembered by an earlier search in the grid that was not finished.
    m_lineTarget = 0;
    if (!text.isEmpty() && !m_corderno.isEmpty())
        searchItem(text, ItemOfLine, [this](const QString& code) { takeItem(code, ItemOfLine); });
}

// Refreshes the coverage of the open order and reports progress, for example "Обезбеденост: 3 /
// 20" after the third of twenty steps.
void Tf_rnal::osveziClick()
{
    if (m_corderno.isEmpty())
        return;
    run([this] {
        materials().refresh(m_corderno, [this](int done, int all) {
            StatusBar1->showMessage(QStringLiteral("Обезбеденост: %1 / %2").arg(done).arg(all));
            // Lets the status bar repaint during the long work. User input is held back, so a
            // click cannot start another handler while the refresh is still using the datasets.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    });
}

void Tf_rnal::rezClick()
{
    if (m_corderno.isEmpty())
        return;
    // The count is filled inside run() and shown after it, once the order has been reloaded. It
    // stays 0 when the service throws.
    int made = 0;
    run([&] { made = materials().reserve(m_corderno, {QStringLiteral("MKD"), QStringLiteral("ден")}); });
    StatusBar1->showMessage(QStringLiteral("Резервирани ставки: %1").arg(made));
}

void Tf_rnal::porClick()
{
    if (m_corderno.isEmpty())
        return;
    // Works as in rezClick, with supplier orders in place of reservations: the count comes out of
    // the lambda and is shown when run() is done.
    int made = 0;
    run([&] { made = materials().orderFromSuppliers(m_corderno, {QStringLiteral("MKD"), QStringLiteral("ден")}); });
    StatusBar1->showMessage(QStringLiteral("Порачани ставки: %1").arg(made));
}

void Tf_rnal::pecatiClick()
{
    if (m_corderno.isEmpty())
        return;
    // The refresh goes through mayChange because a print with fresh figures is also wanted while
    // changes are switched off. It runs before the report is built, so the report reads the new
    // figures.
    if (CheckRefresh->isChecked())
        mayChange([this] { materials().refresh(m_corderno); });
    report::Report rep =
        coverageReport(data::Connection::main(), session(), m_corderno, CheckNedostatoci->isChecked());
    showReport(session(), rep, QStringLiteral("frxRrn_nalogmat"));
}

void Tf_rnal::siteClick()
{
    if (m_corderno.isEmpty())
        return;
    QStringList codes;
    // The codes are gathered into a list and added in one call, so the order is reloaded once and
    // not once per code. The walk leaves the resource list at its end.
    for (m_dm3.Qrn_kodraka.first(); !m_dm3.Qrn_kodraka.eof(); m_dm3.Qrn_kodraka.next())
        codes << field(m_dm3.Qrn_kodraka, "kod");
    run([&] { materials().addLabour(m_corderno, codes); });
}

void Tf_rnal::columnSets()
{
    const bool value = RadioVrednost->isChecked();
    for (const char* f : {"mag", "em"})
        DBGrid2->column(DBGrid2->columnOf(QLatin1String(f))).setVisible(value);
    for (const char* f : {"cena", "iznos", "rezerv", "poracano"})
        DBGrid2->column(DBGrid2->columnOf(QLatin1String(f))).setVisible(!value);
}

} // namespace kovra::production
