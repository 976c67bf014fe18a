/*
 * Lets an administrator edit the settings of the tenant's workstations in a grid. The form has its
 * own query on comp, separate from the session record of the data module, and the grid and the
 * folder edit share it through one data source, so both stay on the same row. FormShow opens the
 * query for the session's tenant and FormClose closes it. Changes are checked at posting against
 * rights read afresh, and by the write rule when they are written.
 */
#include "shell/f_admin.h"

#include "shell/dm1shell.h"
#include "shell/operators.h"
#include "ui/layout.h"

#include <QLabel>

namespace kovra::shell {

Tf_admin* f_admin = nullptr;

// Each pair holds the code stored in vidfisk and the text shown to the user. The list is built at
// the first call and lives until the program ends, so the returned reference stays valid.
const QList<QPair<QString, QString>>& fiscalDeviceKinds()
{
    static const QList<QPair<QString, QString>> kinds{
        {QStringLiteral("S"), QStringLiteral("S  -PF500")},
        {QStringLiteral("S5"), QStringLiteral("S5 -PF550")},
        {QStringLiteral("S6"), QStringLiteral("S6 -PF550 so TXT")},
        {QStringLiteral("S7"), QStringLiteral("S7-PF550-700 ecprint")},
        {QStringLiteral("SY"), QStringLiteral("SY -SY50")},
        {QStringLiteral("SY55"), QStringLiteral("SY55 -SY55")},
        {QStringLiteral("D12"), QStringLiteral("D12 -Daisy 1200")},
        {QStringLiteral("DS"), QStringLiteral("DS, David-S")},
        {QStringLiteral("VD"), QStringLiteral("VD -Vardarec DUNA")},
        {QStringLiteral("VS"), QStringLiteral("VS -Severec DUNA")},
        {QStringLiteral("VI"), QStringLiteral("VI -Viking DUNA")},
    };
    return kinds;
}

Tf_admin::Tf_admin(Dm1Shell& dm, QWidget* parent) : ui::Form(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("f_admin"));
    setCaption(QStringLiteral("Administrations"));

    Qcomp = new data::Query(this);
    Qcomp->setObjectName(QStringLiteral("Qcomp"));
    Qcomp->setSql(QStringList{QStringLiteral("select * from comp"), QStringLiteral("where knig=:knig"),
                              QStringLiteral("order by comp_name")});
    Qcomp->setUpdatingTable(QStringLiteral("comp"));
    Qcomp->setKeyFields(QStringLiteral("idcomp"));
    // The tenant's workstations are an administrator's to set up.
    Qcomp->setWriteRule(
        [this] { return data::WriteRule(m_dm.writingSession(), data::Right("f00"), data::WriteScope::Any); });
    // Workstations register themselves at their first connection and stay:
    // inserts and deletes are dropped without a word.
    Qcomp->beforeInsert = [](data::Dataset& ds) { ds.abortSilently(); };
    // Without this a delete from the grid would remove the workstation's row from comp.
    Qcomp->beforeDelete = [](data::Dataset& ds) { ds.abortSilently(); };
    // Rights are read at each post, not when the window opens, so an operator who has lost them
    // meanwhile is refused; the exception stops the post.
    Qcomp->beforePost = [this](data::Dataset&) {
        if (!m_dm.actingRights().isAdministrator())
            throw RightsError(QStringLiteral("Немате овластување за промена"));
    };
    DQcomp = new data::DataSource(Qcomp, this);

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(DQcomp);
    // These first four columns are for viewing only; the group, the device, the port and the note
    // after them can be edited.
    DBGrid1->addColumn(QStringLiteral("comp_name"), QStringLiteral("Име на компјутерот"), 150).setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("user_name"), QStringLiteral("Корисник"), 100).setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("lastenter"), QStringLiteral("Последен влез"), 130).setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("activ"), QStringLiteral("Активен"), 60).setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("grus2"), QStringLiteral("Група*"), 60);
    QStringList kinds;
    for (const auto& k : fiscalDeviceKinds())
        kinds << k.first;
    // The pick list offers the bare codes because the picked text goes into the field as it is.
    DBGrid1->addColumn(QStringLiteral("vidfisk"), QStringLiteral("ВидФиск"), 70).setPickList(kinds);
    DBGrid1->addColumn(QStringLiteral("port"), QStringLiteral("COM fisk"), 70);
    DBGrid1->addColumn(QStringLiteral("comp_note"), QStringLiteral("Забелешка"), 200);
    DBGrid1->setCopyOnShiftClick(true);

    DBEdit1 = create<ui::DBEdit>("DBEdit1");
    DBEdit1->setDataSource(DQcomp);
    // Edits the folder of the workstation selected in the grid, not of the one the program runs
    // on.
    DBEdit1->setDataField(QStringLiteral("sysfolder"));

    // A legend for the codes in the grid, in the same order; it is not bound to data, and
    // selecting a line changes nothing.
    ListBox1 = create<QListWidget>("ListBox1");
    for (const auto& k : fiscalDeviceKinds())
        ListBox1->addItem(k.second);
    ListBox1->setMaximumWidth(200);

    ui::Box form = ui::Box::vertical(this);
    ui::Box top = form.row(1);
    top.add(DBGrid1, 1);
    top.add(ListBox1);
    form.row().labelled(QStringLiteral("Системски фолдер"), DBEdit1, 1);
    resize(1000, 450);
    // The first form keeps the global pointer, and the destructor clears it only when it points to
    // the form being destroyed.
    if (!f_admin)
        f_admin = this;
}

Tf_admin::~Tf_admin()
{
    if (f_admin == this)
        f_admin = nullptr;
}

void Tf_admin::FormShow()
{
    // The query is closed first so that the tenant number takes effect and the rows are read again
    // at each showing; a form kept between showings would otherwise list the earlier tenant's
    // workstations.
    Qcomp->close();
    Qcomp->setParam(QStringLiteral("knig"), m_dm.scope().knig);
    Qcomp->open();
    translate();
}

void Tf_admin::FormClose()
{
    // Closing posts a pending edit and sends it to the server.
    Qcomp->close();
}

} // namespace kovra::shell
