/*
 * Shows a client's periodic activities and lets the operator record executions and set up groups.
 * The form holds no data of its own: tree, grids and labels read the queries of Dm7Notes, and
 * buttons and lists pass the work to its methods. Changes come back two ways: signals of the
 * activity source refill the labels, and the treeChanged callback rebuilds the tree. open() has to
 * load the lists before the tree is built, and closing the window closes them again. A click in
 * the tree moves the current group and activity, which the grids and labels follow.
 */
#include "shell/f_notes.h"

#include "data/fields.h"
#include "shell/dm1shell.h"
#include "shell/notes.h"
#include "shell/yesno.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidgetItemIterator>

namespace kovra::shell {

Tf_notes* f_notes = nullptr;

using data::F;
using data::hasRows;

namespace {

// Each tree item keeps its idnotes_act under this role; TreeView1Click finds the row by it, since
// the shown text need not be unique.
constexpr int NodeKey = Qt::UserRole;

// The order must match the enum HistoryColumn: painting and clicks compare the column index with
// ColPrip (1) and ColKraj (2).
const ui::ColumnSpec HistoryColumns[] = {
    {"data", "Дата", 80, false, "dd.MM.yyyy"},
    {"prip", "прип", 45, true},
    {"kraj", "крај", 45, true},
    {"zabeleska", "Забелешка", 220},
    {"user_ime", "Оператор", 120, true},
};

const ui::ColumnSpec ActivityColumns[] = {
    {"actno", "No", 40},
    {"opis", "Поединечни активности", 240},
    {"startm", "мес", 40},
    {"startd", "ден", 40},
};

QString dateText(const QVariant& v)
{
    return v.isNull() ? QString() : v.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
}

// The usage text behind a page's " i ": shown over the page, hidden by a
// click on itself.
ui::ClickLabel* helpText(QWidget* page, const char* name, const QString& text)
{
    // The label is a child of the page but in no layout, so it floats over the other widgets; its
    // place and size come from toggleHelp. The filled background keeps what lies below from
    // showing through.
    auto* l = new ui::ClickLabel(text, page);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    l->setMargin(10);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 225));
    l->setPalette(p);
    l->setFrameShape(QFrame::Box);
    l->hide();
    return l;
}

const QString ActivitiesHelp = QStringLiteral(
    "Во дрвото лево се групите (периодите) и нивните активности. \"Сите\" ги покажува сите активности, "
    "\"Доспеани\" само оние чиј тековен период е отворен.\n\n"
    "Со клик на активност се гледаат нејзиниот рок (\"Доспева\"), последното завршување (\"Последна\"), "
    "бројот на денови од последното завршување до рокот (\"Терминот е надминат\") и историјата на "
    "извршувања.\n\n"
    "\"+1\" додава извршување со денешна дата означено како подготовка (\"прип\"); второ во ист ден не "
    "се додава. Клик во \"прип\" или \"крај\" ја менува ознаката. Периодот се затвора само со извршување "
    "означено \"крај\" со дата на или по рокот.\n\n"
    "Сликата \"Док.\" ги покажува документите поврзани со извршувањето.");

const QString SetupHelp = QStringLiteral(
    "Двоен клик на период во \"Период\" ја додава групата ако ја нема; клик ја прави тековна.\n\n"
    "Двоен клик на активност во \"Поединечна активност\" ја додава во тековната група ако групата "
    "го нема тој број.\n\n"
    "Сопствени активности се внесуваат директно во табелата со број поголем од 12; \"мес\" е месецот "
    "во периодот (тромесечни 1..3, годишни 1..12), \"ден\" е денот (неделни 1..6 = понеделник..сабота, "
    "31 = последниот ден). Ctrl+Delete го брише редот; бришењето на група ги брише и нејзините "
    "активности.\n\n"
    "\"Активирај иницијални\" и \"Превземи од клиент\" (бројот на клиентот во полето) работат само за "
    "клиент без групи.");

} // namespace

Tf_notes::Tf_notes(Dm1Shell& shell, Dm7Notes& notes, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_notes(notes)
{
    setObjectName(QStringLiteral("f_notes"));
    setCaption(QStringLiteral("Активности за клиент"));

    Label1 = create<QLabel>("Label1", QStringLiteral("ПЕРИОДИЧНИ АКТИВНОСТИ ЗА КЛИЕНТ"));
    QFont heading = Label1->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    heading.setBold(true);
    Label1->setFont(heading);

    RadioSite = create<QRadioButton>("RadioSite", QStringLiteral("Сите"));
    RadioDospeani = create<QRadioButton>("RadioDospeani", QStringLiteral("Доспеани"));
    RadioSite->setChecked(true);
    TreeView1 = create<QTreeWidget>("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setFrameShape(QFrame::NoFrame);
    TreeView1->setMinimumWidth(260);

    PageControl1 = create<QTabWidget>("PageControl1");
    auto* pageAct = new QWidget;
    pageAct->setObjectName(QStringLiteral("TabSheet1"));
    auto* pageSetup = new QWidget;
    pageSetup->setObjectName(QStringLiteral("TabSheet2"));

    LabelAktivnost = create<QLabel>("LabelAktivnost");
    QFont bold = LabelAktivnost->font();
    bold.setBold(true);
    LabelAktivnost->setFont(bold);
    LabelDospeva = create<QLabel>("LabelDospeva");
    LabelPosledna = create<QLabel>("LabelPosledna");
    LabelNadminat = create<QLabel>("LabelNadminat");
    Button1 = create<QPushButton>("Button1", QStringLiteral("+1"));
    Button1->setToolTip(QStringLiteral("Ново извршување со денешна дата"));
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&m_notes.DQnotes_real);
    DBGrid3->addColumns(HistoryColumns);
    DBGrid3->setImageList(yesNoIcons(this));
    // A flag of 1 takes image 1; any other value, null included, takes image 0. The other columns
    // are left as they are.
    DBGrid3->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col == ColPrip || col == ColKraj)
            s.image = DBGrid3->valueAt(row, QLatin1String(col == ColPrip ? "prip" : "kraj")).toInt() == 1 ? 1 : 0;
    };
    // A click with Shift held or with another button does not change a flag. The column is passed
    // on but no row: toggle gets just a field name, so the record to change must already be
    // current.
    DBGrid3->onMouseUp = [this](QMouseEvent* e) {
        const QModelIndex idx = DBGrid3->indexAt(e->position().toPoint());
        if (idx.isValid() && e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier))
            DBGrid3CellClick(idx.column());
    };
    Image1 = create<QLabel>("Image1");
    Image1->setToolTip(QStringLiteral("Поврзани документи со овоаа активностч"));
    Image1->hide();
    Image2 = create<QLabel>("Image2");
    Image2->setToolTip(QStringLiteral("Поврзани документи со овој клиент"));
    Image2->hide();
    LabelInfo1 = ui::asCommand(create<ui::ClickLabel>("LabelInfo1", QStringLiteral(" i ")));
    LabelInfo2 = ui::asCommand(create<ui::ClickLabel>("LabelInfo2", QStringLiteral(" i ")));

    ListBox1 = create<QListWidget>("ListBox1");
    ListBox1->addItems(periodKinds());
    ListBox1->setMaximumHeight(110);
    ListBox2 = create<QListWidget>("ListBox2");
    ListBox2->addItems(predefinedActivities());
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_notes.DQnotes_act1);
    DBGrid1->setReadOnly(true);
    DBGrid1->addColumns({{"vid", "No", 40}, {"opis", "Група", 200}});
    DBGrid1->setMaximumHeight(140);
    // Groups are added from the period list only; Ctrl+Delete deletes one
    // with its activities.
    DBGrid1->onKeyDown = [this](QKeyEvent* e) {
        // The modifiers must equal Ctrl exactly, so Ctrl+Shift+Delete does not match. Without a
        // group there is nothing to ask about and the result is false. Once the question has been
        // asked the result is true, whether or not the record was deleted.
        if (e->key() != Qt::Key_Delete || e->modifiers() != Qt::ControlModifier || !hasRows(m_notes.Qnotes_act1))
            return false;
        if (ui::dialogs().confirm(QStringLiteral("Да се избрише записот?")))
            m_notes.Qnotes_act1.remove();
        return true;
    };
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_notes.DQnotes_act2);
    DBGrid2->addColumns(ActivityColumns);
    Button2 = create<QPushButton>("Button2", QStringLiteral("Активирај иницијални"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Превземи од клиент"));
    Edit1 = create<QLineEdit>("Edit1", QStringLiteral("0"));
    Edit1->setMaximumWidth(60);

    ui::Box form = ui::Box::vertical(this);
    form.row().add(Label1).stretch();
    ui::Box body = form.row(1);
    ui::Box left = body.column();
    left.row().add(RadioSite).add(RadioDospeani).stretch();
    left.add(TreeView1, 1);
    body.add(PageControl1, 1);

    ui::Box act = ui::Box::page(PageControl1, pageAct, QStringLiteral("Активности"));
    act.row().add(LabelAktivnost, 1).add(Image1).add(LabelInfo1);
    ui::Box facts = act.row();
    facts.labelled(QStringLiteral("Доспева:"), LabelDospeva).spacing(16);
    facts.labelled(QStringLiteral("Последна:"), LabelPosledna).spacing(16);
    facts.labelled(QStringLiteral("Терминот е надминат:"), LabelNadminat).stretch().add(Button1);
    act.add(DBGrid3, 1);

    ui::Box setup = ui::Box::page(PageControl1, pageSetup, QStringLiteral("Поставености"));
    auto* setupHeading = create<QLabel>("Label2", QStringLiteral("Поставување на периодични активности"));
    setupHeading->setFont(bold);
    setup.row().add(setupHeading, 1).add(Image2).add(LabelInfo2);
    ui::Box lists = setup.row(1);
    ui::Box kinds = lists.column();
    kinds.add(create<QLabel>("Label3", QStringLiteral("Период")));
    kinds.add(ListBox1);
    kinds.add(create<QLabel>("Label4", QStringLiteral("Поединечна активност")));
    kinds.add(ListBox2, 1);
    ui::Box grids = lists.column(1);
    grids.add(DBGrid1);
    grids.add(DBGrid2, 1);
    setup.row().add(Button2).stretch().add(Edit1).add(Button3);

    LabelHelp1 = helpText(pageAct, "LabelHelp1", ActivitiesHelp);
    LabelHelp2 = helpText(pageSetup, "LabelHelp2", SetupHelp);
    // The geometry is set on each click because the label is in no layout: on a page 700 wide it
    // starts at 8 and is 684 wide, leaving 8 on each side. raise() puts it above its siblings.
    auto toggleHelp = [](ui::ClickLabel* help, int height) {
        help->setGeometry(8, 30, help->parentWidget()->width() - 16, height);
        help->setVisible(!help->isVisible());
        help->raise();
    };
    connect(LabelInfo1, &ui::ClickLabel::clicked, this, [=, this] { toggleHelp(LabelHelp1, 411); });
    connect(LabelInfo2, &ui::ClickLabel::clicked, this, [=, this] { toggleHelp(LabelHelp2, 410); });
    for (ui::ClickLabel* help : {LabelHelp1, LabelHelp2})
        connect(help, &ui::ClickLabel::clicked, help, &QWidget::hide);

    connect(TreeView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ui::guard([&] { TreeView1Click(item); }); });
    for (QRadioButton* r : {RadioSite, RadioDospeani})
        connect(r, &QRadioButton::clicked, this, [this] { ui::guard([this] { RadioClick(); }); });
    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    connect(ListBox1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { ui::guard([&] { ListBox1Click(ListBox1->row(i)); }); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* i) { ui::guard([&] { ListBox1DblClick(ListBox1->row(i)); }); });
    connect(ListBox2, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* i) { ui::guard([&] { ListBox2DblClick(ListBox2->row(i)); }); });
    // Moving to another activity, editing it or reloading the list all end in showActivity, so the
    // methods that move the dataset need not touch the labels.
    for (auto signal : {&data::DataSource::currentChanged, &data::DataSource::rowChanged})
        connect(&m_notes.DQnotes_act2, signal, this, [this] { showActivity(); });
    connect(&m_notes.DQnotes_act2, &data::DataSource::rowsReset, this, [this] { showActivity(); });

    m_notes.treeChanged = [this] { treerefresh(); };
    resize(1060, 620);
}

// The form does not own m_notes, and the callback stored there captures this form; left in place,
// a later tree change would call into a destroyed window.
Tf_notes::~Tf_notes()
{
    m_notes.treeChanged = nullptr;
}

void Tf_notes::open()
{
    TreeView1->setFrameShape(QFrame::NoFrame);
    // The lists are opened before the tree is built, because treerefresh leaves the tree empty
    // while Qnotes_act is inactive. showNormal also brings back a minimised window.
    m_notes.openLists();
    treerefresh();
    showNormal();
    raise();
}

void Tf_notes::FormShow()
{
    const QString name = m_shell.Qcomp.isActive() ? F(m_shell.Qcomp, "cl_ime")->asString() : QString();
    Label1->setText(QStringLiteral("ПЕРИОДИЧНИ АКТИВНОСТИ ЗА КЛИЕНТ  ") + name);
    showActivity();
    translate();
}

void Tf_notes::FormClose()
{
    m_notes.closeLists();
}

QString Tf_notes::helpLocation() const
{
    return QStringLiteral("Notes:");
}

void Tf_notes::recalc_termini()
{
    m_notes.recalc_termini();
}

// Builds the tree in one pass over Qnotes_act, which must give each group (nivo 1) ahead of its
// activities. Under "Сите" a group is added at once. Under "Доспеани" it waits in pendingRoot
// until a due activity is met: if the first group's activities have ost2 0 and the second has one
// with 3, the first is deleted when the second arrives, and the second is added together with its
// activity.
void Tf_notes::treerefresh()
{
    data::Query& tree = m_notes.Qnotes_act;
    TreeView1->clear();
    if (!tree.isActive())
        return;
    tree.refresh();
    const bool due = RadioDospeani->isChecked();
    const QColor leaf = due ? QColor(Qt::red) : QColor(Qt::blue);
    QTreeWidgetItem* root = nullptr;
    QTreeWidgetItem* pendingRoot = nullptr;   // a group not shown yet under "Доспеани"
    auto node = [](const data::Dataset& ds) {
        auto* item = new QTreeWidgetItem(QStringList{F(ds, "opis")->asString()});
        item->setData(0, NodeKey, F(ds, "idnotes_act")->asInteger());
        return item;
    };
    data::eachRow(tree, [&](data::Dataset& ds) {
        if (F(ds, "nivo")->asInteger() == 1) {
            // A group still waiting here had no due activity. The tree does not own it yet, so it
            // has to be deleted by hand; the same holds for the last group after the loop.
            delete pendingRoot;
            pendingRoot = node(ds);
            if (!due) {
                TreeView1->addTopLevelItem(pendingRoot);
                root = pendingRoot;
                pendingRoot = nullptr;
            }
            return;
        }
        // This test comes before the waiting group is added, otherwise a group with nothing due
        // would appear. An ost2 of 0 is not due, 1 is.
        if (due && F(ds, "ost2")->asInteger() <= 0)
            return;
        if (pendingRoot) {
            TreeView1->addTopLevelItem(pendingRoot);
            root = pendingRoot;
            pendingRoot = nullptr;
        }
        if (root)
            root->addChild(node(ds));
    });
    delete pendingRoot;
    TreeView1->expandAll();
    // Groups grey and bold; activities blue, or red among the due ones.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        QTreeWidgetItem* item = *it;
        // Groups are told by this word in their text and not by nivo, so the opis of a group has
        // to contain it, in lower case, to get the group look.
        if (item->text(0).contains(QStringLiteral("активност"))) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
            item->setForeground(0, QColor(Qt::gray));
        } else {
            item->setForeground(0, leaf);
        }
    }
}

// Makes the clicked node current in the setup datasets; the labels follow from the signals of
// DQnotes_act2. The query is refreshed first, and a node whose row has gone since the tree was
// built is ignored.
void Tf_notes::TreeView1Click(QTreeWidgetItem* item)
{
    if (!item)
        return;
    data::Query& tree = m_notes.Qnotes_act;
    if (!tree.isActive())
        return;
    tree.refresh();
    if (!tree.locate(QStringLiteral("idnotes_act"), item->data(0, NodeKey)))
        return;
    // The group goes first, because Qnotes_act2 holds the activities of the current group and
    // actno is looked up within it. For activity 3 of the group with vid 2, vid 2 is located, then
    // actno 3. A group node stops after the first step.
    const int vid = F(tree, "vid")->asInteger();
    if (!m_notes.Qnotes_act1.locate(QStringLiteral("vid"), vid))
        return;
    if (F(tree, "nivo")->asInteger() == 2)
        m_notes.Qnotes_act2.locate(QStringLiteral("actno"), F(tree, "actno")->asInteger());
}

void Tf_notes::RadioClick()
{
    // The due filter reads ost2, so the deadlines are worked out before the tree is built. The
    // full list does not filter on them and skips that step.
    if (RadioDospeani->isChecked())
        recalc_termini();
    treerefresh();
}

void Tf_notes::Button1Click()
{
    m_notes.plusOne();
}

void Tf_notes::Button2Click()
{
    m_notes.activateInitial();
}

void Tf_notes::Button3Click()
{
    m_notes.copyFromClient(Edit1->text());
}

void Tf_notes::ListBox1Click(int row)
{
    // vid counts the period kinds from 1 while list rows count from 0, so the first row stands for
    // vid 1. Reordering periodKinds() would tie the rows to other groups.
    m_notes.Qnotes_act1.locate(QStringLiteral("vid"), row + 1);
}

void Tf_notes::ListBox1DblClick(int row)
{
    m_notes.addGroup(row + 1);
}

void Tf_notes::ListBox2DblClick(int row)
{
    // Predefined activities are numbered the same way, row 0 being number 1, so reordering
    // predefinedActivities() would change which number a double click adds.
    m_notes.addActivity(row + 1);
}

void Tf_notes::DBGrid3CellClick(int col)
{
    if (col != ColPrip && col != ColKraj)
        return;
    m_notes.toggle(col == ColPrip ? "prip" : "kraj");
    DBGrid3->setSelectedColumn(ColZabeleska);
}

// Fills the four labels from the current activity, or empties them when there is none, so nothing
// of a former group stays. "Терминот е надминат" shows ost, while the due filter of the tree tests
// ost2.
void Tf_notes::showActivity()
{
    const data::Dataset& a = m_notes.Qnotes_act2;
    const bool any = hasRows(a);
    LabelAktivnost->setText(any ? F(a, "opis")->asString() : QString());
    LabelDospeva->setText(any ? dateText(F(a, "dospeva")->value()) : QString());
    LabelPosledna->setText(any ? dateText(F(a, "posledna")->value()) : QString());
    LabelNadminat->setText(any ? F(a, "ost")->asString() : QString());
}

} // namespace kovra::shell
