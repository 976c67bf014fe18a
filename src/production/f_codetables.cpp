/*
 * Three windows for editing the production code tables, each a set of grids over datasets owned by
 * the data modules. FormShow opens what is not yet open, the grids edit the rows directly, and
 * FormClose posts rows still being edited. Most datasets stay open after a window closes, so they
 * are shared state that the next showing finds as it was left; the work-order kinds are the
 * exception and are closed and read again. The windows keep references to the modules, which must
 * therefore outlive them.
 */
#include "production/f_codetables.h"

#include "goods/registers/registers.h"
#include "production/codetables.h"
#include "production/dm1_production.h"
#include "production/dm3_production.h"
#include "ui/layout.h"

#include <QStyle>

namespace kovra::production {

// These start null and the constructors below do not set them, so test a pointer before using it.
Tf_rnvidovi* f_rnvidovi = nullptr;
Tf_oper* f_oper = nullptr;
Tf_rnedin* f_rnedin = nullptr;

using goods::heading;
using goods::postOpenRow;

// The first grid edits a dataset of Dm1Production and the other three edit datasets of
// Dm3Production, which is why the window needs both modules.
Tf_rnvidovi::Tf_rnvidovi(Dm1Production& dm1, Dm3Production& dm3, QWidget* parent)
    : ui::Form(parent), m_dm1(dm1), m_dm3(dm3)
{
    setObjectName(QStringLiteral("f_rnvidovi"));
    setCaption(QStringLiteral("Видови на работни налози"));
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&dm1.DQrn_vidovi);
    DBGrid1->addColumns({{"rn_vid", "Вид", 50}, {"opis_vid", "Опис ", 200}});
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&dm3.DQrn_kodraka);
    DBGrid2->addColumns({{"kod", "Код", 50}, {"r_opis", "Опис на работна рака", 220}, {"cena", "Цена", 80}});
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&dm3.DQrn_modeltip);
    DBGrid3->addColumns({{"tip", "вид", 50}, {"opis_tip", "опис", 200}});
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&dm3.DQsezoni);
    DBGrid4->addColumns({{"sezona", "Код", 60}, {"opis_sezona", "Опис сезона", 200}});

    ui::Box form = ui::Box::horizontal(this);
    ui::Box left = form.column(1);
    left.add(heading(this, "Label1", QStringLiteral("Видови на работни/патни налози")));
    left.add(DBGrid1, 1);
    left.add(heading(this, "Label3", QStringLiteral("Видови на готови производи")));
    left.add(DBGrid3, 1);
    ui::Box right = form.column(1);
    right.add(heading(this, "Label2", QStringLiteral("Видови на ресурси, работна рака и машински часови")));
    right.add(DBGrid2, 1);
    right.add(heading(this, "Label4", QStringLiteral("Сезони")));
    right.add(DBGrid4, 1);
    resize(760, 520);
}

// The kinds are opened without a check because FormClose closes them each time. The other three
// are left open there, so they are opened only when inactive.
void Tf_rnvidovi::FormShow()
{
    openCodeTable(m_dm1.Qrn_vidovi, m_dm1.shell());
    for (data::Query* q : {&m_dm3.Qrn_kodraka, &m_dm3.Qrn_modeltip, &m_dm3.Qsezoni})
        if (!q->isActive())
            openCodeTable(*q, m_dm3.shell());
}

void Tf_rnvidovi::FormActivate()
{
    translate();
    openCodeTable(m_dm1.Qrn_vidovi, m_dm1.shell());
}

// Closing posts the open rows and brings the kinds list of the work orders
// up to date, so a kind added here is there to choose.
void Tf_rnvidovi::FormClose()
{
    // Order matters here: rows are posted first, then the edited kinds are closed, and Qrn_vid is
    // read last. Read any earlier, it would lack a kind whose row was still being edited.
    for (data::Query* q : {&m_dm3.Qrn_kodraka, &m_dm3.Qrn_modeltip, &m_dm3.Qsezoni})
        postOpenRow(*q);
    postOpenRow(m_dm1.Qrn_vidovi);
    m_dm1.Qrn_vidovi.close();
    openCodeTable(m_dm3.Qrn_vid, m_dm3.shell());
}

Tf_oper::Tf_oper(Dm3Production& dm3, QWidget* parent) : ui::Form(parent), m_dm3(dm3)
{
    setObjectName(QStringLiteral("f_oper"));
    setCaption(QStringLiteral("Листа на сите операции"));
    Label1 = heading(this, "Label1", QStringLiteral("Листа на операции"));
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&dm3.DQrn_operacii);
    DBGrid1->addColumns({{"operacija", "Операција", 70},
                         {"opis", "Опис на операцијата", 280},
                         {"vrememin", "минути/1", 70},
                         {"norma", "Норма за смена", 80},
                         {"cena", "Цена за смена", 80},
                         {"rezija", "Реж.", 40, true}});
    // The position in this list is the image number used below: 0 is the cancel icon, 1 the apply
    // icon.
    DBGrid1->setImageList({style()->standardIcon(QStyle::SP_DialogCancelButton),
                           style()->standardIcon(QStyle::SP_DialogApplyButton)});
    // Only the value 1 gets the apply icon; 0, an empty field or another number shows the cancel
    // icon. The click handler uses the same test, so picture and toggle agree.
    DBGrid1->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col == DBGrid1->columnOf(QStringLiteral("rezija")))
            s.image = DBGrid1->valueAt(row, QStringLiteral("rezija")).toInt() == 1 ? 1 : 0;
    };
    DBGrid1->onCellClick = [this](int col) { DBGrid1CellClick(col); };

    ui::Box form = ui::Box::vertical(this);
    form.add(Label1);
    form.add(DBGrid1, 1);
    resize(680, 480);
}

// Makes the rezija column work as a tick box on the dataset's current row. Clicks on other
// columns, or with no open rows, do nothing.
void Tf_oper::DBGrid1CellClick(int col)
{
    data::Query& q = m_dm3.Qrn_operacii;
    if (col != DBGrid1->columnOf(QStringLiteral("rezija")) || !q.isActive() || q.isEmpty())
        return;
    q.edit();
    // A refused edit ends here, before the field is touched or anything is posted.
    if (q.lastOperationAborted())
        return;
    data::Field* f = q.fieldByName(QStringLiteral("rezija"));
    // 1 becomes 0 and any other value becomes 1, so a row with an unset flag is ticked by the
    // first click.
    f->setAsInteger(f->asInteger() == 1 ? 0 : 1);
    // Posted at once, so a tick does not wait for the row to be left or the window to close.
    q.post();
    // Moves the selection off the flag column after each toggle.
    DBGrid1->setSelectedColumn(DBGrid1->columnOf(QStringLiteral("cena")));
}

void Tf_oper::FormShow()
{
    if (!m_dm3.Qrn_operacii.isActive())
        openCodeTable(m_dm3.Qrn_operacii, m_dm3.shell());
}

void Tf_oper::FormActivate() { translate(); }
void Tf_oper::FormClose() { postOpenRow(m_dm3.Qrn_operacii); }

// costKinds comes from the caller and is only shown here: FormShow does not open it and FormClose
// does not post it, so both are up to its owner.
Tf_rnedin::Tf_rnedin(Dm1Production& dm1, Dm3Production& dm3, data::DataSource& costKinds, QWidget* parent)
    : ui::Form(parent), m_dm1(dm1), m_dm3(dm3)
{
    setObjectName(QStringLiteral("f_rnedin"));
    setCaption(QStringLiteral("Работни единици"));
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&dm1.DQrn_edinici);
    DBGrid1->addColumns({{"rnedin", "Единица", 70}, {"opis", "Опис", 220}});
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&costKinds);
    DBGrid2->addColumns({{"vid_tros", "Код", 60},
                         {"opis_tros", "Опис на трошокот", 220},
                         {"prih", "прих", 35},
                         {"tros", "трош", 35},
                         {"ddv1", "ддв", 35},
                         {"red", "ред", 40},
                         {"col", "Колона", 50}});
    // The columns are looked up by field name, so this has to follow addColumns, and the names
    // must match those given there.
    for (const char* flag : {"prih", "tros", "ddv1"})
        DBGrid2->column(DBGrid2->columnOf(QLatin1String(flag))).setYesNo();
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&dm3.DQtr_vidprev);
    DBGrid3->addColumns({{"vidprev", "Код", 60}, {"opis_prevoz", "Опис на транспортот", 220}});
    DBGrid3->setCopyOnShiftClick(false);

    ui::Box form = ui::Box::horizontal(this);
    ui::Box a = form.column(1);
    a.add(heading(this, "Label1", QStringLiteral("Деловни единици за работни налози")));
    a.add(DBGrid1, 1);
    ui::Box b = form.column(2);
    b.add(heading(this, "Label2", QStringLiteral("Дефинирање на видови на трошоци")));
    b.add(DBGrid2, 1);
    ui::Box c = form.column(1);
    c.add(heading(this, "Label3", QStringLiteral("Видови на транспорт")));
    c.add(DBGrid3, 1);
    resize(1100, 480);
}

// Both tables are opened through the shell of Dm1Production, although Qtr_vidprev belongs to
// Dm3Production; the two modules are expected to stand on the same shell.
void Tf_rnedin::FormShow()
{
    for (data::Query* q : {&m_dm1.Qrn_edinici, &m_dm3.Qtr_vidprev})
        if (!q->isActive())
            openCodeTable(*q, m_dm1.shell());
}

void Tf_rnedin::FormActivate() { translate(); }

// Posts without closing, which is why FormShow checks isActive before opening.
void Tf_rnedin::FormClose()
{
    postOpenRow(m_dm1.Qrn_edinici);
    postOpenRow(m_dm3.Qtr_vidprev);
}

} // namespace kovra::production
