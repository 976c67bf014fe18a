/*
 * Runs the partner register window: a grid and data boxes over one cached dataset, Qfirmi, with
 * the partner's units in Qfir_del as its detail. Edits gather in the cache and firmi_update sends
 * them, so the handlers that reload, search, print or change partners through PartnerRegister call
 * it first. Register work goes through reg(), which hands over the state of the check boxes; after
 * a change on the server Fir_Refr reloads the list and finds the partner again. The shared
 * Dm1Ledger has its own Qfirmi, used for searches and reports and for the partner shown when the
 * window opens.
 */
#include "ledger/masters/f_firmi.h"

#include "data/guard.h"
#include "office/desktop.h"

#include "core/errors.h"
#include "core/settings.h"
#include "core/text.h"
#include "report/dataset_source.h"
#include "report/report.h"
#include "shell/dm1shell.h"
#include "shell/preview.h"
#include "ui/effects.h"
#include "ui/layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>

namespace kovra::ledger {

using data::Dataset;
using data::Field;

// The one window that showF_firmi works on; it must be set before that call, which throws on null.
Tf_firmi* f_firmi = nullptr;

namespace {

// One row makes one bound box in setUpControls. The name becomes the object name, and the field is
// both the bound column and the key in the edits map, so it must not repeat.
struct EditDef {
    const char* name;
    const char* field;
    const char* label;
    // Used directly as an index into arrays of two in setUpControls, so no other value may appear
    // here.
    int page;   // 0 main data, 1 other data
};

// The partner's data boxes, in the order the operator fills them.
const EditDef kEdits[] = {
    {"DBEdit1", "fir_ime", "Име на фирмата", 0},
    {"DBEdit2", "fir_mesto", "Место", 0},
    {"DBEdit3", "fir_post", "Поштенски број", 0},
    {"DBEdit4", "fir_adresa", "Адреса", 0},
    {"DBEdit5", "drz_sif", "Код", 0},
    {"DBEdit6", "fir_zemja", "Земја", 0},
    {"DBEdit7", "fir_tel1", "Телефон 1", 0},
    {"DBEdit8", "fir_tel2", "Телефон 2", 0},
    {"DBEdit9", "fir_edb", "ЕДБ", 0},
    {"DBEdit10", "fir_mb", "Матичен број", 0},
    {"DBEdit11", "fir_smetka1", "Жиро сметка 1", 0},
    {"DBEdit12", "fir_dep1", "Депонент 1", 0},
    {"DBEdit13", "fir_smetka2", "Жиро сметка 2", 0},
    {"DBEdit14", "fir_dep2", "Депонент/Лична карта", 0},
    {"DBEdit15", "contact", "Контакт (Цел  дозн.) управител", 0},
    {"DBEdit16", "email", "E-mail", 0},
    {"DBEdit17", "fir_reon", "Реон", 1},
    {"DBEdit18", "odgovoren", "Одг /ЕМБ", 1},
    {"DBEdit19", "cgrupa", "Ценовна група", 1},
    {"DBEdit20", "grabat", "Рабат", 1},
    {"DBEdit21", "dval", "Валута", 1},
    {"DBEdit22", "finlimit", "Фин.лимит", 1},
    {"DBEdit23", "vid", "Вид", 1},
    {"DBEdit24", "vidfakt", "Вид фактура (D/I)", 1},
    {"DBEdit25", "kipo", "КИПО (1-7)", 1},
    {"DBEdit26", "raskonto", "Расходно конто", 1},
    {"DBEdit27", "prkonto", "Приходно конто", 1},
    {"DBEdit28", "konto5", "Конто услуга", 1},
    {"DBEdit29", "obrazec", "Образец трезор", 1},
    {"DBEdit30", "programa", "Пр.", 1},
    {"DBEdit31", "maticna", "Број на матична фирма", 1},
    {"DBEdit32", "kod", "Код за малопродажба", 1},
    {"DBEdit33", "dogovor", "Прод. договор/дозв.", 1},
    {"DBEdit34", "rsifra", "Шиф.пл.", 1},
};

// One row makes one bound check box on the second page, kept in the checks map under its field.
struct CheckDef {
    const char* name;
    const char* field;
    const char* label;
};

const CheckDef kChecks[] = {
    {"DBCheckBox1", "activ", "Активна"},
    {"DBCheckBox2", "plice", "Физичко лице"},
    {"DBCheckBox3", "neddv", "Не е ДДВ обврзник (фирма)"},
    {"DBCheckBox4", "isddv", "% ддв обврзник"},
    {"DBCheckBox5", "vozac", "Возач - член на клуб"},
};

} // namespace

// The delegated constructor has built datasets and controls by the time the shell is stored, so
// followSession finds Qfirmi and Qdrzavi ready to register.
Tf_firmi::Tf_firmi(shell::Dm1Shell& shell, Dm1Ledger& dm1, QWidget* parent)
    : Tf_firmi(data::Connection::main(), dm1, parent)
{
    m_shell = &shell;
    followSession(shell.activation);
}

void Tf_firmi::takeSession()
{
    // Without a shell, as after the constructor that takes a connection, the session stays
    // whatever setSession last gave.
    if (m_shell)
        setSession(m_shell->session());
}

Tf_firmi::Tf_firmi(data::Connection& conn, Dm1Ledger& dm1, QWidget* parent)
    : ui::Form(parent), m_conn(conn), m_dm1(dm1)
{
    setObjectName(QStringLiteral("f_firmi"));
    setCaption(QStringLiteral("Фирми за соработка"));
    // The register exists before the datasets because their rules reach it through reg(). The
    // datasets in turn come before the controls that bind to their sources. The rules must not run
    // until setUpControls has made the check boxes, since reg() reads them.
    m_reg.emplace(m_conn, m_session);
    setUpDatasets();
    setUpControls();
    resize(1180, 760);
}

// The edit gate and the employee view are copied from the check boxes at each call, so the
// register judges by what is ticked now. Use this rather than m_reg, which would keep the ticks of
// the last call.
PartnerRegister& Tf_firmi::reg()
{
    m_reg->setEditGate(CheckBox1->isChecked());
    m_reg->setEmployeeView(CheckBox2->isChecked());
    return *m_reg;
}

void Tf_firmi::setSession(const data::Session& session)
{
    m_session = session;
    // emplace destroys the old register, so a reference obtained from reg() earlier is no longer
    // valid. The new one has not been given the check box states; the next reg() call does that.
    m_reg.emplace(m_conn, m_session);
    CheckBox4->setEnabled(m_session.rights.has(QStringLiteral("f00")));
}

void Tf_firmi::setUpDatasets()
{
    Qfirmi.setObjectName(QStringLiteral("Qfirmi"));
    Qfirmi.setConnection(&m_conn);
    // rab55 chooses partners (0) or employees (1) and kn_fgr the partner group. Fir_Refr sets both
    // before it opens the dataset; a change of session sets only the group.
    Qfirmi.setSql(QStringList{QStringLiteral("select * from firmi"),
                              QStringLiteral("where (kn_fgr=:kn_fgr) and (rab=:rab55)"), QStringLiteral("order by firma")});
    Qfirmi.setUpdatingTable(QStringLiteral("firmi"));
    Qfirmi.setKeyFields(QStringLiteral("idfirmi"));
    // Only the filter's text; CheckBox3Click switches it on and off.
    Qfirmi.setFilterText(QStringLiteral("activ=1"));
    // Edits reach the server when a box is left (firmi_update) and, for a
    // run of posts without that, at every 26th post.
    Qfirmi.setCachedUpdates(true);
    Qfirmi.setApplyEvery(26);
    DQfirmi.setDataset(&Qfirmi);
    // The register's rules: new partners only through nova_firma, deletes
    // only through its guard (which removes the units in the same
    // transaction), edits through its gate and save rule.
    bindPartnerRules(Qfirmi, [this]() -> PartnerRegister& { return reg(); });

    Qfir_del.setObjectName(QStringLiteral("Qfir_del"));
    Qfir_del.setConnection(&m_conn);
    Qfir_del.setSql(QStringList{QStringLiteral("select * from fir_del"), QStringLiteral("where cfirma=:cfirma"),
                                QStringLiteral("order by firdel")});
    Qfir_del.setUpdatingTable(QStringLiteral("fir_del"));
    Qfir_del.setKeyFields(QStringLiteral("idfir_del"));
    // Makes the partner list the master, so the units shown are those of its current row, matched
    // by cfirma.
    Qfir_del.setMasterSource(&DQfirmi);
    DQfir_del.setDataset(&Qfir_del);
    // A unit belongs to a partner, so besides the right to delete, the list must hold at least one
    // partner before units may change.
    guardChanges(Qfir_del, [this] { return reg().mayDelete() && !Qfirmi.isEmpty(); });
    Qfir_del.setWriteRule([this] { return reg().deleteRule(); });
    // A new unit takes its partner's number and cfirma from the current row; without cfirma it
    // would not match the detail query and would be missing after a reload.
    Qfir_del.onNewRecord = [this](Dataset& ds) {
        ds.fieldByName(QStringLiteral("knig"))->setAsInteger(m_session.knig);
        ds.fieldByName(QStringLiteral("grupaf"))->setAsInteger(m_session.grupaf);
        ds.fieldByName(QStringLiteral("firma"))->setAsInteger(currentFirma());
        ds.fieldByName(QStringLiteral("cfirma"))->setAsString(Qfirmi.fieldByName(QStringLiteral("cfirma"))->asString());
    };
    // The unit's mark is kept in its mb_en2 form. It is written back only when the conversion
    // alters it, so a mark already converted is not set again from within its own change handler.
    Qfir_del.addDataField(QStringLiteral("firdel"), data::FieldType::String, 5)->onChange = [](Field& f) {
        const QString key = core::mb_en2(f.asString());
        if (key != f.asString())
            f.setAsString(key);
    };

    Qdrzavi.setObjectName(QStringLiteral("Qdrzavi"));
    Qdrzavi.setConnection(&m_conn);
    Qdrzavi.setSql(QStringList{QStringLiteral("select * from drzavi"), QStringLiteral("order by ime_eng")});
    Qdrzavi.setReadOnly(true);
    DQdrzavi.setDataset(&Qdrzavi);

    // An activation closes the register (its pending edits applied); it
    // takes the session as it then stands and reopens on the new group.
}

void Tf_firmi::followSession(data::SessionHub& hub)
{
    // The session is taken first because the group parameter is derived from it; in the other
    // order the list would reopen on the previous group.
    hub.followDataset(&Qfirmi, [this](data::Query&, const data::Session&) {
        takeSession();
        Qfirmi.setParam(QStringLiteral("kn_fgr"), m_session.kn_fgr());
    });
    // The country query has no parameters, so there is nothing to set before it reopens.
    hub.followDataset(&Qdrzavi, nullptr);
}

void Tf_firmi::setUpControls()
{
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Може промени"));
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Вработени"));
    CheckBox3 = create<QCheckBox>("CheckBox3", QStringLiteral("Прикажи само активни"));
    Button1 = create<QPushButton>("Button1", QStringLiteral("Нова фирма"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Активирај иницијални фирми"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Бриши фирма"));
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setPlaceholderText(QStringLiteral("барај"));
    SpeedButton1 = create<QPushButton>("SpeedButton1", QStringLiteral("*"));
    SpeedButton1->setToolTip(QStringLiteral("Рефреш на параметрите за пребарување (Ок)"));
    SpeedButton1->setFixedWidth(28);
    Label22 = linkButton(this, "Label22", QStringLiteral("En>Mak"));
    Label22->setToolTip(QStringLiteral("Конверзија во Македонска подршка"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("На плик"));
    Button6 = create<QPushButton>("Button6", QStringLiteral("A5"));
    Button7 = create<QPushButton>("Button7", QStringLiteral("ujp"));
    Button11 = create<QPushButton>("Button11", QStringLiteral("Картички за лојалност"));
    CheckBox4 = create<QCheckBox>("CheckBox4", QStringLiteral("Спојување на фирми !?!"));
    // Stays off until setSession finds the right f00.
    CheckBox4->setEnabled(false);
    Label20 = create<QLabel>("Label20", QStringLiteral(
        "Ако имате две исти фирми, може втората да се избрише и сите книжења да се припојат на првата"));
    Label20->setWordWrap(true);
    Panel2 = create<QGroupBox>("Panel2");
    DBText1 = create<ui::DBText>("DBText1");
    DBText1->setDataSource(&DQfirmi);
    DBText1->setDataField(QStringLiteral("firma"));
    Edit2 = create<QLineEdit>("Edit2", QStringLiteral("###"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Спроведи"));
    // The merge panel and the explanation in Label20 take turns: CheckBox4Click shows one and
    // hides the other.
    Panel2->hide();

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&DQfirmi);
    DBGrid1->addColumn(QStringLiteral("activ"), QStringLiteral("Act."), 36).setYesNo().setAlignment(Qt::AlignCenter);
    DBGrid1->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 60).setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Име на фирмата"), 420);
    DBGrid1->addColumn(QStringLiteral("fir_mesto"), QStringLiteral("Место"), 120);
    DBGrid1->addColumn(QStringLiteral("fir_adresa"), QStringLiteral("Адреса"), 220);
    DBGrid1->addColumn(QStringLiteral("fir_edb"), QStringLiteral("ЕДБ"), 130);
    DBGrid1->addColumn(QStringLiteral("cgrupa"), QStringLiteral("Цен.гр."), 56).setAlignment(Qt::AlignCenter);
    DBGrid1->addColumn(QStringLiteral("vid"), QStringLiteral("Вид"), 40).setAlignment(Qt::AlignCenter);
    DBGrid1->addColumn(QStringLiteral("rsifra"), QStringLiteral("Шиф.пл."), 60).setVisible(false);
    DBGrid1->addColumn(QStringLiteral("plice"), QStringLiteral("Фл"), 32).setYesNo().setAlignment(Qt::AlignCenter);
    // Ctrl+Delete takes the path of the delete button, with its question and the register's own
    // check. Other keys return false and are left to the grid.
    DBGrid1->onKeyDown = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
            ui::guard([this] { Button3Click(); });
            return true;
        }
        return false;
    };
    DBGrid1->onExit = [this] { ui::guard([this] { firmi_update(); }); };

    PageControl1 = create<QTabWidget>("PageControl1");
    QWidget* pages[2] = {create<QWidget>("TabSheet1"), create<QWidget>("TabSheet2")};
    QWidget* unitsPage = create<QWidget>("TabSheet3");
    ui::Box box = ui::Box::vertical(this);
    ui::Box top = box.row();
    top.add(CheckBox1).add(CheckBox2).add(CheckBox3).add(Button1).add(Button2).add(Button3);
    top.stretch().add(Edit1).add(SpeedButton1);
    ui::Box actions = box.row();
    actions.add(Label22).add(Button5).add(Button6).add(Button7).add(Button11).stretch().add(CheckBox4);
    ui::Box merge = box.panel(Panel2, Qt::Horizontal);
    merge.add(DBText1).labelled(QStringLiteral("во број"), Edit2).add(Button4).stretch();
    box.add(Label20);
    // The list takes the height; the partner's boxes only what they need.
    box.add(DBGrid1, 1);
    box.add(PageControl1);
    PageControl1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    QFormLayout* forms[2] = {};
    for (int i = 0; i < 2; ++i) {
        auto* grid = new QGridLayout(pages[i]);
        forms[i] = new QFormLayout;
        auto* right = new QFormLayout;
        grid->addLayout(forms[i], 0, 0);
        grid->addLayout(right, 0, 1);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        // The loop over kEdits needs both columns of a page, but only the left form is kept in an
        // array; the right one travels as a property of the page. It is stored as QObject* and
        // cast back there.
        pages[i]->setProperty("rightForm", QVariant::fromValue(static_cast<QObject*>(right)));
    }
    PageControl1->addTab(pages[0], QStringLiteral("Податоци"));
    PageControl1->addTab(pages[1], QStringLiteral("Други податоци"));
    PageControl1->addTab(unitsPage, QStringLiteral("деловни единици"));
    int placed[2] = {0, 0};
    // Holds the number of boxes on a page, not in one column. It must be complete before the first
    // box is placed, because the split below depends on the total.
    int perColumn[2] = {0, 0};
    for (const EditDef& d : kEdits)
        ++perColumn[d.page];
    // The country by its code, or picked from the list by its English name.
    DBLookupComboBox1 = create<ui::DBLookupComboBox>("DBLookupComboBox1");
    DBLookupComboBox1->setDataSource(&DQfirmi);
    DBLookupComboBox1->setDataField(QStringLiteral("drz_sif"));
    DBLookupComboBox1->setListSource(&DQdrzavi);
    DBLookupComboBox1->setKeyField(QStringLiteral("drz_sif"));
    DBLookupComboBox1->setListField(QStringLiteral("ime_eng"));
    DBLookupComboBox1->onChange = [this] { firmi_update(); };
    for (const EditDef& d : kEdits) {
        auto* e = create<ui::DBEdit>(d.name);
        e->setDataSource(&DQfirmi);
        e->setDataField(QString::fromLatin1(d.field));
        // Leaving a box posts the row; firmi_update in onExit then sends it to the server.
        e->setPostOnExit(true);
        e->onExit = [this] { ui::guard([this] { firmi_update(); }); };
        edits.insert(QString::fromLatin1(d.field), e);
        auto* right = qobject_cast<QFormLayout*>(pages[d.page]->property("rightForm").value<QObject*>());
        // The first half of a page's boxes goes left, the rest right. With 16 boxes on page 0,
        // placed runs from 0 to 7 on the left (7 * 2 < 16), and the ninth box, placed 8, starts
        // the right column. A new row in kEdits therefore shifts the split.
        QFormLayout* target = placed[d.page] * 2 < perColumn[d.page] ? forms[d.page] : right;
        // The country code shares its row with the lookup list. Both are bound to drz_sif, so a
        // choice in one shows in the other.
        if (e->objectName() == QLatin1String("DBEdit5")) {
            auto* row = new QHBoxLayout;
            row->addWidget(e);
            row->addWidget(DBLookupComboBox1, 1);
            target->addRow(QString::fromUtf8(d.label), row);
        } else {
            target->addRow(QString::fromUtf8(d.label), e);
        }
        ++placed[d.page];
    }
    // The flags in one line under the other data, so the page stays low.
    auto* flags = new QHBoxLayout;
    // The cast holds because the loop above gave each page a QGridLayout. The flags take row 1
    // across both columns, below the two forms.
    static_cast<QGridLayout*>(pages[1]->layout())->addLayout(flags, 1, 0, 1, 2);
    for (const CheckDef& d : kChecks) {
        auto* c = create<ui::DBCheckBox>(d.name, QString::fromUtf8(d.label));
        c->setDataSource(&DQfirmi);
        c->setDataField(QString::fromLatin1(d.field));
        c->onClick = [this] { ui::guard([this] { firmi_update(); }); };
        checks.insert(QString::fromLatin1(d.field), c);
        flags->addWidget(c);
    }
    flags->addStretch();
    // Replaces the handler the loop gave these two boxes, so it has to come after it. Nothing is
    // lost: duplicateCheck calls firmi_update itself before it looks for duplicates.
    edits.value(QStringLiteral("fir_edb"))->onExit = [this] { fir_edbExit(); };
    edits.value(QStringLiteral("fir_mb"))->onExit = [this] { fir_mbExit(); };

    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&DQfir_del);
    DBGrid3->addColumn(QStringLiteral("firdel"), QStringLiteral("Ознака"), 70);
    DBGrid3->addColumn(QStringLiteral("firdel_opis"), QStringLiteral("Име на деловната единица на фирмата"), 380);
    ui::Box::vertical(unitsPage).add(DBGrid3, 1);

    DBGrid2 = new PartnerPickGrid(m_dm1, this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->column(4).setVisible(false);   // the register's hit list shows no address
    DBGrid2->onPicked = [this](int firma) { DBGrid2Pick(firma); };

    ui::onClick(CheckBox1, [this] { CheckBox1Click(); });
    ui::onClick(CheckBox2, [this] { CheckBox2Click(); });
    ui::onClick(CheckBox3, [this] { CheckBox3Click(); });
    ui::onClick(CheckBox4, [this] { CheckBox4Click(); });
    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Button4, [this] { Button4Click(); });
    ui::onClick(Button5, [this] { Button5Click(); });
    ui::onClick(Button6, [this] { Button6Click(); });
    ui::onClick(Button7, [this] { Button7Click(); });
    // The card window is reached through a callback; while none is set, the button does nothing.
    ui::onClick(Button11, [this] {
        if (openLoyaltyCards)
            openLoyaltyCards();
    });
    ui::onClick(SpeedButton1, [this] { SpeedButton1Click(); });
    ui::onClick(Label22, [this] { Label22Click(); });
    ui::onExit(Edit1, [this] { Edit1Exit(); });
}

// -1 stands for no current partner. Callers test for below zero because 0 is treated as a number a
// partner may have; deleting excludes it separately.
int Tf_firmi::currentFirma() const
{
    if (!Qfirmi.isActive() || Qfirmi.isEmpty())
        return -1;
    return Qfirmi.fieldByName(QStringLiteral("firma"))->asInteger();
}

// The row still being edited is posted into the cache first, and only then is the cache sent. In
// the other order the last edit would stay behind.
void Tf_firmi::firmi_update()
{
    if (!Qfirmi.isActive())
        return;
    Qfirmi.checkBrowseMode();
    Qfirmi.commitUpdates();
}

// Reloads the list for the current session and view, and keeps the current partner where the new
// list still holds it. Pending edits are sent first, because the dataset is closed and read anew.
void Tf_firmi::Fir_Refr()
{
    firmi_update();
    // Read before the close, since currentFirma gives -1 on a closed dataset.
    const int firma = currentFirma();
    const bool employees = CheckBox2->isChecked();
    // Price group and kind are shown for partners, the payroll code column rsifra for employees.
    DBGrid1->column(DBGrid1->columnOf(QStringLiteral("cgrupa"))).setVisible(!employees);
    DBGrid1->column(DBGrid1->columnOf(QStringLiteral("vid"))).setVisible(!employees);
    DBGrid1->column(DBGrid1->columnOf(QStringLiteral("rsifra"))).setVisible(employees);
    DBGrid1->columnsChanged();
    Qfirmi.close();
    Qfirmi.setParam(QStringLiteral("kn_fgr"), m_session.kn_fgr());
    Qfirmi.setParam(QStringLiteral("rab55"), employees ? 1 : 0);
    Qfirmi.open();
    if (firma >= 0)
        Qfirmi.locate(QStringLiteral("firma"), firma);
    // The units come after the partner list has been reopened and positioned, so they are read for
    // the right partner.
    if (Qfir_del.isActive())
        Qfir_del.refresh();
    else
        Qfir_del.open();
    if (!Qdrzavi.isActive())
        Qdrzavi.open();
}

// The shared module has its own copy of the partner's data; it is read again so that its users see
// what was edited here.
void Tf_firmi::FormClose()
{
    firmi_update();
    if (m_dm1.Qfirmi.isActive())
        m_dm1.Qfirmi.refresh();
}

// Brings a partner into view whichever view or filter hides it, and returns false when the
// register does not know the number. The register is asked first because the list holds only one
// kind of partner at a time.
bool Tf_firmi::showPartner(int firma)
{
    auto p = reg().partner(firma);
    if (!p)
        return false;
    const bool employee = p->value(QStringLiteral("rab")).toInt() == 1;
    if (CheckBox2->isChecked() != employee || !Qfirmi.isActive()) {
        // Ticked before the reload, since Fir_Refr takes rab55 from this box.
        CheckBox2->setChecked(employee);
        Fir_Refr();
    }
    if (!Qfirmi.locate(QStringLiteral("firma"), firma) && Qfirmi.filtered()) {
        // An inactive partner hidden by the filter is shown rather than missed.
        CheckBox3->setChecked(false);
        Qfirmi.setFiltered(false);
        Qfirmi.locate(QStringLiteral("firma"), firma);
    }
    return true;
}

void Tf_firmi::nova_firma()
{
    firmi_update();
    const PartnerResult r = reg().novaFirma();
    if (!r.ok)
        return;
    // The reload returns to the partner that was current before, so the new one has to be located
    // afterwards.
    Fir_Refr();
    Qfirmi.locate(QStringLiteral("firma"), r.firma);
}

void Tf_firmi::Button1Click()
{
    nova_firma();
    edits.value(QStringLiteral("fir_ime"))->setFocus();
}

void Tf_firmi::Button2Click()
{
    // Opens the edit gate; the reg() call below passes it on to the register, so the order
    // matters.
    CheckBox1->setChecked(true);
    firmi_update();
    reg().initialPartners();
    Fir_Refr();
}

void Tf_firmi::Button3Click()
{
    const int firma = currentFirma();
    if (firma < 0)
        return;
    firmi_update();
    // Partner 0 is never deleted from here, and without the right to delete the operator is not
    // even asked.
    if (!reg().mayDelete() || firma == 0)
        return;
    const QString name = Qfirmi.fieldByName(QStringLiteral("fir_ime"))->asString();
    if (!ui::dialogs().confirm(QStringLiteral("Да се избрише фирмата ") + QString::number(firma) + u' ' + name + u'?'))
        return;
    // The message is shown whether or not the delete succeeded, but the list is reloaded only when
    // it did.
    const PartnerResult r = reg().remove(firma);
    if (!r.message.isEmpty())
        ui::dialogs().message(r.message);
    if (r.ok)
        Fir_Refr();
}

// Edits made under the old state of the gate are sent now. The register learns the new state at
// the next reg() call.
void Tf_firmi::CheckBox1Click()
{
    firmi_update();
}

void Tf_firmi::CheckBox2Click()
{
    Fir_Refr();
}

void Tf_firmi::CheckBox3Click()
{
    Qfirmi.setFiltered(CheckBox3->isChecked());
}

void Tf_firmi::CheckBox4Click()
{
    // The right is tested again here, although the box is already disabled without it, because
    // Button4Click also calls this handler directly.
    const bool on = CheckBox4->isChecked() && m_session.rights.has(QStringLiteral("f00"));
    Panel2->setVisible(on);
    Label20->setVisible(!on);
}

// Merges the current partner into the one whose number is typed in Edit2. With partner 15 current
// and "7" typed, the question reads "Спојување на фирма 15 во 7?". The panel is closed first, so
// each merge needs the box ticked anew, and the edit gate is opened before reg() reads it.
void Tf_firmi::Button4Click()
{
    CheckBox4->setChecked(false);
    CheckBox4Click();
    CheckBox1->setChecked(true);
    firmi_update();
    const int source = currentFirma();
    const QString target = Edit2->text();
    // Without a partner above 0 there is nothing to confirm; merge is still called, so the answer
    // to the operator comes from its message.
    if (source > 0 && !ui::dialogs().confirm(QStringLiteral("Спојување на фирма ") + QString::number(source)
                                             + QStringLiteral(" во ") + target.trimmed() + u'?'))
        return;
    const PartnerResult r = reg().merge(source, target);
    if (!r.message.isEmpty())
        ui::dialogs().message(r.message);
    if (r.ok) {
        Fir_Refr();
        // Fir_Refr looks for the partner that was current before the merge, so the one named in
        // the result is shown explicitly.
        showPartner(r.firma);
    }
}

void Tf_firmi::SpeedButton1Click()
{
    firmi_update();
    // The search texts are rewritten only while editing is allowed; otherwise the button ends here
    // without a message.
    if (!reg().mayEdit())
        return;
    reg().rebuildSearchTexts();
    Fir_Refr();
    ui::dialogs().message(QStringLiteral("Ok"));
}

void Tf_firmi::Label22Click()
{
    // The converted values go to the server at once, but only when the conversion reports that it
    // did something.
    if (convertToCyrillic(Qfirmi, {"fir_ime", "fir_mesto", "fir_adresa", "fir_zemja", "fir_dep1", "fir_dep2", "contact"}))
        firmi_update();
}

void Tf_firmi::Button7Click()
{
    if (currentFirma() < 0)
        return;
    office::Desktop::instance().openUrl(PartnerRegister::taxOfficeUrl(Qfirmi.fieldByName(QStringLiteral("fir_edb"))->asString()));
}

// The lowest activ value a search accepts, from the settings of the year. A value that is no
// number becomes 0, which also lets partners with activ 0 be found.
int Tf_firmi::yearActiv() const
{
    return yearListValue(m_shell, QStringLiteral("activ")).toInt();
}

void Tf_firmi::Edit1Exit()
{
    const QString text = Edit1->text();
    if (text.trimmed().isEmpty())
        return;
    // Built anew for each search, so it works with the session as it stands now. A list with
    // exactly one hit has already been opened by barajFirma; a longer one drops down in DBGrid2
    // for the operator to choose.
    Lookups lookups(m_conn, m_session, m_dm1);
    pickPartnerHit(
        lookups.barajFirma(text, yearActiv(), CheckBox2->isChecked() ? 1 : 0), m_dm1,
        [this](int firma) { showPartner(firma); }, [this] { DBGrid2->popUp(577); }, OneHit::Taken,
        NumberMiss::SearchMessage);
}

// showPartner switches the employee view to the partner's kind.
void Tf_firmi::DBGrid2Pick(int firma)
{
    showPartner(firma);
    // Puts the shared module on the same partner; showF_firmi goes to that partner the next time
    // the window is called up.
    Lookups(m_conn, m_session, m_dm1).postavi_firma(firma);
    DBGrid1->setFocus();
}

// Checks the tax number (tax true) or the registration number of the current partner for
// duplicates. The edit is sent first because the register is given only the partner's number, not
// the text in the box.
void Tf_firmi::duplicateCheck(bool tax)
{
    const int firma = currentFirma();
    if (firma < 0)
        return;
    firmi_update();
    const QString message = tax ? reg().checkTaxNumber(firma) : reg().checkRegistrationNumber(firma);
    if (message.isEmpty())
        return;
    ui::dialogs().message(message);
    // While editing is allowed, the row is read again and the cursor goes back to the box in
    // question, so the number can be corrected at once. Otherwise the message is the whole result.
    if (CheckBox1->isChecked()) {
        Qfirmi.refresh();
        edits.value(tax ? QStringLiteral("fir_edb") : QStringLiteral("fir_mb"))->setFocus();
    }
}

void Tf_firmi::fir_edbExit()
{
    duplicateCheck(true);
}

void Tf_firmi::fir_mbExit()
{
    duplicateCheck(false);
}

// The layout prints from the shared module's Qfirmi, not from this window's list. Hence the order:
// send the edits, open the same partner in the module, then bind, so that the print shows the
// values just typed. The name frxRA5 leads to the layout ledger/frxRA5.xml.
report::PreparedReport Tf_firmi::preparePartnerLayout(const QString& name)
{
    firmi_update();
    const int firma = currentFirma();
    Lookups(m_conn, m_session, m_dm1).postavi_firma(firma);
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("ledger/") + name + QStringLiteral(".xml")));
    report::bindDataset(rep, QStringLiteral("firmi"), m_dm1.Qfirmi);
    rep.setVariable(QStringLiteral("klient"), m_session.clientName);
    rep.setVariable(QStringLiteral("klient_mesto"), m_session.clientPlace);
    return rep.prepare();
}

void Tf_firmi::showLayout(const QString& name)
{
    // Tested here because preparePartnerLayout takes the current partner without checking that
    // there is one.
    if (currentFirma() < 0)
        return;
    shell::openPreview(preparePartnerLayout(name));
}

void Tf_firmi::Button5Click()
{
    showLayout(QStringLiteral("frxRPLIK"));
}

void Tf_firmi::Button6Click()
{
    showLayout(QStringLiteral("frxRA5"));
}

Tf_firmi* showF_firmi()
{
    // Created at start-up with every window; never made on demand.
    if (!f_firmi)
        throw core::KovraError(QStringLiteral("f_firmi has not been created"));
    // Taken before the reload, so that Fir_Refr reads the partner group of the session now active.
    f_firmi->takeSession();
    if (f_firmi->isVisible())
        f_firmi->Fir_Refr();
    f_firmi->show();
    f_firmi->raise();
    const Dm1Ledger& dm1 = f_firmi->ledgerPart();
    // The window opens on the partner last used elsewhere in the ledger, when the shared module
    // holds one.
    if (dm1.Qfirmi.isActive() && !dm1.Qfirmi.isEmpty())
        f_firmi->showPartner(dm1.currentFirma());
    return f_firmi;
}

} // namespace kovra::ledger
