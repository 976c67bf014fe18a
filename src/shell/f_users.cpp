/*
 * Edits the operators, their rights and their groups through grids bound to the datasets of
 * Dm1Shell, so the window works on shared data and not on copies. FormShow opens those datasets
 * when needed. The password and code buttons act on the row Qusers stands on, which currentUser
 * reads, while the other two append rows. FormClose puts Qusers back on the session's operator and
 * tells the main window that rights may have changed.
 */
#include "shell/f_users.h"

#include "shell/dm1shell.h"
#include "shell/f_login.h"
#include "shell/glaven0.h"
#include "shell/operators.h"
#include "ui/layout.h"

#include <QGroupBox>
#include <QLabel>

namespace kovra::shell {

TF_users* F_users = nullptr;

// Expands a table of areas into grid columns, once, at the first call; the list is static, so the
// returned reference stays good for later callers. An area yields one or two entries: "Финансии"
// gives r01 to view (change false) and then f01 to change (change true), while "Администратор"
// gives f00 alone.
const QList<RightColumn>& rightCaptions()
{
    static const QList<RightColumn> list = [] {
        // A null view or change name means the area has no such column. The order of the rows is
        // the order of the columns in the grid, and the captions hold Cyrillic, so they are
        // decoded as UTF-8 below.
        const struct { const char* view; const char* change; const char* caption; } areas[] = {
            {nullptr, "f00", "Администратор"},
            {"r00", nullptr, "0"},
            {"r01", "f01", "Финансии"},
            {"r02", "f02", "Материјално"},
            {nullptr, "f03", "Плати МПИН"},
            {"r03", nullptr, "Плата Е-ПДД"},
            {"r04", "f04", "Основни средства"},
            {"r05", "f05", "Благајна"},
            {nullptr, "f06", "Производство"},
            {"r06", nullptr, "Сервис"},
            {"r07", "f07", "Кадровска"},
            {"r08", "f08", "Архива"},
            {"r09", "f09", "Трезорско плаќање"},
            {nullptr, "f10", "Книговодител"},
            {"r10", nullptr, "Само продавач"},
            {"r11", "f11", "MZR"},
            {"r12", nullptr, "без финансии"},
            {"r13", "f13", "Книга вл/из фактури"},
            {"tr1", nullptr, "Транспорт документи"},
            {"tr2", nullptr, "Транспорт финансии"},
            {nullptr, "f17", "Дополнителен транспорт"},
            {nullptr, "f18", "Патни сметки"},
            {nullptr, "f_gym", "Gym & Fitness"},
            {nullptr, "f_bezb", "Безбедност"},
            {"bezzaliha", nullptr, "Да не гледа залиха"},
            {"f_mag1", nullptr, "Влез без цени"},
            {"f_sost", nullptr, "Состав. не корегира"},
            {"f_afis", nullptr, "фискална админ"},
            {"tex_nal2", "tex_nal", "Текстил налози"},
            {nullptr, "tex_oper", "Текстил операции"},
            {nullptr, "tex_kart", "Текстил картони"},
            {nullptr, "tex_mat", "Текстил материјали"},
            {"rp1", "fp1", "Комерцијален налог"},
            {"rp2", "fp2", "Производен налог"},
            {"rp3", "fp3", "Тамб. Ролни произв"},
            {"rp4", "fp4", "Лабораторија"},
            {"rp5", "fp5", "Paper Mill 5"},
            {nullptr, "f_termini", "Собирање термини"},
        };
        QList<RightColumn> out;
        for (const auto& a : areas) {
            // The view entry goes in before the change entry, so the two columns of an area stand
            // side by side.
            if (a.view)
                out.append({QLatin1String(a.view), QString::fromUtf8(a.caption) + QStringLiteral(" · гледа"), false});
            if (a.change)
                out.append({QLatin1String(a.change), QString::fromUtf8(a.caption) + QStringLiteral(" · менува"), true});
        }
        return out;
    }();
    return list;
}

TF_users::TF_users(Dm1Shell& dm, QWidget* parent) : ui::Form(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("F_users"));
    setCaption(QStringLiteral("Operators"));

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&dm.DQusers);
    DBGrid1->addColumn(QStringLiteral("user_id"), QStringLiteral("ID"), 50);
    DBGrid1->addColumn(QStringLiteral("user_ime"), QStringLiteral("Име"), 160);
    DBGrid1->addColumn(QStringLiteral("department"), QStringLiteral("Оддел"), 90);
    DBGrid1->addColumn(QStringLiteral("grus2"), QStringLiteral("Група*"), 60);
    DBGrid1->addColumn(QStringLiteral("grcl2"), QStringLiteral("Клиен."), 60);
    DBGrid1->addColumn(QStringLiteral("grm2"), QStringLiteral("Маг"), 45);
    DBGrid1->addColumn(QStringLiteral("samoclient"), QStringLiteral("Само клиент"), 85);
    DBGrid1->addColumn(QStringLiteral("samomag"), QStringLiteral("Само маг."), 70);
    DBGrid1->addColumn(QStringLiteral("grupaus5"), QStringLiteral("Група оп."), 75);
    // The columns come from the table above, so an area added there appears here without further
    // work.
    for (const RightColumn& r : rightCaptions())
        DBGrid1->addColumn(r.column, r.caption, 135).setYesNo();
    DBGrid1->setCopyOnShiftClick(true);

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&dm.DQGrupausers);
    DBGrid2->addColumn(QStringLiteral("grupaus5"), QStringLiteral("Група"), 60);
    DBGrid2->addColumn(QStringLiteral("cgrupaus5"), QStringLiteral("Шифра"), 70);
    DBGrid2->addColumn(QStringLiteral("opis_grupa"), QStringLiteral("Опис"), 180);

    // The editors share the operators grid's data source, so they follow its current row.
    auto dbEdit = [&](const char* name, const char* field) {
        auto* e = create<ui::DBEdit>(name);
        e->setDataSource(&dm.DQusers);
        e->setDataField(QLatin1String(field));
        return e;
    };
    DBEdit1 = dbEdit("DBEdit1", "e_mail");
    DBEdit2 = dbEdit("DBEdit2", "magplus");
    DBEdit3 = dbEdit("DBEdit3", "pogon");

    Button1 = create<QPushButton>("Button1", QStringLiteral("Нов оператор"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Постави лозинка"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Бриши лозинка"));
    Button3->setToolTip(QStringLiteral("Операторот ја поставува лозинката при следната најава"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Нова група"));
    Edit1 = create<QLineEdit>("Edit1");
    // The same five characters to which Button1Click cuts a new operator's code.
    Edit1->setMaxLength(5);
    Button5 = create<QPushButton>("Button5", QStringLiteral("Smeni kod na operator"));

    auto* GroupBox1 = create<QGroupBox>("GroupBox1", QStringLiteral("Групи на оператори"));
    ui::Box form = ui::Box::vertical(this);
    form.add(DBGrid1, 3);
    ui::Box lower = form.row(2);
    ui::Box details = lower.column(1);
    details.fields()
        .add(QStringLiteral("e-mail"), DBEdit1)
        .add(QStringLiteral("Да гледа залиха од магацин"), DBEdit2)
        .add(QStringLiteral("Porta za fisk"), DBEdit3);
    details.row().add(Button1).add(Button2).add(Button3).stretch();
    details.row().add(Edit1).add(Button5).stretch();
    details.stretch();
    ui::Box groups = lower.panel(GroupBox1, Qt::Vertical, 1);
    groups.add(DBGrid2, 1);
    groups.buttons({Button4});

    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Button4, [this] { Button4Click(); });
    ui::onClick(Button5, [this] { Button5Click(); });
    resize(1000, 600);
    // Only the first window takes the global pointer, and the destructor clears it only for the
    // window that holds it, so a second instance cannot disturb the first.
    if (!F_users)
        F_users = this;
}

TF_users::~TF_users()
{
    if (F_users == this)
        F_users = nullptr;
}

// Gives an empty string when the query is closed or has no rows, so that no field is read without
// a row. The handlers that use it take empty as nothing selected and return.
QString TF_users::currentUser() const
{
    const data::Query& q = m_dm.Qusers;
    return q.isActive() && !q.isEmpty() ? q.fieldByName(QStringLiteral("user_id"))->asString() : QString();
}

void TF_users::FormShow()
{
    Dm1Shell& dm = m_dm;
    // With Qusers closed, both datasets are opened anew. With only the groups closed, the call
    // repeats the ifuser and grus2 values Qusers already holds, so the operators keep their
    // present selection.
    if (!dm.Qusers.isActive())
        dm.reopenOperators(true, QString());
    else if (!dm.QGrupausers.isActive())
        dm.reopenOperators(dm.Qusers.paramByName(QStringLiteral("ifuser")).asInteger() != 0,
                           dm.Qusers.paramByName(QStringLiteral("grus2")).asString());
    // The code change is for the terms collection only.
    const bool collection = dm.actingRights().collectionMode();
    // Decided at every show and not in the constructor, so the field and its button follow the
    // rights in force at that moment.
    Edit1->setVisible(collection);
    Button5->setVisible(collection);
    translate();
}

void TF_users::FormClose()
{
    Dm1Shell& dm = m_dm;
    // Browsing the grid moved the row of the shared dataset. It returns to the session's own
    // operator before the main window is told, so whoever reads Qusers next does not find the last
    // operator looked at.
    if (dm.Qusers.isActive())
        dm.Qusers.locate(QStringLiteral("user_id"), dm.scope().userId);
    if (Glaven0)
        Glaven0->rightsChanged();
}

void TF_users::Button1Click()
{
    const std::optional<QString> code = ui::dialogs().input(QStringLiteral("Нов оператор"), QStringLiteral("Шифра (до 5 знаци)"));
    // A cancelled dialog gives no value, and an entry of blanks counts as cancelled too.
    if (!code || code->trimmed().isEmpty())
        return;
    data::Query& q = m_dm.Qusers;
    q.append();
    // Trimming comes before the cut, so leading blanks do not use up the five characters: "
    // petrov7" gives the code "petro". The name starts as the whole trimmed entry, "petrov7", and
    // can be edited in the grid afterwards.
    q.fieldByName(QStringLiteral("user_id"))->setAsString(code->trimmed().left(5));
    q.fieldByName(QStringLiteral("user_ime"))->setAsString(code->trimmed());
    q.post();
}

void TF_users::Button2Click()
{
    const QString user = currentUser();
    // Without a selected operator or without the password form there is nothing to do, and the
    // click passes silently.
    if (user.isEmpty() || !f_pwd)
        return;
    Dm1Shell& dm = m_dm;
    // Another operator's password is the administrator's to set.
    if (user != dm.scope().userId && !dm.actingRights().isAdministrator())
        throw RightsError(QStringLiteral("Немате овластување за промена"));
    Operators ops(dm.Qusers.connection(), dm.scope().knig);
    // The form must be given its operator before it is shown. ops is a local that lives until the
    // handler ends, so it is still there while showModal runs.
    f_pwd->startChange(ops, dm.writingSession(), user, dm.Qusers.fieldByName(QStringLiteral("user_ime"))->asString());
    f_pwd->showModal();
    dm.Qusers.refresh();
}

void TF_users::Button3Click()
{
    const QString user = currentUser();
    if (user.isEmpty())
        return;
    Dm1Shell& dm = m_dm;
    // Any answer but Yes leaves the password as it is.
    if (ui::dialogs().question(QStringLiteral("Да се избрише лозинката на операторот ") + user + QStringLiteral(" ?"))
        != ui::Answer::Yes)
        return;
    Operators(dm.Qusers.connection(), dm.scope().knig).clearPassword(dm.writingSession(), user);
    // The password is cleared through Operators on the same connection and not by editing Qusers,
    // so the dataset has to be read again to match.
    dm.Qusers.refresh();
}

// Follows the rule for a new operator: a cancelled or blank entry adds nothing, and the trimmed
// code is cut to five characters. The description is left to be filled in through the grid.
void TF_users::Button4Click()
{
    const std::optional<QString> code = ui::dialogs().input(QStringLiteral("Нова група"), QStringLiteral("Група (до 5 знаци)"));
    if (!code || code->trimmed().isEmpty())
        return;
    data::Query& q = m_dm.QGrupausers;
    q.append();
    q.fieldByName(QStringLiteral("grupaus5"))->setAsString(code->trimmed().left(5));
    q.post();
}

void TF_users::Button5Click()
{
    const QString user = currentUser();
    if (user.isEmpty() || Edit1->text().trimmed().isEmpty())
        return;
    // The change itself belongs to whoever sets changeDocumentOwner; while it is unset, the click
    // does nothing. It gets the selected operator's present code first and the trimmed new one
    // after it.
    if (m_dm.changeDocumentOwner)
        m_dm.changeDocumentOwner(m_dm.writingSession(), user, Edit1->text().trimmed());
}

} // namespace kovra::shell
