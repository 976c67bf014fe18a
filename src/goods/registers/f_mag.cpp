/*
 * Shows the warehouses, the document kinds allowed in the current one and the kinds of a class, on
 * datasets that belong to the goods object. The constructor only builds controls and wires
 * handlers; FormShow takes the ownership mark kadesum, opens the warehouses and loads class 1. The
 * radio buttons change the class, and a click in either kind grid looks up the same dok in the
 * other. Buttons and double clicks hand their work to the goods object. FormClose posts the open
 * rows, refreshes the lists and gives the mark back.
 */
#include "goods/registers/f_mag.h"

#include "core/errors.h"
#include "goods/dm1_goods.h"
#include "goods/registers/warehouses.h"
#include "shell/clients.h"
#include "ui/layout.h"

#include <QStyle>

namespace kovra::goods {

Tf_mag* f_mag = nullptr;

namespace {

// The column, its picture and its click handler all go by this one name, so they cannot drift
// apart.
const QString kActive = QStringLiteral("activ");

} // namespace

// goods and clients are kept by reference and must outlive the window, since its data sources and
// handlers point into them.
Tf_mag::Tf_mag(Dm1Goods& goods, shell::Dm1Clients& clients, QWidget* parent)
    : ui::Form(parent), m_goods(goods), m_clients(clients)
{
    setObjectName(QStringLiteral("f_mag"));
    setCaption(QStringLiteral("Magacini"));

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_goods.DQmag);
    DBGrid1->addColumn(QStringLiteral("mag"), QStringLiteral("Маг."), 50);
    DBGrid1->addColumn(QStringLiteral("mag_opis"), QStringLiteral("Опис"), 180);
    DBGrid1->addColumn(kActive, QStringLiteral("Акт"), 34);
    DBGrid1->addColumn(QStringLiteral("cgrupa"), QStringLiteral("Цена"), 40);
    DBGrid1->addColumn(QStringLiteral("soddv"), QStringLiteral("со ддв"), 45);
    DBGrid1->addColumn(QStringLiteral("grm2"), QStringLiteral("Група*"), 50);
    DBGrid1->addColumn(QStringLiteral("red"), QStringLiteral("Ред"), 35);
    DBGrid1->addColumn(QStringLiteral("znak"), QStringLiteral("Знак"), 45);
    DBGrid1->addColumn(QStringLiteral("f_brzo"), QStringLiteral("Брза залиха"), 70);
    DBGrid1->addColumn(QStringLiteral("poz"), QStringLiteral("Просторни позиции"), 60);
    DBGrid1->addColumn(QStringLiteral("kontrola1"), QStringLiteral("Контрола излез (-)"), 60);
    DBGrid1->addColumn(QStringLiteral("kontrola2"), QStringLiteral("Забрана излез (-)"), 60);
    DBGrid1->addColumn(QStringLiteral("f_lot"), QStringLiteral("По лот"), 45);
    DBGrid1->addColumn(QStringLiteral("f_imacena"), QStringLiteral("Малопродажба избор ако има цена"), 60);
    DBGrid1->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 50);
    DBGrid1->addColumn(QStringLiteral("edin"), QStringLiteral("Един"), 45);
    DBGrid1->addColumn(QStringLiteral("cgv2"), QStringLiteral("ц в"), 35);
    DBGrid1->addColumn(QStringLiteral("faktura_vid2"), QStringLiteral("Фактура вид"), 55);
    DBGrid1->addColumn(QStringLiteral("magsir"), QStringLiteral("Сировини"), 55);
    for (const char* konto : {"konto", "konto1", "konto2", "konto3", "konto4", "fkonto0", "fkonto1", "fkonto2"})
        DBGrid1->addColumn(QLatin1String(konto), QLatin1String(konto), 60);
    DBGrid1->addColumn(QStringLiteral("ipadresa"), QStringLiteral("IP"), 90);
    // The order matters: the draw handler picks by index, 0 for the cancel icon and 1 for the
    // apply icon.
    DBGrid1->setImageList({style()->standardIcon(QStyle::SP_DialogCancelButton),
                           style()->standardIcon(QStyle::SP_DialogApplyButton)});
    DBGrid1->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        // The column is looked up by name, so its position is free to change. Just the value 1
        // gives the apply icon; 0, null and other numbers give the cancel one.
        if (col == DBGrid1->columnOf(kActive))
            s.image = DBGrid1->valueAt(row, kActive).toInt() == 1 ? 1 : 0;
    };
    DBGrid1->onCellClick = [this](int col) { DBGrid1CellClick(col); };

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_goods.DQmag_dok);
    DBGrid2->addColumns({{"dok", "Док.", 45},
                         {"dok_opis", "Опис", 150, true},
                         {"f1", "Цена/износ без ддв", 55},
                         {"f2", "рабат %", 55},
                         {"f3", "ддв %", 55},
                         {"f4", "Цена/износ со ддв", 55},
                         {"f5", "Малопродажна цена", 55},
                         {"f6", "Стара цена", 55},
                         {"f7", "Магацин 2", 55},
                         {"f_lon", "FA,order,тендер", 55},
                         {"f_firma", "Фирма", 55},
                         {"f10", "Асист. набавна продажна цена", 55},
                         {"vidkn", "Вид книжење", 70},
                         {"grnal", "Гр.нал.", 45}});
    DBGrid2->onCellClick = [this](int) { DBGrid2CellClick(); };

    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&m_goods.DQdok);
    DBGrid3->addColumn(QStringLiteral("dok"), QStringLiteral("Док."), 45);
    DBGrid3->addColumn(QStringLiteral("dok_opis"), QStringLiteral("Опис"), 170);
    DBGrid3->setReadOnly(true);
    DBGrid3->onCellClick = [this](int) { DBGrid3CellClick(); };
    DBGrid3->onDblClick = [this] { DBGrid3DblClick(); };

    RadioButton1 = create<QRadioButton>("RadioButton1", QStringLiteral("Влез"));
    RadioButton2 = create<QRadioButton>("RadioButton2", QStringLiteral("Излез"));
    RadioButton3 = create<QRadioButton>("RadioButton3", QStringLiteral("Порачки"));
    RadioButton4 = create<QRadioButton>("RadioButton4", QStringLiteral("Сервис"));
    // Class numbers do not follow the button order: orders are 6 and service is 3. The init
    // capture copies the structured binding, so each button keeps its own number.
    for (auto [button, vid] : {std::pair{RadioButton1, 1}, std::pair{RadioButton2, 2}, std::pair{RadioButton3, 6},
                               std::pair{RadioButton4, 3}})
        ui::onClick(button, [this, vid = vid] { postavigrupa(vid); });

    Button1 = create<QPushButton>("Button1", QStringLiteral("M1, P1"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Активирај препорачани"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Активирај цела група"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Предложено"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("Отстрани двојни документи"));
    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Button4, [this] { Button4Click(); });
    ui::onClick(Button5, [this] { Button5Click(); });

    DBEdit1 = create<ui::DBEdit>("DBEdit1");
    DBEdit1->setDataSource(&m_goods.DQmag);
    DBEdit1->setDataField(QStringLiteral("procm"));
    DBEdit1->onExit = [this] { DBEdit1Exit(); };
    CheckBox1 = create<ui::DBCheckBox>("CheckBox1", QStringLiteral("Посебни фактури од секој магацин"));
    CheckBox1->setDataSource(&m_clients.DQclients);
    CheckBox1->setDataField(QStringLiteral("faktmag"));
    CheckBox1->setValues(QStringLiteral("1"), QStringLiteral("0"));
    CheckBox2 = create<ui::DBCheckBox>("CheckBox2", QStringLiteral("факт.бр=исп.бр"));
    CheckBox2->setDataSource(&m_clients.DQclients);
    CheckBox2->setDataField(QStringLiteral("fl22"));
    CheckBox2->setValues(QStringLiteral("1"), QStringLiteral("0"));

    ui::Box form = ui::Box::vertical(this);
    form.row().add(Button1).add(CheckBox1).add(CheckBox2).stretch().labelled(QStringLiteral("Пресметковна маржа"), DBEdit1);
    form.add(DBGrid1, 3);
    form.row().add(RadioButton1).add(RadioButton2).add(RadioButton3).add(RadioButton4).stretch();
    ui::Box kinds = form.row(2);
    kinds.add(DBGrid2, 3);
    kinds.add(DBGrid3, 1);
    form.buttons({Button2, Button3, Button4, Button5});
    resize(960, 620);
}

void Tf_mag::FormShow()
{
    // The mark is set before Qmag can be opened, and FormClose resets it last, after the posts and
    // the refresh, so both fall inside this window's ownership.
    m_clients.kadesum = WarehouseFormOwner;
    if (!m_goods.Qmag.isActive())
        m_goods.Qmag.open();
    // Checking a button from code emits no clicked signal in Qt, so class 1 is loaded by the next
    // call.
    RadioButton1->setChecked(true);
    postavigrupa(1);
    translate();
}

void Tf_mag::FormClose()
{
    // The kinds are posted before the warehouse they belong to, and both before refreshLists, so
    // that the refresh comes after the last edits are written. Closed datasets are passed over.
    for (data::Query* q : {&m_goods.Qmag_dok, &m_goods.Qmag})
        if (q->isActive())
            q->checkBrowseMode();
    m_goods.refreshLists();
    m_clients.kadesum = 1;   // the main window's again
}

void Tf_mag::postavigrupa(int vid)
{
    m_goods.postavigrupa(vid);
}

void Tf_mag::Button1Click()
{
    m_goods.addStarterWarehouses();
}

void Tf_mag::Button2Click()
{
    m_goods.activateRecommended();
}

void Tf_mag::Button3Click()
{
    m_goods.activateWholeClass();
}

void Tf_mag::Button4Click()
{
    m_goods.applyRecommendedFlags();
}

void Tf_mag::Button5Click()
{
    m_goods.removeDuplicateKinds();
}

void Tf_mag::DBGrid1CellClick(int col)
{
    // A click in another column leaves the flag alone, so those cells can be edited without
    // switching the warehouse on or off.
    if (col == DBGrid1->columnOf(kActive))
        m_goods.flipActive();
}

void Tf_mag::DBGrid2CellClick()
{
    data::Query& kinds = m_goods.Qmag_dok;
    if (!kinds.isActive() || kinds.isEmpty())
        return;
    // An edited kind is posted first, so the lookup uses the dok that was saved.
    kinds.checkBrowseMode();
    if (m_goods.Qdok.isActive())
        m_goods.Qdok.locate(QStringLiteral("dok"), kinds.fieldByName(QStringLiteral("dok"))->asString());
}

void Tf_mag::DBGrid3CellClick()
{
    // The reverse of DBGrid2CellClick: it needs a row in the class list to take dok from, and an
    // open list of kinds to search.
    if (!m_goods.Qdok.isActive() || m_goods.Qdok.isEmpty() || !m_goods.Qmag_dok.isActive())
        return;
    m_goods.Qmag_dok.locate(QStringLiteral("dok"), m_goods.Qdok.fieldByName(QStringLiteral("dok"))->asString());
}

void Tf_mag::DBGrid3DblClick()
{
    // No kind is passed on, so what is added depends on the current rows of the goods object's own
    // datasets.
    m_goods.addKindFromClassList();
}

void Tf_mag::DBEdit1Exit()
{
    // Leaving the margin box posts the whole warehouse row, other changed fields included, without
    // waiting for a move to another row.
    if (m_goods.Qmag.isActive())
        m_goods.Qmag.checkBrowseMode();
}

// The caller gets a pointer that is never null: a window not yet built ends in the exception.
Tf_mag* showF_mag()
{
    // Created at start-up with every window; never made on demand.
    if (!f_mag)
        throw core::KovraError(QStringLiteral("f_mag has not been created"));
    f_mag->show();
    f_mag->raise();
    return f_mag;
}

} // namespace kovra::goods
