/*
 * Builds the bill-of-materials form on the data module's queries and turns its clicks into cursor
 * moves or Boms calls. Search text goes to search(), which moves straight to an exact match or
 * opens the pick list; a click there reaches pick(), which finds the row or adds it. Bill
 * operations go through run(), which settles open edits, reports a refusal, reads the heads again
 * and returns to the head that was current before. Permission to edit is a switch in the data
 * module that follows CheckBox1 and is withdrawn when the form is shown or closed.
 */
#include "production/f_sostav.h"

#include "core/text.h"
#include "goods/items/dm1_items.h"
#include "production/dm1_production.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/layout.h"
#include "ui/progress.h"

namespace kovra::production {

Tf_sostav* f_sostav = nullptr;

namespace {

const QString NoChoice = QStringLiteral("Нема избор");
const QString NotUsed = QStringLiteral("Не учествува во ниеден готов производ.");

} // namespace

Tf_sostav::Tf_sostav(Dm1Production& dm, goods::Dm1Items& items, QWidget* parent)
    : ui::Form(parent), m_dm(dm), m_items(items)
{
    setObjectName(QStringLiteral("f_sostav"));
    setCaption(QStringLiteral("Составница"));
    Label1 = create<QLabel>("Label1", QStringLiteral("Дефинирање на составници за производство"));
    QFont big = Label1->font();
    big.setPointSize(big.pointSize() + 2);
    big.setBold(true);
    Label1->setFont(big);

    DBText1 = create<ui::DBText>("DBText1");
    DBText2 = create<ui::DBText>("DBText2");
    DBText3 = create<ui::DBText>("DBText3");
    DBText4 = create<ui::DBText>("DBText4");
    // The four texts share the heads' data source, so they follow the current row of DBGrid1 with
    // no refresh code of their own.
    const std::pair<ui::DBText*, const char*> texts[] = {
        {DBText1, "itemno1"}, {DBText2, "opis_item"}, {DBText3, "kol1"}, {DBText4, "em"}};
    for (const auto& [t, field] : texts) {
        t->setDataSource(&dm.DQsostav1);
        t->setDataField(QLatin1String(field));
    }
    DBText2->setFont(big);

    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setPlaceholderText(QStringLiteral("Барај готов производ"));
    Edit2 = create<QLineEdit>("Edit2");
    Edit2->setPlaceholderText(QStringLiteral("Барај сировина"));
    ui::onExit(Edit1, [this] { Edit1Exit(); });
    ui::onExit(Edit2, [this] { Edit2Exit(); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { Edit1Exit(); });
    connect(Edit2, &QLineEdit::returnPressed, this, [this] { Edit2Exit(); });
    // textEdited fires for typing but not for clear(), so emptying the other box cannot bounce
    // back and wipe the text being typed. The box emptied here then starts no search of its own
    // when it is left.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit2->clear(); });
    connect(Edit2, &QLineEdit::textEdited, this, [this] { Edit1->clear(); });

    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Може промени"));
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Влегува во ГП"));
    // toggled also fires when code changes the tick, so setChecked(false) in FormShow() and
    // FormClose() resets the data module's switch as well.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { m_dm.switches.mozePromeni = on; });
    // The handler captures nothing of the form, so the data module can still call it after this
    // form is gone.
    m_dm.refusal = [](const QString& text) { ui::dialogs().message(text); };

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&dm.DQsostav1);
    DBGrid1->addColumns({{"itemno1", "Шифра", 90},
                         {"opis_item", "Име на готовиот производ", 200, true},
                         {"kol1", "За количина", 75},
                         {"em", "", 40, true},
                         {"verz", "Верз", 45},
                         {"cena", "Цена", 90}});
    // Columns are addressed by their position in the list above, counted from 0: 2 is kol1 and 5
    // is cena. Inserting or moving a column means renumbering these calls.
    DBGrid1->column(2).setFormat(QStringLiteral("#,##0.####"));
    DBGrid1->column(5).setFormat(QStringLiteral("#,##0.00"));
    // Leaving the heads grid settles a row still being edited, but only while editing is switched
    // on and the query is open.
    DBGrid1->onExit = [this] {
        if (CheckBox1->isChecked() && m_dm.Qsostav1.isActive())
            m_dm.Qsostav1.checkBrowseMode();
    };

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&dm.DQsostav2);
    DBGrid2->addColumns({{"itemno2", "Шифра", 90},
                         {"opis_item", "Име на сировината", 220, true},
                         {"kol2", "Нето нормат.", 90},
                         {"rezerva", "%рез.", 55},
                         {"em", "Е.м.", 45, true},
                         {"cel", "цел(1)", 50},
                         {"mag", "Магацин", 60}});
    // Position 2 is kol2 and 3 is rezerva; both calls depend on the column order above.
    DBGrid2->column(2).setFormat(QStringLiteral("#,##0.0000"));
    DBGrid2->column(3).setFormat(QStringLiteral("#,##0.##"));

    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&items.DQnajpart);
    DBGrid3->setReadOnly(true);
    DBGrid3->addColumns({{"itemno", "Шифра", 90},
                         {"opis_item", "Име на артиклот", 260},
                         {"em", "ем", 40},
                         {"grp", "Група", 60},
                         {"grupa_opis", "Име на групата", 160}});
    DBGrid3->onCellClick = [this](int) { DBGrid3CellClick(); };
    // A click on the title closes the list without choosing anything; pick() is not reached.
    DBGrid3->onTitleClick = [this](int) { DBGrid3->hide(); };
    DBGrid3->hide();

    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&dm.DQsostav21);
    DBGrid4->setReadOnly(true);
    DBGrid4->addColumns({{"itemno", "Шифра", 90},
                         {"verz", "Верз", 45},
                         {"opis_item", "Готов производ", 260},
                         {"kol2", "Норматив", 80},
                         {"em", "Ем", 40},
                         {"mag", "Магацин", 60}});
    DBGrid4->onCellClick = [this](int) { DBGrid4CellClick(); };
    DBGrid4->onTitleClick = [this](int) { DBGrid4->hide(); };
    DBGrid4->hide();

    Edit3 = create<QLineEdit>("Edit3");
    Edit3->setPlaceholderText(QStringLiteral("Шифра"));
    Edit4 = create<QLineEdit>("Edit4");
    Edit4->setPlaceholderText(QStringLiteral("Верз"));
    Edit4->setMaximumWidth(60);
    Button1 = create<QPushButton>("Button1", QStringLiteral("Копирај"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Нормализирај ги составниците на едно ниво"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Освежи 1 цена"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Освежи цени"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("Export 2 Excel 1"));
    Button6 = create<QPushButton>("Button6", QStringLiteral("Export 2 Excel сите"));
    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Button4, [this] { Button4Click(); });
    ui::onClick(Button5, [this] { Button5Click(); });
    ui::onClick(Button6, [this] { Button6Click(); });
    StatusBar1 = create<QStatusBar>("StatusBar1");

    ui::Box form = ui::Box::vertical(this);
    form.add(Label1);
    form.row().add(DBText1).add(DBText2, 1).add(DBText3).add(DBText4);
    form.row().add(Edit1, 1).add(Edit2, 1).add(CheckBox1).add(CheckBox2);
    // Hidden widgets take no room in a Qt layout, so the pick list shares the left column with the
    // heads, and the where-used list the right one with the lines, only while they are shown.
    ui::Box grids = form.row(1);
    ui::Box left = grids.column(4);
    left.add(DBGrid1, 1);
    left.add(DBGrid3, 1);
    ui::Box right = grids.column(5);
    right.add(DBGrid2, 1);
    right.add(DBGrid4, 1);
    form.row().add(Edit3).add(Edit4).add(Button1).stretch().add(Button2);
    form.row().add(Button3).add(Button4).stretch().add(Button5).add(Button6);
    form.add(StatusBar1);
    resize(1300, 700);
}

// The right "f_sost" works as a prohibition: a user who has it finds the edit box disabled. The
// box is unticked on each showing, so editing has to be switched on again every time.
void Tf_sostav::FormShow()
{
    m_dm.openBills();
    const bool barred = m_dm.shell().scope().rights.has(QStringLiteral("f_sost"));
    CheckBox1->setChecked(false);
    CheckBox1->setEnabled(!barred);
}

void Tf_sostav::FormActivate() { translate(); }

void Tf_sostav::FormClose()
{
    // Unticked before the bills are closed, so the edit switch in the data module does not stay on
    // after the form.
    CheckBox1->setChecked(false);
    m_dm.closeBills();
}

QString Tf_sostav::currentHeadCode() const
{
    return m_dm.Qsostav1.isActive() && !m_dm.Qsostav1.isEmpty()
        ? m_dm.Qsostav1.fieldByName(QStringLiteral("itemno1"))->asString()
        : QString();
}

// Returns 0 when the heads are closed or empty. Callers treat 0 as "no bill" and do nothing, so an
// operation is never started without a current head.
qint64 Tf_sostav::currentHeadId() const
{
    return m_dm.Qsostav1.isActive() && !m_dm.Qsostav1.isEmpty()
        ? m_dm.Qsostav1.fieldByName(QStringLiteral("idsostav1"))->asLargeInt()
        : 0;
}

// The head's id is remembered first because the refresh below may move the cursor. Work that
// throws a KovraError ends here with its text shown; an error with an empty text ends silently.
void Tf_sostav::run(const std::function<void()>& work, bool asMessage)
{
    const qint64 at = currentHeadId();
    // Lines are settled before heads, so the work that follows does not run beside a half-edited
    // row in either query.
    for (data::Query* q : {&m_dm.Qsostav2, &m_dm.Qsostav1})
        if (q->isActive())
            q->checkBrowseMode();
    try {
        work();
    } catch (const core::KovraError& e) {
        if (!e.text().isEmpty()) {
            if (asMessage)
                ui::dialogs().message(e.text());
            else
                StatusBar1->showMessage(e.text());
        }
    }
    // Reached after a refusal too, so the grid shows what is stored, whatever the work managed to
    // do before it stopped.
    m_dm.Qsostav1.refresh();
    if (at)
        m_dm.Qsostav1.locate(QStringLiteral("idsostav1"), at);
}

void Tf_sostav::Edit1Exit()
{
    if (!Edit1->text().trimmed().isEmpty())
        search(Edit1->text(), 1);
}

void Tf_sostav::Edit2Exit()
{
    if (!Edit2->text().trimmed().isEmpty())
        search(Edit2->text(), 2);
}

// Mode 1 searches the heads, mode 2 the current lines. An exact hit only moves the cursor, or
// opens the where-used list; a missing head or line is added from pick() alone.
void Tf_sostav::search(const QString& text, int mode)
{
    const int found = m_items.barajPart(QString(), text, 0, QString());
    if (found == goods::NothingFound) {
        StatusBar1->showMessage(NoChoice);
        return;
    }
    if (found == goods::ExactCode || found == goods::ItemBarcode) {
        const QString code = core::mb_en2(text).trimmed();
        if (mode == 1) {
            m_dm.Qsostav1.locate(QStringLiteral("itemno1"), code);
        } else {
            m_dm.Qsostav2.locate(QStringLiteral("itemno2"), code);
            if (CheckBox2->isChecked())
                showWhereUsed(code);
        }
        return;
    }
    // The click on the pick list comes later, as a separate event, so the box that started the
    // search is remembered here for pick().
    m_pickMode = mode;
    DBGrid4->hide();
    DBGrid3->show();
    DBGrid3->raise();
}

void Tf_sostav::DBGrid3CellClick()
{
    DBGrid3->hide();
    const QString code = m_items.Qnajpart.isEmpty() ? QString()
                                                    : m_items.Qnajpart.fieldByName(QStringLiteral("itemno"))->asString();
    if (code.isEmpty())
        return;
    m_items.Qpsr_inc(m_dm.shell().scope().citemno(code));
    pick(code);
}

// For a product, an existing bill is made current and a new head is added only when none is found.
// For a component, CheckBox2 decides between showing where it is used and putting it on the
// current bill.
void Tf_sostav::pick(const QString& itemno)
{
    if (m_pickMode == 1) {
        if (!m_dm.Qsostav1.locate(QStringLiteral("itemno1"), itemno))
            run([&] {
                const qint64 id = m_dm.boms().addHead(itemno);
                m_dm.Qsostav1.refresh();
                m_dm.Qsostav1.locate(QStringLiteral("idsostav1"), id);
            });
        return;
    }
    if (CheckBox2->isChecked()) {
        showWhereUsed(itemno);
        return;
    }
    // A component already on the bill is just located, so picking it twice does not add a second
    // line. Without a current head there is nothing to attach the line to.
    if (m_dm.Qsostav2.locate(QStringLiteral("itemno2"), itemno) || !currentHeadId())
        return;
    run([&] {
        BomLine line;
        line.itemno2 = itemno;
        m_dm.boms().saveLine(currentHeadId(), line);
    });
}

void Tf_sostav::showWhereUsed(const QString& itemno)
{
    if (!m_dm.whereUsed(itemno)) {
        ui::dialogs().message(NotUsed);
        return;
    }
    DBGrid3->hide();
    // Asking again while the list is open closes it. After the pick list it always opens, because
    // search() hid it before showing that list.
    DBGrid4->setVisible(!DBGrid4->isVisible());
    DBGrid4->raise();
}

void Tf_sostav::DBGrid4CellClick()
{
    DBGrid4->hide();
    if (m_dm.Qsostav21.isEmpty())
        return;
    // Code and version are matched together, since one product may have several bills that differ
    // only in verz.
    m_dm.Qsostav1.locate(QStringLiteral("itemno1;verz"),
                         QVariantList{m_dm.Qsostav21.fieldByName(QStringLiteral("itemno"))->asString(),
                                      m_dm.Qsostav21.fieldByName(QStringLiteral("verz"))->asString()});
}

// Copies into the current head from the product and version typed in Edit3 and Edit4. An empty
// version is passed on as it is; an empty code stops the copy.
void Tf_sostav::Button1Click()
{
    if (Edit3->text().trimmed().isEmpty() || !currentHeadId())
        return;
    run([this] { m_dm.boms().copyInto(currentHeadId(), Edit3->text(), Edit4->text()); }, true);
}

// run() finishes before this method returns, so the callback and the work may hold references to
// the local progress and skipped list.
void Tf_sostav::runOverBills(const std::function<void(const BomProgress&, QStringList*)>& work)
{
    QStringList skipped;
    ui::Progress progress(this, QStringLiteral("Составница"), QStringLiteral("%1 од %2"));
    run([&] {
        work(
            [&](const QString& item, int done, int total) {
                StatusBar1->showMessage(item);
                progress.step(done, total);
            },
            &skipped);
        // A refusal jumps over this line, so its text stays in the status bar instead of being
        // cleared.
        StatusBar1->clearMessage();
    });
    // Shown after run(), or clearMessage() would erase it. Skipped codes A1 and B2 are joined as
    // "A1, B2".
    if (!skipped.isEmpty())
        StatusBar1->showMessage(Boms::zeroBatchMessage(skipped.join(u", ")));
}

void Tf_sostav::Button2Click()
{
    // The switch is set before the run, so the flattening works with the shell's present setting
    // and not one left from an earlier run.
    m_dm.switches.wholeDocument = m_dm.shell().wholeDocument();
    runOverBills([this](const BomProgress& p, QStringList* skipped) { m_dm.boms().flattenAll(p, skipped); });
}

void Tf_sostav::Button3Click()
{
    if (!currentHeadId())
        return;
    run([this] { m_dm.boms().unitPrice(currentHeadId()); });
}

void Tf_sostav::Button4Click()
{
    runOverBills([this](const BomProgress& p, QStringList* skipped) { m_dm.boms().unitPriceAll(p, skipped); });
}

void Tf_sostav::Button5Click()
{
    if (currentHeadId())
        run([this] { m_dm.boms().exportOne(currentHeadId()); }, true);
}

// Needs no current head, unlike the export of one bill.
void Tf_sostav::Button6Click()
{
    run([this] { m_dm.boms().exportAll(); }, true);
}

} // namespace kovra::production
