/*
 * Shows a dataset owned by the caller in an editable grid; it is held by reference, so it must
 * outlive the window. Each show rebuilds the heading with the client's name and has the owner
 * reload the rows through reopen, and closing posts a row still being edited.
 */
#include "shell/f_standardi.h"

#include "data/fields.h"
#include "data/query.h"
#include "shell/dm1shell.h"
#include "ui/layout.h"

namespace kovra::shell {

Tf_standardi* f_standardi = nullptr;

Tf_standardi::Tf_standardi(Dm1Shell& dm, data::Query& standards, QWidget* parent)
    : ui::Form(parent), m_dm(dm), m_standards(standards)
{
    setObjectName(QStringLiteral("f_standardi"));
    setCaption(QStringLiteral("Стандарди"));

    Label1 = create<QLabel>("Label1");
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.2);
    Label1->setFont(heading);
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    auto* source = new data::DataSource(&m_standards, this);
    DBGrid1->setDataSource(source);
    DBGrid1->addColumn(QStringLiteral("kluc"), QStringLiteral("#"), 40);
    DBGrid1->addColumn(QStringLiteral("opis"), QStringLiteral("Документ"), 220);
    DBGrid1->addColumn(QStringLiteral("oznaka1"), QStringLiteral("Ознака"), 170);
    DBGrid1->addColumn(QStringLiteral("oznaka2"), QStringLiteral("Втор ред"), 170);

    ui::Box form = ui::Box::vertical(this);
    form.add(Label1).add(DBGrid1, 1);
    resize(680, 380);

    if (!f_standardi)
        f_standardi = this;
}

Tf_standardi::~Tf_standardi()
{
    if (f_standardi == this)
        f_standardi = nullptr;
}

void Tf_standardi::FormShow()
{
    // The field is read only when the query is open, has a row and carries the column; otherwise
    // the heading ends without a name.
    const QString client = m_dm.Qcomp.isActive() && !m_dm.Qcomp.isEmpty() && m_dm.Qcomp.findField(QStringLiteral("cl_ime"))
        ? m_dm.Qcomp.fieldByName(QStringLiteral("cl_ime"))->asString()
        : QString();
    Label1->setText(QStringLiteral("Обележување на документите по стандард за ") + client);
    // The owner sets reopen after construction, and calling an empty std::function throws.
    if (reopen)
        reopen();
}

void Tf_standardi::FormActivate() { translate(); }

void Tf_standardi::FormClose()
{
    // The dataset lives on after the window closes, so an unposted edit would stay pending in it.
    if (data::editing(m_standards))
        m_standards.post();
}

} // namespace kovra::shell
