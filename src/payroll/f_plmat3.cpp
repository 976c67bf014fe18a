/*
 * Lets the user edit the kinds of output-based work directly in a grid over Qpl_mat3, the same
 * query that the entries window lists its kinds from. Ordinary cells are edited by the grid, while
 * pobod is drawn as a picture and switched by DBGrid1CellClick, which posts at once. An edit still
 * pending when the window closes is posted by FormClose.
 */
#include "payroll/f_plmat3.h"

#include "data/fields.h"
#include "payroll/dm2_payroll.h"
#include "shell/yesno.h"
#include "ui/layout.h"

#include <QMouseEvent>

namespace kovra::payroll {

Tf_plmat3* f_plmat3 = nullptr;

using data::F;
using data::hasRows;
using data::startEdit;

Tf_plmat3::Tf_plmat3(Dm2Payroll& dm2, QWidget* parent) : ui::Form(parent), m_dm2(dm2)
{
    setObjectName(QStringLiteral("f_plmat3"));
    setCaption(QStringLiteral("Пресметка по реализација"));
    Label1 = create<QLabel>("Label1", QStringLiteral("Дефинирање на видови на пресметка на плата по реализација"));
    QFont heading = Label1->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    heading.setBold(true);
    Label1->setFont(heading);

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_dm2.DQpl_mat3);
    // The order must match the Column enum: ColCena (4) and ColBod (5) are used as positions in
    // this list by the drawing and click code.
    DBGrid1->addColumns({{"vid", "Вид", 50}, {"ime_vid", "Опис", 200}, {"em", "ем", 50},
                         {"dnev_norma", "днев.норма", 80}, {"cena", "Цена", 80}, {"pobod", "бод", 40, true}});
    DBGrid1->setImageList(shell::yesNoIcons(this));
    DBGrid1->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col == ColBod)
            s.image = DBGrid1->valueAt(row, QStringLiteral("pobod")).toInt() == 1 ? 1 : 0;
    };
    // Only a plain left click on a real cell counts, so a right click or a Shift click cannot
    // switch pobod.
    DBGrid1->onMouseUp = [this](QMouseEvent* e) {
        const QModelIndex idx = DBGrid1->indexAt(e->position().toPoint());
        if (idx.isValid() && e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier))
            DBGrid1CellClick(idx.column());
    };

    ui::Box form = ui::Box::vertical(this);
    form.add(Label1);
    form.add(DBGrid1, 1);
    resize(620, 460);
}

void Tf_plmat3::FormShow()
{
    if (!m_dm2.Qpl_mat3.isActive())
        m_dm2.Qpl_mat3.open();
    translate();
}

// Posting is limited to a row being edited, and the query stays open afterwards.
void Tf_plmat3::FormClose()
{
    data::Query& q = m_dm2.Qpl_mat3;
    if (q.isActive() && data::editing(q))
        q.post();
}

void Tf_plmat3::DBGrid1CellClick(int col)
{
    data::Query& q = m_dm2.Qpl_mat3;
    if (col != ColBod || !hasRows(q) || !startEdit(q))
        return;
    // Any value other than 1 counts as off, both here and in the picture, so 0 becomes 1 and 1
    // becomes 0.
    data::Field* f = F(q, "pobod");
    f->setAsInteger(f->asInteger() == 1 ? 0 : 1);
    q.post();
    DBGrid1->setSelectedColumn(ColCena);
}

} // namespace kovra::payroll
